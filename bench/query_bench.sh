#!/bin/bash
# Matching query genomes against an index: tolvex -q QRY -d -p -l 20 (maximal matches, both
# strands) and tolvex -q QRY -mum -d -p -l 20 (maximal unique matches) side by side with Debian's
# mummer -maxmatch -b -c -l 20 and mummer -mum -b -c -l 20 on the same files, time and peak
# memory (/usr/bin/time -v) of each run; the index build (tolvexbuild -dna -pl -allout) is timed
# apart. The match sets are compared: mummer prints 1-based positions and, with -c, the end of a
# reverse-strand match on the forward query strand; tolvex prints 0-based starts.
#
# Usage: bench/query_bench.sh [BUILD_DIR [DATA_DIR]]
#   BUILD_DIR  build directory holding tolvex and tolvexbuild (default: build)
#   DATA_DIR   the shared data directory (default: ../shared/data beside the project)
# Environment: SPEEDUPS  the -qspeedup levels to time (default "2 0 5");
#              NEARSPEEDUPS  the levels for the pairs whose index holds near-identical copies of
#              the query (default "2": levels 0 and 5 search every position from scratch);
#              PREFIXES  the query prefix lengths of the scaling runs (default "100000 400000
#              800000 1600000", the whole query is run as well);
#              REPEATS  how often each scaling run is made, the fastest counting (default 3).
# Pairs: E. coli 536 as the index against S. aureus strain 1 as the query (distant genomes);
# S. aureus strain 1 as the index against strain 2 (near-identical: long matches); all four
# strains as the index against strain 2 (N315), which the index holds (matches run to the end
# of the query, most of them found four times), and the three others against it. Each query is
# one sequence: the unique matches of tolvex are unique over all query sequences of a run, those
# of mummer per query sequence, which is the same for one sequence.
# Scaling: tolvex -q QRY -d -l 20 (one strand, the default level) with prefixes of strain 2 as
# the query, against the four strains and against the three others: the time of each prefix,
# its ratio to the first prefix's, and the ratio of the two indexes.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
data=$(cd "${2:-$here/../shared/data}" && pwd)
speedups=${SPEEDUPS:-"2 0 5"}
nearspeedups=${NEARSPEEDUPS:-"2"}
prefixes=${PREFIXES:-"100000 400000 800000 1600000"}
repeats=${REPEATS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for tool in "$build/tolvex" "$build/tolvexbuild" /usr/bin/time; do
  [ -x "$tool" ] || { echo "missing $tool" >&2; exit 1; }
done
command -v mummer > /dev/null || { echo "missing mummer (apt-get install mummer)" >&2; exit 1; }

# Runs a command with its output to $2 and prints "seconds peakKB", the seconds being the CPU
# time (user and system): on a shared, loaded machine the wall time of a run depends more on the
# other processes than on the run. MEASURE=wall takes the wall time instead.
measure() {
  local log=$1 out=$2
  shift 2
  /usr/bin/time -v -o "$log" "$@" > "$out" 2> "$log.err" || { echo "failed: $*" >&2; cat "$log.err" >&2; exit 1; }
  local seconds mem
  if [ "${MEASURE:-cpu}" = wall ]; then
    seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$log" |
      awk -F: '{s=0; for (i=1;i<=NF;i++) s=s*60+$i; printf "%.2f", s}')
  else
    seconds=$(awk -F': ' '/User time|System time/ {s += $2} END {printf "%.2f", s}' "$log")
  fi
  mem=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$log")
  echo "$seconds $mem"
}

# mummer -b -c output as "queryseq strand refseq refpos querypos length" lines, 0-based starts
# on the forward strand of the query; $2 holds the query sequence lengths in order, $3 is the
# reference FASTA file (with several reference sequences mummer names the one of each match).
normalisemummer() {
  awk 'FILENAME == ARGV[1] {if (/^>/) refnum[substr($1, 2)] = refs++; next}
       FILENAME == ARGV[2] {len[FNR - 1] = $1; next}
       /^>/ {if ($NF == "Reverse") strand = "P"; else {strand = "D"; q++}; next}
       {if (NF == 4) {r = refnum[$1]; p = $2; qp = $3; l = $4}
        else {r = 0; p = $1; qp = $2; l = $3}
        qpos = (strand == "P") ? qp - l : qp - 1;
        print q - 1, strand, r, p - 1, qpos, l}' "$3" "$2" "$1" | sort
}

# tolvex match lines in the same form.
normalisetolvex() {
  awk '!/^#/ {print $6, $4, $2, $3, $7, $1}' "$1" | sort
}

# Compares two normalised match files: "same" or the counts only in one of them.
comparesets() {
  local only1 only2
  only1=$(comm -23 "$1" "$2" | wc -l)
  only2=$(comm -13 "$1" "$2" | wc -l)
  if [ "$only1" -eq 0 ] && [ "$only2" -eq 0 ]; then
    echo "same"
  else
    echo "differ: $only1 only tolvex, $only2 only mummer"
  fi
}

# As measure, made $repeats times: the fewest seconds and the largest peak memory.
measurebest() {
  local best="" peak=0 seconds mem r
  for ((r = 0; r < repeats; r++)); do
    read -r seconds mem < <(measure "$@")
    if [ -z "$best" ] || awk -v a="$seconds" -v b="$best" 'BEGIN {exit !(a < b)}'; then
      best=$seconds
    fi
    [ "$mem" -le "$peak" ] || peak=$mem
  done
  echo "$best $peak"
}

mb() { awk -v k="$1" 'BEGIN {printf "%.0f", k / 1024}'; }

# The first record of the E. coli file; the first, the second, all four and all but the second of
# the S. aureus file.
zcat -f "$data/dna/Ecoli536_NC_008253.fna.gz" | awk '/^>/ {n++} n <= 1' > "$work/ecoli.fa"
zcat -f "$data/dna/Saureus_4strains.fa.gz" > "$work/saureus4.fa"
awk '/^>/ {n++} n == 1' "$work/saureus4.fa" > "$work/saureus1.fa"
awk '/^>/ {n++} n == 2' "$work/saureus4.fa" > "$work/saureus2.fa"
awk '/^>/ {n++} n != 2' "$work/saureus4.fa" > "$work/saureus134.fa"

printf "%-28s | %-14s | %-44s | %-16s | %-40s | %s\n" "index / query" "build s / MB" \
  "tolvex -q -d -p -l 20: s / MB / matches" "mummer -maxmatch" "ratios (time, memory) and match sets" \
  "-mum (tolvex s / MB, mummer s / MB, ratios, sets)"
for pair in "ecoli saureus1" "saureus1 saureus2" "saureus4 saureus2" "saureus134 saureus2"; do
  read -r ref qry <<< "$pair"
  levels=$speedups
  case $ref in saureus4 | saureus134) levels=$nearspeedups ;; esac
  awk '/^>/ {if (n) print n; n = 0; next} {n += length($0)} END {print n}' "$work/$qry.fa" \
    > "$work/$qry.lengths"
  read -r bs bm < <(measure "$work/build.log" /dev/null \
    "$build/tolvexbuild" -db "$work/$ref.fa" -dna -pl -allout -indexname "$work/index-$ref")
  first=1
  for level in $levels; do
    read -r tt tm < <(measure "$work/t.log" "$work/t.out" \
      "$build/tolvex" -q "$work/$qry.fa" -qspeedup "$level" -d -p -l 20 "$work/index-$ref")
    normalisetolvex "$work/t.out" > "$work/t.set"
    if [ "$first" = 1 ]; then
      read -r mt mm < <(measure "$work/m.log" "$work/m.out" \
        mummer -maxmatch -b -c -l 20 "$work/$ref.fa" "$work/$qry.fa")
      normalisemummer "$work/m.out" "$work/$qry.lengths" "$work/$ref.fa" > "$work/m.set"
      read -r ut um < <(measure "$work/u.log" "$work/u.out" \
        "$build/tolvex" -q "$work/$qry.fa" -mum -d -p -l 20 "$work/index-$ref")
      normalisetolvex "$work/u.out" > "$work/u.set"
      read -r vt vm < <(measure "$work/v.log" "$work/v.out" \
        mummer -mum -b -c -l 20 "$work/$ref.fa" "$work/$qry.fa")
      normalisemummer "$work/v.out" "$work/$qry.lengths" "$work/$ref.fa" > "$work/v.set"
      mumcolumn=$(printf "%s s %s MB, %s s %s MB, %s, %s" "$ut" "$(mb "$um")" "$vt" "$(mb "$vm")" \
        "$(awk -v a="$ut" -v b="$vt" -v c="$um" -v d="$vm" 'BEGIN {printf "%.3f time, %.2f memory", a / b, c / d}')" \
        "$(wc -l < "$work/u.set") vs $(wc -l < "$work/v.set") $(comparesets "$work/u.set" "$work/v.set")")
    fi
    ratio=$(awk -v a="$tt" -v b="$mt" -v c="$tm" -v d="$mm" \
      'BEGIN {printf "%.3f time, %.2f memory", a / b, c / d}')
    printf "%-28s | %5s s %5s MB | level %s: %7s s %6s MB %9s | %6s s %6s MB | %s, %s | %s\n" \
      "$ref / $qry" "$bs" "$(mb "$bm")" "$level" "$tt" "$(mb "$tm")" "$(wc -l < "$work/t.set")" \
      "$mt" "$(mb "$mm")" "$ratio" "$(comparesets "$work/t.set" "$work/m.set")" "$mumcolumn"
    first=0
  done
  rm -f "$work/index-$ref".*
done

# The first $1 symbols of the one sequence of FASTA file $2, as FASTA.
prefixfasta() {
  awk -v want="$1" 'NR == 1 {print; next}
    {if (want <= 0) exit; line = substr($0, 1, want); want -= length(line); print line}' "$2"
}

echo
printf "%-16s | %-34s | %-34s | %s\n" "query symbols" "4 strains: s / MB / matches" \
  "3 others: s / MB / matches" "4 strains against 3 others"
for ref in saureus4 saureus134; do
  "$build/tolvexbuild" -db "$work/$ref.fa" -dna -pl -allout -indexname "$work/index-$ref" \
    > /dev/null
done
seqlength=$(awk 'NR > 1 {n += length($0)} END {print n}' "$work/saureus2.fa")
firsttime=""
for length in $prefixes whole; do
  if [ "$length" = whole ]; then
    cp "$work/saureus2.fa" "$work/prefix.fa"
    length=$seqlength
  else
    prefixfasta "$length" "$work/saureus2.fa" > "$work/prefix.fa"
  fi
  read -r ft fm < <(measurebest "$work/f.log" "$work/f.out" \
    "$build/tolvex" -q "$work/prefix.fa" -d -l 20 "$work/index-saureus4")
  read -r tt tm < <(measurebest "$work/t.log" "$work/t.out" \
    "$build/tolvex" -q "$work/prefix.fa" -d -l 20 "$work/index-saureus134")
  [ -n "$firsttime" ] || firsttime=$ft
  printf "%-16s | %7s s %6s MB %9s | %7s s %6s MB %9s | %s\n" "$length" "$ft" "$(mb "$fm")" \
    "$(grep -vc '^#' "$work/f.out")" "$tt" "$(mb "$tm")" "$(grep -vc '^#' "$work/t.out")" \
    "$(awk -v a="$ft" -v b="$tt" -v c="$firsttime" \
      'BEGIN {printf "%.2f times; %.1f times the first prefix", a / b, a / c}')"
done
