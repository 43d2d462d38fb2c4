// Parsers of the matcher's option arguments that have a structure of their own: the show mode
// of -s, the qualified distance of -h/-e, the query files of -q, -dbcluster, the keep keywords,
// -pp with its post-processing words, and the options of match clustering.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frontend.h"
#include "options.h"
#include "utilities.h"

// An argument may stand at j only if it is not an option word and is not the last word, which is
// kept for the index or match file name. With argv "prog -q a.fa idx" (argc 4), j 2 qualifies and
// j 3, the last word, does not.
bool isargumentat(int argc, const char **argv, int j) {
  return j < argc - 1 && !isoptionword(argv[j]);
}

// ---------------------------------------------------------------- -s

// Reads one word of -s into the show mode; false after a message.
static bool addshowmodeword(Uint *showmode, bool first, const char *word,
                            const char *optionname) {
  // Each keyword maps to one show mode bit. As the first word a keyword replaces the mode with its
  // bit plus the default width; as the second word its bit is ORed into the mode.
  static const struct {
    const char *keyword;
    Uint bit;
  } keywords[] = {{"leftseq", SHOWMODELEFTSEQ},
                  {"rightseq", SHOWMODERIGHTSEQ},
                  {"abbrev", SHOWMODEABBREV},
                  {"abbreviub", SHOWMODEABBREVIUB},
                  {"xml", SHOWMODEXML}};
  // A word starting with a digit is read as a line width. Any other word must match a keyword
  // exactly.
  if (!isdigit((unsigned char)word[0])) {
    for (const auto &k : keywords) {
      if (strcmp(word, k.keyword) == 0) {
        *showmode = first ? (k.bit | SHOWMODEDEFAULTWIDTH) : (*showmode | k.bit);
        return true;
      }
    }
    ERRORMSG("incorrect argument \"%s\" to option %s must be one of the following keywords: "
             "leftseq, rightseq, abbrev, abbreviub",
             messagename(word).text, optionname);
    return false;
  }
  Sint width;
  // The width must lie in [1, SHOWMODEMAXWIDTH]; an unreadable number, 0 and negatives all get the
  // same message. As the first word the width stands alone. After a keyword it keeps only the
  // leftseq and rightseq bits, so "-s leftseq 60" gives SHOWMODELEFTSEQ | 60.
  if (!readsint(word, &width) || width < 1 || width > (Sint)SHOWMODEMAXWIDTH) {
    ERRORMSG("argument \"%s\" of option %s must be number in the range [1...%lu]",
             messagename(word).text, optionname, SHOWMODEMAXWIDTH);
    return false;
  }
  *showmode = first ? (Uint)width
                    : ((*showmode & (SHOWMODELEFTSEQ | SHOWMODERIGHTSEQ)) | (Uint)width);
  return true;
}

// Takes at most two words after -s, starting from the default width, so a bare -s yields
// SHOWMODEDEFAULTWIDTH. *argnum moves onto each word taken. 0 reports a refused word, and
// processoption turns it into -3.
Uint parseshowmode(int argc, const char **argv, int *argnum, const char *optionname) {
  Uint showmode = SHOWMODEDEFAULTWIDTH;
  // taken == 0 marks the first word, which replaces the mode rather than extending it: "-s 60 xml"
  // gives 60, then 60 | SHOWMODEXML.
  for (int taken = 0; taken < 2; taken++) {
    if (!isargumentat(argc, argv, *argnum + 1)) {
      break;
    }
    (*argnum)++;
    if (!addshowmodeword(&showmode, taken == 0, argv[*argnum], optionname)) {
      return 0;
    }
  }
  return showmode;
}

// ---------------------------------------------------------------- -h, -e

Sint parsequalifiedinteger(Qualifiedinteger *qualint, const char *optionname,
                           const char *argument) {
  // The trailing qualifier is removed from a copy, so the message still shows the argument as it
  // was typed.
  std::string copy(argument);
  // The word must start with a digit, p or b, and may contain only digits, p and b. Only the last
  // character is then taken as a qualifier.
  bool okay = !copy.empty() && (copy[0] == 'p' || copy[0] == 'b' ||
                                isdigit((unsigned char)copy[0]));
  for (char c : copy) {
    if (!isdigit((unsigned char)c) && c != 'p' && c != 'b') {
      okay = false;
    }
  }
  if (okay) {
    qualint->qualtag = QUALIFIEDPLAIN;
    // "10p" gives QUALIFIEDPERCENTAGE 10, "3b" gives QUALIFIEDBEST 3, and "4" gives QUALIFIEDPLAIN
    // 4.
    if (copy.back() == 'b') {
      qualint->qualtag = QUALIFIEDBEST;
      copy.pop_back();
    } else if (copy.back() == 'p') {
      qualint->qualtag = QUALIFIEDPERCENTAGE;
      copy.pop_back();
    }
    Sint value;
    // Zero and negatives are refused in every kind. The limit of 100 applies only to p and b, so
    // "250" is accepted and "250p" is refused.
    if (!readsint(copy.c_str(), &value) || value <= 0 ||
        (qualint->qualtag != QUALIFIEDPLAIN && value > 100)) {
      okay = false;
    } else {
      qualint->integervalue = (Uint)value;
    }
  }
  // Every refusal gives one message naming the whole argument and returns -1. qualtag may already
  // have been written by then.
  if (!okay) {
    ERRORMSG("argument \"%s\" of option %s must be positive number possibly followed by "
             "character %c or %c; if the number is followed by character %c, then it must be "
             "<= 100",
             messagename(argument).text, optionname, 'b', 'p', 'p');
    return -1;
  }
  return 0;
}

// ---------------------------------------------------------------- -q

Sint parsequeryfiles(Matchoptions *matchoptions, const char **argv, int argc, int argnum,
                     const char *optionname) {
  // The option needs at least one word before the last word.
  if (!isargumentat(argc, argv, argnum + 1)) {
    ERRORMSG("missing argument to option %s", optionname);
    return -1;
  }
  int j;
  // Every following non-option word except the last is consumed. Each is either a file name or a
  // subsequence "(start,end)".
  for (j = argnum + 1; isargumentat(argc, argv, j); j++) {
    const char *word = argv[j];
    if (word[0] == '(') {
      // A subsequence is accepted only directly after exactly one file and only once. "-q a.fa
      // (10,20)" passes, while "(10,20)" as the first word gives -2.
      if (matchoptions->numofqueryfiles != 1 || matchoptions->querysubstring.defined) {
        ERRORMSG("incorrect argument \"%s\" to option %s: subequence specification can only "
                 "follow first filename",
                 messagename(word).text, optionname);
        return -2;
      }
      Sint start, end;
      if (!readsintpair(word, &start, &end)) {
        ERRORMSG("incorrect argument \"%s\" to option %s: subequence specification  must be "
                 "of form (seqstart,seqend)",
                 messagename(word).text, optionname);
        return -3;
      }
      // Both bounds must be non-negative; their order is checked later, in checkcombinations.
      if (start < 0 || end < 0) {
        ERRORMSG("illegal negative number %ld in subequence specification",
                 start < 0 ? start : end);
        return -4;
      }
      matchoptions->querysubstring.defined = 1;
      matchoptions->querysubstring.start = (Uint)start;
      matchoptions->querysubstring.end = (Uint)end;
    } else {
      if (matchoptions->numofqueryfiles >= MAXNUMOFQUERYFILES) {
        ERRORMSG("maximal number of queryfiles is %lu", MAXNUMOFQUERYFILES);
        return -5;
      }
      // At most MAXNUMOFQUERYFILES names are kept. Each is a DYNAMICSTRDUP result that
      // freematchoptions releases.
      matchoptions->queryfiles[matchoptions->numofqueryfiles++] = DYNAMICSTRDUP(word);
    }
  }
  // The index of the last consumed word is returned so that the caller resumes after it. For argv
  // "prog -q a.fa b.fa idx" with argnum 1, j stops at 4 and 3 is returned.
  const int lastconsumed = j - 1;
  // A file after a subsequence, as in "-q a.fa (1,5) b.fa", leaves two files, so -6 is returned
  // here with the last consumed word in the message.
  if (matchoptions->querysubstring.defined) {
    if (matchoptions->numofqueryfiles != 1) {
      ERRORMSG("incorrect argument \"%s\" to option %s: if subequence specification is used, "
               "then only one query sequence is allowed",
               messagename(argv[lastconsumed]).text, optionname);
      return -6;
    }
  } else if (matchoptions->numofqueryfiles == 0) {
    ERRORMSG("option %s requires at least one argument", optionname);
    return -7;
  }
  return lastconsumed;
}

// ---------------------------------------------------------------- -dbcluster

// One percentage argument of -dbcluster; false after a message.
static bool readpercentage(Uchar *percentage, const char *word, const char *which,
                           const char *optionname) {
  // The value must lie in 0..100, so it fits the Uchar slot.
  Sint value;
  if (!readsint(word, &value) || value < 0) {
    ERRORMSG("argument \"%s\" of option %s must be %s number", messagename(word).text,
             optionname, "non-negative");
    return false;
  }
  if (value > 100) {
    ERRORMSG("%s argument \"%s\" of option %s must be percentage in range [0,100]", which,
             messagename(word).text, optionname);
    return false;
  }
  *percentage = (Uchar)value;
  return true;
}

Sint parsedbclusteroption(Matchoptions *matchoptions, const char **argv, int argc, int argnum,
                          const char *optionname) {
  // Both percentages are required, in order. A file prefix and a size pair may follow them, also
  // in that positional order.
  int j = argnum + 1;
  if (!isargumentat(argc, argv, j)) {
    ERRORMSG("missing argument to option %s", optionname);
    return -1;
  }
  if (!readpercentage(&matchoptions->dbclpercentages[0], argv[j], "first", optionname)) {
    return -2;
  }
  j++;
  if (!isargumentat(argc, argv, j)) {
    ERRORMSG("missing argument to option %s", optionname);
    return -3;
  }
  if (!readpercentage(&matchoptions->dbclpercentages[1], argv[j], "second", optionname)) {
    return -4;
  }
  // dbclusterset is set as soon as both percentages are read, even if a later optional argument is
  // then refused.
  matchoptions->dbclusterset = 1;
  if (!isargumentat(argc, argv, j + 1)) {
    return j;
  }
  j++;
  // A word starting with '(' in third place would be a size pair without a prefix, but a size pair
  // is only read as the fourth word.
  if (argv[j][0] == '(') {
    ERRORMSG("the specification of minimal and maximal cluster sizes requires the "
             "specification of a file prefix as third argument");
    return -5;
  }
  matchoptions->dbclusterprefix = DYNAMICSTRDUP(argv[j]);
  if (!isargumentat(argc, argv, j + 1)) {
    return j;
  }
  j++;
  // "(2,10)" gives min 2 and max 10. "(3,0)" gives min 3 and leaves dbclmaxsize at its default 0.
  // "(5,3)" returns -9, and "(0,4)" returns -7.
  Sint minsize, maxsize;
  if (!readsintpair(argv[j], &minsize, &maxsize)) {
    ERRORMSG("incorrect fourth argument \"%s\" to option %s: cluster size specification must "
             "be of the form (dbclminsize,dbclmaxsize)",
             messagename(argv[j]).text, optionname);
    return -6;
  }
  if (minsize < 1) {
    ERRORMSG("%s number in clustersize specification must not be %s", "first",
             "< (Scaninteger) 1");
    return -7;
  }
  if (maxsize < 0) {
    ERRORMSG("%s number in clustersize specification must not be %s", "second", "< 0");
    return -8;
  }
  matchoptions->dbclminsize = (Uint)minsize;
  if (maxsize != 0) {
    if (maxsize < minsize) {
      ERRORMSG("second number in clustersize specification must not be smaller than first "
               "number");
      return -9;
    }
    matchoptions->dbclmaxsize = (Uint)maxsize;
  }
  // Like parsequeryfiles, this returns the index of the last consumed word.
  return j;
}

// ---------------------------------------------------------------- keep keywords

Uint parsekeepflags(Uchar *keep, const char *keyword, const char *optionname) {
  // keep points to the first of four flags, laid out in the order of keepwords; checkcombinations
  // reads them back the same way. The flags start at 1, and each call clears the one flag it
  // names, so "keepright" sets keep[1] to 0.
  static const char *const keepwords[] = {"keepleft", "keepright", "keepleftifsamesequence",
                                          "keeprightifsamesequence"};
  for (int i = 0; i < 4; i++) {
    if (strcmp(keyword, keepwords[i]) == 0) {
      keep[i] = 0;
      return 0;
    }
  }
  ERRORMSG("incorrect optional argument \"%s\" to option %s; must be one of the following "
           "keywords: keepleft, keepright, keepleftifsamesequence, keeprightifsamesequence",
           messagename(keyword).text, optionname);
  // The return type is unsigned, so failure is 255 rather than negative; callers test for != 0.
  return 255;
}

Sint fillkeepflagshelp(char *buffer, const char *firstwords, const char *verb) {
  // The caller's buffer must hold 1024 bytes; the HELPBUFFERSIZE buffers in parsekx have exactly
  // that size.
  constexpr Uint buffersize = 1024;
  int needed = snprintf(buffer, buffersize,
                        "%s containing a match\noptional argument:\n"
                        "* keepleft means to %s the left instance\n  of a match\n"
                        "* keepright means to %s the right instance\n  of a match\n"
                        "* keepleftifsamesequence means to %s the left instance\n"
                        "  of the match if the right instance occurs\n  in the same sequence\n"
                        "* keeprightifsamesequence means to %s the right instance\n"
                        "  of the match if the left instance occurs\n  in the same sequence",
                        firstwords, verb, verb, verb, verb);
  // snprintf returns the length it would write, without the terminating zero, so needed == 1024
  // means the text was cut. The buffer is then emptied, so no cut text is used.
  if (needed < 0 || (Uint)needed >= buffersize) {
    buffer[0] = '\0';
    ERRORMSG("fillkeepflagshelp: space buffer is too small, need at least %ld bytes",
             (Sint)needed + 1);
    return -1;
  }
  return 0;
}

// ---------------------------------------------------------------- -pp

Sint parseppoption(Chaincallinfo *chaincallinfo, Clustercallinfo *clustercallinfo,
                   const char *programname, const char **argv, int argnum, int argc,
                   const char *optionname) {
  static const char *const chainwords[] = {"global", "local", "maxgap", "outprefix",
                                           "silent", "thread", "wf", "withinborders"};
  static const char *const clusterwords[] = {"erate", "gapsize", "overlap", "outprefix"};
  // argnum is the index of the mode word, "chain" or "tolvexgroup". That word must exist and must
  // not be the last word, which belongs to the index name.
  if (argnum >= argc - 1) {
    ERRORMSG("missing argument for option %s", optionname);
    return -1;
  }
  const char *keyword = argv[argnum];
  const bool chain = strcmp(keyword, "chain") == 0;
  if (!chain && strcmp(keyword, "tolvexgroup") != 0) {
    ERRORMSG("illegal postprocessing mode \"%s\"", messagename(keyword).text);
    return -1;
  }
  // The words after the keyword become an argument vector of their own: the program name, each
  // word (a sub-option name gets its '-'), and a placeholder for the file argument.
  std::vector<std::string> words;
  words.emplace_back(programname);
  int j;
  for (j = argnum + 1; isargumentat(argc, argv, j); j++) {
    std::string word(argv[j]);
    bool suboption = false;
    if (chain) {
      for (const char *name : chainwords) {
        suboption = suboption || word == name;
      }
    } else {
      for (const char *name : clusterwords) {
        suboption = suboption || word == name;
      }
    }
    // "-pp chain global outprefix res idx" becomes {program, "-global", "-outprefix", "res",
    // "indexname"}. Only words equal to a sub-option name of the chosen mode get the '-'.
    words.push_back(suboption ? "-" + word : word);
  }
  // "indexname" goes last so that the sub-parser's own isargumentat checks leave every real word
  // usable as an argument.
  words.emplace_back("indexname");
  std::vector<const char *> subargv;
  for (const std::string &word : words) {
    subargv.push_back(word.c_str());
  }
  // Mode 1 makes the sub-parsers show option names without '-'. subargv points into words, which
  // stays unchanged until the call returns.
  const Sint rval =
      chain ? parsechaincall(1, chaincallinfo, subargv.data(), (int)subargv.size())
            : parseclusteringoptions(1, clustercallinfo, subargv.data(), (int)subargv.size());
  // Every negative result collapses to -2. A positive result, from help or version, counts as
  // success here.
  if (rval < 0) {
    return -2;
  }
  // Returns the number of words taken, mode word included; the caller adds it to the index of -pp.
  // Example: -pp at 1 and words at 2..5 make j 6, so 4 is returned and *argnum becomes 5.
  return j - argnum;
}

// In mode 1 the name is shown without its leading '-', as the user typed it after -pp.
const char *shownoptionname(int mode, const Optiondesc *options, int option) {
  return mode == 1 ? options[option].name + 1 : options[option].name;
}

// argc > 1 means at least one word follows the program name.
Sint checkoptionsgiven(int mode, int argc, const char *ppname) {
  if (argc > 1) {
    return 0;
  }
  if (mode == 0) {
    ERRORMSG("missing options: %s displays the possible options", "-help");
  } else {
    ERRORMSG("missing argument for option -%s", ppname);
  }
  return -1;
}

// ---------------------------------------------------------------- match clustering options

void freeclustercallinfo(Clustercallinfo *clustercallinfo) {
  FREESPACE(clustercallinfo->matchfile);
  FREESPACE(clustercallinfo->outprefix);
}

Sint parseclusteringoptions(int mode, Clustercallinfo *clustercallinfo, const char **argv,
                            int argc) {
  // The enum values are the option numbers that addoption receives, and procoption returns them
  // for the switch below.
  enum { OPTERATE = 0, OPTGAPSIZE, OPTOVERLAP, OPTOUTPREFIX, OPTCLVERSION, OPTCLHELP,
         NUMOFCLOPTIONS };
  Optiondesc options[NUMOFCLOPTIONS];

  // Every field is reset before any word is checked. on marks clustering as requested, and kind
  // stays CLUSTERNONE until one of the three measures is read.
  clustercallinfo->outprefix = nullptr;
  clustercallinfo->matchfile = nullptr;
  clustercallinfo->on = 1;
  clustercallinfo->erate = 0;
  clustercallinfo->gapsize = 0;
  clustercallinfo->overlap = 0;
  clustercallinfo->kind = CLUSTERNONE;

  initoptions(options, NUMOFCLOPTIONS);
  addoption(options, NUMOFCLOPTIONS, OPTERATE, "-erate",
            "specify maximum error rate in range [0,100] for similarity clustering");
  addoption(options, NUMOFCLOPTIONS, OPTGAPSIZE, "-gapsize",
            "specify maximum gap size for gap clustering");
  addoption(options, NUMOFCLOPTIONS, OPTOVERLAP, "-overlap",
            "specify minimum percentage of overlap for overlap clustering");
  addoption(options, NUMOFCLOPTIONS, OPTOUTPREFIX, "-outprefix",
            "specify prefix of files to output clusters");
  addoption(options, NUMOFCLOPTIONS, OPTCLVERSION, "-version",
            "show the version of the Tolvex package");
  addoption(options, NUMOFCLOPTIONS, OPTCLHELP, "-help", "this option");

  // In mode 1 the words were typed after -pp tolvexgroup without their '-'.
  auto shownname = [&](int option) { return shownoptionname(mode, options, option); };
  if (checkoptionsgiven(mode, argc, "tolvexgroup") != 0) {
    return -1;
  }
  int argi;
  // Option words are read up to the first non-option word, which can only be the match file.
  for (argi = 1; argi < argc && isoptionword(argv[argi]); argi++) {
    Sint optval = procoption(options, NUMOFCLOPTIONS, argv[argi]);
    if (optval < 0) {
      return -2;
    }
    switch (optval) {
      case OPTERATE:
      case OPTGAPSIZE:
      case OPTOVERLAP: {
        // The value must come before the last word.
        if (!isargumentat(argc, argv, argi + 1)) {
          ERRORMSG("missing argument to option %s", argv[argi]);
          return -3;
        }
        argi++;
        Sint value;
        if (!readsint(argv[argi], &value) || value < 0) {
          ERRORMSG("argument \"%s\" of option %s must be %s number",
                   messagename(argv[argi]).text, argv[argi - 1], "non-negative");
          return -4;
        }
        // The erate and overlap values are percentages of at most 100; the gapsize value may be
        // any non-negative number. Each sets kind, and a second measure is refused below.
        if (optval != OPTGAPSIZE && value > 100) {
          ERRORMSG("%s argument \"%s\" of option %s must be percentage in range [0,100]", "",
                   messagename(argv[argi]).text, argv[argi - 1]);
          return -5;
        }
        if (optval == OPTERATE) {
          clustercallinfo->erate = (Uint)value;
          clustercallinfo->kind = CLUSTERERATE;
        } else if (optval == OPTGAPSIZE) {
          clustercallinfo->gapsize = (Uint)value;
          clustercallinfo->kind = CLUSTERGAPSIZE;
        } else {
          clustercallinfo->overlap = (Uint)value;
          clustercallinfo->kind = CLUSTEROVERLAP;
        }
        break;
      }
      case OPTOUTPREFIX:
        if (!isargumentat(argc, argv, argi + 1)) {
          ERRORMSG("missing argument for option %s", shownname(OPTOUTPREFIX));
          return -6;
        }
        argi++;
        clustercallinfo->outprefix = DYNAMICSTRDUP(argv[argi]);
        break;
      case OPTCLVERSION:
        // Version and help stop parsing with 1. Through -pp, parseppoption takes this as success.
        return 1;
      case OPTCLHELP:
        showoptions(stdout, argv[0], options, NUMOFCLOPTIONS);
        return 1;
      default:
        NOTSUPPOSED;
    }
  }
  // At most one word may follow the options, the match file. Under -pp it is always "indexname".
  if (argc - argi > 1) {
    ERRORMSG("superfluous file argument \"%s\"", messagename(argv[argc - 1]).text);
    return -7;
  }
  if (argi < argc) {
    clustercallinfo->matchfile = DYNAMICSTRDUP(argv[argi]);
  } else if (mode == 0) {
    ERRORMSG("missing matchfile");
    return -8;
  }
  // The three measures exclude each other, and the message names the first two set, in the order
  // erate, gapsize, overlap. "-gapsize 3 -erate 5" reports erate and gapsize.
  const int kinds[] = {OPTERATE, OPTGAPSIZE, OPTOVERLAP};
  int firstset = -1;
  for (int kind : kinds) {
    if (options[kind].isset) {
      if (firstset >= 0) {
        ERRORMSG("options %s and %s exclude each other", shownname(firstset), shownname(kind));
        return -9;
      }
      firstset = kind;
    }
  }
  if (firstset < 0) {
    ERRORMSG("one of the options %s, %s, or %s must be used", shownname(OPTERATE),
             shownname(OPTGAPSIZE), shownname(OPTOVERLAP));
    return -10;
  }
  if (!options[OPTOUTPREFIX].isset) {
    ERRORMSG("option %s is mandatory", shownname(OPTOUTPREFIX));
    return -11;
  }
  // In mode 0 the match file name must fit MATCHOPTIONSNAMEMAX. The copy only tests the length and
  // is then discarded.
  if (mode == 0) {
    char namecopy[MATCHOPTIONSNAMEMAX];
    if (safestringcopy(namecopy, clustercallinfo->matchfile, MATCHOPTIONSNAMEMAX) != 0) {
      return -12;
    }
  }
  return 0;
}
