// The XML document: prolog and index and query names, the global parameters of the DNA
// alphabet, Match elements with and without edit operations, escaping of every input text, and
// whole documents checked with an XML parser, also those of runs that stop early; the match
// writer's alignment of a palindromic match, whose second instance is shown reverse
// complemented.
#include "search_testutil.h"

#include <cstdlib>
#include <fstream>

#include "matchlines.h"
#include "matchoptions.h"
#include "xmloutput.h"

using namespace searchtest;

namespace {

// Each test in this fixture ends by checking that getspacecurrent reports zero, so any memory
// still counted by that tracker after a test fails it.
class Xmloutput : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(getspacecurrent(), (Uint)0); }
};

// The size check comes first so that text.size() - end.size() cannot wrap around for a text
// shorter than its end; an empty end matches every text.
bool endswith(const std::string &text, const std::string &end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// xmlshowheader gets only the pointers held by the vector, so the vector must outlive the call;
// the header is returned as the text the capture collected.
std::string header(const std::vector<const char *> &argv) {
  Capture capture;
  xmlshowheader(capture.fp, (int)argv.size(), const_cast<const char **>(argv.data()));
  return capture.text();
}

// Every expected header in this file starts with these lines; each case appends the index and
// query elements written inside the open global parameters element.
const char *const prolog =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE Tolvexoutput PUBLIC \"-//TOLVEX//TOLVEX Tolvexoutput/EN\" \"Tolvexoutput.dtd\">\n"
    "<Tolvexoutput>\n"
    "  <Tolvexglobalparams>\n";

TEST_F(Xmloutput, HeaderNamesTheIndexAndTheQueryFiles) {
  EXPECT_EQ(header({"tolvex", "-s", "xml", "-l", "20", "idx"}),
            std::string(prolog) + "    <Tolvexindex>idx</Tolvexindex>\n");
  EXPECT_EQ(header({"tolvex", "-s", "xml", "-q", "q1.fna", "q2.fna", "-l", "20", "idx"}),
            std::string(prolog) +
                "    <Tolvexindex>idx</Tolvexindex>\n"
                "    <Tolvexquery>q1.fna</Tolvexquery>\n"
                "    <Tolvexquery>q2.fna</Tolvexquery>\n");
  // The query names end before the last argument; only the first -q counts.
  EXPECT_EQ(header({"tolvex", "-s", "xml", "-q", "a&b.fna", "idx"}),
            std::string(prolog) +
                "    <Tolvexindex>idx</Tolvexindex>\n"
                "    <Tolvexquery>a&amp;b.fna</Tolvexquery>\n");
  // The first -q is followed directly by another option, so no query element is written and the
  // later -q x is not read; the index name is still escaped.
  EXPECT_EQ(header({"tolvex", "-q", "-l", "20", "-q", "x", "<idx>"}),
            std::string(prolog) + "    <Tolvexindex>&lt;idx&gt;</Tolvexindex>\n");
}

// The bytes go in with an explicit length, so an embedded NUL byte is escaped like any other byte
// instead of ending the text.
std::string escaped(const std::string &text) {
  Capture capture;
  xmlescapedtext(capture.fp, reinterpret_cast<const Uchar *>(text.data()), text.size());
  return capture.text();
}

TEST_F(Xmloutput, EveryInputTextIsEscaped) {
  // Going by the expected values: the markup characters other than the apostrophe become entities,
  // tab and newline stay, and a carriage return, control bytes and bytes outside well-formed UTF-8
  // become the numeric references shown.
  const struct {
    std::string text, expected;
  } cases[] = {
      {"plain text", "plain text"},
      {"a&b<c>d\"e'", "a&amp;b&lt;c&gt;d&quot;e'"},
      {"tab\tand\nnewline", "tab\tand\nnewline"},
      {"cr\r", "cr&#xD;"},
      {std::string("nul\0soh\x01", 8), "nul&#x2400;soh&#x2401;"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},                    // valid UTF-8 is kept
      {"\xe2\x82\xac euro", "\xe2\x82\xac euro"},        // three bytes
      {"latin \xe9!", "latin &#xE9;!"},                  // a byte that is not UTF-8
      {"cut \xc3", "cut &#xC3;"},                        // a sequence cut short
      {"\xc0\xaf", "&#xC0;&#xAF;"},                      // an overlong form
      {"\xed\xa0\x80", "&#xED;&#xA0;&#x80;"},            // a surrogate
  };
  for (const auto &c : cases) {
    // On a failure the input is printed too, so the failing case can be identified.
    EXPECT_EQ(escaped(c.text), c.expected) << c.text;
  }
}

TEST_F(Xmloutput, GlobalParametersOfTheDnaAlphabet) {
  // Two sequences of 10 and 8 characters, so the database length expected below is 18.
  Testindex index({">one\nacgtacgtac\n>two\nggggcccc\n"}, Alphakind::dna);
  ASSERT_TRUE(index.built);
  const Alphabet &alpha = index.vt.alpha;
  Capture capture;
  xmlshowglobalparams(capture.fp, &alpha, &index.vt.multiseq, nullptr);
  const std::string text = capture.text();
  // rfind with start position 0 can match only at position 0, so comparing its result with 0
  // checks that the text begins with these lines.
  EXPECT_EQ(text.rfind("    <Tolvexnumofdbseq>2</Tolvexnumofdbseq>\n"
                       "    <Tolvexdatabaselength>18</Tolvexdatabaselength>\n"
                       "    <Tolvexalphabet>\n"
                       "      <Tolvexalphabetdomainsize>" +
                           std::to_string(alpha.domainsize) + "</Tolvexalphabetdomainsize>\n" +
                           "      <Tolvexalphabetmapsize>5</Tolvexalphabetmapsize>\n",
                       0),
            0u)
      << text;
  // With a null query argument no query count or query length element is written.
  EXPECT_EQ(text.find("<Tolvexnumofqueryseq>"), std::string::npos);
  // Every domain character with its code, the wildcards with 254.
  Uint listed = 0;
  // Each domain character must appear as a from and to pair, the to value being its code in
  // symbolmap.
  for (Uint i = 0; i < alpha.domainsize; i++) {
    const char ch = (char)alpha.mapdomain[i];
    const std::string pair = std::string("        <Tolvexalphabetsymbolmapfrom>") + ch +
                             "</Tolvexalphabetsymbolmapfrom>\n        <Tolvexalphabetsymbolmapto>" +
                             std::to_string(alpha.symbolmap[(Uchar)ch]) +
                             "</Tolvexalphabetsymbolmapto>\n";
    EXPECT_NE(text.find(pair), std::string::npos) << ch;
    listed++;
  }
  EXPECT_EQ(listed, alpha.domainsize);
  EXPECT_NE(text.find("<Tolvexalphabetsymbolmapfrom>n</Tolvexalphabetsymbolmapfrom>\n"
                      "        <Tolvexalphabetsymbolmapto>254</Tolvexalphabetsymbolmapto>"),
            std::string::npos);
  // The text ends by closing the symbol map, the alphabet and the global parameters and then
  // opening the iteration matches, so Match elements written next land inside it.
  EXPECT_TRUE(endswith(text, "      </Tolvexalphabetsymbolmap>\n    </Tolvexalphabet>\n"
                             "  </Tolvexglobalparams>\n  <Tolvexiterationmatches>\n"))
      << text;

  // A domain character mapped to the undefined symbol is left out; characters are escaped.
  Alphabet odd = alpha;
  // A copy with only three domain characters: two markup characters with codes 0 and 1, and 'z'
  // mapped to undefsymbol.
  odd.domainsize = 3;
  odd.mapdomain[0] = '<';
  odd.mapdomain[1] = '&';
  odd.mapdomain[2] = 'z';
  odd.symbolmap['<'] = 0;
  odd.symbolmap['&'] = 1;
  odd.symbolmap['z'] = odd.undefsymbol;
  Capture oddcapture;
  // Passing the database as the query as well adds the query count and length, here 2 and 18.
  xmlshowglobalparams(oddcapture.fp, &odd, &index.vt.multiseq, &index.vt.multiseq);
  const std::string oddtext = oddcapture.text();
  // The domain string is escaped as a whole, so both markup characters appear as entities.
  EXPECT_NE(oddtext.find("<Tolvexalphabetdomain>&lt;&amp;z</Tolvexalphabetdomain>"),
            std::string::npos);
  EXPECT_NE(oddtext.find("<Tolvexalphabetsymbolmapfrom>&lt;</Tolvexalphabetsymbolmapfrom>"),
            std::string::npos);
  // The character mapped to undefsymbol has no pair in the symbol map.
  EXPECT_EQ(oddtext.find("<Tolvexalphabetsymbolmapfrom>z"), std::string::npos);
  EXPECT_NE(oddtext.find("    <Tolvexnumofqueryseq>2</Tolvexnumofqueryseq>\n"
                         "    <Tolvexquerylength>18</Tolvexquerylength>\n"),
            std::string::npos);
}

Storematch selfmatch(Uint length, Uint seqnum1, Uint relpos1, Uint position1, Uint seqnum2,
                     Uint relpos2, Uint position2) {
  Storematch match;
  // Zeroing first leaves flags, distance and every field not set below at zero; idnumber 7 and
  // evalue 2.5e-10 appear in the expected text as 7 and 2.50e-10.
  memset(&match, 0, sizeof match);
  match.idnumber = 7;
  match.length1 = match.length2 = length;
  match.seqnum1 = seqnum1;
  match.relpos1 = relpos1;
  match.position1 = position1;
  match.seqnum2 = seqnum2;
  match.relpos2 = relpos2;
  match.position2 = position2;
  match.evalue = 2.5e-10;
  return match;
}

std::string xmlmatch(const Testindex &index, const Storematch &match, const Showdescinfo &desc) {
  Capture capture;
  EXPECT_EQ(echoxmlmatch(capture.fp, &desc, SHOWMODEXML | 60, &index.vt.multiseq, nullptr,
                         &index.vt.alpha, &match),
            0)
      << errormessagebuffer();
  return capture.text();
}

// Thirty characters, used as the body of both sequences in the match tests.
const std::string thirty = "acgtacgtaaccggttacgtagctagctag";

TEST_F(Xmloutput, MatchElements) {
  // Sequence 0 holds thirty at positions 0 to 29; after one separator sequence 1 starts at 31 with
  // ggg, so its copy of thirty starts at relative position 3 and absolute position 31 + 3 = 34.
  Testindex index({">x & y <z>\n" + thirty + "\n>second one\nggg" + thirty + "\n"},
                  Alphakind::dna);
  ASSERT_TRUE(index.built);
  // Instance 1 at 0 in sequence 0, instance 2 at relative position 3, absolute 34, in sequence 1,
  // both of length 30.
  const Storematch match = selfmatch(30, 0, 0, 0, 1, 3, 34);
  // All description settings are zero, so no description elements are written.
  const Showdescinfo nodesc{0, 0, 0, 0, 0};
  const std::string values =
      "      <Tolvexmatchidnumber>7</Tolvexmatchidnumber>\n"
      "      <Tolvexlength1>30</Tolvexlength1>\n"
      "      <Tolvexseqnum1>0</Tolvexseqnum1>\n"
      "      <Tolvexrelpos1>0</Tolvexrelpos1>\n"
      "      <Tolvexflag>D</Tolvexflag>\n"
      "      <Tolvexlength2>30</Tolvexlength2>\n"
      "      <Tolvexseqnum2>1</Tolvexseqnum2>\n"
      "      <Tolvexrelpos2>3</Tolvexrelpos2>\n"
      "      <Tolvexdistance>0</Tolvexdistance>\n"
      "      <Tolvexevalue>2.50e-10</Tolvexevalue>\n"
      "      <Tolvexscore>60</Tolvexscore>\n"
      "      <Tolvexidentity>100.00</Tolvexidentity>\n";
  // An exact match of length 30: one group, type match, length 30.
  EXPECT_EQ(xmlmatch(index, match, nodesc),
            "    <Match>\n" + values +
                "      <DNA_eops>\n"
                "        <DNA_eop_type>match</DNA_eop_type>\n"
                "        <DNA_eop_length>30</DNA_eop_length>\n"
                "      </DNA_eops>\n"
                "    </Match>\n");
  // A match that has no alignment (read from a match file) is closed without operations.
  Storematch noalignment = match;
  // With this flag the element is closed right after the values, without a DNA_eops block.
  noalignment.flags |= FLAGNOALIGNMENT;
  EXPECT_EQ(xmlmatch(index, noalignment, nodesc), "    <Match>\n" + values + "    </Match>\n");
  // Descriptions keep their blanks (the blanks-as-underscore setting is not applied) and are
  // escaped.
  const Showdescinfo desc{1, 1, 0, 0, 0};
  const std::string withdesc = xmlmatch(index, match, desc);
  EXPECT_NE(withdesc.find("      <Tolvexseqnum1>0</Tolvexseqnum1>\n"
                          "      <Tolvexdescription1>x &amp; y &lt;z&gt;</Tolvexdescription1>\n"
                          "      <Tolvexrelpos1>0</Tolvexrelpos1>\n"),
            std::string::npos)
      << withdesc;
  EXPECT_NE(withdesc.find("      <Tolvexseqnum2>1</Tolvexseqnum2>\n"
                          "      <Tolvexdescription2>second one</Tolvexdescription2>\n"),
            std::string::npos)
      << withdesc;
  // xmlshowmatch with close set ends the element itself.
  Capture closed;
  // With close set, the same values are written and the element is ended here, with no operations.
  xmlshowmatch(closed.fp, true, &nodesc, &index.vt.multiseq, nullptr, &match);
  EXPECT_EQ(closed.text(), "    <Match>\n" + values + "    </Match>\n");
}

TEST_F(Xmloutput, HammingAndEditMatchesHoldTheirOperations) {
  // Instance 2 differs from instance 1 in one replacement (hamming) or one deletion (edit).
  const std::string u = "acgtacgtaaccggttacgtagctagctag";
  std::string hamming = u;
  // u[10] is 'c', so sequence b differs from u only at position 10; the expected operations are
  // match 10, mismatch 1, match 19, together 30.
  hamming[10] = 'g';
  std::string edit = u;
  // Removing position 20 leaves 29 characters; sequences are 30 and 31 long with a separator each,
  // so sequence c starts at 31 + 31 = 62.
  edit.erase(20, 1);
  Testindex index({">a\n" + u + "\n>b\n" + hamming + "\n>c\n" + edit + "\n"}, Alphakind::dna);
  ASSERT_TRUE(index.built);
  const Showdescinfo nodesc{0, 0, 0, 0, 0};
  // Sequence b starts at 31, after the 30 characters of a and one separator.
  Storematch match = selfmatch(30, 0, 0, 0, 1, 0, 31);
  match.distance = -1;
  std::string text = xmlmatch(index, match, nodesc);
  EXPECT_NE(text.find("      <DNA_eops>\n"
                      "        <DNA_eop_type>match</DNA_eop_type>\n"
                      "        <DNA_eop_length>10</DNA_eop_length>\n"
                      "        <DNA_eop_type>mismatch</DNA_eop_type>\n"
                      "        <DNA_eop_length>1</DNA_eop_length>\n"
                      "        <DNA_eop_type>match</DNA_eop_type>\n"
                      "        <DNA_eop_length>19</DNA_eop_length>\n"
                      "      </DNA_eops>\n    </Match>\n"),
            std::string::npos)
      << text;
  // Instance 2 is sequence c, of length 29 at absolute position 62, and the distance is 1, so a
  // single deletion is expected.
  match = selfmatch(30, 0, 0, 0, 2, 0, 62);
  match.length2 = 29;
  match.distance = 1;
  text = xmlmatch(index, match, nodesc);
  EXPECT_NE(text.find("<DNA_eop_type>deletion</DNA_eop_type>\n"
                      "        <DNA_eop_length>1</DNA_eop_length>\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("</DNA_eops>\n    </Match>\n"), std::string::npos);
}

TEST_F(Xmloutput, PalindromicInstancesAreAlignedAsReverseComplements) {
  // Sequence b is the reverse complement of sequence a with one replacement.
  const std::string a = "aacgtacgttgcatgcatccgtagctagcctt";
  std::string b;
  // Walking a from its end and replacing each base by its complement gives the reverse complement
  // of a.
  for (Uint i = a.size(); i > 0; i--) {
    b += "tgca"[std::string("acgt").find(a[i - 1])];
  }
  // Whatever b[5] is, it is replaced by a different base, so exactly one position differs.
  b[5] = b[5] == 'a' ? 'c' : 'a';
  Testindex index({">a\n" + a + "\n>b\n" + b + "\n"}, Alphakind::dna);
  ASSERT_TRUE(index.built);
  // a has 32 characters, so sequence b starts at 32 + 1 = 33.
  Storematch match = selfmatch(a.size(), 0, 0, 0, 1, 0, a.size() + 1);
  match.flags = FLAGPALINDROMIC;
  match.distance = -1;
  const Showdescinfo nodesc{0, 0, 0, 0, 0};
  // These fixed widths give the column spacing of the expected first line of the output.
  const Fieldwidths widths{2, 2, 2, 1, 1};
  Capture capture;
  ASSERT_EQ(echomatch(capture.fp, SHOWDIRECT | SHOWNOEVALUE | SHOWNOSCORE | SHOWNOIDENTITY,
                      &nodesc, 60, &widths, &index.vt.multiseq, nullptr, &index.vt.alpha, &match),
            0)
      << errormessagebuffer();
  std::string second = a;
  // b[5] is the sixth base from the end of the reverse complement, so in the reverse complement of
  // b it lies at 32 - 1 - 5 = 26.
  const Uint replaced = a.size() - 1 - 5;
  // Reverse complementing b gives back a except at position 26, which holds the complement of the
  // replaced b[5].
  second[replaced] = "tgca"[std::string("acgt").find(b[5])];
  // The blanks after the 32 aligned characters: 60 + 12 - 32 - 2 = 38.
  const std::string field(60 + 12 - a.size() - 2, ' ');
  // The middle line puts the single ! under the replaced base: 7 columns for "Sbjct: " plus 26.
  EXPECT_EQ(capture.text(), "32    0  0   P 32    1  0  -1\n"
                            "Sbjct: " + a + field + "32\n" +
                            std::string(7 + replaced, ' ') + "!" +
                            std::string(a.size() - replaced - 1, ' ') + "\n" +
                            "Sbjct: " + second + field + "32\n\n\n");
}

// Runs xmllint on a document; false with its complaint when the document is not well-formed.
::testing::AssertionResult xmllintaccepts(const std::string &document) {
  // mkstemp needs a writable array ending in XXXXXX, which it replaces to form a new file's name.
  char path[] = "/tmp/tolvexxmlXXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) {
    return ::testing::AssertionFailure() << "no temporary file";
  }
  {
    // The document is written through a stream opened by the path; the ofstream is closed at the
    // end of the block, before xmllint reads the file.
    std::ofstream out(path, std::ios::binary);
    out << document;
  }
  close(fd);
  // With --noout a well-formed document gives no output, and 2>&1 brings xmllint's complaints
  // through the pipe, so any text read counts as a failure.
  const std::string command = std::string("xmllint --noout ") + path + " 2>&1";
  FILE *pipe = popen(command.c_str(), "r");
  std::string complaint;
  int c;
  while ((c = getc(pipe)) != EOF) {
    complaint += (char)c;
  }
  // pclose returns the exit status of the command; a nonzero status fails the check even with no
  // output.
  const int status = pclose(pipe);
  unlink(path);
  if (status != 0 || !complaint.empty()) {
    return ::testing::AssertionFailure() << complaint;
  }
  return ::testing::AssertionSuccess();
}

TEST_F(Xmloutput, WholeDocumentsAreWellFormed) {
  // Tests that need xmllint are skipped where it cannot be run.
  if (system("xmllint --version >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "xmllint is not installed (Debian package libxml2-utils)";
  }
  // One description holds markup characters, quotes, valid UTF-8, a byte that is not UTF-8 and a
  // control byte, so every escaping path meets the parser in one document.
  Testindex index({">a & \"b\" <c> caf\xc3\xa9 \xe9\x01\n" + thirty + "\n>d\nggg" + thirty + "\n"},
                  Alphakind::dna);
  ASSERT_TRUE(index.built);
  // The query and index names carry markup characters and a quote, so the header's escaping is
  // parsed as well.
  const std::vector<const char *> argv = {"tolvex", "-s", "xml", "-q", "q&1.fna", "q<2>.fna",
                                          "-l", "20", "i\"dx"};
  const Showdescinfo desc{1, 0, 0, 0, 0};
  // Documents with 0 to 3 matches; from two matches on, the second match has no alignment, mixing
  // both forms of the Match element.
  for (Uint matches = 0; matches <= 3; matches++) {
    Capture capture;
    xmlshowheader(capture.fp, (int)argv.size(), const_cast<const char **>(argv.data()));
    xmlshowglobalparams(capture.fp, &index.vt.alpha, &index.vt.multiseq, &index.vt.multiseq);
    for (Uint m = 0; m < matches; m++) {
      Storematch match = selfmatch(30, 0, 0, 0, 1, 3, 34);
      if (m == 1) {
        match.flags |= FLAGNOALIGNMENT;
      }
      ASSERT_EQ(echoxmlmatch(capture.fp, &desc, SHOWMODEXML | 60, &index.vt.multiseq, nullptr,
                             &index.vt.alpha, &match),
                0);
    }
    xmlshowfooter(capture.fp);
    const std::string document = capture.text();
    EXPECT_TRUE(xmllintaccepts(document)) << document;
    if (matches == 0) {
      // With no matches the iteration matches element is still opened and closed.
      EXPECT_TRUE(endswith(document, "  <Tolvexiterationmatches>\n  </Tolvexiterationmatches>\n"
                                     "</Tolvexoutput>\n"))
          << document;
    }
  }
}

// A document whose run stops after any of its pieces (also inside a Match element whose
// alignment cannot be shown) is closed when it goes out of scope; one never begun stays empty.
TEST_F(Xmloutput, DocumentsStoppedEarlyAreClosed) {
  if (system("xmllint --version >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "xmllint is not installed (Debian package libxml2-utils)";
  }
  Testindex index({">a\n" + thirty + "\n>d\nggg" + thirty + "\n"}, Alphakind::dna);
  ASSERT_TRUE(index.built);
  const std::vector<const char *> argv = {"tolvex", "-s", "xml", "-l", "20", "idx"};
  const Showdescinfo desc{0, 0, 0, 0, 0};
  const Storematch match = selfmatch(30, 0, 0, 0, 1, 3, 34);
  Storematch unalignable = match;
  unalignable.length2 = 29;  // an exact match of two lengths has no alignment
  // The order matters: the loop runs stop from never to complete as ints, and write returns right
  // after the piece named by stop.
  enum Stop { never, afterheader, afterparams, aftermatch, afterfailedmatch, complete };
  // Writes the pieces up to stop; the document goes out of scope at the return.
  auto write = [&](FILE *fp, int stop) {
    // The document is created before anything else; with stop never it writes nothing, and the
    // checks below require its destructor to add nothing either.
    Xmldocument document(fp);
    if (stop == never) {
      return;
    }
    document.header((int)argv.size(), const_cast<const char **>(argv.data()));
    if (stop == afterheader) {
      return;
    }
    document.globalparams(&index.vt.alpha, &index.vt.multiseq, nullptr);
    if (stop == afterparams) {
      return;
    }
    EXPECT_EQ(echoxmlmatch(fp, &desc, SHOWMODEXML | 60, &index.vt.multiseq, nullptr,
                           &index.vt.alpha, &match),
              0);
    if (stop == aftermatch) {
      return;
    }
    // A length mismatch without distance cannot be aligned, so this call is expected to fail
    // inside an open Match element that the document must still close.
    EXPECT_NE(echoxmlmatch(fp, &desc, SHOWMODEXML | 60, &index.vt.multiseq, nullptr,
                           &index.vt.alpha, &unalignable),
              0);
    if (stop == afterfailedmatch) {
      return;
    }
    // Only a complete run writes the footer itself; the later check that the closing tag occurs
    // once shows that the destructor writes nothing more after it.
    document.footer();
  };
  for (int stop = never; stop <= complete; stop++) {
    Capture capture;
    write(capture.fp, stop);
    const std::string document = capture.text();
    if (stop == never) {
      EXPECT_EQ(document, "");
      continue;
    }
    EXPECT_TRUE(xmllintaccepts(document)) << stop << "\n" << document;
    // Whichever step the run stopped after, the document ends with the closing root tag.
    EXPECT_TRUE(endswith(document, "\n</Tolvexoutput>\n")) << stop;
    EXPECT_EQ(document.find("</Tolvexoutput>"), document.rfind("</Tolvexoutput>")) << stop;
  }
}

}  // namespace
