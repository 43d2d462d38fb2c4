#!/usr/bin/env python3
# Counting the repeats of an index built with query files end to end: tolvexbuild -db D -q Q,
# then tolvex -l N -i against the match lines of tolvex -l N on small random DNA and protein
# texts with pieces shared between the two parts (and within each part, which neither run
# counts): the total and the count per length equal the lines listed.
import os
import random
from collections import Counter

from checks import check, fasta, run, start, summary
build, work = start()
tolvexbuild = os.path.join(build, "tolvexbuild")
tolvex = os.path.join(build, "tolvex")


def texts(seed, letters):
    """A database of two or three sequences and a query of one or two, sharing pieces of 8 to 40
    symbols (some of them several times), also within each part."""
    rng = random.Random(seed)

    def randomtext(length):
        return "".join(rng.choice(letters) for _ in range(length))

    database = [randomtext(rng.randrange(150, 400)) for _ in range(rng.randrange(2, 4))]
    query = [randomtext(rng.randrange(100, 300)) for _ in range(rng.randrange(1, 3))]
    for _ in range(rng.randrange(4, 10)):
        piece = randomtext(rng.randrange(8, 41))
        for part in rng.sample([database, database, query, query], rng.randrange(2, 4)):
            k = rng.randrange(len(part))
            p = rng.randrange(len(part[k]) + 1)
            part[k] = part[k][:p] + piece + part[k][p:]
    return database, query


def listedcounts(output):
    return Counter(int(line.split()[0]) for line in output.splitlines()
                   if not line.startswith("#"))


def countlines(output):
    """The total of "# all N" and the counts of the lines "# length count"."""
    lines = [line.split() for line in output.splitlines()
             if line.startswith("# ") and not line.startswith("# args=")]
    check(lines and lines[0][1] == "all", "-i output begins with its total: %s" % lines[:1])
    return int(lines[0][2]), Counter({int(f[1]): int(f[2]) for f in lines[1:]})


for seed in range(8):
    kind, letters = ("-protein", "ARNDCQEGHILKMFPSTWYV") if seed % 4 == 3 else ("-dna", "acgt")
    database, query = texts(seed, letters)
    index = os.path.join(work, "dbq%d" % seed)
    fasta(index + ".db.fa", database)
    fasta(index + ".q.fa", query)
    run([tolvexbuild, "-db", index + ".db.fa", "-q", index + ".q.fa", kind, "-pl", "-allout",
         "-indexname", index])
    for length in (2, 5, 8, 12, 20, 30, 60):
        listed = listedcounts(run([tolvex, "-l", str(length), index]))
        total, perlength = countlines(run([tolvex, "-l", str(length), "-i", index]))
        what = "seed %d -l %d" % (seed, length)
        check(total == sum(listed.values()), "%s: -i counts %d, %d lines listed"
              % (what, total, sum(listed.values())))
        check(perlength == listed, "%s: -i per length %s, listed %s"
              % (what, sorted(perlength.items()), sorted(listed.items())))
        if length == 8:
            check(total > 0, what + ": no pair across the parts")

summary()
