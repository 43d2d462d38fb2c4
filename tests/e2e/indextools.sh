# The index tools tolvexseqlist, tolvextables and tolvexslice end to end on small indexes built by
# tolvexbuild: exact output, messages and exit status, also on damaged indexes.
set -u
BUILD_DIR=$1
FIXTURE_DIR=$2
BUILD=$BUILD_DIR/tolvexbuild
SEQLIST=$BUILD_DIR/tolvexseqlist
TABLES=$BUILD_DIR/tolvextables
SLICE=$BUILD_DIR/tolvexslice

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# expect_output LABEL EXPECTEDFILE COMMAND...: status 0, stdout equal to the file, no stderr.
expect_output() {
  local label=$1 expected=$2
  shift 2
  "$@" >out.txt 2>err.txt
  local status=$?
  [ $status -eq 0 ] || fail "$label: status $status: $(cat err.txt)"
  cmp -s out.txt "$expected" || { fail "$label: output differs"; diff "$expected" out.txt | head -20; }
  [ -s err.txt ] && fail "$label: unexpected stderr: $(cat err.txt)"
}

# expect_error LABEL MESSAGE COMMAND...: status 1, stderr exactly MESSAGE plus newline.
expect_error() {
  local label=$1 message=$2
  shift 2
  "$@" >out.txt 2>err.txt
  local status=$?
  [ $status -eq 1 ] || fail "$label: status $status instead of 1"
  printf '%s\n' "$message" >experr.txt
  cmp -s err.txt experr.txt || fail "$label: stderr '$(cat err.txt)' instead of '$message'"
}

# expect_error_containing LABEL TEXT COMMAND...: status 1, one line on stderr containing TEXT.
expect_error_containing() {
  local label=$1 text=$2
  shift 2
  "$@" >out.txt 2>err.txt
  local status=$?
  [ $status -eq 1 ] || fail "$label: status $status instead of 1: $(cat err.txt)"
  [ "$(wc -l <err.txt)" -eq 1 ] || fail "$label: stderr is not one line: $(cat err.txt)"
  grep -qF -- "$text" err.txt || fail "$label: stderr '$(cat err.txt)' lacks '$text'"
}

printf '>a\nACGT\n>b\nGG\n' >ab.fna
"$BUILD" -db ab.fna -dna -indexname ab -allout -pl 1 >/dev/null || { echo "tolvexbuild failed"; exit 1; }

# ------------------------------------------------------------------ tolvexseqlist
printf '0 4 a\n1 2 b\n' >expected.txt
expect_output "seqlist" expected.txt "$SEQLIST" ab
expect_error "seqlist without argument" "Usage: $SEQLIST indexname" "$SEQLIST"
expect_error "seqlist with two arguments" "Usage: $SEQLIST indexname" "$SEQLIST" ab ab
expect_error_containing "seqlist -version is an index name" "-version.prj" "$SEQLIST" -version

# ------------------------------------------------------------------ tolvextables
# Text a c g t $ g g: suffixes 0 1 5 2 6 3 4 7, lcp 0 0 0 1 1 0 0 0.
cat >expected.txt <<'EOF'
\documentclass[12pt]{article}
\newcommand{\OIS}[0]{\mathsf{OIS}}
\newcommand{\TIS}[0]{\mathsf{TIS}}
\newcommand{\SUF}[0]{\mathsf{SUF}}
\newcommand{\LCP}[0]{\mathsf{LCP}}
\newcommand{\SKP}[0]{\mathsf{SKP}}
\newcommand{\BWT}[0]{\mathsf{BWT}}
\newcommand{\STITABone}[0]{\mathsf{STI1}}
\newcommand{\BCK}[0]{\mathsf{BCK}}
\begin{document}
\[
 \begin{array}[t]{*{8}{|r}|l|}\hline
 i &\OIS &\TIS &\SUF &\LCP &\SKP &\BWT &\STITABone &S_{\SUF[i]} \\\hline\hline
 0 &A &a &0 &       &8 &           &0 &\texttt{acgt0gg\symbol{36}}
 \\\hline
 1 &C &c &1 &0 &8 &\texttt{a} &0 &\texttt{cgt0gg\symbol{36}}
 \\\hline
 2 &G &g &5 &0 &8 &\texttt{0} &1 &\texttt{gg\symbol{36}}
 \\\hline
 3 &T &t &2 &1 &5 &\texttt{c} &0 &\texttt{gt0gg\symbol{36}}
 \\\hline
 4 &0 &0 &6 &1 &5 &\texttt{g} &0 &\texttt{g\symbol{36}}
 \\\hline
 5 &G &g &3 &0 &8 &\texttt{g} &0 &\texttt{t0gg\symbol{36}}
 \\\hline
 6 &G &g &4 &0 &8 &\texttt{t} &2 &\texttt{0gg\symbol{36}}
 \\\hline
 7 &  &  &7 &0 &8 &\texttt{g} &0 &\texttt{\symbol{36}}
 \\\hline
 \end{array}
& \begin{array}[t]{|l|c|}\hline
 w&\BCK[\varphi(w)]\\\hline\hline
 \texttt{a}&(0,0) \\\hline
 \texttt{c}&(1,1) \\\hline
 \texttt{g}&(2,4) \\\hline
 \texttt{t}&(5,5) \\\hline
 \end{array}
\]
\end{document}
EOF
expect_output "tables of the builder" expected.txt "$TABLES" -tis -ois -suf -lcp -bwt -skp -sti1 -s -bck ab

cat >expected.txt <<'EOF'
\documentclass[12pt]{article}
\newcommand{\BCK}[0]{\mathsf{BCK}}
\begin{document}
\[
 \begin{array}{|l*{4}{|c}|}\hline
 w& \texttt{a}& \texttt{c}& \texttt{g}& \texttt{t}\\\hline
\BCK[\varphi(w)]&(0,0)&(1,1)&(2,4)&(5,5) \\\hline
 \end{array}
\]
\end{document}
EOF
expect_output "horizontal bucket table alone" expected.txt "$TABLES" -bckhz ab

cat >expected.txt <<'EOF'
\documentclass[12pt]{article}
\begin{document}
\[
\]
\end{document}
EOF
expect_output "empty demand" expected.txt "$TABLES" ab

cat >expected.txt <<'EOF'
\documentclass[12pt]{article}
\newcommand{\SUF}[0]{\mathsf{SUF}}
\begin{document}
\[
 \begin{array}[t]{*{1}{|r}|l|}\hline
 i &S_{\SUF[i]} \\\hline\hline
 0 &\texttt{acgt0gg\symbol{36}}
 \\\hline
 1 &\texttt{cgt0gg\symbol{36}}
 \\\hline
 2 &\texttt{gg\symbol{36}}
 \\\hline
 3 &\texttt{gt0gg\symbol{36}}
 \\\hline
 4 &\texttt{g\symbol{36}}
 \\\hline
 5 &\texttt{t0gg\symbol{36}}
 \\\hline
 6 &\texttt{0gg\symbol{36}}
 \\\hline
 7 &\texttt{\symbol{36}}
 \\\hline
 \end{array}
\]
\end{document}
EOF
expect_output "suffix column alone" expected.txt "$TABLES" -s ab
# The Burrows-Wheeler column reads the codes and the suffix array, which tolvextables maps too.
cat >expected.txt <<'EOF'
\documentclass[12pt]{article}
\newcommand{\BWT}[0]{\mathsf{BWT}}
\begin{document}
\[
 \begin{array}[t]{*{1}{|r}|r|}\hline
 i &\BWT \\\hline\hline
 0 &           \\\hline
 1 &\texttt{a} \\\hline
 2 &\texttt{0} \\\hline
 3 &\texttt{c} \\\hline
 4 &\texttt{g} \\\hline
 5 &\texttt{g} \\\hline
 6 &\texttt{t} \\\hline
 7 &\texttt{g} \\\hline
 \end{array}
\]
\end{document}
EOF
expect_output "Burrows-Wheeler column alone" expected.txt "$TABLES" -bwt ab

# Tables no builder writes, made by hand: iso 1..7, sti 10..17, cld (0,1,3) then (1,2,0),
# cfr 100..106, lsf bytes 0..14.
byte() { printf "\\x$(printf %02x "$1")"; }
word() { byte "$1"; printf '\x00\x00\x00\x00\x00\x00\x00'; }
for i in 1 2 3 4 5 6 7; do byte $i; done >ab.iso
for i in 10 11 12 13 14 15 16 17; do word $i; done >ab.sti
{ byte 0; byte 1; byte 3; for i in 1 2 3 4 5 6 7; do byte 1; byte 2; byte 0; done; } >ab.cld
for i in 100 101 102 103 104 105 106; do word $i; done >ab.cfr
for i in $(seq 0 14); do byte "$i"; done >ab.lsf
cat >expected.txt <<'EOF'
\documentclass[12pt]{article}
\newcommand{\ISO}[0]{\mathsf{ISO}}
\newcommand{\STI}[0]{\mathsf{STI}}
\newcommand{\CLD}[0]{\mathsf{CLD}}
\newcommand{\CFR}[0]{\mathsf{CFR}}
\newcommand{\LSF}[0]{\mathsf{LSF}}
\begin{document}
\[
 \begin{array}[t]{*{8}{|r}|r|}\hline
 i &\ISO &\STI &\multicolumn{3}{c|}{\CLD} &\CFR &\multicolumn{2}{c|}{\LSF} \\\hline\hline
 0 &1 &10 &     &1 &3 &100 &0 &1 \\\hline
 1 &2 &11 &0 &3 &     &101 &2 &3 \\\hline
 2 &3 &12 &1 &4 &     &102 &4 &5 \\\hline
 3 &4 &13 &2 &5 &     &103 &6 &7 \\\hline
 4 &5 &14 &3 &6 &     &104 &8 &9 \\\hline
 5 &6 &15 &4 &7 &     &105 &10 &11 \\\hline
 6 &7 &16 &5 &8 &     &106 &12 &13 \\\hline
 7 & &17 &6 &9 &     & &14 & \\\hline
 \end{array}
\]
\end{document}
EOF
expect_output "hand-made tables" expected.txt "$TABLES" -iso -sti -cld -cfr -lsf ab
expect_error "cfr and crf together" "$TABLES: cannot map cfrtab and crftab at the same time" \
  "$TABLES" -cfr -crf ab

# Option handling.
expect_error "tables without arguments" "Usage: $TABLES options indexname
$TABLES -help shows possible options" "$TABLES"
expect_error "tables without index name" "$TABLES: missing indexname" "$TABLES" -tis
expect_error "tables with a superfluous argument" "$TABLES: superfluous file argument \"extra\"" \
  "$TABLES" -tis ab extra
expect_error "tables with an unknown option" "$TABLES: illegal option \"-xyz\"" "$TABLES" -xyz ab
expect_error "tables with a repeated option" "$TABLES: option \"-tis\" already set" \
  "$TABLES" -tis -tis ab
"$TABLES" -help nosuchindex >out.txt 2>err.txt || fail "tables -help: status $?"
[ "$(sed -n 11p out.txt)" = "-iso      output isotab" ] || fail "tables -help lists -iso after -skp"
[ "$(wc -l <out.txt)" -eq 18 ] || fail "tables -help: $(wc -l <out.txt) lines"
"$TABLES" -tis -version nosuchindex >out.txt 2>err.txt || fail "tables -version among options"
[ -s out.txt ] && fail "tables -version among options printed something"
"$TABLES" -version >out.txt || fail "tables -version"
grep -q '^tolvextables (Tolvex)' out.txt || fail "tables -version text"

# ------------------------------------------------------------------ tolvexslice ranges
printf '>a ab [0,3]\nACGT\n>b ab [5,6]\nGG\n' >expected.txt
expect_output "range over both sequences" expected.txt "$SLICE" -range 0 6 ab
printf '>a ab [3,3]\nT\n>b ab [5,5]\nG\n' >expected.txt
expect_output "range across the separator" expected.txt "$SLICE" -range 3 5 ab
printf '>a ab [1,2]\nCG\n' >expected.txt
expect_output "range inside a sequence" expected.txt "$SLICE" -range 1 2 ab
printf '>b ab [5,6]\nGG\n' >expected.txt
expect_output "piece of the second sequence" expected.txt "$SLICE" -seq 2 1 0 ab
printf '>a ab [1,3]\nCGT\n' >expected.txt
expect_output "piece of the first sequence" expected.txt "$SLICE" -seq 3 0 1 ab
# A relative position past the end of the sequence: the piece and its header are those of the
# sequence the position lies in.
printf '>b ab [5,6]\nGG\n' >expected.txt
expect_output "piece past the end of its sequence" expected.txt "$SLICE" -seq 2 0 5 ab
printf '>a ab [2,3]\nGT\n>b ab [5,6]\nGG\n' >expected.txt
expect_output "piece running into the next sequence" expected.txt "$SLICE" -seq 5 0 2 ab
# Ranges and pieces that start or end on a separator show the non-empty pieces only; one of
# separators alone is refused before any output.
printf '>b ab [5,6]\nGG\n' >expected.txt
expect_output "range starting on the separator" expected.txt "$SLICE" -range 4 6 ab
printf '>a ab [2,3]\nGT\n' >expected.txt
expect_output "range ending on the separator" expected.txt "$SLICE" -range 2 4 ab
printf '>b ab [5,5]\nG\n' >expected.txt
expect_output "piece starting on the separator" expected.txt "$SLICE" -seq 2 0 4 ab
printf '>a ab [3,3]\nT\n' >expected.txt
expect_output "piece ending on the separator" expected.txt "$SLICE" -seq 2 0 3 ab
expect_error "range of the separator alone" \
  "$SLICE: positions 4 to 4 hold only separators: no sequence to show" "$SLICE" -range 4 4 ab
[ -s out.txt ] && fail "range of the separator alone printed output"
expect_error "piece of the separator alone" \
  "$SLICE: positions 4 to 4 hold only separators: no sequence to show" "$SLICE" -seq 1 0 4 ab
[ -s out.txt ] && fail "piece of the separator alone printed output"

expect_error "range to the total length" "$SLICE: rangeto = 7 is too large, must be smaller than 7" \
  "$SLICE" -range 6 7 ab
expect_error "range backwards" "$SLICE: rangefrom = 5 is larger than rangeto = 3" \
  "$SLICE" -range 5 3 ab
[ -s out.txt ] && fail "range backwards printed output"
expect_error "piece beyond the end" "$SLICE: rangeto = 9 is too large, must be smaller than 7" \
  "$SLICE" -seq 5 1 0 ab
expect_error "piece of a missing sequence" \
  "$SLICE: unit 2 does not exist: maximal number of units is 2" "$SLICE" -seq 1 2 0 ab
expect_error "piece whose end overflows" \
  "$SLICE: substring of length 9223372036854775807 at relative position 9223372036854775807 of sequence 1 lies beyond the end of the sequences" \
  "$SLICE" -seq 9223372036854775807 1 9223372036854775807 ab

# Option handling.
expect_error "slice without arguments" \
  "$SLICE: missing options: -help displays the possible options" "$SLICE"
expect_error "minlength alone" "$SLICE: option -minlength requires option -maxlength" \
  "$SLICE" -minlength 5 ab
expect_error "maxlength alone" "$SLICE: option -maxlength requires option -minlength" \
  "$SLICE" -maxlength 5 ab
expect_error "snum alone" "$SLICE: option -snum requires option -minlength" "$SLICE" -snum 5 ab
expect_error "minlength without snum" "$SLICE: option -minlength requires option -snum" \
  "$SLICE" -minlength 5 -maxlength 6 ab
expect_error "range with seq" "$SLICE: option -range and option -seq exclude each other" \
  "$SLICE" -range 0 9 -seq 5 0 0 ab
expect_error "seq with snum" "$SLICE: option -seq and option -snum exclude each other" \
  "$SLICE" -seq 5 0 0 -snum 3 ab
expect_error "minlength above maxlength" \
  "$SLICE: argument to option -minlength must not be larger than argument to option -maxlength" \
  "$SLICE" -minlength 20 -maxlength 10 -snum 1 ab
expect_error "superfluous argument" "$SLICE: superfluous file argument \"b\"" \
  "$SLICE" -range 0 9 ab a b
expect_error "missing argument" "$SLICE: missing argument to option -range" "$SLICE" -range 0 ab
# The last word is the index name: when it is the number an option still lacks last, the index
# name is missing; otherwise the option's argument is.
expect_error "index name after -range" "$SLICE: missing indexname" "$SLICE" -range 0 10
expect_error "index name after -seq" "$SLICE: missing indexname" "$SLICE" -seq 5 0 3
expect_error "index name after -snum" "$SLICE: missing indexname" \
  "$SLICE" -minlength 2 -maxlength 3 -snum 4
expect_error "one number of -range" "$SLICE: missing argument to option -range" "$SLICE" -range 9
expect_error "no word after -seq" "$SLICE: missing argument to option -seq" "$SLICE" -seq
expect_error "argument that is an option" "$SLICE: missing argument to option -snum" \
  "$SLICE" -minlength 2 -maxlength 3 -snum -range 0 1 ab
expect_error "negative length" "$SLICE: argument \"-3\" of option -minlength must be positive number" \
  "$SLICE" -minlength -3 -maxlength 4 -snum 1 ab
expect_error "zero last position" "$SLICE: argument \"0\" of option -range must be positive number" \
  "$SLICE" -range 0 0 ab
expect_error "text as number" "$SLICE: argument \"x\" of option -seq must be non-negative number" \
  "$SLICE" -seq 1 x 0 ab
expect_error "no selection" \
  "$SLICE: missing option: use -range, -seq, or -minlength with -maxlength and -snum" "$SLICE" ab
"$SLICE" -help >out.txt || fail "slice -help"
[ "$(head -1 out.txt)" = "-minlength  specify the minimal length of the substrings to be selected" ] ||
  fail "slice -help first line"

# ------------------------------------------------------------------ tolvexslice random samples
zcat "$FIXTURE_DIR/dna/Ecoli536_NC_008253_first400k.fna.gz" | head -40 >ec.fna
{ echo ">second"; zcat "$FIXTURE_DIR/dna/Ecoli536_NC_008253_first400k.fna.gz" | sed -n 41,70p; } >>ec.fna
"$BUILD" -db ec.fna -dna -indexname ec -tis -ois -suf -lcp >/dev/null || fail "build ec"
"$SLICE" -minlength 10 -maxlength 10 -snum 3 ec >out.txt 2>err.txt || fail "random samples: $(cat err.txt)"
[ "$(wc -l <out.txt)" -eq 4 ] || fail "random samples: $(wc -l <out.txt) lines"
[ "$(sed -n 4p out.txt)" = "# 3 subsequences of length 10" ] || fail "random samples: count line"
# Every sample lies in one sequence (lower-case codes of the DNA alphabet); the second reversed.
awk '/^>/{if (s != "") print s; s = ""; next} {s = s tolower($0)} END {print s}' ec.fna >seqs.txt
for k in 1 2 3; do
  sample=$(sed -n ${k}p out.txt)
  [ ${#sample} -eq 10 ] || fail "random sample $k has length ${#sample}"
  [ $k -eq 2 ] && sample=$(echo "$sample" | rev)
  grep -qF "$sample" seqs.txt || fail "random sample $k ($sample) is not a substring"
done
"$SLICE" -minlength 10 -maxlength 10 -snum 3 ec >again.txt 2>/dev/null
cmp -s out.txt again.txt || fail "random samples differ between runs"
# Ranges of a real genome: Fasta pieces in lines of 60 with the full description in the header.
ecdesc=$(head -1 ec.fna | cut -c2-)
sed -n '2,40p' ec.fna | tr -d '\n' >ec0.txt
sed -n '42,$p' ec.fna | tr -d '\n' >ec1.txt
{ echo ">$ecdesc ec [10,159]"; cut -c11-160 ec0.txt | fold -w 60; } >expected.txt
expect_output "range in lines of 60" expected.txt "$SLICE" -range 10 159 ec
{ echo ">$ecdesc ec [2700,2729]"; cut -c2701-2730 ec0.txt; echo ">second ec [2731,2860]"
  cut -c1-130 ec1.txt | fold -w 60; } >expected.txt
expect_output "range across two sequences" expected.txt "$SLICE" -range 2700 2860 ec
"$SLICE" -minlength 5 -maxlength 50 -snum 20 ec >out.txt 2>err.txt || fail "random lengths: $(cat err.txt)"
[ "$(grep -vc '^#' out.txt)" -eq 20 ] || fail "random lengths: not 20 samples"
sum=$(awk '/^# /{s += $2} END {print s}' out.txt)
[ "$sum" -eq 20 ] || fail "random lengths: counts add up to $sum"
# The samples worked out independently: the suite's generator (state*214013+2531011 modulo 2^32,
# value (state>>16)&0x7FFF) seeded with 42349421; a length is drawn only when the lengths differ,
# then the start; a sample with a wildcard or separator is dropped; every second one is reversed.
cat >samples.py <<'PYEOF'
import sys

def samples(fasta, minlength, maxlength, snum):
    seqs = []
    for line in open(fasta):
        line = line.strip()
        if line.startswith('>'):
            seqs.append('')
        else:
            seqs[-1] += line.upper()
    text = '$'.join(seqs)
    shown = {'A': 'a', 'C': 'c', 'G': 'g', 'T': 't', 'U': 't'}
    state = 42349421
    def draw():
        nonlocal state
        state = (state * 214013 + 2531011) % 2**32
        return (state >> 16) & 0x7FFF
    out = []
    counts = {}
    accepted = 0
    while accepted < snum:
        if minlength == maxlength:
            length = minlength
        else:
            length = min(int(draw() / 32767.0 * (maxlength - minlength + 1) + minlength),
                         maxlength)
        start = int(draw() / 32767.0 * (len(text) - length))
        window = text[start:start + length]
        if any(c not in shown for c in window):
            continue
        sample = ''.join(shown[c] for c in window)
        out.append(sample[::-1] if accepted % 2 == 1 else sample)
        counts[length] = counts.get(length, 0) + 1
        accepted += 1
    for length in sorted(counts):
        out.append('# %d subsequences of length %d' % (counts[length], length))
    return out

# Each argument NAME:MIN:MAX:NUM writes the expected output of that case to NAME_MIN_MAX_NUM.txt.
for case in sys.argv[1:]:
    name, lower, upper, count = case.split(':')
    lines = samples(name + '.fna', int(lower), int(upper), int(count))
    with open('%s_%s_%s_%s.txt' % (name, lower, upper, count), 'w') as f:
        f.write('\n'.join(lines) + '\n')
PYEOF
if command -v python3 >/dev/null; then
  printf '>w1\nACGTNNNNACGGTTANNNCAGT\n>w2\nTTGACNNAC\n>w3\nGATTACAGATTACANNNNNNNNNNGG\n' >wild.fna
  "$BUILD" -db wild.fna -dna -indexname wild -tis -ois -suf >/dev/null || fail "build wild"
  cases="ec:10:10:3 ec:5:50:20 ec:1:1:7 wild:3:3:40 wild:2:9:60 wild:1:13:25"
  python3 samples.py $cases || fail "samples.py"
  for args in $cases; do
    IFS=: read -r name lower upper count <<<"$args"
    expect_output "random samples $args" "${name}_${lower}_${upper}_${count}.txt" \
      "$SLICE" -minlength "$lower" -maxlength "$upper" -snum "$count" "$name"
  done
fi
expect_error "maxlength at the total length" \
  "$SLICE: argument to option -maxlength must be smaller than total length of sequence which is 7" \
  "$SLICE" -minlength 2 -maxlength 7 -snum 1 ab
printf '>p\nACG\n>q\nTT\n>r\nGCA\n>s\nAA\n' >short.fna
"$BUILD" -db short.fna -dna -indexname short -tis -ois >/dev/null || fail "build short"
expect_error "no sample can be drawn" \
  "$SLICE: cannot select substrings of length 4 to 5: every substring that can be drawn contains a wildcard or a separator" \
  "$SLICE" -minlength 4 -maxlength 5 -snum 1 short

# Large lcp values: a periodic text whose lcp values reach 276; the lcp column shows the byte 255
# and the suffix column cuts after byte+1 symbols. The expected document is worked out by brute
# force (the end of the text compares larger than every symbol).
cat >latexlcp.py <<'PYEOF'
text = 'acgt' * 70
n = len(text)
suf = sorted(range(n + 1), key=lambda i: text[i:] + '~')
def lcp(a, b):
    l = 0
    while a + l < n and b + l < n and text[a + l] == text[b + l]:
        l += 1
    return l
lcpbyte = [0] + [min(255, lcp(suf[i - 1], suf[i])) for i in range(1, n + 1)]
out = ['\\documentclass[12pt]{article}', '\\newcommand{\\SUF}[0]{\\mathsf{SUF}}',
       '\\newcommand{\\LCP}[0]{\\mathsf{LCP}}', '\\begin{document}', '\\[',
       ' \\begin{array}[t]{*{3}{|r}|l|}\\hline',
       ' i &\\SUF &\\LCP &S_{\\SUF[i]} \\\\\\hline\\hline']
for i in range(n + 1):
    r = n - suf[i]
    shown = r
    if r > 10:
        e = max(lcpbyte[i], lcpbyte[i + 1] if i < n else 0)
        if e < r:
            shown = e + 1
    cell = ' &      ' if i == 0 else ' &%d' % lcpbyte[i]
    out.append(' %d &%d%s &\\texttt{%s%s' % (i, suf[i], cell, text[suf[i]:suf[i] + shown],
                                          '\\symbol{36}}' if shown == r else '...}'))
    out.append(' \\\\\\hline')
out += [' \\end{array}', '\\]', '\\end{document}']
print('\n'.join(out))
PYEOF
{ echo '>r'; for i in $(seq 70); do printf ACGT; done; echo; } >rep.fna
"$BUILD" -db rep.fna -dna -indexname rep -allout -pl 2 >/dev/null 2>&1 || fail "build rep"
grep -qx 'largelcpvalues=22' rep.prj || fail "rep: $(grep largelcpvalues rep.prj)"
if command -v python3 >/dev/null; then
  python3 latexlcp.py >expected.txt
  expect_output "large lcp values" expected.txt "$TABLES" -suf -lcp -s rep
fi

# ------------------------------------------------------------------ six-frame indexes
FRAMES=$BUILD_DIR/tolvexframes
if [ -x "$FRAMES" ]; then
  "$FRAMES" -db ec.fna >/dev/null 2>err.txt || fail "tolvexframes: $(cat err.txt)"
  "$SEQLIST" ec.fna.6fr >out.txt 2>err.txt || fail "seqlist of the six-frame index: $(cat err.txt)"
  [ "$(wc -l <out.txt)" -eq 12 ] || fail "six-frame index lists $(wc -l <out.txt) sequences"
  "$SEQLIST" ec.fna >out.txt 2>err.txt || fail "seqlist of the DNA index: $(cat err.txt)"
  [ "$(cut -d' ' -f1,2 out.txt | tr '\n' ' ')" = "0 2730 1 2100 " ] ||
    fail "DNA index of the six-frame index: $(cat out.txt)"
  "$TABLES" -tis -ois -suf -lcp -bwt -s ec.fna.6fr >out.txt 2>err.txt ||
    fail "tables of the six-frame index: $(cat err.txt)"
  "$SLICE" -minlength 5 -maxlength 8 -snum 4 ec.fna.6fr >out.txt 2>err.txt ||
    fail "samples of the six-frame index: $(cat err.txt)"
fi

# ------------------------------------------------------------------ damaged indexes
damaged() {
  rm -f bad.*
  for f in ab.*; do cp "$f" "bad.${f#ab.}"; done
}
damaged; truncate -s 56 bad.suf
expect_error "truncated suf" "$TABLES: 56 bytes read from bad.suf, but 64 expected" "$TABLES" -suf bad
damaged; printf 'x' >>bad.lcp
expect_error "lcp of the wrong size" "$TABLES: 9 bytes read from bad.lcp, but 8 expected" "$TABLES" -lcp bad
damaged; sed -i 's/^numofsequences=2$/numofsequences=4611686018427387904/; s/^numofdbsequences=2$/numofdbsequences=4611686018427387904/' bad.prj
expect_error "huge sequence count" \
  "$SEQLIST: bad.prj: totallength=7 cannot hold numofsequences=4611686018427387904" "$SEQLIST" bad
damaged; sed -i 's/^totallength=7$/totallength=4611686018427387904/; s/^dbfile=ab.fna 14 7$/dbfile=ab.fna 14 4611686018427387904/' bad.prj
expect_error "huge total length" \
  "$TABLES: bad.suf cannot hold 4611686018427387905 entries of 8 bytes" "$TABLES" -suf bad
damaged; sed -i 's/^totallength=7$/totallength=18446744073709551614/' bad.prj
expect_error "total length that contradicts the file lines" \
  "$SEQLIST: bad.prj: the file lines count 7 symbols with separators, but totallength=18446744073709551614" \
  "$SEQLIST" bad
damaged; sed -i 's/^totallength=7$/totallength=18446744073709551617/' bad.prj
expect_error "total length of more than 64 bits" \
  "$SEQLIST: bad.prj: the number of line totallength does not fit 64 bits" "$SEQLIST" bad
damaged; rm bad.sti1
expect_error_containing "missing table that the demand asks for" "bad.sti1" "$TABLES" -sti1 bad
damaged; rm bad.al1
expect_error "missing alphabet file" \
  "$SEQLIST: index \"bad\" has prefix length 1 but no alphabet file (al1 or al2)" "$SEQLIST" bad
damaged; rm bad.prj
expect_error_containing "missing project file" "bad.prj" "$SEQLIST" bad
damaged; truncate -s 3 bad.des
expect_error "short description table" "$SEQLIST: 3 bytes read from bad.des, but 4 expected" \
  "$SEQLIST" bad
damaged; word 9 >bad.ssp
expect_error "separator outside the text" \
  "$SLICE: bad.ssp: separator position 9 of sequence 0 is impossible" "$SLICE" -range 0 1 bad
damaged; sed -i 's/^prefixlength=1$/prefixlength=9/' bad.prj
expect_error "prefix length above the maximum" \
  "$TABLES: prefix length 9 is too large, maximal prefix length for this input size and alphabet size is 1" \
  "$TABLES" -bck bad
damaged; sed -i '/^longest=/d' bad.prj
"$TABLES" -bwt bad >out.txt 2>err.txt
[ $? -eq 1 ] || fail "bwt without longest: status"
[ "$(cat err.txt)" = "$TABLES: longest is not defined" ] || fail "bwt without longest: $(cat err.txt)"
grep -qF ' i &\BWT \\\hline\hline' out.txt || fail "bwt without longest: head not printed"
# Further damage: every mapped table is checked against the size the project file implies.
damaged; printf 'x' >>bad.skp
expect_error "skp of the wrong size" "$TABLES: 65 bytes read from bad.skp, but 64 expected" \
  "$TABLES" -skp bad
damaged; truncate -s 48 bad.bck
expect_error "bck of the wrong size" "$TABLES: 48 bytes read from bad.bck, but 64 expected" \
  "$TABLES" -bck bad
damaged; truncate -s 16 bad.sds
expect_error "sds of the wrong size" "$SEQLIST: 16 bytes read from bad.sds, but 24 expected" \
  "$SEQLIST" bad
damaged; { word 0; word 3; word 2; } >bad.sds
expect_error "description offsets that decrease" \
  "$SEQLIST: bad.sds: description offsets decrease at sequence 1" "$SEQLIST" bad
damaged; sed -i 's/^numofsequences=2$/numofsequences=0/; s/^numofdbsequences=2$/numofdbsequences=0/' bad.prj
expect_error "no sequence" "$SEQLIST: bad.prj: numofsequences must be at least 1" "$SEQLIST" bad
damaged; sed -i 's/^largelcpvalues=0$/largelcpvalues=2305843009213693952/' bad.prj
expect_error "huge count of large lcp values" \
  "$TABLES: bad.prj: largelcpvalues=2305843009213693952 exceeds totallength=7" "$TABLES" -lcp bad
rm -f bad.*
for f in rep.*; do cp "$f" "bad.${f#rep.}"; done
truncate -s 336 bad.llv
expect_error "llv of the wrong size" "$TABLES: 336 bytes read from bad.llv, but 352 expected" \
  "$TABLES" -lcp bad
rm bad.llv
expect_error_containing "missing llv" "bad.llv" "$TABLES" -lcp bad
expect_error "showtimespace neither on nor off" \
  "$SEQLIST: environment variable TOLVEXSHOWTIMESPACE must set \"on\" or \"off\"" \
  env TOLVEXSHOWTIMESPACE=maybe "$SEQLIST" ab
TOLVEXSHOWTIMESPACE=on "$SEQLIST" ab >out.txt 2>err.txt || fail "showtimespace on"
grep -q '^# mapped index of size 0.00$' out.txt || fail "showtimespace on: $(cat out.txt)"

if [ $failures -gt 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "all index tool checks passed"
