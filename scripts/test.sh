#!/usr/bin/env bash
# Installs the build dependencies, then builds and runs every test twice: in a Release build and
# in a build with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
for config in release sanitize; do
  if [ "$config" = release ]; then
    flags=(-DCMAKE_BUILD_TYPE=Release)
  else
    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVEX_SANITIZE=ON)
  fi
  cmake -S . -B "build/$config" "${flags[@]}"
  cmake --build "build/$config" -j"$jobs"
  ASAN_OPTIONS=detect_leaks=1 ctest --test-dir "build/$config" --output-on-failure -j"$jobs"
done
