// The index builder as a library operation: option parsing and checks, index name, input
// reading, prefix-length rules and the driver that hands over to the table builder.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "alphabet.h"
#include "buildindex.h"
#include "multiseq.h"
#include "numbertext.h"
#include "options.h"
#include "seqinput.h"
#include "stagedfiles.h"
#include "translation.h"
#include "virtualtree.h"

namespace {

// Option numbers; each is also the index of its entry in options[], which the checks below read
// directly (options[OPTALLOUT].isset), so this order and NUMOFBUILDOPTIONS, the size of that
// array, must stay in step.
enum {
  OPTDB, OPTQ, OPTSMAP, OPTDNA, OPTPROTEIN, OPTTRANSNUM, OPTINDEXNAME, OPTPL, OPTREV, OPTCPL,
  OPTTIS, OPTOIS, OPTSUF, OPTSTI1, OPTBWT, OPTBCK, OPTLCP, OPTSKP, OPTALLOUT, OPTMAXDEPTH,
  OPTV, OPTVERSION, OPTHELP, NUMOFBUILDOPTIONS
};

// Marks "-pl given without a number": readbuildinput gets it as barepl and buildindexwithflags
// replaces it by automaticprefixlength; an explicit "-pl 1024" is refused so that the two cannot
// be confused.
constexpr Uint AUTOMATICPREFIXLENGTH = 1024;
// Length of the -transnum help text; its buffer holds one more byte for the terminator.
constexpr Uint MAXTRANSNUMHELP = 1023;

// The table options: option number, description, suffix and demand bits.
struct Tableoption {
  // Option number of the enum, matched against procoption's result in the default case of the
  // parser.
  int optnum;
  const char *name;
  const char *description;
  const char *suffix;
  // Bits ORed into buildinfo->demand; -sti1 demands the lcp and bucket tables as well.
  Uint demand;
};

// Read in three places: to register the help lines, to fold a table option into the demand, and to
// refuse table options next to -allout.
const Tableoption tableoptions[] = {
    {OPTTIS, "-tis", "transformed input sequences", "tis", TISTAB},
    {OPTOIS, "-ois", "original input sequences", "ois", OISTAB},
    {OPTSUF, "-suf", "suffix array", "suf", SUFTAB},
    {OPTSTI1, "-sti1", "reduced inverse suffix array", "sti1", STI1TAB | LCPTAB | BCKTAB},
    {OPTBWT, "-bwt", "Burrows-Wheeler Transformation", "bwt", BWTTAB},
    {OPTBCK, "-bck", "bucket boundaries", "bck", BCKTAB},
    {OPTLCP, "-lcp", "longest common prefix lengths", "lcp", LCPTAB},
    {OPTSKP, "-skp", "skip values", "skp", SKPTAB},
};

// Lists ended by -1, given to showoptionsexcept for the help and, for the two variants, to
// checkillegaloptions: the plain builder hides -q, -rev, -cpl and -transnum; the first variant
// refuses -q, -rev, -transnum, -allout and every alphabet, prefix-length and table option; the
// second still takes -smap, -tis, -ois and -transnum.
const int32_t hiddennovariant[] = {OPTQ, OPTREV, OPTCPL, OPTTRANSNUM, -1};
const int32_t illegalfirstvariant[] = {OPTQ,   OPTREV,  OPTSMAP, OPTDNA, OPTPROTEIN, OPTPL,
                                       OPTTIS, OPTOIS,  OPTSUF,  OPTSTI1, OPTBWT,    OPTBCK,
                                       OPTLCP, OPTSKP,  OPTALLOUT, OPTTRANSNUM, -1};
const int32_t illegalsecondvariant[] = {OPTQ,   OPTREV, OPTDNA, OPTPROTEIN, OPTPL, OPTSUF,
                                        OPTSTI1, OPTBWT, OPTBCK, OPTLCP,    OPTSKP, OPTALLOUT,
                                        -1};

// The argument after argv[argnum] when there is one that is not an option, else nullptr.
const char *optionargument(int argnum, int argc, const char **argv) {
  // Looks one word ahead without consuming it: each case that takes the argument advances argnum
  // itself, so an option without argument leaves the next option word to the loop.
  if (argnum + 1 < argc && !isoptionword(argv[argnum + 1])) {
    return argv[argnum + 1];
  }
  return nullptr;
}

// The alphabet of a six-frame translation: the -smap file (the parser has made sure that a name
// follows the option), which needs a class of regular symbols besides the wildcard line, else
// the built-in protein alphabet. 0, or -1 with the message in the error buffer.
int readsixframealphabet(Alphabet *alpha, int argc, const char **argv) {
  // The index of "-smap" in argv, or a negative value when it is absent.
  const Sint smaparg = findoptioninargv("-smap", argv, argc);
  if (smaparg < 0) {
    assignproteinalphabet(alpha);
    return 0;
  }
  // Read without a bounds check, relying on parsebuildoptions having refused -smap without a
  // following name.
  const char *smapfile = argv[smaparg + 1];
  if (readsymbolmap(alpha, UNDEFSYMBOL, WILDCARD, smapfile) != 0) {
    return -1;
  }
  // mapsize counts the wildcard class, so a map with only the wildcard line has mapsize 1 and no
  // regular class.
  if (alpha->mapsize < 2) {
    ERRORMSG("symbol map %s has no class besides the wildcard line: the six-frame index needs "
             "at least one class of regular symbols", messagename(smapfile).text);
    return -1;
  }
  return 0;
}

void showverbosetext(Showverbose showverbose, const std::string &text) {
  // Verbose output is optional: without a printer the text is built and dropped.
  if (showverbose != nullptr) {
    showverbose(text.c_str());
  }
}

// A single file of text without a header, read without an alphabet, becomes the single
// sequence of the store: with a prefix length its bytes are mapped to the alphabet of the
// bytes present, else every byte is its own code (a regular symbol).
int makeunformattedmultiseq(bool barepl, bool plgiven, Multiseq *multiseq, Alphabet *alpha,
                            Uchar *text, Uint length) {
  // The store takes the text before any check, so on the -4 returns below the block is still found
  // in multiseq->sequence.
  multiseq->sequence = text;
  multiseq->totallength = length;
  multiseq->numofsequences = 1;
  multiseq->numofquerysequences = 0;
  // -pl without a number is refused here: no alphabet was given, and the message asks for an
  // explicit length.
  if (barepl) {
    ERRORMSG("option -pl requires positive integer as parameter since alphabet size is unknown");
    return -4;
  }
  if (plgiven) {
    alphabetoftext(alpha, text, length, UNDEFSYMBOL);
    // Codes 254 and 255 would be taken for a wildcard and a separator by the bucket sort.
    if (alpha->mapsize > WILDCARD) {
      ERRORMSG("text contains %lu different byte values, but option -pl allows at most %lu",
               alpha->mapsize, WILDCARD);
      return -4;
    }
    // Recodes the text in place; without -pl the bytes stay as they are and alpha is left
    // untouched.
    for (Uint i = 0; i < length; i++) {
      text[i] = (Uchar)alpha->symbolmap[text[i]];
    }
  }
  return 0;
}

// The separator positions, the special prefix and suffix and the original characters (which
// stay aligned with the codes) of a store whose codes were reversed.
void reversepositioninfo(Multiseq *multiseq) {
  // Reversal moves the leading special run to the end and the trailing one to the start, so the
  // two lengths trade places.
  std::swap(multiseq->lengthofspecialprefix, multiseq->lengthofspecialsuffix);
  if (multiseq->originalsequence != nullptr) {
    reverseinplace(multiseq->originalsequence, multiseq->totallength);
  }
  // k sequences have k-1 separators, in pos[0..k-2].
  const Uint k = multiseq->numofsequences;
  Uint *pos = multiseq->separatorpos;
  // Position p becomes n-1-p, which turns the ascending list into a descending one; the swap loop
  // then reverses it. Example: n=10, separators 3 and 7 become 6 and 2, then 2 and 6.
  for (Uint i = 0; i + 1 < k; i++) {
    pos[i] = multiseq->totallength - 1 - pos[i];
  }
  // j starts at the last separator; with k <= 2 the loop does not run, as zero or one separator
  // needs no reordering.
  for (Uint i = 0, j = k > 1 ? k - 2 : 0; i < j; i++, j--) {
    std::swap(pos[i], pos[j]);
  }
}

}  // namespace

// Counts codes above UNDEFSYMBOL as special: their total, the number of maximal runs and the
// lengths of the runs at the start and at the end. Example: codes a # # c # give 3 specials, 2
// ranges, prefix 0, suffix 1; a text of specials only has prefix and suffix n, an empty text all
// zeros.
void countspecialsymbols(Multiseq *multiseq) {
  const Uchar *codes = multiseq->sequence;
  const Uint n = multiseq->totallength;
  multiseq->specialcharacters = multiseq->specialranges = 0;
  // A range is counted at its first special, i.e. when the previous position was regular or there
  // was none.
  bool previousspecial = false;
  for (Uint i = 0; i < n; i++) {
    const bool special = codes[i] > UNDEFSYMBOL;
    if (special) {
      multiseq->specialcharacters++;
      if (!previousspecial) {
        multiseq->specialranges++;
      }
    }
    previousspecial = special;
  }
  Uint prefix = 0;
  while (prefix < n && codes[prefix] > UNDEFSYMBOL) {
    prefix++;
  }
  Uint suffix = 0;
  while (suffix < n && codes[n - 1 - suffix] > UNDEFSYMBOL) {
    suffix++;
  }
  multiseq->lengthofspecialprefix = prefix;
  multiseq->lengthofspecialsuffix = suffix;
}

// Aims at about d suffixes per bucket: floor(log(totallength/d) / log(numofchars)), at least 1.
// Example: numofchars 4, totallength 1,000,000, d 16 give size 62500, log4 of it is 7.97, so 7;
// one symbol, or a text no longer than numofchars*d, gives 1.
Uint recommendedprefixlength(Uint numofchars, Uint totallength, Uint d) {
  const double size = (double)totallength / (double)d;
  if (numofchars <= 1 || (double)numofchars >= size) {
    return 1;
  }
  const Uint prefixlength = (Uint)floor(log(size) / log((double)numofchars));
  return prefixlength == 0 ? 1 : prefixlength;
}

// The largest allowed length: floor of the logarithm to base numofchars of totallength/4, capped
// at 15. Example: 4 characters and 1,000,000 positions give size 250000 and 8. A single symbol
// gets 15, or 1 when the text has at most 4 positions.
Uint maximalprefixlength(Uint numofchars, Uint totallength) {
  // Without a regular symbol there are numofchars^prefixlength = 0 buckets for a positive
  // prefix length: only the sort without buckets remains.
  if (numofchars == 0) {
    return 0;
  }
  const double size = (double)totallength / 4.0;
  Uint maxlen;
  if ((double)numofchars >= size) {
    maxlen = 1;
  } else if (numofchars <= 1) {
    maxlen = 15;
  } else {
    maxlen = (Uint)floor(log(size) / log((double)numofchars));
  }
  maxlen = std::min(maxlen, (Uint)15);
  if (numofchars > 1) {
    // Keeps numofchars^maxlen below 2^60; e.g. 20 characters allow at most 13 (60 log 2 / log 20
    // is 13.9), while 4 characters are held by the cap of 15.
    const Uint codelimit =
        (Uint)floor(log((double)((((Uint)1) << 60) - 1)) / log((double)numofchars));
    maxlen = std::min(maxlen, codelimit);
  }
  return maxlen;
}

// The recommendation for d=16, never above the maximum; example: 4 characters and 1,000,000
// positions give min(7, 8) = 7. Without a regular symbol the maximum 0 wins over the
// recommendation 1.
Uint automaticprefixlength(Uint numofchars, Uint totallength) {
  return std::min(recommendedprefixlength(numofchars, totallength, 16),
                  maximalprefixlength(numofchars, totallength));
}

int checkprefixlength(Uint maxprefixlen, Uint prefixlength) {
  // A length equal to the maximum is accepted; only a larger one gets the message and -1.
  if (prefixlength > maxprefixlen) {
    ERRORMSG("prefix length %lu is too large, maximal prefix length for this input size and "
             "alphabet size is %lu",
             prefixlength, maxprefixlen);
    return -1;
  }
  return 0;
}

void showprefixlengthinfo(Showverbose showverbose, Uint maxprefixlen, Uint recommended) {
  if (showverbose != nullptr) {
    char line[256];
    // The text goes through one 256-byte buffer; snprintf cuts it there.
    snprintf(line, sizeof line,
             "for this input size and alphabet size, the maximal prefixlength\n(argument of "
             "option -pl) is %lu,\nthe recommended prefixlength is %lu",
             maxprefixlen, recommended);
    showverbose(line);
  }
}

// Parses argv into buildinfo, the file table of multiseq and the counts. Returns 0; 1 after
// -version or -help (the caller stops); -1 without any argument (usage); -2 for every option
// error. The two variants start from DNA, end with a demand of tis and ois only, consume -smap and
// -protein without recording them, and refuse their lists of options.
int parsebuildoptions(Uint *prefixlength, Uint *numoffiles, Uint *numofqueryfiles,
                      Multiseq *multiseq, Buildinfo *buildinfo, int argc, const char **argv,
                      Uchar writefiles, Showverbose showverbose, Uint *transnum,
                      bool firstvariant, bool secondvariant) {
  const bool variant = firstvariant || secondvariant;
  Optiondesc options[NUMOFBUILDOPTIONS];
  char tabhelp[sizeof tableoptions / sizeof tableoptions[0]][128];
  char transnumtext[MAXTRANSNUMHELP + 1];
  transnumhelp(MAXTRANSNUMHELP, transnumtext);
  initoptions(options, NUMOFBUILDOPTIONS);
  addoption(options, NUMOFBUILDOPTIONS, OPTDB, "-db", "specify database files (mandatory)");
  addoption(options, NUMOFBUILDOPTIONS, OPTQ, "-q", "specify query files");
  addoption(options, NUMOFBUILDOPTIONS, OPTSMAP, "-smap",
            "specify file containing a symbol mapping\nthis describes the grouping of "
            "symbols\npossibly set environment variable\nTOLVEXBUILDSMAPDIR to path\nwhere "
            "these files can be found");
  addoption(options, NUMOFBUILDOPTIONS, OPTDNA, "-dna", "input is DNA sequence");
  addoption(options, NUMOFBUILDOPTIONS, OPTPROTEIN, "-protein", "input is Protein sequence");
  addoption(options, NUMOFBUILDOPTIONS, OPTTRANSNUM, "-transnum", transnumtext);
  addoption(options, NUMOFBUILDOPTIONS, OPTINDEXNAME, "-indexname",
            "specify name for index to be generated");
  addoption(options, NUMOFBUILDOPTIONS, OPTPL, "-pl",
            "specify prefix length for bucket sort\nrecommendation: use without argument;\nthen "
            "a reasonable prefix length is automatically determined");
  addoption(options, NUMOFBUILDOPTIONS, OPTREV, "-rev", "use reverse input sequence");
  addoption(options, NUMOFBUILDOPTIONS, OPTCPL, "-cpl",
            "use reverse complement of the input sequence");
  for (Uint t = 0; t < sizeof tableoptions / sizeof tableoptions[0]; t++) {
    snprintf(tabhelp[t], sizeof tabhelp[t], "output %s (%stab) to file",
             tableoptions[t].description, tableoptions[t].suffix);
    addoption(options, NUMOFBUILDOPTIONS, (Uint)tableoptions[t].optnum, tableoptions[t].name,
              tabhelp[t]);
  }
  addoption(options, NUMOFBUILDOPTIONS, OPTALLOUT, "-allout", "output all index tables to files");
  addoption(options, NUMOFBUILDOPTIONS, OPTMAXDEPTH, "-maxdepth",
            "restrict the sorting to prefixes of the given length");
  addoption(options, NUMOFBUILDOPTIONS, OPTV, "-v", "verbose mode");
  addoption(options, NUMOFBUILDOPTIONS, OPTVERSION, "-version",
            "show the version of the Tolvex package");
  addoption(options, NUMOFBUILDOPTIONS, OPTHELP, "-help", "this option");

  // Zeroed before the first return, so the caller may read smapfile, the flags and indexname of a
  // failed parse in every case.
  memset(buildinfo, 0, sizeof *buildinfo);
  buildinfo->dna = variant ? 1 : 0;
  *numoffiles = *numofqueryfiles = 0;
  *prefixlength = 0;
  if (argc <= 1) {
    ERRORMSG("Usage: %s options indexname\n%s -help shows possible options",
             messagename(argv[0]).text, messagename(argv[0]).text);
    return -1;
  }
  const char **dbfiles = nullptr, **queryfiles = nullptr;
  Uint numofdbfiles = 0, numofqfiles = 0;
  bool withindexname = false;
  int argnum;
  // Options are read until the first word that is not an option; words taken as arguments are
  // skipped by advancing argnum inside the cases.
  for (argnum = 1; argnum < argc && isoptionword(argv[argnum]); argnum++) {
    if (strcmp(argv[argnum], "-prefix") == 0) {
      // The old spelling ends the process at once with EXIT_FAILURE instead of returning a code.
      fprintf(stderr, "%s: option -prefix has been renamed to %s\n", argv[0], "-indexname");
      exit(EXIT_FAILURE);
    }
    const Sint optnum = procoption(options, NUMOFBUILDOPTIONS, argv[argnum]);
    if (optnum < 0) {
      return -2;
    }
    const char *argument = optionargument(argnum, argc, argv);
    Sint value;
    switch (optnum) {
      case OPTDB:
      case OPTQ: {
        // Every following non-option word is a file name; files points into argv, and the names
        // are copied only after parsing. count may be 0, which for -db ends in the
        // mandatory-option error below.
        const char **files = argv + argnum + 1;
        Uint count = 0;
        while (argnum + 1 < argc && !isoptionword(argv[argnum + 1])) {
          argnum++;
          count++;
        }
        if (optnum == OPTDB) {
          dbfiles = files;
          numofdbfiles = count;
        } else {
          queryfiles = files;
          numofqfiles = count;
        }
        break;
      }
      case OPTSMAP:
        if (argument == nullptr) {
          ERRORMSG("missing argument to option %s", "-smap");
          return -2;
        }
        // In the variants the argument is consumed but not stored: the second variant reads the
        // map again from argv (readsixframealphabet), the first refuses -smap after the loop.
        if (!variant) {
          buildinfo->smapfile = DYNAMICSTRDUP(argument);
        }
        argnum++;
        break;
      case OPTTRANSNUM:
        if (!secondvariant) {
          ERRORMSG("illegal option \"%s\"", argv[argnum]);
          return -2;
        }
        // The number is refused also when it is the last word of the command line.
        if (argument == nullptr || argnum + 1 >= argc - 1) {
          ERRORMSG("missing argument to option %s", "-transnum");
          return -2;
        }
        if (!readsint(argument, &value) || value < 0) {
          ERRORMSG("argument \"%s\" of option %s must be %s number",
                   messagename(argument).text, "-transnum", "non-negative");
          return -2;
        }
        if (checktransnum((Uint)value) != 0) {
          return -2;
        }
        *transnum = (Uint)value;
        argnum++;
        break;
      case OPTINDEXNAME:
        if (argument == nullptr) {
          ERRORMSG("missing argument to option %s", "-indexname");
          return -2;
        }
        // Room is left for the suffix ".rcp", ".rev" or ".cpl".
        if (checkoutputname(argument, Outputpath::prefix, "-indexname") != 0 ||
            safestringcopy(buildinfo->indexname, argument, sizeof buildinfo->indexname - 4) !=
                0) {
          return -2;
        }
        withindexname = true;
        argnum++;
        break;
      case OPTPL:
        // "-pl" followed by an option word or by nothing is the automatic case, and argnum stays
        // so that the next word is read as an option.
        if (argument == nullptr) {
          *prefixlength = AUTOMATICPREFIXLENGTH;
        } else {
          if (!readsint(argument, &value) || value <= 0) {
            ERRORMSG("argument \"%s\" of option %s must be %s number",
                     messagename(argument).text, "-pl", "positive");
            return -2;
          }
          if ((Uint)value == AUTOMATICPREFIXLENGTH) {
            ERRORMSG("Illegal value %lu as argument to option %s", (Uint)value, "-pl");
            return -2;
          }
          *prefixlength = (Uint)value;
          argnum++;
        }
        break;
      case OPTMAXDEPTH:
        // A value of 0 (no number) stands for "as deep as the prefix length", resolved in
        // buildindexwithflags once that length is known.
        buildinfo->maxdepth.given = 1;
        if (argument == nullptr) {
          buildinfo->maxdepth.value = 0;
        } else {
          if (!readsint(argument, &value) || value <= 0) {
            ERRORMSG("argument \"%s\" of option %s must be positive number",
                     messagename(argument).text, "-maxdepth");
            return -2;
          }
          buildinfo->maxdepth.value = (Uint)value;
          argnum++;
        }
        break;
      case OPTREV:
        buildinfo->rev = 1;
        break;
      case OPTCPL:
        buildinfo->cpl = 1;
        break;
      case OPTDNA:
        buildinfo->dna = 1;
        break;
      case OPTPROTEIN:
        // In the variants -protein has no effect here, and checkillegaloptions refuses it after
        // the loop.
        if (!variant) {
          buildinfo->protein = 1;
        }
        break;
      case OPTV:
        // Only with -v does the build print: otherwise buildinfo->showverbose stays nullptr from
        // the memset.
        buildinfo->showverbose = showverbose;
        break;
      case OPTVERSION:
        // Returns before the remaining words are checked.
        return 1;
      case OPTHELP: {
        // checkonoff is negative for a value that is neither on nor off.
        const int latex = checkonoff("TOLVEXSHOWOPTIONINLATEX");
        if (latex < 0) {
          return -2;
        }
        if (latex == 1) {
          showoptionslatex(nullptr, argv[0], options, nullptr, NUMOFBUILDOPTIONS);
        } else {
          showoptionsexcept(nullptr, argv[0], options,
                            firstvariant    ? illegalfirstvariant
                            : secondvariant ? illegalsecondvariant
                                            : hiddennovariant,
                            NUMOFBUILDOPTIONS);
        }
        return 1;
      }
      default:
        // The table options, and -allout, which has no entry in tableoptions and is handled after
        // the loop.
        for (const Tableoption &table : tableoptions) {
          if (table.optnum == optnum) {
            buildinfo->demand |= table.demand;
          }
        }
        break;
    }
  }
  // A word left after the options, e.g. "x" in "-db a -pl 3 x" (3 is taken by -pl). The message
  // names the last word of argv.
  if (argnum < argc) {
    ERRORMSG("illegal additional argument \"%s\"", messagename(argv[argc - 1]).text);
    return -2;
  }
  if (variant) {
    if (checkillegaloptions(options, firstvariant ? illegalfirstvariant : illegalsecondvariant) !=
        0) {
      return -2;
    }
    // Set after the check, replacing whatever -tis or -ois added.
    buildinfo->demand = TISTAB | OISTAB;
  }
  // Read from options[].isset, i.e. the words given: the lcp bit that -sti1 adds to the demand
  // does not satisfy the need of -skp for -lcp.
  struct Requirement {
    int option, required;
  };
  static const Requirement requirements[] = {
      {OPTALLOUT, OPTPL}, {OPTSTI1, OPTPL}, {OPTBCK, OPTPL}, {OPTSKP, OPTLCP}, {OPTSKP, OPTSUF}};
  for (const Requirement &r : requirements) {
    if (options[r.option].isset && !options[r.required].isset) {
      ERRORMSG("option %s requires option %s", options[r.option].name,
               options[r.required].name);
      return -2;
    }
  }
  static const Requirement exclusions[] = {
      {OPTDNA, OPTSMAP}, {OPTDNA, OPTPROTEIN}, {OPTPROTEIN, OPTSMAP}};
  for (const Requirement &r : exclusions) {
    if (options[r.option].isset && options[r.required].isset) {
      ERRORMSG("option %s and option %s exclude each other", options[r.option].name,
               options[r.required].name);
      return -2;
    }
  }
  // -allout must stand alone among the table options and replaces the demand with ALLOUTTABMASK.
  if (options[OPTALLOUT].isset) {
    for (const Tableoption &table : tableoptions) {
      if (options[table.optnum].isset) {
        ERRORMSG("option %s cannot be combined with any other output option", "-allout");
        return -2;
      }
    }
    buildinfo->demand = ALLOUTTABMASK;
  }
  if (numofdbfiles == 0) {
    ERRORMSG("option %s is mandatory", "-db");
    return -2;
  }
  // Checked before the names are stored: fileinfo takes the database files first, then the query
  // files, at indexes 0..numoffiles-1.
  if (numofdbfiles + numofqfiles > MAXNUMOFFILES) {
    ERRORMSG("too many input files, maximum is %lu", MAXNUMOFFILES);
    return -2;
  }
  for (Uint i = 0; i < numofdbfiles; i++) {
    multiseq->fileinfo[i].filename = DYNAMICSTRDUP(dbfiles[i]);
  }
  for (Uint i = 0; i < numofqfiles; i++) {
    multiseq->fileinfo[numofdbfiles + i].filename = DYNAMICSTRDUP(queryfiles[i]);
  }
  *numoffiles = numofdbfiles + numofqfiles;
  *numofqueryfiles = numofqfiles;
  multiseq->numoffiles = *numoffiles;
  multiseq->numofqueryfiles = *numofqueryfiles;
  // An index is written only when writefiles is set and the demand holds an output table.
  const bool outputdemanded = writefiles && (buildinfo->demand & OUTPUTTABMASK);
  if (withindexname) {
    if (!variant && !outputdemanded) {
      ERRORMSG("option %s only allowed in connection with output option", "-indexname");
      return -2;
    }
    // Before any input is read: a build whose folder takes no new file would fail only after
    // reading and sorting everything.
    if (writefiles &&
        checkoutputpath(buildinfo->indexname, Outputpath::prefix, "-indexname") != 0) {
      return -2;
    }
  } else if (outputdemanded) {
    // Without -indexname the name is the base name of the single input file; query files count in
    // numoffiles, so any of them also requires -indexname.
    if (*numoffiles > 1) {
      ERRORMSG("option %s required for multiple input files", "-indexname");
      return -2;
    }
    // The base name is freed with free() right after the copy.
    char *basename = kx_getbasename(multiseq->fileinfo[0].filename);
    const int retcode =
        safestringcopy(buildinfo->indexname, basename, sizeof buildinfo->indexname - 4);
    free(basename);
    if (retcode != 0) {
      return -2;
    }
  }
  // Example: -indexname idx with -rev and -cpl gives "idx.rcp"; the 4 bytes the copies above kept
  // free take the suffix. An empty name (nothing written) gets none.
  if (buildinfo->indexname[0] != '\0') {
    const char *suffix = buildinfo->rev && buildinfo->cpl ? ".rcp"
                         : buildinfo->rev                 ? ".rev"
                         : buildinfo->cpl                 ? ".cpl"
                                                          : "";
    strcat(buildinfo->indexname, suffix);
  }
  buildinfo->writefiles = writefiles;
  return 0;
}

// Reads the input into multiseq and converts it to codes. Returns 0, or -2 for several files
// without an alphabet, -3 for unreadable input, -4 from makeunformattedmultiseq, -5 for a format
// without alphabet or a failed conversion, -6 for empty sequences, -8 or -9 when complementing
// fails.
int readbuildinput(bool alphabetgiven, bool keepois, bool rev, bool cpl, bool barepl,
                   bool plgiven, Multiseq *multiseq, bool keepdescriptions, Alphabet *alpha,
                   Showverbose showverbose) {
  Uchar *text;
  Uint length = 0;
  const char *firstname = multiseq->fileinfo[0].filename;
  if (multiseq->numoffiles == 1) {
    // A single file is read whole: decompressed into memory when its name marks it as gzip, else
    // mapped.
    const bool gzipped = isgzipfilename(firstname);
    showverbosetext(showverbose, std::string("reading") + (gzipped ? " gzipped " : " ") +
                                     "file \"" + firstname + "\"");
    if (gzipped) {
      text = readgzipfile(firstname, &length);
    } else {
      text = static_cast<Uchar *>(CREATEMEMORYMAP(firstname, true, &length));
    }
    if (text == nullptr) {
      return -3;
    }
    multiseq->fileinfo[0].filelength = length;
  } else {
    if (!alphabetgiven) {
      ERRORMSG("multiple input files require one of the options -smap, -dna, or -protein");
      return -2;
    }
    text = concatmanyfiles(showverbose, multiseq->numoffiles, multiseq->fileinfo,
                           multiseq->fileseparator, &length);
    if (text == nullptr) {
      return -3;
    }
  }
  // From here on the store owns the text (a mapping or an accounted block).
  multiseq->sequence = text;
  // Without an alphabet a single file of text without a header is indexed byte for byte; with
  // one it is a sequence named by the file, as among several files.
  if (multiseq->numoffiles == 1 && !alphabetgiven && isheaderlesstext(text, length)) {
    const int retcode = makeunformattedmultiseq(barepl, plgiven, multiseq, alpha, text, length);
    if (retcode != 0) {
      return retcode;
    }
  } else {
    // Set for the concatenated case; the single-file branch replaces it by the result of
    // fastaofsinglefile.
    Sint fastalength = (Sint)length;  // several files are concatenated to Fasta text
    if (multiseq->numoffiles == 1) {
      // fastaofsinglefile may replace the block through &text, so sequence is updated before the
      // error test to keep the store holding the current block.
      fastalength = fastaofsinglefile(&multiseq->fileinfo[0], &text, length);
      multiseq->sequence = text;
      if (fastalength < 0) {
        return -3;
      }
    }
    // Reached without an alphabet only by a single file that has a header, since several files
    // were checked above.
    if (!alphabetgiven) {
      ERRORMSG("fasta, EMBL, and GenBank format requires one of the options -smap, -dna, or "
               "-protein");
      return -5;
    }
    // The original characters are taken from the Fasta text before makemultiseqfromtext turns it
    // into the store, into a block of fastalength bytes.
    if (keepois) {
      multiseq->originalsequence = ALLOCSPACE(nullptr, Uchar, fastalength);
      extractoriginalsequence(multiseq->originalsequence, text, (Uint)fastalength);
    }
    if (makemultiseqfromtext(alpha, keepdescriptions, multiseq, text, (Uint)fastalength) != 0) {
      return -5;
    }
  }
  // Zero positions after conversion are refused, whatever the number of files.
  if (multiseq->totallength == 0) {
    ERRORMSG("input sequences are all empty");
    return -6;
  }
  // Only reversal moves positions, so reversepositioninfo follows the reverse and the reverse
  // complement but not the plain complement.
  if (rev && cpl) {
    showverbosetext(showverbose, "reverse complement sequence");
    if (reversecomplementinplace(multiseq->sequence, multiseq->totallength) != 0) {
      return -8;
    }
    reversepositioninfo(multiseq);
  } else if (rev) {
    showverbosetext(showverbose, "reverse sequence");
    reverseinplace(multiseq->sequence, multiseq->totallength);
    reversepositioninfo(multiseq);
  } else if (cpl) {
    showverbosetext(showverbose, "complement sequence");
    if (complementinplace(multiseq->sequence, multiseq->totallength) != 0) {
      return -9;
    }
  }
  return 0;
}

// Drives a build: parse, lock names, alphabet, input, prefix length, table construction; each step
// runs only while retcode is 0, so the release at the end is reached on every path. Returns 0; 1
// after -version or -help; -1 usage, or -maxdepth without number and without -pl; -2 options; -3
// alphabet; -4 input; -5 lock; -6 table build; -7 depth below the prefix length.
int buildindexwithflags(bool firstvariant, bool secondvariant, int argc, const char **argv,
                        Uchar writefiles, Virtualtree *virtualtree, bool keepdescriptions,
                        Showverbose showverbose, Uint *transnum, Alphabet *sixframealpha,
                        bool usebucketsort) {
  Buildinfo buildinfo;
  Uint prefixlength, numoffiles, numofqueryfiles;
  const int parsed =
      parsebuildoptions(&prefixlength, &numoffiles, &numofqueryfiles, &virtualtree->multiseq,
                        &buildinfo, argc, argv, writefiles, showverbose, transnum, firstvariant,
                        secondvariant);
  int retcode = 0;
  if (parsed == 1) {
    retcode = 1;
  } else if (parsed < 0) {
    // A parse result of -1 stays the usage code; any other negative result becomes -2.
    retcode = parsed == -1 ? -1 : -2;
  }
  // Set even when parsing failed, on the zeroed record.
  buildinfo.usebucketsort = usebucketsort ? 1 : 0;
  buildinfo.keepstaged = 1;
  // In the variants dna is preset to 1, so they always count as having an alphabet.
  const bool alphabetgiven =
      buildinfo.smapfile != nullptr || buildinfo.dna || buildinfo.protein;
  // One build at a time writes an index name: the names this build will write are locked
  // before anything is read (tolvexframes writes the translated index too).
  const bool writesindex = retcode == 0 && writefiles && buildinfo.indexname[0] != '\0';
  if (writesindex) {
    std::vector<std::string> names = {buildinfo.indexname};
    if (secondvariant) {
      char sixframename[sizeof buildinfo.indexname];
      // The second variant also locks "<-indexname>.6fr", read back from argv. On success all
      // names stay locked; only a failed build releases them at the end.
      if (sixframeindexname(sixframename, argc, argv) != 0) {
        retcode = -2;
      } else {
        names.emplace_back(sixframename);
      }
    }
    if (retcode == 0 && lockindexnames(names) != 0) {
      retcode = -5;
    }
  }
  if (retcode == 0) {
    // With alphafromal1 set, numofcharsvirtualtree takes one from mapsize for the wildcard class.
    virtualtree->alphafromal1 = alphabetgiven ? 1 : 0;
    if (alphabetgiven &&
        selectalphabet(&virtualtree->alpha, buildinfo.smapfile, buildinfo.dna,
                       buildinfo.protein) != 0) {
      retcode = -3;
    } else if (alphabetgiven && prefixlength != 0 &&
               numofcharsvirtualtree(virtualtree) == 0) {
      // Bucket codes are numbers over the regular symbols; a map whose only class line is the
      // wildcard line (or that has none) maps every symbol to a wildcard and has no bucket.
      ERRORMSG("symbol map %s has no class besides the wildcard line: option -pl needs at "
               "least one class of regular symbols",
               messagename(buildinfo.smapfile).text);
      retcode = -3;
    } else if (secondvariant && readsixframealphabet(sixframealpha, argc, argv) != 0) {
      retcode = -3;
    }
  }
  if (retcode == 0 &&
      readbuildinput(alphabetgiven, (buildinfo.demand & OISTAB) != 0, buildinfo.rev,
                     buildinfo.cpl, prefixlength == AUTOMATICPREFIXLENGTH, prefixlength != 0,
                     &virtualtree->multiseq, keepdescriptions, &virtualtree->alpha,
                     buildinfo.showverbose) != 0) {
    retcode = -4;
  }
  if (retcode == 0) {
    // Read after the input because unformatted text gets its alphabet from its own bytes.
    buildinfo.numofchars = numofcharsvirtualtree(virtualtree);
    if (prefixlength == AUTOMATICPREFIXLENGTH) {
      // Example: 4 characters and 1,000,000 positions give 7; with -maxdepth 5 it becomes 5, so
      // the depth check below passes.
      prefixlength =
          automaticprefixlength(buildinfo.numofchars, virtualtree->multiseq.totallength);
      // A chosen length must suit a given depth: the buckets never sort deeper than it.
      if (buildinfo.maxdepth.given && buildinfo.maxdepth.value > 0) {
        prefixlength = std::min(prefixlength, buildinfo.maxdepth.value);
      }
    }
    if (buildinfo.maxdepth.given) {
      // Without a number, -maxdepth takes the prefix length; with neither it is refused, though
      // the value is still set to 0.
      if (buildinfo.maxdepth.value == 0) {
        if (prefixlength == 0) {
          ERRORMSG("if option maxdepth is used without an argument, then option prefixlength "
                   "is required");
          retcode = -1;
        }
        buildinfo.maxdepth.value = prefixlength;
      } else if (buildinfo.maxdepth.value < prefixlength) {
        ERRORMSG("maxdepth = %lu < %lu = prefixlength", buildinfo.maxdepth.value, prefixlength);
        retcode = -7;
      }
    }
  }
  if (retcode == 0) {
    // The table builder reads the prefix length from the record.
    virtualtree->prefixlength = prefixlength;
    if (buildindextables(&buildinfo, virtualtree) != 0) {
      retcode = -6;
    }
  }
  // Locks were taken only when writesindex; a failure after that releases them.
  if (writesindex && retcode != 0) {
    unlockstagingnames();
  }
  // smapfile is the copy made by DYNAMICSTRDUP while parsing, or nullptr when -smap was not
  // recorded.
  FREESPACE(buildinfo.smapfile);
  return retcode;
}

// Builds "<-indexname argument>.6fr" in indexname, which must hold TOLVEXPATHMAX + 1 bytes: the
// copy keeps 4 bytes free for the suffix. 0, or -1 when getindexnameoption fails or the copy does
// not fit; the name it returned is freed on both paths after the copy.
int sixframeindexname(char *indexname, int argc, const char **argv) {
  char *name = nullptr;
  if (getindexnameoption(&name, argv, argc) != 0) {
    return -1;
  }
  const int retcode = safestringcopy(indexname, name, TOLVEXPATHMAX + 1 - 4);
  FREESPACE(name);
  if (retcode != 0) {
    return -1;
  }
  strcat(indexname, ".6fr");
  return 0;
}

// The plain builder: neither variant, no -transnum target and no six-frame alphabet, so -transnum
// is refused and the variant-only options are hidden from its help.
int buildindex(int argc, const char **argv, Uchar writefiles, Virtualtree *virtualtree,
               bool keepdescriptions, Showverbose showverbose, bool usebucketsort) {
  return buildindexwithflags(false, false, argc, argv, writefiles, virtualtree,
                             keepdescriptions, showverbose, nullptr, nullptr, usebucketsort);
}
