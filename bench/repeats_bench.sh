#!/bin/bash
# Maximal repeats of whole genomes: tolvex -l 20 and -l 30 side by side with the peer
# repeat-match -f -n 20 (and -n 30) of Debian's mummer package, wall time and peak memory
# (/usr/bin/time -v) of each run; the index build (tolvexbuild -allout) is timed apart.
#
# Usage: bench/repeats_bench.sh [BUILD_DIR [DATA_DIR]]
#   BUILD_DIR  build directory holding tolvex and tolvexbuild (default: build)
#   DATA_DIR   the shared data directory (default: ../shared/data beside the project)
# Environment: PEERTIMEOUT  seconds after which a peer run is given up (default 3600);
#              GENOMES      space-separated file names under DATA_DIR/dna (default: all).
# The peer reads only the first record of a FASTA file, so both programs get the first record.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
data=$(cd "${2:-$here/../shared/data}" && pwd)
peertimeout=${PEERTIMEOUT:-3600}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for tool in "$build/tolvex" "$build/tolvexbuild" /usr/bin/time; do
  [ -x "$tool" ] || { echo "missing $tool" >&2; exit 1; }
done
command -v repeat-match > /dev/null || { echo "missing repeat-match (apt-get install mummer)" >&2; exit 1; }

# Runs a command with its output to $3 and prints "seconds peakKB", or, when the command fails,
# "failed(how)" and the seconds and peak it reached, e.g. "failed(signal-11)@245.0s 2117600".
measure() {
  local log=$1 limit=$2 out=$3
  shift 3
  local status=0
  /usr/bin/time -v -o "$log" timeout "$limit" "$@" > "$out" 2> "$log.err" || status=$?
  local wall mem seconds
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$log")
  mem=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$log")
  # m:ss.ss or h:mm:ss to seconds
  seconds=$(echo "$wall" | awk -F: '{s=0; for (i=1;i<=NF;i++) s=s*60+$i; printf "%.2f", s}')
  if [ "$status" -eq 0 ]; then
    echo "$seconds $mem"
  elif [ "$status" -eq 124 ]; then
    echo "failed(timeout)@${seconds}s $mem"
  elif grep -q 'terminated by signal' "$log"; then
    echo "failed(signal-$(awk '/terminated by signal/ {print $NF}' "$log"))@${seconds}s $mem"
  else
    echo "failed(exit-$status)@${seconds}s $mem"
  fi
}

printf "%-36s %10s | %-22s | %-30s | %-30s | %-22s | %-22s | %s\n" genome length \
  "build s / MB" "tolvex -l 20 s / MB / pairs" "tolvex -l 30 s / MB / pairs" \
  "peer -n 20 s / MB" "peer -n 30 s / MB" "ratios -l 20 (time, memory)"
genomes=${GENOMES:-$(cd "$data/dna" && ls)}
for genome in $genomes; do
  name=${genome%%.*}
  fasta=$work/$name.fa
  # The first record only.
  zcat -f "$data/dna/$genome" | awk '/^>/ {n++} n <= 1' > "$fasta"
  length=$(grep -v '^>' "$fasta" | tr -d '\n\r' | wc -c)
  read -r bs bm < <(measure "$work/build.log" 36000 /dev/null \
    "$build/tolvexbuild" -db "$fasta" -dna -allout -pl -indexname "$work/$name")
  # The match lines go to /dev/null (a genome gives gigabytes of them); their number comes from
  # -i, which counts exactly the pairs that are listed.
  read -r t20 m20 < <(measure "$work/t20.log" 36000 /dev/null "$build/tolvex" -l 20 "$work/$name")
  n20=$("$build/tolvex" -l 20 -i "$work/$name" | awk '/^# all/ {print $3}')
  read -r t30 m30 < <(measure "$work/t30.log" 36000 /dev/null "$build/tolvex" -l 30 "$work/$name")
  n30=$("$build/tolvex" -l 30 -i "$work/$name" | awk '/^# all/ {print $3}')
  read -r p20 pm20 < <(measure "$work/p20.log" "$peertimeout" /dev/null repeat-match -f -n 20 "$fasta")
  read -r p30 pm30 < <(measure "$work/p30.log" "$peertimeout" /dev/null repeat-match -f -n 30 "$fasta")
  ratio="-"
  if [[ "$p20" != failed* && "$t20" != failed* ]]; then
    ratio=$(awk -v a="$p20" -v b="$t20" -v c="$m20" -v d="$pm20" \
      'BEGIN {printf "%.1fx faster, %.0f%% of peer memory", a / (b > 0.01 ? b : 0.01), 100 * c / d}')
  fi
  mb() { [ "$1" = - ] && echo - || awk -v k="$1" 'BEGIN {printf "%.0f", k / 1024}'; }
  printf "%-36s %10s | %8s s %8s MB | %8s s %6s MB %10s | %8s s %6s MB %10s | %8s s %8s MB | %8s s %8s MB | %s\n" \
    "$genome" "$length" "$bs" "$(mb "$bm")" "$t20" "$(mb "$m20")" "$n20" "$t30" "$(mb "$m30")" "$n30" \
    "$p20" "$(mb "$pm20")" "$p30" "$(mb "$pm30")" "$ratio"
  rm -f "$work/$name".* "$fasta"
done
