#!/usr/bin/env python3
# A build over an existing index replaces it whole or not at all. Interrupted by SIGINT or
# SIGTERM while it writes (stopped there for sure by a symbol map read from a named pipe, which
# the build opens again for the alphabet file after its big tables), killed by a file size limit,
# failing on a write, on its input or where a folder is in the way of a file, tolvexbuild and
# tolvexframes leave the old files byte for byte, the matcher's output on them the same, and no
# file of their own. A build that succeeds leaves exactly the files a build into an empty folder
# makes: none of the old index that the new one does not have. tolvexframes refuses a symbol map
# it cannot use, and both builders refuse -indexname in a folder that takes no file, before the
# input is read and before anything is touched. A build of a name that another build holds is
# refused at once; a lock file left without holder stops nothing; builds of one name started
# together never leave a mixed index. A standard output that cannot be written keeps the old
# index.
import errno
import fcntl
import os
import random
import resource
import shutil
import signal
import stat
import subprocess
import time

from checks import check, fasta, randomdna, run, start, summary
build, work = start()
DEADLINE = 300  # seconds a build may take to reach a point the test waits for


def program(name):
    return os.path.join(build, name)


def path(name):
    return os.path.join(work, name)


def snapshot(folder):
    """Every entry of a folder (hidden ones included): the bytes of a file, the kind of any other
    entry (a folder, the named pipe)."""
    entries = {}
    for name in sorted(os.listdir(folder)):
        full = os.path.join(folder, name)
        if os.path.isfile(full) and not os.path.islink(full):
            with open(full, "rb") as f:
                entries[name] = f.read()
        else:
            entries[name] = stat.S_IFMT(os.lstat(full).st_mode)
    return entries


def temporaryfiles(folder):
    return [name for name in os.listdir(folder) if name.startswith(".tolvex.")]


def programend(result):
    return "signal %d" % -result.returncode if result.returncode < 0 else \
        "status %d" % result.returncode


def defaultsignals():
    # As a program started from a terminal: a run in the background may inherit SIGINT ignored.
    for signum in (signal.SIGINT, signal.SIGTERM):
        signal.signal(signum, signal.SIG_DFL)


rng = random.Random(29)
fasta(path("old.fna"), [randomdna(rng, 3000) for _ in range(3)])
fasta(path("new.fna"), [randomdna(rng, 40000) for _ in range(2)])
fasta(path("bad.fna"), [randomdna(rng, 5000) + "x" + randomdna(rng, 100)])
BADLINE = 5000 // 60 + 2  # the line of the x, the header line counted
with open(path("raw.txt"), "w") as f:
    f.write(randomdna(rng, 5000))
DNAMAP = "aA\ncC\ngG\ntTuU\nnsywrkvbdhmNSYWRKVBDHM\n"
PROTEINMAP = "L\nV\nI\nF\nK\nR\nE\nD\nA\nG\nS\nT\nN\nQ\nY\nW\nP\nH\nM\nC\nXUBZ*-\n"
for name, text in (("dna.map", DNAMAP), ("protein.map", PROTEINMAP), ("empty.map", ""),
                   ("wildcards.map", "XUBZ*-\n"), ("unreadable.map", PROTEINMAP)):
    with open(path(name), "w") as f:
        f.write(text)
os.mkdir(path("folder.map"))
os.chmod(path("unreadable.map"), 0)
os.mkfifo(path("pipe.map"))
folder = path("ix")
os.mkdir(folder)
index, pair = os.path.join(folder, "x"), os.path.join(folder, "fr")
run([program("tolvexbuild"), "-db", path("old.fna"), "-smap", path("dna.map"), "-pl",
     "-allout", "-indexname", index])
run([program("tolvexframes"), "-db", path("old.fna"), "-smap", path("protein.map"),
     "-indexname", pair])
oldfiles = snapshot(folder)
matchruns = [["-l", "10", index], ["-l", "12", "-s", pair + ".6fr"]]
oldoutput = [run([program("tolvex")] + args) for args in matchruns]
check(len(oldoutput[0].splitlines()) > 1 and len(oldoutput[1].splitlines()) > 1,
      "the old indexes have matches")


def checkoldindexes(what):
    now = snapshot(folder)
    check(now == oldfiles, "%s: the old files change: %s" % (
        what, sorted(name for name in set(now) | set(oldfiles)
                     if now.get(name) != oldfiles.get(name))))
    for args, expected in zip(matchruns, oldoutput):
        check(run([program("tolvex")] + args) == expected,
              "%s: tolvex %s gives another output" % (what, " ".join(args)))


def openpipewriter(process, what):
    """A writing end of pipe.map, opened once the build has opened it for reading."""
    deadline = time.time() + DEADLINE
    while time.time() < deadline and process.poll() is None:
        try:
            return os.open(path("pipe.map"), os.O_WRONLY | os.O_NONBLOCK)
        except OSError as error:
            if error.errno != errno.ENXIO:
                raise
        time.sleep(0.005)
    raise SystemExit("%s: the build never opened the symbol map (%s)" % (
        what, "running" if process.poll() is None else programend(process)))


# Interrupted while it writes: the build reads the symbol map from the pipe, which the test
# writes and closes, sorts and writes its tables, and opens the pipe again to copy the map into
# the alphabet file; there, blocked in reading, it gets the signal.
pipebuilds = [
    ("tolvexbuild", ["-db", path("new.fna"), "-smap", path("pipe.map"), "-pl", "-allout",
                     "-indexname", index], DNAMAP),
    ("tolvexframes", ["-db", path("new.fna"), "-smap", path("pipe.map"), "-indexname", pair],
     PROTEINMAP),
]
for name, args, maptext in pipebuilds:
    for signum in (signal.SIGINT, signal.SIGTERM):
        what = "%s interrupted by %s" % (name, signal.Signals(signum).name)
        process = subprocess.Popen([program(name)] + args, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, preexec_fn=defaultsignals)
        writer = openpipewriter(process, what)
        os.write(writer, maptext.encode())
        os.close(writer)
        deadline = time.time() + DEADLINE
        while not temporaryfiles(folder) and process.poll() is None and time.time() < deadline:
            time.sleep(0.005)
        writer = openpipewriter(process, what)
        staged = temporaryfiles(folder)
        check(len(staged) >= 7, "%s: the build is writing its tables: %s" % (what, staged))
        process.send_signal(signum)
        process.wait(timeout=DEADLINE)
        os.close(writer)
        check(process.returncode == -signum, "%s: ends with %s: %s" % (
            what, programend(process), process.stderr.read()))
        process.stderr.close()
        checkoldindexes(what)


def limitfilesize(ignored):
    def limit():
        # The suffix array (8 bytes a symbol) does not fit; the first tables do.
        resource.setrlimit(resource.RLIMIT_FSIZE, (200000, 200000))
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN if ignored else signal.SIG_DFL)
    return limit


# Killed by a file size limit (SIGXFSZ) or failing on a write (the signal ignored): the message
# never names a temporary file.
toolarge = os.strerror(errno.EFBIG)
for name, args in (("tolvexbuild", ["-db", path("new.fna"), "-dna", "-pl", "-allout",
                                    "-indexname", index]),
                   ("tolvexframes", ["-db", path("new.fna"), "-indexname", pair])):
    for ignored in (False, True):
        what = "%s with a file size limit%s" % (name, ", SIGXFSZ ignored" if ignored else "")
        result = subprocess.run([program(name)] + args, capture_output=True, text=True,
                                preexec_fn=limitfilesize(ignored))
        if ignored:
            message = result.stderr.strip()
            check(result.returncode == 1 and message.startswith(program(name) + ": ") and
                  toolarge in message and ".tolvex." not in message,
                  "%s: %s: %r" % (what, programend(result), message))
        else:
            check(result.returncode == -signal.SIGXFSZ, "%s: %s" % (what, programend(result)))
        checkoldindexes(what)

# Failing on the input, or at the end where a folder stands in the way of a new file (the old
# pair has no bwt file) or of a file of the old index that the new one does not have (the bck
# file for the DNA index of a pair): nothing of the old index changes, the folder stays.
failures = [
    ("tolvexbuild", ["-db", path("bad.fna"), "-dna", "-pl", "-allout", "-indexname", index],
     'Illegal character \'x\' in file "%s" line %d' % (path("bad.fna"), BADLINE), None),
    ("tolvexframes", ["-db", path("bad.fna"), "-indexname", pair],
     'Illegal character \'x\' in file "%s" line %d' % (path("bad.fna"), BADLINE), None),
    ("tolvexbuild", ["-db", path("new.fna"), "-dna", "-pl", "-allout", "-indexname", pair],
     'cannot create file "%s.bwt": %s' % (pair, os.strerror(errno.EISDIR)), pair + ".bwt"),
    ("tolvexframes", ["-db", path("new.fna"), "-indexname", pair],
     'cannot create file "%s.6fr.al1": %s' % (pair, os.strerror(errno.EISDIR)),
     pair + ".6fr.al1"),
    ("tolvexframes", ["-db", path("new.fna"), "-indexname", index],
     'cannot remove file "%s.bck": %s' % (index, os.strerror(errno.EISDIR)), index + ".bck"),
]
for name, args, message, infolder in failures:
    what = "%s failing with %s" % (name, message)
    if infolder is not None:
        saved = infolder + ".saved"
        if os.path.exists(infolder):
            os.rename(infolder, saved)
        os.mkdir(infolder)
    before = snapshot(folder)
    result = subprocess.run([program(name)] + args, capture_output=True, text=True)
    check(result.returncode == 1 and result.stderr == "%s: %s\n" % (program(name), message),
          "%s: %s: %r" % (what, programend(result), result.stderr))
    check(snapshot(folder) == before, "%s: the folder changes" % what)
    if infolder is not None:
        os.rmdir(infolder)
        if os.path.exists(saved):
            os.rename(saved, infolder)
    checkoldindexes(what)

# A symbol map that tolvexframes cannot use is refused before the input (here a file that does
# not exist) is read, and the pair stays as it was.
maps = [("nosuch.map", 'cannot find file "nosuch.map"'),
        ("folder.map", 'cannot open file "folder.map": %s' % os.strerror(errno.EISDIR)),
        ("empty.map", "symbol map empty.map has no class besides the wildcard line: the "
                      "six-frame index needs at least one class of regular symbols"),
        ("wildcards.map", "symbol map wildcards.map has no class besides the wildcard line: "
                          "the six-frame index needs at least one class of regular symbols"),
        ("unreadable.map", 'cannot find file "unreadable.map"')]
for mapname, message in maps:
    if mapname == "unreadable.map" and os.geteuid() == 0:
        print("skipped case: a map without read permission is readable for root (running as root)")
        continue
    for inputfile in ("nosuch.fna", "new.fna"):
        what = "tolvexframes -smap %s -db %s" % (mapname, inputfile)
        result = subprocess.run([program("tolvexframes"), "-db", inputfile, "-smap", mapname,
                                 "-indexname", pair], capture_output=True, text=True, cwd=work)
        check(result.returncode == 1 and
              result.stderr == "%s: %s\n" % (program("tolvexframes"), message),
              "%s: %s: %r" % (what, programend(result), result.stderr))
        checkoldindexes(what)

# -indexname in a folder that takes no file is refused before the input is read, naming the
# folder; nothing is made.
with open(path("afile"), "w") as f:
    f.write("x")
for name, extra in (("tolvexbuild", ["-dna", "-tis"]), ("tolvexframes", [])):
    for prefix, reason in (("nodir/x", os.strerror(errno.ENOENT)),
                           ("afile/x", os.strerror(errno.ENOTDIR))):
        before = snapshot(work)
        result = subprocess.run([program(name), "-db", "nosuch.fna"] + extra +
                                ["-indexname", prefix], capture_output=True, text=True,
                                cwd=work)
        expected = '%s: cannot create files with prefix "%s" of option -indexname: folder ' \
                   '"%s": %s\n' % (program(name), prefix, prefix.split("/")[0], reason)
        check(result.returncode == 1 and result.stderr == expected,
              "%s -indexname %s: %s: %r" % (name, prefix, programend(result), result.stderr))
        check(snapshot(work) == before, "%s -indexname %s makes a file" % (name, prefix))

# One build at a time writes an index name. A build whose name is locked (here by the test,
# the way a builder takes the lock: flock on NAME.lock) is refused at once, before its input is
# read (one input does not exist), and the holder's lock file and the old indexes stay; the
# lock of NAME.6fr, which tolvexframes also writes, counts as well.
def holdlock(name):
    fd = os.open(name + ".lock", os.O_RDONLY | os.O_CREAT, 0o644)
    fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
    return fd


def releaselock(name, fd):
    """Ends the test's lock as a builder ends its own: the file goes while it is locked."""
    os.unlink(name + ".lock")
    os.close(fd)


lockedruns = [
    (index, "tolvexbuild", ["-dna", "-pl", "-allout", "-indexname", index], index),
    (index, "tolvexframes", ["-indexname", index], index),
    (pair, "tolvexframes", ["-indexname", pair], pair),
    (pair + ".6fr", "tolvexframes", ["-indexname", pair], pair + ".6fr"),
    (pair + ".6fr", "tolvexbuild", ["-dna", "-tis", "-suf", "-indexname", pair + ".6fr"],
     pair + ".6fr"),
]
for locked, name, args, refused in lockedruns:
    fd = holdlock(locked)
    held = os.fstat(fd).st_ino
    withlock = snapshot(folder)
    for inputfile in (path("nosuch.fna"), path("new.fna")):
        what = "%s %s while %s.lock is held" % (name, " ".join(args), locked)
        result = subprocess.run([program(name), "-db", inputfile, "-v"] + args,
                                capture_output=True, text=True)
        expected = '%s: cannot build index "%s": another build of it is running\n' % (
            program(name), refused)
        check(result.returncode == 1 and result.stderr == expected and result.stdout == "",
              "%s: %s: %r %r" % (what, programend(result), result.stderr, result.stdout))
        check(snapshot(folder) == withlock and os.stat(locked + ".lock").st_ino == held,
              "%s: the folder changes" % what)
    releaselock(locked, fd)
    checkoldindexes("after %s" % what)

# A lock file left by a build that was killed holds nothing: the next build goes ahead and
# removes it (the same builds as the old ones: their files come out the same).
for name, args, names in (
        ("tolvexbuild", ["-smap", path("dna.map"), "-pl", "-allout", "-indexname", index],
         [index]),
        ("tolvexframes", ["-smap", path("protein.map"), "-indexname", pair],
         [pair, pair + ".6fr"])):
    for locked in names:
        with open(locked + ".lock", "w"):
            pass
    result = subprocess.run([program(name), "-db", path("old.fna")] + args,
                            capture_output=True, text=True)
    what = "%s over lock files left behind" % name
    check(result.returncode == 0, "%s: %s: %s" % (what, programend(result), result.stderr))
    checkoldindexes(what)

# Output that cannot be written is found before the new index is placed: a standard output
# whose reader has gone (at once, as when "| head -1" has read its line) ends the build by
# SIGPIPE, or, with SIGPIPE ignored, with the message and status 1, as a full device does; the
# old index stays and no file of the build is left.
brokenpipe = os.strerror(errno.EPIPE)
nospace = os.strerror(errno.ENOSPC)


def ignoresigpipe():
    signal.signal(signal.SIGPIPE, signal.SIG_IGN)


def restoresigpipe():
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)


for name, args in (("tolvexbuild", ["-dna", "-pl", "-bck", "-indexname", index]),
                   ("tolvexframes", ["-indexname", pair])):
    for output, setup, expected in (("a closed pipe", restoresigpipe, None),
                                    ("a closed pipe, SIGPIPE ignored", ignoresigpipe,
                                     brokenpipe),
                                    ("/dev/full", restoresigpipe, nospace)):
        what = "%s -v writing to %s" % (name, output)
        if output == "/dev/full":
            stdout = os.open("/dev/full", os.O_WRONLY)
        else:
            reader, stdout = os.pipe()
            os.close(reader)
        result = subprocess.run([program(name), "-db", path("new.fna"), "-v"] + args,
                                stdout=stdout, stderr=subprocess.PIPE, text=True,
                                preexec_fn=setup)
        os.close(stdout)
        if expected is None:
            check(result.returncode == -signal.SIGPIPE and result.stderr == "",
                  "%s: %s: %r" % (what, programend(result), result.stderr))
        else:
            message = "%s: cannot write standard output: %s\n" % (program(name), expected)
            check(result.returncode == 1 and result.stderr == message,
                  "%s: %s: %r" % (what, programend(result), result.stderr))
        checkoldindexes(what)

# Two builds of one name with different tables, started together again and again: each ends
# with status 0 or is refused, and the index is always one of the two whole, never the project
# file of one with tables of the other.
racefolder, reference = path("race"), path("reference")
os.mkdir(racefolder)
os.mkdir(reference)
raced = [["-dna", "-pl", "-allout"], ["-dna", "-tis", "-suf"]]
expectedindexes = []
for args in raced:
    run([program("tolvexbuild"), "-db", path("new.fna")] + args + ["-indexname",
                                                                   os.path.join(reference, "r")])
    expectedindexes.append(snapshot(reference))
    shutil.rmtree(reference)
    os.mkdir(reference)
racename = os.path.join(racefolder, "r")
refusal = "cannot build index \"%s\": another build of it is running" % racename
outcomes = set()
for trial in range(30):
    order = raced if trial % 2 == 0 else raced[::-1]
    builds = [subprocess.Popen([program("tolvexbuild"), "-db", path("new.fna")] + args +
                               ["-indexname", racename], stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, text=True) for args in order]
    for process in builds:
        message = process.communicate()[1]
        ended = "status 0" if process.returncode == 0 else "refused" \
            if process.returncode == 1 and message == "%s: %s\n" % (program("tolvexbuild"),
                                                                  refusal) else None
        check(ended is not None, "trial %d: a build ends with %s: %r" % (
            trial, programend(process), message))
        outcomes.add(ended)
    now = snapshot(racefolder)
    check(now in expectedindexes, "trial %d: the index is neither build: %s" % (
        trial, sorted(now)))
    check(subprocess.run([program("tolvexseqlist"), racename], stdout=subprocess.DEVNULL,
                         stderr=subprocess.DEVNULL).returncode == 0,
          "trial %d: the index does not open" % trial)
print("concurrent builds: %s" % ", ".join(sorted(outcomes)))

# A build that succeeds leaves what a build into an empty folder leaves: the files of the old
# index that the new one does not have are gone (tables, the al1 of an old index with an
# alphabet beside an al2, and the other way round).
rebuilds = [
    ("tolvexbuild", ["-db", path("new.fna"), "-dna", "-suf"]),
    ("tolvexbuild", ["-db", path("raw.txt"), "-pl", "2", "-suf", "-lcp"]),
    ("tolvexbuild", ["-db", path("new.fna"), "-dna", "-pl", "-bck"]),
    ("tolvexframes", ["-db", path("new.fna")]),
    ("tolvexbuild", ["-db", path("old.fna"), "-dna", "-pl", "-allout"]),
]
fresh = path("fresh")
for name, args in rebuilds:
    what = "%s %s over an old index" % (name, " ".join(args))
    oldnames = sorted(os.listdir(folder))
    result = subprocess.run([program(name)] + args + ["-indexname", index, "-v"],
                            capture_output=True, text=True)
    check(result.returncode == 0, "%s: %s: %s" % (what, programend(result), result.stderr))
    os.mkdir(fresh)
    run([program(name)] + args + ["-indexname", os.path.join(fresh, "x")])
    # The files of x (with x.6fr, the other index of a pair, when the build makes a pair).
    def ofindex(entry):
        return entry.startswith("x.") and (name == "tolvexframes" or
                                           not entry.startswith("x.6fr."))
    rebuilt = {entry: content for entry, content in snapshot(folder).items() if ofindex(entry)}
    check(rebuilt == snapshot(fresh), "%s: files %s, a build into an empty folder %s" % (
        what, sorted(rebuilt), sorted(snapshot(fresh))))
    removed = sorted(set(entry for entry in oldnames if ofindex(entry)) - set(rebuilt))
    reported = sorted(line[len('remove file "') + len(folder) + 1:-1]
                      for line in result.stdout.splitlines() if line.startswith("remove file"))
    check(reported == removed, "%s: removal lines %s for the files %s" % (what, reported,
                                                                        removed))
    check(not temporaryfiles(folder), "%s leaves temporary files" % what)
    shutil.rmtree(fresh)
check(len(run([program("tolvex"), "-l", "10", index]).splitlines()) > 1, "the last index opens")
summary()
