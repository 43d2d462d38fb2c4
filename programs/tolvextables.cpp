// tolvextables: prints chosen tables of an index as a LaTeX document.
#include <cstdio>
#include <cstring>

#include "foundation.h"
#include "latextables.h"
#include "options.h"
#include "utilities.h"
#include "virtualtree.h"

namespace {

// The options in the order of the help text.
enum {
  OPTSUFFIXES,
  OPTTIS,
  OPTOIS,
  OPTSUF,
  OPTSTI1,
  OPTBWT,
  OPTBCK,
  OPTBCKHZ,
  OPTLCP,
  OPTSKP,
  OPTISO,
  OPTCFR,
  OPTCRF,
  OPTLSF,
  OPTSTI,
  OPTCLD,
  OPTVERSION,
  OPTHELP,
  NUMOFOPTIONS
};

// The horizontal bucket layout is kept in a bit that names no table.
constexpr Uint HORIZONTALBCK = (Uint)1 << 63;
// -s needs the codes, the suffix array and the lcp values.
constexpr Uint SUFFIXDEMAND = TISTAB | SUFTAB | LCPTAB;

struct Tableoption {
  Uint number;
  const char *name;
  const char *description;
  Uint demand;
};

const Tableoption tableoptions[] = {
    {OPTSUFFIXES, "-s", "output suffixes", 0},
    {OPTTIS, "-tis", "output tistab", TISTAB},
    {OPTOIS, "-ois", "output oistab", OISTAB},
    {OPTSUF, "-suf", "output suftab", SUFTAB},
    {OPTSTI1, "-sti1", "output small inverse suftab", STI1TAB},
    {OPTBWT, "-bwt", "output bwttab", BWTTAB},
    {OPTBCK, "-bck", "output bcktab in vertical mode", BCKTAB},
    {OPTBCKHZ, "-bckhz", "output bcktab in horizontal mode", BCKTAB | HORIZONTALBCK},
    {OPTLCP, "-lcp", "output lcptab", LCPTAB},
    {OPTSKP, "-skp", "output skptab", SKPTAB},
    {OPTISO, "-iso", "output isotab", ISOTAB},
    {OPTCFR, "-cfr", "output cfrtab", CFRTAB},
    {OPTCRF, "-crf", "output crftab", CRFTAB},
    {OPTLSF, "-lsf", "output lsftab", LSFTAB},
    {OPTSTI, "-sti", "output inverse suftab", STITAB},
    {OPTCLD, "-cld", "output cldtab", CLDTAB},
    {OPTVERSION, "-version", "show the version of the Tolvex package", 0},
    {OPTHELP, "-help", "this option", 0},
};

// Parses the options. 1: help or version ended the run; 0: *demand, *showsuffixes and
// *argnum (the index name's position) are set; -1: an error with the message in the buffer.
int parsetablesoptions(Uint *demand, bool *showsuffixes, int *argnum, int argc, char *argv[]) {
  Optiondesc options[NUMOFOPTIONS];
  initoptions(options, (Uint)NUMOFOPTIONS);
  for (const Tableoption &option : tableoptions) {
    if (addoption(options, (Uint)NUMOFOPTIONS, option.number, option.name,
                  option.description) != 0) {
      return -1;
    }
  }
  *demand = 0;
  *showsuffixes = false;
  int i;
  for (i = 1; i < argc && isoptionword(argv[i]); i++) {
    Sint optval = procoption(options, (Uint)NUMOFOPTIONS, argv[i]);
    if (optval < 0) {
      return -1;
    }
    if (optval == OPTVERSION) {
      return 1;
    }
    if (optval == OPTHELP) {
      showoptions(stdout, argv[0], options, (Uint)NUMOFOPTIONS);
      return 1;
    }
    if (optval == OPTSUFFIXES) {
      *showsuffixes = true;
    }
    *demand |= tableoptions[optval].demand;
  }
  if (i >= argc) {
    ERRORMSG("missing indexname");
    return -1;
  }
  if (i < argc - 1) {
    ERRORMSG("superfluous file argument \"%s\"", messagename(argv[argc - 1]).text);
    return -1;
  }
  *argnum = i;
  return 0;
}

}  // namespace

int main(int argc, char *argv[]) {
  if (argc == 2 && strcmp(argv[1], "-version") == 0) {
    showprogramversion(stdout, "tolvextables");
    return checkstandardoutput(argv[0]);
  }
  if (argc == 1) {
    fprintf(stderr, "Usage: %s options indexname\n%s -help shows possible options\n", argv[0],
            argv[0]);
    return 1;
  }
  Uint demand = 0;
  bool showsuffixes = false;
  int argnum = 0;
  int retcode = parsetablesoptions(&demand, &showsuffixes, &argnum, argc, argv);
  if (retcode == 1) {
    return checkstandardoutput(argv[0]);
  }
  static char indexname[TOLVEXPATHMAX];
  Virtualtree virtualtree;
  initvirtualtree(&virtualtree);
  bool horizontal = (demand & HORIZONTALBCK) != 0;
  Uint tabledemand = demand & ALLTABLESDEMAND;
  // The suffix column reads codes, suffixes and lcp values; the Burrows-Wheeler column shows
  // the symbol before each suffix, read from the codes and the suffix array.
  Uint mapdemand = tabledemand | (showsuffixes ? SUFFIXDEMAND : 0) |
                   ((tabledemand & BWTTAB) ? (TISTAB | SUFTAB) : 0);
  if (retcode != 0 || safestringcopy(indexname, argv[argnum], TOLVEXPATHMAX) != 0 ||
      mapvirtualtree(&virtualtree, indexname, mapdemand) != 0 ||
      showvirtualtreelatex(tabledemand, horizontal, showsuffixes, &virtualtree) != 0 ||
      freevirtualtree(&virtualtree) != 0) {
    return showprogramfailure(argv[0]);
  }
  return finishprogram(argv[0]);
}
