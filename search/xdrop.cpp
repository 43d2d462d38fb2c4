// X-drop extension of exact seeds: along the diagonal under hamming scores, and by the greedy
// X-drop alignment algorithm of Zhang, Schwartz, Wagner and Miller (2000) under edit scores.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "extension.h"
#include "multiseq.h"
#include "xdropgreedy.h"

namespace {

// Each mismatch on the diagonal costs one point. Each match adds XDROPMATCHSCORE. The walk
// maximizes this hamming score over prefixes.
constexpr Sint MISMATCHSCORE = -1;

// Special codes never count as matches, even when both sides hold the same code. So a run of
// wildcards neither raises the score nor counts toward the seed-length run.
inline bool equalsymbols(Uchar a, Uchar b) { return a == b && !ISSPECIAL(a); }

// The walk along the diagonal from symbol 0 in direction step. With seedlength > 0 a run of that
// many equal symbols rejects the walk (false).
bool hammingwalk(Xdropbest *best, const Uchar *useq, Uint ulength, const Uchar *vseq,
                 Uint vlength, Sint step, Sint xdrop, Uint seedlength) {
  *best = Xdropbest{0, 0, 0};
  // A bestend of -1 stands for the empty extension. If the first symbol pair already mismatches,
  // the score drops to -1, never beats 0, and the result is {0, 0, 0}.
  Sint bestscore = 0, bestend = -1, score = 0;
  Uint run = 0;
  const Uint length = std::min(ulength, vlength);
  for (Uint i = 0; i < length; i++) {
    // With step -1 the callers point the sequences at the symbol just before the seed, so i * step
    // reads i symbols further to the left.
    const Uchar a = useq[(Sint)i * step], b = vseq[(Sint)i * step];
    if (a == (Uchar)SEPARATOR || b == (Uchar)SEPARATOR) {
      break;
    }
    if (equalsymbols(a, b)) {
      score += XDROPMATCHSCORE;
      run++;
      // Only the left walk passes a seedlength. A run of that many equal symbols makes
      // xdropextendmatch drop the whole match.
      if (seedlength > 0 && run >= seedlength) {
        return false;
      }
    } else {
      score += MISMATCHSCORE;
      run = 0;
    }
    // The drop test comes before the best update. For example, with bestscore 4 and xdrop 3, a
    // score of 0 is below 1 and ends the walk.
    if (score < bestscore - xdrop) {
      break;
    }
    // The strict comparison keeps the shortest prefix among prefixes with equal best scores.
    if (score > bestscore) {
      bestscore = score;
      bestend = (Sint)i;
    }
  }
  *best = Xdropbest{bestend + 1, bestend + 1, bestscore};
  return true;
}

}  // namespace

// Passes seedlength 0, so the walk is never rejected and its result is ignored.
void hammingxdropright(Xdropbest *best, const Uchar *useq, Uint ulength, const Uchar *vseq,
                       Uint vlength, Sint xdrop) {
  hammingwalk(best, useq, ulength, vseq, vlength, 1, xdrop, 0);
}

// upos serves as the length, so the backward walk can reach position 0 of useq but no further.
bool hammingxdropleft(Xdropbest *best, const Uchar *useq, Uint upos, const Uchar *vseq,
                      Uint vpos, Sint xdrop, Uint seedlength) {
  return hammingwalk(best, useq + upos - 1, upos, vseq + vpos - 1, vpos, -1, xdrop, seedlength);
}

// stopatsameaddress is set, so a self comparison reaching the same text address stops there. The
// result is false when the text aligned onto itself.
bool editxdropright(Xdropbest *best, const Uchar *useq, Uint ulength, const Uchar *vseq,
                    Uint vlength, Sint xdrop) {
  Greedytrace trace;
  greedyxdrop(&trace, useq, ulength, vseq, vlength, 1, xdrop, true);
  *best = Xdropbest{trace.bestu, trace.bestv, trace.bestscore};
  return !trace.selfaligned;
}

bool editxdropleft(Xdropbest *best, const Uchar *useq, Uint upos, const Uchar *vseq, Uint vpos,
                   Sint xdrop) {
  Greedytrace trace;
  greedyxdrop(&trace, useq + upos - 1, upos, vseq + vpos - 1, vpos, -1, xdrop, true);
  *best = Xdropbest{trace.bestu, trace.bestv, trace.bestscore};
  return !trace.selfaligned;
}

// A negative xdrop selects the hamming walk with X = -xdrop. Otherwise the greedy edit extension
// runs.
bool xdropextendmatch(bool palindromic, bool query, bool rolesswapped, Sint xdrop,
                      const Foundmatch *seed, Sint seedscore, const Multiseq *database,
                      const Multiseq *second, Uint seedlength, Foundmatch *result) {
  const Uchar *useq = database->sequence;
  const Uchar *vseq = palindromic ? second->rcsequence : second->sequence;
  const Uint ulength = database->totallength, vlength = second->totallength;
  const Uint pos1 = seed->position1, pos2 = seed->position2, length = seed->length1;
  // end1 and end2 are the first positions after the seed.
  const Uint end1 = pos1 + length, end2 = pos2 + length;
  Xdropbest left = {0, 0, 0}, right = {0, 0, 0};
  if (xdrop < 0) {
    if (!hammingxdropleft(&left, useq, pos1, vseq, pos2, -xdrop, seedlength)) {
      return false;
    }
    hammingxdropright(&right, useq + end1, ulength - end1, vseq + end2, vlength - end2, -xdrop);
  } else {
    // Whether the text aligned onto itself in an extension of a self match: the slide there
    // would run over identical codes to the next special symbol, and instance 1 would end with
    // instance 2; such a match is dropped without running that slide.
    bool apart = true;
    // The left side is extended only when both seeds have a non-separator symbol before them.
    // Otherwise left stays {0, 0, 0}.
    if (pos1 > 0 && pos2 > 0 && useq[pos1 - 1] != (Uchar)SEPARATOR &&
        vseq[pos2 - 1] != (Uchar)SEPARATOR) {
      // Swapped roles pass the second sequence as the first string. The swap afterwards makes
      // ivalue refer to the database again.
      if (rolesswapped) {
        apart = editxdropleft(&left, vseq, pos2, useq, pos1, xdrop);
        std::swap(left.ivalue, left.jvalue);
      } else {
        apart = editxdropleft(&left, useq, pos1, vseq, pos2, xdrop);
      }
    }
    if (end1 < ulength && end2 < vlength && useq[end1] != (Uchar)SEPARATOR &&
        vseq[end2] != (Uchar)SEPARATOR) {
      if (rolesswapped) {
        // The call comes before && apart, so the right extension runs even after a rejected left
        // one.
        apart = editxdropright(&right, vseq + end2, vlength - end2, useq + end1, ulength - end1,
                               xdrop) && apart;
        std::swap(right.ivalue, right.jvalue);
      } else {
        apart = editxdropright(&right, useq + end1, ulength - end1, vseq + end2, vlength - end2,
                               xdrop) && apart;
      }
    }
    if (!apart) {
      return false;
    }
  }
  // Example: pos1 10, length 5, left.ivalue 3, right.ivalue 2 gives start1 7 and length1 10.
  Uint start1 = pos1 - (Uint)left.ivalue, length1 = length + (Uint)(left.ivalue + right.ivalue);
  Uint start2 = pos2 - (Uint)left.jvalue, length2 = length + (Uint)(left.jvalue + right.jvalue);
  // In a self comparison the instances are ordered by start. The match is dropped when both start
  // alike or the first overlaps and reaches past the end of the second. Example: 5 with length 10
  // against 8 with length 4 overlaps at 14 >= 8 and ends at 15 >= 12, so it is dropped.
  if (!palindromic && !query) {
    if (start2 < start1) {
      std::swap(start1, start2);
      std::swap(length1, length2);
    }
    if (start1 >= start2 ||
        (start1 + length1 - 1 >= start2 && start1 + length1 >= start2 + length2)) {
      return false;
    }
  }
  const Sint score = seedscore + left.score + right.score;
  // Under +2 per match, -1 per mismatch and -2 per gap symbol, a match adds 0 to length1 + length2
  // - score, and every difference adds 3. Example: 10 against 10 with one mismatch scores 17,
  // giving (20 - 17) / 3 = 1.
  const Sint distance = ((Sint)length1 + (Sint)length2 - score) / 3;
  result->position1 = start1;
  result->length1 = length1;
  result->position2 = start2;
  result->length2 = length2;
  // A negative distance marks a hamming match.
  result->distance = xdrop < 0 ? -distance : distance;
  if (query) {
    result->seqnum2 = seed->seqnum2;
    // relpos2 moves by the same amount as start2 moved from position2.
    result->relpos2 = start2 + seed->relpos2 - seed->position2;
  }
  return true;
}
