// Generic in-place quicksort without recursion, instantiated per element type and order.
#pragma once

#include <utility>

#include "foundation.h"

// Sorts first[0..last-first] (first and last both included; first must not lie after last) so
// that no element is less than one before it; less(a, b) is a strict weak order. The order of
// equal elements is not defined. Median of three; ranges of at most 10 elements are finished by
// insertion sort; the larger part waits on an explicit stack (accounted memory, grown by 128
// entries, released before return) while the smaller part is sorted, so at most about log2 n
// ranges wait.
template <typename T, typename Less>
void quicksortgeneric(T *first, T *last, Less less) {
  struct Range {
    T *first, *last;
  };
  constexpr Uint stackincrement = 128;
  Range *stack = nullptr;
  Uint stackalloc = 0, stacksize = 0;
  T *left = first, *right = last;
  for (;;) {
    const Uint width = static_cast<Uint>(right - left) + 1;
    if (width <= 10) {
      if (width == 2) {
        if (less(*right, *left)) std::swap(*left, *right);
      } else {
        for (T *p = left + 1; p <= right; p++) {
          for (T *q = p; q > left && less(*q, *(q - 1)); q--) std::swap(*q, *(q - 1));
        }
      }
      if (stacksize == 0) break;
      stacksize--;
      left = stack[stacksize].first;
      right = stack[stacksize].last;
      continue;
    }
    T *middle = left + (right - left) / 2;
    if (less(*middle, *left)) std::swap(*middle, *left);
    if (less(*right, *left)) std::swap(*right, *left);
    if (less(*right, *middle)) std::swap(*right, *middle);
    // *left <= *middle <= *right: they stop both scans.
    T *pivotplace = right - 1;
    std::swap(*middle, *pivotplace);
    const T pivot = *pivotplace;
    T *i = left, *j = pivotplace;
    for (;;) {
      do i++; while (less(*i, pivot));
      do j--; while (less(pivot, *j));
      if (i >= j) break;
      std::swap(*i, *j);
    }
    std::swap(*i, *pivotplace);
    // The two sides: [left, i-1] and [i+1, right]; both hold at least one element since
    // *left <= pivot <= *right keep i inside (left, right).
    Range smaller{left, i - 1}, larger{i + 1, right};
    if (i - left > right - i) std::swap(smaller, larger);
    if (stacksize == stackalloc) {
      stackalloc += stackincrement;
      stack = ALLOCSPACE(stack, Range, stackalloc);
    }
    stack[stacksize++] = larger;
    left = smaller.first;
    right = smaller.last;
  }
  FREESPACE(stack);
}
