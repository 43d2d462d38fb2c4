// tolvexseqlist: lists the sequences of an index with their numbers, lengths and descriptions.
#include <cstdio>

#include "foundation.h"
#include "multiseq.h"
#include "utilities.h"
#include "virtualtree.h"

int main(int argc, char *argv[]) {
  if (argc != 2) {
    fprintf(stderr, "Usage: %s %s\n", argv[0], "indexname");
    return 1;
  }
  Virtualtree virtualtree;
  initvirtualtree(&virtualtree);
  if (mapvirtualtree(&virtualtree, argv[1], DESTAB | SSPTAB) != 0 ||
      showsequencelengths(&virtualtree.multiseq) != 0 || freevirtualtree(&virtualtree) != 0) {
    return showprogramfailure(argv[0]);
  }
  return finishprogram(argv[0]);
}
