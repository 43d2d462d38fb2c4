#!/usr/bin/env python3
# Output that cannot be written ends every program with status 1 and "cannot write ..." naming
# standard output or the file: each program and output kind runs once with standard output on
# /dev/full (which refuses every write), and the files the programs write (chain, cluster,
# non-redundant and index table files) are made unwritable by a link to /dev/full or a file size
# limit (of 0, or one that only the suffix array of an index exceeds). The same runs with writable output end with status 0 and write the same text to a
# file as to a pipe; the lines written by the formatting threads are those written one by one.
import errno
import glob
import os
import random
import re
import resource
import signal
import subprocess

from checks import check, randomdna, run, start, summary
build, work = start()


def program(name):
    return os.path.join(build, name)


def mutate(s):
    # A copy with a point change every 40 symbols: pieces that chain and cluster.
    out = list(s)
    for i in range(35, len(out), 40):
        out[i] = "acgt"[("acgt".index(out[i]) + 1) % 4]
    return "".join(out)


def writefasta(path, sequences):
    with open(path, "w") as f:
        for k, s in enumerate(sequences):
            f.write(">seq%d\n%s\n" % (k, s))


rng = random.Random(11)
base = [randomdna(rng, 300), randomdna(rng, 250), randomdna(rng, 200)]
fasta = os.path.join(work, "planted.fna")
writefasta(fasta, [base[0] + randomdna(rng, 40), randomdna(rng, 30) + mutate(base[0]),
                   base[1] + randomdna(rng, 20), mutate(base[1]), base[2],
                   randomdna(rng, 100) + base[2], randomdna(rng, 150)])
index = os.path.join(work, "pl")
run([program("tolvexbuild"), "-db", fasta, "-dna", "-pl", "-allout", "-indexname", index])
matchfile = os.path.join(work, "m.match")
with open(matchfile, "w") as f:
    f.write(run([program("tolvex"), "-l", "20", index]))
# Matches enough for a cluster file larger than a stream's buffer.
manymatchfile = os.path.join(work, "m12.match")
with open(manymatchfile, "w") as f:
    f.write(run([program("tolvex"), "-l", "12", index]))
# A random text with many short repeats: more match lines than fill the output buffer.
randomfasta = os.path.join(work, "random.fna")
writefasta(randomfasta, [randomdna(rng, 80000)])
randomindex = os.path.join(work, "rnd")
run([program("tolvexbuild"), "-db", randomfasta, "-dna", "-pl", "-allout", "-indexname",
     randomindex])
# An index of 40000 symbols: its suffix array (8 bytes a symbol) does not fit a file size limit
# of 200000 bytes, its other tables do.
bigfasta = os.path.join(work, "big.fna")
writefasta(bigfasta, [randomdna(rng, 40000)])
SUFFIXARRAYLIMIT = 200000

nospace = os.strerror(errno.ENOSPC)
toolarge = os.strerror(errno.EFBIG)


def lastline(text):
    lines = text.splitlines()
    return lines[-1] if lines else ""


def scratchname(name):
    return os.path.join(work, name)


def removefiles(pattern):
    for path in glob.glob(scratchname(pattern)):
        os.remove(path)


# Every program and kind of output on standard output (program, arguments).
standardoutput = [
    ("tolvex", ["-l", "20", index]),
    ("tolvex", ["-l", "8", randomindex]),
    ("tolvex", ["-l", "20", "-v", index]),
    ("tolvex", ["-l", "20", "-q", fasta, index]),
    ("tolvex", ["-l", "20", "-s", index]),
    ("tolvex", ["-l", "20", "-s", "xml", index]),
    ("tolvex", ["-l", "20", "-pp", "chain", "global", index]),
    ("tolvex", ["-l", "20", "-pp", "chain", "global", "silent", index]),
    ("tolvex", ["-l", "20", "-dbmaskmatch", "X", index]),
    ("tolvex", ["-l", "20", "-dbnomatch", "30", index]),
    ("tolvex", ["-l", "20", "-i", index]),
    ("tolvex", ["-l", "20", "-best", "5", index]),
    ("tolvex", ["-l", "20", "-dbcluster", "10", "10", index]),
    ("tolvex", ["-help"]),
    ("tolvex", ["-version"]),
    ("tolvexpick", [matchfile]),
    ("tolvexpick", ["-sort", "ld", matchfile]),
    ("tolvexpick", ["-s", "xml", matchfile]),
    ("tolvexpick", ["-help"]),
    ("tolvexpick", ["-version"]),
    ("tolvexgroup", ["-gapsize", "100", "-outprefix", scratchname("group"), matchfile]),
    ("tolvexgroup", ["-help"]),
    ("tolvexgroup", ["-version"]),
    ("tolvexbuild", ["-v", "-db", fasta, "-dna", "-pl", "-allout", "-indexname",
                     scratchname("built")]),
    ("tolvexbuild", ["-help"]),
    ("tolvexbuild", ["-version"]),
    ("tolvexframes", ["-v", "-db", fasta, "-indexname", scratchname("frames")]),
    ("tolvexframes", ["-help"]),
    ("tolvexslice", ["-range", "0", "100", index]),
    ("tolvexslice", ["-minlength", "5", "-maxlength", "10", "-snum", "20", index]),
    ("tolvexslice", ["-help"]),
    ("tolvexslice", ["-version"]),
    ("tolvextables", ["-tis", "-suf", index]),
    ("tolvextables", ["-help"]),
    ("tolvextables", ["-version"]),
    ("tolvexseqlist", [index]),
]
# The files of the builds above, removed before each run so that every run writes the same.
builtfiles = ["built.*", "frames.*"]


def runbuilt(command, **kwargs):
    for pattern in builtfiles:
        removefiles(pattern)
    return subprocess.run(command, text=True, **kwargs)


for name, args in standardoutput:
    command = [program(name)] + args
    what = " ".join([name] + args)
    outpath = scratchname("stdout")
    with open(outpath, "w") as out:
        tofile = runbuilt(command, stdout=out, stderr=subprocess.PIPE)
    with open(outpath) as f:
        written = f.read()
    check(tofile.returncode == 0, "%s to a file ends with %d: %s" % (what, tofile.returncode,
                                                                       tofile.stderr))
    check(written != "", "%s writes something" % what)
    topipe = runbuilt(command, capture_output=True)
    check(topipe.returncode == 0 and topipe.stdout == written,
          "%s writes the same to a pipe as to a file" % what)
    with open("/dev/full", "w") as full:
        refused = runbuilt(command, stdout=full, stderr=subprocess.PIPE)
    check(refused.returncode == 1, "%s to /dev/full ends with %d" % (what, refused.returncode))
    check(lastline(refused.stderr) == "%s: cannot write standard output: %s" %
          (program(name), nospace), "%s to /dev/full reports: %r" % (what, refused.stderr))

# The match lines the formatting threads write are those written one by one (-v), each once,
# as many as the count of -i.
threaded = run([program("tolvex"), "-l", "8", randomindex]).splitlines()
onebyone = run([program("tolvex"), "-l", "8", "-v", randomindex]).splitlines()
counted = run([program("tolvex"), "-l", "8", "-i", randomindex])
matchlines = [line for line in threaded if not line.startswith("#")]
check(len(matchlines) > 30000, "%d match lines fill more than the output buffer" %
      len(matchlines))
check(matchlines == [line for line in onebyone if not line.startswith("#")],
      "the threads write the lines written one by one")
check(len(set(matchlines)) == len(matchlines), "no line is written twice")
check(re.search(r"^# all %d$" % len(matchlines), counted, re.M) is not None,
      "as many lines as -i counts: %s" % counted)


def limitfilesize(size):
    def limit():
        # A write beyond size bytes fails with "File too large" instead of a signal.
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (size, size))
    return limit


# Files the programs write (program, arguments, files made unwritable, the file to name, the
# way they are made unwritable: a link or a file size limit in bytes, the reason shown). A small
# file fails when it is closed, a large one while it is written.
files = [
    ("tolvex", ["-l", "20", "-pp", "chain", "global", "outprefix", scratchname("ch"), index],
     "ch-*", "ch-0.chain", "link", nospace),
    ("tolvex", ["-l", "20", "-dbcluster", "10", "10", scratchname("cl"), index],
     "cl.*", "cl.2.1.match", "link", nospace),
    ("tolvex", ["-l", "20", "-s", "-dbcluster", "10", "10", scratchname("cl"), index],
     "cl.*", "cl.2.1.fna", "link", nospace),
    ("tolvex", ["-l", "20", "-s", "-dbcluster", "10", "10", scratchname("cl"), index],
     "cl.*", "cl.single.fna", "link", nospace),
    ("tolvex", ["-l", "20", "-dbcluster", "10", "10", "-nonredundant", scratchname("nr.fna"),
                index], "nr.fna", "nr.fna", "link", nospace),
    ("tolvexgroup", ["-gapsize", "100", "-outprefix", scratchname("gr"), matchfile],
     "gr.*", "gr.15.0.match", "link", nospace),
    ("tolvexgroup", ["-gapsize", "100", "-outprefix", scratchname("gr"), manymatchfile],
     "gr.*", "gr.16.0.match", "link", nospace),
    ("tolvexbuild", ["-db", fasta, "-dna", "-pl", "-allout", "-indexname", scratchname("lim")],
     "lim.*", "lim.[a-z0-9]*", 0, toolarge),
    ("tolvexframes", ["-db", fasta, "-indexname", scratchname("lim")],
     "lim.*", "lim.[a-z0-9]*", 0, toolarge),
    ("tolvexbuild", ["-db", bigfasta, "-dna", "-pl", "-allout", "-indexname",
                     scratchname("lim")], "lim.*", "lim.suf", SUFFIXARRAYLIMIT, toolarge),
    ("tolvexbuild", ["-db", bigfasta, "-dna", "-pl", "-maxdepth", "-allout", "-indexname",
                     scratchname("lim")], "lim.*", "lim.suf", SUFFIXARRAYLIMIT, toolarge),
    ("tolvexframes", ["-db", bigfasta, "-indexname", scratchname("lim")],
     "lim.*", "lim.6fr.suf", SUFFIXARRAYLIMIT, toolarge),
]
for name, args, pattern, target, how, reason in files:
    command = [program(name)] + args
    what = " ".join([name] + args)
    removefiles(pattern)
    result = subprocess.run(command, capture_output=True, text=True)
    check(result.returncode == 0, "%s ends with %d: %s" % (what, result.returncode,
                                                           result.stderr))
    if how == "link":
        check(os.path.getsize(scratchname(target)) > 0, "%s writes %s" % (what, target))
        removefiles(pattern)
        os.symlink("/dev/full", scratchname(target))
        result = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                text=True)
    else:
        removefiles(pattern)
        result = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                text=True, preexec_fn=limitfilesize(how))
    check(result.returncode == 1, "%s into unwritable %s ends with %d" %
          (what, target, result.returncode))
    expected = r'%s: cannot (write|close) file "%s": %s' % (
        re.escape(program(name)), re.escape(scratchname("")) + target.replace(".", r"\."),
        re.escape(reason))
    check(re.fullmatch(expected, lastline(result.stderr)) is not None,
          "%s into unwritable %s reports: %r" % (what, target, result.stderr))
    removefiles(pattern)
summary()
