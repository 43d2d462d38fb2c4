// tolvexbuild: builds the index of sequence files (suffix array, lcp, Burrows-Wheeler, bucket
// and skip tables, project and alphabet files).
#include <cstring>

#include "buildindex.h"
#include "options.h"
#include "stagedfiles.h"
#include "utilities.h"
#include "virtualtree.h"

int main(int argc, const char **argv) {
  if (argc == 2 && strcmp(argv[1], "-version") == 0) {
    showprogramversion(stdout, "tolvexbuild");
    return checkstandardoutput(argv[0]);
  }
  Virtualtree virtualtree;
  initvirtualtree(&virtualtree);
  // The new index stays staged until everything this run writes on standard output is written:
  // output that fails (a full disk, a pipe whose reader has gone) leaves the old index.
  const int retcode = buildindex(argc, argv, 1, &virtualtree, true, showplainline);
  if (retcode == 1) {
    return freevirtualtree(&virtualtree) == 0 ? checkstandardoutput(argv[0]) : 1;
  }
  if (retcode < 0) {
    return showfailurebycode(retcode, argv[0]);
  }
  const Uint totallength = virtualtree.multiseq.totallength;
  if (freevirtualtree(&virtualtree) != 0) {
    discardstagedfiles();
    return showprogramfailure(argv[0]);
  }
  if (findoptioninargv("-v", argv, argc) >= 0) {
    showbuiltindexremovals(showplainline);
    const double peak = (double)getspacepeak();
    printf("overall space peak: main=%.2f MB (%.2f bytes/symbol), secondary=%.2f MB\n",
           peak / 1048575.0, totallength == 0 ? 0.0 : peak / (double)totallength,
           (double)getmmapspacepeak() / 1048575.0);
  }
  if (checkstandardoutput(argv[0]) != 0) {
    discardstagedfiles();
    return 1;
  }
  if (placebuiltindexes() != 0) {
    return showprogramfailure(argv[0]);
  }
  return finishprogram(argv[0]);
}
