// Runs of consecutive suffix-array rows whose suffixes begin with one string: whether a row
// belongs to such a run, and where the run ends, found by galloping and bisecting.
//
// The suffixes beginning with a string occupy consecutive rows, so from a row known to belong
// to the run the last row of the run in one direction is found with about 2 log g membership
// tests for a run of g rows: a wide run costs little more than a narrow one, and neither lcp
// nor skip values are read.
#pragma once

#include "tablebounds.h"
#include "virtualtree.h"

// Whether the suffix of row begins with string[0 .. length-1], whose first skip symbols it is
// known to share. Codes are compared as they are: the string is to hold regular symbols only.
inline bool rowbeginswith(const Virtualtree *virtualtree, Uint row, const Uchar *string,
                          Uint length, Uint skip) {
  const Uint s = suffixat(virtualtree, row);
  if (virtualtree->multiseq.totallength - s < length) {
    return false;
  }
  const Uchar *suffix = virtualtree->multiseq.sequence + s;
  for (Uint j = skip; j < length; j++) {
    if (suffix[j] != string[j]) {
      return false;
    }
  }
  return true;
}

// The last row from row on, stepping by direction (+1 or -1) and not past limit, up to which
// every row satisfies inrun (row does); inrun(r) must hold for the rows of one run around row
// and fail beyond it. *tests is raised by the number of calls of inrun.
template <int direction, typename Inrun>
Uint runend(Uint row, Uint limit, Inrun inrun, Uint *tests) {
  auto distance = [](Uint from, Uint to) { return direction > 0 ? to - from : from - to; };
  auto beyond = [](Uint from, Uint steps) { return direction > 0 ? from + steps : from - steps; };
  Uint inside = row, step = 1;
  Uint outside;  // the nearest row beyond inside known not to be in the run
  while (true) {
    const Uint unknown = distance(inside, limit);
    if (unknown == 0) {
      return inside;
    }
    const Uint probe = beyond(inside, step < unknown ? step : unknown);
    (*tests)++;
    if (!inrun(probe)) {
      outside = probe;
      break;
    }
    inside = probe;
    step *= 2;
  }
  while (distance(inside, outside) > 1) {
    const Uint middle = beyond(inside, distance(inside, outside) / 2);
    (*tests)++;
    if (inrun(middle)) {
      inside = middle;
    } else {
      outside = middle;
    }
  }
  return inside;
}
