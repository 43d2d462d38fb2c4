// Tests of the multiple-sequence store: building it from Fasta text, the counts of special
// symbols, empty sequences, the position queries against a naive scan, concatenation of files
// and the printing operations.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "multiseq.h"
#include "seqinput.h"
#include "sequences_testutil.h"

using seqtest::errortext;
using seqtest::Scratchdir;
using seqtest::capture;

namespace {

// Every test here inherits the teardown of Sequencetest, which expects no accounted memory,
// mapping or file handle still held when the test ends.
class Multiseqtest : public seqtest::Sequencetest {};

// A store built from Fasta text under the DNA alphabet; released at the end of its scope.
struct Store {
  Multiseq ms;
  // The result of makemultiseqfromtext. The tests below show 0 for success, -1 for an illegal
  // character, -2 when no sequence was found and -3 for an empty sequence.
  int retcode;

  // Builds the store at once, so retcode and the error buffer are ready when the constructor
  // returns. names fills the file table, and the last numofqueryfiles of them are the query files.
  Store(const std::string &fasta, bool keepdescriptions = true,
        const std::vector<std::string> &names = {"test.fna"},
        const std::vector<Uint> &fileoffsets = {}, Uint numofqueryfiles = 0,
        bool allqueryfiles = false)
  {
    seqtest::initstorefiles(&ms, names, numofqueryfiles);
    // Each offset is the byte of the text where a later file begins. The build turns these into
    // positions in the codes: in FilesAndQueryPart, byte 12 becomes separator position 5.
    for (size_t i = 0; i < fileoffsets.size(); i++) {
      ms.fileseparator[i] = fileoffsets[i];
    }
    Alphabet alpha;
    assigndnaalphabet(&alpha);
    // An exact-size block: a read beyond the text is caught by the sanitizer.
    Uchar *text = ALLOCSPACE(nullptr, Uchar, fasta.size() > 0 ? fasta.size() : 1);
    // The block is not freed here. Since the fixture's teardown expects no accounted memory left,
    // the store must take it over and release it in freemultiseq.
    std::memcpy(text, fasta.data(), fasta.size());
    retcode = makemultiseqfromtext(&alpha, keepdescriptions, &ms, text, fasta.size(),
                                   allqueryfiles);
  }
  // Releases the store's tables and the text block it took over.
  ~Store() { freemultiseq(&ms); }
  // A copy would release the same buffers a second time.
  Store(const Store &) = delete;
  Store &operator=(const Store &) = delete;

  // One code byte per position, separators included. The explicit length keeps the zero bytes that
  // code A.
  std::string codes() const { return std::string((const char *)ms.sequence, ms.totallength); }
  std::string descriptions() const
  {
    // sdstab[numofsequences] is the end offset of the last description, so it is also the length
    // of all descriptions together.
    return std::string((const char *)ms.descriptions, ms.sdstab[ms.numofsequences]);
  }
};

// ACGT codes as 0 to 3 and GG as 2 2, with the separator 0xff at position 4, giving 4 + 1 + 2 = 7
// positions. The lone separator counts as one special character and one special range.
// Descriptions end at offsets 2 and 4.
TEST_F(Multiseqtest, TwoRecords)
{
  Store s(">a\nACGT\n>b\nGG\n");
  ASSERT_EQ(s.retcode, 0) << errortext();
  EXPECT_EQ(s.ms.totallength, 7UL);
  EXPECT_EQ(s.ms.numofsequences, 2UL);
  ASSERT_EQ(s.ms.nextfreeseparatorpos, 1UL);
  EXPECT_EQ(s.ms.separatorpos[0], 4UL);
  EXPECT_EQ(s.ms.specialcharacters, 1UL);
  EXPECT_EQ(s.ms.specialranges, 1UL);
  EXPECT_EQ(s.ms.lengthofspecialprefix, 0UL);
  EXPECT_EQ(s.ms.lengthofspecialsuffix, 0UL);
  EXPECT_EQ(s.codes(), std::string("\x00\x01\x02\x03\xff\x02\x02", 7));
  EXPECT_EQ(s.descriptions(), "a\nb\n");
  EXPECT_EQ(s.ms.sdstab[0], 0UL);
  EXPECT_EQ(s.ms.sdstab[1], 2UL);
  EXPECT_EQ(s.ms.sdstab[2], 4UL);
}

// An empty header line gives an empty description: its newline alone, also for CR LF.
TEST_F(Multiseqtest, EmptyHeaderLines)
{
  // The CR before each LF is kept neither in the codes nor in the descriptions. A last line
  // without any newline still ends its record.
  const struct {
    const char *fasta;
    const char *descriptions;
  } cases[] = {
      {">\nAC\n", "\n"},
      {">\r\nAC\r\n", "\n"},
      {">\r\nAC\r\n>\r\nG\r\n", "\n\n"},
      {">a\r\nAC\r\n>\r\nG", "a\n\n"},
  };
  for (const auto &c : cases) {
    Store s(c.fasta);
    ASSERT_EQ(s.retcode, 0) << c.fasta << ": " << errortext();
    EXPECT_EQ(s.descriptions(), c.descriptions) << c.fasta;
  }
}

TEST_F(Multiseqtest, SpecialRangesPrefixAndSuffix)
{
  // A wildcard run directly before a separator is one range with it.
  Store s(">x\nNNAC\nGN\n>y\nNAN\n");
  ASSERT_EQ(s.retcode, 0) << errortext();
  // N codes as 0xfe. The special positions are 0, 1, 5, 6, 7 and 9, which makes six characters.
  // They form the ranges 0-1, 5-7 and 9, so three ranges. The prefix NN has length 2 and the
  // trailing N is a suffix of length 1.
  EXPECT_EQ(s.codes(), std::string("\xfe\xfe\x00\x01\x02\xfe\xff\xfe\x00\xfe", 10));
  EXPECT_EQ(s.ms.specialcharacters, 6UL);
  EXPECT_EQ(s.ms.specialranges, 3UL);
  EXPECT_EQ(s.ms.lengthofspecialprefix, 2UL);
  EXPECT_EQ(s.ms.lengthofspecialsuffix, 1UL);
  // Without descriptions the store keeps neither the description bytes nor sdstab.
  Store nodesc(">x\nAC\n", false);
  ASSERT_EQ(nodesc.retcode, 0);
  EXPECT_EQ(nodesc.ms.sdstab, nullptr);
  EXPECT_EQ(nodesc.ms.descriptions, nullptr);
}

TEST_F(Multiseqtest, EmptySequencesAreRefused)
{
  // Each case gives the return code and the exact text left in the error buffer. Sequences are
  // numbered from 0 within their file.
  const struct {
    const char *fasta;
    int retcode;
    const char *message;
  } cases[] = {
      {">a\n>b\nAC\n", -3, "sequence 0 of file \"test.fna\" is empty"},
      {">a\nA\n>b\n>c\nC\n", -3, "sequence 1 of file \"test.fna\" is empty"},
      {">a\nA\n>b\n", -3, "sequence 1 of file \"test.fna\" is empty"},
      {">a\n>b\n>c\n", -3, "sequence 1 of file \"test.fna\" is empty"},
      {"", -2, "no sequences in multiple fasta file"},
      {"\n\n", -2, "no sequences in multiple fasta file"},
      // Symbols without any header make no sequence; an undefined byte is still refused first.
      {"ACGT\n", -2, "no sequences in multiple fasta file"},
      {"AC\nG T\n", -2, "no sequences in multiple fasta file"},
      {"AC\nGxT\n", -1, "Illegal character 'x' in file \"test.fna\" line 2"},
  };
  for (const auto &c : cases) {
    // The error buffer is read after every case, so each failing build must write its own message.
    Store s(c.fasta);
    EXPECT_EQ(s.retcode, c.retcode) << c.fasta;
    EXPECT_EQ(errortext(), c.message) << c.fasta;
  }
  // A single sequence that is empty is refused as any other, also when its header line is
  // empty (no description bytes to keep) or ends the text.
  for (const char *single : {">only a header\n", ">", ">\n", ">\r\n", ">\r", ">\n\n"}) {
    Store s(single);
    EXPECT_EQ(s.retcode, -3) << single;
    EXPECT_EQ(errortext(), "sequence 0 of file \"test.fna\" is empty") << single;
  }
}

// An empty sequence is named by its number in its file and by that file: a query file when it
// is one of the store's query files, or when the whole store holds queries.
TEST_F(Multiseqtest, EmptySequenceNamesItsFileAndItsNumberThere)
{
  // Query files are the last numofqueryfiles files. With allqueryfiles set, every file counts as a
  // query file, whatever numofqueryfiles says.
  const struct {
    std::vector<std::string> files;  // the text of each file
    Uint numofqueryfiles;
    bool allqueryfiles;
    const char *message;
  } cases[] = {
      {{">a\nAC\n>b\nG\n", ">c\nT\n>d\n>e\nA\n"}, 0, false,
       "sequence 1 of file \"f1.fna\" is empty"},
      {{">a\nAC\n>b\nG\n", ">c\nT\n>d\n>e\nA\n"}, 1, false,
       "sequence 1 of query file \"f1.fna\" is empty"},
      {{">a\nAC\n", ">b\nG\n", ">c\nT\n>d\n"}, 2, false,
       "sequence 1 of query file \"f2.fna\" is empty"},
      {{">a\n>b\nG\n", ">c\nT\n"}, 1, false, "sequence 0 of file \"f0.fna\" is empty"},
      {{">a\nAC\n", ">b\n>c\nT\n"}, 0, true, "sequence 0 of query file \"f1.fna\" is empty"},
      {{">a\n>b\nT\n"}, 0, true, "sequence 0 of query file \"f0.fna\" is empty"},
  };
  const char *const filenames[] = {"f0.fna", "f1.fna", "f2.fna"};
  // Joins the files into one text and notes where each file after the first begins, as the Store
  // constructor expects.
  for (const auto &c : cases) {
    std::string text;
    std::vector<std::string> names;
    std::vector<Uint> offsets;
    for (size_t f = 0; f < c.files.size(); f++) {
      if (f > 0) {
        offsets.push_back(text.size());
      }
      names.push_back(filenames[f]);
      text += c.files[f];
    }
    // Passes the collected names and offsets so the message can name the file and the sequence
    // number within it.
    Store s(text, true, names, offsets, c.numofqueryfiles, c.allqueryfiles);
    EXPECT_EQ(s.retcode, -3) << text;
    EXPECT_EQ(errortext(), c.message) << text;
  }
}

TEST_F(Multiseqtest, IllegalCharactersNameFileAndLine)
{
  // Lines count from 1, and empty lines count too. The third case shows that symbols before the
  // first header are refused when a header follows. Compare "AC\nGxT\n" in
  // EmptySequencesAreRefused, which has no header and is refused only for its 'x'.
  const struct {
    const char *fasta;
    const char *message;
  } cases[] = {
      {">a\nAC\nG>T\n", "Illegal character '>' in file \"test.fna\" line 3"},
      {">a\nAC\n\nGxT\n", "Illegal character 'x' in file \"test.fna\" line 4"},
      {"AC\n>a\nAC\n", "Illegal character 'A' in file \"test.fna\" line 1"},
      {"\n\n  C\n>a\nAC\n", "Illegal character 'C' in file \"test.fna\" line 3"},
  };
  for (const auto &c : cases) {
    Store s(c.fasta);
    EXPECT_EQ(s.retcode, -1) << c.fasta;
    EXPECT_EQ(errortext(), c.message) << c.fasta;
  }
  // Line numbers restart at each file.
  const std::string text = ">a\nAC\nGG\n>b\nA\nAxA\n";
  Store s(text, true, {"one.fna", "two.fna"}, {text.find(">b")});
  EXPECT_EQ(s.retcode, -1);
  EXPECT_EQ(errortext(), "Illegal character 'x' in file \"two.fna\" line 3");
}

TEST_F(Multiseqtest, FilesAndQueryPart)
{
  // The database holds AC, separator, GG: positions 0 to 4. The query file holds T, separator, TT:
  // positions 6 to 9. The separator between the files sits at position 5, for a total length of
  // 10.
  const std::string text = ">a\nAC\n>b\nGG\n>q1\nT\n>q2\nTT\n";
  Store s(text, true, {"db.fna", "q.fna"}, {text.find(">q1")}, 1);
  ASSERT_EQ(s.retcode, 0) << errortext();
  EXPECT_EQ(s.ms.fileseparator[0], 5UL);  // the separator ending the database file
  EXPECT_EQ(s.ms.querylength, 4UL);
  EXPECT_EQ(s.ms.numofquerysequences, 2UL);
  EXPECT_EQ(getdatabaselength(&s.ms), 5UL);
  // The separator at position 5 belongs to file 0, the file before it. Position 10 equals the
  // total length, so it lies outside and gives -1.
  EXPECT_EQ(getfilenumofposition(&s.ms, 4), 0);
  EXPECT_EQ(getfilenumofposition(&s.ms, 5), 0);
  EXPECT_EQ(getfilenumofposition(&s.ms, 6), 1);
  EXPECT_EQ(getfilenumofposition(&s.ms, 9), 1);
  EXPECT_EQ(getfilenumofposition(&s.ms, 10), -1);
}

// Builds random Fasta text of n sequences and the expected sequence of each position.
std::string randomfasta(std::mt19937 &gen, Uint n, std::vector<Sint> *owner)
{
  // Each sequence gets 1 to 6 symbols, so none is empty. Drawing N adds wildcards to the codes.
  std::string text;
  std::uniform_int_distribution<int> len(1, 6);
  owner->clear();
  for (Uint k = 0; k < n; k++) {
    text += ">s" + std::to_string(k) + "\n";
    const int l = len(gen);
    for (int i = 0; i < l; i++) {
      text.push_back("ACGTN"[gen() % 5]);
      owner->push_back((Sint)k);
    }
    text += "\n";
    if (k + 1 < n) {
      owner->push_back((Sint)k);  // the separator belongs to the sequence before it
    }
  }
  return text;
}

TEST_F(Multiseqtest, PositionQueriesAgreeWithANaiveScan)
{
  // A fixed seed makes any failing position reproducible.
  std::mt19937 gen(4711);
  // n = 1 covers a store with no separator at all, and 200 gives many separators to search.
  for (Uint n : {1UL, 2UL, 3UL, 17UL, 200UL}) {
    std::vector<Sint> owner;
    Store s(randomfasta(gen, n, &owner));
    ASSERT_EQ(s.retcode, 0) << errortext();
    ASSERT_EQ(s.ms.totallength, owner.size());
    for (Uint pos = 0; pos < owner.size(); pos++) {
      ASSERT_EQ(getseqnum(&s.ms, pos), owner[pos]) << n << " " << pos;
      Uint offset;
      ASSERT_EQ(getseqnumandoffset(&offset, &s.ms, pos), owner[pos]);
      // The offset counts from the first position of the owning sequence.
      const Sint first = getsequencestart(&s.ms, (Uint)owner[pos]);
      ASSERT_GE(first, 0);
      EXPECT_EQ(offset, pos - (Uint)first);
      Sequenceposinfo info;
      ASSERT_EQ(getsequenceposinfo(&info, &s.ms, pos), 0);
      Uint f, l;
      ASSERT_EQ(getsequencerange(&f, &l, &s.ms, info.seqnum), 0);
      EXPECT_EQ(info.firstpos, f);
      // getsequencerange gives an inclusive first and last position, hence l + 1 - f. At a
      // separator, pos is l + 1, so relpos equals the length.
      EXPECT_EQ(info.length, l + 1 - f);
      EXPECT_EQ(info.relpos, pos - f);
    }
    // Outside the store, also with one sequence.
    for (Uint pos : {s.ms.totallength, s.ms.totallength + 1, ~0UL}) {
      EXPECT_EQ(getseqnum(&s.ms, pos), -1);
      EXPECT_EQ(errortext(), "cannot find position " + std::to_string(pos));
      Uint offset;
      EXPECT_EQ(getseqnumandoffset(&offset, &s.ms, pos), -1);
      Sequenceposinfo info;
      EXPECT_EQ(getsequenceposinfo(&info, &s.ms, pos), -1);
    }
    Uint f, l;
    // n is one past the last valid sequence number, and the message gives n as the maximal count.
    EXPECT_EQ(getsequencerange(&f, &l, &s.ms, n), -1);
    EXPECT_EQ(errortext(), "unit " + std::to_string(n) +
                               " does not exist: maximal number of units is " + std::to_string(n));
    EXPECT_EQ(getsequencestart(&s.ms, n), -1);
    EXPECT_EQ(errortext(), "unit " + std::to_string(n) + " does not exist");
    // A store without its separator positions (an index opened without tis and ssp) refuses
    // instead of reading through a null table.
    if (n > 1) {
      // The table is put back afterwards so the destructor releases it and the teardown finds no
      // leak.
      Uint *separators = s.ms.separatorpos;
      s.ms.separatorpos = nullptr;
      EXPECT_EQ(getsequencerange(&f, &l, &s.ms, 1), -2);
      EXPECT_EQ(errortext(), "separator positions of the " + std::to_string(n) +
                                 " sequences are not available");
      s.ms.separatorpos = separators;
    }
  }
}

// The store of valid Fasta text computed naively, record by record.
struct Naivestore {
  // codes and descriptions are laid out as in the store. separators holds one position per
  // separator, and sdstab holds one start per record plus the final end.
  std::string codes, descriptions;
  std::vector<Uint> separators, sdstab;
  Uint specialcharacters = 0, specialranges = 0;
};

// Splits the text on LF only, so it strips no CR from headers. The random text therefore puts CR
// only into symbol lines, where it is skipped as a blank.
Naivestore naivestore(const std::string &text, const Alphabet &alpha)
{
  Naivestore n;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string::npos) {
      eol = text.size();
    }
    const std::string line = text.substr(pos, eol - pos);
    // An empty line falls into the symbol branch and adds nothing.
    if (!line.empty() && line[0] == '>') {
      // A separator goes before every header but the first. It counts at the length of the codes
      // so far, which is its own position.
      if (!n.sdstab.empty()) {
        n.separators.push_back(n.codes.size());
        n.codes.push_back('\xff');
      }
      n.sdstab.push_back(n.descriptions.size());
      // The description is the header without its '>'. It ends with a newline unless the header
      // was the last line with none.
      n.descriptions += line.substr(1) + (eol < text.size() ? "\n" : "");
    } else {
      for (char c : line) {
        if (!std::isspace((unsigned char)c)) {
          n.codes.push_back((char)alpha.symbolmap[(Uchar)c]);
        }
      }
    }
    pos = eol + 1;
  }
  // Closes the last description, so sdstab has one more entry than there are records.
  n.sdstab.push_back(n.descriptions.size());
  for (size_t i = 0; i < n.codes.size(); i++) {
    // Wildcards and separators both count as special. A range starts at each special code whose
    // predecessor is not special, and the check i == 0 keeps the scan from reading before the
    // start.
    if ((Uchar)n.codes[i] >= WILDCARD) {
      n.specialcharacters++;
      if (i == 0 || (Uchar)n.codes[i - 1] < WILDCARD) {
        n.specialranges++;
      }
    }
  }
  return n;
}

TEST_F(Multiseqtest, StoreAgreesWithANaiveBuilderOnRandomText)
{
  std::mt19937 gen(808);
  Alphabet alpha;
  assigndnaalphabet(&alpha);
  // Upper and lower case letters and further letters, each coded as the DNA alphabet's symbol map
  // codes it.
  const std::string symbols = "ACGTacgtNnRY";
  const std::string blanks = " \t\r\v\f";
  for (int round = 0; round < 300; round++) {
    std::string text;
    const int records = 1 + (int)(gen() % 8);
    for (int k = 0; k < records; k++) {
      text += ">";
      for (Uint i = gen() % 12; i > 0; i--) {
        // Header bytes include '>', blank and tab. All of them must reach the description
        // unchanged.
        text.push_back("ab >c\t"[gen() % 6]);
      }
      text += "\n";
      text.push_back(symbols[gen() % symbols.size()]);  // no record is empty
      const int lines = 1 + (int)(gen() % 4);
      for (int l = 0; l < lines; l++) {
        for (Uint i = 1 + gen() % 9; i > 0; i--) {
          text.push_back(gen() % 6 == 0 ? blanks[gen() % blanks.size()]
                                        : symbols[gen() % symbols.size()]);
        }
        text += "\n";
      }
      // Sometimes adds an empty line between records.
      if (gen() % 4 == 0) {
        text += "\n";
      }
    }
    // Every record ends with a newline at this point, so pop_back always removes an LF.
    if (gen() % 3 == 0) {
      text.pop_back();  // the last line without its newline
    }
    const Naivestore expected = naivestore(text, alpha);
    Store s(text);
    ASSERT_EQ(s.retcode, 0) << errortext() << "\n" << text;
    // ASSERT stops the round at the first mismatch of codes, before the comparisons that depend on
    // them.
    ASSERT_EQ(s.codes(), expected.codes) << text;
    EXPECT_EQ(std::vector<Uint>(s.ms.separatorpos, s.ms.separatorpos + s.ms.nextfreeseparatorpos),
              expected.separators);
    EXPECT_EQ(std::vector<Uint>(s.ms.sdstab, s.ms.sdstab + s.ms.numofsequences + 1),
              expected.sdstab);
    EXPECT_EQ(s.descriptions(), expected.descriptions);
    EXPECT_EQ(s.ms.specialcharacters, expected.specialcharacters);
    EXPECT_EQ(s.ms.specialranges, expected.specialranges);
  }
}

TEST_F(Multiseqtest, ManySequencesGrowTheArraysCorrectly)
{
  // Enough records that the separator, sdstab and description arrays grow many times, with
  // descriptions of very different lengths (one longer than a whole growth step).
  std::mt19937 gen(4711);
  Alphabet alpha;
  assigndnaalphabet(&alpha);
  std::string text;
  for (int k = 0; k < 40000; k++) {
    // Record 777 gets a description of 9000 bytes. The others get 0 to 39 bytes.
    text += ">s" + std::to_string(k) + std::string(k == 777 ? 9000 : gen() % 40, 'd') + "\n";
    for (Uint i = 1 + gen() % 5; i > 0; i--) {
      text.push_back("ACGTN"[gen() % 5]);
    }
    text += "\n";
  }
  const Naivestore expected = naivestore(text, alpha);
  Store s(text);
  ASSERT_EQ(s.retcode, 0) << errortext();
  EXPECT_EQ(s.ms.numofsequences, 40000UL);
  ASSERT_EQ(s.codes(), expected.codes);
  EXPECT_EQ(std::vector<Uint>(s.ms.separatorpos, s.ms.separatorpos + s.ms.nextfreeseparatorpos),
            expected.separators);
  EXPECT_EQ(std::vector<Uint>(s.ms.sdstab, s.ms.sdstab + s.ms.numofsequences + 1),
            expected.sdstab);
  EXPECT_EQ(s.descriptions(), expected.descriptions);
  // The arrays grow in whole steps and hold what they must.
  EXPECT_EQ(s.ms.allocatedseparatorpos % 128, 0UL);
  EXPECT_GE(s.ms.allocatedseparatorpos, s.ms.nextfreeseparatorpos);
  EXPECT_EQ(s.ms.allocatedsdstab % 128, 0UL);
  EXPECT_GE(s.ms.allocatedsdstab, s.ms.numofsequences + 1);
  EXPECT_EQ(s.ms.allocateddescriptions % 4096, 0UL);
  EXPECT_GE(s.ms.allocateddescriptions, s.ms.descriptionlength);
}

TEST_F(Multiseqtest, UnitNumberOfBoundaries)
{
  // The boundaries 3, 4 and 9 divide 12 positions into 4 units. Each boundary belongs to the unit
  // before it, so position 3 is in unit 0, unit 1 holds only position 4, positions 5 to 9 are unit
  // 2 and positions 10 and 11 are unit 3.
  const Uint b[] = {3, 4, 9};
  const Sint expected[] = {0, 0, 0, 0, 1, 2, 2, 2, 2, 2, 3, 3};
  for (Uint pos = 0; pos < 12; pos++) {
    EXPECT_EQ(getunitnumber(b, 4, 12, pos), expected[pos]) << pos;
  }
  EXPECT_EQ(getunitnumber(b, 4, 12, 12), -1);
  // Without a boundary table there is one unit, and every position below the total length lies in
  // it.
  EXPECT_EQ(getunitnumber(nullptr, 1, 5, 4), 0);
  EXPECT_EQ(getunitnumber(nullptr, 1, 5, 5), -1);
}

struct Visit {
  std::vector<std::string> seen;
};

// Notes each visited sequence as number and codes, and asks for a stop by returning 1 after
// sequence 1.
int collect(void *info, Uint seqnum, const Uchar *start, Uint length)
{
  auto *visit = static_cast<Visit *>(info);
  visit->seen.push_back(std::to_string(seqnum) + ":" + std::string((const char *)start, length));
  return seqnum == 1 ? 1 : 0;
}

TEST_F(Multiseqtest, OverAllSequencesStopsOnRequest)
{
  Store s(">a\nAC\n>b\nG\n>c\nTT\n");
  ASSERT_EQ(s.retcode, 0);
  Visit visit;
  // The stop makes overallsequences return -1, and sequence 2 is never visited. The codes handed
  // over exclude the separators.
  EXPECT_EQ(overallsequences(false, &s.ms, &visit, collect), -1);
  ASSERT_EQ(visit.seen.size(), 2UL);
  EXPECT_EQ(visit.seen[0], std::string("0:\x00\x01", 4));
  EXPECT_EQ(visit.seen[1], std::string("1:\x02", 3));
}

TEST_F(Multiseqtest, ExtractOriginalSequence)
{
  const std::string text = ">a b\nAC gt\nN\n>c\n\nTT\n";
  std::vector<Uchar> target(text.size());
  // Headers and blanks are dropped, symbols keep their case and 0xff stands between records. The
  // result is "ACgtN", 0xff, "TT", 8 bytes.
  const Uint n = extractoriginalsequence(target.data(), (const Uchar *)text.data(), text.size());
  EXPECT_EQ(std::string((const char *)target.data(), n), "ACgtN\xffTT");
  std::string inplace = text;
  // The same input in place gives the same bytes. The target may share its buffer with the source.
  const Uint m = extractoriginalsequence((Uchar *)inplace.data(), (const Uchar *)inplace.data(),
                                         inplace.size());
  EXPECT_EQ(inplace.substr(0, m), "ACgtN\xffTT");
}

TEST_F(Multiseqtest, ShowSymbolSequenceInLines)
{
  Alphabet alpha;
  assigndnaalphabet(&alpha);
  const Uchar codes[] = {0, 1, 2, 3, 254, 255, 0};
  int rc = 0;
  std::string out = capture([&](FILE *fp) {
    // A line width of 3 breaks seven codes into lines of 3, 3 and 1. Both 254 and 255 print as n
    // under this alphabet.
    rc = showsymbolsequence(fp, alpha.mapsize, &alpha, UNDEFSYMBOL, 3, codes, 7);
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(out, "acg\ntnn\na\n");
  out = capture([&](FILE *fp) {
    rc = showsymbolsequence(fp, alpha.mapsize, &alpha, UNDEFSYMBOL, 7, codes, 7);
  });
  EXPECT_EQ(out, "acgtnna\n");
  out = capture([&](FILE *fp) {
    // With mapsize 0 and no alphabet, the bytes are written as they are.
    rc = showsymbolsequence(fp, 0, nullptr, UNDEFSYMBOL, 6, (const Uchar *)"abcdef", 6);
  });
  EXPECT_EQ(out, "abcdef\n");
  capture([&](FILE *fp) {
    rc = showsymbolsequence(fp, alpha.mapsize, &alpha, UNDEFSYMBOL, 3, codes, 0);
  });
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(errortext(), "cannot format empty sequence");
  // Code 2 prints as 'g', the symbol given as undefined, so the call fails and names code 2.
  capture([&](FILE *fp) { rc = showsymbolsequence(fp, alpha.mapsize, &alpha, 'g', 3, codes, 7); });
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(errortext(), "undefined symbol 2");
}

TEST_F(Multiseqtest, ShowDescriptionSettings)
{
  Store s(">first word\tand more\nA\n>x\nC\n");
  ASSERT_EQ(s.retcode, 0);
  // The five values are, in order: a defined flag, blanks replaced by '_', a cut at the first
  // blank, bytes skipped and a maximal length, where 0 means no limit. Example: {1,1,0,6,6} skips
  // "first ", replaces the tab to give "word_and_more", then keeps 6 bytes, "word_a".
  const struct {
    Showdescinfo info;
    const char *expected;
  } cases[] = {
      {{1, 0, 0, 0, 0}, "first word\tand more"},
      {{1, 1, 0, 0, 0}, "first_word_and_more"},
      {{1, 1, 1, 0, 0}, "first"},
      {{1, 0, 0, 6, 0}, "word\tand more"},
      {{1, 1, 0, 6, 6}, "word_a"},
      {{1, 0, 0, 30, 0}, ""},
      {{1, 0, 1, 5, 0}, ""},
      {{1, 1, 0, 6, 1000}, "word_and_more"},
      {{1, 0, 0, 6, ~0UL}, "word\tand more"},  // no wrap-around of skip + maximal length
      {{1, 0, 0, 1, ~0UL - 1}, "irst word\tand more"},
  };
  for (const auto &c : cases) {
    const std::string out =
        capture([&](FILE *fp) { showdescription(fp, &c.info, &s.ms, 0); });
    EXPECT_EQ(out, c.expected);
  }
  const Showdescinfo plain = {1, 0, 0, 0, 0};
  EXPECT_EQ(capture([&](FILE *fp) { showdescription(fp, &plain, &s.ms, 1); }), "x");
  const Showdescinfo undefined = {0, 0, 0, 0, 0};
  // An undefined format ends the process with code 1, which is why EXPECT_EXIT runs it in a child.
  EXPECT_EXIT(showdescription(stdout, &undefined, &s.ms, 0), ::testing::ExitedWithCode(1),
              "programming error: format specification for description is undefined");
}

TEST_F(Multiseqtest, SequenceLengthsAndStatistics)
{
  Store s(">a one\nACGT\n>b\nG\n>c\nTTT\n");
  ASSERT_EQ(s.retcode, 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(showsequencelengths(&s.ms), 0);
  // Each line holds the sequence number, its length and its description. The lengths 4, 1 and 3
  // give an average of 8/3.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "0 4 a one\n1 1 b\n2 3 c\n");
  Sequencelengthstats stats;
  getsequencelengthstats(&s.ms, &stats);
  EXPECT_EQ(stats.minlength, 1UL);
  EXPECT_EQ(stats.maxlength, 4UL);
  EXPECT_DOUBLE_EQ(stats.averagelength, 8.0 / 3.0);
  Store nodesc(">a\nAC\n", false);
  testing::internal::CaptureStdout();
  EXPECT_EQ(showsequencelengths(&nodesc.ms), 0);
  // Without descriptions only the number and length are printed.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "0 2\n");
}

TEST_F(Multiseqtest, CopySharesTheBuffers)
{
  Store s(">a\nAC\n");
  Multiseq copy;
  // The copy shares the store's buffers and is not released itself. The store's destructor frees
  // them once.
  copymultiseq(&copy, &s.ms);
  EXPECT_EQ(copy.sequence, s.ms.sequence);
  EXPECT_EQ(copy.totallength, 2UL);
}

// Reads files through concatmanyfiles into a store's file table.
struct Concatenated {
  // concatmanyfiles fills the file lengths and the byte offsets where each later file starts.
  Multiseq ms;
  Uchar *text = nullptr;
  Uint length = 0;
  explicit Concatenated(const std::vector<std::string> &paths)
  {
    seqtest::initstorefiles(&ms, paths, 0);
    // Returns null on failure, with the reason in the error buffer.
    text = concatmanyfiles(nullptr, paths.size(), ms.fileinfo, ms.fileseparator, &length);
  }
  ~Concatenated()
  {
    // text is null after a failure or after it has been handed to the store.
    FREESPACE(text);
    freemultiseq(&ms);
  }
};

TEST_F(Multiseqtest, ConcatenationAddsHeadersAndMissingNewlines)
{
  Scratchdir dir;
  // The two leading empty lines are dropped from the output, yet filelength stays 10, the size of
  // the file on disk.
  const std::string a = dir.write("a.fna", "\n\n>a\nAC\nGT");  // no newline at the end
  const std::string b = dir.write("b.fna", ">b\nTT\n");
  // A file without a header gets ">" and its path without ".gz" as its header.
  const std::string c = dir.writegzip("c.seq.gz", "GGG\nCC");  // no header, gzip
  testing::internal::CaptureStdout();
  Concatenated cat({a, b, c});
  const std::string printed = testing::internal::GetCapturedStdout();
  ASSERT_NE(cat.text, nullptr) << errortext();
  const std::string cname = dir.path("c.seq");
  const std::string expected = ">a\nAC\nGT\n>b\nTT\n>" + cname + "\nGGG\nCC\n";
  EXPECT_EQ(std::string((const char *)cat.text, cat.length), expected);
  EXPECT_EQ(printed, "") << "reading input prints nothing";
  EXPECT_EQ(cat.ms.fileinfo[0].filelength, 10UL);
  EXPECT_EQ(cat.ms.fileinfo[1].filelength, 6UL);
  EXPECT_EQ(cat.ms.fileinfo[2].filelength, 6UL);  // decompressed bytes
  EXPECT_EQ(cat.ms.fileseparator[0], expected.find(">b"));
  EXPECT_EQ(cat.ms.fileseparator[1], expected.find(">" + cname));

  // The concatenated text makes a store of three files with three sequences.
  Alphabet alpha;
  assigndnaalphabet(&alpha);
  // Hands the text over to the store. Nulling cat.text keeps the destructor from freeing it a
  // second time next to freemultiseq.
  cat.ms.sequence = cat.text;
  const Uchar *text = cat.text;
  cat.text = nullptr;
  ASSERT_EQ(makemultiseqfromtext(&alpha, true, &cat.ms, const_cast<Uchar *>(text), cat.length), 0)
      << errortext();
  EXPECT_EQ(cat.ms.numofsequences, 3UL);
  // ACGT, separator, TT, separator, GGGCC: 13 positions. The byte offsets of the files become the
  // separator positions 4 and 7.
  EXPECT_EQ(cat.ms.totallength, 4 + 1 + 2 + 1 + 5UL);
  EXPECT_EQ(cat.ms.fileseparator[0], 4UL);
  EXPECT_EQ(cat.ms.fileseparator[1], 7UL);
}

TEST_F(Multiseqtest, ConcatenationFailures)
{
  Scratchdir dir;
  const std::string a = dir.write("a.fna", ">a\nAC\n");
  {
    Concatenated one({a});
    EXPECT_EQ(one.text, nullptr);
    // Fewer than two files is refused before any file is read.
    EXPECT_EQ(errortext(), "concatmanyfiles wants to read at least two files");
  }
  {
    Concatenated missing({a, dir.path("missing.fna")});
    EXPECT_EQ(missing.text, nullptr);
  }
  {
    const std::string bad = dir.write("bad.fna.gz", "this is not gzip");
    Concatenated plainread({a, bad});
    EXPECT_EQ(plainread.text, nullptr);
    // A ".gz" name makes the file go through decompression, and content that is not gzip fails
    // there.
    EXPECT_EQ(errortext(), "error when decompressing file \"" + bad + "\": not in gzip format");
  }
  {
    // A broken GenBank entry among other files is refused as it is alone.
    const std::string broken = dir.write("broken.gb", "LOCUS       X 4 bp\nORIGIN\n  1 acgt\n/\n");
    Concatenated withbroken({a, broken});
    EXPECT_EQ(withbroken.text, nullptr);
  }
}

}  // namespace
