// The greedy X-drop alignment algorithm of Zhang, Schwartz, Wagner and Miller (2000): for
// d = 0, 1, ... differences the furthest reaching point on each diagonal, pruned where its score
// (positions consumed minus three per difference) falls X below the best score of the fronts
// computed floor((X+1)/3) + 1 steps before, and the diagonal range narrowed at the string ends.
#include "xdropgreedy.h"

#include <algorithm>
#include <cstring>

// Both arrays start in the inline storage with GREEDYINLINE entries each.
Greedytrace::Greedytrace()
    : fronts(inlinefronts),
      allocatedfronts(GREEDYINLINE),
      numfronts(0),
      values(inlinevalues),
      allocatedvalues(GREEDYINLINE),
      numvalues(0),
      bestu(0),
      bestv(0),
      bestscore(0),
      bestfront(0),
      selfaligned(false) {}

// Only arrays that were moved to allocated memory are released.
Greedytrace::~Greedytrace() {
  if (fronts != inlinefronts) {
    FREESPACE(fronts);
  }
  if (values != inlinevalues) {
    FREESPACE(values);
  }
}

namespace {

// Grows by 256 fronts at a time. The first growth copies the inline fronts into the new block,
// because the inline array cannot be resized.
void addfront(Greedytrace *trace, const Greedyfront &front) {
  if (trace->numfronts == trace->allocatedfronts) {
    const Uint allocated = trace->allocatedfronts + 256;
    if (trace->fronts == trace->inlinefronts) {
      trace->fronts = ALLOCSPACE(nullptr, Greedyfront, allocated);
      memcpy(trace->fronts, trace->inlinefronts, sizeof trace->inlinefronts);
    } else {
      trace->fronts = ALLOCSPACE(trace->fronts, Greedyfront, allocated);
    }
    trace->allocatedfronts = allocated;
  }
  trace->fronts[trace->numfronts++] = front;
}

// Guarantees room for more values. It allocates 128 extra so that consecutive fronts rarely
// trigger a new allocation.
void reservevalues(Greedytrace *trace, Uint more) {
  if (trace->numvalues + more <= trace->allocatedvalues) {
    return;
  }
  const Uint allocated = trace->numvalues + more + 128;
  if (trace->values == trace->inlinevalues) {
    trace->values = ALLOCSPACE(nullptr, Sint, allocated);
    memcpy(trace->values, trace->inlinevalues, sizeof trace->inlinevalues);
  } else {
    trace->values = ALLOCSPACE(trace->values, Sint, allocated);
  }
  trace->allocatedvalues = allocated;
}

// The strings and their limits (moved to a separator when a slide meets one).
struct Greedystrings {
  const Uchar *useq;
  const Uchar *vseq;
  Sint step;
  Sint ulimit;
  Sint vlimit;
  bool stopatsameaddress;
  bool selfaligned;
};

// Moves from (i, j) along the diagonal over equal regular symbols and returns the new i. When both
// strings address the same byte, no slide happens. selfaligned is set only if a regular symbol
// lies there within both limits.
Sint slide(Greedystrings *s, Sint i, Sint j) {
  if (s->stopatsameaddress && &s->useq[i * s->step] == &s->vseq[j * s->step]) {
    if (i < s->ulimit && j < s->vlimit && !ISSPECIAL(s->useq[i * s->step])) {
      s->selfaligned = true;
    }
  } else {
    while (i < s->ulimit && j < s->vlimit) {
      const Uchar a = s->useq[i * s->step];
      if (a != s->vseq[j * s->step] || ISSPECIAL(a)) {
        break;
      }
      i++;
      j++;
    }
  }
  // A separator at the stopping point becomes the new limit, so no later point on any diagonal
  // passes it.
  if (i < s->ulimit && s->useq[i * s->step] == (Uchar)SEPARATOR) {
    s->ulimit = i;
  }
  if (j < s->vlimit && s->vseq[j * s->step] == (Uchar)SEPARATOR) {
    s->vlimit = j;
  }
  return i;
}

}  // namespace

void greedyxdrop(Greedytrace *trace, const Uchar *useq, Uint ulength, const Uchar *vseq,
                 Uint vlength, Sint step, Sint xdrop, bool stopatsameaddress) {
  Greedystrings s = {useq, vseq, step, (Sint)ulength, (Sint)vlength, stopatsameaddress, false};
  trace->numfronts = 0;
  trace->numvalues = 0;
  // Front 0 is the slide from the origin. Its score, 2 * r0, is r0 + r0 minus no differences.
  const Sint r0 = slide(&s, 0, 0);
  trace->bestu = trace->bestv = r0;
  trace->bestscore = 2 * r0;
  trace->bestfront = 0;
  trace->values[trace->numvalues++] = r0;
  addfront(trace, Greedyfront{0, 0, 0, trace->bestscore - xdrop});
  Sint low = 0, high = 0;  // the diagonals of the last front the next one is computed from
  for (Sint d = 1;; d++) {
    // The threshold comes from the front floor((X+1)/3) + 1 steps back. Example: X 5 and d 4 give
    // tindex 4 - 1 - 2 = 1. Earlier fronts use -xdrop.
    const Sint tindex = d - 1 - (xdrop + 1) / 3;
    const Sint threshold = tindex >= 0 ? trace->fronts[tindex].tvalue : -xdrop;
    const Greedyfront prev = trace->fronts[d - 1];
    auto previous = [&](Sint k) { return trace->values[prev.first + (Uint)(k - prev.low)]; };
    const Uint first = trace->numvalues;
    // Front d spans low-1 .. high+1, which needs high - low + 3 values.
    reservevalues(trace, (Uint)(high - low + 3));
    Sint finitelow = 0, finitehigh = -1;
    bool anyfinite = false, vend = false, uend = false;
    Sint vendk = 0, uendk = 0;
    // Three predecessors are considered. From diagonal k+1 (a symbol of v) i stays the same. From
    // k (a mismatch) and from k-1 (a symbol of u) i grows by 1. The largest i wins.
    for (Sint k = low - 1; k <= high + 1; k++) {
      Sint value = XDROPMINUSINFINITY;
      if (k + 1 <= high && previous(k + 1) != XDROPMINUSINFINITY) {
        value = previous(k + 1);
      }
      if (low <= k && k <= high && previous(k) != XDROPMINUSINFINITY) {
        value = std::max(value, previous(k) + 1);
      }
      if (k - 1 >= low && previous(k - 1) != XDROPMINUSINFINITY) {
        value = std::max(value, previous(k - 1) + 1);
      }
      if (value != XDROPMINUSINFINITY) {
        const Sint l = value - k;
        // A point is discarded if it passes a limit, gets a negative position in v, or scores i +
        // j - 3d below the threshold. Such a point stays minus infinity in the front.
        if (value > s.ulimit || l < 0 || l > s.vlimit || value + l - 3 * d < threshold) {
          value = XDROPMINUSINFINITY;
        } else {
          value = slide(&s, value, l);
          const Sint j = value - k, score = value + j - 3 * d;
          if (score > trace->bestscore) {
            trace->bestscore = score;
            trace->bestu = value;
            trace->bestv = j;
            trace->bestfront = (Uint)d;
          }
          if (!anyfinite) {
            finitelow = k;
            anyfinite = true;
          }
          finitehigh = k;
          // The last diagonal that reached the end of v and the first that reached the end of u
          // bound the next front.
          if (j >= s.vlimit) {
            vend = true;
            vendk = k;
          }
          if (value >= s.ulimit && !uend) {
            uend = true;
            uendk = k;
          }
        }
      }
      trace->values[trace->numvalues++] = value;
    }
    addfront(trace, Greedyfront{low - 1, high + 1, first, trace->bestscore - xdrop});
    if (!anyfinite) {
      break;
    }
    // The next front is built from low .. high and spans one more diagonal on each side. So after
    // vend its lowest diagonal is vendk + 1.
    low = vend ? std::max(finitelow, vendk + 2) : finitelow;
    high = uend ? std::min(finitehigh, uendk - 2) : finitehigh;
    // With low > high + 2 the next front would hold no diagonal, so the run ends.
    if (low > high + 2) {
      break;
    }
  }
  // This records whether any slide met the text aligning onto itself.
  trace->selfaligned = s.selfaligned;
}
