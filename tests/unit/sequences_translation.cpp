// Tests of genetic codes and six-frame translation against an independent table-driven
// translation, of the six-frame store and its positions, and of reverse and complement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "multiseq.h"
#include "seqinput.h"
#include "sequences_testutil.h"
#include "translation.h"

using seqtest::errortext;
using seqtest::Scratchdir;

namespace {

// Empty fixture: the tests get only what seqtest::Sequencetest sets up.
class Translationtest : public seqtest::Sequencetest {};

// The genetic codes written down independently: the standard code as codon -> amino acid, and
// each other table as its changes against it (NCBI's list of differences).
std::map<std::string, char> standardcode()
{
  // Each row is a codon, a space and its amino-acid letter, so the letter sits at index 4.
  const char *rows[] = {
      "TTT F", "TTC F", "TTA L", "TTG L", "CTT L", "CTC L", "CTA L", "CTG L", "ATT I", "ATC I",
      "ATA I", "ATG M", "GTT V", "GTC V", "GTA V", "GTG V", "TCT S", "TCC S", "TCA S", "TCG S",
      "CCT P", "CCC P", "CCA P", "CCG P", "ACT T", "ACC T", "ACA T", "ACG T", "GCT A", "GCC A",
      "GCA A", "GCG A", "TAT Y", "TAC Y", "TAA *", "TAG *", "CAT H", "CAC H", "CAA Q", "CAG Q",
      "AAT N", "AAC N", "AAA K", "AAG K", "GAT D", "GAC D", "GAA E", "GAG E", "TGT C", "TGC C",
      "TGA *", "TGG W", "CGT R", "CGC R", "CGA R", "CGG R", "AGT S", "AGC S", "AGA R", "AGG R",
      "GGT G", "GGC G", "GGA G", "GGG G"};
  std::map<std::string, char> code;
  for (const char *row : rows) {
    // The first three characters are the key and index 4 the value, so "TAA *" gives code["TAA"] =
    // '*'.
    code[std::string(row, 3)] = row[4];
  }
  return code;
}

// Keyed by table number. Tables 1 and 11 change nothing, so they equal the standard code. The map
// is built once on first call, and at() throws for a number with no entry, such as 7.
const std::map<Uint, std::vector<std::pair<const char *, char>>> &codechanges()
{
  static const std::map<Uint, std::vector<std::pair<const char *, char>>> changes = {
      {1, {}},
      {2, {{"AGA", '*'}, {"AGG", '*'}, {"ATA", 'M'}, {"TGA", 'W'}}},
      {3, {{"ATA", 'M'}, {"CTT", 'T'}, {"CTC", 'T'}, {"CTA", 'T'}, {"CTG", 'T'}, {"TGA", 'W'}}},
      {4, {{"TGA", 'W'}}},
      {5, {{"AGA", 'S'}, {"AGG", 'S'}, {"ATA", 'M'}, {"TGA", 'W'}}},
      {6, {{"TAA", 'Q'}, {"TAG", 'Q'}}},
      {9, {{"AAA", 'N'}, {"AGA", 'S'}, {"AGG", 'S'}, {"TGA", 'W'}}},
      {10, {{"TGA", 'C'}}},
      {11, {}},
      {12, {{"CTG", 'S'}}},
      {13, {{"AGA", 'G'}, {"AGG", 'G'}, {"ATA", 'M'}, {"TGA", 'W'}}},
      {14, {{"AAA", 'N'}, {"AGA", 'S'}, {"AGG", 'S'}, {"TAA", 'Y'}, {"TGA", 'W'}}},
      {15, {{"TAG", 'Q'}}},
      {16, {{"TAG", 'L'}}},
      {21, {{"TGA", 'W'}, {"ATA", 'M'}, {"AGA", 'S'}, {"AGG", 'S'}, {"AAA", 'N'}}},
      {22, {{"TCA", '*'}, {"TAG", 'L'}}},
      {23, {{"TTA", '*'}}},
  };
  return changes;
}

// Starts from the standard code and overwrites the listed codons. For table 2, AGA and AGG become
// '*' and TGA becomes 'W'.
std::map<std::string, char> geneticcode(Uint transnum)
{
  std::map<std::string, char> code = standardcode();
  for (const auto &[codon, aa] : codechanges().at(transnum)) {
    code[codon] = aa;
  }
  return code;
}

// IUPAC letters as the base strings they stand for, listed in the order T, C, A, G.
const std::map<char, std::string> iupac = {
    {'T', "T"},   {'U', "T"},   {'C', "C"},   {'A', "A"},   {'G', "G"},   {'B', "TCG"},
    {'D', "TAG"}, {'H', "TCA"}, {'K', "TG"},  {'M', "CA"},  {'N', "TCAG"}, {'R', "AG"},
    {'S', "CG"},  {'V', "CAG"}, {'W', "TA"},  {'Y', "TC"}};
// Complement of each letter used in the tests. U pairs with A, and S, W and N are their own
// complements.
const std::map<char, char> iupaccomplement = {
    {'A', 'T'}, {'T', 'A'}, {'U', 'A'}, {'C', 'G'}, {'G', 'C'}, {'B', 'V'}, {'V', 'B'}, {'D', 'H'},
    {'H', 'D'}, {'K', 'M'}, {'M', 'K'}, {'R', 'Y'}, {'Y', 'R'}, {'S', 'S'}, {'W', 'W'}, {'N', 'N'}};

// Reference translation: each letter, upper-cased, is replaced by the first base of its IUPAC
// string, so by the first of T, C, A, G it allows. NNN becomes TTT, giving F, and AAR becomes AAA,
// giving K. The codon is taken by value, so only the local copy changes.
char naivetranslate(const std::map<std::string, char> &code, std::string codon)
{
  for (char &c : codon) {
    c = iupac.at((char)std::toupper(c))[0];
  }
  return code.at(codon);
}

// Reverses first, then complements each letter. at() throws on any character outside the
// complement map, such as '-'.
std::string naivereversecomplement(const std::string &dna)
{
  std::string rc(dna.rbegin(), dna.rend());
  for (char &c : rc) {
    c = iupaccomplement.at((char)std::toupper(c));
  }
  return rc;
}

// Reads codons from offset f and stops when fewer than three bases remain. With 7 bases and f = 2,
// p = 2 gives one codon, and p = 5 stops because 8 > 7.
std::string naiveframe(const std::map<std::string, char> &code, const std::string &dna, Uint f)
{
  std::string out;
  for (Uint p = f; p + 3 <= dna.size(); p += 3) {
    out.push_back(naivetranslate(code, dna.substr(p, 3)));
  }
  return out;
}

// The table numbers the tests treat as valid. They are exactly the keys of codechanges.
const Uint transnums[] = {1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 15, 16, 21, 22, 23};

TEST_F(Translationtest, EveryCodonOfEveryTable)
{
  // Upper- and lower-case bases, U and all ambiguity letters: 32 letters, so 32768 codons per
  // table.
  const std::string letters = "ACGTUacgtuBDHKMNRSVWYbdhkmnrsvwy";
  for (Uint t : transnums) {
    ASSERT_EQ(checktransnum(t), 0);
    const auto code = geneticcode(t);
    // The table's amino-acid string is what translatecodon reads.
    const char *aminoacids = transnumaminoacids(t);
    for (char c0 : letters) {
      for (char c1 : letters) {
        for (char c2 : letters) {
          const std::string codon = {c0, c1, c2};
          // With true, the codon is translated as written.
          ASSERT_EQ(translatecodon(aminoacids, true, c0, c1, c2), naivetranslate(code, codon))
              << t << " " << codon;
          // Complementary mode: each base complemented in its place.
          std::string complemented = codon;
          for (char &c : complemented) {
            c = iupaccomplement.at((char)std::toupper(c));
          }
          // With false, the answer must be the translation of the complemented bases, left in
          // their original order.
          ASSERT_EQ(translatecodon(aminoacids, false, c0, c1, c2),
                    naivetranslate(code, complemented))
              << t << " " << codon;
        }
      }
    }
  }
}

TEST_F(Translationtest, CodonEdgeCases)
{
  const char *standard = transnumaminoacids(1);
  EXPECT_EQ(translatecodon(standard, true, 'T', 'T', 'T'), 'F');
  EXPECT_EQ(translatecodon(standard, true, 'A', 'T', 'G'), 'M');
  EXPECT_EQ(translatecodon(standard, true, 'T', 'A', 'A'), '*');
  // False complements TTT to AAA, giving K.
  EXPECT_EQ(translatecodon(standard, false, 'T', 'T', 'T'), 'K');
  // N resolves to T, so NNN reads as TTT.
  EXPECT_EQ(translatecodon(standard, true, 'N', 'N', 'N'), 'F');
  // GCN is alanine whatever the third base is.
  EXPECT_EQ(translatecodon(standard, true, 'G', 'C', 'N'), 'A');
  EXPECT_EQ(translatecodon(standard, true, 'A', 'A', 'R'), 'K');
  // AAR complemented is TTY, which resolves to TTT, giving F.
  EXPECT_EQ(translatecodon(standard, false, 'A', 'A', 'R'), 'F');
  EXPECT_EQ(translatecodon(standard, true, 'W', 'T', 'T'), 'F');
  // M resolves to C, so MTT reads as CTT, giving L.
  EXPECT_EQ(translatecodon(standard, true, 'M', 'T', 'T'), 'L');
  // Each case pairs a codon with the error text expected for it.
  const struct {
    Uchar c0, c1, c2;
    const char *message;
  } illegal[] = {{'X', 'A', 'A', "illegal char c0='X'(88)"},
                 {'A', 'X', 'A', "illegal char c1='X'(88)"},
                 {'A', 'A', 'X', "illegal char c2='X'(88)"},
                 {'X', 'X', 'A', "illegal char c0='X'(88)"},
                 {'A', 'A', '-', "illegal char c2='-'(45)"}};
  // An illegal codon yields 255. The message names the first bad position and gives the
  // character's code in parentheses, so XXA reports c0.
  for (const auto &c : illegal) {
    EXPECT_EQ(translatecodon(standard, true, c.c0, c.c1, c.c2), 255);
    EXPECT_EQ(errortext(), c.message);
  }
}

TEST_F(Translationtest, TableNumbersAndHelp)
{
  // Checks every number from 0 to 30: only those in transnums are accepted, and each other one
  // returns -1 with the range message.
  for (Uint t = 0; t <= 30; t++) {
    const bool valid = std::find(std::begin(transnums), std::end(transnums), t) !=
                       std::end(transnums);
    EXPECT_EQ(checktransnum(t), valid ? 0 : -1) << t;
    if (!valid) {
      EXPECT_EQ(errortext(), "illegal translation table number " + std::to_string(t) +
                                 ": must be number in the range [1,23] except for 7, 8, 17, 18, "
                                 "19 and 20");
    }
  }
  EXPECT_STREQ(transnumname(1), "Standard");
  EXPECT_STREQ(transnumname(11), "Bacterial");
  EXPECT_STREQ(transnumname(23), "Thraustochytrium Mitochondrial");
  char help[1023];
  transnumhelp(sizeof help, help);
  const std::string text(help);
  // rfind from position 0 succeeds only at 0, so this checks that the text begins with the header
  // and the first two tables.
  EXPECT_EQ(text.rfind("perform six frame translation\nspecify codon translation table by a "
                       "number in the range [1,23] except for 7, 8, 17, 18, 19 and 20; (default "
                       "is 1):\n 1 Standard\n 2 Vertebrate Mitochondrial\n",
                       0),
            0UL);
  EXPECT_NE(text.find("\n 9 Echinoderm Mitochondrial\n10 Euplotid Nuclear\n"), std::string::npos);
  // "\n23 Thraustochytrium Mitochondrial" is 1 + 3 + 16 + 1 + 13 = 34 characters. The help ends
  // with the last table and no trailing newline.
  EXPECT_EQ(text.substr(text.size() - 34), "\n23 Thraustochytrium Mitochondrial");
  // Two header lines end in a newline, and 17 table lines are joined by 16 more, giving 18.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 18);
  char small[100];
  // A buffer too small for the help ends the process with exit code 1. The death test runs it in a
  // child process and matches the message as a regex.
  EXPECT_EXIT(transnumhelp(sizeof small, small), ::testing::ExitedWithCode(1),
              "sizehelp = [0-9]+ >= 100 = maxsize");
}

TEST_F(Translationtest, FramesOfOneSequence)
{
  // Forward frames of ATGGCCT: ATG GCC (2 codons), TGG CCT (2) and GGC (1).
  const std::string dna = "ATGGCCT";
  // Room for more than the at most 2 amino acids written here.
  std::vector<Uchar> out(10);
  const Uchar *d = (const Uchar *)dna.data();
  EXPECT_EQ(translateframe(1, 0, out.data(), d, 7), 2);
  EXPECT_EQ(std::string((const char *)out.data(), 2), "MA");
  EXPECT_EQ(translateframe(1, 1, out.data(), d, 7), 2);
  EXPECT_EQ(translateframe(1, 2, out.data(), d, 7), 1);
  EXPECT_EQ(translatereverseframe(1, 0, out.data(), d, 7), 2);
  // The reverse complement is AGGCCAT, so reverse frame 0 reads AGG CCA.
  EXPECT_EQ(std::string((const char *)out.data(), 2), "RP");  // AGG CCA
  EXPECT_EQ(translatereverseframe(1, -1, out.data(), d, 7), 2);
  EXPECT_EQ(translatereverseframe(1, -2, out.data(), d, 7), 1);
  // With two bases there is no whole codon, so 0 is returned rather than an error.
  EXPECT_EQ(translateframe(1, 0, out.data(), d, 2), 0);
  EXPECT_EQ(translatereverseframe(1, -2, out.data(), d, 2), 0);
  // An illegal base makes the call return -2.
  EXPECT_EQ(translateframe(1, 0, out.data(), (const Uchar *)"ATX", 3), -2);
  // Table 7 is not a valid number, so the call returns -1.
  EXPECT_EQ(translateframe(7, 0, out.data(), d, 7), -1);
}

// A DNA store from Fasta text with descriptions and input characters kept.
struct Dnastore {
  Multiseq ms;
  // Return code of makemultiseqfromtext. Tests check it before using ms.
  int retcode;
  explicit Dnastore(const std::string &fasta)
  {
    initmultiseq(&ms);
    initfiletable(&ms);
    // One input file is recorded, with a fixed file name.
    ms.numoffiles = 1;
    ms.fileinfo[0].filename = DYNAMICSTRDUP("dna.fna");
    Alphabet alpha;
    assigndnaalphabet(&alpha);
    // The Fasta text is copied into an allocated buffer before it is parsed.
    Uchar *text = ALLOCSPACE(nullptr, Uchar, fasta.size());
    std::memcpy(text, fasta.data(), fasta.size());
    Uchar *chars = ALLOCSPACE(nullptr, Uchar, fasta.size());
    // Fills chars with the sequence characters taken from the Fasta text. These become the store's
    // original sequence.
    extractoriginalsequence(chars, text, fasta.size());
    ms.originalsequence = chars;
    retcode = makemultiseqfromtext(&alpha, true, &ms, text, fasta.size());
  }
  ~Dnastore() { freemultiseq(&ms); }
};

std::string randomdna(std::mt19937 &gen, Uint length)
{
  // ACGT appear three times in upper case, so plain bases dominate. Ambiguity letters, lower case
  // and u still occur.
  const std::string bases = "ACGTACGTACGTacgtNRYKMSWBDHVnu";
  std::string dna;
  for (Uint i = 0; i < length; i++) {
    dna.push_back(bases[gen() % bases.size()]);
  }
  return dna;
}

TEST_F(Translationtest, SixFrameStoreAgainstNaiveTranslation)
{
  // Fixed seeds make every run draw the same sequences.
  std::mt19937 gen(2024);
  Alphabet protein;
  assignproteinalphabet(&protein);
  for (Uint t : transnums) {
    const auto code = geneticcode(t);
    std::vector<std::string> seqs;
    std::string fasta;
    // One to six sequences per table, each 1 to 40 bases long, so short sequences with empty
    // frames occur.
    const Uint n = 1 + gen() % 6;
    for (Uint k = 0; k < n; k++) {
      seqs.push_back(randomdna(gen, 1 + gen() % 40));
      fasta += ">seq" + std::to_string(k) + " desc\n" + seqs.back() + "\n";
    }
    Dnastore dna(fasta);
    ASSERT_EQ(dna.retcode, 0) << errortext();
    Multiseq six;
    // True asks for descriptions, which are checked below.
    ASSERT_EQ(makesixframemultiseq(t, true, &six, &dna.ms, &protein), 0) << errortext();
    std::string expected;
    std::vector<Uint> separators;
    for (Uint k = 0; k < n; k++) {
      const std::string rc = naivereversecomplement(seqs[k]);
      for (Uint f = 0; f < 6; f++) {
        // Per DNA sequence: three forward frames, then three frames of its reverse complement.
        expected += f < 3 ? naiveframe(code, seqs[k], f) : naiveframe(code, rc, f - 3);
        // A 0xff separator follows every frame except the last frame of the last sequence. Its
        // position is the length of the text before it.
        if (k + 1 < n || f < 5) {
          separators.push_back(expected.size());
          expected.push_back('\xff');
        }
      }
    }
    ASSERT_EQ(six.totallength, expected.size());
    EXPECT_EQ(std::string((const char *)six.originalsequence, six.totallength), expected) << t;
    EXPECT_EQ(six.numofsequences, 6 * n);
    EXPECT_EQ(std::vector<Uint>(six.separatorpos, six.separatorpos + six.nextfreeseparatorpos),
              separators);
    Uint specials = 0;
    for (Uint i = 0; i < six.totallength; i++) {
      const Uchar c = six.originalsequence[i];
      // Separators must be coded as SEPARATOR, and every other letter by the protein alphabet's
      // symbol map.
      const Uint expectedcode = c == 0xff ? SEPARATOR : protein.symbolmap[c];
      ASSERT_EQ(six.sequence[i], expectedcode);
      // Any code at or above WILDCARD counts as special, separators included.
      specials += expectedcode >= WILDCARD ? 1 : 0;
    }
    EXPECT_EQ(six.specialcharacters, specials);
    // Frame 0 has the DNA description, frames 1 to 5 an empty line.
    ASSERT_NE(six.sdstab, nullptr);
    // sdstab[6 * n] is taken as the total length of all 6n description lines.
    EXPECT_EQ(std::string((const char *)six.descriptions, six.sdstab[6 * n]),
              [&] {
                std::string d;
                for (Uint k = 0; k < n; k++) {
                  d += "seq" + std::to_string(k) + " desc\n\n\n\n\n\n";
                }
                return d;
              }());
    freemultiseq(&six);
  }
}

TEST_F(Translationtest, ManyOneBaseSequences)
{
  // Six empty frames per sequence: 5999 separators and no letter.
  std::string fasta;
  for (int k = 0; k < 1000; k++) {
    fasta += ">\nA\n";
  }
  Dnastore dna(fasta);
  ASSERT_EQ(dna.retcode, 0) << errortext();
  Alphabet protein;
  assignproteinalphabet(&protein);
  Multiseq six;
  ASSERT_EQ(makesixframemultiseq(1, true, &six, &dna.ms, &protein), 0) << errortext();
  // A single base has no codon, so all 6000 frames are empty and the text is only the 5999
  // separators.
  EXPECT_EQ(six.totallength, 5999UL);
  EXPECT_EQ(six.numofsequences, 6000UL);
  EXPECT_EQ(six.nextfreeseparatorpos, 5999UL);
  EXPECT_EQ(six.specialcharacters, 5999UL);
  // The separators are contiguous, so they form one special range.
  EXPECT_EQ(six.specialranges, 1UL);
  for (Uint i = 0; i < six.totallength; i++) {
    ASSERT_EQ(six.sequence[i], SEPARATOR);
  }
  freemultiseq(&six);
  Dnastore two(">\nAC\n>\nG\n>\nTT\n");
  // Lengths 2, 1 and 2 give 18 empty frames and 17 separators. False builds no description table,
  // so sdstab stays null.
  ASSERT_EQ(makesixframemultiseq(1, false, &six, &two.ms, &protein), 0);
  EXPECT_EQ(six.totallength, 17UL);
  EXPECT_EQ(six.sdstab, nullptr);
  freemultiseq(&six);
}

TEST_F(Translationtest, LettersOutsideTheProteinMapAreRefused)
{
  Scratchdir dir;
  // The map lists amino acids and X but not '*', so the stop codon has no code.
  const std::string map = dir.write("protein.map", "L\nV\nI\nF\nK\nR\nE\nD\nA\nG\nS\nT\nN\nQ\n"
                                                   "Y\nW\nP\nH\nM\nC\nX\n");
  Alphabet nostop;
  ASSERT_EQ(readsymbolmap(&nostop, UNDEFSYMBOL, WILDCARD, map.c_str()), 0);
  // ATGTAA translates to M* in frame 0, so the stop letter meets the smaller alphabet.
  Dnastore dna(">a\nATGTAA\n");
  Multiseq six;
  EXPECT_EQ(makesixframemultiseq(1, true, &six, &dna.ms, &nostop), -2);
  EXPECT_EQ(errortext(),
            "Illegal character '*' in six-frame translation: not in the protein alphabet");
  freemultiseq(&six);
  Dnastore bad(">a\nATGTAA\n");
  FREESPACE(bad.ms.originalsequence);
  // With the store's original characters released before the call, it returns -3.
  EXPECT_EQ(makesixframemultiseq(1, true, &six, &bad.ms, &nostop), -3);
  freemultiseq(&six);
}

TEST_F(Translationtest, SixFramePositionsMapBackToTheDna)
{
  std::mt19937 gen(99);
  const auto code = geneticcode(11);
  std::vector<std::string> seqs;
  std::string fasta;
  for (int k = 0; k < 5; k++) {
    // At least 9 bases, so every frame holds at least two amino acids.
    seqs.push_back(randomdna(gen, 9 + gen() % 30));
    fasta += ">s\n" + seqs.back() + "\n";
  }
  Dnastore dna(fasta);
  ASSERT_EQ(dna.retcode, 0);
  Alphabet protein;
  assignproteinalphabet(&protein);
  Multiseq six;
  ASSERT_EQ(makesixframemultiseq(11, false, &six, &dna.ms, &protein), 0);
  for (Uint n = 0; n < six.numofsequences; n++) {
    Uint first, last;
    // first and last are the store positions of frame n, so last + 1 - first is its length.
    ASSERT_EQ(getsequencerange(&first, &last, &six, n), 0);
    const Uint framelen = last + 1 - first;
    for (Uint relpos = 0; relpos < framelen; relpos++) {
      // Every piece of every length at every offset in the frame is mapped back.
      for (Uint length = 1; relpos + length <= framelen; length++) {
        Uint strand, position, start;
        ASSERT_EQ(sixframetodnaposition(&dna.ms, &strand, &position, &start, length, n, relpos),
                  0);
        // Six frames per DNA sequence, so frame n comes from sequence n / 6.
        const std::string &s = seqs[n / 6];
        // position is the forward-strand start of the 3 * length bases, taken relative to the
        // sequence. For strand 1 those bases are reverse complemented before they are translated.
        std::string piece = s.substr(position, 3 * length);
        if (strand == 1) {
          piece = naivereversecomplement(piece);
        }
        EXPECT_EQ(strand, n % 6 < 3 ? 0UL : 1UL);
        EXPECT_EQ(naiveframe(code, piece, 0),
                  std::string((const char *)six.originalsequence + first + relpos, length));
        Sint dnastart = getsequencestart(&dna.ms, n / 6);
        // start must equal the DNA sequence's start in the store.
        EXPECT_EQ(start, (Uint)dnastart);
      }
    }
  }
  // The example: a piece of 2 at relpos 0 in frame 3 of a sequence of length 9.
  Dnastore nine(">n\nACGTACGTA\n");
  Uint strand, position, start;
  ASSERT_EQ(sixframetodnaposition(&nine.ms, &strand, &position, &start, 2, 3, 0), 0);
  EXPECT_EQ(strand, 1UL);
  EXPECT_EQ(position, 3UL);
  // A one-sequence store has frames 0 to 5, so frame 6 is refused with -1.
  EXPECT_EQ(sixframetodnaposition(&nine.ms, &strand, &position, &start, 1, 6, 0), -1);
  freemultiseq(&six);
}

TEST_F(Translationtest, ReverseAndComplement)
{
  std::mt19937 gen(7);
  for (int round = 0; round < 50; round++) {
    // Lengths from 0 to 99, including empty. About one code in five is WILDCARD, the rest are
    // bases 0 to 3.
    std::vector<Uchar> codes(gen() % 100);
    for (Uchar &c : codes) {
      c = (Uchar)(gen() % 5 == 4 ? WILDCARD : gen() % 4);
    }
    std::vector<Uchar> work = codes;
    ASSERT_EQ(reversecomplementinplace(work.data(), work.size()), 0);
    for (size_t i = 0; i < codes.size(); i++) {
      const Uchar c = codes[codes.size() - 1 - i];
      // Bases complement as 3 - c, so 0 pairs with 3 and 1 with 2. WILDCARD stays as it is.
      ASSERT_EQ(work[i], c == WILDCARD ? c : 3 - c);
    }
    std::vector<Uchar> other(codes.size());
    ASSERT_EQ(reversecomplementcodes(other.data(), codes.size(), codes.data()), 0);
    EXPECT_EQ(other, work);
    ASSERT_EQ(reversecomplementinplace(work.data(), work.size()), 0);
    EXPECT_EQ(work, codes);  // applied twice: the identity
    // Complementing and then reversing must equal the reverse complement built into other.
    ASSERT_EQ(complementinplace(work.data(), work.size()), 0);
    reverseinplace(work.data(), work.size());
    EXPECT_EQ(work, other);
  }
  // 5 is neither a base nor a special code, so complementing it fails with -1.
  Uchar bad[] = {0, 5, 1};
  EXPECT_EQ(complementinplace(bad, 3), -1);
  EXPECT_EQ(errortext(), "complement of 5 undefined");
  Uchar sep[] = {0, 255, 1}, out[3];
  // complementinplace passes 255 through, but reversecomplementcodes refuses it.
  EXPECT_EQ(complementinplace(sep, 3), 0);
  EXPECT_EQ(reversecomplementcodes(out, 3, sep), -1);
  EXPECT_EQ(errortext(), "reverse complement of 255 undefined");
  const std::string chars = "ACGTacgtNn-";
  std::string rc(chars.size(), ' ');
  reversecomplementchars((Uchar *)rc.data(), chars.size(), (const Uchar *)chars.data());
  // Case is kept, N and '-' map to themselves, and the order is reversed.
  EXPECT_EQ(rc, "-nNacgtACGT");
}

TEST_F(Translationtest, ReverseComplementOfAStore)
{
  Dnastore dna(">a\nACGTN\n>b\nGGA\n>c\nT\n");
  ASSERT_EQ(dna.retcode, 0);
  Uchar *rc = reversecomplementmultiseq(&dna.ms);
  ASSERT_NE(rc, nullptr);
  EXPECT_EQ(std::string((const char *)rc, dna.ms.totallength),
            std::string("\xfe\x00\x01\x02\x03\xff\x03\x01\x01\xff\x00", 11));
  dna.ms.rcsequence = rc;  // released with the store
}

}  // namespace
