// Large-lcp lookup and child intervals of opened indexes against brute force on random inputs.
#include <gtest/gtest.h>

#include <set>

#include "index_open_naive.h"
#include "virtualtree.h"

namespace {

// A Virtualtree whose large-lcp table is the given vector (nothing mapped).
Virtualtree largelcptree(std::vector<Largelcpvalue> &records) {
  Virtualtree vt;
  initvirtualtree(&vt);
  vt.llvtab = records.data();
  vt.largelcpvalues = records.size();
  return vt;
}

TEST(IndexOpenLargelcp, EveryLookupOrderFindsTheRecord) {
  std::mt19937_64 rng(3);
  for (int round = 0; round < 200; round++) {
    Uint count = 1 + rng() % 40;
    std::set<Uint> indexes;
    while (indexes.size() < count) {
      indexes.insert(rng() % 1000);
    }
    std::vector<Largelcpvalue> records;
    for (Uint idx : indexes) {
      records.push_back(Largelcpvalue{idx, 255 + idx * 7});
    }
    Virtualtree vt = largelcptree(records);
    // Forward and backward sweeps (what the searches do), then random lookups.
    std::vector<Uint> order;
    for (const Largelcpvalue &r : records) order.push_back(r.idx);
    for (auto it = records.rbegin(); it != records.rend(); ++it) order.push_back(it->idx);
    for (int i = 0; i < 100; i++) order.push_back(records[rng() % records.size()].idx);
    for (int i = 0; i < 50; i++) {
      Uint k = rng() % records.size();
      order.push_back(records[k].idx);
      if (k + 1 < records.size()) order.push_back(records[k + 1].idx);
      if (k > 0) order.push_back(records[k - 1].idx);
    }
    for (Uint i : order) {
      Largelcpvalue *found = getlargelcp(&vt, i);
      ASSERT_GE(found, records.data());
      ASSERT_LT(found, records.data() + records.size());
      ASSERT_EQ(found->idx, i);
      ASSERT_EQ(found->value, 255 + i * 7);
    }
  }
}

// An index without a record, between, after or before the records (also after a hit moved the
// cursors) or in an empty table, has none; the readers of tablebounds.h refuse it.
TEST(IndexOpenLargelcp, MissingIndexHasNoRecord) {
  std::vector<Largelcpvalue> records = {{3, 300}, {8, 400}};
  Virtualtree vt = largelcptree(records);
  for (Uint i : {5, 9, 1, 5, 9}) {
    EXPECT_EQ(getlargelcp(&vt, i), nullptr) << i;
    ASSERT_NE(getlargelcp(&vt, i < 5 ? 3 : 8), nullptr);
  }
  std::vector<Largelcpvalue> none;
  Virtualtree empty = largelcptree(none);
  EXPECT_EQ(getlargelcp(&empty, 5), nullptr);
}

// A Multiseq over the naive text (nothing mapped or allocated).
Multiseq textmultiseq(naive::Index &index) {
  Multiseq multiseq;
  initmultiseq(&multiseq);
  initfiletable(&multiseq);
  multiseq.sequence = index.text.data();
  multiseq.totallength = index.text.size();
  multiseq.numofsequences = index.sequences.size();
  return multiseq;
}

Uint symbolof(const naive::Index &index, Uint j, Uint depth) {
  Uint p = index.suftab[j] + depth;
  return p >= index.text.size() ? 255 : index.text[p];
}

// The lcp-interval of depth d around suffix-array index i: the maximal range of suffixes that
// share their first d symbols (all regular) with suffix i, or false when suffix i has fewer.
bool lcpintervalof(const naive::Index &index, Uint i, Uint d, Uint *left, Uint *right) {
  Uint n = index.text.size();
  if (index.suftab[i] + d > n) return false;
  for (Uint q = 0; q < d; q++) {
    if (symbolof(index, i, q) >= 254) return false;
  }
  *left = i;
  while (*left > 0 && index.lcp[*left] >= d) (*left)--;
  *right = i;
  while (*right < n && index.lcp[*right + 1] >= d) (*right)++;
  return true;
}

TEST(IndexOpenChildinterval, MatchesBruteForce) {
  std::mt19937_64 rng(11);
  for (int round = 0; round < 40; round++) {
    naive::Index index =
        naive::randomindex(rng, 1 + rng() % 6, 5 + rng() % 80, round % 3 == 0, 2 + rng() % 3);
    naive::build(&index);
    Multiseq multiseq = textmultiseq(index);
    Uint n = index.text.size();
    for (int trial = 0; trial < 100; trial++) {
      Uint i = rng() % (n + 1);
      Uint d = rng() % 6;
      Uint left, right;
      if (!lcpintervalof(index, i, d, &left, &right)) continue;
      for (Uint c = 0; c < 4; c++) {
        Uint bleft = right + 1, bright = 0;
        for (Uint j = left; j <= right; j++) {
          if (symbolof(index, j, d) == c) {
            bleft = std::min(bleft, j);
            bright = j;
          }
        }
        Childinterval child{0, 0};
        Uint found = findchildinterval(&multiseq, index.suftab.data(), &child, c, d, left, right);
        if (bleft > right) {
          EXPECT_EQ(found, 0u) << "round " << round << " i " << i << " d " << d << " c " << c;
        } else {
          ASSERT_EQ(found, 1u) << "round " << round << " i " << i << " d " << d << " c " << c;
          EXPECT_EQ(child.left, bleft);
          EXPECT_EQ(child.right, bright);
        }
      }
      // All children of the interval: regular runs, then one child per special suffix.
      std::vector<Childboundary> children(right - left + 2);
      Uint count = splitlcpinterval(&multiseq, index.suftab.data(), children.data(), d, left,
                                    right);
      std::vector<std::pair<Uint, Uint>> expected;
      for (Uint j = left; j <= right; j++) {
        Uint c = symbolof(index, j, d);
        if (c >= 254) {
          expected.push_back({j, 255});
        } else if (expected.empty() || expected.back().second != c) {
          expected.push_back({j, c});
        }
      }
      ASSERT_EQ(count, expected.size());
      for (Uint k = 0; k < count; k++) {
        EXPECT_EQ(children[k].firstindex, expected[k].first);
        EXPECT_EQ(children[k].nextsymbol, expected[k].second);
      }
      EXPECT_EQ(children[count].firstindex, right + 1);
      Uint regular = splitlcpintervalregular(&multiseq, index.suftab.data(), children.data(), d,
                                             left, right);
      Uint expectedregular = 0;
      while (expectedregular < expected.size() && expected[expectedregular].second < 254) {
        expectedregular++;
      }
      ASSERT_EQ(regular, expectedregular);
      Uint mark = expectedregular < expected.size() ? expected[expectedregular].first : right + 1;
      EXPECT_EQ(children[regular].firstindex, mark);
    }
  }
}

TEST(IndexOpenChildinterval, SameSymbolThroughoutGivesTheIntervalItself) {
  naive::Index index;
  index.sequences = {"aaaa", "aaac"};
  naive::build(&index);
  Multiseq multiseq = textmultiseq(index);
  // Depth 0: suffixes starting with a form [0, 6]; at depth 1 those of length >= 2 start aa.
  Uint left, right;
  ASSERT_TRUE(lcpintervalof(index, 0, 2, &left, &right));
  Childinterval child;
  Uint c = symbolof(index, left, 2);
  if (c == symbolof(index, right, 2)) {
    ASSERT_EQ(findchildinterval(&multiseq, index.suftab.data(), &child, c, 2, left, right), 1u);
    EXPECT_EQ(child.left, left);
    EXPECT_EQ(child.right, right);
  }
  // A one-element interval is its own child for its symbol and has no other child.
  Uint j = 3;
  Uint s = symbolof(index, j, 0);
  ASSERT_EQ(findchildinterval(&multiseq, index.suftab.data(), &child, s, 0, j, j), 1u);
  EXPECT_EQ(child.left, j);
  EXPECT_EQ(child.right, j);
  EXPECT_EQ(findchildinterval(&multiseq, index.suftab.data(), &child, (s + 1) % 4, 0, j, j), 0u);
}

TEST(IndexOpenChildinterval, LcpOfSuffixesMatchesBruteForce) {
  std::mt19937_64 rng(23);
  for (int round = 0; round < 20; round++) {
    naive::Index index = naive::randomindex(rng, 1 + rng() % 4, 50, round % 2 == 0, 2);
    naive::build(&index);
    Multiseq multiseq = textmultiseq(index);
    Uint n = index.text.size();
    for (int trial = 0; trial < 200; trial++) {
      Uint i = rng() % (n + 1), j = rng() % (n + 1);
      if (i == j) continue;
      Uint common = naive::naivelcp(index.text, index.suftab[i], index.suftab[j]);
      Uint d = rng() % (common + 1);
      EXPECT_EQ(lcpofsuffixes(&multiseq, index.suftab.data(), d, i, j), common);
    }
  }
}

TEST(IndexOpenChildinterval, CodeToPrefixString) {
  static std::string text;
  const Uchar characters[] = {'a', 'c', 'g', 't'};
  codetoprefixstring([](const char *s) { text = s; }, 6, 4, 3, characters);
  EXPECT_EQ(text, "acg");
  codetoprefixstring([](const char *s) { text = s; }, 63, 4, 3, characters);
  EXPECT_EQ(text, "ttt");
}

}  // namespace
