// Maximal pairs, pair counts and supermaximal repeats of indexes built in memory, compared with
// brute force over the symbol codes on random inputs.
#include "search_testutil.h"

#include "distribution.h"
#include "matchinfo.h"

using namespace searchtest;

namespace {

// One random-input scenario: the letters and planted pieces go to `makefiles`, and the minimal
// lengths decide which maximal pairs both tests compare.
struct Inputcase {
  const char *name;
  Alphakind kind;
  const char *letters;
  const char *pieceletters;  // of the planted repeats
  Uint sequences;
  Uint length;      // of each sequence
  Uint planted;     // copies of pieces planted per sequence
  Uint plantedlength;
  // The first minimal length tried. The first test also tries minlength + 3, and 1 when alllengths
  // is set; the order test tries this value and 1.
  Uint minlength;
  bool alllengths;  // also compare at minimal length 1 (every repeated symbol)
};

// GoogleTest shows a parameter by its name (else as a dump of its bytes).
void PrintTo(const Inputcase &input, std::ostream *out) {
  *out << input.name;
}

// Raw cases must list distinct letters, because the first test expects the alphabet size to equal
// the letter count. The "planted at 255" case gives lcp values of 255 and more, which the test
// checks through largelcpvalues.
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
    {"raw text 26 letters", Alphakind::raw, "abcdefghijklmnopqrstuvwxyz", "abcdef", 1, 900, 3,
     30, 2, true},
    {"raw text 50 letters", Alphakind::raw,
     "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWX", "abcdefghij", 1, 900, 3, 30, 2, true},
    {"raw text 66 letters", Alphakind::raw,
     "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-*/", "abcdefghij", 1, 900,
     3, 30, 2, true},
};

// Builds one Fasta text of input.sequences records named seq0, seq1 and so on, returned as a list
// holding a single file.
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

// Sorted because only the set of pairs is compared here; the reporting order is checked by
// `PairsComeInTheOrderOfTheIntervalWalk`.
std::vector<Pair> listmaxpairs(Testindex *index, Uint minlength) {
  std::vector<Pair> pairs;
  EXPECT_EQ(findmaxpairs(&index->vt, minlength, &pairs, collectpair), 0) << errormessagebuffer();
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

// A histogram of pair lengths (the third element). For example, pairs (0,5,3), (1,9,3) and (2,7,4)
// give {3: 2, 4: 1}.
std::map<Uint, Uint> countsoflengths(const std::vector<Pair> &pairs) {
  std::map<Uint, Uint> counts;
  for (const Pair &pair : pairs) {
    counts[std::get<2>(pair)]++;
  }
  return counts;
}

// Zero counts are left out so the result matches countsoflengths, whose map never holds a zero.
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
  // The space counter must be back at zero after every test, so blocks such as distribution.counts
  // have to be released inside the test.
  void TearDown() override { EXPECT_EQ(getspacecurrent(), (Uint)0); }
};

TEST_P(Maxpairs, ListedCountedAndSupermaximalAgreeWithBruteForce) {
  const Inputcase &input = GetParam();
  // Each case gets three inputs. For example, case "dna" with seed 2 is built from 2 * 7919 + 500
  // = 16338.
  for (Uint seed = 1; seed <= 3; seed++) {
    Testindex index(makefiles(input, seed * 7919 + input.length), input.kind);
    ASSERT_TRUE(index.built);
    const Uint numofchars = numofcharsvirtualtree(&index.vt);
    if (input.kind == Alphakind::raw) {
      EXPECT_EQ(numofchars, strlen(input.letters)) << "every letter of the text is regular";
    }
    const std::vector<Uchar> codes = index.codes();
    if (input.plantedlength >= 255) {
      EXPECT_GE(index.vt.largelcpvalues, (Uint)1) << "lcp values of 255 and more are exercised";
    }
    // For case "dna" this is {8, 11, 1}.
    std::vector<Uint> minlengths{input.minlength, input.minlength + 3};
    if (input.alllengths) {
      minlengths.push_back(1);
    }
    for (Uint minlength : minlengths) {
      const std::vector<Pair> expected = brutemaxpairs(codes, numofchars, minlength);
      // Guards against a vacuous comparison: with pieces planted, brute force at the case's own
      // minimal length must find some pair.
      if (minlength == input.minlength && input.planted > 0) {
        EXPECT_FALSE(expected.empty()) << input.name << ": the planted repeats must be found";
      }
      const std::vector<Pair> listed = listmaxpairs(&index, minlength);
      EXPECT_EQ(listed, expected) << input.name << " seed " << seed << " -l " << minlength;

      // Starts with no counts array. After countmaxpairs has filled the array, it is freed below
      // so that TearDown sees no space in use.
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

// The order in which maximal pairs are reported, derived independently: the lcp-interval tree
// from a naive suffix sort, each interval's children joined in row order, and the pairs of
// every join listed as the search defines them (a new leaf against the stored positions of
// each other regular left symbol ascending, then the special ones; a closed child interval
// against the stored positions symbol by symbol, special ones last).
class Naivepairorder {
 public:
  // Sorts all n + 1 suffixes, including the empty one at n, by symbolat. Every special symbol and
  // the end compare by position, so no two suffixes tie past a special symbol.
  Naivepairorder(const std::vector<Uchar> &codes, Uint numofchars, Uint minlength)
      : codes(codes), n(codes.size()), numofchars(numofchars), minlength(minlength) {
    for (Uint p = 0; p <= n; p++) {
      suftab.push_back(p);
    }
    std::sort(suftab.begin(), suftab.end(), [this](Uint a, Uint b) {
      for (Uint k = 0;; k++) {
        const Uint x = symbolat(a + k), y = symbolat(b + k);
        // Two suffixes that differ cannot meet equal values of 256 or more. So `x >= 256` only
        // stops the loop when std::sort compares a suffix with itself, and returning false there
        // keeps the strict order.
        if (x != y || x >= 256) {
          return x < y;
        }
      }
    });
    // lcp[i] is the common prefix of rows i - 1 and i over regular symbols; lcp[0] stays 0.
    lcp.assign(n + 1, 0);
    for (Uint i = 1; i <= n; i++) {
      Uint l = 0;
      while (symbolat(suftab[i - 1] + l) == symbolat(suftab[i] + l) &&
             symbolat(suftab[i] + l) < 256) {
        l++;
      }
      lcp[i] = l;
    }
    // The root spans every row, end suffix included, at depth 0.
    interval(0, n, 0);
  }
  // All maximal pairs in the order the search reports them, filled by the constructor.
  std::vector<Pair> pairs;

  // The pairs of the supermaximal repeats in the order of the search: intervals as they close
  // (children before their parent), rows i < j of each.
  std::vector<Pair> supermaxpairs() const {
    std::vector<Pair> result;
    for (const Closedinterval &closed : closedintervals) {
      // Only intervals whose children are all single rows qualify. Among their rows, regular left
      // symbols must be pairwise different, while special left symbols never clash.
      if (closed.depth < minlength || !closed.childless) {
        continue;
      }
      std::set<Uint> lefts;
      bool distinct = true;
      for (Uint row = closed.lb; row <= closed.rb; row++) {
        const Uint left = leftof(codes, suftab[row], numofchars);
        if (left != 256 && !lefts.insert(left).second) {
          distinct = false;
        }
      }
      for (Uint i = closed.lb; distinct && i < closed.rb; i++) {
        for (Uint j = i + 1; j <= closed.rb; j++) {
          result.emplace_back(std::min(suftab[i], suftab[j]), std::max(suftab[i], suftab[j]),
                              closed.depth);
        }
      }
    }
    return result;
  }

 private:
  // Per regular left symbol the positions in row order; index numofchars: special ones.
  typedef std::vector<std::vector<Uint>> Positions;
  // childless is true when the interval was split only into single rows.
  struct Closedinterval {
    Uint lb, rb, depth;
    bool childless;
  };

  // A regular code, or 256 plus the position for a special symbol and the end.
  Uint symbolat(Uint p) const {
    // For example, with four regular codes, a wildcard code 4 at position 5 gives 261, and the end
    // gives 256 + n.
    return p < n && codes[p] < numofchars ? codes[p] : 256 + p;
  }
  // Special left symbols share the last bucket, numofchars.
  Uint leftindex(Uint p) const {
    const Uint left = leftof(codes, p, numofchars);
    return left == 256 ? numofchars : left;
  }
  // Stores the smaller position first, whatever order the positions are given in.
  void emit(Uint depth, Uint p, Uint q) {
    pairs.emplace_back(std::min(p, q), std::max(p, q), depth);
  }
  // Splits rows lb..rb where lcp equals depth. For example, with lcp[1..3] = 2, 0, 1 at depth 0,
  // the pieces are [0,1] at depth 2 and [2,3] at depth 1. Each piece after the first is joined
  // with the positions gathered so far, then merged into them. Returns the positions per left
  // bucket in row order.
  Positions interval(Uint lb, Uint rb, Uint depth) {
    Positions own(numofchars + 1);
    bool first = true, childless = true;
    Uint start = lb;
    for (Uint k = lb + 1; k <= rb + 1; k++) {
      // Reaching k == rb + 1 always closes the last piece.
      if (k <= rb && lcp[k] != depth) {
        continue;
      }
      Positions child(numofchars + 1);
      bool isleaf = start + 1 == k;
      if (isleaf) {
        child[leftindex(suftab[start])].push_back(suftab[start]);
      } else {
        Uint childdepth = lcp[start + 1];
        for (Uint j = start + 2; j < k; j++) {
          childdepth = std::min(childdepth, lcp[j]);
        }
        child = interval(start, k - 1, childdepth);
        childless = false;
      }
      // Below minlength nothing is emitted, but the positions are still merged so that the parent
      // interval can pair them.
      if (!first && depth >= minlength) {
        join(depth, own, child, isleaf);
      }
      for (Uint x = 0; x <= numofchars; x++) {
        own[x].insert(own[x].end(), child[x].begin(), child[x].end());
      }
      first = false;
      start = k;
    }
    // Pushed after every child has returned, so children come before their parents, the order
    // supermaxpairs walks.
    closedintervals.push_back(Closedinterval{lb, rb, depth, childless});
    return own;
  }
  // P holds the earlier children of the interval and Q the new child; the order of the loops
  // decides the reported order, which the test compares exactly.
  void join(Uint depth, const Positions &P, const Positions &Q, bool isleaf) {
    const Uint special = numofchars;
    if (isleaf) {
      Uint c = special, p = 0;
      // A leaf's Q holds one position in one bucket. A special left symbol leaves c at special, so
      // the leaf is paired with every regular bucket as well.
      for (Uint x = 0; x <= special; x++) {
        if (!Q[x].empty()) {
          c = x;
          p = Q[x][0];
        }
      }
      for (Uint x = 0; x < special; x++) {
        if (x != c) {
          for (Uint q : P[x]) {
            emit(depth, p, q);
          }
        }
      }
      for (Uint q : P[special]) {
        emit(depth, p, q);
      }
      return;
    }
    // For each regular symbol x in P: Q's other regular symbols come first, then Q's special
    // positions. After that, P's special positions are paired with all of Q.
    for (Uint x = 0; x < special; x++) {
      for (Uint y = 0; y < special; y++) {
        if (y != x) {
          for (Uint p : P[x]) {
            for (Uint q : Q[y]) {
              emit(depth, p, q);
            }
          }
        }
      }
      for (Uint q : Q[special]) {
        for (Uint p : P[x]) {
          // The argument order does not matter, since emit orders the two positions itself.
          emit(depth, q, p);
        }
      }
    }
    for (Uint p : P[special]) {
      for (Uint y = 0; y < special; y++) {
        for (Uint q : Q[y]) {
          emit(depth, p, q);
        }
      }
      for (Uint q : Q[special]) {
        emit(depth, p, q);
      }
    }
  }

  std::vector<Uchar> codes;
  Uint n;
  Uint numofchars;
  Uint minlength;
  // Holds n + 1 rows; row values are text positions, with n standing for the empty suffix.
  std::vector<Uint> suftab;
  std::vector<Uint> lcp;
  std::vector<Closedinterval> closedintervals;
};

// Compared without sorting, so the order of reports must match the naive walk exactly.
TEST_P(Maxpairs, PairsComeInTheOrderOfTheIntervalWalk) {
  const Inputcase &input = GetParam();
  Testindex index(makefiles(input, 4243 + input.length), input.kind);
  ASSERT_TRUE(index.built);
  const Uint numofchars = numofcharsvirtualtree(&index.vt);
  // Minimal length 1 is tried for every case, even those without alllengths.
  for (Uint minlength : {input.minlength, (Uint)1}) {
    Naivepairorder naive(index.codes(), numofchars, minlength);
    std::vector<Pair> listed;
    ASSERT_EQ(findmaxpairs(&index.vt, minlength, &listed, collectpair), 0);
    EXPECT_EQ(listed, naive.pairs) << input.name << " -l " << minlength;
    std::vector<Pair> supermax;
    ASSERT_EQ(findsupermax(&index.vt, minlength, nullptr, &supermax, collectpair), 0);
    EXPECT_EQ(supermax, naive.supermaxpairs()) << input.name << " -supermax -l " << minlength;
  }
}

// GoogleTest accepts only letters, digits and underscores in parameter names, so "dna with
// wildcards" becomes dna_with_wildcards.
INSTANTIATE_TEST_SUITE_P(Randominputs, Maxpairs, ::testing::ValuesIn(inputcases),
                         [](const ::testing::TestParamInfo<Inputcase> &info) {
                           std::string name = info.param.name;
                           for (char &c : name) {
                             // The cast keeps isalnum away from negative char values, which it
                             // does not accept.
                             if (!isalnum((unsigned char)c)) {
                               c = '_';
                             }
                           }
                           return name;
                         });

}  // namespace
