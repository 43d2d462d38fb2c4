// Unit-cost edit distance (insertions, deletions and replacements cost 1) with bit-parallel
// columns: equivalence tables of a pattern, the distance of two whole strings, the end recovery
// that turns the start of an approximate occurrence into its length and distance, and the two
// scans of a text (bit vectors for patterns of up to 64 symbols, a dynamic-programming column
// with a cut-off for longer ones) that the complete matchers run.
//
// Contract of the whole module:
//  - Symbol codes: a wildcard (254) never matches anything, itself included. A separator (255)
//    may not occur in a pattern: the table builders stop the program with the "not supposed to
//    occur" line. Text codes at or above the table size t read as an empty entry.
//  - Bit i of a forward table entry of code c is set when pattern[i] = c (i below the word
//    width); a reverse table does the same for the pattern read backwards (pattern[m-1-i]).
//    A longer pattern gets only its first (forward) or last (reverse) word-width positions.
//  - Nothing here writes the error-message buffer: the only failures are programming errors,
//    which print their line on standard error and end the program with status 1.
#pragma once

#include <cstdint>

#include "foundation.h"

// ---------------------------------------------------------------- equivalence tables
// Clears table[0..t-1] and sets the bits of the pattern positions below 32 (64). t <= 256.
void geteqsforward(uint32_t *table, Uint t, const Uchar *pattern, Uint m);
void geteqsforward64(uint64_t *table, Uint t, const Uchar *pattern, Uint m);
void geteqsreverse(uint32_t *table, Uint t, const Uchar *pattern, Uint m);
void geteqsreverse64(uint64_t *table, Uint t, const Uchar *pattern, Uint m);

// ---------------------------------------------------------------- distance of two strings
// One 32-bit block of a multi-word column; eqs is the block's table of t entries.
struct Bitvblock {
  uint32_t Pv;
  uint32_t Mv;
  const uint32_t *eqs;
};

constexpr Uint BITVINLINEBLOCKS = 10;
constexpr Uint BITVINLINEEQS = 210;

// Work space of evaluatedistance, owned by its caller. It points into itself: set it up with
// initbitvdistspace where it stays, never copy it, release it with freebitvdistspace.
struct Bitvdistspace {
  Uint nblocks;                               // blocks in use
  Bitvblock *blocks;                          // inlineblocks or an accounted array
  Bitvblock inlineblocks[BITVINLINEBLOCKS];
  uint32_t *eqsstore;                         // tables of all blocks: inlineeqs or accounted
  uint32_t inlineeqs[BITVINLINEEQS];
  uint32_t eqs32[256];                        // table of the one-word variant
  uint64_t eqs64[256];                        // table of the two-word-width variant
};

// Prepares the space for patterns of up to maxlength symbols and tables of t <= 256 entries:
// ceil(maxlength / 32) blocks (at least one), inline when at most 10 blocks and at most 210
// table entries are needed, else accounted blocks ("bitvdist").
void initbitvdistspace(Bitvdistspace *space, Uint t, Uint maxlength);
// Frees what initbitvdistspace allocated and clears the references.
void freebitvdistspace(Bitvdistspace *space);

// The edit distance of the whole strings u and v: ulen = 0 gives vlen, vlen = 0 gives ulen;
// otherwise the shorter string (v for equal lengths) is the pattern. The space must have been
// set up for at least min(ulen, vlen) symbols when that is above 64. Neither string may hold a
// separator ("programming error: cannot align sequence containing separators\n", exit 1).
Uint evaluatedistance(Bitvdistspace *space, Uint t, const Uchar *u, Uint ulen, const Uchar *v,
                      Uint vlen);
// The distance of a pattern of at most 32 (64) symbols and a text; the table (t entries) is
// filled here. A longer pattern prints "programming error: evaluatedistanceofshortstrings cannot
// handle ulen = %lu\n" and ends the program with status 1. An empty text gives m.
Uint evaluatedistanceofshortstrings(uint32_t *table, Uint t, const Uchar *pattern, Uint m,
                                    const Uchar *text, Uint n);
Uint evaluatedistanceofshortstrings64(uint64_t *table, Uint t, const Uchar *pattern, Uint m,
                                      const Uchar *text, Uint n);
// The distance of a pattern of any length and a text, with 32-bit blocks; the space must have
// been set up for at least m symbols.
Uint evaluatedistanceoflongstrings(Bitvdistspace *space, Uint t, const Uchar *pattern, Uint m,
                                   const Uchar *text, Uint n);

// ---------------------------------------------------------------- end recovery
// The prefix of the window with the smallest edit distance to the whole pattern (the longest
// among equals) and that distance; {0, m} when no prefix is better than the empty one. The scan
// stops at a separator or at the window end.
struct Bestprefix {
  Uint length;
  Uint distance;
};
// table: the filled forward table of 256 entries of the pattern (m <= 32, resp. m <= 64).
void bestprefixdist32(Bestprefix *result, const uint32_t *table, Uint m, const Uchar *window,
                      Uint windowlength);
void bestprefixdist64(Bestprefix *result, const uint64_t *table, Uint m, const Uchar *window,
                      Uint windowlength);
// column: m+1 words of work space.
void bestprefixdistdp(Bestprefix *result, Uint *column, const Uchar *pattern, Uint m,
                      const Uchar *window, Uint windowlength);

// ---------------------------------------------------------------- text scans
// One column of the bit-parallel unit-cost edit distance, for the match vector Eq of the next
// text symbol: the vertical deltas Pv and Mv and the score of row m (mask is its bit) advance.
// rowzero enters row 0 of the horizontal positive delta: 0 where the pattern may start at any
// text symbol (its row 0 stays 0), 1 where it starts with the first one (row 0 counts the
// symbols read).
template <typename Word>
inline void bitvcolumnstep(Word Eq, Word mask, Word rowzero, Word *Pv, Word *Mv, Uint *score) {
  const Word Xv = Eq | *Mv;
  const Word Xh = (((Eq & *Pv) + *Pv) ^ *Pv) | Eq;
  Word Ph = *Mv | ~(Xh | *Pv);
  Word Mh = *Pv & Xh;
  if (Ph & mask) {
    (*score)++;
  } else if (Mh & mask) {
    (*score)--;
  }
  Ph = (Ph << 1) | rowzero;
  Mh <<= 1;
  *Pv = Mh | ~(Xv | Ph);
  *Mv = Ph & Xv;
}

// Search-mode scan of a text from its last symbol to its first with the reverse table of a
// pattern of 1 <= m <= the word width, so that a small score at position r says that the
// pattern occurs starting at r. The caller resets the scan at every separator.
template <typename Word>
struct Bitvscan {
  const Word *table;  // reverse table of 256 entries
  Word mask;          // bit m-1
  Word Pv, Mv;
  Uint m;
  Uint score;         // the smallest distance of the pattern to a text piece starting here

  void init(const Word *reversetable, Uint patternlength) {
    table = reversetable;
    m = patternlength;
    mask = (Word)1 << (m - 1);
    reset();
  }
  void reset(void) {
    Pv = ~(Word)0;
    Mv = 0;
    score = m;
  }
  // One step for the text symbol x (not a separator); returns the new score.
  Uint step(Uchar x) {
    bitvcolumnstep(table[x], mask, (Word)0, &Pv, &Mv, &score);
    return score;
  }
};

// One cell of the unit-cost edit distance column: from the diagonal, the cell above and the
// cell to the left, with pattern symbol p against text symbol x (wildcards never match).
inline Uint editdistancecell(Uint diagonal, Uint above, Uint left, Uchar p, Uchar x) {
  Uint value = diagonal + ((p == x && p != (Uchar)WILDCARD) ? 0 : 1);
  if (above + 1 < value) {
    value = above + 1;
  }
  if (left + 1 < value) {
    value = left + 1;
  }
  return value;
}

// The same search-mode scan for patterns of any length with a dynamic-programming column of
// m+1 words (row i: the last i pattern symbols) and a cut-off at bound: only the rows up to the
// last one whose value is at most bound are computed. Values of rows above that bound may be
// smaller than their true values, but never at most bound, so every row whose value is at most
// bound holds its true value. The bound may be lowered between two steps.
struct Columnscan {
  Uint *column;          // m+1 words, owned by the caller
  const Uchar *pattern;
  Uint m;
  Uint bound;
  Uint lastactive;       // the last row whose value is at most bound

  void init(Uint *columnspace, const Uchar *p, Uint patternlength, Uint cutoff) {
    column = columnspace;
    pattern = p;
    m = patternlength;
    bound = cutoff;
    reset();
  }
  // Rows 0 .. min(bound, m) active with their start values, and the row after them.
  void reset(void) {
    const Uint top = bound < m ? bound + 1 : m;
    for (Uint i = 0; i <= top; i++) {
      column[i] = i;
    }
    lastactive = bound < m ? bound : m;
  }
  // Lowers the cut-off; the rows whose value now exceeds it become inactive.
  void lowerbound(Uint newbound) {
    bound = newbound;
    while (column[lastactive] > bound) {
      lastactive--;
    }
  }
  // One step for the text symbol x (not a separator). Returns true when every row is active,
  // that is when column[m] <= bound.
  bool step(Uchar x) {
    const Uint top = lastactive < m ? lastactive + 1 : m;
    Uint diagonal = column[0];  // row 0 stays 0 in search mode
    for (Uint i = 1; i <= top; i++) {
      const Uint value = editdistancecell(diagonal, column[i - 1], column[i], pattern[m - i], x);
      diagonal = column[i];
      column[i] = value;
    }
    lastactive = top;
    while (column[lastactive] > bound) {
      lastactive--;
    }
    // The row after the computed ones exceeds the bound (it lies below a diagonal above it);
    // bound + 1 stands for it in the next step.
    if (top < m) {
      column[top + 1] = bound + 1;
    }
    return lastactive == m;
  }
};
