// Lookup of the exact lcp values stored apart from the one-byte lcp table, with two cursors that
// answer lookups of the same, the next or the previous large value without a search.
#include "virtualtree.h"

namespace {

// Binary search for index i among the records lower..upper (both included); nullptr when absent.
Largelcpvalue *searchlargelcp(Largelcpvalue *lower, Largelcpvalue *upper, Uint i) {
  while (lower <= upper) {
    Largelcpvalue *middle = lower + (upper - lower) / 2;
    if (middle->idx == i) {
      return middle;
    }
    if (middle->idx < i) {
      lower = middle + 1;
    } else {
      if (middle == lower) {
        break;
      }
      upper = middle - 1;
    }
  }
  return nullptr;
}

}  // namespace

Largelcpvalue *getlargelcp(Virtualtree *virtualtree, Uint i) {
  if (virtualtree->llvtab != nullptr && virtualtree->largelcpvalues > 0) {
    Largelcpvalue *first = virtualtree->llvtab;
    Largelcpvalue *last = first + virtualtree->largelcpvalues - 1;
    Largelcpvalue *lower = first;
    Largelcpvalue *upper = last;
    Largelcpvalue *back = virtualtree->llvback;
    Largelcpvalue *forward = virtualtree->llvforward;
    if (back != nullptr) {
      if (i == back->idx) {
        return back;
      }
      if (i < back->idx) {
        if (back > first && (back - 1)->idx == i) {
          virtualtree->llvback = back - 1;
          return back - 1;
        }
        lower = first;
        upper = (back > first) ? back - 1 : nullptr;
      } else {
        lower = back + 1;
      }
    }
    if (forward != nullptr && upper != nullptr) {
      if (i == forward->idx) {
        return forward;
      }
      if (i < forward->idx) {
        if (forward == first) {
          upper = nullptr;
        } else if (forward - 1 < upper) {
          upper = forward - 1;
        }
      } else {
        if (forward < last && (forward + 1)->idx == i) {
          virtualtree->llvforward = forward + 1;
          return forward + 1;
        }
      }
    }
    if (upper != nullptr && lower <= last) {
      Largelcpvalue *found = searchlargelcp(lower, upper, i);
      if (found != nullptr) {
        virtualtree->llvback = found;
        virtualtree->llvforward = found;
        return found;
      }
    }
  }
  return nullptr;
}
