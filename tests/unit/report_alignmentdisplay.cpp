// The alignment display: the block layout character for character, the marking rules, the
// refusals of inconsistent lists, edit-operation lists as text and XML, and random alignments
// whose display, gaps removed, gives back both instances.
#include "search_testutil.h"

#include <string>
#include <vector>

#include "alignmentdisplay.h"
#include "editoperation.h"
#include "matchlines.h"
#include "matchoptions.h"

using namespace searchtest;

namespace {

// Requires getspacecurrent to be back at zero after every test, so each test that takes space, as
// through initeditoperationlist or initgalignspace, must free it before it ends; a leak fails the
// test in which it happens.
class Alignmentdisplay : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(getspacecurrent(), (Uint)0); }
};

// Codes of DNA characters: a c g t (either case, u as t) 0..3, anything else the wildcard.
std::vector<Uchar> dnacodes(const std::string &characters) {
  std::vector<Uchar> codes;
  for (char c : characters) {
    switch (tolower(c)) {
      case 'a': codes.push_back(0); break;
      case 'c': codes.push_back(1); break;
      case 'g': codes.push_back(2); break;
      case 't':
      case 'u': codes.push_back(3); break;
      default: codes.push_back((Uchar)WILDCARD); break;
    }
  }
  return codes;
}

// Views the string's characters as Uchar without copying; the pointer stays valid only while the
// string lives unchanged, which holds here because each string outlives the call it is passed to.
const Uchar *bytes(const std::string &s) { return reinterpret_cast<const Uchar *>(s.data()); }

// The display of characters1 over characters2 with the list (in list order: the end of the
// alignment first).
std::string display(Uint flags, Uint width, const std::vector<Editoperation> &eops,
                    Uint diffcount, const std::string &characters1, const std::string &characters2,
                    Uint start1, Uint start2) {
  // Both the codes and the printed characters are passed; the marking tests below show that
  // columns whose codes agree but whose letters differ are treated differently from columns whose
  // codes differ.
  const std::vector<Uchar> codes1 = dnacodes(characters1), codes2 = dnacodes(characters2);
  Capture capture;
  showalignment(flags, capture.fp, width, eops.data(), eops.size(), diffcount, codes1.data(),
                bytes(characters1), characters1.size(), codes2.data(), bytes(characters2),
                characters2.size(), start1, start2);
  return capture.text();
}

// A line of the display: label, aligned characters, end position right-aligned in the field.
std::string line(const std::string &label, const std::string &aligned, Uint field, Uint end) {
  // Assumes the number has no more digits than field, since the subtraction is unsigned; for
  // example field 63 and end 18 give 61 blanks before "18", so each line of a block is 7 + columns
  // + field characters long.
  std::string number = std::to_string(end);
  return label + aligned + std::string(field - number.size(), ' ') + number + "\n";
}

TEST_F(Alignmentdisplay, WorkedExample) {
  // ACGTACGT- over ACG-ACGTT: a run of 3, a deletion, a run of 4, an insertion.
  const std::vector<Editoperation> eops = {INSERTIONEOP, 4, DELETIONEOP, 3};
  // Read from its end, the list is a run of 3, a deletion, a run of 4, an insertion: nine columns
  // in one block, so the field is 12 + 60 - 9 = 63, the columns the block lacks being added to the
  // 12. Ends are 10 + 8 = 18 and 20 + 8 = 28, and the marks sit at indent 7 plus columns 3 and 8,
  // under the two gaps.
  const std::string expected = line("Sbjct: ", "ACGTACGT-", 12 + 60 - 9, 18) +
                               "          !    !\n" +
                               line("Sbjct: ", "ACG-ACGTT", 12 + 60 - 9, 28) + "\n";
  // The difference count 2 equals the two indels; the final "\n" is the empty line that closes
  // each block.
  EXPECT_EQ(display(0x5, 60, eops, 2, "ACGTACGT", "ACGACGTT", 10, 20), expected);
  // Without flag 0x4 the second instance is a query.
  const std::string query = line("Sbjct: ", "ACGTACGT-", 63, 18) + "          !    !\n" +
                            line("Query: ", "ACG-ACGTT", 63, 28) + "\n";
  EXPECT_EQ(display(0x1, 60, eops, 2, "ACGTACGT", "ACGACGTT", 10, 20), query);
}

// 130 columns at width 60 give blocks of 60, 60 and 10, so ends step 65, 125, 135 from start 5 and
// 1060, 1120, 1130 from start 1000, and the last field grows to 12 + 50 = 62; with no differences
// no marks line appears.
TEST_F(Alignmentdisplay, ExactMatchOf130ColumnsInThreeBlocks) {
  std::string instance;
  for (Uint i = 0; i < 130; i++) {
    instance += "acgt"[(i * 7 + i / 3) % 4];
  }
  const std::string expected =
      line("Sbjct: ", instance.substr(0, 60), 12, 65) + line("Sbjct: ", instance.substr(0, 60), 12, 1060) + "\n" +
      line("Sbjct: ", instance.substr(60, 60), 12, 125) + line("Sbjct: ", instance.substr(60, 60), 12, 1120) + "\n" +
      line("Sbjct: ", instance.substr(120), 62, 135) + line("Sbjct: ", instance.substr(120), 62, 1130) + "\n";
  const std::string shown = display(0x5, 60, {130}, 0, instance, instance, 5, 1000);
  EXPECT_EQ(shown, expected);
  // Every line of a block ends in the same column.
  for (Uint start = 0, end; (end = shown.find('\n', start)) != std::string::npos; start = end + 1) {
    // With 7-character labels each nonempty line is 7 + 60 + 12 = 79 long, the short last block
    // included since 10 + 62 = 72; empty lines are the block separators.
    EXPECT_TRUE(end == start || end - start == 7 + 60 + 12) << shown.substr(start, end - start);
  }
}

TEST_F(Alignmentdisplay, MarksOfCaseSymbolClassesAndWildcards) {
  const struct {
    const char *name;
    std::string characters1, characters2;
    const char *marks;  // nullptr: no difference line
  } cases[] = {
      {"case only", "acgTAcgt", "acgtacGT", nullptr},
      {"t and u of one code", "acgtt", "acgut", "   = "},
      {"wildcard against itself", "acnta", "acnta", "  !  "},
      {"wildcard against a symbol", "acgta", "acnta", "  !  "},
      {"replacement", "acgta", "acgca", "   ! "},
      {"upper t against lower u", "T", "u", "="},
  };
  for (const auto &c : cases) {
    const Uint length = c.characters1.size();
    std::vector<Editoperation> eops;
    Editoperationlist list;
    initeditoperationlist(&list);
    // makehammingeops builds the list from the codes alone and returns its mismatch count, which
    // is passed on as the difference count.
    const Uint mismatches = makehammingeops(&list, dnacodes(c.characters1).data(),
                                            dnacodes(c.characters2).data(), length);
    // The words are copied out before the list is freed, which keeps the fixture's space check at
    // zero.
    eops.assign(list.words, list.words + list.count);
    freeeditoperationlist(&list);
    // Each case fits one block, so the field takes the 60 - length columns it lacks: 72 - length.
    const Uint field = 60 + 12 - length;
    std::string expected = line("Sbjct: ", c.characters1, field, length);
    // The marks line is indented by the 7 label characters; it is absent for "case only", where
    // the codes agree, and t against u, one code but different letters, is marked '=' rather than
    // '!'.
    if (c.marks != nullptr) {
      expected += std::string("       ") + c.marks + "\n";
    }
    expected += line("Sbjct: ", c.characters2, field, length) + "\n";
    EXPECT_EQ(display(0x5, 60, eops, mismatches, c.characters1, c.characters2, 0, 0), expected)
        << c.name;
  }
}

TEST_F(Alignmentdisplay, TennerBlocksCaseForcingAndBareLayout) {
  const std::string u = "acgtacgtacgtacgtacgtacgta";  // 25 columns
  const std::vector<Editoperation> run = {25};
  // Blanks after every tenth column; the shorter last block's field grows by the blanks it lacks.
  const std::string tenner = line("Sbjct: ", "acgtacgtac gtacgtacgt", 12, 20) +
                             line("Sbjct: ", "acgtacgtac gtacgtacgt", 12, 20) + "\n" +
                             line("Sbjct: ", "acgta", 20 + 12 - 5 + 1, 25) +
                             line("Sbjct: ", "acgta", 20 + 12 - 5 + 1, 25) + "\n";
  // With flag 0x20 at width 20 the first block prints 20 columns plus one blank after the tenth,
  // 21 characters, with field 12; the 5-column block lacks 15 columns and that blank, so its field
  // is 20 + 12 - 5 + 1 = 28, and every line is 40 characters.
  EXPECT_EQ(display(0x25, 20, run, 0, u, u, 0, 0), tenner);
  // Flag 0x40 prints the lowercase instances in upper case; one block of 25 columns at width 30
  // has field 30 + 12 - 25 = 17.
  EXPECT_EQ(display(0x45, 30, run, 0, u, u, 0, 0),
            line("Sbjct: ", "ACGTACGTACGTACGTACGTACGTA", 17, 25) +
                line("Sbjct: ", "ACGTACGTACGTACGTACGTACGTA", 17, 25) + "\n");
  // Flag 0x80 prints the uppercase first instance in lower case. In the bare 0x10 layout after it,
  // five columns at width 10 give field 10 + 12 - 5 = 17, ends 3 + 5 = 8 and 7 + 5 = 12, and the
  // mismatch, first in the list and so last in the alignment, is marked at column 4.
  EXPECT_EQ(display(0x85, 30, run, 0, "ACGTACGTACGTACGTACGTACGTA", u, 0, 0),
            line("Sbjct: ", u, 17, 25) + line("Sbjct: ", u, 17, 25) + "\n");
  // No labels, no indent of the marks, one more empty line after each block.
  EXPECT_EQ(display(0x15, 10, {MISMATCHEOP, 4}, 1, "acgta", "acgtt", 3, 7),
            line("", "acgta", 17, 8) + "    !\n" + line("", "acgtt", 17, 12) + "\n\n");
}

TEST_F(Alignmentdisplay, ColumnsReadBackwardsWithoutTheForwardFlag) {
  // Read from their ends, ACGTACGT and ACGACGTT give the columns of the reversed instances; the
  // display reverses them again.
  const std::vector<Editoperation> eops = {3, DELETIONEOP, 4, INSERTIONEOP};
  // Without 0x1 this list, the forward list of WorkedExample reversed, must give exactly the
  // forward display, labels, ends and marks included.
  EXPECT_EQ(display(0x4, 60, eops, 2, "ACGTACGT", "ACGACGTT", 10, 20),
            display(0x5, 60, {INSERTIONEOP, 4, DELETIONEOP, 3}, 2, "ACGTACGT", "ACGACGTT", 10,
                    20));
  std::vector<Uchar> c1(4), c2(4);
  const std::string u = "ACGT", v = "ACGA";
  // With false the columns come from the instances read backwards: the mismatch, last in the list,
  // yields the first column T over A, and the run of 3 yields GCA over GCA, so each column array
  // is its instance reversed; the return value counts the columns written.
  EXPECT_EQ(eopstocolumns(false, c1.data(), 4, c2.data(), 4, bytes(u), 4, bytes(v), 4,
                          std::vector<Editoperation>{3, MISMATCHEOP}.data(), 2),
            (Uint)4);
  EXPECT_EQ(std::string(c1.begin(), c1.end()), "TGCA");
  EXPECT_EQ(std::string(c2.begin(), c2.end()), "AGCA");
}

TEST_F(Alignmentdisplay, IntronsAndGapsInColumns) {
  const std::string u = "ACGTAC", v = "ACAC";
  std::vector<Uchar> c1(6), c2(6);
  // A run of 2, an intron of 2 (first-instance symbols opposite intron marks), a run of 2.
  const std::vector<Editoperation> eops = {2, (Editoperation)(DELETIONEOP | 2), 2};
  EXPECT_EQ(eopstocolumns(true, c1.data(), 6, c2.data(), 6, bytes(u), 6, bytes(v), 4, eops.data(),
                          eops.size()),
            (Uint)6);
  EXPECT_EQ(std::string(c1.begin(), c1.end()), "ACGTAC");
  EXPECT_EQ(c2, (std::vector<Uchar>{'A', 'C', COLUMNINTRON, COLUMNINTRON, 'A', 'C'}));
}

using AlignmentdisplayDeathTest = Alignmentdisplay;

// Each case must end the process with exit code 1 and a message matching the regular expression,
// where [0-9]+ matches any source line number.
TEST_F(AlignmentdisplayDeathTest, RefusedFlagsAndInconsistentLists) {
  const std::vector<Editoperation> run = {4};
  const struct {
    Uint flags;
    std::vector<Editoperation> eops;
    Uint diffcount;
    const char *u, *v;
    const char *message;
  } cases[] = {
      {0x105, run, 0, "acgt", "acgt",
       "the flag SHOWALIGNMENTREVERSESUBJECTPOS cannot be usedwith the showalignment "
       "function\nuse the showalignmentgeneric function instead\n"},
      {0x205, run, 0, "acgt", "acgt",
       "the flag SHOWALIGNMENTREVERSEQUERYPOS cannot be usedwith the showalignment "
       "function\nuse the showalignmentgeneric function instead\n"},
      {0x405, run, 0, "acgt", "acgt",
       "the flag SHOWALIGNMENTWILDCARDIMPLOSION cannot be usedwith the showalignment "
       "function\nuse the showalignmentgeneric function instead\n"},
      {0xc5, run, 0, "acgt", "acgt",
       "flags SHOWALIGNMENTFORCEUPPER and SHOWALIGNMENTFORCELOWER cannot be used together\n"},
      {0x27, run, 0, "acgt", "acgt",
       "it is not possible to set fancy to True and use the flagSHOWALIGNMENTTENNERBLOCKS at "
       "the same time\n"},
      {0x17, run, 0, "acgt", "acgt",
       "it is not possible to set fancy to True and use the flagSHOWALIGNMENTNOSUBJECTANDQUERY "
       "at the same time\n"},
      {0x5, {4, 0}, 0, "acgt", "acgt", "identical substring of length 0 not allowed\n"},
      // More insertions than the difference count: the columns would overflow.
      {0x5, {INSERTIONEOP, INSERTIONEOP, INSERTIONEOP, 4}, 1, "acgt", "acgtttt",
       "line [0-9]+ in file showalign: this point should never be reached; aborting program\n"},
      // A run longer than the instances.
      {0x5, {6}, 0, "acgt", "acgt",
       "line [0-9]+ in file showalign: this point should never be reached; aborting program\n"},
      // A list that leaves symbols of an instance out.
      {0x5, {3}, 0, "acgt", "acgt",
       "line [0-9]+ in file showalign: this point should never be reached; aborting program\n"},
      {0x5, {(Editoperation)(INSERTIONEOP | 3)}, 3, "acg", "acg",
       "line [0-9]+ in file showalign: this point should never be reached; aborting program\n"},
      {0x5, {(Editoperation)(MISMATCHEOP | 1)}, 1, "a", "a",
       "line [0-9]+ in file showalign: this point should never be reached; aborting program\n"},
  };
  // Flags 0x100, 0x200 and 0x400 are refused outright, 0x40 together with 0x80, and the 0x2 bit
  // together with 0x20 or 0x10; the cases with flags 0x5 fail only on the list: a zero-length run,
  // or columns that do not use up exactly both instances within the difference count.
  for (const auto &c : cases) {
    EXPECT_EXIT(display(c.flags, 60, c.eops, c.diffcount, c.u, c.v, 0, 0),
                ::testing::ExitedWithCode(1), c.message)
        << c.flags;
  }
}

// Captures what showeoplist writes; in XML each indent level is two blanks, so the default 3 puts
// six before <DNA_eops> and its children one level deeper.
std::string eoplist(const std::vector<Editoperation> &eops, bool protein, bool xml,
                    Uint indent = 3) {
  Capture capture;
  Genericfile out = {0, capture.fp};
  showeoplist(eops.data(), eops.size(), protein, xml, indent, &out);
  return capture.text();
}

// XML merges consecutive words of one kind into a single type and length pair, so runs 16383 and 7
// become one match of 16390, while the text form prints each word on its own, in alignment order,
// that is, the list read from its end.
TEST_F(Alignmentdisplay, EditOperationListsAsXmlAndText) {
  // {run 16383, run 7} in alignment order is one group.
  EXPECT_EQ(eoplist({7, 16383}, false, true),
            "      <DNA_eops>\n"
            "        <DNA_eop_type>match</DNA_eop_type>\n"
            "        <DNA_eop_length>16390</DNA_eop_length>\n"
            "      </DNA_eops>\n");
  EXPECT_EQ(eoplist({7, 16383}, false, false), "(M 16383) (M 7) \n");
  // An empty list gives just the enclosing tags, at indent 1 two blanks, and in text only the
  // newline.
  EXPECT_EQ(eoplist({}, false, true, 1), "  <DNA_eops>\n  </DNA_eops>\n");
  EXPECT_EQ(eoplist({}, false, false), "\n");
  // Alignment order: run 5, two deletions, run 2, insertion, two replacements, intron of 9.
  const std::vector<Editoperation> mixed = {(Editoperation)(DELETIONEOP | 9), MISMATCHEOP,
                                            MISMATCHEOP, INSERTIONEOP, 2, DELETIONEOP,
                                            DELETIONEOP, 5};
  // Indent 0 puts the tags at the margin; two deletions merge into one of length 2, replacements
  // appear as mismatch, and DELETIONEOP with length 9 appears as an intron.
  EXPECT_EQ(eoplist(mixed, false, true, 0),
            "<DNA_eops>\n"
            "  <DNA_eop_type>match</DNA_eop_type>\n  <DNA_eop_length>5</DNA_eop_length>\n"
            "  <DNA_eop_type>deletion</DNA_eop_type>\n  <DNA_eop_length>2</DNA_eop_length>\n"
            "  <DNA_eop_type>match</DNA_eop_type>\n  <DNA_eop_length>2</DNA_eop_length>\n"
            "  <DNA_eop_type>insertion</DNA_eop_type>\n  <DNA_eop_length>1</DNA_eop_length>\n"
            "  <DNA_eop_type>mismatch</DNA_eop_type>\n  <DNA_eop_length>2</DNA_eop_length>\n"
            "  <DNA_eop_type>intron</DNA_eop_type>\n  <DNA_eop_length>9</DNA_eop_length>\n"
            "</DNA_eops>\n");
  EXPECT_EQ(eoplist(mixed, false, false), "(M 5) D D (M 2) I R R (Intron 9) \n");
  // The kinds of protein alignments.
  const std::vector<Editoperation> protein = {0x6003, 0x5002, 0x4001, 0xe000, 0xd000,
                                              0x6000, 0x5000, 12};
  // Read from its end, 0x5000 and 0x6000 print D1 and D2, 0xd000 and 0xe000 print R1 and R2, and
  // 0x4001, 0x5002 and 0x6003 print (Intron(0) 1), (Intron(1) 2) and (Intron(2) 3).
  EXPECT_EQ(eoplist(protein, true, false),
            "(M 12) D1 D2 R1 R2 (Intron(0) 1) (Intron(1) 2) (Intron(2) 3) \n");
  // In protein XML, 0x5000 reads as deletion_with_1_gap of length 1, after the match of 3.
  EXPECT_EQ(eoplist({0x5000, 3}, true, true, 1),
            "  <Protein_eops>\n"
            "    <Protein_eop_type>match</Protein_eop_type>\n"
            "    <Protein_eop_length>3</Protein_eop_length>\n"
            "    <Protein_eop_type>deletion_with_1_gap</Protein_eop_type>\n"
            "    <Protein_eop_length>1</Protein_eop_length>\n"
            "  </Protein_eops>\n");
}

TEST_F(Alignmentdisplay, ProteinKindsInADnaListAreWarnedAbout) {
  testing::internal::CaptureStderr();
  // Protein kinds in a DNA list still print as D1 and D2 but each is warned about on stderr with
  // the word in decimal, 20480 for 0x5000 first because the list is read from its end.
  EXPECT_EQ(eoplist({0x6000, 0x5000}, false, false), "D1 D2 \n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "protein edit operation 20480 used as normal one\n"
            "protein edit operation 24576 used as normal one\n");
}

TEST_F(AlignmentdisplayDeathTest, IllegalEditOperations) {
  // A zero word, 0x8001 in a DNA list and 0xf000 in a protein list are each fatal, the message
  // giving the word in decimal.
  EXPECT_EXIT(eoplist({0}, false, true), ::testing::ExitedWithCode(1),
              "illegal edit operation 0\n");
  EXPECT_EXIT(eoplist({0x8001}, false, false), ::testing::ExitedWithCode(1),
              "illegal edit operation 32769\n");
  EXPECT_EXIT(eoplist({0xf000}, true, true), ::testing::ExitedWithCode(1),
              "illegal edit operation 61440\n");
}

// What a display shows of one instance: its aligned text (over all blocks) and the last end
// position.
struct Shownline {
  // Columns collected over all blocks, gap characters included.
  std::string aligned;
  // End position of the last line read, so of the last block.
  Uint lastend = 0;
};

// Splits a display made without tenner blocks into the lines of the first instance, the marks
// and the lines of the second.
void readdisplay(const std::string &text, Shownline *first, Shownline *second, Uint *marks) {
  *marks = 0;
  std::vector<std::string> lines;
  for (Uint start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  // Expects the labelled 0x5 layout without tenner blanks: each block is a label line, an optional
  // marks line, a second label line and an empty line; an ASSERT failure returns from this
  // function only, leaving the outputs partly filled.
  Uint k = 0;
  while (k < lines.size()) {
    ASSERT_EQ(lines[k].compare(0, 7, "Sbjct: "), 0) << lines[k];
    auto readline = [](const std::string &l, Shownline *shown) {
      // The columns run from after the label to the first blank, which begins the padding of the
      // end field; stoul skips those blanks and reads the number.
      const Uint end = l.find(' ', 7);
      shown->aligned += l.substr(7, end - 7);
      shown->lastend = std::stoul(l.substr(end));
    };
    readline(lines[k++], first);
    // A marks line is present only when the next line is not a label line; just '!' is counted, so
    // '=' marks would not be.
    if (lines[k].compare(0, 7, "Sbjct: ") != 0) {
      for (char c : lines[k]) {
        *marks += c == '!';
      }
      k++;
    }
    readline(lines[k++], second);
    ASSERT_EQ(lines[k++], "");
  }
}

std::string withoutgaps(const std::string &aligned) {
  std::string s;
  for (char c : aligned) {
    if (c != '-') {
      s += c;
    }
  }
  return s;
}

TEST_F(Alignmentdisplay, RandomAlignmentsShownGiveBackBothInstances) {
  // The fixed seed makes every run check the same 400 alignments.
  Randomsource rand(1214);
  for (Uint trial = 0; trial < 400; trial++) {
    // Every third trial adds the wildcard n; the letters contain no u, so no '=' mark can arise,
    // and mixed case alone makes no mark.
    const std::string letters = trial % 3 == 0 ? "acgtACGTn" : "acgtACGT";
    std::string u, v;
    for (Uint i = rand.next(200) + 1; i > 0; i--) {
      u += letters[rand.next(letters.size())];
    }
    v = u;
    // Up to 7 random insertions, deletions or replacements; a deletion or replacement drawn at the
    // end position is skipped, and v gets one symbol back if deletions empty it.
    for (Uint e = rand.next(8); e > 0; e--) {
      const Uint position = rand.next(v.size() + 1);
      switch (rand.next(3)) {
        case 0: v.insert(position, 1, letters[rand.next(letters.size())]); break;
        case 1:
          if (position < v.size()) v.erase(position, 1);
          break;
        default:
          if (position < v.size()) v[position] = letters[rand.next(letters.size())];
          break;
      }
    }
    if (v.empty()) {
      v.push_back('a');
    }
    const std::vector<Uchar> ucodes = dnacodes(u), vcodes = dnacodes(v);
    Galignspace space;
    initgalignspace(&space);
    // makeedistalignment fills space.eops with the list for the two code arrays and returns the
    // distance, which must not be negative here.
    const Sint distance =
        makeedistalignment(&space, false, 0, ucodes.data(), u.size(), vcodes.data(), v.size());
    ASSERT_GE(distance, 0);
    // Widths from 1 to 70 cover one-column blocks as well as displays of a single block.
    const Uint width = rand.next(70) + 1;
    const Uint start1 = rand.next(1000), start2 = rand.next(1000);
    Capture capture;
    showalignment(0x5, capture.fp, width, space.eops.words, space.eops.count, (Uint)distance,
                  ucodes.data(), bytes(u), u.size(), vcodes.data(), bytes(v), v.size(), start1,
                  start2);
    // Freed as soon as the list has been shown, so the fixture's space check holds even when a
    // check below fails.
    freegalignspace(&space);
    Shownline first, second;
    Uint marks;
    readdisplay(capture.text(), &first, &second, &marks);
    EXPECT_EQ(withoutgaps(first.aligned), u);
    EXPECT_EQ(withoutgaps(second.aligned), v);
    // The number of '!' marks must equal the edit distance, and each last end must be its start
    // plus its instance length.
    EXPECT_EQ(marks, (Uint)distance) << u << " / " << v;
    EXPECT_EQ(first.lastend, start1 + u.size());
    EXPECT_EQ(second.lastend, start2 + v.size());
  }
}

// The alignment below a match line: the instances must fit the match.
struct Echoed {
  Sint status;
  std::string text;
};

// Builds two instances from the characters and a zeroed match with their lengths at relative
// positions 100 and 200, so shown ends are 100 + length1 and 200 + length2; a negative distance is
// passed as the hamming flag, and instance2indexed false labels the second line Query.
Echoed echo(Uint showmode, Sint distance, const std::string &characters1,
            const std::string &characters2, bool instance2indexed = true) {
  const std::vector<Uchar> codes1 = dnacodes(characters1), codes2 = dnacodes(characters2);
  const Instance inst1 = {bytes(characters1), codes1.data(), nullptr, nullptr, characters1.size()};
  const Instance inst2 = {bytes(characters2), codes2.data(), nullptr, nullptr, characters2.size()};
  Storematch match;
  memset(&match, 0, sizeof match);
  match.length1 = characters1.size();
  match.length2 = characters2.size();
  match.distance = distance;
  match.relpos1 = 100;
  match.relpos2 = 200;
  Capture capture;
  const Sint status =
      echoalignment(capture.fp, showmode, distance < 0, instance2indexed, &inst1, &inst2, &match);
  return {status, capture.text()};
}

// A refused match gives status -2, leaves its reason in errormessagebuffer and prints nothing, in
// plain mode at width 60 and in XML alike; for a hamming match the distance's magnitude is the
// bound, and "anna" against itself exceeds 1 because each of its two wildcards counts.
TEST_F(Alignmentdisplay, InstancesThatDoNotFitTheMatchAreRefused) {
  const struct {
    Sint distance;
    const char *u, *v;
    const char *message;
  } cases[] = {
      {0, "acgta", "acgtaa", "cannot align exact match of sequences of different lengths 5 and 6"},
      {-1, "acgta", "acgt", "cannot align hamming match of sequences of different lengths 5 and 4"},
      {-1, "acgta", "tcgtt", "cannot compute hamming distance alignment for distance 2 > 1"},
      {-1, "anna", "anna", "cannot compute hamming distance alignment for distance 2 > 1"},
      {1, "acgtacgt", "acgacgtt", "cannot compute edit distance alignment for distance 2 > 1"},
  };
  for (const auto &c : cases) {
    for (Uint showmode : {(Uint)60, SHOWMODEXML | 60}) {
      const Echoed echoed = echo(showmode, c.distance, c.u, c.v);
      EXPECT_EQ(echoed.status, -2) << c.u << " " << c.v;
      EXPECT_STREQ(errormessagebuffer(), c.message);
      EXPECT_EQ(echoed.text, "");
    }
  }
}

TEST_F(Alignmentdisplay, AlignmentsOfMatches) {
  // An exact match of 20000 symbols: one list of two run words, shown in 334 blocks.
  std::string longinstance;
  for (Uint i = 0; i < 20000; i++) {
    longinstance += "acgt"[(i * 13 + i / 7) % 4];
  }
  // Ends are 100 + 20000 and 200 + 20000, from the relative positions set in echo.
  const Echoed exact = echo(60, 0, longinstance, longinstance);
  ASSERT_EQ(exact.status, 0);
  Shownline first, second;
  Uint marks;
  readdisplay(exact.text, &first, &second, &marks);
  EXPECT_EQ(first.aligned, longinstance);
  EXPECT_EQ(second.aligned, longinstance);
  EXPECT_EQ(first.lastend, (Uint)20100);
  EXPECT_EQ(second.lastend, (Uint)20200);
  EXPECT_EQ(marks, (Uint)0);
  // In XML the list is printed at indent 3 and the Match element is closed after it. In the
  // hamming case below, one mismatch under a bound of 3, the field is 72 - 5 = 67, ends are 105
  // and 205, and the mark sits at indent 7 plus column 4.
  EXPECT_EQ(echo(SHOWMODEXML | 60, 0, longinstance, longinstance).text,
            "      <DNA_eops>\n"
            "        <DNA_eop_type>match</DNA_eop_type>\n"
            "        <DNA_eop_length>20000</DNA_eop_length>\n"
            "      </DNA_eops>\n"
            "    </Match>\n");
  // A hamming match with fewer mismatches than its distance, a query instance.
  EXPECT_EQ(echo(60, -3, "acgta", "acgtt", false).text,
            line("Sbjct: ", "acgta", 67, 105) + "           !\n" +
                line("Query: ", "acgtt", 67, 205) + "\n");
  // An edit match.
  EXPECT_EQ(echo(60, 2, "ACGTACGT", "ACGACGTT").status, 0);
}

}  // namespace
