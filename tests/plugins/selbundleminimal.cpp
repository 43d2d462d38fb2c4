// A selection bundle with only the required entry point: it keeps the matches longer than 30.
#include "finalmatch.h"
#include "selection.h"

extern "C" Sint selectmatch(Alphabet *alpha, Multiseq *database, Multiseq *query,
                            Storematch *match) {
  (void)alpha;
  (void)database;
  (void)query;
  return match->length1 > 30 ? 1 : 0;
}
