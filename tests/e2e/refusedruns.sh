#!/bin/bash
# Runs that are refused write nothing they cannot finish: a refusal of the options (also of the
# folders that output files go to) leaves standard output empty; a refusal while the index and
# the queries (and their window) are read leaves the "# args=" line alone, and nothing with
# -s xml; a failure after the XML prolog leaves a closed, well-formed document (checked with
# Python's XML parser and with xmllint when installed). Each refusal ends with status 1 and one
# line on standard error; a refused query window is quoted as given.
# Usage: refusedruns.sh BUILD_DIR FIXTURE_DIR E2E_DIR
set -euo pipefail
BUILD_DIR=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$BUILD_DIR" "$work" "$3" <<'PYTHON'
import os
import random
import shutil
import subprocess
import sys
import xml.dom.minidom

build, work = os.path.abspath(sys.argv[1]), sys.argv[2]
sys.path.insert(0, os.path.abspath(sys.argv[3]))
from checks import check, run, summary  # noqa: E402

os.chdir(work)
tolvex = os.path.join(build, "tolvex")
tolvexpick = os.path.join(build, "tolvexpick")
tolvexgroup = os.path.join(build, "tolvexgroup")
failingbundle = os.path.join(build, "plugins", "selbundlefailing.so")

rng = random.Random(907)


def dna(length):
    return "".join(rng.choice("acgt") for _ in range(length))


# Three sequences sharing a repeat of exactly 31 symbols (the failing bundle refuses it) and
# others of 25.
repeat31, repeat25 = dna(31), dna(25)
sequences = [dna(150) + "a" + repeat31 + "a" + dna(100) + "c" + repeat25 + "c" + dna(80),
             dna(120) + "g" + repeat31 + "g" + dna(90),
             dna(60) + "t" + repeat25 + "t" + dna(110)]
with open("db.fna", "w") as f:
    for i, s in enumerate(sequences):
        f.write(">s%d\n%s\n" % (i, s))
with open("single.fna", "w") as f:
    f.write(">one\n%s\n" % sequences[0])
with open("prot.fa", "w") as f:
    f.write(">p\nMKVLIQEPRSTWYFHKL\n")
run([os.path.join(build, "tolvexbuild"), "-db", "db.fna", "-dna", "-pl", "-allout",
     "-indexname", "db"])
run([os.path.join(build, "tolvexbuild"), "-db", "single.fna", "-dna", "-pl", "-allout",
     "-indexname", "one"])
run([os.path.join(build, "tolvexframes"), "-db", "db.fna", "-indexname", "frames"])
with open("db.match", "w") as f:
    f.write(run([tolvex, "-l", "20", "db"]))
with open("afile", "w") as f:
    f.write("not a folder\n")


def refused(args, message=None, env=None):
    """Runs a command that must end with status 1 and one line on stderr; its stdout."""
    environment = dict(os.environ)
    environment.update(env or {})
    result = subprocess.run(args, capture_output=True, text=True, env=environment)
    what = " ".join(os.path.basename(a) for a in args)
    check(result.returncode == 1, "%s: status %d" % (what, result.returncode))
    check(result.stderr.count("\n") == 1, "%s: stderr %r" % (what, result.stderr))
    if message is not None:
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


# Refused while preparing the run: the "# args=" line alone, nothing with -s xml. Refused while
# parsing: nothing on stdout.
for xmlargs in ([], ["-s", "xml"]):
    preparation = [
        (["-q", "prot.fa", "-complete", "db"], None),
        (["-q", "single.fna", "(5000,6000)", "-l", "20", "db"],
         "illegal substring specification (5000,6000): left boundary must be smaller than the "
         "query's last position %d" % (len(sequences[0]) - 1)),
        (["-q", "single.fna", "(30,30)", "-l", "20", "db"],
         "illegal substring specification (30,30): left boundary must be smaller than right "
         "boundary"),
        (["-l", "1", "-dbcluster", "50", "50", "pre", "frames.6fr"],
         "for six frame index parameter to option -l must be at least 3 since it refers to DNA "
         "sequence"),
        (["-l", "20", "nothere"], None),
    ]
    for args, message in preparation:
        out = refused([tolvex] + xmlargs + args, message)
        expected = "" if xmlargs else "# args=%s %s\n" % (
            " ".join(args[:-1]), os.path.join(os.getcwd(), args[-1]))
        check(out == expected, "%s: stdout %r" % (" ".join(xmlargs + args), out[:200]))
    parsing = [
        (["-mum", "cand", "-l", "20", "db"], "option -mum cand also requires option -q"),
        (["-l", "20", "-dbcluster", "0", "20", "sub/cl", "db"],
         "cannot create files with prefix \"sub/cl\" of option -dbcluster: folder \"sub\": No "
         "such file or directory"),
        (["-l", "20", "-dbcluster", "0", "20", "afile/cl", "db"],
         "cannot create files with prefix \"afile/cl\" of option -dbcluster: folder \"afile\": "
         "Not a directory"),
        (["-l", "20", "-dbcluster", "0", "20", "-nonredundant", "sub/nr.fna", "db"],
         "cannot create file \"sub/nr.fna\" of option -nonredundant: folder \"sub\": No such "
         "file or directory"),
        (["-l", "20", "-pp", "chain", "global", "outprefix", "sub/ch", "db"],
         "cannot create files with prefix \"sub/ch\" of option -pp: folder \"sub\": No such "
         "file or directory"),
        (["-l", "20", "-pp", "tolvexgroup", "erate", "5", "outprefix", "sub/gr", "db"],
         "cannot create files with prefix \"sub/gr\" of option -pp: folder \"sub\": No such "
         "file or directory"),
    ]
    for args, message in parsing:
        if xmlargs and ("-dbcluster" in args or "-pp" in args):
            continue  # no XML form
        out = refused([tolvex] + xmlargs + args, message)
        check(out == "", "%s: nothing on stdout: %r" % (" ".join(xmlargs + args), out[:200]))
out = refused([tolvexgroup, "-erate", "5", "-outprefix", "sub/g", "db.match"],
              "cannot create files with prefix \"sub/g\" of option -outprefix: folder \"sub\": "
              "No such file or directory")
check(out == "", "tolvexgroup: nothing on stdout")
out = refused([tolvexpick, "-dbcluster", "0", "20", "sub/cl", "db.match"],
              "cannot create files with prefix \"sub/cl\" of option -dbcluster: folder \"sub\": "
              "No such file or directory")
check(out == "", "tolvexpick -dbcluster: nothing on stdout")

# The same prefixes in existing folders are written.
os.mkdir("sub")
run([tolvex, "-l", "20", "-dbcluster", "0", "0", "sub/cl", "db"])
check(any(name.startswith("cl.") for name in os.listdir("sub")), "cluster files in sub")
run([tolvexgroup, "-gapsize", "1000", "-outprefix", "sub/g", "db.match"])
check(any(name.startswith("g.") for name in os.listdir("sub")), "match clusters in sub")

# Refused after the XML prolog: the document is closed and well-formed.
for args, env, message in [
        (["-l", "20", "-qnomatch", "10", "db"], {},
         "option -qnomatch requires index containing query sequences or option -q"),
        (["-l", "20", "-dbcluster", "50", "50", "pre", "one"], {},
         "option -dbcluster only possible for index with at least two sequences"),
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
PYTHON
