// Extension of exact seeds into matches with at most k mismatches or differences, the store of
// matches that no other contains, and the dispatcher the self comparison and the query matching
// call for every seed.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "evalues.h"
#include "extension.h"
#include "multiseq.h"
#include "redblack.h"
#include "virtualtree.h"

namespace {

// ---------------------------------------------------------------- candidates of one seed

// Where the extensions of one seed go: every one to the store function (all mode), or the best
// one to the final handler when the seed is done (best mode).
struct Candidatesink {
  void *target;
  Storematchfunction store;
  Finalmatchhandler finalhandler;
  Evaluetable *evaluetable;
  bool havebest;
  Foundmatch best;
  double bestevalue;
  double bestidentity;
  Uint bestlength;
};

void initcandidatesink(Candidatesink *sink, void *target, Storematchfunction store,
                       Finalmatchhandler finalhandler, Evaluetable *evaluetable) {
  sink->target = target;
  sink->store = store;
  sink->finalhandler = finalhandler;
  sink->evaluetable = evaluetable;
  sink->havebest = false;
}

// One extension of the given length (length1 for hamming, the longer instance for edit).
// Returns 0, or -1 when the store function fails.
Sint offercandidate(Candidatesink *sink, Foundmatch *match, Uint length) {
  if (sink->store != nullptr) {
    return sink->store(sink->target, match) != 0 ? -1 : 0;
  }
  const Sint absdistance = match->distance < 0 ? -match->distance : match->distance;
  const double evalue = sink->evaluetable != nullptr
                            ? computeevalue(sink->evaluetable, 1.0, match->distance, length)
                            : 0.0;
  const double identity = (1.0 - (double)absdistance / (double)length) * 100.0;
  bool better = !sink->havebest;
  if (!better) {
    if (sink->evaluetable != nullptr && evalue < sink->bestevalue) {
      better = true;
    } else if (sink->evaluetable == nullptr || evalue == sink->bestevalue) {
      better = identity > sink->bestidentity ||
               (identity == sink->bestidentity && length >= sink->bestlength);
    }
  }
  if (better) {
    sink->havebest = true;
    sink->best = *match;
    sink->bestevalue = evalue;
    sink->bestidentity = identity;
    sink->bestlength = length;
  }
  return 0;
}

// Hands the best extension to the final handler (best mode). Returns 0 or -1.
Sint finishcandidates(Candidatesink *sink) {
  if (sink->store == nullptr && sink->havebest &&
      sink->finalhandler(static_cast<Matchinfo *>(sink->target), &sink->best) != 0) {
    return -1;
  }
  return 0;
}

// The codes instance 2 is read from.
const Uchar *secondcodes(bool palindromic, const Multiseq *second) {
  return palindromic ? second->rcsequence : second->sequence;
}

// Symbols still needed beyond the seed to reach the minimal length.
Uint missinglength(Uint minimallength, Uint seedlength) {
  return seedlength < minimallength ? minimallength - seedlength : 0;
}

// ---------------------------------------------------------------- the ordered store

inline Uint slotofkey(const void *key) { return (Uint)(uintptr_t)key - 1; }
inline void *keyofslot(Uint slot) { return (void *)(uintptr_t)(slot + 1); }

// Orders the slots of a store by the position1 of their match, then by slot.
int compareslots(const void *key1, const void *key2, void *info) {
  const ArrayFoundmatch *store = static_cast<const ArrayFoundmatch *>(info);
  const Uint slot1 = slotofkey(key1), slot2 = slotofkey(key2);
  const Uint p1 = store->items[slot1].position1, p2 = store->items[slot2].position1;
  if (p1 != p2) {
    return p1 < p2 ? -1 : 1;
  }
  return slot1 < slot2 ? -1 : (slot1 > slot2 ? 1 : 0);
}

// A -- B: both instances of b lie within those of a.
bool containsmatch(const Foundmatch *a, const Foundmatch *b) {
  return a->position1 <= b->position1 &&
         b->position1 + b->length1 <= a->position1 + a->length1 &&
         a->position2 <= b->position2 && b->position2 + b->length2 <= a->position2 + a->length2;
}

// The same match: flags, distance, both positions and both lengths equal (seqnum2 and relpos2
// follow from position2).
bool samematch(const Foundmatch *a, const Foundmatch *b) {
  return a->flags == b->flags && a->distance == b->distance && a->position1 == b->position1 &&
         a->length1 == b->length1 && a->position2 == b->position2 && a->length2 == b->length2;
}

// A walk over the stored matches whose position1 lies in [low, high].
struct Rangewalk {
  ArrayFoundmatch *store;
  const Foundmatch *match;
  Uint low;
  Uint high;
  Uint *slots;  // contained slots collected (accounted), or NULL
  Uint slotsallocated;
  Uint slotsused;
};

bool lowertest(const void *key, void *info) {
  const Rangewalk *walk = static_cast<const Rangewalk *>(info);
  return walk->store->items[slotofkey(key)].position1 >= walk->low;
}

bool uppertest(const void *key, void *info) {
  const Rangewalk *walk = static_cast<const Rangewalk *>(info);
  return walk->store->items[slotofkey(key)].position1 <= walk->high;
}

// Stops the walk at a stored match containing the new one.
int findcontaining(const void *key, Redblackvisit, Uint, void *info) {
  const Rangewalk *walk = static_cast<const Rangewalk *>(info);
  return containsmatch(&walk->store->items[slotofkey(key)], walk->match) ? 1 : 0;
}

// Stops the walk at a stored match equal to the new one.
int findsame(const void *key, Redblackvisit, Uint, void *info) {
  const Rangewalk *walk = static_cast<const Rangewalk *>(info);
  return samematch(&walk->store->items[slotofkey(key)], walk->match) ? 1 : 0;
}

// Collects the stored matches the new one contains.
int collectcontained(const void *key, Redblackvisit, Uint, void *info) {
  Rangewalk *walk = static_cast<Rangewalk *>(info);
  const Uint slot = slotofkey(key);
  if (containsmatch(walk->match, &walk->store->items[slot])) {
    if (walk->slotsused == walk->slotsallocated) {
      walk->slotsallocated += 16;
      walk->slots = ALLOCSPACE(walk->slots, Uint, walk->slotsallocated);
    }
    walk->slots[walk->slotsused++] = slot;
  }
  return 0;
}

void insertslot(ArrayFoundmatch *store, Uint slot) {
  bool created;
  redblacktreeinsert(keyofslot(slot), &created, &store->order, compareslots, store);
}

void deleteslot(ArrayFoundmatch *store, Uint slot) {
  if (redblacktreedelete(keyofslot(slot), &store->order, compareslots, store) != 0) {
    NOTSUPPOSED;
  }
}

// Removes the slots (ascending) from the store: each hole, in ascending order, takes the last
// match of the array that is not removed itself.
void removeslots(ArrayFoundmatch *store, const Uint *slots, Uint count) {
  Uint high = count;  // slots[high ..] are gone from the end of the array
  for (Uint low = 0; low < high; low++) {
    const Uint hole = slots[low];
    deleteslot(store, hole);
    while (high - 1 > low && slots[high - 1] == store->used - 1) {
      deleteslot(store, store->used - 1);
      store->used--;
      high--;
    }
    const Uint last = store->used - 1;
    if (last != hole) {
      deleteslot(store, last);
      store->items[hole] = store->items[last];
      insertslot(store, hole);
    }
    store->used--;
  }
}

// Appends match to the store and to its order.
void appendmatch(ArrayFoundmatch *store, const Foundmatch *match) {
  if (store->used == store->allocated) {
    store->allocated += 128;
    store->items = ALLOCSPACE(store->items, Foundmatch, store->allocated);
  }
  store->items[store->used] = *match;
  insertslot(store, store->used);
  store->used++;
  store->longest1 = std::max(store->longest1, match->length1);
}

Sint handtofinalhandler(void *target, Foundmatch *match) {
  Matchinfo *matchinfo = static_cast<Matchinfo *>(target);
  return matchinfo->finalhandler(matchinfo, match);
}

}  // namespace

// ---------------------------------------------------------------- stores

Sint addnoncontainedmatch(void *target, Foundmatch *match) {
  ArrayFoundmatch *store = static_cast<ArrayFoundmatch *>(target);
  Rangewalk walk = {store, match, 0, match->position1, nullptr, 0, 0};
  const Uint end1 = match->position1 + match->length1;
  // A match containing this one starts at most longest1 symbols before its end.
  walk.low = end1 > store->longest1 ? end1 - store->longest1 : 0;
  if (redblacktreewalkrange(store->order, findcontaining, &walk, lowertest, uppertest, &walk) !=
      0) {
    return 0;
  }
  walk.low = match->position1;
  walk.high = end1 > 0 ? end1 - 1 : 0;
  redblacktreewalkrange(store->order, collectcontained, &walk, lowertest, uppertest, &walk);
  appendmatch(store, match);
  if (walk.slotsused > 0) {
    std::sort(walk.slots, walk.slots + walk.slotsused);
    removeslots(store, walk.slots, walk.slotsused);
  }
  FREESPACE(walk.slots);
  return 0;
}

Sint reportextensiononce(Matchinfo *matchinfo, Foundmatch *match) {
  ArrayFoundmatch *reported = &matchinfo->reportedmatches;
  // Only the matches of the same first position need a comparison.
  Rangewalk walk = {reported, match, match->position1, match->position1, nullptr, 0, 0};
  if (redblacktreewalkrange(reported->order, findsame, &walk, lowertest, uppertest, &walk) !=
      0) {
    return 0;
  }
  // Kept before the handler sees it: the handler may change the record.
  appendmatch(reported, match);
  return matchinfo->finalhandler(matchinfo, match);
}

Sint overallstoredmatches(void *target, Storematchfunction function, ArrayFoundmatch *store) {
  for (Uint i = 0; i < store->used; i++) {
    if (function(target, &store->items[i]) != 0) {
      return -1;
    }
  }
  return 0;
}

void freestoredmatches(ArrayFoundmatch *store) {
  redblacktreedestroy(false, nullptr, nullptr, store->order);
  FREESPACE(store->items);
  *store = ArrayFoundmatch{nullptr, 0, 0, nullptr, 0};
}

void emptystoredmatches(ArrayFoundmatch *store) {
  redblacktreedestroy(false, nullptr, nullptr, store->order);
  store->order = nullptr;
  store->used = 0;
  store->longest1 = 0;
}

Sint handoverstoredmatches(Matchinfo *matchinfo) {
  const Sint rval = overallstoredmatches(matchinfo, handtofinalhandler, &matchinfo->storedmatches);
  freestoredmatches(&matchinfo->storedmatches);
  freestoredmatches(&matchinfo->seedmatches);
  return rval;
}

// ---------------------------------------------------------------- hamming distance

Uint hammingtable(Uint *table, Uint k, const Uchar *useq, Uint ulength, const Uchar *vseq,
                  Uint vlength, Sint step, Uint seedlength) {
  Uint count = 0, runstart = 0;
  for (Uint i = 0; count <= k; i++) {
    bool boundary = i >= ulength || i >= vlength;
    Uchar a = 0, b = 0;
    if (!boundary) {
      a = useq[(Sint)i * step];
      b = vseq[(Sint)i * step];
      boundary = a == (Uchar)SEPARATOR || b == (Uchar)SEPARATOR;
    }
    if (!boundary && a == b && !ISSPECIAL(a)) {
      continue;
    }
    if (seedlength > 0 && i - runstart >= seedlength) {
      break;
    }
    table[count++] = i;
    if (boundary) {
      break;
    }
    runstart = i + 1;
  }
  return count;
}

Sint extendseedhamming(bool palindromic, bool query, Evaluetable *evaluetable, Uint k,
                       Uint minimallength, Uint seedlength, const Foundmatch *seed,
                       const Multiseq *database, const Multiseq *second, Foundmatch *result,
                       void *target, Storematchfunction store, Finalmatchhandler finalhandler) {
  const Uchar *useq = database->sequence, *vseq = secondcodes(palindromic, second);
  const Uint pos1 = seed->position1, pos2 = seed->position2, length = seed->length1;
  Uint inlineleft[1], inlineright[1];
  Uint *left = inlineleft, *right = inlineright;
  if (k > 0) {
    left = ALLOCSPACE(nullptr, Uint, k + 1);
    right = ALLOCSPACE(nullptr, Uint, k + 1);
  }
  // Symbol i to the left is useq[pos1 - 1 - i]; an empty side is never read.
  const Uint leftcount = hammingtable(left, k, pos1 > 0 ? useq + pos1 - 1 : useq, pos1,
                                      pos2 > 0 ? vseq + pos2 - 1 : vseq, pos2, -1, seedlength);
  Uint rightcount = 0;
  if (leftcount > 0) {
    const Uint end1 = pos1 + length, end2 = pos2 + length;
    rightcount = hammingtable(right, k, useq + end1, database->totallength - end1, vseq + end2,
                              second->totallength - end2, 1, 0);
  }
  const Uint missing = missinglength(minimallength, length);
  Sint rval = 0;
  if (leftcount > 0 && left[leftcount - 1] + right[rightcount - 1] >= missing) {
    Candidatesink sink;
    initcandidatesink(&sink, target, store, finalhandler, evaluetable);
    const Uint a = leftcount - 1, b = rightcount - 1;
    for (Uint w = 0; w <= std::min(k, a + b) && rval == 0; w++) {
      for (Uint i = w > b ? w - b : 0; i <= std::min(w, a) && rval == 0; i++) {
        const Uint gain = left[i] + right[w - i];
        if (gain < missing) {
          continue;
        }
        result->position1 = pos1 - left[i];
        result->length1 = length + gain;
        result->position2 = pos2 - left[i];
        result->length2 = length + gain;
        result->distance = -(Sint)w;
        if (query) {
          result->seqnum2 = seed->seqnum2;
          result->relpos2 = seed->relpos2 - left[i];
        }
        rval = offercandidate(&sink, result, result->length1);
      }
    }
    if (rval == 0) {
      rval = finishcandidates(&sink);
    }
  }
  if (k > 0) {
    FREESPACE(left);
    FREESPACE(right);
  }
  return rval;
}

// ---------------------------------------------------------------- edit distance

namespace {

// The largest diagonal + row (symbols of the second string consumed) over the finite cells of
// fronts 0 .. last.
Sint largestsecondgain(const Frontspace *space, Sint last) {
  Sint gain = 0;
  for (Sint d = 0; d <= last; d++) {
    const Frontvalues *front = &space->fronts[d];
    for (Sint c = 0; c < front->width; c++) {
      const Sint row = space->cells[front->offset + c];
      if (row >= 0) {
        gain = std::max(gain, front->left + c + row);
      }
    }
  }
  return gain;
}

// Whether a self match of instances (start1, length1) and (start2, length2), start1 <= start2,
// is dropped: equal starts, or overlapping instances where instance 1 reaches the end of instance
// 2 or where the distance is no less than the cost of shifting one instance onto the other.
bool dropselfmatch(Uint start1, Uint length1, Uint start2, Uint length2, Uint distance) {
  if (start1 >= start2) {
    return true;
  }
  if (start2 <= start1 + length1 - 1) {
    if (start1 + length1 >= start2 + length2) {
      return true;
    }
    const Sint shiftcost = 2 * (Sint)(start2 - start1) + (Sint)length2 - (Sint)length1;
    if ((Sint)distance >= shiftcost) {
      return true;
    }
  }
  return false;
}

}  // namespace

Sint extendseededist(bool palindromic, bool query, Evaluetable *evaluetable, Uint k,
                     Uint minimallength, Uint seedlength, const Foundmatch *seed,
                     const Multiseq *database, const Multiseq *second, Foundmatch *result,
                     void *target, Storematchfunction store, Finalmatchhandler finalhandler) {
  const Uchar *useq = database->sequence, *vseq = secondcodes(palindromic, second);
  const Uint pos1 = seed->position1, pos2 = seed->position2, length = seed->length1;
  const bool selfmatch = !palindromic && !query;
  Frontspace leftspace, rightspace;
  initfrontspace(&leftspace);
  initfrontspace(&rightspace);
  Sint rval = 0;
  const Sint leftlast = leftfronts(&leftspace, k, useq, pos1, vseq, pos2, seedlength);
  if (leftlast >= 0) {
    const Uint end1 = pos1 + length, end2 = pos2 + length;
    const Sint rightlast = rightfronts(&rightspace, k, useq + end1, database->totallength - end1,
                                       vseq + end2, second->totallength - end2);
    const Sint missing = (Sint)missinglength(minimallength, length);
    if (largestsecondgain(&leftspace, leftlast) + largestsecondgain(&rightspace, rightlast) >=
        missing) {
      Candidatesink sink;
      initcandidatesink(&sink, target, store, finalhandler, evaluetable);
      const Sint maxw = std::min(leftlast + rightlast, (Sint)k);
      for (Sint w = 0; w <= maxw && rval == 0; w++) {
        for (Sint dl = std::max((Sint)0, w - rightlast); dl <= std::min(w, leftlast) && rval == 0;
             dl++) {
          const Frontvalues *lf = &leftspace.fronts[dl], *rf = &rightspace.fronts[w - dl];
          for (Sint lc = 0; lc < lf->width && rval == 0; lc++) {
            const Sint leftrow = leftspace.cells[lf->offset + lc], h = lf->left + lc;
            if (leftrow < 0) {
              continue;
            }
            for (Sint rc = 0; rc < rf->width && rval == 0; rc++) {
              const Sint rightrow = rightspace.cells[rf->offset + rc], j = rf->left + rc;
              if (rightrow < 0) {
                continue;
              }
              const Sint gain1 = leftrow + rightrow, gain2 = leftrow + h + rightrow + j;
              if (gain1 < missing || gain2 < missing) {
                continue;
              }
              Uint start1 = pos1 - (Uint)leftrow, length1 = length + (Uint)gain1;
              Uint start2 = pos2 - (Uint)(leftrow + h), length2 = length + (Uint)gain2;
              if (selfmatch) {
                if (start2 < start1) {
                  std::swap(start1, start2);
                  std::swap(length1, length2);
                }
                if (dropselfmatch(start1, length1, start2, length2, (Uint)w)) {
                  continue;
                }
              }
              result->position1 = start1;
              result->length1 = length1;
              result->position2 = start2;
              result->length2 = length2;
              result->distance = w;
              if (query) {
                result->seqnum2 = seed->seqnum2;
                result->relpos2 = start2 + seed->relpos2 - seed->position2;
              }
              rval = offercandidate(&sink, result, std::max(length1, length2));
            }
          }
        }
      }
      if (rval == 0) {
        rval = finishcandidates(&sink);
      }
    }
  }
  freefrontspace(&leftspace);
  freefrontspace(&rightspace);
  return rval;
}

// ---------------------------------------------------------------- dispatch

namespace {

// The online mode swaps the roles: the index holds one query sequence and the database is
// streamed as the query (its reverse complement for palindromic matches). A seed is extended as
// the indexed run extends it, database first and the query second (its reverse complement for
// palindromic matches), so that both routes find the same extensions: an extension treats the
// two sides of a seed differently (the seed rule applies to the left side only, and of equal
// candidates the later one wins), so read the other way round it would choose others. An
// instance on a reverse complement is given in the coordinates of that reverse complement: the
// instance (start, length) of the sequence first..last lies on the other strand at
// first + last + 1 - start - length.
struct Swappedroles {
  const Multiseq *query;     // the index of the query sequence
  const Multiseq *database;  // the streamed database
  bool palindromic;
};

// Whether the second instances of a query search are read from the reverse complement.
bool palindromicsearch(const Matchinfo *matchinfo) {
  return matchinfo->direction == DIRECTIONPALINDROMIC;
}

Swappedroles swappedroles(const Matchinfo *matchinfo) {
  return {&matchinfo->virtualtree->multiseq, matchinfo->queryinfo->querymultiseq,
          palindromicsearch(matchinfo)};
}

// The instance (position, length) of multiseq on the other strand of its sequence.
Sint turninstance(Uint *turned, const Multiseq *multiseq, Uint position, Uint length) {
  const Sint seqnum = getseqnum(multiseq, position);
  Uint first, last;
  if (seqnum < 0 || getsequencerange(&first, &last, multiseq, (Uint)seqnum) != 0) {
    return -1;
  }
  *turned = first + last + 1 - position - length;
  return seqnum;
}

// Moves the instances of match from one orientation into the other: instance 1 becomes
// instance 2 and back, turned for palindromic matches. toindexed: from the online search's
// orientation (query first) into the indexed run's (database first), else back. seqnum2 and
// relpos2 follow instance 2. 0, or -1 when a position lies in no sequence.
Sint swapinstances(Foundmatch *match, const Swappedroles &roles, bool toindexed) {
  const Multiseq *first = toindexed ? roles.query : roles.database;
  const Multiseq *second = toindexed ? roles.database : roles.query;
  Uint position1 = match->position1, position2 = match->position2;
  // The instance that becomes instance 2 lies in first, the one becoming instance 1 in second.
  Sint seqnum = getseqnum(first, position1);
  if (seqnum < 0) {
    return -1;
  }
  if (roles.palindromic && ((seqnum = turninstance(&position1, first, position1,
                                                   match->length1)) < 0 ||
                            turninstance(&position2, second, position2, match->length2) < 0)) {
    return -1;
  }
  Uint seqstart, seqlast;
  if (getsequencerange(&seqstart, &seqlast, first, (Uint)seqnum) != 0) {
    return -1;
  }
  const Uint length1 = match->length1;
  match->position1 = position2;
  match->length1 = match->length2;
  match->position2 = position1;
  match->length2 = length1;
  match->seqnum2 = (Uint)seqnum;
  match->relpos2 = position1 - seqstart;
  return 0;
}

// The final handler and the store function of the extensions of a swapped seed: each extension
// goes back into the online search's orientation first.
Sint reportswappedonce(Matchinfo *matchinfo, Foundmatch *match) {
  Foundmatch swapped = *match;
  if (swapinstances(&swapped, swappedroles(matchinfo), false) != 0) {
    return -1;
  }
  return reportextensiononce(matchinfo, &swapped);
}

struct Swappedstore {
  Matchinfo *matchinfo;
  void *store;
};

Sint addswappednoncontained(void *target, Foundmatch *match) {
  const Swappedstore *swappedstore = static_cast<const Swappedstore *>(target);
  Foundmatch swapped = *match;
  if (swapinstances(&swapped, swappedroles(swappedstore->matchinfo), false) != 0) {
    return -1;
  }
  return addnoncontainedmatch(swappedstore->store, &swapped);
}

}  // namespace

Sint extendmatch(bool selfmatch, Matchinfo *matchinfo, const Foundmatch *seed,
                 Foundmatch *result, void *target, bool storeflag) {
  const Matchparams *mp = &matchinfo->matchparams;
  auto extension = mp->distancekind == DISTANCEEDIT ? extendseededist : extendseedhamming;
  if (!selfmatch && matchinfo->rolesswapped) {
    const Swappedroles roles = swappedroles(matchinfo);
    if (roles.palindromic && roles.query->rcsequence == nullptr) {
      NOTSUPPOSED;
    }
    Foundmatch indexedseed = *seed;
    if (swapinstances(&indexedseed, roles, true) != 0) {
      return -1;
    }
    Swappedstore swappedstore = {matchinfo, target};
    if (extension(roles.palindromic, true, matchinfo->evaluetable, mp->distancevalue,
                  mp->minimallength, mp->searchlength, &indexedseed, roles.database, roles.query,
                  result, storeflag ? static_cast<void *>(&swappedstore) : target,
                  storeflag ? addswappednoncontained : nullptr,
                  storeflag ? nullptr : reportswappedonce) != 0) {
      return -1;
    }
    return 0;
  }
  const Multiseq *database = &matchinfo->virtualtree->multiseq;
  const Multiseq *second = selfmatch ? database : matchinfo->queryinfo->querymultiseq;
  const bool palindromic = !selfmatch && palindromicsearch(matchinfo);
  if (extension(palindromic, !selfmatch, matchinfo->evaluetable, mp->distancevalue,
                mp->minimallength, mp->searchlength, seed, database, second, result, target,
                storeflag ? addnoncontainedmatch : nullptr,
                storeflag ? nullptr : reportextensiononce) != 0) {
    return -1;
  }
  return 0;
}
