// Child intervals of lcp-intervals of a suffix array: the child that continues with a given
// symbol, all children of an interval, and the common prefix length of two suffixes.
#include "virtualtree.h"

namespace {

// The symbol of suffix-array entry j at the given depth: the code at suftab[j]+depth, or 255
// when that position is the end of the text (or beyond it).
inline Uint symbolatdepth(const Multiseq *multiseq, const Uint *suftab, Uint depth, Uint j) {
  Uint position = suftab[j] + depth;
  if (position >= multiseq->totallength || position < suftab[j]) {
    return SEPARATOR;
  }
  return multiseq->sequence[position];
}

// The last index in [lo, hi) whose symbol is at most c, found by binary search; the symbol of
// entry lo is at most c and that of entry hi is above it.
Uint lastnotabove(const Multiseq *multiseq, const Uint *suftab, Uint depth, Uint c, Uint lo,
                  Uint hi) {
  while (hi > lo + 1) {
    Uint mid = lo + (hi - lo) / 2;
    if (symbolatdepth(multiseq, suftab, depth, mid) <= c) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return lo;
}

// The last index of the run of entries from 'from' on whose symbol is c (regular symbols are
// sorted ascending and come before every special symbol within an lcp-interval).
Uint endofrun(const Multiseq *multiseq, const Uint *suftab, Uint depth, Uint c, Uint from,
              Uint right) {
  if (symbolatdepth(multiseq, suftab, depth, right) == c) {
    return right;
  }
  return lastnotabove(multiseq, suftab, depth, c, from, right);
}

}  // namespace

Uint findchildinterval(const Multiseq *multiseq, const Uint *suftab, Childinterval *interval,
                       Uint symbol, Uint depth, Uint left, Uint right) {
  Uint rightsymbol = symbolatdepth(multiseq, suftab, depth, right);
  while (true) {
    Uint leftsymbol = symbolatdepth(multiseq, suftab, depth, left);
    if (leftsymbol == rightsymbol) {
      if (symbol != rightsymbol) {
        return 0;
      }
      interval->left = left;
      interval->right = right;
      return 1;
    }
    const Uint lo = lastnotabove(multiseq, suftab, depth, leftsymbol, left, right);
    if (symbol == leftsymbol) {
      interval->left = left;
      interval->right = lo;
      return 1;
    }
    if (symbol < leftsymbol) {
      return 0;
    }
    left = lo + 1;
  }
}

Uint lcpofsuffixes(const Multiseq *multiseq, const Uint *suftab, Uint depth, Uint i, Uint j) {
  Uint n = multiseq->totallength;
  const Uchar *text = multiseq->sequence;
  Uint p = suftab[i] + depth;
  Uint q = suftab[j] + depth;
  while (p < n && q < n && text[p] == text[q] && !ISSPECIAL(text[p])) {
    p++;
    q++;
    depth++;
  }
  return depth;
}

Uint splitlcpinterval(const Multiseq *multiseq, const Uint *suftab, Childboundary *children,
                      Uint depth, Uint left, Uint right) {
  Uint count = 0;
  Uint j = left;
  while (j <= right) {
    Uint c = symbolatdepth(multiseq, suftab, depth, j);
    if (ISSPECIAL(c)) {
      // A suffix that meets a special symbol or ends has no common continuation.
      for (; j <= right; j++) {
        children[count++] = Childboundary{j, SEPARATOR};
      }
      break;
    }
    children[count++] = Childboundary{j, c};
    j = endofrun(multiseq, suftab, depth, c, j, right) + 1;
  }
  children[count] = Childboundary{right + 1, SEPARATOR};
  return count;
}

Uint splitlcpintervalregular(const Multiseq *multiseq, const Uint *suftab,
                             Childboundary *children, Uint depth, Uint left, Uint right) {
  Uint count = 0;
  Uint j = left;
  while (j <= right) {
    Uint c = symbolatdepth(multiseq, suftab, depth, j);
    if (ISSPECIAL(c)) {
      break;
    }
    children[count++] = Childboundary{j, c};
    j = endofrun(multiseq, suftab, depth, c, j, right) + 1;
  }
  children[count] = Childboundary{j, SEPARATOR};
  return count;
}
