# Six-frame indexes of DNA sequences of 1 to 5 bases (frames without a complete codon are empty
# sequences), alone and between longer sequences: every tool opens them and handles the empty
# sequences; the listed frame lengths follow from the DNA lengths.
set -u
BUILD_DIR=$1
FRAMES=$BUILD_DIR/tolvexframes
SEQLIST=$BUILD_DIR/tolvexseqlist
TABLES=$BUILD_DIR/tolvextables
SLICE=$BUILD_DIR/tolvexslice
MATCHER=$BUILD_DIR/tolvex

source "$3/checks.bash"
WORK=$work
cd "$WORK" || exit 1

# run LABEL COMMAND...: status 0 and nothing on stderr.
run() {
  local label=$1
  shift
  "$@" >out.txt 2>err.txt
  local status=$?
  [ $status -eq 0 ] || fail "$label: status $status: $(cat err.txt)"
  [ -s err.txt ] && fail "$label: unexpected stderr: $(cat err.txt)"
}

# run_or_refuse LABEL COMMAND...: status 0, or status 1 with one line on stderr and nothing on
# stdout (a request that holds no symbol is refused before any output).
run_or_refuse() {
  local label=$1
  shift
  "$@" >out.txt 2>err.txt
  local status=$?
  case $status in
    0) [ -s err.txt ] && fail "$label: unexpected stderr: $(cat err.txt)" ;;
    1) [ "$(wc -l <err.txt)" -eq 1 ] || fail "$label: stderr is not one line: $(cat err.txt)"
       [ -s out.txt ] && fail "$label: output before the refusal: $(cat out.txt)" ;;
    *) fail "$label: status $status: $(cat err.txt)" ;;
  esac
}

# Letters of frame f (0..5) of a DNA sequence of length L.
framelength() {
  local L=$1 f=$2
  local shift=$((f % 3))
  if [ $((L - shift)) -ge 3 ]; then echo $(((L - shift) / 3)); else echo 0; fi
}

long1=ACGTTGCAAGGCTTACCGATGCAT
long2=TTGACCGGTAAGCATCGATCGGAT
for L in 1 2 3 4 5; do
  short=$(printf '%s' GATCA | head -c $L)
  for layout in alone middle first last; do
    case $layout in
      alone) names="s"; seqs="$short" ;;
      middle) names="a s b"; seqs="$long1 $short $long2" ;;
      first) names="s b"; seqs="$short $long2" ;;
      last) names="a s"; seqs="$long1 $short" ;;
    esac
    label="length $L $layout"
    set -- $seqs
    : >in.fna
    for name in $names; do
      printf '>%s\n%s\n' "$name" "$1" >>in.fna
      shift
    done
    rm -f idx.*
    run "$label: tolvexframes" "$FRAMES" -db in.fna -indexname idx
    run "$label: tolvexseqlist" "$SEQLIST" idx.6fr
    # The expected listing: six frames per DNA sequence, the description on frame 0.
    : >expected.txt
    number=0
    set -- $seqs
    for name in $names; do
      for f in 0 1 2 3 4 5; do
        description=""
        [ $f -eq 0 ] && description=$name
        echo "$number $(framelength ${#1} $f) $description" >>expected.txt
        number=$((number + 1))
      done
      shift
    done
    cmp -s out.txt expected.txt || { fail "$label: listing differs"; diff expected.txt out.txt | head; }
    run "$label: tolvexseqlist of the DNA index" "$SEQLIST" idx
    run "$label: tolvextables" "$TABLES" -s -tis -ois -suf -bwt -lcp idx.6fr
    total=$(sed -n 's/^totallength=//p' idx.6fr.prj)
    run_or_refuse "$label: tolvexslice whole range" "$SLICE" -range 0 $((total - 1)) idx.6fr
    # The pieces printed hold exactly the letters of the text, each under its own header.
    if [ -s out.txt ]; then
      letters=$(grep -v '^>' out.txt | tr -d '\n' | wc -c)
      expectedletters=$(awk '{ s += $2 } END { print s }' expected.txt)
      [ "$letters" -eq "$expectedletters" ] ||
        fail "$label: range shows $letters letters instead of $expectedletters"
      grep -q '^>.*\[\([0-9]*\),\([0-9]*\)\]$' out.txt || fail "$label: range headers"
      grep '^>' out.txt | sed 's/.*\[\([0-9]*\),\([0-9]*\)\]$/\1 \2/' |
        while read -r from to; do
          [ "$from" -le "$to" ] || echo "empty piece [$from,$to]"
        done >pieces.txt
      [ -s pieces.txt ] && fail "$label: $(cat pieces.txt)"
    fi
    # The frames of the short sequence, where the empty ones are.
    first=0
    case $layout in middle | last) first=6 ;; esac
    for seqnum in $(seq $first $((first + 5))); do
      run_or_refuse "$label: tolvexslice -seq of sequence $seqnum" \
        "$SLICE" -seq 1 "$seqnum" 0 idx.6fr
    done
    run_or_refuse "$label: tolvexslice samples" "$SLICE" -minlength 1 -maxlength 1 -snum 3 idx.6fr
    for mode in "" "-supermax" "-i" "-showdesc 5" "-best 2"; do
      run "$label: tolvex $mode" "$MATCHER" -l 3 $mode idx.6fr
    done
  done
done

[ $failures -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "all six-frame runs on short sequences passed"
