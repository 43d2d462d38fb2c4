"""Helpers of the end-to-end scripts: random DNA, writing FASTA files, running a program, the match
lines of its output and counting the checks made."""
import subprocess
import sys

failures = 0
count = 0


def run(args):
    """The standard output of a program run that must succeed (the script ends otherwise)."""
    result = subprocess.run(args, capture_output=True, text=True)
    if result.returncode != 0:
        raise SystemExit("%s failed (%d): %s" % (" ".join(args), result.returncode, result.stderr))
    return result.stdout


def randomdna(rng, length):
    """A random DNA text of the given length in lower case, drawn from the generator rng."""
    return "".join(rng.choice("acgt") for _ in range(length))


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
