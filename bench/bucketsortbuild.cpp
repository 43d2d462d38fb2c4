// Benchmark driver: tolvexbuild with the bucket sort and multikey quicksort forced (the library
// switch Buildinfo.usebucketsort), so that its time and memory can be measured beside the
// default linear-time sort. Same command line and files as tolvexbuild.
#include "buildindex.h"
#include "utilities.h"
#include "virtualtree.h"

int main(int argc, const char **argv) {
  Virtualtree virtualtree;
  initvirtualtree(&virtualtree);
  const int retcode = buildindex(argc, argv, 1, &virtualtree, true, nullptr, true);
  if (retcode < 0) {
    return showprogramfailure(argv[0]);
  }
  if (freevirtualtree(&virtualtree) != 0 || placebuiltindexes() != 0) {
    return showprogramfailure(argv[0]);
  }
  return finishprogram(argv[0]);
}
