// Distributions: count arrays indexed by value that grow on demand.
#pragma once

#include "foundation.h"

// The owner clears all three fields before the first count and releases counts with
// FREESPACE. Counters from 0 to used-1 that were never counted are 0.
struct Distribution {
  Uint *counts;    // accounted array of allocated counters, or NULL
  Uint allocated;  // number of counters in counts
  Uint used;       // one more than the greatest value counted so far; 0 before the first count
};

// Counts one event of value. When value is not below allocated, counts grows to value + 128
// counters (the new ones 0); allocation failure ends the program (allocspace).
void adddistribution(Distribution *dist, Uint value);
// Counts k events of value; nothing at all (not even growth) for k = 0.
void addmultipledistribution(Distribution *dist, Uint value, Uint k);
// Prints "# number of events: %lu\n" (the sum of all counters) on standard output and then,
// for every value below used with a non-zero counter in increasing order,
// "%lu: %lu (prob=%.4f,cumulative=%.4f)\n" on outfp (NULL: standard output).
void showdistribution(Genericfile *outfp, const Distribution *dist);
