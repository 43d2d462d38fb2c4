#!/usr/bin/env python3
# A minimal length that no instance can reach ends the search at once, with the output of a
# search that finds nothing. Random DNA whose longest sequence (L symbols) occurs twice, with a
# few substitutions: -l L finds that pair (with -h and -e), -l L+1 finds nothing, and with -q
# the same at the length of the longest query. Each run with -l beyond every sequence (or every
# query) is compared with the same run given a selection bundle that keeps every match of the
# length (a bundle sees every match, so that run searches in full): the same "# args=" line
# (less -selfun), legend, verbose lines, XML, counts, no-match regions, clusters and their
# files. The search does not run: the space it holds does not grow with the error count, as the
# extension of every seed made it grow.
import os
import random
import subprocess

from checks import check, fasta, matchlines, randomdna, run, start, substituted, summary
build, work = start()
tolvexbuild = os.path.join(build, "tolvexbuild")
tolvex = os.path.join(build, "tolvex")
bundle = os.path.join(build, "plugins", "selbundleminimal.so")  # keeps matches longer than 30
rng = random.Random(2271)


longest = randomdna(rng, 400)
sequences = [randomdna(rng, 300), longest, randomdna(rng, 250),
             substituted(longest, {70, 200, 333}), randomdna(rng, 120)]
L = len(longest)
index = os.path.join(work, "db")
fasta(index + ".fa", sequences)
run([tolvexbuild, "-db", index + ".fa", "-dna", "-pl", "3", "-allout", "-indexname", index])
queries = [longest[50:250], randomdna(rng, 150)]
queryfile = os.path.join(work, "q.fa")
fasta(queryfile, queries)
Q = max(len(q) for q in queries)

# At the boundary: the pair of the two copies of the longest sequence has length L (3
# substitutions); the query of Q symbols occurs in both copies (2 substitutions in the second).
pair = ["%d" % L, "1", "0", "D", "%d" % L, "3", "0"]
whole = [[str(Q), "1", "50", "D", str(Q), "0", "0"], [str(Q), "3", "50", "D", str(Q), "0", "0"]]
for options, sign in ((["-h", "4"], -1), (["-e", "4"], 1), (["-e", "4", "-allmax"], 1)):
    what = " ".join(options)
    found = matchlines(run([tolvex, "-l", str(L)] + options + [index]))
    check([line.split()[:8] for line in found] == [pair + [str(3 * sign)]],
          "-l %d %s: %s" % (L, what, found))
    check(not matchlines(run([tolvex, "-l", str(L + 1)] + options + [index])),
          "-l %d %s finds a match" % (L + 1, what))
    if "-allmax" not in options:
        found = [line.split()[:8] for line in
                 matchlines(run([tolvex, "-q", queryfile, "-l", str(Q)] + options + [index]))]
        check(whole[0] + ["0"] in found and whole[1] + [str(2 * sign)] in found,
              "-q -l %d %s: %s" % (Q, what, found))
    check(not matchlines(run([tolvex, "-q", queryfile, "-l", str(Q + 1)] + options + [index])),
          "-q -l %d %s finds a match" % (Q + 1, what))


def normalized(text, prefix):
    """The text less -selfun and the space peak (which differs), the prefix named P."""
    lines = [line.replace("-selfun " + bundle + " ", "").replace(prefix, "P")
             for line in text.splitlines() if "overall space peak" not in line]
    return "\n".join(lines)


def outcome(options, prefix):
    """Standard output, status and the files named from the prefix, normalized."""
    result = subprocess.run([tolvex] + [word.replace("PREFIX", prefix) for word in options],
                            capture_output=True, text=True)
    files = {}
    for name in sorted(os.listdir(work)):
        path = os.path.join(work, name)
        if path.startswith(prefix):
            with open(path) as handle:
                files[path.replace(prefix, "P")] = normalized(handle.read(), prefix)
            os.remove(path)
    return result.returncode, normalized(result.stdout, prefix), result.stderr, files


unreachable = [
    ["-l", str(L + 1), "-e", "30"], ["-l", str(L + 1), "-h", "30"],
    ["-l", str(L + 1), "-e", "30", "-allmax", "-d", "-p"], ["-l", str(L + 1), "-e", "30", "-v"],
    ["-l", str(L + 1), "-exdrop", "5", "-seedlength", "8"], ["-l", str(L + 1), "-d", "-p", "-v"],
    ["-l", str(L + 1), "-e", "30", "-i"], ["-l", str(L + 1), "-e", "30", "-s", "xml"],
    ["-l", str(L + 1), "-e", "30", "-best", "5", "-v"],
    ["-l", str(L + 1), "-e", "30", "-dbnomatch", "50"],
    ["-l", str(L + 1), "-e", "30", "-dbmaskmatch", "x"],
    ["-l", str(L + 1), "-e", "30", "-dbcluster", "50", "50", "PREFIX", "-s"],
    ["-l", str(L + 1), "-e", "30", "-pp", "chain", "global", "outprefix", "PREFIX"],
    ["-l", str(L + 1), "-e", "30", "-pp", "tolvexgroup", "erate", "5", "outprefix", "PREFIX"],
    ["-l", str(L + 1), "-supermax"], ["-l", str(L + 1), "-tandem"],
    ["-l", str(L + 1), "-e", "30", "-q", queryfile, "-d", "-p", "-v"],
    ["-l", str(Q + 1), "-e", "30", "-q", queryfile, "-d", "-p", "-v"],
    ["-l", str(Q + 1), "-h", "30", "-q", queryfile, "-online"],
    ["-l", str(Q + 1), "-e", "30", "-q", queryfile, "-qspeedup", "3", "-v"],
    ["-l", str(Q + 1), "-e", "30", "-q", queryfile, "-qnomatch", "20"],
    ["-l", str(Q + 1), "-e", "30", "-q", queryfile, "-qmaskmatch", "x"],
    ["-l", str(Q + 1), "-q", queryfile, "-mum"],
]
for number, options in enumerate(unreachable):
    prefix = os.path.join(work, "run%d" % number)
    shortcut = outcome(options + [index], prefix)
    full = outcome(options[:2] + ["-selfun", bundle] + options[2:] + [index], prefix)
    check(shortcut == full, "%s:\n%s\n  against the full search:\n%s" % (
        " ".join(options), shortcut, full))
    check(shortcut[0] == 0, "%s: status %d, %s" % (" ".join(options), shortcut[0], shortcut[2]))


# The space a run holds, read from its -v line: the same for edit and hamming distance when the
# search does not run, while extending every seed with up to 300 (130, 150) differences needs the
# space of their fronts (300 x 300 cells).
def spacepeak(options):
    for line in run([tolvex, "-v"] + options + [index]).splitlines():
        if "overall space peak" in line:
            return line
    return None


for options in (["-l", str(L + 1), "-allmax"], ["-l", str(L + 1), "-q", queryfile],
                ["-l", str(Q + 1), "-q", queryfile, "-online"]):
    distance = "300" if "-q" not in options else "150" if "-online" in options else "130"
    hamming = spacepeak(options + ["-h", distance])
    edit = spacepeak(options + ["-e", distance])
    check(edit == hamming, "%s -e %s: %s, with -h: %s" % (" ".join(options), distance, edit,
                                                         hamming))

summary()
