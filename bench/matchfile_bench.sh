#!/bin/bash
# Match files of whole genomes read back: the self comparison of a genome (tolvex -l L) is
# written to a match file, then tolvexpick -sort ld and tolvexgroup -overlap read it; wall time
# and peak memory (/usr/bin/time -v) of each run, and the number of match lines.
#
# Usage: bench/matchfile_bench.sh [BUILD_DIR [DATA_DIR]]
#   BUILD_DIR  build directory holding the programs (default: build/release)
#   DATA_DIR   the shared data directory (default: ../shared/data beside the project)
# Environment: GENOME  file name under DATA_DIR/dna (default: Ecoli536_NC_008253.fna.gz);
#              LENGTHS minimal match lengths of the self comparisons (default: "20 14").
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build/release}" && pwd)
data=$(cd "${2:-$here/../shared/data}" && pwd)
genome=${GENOME:-Ecoli536_NC_008253.fna.gz}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for tool in tolvex tolvexbuild tolvexpick tolvexgroup; do
  [ -x "$build/$tool" ] || { echo "missing $build/$tool" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time (apt-get install time)" >&2; exit 1; }

# Runs a command with its output to $2 and prints "seconds peakMB".
measure() {
  local log=$1 out=$2
  shift 2
  /usr/bin/time -v -o "$log" "$@" > "$out"
  awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, t, ":"); s = 0;
                for (i = 1; i <= n; i++) s = s * 60 + t[i]; wall = s}
              /Maximum resident set size/ {mem = $2}
              END {printf "%.2f %.0f\n", wall, mem / 1024}' "$log"
}

"$build/tolvexbuild" -db "$data/dna/$genome" -dna -pl -allout -indexname "$work/genome" > /dev/null
printf "%-8s %12s | %-16s | %-16s | %-16s\n" "-l" "match lines" "tolvex s / MB" \
  "pick -sort ld" "group -overlap 50"
for length in ${LENGTHS:-20 14}; do
  read -r ts tm < <(measure "$work/t.log" "$work/m.match" "$build/tolvex" -l "$length" "$work/genome")
  lines=$(grep -vc '^#' "$work/m.match" || true)
  read -r ps pm < <(measure "$work/p.log" /dev/null "$build/tolvexpick" -sort ld "$work/m.match")
  read -r gs gm < <(measure "$work/g.log" /dev/null "$build/tolvexgroup" -overlap 50 \
    -outprefix "$work/cluster" "$work/m.match")
  printf "%-8s %12s | %6s s %6s MB | %6s s %6s MB | %6s s %6s MB\n" "$length" "$lines" \
    "$ts" "$tm" "$ps" "$pm" "$gs" "$gm"
  rm -f "$work"/cluster* "$work/m.match"
done
