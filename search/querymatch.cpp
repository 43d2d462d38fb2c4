// The query matching driver over all query sequences, the reporters of maximal exact and of
// maximal unique matches, and the containment check of unique-match candidates.
#include <cstdlib>
#include <cstring>

#include "alphabet.h"
#include "extension.h"
#include "multiseq.h"
#include "querymatch.h"
#include "virtualtree.h"

namespace {

// Steps through the lcp values of neighbouring rows in one direction, taking the exact value
// behind a stored 255 only when the current length is 255 or more (then the value matters).
// The first 255 of a direction is found with largelcprecord, the next ones by stepping through
// the large-value table; a 255 whose record the step passes over is looked up with
// largelcprecord, which reports that the table lacks it.
class Lcpstepper {
 public:
  Lcpstepper(Virtualtree *virtualtree, int direction)
      : virtualtree(virtualtree), direction(direction) {}
  // Returns the lcp of row i with row i-1 only as exactly as a match of currentlength needs. A
  // stored byte below 255 is exact. A stored 255 with currentlength below 255 is returned as is,
  // because a value of 255 or more never lowers such a length in lcpintervalmatches.
  Uint value(Uint i, Uint currentlength) {
    const Uint stored = lcpbyteat(virtualtree, i);
    if (stored < 255 || currentlength < 255) {
      return stored;
    }
    // The record from the previous lookup is moved in this stepper's direction until it reaches
    // row i, the end of the table in that direction, or a record past i. Because rows are visited
    // in one direction, records already passed are not rescanned.
    if (large != nullptr) {
      const Largelcpvalue *first = virtualtree->llvtab;
      const Largelcpvalue *last = first + virtualtree->largelcpvalues - 1;
      while (large->idx != i && (direction < 0 ? large != first && large->idx > i
                                               : large != last && large->idx < i)) {
        large += direction;
      }
    }
    // With no record yet, or when the walk stopped on another row, the direct lookup is used, and
    // its record seeds the next walk.
    if (large == nullptr || large->idx != i) {
      large = largelcprecord(virtualtree, i);
    }
    return largelcpat(virtualtree, i, large);
  }

 private:
  Virtualtree *virtualtree;
  int direction;
  // Record of the last resolved 255, null until the first one.
  const Largelcpvalue *large = nullptr;
};

// A database position is left-maximal for a query position with left symbol leftchar.
inline bool leftmaximal(const Uchar *text, Uint position, Uint leftchar) {
  // A left symbol at or above WILDCARD counts as differing from every database symbol, and
  // database position 0 has no left neighbour.
  return position == 0 || leftchar >= WILDCARD || text[position - 1] != leftchar;
}

// Orders candidates by database position, the longer first.
int comparecandidates(const void *a, const void *b) {
  const Mumcandidate *x = static_cast<const Mumcandidate *>(a);
  const Mumcandidate *y = static_cast<const Mumcandidate *>(b);
  if (x->dbposition != y->dbposition) {
    return x->dbposition < y->dbposition ? -1 : 1;
  }
  if (x->length != y->length) {
    return x->length > y->length ? -1 : 1;
  }
  return 0;
}

// Hands one stored candidate to queryreporter and passes its return code back.
Sint reportcandidate(Querymatchcontext *context, Queryreporter queryreporter,
                     const Mumcandidate *candidate) {
  return queryreporter(context->matchinfo, candidate->length, candidate->dbposition,
                       candidate->queryseqnum, candidate->relpos);
}

}  // namespace

// Reports every left-maximal database position among rows lowrow..highrow whose suffix shares at
// least searchlength symbols with the query suffix, starting from row, which holds the longest
// match of length symbols. On each side the match length is the running minimum of the lcp values
// passed, capped by length. For example, with length 30, lcps 25, 40, 12 going up and searchlength
// 20, rows get 30, 25, 25, and the walk stops at 12.
Sint lcpintervalmatches(Uint length, Uint row, Uint leftchar, Uint lowrow, Uint highrow,
                        Querymatchcontext *context, const Uchar *seqstart,
                        const Uchar *querypos, Uint seqnum) {
  Virtualtree *virtualtree = context->virtualtree;
  const Uchar *text = virtualtree->multiseq.sequence;
  const Uint searchlength = context->searchlength;
  const Uint relpos = (Uint)(querypos - seqstart);
  Lcpstepper leftward(virtualtree, -1);
  Uint j = row, current = length;
  while (true) {
    const Uint position = suffixat(virtualtree, j);
    if (leftmaximal(text, position, leftchar) &&
        processquerymatch(context->matchinfo, current, position, seqnum, relpos) != 0) {
      return -1;
    }
    // lowrow is tested before the lcp of j is read, since that value links j with the row above
    // it.
    if (j == lowrow) {
      break;
    }
    const Uint v = leftward.value(j, current);
    if (v < searchlength) {
      break;
    }
    if (v < current) {
      current = v;
    }
    j--;
  }
  Lcpstepper rightward(virtualtree, 1);
  current = length;
  // Row itself is already reported, so this side starts with the lcp between row and row+1 and
  // again starts from length.
  for (Uint i = row + 1; i <= highrow; i++) {
    const Uint v = rightward.value(i, current);
    if (v < searchlength) {
      break;
    }
    if (v < current) {
      current = v;
    }
    const Uint position = suffixat(virtualtree, i);
    if (leftmaximal(text, position, leftchar) &&
        processquerymatch(context->matchinfo, current, position, seqnum, relpos) != 0) {
      return -1;
    }
  }
  return 0;
}

// Keeps the match of length symbols at row only if it is unique in the index. No neighbouring row
// inside lowrow..highrow may share length symbols with it, and its database position must be
// left-maximal.
Sint mumcandidate(Uint length, Uint row, Uint leftchar, Uint lowrow, Uint highrow,
                  Querymatchcontext *context, const Uchar *seqstart, const Uchar *querypos,
                  Uint seqnum) {
  Virtualtree *virtualtree = context->virtualtree;
  if (row > lowrow && truelcp(virtualtree, row) >= length) {
    return 0;
  }
  if (row + 1 <= highrow && truelcp(virtualtree, row + 1) >= length) {
    return 0;
  }
  const Uint position = suffixat(virtualtree, row);
  if (!leftmaximal(virtualtree->multiseq.sequence, position, leftchar)) {
    return 0;
  }
  const Uint relpos = (Uint)(querypos - seqstart);
  // In candidate mode such a match is reported at once. Otherwise it is stored, and after all
  // queries reportnoncontainedintervals drops those inside other candidates.
  if (context->candidatemode) {
    return processquerymatch(context->matchinfo, length, position, seqnum, relpos) != 0 ? -1
                                                                                         : 0;
  }
  ArrayMumcandidate *candidates = &context->candidates;
  // The array grows by MUMCANDIDATESTEP entries when full. It starts with no items, because the
  // driver zeroes the context.
  if (candidates->used == candidates->allocated) {
    candidates->allocated += MUMCANDIDATESTEP;
    candidates->items = ALLOCSPACE(candidates->items, Mumcandidate, candidates->allocated);
  }
  candidates->items[candidates->used++] = Mumcandidate{length, position, seqnum, relpos};
  return 0;
}

// Sorts the candidates by database position, longer first, and reports each one whose database
// interval does not lie within that of an earlier candidate. Two candidates with the same interval
// are both left out.
Sint reportnoncontainedintervals(Querymatchcontext *context, Queryreporter queryreporter,
                                 ArrayMumcandidate *candidates) {
  if (candidates->used == 0) {
    return 0;
  }
  Mumcandidate *items = candidates->items;
  qsort(items, candidates->used, sizeof *items, comparecandidates);
  // maxend is the last database position covered so far. The first candidate in this order can
  // never be contained.
  Uint maxend = items[0].dbposition + items[0].length - 1;
  bool previousdropped = false;
  // Example: candidates (10,5), (12,3) and (20,4) end at 14, 14 and 23. At k=1 the end equals
  // maxend with another start, so item 0 is reported and item 1 is dropped. At k=2 maxend becomes
  // 23, and the dropped item 1 is not reported. Item 2 is reported after the loop.
  for (Uint k = 1; k < candidates->used; k++) {
    const Uint end = items[k].dbposition + items[k].length - 1;
    bool dropped;
    bool reportprevious;
    // Item k decides whether item k-1 is reported. A kept item k-1 is the one that set maxend, so
    // an equal end with an equal start means the same interval twice.
    if (end < maxend) {
      dropped = true;
      reportprevious = !previousdropped;
    } else if (end == maxend) {
      dropped = true;
      if (previousdropped) {
        reportprevious = false;
      } else if (items[k].dbposition == items[k - 1].dbposition) {
        // The same database interval twice: the match is not unique in the queries.
        previousdropped = true;
        reportprevious = false;
      } else {
        reportprevious = true;
      }
    } else {
      // An interval ending beyond maxend is kept even when it overlaps earlier ones.
      maxend = end;
      dropped = false;
      reportprevious = !previousdropped;
    }
    if (reportprevious && reportcandidate(context, queryreporter, &items[k - 1]) != 0) {
      return -1;
    }
    previousdropped = dropped;
  }
  // The last candidate has no successor to decide for it, so it is reported here unless it was
  // dropped.
  if (!previousdropped &&
      reportcandidate(context, queryreporter, &items[candidates->used - 1]) != 0) {
    return -1;
  }
  return 0;
}

// Rejects parameters the search cannot use. speedup indexes the six-entry speedupfunctions table,
// searchlength must cover the bucket prefix, and the alphabet must not be empty.
Sint checkquerysearch(Uint speedup, Uint searchlength, Uint prefixlength, Uint mapsize) {
  if (speedup > 5) {
    ERRORMSG("illegal speedup value %lu", speedup);
    return -1;
  }
  if (searchlength < prefixlength) {
    ERRORMSG("searchlength=%lu must be >= %lu=prefixlen", searchlength, prefixlength);
    return -1;
  }
  if (mapsize == 0) {
    ERRORMSG("alphabet size must not be 0");
    return -1;
  }
  return 0;
}

// Sets up the match info and the search context, then runs the chosen speed-up level over each
// query sequence. For unique matches outside candidate mode, it then reports the candidates that
// are not contained in others. It returns -1 when the match info cannot be set up and -3 when the
// stored matches cannot be handed over. It returns -2 for bad parameters, a failed sequence range,
// a failed scan or a failed candidate report.
Sint findquerymatchesdriver(bool mum, bool candidates, bool reverse, Virtualtree *virtualtree,
                            Uint indexedseqnum, const Matchparams *params,
                            Queryinfo *queryinfo, int32_t bestmode, bool noevalue,
                            bool selfviaquery, Selectionbundle *selectionbundle,
                            Matchreporter reporter, Finalmatchinfo *finalmatchinfo,
                            int32_t direction, bool rolesswapped,
                            Finalmatchhandler finalhandler, Evaluetable *evaluetable,
                            bool keeptable, Showverbose showverbose) {
  Matchinfo matchinfo;
  memset(&matchinfo, 0, sizeof matchinfo);
  if (initmatchinfo(&matchinfo, virtualtree, queryinfo, params, bestmode, noevalue,
                    selfviaquery, selectionbundle, indexedseqnum, finalmatchinfo, direction,
                    rolesswapped, finalhandler, evaluetable, keeptable) != 0) {
    return -1;
  }
  const Matchstoresowner stores(&matchinfo);
  if (checkquerysearch(params->speedup, params->searchlength, virtualtree->prefixlength,
                       virtualtree->alpha.mapsize) != 0) {
    return -2;
  }
  Querymatchcontext context;
  // Zeroing leaves the candidate array with no items and nothing allocated.
  memset(&context, 0, sizeof context);
  context.virtualtree = virtualtree;
  context.searchlength = params->searchlength;
  context.matchinfo = &matchinfo;
  context.reporter = reporter;
  context.candidatemode = candidates;
  context.showverbose = showverbose;
  // The bucket codes are numbers in the base of the regular symbols the index was sorted with.
  context.numofchars = numofcharsvirtualtree(virtualtree);
  // Holds numofchars+1 entries filled for prefixlength, which the levels use to roll a bucket code
  // from one window to the next.
  context.firstcodemultiples = ALLOCSPACE(nullptr, Uint, context.numofchars + 1);
  firstcodemultiples(context.firstcodemultiples, context.numofchars,
                     virtualtree->prefixlength);
  const Multiseq *query = queryinfo->querymultiseq;
  const Uchar *codes = reverse ? query->rcsequence : query->sequence;
  // The index is within the table only because checkquerysearch has limited speedup to 0..5.
  const Speedupfunction level = speedupfunctions[params->speedup];
  Sint retcode = 0;
  // An index whose symbols are all wildcards (a symbol map of a wildcard line only) has no
  // bucket table, and no position can match it. When no match can reach the minimal length no
  // seed needs to be found, unless level 3 writes each of its steps.
  constexpr Uint TRACEDSPEEDUP = 3;
  const bool traced = showverbose != nullptr && params->speedup == TRACEDSPEEDUP;
  const Uint numofsequences =
      context.numofchars == 0 || (!traced && minimallengthunreachable(&matchinfo))
          ? 0
          : query->numofsequences;
  // With zero sequences the loop is skipped, but the candidate report and handover below still
  // run.
  for (Uint seqnum = 0; seqnum < numofsequences && retcode == 0; seqnum++) {
    Uint firstpos, lastpos;
    if (getsequencerange(&firstpos, &lastpos, query, seqnum) != 0) {
      retcode = -2;
      break;
    }
    // An empty range, where lastpos+1 is below firstpos, gives length 0 instead of wrapping
    // around.
    const Uint length = lastpos + 1 >= firstpos ? lastpos + 1 - firstpos : 0;
    // The true argument is the level's shortcut flag.
    if (level(virtualtree, context.firstcodemultiples, params->searchlength, reporter, true,
              seqnum, codes + firstpos, length, &context) != 0) {
      retcode = -2;
    }
  }
  FREESPACE(context.firstcodemultiples);
  // Candidates were collected only when mum is set and candidate mode is off. They are reported
  // through processquerymatch once all sequences are scanned.
  if (retcode == 0 && mum && !candidates &&
      reportnoncontainedintervals(&context, processquerymatch, &context.candidates) != 0) {
    retcode = -2;
  }
  FREESPACE(context.candidates.items);
  // Stored matches are handed over only for BESTMODEALLMAX with a distance kind, and only when
  // every earlier step succeeded.
  if (retcode == 0 && bestmode == BESTMODEALLMAX && params->distancekind != DISTANCENONE &&
      handoverstoredmatches(&matchinfo) != 0) {
    retcode = -3;
  }
  return retcode;
}

Sint findquerymatches(Virtualtree *virtualtree, Uint indexedseqnum, Queryinfo *queryinfo,
                      bool mum, bool candidates, bool reverse, const Matchparams *params,
                      int32_t bestmode, bool noevalue, bool selfviaquery,
                      Selectionbundle *selectionbundle, Finalmatchinfo *finalmatchinfo,
                      int32_t direction, bool rolesswapped, Finalmatchhandler finalhandler,
                      Evaluetable *evaluetable, bool keeptable, Showverbose showverbose) {
  // Unique matches go through mumcandidate and all maximal matches through lcpintervalmatches. Any
  // nonzero driver result becomes -1.
  const Matchreporter reporter = mum ? mumcandidate : lcpintervalmatches;
  if (findquerymatchesdriver(mum, candidates, reverse, virtualtree, indexedseqnum, params,
                             queryinfo, bestmode, noevalue, selfviaquery, selectionbundle,
                             reporter, finalmatchinfo, direction, rolesswapped, finalhandler,
                             evaluetable, keeptable, showverbose) != 0) {
    return -1;
  }
  return 0;
}
