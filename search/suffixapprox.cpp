// Hamming and edit-distance search of short patterns over the suffix array: the work for one
// suffix is reused for the next up to their lcp value, and a group of suffixes that share more
// symbols than the previous suffix could match shares its outcome and is passed through the
// skip table in one step per lcp level.
#include "completematch.h"
#include "multiseq.h"
#include "tablebounds.h"
#include "virtualtree.h"

namespace {

// The longest pattern of the suffix-array searches (one 32-bit word per column).
constexpr Uint SHORTPATTERN = 32;

// The lcp byte of row i; a byte of 255 stands for 255 or more, which is enough since every depth
// searched here is below 255.
inline Uint lcpbyte(const Virtualtree *virtualtree, Uint i) { return lcpbyteat(virtualtree, i); }

// Hands every suffix of the group starting at row i (the rows while the lcp stays above depth)
// to the reporter when shares is set, else passes them through the skip table. Returns the row
// after the group, or the row whose report failed (*failed set).
template <typename Reportone>
Uint passgroup(const Virtualtree *virtualtree, Uint i, Uint depth, bool shares,
               Reportone reportone, bool *failed) {
  const Uint n = virtualtree->multiseq.totallength;
  if (shares) {
    while (i <= n && lcpbyte(virtualtree, i) > depth) {
      if (reportone(suffixat(virtualtree, i)) != 0) {
        *failed = true;
        return i;
      }
      i++;
    }
    return i;
  }
  while (i <= n && lcpbyte(virtualtree, i) > depth) {
    i = skiptarget(virtualtree, i) + 1;
  }
  return i;
}

// The prefix mismatch counts of the current suffix against the pattern.
struct Hammingcounts {
  const Uchar *text;
  Uint n;
  const Uchar *pattern;
  Uint m, k;
  Uint counts[SHORTPATTERN];
  Sint last;     // the last depth whose count is valid for the current suffix (-1: none)
  bool matched;  // the whole pattern within k mismatches
  bool decided;  // matched, or dead by its count at last (not stopped by the text)

  // Continues the counts of the suffix at s from depth from (the counts below are shared).
  void compute(Uint s, Uint from) {
    matched = false;
    decided = true;
    if (from > 0 && counts[from - 1] > k) {
      last = (Sint)from - 1;
      return;
    }
    const Uint limit = n - s < m ? n - s : m;
    Uint count = from > 0 ? counts[from - 1] : 0;
    for (Uint d = from; d < limit; d++) {
      const Uchar c = text[s + d];
      if (c == (Uchar)SEPARATOR) {
        last = (Sint)d - 1;
        decided = false;
        return;
      }
      if (c != pattern[d]) {
        count++;
      }
      counts[d] = count;
      if (count > k) {
        last = (Sint)d;
        return;
      }
    }
    last = (Sint)limit - 1;
    matched = limit == m;
    decided = matched;
  }
};

// One column of the edit-distance search at some depth: vertical deltas and the last row whose
// value is at most k (-1: none).
struct Edistcolumn {
  uint32_t Pv, Mv;
  int32_t y;
};

// Columns up to depth m + k <= 64 (patterns and thresholds of at most 32).
constexpr Uint MAXEDISTDEPTH = 2 * SHORTPATTERN;

struct Edistcontext {
  const uint32_t *eqs;
  Uint m, k;
};

// Computes the columns p .. at most q of the suffix text and returns the depth it stopped at:
// q, the first depth whose column reaches row m (a hit), a dead column, or the depth before a
// separator; a column that already reached row m or died stops at once.
Uint advanceedistcolumns(const Edistcontext *context, const Uchar *suffix, Edistcolumn *columns,
                         Uint p, Uint q) {
  const int32_t m = (int32_t)context->m;
  const Uint k = context->k;
  for (Uint d = p; d <= q; d++) {
    const Edistcolumn *previous = columns + d - 1;
    if (previous->y == m || previous->y < 0) {
      return d - 1;
    }
    const Uchar x = suffix[d - 1];
    if (x == (Uchar)SEPARATOR) {
      return d - 1;
    }
    const uint32_t Eq = context->eqs[x];
    const uint32_t Pv = previous->Pv, Mv = previous->Mv;
    const uint32_t Xv = Eq | Mv;
    const uint32_t Xh = (((Eq & Pv) + Pv) ^ Pv) | Eq;
    const uint32_t Ph = Mv | ~(Xh | Pv);
    const uint32_t Mh = Pv & Xh;
    const uint32_t Phshifted = (Ph << 1) | 1;  // the top row counts the suffix symbols
    const uint32_t Mhshifted = Mh << 1;
    Edistcolumn *column = columns + d;
    column->Pv = Mhshifted | ~(Xv | Phshifted);
    column->Mv = Phshifted & Xv;
    int32_t y = previous->y;
    // Row y holds exactly k in the previous column and row y+1 exactly k+1.
    if (((Eq | Mh) >> y) & 1) {
      y++;
    } else if ((Phshifted >> y) & 1) {
      // Row y rose to k+1: walk up to the first row whose value is at most k.
      Uint value = k + 1;
      int32_t row = y - 1;
      for (; row >= 0; row--) {
        if ((column->Pv >> row) & 1) {
          value--;
        } else if ((column->Mv >> row) & 1) {
          value++;
        }
        if (value <= k) {
          break;
        }
      }
      y = row;
    }
    column->y = y;
    if (y < 0 || y == m) {
      return d;
    }
  }
  return q;
}

}  // namespace

Sint esahamming(Approxreporter reporter, void *info, Virtualtree *virtualtree,
                const Uchar *pattern, Uint m, Uint k) {
  if (m == 0 || m > SHORTPATTERN) {
    NOTSUPPOSED;
  }
  const Uint n = virtualtree->multiseq.totallength;
  Hammingcounts counts;
  counts.text = virtualtree->multiseq.sequence;
  counts.n = n;
  counts.pattern = pattern;
  counts.m = m;
  counts.k = k;
  auto reportone = [&](Uint position) -> Sint {
    if (reporter == nullptr) {
      return 1;
    }
    return reporter(info, position, counts.counts[m - 1]) != 0 ? -1 : 0;
  };
  counts.compute(suffixat(virtualtree, 0), 0);
  if (counts.matched) {
    const Sint rval = reportone(suffixat(virtualtree, 0));
    if (rval != 0) {
      return rval;
    }
  }
  Uint i = 1;
  while (i <= n) {
    // A suffix sharing the depths 0 .. last with the previous one has the same counts there,
    // so the same fate when the previous one died by its count at last or matched (last is
    // m-1); one stopped by a separator or the text end shares at most last+1 symbols with the
    // next, so no group follows it.
    const Uint l = lcpbyte(virtualtree, i);
    const Sint shared = counts.decided ? counts.last : counts.last + 1;
    if ((Sint)l > shared) {
      bool failed = false;
      Sint rval = 0;
      i = passgroup(virtualtree, i, (Uint)shared, counts.matched,
                    [&](Uint position) { return rval = reportone(position); }, &failed);
      if (failed) {
        return rval;
      }
      continue;
    }
    const Uint s = suffixat(virtualtree, i);
    counts.compute(s, l);
    if (counts.matched) {
      const Sint rval = reportone(s);
      if (rval != 0) {
        return rval;
      }
    }
    i++;
  }
  return 0;
}

Sint esaedist(Approxreporter reporter, void *info, Virtualtree *virtualtree,
              const uint32_t *eqs, Uint m, Uint k) {
  if (m == 0 || m > SHORTPATTERN || k > m) {
    NOTSUPPOSED;
  }
  const Uint n = virtualtree->multiseq.totallength;
  const Uchar *text = virtualtree->multiseq.sequence;
  const Edistcontext context = {eqs, m, k};
  Edistcolumn columns[MAXEDISTDEPTH + 1];
  columns[0].Pv = ~(uint32_t)0;
  columns[0].Mv = 0;
  columns[0].y = (int32_t)k;
  auto windowof = [&](Uint position) { return n - position < m + k ? n - position : m + k; };
  auto reportone = [&](Uint position) -> Sint {
    if (reporter == nullptr) {
      return 1;
    }
    return reporter(info, position, windowof(position)) != 0 ? -1 : 0;
  };
  Uint b = 0;
  bool hit = false;
  for (Uint i = 0; i <= n;) {
    const Uint l = i == 0 ? 0 : lcpbyte(virtualtree, i);
    if (i > 0 && b < l) {
      bool failed = false;
      Sint rval = 0;
      i = passgroup(virtualtree, i, b, hit,
                    [&](Uint position) { return rval = reportone(position); }, &failed);
      if (failed) {
        return rval;
      }
      continue;
    }
    const Uint s = suffixat(virtualtree, i);
    b = advanceedistcolumns(&context, text + s, columns, l + 1, windowof(s));
    hit = columns[b].y == (int32_t)m;
    if (hit) {
      const Sint rval = reportone(s);
      if (rval != 0) {
        return rval;
      }
    }
    i++;
  }
  return 0;
}
