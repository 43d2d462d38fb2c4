// The self-comparison driver and its reporter: pair ordering, the database/query split of an
// index with query files, the dispatch on alphabet size and the refusals with their messages.
#include "search_testutil.h"

#include "distribution.h"
#include "matchinfo.h"

using namespace searchtest;

namespace {

// Tests the self-comparison searches (maximal pairs, supermaximal repeats, maximal unique matches,
// tandem repeats) and the reporter that turns query hits into matches, mostly by comparing sorted
// results with brute-force lists over the index codes. Matches reach the tests through the handler
// collectfoundmatch, which appends to whatever vector the global pointer collected names, so each
// search that uses it must be preceded by setting collected. runselfsearch wraps findselfmatches,
// checks the fields that every exact self match must carry and reduces each match to a sorted
// (position1, position2, length) Pair. The fixture's TearDown requires that every allocation from
// the library's allocator be freed by the end of each test.
std::vector<Foundmatch> *collected = nullptr;

// Copies the match into *collected and returns 0 so the search goes on; collected must point at a
// live vector, or this writes through a null or dangling pointer.
Sint collectfoundmatch(Matchinfo *, Foundmatch *match) {
  collected->push_back(*match);
  return 0;
}

// Sets a message and returns -7; the tests expect findselfmatches to turn this into -4 and
// processquerymatch into -2, so the handler's own code is not passed through, only its message.
Sint refusefoundmatch(Matchinfo *, Foundmatch *) {
  ERRORMSG("handler refused the match");
  return -7;
}

// Returns an empty vector when the search refuses, and the refusal code goes through retcode
// either way; length is the minimum repeat length given to exactparams.
std::vector<Pair> runselfsearch(Uint kind, Testindex *index, Uint length, Sint *retcode) {
  std::vector<Foundmatch> matches;
  collected = &matches;
  const Matchparams params = exactparams(length);
  *retcode = findselfmatches(kind, &index->vt, &params, 1, false, false, nullptr, nullptr, 1,
                             collectfoundmatch, nullptr, false);
  std::vector<Pair> pairs;
  for (const Foundmatch &match : matches) {
    // Self matches are reported with the earlier occurrence first and no edits, so both lengths
    // agree and the distance is zero.
    EXPECT_LT(match.position1, match.position2);
    EXPECT_EQ(match.length1, match.length2);
    EXPECT_EQ(match.flags, (Uint)0);
    EXPECT_EQ(match.distance, 0);
    // Every self match is expected to carry the number of sequences as its second sequence number
    // rather than the index of a real sequence.
    EXPECT_EQ(match.seqnum2, index->vt.multiseq.numofsequences);
    pairs.emplace_back(match.position1, match.position2, match.length1);
  }
  // Sorting makes the comparison independent of the order in which the search reports pairs.
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

class Selfmatches : public ::testing::Test {
 protected:
  // Any test that gets a Distribution back must FREESPACE its counts, or this check fails.
  void TearDown() override { EXPECT_EQ(getspacecurrent(), (Uint)0); }
};

TEST_F(Selfmatches, RepeatAtTheStartIsOneMaximalPair) {
  Testindex index({">s\nacgtacgt\n"}, Alphakind::dna);
  ASSERT_TRUE(index.built);
  Sint retcode;
  // acgt at 0 and 4 is preceded by the text start and by t, and followed by t and by the text end,
  // so it is both left and right maximal.
  EXPECT_EQ(runselfsearch(SELFMAXPAIRS, &index, 4, &retcode),
            (std::vector<Pair>{Pair(0, 4, 4)}));
  EXPECT_EQ(retcode, 0);
}

TEST_F(Selfmatches, SameLeftSymbolIsNotLeftMaximal) {
  // gacgtt and gacgaa: acg is preceded by g in both, so only gacg is a maximal pair.
  Testindex index({">s\ngacgttgacgaa\n"}, Alphakind::dna);
  ASSERT_TRUE(index.built);
  Sint retcode;
  EXPECT_EQ(runselfsearch(SELFMAXPAIRS, &index, 3, &retcode),
            (std::vector<Pair>{Pair(0, 6, 4)}));
}

TEST_F(Selfmatches, SeparatorsAndWildcardsAreDistinctLeftSymbols) {
  Testindex index({">a\nacgtac\n>b\nacgtag\n>c\nnacgtat\n"}, Alphakind::dna);
  ASSERT_TRUE(index.built);
  Sint retcode;
  // acgta at 0, 7 (after a separator) and 15 (after a wildcard): three maximal pairs.
  EXPECT_EQ(runselfsearch(SELFMAXPAIRS, &index, 5, &retcode),
            (std::vector<Pair>{Pair(0, 7, 5), Pair(0, 15, 5), Pair(7, 15, 5)}));
}

TEST_F(Selfmatches, SearchLengthZeroReportsNoEmptyRepeats) {
  Testindex index({">s\nacgtacgt\n"}, Alphakind::dna);
  ASSERT_TRUE(index.built);
  std::vector<Pair> pairs;
  // A minimum length of 0 must behave like 1: no pair is empty, and the result equals the
  // brute-force list for length 1.
  ASSERT_EQ(findmaxpairs(&index.vt, 0, &pairs, collectpair), 0);
  for (const Pair &pair : pairs) {
    EXPECT_GE(std::get<2>(pair), (Uint)1);
  }
  std::sort(pairs.begin(), pairs.end());
  EXPECT_EQ(pairs, brutemaxpairs(index.codes(), 4, 1));
  pairs.clear();
  // Passing nullptr as the third argument of findsupermax is accepted here; its pairs must also
  // all be non-empty.
  ASSERT_EQ(findsupermax(&index.vt, 0, nullptr, &pairs, collectpair), 0);
  for (const Pair &pair : pairs) {
    EXPECT_GE(std::get<2>(pair), (Uint)1);
  }
}

TEST_F(Selfmatches, QueryPartKeepsOnlyPairsAcrossTheParts) {
  Randomsource rand(17);
  const std::string piece = randomsequence(&rand, "acgt", 40, 0, 0, "acgt");
  const std::string db = randomsequence(&rand, "acgt", 300, 0, 0, "acgt") + piece +
                         randomsequence(&rand, "acgt", 100, 0, 0, "acgt") + piece;
  const std::string query = randomsequence(&rand, "acgt", 200, 0, 0, "acgt") + piece +
                            randomsequence(&rand, "acgt", 50, 0, 0, "acgt") + piece;
  // Positions below databaselength lie in the db record and those above it in q1 and q2; the
  // position equal to it is the boundary between the two parts.
  Testindex index({fastarecord("db", db), fastarecord("q1", query.substr(0, 150)) +
                                              fastarecord("q2", query.substr(150))},
                  Alphakind::dna, 1);
  ASSERT_TRUE(index.built);
  const Uint databaselength = getdatabaselength(&index.vt.multiseq);
  EXPECT_EQ(databaselength, db.size());
  // The 40-symbol piece occurs twice in db and twice in the query, so both lengths 12 and 30 leave
  // at least one pair across the parts, which the check at 113 requires.
  for (Uint length : {(Uint)12, (Uint)30}) {
    std::vector<Pair> expected;
    for (const Pair &pair : brutemaxpairs(index.codes(), 4, length)) {
      // Pairs inside db or inside the query part are dropped; only those with one occurrence on
      // each side remain.
      if (std::get<0>(pair) < databaselength && databaselength < std::get<1>(pair)) {
        expected.push_back(pair);
      }
    }
    EXPECT_FALSE(expected.empty());
    Sint retcode;
    EXPECT_EQ(runselfsearch(SELFMAXPAIRS, &index, length, &retcode), expected);
    EXPECT_EQ(retcode, 0);
    // countmaxpairs allocates counts itself; used is the number of slots, and their sum must equal
    // the number of pairs the search reports.
    Distribution distribution{nullptr, 0, 0};
    ASSERT_EQ(countmaxpairs(&index.vt, length, &distribution), 0);
    Uint counted = 0;
    for (Uint value = 0; value < distribution.used; value++) {
      counted += distribution.counts[value];
    }
    EXPECT_EQ(counted, expected.size());
    FREESPACE(distribution.counts);
  }
  // The matcher opens such an index with its suffix table for counting; a caller that opened it
  // without the table gets a message instead of a read of the missing table.
  Uint *suftab = index.vt.suftab;
  index.vt.suftab = nullptr;
  Distribution distribution{nullptr, 0, 0};
  EXPECT_EQ(countmaxpairs(&index.vt, 12, &distribution), -1);
  EXPECT_STREQ(errormessagebuffer(),
               "counting the repeats of an index with query sequences requires its suffix table");
  index.vt.suftab = suftab;
  FREESPACE(distribution.counts);
  Sint retcode;
  // Supermaximal search is refused with -3 on an index that has a query part.
  runselfsearch(SELFSUPERMAX, &index, 12, &retcode);
  EXPECT_EQ(retcode, -3);
  EXPECT_STREQ(errormessagebuffer(), "supermaximal repeat search does not allow query files in index");
}

TEST_F(Selfmatches, RefusalsAndTheirMessages) {
  Sint retcode;
  {
    Testindex index({">s\na\n"}, Alphakind::dna);
    ASSERT_TRUE(index.built);
    // A text of one symbol is refused with -2 before any search.
    runselfsearch(SELFMAXPAIRS, &index, 1, &retcode);
    EXPECT_EQ(retcode, -2);
    EXPECT_STREQ(errormessagebuffer(), "repeat search requires a sequence of length >= 2");
  }
  Testindex index({">s\nacgtacgtacgt\n"}, Alphakind::dna);
  ASSERT_TRUE(index.built);
  // Without a query part, the unique-match search is refused with -3.
  runselfsearch(SELFMUM, &index, 4, &retcode);
  EXPECT_EQ(retcode, -3);
  EXPECT_STREQ(errormessagebuffer(),
               "search for maximal unique matches requires at least one query file");
  std::vector<Foundmatch> matches;
  collected = &matches;
  Matchparams params = exactparams(4);
  // A handler that fails stops the search, which returns -4 and keeps the handler's message.
  EXPECT_EQ(findselfmatches(SELFMAXPAIRS, &index.vt, &params, 1, false, false, nullptr, nullptr,
                            1, refusefoundmatch, nullptr, false),
            -4);
  EXPECT_STREQ(errormessagebuffer(), "handler refused the match");

  // With the longest-suffix record marked undefined, findsupermax refuses; the flag is restored
  // before the next check.
  index.vt.longest.defined = 0;
  std::vector<Pair> pairs;
  EXPECT_EQ(findsupermax(&index.vt, 4, nullptr, &pairs, collectpair), -1);
  EXPECT_STREQ(errormessagebuffer(), "findsupermax: longest not defined");
  index.vt.longest.defined = 1;

  const Uint mapsize = index.vt.alpha.mapsize;
  // A mapsize of 0 makes all three walks refuse with the same message and leaves pairs untouched.
  index.vt.alpha.mapsize = 0;
  Distribution distribution{nullptr, 0, 0};
  EXPECT_EQ(findmaxpairs(&index.vt, 4, &pairs, collectpair), -1);
  EXPECT_STREQ(errormessagebuffer(), "alphabet transformation required");
  EXPECT_EQ(countmaxpairs(&index.vt, 4, &distribution), -1);
  EXPECT_STREQ(errormessagebuffer(), "alphabet transformation required");
  EXPECT_EQ(findsupermax(&index.vt, 4, nullptr, &pairs, collectpair), -1);
  EXPECT_STREQ(errormessagebuffer(), "alphabet transformation required");
  EXPECT_TRUE(pairs.empty());
  // The reported alphabet size is mapsize minus one, so 68 gives size 67, one past the maximum of
  // 66, while mapsize 67 is accepted and findmaxpairs runs.
  index.vt.alpha.mapsize = 68;
  EXPECT_EQ(findmaxpairs(&index.vt, 4, &pairs, collectpair), -1);
  EXPECT_STREQ(errormessagebuffer(), "alphabet size 67 too large: maximum is 66");
  EXPECT_EQ(countmaxpairs(&index.vt, 4, &distribution), -1);
  EXPECT_STREQ(errormessagebuffer(), "alphabet size 67 too large: maximum is 66");
  index.vt.alpha.mapsize = 67;
  EXPECT_EQ(findmaxpairs(&index.vt, 4, &pairs, collectpair), 0);
  index.vt.alpha.mapsize = mapsize;
  // None of the refused countmaxpairs calls allocated counts, so nothing is left to free.
  EXPECT_EQ(distribution.counts, nullptr);
}

// The refusals that the kind and the index decide are made by checkselfmatches and
// checktandemrepeats alone, so that a caller can make them before it writes anything: each
// refuses what the search refuses, with the same message, and accepts what the search runs.
TEST_F(Selfmatches, ChecksRefuseWhatTheSearchesRefuse) {
  Testindex tiny({">s\na\n"}, Alphakind::dna);
  Testindex plain({">s\nacgtacgtacgt\n"}, Alphakind::dna);
  // The three indexes cover a one-symbol text, a plain text and an index with a query part.
  Testindex withqueries({">db\nacgtacgtac\n", ">q\ncgtacgtacg\n"}, Alphakind::dna, 1);
  ASSERT_TRUE(tiny.built && plain.built && withqueries.built);
  for (Testindex *index : {&tiny, &plain, &withqueries}) {
    for (Uint kind : {SELFSUPERMAX, SELFMUM, SELFMAXPAIRS}) {
      const Sint checked = checkselfmatches(kind, &index->vt);
      const std::string checkmessage = checked == 0 ? "" : errormessagebuffer();
      Sint searched;
      runselfsearch(kind, index, 4, &searched);
      // Each refusal code of the search is one below the check's code: -1 becomes -2, -2 becomes
      // -3, and later -3 becomes -4; an accepted check must let the search return 0.
      EXPECT_EQ(checked == 0 ? 0 : checked - 1, searched) << kind;
      if (checked != 0) {
        EXPECT_EQ(checkmessage, errormessagebuffer()) << kind;
      }
    }
    const Sint checked = checktandemrepeats(&index->vt);
    const std::string checkmessage = checked == 0 ? "" : errormessagebuffer();
    std::vector<Foundmatch> matches;
    collected = &matches;
    const Matchparams params = exactparams(2);
    const Sint searched = findtandemrepeats(&index->vt, &params, 1, false, false, nullptr,
                                            nullptr, collectfoundmatch, nullptr, false);
    // The tandem check returns -1 exactly when the search does; a refused search reports no
    // matches.
    EXPECT_EQ(checked, searched == -1 ? -1 : 0);
    if (checked != 0) {
      EXPECT_EQ(checkmessage, errormessagebuffer());
      EXPECT_TRUE(matches.empty());
    }
  }
  // Unique matches are accepted on an index with queries, while tandem repeats are refused there.
  EXPECT_EQ(checkselfmatches(SELFMUM, &withqueries.vt), 0);
  EXPECT_EQ(checktandemrepeats(&withqueries.vt), -1);
  EXPECT_STREQ(errormessagebuffer(), "tandem repeat search does not allow query files in index");
  // The alphabet of maximal pairs.
  const Uint mapsize = plain.vt.alpha.mapsize;
  plain.vt.alpha.mapsize = 68;
  // Only the maximal-pair kind checks the alphabet size: the search then fails with -4 and no
  // pairs, and supermaximal repeats are accepted with the same mapsize.
  EXPECT_EQ(checkselfmatches(SELFMAXPAIRS, &plain.vt), -3);
  EXPECT_STREQ(errormessagebuffer(), "alphabet size 67 too large: maximum is 66");
  Sint searched;
  EXPECT_TRUE(runselfsearch(SELFMAXPAIRS, &plain, 4, &searched).empty());
  EXPECT_EQ(searched, -4);
  EXPECT_STREQ(errormessagebuffer(), "alphabet size 67 too large: maximum is 66");
  EXPECT_EQ(checkselfmatches(SELFSUPERMAX, &plain.vt), 0);
  plain.vt.alpha.mapsize = mapsize;
}

TEST_F(Selfmatches, RawTextCountsEveryByteAsRegular) {
  // A raw-text index has no wildcard class: all of its mapsize codes are regular symbols, so
  // the symbol with the largest code is a left character like any other.
  Testindex index({">s\nzabxzabyqzabq\n"}, Alphakind::raw);
  ASSERT_TRUE(index.built);
  // With no wildcard class, the walk counts every one of the mapsize codes as a symbol.
  EXPECT_EQ(numofcharsvirtualtree(&index.vt), index.vt.alpha.mapsize);
  std::vector<Pair> pairs;
  ASSERT_EQ(findmaxpairs(&index.vt, 2, &pairs, collectpair), 0);
  std::sort(pairs.begin(), pairs.end());
  EXPECT_EQ(pairs, brutemaxpairs(index.codes(), index.vt.alpha.mapsize, 2));
  // ab at 1 and 5 is preceded by z, the largest code, twice: only zab is a maximal pair there.
  EXPECT_EQ(std::count(pairs.begin(), pairs.end(), Pair(1, 5, 2)), 0);
  EXPECT_EQ(std::count(pairs.begin(), pairs.end(), Pair(0, 4, 3)), 1);
  pairs.clear();
  ASSERT_EQ(findsupermax(&index.vt, 2, nullptr, &pairs, collectpair), 0);
  std::sort(pairs.begin(), pairs.end());
  // Supermaximal repeats are checked against the brute force with the same symbol count.
  EXPECT_EQ(pairs, brutesupermax(index.codes(), index.vt.alpha.mapsize, 2));
}

TEST_F(Selfmatches, DeepNestingGrowsTheWalkStack) {
  // A run of one symbol nests an lcp-interval per length: deeper than the inline stack.
  const std::string run(1400, 'a');
  Testindex index({fastarecord("run", run)}, Alphakind::dna);
  ASSERT_TRUE(index.built);
  Distribution distribution{nullptr, 0, 0};
  ASSERT_EQ(countmaxpairs(&index.vt, 1000, &distribution), 0);
  Uint counted = 0;
  for (Uint value = 0; value < distribution.used; value++) {
    counted += distribution.counts[value];
  }
  // Maximal pairs of length >= 1000 in a^1400: (i, j) with i = 0 and 1 <= j <= 400.
  EXPECT_EQ(counted, (Uint)400);
  FREESPACE(distribution.counts);
  std::vector<Pair> pairs;
  ASSERT_EQ(findmaxpairs(&index.vt, 1000, &pairs, collectpair), 0);
  EXPECT_EQ(pairs.size(), (Uint)400);
  for (const Pair &pair : pairs) {
    EXPECT_EQ(std::get<0>(pair), (Uint)0);
    // Only i = 0 has a distinct left context (the text start), and the match at j reaches the text
    // end, so its length is 1400 - j.
    EXPECT_EQ(std::get<2>(pair), 1400 - std::get<1>(pair));
  }
}

TEST_F(Selfmatches, QueryReporterBuildsQueryMatches) {
  Testindex index({">s\nacgtacgtacgt\n"}, Alphakind::dna);
  Testindex queries({">q0\nacgt\n>q1\nttttt\n>q2\nggggacgt\n>q3\nacgtacgtacgtaaaa\n"},
                    Alphakind::dna);
  ASSERT_TRUE(index.built && queries.built);
  // The reporter looks up query positions in this second index's sequences, whose lengths are 4,
  // 5, 8 and 16.
  Queryinfo queryinfo{&queries.vt.multiseq, 0, nullptr};
  Matchparams params = exactparams(4);
  struct Flagcase {
    bool selfviaquery;
    int32_t direction;
    Uint flags;
  };
  // Without selfviaquery a match is marked as a query match, with it as a self-palindromic one;
  // the palindromic direction adds FLAGPALINDROMIC in both cases.
  const Flagcase cases[] = {{false, DIRECTIONDIRECT, FLAGQUERY},
                            {false, DIRECTIONPALINDROMIC, FLAGQUERY | FLAGPALINDROMIC},
                            {true, DIRECTIONDIRECT, FLAGSELFPALINDROMIC},
                            {true, DIRECTIONPALINDROMIC, FLAGSELFPALINDROMIC | FLAGPALINDROMIC}};
  for (const Flagcase &c : cases) {
    std::vector<Foundmatch> matches;
    collected = &matches;
    Matchinfo matchinfo;
    // Zeroing first means any field initmatchinfo does not set starts as zero rather than as stack
    // garbage.
    memset(&matchinfo, 0, sizeof matchinfo);
    initmatchinfo(&matchinfo, &index.vt, &queryinfo, &params, 1, false, c.selfviaquery, nullptr,
                  0, nullptr, c.direction, false, collectfoundmatch, nullptr, false);
    // Arguments are length 6, database position 2, query sequence 3 and position 10 within it; the
    // sequence number and relative position are turned into an absolute query position.
    ASSERT_EQ(processquerymatch(&matchinfo, 6, 2, 3, 10), 0);
    ASSERT_EQ(matches.size(), (Uint)1);
    const Foundmatch &m = matches[0];
    EXPECT_EQ(m.flags, c.flags);
    EXPECT_EQ(m.position1, (Uint)2);
    EXPECT_EQ(m.position2, (Uint)(5 + 6 + 9 + 10));  // start of sequence 3 plus 10
    EXPECT_EQ(m.seqnum2, (Uint)3);
    EXPECT_EQ(m.relpos2, (Uint)10);
    EXPECT_EQ(m.length1, (Uint)6);
    EXPECT_EQ(m.length2, (Uint)6);
    // Sequence numbers run from 0 to 3 here, so 4 is refused with -1 and a message naming the
    // count.
    EXPECT_EQ(processquerymatch(&matchinfo, 6, 2, 4, 0), -1);
    EXPECT_STREQ(errormessagebuffer(), "unit 4 does not exist: maximal number of units is 4");
    matchinfo.finalhandler = refusefoundmatch;
    // With the refusing handler, processquerymatch returns -2 instead of the handler's -7.
    EXPECT_EQ(processquerymatch(&matchinfo, 6, 2, 1, 0), -2);
  }
}

}  // namespace

namespace {

// Counts per length of a list of pairs.
std::map<Uint, Uint> pairlengths(const std::vector<Pair> &pairs) {
  // Maps each length to how many pairs have it, in the form the Distribution counts are compared
  // in.
  std::map<Uint, Uint> counts;
  for (const Pair &pair : pairs) {
    counts[std::get<2>(pair)]++;
  }
  return counts;
}

}  // namespace

TEST_F(Selfmatches, WildcardsAndSeparatorsAtTheEndsOfSequences) {
  // Repeats that touch the start or the end of a sequence, wildcards at both ends, a sequence
  // that is one wildcard, runs of one symbol, and a repeat reaching the end of the text.
  struct Textcase {
    const char *fasta;
    Alphakind kind;
  };
  // Every case is checked at lengths 1 to 6 against the brute-force lists; the protein and raw
  // cases use their own symbol counts.
  const Textcase textcases[] = {
      {">a\nnacgtacgtn\n>b\nnacgtacgtn\n", Alphakind::dna},
      {">a\nacgtacgt\n>b\nacgtacgt\n>c\nacgtacgt\n", Alphakind::dna},
      {">a\nnnnnacgtnnnn\n>b\nn\n>c\nacgtnacgt\n", Alphakind::dna},
      {">a\naaaaaaaaaaaaaaaaaaaa\n", Alphakind::dna},
      {">a\naaaaaaaaaanaaaaaaaaaa\n>b\naaaaa\n", Alphakind::dna},
      {">a\nacgtacgtac\n>b\ngtacgtacgt\n", Alphakind::dna},
      {">a\nXACDEFXACDEFX\n>b\nACDEF\n", Alphakind::protein},
      {">a\nabcabcabcabcabc\n", Alphakind::raw},
  };
  for (const Textcase &textcase : textcases) {
    Testindex index({textcase.fasta}, textcase.kind);
    ASSERT_TRUE(index.built);
    const Uint numofchars = numofcharsvirtualtree(&index.vt);
    const std::vector<Uchar> codes = index.codes();
    for (Uint length = 1; length <= 6; length++) {
      // numofchars is the symbol count the walk itself uses, so the brute force treats separators
      // and wildcards as the walk does.
      const std::vector<Pair> expected = brutemaxpairs(codes, numofchars, length);
      Sint retcode;
      EXPECT_EQ(runselfsearch(SELFMAXPAIRS, &index, length, &retcode), expected)
          << textcase.fasta << " -l " << length;
      EXPECT_EQ(retcode, 0);
      Distribution distribution{nullptr, 0, 0};
      ASSERT_EQ(countmaxpairs(&index.vt, length, &distribution), 0);
      std::map<Uint, Uint> counted;
      // Zero slots are skipped so that the map matches pairlengths, which has no entries for
      // absent lengths.
      for (Uint value = 0; value < distribution.used; value++) {
        if (distribution.counts[value] > 0) {
          counted[value] = distribution.counts[value];
        }
      }
      FREESPACE(distribution.counts);
      EXPECT_EQ(counted, pairlengths(expected)) << textcase.fasta << " -i -l " << length;
      // The same index and length are rechecked for supermaximal repeats, which must also return
      // 0.
      EXPECT_EQ(runselfsearch(SELFSUPERMAX, &index, length, &retcode),
                brutesupermax(codes, numofchars, length))
          << textcase.fasta << " -supermax -l " << length;
      EXPECT_EQ(retcode, 0);
    }
  }
}
