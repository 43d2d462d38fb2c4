#!/usr/bin/env python3
# tolvexpick -best n end to end on random DNA with planted copies (many of equal length, so
# equal E-values), reverse complemented copies and a tandem run (whose repeats contain each
# other): without -sort it writes what tolvex -best n writes, the n matches of smallest E-value
# best first, for n from 1 to beyond the number of matches; with -sort the first n matches in
# the sort order. The help of tolvexpick says both.
import os
import random

from checks import check, fasta, matchlines, randomdna, reversecomplement, run, start, summary
build, work = start()
tolvexbuild = os.path.join(build, "tolvexbuild")
tolvex = os.path.join(build, "tolvex")
tolvexpick = os.path.join(build, "tolvexpick")


def texts(seed):
    """Three random sequences with copies of pieces of 12 to 30 symbols (several copies of each,
    some reverse complemented) and one tandem run of a short unit."""
    rng = random.Random(seed)

    sequences = [list(randomdna(rng, rng.randrange(400, 800))) for _ in range(3)]
    for _ in range(8):
        piece = randomdna(rng, rng.randrange(12, 31))
        for _ in range(rng.randrange(2, 4)):
            copy = reversecomplement(piece) if rng.random() < 0.3 else piece
            target = sequences[rng.randrange(3)]
            p = rng.randrange(len(target) - len(copy))
            target[p:p + len(copy)] = copy
    target = sequences[rng.randrange(3)]
    p = rng.randrange(len(target) - 60)
    target[p:p + 60] = randomdna(rng, rng.randrange(3, 6)) * 20
    return ["".join(s) for s in sequences]


ties = False
for seed in range(4):
    index = os.path.join(work, "db%d" % seed)
    fasta(index + ".fa", texts(seed))
    run([tolvexbuild, "-db", index + ".fa", "-dna", "-pl", "3", "-allout", "-indexname", index])
    for number, options in enumerate((["-l", "12"], ["-l", "12", "-d", "-p"],
                                      ["-l", "14", "-absolute"])):
        what = "seed %d %s" % (seed, " ".join(options))
        output = run([tolvex] + options + [index])
        matchfile = "%s.%d.match" % (index, number)
        with open(matchfile, "w") as out:
            out.write(output)
        lines = matchlines(output)
        pickoptions = ["-absolute"] if "-absolute" in options else []
        evalues = [line.split()[-3] for line in lines]
        ties |= len(set(evalues)) < len(evalues)
        for count in sorted({1, 2, 3, 5, 8, 13, len(lines) - 1, len(lines), len(lines) + 4}):
            if count < 1:
                continue
            best = matchlines(run([tolvex] + options + ["-best", str(count), index]))
            picked = matchlines(run([tolvexpick] + pickoptions + ["-best", str(count), matchfile]))
            check(picked == best, "%s: tolvexpick -best %d writes\n  %s\nand tolvex -best %d\n  %s"
                  % (what, count, "\n  ".join(picked), count, "\n  ".join(best)))
        for mode in ("ld", "ea", "ia"):
            ordered = matchlines(run([tolvexpick] + pickoptions + ["-sort", mode, matchfile]))
            for count in (1, 4, len(ordered) + 1):
                picked = matchlines(run([tolvexpick] + pickoptions +
                                        ["-sort", mode, "-best", str(count), matchfile]))
                check(picked == ordered[:count], "%s: -sort %s -best %d: not the first %d"
                      % (what, mode, count, count))

check(ties, "no two matches of equal E-value")
# The data holds matches contained in others (the tandem run), which tolvexpick removes without
# -best, as tolvex -best n keeps them.
contained = False
for seed in range(4):
    matchfile = os.path.join(work, "db%d.0.match" % seed)
    whole = len(matchlines(open(matchfile).read()))
    contained |= len(matchlines(run([tolvexpick, matchfile]))) < whole
check(contained, "no match file holds a match contained in another")

helptext = run([tolvexpick, "-help"])
check("without -sort the n matches with the smallest" in helptext and
      "with -sort the first n matches in that order" in helptext,
      "tolvexpick -help does not say what -best keeps:\n" + helptext)

summary()
