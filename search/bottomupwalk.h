// The bottom-up walk over the lcp-intervals of an index in one left-to-right scan of the lcp
// table, compiled per search with that search's node payload and hooks.
//
// A search supplies a State type with three hooks, each returning 0 to go on (nonzero stops the
// walk, which then returns -1):
//   int attachleaf(bool first, Walknode<Payload> *node, Uint row);
//     the suffix in this row is a leaf child of node; first: the node's first child.
//   int attachchild(bool first, Walknode<Payload> *node, Walknode<Payload> *child);
//     the closed interval in the slot above node is a child of node. A node pushed with a closed
//     child as first child occupies the child's slot: its payload is the child's when first.
//   int closeinterval(Walknode<Payload> *node);
//     the interval [lb, rb] of the node's depth is complete; all children are attached.
// Every row 0..n is attached once, to the deepest interval containing it; children are attached
// before their parent closes; intervals close in increasing order of rb.
#pragma once

#include "foundation.h"
#include "virtualtree.h"

template <typename Payload>
struct Walknode {
  bool lastisleaf;  // the next row is this node's leaf; clear: the slot above holds a closed
                    // child interval not yet joined to this node
  Uint depth;
  Uint lb;
  Uint rb;
  Payload payload;
};

// The stack of open intervals: the first INLINENODES nodes need no allocation; beyond that an
// accounted array grows geometrically.
template <typename Payload>
class Walkstack {
 public:
  static constexpr Uint INLINENODES = 512;
  Walkstack() : nodes(inlinenodes), allocated(INLINENODES) {}
  ~Walkstack() {
    if (nodes != inlinenodes) {
      FREESPACE(nodes);
    }
  }
  Walkstack(const Walkstack &) = delete;
  Walkstack &operator=(const Walkstack &) = delete;
  // The slot index, which must be below allocated after ensure.
  Walknode<Payload> &operator[](Uint i) { return nodes[i]; }
  // Makes slot i available, keeping the nodes below.
  void ensure(Uint i) {
    if (i < allocated) {
      return;
    }
    Uint newallocated = allocated * 2;
    if (nodes == inlinenodes) {
      Walknode<Payload> *grown = ALLOCSPACE(nullptr, Walknode<Payload>, newallocated);
      for (Uint k = 0; k < allocated; k++) {
        grown[k] = inlinenodes[k];
      }
      nodes = grown;
    } else {
      nodes = ALLOCSPACE(nodes, Walknode<Payload>, newallocated);
    }
    allocated = newallocated;
  }
  Uint capacity() const { return allocated; }

 private:
  Walknode<Payload> inlinenodes[INLINENODES];
  Walknode<Payload> *nodes;
  Uint allocated;
};

// Reports an impossible stack state and ends the program.
[[noreturn]] void walkstackunderflow(Uint line, Uint minimum);

// Walks the lcp-intervals of the index (lcp and llv tables needed). Returns 0, or -1 as soon as
// a hook returns nonzero.
template <typename Payload, typename State>
int bottomupwalk(const Virtualtree *virtualtree, State *state) {
  // The walk reads lcp and llv in order, and the hooks suf and bwt at the same indexes: read
  // ahead, so that an index not in the page cache is not faulted in page by page.
  advisevirtualtables(virtualtree, LCPTAB | SUFTAB | BWTTAB, Mapaccess::sequential);
  const Uint n = virtualtree->multiseq.totallength;
  const Uchar *lcptab = virtualtree->lcptab;
  const Largelcpvalue *nextlarge = virtualtree->llvtab;
  const Largelcpvalue *endlarge = virtualtree->llvtab + virtualtree->largelcpvalues;
  Walkstack<Payload> stack;
  Uint top = 0;
  bool firstrootedge = true;

  stack[0].lastisleaf = true;
  stack[0].depth = 0;
  stack[0].lb = 0;
  stack[0].rb = 0;
  for (Uint pos = 0; pos < n; pos++) {
    Uint lcpvalue = lcptab[pos + 1];
    if (lcpvalue == 255) {
      if (nextlarge >= endlarge) {
        NOTSUPPOSED;
      }
      lcpvalue = nextlarge->value;
      nextlarge++;
    }
    while (lcpvalue < stack[top].depth) {
      Walknode<Payload> *node = &stack[top];
      if (node->lastisleaf) {
        if (state->attachleaf(false, node, pos) != 0) {
          return -1;
        }
      } else {
        if (state->attachchild(false, node, &stack[top + 1]) != 0) {
          return -1;
        }
      }
      node->rb = pos;
      if (state->closeinterval(node) != 0) {
        return -1;
      }
      if (top == 0) {
        walkstackunderflow((Uint)__LINE__, 1);
      }
      top--;
    }
    Walknode<Payload> *node = &stack[top];
    if (lcpvalue == node->depth) {
      bool first = false;
      if (lcpvalue == 0 && firstrootedge) {
        first = true;
        firstrootedge = false;
      }
      if (node->lastisleaf) {
        if (state->attachleaf(first, node, pos) != 0) {
          return -1;
        }
      } else {
        if (state->attachchild(first, node, &stack[top + 1]) != 0) {
          return -1;
        }
        node->lastisleaf = true;
      }
    } else {
      stack.ensure(top + 1);
      Walknode<Payload> *below = &stack[top];
      top++;
      Walknode<Payload> *pushed = &stack[top];
      pushed->depth = lcpvalue;
      pushed->lastisleaf = true;
      if (below->lastisleaf) {
        pushed->lb = pos;
        below->lastisleaf = false;
        if (state->attachleaf(true, pushed, pos) != 0) {
          return -1;
        }
      } else {
        if (state->attachchild(true, pushed, pushed) != 0) {
          return -1;
        }
      }
    }
  }
  Walknode<Payload> *node = &stack[top];
  if (node->lastisleaf) {
    if (state->attachleaf(false, node, n) != 0) {
      return -1;
    }
    node->rb = n;
    if (state->closeinterval(node) != 0) {
      return -1;
    }
  }
  return 0;
}
