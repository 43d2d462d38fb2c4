// Ranges left at the maximal sorting depth: queueing, prefix doubling and order checks.
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>

#include "buildindex.h"
#include "linearsort.h"
#include "queue.h"

struct Remainsortinfo {
  Uint *suftab;
  Uint singlecount;      // ranges of one suffix that were offered
  Genericqueue *queue;   // Pairsuffixptr ranges, first in first out
  bool levelset;
  Uint level;            // depth of the ranges queued last
  Uint totallength;
  const Uchar *codes;
  bool specialcomparison;  // the order check compares as the sort did
  Showverbose showverbose;  // receives the progress lines, or NULL
};

namespace {

// Ranges of at most this many suffixes are ordered by insertion.
constexpr Uint SMALLKEYRANGE = 16;
// From this many keys on, the pivot is the median of three medians of three.
constexpr Uint NINTHERRANGE = 64;

// The symbol value of the order check: a position at or beyond n, and under the special
// comparison a code above 253, stands for its position plus 256.
inline Uint checkvalue(const Uchar *codes, Uint n, Uint x, bool special) {
  if (x < n && (!special || codes[x] <= UNDEFSYMBOL)) {
    return codes[x];
  }
  return x + 256;
}

// Appends the compared symbols of a suffix to the wrong-order line: codes 0 to 3 as acgt,
// a special symbol or the end as '~' (which ends the prefix), other codes as [code].
void showcomparedprefix(const Uchar *codes, Uint n, Uint start, Uint depth) {
  if (depth == 0) {
    fputc('~', stderr);
    return;
  }
  for (Uint i = 0; i < depth; i++) {
    const Uint x = start + i;
    if (x >= n || codes[x] > UNDEFSYMBOL) {
      fputc('~', stderr);
      return;
    }
    if (codes[x] < 4) {
      fputc("acgt"[codes[x]], stderr);
    } else {
      fprintf(stderr, "[%u]", (unsigned)codes[x]);
    }
  }
}

// Passes one progress line to the verbose printer: the lines are shown with -v only.
__attribute__((format(printf, 2, 3))) void showprogress(const Remainsortinfo *remain,
                                                        const char *format, ...) {
  if (remain->showverbose == nullptr) {
    return;
  }
  char line[128];
  va_list ap;
  va_start(ap, format);
  vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  remain->showverbose(line);
}

// Appends a range of two or more suffixes known to share depth symbols to the queue,
// announcing a new level; with verify its order on those symbols is checked first.
void queuerange(Remainsortinfo *remain, Uint depth, Uint first, Uint last, bool verify) {
  Pairsuffixptr *range = static_cast<Pairsuffixptr *>(malloc(sizeof(Pairsuffixptr)));
  if (range == nullptr) {
    fprintf(stderr, "malloc(Pairsuffixptr) failed\n");
    exit(EXIT_FAILURE);
  }
  if (!remain->levelset || depth > remain->level) {
    showprogress(remain, "new level with depth = %lu", depth);
    remain->levelset = true;
    remain->level = depth;
  } else if (depth < remain->level) {
    NOTSUPPOSED;
  }
  if (verify) {
    checksuffixorder(remain->totallength, remain->codes, remain->specialcomparison,
                     remain->suftab, depth, first, last);
  }
  *range = Pairsuffixptr{first, last, depth};
  enqueuegeneric(remain->queue, range);
}

template <typename T>
struct Rankvisit {
  const Uint *suftab;
  T *rank;
};

template <typename T>
int rankunsortedrange(void *contents, void *data) {
  const Pairsuffixptr *range = static_cast<const Pairsuffixptr *>(contents);
  Rankvisit<T> *visit = static_cast<Rankvisit<T> *>(data);
  for (Uint i = range->first; i <= range->last; i++) {
    visit->rank[visit->suftab[i]] = (T)range->first;
  }
  return 0;
}

template <typename T>
inline void swapentries(T *keys, Uint *suffixes, Uint i, Uint j) {
  std::swap(keys[i], keys[j]);
  std::swap(suffixes[i], suffixes[j]);
}

template <typename T>
inline T medianofthree(T a, T b, T c) {
  return a < b ? (b < c ? b : (a < c ? c : a)) : (b > c ? b : (a < c ? a : c));
}

// Heapsort of keys[0..m-1] with the suffixes moved along: the bound on time when
// partitioning goes too deep.
template <typename T>
void heapsortbykeys(T *keys, Uint *suffixes, Uint m) {
  auto siftdown = [keys, suffixes](Uint root, Uint end) {
    for (;;) {
      Uint child = 2 * root + 1;
      if (child >= end) {
        return;
      }
      if (child + 1 < end && keys[child + 1] > keys[child]) {
        child++;
      }
      if (keys[root] >= keys[child]) {
        return;
      }
      swapentries(keys, suffixes, root, child);
      root = child;
    }
  };
  for (Uint start = m / 2; start-- > 0;) {
    siftdown(start, m);
  }
  for (Uint end = m; end-- > 1;) {
    swapentries(keys, suffixes, 0, end);
    siftdown(0, end);
  }
}

}  // namespace

template <typename T>
void sortrankkeys(T *keys, Uint *suffixes, Uint m) {
  if (std::is_sorted(keys, keys + m)) {
    return;
  }
  struct Part {
    Uint left, right, depthlimit;
  };
  // A part pushes at most two parts one level deeper and the last pushed is taken next: the
  // stack holds at most one waiting part per level, and there are at most 2 * 63 + 3 levels.
  Part stack[2 * 64 + 4];
  Uint depthlimit = 2;
  for (Uint size = m; size > 1; size >>= 1) {
    depthlimit += 2;
  }
  Uint top = 0;
  stack[top++] = Part{0, m - 1, depthlimit};
  while (top > 0) {
    const Part part = stack[--top];
    const Uint l = part.left, r = part.right;
    if (r - l + 1 <= SMALLKEYRANGE) {
      for (Uint i = l + 1; i <= r; i++) {
        for (Uint j = i; j > l && keys[j - 1] > keys[j]; j--) {
          swapentries(keys, suffixes, j - 1, j);
        }
      }
      continue;
    }
    if (part.depthlimit == 0) {
      heapsortbykeys(keys + l, suffixes + l, r - l + 1);
      continue;
    }
    // The median of three keys, or for larger parts the median of three such medians.
    const Uint size = r - l + 1, middle = l + size / 2;
    T pivot;
    if (size < NINTHERRANGE) {
      pivot = medianofthree(keys[l], keys[middle], keys[r]);
    } else {
      const Uint step = size / 8;
      pivot = medianofthree(medianofthree(keys[l], keys[l + step], keys[l + 2 * step]),
                            medianofthree(keys[middle - step], keys[middle], keys[middle + step]),
                            medianofthree(keys[r - 2 * step], keys[r - step], keys[r]));
    }
    // keys[l..lt-1] < pivot, keys[lt..i-1] == pivot, keys[gt+1..r] > pivot; the pivot is
    // present, so gt never passes below lt.
    Uint lt = l, i = l, gt = r;
    while (i <= gt) {
      if (keys[i] < pivot) {
        swapentries(keys, suffixes, lt++, i++);
      } else if (keys[i] > pivot) {
        swapentries(keys, suffixes, i, gt--);
      } else {
        i++;
      }
    }
    if (lt > l + 1) {
      stack[top++] = Part{l, lt - 1, part.depthlimit - 1};
    }
    if (gt + 1 < r) {
      stack[top++] = Part{gt + 1, r, part.depthlimit - 1};
    }
  }
}

template void sortrankkeys<uint32_t>(uint32_t *keys, Uint *suffixes, Uint m);
template void sortrankkeys<Uint>(Uint *keys, Uint *suffixes, Uint m);

namespace {

// Stops the program when suftab[0..n] is not the sorted order of all suffixes. Linear time
// with rank as work space: once rank is the inverse of a permutation, every neighbour pair p, q
// is in order when p's first symbol value is smaller than q's, or both are the same regular
// symbol and the suffix p+1 stands before q+1. A pair out of order is named by the comparison
// symbol by symbol, which finds the first neighbours out of order.
template <typename T>
void checkwholesuffixarray(const Remainsortinfo *remain, T *rank) {
  const Uint n = remain->totallength;
  const Uint *suftab = remain->suftab;
  for (Uint i = 0; i <= n; i++) {
    if (suftab[i] > n) {
      NOTSUPPOSED;
    }
    rank[suftab[i]] = (T)i;
  }
  for (Uint i = 0; i <= n; i++) {
    if ((Uint)rank[suftab[i]] != i) {
      NOTSUPPOSED;  // a suffix occurs twice
    }
  }
  for (Uint j = 1; j <= n; j++) {
    const Uint p = suftab[j - 1], q = suftab[j];
    const Uint a = checkvalue(remain->codes, n, p, remain->specialcomparison);
    const Uint b = checkvalue(remain->codes, n, q, remain->specialcomparison);
    if (a < b || (a == b && rank[p + 1] < rank[q + 1])) {
      continue;
    }
    checksuffixorder(n, remain->codes, remain->specialcomparison, suftab, 0, 0, n);
    NOTSUPPOSED;
  }
}

// Prefix doubling over the queued ranges: the inverse suffix array refined by the passes and
// the sort keys of the range being refined, both in words of type T.
template <typename T>
void sortbydoubling(Remainsortinfo *remain) {
  const Uint n = remain->totallength;
  Uint *suftab = remain->suftab;
  T *rank = ALLOCSPACE(nullptr, T, n + 1);
  for (Uint i = 0; i <= n; i++) {
    rank[suftab[i]] = (T)i;
  }
  Rankvisit<T> visit{suftab, rank};
  overallqueuegeneric(remain->queue, rankunsortedrange<T>, &visit);
  showprogress(remain, "# countovermaxdepth=%lu", sizeofqueuegeneric(remain->queue));
  T *keys = nullptr;
  Uint keysallocated = 0;
  while (!queueisemptygeneric(remain->queue)) {
    Pairsuffixptr *range = static_cast<Pairsuffixptr *>(dequeuegeneric(remain->queue));
    const Uint m = range->last - range->first + 1;
    const Uint d = range->depth;
    Uint *suffixes = suftab + range->first;
    if (m > keysallocated) {
      keysallocated = m;
      keys = ALLOCSPACE(keys, T, keysallocated);
    }
    for (Uint j = 0; j < m; j++) {
      const Uint s = suffixes[j];
      if (s + d > n) {
        fprintf(stderr, "left[%lu]+depth=%lu+%lu=%lu>%lu\n", j, s, d, s + d, n);
        exit(EXIT_FAILURE);
      }
      keys[j] = rank[s + d];
    }
    sortrankkeys(keys, suffixes, m);
    // The new ranks are set after all keys were read: the keys are those of the ranks before
    // this range was refined.
    for (Uint j = 0; j < m;) {
      Uint k = j + 1;
      while (k < m && keys[k] == keys[j]) {
        k++;
      }
      const Uint groupfirst = range->first + j;
      if (k - j >= 2) {
        // The group shares d symbols with the range, and d positions on its suffixes continue
        // with members of one group of depth d or more: it shares 2d symbols by construction,
        // so its order is not checked symbol by symbol.
        queuerange(remain, 2 * d, groupfirst, range->first + k - 1, false);
      }
      for (Uint i = j; i < k; i++) {
        rank[suffixes[i]] = (T)groupfirst;
      }
      j = k;
    }
    free(range);
  }
  FREESPACE(keys);
  checkwholesuffixarray(remain, rank);
  FREESPACE(rank);
}

}  // namespace

void checksuffixorder(Uint totallength, const Uchar *codes, bool specialcomparison,
                      const Uint *suftab, Uint depth, Uint first, Uint last) {
  for (Uint j = first + 1; j <= last; j++) {
    const Uint p = suftab[j - 1], q = suftab[j];
    const Uint pend = depth == 0 ? totallength : std::min(p + depth, totallength);
    const Uint qend = depth == 0 ? totallength : std::min(q + depth, totallength);
    if (p >= pend || q >= qend) {
      continue;
    }
    for (Uint i = 0; p + i < pend && q + i < qend; i++) {
      const Uint a = checkvalue(codes, totallength, p + i, specialcomparison);
      const Uint b = checkvalue(codes, totallength, q + i, specialcomparison);
      if (a == b) {
        continue;
      }
      if (a > b) {
        fprintf(stderr, "compareprefix(%lu=\"", p);
        showcomparedprefix(codes, totallength, p, depth);
        fprintf(stderr, "\",\"");
        showcomparedprefix(codes, totallength, q, depth);
        fprintf(stderr, "\"=%lu)=1\n", q);
        exit(EXIT_FAILURE);
      }
      break;
    }
  }
}

Remainsortinfo *initremainsort(Uint *suftab, Uint totallength, const Uchar *codes,
                               bool specialcomparison, Showverbose showverbose) {
  Remainsortinfo *remain = ALLOCSPACE(nullptr, Remainsortinfo, 1);
  remain->suftab = suftab;
  remain->singlecount = 0;
  remain->queue = emptyqueuegeneric();
  remain->levelset = false;
  remain->level = 0;
  remain->totallength = totallength;
  remain->codes = codes;
  remain->specialcomparison = specialcomparison;
  remain->showverbose = showverbose;
  return remain;
}

void addunsortedrange(Remainsortinfo *remain, Uint depth, Uint first, Uint last) {
  if (first == last) {
    showprogress(remain, "already sorted(%lu,%lu,%lu)", depth, first, last);
    remain->singlecount++;
    return;
  }
  queuerange(remain, depth, first, last, true);
}

void wrapremainsort(Remainsortinfo **remain) {
  if (*remain == nullptr) {
    return;
  }
  wrapqueuegeneric(true, &(*remain)->queue);
  FREESPACE(*remain);
}

void sortremainingranges(Remainsortinfo **remainptr, Uint totallength) {
  Remainsortinfo *remain = *remainptr;
  showprogress(remain, "# countovermaxdepth=%lu", sizeofqueuegeneric(remain->queue));
  showprogress(remain, "# countovermaxdepthsingle=%lu", remain->singlecount);
  if (totallength <= LINEARSORTMAX32) {
    sortbydoubling<uint32_t>(remain);
  } else {
    sortbydoubling<Uint>(remain);
  }
  wrapremainsort(remainptr);
}
