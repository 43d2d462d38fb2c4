// Two self comparisons of one index: the branching tandem repeats, found in the closed
// lcp-intervals of the bottom-up walk, and the maximal unique matches between the database and
// the query part of an index, found in one scan of the lcp table.
#include <cstring>

#include "bottomupwalk.h"
#include "matchinfo.h"
#include "multiseq.h"
#include "querymatch.h"
#include "virtualtree.h"

namespace {

struct Nopayload {};

// The closeinterval hook of the tandem walk; its state is the run's Matchinfo.
class Tandemfinder {
 public:
  Tandemfinder(Matchinfo *matchinfo) : matchinfo(matchinfo) {}
  int attachleaf(bool, Walknode<Nopayload> *, Uint) { return 0; }
  int attachchild(bool, Walknode<Nopayload> *, Walknode<Nopayload> *) { return 0; }
  int closeinterval(Walknode<Nopayload> *node) {
    if (node->depth == 0 || node->depth < matchinfo->matchparams.minimallength) {
      return 0;
    }
    return checktandeminterval(node->depth, node->lb, node->rb);
  }

 private:
  // Right-branching test of ww at position p: the symbol after ww differs from the first of w.
  bool rightbranching(Uint p, Uint l) const {
    const Multiseq *multiseq = &matchinfo->virtualtree->multiseq;
    if (p + 2 * l >= multiseq->totallength) {
      return true;
    }
    const Uchar a = multiseq->sequence[p], b = multiseq->sequence[p + 2 * l];
    return a != b || ISSPECIAL(a) || ISSPECIAL(b);
  }

  int report(Uint p, Uint l) {
    if (!rightbranching(p, l)) {
      return 0;
    }
    Foundmatch match;
    match.flags = 0;
    match.distance = 0;
    match.position1 = p;
    match.length1 = l;
    match.position2 = p + l;
    match.length2 = l;
    match.seqnum2 = matchinfo->virtualtree->multiseq.numofsequences;
    match.relpos2 = 0;
    return matchinfo->finalhandler(matchinfo, &match) != 0 ? -1 : 0;
  }

  int checktandeminterval(Uint l, Uint lb, Uint rb) {
    Virtualtree *virtualtree = matchinfo->virtualtree;
    const Uint *suftab = virtualtree->suftab;
    if (rb == lb + 1) {
      const Uint d = suftab[lb], e = suftab[lb + 1];
      if (e == d + l) {
        return report(d, l);
      }
      if (d == e + l) {
        return report(e, l);
      }
      return 0;
    }
    // Search the interval for ww: the first copy is known, only the second is compared. The
    // pattern is addressed by index, so no address before the text is formed.
    const Uchar *text = virtualtree->multiseq.sequence;
    const Uint start = suftab[lb];
    const Queryinterval interval{lb, rb, l};
    Prefixresult result;
    findmaxprefixgeneric(
        virtualtree, &interval, [text, start, l](Uint j) { return text[start + j - l]; }, 2 * l,
        &result);
    if (result.length != 2 * l) {
      return 0;
    }
    const Uint n = virtualtree->multiseq.totallength;
    for (Uint k = result.row;; k--) {
      if (report(suftab[k], l) != 0) {
        return -1;
      }
      if (k == 0 || !lcpatleast(virtualtree, k, 2 * l)) {
        break;
      }
    }
    for (Uint k = result.row + 1; k <= n && lcpatleast(virtualtree, k, 2 * l); k++) {
      if (report(suftab[k], l) != 0) {
        return -1;
      }
    }
    return 0;
  }

  Matchinfo *matchinfo;
};

}  // namespace

Sint checktandemrepeats(const Virtualtree *virtualtree) {
  if (virtualtree->multiseq.numofqueryfiles > 0) {
    ERRORMSG("tandem repeat search does not allow query files in index");
    return -1;
  }
  return 0;
}

Sint findtandemrepeats(Virtualtree *virtualtree, const Matchparams *params, int32_t bestmode,
                       bool noevalue, bool selfviaquery, Selectionbundle *selectionbundle,
                       Finalmatchinfo *finalmatchinfo, Finalmatchhandler finalhandler,
                       Evaluetable *evaluetable, bool keeptable) {
  if (checktandemrepeats(virtualtree) != 0) {
    return -1;
  }
  Matchinfo matchinfo;
  memset(&matchinfo, 0, sizeof matchinfo);
  initmatchinfo(&matchinfo, virtualtree, nullptr, params, bestmode, noevalue, selfviaquery,
                selectionbundle, 0, finalmatchinfo, DIRECTIONDIRECT, false, finalhandler,
                evaluetable, keeptable);
  Tandemfinder finder(&matchinfo);
  if (bottomupwalk<Nopayload>(virtualtree, &finder) != 0) {
    return -2;
  }
  return 0;
}

Sint findmumself(Virtualtree *virtualtree, Uint searchlength, void *info,
                 Selfpairfunction processpair) {
  const Multiseq *multiseq = &virtualtree->multiseq;
  if (multiseq->numofqueryfiles == 0) {
    ERRORMSG("maximal unique matches search requires at least one query file");
    return -1;
  }
  const Uint n = multiseq->totallength;
  if (n <= 1) {
    ERRORMSG("search for maximal unique matches requires at least a table of length 2");
    return -2;
  }
  const Uint databaselength = getdatabaselength(multiseq);
  const Uint *suftab = virtualtree->suftab;
  const Uchar *bwttab = virtualtree->bwttab;
  // The true lcp values of three neighbouring rows, read once each in ascending order.
  Uint before = 0, middle = truelcp(virtualtree, 1);
  for (Uint i = 2; i <= n; i++) {
    const Uint after = truelcp(virtualtree, i);
    if (middle >= searchlength && middle > 0 && before < middle && after < middle) {
      Uint lo = suftab[i - 2], hi = suftab[i - 1];
      const bool differ = bwttab[i - 2] >= WILDCARD || bwttab[i - 1] >= WILDCARD ||
                          bwttab[i - 2] != bwttab[i - 1];
      if (lo > hi) {
        lo = suftab[i - 1];
        hi = suftab[i - 2];
      }
      if (lo < databaselength && databaselength < hi && (lo == 0 || differ) &&
          processpair(info, middle, lo, hi) != 0) {
        return -3;
      }
    }
    before = middle;
    middle = after;
  }
  return 0;
}
