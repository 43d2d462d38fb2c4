# The matcher's front end end to end on real sequences: the "# args=" line in full and relative
# form, -i counting exactly the listed matches, help and version endings, option errors on
# standard error with status 1, a protein index refusing -p, and -v output.
# Usage: matcher_options.sh BUILD_DIR FIXTURE_DIR E2E_DIR
set -u
bin=$1
fixtures=$2
source "$3/checks.bash"

# A prefix of E. coli (two records of 60000 and 40000 bases) and of the protein set.
gzip -dc "$fixtures/dna/Ecoli536_NC_008253_first400k.fna.gz" | head -c 1000000 |
  awk 'NR == 1 { print; next } { seq = seq $0 }
       END { print substr(seq, 1, 60000); print ">second"; print substr(seq, 200001, 40000) }' \
    >"$work/ecoli.fna"
gzip -dc "$fixtures/protein/uniprot_500_mmseqs2QUERY_first200.fa.gz" | head -n 400 >"$work/prot.fa"

expect_status 0 "$bin/tolvexbuild" -db "$work/ecoli.fna" -dna -pl -allout -indexname "$work/ecoli"
expect_status 0 "$bin/tolvexbuild" -db "$work/prot.fa" -protein -pl -allout -indexname "$work/prot"

# The "# args=" line: absolute index path, or as typed with TOLVEXRELATIVEINDEXPATH=on.
cd "$work" || exit 1
expect_status 0 "$bin/tolvex" -l 14 ecoli
[ "$(head -n 1 "$work/out")" = "# args=-l 14 $work/ecoli" ] ||
  fail "args line: $(head -n 1 "$work/out")"
grep -v '^#' "$work/out" >"$work/listed"
TOLVEXRELATIVEINDEXPATH=on expect_status 0 "$bin/tolvex" -l 14 ecoli
[ "$(head -n 1 "$work/out")" = "# args=-l 14 ecoli" ] ||
  fail "relative args line: $(head -n 1 "$work/out")"
expect_status 0 "$bin/tolvex" -l 14 "$work/ecoli"
[ "$(head -n 1 "$work/out")" = "# args=-l 14 $work/ecoli" ] ||
  fail "absolute args line: $(head -n 1 "$work/out")"
# Run from the root directory, the working directory and the index name are joined by one '/'.
cd / || exit 1
expect_status 0 "$bin/tolvex" -l 14 "${work#/}/ecoli"
[ "$(head -n 1 "$work/out")" = "# args=-l 14 $work/ecoli" ] ||
  fail "args line run from /: $(head -n 1 "$work/out")"
cd "$work" || exit 1

# -i counts exactly the matches that are listed, per length.
expect_status 0 "$bin/tolvex" -l 14 -i ecoli
listed=$(wc -l <"$work/listed")
[ "$listed" -gt 0 ] || fail "no matches of length 14 in the E. coli prefix"
grep -qx "# all $listed" "$work/out" || fail "-i: $(head -n 3 "$work/out"), listed $listed"
awk '{ print $1 }' "$work/listed" | sort -n | uniq -c | awk '{ print "# " $2 " " $1 }' \
  >"$work/lengths"
grep '^# [0-9]' "$work/out" | diff - "$work/lengths" >/dev/null ||
  fail "-i lengths differ from the listed matches"

# -best keeps the best matches; -sort needs -best.
expect_status 0 "$bin/tolvex" -l 14 -best 3 ecoli
[ "$(grep -vc '^#' "$work/out")" -le 3 ] || fail "-best 3 listed more than 3 matches"
# A count far beyond the matches found keeps them all, in the order of -best.
expect_status 0 "$bin/tolvex" -l 14 -best 1000000 ecoli
grep -v '^#' "$work/out" >"$work/bestmillion"
[ "$(wc -l <"$work/bestmillion")" -eq "$listed" ] || fail "-best 1000000 lost matches"
for count in 1000000000000000000 9223372036854775807; do
  expect_status 0 "$bin/tolvex" -l 14 -best $count ecoli
  grep -v '^#' "$work/out" | cmp -s - "$work/bestmillion" || fail "-best $count differs"
done
expect_status 1 "$bin/tolvex" -l 14 -sort la ecoli
[ "$(cat "$work/err")" = "$bin/tolvex: option -sort requires option -best" ] ||
  fail "-sort without -best: $(cat "$work/err")"

# Help and version end with status 0; the usage message is bare.
expect_status 0 "$bin/tolvex" -help
expect_status 0 "$bin/tolvex" -q a b -l 20 -help ecoli
expect_status 0 "$bin/tolvex" -version
grep -q '^tolvex (Tolvex) ' "$work/out" || fail "-version text"
expect_status 0 "$bin/tolvex" -l 20 -version ecoli
[ -s "$work/out" ] && fail "-version among options printed something"
expect_status 1 "$bin/tolvex"
[ "$(head -n 1 "$work/err")" = "Usage: $bin/tolvex options indexname" ] ||
  fail "usage: $(cat "$work/err")"

# The index's alphabet decides: -p and abbreviub need DNA.
expect_status 1 "$bin/tolvex" -l 10 -p prot
[ "$(cat "$work/err")" = "$bin/tolvex: option -p only possible for DNA alphabet: use option -dna for tolvexbuild" ] ||
  fail "-p on protein: $(cat "$work/err")"
expect_status 1 "$bin/tolvex" -l 10 -s abbreviub prot
[ "$(cat "$work/err")" = "$bin/tolvex: flag \"abbreviub\" for option -s only possible for DNA alphabet" ] ||
  fail "abbreviub on protein: $(cat "$work/err")"
expect_status 0 "$bin/tolvex" -l 12 prot

# A query file with a project file is mapped as an index; its alphabet must be the index's,
# also when the input characters are wanted for a display.
expect_status 1 "$bin/tolvex" -q "$work/prot" -l 14 ecoli
grep -q "different alphabets" "$work/err" || fail "query index alphabet: $(cat "$work/err")"
expect_status 1 "$bin/tolvex" -q "$work/prot" -s 60 -l 14 ecoli
grep -q "different alphabets" "$work/err" ||
  fail "query index alphabet with -s: $(cat "$work/err")"
# A query mapped as an index gives the matches of the same query read from its file.
expect_status 0 "$bin/tolvex" -q "$work/ecoli" -l 200 ecoli
grep -v '^#' "$work/out" >"$work/fromindex"
expect_status 0 "$bin/tolvex" -q "$work/ecoli.fna" -l 200 ecoli
grep -v '^#' "$work/out" >"$work/fromfile"
[ -s "$work/fromfile" ] || fail "query index: no matches"
cmp -s "$work/fromindex" "$work/fromfile" || fail "query index: matches differ from the file's"

# A missing index fails with status 1 and a message naming it.
expect_status 1 "$bin/tolvex" -l 20 "$work/none"
grep -q "none" "$work/err" || fail "missing index: $(cat "$work/err")"

# -v: the legend before the matches and the space line last.
expect_status 0 "$bin/tolvex" -l 14 -v ecoli
grep -q '^# l(S) n(S) r(S) t l(S) n(S) r(S) d e s i$' "$work/out" || fail "legend line"
tail -n 1 "$work/out" | grep -q '^# overall space peak: main=' || fail "space peak line last"
[ "$(grep -vc '^#' "$work/out")" = "$listed" ] || fail "-v changed the matches"

if [ "$failures" -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "all matcher option checks passed"
