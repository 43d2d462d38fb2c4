#!/usr/bin/env python3
# Runs that are refused write nothing they cannot finish: a refusal of the options (also of the
# names and folders of output files) leaves standard output empty; a refusal that the index or
# the queries decide (also one that the search or the post-processing would make only when it
# starts) leaves the "# args=" line alone, and nothing with -s xml or -v: the verbose lines of
# the index and the queries are held until the run may go on; a failure after the XML prolog
# leaves a closed, well-formed document (checked with Python's XML parser and with xmllint when
# installed). The match-file tools and the index builders refuse the same way. Each refusal ends
# with status 1 and one line on standard error; a refused query window is quoted as given;
# a refused run leaves no file behind.
# Usage: refusedruns.py BUILD_DIR FIXTURE_DIR E2E_DIR
import os
import random
import shutil
import subprocess
import xml.dom.minidom

from checks import check, randomdna, run, start, summary
build, work = start()

os.chdir(work)
tolvex = os.path.join(build, "tolvex")
tolvexpick = os.path.join(build, "tolvexpick")
tolvexgroup = os.path.join(build, "tolvexgroup")
tolvexbuild = os.path.join(build, "tolvexbuild")
tolvexframes = os.path.join(build, "tolvexframes")
failingbundle = os.path.join(build, "plugins", "selbundlefailing.so")

rng = random.Random(907)


# Three sequences sharing a repeat of exactly 31 symbols (the failing bundle refuses it) and
# others of 25.
repeat31, repeat25 = randomdna(rng, 31), randomdna(rng, 25)
sequences = [randomdna(rng, 150) + "a" + repeat31 + "a" + randomdna(rng, 100)
             + "c" + repeat25 + "c" + randomdna(rng, 80),
             randomdna(rng, 120) + "g" + repeat31 + "g" + randomdna(rng, 90),
             randomdna(rng, 60) + "t" + repeat25 + "t" + randomdna(rng, 110)]
with open("db.fna", "w") as f:
    for i, s in enumerate(sequences):
        f.write(">s%d\n%s\n" % (i, s))
with open("single.fna", "w") as f:
    f.write(">one\n%s\n" % sequences[0])
with open("prot.fa", "w") as f:
    f.write(">p\nMKVLIQEPRSTWYFHKL\n")
# A short query sequence, whose index in the online mode has prefix length 1, then a long one
# (prefix length 2).
with open("two.fna", "w") as f:
    f.write(">short\n%s\n>long\n%s\n" % (sequences[1][:50], randomdna(rng, 600)))
with open("empty.fna", "w") as f:
    f.write(">nothing\n")
run([tolvexbuild, "-db", "db.fna", "-dna", "-pl", "-allout", "-indexname", "db"])
run([tolvexbuild, "-db", "db.fna", "-dna", "-pl", "2", "-allout", "-indexname", "pl2"])
run([tolvexbuild, "-db", "single.fna", "-dna", "-pl", "-allout", "-indexname", "one"])
run([tolvexbuild, "-db", "db.fna", "-q", "single.fna", "-dna", "-pl", "-allout", "-indexname",
     "withq"])
run([tolvexframes, "-db", "db.fna", "-indexname", "frames"])
for name, args in [("db", ["-l", "20", "db"]), ("one", ["-l", "20", "one"]),
                   ("withq", ["-l", "20", "withq"]), ("q", ["-q", "single.fna", "-l", "20", "db"])]:
    with open(name + ".match", "w") as f:
        f.write(run([tolvex] + args))
with open("afile", "w") as f:
    f.write("not a folder\n")
with open("kept.fna", "w") as f:
    f.write(">kept\nacgt\n")


class Contains:
    """A message of which only a part is known (it quotes a long name shortened, or its reason
    depends on the user)."""

    def __init__(self, text):
        self.text = text


def refused(args, message=None, env=None):
    """Runs a command that must end with status 1 and one line on stderr; its stdout."""
    environment = dict(os.environ)
    environment.update(env or {})
    result = subprocess.run(args, capture_output=True, text=True, env=environment)
    what = " ".join(os.path.basename(a)[:40] for a in args)
    check(result.returncode == 1, "%s: status %d" % (what, result.returncode))
    check(result.stderr.count("\n") == 1, "%s: stderr %r" % (what, result.stderr))
    if isinstance(message, Contains):
        check(result.stderr.startswith(args[0] + ": ") and message.text in result.stderr,
              "%s: message %r" % (what, result.stderr))
    elif message is not None:
        check(result.stderr == "%s: %s\n" % (args[0], message),
              "%s: message %r" % (what, result.stderr))
    return result.stdout


def wellformed(text, what):
    try:
        xml.dom.minidom.parseString(text.encode("utf-8"))
        check(True, what)
    except Exception as error:
        check(False, "%s: not well-formed: %s" % (what, error))
    if shutil.which("xmllint"):
        with open("out.xml", "w") as f:
            f.write(text)
        result = subprocess.run(["xmllint", "--noout", "out.xml"], capture_output=True, text=True)
        check(result.returncode == 0 and result.stderr == "",
              "xmllint %s: %s" % (what, result.stderr))


beforerefusals = sorted(os.listdir("."))
# Refused while parsing: nothing on stdout. Refused once the index and the queries are read: the
# "# args=" line alone on a plain run (masked output has none), nothing with -s xml; with -v
# no verbose line. Each case runs plain, with -v and with -s xml.
PARSE, PREPARE = "parse", "prepare"
searchlength = "searchlength=1 must be >= 2=prefixlen"
emptyname = "cannot create %s \"%s\" of option %s: the name is empty"
tolvexcases = [
    (PREPARE, ["-q", "prot.fa", "-complete", "db"], None, {}),
    (PREPARE, ["-q", "single.fna", "(5000,6000)", "-l", "20", "db"],
     "illegal substring specification (5000,6000): left boundary must be smaller than the "
     "query's last position %d" % (len(sequences[0]) - 1), {}),
    (PREPARE, ["-l", "1", "-dbcluster", "50", "50", "pre", "frames.6fr"],
     "for six frame index parameter to option -l must be at least 3 since it refers to DNA "
     "sequence", {}),
    (PREPARE, ["-l", "20", "nothere"], None, {}),
    (PREPARE, ["-q", "empty.fna", "-l", "20", "db"],
     "sequence 0 of query file \"empty.fna\" is empty", {}),
    # What the searches refuse when they start: the seed length against the prefix length of the
    # index searched (after the direct matches, or after the matches of the first query
    # sequence in the online mode), the query files of the index, the query sequences of -mum.
    (PREPARE, ["-l", "1", "-d", "-p", "pl2"], searchlength, {}),
    (PREPARE, ["-l", "1", "-p", "pl2"], searchlength, {}),
    (PREPARE, ["-q", "single.fna", "-l", "1", "pl2"], searchlength, {}),
    (PREPARE, ["-online", "-q", "two.fna", "-l", "1", "pl2"], searchlength, {}),
    (PREPARE, ["-mum", "-l", "5", "db"],
     "search for maximal unique matches requires at least one query file", {}),
    (PREPARE, ["-online", "-mum", "-q", "db.fna", "-l", "20", "db"],
     "options -mum, -q, and -online can only be combined if there is exactly one sequence in "
     "the query file", {}),
    (PREPARE, ["-tandem", "-l", "10", "withq"],
     "tandem repeat search does not allow query files in index", {}),
    (PREPARE, ["-supermax", "-l", "10", "withq"],
     "supermaximal repeat search does not allow query files in index", {}),
    (PREPARE, ["-l", "20", "-d", "-p", "withq"],
     "option -p for self comparison does not allow queryfiles in the index", {}),
    (PREPARE, ["-l", "20", "5", "db"],
     "environment variable FASTBOUNDEDGAPS must set \"on\" or \"off\"",
     {"FASTBOUNDEDGAPS": "sometimes"}),
    # What the post-processing refuses when it starts.
    (PREPARE, ["-l", "20", "-dbcluster", "50", "50", "pre", "one"],
     "option -dbcluster only possible for index with at least two sequences", {}),
    (PREPARE, ["-l", "20", "-dbcluster", "50", "50", "-nonredundant", "nr.fna", "one"],
     "option -dbcluster only possible for index with at least two sequences", {}),
    (PREPARE, ["-l", "20", "-dbcluster", "50", "50", "-nonredundant", "kept.fna", "one"],
     "option -dbcluster only possible for index with at least two sequences", {}),
    (PREPARE, ["-l", "20", "-dbcluster", "50", "50", "pre", "withq"],
     "option -dbcluster requires index without query sequences", {}),
    (PREPARE, ["-l", "20", "-qnomatch", "10", "db"],
     "option -qnomatch requires index containing query sequences or option -q", {}),
    (PREPARE, ["-l", "20", "-qmaskmatch", "X", "db"],
     "option -qmaskmatch requires index containing query sequences or option -q", {}),
    (PREPARE, ["-l", "20", "-qmaskmatch", "X", "withq"],
     "option -qmaskmatch requires option -q: the query sequences held in the index cannot be "
     "masked", {}),
    (PARSE, ["-mum", "cand", "-l", "20", "db"], "option -mum cand also requires option -q", {}),
    (PARSE, ["-q", "single.fna", "(30,30)", "-l", "20", "db"],
     "illegal substring specification (30,30): left boundary must be smaller than right "
     "boundary", {}),
    (PARSE, ["-q", "single.fna", "(5,5)", "-l", "20", "db"],
     "illegal substring specification (5,5): left boundary must be smaller than right "
     "boundary", {}),
    # The files of the run: their folders, their names.
    (PARSE, ["-l", "20", "-dbcluster", "0", "20", "sub/cl", "db"],
     "cannot create files with prefix \"sub/cl\" of option -dbcluster: folder \"sub\": No "
     "such file or directory", {}),
    (PARSE, ["-l", "20", "-dbcluster", "0", "20", "afile/cl", "db"],
     "cannot create files with prefix \"afile/cl\" of option -dbcluster: folder \"afile\": "
     "Not a directory", {}),
    (PARSE, ["-l", "20", "-dbcluster", "0", "20", "-nonredundant", "sub/nr.fna", "db"],
     "cannot create file \"sub/nr.fna\" of option -nonredundant: folder \"sub\": No such "
     "file or directory", {}),
    (PARSE, ["-l", "20", "-pp", "chain", "global", "outprefix", "sub/ch", "db"],
     "cannot create files with prefix \"sub/ch\" of option -pp: folder \"sub\": No such "
     "file or directory", {}),
    (PARSE, ["-l", "20", "-pp", "tolvexgroup", "erate", "5", "outprefix", "sub/gr", "db"],
     "cannot create files with prefix \"sub/gr\" of option -pp: folder \"sub\": No such "
     "file or directory", {}),
    (PARSE, ["-l", "20", "-dbcluster", "50", "50", "", "db"],
     emptyname % ("files with prefix", "", "-dbcluster"), {}),
    (PARSE, ["-l", "20", "-dbcluster", "50", "50", "./", "db"],
     emptyname % ("files with prefix", "./", "-dbcluster"), {}),
    (PARSE, ["-l", "20", "-dbcluster", "50", "50", "-nonredundant", "", "db"],
     emptyname % ("file", "", "-nonredundant"), {}),
    (PARSE, ["-l", "20", "-pp", "chain", "global", "outprefix", "", "db"],
     emptyname % ("files with prefix", "", "-pp"), {}),
    (PARSE, ["-l", "20", "-pp", "tolvexgroup", "erate", "5", "outprefix", "", "db"],
     emptyname % ("files with prefix", "", "-pp"), {}),
    # A folder that the operating system refuses to write in, also to the superuser.
    (PARSE, ["-l", "20", "-dbcluster", "50", "50", "-nonredundant", "/proc/nr.fna", "db"],
     Contains("cannot create file \"/proc/nr.fna\" of option -nonredundant: "), {}),
    (PARSE, ["-l", "20", "-dbcluster", "50", "50", "/proc/cl", "db"],
     Contains("cannot create files with prefix \"/proc/cl\" of option -dbcluster: "), {}),
    (PARSE, ["-l", "20", "-dbcluster", "50", "50", "p" * 4090, "db"],
     Contains("of option -dbcluster: File name too long"), {}),
]
for stage, args, message, env in tolvexcases:
    # -s needs a file prefix of -dbcluster, which -nonredundant refuses.
    for extra in ([], ["-v"]) + (() if "-nonredundant" in args else (["-s", "xml"],)):
        allargs = extra + args
        out = refused([tolvex] + allargs, message, env)
        argsline = (stage == PREPARE and "xml" not in allargs and
                    not any(a.endswith("maskmatch") for a in allargs))
        expected = "# args=%s %s\n" % (" ".join(allargs[:-1]),
                                       os.path.join(os.getcwd(), allargs[-1])) if argsline else ""
        check(out == expected,
              "%s: stdout %r" % (" ".join(a[:40] for a in allargs), out[:200]))

# The match-file tools and the index builders: nothing on stdout, with -v neither.
othercases = [
    (tolvexgroup, ["-erate", "5", "-outprefix", "sub/g", "db.match"],
     "cannot create files with prefix \"sub/g\" of option -outprefix: folder \"sub\": No such "
     "file or directory"),
    (tolvexgroup, ["-erate", "5", "-outprefix", "", "db.match"],
     emptyname % ("files with prefix", "", "-outprefix")),
    (tolvexgroup, ["-gapsize", "5", "-outprefix", "g" * 4090, "db.match"],
     Contains("of option -outprefix: File name too long")),
    (tolvexpick, ["-dbcluster", "0", "20", "sub/cl", "db.match"],
     "cannot create files with prefix \"sub/cl\" of option -dbcluster: folder \"sub\": No such "
     "file or directory"),
    (tolvexpick, ["-dbcluster", "50", "50", "", "db.match"],
     emptyname % ("files with prefix", "", "-dbcluster")),
    (tolvexpick, ["-dbcluster", "50", "50", "-nonredundant", "", "db.match"],
     emptyname % ("file", "", "-nonredundant")),
    (tolvexpick, ["-dbcluster", "50", "50", "one.match"],
     "option -dbcluster only possible for index with at least two sequences"),
    (tolvexpick, ["-dbcluster", "50", "50", "withq.match"],
     "option -dbcluster requires index without query sequences"),
    (tolvexpick, ["-dbcluster", "50", "50", "q.match"],
     "option -dbcluster needs a match file of a comparison of the database sequences: the "
     "matches of the match file link query sequences"),
    (tolvexbuild, ["-db", "db.fna", "-dna", "-pl", "-tis", "-indexname", ""],
     emptyname % ("files with prefix", "", "-indexname")),
    (tolvexframes, ["-db", "db.fna", "-indexname", "./"],
     emptyname % ("files with prefix", "./", "-indexname")),
]
for program, args, message in othercases:
    verbose = [[]] if program == tolvexgroup else [[], ["-v"]]
    for extra in verbose:
        out = refused([program] + extra + args, message)
        check(out == "", "%s %s: nothing on stdout: %r" % (
            os.path.basename(program), " ".join(a[:40] for a in extra + args), out[:200]))

# No refused run left a file behind (a probe of an output folder, a hidden cluster file), and
# a non-redundant file that exists is unchanged.
check(sorted(os.listdir(".")) == beforerefusals,
      "files left: %s" % sorted(set(os.listdir(".")) ^ set(beforerefusals)))
with open("kept.fna") as f:
    check(f.read() == ">kept\nacgt\n", "kept.fna unchanged")

# The same prefixes in existing folders are written.
os.mkdir("sub")
run([tolvex, "-l", "20", "-dbcluster", "0", "0", "sub/cl", "db"])
check(any(name.startswith("cl.") for name in os.listdir("sub")), "cluster files in sub")
run([tolvexgroup, "-gapsize", "1000", "-outprefix", "sub/g", "db.match"])
check(any(name.startswith("g.") for name in os.listdir("sub")), "match clusters in sub")

# Refused after the XML prolog: the document is closed and well-formed.
for args, env, message in [
        (["-l", "20", "-selfun", failingbundle, "db"], {"TOLVEX_FAIL_INIT": "1"}, None),
        (["-l", "20", "-selfun", failingbundle, "db"], {}, None),
        (["-l", "20", "-selfun", failingbundle, "db"], {"TOLVEX_FAIL_WRAP": "1"}, None)]:
    out = refused([tolvex, "-s", "xml"] + args, message, env)
    what = "-s xml %s %s" % (" ".join(os.path.basename(a) for a in args), env)
    check(out.startswith("<?xml"), "%s: document begun" % what)
    wellformed(out, what)
out = refused([tolvexpick, "-s", "xml", "-selfun", failingbundle, "db.match"])
check(out.startswith("<?xml"), "tolvexpick -s xml: document begun")
wellformed(out, "tolvexpick -s xml with a failing selection")

# A run that goes through is one document.
wellformed(run([tolvex, "-s", "xml", "-l", "20", "db"]), "-s xml -l 20")

summary()
