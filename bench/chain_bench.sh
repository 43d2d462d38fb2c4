#!/bin/bash
# Chaining of the matches of a genome pair: the first two S. aureus strains of the shared data
# (JH1 and N315, 5.7 Mbp together) in one index, tolvex -l L -pp chain global beside the same
# search with plain output, wall time and peak memory (/usr/bin/time -v) of each run; the
# difference is the cost of storing and chaining the matches. Matches are counted with -i.
#
# Usage: bench/chain_bench.sh [BUILD_DIR [DATA_DIR]]
#   BUILD_DIR  build directory holding tolvex and tolvexbuild (default: build)
#   DATA_DIR   the shared data directory (default: ../shared/data beside the project)
# Environment: LENGTHS  space-separated minimal lengths (default "20 14 13 12").
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
data=$(cd "${2:-$here/../shared/data}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for tool in "$build/tolvex" "$build/tolvexbuild" /usr/bin/time; do
  [ -x "$tool" ] || { echo "missing $tool" >&2; exit 1; }
done

# Runs a command with its output to $2 and prints "seconds peakMB".
measure() {
  local log=$1 out=$2
  shift 2
  /usr/bin/time -v -o "$log" "$@" > "$out"
  awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, t, ":"); s = 0;
                for (i = 1; i <= n; i++) s = s * 60 + t[i]; secs = s}
              /Maximum resident set size/ {mb = $2 / 1024}
              END {printf "%.2f %.1f\n", secs, mb}' "$log"
}

fasta=$work/pair.fa
zcat -f "$data/dna/Saureus_4strains.fa.gz" | awk '/^>/ {n++} n <= 2' > "$fasta"
length=$(grep -v '^>' "$fasta" | tr -d '\n\r' | wc -c)
read -r bs bm < <(measure "$work/build.log" /dev/null \
  "$build/tolvexbuild" -db "$fasta" -dna -allout -pl -indexname "$work/pair")
echo "index of $length symbols (2 sequences): build ${bs} s, ${bm} MB"
printf "%4s %10s | %-16s | %-16s | %-14s | %s\n" L matches "plain s / MB" "chain s / MB" \
  "chaining s" "best chain"
for l in ${LENGTHS:-20 14 13 12}; do
  matches=$("$build/tolvex" -l "$l" -i "$work/pair" | awk '/^# all/ {print $3}')
  read -r ps pm < <(measure "$work/plain.log" /dev/null "$build/tolvex" -l "$l" "$work/pair")
  read -r cs cm < <(measure "$work/chain.log" "$work/chain.out" \
    "$build/tolvex" -l "$l" -pp chain global "$work/pair")
  best=$(grep -m1 '^# chain' "$work/chain.out" | sed 's/^# chain 0: //')
  printf "%4s %10s | %7s / %6s | %7s / %6s | %14.2f | %s\n" "$l" "$matches" "$ps" "$pm" \
    "$cs" "$cm" "$(echo "$cs - $ps" | bc)" "$best"
done
