// The settings of one matcher run: every option of tolvex as parsekx stores it, the output
// settings of the match lines, masking and no-match settings, the match-clustering and chaining
// settings of -pp, and the handles and host records of loaded -complete plug-ins.
//
// Ownership: a Matchoptions is filled by parsekx (frontend.h) and released by freematchoptions,
// which frees every owned text (query file names, the -dnavsprot symbol-map name, argstext,
// the -dbcluster prefix and the -nonredundant name as long as the database clustering state has
// not taken them over, the texts of Chaincallinfo and Clustercallinfo), the count table of -i
// and a selection bundle the record loaded itself. The mark state and the database clustering
// state are released by the run driver. The sequence and alphabet pointers of Matchoutputinfo
// are borrowed from the opened index and queries.
#pragma once

#include "alphabet.h"
#include "foundation.h"
#include "matchflags.h"
#include "matchinfo.h"
#include "matchlines.h"
#include "multiseq.h"
#include "selection.h"
#include "distribution.h"
#include "chain.h"
#include "kxcluster.h"
#include "masking.h"
#include "matchgroup.h"

// Room for the index name, match file name and program name a Matchoptions holds (with their
// end): names of TOLVEXPATHMAX characters or more are refused, like every path of the suite.
constexpr Uint MATCHOPTIONSNAMEMAX = TOLVEXPATHMAX;
// Largest number of query files of -q.
constexpr Uint MAXNUMOFQUERYFILES = 256;

// Bits of Matchoptions.searchkind.
constexpr Uint SEARCHONLINE = 0x1;      // -online
constexpr Uint SEARCHCOMPLETE = 0x2;    // -complete
constexpr Uint SEARCHMUM = 0x4;         // -mum
constexpr Uint SEARCHMUMCAND = 0x8;     // -mum cand
constexpr Uint SEARCHSUPERMAX = 0x10;   // -supermax
constexpr Uint SEARCHTANDEM = 0x20;     // -tandem
constexpr Uint SEARCHCOUNTONLY = 0x40;  // -i

// The distance of -h or -e: "n", "np" (percentage) or "nb" (best).
struct Qualifiedinteger {
  int32_t qualtag;  // QUALIFIEDPLAIN, QUALIFIEDPERCENTAGE or QUALIFIEDBEST (matchflags.h)
  Uint integervalue;  // > 0; at most 100 for the percentage and best forms
};

// The substring (start,end) of the one query sequence given with -q.
struct Querysubstring {
  Uchar defined;  // a (start,end) was given
  Uint start, end;
};

// Every setting of one matcher run.
struct Matchoptions {
  Uint numofqueryfiles;
  Uint searchkind;  // SEARCH* bits
  Maskinfo maskinfo;
  Nomatchinfo nomatchinfo;
  char programname[MATCHOPTIONSNAMEMAX];
  char indexname[MATCHOPTIONSNAMEMAX];
  char *argstext;   // shortened argument text, owned, or NULL
  char *queryfiles[MAXNUMOFQUERYFILES];  // owned
  Uchar mode;       // 1 matcher, 0 tolvexpick
  Querysubstring querysubstring;
  Matchparams matchparams;
  Matchoutputinfo outinfo;
  Uchar dbclusterset;
  Uint dbclminsize;      // 1
  Uint dbclmaxsize;      // 0: unbounded
  Uchar dbclpercentages[2];  // of the shorter, of the longer sequence
  char *dbclusterprefix;     // owned, or NULL
  char *nonredundantfile;    // owned, or NULL
  Markinfo markstate;        // masking and no-match output of the run
  Dbclusterinfo dbclusterstate;  // database clustering of the run; takes over the two names
  Showverbose showverbose;   // set by -v, else NULL
  Chaincallinfo chaininfo;
  Clustercallinfo clusterinfo;
  Pluginhandle motifplugin;
  Pluginhandle pfxscanplugin;
  Plugincontext motifcontext;
  Pfxscancontext pfxscancontext;
};
