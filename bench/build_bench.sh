#!/usr/bin/env bash
# Index construction benchmark: wall time and peak memory of `tolvexbuild -suf`,
# `tolvexbuild -pl -allout` and the peer (libdivsufsort's divsufsort64 on the same symbol text,
# through bench/divsufsort_driver.c), side by side in one run, with the ratios to the peer.
#
# Usage: bench/build_bench.sh [BUILD_DIR] [DATA_DIR] [SCRATCH_DIR]
#   BUILD_DIR    a Release build directory holding tolvexbuild (default: ./build-release)
#   DATA_DIR     the shared data directory (default: ../shared/data beside the project)
#   SCRATCH_DIR  where indexes and synthetic inputs go (default: a new directory under /tmp,
#                removed at the end)
# BENCH_INPUTS selects inputs by name (blank-separated), e.g. BENCH_INPUTS="ecoli chrx70M";
# BENCH_REPEAT (default 3) is the number of runs of each command, of which the fastest counts.
# Needs libdivsufsort-dev (divsufsort64) and GNU time (/usr/bin/time).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="$(cd "${1:-$ROOT/build-release}" && pwd)"
DATA_DIR="$(cd "${2:-$ROOT/../shared/data}" && pwd)"
BUILDER="$BUILD_DIR/tolvexbuild"
[ -x "$BUILDER" ] || { echo "no tolvexbuild in $BUILD_DIR" >&2; exit 1; }
if [ -n "${3:-}" ]; then
  SCRATCH="$3"
  mkdir -p "$SCRATCH"
else
  SCRATCH="$(mktemp -d /tmp/tolvexbench.XXXXXX)"
  trap 'rm -rf "$SCRATCH"' EXIT
fi

DRIVER="$SCRATCH/divsufsort_driver"
cc -O2 -Wall -Wextra -I/usr/include/x86_64-linux-gnu -o "$DRIVER" \
  "$ROOT/bench/divsufsort_driver.c" -ldivsufsort64

ECOLI="$DATA_DIR/dna/Ecoli536_NC_008253.fna.gz"

# Synthetic worst cases of a comparison-based sort.
make_twice() {  # a genome followed by itself, as one sequence
  local seq
  seq="$(zcat "$ECOLI" | grep -v '^>' | tr -d '\n\r')"
  { echo ">Ecoli536 followed by itself"; printf '%s%s' "$seq" "$seq" | fold -w 80; echo; } \
    > "$SCRATCH/ecoli_twice.fa"
}
make_onesymbol() {  # 10^6 copies of one symbol, raw text
  head -c 1000000 /dev/zero | tr '\0' 'a' > "$SCRATCH/onesymbol.txt"
}
make_period3() {  # a period-3 repeat of 3*10^6 symbols
  { echo ">period 3"; head -c 3000000 /dev/zero | tr '\0' 'x' | sed 's/xxx/acg/g' | fold -w 80;
    echo; } > "$SCRATCH/period3.fa"
}

# name | input file | alphabet options | prefix length option of -allout (raw text has no
# automatic prefix length)
INPUTS=(
  "ecoli|$ECOLI|-dna|-pl"
  "saureus4|$DATA_DIR/dna/Saureus_4strains.fa.gz|-dna|-pl"
  "chrx70M|$DATA_DIR/dna/Hsapiens_GRCh37_chrX_first70M.fa.gz|-dna|-pl"
  "uniprot20000|$DATA_DIR/protein/uniprot_20000_mmseqs2DB.fa.gz|-protein|-pl"
  "ecoli_twice|$SCRATCH/ecoli_twice.fa|-dna|-pl"
  "onesymbol_raw|$SCRATCH/onesymbol.txt||-pl 1"
  "period3|$SCRATCH/period3.fa|-dna|-pl"
)

selected() {
  [ -z "${BENCH_INPUTS:-}" ] && return 0
  local want
  for want in $BENCH_INPUTS; do [ "$want" = "$1" ] && return 0; done
  return 1
}

# Runs a command BENCH_REPEAT times (default 3) under GNU time; sets WALL (the smallest wall
# time, seconds: the figure least disturbed by other load) and PEAKMB (the largest maximum
# resident set, MB). The command must remove or overwrite its own output between runs.
measure() {
  local out="$SCRATCH/time.out" run wall peakkb
  WALL=""
  PEAKKB=0
  for ((run = 0; run < ${BENCH_REPEAT:-3}; run++)); do
    [ -n "${CLEANUP:-}" ] && rm -f $CLEANUP
    /usr/bin/time -f "%e %M" -o "$out" "$@" > "$SCRATCH/cmd.out"
    read -r wall peakkb < "$out"
    if [ -z "$WALL" ] || awk -v a="$wall" -v b="$WALL" 'BEGIN { exit !(a < b) }'; then
      WALL=$wall
      cp "$SCRATCH/cmd.out" "$SCRATCH/best.out"
    fi
    [ "$peakkb" -gt "$PEAKKB" ] && PEAKKB=$peakkb
  done
  PEAKMB=$(awk -v k="$PEAKKB" 'BEGIN { printf "%.1f", k / 1024 }')
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
persymbol() { awk -v m="$1" -v n="$2" 'BEGIN { if (n > 0) printf "%.2f", m * 1048576 / n; else print "-" }'; }

echo "# tolvexbuild: $BUILDER"
echo "# $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, load: $(cut -d' ' -f1-3 /proc/loadavg)," \
  "fastest of ${BENCH_REPEAT:-3} runs"
echo
echo "| input | n | -suf s | -suf MB | -allout s | -allout MB | -allout B/symbol | peer s | peer sort s | peer MB | -suf/peer | -allout/peer |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|"
for entry in "${INPUTS[@]}"; do
  IFS='|' read -r name file alpha plopt <<< "$entry"
  selected "$name" || continue
  case "$name" in
    ecoli_twice) make_twice ;;
    onesymbol_raw) make_onesymbol ;;
    period3) make_period3 ;;
  esac
  idx="$SCRATCH/$name"
  # The symbol text for the peer (not timed).
  "$BUILDER" -db "$file" $alpha -tis -indexname "$idx.text" > /dev/null
  n=$(stat -c %s "$idx.text.tis")

  CLEANUP="$idx.suf.*" measure "$BUILDER" -db "$file" $alpha -suf -indexname "$idx.suf"
  suft=$WALL; sufm=$PEAKMB
  rm -f "$idx".suf.*
  CLEANUP="$idx.all.*" measure "$BUILDER" -db "$file" $alpha $plopt -allout -indexname "$idx.all"
  allt=$WALL; allm=$PEAKMB
  rm -f "$idx".all.*
  CLEANUP="$idx.peer.sa" measure "$DRIVER" "$idx.text.tis" "$idx.peer.sa"
  peert=$WALL; peerm=$PEAKMB
  peersort=$(sed -n 's/.*sort=\([0-9.]*\).*/\1/p' "$SCRATCH/best.out")
  rm -f "$idx".text.* "$idx.peer.sa"

  echo "| $name | $n | $suft | $sufm | $allt | $allm | $(persymbol "$allm" "$n") | $peert | $peersort | $peerm | $(ratio "$suft" "$peert") | $(ratio "$allt" "$peert") |"
  case "$name" in
    ecoli_twice|onesymbol_raw|period3) rm -f "$file" ;;
  esac
done
