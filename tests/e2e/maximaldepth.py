#!/usr/bin/env python3
# Indexes built with -maxdepth end to end: every file is byte for byte that of the build without
# it, at depths below and above the lengths of the repeats, and tolvex finds the same repeats
# in both, a planted repeat of 300 symbols among them.
import os
import random

from checks import check, fasta, matchlines, randomdna, run, start, summary
build, work = start()
tolvexbuild = os.path.join(build, "tolvexbuild")
tolvex = os.path.join(build, "tolvex")
SUFFIXES = ["tis", "ois", "des", "sds", "ssp", "bwt", "suf", "lcp", "llv", "bck", "sti1", "skp",
            "al1", "prj"]


def indexfiles(name):
    """The contents of the existing files of an index, by suffix."""
    files = {}
    for suffix in SUFFIXES:
        path = "%s.%s" % (name, suffix)
        if os.path.exists(path):
            with open(path, "rb") as f:
                files[suffix] = f.read()
    return files


def buildindex(name, fna, options):
    run([tolvexbuild, "-db", fna, "-dna"] + options + ["-allout", "-indexname", name])
    return indexfiles(name)


rng = random.Random(20261215)
long300, short50 = randomdna(rng, 300), randomdna(rng, 50)
# A repeat of 300 and one of 50 symbols at known places; random DNA of this length has no
# other repeat of 20 symbols to be expected.
pieces = [randomdna(rng, 1000), long300, randomdna(rng, 1000), short50, randomdna(rng, 1000),
          long300, randomdna(rng, 500), short50, randomdna(rng, 800)]
planted = "".join(pieces)
first300 = 1000
second300 = len("".join(pieces[:5]))
fna = os.path.join(work, "planted.fna")
fasta(fna, [planted])

plain = os.path.join(work, "plain")
plainfiles = buildindex(plain, fna, ["-pl"])
check("llv" in plainfiles and "sti1" in plainfiles, "the build without -maxdepth writes every file")
plainout = matchlines(run([tolvex, "-l", "20", plain]))
found = [line.split() for line in plainout]
# Match line: length, sequence, position, kind, length, sequence, position, ...
check(any(int(f[0]) >= 300 and int(f[2]) <= first300 and int(f[6]) <= second300
          and int(f[2]) + int(f[0]) >= first300 + 300 for f in found),
      "the repeat of 300 symbols is found: %s" % plainout)
check(any(50 <= int(f[0]) < 300 for f in found), "the repeat of 50 symbols is found: %s" % plainout)

for depth in ["4", "20", "255", "400", ""]:
    deep = os.path.join(work, "deep" + depth)
    options = ["-pl", "-maxdepth"] + ([depth] if depth else [])
    deepfiles = buildindex(deep, fna, options)
    what = "-maxdepth %s" % (depth or "(the prefix length)")
    check(deepfiles == plainfiles,
          "%s: files differ: %s" % (what, [s for s in SUFFIXES
                                           if deepfiles.get(s) != plainfiles.get(s)]))
    check(matchlines(run([tolvex, "-l", "20", deep])) == plainout, "%s: other repeats" % what)
    check(matchlines(run([tolvex, "-supermax", "-l", "20", deep])) ==
          matchlines(run([tolvex, "-supermax", "-l", "20", plain])),
          "%s: other supermaximal repeats" % what)

# Runs and periods beside separators: lcp values of thousands, many ranges finished by
# prefix doubling.
runs = os.path.join(work, "runs.fna")
fasta(runs, ["a" * 3000, "acgttg" * 500 + randomdna(rng, 40), "c" * 700 + "n" + "c" * 700])
runsplain = buildindex(os.path.join(work, "runsplain"), runs, ["-pl", "2"])
for depth in ["2", "3", "64"]:
    runsdeep = buildindex(os.path.join(work, "runsdeep"), runs, ["-pl", "2", "-maxdepth", depth])
    check(runsdeep == runsplain, "runs with -maxdepth %s: files differ: %s"
          % (depth, [s for s in SUFFIXES if runsdeep.get(s) != runsplain.get(s)]))
summary()
