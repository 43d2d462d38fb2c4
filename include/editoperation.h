// Alignments as lists of 16-bit edit operations, and the three producers for matches without an
// X-drop value: one run for an exact match, runs and replacements for a hamming match, and an
// optimal unit-cost alignment computed with diagonal fronts for an edit-distance match.
//
// Contract of the whole module:
//  - A list describes an alignment from its END to its START: words[0] describes the last aligned
//    symbols, words[count-1] the first. Readers walk it from words[count-1] down to words[0].
//  - A word is one of: a run of 1 to MAXIDENTICALLENGTH (16383) identical symbols (the word is
//    the length; 0 is never written), DELETIONEOP (one symbol of the first instance u that the
//    second instance v lacks), INSERTIONEOP (one symbol of v that u lacks), MISMATCHEOP (one
//    symbol of each, different). Words above DELETIONEOP with a length in the low 14 bits
//    (introns, protein kinds) are read by the display but written by no producer here.
//  - A run longer than 16383 is written as words of 16383 followed by one word with the rest.
//  - Two symbols are equal when their codes are equal and below WILDCARD: a wildcard or separator
//    never equals anything, itself included.
//  - Every producer grows the list as it needs (accounted memory of the producer's module); the
//    owner of the list releases it with freeeditoperationlist (or freegalignspace). Growth never
//    fails: allocspace ends the program when memory runs out.
#pragma once

#include <cstdint>

#include "foundation.h"

typedef uint16_t Editoperation;

constexpr Editoperation MAXIDENTICALLENGTH = 0x3fff;
constexpr Editoperation DELETIONEOP = 0x4000;
constexpr Editoperation INSERTIONEOP = 0x8000;
constexpr Editoperation MISMATCHEOP = 0xc000;
constexpr Editoperation EOPKINDMASK = 0xc000;    // the two top bits: the kind of a word
constexpr Editoperation EOPLENGTHMASK = 0x3fff;  // the low 14 bits: a length

// A growable list of edit operations: words[0 .. count-1] in use, room for allocated words.
struct Editoperationlist {
  Editoperation *words;
  Uint allocated;
  Uint count;
};

// An empty list without storage.
void initeditoperationlist(Editoperationlist *list);
// Releases the words (if any) and leaves an empty list.
void freeeditoperationlist(Editoperationlist *list);
// Makes room for more words after the count in use.
void reserveeditoperations(Editoperationlist *list, Uint more);
// Appends one word (DELETIONEOP, INSERTIONEOP, MISMATCHEOP or a run of 1..16383).
void addeditoperation(Editoperationlist *list, Editoperation word);
// Appends the words of one run of length identical symbols: ceil(length / 16383) words, the
// first ones 16383, the last the rest; nothing for length 0.
void addidenticalrun(Editoperationlist *list, Uint length);

// Appends the alignment without gaps of u[0..length-1] and v[0..length-1]: from the last
// position to the first, runs of equal symbols and one MISMATCHEOP per unequal position.
// Returns the number of MISMATCHEOP words written (the hamming distance).
Uint makehammingeops(Editoperationlist *list, const Uchar *u, const Uchar *v, Uint length);

// The cells of the diagonal fronts of makeedistalignment.
struct Galignfront {
  Sint offset;       // index of the front's first cell
  Sint width;        // number of diagonals
  Sint lowdiagonal;  // diagonal of the first cell
};
struct Galigncell {
  Sint row;     // symbols of u consumed on the cell's diagonal; GALIGNMINUSINFINITY when none
  Uchar trace;  // GALIGNREPLACEMENT, GALIGNDELETION or GALIGNINSERTION
};
constexpr Uchar GALIGNREPLACEMENT = 1;
constexpr Uchar GALIGNDELETION = 2;
constexpr Uchar GALIGNINSERTION = 4;
// Marks a cell that no path reaches. No row is ever derived from it by adding or subtracting.
constexpr Sint GALIGNMINUSINFINITY = INT64_MIN;

constexpr Uint GALIGNINLINEFRONTS = 10;

// The work space of makeedistalignment, one per alignment shown. Fronts and cells stay in the
// inline arrays up to GALIGNINLINEFRONTS fronts; allocatedcells is always allocatedfronts
// squared, which holds every cell of fronts 0 .. allocatedfronts-1.
struct Galignspace {
  Galignfront inlinefronts[GALIGNINLINEFRONTS];
  Galigncell inlinecells[GALIGNINLINEFRONTS * GALIGNINLINEFRONTS];
  Galignfront *fronts;  // inlinefronts, or accounted memory when allocatedfronts > 10
  Uint allocatedfronts;
  Galigncell *cells;    // inlinecells, or accounted memory when allocatedfronts > 10
  Uint allocatedcells;
  Editoperationlist eops;
};

// Points fronts and cells at the inline arrays (10 fronts, 100 cells) and empties the list.
void initgalignspace(Galignspace *space);
// Makes room for front d: when d >= allocatedfronts the fronts grow by
// max(4, d - allocatedfronts + 1) and the cells to the square of the new front count, keeping
// the contents.
void enlargegalignspace(Galignspace *space, Uint d);
// Frees fronts and cells when they are not the inline ones, and the words of the list.
void freegalignspace(Galignspace *space);

// Computes the unit-cost edit distance of u[0..ulen-1] and v[0..vlen-1] and appends the words of
// an optimal alignment to space->eops (whose previous words are kept). Returns the distance, or,
// when bounded is set and the distance exceeds maxdist, -2 with
// "cannot compute edit distance alignment for distance %ld > %ld" (the front reached, maxdist)
// and nothing appended. The work grows with the distance times the lengths, not with their
// product.
Sint makeedistalignment(Galignspace *space, bool bounded, Uint maxdist, const Uchar *u, Uint ulen,
                        const Uchar *v, Uint vlen);
