// Tests of alphabets: symbol-map files and their refusals, the built-in DNA and protein
// alphabets, text alphabets, index alphabet files and mapping text to codes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "alphabet.h"
#include "sequences_testutil.h"

using seqtest::errortext;
using seqtest::Scratchdir;

namespace {

class Alphabettest : public seqtest::Sequencetest {};

// Writes content to a file named "map" in dir and reads it with readsymbolmap, using UNDEFSYMBOL
// for unmapped bytes and WILDCARD as the code of the last class. The return code goes to retcode,
// and the written path goes to name when asked for, so callers can build messages that name the
// file. The Alphabet comes back by value, so a refused map still returns whatever readsymbolmap
// left in it.
Alphabet readmap(const Scratchdir &dir, const std::string &content, int *retcode,
                 std::string *name = nullptr)
{
  const std::string path = dir.write("map", content);
  if (name != nullptr) {
    *name = path;
  }
  Alphabet alpha;
  *retcode = readsymbolmap(&alpha, UNDEFSYMBOL, WILDCARD, path.c_str());
  return alpha;
}

TEST_F(Alphabettest, CommentsAndEmptyLinesBeforeTheFirstClassAreSkipped)
{
  Scratchdir dir;
  int rc;
  // Comment and empty lines are skipped only before the first class. The later "# x" line is read
  // as a class whose symbol is '#' and whose representative, after the blank, is 'x'. That gives
  // mapsize 2 (class 0 and the wildcard), a domain of the three symbols a, A and '#', and one
  // mapped wildcard.
  const Alphabet alpha = readmap(dir, "# a comment\n\n#another\naA\n\n# x\n", &rc);
  ASSERT_EQ(rc, 0) << errortext();
  EXPECT_EQ(alpha.mapsize, 2UL);
  EXPECT_EQ(alpha.symbolmap['a'], 0UL);
  EXPECT_EQ(alpha.symbolmap['A'], 0UL);
  EXPECT_EQ(alpha.symbolmap['#'], WILDCARD);  // the later '#' line is the wildcard class
  EXPECT_EQ(alpha.characters[WILDCARD], 'x');
  EXPECT_EQ(alpha.characters[0], 'a');
  EXPECT_EQ(alpha.mappedwildcards, 1UL);
  EXPECT_EQ(alpha.domainsize, 3UL);
  EXPECT_EQ(std::string((const char *)alpha.mapdomain, 3), "aA#");
  // A representative is not a symbol of its class, so 'x' itself stays unmapped.
  EXPECT_EQ(alpha.symbolmap['x'], UNDEFSYMBOL);
}

TEST_F(Alphabettest, RefusedMapsGiveTheirMessages)
{
  struct Case {
    const char *content;
    std::string message;  // %s stands for the file name
  };
  // Every refusal returns -2. The cases are a blank ending the symbols with nothing after it, a
  // tab, the CR of CR LF line ends, other control or non-ASCII bytes (shown by value), and a
  // repeated symbol. A symbol may repeat within one line ("aa" maps 'a' to 0 twice) or in a later
  // class ("gTa", read with code 2 after 'a' got 0 in the first line). Byte messages name the line
  // and the file, while duplicate messages name neither.
  const Case cases[] = {
      {"acgt  A\n", "illegal character ' ' at the end of line 1 in mapfile %s"},
      // A byte that is not printable is shown by its value.
      {"\nacgt \tA\n", "illegal character 0x09 at the end of line 2 in mapfile %s"},
      {"ac\tgt\n", "illegal character 0x09 in line 1 of mapfile %s"},
      {"aA\r\ncC\r\n", "illegal character 0x0d in line 1 of mapfile %s"},
      {"ac\x1f\x8b\n", "illegal character 0x1f in line 1 of mapfile %s"},
      {"acgt\nn\xe9\n", "illegal character 0xe9 in line 2 of mapfile %s"},
      {"aa\n", "cannot map symbol 'a' to 0: it is already mapped to 0"},
      {"a\ncA\ngTa\n", "cannot map symbol 'a' to 2: it is already mapped to 0"},
      {"acgt \n", "illegal character ' ' at the end of line 1 in mapfile %s"},
  };
  for (const Case &c : cases) {
    Scratchdir dir;
    int rc;
    std::string name;
    readmap(dir, c.content, &rc, &name);
    std::string expected = c.message;
    // Only the first "%s" is replaced, by the path readmap wrote. The duplicate messages have none
    // and are compared as written.
    const auto at = expected.find("%s");
    if (at != std::string::npos) {
      expected.replace(at, 2, name);
    }
    EXPECT_EQ(rc, -2) << c.content;
    EXPECT_EQ(errortext(), expected) << c.content;
  }
}

TEST_F(Alphabettest, OneClassLineIsTheWildcardLine)
{
  Scratchdir dir;
  int rc;
  // With a single class line there is no regular class. That line is the wildcard class, so
  // mapsize is 1 and both of its symbols count as mapped wildcards.
  const Alphabet alpha = readmap(dir, "nN\n", &rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(alpha.mapsize, 1UL);
  EXPECT_EQ(alpha.mappedwildcards, 2UL);
  EXPECT_EQ(alpha.symbolmap['n'], WILDCARD);
  EXPECT_EQ(alpha.symbolmap['N'], WILDCARD);
  EXPECT_EQ(alpha.characters[WILDCARD], 'n');
}

TEST_F(Alphabettest, LastLineWithoutNewlineIsLost)
{
  Scratchdir dir;
  int rc;
  // Only lines ended by a newline are read. "gG" is dropped, which makes "cC" the last line and so
  // the wildcard class, while 'g' stays unmapped.
  const Alphabet alpha = readmap(dir, "aA\ncC\ngG", &rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(alpha.mapsize, 2UL);
  EXPECT_EQ(alpha.symbolmap['c'], WILDCARD);
  EXPECT_EQ(alpha.symbolmap['g'], UNDEFSYMBOL);
}

TEST_F(Alphabettest, RepresentativeAfterABlankAndEmptyClasses)
{
  Scratchdir dir;
  int rc;
  // Symbols run up to the first blank, the byte after it is the representative, and the rest of
  // the line is ignored: "acgt A and more" maps a, c, g and t to 0 and has representative 'A'. "
  // Z" makes a class with no symbols and representative 'Z'. "n", the wildcard at code 2, is its
  // own representative because none is given.
  const Alphabet alpha = readmap(dir, "acgt A and more\n Z\nn\n", &rc);
  ASSERT_EQ(rc, 0) << errortext();
  EXPECT_EQ(alpha.mapsize, 3UL);
  EXPECT_EQ(alpha.characters[0], 'A');
  EXPECT_EQ(alpha.characters[1], 'Z');
  for (Uchar c : std::string("acgt")) {
    EXPECT_EQ(alpha.symbolmap[c], 0UL);
  }
  EXPECT_EQ(alpha.symbolmap['A'], UNDEFSYMBOL);
  EXPECT_EQ(characterofcode(&alpha, 2), 'n');
}

TEST_F(Alphabettest, ClassLimitKeepsUndefinedBytesUndefined)
{
  // 253 regular classes (empty, made by a leading blank) and a wildcard line: the wildcard
  // line has the code 253 while it is read, which must not capture the unmapped bytes.
  Scratchdir dir;
  std::string content;
  for (int i = 0; i < 253; i++) {
    content += " A\n";
  }
  int rc;
  Alphabet alpha = readmap(dir, content + "n\n", &rc);
  ASSERT_EQ(rc, 0) << errortext();
  // The 253 regular classes plus the wildcard class give 254 codes, the most the message below
  // allows.
  EXPECT_EQ(alpha.mapsize, 254UL);
  EXPECT_EQ(alpha.symbolmap['n'], WILDCARD);
  EXPECT_EQ(alpha.symbolmap['z'], UNDEFSYMBOL);
  EXPECT_EQ(alpha.mappedwildcards, 1UL);
  std::string name;
  // One more empty class, " B", raises the count to 255 classes, so the map is refused with -2.
  alpha = readmap(dir, content + " B\nn\n", &rc, &name);
  EXPECT_EQ(rc, -2);
  EXPECT_EQ(errortext(),
            "too many symbol classes in mapfile " + name + ": at most 254 are allowed");
}

TEST_F(Alphabettest, MissingMapFileAndThePathList)
{
  Alphabet alpha;
  // A name that is no file is refused with -1. "mymap" is then found through TOLVEXBUILDSMAPDIR, a
  // list separated by ';': its first entry does not exist, and its second, the scratch directory,
  // holds the file.
  EXPECT_EQ(readsymbolmap(&alpha, UNDEFSYMBOL, WILDCARD, "no-such-map-file-anywhere"), -1);
  Scratchdir dir;
  dir.write("mymap", "aA\ncC\ngG\ntT\nn\n");
  const std::string list = "/nonexistent;" + dir.path("");
  setenv("TOLVEXBUILDSMAPDIR", list.c_str(), 1);
  const int rc = readsymbolmap(&alpha, UNDEFSYMBOL, WILDCARD, "mymap");
  // The variable is cleared before any assertion can leave the test early, so later tests never
  // see it.
  unsetenv("TOLVEXBUILDSMAPDIR");
  ASSERT_EQ(rc, 0) << errortext();
  EXPECT_TRUE(isdnaalphabet(&alpha));
}

TEST_F(Alphabettest, BuiltInDnaAlphabet)
{
  Alphabet alpha;
  assigndnaalphabet(&alpha);
  // The built-in DNA alphabet gives codes 0 to 3 to a, c, g and t, with u and U sharing code 3
  // with t. The wildcard, represented by 'n', takes the 11 ambiguity letters in both cases, 22
  // symbols. The 10 regular symbols plus these 22 give the domain size 32.
  EXPECT_EQ(alpha.mapsize, 5UL);
  EXPECT_EQ(alpha.domainsize, 32UL);
  EXPECT_EQ(alpha.mappedwildcards, 22UL);
  EXPECT_EQ(alpha.undefsymbol, UNDEFSYMBOL);
  EXPECT_EQ(std::string((const char *)alpha.mapdomain, 32), "aAcCgGtTuUnsywrkvbdhmNSYWRKVBDHM");
  EXPECT_EQ(std::string((const char *)alpha.characters, 5), "acgtn");
  EXPECT_EQ(alpha.characters[WILDCARD], 'n');
  // The expected code of every one of the 256 bytes is built so that all of symbolmap is compared,
  // not only the domain.
  Uint expected[256];
  for (Uint &e : expected) {
    e = UNDEFSYMBOL;
  }
  const char *classes[4] = {"aA", "cC", "gG", "tTuU"};
  for (Uint code = 0; code < 4; code++) {
    for (const char *c = classes[code]; *c; c++) {
      expected[(Uchar)*c] = code;
    }
  }
  for (const char *c = "nsywrkvbdhmNSYWRKVBDHM"; *c; c++) {
    expected[(Uchar)*c] = WILDCARD;
  }
  for (Uint b = 0; b < 256; b++) {
    EXPECT_EQ(alpha.symbolmap[b], expected[b]) << b;
  }
  EXPECT_TRUE(isdnaalphabet(&alpha));
  EXPECT_FALSE(isproteinalphabet(&alpha));

  // The text written as the .al1 file of a DNA index reads back as the same alphabet.
  Scratchdir dir;
  int rc;
  // Reading dnaalphabettext as a map yields an alphabet that comparealphabets finds equal to the
  // built-in one.
  const Alphabet fromtext = readmap(dir, dnaalphabettext, &rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(std::strlen(dnaalphabettext), 37UL);
  EXPECT_EQ(comparealphabets(&fromtext, &alpha), 0) << errortext();
}

TEST_F(Alphabettest, BuiltInProteinAlphabet)
{
  Alphabet alpha;
  assignproteinalphabet(&alpha);
  // Codes 0 to 19 go to "LVIFKREDAGSTNQYWPHMC" in that order. X, U, B, Z, J, O, '*' and '-' are
  // wildcards represented by 'X', so the wildcard sits at code 20 and mapsize is 21. Only upper
  // case is mapped.
  EXPECT_EQ(alpha.mapsize, 21UL);
  EXPECT_EQ(alpha.domainsize, 28UL);
  EXPECT_EQ(alpha.mappedwildcards, 8UL);
  EXPECT_EQ(std::string((const char *)alpha.mapdomain, 28), "LVIFKREDAGSTNQYWPHMCXUBZJO*-");
  const std::string letters = "LVIFKREDAGSTNQYWPHMC";
  for (Uint code = 0; code < 20; code++) {
    EXPECT_EQ(alpha.symbolmap[(Uchar)letters[code]], code);
    EXPECT_EQ(alpha.characters[code], letters[code]);
  }
  for (Uchar c : std::string("XUBZJO*-")) {
    EXPECT_EQ(alpha.symbolmap[c], WILDCARD);
  }
  EXPECT_EQ(alpha.symbolmap['l'], UNDEFSYMBOL);
  EXPECT_EQ(alpha.characters[20], 'X');
  EXPECT_EQ(alpha.characters[WILDCARD], 'X');
  EXPECT_TRUE(isproteinalphabet(&alpha));
  EXPECT_FALSE(isdnaalphabet(&alpha));

  // The protein .al1 text leaves J and O out: the alphabet read back differs.
  Scratchdir dir;
  int rc;
  const Alphabet fromtext = readmap(dir, proteinalphabettext, &rc);
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(std::strlen(proteinalphabettext), 47UL);
  EXPECT_TRUE(isproteinalphabet(&fromtext));
  EXPECT_EQ(fromtext.symbolmap['J'], UNDEFSYMBOL);
  // Without J and O the map read back has 26 symbols against 28, and comparealphabets reports
  // domainsize, the first field that differs.
  EXPECT_EQ(comparealphabets(&fromtext, &alpha), -1);
  EXPECT_EQ(errortext(), "different alphabets for virtual trees: domainsize: 26 != 28");
}

TEST_F(Alphabettest, SelectAlphabetChoosesMapThenDnaThenProtein)
{
  Alphabet alpha;
  // With no map file, the first flag true gives the DNA alphabet (5 codes), and the first flag
  // false with the second true gives the protein alphabet (21 codes). A given map file is read
  // instead: "ab" becomes a class and "cd" the wildcard, 2 codes. A map file that does not exist
  // gives -1.
  ASSERT_EQ(selectalphabet(&alpha, nullptr, true, true), 0);
  EXPECT_EQ(alpha.mapsize, 5UL);
  ASSERT_EQ(selectalphabet(&alpha, nullptr, false, true), 0);
  EXPECT_EQ(alpha.mapsize, 21UL);
  Scratchdir dir;
  const std::string map = dir.write("m", "ab\ncd\n");
  ASSERT_EQ(selectalphabet(&alpha, map.c_str(), true, false), 0);
  EXPECT_EQ(alpha.mapsize, 2UL);
  EXPECT_EQ(selectalphabet(&alpha, dir.path("none").c_str(), true, false), -1);
}

TEST_F(Alphabettest, UpperCaseAcgtnMapIsDna)
{
  Scratchdir dir;
  int rc;
  const Alphabet alpha = readmap(dir, "A\nC\nG\nT\nN\n", &rc);
  ASSERT_EQ(rc, 0);
  // isdnaalphabet accepts the upper-case letters one per line, but the order of codes matters:
  // with G before C the same letters are not a DNA alphabet.
  EXPECT_TRUE(isdnaalphabet(&alpha));
  const Alphabet swapped = readmap(dir, "A\nG\nC\nT\nN\n", &rc);
  EXPECT_FALSE(isdnaalphabet(&swapped));
}

TEST_F(Alphabettest, AlphabetOfText)
{
  const std::string text = "gattaca";
  Alphabet alpha;
  // Each distinct byte of the text gets a code in byte order, so "gattaca" gives a 0, c 1, g 2 and
  // t 3. There are no wildcards, and a byte absent from the text maps to SEPARATOR rather than to
  // the undefined symbol passed in.
  alphabetoftext(&alpha, (const Uchar *)text.data(), text.size(), UNDEFSYMBOL);
  EXPECT_EQ(alpha.mapsize, 4UL);
  EXPECT_EQ(alpha.domainsize, 4UL);
  EXPECT_EQ(alpha.mappedwildcards, 0UL);
  EXPECT_EQ(alpha.symbolmap['a'], 0UL);
  EXPECT_EQ(alpha.symbolmap['c'], 1UL);
  EXPECT_EQ(alpha.symbolmap['g'], 2UL);
  EXPECT_EQ(alpha.symbolmap['t'], 3UL);
  EXPECT_EQ(alpha.symbolmap['x'], SEPARATOR);
  EXPECT_EQ(std::string((const char *)alpha.characters, 4), "acgt");
}

TEST_F(Alphabettest, IndexAlphabetFiles)
{
  Scratchdir dir;
  const std::string index = dir.path("idx");
  Alphabet alpha;
  // readindexalphabet looks for the index name with ".al1" or ".al2" appended, and with neither
  // file it returns 0 and an empty alphabet. fromal1 starts at 7 to show that it is set: 0 here,
  // and 1 once the .al1 file is used.
  Uchar fromal1 = 7;
  ASSERT_EQ(readindexalphabet(&fromal1, &alpha, index.c_str()), 0);
  EXPECT_EQ(alpha.mapsize, 0UL);
  EXPECT_EQ(alpha.domainsize, 0UL);
  EXPECT_EQ(fromal1, 0);

  // An .al2 file is a count byte followed by that many bytes, and the byte at position i gets code
  // i. So "acg" maps a to 0, c to 1 and g to 2, and every other byte stays undefined.
  dir.write("idx.al2", std::string("\x03" "acg", 4));
  ASSERT_EQ(readindexalphabet(&fromal1, &alpha, index.c_str()), 0) << errortext();
  EXPECT_EQ(fromal1, 0);
  EXPECT_EQ(alpha.mapsize, 3UL);
  EXPECT_EQ(alpha.domainsize, 3UL);
  EXPECT_EQ(alpha.symbolmap['g'], 2UL);
  EXPECT_EQ(alpha.symbolmap['t'], UNDEFSYMBOL);
  EXPECT_EQ(alpha.characters[1], 'c');

  // A size byte 0 stands for 256 entries.
  std::string all(1, '\0');
  // A count byte 0 followed by the bytes 255 down to 0 makes 257 bytes, so byte 255 gets code 0
  // and byte 0 gets code 255.
  for (int b = 255; b >= 0; b--) {
    all.push_back((char)b);
  }
  dir.write("idx.al2", all);
  ASSERT_EQ(readindexalphabet(&fromal1, &alpha, index.c_str()), 0) << errortext();
  EXPECT_EQ(alpha.mapsize, 256UL);
  EXPECT_EQ(alpha.symbolmap[255], 0UL);
  EXPECT_EQ(alpha.symbolmap[0], 255UL);

  const std::string al2 = dir.path("idx.al2");
  const struct {
    std::string content;
    std::string message;
  } refused[] = {
      {std::string("\x03" "ac", 3), "alphabet file \"" + al2 + "\" has 3 bytes, expected 4"},
      {std::string("\x02" "acg", 4), "alphabet file \"" + al2 + "\" has 4 bytes, expected 3"},
      {all + "x", "alphabet file \"" + al2 + "\" has 258 bytes, expected 257"},
      {"", "alphabet file \"" + al2 + "\" is empty"},
      {std::string("\x02" "aa", 3), "alphabet file \"" + al2 + "\" names byte 97 twice"},
  };
  for (const auto &r : refused) {
    dir.write("idx.al2", r.content);
    EXPECT_EQ(readindexalphabet(&fromal1, &alpha, index.c_str()), -2);
    EXPECT_EQ(errortext(), r.message);
  }

  // An .al1 file wins over the .al2 file.
  dir.write("idx.al1", dnaalphabettext);
  // When both files exist, the .al1 file is read and fromal1 becomes 1.
  ASSERT_EQ(readindexalphabet(&fromal1, &alpha, index.c_str()), 0);
  EXPECT_EQ(fromal1, 1);
  EXPECT_TRUE(isdnaalphabet(&alpha));

  // A broken .al1 file without an .al2 file is refused, not read as no alphabet.
  std::filesystem::remove(al2);
  dir.write("idx.al1", "aa\n");
  EXPECT_EQ(readindexalphabet(&fromal1, &alpha, index.c_str()), -2);
  EXPECT_EQ(errortext(), "cannot map symbol 'a' to 0: it is already mapped to 0");
}

TEST_F(Alphabettest, TransformString)
{
  Alphabet alpha;
  assigndnaalphabet(&alpha);
  const std::string text = "ACgtnU";
  std::vector<Uchar> codes(text.size());
  // Each byte goes through symbolmap: "ACgtnU" gives 0, 1, 2, 3, the wildcard code 254 for n, and
  // 3 for U. A byte outside the domain gives -1 with a message listing "acgtn", and a length of 0
  // is refused as an empty file.
  ASSERT_EQ(transformstring(&alpha, codes.data(), (const Uchar *)text.data(), text.size()), 0);
  EXPECT_EQ(codes, (std::vector<Uchar>{0, 1, 2, 3, 254, 3}));
  const std::string bad = "ACxG";
  EXPECT_EQ(transformstring(&alpha, codes.data(), (const Uchar *)bad.data(), bad.size()), -1);
  EXPECT_EQ(errortext(), "illegal character x: only ascii characters from acgtn allowed");
  EXPECT_EQ(transformstring(&alpha, codes.data(), (const Uchar *)bad.data(), 0), -1);
  EXPECT_EQ(errortext(), "empty file not allowed");
  std::string inplace = "tgca";
  // The in-place form writes the codes over its input: "tgca" becomes 3, 2, 1, 0.
  ASSERT_EQ(transformstringinplace(&alpha, (Uchar *)inplace.data(), inplace.size()), 0);
  EXPECT_EQ(inplace, std::string("\x03\x02\x01\x00", 4));
}

TEST_F(Alphabettest, CompareAlphabetsNamesTheFirstDifference)
{
  Alphabet a, b;
  // b is copied afresh from a before each change, so exactly one field differs and the message
  // names it. The changes are characters[2] 'g' (103) against 'G' (71), symbolmap of 'x' (120) 253
  // against 1, mapdomain[3] 'C' against 'q', and mapsize 5 against 6. The spacing around "!="
  // differs between fields and is matched exactly.
  assigndnaalphabet(&a);
  copyalphabet(&b, &a);
  EXPECT_EQ(comparealphabets(&a, &b), 0);
  b.characters[2] = 'G';
  EXPECT_EQ(comparealphabets(&a, &b), -1);
  EXPECT_EQ(errortext(), "different alphabets for virtual trees: char[2]: 103 != 71");
  copyalphabet(&b, &a);
  b.symbolmap['x'] = 1;
  EXPECT_EQ(comparealphabets(&a, &b), -1);
  EXPECT_EQ(errortext(), "different alphabets for virtual trees: symbolmap[120]: 253!=1");
  copyalphabet(&b, &a);
  b.mapdomain[3] = 'q';
  EXPECT_EQ(comparealphabets(&a, &b), -1);
  EXPECT_EQ(errortext(), "different alphabets for virtual trees: mapdomain[3]: C!=q");
  copyalphabet(&b, &a);
  b.mapsize = 6;
  EXPECT_EQ(comparealphabets(&a, &b), -1);
  EXPECT_EQ(errortext(), "different alphabets for virtual trees: mapsize: 5 != 6");
}

// Holds only the last line passed to keepline, which showalphabetmapping calls.
std::string shownline;
void keepline(const char *line)
{
  shownline = line;
}

TEST_F(Alphabettest, ShowAlphabetMapping)
{
  Alphabet alpha;
  assigndnaalphabet(&alpha);
  showalphabetmapping(&alpha, keepline);
  EXPECT_EQ(shownline,
            "alphabet \"aAcCgGtTuUnsywrkvbdhmNSYWRKVBDHM\" (size 32) mapped to \"acgtn\" (size 5)");
  // A representative outside '!'..'~' is shown by its number.
  Scratchdir dir;
  int rc;
  // The representative byte 0xc8 is 200 in decimal and is shown as "\200". The domain "abn" is
  // then mapped to the two codes shown as "\200n".
  alpha = readmap(dir, "ab \xc8\nn\n", &rc);
  ASSERT_EQ(rc, 0) << errortext();
  showalphabetmapping(&alpha, keepline);
  EXPECT_EQ(shownline, "alphabet \"abn\" (size 3) mapped to \"\\200n\" (size 2)");
}

TEST_F(Alphabettest, WildcardCodeZeroKeepsTheLastClassRegular)
{
  Scratchdir dir;
  const std::string path = dir.write("map", "aA\ncC\nnN\n");
  Alphabet alpha;
  // With 0 as the wildcard code, the last line "nN" gets no wildcard code: n takes 2 like a
  // regular class. Both of its symbols still count as mapped wildcards, and characters[WILDCARD]
  // stays 0.
  ASSERT_EQ(readsymbolmap(&alpha, UNDEFSYMBOL, 0, path.c_str()), 0);
  EXPECT_EQ(alpha.symbolmap['n'], 2UL);
  EXPECT_EQ(alpha.mappedwildcards, 2UL);
  EXPECT_EQ(alpha.characters[WILDCARD], 0);
}

TEST_F(Alphabettest, ShowAlphabetListing)
{
  Scratchdir dir;
  int rc;
  const Alphabet alpha = readmap(dir, "aA\nc \xc8\nn\n", &rc);
  ASSERT_EQ(rc, 0) << errortext();
  testing::internal::CaptureStdout();
  // The listing prints the counts, the domain and the representatives, then one "byte->code" line
  // for each mapped byte in byte order, so 'A' (65) comes before 'a'. Class 0 has no blank, so its
  // representative is its first symbol 'a', and 0xc8 is again printed as "\200".
  showalphabet(&alpha);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "# domainsize=4\n# mapsize=3\n# mappedwildcards=1\n# mapdomain=aAcn\n"
            "# characters=a\\200n\n# A->0\n# a->0\n# c->1\n# n->254\n");
}

TEST_F(Alphabettest, FirstCodeMultiples)
{
  Uint table[4];
  // With 4 and 3 the entries are the multiples of 16 from 0. With a single entry it is 0, and the
  // 99 placed there first is overwritten.
  firstcodemultiples(table, 4, 3);
  EXPECT_EQ(table[0], 0UL);
  EXPECT_EQ(table[1], 16UL);
  EXPECT_EQ(table[2], 32UL);
  EXPECT_EQ(table[3], 48UL);
  Uint one[1] = {99};
  firstcodemultiples(one, 1, 5);
  EXPECT_EQ(one[0], 0UL);
}

}  // namespace
