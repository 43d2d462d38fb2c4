// A selection bundle with all five entry points for the tests: it reports each call on standard
// output, keeps the matches of even length and hands back a final table of one match.
#include <cstdio>

#include "finalmatch.h"
#include "selection.h"

static Storematch finalrecord;
static ArrayStorematch finaltable;

extern "C" {

Sint selectmatchHeader(int argc, const char **argv, int callargc, const char **callargv) {
  printf("# header");
  for (int i = 0; i < argc; i++) {
    printf(" [%s]", argv[i]);
  }
  printf(" |");
  for (int i = 0; i < callargc; i++) {
    printf(" [%s]", callargv[i]);
  }
  printf("\n");
  return 0;
}

Sint selectmatchInit(Alphabet *alpha, Multiseq *database, Multiseq *query) {
  printf("# init alpha=%d database=%d query=%d\n", alpha != nullptr, database != nullptr,
         query != nullptr);
  return 0;
}

Sint selectmatch(Alphabet *alpha, Multiseq *database, Multiseq *query, Storematch *match) {
  (void)alpha;
  (void)database;
  (void)query;
  printf("# select length=%lu\n", match->length1);
  if (match->length1 % 2 == 0) {
    finalrecord = *match;
    return 1;
  }
  return 0;
}

Sint selectmatchWrap(Alphabet *alpha, Multiseq *database, Multiseq *query) {
  (void)alpha;
  (void)database;
  (void)query;
  printf("# wrap\n");
  return 0;
}

ArrayStorematch *selectmatchFinaltable(Alphabet *alpha, Multiseq *database, Multiseq *query) {
  (void)alpha;
  (void)database;
  (void)query;
  printf("# finaltable\n");
  finaltable.records = &finalrecord;
  finaltable.allocated = 1;
  finaltable.count = 1;
  return &finaltable;
}
}
