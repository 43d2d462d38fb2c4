#!/usr/bin/env python3
# Damaged index tables: a value that a search would take as a position, a length or an index and
# that no index can hold ends the run with one line on standard error naming the file, the entry
# and the value, and exit status 1, in every program that opens the index. The small tables (the
# project file, the large lcp records, separators, description offsets) are checked when the
# index is opened, before any match line; the large ones (suf, lcp with llv, bck) where a search
# takes their values (query and complete matching: the matches before it stand), or whole
# (also skp) before a comparison of the index with itself and before tolvextables prints them.
# A refused run releases what its search holds: the runs detect leaks in the sanitizer build,
# whose report would follow the message on standard error.
# The index of the first cases is 300 random bases written twice (600 symbols), whose large lcp
# value of 300 (the suffixes at 0 and 300) is set to 601, 1000000 and 2^64-1, then to 400.
# Usage: damagedtables.py BUILD_DIR FIXTURE_DIR E2E_DIR
import glob
import os
import random
import re
import shutil
import struct
import subprocess

from checks import check, fasta, reversecomplement, run, start, summary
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
fasta("half.fna", [half])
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


def bucketcode(symbols):
    """The bucket code of the DNA symbols (a prefix of the index's prefix length)."""
    code = 0
    for c in symbols:
        code = 4 * code + "acgt".index(c)
    return code


def setprojectline(name, key, value):
    with open(name + ".prj") as f:
        lines = f.read().splitlines()
    with open(name + ".prj", "w") as f:
        for line in lines:
            f.write("%s=%s\n" % (key, value) if line.startswith(key + "=") else line + "\n")


# Leak detection on in the sanitizer build, whatever the caller's ASAN_OPTIONS say.
leakchecks = dict(os.environ, ASAN_OPTIONS=":".join(
    filter(None, [os.environ.get("ASAN_OPTIONS", ""), "detect_leaks=1"])))


def refused(args, message, beforematches=True):
    """A run that must end with status 1 and the message alone on stderr (a compiled pattern
    must match it whole); with beforematches, before any match line."""
    result = subprocess.run(args, capture_output=True, text=True, env=leakchecks)
    what = " ".join(os.path.basename(a) for a in args)
    check(result.returncode == 1, "%s: status %d" % (what, result.returncode))
    if isinstance(message, str):
        check(result.stderr == "%s: %s\n" % (args[0], message),
              "%s: stderr %r, expected %r" % (what, result.stderr[:300], message))
    else:
        found = re.fullmatch(re.escape(args[0] + ": ") + message.pattern + "\n", result.stderr)
        check(found is not None, "%s: stderr %r, expected %r" % (what, result.stderr[:300],
                                                                 message.pattern))
    if beforematches:
        lines = [l for l in result.stdout.splitlines() if not l.startswith("#")]
        check(lines == [], "%s: match lines %r" % (what, lines[:3]))


selfruns = (["-l", "20"], ["-l", "20", "-s", "60"], ["-l", "20", "-supermax"],
            ["-l", "20", "-p"], ["-l", "20", "-tandem"])
queryruns = (["-l", "20", "-q", "q.fna"], ["-l", "20", "-mum", "-q", "q.fna"],
             ["-l", "20", "-q", "half.fna"], ["-q", "half.fna", "-complete"],
             ["-q", "half.fna", "-complete", "-e", "2"])

# ---------------------------------------------------------------- large lcp records at opening
# A value of the text length or more is impossible in any index of this length: refused when
# the index is opened, by every run.
for value in (601, 1000000, 2**64 - 1):
    damaged("bad")
    patchword("bad.llv", 2 * record + 1, value)
    message = ("bad.llv: record %d holds the lcp value %d, but no two suffixes share more than "
               "599 symbols" % (record, value))
    for args in selfruns + queryruns + (["-l", "20", "-i"],):
        refused([tolvex] + args + ["bad"], message)
    refused([tolvextables, "-lcp", "bad"], message)
    refused([tolvextables, "-suf", "-lcp", "bad"], message)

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
# A query search meets an entry 255 without its record where it needs the exact value: that of
# the suffixes at 0 and 300, which the query matches over 300 symbols.
refused([tolvex, "-l", "20", "-q", "half.fna", "bad"],
        "bad.lcp: entry %d is 255, but bad.llv has no record of it" % row, beforematches=False)

# ---------------------------------------------------------------- values of the large tables
# A large lcp value inside the text but beyond what its two suffixes share: refused before a
# comparison of the index with itself, and where a query search takes it (a query equal to
# one copy matches both over the 300 symbols of the value).
damaged("bad")
patchword("bad.llv", 2 * record + 1, 400)
message = ("bad.llv: record %d holds the lcp value 400 of suffix-array index %d, but the "
           "suffixes at %d and %d share at most 300 symbols"
           % (record, row, suftab[row - 1], suftab[row]))
for args in selfruns:
    refused([tolvex] + args + ["bad"], message)
for args in (["-l", "20", "-q", "half.fna"], ["-l", "20", "-q", "half.fna", "-qspeedup", "0"]):
    refused([tolvex] + args + ["bad"], message, beforematches=False)
refused([tolvextables, "-suf", "-lcp", "bad"], message)


def samematches(args, name):
    """The match lines of a run on the index name are those of the undamaged index rep."""
    lines = {}
    for index in (name, "rep"):
        out = run([tolvex] + args + [index])
        lines[index] = sorted(l for l in out.splitlines() if not l.startswith("#"))
    check(lines[name] == lines["rep"] and lines["rep"] != [],
          "%s on %s: %r, on rep: %r" % (" ".join(args), name, lines[name][:3], lines["rep"][:3]))


# The exact complete search finds the rows of the query by comparing suffixes with it, and reads
# no lcp value.
samematches(["-q", "half.fna", "-complete"], "bad")

# The suffix of the row that the query search finds for the query's first position.
damaged("bad")
inverse = {suftab[i]: i for i in range(len(suftab))}
patchword("bad.suf", inverse[100], n + 1)
message = ("bad.suf: entry %d is 601, but suffixes start at positions 0 to 600" % inverse[100])
for args in selfruns + queryruns[:2] + (["-q", "q.fna", "-complete"],):
    refused([tolvex] + args + ["bad"], message, beforematches=False)
refused([tolvextables, "-suf", "bad"], message)

# An lcp byte beyond what its suffixes share: the row of the empty suffix shares nothing.
damaged("bad")
patchbyte = open("bad.lcp", "r+b")
patchbyte.seek(inverse[600])
patchbyte.write(bytes([7]))
patchbyte.close()
lcpmessage = ("bad.lcp: entry %d is 7, but the suffixes at %d and 600 share at most 0 symbols"
              % (inverse[600], suftab[inverse[600] - 1]))
refused([tolvex, "-l", "20", "bad"], lcpmessage)
refused([tolvextables, "-lcp", "-suf", "bad"], lcpmessage)

# The bucket of the query's first symbols ends beyond the text.
damaged("bad")
with open("bad.prj") as f:
    prefixlength = int([l for l in f.read().splitlines() if l.startswith("prefixlength=")][0]
                       .split("=")[1])
code = bucketcode(half[100:100 + prefixlength])
bck = words("bad.bck")
patchword("bad.bck", 2 * code + 1, n + 1)
refused([tolvex, "-l", "20", "-q", "q.fna", "bad"],
        "bad.bck: bucket %d has first=%d and regularend=601, but a bucket holds the rows from "
        "first to regularend-1 with first <= regularend <= 600" % (code, bck[2 * code]),
        beforematches=False)
refused([tolvextables, "-bck", "bad"],
        "bad.bck: bucket %d has first=%d and regularend=601, but the boundaries ascend from %d "
        "to at most 600" % (code, bck[2 * code], bck[2 * code - 1]))

# ---------------------------------------------------------------- searches with extensions
# A damaged value met by a search that extends its seeds (-h, -e, also -allmax, X-drop, and the
# complete matches with errors), after an earlier query sequence was matched and its extensions
# kept, ends the run with the message alone. Index ap: the text of rep, prefix length 3 (the
# same suffixes and lcp values). The first query sequence avoids the bucket of the symbols at
# 200, where the second begins (the suffixes at 200 and 500 share 100 symbols); the third, the
# whole half, needs the exact large value of the suffixes at 0 and 300.
run([tolvexbuild, "-db", "rep.fna", "-dna", "-pl", "3", "-allout", "-indexname", "ap"])
apword = half[200:203]
check(apword not in half[:40], "the first query avoids the bucket of %r" % apword)
fasta("aq.fna", [half[:40], half[200:260], half])
later = max(inverse[200], inverse[500])
check(sorted(suftab[later - 1:later + 1]) == [200, 500], "rows of the suffixes at 200 and 500")
apcode = bucketcode(apword)
apbck = words("ap.bck")
extendingruns = (["-l", "20", "-h", "2"], ["-l", "20", "-e", "2"],
                 ["-l", "20", "-h", "2", "-allmax"], ["-l", "20", "-e", "2", "-allmax"],
                 ["-l", "20", "-hxdrop", "5"], ["-l", "20", "-exdrop", "5"])
completeruns = (["-complete", "-h", "2"], ["-complete", "-e", "2"])


def patchlcpbyte(path, entry, value):
    with open(path, "r+b") as f:
        f.seek(entry)
        f.write(bytes([value]))


for patch, message, runs in (
        (lambda: patchword("ad.suf", inverse[200], n + 1),
         "ad.suf: entry %d is 601, but suffixes start at positions 0 to 600" % inverse[200],
         extendingruns + completeruns),
        (lambda: patchword("ad.bck", 2 * apcode + 1, n + 1),
         "ad.bck: bucket %d has first=%d and regularend=601, but a bucket holds the rows from "
         "first to regularend-1 with first <= regularend <= 600" % (apcode, apbck[2 * apcode]),
         extendingruns + completeruns),
        (lambda: patchlcpbyte("ad.lcp", later, 101),
         "ad.lcp: entry %d is 101, but the suffixes at %d and %d share at most 100 symbols"
         % (later, suftab[later - 1], suftab[later]), extendingruns),
        (lambda: patchword("ad.llv", 2 * record + 1, 400),
         "ad.llv: record %d holds the lcp value 400 of suffix-array index %d, but the suffixes "
         "at %d and %d share at most 300 symbols" % (record, row, suftab[row - 1], suftab[row]),
         extendingruns)):
    damaged("ad", "ap")
    patch()
    for args in runs:
        refused([tolvex] + args + ["-q", "aq.fna", "ad"], message, beforematches=False)
# The complete matches with errors read no lcp value there (they compare suffixes with the
# parts and with the symbols a group shares): the damaged lcp value changes nothing.
damaged("ad", "ap")
patchlcpbyte("ad.lcp", later, 101)
for args in completeruns:
    samematches(args + ["-q", "aq.fna"], "ad")
# The palindromic self comparison streams the reverse complement of the index as its query:
# the index ps ends with the reverse complement of the first 30 symbols, which the stream
# matches first, before it meets a bucket that those symbols do not hold.
fasta("ps.fna", [half + reversecomplement(half[:30])])
run([tolvexbuild, "-db", "ps.fna", "-dna", "-pl", "3", "-allout", "-indexname", "ps"])
stream = half[:30] + reversecomplement(half)
pscode = [bucketcode(stream[i:i + 3]) for i in range(30, len(stream) - 2)
          if stream[i:i + 3] not in half[:30]][0]
psbck = words("ps.bck")
damaged("pd", "ps")
patchword("pd.bck", 2 * pscode + 1, 331)
for args in (["-e", "2", "-p"], ["-h", "2", "-p"], ["-e", "2", "-p", "-allmax"]):
    refused([tolvex, "-l", "20"] + args + ["pd"],
            "pd.bck: bucket %d has first=%d and regularend=331, but a bucket holds the rows from "
            "first to regularend-1 with first <= regularend <= 330" % (pscode, psbck[2 * pscode]),
            beforematches=False)

# A bucket whose row holds a suffix shorter than the bucket's prefix (the last suffix, of one
# symbol, in place of the suffixes beginning with "aa"): its boundaries are possible, so the
# value is not refused, but no match found there runs beyond the end of the text.
fasta("short200.fna", [half[:200]])
run([tolvexbuild, "-db", "short200.fna", "-dna", "-pl", "2", "-allout", "-indexname", "sb"])
sbsuf = words("sb.suf")
lastrow = sbsuf.index(199)
patchword("sb.bck", 0, lastrow)
patchword("sb.bck", 1, lastrow + 1)
fasta("aa.fna", ["aa"])
for args, level in ((["-complete"], "2"), (["-l", "2"], "0"), (["-l", "2"], "2"),
                    (["-l", "2"], "3"), (["-l", "2", "-mum"], "2")):
    result = subprocess.run([tolvex, "-q", "aa.fna"] + args + ["sb"], capture_output=True,
                            text=True, env=dict(os.environ, QUERYSPEEDUP=level))
    beyond = [l for l in result.stdout.splitlines() if not l.startswith("#") and
              int(l.split()[1]) == 0 and int(l.split()[0]) + int(l.split()[2]) > 200]
    check(result.returncode == 0 and beyond == [],
          "%s level %s: %d %r %r" % (args, level, result.returncode, beyond, result.stderr))

# Every skip target one row before its own row: no search reads the skip table (the approximate
# complete searches pass a group of suffixes by the bucket table or by comparing suffixes), and
# tolvextables refuses to print it.
damaged("bad")
for i in range(1, n + 1):
    patchword("bad.skp", i, i - 1)
for errors in (["-h", "3"], ["-e", "3"]):
    samematches(["-q", "short.fna", "-complete"] + errors, "bad")
refused([tolvextables, "-skp", "bad"],
        "bad.skp: entry 1 is 0, but a skip target lies from its own row to 600")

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

# A suffix-link table of level 4 from elsewhere (no builder writes one): each link is followed
# only where it is that of its interval, so the matches are those of level 0.
damaged("lk")
lsfrng = random.Random(7)
with open("lk.lsf", "wb") as f:
    f.write(bytes(lsfrng.choice([255, lsfrng.randrange(64)]) for _ in range(2 * n + 1)))
fasta("mix.fna", [half[50:250] + other[:100] + half[150:300], other[100:] + half[:120]])
levels = {}
for level in ("0", "4"):
    result = subprocess.run([tolvex, "-l", "8", "-q", "mix.fna", "-d", "-p", "lk"],
                            capture_output=True, text=True,
                            env=dict(os.environ, QUERYSPEEDUP=level))
    check(result.returncode == 0, "level %s: %d %r" % (level, result.returncode, result.stderr))
    levels[level] = sorted(l for l in result.stdout.splitlines() if not l.startswith("#"))
check(levels["4"] == levels["0"] and len(levels["0"]) > 10,
      "level 4 with a foreign lsf: %d lines, level 0: %d" % (len(levels["4"]), len(levels["0"])))

# The total length of a six-frame index, whose project file has no file lines to confirm it,
# is checked against the size of its tables by every program, also by tolvexseqlist, which
# maps no table of that length.
tolvexframes = os.path.join(build, "tolvexframes")
tolvexseqlist = os.path.join(build, "tolvexseqlist")
run([tolvexframes, "-db", "two.fna", "-indexname", "fr"])
with open("fr.6fr.prj") as f:
    framelength = int([l for l in f.read().splitlines() if l.startswith("totallength=")][0]
                      .split("=")[1])
for value in (framelength - 1, 10**18):
    damaged("sf", "fr")  # the pair: sf (DNA) and sf.6fr
    setprojectline("sf.6fr", "totallength", value)
    message = "%d bytes read from sf.6fr.tis, but %d expected" % (framelength, value)
    for args in ([tolvexseqlist, "sf.6fr"], [tolvex, "-l", "20", "sf.6fr"],
                 [tolvextables, "-tis", "sf.6fr"], [tolvexslice, "-range", "0", "10", "sf.6fr"]):
        refused(args, message)

# The undamaged indexes open and search as before.
out = run([tolvex, "-l", "20", "rep"])
check("300    0   0   D 300    0 300" in out, "the repeat of rep: %r" % out[-300:])
run([tolvex, "-l", "20", "-q", "q.fna", "-s", "60", "rep"])
run([tolvex, "-q", "short.fna", "-complete", "-h", "1", "rep"])
run([tolvextables, "-suf", "-lcp", "-bck", "-skp", "rep"])
run([tolvexseqlist, "fr.6fr"])
summary()
