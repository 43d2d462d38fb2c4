// Supermaximal repeats: lcp-intervals whose children are all leaves and whose left characters
// are pairwise distinct, found by the bottom-up lcp-interval walk.
#include <array>

#include "bottomupwalk.h"
#include "matchinfo.h"
#include "virtualtree.h"

namespace {

struct Supermaxflags {
  bool childless;  // every child attached so far is a leaf
};

class Supermaxfinder {
 public:
  Supermaxfinder(const Virtualtree *virtualtree, Uint searchlength, void *info,
                 Selfpairfunction processpair)
      : suftab(virtualtree->suftab),
        bwttab(virtualtree->bwttab),
        longest(virtualtree->longest.uint),
        searchlength(searchlength),
        numofchars(numofcharsvirtualtree(virtualtree)),
        info(info),
        processpair(processpair) {}

  int attachleaf(bool first, Walknode<Supermaxflags> *node, Uint) {
    if (first) {
      node->payload.childless = true;
    }
    return 0;
  }

  int attachchild(bool, Walknode<Supermaxflags> *node, Walknode<Supermaxflags> *) {
    node->payload.childless = false;
    return 0;
  }

  int closeinterval(Walknode<Supermaxflags> *node) {
    if (node->depth < searchlength || !node->payload.childless) {
      return 0;
    }
    seen.fill(false);
    for (Uint row = node->lb; row <= node->rb; row++) {
      if (row == longest) {
        continue;  // the suffix at position 0 has no left character: distinct
      }
      const Uint leftchar = bwttab[row];
      if (leftchar >= numofchars || leftchar >= (Uint)WILDCARD) {
        continue;  // wildcards, separators and undefined symbols are distinct
      }
      if (seen[leftchar]) {
        return 0;
      }
      seen[leftchar] = true;
    }
    for (Uint i = node->lb; i < node->rb; i++) {
      for (Uint j = i + 1; j <= node->rb; j++) {
        if (processpair(info, node->depth, suftab[i], suftab[j]) != 0) {
          return -1;
        }
      }
    }
    return 0;
  }

 private:
  const Uint *suftab;
  const Uchar *bwttab;
  Uint longest;
  Uint searchlength;
  Uint numofchars;
  void *info;
  Selfpairfunction processpair;
  std::array<bool, 256> seen{};
};

}  // namespace

Sint findsupermax(Virtualtree *virtualtree, Uint searchlength, const Gapbounds *, void *info,
                  Selfpairfunction processpair) {
  if (!virtualtree->longest.defined) {
    ERRORMSG("findsupermax: longest not defined");
    return -1;
  }
  // Without an alphabet transformation no code is known to be regular, and every occurrence
  // would count as having a left character of its own.
  if (virtualtree->alpha.mapsize == 0) {
    ERRORMSG("alphabet transformation required");
    return -1;
  }
  if (searchlength == 0) {
    searchlength = 1;  // a repeat has at least one symbol
  }
  Supermaxfinder finder(virtualtree, searchlength, info, processpair);
  if (bottomupwalk<Supermaxflags>(virtualtree, &finder) != 0) {
    return -1;
  }
  return 0;
}
