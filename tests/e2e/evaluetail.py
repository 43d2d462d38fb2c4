#!/usr/bin/env python3
# E-values of matches with more than 120 differences end to end: complete matches of a random
# query of 220 symbols with up to 132 differences (about 40 percent identity) against a random
# database, on both routes. Their E-values follow the formula beyond its table of factors: not
# 0, growing with the distance, so that -evalue drops them as the least significant; a match
# file of them is read back by tolvexpick, also one whose E-values are beyond the range of a
# double and written as the largest one, "1.79e+308".
import math
import os
import random

from checks import check, fasta, matchlines, randomdna, run, start, summary
build, work = start()
tolvexbuild = os.path.join(build, "tolvexbuild")
tolvex = os.path.join(build, "tolvex")
tolvexpick = os.path.join(build, "tolvexpick")

rng = random.Random(132)


def columns(line):
    """Distance and E-value of a match line of a run with -q."""
    words = line.split()
    return int(words[7]), float(words[8])


index = os.path.join(work, "db")
fasta(index + ".fa", [randomdna(rng, 900), randomdna(rng, 600), randomdna(rng, 400)])
run([tolvexbuild, "-db", index + ".fa", "-dna", "-pl", "4", "-allout", "-indexname", index])
query = os.path.join(work, "q220.fa")
fasta(query, [randomdna(rng, 220)])

options = ["-q", query, "-complete", "-e", "132", "-d"]
online = run([tolvex] + options + ["-online", index])
lines = matchlines(online)
check(sorted(lines) == sorted(matchlines(run([tolvex] + options + [index]))),
      "-complete -e 132: the indexed and the online route differ")
values = sorted(columns(line) for line in lines)
check(any(distance > 120 for distance, _ in values),
      "-complete -e 132 finds no match of more than 120 differences (%d matches)" % len(values))
check(all(evalue > 0.0 for _, evalue in values),
      "E-values 0 at distances %s" % sorted(set(d for d, evalue in values if evalue == 0.0)))
# A complete match has the length of its query: the E-value grows with the distance.
check(all(d1 == d2 and e1 == e2 or d1 < d2 and e1 < e2
          for (d1, e1), (d2, e2) in zip(values, values[1:])),
      "E-values not growing with the distance: %s" % sorted(set(values)))

# -evalue keeps the most significant matches, those of the fewest differences.
evalues = sorted(set(evalue for _, evalue in values))
for bound in (1e-10, math.sqrt(evalues[len(evalues) // 2] * evalues[len(evalues) // 2 + 1])):
    kept = matchlines(run([tolvex] + options + ["-online", "-evalue", "%.3e" % bound, index]))
    check(sorted(kept) == sorted(line for line in lines if columns(line)[1] <= bound),
          "-evalue %.3e keeps %d matches" % (bound, len(kept)))

# The match file is read back: tolvexpick -evalue keeps what the run with that bound found.
matchfile = os.path.join(work, "all.match")
with open(matchfile, "w") as out:
    out.write(online)
bound = "%.3e" % math.sqrt(evalues[len(evalues) // 3] * evalues[len(evalues) // 3 + 1])
boundfile = os.path.join(work, "bound.match")
with open(boundfile, "w") as out:
    out.write(run([tolvex] + options + ["-online", "-evalue", bound, index]))
picked = matchlines(run([tolvexpick, "-evalue", bound, matchfile]))
check(picked and picked == matchlines(run([tolvexpick, boundfile])),
      "tolvexpick -evalue %s reads back other matches than tolvex -evalue %s" % (bound, bound))
check(set(matchlines(run([tolvexpick, matchfile]))) <= set(lines),
      "tolvexpick writes lines the match file does not hold")

# Beyond the range of a double: a query of 1300 symbols against a sequence of 250, with more than
# 1050 differences; the E-values are written as the largest one and read back.
fasta(index + ".short.fa", [randomdna(rng, 250)])
run([tolvexbuild, "-db", index + ".short.fa", "-dna", "-pl", "2", "-allout", "-indexname",
     index + ".short"])
longquery = os.path.join(work, "q1300.fa")
fasta(longquery, [randomdna(rng, 1300)])
output = run([tolvex, "-q", longquery, "-complete", "-e", "1110", "-online", index + ".short"])
lines = matchlines(output)
check(lines and all(line.split()[8] == "1.79e+308" for line in lines),
      "-complete -e 1110 on 1300 symbols: E-values %s"
      % sorted(set(line.split()[8] for line in lines)))
matchfile = os.path.join(work, "long.match")
with open(matchfile, "w") as out:
    out.write(output)
picked = matchlines(run([tolvexpick, "-sort", "ea", matchfile]))
check(picked and set(picked) <= set(lines), "tolvexpick does not read back the largest E-values")

summary()
