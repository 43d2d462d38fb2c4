#!/bin/bash
# tolvexgroup on match files of E. coli: the first 10,000 and all matches of the self comparison
# at -l 14, and COPIES copies of one match line (each copy linked with every other), clustered
# by gap size, overlap and error rate; wall time, peak memory (/usr/bin/time -v) and the bytes of
# cluster files of each run. With a second build directory the same runs of that build follow,
# and its standard output and cluster files are compared with the first build's.
#
# Usage: bench/group_bench.sh [BUILD_DIR [DATA_DIR [OTHER_BUILD_DIR]]]
#   BUILD_DIR        build directory holding the programs (default: build/release)
#   DATA_DIR         the shared data directory (default: ../shared/data beside the project)
#   OTHER_BUILD_DIR  a second build of tolvexgroup to time and compare (optional)
# Environment: COPIES  copies of one line (default 10000); SCRATCH  folder for the cluster
#              files (default: a temporary folder; 10,000 copies write 3.8 GB).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build/release}" && pwd)
data=$(cd "${2:-$here/../shared/data}" && pwd)
other=${3:+$(cd "$3" && pwd)}
copies=${COPIES:-10000}
work=$(mktemp -d "${SCRATCH:-${TMPDIR:-/tmp}}/groupbench.XXXXXX")
trap 'rm -rf "$work"' EXIT

for tool in "$build/tolvex" "$build/tolvexbuild" "$build/tolvexgroup" \
  ${other:+"$other/tolvexgroup"} /usr/bin/time; do
  [ -x "$tool" ] || { echo "missing $tool" >&2; exit 1; }
done

# Runs a command in $1 with its standard output to $1/stdout; prints "seconds peakMB bytes" with
# the bytes of the files it wrote.
measure() {
  local dir=$1
  shift
  mkdir -p "$dir"
  (cd "$dir" && /usr/bin/time -v -o ../time.log "$@" > stdout)
  awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, t, ":"); s = 0;
                for (i = 1; i <= n; i++) s = s * 60 + t[i]; wall = s}
              /Maximum resident set size/ {mem = $2}
              END {printf "%.2f %.1f ", wall, mem / 1024}' "$work/time.log"
  du -sb --exclude=stdout "$dir" | awk '{print $1}'
}

"$build/tolvexbuild" -db "$data/dna/Ecoli536_NC_008253.fna.gz" -dna -pl -allout \
  -indexname "$work/ecoli" > /dev/null
"$build/tolvex" -l 14 "$work/ecoli" > "$work/all.match"
head -n 10001 "$work/all.match" > "$work/first10000.match"
# A match whose instances lie more than 20,000 symbols apart: the copies of its first instances
# are linked among themselves, and so are those of its second ones.
line=$(awk '!/^#/ && ($7 - $3 > 20000 || $3 - $7 > 20000) {print; exit}' "$work/all.match")
{ head -n 1 "$work/all.match"; for ((i = 0; i < copies; i++)); do echo "$line"; done; } \
  > "$work/copies.match"

printf "%-12s %8s %-14s | %-22s" input matches clustering "s / MB / file bytes"
[ -n "$other" ] && printf " | %-22s | %s" "other s / MB / bytes" "same output"
echo
for run in "first10000 -gapsize 10000" "first10000 -gapsize 100" "first10000 -overlap 50" \
  "first10000 -erate 10" "all -gapsize 10000" "all -overlap 50" "copies -gapsize 10000" \
  "copies -overlap 50" "copies -erate 10"; do
  read -r input option value <<<"$run"
  matches=$(grep -vc '^#' "$work/$input.match")
  read -r s m b < <(measure "$work/a" "$build/tolvexgroup" "$option" "$value" -outprefix c \
    "$work/$input.match")
  printf "%-12s %8s %-14s | %6s s %7s MB %11s" "$input" "$matches" "$option $value" "$s" "$m" "$b"
  if [ -n "$other" ]; then
    read -r s m b < <(measure "$work/b" "$other/tolvexgroup" "$option" "$value" -outprefix c \
      "$work/$input.match")
    same=no
    diff -r "$work/a" "$work/b" > /dev/null && same=yes
    printf " | %6s s %7s MB %11s | %s" "$s" "$m" "$b" "$same"
  fi
  echo
  rm -rf "$work/a" "$work/b"
done
