#!/usr/bin/env python3
# Approximate repeats end to end: tolvexbuild -allout on random DNA with planted approximate
# copies (substitutions, insertions, deletions, wildcards and sequence ends next to them), then
# tolvex -h k, -e k (with and without -allmax), -hxdrop and -exdrop, the self comparison and -q;
# every match line's two instances, read from the input sequences, have the distance the line
# states, every planted copy is found, and no match is listed twice (also with seeds so short
# that several of them extend to one match).
import os
import random

from checks import check, fasta, randomdna, run, start, summary
build, work = start()
tolvexbuild = os.path.join(build, "tolvexbuild")
tolvex = os.path.join(build, "tolvex")


def equal(a, b):
    return a == b and a in "acgt"


def hamming(u, v):
    return sum(0 if equal(a, b) else 1 for a, b in zip(u, v))


def edit(u, v):
    column = list(range(len(v) + 1))
    for i in range(1, len(u) + 1):
        diagonal, column[0] = column[0], i
        for j in range(1, len(v) + 1):
            above = column[j]
            column[j] = min(above + 1, column[j - 1] + 1, diagonal + (0 if equal(u[i - 1], v[j - 1]) else 1))
            diagonal = above
    return column[len(v)]


def mutate(rng, piece, errors, edits):
    copy = list(piece)
    used = set()
    for _ in range(errors):
        while True:
            p = rng.randrange(1, len(copy) - 1)
            if not used & {p - 1, p, p + 1}:
                break
        used.add(p)
        kind = rng.randrange(3) if edits else 0
        if kind == 0:
            copy[p] = rng.choice([c for c in "acgt" if c != copy[p]])
        elif kind == 1:
            copy.insert(p, rng.choice("acgt"))
        else:
            del copy[p]
    return "".join(copy)


def planted(seed, errors, edits):
    """Three sequences with pieces of 60 and copies at exactly errors changes from them."""
    rng = random.Random(seed)
    sequences, plants = [], []
    for s in range(3):
        sequence = "n" if s == 1 else ""
        for p in range(3):
            piece = randomdna(rng, 60)
            sequence += randomdna(rng, rng.randrange(30, 120))
            piecestart = len(sequence)
            sequence += piece + randomdna(rng, rng.randrange(20, 60)) + ("n" if p == 1 else "")
            plants.append((s, piecestart, s, len(sequence)))
            sequence += mutate(rng, piece, errors, edits)
        sequences.append(sequence)
    return sequences, plants


def matchlines(output):
    lines = []
    for line in output.splitlines():
        if line.startswith("#") or not line.strip():
            continue
        f = line.split()
        lines.append((int(f[0]), int(f[1]), int(f[2]), f[3], int(f[4]), int(f[5]), int(f[6]),
                      int(f[7])))
    return lines


def checklines(what, lines, first, second, minlength, kind, k):
    for (l1, s1, r1, t, l2, s2, r2, d) in lines:
        u = first[s1][r1:r1 + l1]
        v = second[s2][r2:r2 + l2]
        where = "%s: %s" % (what, (l1, s1, r1, t, l2, s2, r2, d))
        check(len(u) == l1 and len(v) == l2, where + " instance beyond its sequence")
        check(min(l1, l2) >= minlength, where + " shorter than %d" % minlength)
        check(t == "D", where + " type")
        if kind == "h":
            check(l1 == l2 and d <= 0 and hamming(u, v) == -d, where + " hamming distance")
            check(-d <= k, where + " more than %d mismatches" % k)
        else:
            check(d >= 0 and edit(u, v) <= d, where + " edit distance above %d" % d)
            check(d <= k, where + " more than %d differences" % k)


def checkfound(what, lines, plants):
    for (s1, p1, s2, p2) in plants:
        found = any(ms1 == s1 and ms2 == s2 and r1 < p1 + 60 and p1 < r1 + l1 and
                    r2 < p2 + 60 and p2 < r2 + l2
                    for (l1, ms1, r1, t, l2, ms2, r2, d) in lines)
        check(found, "%s: planted copy %s not found" % (what, (s1, p1, s2, p2)))


def checkonce(what, lines):
    """No two lines show the same match (positions, lengths and distance)."""
    check(len(set(lines)) == len(lines), what + ": a match reported twice")


def contains(a, b):
    return (a[1] == b[1] and a[2] <= b[2] and b[2] + b[0] <= a[2] + a[0] and
            a[5] == b[5] and a[6] <= b[6] and b[6] + b[4] <= a[6] + a[4])


for kind in ("h", "e"):
    for k in (1, 2, 3):
        sequences, plants = planted(10 * k + (kind == "e"), k, kind == "e")
        index = os.path.join(work, "planted%s%d" % (kind, k))
        fasta(index + ".fa", sequences)
        run([tolvexbuild, "-db", index + ".fa", "-dna", "-pl", "-allout", "-indexname", index])
        for allmax in ([], ["-allmax"]):
            what = "-l 36 -%s %d %s" % (kind, k, " ".join(allmax))
            lines = matchlines(run([tolvex, "-l", "36", "-" + kind, str(k)] + allmax + [index]))
            checklines(what, lines, sequences, sequences, 36, kind, k)
            checkfound(what, lines, plants)
            checkonce(what, lines)
            if allmax:
                for a in lines:
                    for b in lines:
                        check(a == b or not contains(a, b), "%s: %s contains %s" % (what, a, b))

        # X-drop: the hamming distance is exact, the edit distance an upper bound; only
        # matches of at least the minimal length and the least score are shown.
        for option in ("-hxdrop", "-exdrop"):
            what = "-l 36 %s 4 -seedlength 12 -leastscore 30" % option
            lines = matchlines(run([tolvex, "-l", "36", option, "4", "-seedlength", "12",
                                    "-leastscore", "30", index]))
            checklines(what, lines, sequences, sequences, 36, option[1], 10 ** 6)
            checkonce(what, lines)
            if kind == "h" or option == "-exdrop":
                checkfound(what, lines, plants)

        # Matches against a query file holding further copies.
        rng = random.Random(k)
        queries = [randomdna(rng, 40) + mutate(rng, sequences[s1][p1:p1 + 60], k, kind == "e") +
                   randomdna(rng, 40) for (s1, p1, _, _) in plants[:4]]
        fasta(index + ".q.fa", queries)
        what = "-l 36 -%s %d -q" % (kind, k)
        lines = matchlines(run([tolvex, "-l", "36", "-" + kind, str(k), "-q", index + ".q.fa",
                                index]))
        checklines(what, lines, sequences, queries, 36, kind, k)
        checkonce(what, lines)
        checkfound(what, lines, [(s1, p1, q, 40) for q, (s1, p1, _, _) in enumerate(plants[:4])])

        # Short seeds: several seeds of one repeat extend to the same match (its best extension
        # or its X-drop extension), which is listed once, in the self comparison and against the
        # queries.
        for options, distance, bound in ((["-l", "12", "-e", "1"], "e", 1),
                                         (["-l", "20", "-e", "3"], "e", 3),
                                         (["-l", "16", "-h", "2"], "h", 2),
                                         (["-l", "24", "-exdrop", "5", "-seedlength", "8"], "e",
                                          10 ** 6),
                                         (["-l", "24", "-hxdrop", "5", "-seedlength", "8"], "h",
                                          10 ** 6)):
            for second, queryoption in ((sequences, []), (queries, ["-q", index + ".q.fa"])):
                what = " ".join(options + queryoption)
                lines = matchlines(run([tolvex] + options + queryoption + [index]))
                checklines(what, lines, sequences, second, int(options[1]), distance, bound)
                checkonce(what, lines)

summary()
