#!/bin/bash
# Complete matches, in two parts.
# reads: read mapping by complete matches: tolvex -q reads -complete -h 2 -d -p side by side
#   with the peer bowtie -f -v 2 -a (Debian's bowtie: every hit with at most 2 mismatches) on
#   100,000 simulated 36-base reads (seeded; 0, 1 or 2 substitutions; half of them reverse
#   complemented) against a genome; wall time and peak memory (/usr/bin/time -v) of each run,
#   the index builds (tolvexbuild -pl -allout, bowtie-build) timed apart, and the hits of both
#   compared.
# lowcomplexity: the same read mapping on two generated genomes of low complexity (80 % A/T with
#   about 2 % of it in (AT)n tracts of 100 to 1,000 bp with 3 % point changes; 81 % A/T with
#   short microsatellites and runs of A or T between its stretches), reads of 36 to 50 bases
#   drawn from each with 0, 1 or 2 substitutions, half of them reverse complemented, in several
#   numbers; tolvex, BASELINE (an earlier tolvex, when given) and bowtie side by side.
# bestmode: best mode (-e 100b, -h 100b) through the index against -online, on an index of the
#   first PREFIX symbols of the genome, for queries that no error count below their length
#   finds (100 and 60 wildcards) and for a random query of 100 symbols; wall time and peak
#   memory of each run and whether both routes report the same matches; with BASELINE also the
#   indexed runs of that tolvex binary (an earlier build) for before/after figures.
#
# Usage: bench/complete_bench.sh [BUILD_DIR [DATA_DIR]]
#   BUILD_DIR  build directory holding tolvex and tolvexbuild (default: build)
#   DATA_DIR   the shared data directory (default: ../shared/data beside the project)
# Environment: BENCH_PARTS  the parts to run (default: "reads bestmode"; also "lowcomplexity")
#              GENOMES  space-separated file names under DATA_DIR/dna (default: the E. coli
#                       genome); READS (default 100000), READLENGTH (default 36), SEED (default 1)
#              PREFIX   symbols of the bestmode index (default 394030)
#              BASELINE a tolvex binary timed beside BUILD_DIR's (bestmode, lowcomplexity)
#              LOWLENGTH symbols of each generated genome (default 20000000), LOWREADS the
#                       numbers of reads (default "5000 100000"), LOWKINDS the genomes
#                       (default "tracts microsatellites")
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
data=$(cd "${2:-$here/../shared/data}" && pwd)
reads=${READS:-100000}
readlength=${READLENGTH:-36}
seed=${SEED:-1}
parts=${BENCH_PARTS:-reads bestmode}
prefix=${PREFIX:-394030}
baseline=${BASELINE:-}
lowlength=${LOWLENGTH:-20000000}
lowreads=${LOWREADS:-5000 100000}
lowkinds=${LOWKINDS:-tracts microsatellites}
genomes=${GENOMES:-Ecoli536_NC_008253.fna.gz}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

wants() { [[ " $parts " == *" $1 "* ]]; }

for tool in "$build/tolvex" "$build/tolvexbuild" /usr/bin/time $baseline; do
  [ -x "$tool" ] || { echo "missing $tool" >&2; exit 1; }
done
command -v python3 > /dev/null || { echo "missing python3" >&2; exit 1; }
if wants reads || wants lowcomplexity; then
  for tool in bowtie bowtie-build; do
    command -v "$tool" > /dev/null || { echo "missing $tool (apt-get install bowtie)" >&2; exit 1; }
  done
fi

# Runs a command with its output to $2 and prints "seconds peakKB".
measure() {
  local log=$1 out=$2
  shift 2
  /usr/bin/time -v -o "$log" "$@" > "$out" 2> "$log.err"
  local wall mem
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$log")
  mem=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$log")
  echo "$(echo "$wall" | awk -F: '{s=0; for (i=1;i<=NF;i++) s=s*60+$i; printf "%.2f", s}') $mem"
}

# The first record of a genome with the plain header ">ref" (bowtie names the reference by its
# first word); with a second argument only that many symbols of it.
firstrecord() {
  zcat -f "$1" | awk -v limit="${2:-0}" '
    /^>/ {n++; if (n == 1) print ">ref"; next}
    n == 1 && limit == 0 {print; next}
    n == 1 && taken < limit {line = substr($0, 1, limit - taken); taken += length(line); print line}'
}

# simulatereads FASTA OUT COUNT MINLENGTH MAXLENGTH SEED: reads of MINLENGTH to MAXLENGTH bases
# from uniform starts without N, with 0, 1 or 2 substitutions at distinct positions, half of them
# reverse complemented (Python's random with the seed).
simulatereads() {
  python3 - "$@" <<'EOF'
import random, sys
fasta, out = sys.argv[1], sys.argv[2]
count, shortest, longest, seed = (int(a) for a in sys.argv[3:7])
genome = "".join(line.strip() for line in open(fasta) if not line.startswith(">")).upper()
rand = random.Random(seed)
complement = str.maketrans("ACGT", "TGCA")
with open(out, "w") as reads:
    written = 0
    while written < count:
        length = shortest if shortest == longest else rand.randint(shortest, longest)
        start = rand.randrange(len(genome) - length + 1)
        read = list(genome[start:start + length])
        if any(c not in "ACGT" for c in read):
            continue
        for position in rand.sample(range(length), rand.randrange(3)):
            read[position] = rand.choice([c for c in "ACGT" if c != read[position]])
        read = "".join(read)
        if rand.randrange(2):
            read = read.translate(complement)[::-1]
        reads.write(">r%d\n%s\n" % (written, read))
        written += 1
EOF
}

# hitsof TOLVEXOUT BOWTIEOUT: the hits of both as sorted (read number, strand, position) lines in
# $work/t.hits and $work/b.hits: a direct complete match is bowtie's '+', a palindromic one its
# '-'; both give the leftmost position on the forward strand.
hitsof() {
  awk '!/^#/ {print $6, ($4 == "D" ? "+" : "-"), $3}' "$1" | sort > "$work/t.hits"
  awk -F'\t' '{sub(/^r/, "", $1); print $1, $2, $4}' "$2" | sort > "$work/b.hits"
}

readspart() {
printf "%-28s %9s | %-16s | %-16s | %-22s | %-22s | %-15s | %s\n" genome length \
  "tolvexbuild s/MB" "bowtie-build s/MB" "tolvex s / MB / hits" "bowtie s / MB / hits" \
  "ratios (t, mem)" "same hits"
for genome in $genomes; do
  name=${genome%%.*}
  fasta=$work/$name.fa
  firstrecord "$data/dna/$genome" > "$fasta"
  simulatereads "$fasta" "$work/reads.fa" "$reads" "$readlength" "$readlength" "$seed"
  length=$(grep -v '^>' "$fasta" | tr -d '\n\r' | wc -c)
  read -r tbs tbm < <(measure "$work/tbuild.log" /dev/null \
    "$build/tolvexbuild" -db "$fasta" -dna -pl -allout -indexname "$work/$name")
  read -r bbs bbm < <(measure "$work/bbuild.log" /dev/null bowtie-build -q "$fasta" "$work/bt")
  read -r ts tm < <(measure "$work/tolvex.log" "$work/tolvex.out" \
    "$build/tolvex" -q "$work/reads.fa" -complete -h 2 -d -p "$work/$name")
  read -r bs bm < <(measure "$work/bowtie.log" "$work/bowtie.out" \
    bowtie -f -v 2 -a "$work/bt" "$work/reads.fa")
  hitsof "$work/tolvex.out" "$work/bowtie.out"
  th=$(wc -l < "$work/t.hits")
  bh=$(wc -l < "$work/b.hits")
  same=$(comm -12 "$work/t.hits" "$work/b.hits" | wc -l)
  printf "%-28s %9s | %7s %8.1f | %7s %8.1f | %6s %7.1f %8s | %6s %7.1f %8s | %5.2f %5.2f | %s\n" \
    "$name" "$length" "$tbs" "$(echo "$tbm / 1024" | bc -l)" "$bbs" "$(echo "$bbm / 1024" | bc -l)" \
    "$ts" "$(echo "$tm / 1024" | bc -l)" "$th" "$bs" "$(echo "$bm / 1024" | bc -l)" "$bh" \
    "$(echo "$ts / $bs" | bc -l)" "$(echo "$tm / $bm" | bc -l)" \
    "$([ "$same" = "$th" ] && [ "$same" = "$bh" ] && echo yes || echo "no ($same common)")"
done
}

# lowcomplexitygenome LENGTH SEED: the genome with tracts, one line on stdout: 80 % A/T; after
# each stretch of 1,000 to 40,000 random symbols, with probability 0.43, an (AT)n tract of 100 to
# 1,000 bp with 3 % point changes (about 2 % of the genome).
lowcomplexitygenome() {
  python3 - "$@" <<'EOF'
import random, sys
length, seed = int(sys.argv[1]), int(sys.argv[2])
rand = random.Random(seed)
pieces, total = [], 0
while total < length:
    if rand.random() < 0.43:
        tract = list(("AT" * 501)[:rand.randint(100, 1000)])
        for i in range(len(tract)):
            if rand.random() < 0.03:
                tract[i] = rand.choice("ACGT".replace(tract[i], ""))
        piece = "".join(tract)
    else:
        piece = "".join(rand.choices("ACGT", weights=[40, 10, 10, 40],
                                     k=rand.randint(1000, 40000)))
    pieces.append(piece)
    total += len(piece)
print("".join(pieces)[:length])
EOF
}

# microsatellitegenome LENGTH SEED: the AT-rich genome with microsatellites, one line on stdout:
# stretches of 1,000 to 5,000 symbols of 76 % A/T, each followed by 500 to 3,000 symbols of
# pieces: with probability 0.25 an (AT)n or (TA)n of 4 to 15 units (1 in 500 of them 20 to 300
# units) with 1 % point changes, 0.35 a run of A or T of 8 to 25 with 3 % point changes, 0.15 a
# short unit (AAT, TTA, ATT, AAAT, TTTA, TAA) repeated 3 to 12 times with 3 % point changes, else
# 20 to 150 symbols of 92 % A/T; about 81 % A/T in all.
microsatellitegenome() {
  python3 - "$@" <<'EOF'
import random, sys
length, seed = int(sys.argv[1]), int(sys.argv[2])
rand = random.Random(seed)
def mutate(s, rate):
    s = list(s)
    for i in range(len(s)):
        if rand.random() < rate:
            s[i] = rand.choice("ACGT".replace(s[i], ""))
    return "".join(s)
def background(n, at):
    return "".join(rand.choices("ACGT", weights=[at, 1 - at, 1 - at, at], k=n))
pieces, total = [], 0
while total < length:
    stretch = background(rand.randint(1000, 5000), 0.76)
    pieces.append(stretch)
    total += len(stretch)
    wanted, made = rand.randint(500, 3000), 0
    while made < wanted:
        r = rand.random()
        if r < 0.25:
            units = rand.randint(4, 15) if rand.random() > 0.002 else rand.randint(20, 300)
            piece = mutate(rand.choice(["AT", "TA"]) * units, 0.01)
        elif r < 0.60:
            piece = mutate(rand.choice("AT") * rand.randint(8, 25), 0.03)
        elif r < 0.75:
            unit = rand.choice(["AAT", "TTA", "ATT", "AAAT", "TTTA", "TAA"])
            piece = mutate(unit * rand.randint(3, 12), 0.03)
        else:
            piece = background(rand.randint(20, 150), 0.92)
        pieces.append(piece)
        made += len(piece)
    total += made
print("".join(pieces)[:length])
EOF
}

lowcomplexitypart() {
  for kind in $lowkinds; do
    lowcomplexitykind "$kind"
  done
}

# lowcomplexitykind KIND: the reads of the generated genome of KIND (tracts or microsatellites).
lowcomplexitykind() {
  local fasta=$work/lowcomplexity.fa
  if [ "$1" = tracts ]; then
    lowcomplexitygenome "$lowlength" "$seed"
  else
    microsatellitegenome "$lowlength" "$seed"
  fi | { echo ">ref"; fold -w 80; } > "$fasta"
  read -r tbs tbm < <(measure "$work/tbuild.log" /dev/null \
    "$build/tolvexbuild" -db "$fasta" -dna -pl -allout -indexname "$work/low")
  read -r bbs bbm < <(measure "$work/bbuild.log" /dev/null bowtie-build -q "$fasta" "$work/bt")
  echo "genome with $1 of $lowlength symbols: tolvexbuild $tbs s / $((tbm / 1024)) MB," \
    "bowtie-build $bbs s / $((bbm / 1024)) MB"
  printf "%7s | %-24s | %-16s | %-24s | %-11s | %s\n" reads "tolvex s / MB / hits" \
    "baseline s / MB" "bowtie s / MB / hits" "ratio t mem" "same hits"
  for count in $lowreads; do
    simulatereads "$fasta" "$work/reads.fa" "$count" 36 50 "$seed"
    local args=(-q "$work/reads.fa" -complete -h 2 -d -p "$work/low")
    local base="-"
    if [ -n "$baseline" ]; then
      read -r as am < <(measure "$work/base.log" /dev/null "$baseline" "${args[@]}")
      base="$as / $((am / 1024))"
    fi
    read -r ts tm < <(measure "$work/tolvex.log" "$work/tolvex.out" "$build/tolvex" "${args[@]}")
    read -r bs bm < <(measure "$work/bowtie.log" "$work/bowtie.out" \
      bowtie -f -v 2 -a "$work/bt" "$work/reads.fa")
    hitsof "$work/tolvex.out" "$work/bowtie.out"
    local th bh same
    th=$(wc -l < "$work/t.hits")
    bh=$(wc -l < "$work/b.hits")
    same=$(comm -12 "$work/t.hits" "$work/b.hits" | wc -l)
    printf "%7s | %-24s | %-16s | %-24s | %-11s | %s\n" "$count" \
      "$ts / $((tm / 1024)) / $th" "$base" "$bs / $((bm / 1024)) / $bh" \
      "$(awk -v a="$ts" -v b="$bs" -v c="$tm" -v d="$bm" 'BEGIN {printf "%.2f %.2f", a / b, c / d}')" \
      "$([ "$same" = "$th" ] && [ "$same" = "$bh" ] && echo yes || echo "no ($same common)")"
    rm -f "$work/tolvex.out" "$work/bowtie.out"
  done
}

bestmodepart() {
printf "%-22s %8s | %-18s | %-15s | %-15s | %-15s | %6s | %s\n" genome n run \
  "baseline s / MB" "indexed s / MB" "online s / MB" "ratio" "same matches"
for genome in $genomes; do
  name=${genome%%.*}
  fasta=$work/$name.prefix.fa
  firstrecord "$data/dna/$genome" "$prefix" > "$fasta"
  n=$(grep -v '^>' "$fasta" | tr -d '\n\r' | wc -c)
  "$build/tolvexbuild" -db "$fasta" -dna -pl -allout -indexname "$work/$name.prefix" > /dev/null
  printf ">n100\n%s\n" "$(printf 'N%.0s' $(seq 100))" > "$work/n100.fa"
  printf ">n60\n%s\n" "$(printf 'N%.0s' $(seq 60))" > "$work/n60.fa"
  python3 -c 'import random, sys; r = random.Random(int(sys.argv[1]));
print(">random100\n" + "".join(r.choice("ACGT") for _ in range(100)))' "$seed" \
    > "$work/random100.fa"
  for run in "n100 -e 100b" "n60 -h 100b" "random100 -e 100b" "random100 -h 100b"; do
    read -r query option value <<< "$run"
    args=(-q "$work/$query.fa" -complete "$option" "$value")
    base="-"
    if [ -n "$baseline" ]; then
      read -r bs bm < <(measure "$work/base.log" /dev/null \
        "$baseline" "${args[@]}" "$work/$name.prefix")
      base="$bs / $((bm / 1024))"
    fi
    read -r is im < <(measure "$work/indexed.log" "$work/indexed.out" \
      "$build/tolvex" "${args[@]}" "$work/$name.prefix")
    read -r os om < <(measure "$work/online.log" "$work/online.out" \
      "$build/tolvex" "${args[@]}" -online "$work/$name.prefix")
    grep -v '^#' "$work/indexed.out" | sort > "$work/indexed.lines" || true
    grep -v '^#' "$work/online.out" | sort > "$work/online.lines" || true
    printf "%-22s %8s | %-18s | %-15s | %-15s | %-15s | %6s | %s (%d lines)\n" "$name" "$n" \
      "$run" "$base" "$is / $((im / 1024))" "$os / $((om / 1024))" \
      "$(awk -v a="$is" -v b="$os" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "-"}')" \
      "$(cmp -s "$work/indexed.lines" "$work/online.lines" && echo yes || echo no)" \
      "$(wc -l < "$work/indexed.lines")"
  done
done
}

if wants reads; then
  readspart
fi
if wants lowcomplexity; then
  lowcomplexitypart
fi
if wants bestmode; then
  bestmodepart
fi
