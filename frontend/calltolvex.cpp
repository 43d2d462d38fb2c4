// The library entry of the matcher: one whole match search from an argument vector, with an
// optional process-match function of the caller that receives every final match.
#include <cstring>

#include "frontend.h"

// Prints one verbose line to standard output behind "# "; the chaining parser sets it as its
// printer for -v.
void showverboseline(const char *line) {
  printf("# %s\n", line);
}

// A process-match function that ignores all of its arguments and returns 0 for every match it
// receives.
Sint swallocmatch(void *userdata, Multiseq *database, Multiseq *query, Storematch *match) {
  (void)userdata;
  (void)database;
  (void)query;
  (void)match;
  return 0;
}

// Frees the four trees in the order given and stops at the first nonzero result, which it returns;
// the trees after that one are then left as they are.
Sint freevirtualtrees(Virtualtree *virtualtree, Virtualtree *queryvirtualtree,
                      Virtualtree *sixframeofqueryvirtualtree, Virtualtree *dnavirtualtree) {
  Virtualtree *const trees[] = {virtualtree, queryvirtualtree, sixframeofqueryvirtualtree,
                                dnavirtualtree};
  for (Virtualtree *tree : trees) {
    Sint rval = freevirtualtree(tree);
    if (rval != 0) {
      return rval;
    }
  }
  return 0;
}

// The space-peak line of a verbose run.
static void showspacepeaks(Showverbose showverbose, Uint totallength) {
  // Both peaks are shown in MB and per symbol; for example, a main peak of 2097150 bytes over
  // 1000000 symbols prints as 2.00 MB and 2.10 bytes/symbol.
  constexpr double megabyte = 1048575.0;
  const double mainpeak = (double)getspacepeak();
  const double secondarypeak = (double)getmmapspacepeak();
  // snprintf cuts the text to the 512 bytes of the buffer, so the line is always terminated.
  char line[512];
  snprintf(line, sizeof line,
           "overall space peak: main=%.2f MB (%.2f bytes/symbol), secondary=%.2f MB (%.2f "
           "bytes/symbol)",
           mainpeak / megabyte, mainpeak / (double)totallength, secondarypeak / megabyte,
           secondarypeak / (double)totallength);
  showverbose(line);
}

Sint calltolvex(int argc, const char **argv, void *userdata, Matchoptionscallback callback,
                const char *functionname, Processmatchfunction processmatch,
                Showverbose showverbose, FILE *outfp, Selectionbundle *selbundle,
                Virtualtree *virtualtree, Virtualtree *queryvirtualtree,
                Virtualtree *sixframeofqueryvirtualtree, Virtualtree *dnavirtualtree) {
  // A run without a function name is not supported and stops here.
  if (functionname == nullptr) {
    NOTSUPPOSED;
  }
  readpagesizelevel();
  Matchoptions matchoptions;
  Finalmatchinfo finalmatchinfo;
  // The final match information starts all zero before initprocmatch fills it.
  memset(&finalmatchinfo, 0, sizeof finalmatchinfo);
  // The options are released on every path, also when the run stops early.
  Sint rval = parsekx(1, argc, argv, showverbose, outfp, selbundle, &matchoptions);
  if (rval != 0) {
    freematchoptions(&matchoptions);
    // Maps the parser's result: -2 gives -1, any other negative value gives -2, and a positive one
    // gives 1, so the search never starts.
    return rval == -2 ? -1 : (rval < 0 ? -2 : 1);
  }
  // A plugin's start function is called only when its library handle is set; a failing motif start
  // gives -3 and a failing prefix-scan start gives -4.
  if (matchoptions.motifplugin.libraryhandle != nullptr &&
      matchoptions.motifplugin.functions[PLUGINSTART](&matchoptions.motifcontext) != 0) {
    freematchoptions(&matchoptions);
    return -3;
  }
  if (matchoptions.pfxscanplugin.libraryhandle != nullptr &&
      matchoptions.pfxscanplugin.functions[PLUGINSTART](&matchoptions.pfxscancontext) != 0) {
    freematchoptions(&matchoptions);
    return -4;
  }
  Virtualtree *queryinuse = nullptr;
  Uchar querywasmapped = 0;
  // The last argument tells initprocmatch whether the caller gave no process-match function; the
  // query tree in use and its mapping flag come back and go on to procmatch.
  if (initprocmatch(&matchoptions, &finalmatchinfo, virtualtree, queryvirtualtree,
                    sixframeofqueryvirtualtree, dnavirtualtree, &queryinuse,
                    &querywasmapped, processmatch == nullptr) != 0) {
    freematchoptions(&matchoptions);
    return -5;
  }
  // The callback receives the options after initialization and before the search.
  if (callback != nullptr) {
    callback(userdata, &matchoptions);
  }
  if (procmatch(&matchoptions, argc, argv, virtualtree, queryinuse, &finalmatchinfo,
                querywasmapped, functionname, userdata, processmatch) != 0) {
    freematchoptions(&matchoptions);
    return -6;
  }
  // The run wrote its output when the stream took every write.
  if (outfp != nullptr && flushwrittenstream(outfp) != 0) {
    freematchoptions(&matchoptions);
    return -8;
  }
  // The space-peak line uses the printer stored in the options, not the showverbose parameter.
  if (matchoptions.showverbose != nullptr) {
    showspacepeaks(matchoptions.showverbose, virtualtree->multiseq.totallength);
  }
  // A failure while releasing the options gives -7 after an otherwise complete run.
  if (freematchoptions(&matchoptions) != 0) {
    return -7;
  }
  return 0;
}
