#!/usr/bin/env python3
# The online route against the indexed route end to end: tolvex -q Q with and without -online on
# small random DNA databases and queries with pieces of the database (mutated, reverse
# complemented): the same match lines byte for byte, E-values included, also where -evalue
# keeps only some of them; exact matches of both strands, hamming and edit-distance seed
# extensions of both strands (the best one of each seed, and all), X-drop extensions, and complete
# matches (exact, -h, -e, percentages, best mode) of queries shorter than, as long as and longer
# than the prefix length of the index.
import os
import random

from checks import (
    check, fasta, matchlines, mutate, randomdna, reversecomplement, run, start, summary)
build, work = start()
tolvexbuild = os.path.join(build, "tolvexbuild")
tolvex = os.path.join(build, "tolvex")


def texts(seed):
    """A database of three sequences and three queries holding pieces of it (some mutated, some
    reverse complemented) between random stretches."""
    rng = random.Random(seed)

    database = [randomdna(rng, rng.randrange(300, 900)) for _ in range(3)]
    queries = []
    for _ in range(3):
        query = randomdna(rng, rng.randrange(20, 80))
        for _ in range(3):
            s = rng.randrange(3)
            p = rng.randrange(len(database[s]) - 80)
            piece = mutate(rng, database[s][p:p + rng.randrange(20, 80)], rng.randrange(3))
            if rng.random() < 0.3:
                piece = reversecomplement(piece)
            query += piece + randomdna(rng, rng.randrange(5, 40))
        queries.append(query)
    return database, queries, rng


def compare(what, index, queryfile, options, expectlines=True):
    indexed = sorted(matchlines(run([tolvex] + options + ["-q", queryfile, index])))
    online = sorted(matchlines(run([tolvex] + options + ["-online", "-q", queryfile, index])))
    check(indexed == online, "%s %s: -online lines differ:\n  %s" % (
        what, " ".join(options), "\n  ".join(sorted(set(indexed) ^ set(online))[:6])))
    if expectlines:
        check(indexed, "%s %s: no match" % (what, " ".join(options)))
    return indexed


def evalues(lines):
    return sorted(float(line.split()[8]) for line in lines)


for seed in range(6):
    database, queries, rng = texts(seed)
    index = os.path.join(work, "db%d" % seed)
    queryfile = index + ".q.fa"
    fasta(index + ".fa", database)
    fasta(queryfile, queries)
    run([tolvexbuild, "-db", index + ".fa", "-dna", "-pl", "4", "-allout", "-indexname", index])
    what = "seed %d" % seed

    # Substring matches: exact on both strands, seed extensions, X-drop extensions.
    exact = compare(what, index, queryfile, ["-l", "15", "-d", "-p"])
    for options in (["-l", "20", "-h", "2"], ["-l", "16", "-h", "1"],
                    ["-l", "20", "-h", "2", "-allmax"], ["-l", "16", "-h", "1", "-d", "-p"],
                    ["-l", "16", "-e", "1", "-d", "-p"], ["-l", "24", "-e", "2", "-d", "-p"],
                    ["-l", "20", "-h", "2", "-allmax", "-d", "-p"],
                    ["-l", "20", "-e", "2", "-allmax", "-d", "-p"],
                    ["-l", "20", "-exdrop", "3", "-seedlength", "10", "-d", "-p"],
                    ["-l", "20", "-hxdrop", "3", "-seedlength", "10", "-d", "-p"]):
        compare(what, index, queryfile, options)
    # An E-value bound between the smallest and the largest E-value of the exact matches keeps
    # some of them on both routes.
    values = evalues(exact)
    bound = "%.2e" % values[len(values) // 2]
    kept = compare(what, index, queryfile, ["-l", "15", "-d", "-p", "-evalue", bound])
    check(0 < len(kept) < len(exact), "%s -evalue %s keeps %d of %d matches"
          % (what, bound, len(kept), len(exact)))
    compare(what, index, queryfile, ["-l", "20", "-h", "2", "-evalue", bound], False)

    # Complete matches: pieces of the database of 2 to 30 symbols around the prefix length 4,
    # some mutated, some reverse complemented, and the queries above.
    pieces = []
    for length in (2, 3, 4, 5, 6, 8, 12, 30):
        s = rng.randrange(3)
        p = rng.randrange(len(database[s]) - length)
        piece = database[s][p:p + length]
        if length > 4 and rng.random() < 0.5:
            piece = mutate(rng, piece, 1)
        pieces.append(reversecomplement(piece) if rng.random() < 0.3 else piece)
    for number, piece in enumerate(pieces):
        piecefile = "%s.piece%d.fa" % (index, number)
        fasta(piecefile, [piece])
        m = len(piece)
        for options in (["-h", "1"], ["-e", "1"], ["-h", "2"], ["-e", "2"], ["-h", "50p"],
                        ["-e", "50b"], ["-h", "50b"]):
            if options[1].endswith("b"):
                # Best mode searches with the smallest count that finds the query, at most
                # m * 50 // 100 (0 for the pieces that occur exactly, also below length 4).
                k = 0
            else:
                k = m * 50 // 100 if options[1].endswith("p") else int(options[1])
            if k >= m:
                continue  # refused by both routes (completeroutes.sh)
            compare("%s query %s" % (what, piece), index, piecefile,
                    ["-complete", "-d", "-p"] + options, False)
        if m >= 4:
            compare("%s query %s" % (what, piece), index, piecefile, ["-complete", "-d", "-p"],
                    False)
    for options in (["-h", "2"], ["-e", "3"], ["-e", "10p"], ["-h", "2", "-evalue", "1e-20"]):
        compare(what, index, queryfile, ["-complete", "-d", "-p"] + options, False)

summary()
