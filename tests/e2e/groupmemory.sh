# tolvexgroup keeps its memory linear in the number of matches: many copies of one match line,
# each copy linked with every other, are clustered by gap size, overlap and error rate under a
# bound on the address space that holding every link would exceed, with every link in the
# cluster file; a bound too small for a large match file ends the run with one message and
# status 1, never with a signal. (Bounds need a build without the sanitizer, which reserves
# address space far beyond any bound; the clustering itself is checked in every build.)
set -u
BUILD_DIR=$1
BUILD=$BUILD_DIR/tolvexbuild
MATCHER=$BUILD_DIR/tolvex
GROUP=$BUILD_DIR/tolvexgroup

source "$3/checks.bash"
cd "$work" || exit 1

# The address-space bound of the runs, in KB; runs are unbounded where no program starts under
# it.
BOUND=65536
bounded=true
# (The shell's note on a program killed by a signal goes to the stderr of the group.)
{ (ulimit -v $BOUND && exec "$GROUP" -version >/dev/null 2>&1); } 2>/dev/null || bounded=false
$bounded || echo "note: no address-space bounds in this build (the programs do not start under one)"

# run_bounded KB COMMAND...: the command under the bound (when bounds work), output in
# $work/out and $work/err, its status in $status.
run_bounded() {
  local kb=$1
  shift
  if $bounded; then
    { (ulimit -v "$kb" && exec "$@" >"$work/out" 2>"$work/err"); } 2>/dev/null
  else
    "$@" >"$work/out" 2>"$work/err"
  fi
  status=$?
}

# One match of a planted copy, and a match file of COPIES copies of its line.
python3 - <<'PYTHON'
import random
random.seed(7)
text = "".join(random.choice("acgt") for _ in range(300))
text = text[:200] + text[50:80] + text[230:]
open("r.fa", "w").write(">r\n%s\n" % text)
PYTHON
expect_status 0 "$BUILD" -db r.fa -dna -pl -allout -indexname r
expect_status 0 "$MATCHER" -l 30 r
line=$(grep -v '^#' "$work/out" | head -n 1)
[ "$(echo $line | awk '{print $3, $7}')" = "50 200" ] || fail "planted match: $(cat "$work/out")"
COPIES=1200
{ head -n 1 "$work/out"; for ((i = 0; i < COPIES; i++)); do echo "$line"; done; } > same.match

# The instances 50..79 and 200..229 of the copies: the first instances are linked among
# themselves, and so are the second ones (gap 0, overlap 100 percent); by error rate each pair
# of copies is one link. Holding them (1,438,800 and 719,400) takes several times the bound.
pairs=$((COPIES * (COPIES - 1) / 2))
for kind in "gapsize 10 $((2 * pairs)) gapsize 0" "overlap 50 $((2 * pairs)) overlap percentage 100.00" \
  "erate 10 $pairs edit distance 0 (error rate 0.00%)"; do
  read -r option value links label <<<"$kind"
  rm -f g.*
  run_bounded $BOUND "$GROUP" -"$option" "$value" -outprefix g same.match
  [ "$status" = 0 ] || { fail "-$option $value: status $status: $(head -c 300 "$work/err")"; continue; }
  grep -q "^# cluster $COPIES matches$" "$work/out" || fail "-$option: $(cat "$work/out")"
  grep -q "^# create cluster 0 of size $COPIES$" "$work/out" || fail "-$option: $(cat "$work/out")"
  file=g.$COPIES.0.match
  [ "$(grep -c '^# id ' "$file")" = $COPIES ] || fail "-$option: members of $file"
  [ "$(grep -c '^# linked ' "$file")" = "$links" ] || fail "-$option: links of $file"
  # The links last found come first: the pair of the last two copies, last the pair 0 and 1.
  [ "$(grep -m 1 '^# linked ' "$file")" = "# linked $((COPIES - 2)) and $((COPIES - 1)) with $label" ] ||
    fail "-$option: first link $(grep -m 1 '^# linked ' "$file")"
  [ "$(tail -n 1 "$file")" = "# linked 0 and 1 with $label" ] || fail "-$option: last link $(tail -n 1 "$file")"
done
rm -f g.*

# A large match file of matches that link nothing: the smallest bound (to 1 MB) under which it
# is clustered, and below it, at several bounds, the end with status 1 and one message.
if $bounded; then
  python3 - "$work" <<'PYTHON'
import sys
work = sys.argv[1]
count = 50000
# A text of period 2: the 2-mers at 5i and 5i+2 are equal, so every line is a true match.
open("wide.fa", "w").write(">w\n%s\n" % ("ac" * (5 * count // 2 + 5)))
with open("wide.match", "w") as out:
    out.write("# args=-l 2 %s/wide\n" % work)
    for i in range(count):
        out.write("    2    0 %7d   D     2    0 %7d   0    1.00e+00     4   100.00\n" % (5 * i, 5 * i + 2))
PYTHON
  expect_status 0 "$BUILD" -db wide.fa -dna -pl -allout -indexname wide
  run_bounded 1048576 "$GROUP" -gapsize 0 -outprefix w wide.match
  [ "$status" = 0 ] || fail "wide.match: status $status: $(head -c 300 "$work/err")"
  low=4096 high=262144 failures_at_bound=0
  check_failure() {
    if [ "$status" = 127 ] && grep -q 'error while loading shared libraries' "$work/err"; then
      return  # the program itself does not load under so small a bound
    fi
    failures_at_bound=$((failures_at_bound + 1))
    [ "$status" = 1 ] || fail "wide.match under $1 KB: status $status: $(head -c 300 "$work/err")"
    [ "$(wc -l <"$work/err")" = 1 ] || fail "wide.match under $1 KB: $(head -c 600 "$work/err")"
  }
  while [ $((high - low)) -gt 1024 ]; do
    middle=$(((low + high) / 2))
    run_bounded $middle "$GROUP" -gapsize 0 -outprefix w wide.match
    if [ "$status" = 0 ]; then
      high=$middle
    else
      check_failure $middle
      low=$middle
    fi
  done
  for below in 512 1024 2048 4096 8192; do
    if [ $((high - below)) -gt 0 ]; then
      run_bounded $((high - below)) "$GROUP" -gapsize 0 -outprefix w wide.match
      [ "$status" = 0 ] || check_failure $((high - below))
    fi
  done
  [ $failures_at_bound -gt 0 ] || fail "wide.match: no bound below $high KB made the run fail"
  ls w.* >/dev/null 2>&1 && fail "wide.match: cluster files $(ls w.* | head -3)"
fi

[ $failures -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "all bounded clustering checks passed"
