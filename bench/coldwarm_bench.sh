#!/bin/bash
# A self comparison on an index that is not in the page cache against the same run on a cached
# index: tolvex -supermax -l 20 on a -pl -allout index of human chrX (70 Mbp), the index pages
# dropped before the cold run with dropcache (posix_fadvise POSIX_FADV_DONTNEED, dropcache.c,
# built by this script). Also listing against counting: tolvex -l 20 to /dev/null against
# tolvex -l 20 -i, in the same run, with every processor and with the run confined to 2 and 4
# (the lines are formatted by threads beside the search).
#
# Usage: bench/coldwarm_bench.sh [BUILD_DIR [DATA_DIR [SCRATCH_DIR]]]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
data=$(cd "${2:-$here/../shared/data}" && pwd)
scratch=${3:-$(mktemp -d)}
mkdir -p "$scratch"
cc -O2 -o "$scratch/dropcache" "$here/bench/dropcache.c"
index=$scratch/chrx
if [ ! -f "$index.prj" ]; then
  gzip -dc "$data/dna/Hsapiens_GRCh37_chrX_first70M.fa.gz" >"$scratch/chrx.fa"
  "$build/tolvexbuild" -db "$scratch/chrx.fa" -dna -pl -allout -indexname "$index" >/dev/null
fi
seconds() { /usr/bin/time -f %e "$@" 2>&1 >/dev/null | tail -n 1; }
for round in 1 2 3; do
  "$scratch/dropcache" "$index".*
  cold=$(seconds "$build/tolvex" -supermax -l 20 "$index")
  warm=$(seconds "$build/tolvex" -supermax -l 20 "$index")
  echo "supermax round $round: cold $cold s, warm $warm s, ratio $(echo "scale=2; $cold / $warm" | bc)"
done
count=$(seconds "$build/tolvex" -l 20 -i "$index")
list=$(seconds "$build/tolvex" -l 20 "$index")
echo "maximal pairs -l 20: count $count s, list $list s, ratio $(echo "scale=2; $list / $count" | bc)"
for cpus in 0-1 0-3; do
  list=$(seconds taskset -c $cpus "$build/tolvex" -l 20 "$index")
  echo "maximal pairs -l 20 on processors $cpus: list $list s, ratio $(echo "scale=2; $list / $count" | bc)"
done
