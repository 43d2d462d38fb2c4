#!/usr/bin/env python3
# Query matching against near-identical copies end to end: an index of four copies of one random
# genome (a few substitutions, insertions and deletions each, one copy reverse complemented),
# built with prefix length 1 so that every bucket holds more rows than sti1 can address, and
# queries that are one of those copies and a copy of their own. tolvex -q -d -p at levels 2, 0
# and 5 gives exactly the maximal matches of a brute force on both strands: matches that run
# over thousands of symbols, most of them found at several rows.
import os
import random

from checks import check, fasta, mutate, reversecomplement, run, start, summary
build, work = start()
tolvexbuild = os.path.join(build, "tolvexbuild")
tolvex = os.path.join(build, "tolvex")
SEARCHLENGTH = 20


def commonlength(u, i, v, p):
    """The length of the common prefix of u[i:] and v[p:], compared in blocks."""
    length, block = 0, 256
    while block > 0:
        end = length + block
        if i + end <= len(u) and p + end <= len(v) and \
                u[i + length:i + end] == v[p + length:p + end]:
            length = end
        else:
            block //= 2
    return length


def brutematches(database, queries):
    """Every left-maximal pair of a query position (either strand) and a database position
    sharing at least SEARCHLENGTH symbols, as tolvex prints it: (length, database sequence,
    position, type, query sequence, query start on the forward strand)."""
    seeds = {}
    for s, sequence in enumerate(database):
        for p in range(len(sequence) - SEARCHLENGTH + 1):
            seeds.setdefault(sequence[p:p + SEARCHLENGTH], []).append((s, p))
    matches = set()
    for k, forward in enumerate(queries):
        for kind, query in (("D", forward), ("P", reversecomplement(forward))):
            for i in range(len(query) - SEARCHLENGTH + 1):
                for s, p in seeds.get(query[i:i + SEARCHLENGTH], []):
                    if i > 0 and p > 0 and query[i - 1] == database[s][p - 1]:
                        continue
                    length = commonlength(query, i, database[s], p)
                    start = i if kind == "D" else len(query) - i - length
                    matches.add((length, s, p, kind, k, start))
    return matches


def tolvexmatches(output):
    matches = set()
    for line in output.splitlines():
        if not line.startswith("#"):
            f = line.split()
            matches.add((int(f[0]), int(f[1]), int(f[2]), f[3], int(f[5]), int(f[6])))
    return matches


for seed in (1, 2, 3):
    rng = random.Random(seed)
    genome = "".join(rng.choice("acgt") for _ in range(3000 + rng.randrange(2000)))
    database = [mutate(rng, genome, 1 + rng.randrange(4)) for _ in range(4)]
    database[2] = reversecomplement(database[2])
    queries = [database[1], mutate(rng, genome, 3)]
    fasta(os.path.join(work, "db.fna"), database)
    fasta(os.path.join(work, "q.fna"), queries)
    index = os.path.join(work, "db")
    run([tolvexbuild, "-db", os.path.join(work, "db.fna"), "-dna", "-pl", "1", "-allout",
         "-indexname", index])
    expected = brutematches(database, queries)
    check(any(m[0] >= 1000 and m[3] == "D" for m in expected),
          "seed %d: long direct matches" % seed)
    check(any(m[0] >= 1000 and m[3] == "P" for m in expected),
          "seed %d: long palindromic matches" % seed)
    for level in ("2", "0", "5"):
        found = tolvexmatches(run([tolvex, "-q", os.path.join(work, "q.fna"), "-qspeedup", level,
                                   "-d", "-p", "-l", str(SEARCHLENGTH), index]))
        check(found == expected, "seed %d level %s: %d matches only found, %d only expected"
              % (seed, level, len(found - expected), len(expected - found)))
summary()
