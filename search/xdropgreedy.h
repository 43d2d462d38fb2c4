// The greedy X-drop alignment with its fronts kept as a trace: the extension takes its best
// end, the alignment display traces the fronts back into edit operations.
#pragma once

#include <cstdint>

#include "foundation.h"

// A cell no path reaches; no value is ever derived from it by adding or subtracting.
constexpr Sint XDROPMINUSINFINITY = INT64_MIN;

// Front d: the furthest position in the first string on the diagonals low .. high (diagonal k
// holds the points (i, i - k)) with d differences, at values[first ..]; computed from the
// diagonals low+1 .. high-1 of front d-1. tvalue is the best score after this front minus X.
struct Greedyfront {
  Sint low;
  Sint high;
  Uint first;
  Sint tvalue;
};

constexpr Uint GREEDYINLINE = 256;

// The fronts of one greedy run and its best end. Short runs stay in the inline arrays; longer
// ones grow in accounted memory, released with the trace.
struct Greedytrace {
  Greedyfront inlinefronts[GREEDYINLINE];
  Sint inlinevalues[GREEDYINLINE];
  Greedyfront *fronts;
  Uint allocatedfronts;
  Uint numfronts;
  Sint *values;
  Uint allocatedvalues;
  Uint numvalues;
  Sint bestu;      // symbols of the first string at the best end
  Sint bestv;      // symbols of the second string at the best end
  Sint bestscore;
  Uint bestfront;  // number of differences at the best end
  // A point where both strings address the same symbol of one text was reached with a regular
  // symbol next: the text aligns onto itself there, and the slide was not run.
  bool selfaligned;

  Greedytrace();
  ~Greedytrace();
  Greedytrace(const Greedytrace &) = delete;
  Greedytrace &operator=(const Greedytrace &) = delete;
};

// Runs the greedy X-drop alignment of useq[i * step] (i < ulength) and vseq[j * step]
// (j < vlength) from their first symbols: scores +2 per match, -1 per mismatch, -2 per gap
// symbol; a wildcard never matches, a separator ends its string. With stopatsameaddress the
// slide stops where both strings address the same symbol of one text (selfaligned). Fills trace
// (its previous content is dropped).
void greedyxdrop(Greedytrace *trace, const Uchar *useq, Uint ulength, const Uchar *vseq,
                 Uint vlength, Sint step, Sint xdrop, bool stopatsameaddress);
