#!/usr/bin/env python3
# Alignments of matches end to end: tolvex -s on an index of planted repeats (mixed case,
# wildcards, an exact repeat of 20000 symbols, approximate and reverse-complemented copies, found
# with -h, -e, -p, -hxdrop and -exdrop) shows below each match line an alignment whose
# rows, gaps removed, are the two instances as read, whose end positions end the instances and
# whose difference marks count the distance; -s xml writes one well-formed document (checked
# with Python's XML parser and with xmllint when installed) holding one Match element per match
# line, escaped descriptions, and nothing but the prolog, parameters and end without matches;
# -s xml with an abbreviating keyword is refused. Supermaximal and tandem repeats, whose searches
# read no sequence, are shown as exact matches. The matches of a six-frame index are shown by
# their DNA, codon by codon.
import os
import random
import shutil
import subprocess
import xml.dom.minidom

from checks import check, start, summary
build, work = start()
tolvexbuild = os.path.join(build, "tolvexbuild")
tolvex = os.path.join(build, "tolvex")


def run(args, status=0):
    result = subprocess.run(args, capture_output=True, text=True)
    if result.returncode != status:
        raise SystemExit("%s ended with %d: %s" % (" ".join(args), result.returncode, result.stderr))
    return result


rng = random.Random(1214)


def randomdna(length, letters="acgt"):
    return "".join(rng.choice(letters) for _ in range(length))


def flipcase(s):
    return "".join(c.upper() if rng.random() < 0.3 else c for c in s)


# Sequences with planted copies of pieces (copies in changed case), wildcards around them, and
# two copies of a 20000-symbol piece.
piece = randomdna(60)
longpiece = randomdna(20000)
sequences = [
    randomdna(300, "acgtacgtacgtn") + piece + randomdna(200) + flipcase(piece) + randomdna(100),
    randomdna(150) + flipcase(piece) + "nnn" + randomdna(500, "ACGT") + longpiece + randomdna(50),
    randomdna(400) + longpiece.upper() + randomdna(30),
]


def mutated(s, substitutions, indels):
    s = list(s)
    for k in range(substitutions):
        position = 8 + 20 * k
        s[position] = "acgt"[("acgt".index(s[position].lower()) + 1) % 4]
    for k in range(indels):
        position = 15 + 25 * k
        if k % 2 == 0:
            del s[position]
        else:
            s.insert(position, "g")
    return "".join(s)


def reversecomplement(s):
    return s[::-1].translate(str.maketrans("acgtACGT", "tgcaTGCA"))


# Copies of an approximate repeat: two substitutions, an insertion and a deletion, and a
# reverse complement.
approximate = randomdna(90)
sequences.append(randomdna(100) + approximate + randomdna(80) + mutated(approximate, 2, 0) +
                 randomdna(70) + mutated(approximate, 0, 2) + randomdna(60) +
                 reversecomplement(approximate) + randomdna(40))
descriptions = ["first & <best> \"one\"", "second\tsequence", "third", "fourth"]
fasta = os.path.join(work, "planted.fna")
with open(fasta, "w") as f:
    for d, s in zip(descriptions, sequences):
        f.write(">%s\n" % d)
        for i in range(0, len(s), 70):
            f.write(s[i:i + 70] + "\n")
index = os.path.join(work, "planted")
run([tolvexbuild, "-db", fasta, "-dna", "-pl", "-allout", "-indexname", index])


def instance(seqnum, relpos, length):
    return sequences[seqnum][relpos:relpos + length]


def parsematches(out, width):
    """The match lines of an output with the rows of the alignment below each."""
    matches = []
    lines = out.split("\n")
    k = 0
    while k < len(lines):
        line = lines[k]
        k += 1
        if not line or line.startswith("#"):
            continue
        fields = line.split()
        match = {"line": line, "type": fields[3], "length1": int(fields[0]),
                 "seqnum1": int(fields[1]),
                 "relpos1": int(fields[2]), "length2": int(fields[4]), "seqnum2": int(fields[5]),
                 "relpos2": int(fields[6]), "distance": int(fields[7]), "rows1": "", "rows2": "",
                 "marks": 0, "ends1": [], "ends2": [], "linelengths": set()}
        while k < len(lines) and lines[k].startswith("Sbjct: "):
            first = lines[k]
            k += 1
            if not lines[k].startswith("Sbjct: "):
                match["marks"] += lines[k].count("!")
                k += 1
            second = lines[k]
            k += 1
            for row, key, ends in ((first, "rows1", "ends1"), (second, "rows2", "ends2")):
                aligned, end = row[7:].split()
                match[key] += aligned
                match[ends].append(int(end))
                match["linelengths"].add(len(row))
            check(lines[k] == "", "empty line after a block: %r" % lines[k])
            k += 1
        check(lines[k] == "", "empty line after an alignment: %s" % line)
        matches.append(match)
    return matches


def checkalignments(matches, width, marks=True, xdrop=False):
    for m in matches:
        what = m["line"]
        check(m["rows1"].replace("-", "") == instance(m["seqnum1"], m["relpos1"], m["length1"]),
              "first row is the first instance: " + what)
        second = instance(m["seqnum2"], m["relpos2"], m["length2"])
        if m["type"] == "P":
            second = reversecomplement(second)
        check(m["rows2"].replace("-", "") == second, "second row is the second instance: " + what)
        if xdrop:
            pass  # the distance of an X-drop match is derived from its score, not its alignment
        elif m["distance"] <= 0:
            check(m["marks"] == abs(m["distance"]) and "-" not in m["rows1"] + m["rows2"],
                  "marks count the distance, no gaps: " + what)
        elif marks:
            check(0 < m["marks"] <= m["distance"], "marks count the edit distance: " + what)
        check(m["ends1"] and m["ends1"][-1] == m["relpos1"] + m["length1"], "last end 1: " + what)
        check(m["ends2"] and m["ends2"][-1] == m["relpos2"] + m["length2"], "last end 2: " + what)
        check(m["linelengths"] == {width + 19}, "rows end in one column: " + what)
        blocks = (len(m["rows1"]) + width - 1) // width
        check(len(m["ends1"]) == blocks, "blocks of %d columns: %s" % (width, what))


# -s without keyword: the alignment below each match line, in lines of 60 or of the given width.
for width, args in ((60, ["-s"]), (37, ["-s", "37"])):
    out = run([tolvex, "-l", "40"] + args + [index]).stdout
    matches = parsematches(out, width)
    plain = [l for l in run([tolvex, "-l", "40", index]).stdout.split("\n")
             if l and not l.startswith("#")]
    check([m["line"] for m in matches] == plain, "same match lines with -s %s" % args)
    check(any(m["length1"] >= 20000 for m in matches), "the long repeat is found")
    check(any(m["rows1"] != m["rows2"] for m in matches), "a match differing in case is shown")
    checkalignments(matches, width)

# Supermaximal and tandem repeats: their searches read no sequence, and their alignments are
# those of exact matches, with the same match lines as without -s.
# The index of the planted repeats has no tandem repeat: one of a sequence with a piece three
# times in a row is searched as well.
unit = randomdna(45)
tandemtext = randomdna(200) + unit * 3 + randomdna(100) + unit + randomdna(50)
tandemfasta = os.path.join(work, "tandem.fna")
with open(tandemfasta, "w") as f:
    f.write(">tandem\n%s\n" % tandemtext)
tandemindex = os.path.join(work, "tandem")
run([tolvexbuild, "-db", tandemfasta, "-dna", "-pl", "-allout", "-indexname", tandemindex])
for args, searched in ((["-supermax"], index), (["-supermax"], tandemindex),
                       (["-tandem"], tandemindex)):
    what = "%s %s" % (" ".join(args), os.path.basename(searched))
    plain = [l for l in run([tolvex, "-l", "20"] + args + [searched]).stdout.split("\n")
             if l and not l.startswith("#")]
    check(len(plain) > 0, "matches with " + what)
    for width, showargs in ((60, ["-s"]), (37, ["-s", "37"])):
        out = run([tolvex, "-l", "20"] + args + showargs + [searched]).stdout
        matches = parsematches(out, width)
        check([m["line"] for m in matches] == plain, "same match lines with %s %s" %
              (what, " ".join(showargs)))
        if searched == index:
            checkalignments(matches, width)
        else:
            for m in matches:
                check(m["rows1"] == tandemtext[m["relpos1"]:m["relpos1"] + m["length1"]] and
                      m["rows2"] == tandemtext[m["relpos2"]:m["relpos2"] + m["length2"]] and
                      m["marks"] == 0 and m["ends2"][-1] == m["relpos2"] + m["length2"],
                      "rows are the instances: %s %s" % (what, m["line"]))

# The exact repeat of 20000 symbols (longer when its neighbours happen to agree), alone.
long = parsematches(run([tolvex, "-l", "19000", "-s", index]).stdout, 60)
check(len(long) == 1 and long[0]["length1"] >= 20000 and
      len(long[0]["ends1"]) == (long[0]["length1"] + 59) // 60,
      "one exact match of 20000 symbols or more in blocks of 60")
checkalignments(long, 60)


def wellformed(text, what):
    try:
        document = xml.dom.minidom.parseString(text.encode("utf-8"))
    except Exception as error:
        check(False, "%s: not well-formed: %s" % (what, error))
        return None
    check(True, what)
    if shutil.which("xmllint"):
        path = os.path.join(work, "out.xml")
        with open(path, "w") as f:
            f.write(text)
        result = subprocess.run(["xmllint", "--noout", path], capture_output=True, text=True)
        check(result.returncode == 0 and result.stderr == "", "xmllint %s: %s" % (what, result.stderr))
    return document


def elementtext(element, name):
    return "".join(n.data for n in element.getElementsByTagName(name)[0].childNodes)


# Matches with mismatches, differences and palindromic matches.
for args, kind in ((["-h", "2"], "hamming"), (["-e", "2"], "edit"), (["-p"], "palindromic"),
                   (["-hxdrop", "3"], "hamming X-drop"), (["-exdrop", "3"], "edit X-drop")):
    matches = parsematches(run([tolvex, "-l", "30", "-s"] + args + [index]).stdout, 60)
    checkalignments(matches, 60, xdrop="X-drop" in kind)
    if kind == "palindromic":
        check(any(m["type"] == "P" for m in matches), "palindromic matches shown")
    else:
        check(any(m["distance"] != 0 for m in matches), "%s matches shown" % kind)
    out = run([tolvex, "-l", "30", "-s", "xml"] + args + [index]).stdout
    wellformed(out, "-s xml %s" % " ".join(args))

# -s xml: one document with a Match element per match line and the alignment's operations.
plainlines = [l for l in run([tolvex, "-l", "40", index]).stdout.split("\n")
              if l and not l.startswith("#")]
out = run([tolvex, "-l", "40", "-s", "xml", "-showdesc", "100", index]).stdout
document = wellformed(out, "-s xml")
if document is not None:
    root = document.documentElement
    check(root.tagName == "Tolvexoutput", "root element")
    check(elementtext(root, "Tolvexindex") == index, "index name")
    check(elementtext(root, "Tolvexnumofdbseq") == str(len(sequences)), "number of sequences")
    check(elementtext(root, "Tolvexdatabaselength") == str(sum(map(len, sequences)) + len(sequences) - 2),
          "database length")
    elements = root.getElementsByTagName("Match")
    check(len(elements) == len(plainlines), "one Match element per match line")
    for element, line in zip(elements, plainlines):
        fields = line.split()
        check(elementtext(element, "Tolvexlength1") == fields[0] and
              elementtext(element, "Tolvexrelpos2") == fields[6], "values of " + line)
        check(elementtext(element, "Tolvexdescription1") == descriptions[int(fields[1])],
              "description kept with its blanks and escaped characters: " + line)
        types = [elementtext(e, "DNA_eop_type") for e in element.getElementsByTagName("DNA_eops")]
        lengths = element.getElementsByTagName("DNA_eop_length")
        check(types == ["match"] and lengths[0].firstChild.data == fields[0],
              "one match group of the match's length: " + line)
check("first &amp; &lt;best&gt; &quot;one&quot;" in out, "escaped description")

# Without matches: prolog, parameters, an empty element for the matches, the end.
empty = run([tolvex, "-l", "30000", "-s", "xml", index]).stdout
document = wellformed(empty, "-s xml without matches")
check(empty.endswith("  <Tolvexiterationmatches>\n  </Tolvexiterationmatches>\n</Tolvexoutput>\n"),
      "empty matches element")

# The abbreviating displays have no XML form.
for keywords in (["xml", "abbrev"], ["leftseq", "xml"], ["xml", "rightseq"], ["abbreviub", "xml"]):
    result = run([tolvex, "-l", "40", "-s"] + keywords + [index], status=1)
    refused = [k for k in keywords if k != "xml"][0]
    check(result.stdout == "" and result.stderr ==
          "%s: keyword xml of option -s cannot be combined with keyword %s\n" % (tolvex, refused),
          "refused: -s %s: %r" % (" ".join(keywords), result.stderr))

# More approximate matches (also -s xml): every maximal extension, and the alignment of an
# X-drop extension (computed anew, so that its differences need not be the extension's distance).
for args, marks in ((["-e", "3", "-allmax"], True), (["-hxdrop", "4", "-leastscore", "30"], True),
                    (["-exdrop", "4", "-leastscore", "30"], False)):
    out = run([tolvex, "-l", "40", "-s"] + args + [index]).stdout
    matches = parsematches(out, 60)
    check(len(matches) > 0, "matches with %s" % args)
    checkalignments(matches, 60, marks)
    wellformed(run([tolvex, "-l", "40", "-s", "xml"] + args + [index]).stdout,
               "-s xml %s" % args)

# A six-frame index: its matches compare amino acids, and their distance counts amino acids,
# while the alignment shows the DNA instances (reverse complemented on the reverse strand). A
# gene and copies of it with a codon inserted, a codon replaced, synonymous codons and a reverse
# complement: every approximate match is shown codon by codon (gaps of whole codons), with at
# most as many differing codons as its distance, by tolvex and by tolvexpick, also in XML.
tolvexframes = os.path.join(build, "tolvexframes")
tolvexpick = os.path.join(build, "tolvexpick")
codons = {}
for k, a in enumerate("FFLLSSSSYY**CC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG"):
    codons["tcag"[k // 16] + "tcag"[k // 4 % 4] + "tcag"[k % 4]] = a
synonyms = {}
for codon, a in codons.items():
    synonyms.setdefault(a, []).append(codon)
gene = [rng.choice([c for c in codons if codons[c] != "*"]) for _ in range(60)]
inserted = gene[:20] + ["tgg"] + gene[20:]
replaced = list(gene)
replaced[30] = next(c for c in codons if codons[c] not in ("*", codons[gene[30]]) and
                    sum(x != y for x, y in zip(c, gene[30])) == 3)
synonymous = [rng.choice(synonyms[codons[c]]) for c in gene]
framesequences = [randomdna(31) + "".join(gene) + randomdna(40) + "".join(inserted),
                  randomdna(20) + "".join(replaced) + randomdna(25) +
                  reversecomplement("".join(synonymous)) + randomdna(17)]
framefasta = os.path.join(work, "frames.fna")
with open(framefasta, "w") as f:
    for k, sequence in enumerate(framesequences):
        f.write(">f%d\n%s\n" % (k, sequence))
frames = os.path.join(work, "frames")
run([tolvexframes, "-db", framefasta, "-indexname", frames])


def framecodonsdiffer(c1, c2):
    if "-" in c1 or "-" in c2:
        return True
    return codons[c1] == "*" or codons[c1] != codons[c2]


for args in (["-e", "1"], ["-h", "1"], ["-e", "2", "-allmax"]):
    matchfile = run([tolvex, "-l", "90"] + args + [frames + ".6fr"]).stdout
    matches = parsematches(run([tolvex, "-l", "90", "-s"] + args + [frames + ".6fr"]).stdout, 60)
    check(any(m["distance"] != 0 for m in matches), "six-frame matches with %s" % args)
    for m in matches:
        what = "%s: %s" % (args, m["line"])
        first = framesequences[m["seqnum1"]][m["relpos1"]:m["relpos1"] + m["length1"]]
        second = framesequences[m["seqnum2"]][m["relpos2"]:m["relpos2"] + m["length2"]]
        if m["type"] in "HI":
            first = reversecomplement(first)
        if m["type"] in "GI":
            second = reversecomplement(second)
        rows1, rows2 = m["rows1"], m["rows2"]
        check(rows1.replace("-", "") == first and rows2.replace("-", "") == second,
              "the rows are the DNA instances: " + what)
        check(len(rows1) == len(rows2) and len(rows1) % 3 == 0, "codon columns: " + what)
        codonpairs = [(rows1[i:i + 3], rows2[i:i + 3]) for i in range(0, len(rows1), 3)]
        check(all(c.count("-") in (0, 3) for pair in codonpairs for c in pair),
              "gaps of whole codons: " + what)
        check(sum(framecodonsdiffer(c1, c2) for c1, c2 in codonpairs) <= abs(m["distance"]),
              "differing codons within the distance: " + what)
    path = os.path.join(work, "frames.match")
    with open(path, "w") as f:
        f.write(matchfile)
    picked = run([tolvexpick, "-s", path]).stdout
    check(len(parsematches(picked, 60)) > 0, "tolvexpick -s of six-frame matches %s" % args)
    wellformed(run([tolvex, "-l", "90", "-s", "xml"] + args + [frames + ".6fr"]).stdout,
               "-s xml of six-frame matches %s" % args)
    wellformed(run([tolvexpick, "-s", "xml", path]).stdout,
               "tolvexpick -s xml of six-frame matches %s" % args)

summary()
