#!/bin/bash
# cmake --install of a build puts the eight programs, and nothing else, into PREFIX/bin, and the
# installed programs work from there: an index built by the installed builder gives the installed
# matcher the repeats the built matcher finds.
# Usage: install.sh BUILD_DIR FIXTURE_DIR E2E_DIR
set -u
build=$1
source "$3/checks.bash"
prefix=$work/prefix

expect_status 0 cmake --install "$build" --prefix "$prefix"
programs="tolvex tolvexbuild tolvexframes tolvexgroup tolvexpick tolvexseqlist tolvexslice tolvextables"
installed=$(cd "$prefix" 2>/dev/null && find . -type f | sort | tr '\n' ' ')
expected=$(for p in $programs; do echo "./bin/$p"; done | sort | tr '\n' ' ')
[ "$installed" = "$expected" ] || fail "installed files: '$installed' instead of '$expected'"
for p in $programs; do
  [ -x "$prefix/bin/$p" ] || fail "$p is not an executable"
done

printf '>a\nacgtacgttgcaacgtacgtt\n>b\nttgcaacgtacgttgca\n' >"$work/s.fna"
expect_status 0 "$prefix/bin/tolvexbuild" -db "$work/s.fna" -dna -pl 1 -allout -indexname "$work/s"
expect_status 0 "$prefix/bin/tolvex" -l 6 "$work/s"
mv "$work/out" "$work/installed"
expect_status 0 "$build/tolvex" -l 6 "$work/s"
grep -q ' D ' "$work/out" || fail "no repeat found"
cmp -s "$work/out" "$work/installed" || fail "the installed matcher differs from the built one"

if [ "$failures" -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "all install checks passed"
