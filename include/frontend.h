// The matcher's front end: the library entry calltolvex, the option parser parsekx with its
// argument parsers, the "# args=" text, the run preparation (demand flags, index and query
// input), and the run driver procmatch with the post-processing set-up and the search dispatch.
//
// Every function returning a signed code writes one message into the error-message buffer on
// failure and returns a negative value; nothing is printed on failure. Texts stored in a
// Matchoptions are accounted memory released by freematchoptions.
#pragma once

#include "finalmatch.h"
#include "foundation.h"
#include "matchinfo.h"
#include "matchoptions.h"
#include "numbertext.h"
#include "selection.h"
#include "virtualtree.h"

struct Evaluetable;
struct Optiondesc;

// ---------------------------------------------------------------- library entry (calltolvex)
// Called once after the run preparation, before the search, with the caller's user data.
typedef void (*Matchoptionscallback)(void *userdata, Matchoptions *matchoptions);

// Runs a whole match search for the argument vector. functionname must not be NULL.
// Returns 0 after a complete run; 1 when help or version output was requested; -1 usage error
// (print the message bare); -2 any other option error; -3, -4 slot 0 of the tolvexmotif or
// pfxscan plug-in failed; -5 initprocmatch failed; -6 procmatch failed; -7 freematchoptions
// failed; -8 a write to outfp failed (flushwrittenstream). The four Virtualtree records are the
// caller's (cleared with initvirtualtree); close them with freevirtualtrees after a result of 0.
Sint calltolvex(int argc, const char **argv, void *userdata, Matchoptionscallback callback,
                const char *functionname, Processmatchfunction processmatch,
                Showverbose showverbose, FILE *outfp, Selectionbundle *selbundle,
                Virtualtree *virtualtree, Virtualtree *queryvirtualtree,
                Virtualtree *sixframeofqueryvirtualtree, Virtualtree *dnavirtualtree);

// freevirtualtree of the four records in this order; 0, or the first negative result.
Sint freevirtualtrees(Virtualtree *virtualtree, Virtualtree *queryvirtualtree,
                      Virtualtree *sixframeofqueryvirtualtree, Virtualtree *dnavirtualtree);

// The matcher's verbose printer: "# %s\n" on standard output.
void showverboseline(const char *line);

// The process-match function of time and space measurements: accepts and discards every match.
Sint swallocmatch(void *userdata, Multiseq *database, Multiseq *query, Storematch *match);

// ---------------------------------------------------------------- option parsing (parsekx)
// Number of options of the matcher and the option numbers.
enum Matchoptionnumber {
  OPTQUERY = 0, OPTDNAVSPROT, OPTTANDEM, OPTSUPERMAX, OPTMUM, OPTCOMPLETE, OPTDBNOMATCH,
  OPTQNOMATCH, OPTDBMASKMATCH, OPTQMASKMATCH, OPTDBCLUSTER, OPTNONREDUNDANT, OPTPP, OPTSELFUN,
  OPTONLINE, OPTQSPEEDUP, OPTDIRECT, OPTPALINDROMIC, OPTLEASTLENGTH, OPTHAMMING, OPTEDIT,
  OPTALLMAX, OPTSEEDLENGTH, OPTHXDROP, OPTEXDROP, OPTLEASTSCORE, OPTEVALUE, OPTIDENTITY,
  OPTSORT, OPTBEST, OPTCOUNTONLY, OPTSHOWALIGNMENT, OPTSHOWDESC, OPTSHOWFILE, OPTABSOLUTE,
  OPTNODIST, OPTNOEVALUE, OPTNOSCORE, OPTNOIDENTITY, OPTVERBOSE, OPTVERSION, OPTHELP,
  OPTHELPPLUS, NUMOFMATCHOPTIONS
};

// Parses the matcher's command line into matchoptions (mode 1: tolvex and the "# args=" line of
// a match file; mode 0: tolvexpick, whose last argument is a match file). With an output stream
// the help goes there, the "# args=" line is written (not for an XML document, whose prolog
// procmatch writes) and argstext is set;
// without one the help goes to standard output and nothing is written. With a caller's bundle
// -selfun is refused. In mode 1 without an output stream (the "# args=" line of a match file)
// neither the -selfun bundle nor a -complete plug-in is loaded.
// Returns 0 to proceed, 1 after -help/-help+/-version (or the exclusion table of
// TOLVEXSHOWEXCLUDETAB), -2 for the usage message (print it bare), another negative code for
// every other failure. After any result the record may own memory: release it with
// freematchoptions.
Sint parsekx(int mode, int argc, const char **argv, Showverbose showverbose, FILE *outfp,
             Selectionbundle *selbundle, Matchoptions *matchoptions);

// Releases everything the record owns (texts, the count table, its own selection bundle, the
// plug-in name copies); every pointer is cleared. 0; -1 closing the bundle failed; -2 closing a
// plug-in failed. Calling it twice is harmless.
Sint freematchoptions(Matchoptions *matchoptions);

// ---------------------------------------------------------------- option arguments
// True when argv[j] is an option's (optional) argument: it stands before the last argument,
// which is always the index name, and is not an option word.
bool isargumentat(int argc, const char **argv, int j);
// The name of option number option of the table as the user typed it: in mode 1 (the words
// after -pp, typed without their '-') the name without its leading '-'.
const char *shownoptionname(int mode, const Optiondesc *options, int option);
// 0 when argv holds words after the program name (argc > 1); otherwise -1 with
// "missing options: -help displays the possible options" (mode 0) or
// "missing argument for option -<ppname>" (mode 1, the words of -pp ppname).
Sint checkoptionsgiven(int mode, int argc, const char *ppname);
// The show mode of -s at argv[*argnum] (*argnum advanced over the words taken), or 0 after
// writing a message.
Uint parseshowmode(int argc, const char **argv, int *argnum, const char *optionname);
// 0, or -1 with the qualified-integer message.
Sint parsequalifiedinteger(Qualifiedinteger *qualint, const char *optionname,
                           const char *argument);
// The query files of -q at argv[argnum]: the index of the last word consumed, or a negative code.
Sint parsequeryfiles(Matchoptions *matchoptions, const char **argv, int argc, int argnum,
                     const char *optionname);
// The arguments of -dbcluster: the index of the last word consumed, or a negative code.
Sint parsedbclusteroption(Matchoptions *matchoptions, const char **argv, int argc, int argnum,
                          const char *optionname);
// keep points at the four keep flags keepleft, keepright, keepleftifsamesequence,
// keeprightifsamesequence; clears the one named by keyword. 0, or 255 with a message.
Uint parsekeepflags(Uchar *keep, const char *keyword, const char *optionname);
// Fills buffer (1024 bytes) with the help of a keep-flag option. 0, or -1 with a message.
Sint fillkeepflagshelp(char *buffer, const char *firstwords, const char *verb);
// -pp at argv[argnum-1] with its keyword at argv[argnum]: the number of words consumed from the
// keyword on (>= 1), or a value below 1 with a message.
Sint parseppoption(Chaincallinfo *chaincallinfo, Clustercallinfo *clustercallinfo,
                   const char *programname, const char **argv, int argnum, int argc,
                   const char *optionname);
// The options of match clustering (mode 1: from -pp tolvexgroup; mode 0: the program
// tolvexgroup). The record is reset first (its texts are not released: pass a record that owns
// none). 0; 1 after -version or -help; negative with a message. The texts of the record are
// accounted memory, also after a failure (release them with freeclustercallinfo).
Sint parseclusteringoptions(int mode, Clustercallinfo *clustercallinfo, const char **argv,
                            int argc);
void freeclustercallinfo(Clustercallinfo *clustercallinfo);
// The options of chaining (mode 1: from -pp chain, whose vector ends with a placeholder file
// argument; mode 0: the standalone form whose last argument is a match file). The record is reset
// first. 0; 1 after -version or -help; negative with a message. outprefix is accounted memory,
// also after a failure (freematchoptions releases it).
Sint parsechaincall(int mode, Chaincallinfo *chaincallinfo, const char **argv, int argc);

// ---------------------------------------------------------------- argument text
// The argument text of argv[1..argc-2] and the index path lastarg (made absolute unless it begins
// with '/' or TOLVEXRELATIVEINDEXPATH is on); mode 0 full, mode 1 shortened. *argstring is new
// accounted memory owned by the caller. 0, or -1 with the checkonoff message.
Sint makeargstring(char **argstring, int mode, int argc, const char **argv, const char *lastarg);
// Writes "# args=%s\n", or hands the split text to the header entry. 0; -1 more than 288 words
// ("argument string too long"); -2, -3 the entry returned nonzero (first, second call form).
// With an entry the text is split in place.
Sint showargsline(SelectmatchHeaderfunction selectmatchHeader, FILE *outfp, char *argstring,
                  int callargc, const char **callargv);

// ---------------------------------------------------------------- run preparation
// Demand flags of a run, or -1 with "illegal speedup value %lu" for a level above 5. A run
// that shows alignments (showmode != 0) maps the codes and the input characters.
// indexwithqueries: the index holds query sequences besides its database; counting its pairs
// (countpathonly) then also needs the suffix table.
Sint getdemandflags(Uint searchkind, bool verbose, bool lowergapdefined, bool clusteringon,
                    Uint showstring, const Showdescinfo *showdesc, Uint showmode,
                    Uint numofqueryfiles, int32_t distancekind, Sint xdrop, bool dbclusterset,
                    const char *dbclusterprefix, const char *nonredundantfile,
                    const Maskinfo *maskinfo, const Nomatchinfo *nomatchinfo, Uint speedup,
                    bool matchlimits, bool indexwithqueries);
// Tables beyond tis, suf and lcp that the query search of a speed-up level needs, or -1 with
// "illegal speedup value %lu".
Sint speedupdemand(Uint speedup);
bool queryneedsoriginal(const Maskinfo *maskinfo, const char *dbclusterprefix,
                        const char *nonredundantfile, Uint showmode);
// matchlimits: a limit or selection decides which found matches are listed (matchlimitsset);
// -i then counts through the final match handler, so that it counts exactly what is listed.
bool countpathonly(Uint searchkind, bool lowergapdefined, bool clusteringon,
                   int32_t distancekind, Sint xdrop, const Maskinfo *maskinfo,
                   const Nomatchinfo *nomatchinfo, Uint showstring, bool matchlimits);
// Whether identity, score, E-value or upper gap limits, -best or a selection bundle restrict
// the matches that are listed.
bool matchlimitsset(const Matchoptions *matchoptions);

// Demand flags, plug-in demand, index opening, column widths, alphabet checks, queries.
// 0, or -1 .. -7 (see the implementation's steps); -8 checkdistancebounds refused the error
// count of -h or -e; -9 gap bounds of -l on an index with query sequences (without -q); -10
// checkcompletequeries refused a query; -11 checkrundriver refused the run. Its verbose lines
// (the index and the queries read) are written only when it returns 0, so that a refused run
// writes none. postprocessing: false when a process-match function of the caller will take the
// matches, so that the run sets up no post-processing of its own (see checkrundriver).
Sint initprocmatch(Matchoptions *matchoptions, Finalmatchinfo *finalmatchinfo,
                   Virtualtree *virtualtree, Virtualtree *queryvirtualtree,
                   Virtualtree *sixframeofqueryvirtualtree, Virtualtree *dnavirtualtree,
                   Virtualtree **queryvirtualtreeinuse, Uchar *querywasmapped,
                   bool postprocessing);

// Reads or maps the query files (or, without query files, sets up the database side).
// finalmatchinfo may be NULL (match-file reader). 0 or a negative code.
Sint readqueries(Matchoutputinfo *outinfo, Finalmatchinfo *finalmatchinfo,
                 Uint numofqueryfiles, const char *indexname, bool readdescriptions,
                 bool dnavsprot, Pluginhandle *motifplugin, Plugincontext *motifcontext,
                 const char *symbolmapfile, char *const *queryfiles, bool readoriginal,
                 Virtualtree *virtualtree, Virtualtree *dnavirtualtree,
                 Virtualtree *queryvirtualtree, Uchar *querywasmapped,
                 Showverbose showverbose);

// Checks the (start,end) of -q against the query and turns an end of 0 (or beyond) into the
// last position; a refusal quotes the window as given. 0; -1 the query holds more than one
// sequence; -2 the start does not lie before the end (or the query is empty).
Sint verifysubstring(Querysubstring *querysubstring, const Multiseq *query);

// One {start, end} pair per query sequence of the online mode.
struct Querypositionpair {
  Uint start, end;
};
// Reads the "@start end" pairs of the query descriptions: '@', the two numbers as whole words
// apart by blanks, then the end of the description or a blank and further text. *pairs stays
// NULL when the first description holds none (it does not begin with '@' and a number); else
// an accounted table of numofsequences pairs (caller frees). A description that begins with
// '@' and a number but holds no such pair fails, as does a later description without a pair.
// 0; -1 a description without its newline; -2 no pair or a malformed one; -3 a negative
// number; -4 a start not below the end; -5 a database of more than one sequence; -6 an end
// beyond the database. On failure *pairs is released.
Sint parsequerypositions(const Multiseq *query, Querypositionpair **pairs,
                         const Multiseq *database);

typedef Sint (*Perquerysequencefunction)(Virtualtree *queryindex, Uint seqnum,
                                         Matchoptions *matchoptions, Querypositionpair *pairs,
                                         Queryinfo *queryinfo, Finalmatchinfo *finalmatchinfo,
                                         Evaluetable *evaluetable);
Sint foreachquerysequence(Virtualtree *queryvirtualtree, Matchoptions *matchoptions,
                          Querypositionpair *pairs, Queryinfo *queryinfo,
                          Finalmatchinfo *finalmatchinfo, Evaluetable *evaluetable,
                          Perquerysequencefunction function);
Sint matchqueryonline(Virtualtree *queryindex, Uint seqnum, Matchoptions *matchoptions,
                      Querypositionpair *pairs, Queryinfo *queryinfo,
                      Finalmatchinfo *finalmatchinfo, Evaluetable *evaluetable);

// The seed length of the searches: the given one, with an X-drop value 30 when none is given,
// otherwise at least minimallength / (distancevalue + 1).
Uint seedlength(const Matchparams *matchparams);
// Sets the seed length (seedlength), shown with -v when a distance is given; 0 or -1.
Sint checkmatchlengthparams(Uint numofqueryfiles, Matchparams *matchparams,
                            Showverbose showverbose);

// ---------------------------------------------------------------- run driver
// Returns 0; -2 legend, selectmatchInit or selectmatchWrap failed; -3 checkmatchlengthparams;
// -4 initpostprocessing; -5 self comparison; -6 the motif plug-in's search; -7 complete
// matching; -8 online mode; -9 query matching; -10 wrappostprocessing; -11, -13 the end
// function of the motif or pfxscan plug-in; -12 match lines formatted beside the search could
// not be made; -14 the search met an impossible value of the index's tables (Tabledamage of
// tablebounds.h): the matches reported before it stand, and the accounted blocks the search
// held stay allocated (the program ends; the search released the blocks of the process
// allocator it held). With -s xml it writes the whole XML document, its prolog naming the index
// and query files of argv; a failure after the prolog closes the elements left open, so that
// the output stream holds a well-formed document.
Sint procmatch(Matchoptions *matchoptions, int argc, const char **argv,
               Virtualtree *virtualtree, Virtualtree *queryvirtualtree,
               Finalmatchinfo *finalmatchinfo, Uchar querywasmapped, const char *functionname,
               void *userdata, Processmatchfunction processmatch);

// The refusals of the run driver that the options, the index and the queries decide, for
// initprocmatch to make before anything is written: what the searches would refuse when they
// start (for the self comparison the query files and the length of the index, its alphabet and
// FASTBOUNDEDGAPS; the seed length against the prefix length of the index searched, in the
// online mode of each query sequence's index; -mum and the position pairs of the online mode)
// and, with postprocessing, what initpostprocessing would refuse (the sequences to cluster of
// -dbcluster, the sequences to mark of -qnomatch and -qmaskmatch); without it a process-match
// function of the caller takes the matches and initpostprocessing sets up nothing. queryinuse:
// the query record the search reads, NULL without query files; finalmatchinfo holds the
// database and query sequences. 0, or -1 with the message the run would give.
Sint checkrundriver(const Matchoptions *matchoptions, const Virtualtree *virtualtree,
                    const Virtualtree *queryinuse, const Finalmatchinfo *finalmatchinfo,
                    bool postprocessing);

// Chooses the receiver of each final match. 0; -1 database clustering set-up; -2 a query-side
// option without query sequences.
Sint initpostprocessing(Matchoptions *matchoptions, Finalmatchinfo *finalmatchinfo,
                        bool *registered, bool *wrapneeded);
// Runs what needs all matches. 0 or -1 .. -7.
Sint wrappostprocessing(Matchoptions *matchoptions, Finalmatchinfo *finalmatchinfo,
                        bool registered);

// The process-match function of -i: counts length1 of every match into the count distribution
// of the Matchoutputinfo given as info. Returns 0.
Sint immediatelycountmatch(void *info, Multiseq *database, Multiseq *query, Storematch *match);
// The -i output: "# all %lu" (matches of length >= leastlength), then "# %lu %lu" (length,
// number) for every length from leastlength on that has matches.
void showmatchcounts(FILE *outfp, Uint leastlength, const Distribution *distribution);

Sint runselfcomparison(Matchoptions *matchoptions, Virtualtree *virtualtree,
                       Finalmatchinfo *finalmatchinfo, Evaluetable *evaluetable);
Sint runquerymatching(Matchoptions *matchoptions, Virtualtree *virtualtree, Uint queryseqnum,
                      Queryinfo *queryinfo, Finalmatchinfo *finalmatchinfo, bool rolesswapped,
                      Evaluetable *evaluetable);
Sint runcompletematching(Matchoptions *matchoptions, Virtualtree *virtualtree,
                         Queryinfo *queryinfo, Finalmatchinfo *finalmatchinfo,
                         Evaluetable *evaluetable);
