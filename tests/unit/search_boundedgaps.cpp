// Maximal pairs with bounded gaps by leaf-block trees against brute force on small random DNA
// with wildcards and several sequences, the trees' block-start invariant after merges, and the
// edge cases of the bounds.
#include "boundedgaps.h"
#include "search_testutil.h"

using namespace searchtest;

// This test is linked with --wrap on initskiplist (tests/CMakeLists.txt), so that the calls of
// the library pass through the wrapper below: armed with n, it fails the n-th call from then on
// as a missing handle would, and forwards every other call.
static int failinitskiplistcall = 0;
extern "C" int __real__Z12initskiplistPP8Skiplistmdb(Skiplist **list, Uint maxsize,
                                                    double probability, bool allocate);
extern "C" int __wrap__Z12initskiplistPP8Skiplistmdb(Skiplist **list, Uint maxsize,
                                                    double probability, bool allocate) {
  if (failinitskiplistcall > 0 && --failinitskiplistcall == 0) {
    ERRORMSG("Space for new skiplist is not allocated.\n");
    return -2;
  }
  return __real__Z12initskiplistPP8Skiplistmdb(list, maxsize, probability, allocate);
}

namespace {

// Left character as this search compares it: the plain code before p, 255 at position 0.
inline Uint plainleft(const std::vector<Uchar> &codes, Uint p) {
  return p == 0 ? 255 : codes[p - 1];
}

Gapbounds makebounds(bool lowerset, Sint lower, bool upperset, Sint upper) {
  Gapbounds bounds;
  memset(&bounds, 0, sizeof bounds);
  bounds.lowerset = lowerset ? 1 : 0;
  bounds.upperset = upperset ? 1 : 0;
  bounds.lowerfixed = lower;
  bounds.upperfixed = upper;
  return bounds;
}

// Every pair i < j with its common extension l (at least 1) and different plain left
// characters; the candidates of all bounds and minimal lengths.
std::vector<Pair> brutecandidates(const std::vector<Uchar> &codes) {
  const Uint n = codes.size();
  Commonextension lce(codes, 4);
  std::vector<Pair> pairs;
  for (Uint i = 0; i < n; i++) {
    for (Uint j = i + 1; j < n; j++) {
      const Uint length = lce.get(i, j);
      if (length > 0 && plainleft(codes, i) != plainleft(codes, j)) {
        pairs.emplace_back(i, j, length);
      }
    }
  }
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

// The candidates of length at least minlength whose gap j - (i + l) lies within the bounds.
std::vector<Pair> brutegappairs(const std::vector<Pair> &candidates, Uint n, Uint minlength,
                                const Gapbounds &bounds) {
  std::vector<Pair> pairs;
  for (const auto &[i, j, length] : candidates) {
    const Sint gap = (Sint)j - (Sint)(i + length);
    const Sint upper = bounds.upperset ? bounds.upperfixed : (Sint)n;
    if (length >= minlength && gap >= bounds.lowerfixed && gap <= upper) {
      pairs.emplace_back(i, j, length);
    }
  }
  return pairs;
}

std::vector<Pair> findgappairs(Testindex *index, Uint minlength, const Gapbounds &bounds,
                               Sint expected = 0) {
  std::vector<Pair> pairs;
  EXPECT_EQ(findboundedgappairs(&index->vt, minlength, &bounds, &pairs, collectpair), expected)
      << errormessagebuffer();
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

TEST(Boundedgaps, PairsEqualBruteForce) {
  const Gapbounds boundset[] = {
      makebounds(true, 0, false, 0),    // lower only
      makebounds(true, 5, false, 0),    // lower only, above 0
      makebounds(true, 0, true, 10),    // both
      makebounds(true, 3, true, 40),    // both
      makebounds(true, -6, true, 25),   // overlapping occurrences allowed
      makebounds(true, -400, true, 0),  // only overlapping or adjacent ones
      // bounds far beyond every gap of the text
      makebounds(true, 0, true, INT64_MAX),
      makebounds(true, INT64_MIN, true, 4),
      makebounds(true, INT64_MAX, true, INT64_MAX),
  };
  Uint found = 0;
  for (Uint seed = 1; seed <= 30; seed++) {
    Randomsource rand(seed);
    std::vector<std::string> sequences;
    const std::string piece = randomsequence(&rand, "acgt", 256 + rand.next(40), 0, 0, "a");
    for (Uint k = 0; k <= rand.next(3); k++) {
      // Wildcards, short planted repeats, and with seed 4, 8, ... a piece longer than 255 twice.
      std::string s = randomsequence(&rand, "aaccggttn", 30 + rand.next(150), 3, 6 + rand.next(8),
                                     "acgt");
      if (seed % 4 == 0 && k == 0) {
        s.insert(rand.next(s.size() + 1), piece);
        s.insert(rand.next(s.size() + 1), piece);
      }
      sequences.push_back(s);
    }
    std::string text;
    for (Uint k = 0; k < sequences.size(); k++) {
      text += fastarecord(std::string("s").append(std::to_string(k)), sequences[k]);
    }
    Testindex index({text}, Alphakind::dna);
    ASSERT_TRUE(index.built);
    const std::vector<Uchar> codes = index.codes();
    const std::vector<Pair> candidates = brutecandidates(codes);
    for (const Gapbounds &bounds : boundset) {
      for (Uint minlength : {1u, 3u, 7u}) {
        const std::vector<Pair> expected =
            brutegappairs(candidates, codes.size(), minlength, bounds);
        EXPECT_EQ(findgappairs(&index, minlength, bounds), expected)
            << "seed " << seed << " length " << minlength << " bounds " << bounds.lowerfixed
            << ".." << (bounds.upperset ? bounds.upperfixed : -1);
        found += expected.size();
      }
    }
  }
  EXPECT_GT(found, 1000u);
}

TEST(Boundedgaps, EdgeCases) {
  // Two occurrences of length 10 at 100 and 115: gap 5.
  Randomsource rand(3);
  std::string s = randomsequence(&rand, "acgt", 140, 0, 0, "a");
  const std::string repeat = "ttttgacgat";
  s.replace(100, 10, repeat);
  s.replace(115, 10, repeat);
  s[99] = 'c';
  s[114] = 'g';
  s[110] = 'c';
  s[125] = 'g';
  Testindex index({fastarecord("s", s)}, Alphakind::dna);
  ASSERT_TRUE(index.built);
  const Pair pair{100, 115, 10};
  auto haspair = [&](const Gapbounds &bounds) {
    const std::vector<Pair> pairs = findgappairs(&index, 10, bounds);
    return std::find(pairs.begin(), pairs.end(), pair) != pairs.end();
  };
  EXPECT_TRUE(haspair(makebounds(true, 5, true, 5)));
  EXPECT_TRUE(haspair(makebounds(true, 0, true, 10)));
  EXPECT_FALSE(haspair(makebounds(true, 6, true, 10)));
  // Overlapping occurrences are never reported with a lower bound of 0 or more.
  Testindex runs({">r\naaaaaaaaaaaaaaaaaaaa\n"}, Alphakind::dna);
  ASSERT_TRUE(runs.built);
  for (const Pair &p : findgappairs(&runs, 2, makebounds(true, 0, false, 0))) {
    EXPECT_GE(std::get<1>(p), std::get<0>(p) + std::get<2>(p));
  }
  // Without a lower bound the search fails.
  EXPECT_TRUE(findgappairs(&index, 10, makebounds(false, 0, true, 10), -2).empty());
  EXPECT_STREQ(errormessagebuffer(), "lowergap is not defined");
  // Two occurrences preceded by separators count as equal left characters here.
  Testindex separated({">a\nacgtacgt\n>b\nacgtacgt\n"}, Alphakind::dna);
  ASSERT_TRUE(separated.built);
  EXPECT_TRUE(findgappairs(&separated, 8, makebounds(true, 0, false, 0)).empty());
}

TEST(Leafblocktrees, MergesKeepTheBlockStarts) {
  // Left characters of positions 1..40 (the code before each): runs of equal symbols.
  const Uchar text[] = {0, 0, 0, 1, 1, 2, 2, 2, 2, 3, 0, 0, 1, 1, 1, 1, 3, 3, 2, 0,
                        0, 0, 0, 1, 1, 2, 2, 2, 2, 3, 0, 0, 1, 1, 1, 1, 3, 3, 2, 0};
  Leafblocktree single;
  ASSERT_EQ(makeleafblocktree(&single, 7, 0.5, 64), 0);
  EXPECT_EQ(single.leaflist->count, 1u);
  EXPECT_EQ(single.blocklist->count, 1u);
  EXPECT_EQ(checkleafblocktree(&single, text), 1);
  freeleafblocktree(&single);
  // Merge one position at a time in a scrambled order, checking the invariant each time.
  Randomsource rand(11);
  std::vector<Uint> positions;
  for (Uint p = 1; p <= 40; p++) {
    positions.insert(positions.begin() + rand.next(positions.size() + 1), p);
  }
  Leafblocktree tree;
  ASSERT_EQ(makeleafblocktree(&tree, positions[0], 0.5, 64), 0);
  for (Uint k = 1; k < positions.size(); k++) {
    Leafblocktree leaf, merged;
    ASSERT_EQ(makeleafblocktree(&leaf, positions[k], 0.5, 64), 0);
    ASSERT_EQ(mergeleafblocktrees(&merged, k % 2 == 0 ? &tree : &leaf,
                                  k % 2 == 0 ? &leaf : &tree, text),
              0);
    tree = merged;
    ASSERT_EQ(checkleafblocktree(&tree, text), 1) << errormessagebuffer();
    EXPECT_EQ(tree.leaflist->count, k + 1);
  }
  Uint blockstarts = 1;
  for (Uint p = 2; p <= 40; p++) {
    blockstarts += text[p - 1] != text[p - 2] ? 1 : 0;
  }
  EXPECT_EQ(tree.blocklist->count, blockstarts);
  freeleafblocktree(&tree);
}

TEST(Leafblocktrees, FailedMergeKeepsNothing) {
  const Uchar text[] = {0, 1, 2, 3};
  // The merge makes the result's leaf list, then its block list; either may fail.
  const struct {
    int failingcall;
    int rval;
  } cases[] = {{1, -4}, {2, -5}};
  for (const auto &c : cases) {
    Leafblocktree tree1, tree2, merged;
    ASSERT_EQ(makeleafblocktree(&tree1, 1, 0.5, 64), 0);
    ASSERT_EQ(makeleafblocktree(&tree2, 3, 0.5, 64), 0);
    const Uint held = getspacecurrent();
    failinitskiplistcall = c.failingcall;
    EXPECT_EQ(mergeleafblocktrees(&merged, &tree1, &tree2, text), c.rval);
    failinitskiplistcall = 0;
    EXPECT_EQ(getspacecurrent(), held) << "failing call " << c.failingcall;
    // The input trees are untouched and still released by their owner.
    EXPECT_EQ(checkleafblocktree(&tree1, text), 1);
    EXPECT_EQ(checkleafblocktree(&tree2, text), 1);
    freeleafblocktree(&tree1);
    freeleafblocktree(&tree2);
  }
  EXPECT_EQ(getspacecurrent(), 0u);
}

}  // namespace
