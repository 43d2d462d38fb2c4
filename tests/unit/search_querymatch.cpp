// Query matching against brute force on small random DNA with wildcards: the longest-prefix
// search, maximal exact and maximal unique matches of query sequences (direct and reverse
// complement) at every speed-up level, branching tandem repeats and unique matches between the
// two parts of one index.
#include <tuple>

#include "querymatch.h"
#include "search_testutil.h"
#include "seqinput.h"

using namespace searchtest;

namespace {

constexpr Uint QUERYDEMAND = TISTAB | SSPTAB | BWTTAB | SUFTAB | LCPTAB | BCKTAB | STI1TAB;

inline bool regular(Uchar code) { return code < 4; }

// The common length of pattern[0..m-1] and the text from position p: regular symbols only.
Uint commonlength(const Uchar *text, Uint n, Uint p, const Uchar *pattern, Uint m) {
  Uint j = 0;
  while (j < m && p + j < n && regular(text[p + j]) && text[p + j] == pattern[j]) {
    j++;
  }
  return j;
}

// Random DNA: each symbol one of acgt, one in wildcardrate a wildcard n.
std::string randomdna(Randomsource *rand, Uint length, Uint wildcardrate) {
  std::string s;
  for (Uint i = 0; i < length; i++) {
    s += (wildcardrate > 0 && rand->next(wildcardrate) == 0) ? 'n' : "acgt"[rand->next(4)];
  }
  return s;
}

// A database of several sequences and queries that share pieces with it: short copies with a
// changed symbol, and one planted piece of 256 to 320 symbols that occurs twice in the database
// (large lcp values) and once in the queries.
struct Randomcase {
  std::vector<std::string> database, queries;
};

Randomcase makerandomcase(Uint seed, bool planted) {
  Randomsource rand(seed);
  Randomcase rc;
  const Uint numofdb = 1 + rand.next(3), numofqueries = 1 + rand.next(3);
  for (Uint k = 0; k < numofdb; k++) {
    rc.database.push_back(randomdna(&rand, 20 + rand.next(300), 40));
  }
  std::string piece = planted ? randomdna(&rand, 256 + rand.next(64), 0) : "";
  if (planted) {
    rc.database[0].insert(rand.next(rc.database[0].size() + 1), piece);
    std::string &last = rc.database.back();
    last.insert(rand.next(last.size() + 1), piece);
  }
  for (Uint k = 0; k < numofqueries; k++) {
    std::string q = randomdna(&rand, 10 + rand.next(150), 30);
    for (Uint c = 0; c < 4; c++) {
      const std::string &source = rc.database[rand.next(rc.database.size())];
      const Uint length = std::min<Uint>(source.size(), 8 + rand.next(40));
      std::string copy = source.substr(rand.next(source.size() - length + 1), length);
      if (rand.next(2) == 0) {
        copy[rand.next(copy.size())] = "acgt"[rand.next(4)];
      }
      q.insert(rand.next(q.size() + 1), copy);
    }
    if (planted && k == 0) {
      q.insert(rand.next(q.size() + 1), piece.substr(0, piece.size() - rand.next(3)));
    }
    rc.queries.push_back(q);
  }
  return rc;
}

std::string fastafile(const std::vector<std::string> &sequences, const std::string &name) {
  std::string text;
  for (Uint k = 0; k < sequences.size(); k++) {
    text += fastarecord(name + std::to_string(k), sequences[k]);
  }
  return text;
}

// A query match as the final handler sees it: database position, length, query sequence,
// relative position, flags.
typedef std::tuple<Uint, Uint, Uint, Uint, Uint> Querymatch;

Sint collectquerymatch(Matchinfo *matchinfo, Foundmatch *match) {
  auto *matches = static_cast<std::vector<Querymatch> *>(
      static_cast<void *>(matchinfo->finalmatchinfo));
  matches->emplace_back(match->position1, match->length1, match->seqnum2, match->relpos2,
                        match->flags);
  return 0;
}

// The query sequences as codes, each reverse complemented when reverse.
std::vector<std::vector<Uchar>> querycodes(const Multiseq *query, bool reverse) {
  std::vector<std::vector<Uchar>> sequences;
  const Uchar *codes = reverse ? query->rcsequence : query->sequence;
  for (Uint k = 0; k < query->numofsequences; k++) {
    Uint first, last;
    EXPECT_EQ(getsequencerange(&first, &last, query, k), 0);
    sequences.emplace_back(codes + first, codes + last + 1);
  }
  return sequences;
}

inline bool leftmaximalbrute(const std::vector<Uchar> &text, Uint p,
                             const std::vector<Uchar> &q, Uint i) {
  const Uint x = i == 0 ? 255 : q[i - 1];
  return p == 0 || x >= 254 || text[p - 1] != x;
}

// Every (database position, query position) pair sharing at least searchlength symbols, with
// their exact common length, that is left-maximal.
std::vector<Querymatch> brutemems(const std::vector<Uchar> &text,
                                  const std::vector<std::vector<Uchar>> &queries,
                                  Uint searchlength, Uint flags) {
  std::vector<Querymatch> matches;
  for (Uint k = 0; k < queries.size(); k++) {
    const std::vector<Uchar> &q = queries[k];
    for (Uint i = 0; i + searchlength <= q.size(); i++) {
      for (Uint p = 0; p < text.size(); p++) {
        const Uint l = commonlength(text.data(), text.size(), p, q.data() + i, q.size() - i);
        if (l >= searchlength && l > 0 && leftmaximalbrute(text, p, q, i)) {
          matches.emplace_back(p, l, k, i, flags);
        }
      }
    }
  }
  std::sort(matches.begin(), matches.end());
  return matches;
}

// The maximal unique match candidates: a query position whose longest match (at least
// searchlength) occurs at one database position only and is left-maximal. Without candidate
// mode those whose database interval lies in another candidate's (or equals it) are dropped.
std::vector<Querymatch> brutemums(const std::vector<Uchar> &text,
                                  const std::vector<std::vector<Uchar>> &queries,
                                  Uint searchlength, Uint flags, bool candidatemode) {
  std::vector<Querymatch> candidates;
  for (Uint k = 0; k < queries.size(); k++) {
    const std::vector<Uchar> &q = queries[k];
    for (Uint i = 0; i + searchlength <= q.size(); i++) {
      Uint best = 0, count = 0, where = 0;
      for (Uint p = 0; p < text.size(); p++) {
        const Uint l = commonlength(text.data(), text.size(), p, q.data() + i, q.size() - i);
        if (l > best) {
          best = l;
          count = 1;
          where = p;
        } else if (l == best) {
          count++;
        }
      }
      if (best >= searchlength && best > 0 && count == 1 &&
          leftmaximalbrute(text, where, q, i)) {
        candidates.emplace_back(where, best, k, i, flags);
      }
    }
  }
  std::vector<Querymatch> kept;
  for (Uint a = 0; a < candidates.size(); a++) {
    bool contained = false;
    const Uint start = std::get<0>(candidates[a]), end = start + std::get<1>(candidates[a]);
    for (Uint b = 0; b < candidates.size() && !candidatemode && !contained; b++) {
      const Uint bstart = std::get<0>(candidates[b]);
      contained = b != a && bstart <= start && end <= bstart + std::get<1>(candidates[b]);
    }
    if (!contained) {
      kept.push_back(candidates[a]);
    }
  }
  std::sort(kept.begin(), kept.end());
  return kept;
}

// Runs findquerymatches and returns the sorted matches.
std::vector<Querymatch> searchqueries(Testindex *index, Multiseq *query, Uint speedup,
                                      Uint searchlength, bool mum, bool candidates,
                                      bool reverse, Sint *retcode = nullptr) {
  std::vector<Querymatch> matches;
  Matchparams params = exactparams(searchlength);
  params.speedup = speedup;
  Queryinfo queryinfo{query, 0, nullptr};
  const Sint rc = findquerymatches(&index->vt, 0, &queryinfo, mum, candidates, reverse, &params,
                                   1, true, false, nullptr,
                                   static_cast<Finalmatchinfo *>(static_cast<void *>(&matches)),
                                   reverse ? 2 : 1, false, collectquerymatch, nullptr, false,
                                   nullptr);
  if (retcode != nullptr) {
    *retcode = rc;
  } else {
    EXPECT_EQ(rc, 0) << errormessagebuffer();
  }
  std::sort(matches.begin(), matches.end());
  return matches;
}

// The index tables no builder writes, filled so that levels 1 and 4 can run: iso all 255 (the
// next position is always searched) and lsf all 255 (no suffix link is known).
struct Unwrittentables {
  explicit Unwrittentables(Virtualtree *vt)
      : vt(vt),
        iso(vt->multiseq.totallength + 1, 255),
        lsf(2 * vt->multiseq.totallength + 1, 255) {
    vt->isotab = iso.data();
    vt->lsftab = lsf.data();
  }
  ~Unwrittentables() {
    vt->isotab = nullptr;
    vt->lsftab = nullptr;
  }
  Virtualtree *vt;
  std::vector<Uchar> iso, lsf;
};

TEST(Findmaxprefix, LongestPrefixAgainstNaiveScan) {
  for (Uint seed = 1; seed <= 40; seed++) {
    Randomcase rc = makerandomcase(seed, seed % 3 == 0);
    Testindex index({fastafile(rc.database, "db")}, Alphakind::dna, 0, 1024, QUERYDEMAND);
    ASSERT_TRUE(index.built);
    const std::vector<Uchar> text = index.codes();
    const Uint n = text.size();
    Testindex queryindex({fastafile(rc.queries, "q")}, Alphakind::dna);
    ASSERT_TRUE(queryindex.built);
    for (const std::vector<Uchar> &q : querycodes(&queryindex.vt.multiseq, false)) {
      for (Uint i = 0; i < q.size(); i++) {
        const Uchar *pattern = q.data() + i;
        const Uint m = q.size() - i;
        // The whole suffix array, and the rows sharing the first symbol with the pattern.
        std::vector<Queryinterval> intervals = {{0, n - 1, 0}};
        if (regular(pattern[0])) {
          Uint lb = 0;
          while (lb < n && commonlength(text.data(), n, index.vt.suftab[lb], pattern, 1) == 0) {
            lb++;
          }
          Uint rb = lb;
          while (rb + 1 < n &&
                 commonlength(text.data(), n, index.vt.suftab[rb + 1], pattern, 1) == 1) {
            rb++;
          }
          if (lb < n) {
            intervals.push_back({lb, rb, 1});
          }
        }
        for (const Queryinterval &interval : intervals) {
          Uint best = 0;
          for (Uint row = interval.lb; row <= interval.rb; row++) {
            best = std::max(best, commonlength(text.data(), n, index.vt.suftab[row], pattern, m));
          }
          Prefixresult result;
          findmaxprefix(&index.vt, &interval, pattern, m, &result);
          ASSERT_EQ(result.length, best) << "seed " << seed << " position " << i;
          ASSERT_GE(result.row, interval.lb);
          ASSERT_LE(result.row, interval.rb);
          EXPECT_EQ(commonlength(text.data(), n, index.vt.suftab[result.row], pattern, m), best);
        }
      }
    }
  }
}

TEST(Findmaxprefix, WholeSuffixAndGreaterThanAll) {
  Testindex index({">a\nacgtacgg\n"}, Alphakind::dna, 0, 1024, QUERYDEMAND);
  ASSERT_TRUE(index.built);
  const Uint n = index.vt.multiseq.totallength;
  const Queryinterval all{0, n - 1, 0};
  Prefixresult result;
  const Uchar whole[] = {2, 3, 0, 1, 2, 2};  // gtacgg, the suffix at 2
  findmaxprefix(&index.vt, &all, whole, 6, &result);
  EXPECT_EQ(result.length, 6u);
  EXPECT_EQ(index.vt.suftab[result.row], 2u);
  const Uchar greater[] = {3, 3, 3};  // ttt: beyond every suffix; tacgg shares t
  findmaxprefix(&index.vt, &all, greater, 3, &result);
  EXPECT_EQ(result.length, 1u);
  EXPECT_EQ(index.vt.suftab[result.row], 3u);
  const Uchar wildcard[] = {0, 1, 254, 3};  // a query wildcard matches nothing
  findmaxprefix(&index.vt, &all, wildcard, 4, &result);
  EXPECT_EQ(result.length, 2u);
}

// Maximal exact and unique matches of queries, direct and reverse complemented, the same set
// at every level, equal to brute force.
TEST(Querymatches, EveryLevelEqualsBruteForce) {
  Uint found = 0;
  for (Uint seed = 1; seed <= 60; seed++) {
    Randomcase rc = makerandomcase(seed, seed % 4 == 0);
    Randomsource rand(seed);
    const Uint prefixlength = 1 + rand.next(3);
    Testindex index({fastafile(rc.database, "db")}, Alphakind::dna, 0, prefixlength,
                    QUERYDEMAND);
    ASSERT_TRUE(index.built);
    Unwrittentables unwritten(&index.vt);
    Testindex queryindex({fastafile(rc.queries, "q")}, Alphakind::dna);
    ASSERT_TRUE(queryindex.built);
    Multiseq *query = &queryindex.vt.multiseq;
    query->rcsequence = reversecomplementmultiseq(query);
    ASSERT_NE(query->rcsequence, nullptr);
    const std::vector<Uchar> text = index.codes();
    const Uint searchlength = prefixlength + rand.next(10);
    for (bool reverse : {false, true}) {
      const std::vector<std::vector<Uchar>> queries = querycodes(query, reverse);
      const Uint flags = reverse ? 0x300 : 0x100;
      const std::vector<Querymatch> mems = brutemems(text, queries, searchlength, flags);
      const std::vector<Querymatch> mums = brutemums(text, queries, searchlength, flags, false);
      const std::vector<Querymatch> cands = brutemums(text, queries, searchlength, flags, true);
      for (Uint speedup = 0; speedup <= 5; speedup++) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " level " + std::to_string(speedup) +
                     (reverse ? " reverse" : " direct"));
        EXPECT_EQ(searchqueries(&index, query, speedup, searchlength, false, false, reverse),
                  mems);
        found += mems.size() + mums.size();
        EXPECT_EQ(searchqueries(&index, query, speedup, searchlength, true, false, reverse),
                  mums);
        EXPECT_EQ(searchqueries(&index, query, speedup, searchlength, true, true, reverse),
                  cands);
      }
    }
  }
  EXPECT_GT(found, 1000u);  // the random cases do plant matches
}

}  // namespace
