// The matcher tolvex: maximal repeats, supermaximal repeats and matches of queries in an
// index, from the command line to the end-of-program checks.
#include <unistd.h>

#include <cstring>

#include "frontend.h"
#include "utilities.h"

int main(int argc, const char **argv) {
  if (argc == 2 && strcmp(argv[1], "-version") == 0) {
    showprogramversion(stdout, "tolvex");
    return checkstandardoutput(argv[0]);
  }
  // Match lines are written by the hundred million: a large buffer saves most write calls. A
  // terminal keeps its line buffering.
  static char outputbuffer[1 << 20];
  if (isatty(STDOUT_FILENO) == 0) {
    setvbuf(stdout, outputbuffer, _IOFBF, sizeof outputbuffer);
  }
  int showtimespace = checkonoff("TOLVEXSHOWTIMESPACE");
  if (showtimespace < 0) {
    return showprogramfailure(argv[0]);
  }
  const char *functionname = "NULL";
  Processmatchfunction processmatch = nullptr;
  if (showtimespace == 1) {
    initclock();
    functionname = "swallocmatch";
    processmatch = swallocmatch;
  }
  Virtualtree virtualtree, queryvirtualtree, sixframeofqueryvirtualtree, dnavirtualtree;
  initvirtualtree(&virtualtree);
  initvirtualtree(&queryvirtualtree);
  initvirtualtree(&sixframeofqueryvirtualtree);
  initvirtualtree(&dnavirtualtree);
  Sint rval = calltolvex(argc, argv, nullptr, nullptr, functionname, processmatch,
                         showverboseline, stdout, nullptr, &virtualtree, &queryvirtualtree,
                         &sixframeofqueryvirtualtree, &dnavirtualtree);
  if (rval < 0) {
    return showfailurebycode(rval, argv[0]);
  }
  if (rval == 0 && freevirtualtrees(&virtualtree, &queryvirtualtree,
                                    &sixframeofqueryvirtualtree, &dnavirtualtree) != 0) {
    return showprogramfailure(argv[0]);
  }
  if (showtimespace == 1) {
    printf("# TIME %s %.2f\n", argv[0], getelapsedseconds());
    printf("# SPACE %s %.2f\n", argv[0],
           (double)(getmmapspacepeak() + getspacepeak()) / 1048575.0);
  }
  return finishprogram(argv[0]);
}
