// Two-dimensional chaining of weighted fragments: chain scores by a sweep with a red-black tree
// of end points (quadratic loop for the overlap kind), chain ends, thresholds by kind, report.
//
// The sweep runs along the presort dimension d. When the start of a fragment is reached, every
// fragment that ends strictly before it in dimension d has been entered into the tree as a point
// keyed by its end in the other dimension e. The tree keeps only points that are not dominated:
// along the key order their priorities never decrease, so the best predecessor of a fragment is
// the greatest point whose end lies strictly before the fragment's start in dimension e. Each
// fragment is entered once and removed at most once, so the sweep costs O(n log n).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "chain.h"
#include "dictmaxsize.h"
#include "redblack.h"

namespace {

typedef Sint (*Chaingapfunction)(const Chainfragment *fragments, Uint p, Uint f);

Uint startin(const Chainfragment *fragment, Uint dim) {
  return dim == 0 ? fragment->start1 : fragment->start2;
}

Uint endin(const Chainfragment *fragment, Uint dim) {
  return dim == 0 ? fragment->end1 : fragment->end2;
}

// Whether the gap between the end of p and the start of f exceeds gaplimit in either dimension.
bool gaptoolarge(const Chainfragment *p, const Chainfragment *f, Uint gaplimit) {
  if (gaplimit == 0) {
    return false;
  }
  return (f->start1 > p->end1 && f->start1 - p->end1 - 1 > gaplimit) ||
         (f->start2 > p->end2 && f->start2 - p->end2 - 1 > gaplimit);
}

// The state of one sweep.
struct Sweep {
  Chainfragment *fragments;
  Redblacknode *root;
  bool usegaptoend;  // priority is score - gaptoend (every kind but CHAINGLOBAL)
};

Sint priorityof(const Sweep *sweep, Uint fragnum) {
  const Chainfragment *f = sweep->fragments + fragnum;
  return sweep->usegaptoend ? f->score - f->gaptoend : f->score;
}

// Offers a new point to the tree: dropped when a point not after it has at least its priority,
// else inserted, and every following point of smaller priority is removed.
void updatesweeptree(Sweep *sweep, Fragpoint *point) {
  const Sint priority = priorityof(sweep, point->fragnum);
  const Fragpoint *previous = static_cast<const Fragpoint *>(
      redblacktreepreviousequal(point, sweep->root, comparefragpoints, nullptr));
  if (previous != nullptr && priorityof(sweep, previous->fragnum) >= priority) {
    free(point);
    return;
  }
  bool created;
  (void)redblacktreeinsert(point, &created, &sweep->root, comparefragpoints, nullptr);
  for (;;) {
    Fragpoint *next = static_cast<Fragpoint *>(
        redblacktreenext(point, sweep->root, comparefragpoints, nullptr));
    if (next == nullptr || priorityof(sweep, next->fragnum) >= priority) {
      break;
    }
    if (redblacktreedelete(next, &sweep->root, comparefragpoints, nullptr) != 0) {
      fprintf(stderr, "cannot delete successor node\n");
      exit(EXIT_FAILURE);
    }
    free(next);
  }
}

void insertendpoint(Sweep *sweep, Uint fragnum, Uint otherdim) {
  Fragpoint *point = static_cast<Fragpoint *>(malloc(sizeof(Fragpoint)));
  if (point == nullptr) {
    fprintf(stderr, "Cannot allocate space for Fragpoint\n");
    exit(EXIT_FAILURE);
  }
  point->fragnum = fragnum;
  point->endcoord = endin(sweep->fragments + fragnum, otherdim);
  updatesweeptree(sweep, point);
}

// Sets score, chainprev and chainfirst of fragment f from the best point that ends strictly
// before its start in the other dimension.
void chainbestpredecessor(const Chainkindinfo *kindinfo, Sweep *sweep, Uint n,
                          Chaingapfunction gapfunction, Uint f, Uint presortdim) {
  Chainfragment *fragments = sweep->fragments;
  Chainfragment *frag = fragments + f;
  const Uint otherdim = 1 - presortdim;
  const Fragpoint *best = nullptr;
  if (startin(frag, otherdim) > 0) {
    const Fragpoint query = {f, startin(frag, otherdim) - 1};
    best = static_cast<const Fragpoint *>(
        redblacktreepreviousequal(&query, sweep->root, comparefragpoints, nullptr));
    if (best != nullptr && gaptoolarge(fragments + best->fragnum, frag, kindinfo->gaplimit)) {
      best = nullptr;
    }
  }
  if (best != nullptr) {
    const Uint p = best->fragnum;
    const Chainfragment *pred = fragments + p;
    bool linked = true;
    if (kindinfo->kind == CHAINGLOBAL) {
      frag->score = frag->weight + pred->score;
    } else if (kindinfo->kind == CHAINGLOBALGC) {
      frag->score = frag->weight + pred->score - gapfunction(fragments, p, f);
    } else {
      const Sint gap = gapfunction(fragments, p, f);
      if (gap < pred->score) {
        frag->score = frag->weight + pred->score - gap;
      } else {
        linked = false;
      }
    }
    if (linked) {
      frag->chainprev = p;
      frag->chainfirst = pred->chainfirst;
      return;
    }
  }
  frag->score = kindinfo->kind == CHAINGLOBALGC ? frag->weight - frag->gaptostart : frag->weight;
  frag->chainprev = n;
  frag->chainfirst = f;
}

// The quadratic scores of CHAINGLOBALOV: every earlier fragment that starts and ends before f
// in both dimensions is a candidate; the overlap is subtracted from its score.
void overlapchainscores(const Chainkindinfo *kindinfo, Chainfragment *fragments, Uint n) {
  fragments[0].score = fragments[0].weight;
  fragments[0].chainprev = n;
  fragments[0].chainfirst = 0;
  for (Uint i = 1; i < n; i++) {
    Chainfragment *fi = fragments + i;
    Sint bestvalue = fi->weight;
    Uint bestprev = n;
    bool found = false;
    for (Uint j = 0; j < i; j++) {
      const Chainfragment *fj = fragments + j;
      if (gaptoolarge(fj, fi, kindinfo->gaplimit) || !(fj->start1 < fi->start1) ||
          !(fj->end1 < fi->end1) || !(fj->start2 < fi->start2) || !(fj->end2 < fi->end2)) {
        continue;
      }
      const Sint v = fj->score - chainoverlap(fragments, j, i);
      const Sint value = v > 0 ? fi->weight + v : fi->weight;
      const Uint prev = v > 0 ? j : n;
      if (!found || value > bestvalue) {
        found = true;
        bestvalue = value;
        bestprev = prev;
      }
    }
    fi->score = bestvalue;
    fi->chainprev = bestprev;
    fi->chainfirst = bestprev == n ? i : fragments[bestprev].chainfirst;
  }
}

// The scores of every kind but CHAINGLOBALOV by the sweep; the tree is left with the points of
// all fragments entered.
void sweepchainscores(const Chainkindinfo *kindinfo, Sweep *sweep, Uint n,
                      Chaingapfunction gapfunction, Uint presortdim) {
  const Chainfragment *fragments = sweep->fragments;
  const Uint otherdim = 1 - presortdim;
  // End order: the fragment numbers by end in the presort dimension, equal ends in array order.
  std::vector<Uint> endorder(n);
  for (Uint i = 0; i < n; i++) {
    endorder[i] = i;
  }
  std::stable_sort(endorder.begin(), endorder.end(), [&](Uint a, Uint b) {
    return endin(fragments + a, presortdim) < endin(fragments + b, presortdim);
  });
  Uint i = 0, j = 0;
  while (i < n) {
    if (j < n &&
        startin(fragments + i, presortdim) > endin(fragments + endorder[j], presortdim)) {
      insertendpoint(sweep, endorder[j], otherdim);
      j++;
    } else {
      chainbestpredecessor(kindinfo, sweep, n, gapfunction, i, presortdim);
      i++;
    }
  }
  for (; j < n; j++) {
    insertendpoint(sweep, endorder[j], otherdim);
  }
}

void showverbose(Showverbose verboseprinter, const char *line) {
  if (verboseprinter != nullptr) {
    verboseprinter(line);
  }
}

// Fills chain with the chain that ends at fragment last and hands it to reportchain.
Sint reportchainendingat(Chainresult *chain, const Chainfragment *fragments, Uint n, Uint last,
                         Sint score, Chainreportfunction reportchain, void *reportinfo) {
  Uint length = 0;
  for (Uint f = last; f != n; f = fragments[f].chainprev) {
    length++;
  }
  if (length >= chain->allocated) {
    chain->fragnums = ALLOCSPACE(chain->fragnums, Uint, length);
    chain->allocated = length;
  }
  Uint slot = length;
  for (Uint f = last; f != n; f = fragments[f].chainprev) {
    chain->fragnums[--slot] = f;
  }
  chain->length = length;
  chain->score = score;
  return reportchain(reportinfo, chain);
}

bool islocalkind(int32_t kind) {
  return kind >= CHAINLOCALMAX && kind <= CHAINLOCALPERCENT;
}

void destroysweeptree(Redblacknode *root) {
  redblacktreedestroy(true, nullptr, nullptr, root);
}

// The threshold of the kind over the candidate chain scores; false with a message for a kind
// out of range, or when the kind-5 dictionary fails.
bool chainthreshold(const Chainkindinfo *kindinfo, const Sweep *sweep,
                    const std::vector<Sint> &candidatescores, Sint *threshold) {
  Sint best = 0;
  for (size_t c = 0; c < candidatescores.size(); c++) {
    if (c == 0 || candidatescores[c] > best) {
      best = candidatescores[c];
    }
  }
  switch (kindinfo->kind) {
    case CHAINGLOBAL: {
      const Fragpoint *maximum = static_cast<const Fragpoint *>(redblacktreemaximum(sweep->root));
      *threshold = sweep->fragments[maximum->fragnum].score;
      return true;
    }
    case CHAINGLOBALGC:
    case CHAINGLOBALOV:
    case CHAINLOCALMAX:
      *threshold = best;
      return true;
    case CHAINLOCALMIN:
      *threshold = kindinfo->scorethreshold;
      return true;
    case CHAINLOCALBEST: {
      Dictmaxsize dict;
      initdictmaxsize(&dict, kindinfo->bestcount);
      for (const Sint &score : candidatescores) {
        if (insertDictmaxsize(&dict, comparechainscores, nullptr, nullptr, nullptr,
                              const_cast<Sint *>(&score)) != 0) {
          redblacktreedestroy(false, nullptr, nullptr, dict.root);
          return false;
        }
      }
      *threshold = *static_cast<const Sint *>(redblacktreeminimum(dict.root));
      redblacktreedestroy(false, nullptr, nullptr, dict.root);
      return true;
    }
    case CHAINLOCALPERCENT:
      *threshold =
          (Sint)((double)best * (1.0 - (double)kindinfo->percentfrombest / 100.0));
      return true;
    default:
      ERRORMSG("chainkind = %ld not valid\n", (Sint)kindinfo->kind);
      return false;
  }
}

}  // namespace

Sint chaingapsum(const Chainfragment *fragments, Uint p, Uint f) {
  return (Sint)(fragments[f].start1 + fragments[f].start2) -
         (Sint)(fragments[p].end1 + fragments[p].end2);
}

Sint chaingapmax(const Chainfragment *fragments, Uint p, Uint f) {
  const Uint gap1 = fragments[f].start1 - fragments[p].end1 - 1;
  const Uint gap2 = fragments[f].start2 - fragments[p].end2 - 1;
  return (Sint)std::max(gap1, gap2);
}

Sint chainoverlap(const Chainfragment *fragments, Uint p, Uint f) {
  const Chainfragment *fp = fragments + p, *ff = fragments + f;
  const Uint overlap1 = ff->start1 <= fp->end1 ? fp->end1 - ff->start1 + 1 : 0;
  const Uint overlap2 = ff->start2 <= fp->end2 ? fp->end2 - ff->start2 + 1 : 0;
  return (Sint)(overlap1 + overlap2);
}

int comparechainscores(const void *a, const void *b, void *info) {
  (void)info;
  const Uint x = *static_cast<const Uint *>(a), y = *static_cast<const Uint *>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

int comparefragpoints(const void *a, const void *b, void *info) {
  (void)info;
  const Fragpoint *x = static_cast<const Fragpoint *>(a), *y = static_cast<const Fragpoint *>(b);
  if (x->endcoord != y->endcoord) {
    return x->endcoord < y->endcoord ? -1 : 1;
  }
  return x->fragnum < y->fragnum ? -1 : (x->fragnum > y->fragnum ? 1 : 0);
}

Sint fastchaining(const Chainkindinfo *kindinfo, Chainresult *chain, Chainfragment *fragments,
                  Uint n, bool l1gaps, Uint presortdim, bool onechainperstart,
                  Chainreportfunction reportchain, void *reportinfo, Showverbose verboseprinter) {
  if (presortdim > 1) {
    ERRORMSG("fastchaining: presortdim must be 0 or 1");
    return -1;
  }
  const int32_t kind = kindinfo->kind;
  Chaingapfunction gapfunction = kind == CHAINGLOBALOV
                                     ? chainoverlap
                                     : (kind == CHAINGLOBAL
                                            ? nullptr
                                            : (l1gaps ? chaingapsum : chaingapmax));
  if (n < 2) {
    Sint score = 0;
    if (n == 1) {
      fragments[0].chainprev = 1;
      fragments[0].chainfirst = 0;
      fragments[0].score = fragments[0].weight;
      score = kind == CHAINGLOBALGC
                  ? fragments[0].weight - fragments[0].gaptostart - fragments[0].gaptoend
                  : fragments[0].weight;
    }
    if (n == 0) {
      chain->length = 0;
      chain->score = 0;
      return reportchain(reportinfo, chain) != 0 ? -2 : 0;
    }
    return reportchainendingat(chain, fragments, n, 0, score, reportchain, reportinfo) != 0 ? -2
                                                                                           : 0;
  }
  showverbose(verboseprinter, "compute chain scores");
  Sweep sweep = {fragments, nullptr, kind != CHAINGLOBAL};
  if (kind == CHAINGLOBALOV) {
    overlapchainscores(kindinfo, fragments, n);
  } else {
    sweepchainscores(kindinfo, &sweep, n, gapfunction, presortdim);
  }
  showverbose(verboseprinter, "retrieve optimal chains");

  // Chain ends: a fragment whose direct successor in the array extends its chain without
  // lowering the score is not a chain end.
  std::vector<Uint> candidates;
  std::vector<Sint> candidatescores;
  for (Uint i = 0; i < n; i++) {
    if (i + 1 < n && fragments[i + 1].chainprev == i &&
        fragments[i + 1].score >= fragments[i].score) {
      continue;
    }
    candidates.push_back(i);
    candidatescores.push_back(kind == CHAINGLOBALGC ? fragments[i].score - fragments[i].gaptoend
                                                    : fragments[i].score);
  }
  struct Perstart {
    Uchar set;
    Sint best;
  };
  const bool useperstart = onechainperstart && islocalkind(kind);
  std::vector<Perstart> perstart;
  if (useperstart) {
    perstart.assign(n, Perstart{0, 0});
    for (size_t c = 0; c < candidates.size(); c++) {
      Perstart *entry = &perstart[fragments[candidates[c]].chainfirst];
      if (!entry->set || candidatescores[c] > entry->best) {
        entry->set = 1;
        entry->best = candidatescores[c];
      }
    }
  }
  Sint threshold;
  if (!chainthreshold(kindinfo, &sweep, candidatescores, &threshold)) {
    destroysweeptree(sweep.root);
    return -1;
  }
  if (candidates.empty() && kind != CHAINGLOBAL && kind != CHAINLOCALMIN) {
    destroysweeptree(sweep.root);
    return 1;
  }
  if (verboseprinter != nullptr) {
    char line[128];
    snprintf(line, sizeof line, "compute optimal %s chains with score >= %ld",
             kind <= CHAINGLOBALOV ? "global" : "local", threshold);
    verboseprinter(line);
  }
  for (size_t c = 0; c < candidates.size(); c++) {
    if (candidatescores[c] < threshold) {
      continue;
    }
    const Uint last = candidates[c];
    if (useperstart) {
      Perstart *entry = &perstart[fragments[last].chainfirst];
      if (!entry->set || entry->best != candidatescores[c]) {
        continue;
      }
      entry->set = 0;
    }
    if (reportchainendingat(chain, fragments, n, last, candidatescores[c], reportchain,
                            reportinfo) != 0) {
      destroysweeptree(sweep.root);
      return -1;
    }
  }
  destroysweeptree(sweep.root);
  return 0;
}
