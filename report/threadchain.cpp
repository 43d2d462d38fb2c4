// Threading of chains: the gaps between the matches of a chain are aligned (unit edit distance
// by diagonal fronts), and a chain whose whole stretch respects the minimal lengths and error
// rates becomes one supermatch.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "chain.h"
#include "extension.h"
#include "matchlines.h"

namespace {

// One gap of a chain: its lengths in both instances, its number in the chain and the first
// symbol of each gap text.
struct Threadgap {
  Uint gap1, gap2;
  Uint gapnum;  // 0 for the gap after the first match
  const Uchar *text1, *text2;
};

// Gaps by ascending gap1 + gap2; equal sums keep the chain order.
int comparegapsums(const Threadgap *a, const Threadgap *b) {
  const Uint x = a->gap1 + a->gap2, y = b->gap1 + b->gap2;
  if (x != y) {
    return x < y ? -1 : 1;
  }
  return a->gapnum < b->gapnum ? -1 : (a->gapnum > b->gapnum ? 1 : 0);
}

Uint errorcount(const Storematch *match) {
  return (Uint)std::llabs(match->distance);
}

// The "#" lines of threading go to standard output unless -silent.
#define THREADLINE(...)        \
  do {                         \
    if (!cc->silent) {         \
      printf(__VA_ARGS__);     \
    }                          \
  } while (0)

// Whether a stretch of one instance is long enough; writes why not.
bool stretchokay(const Chaincallinfo *cc, const char *num, Uint start, Uint stretch,
                 Uint minlen) {
  THREADLINE("# stretch%s=%lu %lu (%lu)\n", num, start, start + stretch - 1, stretch);
  if (minlen > 0 && stretch < minlen) {
    THREADLINE("# stretch%s = %lu < %lu = userdefinedminthreadlength%s\n", num, stretch, minlen,
               num);
    return false;
  }
  return true;
}

// Whether the matches' errors fit the error rate of one instance; sets the allowance left for
// the gaps.
bool allowanceokay(const Chaincallinfo *cc, Uint maxerror, Uint totalmatchlength,
                   Uint totalgap, Uint totalmatchdistance, Uint *allowederrors) {
  if (maxerror == 0) {
    return true;
  }
  const Uint allowed = maxerror * (totalmatchlength + totalgap) / 100;
  if (allowed < totalmatchdistance) {
    THREADLINE("# totalmatchdistance = %lu > %lu = allowederrors##NUM\n", totalmatchdistance,
               allowed);
    return false;
  }
  *allowederrors = allowed - totalmatchdistance;
  return true;
}

// A chain of one match: passed on unchanged when it respects the limits.
Sint threadsinglematch(Threadinfo *ti, const Storematch *match) {
  const Chaincallinfo *cc = ti->chaincallinfo;
  if ((cc->minlen1 > 0 && match->length1 < cc->minlen1) ||
      (cc->minlen2 > 0 && match->length2 < cc->minlen2)) {
    return 0;
  }
  const Uint errors = errorcount(match);
  if (errors > 0 && ((cc->maxerror1 > 0 && cc->maxerror1 * match->length1 / 100 < errors) ||
                     (cc->maxerror2 > 0 && cc->maxerror2 * match->length2 / 100 < errors))) {
    return 0;
  }
  Storematch copy = *match;
  const Matchoutputinfo *oi = ti->run->outinfo;
  return callprocessmatch(ti->run->processmatchinfo, oi->database, oi->query, &copy) != 0 ? -1
                                                                                          : 0;
}

}  // namespace

Sint threadchain(void *threadinfo, const Chainresult *chain) {
  Threadinfo *ti = static_cast<Threadinfo *>(threadinfo);
  const Chaincallinfo *cc = ti->chaincallinfo;
  const Matchoutputinfo *oi = ti->run->outinfo;
  if (chain->length == 0) {
    return 0;
  }
  const Storematch *first = ti->matches + chain->fragnums[0];
  if (chain->length == 1) {
    return threadsinglematch(ti, first);
  }
  const Storematch *last = ti->matches + chain->fragnums[chain->length - 1];
  ti->totalmatchdistance = errorcount(first);
  ti->allowederrors1 = 0;
  ti->allowederrors2 = 0;
  ti->maxgaplength = 0;
  THREADLINE("# chain of length %lu with score %ld\n", chain->length, chain->score);
  ti->stretch1 = last->position1 + last->length1 - first->position1;
  if (!stretchokay(cc, "1", first->position1, ti->stretch1, cc->minlen1)) {
    return 0;
  }
  ti->stretch2 = last->position2 + last->length2 - first->position2;
  if (!stretchokay(cc, "2", first->position2, ti->stretch2, cc->minlen2)) {
    return 0;
  }
  std::vector<Threadgap> gaps;
  Uint totalgap1 = 0, totalgap2 = 0, totalgaplengthdiff = 0;
  Uint totalmatchlength1 = first->length1, totalmatchlength2 = first->length2;
  for (Uint i = 1; i < chain->length; i++) {
    const Storematch *m = ti->matches + chain->fragnums[i - 1];
    const Storematch *t = ti->matches + chain->fragnums[i];
    ti->totalmatchdistance += errorcount(t);
    if (m->seqnum1 != t->seqnum1 || m->seqnum2 != t->seqnum2) {
      const bool first1 = m->seqnum1 != t->seqnum1;
      ERRORMSG("chain consists of matches which occur in different sequences %lu and %lu",
               first1 ? m->seqnum1 : m->seqnum2, first1 ? t->seqnum1 : t->seqnum2);
      return -2;
    }
    // Consecutive matches of an overlap chain may overlap: such a chain has no gap texts to
    // align and is not threaded.
    if (t->position1 < m->position1 + m->length1 || t->position2 < m->position2 + m->length2) {
      THREADLINE("# chain with overlapping matches is not threaded\n");
      return 0;
    }
    Threadgap gap;
    gap.gap1 = t->position1 - m->position1 - m->length1;
    gap.gap2 = t->position2 - m->position2 - m->length2;
    gap.gapnum = i - 1;
    Uint position2;
    const Multiseq *source2 = instance2source(m, oi->database, oi->query, &position2);
    gap.text1 = oi->database->sequence + m->position1 + m->length1;
    gap.text2 = source2->sequence + position2 + m->length2;
    gaps.push_back(gap);
    totalgap1 += gap.gap1;
    totalgap2 += gap.gap2;
    totalgaplengthdiff += gap.gap1 > gap.gap2 ? gap.gap1 - gap.gap2 : gap.gap2 - gap.gap1;
    totalmatchlength1 += t->length1;
    totalmatchlength2 += t->length2;
    ti->maxgaplength = std::max(ti->maxgaplength, std::min(gap.gap1, gap.gap2));
  }
  if (!allowanceokay(cc, cc->maxerror1, totalmatchlength1, totalgap1, ti->totalmatchdistance,
                     &ti->allowederrors1) ||
      !allowanceokay(cc, cc->maxerror2, totalmatchlength2, totalgap2, ti->totalmatchdistance,
                     &ti->allowederrors2)) {
    return 0;
  }
  const double numofgaps = (double)gaps.size();
  const double stretchlength1 = (double)(totalmatchlength1 + totalgap1);
  const double stretchlength2 = (double)(totalmatchlength2 + totalgap2);
  THREADLINE("# totalmatchdistance = %lu\n", ti->totalmatchdistance);
  THREADLINE("# allowederrors1 = %lu\n", ti->allowederrors1);
  THREADLINE("# allowederrors2 = %lu\n", ti->allowederrors2);
  THREADLINE("# totalmatchlength1 = %lu\n", totalmatchlength1);
  THREADLINE("# totalmatchlength2 = %lu\n", totalmatchlength2);
  THREADLINE("# totalgap1 = %lu\n", totalgap1);
  THREADLINE("# totalgap2 = %lu\n", totalgap2);
  THREADLINE("# average gap1 = %.2f\n", (double)totalgap1 / numofgaps);
  THREADLINE("# average gap2 = %.2f\n", (double)totalgap2 / numofgaps);
  THREADLINE("# totalgaplengthdiff = %lu\n", totalgaplengthdiff);
  THREADLINE("# errorrate1 = %.2f\n", (double)totalgap1 / stretchlength1);
  THREADLINE("# errorrate2 = %.2f\n", (double)totalgap2 / stretchlength2);
  THREADLINE("# minerrorrate1 = %.5f\n", (double)totalgaplengthdiff / stretchlength1);
  THREADLINE("# minerrorrate2 = %.5f\n", (double)totalgaplengthdiff / stretchlength2);
  std::sort(gaps.begin(), gaps.end(), [](const Threadgap &a, const Threadgap &b) {
    return comparegapsums(&a, &b) < 0;
  });
  Uint sumgapdistance = 0;
  for (size_t g = 0; g < gaps.size(); g++) {
    // Gap texts lie inside one sequence each, so no separator cuts them short.
    sumgapdistance += (Uint)frontsepdistance(false, 0, gaps[g].text1, gaps[g].gap1,
                                             gaps[g].text2, gaps[g].gap2);
    if (cc->maxerror1 > 0 && sumgapdistance > ti->allowederrors1) {
      THREADLINE("# sumgapdistance=%lu > %lu = allowederrors%s (after %lu of %lu gaps)\n",
                 sumgapdistance, ti->allowederrors1, "1", (Uint)g, (Uint)gaps.size());
      return 0;
    }
    if (cc->maxerror2 > 0 && sumgapdistance > ti->allowederrors2) {
      THREADLINE("# sumgapdistance=%lu > %lu = allowederrors%s (after %lu of %lu gaps)\n",
                 sumgapdistance, ti->allowederrors2, "2", (Uint)g, (Uint)gaps.size());
      return 0;
    }
  }
  THREADLINE("# sumgapdistance=%lu\n", sumgapdistance);
  Storematch supermatch;
  supermatch.idnumber = ti->threadcounter++;
  supermatch.flags = first->flags;
  supermatch.distance = (Sint)(ti->totalmatchdistance + sumgapdistance);
  supermatch.position1 = first->position1;
  supermatch.length1 = ti->stretch1;
  supermatch.position2 = first->position2;
  supermatch.length2 = ti->stretch2;
  supermatch.seqnum1 = first->seqnum1;
  supermatch.relpos1 = first->relpos1;
  supermatch.seqnum2 = first->seqnum2;
  supermatch.relpos2 = first->relpos2;
  supermatch.evalue = 0.0;
  if (callprocessmatch(ti->run->processmatchinfo, oi->database, oi->query, &supermatch) != 0) {
    return -3;
  }
  return 0;
}
