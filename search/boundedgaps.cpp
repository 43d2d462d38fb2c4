// Maximal pairs with bounded gaps: the bottom-up walk keeps the leaf positions of each open
// subtree as a leaf-block tree; when a child interval is joined to its parent, the children
// are compared pairwise, the smaller set enumerated against windows of the larger one, and
// merged by moving their skip-list nodes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "boundedgaps.h"
#include "bottomupwalk.h"
#include "virtualtree.h"

namespace {

inline Uint positionof(const Skipnode *leafnode) { return *static_cast<const Uint *>(leafnode->key); }

// The position a block-start key (a leaf-list node) stands for.
inline Uint blockposition(const void *key) {
  return positionof(static_cast<const Skipnode *>(key));
}

inline int comparepositions(Uint a, Uint b) { return a < b ? -1 : (a > b ? 1 : 0); }

inline Uint leftchar(const Uchar *text, Uint position) {
  return position == 0 ? 255 : text[position - 1];
}

Sint boundof(Gapboundfunction function, void *data, Sint fixed, Uint length) {
  return function != nullptr ? function(length, data) : fixed;
}

// A stack in accounted memory that grows by a fixed number of entries.
template <typename T, Uint STEP>
class Accountedstack {
 public:
  Accountedstack() = default;
  ~Accountedstack() { FREESPACE(items); }
  Accountedstack(const Accountedstack &) = delete;
  Accountedstack &operator=(const Accountedstack &) = delete;
  void push(const T &value) {
    if (used == allocated) {
      allocated += STEP;
      items = ALLOCSPACE(items, T, allocated);
    }
    items[used++] = value;
  }
  T pop() {
    if (used == 0) {
      fprintf(stderr, "Trying to POP from empty stack.\n");
      exit(EXIT_FAILURE);
    }
    return items[--used];
  }
  T &top() { return items[used - 1]; }
  Uint size() const { return used; }

 private:
  T *items = nullptr;
  Uint allocated = 0;
  Uint used = 0;
};

// Walks the leaves of the large tree from the window start on up to end, reporting the pairs
// with probe whose left characters differ; a leaf with the probe's left character skips its
// whole block. The persistent fingers are moved to the window start only.
Sint pairwalk(Skiplist *leaflist, Skiplist *blocklist, Skipfinger leaffinger,
              Skipfinger blockfinger, Skipfinger scratch, Uint from, Uint end, Uint probe,
              Uint length, const Uchar *text, Selfpairfunction processpair, void *info) {
  Skipnode *leaf = skiplistfingersearch<true>(leaflist, leaffinger, [from](const void *key) {
    return comparepositions(*static_cast<const Uint *>(key), from);
  });
  skiplistfingersearch<true>(blocklist, blockfinger, [from](const void *key) {
    return comparepositions(blockposition(key), from);
  });
  for (Uint k = 0; k < blocklist->maxlevel; k++) {
    scratch[k] = blockfinger[k];
  }
  const Uint probeleft = leftchar(text, probe);
  while (leaf != nullptr) {
    const Uint position = positionof(leaf);
    if (position > end) {
      break;
    }
    if (leftchar(text, position) == probeleft) {
      Skipnode *block = skiplistfingersearch<false>(blocklist, scratch, [position](const void *key) {
        return comparepositions(blockposition(key), position);
      });
      if (block == nullptr) {
        break;
      }
      leaf = static_cast<Skipnode *>(block->key);
      continue;
    }
    if (processpair(info, length, position < probe ? position : probe,
                    position < probe ? probe : position) != 0) {
      return -1;
    }
    leaf = leaf->forward[0];
  }
  return 0;
}

}  // namespace

int makeleafblocktree(Leafblocktree *tree, Uint position, double probability, Uint maxsize) {
  if (tree == nullptr) {
    ERRORMSG("Space for leafblocktree is not allocated.\n");
    return -2;
  }
  Uint *key = ALLOCSPACE(nullptr, Uint, 1);
  *key = position;
  tree->leaflist = nullptr;
  tree->blocklist = nullptr;
  if (makeskiplist(&tree->leaflist, maxsize, probability, true, key) != 0) {
    FREESPACE(key);
    ERRORMSG("Cannot initialize new skiplist.\n");
    return -4;
  }
  if (makeskiplist(&tree->blocklist, maxsize, probability, true,
                   tree->leaflist->headpointers[0]) != 0) {
    destroyskiplist(tree->leaflist, true, true);
    tree->leaflist = nullptr;
    ERRORMSG("Cannot initialize new skiplist.\n");
    return -6;
  }
  return 0;
}

int mergeleafblocktrees(Leafblocktree *result, Leafblocktree *tree1, Leafblocktree *tree2,
                        const Uchar *text) {
  const struct {
    const Skiplist *list;
    const char *name;
  } lists[] = {{tree1->leaflist, "list1"},
               {tree2->leaflist, "list2"},
               {tree1->blocklist, "blocklist1"},
               {tree2->blocklist, "blocklist2"}};
  for (const auto &l : lists) {
    if (l.list == nullptr) {
      ERRORMSG("Could not merge lists, handle for %s is NULL.\n", l.name);
      return -1;
    }
  }
  for (const auto &l : lists) {
    if (l.list->headpointers == nullptr) {
      ERRORMSG("Could not merge lists, headpointers for %s is NULL.\n", l.name);
      return -2;
    }
  }
  if (result == nullptr) {
    ERRORMSG("Space for merge result has not been allocated.\n");
    return -3;
  }
  if (tree1->leaflist->maxlevel != tree2->leaflist->maxlevel ||
      tree1->blocklist->maxlevel != tree2->blocklist->maxlevel) {
    NOTSUPPOSED;
  }
  const Uint maxsize = tree1->leaflist->maxsize > tree2->leaflist->maxsize
                           ? tree1->leaflist->maxsize
                           : tree2->leaflist->maxsize;
  const double probability = tree2->leaflist->probability;
  result->leaflist = nullptr;
  result->blocklist = nullptr;
  if (initskiplist(&result->leaflist, maxsize, probability, true) != 0) {
    ERRORMSG("Unable to initialize new leaflist for merge result\n");
    return -4;
  }
  if (initskiplist(&result->blocklist, maxsize, probability, true) != 0) {
    // The leaf list made above holds no node yet: only its handle goes.
    destroyskiplist(result->leaflist, true, false);
    result->leaflist = nullptr;
    ERRORMSG("Unable to initialize new blockstartlist for merge result\n");
    return -5;
  }
  Skiplist *blocks = result->blocklist;
  Skipnode ***tails = blocks->tracepointers;  // per level, the link the next block goes into
  for (Uint k = 0; k < blocks->maxlevel; k++) {
    tails[k] = &blocks->headpointers[k];
  }
  // The block starts of each input tree, consumed in position order as its leaves move.
  Skipnode *nextblock[2] = {tree1->blocklist->headpointers[0], tree2->blocklist->headpointers[0]};
  Uint blockcount = 0;
  skiplistmergenodes(
      result->leaflist, tree1->leaflist, tree2->leaflist,
      [](const void *a, const void *b) {
        return comparepositions(*static_cast<const Uint *>(a), *static_cast<const Uint *>(b));
      },
      [&](Skipnode *node, Skipnode *previous, int fromlist) {
        Skipnode *&pending = nextblock[fromlist - 1];
        Skipnode *own = nullptr;
        if (pending != nullptr && pending->key == node) {
          own = pending;
          pending = pending->forward[0];
        }
        const bool startsblock =
            previous == nullptr ||
            leftchar(text, positionof(previous)) != leftchar(text, positionof(node));
        if (!startsblock) {
          if (own != nullptr) {
            freeskipnode(own);
          }
          return;
        }
        if (own == nullptr) {
          own = makeskipnode(node, drawskipnodelevel(probability, blocks->maxlevel));
        }
        for (Uint k = 0; k < own->level; k++) {
          *tails[k] = own;
          tails[k] = &own->forward[k];
        }
        blockcount++;
      });
  for (Uint k = 0; k < blocks->maxlevel; k++) {
    *tails[k] = nullptr;
    tails[k] = &blocks->headpointers[k];
  }
  blocks->count = blockcount;
  // The input lists are empty now: their block nodes were moved or released above.
  for (Skiplist *list : {tree1->blocklist, tree2->blocklist}) {
    for (Uint k = 0; k < list->maxlevel; k++) {
      list->headpointers[k] = nullptr;
    }
  }
  for (Leafblocktree *tree : {tree1, tree2}) {
    destroyskiplist(tree->leaflist, true, false);
    destroyskiplist(tree->blocklist, true, false);
    tree->leaflist = nullptr;
    tree->blocklist = nullptr;
  }
  return 0;
}

Sint boundedgappairs(Leafblocktree *tree1, Leafblocktree *tree2, Uint length,
                     Selfpairfunction processpair, void *info, const Gapbounds *bounds,
                     Uint totallength, const Uchar *text) {
  Leafblocktree *small = tree1, *large = tree2;
  if (tree2->leaflist->count < tree1->leaflist->count) {
    small = tree2;
    large = tree1;
  }
  if (small->leaflist->count == 0) {
    ERRORMSG("Skiplist is empty.\n");
    return -1;
  }
  // Every gap lies between -totallength and totallength: bounds beyond are cut there, so that
  // the windows below are computed without overflow.
  const Sint span = (Sint)totallength;
  const Sint lower = std::clamp(
      boundof(bounds->lowerfunction, bounds->lowerdata, bounds->lowerfixed, length), -span, span);
  const Sint upper =
      bounds->upperset
          ? std::clamp(boundof(bounds->upperfunction, bounds->upperdata, bounds->upperfixed,
                               length),
                       -span, span)
          : span;
  Skiplist *leaves = large->leaflist, *blocks = large->blocklist;
  // The windows left of the probes and those right of them each move forward only, but a left
  // window may start before the right window of the previous probe: one finger pair for each.
  Skipfinger fingers[5];
  for (Uint f = 0; f < 5; f++) {
    fingers[f] = makeskipfinger(f % 2 == 0 ? leaves : blocks);
  }
  Sint retcode = 0;
  const Sint l = (Sint)length;
  for (Skipnode *node = small->leaflist->headpointers[0]; node != nullptr && retcode == 0;
       node = node->forward[0]) {
    const Sint p = (Sint)positionof(node);
    Sint from = p - l - upper > 0 ? p - l - upper : 0;
    Sint end = p - l - lower < p - 1 ? p - l - lower : p - 1;
    if (from <= end &&
        pairwalk(leaves, blocks, fingers[0], fingers[1], fingers[4], (Uint)from, (Uint)end,
                 (Uint)p, length, text, processpair, info) != 0) {
      retcode = -2;
      break;
    }
    from = p + l + lower > p + 1 ? p + l + lower : p + 1;
    end = p + l + upper > 0 ? p + l + upper : 0;
    if (from <= end &&
        pairwalk(leaves, blocks, fingers[2], fingers[3], fingers[4], (Uint)from, (Uint)end,
                 (Uint)p, length, text, processpair, info) != 0) {
      retcode = -2;
    }
  }
  for (Skipfinger finger : fingers) {
    freeskipfinger(finger);
  }
  return retcode;
}

void freeleafblocktree(Leafblocktree *tree) {
  if (tree->blocklist != nullptr) {
    destroyskiplist(tree->blocklist, true, false);
  }
  if (tree->leaflist != nullptr) {
    destroyskiplist(tree->leaflist, true, true);
  }
  tree->leaflist = nullptr;
  tree->blocklist = nullptr;
}

int checkleafblocktree(const Leafblocktree *tree, const Uchar *text) {
  const Skipnode *block = tree->blocklist->headpointers[0];
  const Skipnode *previous = nullptr;
  for (const Skipnode *leaf = tree->leaflist->headpointers[0]; leaf != nullptr;
       previous = leaf, leaf = leaf->forward[0]) {
    const Uint position = positionof(leaf);
    if (block != nullptr && blockposition(block->key) < position) {
      ERRORMSG("Position %lu in blocklist but not in leaflist.\n", blockposition(block->key));
      return 0;
    }
    const bool listed = block != nullptr && block->key == leaf;
    const bool starts =
        previous == nullptr || leftchar(text, positionof(previous)) != leftchar(text, position);
    if (listed && !starts) {
      ERRORMSG("Position %lu does not start a block but is in blocklist.\n", position);
      return 0;
    }
    if (!listed && starts) {
      if (previous == nullptr) {
        ERRORMSG("First leaflist element %lu is not in blocklist.\n", position);
      } else {
        ERRORMSG("Position %lu starts a new block but is not in blocklist.\n", position);
      }
      return 0;
    }
    if (listed) {
      block = block->forward[0];
    }
  }
  if (block != nullptr) {
    ERRORMSG("Position %lu in blocklist but not in leaflist.\n", blockposition(block->key));
    return 0;
  }
  return 1;
}

namespace {

struct Gappayload {
  Uint closeddepth;  // the depth of the interval when it closed, kept for its parent
};

// The hooks of the bounded-gap walk.
class Boundedgapfinder {
 public:
  Boundedgapfinder(const Virtualtree *virtualtree, Uint searchlength, const Gapbounds *bounds,
                   double probability, Uint maxsize, void *info, Selfpairfunction processpair)
      : suftab(virtualtree->suftab),
        text(virtualtree->multiseq.sequence),
        totallength(virtualtree->multiseq.totallength),
        searchlength(searchlength),
        bounds(bounds),
        probability(probability),
        maxsize(maxsize),
        info(info),
        processpair(processpair) {}
  ~Boundedgapfinder() {
    while (trees.size() > 0) {
      Leafblocktree tree = trees.pop();
      freeleafblocktree(&tree);
    }
  }

  int attachleaf(bool first, Walknode<Gappayload> *node, Uint row) {
    if (node->depth < searchlength) {
      return 0;
    }
    Leafblocktree tree;
    if (makeleafblocktree(&tree, suftab[row], probability, maxsize) != 0) {
      ERRORMSG("Creating a new leafblocktree failed.\n");
      return -1;
    }
    trees.push(tree);
    count(first);
    return 0;
  }

  int attachchild(bool first, Walknode<Gappayload> *node, Walknode<Gappayload> *child) {
    // The child's own depth: when the node was pushed into the child's slot, node->depth is
    // already the node's.
    const Uint length = child->payload.closeddepth;
    if (length < searchlength) {
      return 0;
    }
    const Uint subtrees = counters.pop();
    Leafblocktree joined = trees.pop();
    for (Uint s = 1; s < subtrees; s++) {
      Leafblocktree other = trees.pop();
      if (boundedgappairs(&joined, &other, length, processpair, info, bounds, totallength,
                          text) != 0) {
        freeleafblocktree(&joined);
        freeleafblocktree(&other);
        return -1;
      }
      Leafblocktree merged;
      if (mergeleafblocktrees(&merged, &joined, &other, text) != 0) {
        ERRORMSG("Merging leafblocktrees failed.\n");
        return -1;
      }
      joined = merged;
    }
    if (node->depth < searchlength) {
      freeleafblocktree(&joined);
      return 0;
    }
    trees.push(joined);
    count(first);
    return 0;
  }

  int closeinterval(Walknode<Gappayload> *node) {
    node->payload.closeddepth = node->depth;
    return 0;
  }

 private:
  void count(bool first) {
    if (first) {
      counters.push(1);
    } else {
      counters.top()++;
    }
  }

  const Uint *suftab;
  const Uchar *text;
  Uint totallength;
  Uint searchlength;
  const Gapbounds *bounds;
  double probability;
  Uint maxsize;
  void *info;
  Selfpairfunction processpair;
  Accountedstack<Leafblocktree, 1024> trees;
  Accountedstack<Uint, 512> counters;
};

}  // namespace

Sint findboundedgappairs(Virtualtree *virtualtree, Uint searchlength, const Gapbounds *bounds,
                         void *info, Selfpairfunction processpair) {
  if (!bounds->lowerset) {
    ERRORMSG("lowergap is not defined");
    return -2;
  }
  Gapbounds copy = *bounds;
  const Uint n = virtualtree->multiseq.totallength;
  if (!copy.upperset) {
    copy.upperfunction = nullptr;
    copy.upperdata = nullptr;
    copy.upperfixed = (Sint)n;
  }
  const double probability = copy.probability == 0.0 ? 0.125 : copy.probability;
  Uint sizeestimate = copy.sizeestimate == 0 ? 100 : copy.sizeestimate;
  // Lists sized for every position of the index keep finger searches logarithmic.
  if (sizeestimate < n + 1) {
    sizeestimate = n + 1;
  }
  if (virtualtree->alpha.mapsize == 0) {
    ERRORMSG("alphabet transformation required");
    return -1;
  }
  if (searchlength == 0) {
    searchlength = 1;  // a pair has at least one symbol: the root reports nothing
  }
  Boundedgapfinder finder(virtualtree, searchlength, &copy, probability, sizeestimate, info,
                          processpair);
  if (bottomupwalk<Gappayload>(virtualtree, &finder) != 0) {
    return -3;
  }
  return 0;
}
