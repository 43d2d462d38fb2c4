// tolvexframes: builds the index of DNA sequence files and the index of their six-frame
// translation (indexname.6fr).
#include <cstring>

#include "alphabet.h"
#include "buildindex.h"
#include "options.h"
#include "stagedfiles.h"
#include "translation.h"
#include "utilities.h"
#include "virtualtree.h"

namespace {

// Builds the protein index of the six-frame translation of the DNA index's sequences, whose
// alphabet the DNA build has read, and leaves its files staged. Releases the DNA index. 0, or
// -1 with the message in the error buffer.
int buildsixframeindex(Virtualtree *dnaindex, Virtualtree *proteinindex, char **smapfile,
                       int argc, const char **argv, Uint transnum, Showverbose showverbose) {
  // The option parser has made sure that a name follows -smap; its text becomes the al1 file.
  const Sint smaparg = findoptioninargv("-smap", argv, argc);
  if (smaparg >= 0) {
    *smapfile = DYNAMICSTRDUP(argv[smaparg + 1]);
  }
  if (makesixframemultiseq(transnum, true, &proteinindex->multiseq, &dnaindex->multiseq,
                           &proteinindex->alpha) != 0) {
    return -1;
  }
  countspecialsymbols(&proteinindex->multiseq);
  if (freevirtualtree(dnaindex) != 0) {
    return -1;
  }
  Buildinfo buildinfo;
  memset(&buildinfo, 0, sizeof buildinfo);
  if (sixframeindexname(buildinfo.indexname, argc, argv) != 0) {
    return -1;
  }
  buildinfo.writefiles = 1;
  buildinfo.demand = TISTAB | OISTAB | BWTTAB | SUFTAB | LCPTAB;
  buildinfo.transtable = transnum;
  buildinfo.numofchars = proteinindex->alpha.mapsize - 1;
  buildinfo.smapfile = *smapfile;
  buildinfo.protein = *smapfile == nullptr ? 1 : 0;
  buildinfo.showverbose = showverbose;
  buildinfo.keepstaged = 1;
  proteinindex->alphafromal1 = 1;
  proteinindex->prefixlength =
      automaticprefixlength(buildinfo.numofchars, proteinindex->multiseq.totallength);
  return buildindextables(&buildinfo, proteinindex) == 0 ? 0 : -1;
}

}  // namespace

int main(int argc, const char **argv) {
  const Showverbose showverbose =
      findoptioninargv("-v", argv, argc) >= 0 ? showplainline : nullptr;
  Virtualtree dnaindex, proteinindex;
  initvirtualtree(&dnaindex);
  initvirtualtree(&proteinindex);
  Uint transnum = 1;
  // The DNA index stays staged: the pair replaces an old pair only as a whole, once everything
  // this run writes on standard output is written, and a failure or an interrupt on the way
  // leaves the old pair as it was. The driver holds the build locks of both names.
  const int retcode = buildindexwithflags(false, true, argc, argv, 1, &dnaindex, true,
                                          showverbose, &transnum, &proteinindex.alpha);
  if (retcode == 1) {
    return freevirtualtree(&dnaindex) == 0 ? checkstandardoutput(argv[0]) : 1;
  }
  if (retcode < 0) {
    return showfailurebycode(retcode, argv[0]);
  }
  char *smapfile = nullptr;
  if (buildsixframeindex(&dnaindex, &proteinindex, &smapfile, argc, argv, transnum,
                         showverbose) != 0 ||
      freevirtualtree(&proteinindex) != 0) {
    discardstagedfiles();
    return showprogramfailure(argv[0]);
  }
  FREESPACE(smapfile);
  if (showverbose != nullptr) {
    showbuiltindexremovals(showverbose);
    printf("# overall space peak: main=%.2f MB,  secondary=%.2f MB\n",
           (double)getspacepeak() / 1048575.0, (double)getmmapspacepeak() / 1048575.0);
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
