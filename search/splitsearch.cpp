// Approximate complete matching through the index: by the pigeonhole principle some part of the
// split query occurs with at most k / r errors; every part occurrence is widened into a candidate
// region that could hold a whole occurrence, the regions are sorted and merged, and each merged
// region is verified by a scan. In hamming distance an occurrence of an exact part fixes the start
// of the pattern, so it is verified where it is found instead. Where the parts are not selective (a
// repeat, a low-complexity tract), their candidates would cost more than the direct search of the
// whole pattern over the suffix array, whose cost follows the occurrences and their near misses, or
// more than a scan of the whole text: the cheaper of the two replaces them. Also the best-mode
// bisection over the error count.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "completematch.h"
#include "multiseq.h"
#include "querymatch.h"
#include "suffixruns.h"
#include "tablebounds.h"
#include "virtualtree.h"

namespace {

// A candidate region [start, end] of the index text (end included).
struct Mergedregion {
  Uint start, end;
};

// Costs are estimated in verified text symbols: a scan of the whole text costs n. A part
// occurrence costs HITCOST for itself (its suffix-array entry, its region record, its share of
// the sorting: about the time of verifying 32 symbols) and the merged regions cost their
// symbols. The part searches stop as soon as the candidates exceed their budget, so that a
// split whose parts meet most of the text (parts of one or two symbols, or with as many errors
// as symbols) costs little more than the search that replaces it.
constexpr Uint HITCOST = 32;

// A step of the direct search (a suffix computed: one lcp value, one suffix and a few symbols at
// random places of the tables and the text; a row tested while passing a group; a suffix of a
// group reported) costs about as much as verifying this many symbols.
constexpr Uint STEPCOST = 40;

// A part occurrence verified where it is found (in hamming distance, where it fixes the start of
// the pattern) costs a suffix read and the text at a random place: about the time of a step of
// the direct search. Against a scan of the whole text it is charged this many symbols, since where
// the parts occur that often the text is of low complexity and the scan compares several symbols
// at each start.
constexpr Uint PLACEDCOST = 8;

// The estimated steps of the direct search: each string it visits has sigma children, of which
// those with one error too many end at once and are passed in about this many steps, as
// measured.
constexpr double STEPSPERSTRING = 4.0;

// The direct search of a read from a repeat costs more than that of a random read, since the
// copies of the repeat add near misses: it is tried only where the candidates cost this many
// times its estimated cost (on human reads from Alu copies, about twice the estimate, the
// direct search would take longer than the candidates; on reads from (AT)n tracts it takes
// half as long).
constexpr Uint REPEATFACTOR = 4;

// The candidates would cost more than their budget.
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
  Mergedregion *regions;     // accounted; merged in place when full, grown by half
  Uint numofregions, allocatedregions;
  Uint budget;               // what the candidates may cost, in verified text symbols
  Uint occurrences;          // part occurrences so far
  Uint mergedlength;         // the symbols of the regions as last merged
  Uint charged;              // what the candidates so far cost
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
  context.occurrences = 0;
  context.mergedlength = 0;
  context.charged = 0;
  context.reporter = reporter;
  context.reporterinfo = info;
  return context;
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

// The symbols of merged regions.
Uint regionsymbols(const Mergedregion *regions, Uint numofregions) {
  Uint symbols = 0;
  for (Uint i = 0; i < numofregions; i++) {
    symbols += regions[i].end - regions[i].start + 1;
  }
  return symbols;
}

// Charges the occurrences and the merged regions; whether they stay within the budget.
bool withinbudget(Splitcontext *context) {
  context->charged = HITCOST * context->occurrences + context->mergedlength;
  return context->charged <= context->budget;
}

// Records the region of a part occurrence; nonzero (stop the part search) once the candidates
// cost more than the budget. A full table is merged in place first, so that overlapping regions
// of one repeat take the memory of their union, and the symbols of the regions are counted
// after merging at least every time the table grows (the sorting costs about as much as the
// occurrences are charged).
Sint addhitregion(void *info, Uint position, Uint value) {
  (void)value;
  Splitcontext *context = static_cast<Splitcontext *>(info);
  if (context->numofregions == context->allocatedregions) {
    context->numofregions = mergeregions(context->regions, context->numofregions);
    context->mergedlength = regionsymbols(context->regions, context->numofregions);
    // Grown unless merging freed at least half of the table.
    if (context->numofregions > context->allocatedregions / 2 ||
        context->allocatedregions == 0) {
      context->allocatedregions += context->allocatedregions / 2 + 128;
      context->regions =
          ALLOCSPACE(context->regions, Mergedregion, context->allocatedregions);
    }
  }
  const Uint lastposition = context->virtualtree->multiseq.totallength - 1;
  Mergedregion *region = context->regions + context->numofregions++;
  region->start = position > context->left ? position - context->left : 0;
  region->end = std::min(position + context->right - 1, lastposition);
  context->occurrences++;
  return withinbudget(context) ? 0 : 1;
}

// The part occurrences of an exact part search: every suffix of the interval. Nonzero once the
// candidates cost more than the budget.
Sint addintervalregions(Splitcontext *context, Uint left, Uint right) {
  for (Uint i = left; i <= right; i++) {
    if (addhitregion(context, suffixat(context->virtualtree, i), 0) != 0) {
      return 1;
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

// Whether the whole pattern can be searched directly over the suffix array.
bool directsearchable(bool edit, Uint m) {
  return m <= (edit ? LONGESTEDITPATTERN : LONGESTHAMMINGPATTERN);
}

// The direct search of the whole pattern over the suffix array (directsearchable), with at most
// *steps steps unless steps is NULL; eqs is work space of 256 entries. Results as esahamming.
Sint directsearch(bool edit, Approxreporter reporter, void *info, Virtualtree *virtualtree,
                  uint32_t *eqs, Uint k, const Uchar *pattern, Uint m, Uint *steps) {
  if (!edit) {
    return esahamming(reporter, info, virtualtree, pattern, m, k, steps);
  }
  if (m <= 32) {
    geteqsforward(eqs, 256, pattern, m);
    return esaedist(reporter, info, virtualtree, eqs, m, k, steps);
  }
  uint64_t eqs64[256];
  geteqsforward64(eqs64, 256, pattern, m);
  return esaedist(reporter, info, virtualtree, eqs64, m, k, steps);
}

// The steps of the direct search of a pattern, estimated for a random text of n symbols over an
// alphabet of sigma, at most n: it visits about the strings of each depth d that lie within k
// errors of the pattern's first d symbols and occur in the text (all of them while sigma^d is
// below n, then about n / sigma^d of each), and for each of them its sigma children
// (STEPSPERSTRING). An error is one of sigma - 1 other symbols in hamming distance, about 2
// sigma edit operations in edit distance. A text of low complexity holds more of these strings
// than a random one.
Uint estimateddirectsteps(bool edit, Uint n, Uint sigma, Uint k, Uint m) {
  const double choices = edit ? 2.0 * (double)sigma : (double)sigma - 1.0;
  const double limit = (double)n;
  double strings = 0.0, textshare = limit;  // textshare: n / sigma^d
  for (Uint d = 1; d <= m && strings < limit; d++) {
    // Strings of length d within k errors: the sum over j <= k of C(d, j) choices^j.
    double withink = 0.0, term = 1.0;
    for (Uint j = 0; j <= k && j <= d; j++) {
      withink += term;
      term *= (double)(d - j) / (double)(j + 1) * choices;
    }
    textshare /= (double)sigma;
    const double occurring = withink * std::min(1.0, textshare);
    strings += occurring;
    if (occurring < strings * 1e-3) {
      break;  // the deeper depths add less and less
    }
  }
  const double steps = strings * (double)sigma * STEPSPERSTRING;
  return steps >= limit ? n : (Uint)steps;
}

// The estimated cost of the direct search in verified text symbols (estimateddirectsteps), at
// most n.
Uint estimateddirectcost(bool edit, Uint n, Uint sigma, Uint k, Uint m) {
  return std::min(n / STEPCOST, estimateddirectsteps(edit, n, sigma, k, m)) * STEPCOST;
}

// A lower bound of estimateddirectcost that costs little to compute, so that the estimate is
// computed only for the patterns whose candidates cost more: the pattern's own prefix of each
// depth d with sigma^d <= n among the strings.
Uint directcostfloor(Uint n, Uint sigma, Uint m) {
  Uint depths = 0;
  for (Uint power = sigma; depths < m && power <= n; power *= sigma) {
    depths++;
    if (power > n / sigma) {
      break;  // the next power would exceed n (and might overflow)
    }
  }
  return std::min(n / STEPCOST, (Uint)((double)(depths * sigma) * STEPSPERSTRING)) * STEPCOST;
}

// Occurrences of a bounded direct search, held back until it has finished within its steps, so
// that a search stopped on the way reports nothing that the search replacing it reports again.
struct Heldhits {
  Uint *hits;  // position, value, position, value, ...; accounted, grown by half
  Uint numofhits, allocatedhits;
};

Sint holdhit(void *info, Uint position, Uint value) {
  Heldhits *held = static_cast<Heldhits *>(info);
  if (held->numofhits == held->allocatedhits) {
    held->allocatedhits += held->allocatedhits / 2 + 128;
    held->hits = ALLOCSPACE(held->hits, Uint, 2 * held->allocatedhits);
  }
  held->hits[2 * held->numofhits] = position;
  held->hits[2 * held->numofhits + 1] = value;
  held->numofhits++;
  return 0;
}

// The direct search allowed what *budget leaves (in verified text symbols), charged for the
// steps it takes: its result, with its occurrences reported, or STEPSEXCEEDED with nothing
// reported.
Sint boundeddirectsearch(bool edit, Approxreporter reporter, void *info,
                         Virtualtree *virtualtree, uint32_t *eqs, Uint k, const Uchar *pattern,
                         Uint m, Uint *budget) {
  const Uint allowed = *budget / STEPCOST;
  Uint steps = allowed;
  if (reporter == nullptr) {
    const Sint rval =
        directsearch(edit, nullptr, nullptr, virtualtree, eqs, k, pattern, m, &steps);
    *budget -= (allowed - steps) * STEPCOST;
    return rval;
  }
  Heldhits held = {nullptr, 0, 0};
  Sint rval = directsearch(edit, holdhit, &held, virtualtree, eqs, k, pattern, m, &steps);
  *budget -= (allowed - steps) * STEPCOST;
  for (Uint i = 0; rval == 0 && i < held.numofhits; i++) {
    if (reporter(info, held.hits[2 * i], held.hits[2 * i + 1]) != 0) {
      rval = -1;
    }
  }
  FREESPACE(held.hits);
  return rval;
}

// A part of zero errors: pattern[offset, offset + length) and its suffix-array interval
// [first, last] (empty: first > last).
struct Exactpart {
  Uint offset, length, first, last;
};

// The parts of an exact part search, in pattern order; the usual few on the stack.
class Exactparts {
 public:
  void add(const Exactpart &part) {
    if (count < ONSTACK) {
      onstack[count] = part;
    } else {
      beyond.push_back(part);
    }
    count++;
  }
  const Exactpart &operator[](Uint part) const {
    return part < ONSTACK ? onstack[part] : beyond[part - ONSTACK];
  }
  Uint size() const { return count; }
  bool empty() const { return count == 0; }

 private:
  static constexpr Uint ONSTACK = 16;
  Exactpart onstack[ONSTACK];
  std::vector<Exactpart> beyond;
  Uint count = 0;
};

// The suffix-array interval of pattern[offset, offset + length) (length >= prefixlength) by
// binary search, into *parts; its width added to *occurrences. 0 or the negative code of the
// search.
Sint addexactpart(Virtualtree *virtualtree, const Uchar *pattern, Uint offset, Uint length,
                  Exactparts *parts, Uint *occurrences) {
  Exactpart part = {offset, length, 1, 0};
  const Sint rval = exactintervalsearch(
      virtualtree, pattern + offset, length,
      [](void *info, Uint left, Uint right) -> Sint {
        Exactpart *found = static_cast<Exactpart *>(info);
        found->first = left;
        found->last = right;
        return 0;
      },
      &part);
  if (rval < 0) {
    return rval;
  }
  if (part.first <= part.last) {
    *occurrences += part.last - part.first + 1;
  }
  parts->add(part);
  return 0;
}

// The occurrences of the equal parts of partlength, by binary search: their intervals in
// *parts, their number in *occurrences. 0 or the negative code of the search.
Sint exactpartintervals(Virtualtree *virtualtree, const Uchar *pattern, Uint m,
                        Uint partlength, Exactparts *parts, Uint *occurrences) {
  *occurrences = 0;
  for (Uint offset = 0; offset + partlength <= m; offset += partlength) {
    const Sint rval = addexactpart(virtualtree, pattern, offset, partlength, parts, occurrences);
    if (rval < 0) {
      return rval;
    }
  }
  return 0;
}

// Parts chosen where the pattern is selective. Any k + 1 disjoint parts hold a part without a
// mismatch of each occurrence with at most k, so in hamming distance they need neither be
// equal nor cover the pattern: where equal parts meet a low-complexity stretch (a run of one
// symbol, a short tandem repeat) and occur very often, parts around it, or reaching into it
// from a selective side, occur far less. The number of occurrences of every substring from a
// prefix-length bucket on is read off the suffix array, and the k + 1 disjoint ones of the
// fewest occurrences together are chosen by dynamic programming.

// A substring's occurrences no longer matter once they are this few: its longer extensions
// are not computed.
constexpr Uint FEWOCCURRENCES = 8;

// Part selection is tried where the equal parts occur more often than this, where the dynamic
// programming takes at most SELECTIONWORK steps, and where the equal parts are uneven: the
// fewest occurrences of one of them, times their number, fall short of all of them by this
// factor.
constexpr Uint SELECTIONFLOOR = 4096;
constexpr Uint SELECTIONWORK = 1U << 18;
constexpr Uint UNEVENFACTOR = 4;

// The occurrences of pattern[start, start + prefixlength + i) for i = 0, 1, ...: widths[i]; the
// substrings longer than those listed occur at most widths.back() times, and those longer than
// longest not at all (zero); none longer than usable (a wildcard or the pattern end follows) is
// a part.
struct Startwidths {
  std::vector<Uint> widths;
  Uint longest, usable;
};

// The widths of the substrings from start, read with membership tests of suffix-array rows
// (about 2 log g for an interval of g rows) while *tests is not used up (lowered by those made).
Startwidths substringwidths(const Virtualtree *virtualtree, const Uchar *pattern, Uint m,
                            Uint start, Uint *tests) {
  const Uint prefixlength = virtualtree->prefixlength;
  const Uint numofchars = numofcharsvirtualtree(virtualtree);
  Startwidths result;
  result.longest = result.usable = 0;
  Uint usable = 0;
  while (start + usable < m && pattern[start + usable] < numofchars) {
    usable++;
  }
  if (usable < prefixlength) {
    return result;
  }
  result.usable = usable;
  Uint code = 0;
  for (Uint i = 0; i < prefixlength; i++) {
    code = code * numofchars + pattern[start + i];
  }
  const Bucketboundaries bucket = bucketat(virtualtree, code);
  if (bucket.first >= bucket.regularend) {
    result.widths.push_back(0);
    result.longest = prefixlength - 1;
    return result;
  }
  const Queryinterval interval = {bucket.first, bucket.regularend - 1, prefixlength};
  Prefixresult found;
  findmaxprefix(virtualtree, &interval, pattern + start, usable, &found);
  result.longest = found.length;
  Uint left = bucket.first, right = bucket.regularend - 1;
  result.widths.push_back(right - left + 1);
  for (Uint length = prefixlength + 1;
       length <= found.length && right - left + 1 > FEWOCCURRENCES; length++) {
    if (*tests == 0) {
      break;  // the longer substrings occur at most as often as the last one
    }
    Uint made = 0;
    auto inrun = [virtualtree, pattern, start, length](Uint row) {
      return rowbeginswith(virtualtree, row, pattern + start, length, length - 1);
    };
    left = runend<-1>(found.row, left, inrun, &made);
    right = runend<+1>(found.row, right, inrun, &made);
    *tests -= std::min(*tests, made);
    result.widths.push_back(right - left + 1);
  }
  return result;
}

// Not a part (a substring holding a wildcard or reaching past the pattern), or too few parts.
constexpr Uint NOPART = ~(Uint)0;

// The occurrences of pattern[start, start + length) by Startwidths (length >= prefixlength),
// or NOPART.
Uint widthof(const Startwidths &from, Uint prefixlength, Uint length) {
  if (length > from.usable || from.widths.empty()) {
    return NOPART;
  }
  if (length > from.longest) {
    return 0;
  }
  const Uint i = length - prefixlength;
  return i < from.widths.size() ? from.widths[i] : from.widths.back();
}

// Whether some of the equal parts are selective while the others are not: where all occur about
// equally often (a read from a tract) other parts are no better.
bool unevenparts(const Exactparts &parts, Uint occurrences) {
  Uint fewest = occurrences;
  for (Uint i = 0; i < parts.size(); i++) {
    const Exactpart &part = parts[i];
    fewest = std::min(fewest, part.first <= part.last ? part.last - part.first + 1 : 0);
  }
  return fewest * UNEVENFACTOR * parts.size() < occurrences;
}

// Chooses k + 1 disjoint parts of the fewest occurrences together (m <= LONGESTHAMMINGPATTERN,
// every substring of at least the prefix length and without a wildcard a candidate), with a
// budget of membership tests. Where they occur fewer times than *occurrences (those of the
// equal parts in *parts), they replace them. 0 or the negative code of a search.
Sint selectiveparts(Virtualtree *virtualtree, const Uchar *pattern, Uint m, Uint k,
                    Uint tests, Exactparts *parts, Uint *occurrences) {
  const Uint prefixlength = virtualtree->prefixlength;
  std::vector<Startwidths> from(m);
  for (Uint start = 0; start + prefixlength <= m; start++) {
    from[start] = substringwidths(virtualtree, pattern, m, start, &tests);
  }
  // best[t][j]: the fewest occurrences of t parts within pattern[0, j); laststart[t][j]: where
  // the last of them starts, or m where they are those of best[t][j - 1].
  const Uint parts1 = k + 1;
  std::vector<Uint> best((parts1 + 1) * (m + 1), NOPART), laststart((parts1 + 1) * (m + 1), m);
  auto cell = [m](Uint t, Uint j) { return t * (m + 1) + j; };
  for (Uint j = 0; j <= m; j++) {
    best[cell(0, j)] = 0;
  }
  for (Uint t = 1; t <= parts1; t++) {
    for (Uint j = 1; j <= m; j++) {
      best[cell(t, j)] = best[cell(t, j - 1)];
      for (Uint start = 0; start + prefixlength <= j; start++) {
        const Uint before = best[cell(t - 1, start)];
        const Uint width = widthof(from[start], prefixlength, j - start);
        if (before == NOPART || width == NOPART) {
          continue;
        }
        if (before + width < best[cell(t, j)]) {
          best[cell(t, j)] = before + width;
          laststart[cell(t, j)] = start;
        }
      }
    }
  }
  if (best[cell(parts1, m)] >= *occurrences) {
    return 0;
  }
  // The chosen parts from the last back, then their intervals in pattern order.
  std::vector<std::pair<Uint, Uint>> chosen;
  for (Uint t = parts1, j = m; t > 0; t--) {
    while (laststart[cell(t, j)] == m) {
      j--;
    }
    chosen.emplace_back(laststart[cell(t, j)], j - laststart[cell(t, j)]);
    j = laststart[cell(t, j)];
  }
  Exactparts selected;
  Uint selectedoccurrences = 0;
  for (auto part = chosen.rbegin(); part != chosen.rend(); ++part) {
    const Sint rval = addexactpart(virtualtree, pattern, part->first, part->second, &selected,
                                   &selectedoccurrences);
    if (rval < 0) {
      return rval;
    }
  }
  if (selectedoccurrences < *occurrences) {
    *parts = selected;
    *occurrences = selectedoccurrences;
  }
  return 0;
}

// In hamming distance an occurrence of an exact part fixes the one start of the pattern
// it can belong to, so it is verified where it is found, with no region to make, sort or merge.
// The whole pattern is compared, the part too, so that a hit never rests on the suffix table
// alone. A hit is reported by the first part it holds without a mismatch, whose interval has it,
// so that each is reported once; the hits come part by part in suffix-array order. 0, 1
// (existence test: found) or -1 (the reporter failed).
Sint verifyexactparts(const Splitcontext *context, const Exactparts &parts) {
  const Uchar *text = context->virtualtree->multiseq.sequence;
  const Uchar *pattern = context->pattern;
  const Uint n = context->virtualtree->multiseq.totallength, m = context->m, k = context->k;
  const Uint numofparts = parts.size();
  if (m > n) {
    return 0;  // no window of the pattern's length fits in the text
  }
  for (Uint part = 0; part < numofparts; part++) {
    const Exactpart &found = parts[part];
    for (Uint row = found.first; row <= found.last; row++) {
      const Uint position = suffixat(context->virtualtree, row);
      if (position < found.offset || position - found.offset > n - m) {
        continue;
      }
      const Uchar *window = text + (position - found.offset);
      // The pattern up to the end of each part in turn, then its rest; rejected at a
      // separator, at k + 1 mismatches, or at an earlier part without a mismatch (that part
      // reports the hit).
      Uint count = 0, firstexact = numofparts;
      bool rejected = false;
      for (Uint i = 0, j = 0; j < m && !rejected; i++) {
        const Uint end = i < numofparts ? parts[i].offset + parts[i].length : m;
        Uint before = count;
        for (; j < end; j++) {
          if (i < numofparts && j == parts[i].offset) {
            before = count;
          }
          if (window[j] != pattern[j] && (window[j] == (Uchar)SEPARATOR || ++count > k)) {
            rejected = true;
            break;
          }
        }
        if (!rejected && i < numofparts && count == before && firstexact == numofparts) {
          firstexact = i;
          rejected = i < part;
        }
      }
      if (!rejected && firstexact == part) {
        const Sint rval = verifiedhit(context, position - found.offset, count);
        if (rval != 0) {
          return rval;
        }
      }
    }
  }
  return 0;
}

// Makes the candidate regions of the parts and merges them: 0, TOOWIDE (they cost more than the
// budget of the context), or the negative code of a part search. The exact parts of partlength
// are given in parts, which is empty when the parts are searched with errors.
Sint collectcandidates(Splitcontext *context, Uint partlength, Uint partthreshold,
                       const Exactparts &parts) {
  const Uchar *pattern = context->pattern;
  const Uint m = context->m, k = context->k;
  Uint part = 0;
  for (Uint offset = 0; offset + partlength <= m; offset += partlength, part++) {
    context->left = context->edit ? offset + k : offset;
    context->right = context->edit ? m + k - offset : m - offset;
    Sint rval;
    if (!parts.empty()) {
      const Exactpart &found = parts[part];
      rval = found.first <= found.last ? addintervalregions(context, found.first, found.last) : 0;
    } else if (context->edit) {
      geteqsforward(context->eqs, 256, pattern + offset, partlength);
      rval = esaedist(addhitregion, context, context->virtualtree, context->eqs, partlength,
                      partthreshold);
    } else {
      rval = esahamming(addhitregion, context, context->virtualtree, pattern + offset,
                        partlength, partthreshold);
    }
    // A part search stops early only when addhitregion finds the candidates over the budget.
    if (rval != 0) {
      return TOOWIDE;
    }
  }
  context->numofregions = mergeregions(context->regions, context->numofregions);
  context->mergedlength = regionsymbols(context->regions, context->numofregions);
  return withinbudget(context) ? 0 : TOOWIDE;
}

// The split search with a budget, in verified text symbols, for everything it runs, lowered by what
// that costs: 0, 1 (existence test: found), -1 (k >= m, or the reporter failed), or TOOWIDE when
// neither the candidates nor the direct search finish within the budget (nothing is verified then,
// and the budget is used up). In hamming distance exact parts that are uneven and occur often give
// way to parts chosen where the pattern is selective (selectiveparts). Where the candidates of
// exact parts, counted before any region is made, would take REPEATFACTOR times what the direct
// search is estimated to, the direct search runs first, allowed what the candidates would take
// (twice that in hamming distance); where it exceeds that, the candidates follow. Where the
// candidates of parts with errors exceed that estimate, the direct search replaces them as long as
// it costs less than what the budget leaves.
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
    return directsearch(edit, reporter, info, virtualtree, eqs, k, pattern, m, nullptr);
  }
  const Uint partlength = m / r, partthreshold = k / r;
  bool direct = directsearchable(edit, m);
  // The estimated cost of the direct search, computed where it is needed.
  Uint directcost = n;
  bool estimated = false;
  auto directcostof = [&]() {
    if (!estimated && direct) {
      directcost = estimateddirectcost(edit, n, numofcharsvirtualtree(virtualtree), k, m);
    }
    estimated = true;
    return directcost;
  };
  Exactparts parts;
  Splitcontext context =
      initsplitcontext(edit, reporter, info, virtualtree, eqs, k, pattern, m, *budget);
  bool allexact = partthreshold == 0;
  for (Uint offset = 0; allexact && offset + partlength <= m; offset += partlength) {
    allexact = exactpartsearch(&context, pattern + offset, partlength);
  }
  Sint rval;
  if (allexact) {
    // Zero errors in a part: the occurrences of each part are one suffix-array interval, found
    // by binary search, so their number is known before any region is made.
    Uint occurrences;
    rval = exactpartintervals(virtualtree, pattern, m, partlength, &parts, &occurrences);
    if (rval == 0 && !edit && occurrences > SELECTIONFLOOR && m <= LONGESTHAMMINGPATTERN &&
        (k + 1) * m * m <= SELECTIONWORK && unevenparts(parts, occurrences)) {
      // The row tests of the choice take at most about a quarter of the time of verifying the
      // equal parts' occurrences (besides a binary search from each start).
      rval = selectiveparts(virtualtree, pattern, m, k, occurrences / 4, &parts, &occurrences);
    }
    if (rval < 0) {
      return rval;
    }
    // What the candidates cost against the budget, and their time in the cost of the direct
    // search. In hamming distance they are verified in place, an occurrence in about the time
    // of a step; the direct search tried first is allowed twice that, since it finishes within
    // about that many steps where the candidates are many (reads from tracts).
    const Uint each = edit ? HITCOST + m + 2 * k : PLACEDCOST;
    const Uint eachstep = edit ? each : STEPCOST;
    const Uint candidatecost = occurrences > n / each ? n : occurrences * each;
    const Uint candidatetime = occurrences > n / eachstep ? n : occurrences * eachstep;
    if (direct &&
        candidatetime / REPEATFACTOR > directcostfloor(n, numofcharsvirtualtree(virtualtree), m) &&
        candidatetime / REPEATFACTOR > directcostof()) {
      // In hamming distance what the candidates would cost stays for them where the budget
      // holds it, so that a direct search stopped on the way leaves them their turn.
      const Uint reserved = !edit && candidatecost <= *budget ? candidatecost : 0;
      Uint allowed = std::min(*budget - reserved, edit ? candidatetime : 2 * candidatetime);
      const Uint before = allowed;
      const Sint directrval =
          boundeddirectsearch(edit, reporter, info, virtualtree, eqs, k, pattern, m, &allowed);
      *budget -= before - allowed;
      if (directrval != STEPSEXCEEDED) {
        return directrval;
      }
      direct = false;
    }
    context.budget = *budget;
    if (!edit) {
      if (occurrences > *budget / PLACEDCOST) {
        rval = TOOWIDE;
      } else {
        *budget -= candidatecost;
        return verifyexactparts(&context, parts);
      }
    } else if (occurrences > context.budget / HITCOST) {
      rval = TOOWIDE;  // their occurrences alone cost more: no region is made
    } else {
      // One table of the known number of regions, sorted once.
      if (occurrences > 0) {
        context.regions = ALLOCSPACE(nullptr, Mergedregion, occurrences);
        context.allocatedregions = occurrences;
      }
      rval = collectcandidates(&context, partlength, partthreshold, parts);
    }
  } else {
    if (direct) {
      context.budget = std::min(*budget, directcostof());
    }
    rval = collectcandidates(&context, partlength, partthreshold, parts);
  }
  if (rval == TOOWIDE) {
    FREESPACE(context.regions);
    *budget -= std::min(context.charged, *budget);
    if (direct && directcostof() < *budget) {
      const Sint directrval =
          boundeddirectsearch(edit, reporter, info, virtualtree, eqs, k, pattern, m, budget);
      if (directrval != STEPSEXCEEDED) {
        return directrval;
      }
    }
    *budget = 0;
    return TOOWIDE;
  }
  if (rval == 0) {
    *budget -= context.charged;
    rval = verifyregions(&context, context.regions, context.numofregions);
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
