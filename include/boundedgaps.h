// Maximal pairs whose gap lies between a lower and an upper bound, found by the bottom-up walk
// with the leaf positions of every open subtree kept as leaf-block trees (two skip lists).
//
// Contract of the module:
//  - The gap of a pair of occurrences q < p of length l is p - (q + l); a negative lower bound
//    admits overlapping occurrences. The bounds of a length l are the bound functions' values,
//    or the fixed bounds when there is no function; without an upper bound it is the total
//    length of the index.
//  - The left character of a position p is the code at p-1, 255 for p = 0; in this search codes
//    compare as plain values, so two positions preceded by separators (or by wildcards, or one
//    at position 0 and one after a separator) have equal left characters.
//  - A leaf-block tree owns its two skip lists, their nodes and the accounted position words
//    that are the keys of its leaf list; the keys of its block-start list are nodes of its own
//    leaf list. Skip-list levels are drawn with the suite's random generator.
//  - Failures write one line (ending in a newline for the tree operations, as the skip list
//    does) into the error-message buffer and return a negative code; nothing is printed.
#pragma once

#include "foundation.h"
#include "matchinfo.h"
#include "skiplist.h"

struct Virtualtree;

// The leaf positions of one subtree: the leaf list holds the positions ascending; the
// block-start list holds the leaf-list nodes that start a block, a maximal run of consecutive
// leaf-list positions with equal left characters (the first position always starts one).
struct Leafblocktree {
  Skiplist *leaflist;
  Skiplist *blocklist;
};

// A tree of one position; maxsize sets the number of levels of its lists. 0; -2 tree NULL
// ("Space for leafblocktree is not allocated.\n"); -4 / -6 a list cannot be made
// ("Cannot initialize new skiplist.\n").
int makeleafblocktree(Leafblocktree *tree, Uint position, double probability, Uint maxsize);

// Moves the nodes of tree1 and tree2 (whose lists must have equal levels) into result, a new
// tree of their union with the block starts of the merged order; tree1 and tree2 are left
// without lists (their handles released). text holds the codes of the positions. 0, or -1 to
// -3 with the messages "Could not merge lists, handle for list1 is NULL.\n" (list2, blocklist1,
// blocklist2), "Could not merge lists, headpointers for list1 is NULL.\n" (and so on), "Space for
// merge result has not been allocated.\n"; -4 / -5 the result's leaf or block list cannot be
// made. On failure the input trees are unchanged and result holds nothing to release.
int mergeleafblocktrees(Leafblocktree *result, Leafblocktree *tree1, Leafblocktree *tree2,
                        const Uchar *text);

// Reports every pair of a position of tree1 and a position of tree2 whose gap for length lies
// within the bounds and whose left characters differ, as processpair(info, length, lower
// position, higher position). Only the smaller tree is enumerated; the larger is entered by
// forward-only fingers, one pair for the windows left of the probe and one for those right of
// it. 0; -1 the smaller leaf list is empty ("Skiplist is empty.\n"); -2 the callback failed.
Sint boundedgappairs(Leafblocktree *tree1, Leafblocktree *tree2, Uint length,
                     Selfpairfunction processpair, void *info, const Gapbounds *bounds,
                     Uint totallength, const Uchar *text);

// Releases both lists, their nodes and the position words; the record's pointers are cleared.
void freeleafblocktree(Leafblocktree *tree);

// Whether the block-start list holds exactly the leaf-list nodes that start a block. 1 when the
// tree is sound; 0 with one of the messages "Position %lu in blocklist but not in leaflist.\n",
// "Position %lu does not start a block but is in blocklist.\n", "First leaflist element %lu is
// not in blocklist.\n", "Position %lu starts a new block but is not in blocklist.\n".
int checkleafblocktree(const Leafblocktree *tree, const Uchar *text);

// The maximal pairs of length >= searchlength whose gap lies within the bounds (and whose left
// characters differ as plain codes), reported through processpair. The record's probability 0
// means 0.125; the skip lists get as many levels as the number of positions of the index asks
// for (at least as many as its size estimate, 0 meaning 100). Returns 0; -1 mapsize 0
// ("alphabet transformation required"); -2 no lower bound ("lowergap is not defined"); -3 the
// walk failed (a callback or a tree operation).
Sint findboundedgappairs(Virtualtree *virtualtree, Uint searchlength, const Gapbounds *bounds,
                         void *info, Selfpairfunction processpair);
