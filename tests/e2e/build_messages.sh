#!/usr/bin/env bash
# Every message of tolvexbuild and tolvexframes that a user can meet: command lines with their
# expected standard error and exit status.
set -u
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
export PATH="$build:$PATH"
unset TOLVEXSHOWOPTIONINLATEX TOLVEXBUILDSMAPDIR

failures=0
# expect STATUS EXPECTED-STDERR PROGRAM ARGS...
expect() {
  local status=$1 expected=$2
  shift 2
  local got rc
  got=$("$@" 2>&1 >/dev/null)
  rc=$?
  if [ "$rc" != "$status" ] || [ "$got" != "$expected" ]; then
    echo "FAIL: $*"
    echo "  expected status $status, stderr: $expected"
    echo "  got      status $rc, stderr: $got"
    failures=$((failures + 1))
  fi
}

printf '>s1 first\nacgtnacgtaa\n>s2\nggcc\n' > f.fna
cp f.fna g.fna
printf 'acgtacgt\n' > rawnewline.txt
printf 'acgt acgt' > rawblank.txt
printf 'acgt\tacgt' > rawtab.txt
printf 'acgtXacgt' > rawx.txt
printf 'acgt\310acgt' > rawhigh.txt
printf 'acgtacgt' > raw.txt
printf '>a\n' > empty.fna
printf 'acgt\nn\n' > dna.map
printf '>p\nMKVL\n' > p.fa
printf 'LVIFKREDAGSTNQYWPHMC\nX\n' > noxstop.map
python3 -c 'import sys; sys.stdout.buffer.write(b"x" + bytes(range(256)))' > allbytes.bin
many=()
for i in $(seq 1 257); do many+=(f.fna); done

usage=$'Usage: tolvexbuild options indexname\ntolvexbuild -help shows possible options'
expect 1 "$usage" tolvexbuild
expect 0 "" tolvexbuild -db f.fna -version
expect 0 "" tolvexbuild -help
expect 1 "tolvexbuild: option -prefix has been renamed to -indexname" tolvexbuild -prefix x
expect 1 'tolvexbuild: illegal option "-foo"' tolvexbuild -db f.fna -foo
expect 1 'tolvexbuild: option "-tis" already set' tolvexbuild -db f.fna -tis -tis
expect 1 "tolvexbuild: missing argument to option -smap" tolvexbuild -db f.fna -tis -smap
expect 1 "tolvexbuild: missing argument to option -smap" tolvexbuild -db f.fna -smap -tis
expect 1 'tolvexbuild: illegal option "-transnum"' tolvexbuild -db f.fna -transnum 1 -tis
expect 1 "tolvexbuild: missing argument to option -indexname" tolvexbuild -db f.fna -tis -indexname
expect 1 'tolvexbuild: argument "0" of option -pl must be positive number' tolvexbuild -db f.fna -pl 0
expect 1 'tolvexbuild: argument "x" of option -pl must be positive number' tolvexbuild -db f.fna -pl x
expect 1 "tolvexbuild: Illegal value 1024 as argument to option -pl" tolvexbuild -db f.fna -pl 1024
expect 1 'tolvexbuild: argument "0" of option -maxdepth must be positive number' tolvexbuild -db f.fna -maxdepth 0
expect 1 'tolvexbuild: illegal additional argument "x"' tolvexbuild -db f.fna -tis junk -indexname x
expect 1 "tolvexbuild: option -allout requires option -pl" tolvexbuild -db f.fna -dna -allout
expect 1 "tolvexbuild: option -sti1 requires option -pl" tolvexbuild -db f.fna -dna -sti1
expect 1 "tolvexbuild: option -bck requires option -pl" tolvexbuild -db f.fna -dna -bck
expect 1 "tolvexbuild: option -skp requires option -lcp" tolvexbuild -db f.fna -dna -skp -suf
expect 1 "tolvexbuild: option -skp requires option -suf" tolvexbuild -db f.fna -dna -skp -lcp
expect 1 "tolvexbuild: option -dna and option -smap exclude each other" tolvexbuild -db f.fna -dna -smap dna.map -tis
expect 1 "tolvexbuild: option -dna and option -protein exclude each other" tolvexbuild -db f.fna -dna -protein -tis
expect 1 "tolvexbuild: option -protein and option -smap exclude each other" tolvexbuild -db f.fna -protein -smap dna.map -tis
expect 1 "tolvexbuild: option -allout cannot be combined with any other output option" tolvexbuild -db f.fna -dna -pl -allout -suf
expect 1 "tolvexbuild: option -db is mandatory" tolvexbuild -dna -tis
expect 1 "tolvexbuild: too many input files, maximum is 256" tolvexbuild -db "${many[@]}" -dna -tis
expect 1 "tolvexbuild: option -indexname only allowed in connection with output option" tolvexbuild -db f.fna -dna -indexname x
expect 1 "tolvexbuild: option -indexname required for multiple input files" tolvexbuild -db f.fna g.fna -dna -tis
expect 1 "tolvexbuild: option -indexname required for multiple input files" tolvexbuild -db f.fna -q g.fna -dna -tis
expect 1 "if option maxdepth is used without an argument, then option prefixlength is required" tolvexbuild -db f.fna -dna -suf -maxdepth
expect 1 "tolvexbuild: maxdepth = 3 < 4 = prefixlength" tolvexbuild -db f.fna -dna -suf -pl 4 -maxdepth 3
expect 1 "tolvexbuild: multiple input files require one of the options -smap, -dna, or -protein" tolvexbuild -db f.fna g.fna -tis -indexname x
expect 1 "tolvexbuild: fasta, EMBL, and GenBank format requires one of the options -smap, -dna, or -protein" tolvexbuild -db f.fna -tis
expect 1 "tolvexbuild: Illegal newline" tolvexbuild -db rawnewline.txt -dna -tis
expect 1 "tolvexbuild: Illegal blank" tolvexbuild -db rawblank.txt -dna -tis
expect 1 "tolvexbuild: Illegal tabulator" tolvexbuild -db rawtab.txt -dna -tis
expect 1 "tolvexbuild: Illegal character 'X'" tolvexbuild -db rawx.txt -dna -tis
expect 1 "tolvexbuild: Illegal character '\\200'" tolvexbuild -db rawhigh.txt -dna -tis
expect 1 "tolvexbuild: option -pl requires positive integer as parameter since alphabet size is unknown" tolvexbuild -db raw.txt -pl -tis
expect 1 "tolvexbuild: text contains 256 different byte values, but option -pl allows at most 254" tolvexbuild -db allbytes.bin -pl 1 -tis
expect 1 "tolvexbuild: input sequences are all empty" tolvexbuild -db empty.fna -dna -tis
expect 1 "tolvexbuild: complement of 18 undefined" tolvexbuild -db p.fa -protein -tis -cpl
expect 1 "tolvexbuild: complement of 4 undefined" tolvexbuild -db p.fa -protein -tis -rev -cpl
expect 1 "tolvexbuild: prefix length 14 is too large, maximal prefix length for this input size and alphabet size is 1" tolvexbuild -db f.fna -dna -pl 14 -suf
expect 1 'tolvexbuild: environment variable TOLVEXSHOWOPTIONINLATEX must set "on" or "off"' env TOLVEXSHOWOPTIONINLATEX=yes tolvexbuild -help

frames_usage=$'Usage: tolvexframes options indexname\ntolvexframes -help shows possible options'
expect 1 "$frames_usage" tolvexframes
expect 0 "" tolvexframes -version
expect 0 "" tolvexframes -help
expect 1 "tolvexframes: illegal option -bwt" tolvexframes -db f.fna -bwt
expect 1 "tolvexframes: illegal option -pl" tolvexframes -db f.fna -pl 2
expect 1 "tolvexframes: missing argument to option -transnum" tolvexframes -db f.fna -transnum 11
expect 1 'tolvexframes: argument "x" of option -transnum must be non-negative number' tolvexframes -db f.fna -transnum x -indexname y
expect 1 "tolvexframes: illegal translation table number 7: must be number in the range [1,23] except for 7, 8, 17, 18, 19 and 20" tolvexframes -db f.fna -transnum 7 -indexname y
expect 1 "tolvexframes: Illegal character '*' in six-frame translation: not in the protein alphabet" tolvexframes -db f.fna -smap noxstop.map -indexname y

# The help of each program leaves out the options of its variant.
tolvexbuild -help | grep -q -- '^-transnum' && { echo "FAIL: tolvexbuild -help shows -transnum"; failures=$((failures + 1)); }
tolvexframes -help | grep -q -- '^-transnum' || { echo "FAIL: tolvexframes -help lacks -transnum"; failures=$((failures + 1)); }
tolvexframes -help | grep -q -- '^-bwt' && { echo "FAIL: tolvexframes -help shows -bwt"; failures=$((failures + 1)); }
tolvexbuild -version | head -1 | grep -q '^tolvexbuild (Tolvex) ' || { echo "FAIL: tolvexbuild -version"; failures=$((failures + 1)); }
[ -z "$(tolvexbuild -db f.fna -version)" ] || { echo "FAIL: -version among options prints"; failures=$((failures + 1)); }

if [ "$failures" -gt 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "all build messages as expected"
