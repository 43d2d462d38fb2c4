// Opening the DNA index behind a six-frame index, and the frame check of the matcher's -s.
#include <cstring>
#include <string>

#include "virtualtree.h"

// Returns -1 for a bad suffix, -4 if mapping fails and -5 if the verbose listing fails. The tables
// are mapped with tis and des, plus ois only when withois is set.
Sint mapsixframeindex(Virtualtree *virtualtree, const char *indexname, bool withois,
                      Showverbose showverbose) {
  static const char sixframesuffix[] = ".6fr";
  // The length check demands at least one character before ".6fr", so "x.6fr" passes and ".6fr"
  // alone does not.
  if (strlen(indexname) < 5 || checkindexsuffix(indexname, sixframesuffix) != 0) {
    ERRORMSG("indexname \"%s\" does not have suffix \"%s\"", messagename(indexname).text,
             sixframesuffix);
    return -1;
  }
  // Strips the suffix, e.g. "genome.6fr" becomes "genome".
  std::string dnaindexname(indexname, strlen(indexname) - strlen(sixframesuffix));
  Uint demand = withois ? (TISTAB | OISTAB | DESTAB) : (TISTAB | DESTAB);
  if (mapvirtualtree(virtualtree, dnaindexname.c_str(), demand) != 0) {
    return -4;
  }
  if (showverbose != nullptr &&
      showvirtualtree(virtualtree, dnaindexname.c_str(), showverbose) != 0) {
    return -5;
  }
  return 0;
}

// Returns 0 for 0, 3, 9 and so on; 10 gives the error and -1.
Sint checkframemultiple(Uint value) {
  if (value % 3 != 0) {
    ERRORMSG("argument to option -s must be multiple of %lu", (Uint)3);
    return -1;
  }
  return 0;
}
