# Symbol maps at the edges of their number of classes, end to end: a map whose only class line
# is the wildcard line (every symbol a wildcard, no bucket) is refused with a prefix length
# before anything is written and indexed without one, and every program uses that index; a map
# without any class line; a map of two lines (one regular symbol), whose repeats and query
# matches equal those of the DNA alphabet on the same a/n text; the largest map (253 regular
# classes and the wildcard line).
set -u
BUILD_DIR=$1
BUILD=$BUILD_DIR/tolvexbuild
MATCHER=$BUILD_DIR/tolvex
SEQLIST=$BUILD_DIR/tolvexseqlist
TABLES=$BUILD_DIR/tolvextables
SLICE=$BUILD_DIR/tolvexslice

source "$3/checks.bash"
cd "$work" || exit 1

# expect_message LABEL MESSAGE COMMAND...: status 1 and exactly MESSAGE on stderr.
expect_message() {
  local label=$1 message=$2
  shift 2
  expect_status 1 "$@"
  [ "$(cat "$work/err")" = "$message" ] || fail "$label: stderr '$(cat "$work/err")'"
}

# expect_lines LABEL EXPECTED COMMAND...: status 0, nothing on stderr, stdout exactly EXPECTED
# (lines without their final newline).
expect_lines() {
  local label=$1 expected=$2
  shift 2
  expect_status 0 "$@"
  [ -s "$work/err" ] && fail "$label: stderr $(cat "$work/err")"
  [ "$(cat "$work/out")" = "$expected" ] || fail "$label: stdout '$(cat "$work/out")'"
}

printf '>a\naaaa\n' > in.fa
printf '>x first\nacgtACGT\n>y\nTTTT\n' > x.fa
printf '>z\nGATTACA\n' > z.fa
printf 'a\n' > map1.smap
printf 'aAcCgGtT\n' > mapacgt.smap
: > empty.smap
printf '# no class\n\n' > comment.smap
printf 'a\nn\n' > map2.smap

# With a prefix length: refused before any file of the index exists.
nobucket="has no class besides the wildcard line: option -pl needs at least one class of regular symbols"
for map in map1.smap mapacgt.smap empty.smap comment.smap; do
  for pl in "-pl 1 -allout" "-pl -suf" "-pl 2 -tis -lcp"; do
    expect_message "$map $pl" "$BUILD: symbol map $map $nobucket" \
      "$BUILD" -db in.fa -smap "$map" $pl -indexname idx
    ls idx.* >/dev/null 2>&1 && fail "$map $pl: files written: $(ls idx.*)"
  done
done
# A map without class lines maps nothing: its input is refused.
expect_message "empty map" "$BUILD: Illegal character 'a' in file \"in.fa\" line 2" \
  "$BUILD" -db in.fa -smap empty.smap -tis -indexname idx

# Without a prefix length: the index of wildcards only, and every program on it.
expect_status 0 "$BUILD" -db in.fa -smap map1.smap -tis -ois -suf -lcp -bwt -skp -indexname one
expect_status 0 "$BUILD" -db x.fa z.fa -smap mapacgt.smap -tis -ois -suf -lcp -bwt -skp \
  -maxdepth 2 -indexname acgt
for search in "-l 1" "-l 1 -supermax" "-l 1 -tandem" "-l 2 -e 1" "-l 1 -q in.fa -qspeedup 5" \
  "-l 1 -mum -q in.fa -qspeedup 5" "-l 1 -q in.fa -online" "-l 1 -q in.fa -online -qspeedup 3" \
  "-q in.fa -complete -online"; do
  expect_lines "tolvex $search" "# args=$search $work/one" "$MATCHER" $search one
done
expect_message "query matching with buckets" \
  "$MATCHER: cannot open file one.bck: the index has no bucket table, as its alphabet has no class besides the wildcards" \
  "$MATCHER" -l 1 -q in.fa one
expect_lines "seqlist" "0 4 a" "$SEQLIST" one
expect_lines "seqlist of several files" $'0 8 x first\n1 4 y\n2 7 z' "$SEQLIST" acgt
expect_lines "slice" $'>a one [0,3]\naaaa' "$SLICE" -range 0 3 one
expect_lines "slice of several files" $'>y acgt [9,12]\nTTTT' "$SLICE" -range 9 12 acgt
expect_status 0 "$TABLES" -tis -suf -lcp one
# Wildcards never match: the suffixes stay in text order, every lcp value is 0.
grep -A4 '^ 0 &a &0 &' "$work/out" | tail -n 4 | tr -d '\\' > rows.txt
printf ' 1 &a &1 &0 hline\n 2 &a &2 &0 hline\n 3 &a &3 &0 hline\n 4 &  &4 &0 hline\n' > want.txt
cmp -s rows.txt want.txt || fail "tables: $(cat "$work/out")"
expect_lines "repeats of several files" "# args=-l 1 $work/acgt" "$MATCHER" -l 1 acgt
# An index of wildcards with a prefix length in its project file is refused on opening.
sed 's/^prefixlength=0$/prefixlength=1/' one.prj > bad.prj
for f in one.*; do [ "$f" = one.prj ] || cp "$f" "bad.${f#one.}"; done
expect_message "prefix length of an index of wildcards" \
  "$SEQLIST: prefix length 1 is too large, maximal prefix length for this input size and alphabet size is 0" \
  "$SEQLIST" bad

# Two lines: one regular symbol a and the wildcard n, as in the DNA alphabet.
printf '>s1\naanaaaanaaa\n>s2\naaaanaanaaaaaa\n' > an.fa
printf '>q\naaanaaaaaa\n' > anq.fa
expect_status 0 "$BUILD" -db an.fa -smap map2.smap -pl -allout -indexname two
expect_status 0 "$BUILD" -db an.fa -dna -pl -allout -indexname dna
# The match columns without the E-value, which depends on the alphabet size.
columns() { grep -v '^#' "$work/out" | awk '{print $1, $2, $3, $4, $5, $6, $7, $8}'; }
for search in "-l 2" "-l 2 -supermax" "-l 2 -tandem" "-l 3 -q anq.fa" "-l 2 -mum -q anq.fa" \
  "-l 4 -e 1"; do
  expect_status 0 "$MATCHER" $search two
  two=$(columns)
  expect_status 0 "$MATCHER" $search dna
  [ "$two" = "$(columns)" ] || fail "two classes $search: '$two' against '$(columns)'"
  [ -n "$two" ] || fail "two classes $search: no match"
done

# The largest map: 253 regular classes (92 of them characters, the others empty classes shown
# as 'x') and the wildcard line.
python3 - <<'PYTHON'
import random
chars = [chr(c) for c in range(33, 127) if chr(c) not in "#>~"]
lines = chars + [" x"] * (253 - len(chars))
with open("map254.smap", "w") as out:
    out.write("\n".join(lines + ["~"]) + "\n")
with open("map255.smap", "w") as out:
    out.write("\n".join(lines + [" y", "~"]) + "\n")
random.seed(5)
text = "".join(random.choice(chars) for _ in range(400))
text = text[:50] + "~" + text[51:]
with open("wide.fa", "w") as out:
    out.write(">w\n%s\n>v\n%s\n" % (text, text[100:300]))
PYTHON
expect_status 0 "$BUILD" -db wide.fa -smap map254.smap -pl -allout -indexname wide
expect_status 0 "$MATCHER" -l 100 -q wide.fa wide
grep -Eq '^ *200 +1 +0 +D +200 +0 +100 ' "$work/out" || fail "largest map: $(cat "$work/out")"
expect_status 0 "$SEQLIST" wide
expect_message "more classes than codes" \
  "$BUILD: too many symbol classes in mapfile map255.smap: at most 254 are allowed" \
  "$BUILD" -db wide.fa -smap map255.smap -pl -allout -indexname wide255

[ $failures -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "all symbol map class checks passed"
