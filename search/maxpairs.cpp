// Maximal pairs of one index and their counts per length, by the bottom-up lcp-interval walk,
// in instances for growing numbers of regular symbols.
#include <array>

#include "bottomupwalk.h"
#include "distribution.h"
#include "matchinfo.h"
#include "virtualtree.h"

namespace {

// Positions of leaves with one left character, shared by all open intervals. The first
// INLINEPOSITIONS positions need no allocation; beyond them the array grows geometrically.
class Positionstack {
 public:
  // A stack that never holds more than this many positions needs no heap memory.
  static constexpr Uint INLINEPOSITIONS = 16;
  Positionstack() : positions(inlinepositions), allocated(INLINEPOSITIONS), used(0) {}
  // Only a grown array lives on the heap.
  ~Positionstack() {
    if (positions != inlinepositions) {
      FREESPACE(positions);
    }
  }
  // The stack may point into its own inline array, so a copy would still point at the original's
  // inline array; copying is therefore disallowed.
  Positionstack(const Positionstack &) = delete;
  Positionstack &operator=(const Positionstack &) = delete;
  // Doubles the capacity when the stack is full. The first growth copies the inline positions out,
  // so the 17th push moves 16 positions into an array of 32.
  void push(Uint position) {
    if (used == allocated) {
      Uint newallocated = allocated * 2;
      if (positions == inlinepositions) {
        Uint *grown = ALLOCSPACE(nullptr, Uint, newallocated);
        for (Uint i = 0; i < used; i++) {
          grown[i] = inlinepositions[i];
        }
        positions = grown;
      } else {
        positions = ALLOCSPACE(positions, Uint, newallocated);
      }
      allocated = newallocated;
    }
    positions[used++] = position;
  }
  // The pointer may change at the next push, so it must be fetched again after pushing.
  const Uint *data() const { return positions; }
  Uint size() const { return used; }
  // Keeps the capacity; only the count is reset.
  void clear() { used = 0; }

 private:
  Uint inlinepositions[INLINEPOSITIONS];
  Uint *positions;
  Uint allocated;
  Uint used;
};

// The left character of a row: its Burrows-Wheeler entry. Position 0 has UNDEFSYMBOL there, and
// every value at or above numofchars (wildcard, separator, undefined) is special: it differs from
// every left character, itself included.
inline Uint leftcharacter(const Uchar *bwttab, Uint row) { return bwttab[row]; }

// ---------------------------------------------------------------- listing the pairs

template <Uint K>
struct Pairranges {
  Uint commonchar;    // left character shared by all leaves so far; numofchars once they
                      // differ; above numofchars when it is special
  Uint specialstart;  // range of the node's positions in the special stack
  Uint specialcount;
  std::array<Uint, K> start;  // per regular symbol: range of the node's positions in its stack
  std::array<Uint, K> count;
};

// Lists maximal pairs during the bottom-up walk. Each position is pushed onto the stack of its
// left character, or onto the special stack. A node's positions thus form one range per stack: its
// start is fixed when the range opens, and its count grows as leaves and children join. A pair is
// reported at the node's depth only between positions from different branches of the node with
// different left characters.
template <Uint K>
class Maxpairfinder {
 public:
  Maxpairfinder(const Virtualtree *virtualtree, Uint searchlength, Uint numofchars, void *info,
                Selfpairfunction processpair)
      : suftab(virtualtree->suftab),
        bwttab(virtualtree->bwttab),
        searchlength(searchlength),
        numofchars(numofchars),
        info(info),
        processpair(processpair) {}

  // Below searchlength nothing is kept: the ancestors of a node are shallower, so none of them can
  // use its positions.
  int attachleaf(bool first, Walknode<Pairranges<K>> *node, Uint row) {
    if (node->depth < searchlength) {
      dropall();
      return 0;
    }
    empty = false;
    Pairranges<K> &ranges = node->payload;
    const Uint position = suftab[row];
    const Uint leftchar = leftcharacter(bwttab, row);
    if (first) {
      // A special left character gets numofchars + 1. That value equals no later left character
      // and is not numofchars, so the next leaf or child always reports.
      ranges.commonchar = leftchar < numofchars ? leftchar : numofchars + 1;
      ranges.specialstart = special.size();
      ranges.specialcount = 0;
      for (Uint x = 0; x < numofchars; x++) {
        ranges.start[x] = stacks[x].size();
        ranges.count[x] = 0;
      }
    } else if (ranges.commonchar != leftchar || leftchar >= numofchars) {
      ranges.commonchar = numofchars;
      for (Uint x = 0; x < numofchars; x++) {
        if (x != leftchar) {
          const Uint *q = stacks[x].data() + ranges.start[x];
          for (Uint i = 0; i < ranges.count[x]; i++) {
            if (processpair(info, node->depth, position, q[i]) != 0) {
              return -1;
            }
          }
        }
      }
      const Uint *q = special.data() + ranges.specialstart;
      for (Uint i = 0; i < ranges.specialcount; i++) {
        if (processpair(info, node->depth, position, q[i]) != 0) {
          return -1;
        }
      }
    }
    // The position is pushed only after reporting, so the leaf is never paired with itself.
    if (leftchar < numofchars) {
      stacks[leftchar].push(position);
      ranges.count[leftchar]++;
    } else {
      special.push(position);
      ranges.specialcount++;
    }
    return 0;
  }

  int attachchild(bool first, Walknode<Pairranges<K>> *node, Walknode<Pairranges<K>> *child) {
    if (node->depth < searchlength) {
      dropall();
      return 0;
    }
    empty = false;
    // The first child brings the node's first positions, so there is nothing yet to pair them
    // with.
    if (first) {
      return 0;
    }
    Pairranges<K> &own = node->payload;
    const Pairranges<K> &other = child->payload;
    // The same test as for a leaf, applied to the child's positions as a whole.
    if (own.commonchar != other.commonchar || own.commonchar >= numofchars) {
      own.commonchar = numofchars;
      if (reportcross(node->depth, own, other) != 0) {
        return -1;
      }
    }
    // The child's positions were pushed right after the node's on each stack, so adding the counts
    // extends the node's ranges over them.
    for (Uint x = 0; x < numofchars; x++) {
      own.count[x] += other.count[x];
    }
    own.specialcount += other.specialcount;
    return 0;
  }

  int closeinterval(Walknode<Pairranges<K>> *) { return 0; }

 private:
  // Pairs between the positions stored for the node (P) and those of a closed child (Q).
  int reportcross(Uint depth, const Pairranges<K> &P, const Pairranges<K> &Q) {
    // Only left characters present in Q are visited. Example: P with 2 positions of one symbol,
    // and Q with 3 of another plus 1 special, gives 2·3 + 2·1 = 8 pairs.
    std::array<Uint, K> qchars;
    Uint numqchars = 0;
    for (Uint y = 0; y < numofchars; y++) {
      if (Q.count[y] > 0) {
        qchars[numqchars++] = y;
      }
    }
    const Uint *qspecial = special.data() + Q.specialstart;
    for (Uint x = 0; x < numofchars; x++) {
      if (P.count[x] == 0) {
        continue;
      }
      const Uint *px = stacks[x].data() + P.start[x];
      for (Uint k = 0; k < numqchars; k++) {
        const Uint y = qchars[k];
        // Equal left characters would let the pair extend to the left, so they are skipped.
        if (y == x) {
          continue;
        }
        const Uint *qy = stacks[y].data() + Q.start[y];
        for (Uint i = 0; i < P.count[x]; i++) {
          for (Uint j = 0; j < Q.count[y]; j++) {
            if (processpair(info, depth, px[i], qy[j]) != 0) {
              return -1;
            }
          }
        }
      }
      for (Uint j = 0; j < Q.specialcount; j++) {
        for (Uint i = 0; i < P.count[x]; i++) {
          if (processpair(info, depth, qspecial[j], px[i]) != 0) {
            return -1;
          }
        }
      }
    }
    // A special position of P pairs with every position of Q, specials included, since a special
    // left character equals none.
    const Uint *pspecial = special.data() + P.specialstart;
    for (Uint i = 0; i < P.specialcount; i++) {
      for (Uint k = 0; k < numqchars; k++) {
        const Uint y = qchars[k];
        const Uint *qy = stacks[y].data() + Q.start[y];
        for (Uint j = 0; j < Q.count[y]; j++) {
          if (processpair(info, depth, pspecial[i], qy[j]) != 0) {
            return -1;
          }
        }
      }
      for (Uint j = 0; j < Q.specialcount; j++) {
        if (processpair(info, depth, pspecial[i], qspecial[j]) != 0) {
          return -1;
        }
      }
    }
    return 0;
  }

  // Below the search length no pair is needed: every stored position is dropped.
  void dropall() {
    // The flag avoids clearing every stack again at each shallow node.
    if (!empty) {
      for (Uint x = 0; x < numofchars; x++) {
        stacks[x].clear();
      }
      special.clear();
      empty = true;
    }
  }

  const Uint *suftab;
  const Uchar *bwttab;
  Uint searchlength;
  Uint numofchars;
  void *info;
  Selfpairfunction processpair;
  // True while no position is stored.
  bool empty = true;
  // One stack per regular symbol, indexed by left character, so numofchars must not exceed K.
  std::array<Positionstack, K> stacks;
  Positionstack special;
};

// ---------------------------------------------------------------- counting the pairs

template <Uint K>
struct Paircounts {
  Uint commonchar;  // as in Pairranges
  Uint specialcount;
  Uint regularcount;
  std::array<Uint, K> count;
};

// Counts maximal pairs per length by the same rules as Maxpairfinder. Instead of the positions
// themselves, each node keeps only how many it has of each left character.
template <Uint K>
class Maxpaircounter {
 public:
  Maxpaircounter(const Virtualtree *virtualtree, Uint minimallength, Uint numofchars,
                 Distribution *distribution)
      : bwttab(virtualtree->bwttab),
        minimallength(minimallength),
        numofchars(numofchars),
        distribution(distribution) {}

  int attachleaf(bool first, Walknode<Paircounts<K>> *node, Uint row) {
    // Below minimallength the payload is neither set nor read; every ancestor is shallower and
    // returns here as well.
    if (node->depth < minimallength) {
      return 0;
    }
    Paircounts<K> &counts = node->payload;
    const Uint leftchar = leftcharacter(bwttab, row);
    if (first) {
      counts.commonchar = leftchar < numofchars ? leftchar : numofchars + 1;
      counts.specialcount = 0;
      counts.regularcount = 0;
      for (Uint x = 0; x < numofchars; x++) {
        counts.count[x] = 0;
      }
    } else if (counts.commonchar != leftchar || leftchar >= numofchars) {
      // The partners are all stored positions except those sharing a regular left character with
      // the leaf. With 2 of a, 1 of c and 1 special stored, a new leaf with a has 2 partners, and
      // a special leaf has 4.
      Uint partners = counts.specialcount + counts.regularcount;
      if (leftchar < numofchars) {
        partners -= counts.count[leftchar];
      }
      // The partners are added to the distribution as pairs of length node->depth.
      addmultipledistribution(distribution, node->depth, partners);
      counts.commonchar = numofchars;
    }
    if (leftchar < numofchars) {
      counts.count[leftchar]++;
      counts.regularcount++;
    } else {
      counts.specialcount++;
    }
    return 0;
  }

  int attachchild(bool first, Walknode<Paircounts<K>> *node, Walknode<Paircounts<K>> *child) {
    if (node->depth < minimallength || first) {
      return 0;
    }
    Paircounts<K> &own = node->payload;
    const Paircounts<K> &other = child->payload;
    if (own.commonchar != other.commonchar || own.commonchar >= numofchars) {
      // Each special of the node pairs with every child position; each regular count pairs with
      // the child positions of another left character. Example: node with 2 a and 1 special, child
      // with 3 a and 1 c: 1·4 + 2·(4 - 3) = 6.
      const Uint childtotal = other.specialcount + other.regularcount;
      Uint pairs = own.specialcount * childtotal;
      for (Uint x = 0; x < numofchars; x++) {
        if (own.count[x] > 0) {
          pairs += own.count[x] * (childtotal - other.count[x]);
        }
      }
      addmultipledistribution(distribution, node->depth, pairs);
      own.commonchar = numofchars;
    }
    // The child's totals merge into the node, so that later siblings and ancestors count against
    // them.
    for (Uint x = 0; x < numofchars; x++) {
      own.count[x] += other.count[x];
    }
    own.specialcount += other.specialcount;
    own.regularcount += other.regularcount;
    return 0;
  }

  int closeinterval(Walknode<Paircounts<K>> *) { return 0; }

 private:
  const Uchar *bwttab;
  Uint minimallength;
  Uint numofchars;
  Distribution *distribution;
};

// "alphabet transformation required" for mapsize 0, the "too large" message for more than
// maximum regular symbols. 0 when the size fits.
int checkpairalphabet(const Virtualtree *virtualtree, Uint maximum, int toolargecode) {
  if (virtualtree->alpha.mapsize == 0) {
    ERRORMSG("alphabet transformation required");
    return -1;
  }
  const Uint numofchars = numofcharsvirtualtree(virtualtree);
  if (numofchars > maximum) {
    ERRORMSG("alphabet size %lu too large: maximum is %lu", numofchars, maximum);
    return toolargecode;
  }
  return 0;
}

}  // namespace

// The instance for at most K regular symbols: 0, -1 (mapsize 0), -2 ("too large") or -3 (the
// walk stopped on a nonzero callback result).
template <Uint K>
Sint kxatfind(Virtualtree *virtualtree, Uint searchlength, void *info,
              Selfpairfunction processpair) {
  // Alphabets larger than K are rejected, so the per-node arrays of size K always fit.
  int retcode = checkpairalphabet(virtualtree, K, -2);
  if (retcode != 0) {
    return retcode;
  }
  // A pair has at least one symbol: the root interval (depth 0) reports nothing.
  if (searchlength == 0) {
    searchlength = 1;
  }
  Maxpairfinder<K> finder(virtualtree, searchlength, numofcharsvirtualtree(virtualtree), info,
                          processpair);
  // Any nonzero callback result stops the walk and becomes -3.
  if (bottomupwalk<Pairranges<K>>(virtualtree, &finder) != 0) {
    return -3;
  }
  return 0;
}

// The instance for at most K regular symbols: 0, -1 (mapsize 0 or the walk failed) or -2.
template <Uint K>
Sint kxatcount(Virtualtree *virtualtree, Uint minimallength, Distribution *distribution) {
  int retcode = checkpairalphabet(virtualtree, K, -2);
  if (retcode != 0) {
    return retcode;
  }
  // As in kxatfind, depth 0 holds no pair.
  if (minimallength == 0) {
    minimallength = 1;
  }
  Maxpaircounter<K> counter(virtualtree, minimallength, numofcharsvirtualtree(virtualtree),
                            distribution);
  if (bottomupwalk<Paircounts<K>>(virtualtree, &counter) != 0) {
    return -1;
  }
  return 0;
}

namespace {

// The pair counter used when the index holds query sequences: only pairs with one instance in
// each part are counted, as storeselfmatch keeps only those.
struct Straddlecount {
  Uint databaselength;
  Distribution *distribution;
};

Sint countstraddlingpair(void *info, Uint length, Uint position1, Uint position2) {
  Straddlecount *straddle = static_cast<Straddlecount *>(info);
  Uint left = position1 < position2 ? position1 : position2;
  Uint right = position1 < position2 ? position2 : position1;
  // The pair counts only if the database length lies strictly between the two positions; each
  // counted pair adds one at its length.
  if (left < straddle->databaselength && straddle->databaselength < right) {
    adddistribution(straddle->distribution, length);
  }
  return 0;
}

}  // namespace

Sint checkmaxpairalphabet(const Virtualtree *virtualtree) {
  // Every failure becomes -1.
  return checkpairalphabet(virtualtree, MAXPAIRALPHASIZE, -1) == 0 ? 0 : -1;
}

Sint findmaxpairs(Virtualtree *virtualtree, Uint searchlength, void *info,
                  Selfpairfunction processpair) {
  if (checkmaxpairalphabet(virtualtree) != 0) {
    return -1;
  }
  const Uint numofchars = numofcharsvirtualtree(virtualtree);
  Sint retcode;
  // Picks the smallest instance whose K holds numofchars, which keeps the per-node arrays short:
  // 20 symbols use K = 21.
  if (numofchars <= 4) {
    retcode = kxatfind<4>(virtualtree, searchlength, info, processpair);
  } else if (numofchars <= 12) {
    retcode = kxatfind<12>(virtualtree, searchlength, info, processpair);
  } else if (numofchars <= 21) {
    retcode = kxatfind<21>(virtualtree, searchlength, info, processpair);
  } else if (numofchars <= 31) {
    retcode = kxatfind<31>(virtualtree, searchlength, info, processpair);
  } else if (numofchars <= 42) {
    retcode = kxatfind<42>(virtualtree, searchlength, info, processpair);
  } else if (numofchars <= 53) {
    retcode = kxatfind<53>(virtualtree, searchlength, info, processpair);
  } else {
    retcode = kxatfind<66>(virtualtree, searchlength, info, processpair);
  }
  // All nonzero instance codes become -1.
  return retcode == 0 ? 0 : -1;
}

Sint countmaxpairs(Virtualtree *virtualtree, Uint minimallength, Distribution *distribution) {
  if (checkmaxpairalphabet(virtualtree) != 0) {
    return -1;
  }
  // The count-only walk cannot tell which part a position lies in. With query files, the pairs are
  // listed instead and filtered by countstraddlingpair, using minimallength as the search length.
  if (virtualtree->multiseq.numofqueryfiles > 0) {
    // Which part an occurrence lies in is known only from its suffix-array entry.
    if (virtualtree->suftab == nullptr) {
      ERRORMSG("counting the repeats of an index with query sequences requires its suffix "
               "table");
      return -1;
    }
    Straddlecount straddle{getdatabaselength(&virtualtree->multiseq), distribution};
    return findmaxpairs(virtualtree, minimallength, &straddle, countstraddlingpair);
  }
  // The same choice of instance as in findmaxpairs.
  const Uint numofchars = numofcharsvirtualtree(virtualtree);
  Sint retcode;
  if (numofchars <= 4) {
    retcode = kxatcount<4>(virtualtree, minimallength, distribution);
  } else if (numofchars <= 12) {
    retcode = kxatcount<12>(virtualtree, minimallength, distribution);
  } else if (numofchars <= 21) {
    retcode = kxatcount<21>(virtualtree, minimallength, distribution);
  } else if (numofchars <= 31) {
    retcode = kxatcount<31>(virtualtree, minimallength, distribution);
  } else if (numofchars <= 42) {
    retcode = kxatcount<42>(virtualtree, minimallength, distribution);
  } else if (numofchars <= 53) {
    retcode = kxatcount<53>(virtualtree, minimallength, distribution);
  } else {
    retcode = kxatcount<66>(virtualtree, minimallength, distribution);
  }
  return retcode == 0 ? 0 : -1;
}
