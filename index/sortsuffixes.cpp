// Suffix sorting: bucket sort on a prefix, multikey quicksort with lcp values, lcp emission.
#include <algorithm>
#include <cstring>

#include "buildindex.h"
#include "utilities.h"
#include "virtualtree.h"

namespace {

constexpr Uint SMALLRANGE = 6;        // ranges up to this size are not partitioned
constexpr Uint MEDIANOFNINE = 31;     // from this size the pivot is a pseudo-median of nine
// Growth steps for the special list, its end mark and the range stack; the lists grow by these
// amounts rather than doubling.
constexpr Uint SPECIALLISTSTEP = 8192;
constexpr Uint ENDMARKSTEP = 4096;
constexpr Uint STACKSTEP = 1024;
constexpr Uint LLVFIRSTRECORDS = 4096;  // the large-lcp table then doubles
constexpr Uint LLVBATCH = 2048;         // large-lcp records written to a file at once

// The symbol value at position x (see buildindex.h).
template <bool SPECIAL>
inline Uint symbolvalue(const Uchar *codes, Uint n, Uint x) {
  // Positions past n, and with SPECIAL also codes above UNDEFSYMBOL, map to x+256. This is above
  // every byte code and different for each position, so two such positions never compare equal and
  // ties break by position. Example: x=n gives n+256.
  if (x < n) {
    const Uint c = codes[x];
    if (!SPECIAL || c <= UNDEFSYMBOL) {
      return c;
    }
  }
  return x + 256;
}

// The depth at which the suffixes p and q (p != q) first differ, counting from depth.
template <bool SPECIAL>
inline Uint lcpfromdepth(const Uchar *codes, Uint n, Uint p, Uint q, Uint depth) {
  // The loop ends for p != q because at the latest the positions past n give different values.
  while (symbolvalue<SPECIAL>(codes, n, p + depth) == symbolvalue<SPECIAL>(codes, n, q + depth)) {
    depth++;
  }
  return depth;
}

// Everything one sort needs besides the Sortstate.
struct Sortcontext {
  Sortstate *ss;
  const Uchar *codes;
  Uint n;
  const Maxdepth *maxdepth;
  // lcpbuffer is indexed relative to the current bucket, so it needs only maxbucketsize entries
  // when sorting by buckets.
  Uint bucketstart;  // suffix-array index of lcpbuffer[0]
  Showverbose showverbose;  // receives the ranges left at the maximal depth, or NULL
};

inline Uint &lcpentry(Sortcontext *sc, Uint index) {
  return sc->ss->lcpbuffer[index - sc->bucketstart];
}

inline bool maxdepthreached(const Sortcontext *sc, Uint depth) {
  // A NULL maxdepth, or one that was not given, never stops the sort.
  return sc->maxdepth != nullptr && sc->maxdepth->given && depth >= sc->maxdepth->value;
}

// Orders the two suffixes at first and first+1 and sets the lcp entry of the second.
template <bool SPECIAL>
void comparetwo(Sortcontext *sc, Uint first, Uint depth) {
  // Swaps when p's first differing symbol is larger; the lcp entry belongs to the pair at first
  // and first+1 in their final order.
  Uint *suftab = sc->ss->suftab;
  const Uint p = suftab[first], q = suftab[first + 1];
  const Uint l = lcpfromdepth<SPECIAL>(sc->codes, sc->n, p, q, depth);
  if (symbolvalue<SPECIAL>(sc->codes, sc->n, p + l) >
      symbolvalue<SPECIAL>(sc->codes, sc->n, q + l)) {
    suftab[first] = q;
    suftab[first + 1] = p;
  }
  lcpentry(sc, first + 1) = l;
}

// Each new element moves left by pairwise swaps. At each step l is the lcp of the two neighbours
// at b-1 and b.
template <bool SPECIAL>
void insertionsort(Sortcontext *sc, Uint first, Uint last, Uint depth) {
  Uint *suftab = sc->ss->suftab;
  for (Uint p = first + 1; p <= last; p++) {
    for (Uint b = p; b > first; b--) {
      const Uint x = suftab[b], y = suftab[b - 1];
      const Uint l = lcpfromdepth<SPECIAL>(sc->codes, sc->n, x, y, depth);
      if (symbolvalue<SPECIAL>(sc->codes, sc->n, y + l) >
          symbolvalue<SPECIAL>(sc->codes, sc->n, x + l)) {
        // When x jumps over y, the old entry at b held lcp(y, element after x). After the swap y
        // sits next to that element, so the entry moves to b+1. For b == p there is no element
        // after x inside the range, so nothing moves.
        if (b < p) {
          lcpentry(sc, b + 1) = lcpentry(sc, b);
        }
        lcpentry(sc, b) = l;
        suftab[b] = y;
        suftab[b - 1] = x;
      } else {
        lcpentry(sc, b) = l;
        break;
      }
    }
  }
}

// The stack grows by STACKSTEP entries when full; its contents are kept by ALLOCSPACE.
void pushrange(Sortstate *ss, Uint first, Uint last, Uint depth) {
  if (ss->stacktop >= ss->stackallocated) {
    ss->stackallocated += STACKSTEP;
    ss->stack = ALLOCSPACE(ss->stack, Pairsuffixptr, ss->stackallocated);
  }
  ss->stack[ss->stacktop++] = Pairsuffixptr{first, last, depth};
}

// A part that still needs sorting at depth: queued at the maximal depth, pushed, compared or
// insertion-sorted.
template <bool SPECIAL>
void handlepart(Sortcontext *sc, Uint first, Uint last, Uint depth) {
  // At the maximal depth the range is handed to the remaining-sort structure instead of being
  // compared further.
  if (maxdepthreached(sc, depth)) {
    addunsortedrange(sc->ss->remain, sc->maxdepth->value, first, last);
    return;
  }
  // Parts of size 0 or 1 are already in place. Larger parts are pushed and taken up later by the
  // stack loop of multikeyquicksort.
  const Uint size = last - first + 1;
  if (size > SMALLRANGE) {
    pushrange(sc->ss, first, last, depth);
  } else if (size == 2) {
    comparetwo<SPECIAL>(sc, first, depth);
  } else if (size > 2) {
    insertionsort<SPECIAL>(sc, first, last, depth);
  }
}

template <bool SPECIAL>
inline Uint keyat(const Sortcontext *sc, Uint index, Uint depth) {
  return symbolvalue<SPECIAL>(sc->codes, sc->n, sc->ss->suftab[index] + depth);
}

template <bool SPECIAL>
Uint medianofthree(const Sortcontext *sc, Uint a, Uint b, Uint c, Uint depth) {
  const Uint va = keyat<SPECIAL>(sc, a, depth), vb = keyat<SPECIAL>(sc, b, depth),
             vc = keyat<SPECIAL>(sc, c, depth);
  if (va < vb) {
    return vb < vc ? b : (va < vc ? c : a);
  }
  return vb > vc ? b : (va < vc ? a : c);
}

inline void swapblock(Uint *suftab, Uint i, Uint j, Uint count) {
  for (Uint k = 0; k < count; k++) {
    std::swap(suftab[i + k], suftab[j + k]);
  }
}

// The sort is iterative over ss->stack. Each popped range is split by the symbol at depth d into
// less, equal and greater parts. The lcp between neighbouring parts is exactly d, so only those
// boundary entries are set here. The equal part goes on at d+1, and the outer parts stay at d.
template <bool SPECIAL>
void multikeyquicksort(Sortcontext *sc, Uint first, Uint last, Uint depth) {
  Sortstate *ss = sc->ss;
  Uint *suftab = ss->suftab;
  if (maxdepthreached(sc, depth)) {
    if (sc->showverbose != nullptr) {
      char line[128];
      snprintf(line, sizeof line, "addunsortedrange(%lu,%lu)", first, last);
      sc->showverbose(line);
    }
    addunsortedrange(ss->remain, depth, first, last);
    return;
  }
  const Uint size = last - first + 1;
  if (size <= SMALLRANGE) {
    if (size == 2) {
      comparetwo<SPECIAL>(sc, first, depth);
    } else if (size > 2) {
      insertionsort<SPECIAL>(sc, first, last, depth);
    }
    return;
  }
  // The stack is reset because every call begins a new sort on its own range.
  ss->stacktop = 0;
  pushrange(ss, first, last, depth);
  while (ss->stacktop > 0) {
    const Pairsuffixptr range = ss->stack[--ss->stacktop];
    const Uint l = range.first, r = range.last, d = range.depth;
    const Uint width = r - l + 1;
    const Uint middle = l + width / 2;
    Uint pivot;
    // Example of the pseudo-median of nine: width 40 gives m=5, samples l, l+5, l+10; middle-5,
    // middle, middle+5; r-10, r-5, r. The median is taken of each triple, then of the three
    // results.
    if (width < MEDIANOFNINE) {
      pivot = medianofthree<SPECIAL>(sc, l, middle, r, d);
    } else {
      const Uint m = width / 8;
      const Uint p1 = medianofthree<SPECIAL>(sc, l, l + m, l + 2 * m, d);
      const Uint p2 = medianofthree<SPECIAL>(sc, middle - m, middle, middle + m, d);
      const Uint p3 = medianofthree<SPECIAL>(sc, r - 2 * m, r - m, r, d);
      pivot = medianofthree<SPECIAL>(sc, p1, p2, p3, d);
    }
    // The pivot is parked at l, so the scan starts at l+1, and l already belongs to the left block
    // of equal keys.
    std::swap(suftab[l], suftab[pivot]);
    const Uint pivotsuffix = suftab[l];
    const Uint v = symbolvalue<SPECIAL>(sc->codes, sc->n, pivotsuffix + d);
    // Three-way split: equal elements gather at both ends, then move into the middle.
    Uint a = l + 1, b = l + 1, c = r, e = r;
    // Invariant during the loop: [l,a) equal, [a,b) less, (c,e] greater and (e,r] equal to v. b
    // and c move toward each other, and a misplaced pair is swapped.
    for (;;) {
      while (b <= c) {
        const Uint kb = keyat<SPECIAL>(sc, b, d);
        if (kb > v) {
          break;
        }
        if (kb == v) {
          std::swap(suftab[a], suftab[b]);
          a++;
        }
        b++;
      }
      while (b <= c) {
        const Uint kc = keyat<SPECIAL>(sc, c, d);
        if (kc < v) {
          break;
        }
        if (kc == v) {
          std::swap(suftab[c], suftab[e]);
          e--;
        }
        c--;
      }
      if (b > c) {
        break;
      }
      std::swap(suftab[b], suftab[c]);
      b++;
      c--;
    }
    // The swaps move the smaller of each pair of blocks, so the equal keys end up in the middle
    // with a block move no longer than needed.
    const Uint lesssize = b - a, greatersize = e - c;
    Uint s = std::min(a - l, lesssize);
    swapblock(suftab, l, b - s, s);
    s = std::min(greatersize, r - e);
    swapblock(suftab, b, r - s + 1, s);
    // Example: l=0, r=9, 3 less and 2 greater give equal part 3..7.
    const Uint equalfirst = l + lesssize;
    const Uint equallast = r - greatersize;
    // The greater part is handled first and the less part last. Because the stack is LIFO, the
    // less part, when pushed, is popped first.
    if (greatersize > 0) {
      const Uint gfirst = equallast + 1;
      lcpentry(sc, gfirst) = d;
      handlepart<SPECIAL>(sc, gfirst, r, d);
    }
    // A pivot key past the end or special is unique to its position, so the equal part is just the
    // pivot, already in place at the right depth.
    const bool realsymbol = pivotsuffix + d < sc->n && (!SPECIAL || v <= UNDEFSYMBOL);
    if (realsymbol) {
      handlepart<SPECIAL>(sc, equalfirst, equallast, d + 1);
    }
    if (lesssize > 0) {
      lcpentry(sc, equalfirst) = d;
      handlepart<SPECIAL>(sc, l, equalfirst - 1, d);
    }
  }
}

// Grows the list by step entries when it is full, then appends value.
void appendlist(Uint **list, Uint *allocated, Uint *used, Uint value, Uint step) {
  if (*used >= *allocated) {
    *allocated += step;
    *list = ALLOCSPACE(*list, Uint, *allocated);
  }
  (*list)[(*used)++] = value;
}

// Calls visit(position, code, special, depth) for every position n-1 .. 0, computing bucket
// codes from the right end.
template <typename Visit>
void scanbucketcodes(const Uchar *codes, Uint n, Uint numofchars, Uint prefixlength,
                     Uint numofbuckets, Visit visit) {
  // q is numofchars^(prefixlength-1), the weight of the leading digit. Moving one position left,
  // w/numofchars drops the last digit and c*q adds the new first one.
  const Uint q = numofbuckets / numofchars;
  Uint w = numofbuckets - 1;
  // Near a special symbol or the end, the missing digits stay at their maximum, numofchars-1. Such
  // positions are reported as special, with depth set to the count of real symbols. Example:
  // numofchars 4, prefixlength 2, codes {0,1}: w starts at 15. At i=1, w=3+4=7 (special, depth 1);
  // at i=0, w=1+0=1 (not special).
  Uint r = prefixlength - 1;
  for (Uint i = n; i-- > 0;) {
    const Uint c = codes[i];
    // A special symbol resets the window: its own code is the last bucket with depth 0. The next
    // prefixlength-1 positions to its left are special too.
    if (c > UNDEFSYMBOL) {
      w = numofbuckets - 1;
      r = prefixlength;
    } else {
      w = w / numofchars + c * q;
    }
    if (r > 0) {
      visit(i, w, true, prefixlength - r);
      r--;
    } else {
      visit(i, w, false, (Uint)0);
    }
  }
}

// Turns bucket counts into bucket ends; the largest count becomes maxbucketsize.
void bucketcountstoends(Sortstate *ss, Uint numofbuckets) {
  // Prefix sums turn counts into exclusive bucket ends, e.g. counts {2,0,3} become {2,2,5}.
  // Filling later decrements them to bucket starts. The extra entry is set to totallength+1 as the
  // end of the last bucket.
  Uint sum = 0;
  ss->maxbucketsize = 0;
  for (Uint b = 0; b < numofbuckets; b++) {
    ss->maxbucketsize = std::max(ss->maxbucketsize, ss->bucketbounds[b]);
    sum += ss->bucketbounds[b];
    ss->bucketbounds[b] = sum;
  }
  ss->bucketbounds[numofbuckets] = ss->totallength + 1;
}

template <bool SPECIAL>
int sortsuffixesgeneric(Sortstate *ss, Virtualtree *virtualtree, Uint numofchars, bool keeplcp,
                        FILE *lcpfile, Showverbose showverbose, const Maxdepth *maxdepth) {
  const Uint n = virtualtree->multiseq.totallength;
  const Uchar *codes = virtualtree->multiseq.sequence;
  const Uint prefixlength = virtualtree->prefixlength;
  if (showverbose != nullptr) {
    showverbose("initializing data structures");
  }
  ss->totallength = n;
  // Holds n+1 entries because the empty suffix at position n is sorted too.
  ss->suftab = ALLOCSPACE(nullptr, Uint, n + 1);
  for (Uint i = 0; i <= n; i++) {
    ss->suftab[i] = i;
  }
  const bool withmaxdepth = maxdepth != nullptr && maxdepth->given;
  if (withmaxdepth) {
    // With a maximal depth, ranges left unsorted collect in ss->remain and are finished after all
    // buckets.
    ss->remain = initremainsort(ss->suftab, n, codes, SPECIAL, showverbose);
  }
  // The ranges that prefix doubling finishes get no lcp values from the sort: with a maximal
  // depth none are emitted here (sortsuffixtable derives all of them afterwards).
  const bool emit = keeplcp && !withmaxdepth;
  // bucketstart is 0 here, so without buckets lcpbuffer covers the whole table of n+1 entries.
  Sortcontext sc{ss, codes, n, maxdepth, 0, showverbose};
  virtualtree->llvtab = nullptr;
  virtualtree->llvallocated = 0;
  virtualtree->largelcpvalues = 0;
  virtualtree->maxbranchdepth = 0;
  if (prefixlength == 0) {
    ss->lcpbuffer = ALLOCSPACE(nullptr, Uint, n + 1);
    ss->lcpbuffer[0] = 0;
    if (showverbose != nullptr) {
      showverbose("sorting suffixes");
    }
    multikeyquicksort<SPECIAL>(&sc, 0, n, 0);
    // With prefixlength 0 lcpbuffer[0] stays 0: the first suffix has no predecessor.
    if (outlcpvalues(emit, virtualtree, lcpfile, nullptr, ss->lcpbuffer, n + 1, 0) != 0) {
      return -2;
    }
  } else {
    if (showverbose != nullptr) {
      char line[128];
      snprintf(line, sizeof line, "sorting suffixes according to prefix of length %lu",
               prefixlength);
      showverbose(line);
    }
    prefixbucketsort(ss, virtualtree, numofchars);
    const Uint numofbuckets = virtualtree->numofbuckets;
    // The bucket sort replaces the identity table set above. The lcp buffer only has to hold one
    // bucket, so maxbucketsize entries suffice.
    ss->lcpbuffer = ALLOCSPACE(nullptr, Uint, ss->maxbucketsize);
    ss->lcpbuffer[0] = 0;
    if (showverbose != nullptr) {
      showverbose("sorting all buckets");
    }
    Uint listindex = 0;
    // Entries are code*16+depth, so /16 gives the bucket and %16 the depth. The mark
    // numofbuckets*16 sorts after every real entry and stops the scan at 504 after the last
    // bucket.
    if (ss->uselist) {
      appendlist(&ss->speciallist, &ss->speciallistallocated, &ss->speciallistused,
                 numofbuckets * 16, ENDMARKSTEP);
      sortunsignedwords(ss->speciallist, ss->speciallist + ss->speciallistused - 1);
    }
    for (Uint b = 0; b < numofbuckets; b++) {
      const Uint s = ss->bucketbounds[b];
      const Uint end = ss->bucketbounds[b + 1];
      if (end == s) {
        continue;
      }
      const Uint e = end - 1;
      Uint specials, specialdepth = 0;
      if (ss->uselist) {
        const Uint startindex = listindex;
        // Needs the list sorted ascending, so that each bucket's entries are consecutive.
        while (ss->speciallist[listindex] / 16 == b) {
          listindex++;
        }
        specials = listindex - startindex;
        if (specials > 0) {
          // The first entry of the bucket carries its smallest depth, and sorting from a smaller
          // depth only rechecks symbols known to be equal.
          specialdepth = ss->speciallist[startindex] % 16;
        }
      } else {
        // The count array gives no depth, so the special part is sorted from depth 0, which is
        // always correct.
        specials = ss->specialcount[b];
      }
      // Special suffixes were placed in the last slots of their bucket, so [specialstart, e] holds
      // them and [s, specialstart) the rest.
      const Uint specialstart = e + 1 - specials;
      sc.bucketstart = s;
      // Non-special suffixes share all prefixlength symbols, so their sort starts at that depth.
      if (specialstart - s >= 2) {
        multikeyquicksort<SPECIAL>(&sc, s, specialstart - 1, prefixlength);
      }
      if (specials >= 2) {
        multikeyquicksort<SPECIAL>(&sc, specialstart, e, specialdepth);
      }
      if (!emit) {
        continue;
      }
      // The first suffix of the bucket and of its special part: lcp with the one before.
      ss->lcpbuffer[0] = 0;
      if (s > 0) {
        ss->lcpbuffer[0] = lcpfromdepth<SPECIAL>(codes, n, ss->suftab[s - 1], ss->suftab[s], 0);
      }
      // The special part was sorted apart from the rest, so the lcp at its first slot is computed
      // from depth 0 against the suffix just before it.
      if (specials > 0 && specialstart > 0) {
        lcpentry(&sc, specialstart) = lcpfromdepth<SPECIAL>(
            codes, n, ss->suftab[specialstart - 1], ss->suftab[specialstart], 0);
      }
      if (outlcpvalues(true, virtualtree, lcpfile, nullptr, ss->lcpbuffer, e - s + 1, s) != 0) {
        return -2;
      }
    }
  }
  // Doubling works on ss->remain and suftab only.
  if (withmaxdepth) {
    // The lcp buffer (as large as the largest bucket) is not needed for the doubling.
    FREESPACE(ss->lcpbuffer);
    sortremainingranges(&ss->remain, n);
  }
  // The stack is freed so that a later sort starts with an empty, unallocated stack.
  FREESPACE(ss->stack);
  ss->stackallocated = 0;
  ss->stacktop = 0;
  return 0;
}

}  // namespace

// Example: 4 characters and prefix length 3 give 4^3 = 64 buckets.
void setnumofbuckets(Virtualtree *virtualtree, Uint numofchars) {
  Uint numofbuckets;
  if (integerpower(&numofbuckets, numofchars, virtualtree->prefixlength) != 0) {
    NOTSUPPOSED;  // the maximal prefix length keeps every bucket code below 2^60
  }
  virtualtree->numofbuckets = numofbuckets;
}

int sortsuffixes(Sortstate *sortstate, Virtualtree *virtualtree, Uint numofchars, bool keeplcp,
                 FILE *lcpfile, Showverbose showverbose, const Maxdepth *maxdepth) {
  return sortsuffixesgeneric<false>(sortstate, virtualtree, numofchars, keeplcp, lcpfile,
                                    showverbose, maxdepth);
}

int sortsuffixesspecial(Sortstate *sortstate, Virtualtree *virtualtree, Uint numofchars,
                        bool keeplcp, FILE *lcpfile, Showverbose showverbose,
                        const Maxdepth *maxdepth) {
  return sortsuffixesgeneric<true>(sortstate, virtualtree, numofchars, keeplcp, lcpfile,
                                   showverbose, maxdepth);
}

// The all-zero state is what freesortstate and the list appenders take as empty.
void initsortstate(Sortstate *sortstate) {
  memset(sortstate, 0, sizeof *sortstate);
}

// Resetting after freeing leaves the state ready for another sort.
void freesortstate(Sortstate *sortstate) {
  FREESPACE(sortstate->suftab);
  FREESPACE(sortstate->bucketbounds);
  FREESPACE(sortstate->speciallist);
  FREESPACE(sortstate->specialpositions);
  FREESPACE(sortstate->specialcount);
  FREESPACE(sortstate->lcpbuffer);
  FREESPACE(sortstate->stack);
  wrapremainsort(&sortstate->remain);
  initsortstate(sortstate);
}

// Counts the buckets without filling suftab. Unlike prefixbucketsort, the counts become bucket
// starts, e.g. {2,0,3} gives {0,2,2}, with n+1 as the final bound.
void countbucketsizes(Sortstate *ss, Virtualtree *virtualtree, Uint numofchars) {
  const Uint n = virtualtree->multiseq.totallength;
  setnumofbuckets(virtualtree, numofchars);
  const Uint numofbuckets = virtualtree->numofbuckets;
  ss->totallength = n;
  ss->uselist = false;
  ss->bucketbounds = ALLOCSPACE(nullptr, Uint, numofbuckets + 1);
  ss->specialcount = ALLOCSPACE(nullptr, Uint, numofbuckets);
  memset(ss->bucketbounds, 0, sizeof(Uint) * (numofbuckets + 1));
  memset(ss->specialcount, 0, sizeof(Uint) * numofbuckets);
  // The empty suffix is counted in the last bucket, as a special suffix.
  ss->bucketbounds[numofbuckets - 1] = 1;
  ss->specialcount[numofbuckets - 1] = 1;
  scanbucketcodes(virtualtree->multiseq.sequence, n, numofchars, virtualtree->prefixlength,
                  numofbuckets, [ss](Uint, Uint code, bool special, Uint) {
                    ss->bucketbounds[code]++;
                    if (special) {
                      ss->specialcount[code]++;
                    }
                  });
  Uint sum = 0;
  ss->maxbucketsize = 0;
  for (Uint b = 0; b < numofbuckets; b++) {
    const Uint count = ss->bucketbounds[b];
    ss->maxbucketsize = std::max(ss->maxbucketsize, count);
    ss->bucketbounds[b] = sum;
    sum += count;
  }
  ss->bucketbounds[numofbuckets] = n + 1;
}

// Precondition: ss->suftab holds n+1 entries. The table is filled by bucket, and each bucket has
// its special suffixes in its last slots.
int prefixbucketsort(Sortstate *ss, Virtualtree *virtualtree, Uint numofchars) {
  const Uint n = virtualtree->multiseq.totallength;
  const Uchar *codes = virtualtree->multiseq.sequence;
  const Uint pl = virtualtree->prefixlength;
  setnumofbuckets(virtualtree, numofchars);
  const Uint numofbuckets = virtualtree->numofbuckets;
  Uint *bounds = ss->bucketbounds = ALLOCSPACE(nullptr, Uint, numofbuckets + 1);
  memset(bounds, 0, sizeof(Uint) * numofbuckets);
  ss->uselist = true;
  // Only for 4-character alphabets does a first scan choose the storage. The list costs two words
  // per special suffix, and the count array one word per bucket. Any other alphabet always uses
  // the list.
  if (numofchars == 4) {
    Uint specials = 0;
    scanbucketcodes(codes, n, numofchars, pl, numofbuckets,
                    [&specials](Uint, Uint, bool special, Uint) {
                      if (special) {
                        specials++;
                      }
                    });
    // Example: 64 buckets and 20 special suffixes give 40 < 64, so the list is used.
    ss->uselist = 2 * specials < numofbuckets;
  }
  // Counting scan, recording the special suffixes.
  bounds[numofbuckets - 1] = 1;  // the empty suffix
  // The first entries record the empty suffix: last bucket, depth 0, position n.
  if (ss->uselist) {
    appendlist(&ss->speciallist, &ss->speciallistallocated, &ss->speciallistused,
               (numofbuckets - 1) * 16, SPECIALLISTSTEP);
    appendlist(&ss->specialpositions, &ss->specialpositionsallocated,
               &ss->specialpositionsused, n, SPECIALLISTSTEP);
    scanbucketcodes(codes, n, numofchars, pl, numofbuckets,
                    [ss, bounds](Uint i, Uint code, bool special, Uint depth) {
                      bounds[code]++;
                      if (special) {
                        appendlist(&ss->speciallist, &ss->speciallistallocated,
                                   &ss->speciallistused, code * 16 + depth, SPECIALLISTSTEP);
                        appendlist(&ss->specialpositions, &ss->specialpositionsallocated,
                                   &ss->specialpositionsused, i, SPECIALLISTSTEP);
                      }
                    });
  } else {
    ss->specialcount = ALLOCSPACE(nullptr, Uint, numofbuckets);
    memset(ss->specialcount, 0, sizeof(Uint) * numofbuckets);
    ss->specialcount[numofbuckets - 1] = 1;
    scanbucketcodes(codes, n, numofchars, pl, numofbuckets,
                    [ss, bounds](Uint, Uint code, bool special, Uint) {
                      bounds[code]++;
                      if (special) {
                        ss->specialcount[code]++;
                      }
                    });
  }
  ss->totallength = n;
  // After this call bounds holds bucket ends. Each placement below decrements one, so each bucket
  // fills from its end.
  bucketcountstoends(ss, numofbuckets);
  Uint *suftab = ss->suftab;
  // Special suffixes first, each at the last free slot of its bucket.
  if (ss->uselist) {
    for (Uint j = 0; j < ss->speciallistused; j++) {
      // Specials are placed before all others, so they take the last slots of their bucket. Their
      // positions are then no longer needed.
      suftab[--bounds[ss->speciallist[j] / 16]] = ss->specialpositions[j];
    }
    FREESPACE(ss->specialpositions);
    ss->specialpositionsallocated = ss->specialpositionsused = 0;
  } else {
    // Without the list, the empty suffix n is placed explicitly, since the scan below never visits
    // position n.
    suftab[--bounds[numofbuckets - 1]] = n;
    scanbucketcodes(codes, n, numofchars, pl, numofbuckets,
                    [suftab, bounds](Uint i, Uint code, bool special, Uint) {
                      if (special) {
                        suftab[--bounds[code]] = i;
                      }
                    });
  }
  // The remaining suffixes fill the free slots below; their order inside a bucket is left to the
  // bucket sort.
  scanbucketcodes(codes, n, numofchars, pl, numofbuckets,
                  [suftab, bounds](Uint i, Uint code, bool special, Uint) {
                    if (!special) {
                      suftab[--bounds[code]] = i;
                    }
                  });
  return 0;
}

// Each lcp value becomes one byte. Values of 255 and above are stored as 255 plus a record of
// index and value. Example: values {3, 300} at firstindex 10 give bytes {3, 255} and record {11,
// 300}. Returns -2 if writing records fails and -1 if writing bytes fails.
int outlcpvalues(bool keeplcp, Virtualtree *virtualtree, FILE *lcpfile, FILE *llvfile,
                 Uint *values, Uint count, Uint firstindex) {
  if (!keeplcp) {
    return 0;
  }
  // With lcpfile the bytes overwrite values in place. Byte j lies within values[0..j], which were
  // already read, so no pending value is lost. Otherwise the bytes go straight into lcptab at
  // firstindex.
  Uchar *bytes = lcpfile != nullptr ? reinterpret_cast<Uchar *>(values)
                                    : virtualtree->lcptab + firstindex;
  // Large values bound for llvfile are written a batch at a time.
  Largelcpvalue batch[LLVBATCH];
  Uint batched = 0;
  for (Uint j = 0; j < count; j++) {
    const Uint v = values[j];
    if (v > virtualtree->maxbranchdepth) {
      virtualtree->maxbranchdepth = v;
    }
    // maxbranchdepth has already taken v, so it also covers values stored as 255.
    if (v < 255) {
      bytes[j] = (Uchar)v;
      continue;
    }
    bytes[j] = 255;
    const Largelcpvalue record{firstindex + j, v};
    virtualtree->largelcpvalues++;
    // Records for llvfile are collected in the local batch and written when it is full or at the
    // end; they never enter llvtab.
    if (llvfile != nullptr) {
      batch[batched++] = record;
      if (batched == LLVBATCH) {
        if (WRITETOFILEHANDLE(batch, sizeof(Largelcpvalue), batched, llvfile) != 0) {
          return -2;
        }
        batched = 0;
      }
      continue;
    }
    if (virtualtree->largelcpvalues > virtualtree->llvallocated) {
      // Doubling keeps the copying linear in the number of large values, which a long
      // run of one symbol makes as many as the run is long.
      virtualtree->llvallocated = std::max(LLVFIRSTRECORDS, 2 * virtualtree->llvallocated);
      virtualtree->llvtab =
          ALLOCSPACE(virtualtree->llvtab, Largelcpvalue, virtualtree->llvallocated);
    }
    virtualtree->llvtab[virtualtree->largelcpvalues - 1] = record;
  }
  // The last, partly filled batch is written here.
  if (batched > 0 && WRITETOFILEHANDLE(batch, sizeof(Largelcpvalue), batched, llvfile) != 0) {
    return -2;
  }
  // Empty input writes nothing and returns 0.
  if (lcpfile != nullptr && count > 0) {
    return WRITETOFILEHANDLE(bytes, 1, count, lcpfile) == 0 ? 0 : -1;
  }
  return 0;
}
