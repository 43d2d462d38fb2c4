// The options of the chaining post-processing (-pp chain): the chain kind and its parameters,
// the weight factor, the gap limit, the output prefix and the threading of chains.
#include <cstdio>
#include <cstring>

#include "chain.h"
#include "frontend.h"
#include "options.h"

namespace {

// Indices into the option table; addoption places each option by its index, so the order here need
// not match the order of registration, and NUMOFCHAINOPTIONS sizes the table.
enum {
  OPTCHAINGLOBAL = 0, OPTCHAINLOCAL, OPTCHAINWF, OPTCHAINMAXGAP, OPTCHAINOUTPREFIX,
  OPTCHAINWITHINBORDERS, OPTCHAINTHREAD, OPTCHAINSILENT, OPTCHAINVERBOSE, OPTCHAINVERSION,
  OPTCHAINHELP, NUMOFCHAINOPTIONS
};

// Size of each help buffer; snprintf truncates a longer help text instead of overflowing.
constexpr Uint CHAINHELPSIZE = 512;

// Reads the keyword-value pairs after -thread; false after a message.
bool parsethreadarguments(Chaincallinfo *info, const char **argv, int argc, int *argi) {
  // Consumes keyword-value pairs for as long as isargumentat accepts the next word; afterwards
  // *argi points at the last word consumed, so the caller's loop increment moves past it.
  static const char *const threadname = "-thread";
  while (isargumentat(argc, argv, *argi + 1)) {
    const char *keyword = argv[*argi + 1];
    Uint *target;
    bool percentage;
    if (strcmp(keyword, "minlen1") == 0 || strcmp(keyword, "minlen2") == 0) {
      // Index 6 is the digit in "minlen1" and "minlen2", and index 8 is the digit in "maxerror1"
      // and "maxerror2", which selects the first or the second field.
      target = keyword[6] == '1' ? &info->minlen1 : &info->minlen2;
      percentage = false;
    } else if (strcmp(keyword, "maxerror1") == 0 || strcmp(keyword, "maxerror2") == 0) {
      target = keyword[8] == '1' ? &info->maxerror1 : &info->maxerror2;
      percentage = true;
    } else {
      ERRORMSG("illegal identifier \"%s\" for option \"%s\"", messagename(keyword).text,
               threadname);
      return false;
    }
    // A nonzero field counts as already set; this relies on parsechaincall zeroing info first.
    if (*target != 0) {
      ERRORMSG("%s-parameter of option %s already set %lu", keyword, threadname, *target);
      return false;
    }
    if (!isargumentat(argc, argv, *argi + 2)) {
      ERRORMSG("missing argument to option %s", threadname);
      return false;
    }
    const char *word = argv[*argi + 2];
    Sint value;
    // A length must be at least 1 and an error rate at least 0; for example, "maxerror1 101"
    // passes this check and is refused just below as out of range.
    if (!readsint(word, &value) || value < (percentage ? 0 : 1)) {
      ERRORMSG("argument \"%s\" of option %s must be %s number", messagename(word).text,
               threadname, percentage ? "non-negative" : "positive");
      return false;
    }
    if (percentage && value > 100) {
      ERRORMSG("%s argument \"%s\" of option %s must be percentage in range [0,100]", "positive",
               messagename(word).text, threadname);
      return false;
    }
    *target = (Uint)value;
    *argi += 2;
  }
  return true;
}

}  // namespace

Sint parsechaincall(int mode, Chaincallinfo *info, const char **argv, int argc) {
  Optiondesc options[NUMOFCHAINOPTIONS];
  char globalhelp[CHAINHELPSIZE], wfhelp[CHAINHELPSIZE];

  // Zeroing the whole structure leaves every field not set below at 0 or null; the defaults are
  // chaining on, a weight factor of 1.0 and plain global chaining.
  memset(info, 0, sizeof *info);
  info->chaining = 1;
  info->weightfactor = 1.0;
  info->kindinfo.kind = CHAINGLOBAL;
  // The help texts are built at run time so that the parameter words gc and ov appear in them.
  snprintf(globalhelp, sizeof globalhelp,
           "global chaining\noptional parameter \"%s\" switches\non gap costs (according to "
           "L1-model)\noptional parameter \"%s\" means\nthat overlaps between matches are "
           "allowed",
           "gc", "ov");
  snprintf(wfhelp, sizeof wfhelp,
           "specify weight factor > 0.0 to obtain the score of a fragment\nrequires one of the "
           "options\n-local,\n-global %s,\n-global %s",
           "gc", "ov");
  initoptions(options, NUMOFCHAINOPTIONS);
  addoption(options, NUMOFCHAINOPTIONS, OPTCHAINLOCAL, "-local",
            "compute local chains (according to L1-model).\nIf no parameter is given, compute "
            "local chains with\nmaximums score.\nIf parameter is given, this must be a "
            "positive number\noptionally followed by the character b or p.\nIf only the "
            "number, say k, is given, this is the minimum\nscore of the chains output.\nIf a "
            "number is followed by character b, then output all\nchains with the largest k "
            "scores.\nIf a number is followed by character p, then output all\nchains with "
            "scores at most k percent away\nfrom the best score.");
  addoption(options, NUMOFCHAINOPTIONS, OPTCHAINGLOBAL, "-global", globalhelp);
  addoption(options, NUMOFCHAINOPTIONS, OPTCHAINWITHINBORDERS, "-withinborders",
            "only compute chains which do not cross sequence borders\nnot possible for matches "
            "in open format");
  addoption(options, NUMOFCHAINOPTIONS, OPTCHAINWF, "-wf", wfhelp);
  addoption(options, NUMOFCHAINOPTIONS, OPTCHAINMAXGAP, "-maxgap",
            "maximal width of gap in chain");
  addoption(options, NUMOFCHAINOPTIONS, OPTCHAINOUTPREFIX, "-outprefix",
            "specify prefix of files to output chains");
  addoption(options, NUMOFCHAINOPTIONS, OPTCHAINTHREAD, "-thread",
            "thread the chains, i.e. close the gaps\noptional list of keywords\nminlen1 minlen2 "
            "maxerror1 maxerror2\neach followed by a number specifies the minimum\nlength and "
            "the maximum error rate of thread\n1 refers to match instance in indexed "
            "sequence\n2 refers to matching instance in query");
  addoption(options, NUMOFCHAINOPTIONS, OPTCHAINSILENT, "-silent",
            "do not output the chains\nand only report their lengths and scores");
  addoption(options, NUMOFCHAINOPTIONS, OPTCHAINVERBOSE, "-v", "be verbose");
  addoption(options, NUMOFCHAINOPTIONS, OPTCHAINVERSION, "-version",
            "show the version of the Tolvex package");
  addoption(options, NUMOFCHAINOPTIONS, OPTCHAINHELP, "-help", "this option");

  // In mode 1 the words were typed after -pp chain without their '-'.
  auto shownname = [&](int option) { return shownoptionname(mode, options, option); };
  // Refuses an argument count that does not suit the mode before any word is read.
  if (checkoptionsgiven(mode, argc, "chain") != 0) {
    return -1;
  }
  int argi;
  // Reads the leading option words; the first word that is not an option ends the loop, and in
  // mode 0 that word is the match file.
  for (argi = 1; argi < argc && isoptionword(argv[argi]); argi++) {
    Sint optval = procoption(options, NUMOFCHAINOPTIONS, argv[argi]);
    if (optval < 0) {
      return -2;
    }
    switch (optval) {
      case OPTCHAINGLOBAL:
        info->kindinfo.kind = CHAINGLOBAL;
        // The argument is optional: only "gc" and "ov" are accepted, and any other accepted word
        // ends the parse with -4.
        if (isargumentat(argc, argv, argi + 1)) {
          argi++;
          if (strcmp(argv[argi], "gc") == 0) {
            info->kindinfo.kind = CHAINGLOBALGC;
          } else if (strcmp(argv[argi], "ov") == 0) {
            info->kindinfo.kind = CHAINGLOBALOV;
          } else {
            ERRORMSG("illegal argument \"%s\" for option %s: please use %s or none",
                     messagename(argv[argi]).text, "-global", "gc");
            return -4;
          }
        }
        break;
      case OPTCHAINLOCAL:
        info->kindinfo.kind = CHAINLOCALMAX;
        // The qualifier tag chooses the kind: "-local 5b" gives CHAINLOCALBEST with a count of 5,
        // "-local 5p" gives CHAINLOCALPERCENT with 5 percent, and "-local 5" gives CHAINLOCALMIN
        // with a threshold of 5.
        if (isargumentat(argc, argv, argi + 1)) {
          argi++;
          Qualifiedinteger qualint;
          if (parsequalifiedinteger(&qualint, shownname(OPTCHAINLOCAL), argv[argi]) != 0) {
            return -3;
          }
          if (qualint.qualtag == QUALIFIEDBEST) {
            info->kindinfo.kind = CHAINLOCALBEST;
            info->kindinfo.bestcount = qualint.integervalue;
          } else if (qualint.qualtag == QUALIFIEDPERCENTAGE) {
            info->kindinfo.kind = CHAINLOCALPERCENT;
            info->kindinfo.percentfrombest = qualint.integervalue;
          } else {
            info->kindinfo.kind = CHAINLOCALMIN;
            info->kindinfo.scorethreshold = (Sint)qualint.integervalue;
          }
        }
        break;
      case OPTCHAINWF: {
        // The value may not be the last word, which is kept for the match file; with argc 4 and
        // -wf at index 2, 3 >= 3 reports the value as missing.
        if (argi + 1 >= argc - 1) {
          ERRORMSG("missing argument to option %s", argv[argi]);
          return -1;
        }
        if (isoptionword(argv[argi + 1])) {
          ERRORMSG("missing argument for option %s", shownname(OPTCHAINWF));
          return -5;
        }
        argi++;
        double weightfactor;
        // The reader refuses infinity and what overflows a double, which no score could hold.
        if (!readdouble(argv[argi], &weightfactor) || !(weightfactor > 0.0)) {
          ERRORMSG("argument \"%s\" of option %s must be %s number", messagename(argv[argi]).text,
                   argv[argi - 1], "positive");
          return -1;
        }
        info->weightfactor = weightfactor;
        break;
      }
      case OPTCHAINMAXGAP: {
        if (!isargumentat(argc, argv, argi + 1)) {
          ERRORMSG("missing argument to option %s", argv[argi]);
          return -1;
        }
        argi++;
        Sint gaplimit;
        // A gap limit has to be at least 1.
        if (!readsint(argv[argi], &gaplimit) || gaplimit < 1) {
          ERRORMSG("argument \"%s\" of option %s must be %s number",
                   messagename(argv[argi]).text, argv[argi - 1], "positive");
          return -1;
        }
        info->kindinfo.gaplimit = (Uint)gaplimit;
        break;
      }
      case OPTCHAINOUTPREFIX:
        if (!isargumentat(argc, argv, argi + 1)) {
          ERRORMSG("missing argument for option %s", shownname(OPTCHAINOUTPREFIX));
          return -6;
        }
        argi++;
        // The prefix is a dynamic copy that stays with info after the parse.
        info->outprefix = DYNAMICSTRDUP(argv[argi]);
        break;
      case OPTCHAINWITHINBORDERS:
        info->withinborders = 1;
        break;
      case OPTCHAINSILENT:
        info->silent = 1;
        break;
      case OPTCHAINVERBOSE:
        // With -v, chaining reports through the same "# " printer that the matcher uses.
        info->verboseprinter = showverboseline;
        break;
      case OPTCHAINTHREAD:
        info->thread = 1;
        if (!parsethreadarguments(info, argv, argc, &argi)) {
          return -1;
        }
        break;
      case OPTCHAINVERSION:
        // Returns at once without printing, leaving any later words unread; -help below prints the
        // option table first.
        return 1;
      case OPTCHAINHELP:
        showoptions(stdout, argv[0], options, NUMOFCHAINOPTIONS);
        return 1;
      default:
        NOTSUPPOSED;
    }
  }
  // After the options, at most the last word may remain; any other remaining word is refused.
  if (argi < argc - 1) {
    ERRORMSG("superfluous file argument \"%s\"", messagename(argv[argi]).text);
    return -4;
  }
  // In mode 0 the last word has to be the match file, so a command line of options alone fails
  // here.
  if (mode == 0 && argi >= argc) {
    ERRORMSG("missing matchfile");
    return -5;
  }
  // One chain kind is required; the message names options in mode 0 and bare words in mode 1.
  if (!options[OPTCHAINLOCAL].isset && !options[OPTCHAINGLOBAL].isset) {
    if (mode == 0) {
      ERRORMSG("use either option %s or option %s", "-local", "-global");
    } else {
      ERRORMSG("use either argument \"%s\" or \"%s\"", "local", "global");
    }
    return -6;
  }
  // The weight factor works only with local chains or with global chains using gc or ov; with
  // plain global chaining it is refused.
  if (!options[OPTCHAINLOCAL].isset && options[OPTCHAINWF].isset &&
      info->kindinfo.kind == CHAINGLOBAL) {
    if (mode == 0) {
      ERRORMSG("option %s requires either option %s or option %s with argument %s or %s", "-wf",
               "-local", "-global", "gc", "ov");
    } else {
      ERRORMSG("use of argument \"%s\" requires either argument \"%s\"or \"%s %s\" or \"%s %s\"",
               "wf", "local", "global", "gc", "global", "ov");
    }
    return -7;
  }
  // Silent mode writes no chains, so an output prefix cannot be given with it.
  if (info->silent && info->outprefix != nullptr) {
    ERRORMSG("option %s and option %s exclude each other", "-silent", "-outprefix");
    return -1;
  }
  // Only in mode 0 is the last word copied as the match file, bounded by MATCHOPTIONSNAMEMAX; a
  // failed copy gives -8.
  if (mode == 0 && safestringcopy(info->matchfile, argv[argc - 1], MATCHOPTIONSNAMEMAX) != 0) {
    return -8;
  }
  return 0;
}
