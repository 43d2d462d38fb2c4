// A selection bundle whose final table is missing (NULL), which the host must refuse.
#include "finalmatch.h"
#include "selection.h"

extern "C" {

Sint selectmatch(Alphabet *alpha, Multiseq *database, Multiseq *query, Storematch *match) {
  (void)alpha;
  (void)database;
  (void)query;
  (void)match;
  return 1;
}

ArrayStorematch *selectmatchFinaltable(Alphabet *alpha, Multiseq *database, Multiseq *query) {
  (void)alpha;
  (void)database;
  (void)query;
  return nullptr;
}
}
