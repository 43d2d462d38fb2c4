// Match lines, column widths, the legend and the displays that need no alignment, compared
// character for character with their expected texts.
#include "search_testutil.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "matchlines.h"

using namespace searchtest;

namespace {

// Builds an exact direct match: the memset leaves distance, flags and every other unset field at
// zero, and each absolute position equals its relative one; tests then override single fields.
Storematch exactselfmatch(Uint length, Uint seqnum1, Uint relpos1, Uint seqnum2, Uint relpos2,
                          double evalue) {
  Storematch match;
  memset(&match, 0, sizeof match);
  match.length1 = match.length2 = length;
  match.seqnum1 = seqnum1;
  match.relpos1 = relpos1;
  match.seqnum2 = seqnum2;
  match.relpos2 = relpos2;
  match.position1 = relpos1;
  match.position2 = relpos2;
  match.evalue = evalue;
  return match;
}

// All fields zero, the default for echoline: the expected lines for it show sequence numbers, not
// headers.
const Showdescinfo nodescriptions{0, 0, 0, 0, 0};

// Writes one match through echomatch into a capture with no query store and returns the text; a
// nonzero result fails the test and prints the error buffer.
std::string echoline(Uint outflags, const Fieldwidths &widths, const Storematch &match,
                     const Multiseq *database, const Showdescinfo &showdesc = nodescriptions,
                     Uint showmode = 0, const Alphabet *alpha = nullptr) {
  Capture capture;
  EXPECT_EQ(echomatch(capture.fp, outflags, &showdesc, showmode, &widths, database, nullptr,
                      alpha, &match),
            0)
      << errormessagebuffer();
  return capture.text();
}

// After every test the current space must be back at zero, so anything a test or echomatch leaves
// allocated fails it.
class Matchlines : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(getspacecurrent(), (Uint)0); }
};

TEST_F(Matchlines, ExampleLineOfTheFormat) {
  const Multiseq database = emptymultiseq();
  // Width order is length, position1, position2, seqnum1, seqnum2: " 20" is the length at width 3,
  // "    0" seqnum1 at width 1, "  123" position1 at width 4.
  const Fieldwidths widths{3, 4, 4, 1, 1};
  EXPECT_EQ(echoline(SHOWDIRECT, widths, exactselfmatch(20, 0, 123, 0, 456, 1.2e-05), &database),
            " 20    0  123   D  20    0  456   0    1.20e-05   40   100.00\n");
}

TEST_F(Matchlines, ColumnsAlignForEvaluesIdentitiesAndLargePositions) {
  const Multiseq database = emptymultiseq();
  const Fieldwidths widths{5, 10, 10, 2, 2};
  // Positions beyond 32 bits need ten digits, as wide as the position columns, so the columns line
  // up exactly.
  Storematch match = exactselfmatch(123456, 12, 4000000000, 13, 4999999999, 0.0);
  EXPECT_EQ(echoline(SHOWDIRECT, widths, match, &database),
            "123456    12 4000000000   D 123456    13 4999999999   0    0.00e+00 246912   100.00\n");
  // Over 60 symbols, hamming distance 2 gives identity 58/60 = 96.67 and distance 3 gives 57/60 =
  // 95.00; the expected scores fit 120 minus three per difference, negative for a hamming
  // distance.
  match.evalue = 5.3e-120;
  match.distance = -2;
  match.length1 = match.length2 = 60;
  match.flags = FLAGPALINDROMIC;
  EXPECT_EQ(echoline(SHOWDIRECT, widths, match, &database),
            "   60    12 4000000000   P    60    13 4999999999  -2   5.30e-120   -114    96.67\n");
  match.flags = FLAGPALINDROMIC | (Uint(2) << MATCHTRANSNUMSHIFT) | FLAGREVERSE1;
  match.distance = 3;
  EXPECT_EQ(echoline(SHOWDIRECT, widths, match, &database),
            "   60    12 4000000000   H    60    13 4999999999   3   5.30e-120    111    95.00\n");
}

TEST_F(Matchlines, AbsolutePositionsAndOmittedColumns) {
  const Multiseq database = emptymultiseq();
  const Fieldwidths widths{3, 4, 4, 1, 1};
  Storematch match = exactselfmatch(20, 0, 123, 0, 456, 1.2e-05);
  match.position1 = 1123;
  match.position2 = 2456;
  // With absolute positions the sequence number and relative position give way to one position
  // column after a single space.
  EXPECT_EQ(echoline(SHOWDIRECT | SHOWABSOLUTE, widths, match, &database),
            " 20 1123   D  20 2456   0    1.20e-05   40   100.00\n");
  struct Omitcase {
    Uint flags;
    const char *line;
  };
  // Each flag removes exactly its own column and the spaces before it, leaving the others
  // unchanged.
  const Omitcase cases[] = {
      {SHOWNODIST, " 20    0  123   D  20    0  456    1.20e-05   40   100.00\n"},
      {SHOWNOEVALUE, " 20    0  123   D  20    0  456   0   40   100.00\n"},
      {SHOWNOSCORE, " 20    0  123   D  20    0  456   0    1.20e-05   100.00\n"},
      {SHOWNOIDENTITY, " 20    0  123   D  20    0  456   0    1.20e-05   40\n"},
      {SHOWNODIST | SHOWNOEVALUE | SHOWNOSCORE | SHOWNOIDENTITY, " 20    0  123   D  20    0  456\n"},
  };
  for (const Omitcase &omit : cases) {
    EXPECT_EQ(echoline(SHOWDIRECT | omit.flags, widths, exactselfmatch(20, 0, 123, 0, 456, 1.2e-05),
                       &database),
              omit.line);
  }
}

TEST_F(Matchlines, FileNamesDescriptionsAndQueryParts) {
  // The second file is the query part of the index, so instance 2 of the match below is named from
  // it.
  Testindex index({">first seq\nacgtacgtacgt\n>second one\nggggacgtacgt\n", ">query part\nttacgtacgt\n"},
                  Alphakind::dna, 1);
  ASSERT_TRUE(index.built);
  const Multiseq *database = &index.vt.multiseq;
  Fieldwidths widths;
  setfieldwidths(&widths, database);
  EXPECT_EQ(widths.length, (Uint)2);
  EXPECT_EQ(widths.position1, (Uint)2);  // 36 - 1 - 10 = 25
  EXPECT_EQ(widths.seqnum1, (Uint)1);
  Storematch match = exactselfmatch(8, 1, 4, 0, 2, 1e-3);
  match.position1 = 17;
  match.position2 = 2;  // relative to the query part
  // With SHOWFILE the file names take the place of the sequence numbers, and position1 17 falls in
  // the first file.
  EXPECT_EQ(echoline(SHOWDIRECT | SHOWFILE | SHOWABSOLUTE, widths, match, database),
            " 8 file0.fa 17   D  8 file1.fa  2   0    1.00e-03  16   100.00\n");
  const Showdescinfo showdesc{1, 1, 0, 0, 0};
  // Headers replace the numbers, with their spaces turned into underscores; the third field set
  // keeps only the first word.
  EXPECT_EQ(echoline(SHOWDIRECT, widths, match, database, showdesc),
            " 8   second_one  4   D  8   query_part  2   0    1.00e-03  16   100.00\n");
  const Showdescinfo firstword{1, 1, 1, 0, 0};
  EXPECT_EQ(echoline(SHOWDIRECT, widths, match, database, firstword),
            " 8   second  4   D  8   query  2   0    1.00e-03  16   100.00\n");
  // Without descriptions the header falls back to "sequence" followed by the sequence number.
  Multiseq nodesc = emptymultiseq();
  nodesc.totallength = 36;
  EXPECT_EQ(echoline(SHOWDIRECT, widths, match, &nodesc, showdesc),
            " 8   sequence1  4   D  8   sequence0  2   0    1.00e-03  16   100.00\n");
}

TEST_F(Matchlines, FieldWidthsFromTheIndexAndTheQueries) {
  struct Widthcase {
    Uint totallength, numofsequences;
    Fieldwidths expected;
  };
  // Each row gives total length, sequence count and the expected widths; the length width stays 5
  // for the three largest totals while the position widths keep growing.
  const Widthcase cases[] = {
      {2, 1, {2, 1, 1, 1, 1}},
      {1000, 1, {2, 3, 3, 1, 1}},
      {1001, 10, {3, 4, 4, 2, 2}},
      {100001, 9, {5, 6, 6, 1, 1}},
      {4938920, 1, {5, 7, 7, 1, 1}},
      {70000001000, 1000, {5, 11, 11, 4, 4}},
  };
  for (const Widthcase &c : cases) {
    Multiseq multiseq = emptymultiseq();
    multiseq.totallength = c.totallength;
    multiseq.numofsequences = c.numofsequences;
    Fieldwidths widths;
    setfieldwidths(&widths, &multiseq);
    EXPECT_EQ(widths.length, c.expected.length) << c.totallength;
    EXPECT_EQ(widths.position1, c.expected.position1) << c.totallength;
    EXPECT_EQ(widths.position2, c.expected.position2) << c.totallength;
    EXPECT_EQ(widths.seqnum1, c.expected.seqnum1) << c.totallength;
    EXPECT_EQ(widths.seqnum2, c.expected.seqnum2) << c.totallength;
  }
  Multiseq query = emptymultiseq();
  query.totallength = 12345;
  query.numofsequences = 100;
  Fieldwidths widths{2, 3, 3, 1, 1};
  // Only the instance-2 columns follow the query: position2 5 for a total of 12345 and seqnum2 3
  // for 100 sequences, while position1 keeps its 3.
  setquerywidths(&widths, &query);
  EXPECT_EQ(widths.position2, (Uint)5);
  EXPECT_EQ(widths.seqnum2, (Uint)3);
  EXPECT_EQ(widths.position1, (Uint)3);
  // Zero still takes one digit, and UINT64_MAX takes twenty.
  EXPECT_EQ(decimaldigits(0), (Uint)1);
  EXPECT_EQ(decimaldigits(9), (Uint)1);
  EXPECT_EQ(decimaldigits(10), (Uint)2);
  EXPECT_EQ(decimaldigits(UINT64_MAX), (Uint)20);
}

// The match line written by printf from its format, the reference for the line writer, which
// formats its numbers itself.
std::string referenceline(Uint outflags, const Fieldwidths &widths, const Storematch &match,
                          Uint showmode) {
  std::string line;
  char field[512];
  auto add = [&](const char *format, auto... values) {
    snprintf(field, sizeof field, format, values...);
    line += field;
  };
  // A line followed by its sequences is marked with '>', as the expected displays further down
  // show.
  if (showmode & (SHOWMODELEFTSEQ | SHOWMODERIGHTSEQ)) {
    line += '>';
  }
  add("%*lu", (int)widths.length, match.length1);
  if (outflags & SHOWABSOLUTE) {
    add(" %*lu", (int)widths.position1, match.position1);
  } else {
    add("    %*lu %*lu", (int)widths.seqnum1, match.seqnum1, (int)widths.position1,
        match.relpos1);
  }
  add("   %c ", (match.flags & FLAGPALINDROMIC) ? 'P' : 'D');
  add("%*lu", (int)widths.length, match.length2);
  if (outflags & SHOWABSOLUTE) {
    add(" %*lu", (int)widths.position2, match.position2);
  } else {
    add("    %*lu %*lu", (int)widths.seqnum2, match.seqnum2, (int)widths.position2,
        match.relpos2);
  }
  if (!(outflags & SHOWNODIST)) {
    // At least three characters, so "  0" and " -2" take the same room.
    add(" %3ld", match.distance);
  }
  if (!(outflags & SHOWNOEVALUE)) {
    // A three-digit exponent makes the E-value one character longer, so it gets one leading space
    // less: 1e-99 prints "1.00e-99" after four spaces and 9.99e-100 prints after three; 0.0 prints
    // "0.00e+00" and keeps four.
    add(match.evalue == 0.0 || match.evalue >= 1e-99 ? "    %.2e" : "   %.2e", match.evalue);
  }
  if (!(outflags & SHOWNOSCORE)) {
    // One wider than the length column, which leaves room for the minus sign of a hamming score.
    add(" %*ld", (int)widths.length + 1,
        matchscore(match.length1, match.length2, match.distance));
  }
  if (!(outflags & SHOWNOIDENTITY)) {
    const double identity = matchidentity(match.length1, match.length2, match.distance);
    // "100.00" is one character longer than any lower identity, so it gets one space less and the
    // column keeps its width.
    add(identity < 100.0 ? "    %.2f" : "   %.2f", identity);
  }
  return line + '\n';
}

TEST_F(Matchlines, RandomLinesEqualTheirPrintfForm) {
  const Multiseq database = emptymultiseq();
  // A fixed seed makes every round reproducible from the round number in the failure message.
  std::mt19937_64 random(20261214);
  // Values of every digit count, with the borders between counts.
  auto anyvalue = [&random]() -> Uint {
    const Uint digits = random() % 20;
    Uint value = random() % 10;
    for (Uint i = 0; i < digits; i++) {
      value = value * 10 + random() % 10;
    }
    switch (random() % 4) {
      case 0: return value;
      case 1: return value % 1000000;
      // Returns 10^k or 10^k - 1, as in 1000 and 999, where the digit count changes.
      case 2: return digits < 19 ? (Uint)std::pow(10.0, (double)digits) - random() % 2 : value;
      default: return random() % 100;
    }
  };
  const double evalues[] = {0.0, 1.06e-18, 3.06e-01, 5.3e-120, 1e-99, 9.99e-100, 12345.678};
  const Uint flagsets[] = {0, SHOWABSOLUTE, SHOWNODIST, SHOWNOEVALUE | SHOWNOSCORE,
                           SHOWNOIDENTITY, SHOWNODIST | SHOWNOEVALUE | SHOWNOSCORE |
                           SHOWNOIDENTITY};
  for (Uint round = 0; round < 20000; round++) {
    // Widths are drawn independently of the values; printf treats a width only as a minimum, so
    // the writer must print every digit of a number wider than its column.
    const Fieldwidths widths{2 + random() % 4, 1 + random() % 20, 1 + random() % 20,
                             1 + random() % 12, 1 + random() % 12};
    Storematch match;
    memset(&match, 0, sizeof match);
    // Lengths repeat, so that kept columns are reused; distances and E-values vary with them.
    match.length1 = round % 3 == 0 ? anyvalue() % 100000 + 1 : 20 + random() % 5;
    // In a quarter of the cases length2 exceeds length1 by up to two, so the two length columns
    // can differ.
    match.length2 = random() % 4 == 0 ? match.length1 + random() % 3 : match.length1;
    match.distance = (Sint)(random() % 7) - 3;
    match.evalue = evalues[random() % std::size(evalues)];
    match.flags = random() % 2 == 0 ? 0 : FLAGPALINDROMIC;
    match.position1 = anyvalue();
    match.position2 = anyvalue();
    match.seqnum1 = anyvalue();
    match.seqnum2 = anyvalue();
    match.relpos1 = anyvalue();
    match.relpos2 = anyvalue();
    const Uint outflags = flagsets[random() % std::size(flagsets)];
    const std::string expected = referenceline(outflags, widths, match, 0);
    ASSERT_EQ(echoline(outflags, widths, match, &database), expected)
        << "round " << round;
  }
  // Wider columns than the largest number are refused.
  Capture capture;
  // The position1 width exceeds MAXCOLUMNWIDTH; the empty capture shows the refusal comes before
  // anything is written.
  const Fieldwidths toowide{2, MAXCOLUMNWIDTH + 1, 8, 1, 1};
  const Storematch match = exactselfmatch(20, 0, 123, 0, 456, 1.2e-05);
  EXPECT_EQ(echomatch(capture.fp, 0, &nodescriptions, 0, &toowide, &database, nullptr, nullptr,
                      &match),
            -3);
  EXPECT_EQ(capture.text(), "");
}

// A match that cannot be written ends the output at once, as a line or as an XML element: the
// failure names the stream and the reason.
TEST_F(Matchlines, AFailedWriteIsReportedWithTheMatch) {
  const Multiseq database = emptymultiseq();
  const Fieldwidths widths{3, 4, 4, 1, 1};
  Storematch match = exactselfmatch(20, 0, 123, 0, 456, 1.2e-05);
  // With no alignment to compute, the failure can only come from writing the line or the XML
  // element itself.
  match.flags = FLAGNOALIGNMENT;
  FILE *full = fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  setvbuf(full, nullptr, _IONBF, 0);  // each write goes to the device, which refuses it
  const std::string message = "cannot write file descriptor " + std::to_string(fileno(full)) +
                              ": " + strerror(ENOSPC);
  for (const Uint showmode : {(Uint)0, SHOWMODEXML}) {
    // Resets the error buffer, so the comparison below sees the message of this call and not one
    // left from the previous mode.
    formaterrormessage("", 0, "none");
    EXPECT_EQ(echomatch(full, SHOWDIRECT, &nodescriptions, showmode, &widths, &database, nullptr,
                        nullptr, &match),
              -4)
        << showmode;
    EXPECT_EQ(std::string(errormessagebuffer()), message) << showmode;
  }
  fclose(full);
}

TEST_F(Matchlines, Legend) {
  const Showdescinfo showdesc{1, 1, 0, 0, 0};
  char buffer[1024];
  // Every column is listed in the header line and explained below it, all marked as in the
  // subject.
  makematchlegend(buffer, sizeof buffer, false, SHOWDIRECT, &nodescriptions, false);
  EXPECT_STREQ(buffer,
               "# matches are reported in the following way\n"
               "# l(S) n(S) r(S) t l(S) n(S) r(S) d e s i\n"
               "# where:\n"
               "# l = length\n"
               "# n = sequence number\n"
               "# r = relative position\n"
               "# t = type (D=direct, P=palindromic)\n"
               "# d = distance value (negative=hamming distance, 0=exact, positive=edit distance)\n"
               "# e = E-value\n"
               "# s = score value (negative=hamming score, positive=edit score)\n"
               "# i = percent identity\n"
               "# (S) = in Subject\n");
  // Omitted columns leave both the header line and the explanations; with both booleans set the
  // instance-2 columns are marked as in the query and the type lists the four strand combinations.
  makematchlegend(buffer, sizeof buffer, true,
                  SHOWFILE | SHOWABSOLUTE | SHOWNODIST | SHOWNOSCORE, &nodescriptions, true);
  EXPECT_STREQ(buffer,
               "# matches are reported in the following way\n"
               "# l(S) f(S) p(S) t l(Q) f(Q) p(Q) e i\n"
               "# where:\n"
               "# l = length\n"
               "# f = filename\n"
               "# p = absolute position\n"
               "# t = type (F=fwd/fwd, G=fwd/rev, H=rev/fwd, I=rev/rev)\n"
               "# e = E-value\n"
               "# i = percent identity\n"
               "# (S) = in Subject\n"
               "# (Q) = in Query\n");
  // Headers from showdesc replace the sequence number column, named h.
  makematchlegend(buffer, sizeof buffer, false, SHOWNOEVALUE | SHOWNOIDENTITY, &showdesc, false);
  EXPECT_STREQ(buffer,
               "# matches are reported in the following way\n"
               "# l(S) h(S) r(S) t l(S) h(S) r(S) d s\n"
               "# where:\n"
               "# l = length\n"
               "# h = sequence header\n"
               "# r = relative position\n"
               "# t = type (D=direct, P=palindromic)\n"
               "# d = distance value (negative=hamming distance, 0=exact, positive=edit distance)\n"
               "# s = score value (negative=hamming score, positive=edit score)\n"
               "# (S) = in Subject\n");
  Capture capture;
  // Writing the legend to a stream must give exactly the text built into the buffer by the same
  // arguments.
  EXPECT_EQ(showmatchlegend(capture.fp, false, SHOWNOEVALUE | SHOWNOIDENTITY, &showdesc, false), 0);
  EXPECT_EQ(capture.text(), std::string(buffer));
}

// The instance keeps pointers into the characters and the codes, so both must outlive it; its
// length is the number of codes.
Instance textinstance(const char *characters, const std::vector<Uchar> &codes) {
  return Instance{reinterpret_cast<const Uchar *>(characters), codes.data(), nullptr, nullptr,
                  codes.size()};
}

// Maps acgt in either case to the codes 0 to 3 and every other character to WILDCARD.
std::vector<Uchar> dnacodes(const std::string &text) {
  std::vector<Uchar> codes;
  for (char c : text) {
    switch (tolower(c)) {
      case 'a': codes.push_back(0); break;
      case 'c': codes.push_back(1); break;
      case 'g': codes.push_back(2); break;
      case 't': codes.push_back(3); break;
      default: codes.push_back(WILDCARD);
    }
  }
  return codes;
}

std::string hammingabbrev(const char *s1, const char *s2, bool reverse2, bool iub, Uint width) {
  const std::vector<Uchar> codes1 = dnacodes(s1), codes2 = dnacodes(s2);
  const Instance inst1 = textinstance(s1, codes1), inst2 = textinstance(s2, codes2);
  Capture capture;
  EXPECT_EQ(echohammingabbrev(capture.fp, reverse2, iub, width, &inst1, &inst2), 0);
  return capture.text();
}

TEST_F(Matchlines, AbbreviatedHammingDisplay) {
  // A C against T difference is shown as its IUB code Y, or without IUB as the bracketed pair.
  EXPECT_EQ(hammingabbrev("AACG", "AATG", false, true, 60), "AAYG\n");
  EXPECT_EQ(hammingabbrev("AACG", "AATG", false, false, 60), "AA[CT]G\n");
  // A difference of case only is shown in braces, keeping both characters.
  EXPECT_EQ(hammingabbrev("aACG", "AACG", false, false, 60), "{aA}ACG\n");
  // At width 4 the line breaks after four characters, even inside a bracketed pair, and the
  // display ends with an empty line.
  EXPECT_EQ(hammingabbrev("AACGT", "AATGT", false, false, 4), "AA[C\nT]GT\n\n");
  // A wildcard against a base is bracketed even when IUB codes are on.
  EXPECT_EQ(hammingabbrev("ANCG", "AACG", false, true, 60), "A[NA]CG\n");
  // Instance 2 read backwards and complemented: CGTT becomes AACG.
  EXPECT_EQ(hammingabbrev("AACG", "CGTT", true, false, 60), "AACG\n");
  // CATT reversed is TTAC, complemented AATG, which differs from AACG at one place.
  EXPECT_EQ(hammingabbrev("AACG", "CATT", true, false, 60), "AA[CT]G\n");
  const std::vector<Uchar> codes1 = dnacodes("AAC"), codes2 = dnacodes("AA");
  const Instance inst1 = textinstance("AAC", codes1), inst2 = textinstance("AA", codes2);
  Capture capture;
  // Instances of different lengths are refused with -1 before anything is compared.
  EXPECT_EQ(echohammingabbrev(capture.fp, false, false, 60, &inst1, &inst2), -1);
  EXPECT_STREQ(errormessagebuffer(),
               "cannot echo hamming match of sequences of  different lengths 3 and 2");
  std::vector<Uchar> bad = {0, 7};
  const Instance inst3 = textinstance("AX", bad), inst4 = textinstance("AX", bad);
  // Code 7 has no complement, which only matters because instance 2 is read in reverse here.
  EXPECT_EQ(echohammingabbrev(capture.fp, true, false, 60, &inst3, &inst4), -1);
  EXPECT_STREQ(errormessagebuffer(), "complement of 7 not defined");
}

TEST_F(Matchlines, InstanceDisplaysWithoutAlignment) {
  Testindex index({">s\nacgtacgtaaccggtt\n"}, Alphakind::dna);
  ASSERT_TRUE(index.built);
  const Multiseq *database = &index.vt.multiseq;
  Fieldwidths widths;
  setfieldwidths(&widths, database);
  Storematch match = exactselfmatch(4, 0, 0, 0, 4, 0.5);
  match.position2 = 4;
  const std::string line = " 4    0  0   D  4    0  4   0    5.00e-01   8   100.00\n";
  // The low bits of the show mode give the line width: at 3 the instance "acgt" wraps as "acg" and
  // "t".
  EXPECT_EQ(echoline(SHOWDIRECT, widths, match, database, nodescriptions, SHOWMODEABBREV | 3, &index.vt.alpha),
            line + "acg\nt\n\n");
  EXPECT_EQ(echoline(SHOWDIRECT, widths, match, database, nodescriptions, SHOWMODELEFTSEQ | 60, &index.vt.alpha),
            ">" + line + "acgt\n\n");
  // With only the right sequence shown, an empty line stands in the place of the left one.
  EXPECT_EQ(echoline(SHOWDIRECT, widths, match, database, nodescriptions, SHOWMODERIGHTSEQ | 60, &index.vt.alpha),
            ">" + line + "\nacgt\n\n");
  // Each shown instance wraps at width 2 and ends with its own empty line.
  EXPECT_EQ(echoline(SHOWDIRECT, widths, match, database, nodescriptions,
                     SHOWMODELEFTSEQ | SHOWMODERIGHTSEQ | 2, &index.vt.alpha),
            ">" + line + "ac\ngt\n\nac\ngt\n\n");
  match.distance = -1;
  // Instance 2 at 9 is "accg" against "acgt": G against C gives S and T against G gives K; with
  // distance -1 the identity is 3/4 = 75.00.
  match.position2 = 9;
  match.relpos2 = 9;
  const std::string hamline = " 4    0  0   D  4    0  9  -1    5.00e-01  -5    75.00\n";
  EXPECT_EQ(echoline(SHOWDIRECT, widths, match, database, nodescriptions, SHOWMODEABBREVIUB | 60, &index.vt.alpha),
            hamline + "acSK\n\n");
  // Without an alignment the abbreviated display is left out and only the match line is written.
  match.flags = FLAGNOALIGNMENT;
  EXPECT_EQ(echoline(SHOWDIRECT, widths, match, database, nodescriptions, SHOWMODEABBREV | 60, &index.vt.alpha),
            hamline);
}

}  // namespace
