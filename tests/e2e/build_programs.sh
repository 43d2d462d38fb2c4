#!/usr/bin/env bash
# tolvexbuild and tolvexframes end to end: which files a build writes, index names, removal of
# old files, verbose and -maxdepth output, the six-frame index pair.
set -u
build=$1
e2edir=$(cd "$3" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
export PATH="$build:$PATH"
unset TOLVEXBUILDSMAPDIR

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# files PREFIX EXPECTED: the sorted list of files named PREFIX.*
files() {
  local got
  got=$(cd "$(dirname "$1")" && ls -1 -- "$(basename "$1")".* 2>/dev/null | sed "s|^$(basename "$1")\.||" | grep -v '\.' | sort | tr '\n' ' ')
  [ "$got" = "$2" ] || fail "files of $1: expected '$2', got '$got'"
}
run() {
  "$@" > out.txt 2> err.txt || fail "$* (status $?): $(cat err.txt)"
}
# sortinglines BUILD-OPTIONS...: a -maxdepth build prints nothing on standard output without
# -v; with -v its sorting lines (ranges left at the maximal depth, levels, counts) go to
# sorting.txt.
sortinglines() {
  run tolvexbuild "$@"
  [ -s out.txt ] && fail "$* without -v prints: $(head -3 out.txt)"
  run tolvexbuild "$@" -v
  grep -E '^(addunsortedrange\(|already sorted\(|new level with depth|# countovermaxdepth)' \
    out.txt > sorting.txt
}

printf '>s1 first\nacgtnacgtaa\n>s2 second\nggcctt\n' > f.fna
printf 'acgtacgtaaa' > raw.txt
printf 'acgtu\nnry\n' > m.map
printf 'LVIFKREDAGSTNQYWPHMC\nXUBZ*-\n' > prot.map

# -allout writes every table, the alphabet file and the project file.
run tolvexbuild -db f.fna -dna -pl -allout -indexname all
files all "al1 bck bwt des lcp llv ois prj sds skp ssp sti1 suf tis "
cmp -s all.al1 <(printf 'aA\ncC\ngG\ntTuU\nnsywrkvbdhmNSYWRKVBDHM\n') || fail "al1 of -dna"
grep -qx "dbfile=f.fna $(stat -c %s f.fna) 18" all.prj || fail "dbfile line: $(head -1 all.prj)"
grep -qx "longest=.*" all.prj || fail "longest line missing"

# Query files follow the database files in the project file.
printf '>q1\nacgtt\n' > q.fna
run tolvexbuild -db f.fna -q q.fna -dna -pl -allout -indexname withquery
grep -qx "queryfile=q.fna $(stat -c %s q.fna) 5" withquery.prj || fail "queryfile line"
grep -qx 'numofdbsequences=2' withquery.prj || fail "numofdbsequences with a query file"
grep -qx 'numofquerysequences=1' withquery.prj || fail "numofquerysequences"

# Only tis: no sort, no longest line, zero lcp lines; al1 with -dna.
run tolvexbuild -db f.fna -dna -tis -indexname tisonly
files tisonly "al1 des prj sds ssp tis "
grep -q '^longest=' tisonly.prj && fail "tis-only build has a longest line"
grep -qx 'largelcpvalues=0' tisonly.prj || fail "tis-only largelcpvalues"
grep -qx 'maxbranchdepth=0' tisonly.prj || fail "tis-only maxbranchdepth"

# No output option: the suffixes are sorted and nothing is written.
run tolvexbuild -db f.fna -dna -pl
[ -z "$(ls f.fna.* 2>/dev/null)" ] || fail "build without output option wrote files"

# Raw text: al2 with -pl, no alphabet file without; index named after the file.
run tolvexbuild -db raw.txt -pl 1 -tis -suf
files raw.txt "al2 prj suf tis "
cmp -s raw.txt.al2 <(printf '\004acgt') || fail "al2 content"
run tolvexbuild -db raw.txt -suf
files raw.txt "prj suf "

# Suffixes of -rev and -cpl; a file named -5 is a file.
run tolvexbuild -db f.fna -dna -tis -rev -cpl -indexname x
files x.rcp "al1 des prj sds ssp tis "
cp f.fna ./-5
run tolvexbuild -db -5 -dna -tis
files ./-5 "al1 des prj sds ssp tis "

# A rebuild removes every old file first; a planted symbolic link is removed, not followed.
echo keep > target.txt
ln -s target.txt all.cld
run tolvexbuild -db f.fna -dna -suf -indexname all
files all "al1 des prj sds ssp suf "
[ "$(cat target.txt)" = keep ] || fail "link target changed"
[ -L all.cld ] && fail "planted link not removed"

# Verbose lines and the space peak line.
run tolvexbuild -db f.fna -dna -pl 1 -suf -lcp -v -indexname verbose
grep -qx 'reading file "f.fna"' out.txt || fail "verbose reading line"
grep -qx 'total length of sequences: 18 (including 1 separator)' out.txt || fail "verbose total length"
grep -qx 'create file "verbose.lcp"' out.txt || fail "verbose create line"
grep -q '^overall space peak: main=.* MB (.* bytes/symbol), secondary=.* MB$' out.txt || fail "space peak line"

# -maxdepth: with -v ranges left at the maximal depth are announced and the two counts agree.
printf '>r\n%s\n' "$(printf 'acgt%.0s' $(seq 1 50))" > rep.fna
sortinglines -db rep.fna -dna -pl 2 -maxdepth -suf -lcp -indexname md
grep -q '^addunsortedrange(' sorting.txt || fail "no addunsortedrange line"
grep -q '^new level with depth = 2$' sorting.txt || fail "no level line for depth 2"
grep -q '^new level with depth = 4$' sorting.txt || fail "no level line for depth 4"
[ "$(grep -c '^# countovermaxdepth=' sorting.txt)" = 2 ] || fail "countovermaxdepth lines"
[ "$(grep '^# countovermaxdepth=' sorting.txt | sort -u | wc -l)" = 1 ] || fail "countovermaxdepth differs"
run tolvexbuild -db rep.fna -dna -pl 2 -suf -indexname nomd
cmp -s md.suf nomd.suf || fail "-maxdepth changes the suffix array"

# The automatic prefix length (bare -pl) stays within a given -maxdepth.
python3 -c 'import random; random.seed(4); print(">r"); print("".join(random.choice("acgt") for _ in range(3000)))' > auto.fna
run tolvexbuild -db auto.fna -dna -pl -suf -indexname auto
grep -qx 'prefixlength=3' auto.prj || fail "automatic prefix length: $(grep prefixlength auto.prj)"
for depth in 1 2 3 5; do
  run tolvexbuild -db auto.fna -dna -pl -maxdepth $depth -suf -indexname autodepth
  expected=$((depth < 3 ? depth : 3))
  grep -qx "prefixlength=$expected" autodepth.prj ||
    fail "automatic prefix length with -maxdepth $depth: $(grep prefixlength autodepth.prj)"
done

# gzip input.
gzip -c f.fna > fz.fna.gz
run tolvexbuild -db fz.fna.gz -dna -pl -allout -indexname gz -v
grep -qx 'reading gzipped file "fz.fna.gz"' out.txt || fail "gzip reading line"
run tolvexbuild -db f.fna -dna -pl -allout -indexname plain
for t in tis ois des sds ssp suf lcp bwt bck sti1 skp; do
  cmp -s gz.$t plain.$t || fail "gzip and plain input differ in $t"
done

# Several files of different formats: each is recognised on its own, the index equals that of
# their Fasta forms in one file.
printf 'LOCUS       AB1   12 bp    DNA\nDEFINITION  a genbank entry.\nORIGIN\n        1 acgtacgtac gg\n//\n' > e.gb
printf 'ID   X1; SV 1; linear; DNA; STD; UNC; 8 BP.\nDE   an embl entry\nSQ   Sequence 8 BP;\n     ttgcaacc                                                            8\n//\n' > e.embl
gzip -c e.embl > e.embl.gz
printf 'ggggccccaa\n' > bare.seq
run tolvexbuild -db e.gb f.fna e.embl.gz bare.seq -dna -pl 1 -allout -indexname mixed
printf '>AB1 a genbank entry.\nacgtacgtacgg\n' > mixed.fna
cat f.fna >> mixed.fna
printf '>X1; an embl entry\nttgcaacc\n>bare.seq\nggggccccaa\n' >> mixed.fna
run tolvexbuild -db mixed.fna -dna -pl 1 -allout -indexname fastaform
for t in tis ois des sds ssp suf lcp bwt bck sti1 skp; do
  cmp -s mixed.$t fastaform.$t || fail "files of mixed formats and their Fasta forms differ in $t"
done

# tolvexframes: the DNA index and the six-frame index.
run tolvexframes -db f.fna -indexname fr
files fr "al1 des ois prj sds ssp tis "
files fr.6fr "al1 bwt des lcp llv ois prj sds ssp suf tis "
grep -qx 'specialindex=1' fr.6fr.prj || fail "specialindex=1"
cmp -s fr.6fr.al1 <(printf 'L\nV\nI\nF\nK\nR\nE\nD\nA\nG\nS\nT\nN\nQ\nY\nW\nP\nH\nM\nC\nXUBZ*-\n') || fail "six-frame al1"
run tolvexframes -db f.fna -indexname fr11 -transnum 11 -smap prot.map
grep -qx 'specialindex=11' fr11.6fr.prj || fail "specialindex=11"
cmp -s fr11.6fr.al1 prot.map || fail "six-frame al1 is not the -smap file"
run tolvexframes -db f.fna -indexname frc -cpl
files frc.cpl "al1 des ois prj sds ssp tis "
[ -f frc.6fr.prj ] || fail "six-frame index of -cpl is not x.6fr"
run tolvexframes -db f.fna -indexname frv -v
grep -q '^# overall space peak: main=.* MB,  secondary=.* MB$' out.txt || fail "frames space peak line"
grep -qx 'create file "frv.6fr.prj"' out.txt || fail "frames verbose of the second build"

# -rev: the special prefix and suffix of the reversed text swap in the project file.
printf '>s1\nnnacgtnacgtaa\n>s2\nggccn\n' > sp.fna
run tolvexbuild -db sp.fna -dna -tis -indexname sp
run tolvexbuild -db sp.fna -dna -tis -rev -indexname sp
grep -qx 'lengthofspecialprefix=2' sp.prj && grep -qx 'lengthofspecialsuffix=1' sp.prj || fail "special prefix/suffix"
grep -qx 'lengthofspecialprefix=1' sp.rev.prj && grep -qx 'lengthofspecialsuffix=2' sp.rev.prj ||
  fail "special prefix/suffix of -rev: $(grep special sp.rev.prj | tr '\n' ' ')"
grep -qx 'specialranges=4' sp.rev.prj || fail "special ranges of -rev"
# ois stays aligned with tis: with -rev it holds the input characters reversed.
run tolvexbuild -db sp.fna -dna -tis -ois -rev -indexname spo
cmp -s spo.rev.ois <(printf 'nccgg\377aatgcantgcann') || fail "ois of -rev: $(od -c spo.rev.ois | head -2)"
run tolvexbuild -db sp.fna -dna -tis -ois -cpl -indexname spo
cmp -s spo.cpl.ois <(printf 'nnacgtnacgtaa\377ggccn') || fail "ois of -cpl: $(od -c spo.cpl.ois | head -2)"

# The sorting lines of a -maxdepth build, exactly: bucket parts of two or more suffixes at the
# prefix length (the first followed by its level line), the counts, the doubled levels.
sortinglines -db sp.fna -dna -pl 1 -maxdepth -suf -lcp -indexname spmd
expected='addunsortedrange(0,3)
new level with depth = 1
addunsortedrange(4,7)
addunsortedrange(8,11)
addunsortedrange(12,13)
# countovermaxdepth=4
# countovermaxdepthsingle=0
# countovermaxdepth=4
new level with depth = 2
new level with depth = 4'
[ "$(cat sorting.txt)" = "$expected" ] || fail "-maxdepth lines: $(cat sorting.txt)"
run tolvexbuild -db sp.fna -dna -pl 1 -suf -indexname spnomd
cmp -s spmd.suf spnomd.suf || fail "-maxdepth with bare value changes the suffix array"

# A run of one symbol and a short period: their ranges are refined over many doubled levels,
# each announced once, and the suffix array is that of the build without -maxdepth.
printf '>r\n%s\n' "$(printf 'a%.0s' $(seq 1 3000))" > run.fna
sortinglines -db run.fna -dna -pl 1 -maxdepth 3 -suf -lcp -indexname runmd
expected='new level with depth = 3
# countovermaxdepth=1
# countovermaxdepthsingle=0
# countovermaxdepth=1'
for depth in 6 12 24 48 96 192 384 768 1536; do
  expected="$expected
new level with depth = $depth"
done
[ "$(cat sorting.txt)" = "$expected" ] || fail "-maxdepth lines of a run: $(cat sorting.txt)"
run tolvexbuild -db run.fna -dna -pl 1 -suf -indexname runnomd
cmp -s runmd.suf runnomd.suf || fail "-maxdepth changes the suffix array of a run"
printf '>p\n%s\n' "$(printf 'acgttg%.0s' $(seq 1 500))" > period.fna
sortinglines -db period.fna -dna -pl 1 -maxdepth 4 -suf -indexname periodmd
expected='new level with depth = 4
# countovermaxdepth=6
# countovermaxdepthsingle=0
# countovermaxdepth=6'
for depth in 8 16 32 64 128 256 512 1024; do
  expected="$expected
new level with depth = $depth"
done
[ "$(cat sorting.txt)" = "$expected" ] || fail "-maxdepth lines of a period: $(cat sorting.txt)"
run tolvexbuild -db period.fna -dna -pl 1 -suf -indexname periodnomd
cmp -s periodmd.suf periodnomd.suf || fail "-maxdepth changes the suffix array of a period"

# Verbose lines in their order (each expected line must follow the previous one).
run tolvexbuild -db sp.fna -dna -pl 1 -suf -lcp -v -indexname spv
expected='reading file "sp.fna"
for this input size and alphabet size, the maximal prefixlength
(argument of option -pl) is 1,
the recommended prefixlength is 1
total length of sequences: 19 (including 1 separator)
alphabet "aAcCgGtTuUnsywrkvbdhmNSYWRKVBDHM" (size 32) mapped to "acgtn" (size 5)
create file "spv.des"
create file "spv.sds"
create file "spv.lcp"
initializing data structures
sorting suffixes according to prefix of length 1
sorting all buckets
create file "spv.llv"
create file "spv.suf"
create file "spv.al1"
create file "spv.prj"'
python3 - "$expected" out.txt <<'PYEOF' || fail "verbose line order: $(cat out.txt)"
import sys
want = sys.argv[1].split("\n")
got = open(sys.argv[2]).read().split("\n")
i = 0
for line in got:
    if i < len(want) and line == want[i]:
        i += 1
sys.exit(0 if i == len(want) else 1)
PYEOF
# Every table but ssp is created through the one creator, which reports it; the project file last.
[ "$(grep '^create file' out.txt | tr '\n' ' ')" = 'create file "spv.des" create file "spv.sds" create file "spv.lcp" create file "spv.llv" create file "spv.suf" create file "spv.al1" create file "spv.prj" ' ] ||
  fail "create lines: $(grep '^create file' out.txt)"
run tolvexbuild -db sp.fna -dna -pl -allout -v -indexname spall
[ "$(grep '^create file' out.txt | sed 's/create file "spall.//; s/"$//' | tr '\n' ' ')" = 'tis ois des sds lcp llv bck suf sti1 bwt al1 skp prj ' ] ||
  fail "create lines of -allout: $(grep '^create file' out.txt)"
# The rebuild without -lcp removes the lcp and llv files of the old index and reports them.
run tolvexbuild -db sp.fna -dna -pl 1 -suf -v -indexname spv
[ "$(grep '^remove file' out.txt | tr '\n' ' ')" = 'remove file "spv.lcp" remove file "spv.llv" ' ] ||
  fail "verbose removal lines: $(grep '^remove file' out.txt)"
[ ! -e spv.lcp ] && [ ! -e spv.llv ] || fail "lcp and llv of the old index left"

# Raw text of 254 distinct byte values builds with -pl (codes 0..253); al2 starts with 254.
python3 -c 'import sys; sys.stdout.buffer.write(bytes(range(254)) * 2)' > b254.bin
run tolvexbuild -db b254.bin -pl 1 -suf -lcp -indexname b254
[ "$(head -c 1 b254.al2 | od -An -tu1 | tr -d ' ')" = 254 ] || fail "al2 of 254 byte values"
[ "$(stat -c %s b254.al2)" = 255 ] || fail "al2 size of 254 byte values"

# The README's main job on the bundled example.
run tolvexbuild -db "$e2edir/../../examples/example.fna" -dna -pl -allout -indexname example
[ -f example.prj ] || fail "example index"

if [ "$failures" -gt 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "all build programs as expected"
