// Complete matching of query sequences: the driver over the queries, the choice of the matcher,
// the per-query state with its error bound, and the online exact and hamming matchers.
#include <cstdlib>
#include <cstring>

#include "completematch.h"
#include "multiseq.h"
#include "tablebounds.h"
#include "querymatch.h"
#include "suffixruns.h"
#include "virtualtree.h"

namespace {

constexpr Uint COMPLETEFLAGS = FLAGQUERY | FLAGCOMPLETEMATCH;
constexpr Uint COMPLETEPALINDROMICFLAGS = COMPLETEFLAGS | FLAGPALINDROMIC;

bool palindromicpass(const Matchinfo *matchinfo) {
  return matchinfo->direction == DIRECTIONPALINDROMIC;
}

int completeonesequence(void *info, Uint seqnum, const Uchar *start, Uint length) {
  return completematchquery(static_cast<Matchinfo *>(info), seqnum, start, length) == 0 ? 0 : 1;
}

}  // namespace

void initcompletematch(Foundmatch *match, Uint queryseqnum, Uint m, bool palindromic) {
  match->flags = palindromic ? COMPLETEPALINDROMICFLAGS : COMPLETEFLAGS;
  match->position2 = 0;
  match->length2 = m;
  match->seqnum2 = queryseqnum;
  match->relpos2 = 0;
}

void initcomplete(Completematchstate *state, Evalsmallestscore evalsmallest, Uint request,
                  Matchinfo *matchinfo, const Uchar *pattern, Uint queryseqnum, Uint m) {
  state->matchinfo = matchinfo;
  state->patternlength = m;
  state->pattern = pattern;
  state->found = true;
  state->column = nullptr;
  state->scancolumn = nullptr;
  if (request & COMPLETEFORWARD) {
    geteqsforward(state->eqsforward, 256, pattern, m);
    geteqsforward64(state->eqsforward64, 256, pattern, m);
  }
  if (request & COMPLETEREVERSE) {
    geteqsreverse(state->eqsreverse, 256, pattern, m);
    geteqsreverse64(state->eqsreverse64, 256, pattern, m);
  }
  if (request & COMPLETECOLUMNS) {
    state->column = ALLOCSPACE(nullptr, Uint, m + 1);
    state->scancolumn = ALLOCSPACE(nullptr, Uint, m + 1);
  }
  Matchparams *params = &matchinfo->matchparams;
  switch (params->distanceargkind) {
    case QUALIFIEDPERCENTAGE:
      state->maxdist = m * params->distancevalue / 100;
      break;
    case QUALIFIEDBEST: {
      if (evalsmallest == nullptr) {
        fprintf(stderr, "program error: function evalsmallestscore undefined\n");
        exit(EXIT_FAILURE);
      }
      // A count of m or more is no occurrence: within it of the query lies every position
      // (and the empty string), as the indexed search, which refuses such a count, counts it.
      const Uint bound = m * params->distancevalue / 100;
      const Uint smallest = evalsmallest(state, bound);
      if (smallest > bound || smallest >= m) {
        state->found = false;
        state->maxdist = params->distancevalue;
        return;
      }
      params->distancevalue = smallest;
      state->maxdist = smallest;
      break;
    }
    default:
      state->maxdist = params->distancevalue;
      break;
  }
  initcompletematch(&state->match, queryseqnum, m, palindromicpass(matchinfo));
}

void freecompletecolumns(Completematchstate *state) {
  FREESPACE(state->column);
  FREESPACE(state->scancolumn);
}

Sint matchcompletequeries(Virtualtree *virtualtree, Queryinfo *queryinfo, bool rcmode,
                          bool online, const Matchparams *params, int32_t bestmode,
                          bool noevalue, Selectionbundle *selectionbundle,
                          Finalmatchinfo *finalmatchinfo, int32_t direction,
                          Finalmatchhandler finalhandler, Completepluginsearch pluginsearch,
                          void *plugindata, Evaluetable *evaluetable, bool keeptable) {
  Matchinfo matchinfo;
  memset(&matchinfo, 0, sizeof matchinfo);
  initmatchinfo(&matchinfo, virtualtree, queryinfo, params, bestmode, noevalue, false,
                selectionbundle, 0, finalmatchinfo, direction, false, finalhandler, evaluetable,
                keeptable);
  matchinfo.online = online ? 1 : 0;
  matchinfo.pluginsearch = pluginsearch;
  matchinfo.plugindata = plugindata;
  matchinfo.savedvalue = params->distancevalue;
  if (overallsequences(rcmode, queryinfo->querymultiseq, &matchinfo, completeonesequence) != 0) {
    return -2;
  }
  return 0;
}

Sint completethreshold(const Matchparams *params, Uint m) {
  if (params->distancekind == DISTANCENONE || params->distanceargkind == QUALIFIEDBEST) {
    return 0;
  }
  const Uint k = params->distanceargkind == QUALIFIEDPERCENTAGE
                     ? m * params->distancevalue / 100
                     : params->distancevalue;
  if (k > 0 && k >= m) {
    ERRORMSG("threshold=%lu>=%lu=patternlen not allowed", k, m);
    return -1;
  }
  return 0;
}

Sint completematchquery(Matchinfo *matchinfo, Uint queryseqnum, const Uchar *pattern, Uint m) {
  matchinfo->matchparams.distancevalue = matchinfo->savedvalue;
  if (m == 0) {
    return 0;  // an empty query has no occurrence
  }
  if (completethreshold(&matchinfo->matchparams, m) != 0) {
    return -1;
  }
  Sint rval;
  switch (matchinfo->matchparams.distancekind) {
    case DISTANCENONE:
      if (matchinfo->online) {
        rval = onlineexactcomplete(matchinfo, queryseqnum, pattern, m);
      } else if (matchinfo->pluginsearch != nullptr) {
        rval = matchinfo->pluginsearch(matchinfo->plugindata, matchinfo, queryseqnum, pattern, m);
      } else {
        rval = indexexactcomplete(matchinfo, queryseqnum, pattern, m);
      }
      break;
    case DISTANCEHAMMING:
      rval = matchinfo->online ? onlinehammingcomplete(matchinfo, queryseqnum, pattern, m)
                               : approxcomplete(false, matchinfo, queryseqnum, pattern, m);
      break;
    default:
      rval = matchinfo->online ? onlineedistcomplete(matchinfo, queryseqnum, pattern, m)
                               : approxcomplete(true, matchinfo, queryseqnum, pattern, m);
      break;
  }
  return rval == 0 ? 0 : -1;
}

namespace {

// The Boyer-Moore-Horspool scan; stops at the first occurrence when report is false. Returns
// 1 for a found occurrence in that mode, -1 when the handler failed, else 0.
Sint horspool(const Uchar *text, Uint n, const Uchar *pattern, Uint m, Matchinfo *matchinfo,
              Foundmatch *match, bool report) {
  if (m == 0 || n < m) {
    return 0;
  }
  Uint shift[256];
  for (Uint c = 0; c < 256; c++) {
    shift[c] = m;
  }
  for (Uint i = 0; i + 1 < m; i++) {
    if (pattern[i] <= (Uchar)UNDEFSYMBOL) {
      shift[pattern[i]] = m - 1 - i;
    }
  }
  for (Uint s = 0; s <= n - m; s += shift[text[s + m - 1]]) {
    Uint i = m;
    while (i > 0 && text[s + i - 1] <= (Uchar)UNDEFSYMBOL && text[s + i - 1] == pattern[i - 1]) {
      i--;
    }
    if (i == 0) {
      if (!report) {
        return 1;
      }
      match->position1 = s;
      if (matchinfo->finalhandler(matchinfo, match) != 0) {
        return -1;
      }
    }
  }
  return 0;
}

// Mismatches of the window at s against the pattern, counted while they stay below limit;
// limit or more when they reach it; SEPARATOR (as a count) when the window holds a separator.
constexpr Uint WINDOWDROPPED = ~(Uint)0;

Uint windowmismatches(const Uchar *window, const Uchar *pattern, Uint m, Uint limit) {
  Uint count = 0;
  for (Uint j = 0; j < m; j++) {
    if (window[j] == (Uchar)SEPARATOR) {
      return WINDOWDROPPED;
    }
    if (window[j] != pattern[j] && ++count >= limit) {
      return count;
    }
  }
  return count;
}

// Visits the windows of the hamming scan from the last start down to 0, passing each window
// that holds no separator and has fewer than limit() mismatches to found(start, count);
// found returning nonzero stops with that value.
template <typename Limit, typename Found>
Sint hammingwindows(const Uchar *text, Uint n, const Uchar *pattern, Uint m, Limit limit,
                    Found found) {
  if (n < m) {
    return 0;
  }
  Sint s = (Sint)(n - m);
  while (s >= 0) {
    if (text[s] == (Uchar)SEPARATOR) {
      s -= (Sint)m;
      continue;
    }
    const Uint bound = limit();
    const Uint count = windowmismatches(text + s, pattern, m, bound);
    if (count != WINDOWDROPPED && count < bound) {
      const Sint rval = found((Uint)s, count);
      if (rval != 0) {
        return rval;
      }
    }
    s--;
  }
  return 0;
}

}  // namespace

Sint onlineexactcomplete(Matchinfo *matchinfo, Uint queryseqnum, const Uchar *pattern, Uint m) {
  Foundmatch match;
  initcompletematch(&match, queryseqnum, m, palindromicpass(matchinfo));
  match.distance = 0;
  match.length1 = m;
  const Multiseq *multiseq = &matchinfo->virtualtree->multiseq;
  return horspool(multiseq->sequence, multiseq->totallength, pattern, m, matchinfo, &match,
                  true);
}

bool onlineexactexists(const Multiseq *multiseq, const Uchar *pattern, Uint m) {
  return horspool(multiseq->sequence, multiseq->totallength, pattern, m, nullptr, nullptr,
                  false) == 1;
}

Uint onlinehammingsmallest(Completematchstate *state, Uint bound) {
  const Uint m = state->patternlength;
  if (m == 0) {
    return 0;
  }
  const Multiseq *multiseq = &state->matchinfo->virtualtree->multiseq;
  // Windows with exactly bound mismatches count: the running minimum starts above the bound.
  Uint smallest = bound + 1;
  hammingwindows(
      multiseq->sequence, multiseq->totallength, state->pattern, m,
      [&smallest]() { return smallest; },
      [&smallest](Uint, Uint count) -> Sint {
        smallest = count;
        return count == 0 ? 1 : 0;
      });
  return smallest;
}

Sint onlinehammingcomplete(Matchinfo *matchinfo, Uint queryseqnum, const Uchar *pattern,
                           Uint m) {
  Completematchstate state;
  initcomplete(&state, onlinehammingsmallest, 0, matchinfo, pattern, queryseqnum, m);
  if (!state.found) {
    return 0;
  }
  state.match.length1 = m;
  const Multiseq *multiseq = &matchinfo->virtualtree->multiseq;
  const Uint k = state.maxdist;
  return hammingwindows(
      multiseq->sequence, multiseq->totallength, pattern, m, [k]() { return k + 1; },
      [&state, matchinfo](Uint start, Uint count) -> Sint {
        state.match.position1 = start;
        state.match.distance = -(Sint)count;
        return matchinfo->finalhandler(matchinfo, &state.match) != 0 ? -2 : 0;
      });
}

namespace {

// The row of the bucket of the pattern's first prefixlength symbols where the longest prefix of
// the pattern was found (m >= prefixlength), with the bucket's rows [*first, *last]. Returns
// whether the whole pattern was found.
bool exactrow(const Virtualtree *virtualtree, const Uchar *pattern, Uint m, Uint *row,
              Uint *first, Uint *last) {
  const Uint prefixlength = virtualtree->prefixlength;
  const Uint numofchars = numofcharsvirtualtree(virtualtree);
  Uint code = 0;
  for (Uint i = 0; i < prefixlength; i++) {
    if (pattern[i] >= numofchars) {
      return false;  // a special symbol in the prefix never occurs
    }
    code = code * numofchars + pattern[i];
  }
  const Bucketboundaries bucket = bucketat(virtualtree, code);
  if (bucket.first >= bucket.regularend) {
    return false;
  }
  const Queryinterval interval = {bucket.first, bucket.regularend - 1, prefixlength};
  Prefixresult result;
  findmaxprefix(virtualtree, &interval, pattern, m, &result);
  *row = result.row;
  *first = bucket.first;
  *last = bucket.regularend - 1;
  return result.length >= m;
}

// The suffix-array interval [*left, *right] of the suffixes beginning with the pattern
// (m >= prefixlength). Returns whether it is not empty.
bool exactinterval(const Virtualtree *virtualtree, const Uchar *pattern, Uint m, Uint *left,
                   Uint *right) {
  Uint row, first, last;
  if (!exactrow(virtualtree, pattern, m, &row, &first, &last)) {
    return false;
  }
  // The rows beginning with the pattern are consecutive: galloping from the row found, a wide
  // interval costs about as little as a narrow one.
  const Uint skip = virtualtree->prefixlength;
  auto beginswithpattern = [virtualtree, pattern, m, skip](Uint r) {
    return rowbeginswith(virtualtree, r, pattern, m, skip);
  };
  Uint tests = 0;
  *left = runend<-1>(row, first, beginswithpattern, &tests);
  *right = runend<+1>(row, last, beginswithpattern, &tests);
  return true;
}

}  // namespace

Sint indexexactcomplete(Matchinfo *matchinfo, Uint queryseqnum, const Uchar *pattern, Uint m) {
  Virtualtree *virtualtree = matchinfo->virtualtree;
  if (m < virtualtree->prefixlength) {
    ERRORMSG("patternlength=%lu must be >= %lu=prefixlen", m, virtualtree->prefixlength);
    return -2;
  }
  Uint left, right;
  if (!exactinterval(virtualtree, pattern, m, &left, &right)) {
    return 0;
  }
  Foundmatch match;
  initcompletematch(&match, queryseqnum, m, palindromicpass(matchinfo));
  match.distance = 0;
  match.length1 = m;
  for (Uint i = left; i <= right; i++) {
    match.position1 = suffixat(virtualtree, i);
    if (matchinfo->finalhandler(matchinfo, &match) != 0) {
      return -2;
    }
  }
  return 0;
}

Sint exactintervalsearch(Virtualtree *virtualtree, const Uchar *pattern, Uint m,
                         Intervalfunction function, void *info) {
  if (m < virtualtree->prefixlength) {
    ERRORMSG("patternlength=%lu must be >= %lu=prefixlen", m, virtualtree->prefixlength);
    return -1;
  }
  Uint left, right;
  if (!exactinterval(virtualtree, pattern, m, &left, &right)) {
    return 0;
  }
  const Sint rval = function(info, left, right);
  return rval < 0 || rval == 1 ? rval : 0;
}

Sint exactmatchexists(Virtualtree *virtualtree, const Uchar *pattern, Uint m) {
  if (m < virtualtree->prefixlength) {
    ERRORMSG("patternlength=%lu must be >= %lu=prefixlen", m, virtualtree->prefixlength);
    return -1;
  }
  Uint row, first, last;
  return exactrow(virtualtree, pattern, m, &row, &first, &last) ? 1 : 0;
}
