#!/usr/bin/env python3
# Damaged index tables: a value that a search would take as a position, a length or an index and
# that no index can hold is refused when the index is opened, by every program that opens it,
# with one line on standard error naming the file and exit status 1, before any match line.
# The index of the first cases is 300 random bases written twice (600 symbols), whose large lcp
# value of 300 (the suffixes at 0 and 300) is set to 601, 1000000 and 2^64-1.
# Usage: damagedtables.py BUILD_DIR FIXTURE_DIR E2E_DIR
import glob
import os
import random
import shutil
import struct
import subprocess

from checks import check, fasta, run, start, summary
build, work = start()

os.chdir(work)
tolvex = os.path.join(build, "tolvex")
tolvexbuild = os.path.join(build, "tolvexbuild")
tolvextables = os.path.join(build, "tolvextables")
tolvexslice = os.path.join(build, "tolvexslice")
tolvexpick = os.path.join(build, "tolvexpick")

rng = random.Random(25)
half = "".join(rng.choice("acgt") for _ in range(300))
other = "".join(rng.choice("acgt") for _ in range(300))
fasta("rep.fna", [half + half])
fasta("two.fna", [half, other])
fasta("q.fna", [half[100:] + half[:100]])
fasta("short.fna", [half[10:40]])
for name in ("rep", "two"):
    run([tolvexbuild, "-db", name + ".fna", "-dna", "-pl", "-allout", "-indexname", name])
n = 600


def words(path):
    with open(path, "rb") as f:
        data = f.read()
    return list(struct.unpack("<%dQ" % (len(data) // 8), data))


suftab = words("rep.suf")
llv = words("rep.llv")
records = len(llv) // 2
# The record of the lcp value 300: the suffixes at 0 and 300.
record = [r for r in range(records) if llv[2 * r + 1] == 300][0]
row = llv[2 * record]
check(sorted([suftab[row - 1], suftab[row]]) == [0, 300], "rows of the lcp value 300")


def damaged(name, source="rep"):
    """A copy of the index source under name."""
    for path in glob.glob(name + ".*"):
        os.remove(path)
    for path in glob.glob(source + ".*"):
        if not path.endswith(".fna"):
            shutil.copy(path, name + path[len(source):])


def patchword(path, entry, value):
    with open(path, "r+b") as f:
        f.seek(8 * entry)
        f.write(struct.pack("<Q", value))


def setprojectline(name, key, value):
    with open(name + ".prj") as f:
        lines = f.read().splitlines()
    with open(name + ".prj", "w") as f:
        for line in lines:
            f.write("%s=%s\n" % (key, value) if line.startswith(key + "=") else line + "\n")


def refused(args, message):
    """A run that must end with status 1, the message on stderr and no match line."""
    result = subprocess.run(args, capture_output=True, text=True)
    what = " ".join(os.path.basename(a) for a in args)
    check(result.returncode == 1, "%s: status %d" % (what, result.returncode))
    check(result.stderr == "%s: %s\n" % (args[0], message),
          "%s: stderr %r, expected %r" % (what, result.stderr[:300], message))
    matchlines = [l for l in result.stdout.splitlines() if not l.startswith("#")]
    check(matchlines == [], "%s: match lines %r" % (what, matchlines[:3]))


# ---------------------------------------------------------------- large lcp values
for value in (601, 1000000, 2**64 - 1):
    damaged("bad")
    patchword("bad.llv", 2 * record + 1, value)
    withsuffixes = ("bad.llv: record %d holds the lcp value %d of suffix-array index %d, but the "
                    "suffixes at %d and %d share at most 300 symbols"
                    % (record, value, row, suftab[row - 1], suftab[row]))
    without = ("bad.llv: record %d holds the lcp value %d, but no two suffixes share more than "
               "599 symbols" % (record, value))
    for args in (["-l", "20"], ["-l", "20", "-s", "60"], ["-l", "20", "-q", "q.fna"],
                 ["-l", "20", "-mum", "-q", "q.fna"], ["-l", "20", "-supermax"]):
        refused([tolvex] + args + ["bad"], withsuffixes)
    refused([tolvex, "-l", "20", "-i", "bad"], without)
    refused([tolvextables, "-lcp", "bad"], without)
    refused([tolvextables, "-suf", "-lcp", "bad"], withsuffixes)

# A project file that counts no large lcp value: the llv file must then be empty (or absent),
# and the lcp table must hold no entry 255.
damaged("bad")
setprojectline("bad", "largelcpvalues", "0")
for args in (["-l", "20"], ["-l", "20", "-q", "q.fna"], ["-l", "20", "-i"]):
    refused([tolvex] + args + ["bad"], "%d bytes read from bad.llv, but 0 expected"
            % (16 * records))
refused([tolvextables, "-lcp", "bad"], "%d bytes read from bad.llv, but 0 expected"
        % (16 * records))
os.remove("bad.llv")
refused([tolvex, "-l", "20", "bad"],
        "bad.lcp has %d entries 255, but bad.llv holds 0 large lcp values" % records)

# ---------------------------------------------------------------- other tables
damaged("bad")
patchword("bad.suf", 5, n + 1)
for args in ([tolvex, "-l", "20", "bad"], [tolvextables, "-suf", "bad"]):
    refused(args, "bad.suf: entry 5 is 601, but suffixes start at positions 0 to 600")

damaged("bad")
bck = words("bad.bck")
patchword("bad.bck", 2 * 3 + 1, n + 1)
bckmessage = ("bad.bck: bucket 3 has first=%d and regularend=601, but the boundaries ascend "
              "from %d to at most 600" % (bck[6], bck[5]))
for args in ([tolvex, "-l", "20", "-q", "q.fna", "bad"], [tolvextables, "-bck", "bad"]):
    refused(args, bckmessage)

damaged("bad")
patchword("bad.skp", 7, 6)
skpmessage = "bad.skp: entry 7 is 6, but a skip target lies from its own row to 600"
for args in ([tolvex, "-q", "short.fna", "-complete", "-h", "1", "bad"],
             [tolvextables, "-skp", "bad"]):
    refused(args, skpmessage)

# A separator position on a symbol of the text, seen where the text is mapped; tolvexpick opens
# the index named by the match file it reads.
damaged("pk", "two")
with open("pk.match", "w") as f:
    f.write(run([tolvex, "-l", "10", "pk"]))
patchword("pk.ssp", 0, 299)
path = os.path.join(os.getcwd(), "pk")
refused([tolvexpick, "-sort", "la", "pk.match"],
        "matchfile \"pk.match\", line 1: %s.ssp: separator position 299 of sequence 0 is "
        "impossible" % path)
for args in ([tolvex, "-l", "10", "pk"], [tolvexslice, "-range", "0", "10", "pk"]):
    refused(args, "pk.ssp: separator position 299 of sequence 0 is impossible")

# The undamaged indexes open and search as before.
out = run([tolvex, "-l", "20", "rep"])
check("300    0   0   D 300    0 300" in out, "the repeat of rep: %r" % out[-300:])
run([tolvex, "-l", "20", "-q", "q.fna", "-s", "60", "rep"])
run([tolvex, "-q", "short.fna", "-complete", "-h", "1", "rep"])
run([tolvextables, "-suf", "-lcp", "-bck", "-skp", "rep"])
summary()
