// The store of the N best matches, its output, the hand-over of match tables to the registered
// process-match function and the removal of contained matches.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "finalmatch.h"
#include "sortmodes.h"

namespace {

// Dictionary keys are record indices plus one, so that no key is the null pointer.
void *indextokey(Uint index) { return reinterpret_cast<void *>((uintptr_t)(index + 1)); }
// The inverse of indextokey; for example key 1 is record 0.
Uint keytoindex(const void *key) { return (Uint)reinterpret_cast<uintptr_t>(key) - 1; }

// The record array comes in as info, so the tree holds only encoded indices.
int comparebestkeys(const void *key1, const void *key2, void *info) {
  return comparebestmatches(keytoindex(key1), keytoindex(key2),
                            static_cast<const Storematch *>(info));
}

// Smaller E-value is better; a value that is not a number is worse than any number.
int compareevaluesbetter(double a, double b) {
  // A positive result means a is better. Example: 1e-5 against 1e-3 gives 1. Two values that are
  // not numbers are equal.
  const bool anan = std::isnan(a), bnan = std::isnan(b);
  if (anan || bnan) {
    return anan == bnan ? 0 : (anan ? -1 : 1);
  }
  if (a < b) {
    return 1;
  }
  if (a > b) {
    return -1;
  }
  return 0;
}

}  // namespace

// Positive when match a is better. Ties on the E-value go to the longer length1, then the smaller
// position1, the longer length2 and the smaller position2. A non-palindromic match beats a
// palindromic one. The same index gives 0 without reading the records.
int comparebestmatches(Uint a, Uint b, const Storematch *records) {
  if (a == b) {
    return 0;
  }
  const Storematch *x = records + a;
  const Storematch *y = records + b;
  int cmp = compareevaluesbetter(x->evalue, y->evalue);
  if (cmp != 0) {
    return cmp;
  }
  if (x->length1 != y->length1) {
    return x->length1 > y->length1 ? 1 : -1;
  }
  if (x->position1 != y->position1) {
    return x->position1 < y->position1 ? 1 : -1;
  }
  if (x->length2 != y->length2) {
    return x->length2 > y->length2 ? 1 : -1;
  }
  if (x->position2 != y->position2) {
    return x->position2 < y->position2 ? 1 : -1;
  }
  const bool xpal = (x->flags & FLAGPALINDROMIC) != 0;
  const bool ypal = (y->flags & FLAGPALINDROMIC) != 0;
  if (xpal != ypal) {
    return xpal ? -1 : 1;
  }
  return 0;
}

// One record more than bestcount: a new match is written into a slot before the dictionary decides
// which match to drop. UINT64_MAX is kept as it is, since adding one would wrap to 0.
void initbestmatches(Bestmatchstore *store, Uint bestcount) {
  store->maxrecords = bestcount == UINT64_MAX ? bestcount : bestcount + 1;
  store->records = nullptr;
  store->allocated = 0;
  store->count = 0;
  store->hasfreeslot = 0;
  store->freeslot = 0;
  initdictmaxsize(&store->dictionary, bestcount);
}

// Writes the match into the free slot or a new one, then inserts its key. The pointers are cleared
// first so that values from an earlier call cannot be read. If the new key was not kept, its own
// slot is free again. If it was kept and another key was pushed out, that key's slot becomes the
// free one. Returns -1 only when the insertion fails.
Sint addbestmatch(Bestmatchstore *store, const Storematch *match) {
  Uint slot;
  if (store->hasfreeslot) {
    slot = store->freeslot;
  } else {
    if (store->count == store->allocated) {
      // Grow with the matches that arrive, doubling, up to the N + 1 records the store can
      // ever hold: a huge N costs nothing until that many matches are found.
      const Uint doubled = store->allocated > UINT64_MAX / 2 ? UINT64_MAX : 2 * store->allocated;
      store->allocated = std::min(store->maxrecords, std::max(doubled, BESTMATCHFIRSTRECORDS));
      store->records = ALLOCSPACE(store->records, Storematch, store->allocated);
    }
    slot = store->count++;
  }
  store->records[slot] = *match;
  Dictmaxsize *dictionary = &store->dictionary;
  dictionary->lastinserted = nullptr;
  dictionary->lastremoved = nullptr;
  if (insertDictmaxsize(dictionary, comparebestkeys, store->records, nullptr, nullptr,
                        indextokey(slot)) != 0) {
    return -1;
  }
  if (dictionary->lastinserted != indextokey(slot)) {
    store->hasfreeslot = 1;
    store->freeslot = slot;
  } else if (dictionary->lastremoved != nullptr) {
    store->hasfreeslot = 1;
    store->freeslot = keytoindex(dictionary->lastremoved);
  } else {
    store->hasfreeslot = 0;
  }
  return 0;
}

// The keys are encoded indices and not allocated memory, so only the tree nodes and the record
// array are released.
void freebestmatches(Bestmatchstore *store) {
  FREESPACE(store->records);
  store->allocated = 0;
  store->count = 0;
  redblacktreedestroy(false, nullptr, nullptr, store->dictionary.root);
  store->dictionary.root = nullptr;
  store->dictionary.count = 0;
}

namespace {

// The state of the walk over the best matches, best first.
struct Bestwalk {
  Bestmatchstore *store;
  Multiseq *database;
  Multiseq *query;
  Processmatchinfo *processmatchinfo;
  // Set when sortmode equals NUMOFSORTMODES.
  bool direct;            // hand each match on at once (no sorting)
  ArrayStorematch table;  // otherwise: the collected matches
};

// Acts only on postorder and leaf visits, so each node is handled once; the reverse walk goes from
// the best match downward. In direct mode a failing process-match function returns 1, which stops
// the walk. The table grows 1024 records at a time.
int collectbestmatch(const void *key, Redblackvisit which, Uint, void *info) {
  if (which != Redblackpostorder && which != Redblackleaf) {
    return 0;
  }
  Bestwalk *walk = static_cast<Bestwalk *>(info);
  Storematch *match = walk->store->records + keytoindex(key);
  if (walk->direct) {
    return callprocessmatch(walk->processmatchinfo, walk->database, walk->query, match) != 0;
  }
  ArrayStorematch *table = &walk->table;
  if (table->count == table->allocated) {
    table->allocated += 1024;
    table->records = ALLOCSPACE(table->records, Storematch, table->allocated);
  }
  table->records[table->count++] = *match;
  return 0;
}

}  // namespace

// Returns -1 when the walk fails, which includes a failing process-match function in direct mode,
// and -2 when the final table cannot be processed. Sort mode 2 keeps the position order that
// removecontainedmatches leaves behind.
Sint showbestmatches(Multiseq *database, Multiseq *query, Bestmatchstore *store, Uint sortmode,
                     Processmatchinfo *processmatchinfo, void (*showverbose)(const char *)) {
  Bestwalk walk{store, database, query, processmatchinfo, sortmode == NUMOFSORTMODES,
                ArrayStorematch{nullptr, 0, 0}};
  if (redblacktreewalkreverse(store->dictionary.root, collectbestmatch, &walk) != 0) {
    FREESPACE(walk.table.records);
    return -1;
  }
  if (walk.direct) {
    return 0;
  }
  const Uint removed = removecontainedmatches(&walk.table);
  if (showverbose != nullptr) {
    char line[64];
    snprintf(line, sizeof line, "remove %lu contained matches", removed);
    showverbose(line);
  }
  if (sortmode != 2) {
    sortmatchesbymode(walk.table.records, walk.table.count, sortmode);
  }
  Sint retcode = 0;
  if (processfinaltable(processmatchinfo, database, query, &walk.table) != 0) {
    retcode = -2;
  }
  FREESPACE(walk.table.records);
  return retcode;
}

namespace {

// Marks the record index of every node still held by the dictionary.
int markheldmatch(const void *key, Redblackvisit which, Uint, void *info) {
  if (which == Redblackpostorder || which == Redblackleaf) {
    static_cast<bool *>(info)[keytoindex(key)] = true;
  }
  return 0;
}

}  // namespace

// Moves the held records to the front in their array order and drops the rest, such as a slot left
// free. The table points at the store's own record array, so it lives only as long as the store's
// records; freebestmatches releases that array.
void getbestmatchtable(ArrayStorematch *table, Bestmatchstore *store) {
  Uint held = 0;
  if (store->count > 0) {
    bool *isheld = ALLOCSPACE(nullptr, bool, store->count);
    std::fill(isheld, isheld + store->count, false);
    redblacktreewalk(store->dictionary.root, markheldmatch, isheld);
    for (Uint i = 0; i < store->count; i++) {
      if (isheld[i]) {
        store->records[held++] = store->records[i];
      }
    }
    FREESPACE(isheld);
  }
  table->records = store->records;
  table->count = held;
  table->allocated = held;
}

Sint processfinaltable(Processmatchinfo *processmatchinfo, Multiseq *database, Multiseq *query,
                       ArrayStorematch *table) {
  // Stops at the first failing match; the matches after it are not handed on.
  for (Uint i = 0; i < table->count; i++) {
    if (callprocessmatch(processmatchinfo, database, query, table->records + i) != 0) {
      return -1;
    }
  }
  return 0;
}

Sint callprocessmatch(Processmatchinfo *processmatchinfo, Multiseq *database, Multiseq *query,
                      Storematch *match) {
  // Any nonzero result of the registered function becomes -1.
  if (processmatchinfo->function(processmatchinfo->processinfo, database, query, match) != 0) {
    return -1;
  }
  return 0;
}

namespace {

// Order of containment removal: position1, then length1, then position2, ascending.
bool containmentless(const Storematch &p, const Storematch &q) {
  if (p.position1 != q.position1) {
    return p.position1 < q.position1;
  }
  if (p.length1 != q.length1) {
    return p.length1 < q.length1;
  }
  return p.position2 < q.position2;
}

// q lies inside p in both instances.
bool containedin(const Storematch &q, const Storematch &p) {
  // Bounds are inclusive, so a match equal to p counts as contained. Example: p at position1 10
  // with length1 5 contains q at 12 with length1 3, since 12 + 3 <= 10 + 5 (and the same holds in
  // the second instance).
  return p.position1 <= q.position1 && q.position1 + q.length1 <= p.position1 + p.length1 &&
         p.position2 <= q.position2 && q.position2 + q.length2 <= p.position2 + p.length2;
}

}  // namespace

// Sorts by start, then for each record not yet removed marks every record lying inside it in both
// instances. Of two identical records the first marks the second, so exactly one is kept. Returns
// the number removed; the survivors stay in sorted order.
Uint removecontainedmatches(ArrayStorematch *table) {
  const Uint count = table->count;
  if (count == 0) {
    return 0;
  }
  Storematch *records = table->records;
  std::stable_sort(records, records + count, containmentless);
  // One bit per record, highest bit first. Example: 65 records need two words, and record 64 is
  // the top bit of word 1.
  const Uint numofwords = (count - 1) / 64 + 1;
  Uint *marks = ALLOCSPACE(nullptr, Uint, numofwords);
  std::fill(marks, marks + numofwords, 0);
  auto ismarked = [marks](Uint i) { return (marks[i / 64] >> (63 - i % 64)) & 1; };
  auto mark = [marks](Uint i) { marks[i / 64] |= Uint(1) << (63 - i % 64); };
  for (Uint i = 0; i < count; i++) {
    if (ismarked(i)) {
      continue;
    }
    const Storematch &p = records[i];
    // Earlier records with the same position1 have no greater length1 and may lie inside p.
    // Records with a smaller position1 start before p and cannot.
    for (Uint j = i; j > 0 && records[j - 1].position1 == p.position1; j--) {
      if (containedin(records[j - 1], p)) {
        mark(j - 1);
      }
    }
    const Uint end1 = p.position1 + p.length1;
    // The scan stops once position1 passes p's end, since no later record can then start inside p.
    for (Uint j = i + 1; j < count && records[j].position1 <= end1; j++) {
      if (containedin(records[j], p)) {
        mark(j);
      }
    }
  }
  Uint kept = 0;
  for (Uint i = 0; i < count; i++) {
    if (!ismarked(i)) {
      records[kept++] = records[i];
    }
  }
  FREESPACE(marks);
  table->count = kept;
  return count - kept;
}
