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

// The reverse complement of DNA text over acgtn.
std::string reversecomplement(const std::string &dna) {
  std::string rc(dna.rbegin(), dna.rend());
  for (char &c : rc) {
    c = c == 'a' ? 't' : c == 'c' ? 'g' : c == 'g' ? 'c' : c == 't' ? 'a' : c;
  }
  return rc;
}

// Near-identical copies of one random genome, the shape of strains of one species: the database
// holds three or four copies, each with a few substitutions, insertions and deletions, one of
// them reverse complemented; the queries are a copy of their own and, in every other case, one
// of the database copies itself (a strain matched against an index that holds it). Matches run
// over hundreds of symbols, most of them found at several rows.
Randomcase makenearidentical(Uint seed) {
  Randomsource rand(seed);
  Randomcase rc;
  const std::string base = randomdna(&rand, 300 + rand.next(400), 0);
  const Uint numofdb = 3 + rand.next(2);
  for (Uint k = 0; k < numofdb; k++) {
    rc.database.push_back(mutatedcopy(&rand, base, 1 + rand.next(4), true, "acgt"));
  }
  const Uint turned = 1 + rand.next(numofdb - 1);
  rc.database[turned] = reversecomplement(rc.database[turned]);
  rc.queries.push_back(mutatedcopy(&rand, base, 1 + rand.next(4), true, "acgt"));
  if (seed % 2 == 0) {
    rc.queries.push_back(rc.database[0]);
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

// A suffix known to share some symbols with the pattern is compared only after them; the result
// (length and row) is that of the search without it, for every suffix and every known length up
// to its common length with the pattern.
TEST(Findmaxprefix, KnownPrefixGivesTheSameResult) {
  for (Uint seed = 1; seed <= 6; seed++) {
    Randomcase rc = makenearidentical(seed);
    Randomsource rand(seed);
    Testindex index({fastafile(rc.database, "db")}, Alphakind::dna, 0, 1, QUERYDEMAND);
    ASSERT_TRUE(index.built);
    const std::vector<Uchar> text = index.codes();
    const Uint n = text.size();
    Testindex queryindex({fastafile(rc.queries, "q")}, Alphakind::dna);
    ASSERT_TRUE(queryindex.built);
    for (const std::vector<Uchar> &q : querycodes(&queryindex.vt.multiseq, false)) {
      for (Uint i = 0; i < q.size(); i += 1 + rand.next(8)) {
        const Uchar *pattern = q.data() + i;
        const Uint m = q.size() - i;
        const Queryinterval all{0, n - 1, 0};
        Prefixresult expected;
        findmaxprefix(&index.vt, &all, pattern, m, &expected);
        for (Uint row = 0; row < n; row++) {
          const Uint suffix = index.vt.suftab[row];
          const Uint common = commonlength(text.data(), n, suffix, pattern, m);
          for (Uint length : {common, rand.next(common + 1)}) {
            const Knownprefix known{suffix, length};
            Prefixresult result;
            findmaxprefix(&index.vt, &all, pattern, m, &result, &known);
            ASSERT_EQ(result.length, expected.length) << "seed " << seed << " position " << i;
            ASSERT_EQ(result.row, expected.row) << "seed " << seed << " position " << i;
          }
        }
      }
    }
  }
}

// The child-interval descent takes the same known prefixes: a single row left whose suffix is
// the known one is compared only after the known symbols; the interval, its depth and the last
// branching interval are those of the descent without it.
TEST(Followpattern, KnownPrefixGivesTheSameInterval) {
  for (Uint seed = 1; seed <= 6; seed++) {
    Randomcase rc = makenearidentical(seed);
    Randomsource rand(seed);
    Testindex index({fastafile(rc.database, "db")}, Alphakind::dna, 0, 1, QUERYDEMAND);
    ASSERT_TRUE(index.built);
    const std::vector<Uchar> text = index.codes();
    const Uint n = text.size();
    const Uint numofchars = index.vt.alpha.mapsize - 1;
    Testindex queryindex({fastafile(rc.queries, "q")}, Alphakind::dna);
    ASSERT_TRUE(queryindex.built);
    for (const std::vector<Uchar> &q : querycodes(&queryindex.vt.multiseq, false)) {
      for (Uint i = 0; i < q.size(); i += 1 + rand.next(8)) {
        const Uchar *pattern = q.data() + i;
        const Uint m = q.size() - i;
        Queryinterval expected{0, n - 1, 0}, expectedbranching{0, 0, 0};
        followpattern(&index.vt, &expected, &expectedbranching, pattern, m, numofchars);
        // The rows at the ends of the interval found (the one whose comparison is skipped when
        // the interval ends as a single row) and rows elsewhere.
        std::vector<Uint> rows = {expected.lb, expected.rb};
        for (Uint r = 0; r < 6; r++) {
          rows.push_back(rand.next(n));
        }
        for (Uint row : rows) {
          const Uint suffix = index.vt.suftab[row];
          const Uint common = commonlength(text.data(), n, suffix, pattern, m);
          for (Uint length : {common, rand.next(common + 1)}) {
            const Knownprefix known{suffix, length};
            Queryinterval interval{0, n - 1, 0}, branching{0, 0, 0};
            followpattern(&index.vt, &interval, &branching, pattern, m, numofchars, &known);
            const std::string where =
                "seed " + std::to_string(seed) + " position " + std::to_string(i);
            ASSERT_EQ(interval.lb, expected.lb) << where;
            ASSERT_EQ(interval.rb, expected.rb) << where;
            ASSERT_EQ(interval.depth, expected.depth) << where;
            ASSERT_EQ(branching.lb, expectedbranching.lb) << where;
            ASSERT_EQ(branching.rb, expectedbranching.rb) << where;
            ASSERT_EQ(branching.depth, expectedbranching.depth) << where;
          }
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

// The query sequences of a case (DNA Fasta text) with their reverse complement, as the
// searches of both strands read them.
struct Queryset {
  explicit Queryset(const std::string &fasta) : index({fasta}, Alphakind::dna) {
    if (index.built) {
      query = &index.vt.multiseq;
      query->rcsequence = reversecomplementmultiseq(query);
    }
  }
  bool ready() const { return query != nullptr && query->rcsequence != nullptr; }
  Testindex index;
  Multiseq *query = nullptr;
};

// What the brute force of one index and query found, on both strands.
struct Matchcounts {
  Uint mems = 0;     // maximal exact matches
  Uint mums = 0;     // maximal unique matches
  Uint longest = 0;  // the length of the longest maximal exact match
};

// Maximal exact and unique matches of the queries, direct and reverse complemented (the query's
// rcsequence must be set), the same set at every level, equal to brute force.
Matchcounts expectlevelsequalbruteforce(Testindex *index, Multiseq *query, Uint searchlength,
                                        const std::string &label) {
  Matchcounts counts;
  const std::vector<Uchar> text = index->codes();
  for (bool reverse : {false, true}) {
    const std::vector<std::vector<Uchar>> queries = querycodes(query, reverse);
    const Uint flags = reverse ? FLAGQUERY | FLAGPALINDROMIC : FLAGQUERY;
    const std::vector<Querymatch> mems = brutemems(text, queries, searchlength, flags);
    const std::vector<Querymatch> mums = brutemums(text, queries, searchlength, flags, false);
    const std::vector<Querymatch> cands = brutemums(text, queries, searchlength, flags, true);
    counts.mems += mems.size();
    counts.mums += mums.size();
    for (const Querymatch &match : mems) {
      counts.longest = std::max(counts.longest, std::get<1>(match));
    }
    for (Uint speedup = 0; speedup <= 5; speedup++) {
      SCOPED_TRACE(label + " level " + std::to_string(speedup) +
                   (reverse ? " reverse" : " direct"));
      EXPECT_EQ(searchqueries(index, query, speedup, searchlength, false, false, reverse), mems);
      EXPECT_EQ(searchqueries(index, query, speedup, searchlength, true, false, reverse), mums);
      EXPECT_EQ(searchqueries(index, query, speedup, searchlength, true, true, reverse), cands);
    }
  }
  return counts;
}

// Maximal exact and unique matches of queries, direct and reverse complemented, the same set
// at every level, equal to brute force.
TEST(Querymatches, EveryLevelEqualsBruteForce) {
  Uint found = 0, longfound = 0;
  for (Uint seed = 1; seed <= 60; seed++) {
    Randomcase rc = makerandomcase(seed, seed % 4 == 0);
    Randomsource rand(seed);
    const Uint prefixlength = 1 + rand.next(3);
    Testindex index({fastafile(rc.database, "db")}, Alphakind::dna, 0, prefixlength,
                    QUERYDEMAND);
    ASSERT_TRUE(index.built);
    Unwrittentables unwritten(&index.vt);
    Queryset queries(fastafile(rc.queries, "q"));
    ASSERT_TRUE(queries.ready());
    Multiseq *query = queries.query;
    // Short matches, and with a planted piece a search length above 255 (the large lcp values
    // decide which neighbour rows still share it).
    const Uint searchlength =
        seed % 8 == 0 ? 250 + rand.next(10) : prefixlength + rand.next(10);
    const Matchcounts counts =
        expectlevelsequalbruteforce(&index, query, searchlength, "seed " + std::to_string(seed));
    found += counts.mems + counts.mums;
    longfound += searchlength >= 250 ? counts.mems : 0;
  }
  EXPECT_GT(found, 1000u);  // the random cases do plant matches
  EXPECT_GT(longfound, 0u);
}

// checkquerysearch makes the refusals of the search from its parameters and the index alone,
// so that a caller can make them before it writes anything: each refuses what the search
// refuses, with the same message and before any match, and accepts what the search runs.
TEST(Querymatches, CheckRefusesWhatTheSearchRefuses) {
  Testindex index({">db\nacgtacgtaacgttgcaacgt\n"}, Alphakind::dna, 0, 3, QUERYDEMAND);
  ASSERT_TRUE(index.built);
  Testindex queryindex({">q\nacgtacgtaacg\n"}, Alphakind::dna);
  ASSERT_TRUE(queryindex.built);
  for (Uint speedup : {0, 2, 5, 6}) {
    for (Uint searchlength : {1, 2, 3, 4}) {
      const Sint checked = checkquerysearch(speedup, searchlength, index.vt.prefixlength,
                                            index.vt.alpha.mapsize);
      const std::string checkmessage = checked == 0 ? "" : errormessagebuffer();
      Sint searched;
      const std::vector<Querymatch> matches = searchqueries(
          &index, &queryindex.vt.multiseq, speedup, searchlength, false, false, false,
          &searched);
      EXPECT_EQ(checked != 0, searched != 0) << speedup << " " << searchlength;
      if (checked != 0) {
        EXPECT_EQ(checkmessage, errormessagebuffer());
        EXPECT_TRUE(matches.empty());
      } else {
        EXPECT_FALSE(matches.empty());
      }
    }
  }
  EXPECT_EQ(checkquerysearch(2, 2, 3, 5), -1);
  EXPECT_STREQ(errormessagebuffer(), "searchlength=2 must be >= 3=prefixlen");
  EXPECT_EQ(checkquerysearch(6, 3, 3, 5), -1);
  EXPECT_STREQ(errormessagebuffer(), "illegal speedup value 6");
  EXPECT_EQ(checkquerysearch(2, 3, 3, 0), -1);
  EXPECT_STREQ(errormessagebuffer(), "alphabet size must not be 0");
}

// Near-identical copies in the index, the shape where a query position matches over hundreds
// of symbols at several rows: a prefix length of 1 or 2 makes buckets of more than 255 rows,
// whose suffix-link rows sti1 cannot give, so level 2 searches such positions again from the
// bucket with the common length carried from the previous position.
TEST(Querymatches, NearIdenticalCopiesEqualBruteForce) {
  Uint unstoredlinks = 0, found = 0, longruns = 0;
  for (Uint seed = 1; seed <= 12; seed++) {
    Randomcase rc = makenearidentical(seed);
    Randomsource rand(seed);
    const Uint prefixlength = 1 + rand.next(2);
    Testindex index({fastafile(rc.database, "db")}, Alphakind::dna, 0, prefixlength,
                    QUERYDEMAND);
    ASSERT_TRUE(index.built);
    Unwrittentables unwritten(&index.vt);
    const Uint n = index.vt.multiseq.totallength;
    unstoredlinks += std::count(index.vt.sti1tab, index.vt.sti1tab + n, 255);
    Queryset queries(fastafile(rc.queries, "q"));
    ASSERT_TRUE(queries.ready());
    Multiseq *query = queries.query;
    for (Uint searchlength : {prefixlength + rand.next(20), Uint{255}}) {
      const Matchcounts counts = expectlevelsequalbruteforce(
          &index, query, searchlength,
          "seed " + std::to_string(seed) + " length " + std::to_string(searchlength));
      found += counts.mems + counts.mums;
      longruns += counts.longest >= 255 ? 1 : 0;
    }
  }
  EXPECT_GT(unstoredlinks, 0u);
  EXPECT_GT(found, 1000u);
  EXPECT_GT(longruns, 6u);  // matches over large lcp values
}

// A damaged sti1 table (entries changed at random, to anything or to a neighbouring offset):
// levels 2 and 3 take a suffix-link row from it only when the row holds the linked suffix, so
// every level still finds the matches of brute force.
TEST(Querymatches, DamagedSuffixLinkTableEqualsBruteForce) {
  Uint damaged = 0, found = 0;
  for (Uint seed = 1; seed <= 30; seed++) {
    Randomcase rc = makerandomcase(seed, seed % 3 == 0);
    Randomsource rand(seed);
    const Uint prefixlength = 1 + rand.next(2);
    Testindex index({fastafile(rc.database, "db")}, Alphakind::dna, 0, prefixlength,
                    QUERYDEMAND);
    ASSERT_TRUE(index.built);
    Unwrittentables unwritten(&index.vt);
    const Uint n = index.vt.multiseq.totallength;
    std::vector<Uchar> sti1(index.vt.sti1tab, index.vt.sti1tab + n + 1);
    for (Uchar &entry : sti1) {
      const Uint change = rand.next(3);
      const Uchar before = entry;
      if (change == 0) {
        entry = (Uchar)rand.next(256);
      } else if (change == 1 && entry > 0 && entry < 255) {
        entry = (Uchar)(entry + (rand.next(2) == 0 ? 1 : -1));
      }
      damaged += entry != before;
    }
    Uchar *original = index.vt.sti1tab;
    index.vt.sti1tab = sti1.data();
    Queryset queries(fastafile(rc.queries, "q"));
    ASSERT_TRUE(queries.ready());
    Multiseq *query = queries.query;
    const Matchcounts counts = expectlevelsequalbruteforce(
        &index, query, prefixlength + 1 + rand.next(12), "seed " + std::to_string(seed));
    found += counts.mems;
    index.vt.sti1tab = original;
  }
  EXPECT_GT(damaged, 1000u);
  EXPECT_GT(found, 100u);
}

// A suffix-link table of level 4 made by brute force: for each branching lcp-interval deeper
// than the prefix length, its link (the interval one symbol shallower that holds the successor
// of the suffix of the boundary row level 4 looks up) stored at that row as offset and width
// from the first row of the link's bucket, where both fit below 255. *links counts them.
std::vector<Uchar> bruteforcelinktable(Virtualtree *vt, Uint *links) {
  const Uint n = vt->multiseq.totallength;
  const Uint prefixlength = vt->prefixlength;
  const Uint numofchars = numofcharsvirtualtree(vt);
  std::vector<Uint> lcp(n + 2, 0), inverse(n + 1);
  for (Uint i = 1; i <= n; i++) {
    lcp[i] = truelcp(vt, i);
  }
  for (Uint i = 0; i <= n; i++) {
    inverse[vt->suftab[i]] = i;
  }
  std::vector<Uchar> lsf(2 * n + 1, 255);
  *links = 0;
  auto linkof = [&](Uint lb, Uint rb, Uint depth) {
    const Uint x = lb == 0 || (rb + 1 <= n && lcp[lb] < lcp[rb + 1]) ? rb : lb;
    const Uint target = vt->suftab[x] + 1;
    Uint left = inverse[target], right = inverse[target];
    while (left > 0 && lcp[left] >= depth - 1) {
      left--;
    }
    while (right < n && lcp[right + 1] >= depth - 1) {
      right++;
    }
    Uint code = 0;
    for (Uint j = 0; j < prefixlength; j++) {
      code = code * numofchars + vt->multiseq.sequence[target + j];
    }
    const Uint first = vt->bcktab[code].first;
    if (lsf[2 * x] == 255 && left - first < 255 && right - left < 255) {
      lsf[2 * x] = (Uchar)(left - first);
      lsf[2 * x + 1] = (Uchar)(right - left);
      (*links)++;
    }
  };
  // The lcp-intervals bottom up: a stack of {depth, lb}.
  std::vector<std::pair<Uint, Uint>> stack = {{0, 0}};
  for (Uint i = 1; i <= n + 1; i++) {
    const Uint value = i <= n ? lcp[i] : 0;
    Uint lb = i - 1;
    while (value < stack.back().first) {
      const auto [depth, left] = stack.back();
      stack.pop_back();
      if (depth > prefixlength) {
        linkof(left, i - 1, depth);
      }
      lb = left;
    }
    if (value > stack.back().first) {
      stack.emplace_back(value, lb);
    }
  }
  return lsf;
}

// Level 4 with a suffix-link table: every link of a correct table is recognised as the link of
// its interval, one moved by a row or made wider or narrower is not, and with the correct table
// and with a table of random entries every level finds the matches of brute force (a link that
// is not that of its interval is not followed).
TEST(Querymatches, LinkTableOfLevelFourIsFollowedOnlyWhereItHolds) {
  Uint links = 0, found = 0;
  for (Uint seed = 1; seed <= 30; seed++) {
    Randomcase rc = seed % 2 == 0 ? makenearidentical(seed) : makerandomcase(seed, seed % 3 == 0);
    Randomsource rand(seed);
    const Uint prefixlength = 1 + rand.next(2);
    Testindex index({fastafile(rc.database, "db")}, Alphakind::dna, 0, prefixlength,
                    QUERYDEMAND);
    ASSERT_TRUE(index.built);
    Unwrittentables unwritten(&index.vt);
    Uint made;
    const std::vector<Uchar> correct = bruteforcelinktable(&index.vt, &made);
    links += made;
    const Uint n = index.vt.multiseq.totallength;
    for (Uint x = 0; x <= n; x++) {
      if (correct[2 * x] == 255) {
        continue;
      }
      // The link's bucket: that of the first prefixlength symbols of the successor.
      const Uint target = index.vt.suftab[x] + 1;
      Uint code = 0;
      for (Uint j = 0; j < prefixlength; j++) {
        code = code * numofcharsvirtualtree(&index.vt) + index.vt.multiseq.sequence[target + j];
      }
      const Uint lb = index.vt.bcktab[code].first + correct[2 * x];
      const Uint rb = lb + correct[2 * x + 1];
      Uint depth = n;
      for (Uint row = lb + 1; row <= rb; row++) {
        depth = std::min(depth, truelcp(&index.vt, row));
      }
      SCOPED_TRACE("seed " + std::to_string(seed) + " row " + std::to_string(x));
      EXPECT_TRUE(islinkinterval(&index.vt, lb, rb, depth, target));
      EXPECT_FALSE(islinkinterval(&index.vt, lb, rb, depth + 1, target));
      if (lb > 0) {
        EXPECT_FALSE(islinkinterval(&index.vt, lb - 1, rb, depth, target));
      }
      if (rb < n) {
        EXPECT_FALSE(islinkinterval(&index.vt, lb, rb + 1, depth, target));
      }
      EXPECT_FALSE(islinkinterval(&index.vt, lb + 1, rb, depth, target));
    }
    Queryset queries(fastafile(rc.queries, "q"));
    ASSERT_TRUE(queries.ready());
    unwritten.lsf = correct;
    index.vt.lsftab = unwritten.lsf.data();
    found += expectlevelsequalbruteforce(&index, queries.query, prefixlength + 1 + rand.next(12),
                                         "seed " + std::to_string(seed) + " correct links")
                 .mems;
    for (Uchar &entry : unwritten.lsf) {
      entry = (Uchar)(rand.next(4) == 0 ? 255 : rand.next(64));
    }
    found += expectlevelsequalbruteforce(&index, queries.query, prefixlength + 1 + rand.next(12),
                                         "seed " + std::to_string(seed) + " random links")
                 .mems;
  }
  EXPECT_GT(links, 1000u);
  EXPECT_GT(found, 1000u);
}

// Collects the tandem repeats (position, period) the final handler receives.
Sint collecttandem(Matchinfo *matchinfo, Foundmatch *match) {
  auto *repeats = static_cast<std::vector<std::pair<Uint, Uint>> *>(
      static_cast<void *>(matchinfo->finalmatchinfo));
  EXPECT_EQ(match->position2, match->position1 + match->length1);
  EXPECT_EQ(match->length2, match->length1);
  repeats->emplace_back(match->position1, match->length1);
  return 0;
}

std::vector<std::pair<Uint, Uint>> findtandems(Testindex *index, Uint minimallength) {
  std::vector<std::pair<Uint, Uint>> repeats;
  Matchparams params = exactparams(minimallength);
  EXPECT_EQ(findtandemrepeats(&index->vt, &params, 1, true, false, nullptr,
                              static_cast<Finalmatchinfo *>(static_cast<void *>(&repeats)),
                              collecttandem, nullptr, false),
            0);
  std::sort(repeats.begin(), repeats.end());
  return repeats;
}

// Every ww at p with |w| >= minimallength over regular symbols whose right end branches: the
// text ends after ww, or the symbol after it is special or differs from the first of w.
std::vector<std::pair<Uint, Uint>> brutetandems(const std::vector<Uchar> &text,
                                                Uint minimallength) {
  std::vector<std::pair<Uint, Uint>> repeats;
  const Uint n = text.size();
  for (Uint p = 0; p < n; p++) {
    for (Uint l = std::max<Uint>(minimallength, 1); p + 2 * l <= n; l++) {
      if (commonlength(text.data(), n, p, text.data() + p + l, l) < l) {
        continue;
      }
      if (p + 2 * l == n || !regular(text[p + 2 * l]) || text[p + 2 * l] != text[p]) {
        repeats.emplace_back(p, l);
      }
    }
  }
  return repeats;
}

TEST(Tandemrepeats, BranchingTandemsEqualBruteForce) {
  Uint found = 0;
  for (Uint seed = 1; seed <= 40; seed++) {
    Randomsource rand(seed);
    std::vector<std::string> sequences;
    for (Uint k = 0; k <= rand.next(3); k++) {
      std::string s = randomdna(&rand, 10 + rand.next(200), 40);
      for (Uint t = 0; t < 3; t++) {
        // Planted runs of a short unit, and with seed 5 and 10 a long one (large lcp values).
        const Uint period = (seed % 5 == 0 && t == 0) ? 130 : 1 + rand.next(6);
        const std::string unit = randomdna(&rand, period, 0);
        std::string run;
        for (Uint r = 0; r < 2 + rand.next(3); r++) {
          run += unit;
        }
        s.insert(rand.next(s.size() + 1), run);
      }
      sequences.push_back(s);
    }
    Testindex index({fastafile(sequences, "s")}, Alphakind::dna, 0, 1024, QUERYDEMAND);
    ASSERT_TRUE(index.built);
    for (Uint minimallength : {1u, 2u, 5u}) {
      const std::vector<std::pair<Uint, Uint>> expected =
          brutetandems(index.codes(), minimallength);
      EXPECT_EQ(findtandems(&index, minimallength), expected)
          << "seed " << seed << " length " << minimallength;
      found += expected.size();
    }
  }
  EXPECT_GT(found, 100u);
}

TEST(Tandemrepeats, EdgeCases) {
  // abcabcx: (0, 3); abababx: the period-2 run only at its right end (2), never at 0.
  Testindex abc({">t\nabcabcx\n"}, Alphakind::raw, 0, 1024, QUERYDEMAND);
  ASSERT_TRUE(abc.built);
  EXPECT_EQ(findtandems(&abc, 3), (std::vector<std::pair<Uint, Uint>>{{0, 3}}));
  Testindex abab({">t\nabababx\n"}, Alphakind::raw, 0, 1024, QUERYDEMAND);
  ASSERT_TRUE(abab.built);
  EXPECT_EQ(findtandems(&abab, 2), (std::vector<std::pair<Uint, Uint>>{{2, 2}}));
  // An index with query files is refused.
  Testindex withquery({">d\nacgtacgt\n", ">q\nacgt\n"}, Alphakind::dna, 1, 1024, QUERYDEMAND);
  ASSERT_TRUE(withquery.built);
  Matchparams params = exactparams(2);
  EXPECT_EQ(findtandemrepeats(&withquery.vt, &params, 1, true, false, nullptr, nullptr,
                              collecttandem, nullptr, false),
            -1);
  EXPECT_STREQ(errormessagebuffer(), "tandem repeat search does not allow query files in index");
}

// Unique matches of one index between its database part [0, databaselength) and its query
// part: repeats of length >= searchlength occurring exactly twice, once in each part, and
// left-maximal.
std::vector<Pair> brutemumself(const std::vector<Uchar> &text, Uint databaselength,
                               Uint searchlength) {
  const Uint n = text.size();
  std::vector<Pair> pairs;
  for (Uint a = 0; a < databaselength; a++) {
    for (Uint b = databaselength + 1; b < n; b++) {
      const Uint l = commonlength(text.data(), n, a, text.data() + b, n - b);
      if (l < searchlength || l == 0) {
        continue;
      }
      Uint occurrences = 0;
      for (Uint p = 0; p < n && occurrences <= 2; p++) {
        if (commonlength(text.data(), n, p, text.data() + a, l) == l) {
          occurrences++;
        }
      }
      const bool leftmaximal = a == 0 || !regular(text[a - 1]) || !regular(text[b - 1]) ||
                               text[a - 1] != text[b - 1];
      if (occurrences == 2 && leftmaximal) {
        pairs.emplace_back(a, b, l);
      }
    }
  }
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

TEST(Mumself, UniqueMatchesBetweenPartsEqualBruteForce) {
  Uint found = 0;
  for (Uint seed = 1; seed <= 30; seed++) {
    Randomcase rc = makerandomcase(seed, seed % 4 == 0);
    Testindex index({fastafile(rc.database, "db"), fastafile(rc.queries, "q")}, Alphakind::dna,
                    1, 1024, QUERYDEMAND);
    ASSERT_TRUE(index.built);
    const Uint databaselength = getdatabaselength(&index.vt.multiseq);
    for (Uint searchlength : {1u, 8u, 20u}) {
      std::vector<Pair> pairs;
      ASSERT_EQ(findmumself(&index.vt, searchlength, &pairs, collectpair), 0);
      std::sort(pairs.begin(), pairs.end());
      const std::vector<Pair> expected =
          brutemumself(index.codes(), databaselength, searchlength);
      EXPECT_EQ(pairs, expected) << "seed " << seed << " length " << searchlength;
      found += expected.size();
    }
  }
  EXPECT_GT(found, 100u);
}

TEST(Mumself, EdgeCases) {
  // A repeat of 20 once in each part is reported once; once more in the database, never.
  const std::string repeat = "acgtgcatgcaattgcgact";
  Testindex once({">d\nttt" + repeat + "ggg\n", ">q\nccc" + repeat + "aaa\n"},
                 Alphakind::dna, 1, 1024, QUERYDEMAND);
  ASSERT_TRUE(once.built);
  std::vector<Pair> pairs;
  ASSERT_EQ(findmumself(&once.vt, 20, &pairs, collectpair), 0);
  EXPECT_EQ(pairs, (std::vector<Pair>{{3, 30, 20}}));
  Testindex twice({">d\nttt" + repeat + "gggt" + repeat + "ggg\n", ">q\nccc" + repeat + "aaa\n"},
                  Alphakind::dna, 1, 1024, QUERYDEMAND);
  ASSERT_TRUE(twice.built);
  pairs.clear();
  ASSERT_EQ(findmumself(&twice.vt, 20, &pairs, collectpair), 0);
  EXPECT_TRUE(pairs.empty());
  Testindex none({">d\nacgtacgt\n"}, Alphakind::dna, 0, 1024, QUERYDEMAND);
  ASSERT_TRUE(none.built);
  EXPECT_EQ(findmumself(&none.vt, 2, &pairs, collectpair), -1);
  EXPECT_STREQ(errormessagebuffer(),
               "maximal unique matches search requires at least one query file");
}

// The containment check of unique-match candidates, as a table: candidates {length, database
// position} of query sequence 0 at relative position 7, and the (length, position) reported.
Sint collectreported(Matchinfo *matchinfo, Uint length, Uint dbposition, Uint, Uint) {
  auto *reported = static_cast<std::vector<std::pair<Uint, Uint>> *>(
      static_cast<void *>(matchinfo->finalmatchinfo));
  reported->emplace_back(length, dbposition);
  return 0;
}

TEST(Mumcandidates, ContainedAndRepeatedCandidatesAreDropped) {
  typedef std::vector<std::pair<Uint, Uint>> Lengthpositions;
  const struct {
    Lengthpositions candidates, reported;
  } cases[] = {
      {{}, {}},
      {{{1, 0}}, {{1, 0}}},                                // the first at position 0, length 1
      {{{10, 5}, {10, 5}}, {}},                            // the same interval twice
      {{{10, 5}, {10, 5}, {10, 5}}, {}},                   // three times
      {{{4, 7}, {10, 5}}, {{10, 5}}},                      // inside another
      {{{8, 7}, {10, 5}}, {{10, 5}}},                      // inside, same end
      {{{6, 5}, {10, 5}}, {{10, 5}}},                      // inside, same start
      {{{10, 5}, {10, 9}, {3, 30}}, {{10, 5}, {10, 9}, {3, 30}}},  // overlapping, not inside
      {{{10, 5}, {10, 5}, {4, 8}, {20, 40}}, {{20, 40}}},  // repeated with a contained one
      {{{10, 5}, {10, 5}, {10, 9}}, {{10, 9}}},            // repeated, then one reaching beyond
  };
  for (const auto &c : cases) {
    Matchinfo matchinfo;
    memset(&matchinfo, 0, sizeof matchinfo);
    Lengthpositions reported;
    matchinfo.finalmatchinfo = static_cast<Finalmatchinfo *>(static_cast<void *>(&reported));
    Querymatchcontext context;
    memset(&context, 0, sizeof context);
    context.matchinfo = &matchinfo;
    std::vector<Mumcandidate> items;
    for (const auto &[length, position] : c.candidates) {
      items.push_back(Mumcandidate{length, position, 0, 7});
    }
    ArrayMumcandidate candidates{items.data(), items.size(), items.size()};
    EXPECT_EQ(reportnoncontainedintervals(&context, collectreported, &candidates), 0);
    EXPECT_EQ(reported, c.reported) << c.candidates.size() << " candidates";
  }
}

}  // namespace
