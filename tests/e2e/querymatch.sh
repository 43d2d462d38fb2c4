#!/bin/bash
# Query matching and the remaining searches of one index, end to end on small generated DNA
# files: the same matches at every speed-up level, a query read from a file or mapped as an
# index or matched online, unique matches through -q and through an index built with the
# query, palindromic matches, tandem repeats, bounded gaps by both routes, and the messages of
# refused requests.
# Usage: querymatch.sh BUILD_DIR DATA_DIR E2E_DIR
set -u
bin=$1
source "$3/checks.bash"

# expect_error MESSAGE COMMAND...: status 1 and exactly "tolvex: MESSAGE" on standard error.
expect_error() {
  local message=$1
  shift
  expect_status 1 "$@"
  [ "$(cat "$work/err")" = "$bin/tolvex: $message" ] || fail "$*: $(cat "$work/err")"
}

matches() { grep -v '^#' "$work/out"; }

# Random DNA (seeded) with planted copies: a database of three sequences, a query of two that
# share pieces with it (one of them reverse complemented), and a sequence with tandem runs.
# Python's random() gives the same numbers for a seed on every machine and version.
python3 - "$work" <<'PYTHON'
import random
import sys

work = sys.argv[1]
generator = random.Random(17)


def dna(n):
    return "".join("acgt"[int(generator.random() * 4)] for _ in range(n))


def rc(s):
    return s[::-1].translate(str.maketrans("acgt", "tgca"))


def write(name, records):
    with open("%s/%s" % (work, name), "w") as f:
        for header, s in records:
            f.write(">%s\n" % header)
            for i in range(0, len(s), 60):
                f.write(s[i:i + 60] + "\n")


a, b, c, big = dna(3000), dna(2000), dna(1500), dna(400)
a = a[:1000] + big + a[1000:]
c = c + big
write("db.fna", [("db1", a), ("db2", b), ("db3", c)])
q1 = dna(300) + a[199:279] + dna(100) + b[499:544] + dna(50) + big[19:319] + dna(40)
q2 = dna(100) + rc(c[99:169]) + dna(100) + a[2499:2529] + dna(30)
write("q.fna", [("q1", q1), ("q2", q2)])
u = dna(7)
write("t.fna", [("tandem", dna(500) + u * 4 + dna(300) + big[:150] * 2 + dna(200))])
PYTHON

expect_status 0 "$bin/tolvexbuild" -db "$work/db.fna" -dna -pl 3 -allout -indexname "$work/db"
expect_status 0 "$bin/tolvexbuild" -db "$work/q.fna" -dna -pl 3 -allout -indexname "$work/q"
expect_status 0 "$bin/tolvexbuild" -db "$work/db.fna" -q "$work/q.fna" -dna -pl 3 -allout \
  -indexname "$work/dbq"
expect_status 0 "$bin/tolvexbuild" -db "$work/t.fna" -dna -pl 3 -allout -indexname "$work/t"
cd "$work" || exit 1

# The same maximal matches at levels 0, 2, 3 and 5, by option and by QUERYSPEEDUP (the levels
# meet the rows of a match in different orders).
expect_status 0 "$bin/tolvex" -q q.fna -d -p -l 20 db
matches | sort >"$work/level2"
[ "$(grep -c ' D ' "$work/level2")" -ge 3 ] || fail "-q: too few direct matches"
grep -q ' P ' "$work/level2" || fail "-q -p: no palindromic match"
grep -q '^ *30[0-9] ' "$work/level2" || fail "-q: the planted match longer than 255 is missing"
for level in 0 3 5; do
  expect_status 0 "$bin/tolvex" -q q.fna -qspeedup "$level" -d -p -l 20 db
  matches | sort | cmp -s - "$work/level2" || fail "-qspeedup $level differs from level 2"
  expect_status 0 env QUERYSPEEDUP="$level" "$bin/tolvex" -q q.fna -d -p -l 20 db
  matches | sort | cmp -s - "$work/level2" || fail "QUERYSPEEDUP=$level differs from level 2"
done
# A window (start,end) of the query: the search sees the window, the match lines and displays
# the whole query, as the positions are the query's.
awk '/^>q2/ { exit } { print }' q.fna >q1.fna
expect_status 0 "$bin/tolvex" -q q1.fna "(450,914)" -d -l 20 -f db
matches >"$work/window"
grep -q ' D ' "$work/window" || fail "-q window: no match"
awk '$7 != "q1.fna" || $8 != 0 || $9 < 450 { exit 1 }' "$work/window" ||
  fail "-q window -f: file name or position of the query instance"
expect_status 0 "$bin/tolvex" -q q1.fna "(450,914)" -d -l 20 -s db
awk '/^Sbjct:/ { s = $2 } /^Query:/ && $2 != s { bad = 1 } END { exit bad }' "$work/out" ||
  fail "-q window -s: the instances of an exact match differ"
grep -q '!' "$work/out" && fail "-q window -s: mismatch marks in an exact match"
# The same for the online search, where a range "@start end" in the query's description narrows
# the database.
awk '/^>db2/ { exit } { print }' db.fna >db1.fna
expect_status 0 "$bin/tolvexbuild" -db db1.fna -dna -pl 3 -allout -indexname db1
{ echo ">@1015 1400"; grep -v '^>' q1.fna; } >q1range.fna
expect_status 0 "$bin/tolvex" -q q1range.fna -online -d -l 20 -f db1
matches >"$work/range"
grep -q ' D ' "$work/range" || fail "-online range: no match"
awk '$2 != "db1.fna" || $3 != 0 || $4 < 1015 { exit 1 }' "$work/range" ||
  fail "-online range -f: file name or position of the database instance"
expect_status 0 "$bin/tolvex" -q q1range.fna -online -d -l 20 -s db1
awk '/^Sbjct:/ { s = $2 } /^Query:/ && $2 != s { bad = 1 } END { exit bad }' "$work/out" ||
  fail "-online range -s: the instances of an exact match differ"
grep -q '!' "$work/out" && fail "-online range -s: mismatch marks in an exact match"

# An index of headerless text has no symbol map: its bucket codes count every symbol as regular.
grep -v '^>' "$work/db.fna" | tr -d '\n' >"$work/raw.txt"
expect_status 0 "$bin/tolvexbuild" -db "$work/raw.txt" -pl 3 -allout -indexname "$work/raw"
expect_status 0 "$bin/tolvex" -q q.fna -qspeedup 5 -l 20 raw
matches | sort >"$work/raw5"
[ "$(wc -l <"$work/raw5")" -ge 3 ] || fail "-q on a text index: too few matches"
for level in 0 2 3; do
  expect_status 0 "$bin/tolvex" -q q.fna -qspeedup "$level" -l 20 raw
  matches | sort | cmp -s - "$work/raw5" || fail "text index: level $level differs from level 5"
done

# Level 3 traces its suffix-link steps as verbose lines only.
expect_status 0 "$bin/tolvex" -q q.fna -qspeedup 3 -v -l 20 db
grep -q '^# link (' "$work/out" || fail "level 3: no link line with -v"
grep -v '^#' "$work/out" | grep -q 'link' && fail "level 3: a link line outside the verbose lines"

# A query mapped as an index, and matched online, gives the same matches (online E-values are
# computed over the other sequence, so only the first seven columns are compared).
expect_status 0 "$bin/tolvex" -q q -d -p -l 20 db
matches | sort | cmp -s - "$work/level2" || fail "query index differs from the query file"
expect_status 0 "$bin/tolvex" -q q.fna -online -l 20 db
matches | awk '{print $1, $2, $3, $4, $5, $6, $7}' | sort >"$work/online"
grep ' D ' "$work/level2" | awk '{print $1, $2, $3, $4, $5, $6, $7}' | sort |
  cmp -s - "$work/online" || fail "-online differs from -q"

# Unique matches through -q and through the index built with the query: the same matches.
expect_status 0 "$bin/tolvex" -q q.fna -mum -l 20 db
matches | awk '{print $1, $3, $7}' | sort >"$work/mumq"
[ -s "$work/mumq" ] || fail "-q -mum: no match"
expect_status 0 "$bin/tolvex" -mum -l 20 dbq
matches | awk '{print $1, $3, $7}' | sort | cmp -s - "$work/mumq" ||
  fail "-mum through the index with the query differs from -q -mum"
expect_status 0 "$bin/tolvex" -q q.fna -mum cand -l 20 db
[ "$(matches | wc -l)" -ge "$(wc -l <"$work/mumq")" ] || fail "-mum cand reports fewer than -mum"

# Query matches are seeds of matches with differences: a copy with a changed symbol is found.
expect_status 0 "$bin/tolvex" -q q.fna -e 2 -allmax -l 30 db
matches | awk '$8 > 0' | grep -q . || fail "-q -e 2: no match with differences"

# Palindromic self comparison.
expect_status 0 "$bin/tolvex" -p -l 14 db
[ "$(matches | awk '$4 != "P"' | wc -l)" = 0 ] || fail "-p: a match not palindromic"

# Tandem repeats, worked out by brute force on the sequence: every ww with |w| >= 7 that is
# right-branching (the symbol after it differs from its first, or the text ends) and whose w
# is followed by two different symbols somewhere (a branching node of the index); one line
# "length position" each. The planted runs (four copies of a 7-mer, the doubled 150-mer) are
# among them, wherever the random neighbours happen to extend them.
python3 - t.fna >"$work/tandem.expected" <<'PYTHON'
import sys

text = "".join(line.strip() for line in open(sys.argv[1]) if not line.startswith(">"))
n = len(text)


def branching(w):
    followers, at = set(), text.find(w)
    while at >= 0:
        followers.add(text[at + len(w)] if at + len(w) < n else at)
        at = text.find(w, at + 1)
    return len(followers) > 1


for length in range(7, n // 2 + 1):
    for p in range(n - 2 * length + 1):
        if (text[p:p + length] == text[p + length:p + 2 * length]
                and (p + 2 * length == n or text[p] != text[p + 2 * length])
                and branching(text[p:p + length])):
            print(length, p)
PYTHON
sort "$work/tandem.expected" -o "$work/tandem.expected"
awk '$1 == 150' "$work/tandem.expected" | grep -q . || fail "-tandem: no doubled 150-mer planted"
awk '$1 == 7' "$work/tandem.expected" | grep -q . || fail "-tandem: no 7-mer run planted"
expect_status 0 "$bin/tolvex" -tandem -l 7 t
matches | awk '{ print $1, $3 }' | sort | cmp -s - "$work/tandem.expected" ||
  fail "-tandem: $(matches | awk '{ print $1, $3 }' | tr '\n' ' ') instead of \
$(tr '\n' ' ' <"$work/tandem.expected")"

# Bounded gaps: maximal pairs filtered by the bounds, or leaf-block trees; on one sequence
# without wildcards both routes give the same matches.
for bounds in "0" "0 60" "-5 30" "10 200"; do
  expect_status 0 "$bin/tolvex" -l 12 $bounds t
  matches | sort >"$work/slow"
  expect_status 0 env FASTBOUNDEDGAPS=on "$bin/tolvex" -l 12 $bounds t
  matches | sort | cmp -s - "$work/slow" || fail "FASTBOUNDEDGAPS=on differs with bounds $bounds"
done

# Refused requests.
expect_error "Algorithm 1 is no longer available, please use Algorithm 0, or 2; we recommend \
Algorithm 2" "$bin/tolvex" -q q.fna -qspeedup 1 -l 20 db
expect_status 1 env QUERYSPEEDUP=1 "$bin/tolvex" -q q.fna -l 20 db
grep -q 'iso' "$work/err" || fail "QUERYSPEEDUP=1: $(cat "$work/err")"
expect_status 1 env QUERYSPEEDUP=4 "$bin/tolvex" -q q.fna -l 20 db
grep -q 'lsf' "$work/err" || fail "QUERYSPEEDUP=4: $(cat "$work/err")"
expect_error "illegal speedup value 6" env QUERYSPEEDUP=6 "$bin/tolvex" -q q.fna -l 20 db
expect_error "searchlength=2 must be >= 3=prefixlen" "$bin/tolvex" -q q.fna -l 2 db
expect_error "search for maximal unique matches requires at least one query file" \
  "$bin/tolvex" -mum -l 20 db
expect_error "option -mum cand also requires option -q" "$bin/tolvex" -mum cand -l 20 db
expect_error "tandem repeat search does not allow query files in index" \
  "$bin/tolvex" -tandem -l 20 dbq
expect_error "option -p for self comparison does not allow queryfiles in the index" \
  "$bin/tolvex" -p -l 20 dbq

if [ "$failures" -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "all passed"
