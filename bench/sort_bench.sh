#!/usr/bin/env bash
# The suffix sorts alone, without reading FASTA or writing tables: the linear-time sort (32-bit,
# 64-bit and 32-bit widened in place), its lcp values, and divsufsort64, on the symbol texts
# of the inputs of build_bench.sh (the .tis files of untimed tolvexbuild -tis runs).
#
# Usage: bench/sort_bench.sh [BUILD_DIR] [DATA_DIR]
#   BUILD_DIR  a Release build directory with tolvexbuild and libtolvex_upto_index.a
#              (default: ./build-release)
#   DATA_DIR   the shared data directory (default: ../shared/data beside the project)
# BENCH_INPUTS selects inputs by name (ecoli saureus4 chrx70M uniprot20000).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="$(cd "${1:-$ROOT/build-release}" && pwd)"
DATA_DIR="$(cd "${2:-$ROOT/../shared/data}" && pwd)"
SCRATCH="$(mktemp -d /tmp/tolvexsortbench.XXXXXX)"
trap 'rm -rf "$SCRATCH"' EXIT

g++ -std=c++20 -O2 -I"$ROOT/include" -I/usr/include/x86_64-linux-gnu -o "$SCRATCH/timing" \
  "$ROOT/bench/linearsort_timing.cpp" "$BUILD_DIR/libtolvex_upto_index.a" -lz -ldl -ldivsufsort64

INPUTS=(
  "ecoli|$DATA_DIR/dna/Ecoli536_NC_008253.fna.gz|-dna"
  "saureus4|$DATA_DIR/dna/Saureus_4strains.fa.gz|-dna"
  "chrx70M|$DATA_DIR/dna/Hsapiens_GRCh37_chrX_first70M.fa.gz|-dna"
  "uniprot20000|$DATA_DIR/protein/uniprot_20000_mmseqs2DB.fa.gz|-protein"
)
selected="${BENCH_INPUTS:-ecoli saureus4 chrx70M uniprot20000}"
for entry in "${INPUTS[@]}"; do
  IFS='|' read -r name file alphabet <<< "$entry"
  case " $selected " in *" $name "*) ;; *) continue ;; esac
  "$BUILD_DIR/tolvexbuild" -db "$file" $alphabet -tis -indexname "$SCRATCH/$name" > /dev/null
  printf '%-14s ' "$name"
  "$SCRATCH/timing" "$SCRATCH/$name.tis" special
  rm -f "$SCRATCH/$name".*
done
