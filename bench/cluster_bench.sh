#!/bin/bash
# Clustering of database sequences (-dbcluster) and of matches (-pp tolvexgroup) on the matches
# of a real genome set: the four S. aureus strains as they are (4 sequences, every match linking
# two strains) and cut into pieces of PIECE symbols (default 2000, some 5800 sequences).
# Wall time and peak memory (/usr/bin/time -v) of each run beside the plain match count (-i) of
# the same search, so that the cost of the clustering shows as the difference.
#
# Usage: bench/cluster_bench.sh [BUILD_DIR [DATA_DIR]]
#   BUILD_DIR  build directory holding tolvex and tolvexbuild (default: build)
#   DATA_DIR   the shared data directory (default: ../shared/data beside the project)
# Environment: PIECE  length of the pieces (default 2000); LENGTHS  minimal match lengths
#              (default "20 50").
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
data=$(cd "${2:-$here/../shared/data}" && pwd)
piece=${PIECE:-2000}
lengths=${LENGTHS:-"20 50"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for tool in "$build/tolvex" "$build/tolvexbuild" /usr/bin/time; do
  [ -x "$tool" ] || { echo "missing $tool" >&2; exit 1; }
done
genome=$data/dna/Saureus_4strains.fa.gz
[ -r "$genome" ] || { echo "missing $genome" >&2; exit 1; }

# Runs a command in $work with its output to /dev/null and prints "seconds peakMB".
measure() {
  local log=$work/time.log
  (cd "$work" && /usr/bin/time -v -o "$log" "$@" > "$work/out" 2> "$work/err") ||
    { echo "failed: $* ($(cat "$work/err"))" >&2; exit 1; }
  local wall mem
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$log")
  mem=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$log")
  echo "$wall" | awk -F: -v mem="$mem" '{s=0; for (i=1;i<=NF;i++) s=s*60+$i; printf "%.2f %.1f\n", s, mem/1024}'
}

zcat "$genome" > "$work/strains.fa"
# The strains cut into pieces, each a sequence of its own.
awk -v piece="$piece" '
  /^>/ { if (seq != "") cut(); name = substr($1, 2); seq = ""; next }
  { seq = seq $0 }
  function cut(   i) { for (i = 1; i <= length(seq); i += piece) printf ">%s_%d\n%s\n", name, i, substr(seq, i, piece) }
  END { if (seq != "") cut() }' "$work/strains.fa" > "$work/pieces.fa"

printf "%-8s %3s %8s %9s | %-14s | %-14s | %-14s | %-14s | %-14s\n" input l sequences matches \
  "-i s / MB" "-dbcluster s/MB" "+files s / MB" "gapsize s / MB" "overlap s / MB"
for input in strains pieces; do
  "$build/tolvexbuild" -db "$work/$input.fa" -dna -pl -allout -indexname "$work/$input" > /dev/null
  sequences=$(grep -c '^>' "$work/$input.fa")
  for l in $lengths; do
    read -r cs cm < <(measure "$build/tolvex" -i -l "$l" "$input")
    matches=$(awk '/^# all/ {print $3}' "$work/out")
    # Strains: every match links (0 0) and goes to the cluster files; pieces: half of both pieces.
    if [ "$input" = strains ]; then percent="0 0"; else percent="50 50"; fi
    read -r ds dm < <(measure "$build/tolvex" -dbcluster $percent -l "$l" "$input")
    read -r fs fm < <(measure "$build/tolvex" -dbcluster $percent cl -s -l "$l" "$input")
    read -r gs gm < <(measure "$build/tolvex" -pp tolvexgroup gapsize 100 outprefix g -l "$l" "$input")
    read -r os om < <(measure "$build/tolvex" -pp tolvexgroup overlap 50 outprefix o -l "$l" "$input")
    rm -f "$work"/cl.* "$work"/g.* "$work"/o.*
    printf "%-8s %3s %8s %9s | %5s s %6s MB | %5s s %6s MB | %5s s %6s MB | %5s s %6s MB | %5s s %6s MB\n" \
      "$input" "$l" "$sequences" "$matches" "$cs" "$cm" "$ds" "$dm" "$fs" "$fm" "$gs" "$gm" "$os" "$om"
  done
done
