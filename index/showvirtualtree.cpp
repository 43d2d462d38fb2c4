// Describes an opened index line by line through a verbose printer, and writes bucket codes as
// prefix strings.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "virtualtree.h"

namespace {

// Formats one line and hands it to the printer.
void printline(Showverbose showverbose, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

// The arguments are measured with vsnprintf on a va_copy first, because a va_list that one call
// has consumed cannot be read again. The second call then formats into a string of exactly that
// length. It passes size+1 because std::string keeps room for the terminating NUL, so nothing is
// cut off. A negative length (a formatting error) gives an empty line.
void printline(Showverbose showverbose, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  va_list copy;
  va_copy(copy, ap);
  int length = vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string line(length > 0 ? (size_t)length : 0, '\0');
  vsnprintf(line.data(), line.size() + 1, format, ap);
  va_end(ap);
  showverbose(line.c_str());
}

// Used by showvirtualtreecomments: each line goes to stdout prefixed with "# " and ending in a
// newline.
void showcommentline(const char *line) { printf("# %s\n", line); }

}  // namespace

// Always returns 0; with a NULL printer nothing is printed.
Sint showvirtualtree(Virtualtree *virtualtree, const char *indexname, Showverbose showverbose) {
  if (showverbose == nullptr) {
    return 0;
  }
  const Multiseq *multiseq = &virtualtree->multiseq;
  if (virtualtree->revcomplindex) {
    printline(showverbose, "index \"%s\" is reverse complement index", indexname);
  }
  if (virtualtree->sixframetable != 0) {
    printline(showverbose, "index \"%s\" is six frame index for translation table %lu",
              indexname, virtualtree->sixframetable);
  }
  // The symbol positions of a file run from the position after the previous file's end (its
  // separator) up to its own end.
  Uint start = 0;
  // Example: fileseparator {10, 25} gives file 0 the positions 0..9 (count 10) and file 1 the
  // positions 11..24 (count 14). A separator below start gives count 0 instead of a wrapped value.
  for (Uint f = 0; f < multiseq->numoffiles; f++) {
    Uint end = multiseq->fileseparator[f];
    Uint count = (end >= start) ? end - start : 0;
    const char *name = multiseq->fileinfo[f].filename;
    printline(showverbose, "file=%s %lu %lu", name == nullptr ? "" : name,
              multiseq->fileinfo[f].filelength, count);
    start = end + 1;
  }
  // The query part and one more position are not counted, e.g. totallength 100 and querylength 20
  // give 79.
  Uint databaselength = multiseq->totallength - multiseq->querylength - 1;
  if (multiseq->numofsequences > 1) {
    Uint separators = multiseq->numofsequences - 1;
    printline(showverbose, "databaselength=%lu (including %lu separator%s)", databaselength,
              separators, separators == 1 ? "" : "s");
    // The lengths need the separator positions, which a demand without tis and ssp leaves out.
    if (multiseq->separatorpos != nullptr) {
      Sequencelengthstats stats;
      getsequencelengthstats(multiseq, &stats);
      printline(showverbose, "sequence lengths: minimal=%lu, maximal=%lu, average=%.2f",
                stats.minlength, stats.maxlength, stats.averagelength);
    }
  } else {
    printline(showverbose, "databaselength=%lu", databaselength);
  }
  if (multiseq->numofqueryfiles > 0) {
    printline(showverbose, "querylength=%lu", multiseq->querylength);
  }
  if (virtualtree->alpha.mapsize != 0) {
    showalphabetmapping(&virtualtree->alpha, showverbose);
  }
  struct Tableline {
    Uint bit;
    const char *suffix;
  };
  const Tableline tables[] = {
      {TISTAB, "tis"},   {OISTAB, "ois"}, {BWTTAB, "bwt"}, {SUFTAB, "suf"},
      {LCPTAB, "lcp"},   {ISOTAB, "iso"}, {STITAB, "sti"}, {STI1TAB, "sti1"},
      {CLDTAB, "cld"},   {SKPTAB, "skp"}, {BCKTAB, "bck"}, {DESTAB, "des"},
      {SSPTAB, "ssp"},   {CFRTAB, "afx"}, {CRFTAB, "afx"}, {LSFTAB, "lsf"},
  };
  // A mapped table is reported as read, and the constructed state is checked only when the table
  // is not mapped. CFRTAB and CRFTAB both print "afx", so if both bits are set the same line
  // appears twice.
  for (const Tableline &table : tables) {
    if (virtualtree->mappedbits & table.bit) {
      printline(showverbose, "%s.%s read", indexname, table.suffix);
      // The .llv line appears only with large lcp values, while DESTAB always brings its .sds
      // companion.
      if (table.bit == LCPTAB && virtualtree->largelcpvalues > 0) {
        printline(showverbose, "%s.llv read", indexname);
      } else if (table.bit == DESTAB) {
        printline(showverbose, "%s.sds read", indexname);
      }
    } else if (virtualtree->constructedbits & table.bit) {
      printline(showverbose, "%stab constructed", table.suffix);
      if (table.bit == LCPTAB && virtualtree->largelcpvalues > 0) {
        printline(showverbose, "llvtab constructed");
      } else if (table.bit == DESTAB) {
        printline(showverbose, "sdstab constructed");
      }
    }
  }
  return 0;
}

Sint showvirtualtreecomments(Virtualtree *virtualtree, const char *indexname) {
  return showvirtualtree(virtualtree, indexname, showcommentline);
}

// Writes code as length base-`base` digits, filled from the right end. Example: code 6, base 4,
// length 3 gives 6%4=2 at index 2, 1%4=1 at index 1 and 0 at index 0, that is characters[0], [1],
// [2]. Digits beyond length are dropped.
void codetoprefixstring(void (*function)(const char *), Uint code, Uint base, Uint length,
                        const Uchar *characters) {
  std::string prefix(length, ' ');
  for (Uint i = length; i > 0; i--) {
    prefix[i - 1] = (char)characters[code % base];
    code /= base;
  }
  function(prefix.c_str());
}
