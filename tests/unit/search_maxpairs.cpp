// Maximal pairs, pair counts and supermaximal repeats of indexes built in memory, compared with
// brute force over the symbol codes on random inputs.
#include "search_testutil.h"

#include "distribution.h"
#include "matchinfo.h"

using namespace searchtest;

namespace {

struct Inputcase {
  const char *name;
  Alphakind kind;
  const char *letters;
  const char *pieceletters;  // of the planted repeats
  Uint sequences;
  Uint length;      // of each sequence
  Uint planted;     // copies of pieces planted per sequence
  Uint plantedlength;
  Uint minlength;
  bool alllengths;  // also compare at minimal length 1 (every repeated symbol)
};

const Inputcase inputcases[] = {
    {"dna", Alphakind::dna, "acgt", "acgt", 1, 500, 3, 40, 8, true},
    {"dna with wildcards", Alphakind::dna, "acgtacgtacgtacgtn", "acgt", 3, 300, 2, 30, 6, true},
    {"dna iupac wildcards", Alphakind::dna, "aaccggttaaccggttaaccggttrykmswbdhvn", "acgtn", 2, 400, 2, 25, 5, true},
    {"dna long planted", Alphakind::dna, "acgt", "acgt", 2, 1000, 2, 300, 20, false},
    {"dna planted at 255", Alphakind::dna, "acgtacgtacgtacgtacgtn", "acgt", 1, 2500, 3, 255, 200, false},
    {"dna two letters", Alphakind::dna, "at", "at", 1, 300, 0, 0, 6, true},
    {"protein", Alphakind::protein, "ACDEFGHIKLMNPQRSTVWY", "ACDEFGHIKLMNPQRSTVWY", 2, 600, 3, 40, 4, true},
    {"protein with X", Alphakind::protein, "ACDEFGHIKLMNPQRSTVWYX", "ACDEFGHIKLMNPQRSTVWY", 3, 300, 2, 20, 3, true},
    {"raw text", Alphakind::raw, "abcdefghij", "abcdefghij", 1, 1000, 3, 60, 5, false},
    {"raw text few letters", Alphakind::raw, "xyz", "xyz", 1, 800, 2, 280, 10, false},
    {"raw text 40 letters", Alphakind::raw, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN",
     "abcdefghij", 1, 900, 3, 30, 2, true},
    {"raw text 66 letters", Alphakind::raw,
     "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-*/", "abcdefghij", 1, 900,
     3, 30, 2, true},
};

std::vector<std::string> makefiles(const Inputcase &input, Uint seed) {
  Randomsource rand(seed);
  std::string fasta;
  for (Uint s = 0; s < input.sequences; s++) {
    fasta += fastarecord("seq" + std::to_string(s),
                         randomsequence(&rand, input.letters, input.length, input.planted,
                                        input.plantedlength, input.pieceletters));
  }
  return {fasta};
}

std::vector<Pair> listmaxpairs(Testindex *index, Uint minlength) {
  std::vector<Pair> pairs;
  EXPECT_EQ(findmaxpairs(&index->vt, minlength, &pairs, collectpair), 0) << errormessagebuffer();
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

std::map<Uint, Uint> countsoflengths(const std::vector<Pair> &pairs) {
  std::map<Uint, Uint> counts;
  for (const Pair &pair : pairs) {
    counts[std::get<2>(pair)]++;
  }
  return counts;
}

std::map<Uint, Uint> distributionmap(const Distribution &distribution) {
  std::map<Uint, Uint> counts;
  for (Uint value = 0; value < distribution.used; value++) {
    if (distribution.counts[value] > 0) {
      counts[value] = distribution.counts[value];
    }
  }
  return counts;
}

class Maxpairs : public ::testing::TestWithParam<Inputcase> {
 protected:
  void TearDown() override { EXPECT_EQ(getspacecurrent(), (Uint)0); }
};

TEST_P(Maxpairs, ListedCountedAndSupermaximalAgreeWithBruteForce) {
  const Inputcase &input = GetParam();
  for (Uint seed = 1; seed <= 3; seed++) {
    Testindex index(makefiles(input, seed * 7919 + input.length), input.kind);
    ASSERT_TRUE(index.built);
    const Uint numofchars = numofcharsvirtualtree(&index.vt);
    const std::vector<Uchar> codes = index.codes();
    if (input.plantedlength >= 255) {
      EXPECT_GE(index.vt.largelcpvalues, (Uint)1) << "lcp values of 255 and more are exercised";
    }
    std::vector<Uint> minlengths{input.minlength, input.minlength + 3};
    if (input.alllengths) {
      minlengths.push_back(1);
    }
    for (Uint minlength : minlengths) {
      const std::vector<Pair> expected = brutemaxpairs(codes, numofchars, minlength);
      if (minlength == input.minlength && input.planted > 0) {
        EXPECT_FALSE(expected.empty()) << input.name << ": the planted repeats must be found";
      }
      const std::vector<Pair> listed = listmaxpairs(&index, minlength);
      EXPECT_EQ(listed, expected) << input.name << " seed " << seed << " -l " << minlength;

      Distribution distribution{nullptr, 0, 0};
      EXPECT_EQ(countmaxpairs(&index.vt, minlength, &distribution), 0);
      EXPECT_EQ(distributionmap(distribution), countsoflengths(expected))
          << input.name << " seed " << seed << " -l " << minlength;
      FREESPACE(distribution.counts);

      std::vector<Pair> supermax;
      EXPECT_EQ(findsupermax(&index.vt, minlength, nullptr, &supermax, collectpair), 0);
      std::sort(supermax.begin(), supermax.end());
      EXPECT_EQ(supermax, brutesupermax(codes, numofchars, minlength))
          << input.name << " seed " << seed << " -l " << minlength;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Randominputs, Maxpairs, ::testing::ValuesIn(inputcases),
                         [](const ::testing::TestParamInfo<Inputcase> &info) {
                           std::string name = info.param.name;
                           for (char &c : name) {
                             if (!isalnum((unsigned char)c)) {
                               c = '_';
                             }
                           }
                           return name;
                         });

}  // namespace
