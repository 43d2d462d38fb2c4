#!/usr/bin/env bash
# Index construction with -maxdepth: wall time, peak resident memory and the builder's own
# accounted peak of `tolvexbuild -allout` with and without -maxdepth, on runs of one symbol, a
# short period, a long run inside an EMBL record and E. coli. Each -maxdepth build is checked
# to write every file byte for byte as the build without it.
#
# Usage: bench/maxdepth_bench.sh [BUILD_DIR] [DATA_DIR]
#   BUILD_DIR  a Release build directory holding tolvexbuild (default: ./build-release)
#   DATA_DIR   the shared data directory (default: ../shared/data beside the project)
# BASELINE=path/to/another/tolvexbuild adds its -maxdepth runs (e.g. of an older build), each
# stopped after TIMEOUT seconds (default 120). BENCH_INPUTS selects inputs by name.
# Needs GNU time (/usr/bin/time) and timeout.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="$(cd "${1:-$ROOT/build-release}" && pwd)"
DATA_DIR="$(cd "${2:-$ROOT/../shared/data}" && pwd)"
BUILDER="$BUILD_DIR/tolvexbuild"
[ -x "$BUILDER" ] || { echo "no tolvexbuild in $BUILD_DIR" >&2; exit 1; }
BASELINE="${BASELINE:-}"
TIMEOUT="${TIMEOUT:-120}"
SCRATCH="$(mktemp -d /tmp/tolvexmaxdepth.XXXXXX)"
trap 'rm -rf "$SCRATCH"' EXIT

fastaof() {  # name, text on standard input: one Fasta record, lines of 60
  echo ">$1"
  fold -w 60
  echo
}
run_of_a() {  # n symbols 'a'
  head -c "$1" /dev/zero | tr '\0' 'a'
}
run_of_a 100000 | fastaof run100k > "$SCRATCH/run100k.fna"
run_of_a 200000 | fastaof run200k > "$SCRATCH/run200k.fna"
python3 -c 'import sys; sys.stdout.write("acgttg" * 33334)' | fastaof period6 > "$SCRATCH/period6.fna"
# 2.25 million 'a' inserted after the first sequence line of an EMBL record, as EMBL lines.
zcat "$DATA_DIR/embl/U87107.embl.gz" | python3 -c '
import sys
lines = sys.stdin.read().split("\n")
sq = next(k for k, l in enumerate(lines) if l.startswith("SQ"))
n = 2250000
run = []
for j in range(0, n, 60):
    chunk = "a" * min(60, n - j)
    groups = " ".join(chunk[k:k + 10] for k in range(0, len(chunk), 10))
    run.append("     " + groups.ljust(66) + str(j + len(chunk)).rjust(10))
sys.stdout.write("\n".join(lines[:sq + 2] + run + lines[sq + 2:]))
' > "$SCRATCH/embl_run.embl"

# name | input | options of both builds | -maxdepth options
INPUTS=(
  "run100k|$SCRATCH/run100k.fna|-dna -pl 2|-maxdepth 2"
  "run200k|$SCRATCH/run200k.fna|-dna -pl 2|-maxdepth 2"
  "period6|$SCRATCH/period6.fna|-dna -pl 2|-maxdepth 2"
  "embl_run|$SCRATCH/embl_run.embl|-dna -pl 2|-maxdepth 2"
  "embl_run_auto|$SCRATCH/embl_run.embl|-dna -pl|-maxdepth"
  "ecoli|$DATA_DIR/dna/Ecoli536_NC_008253.fna.gz|-dna -pl|-maxdepth"
)

selected() {
  [ -z "${BENCH_INPUTS:-}" ] && return 0
  case " $BENCH_INPUTS " in *" $1 "*) return 0 ;; esac
  return 1
}

# Runs one build; prints "seconds MB accountedMB" or "timeout".
timed() {  # builder, index name, options...
  local builder="$1" name="$2"
  shift 2
  rm -f "$SCRATCH/$name".*
  if ! /usr/bin/time -f '%e %M' -o "$SCRATCH/time.txt" timeout "$TIMEOUT" \
      "$builder" "$@" -allout -v -indexname "$SCRATCH/$name" > "$SCRATCH/out.txt" 2>&1; then
    echo "timeout"
    return
  fi
  local accounted
  accounted="$(sed -n 's/^overall space peak: main=\([0-9.]*\) MB.*/\1/p' "$SCRATCH/out.txt")"
  read -r seconds kb < <(tail -1 "$SCRATCH/time.txt")
  python3 -c "print('%s %.1f %s' % ('$seconds', $kb / 1024, '$accounted'))"
}

printf '%-14s %9s | %-22s | %-22s | %s\n' input n "without: s MB acc.MB" \
  "-maxdepth: s MB acc.MB" "${BASELINE:+baseline -maxdepth s}"
for entry in "${INPUTS[@]}"; do
  IFS='|' read -r name input options deep <<< "$entry"
  selected "$name" || continue
  # shellcheck disable=SC2086
  without="$(timed "$BUILDER" plain -db "$input" $options)"
  n="$(sed -n 's/^totallength=//p' "$SCRATCH/plain.prj")"
  # shellcheck disable=SC2086
  with="$(timed "$BUILDER" deep -db "$input" $options $deep)"
  for file in "$SCRATCH"/plain.*; do
    suffix="${file##*/plain.}"
    cmp -s "$file" "$SCRATCH/deep.$suffix" || echo "$name: the $suffix files differ" >&2
  done
  baseline=""
  if [ -n "$BASELINE" ]; then
    # shellcheck disable=SC2086
    baseline="$(timed "$BASELINE" base -db "$input" $options $deep | cut -d' ' -f1)"
  fi
  printf '%-14s %9s | %-22s | %-22s | %s\n' "$name" "$n" "$without" "$with" "$baseline"
done
