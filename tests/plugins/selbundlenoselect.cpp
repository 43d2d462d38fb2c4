// A shared object that lacks the required entry point selectmatch of a selection bundle.
#include "selection.h"

extern "C" Sint selectmatchInit(Alphabet *alpha, Multiseq *database, Multiseq *query) {
  (void)alpha;
  (void)database;
  (void)query;
  return 0;
}
