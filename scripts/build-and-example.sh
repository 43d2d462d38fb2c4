#!/usr/bin/env bash
# Installs the build dependencies, builds Tolvex in Release and runs the main job on the bundled
# example: an index of examples/example.fna, then its maximal repeats of length at least 20.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DTOLVEX_TESTS=OFF
cmake --build build/release -j"$(nproc)"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
./build/release/tolvexbuild -db examples/example.fna -dna -pl -allout -indexname "$out/example"
./build/release/tolvex -l 20 "$out/example"
