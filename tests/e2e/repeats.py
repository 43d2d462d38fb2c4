#!/usr/bin/env python3
# Repeats of one index end to end: tolvexbuild -allout, then tolvex -l N with maximal pairs,
# -supermax and -i, compared as sets with an independent brute force over the input sequences
# (DNA with wildcards and several sequences, protein, raw text, a real genome prefix, planted
# repeats of 255 symbols and more); -best with every sort mode compared with sorting the full
# output.
import gzip
import os
import random
import subprocess
from collections import defaultdict

from checks import check, fixturefolder, matchlines, run, start, summary
build, work = start()
fixtures = fixturefolder()
tolvexbuild = os.path.join(build, "tolvexbuild")
tolvex = os.path.join(build, "tolvex")

DNA = {}
for c in "aA":
    DNA[c] = 0
for c in "cC":
    DNA[c] = 1
for c in "gG":
    DNA[c] = 2
for c in "tTuU":
    DNA[c] = 3
PROTEIN = {c: k for k, c in enumerate("LVIFKREDAGSTNQYWPHMC")}
SPECIAL = 255


class Text:
    """The concatenated symbol codes of the sequences: SPECIAL for separators and wildcards."""

    def __init__(self, sequences, kind):
        codes = bytearray()
        self.starts = []
        for k, sequence in enumerate(sequences):
            if k > 0:
                codes.append(SPECIAL)
            self.starts.append(len(codes))
            for c in sequence:
                if kind == "dna":
                    codes.append(DNA.get(c, SPECIAL))
                elif kind == "protein":
                    codes.append(PROTEIN.get(c, SPECIAL))
                else:
                    codes.append(ord(c))
        self.codes = bytes(codes)
        self.n = len(codes)

    def locate(self, position):
        seqnum = max(k for k, start in enumerate(self.starts) if start <= position)
        return seqnum, position - self.starts[seqnum]

    def lce(self, i, j):
        codes, n, length = self.codes, self.n, 0
        while j + length < n and codes[i + length] == codes[j + length] and codes[i + length] != SPECIAL:
            length += 1
        return length

    def left(self, p):
        return None if p == 0 or self.codes[p - 1] == SPECIAL else self.codes[p - 1]

    def maxpairs(self, minlength):
        """Every maximal pair (i, j, length) with i < j and length >= minlength."""
        codes = self.codes
        buckets = defaultdict(list)
        specials = 0
        for i in range(self.n):
            if i >= minlength and codes[i - minlength] == SPECIAL:
                specials -= 1
            if codes[i] == SPECIAL:
                specials += 1
            if i + 1 >= minlength and specials == 0:
                start = i + 1 - minlength
                buckets[codes[start:i + 1]].append(start)
        pairs = set()
        for positions in buckets.values():
            for a in range(len(positions)):
                for b in range(a + 1, len(positions)):
                    i, j = positions[a], positions[b]
                    li, lj = self.left(i), self.left(j)
                    if li is None or lj is None or li != lj:
                        pairs.add((i, j, self.lce(i, j)))
        return pairs

    def supermax(self, minlength):
        pairs = set()
        candidates = {self.codes[i:i + length] for i, _, length in self.maxpairs(minlength)}
        for w in candidates:
            occurrences, p = [], self.codes.find(w)
            while p >= 0:
                occurrences.append(p)
                p = self.codes.find(w, p + 1)
            rights, lefts, distinct = set(), set(), True
            for p in occurrences:
                end = p + len(w)
                right = self.codes[end] if end < self.n and self.codes[end] != SPECIAL else -1 - end
                left = self.left(p)
                if right in rights or (left is not None and left in lefts):
                    distinct = False
                rights.add(right)
                if left is not None:
                    lefts.add(left)
            if distinct:
                for a in range(len(occurrences)):
                    for b in range(a + 1, len(occurrences)):
                        pairs.add((occurrences[a], occurrences[b], len(w)))
        return pairs


def reported(text, output):
    """The pairs of the match lines as (position1, position2, length); lines twice fail."""
    pairs = []
    for line in matchlines(output):
        f = line.split()
        length1, s1, r1, mtype, length2, s2, r2 = f[0], f[1], f[2], f[3], f[4], f[5], f[6]
        check(mtype == "D" and length1 == length2, "direct exact match line: " + line)
        pairs.append((text.starts[int(s1)] + int(r1), text.starts[int(s2)] + int(r2), int(length1)))
    check(len(pairs) == len(set(pairs)), "no pair is reported twice")
    return set(pairs)


def counts(pairs):
    lengths = defaultdict(int)
    for _, _, length in pairs:
        lengths[length] += 1
    return dict(lengths)


def reportedcounts(output):
    lines = [line.split() for line in output.splitlines() if line.startswith("# ") and "args=" not in line]
    total = int(lines[0][2])
    rest = {int(f[1]): int(f[2]) for f in lines[1:]}
    check(total == sum(rest.values()), "-i total is the sum of its lines")
    return rest


def writefasta(name, sequences):
    path = os.path.join(work, name + ".fa")
    with open(path, "w") as out:
        for k, sequence in enumerate(sequences):
            out.write(">%s %d\n" % (name, k))
            for i in range(0, len(sequence), 70):
                out.write(sequence[i:i + 70] + "\n")
    return path


def buildindex(name, sequences, kind):
    if kind == "raw":
        # Unformatted text: the whole file is one sequence.
        path = os.path.join(work, name + ".txt")
        with open(path, "w") as out:
            out.write("".join(sequences))
    else:
        path = writefasta(name, sequences)
    index = os.path.join(work, name)
    # Raw text needs an explicit prefix length: its alphabet is known only after reading.
    alphabet = {"dna": ["-dna", "-pl"], "protein": ["-protein", "-pl"], "raw": ["-pl", "2"]}[kind]
    run([tolvexbuild, "-db", path] + alphabet + ["-allout", "-indexname", index])
    return index


def plantedsequences(rng, letters, lengths, piecelength, copies, pieceletters):
    sequences = ["".join(rng.choice(letters) for _ in range(length)) for length in lengths]
    piece = "".join(rng.choice(pieceletters) for _ in range(piecelength))
    for _ in range(copies):
        k = rng.randrange(len(sequences))
        p = rng.randrange(len(sequences[k]) + 1)
        sequences[k] = sequences[k][:p] + piece + sequences[k][p:]
    return sequences


def comparerepeats(name, sequences, kind, minlengths):
    index = buildindex(name, sequences, kind)
    text = Text(sequences, kind)
    for minlength in minlengths:
        expected = text.maxpairs(minlength)
        what = "%s -l %d" % (name, minlength)
        check(reported(text, run([tolvex, "-l", str(minlength), index])) == expected,
              what + ": maximal pairs")
        check(reportedcounts(run([tolvex, "-l", str(minlength), "-i", index])) == counts(expected),
              what + " -i: counts of the listed matches")
        check(reported(text, run([tolvex, "-l", str(minlength), "-supermax", index]))
              == text.supermax(minlength), what + " -supermax")
    return index, text


rng = random.Random(20261214)
cases = [
    ("dnawild", "dna", plantedsequences(rng, "acgtacgtacgtACGTn", [400, 300, 500], 40, 4, "acgt"), [12, 20]),
    ("dna255", "dna", plantedsequences(rng, "acgt", [700, 600], 300, 3, "acgtACGT"), [20, 256]),
    ("dnaiupac", "dna", plantedsequences(rng, "acgtacgtrykmswbdhvn", [900], 30, 3, "acgt"), [8]),
    ("protein", "protein", plantedsequences(rng, "LVIFKREDAGSTNQYWPHMCX", [500, 400], 60, 3,
                                            "LVIFKREDAGSTNQYWPHMC"), [5, 10]),
    ("raw", "raw", plantedsequences(rng, "abcdefghij", [1500], 270, 2, "abcdefghij"), [10, 255]),
    ("rawfew", "raw", plantedsequences(rng, "xyz", [600], 30, 3, "xyz"), [12]),
]
for name, kind, sequences, minlengths in cases:
    comparerepeats(name, sequences, kind, minlengths)

# A prefix of a real genome.
with gzip.open(os.path.join(fixtures, "dna", "Ecoli536_NC_008253_first400k.fna.gz"), "rt") as genome:
    genome.readline()
    prefix = ""
    while len(prefix) < 40000:
        prefix += genome.readline().strip()
comparerepeats("ecoliprefix", [prefix[:40000]], "dna", [14, 20])

# Enough pairs that the match lines are formatted by several threads in batches.
index, text = comparerepeats("manypairs", plantedsequences(random.Random(5), "acgt", [6000], 30, 2,
                                                           "acgt"), "dna", [5])
check(len(text.maxpairs(5)) > 3 * 4096, "manypairs: several batches of lines")
# A verbose line written between the direct and the palindromic search stays between their
# matches.
lines = run([tolvex, "-l", "5", "-v", "-d", "-p", index]).splitlines()
marker = lines.index("# find palindromic substring matches")
check({line.split()[3] for line in matchlines("\n".join(lines[:marker]))} == {"D"}
      and {line.split()[3] for line in matchlines("\n".join(lines[marker:]))} == {"P"},
      "manypairs -v -d -p: the verbose line between the direct and the palindromic matches")

# -best n with every sort mode against the full output sorted the same way.
index, text = comparerepeats("best", plantedsequences(rng, "acgt", [600, 600], 50, 5, "acgt"), "dna", [7])
full = [line.split() for line in matchlines(run([tolvex, "-l", "7", "-absolute", index]))]
records = [{"len1": int(f[0]), "pos1": int(f[1]), "len2": int(f[3]), "pos2": int(f[4]),
            "evalue": float(f[6]), "line": " ".join(f)} for f in full]
check(len(records) > 40, "enough matches for -best")
bestorder = sorted(records, key=lambda r: (r["evalue"], -r["len1"], r["pos1"], -r["len2"], r["pos2"]))


def contained(q, p):
    return (p["pos1"] <= q["pos1"] and q["pos1"] + q["len1"] <= p["pos1"] + p["len1"]
            and p["pos2"] <= q["pos2"] and q["pos2"] + q["len2"] <= p["pos2"] + p["len2"])


sortkeys = {
    "la": lambda r: r["len1"], "ld": lambda r: -r["len1"],
    "ia": lambda r: r["pos1"], "id": lambda r: -r["pos1"],
    "ja": lambda r: r["pos2"], "jd": lambda r: -r["pos2"],
    "ea": lambda r: r["evalue"], "ed": lambda r: -r["evalue"],
    "sa": lambda r: r["len1"] + r["len2"], "sd": lambda r: -(r["len1"] + r["len2"]),
    "ida": lambda r: 0, "idd": lambda r: 0,
}
for bestcount in (1, 7, 30, len(records) + 5):
    best = bestorder[:bestcount]
    output = [" ".join(line.split()) for line in
              matchlines(run([tolvex, "-l", "7", "-absolute", "-best", str(bestcount), index]))]
    check(output == [r["line"] for r in best], "-best %d: best first" % bestcount)
    ordered = sorted(best, key=lambda r: (r["pos1"], r["len1"], r["pos2"]))
    kept = [q for q in ordered if not any(p is not q and contained(q, p) for p in ordered)]
    for mode, key in sortkeys.items():
        expected = kept if mode == "ia" else sorted(kept, key=key)
        output = [" ".join(line.split()) for line in matchlines(run(
            [tolvex, "-l", "7", "-absolute", "-best", str(bestcount), "-sort", mode, index]))]
        check(output == [r["line"] for r in expected], "-best %d -sort %s" % (bestcount, mode))

# The match lines themselves: columns, widths, E-values, scores, identities, -absolute and the
# -no* columns, and the legend with -v.
def digits(v):
    return len(str(v))


def expectedline(text, pair, outflags):
    i, j, length = pair
    a = text.n - 1
    wlen = 2 if a <= 999 else 3 if a <= 9999 else 4 if a <= 99999 else 5
    wpos, wseq = digits(a), digits(len(text.starts))
    line = "%*d" % (wlen, length)
    for position in (i, j):
        if "-absolute" in outflags:
            column = " %*d" % (wpos, position)
        else:
            seqnum, relpos = text.locate(position)
            column = "   " + " %*d" % (wseq, seqnum) + " %*d" % (wpos, relpos)
        line += column + ("   D %*d" % (wlen, length) if position == i else "")
    if "-nodist" not in outflags:
        line += " %3d" % 0
    if "-noevalue" not in outflags:
        evalue = 0.5 * text.n * text.n * 0.5625 * 0.25 ** length
        line += (" " if evalue == 0.0 or evalue >= 1e-99 else "") + "   %.2e" % evalue
    if "-noscore" not in outflags:
        line += " %*d" % (wlen + 1, 2 * length)
    if "-noidentity" not in outflags:
        line += "   100.00"
    return line


for name, sequences in (("lines", plantedsequences(rng, "acgtn", [300, 200, 280], 25, 4, "acgt")),
                        ("widelines", plantedsequences(rng, "acgt", [60000, 50000], 80, 3, "acgt"))):
    index = buildindex(name, sequences, "dna")
    text = Text(sequences, "dna")
    pairs = text.maxpairs(14)
    check(len(pairs) > 3, name + ": repeats to show")
    for outflags in ([], ["-absolute"], ["-nodist"], ["-noevalue"], ["-noscore", "-noidentity"],
                     ["-absolute", "-nodist", "-noevalue", "-noscore", "-noidentity"]):
        output = run([tolvex, "-l", "14"] + outflags + [index])
        check(set(matchlines(output)) == {expectedline(text, pair, outflags) for pair in pairs},
              "%s %s: match lines" % (name, " ".join(outflags)))
        check(len(matchlines(output)) == len(pairs), name + ": one line per pair")

legend = """# matches are reported in the following way
# l(S) n(S) r(S) t l(S) n(S) r(S) d e s i
# where:
# l = length
# n = sequence number
# r = relative position
# t = type (D=direct, P=palindromic)
# d = distance value (negative=hamming distance, 0=exact, positive=edit distance)
# e = E-value
# s = score value (negative=hamming score, positive=edit score)
# i = percent identity
# (S) = in Subject
"""
verbose = run([tolvex, "-l", "14", "-v", index])
check(legend in verbose, "-v writes the legend")
check(verbose.index(legend) < verbose.index(matchlines(verbose)[0]), "the legend precedes the matches")
check(legend not in run([tolvex, "-l", "14", index]), "no legend without -v")
check(legend not in run([tolvex, "-l", "14", "-v", "-i", index]), "no legend with -i")
absolutelegend = run([tolvex, "-l", "14", "-v", "-absolute", "-noscore", index])
check("# l(S) p(S) t l(S) p(S) d e i\n" in absolutelegend and "# p = absolute position\n" in absolutelegend,
      "legend with -absolute and -noscore")
timespace = subprocess.run([tolvex, "-l", "14", index], capture_output=True, text=True,
                           env=dict(os.environ, TOLVEXSHOWTIMESPACE="on"))
check(timespace.returncode == 0 and matchlines(timespace.stdout) == []
      and "# TIME" in timespace.stdout, "TOLVEXSHOWTIMESPACE=on reports time and space instead")

summary()
