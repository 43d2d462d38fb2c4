// The search context of a matcher run, the reporters that turn found pairs and query matches
// into found-match records, and the self-comparison driver.
#include <algorithm>
#include <cstring>

#include "boundedgaps.h"
#include "extension.h"
#include "matchinfo.h"
#include "multiseq.h"
#include "virtualtree.h"

Sint initmatchinfo(Matchinfo *matchinfo, Virtualtree *virtualtree, Queryinfo *queryinfo,
                   const Matchparams *params, int32_t bestmode, bool noevalue,
                   bool selfviaquery, Selectionbundle *selectionbundle, Uint indexedseqnum,
                   Finalmatchinfo *finalmatchinfo, int32_t direction, bool rolesswapped,
                   Finalmatchhandler finalhandler, Evaluetable *evaluetable, bool keeptable) {
  matchinfo->matchcounter = 0;
  matchinfo->indexedseqnum = indexedseqnum;
  matchinfo->transnum = params->transnum;
  matchinfo->virtualtree = virtualtree;
  matchinfo->queryinfo = queryinfo;
  if (bestmode == BESTMODEALLMAX && params->distancekind != DISTANCENONE) {
    matchinfo->storedmatches = ArrayFoundmatch{nullptr, 0, 0, nullptr, 0};
    matchinfo->seedmatches = ArrayFoundmatch{nullptr, 0, 0, nullptr, 0};
  }
  matchinfo->reportedmatches = ArrayFoundmatch{nullptr, 0, 0, nullptr, 0};
  matchinfo->matchparams = *params;
  matchinfo->bestmode = bestmode;
  matchinfo->selectionbundle = selectionbundle;
  matchinfo->selfviaquery = selfviaquery ? 1 : 0;
  matchinfo->noevalue = noevalue ? 1 : 0;
  matchinfo->keeptable = keeptable ? 1 : 0;
  matchinfo->rolesswapped = rolesswapped ? 1 : 0;
  matchinfo->direction = direction;
  matchinfo->finalmatchinfo = finalmatchinfo;
  matchinfo->finalhandler = finalhandler;
  matchinfo->evaluetable = evaluetable;
  return 0;
}

namespace {

// The length of the longest sequence of the store; its total length where a sequence range
// cannot be told, so that the value never falls short of an instance.
Uint longestsequence(const Multiseq *multiseq) {
  Uint longest = 0;
  for (Uint seqnum = 0; seqnum < multiseq->numofsequences; seqnum++) {
    Uint first, last;
    if (getsequencerange(&first, &last, multiseq, seqnum) != 0) {
      return multiseq->totallength;
    }
    longest = std::max(longest, last + 1 - first);
  }
  return longest;
}

}  // namespace

bool minimallengthunreachable(const Matchinfo *matchinfo) {
  const Uint minimallength = matchinfo->matchparams.minimallength;
  if (minimallength == 0 || matchinfo->selectionbundle != nullptr) {
    return false;
  }
  // A translated instance is written with up to three times its length in the index (the DNA it
  // comes from): scale x longest < minimallength.
  const Uint scale = matchinfo->transnum != 0 ? 3 : 1;
  auto unreachable = [minimallength, scale](const Multiseq *multiseq) {
    return longestsequence(multiseq) <= (minimallength - 1) / scale;
  };
  const Queryinfo *queryinfo = matchinfo->queryinfo;
  return unreachable(&matchinfo->virtualtree->multiseq) ||
         (queryinfo != nullptr && queryinfo->querymultiseq != nullptr &&
          unreachable(queryinfo->querymultiseq));
}

namespace {

// Hands a seed of the given flags and second-sequence count on: extended by X-drop, as it is
// (exact matches), or extended to matches with a distance (the best extension of the seed to the
// final handler, or with -allmax every extension into the run's store of matches no other
// contains). Returns 0, handlerfailure when the handler refuses the exact match, -1 when the
// extension failed, storefailure when moving the seed's extensions into the run's store failed,
// -3 when the handler refuses an X-drop extension.
Sint handonseed(Matchinfo *matchinfo, Foundmatch *match, bool selfmatch, Uint numofseqs,
                Sint handlerfailure, Sint storefailure) {
  const Sint xdrop = matchinfo->matchparams.xdrop;
  if (xdrop != 0) {
    Foundmatch extended = *match;
    extended.flags |= (Uint)(xdrop < 0 ? -xdrop : xdrop);
    extended.seqnum2 = numofseqs;
    const Multiseq *database = &matchinfo->virtualtree->multiseq;
    const Multiseq *second = selfmatch ? database : matchinfo->queryinfo->querymultiseq;
    if (xdropextendmatch(!selfmatch && matchinfo->direction == DIRECTIONPALINDROMIC, !selfmatch,
                         matchinfo->rolesswapped != 0, xdrop, match, 2 * (Sint)match->length1,
                         database, second, matchinfo->matchparams.searchlength, &extended) &&
        reportextensiononce(matchinfo, &extended) != 0) {
      return -3;
    }
    return 0;
  }
  if (matchinfo->matchparams.distancekind == DISTANCENONE) {
    if (matchinfo->finalhandler(matchinfo, match) != 0) {
      return handlerfailure;
    }
    return 0;
  }
  Foundmatch extended = *match;
  extended.distance = 0;
  extended.seqnum2 = numofseqs;
  if (matchinfo->bestmode != BESTMODEALLMAX) {
    return extendmatch(selfmatch, matchinfo, match, &extended, matchinfo, false) != 0 ? -1 : 0;
  }
  emptystoredmatches(&matchinfo->seedmatches);
  if (extendmatch(selfmatch, matchinfo, match, &extended, &matchinfo->seedmatches, true) != 0) {
    return -1;
  }
  if (overallstoredmatches(&matchinfo->storedmatches, addnoncontainedmatch,
                           &matchinfo->seedmatches) != 0) {
    return storefailure;
  }
  return 0;
}

}  // namespace

Sint storeselfmatch(void *info, Uint length, Uint position1, Uint position2) {
  Matchinfo *matchinfo = static_cast<Matchinfo *>(info);
  Uint left = position1, right = position2;
  if (left > right) {
    left = position2;
    right = position1;
  }
  const Multiseq *multiseq = &matchinfo->virtualtree->multiseq;
  if (multiseq->numofqueryfiles > 0) {
    if (!(left < matchinfo->databaselength && matchinfo->databaselength < right)) {
      return 0;
    }
  }
  Foundmatch match;
  match.flags = 0;
  match.distance = 0;
  match.position1 = left;
  match.length1 = length;
  match.position2 = right;
  match.length2 = length;
  match.seqnum2 = multiseq->numofsequences;
  match.relpos2 = 0;
  return handonseed(matchinfo, &match, true, multiseq->numofsequences, -1, -2);
}

Sint processquerymatch(Matchinfo *matchinfo, Uint length, Uint dbposition, Uint queryseqnum,
                       Uint relpos) {
  const Multiseq *querymultiseq = matchinfo->queryinfo->querymultiseq;
  Uint firstpos, lastpos;
  if (getsequencerange(&firstpos, &lastpos, querymultiseq, queryseqnum) != 0) {
    return -1;
  }
  Foundmatch match;
  match.flags = (matchinfo->selfviaquery ? FLAGSELFPALINDROMIC : FLAGQUERY) |
                (matchinfo->direction == DIRECTIONPALINDROMIC ? FLAGPALINDROMIC : 0);
  match.distance = 0;
  match.position1 = dbposition;
  match.length1 = length;
  match.position2 = firstpos + relpos;
  match.length2 = length;
  match.seqnum2 = queryseqnum;
  match.relpos2 = relpos;
  return handonseed(matchinfo, &match, false, querymultiseq->numofsequences, -2, -3);
}

Sint checkselfmatches(Uint kind, const Virtualtree *virtualtree) {
  const Multiseq *multiseq = &virtualtree->multiseq;
  if (multiseq->totallength <= 1) {
    ERRORMSG("repeat search requires a sequence of length >= 2");
    return -1;
  }
  if (kind == SELFMUM && multiseq->numofqueryfiles == 0) {
    ERRORMSG("search for maximal unique matches requires at least one query file");
    return -2;
  }
  if (kind == SELFSUPERMAX && multiseq->numofqueryfiles > 0) {
    ERRORMSG("supermaximal repeat search does not allow query files in index");
    return -2;
  }
  if (kind == SELFMAXPAIRS && checkmaxpairalphabet(virtualtree) != 0) {
    return -3;
  }
  return 0;
}

Sint findselfmatches(Uint kind, Virtualtree *virtualtree, const Matchparams *params,
                     int32_t bestmode, bool noevalue, bool selfviaquery,
                     Selectionbundle *selectionbundle, Finalmatchinfo *finalmatchinfo,
                     int32_t direction, Finalmatchhandler finalhandler,
                     Evaluetable *evaluetable, bool keeptable) {
  Matchinfo matchinfo;
  memset(&matchinfo, 0, sizeof matchinfo);
  if (initmatchinfo(&matchinfo, virtualtree, nullptr, params, bestmode, noevalue, selfviaquery,
                    selectionbundle, 0, finalmatchinfo, direction, false, finalhandler,
                    evaluetable, keeptable) != 0) {
    return -1;
  }
  const Matchstoresowner stores(&matchinfo);
  const Sint refused = checkselfmatches(kind, virtualtree);
  if (refused != 0) {
    return refused == -3 ? -4 : refused - 1;
  }
  const Multiseq *multiseq = &virtualtree->multiseq;
  if (multiseq->numofqueryfiles > 0) {
    matchinfo.databaselength = getdatabaselength(multiseq);
  }
  // When no match can reach the minimal length, the walk looks for repeats longer than any
  // sequence, of which there are none (no repeat passes a separator): no seed is extended, and
  // the search keeps every check it makes of the index.
  Uint searchlength = matchinfo.matchparams.searchlength;
  if (minimallengthunreachable(&matchinfo)) {
    searchlength = std::max(searchlength, longestsequence(multiseq) + 1);
  }
  Sint retcode;
  switch (kind) {
    case SELFSUPERMAX:
      retcode = findsupermax(virtualtree, searchlength, &matchinfo.matchparams.gapbounds,
                             &matchinfo, storeselfmatch);
      break;
    case SELFMAXPAIRS:
      retcode = findmaxpairs(virtualtree, searchlength, &matchinfo, storeselfmatch);
      break;
    case SELFMUM:
      retcode = findmumself(virtualtree, searchlength, &matchinfo, storeselfmatch);
      break;
    case SELFBOUNDEDGAPS:
      retcode = findboundedgappairs(virtualtree, searchlength, &matchinfo.matchparams.gapbounds,
                                    &matchinfo, storeselfmatch);
      break;
    default:
      NOTSUPPOSED;
  }
  if (retcode != 0) {
    return -4;
  }
  if (bestmode == BESTMODEALLMAX && matchinfo.matchparams.distancekind != DISTANCENONE &&
      handoverstoredmatches(&matchinfo) != 0) {
    return -5;
  }
  return 0;
}
