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
# A file without a header line is one sequence named by the file, read as the lines of a
# Fasta record (white space between symbols dropped); its lines keep their numbers. A byte that
# is not printable is shown by its value.
expect 0 "" tolvexbuild -db rawnewline.txt -dna -tis
expect 0 "" tolvexbuild -db rawblank.txt -dna -tis
expect 0 "" tolvexbuild -db rawtab.txt -dna -tis
expect 1 "tolvexbuild: Illegal character 'X' in file \"rawx.txt\" line 1" tolvexbuild -db rawx.txt -dna -tis
expect 1 'tolvexbuild: Illegal character 0xc8 in file "rawhigh.txt" line 1' tolvexbuild -db rawhigh.txt -dna -tis
expect 1 "tolvexbuild: option -pl requires positive integer as parameter since alphabet size is unknown" tolvexbuild -db raw.txt -pl -tis
expect 1 "tolvexbuild: text contains 256 different byte values, but option -pl allows at most 254" tolvexbuild -db allbytes.bin -pl 1 -tis
expect 1 'tolvexbuild: sequence 0 of file "empty.fna" is empty' tolvexbuild -db empty.fna -dna -tis
# Read byte for byte, an empty text has no record to name.
gzip -c </dev/null >nothing.txt.gz
expect 1 "tolvexbuild: input sequences are all empty" tolvexbuild -db nothing.txt.gz -tis
# gzip input must be gzip from the first byte to the last; members in a row are one text.
cp f.fna plain.fna.gz
expect 1 'tolvexbuild: error when decompressing file "plain.fna.gz": not in gzip format' \
  tolvexbuild -db plain.fna.gz -dna -tis
{ gzip -c f.fna; echo garbage; } > trailing.fna.gz
expect 1 'tolvexbuild: error when decompressing file "trailing.fna.gz": trailing garbage after the last gzip member' \
  tolvexbuild -db trailing.fna.gz -dna -tis
expect 1 'tolvexframes: error when decompressing file "trailing.fna.gz": trailing garbage after the last gzip member' \
  tolvexframes -db trailing.fna.gz
{ gzip -c f.fna; gzip -c g.fna; } > members.fna.gz
expect 0 "" tolvexbuild -db members.fna.gz -dna -tis -indexname members
expect 1 "tolvexbuild: complement of 18 undefined" tolvexbuild -db p.fa -protein -tis -cpl
expect 1 "tolvexbuild: complement of 4 undefined" tolvexbuild -db p.fa -protein -tis -rev -cpl
expect 1 "tolvexbuild: prefix length 14 is too large, maximal prefix length for this input size and alphabet size is 1" tolvexbuild -db f.fna -dna -pl 14 -suf
expect 1 'tolvexbuild: environment variable TOLVEXSHOWOPTIONINLATEX must set "on" or "off"' env TOLVEXSHOWOPTIONINLATEX=yes tolvexbuild -help

# Boundaries and the order of the checks: the message a user sees first.
python3 -c 'import sys; sys.stdout.buffer.write(bytes(range(255)) * 2)' > bytes255.bin
: > emptyfile.txt
expect 1 'tolvexbuild: argument "x" of option -maxdepth must be positive number' tolvexbuild -db f.fna -dna -suf -maxdepth x
expect 1 'tolvexbuild: argument "-3" of option -pl must be positive number' tolvexbuild -db f.fna -dna -suf -pl -3
expect 1 "tolvexbuild: text contains 255 different byte values, but option -pl allows at most 254" tolvexbuild -db bytes255.bin -pl 1 -tis
expect 1 "tolvexbuild: option -allout requires option -pl" tolvexbuild -db f.fna -dna -allout -sti1 -skp
expect 1 "tolvexbuild: option -skp requires option -lcp" tolvexbuild -db f.fna -dna -pl -skp -smap dna.map -protein
expect 1 "tolvexbuild: option -dna and option -smap exclude each other" tolvexbuild -dna -smap dna.map -protein -tis
expect 1 "tolvexbuild: option -allout cannot be combined with any other output option" tolvexbuild -pl -allout -tis
expect 1 'tolvexbuild: illegal option "-foo"' tolvexbuild -db f.fna -foo -version
expect 0 "" tolvexbuild -db f.fna -help -foo
expect 1 'tolvexbuild: illegal additional argument "f.fna"' tolvexbuild f.fna
expect 1 "tolvexbuild: option -db is mandatory" tolvexbuild -db
expect 1 "tolvexbuild: option -db is mandatory" tolvexbuild -q f.fna -dna -tis
expect 1 "tolvexbuild: option -indexname required for multiple input files" tolvexbuild -db f.fna g.fna -tis
expect 1 "if option maxdepth is used without an argument, then option prefixlength is required" tolvexbuild -db raw.txt -suf -maxdepth
expect 1 "tolvexbuild: maxdepth = 1 < 2 = prefixlength" tolvexbuild -db raw.txt -suf -pl 2 -maxdepth 1
got=$(tolvexbuild -db emptyfile.txt -suf 2>&1 >/dev/null)
[ $? = 1 ] && [[ "$got" =~ ^tolvexbuild:\ buildoptions\.cpp,\ line\ [0-9]+:\ cannot\ read\ file\ \"emptyfile\.txt\":\ it\ is\ empty$ ]] ||
  { echo "FAIL: empty input file: $got"; failures=$((failures + 1)); }
expect 1 'tolvexbuild: cannot find file "nosuch.map"' tolvexbuild -db f.fna -smap nosuch.map -tis
expect 1 'tolvexbuild: cannot create files with prefix "nodir/x" of option -indexname: folder "nodir": No such file or directory' tolvexbuild -db f.fna -dna -tis -indexname nodir/x

frames_usage=$'Usage: tolvexframes options indexname\ntolvexframes -help shows possible options'
expect 1 "$frames_usage" tolvexframes
expect 0 "" tolvexframes -version
expect 0 "" tolvexframes -help
expect 1 "tolvexframes: illegal option -bwt" tolvexframes -db f.fna -bwt
expect 1 "tolvexframes: illegal option -pl" tolvexframes -db f.fna -pl 2
expect 1 "tolvexframes: missing argument to option -transnum" tolvexframes -db f.fna -transnum 11
expect 1 "tolvexframes: illegal option -pl" tolvexframes -db f.fna -bwt -pl
expect 1 "tolvexframes: illegal option -q" tolvexframes -db f.fna -allout -q x
expect 1 "tolvexframes: missing argument to option -smap" tolvexframes -db f.fna -smap
expect 1 "tolvexframes: missing argument to option -transnum" tolvexframes -db f.fna -transnum
expect 1 "tolvexframes: illegal translation table number 0: must be number in the range [1,23] except for 7, 8, 17, 18, 19 and 20" tolvexframes -transnum 0 -db f.fna
expect 1 'tolvexframes: argument "x" of option -transnum must be non-negative number' tolvexframes -db f.fna -transnum x -indexname y
expect 1 "tolvexframes: illegal translation table number 7: must be number in the range [1,23] except for 7, 8, 17, 18, 19 and 20" tolvexframes -db f.fna -transnum 7 -indexname y
expect 1 "tolvexframes: Illegal character '*' in six-frame translation: not in the protein alphabet" tolvexframes -db f.fna -smap noxstop.map -indexname y

# The help text of tolvexbuild, character for character.
helptext='-db         specify database files (mandatory)
-smap       specify file containing a symbol mapping
            this describes the grouping of symbols
            possibly set environment variable
            TOLVEXBUILDSMAPDIR to path
            where these files can be found
-dna        input is DNA sequence
-protein    input is Protein sequence
-indexname  specify name for index to be generated
-pl         specify prefix length for bucket sort
            recommendation: use without argument;
            then a reasonable prefix length is automatically determined
-tis        output transformed input sequences (tistab) to file
-ois        output original input sequences (oistab) to file
-suf        output suffix array (suftab) to file
-sti1       output reduced inverse suffix array (sti1tab) to file
-bwt        output Burrows-Wheeler Transformation (bwttab) to file
-bck        output bucket boundaries (bcktab) to file
-lcp        output longest common prefix lengths (lcptab) to file
-skp        output skip values (skptab) to file
-allout     output all index tables to files
-maxdepth   restrict the sorting to prefixes of the given length
-v          verbose mode
-version    show the version of the Tolvex package
-help       this option'
[ "$(tolvexbuild -help)" = "$helptext" ] || { echo "FAIL: tolvexbuild -help text"; failures=$((failures + 1)); }
# tolvexframes shows -transnum (its table list below the description) and -cpl, hides the tables.
framesopts=$(tolvexframes -help | grep -o '^-[a-z0-9]*' | tr '\n' ' ')
[ "$framesopts" = "-db -smap -transnum -indexname -cpl -tis -ois -maxdepth -v -version -help " ] || { echo "FAIL: tolvexframes -help options: $framesopts"; failures=$((failures + 1)); }

# With TOLVEXSHOWOPTIONINLATEX=on the whole option table, hidden options included, is a LaTeX table.
latex=$(TOLVEXSHOWOPTIONINLATEX=on tolvexbuild -help)
[ "$(printf '%s\n' "$latex" | head -1)" = '\begin{tabular}{ll}\hline' ] || { echo "FAIL: LaTeX help head"; failures=$((failures + 1)); }
printf '%s\n' "$latex" | grep -qx '\\Showoption{transnum}& perform six frame translation' || { echo "FAIL: LaTeX help lacks -transnum"; failures=$((failures + 1)); }
printf '%s\n' "$latex" | grep -qx '\\Showoption{rev}& use reverse input sequence' || { echo "FAIL: LaTeX help lacks -rev"; failures=$((failures + 1)); }
[ "$(printf '%s\n' "$latex" | tail -1)" = '\end{tabular}' ] || { echo "FAIL: LaTeX help tail"; failures=$((failures + 1)); }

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
