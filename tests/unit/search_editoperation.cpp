// Edit-operation lists: run words, hamming alignments and unit-cost alignments, checked against
// an independent edit distance and by applying the operations to both strings.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editoperation.h"
#include "search_testutil.h"


using namespace searchtest;

namespace {

class Editoperations : public ::testing::Test {
 protected:
  // Runs after every test: an alignment space or operation list a test leaves unfreed keeps the
  // space counter above zero and fails that test here.
  void TearDown() override { EXPECT_EQ(getspacecurrent(), (Uint)0); }
};

std::vector<Uchar> codes(const std::string &text) {
  // a c g t as 0..3, n as the wildcard, | as a separator; other letters as their byte minus 'A'
  std::vector<Uchar> result;
  for (char c : text) {
    switch (c) {
      case 'a': result.push_back(0); break;
      case 'c': result.push_back(1); break;
      case 'g': result.push_back(2); break;
      case 't': result.push_back(3); break;
      case 'n': result.push_back((Uchar)WILDCARD); break;
      case '|': result.push_back((Uchar)SEPARATOR); break;
      // Capital letters fall through to this case, so "ABCDEFGHIJ" becomes codes 0 to 9. These
      // share 0 to 3 with a c g t, but each random trial draws from one alphabet only.
      default: result.push_back((Uchar)(c - 'A')); break;
    }
  }
  return result;
}

// Copies only the first count words, so the unused tail up to allocated never enters a comparison.
std::vector<Editoperation> words(const Editoperationlist &list) {
  return std::vector<Editoperation>(list.words, list.words + list.count);
}

// Holds the distance returned by makeedistalignment, the operation words and the result of
// applying those words to both strings.
struct Edistresult {
  Sint distance;
  std::vector<Editoperation> words;
  Applied applied;
};

// Everything is read out of space.eops before freegalignspace is called, so the result owns its
// data and the fixture's zero-space check can pass.
Edistresult align(const std::vector<Uchar> &u, const std::vector<Uchar> &v, bool bounded = false,
                  Uint maxdist = 0) {
  Galignspace space;
  initgalignspace(&space);
  Edistresult result;
  result.distance =
      makeedistalignment(&space, bounded, maxdist, u.data(), u.size(), v.data(), v.size());
  result.words = words(space.eops);
  result.applied = applyeditoperations(space.eops, u, v);
  freegalignspace(&space);
  return result;
}

// Each case splits into words of 16383 plus one remainder word. For example, 100000 = 6 * 16383 +
// 1702, and a length of 0 adds no word at all.
TEST_F(Editoperations, RunsAreSplitAtTheLargestLength) {
  const struct {
    Uint length;
    std::vector<Editoperation> expected;
  } cases[] = {
      {0, {}},
      {1, {1}},
      {16383, {16383}},
      {16384, {16383, 1}},
      {20000, {16383, 3617}},
      {32766, {16383, 16383}},
      {32767, {16383, 16383, 1}},
      {100000, {16383, 16383, 16383, 16383, 16383, 16383, 1702}},
  };
  for (const auto &c : cases) {
    Editoperationlist list;
    initeditoperationlist(&list);
    addidenticalrun(&list, c.length);
    EXPECT_EQ(words(list), c.expected) << c.length;
    EXPECT_LE(list.count, list.allocated);
    freeeditoperationlist(&list);
  }
}

// Because i stays below 5000, i % 40000 + 1 is just i + 1. Each run therefore fits in one word,
// and the runs sum to 1 + 2 + ... + 5000.
TEST_F(Editoperations, ListsGrowAcrossManyWords) {
  Editoperationlist list;
  initeditoperationlist(&list);
  for (Uint i = 0; i < 5000; i++) {
    addeditoperation(&list, (i % 3 == 0) ? DELETIONEOP : INSERTIONEOP);
    addidenticalrun(&list, i % 40000 + 1);
  }
  EXPECT_LE(list.count, list.allocated);
  Uint runs = 0;
  for (Uint w = 0; w < list.count; w++) {
    // A zero word would be an empty run, which addidenticalrun must never record.
    EXPECT_NE(list.words[w], 0);
    // Words above MAXIDENTICALLENGTH are the deletion and insertion codes, so they are left out of
    // the run total.
    runs += list.words[w] <= MAXIDENTICALLENGTH ? list.words[w] : 0;
  }
  EXPECT_EQ(runs, (Uint)5000 * 5001 / 2);
  freeeditoperationlist(&list);
  // Freeing also resets words and count, so a freed list reads as empty.
  EXPECT_EQ(list.words, nullptr);
  EXPECT_EQ(list.count, (Uint)0);
}

// The list is built from the end of the alignment. So for "cacgt" against "gacgt", the mismatch at
// position 0 comes last and the run of 4 comes first.
TEST_F(Editoperations, HammingAlignments) {
  const struct {
    const char *u, *v;
    std::vector<Editoperation> expected;  // in list order (end of the alignment first)
    Uint mismatches;
  } cases[] = {
      {"acgta", "acgtc", {MISMATCHEOP, 4}, 1},
      {"acgta", "acgta", {5}, 0},
      {"cacgt", "gacgt", {4, MISMATCHEOP}, 1},
      {"acgta", "tgcat", {MISMATCHEOP, MISMATCHEOP, MISMATCHEOP, MISMATCHEOP, MISMATCHEOP}, 5},
      {"anc", "anc", {1, MISMATCHEOP, 1}, 1},  // a wildcard never equals itself
      {"a|c", "a|c", {1, MISMATCHEOP, 1}, 1},
      {"", "", {}, 0},
  };
  for (const auto &c : cases) {
    const std::vector<Uchar> u = codes(c.u), v = codes(c.v);
    Editoperationlist list;
    initeditoperationlist(&list);
    EXPECT_EQ(makehammingeops(&list, u.data(), v.data(), u.size()), c.mismatches) << c.u;
    EXPECT_EQ(words(list), c.expected) << c.u << " " << c.v;
    const Applied applied = applyeditoperations(list, u, v);
    EXPECT_TRUE(applied.consistent) << applied.problem;
    EXPECT_EQ(applied.replacements, c.mismatches);
    freeeditoperationlist(&list);
  }
}

// The mismatch at 39999 comes first with no zero run before it. Positions 6 to 39998 form a run of
// 39993 = 16383 + 16383 + 7227, then the mismatch at 5, then the run over 0 to 4.
TEST_F(Editoperations, HammingAlignmentOfALongMatchHasNoZeroRun) {
  std::vector<Uchar> u(40000, 2), v(40000, 2);
  v[5] = 1;
  v[39999] = 3;
  Editoperationlist list;
  initeditoperationlist(&list);
  EXPECT_EQ(makehammingeops(&list, u.data(), v.data(), u.size()), (Uint)2);
  const std::vector<Editoperation> expected = {MISMATCHEOP, 16383, 16383, 7227, MISMATCHEOP, 5};
  EXPECT_EQ(words(list), expected);
  EXPECT_TRUE(applyeditoperations(list, u, v).consistent);
  freeeditoperationlist(&list);
}

// Wildcards count as mismatches here too, so "anna" against itself costs 2.
TEST_F(Editoperations, EdgeCasesOfTheUnitCostAlignment) {
  const struct {
    const char *u, *v;
    Sint distance;
    std::vector<Editoperation> expected;  // empty: not compared
  } cases[] = {
      {"acgtacgt", "acgtacgt", 0, {8}},
      {"", "", 0, {}},
      {"acg", "", 3, {DELETIONEOP, DELETIONEOP, DELETIONEOP}},
      {"", "tt", 2, {INSERTIONEOP, INSERTIONEOP}},
      {"n", "n", 1, {MISMATCHEOP}},
      {"anna", "anna", 2, {1, MISMATCHEOP, MISMATCHEOP, 1}},
      {"acgtacgt", "acgacgtt", 2, {}},
      {"aaaa", "a", 3, {}},
      {"a", "aaaa", 3, {}},
      {"acgt", "tgca", 4, {}},
  };
  for (const auto &c : cases) {
    const std::vector<Uchar> u = codes(c.u), v = codes(c.v);
    const Edistresult result = align(u, v);
    EXPECT_EQ(result.distance, c.distance) << c.u << " " << c.v;
    // Every case is also checked against the independent brute-force distance, not just the hand
    // value.
    EXPECT_EQ(result.distance, (Sint)bruteeditdistance(u.data(), u.size(), v.data(), v.size())) << c.u << " " << c.v;
    // An empty expected list for "" against "" is still compared, because its distance is 0.
    if (!c.expected.empty() || c.distance == 0) {
      EXPECT_EQ(result.words, c.expected) << c.u << " " << c.v;
    }
    EXPECT_TRUE(result.applied.consistent) << c.u << " " << c.v << ": " << result.applied.problem;
    // Applying the operations must produce exactly as many differences as the reported distance.
    EXPECT_EQ((Sint)result.applied.differences, result.distance);
  }
}

// With a bound of 0, identical strings still align, and the 20000 matches split as 16383 + 3617.
TEST_F(Editoperations, IdenticalLongStringsGiveOneSplitRun) {
  const std::vector<Uchar> u(20000, 1);
  const Edistresult result = align(u, u, true, 0);
  EXPECT_EQ(result.distance, 0);
  EXPECT_EQ(result.words, (std::vector<Editoperation>{16383, 3617}));
}

// The true distance is 3, so a bound of 2 must fail with -2, produce no words and report both
// numbers in the message. A bound of 3 must succeed.
TEST_F(Editoperations, BoundedAlignmentBeyondItsBoundFails) {
  const std::vector<Uchar> u = codes("acgtacgt"), v = codes("ttgtacgtc");
  ASSERT_EQ(bruteeditdistance(u.data(), u.size(), v.data(), v.size()), (Uint)3);
  const Edistresult failed = align(u, v, true, 2);
  EXPECT_EQ(failed.distance, -2);
  EXPECT_TRUE(failed.words.empty());
  EXPECT_STREQ(errormessagebuffer(), "cannot compute edit distance alignment for distance 3 > 2");
  EXPECT_EQ(align(u, v, true, 3).distance, 3);
  // A bound far beyond the lengths allocates no more than the lengths need.
  EXPECT_EQ(align(u, v, true, (Uint)1 << 40).distance, 3);
}

TEST_F(Editoperations, WorkSpaceStaysInlineForSmallDistancesAndGrowsForLargeOnes) {
  Galignspace space;
  initgalignspace(&space);
  // A fresh space starts on its inline fronts with 100 cells.
  EXPECT_EQ(space.fronts, space.inlinefronts);
  EXPECT_EQ(space.allocatedcells, (Uint)100);
  const std::vector<Uchar> u = codes("acgtacgtacgtacgtacgt"), v = codes("acgtaggtacgtacctacgt");
  EXPECT_EQ(makeedistalignment(&space, true, 2, u.data(), u.size(), v.data(), v.size()), 2);
  EXPECT_EQ(space.fronts, space.inlinefronts);
  // Measured while the space is still inline, after a distance-2 alignment. It is checked at the
  // end against 128 words.
  const Uint heldinline = getspacecurrent();
  freegalignspace(&space);

  // Enlarging a freed space works. In each case shown, the cells equal the fronts squared: 14 * 14
  // = 196 and 31 * 31 = 961.
  enlargegalignspace(&space, 10);
  EXPECT_EQ(space.allocatedfronts, (Uint)14);
  EXPECT_EQ(space.allocatedcells, (Uint)196);
  enlargegalignspace(&space, 30);
  EXPECT_EQ(space.allocatedfronts, (Uint)31);
  EXPECT_EQ(space.allocatedcells, (Uint)961);
  enlargegalignspace(&space, 31);
  EXPECT_EQ(space.allocatedfronts, (Uint)35);
  freegalignspace(&space);
  // Freeing returns the space to its inline fronts.
  EXPECT_EQ(space.fronts, space.inlinefronts);
  EXPECT_LE(heldinline, (Uint)128 * sizeof(Editoperation));
}

// Random strings over a few symbols with wildcards and separators, some of them related by
// planted edits, against the naive table; bounds at the distance and one below.
TEST_F(Editoperations, RandomAlignmentsAreOptimalAndReproduceBothStrings) {
  // The fixed seed makes every trial reproducible from the printed strings.
  searchtest::Randomsource rand(20261214);
  const std::string alphabets[] = {"ac", "acgt", "acgtn", "acgt|", "ABCDEFGHIJ"};
  for (Uint trial = 0; trial < 3000; trial++) {
    const std::string &letters = alphabets[trial % 5];
    // The first 2500 trials use short strings; the last 500 draw lengths from a range up to 400.
    const Uint ulen = rand.next(trial < 2500 ? 25 : 400);
    std::string us;
    for (Uint i = 0; i < ulen; i++) {
      us += letters[rand.next(letters.size())];
    }
    std::string vs;
    // One pair in three is unrelated. The others start from us and get planted inserts, deletions
    // and substitutions.
    if (rand.next(3) == 0) {
      for (Uint i = rand.next(ulen + 5); i > 0; i--) {
        vs += letters[rand.next(letters.size())];
      }
    } else {
      vs = us;
      for (Uint e = rand.next(ulen / 4 + 3); e > 0; e--) {
        // The position can equal vs.size(), which is valid for an insert. Erase and replace
        // therefore check it first.
        const Uint position = rand.next(vs.size() + 1);
        switch (rand.next(3)) {
          case 0: vs.insert(position, 1, letters[rand.next(letters.size())]); break;
          case 1:
            if (position < vs.size()) vs.erase(position, 1);
            break;
          default:
            if (position < vs.size()) vs[position] = letters[rand.next(letters.size())];
            break;
        }
      }
    }
    const std::vector<Uchar> u = codes(us), v = codes(vs);
    const Sint naive = (Sint)bruteeditdistance(u.data(), u.size(), v.data(), v.size());
    // Even trials bound the alignment at exactly the naive distance, which must still succeed; odd
    // trials run unbounded.
    const Edistresult result = align(u, v, trial % 2 == 0, (Uint)naive);
    ASSERT_EQ(result.distance, naive) << us << " / " << vs;
    ASSERT_TRUE(result.applied.consistent) << us << " / " << vs << ": " << result.applied.problem;
    ASSERT_EQ((Sint)result.applied.differences, naive) << us << " / " << vs;
    for (Editoperation word : result.words) {
      ASSERT_NE(word, 0);
    }
    if (naive > 0) {
      // A bound one below the optimum must always fail with -2.
      EXPECT_EQ(align(u, v, true, (Uint)naive - 1).distance, -2);
    }
  }
}

}  // namespace
