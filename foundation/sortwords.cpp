// Sorting of arrays of unsigned 64-bit words.
#include "quicksort.h"
#include "utilities.h"

void sortunsignedwords(Uint *first, Uint *last) {
  quicksortgeneric(first, last, [](Uint a, Uint b) { return a < b; });
}
