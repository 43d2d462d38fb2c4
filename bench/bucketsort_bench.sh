#!/usr/bin/env bash
# Index construction with the bucket sort and multikey quicksort beside the
# default linear-time sort: wall time and peak memory of `-pl -allout` builds of the real data.
#
# Usage: bench/bucketsort_bench.sh [BUILD_DIR] [DATA_DIR]
#   BUILD_DIR  a Release build directory holding tolvexbuild and libtolvex_upto_index.a
#              (default: ./build-release)
#   DATA_DIR   the shared data directory (default: ../shared/data beside the project)
# BENCH_INPUTS selects inputs by name, e.g. BENCH_INPUTS="ecoli chrx70M". Needs GNU time.
# The bucket sort with multikey quicksort costs time in proportion to the sum of all lcp values: inputs made of
# near-identical sequences (saureus4) take hours with it and are left out by default.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="$(cd "${1:-$ROOT/build-release}" && pwd)"
DATA_DIR="$(cd "${2:-$ROOT/../shared/data}" && pwd)"
SCRATCH="$(mktemp -d /tmp/tolvexbucketbench.XXXXXX)"
trap 'rm -rf "$SCRATCH"' EXIT

g++ -std=c++20 -O2 -I"$ROOT/include" -o "$SCRATCH/bucketsortbuild" "$ROOT/bench/bucketsortbuild.cpp" \
  "$BUILD_DIR/libtolvex_upto_index.a" -lz -lm -ldl

INPUTS=(
  "ecoli|$DATA_DIR/dna/Ecoli536_NC_008253.fna.gz|-dna"
  "chrx70M|$DATA_DIR/dna/Hsapiens_GRCh37_chrX_first70M.fa.gz|-dna"
  "uniprot20000|$DATA_DIR/protein/uniprot_20000_mmseqs2DB.fa.gz|-protein"
)
selected="${BENCH_INPUTS:-ecoli chrx70M uniprot20000}"

measure() {  # label, command...: prints wall seconds and peak resident MB
  local label=$1
  shift
  /usr/bin/time -f "%e %M" -o "$SCRATCH/time" "$@" > /dev/null
  read -r seconds kbytes < "$SCRATCH/time"
  printf '%-14s %-10s %8.2f s %9.1f MB\n' "$name" "$label" "$seconds" "$(echo "$kbytes/1024" | bc -l)"
}

printf '%-14s %-10s %10s %12s\n' input sort wall peak
for entry in "${INPUTS[@]}"; do
  IFS='|' read -r name file alphabet <<< "$entry"
  case " $selected " in *" $name "*) ;; *) continue ;; esac
  measure linear "$BUILD_DIR/tolvexbuild" -db "$file" $alphabet -pl -allout -indexname "$SCRATCH/lin"
  measure bucketsort "$SCRATCH/bucketsortbuild" -db "$file" $alphabet -pl -allout -indexname "$SCRATCH/bucket"
  for t in suf lcp llv bwt bck sti1 skp prj; do
    cmp -s "$SCRATCH/lin.$t" "$SCRATCH/bucket.$t" || echo "  $name: $t differs between the sorts"
  done
done
