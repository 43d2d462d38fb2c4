// Checks of the values in the mapped tables of an index that the searches use as positions,
// lengths or indexes: separators, description offsets, suffixes, lcp and large lcp values,
// bucket boundaries and skip targets, and the messages that name an impossible one.
#include "tablechecks.h"

#include "multiseq.h"

namespace {

// What two different suffixes at positions a and b (both at most n) can share: the symbols up
// to the end of the later one.
inline Uint sharedatmost(Uint n, Uint a, Uint b) { return n - (a > b ? a : b); }

// Names the first suffix-array entry beyond n. -1 with the message, 0 when there is none.
Sint reportsuffixbeyond(const char *indexname, const Uint *suftab, Uint n) {
  for (Uint i = 0; i <= n; i++) {
    if (suftab[i] > n) {
      showsuffixbeyond(indexname, i, suftab[i], n);
      return -1;
    }
  }
  return 0;
}

// Names the first lcp entry below 255 that exceeds its bound (see checklcptable); -1.
Sint reportlcpbeyond(const char *indexname, const Uchar *lcptab, const Uint *suftab, Uint n) {
  for (Uint i = 1; i <= n; i++) {
    const Uint v = lcptab[i];
    if (v == 255) {
      continue;
    }
    if (suftab == nullptr) {
      if (v >= n) {
        ERRORMSG("%s.lcp: entry %lu is %lu, but no two suffixes share more than %lu symbols",
                 messagename(indexname).text, i, v, n - 1);
        return -1;
      }
    } else if (v > sharedatmost(n, suftab[i - 1], suftab[i])) {
      showlcpbeyond(indexname, i, v, suftab[i - 1], suftab[i], n);
      return -1;
    }
  }
  return 0;
}

// Each record names a row whose lcp entry is 255 (the records are checked otherwise).
Sint checklargelcprows(const char *indexname, const Uchar *lcptab, const Largelcpvalue *llvtab,
                       Uint largelcpvalues) {
  for (Uint r = 0; r < largelcpvalues; r++) {
    const Uint i = llvtab[r].idx;
    if (lcptab[i] != 255) {
      ERRORMSG("%s.llv: record %lu is for suffix-array index %lu, whose entry in %s.lcp is "
               "%lu, not 255",
               messagename(indexname).text, r, i, messagename(indexname).text,
               (Uint)lcptab[i]);
      return -1;
    }
  }
  return 0;
}

// The large values against what their two suffixes can share (their records are checked).
Sint checklargelcpbounds(const char *indexname, const Largelcpvalue *llvtab,
                         Uint largelcpvalues, const Uint *suftab, Uint n) {
  for (Uint r = 0; r < largelcpvalues; r++) {
    const Uint i = llvtab[r].idx, value = llvtab[r].value;
    if (value > sharedatmost(n, suftab[i - 1], suftab[i])) {
      showlargelcpbeyond(indexname, r, value, i, suftab[i - 1], suftab[i], n);
      return -1;
    }
  }
  return 0;
}

}  // namespace

void showsuffixbeyond(const char *indexname, Uint row, Uint value, Uint n) {
  ERRORMSG("%s.suf: entry %lu is %lu, but suffixes start at positions 0 to %lu",
           messagename(indexname).text, row, value, n);
}

void showlcpbeyond(const char *indexname, Uint row, Uint value, Uint a, Uint b, Uint n) {
  ERRORMSG("%s.lcp: entry %lu is %lu, but the suffixes at %lu and %lu share at most %lu symbols",
           messagename(indexname).text, row, value, a, b, sharedatmost(n, a, b));
}

void showlargelcpbeyond(const char *indexname, Uint record, Uint value, Uint row, Uint a, Uint b,
                        Uint n) {
  ERRORMSG("%s.llv: record %lu holds the lcp value %lu of suffix-array index %lu, but the "
           "suffixes at %lu and %lu share at most %lu symbols",
           messagename(indexname).text, record, value, row, a, b, sharedatmost(n, a, b));
}

void showskipbeyond(const char *indexname, Uint row, Uint value, Uint n) {
  ERRORMSG("%s.skp: entry %lu is %lu, but a skip target lies from its own row to %lu",
           messagename(indexname).text, row, value, n);
}

Sint checkseparatorpositions(const char *indexname, const Multiseq *multiseq) {
  const Uint *ssp = multiseq->separatorpos;
  const Uchar *text = multiseq->sequence;
  const Uint numofseparators = multiseq->numofsequences - 1;
  for (Uint i = 0; i < numofseparators; i++) {
    // Empty sequences are possible (two adjacent separators, or one at either end): the
    // six-frame builder writes them for frames without a complete codon.
    if ((i > 0 && ssp[i] <= ssp[i - 1]) || ssp[i] >= multiseq->totallength ||
        (text != nullptr && text[ssp[i]] != SEPARATOR)) {
      ERRORMSG("%s.ssp: separator position %lu of sequence %lu is impossible",
               messagename(indexname).text, ssp[i], i);
      return -1;
    }
  }
  return 0;
}

Sint checkdescriptionoffsets(const char *indexname, const Multiseq *multiseq) {
  const Uint *sds = multiseq->sdstab;
  if (sds[0] != 0) {
    ERRORMSG("%s.sds: first description offset is %lu, but 0 expected",
             messagename(indexname).text, sds[0]);
    return -1;
  }
  for (Uint k = 0; k < multiseq->numofsequences; k++) {
    if (sds[k + 1] < sds[k]) {
      ERRORMSG("%s.sds: description offsets decrease at sequence %lu",
               messagename(indexname).text, k);
      return -1;
    }
  }
  return 0;
}

Sint checklargelcprecords(const char *indexname, const Largelcpvalue *llvtab,
                          Uint largelcpvalues, Uint n) {
  Uint previous = 0;
  for (Uint r = 0; r < largelcpvalues; r++) {
    const Uint i = llvtab[r].idx, value = llvtab[r].value;
    if (i <= previous || i > n) {
      ERRORMSG("%s.llv: record %lu is for suffix-array index %lu, but the records are for "
               "ascending indexes 1 to %lu",
               messagename(indexname).text, r, i, n);
      return -1;
    }
    if (value < 255) {
      ERRORMSG("%s.llv: record %lu holds the lcp value %lu, but a large lcp value is at least "
               "255",
               messagename(indexname).text, r, value);
      return -1;
    }
    if (value >= n) {
      ERRORMSG("%s.llv: record %lu holds the lcp value %lu, but no two suffixes share more "
               "than %lu symbols",
               messagename(indexname).text, r, value, n - 1);
      return -1;
    }
    previous = i;
  }
  return 0;
}

Sint checksuffixtable(const char *indexname, const Uint *suftab, Uint n) {
  // A branch-free pass first: the search for the entry to name runs only on a damaged table.
  bool beyond = false;
  for (Uint i = 0; i <= n; i++) {
    beyond |= suftab[i] > n;
  }
  return beyond ? reportsuffixbeyond(indexname, suftab, n) : 0;
}

Sint checklcptable(const char *indexname, const Uchar *lcptab, const Largelcpvalue *llvtab,
                   Uint largelcpvalues, const Uint *suftab, Uint n) {
  // One branch-free pass over the rows 1..n counts the entries 255 and notes whether any entry
  // below 255 (or, with the suffix array, any suffix) is impossible; the entry to name is
  // searched only then.
  Uint entries255 = 0;
  bool beyond = false;
  if (suftab != nullptr) {
    beyond = suftab[0] > n;
    for (Uint i = 1; i <= n; i++) {
      const Uint v = lcptab[i];
      const Uint a = suftab[i - 1], b = suftab[i];
      const Uint later = a > b ? a : b;
      entries255 += (v == 255);
      // later + v cannot wrap unless b (or a, checked one row before) is beyond n already.
      beyond |= (b > n) | ((v != 255) & (later + v > n));
    }
    if (beyond) {
      if (reportsuffixbeyond(indexname, suftab, n) != 0) {
        return -1;
      }
      return reportlcpbeyond(indexname, lcptab, suftab, n);
    }
    if (checklargelcpbounds(indexname, llvtab, largelcpvalues, suftab, n) != 0) {
      return -1;
    }
  } else {
    Uint largestbelow255 = 0;
    for (Uint i = 1; i <= n; i++) {
      const Uint v = lcptab[i];
      entries255 += (v == 255);
      const Uint below = v == 255 ? 0 : v;
      largestbelow255 = below > largestbelow255 ? below : largestbelow255;
    }
    if (largestbelow255 >= n) {
      return reportlcpbeyond(indexname, lcptab, nullptr, n);
    }
  }
  // The records name distinct entries 255: as many as there are entries 255 name them all.
  if (checklargelcprows(indexname, lcptab, llvtab, largelcpvalues) != 0) {
    return -1;
  }
  if (entries255 != largelcpvalues) {
    ERRORMSG("%s.lcp has %lu entries 255, but %s.llv holds %lu large lcp values",
             messagename(indexname).text, entries255, messagename(indexname).text,
             largelcpvalues);
    return -1;
  }
  return 0;
}

Sint checkbuckettable(const char *indexname, const Bucketboundaries *bcktab, Uint numofbuckets,
                      Uint n) {
  Uint previous = 0;
  for (Uint b = 0; b < numofbuckets; b++) {
    const Uint first = bcktab[b].first, regularend = bcktab[b].regularend;
    if (first < previous || regularend < first || regularend > n) {
      ERRORMSG("%s.bck: bucket %lu has first=%lu and regularend=%lu, but the boundaries ascend "
               "from %lu to at most %lu",
               messagename(indexname).text, b, first, regularend, previous, n);
      return -1;
    }
    previous = regularend;
  }
  return 0;
}

Sint checkskiptable(const char *indexname, const Uint *skptab, Uint n) {
  bool beyond = false;
  for (Uint i = 0; i <= n; i++) {
    beyond |= (skptab[i] < i) | (skptab[i] > n);
  }
  if (beyond) {
    for (Uint i = 0; i <= n; i++) {
      if (skptab[i] < i || skptab[i] > n) {
        showskipbeyond(indexname, i, skptab[i], n);
        return -1;
      }
    }
  }
  return 0;
}
