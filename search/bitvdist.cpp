// Unit-cost edit distance with G. Myers' bit-parallel columns: equivalence tables, the distance
// of two strings in one word, two words' width or 32-bit blocks (H. Hyyro's chaining of
// blocks), and the end recovery of approximate occurrences.
#include <cstdlib>

#include "bitvdist.h"

namespace {

// Computes unit-cost edit distance between two symbol strings with bit-parallel columns, one bit
// per pattern row. The equivalence tables hold one word per alphabet code, with bit i set where
// that pattern row matches the code, and are filled either forward or reversed. evaluatedistance
// makes the shorter string the pattern and sends it to a 32-bit word, a 64-bit word, or chained
// 32-bit blocks kept in a Bitvdistspace that initbitvdistspace must set up first. The bestprefix
// routines scan a window for its longest prefix of least distance, using either a filled table or
// a plain dynamic-programming column. A separator in a text ends the program, while a separator in
// a window ends the scan.
template <typename Word>
void fillforward(Word *table, Uint t, const Uchar *pattern, Uint m) {
  for (Uint c = 0; c < t; c++) {
    table[c] = 0;
  }
  const Uint width = sizeof(Word) * 8;
  // Only the first width symbols enter the table. Wildcards and codes at or above t leave every
  // bit clear, so they match no row.
  for (Uint i = 0; i < m && i < width; i++) {
    const Uchar code = pattern[i];
    if (code == (Uchar)SEPARATOR) {
      NOTSUPPOSED;
    }
    if (code != (Uchar)WILDCARD && code < t) {
      table[code] |= (Word)1 << i;
    }
  }
}

template <typename Word>
void fillreverse(Word *table, Uint t, const Uchar *pattern, Uint m) {
  for (Uint c = 0; c < t; c++) {
    table[c] = 0;
  }
  const Uint width = sizeof(Word) * 8;
  for (Uint i = 0; i < m && i < width; i++) {
    // Bit i stands for pattern[m-1-i], so bit 0 is the last symbol; with m=3, bit 2 is pattern[0].
    const Uchar code = pattern[m - 1 - i];
    if (code == (Uchar)SEPARATOR) {
      NOTSUPPOSED;
    }
    if (code != (Uchar)WILDCARD && code < t) {
      table[code] |= (Word)1 << i;
    }
  }
}

[[noreturn]] void separatorinalignment(void) {
  fprintf(stderr, "programming error: cannot align sequence containing separators\n");
  exit(EXIT_FAILURE);
}

// Global mode: the alignment begins with the first text symbol, so row 0 counts the text
// symbols read (a 1 enters the horizontal positive delta).
template <typename Word>
struct Globalcolumn {
  // All-ones Pv is the first global column 0,1,..,m rising by one per row. mask picks row m, whose
  // delta moves score, and score starts at m, the distance to the empty text.
  Word Pv = ~(Word)0, Mv = 0, mask;
  Uint score;
  // m must be at least 1, since the shift by m-1 would otherwise be undefined; every caller
  // returns early on m==0.
  Globalcolumn(Uint m) : mask((Word)1 << (m - 1)), score(m) {}
  void step(Word Eq) { bitvcolumnstep(Eq, mask, (Word)1, &Pv, &Mv, &score); }
};

template <typename Word>
Uint shortdistance(Word *table, Uint t, const Uchar *pattern, Uint m, const Uchar *text,
                   Uint n) {
  // A pattern longer than the word has rows with no bit to hold them.
  if (m > sizeof(Word) * 8) {
    fprintf(stderr,
            "programming error: evaluatedistanceofshortstrings cannot handle ulen = %lu\n", m);
    exit(EXIT_FAILURE);
  }
  if (m == 0) {
    return n;
  }
  fillforward(table, t, pattern, m);
  Globalcolumn<Word> column(m);
  for (Uint j = 0; j < n; j++) {
    const Uchar x = text[j];
    if (x == (Uchar)SEPARATOR) {
      separatorinalignment();
    }
    // Codes at or above t get an empty mask, so they mismatch every row.
    column.step(x < t ? table[x] : 0);
  }
  return column.score;
}

template <typename Word>
void bestprefix(Bestprefix *result, const Word *table, Uint m, const Uchar *window,
                Uint windowlength) {
  result->length = 0;
  result->distance = m;
  if (m == 0) {
    return;
  }
  Globalcolumn<Word> column(m);
  for (Uint j = 0; j < windowlength && window[j] != (Uchar)SEPARATOR; j++) {
    column.step(table[window[j]]);
    // Ties use <=, so among prefixes of equal distance the longest one is kept.
    if (column.score <= result->distance) {
      result->length = j + 1;
      result->distance = column.score;
    }
  }
}

}  // namespace

void geteqsforward(uint32_t *table, Uint t, const Uchar *pattern, Uint m) {
  fillforward(table, t, pattern, m);
}

void geteqsforward64(uint64_t *table, Uint t, const Uchar *pattern, Uint m) {
  fillforward(table, t, pattern, m);
}

void geteqsreverse(uint32_t *table, Uint t, const Uchar *pattern, Uint m) {
  fillreverse(table, t, pattern, m);
}

void geteqsreverse64(uint64_t *table, Uint t, const Uchar *pattern, Uint m) {
  fillreverse(table, t, pattern, m);
}

void initbitvdistspace(Bitvdistspace *space, Uint t, Uint maxlength) {
  // One block per 32 rows, rounded up, and at least one; maxlength 70 gives 3 blocks.
  space->nblocks = maxlength <= 32 ? 1 : (maxlength + 31) / 32;
  if (space->nblocks > BITVINLINEBLOCKS) {
    space->blocks = ALLOCSPACE(nullptr, Bitvblock, space->nblocks);
  } else {
    space->blocks = space->inlineblocks;
  }
  // Each block's eqs is a t-word slice of one store. Inline buffers are used when they are large
  // enough, and freebitvdistspace frees only heap storage.
  if (space->nblocks * t > BITVINLINEEQS) {
    space->eqsstore = ALLOCSPACE(nullptr, uint32_t, space->nblocks * t);
  } else {
    space->eqsstore = space->inlineeqs;
  }
  for (Uint b = 0; b < space->nblocks; b++) {
    space->blocks[b].eqs = space->eqsstore + b * t;
  }
}

void freebitvdistspace(Bitvdistspace *space) {
  if (space->blocks != space->inlineblocks) {
    FREESPACE(space->blocks);
  }
  if (space->eqsstore != space->inlineeqs) {
    FREESPACE(space->eqsstore);
  }
  space->blocks = nullptr;
  space->eqsstore = nullptr;
  space->nblocks = 0;
}

Uint evaluatedistanceofshortstrings(uint32_t *table, Uint t, const Uchar *pattern, Uint m,
                                    const Uchar *text, Uint n) {
  return shortdistance(table, t, pattern, m, text, n);
}

Uint evaluatedistanceofshortstrings64(uint64_t *table, Uint t, const Uchar *pattern, Uint m,
                                      const Uchar *text, Uint n) {
  return shortdistance(table, t, pattern, m, text, n);
}

Uint evaluatedistanceoflongstrings(Bitvdistspace *space, Uint t, const Uchar *pattern, Uint m,
                                   const Uchar *text, Uint n) {
  if (m == 0) {
    return n;
  }
  // The count is derived from m and must not exceed the nblocks that initbitvdistspace set for
  // this space.
  const Uint nblocks = (m + 31) / 32;
  for (Uint b = 0; b < nblocks; b++) {
    Bitvblock *block = space->blocks + b;
    const Uint first = 32 * b;
    fillforward(const_cast<uint32_t *>(block->eqs), t, pattern + first,
                m - first < 32 ? m - first : 32);
    block->Pv = ~(uint32_t)0;
    block->Mv = 0;
  }
  // rest is the row count of the last block, from 1 to 32; with m=70 it is 6, so that block's mask
  // is bit 5.
  const Uint rest = m - 32 * (nblocks - 1);
  Uint score = m;
  for (Uint j = 0; j < n; j++) {
    const Uchar x = text[j];
    if (x == (Uchar)SEPARATOR) {
      separatorinalignment();
    }
    // hin carries the horizontal delta leaving the bottom row of the previous block into the top
    // row of this block. A negative carry also acts as a match in row 0, through Eq |= 1.
    int hin = 0;
    for (Uint b = 0; b < nblocks; b++) {
      Bitvblock *block = space->blocks + b;
      uint32_t Eq = x < t ? block->eqs[x] : 0;
      const uint32_t Pv = block->Pv, Mv = block->Mv;
      const uint32_t Xv = Eq | Mv;
      if (hin < 0) {
        Eq |= 1;
      }
      const uint32_t Xh = (((Eq & Pv) + Pv) ^ Pv) | Eq;
      uint32_t Ph = Mv | ~(Xh | Pv);
      uint32_t Mh = Pv & Xh;
      const uint32_t mask = b + 1 == nblocks ? (uint32_t)1 << (rest - 1) : (uint32_t)1 << 31;
      const int hout = (Ph & mask) ? 1 : ((Mh & mask) ? -1 : 0);
      Ph <<= 1;
      // The first block always takes +1, because row 0 counts text symbols. Later blocks take +1
      // only on a positive carry.
      if (b == 0 || hin > 0) {
        Ph |= 1;
      }
      Mh <<= 1;
      if (hin < 0) {
        Mh |= 1;
      }
      block->Pv = Mh | ~(Xv | Ph);
      block->Mv = Ph & Xv;
      hin = hout;
    }
    // After the last block, hin is the delta at row m.
    score = (Uint)((Sint)score + hin);
  }
  return score;
}

Uint evaluatedistance(Bitvdistspace *space, Uint t, const Uchar *u, Uint ulen, const Uchar *v,
                      Uint vlen) {
  if (ulen == 0) {
    return vlen;
  }
  if (vlen == 0) {
    return ulen;
  }
  if (ulen == 1 && vlen == 1) {
    if (u[0] == (Uchar)SEPARATOR || v[0] == (Uchar)SEPARATOR) {
      separatorinalignment();
    }
    // Codes at WILDCARD or above never match, even when they are equal.
    return (u[0] != v[0] || u[0] >= (Uchar)WILDCARD) ? 1 : 0;
  }
  // Distance is symmetric, so the shorter string becomes the pattern to keep rows and blocks few.
  const Uchar *pattern = v, *text = u;
  Uint m = vlen, n = ulen;
  if (ulen < vlen) {
    pattern = u;
    text = v;
    m = ulen;
    n = vlen;
  }
  // Patterns of up to 32 or 64 rows use the single-word tables kept in the space.
  if (m <= 32) {
    return evaluatedistanceofshortstrings(space->eqs32, t, pattern, m, text, n);
  }
  if (m <= 64) {
    return evaluatedistanceofshortstrings64(space->eqs64, t, pattern, m, text, n);
  }
  return evaluatedistanceoflongstrings(space, t, pattern, m, text, n);
}

void bestprefixdist32(Bestprefix *result, const uint32_t *table, Uint m, const Uchar *window,
                      Uint windowlength) {
  bestprefix(result, table, m, window, windowlength);
}

void bestprefixdist64(Bestprefix *result, const uint64_t *table, Uint m, const Uchar *window,
                      Uint windowlength) {
  bestprefix(result, table, m, window, windowlength);
}

void bestprefixdistdp(Bestprefix *result, Uint *column, const Uchar *pattern, Uint m,
                      const Uchar *window, Uint windowlength) {
  result->length = 0;
  result->distance = m;
  // column[i] is the distance from pattern prefix i to the window prefix read so far.
  // column[0]=j+1 forces the alignment to start at the window's first symbol.
  for (Uint i = 0; i <= m; i++) {
    column[i] = i;
  }
  for (Uint j = 0; j < windowlength && window[j] != (Uchar)SEPARATOR; j++) {
    const Uchar x = window[j];
    // diagonal keeps the previous column's value at row i-1 before that slot is overwritten.
    Uint diagonal = column[0];
    column[0] = j + 1;
    for (Uint i = 1; i <= m; i++) {
      const Uint value = editdistancecell(diagonal, column[i - 1], column[i], pattern[i - 1], x);
      diagonal = column[i];
      column[i] = value;
    }
    // As in bestprefix, <= prefers the longest prefix among equal distances.
    if (column[m] <= result->distance) {
      result->length = j + 1;
      result->distance = column[m];
    }
  }
}
