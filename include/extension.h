// Extension of exact seeds into approximate matches: diagonal fronts of the unit-cost edit
// distance, seed extension with at most k mismatches or differences, the store of matches that
// no other match contains, and X-drop extension under hamming and edit distance scores.
//
// Contract shared by the whole module:
//  - Symbols: a wildcard (254) never equals anything, itself included; a separator (255) ends a
//    string (no front, slide or extension passes it).
//  - Diagonal k of two strings u and v holds the points (i, i + k): i symbols of u and i + k
//    symbols of v consumed. A front cell holds the row i of its diagonal, or a negative value
//    (minus infinity) when the diagonal is not reached; every finite row is >= 0.
//  - Memory is accounted (ALLOCSPACE); each space, table and store says who frees it. The
//    functions here never print; the impossible states named below end the program.
#pragma once

#include "editoperation.h"
#include "foundation.h"
#include "matchinfo.h"

struct Multiseq;
struct Evaluetable;
struct Redblacknode;

// ---------------------------------------------------------------- diagonal fronts

// One front: its cells are cells[offset .. offset + width) for the diagonals
// left .. left + width - 1.
struct Frontvalues {
  Sint offset;  // index of the first cell
  Sint width;   // number of diagonals
  Sint left;    // lowest diagonal
};

constexpr Uint INLINEFRONTS = 10;
constexpr Uint INLINECELLS = INLINEFRONTS * INLINEFRONTS;

// Room for fronts 0 .. allocatedfronts-1 with their cells: a front d covers at most 2d+1
// diagonals, so allocatedfronts squared cells hold them all. The inline arrays serve the first
// ten fronts; a space must not be copied or moved after initfrontspace (fronts and cells may
// point into it).
struct Frontspace {
  Frontvalues inlinefronts[INLINEFRONTS];
  Sint inlinecells[INLINECELLS];
  Frontvalues *fronts;  // inlinefronts or accounted memory
  Uint allocatedfronts;
  Sint *cells;          // inlinecells or accounted memory
  Uint allocatedcells;  // always allocatedfronts squared
};

void initfrontspace(Frontspace *space);
// Makes room for front d: when d >= allocatedfronts the fronts grow by
// max(4, d - allocatedfronts + 1); the inline arrays are copied out on the first growth.
void enlargefrontspace(Frontspace *space, Uint d);
// Frees what is not inline; the space is initialised again.
void freefrontspace(Frontspace *space);

// The strings of one front computation. Symbol i of u is useq[i * step] (step 1 reads forward,
// -1 backward from useq); likewise for v. ulimit and vlimit start at the lengths (or at a
// separator known in advance) and move to each separator a slide meets; no cell passes them.
struct Frontcontext {
  const Uchar *useq;
  const Uchar *vseq;
  Sint step;
  Sint ulength;
  Sint vlength;
  Sint ulimit;
  Sint vlimit;
  Sint minusinfinity;  // -(max(ulength, vlength) + 1)
  Sint *cells;
  // With seedlength > 0 a slide over at least seedlength equal symbols makes its cell minus
  // infinity and sets seedfound: that repeat holds an exact seed further on and is found from it.
  Uint seedlength;
  bool seedfound;
  // Set by the seed extensions: a slide from a point where u and v address the same symbol of
  // one text (a text aligned onto itself) stops at once; the row still counts the symbols of u.
  bool stopatsameaddress;
};

// Fills the context for u[0 .. ulength) and v[0 .. vlength) read in the direction of step
// (no seed rule, slides run over a text aligned onto itself).
void initfrontcontext(Frontcontext *fc, const Uchar *useq, Uint ulength, const Uchar *vseq,
                      Uint vlength, Sint step, Sint *cells);

// Computes the cells of front (its offset, width and left set by the caller) from previous
// front prev: each diagonal takes the furthest of a replacement, an insertion and a deletion from
// prev and slides along equal symbols. Diagonals i with -band < i < band are minus infinity when
// band > 0 (band = d - min of the two limits). Returns whether any cell is finite.
bool nextfront(Frontcontext *fc, const Frontvalues *prev, Frontvalues *front, Sint band);

// Fronts 0 .. at most k of u[0 .. ulength) and v[0 .. vlength) (the symbols after a seed) into
// space; the limits start at the first separator among the first k+1 symbols of each string.
// Front 0 is diagonal 0 slid along the common prefix. Slides stop where u and v address the same
// symbol (stopatsameaddress). Returns the number of the last front that
// has a finite cell (k when all have). The caller frees the space.
Sint rightfronts(Frontspace *space, Uint k, const Uchar *useq, Uint ulength, const Uchar *vseq,
                 Uint vlength);

// The same to the left of a seed starting at useq[ustart] and vseq[vstart], reading both
// backwards from ustart-1 and vstart-1, with the seed rule of Frontcontext for seedlength. The
// computation ends after the front where the seed rule applied, or before the first front without
// a finite cell. Returns the number of the last front that has a finite cell, or -1 when the seed
// rule applies already to front 0 (nothing to the left belongs to this seed).
Sint leftfronts(Frontspace *space, Uint k, const Uchar *useq, Uint ustart, const Uchar *vseq,
                Uint vstart, Uint seedlength);

// Unit-cost edit distance of u and v computed by fronts; each string ends at its first separator.
// bounded: room for (maxdist+1)^2+1 cells at once, and -1 when the distance exceeds maxdist (a
// front that would not fit stops the program with "Not enough frontspace: ..."); unbounded: the
// cells grow as needed and maxdist is not read.
Sint frontsepdistance(bool bounded, Uint maxdist, const Uchar *useq, Uint ulength,
                      const Uchar *vseq, Uint vlength);

// ---------------------------------------------------------------- stores of matches

// Receives one extension (or one stored match); 0 means go on.
typedef Sint (*Storematchfunction)(void *target, Foundmatch *match);

// Appends match to store (an ArrayFoundmatch, which grows by 128 records) unless a stored match
// contains it (an identical one counts as containing); otherwise removes every stored match it
// contains, the last match of the array moving into each hole (holes filled in ascending order).
// Containment: both instances of one lie within the instances of the other. An ordered index of
// the store by position1 keeps this fast on many matches. Returns 0.
Sint addnoncontainedmatch(void *store, Foundmatch *match);

// The final handler of the extensions that go on as they are found (X-drop, and the best
// extension of each seed): several seeds may extend to the same match, which is handed to the
// context's final handler the first time only. The same match: equal flags, distance, positions
// and lengths (within one search the flags never differ). The matches handed on are kept in the
// context's reportedmatches, ordered by position1, so that a lookup compares only the matches
// of one first position. Returns 0 (also for a repeated match) or the final handler's result.
Sint reportextensiononce(Matchinfo *matchinfo, Foundmatch *match);

// Applies function(target, match) to every match of store in array order; -1 at the first
// nonzero result, else 0.
Sint overallstoredmatches(void *target, Storematchfunction function, ArrayFoundmatch *store);

// Releases the matches of a store and its ordered index; the store is empty afterwards.
void freestoredmatches(ArrayFoundmatch *store);
// Empties a store for reuse, keeping the storage of its matches.
void emptystoredmatches(ArrayFoundmatch *store);

// The wrap-up of a run in -allmax mode (BESTMODEALLMAX) with a distance: hands every match of the
// run's storedmatches to the final handler in store order, then releases both stores of the
// context. Returns 0, or -1 when the handler failed (both stores are released also then).
Sint handoverstoredmatches(Matchinfo *matchinfo);

// The owner of the three stores of a search context (storedmatches, seedmatches,
// reportedmatches), declared by the search that filled the context with initmatchinfo after it
// cleared the context: releases them (freestoredmatches) when that search's scope ends, also
// when a table reader unwinds the search by throwing Tabledamage (tablebounds.h), since the
// ordered index of a store is a block of the process allocator that only the context reaches.
class Matchstoresowner {
 public:
  explicit Matchstoresowner(Matchinfo *matchinfo) : matchinfo(matchinfo) {}
  Matchstoresowner(const Matchstoresowner &) = delete;
  Matchstoresowner &operator=(const Matchstoresowner &) = delete;
  ~Matchstoresowner() {
    freestoredmatches(&matchinfo->storedmatches);
    freestoredmatches(&matchinfo->seedmatches);
    freestoredmatches(&matchinfo->reportedmatches);
  }

 private:
  Matchinfo *matchinfo;
};

// ---------------------------------------------------------------- seed extension

// Extends an exact seed (seed->position1 in the database text, seed->position2 in the second
// Multiseq's codes, its reverse-complement codes when palindromic; both of length
// seed->length1) into matches with at most k mismatches (hamming, distance -w) or k differences
// (edit, distance w) of at least minimallength symbols. result is the template of every
// reported match (flags and the other fields the caller set); its positions, lengths and
// distance are filled, for a query match also seqnum2 and relpos2. With a store function every
// extension goes to store(target, match) (all mode); otherwise the best extension of the seed
// goes to finalhandler(target, match) (best mode: smaller E-value from evaluetable when given,
// then higher identity, then at least as long). Returns 0, or -1 when the store function or the
// handler returned nonzero. seedlength is the search length: an extension that meets another
// exact run of seedlength symbols to the left is left to the seed of that run.
Sint extendseedhamming(bool palindromic, bool query, Evaluetable *evaluetable, Uint k,
                       Uint minimallength, Uint seedlength, const Foundmatch *seed,
                       const Multiseq *database, const Multiseq *second, Foundmatch *result,
                       void *target, Storematchfunction store, Finalmatchhandler finalhandler);
Sint extendseededist(bool palindromic, bool query, Evaluetable *evaluetable, Uint k,
                     Uint minimallength, Uint seedlength, const Foundmatch *seed,
                     const Multiseq *database, const Multiseq *second, Foundmatch *result,
                     void *target, Storematchfunction store, Finalmatchhandler finalhandler);

// The table of a hamming seed extension on one side: table[j] is the number of symbols from the
// seed boundary up to (not including) the (j+1)-th position whose symbols differ (codes differ or
// a wildcard), or up to a boundary (sequence start or end, or a separator in either string),
// which ends the table. u and v are read in the direction of step from the symbol next to the
// seed; ulength and vlength are the symbols available there. With seedlength > 0 the table ends
// before the first entry whose run of equal symbols (since the previous differing position) is
// at least seedlength long. Writes at most k+1 entries and returns their number (0 when the
// seed rule rejects every entry).
Uint hammingtable(Uint *table, Uint k, const Uchar *useq, Uint ulength, const Uchar *vseq,
                  Uint vlength, Sint step, Uint seedlength);

// The dispatcher of the seed extensions: extendseededist for DISTANCEEDIT, otherwise
// extendseedhamming, with k = distancevalue, the minimal and search length of the context's
// parameters. selfmatch: the second instance is read from the index too (not palindromic, no
// query); otherwise from the query Multiseq, palindromic when the direction is
// DIRECTIONPALINDROMIC. storeflag: the extensions go to addnoncontainedmatch with target as the
// store (an ArrayFoundmatch); otherwise the best one of the seed goes through
// reportextensiononce (unless another seed handed on the same match) with target (the
// Matchinfo) as its argument. With the roles swapped (the online
// mode: the index holds one query sequence, the database is the query Multiseq) the seed is
// extended as in the indexed run, database first and then the query (the reverse complement of
// the index's sequence for palindromic matches, which must be there), and every extension is
// turned back before it goes on. Returns 0 or -1.
Sint extendmatch(bool selfmatch, Matchinfo *matchinfo, const Foundmatch *seed,
                 Foundmatch *result, void *target, bool storeflag);

// ---------------------------------------------------------------- X-drop extension

// Scores of the X-drop extensions: a match of two equal symbols +2, a mismatch -1, an insertion
// or deletion -2. An extension stops where its score falls more than X below the best score
// reached and ends at the best score.
constexpr Sint XDROPMATCHSCORE = 2;

// The result of one extension: the symbols of each string it covers and its best score; a
// failed or empty extension is {0, 0, 0}.
struct Xdropbest {
  Sint ivalue;  // symbols of the first string
  Sint jvalue;  // symbols of the second string
  Sint score;
};

// Extends along the diagonal to the right of u[0] and v[0] (no gaps); stops at a separator in
// either string and after min(ulength, vlength) symbols.
void hammingxdropright(Xdropbest *best, const Uchar *useq, Uint ulength, const Uchar *vseq,
                       Uint vlength, Sint xdrop);
// The same to the left from u[upos-1] and v[vpos-1]. Returns false (the seed is rejected) when
// the walk meets seedlength consecutive equal symbols before falling X below the best: that
// repeat holds an exact seed further left and is found from it.
bool hammingxdropleft(Xdropbest *best, const Uchar *useq, Uint upos, const Uchar *vseq,
                      Uint vpos, Sint xdrop, Uint seedlength);
// Greedy X-drop alignment (furthest reaching points per number of differences, pruned by the
// scores X below the best) to the right of u[0] and v[0]; a separator ends a string. Returns
// false when u and v are parts of one text and the alignment reached a point where both address
// the same symbol with a regular symbol there (the text aligned onto itself, not slid further).
bool editxdropright(Xdropbest *best, const Uchar *useq, Uint ulength, const Uchar *vseq,
                    Uint vlength, Sint xdrop);
// The same reading both strings backwards from u[upos-1] and v[vpos-1].
bool editxdropleft(Xdropbest *best, const Uchar *useq, Uint upos, const Uchar *vseq, Uint vpos,
                   Sint xdrop);

// Extends an exact seed (position1, length1 in the database text; position2 in the second
// Multiseq's codes, its reverse complement when palindromic) to both sides: hamming X-drop for
// xdrop < 0 (X = -xdrop), greedy edit X-drop otherwise. rolesswapped: the second sequence takes
// the part of the first in the greedy extensions. seedscore is 2 x the seed length; seedlength is
// the search length of the rejection rule. Fills position1, length1, position2, length2 and the
// distance ((length1 + length2 - score) / 3, negated for hamming) of result, for a query match
// also seqnum2 and relpos2; the flags are the caller's. A self match (neither palindromic nor a
// query) has its instances ordered and is dropped when they start together or when instance 1
// reaches into instance 2 and ends at or after its end, and (edit) when an extension aligned the
// text onto itself. Returns true for a match to report.
bool xdropextendmatch(bool palindromic, bool query, bool rolesswapped, Sint xdrop,
                      const Foundmatch *seed, Sint seedscore, const Multiseq *database,
                      const Multiseq *second, Uint seedlength, Foundmatch *result);

// The alignment of an X-drop match for the display: the edit operations (list order: from the
// end of the alignment to its start) of u[0 .. ulength) against v[0 .. vlength), both read from
// their starts. The greedy X-drop alignment runs with X, X+1, ..., X+4 until its best end is the
// end of both strings; otherwise the rest of both strings after the best end of the last run is
// aligned by dynamic programming as a whole, so that the list always covers both strings. The
// list is emptied first and grows as needed. Returns the number of insertions and deletions.
Uint xdropalignment(Editoperationlist *eops, const Uchar *useq, Uint ulength, const Uchar *vseq,
                    Uint vlength, Sint xdrop);

// The best-scoring alignment (X-drop scores) of a prefix of u with a prefix of v by full dynamic
// programming, anchored at both starts: the best cell is the first (row by row over v, then over
// u) with the largest score above 0, none when no score is above 0. The list is emptied and
// receives the operations of that alignment. Returns the number of insertions and deletions.
// Quadratic in time and space ((ulength+1) x (vlength+1) trace bytes).
Uint dpxdropalignment(Editoperationlist *eops, const Uchar *useq, Uint ulength,
                      const Uchar *vseq, Uint vlength);
