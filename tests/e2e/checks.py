"""Helpers of the end-to-end scripts: their folders, random DNA, writing FASTA files, running a
program, the match lines of its output and counting the checks made."""
import atexit
import os
import shutil
import subprocess
import sys
import tempfile

failures = 0
count = 0
COMPLEMENT = str.maketrans("acgt", "tgca")


def start():
    """The build folder (absolute) and a scratch folder removed when the script ends, for a script
    run as SCRIPT BUILD_DIR FIXTURE_DIR E2E_DIR GENOME_DIR."""
    work = tempfile.mkdtemp()
    atexit.register(shutil.rmtree, work, ignore_errors=True)
    return os.path.abspath(sys.argv[1]), work


def fixturefolder():
    """The folder of the small real sequence files (tests/data)."""
    return sys.argv[2]


def run(args):
    """The standard output of a program run that must succeed (the script ends otherwise)."""
    result = subprocess.run(args, capture_output=True, text=True)
    if result.returncode != 0:
        raise SystemExit("%s failed (%d): %s" % (" ".join(args), result.returncode, result.stderr))
    return result.stdout


def randomdna(rng, length):
    """A random DNA text of the given length in lower case, drawn from the generator rng."""
    return "".join(rng.choice("acgt") for _ in range(length))


def mutate(rng, text, changes):
    """A copy of a DNA text with the given number of random edits (a substitution, an insertion
    or a deletion each), none at the first or last symbol."""
    copy = list(text)
    for _ in range(changes):
        p = rng.randrange(1, len(copy) - 1)
        kind = rng.randrange(3)
        if kind == 0:
            copy[p] = rng.choice([c for c in "acgt" if c != copy[p]])
        elif kind == 1:
            copy.insert(p, rng.choice("acgt"))
        else:
            del copy[p]
    return "".join(copy)


def substituted(text, positions):
    """A copy of a DNA text with the symbols at the given positions replaced by the next of
    a, c, g, t (t by a)."""
    return "".join({"a": "c", "c": "g", "g": "t", "t": "a"}[c] if i in positions else c
                   for i, c in enumerate(text))


def reversecomplement(dna):
    """The reverse complement of a DNA text in lower case."""
    return dna[::-1].translate(COMPLEMENT)


def matchlines(output):
    """The lines of a program's output that are not comments, in the order written."""
    return [line for line in output.splitlines() if not line.startswith("#")]


def fasta(path, sequences):
    """Writes the sequences as FASTA records named s0, s1, ... in lines of 60 symbols."""
    with open(path, "w") as out:
        for number, sequence in enumerate(sequences):
            out.write(">s%d\n" % number)
            for i in range(0, len(sequence), 60):
                out.write(sequence[i:i + 60] + "\n")


def check(condition, what):
    global failures, count
    count += 1
    if not condition:
        failures += 1
        print("FAIL:", what)


def summary():
    """Prints the counts and ends the script, with status 1 after a failed check."""
    print("%d passed, %d failed" % (count - failures, failures))
    sys.exit(1 if failures else 0)
