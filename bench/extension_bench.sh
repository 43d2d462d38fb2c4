#!/bin/bash
# Approximate repeats of a whole genome by seed extension: tolvex -l 30 -h 2 and -l 30 -e 2
# (each also with -allmax, which keeps every maximal extension not contained in another) and
# X-drop extension (-l 50 -exdrop 5), wall time and peak memory (/usr/bin/time -v) of each run
# and the number of matches it reports.
#
# Usage: bench/extension_bench.sh [BUILD_DIR [DATA_DIR]]
#   BUILD_DIR  build directory holding tolvex and tolvexbuild (default: build)
#   DATA_DIR   the shared data directory (default: ../shared/data beside the project)
# Environment: GENOMES  space-separated file names under DATA_DIR/dna
#                       (default: Ecoli536_NC_008253.fna.gz).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
data=$(cd "${2:-$here/../shared/data}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for tool in "$build/tolvex" "$build/tolvexbuild" /usr/bin/time; do
  [ -x "$tool" ] || { echo "missing $tool" >&2; exit 1; }
done

# Runs a command with its output to $2 and prints "seconds peakKB".
measure() {
  local log=$1 out=$2
  shift 2
  /usr/bin/time -v -o "$log" "$@" > "$out"
  local wall mem
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$log")
  mem=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$log")
  echo "$(echo "$wall" | awk -F: '{s=0; for (i=1;i<=NF;i++) s=s*60+$i; printf "%.2f", s}') $mem"
}
mb() { awk -v k="$1" 'BEGIN {printf "%.0f", k / 1024}'; }

printf "%-30s %10s | %-16s | %-34s | %s\n" genome length "build s / MB" "options" \
  "tolvex s / MB / matches"
for genome in ${GENOMES:-Ecoli536_NC_008253.fna.gz}; do
  name=${genome%%.*}
  fasta=$work/$name.fa
  zcat -f "$data/dna/$genome" > "$fasta"
  length=$(grep -v '^>' "$fasta" | tr -d '\n\r' | wc -c)
  read -r bs bm < <(measure "$work/build.log" /dev/null \
    "$build/tolvexbuild" -db "$fasta" -dna -pl -tis -suf -lcp -bwt -indexname "$work/$name")
  for options in "-l 30 -h 2" "-l 30 -e 2" "-l 30 -h 2 -allmax" "-l 30 -e 2 -allmax" \
    "-l 50 -exdrop 5"; do
    # shellcheck disable=SC2086
    read -r ts tm < <(measure "$work/run.log" "$work/out" "$build/tolvex" $options "$work/$name")
    matches=$(grep -vc '^#' "$work/out" || true)
    printf "%-30s %10s | %6s s %6s MB | %-34s | %6s s %6s MB %8s\n" "$genome" "$length" "$bs" \
      "$(mb "$bm")" "$options" "$ts" "$(mb "$tm")" "$matches"
  done
  rm -f "$work/$name".* "$fasta" "$work/out"
done
