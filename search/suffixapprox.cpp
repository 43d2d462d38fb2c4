// Hamming and edit-distance search of patterns over the suffix array: the work for one suffix is
// reused for the next up to their lcp value, and a group of suffixes that share more symbols
// than the previous suffix could match shares its outcome; the end of the group is found by
// galloping over its rows, whose suffixes all begin with the symbols they share. The work thus
// follows the branches of the virtual suffix tree within k errors of the pattern, not the
// length of the text, and reads only the suffix and lcp tables and the text.
#include "completematch.h"
#include "multiseq.h"
#include "suffixruns.h"
#include "tablebounds.h"
#include "virtualtree.h"

namespace {

// The lcp byte of row i; a byte of 255 stands for 255 or more, which is enough since every depth
// searched here is below 255.
inline Uint lcpbyte(const Virtualtree *virtualtree, Uint i) { return lcpbyteat(virtualtree, i); }

// The steps a search may still take (a suffix computed, a row tested for a group, a suffix of a
// group reported), or no bound.
struct Stepbound {
  Uint *left;  // NULL: no bound

  // Takes count steps; false when fewer were left (then none are).
  bool take(Uint count = 1) {
    if (left == nullptr) {
      return true;
    }
    if (*left < count) {
      *left = 0;
      return false;
    }
    *left -= count;
    return true;
  }
};

// The row after the group from row i on whose suffixes begin with string[0 .. length-1]
// (row i does), from the bucket table where the string is shorter than the prefix length: the
// first row of the next string of its length, which is the first row of a bucket. Between the
// two lie only suffixes that continue the string with a special symbol, unless the string ends
// with the last symbol: the suffixes continuing a shorter prefix of it with a special symbol
// sort there too. 0 where the bucket table cannot tell (no table, a longer string, a special
// symbol, a string ending with the last symbol).
Uint groupendbybuckets(const Virtualtree *virtualtree, const Uchar *string, Uint length) {
  const Uint prefixlength = virtualtree->prefixlength;
  const Uint numofchars = numofcharsvirtualtree(virtualtree);
  if (virtualtree->bcktab == nullptr || length >= prefixlength ||
      string[length - 1] >= numofchars - 1) {
    return 0;
  }
  Uint code = 0;
  for (Uint j = 0; j < length; j++) {
    if (string[j] >= numofchars) {
      return 0;
    }
    code = code * numofchars + string[j];
  }
  code++;
  for (Uint j = length; j < prefixlength; j++) {
    code *= numofchars;
  }
  return bucketat(virtualtree, code).first;
}

// The group from row i on (i <= n, lcp[i] > depth): the rows whose suffixes begin with the
// first depth+1 symbols of the suffix of row i-1, which row i shares. Hands every suffix of the
// group to the reporter when shares is set. Returns the row after the group, or the row where
// it stopped: its report failed (*stopped set to the reporter's result) or no step was left
// (*stopped set to STEPSEXCEEDED). A group of shallow depth, which may hold a large part of the
// index, ends where the bucket table says; a deeper one is found by galloping over its rows.
template <typename Reportone>
Uint passgroup(const Virtualtree *virtualtree, Uint i, Uint depth, bool shares,
               Reportone reportone, Stepbound *bound, Sint *stopped) {
  // The lcp value of row i is bounded by what the two suffixes can share, so the symbols
  // compared lie inside the text.
  const Uchar *shared = virtualtree->multiseq.sequence + suffixat(virtualtree, i - 1);
  Uint tests = 1;
  Uint end = groupendbybuckets(virtualtree, shared, depth + 1);
  if (end <= i) {
    end = runend<+1>(
              i, virtualtree->multiseq.totallength,
              [=](Uint r) { return rowbeginswith(virtualtree, r, shared, depth + 1, 0); },
              &tests) +
          1;
  }
  if (!bound->take(tests)) {
    *stopped = STEPSEXCEEDED;
    return i;
  }
  if (shares) {
    for (; i < end; i++) {
      if (!bound->take()) {
        *stopped = STEPSEXCEEDED;
        return i;
      }
      const Sint rval = reportone(suffixat(virtualtree, i));
      if (rval != 0) {
        *stopped = rval;
        return i;
      }
    }
  }
  return end;
}

// The prefix mismatch counts of the current suffix against the pattern.
struct Hammingcounts {
  const Uchar *text;
  Uint n;
  const Uchar *pattern;
  Uint m, k;
  Uint counts[LONGESTHAMMINGPATTERN];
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
template <typename Word>
struct Edistcolumn {
  Word Pv, Mv;
  int32_t y;
};

template <typename Word>
struct Edistcontext {
  const Word *eqs;
  Uint m, k;
};

// Computes the columns p .. at most q of the suffix text and returns the depth it stopped at:
// q, the first depth whose column reaches row m (a hit), a dead column, or the depth before a
// separator; a column that already reached row m or died stops at once.
template <typename Word>
Uint advanceedistcolumns(const Edistcontext<Word> *context, const Uchar *suffix,
                         Edistcolumn<Word> *columns, Uint p, Uint q) {
  const int32_t m = (int32_t)context->m;
  const Uint k = context->k;
  for (Uint d = p; d <= q; d++) {
    const Edistcolumn<Word> *previous = columns + d - 1;
    if (previous->y == m || previous->y < 0) {
      return d - 1;
    }
    const Uchar x = suffix[d - 1];
    if (x == (Uchar)SEPARATOR) {
      return d - 1;
    }
    const Word Eq = context->eqs[x];
    const Word Pv = previous->Pv, Mv = previous->Mv;
    const Word Xv = Eq | Mv;
    const Word Xh = (((Eq & Pv) + Pv) ^ Pv) | Eq;
    const Word Ph = Mv | ~(Xh | Pv);
    const Word Mh = Pv & Xh;
    const Word Phshifted = (Word)(Ph << 1) | 1;  // the top row counts the suffix symbols
    const Word Mhshifted = (Word)(Mh << 1);
    Edistcolumn<Word> *column = columns + d;
    column->Pv = Mhshifted | ~(Xv | Phshifted);
    column->Mv = Phshifted & Xv;
    int32_t y = previous->y;
    // Row y holds exactly k in the previous column and row y+1 exactly k+1 (y < m <= the
    // word's width, so the shifts stay inside the word).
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

// The edit-distance search with columns of one word (m at most its width).
template <typename Word>
Sint esaeditwords(Approxreporter reporter, void *info, Virtualtree *virtualtree,
                  const Word *eqs, Uint m, Uint k, Uint *steps) {
  constexpr Uint width = 8 * sizeof(Word);
  if (m == 0 || m > width || k > m) {
    NOTSUPPOSED;
  }
  const Uint n = virtualtree->multiseq.totallength;
  const Uchar *text = virtualtree->multiseq.sequence;
  const Edistcontext<Word> context = {eqs, m, k};
  // Columns up to depth m + k <= 2 x width.
  Edistcolumn<Word> columns[2 * width + 1];
  columns[0].Pv = ~(Word)0;
  columns[0].Mv = 0;
  columns[0].y = (int32_t)k;
  auto windowof = [&](Uint position) { return n - position < m + k ? n - position : m + k; };
  auto reportone = [&](Uint position) -> Sint {
    if (reporter == nullptr) {
      return 1;
    }
    return reporter(info, position, windowof(position)) != 0 ? -1 : 0;
  };
  Stepbound bound = {steps};
  Uint b = 0;
  bool hit = false;
  for (Uint i = 0; i <= n;) {
    const Uint l = i == 0 ? 0 : lcpbyte(virtualtree, i);
    if (i > 0 && b < l) {
      Sint stopped = 0;
      i = passgroup(virtualtree, i, b, hit, reportone, &bound, &stopped);
      if (stopped != 0) {
        return stopped;
      }
      continue;
    }
    if (!bound.take()) {
      return STEPSEXCEEDED;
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

}  // namespace

Sint esahamming(Approxreporter reporter, void *info, Virtualtree *virtualtree,
                const Uchar *pattern, Uint m, Uint k, Uint *steps) {
  if (m == 0 || m > LONGESTHAMMINGPATTERN) {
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
  Stepbound bound = {steps};
  if (!bound.take()) {
    return STEPSEXCEEDED;
  }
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
      Sint stopped = 0;
      i = passgroup(virtualtree, i, (Uint)shared, counts.matched, reportone, &bound, &stopped);
      if (stopped != 0) {
        return stopped;
      }
      continue;
    }
    if (!bound.take()) {
      return STEPSEXCEEDED;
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
              const uint32_t *eqs, Uint m, Uint k, Uint *steps) {
  return esaeditwords(reporter, info, virtualtree, eqs, m, k, steps);
}

Sint esaedist(Approxreporter reporter, void *info, Virtualtree *virtualtree,
              const uint64_t *eqs, Uint m, Uint k, Uint *steps) {
  return esaeditwords(reporter, info, virtualtree, eqs, m, k, steps);
}
