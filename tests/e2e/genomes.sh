#!/bin/bash
# The whole E. coli 536 genome as FASTA, GenBank and EMBL (each gzip-compressed) through
# tolvexbuild: the three indexes hold the same 4,938,920 symbols, and tolvexseqlist shows each
# file's own description. The whole genomes are not in the repository: they are read from
# $TOLVEX_DATA_DIR, else from GENOME_DIR (../shared/data beside the source tree); without them
# the script reports itself skipped (exit status 77).
# Usage: genomes.sh BUILD_DIR FIXTURE_DIR E2E_DIR GENOME_DIR
set -u
bin=$1
genomes=${TOLVEX_DATA_DIR:-$4}
declare -A files=(
  [fasta]="dna/Ecoli536_NC_008253.fna.gz"
  [genbank]="genbank/Ecoli536_NC_008253_seqret.gb.gz"
  [embl]="embl/Ecoli536_NC_008253_seqret.embl.gz"
)
skip() {
  echo "skipped: whole-genome data not found: $1; set TOLVEX_DATA_DIR to the data folder (see tests/data/README.md)"
  exit 77
}
[ -d "$genomes" ] || skip "$genomes is no folder"
for format in fasta genbank embl; do
  [ -f "$genomes/${files[$format]}" ] || skip "$genomes/${files[$format]} does not exist"
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

declare -A descriptions=(
  [fasta]="gi|110640213|ref|NC_008253.1| Escherichia coli 536, complete genome"
  [genbank]="NC_008253.1 Escherichia coli 536, complete genome."
  [embl]="NC_008253; Escherichia coli 536, complete genome"
)
for format in fasta genbank embl; do
  if ! "$bin/tolvexbuild" -db "$genomes/${files[$format]}" -dna -tis -indexname "$work/$format" \
      >"$work/build.txt" 2>&1; then
    fail "$format: tolvexbuild: $(cat "$work/build.txt")"
    continue
  fi
  listed=$("$bin/tolvexseqlist" "$work/$format" 2>&1)
  [ "$listed" = "0 4938920 ${descriptions[$format]}" ] || fail "$format: tolvexseqlist: $listed"
done
for format in genbank embl; do
  cmp -s "$work/fasta.tis" "$work/$format.tis" || fail "$format: sequence differs from the FASTA file's"
done

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "all genome checks passed"
