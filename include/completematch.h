// Complete matches of query sequences: occurrences of a whole query in the indexed text,
// exactly, with at most k mismatches (hamming distance) or at most k differences (unit-cost
// edit distance), found online over the text or through the index, with the error bound given
// plainly, as a percentage of the query length or in best mode; the split search that finds
// approximate occurrences through pattern parts, and the suffix-array hamming and edit-distance
// searches that find short patterns.
//
// Contract of the whole module:
//  - Every occurrence is handed to the final handler of the Matchinfo as a Foundmatch: flags
//    FLAGQUERY | FLAGCOMPLETEMATCH (with FLAGPALINDROMIC in the palindromic pass, direction
//    DIRECTIONPALINDROMIC), distance 0 (exact), minus the mismatches (hamming) or plus the
//    differences (edit), position1 the start in the index text, length1 m (exact, hamming) or
//    the length of the occurrence (edit), position2 0, length2 m, seqnum2 the query number,
//    relpos2 0. A nonzero handler result ends the search with a negative code; matches reported
//    before stay reported.
//  - Symbols: exact searches and every edit distance never match a wildcard or separator; the
//    hamming searches compare codes, so two wildcards match there, and a separator drops a
//    window. No occurrence spans a separator.
//  - Order: online exact ascending by position; online hamming and online edit descending;
//    indexed exact and the direct suffix-array searches in suffix-array order; the split search
//    by ascending regions, each region's occurrences descending (descending over the whole text
//    where it scans the whole text instead, in suffix-array order where it searches the whole
//    pattern directly).
//  - Failures write the error-message buffer and return the negative codes given below.
#pragma once

#include <cstdint>

#include "bitvdist.h"
#include "matchinfo.h"

// ---------------------------------------------------------------- per-query state
// The state of the complete-match search of one query; lives on the stack of the matcher.
struct Completematchstate {
  Matchinfo *matchinfo;
  bool found;          // false in best mode when no error count within the bound and below m
                       // occurs
  Uint *column;        // m+1 words for the end recovery of long patterns, or NULL
  Uint *scancolumn;    // m+1 words for the column scan of the online edit search, or NULL
  Uint maxdist;        // k
  Uint patternlength;  // m
  const Uchar *pattern;
  Foundmatch match;    // the record handed to the final handler
  uint32_t eqspart[256];      // table of the current pattern part of the split search
  uint32_t eqsforward[256];   // forward table of the pattern (first 32 symbols)
  uint32_t eqsreverse[256];   // reverse table (last 32 symbols)
  uint64_t eqsforward64[256];
  uint64_t eqsreverse64[256];
};

// The smallest error count e <= bound with which the pattern of the state occurs, or bound+1.
typedef Uint (*Evalsmallestscore)(Completematchstate *state, Uint bound);

// Table requests of initcomplete.
constexpr Uint COMPLETEFORWARD = 0x1;  // eqsforward and eqsforward64
constexpr Uint COMPLETEREVERSE = 0x2;  // eqsreverse and eqsreverse64
constexpr Uint COMPLETECOLUMNS = 0x4;  // column and scancolumn (accounted, m+1 words each)

// Fills the state for one query: the requested tables and columns, then the error bound k from
// the distance value of the Matchinfo's parameters: plain k = value; percentage
// k = floor(m x value / 100); best mode: bound = floor(m x value / 100), e =
// evalsmallest(state, bound); e > bound or e >= m (no occurrence: every position lies within m
// errors of the query) clears found; otherwise the Matchinfo's distance value
// becomes e and k = e. Best mode without evalsmallest prints "program error: function
// evalsmallestscore undefined\n" on standard error and ends the program with status 1. When
// found, the match record gets flags, position2, length2, seqnum2 and relpos2. The caller frees
// the columns with freecompletecolumns.
void initcomplete(Completematchstate *state, Evalsmallestscore evalsmallest, Uint request,
                  Matchinfo *matchinfo, const Uchar *pattern, Uint queryseqnum, Uint m);
void freecompletecolumns(Completematchstate *state);
// Flags FLAGQUERY | FLAGCOMPLETEMATCH (and FLAGPALINDROMIC when palindromic), position2 0,
// length2 m, seqnum2, relpos2 0.
void initcompletematch(Foundmatch *match, Uint queryseqnum, Uint m, bool palindromic);

// ---------------------------------------------------------------- driver
// Runs the complete-match search of every query sequence of the Queryinfo's Multiseq (its
// reverse complements when rcmode is set; the caller makes them), in sequence order, with a
// Matchinfo of its own. Returns 0; -2 when the search of a query failed (-1 is reserved for a
// failing initmatchinfo, which does not fail).
Sint matchcompletequeries(Virtualtree *virtualtree, Queryinfo *queryinfo, bool rcmode,
                          bool online, const Matchparams *params, int32_t bestmode,
                          bool noevalue, Selectionbundle *selectionbundle,
                          Finalmatchinfo *finalmatchinfo, int32_t direction,
                          Finalmatchhandler finalhandler, Completepluginsearch pluginsearch,
                          void *plugindata, Evaluetable *evaluetable, bool keeptable);
// One query: restores the distance value of the command line, then runs the matcher the
// options choose (online: exact, hamming, edit; indexed: the plug-in's search or the indexed
// exact search, the split search in hamming or edit mode). 0, or -1 when the matcher failed or
// the query is refused by completethreshold (on both routes).
Sint completematchquery(Matchinfo *matchinfo, Uint queryseqnum, const Uchar *pattern, Uint m);
// The error count of a query of length m > 0 given plainly or as a percentage (floor(m x value
// / 100)) must be below m: within m errors of the query lies every position of the text (and
// the empty string), so such a count is no search. 0; -1 with "threshold=%lu>=%lu=patternlen
// not allowed" for a count k > 0 with k >= m. Exact matching and best mode (whose count is
// found per query) always give 0.
Sint completethreshold(const Matchparams *params, Uint m);

// ---------------------------------------------------------------- exact and hamming matchers
// Boyer-Moore-Horspool over the index text. 0, or -1 when the final handler fails.
Sint onlineexactcomplete(Matchinfo *matchinfo, Uint queryseqnum, const Uchar *pattern, Uint m);
// Whether the pattern occurs exactly in the text of the Multiseq (false for m = 0 or n < m).
bool onlineexactexists(const Multiseq *multiseq, const Uchar *pattern, Uint m);
// Every window of m symbols without a separator and with at most k mismatches. 0, or -2 when
// the final handler fails.
Sint onlinehammingcomplete(Matchinfo *matchinfo, Uint queryseqnum, const Uchar *pattern,
                           Uint m);
// The best-mode evaluation of onlinehammingcomplete.
Uint onlinehammingsmallest(Completematchstate *state, Uint bound);

// The suffix-array interval of the suffixes beginning with the pattern (tables suf, lcp with
// the large values, bck). Reports every suffix of it, left to right. 0; -2 with
// "patternlength=%lu must be >= %lu=prefixlen" when m is below the prefix length, or when the
// final handler fails.
Sint indexexactcomplete(Matchinfo *matchinfo, Uint queryseqnum, const Uchar *pattern, Uint m);
// 1 when the pattern occurs, 0 when not, -1 (with the message above) when m is below the prefix
// length.
Sint exactmatchexists(Virtualtree *virtualtree, const Uchar *pattern, Uint m);
// Called with the suffix-array interval [left, right] of a pattern.
typedef Sint (*Intervalfunction)(void *info, Uint left, Uint right);
// Calls function with the interval of the suffixes beginning with the pattern when it is not
// empty. Returns the function's result when it is negative or 1, else 0; -1 (with the message
// above) when m is below the prefix length.
Sint exactintervalsearch(Virtualtree *virtualtree, const Uchar *pattern, Uint m,
                         Intervalfunction function, void *info);

// ---------------------------------------------------------------- online edit distance
// The online edit-distance matcher: a backward scan of the index text (bit vectors for m <= 64,
// the cut-off column for longer patterns); with the remred setting hits at adjacent starts are
// reported once, by the smallest score. 0; -2 or -4 when the final handler fails.
Sint onlineedistcomplete(Matchinfo *matchinfo, Uint queryseqnum, const Uchar *pattern, Uint m);
// The best-mode evaluation of onlineedistcomplete.
Uint onlineedistsmallest(Completematchstate *state, Uint bound);
// The reporter of edit-distance occurrences: end recovery over at most windowlength symbols of
// the text from start (never past its end), then the match record with position1 = start,
// length1 and distance as recovered goes to the final handler. info is the Completematchstate,
// whose forward tables (m <= 64) or column (longer patterns) must be filled. 0, or -1 when the
// final handler fails.
Sint reportedistcomplete(void *info, Uint start, Uint windowlength);

// ---------------------------------------------------------------- split search
// A reporter of the suffix-array and split searches: (user data, position, value) with value
// the number of mismatches (hamming) or the verification window (edit); nonzero stops.
typedef Sint (*Approxreporter)(void *info, Uint position, Uint value);

// The indexed approximate matcher of one query (edit flag clear: hamming); k = 0 (a percentage
// or the smallest count of best mode) is the exact search, except for a query shorter than the
// prefix length, which has no bucket, and for a hamming query holding a wildcard, which two
// wildcards match in the hamming searches but never in the exact one: these are searched with
// the split search as with any k < m. 0; -1 not used; -2 the
// exact search of k = 0 failed; -3 the split search failed (also for k >= m:
// "threshold=%lu>=%lu=patternlen not allowed").
Sint approxcomplete(bool edit, Matchinfo *matchinfo, Uint queryseqnum, const Uchar *pattern,
                    Uint m);
// Every occurrence of the pattern with at most k errors through pattern parts, candidate
// regions and their verification; without a reporter an existence test. The candidates cost
// their part occurrences and the symbols of their merged regions. Where they would cost several
// times what the direct search of the whole pattern over the suffix array (esahamming for m <=
// LONGESTHAMMINGPATTERN, esaedist for m <= LONGESTEDITPATTERN) is estimated to, that search
// runs instead as long as it costs less than the candidates; where the candidates and the
// direct search would cost more than verifying the whole text, the whole text is verified
// instead, as one region. In edit distance a k below the number of the pattern's wildcards has
// no occurrence. eqs is work space of 256 entries. 0; 1 (existence test: found); -1
// "threshold=%lu>=%lu=patternlen not allowed" for k >= m, or the reporter failed.
Sint splitesaapm(bool edit, Approxreporter reporter, void *info, Virtualtree *virtualtree,
                 uint32_t *eqs, Uint k, const Uchar *pattern, Uint m);
// The hamming reporter: info is the Completematchstate. 0 or -1 (final handler failed).
Sint reporthammingcomplete(void *info, Uint position, Uint mismatches);
// The best-mode evaluations of approxcomplete: 0 when the pattern occurs exactly, else the
// smallest k in [1, min(bound, m-1)] with an occurrence (bisection over existence tests), or
// min(bound, m-1)+1 (m, no occurrence, when bound >= m). A
// pattern shorter than the prefix length, and a hamming pattern holding a wildcard, are tested
// from k = 0 on with the split search (for hamming distance two wildcards match there). In edit
// distance the bisection starts at the number of the pattern's wildcards. The tests together
// may cost about one verification of the whole text; where the smallest count lies at or above
// a threshold too costly to test, the online evaluation (onlinehammingsmallest,
// onlineedistsmallest, whose tables and scan column approxcomplete requests) gives it.
Uint indexhammingsmallest(Completematchstate *state, Uint bound);
Uint indexedistsmallest(Completematchstate *state, Uint bound);

// ---------------------------------------------------------------- suffix-array searches
// The longest patterns of the suffix-array searches: hamming depths stay below the lcp byte 255
// ("255 or more"), edit columns fit one 64-bit word.
constexpr Uint LONGESTHAMMINGPATTERN = 254;
constexpr Uint LONGESTEDITPATTERN = 64;

// The result of a suffix-array search that ran out of the steps it was allowed.
constexpr Sint STEPSEXCEEDED = 2;

// Every suffix (tables suf, lcp, skp) whose first m symbols hold at most k mismatches against
// the pattern (1 <= m <= LONGESTHAMMINGPATTERN), in suffix-array order, reported with the
// mismatch count; groups of suffixes sharing more symbols than the previous suffix could match
// are passed through the skip table, so the cost follows the branches of the suffix tree within
// k mismatches of the pattern and the occurrences. With steps, the search may take at most
// *steps steps (a suffix computed, a group passed through the skip table, a suffix of a group
// reported), and *steps is lowered by those it takes. 0; 1 (existence test: found); -1 the
// reporter failed; STEPSEXCEEDED when the steps ran out (what was reported so far stands).
Sint esahamming(Approxreporter reporter, void *info, Virtualtree *virtualtree,
                const Uchar *pattern, Uint m, Uint k, Uint *steps = nullptr);
// Every suffix a prefix of which has edit distance at most k <= m to the pattern, reported with
// its window min(m + k, n - position); eqs is the forward table of the pattern (256 entries),
// 32-bit for 1 <= m <= 32, 64-bit for 1 <= m <= LONGESTEDITPATTERN. Steps and results as
// esahamming.
Sint esaedist(Approxreporter reporter, void *info, Virtualtree *virtualtree,
              const uint32_t *eqs, Uint m, Uint k, Uint *steps = nullptr);
Sint esaedist(Approxreporter reporter, void *info, Virtualtree *virtualtree,
              const uint64_t *eqs, Uint m, Uint k, Uint *steps = nullptr);
