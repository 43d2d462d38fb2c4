// Online edit-distance complete matching: a backward scan of the index text that finds the
// starts of approximate occurrences, the end recovery that gives each its length and distance,
// the grouping of hits at adjacent starts (remred), and the best-mode evaluation.
#include "completematch.h"
#include "multiseq.h"
#include "virtualtree.h"

namespace {

// The hits of a scan, reported at once or, with remred, grouped: a hit at the start just
// before the kept one joins its group and replaces it only with a strictly smaller score.
struct Hitgroups {
  Completematchstate *state;
  bool remred;
  bool open = false;
  Uint keptposition = 0, keptscore = 0;

  Sint report(Uint position) {
    const Uint n = state->matchinfo->virtualtree->multiseq.totallength;
    const Uint window = state->patternlength + state->maxdist;
    return reportedistcomplete(state, position, n - position < window ? n - position : window);
  }
  Sint hit(Uint position, Uint score) {
    if (!remred) {
      return report(position);
    }
    if (open && position + 1 == keptposition) {
      if (score < keptscore) {
        keptposition = position;
        keptscore = score;
      }
      return 0;
    }
    if (open && report(keptposition) != 0) {
      return -1;
    }
    open = true;
    keptposition = position;
    keptscore = score;
    return 0;
  }
  Sint finish(void) { return open ? report(keptposition) : 0; }
};

// The bit-vector scan of the whole text from its end; hits are scores <= k.
template <typename Word>
Sint bitvectorscan(const Word *reversetable, Hitgroups *groups) {
  Completematchstate *state = groups->state;
  const Multiseq *multiseq = &state->matchinfo->virtualtree->multiseq;
  const Uchar *text = multiseq->sequence;
  Bitvscan<Word> scan;
  scan.init(reversetable, state->patternlength);
  for (Uint r = multiseq->totallength; r-- > 0;) {
    if (text[r] == (Uchar)SEPARATOR) {
      scan.reset();
    } else if (scan.step(text[r]) <= state->maxdist && groups->hit(r, scan.score) != 0) {
      return -1;
    }
  }
  return groups->finish();
}

// The column scan of the whole text from its end for patterns of any length.
Sint columnscan(Hitgroups *groups) {
  Completematchstate *state = groups->state;
  const Multiseq *multiseq = &state->matchinfo->virtualtree->multiseq;
  const Uchar *text = multiseq->sequence;
  Columnscan scan;
  scan.init(state->scancolumn, state->pattern, state->patternlength, state->maxdist);
  for (Uint r = multiseq->totallength; r-- > 0;) {
    if (text[r] == (Uchar)SEPARATOR) {
      scan.reset();
    } else if (scan.step(text[r]) &&
               groups->hit(r, state->scancolumn[state->patternlength]) != 0) {
      return -1;
    }
  }
  return groups->finish();
}

}  // namespace

Sint reportedistcomplete(void *info, Uint start, Uint windowlength) {
  Completematchstate *state = static_cast<Completematchstate *>(info);
  Matchinfo *matchinfo = state->matchinfo;
  const Multiseq *multiseq = &matchinfo->virtualtree->multiseq;
  const Uint m = state->patternlength;
  const Uint rest = multiseq->totallength - start;
  const Uint window = windowlength < rest ? windowlength : rest;
  const Uchar *text = multiseq->sequence + start;
  Bestprefix best;
  if (m <= 32) {
    bestprefixdist32(&best, state->eqsforward, m, text, window);
  } else if (m <= 64) {
    bestprefixdist64(&best, state->eqsforward64, m, text, window);
  } else {
    bestprefixdistdp(&best, state->column, state->pattern, m, text, window);
  }
  state->match.position1 = start;
  state->match.length1 = best.length;
  state->match.distance = (Sint)best.distance;
  return matchinfo->finalhandler(matchinfo, &state->match) != 0 ? -1 : 0;
}

Uint onlineedistsmallest(Completematchstate *state, Uint bound) {
  const Multiseq *multiseq = &state->matchinfo->virtualtree->multiseq;
  const Uint m = state->patternlength;
  if (onlineexactexists(multiseq, state->pattern, m)) {
    return 0;
  }
  const Uchar *text = multiseq->sequence;
  if (m <= 32) {
    Bitvscan<uint32_t> scan;
    scan.init(state->eqsreverse, m);
    Uint smallest = m;
    for (Uint r = multiseq->totallength; r-- > 0 && smallest > 1;) {
      if (text[r] == (Uchar)SEPARATOR) {
        scan.reset();
      } else if (scan.step(text[r]) < smallest) {
        smallest = scan.score;
      }
    }
    return smallest <= bound ? smallest : bound + 1;
  }
  // The cut-off follows the smallest score accepted so far, so that the scan gets cheaper.
  Columnscan scan;
  scan.init(state->scancolumn, state->pattern, m, bound);
  Uint accepted = bound + 1;
  for (Uint r = multiseq->totallength; r-- > 0;) {
    if (text[r] == (Uchar)SEPARATOR) {
      scan.reset();
    } else if (scan.step(text[r])) {
      accepted = state->scancolumn[m];
      if (accepted <= 1) {
        break;
      }
      scan.lowerbound(accepted);
    }
  }
  return accepted;
}

Sint onlineedistcomplete(Matchinfo *matchinfo, Uint queryseqnum, const Uchar *pattern, Uint m) {
  Completematchstate state;
  Hitgroups groups;
  groups.state = &state;
  groups.remred = matchinfo->matchparams.remred != 0;
  Sint rval = 0;
  if (m <= 64) {
    initcomplete(&state, onlineedistsmallest,
                 COMPLETEFORWARD | COMPLETEREVERSE | (m > 32 ? COMPLETECOLUMNS : 0), matchinfo,
                 pattern, queryseqnum, m);
    if (state.found) {
      rval = (m <= 32 ? bitvectorscan(state.eqsreverse, &groups)
                      : bitvectorscan(state.eqsreverse64, &groups)) != 0
                 ? -4
                 : 0;
    }
  } else {
    initcomplete(&state, onlineedistsmallest, COMPLETECOLUMNS, matchinfo, pattern, queryseqnum,
                 m);
    if (state.found) {
      rval = columnscan(&groups) != 0 ? -2 : 0;
    }
  }
  freecompletecolumns(&state);
  return rval;
}
