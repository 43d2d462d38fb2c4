// Matching query sequences against an index: the longest-prefix search over the suffix array,
// the child-interval descent, the six speed-up levels that scan one query sequence, the two
// match reporters and the driver over all query sequences.
//
// Contract of the whole module:
//  - n is the total length of the index (rows 0..n of the suffix array). A row interval
//    {lb, rb, depth} holds the rows lb..rb (both included) whose suffixes share their first
//    depth symbols with the pattern.
//  - Symbols compare by code. The wildcard (254) and the separator (255) never match any symbol,
//    themselves included, and a position at or beyond the end of the text matches nothing.
//  - The level functions read suf, lcp (with the large values) and the text; levels 0 to 4 also
//    the bucket table, level 1 iso, levels 2 and 3 sti1, level 4 lsf. The caller opens the index
//    with these tables; levels 0 to 4 need an index built with a prefix length.
//  - Failures write one line into the error-message buffer and return a negative code;
//    nothing is printed (the trace lines of level 3 go to the verbose printer only).
#pragma once

#include "foundation.h"
#include "matchinfo.h"
#include "tablebounds.h"
#include "virtualtree.h"

struct Querymatchcontext;

// A row interval: rows lb..rb whose suffixes share their first depth (or offset) symbols.
struct Queryinterval {
  Uint lb;
  Uint rb;
  Uint depth;
};

// The result of a longest-prefix search: the longest common prefix length met and the first row
// where it was met.
struct Prefixresult {
  Uint length;
  Uint row;
};

// A maximal unique match waiting for the containment check: four words.
struct Mumcandidate {
  Uint length;
  Uint dbposition;
  Uint queryseqnum;
  Uint relpos;
};

// The candidate array; grows by MUMCANDIDATESTEP records.
struct ArrayMumcandidate {
  Mumcandidate *items;  // accounted memory or NULL
  Uint allocated;
  Uint used;
};
constexpr Uint MUMCANDIDATESTEP = 1024;

// A match reporter: called for a query position whose longest match in the index has length
// (>= searchlength) and occurs in row. leftchar is the query symbol before the position (255 at
// the first position of a sequence); lowrow..highrow are the rows the reporter may look at.
// seqstart is the first symbol of the query sequence, querypos the position. 0 to go on, -1 on
// failure.
typedef Sint (*Matchreporter)(Uint length, Uint row, Uint leftchar, Uint lowrow, Uint highrow,
                              Querymatchcontext *context, const Uchar *seqstart,
                              const Uchar *querypos, Uint seqnum);

// The state shared by the level functions and the reporters during one run.
struct Querymatchcontext {
  Virtualtree *virtualtree;
  Uint searchlength;
  Uint numofchars;           // symbols of the bucket codes
  Uint *firstcodemultiples;  // numofchars entries: a * numofchars^(prefixlength-1)
  Matchinfo *matchinfo;
  Matchreporter reporter;
  ArrayMumcandidate candidates;
  bool candidatemode;        // -mum cand: report unique left-maximal matches at once
  Showverbose showverbose;   // receives the trace lines of level 3, or NULL
};

// A level function: scans the query sequence seqstart[0..seqlength-1] (number seqnum) and calls
// reporter for every position whose longest match reaches searchlength. 0, or a negative value
// when the reporter failed (-1; -2 at levels 2 and 3).
typedef Sint (*Speedupfunction)(Virtualtree *virtualtree, const Uint *firstcodemultiples,
                                Uint searchlength, Matchreporter reporter, bool shortcut,
                                Uint seqnum, const Uchar *seqstart, Uint seqlength,
                                Querymatchcontext *context);

Sint matchqueryspeedup0(Virtualtree *virtualtree, const Uint *firstcodemultiples,
                        Uint searchlength, Matchreporter reporter, bool shortcut, Uint seqnum,
                        const Uchar *seqstart, Uint seqlength, Querymatchcontext *context);
Sint matchqueryspeedup1(Virtualtree *virtualtree, const Uint *firstcodemultiples,
                        Uint searchlength, Matchreporter reporter, bool shortcut, Uint seqnum,
                        const Uchar *seqstart, Uint seqlength, Querymatchcontext *context);
Sint matchqueryspeedup2(Virtualtree *virtualtree, const Uint *firstcodemultiples,
                        Uint searchlength, Matchreporter reporter, bool shortcut, Uint seqnum,
                        const Uchar *seqstart, Uint seqlength, Querymatchcontext *context);
Sint matchqueryspeedup3(Virtualtree *virtualtree, const Uint *firstcodemultiples,
                        Uint searchlength, Matchreporter reporter, bool shortcut, Uint seqnum,
                        const Uchar *seqstart, Uint seqlength, Querymatchcontext *context);
Sint matchqueryspeedup4(Virtualtree *virtualtree, const Uint *firstcodemultiples,
                        Uint searchlength, Matchreporter reporter, bool shortcut, Uint seqnum,
                        const Uchar *seqstart, Uint seqlength, Querymatchcontext *context);
Sint matchqueryspeedup5(Virtualtree *virtualtree, const Uint *firstcodemultiples,
                        Uint searchlength, Matchreporter reporter, bool shortcut, Uint seqnum,
                        const Uchar *seqstart, Uint seqlength, Querymatchcontext *context);

// The level functions indexed by the speed-up level 0..5.
extern const Speedupfunction speedupfunctions[6];

// A text position whose suffix is known to share its first length symbols with the pattern of a
// search (length <= pattern length), such as the successor of a suffix that matched the pattern
// of the previous query position.
struct Knownprefix {
  Uint suffix;
  Uint length;
};

// The longest common prefix of pattern[0..patternlength-1] with the suffixes of the rows
// interval.lb..interval.rb (lb <= rb <= n), all of which share their first interval.depth
// symbols with the pattern (depth <= patternlength; only pattern symbols from depth on are
// read), and the first row where it was met. Binary search: O(patternlength log(rb-lb+1)).
// With known (or NULL), the comparison with the suffix at known->suffix starts after the
// known->length symbols it shares with the pattern; the result is the same.
void findmaxprefix(const Virtualtree *virtualtree, const Queryinterval *interval,
                   const Uchar *pattern, Uint patternlength, Prefixresult *result,
                   const Knownprefix *known = nullptr);

// As findmaxprefix for a pattern given by an accessor: pattern(j) is the code of pattern
// position j, asked only for j >= interval->depth.
template <typename Patternaccess>
void findmaxprefixgeneric(const Virtualtree *virtualtree, const Queryinterval *interval,
                          Patternaccess pattern, Uint patternlength, Prefixresult *result,
                          const Knownprefix *known = nullptr);

// Whether the suffixes of the interval continue differently after its depth: false for a
// single row; true when the suffix of lb ends or holds a special symbol at depth, the suffix of
// rb ends there, the two symbols at depth differ or the symbol of rb is special.
bool isbranchinginterval(const Virtualtree *virtualtree, const Queryinterval *interval);

// Walks *interval down along pattern[0..limit-1] by child intervals, up to depth limit; the last
// branching interval met is stored in *branching. The depth reached is at most the length of the
// suffix of interval->lb (less only where a damaged bucket gave a row too short). The descent stops
// at a pattern symbol that is not regular (a wildcard never matches). Nothing when interval->depth
// >= limit. With known (or NULL), a single row left whose suffix is known->suffix is compared only
// after the known->length symbols it shares with the pattern; the result is the same.
void followpattern(const Virtualtree *virtualtree, Queryinterval *interval,
                   Queryinterval *branching, const Uchar *pattern, Uint limit,
                   Uint numofchars, const Knownprefix *known = nullptr);

// Whether the rows lb..rb that a suffix-link table (lsf) gives for a branching interval of depth
// depth+1 whose suffix at text position target-1 it holds are that interval's link: the
// lcp-interval of exactly depth symbols (lb < rb <= n, the lcp values at lb and rb+1 below depth,
// every one between at least depth and one equal to it) that holds the suffix at target. No
// builder writes that table, so level 4 checks each link where it follows it (at most 255 rows:
// the table stores offsets and widths in bytes) and searches from the bucket where it is not.
bool islinkinterval(Virtualtree *virtualtree, Uint lb, Uint rb, Uint depth, Uint target);

// The reporter of maximal exact matches: every suffix of lowrow..highrow around row that shares
// at least searchlength symbols with the query suffix and is left-maximal (database position 0,
// a special left query symbol, or a different symbol before it) is handed to processquerymatch
// with its exact common length. 0, or -1 when processquerymatch failed.
Sint lcpintervalmatches(Uint length, Uint row, Uint leftchar, Uint lowrow, Uint highrow,
                        Querymatchcontext *context, const Uchar *seqstart,
                        const Uchar *querypos, Uint seqnum);

// The reporter of maximal unique matches: a match that occurs in one row only and is
// left-maximal is reported at once (candidate mode) or appended to the candidate array.
// 0, or -1 when processquerymatch failed.
Sint mumcandidate(Uint length, Uint row, Uint leftchar, Uint lowrow, Uint highrow,
                  Querymatchcontext *context, const Uchar *seqstart, const Uchar *querypos,
                  Uint seqnum);

// Reports, through queryreporter, the candidates whose database interval [p, p+length-1] lies
// in no other candidate's and is not the interval of another candidate. The array is sorted
// (by position, the longer first). 0, or -1 when the reporter failed.
Sint reportnoncontainedintervals(Querymatchcontext *context, Queryreporter queryreporter,
                                 ArrayMumcandidate *candidates);

// The refusals of findquerymatchesdriver that its parameters and the index searched decide, so
// that a caller can make them before it writes anything: 0, or -1 with "illegal speedup value
// %lu" (level above 5), "searchlength=%lu must be >= %lu=prefixlen" or "alphabet size must not
// be 0". prefixlength and mapsize are those of the index searched.
Sint checkquerysearch(Uint speedup, Uint searchlength, Uint prefixlength, Uint mapsize);

// The driver over all sequences of the query (their reverse complements when reverse: the
// Multiseq's rcsequence must be set). The speed-up level is params->speedup. When no match can
// reach the minimal length (minimallengthunreachable of matchinfo.h) no query sequence is
// searched, after the checks below, unless level 3 writes its steps to showverbose. Returns 0, or
//  -1 initmatchinfo failed;
//  -2 "illegal speedup value %lu" (level above 5), "searchlength=%lu must be >= %lu=prefixlen",
//     "alphabet size must not be 0", or a reporter failed;
//  -3 handing over the stored matches of BESTMODEALLMAX failed.
Sint findquerymatchesdriver(bool mum, bool candidates, bool reverse, Virtualtree *virtualtree,
                            Uint indexedseqnum, const Matchparams *params,
                            Queryinfo *queryinfo, int32_t bestmode, bool noevalue,
                            bool selfviaquery, Selectionbundle *selectionbundle,
                            Matchreporter reporter, Finalmatchinfo *finalmatchinfo,
                            int32_t direction, bool rolesswapped,
                            Finalmatchhandler finalhandler, Evaluetable *evaluetable,
                            bool keeptable, Showverbose showverbose);

// Maximal exact matches (mum off), maximal unique matches (mum on) or their candidates (mum and
// candidates on) of every query sequence against the index, each handed to processquerymatch.
// reverse 0 with DIRECTIONDIRECT for direct matches, reverse 1 with DIRECTIONPALINDROMIC for
// palindromic ones. 0, or -1 when the driver failed (its message in the buffer).
Sint findquerymatches(Virtualtree *virtualtree, Uint indexedseqnum, Queryinfo *queryinfo,
                      bool mum, bool candidates, bool reverse, const Matchparams *params,
                      int32_t bestmode, bool noevalue, bool selfviaquery,
                      Selectionbundle *selectionbundle, Finalmatchinfo *finalmatchinfo,
                      int32_t direction, bool rolesswapped, Finalmatchhandler finalhandler,
                      Evaluetable *evaluetable, bool keeptable, Showverbose showverbose);

// ---------------------------------------------------------------- template definitions

// Outcome of comparing a pattern with one suffix.
enum class Prefixoutcome { exhausted, smaller, greater };

// The true lcp value of row i (1 <= i <= n): the byte, or the large value behind a stored 255,
// bounded by its two suffixes (lcpvalueat of tablebounds.h).
Uint truelcp(Virtualtree *virtualtree, Uint i);

// Whether the lcp value of row i (1 <= i <= n) is at least value; a stored 255 is looked up only
// when value is above 255, so it never stands for a value that is too short. The value read is
// bounded by its two suffixes.
inline bool lcpatleast(Virtualtree *virtualtree, Uint i, Uint value) {
  const Uint stored = lcpbyteat(virtualtree, i);
  if (stored < 255) {
    return stored >= value;
  }
  return value <= 255 || largelcpat(virtualtree, i, largelcprecord(virtualtree, i)) >= value;
}

// Compares pattern positions from start on with the suffix at text position suffix: the common
// length, and whether the pattern ended, is smaller or greater. The end of the text and a
// special symbol of the suffix count as the pattern being smaller; a special pattern symbol
// against a regular one as the pattern being greater.
template <typename Patternaccess>
Uint comparewithsuffix(const Uchar *text, Uint totallength, Uint suffix, Patternaccess pattern,
                       Uint patternlength, Uint start, Prefixoutcome *outcome) {
  Uint j = start;
  while (true) {
    if (j == patternlength) {
      *outcome = Prefixoutcome::exhausted;
      return j;
    }
    if (suffix + j >= totallength) {
      *outcome = Prefixoutcome::smaller;
      return j;
    }
    const Uchar t = text[suffix + j];
    if (ISSPECIAL(t)) {
      *outcome = Prefixoutcome::smaller;
      return j;
    }
    const Uchar p = pattern(j);
    if (p != t) {
      *outcome = (ISSPECIAL(p) || p > t) ? Prefixoutcome::greater : Prefixoutcome::smaller;
      return j;
    }
    j++;
  }
}

template <typename Patternaccess>
void findmaxprefixgeneric(const Virtualtree *virtualtree, const Queryinterval *interval,
                          Patternaccess pattern, Uint patternlength, Prefixresult *result,
                          const Knownprefix *known) {
  const Uchar *text = virtualtree->multiseq.sequence;
  const Uint n = virtualtree->multiseq.totallength;
  // Compares with the suffix of row from start on, or from after the symbols known to match.
  // No suffix shares more symbols than it has: a row of a damaged bucket may hold one shorter
  // than the depth of the interval, whose match then ends with the text.
  auto compare = [&](Uint row, Uint start, Prefixoutcome *outcome) {
    const Uint suffix = suffixat(virtualtree, row);
    if (known != nullptr && suffix == known->suffix && known->length > start) {
      start = known->length;
    }
    return comparewithsuffix(text, n, suffix, pattern, patternlength,
                             start < n - suffix ? start : n - suffix, outcome);
  };
  Uint lb = interval->lb, rb = interval->rb;
  Prefixoutcome outcome;
  Uint ll = compare(lb, interval->depth, &outcome);
  result->length = ll;
  result->row = lb;
  if (outcome != Prefixoutcome::greater || lb == rb) {
    return;
  }
  Uint lr = compare(rb, interval->depth, &outcome);
  if (lr > ll) {
    result->length = lr;
    result->row = rb;
  }
  if (outcome != Prefixoutcome::smaller) {
    return;
  }
  while (lb + 1 < rb) {
    const Uint mid = lb + (rb - lb) / 2;
    const Uint length = compare(mid, ll < lr ? ll : lr, &outcome);
    if (length > result->length) {
      result->length = length;
      result->row = mid;
    }
    if (outcome == Prefixoutcome::exhausted) {
      return;
    }
    if (outcome == Prefixoutcome::smaller) {
      rb = mid;
      lr = length;
    } else {
      lb = mid;
      ll = length;
    }
  }
}
