// Outputs that replace the match lines: the sequences with every position covered by a match
// masked (-dbmaskmatch, -qmaskmatch) and the regions of a minimum length that no match covers
// (-dbnomatch, -qnomatch). The process-match function markmatches marks the instances of each
// accepted match in a bit table over one sequence store; showmasked and shownomatchregions read
// it after the search.
//
// Contract:
//  - The mark table is a bit table (bittable.h) of marklength bits, one per position of the
//    store it was made for; accounted memory made by initmarktab and released with
//    freemarktab. A set bit means: covered by a match, or a separator between two sequences.
//  - markmatches never writes a bit at or beyond marklength: a part of an instance outside the
//    table is not marked.
//  - Functions returning Sint write one message into the error-message buffer on failure.
#pragma once

#include <cstdio>

#include "alphabet.h"
#include "finalmatch.h"
#include "foundation.h"
#include "multiseq.h"

struct Matchoutputinfo;

// Mask character values of Maskinfo.maskchar besides a printable character.
constexpr Uchar MASKTOUPPER = 0;
constexpr Uchar MASKTOLOWER = 1;

// -dbmaskmatch / -qmaskmatch.
struct Maskinfo {
  Uchar maskchar;     // MASKTOUPPER, MASKTOLOWER, or the character itself ('!'..'~')
  Uchar set;          // 1 when one of the two options is given
  Uchar database;     // 1 for -dbmaskmatch, 0 for -qmaskmatch
  Uchar keepleft, keepright, keepleftifsamesequence, keeprightifsamesequence;  // each 1
};

// -dbnomatch / -qnomatch.
struct Nomatchinfo {
  Uint minlength;     // minimal length of a region without matches
  Uchar set;          // 1 when one of the two options is given
  Uchar database;     // 1 for -dbnomatch, 0 for -qnomatch
  Uchar keepleft, keepright, keepleftifsamesequence, keeprightifsamesequence;  // each 1
};

// The user data of markmatches.
struct Markinfo {
  Uchar noqueryfiles;   // 1 when the run has no query files
  Uint *marktable;      // the mark table, or NULL
  Uint marklength;      // positions the table covers
  Uchar databaseside;   // 1: -dbmaskmatch / -dbnomatch; 0: -qmaskmatch / -qnomatch
  Uchar markleft;       // mark instance 1 (cleared by keepleft)
  Uchar markright;      // mark instance 2 (cleared by keepright)
  Uchar markleftsame;   // also when both instances lie in one sequence (keepleftifsamesequence)
  Uchar markrightsame;  // the same for instance 2 (keeprightifsamesequence)
};

// (Re)allocates the table for the store's total length, clears it and sets the bit of every
// separator position.
void initmarktab(Markinfo *markinfo, const Multiseq *multiseq);
void freemarktab(Markinfo *markinfo);

// The process-match function: marks the instances of the match that the settings ask for.
// Database side: instance 1 when markleft (and markleftsame or the sequences differ); instance
// 2 only without query files, when markright (and markrightsame or the sequences differ).
// Query side: instance 2 when markrightsame or the sequences differ. Without query files an
// instance 2 of an index holding query sequences lies in its query part: its position is
// shifted by the start of that part. With query files (the table then covers the queries on the
// query side) instance 2 is marked at its query position. Returns 0.
Sint markmatches(void *info, Multiseq *database, Multiseq *query, Storematch *match);

// Writes the whole store as Fasta, every marked symbol masked: maskchar MASKTOUPPER (0) or
// MASKTOLOWER (1) turns a letter's case ('*' stays), any other value replaces it. With mapcodes,
// or for a store without input characters, the symbol codes are written through the alphabet's
// characters, else the input characters.
// Lines of linewidth symbols. Then "# sequence length: %lu, number of masked symbols: %lu (%.2f
// percent of the sequences)\n" on stderr, or on stdout when TOLVEXCOMMENTTOSTDOUT is on.
// 0; -1 "cannot format empty sequence"; -2 a failed write ("cannot write %s: %s" of
// reportwritefailure) or an illegal TOLVEXCOMMENTTOSTDOUT; -4 "cannot convert character %c to
// %s case". Output written before a failure stays.
Sint showmasked(bool mapcodes, FILE *outfp, Uint linewidth, const Alphabet *alpha,
                const Multiseq *multiseq, const Uint *marktable, Uchar maskchar);

// " %c=%.2f" (character, relative frequency) for every code occurring in codes[0..length-1],
// in increasing code order.
void showcharacterdistribution(FILE *outfp, const Alphabet *alpha, const Uchar *codes,
                               Uint length);

// The comment lines of the no-match output through the printer (nothing without one).
void shownomatchheader(Showverbose showverbose, Uint minlength, Uint outflags, Uint showmode,
                       const Matchoutputinfo *outinfo);

// The unmarked regions of at least nomatchinfo->minlength positions among the positions start
// .. start+partlength-1 of the store, whose first sequence is number firstseqnum: one line each
// (">", the file name with output flag 0x100, the start relative to the part with 0x8, else the
// sequence within the part and the start within it, then the length), with the show mode also
// its character distribution and its symbols. The header first when a printer is given.
// 0; -1 the file lookup or the sequence display failed.
Sint shownomatchregions(Showverbose showverbose, const Multiseq *multiseq, const Alphabet *alpha,
                        const Uint *marktable, Uint start, Uint firstseqnum, Uint partlength,
                        FILE *outfp, Uint showmode, Uint outflags,
                        const Matchoutputinfo *outinfo, const Nomatchinfo *nomatchinfo);
