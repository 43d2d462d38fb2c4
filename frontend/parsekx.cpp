// The matcher's option table and parser: the 43 options of tolvex (and of tolvexpick in mode
// 0), their ordered combination checks, the exclusion table, the defaults, the selection bundle
// of -selfun, QUERYSPEEDUP, the header of the match output and the release of the options.
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "frontend.h"
#include "options.h"
#include "sortmodes.h"
#include "translation.h"

namespace {

// Headings of the LaTeX option table with the first option of each group.
const Optiongroup optiongroups[] = {
    {OPTQUERY, "Input~parameter"},         {OPTTANDEM, "Kind~of~matches"},
    {OPTDBNOMATCH, "Postprocessing~of~matches"}, {OPTONLINE, "Algorithms"},
    {OPTDIRECT, "Direction~of~matches"},   {OPTLEASTLENGTH, "Match~constraints"},
    {OPTSORT, "Output~modes"},             {OPTSHOWALIGNMENT, "Output~formats"},
    {OPTVERBOSE, "Miscellaneous"},         {0, nullptr}};

// Options that -help leaves out.
const int32_t helphiddenoptions[] = {
    OPTDNAVSPROT, OPTTANDEM,    OPTSUPERMAX,     OPTMUM,         OPTDBNOMATCH,
    OPTQNOMATCH,  OPTDBMASKMATCH, OPTQMASKMATCH, OPTDBCLUSTER,   OPTNONREDUNDANT,
    OPTPP,        OPTSELFUN,    OPTALLMAX,       OPTSEEDLENGTH,  OPTSORT,
    OPTBEST,      OPTCOUNTONLY, OPTSHOWFILE,     OPTABSOLUTE,    OPTNODIST,
    OPTNOEVALUE,  OPTNOSCORE,   OPTNOIDENTITY,   OPTQSPEEDUP,    -1};

// Options refused in mode 0 (tolvexpick); the first of them that is set is the one named in the
// refusal, so the order matters.
const int32_t pickillegaloptions[] = {
    OPTDNAVSPROT, OPTONLINE,    OPTCOUNTONLY,   OPTCOMPLETE,   OPTMUM,      OPTSUPERMAX,
    OPTTANDEM,    OPTQUERY,     OPTSEEDLENGTH,  OPTHXDROP,     OPTEXDROP,   OPTHAMMING,
    OPTEDIT,      OPTDIRECT,    OPTPALINDROMIC, OPTALLMAX,     OPTDBNOMATCH, OPTQNOMATCH,
    OPTDBMASKMATCH, OPTQMASKMATCH, OPTQSPEEDUP, OPTPP,         OPTHELPPLUS, -1};

// Rows: an option, the options it excludes, -1.
const int32_t matchexcludetable[] = {
    OPTDNAVSPROT, OPTSUPERMAX, OPTTANDEM, OPTDBCLUSTER, OPTNONREDUNDANT, -1,
    OPTONLINE, OPTSUPERMAX, OPTTANDEM, OPTDBCLUSTER, OPTNONREDUNDANT, -1,
    OPTLEASTLENGTH, OPTCOMPLETE, -1,
    OPTQUERY, OPTSUPERMAX, OPTTANDEM, OPTDBCLUSTER, OPTNONREDUNDANT, -1,
    OPTCOMPLETE, OPTDBCLUSTER, OPTNONREDUNDANT, OPTALLMAX, OPTMUM, OPTSUPERMAX, OPTTANDEM,
    OPTSEEDLENGTH, OPTHXDROP, OPTEXDROP, OPTQSPEEDUP, -1,
    OPTMUM, OPTSUPERMAX, OPTTANDEM, -1,
    OPTSUPERMAX, OPTTANDEM, OPTPALINDROMIC, OPTQSPEEDUP, -1,
    OPTTANDEM, OPTALLMAX, OPTHAMMING, OPTEDIT, OPTHXDROP, OPTEXDROP, OPTQNOMATCH,
    OPTQMASKMATCH, OPTPALINDROMIC, OPTQSPEEDUP, OPTDBCLUSTER, OPTNONREDUNDANT, -1,
    OPTCOUNTONLY, OPTDBCLUSTER, OPTNONREDUNDANT, OPTPP, OPTSORT, OPTSHOWDESC, OPTABSOLUTE,
    OPTSHOWFILE, OPTDBNOMATCH, OPTDBMASKMATCH, OPTQMASKMATCH, OPTQNOMATCH, OPTNODIST,
    OPTNOEVALUE, OPTNOSCORE, OPTNOIDENTITY, OPTSHOWALIGNMENT, -1,
    OPTHAMMING, OPTEDIT, OPTHXDROP, OPTEXDROP, -1,
    OPTEDIT, OPTHXDROP, OPTEXDROP, -1,
    OPTHXDROP, OPTEXDROP, -1,
    OPTALLMAX, OPTBEST, OPTSORT, OPTHXDROP, OPTEXDROP, OPTLEASTSCORE, OPTEVALUE, OPTIDENTITY, -1,
    OPTSHOWDESC, OPTABSOLUTE, -1,
    OPTDBNOMATCH, OPTNODIST, OPTNOEVALUE, OPTNOSCORE, OPTNOIDENTITY, OPTDBCLUSTER,
    OPTNONREDUNDANT, OPTDBMASKMATCH, OPTQMASKMATCH, OPTQNOMATCH, -1,
    OPTQNOMATCH, OPTNODIST, OPTNOEVALUE, OPTNOSCORE, OPTNOIDENTITY, OPTDBCLUSTER,
    OPTNONREDUNDANT, -1,
    OPTDBMASKMATCH, OPTNODIST, OPTNOEVALUE, OPTNOSCORE, OPTNOIDENTITY, OPTDBCLUSTER,
    OPTNONREDUNDANT, OPTQMASKMATCH, -1,
    OPTQMASKMATCH, OPTNODIST, OPTNOEVALUE, OPTNOSCORE, OPTNOIDENTITY, OPTDBCLUSTER,
    OPTNONREDUNDANT, -1,
    OPTPP, OPTSORT, -1};
// The length counts every integer in the table, -1 terminators included. A row reads as its first
// option excluding each option after it, so "OPTHXDROP, OPTEXDROP, -1" adds 3 and refuses the two
// x-drop options together. The static_assert forces this count to be updated whenever a row
// changes.
constexpr Uint matchexcludetablelength = sizeof matchexcludetable / sizeof matchexcludetable[0];
static_assert(matchexcludetablelength == 136, "the exclusion table has 136 integers");

// The count of the percentage mode is floor(m * i / 100), in integer arithmetic; a count of m or
// more is no search (every position lies within it of the query): refused, and in best mode no
// match.
constexpr const char *distancehelpformat =
    "specify the allowed %s distance > 0\nin combination with option -complete one can switch "
    "on\nthe percentage search mode or the best search mode\nfor the percentage search mode use "
    "an argument\nof the form ip where i is a positive integer\nthis means that up to "
    "floor(m*i/100) %s are\nallowed in a match of a query of length m\n(a query with "
    "floor(m*i/100) >= m is refused)\nfor the best search mode use an argument\nof the form ib "
    "where i is a positive integer\nthis means that in a first phase the minimum threshold q\nis "
    "determined such that there is still a match\nwith q %s. q is in the range 0 to "
    "floor(m*i/100)\nand below m";

// HELPBUFFERSIZE is the 1024 bytes that fillkeepflagshelp writes into.
constexpr Uint HELPBUFFERSIZE = 1024;
// -hxdrop and -exdrop accept values in [1, 255].
constexpr Sint MAXXDROPVALUE = 255;
// This is the smallest nonzero -evalue accepted; 0.0 is also allowed.
constexpr double MINEVALUEBOUND = 1e-300;

// The computed help texts; they live as long as the option table.
struct Helptexts {
  char dnavsprot[HELPBUFFERSIZE];
  char dbnomatch[HELPBUFFERSIZE];
  char dbmaskmatch[HELPBUFFERSIZE];
  char hamming[HELPBUFFERSIZE];
  char edit[HELPBUFFERSIZE];
};

// Declares the options; in mode 0 (tolvexpick) -help lists every option the program accepts,
// as it has no -help+.
Sint declarematchoptions(Optiondesc *options, Helptexts *help, int mode) {
  // transnumhelp is given one byte less than the buffer size.
  transnumhelp(HELPBUFFERSIZE - 1, help->dnavsprot);
  // The keep help for -dbnomatch and -dbmaskmatch fails if the text needs more than 1024 bytes.
  if (fillkeepflagshelp(help->dbnomatch, "show all database substrings not", "keep") != 0 ||
      fillkeepflagshelp(help->dbmaskmatch, "mask all database substrings", "not mask") != 0) {
    return -1;
  }
  // The format takes three strings: the distance kind, the unit counted up to floor(m*i/100), and
  // the unit again for the best mode. For m = 30 and 10p, floor(300/100) = 3 mismatches are
  // allowed.
  snprintf(help->hamming, HELPBUFFERSIZE, distancehelpformat, "hamming", "mismatches",
           "mismatches");
  snprintf(help->edit, HELPBUFFERSIZE, distancehelpformat, "edit", "differences",
           "differences");
  const struct {
    const char *name;
    // Row i becomes option i in addoption, so the rows must follow the order of the OPT constants:
    // a row out of place would give an option the wrong name. The texts of -best and -help depend
    // on the mode.
    const char *description;
  } table[NUMOFMATCHOPTIONS] = {
      {"-q", "specify files containing queries to be matched"},
      {"-dnavsprot", help->dnavsprot},
      {"-tandem", "compute right branching tandem repeats"},
      {"-supermax", "compute supermaximal matches"},
      {"-mum", "compute maximal unique matches"},
      {"-complete", "specify that query sequences must match completely"},
      {"-dbnomatch", help->dbnomatch},
      {"-qnomatch", "show all query substrings not containing a match"},
      {"-dbmaskmatch", help->dbmaskmatch},
      {"-qmaskmatch", "mask all query substrings containing a match"},
      {"-dbcluster",
       "cluster the database sequences\n* first argument is percentage of shorter string\n  "
       "to be included in match,\n* second argument is percentage of larger string\n  to be "
       "included in match,\n* third optional argument is filenameprefix,\n* fourth optional "
       "argument is (minclustersize, maxclustersize)"},
      {"-nonredundant",
       "generate file with non-redundant set of sequences;\nonly works together with option "
       "-dbcluster"},
      {"-pp", "generic postprocessing of matches"},
      {"-selfun", "specify shared object file containing selection function"},
      {"-online", "run algorithms online without using the index"},
      {"-qspeedup",
       "specify speedup level when matching queries\n(0: fast, 2: faster; default is "
       "2)\nbeware of time/space tradeoff"},
      {"-d", "compute direct matches (default)"},
      {"-p", "compute palindromic (i.e. reverse complemented matches)"},
      {"-l",
       "specify that match must have the given length\noptionally specify minimum and maximum "
       "size of\ngaps between repeat instances"},
      {"-h", help->hamming},
      {"-e", help->edit},
      {"-allmax", "show all maximal matches in the order of their computation"},
      {"-seedlength", "specify the seed length"},
      {"-hxdrop", "specify the xdrop value for hamming distance extension"},
      {"-exdrop", "specify the xdrop value for edit distance extension"},
      {"-leastscore", "specify the minimum score of a match"},
      {"-evalue", "specify the maximum E-value of a match"},
      {"-identity", "specify minimum identity of match in range [1..100%]"},
      {"-sort", sortmodehelp()},
      {"-best", mode == 0 ? "show the best n matches (those with smallest E-values):\nwithout "
                            "-sort the n matches with the smallest\nE-values, best first, as "
                            "tolvex -best n shows them\n(by the E-values as the file rounds them: "
                            "of\nmatches that round alike, another n may be kept);\nwith -sort "
                            "the first n matches in that order"
                          : "show the best matches (those with smallest E-values)\ndefault is "
                            "best 50"},
      {"-i", "give information about number of different matches"},
      {"-s", "show the alignment of matching sequences"},
      {"-showdesc", "show sequence description of match"},
      {"-f", "show filename where match occurs"},
      {"-absolute", "show absolute positions"},
      {"-nodist", "do not show distance of match"},
      {"-noevalue", "do not show E-value of match"},
      {"-noscore", "do not show score of match"},
      {"-noidentity", "do not show identity of match"},
      {"-v", "verbose mode"},
      {"-version", "show the version of the Tolvex package"},
      {"-help", mode == 1 ? "show basic options" : "show all options"},
      {"-help+", "show all options"}};
  initoptions(options, NUMOFMATCHOPTIONS);
  // Declaration stops at the first failing addoption.
  for (Uint i = 0; i < NUMOFMATCHOPTIONS; i++) {
    if (addoption(options, NUMOFMATCHOPTIONS, i, table[i].name, table[i].description) != 0) {
      return -1;
    }
  }
  return 0;
}

void setmatchoptiondefaults(Matchoptions *mo, int mode, FILE *outfp) {
  // Zeroing first sets every pointer, count and flag to zero, so only the nonzero defaults below
  // need listing.
  memset(mo, 0, sizeof *mo);
  mo->mode = (Uchar)mode;
  // All eight keep flags start at 1; parsekeepflags clears the one a keyword names.
  mo->maskinfo.keepleft = mo->maskinfo.keepright = 1;
  mo->maskinfo.keepleftifsamesequence = mo->maskinfo.keeprightifsamesequence = 1;
  mo->nomatchinfo.keepleft = mo->nomatchinfo.keepright = 1;
  mo->nomatchinfo.keepleftifsamesequence = mo->nomatchinfo.keeprightifsamesequence = 1;
  // The default speedup is 2, as the -qspeedup help text says. evalue starts at NOEVALUEBOUND
  // until -evalue replaces it.
  mo->matchparams.speedup = 2;
  mo->matchparams.countunit = 1;
  mo->matchparams.evalue = NOEVALUEBOUND;
  // sortmode stays NUMOFSORTMODES unless -sort sets a mode from getsortmode.
  mo->outinfo.sortmode = NUMOFSORTMODES;
  mo->outinfo.bestmode = BESTMODEDEFAULT;
  mo->outinfo.fieldwidths = Fieldwidths{5, 6, 6, 3, 3};
  mo->outinfo.outfp = outfp;
  mo->dbclminsize = 1;
  mo->clusterinfo.kind = CLUSTERNONE;
}

// The argument of the option at argv[argnum] must follow it.
bool requireargument(int argc, const char **argv, int argnum) {
  // The message names the option as the user typed it.
  if (!isargumentat(argc, argv, argnum + 1)) {
    ERRORMSG("missing argument to option %s", argv[argnum]);
    return false;
  }
  return true;
}

// A number argument > 0 (positive) or >= 0.
bool readnumberargument(Sint *value, const char *word, const char *optionname, bool positive) {
  // With positive the minimum is 1: "0" fails as a positive number but passes as a non-negative
  // one.
  if (!readsint(word, value) || *value < (positive ? 1 : 0)) {
    ERRORMSG("argument \"%s\" of option %s must be %s number", messagename(word).text,
             optionname, positive ? "positive" : "non-negative");
    return false;
  }
  return true;
}

// The mask character of -dbmaskmatch / -qmaskmatch.
bool readmaskchar(Uchar *maskchar, const char *word, const char *optionname) {
  // The keywords are tested before the single-character case. A single character must lie between
  // '!' and '~', so "X" is accepted while "xy" and " " are refused.
  if (strcmp(word, "toupper") == 0) {
    *maskchar = MASKTOUPPER;
  } else if (strcmp(word, "tolower") == 0) {
    *maskchar = MASKTOLOWER;
  } else if (word[0] >= '!' && word[0] <= '~' && word[1] == '\0') {
    *maskchar = (Uchar)word[0];
  } else {
    ERRORMSG("illegal argument \"%s\" to option %s: must be single character or the keywords "
             "\"toupper\" or \"tolower\"",
             messagename(word).text, optionname);
    return false;
  }
  return true;
}

// Reads the option at argv[*argnum] and its arguments; *argnum is left at the last word
// consumed. 0 to go on, 1 after help or version output, negative after a message.
Sint processoption(Sint optval, int argc, const char **argv, int *argnum, Matchoptions *mo,
                   Optiondesc *options, Showverbose showverbose, int *selfunindex,
                   bool loadcode) {
  // optname is the option word as typed, used in the messages.
  const char *optname = argv[*argnum];
  Matchparams *mp = &mo->matchparams;
  Matchoutputinfo *oi = &mo->outinfo;
  Sint value;
  // Each case leaves *argnum on the last word it consumed, and the caller's loop then steps past
  // it. Every failure in this function returns -3, whatever the helper returned.
  switch (optval) {
    case OPTQUERY: {
      // parsequeryfiles returns the index of its last word, or a negative code.
      Sint last = parsequeryfiles(mo, argv, argc, *argnum, optname);
      if (last < 0) {
        return -3;
      }
      *argnum = (int)last;
      return 0;
    }
    case OPTDNAVSPROT:
      // The translation number is checked by checktransnum. One more optional non-option word is
      // then kept as the map name.
      if (!requireargument(argc, argv, *argnum) ||
          !readnumberargument(&value, argv[*argnum + 1], optname, false)) {
        return -3;
      }
      (*argnum)++;
      if (checktransnum((Uint)value) != 0) {
        return -3;
      }
      mp->transnum = (Uint)value;
      if (isargumentat(argc, argv, *argnum + 1)) {
        (*argnum)++;
        mp->dnavsprotsmap = DYNAMICSTRDUP(argv[*argnum]);
      }
      return 0;
    case OPTTANDEM:
      mo->searchkind |= SEARCHTANDEM;
      return 0;
    case OPTSUPERMAX:
      mo->searchkind |= SEARCHSUPERMAX;
      return 0;
    case OPTMUM:
      mo->searchkind |= SEARCHMUM;
      // The only word -mum accepts after it is "cand". Any other non-option word there, except the
      // last, is refused.
      if (isargumentat(argc, argv, *argnum + 1)) {
        (*argnum)++;
        if (strcmp(argv[*argnum], "cand") != 0) {
          ERRORMSG("optional argument of option %s must be %s", optname, "cand");
          return -3;
        }
        mo->searchkind |= SEARCHMUMCAND;
      }
      return 0;
    case OPTCOMPLETE:
      mo->searchkind |= SEARCHCOMPLETE;
      // The optional word is "remred" or a name starting with one of the two plugin prefixes. When
      // loadcode is false the name is accepted without opening anything, so a "# args=" line that
      // names a plugin still parses.
      if (isargumentat(argc, argv, *argnum + 1)) {
        (*argnum)++;
        const char *word = argv[*argnum];
        if (strcmp(word, "remred") == 0) {
          mp->remred = 1;
        } else if (strncmp(word, "tolvexmotif", strlen("tolvexmotif")) == 0) {
          if (loadcode && openplugin(word, &mo->motifplugin) != 0) {
            return -3;
          }
        } else if (strncmp(word, "pfxscan", strlen("pfxscan")) == 0) {
          if (loadcode && openplugin(word, &mo->pfxscanplugin) != 0) {
            return -3;
          }
        } else {
          ERRORMSG("argument to option %s must be either the keyword \"%s\" or names of shared "
                   "object files with prefix \"%s\" or \"%s\"",
                   optname, "remred", "tolvexmotif", "pfxscan");
          return -3;
        }
      }
      return 0;
    case OPTDBNOMATCH:
    case OPTQNOMATCH:
      if (!requireargument(argc, argv, *argnum) ||
          !readnumberargument(&value, argv[*argnum + 1], optname, true)) {
        return -3;
      }
      (*argnum)++;
      mo->nomatchinfo.minlength = (Uint)value;
      mo->nomatchinfo.set = 1;
      mo->nomatchinfo.database = optval == OPTDBNOMATCH ? 1 : 0;
      // Only -dbnomatch takes a keep keyword. parsekeepflags gets the address of keepleft, the
      // first of the four flags.
      if (optval == OPTDBNOMATCH && isargumentat(argc, argv, *argnum + 1)) {
        (*argnum)++;
        if (parsekeepflags(&mo->nomatchinfo.keepleft, argv[*argnum], optname) != 0) {
          return -3;
        }
      }
      return 0;
    case OPTDBMASKMATCH:
    case OPTQMASKMATCH:
      if (!requireargument(argc, argv, *argnum) ||
          !readmaskchar(&mo->maskinfo.maskchar, argv[*argnum + 1], optname)) {
        return -3;
      }
      (*argnum)++;
      mo->maskinfo.set = 1;
      mo->maskinfo.database = optval == OPTDBMASKMATCH ? 1 : 0;
      if (optval == OPTDBMASKMATCH && isargumentat(argc, argv, *argnum + 1)) {
        (*argnum)++;
        if (parsekeepflags(&mo->maskinfo.keepleft, argv[*argnum], optname) != 0) {
          return -3;
        }
      }
      return 0;
    case OPTDBCLUSTER: {
      Sint last = parsedbclusteroption(mo, argv, argc, *argnum, optname);
      if (last < 0) {
        return -3;
      }
      *argnum = (int)last;
      return 0;
    }
    case OPTNONREDUNDANT:
      if (!requireargument(argc, argv, *argnum)) {
        return -3;
      }
      (*argnum)++;
      mo->nonredundantfile = DYNAMICSTRDUP(argv[*argnum]);
      return 0;
    case OPTPP: {
      // The index after -pp, where the mode word stands, is passed on; consumed counts that word
      // too. Any value below 1 is one of parseppoption's failures.
      Sint consumed = parseppoption(&mo->chaininfo, &mo->clusterinfo, mo->programname, argv,
                                    *argnum + 1, argc, optname);
      if (consumed < 1) {
        return -3;
      }
      *argnum += (int)consumed;
      return 0;
    }
    case OPTSELFUN:
      if (!requireargument(argc, argv, *argnum)) {
        return -3;
      }
      (*argnum)++;
      *selfunindex = *argnum;
      while (isargumentat(argc, argv, *argnum + 1)) {
        (*argnum)++;
      }
      return 0;
    case OPTONLINE:
      mo->searchkind |= SEARCHONLINE;
      return 0;
    case OPTQSPEEDUP:
      if (!requireargument(argc, argv, *argnum)) {
        return -3;
      }
      (*argnum)++;
      // Any non-negative level is read here; level 1 is refused only in parsekx, after all
      // options.
      if (!readsint(argv[*argnum], &value) || value < 0) {
        ERRORMSG("argument \"%s\" of option %s must be non-negative integer",
                 messagename(argv[*argnum]).text, optname);
        return -3;
      }
      mp->speedup = (Uint)value;
      return 0;
    case OPTDIRECT:
      oi->showstring |= SHOWDIRECT;
      return 0;
    case OPTPALINDROMIC:
      oi->showstring |= SHOWPALINDROMIC;
      return 0;
    case OPTLEASTLENGTH: {
      if (!requireargument(argc, argv, *argnum) ||
          !readnumberargument(&value, argv[*argnum + 1], optname, true)) {
        return -3;
      }
      (*argnum)++;
      mp->minimallength = (Uint)value;
      if (!isargumentat(argc, argv, *argnum + 1)) {
        return 0;
      }
      (*argnum)++;
      const char *lowerword = argv[*argnum];
      // Gap bounds follow the minimal length. "-l 20 -5 10" sets lower -5 and upper 10. "-l 20
      // -25" is refused because 25 > 20, and "-l 20 5 3" is refused because 3 < 5.
      Sint lower;
      if (!readsint(lowerword, &lower)) {
        ERRORMSG("optional second argument \"%s\" of option %s must  be number",
                 messagename(lowerword).text, optname);
        return -3;
      }
      // The bound is compared as it stands: the smallest number has no positive counterpart.
      if (lower < -(Sint)mp->minimallength) {
        ERRORMSG("if second argument is negative, the absolute value must not be larger than "
                 "the user defined leastlength");
        return -3;
      }
      mp->gapbounds.lowerset = 1;
      mp->gapbounds.lowerfixed = lower;
      if (!isargumentat(argc, argv, *argnum + 1)) {
        return 0;
      }
      (*argnum)++;
      Sint upper;
      if (!readsint(argv[*argnum], &upper)) {
        ERRORMSG("optional third argument \"%s\" of option %s must be a number",
                 messagename(argv[*argnum]).text, optname);
        return -3;
      }
      if (upper < lower) {
        ERRORMSG("optional second argument \"%s\" of option %s must be greater or equal than "
                 "first argument \"%s\"",
                 messagename(argv[*argnum]).text, optname, messagename(lowerword).text);
        return -3;
      }
      mp->gapbounds.upperset = 1;
      mp->gapbounds.upperfixed = upper;
      return 0;
    }
    case OPTHAMMING:
    case OPTEDIT: {
      if (!requireargument(argc, argv, *argnum)) {
        return -3;
      }
      (*argnum)++;
      Qualifiedinteger qualint;
      if (parsequalifiedinteger(&qualint, optname, argv[*argnum]) != 0) {
        return -3;
      }
      // Hamming and edit distance share these fields, so the last of them read wins. A p or b
      // qualifier is checked against -complete in checkcombinations.
      mp->distancekind = optval == OPTHAMMING ? DISTANCEHAMMING : DISTANCEEDIT;
      mp->distanceargkind = qualint.qualtag;
      mp->distancevalue = qualint.integervalue;
      return 0;
    }
    case OPTALLMAX:
      oi->bestmode = BESTMODEALLMAX;
      return 0;
    case OPTSEEDLENGTH:
      if (!requireargument(argc, argv, *argnum) ||
          !readnumberargument(&value, argv[*argnum + 1], optname, true)) {
        return -3;
      }
      (*argnum)++;
      mp->searchlength = (Uint)value;
      return 0;
    case OPTHXDROP:
    case OPTEXDROP:
      if (!requireargument(argc, argv, *argnum)) {
        return -3;
      }
      (*argnum)++;
      if (!readsint(argv[*argnum], &value) || value < 1 || value > MAXXDROPVALUE) {
        ERRORMSG("argument \"%s\" to option %s must be in the range [1,%lu]",
                 messagename(argv[*argnum]).text, optname, (Uint)MAXXDROPVALUE);
        return -3;
      }
      // One field holds both kinds: -hxdrop 5 stores -5 and -exdrop 5 stores 5. parsekx negates
      // leastscore to match when -hxdrop is set.
      mp->xdrop = optval == OPTHXDROP ? -value : value;
      return 0;
    case OPTLEASTSCORE:
      if (!requireargument(argc, argv, *argnum) ||
          !readnumberargument(&value, argv[*argnum + 1], optname, true)) {
        return -3;
      }
      (*argnum)++;
      mp->leastscore = value;
      return 0;
    case OPTEVALUE: {
      if (!requireargument(argc, argv, *argnum)) {
        return -3;
      }
      (*argnum)++;
      double evalue;
      // The !(>=) test also refuses NaN. "1e-5" and "0.0" are accepted, while "1e-310" is refused.
      if (!readdouble(argv[*argnum], &evalue) ||
          (evalue != 0.0 && !(evalue >= MINEVALUEBOUND))) {
        ERRORMSG("argument \"%s\" to option %s must be floating point value which is either "
                 "0.0 or >= %.2e",
                 messagename(argv[*argnum]).text, optname, MINEVALUEBOUND);
        return -3;
      }
      mp->evalue = evalue;
      return 0;
    }
    case OPTIDENTITY:
      if (!requireargument(argc, argv, *argnum) ||
          !readnumberargument(&value, argv[*argnum + 1], optname, true)) {
        return -3;
      }
      (*argnum)++;
      // readnumberargument already ensures at least 1, so only the upper limit of 100 remains.
      if (value > 100) {
        ERRORMSG("argument \"%s\" to option %s must be in the range [1,100]",
                 messagename(argv[*argnum]).text, optname);
        return -3;
      }
      mp->identity = (Uint)value;
      return 0;
    case OPTSORT: {
      if (!requireargument(argc, argv, *argnum)) {
        return -3;
      }
      (*argnum)++;
      // getsortmode returns a negative value for an unknown keyword.
      Sint sortmode = getsortmode(argv[*argnum]);
      if (sortmode < 0) {
        ERRORMSG("argument \"%s\" to option sort must be one of %s",
                 messagename(argv[*argnum]).text, sortmodekeywords());
        return -3;
      }
      oi->sortmode = (Uint)sortmode;
      return 0;
    }
    case OPTBEST:
      if (!requireargument(argc, argv, *argnum) ||
          !readnumberargument(&value, argv[*argnum + 1], optname, true)) {
        return -3;
      }
      (*argnum)++;
      // -best n sets BESTMODEBEST with n. -allmax sets BESTMODEALLMAX instead, and the exclusion
      // table refuses the two together.
      oi->bestmode = BESTMODEBEST;
      oi->bestnumber = (Uint)value;
      return 0;
    case OPTCOUNTONLY:
      mo->searchkind |= SEARCHCOUNTONLY;
      return 0;
    case OPTSHOWALIGNMENT:
      // parseshowmode moves *argnum itself; 0 is its failure value.
      oi->showmode = parseshowmode(argc, argv, argnum, optname);
      return oi->showmode == 0 ? -3 : 0;
    case OPTSHOWDESC: {
      if (!requireargument(argc, argv, *argnum)) {
        return -3;
      }
      (*argnum)++;
      const char *word = argv[*argnum];
      Sint skip = 0, maxlength = -1;
      // "(3,40)" skips 3 characters and shows at most 40, "40" skips nothing, and "0" sets
      // untilfirstblank because maxlength is 0.
      const bool readable = word[0] == '(' ? readsintpair(word, &skip, &maxlength)
                                           : readsint(word, &maxlength);
      if (!readable || skip < 0 || maxlength < 0) {
        ERRORMSG("incorrect argument \"%s\" to option %s: must be either single number or pair "
                 "(skipprefix,maxlength) of non-negative integers",
                 messagename(word).text, optname);
        return -3;
      }
      oi->showdesc.defined = 1;
      oi->showdesc.replaceblanks = 1;
      oi->showdesc.untilfirstblank = maxlength == 0 ? 1 : 0;
      oi->showdesc.skipprefix = (Uint)skip;
      oi->showdesc.maxlength = (Uint)maxlength;
      return 0;
    }
    case OPTSHOWFILE:
      oi->showstring |= SHOWFILE;
      return 0;
    case OPTABSOLUTE:
      oi->showstring |= SHOWABSOLUTE;
      return 0;
    case OPTNODIST:
      oi->showstring |= SHOWNODIST;
      return 0;
    case OPTNOEVALUE:
      oi->showstring |= SHOWNOEVALUE;
      return 0;
    case OPTNOSCORE:
      oi->showstring |= SHOWNOSCORE;
      return 0;
    case OPTNOIDENTITY:
      oi->showstring |= SHOWNOIDENTITY;
      return 0;
    case OPTVERBOSE:
      // The caller's showverbose is stored; lastwordcompletesoption passes nullptr here.
      mo->showverbose = showverbose;
      return 0;
    case OPTVERSION:
      return 1;
    case OPTHELP:
      // Help goes to outfp, or to stdout when there is none. Mode 1 hides helphiddenoptions, and
      // mode 0 hides every option tolvexpick refuses.
      showoptionsexcept(oi->outfp == nullptr ? stdout : oi->outfp, mo->programname, options,
                        mo->mode == 1 ? helphiddenoptions : pickillegaloptions,
                        NUMOFMATCHOPTIONS);
      return 1;
    case OPTHELPPLUS: {
      if (mo->mode == 0) {
        ERRORMSG("illegal option \"%s\"", optname);
        return -3;
      }
      // A negative result from the environment check is an error. 1 prints the LaTeX table grouped
      // by optiongroups, and anything else prints the plain list.
      int latex = checkonoff("TOLVEXSHOWOPTIONINLATEX");
      if (latex < 0) {
        return -3;
      }
      FILE *helpfp = oi->outfp == nullptr ? stdout : oi->outfp;
      if (latex == 1) {
        showoptionslatex(helpfp, mo->programname, options, optiongroups, NUMOFMATCHOPTIONS);
      } else {
        showoptions(helpfp, mo->programname, options, NUMOFMATCHOPTIONS);
      }
      return 1;
    }
    default:
      NOTSUPPOSED;
  }
}

// Whether the option at argv[argnum], whose reading failed, takes the last word of the command
// line as (the last of) its arguments once that word is not kept for the index name: then the
// words after the option fit it and what is missing is the index name (tolvex -l 20), not the
// option's argument (tolvex -l idx). The option is read again, without loading code, into a
// scratch record with a stand-in index name after the last word; the record is released and the
// message of the failed reading is kept in the error-message buffer.
bool lastwordcompletesoption(Sint optval, int argc, const char **argv, int argnum,
                             const Matchoptions *mo, Optiondesc *options) {
  // There is nothing to try when no word follows the option before the end, or when the last word
  // is itself an option word and so cannot be an index name.
  if (argnum + 1 > argc - 1 || isoptionword(argv[argc - 1])) {
    return false;
  }
  // The message is saved because the second reading may write a message of its own.
  const std::string message = errormessagebuffer();
  // Appending "indexname" frees the former last word to serve as an argument.
  std::vector<const char *> extended(argv, argv + argc);
  extended.push_back("indexname");
  Matchoptions scratch;
  // The scratch record leaves mo untouched. It copies the mode, so mode-dependent reading behaves
  // the same, and it has no output stream.
  setmatchoptiondefaults(&scratch, mo->mode, nullptr);
  memcpy(scratch.programname, mo->programname, sizeof scratch.programname);
  int lastread = argnum, selfunindex = -1;
  // fits holds only if the second reading succeeds and ends exactly on the former last word. For
  // "tolvex -l 20", 20 is read at index 2 = argc - 1, so fits is true. For "tolvex -l idx", the
  // number cannot be read, so fits is false.
  const bool fits = processoption(optval, argc + 1, extended.data(), &lastread, &scratch,
                                  options, nullptr, &selfunindex, false) == 0 &&
                    lastread == argc - 1;
  freematchoptions(&scratch);
  // The restored message is the one reported when fits is false; when fits is true, parsekx
  // replaces it.
  ERRORMSG("%s", message.c_str());
  return fits;
}

// "option %s requires option %s" when option is set without required.
bool requiresoption(const Optiondesc *options, int option, int required) {
  // The message uses the declared names of both options.
  if (options[option].isset && !options[required].isset) {
    ERRORMSG("option %s requires option %s", options[option].name, options[required].name);
    return false;
  }
  return true;
}

// The combination checks, in their order; false after the first failing one.
bool checkcombinations(const Optiondesc *o, const Matchoptions *mo) {
  // The checks run in a fixed order and only the first failing one is reported. All of them run
  // before the exclusion table, so these messages come first.
  const Matchparams *mp = &mo->matchparams;
  auto isset = [o](int option) { return o[option].isset != 0; };
  auto name = [o](int option) { return o[option].name; };

  if (mo->outinfo.showmode & SHOWMODEXML) {
    // The abbreviated and plain displays of instances have no XML form: every Match element
    // holds the edit operations of its alignment.
    static const struct {
      Uint bit;
      const char *keyword;
    } textdisplays[] = {{SHOWMODELEFTSEQ, "leftseq"},
                        {SHOWMODERIGHTSEQ, "rightseq"},
                        {SHOWMODEABBREV, "abbrev"},
                        {SHOWMODEABBREVIUB, "abbreviub"}};
    for (const auto &display : textdisplays) {
      if (mo->outinfo.showmode & display.bit) {
        ERRORMSG("keyword xml of option %s cannot be combined with keyword %s",
                 name(OPTSHOWALIGNMENT), display.keyword);
        return false;
      }
    }
    // The XML format also refuses the four options that drop output fields.
    for (int option : {OPTNODIST, OPTNOEVALUE, OPTNOSCORE, OPTNOIDENTITY}) {
      if (isset(option)) {
        ERRORMSG("option \"%s\" is not possible for xml format", name(option));
        return false;
      }
    }
  }
  // A seed length needs a distance or an x-drop option.
  if (isset(OPTSEEDLENGTH) && !isset(OPTHAMMING) && !isset(OPTEDIT) && !isset(OPTHXDROP) &&
      !isset(OPTEXDROP)) {
    ERRORMSG("option %s requires one of the options %s, %s, %s, %s", name(OPTSEEDLENGTH),
             name(OPTHAMMING), name(OPTEDIT), name(OPTHXDROP), name(OPTEXDROP));
    return false;
  }
  // Gap bounds of -l apply to pairs within the index; refused here, before any output.
  if (mp->gapbounds.lowerset && isset(OPTQUERY)) {
    ERRORMSG("specification of gapwidth in option -l cannot be combined with option -q");
    return false;
  }
  // -dnavsprot and -online work only with -q, and -mum needs -l.
  if (!requiresoption(o, OPTDNAVSPROT, OPTQUERY) || !requiresoption(o, OPTONLINE, OPTQUERY) ||
      !requiresoption(o, OPTMUM, OPTLEASTLENGTH)) {
    return false;
  }
  // The candidates of maximal unique matches are those against a query: refused here rather than
  // when the self comparison starts, after the header.
  if ((mo->searchkind & SEARCHMUMCAND) && !isset(OPTQUERY)) {
    ERRORMSG("option -mum cand also requires option -q");
    return false;
  }
  if (isset(OPTALLMAX) && !isset(OPTHAMMING) && !isset(OPTEDIT)) {
    ERRORMSG("option %s requires either option %s or %s", name(OPTALLMAX), name(OPTHAMMING),
             name(OPTEDIT));
    return false;
  }
  if (!requiresoption(o, OPTSUPERMAX, OPTLEASTLENGTH) ||
      !requiresoption(o, OPTTANDEM, OPTLEASTLENGTH) || !requiresoption(o, OPTCOMPLETE, OPTQUERY) ||
      !requiresoption(o, OPTNONREDUNDANT, OPTDBCLUSTER)) {
    return false;
  }
  // -qspeedup needs either -q or -p.
  if (isset(OPTQSPEEDUP) && !isset(OPTQUERY) && !isset(OPTPALINDROMIC)) {
    ERRORMSG("option %s requires either option %s or %s", name(OPTQSPEEDUP), name(OPTQUERY),
             name(OPTPALINDROMIC));
    return false;
  }
  const bool hxdropbounded = isset(OPTLEASTSCORE) || isset(OPTIDENTITY);
  for (int xdropoption : {OPTHXDROP, OPTEXDROP}) {
    if (xdropoption == OPTEXDROP && isset(OPTHXDROP) && hxdropbounded) {
      continue;
    }
    // Each x-drop option needs a bound: a least score, identity, length or E-value. -hxdrop is
    // tested first, so its name appears when neither x-drop option has one.
    if (isset(xdropoption) && !isset(OPTLEASTSCORE) && !isset(OPTIDENTITY) &&
        !isset(OPTLEASTLENGTH) && !isset(OPTEVALUE)) {
      ERRORMSG("option %s requires one of the options %s, %s, %s, %s", name(xdropoption),
               name(OPTLEASTSCORE), name(OPTIDENTITY), name(OPTLEASTLENGTH), name(OPTEVALUE));
      return false;
    }
  }
  // With -pp, cluster, no-match and mask output are allowed only when chaininfo has both chaining
  // and thread set.
  if (isset(OPTPP) && !(mo->chaininfo.chaining && mo->chaininfo.thread)) {
    for (int option : {OPTDBCLUSTER, OPTDBNOMATCH, OPTQNOMATCH, OPTDBMASKMATCH, OPTQMASKMATCH}) {
      if (isset(option)) {
        ERRORMSG("option %s can only be combined with option %s if chains are threaded to "
                 "form supermatches",
                 name(option), name(OPTPP));
        return false;
      }
    }
  }
  // remred needs -online, and with -online it also needs a distance option.
  if (isset(OPTCOMPLETE)) {
    if (isset(OPTONLINE)) {
      if (mp->remred && mp->distancekind == DISTANCENONE) {
        ERRORMSG("argument \"%s\" of option %s requires options %s or %s", "remred",
                 name(OPTCOMPLETE), name(OPTEDIT), name(OPTHAMMING));
        return false;
      }
    } else if (mp->remred) {
      ERRORMSG("argument \"%s\" of option %s requires option %s", "remred", name(OPTCOMPLETE),
               name(OPTONLINE));
      return false;
    }
  } else {
    // Hamming is named first if both are set; the exclusion table refuses that pair anyway.
    const int distanceoption =
        isset(OPTHAMMING) ? OPTHAMMING : (isset(OPTEDIT) ? OPTEDIT : -1);
    if (distanceoption >= 0) {
      // Without -complete a distance needs -l, a plain value and a value below the minimal length.
      // "-l 20 -h 3" passes, "-l 20 -h 20" is refused, and "-h 10p" is refused.
      if (!isset(OPTLEASTLENGTH)) {
        ERRORMSG("if option %s is not used, then option %s requires option %s",
                 name(OPTCOMPLETE), name(distanceoption), name(OPTLEASTLENGTH));
        return false;
      }
      if (mp->distanceargkind != QUALIFIEDPLAIN) {
        ERRORMSG("option %s %lu%c is only possible together with option %s",
                 name(distanceoption), mp->distancevalue,
                 mp->distanceargkind == QUALIFIEDBEST ? 'b' : 'p', name(OPTCOMPLETE));
        return false;
      }
      // With as many errors as the minimal length, any two strings of that length would match
      // (and the seeds, of length minimal length / (errors + 1) unless given, would be empty).
      if (mp->distancevalue >= mp->minimallength) {
        ERRORMSG("argument %lu of option %s must be smaller than %lu, the minimal length of "
                 "option %s",
                 mp->distancevalue, name(distanceoption), mp->minimallength,
                 name(OPTLEASTLENGTH));
        return false;
      }
    }
  }
  // With -q every keep flag must keep its default 1, so "-q q.fa -dbnomatch 10 keepright" is
  // refused.
  if (isset(OPTQUERY)) {
    static const char *const keepwords[] = {"keepleft", "keepright", "keepleftifsamesequence",
                                            "keeprightifsamesequence"};
    const Uchar *nomatchkeep = &mo->nomatchinfo.keepleft;
    const Uchar *maskkeep = &mo->maskinfo.keepleft;
    for (int i = 0; i < 4; i++) {
      if (isset(OPTDBNOMATCH) && nomatchkeep[i] == 0) {
        ERRORMSG("argument \"%s\" to option %s not allowed if option %s is used", keepwords[i],
                 name(OPTDBNOMATCH), name(OPTQUERY));
        return false;
      }
      if (isset(OPTDBMASKMATCH) && maskkeep[i] == 0) {
        ERRORMSG("argument \"%s\" to option %s not allowed if option %s is used", keepwords[i],
                 name(OPTDBMASKMATCH), name(OPTQUERY));
        return false;
      }
    }
  }
  // In mode 1 one of the four search bounds is needed, and -sort needs -best.
  if (mo->mode == 1) {
    if (!isset(OPTCOMPLETE) && !isset(OPTHXDROP) && !isset(OPTEXDROP) &&
        !isset(OPTLEASTLENGTH)) {
      ERRORMSG("at least one of the options %s, %s, %s, or %s is necessary here",
               name(OPTCOMPLETE), name(OPTHXDROP), name(OPTEXDROP), name(OPTLEASTLENGTH));
      return false;
    }
    if (!requiresoption(o, OPTSORT, OPTBEST)) {
      return false;
    }
  }
  if (mo->querysubstring.defined) {
    if (isset(OPTONLINE) && !isset(OPTCOMPLETE)) {
      ERRORMSG("substring specification for substring matches not allowed, if option %s is "
               "used but not option %s",
               name(OPTONLINE), name(OPTCOMPLETE));
      return false;
    }
    if (isset(OPTDNAVSPROT)) {
      ERRORMSG("substring specification not allowed, if option %s is used", name(OPTDNAVSPROT));
      return false;
    }
    // A right boundary given (not 0) that does not lie right of the left one is refused
    // whatever the query: one beyond the query stands for its last position, smaller still.
    const Querysubstring *substring = &mo->querysubstring;
    // (10,5) and (10,10) are refused, while (10,0) passes because 0 means no right boundary was
    // given.
    if (substring->end != 0 && substring->start >= substring->end) {
      ERRORMSG("illegal substring specification (%lu,%lu): left boundary must be smaller than "
               "right boundary",
               substring->start, substring->end);
      return false;
    }
  }
  // -dbcluster with -s needs the prefix as the third argument.
  if (isset(OPTDBCLUSTER) && mo->dbclusterprefix == nullptr && isset(OPTSHOWALIGNMENT)) {
    ERRORMSG("the combination of options %s and %s is only possible if the latter option has a "
             "filenameprefix as second argument",
             name(OPTSHOWALIGNMENT), name(OPTDBCLUSTER));
    return false;
  }
  // "Only two arguments" is tested by value: no prefix, dbclminsize 1 and dbclmaxsize 0. So
  // "(1,0)" given as a fourth argument also passes, but only with a prefix before it, which this
  // check refuses.
  if (isset(OPTNONREDUNDANT) &&
      (mo->dbclusterprefix != nullptr || mo->dbclminsize != 1 || mo->dbclmaxsize != 0)) {
    ERRORMSG("option %s requires that option %s is used with only two arguments",
             name(OPTNONREDUNDANT), name(OPTDBCLUSTER));
    return false;
  }
  return true;
}

// The files of the run (cluster, chain and non-redundant files) can be written: their names
// are not empty, their folders exist and take new files. Checked with the options, so that a run
// is refused before it writes anything rather than after its matches or its cluster listing. 0
// or -1 with the message.
Sint checkoutputpaths(const Optiondesc *options, const Matchoptions *mo) {
  // Both -pp prefixes, of chaining and of clustering, report the -pp option name. Paths left null
  // are skipped.
  const struct {
    const char *path;
    Outputpath kind;
    int option;
  } outputs[] = {{mo->dbclusterprefix, Outputpath::prefix, OPTDBCLUSTER},
                 {mo->nonredundantfile, Outputpath::file, OPTNONREDUNDANT},
                 {mo->chaininfo.outprefix, Outputpath::prefix, OPTPP},
                 {mo->clusterinfo.outprefix, Outputpath::prefix, OPTPP}};
  for (const auto &output : outputs) {
    if (output.path != nullptr &&
        checkoutputpath(output.path, output.kind, options[output.option].name) != 0) {
      return -1;
    }
  }
  return 0;
}

// The header of the match output: the "# args=" line (or the bundle's header entry), none for
// masked output or for an XML document without a header entry; then the shortened argument text
// for the files of post-processing. The prolog of an XML document is written by the run driver
// once the run is prepared, so that a run refused while its index and queries are read writes
// nothing of the document.
Sint writeheader(Matchoptions *mo, int argc, const char **argv) {
  Matchoutputinfo *oi = &mo->outinfo;
  // The header function comes from the selection bundle when there is one.
  SelectmatchHeaderfunction header =
      oi->selbundle == nullptr ? nullptr : oi->selbundle->selectmatchHeader;
  const bool xml = (oi->showmode & SHOWMODEXML) != 0;
  // No line is written for masked output (maskinfo.set == 1) or for XML without a header entry.
  // The full text is built in mode 0 and freed at once.
  if (!(xml && header == nullptr) && mo->maskinfo.set != 1) {
    char *fullargs = nullptr;
    if (makeargstring(&fullargs, 0, argc, argv, argv[argc - 1]) != 0) {
      return -1;
    }
    Sint rval = showargsline(header, oi->outfp, fullargs, 0, nullptr);
    FREESPACE(fullargs);
    if (rval != 0) {
      return -1;
    }
  }
  // The shortened text, built in mode 1, stays in mo->argstext until freematchoptions.
  if (makeargstring(&mo->argstext, 1, argc, argv, argv[argc - 1]) != 0) {
    return -1;
  }
  return 0;
}

}  // namespace

Sint parsekx(int mode, int argc, const char **argv, Showverbose showverbose, FILE *outfp,
             Selectionbundle *selbundle, Matchoptions *mo) {
  // The option table and help texts live on the stack only while parsing, and the option
  // descriptions point into help.
  Optiondesc options[NUMOFMATCHOPTIONS];
  Helptexts help;
  int selfunindex = -1;
  // The "# args=" line of a match file is parsed in mode 1 without an output stream: the code
  // named in it is not loaded.
  const bool loadcode = mode == 0 || outfp != nullptr;

  // Defaults come first, so mo holds known values even when parsing stops early.
  setmatchoptiondefaults(mo, mode, outfp);
  if (safestringcopy(mo->programname, argv[0], MATCHOPTIONSNAMEMAX) != 0) {
    return -3;
  }
  if (declarematchoptions(options, &help, mode) != 0) {
    return -3;
  }
  // With no words at all, usage is printed and -2 returned.
  if (argc == 1) {
    ERRORMSG("Usage: %s options indexname\n%s -help shows possible options",
             messagename(argv[0]).text, messagename(argv[0]).text);
    return -2;
  }
  int argnum;
  // Option words are read until the first non-option word. processoption leaves argnum on the last
  // word it consumed, and the loop steps past it.
  for (argnum = 1; argnum < argc && isoptionword(argv[argnum]); argnum++) {
    // -bestall gets its own message before procoption sees it.
    if (strcmp(argv[argnum], "-bestall") == 0) {
      ERRORMSG("option -bestall does not exist any more; bestall is the default mode now");
      return -3;
    }
    Sint optval = procoption(options, NUMOFMATCHOPTIONS, argv[argnum]);
    if (optval < 0) {
      return -3;
    }
    // The option's index is saved because processoption moves argnum.
    const int optionnum = argnum;
    Sint rval = processoption(optval, argc, argv, &argnum, mo, options, showverbose,
                              &selfunindex, loadcode);
    // A failed reading is tested for whether the real gap is the index name; if so, that message
    // replaces the option's own and -5 is returned.
    if (rval < 0 && lastwordcompletesoption(optval, argc, argv, optionnum, mo, options)) {
      ERRORMSG(mode == 1 ? "missing indexname" : "missing matchfile");
      return -5;
    }
    // 1 from help or version and every negative code are returned as they are.
    if (rval != 0) {
      return rval;
    }
  }
  // In mode 0 refused options are reported before the file checks.
  if (mode == 0 && checkillegaloptions(options, pickillegaloptions) != 0) {
    return -4;
  }
  // After the options at most one word may remain. For "-l 20 a b", argnum stops at a, argc -
  // argnum is 2, and b is named.
  if (argc - argnum > 1) {
    ERRORMSG("superfluous file argument \"%s\"", messagename(argv[argc - 1]).text);
    return -5;
  }
  if (argnum >= argc) {
    ERRORMSG(mode == 1 ? "missing indexname" : "missing matchfile");
    return -5;
  }
  // Speedup 1 from -qspeedup is refused here; QUERYSPEEDUP is read later.
  if (mo->matchparams.speedup == 1) {
    ERRORMSG("Algorithm 1 is no longer available, please use Algorithm 0, or 2; we recommend "
             "Algorithm 2");
    return -6;
  }
  // The last word becomes the index name and must fit MATCHOPTIONSNAMEMAX.
  if (safestringcopy(mo->indexname, argv[argc - 1], MATCHOPTIONSNAMEMAX) != 0) {
    return -7;
  }
  if (!checkcombinations(options, mo)) {
    return -8;
  }
  if (checkexcludedoptions(options, matchexcludetable, matchexcludetablelength) != 0) {
    return -9;
  }
  // With TOLVEXSHOWEXCLUDETAB on, the LaTeX exclusion table is printed and 1 is returned without a
  // run.
  int showexclude = checkonoff("TOLVEXSHOWEXCLUDETAB");
  if (showexclude < 0) {
    return -10;
  }
  if (showexclude == 1) {
    showexcludelatex(options, matchexcludetable, matchexcludetablelength);
    return 1;
  }
  // A match file's "# args=" line names the files its run wrote; they are not written again.
  if (loadcode && checkoutputpaths(options, mo) != 0) {
    return -15;
  }
  // Defaults that depend on the options.
  Matchoutputinfo *oi = &mo->outinfo;
  // Masked output gets a default width and description display unless -s or -showdesc was given.
  if (mo->maskinfo.set) {
    if (!options[OPTSHOWALIGNMENT].isset) {
      oi->showmode = SHOWMODEDEFAULTWIDTH;
    }
    if (!options[OPTSHOWDESC].isset) {
      oi->showdesc = Showdescinfo{1, 0, 0, 0, 0};
    }
  }
  // With -hxdrop the least score is negated, matching the negative x-drop value; a least score of
  // 0 stays 0.
  if (mo->matchparams.leastscore != 0 && options[OPTHXDROP].isset) {
    mo->matchparams.leastscore = -mo->matchparams.leastscore;
  }
  // -d is the default: -p alone shows only palindromic matches, and -d -p shows both.
  if (!(oi->showstring & SHOWPALINDROMIC)) {
    oi->showstring |= SHOWDIRECT;
  }
  // The selection bundle.
  if (options[OPTSELFUN].isset && loadcode) {
    // -selfun conflicts with a bundle supplied by the caller.
    if (selbundle != nullptr) {
      ERRORMSG("option %s not possible if precompiled selection function bundle is provided "
               "for function calltolvex",
               options[OPTSELFUN].name);
      return -11;
    }
    // The bundle allocated here is zeroed and marked as not the caller's, so freematchoptions
    // closes and frees it.
    oi->selbundle = ALLOCSPACE(nullptr, Selectionbundle, 1);
    memset(oi->selbundle, 0, sizeof *oi->selbundle);
    oi->selbundleiscallers = 0;
    if (openselectionbundle(argv[selfunindex], oi->selbundle) != 0) {
      return -12;
    }
  } else {
    // The caller's bundle, possibly nullptr, is used as given and freematchoptions leaves it
    // alone.
    oi->selbundle = selbundle;
    oi->selbundleiscallers = 1;
  }
  // QUERYSPEEDUP overrides both -qspeedup and the default 2. It must be a non-negative integer.
  const char *speedupvalue = getenv("QUERYSPEEDUP");
  if (speedupvalue != nullptr) {
    Sint level;
    if (!readsint(speedupvalue, &level) || level < 0) {
      ERRORMSG("incorrect value \"%s\" of environment variable QUERYSPEEDUP; must be "
               "non-negative integer",
               messagename(speedupvalue).text);
      return -13;
    }
    mo->matchparams.speedup = (Uint)level;
  }
  // The header is written only when there is an output stream.
  if (outfp != nullptr && writeheader(mo, argc, argv) != 0) {
    return -14;
  }
  return 0;
}

Sint freematchoptions(Matchoptions *mo) {
  // freematchoptions frees every string and array the parse stored. The selection bundle is closed
  // and freed only when parsekx allocated it.
  FREESPACE(mo->chaininfo.outprefix);
  FREESPACE(mo->matchparams.dnavsprotsmap);
  freeclustercallinfo(&mo->clusterinfo);
  for (Uint i = 0; i < mo->numofqueryfiles; i++) {
    FREESPACE(mo->queryfiles[i]);
  }
  FREESPACE(mo->argstext);
  FREESPACE(mo->outinfo.countdistribution.counts);
  FREESPACE(mo->dbclusterprefix);
  FREESPACE(mo->nonredundantfile);
  if (mo->outinfo.selbundle != nullptr && !mo->outinfo.selbundleiscallers) {
    // A failed bundle close returns -1 before the plugins are closed, and a failed plugin close
    // returns -2.
    if (closeselectionbundle(mo->outinfo.selbundle) != 0) {
      return -1;
    }
    FREESPACE(mo->outinfo.selbundle);
  }
  if (closeplugin(&mo->motifplugin) != 0 || closeplugin(&mo->pfxscanplugin) != 0) {
    return -2;
  }
  return 0;
}
