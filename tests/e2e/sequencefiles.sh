#!/usr/bin/env bash
# Sequence files as tolvexbuild -db and tolvex -q read them: a file without a header line is one
# sequence named by its file, alone as among other files, and reading prints nothing (a match
# file stays readable, an XML document well-formed); an empty record is named by its number in
# its file, the file and whether it is a query file, also when it is the only record; an illegal
# byte is reported at its line in the file (headerless, Fasta, GenBank and EMBL files), by its
# value when it is not printable, and a file that looks compressed is said to; a directory is
# refused as a directory; CR LF line ends give what LF line ends give, descriptions included.
# Exact output, messages and exit status.
# Usage: sequencefiles.sh BUILD_DIR FIXTURE_DIR E2E_DIR
set -u
BUILD_DIR=$(cd "$1" && pwd)
FIXTURE_DIR=$(cd "$2" && pwd)
source "$3/checks.bash"
export PATH="$BUILD_DIR:$PATH"
unset TOLVEXBUILDSMAPDIR TOLVEXRELATIVEINDEXPATH TOLVEXSHOWTIMESPACE
cd "$work" || exit 1

# expect LABEL STATUS STDOUT MESSAGE COMMAND...: the run ends with STATUS and writes exactly
# STDOUT, and MESSAGE as one line on standard error (nothing when MESSAGE is empty).
expect() {
  local label=$1 status=$2 stdout=$3 stderr=$4
  shift 4
  [ -n "$stderr" ] && stderr+=$'\n'
  expect_status "$status" "$@"
  [ "$(cat "$work/out"; echo .)" = "$stdout." ] ||
    { fail "$label: standard output"; printf '%s' "$stdout" | diff - "$work/out" | head -10; }
  [ "$(cat "$work/err"; echo .)" = "$stderr." ] ||
    fail "$label: standard error: $(cat "$work/err")"
}

# expect_pattern LABEL STATUS STDERR-PATTERN COMMAND...: the run ends with STATUS and writes one
# line matching the extended regular expression on standard error.
expect_pattern() {
  local label=$1 status=$2 pattern=$3
  shift 3
  expect_status "$status" "$@"
  [ "$(wc -l <"$work/err")" = 1 ] && grep -Eq "$pattern" "$work/err" ||
    fail "$label: standard error: $(cat "$work/err")"
}

# same_after_args LABEL COMMAND1 -- COMMAND2: both runs succeed without messages and write the
# same standard output after their "# args=" lines.
same_after_args() {
  local label=$1
  shift
  local first=()
  while [ "$1" != "--" ]; do
    first+=("$1")
    shift
  done
  shift
  expect_status 0 "${first[@]}"
  tail -n +2 "$work/out" >"$work/first"
  cp "$work/err" "$work/firsterr"
  expect_status 0 "$@"
  tail -n +2 "$work/out" >"$work/second"
  cmp -s "$work/first" "$work/second" ||
    { fail "$label: outputs differ"; diff "$work/first" "$work/second" | head -10; }
  if [ -s "$work/firsterr" ] || [ -s "$work/err" ]; then
    fail "$label: messages: $(cat "$work/firsterr" "$work/err")"
  fi
  [ -s "$work/second" ] || fail "$label: no output"
}

printf 'ACGTACGTAAACCC\nGGTT\n' >nohdr.fa
gzip -c nohdr.fa >nohdr.fa.gz
printf '>good one\nACGTACGTAAACCCTTT\n' >good.fa
mkdir named
printf '>nohdr.fa\nACGTACGTAAACCC\nGGTT\n' >named/nohdr.fa
expect "index" 0 "" "" tolvexbuild -db good.fa -dna -pl -allout -indexname db

# A headerless query file: no line of its own in the match file, which reads back.
matches=" 14    0  0   D 14    0  0   0    6.41e-07  28   100.00
  5    0  4   D  5    0  0   0    1.68e-01  10   100.00
  5    0  0   D  5    0  4   0    1.68e-01  10   100.00
 17    0  0   D 17    1  0   0    9.46e-09  34   100.00
  5    0  4   D  5    1  0   0    1.59e-01  10   100.00
  5    0  0   D  5    1  4   0    1.59e-01  10   100.00
"
matches=$(printf '%s' "$matches" | sed 's/^ //')$'\n'
expect "headerless query among others" 0 "# args=-q nohdr.fa good.fa -l 5 $work/db
$matches" "" tolvex -q nohdr.fa good.fa -l 5 db
cp "$work/out" m.match
expect "match file read back" 0 "# args=-q nohdr.fa good.fa -l 5 $work/db
$(printf '%s' "$matches" | sed -n '1p;4p')
" "" tolvexpick -sort la -best 2 m.match
expect_status 0 tolvex -q nohdr.fa good.fa -l 5 -s xml db
python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' "$work/out" ||
  fail "headerless query: XML output is not well-formed"
# Alone and among others, plain and gzip: as the Fasta file that names it.
for q in nohdr.fa nohdr.fa.gz; do
  same_after_args "query $q alone" tolvex -q "$q" -l 5 -showdesc 20 db -- \
    tolvex -q named/nohdr.fa -l 5 -showdesc 20 db
  same_after_args "query $q first" tolvex -q "$q" good.fa -l 5 -showdesc 20 db -- \
    tolvex -q named/nohdr.fa good.fa -l 5 -showdesc 20 db
  same_after_args "query $q second" tolvex -q good.fa "$q" -l 5 -s db -- \
    tolvex -q good.fa named/nohdr.fa -l 5 -s db
done
# The index builder takes it the same way, without printing.
expect "build of two" 0 "" "" tolvexbuild -db nohdr.fa good.fa -dna -tis -indexname mix
expect "list of two" 0 $'0 18 nohdr.fa\n1 17 good one\n' "" tolvexseqlist mix
expect "build of a query" 0 "" "" tolvexbuild -db good.fa -q nohdr.fa.gz -dna -tis -indexname withq
expect "list with a query" 0 $'0 17 good one\n1 18 nohdr.fa\n' "" tolvexseqlist withq
for f in nohdr.fa nohdr.fa.gz; do
  expect "build of $f" 0 "" "" tolvexbuild -db "$f" -dna -pl -allout -indexname alone
  expect "list of $f" 0 $'0 18 nohdr.fa\n' "" tolvexseqlist alone
done
expect "verbose build" 0 $'reading file "nohdr.fa"\nreading file "good.fa"\n' "" \
  sh -c 'tolvexbuild -db nohdr.fa good.fa -dna -tis -indexname mix -v | grep "^reading"'
# Without an alphabet a single headerless file is still indexed byte for byte.
expect "bytes" 0 "" "" tolvexbuild -db nohdr.fa -tis -suf -indexname bytes
cmp -s bytes.tis nohdr.fa || fail "a headerless file without alphabet is not indexed as it is"
# Text that starts as GenBank and is not is refused the same alone and among others.
{ printf 'LOCUS       X 4 bp\nDEFINITION  x\nORIGIN\n        1 acgt\n//\n'; echo 'junk'; } >junk.gb
notformat='input file "junk.gb" is not in Fasta, GENBANK or EMBL format'
expect "broken GenBank alone" 1 "" "tolvexbuild: $notformat" \
  tolvexbuild -db junk.gb -dna -tis -indexname x
expect "broken GenBank second" 1 "" "tolvexbuild: $notformat" \
  tolvexbuild -db good.fa junk.gb -dna -tis -indexname x
expect "broken GenBank query" 1 "# args=-q good.fa junk.gb -l 5 $work/db
" "tolvex: $notformat" tolvex -q good.fa junk.gb -l 5 db

# An empty record: its number in its file, the file, and whether it is a query file.
printf '>e\n>f\nACGT\n' >firstempty.fa
printf '>a\nACGT\n>b\n' >lastempty.fa
expect "empty query" 1 "# args=-q firstempty.fa -l 5 $work/db
" 'tolvex: sequence 0 of query file "firstempty.fa" is empty' tolvex -q firstempty.fa -l 5 db
expect "empty second query" 1 "# args=-q good.fa lastempty.fa -l 5 $work/db
" 'tolvex: sequence 1 of query file "lastempty.fa" is empty' tolvex -q good.fa lastempty.fa -l 5 db
expect "empty database record" 1 "" 'tolvexbuild: sequence 0 of file "firstempty.fa" is empty' \
  tolvexbuild -db firstempty.fa -dna -tis
expect "empty second database record" 1 "" \
  'tolvexbuild: sequence 1 of file "lastempty.fa" is empty' \
  tolvexbuild -db good.fa lastempty.fa -dna -tis -indexname x
expect "empty record of a query file" 1 "" \
  'tolvexbuild: sequence 0 of query file "firstempty.fa" is empty' \
  tolvexbuild -db good.fa -q firstempty.fa -dna -tis -indexname x
printf '>only\n' >onlyempty.fa
expect "only record empty, query" 1 "# args=-q onlyempty.fa -l 5 $work/db
" 'tolvex: sequence 0 of query file "onlyempty.fa" is empty' tolvex -q onlyempty.fa -l 5 db
expect "only record empty, database" 1 "" \
  'tolvexbuild: sequence 0 of file "onlyempty.fa" is empty' \
  tolvexbuild -db onlyempty.fa -dna -tis
expect "only record empty, six frames" 1 "" \
  'tolvexframes: sequence 0 of file "onlyempty.fa" is empty' tolvexframes -db onlyempty.fa
# The only record an empty header line, or a '>' alone.
for header in '>' '>\n' '>\r\n'; do
  printf "$header" >emptyheader.fa
  expect "only record empty, header $header" 1 "" \
    'tolvexbuild: sequence 0 of file "emptyheader.fa" is empty' tolvexbuild -db emptyheader.fa -dna -tis
done

# An illegal byte at its line in the file: in a file without a header, after blank lines, in a
# GenBank and an EMBL file (a sequence line of the real files changed), as a query and in an
# index, plain and gzip.
illegal() {  # LABEL FILE MESSAGE-TAIL: both programs refuse FILE with the message
  local label=$1 file=$2 tail=$3
  expect "$label, query" 1 "# args=-q $file -l 5 $work/db
" "tolvex: Illegal character $tail" tolvex -q "$file" -l 5 db
  expect "$label, second query" 1 "# args=-q good.fa $file -l 5 $work/db
" "tolvex: Illegal character $tail" tolvex -q good.fa "$file" -l 5 db
  expect "$label, database" 1 "" "tolvexbuild: Illegal character $tail" \
    tolvexbuild -db "$file" -dna -tis
}
printf 'ACGT\nACGTe\n' >late.fa
gzip -c late.fa >late.fa.gz
printf '\n\n>x\nACGT\n\nACxT\n' >blanks.fa
illegal "headerless" late.fa "'e' in file \"late.fa\" line 2"
illegal "headerless gzip" late.fa.gz "'e' in file \"late.fa.gz\" line 2"
illegal "after blank lines" blanks.fa "'x' in file \"blanks.fa\" line 6"
for file in genbank/NC_005816.gb.gz embl/AE017046.embl.gz; do
  name=$(basename "$file" .gz)
  gzip -dc "$FIXTURE_DIR/$file" >whole.txt
  # The fifth sequence line: its first group of bases starts with an x.
  line=$(($(grep -n -m 1 -E '^(ORIGIN|SQ   )' whole.txt | cut -d: -f1) + 5))
  sed "${line}s/ [acgt]/ x/" whole.txt >"$name"
  cmp -s whole.txt "$name" && fail "$name: no base changed"
  illegal "$name" "$name" "'x' in file \"$name\" line $line"
  gzip -c "$name" >"$name.gz"
  illegal "$name gzip" "$name.gz" "'x' in file \"$name.gz\" line $line"
done
printf '>x\nACGT\nAC\001T\n' >control.fa
illegal "a control byte" control.fa "0x01 in file \"control.fa\" line 3"
# Compressed data in a file whose name does not say so: gzip is read by the name alone.
gzip -c good.fa >gzipped.fa
illegal "gzip named .fa" gzipped.fa \
  "0x1f in file \"gzipped.fa\" line 1: the file looks compressed (gzip) but its name does not end in .gz"
printf 'BZh91AY&SY\001\002' >bzipped.fa
illegal "bzip2" bzipped.fa \
  "'Z' in file \"bzipped.fa\" line 1: the file looks compressed (bzip2), which is not read: decompress it first"

# A directory given as a file.
mkdir adir bdir.gz
mapped='cannot read file "adir": it is a directory$'
expect_pattern "directory alone" 1 "^tolvexbuild: [a-z-]+\.cpp, line [0-9]+: $mapped" \
  tolvexbuild -db adir -dna -tis
expect_pattern "directory second" 1 "^tolvexbuild: [a-z-]+\.cpp, line [0-9]+: $mapped" \
  tolvexbuild -db good.fa adir -dna -tis -indexname x
expect_pattern "directory in tolvexframes" 1 "^tolvexframes: [a-z-]+\.cpp, line [0-9]+: $mapped" \
  tolvexframes -db adir
expect_pattern "directory as query" 1 "^tolvex: [a-z-]+\.cpp, line [0-9]+: $mapped" \
  tolvex -q adir -l 5 db
expect_pattern "directory as second query" 1 "^tolvex: [a-z-]+\.cpp, line [0-9]+: $mapped" \
  tolvex -q good.fa adir -l 5 db
unzipped='error when uncompressing file "bdir.gz": cannot open file "bdir.gz": Is a directory'
expect "gzip directory" 1 "" "tolvexbuild: $unzipped" tolvexbuild -db bdir.gz -dna -tis
expect "gzip directory second" 1 "" "tolvexbuild: $unzipped" \
  tolvexbuild -db good.fa bdir.gz -dna -tis -indexname x
expect "gzip directory as query" 1 "# args=-q bdir.gz -l 5 $work/db
" "tolvex: $unzipped" tolvex -q bdir.gz -l 5 db
expect "symbol map directory" 1 "" 'tolvexbuild: cannot open file "adir": Is a directory' \
  tolvexbuild -db good.fa -smap adir -tis
expect "symbol map directory with a path" 1 "" \
  "tolvexframes: cannot open file \"$work/adir\": Is a directory" \
  tolvexframes -db good.fa -smap "$work/adir"

# CR LF line ends: the sequences and descriptions of LF line ends, in every output.
printf '>first one\nACGTACGTAAAC\nGGTT\n>second seq\nACGTACGTAAACTTTT\n' >lf.fa
sed 's/$/\r/' lf.fa >crlf.fa
gzip -c crlf.fa >crlfgz.fa.gz
declare -A inputof=([lf]=lf.fa [crlf]=crlf.fa [crlfgz]=crlfgz.fa.gz)
for f in lf crlf crlfgz; do
  expect "build $f" 0 "" "" tolvexbuild -db "${inputof[$f]}" -dna -pl -allout -indexname "$f"
  expect "list $f" 0 $'0 16 first one\n1 16 second seq\n' "" tolvexseqlist "$f"
  expect_status 0 tolvex -l 8 -dbcluster 50 50 "cl$f" -s "$f"
done
for f in crlf crlfgz; do
  same_after_args "descriptions $f" tolvex -l 8 -showdesc 20 lf -- tolvex -l 8 -showdesc 20 "$f"
  same_after_args "query $f" tolvex -q lf.fa -l 8 -showdesc 20 lf -- \
    tolvex -q "${inputof[$f]}" -l 8 -showdesc 20 lf
  expect_status 0 tolvex -q lf.fa -l 8 -s xml lf
  grep -v '<Tolvexquery>' "$work/out" >lfquery.xml
  expect_status 0 tolvex -q "${inputof[$f]}" -l 8 -s xml lf
  grep -v '<Tolvexquery>' "$work/out" | cmp -s - lfquery.xml ||
    fail "query $f: XML output differs"
  expect_status 0 tolvex -l 8 -s xml "$f"
  grep -q $'\r' "$work/out" && fail "XML of $f holds a CR"
  for cluster in cllf.*.fna; do
    cmp -s "$cluster" "cl$f${cluster#cllf}" || fail "cluster file ${cluster#cllf} of $f differs"
  done
done
# GenBank and EMBL files with CR LF line ends.
for file in genbank/NC_005816.gb.gz embl/AE017046.embl.gz; do
  gzip -dc "$FIXTURE_DIR/$file" >lf.txt
  sed 's/$/\r/' lf.txt >crlf.txt
  expect_status 0 tolvexbuild -db lf.txt -dna -tis -ois -indexname lftxt
  expect_status 0 tolvexseqlist lftxt
  cp "$work/out" lflist
  expect_status 0 tolvexbuild -db crlf.txt -dna -tis -ois -indexname crlftxt
  expect_status 0 tolvexseqlist crlftxt
  cmp -s lflist "$work/out" || fail "$file with CR LF: $(cat "$work/out" "$work/err")"
  cmp -s lftxt.tis crlftxt.tis && cmp -s lftxt.ois crlftxt.ois ||
    fail "$file with CR LF: other sequence"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "sequence file input: all checks passed"
