// Diagonal fronts of the unit-cost edit distance (furthest reaching rows per diagonal and error
// count, as in the O(nd) difference algorithms), with separators ending the strings: the fronts
// around a seed and the bounded distance of two strings.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "extension.h"

void initfrontspace(Frontspace *space) {
  space->fronts = space->inlinefronts;
  space->allocatedfronts = INLINEFRONTS;
  space->cells = space->inlinecells;
  space->allocatedcells = INLINECELLS;
}

// Makes room for front index d. The cells get newfronts squared entries: front e spans at most 2e
// + 1 diagonals, so fronts 0 .. d need at most (d + 1)^2 cells, which fits because newfronts is at
// least d + 1.
void enlargefrontspace(Frontspace *space, Uint d) {
  if (d < space->allocatedfronts) {
    return;
  }
  // Grows by at least 4 slots, or just enough for d: with 8 allocated, d = 8 gives 12 and d = 20
  // gives 21.
  const Uint newfronts = space->allocatedfronts + std::max((Uint)4, d - space->allocatedfronts + 1);
  // The first growth leaves the inline arrays, so their contents are copied into fresh memory;
  // later growth hands the old heap pointers to ALLOCSPACE. Either way the arrays may move, so
  // callers must reread space->cells afterwards.
  if (space->fronts == space->inlinefronts) {
    space->fronts = ALLOCSPACE(nullptr, Frontvalues, newfronts);
    space->cells = ALLOCSPACE(nullptr, Sint, newfronts * newfronts);
    memcpy(space->fronts, space->inlinefronts, sizeof space->inlinefronts);
    memcpy(space->cells, space->inlinecells, sizeof space->inlinecells);
  } else {
    space->fronts = ALLOCSPACE(space->fronts, Frontvalues, newfronts);
    space->cells = ALLOCSPACE(space->cells, Sint, newfronts * newfronts);
  }
  space->allocatedfronts = newfronts;
  space->allocatedcells = newfronts * newfronts;
}

void freefrontspace(Frontspace *space) {
  // Only heap arrays are freed; resetting to the inline arrays lets the space be used again.
  if (space->fronts != space->inlinefronts) {
    FREESPACE(space->fronts);
    FREESPACE(space->cells);
  }
  initfrontspace(space);
}

void initfrontcontext(Frontcontext *fc, const Uchar *useq, Uint ulength, const Uchar *vseq,
                      Uint vlength, Sint step, Sint *cells) {
  fc->useq = useq;
  fc->vseq = vseq;
  fc->step = step;
  fc->ulength = (Sint)ulength;
  fc->vlength = (Sint)vlength;
  fc->ulimit = (Sint)ulength;
  fc->vlimit = (Sint)vlength;
  // Rows and columns lie in 0 .. max(ulength, vlength), so this value is below all of them and
  // stays negative after one increment: lengths 5 and 7 give -8.
  fc->minusinfinity = -((Sint)std::max(ulength, vlength) + 1);
  fc->cells = cells;
  fc->seedlength = 0;
  fc->seedfound = false;
  fc->stopatsameaddress = false;
}

namespace {

// With step -1 the pointer is the last symbol of the string, and index i reads i symbols to its
// left.
inline Uchar usymbol(const Frontcontext *fc, Sint i) { return fc->useq[i * fc->step]; }
inline Uchar vsymbol(const Frontcontext *fc, Sint j) { return fc->vseq[j * fc->step]; }

// The row of diagonal i in front f, or minus infinity outside it.
inline Sint rowof(const Frontcontext *fc, const Frontvalues *f, Sint i) {
  // Diagonals outside the front read as minus infinity, so neighbours at its edges never read
  // cells of another front.
  if (i < f->left || i >= f->left + f->width) {
    return fc->minusinfinity;
  }
  return fc->cells[f->offset + i - f->left];
}

// Slides the point (row, row + diagonal) along equal symbols; moves a limit to a separator met
// at the end of the slide. Returns the new row, or minus infinity under the seed rule.
Sint slide(Frontcontext *fc, Sint row, Sint diagonal) {
  Sint col = row + diagonal;
  const Sint start = row;
  // With stopatsameaddress, a point where both strings read the same memory is not slid, so a
  // position is not matched with itself.
  if (!fc->stopatsameaddress || &fc->useq[row * fc->step] != &fc->vseq[col * fc->step]) {
    while (row < fc->ulimit && col < fc->vlimit) {
      const Uchar a = usymbol(fc, row);
      // Special symbols end the slide even where both strings hold the same one.
      if (a != vsymbol(fc, col) || ISSPECIAL(a)) {
        break;
      }
      row++;
      col++;
    }
  }
  // A separator where the slide stopped becomes the new limit. Limits only shrink, and nextfront
  // drops later points past them.
  if (row < fc->ulimit && usymbol(fc, row) == (Uchar)SEPARATOR) {
    fc->ulimit = row;
  }
  if (col < fc->vlimit && vsymbol(fc, col) == (Uchar)SEPARATOR) {
    fc->vlimit = col;
  }
  // A slide of at least seedlength equal symbols meets the seed: with seedlength 10, a slide from
  // row 3 to row 13 sets seedfound, and the point is returned as minus infinity.
  if (fc->seedlength > 0 && (Uint)(row - start) >= fc->seedlength) {
    fc->seedfound = true;
    return fc->minusinfinity;
  }
  return row;
}

// Front 0: diagonal 0 slid from the origin, in the first cell of the space.
void firstfront(Frontcontext *fc, Frontvalues *front) {
  front->offset = 0;
  front->width = 1;
  front->left = 0;
  fc->cells[0] = slide(fc, 0, 0);
}

// Sets the diagonal range max(-d, -ulimit) .. min(d, vlimit) of front d after front prev.
void placefront(const Frontcontext *fc, const Frontvalues *prev, Frontvalues *front, Sint d) {
  // Fronts lie back to back in the cells. Example: d = 2, ulimit 1, vlimit 5 gives left = max(-2,
  // -1) = -1 and width = 2 - (-1) + 1 = 4, so diagonals -1 .. 2.
  front->offset = prev->offset + prev->width;
  front->left = std::max(-d, -fc->ulimit);
  front->width = std::min(d, fc->vlimit) - front->left + 1;
}

// Positive once d exceeds the shorter limit; nextfront then empties every diagonal strictly
// between -band and band. For d = 5 and limits 3 and 4 the band is 2, so diagonals -1, 0 and 1 are
// emptied.
inline Sint bandof(const Frontcontext *fc, Sint d) {
  return d - std::min(fc->ulimit, fc->vlimit);
}

// The first separator among the first count symbols of a string read in direction step, or
// length.
Uint separatorlimit(const Uchar *seq, Uint length, Sint step, Uint count) {
  // Only the first count symbols are searched; when none of them is a separator, the full length
  // is returned, not count.
  const Uint end = std::min(length, count);
  for (Uint i = 0; i < end; i++) {
    if (seq[(Sint)i * step] == (Uchar)SEPARATOR) {
      return i;
    }
  }
  return length;
}

// Fronts 1 .. k after front 0 in space; returns the last front with a finite cell.
Sint computefronts(Frontspace *space, Frontcontext *fc, Uint k) {
  for (Uint d = 1; d <= k; d++) {
    // Enlarging may move the cells, so the context pointer is reloaded before the front is placed
    // and filled.
    enlargefrontspace(space, d);
    fc->cells = space->cells;
    placefront(fc, &space->fronts[d - 1], &space->fronts[d], (Sint)d);
    const bool finite =
        nextfront(fc, &space->fronts[d - 1], &space->fronts[d], bandof(fc, (Sint)d));
    // A front without a finite cell leads to no later one, so the previous front is the last.
    if (!finite) {
      return (Sint)d - 1;
    }
    if (fc->seedfound) {
      return (Sint)d;
    }
  }
  return (Sint)k;
}

}  // namespace

// Each diagonal takes the furthest row among three moves from prev: a mismatch on the same
// diagonal (row + 1), an insertion from diagonal i - 1 (same row, next column) and a deletion from
// diagonal i + 1 (row + 1). The best row is then slid along equal symbols.
bool nextfront(Frontcontext *fc, const Frontvalues *prev, Frontvalues *front, Sint band) {
  bool finite = false;
  const Sint minf = fc->minusinfinity;
  for (Sint i = front->left; i < front->left + front->width; i++) {
    Sint *cell = fc->cells + front->offset + (i - front->left);
    if (band > 0 && -band < i && i < band) {
      *cell = minf;
      continue;
    }
    Sint row = rowof(fc, prev, i);
    // Only finite rows are incremented, so minus infinity stays below every real row.
    if (row >= 0) {
      row++;
    }
    const Sint insertion = rowof(fc, prev, i - 1);
    if (insertion > row) {
      row = insertion;
    }
    Sint deletion = rowof(fc, prev, i + 1);
    if (deletion >= 0 && deletion + 1 > row) {
      row = deletion + 1;
    }
    // Points before the origin or past a limit are unreachable and are stored as minus infinity.
    if (row < 0 || row + i < 0 || row > fc->ulimit || row + i > fc->vlimit) {
      *cell = minf;
      continue;
    }
    *cell = slide(fc, row, i);
    // A slide that meets the seed returns minus infinity and does not count as finite.
    if (*cell >= 0) {
      finite = true;
    }
  }
  return finite;
}

Sint rightfronts(Frontspace *space, Uint k, const Uchar *useq, Uint ulength, const Uchar *vseq,
                 Uint vlength) {
  Frontcontext fc;
  initfrontcontext(&fc, useq, ulength, vseq, vlength, 1, space->cells);
  // The separator search covers only the first k + 1 symbols of each string.
  fc.ulimit = (Sint)separatorlimit(useq, ulength, 1, k + 1);
  fc.vlimit = (Sint)separatorlimit(vseq, vlength, 1, k + 1);
  fc.stopatsameaddress = true;
  firstfront(&fc, &space->fronts[0]);
  return computefronts(space, &fc, k);
}

Sint leftfronts(Frontspace *space, Uint k, const Uchar *useq, Uint ustart, const Uchar *vseq,
                Uint vstart, Uint seedlength) {
  Frontcontext fc;
  // Both strings are read leftwards, starting at ustart - 1 and vstart - 1.
  initfrontcontext(&fc, useq + ustart - 1, ustart, vseq + vstart - 1, vstart, -1, space->cells);
  fc.ulimit = (Sint)separatorlimit(fc.useq, ustart, -1, k + 1);
  fc.vlimit = (Sint)separatorlimit(fc.vseq, vstart, -1, k + 1);
  fc.seedlength = seedlength;
  fc.stopatsameaddress = true;
  firstfront(&fc, &space->fronts[0]);
  // A seed met already in front 0 gives -1 before any further front is computed.
  if (fc.seedfound) {
    return -1;
  }
  return computefronts(space, &fc, k);
}

Sint frontsepdistance(bool bounded, Uint maxdist, const Uchar *useq, Uint ulength,
                      const Uchar *vseq, Uint vlength) {
  const Uint ulimit = separatorlimit(useq, ulength, 1, ulength);
  const Uint vlimit = separatorlimit(vseq, vlength, 1, vlength);
  // In the bounded case, fronts 0 .. maxdist fit in (maxdist + 1)^2 cells. The unbounded case
  // starts with one cell and grows as needed.
  Uint allocated = bounded ? (maxdist + 1) * (maxdist + 1) + 1 : 1;
  Sint *cells = ALLOCSPACE(nullptr, Sint, allocated);
  Frontcontext fc;
  initfrontcontext(&fc, useq, ulimit, vseq, vlimit, 1, cells);
  Frontvalues fronts[2];
  firstfront(&fc, &fronts[0]);
  // The ends of both prefixes lie on diagonal vlimit - ulimit and are reached when that diagonal
  // holds row ulimit: prefixes of 4 and 6 symbols end on diagonal 2 at row 4.
  const Sint target = (Sint)vlimit - (Sint)ulimit;
  Sint distance = -1;
  if (ulimit == vlimit && fc.cells[0] == (Sint)ulimit) {
    distance = 0;
  }
  for (Sint d = 1; distance < 0; d++) {
    if (bounded && (Uint)d > maxdist) {
      break;
    }
    // Only the previous front is needed, so two descriptors alternate by parity, while their cells
    // keep following each other in the array.
    Frontvalues *prev = &fronts[(d - 1) % 2], *front = &fronts[d % 2];
    placefront(&fc, prev, front, d);
    if ((Uint)(front->offset + front->width) > allocated) {
      if (bounded) {
        fprintf(stderr, "Not enough frontspace: maxdist=%lu,p=%ld,offset=%ld,width=%ld\n",
                maxdist, d, front->offset, front->width);
        exit(EXIT_FAILURE);
      }
      allocated = (Uint)(front->offset + front->width);
      cells = ALLOCSPACE(cells, Sint, allocated);
      fc.cells = cells;
    }
    // The return value of nextfront is not used. The loop ends only when the target is reached or,
    // when bounded, after maxdist, leaving distance at -1.
    nextfront(&fc, prev, front, bandof(&fc, d));
    if (rowof(&fc, front, target) == (Sint)ulimit) {
      distance = d;
    }
  }
  FREESPACE(cells);
  return distance;
}
