// Approximate complete matching through the index: by the pigeonhole principle some part of
// the split query occurs with at most k / r errors; every part occurrence is widened into a
// candidate region that could hold a whole occurrence, the regions are sorted and merged, and
// each merged region is verified by a scan. Where the candidates would cost about as much as a
// scan of the whole text, that scan replaces them. Also the best-mode bisection over the error
// count.
#include <algorithm>
#include <cmath>

#include "completematch.h"
#include "multiseq.h"
#include "tablebounds.h"
#include "virtualtree.h"

namespace {

// A candidate region [start, end] of the index text (end included).
struct Mergedregion {
  Uint start, end;
};

// Candidate regions or a scan of the whole text, decided by estimated cost in verified text
// symbols: the scan costs n; the candidates cost, for each part occurrence, the symbols of its
// region plus HITCOST for the occurrence itself (its suffix-array entry, its region record, its
// share of the sorting: about the time of verifying 32 symbols). The part searches stop as soon
// as the candidates exceed their budget, so that a split whose parts meet most of the text
// (parts of one or two symbols, or with as many errors as symbols) costs little more than the
// scan that replaces it, and the region records (16 bytes each, grown by half) stay below n
// bytes.
constexpr Uint HITCOST = 32;

// The candidate phase gave up: its regions would cost more than its budget.
constexpr Sint TOOWIDE = 2;

struct Splitcontext {
  Virtualtree *virtualtree;
  const Uchar *pattern;
  Uint m, k;
  bool edit;
  uint32_t *eqs;             // work space of 256 entries: part tables, then the reverse
                             // verification table of edit distance (32-bit)
  const uint64_t *eqs64;     // the same for patterns of 33 to 64 symbols
  Uint *column;              // verification column of longer patterns (m+1 words) or NULL
  Uint left, right;          // widening of the current part's occurrences
  Mergedregion *regions;     // accounted, grown by half
  Uint numofregions, allocatedregions;
  Uint budget;               // what the regions may cost, in verified text symbols
  Uint charged;              // what the regions so far cost
  Approxreporter reporter;   // NULL: existence test
  void *reporterinfo;
};

Splitcontext initsplitcontext(bool edit, Approxreporter reporter, void *info,
                              Virtualtree *virtualtree, uint32_t *eqs, Uint k,
                              const Uchar *pattern, Uint m, Uint budget) {
  Splitcontext context;
  context.virtualtree = virtualtree;
  context.pattern = pattern;
  context.m = m;
  context.k = k;
  context.edit = edit;
  context.eqs = eqs;
  context.eqs64 = nullptr;
  context.column = nullptr;
  context.left = context.right = 0;
  context.regions = nullptr;
  context.numofregions = context.allocatedregions = 0;
  context.budget = budget;
  context.charged = 0;
  context.reporter = reporter;
  context.reporterinfo = info;
  return context;
}

// Records the region of a part occurrence; nonzero (stop the part search) once the regions
// cost more than the budget.
Sint addhitregion(void *info, Uint position, Uint value) {
  (void)value;
  Splitcontext *context = static_cast<Splitcontext *>(info);
  if (context->numofregions == context->allocatedregions) {
    context->allocatedregions += context->allocatedregions / 2 + 128;
    context->regions =
        ALLOCSPACE(context->regions, Mergedregion, context->allocatedregions);
  }
  const Uint lastposition = context->virtualtree->multiseq.totallength - 1;
  Mergedregion *region = context->regions + context->numofregions++;
  region->start = position > context->left ? position - context->left : 0;
  region->end = std::min(position + context->right - 1, lastposition);
  context->charged += region->end - region->start + 1 + HITCOST;
  return context->charged > context->budget ? 1 : 0;
}

// The part occurrences of an exact part search: every suffix of the interval.
Sint addintervalregions(void *info, Uint left, Uint right) {
  Splitcontext *context = static_cast<Splitcontext *>(info);
  for (Uint i = left; i <= right; i++) {
    if (addhitregion(context, suffixat(context->virtualtree, i), 0) != 0) {
      return -1;
    }
  }
  return 0;
}

// Whether a part of zero errors can be found by the exact interval search: it must fill the
// bucket prefix, and for hamming distance hold no wildcard (two wildcards match there, never in
// the exact search).
bool exactpartsearch(const Splitcontext *context, const Uchar *part, Uint partlength) {
  if (partlength < context->virtualtree->prefixlength || context->virtualtree->bcktab == nullptr) {
    return false;
  }
  if (!context->edit) {
    for (Uint j = 0; j < partlength; j++) {
      if (part[j] == (Uchar)WILDCARD) {
        return false;
      }
    }
  }
  return true;
}

// Sorts the regions by start and merges those that overlap or touch; returns their number.
Uint mergeregions(Mergedregion *regions, Uint numofregions) {
  if (numofregions == 0) {
    return 0;
  }
  std::sort(regions, regions + numofregions,
            [](const Mergedregion &a, const Mergedregion &b) { return a.start < b.start; });
  Uint merged = 0;
  for (Uint i = 1; i < numofregions; i++) {
    if (regions[merged].end + 1 >= regions[i].start) {
      regions[merged].end = std::max(regions[merged].end, regions[i].end);
    } else {
      regions[++merged] = regions[i];
    }
  }
  return merged + 1;
}

// The hit at position: to the reporter, or 1 in existence mode; -1 when the reporter fails.
Sint verifiedhit(const Splitcontext *context, Uint position, Uint value) {
  if (context->reporter == nullptr) {
    return 1;
  }
  return context->reporter(context->reporterinfo, position, value) != 0 ? -1 : 0;
}

// The edit-distance verification of [a, z] with the bit-vector scan of a reverse table.
template <typename Word>
Sint verifybitvectors(const Splitcontext *context, const Word *table, Uint a, Uint z,
                      Uint window) {
  const Uchar *text = context->virtualtree->multiseq.sequence;
  Bitvscan<Word> scan;
  scan.init(table, context->m);
  for (Uint r = z + 1; r-- > a;) {
    if (text[r] == (Uchar)SEPARATOR) {
      scan.reset();
    } else if (scan.step(text[r]) <= context->k) {
      const Sint rval = verifiedhit(context, r, window);
      if (rval != 0) {
        return rval;
      }
    }
  }
  return 0;
}

// Verifies one region: 0 to go on, 1 or -1 to stop.
Sint verifyregion(const Splitcontext *context, const Mergedregion *region) {
  const Uchar *text = context->virtualtree->multiseq.sequence;
  const Uint m = context->m, k = context->k;
  const Uint a = region->start, z = region->end;
  if (!context->edit) {
    for (Sint s = (Sint)z - (Sint)m + 1; s >= (Sint)a;) {
      if (text[s] == (Uchar)SEPARATOR) {
        s -= (Sint)m;
        continue;
      }
      Uint count = 0;
      Uint j = 0;
      for (; j < m && text[s + j] != (Uchar)SEPARATOR; j++) {
        if (text[s + j] != context->pattern[j] && ++count > k) {
          break;
        }
      }
      if (j == m) {
        const Sint rval = verifiedhit(context, (Uint)s, count);
        if (rval != 0) {
          return rval;
        }
      }
      s--;
    }
    return 0;
  }
  const Uint regionlength = z - a + 1;
  const Uint window = std::min(m + k, regionlength);
  if (m <= 32) {
    return verifybitvectors<uint32_t>(context, context->eqs, a, z, window);
  }
  if (m <= 64) {
    return verifybitvectors<uint64_t>(context, context->eqs64, a, z, window);
  }
  Columnscan scan;
  scan.init(context->column, context->pattern, m, k);
  for (Uint r = z + 1; r-- > a;) {
    if (text[r] == (Uchar)SEPARATOR) {
      scan.reset();
    } else if (scan.step(text[r])) {
      const Sint rval = verifiedhit(context, r, window);
      if (rval != 0) {
        return rval;
      }
    }
  }
  return 0;
}

// How many parts the pattern is split into. With m > 10 k about as many as keep each part's
// random occurrences rare (a part of log n to the base of the alphabet size occurs about once),
// at most k + 1;
// k + 1 parts (zero errors each, one binary search per part) as long as each part would meet at
// most about 2^6 random occurrences, since a walk over the suffix array with errors costs far
// more than verifying them; else k; then enough that no part exceeds 32 symbols.
Uint numberofparts(bool edit, Uint n, Uint mapsize, Uint k, Uint m) {
  Uint r;
  if (m > 10 * k) {
    const double x = (double)(edit ? m + k : m);
    const double logn = std::log((double)n) / std::log((double)mapsize - 1.0);
    const double quotient = x / logn;
    r = std::isfinite(quotient) && quotient >= 0.0 && quotient < (double)(k + 1)
            ? (Uint)quotient
            : k + 1;
    if (r < k + 1 && (double)(m / (k + 1)) >= logn - 3.0) {
      r = k + 1;
    }
  } else {
    r = k;
  }
  while (32 * r < m) {
    r++;
  }
  return r;
}

// The wildcards of the pattern: in edit distance each costs one difference, as a wildcard
// matches no symbol; no occurrence has fewer differences.
Uint wildcardcount(const Uchar *pattern, Uint m) {
  return (Uint)std::count(pattern, pattern + m, (Uchar)WILDCARD);
}

// Verifies the regions in order with the tables and the column of the pattern: 0, 1 (existence
// test: found) or -1 (the reporter failed).
Sint verifyregions(Splitcontext *context, const Mergedregion *regions, Uint numofregions) {
  uint64_t eqs64[256];
  const Uint m = context->m;
  if (context->edit) {
    if (m <= 32) {
      geteqsreverse(context->eqs, 256, context->pattern, m);
    } else if (m <= 64) {
      geteqsreverse64(eqs64, 256, context->pattern, m);
      context->eqs64 = eqs64;
    } else {
      context->column = ALLOCSPACE(nullptr, Uint, m + 1);
    }
  }
  Sint rval = 0;
  for (Uint i = 0; i < numofregions && rval == 0; i++) {
    rval = verifyregion(context, regions + i);
  }
  FREESPACE(context->column);
  context->eqs64 = nullptr;
  return rval;
}

// The split search with a budget for its candidate regions, in verified text symbols, lowered
// by what they cost: 0, 1 (existence test: found), -1 (k >= m, or the reporter failed), or
// TOOWIDE when the regions would cost more than the budget (nothing is verified then, and the
// budget is used up).
Sint splitsearch(bool edit, Approxreporter reporter, void *info, Virtualtree *virtualtree,
                 uint32_t *eqs, Uint k, const Uchar *pattern, Uint m, Uint *budget) {
  if (k >= m) {
    ERRORMSG("threshold=%lu>=%lu=patternlen not allowed", k, m);
    return -1;
  }
  if (edit && k < wildcardcount(pattern, m)) {
    return 0;
  }
  const Uint n = virtualtree->multiseq.totallength;
  const Uint r = numberofparts(edit, n, virtualtree->alpha.mapsize, k, m);
  if (r == 1) {
    if (edit) {
      geteqsforward(eqs, 256, pattern, m);
      return esaedist(reporter, info, virtualtree, eqs, m, k);
    }
    return esahamming(reporter, info, virtualtree, pattern, m, k);
  }
  Splitcontext context =
      initsplitcontext(edit, reporter, info, virtualtree, eqs, k, pattern, m, *budget);
  const Uint partlength = m / r, partthreshold = k / r;
  Sint rval = 0;
  for (Uint offset = 0; offset + partlength <= m && rval == 0; offset += partlength) {
    context.left = edit ? offset + k : offset;
    context.right = edit ? m + k - offset : m - offset;
    if (partthreshold == 0 && exactpartsearch(&context, pattern + offset, partlength)) {
      // Zero errors in a part: the occurrences of the part are one suffix-array interval,
      // found by binary search instead of a walk over the suffix array.
      rval = exactintervalsearch(virtualtree, pattern + offset, partlength, addintervalregions,
                                 &context);
    } else if (edit) {
      geteqsforward(eqs, 256, pattern + offset, partlength);
      rval = esaedist(addhitregion, &context, virtualtree, eqs, partlength, partthreshold);
    } else {
      rval = esahamming(addhitregion, &context, virtualtree, pattern + offset, partlength,
                        partthreshold);
    }
  }
  // A part search stops early only when the regions exceed the budget.
  if (context.charged > context.budget) {
    *budget = 0;
    rval = TOOWIDE;
  } else if (rval == 0) {
    *budget -= context.charged;
    rval = verifyregions(&context, context.regions,
                         mergeregions(context.regions, context.numofregions));
  }
  FREESPACE(context.regions);
  return rval;
}

}  // namespace

Sint splitesaapm(bool edit, Approxreporter reporter, void *info, Virtualtree *virtualtree,
                 uint32_t *eqs, Uint k, const Uchar *pattern, Uint m) {
  // Candidate regions that would cost more than a scan of the whole text: that scan instead,
  // as one region.
  const Uint n = virtualtree->multiseq.totallength;
  Uint budget = n;
  const Sint rval = splitsearch(edit, reporter, info, virtualtree, eqs, k, pattern, m, &budget);
  if (rval != TOOWIDE) {
    return rval;
  }
  Splitcontext context =
      initsplitcontext(edit, reporter, info, virtualtree, eqs, k, pattern, m, n);
  const Mergedregion wholetext = {0, n - 1};
  return verifyregions(&context, &wholetext, 1);
}

Sint reporthammingcomplete(void *info, Uint position, Uint mismatches) {
  Completematchstate *state = static_cast<Completematchstate *>(info);
  Matchinfo *matchinfo = state->matchinfo;
  state->match.position1 = position;
  state->match.distance = -(Sint)mismatches;
  state->match.length1 = state->patternlength;
  return matchinfo->finalhandler(matchinfo, &state->match) != 0 ? -1 : 0;
}

namespace {

// Whether zero errors of the pattern are what the exact search finds. For hamming distance a
// pattern with a wildcard is not: two wildcards match in the hamming searches (the online scan
// among them), never in the exact search.
bool exactsearchfindszeroerrors(bool edit, const Uchar *pattern, Uint m) {
  return edit || std::find(pattern, pattern + m, (Uchar)WILDCARD) == pattern + m;
}

Uint indexsmallest(bool edit, Completematchstate *state, Uint bound) {
  Virtualtree *virtualtree = state->matchinfo->virtualtree;
  const Uint m = state->patternlength;
  // A pattern shorter than the prefix length has no bucket for the exact test, and the exact
  // test does not decide zero mismatches of a pattern with a wildcard: the search with
  // threshold 0 tests them within the bisection.
  Sint exact = -1;
  if (exactsearchfindszeroerrors(edit, state->pattern, m)) {
    exact = exactmatchexists(virtualtree, state->pattern, m);
    if (exact == 1) {
      return 0;
    }
  }
  // A threshold at or above the pattern length is no search: the bisection stays below m and
  // ends at m when no smaller count occurs, which the caller takes as no occurrence (counting
  // such a threshold as absent would break the monotonicity the bisection needs). In edit
  // distance no count below the number of wildcards occurs.
  Uint lo = exact < 0 ? 0 : 1, hi = std::min(bound, m - 1) + 1;
  if (edit) {
    lo = std::max(lo, wildcardcount(state->pattern, m));
  }
  // The tests share the cost of one scan of the text. A test whose candidate regions would
  // exceed what is left is not run: the smaller thresholds are tested first, and only when
  // the smallest count lies at or above an untested threshold (untested set) does the online
  // evaluation find it, in one scan below the smallest threshold found to occur (found).
  Uint budget = virtualtree->multiseq.totallength, found = hi;
  bool untested = false;
  while (lo < hi) {
    const Uint mid = lo + (hi - lo) / 2;
    const Sint rval = splitsearch(edit, nullptr, nullptr, virtualtree, state->eqspart, mid,
                                  state->pattern, m, &budget);
    if (rval == TOOWIDE) {
      hi = mid;
      untested = true;
    } else if (rval == 1) {
      hi = found = mid;
      untested = false;
    } else {
      lo = mid + 1;
    }
  }
  if (untested) {
    return edit ? onlineedistsmallest(state, found - 1) : onlinehammingsmallest(state, found - 1);
  }
  return hi;
}

}  // namespace

Uint indexhammingsmallest(Completematchstate *state, Uint bound) {
  return indexsmallest(false, state, bound);
}

Uint indexedistsmallest(Completematchstate *state, Uint bound) {
  return indexsmallest(true, state, bound);
}

Sint approxcomplete(bool edit, Matchinfo *matchinfo, Uint queryseqnum, const Uchar *pattern,
                    Uint m) {
  // Only the exact search of k = 0 needs the bucket of the first prefixlength symbols; the
  // split search and its direct search of one part need none. The reverse tables and the scan
  // column serve the online evaluation that best mode may take.
  Completematchstate state;
  initcomplete(&state, edit ? indexedistsmallest : indexhammingsmallest,
               edit ? COMPLETEFORWARD | COMPLETEREVERSE | COMPLETECOLUMNS : 0, matchinfo,
               pattern, queryseqnum, m);
  Sint rval = 0;
  if (state.found) {
    if (state.maxdist == 0 && m >= matchinfo->virtualtree->prefixlength &&
        exactsearchfindszeroerrors(edit, pattern, m)) {
      // Zero errors: the exact search alone, for both distances.
      rval = indexexactcomplete(matchinfo, queryseqnum, pattern, m) != 0 ? -2 : 0;
    } else if (splitesaapm(edit, edit ? reportedistcomplete : reporthammingcomplete, &state,
                           matchinfo->virtualtree, state.eqspart, state.maxdist, pattern,
                           m) < 0) {
      rval = -3;
    }
  }
  freecompletecolumns(&state);
  return rval;
}
