// The alignments of X-drop matches for the display: the greedy X-drop trace followed back into
// edit operations, and full dynamic programming under the same scores for what the greedy run
// did not reach.
#include <algorithm>
#include <cstdlib>

#include "extension.h"
#include "xdropgreedy.h"

namespace {

constexpr Uchar DPEQUAL = 0x10;     // diagonal, equal symbols
constexpr Uchar DPUNEQUAL = 0x20;   // diagonal, different symbols
constexpr Uchar DPDELETION = 0x02;  // from the left: a symbol of u
constexpr Uchar DPINSERTION = 0x04; // from above: a symbol of v

inline bool equalsymbols(Uchar a, Uchar b) { return a == b && !ISSPECIAL(a); }

// One more symbol for the run at the end of the list (a new run word when there is none or it
// is full).
void extendrun(Editoperationlist *eops) {
  if (eops->count > 0 && eops->words[eops->count - 1] < MAXIDENTICALLENGTH &&
      eops->words[eops->count - 1] > 0) {
    eops->words[eops->count - 1]++;
  } else {
    addeditoperation(eops, 1);
  }
}

// The dynamic programming of both alignments: global ends at the last cell, otherwise at the
// best cell. The list is emptied first. Returns the insertions and deletions.
Uint dpalignment(Editoperationlist *eops, const Uchar *u, Uint ulength, const Uchar *v,
                 Uint vlength, bool global) {
  eops->count = 0;
  const Uint width = ulength + 1;
  Uchar *trace = ALLOCSPACE(nullptr, Uchar, width * (vlength + 1));
  Sint *scores = ALLOCSPACE(nullptr, Sint, width);
  Sint bestscore = 0;
  Uint bestrow = 0, bestcolumn = 0;
  for (Uint i = 0; i <= ulength; i++) {
    scores[i] = -2 * (Sint)i;
    trace[i] = i == 0 ? 0 : DPDELETION;
  }
  for (Uint j = 1; j <= vlength; j++) {
    Sint diagonal = scores[0];
    scores[0] = -2 * (Sint)j;
    trace[j * width] = DPINSERTION;
    for (Uint i = 1; i <= ulength; i++) {
      const bool equal = equalsymbols(u[i - 1], v[j - 1]);
      const Sint fromdiagonal = diagonal + (equal ? XDROPMATCHSCORE : -1);
      const Sint fromleft = scores[i - 1] - 2, fromabove = scores[i] - 2;
      const Sint score = std::max({fromdiagonal, fromleft, fromabove});
      Uchar bits = 0;
      if (fromdiagonal == score) {
        bits |= equal ? DPEQUAL : DPUNEQUAL;
      }
      if (fromleft == score) {
        bits |= DPDELETION;
      }
      if (fromabove == score) {
        bits |= DPINSERTION;
      }
      diagonal = scores[i];
      scores[i] = score;
      trace[j * width + i] = bits;
      if (score > bestscore) {
        bestscore = score;
        bestrow = j;
        bestcolumn = i;
      }
    }
  }
  if (global) {
    bestrow = vlength;
    bestcolumn = ulength;
  }
  Uint indels = 0;
  for (Uint j = bestrow, i = bestcolumn; i > 0 || j > 0;) {
    const Uchar bits = trace[j * width + i];
    if (bits & DPEQUAL) {
      extendrun(eops);
      i--, j--;
    } else if (bits & DPUNEQUAL) {
      addeditoperation(eops, MISMATCHEOP);
      i--, j--;
    } else if (bits & DPINSERTION) {
      addeditoperation(eops, INSERTIONEOP);
      j--, indels++;
    } else {
      addeditoperation(eops, DELETIONEOP);
      i--, indels++;
    }
  }
  FREESPACE(trace);
  FREESPACE(scores);
  return indels;
}

}  // namespace

Uint dpxdropalignment(Editoperationlist *eops, const Uchar *useq, Uint ulength,
                      const Uchar *vseq, Uint vlength) {
  return dpalignment(eops, useq, ulength, vseq, vlength, false);
}

Uint xdropalignment(Editoperationlist *eops, const Uchar *useq, Uint ulength, const Uchar *vseq,
                    Uint vlength, Sint xdrop) {
  Greedytrace trace;
  for (Sint x = xdrop; x <= xdrop + 4; x++) {
    greedyxdrop(&trace, useq, ulength, vseq, vlength, 1, x, false);
    if (trace.bestu == (Sint)ulength && trace.bestv == (Sint)vlength) {
      break;
    }
  }
  Uint indels = 0;
  if (trace.bestu < (Sint)ulength || trace.bestv < (Sint)vlength) {
    indels = dpalignment(eops, useq + trace.bestu, ulength - (Uint)trace.bestu,
                         vseq + trace.bestv, vlength - (Uint)trace.bestv, true);
  } else {
    eops->count = 0;
  }
  Sint i = trace.bestu, k = trace.bestu - trace.bestv;
  for (Uint d = trace.bestfront; d >= 1; d--) {
    const Greedyfront &front = trace.fronts[d], &prev = trace.fronts[d - 1];
    const Sint low = front.low + 1, high = front.high - 1;
    auto previous = [&](Sint diagonal) {
      return trace.values[prev.first + (Uint)(diagonal - prev.low)];
    };
    // The predecessor: replacement before insertion before deletion on equal values.
    Sint best = XDROPMINUSINFINITY;
    Editoperation operation = 0;
    if (low <= k && k <= high && previous(k) != XDROPMINUSINFINITY) {
      best = previous(k) + 1;
      operation = MISMATCHEOP;
    }
    if (k + 1 <= high && previous(k + 1) != XDROPMINUSINFINITY && previous(k + 1) > best) {
      best = previous(k + 1);
      operation = INSERTIONEOP;
    }
    if (k - 1 >= low && previous(k - 1) != XDROPMINUSINFINITY && previous(k - 1) + 1 > best) {
      best = previous(k - 1) + 1;
      operation = DELETIONEOP;
    }
    if (operation == 0 || best > i) {
      fprintf(stderr, "Unknown edit operation %lu\n", (Uint)operation);
      exit(EXIT_FAILURE);
    }
    addidenticalrun(eops, (Uint)(i - best));
    addeditoperation(eops, operation);
    if (operation == MISMATCHEOP) {
      i = best - 1;
    } else if (operation == INSERTIONEOP) {
      i = best;
      k++;
      indels++;
    } else {
      i = best - 1;
      k--;
      indels++;
    }
  }
  addidenticalrun(eops, (Uint)i);
  return indels;
}
