// Chaining: the chainer of every kind against an enumeration of all chains on random fragment
// sets, chain membership where the optimum is unique, the one-candidate rule of the gap limit,
// the edge cases of the sweep and of the chain selection, the driver (weights, -wf,
// -withinborders, numbering of chain files) and the threading of planted gapped copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "chain.h"
#include "frontend_testutil.h"

namespace {

// One chain as the chainer hands it to the callback: the fragment numbers in chain order, which
// are indices into the fragment array as it was passed, and the chain's score.
struct Reportedchain {
  std::vector<Uint> fragnums;
  Sint score;
};

// Callback for fastchaining. It copies the fragment numbers out of the Chainresult into a vector
// the record owns, so the collected chains stay readable after runchainer frees chain.fragnums.
Sint collectchain(void *info, const Chainresult *chain) {
  auto *chains = static_cast<std::vector<Reportedchain> *>(info);
  chains->push_back(
      Reportedchain{std::vector<Uint>(chain->fragnums, chain->fragnums + chain->length),
                    chain->score});
  return 0;
}

// The struct is zeroed, so every selection field left unset (threshold, bestcount,
// percentfrombest) is 0. A gaplimit of 0 means no limit, as in the reference gapwithin below.
Chainkindinfo kindof(int32_t kind, Uint gaplimit = 0) {
  Chainkindinfo info;
  memset(&info, 0, sizeof info);
  info.kind = kind;
  info.gaplimit = gaplimit;
  return info;
}

// Runs the chainer as the driver does (l1 gaps, one chain per start) and collects the chains.
std::vector<Reportedchain> runchainer(const Chainkindinfo &kindinfo,
                                      std::vector<Chainfragment> &fragments, Sint *rval,
                                      Uint presortdim = 1, bool onechainperstart = true) {
  // The result starts with no fragment buffer; fastchaining fills chain.fragnums, and each
  // callback call copies what it needs.
  std::vector<Reportedchain> chains;
  Chainresult chain = {nullptr, 0, 0, 0};
  *rval = fastchaining(&kindinfo, &chain, fragments.data(), fragments.size(), true, presortdim,
                       onechainperstart, collectchain, &chains, nullptr);
  // Frees the buffer fastchaining left in chain.fragnums; the collected chains hold their own
  // copies.
  FREESPACE(chain.fragnums);
  return chains;
}

// Ends are inclusive (overlapof counts end - start + 1). Zeroing leaves score, chainprev and the
// gap costs at 0 until the chainer or setgapcosts sets them.
Chainfragment fragment(Uint start1, Uint end1, Uint start2, Uint end2, Sint weight) {
  Chainfragment f;
  memset(&f, 0, sizeof f);
  f.start1 = start1;
  f.end1 = end1;
  f.start2 = start2;
  f.end2 = end2;
  f.weight = weight;
  return f;
}

// gaptostart and gaptoend as the driver sets them.
void setgapcosts(std::vector<Chainfragment> &fragments) {
  // gaptostart is the l1 distance from the origin to the fragment's start; gaptoend is the
  // distance from its end to the corner of the largest ends. Example: with ends up to (20,30),
  // fragment 0..9/0..9 gets gaptostart 0 and gaptoend 20+30-9-9 = 32.
  Sint maxend1 = 0, maxend2 = 0;
  for (const Chainfragment &f : fragments) {
    maxend1 = std::max(maxend1, (Sint)f.end1);
    maxend2 = std::max(maxend2, (Sint)f.end2);
  }
  for (Chainfragment &f : fragments) {
    f.gaptostart = (Sint)(f.start1 + f.start2);
    f.gaptoend = maxend1 + maxend2 - (Sint)f.end1 - (Sint)f.end2;
  }
}

// A stable sort, so fragments with equal starts keep their input order and the enumeration indices
// stay reproducible. presortdim 0 sorts by start1, any other value by start2. The chainer must be
// given the same dimension.
void sortbystart(std::vector<Chainfragment> &fragments, Uint presortdim) {
  std::stable_sort(fragments.begin(), fragments.end(),
                   [presortdim](const Chainfragment &a, const Chainfragment &b) {
                     return presortdim == 0 ? a.start1 < b.start1 : a.start2 < b.start2;
                   });
}

// Random fragments sorted by start in dimension presortdim.
std::vector<Chainfragment> randomfragments(std::mt19937_64 &rng, Uint n, Uint span,
                                           Uint maxweight, Uint presortdim) {
  std::vector<Chainfragment> fragments;
  for (Uint i = 0; i < n; i++) {
    // Starts lie in [0, span) and each end is up to 5 past its start, so lengths are 1 to 6.
    // Weights lie in [0, maxweight), so maxweight must not be 0.
    const Uint start1 = rng() % span, start2 = rng() % span;
    fragments.push_back(fragment(start1, start1 + rng() % 6, start2, start2 + rng() % 6,
                                 (Sint)(rng() % maxweight)));
  }
  sortbystart(fragments, presortdim);
  setgapcosts(fragments);
  return fragments;
}

// Counts the positions shared by a fragment ending at end and the next one starting at start.
// Example: end 9, start 5 gives 5; a start past the end gives 0.
Sint overlapof(Uint end, Uint start) {
  return start <= end ? (Sint)(end - start + 1) : 0;
}

// In each dimension q either starts at or before p's end (no gap), or the number of positions
// strictly between them, q.start - p.end - 1, must be at most gaplimit. Example: p.end1 9,
// q.start1 15 gives a gap of 5, which passes limit 5 and fails limit 4. The first test keeps the
// unsigned subtraction from wrapping.
bool gapwithin(const Chainfragment &p, const Chainfragment &q, Uint gaplimit) {
  return gaplimit == 0 ||
         ((q.start1 <= p.end1 || q.start1 - p.end1 - 1 <= gaplimit) &&
          (q.start2 <= p.end2 || q.start2 - p.end2 - 1 <= gaplimit));
}

// Whether q may follow p in a chain of the kind.
bool mayfollow(const Chainfragment &p, const Chainfragment &q, int32_t kind) {
  // The overlap kind needs strictly increasing starts and ends in both dimensions. It therefore
  // admits an overlap but refuses containment (an end that does not grow) and equal starts.
  if (kind == CHAINGLOBALOV) {
    return p.start1 < q.start1 && p.end1 < q.end1 && p.start2 < q.start2 && p.end2 < q.end2;
  }
  // Every other kind needs strict precedence in both dimensions, so fragments that touch (end ==
  // start) never chain.
  return p.end1 < q.start1 && p.end2 < q.start2;
}

// The score of a chain of the kind, from its definition.
Sint chainvalue(const std::vector<Chainfragment> &fr, const std::vector<Uint> &chain,
                int32_t kind) {
  // The score is the sum of the weights, less a penalty per link. The overlap kind subtracts the
  // overlap in each dimension, CHAINGLOBAL subtracts nothing, and every other kind subtracts the
  // l1 gap. Example: p ending at (9,9) and f starting at (12,20) cost 32 - 18 = 14.
  Sint value = 0;
  for (size_t k = 0; k < chain.size(); k++) {
    const Chainfragment &f = fr[chain[k]];
    value += f.weight;
    if (k == 0) {
      continue;
    }
    const Chainfragment &p = fr[chain[k - 1]];
    if (kind == CHAINGLOBALOV) {
      value -= overlapof(p.end1, f.start1) + overlapof(p.end2, f.start2);
    } else if (kind != CHAINGLOBAL) {
      value -= (Sint)(f.start1 + f.start2) - (Sint)(p.end1 + p.end2);
    }
  }
  // The gap-cost kind also pays from the origin to the first fragment and from the last one to the
  // far corner. Example: a lone fragment 3..7/5..9 of weight 10 scores 10 - 8 - 0 = 2.
  if (kind == CHAINGLOBALGC && !chain.empty()) {
    value -= fr[chain.front()].gaptostart + fr[chain.back()].gaptoend;
  }
  return value;
}

bool validchain(const std::vector<Chainfragment> &fr, const std::vector<Uint> &chain,
                int32_t kind) {
  // Only consecutive pairs are checked, which suffices because mayfollow is transitive here. An
  // empty or one-fragment chain is valid.
  for (size_t k = 1; k < chain.size(); k++) {
    if (!mayfollow(fr[chain[k - 1]], fr[chain[k]], kind)) {
      return false;
    }
  }
  return true;
}

// Every non-empty chain of the fragments by depth-first enumeration: the best value, how many
// chains reach it and one of them.
struct Enumeration {
  // The highest chain value seen; meaningful only once bestcount is non-zero.
  Sint best;
  // How many distinct chains (index sequences) reach best; the reference reports a unique optimum
  // when this is 1.
  Uint bestcount;
  // The first chain in enumeration order that reached best. Ties do not replace it, because the
  // update uses > and not >=.
  std::vector<Uint> bestchain;
};

// Scores the current non-empty chain, then tries every fragment as its successor and recurses. The
// recursion ends because mayfollow strictly raises the starts in both dimensions. Each chain is
// visited exactly once, so bestcount counts chains rather than paths. The work grows
// exponentially, which is why the tests stay near ten fragments.
void extendchains(const std::vector<Chainfragment> &fr, int32_t kind, Uint gaplimit,
                  std::vector<Uint> &chain, Enumeration *result) {
  const Sint value = chainvalue(fr, chain, kind);
  // The bestcount == 0 test lets the first chain set best even when its value is negative, as
  // gap-cost chains can be.
  if (result->bestcount == 0 || value > result->best) {
    result->best = value;
    result->bestcount = 1;
    result->bestchain = chain;
  } else if (value == result->best) {
    result->bestcount++;
  }
  for (Uint q = 0; q < fr.size(); q++) {
    if (mayfollow(fr[chain.back()], fr[q], kind) && gapwithin(fr[chain.back()], fr[q], gaplimit)) {
      chain.push_back(q);
      extendchains(fr, kind, gaplimit, chain, result);
      chain.pop_back();
    }
  }
}

// Seeds one chain at each fragment, which covers all non-empty chains, local ones included. With
// no fragments the result has bestcount 0 and best 0.
Enumeration enumeratechains(const std::vector<Chainfragment> &fr, int32_t kind,
                            Uint gaplimit = 0) {
  Enumeration result = {0, 0, {}};
  for (Uint f = 0; f < fr.size(); f++) {
    std::vector<Uint> chain = {f};
    extendchains(fr, kind, gaplimit, chain, &result);
  }
  return result;
}

// For each of the four kinds, 400 random sets of 1 to 9 fragments. Every reported chain must be
// valid, scored by the definition and optimal; where the optimum is unique, it must be the only
// chain and the same one.
TEST(ReportChain, GlobalAndMaximalLocalKindsMatchTheEnumeration) {
  std::mt19937_64 rng(11);
  Uint uniquecases = 0;
  for (int32_t kind : {CHAINGLOBAL, CHAINGLOBALGC, CHAINGLOBALOV, CHAINLOCALMAX}) {
    for (int round = 0; round < 400; round++) {
      // The overlap kind is always run presorted by dimension 1; the other kinds alternate between
      // the two dimensions.
      const Uint presortdim = kind == CHAINGLOBALOV ? 1 : (Uint)(round % 2);
      std::vector<Chainfragment> fr =
          randomfragments(rng, 1 + rng() % 9, 30, round % 3 == 0 ? 3 : 25, presortdim);
      const Enumeration expected = enumeratechains(fr, kind);
      Sint rval;
      std::vector<Reportedchain> chains = runchainer(kindof(kind), fr, &rval, presortdim);
      ASSERT_EQ(rval, 0);
      ASSERT_FALSE(chains.empty()) << "kind " << kind << " round " << round;
      for (const Reportedchain &c : chains) {
        EXPECT_TRUE(validchain(fr, c.fragnums, kind)) << "kind " << kind << " round " << round;
        EXPECT_EQ(c.score, chainvalue(fr, c.fragnums, kind)) << "kind " << kind;
        EXPECT_EQ(c.score, expected.best) << "kind " << kind << " round " << round;
      }
      if (expected.bestcount == 1) {
        uniquecases++;
        ASSERT_EQ(chains.size(), 1u) << "kind " << kind << " round " << round;
        EXPECT_EQ(chains[0].fragnums, expected.bestchain) << "kind " << kind << " round "
                                                          << round;
      }
    }
  }
  // Ensures the uniqueness branch actually ran for a good share of the 1600 rounds.
  EXPECT_GT(uniquecases, 400u);
}

// The three kinds from CHAINLOCALMIN on, which the checks treat as a threshold, a best-count or a
// percent selection, are compared against the local optimum of the enumeration.
TEST(ReportChain, SelectedLocalKindsMatchTheEnumeration) {
  std::mt19937_64 rng(12);
  for (int round = 0; round < 600; round++) {
    std::vector<Chainfragment> fr = randomfragments(rng, 2 + rng() % 8, 25, 30, 1);
    const Enumeration expected = enumeratechains(fr, CHAINLOCALMAX);
    Chainkindinfo info = kindof(CHAINLOCALMIN + (int32_t)(round % 3));
    // All three selection fields are drawn every round, whatever the kind: threshold 0 to 39,
    // bestcount 1 to 3, percent 0 to 100.
    info.scorethreshold = (Sint)(rng() % 40);
    info.bestcount = 1 + rng() % 3;
    info.percentfrombest = rng() % 101;
    Sint rval;
    std::vector<Reportedchain> chains = runchainer(info, fr, &rval);
    ASSERT_EQ(rval, 0);
    Sint threshold = info.scorethreshold;
    if (info.kind == CHAINLOCALPERCENT) {
      // The percent threshold, truncated: best 50 with 10 percent gives 45. Weights are
      // non-negative, so best is too, and truncation rounds down.
      threshold = (Sint)((double)expected.best * (1.0 - (double)info.percentfrombest / 100.0));
    }
    std::vector<Sint> scores;
    std::vector<Uint> firsts;
    for (const Reportedchain &c : chains) {
      // Whatever the selection, reported chains are local chains and are scored as CHAINLOCALMAX.
      EXPECT_TRUE(validchain(fr, c.fragnums, CHAINLOCALMAX));
      EXPECT_EQ(c.score, chainvalue(fr, c.fragnums, CHAINLOCALMAX));
      EXPECT_LE(c.score, expected.best);
      if (info.kind != CHAINLOCALBEST) {
        EXPECT_GE(c.score, threshold) << "kind " << info.kind << " round " << round;
      }
      scores.push_back(c.score);
      firsts.push_back(c.fragnums.front());
    }
    // One chain per first fragment.
    std::sort(firsts.begin(), firsts.end());
    // After sorting, any equal neighbours would mean two chains with the same first fragment,
    // which onechainperstart forbids.
    EXPECT_EQ(std::adjacent_find(firsts.begin(), firsts.end()), firsts.end());
    const bool bestreported =
        std::find(scores.begin(), scores.end(), expected.best) != scores.end();
    // The best-count kind limits the number of distinct scores, not of chains, and always reports
    // the optimum.
    if (info.kind == CHAINLOCALBEST) {
      std::sort(scores.begin(), scores.end());
      EXPECT_LE((Uint)(std::unique(scores.begin(), scores.end()) - scores.begin()),
                info.bestcount);
      EXPECT_TRUE(bestreported) << "round " << round;
    } else if (expected.best >= threshold) {
      EXPECT_TRUE(bestreported) << "kind " << info.kind << " round " << round;
    } else {
      EXPECT_TRUE(chains.empty());
    }
  }
}

// The scores of the gap-limit rule: each fragment looks only at the predecessor of best
// priority among those that end before it in both dimensions and links to it only when the gap
// is within the limit. Returns false when two predecessors share the best priority.
bool gaplimitscores(const std::vector<Chainfragment> &fr, int32_t kind, Uint gaplimit,
                    std::vector<Sint> *scores) {
  // Scores are computed in index order. Fragments are sorted by start2, and a candidate p needs
  // p.end2 < f.start2, hence p.start2 < f.start2, so every candidate has a smaller index and its
  // score is already final.
  scores->assign(fr.size(), 0);
  for (Uint f = 0; f < fr.size(); f++) {
    Sint bestpriority = 0;
    Uint best = fr.size(), ties = 0;
    for (Uint p = 0; p < fr.size(); p++) {
      if (!(fr[p].end1 < fr[f].start1 && fr[p].end2 < fr[f].start2)) {
        continue;
      }
      // For the local kind the priority is score - gaptoend, which equals score + p.end1 + p.end2
      // less a constant. It therefore orders candidates exactly as score less the gap to f would,
      // without knowing f.
      const Sint priority = (*scores)[p] - (kind == CHAINGLOBAL ? 0 : fr[p].gaptoend);
      // The first candidate is always taken. A strictly better one resets the tie count, so only
      // ties at the final best priority make the function give up.
      if (best == fr.size() || priority > bestpriority) {
        best = p;
        bestpriority = priority;
        ties = 0;
      } else if (priority == bestpriority) {
        ties++;
      }
    }
    if (ties > 0) {
      return false;
    }
    Sint score = fr[f].weight;
    // Only the single best candidate is tested against the gap limit. A worse candidate within the
    // limit is never considered, and f then starts a new chain with its own weight.
    if (best != fr.size() && gapwithin(fr[best], fr[f], gaplimit)) {
      const Sint gap =
          (Sint)(fr[f].start1 + fr[f].start2) - (Sint)(fr[best].end1 + fr[best].end2);
      if (kind == CHAINGLOBAL) {
        score += (*scores)[best];
      } else if (gap < (*scores)[best]) {
        score += (*scores)[best] - gap;
      }
    }
    (*scores)[f] = score;
  }
  return true;
}

// Weights up to a million make equal priorities rare. Sets with ties are skipped, and at least 600
// of the 800 rounds must remain.
TEST(ReportChain, GapLimitTestsOnlyTheBestCandidate) {
  std::mt19937_64 rng(13);
  Uint checked = 0;
  for (int32_t kind : {CHAINGLOBAL, CHAINLOCALMAX}) {
    for (int round = 0; round < 400; round++) {
      std::vector<Chainfragment> fr = randomfragments(rng, 2 + rng() % 9, 40, 1000000, 1);
      const Uint gaplimit = 1 + rng() % 8;
      std::vector<Sint> expected;
      if (!gaplimitscores(fr, kind, gaplimit, &expected)) {
        continue;
      }
      checked++;
      Sint rval;
      std::vector<Reportedchain> chains = runchainer(kindof(kind, gaplimit), fr, &rval);
      ASSERT_EQ(rval, 0);
      for (Uint f = 0; f < fr.size(); f++) {
        // The chainer leaves each fragment's score in its score field; all of them must equal the
        // reference scores.
        EXPECT_EQ(fr[f].score, expected[f]) << "kind " << kind << " round " << round;
      }
      for (const Reportedchain &c : chains) {
        EXPECT_TRUE(validchain(fr, c.fragnums, kind));
        for (size_t k = 1; k < c.fragnums.size(); k++) {
          EXPECT_TRUE(gapwithin(fr[c.fragnums[k - 1]], fr[c.fragnums[k]], gaplimit));
        }
        // Every reported chain, global or maximal local, must score the highest fragment score of
        // the reference.
        EXPECT_EQ(c.score, *std::max_element(expected.begin(), expected.end()));
      }
    }
  }
  EXPECT_GT(checked, 600u);
  // The overlap kind tests every predecessor against the limit: its optimum is the best chain
  // whose gaps all stay within the limit.
  for (int round = 0; round < 300; round++) {
    std::vector<Chainfragment> fr = randomfragments(rng, 2 + rng() % 8, 30, 25, 1);
    const Uint gaplimit = 1 + rng() % 6;
    Sint rval;
    std::vector<Reportedchain> chains = runchainer(kindof(CHAINGLOBALOV, gaplimit), fr, &rval);
    ASSERT_EQ(rval, 0);
    const Enumeration expected = enumeratechains(fr, CHAINGLOBALOV, gaplimit);
    for (const Reportedchain &c : chains) {
      EXPECT_EQ(c.score, expected.best) << "round " << round;
    }
  }
  // The edge case: the best candidate is too far away, a worse one would be near enough.
  std::vector<Chainfragment> fr = {fragment(0, 9, 0, 9, 50), fragment(40, 44, 12, 14, 5),
                                   fragment(47, 50, 16, 18, 10)};
  sortbystart(fr, 1);
  Sint rval;
  runchainer(kindof(CHAINGLOBAL, 5), fr, &rval);
  EXPECT_EQ(fr[2].score, 10);
  // A chainprev equal to the number of fragments, here 3, marks a fragment that starts its own
  // chain.
  EXPECT_EQ(fr[2].chainprev, 3u);
}

TEST(ReportChain, EdgeCasesOfTheSweepAndTheSelection) {
  Sint rval;
  // Touching in either dimension never chains (all sweep kinds); overlap chaining accepts an
  // overlap but not a contained fragment or an equal start.
  for (int32_t kind : {CHAINGLOBAL, CHAINGLOBALGC, CHAINLOCALMAX}) {
    // The second fragment touches the first in dimension 1 (touch1) or in dimension 2 (touch2).
    // Its chainprev of 2, the fragment count, shows that it starts a new chain.
    std::vector<Chainfragment> touch1 = {fragment(0, 9, 0, 9, 20), fragment(9, 19, 20, 29, 20)};
    std::vector<Chainfragment> touch2 = {fragment(0, 9, 0, 9, 20), fragment(20, 29, 9, 19, 20)};
    for (auto *fr : {&touch1, &touch2}) {
      setgapcosts(*fr);
      runchainer(kindof(kind), *fr, &rval);
      EXPECT_EQ((*fr)[1].chainprev, 2u) << "kind " << kind;
    }
  }
  // Overlaps are 9-5+1 = 5 in dimension 1 and 9-7+1 = 3 in dimension 2, giving 20 + 20 - 5 - 3 =
  // 32.
  std::vector<Chainfragment> overlap = {fragment(0, 9, 0, 9, 20), fragment(5, 14, 7, 16, 20)};
  std::vector<Reportedchain> chains = runchainer(kindof(CHAINGLOBALOV), overlap, &rval);
  ASSERT_EQ(chains.size(), 1u);
  EXPECT_EQ(chains[0].fragnums, (std::vector<Uint>{0, 1}));
  EXPECT_EQ(chains[0].score, 40 - 5 - 3);
  // The second fragment's end2 of 16 lies inside the first one's 0..19, so it is contained in
  // dimension 2 and cannot follow.
  std::vector<Chainfragment> contained = {fragment(0, 9, 0, 19, 20), fragment(5, 14, 7, 16, 20)};
  runchainer(kindof(CHAINGLOBALOV), contained, &rval);
  EXPECT_EQ(contained[1].chainprev, 2u);
  std::vector<Chainfragment> samestart = {fragment(0, 9, 0, 9, 20), fragment(0, 14, 7, 16, 20)};
  runchainer(kindof(CHAINGLOBALOV), samestart, &rval);
  EXPECT_EQ(samestart[1].chainprev, 2u);

  // A start of 0 in the other dimension always starts a chain.
  std::vector<Chainfragment> origin = {fragment(0, 4, 0, 4, 10), fragment(10, 14, 0, 3, 10)};
  sortbystart(origin, 0);
  runchainer(kindof(CHAINGLOBAL), origin, &rval, 0);
  EXPECT_EQ(origin[1].chainprev, 2u);

  // Gap costs: the global kind links even at a loss, the local kinds start a new chain.
  std::vector<Chainfragment> far = {fragment(0, 4, 0, 4, 10), fragment(100, 104, 100, 104, 10)};
  setgapcosts(far);
  runchainer(kindof(CHAINGLOBALGC), far, &rval);
  EXPECT_EQ(far[1].chainprev, 0u);
  runchainer(kindof(CHAINLOCALMAX), far, &rval);
  EXPECT_EQ(far[1].chainprev, 2u);

  // Three local chain ends of scores 10, 10 and 8 with different first fragments.
  std::vector<Chainfragment> three = {fragment(0, 4, 0, 4, 10), fragment(50, 54, 20, 24, 10),
                                      fragment(100, 104, 40, 44, 8)};
  setgapcosts(three);
  Chainkindinfo best2 = kindof(CHAINLOCALBEST);
  best2.bestcount = 2;
  EXPECT_EQ(runchainer(best2, three, &rval).size(), 3u);
  best2.bestcount = 1;
  EXPECT_EQ(runchainer(best2, three, &rval).size(), 2u);
  // Best score 50 with 10 percent: chains of at least 45.
  std::vector<Chainfragment> percent = {fragment(0, 4, 0, 4, 50), fragment(50, 54, 20, 24, 45),
                                        fragment(100, 104, 40, 44, 44)};
  setgapcosts(percent);
  Chainkindinfo tenpercent = kindof(CHAINLOCALPERCENT);
  tenpercent.percentfrombest = 10;
  chains = runchainer(tenpercent, percent, &rval);
  ASSERT_EQ(chains.size(), 2u);
  EXPECT_EQ(chains[1].score, 45);

  // One chain per first fragment: of two ends of the same best score the first one.
  std::vector<Chainfragment> twoends = {fragment(0, 9, 0, 9, 30), fragment(12, 14, 20, 22, 20),
                                        fragment(20, 22, 12, 14, 20)};
  sortbystart(twoends, 1);
  setgapcosts(twoends);
  chains = runchainer(kindof(CHAINLOCALMAX), twoends, &rval);
  ASSERT_EQ(chains.size(), 1u);
  EXPECT_EQ(chains[0].fragnums, (std::vector<Uint>{0, 1}));

  // A prefix extended by the next fragment is no chain end; extended only by a later
  // fragment it is one.
  std::vector<Chainfragment> prefix = {fragment(0, 4, 0, 4, 100), fragment(10, 14, 10, 14, 100),
                                       fragment(50, 54, 12, 14, 100),
                                       fragment(20, 24, 20, 24, 100)};
  setgapcosts(prefix);
  Chainkindinfo atleast = kindof(CHAINLOCALMIN);
  atleast.scorethreshold = 1;
  chains = runchainer(atleast, prefix, &rval, 1, false);
  std::vector<std::vector<Uint>> reported;
  for (const Reportedchain &c : chains) {
    reported.push_back(c.fragnums);
  }
  EXPECT_EQ(reported, (std::vector<std::vector<Uint>>{{0, 1}, {0, 2}, {0, 1, 3}}));

  // Fewer than two fragments: one chain whatever the threshold.
  Chainkindinfo high = kindof(CHAINLOCALMIN);
  high.scorethreshold = 1000;
  std::vector<Chainfragment> one = {fragment(3, 7, 5, 9, 10)};
  setgapcosts(one);
  chains = runchainer(high, one, &rval);
  ASSERT_EQ(chains.size(), 1u);
  EXPECT_EQ(chains[0].score, 10);
  chains = runchainer(kindof(CHAINGLOBALGC), one, &rval);
  EXPECT_EQ(chains[0].score, 10 - 8);
  // With no fragments, the chainer still reports one empty chain of score 0.
  std::vector<Chainfragment> none;
  chains = runchainer(kindof(CHAINGLOBAL), none, &rval);
  ASSERT_EQ(chains.size(), 1u);
  EXPECT_TRUE(chains[0].fragnums.empty());
  EXPECT_EQ(chains[0].score, 0);

  // The verbose lines of a call with two or more fragments.
  static std::vector<std::string> lines;
  lines.clear();
  std::vector<Chainfragment> pair = {fragment(0, 4, 0, 4, 10), fragment(10, 14, 10, 14, 10)};
  setgapcosts(pair);
  Chainresult chain = {nullptr, 0, 0, 0};
  Chainkindinfo bestone = kindof(CHAINLOCALBEST);
  bestone.bestcount = 1;
  // The chains vector is passed again as callback data; these calls append to it, and the test
  // does not read it afterwards.
  ASSERT_EQ(fastchaining(&bestone, &chain, pair.data(), 2, true, 1, true, collectchain, &chains,
                         [](const char *line) { lines.push_back(line); }),
            0);
  FREESPACE(chain.fragnums);
  // The two fragments lie 12 apart and weigh 10, so each is its own chain. The best-count
  // selection is announced as a score threshold, here 10.
  EXPECT_EQ(lines, (std::vector<std::string>{"compute chain scores", "retrieve optimal chains",
                                             "compute optimal local chains with score >= 10"}));

  // Failures.
  std::vector<Chainfragment> two = {fragment(0, 4, 0, 4, 10), fragment(10, 14, 10, 14, 10)};
  // presortdim 2 is refused with -1 and an error message.
  runchainer(kindof(CHAINGLOBAL), two, &rval, 2);
  EXPECT_EQ(rval, -1);
  EXPECT_STREQ(errormessagebuffer(), "fastchaining: presortdim must be 0 or 1");
  // Kind 7 is refused as well; this message ends with a newline, the presortdim message does not.
  runchainer(kindof(7), two, &rval);
  EXPECT_EQ(rval, -1);
  EXPECT_STREQ(errormessagebuffer(), "chainkind = 7 not valid\n");
}

// ---------------------------------------------------------------- the driver

Storematch match(Uint position1, Uint length1, Uint position2, Uint length2, Sint distance,
                 Uint seqnum1 = 0, Uint seqnum2 = 0) {
  Storematch m;
  memset(&m, 0, sizeof m);
  m.position1 = position1;
  m.length1 = length1;
  m.position2 = position2;
  m.length2 = length2;
  m.distance = distance;
  m.seqnum1 = seqnum1;
  m.seqnum2 = seqnum2;
  return m;
}

// The struct is zeroed, so withinborders, thread, the error and length limits and outprefix start
// off or null; silent suppresses the report lines.
Chaincallinfo chainsettings(int32_t kind, double weightfactor) {
  Chaincallinfo cc;
  memset(&cc, 0, sizeof cc);
  cc.chaining = 1;
  cc.silent = 1;
  cc.kindinfo = kindof(kind);
  cc.weightfactor = weightfactor;
  return cc;
}

// The "# chain" header lines the driver writes into a temporary stream.
struct Driverrun {
  Matchoutputinfo outinfo;
  Chainrun run;
  FILE *outfp;
  Driverrun() {
    memset(&outinfo, 0, sizeof outinfo);
    memset(&run, 0, sizeof run);
    outfp = tmpfile();
    outinfo.outfp = outfp;
    run.outinfo = &outinfo;
    run.argstext = "-l 20 idx";
  }
  ~Driverrun() { fclose(outfp); }
  // Rereads the stream from its start and keeps the chain number and score of each "# chain N:
  // length L score S" line; all other lines are skipped.
  std::vector<std::pair<Uint, Sint>> headers() {
    std::vector<std::pair<Uint, Sint>> result;
    rewind(outfp);
    char line[256];
    while (fgets(line, sizeof line, outfp) != nullptr) {
      unsigned long number, length;
      long score;
      if (sscanf(line, "# chain %lu: length %lu score %ld", &number, &length, &score) == 3) {
        result.push_back({number, score});
      }
    }
    return result;
  }
};

// The reference for the driver's weights: length1 + length2 - 3*|distance|, taken absolute, scaled
// and truncated. Example: 30 + 30 - 3*2 = 54, or 27 with factor 0.5. The driver's sort is not
// repeated here, because the enumeration does not depend on order.
std::vector<Chainfragment> fragmentsofmatches(const std::vector<Storematch> &matches,
                                              double weightfactor) {
  std::vector<Chainfragment> fr;
  for (const Storematch &m : matches) {
    const Sint score = (Sint)(m.length1 + m.length2) - 3 * (Sint)std::llabs(m.distance);
    fr.push_back(fragment(m.position1, m.position1 + m.length1 - 1, m.position2,
                          m.position2 + m.length2 - 1,
                          (Sint)((double)std::llabs(score) * weightfactor)));
  }
  setgapcosts(fr);
  return fr;
}

// Lengths 10 to 29, a second length up to 2 longer, distances -2 to 2. The pair index is split
// into seqnum1 = pair/2 and seqnum2 = pair%2, so 4 pairs give every combination of sequences 0 and
// 1.
std::vector<Storematch> randommatches(std::mt19937_64 &rng, Uint count, Uint seqpairs) {
  std::vector<Storematch> matches;
  for (Uint i = 0; i < count; i++) {
    const Uint length = 10 + rng() % 20;
    const Sint distance = (Sint)(rng() % 5) - 2;
    const Uint pair = rng() % seqpairs;
    matches.push_back(match(rng() % 200, length, rng() % 200, length + rng() % 3, distance,
                            pair / 2, pair % 2));
  }
  return matches;
}

TEST(ReportChain, DriverWeightsAndWeightFactor) {
  std::mt19937_64 rng(14);
  for (int round = 0; round < 200; round++) {
    const int32_t kind = round % 2 == 0 ? CHAINGLOBALGC : CHAINLOCALMAX;
    // Factors from 0.25 to 4.0 in quarter steps, so the driver's weights are scaled and truncated
    // as in the reference.
    const double weightfactor = 0.25 + (double)(rng() % 16) / 4.0;
    // With one sequence pair, every match has sequence numbers 0 and 0 and forms a single group.
    std::vector<Storematch> matches = randommatches(rng, 2 + rng() % 7, 1);
    const Enumeration expected = enumeratechains(fragmentsofmatches(matches, weightfactor), kind);
    Driverrun driver;
    Chaincallinfo cc = chainsettings(kind, weightfactor);
    ASSERT_EQ(chainmatchgroup(&driver.run, matches.data(), matches.size(), &cc), 0);
    // The group was sorted by position2 in place.
    for (size_t i = 1; i < matches.size(); i++) {
      EXPECT_LE(matches[i - 1].position2, matches[i].position2);
    }
    auto headers = driver.headers();
    ASSERT_FALSE(headers.empty());
    // The first chain the driver reports must reach the enumerated optimum.
    EXPECT_EQ(headers[0].second, expected.best) << "round " << round;
  }
  // Weights: lengths 30 and 30 with edit distance 2 weigh 54, half of it with -wf 0.5; a
  // hamming match with distance -2 weighs the same.
  for (const auto &[distance, factor, weight] :
       {std::tuple<Sint, double, Sint>{2, 1.0, 54}, {2, 0.5, 27}, {-2, 1.0, 54}}) {
    std::vector<Storematch> single = {match(0, 30, 0, 30, distance)};
    Driverrun driver;
    Chaincallinfo cc = chainsettings(CHAINLOCALMAX, factor);
    ASSERT_EQ(chainmatchgroup(&driver.run, single.data(), 1, &cc), 0);
    EXPECT_EQ(driver.headers(), (std::vector<std::pair<Uint, Sint>>{{0, weight}}));
  }
  // A factor that makes the weights leave the range of scores is refused.
  std::vector<Storematch> two = {match(0, 30, 0, 30, 0), match(40, 30, 40, 30, 0)};
  Driverrun driver;
  Chaincallinfo cc = chainsettings(CHAINLOCALMAX, 1e17);
  EXPECT_EQ(chainmatchgroup(&driver.run, two.data(), 2, &cc), -1);
  EXPECT_STREQ(errormessagebuffer(),
               "weight factor 1e+17 makes the weights of the matches exceed the range of chain "
               "scores");
  EXPECT_TRUE(driver.headers().empty());
}

// The driver runs with withinborders set and a seqnum pair map that orders the groups ascending.
// The headers must appear group by group in that order.
TEST(ReportChain, WithinBordersChainsEachSequencePair) {
  std::mt19937_64 rng(15);
  for (int round = 0; round < 100; round++) {
    std::vector<Storematch> matches = randommatches(rng, 3 + rng() % 12, 4);
    std::map<std::pair<Uint, Uint>, std::vector<Storematch>> groups;
    for (const Storematch &m : matches) {
      groups[{m.seqnum1, m.seqnum2}].push_back(m);
    }
    Driverrun driver;
    Chaincallinfo cc = chainsettings(CHAINGLOBAL, 1.0);
    cc.withinborders = 1;
    // chainmatches is called with 2 as its fourth argument, the same value the chain-file test
    // uses.
    ASSERT_EQ(chainmatches(&driver.run, matches.data(), matches.size(), 2, &cc), 0);
    auto headers = driver.headers();
    // Each group numbers its chains from 0, all with the group's best score.
    size_t h = 0;
    for (const auto &[pair, group] : groups) {
      const Enumeration expected = enumeratechains(fragmentsofmatches(group, 1.0), CHAINGLOBAL);
      ASSERT_LT(h, headers.size());
      EXPECT_EQ(headers[h].first, 0u);
      // Consumes the consecutive headers numbered 0, 1, 2 and so on; the next 0 begins the
      // following group.
      for (Uint number = 0; h < headers.size() && headers[h].first == number; number++, h++) {
        EXPECT_EQ(headers[h].second, expected.best) << "round " << round;
      }
    }
    // Every header must belong to some group.
    EXPECT_EQ(h, headers.size());
  }
}

// Four matches of weight 40 in three sequence pairs. The two matches of pair (1,0) lie 442 apart
// in l1, more than their weight, so they form two local chains. The four chains get files -0 to
// -3, numbered across the groups, and chaincount counts them.
TEST(ReportChain, ChainFilesContinueTheirNumberingAcrossGroups) {
  fronttest::Scratchdir scratch;
  std::vector<Storematch> matches = {
      match(0, 20, 100, 20, 0, 0, 0), match(300, 20, 400, 20, 0, 1, 1),
      match(40, 20, 30, 20, 0, 1, 0), match(300, 20, 250, 20, 0, 1, 0)};
  Driverrun driver;
  Chaincallinfo cc = chainsettings(CHAINLOCALMIN, 1.0);
  cc.kindinfo.scorethreshold = 1;
  cc.withinborders = 1;
  const std::string prefix = scratch.path + "/pp";
  cc.outprefix = const_cast<char *>(prefix.c_str());
  ASSERT_EQ(chainmatches(&driver.run, matches.data(), matches.size(), 2, &cc), 0);
  EXPECT_EQ(fronttest::readfile(prefix + "-0.chain"),
            "# args=-l 20 idx\n# chain 0: length 1 score 40\n");
  EXPECT_EQ(fronttest::readfile(prefix + "-1.chain"),
            "# args=-l 20 idx\n# chain 1: length 1 score 40\n");
  EXPECT_EQ(fronttest::readfile(prefix + "-2.chain"),
            "# args=-l 20 idx\n# chain 2: length 1 score 40\n");
  EXPECT_EQ(fronttest::readfile(prefix + "-3.chain"),
            "# args=-l 20 idx\n# chain 3: length 1 score 40\n");
  EXPECT_FALSE(fileexists((prefix + "-4.chain").c_str()));
  EXPECT_EQ(driver.run.chaincount, 4u);
}

// ---------------------------------------------------------------- threading

// Unit edit distance by dynamic programming, the reference of the threaded distances.
Uint editdistance(const Uchar *u, Uint ulen, const Uchar *v, Uint vlen) {
  // A single column of the table: column[i] is the distance of u's first i symbols to v's first j
  // symbols, and diagonal keeps the previous column's entry i-1. Example: "ab" against "b" gives
  // 1; an empty u gives vlen.
  std::vector<Uint> column(ulen + 1);
  for (Uint i = 0; i <= ulen; i++) {
    column[i] = i;
  }
  for (Uint j = 1; j <= vlen; j++) {
    Uint diagonal = column[0];
    column[0] = j;
    for (Uint i = 1; i <= ulen; i++) {
      const Uint above = column[i];
      column[i] = std::min({column[i] + 1, column[i - 1] + 1,
                            diagonal + (u[i - 1] == v[j - 1] ? 0u : 1u)});
      diagonal = above;
    }
  }
  return column[ulen];
}

// Match processor of the threading: keeps a copy of every match it receives.
Sint collectmatch(void *info, Multiseq *database, Multiseq *query, Storematch *m) {
  (void)database;
  (void)query;
  static_cast<std::vector<Storematch> *>(info)->push_back(*m);
  return 0;
}

// Where the copy Y lies: in the one database sequence after X, in the query part of an index
// built with query files (positions of instance 2 count from the end of the database part), or
// in the query sequences (FLAGQUERY).
enum Copyplace { COPYINDATABASE, COPYINQUERYPART, COPYINQUERY };

// A sequence X followed by a copy Y of it whose four blocks are exact and whose three gaps carry
// one substitution, one deletion and one insertion; the matches are the blocks.
struct Plantedcopy {
  // Holds X at 0..199 and Y at 200..399. database.sequence points into it, so it must not be
  // resized afterwards.
  std::vector<Uchar> text;
  std::vector<Storematch> matches;
  // The output info and the run point into this object's own members, so a Plantedcopy must not be
  // copied or moved.
  Multiseq database, query;
  Matchoutputinfo outinfo;
  Processmatchinfo processmatchinfo;
  std::vector<Storematch> received;
  Chainrun run;
  explicit Plantedcopy(Uint seed, Copyplace place = COPYINDATABASE) {
    std::mt19937_64 rng(seed);
    // X holds 200 random symbols from 0 to 3.
    std::vector<Uchar> x(200);
    for (Uchar &c : x) {
      c = (Uchar)(rng() % 4);
    }
    text = x;
    auto copy = [&](Uint from, Uint to) {
      for (Uint i = from; i < to; i++) {
        text.push_back(x[i]);
      }
    };
    copy(0, 50);
    text[200 + 45] = (Uchar)((x[45] + 1) % 4);  // gap 40..49: substitution
    copy(50, 95);                               // block 50..89, gap 90..99
    copy(96, 145);                              // deletion of 95; block 100..139
    text.push_back((Uchar)((x[145] + 1) % 4));  // insertion in gap 140..149
    copy(145, 200);                             // block 150..199
    // Y lays out x[0..49] at 200..249, x[50..94] at 250..294, x[96..144] at 295..343, the inserted
    // symbol at 344 and x[145..199] at 345..399. The blocks thus start at 200, 250, 299 and 350.
    // The gaps are 10/10, 10/9 and 10/11 long, with one edit each.
    matches = {match(0, 40, 200, 40, 0), match(50, 40, 250, 40, 0), match(100, 40, 299, 40, 0),
               match(150, 50, 350, 50, 0)};
    memset(&database, 0, sizeof database);
    memset(&query, 0, sizeof query);
    database.sequence = text.data();
    database.totallength = text.size();
    database.numofsequences = 1;
    memset(&outinfo, 0, sizeof outinfo);
    outinfo.database = &database;
    if (place != COPYINDATABASE) {
      for (Storematch &m : matches) {
        // Outside the database case, the copy's positions count from the start of Y.
        m.position2 -= 200;
        m.flags = place == COPYINQUERY ? FLAGQUERY : 0;
      }
    }
    if (place == COPYINQUERYPART) {
      database.numofqueryfiles = 1;
      database.querylength = 200;
    } else if (place == COPYINQUERY) {
      // The database ends with X; the query holds Y alone.
      database.totallength = 200;
      query.sequence = text.data() + 200;
      query.totallength = 200;
      query.numofsequences = 1;
      outinfo.query = &query;
    }
    // Threaded matches reach collectmatch and end up in received.
    processmatchinfo = Processmatchinfo{nullptr, collectmatch, &received};
    memset(&run, 0, sizeof run);
    run.outinfo = &outinfo;
    run.processmatchinfo = &processmatchinfo;
  }
};

Chaincallinfo threadsettings(void) {
  // The global kind, with threading on and silent off so that the threading report goes to stdout.
  Chaincallinfo cc = chainsettings(CHAINGLOBAL, 1.0);
  cc.silent = 0;
  cc.thread = 1;
  return cc;
}

TEST(ReportChain, ThreadingPlantedGappedCopies) {
  for (Uint seed = 1; seed <= 30; seed++) {
    // Seeds 1 to 30 cycle through the three places of the copy.
    const Copyplace place = (Copyplace)(seed % 3);
    Plantedcopy planted(seed, place);
    Chaincallinfo cc = threadsettings();
    testing::internal::CaptureStdout();
    ASSERT_EQ(chainmatchgroup(&planted.run, planted.matches.data(), 4, &cc), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(planted.received.size(), 1u) << out;
    const Storematch &super = planted.received[0];
    EXPECT_EQ(super.idnumber, 0u);
    EXPECT_EQ(super.position1, 0u);
    // The threaded match spans all of X and all of Y. Its distance is the sum of the three
    // single-edit gaps; the chain score of 340 is the block weights 80 + 80 + 80 + 100.
    EXPECT_EQ(super.length1, 200u);
    EXPECT_EQ(super.position2, place == COPYINDATABASE ? 200u : 0u);
    EXPECT_EQ(super.flags, place == COPYINQUERY ? FLAGQUERY : 0u);
    EXPECT_EQ(super.length2, 200u);
    EXPECT_EQ(super.distance, 3) << "copy place " << place;
    EXPECT_NE(out.find(place == COPYINDATABASE
                           ? "# chain of length 4 with score 340\n# stretch1=0 199 (200)\n"
                             "# stretch2=200 399 (200)\n"
                           : "# chain of length 4 with score 340\n# stretch1=0 199 (200)\n"
                             "# stretch2=0 199 (200)\n"),
              std::string::npos)
        << out;
    // The gap lengths sum to 10 + 10 + 10 and 10 + 9 + 11, and their differences to 0 + 1 + 1 = 2.
    EXPECT_NE(out.find("# totalgap1 = 30\n# totalgap2 = 30\n"), std::string::npos) << out;
    EXPECT_NE(out.find("# totalgaplengthdiff = 2\n"), std::string::npos) << out;
    EXPECT_NE(out.find("# sumgapdistance=3\n"), std::string::npos) << out;
  }
  // One percent of 200 allows 2 errors: the third gap (in order of gap sums) exceeds it.
  Plantedcopy planted(1);
  Chaincallinfo cc = threadsettings();
  // With maxerror1 at 1 percent of the stretch, the chain is rejected and nothing is received.
  cc.maxerror1 = 1;
  testing::internal::CaptureStdout();
  ASSERT_EQ(chainmatchgroup(&planted.run, planted.matches.data(), 4, &cc), 0);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(planted.received.empty());
  EXPECT_NE(out.find("# sumgapdistance=3 > 2 = allowederrors1 (after 2 of 3 gaps)\n"),
            std::string::npos)
      << out;
  // A minimal stretch above 200 drops the chain.
  Plantedcopy shortstretch(2);
  cc = threadsettings();
  // minlen2 of 201 against a stretch of 200 drops the chain.
  cc.minlen2 = 201;
  testing::internal::CaptureStdout();
  ASSERT_EQ(chainmatchgroup(&shortstretch.run, shortstretch.matches.data(), 4, &cc), 0);
  out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(shortstretch.received.empty());
  EXPECT_NE(out.find("# stretch2 = 200 < 201 = userdefinedminthreadlength2\n"),
            std::string::npos)
      << out;
}

TEST(ReportChain, ThreadedDistanceIsTheSumOfTheGapEditDistances) {
  std::mt19937_64 rng(16);
  for (int round = 0; round < 100; round++) {
    Plantedcopy planted(100 + (Uint)round);
    // Overwrites the symbols in place; the size, and with it database.sequence, stays the same.
    for (Uchar &c : planted.text) {
      c = (Uchar)(rng() % 4);
    }
    // Matches with random gaps between them; the gap texts are unrelated random strings.
    std::vector<Storematch> matches;
    // The matches need not match the text; threading only aligns the gaps between them. The gap
    // after the last match is not counted.
    Uint position1 = rng() % 10, position2 = 200 + rng() % 10;
    Uint expected = 0;
    const Uint count = 2 + rng() % 6;
    for (Uint k = 0; k < count; k++) {
      const Uint length = 5 + rng() % 10;
      matches.push_back(match(position1, length, position2, length, 0));
      position1 += length;
      position2 += length;
      const Uint gap1 = rng() % 16, gap2 = rng() % 16;
      if (k + 1 < count) {
        expected += editdistance(planted.text.data() + position1, gap1,
                                 planted.text.data() + position2, gap2);
      }
      position1 += gap1;
      position2 += gap2;
    }
    // Keeps every match and gap inside the 400 symbols of the text.
    ASSERT_LE(position2, 400u);
    Chaincallinfo cc = threadsettings();
    cc.silent = 1;
    // The match distances are 0, so the threaded distance is the sum of the gap edit distances
    // alone.
    ASSERT_EQ(chainmatchgroup(&planted.run, matches.data(), count, &cc), 0);
    ASSERT_EQ(planted.received.size(), 1u);
    EXPECT_EQ(planted.received[0].distance, (Sint)expected) << "round " << round;
  }
}

TEST(ReportChain, ThreadingAllowanceSingleMatchesAndSequenceBorders) {
  // Matches 10..29 and 40..59 in both instances: stretches 50, one gap of 10, and with
  // maxerror1 10 an allowance of 5 less the matches' errors.
  Plantedcopy planted(3);
  // Both matches lie at the same positions in both instances, so the gap texts 30..39 are equal
  // and cost nothing. The stretch is 50, 10 percent of it allows 5, and the -1 match error leaves
  // 4. The threaded distance is the match's 1.
  std::vector<Storematch> two = {match(10, 20, 10, 20, -1), match(40, 20, 40, 20, 0)};
  Chaincallinfo cc = threadsettings();
  cc.maxerror1 = 10;
  testing::internal::CaptureStdout();
  ASSERT_EQ(chainmatchgroup(&planted.run, two.data(), 2, &cc), 0);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("# stretch1=10 59 (50)\n# stretch2=10 59 (50)\n"), std::string::npos) << out;
  EXPECT_NE(out.find("# totalmatchdistance = 1\n# allowederrors1 = 4\n# allowederrors2 = 0\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("# totalgap1 = 10\n# totalgap2 = 10\n"), std::string::npos) << out;
  EXPECT_NE(out.find("# totalgaplengthdiff = 0\n"), std::string::npos) << out;
  ASSERT_EQ(planted.received.size(), 1u);
  EXPECT_EQ(planted.received[0].distance, 1);

  // A single match passes unchanged when it respects the limits, a hamming match included.
  for (const auto &[distance, maxerror, passes] :
       {std::tuple<Sint, Uint, bool>{-2, 10, true}, {-3, 10, false}, {3, 10, false},
        {2, 10, true}, {0, 1, true}}) {
    // Length 20 with maxerror2 of 10 percent allows 2: distances -2 and 2 pass, -3 and 3 do not.
    // Distance 0 passes even at 1 percent.
    Plantedcopy single(4);
    std::vector<Storematch> one = {match(10, 20, 100, 20, distance)};
    one[0].idnumber = 17;
    Chaincallinfo settings = threadsettings();
    settings.maxerror2 = maxerror;
    ASSERT_EQ(chainmatchgroup(&single.run, one.data(), 1, &settings), 0);
    ASSERT_EQ(single.received.size(), passes ? 1u : 0u) << distance;
    if (passes) {
      // A passing single match is handed on as it is, keeping its idnumber 17.
      EXPECT_EQ(single.received[0].idnumber, 17u);
    }
  }
  Plantedcopy minimal(5);
  std::vector<Storematch> one = {match(10, 20, 100, 20, 0)};
  Chaincallinfo settings = threadsettings();
  // minlen1 of 21 against a length of 20 drops the single match.
  settings.minlen1 = 21;
  ASSERT_EQ(chainmatchgroup(&minimal.run, one.data(), 1, &settings), 0);
  EXPECT_TRUE(minimal.received.empty());

  // A chain of the overlap kind whose matches overlap has no gaps to align: it is dropped.
  Plantedcopy overlapping(7);
  // Weights 40 + 40 less the overlaps 29-25+1 = 5 and 29-27+1 = 3 give the score 72. The stretches
  // are 10..44 and 10..46.
  std::vector<Storematch> overlaps = {match(10, 20, 10, 20, 0), match(25, 20, 27, 20, 0)};
  settings = threadsettings();
  settings.kindinfo.kind = CHAINGLOBALOV;
  testing::internal::CaptureStdout();
  ASSERT_EQ(chainmatchgroup(&overlapping.run, overlaps.data(), 2, &settings), 0);
  out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(overlapping.received.empty());
  EXPECT_EQ(out, "# chain of length 2 with score 72\n# stretch1=10 44 (35)\n"
                 "# stretch2=10 46 (37)\n# chain with overlapping matches is not threaded\n");

  // Matches of different sequences in one chain (no -withinborders) cannot be threaded.
  Plantedcopy borders(6);
  // Without withinborders, the two matches from database sequences 0 and 1 form one chain, and
  // threading it fails with -2.
  std::vector<Storematch> crossing = {match(10, 20, 10, 20, 0, 0, 0),
                                      match(40, 20, 40, 20, 0, 1, 0)};
  settings = threadsettings();
  settings.silent = 1;
  EXPECT_EQ(chainmatchgroup(&borders.run, crossing.data(), 2, &settings), -2);
  EXPECT_STREQ(errormessagebuffer(),
               "chain consists of matches which occur in different sequences 0 and 1");
}

}  // namespace
