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
awk -v db="$work/db.fna" -v qf="$work/q.fna" -v tf="$work/t.fna" 'function dna(n,   s, i) { s = ""; for (i = 0; i < n; i++) s = s substr("acgt", int(rand() * 4) + 1, 1); return s }
     function rc(s,   r, i, c) { r = ""; for (i = length(s); i > 0; i--) { c = substr(s, i, 1);
       r = r (c == "a" ? "t" : c == "c" ? "g" : c == "g" ? "c" : "a") }; return r }
     function lines(s, f,   i) { for (i = 1; i <= length(s); i += 60) print substr(s, i, 60) > f }
     BEGIN { srand(17); a = dna(3000); b = dna(2000); c = dna(1500); big = dna(400);
       a = substr(a, 1, 1000) big substr(a, 1001); c = c big;
       print ">db1" > db; lines(a, db); print ">db2" > db; lines(b, db); print ">db3" > db; lines(c, db);
       q1 = dna(300) substr(a, 200, 80) dna(100) substr(b, 500, 45) dna(50) substr(big, 20, 300) dna(40);
       q2 = dna(100) rc(substr(c, 100, 70)) dna(100) substr(a, 2500, 30) dna(30);
       print ">q1" > qf; lines(q1, qf); print ">q2" > qf; lines(q2, qf);
       u = dna(7); t = dna(500) u u u u dna(300) substr(big, 1, 150) substr(big, 1, 150) dna(200);
       print ">tandem" > tf; lines(t, tf) }'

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

# Tandem repeats: the run of four copies of a 7-mer and the doubled 150-mer.
expect_status 0 "$bin/tolvex" -tandem -l 7 t
matches | awk '$1 == 150 && $3 == 828' | grep -q . || fail "-tandem: the 150-mer run is missing"
matches | awk '$1 == 7' | grep -q . || fail "-tandem: the 7-mer run is missing"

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
