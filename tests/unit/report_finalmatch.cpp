// The final match handler, the bounds of matchokay, the best-match store with its output in
// every sort mode, containment removal and the sort modes themselves.
#include "search_testutil.h"

#include <cmath>
#include <limits>

#include "evalues.h"
#include "finalmatch.h"
#include "matchinfo.h"
#include "sortmodes.h"

using namespace searchtest;

namespace {

// The process-match callback gets no pointer to a vector, so the collected matches go to wherever
// this global points. Each Context, and each best-match test, points it at its own vector.
std::vector<Storematch> *handedon = nullptr;
Sint failingafter = -1;  // the process-match function fails from this call on (-1: never)

Sint collectstorematch(void *, Multiseq *, Multiseq *, Storematch *match) {
  // Once failingafter matches have been collected, every further call fails. For example,
  // failingafter = 2 lets two matches through and refuses the third.
  if (failingafter >= 0 && (Sint)handedon->size() >= failingafter) {
    ERRORMSG("process-match function failed");
    return 1;
  }
  handedon->push_back(*match);
  return 0;
}

// A search context over an index with the collecting process-match function.
struct Context {
  Context(Testindex *index, const Matchparams &params, int32_t bestmode = 1,
          Selectionbundle *bundle = nullptr) {
    // Zeroing first leaves every field not set below at 0 or null before initmatchinfo reads the
    // structure.
    memset(&finalmatchinfo, 0, sizeof finalmatchinfo);
    finalmatchinfo.database = &index->vt.multiseq;
    finalmatchinfo.translationmode = TRANSLATIONNONE;
    finalmatchinfo.processmatchinfo.function = collectstorematch;
    // The evalue table is built with 0.25, which matches the factor 0.25 per matched symbol that
    // the evalue checks below expect.
    initevalues(&evaluetable, 0.25);
    memset(&matchinfo, 0, sizeof matchinfo);
    initmatchinfo(&matchinfo, &index->vt, nullptr, &params, bestmode, false, false, bundle, 0,
                  &finalmatchinfo, 1, false, processfinalmatch, &evaluetable, false);
    // The global state is reset here so that a failure setting left by an earlier test cannot leak
    // into this one.
    handedon = &matches;
    failingafter = -1;
  }
  ~Context() {
    freeevalues(&evaluetable);
    // Releases the match table in finalmatchinfo as well, so the fixture's TearDown finds no space
    // still allocated.
    FREESPACE(finalmatchinfo.matchtable.records);
  }
  Sint offer(Uint length, Uint position1, Uint position2, Uint flags = 0) {
    // The distance is 0, so every match offered is exact, with the same length on both instances.
    Foundmatch found{flags, 0, position1, length, position2, length,
                     matchinfo.virtualtree->multiseq.numofsequences, 0};
    return processfinalmatch(&matchinfo, &found);
  }
  Finalmatchinfo finalmatchinfo;
  Evaluetable evaluetable;
  Matchinfo matchinfo;
  std::vector<Storematch> matches;
};

class Finalmatch : public ::testing::Test {
 protected:
  // Each test must leave no allocated space behind.
  void TearDown() override { EXPECT_EQ(getspacecurrent(), (Uint)0); }
};

TEST_F(Finalmatch, SelfMatchGetsSequenceNumbersEvalueAndIdnumber) {
  // Each sequence is 24 symbols long and sequence b starts at 25, so the whole text has n = 24 + 1
  // + 24 = 49 positions.
  Testindex index({">a\nacgtacgtacgtacgtacgtaaaa\n>b\nttttacgtacgtacgtacgtacgt\n"},
                  Alphakind::dna);
  ASSERT_TRUE(index.built);
  Context context(&index, exactparams(10));
  // a[0, 20) and b[4, 24) both read acgt five times, so position 29 gives relpos2 = 29 - 25 = 4.
  ASSERT_EQ(context.offer(20, 0, 29), 0);
  ASSERT_EQ(context.offer(12, 2, 33), 0);
  ASSERT_EQ(context.matches.size(), (Uint)2);
  const Storematch &m = context.matches[0];
  EXPECT_EQ(m.idnumber, (Uint)0);
  EXPECT_EQ(m.seqnum1, (Uint)0);
  EXPECT_EQ(m.relpos1, (Uint)0);
  EXPECT_EQ(m.seqnum2, (Uint)1);
  EXPECT_EQ(m.relpos2, (Uint)4);
  EXPECT_EQ(m.position2, (Uint)29);
  const double n = 49.0;
  // The expected evalue is 0.5 * n * n * 0.25^20 * 0.75 * 0.75 with n = 49, and the test checks
  // the ratio to a relative error of 1e-12.
  EXPECT_NEAR(m.evalue / (0.5 * n * n * std::pow(0.25, 20) * 0.75 * 0.75), 1.0, 1e-12);
  EXPECT_EQ(context.matches[1].idnumber, (Uint)1);
  // Position 33 lies 8 past the start of b at 25.
  EXPECT_EQ(context.matches[1].relpos2, (Uint)8);
}

TEST_F(Finalmatch, RejectedMatchesLeaveNoGapInIdnumbers) {
  Testindex index({">a\nacgtacgtacgtacgtacgtaaaa\n>b\nttttacgtacgtacgtacgtacgt\n"},
                  Alphakind::dna);
  ASSERT_TRUE(index.built);
  Matchparams params = exactparams(10);
  // An exact match scores twice its length, so length 12 scores 24 and fails, while length 16
  // scores 32 and passes.
  params.leastscore = 30;
  Context context(&index, params);
  ASSERT_EQ(context.offer(20, 0, 29), 0);
  ASSERT_EQ(context.offer(12, 2, 33), 0);  // score 24 < 30
  ASSERT_EQ(context.offer(9, 2, 33), 0);   // shorter than 10
  ASSERT_EQ(context.offer(16, 4, 30), 0);
  ASSERT_EQ(context.matches.size(), (Uint)2);
  EXPECT_EQ(context.matches[1].idnumber, (Uint)1);
  failingafter = 2;
  // The third match to be handed on fails, processfinalmatch returns -6, and the counter stays at
  // 2.
  EXPECT_EQ(context.offer(16, 4, 30), -6);
  EXPECT_EQ(context.matchinfo.matchcounter, (Uint)2);
  EXPECT_STREQ(errormessagebuffer(), "process-match function failed");
}

Sint selecteven(Alphabet *, Multiseq *, Multiseq *, Storematch *match) {
  // Returns 1 for even first positions, the value that the test shows keeps a match.
  return match->position1 % 2 == 0 ? 1 : 0;
}

Sint selectfailing(Alphabet *, Multiseq *, Multiseq *, Storematch *) {
  ERRORMSG("selection failed");
  return -1;
}

TEST_F(Finalmatch, SelectionBundleDecides) {
  Testindex index({">a\nacgtacgtacgtacgtacgtaaaa\n>b\nttttacgtacgtacgtacgtacgt\n"},
                  Alphakind::dna);
  ASSERT_TRUE(index.built);
  Selectionbundle bundle;
  memset(&bundle, 0, sizeof bundle);
  bundle.selectmatch = selecteven;
  {
    Context context(&index, exactparams(4), 1, &bundle);
    for (Uint p = 0; p < 6; p++) {
      ASSERT_EQ(context.offer(8, p, 30 + p), 0);
    }
    // From positions 0 to 5, only 0, 2 and 4 are kept, and their idnumbers are consecutive.
    ASSERT_EQ(context.matches.size(), (Uint)3);
    for (Uint i = 0; i < 3; i++) {
      EXPECT_EQ(context.matches[i].idnumber, i);
      EXPECT_EQ(context.matches[i].position1, 2 * i);
    }
  }
  bundle.selectmatch = selectfailing;
  Context context(&index, exactparams(4), 1, &bundle);
  // A selection failure gives -4 and counts no match.
  EXPECT_EQ(context.offer(8, 0, 30), -4);
  EXPECT_EQ(context.matchinfo.matchcounter, (Uint)0);
}

TEST_F(Finalmatch, IndexWithQueryPartReportsInstanceTwoInTheQueryPart) {
  Testindex index({">a\nacgtacgtacgtacgtacgtaaaa\n", ">q1\nggg\n>q2\nttttacgtacgtacgtacgtacgt\n"},
                  Alphakind::dna, 1);
  ASSERT_TRUE(index.built);
  Context context(&index, exactparams(10));
  ASSERT_EQ(context.offer(20, 0, 33), 0);
  ASSERT_EQ(context.matches.size(), (Uint)1);
  const Storematch &m = context.matches[0];
  EXPECT_EQ(m.seqnum2, (Uint)1);
  EXPECT_EQ(m.relpos2, (Uint)4);
  EXPECT_EQ(m.position2, (Uint)8);  // relative to the query part, which begins at 25
  const double n = 53.0, querylength = 28.0;
  // n = 25 + 3 + 1 + 24 = 53 and the query part is 28 long, so the database side counts 53 - 1 -
  // 28 = 24 positions.
  EXPECT_NEAR(m.evalue / ((n - 1 - querylength) * querylength * std::pow(0.25, 20) * 0.5625),
              1.0, 1e-12);
}

TEST_F(Finalmatch, PalindromicSelfMatchesThroughTheQueryRouteAreReportedOnce) {
  Testindex index({">a\nacgtacgtacgtacgtacgtaaaa\n>b\nttttacgtacgtacgtacgtacgt\n"},
                  Alphakind::dna);
  ASSERT_TRUE(index.built);
  // The index's own sequences serve as the query, so a palindrome is seen from both sides and must
  // be reported once.
  Queryinfo queryinfo{&index.vt.multiseq, 0, nullptr};
  Context context(&index, exactparams(4));
  context.matchinfo.queryinfo = &queryinfo;
  context.finalmatchinfo.query = &index.vt.multiseq;
  auto offer = [&](Uint position1, Uint length, Uint seqnum2, Uint relpos2) {
    // position2 stays 0 and seqnum2 and relpos2 carry the query instance, so the handler must
    // derive position2 itself.
    Foundmatch found{FLAGSELFPALINDROMIC | FLAGPALINDROMIC, 0, position1, length, 0, length,
                     seqnum2, relpos2};
    return processfinalmatch(&context.matchinfo, &found);
  };
  // Instance 2 counted from the end of sequence 1 (length 24): relpos 24 - 6 - 2 = 16.
  ASSERT_EQ(offer(3, 6, 1, 2), 0);
  // Sequence 0 instance 2 before instance 1 in sequence 1: dropped.
  ASSERT_EQ(offer(30, 6, 0, 2), 0);
  // Both at relative position 9 of sequence 0 (24 - 6 - 9 = 9): kept.
  ASSERT_EQ(offer(9, 6, 0, 9), 0);
  ASSERT_EQ(context.matches.size(), (Uint)2);
  EXPECT_EQ(context.matches[0].seqnum2, (Uint)1);
  EXPECT_EQ(context.matches[0].relpos2, (Uint)16);
  // Sequence 1 starts at 25, so position2 is 25 + 16 = 41.
  EXPECT_EQ(context.matches[0].position2, (Uint)(25 + 16));
  EXPECT_EQ(context.matches[1].relpos1, (Uint)9);
  EXPECT_EQ(context.matches[1].relpos2, (Uint)9);
  // The dropped match takes no idnumber, so the kept one is 1.
  EXPECT_EQ(context.matches[1].idnumber, (Uint)1);
}

TEST_F(Finalmatch, MatchokayBounds) {
  Matchparams params = exactparams(20);
  struct Boundcase {
    const char *what;
    Uint identity;
    Sint leastscore;
    double evaluebound;
    Uint length1, length2;
    Sint distance;
    double evalue;
    bool okay;
  };
  // Each row gives a label, the bounds to set, the match values, and whether matchokay must accept
  // it.
  const Boundcase cases[] = {
      {"length", 0, 0, NOEVALUEBOUND, 19, 20, 0, 1.0, false},
      {"both lengths", 0, 0, NOEVALUEBOUND, 20, 20, 0, 1.0, true},
      {"identity 90 of hamming 2/20", 90, 0, NOEVALUEBOUND, 20, 20, -2, 1.0, true},
      {"identity 91 of hamming 2/20", 91, 0, NOEVALUEBOUND, 20, 20, -2, 1.0, false},
      {"score 40 >= 40", 0, 40, NOEVALUEBOUND, 20, 20, 0, 1.0, true},
      {"score 40 < 41", 0, 41, NOEVALUEBOUND, 20, 20, 0, 1.0, false},
      {"hamming scale: -34 <= -34", 0, -34, NOEVALUEBOUND, 20, 20, -2, 1.0, true},
      {"hamming scale: -34 > -35", 0, -35, NOEVALUEBOUND, 20, 20, -2, 1.0, false},
      {"hamming scale exact: 40 >= 40", 0, -40, NOEVALUEBOUND, 20, 20, 0, 1.0, true},
      {"hamming scale exact: 40 < 41", 0, -41, NOEVALUEBOUND, 20, 20, 0, 1.0, false},
      {"evalue within", 0, 0, 1e-5, 20, 20, 0, 1e-5, true},
      {"evalue above", 0, 0, 1e-5, 20, 20, 0, 2e-5, false},
      {"no evalue bound", 0, 0, NOEVALUEBOUND, 20, 20, 0, 1e30, true},
  };
  for (const Boundcase &c : cases) {
    params.identity = c.identity;
    params.leastscore = c.leastscore;
    params.evalue = c.evaluebound;
    // Start positions 0 and 100 keep the gap between the instances far from any bound.
    EXPECT_EQ(matchokay(c.length1, 0, c.length2, 100, c.distance, c.evalue, 0, &params), c.okay)
        << c.what;
  }
  params = exactparams(5);
  params.gapbounds.lowerset = 1;
  params.gapbounds.lowerfixed = -2;
  // Two instances of length 10 at 100 and 108 leave a gap of 108 - 110 = -2, which meets the lower
  // bound -2. At 107 the gap is -3.
  EXPECT_TRUE(matchokay(10, 100, 10, 108, 0, 0.0, 0, &params));
  EXPECT_FALSE(matchokay(10, 100, 10, 107, 0, 0.0, 0, &params));
  params.gapbounds.upperset = 1;
  params.gapbounds.upperfixed = 5;
  // At 115 the gap is 5, the upper bound. At 116 it is 6.
  EXPECT_TRUE(matchokay(10, 100, 10, 115, 0, 0.0, 0, &params));
  EXPECT_FALSE(matchokay(10, 100, 10, 116, 0, 0.0, 0, &params));
  // Equal starts are allowed for self palindromes; the gap -10 is below the bound.
  EXPECT_FALSE(matchokay(10, 100, 10, 100, 0, 0.0, FLAGSELFPALINDROMIC, &params));
  // A first start after the second ends the process with code 1.
  EXPECT_EXIT(matchokay(10, 101, 10, 100, 0, 0.0, 0, &params), ::testing::ExitedWithCode(1),
              "matchokay: startpos1 = 101 > 100 = startpos2 not expected");
  // Without the palindrome flag, equal starts also end the process.
  EXPECT_EXIT(matchokay(10, 100, 10, 100, 0, 0.0, 0, &params), ::testing::ExitedWithCode(1),
              "matchokay: startpos1 = 100 == 100 = startpos2 not expected for direct matches");
  // Six-frame matches (a translation table in the flags) are mapped back to the DNA: the gap
  // runs from the left instance to the right one in either order, and instances on opposite
  // strands may start at the same base.
  const Uint sixframe = (Uint)1 << MATCHTRANSNUMSHIFT;
  const struct {
    Uint position1, position2, flags;
    bool okay;
  } sixframecases[] = {
      {100, 115, sixframe, true},                    // gap 5
      {115, 100, sixframe | FLAGREVERSE1, true},     // gap 5, right instance first
      {116, 100, sixframe | FLAGREVERSE1, false},    // gap 6
      {100, 108, sixframe | FLAGREVERSE2, true},     // gap -2
      {107, 100, sixframe, false},                   // gap -3
      {100, 100, sixframe | FLAGREVERSE2, false},    // gap -10
  };
  for (const auto &c : sixframecases) {
    EXPECT_EQ(matchokay(10, c.position1, 10, c.position2, 0, 0.0, c.flags, &params), c.okay)
        << c.position1 << " " << c.position2;
  }
  params.gapbounds.lowerfixed = -10;
  // With the lower bound at -10, the overlap on opposite strands at the same base is accepted.
  EXPECT_TRUE(matchokay(10, 100, 10, 100, 0, 0.0, sixframe | FLAGREVERSE2, &params));
}

TEST_F(Finalmatch, DerivedValues) {
  // The expected values fit l1 + l2 - 3|d| with the sign of d. For example, (20, 22, 3) gives 42 -
  // 9 = 33, and (20, 20, -2) gives -(40 - 6) = -34.
  EXPECT_EQ(matchscore(20, 20, -2), -34);
  EXPECT_EQ(matchscore(20, 20, 0), 40);
  EXPECT_EQ(matchscore(20, 22, 3), 33);
  // The expected identity for equal lengths is 100 * (1 - |d| / l), so 2 differences in 20 give
  // 90.
  EXPECT_DOUBLE_EQ(matchidentity(20, 20, -2), 90.0);
  EXPECT_DOUBLE_EQ(matchidentity(20, 20, 0), 100.0);
  // Values as large as their types allow (a damaged match file) stay within the range.
  EXPECT_EQ(matchscore(27, 27, INT64_MAX), INT64_MIN);
  EXPECT_EQ(matchscore(27, 27, -INT64_MAX), INT64_MAX);
  EXPECT_EQ(matchscore(0, 0, INT64_MIN), INT64_MAX);
  EXPECT_EQ(matchscore(UINT64_MAX, UINT64_MAX, 0), INT64_MAX);
  EXPECT_LT(matchidentity(27, 27, INT64_MIN), 0.0);
  // 'D' for a direct match and 'P' for a palindromic one. With a translation number in the flags,
  // 'F', 'G', 'H' and 'I' follow from the reverse and palindrome flags, as the cases show.
  EXPECT_EQ(matchtypecharacter(0), 'D');
  EXPECT_EQ(matchtypecharacter(FLAGPALINDROMIC), 'P');
  EXPECT_EQ(matchtypecharacter(Uint(1) << 16), 'F');
  EXPECT_EQ(matchtypecharacter((Uint(11) << 16) | FLAGREVERSE2), 'G');
  EXPECT_EQ(matchtypecharacter((Uint(1) << 16) | FLAGREVERSE1 | FLAGPALINDROMIC), 'H');
  EXPECT_EQ(matchtypecharacter((Uint(1) << 16) | FLAGREVERSE1 | FLAGREVERSE2), 'I');
}

// ---------------------------------------------------------------- containment and sorting

Storematch makematch(Uint id, Uint position1, Uint length1, Uint position2, Uint length2,
                     Sint distance, double evalue, Uint flags = 0) {
  Storematch m;
  // Zeroing the whole record lets samematch compare bytes, including padding and the fields left
  // unset.
  memset(&m, 0, sizeof m);
  m.idnumber = id;
  m.position1 = position1;
  m.length1 = length1;
  m.position2 = position2;
  m.length2 = length2;
  m.distance = distance;
  m.evalue = evalue;
  m.flags = flags;
  return m;
}

// Compares every byte of the two records.
bool samematch(const Storematch &a, const Storematch &b) { return memcmp(&a, &b, sizeof a) == 0; }

// Containment removal done naively: a record goes when another kept record contains it; of
// identical records the first in (position1, length1, position2) order stays.
std::vector<Storematch> naiveremovecontained(std::vector<Storematch> matches) {
  // The sort is stable, so among identical records the one offered first comes first, and the j <
  // i rule below keeps it.
  std::stable_sort(matches.begin(), matches.end(), [](const Storematch &p, const Storematch &q) {
    return std::tie(p.position1, p.length1, p.position2) <
           std::tie(q.position1, q.length1, q.position2);
  });
  std::vector<Storematch> kept;
  for (Uint i = 0; i < matches.size(); i++) {
    const Storematch &q = matches[i];
    bool contained = false;
    // Every record is tested against every other, whether or not that other is kept itself.
    for (Uint j = 0; j < matches.size() && !contained; j++) {
      const Storematch &p = matches[j];
      const bool inside = p.position1 <= q.position1 &&
                          q.position1 + q.length1 <= p.position1 + p.length1 &&
                          p.position2 <= q.position2 &&
                          q.position2 + q.length2 <= p.position2 + p.length2;
      const bool identical = p.position1 == q.position1 && p.length1 == q.length1 &&
                             p.position2 == q.position2 && p.length2 == q.length2;
      // A strictly contained record goes whatever its place. Of identical records, only one
      // earlier in the sorted order removes a later one, so exactly one copy stays.
      if (j != i && inside && (!identical || j < i)) {
        contained = true;
      }
    }
    if (!contained) {
      kept.push_back(q);
    }
  }
  return kept;
}

std::vector<Storematch> randommatches(Randomsource *rand, Uint count) {
  std::vector<Storematch> matches;
  for (Uint i = 0; i < count; i++) {
    const Uint length = 5 + rand->next(20);
    const Uint position1 = rand->next(200);
    const Sint distance = (Sint)rand->next(5) - 2;
    // position2 is always past position1, and the second length grows only for a positive
    // distance. About one in four records is palindromic.
    matches.push_back(makematch(i, position1, length, position1 + 1 + rand->next(100),
                                length + (distance > 0 ? rand->next(3) : 0), distance,
                                (double)(1 + rand->next(50)) * 1e-6,
                                rand->next(4) == 0 ? FLAGPALINDROMIC : 0));
  }
  return matches;
}

TEST_F(Finalmatch, ContainmentRemovalAgreesWithNaive) {
  // The table wraps arrays owned by the test, and removal rearranges them in place.
  ArrayStorematch table{nullptr, 0, 0};
  Storematch pair[] = {makematch(0, 10, 5, 100, 5, 0, 0.0), makematch(1, 11, 3, 101, 3, 0, 0.0)};
  table.records = pair;
  table.count = 2;
  // (11, 3) ends at 14, which is inside (10, 5) ending at 15, and 101 + 3 = 104 lies inside 100 +
  // 5 = 105, so the inner record goes and id 0 stays.
  EXPECT_EQ(removecontainedmatches(&table), (Uint)1);
  EXPECT_EQ(table.count, (Uint)1);
  EXPECT_EQ(table.records[0].idnumber, (Uint)0);
  Storematch twins[] = {makematch(0, 10, 5, 100, 5, 0, 0.0), makematch(0, 10, 5, 100, 5, 0, 0.0)};
  table.records = twins;
  table.count = 2;
  EXPECT_EQ(removecontainedmatches(&table), (Uint)1);
  table.count = 0;
  // An empty table removes nothing.
  EXPECT_EQ(removecontainedmatches(&table), (Uint)0);
  Randomsource rand(99);
  for (Uint round = 0; round < 50; round++) {
    std::vector<Storematch> matches = randommatches(&rand, 1 + rand.next(60));
    // Five duplicated records exercise the identical-records rule.
    for (Uint k = 0; k < 5; k++) {  // identical records
      matches.push_back(matches[rand.next(matches.size())]);
    }
    const std::vector<Storematch> expected = naiveremovecontained(matches);
    table.records = matches.data();
    table.count = matches.size();
    const Uint removed = removecontainedmatches(&table);
    ASSERT_EQ(table.count, expected.size()) << "round " << round;
    // The return value is the number of records removed.
    EXPECT_EQ(removed, matches.size() - expected.size());
    for (Uint i = 0; i < expected.size(); i++) {
      EXPECT_TRUE(samematch(table.records[i], expected[i])) << "round " << round << " " << i;
    }
  }
}

TEST_F(Finalmatch, SortModeKeywordsAndHelp) {
  EXPECT_EQ(getsortmode("la"), 0);
  EXPECT_EQ(getsortmode("idd"), 11);
  // Keywords match exactly: upper case and a bare prefix are both refused.
  EXPECT_EQ(getsortmode("LA"), -1);
  EXPECT_EQ(getsortmode("l"), -1);
  EXPECT_EQ(numofsortmodes(), (Uint)12);
  // The keywords are listed in mode-number order, so "la" is 0 and "idd" is 11.
  EXPECT_STREQ(sortmodekeywords(), "la, ld, ia, id, ja, jd, ea, ed, sa, sd, ida, idd");
  EXPECT_STREQ(sortmodehelp(),
               "sort the matches, additional argument is mode\n"
               "la: ascending order of length\n"
               "ld: descending order of length\n"
               "ia: ascending order of first position\n"
               "id: descending order of first position\n"
               "ja: ascending order of second position\n"
               "jd: descending order of second position\n"
               "ea: ascending order of Evalue\n"
               "ed: descending order of Evalue\n"
               "sa: ascending order of score\n"
               "sd: descending order of score\n"
               "ida: ascending order of identity\n"
               "idd: descending order of identity");
}

TEST_F(Finalmatch, SortModesAreStableTotalOrders) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<Storematch> matches = {
      makematch(0, 5, 20, 50, 20, -5, nan),  makematch(1, 3, 15, 40, 15, 0, 1e-3),
      makematch(2, 5, 20, 30, 20, 5, 1e-9),  makematch(3, 1, 20, 60, 20, 0, nan),
      makematch(4, 9, 15, 70, 15, 0, 1e-3),
  };
  auto order = [&](Uint mode) {
    std::vector<Storematch> sorted = matches;
    sortmatchesbymode(sorted.data(), sorted.size(), mode);
    std::vector<Uint> ids;
    for (const Storematch &m : sorted) {
      ids.push_back(m.idnumber);
    }
    return ids;
  };
  // Length ascending: the 15-long records 1 and 4 come first, and ties keep their input order,
  // showing the sort is stable.
  EXPECT_EQ(order(0), (std::vector<Uint>{1, 4, 0, 2, 3}));
  EXPECT_EQ(order(1), (std::vector<Uint>{0, 2, 3, 1, 4}));
  // First positions are 5, 3, 5, 1 and 9, so 3, 1, 0, 2, 4, with 0 before 2 on the tie.
  EXPECT_EQ(order(2), (std::vector<Uint>{3, 1, 0, 2, 4}));
  EXPECT_EQ(order(3), (std::vector<Uint>{4, 0, 2, 1, 3}));
  // Second positions are 50, 40, 30, 60 and 70.
  EXPECT_EQ(order(4), (std::vector<Uint>{2, 1, 0, 3, 4}));
  EXPECT_EQ(order(5), (std::vector<Uint>{4, 3, 0, 1, 2}));
  // Evalues are NaN, 1e-3, 1e-9, NaN and 1e-3. In both directions the records with NaN go to the
  // end, in input order.
  EXPECT_EQ(order(6), (std::vector<Uint>{2, 1, 4, 0, 3})) << "not-a-number last";
  EXPECT_EQ(order(7), (std::vector<Uint>{1, 4, 2, 0, 3})) << "not-a-number last";
  // scores: -25, 30, 25, 40, 30; absolute values 25, 30, 25, 40, 30.
  EXPECT_EQ(order(8), (std::vector<Uint>{0, 2, 1, 4, 3}));
  EXPECT_EQ(order(9), (std::vector<Uint>{3, 1, 4, 0, 2}));
  // identities: 75, 100, 75, 100, 100.
  EXPECT_EQ(order(10), (std::vector<Uint>{0, 2, 1, 3, 4}));
  EXPECT_EQ(order(11), (std::vector<Uint>{1, 3, 4, 0, 2}));
  const Storematchcompare scoreasc = sortmodecomparator(8);
  Storematch hamming = makematch(0, 0, 20, 0, 20, -0, 0.0);
  hamming.distance = -10;  // score -10
  Storematch exact = makematch(1, 0, 15, 0, 15, 0, 0.0);  // score 30
  // An absolute value of 10 against 30 puts the Hamming match first, so the comparator returns a
  // negative value.
  EXPECT_LT(scoreasc(&hamming, &exact), 0);
  // Mode 12 is one past the last mode, so it has no comparator, and sorting with it ends the
  // process.
  EXPECT_EQ(sortmodecomparator(12), nullptr);
  EXPECT_EXIT(sortmatchesbymode(matches.data(), matches.size(), 12), ::testing::ExitedWithCode(1),
              "sortmode = 12 not allowed");
}

TEST_F(Finalmatch, GroupingBySequencePairAndDiagonal) {
  std::vector<Storematch> matches;
  const Uint pairs[][2] = {{2, 1}, {0, 5}, {2, 0}, {0, 5}};
  for (Uint i = 0; i < 4; i++) {
    Storematch m = makematch(i, i, 1, i + 10, 1, 0, 0.0);
    m.seqnum1 = pairs[i][0];
    m.seqnum2 = pairs[i][1];
    matches.push_back(m);
  }
  Uint order[4];
  // Sorting by (seqnum1, seqnum2) gives (0,5), (0,5), (2,0), (2,1). The equal pairs keep indices 1
  // before 3.
  sortmatchesbyseqnum(order, matches.data(), 4, 3);
  EXPECT_EQ(std::vector<Uint>(order, order + 4), (std::vector<Uint>{1, 3, 2, 0}));
  std::vector<Storematch> diagonal = {makematch(0, 10, 5, 15, 5, 0, 0.0),
                                      makematch(1, 10, 5, 20, 5, 0, 0.0),
                                      makematch(2, 1, 5, 6, 5, 0, 0.0)};
  // Both pointers are inclusive, so all three records are sorted. Id 1 has position2 - position1 =
  // 10 and comes first, then ids 2 and 0 with 5 each, in ascending first position 1 then 10.
  sortmatchesbydiagonal(&diagonal[0], &diagonal[2]);
  EXPECT_EQ(diagonal[0].idnumber, (Uint)1);
  EXPECT_EQ(diagonal[1].idnumber, (Uint)2);
  EXPECT_EQ(diagonal[2].idnumber, (Uint)0);
  // Records 3 and 4 share both start positions and differ only in length, which the diagonal sort
  // cannot order, so the process exits.
  diagonal[2] = makematch(3, 16, 5, 20, 5, 0, 0.0);
  diagonal[1] = makematch(4, 16, 3, 20, 3, 0, 0.0);
  EXPECT_EXIT(sortmatchesbydiagonal(&diagonal[0], &diagonal[2]), ::testing::ExitedWithCode(1),
              "uncomparable matches \\(16,20\\) and \\(16,20\\)");
}

// ---------------------------------------------------------------- best matches

bool betterthan(const Storematch &a, const Storematch &b) {
  std::vector<Storematch> pair = {a, b};
  // a counts as better when comparebestmatches gives a positive result for index 0 against index
  // 1.
  return comparebestmatches(0, 1, pair.data()) > 0;
}

TEST_F(Finalmatch, BestMatchesInEverySortModeAgreeWithSortingAllMatches) {
  Randomsource rand(4242);
  for (Uint round = 0; round < 24; round++) {
    std::vector<Storematch> all = randommatches(&rand, 20 + rand.next(200));
    const Uint bestcount = 1 + rand.next(40);
    // Taking round % 13 covers every mode plus NUMOFSORTMODES, for which the store is shown best
    // first with no containment removal.
    const Uint sortmode = round % 13;
    // Expected: the distinct best (first offered of equal keys), best first, the top
    // bestcount, then containment removal and the stable sort of the mode.
    std::vector<Storematch> distinct;
    for (const Storematch &m : all) {
      bool seen = false;
      for (const Storematch &d : distinct) {
        // Two records have equal keys when neither is better, and only the first one offered is
        // kept.
        seen = seen || (!betterthan(m, d) && !betterthan(d, m));
      }
      if (!seen) {
        distinct.push_back(m);
      }
    }
    std::stable_sort(distinct.begin(), distinct.end(), betterthan);
    distinct.resize(std::min<Uint>(bestcount, distinct.size()));
    std::vector<Storematch> expected = distinct;
    if (sortmode != NUMOFSORTMODES) {
      expected = naiveremovecontained(distinct);
      // naiveremovecontained already returns records ordered by position1 first, so a stable sort
      // by first position would leave them unchanged.
      if (sortmode != 2) {
        sortmatchesbymode(expected.data(), expected.size(), sortmode);
      }
    }
    Bestmatchstore store;
    initbestmatches(&store, bestcount);
    for (const Storematch &m : all) {
      ASSERT_EQ(addbestmatch(&store, &m), 0);
      // The store never holds more than bestcount + 1 records.
      EXPECT_LE(store.count, bestcount + 1);
    }
    std::vector<Storematch> shown;
    handedon = &shown;
    failingafter = -1;
    Processmatchinfo processmatchinfo{nullptr, collectstorematch, nullptr};
    ASSERT_EQ(showbestmatches(nullptr, nullptr, &store, sortmode, &processmatchinfo, nullptr), 0);
    ASSERT_EQ(shown.size(), expected.size()) << "round " << round << " mode " << sortmode;
    for (Uint i = 0; i < expected.size(); i++) {
      EXPECT_TRUE(samematch(shown[i], expected[i]))
          << "round " << round << " mode " << sortmode << " record " << i;
    }
    ArrayStorematch table;
    getbestmatchtable(&table, &store);
    // The table holds the best records before containment removal, so its count is the size of the
    // truncated distinct list.
    EXPECT_EQ(table.count, distinct.size());
    freebestmatches(&store);
  }
}

TEST_F(Finalmatch, BestStoreHoldsDistinctMatchesAndReportsFailures) {
  Bestmatchstore store;
  initbestmatches(&store, 3);
  for (Uint i = 0; i < 10; i++) {
    // four of the ten agree in every compared field
    const Storematch m = i < 4 ? makematch(i, 7, 20, 70, 20, 0, 1e-8)
                               : makematch(i, i, 20, 100 + i, 20, 0, 1e-6 * (double)i);
    ASSERT_EQ(addbestmatch(&store, &m), 0);
  }
  std::vector<Storematch> shown;
  handedon = &shown;
  Processmatchinfo processmatchinfo{nullptr, collectstorematch, nullptr};
  ASSERT_EQ(showbestmatches(nullptr, nullptr, &store, NUMOFSORTMODES, &processmatchinfo, nullptr),
            0);
  ASSERT_EQ(shown.size(), (Uint)3);
  EXPECT_EQ(shown[0].idnumber, (Uint)0);
  EXPECT_EQ(shown[1].idnumber, (Uint)4);
  EXPECT_EQ(shown[2].idnumber, (Uint)5);
  shown.clear();
  failingafter = 1;
  // A failure from the process-match function when shown best first gives -1.
  EXPECT_EQ(showbestmatches(nullptr, nullptr, &store, NUMOFSORTMODES, &processmatchinfo, nullptr),
            -1);
  shown.clear();
  // The same failure after sorting by a mode gives -2.
  EXPECT_EQ(showbestmatches(nullptr, nullptr, &store, 0, &processmatchinfo, nullptr), -2);
  failingafter = -1;
  EXPECT_LE(store.allocated, (Uint)4);  // never more than N + 1 records
  freebestmatches(&store);
  // A huge N allocates only as matches arrive, doubling.
  for (Uint bestcount : {(Uint)100, (Uint)1 << 62, UINT64_MAX}) {
    Bestmatchstore large;
    initbestmatches(&large, bestcount);
    // Nothing is allocated until the first match arrives.
    EXPECT_EQ(large.allocated, (Uint)0);
    for (Uint i = 0; i < 300; i++) {
      const Storematch m = makematch(i, i, 20, 1000 + i, 20, 0, 1e-6 * (double)(i + 1));
      ASSERT_EQ(addbestmatch(&large, &m), 0);
    }
    EXPECT_EQ(large.count, bestcount == 100 ? (Uint)101 : (Uint)300);
    // With N = 100 the store holds N + 1 = 101 records. With a larger N, doubling reaches 512 for
    // 300 matches.
    EXPECT_EQ(large.allocated, bestcount == 100 ? (Uint)101 : (Uint)512);
    freebestmatches(&large);
  }
}

}  // namespace
