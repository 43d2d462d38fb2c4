#!/usr/bin/env bash
# Installs the build dependencies, builds Tolvex in Release and runs the main job on the bundled
# example: an index of examples/example.fna, kept in build/example/, then its maximal repeats of
# length at least 20.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DTOLVEX_TESTS=OFF
cmake --build build/release -j"$(nproc)"
mkdir -p build/example
./build/release/tolvexbuild -db examples/example.fna -dna -pl -allout -indexname build/example/example
./build/release/tolvex -l 20 build/example/example
cat <<'EOF'

The index of the example is in build/example/ (example.prj, example.suf, ...). Try next, e.g.:
  ./build/release/tolvex -l 20 -s build/example/example   # the repeats with their alignments
  ./build/release/tolvexseqlist build/example/example     # the indexed sequences
EOF
