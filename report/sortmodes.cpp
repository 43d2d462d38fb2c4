// The sort modes of -sort over tables of final matches, the grouping of matches by sequence
// pair and the sort by diagonal.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "sortmodes.h"

namespace {

// Three-way comparison used by every comparator below: -1, 0 or 1, computed only with operator<,
// so equal values give 0 and the stable sorts keep their input order.
template <typename T>
int compareascending(T a, T b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Score magnitude: matchscore is converted to double before fabs, so the score sorts order matches
// by absolute value and ignore its sign.
double absscore(const Storematch *m) {
  return std::fabs((double)matchscore(m->length1, m->length2, m->distance));
}

double absidentity(const Storematch *m) {
  return std::fabs(matchidentity(m->length1, m->length2, m->distance));
}

// E-values in the given direction; a value that is not a number goes last.
int compareevalues(double a, double b, bool ascending) {
  // A NaN sorts after every number in both directions, and two NaNs tie. For example, ascending
  // gives 1e-5, 3.0, NaN, and descending gives 3.0, 1e-5, NaN.
  const bool anan = std::isnan(a), bnan = std::isnan(b);
  if (anan || bnan) {
    return anan == bnan ? 0 : (anan ? 1 : -1);
  }
  return ascending ? compareascending(a, b) : compareascending(b, a);
}

// The descending variants below swap the arguments instead of negating the result, so ties still
// yield 0.
int cmplengthasc(const Storematch *x, const Storematch *y) {
  return compareascending(x->length1, y->length1);
}
int cmplengthdesc(const Storematch *x, const Storematch *y) {
  return compareascending(y->length1, x->length1);
}
int cmppos1asc(const Storematch *x, const Storematch *y) {
  return compareascending(x->position1, y->position1);
}
int cmppos1desc(const Storematch *x, const Storematch *y) {
  return compareascending(y->position1, x->position1);
}
int cmppos2asc(const Storematch *x, const Storematch *y) {
  return compareascending(x->position2, y->position2);
}
int cmppos2desc(const Storematch *x, const Storematch *y) {
  return compareascending(y->position2, x->position2);
}
int cmpevalueasc(const Storematch *x, const Storematch *y) {
  return compareevalues(x->evalue, y->evalue, true);
}
int cmpevaluedesc(const Storematch *x, const Storematch *y) {
  return compareevalues(x->evalue, y->evalue, false);
}
int cmpscoreasc(const Storematch *x, const Storematch *y) {
  return compareascending(absscore(x), absscore(y));
}
int cmpscoredesc(const Storematch *x, const Storematch *y) {
  return compareascending(absscore(y), absscore(x));
}
int cmpidentityasc(const Storematch *x, const Storematch *y) {
  return compareascending(absidentity(x), absidentity(y));
}
int cmpidentitydesc(const Storematch *x, const Storematch *y) {
  return compareascending(absidentity(y), absidentity(x));
}

// One -sort mode: the keyword typed after -sort, its help text, and the comparator used to order
// final matches.
struct Sortmode {
  const char *keyword;
  const char *description;
  Storematchcompare compare;
};

// The index of an entry is the mode number that getsortmode returns and that sortmodecomparator
// and sortmatchesbymode accept, so reordering entries renumbers the modes.
constexpr Sortmode sortmodes[NUMOFSORTMODES] = {
    {"la", "ascending order of length", cmplengthasc},
    {"ld", "descending order of length", cmplengthdesc},
    {"ia", "ascending order of first position", cmppos1asc},
    {"id", "descending order of first position", cmppos1desc},
    {"ja", "ascending order of second position", cmppos2asc},
    {"jd", "descending order of second position", cmppos2desc},
    {"ea", "ascending order of Evalue", cmpevalueasc},
    {"ed", "descending order of Evalue", cmpevaluedesc},
    {"sa", "ascending order of score", cmpscoreasc},
    {"sd", "descending order of score", cmpscoredesc},
    {"ida", "ascending order of identity", cmpidentityasc},
    {"idd", "descending order of identity", cmpidentitydesc}};

}  // namespace

Uint numofsortmodes(void) { return NUMOFSORTMODES; }

// A linear search over the keywords by exact string equality; -1 means the keyword is unknown.
Sint getsortmode(const char *keyword) {
  for (Uint mode = 0; mode < NUMOFSORTMODES; mode++) {
    if (strcmp(keyword, sortmodes[mode].keyword) == 0) {
      return (Sint)mode;
    }
  }
  return -1;
}

// The static buffer is rebuilt on each call, so the returned text is overwritten by the next call.
// The keywords are joined as "la, ld, ...".
const char *sortmodekeywords(void) {
  static char buffer[128];
  buffer[0] = '\0';
  for (Uint mode = 0; mode < NUMOFSORTMODES; mode++) {
    if (mode > 0) {
      strcat(buffer, ", ");
    }
    strcat(buffer, sortmodes[mode].keyword);
  }
  return buffer;
}

const char *sortmodehelp(void) {
  static char buffer[1024];
  // The running length lets each entry append at the end of what has been written so far.
  int length = snprintf(buffer, sizeof buffer, "sort the matches, additional argument is mode");
  for (Uint mode = 0; mode < NUMOFSORTMODES; mode++) {
    length += snprintf(buffer + length, sizeof buffer - (size_t)length, "\n%s: %s",
                       sortmodes[mode].keyword, sortmodes[mode].description);
  }
  return buffer;
}

Storematchcompare sortmodecomparator(Uint mode) {
  return mode < NUMOFSORTMODES ? sortmodes[mode].compare : nullptr;
}

// An out-of-range mode ends the process rather than returning an error. A stable sort keeps
// matches that compare equal in their input order.
void sortmatchesbymode(Storematch *matches, Uint count, Uint mode) {
  if (mode >= NUMOFSORTMODES) {
    fprintf(stderr, "sortmode = %lu not allowed\n", mode);
    exit(EXIT_FAILURE);
  }
  const Storematchcompare compare = sortmodes[mode].compare;
  std::stable_sort(matches, matches + count, [compare](const Storematch &x, const Storematch &y) {
    return compare(&x, &y) < 0;
  });
}

// Fills order with indices into matches, grouped by ascending seqnum1 and, within a group, by
// ascending seqnum2. The matches array itself is left unchanged. Every seqnum1 must be below
// numofsequences.
void sortmatchesbyseqnum(Uint *order, const Storematch *matches, Uint count,
                         Uint numofsequences) {
  Uint *bucketstart = ALLOCSPACE(nullptr, Uint, numofsequences + 1);
  std::fill(bucketstart, bucketstart + numofsequences + 1, 0);
  for (Uint i = 0; i < count; i++) {
    // Counts are stored one slot higher so that the prefix sums turn slot s+1 into the end of
    // bucket s.
    bucketstart[matches[i].seqnum1 + 1]++;
  }
  for (Uint s = 0; s < numofsequences; s++) {
    bucketstart[s + 1] += bucketstart[s];
  }
  // bucketstart[s+1] is now the end of bucket s: place from the last record to the first.
  for (Uint i = count; i > 0; i--) {
    // Filling from the back keeps the input order within a bucket. For seqnum1 values 1,0,1 the
    // counts are 0,1,2 and the ends are 0,1,3, so the placement is order[2]=2, then order[0]=1,
    // then order[1]=0, giving 1,0,2.
    order[--bucketstart[matches[i - 1].seqnum1 + 1]] = i - 1;
  }
  FREESPACE(bucketstart);
  // Each run of equal seqnum1 is then stably sorted by seqnum2. Runs of one index are skipped.
  Uint runstart = 0;
  while (runstart < count) {
    Uint runend = runstart + 1;
    while (runend < count && matches[order[runend]].seqnum1 == matches[order[runstart]].seqnum1) {
      runend++;
    }
    if (runend - runstart >= 2) {
      std::stable_sort(order + runstart, order + runend, [matches](Uint a, Uint b) {
        return matches[a].seqnum2 < matches[b].seqnum2;
      });
    }
    runstart = runend;
  }
}

void sortmatchesbydiagonal(Storematch *first, Storematch *last) {
  // last is inclusive, hence last + 1. Larger diagonals (position2 - position1) come first. For
  // example, a match at (5,9) with diagonal 4 precedes one at (3,6) with diagonal 3. Equal
  // diagonals are ordered by ascending position2.
  std::sort(first, last + 1, [](const Storematch &x, const Storematch &y) {
    // Equal idnumbers are treated as the same match, which std::sort may compare with itself.
    if (x.idnumber == y.idnumber) {
      return false;
    }
    const Sint dx = (Sint)x.position2 - (Sint)x.position1;
    const Sint dy = (Sint)y.position2 - (Sint)y.position1;
    if (dx != dy) {
      return dx > dy;
    }
    if (x.position2 != y.position2) {
      return x.position2 < y.position2;
    }
    // Two different matches on the same diagonal and position2 cannot be ordered, so the process
    // exits.
    fprintf(stderr, "uncomparable matches (%lu,%lu) and (%lu,%lu)\n", x.position1, x.position2,
            y.position1, y.position2);
    exit(EXIT_FAILURE);
  });
}
