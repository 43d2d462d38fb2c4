// Search context of one matcher run, the found-match record every search reports, and the
// self-comparison searches over one index (maximal pairs, pair counts, supermaximal repeats).
//
// Contract shared by every search of the matcher:
//  - A search fills a Matchinfo with initmatchinfo and reports each match as a Foundmatch to
//    the context's final handler (processfinalmatch of finalmatch.h for every matcher run). A
//    nonzero handler result stops the search, which then returns a negative code; the message
//    stays in the error-message buffer.
//  - Positions are offsets into the concatenated sequences of the index (separators included);
//    lengths, counts and sequence numbers are Uint, distances Sint.
//  - The self searches report pairs through a pair callback (user data, length, pos1, pos2); the
//    matcher passes the Matchinfo as user data and storeselfmatch as the callback.
#pragma once

#include <cstdint>

#include "foundation.h"
#include "matchflags.h"

struct Virtualtree;      // an opened index (virtualtree.h)
struct Multiseq;         // a sequence store (multiseq.h)
struct Selectionbundle;  // a loaded selection shared object (finalmatch.h)
struct Distribution;     // count array of the foundation
struct Evaluetable;      // E-value table (evalues.h)
struct Finalmatchinfo;   // state of final match processing (finalmatch.h)
struct Matchinfo;
struct Redblacknode;     // red-black tree node (redblack.h)

// ---------------------------------------------------------------- found matches

// A match as a search reports it: eight 64-bit words in this order.
struct Foundmatch {
  Uint flags;      // match flag bits (matchflags.h): X-drop value, FLAGQUERY, FLAGPALINDROMIC,
                   // FLAGSELFPALINDROMIC, FLAGCOMPLETEMATCH
  Sint distance;   // 0 exact; negative: minus the mismatches (hamming); positive: differences (edit)
  Uint position1;  // start of instance 1 in the index
  Uint length1;
  Uint position2;  // start of instance 2: in the index (self) or in the concatenated queries
  Uint length2;
  Uint seqnum2;    // query sequence of instance 2; for self matches the number of sequences of
                   // the index, a value no sequence has (computed later by processfinalmatch)
  Uint relpos2;    // start of instance 2 relative to its query sequence; unset for self matches
};

// A growable array of found matches. The last two fields serve its use as a store ordered by
// position1 (addnoncontainedmatch and reportextensiononce of extension.h; freestoredmatches
// releases it).
struct ArrayFoundmatch {
  Foundmatch *items;  // accounted memory or NULL
  Uint allocated;
  Uint used;
  Redblacknode *order;  // the items by position1, or NULL
  Uint longest1;        // longest instance 1 ever added
};

// ---------------------------------------------------------------- match parameters

// Bound on the gap between two repeat instances that depends on the match length.
typedef Sint (*Gapboundfunction)(Uint length, void *data);

// The gap bounds of -l length lowergap [uppergap]. The gap of a self pair is
// position2 - (position1 + length1); a negative lower gap allows overlapping instances, which is
// why the fixed bounds are signed.
struct Gapbounds {
  Uchar lowerset;                  // a lower bound is given
  Uchar upperset;                  // an upper bound is given
  Gapboundfunction lowerfunction;  // NULL: the fixed bound applies
  Gapboundfunction upperfunction;
  void *lowerdata;
  void *upperdata;
  Sint lowerfixed;
  Sint upperfixed;
  double probability;  // skip-list level probability of the bounded-gap search (0: default)
  Uint sizeestimate;   // keys the skip lists are sized for (0: default)
};

// The match parameters of one run: a block inside the Matchoptions that initmatchinfo copies
// into each search context. The first word is the minimal length, the second the search length.
struct Matchparams {
  Uint minimallength;  // -l: minimal length of a reported match
  Uint searchlength;   // length the index search looks for (minimal or seed length)
  Uint identity;       // minimal identity in percent, 0 none
  Uint speedup;        // query speed-up level 0-5
  Uint countunit;      // set to 1 by the option parser; nothing else changes it
  Uint transnum;       // translation-table number of a six-frame search, 0 otherwise
  char *dnavsprotsmap; // owned copy of the symbol-map file name of -dnavsprot, or NULL
  Gapbounds gapbounds;
  int32_t distancekind;     // DISTANCENONE (exact), DISTANCEHAMMING (-h), DISTANCEEDIT (-e)
  int32_t distanceargkind;  // how the distance value is stated: QUALIFIED*
  Uint distancevalue;       // maximal number of errors (or percentage)
  Sint xdrop;               // 0 none, negative hamming X-drop, positive edit X-drop; |xdrop| <= 255
  Sint leastscore;          // -leastscore, 0 none
  double evalue;            // -evalue maximum; NOEVALUEBOUND when not set
  Uchar remred;             // the remred keyword of -complete
};

// The E-value bound that stands for "no bound" (the largest single-precision float).
constexpr double NOEVALUEBOUND = 3.4028234663852886e38;

// What a query search is told about its queries; a self comparison has none.
struct Queryinfo {
  Multiseq *querymultiseq;  // the query sequences
  Uint queryoffset;         // start of the searched query substring, 0 for the whole query
  Virtualtree *queryindex;  // the query files mapped as an index, or NULL
};

// ---------------------------------------------------------------- search context

// The final handler: takes every match of a search; 0 means go on. It may modify the record.
typedef Sint (*Finalmatchhandler)(Matchinfo *matchinfo, Foundmatch *match);
// The pair callback of the self comparisons; 0 means go on.
typedef Sint (*Selfpairfunction)(void *info, Uint length, Uint position1, Uint position2);
// The query reporter; 0 means go on.
typedef Sint (*Queryreporter)(Matchinfo *matchinfo, Uint length, Uint dbposition,
                              Uint queryseqnum, Uint relpos);
// The search of a -complete plug-in for one query sequence of an exact, indexed complete-match
// search (the front end passes it in); 0 means go on.
typedef Sint (*Completepluginsearch)(void *plugindata, Matchinfo *matchinfo, Uint queryseqnum,
                                     const Uchar *pattern, Uint patternlength);

// The context of one search run.
struct Matchinfo {
  Uint matchcounter;     // matches accepted so far (the idnumber of the next accepted match)
  Uint indexedseqnum;    // roles swapped (online mode): the query sequence held by the index
  Uint transnum;         // translation-table number from the match parameters
  Virtualtree *virtualtree;
  Queryinfo *queryinfo;  // NULL for a self comparison
  ArrayFoundmatch storedmatches;  // extended matches of the run no other contains (-allmax)
  ArrayFoundmatch seedmatches;    // the extensions of the current seed
  ArrayFoundmatch reportedmatches;  // extensions handed to the final handler at once (X-drop,
                                    // best extension of a seed), each distinct match once
  Matchparams matchparams;        // copy of the run's parameters
  int32_t bestmode;               // BESTMODE*
  Selectionbundle *selectionbundle;
  Uchar selfviaquery;  // self comparison streaming the index's own sequences as queries
  Uchar noevalue;      // no E-value for this run's matches
  Uchar keeptable;     // accepted matches go to the table of stored matches
  Uchar rolesswapped;  // roles of index and query swapped (online mode)
  int32_t direction;   // DIRECTIONDIRECT or DIRECTIONPALINDROMIC
  Finalmatchinfo *finalmatchinfo;
  Finalmatchhandler finalhandler;
  Evaluetable *evaluetable;
  Uint databaselength;  // end of the database part when the index also holds query sequences
  // Set by the complete-match search (completematch.h) only:
  Uchar online;                      // the queries are matched without the index tables
  Completepluginsearch pluginsearch; // exact indexed search of a loaded plug-in, or NULL
  void *plugindata;                  // its first argument
  Uint savedvalue;                   // the distance value of the command line
};

// Fills every field but databaselength and the complete-match fields; matchcounter 0, transnum
// from params. storedmatches and seedmatches are emptied (no storage) when bestmode is
// BESTMODEALLMAX and the distance kind is not DISTANCENONE; otherwise they are left as they
// are. reportedmatches is always emptied; the search that filled the context releases the
// stores it filled (freestoredmatches, or a Matchstoresowner of extension.h). Returns 0.
Sint initmatchinfo(Matchinfo *matchinfo, Virtualtree *virtualtree, Queryinfo *queryinfo,
                   const Matchparams *params, int32_t bestmode, bool noevalue,
                   bool selfviaquery, Selectionbundle *selectionbundle, Uint indexedseqnum,
                   Finalmatchinfo *finalmatchinfo, int32_t direction, bool rolesswapped,
                   Finalmatchhandler finalhandler, Evaluetable *evaluetable, bool keeptable);

// The pair callback of the self comparisons (info is the Matchinfo). Orders the positions; with
// query files in the index keeps only pairs with pos1 < databaselength < pos2. Returns 0, -1
// (the final handler failed, or a seed extension failed), -2 (storing an extension failed),
// -3 (the handler failed on an X-drop extension).
Sint storeselfmatch(void *info, Uint length, Uint position1, Uint position2);

// The query reporter: a match of the given length at dbposition of the index and relpos of
// query sequence queryseqnum. Returns 0; -1 the query sequence does not exist or an extension
// failed; -2 the final handler failed; -3 the handler failed on an X-drop extension or storing
// an extension failed.
Sint processquerymatch(Matchinfo *matchinfo, Uint length, Uint dbposition, Uint queryseqnum,
                       Uint relpos);

// Whether no match of the search can pass the length bound of the final handler, which drops a
// match with an instance shorter than the minimal length (matchokay of finalmatch.h): every
// instance lies within one sequence, of the index or, for instance 2 of a query search, of the
// queries, and is written with up to three times its length when translated (transnum set). So
// the index's longest sequence, or the queries' longest, times 3 with transnum, is below the
// minimal length. Never with a selection bundle, whose selectmatch sees every match before that
// bound, nor with a minimal length of 0.
bool minimallengthunreachable(const Matchinfo *matchinfo);

// Self-comparison kinds of findselfmatches.
constexpr Uint SELFSUPERMAX = 0;     // supermaximal repeats
constexpr Uint SELFMUM = 1;          // maximal unique matches between database and query part
constexpr Uint SELFBOUNDEDGAPS = 2;  // maximal pairs with bounded gaps (leaf-block trees)
constexpr Uint SELFMAXPAIRS = 3;     // maximal pairs

// The refusals of findselfmatches that the kind and the index decide, so that a caller can
// make them before it writes anything. 0; -1 "repeat search requires a sequence of length >=
// 2"; -2 query-file rules of the kind ("search for maximal unique matches requires at least one
// query file", "supermaximal repeat search does not allow query files in index"); -3 the
// alphabet of maximal pairs (checkmaxpairalphabet).
Sint checkselfmatches(Uint kind, const Virtualtree *virtualtree);

// One self comparison of the index. When no match can reach the minimal length
// (minimallengthunreachable), the search runs with a search length beyond every sequence, so
// that it reports no pair and hands no seed on, while it keeps its checks of the index. Returns
// 0; -1 initmatchinfo failed; -2, -3 the refusals -1, -2 of checkselfmatches; -4 the search
// failed (also the alphabet refusal of checkselfmatches); -5 handing over the stored matches
// failed.
Sint findselfmatches(Uint kind, Virtualtree *virtualtree, const Matchparams *params,
                     int32_t bestmode, bool noevalue, bool selfviaquery,
                     Selectionbundle *selectionbundle, Finalmatchinfo *finalmatchinfo,
                     int32_t direction, Finalmatchhandler finalhandler,
                     Evaluetable *evaluetable, bool keeptable);

// Largest number of regular symbols the maximal-pair searches handle.
constexpr Uint MAXPAIRALPHASIZE = 66;

// 0 when the maximal-pair searches handle the alphabet of the index; -1 with "alphabet
// transformation required" (mapsize 0) or "alphabet size %lu too large: maximum is %lu" (more
// than MAXPAIRALPHASIZE regular symbols).
Sint checkmaxpairalphabet(const Virtualtree *virtualtree);

// Reports every maximal pair of length >= searchlength through the callback, choosing the
// instance for the index's number of regular symbols (numofcharsvirtualtree: mapsize, less one
// for an alphabet from a symbol map). Returns 0, or -1 with
// "alphabet transformation required" (mapsize 0), "alphabet size %lu too large: maximum is %lu",
// or when the walk stopped on a nonzero callback result.
Sint findmaxpairs(Virtualtree *virtualtree, Uint searchlength, void *info,
                  Selfpairfunction processpair);

// Counts the maximal pairs of length >= minimallength per length into the distribution: the
// same pairs that findmaxpairs reports and storeselfmatch hands on (with query files in the
// index only pairs with one instance in each part, which needs the suffix table: without it
// "counting the repeats of an index with query sequences requires its suffix table"). Returns 0
// or -1 (messages as findmaxpairs).
Sint countmaxpairs(Virtualtree *virtualtree, Uint minimallength, Distribution *distribution);

// Supermaximal repeats of length >= searchlength: every pair of occurrences of each. The gap
// bounds are not read. Returns 0, or -1 with "findsupermax: longest not defined",
// "alphabet transformation required" (mapsize 0), or when the
// walk stopped on a nonzero callback result.
Sint findsupermax(Virtualtree *virtualtree, Uint searchlength, const Gapbounds *gapbounds,
                  void *info, Selfpairfunction processpair);

// The refusal of findtandemrepeats that the index decides, so that a caller can make it before
// it writes anything: 0, or -1 with "tandem repeat search does not allow query files in index".
Sint checktandemrepeats(const Virtualtree *virtualtree);

// The branching tandem repeats ww of the index with |w| at least the minimal length of params,
// each reported to finalhandler as {flags 0, distance 0, p, |w|, p+|w|, |w|, number of
// sequences}: the interval of w holds the copy at p and the copy at p+|w|, and the symbol after
// ww differs from the first symbol of w (or is special, or the text ends). Returns 0; -1 the
// refusal of checktandemrepeats; -2 the final handler failed.
Sint findtandemrepeats(Virtualtree *virtualtree, const Matchparams *params, int32_t bestmode,
                       bool noevalue, bool selfviaquery, Selectionbundle *selectionbundle,
                       Finalmatchinfo *finalmatchinfo, Finalmatchhandler finalhandler,
                       Evaluetable *evaluetable, bool keeptable);

// The maximal unique matches between the database part and the query part of an index built
// with query files: every repeat of length >= searchlength that occurs exactly twice, once in
// each part, and is left-maximal, reported as processpair(info, length, lo, hi) with
// lo < hi. Reads suf, lcp (with the large values) and bwt. Returns 0; -1 without query files
// ("maximal unique matches search requires at least one query file"); -2 total length at most 1
// ("search for maximal unique matches requires at least a table of length 2"); -3 the callback
// failed.
Sint findmumself(Virtualtree *virtualtree, Uint searchlength, void *info,
                 Selfpairfunction processpair);
