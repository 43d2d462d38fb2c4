#!/usr/bin/env bash
# One small query against a large index, where opening the index is most of the work: tolvex with
# one 36-base read (-complete -h 2 -d -p, and -complete -d -p) and with one 1 kb query
# (-l 20 -d -p) against the first 17,718,942 bp of human chromosome X (the length of C. elegans
# chromosome X) and against 250 Mbp of random DNA, each index built with -pl -allout. Wall time
# and peak resident memory of each run with the index in the page cache (fastest of REPEAT runs,
# the largest peak), and with the index pages dropped first (dropcache.c, one run).
#
# Usage: bench/opening_bench.sh [BUILD_DIR [DATA_DIR [SCRATCH_DIR]]]
#   BUILD_DIR    a Release build directory holding tolvex and tolvexbuild (default: build)
#   DATA_DIR     the shared data directory (default: ../shared/data beside the project)
#   SCRATCH_DIR  where the indexes are built and kept (default: a new temporary folder)
# Environment: BASELINE  another build directory whose tolvex runs the same commands on the same
#                        indexes beside this build (e.g. one built from an older commit);
#              REPEAT    runs per command (default 5); BENCH_INPUTS  "chrx17M random250M" or
#                        a part of it.
# Needs GNU time (/usr/bin/time), python3 and a C compiler for dropcache.c.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
data=$(cd "${2:-$here/../shared/data}" && pwd)
scratch=${3:-$(mktemp -d)}
mkdir -p "$scratch"
scratch=$(cd "$scratch" && pwd)
repeat=${REPEAT:-5}
inputs=${BENCH_INPUTS:-chrx17M random250M}
baseline=${BASELINE:-}
[ -z "$baseline" ] || baseline=$(cd "$baseline" && pwd)
for tool in "$build/tolvex" "$build/tolvexbuild" /usr/bin/time; do
  [ -x "$tool" ] || { echo "missing $tool" >&2; exit 1; }
done
cc -O2 -o "$scratch/dropcache" "$here/bench/dropcache.c"

# The genome of an input as one Fasta record.
makegenome() {
  case "$1" in
    chrx17M)
      # The reader stops early: gzip ends by the broken pipe.
      { gzip -dc "$data/dna/Hsapiens_GRCh37_chrX_first70M.fa.gz" || true; } | python3 -c '
import sys
sys.stdin.readline()
need, seq = 17718942, []
for line in sys.stdin:
    seq.append(line.strip())
    need -= len(seq[-1])
    if need <= 0:
        break
text = "".join(seq)[:17718942]
sys.stdout.write(">chrX_17M\n" + "\n".join(text[i:i + 60] for i in range(0, len(text), 60)) + "\n")'
      ;;
    random250M)
      python3 -c '
import random, sys
rng = random.Random(11)
sys.stdout.write(">random250M\n")
for _ in range(250000000 // 60000):
    block = "".join(rng.choices("acgt", k=60000))
    sys.stdout.write("\n".join(block[i:i + 60] for i in range(0, 60000, 60)) + "\n")'
      ;;
  esac
}

# The queries: a 36-base read taken from the middle of the genome, the same read with two
# substitutions, and 1 kb from elsewhere with one substitution in every 50 bases.
makequeries() {  # genome fasta, folder
  python3 - "$1" "$2" <<'PY'
import sys
genome, folder = sys.argv[1], sys.argv[2]
with open(genome) as f:
    f.readline()
    text = "".join(line.strip() for line in f)
middle = len(text) // 2
while any(c not in "acgtACGT" for c in text[middle:middle + 1000]):
    middle += 1000
read = text[middle:middle + 36]
changed = lambda c: {"a": "c", "c": "g", "g": "t", "t": "a"}[c.lower()]
mutated = read[:10] + changed(read[10]) + read[11:25] + changed(read[25]) + read[26:]
block = text[middle + 5000:middle + 6000]
query = "".join(changed(c) if i % 50 == 25 else c for i, c in enumerate(block))
for name, seq in (("r", read), ("rmut", mutated), ("q", query)):
    with open("%s/%s.fa" % (folder, name), "w") as out:
        out.write(">%s\n%s\n" % (name, seq))
PY
}

# Runs a command REPEAT times: "seconds peakMB" of the fastest run and the largest peak; the
# output of the last run is kept in $scratch/out.
measure() {
  local best="" peak=0 line seconds kb
  for _ in $(seq "$repeat"); do
    line=$(/usr/bin/time -f "%e %M" "$@" 2>&1 >"$scratch/out" | tail -n 1)
    seconds=${line% *}
    kb=${line#* }
    if [ -z "$best" ] || python3 -c "import sys; sys.exit(0 if $seconds < $best else 1)"; then
      best=$seconds
    fi
    [ "$kb" -gt "$peak" ] && peak=$kb
  done
  echo "$best $(python3 -c "print('%.1f' % ($peak / 1024))")"
}

coldrun() {  # tolvex, index, arguments...: one run after dropping the index pages
  local tolvex=$1 index=$2
  shift 2
  "$scratch/dropcache" "$index".*
  /usr/bin/time -f "%e" "$tolvex" "$@" "$index" 2>&1 >/dev/null | tail -n 1
}

printf '%-11s %-26s %22s %22s %s\n' input run "baseline s / MB" "this build s / MB" "same output"
for input in $inputs; do
  index=$scratch/$input
  if [ ! -f "$index.prj" ]; then
    makegenome "$input" >"$scratch/$input.fa"
    "$build/tolvexbuild" -db "$scratch/$input.fa" -dna -pl -allout -indexname "$index" >/dev/null
    makequeries "$scratch/$input.fa" "$scratch"
    mkdir -p "$scratch/$input.queries"
    mv "$scratch"/r.fa "$scratch"/rmut.fa "$scratch"/q.fa "$scratch/$input.queries/"
    rm -f "$scratch/$input.fa"
  fi
  queries=$scratch/$input.queries
  while IFS='|' read -r label args; do
    # shellcheck disable=SC2086
    ours=$(measure "$build/tolvex" $args "$index")
    cp "$scratch/out" "$scratch/out.ours"
    theirs="-"
    same="-"
    if [ -n "$baseline" ]; then
      # shellcheck disable=SC2086
      theirs=$(measure "$baseline/tolvex" $args "$index")
      if diff <(grep -v '^#' "$scratch/out") <(grep -v '^#' "$scratch/out.ours") >/dev/null; then
        same=yes
      else
        same=NO
      fi
    fi
    printf '%-11s %-26s %22s %22s %s\n' "$input" "$label" "$theirs" "$ours" "$same"
  done <<EOF
read -complete -h 2 -d -p|-q $queries/rmut.fa -complete -h 2 -d -p
read -complete -d -p|-q $queries/r.fa -complete -d -p
1 kb -l 20 -d -p|-q $queries/q.fa -l 20 -d -p
EOF
  # shellcheck disable=SC2086
  cold=$(coldrun "$build/tolvex" "$index" -q "$queries/r.fa" -complete)
  coldbase="-"
  [ -z "$baseline" ] || coldbase=$(coldrun "$baseline/tolvex" "$index" -q "$queries/r.fa" -complete)
  printf '%-11s %-26s %22s %22s\n' "$input" "read -complete, cold cache" "$coldbase" "$cold"
done
