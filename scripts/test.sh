#!/usr/bin/env bash
# Installs the build dependencies, then builds and runs every test twice: in a Release build and
# in a build with AddressSanitizer and UndefinedBehaviorSanitizer. Every option the run relies on
# is set here, so that values cached by an earlier configuration (e.g. the tests switched off by
# scripts/build-and-example.sh) do not carry over, and a run that finds no test fails.
# Tests that need whole genomes read them from $TOLVEX_DATA_DIR, else from ../shared/data beside
# the source tree, and are reported as skipped when neither exists.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
for config in release sanitize; do
  if [ "$config" = release ]; then
    flags=(-DCMAKE_BUILD_TYPE=Release -DTOLVEX_SANITIZE=OFF)
  else
    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVEX_SANITIZE=ON)
  fi
  cmake -S . -B "build/$config" "${flags[@]}" -DTOLVEX_TESTS=ON
  cmake --build "build/$config" -j"$jobs"
  ASAN_OPTIONS=detect_leaks=1 ctest --test-dir "build/$config" --output-on-failure --no-tests=error \
    -j"$jobs"
done
