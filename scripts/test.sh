#!/usr/bin/env bash
# Installs the build dependencies, then builds and runs every test twice: in a Release build and
# in a build with AddressSanitizer and UndefinedBehaviorSanitizer. Every option the run relies on
# is set here, so that values cached by an earlier configuration (e.g. the tests switched off by
# scripts/build-and-example.sh) do not carry over, and a run that finds no test fails.
# Tests that need whole genomes read them from $TOLVEX_DATA_DIR, else from ../shared/data beside
# the source tree, and are reported as skipped when neither exists. After each run the skipped
# tests are listed with the reason their output gives.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

# showskipped JUNITFILE: one line per test that did not run, with the reason from its output: the
# "skipped: ..." line of an end-to-end script, or the message under "FILE:LINE: Skipped" of a
# GoogleTest case.
showskipped() {
  awk '
    function unescape(s) {
      gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s); gsub(/&apos;/, "\047", s)
      gsub(/&amp;/, "\\&", s)
      return s
    }
    /<testcase name="/ {
      name = $0; sub(/.*<testcase name="/, "", name); sub(/".*/, "", name)
      skipped = /status="(notrun|disabled)"/; reason = ""; messagenext = 0
      next
    }
    !skipped { next }
    messagenext { messagenext = 0; if (reason == "" && $0 !~ /^\[/) reason = $0 }
    /: Skipped$/ { messagenext = 1 }
    /^[ \t]*(<system-out>)?skipped: / && reason == "" {
      reason = $0; sub(/^[ \t]*(<system-out>)?skipped: /, "", reason)
    }
    /<\/testcase>/ {
      lines[++count] = "  " unescape(name) ": " (reason == "" ? "no reason in its output" : unescape(reason))
      skipped = 0
    }
    END {
      if (count == 0) { print "No test was skipped."; exit }
      print count " test(s) skipped:"
      for (i = 1; i <= count; i++) print lines[i]
    }' "$1"
}

jobs=$(nproc)
for config in release sanitize; do
  if [ "$config" = release ]; then
    flags=(-DCMAKE_BUILD_TYPE=Release -DTOLVEX_SANITIZE=OFF)
  else
    flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVEX_SANITIZE=ON)
  fi
  cmake -S . -B "build/$config" "${flags[@]}" -DTOLVEX_TESTS=ON
  cmake --build "build/$config" -j"$jobs"
  junit=$PWD/build/$config/testresults.xml
  rm -f "$junit"
  status=0
  ASAN_OPTIONS=detect_leaks=1 ctest --test-dir "build/$config" --output-on-failure --no-tests=error \
    -j"$jobs" --output-junit "$junit" || status=$?
  [ -f "$junit" ] && showskipped "$junit"
  [ "$status" -eq 0 ] || exit "$status"
done
