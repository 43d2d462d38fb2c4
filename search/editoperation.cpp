// Edit-operation lists and the alignments of exact, hamming and edit-distance matches.
#include "editoperation.h"

#include <algorithm>
#include <cstring>

namespace {

// Alignments of long matches hold many words: growing by half of what is held keeps the number
// of reallocations logarithmic in the length of the list.
constexpr Uint EOPGROWTHMIN = 128;

bool equalsymbols(Uchar a, Uchar b) { return a == b && a < WILDCARD; }

}  // namespace

void initeditoperationlist(Editoperationlist *list) {
  list->words = nullptr;
  list->allocated = 0;
  list->count = 0;
}

void freeeditoperationlist(Editoperationlist *list) {
  FREESPACE(list->words);
  list->allocated = 0;
  list->count = 0;
}

void reserveeditoperations(Editoperationlist *list, Uint more) {
  if (list->count + more <= list->allocated) {
    return;
  }
  const Uint grown = list->allocated + std::max(EOPGROWTHMIN, list->allocated / 2);
  list->allocated = std::max(grown, list->count + more);
  list->words = ALLOCSPACE(list->words, Editoperation, list->allocated);
}

void addeditoperation(Editoperationlist *list, Editoperation word) {
  reserveeditoperations(list, 1);
  list->words[list->count++] = word;
}

void addidenticalrun(Editoperationlist *list, Uint length) {
  if (length == 0) {
    return;
  }
  reserveeditoperations(list, (length + MAXIDENTICALLENGTH - 1) / MAXIDENTICALLENGTH);
  while (length > MAXIDENTICALLENGTH) {
    list->words[list->count++] = MAXIDENTICALLENGTH;
    length -= MAXIDENTICALLENGTH;
  }
  list->words[list->count++] = (Editoperation)length;
}

Uint makehammingeops(Editoperationlist *list, const Uchar *u, const Uchar *v, Uint length) {
  Uint mismatches = 0;
  Uint run = 0;
  for (Uint i = length; i > 0; i--) {
    if (equalsymbols(u[i - 1], v[i - 1])) {
      run++;
    } else {
      addidenticalrun(list, run);
      run = 0;
      addeditoperation(list, MISMATCHEOP);
      mismatches++;
    }
  }
  addidenticalrun(list, run);
  return mismatches;
}

// ---------------------------------------------------------------- the alignment work space

void initgalignspace(Galignspace *space) {
  space->fronts = space->inlinefronts;
  space->allocatedfronts = GALIGNINLINEFRONTS;
  space->cells = space->inlinecells;
  space->allocatedcells = GALIGNINLINEFRONTS * GALIGNINLINEFRONTS;
  initeditoperationlist(&space->eops);
}

void enlargegalignspace(Galignspace *space, Uint d) {
  if (d < space->allocatedfronts) {
    return;
  }
  const Uint newfronts = space->allocatedfronts + std::max((Uint)4, d - space->allocatedfronts + 1);
  const Uint newcells = newfronts * newfronts;
  if (space->fronts == space->inlinefronts) {
    space->fronts = ALLOCSPACE(nullptr, Galignfront, newfronts);
    memcpy(space->fronts, space->inlinefronts, sizeof space->inlinefronts);
    space->cells = ALLOCSPACE(nullptr, Galigncell, newcells);
    memcpy(space->cells, space->inlinecells, sizeof space->inlinecells);
  } else {
    space->fronts = ALLOCSPACE(space->fronts, Galignfront, newfronts);
    space->cells = ALLOCSPACE(space->cells, Galigncell, newcells);
  }
  space->allocatedfronts = newfronts;
  space->allocatedcells = newcells;
}

void freegalignspace(Galignspace *space) {
  if (space->allocatedfronts > GALIGNINLINEFRONTS) {
    FREESPACE(space->fronts);
    FREESPACE(space->cells);
  }
  freeeditoperationlist(&space->eops);
  initgalignspace(space);
}

// ---------------------------------------------------------------- unit-cost alignment

namespace {

// The strings of one alignment and its fronts. Diagonal k holds the points (i, i + k), i a
// position in u; a cell's row is the i of the furthest point of its diagonal reached so far.
class Diagonalfronts {
 public:
  Diagonalfronts(Galignspace *space, const Uchar *u, Sint ulen, const Uchar *v, Sint vlen)
      : space(space), u(u), ulen(ulen), v(v), vlen(vlen) {}

  // The row of front d on diagonal k; minus infinity outside the front.
  Sint row(Uint d, Sint k) const {
    const Galignfront &front = space->fronts[d];
    if (k < front.lowdiagonal || k >= front.lowdiagonal + front.width) {
      return GALIGNMINUSINFINITY;
    }
    return space->cells[front.offset + k - front.lowdiagonal].row;
  }
  Uchar trace(Uint d, Sint k) const {
    const Galignfront &front = space->fronts[d];
    return space->cells[front.offset + k - front.lowdiagonal].trace;
  }

  // The furthest point from row i on diagonal k along equal symbols.
  Sint slide(Sint i, Sint k) const {
    while (i < ulen && i + k < vlen && equalsymbols(u[i], v[i + k])) {
      i++;
    }
    return i;
  }

  void firstfront() {
    space->fronts[0] = {0, 1, 0};
    space->cells[0] = {slide(0, 0), GALIGNREPLACEMENT};
  }

  // Computes front d (d >= 1) from front d-1; the room for it must have been made.
  void nextfront(Uint d) {
    const Galignfront &previous = space->fronts[d - 1];
    const Sint sd = (Sint)d;
    const Sint low = std::max(-sd, -ulen);
    const Sint high = std::min(sd, vlen);
    const Sint shorter = std::min(ulen, vlen);
    space->fronts[d] = {previous.offset + previous.width, high - low + 1, low};
    Galigncell *cell = space->cells + space->fronts[d].offset;
    for (Sint k = low; k <= high; k++, cell++) {
      // With more differences than the shorter string has symbols, the diagonals near 0 can
      // only be left through further differences and never lead to the end point.
      if (sd > shorter && k > shorter - sd && k < sd - shorter) {
        *cell = {GALIGNMINUSINFINITY, GALIGNREPLACEMENT};
        continue;
      }
      Sint best = row(d - 1, k);
      if (best != GALIGNMINUSINFINITY) {
        best++;
      }
      Uchar trace = GALIGNREPLACEMENT;
      const Sint insertion = row(d - 1, k - 1);
      if (insertion > best) {
        best = insertion;
        trace = GALIGNINSERTION;
      }
      Sint deletion = row(d - 1, k + 1);
      if (deletion != GALIGNMINUSINFINITY) {
        deletion++;
      }
      if (deletion > best) {
        best = deletion;
        trace = GALIGNDELETION;
      }
      if (best != GALIGNMINUSINFINITY) {
        if (best < 0 || best + k < 0 || best > ulen || best + k > vlen) {
          best = GALIGNMINUSINFINITY;
        } else {
          best = slide(best, k);
        }
      }
      *cell = {best, trace};
    }
  }

  // Writes the alignment of front distance, from the end point back to the start.
  void traceback(Uint distance) {
    Editoperationlist *eops = &space->eops;
    Sint i = ulen;
    Sint k = vlen - ulen;
    for (Uint d = distance; d >= 1; d--) {
      Uint run = 0;
      while (i > 0 && i + k > 0 && equalsymbols(u[i - 1], v[i - 1 + k])) {
        i--;
        run++;
      }
      addidenticalrun(eops, run);
      switch (trace(d, k)) {
        case GALIGNREPLACEMENT:
          if (i == 0 || i + k == 0) {
            NOTSUPPOSED;
          }
          addeditoperation(eops, MISMATCHEOP);
          i--;
          break;
        case GALIGNDELETION:
          if (i == 0) {
            NOTSUPPOSED;
          }
          addeditoperation(eops, DELETIONEOP);
          i--;
          k++;
          break;
        default:
          if (i + k == 0) {
            NOTSUPPOSED;
          }
          addeditoperation(eops, INSERTIONEOP);
          k--;
          break;
      }
    }
    if (k != 0) {
      NOTSUPPOSED;
    }
    addidenticalrun(eops, (Uint)i);
  }

 private:
  Galignspace *space;
  const Uchar *u;
  Sint ulen;
  const Uchar *v;
  Sint vlen;
};

}  // namespace

Sint makeedistalignment(Galignspace *space, bool bounded, Uint maxdist, const Uchar *u, Uint ulen,
                        const Uchar *v, Uint vlen) {
  // The distance never exceeds the longer length: a larger bound needs no more fronts.
  const Uint longer = std::max(ulen, vlen);
  if (bounded) {
    enlargegalignspace(space, std::min(maxdist, longer));
  }
  Diagonalfronts fronts(space, u, (Sint)ulen, v, (Sint)vlen);
  fronts.firstfront();
  const Sint enddiagonal = (Sint)vlen - (Sint)ulen;
  Uint d = 0;
  while (fronts.row(d, enddiagonal) != (Sint)ulen) {
    d++;
    if (bounded && d > maxdist) {
      ERRORMSG("cannot compute edit distance alignment for distance %ld > %ld", (Sint)d,
               (Sint)maxdist);
      return -2;
    }
    if (d > longer) {
      NOTSUPPOSED;
    }
    enlargegalignspace(space, d);
    fronts.nextfront(d);
  }
  fronts.traceback(d);
  return (Sint)d;
}
