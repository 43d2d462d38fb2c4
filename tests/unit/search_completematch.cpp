// Complete matches against an independent brute force on small random indexes (DNA with
// wildcards and several sequences; protein): planted queries (exact, a substitution, an
// insertion, a deletion, two errors, at sequence starts and ends, across a sequence boundary,
// reverse complemented, with a wildcard, short, long), every mode (exact, hamming and edit with
// plain, percentage and best thresholds, remred), online and indexed, direct and palindromic:
// every field of every found match. Also queries of many wildcards and error counts up to the
// query length, where the indexed route scans the whole text, against the brute force and the
// online route; and texts of low complexity, where the indexed route searches whole queries
// directly over the suffix array.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "completematch.h"
#include "seqinput.h"
#include "search_testutil.h"

namespace {

using searchtest::Completehit;
using searchtest::Distancearg;

std::vector<Foundmatch> collected;

Sint collectmatch(Matchinfo *matchinfo, Foundmatch *match) {
  (void)matchinfo;
  collected.push_back(*match);
  return 0;
}

// Fasta records named prefix0, prefix1, ...
std::string fastaof(const std::string &prefix, const std::vector<std::string> &sequences) {
  std::string fasta;
  for (Uint i = 0; i < sequences.size(); i++) {
    std::string name = prefix;
    name += std::to_string(i);
    fasta += searchtest::fastarecord(name, sequences[i]);
  }
  return fasta;
}

// Query sequences read with the alphabet of an index.
class Querystore {
 public:
  Querystore(const Alphabet *alpha, const std::vector<std::string> &sequences) {
    initmultiseq(&multiseq);
    initfiletable(&multiseq);
    const std::string text = fastaof("q", sequences);
    multiseq.numoffiles = 1;
    multiseq.fileinfo[0].filename = DYNAMICSTRDUP("queries.fa");
    multiseq.fileinfo[0].filelength = text.size();
    Uchar *buffer = ALLOCSPACE(nullptr, Uchar, text.size());
    memcpy(buffer, text.data(), text.size());
    EXPECT_EQ(makemultiseqfromtext(alpha, false, &multiseq, buffer, text.size()), 0)
        << errormessagebuffer();
  }
  ~Querystore() { freemultiseq(&multiseq); }
  Querystore(const Querystore &) = delete;
  Querystore &operator=(const Querystore &) = delete;

  // The codes of sequence i, direct or reverse complemented.
  std::vector<Uchar> codes(Uint i, bool reverse) const {
    Uint first, last;
    getsequencerange(&first, &last, &multiseq, i);
    const Uchar *base = reverse ? multiseq.rcsequence : multiseq.sequence;
    return std::vector<Uchar>(base + first, base + last + 1);
  }

  Multiseq multiseq;
};

struct Mode {
  const char *name;
  int kind;  // 0 exact, 1 hamming, 2 edit
  Distancearg arg;
  Uint value;
  bool remred;
};

const Mode modes[] = {
    {"exact", 0, Distancearg::plain, 0, false},  {"-h 1", 1, Distancearg::plain, 1, false},
    {"-h 2", 1, Distancearg::plain, 2, false},   {"-e 1", 2, Distancearg::plain, 1, false},
    {"-e 2", 2, Distancearg::plain, 2, false},   {"-h 10p", 1, Distancearg::percentage, 10, false},
    {"-e 10p", 2, Distancearg::percentage, 10, false},
    {"-h 15b", 1, Distancearg::best, 15, false}, {"-e 15b", 2, Distancearg::best, 15, false},
    {"-e 2 remred", 2, Distancearg::plain, 2, true},
    {"-h 1 remred", 1, Distancearg::plain, 1, true},
    // Thresholds at or above the query length: online every window or start is a hit, the
    // indexed search refuses them.
    {"-e 100", 2, Distancearg::plain, 100, false},
    {"-h 100", 1, Distancearg::plain, 100, false},
};

Matchparams paramsof(const Mode &mode) {
  Matchparams params = searchtest::exactparams(0);
  params.distancekind = mode.kind;
  params.distanceargkind = (int32_t)mode.arg;
  params.distancevalue = mode.value;
  params.remred = mode.remred ? 1 : 0;
  return params;
}

// The fields of a found match, in an order to sort by.
typedef std::tuple<Uint, Uint, Uint, Sint, Uint, Uint, Uint, Uint> Matchkey;

Matchkey keyof(const Foundmatch &m) {
  return std::make_tuple(m.seqnum2, m.position1, m.length1, m.distance, m.flags, m.position2,
                         m.length2, m.relpos2);
}

// Runs one pass over all queries into collected; returns what matchcompletequeries returns.
Sint runpass(searchtest::Testindex *index, Querystore *queries, const Mode &mode, bool online,
             bool palindromic) {
  const Matchparams params = paramsof(mode);
  Queryinfo queryinfo = {&queries->multiseq, 0, nullptr};
  collected.clear();
  return matchcompletequeries(&index->vt, &queryinfo, palindromic, online, &params, 1, true,
                              nullptr, nullptr, palindromic ? 2 : 1, collectmatch, nullptr,
                              nullptr, nullptr, false);
}

std::vector<Matchkey> sortedkeys(const std::vector<Foundmatch> &matches) {
  std::vector<Matchkey> keys;
  for (const Foundmatch &m : matches) {
    keys.push_back(keyof(m));
  }
  std::sort(keys.begin(), keys.end());
  return keys;
}

// Runs one pass over all queries and compares every match with the brute force.
void checkpass(searchtest::Testindex *index, Querystore *queries, const Mode &mode, bool online,
               bool palindromic, const std::string &what) {
  const std::vector<Uchar> text = index->codes();
  std::vector<Foundmatch> expected;
  bool anyrefused = false;
  for (Uint q = 0; q < queries->multiseq.numofsequences; q++) {
    const std::vector<Uchar> pattern = queries->codes(q, palindromic);
    bool refused;
    const std::vector<Completehit> hits =
        searchtest::brutecompletequery(text, pattern, mode.kind, mode.arg, mode.value, online,
                                       mode.remred, &refused, index->vt.prefixlength);
    if (refused) {
      anyrefused = true;
      break;
    }
    for (const Completehit &hit : hits) {
      Foundmatch match;
      match.flags = FLAGQUERY | FLAGCOMPLETEMATCH | (palindromic ? FLAGPALINDROMIC : 0);
      match.distance = std::get<2>(hit);
      match.position1 = std::get<0>(hit);
      match.length1 = std::get<1>(hit);
      match.position2 = 0;
      match.length2 = pattern.size();
      match.seqnum2 = q;
      match.relpos2 = 0;
      expected.push_back(match);
    }
  }
  const Sint rval = runpass(index, queries, mode, online, palindromic);
  if (anyrefused) {
    EXPECT_EQ(rval, -2) << what;
    return;
  }
  ASSERT_EQ(rval, 0) << what << ": " << errormessagebuffer();
  // The online matchers report in a fixed order per query: exact ascending, the others
  // descending by position.
  if (online) {
    for (size_t i = 1; i < collected.size(); i++) {
      if (collected[i].seqnum2 == collected[i - 1].seqnum2) {
        if (mode.kind == 0) {
          EXPECT_LT(collected[i - 1].position1, collected[i].position1) << what;
        } else {
          EXPECT_GT(collected[i - 1].position1, collected[i].position1) << what;
        }
      } else {
        EXPECT_LT(collected[i - 1].seqnum2, collected[i].seqnum2) << what;
      }
    }
  }
  EXPECT_EQ(sortedkeys(collected), sortedkeys(expected)) << what;
}

void checkallmodes(searchtest::Testindex *index, Querystore *queries, bool withpalindromic,
                   const std::string &what) {
  for (const Mode &mode : modes) {
    for (bool online : {true, false}) {
      if (mode.remred && !online) {
        continue;
      }
      for (bool palindromic : {false, true}) {
        if (palindromic && !withpalindromic) {
          continue;
        }
        checkpass(index, queries, mode, online, palindromic,
                  what + " " + mode.name + (online ? " -online" : "") +
                      (palindromic ? " -p" : " -d"));
      }
    }
  }
}

std::string mutated(searchtest::Randomsource *rand, std::string s, const std::string &edits,
                    const std::string &letters) {
  for (char edit : edits) {
    const Uint at = 1 + rand->next(s.size() - 2);
    const char other = letters[rand->next(letters.size())];
    if (edit == 's') {
      s[at] = s[at] == other ? letters[(letters.find(other) + 1) % letters.size()] : other;
    } else if (edit == 'i') {
      s.insert(s.begin() + at, other);
    } else {
      s.erase(s.begin() + at);
    }
  }
  return s;
}

std::string reversecomplement(const std::string &s) {
  std::string result(s.rbegin(), s.rend());
  for (char &c : result) {
    c = c == 'A' ? 'T' : c == 'T' ? 'A' : c == 'C' ? 'G' : c == 'G' ? 'C' : c;
  }
  return result;
}

// Queries planted in the sequences of an index.
std::vector<std::string> plantedqueries(searchtest::Randomsource *rand,
                                        const std::vector<std::string> &sequences,
                                        const std::string &letters, bool dna) {
  const std::string &a = sequences[0], &b = sequences[1], &c = sequences[2];
  std::vector<std::string> queries = {
      a.substr(30, 20),                                  // exact
      mutated(rand, a.substr(60, 24), "s", letters),     // a substitution
      mutated(rand, b.substr(10, 21), "i", letters),     // an insertion
      mutated(rand, c.substr(40, 23), "d", letters),     // a deletion
      mutated(rand, b.substr(50, 30), "sd", letters),    // two errors
      b.substr(0, 15),                                   // at a sequence start
      c.substr(c.size() - 18),                           // at a sequence end
      mutated(rand, a.substr(a.size() - 16), "s", letters),
      a.substr(a.size() - 9) + b.substr(0, 9),           // across a sequence boundary
      a.substr(a.size() - 9) + letters[0] + b.substr(0, 8),  // a symbol where the boundary is
      mutated(rand, a.substr(5, 40), "ss", letters),     // two words' width
      mutated(rand, c.substr(3, 70), "sid", letters),    // a long pattern
      a.substr(80, 33),
  };
  std::string wild = c.substr(100, 19);
  wild[7] = dna ? 'N' : 'X';
  queries.push_back(wild);
  if (dna) {
    queries.push_back(reversecomplement(b.substr(33, 22)));
    queries.push_back(reversecomplement(mutated(rand, c.substr(70, 26), "s", letters)));
  }
  return queries;
}

TEST(SearchCompletematch, DnaAgainstBruteForce) {
  searchtest::Randomsource rand(7);
  const std::string letters = "ACGT";
  std::vector<std::string> sequences;
  for (Uint i = 0; i < 3; i++) {
    sequences.push_back(searchtest::randomsequence(&rand, letters, 130 + 20 * i, 2, 12, letters));
  }
  // Wildcards in the index, one of them where a query puts its own.
  sequences[1][40] = 'N';
  sequences[1][41] = 'N';
  sequences[2][107] = 'N';
  const std::string fasta = fastaof("s", sequences);
  searchtest::Testindex index({fasta}, searchtest::Alphakind::dna, 0, 3,
                              TISTAB | SSPTAB | SUFTAB | LCPTAB | BCKTAB | SKPTAB);
  ASSERT_TRUE(index.built);
  Querystore queries(&index.vt.alpha, plantedqueries(&rand, sequences, letters, true));
  queries.multiseq.rcsequence = reversecomplementmultiseq(&queries.multiseq);
  ASSERT_NE(queries.multiseq.rcsequence, nullptr);
  checkallmodes(&index, &queries, true, "dna");
}

TEST(SearchCompletematch, ProteinAgainstBruteForce) {
  searchtest::Randomsource rand(3);
  const std::string letters = "ACDEFGHIKLMNPQRSTVWY";
  std::vector<std::string> sequences;
  for (Uint i = 0; i < 3; i++) {
    sequences.push_back(searchtest::randomsequence(&rand, letters, 140, 1, 10, letters));
  }
  sequences[0][20] = 'X';
  const std::string fasta = fastaof("p", sequences);
  searchtest::Testindex index({fasta}, searchtest::Alphakind::protein, 0, 2,
                              TISTAB | SSPTAB | SUFTAB | LCPTAB | BCKTAB | SKPTAB);
  ASSERT_TRUE(index.built);
  Querystore queries(&index.vt.alpha, plantedqueries(&rand, sequences, letters, false));
  checkallmodes(&index, &queries, false, "protein");
}

// Queries of more than 254 symbols read the lcp values behind their stored 255 through the
// large-lcp table: the whole interval is found, exactly and in best mode.
TEST(SearchCompletematch, LongQueriesOverLargeLcpValues) {
  searchtest::Randomsource rand(41);
  const std::string letters = "ACGT";
  const std::vector<std::string> sequences = {
      searchtest::randomsequence(&rand, letters, 300, 3, 400, letters),
      searchtest::randomsequence(&rand, letters, 200, 2, 400, letters)};
  searchtest::Testindex index({fastaof("s", sequences)}, searchtest::Alphakind::dna, 0, 4,
                              TISTAB | SSPTAB | SUFTAB | LCPTAB | BCKTAB | SKPTAB);
  ASSERT_TRUE(index.built);
  ASSERT_GT(index.vt.largelcpvalues, 0u);
  std::vector<std::string> queries;
  for (Uint length : {255u, 256u, 300u, 399u}) {
    queries.push_back(sequences[0].substr(sequences[0].size() / 3, length));
  }
  queries.push_back(mutated(&rand, sequences[1].substr(10, 280), "s", letters));
  Querystore store(&index.vt.alpha, queries);
  for (const Mode &mode : modes) {
    if (mode.kind < 2 && !mode.remred && mode.value < 100) {
      checkpass(&index, &store, mode, false, false, std::string("long ") + mode.name);
    }
  }
}

// remred keeps one hit per run of adjacent starts, replacing the kept one only by a strictly
// smaller score: around an exact occurrence at s the scan meets (descending) the scores 2, 1, 0,
// 1, 2 at s+2 .. s-2; the hits at s+2, s+1 are replaced by s, s-1 is dropped against it, and s-2
// (not adjacent to the kept s) is reported as a second hit.
TEST(SearchCompletematch, RemredGroupsAdjacentStarts) {
  searchtest::Testindex index({">s\nGGGGGGGGACGTACGTACGGGGGGGG\n"}, searchtest::Alphakind::dna, 0,
                              2, TISTAB | SSPTAB | SUFTAB | LCPTAB | BCKTAB | SKPTAB);
  ASSERT_TRUE(index.built);
  Querystore queries(&index.vt.alpha, {"ACGTACGTAC"});
  Matchparams params = searchtest::exactparams(0);
  params.distancekind = 2;
  params.distancevalue = 2;
  Queryinfo queryinfo = {&queries.multiseq, 0, nullptr};
  for (bool remred : {false, true}) {
    params.remred = remred ? 1 : 0;
    collected.clear();
    ASSERT_EQ(matchcompletequeries(&index.vt, &queryinfo, false, true, &params, 1, true, nullptr,
                                   nullptr, 1, collectmatch, nullptr, nullptr, nullptr, false),
              0);
    std::vector<std::pair<Uint, Sint>> starts;
    for (const Foundmatch &match : collected) {
      starts.emplace_back(match.position1, match.distance);
    }
    if (remred) {
      EXPECT_EQ(starts, (std::vector<std::pair<Uint, Sint>>{{8, 0}, {6, 2}}));
    } else {
      EXPECT_EQ(starts, (std::vector<std::pair<Uint, Sint>>{{10, 2}, {9, 1}, {8, 0}, {7, 1},
                                                            {6, 2}}));
    }
  }
}

// Queries shorter than, as long as and longer than the prefix length of the index: with
// k < m the indexed route searches each of them (the split search and its direct search need
// no bucket, also for k = 0 as a percentage or the smallest count of best mode) and finds what
// the online route and the brute force find; the exact search refuses a query shorter than the
// prefix length, and k >= m is refused whatever the length.
TEST(SearchCompletematch, QueriesAroundThePrefixLength) {
  searchtest::Randomsource rand(23);
  const std::string letters = "ACGT";
  std::vector<std::string> sequences;
  for (Uint i = 0; i < 3; i++) {
    sequences.push_back(searchtest::randomsequence(&rand, letters, 300 + 100 * i, 0, 0, letters));
  }
  sequences[0][50] = 'N';
  sequences[2][7] = 'N';
  const std::string fasta = fastaof("s", sequences);
  constexpr Uint prefixlength = 4;
  searchtest::Testindex index({fasta}, searchtest::Alphakind::dna, 0, prefixlength,
                              TISTAB | SSPTAB | SUFTAB | LCPTAB | BCKTAB | SKPTAB);
  ASSERT_TRUE(index.built);
  ASSERT_EQ(index.vt.prefixlength, prefixlength);
  const Mode shortmodes[] = {
      {"-h 1", 1, Distancearg::plain, 1, false},   {"-h 2", 1, Distancearg::plain, 2, false},
      {"-e 1", 2, Distancearg::plain, 1, false},   {"-e 2", 2, Distancearg::plain, 2, false},
      {"-h 3", 1, Distancearg::plain, 3, false},   {"-e 3", 2, Distancearg::plain, 3, false},
      {"-h 40p", 1, Distancearg::percentage, 40, false},
      {"-e 40p", 2, Distancearg::percentage, 40, false},
      {"-h 50b", 1, Distancearg::best, 50, false}, {"-e 50b", 2, Distancearg::best, 50, false},
      {"exact", 0, Distancearg::plain, 0, false},
  };
  for (Uint m = 2; m <= prefixlength + 3; m++) {
    // Pieces of the text (exact, with a substitution, with a wildcard of the text), a piece
    // across a separator, and random queries that may occur only with errors.
    std::vector<std::string> queries = {sequences[1].substr(77, m),
                                        mutated(&rand, sequences[2].substr(200, m + 1), "d",
                                                letters),
                                        sequences[0].substr(50 - m / 2, m),
                                        searchtest::randomsequence(&rand, letters, m, 0, 0,
                                                                   letters)};
    std::string substituted = sequences[0].substr(120, m);
    substituted[m / 2] = substituted[m / 2] == 'A' ? 'C' : 'A';
    queries.push_back(substituted);
    for (Uint q = 0; q < queries.size(); q++) {
      Querystore store(&index.vt.alpha, {queries[q]});
      store.multiseq.rcsequence = reversecomplementmultiseq(&store.multiseq);
      ASSERT_NE(store.multiseq.rcsequence, nullptr);
      for (const Mode &mode : shortmodes) {
        for (bool online : {true, false}) {
          for (bool palindromic : {false, true}) {
            checkpass(&index, &store, mode, online, palindromic,
                      "query " + queries[q] + " " + mode.name + (online ? " -online" : "") +
                          (palindromic ? " -p" : " -d"));
          }
        }
      }
    }
  }
}

// Queries longer than the whole text whose parts occur in it: no window of the query's length
// fits, and no route reads past the end of the text (the sanitizer build would tell).
TEST(SearchCompletematch, QueriesLongerThanTheText) {
  searchtest::Randomsource rand(29);
  const std::string letters = "ACGT";
  const std::string text = searchtest::randomsequence(&rand, letters, 48, 0, 0, letters);
  searchtest::Testindex index({fastaof("t", {text})}, searchtest::Alphakind::dna, 0, 4,
                              TISTAB | SSPTAB | SUFTAB | LCPTAB | BCKTAB | SKPTAB);
  ASSERT_TRUE(index.built);
  Querystore store(&index.vt.alpha, {text + "ACGTACGT", "TTGCA" + text, text + text});
  store.multiseq.rcsequence = reversecomplementmultiseq(&store.multiseq);
  ASSERT_NE(store.multiseq.rcsequence, nullptr);
  const Mode longmodes[] = {
      {"-h 1", 1, Distancearg::plain, 1, false}, {"-h 2", 1, Distancearg::plain, 2, false},
      {"-e 2", 2, Distancearg::plain, 2, false}, {"-h 5b", 1, Distancearg::best, 5, false},
  };
  for (const Mode &mode : longmodes) {
    for (bool online : {true, false}) {
      for (bool palindromic : {false, true}) {
        checkpass(&index, &store, mode, online, palindromic,
                  std::string(mode.name) + (online ? " -online" : "") +
                      (palindromic ? " -p" : " -d"));
      }
    }
  }
}

// Every suffix whose first m symbols hold at most k mismatches, or a prefix of which has edit
// distance at most k, by brute force; also as existence tests.
TEST(SearchCompletematch, SuffixArraySearchesAgainstBruteForce) {
  searchtest::Randomsource rand(19);
  const std::string letters = "ACGT";
  std::vector<std::string> sequences;
  for (Uint i = 0; i < 4; i++) {
    sequences.push_back(searchtest::randomsequence(&rand, letters, 90, 3, 8, letters));
  }
  sequences[2][10] = 'N';
  sequences[3][0] = 'N';
  searchtest::Testindex index({fastaof("s", sequences)}, searchtest::Alphakind::dna, 0, 0,
                              TISTAB | SSPTAB | SUFTAB | LCPTAB | SKPTAB);
  ASSERT_TRUE(index.built);
  const std::vector<Uchar> text = index.codes();
  auto collectposition = [](void *info, Uint position, Uint value) -> Sint {
    static_cast<std::vector<std::pair<Uint, Uint>> *>(info)->emplace_back(position, value);
    return 0;
  };
  for (int round = 0; round < 60; round++) {
    const Uint m = std::vector<Uint>{1, 2, 5, 8, 12, 20, 31, 32}[round % 8];
    const Uint start = rand.next(text.size() - m);
    std::vector<Uchar> pattern(text.begin() + start, text.begin() + start + m);
    for (Uchar &c : pattern) {
      if (c >= (Uchar)WILDCARD || rand.next(10) == 0) {
        c = (Uchar)rand.next(4);
      }
    }
    if (round % 5 == 0) {
      pattern[m - 1] = (Uchar)((pattern[m - 1] + 1) % 4);  // a mismatch at the last position
    }
    if (round % 7 == 0 && m > 3) {
      pattern[1] = (Uchar)WILDCARD;
    }
    for (Uint k = 0; k <= 3 && k <= m; k++) {
      std::vector<std::pair<Uint, Uint>> got, want;
      ASSERT_EQ(esahamming(collectposition, &got, &index.vt, pattern.data(), m, k), 0);
      for (const Completehit &hit : searchtest::brutehammingcomplete(text, pattern, k)) {
        want.emplace_back(std::get<0>(hit), (Uint)(-std::get<2>(hit)));
      }
      std::sort(got.begin(), got.end());
      EXPECT_EQ(got, want) << "hamming m=" << m << " k=" << k;
      EXPECT_EQ(esahamming(nullptr, nullptr, &index.vt, pattern.data(), m, k),
                want.empty() ? 0 : 1);

      if (k == m) {
        continue;  // every suffix, the empty prefix already within k: only parts ask for it
      }
      uint32_t eqs[256];
      geteqsforward(eqs, 256, pattern.data(), m);
      got.clear();
      want.clear();
      ASSERT_EQ(esaedist(collectposition, &got, &index.vt, eqs, m, k), 0);
      for (const Completehit &hit : searchtest::bruteeditcomplete(text, pattern, k, false)) {
        const Uint position = std::get<0>(hit);
        want.emplace_back(position, std::min<Uint>(m + k, text.size() - position));
      }
      std::sort(got.begin(), got.end());
      std::sort(want.begin(), want.end());
      EXPECT_EQ(got, want) << "edit m=" << m << " k=" << k;
      EXPECT_EQ(esaedist(nullptr, nullptr, &index.vt, eqs, m, k), want.empty() ? 0 : 1);
    }
  }
}

// DNA of low complexity: random symbols, four of five A or T, broken by (AT)n tracts of 100 to
// 600 symbols with 3 percent substitutions and by runs of one symbol.
std::string lowcomplexitydna(searchtest::Randomsource *rand, Uint length) {
  std::string s;
  while (s.size() < length) {
    const Uint kind = rand->next(16);
    if (kind < 1) {
      const Uint tract = 100 + rand->next(501);
      for (Uint i = 0; i < tract; i++) {
        s += rand->next(100) < 3 ? "ACGT"[rand->next(4)] : "AT"[i % 2];
      }
    } else if (kind < 2) {
      s += std::string(10 + rand->next(40), "AT"[rand->next(2)]);
    } else {
      for (Uint i = 300 + rand->next(3000); i > 0; i--) {
        s += "AATTAATTCG"[rand->next(10)];
      }
    }
  }
  s.resize(length);
  return s;
}

// Around the groups of suffixes that the direct searches pass at once, on a text of low
// complexity with a bucket table (groups shorter than the prefix length end where it says,
// longer ones are found by galloping) and without one, with wildcards and several sequences:
// every suffix within k mismatches or differences of patterns up to the longest that the direct
// searches take (254 symbols for hamming, 64 for edit distance), against the brute force. A
// search allowed one step fewer than it takes stops with STEPSEXCEEDED, having reported true
// occurrences only; allowed as many, it finds all.
TEST(SearchCompletematch, DirectSearchesOverLowComplexityAgainstBruteForce) {
  searchtest::Randomsource rand(37);
  std::vector<std::string> sequences = {lowcomplexitydna(&rand, 1500),
                                        lowcomplexitydna(&rand, 1000), std::string(300, 'A')};
  sequences[0].replace(700, 4, "NNNN");
  sequences[1][900] = 'N';
  for (Uint prefixlength : {0u, 4u}) {
    const Uint demand = TISTAB | SSPTAB | SUFTAB | LCPTAB | (prefixlength > 0 ? BCKTAB : 0);
    searchtest::Testindex index({fastaof("s", sequences)}, searchtest::Alphakind::dna, 0,
                                prefixlength, demand);
    ASSERT_TRUE(index.built);
    const std::vector<Uchar> codes = index.codes();
    auto collectposition = [](void *info, Uint position, Uint value) -> Sint {
      static_cast<std::vector<std::pair<Uint, Uint>> *>(info)->emplace_back(position, value);
      return 0;
    };
    // Runs one search allowed steps steps (all when ~0) and returns its result, its sorted
    // occurrences in *got and the steps it took in *taken.
    auto bounded = [&](auto search, Uint steps, std::vector<std::pair<Uint, Uint>> *got,
                       Uint *taken) {
      got->clear();
      Uint left = steps;
      const Sint rval = search(collectposition, got, &left);
      *taken = steps - left;
      std::sort(got->begin(), got->end());
      return rval;
    };
    for (int round = 0; round < 24; round++) {
      const Uint m = std::vector<Uint>{6, 20, 33, 45, 64, 100, 254, 40}[round % 8];
      const Uint start = rand.next(codes.size() - m);
      std::vector<Uchar> pattern(codes.begin() + start, codes.begin() + start + m);
      for (Uchar &c : pattern) {
        if (c == (Uchar)SEPARATOR || rand.next(20) == 0) {
          c = (Uchar)rand.next(4);
        }
      }
      for (Uint k = 0; k <= 3; k++) {
        const std::string what = "prefixlength " + std::to_string(prefixlength) + " m=" +
                                 std::to_string(m) + " k=" + std::to_string(k);
        std::vector<std::pair<Uint, Uint>> want, got, partial;
        for (const Completehit &hit : searchtest::brutehammingcomplete(codes, pattern, k)) {
          want.emplace_back(std::get<0>(hit), (Uint)(-std::get<2>(hit)));
        }
        auto hamming = [&](Approxreporter reporter, void *info, Uint *steps) {
          return esahamming(reporter, info, &index.vt, pattern.data(), m, k, steps);
        };
        Uint taken, takenagain;
        ASSERT_EQ(bounded(hamming, ~(Uint)0, &got, &taken), 0) << what;
        EXPECT_EQ(got, want) << "hamming " << what;
        EXPECT_EQ(bounded(hamming, taken - 1, &partial, &takenagain), STEPSEXCEEDED) << what;
        EXPECT_TRUE(std::includes(want.begin(), want.end(), partial.begin(), partial.end()))
            << what;
        EXPECT_EQ(bounded(hamming, taken, &got, &takenagain), 0) << what;
        EXPECT_EQ(got, want) << "hamming within its steps " << what;
        EXPECT_EQ(esahamming(nullptr, nullptr, &index.vt, pattern.data(), m, k),
                  want.empty() ? 0 : 1)
            << what;
        if (m > LONGESTEDITPATTERN) {
          continue;
        }
        want.clear();
        for (const Completehit &hit : searchtest::bruteeditcomplete(codes, pattern, k, false)) {
          const Uint position = std::get<0>(hit);
          want.emplace_back(position, std::min<Uint>(m + k, codes.size() - position));
        }
        std::sort(want.begin(), want.end());
        uint32_t eqs[256];
        uint64_t eqs64[256];
        geteqsforward(eqs, 256, pattern.data(), std::min<Uint>(m, 32));
        geteqsforward64(eqs64, 256, pattern.data(), m);
        auto edit = [&](Approxreporter reporter, void *info, Uint *steps) {
          return m <= 32 ? esaedist(reporter, info, &index.vt, eqs, m, k, steps)
                         : esaedist(reporter, info, &index.vt, eqs64, m, k, steps);
        };
        ASSERT_EQ(bounded(edit, ~(Uint)0, &got, &taken), 0) << what;
        EXPECT_EQ(got, want) << "edit " << what;
        EXPECT_EQ(bounded(edit, taken - 1, &partial, &takenagain), STEPSEXCEEDED) << what;
        EXPECT_TRUE(std::includes(want.begin(), want.end(), partial.begin(), partial.end()))
            << what;
        if (m <= 32) {
          // The 64-bit columns serve short patterns alike.
          ASSERT_EQ(bounded(
                        [&](Approxreporter reporter, void *info, Uint *steps) {
                          return esaedist(reporter, info, &index.vt, eqs64, m, k, steps);
                        },
                        ~(Uint)0, &got, &taken),
                    0);
          EXPECT_EQ(got, want) << "edit with 64-bit columns " << what;
        }
      }
    }
  }
}

// Every third symbol of s a wildcard, from the first on.
std::string wildcardeverythird(std::string s) {
  for (Uint i = 0; i < s.size(); i += 3) {
    s[i] = 'N';
  }
  return s;
}

// Error counts, percentages and best-mode bounds, for hamming and edit distance.
std::vector<Mode> higherrormodes(const std::vector<Uint> &plain,
                                 const std::vector<Uint> &percentages) {
  std::vector<Mode> result;
  for (int kind : {1, 2}) {
    const char *name = kind == 1 ? "-h" : "-e";
    for (Uint value : plain) {
      result.push_back({name, kind, Distancearg::plain, value, false});
    }
    for (Uint value : percentages) {
      result.push_back({name, kind, Distancearg::percentage, value, false});
    }
    for (Uint value : {10u, 25u, 50u, 100u}) {
      result.push_back({name, kind, Distancearg::best, value, false});
    }
  }
  return result;
}

std::string modename(const Mode &mode) {
  const char *suffix = mode.arg == Distancearg::plain ? "" : mode.arg == Distancearg::percentage
                                                                  ? "p"
                                                                  : "b";
  return std::string(mode.name) + " " + std::to_string(mode.value) + suffix;
}

// Queries of wildcards only (no edit occurrence at all; under hamming distance they match the
// wildcards of the text), of many wildcards, random queries and pieces with many substitutions,
// under error counts, percentages and best-mode bounds up to the query length, where the parts
// of the split search are one or two symbols long and meet most of the text: the indexed route
// finds what the brute force and the online route find, in both directions.
TEST(SearchCompletematch, HighErrorCountsAndWildcardsAgainstBruteForce) {
  searchtest::Randomsource rand(61);
  const std::string letters = "ACGT";
  std::vector<std::string> sequences;
  for (Uint i = 0; i < 3; i++) {
    sequences.push_back(searchtest::randomsequence(&rand, letters, 150 + 30 * i, 2, 10, letters));
  }
  sequences[0].replace(60, 6, "NNNNNN");
  sequences[1][20] = 'N';
  sequences[2].replace(100, 3, "NNN");
  searchtest::Testindex index({fastaof("s", sequences)}, searchtest::Alphakind::dna, 0, 3,
                              TISTAB | SSPTAB | SUFTAB | LCPTAB | BCKTAB | SKPTAB);
  ASSERT_TRUE(index.built);
  std::string substituted = sequences[1].substr(40, 30);
  for (Uint i = 0; i < substituted.size(); i += 3) {
    substituted[i] = substituted[i] == 'A' ? 'C' : 'A';
  }
  const std::vector<std::string> queries = {
      "NNN", std::string(12, 'N'), std::string(33, 'N'), std::string(40, 'N'),
      std::string(10, 'N') + sequences[2].substr(20, 10),
      wildcardeverythird(sequences[0].substr(90, 36)),
      sequences[0].substr(56, 14),  // over the wildcards of the text
      searchtest::randomsequence(&rand, letters, 8, 0, 0, letters),
      searchtest::randomsequence(&rand, letters, 25, 0, 0, letters),
      searchtest::randomsequence(&rand, letters, 45, 0, 0, letters),
      substituted,
      wildcardeverythird(mutated(&rand, sequences[2].substr(30, 70), "sid", letters)),
  };
  Querystore store(&index.vt.alpha, queries);
  store.multiseq.rcsequence = reversecomplementmultiseq(&store.multiseq);
  ASSERT_NE(store.multiseq.rcsequence, nullptr);
  for (const Mode &mode : higherrormodes({2}, {10, 30, 60, 99})) {
    for (bool online : {false, true}) {
      for (bool palindromic : {false, true}) {
        checkpass(&index, &store, mode, online, palindromic,
                  modename(mode) + (online ? " -online" : "") + (palindromic ? " -p" : " -d"));
      }
    }
  }
}

// In every mode and both directions the indexed route gives the matches of the online route.
void indexedagainstonline(searchtest::Testindex *index, Querystore *store,
                          const std::vector<Mode> &modes) {
  for (const Mode &mode : modes) {
    for (bool palindromic : {false, true}) {
      const std::string what = modename(mode) + (palindromic ? " -p" : " -d");
      ASSERT_EQ(runpass(index, store, mode, true, palindromic), 0) << what;
      const std::vector<Matchkey> online = sortedkeys(collected);
      ASSERT_EQ(runpass(index, store, mode, false, palindromic), 0)
          << what << ": " << errormessagebuffer();
      EXPECT_EQ(sortedkeys(collected), online) << what;
    }
  }
}

// On a text of about 24,000 symbols the candidate regions of small error counts are verified
// and those of large ones give way to a scan of the whole text (in best mode to the online
// evaluation): for queries with and without wildcards, of up to 150 symbols, with error counts
// from small to nearly the query length, the indexed route gives the same matches as the online
// route. (Percentages stay at 40: above, nearly every start of the text is an occurrence, whose
// end recovery costs much on both routes.)
TEST(SearchCompletematch, IndexedRouteAgainstOnlineRouteOverErrorCounts) {
  searchtest::Randomsource rand(83);
  const std::string letters = "ACGT";
  std::vector<std::string> sequences;
  for (Uint i = 0; i < 4; i++) {
    sequences.push_back(searchtest::randomsequence(&rand, letters, 6000, 3, 80, letters));
  }
  sequences[1].replace(3000, 100, std::string(100, 'N'));
  sequences[3][500] = 'N';
  searchtest::Testindex index({fastaof("s", sequences)}, searchtest::Alphakind::dna, 0, 1024,
                              TISTAB | SSPTAB | SUFTAB | LCPTAB | BCKTAB | SKPTAB);
  ASSERT_TRUE(index.built);
  std::string twowildcards = mutated(&rand, sequences[0].substr(1000, 60), "sss", letters);
  twowildcards[10] = twowildcards[40] = 'N';
  std::string substituted = sequences[2].substr(4000, 40);
  for (Uint i = 0; i < substituted.size(); i += 4) {
    substituted[i] = substituted[i] == 'G' ? 'T' : 'G';
  }
  const std::vector<std::string> queries = {
      twowildcards,
      wildcardeverythird(mutated(&rand, sequences[3].substr(200, 100), "ssidsdis", letters)),
      std::string(100, 'N'),
      std::string(20, 'N') + searchtest::randomsequence(&rand, letters, 40, 0, 0, letters),
      searchtest::randomsequence(&rand, letters, 150, 0, 0, letters),
      mutated(&rand, sequences[1].substr(2990, 130), "ss", letters),  // over the wildcard run
      substituted,
  };
  Querystore store(&index.vt.alpha, queries);
  store.multiseq.rcsequence = reversecomplementmultiseq(&store.multiseq);
  ASSERT_NE(store.multiseq.rcsequence, nullptr);
  indexedagainstonline(&index, &store, higherrormodes({3, 10, 39}, {10, 30, 40}));
}

// On 1.7 Mbp of low complexity the parts of reads from its tracts meet thousands of
// candidates, and the direct search of the whole read takes their place (allowed what they
// would cost; where it needs more, the candidates follow), while other reads keep the split
// search or, for large error counts, the scan of the whole text; parts searched over the index
// give way to the direct search when they meet too many candidates: for reads from tracts, partly
// from tracts, from elsewhere, with wildcards and at sequence ends, under hamming and edit
// distance, plain, percentage and best mode, the indexed route gives the matches of the online
// route in both directions.
TEST(SearchCompletematch, LowComplexityIndexedRouteAgainstOnlineRoute) {
  searchtest::Randomsource rand(91);
  std::vector<std::string> sequences;
  for (Uint length : {1400000u, 300000u}) {
    sequences.push_back(lowcomplexitydna(&rand, length));
  }
  sequences[1].replace(5000, 50, std::string(50, 'N'));
  searchtest::Testindex index({fastaof("s", sequences)}, searchtest::Alphakind::dna, 0, 1024,
                              TISTAB | SSPTAB | SUFTAB | LCPTAB | BCKTAB | SKPTAB);
  ASSERT_TRUE(index.built);
  // Reads of the text: the first from a tract, which the parts of every read of it meet.
  const std::string &s0 = sequences[0], &s1 = sequences[1];
  const Uint tract = s0.find("ATATATATATATATATATATATATATATATATATATATAT", 1000);
  ASSERT_NE(tract, std::string::npos);
  const Uint run = s0.find(std::string(24, 'A'), 1000);
  ASSERT_NE(run, std::string::npos);
  std::string overwildcards = s1.substr(4980, 40), withwildcard = s0.substr(tract + 2, 16);
  withwildcard[3] = 'N';  // a part holding a wildcard is searched over the index likewise
  const std::vector<std::string> queries = {
      s0.substr(tract, 42),
      mutated(&rand, s0.substr(tract + 3, 45), "s", "ACGT"),
      s0.substr(tract - 20, 40),                              // half in the tract
      std::string(36, 'A'),                                   // a run of one symbol
      mutated(&rand, s0.substr(123456, 40), "ss", "ACGT"),
      mutated(&rand, s1.substr(200000, 50), "sd", "ACGT"),
      overwildcards,                                          // over the wildcard run
      s1.substr(s1.size() - 38),                              // at the end of the text
      s0.substr(tract, 90),                                   // too long for edit columns
      s0.substr(tract + 1, 18),  // short: parts with an error each, searched over the index
      withwildcard,
      // Selective on one side or both of a tract or a run: parts around it, or reaching into it
      // from a selective side, take the place of the equal parts.
      mutated(&rand, s0.substr(tract - 16, 44), "ss", "ACGT"),
      mutated(&rand, s0.substr(run - 14, 50), "s", "ACGT"),
      s0.substr(run - 12, 48),
      mutated(&rand, s0.substr(run - 20, 46), "ss", "ACGT"),
  };
  Querystore store(&index.vt.alpha, queries);
  store.multiseq.rcsequence = reversecomplementmultiseq(&store.multiseq);
  ASSERT_NE(store.multiseq.rcsequence, nullptr);
  const std::vector<Mode> modes = {
      {"-h", 1, Distancearg::plain, 1, false},      {"-h", 1, Distancearg::plain, 2, false},
      {"-e", 2, Distancearg::plain, 1, false},      {"-e", 2, Distancearg::plain, 2, false},
      {"-h", 1, Distancearg::percentage, 8, false}, {"-h", 1, Distancearg::best, 10, false},
      {"-e", 2, Distancearg::best, 10, false},      {"-h", 1, Distancearg::plain, 3, false},
  };
  indexedagainstonline(&index, &store, modes);
}

// A text that is mostly one symbol: the parts of a query of that symbol occur at nearly every
// position, more often than the budget of its candidates allows, and the text is scanned
// without a region made; the indexed route gives the matches of the online route.
TEST(SearchCompletematch, RunsOfOneSymbolAgainstOnlineRoute) {
  searchtest::Randomsource rand(5);
  const std::vector<std::string> sequences = {
      std::string(3000, 'A') + searchtest::randomsequence(&rand, "ACGT", 500, 0, 0, "ACGT"),
      searchtest::randomsequence(&rand, "ACGT", 200, 0, 0, "ACGT") + std::string(800, 'A')};
  searchtest::Testindex index({fastaof("s", sequences)}, searchtest::Alphakind::dna, 0, 1024,
                              TISTAB | SSPTAB | SUFTAB | LCPTAB | BCKTAB | SKPTAB);
  ASSERT_TRUE(index.built);
  std::string oneother(40, 'A');
  oneother[17] = 'C';
  Querystore store(&index.vt.alpha, {std::string(40, 'A'), oneother, std::string(70, 'A')});
  store.multiseq.rcsequence = reversecomplementmultiseq(&store.multiseq);
  ASSERT_NE(store.multiseq.rcsequence, nullptr);
  indexedagainstonline(&index, &store,
                       {{"-h", 1, Distancearg::plain, 2, false},
                        {"-e", 2, Distancearg::plain, 2, false},
                        {"-h", 1, Distancearg::best, 10, false}});
}

}  // namespace
