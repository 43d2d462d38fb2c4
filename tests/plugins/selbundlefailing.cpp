// A selection bundle whose selection function fails on every match of length 31 and whose
// initialisation or wrap-up fails when TOLVEX_FAIL_INIT or TOLVEX_FAIL_WRAP is set.
#include <cstdlib>

#include "finalmatch.h"
#include "selection.h"

extern "C" {

Sint selectmatchInit(Alphabet *, Multiseq *, Multiseq *) {
  return getenv("TOLVEX_FAIL_INIT") != nullptr ? -1 : 0;
}

Sint selectmatch(Alphabet *, Multiseq *, Multiseq *, Storematch *match) {
  return match->length1 == 31 ? -1 : 1;
}

Sint selectmatchWrap(Alphabet *, Multiseq *, Multiseq *) {
  return getenv("TOLVEX_FAIL_WRAP") != nullptr ? -1 : 0;
}
}
