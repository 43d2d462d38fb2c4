// Final match processing: the Storematch record every later step works on (its flag bits are
// those of matchflags.h), the entry points of a selection bundle, the final match handler of all
// searches, the length/identity/score/E-value/gap bounds, the store of the N best matches and the
// removal of contained matches.
//
// Ownership: a Finalmatchinfo belongs to the front end for one run; the records of its
// best-match store and of its match table are accounted memory, released by the front end with
// freebestmatches and FREESPACE(matchtable.records). A Storematch handed to a process-match
// function is lent for the call.
#pragma once

#include <cstdint>

#include "foundation.h"
#include "matchflags.h"
#include "matchinfo.h"
#include "dictmaxsize.h"

struct Alphabet;

// ---------------------------------------------------------------- records

// One final match: twelve 64-bit words in this order.
struct Storematch {
  Uint idnumber;   // accepted matches are numbered 0, 1, 2, ... per search run
  Uint flags;
  Sint distance;   // 0 exact; negative hamming; positive edit
  Uint position1;  // start of instance 1 in the concatenated database sequences
  Uint length1;
  Uint position2;  // start of instance 2 (in the queries when FLAGQUERY is set)
  Uint length2;
  Uint seqnum1;
  Uint relpos1;
  Uint seqnum2;
  Uint relpos2;
  double evalue;   // 0.0 when E-values are switched off
};

// A growable table of final matches (grown by 128 records unless stated otherwise).
struct ArrayStorematch {
  Storematch *records;  // accounted memory or NULL
  Uint allocated;
  Uint count;
};

// A process-match function: 0 to go on, nonzero for failure. The match is lent for the call.
typedef Sint (*Processmatchfunction)(void *info, Multiseq *database, Multiseq *query,
                                     Storematch *match);

// The registered process-match function.
struct Processmatchinfo {
  char *functionname;  // owned copy of the registration name, or NULL
  Processmatchfunction function;
  void *processinfo;   // its user data
};

// The store of the N best matches (-best N).
// Records held before the first growth of a best-match store; it then doubles up to N + 1.
constexpr Uint BESTMATCHFIRSTRECORDS = 128;

struct Bestmatchstore {
  Uint maxrecords;      // N + 1: the most records the store ever holds
  Storematch *records;  // accounted memory or NULL; at most N + 1 records, allocated as
                        // matches arrive
  Uint allocated;
  Uint count;
  Dictmaxsize dictionary;  // keys are indices into records, stored as pointer-sized values
  Uchar hasfreeslot;       // the previous insertion left a slot free for the next one
  Uint freeslot;
};

// How the matches of a run are translated: the positions of a six-frame index are mapped back
// to its DNA sequences, the second instance of a translated query (-dnavsprot) is read from the
// query's DNA, or nothing is translated.
constexpr int32_t TRANSLATIONSIXFRAMEINDEX = 0;
constexpr int32_t TRANSLATIONQUERY = 1;
constexpr int32_t TRANSLATIONNONE = 2;

// The state of final processing of one matcher run.
struct Finalmatchinfo {
  Multiseq *database;       // database sequences (for a six-frame index the DNA behind it)
  Multiseq *query;          // query sequences or NULL
  Multiseq *sixframequery;  // six-frame translation of DNA queries (-dnavsprot) or NULL
  int32_t translationmode;  // TRANSLATIONSIXFRAMEINDEX, TRANSLATIONQUERY or TRANSLATIONNONE
  Processmatchinfo processmatchinfo;
  Bestmatchstore bestmatches;  // BESTMODEBEST
  ArrayStorematch matchtable;  // accepted matches kept for chaining or match clustering
};

// ---------------------------------------------------------------- selection bundles
typedef Sint (*SelectmatchHeaderfunction)(int argc, const char **argv, int callargc,
                                          const char **callargv);
typedef Sint (*SelectmatchInitfunction)(Alphabet *alpha, Multiseq *database, Multiseq *query);
typedef Sint (*Selectmatchfunction)(Alphabet *alpha, Multiseq *database, Multiseq *query,
                                    Storematch *match);
typedef Sint (*SelectmatchWrapfunction)(Alphabet *alpha, Multiseq *database, Multiseq *query);
// The final table stays the bundle's; the host only reads its matches.
typedef ArrayStorematch *(*SelectmatchFinaltablefunction)(Alphabet *alpha,
                                                          Multiseq *database,
                                                          Multiseq *query);

// The entry points of a selection bundle; only selectmatch is required, a missing optional one
// is NULL and its call is skipped.
struct Selectionbundle {
  void *libraryhandle;
  SelectmatchHeaderfunction selectmatchHeader;
  SelectmatchInitfunction selectmatchInit;
  Selectmatchfunction selectmatch;
  SelectmatchWrapfunction selectmatchWrap;
  SelectmatchFinaltablefunction selectmatchFinaltable;
};

// ---------------------------------------------------------------- derived values

// 'F'..'I' with a translation-table number (plus 2 for FLAGREVERSE1, 1 for FLAGREVERSE2),
// else 'P' for FLAGPALINDROMIC, else 'D'.
char matchtypecharacter(Uint flags);
// length1 + length2 - 3|distance|, negated when distance < 0; a score beyond the range of Sint
// (only from values no search gives) is held at INT64_MIN or INT64_MAX.
Sint matchscore(Uint length1, Uint length2, Sint distance);
// (1 - |distance| / max(length1, length2)) * 100.
double matchidentity(Uint length1, Uint length2, Sint distance);

// ---------------------------------------------------------------- the final handler

// Completes the found match into a Storematch, numbers it, computes its E-value, asks the
// selection bundle, applies matchokay and hands the accepted match on (best store, match table
// or the registered process-match function). Returns 0 (accepted or dropped), or: -1 a position
// lies in no sequence; -2 a six-frame position failed to map back; -3 the query sequence of the
// E-value is missing; -4 the selection function failed; -5 the best-match store failed; -6 the
// process-match function failed. The found match may be modified.
Sint processfinalmatch(Matchinfo *matchinfo, Foundmatch *match);

// Whether gap bounds can be applied to a match: a six-frame match (a translation-table number
// in the flags) in any order; otherwise instance 1 starts before instance 2, or at it for a self
// palindromic match (FLAGSELFPALINDROMIC). Every search gives such matches; a match read from a
// file is checked with this before matchokay applies gap bounds.
bool gapboundsapply(Uint position1, Uint position2, Uint flags);
// Whether a match satisfies the length, identity, score, E-value and gap bounds of the
// parameters. The gap runs from the end of the left instance to the start of the right one; the
// instances of a six-frame match (a translation-table number in the flags) may come in either
// order. Otherwise, with gap bounds set, a match to which they do not apply (gapboundsapply)
// ends the program with a message on stderr, status 1.
bool matchokay(Uint length1, Uint position1, Uint length2, Uint position2, Sint distance,
               double evalue, Uint flags, const Matchparams *params);

// ---------------------------------------------------------------- best matches

void initbestmatches(Bestmatchstore *store, Uint bestcount);
// 0, or -1 when the dictionary fails (message in the error buffer).
Sint addbestmatch(Bestmatchstore *store, const Storematch *match);
// Releases the records and the dictionary's tree (not its keys).
void freebestmatches(Bestmatchstore *store);
// The dictionary's order over indices into records (greater is better): the first difference of
// smaller evalue, longer length1, smaller position1, longer length2, smaller position2, direct
// before palindromic. Returns -1, 0 or 1.
int comparebestmatches(Uint a, Uint b, const Storematch *records);
// Hands the best matches (best first, containment removed, sorted by sortmode unless it is the
// no-sorting mode) to the process-match function. Returns 0; -1 the walk failed (also when the
// process-match function failed during it); -2 the function failed on the collected table.
// The printer receives "remove %lu contained matches" when given.
Sint showbestmatches(Multiseq *database, Multiseq *query, Bestmatchstore *store, Uint sortmode,
                     Processmatchinfo *processmatchinfo, void (*showverbose)(const char *));
// Lets table refer to the matches the store holds (moved to the front of its array, in array
// order); the store keeps ownership.
void getbestmatchtable(ArrayStorematch *table, Bestmatchstore *store);

// Hands each record to the process-match function; 0, or -1 at the first nonzero result.
Sint processfinaltable(Processmatchinfo *processmatchinfo, Multiseq *database, Multiseq *query,
                       ArrayStorematch *table);
// 0, or -1 when the function returns nonzero.
Sint callprocessmatch(Processmatchinfo *processmatchinfo, Multiseq *database, Multiseq *query,
                      Storematch *match);

// Sorts the table by position1, length1, position2 and removes every record contained in
// another (of identical records one stays). Returns the number of records removed.
Uint removecontainedmatches(ArrayStorematch *table);
