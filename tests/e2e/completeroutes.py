#!/usr/bin/env python3
# Complete matches of queries with wildcards end to end, the indexed route against -online:
# queries of wildcards only (up to 100 of them) and queries mixing wildcards with pieces of the
# database (a database with and one without runs of wildcards), -h and -e with plain counts,
# percentages (p) and best mode (b), both strands (in best mode also queries whose smallest
# count is m-1 or 0, at the ends of the bisection's range). Both routes give the same matches,
# or refuse the same query with the same message: a count of the query's length or more
# ("threshold=...") is no search, and in best mode a query whose smallest count is its length
# has no match. A percentage allows floor(m*i/100) errors: -h 6p on reads of 36 allows 2
# mismatches.
import os
import random
import subprocess

from checks import check, fasta, randomdna, run, start, substituted, summary
build, work = start()
tolvexbuild = os.path.join(build, "tolvexbuild")
tolvex = os.path.join(build, "tolvex")
rng = random.Random(100)


def outcome(args):
    """Exit status, the message without the program name, and the sorted match lines."""
    result = subprocess.run(args, capture_output=True, text=True)
    message = result.stderr.replace(tolvex + ": ", "").strip()
    lines = sorted(line for line in result.stdout.splitlines() if not line.startswith("#"))
    return result.returncode, message, lines


def bothroutes(index, queryfile, options):
    indexed = outcome([tolvex, "-q", queryfile, "-complete", "-d", "-p"] + options + [index])
    online = outcome([tolvex, "-q", queryfile, "-complete", "-d", "-p", "-online"] + options +
                     [index])
    check(indexed == online, "%s %s: indexed %s, online %s" % (
        os.path.basename(queryfile), " ".join(options), indexed[:2] + (len(indexed[2]),),
        online[:2] + (len(online[2]),)))
    return indexed


plain = [randomdna(rng, 500), randomdna(rng, 300), randomdna(rng, 400)]
withwildcards = [plain[0][:200] + "n" * 30 + plain[0][200:], plain[1][:120] + "nnnnacgtnnnn" +
                 plain[1][120:], plain[2]]
indexes = []
for name, sequences in (("plain", plain), ("wildcards", withwildcards)):
    index = os.path.join(work, name)
    fasta(index + ".fa", sequences)
    run([tolvexbuild, "-db", index + ".fa", "-dna", "-pl", "3", "-allout", "-indexname", index])
    indexes.append(index)

queries = {
    "n4": "n" * 4, "n20": "n" * 20, "n40": "n" * 40,
    # Where the split search meets every position of the database with its parts of one
    # symbol: a scan of the database replaces it, in best mode the online evaluation.
    "n100": "n" * 100,
    "mixed": "acgtnnnn" + plain[2][100:116],
    "ends": "nn" + plain[0][300:320] + "nnn",
    "inner": plain[1][100:120] + "nnnnacgtnnnn",
    "middle": plain[2][200:210] + "n" + plain[2][211:240],
    # Best counts at the end of the bisection's range: m-1 for one symbol after wildcards, 0
    # for one symbol (shorter than the prefix length).
    "onesymbol": "nnnn" + plain[2][50], "single": plain[1][10],
}
smallestcount = {"onesymbol": 4, "single": 0}
for name, text in queries.items():
    queryfile = os.path.join(work, name + ".fa")
    fasta(queryfile, [text])
    m = len(text)
    for index in indexes:
        for distance in ("-h", "-e"):
            for value in ("100b", "50b", "10b", "100p", "50p", "10p", "3", str(m)):
                status, message, lines = bothroutes(index, queryfile, [distance, value])
                count = m * int(value[:-1]) // 100 if value[-1] in "bp" else int(value)
                if value[-1] != "b" and count >= m:
                    check(status == 1 and message == "threshold=%d>=%d=patternlen not allowed"
                          % (count, m), "%s %s %s: not refused: %s" % (name, distance, value,
                                                                       message))
                if name in smallestcount and value == "100b" and index == indexes[0]:
                    counts = {abs(int(line.split()[7])) for line in lines}
                    check(counts == {smallestcount[name]}, "%s %s %s: counts %s" % (
                        name, distance, value, sorted(counts)))
                if set(text) == {"n"} and (distance == "-e" or index == indexes[0]):
                    # A wildcard matches no symbol, and no wildcard of the database: every
                    # position lies at m errors, which is no occurrence.
                    check(not lines, "%s %s %s: %d matches" % (name, distance, value, len(lines)))

# The count of a percentage: floor(m * i / 100). A read of 36 symbols with 2 mismatches is found
# with -h 6p (2 allowed), one with 3 is not.
read = plain[0][50:86]


database = [plain[0], randomdna(rng, 40) + substituted(read, {5, 20}) + randomdna(rng, 40),
            randomdna(rng, 40) + substituted(read, {3, 15, 30}) + randomdna(rng, 40)]
index = os.path.join(work, "reads")
fasta(index + ".fa", database)
run([tolvexbuild, "-db", index + ".fa", "-dna", "-pl", "3", "-allout", "-indexname", index])
readfile = os.path.join(work, "read.fa")
fasta(readfile, [read])
status, message, lines = bothroutes(index, readfile, ["-h", "6p"])
distances = sorted(int(line.split()[7]) for line in lines if line.split()[3] == "D")
mismatches = [sum(a != b for a, b in zip(read, s[p:p + 36]))
              for s in database for p in range(len(s) - 35)]
expected = sorted(-k for k in mismatches if k <= 2)
check(distances == expected and -2 in distances and 3 in mismatches,
      "-h 6p on a read of 36: distances %s, expected %s" % (distances, expected))

summary()
