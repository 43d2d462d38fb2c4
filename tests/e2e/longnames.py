#!/usr/bin/env python3
# Names and words of 4,000 to 5,000 characters on the command lines of all programs: files that
# do not exist (names below and above the platform's path limit, and one name of a single
# component), index names, sequence, query, symbol-map, match and shared-object files, prefixes
# of output files, and option arguments. Each run ends with status 1 and one line on standard
# error that quotes the name visibly shortened (its start and end with "..." between) within
# the bound of the error-message buffer, never with "space for errormessage too small".
# Usage: longnames.py BUILD_DIR FIXTURE_DIR E2E_DIR
import os
import subprocess

from checks import check, run, start, summary
build, work = start()

os.chdir(work)
with open("small.fna", "w") as f:
    for i in range(3):
        f.write(">s%d\n%s\n" % (i, "acgtacgtttgacca"[i:] * 8))
with open("prot.fa", "w") as f:
    f.write(">p\nMKVLAAGLLWRSTQ\n")
run([os.path.join(build, "tolvexbuild"), "-db", "small.fna", "-dna", "-pl", "-allout",
     "-indexname", "idx"])
run([os.path.join(build, "tolvexbuild"), "-db", "prot.fa", "-protein", "-pl", "-allout",
     "-indexname", "prot"])
with open("m.match", "w") as f:
    f.write(run([os.path.join(build, "tolvex"), "-l", "8", "idx"]))

component = "d" * 200
below = os.path.join(work, "/".join([component] * 20), "file")   # below the path limit
above = os.path.join(work, "/".join([component] * 22), "file")   # beyond it
single = "n" * 4500                                              # one component
word = "w" * 4500
assert 4000 <= len(below) < 4096 < len(above) <= 5000

# A match file under a long name that exists: its first match line with the instances swapped,
# which gap bounds refuse.
swapped = os.path.join(work, "/".join([component] * 19), "swapped.match")
assert 3800 <= len(swapped) < 4096
os.makedirs(os.path.dirname(swapped))
with open("m.match") as f:
    lines = f.read().splitlines()
fields = next(line for line in lines if not line.startswith("#")).split()
with open(swapped, "w") as f:
    f.write(next(line for line in lines if line.startswith("# args=")) + "\n")
    f.write(" ".join(fields[4:7] + [fields[3]] + fields[0:3] + fields[7:]) + "\n")

# (program, arguments, the long name the message quotes)
cases = [
    ("tolvexbuild", ["-db", below, "-dna", "-pl", "-allout", "-indexname", "x"], below),
    ("tolvexbuild", ["-db", above, "-dna", "-pl", "-allout", "-indexname", "x"], above),
    ("tolvexbuild", ["-db", single, "-dna", "-pl", "-allout", "-indexname", "x"], single),
    ("tolvexbuild", ["-db", "small.fna", "-dna", "-pl", "-allout", "-indexname", below], below),
    ("tolvexbuild", ["-db", "small.fna", "-dna", "-pl", "-allout", "-indexname", single], single),
    ("tolvexbuild", ["-db", "small.fna", "-smap", below, "-pl", "-allout", "-indexname", "x"],
     below),
    ("tolvexbuild", ["-db", "small.fna", "-smap", single, "-pl", "-allout", "-indexname", "x"],
     single),
    ("tolvexbuild", ["-db", "small.fna", "-dna", "-pl", word, "-allout", "-indexname", "x"], word),
    ("tolvexframes", ["-db", below, "-indexname", "x"], below),
    ("tolvexframes", ["-db", "small.fna", "-smap", single, "-indexname", "x"], single),
    ("tolvexframes", ["-db", "small.fna", "-indexname", above], above),
    ("tolvexframes", ["-db", "small.fna", "-transnum", word, "-indexname", "x"], word),
    ("tolvex", ["-l", "20", below], below),
    ("tolvex", ["-l", "20", above], above),
    ("tolvex", ["-l", "20", single], single),
    ("tolvex", ["-l", "20", below + ".6fr"], below),
    ("tolvex", ["-q", below, "-l", "20", "idx"], below),
    ("tolvex", ["-q", single, "-l", "20", "idx"], single),
    ("tolvex", ["-q", "small.fna", "-complete", "-selfun", below, "idx"], below),
    ("tolvex", ["-l", "20", "-selfun", single, "idx"], single),
    ("tolvex", ["-q", "small.fna", "-complete", "tolvexmotif" + word, "idx"], word),
    ("tolvex", ["-q", "small.fna", "-complete", "pfxscan" + word, "idx"], word),
    ("tolvex", ["-q", "small.fna", "-dnavsprot", "1", below, "-l", "9", "prot"], below),
    ("tolvex", ["-q", word, "(1,5)", "-l", "20", "idx"], word),
    ("tolvex", ["-l", word, "idx"], word),
    ("tolvex", ["-l", "20", word, "idx"], word),
    ("tolvex", ["-l", "20", "5", word, "idx"], word),
    ("tolvex", ["-l", "20", "-s", word, "idx"], word),
    ("tolvex", ["-l", "20", "-best", "5", "-sort", word, "idx"], word),
    ("tolvex", ["-l", "20", "-evalue", word, "idx"], word),
    ("tolvex", ["-l", "20", "-identity", word, "idx"], word),
    ("tolvex", ["-l", "20", "-dbcluster", word, "50", "idx"], word),
    ("tolvex", ["-l", "20", "-dbcluster", "50", "50", "pre", word, "idx"], word),
    ("tolvex", ["-l", "20", "-dbmaskmatch", word, "idx"], word),
    ("tolvex", ["-l", "20", "-pp", word, "idx"], word),
    ("tolvex", ["-l", "20", "-pp", "chain", "global", "wf", word, "idx"], word),
    ("tolvex", ["-l", "20", "-pp", "tolvexgroup", "erate", word, "outprefix", "g", "idx"], word),
    ("tolvex", ["-l", "20", "-dbcluster", "50", "50", below, "idx"], below),
    ("tolvex", ["-l", "20", "-dbcluster", "50", "50", "-nonredundant", above, "idx"], above),
    ("tolvex", ["-l", "20", "-pp", "chain", "global", "outprefix", below, "idx"], below),
    ("tolvex", ["-l", "20", "-pp", "tolvexgroup", "erate", "5", "outprefix", above, "idx"],
     above),
    ("tolvex", ["-" + word, "idx"], word),
    ("tolvex", ["-l", "20", "-v", "idx", word], word),
    ("tolvexslice", ["-range", "0", "10", below], below),
    ("tolvexslice", ["-range", word, "10", "idx"], word),
    ("tolvextables", ["-tis", below], below),
    ("tolvexseqlist", [below], below),
    ("tolvexseqlist", [single], single),
    ("tolvexpick", [below], below),
    ("tolvexpick", [single], single),
    ("tolvexpick", ["-selfun", below, "m.match"], below),
    ("tolvexpick", ["-l", word, "m.match"], word),
    ("tolvexgroup", ["-erate", "5", "-outprefix", "g", below], below),
    ("tolvexgroup", ["-erate", word, "-outprefix", "g", "m.match"], word),
    ("tolvexgroup", ["-erate", "5", "-outprefix", below, "m.match"], below),
    ("tolvexpick", ["-dbcluster", "50", "50", above, "m.match"], above),
    ("tolvexpick", ["-l", "8", "3", swapped], swapped),
    ("tolvexpick", ["-l", "8", "3", "-dbcluster", "50", "50", swapped], swapped),
]

for program, args, name in cases:
    path = os.path.join(build, program)
    result = subprocess.run([path] + args, capture_output=True, text=True)
    what = "%s %s" % (program, " ".join(a if len(a) < 40 else a[:12] + "..." for a in args))
    lines = result.stderr.split("\n")
    check(result.returncode == 1, "%s: status %d" % (what, result.returncode))
    check(len(lines) == 2 and lines[1] == "",
          "%s: one line on stderr: %r" % (what, result.stderr[:300]))
    message = lines[0]
    check("space for errormessage too small" not in message, "%s: %s" % (what, message))
    check(message.startswith(path + ": ") and len(message) - len(path) - 2 < 1024,
          "%s: message of %d characters" % (what, len(message)))
    check(name[:40] in message and name[-40:] in message and "..." in message and
          name not in message, "%s: name shortened visibly: %s" % (what, message[:300]))

summary()
