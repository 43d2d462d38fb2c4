// Ranges left at the maximal sorting depth: queueing, prefix doubling and order checks.
#include <algorithm>
#include <cstdlib>

#include "buildindex.h"
#include "queue.h"

struct Remainsortinfo {
  Uint *suftab;
  Uint singlecount;      // ranges of one suffix that were offered
  Genericqueue *queue;   // Pairsuffixptr ranges, first in first out
  bool levelset;
  Uint level;            // depth of the ranges queued last
  Uint *rank;            // inverse suffix array refined by the passes
  Uint totallength;
  const Uchar *codes;
  bool specialcomparison;  // the order check compares as the sort did
};

namespace {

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

int rankunsortedrange(void *contents, void *data) {
  const Pairsuffixptr *range = static_cast<const Pairsuffixptr *>(contents);
  Remainsortinfo *remain = static_cast<Remainsortinfo *>(data);
  for (Uint i = range->first; i <= range->last; i++) {
    remain->rank[remain->suftab[i]] = range->first;
  }
  return 0;
}

int comparerankpairs(const void *a, const void *b) {
  const Uint *pa = static_cast<const Uint *>(a), *pb = static_cast<const Uint *>(b);
  if (pa[0] < pb[0]) {
    return -1;
  }
  return pa[0] > pb[0] ? 1 : 0;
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
                               bool specialcomparison) {
  Remainsortinfo *remain = ALLOCSPACE(nullptr, Remainsortinfo, 1);
  remain->suftab = suftab;
  remain->singlecount = 0;
  remain->queue = emptyqueuegeneric();
  remain->levelset = false;
  remain->level = 0;
  remain->rank = nullptr;
  remain->totallength = totallength;
  remain->codes = codes;
  remain->specialcomparison = specialcomparison;
  return remain;
}

void addunsortedrange(Remainsortinfo *remain, Uint depth, Uint first, Uint last) {
  if (first == last) {
    printf("already sorted(%lu,%lu,%lu)\n", depth, first, last);
    remain->singlecount++;
    return;
  }
  Pairsuffixptr *range = static_cast<Pairsuffixptr *>(malloc(sizeof(Pairsuffixptr)));
  if (range == nullptr) {
    fprintf(stderr, "malloc(Pairsuffixptr) failed\n");
    exit(EXIT_FAILURE);
  }
  if (!remain->levelset || depth > remain->level) {
    printf("new level with depth = %lu\n", depth);
    remain->levelset = true;
    remain->level = depth;
  } else if (depth < remain->level) {
    NOTSUPPOSED;
  }
  checksuffixorder(remain->totallength, remain->codes, remain->specialcomparison,
                   remain->suftab, depth, first, last);
  *range = Pairsuffixptr{first, last, depth};
  enqueuegeneric(remain->queue, range);
}

void wrapremainsort(Remainsortinfo **remain) {
  if (*remain == nullptr) {
    return;
  }
  wrapqueuegeneric(true, &(*remain)->queue);
  FREESPACE((*remain)->rank);
  FREESPACE(*remain);
}

void sortremainingranges(Remainsortinfo **remainptr, Uint totallength) {
  Remainsortinfo *remain = *remainptr;
  Uint *suftab = remain->suftab;
  printf("# countovermaxdepth=%lu\n", sizeofqueuegeneric(remain->queue));
  printf("# countovermaxdepthsingle=%lu\n", remain->singlecount);
  remain->rank = ALLOCSPACE(nullptr, Uint, totallength + 1);
  Uint *rank = remain->rank;
  for (Uint i = 0; i <= totallength; i++) {
    rank[suftab[i]] = i;
  }
  overallqueuegeneric(remain->queue, rankunsortedrange, remain);
  printf("# countovermaxdepth=%lu\n", sizeofqueuegeneric(remain->queue));
  while (!queueisemptygeneric(remain->queue)) {
    Pairsuffixptr *range = static_cast<Pairsuffixptr *>(dequeuegeneric(remain->queue));
    const Uint m = range->last - range->first + 1;
    const Uint d = range->depth;
    Uint *pairs = ALLOCSPACE(nullptr, Uint, 2 * m);
    for (Uint j = 0; j < m; j++) {
      const Uint s = suftab[range->first + j];
      if (s + d > totallength) {
        fprintf(stderr, "left[%lu]+depth=%lu+%lu=%lu>%lu\n", j, s, d, s + d, totallength);
        exit(EXIT_FAILURE);
      }
      pairs[2 * j] = rank[s + d];
      pairs[2 * j + 1] = s;
    }
    qsort(pairs, m, 2 * sizeof(Uint), comparerankpairs);
    for (Uint j = 0; j < m; j++) {
      suftab[range->first + j] = pairs[2 * j + 1];
    }
    for (Uint j = 0; j < m;) {
      Uint k = j + 1;
      while (k < m && pairs[2 * k] == pairs[2 * j]) {
        k++;
      }
      const Uint groupfirst = range->first + j;
      if (k - j >= 2) {
        addunsortedrange(remain, 2 * d, groupfirst, range->first + k - 1);
        for (Uint i = j; i < k; i++) {
          rank[pairs[2 * i + 1]] = groupfirst;
        }
      } else {
        rank[pairs[2 * j + 1]] = groupfirst;
      }
      j = k;
    }
    FREESPACE(pairs);
    free(range);
  }
  checksuffixorder(totallength, remain->codes, remain->specialcomparison, suftab, 0, 0,
                   totallength);
  wrapremainsort(remainptr);
}
