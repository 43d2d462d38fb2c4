// X-drop extension under hamming and edit scores: the worked cases, the greedy algorithm against
// dynamic programming, and self comparisons with X-drop on random DNA with planted repeats.
#include "search_testutil.h"

#include "alignment_testutil.h"
#include "extension.h"

using namespace searchtest;

namespace {

class Xdrop : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(getspacecurrent(), (Uint)0); }
};

std::vector<Uchar> dnacodes(const std::string &text) {
  std::vector<Uchar> codes;
  for (char c : text) {
    const size_t position = std::string("acgt").find(c);
    codes.push_back(c == '|' ? (Uchar)SEPARATOR
                             : (position == std::string::npos ? (Uchar)WILDCARD : (Uchar)position));
  }
  return codes;
}

bool samebest(const Xdropbest &a, const Xdropbest &b) {
  return a.ivalue == b.ivalue && a.jvalue == b.jvalue && a.score == b.score;
}

TEST_F(Xdrop, HammingExtensionCases) {
  Xdropbest best;
  const std::vector<Uchar> u = dnacodes("acgta"), v = dnacodes("acgta");
  hammingxdropright(&best, u.data(), 5, v.data(), 5, 3);
  EXPECT_TRUE(samebest(best, Xdropbest{5, 5, 10}));
  // A mismatch in the first position, then equal symbols: still extends within X.
  const std::vector<Uchar> w = dnacodes("ccgta");
  hammingxdropright(&best, u.data(), 5, w.data(), 5, 3);
  EXPECT_TRUE(samebest(best, Xdropbest{5, 5, 7}));
  hammingxdropright(&best, u.data(), 5, w.data(), 5, 0);
  EXPECT_TRUE(samebest(best, Xdropbest{0, 0, 0}));
  // A wildcard never matches, a separator ends the walk, empty strings give nothing.
  const std::vector<Uchar> x = dnacodes("acnta"), y = dnacodes("ac|ta");
  hammingxdropright(&best, u.data(), 5, x.data(), 5, 5);
  EXPECT_TRUE(samebest(best, Xdropbest{5, 5, 7}));
  hammingxdropright(&best, u.data(), 5, y.data(), 5, 5);
  EXPECT_TRUE(samebest(best, Xdropbest{2, 2, 4}));
  hammingxdropright(&best, u.data(), 0, v.data(), 5, 5);
  EXPECT_TRUE(samebest(best, Xdropbest{0, 0, 0}));
  // To the left: "ttacg|" before the seed at 5; a run of 4 equal symbols rejects a seed of 4.
  const std::vector<Uchar> l1 = dnacodes("gtacgAAAAA"), l2 = dnacodes("ctacgAAAAA");
  EXPECT_TRUE(hammingxdropleft(&best, l1.data(), 5, l2.data(), 5, 3, 5));
  EXPECT_TRUE(samebest(best, Xdropbest{4, 4, 8}));
  EXPECT_FALSE(hammingxdropleft(&best, l1.data(), 5, l2.data(), 5, 3, 4));
  // The run lies beyond the X-drop region: the walk stops first and the seed stays.
  const std::vector<Uchar> m1 = dnacodes("acgtaaaaa"), m2 = dnacodes("acgtccccc");
  EXPECT_TRUE(hammingxdropleft(&best, m1.data(), 9, m2.data(), 9, 2, 4));
  EXPECT_TRUE(samebest(best, Xdropbest{0, 0, 0}));
}

// The largest score i + j - 3 x distance(u[0..i), v[0..j)) over all prefix pairs.
Sint bruteprefixscore(const std::vector<Uchar> &u, const std::vector<Uchar> &v) {
  Sint best = 0;
  for (Uint i = 0; i <= u.size(); i++) {
    for (Uint j = 0; j <= v.size(); j++) {
      best = std::max(best, (Sint)(i + j) - 3 * (Sint)bruteeditdistance(u.data(), i, v.data(), j));
    }
  }
  return best;
}

std::vector<Uchar> randomdna(Randomsource *rand, Uint length) {
  std::vector<Uchar> codes(length);
  for (Uchar &code : codes) {
    code = rand->next(15) == 0 ? (Uchar)WILDCARD : (Uchar)rand->next(4);
  }
  return codes;
}

TEST_F(Xdrop, GreedyEditExtensionReachesTheBestScore) {
  Randomsource rand(19);
  for (Uint trial = 0; trial < 300; trial++) {
    std::vector<Uchar> u = randomdna(&rand, rand.next(24));
    std::vector<Uchar> v = u;
    for (Uint e = rand.next(6); e > 0 && !v.empty(); e--) {
      const Uint p = rand.next(v.size());
      if (rand.next(2) == 0) {
        v.erase(v.begin() + p);
      } else {
        v.insert(v.begin() + p, (Uchar)rand.next(4));
      }
    }
    if (trial % 5 == 0) {
      v = randomdna(&rand, rand.next(24));
    }
    for (Sint xdrop : {(Sint)0, (Sint)2, (Sint)5, (Sint)200}) {
      Xdropbest best;
      editxdropright(&best, u.data(), u.size(), v.data(), v.size(), xdrop);
      SCOPED_TRACE(::testing::Message() << "trial " << trial << " X " << xdrop);
      ASSERT_LE(best.ivalue, (Sint)u.size());
      ASSERT_LE(best.jvalue, (Sint)v.size());
      // The best end is scored by an alignment of the two prefixes (an optimal one when X
      // prunes nothing).
      const Sint optimal = best.ivalue + best.jvalue -
                           3 * (Sint)bruteeditdistance(u.data(), best.ivalue, v.data(),
                                                       best.jvalue);
      EXPECT_LE(best.score, optimal);
      EXPECT_GE(best.score, 0);
      if (xdrop == 200) {
        EXPECT_EQ(best.score, optimal);
        EXPECT_EQ(best.score, bruteprefixscore(u, v));
      }
      // Read backwards from the ends, the same strings reversed give the same result.
      std::vector<Uchar> ru(u.rbegin(), u.rend()), rv(v.rbegin(), v.rend());
      Xdropbest left;
      editxdropleft(&left, u.data(), u.size(), v.data(), v.size(), xdrop);
      Xdropbest reversed;
      editxdropright(&reversed, ru.data(), ru.size(), rv.data(), rv.size(), xdrop);
      EXPECT_TRUE(samebest(left, reversed));
    }
  }
}

TEST_F(Xdrop, GreedyEditExtensionCases) {
  Xdropbest best;
  // With X = 0 the extension continues only while the score never falls below the best.
  const std::vector<Uchar> u = dnacodes("acgtaccc"), v = dnacodes("acgtgccc");
  editxdropright(&best, u.data(), u.size(), v.data(), v.size(), 0);
  EXPECT_TRUE(samebest(best, Xdropbest{4, 4, 8}));
  editxdropright(&best, u.data(), u.size(), v.data(), v.size(), 3);
  EXPECT_TRUE(samebest(best, Xdropbest{8, 8, 13}));
  // A separator ends the string it is in.
  const std::vector<Uchar> w = dnacodes("acg|accc");
  editxdropright(&best, u.data(), u.size(), w.data(), w.size(), 10);
  EXPECT_TRUE(samebest(best, Xdropbest{3, 3, 6}));
  // Diagonals pruned to minus infinity next to finite ones never disturb the result.
  const std::vector<Uchar> p = dnacodes("aaaaaaaaaaccccccccccgggggggggg");
  const std::vector<Uchar> q = dnacodes("aaaaaaaaaattttccccccccccgggggg");
  editxdropright(&best, p.data(), p.size(), q.data(), q.size(), 8);
  EXPECT_EQ(best.score, best.ivalue + best.jvalue -
                            3 * (Sint)bruteeditdistance(p.data(), best.ivalue, q.data(),
                                                        best.jvalue));
  EXPECT_EQ(best.score, bruteprefixscore(p, q));
}

// A self-comparison index over the given sequences and the seed (pos1, pos2, length).
struct Xdropcase {
  bool run(const std::vector<std::string> &sequences, Uint pos1, Uint pos2, Uint length,
           Sint xdrop, Foundmatch *result) {
    std::string fasta;
    for (const std::string &sequence : sequences) {
      fasta += fastarecord("s", sequence);
    }
    Testindex index({fasta}, Alphakind::dna);
    EXPECT_TRUE(index.built);
    const Multiseq *ms = &index.vt.multiseq;
    const Foundmatch seed{0, 0, pos1, length, pos2, length, 2, 0};
    *result = seed;
    return xdropextendmatch(false, false, false, xdrop, &seed, 2 * (Sint)length, ms, ms, length,
                            result);
  }
};

TEST_F(Xdrop, ExtendedSeedsAndTheirDistances) {
  Xdropcase xc;
  Foundmatch match;
  const std::string seed = "acgtgcatgc";
  // Two mismatches over 20 symbols: hamming distance -2.
  ASSERT_TRUE(xc.run({seed + "aaataaataa", seed + "aaacaaagaa"}, 0, 21, 10, -3, &match));
  EXPECT_EQ(match.position1, (Uint)0);
  EXPECT_EQ(match.length1, (Uint)20);
  EXPECT_EQ(match.length2, (Uint)20);
  EXPECT_EQ(match.distance, -2);
  // Lengths 20 and 21 with score 29: edit distance 4.
  ASSERT_TRUE(xc.run({seed + "tttacgtacg", seed + "ccccacgtacg"}, 0, 21, 10, 10, &match));
  EXPECT_EQ(match.length1, (Uint)20);
  EXPECT_EQ(match.length2, (Uint)21);
  EXPECT_EQ(match.distance, 4);
  // A separator right after a seed: no extension on that side.
  ASSERT_TRUE(xc.run({"tt" + seed, "gg" + seed + "acgt"}, 2, 15, 10, 10, &match));
  EXPECT_EQ(match.position1, (Uint)2);
  EXPECT_EQ(match.length1, (Uint)10);
  EXPECT_EQ(match.length2, (Uint)10);
  EXPECT_EQ(match.distance, 0);
  // Instances where the first reaches into the second and ends at or after its end are dropped;
  // the text of a tandem repeat aligned onto itself is such a case.
  EXPECT_FALSE(xc.run({"ccccccccccccgg"}, 0, 1, 11, 10, &match));
  EXPECT_FALSE(xc.run({"gacacacacacacacacacacagt"}, 1, 3, 18, 10, &match));
  ASSERT_TRUE(xc.run({"gacacacacacacacacacacagt"}, 1, 3, 18, -10, &match));
  EXPECT_EQ(match.position1, (Uint)1);
  EXPECT_EQ(match.position2, (Uint)3);
  EXPECT_EQ(match.length1, (Uint)19);
  // A hamming seed whose left neighbourhood holds another exact run of seed length is left to
  // that run's seed.
  EXPECT_FALSE(xc.run({"acgtacgtac" "a" + seed, "acgtacgtac" "c" + seed}, 11, 33, 10, -5, &match));
}

// The score of an alignment under the X-drop scores.
Sint alignmentscore(const aligntest::Applied &applied) {
  return XDROPMATCHSCORE * (Sint)(applied.column1.size() - applied.differences) -
         (Sint)applied.replacements - 2 * (Sint)(applied.insertions + applied.deletions);
}

TEST_F(Xdrop, AlignmentsCoverBothInstances) {
  Randomsource rand(77);
  for (Uint trial = 0; trial < 200; trial++) {
    std::vector<Uchar> u = randomdna(&rand, 1 + rand.next(60));
    std::vector<Uchar> v = u;
    for (Uint e = rand.next(8); e > 0 && !v.empty(); e--) {
      const Uint p = rand.next(v.size()), kind = rand.next(3);
      if (kind == 0) {
        v.erase(v.begin() + p);
      } else if (kind == 1) {
        v.insert(v.begin() + p, (Uchar)rand.next(4));
      } else {
        v[p] = (Uchar)rand.next(4);
      }
    }
    const Sint xdrop = (Sint)rand.next(12);
    Editoperationlist eops;
    initeditoperationlist(&eops);
    const Uint indels = xdropalignment(&eops, u.data(), u.size(), v.data(), v.size(), xdrop);
    const aligntest::Applied applied = aligntest::applyeditoperations(eops, u, v);
    EXPECT_TRUE(applied.consistent) << "trial " << trial << ": " << applied.problem;
    EXPECT_EQ(indels, applied.insertions + applied.deletions);
    // The best-scoring prefix alignment by dynamic programming.
    const Uint dpindels = dpxdropalignment(&eops, u.data(), u.size(), v.data(), v.size());
    Uint used1 = 0, used2 = 0, runs = 0, mismatches = 0, gaps = 0;
    for (Uint w = 0; w < eops.count; w++) {
      const Editoperation word = eops.words[w];
      if (word <= MAXIDENTICALLENGTH) {
        used1 += word, used2 += word, runs += word;
      } else {
        used1 += word != INSERTIONEOP, used2 += word != DELETIONEOP;
        mismatches += word == MISMATCHEOP;
        gaps += word != MISMATCHEOP;
      }
    }
    EXPECT_EQ(dpindels, gaps);
    const std::vector<Uchar> uprefix(u.begin(), u.begin() + used1),
        vprefix(v.begin(), v.begin() + used2);
    const aligntest::Applied prefix = aligntest::applyeditoperations(eops, uprefix, vprefix);
    EXPECT_TRUE(prefix.consistent) << prefix.problem;
    EXPECT_EQ(alignmentscore(prefix), bruteprefixscore(u, v)) << "trial " << trial;
    EXPECT_EQ(alignmentscore(prefix), 2 * (Sint)runs - (Sint)mismatches - 2 * (Sint)gaps);
    freeeditoperationlist(&eops);
  }
}

TEST_F(Xdrop, AlignmentCases) {
  Editoperationlist eops;
  initeditoperationlist(&eops);
  // An exact match of 20,000 symbols: two run words, the list grown as needed.
  const std::vector<Uchar> longu(20000, 1);
  EXPECT_EQ(xdropalignment(&eops, longu.data(), longu.size(), longu.data(), longu.size(), 5),
            (Uint)0);
  EXPECT_EQ(std::vector<Editoperation>(eops.words, eops.words + eops.count),
            (std::vector<Editoperation>{16383, 3617}));
  // The greedy runs stop at the block of six mismatches even with X + 4; the rest is aligned
  // by dynamic programming as a whole.
  const std::vector<Uchar> u = dnacodes("acgtacgtacttttttgg"), v = dnacodes("acgtacgtacccccccgg");
  EXPECT_EQ(xdropalignment(&eops, u.data(), u.size(), v.data(), v.size(), 1), (Uint)0);
  EXPECT_EQ(std::vector<Editoperation>(eops.words, eops.words + eops.count),
            (std::vector<Editoperation>{2, MISMATCHEOP, MISMATCHEOP, MISMATCHEOP, MISMATCHEOP,
                                        MISMATCHEOP, MISMATCHEOP, 10}));
  // An insertion and a deletion in the greedy part.
  const std::vector<Uchar> w = dnacodes("acgtacgtaccgtacgtacgt"), x = dnacodes("acgtaacgtaccgtacgacgt");
  EXPECT_EQ(xdropalignment(&eops, w.data(), w.size(), x.data(), x.size(), 10), (Uint)2);
  const aligntest::Applied applied = aligntest::applyeditoperations(eops, w, x);
  EXPECT_TRUE(applied.consistent) << applied.problem;
  EXPECT_EQ(applied.differences, (Uint)2);
  // Nothing scores above 0: an empty alignment.
  const std::vector<Uchar> y = dnacodes("aaaa"), z = dnacodes("cccc");
  EXPECT_EQ(dpxdropalignment(&eops, y.data(), y.size(), z.data(), z.size()), (Uint)0);
  EXPECT_EQ(eops.count, (Uint)0);
  freeeditoperationlist(&eops);
}

std::vector<Foundmatch> *collected = nullptr;

Sint collectfoundmatch(Matchinfo *, Foundmatch *match) {
  collected->push_back(*match);
  return 0;
}

TEST_F(Xdrop, SelfComparisonExtendsEverySeed) {
  for (Sint xdrop : {(Sint)-6, (Sint)6, (Sint)20}) {
    Randomsource rand(50 + (Uint)(xdrop + 10));
    std::string fasta;
    std::vector<std::pair<Uint, Uint>> plants;
    Uint offset = 0;
    for (Uint s = 0; s < 3; s++) {
      const std::string piece = randomsequence(&rand, "acgt", 60, 0, 0, "acgt");
      std::string sequence = randomsequence(&rand, "acgt", 50, 0, 0, "acgt");
      const Uint piecestart = offset + sequence.size();
      sequence += piece + randomsequence(&rand, "acgt", 30, 0, 0, "acgt") + (s == 1 ? "n" : "");
      const Uint copystart = offset + sequence.size();
      sequence += mutatedcopy(&rand, piece, 2, xdrop > 0, "acgt");
      plants.emplace_back(piecestart, copystart);
      offset += sequence.size() + 1;
      fasta += fastarecord("s", sequence);
    }
    Testindex index({fasta}, Alphakind::dna);
    ASSERT_TRUE(index.built);
    Matchparams params = exactparams(12);
    params.xdrop = xdrop;
    std::vector<Foundmatch> matches;
    collected = &matches;
    ASSERT_EQ(findselfmatches(SELFMAXPAIRS, &index.vt, &params, 1, false, false, nullptr, nullptr,
                              1, collectfoundmatch, nullptr, false),
              0);
    const std::vector<Uchar> codes = index.codes();
    for (const Foundmatch &m : matches) {
      SCOPED_TRACE(::testing::Message() << m.position1 << " " << m.length1 << " " << m.position2
                                        << " " << m.length2 << " " << m.distance);
      EXPECT_EQ(m.flags, (Uint)(xdrop < 0 ? -xdrop : xdrop));
      EXPECT_LT(m.position1, m.position2);
      EXPECT_FALSE(m.position1 + m.length1 > m.position2 &&
                   m.position1 + m.length1 >= m.position2 + m.length2);
      const Uchar *u = codes.data() + m.position1, *v = codes.data() + m.position2;
      for (Uint i = 0; i < m.length1; i++) {
        EXPECT_NE(u[i], (Uchar)SEPARATOR);
      }
      for (Uint i = 0; i < m.length2; i++) {
        EXPECT_NE(v[i], (Uchar)SEPARATOR);
      }
      if (xdrop < 0) {
        ASSERT_EQ(m.length1, m.length2);
        EXPECT_EQ(brutehamming(u, v, m.length1), (Uint)-m.distance);
      } else {
        EXPECT_LE(bruteeditdistance(u, m.length1, v, m.length2), (Uint)m.distance);
      }
    }
    for (const auto &[piece, copy] : plants) {
      bool found = false;
      for (const Foundmatch &m : matches) {
        found = found || (m.position1 <= piece + 10 && piece + 50 <= m.position1 + m.length1 &&
                          m.position2 <= copy + 10 && copy + 50 <= m.position2 + m.length2);
      }
      EXPECT_TRUE(found) << "X " << xdrop << " plant " << piece << " " << copy;
    }
  }
}

}  // namespace
