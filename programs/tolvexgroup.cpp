// tolvexgroup: clusters the matches of a match file by error rate, gap size or overlap into
// cluster files named from a prefix.
#include <cstring>
#include <new>

#include "frontend.h"
#include "matchfile.h"
#include "matchgroup.h"
#include "utilities.h"

int main(int argc, const char **argv) {
  if (argc == 2 && strcmp(argv[1], "-version") == 0) {
    showprogramversion(stdout, "tolvexgroup");
    return checkstandardoutput(argv[0]);
  }
  Clustercallinfo clustercallinfo;
  memset(&clustercallinfo, 0, sizeof clustercallinfo);
  Sint rval = parseclusteringoptions(0, &clustercallinfo, argv, argc);
  if (rval == 0 &&
      checkoutputpath(clustercallinfo.outprefix, Outputpath::prefix, "-outprefix") != 0) {
    rval = -1;
  }
  if (rval != 0) {
    freeclustercallinfo(&clustercallinfo);
    return rval == 1 ? checkstandardoutput(argv[0]) : showprogramfailure(argv[0]);
  }
  Matchfileinfo info;
  try {
    rval = determinematchtable(&info, clustercallinfo.matchfile, nullptr, true,
                               showverboseline);
    if (rval == 0) {
      rval = clusterallmatches(&clustercallinfo, info.outputinfo.database,
                               info.outputinfo.alpha, info.outputinfo.query, &info.matchtable,
                               info.argstext);
    }
  } catch (const std::bad_alloc &) {
    // The accounted memory reports its own failures; this is the rest (texts of the reader).
    ERRORMSG("out of memory while reading or clustering the matches of %s",
             messagename(clustercallinfo.matchfile).text);
    return showprogramfailure(argv[0]);
  }
  if (freematchtable(&info) != 0 && rval == 0) {
    rval = -1;
  }
  freeclustercallinfo(&clustercallinfo);
  if (rval != 0) {
    return showprogramfailure(argv[0]);
  }
  return finishprogram(argv[0]);
}
