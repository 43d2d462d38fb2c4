// The alignment display: an edit-operation list (editoperation.h) turned into two aligned columns,
// printed in blocks of a fixed width with running end positions and a line of difference marks,
// and edit-operation lists printed as text or XML.
//
// Contract of the whole module: every failure here is a caller's error or an inconsistent list,
// never a user's input, so each one prints its message on standard error and ends the program
// with status 1 (the refused flags, "numofcols are not equal\n",
// "identical substring of length 0 not allowed\n", "line %lu in file %s: this point should never
// be reached; aborting program\n", "illegal edit operation %hu\n"). No function writes past the
// arrays it was given, whatever the list holds.
#pragma once

#include "editoperation.h"
#include "foundation.h"

// Bytes of the columns that stand for no symbol.
constexpr Uchar COLUMNGAP = 252;     // the symbol is in the other instance only
constexpr Uchar COLUMNINTRON = 251;  // an intron position (second instance only)

// Display flags of showalignment.
constexpr Uint SHOWALIGNMENTFORWARD = 0x1;      // the list describes the instances from their starts
constexpr Uint SHOWALIGNMENTFANCY = 0x2;        // a markup layout: refused
constexpr Uint SHOWALIGNMENTSECONDINDEXED = 0x4;  // second line labelled "Sbjct", else "Query"
constexpr Uint SHOWALIGNMENTNOSUBJECTANDQUERY = 0x10;
constexpr Uint SHOWALIGNMENTTENNERBLOCKS = 0x20;
constexpr Uint SHOWALIGNMENTFORCEUPPER = 0x40;
constexpr Uint SHOWALIGNMENTFORCELOWER = 0x80;
constexpr Uint SHOWALIGNMENTREVERSESUBJECTPOS = 0x100;  // refused
constexpr Uint SHOWALIGNMENTREVERSEQUERYPOS = 0x200;    // refused
constexpr Uint SHOWALIGNMENTWILDCARDIMPLOSION = 0x400;  // refused

// Fills column1 from u and column2 from v along the list (read from its last word to its
// first). With forward symbol k of u is u[k], else u[ulen-1-k] (the same for v). A gap is
// COLUMNGAP, an intron position COLUMNINTRON. Returns the number of columns (the same in both).
// A list that would write more than capacity1 or capacity2 bytes, or that does not use exactly
// the ulen symbols of u and the vlen symbols of v, ends the program with the "this point should
// never be reached" line; a run word 0 with "identical substring of length 0 not allowed".
Uint eopstocolumns(bool forward, Uchar *column1, Uint capacity1, Uchar *column2, Uint capacity2,
                   const Uchar *u, Uint ulen, const Uchar *v, Uint vlen,
                   const Editoperation *eops, Uint numofeops);

// Prints the alignment of codes1/characters1 (length1) and codes2/characters2 (length2) given by
// the list, in blocks of width columns; the end positions are counted from start1 and start2.
// diffcount bounds the gaps of either instance (the columns hold length + diffcount bytes); a
// list with more gaps is refused as inconsistent. Refused flag combinations end the program
// with the messages of the display.
void showalignment(Uint flags, FILE *outfp, Uint width, const Editoperation *eops,
                   Uint numofeops, Uint diffcount, const Uchar *codes1,
                   const Uchar *characters1, Uint length1, const Uchar *codes2,
                   const Uchar *characters2, Uint length2, Uint start1, Uint start2);

// Prints the list (read from its last word to its first). Text form: one item per word, each
// followed by a blank, then a newline. XML form: a DNA_eops (Protein_eops with protein) element
// at 2*indent blanks holding one type/length pair per group of consecutive words of one kind.
// A word of no known kind ends the program with "illegal edit operation %hu\n".
void showeoplist(const Editoperation *eops, Uint numofeops, bool protein, bool xml, Uint indent,
                 Genericfile *outfp);
