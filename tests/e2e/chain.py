#!/usr/bin/env python3
# Chaining end to end: tolvex -l N -pp chain ... on a small collection with planted gapped
# copies. The best global chain score is compared with a dynamic program over the plain match
# output; -outprefix writes one chain file per chain with its "# args=" line (numbering goes on
# across the groups of -withinborders), -silent writes only headers; threading turns the chain
# of each sequence pair into one supermatch.
import glob
import os
import random
import re
import subprocess
import sys

from checks import start
build, work = start()

tolvexbuild = os.path.join(build, "tolvexbuild")
tolvex = os.path.join(build, "tolvex")
failures = 0


def run(args, status=0):
    result = subprocess.run(args, capture_output=True, text=True)
    if result.returncode != status:
        raise SystemExit("%s ended with %d: %s" % (" ".join(args), result.returncode, result.stderr))
    return result


def check(condition, what):
    global failures
    if not condition:
        failures += 1
        print("FAILED: " + what)


rng = random.Random(7)
def dna(n):
    return "".join(rng.choice("acgt") for _ in range(n))


def mutate(s):
    # A copy of s with a point change every 40 symbols, so copies break into chained pieces.
    out = list(s)
    for i in range(35, len(out), 40):
        out[i] = "acgt"[("acgt".index(out[i]) + 1) % 4]
    return "".join(out)


base = [dna(400), dna(300)]
sequences = [base[0] + dna(50), dna(60) + mutate(base[0]), base[1] + dna(30), mutate(base[1])]
fasta = os.path.join(work, "planted.fna")
with open(fasta, "w") as f:
    for k, s in enumerate(sequences):
        f.write(">seq%d\n%s\n" % (k, s))
index = os.path.join(work, "pl")
run([tolvexbuild, "-db", fasta, "-dna", "-pl", "-allout", "-indexname", index])
starts = []
position = 0
for s in sequences:
    starts.append(position)
    position += len(s) + 1


def matches_of(output):
    found = []
    for line in output.splitlines():
        if line.startswith("#") or not line.strip():
            continue
        w = line.split()
        l1, s1, r1, l2, s2, r2 = int(w[0]), int(w[1]), int(w[2]), int(w[4]), int(w[5]), int(w[6])
        found.append((starts[s1] + r1, l1, starts[s2] + r2, l2, s1, s2))
    return found


def best_global(ms):
    # Highest weight sum of a chain strictly increasing in both instances.
    ms = sorted(ms, key=lambda m: m[2])
    best = [0] * len(ms)
    for i, m in enumerate(ms):
        best[i] = m[1] + m[3]
        for j in range(i):
            p = ms[j]
            if p[0] + p[1] - 1 < m[0] and p[2] + p[3] - 1 < m[2]:
                best[i] = max(best[i], best[j] + m[1] + m[3])
    return max(best) if best else 0


plain = run([tolvex, "-l", "12", index]).stdout
ms = matches_of(plain)
check(len(ms) >= 10, "planted copies give matches: %d" % len(ms))

chained = run([tolvex, "-l", "12", "-pp", "chain", "global", index]).stdout
headers = re.findall(r"^# chain (\d+): length (\d+) score (-?\d+)$", chained, re.M)
check(len(headers) >= 1, "a global chain is written")
for number, length, score in headers:
    check(int(score) == best_global(ms), "global chain score %s against %d" % (score, best_global(ms)))
chainlines = [l for l in chained.splitlines() if not l.startswith("#")]
check(set(chainlines) <= set(plain.splitlines()), "chain lines are match lines of the run")
check(len(chainlines) == sum(int(h[1]) for h in headers), "one match line per chain member")

# -withinborders: one best chain per sequence pair, files numbered on across the groups.
pairs = sorted(set((m[4], m[5]) for m in ms))
prefix = os.path.join(work, "ch")
result = run([tolvex, "-l", "12", "-pp", "chain", "global", "withinborders", "outprefix", prefix,
              index])
check("# chain" not in result.stdout, "with outprefix no chain goes to standard output")
files = sorted(glob.glob(prefix + "-*.chain"), key=lambda n: int(n.rsplit("-", 1)[1].split(".")[0]))
numbers = [int(n.rsplit("-", 1)[1].split(".")[0]) for n in files]
check(numbers == list(range(len(files))), "chain files numbered 0.. without gaps: %s" % numbers)
check(len(files) >= len(pairs), "at least one chain file per sequence pair")
groupbest = {p: best_global([m for m in ms if (m[4], m[5]) == p]) for p in pairs}
seen = set()
for k, name in enumerate(files):
    lines = open(name).read().splitlines()
    check(lines[0].startswith("# args=-l 12 "), name + " starts with its args line")
    header = re.match(r"# chain (\d+): length (\d+) score (-?\d+)$", lines[1])
    check(header is not None and int(header.group(1)) == k, name + " header numbered %d" % k)
    members = matches_of("\n".join(lines[2:]))
    check(len(members) == int(header.group(2)), name + " holds its chain")
    pair = (members[0][4], members[0][5])
    check(all((m[4], m[5]) == pair for m in members), name + " stays within one sequence pair")
    check(int(header.group(3)) == groupbest[pair], name + " has the best score of its pair")
    seen.add(pair)
check(seen == set(pairs), "every sequence pair has its chain file")

silent = run([tolvex, "-l", "12", "-pp", "chain", "local", "2b", "silent", index]).stdout
check(all(l.startswith("#") for l in silent.splitlines()), "silent writes only comment lines")
check(re.search(r"^# chain 0: length \d+ score \d+$", silent, re.M) is not None, "silent header")

local = run([tolvex, "-l", "12", "-pp", "chain", "local", "v", "maxgap", "50", index], status=1)
check("option local must be positive number" in local.stderr, "local takes v as its count")
weighted = run([tolvex, "-l", "12", "-pp", "chain", "global", "gc", "wf", "0.5", index]).stdout
check(re.search(r"^# chain 0: length \d+ score -?\d+$", weighted, re.M) is not None,
      "gap-cost chain with a weight factor")

# Threading per sequence pair: the planted copy of each pair becomes one supermatch whose
# distance counts the point changes in the gaps between the chained pieces (pieces shorter than
# the minimal length at the ends are not part of it).
threaded = run([tolvex, "-l", "12", "-pp", "chain", "global", "withinborders", "thread",
                index]).stdout
supermatches = [l.split() for l in threaded.splitlines() if not l.startswith("#")]
check([(w[0], w[1], w[2], w[4], w[5], w[6], w[7]) for w in supermatches]
      == [("395", "0", "0", "395", "1", "60", "9"), ("300", "2", "0", "300", "3", "0", "7")],
      "threaded supermatches: %s" % supermatches)
check("# sumgapdistance=9\n" in threaded and "# sumgapdistance=7\n" in threaded,
      "gap distances of the threads")
strict = run([tolvex, "-l", "12", "-pp", "chain", "global", "withinborders", "thread",
              "maxerror1", "1", index]).stdout
check(all(l.startswith("#") for l in strict.splitlines()), "1 percent of errors drops both")
check("# sumgapdistance=4 > 3 = allowederrors1 (after 3 of 9 gaps)\n" in strict,
      "the first thread stops at its fourth gap")
crossing = run([tolvex, "-l", "12", "-pp", "chain", "global", "thread", index], status=1)
check("chain consists of matches which occur in different sequences" in crossing.stderr,
      "threading a chain across sequences fails: " + crossing.stderr)

# The first pair again with the copy as query file, and in an index built with it as query
# file: instance 2 is read from the query sequences (gap distance 9 again, not the database).
with open(os.path.join(work, "db.fa"), "w") as f:
    f.write(">seq0\n%s\n" % sequences[0])
query = os.path.join(work, "q.fa")
with open(query, "w") as f:
    f.write(">seq1\n%s\n" % sequences[1])
run([tolvexbuild, "-db", os.path.join(work, "db.fa"), "-dna", "-pl", "-allout", "-indexname",
     os.path.join(work, "db")])
run([tolvexbuild, "-db", os.path.join(work, "db.fa"), "-q", query, "-dna", "-pl", "-allout",
     "-indexname", os.path.join(work, "dbq")])
for args in [["-q", query, "-pp", "chain", "global", "thread", os.path.join(work, "db")],
             ["-pp", "chain", "global", "withinborders", "thread", os.path.join(work, "dbq")]]:
    out = run([tolvex, "-l", "12"] + args).stdout
    lines = [l.split() for l in out.splitlines() if not l.startswith("#")]
    check([(w[0], w[2], w[4], w[6], w[7]) for w in lines] == [("395", "0", "395", "60", "9")],
          "threading against query sequences %s: %s" % (args[0], lines))

refused = run([tolvex, "-l", "12", "-pp", "chain", "global", "gc", "wf", "inf", index], status=1)
check(refused.stderr == "%s: argument \"inf\" of option -wf must be positive number\n" % tolvex
      or refused.stderr.endswith("argument \"inf\" of option -wf must be positive number\n"),
      "infinite weight factor refused: " + refused.stderr)
if failures:
    sys.exit(1)
print("chain: all checks passed")
