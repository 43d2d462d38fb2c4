// Skip list: creation, updates, head and finger searches, merging, walking and printing.
#include <cmath>

#include "skiplist.h"
#include "utilities.h"

Uint skiplistmaxlevel(double probability, Uint maxsize) {
  if (maxsize < 2 || !(probability > 0.0 && probability < 1.0)) return 1;
  const double levels =
      std::nearbyint(std::log(static_cast<double>(maxsize)) / std::log(1.0 / probability));
  return levels < 1.0 ? 1 : static_cast<Uint>(levels);
}

// Counts the levels above 1, each passed only when the draw does not exceed probability, and stops
// at maxlevel. Each node therefore has between 1 and maxlevel levels.
Uint drawskipnodelevel(double probability, Uint maxlevel) {
  Uint level = 1;
  while (level < maxlevel && !(probability < randomunitvalue())) level++;
  return level;
}

// Returns an unlinked node whose level forward links are all null. The key is stored, not copied,
// and the caller must splice the node into every one of its levels.
Skipnode *makeskipnode(void *key, Uint level) {
  Skipnode *node = ALLOCSPACE(nullptr, Skipnode, 1);
  node->forward = ALLOCSPACE(nullptr, Skipnode *, level);
  for (Uint k = 0; k < level; k++) node->forward[k] = nullptr;
  node->key = key;
  node->level = level;
  return node;
}

// Releases only the link array and the node. The key stays with whoever holds it.
void freeskipnode(Skipnode *node) {
  FREESPACE(node->forward);
  FREESPACE(node);
}

namespace {
// Clears a list whose arrays have room for maxlevel entries.
void clearskiplist(Skiplist *list, Uint maxsize, double probability, Uint maxlevel) {
  list->count = 0;
  list->maxsize = maxsize;
  list->maxlevel = maxlevel;
  list->probability = probability;
  list->current = nullptr;
  // A trace pointer holds the address of a link, not a node. Pointing each one at its head slot
  // puts the internal finger before the first node. Insertion and deletion later write through
  // these addresses.
  for (Uint k = 0; k < maxlevel; k++) {
    list->headpointers[k] = nullptr;
    list->tracepointers[k] = &list->headpointers[k];
  }
}

// initskiplist with an explicit number of levels.
int initskiplistlevels(Skiplist **list, Uint maxsize, double probability, Uint maxlevel,
                       bool allocate) {
  // Error codes are -2 for a missing handle or list, -4 for missing headpointers and -6 for
  // missing tracepointers. With allocate false, the caller's two arrays must hold at least
  // maxlevel entries, because clearskiplist writes that many.
  if (list == nullptr) {
    ERRORMSG("Space for new skiplist is not allocated.\n");
    return -2;
  }
  if (allocate) {
    *list = ALLOCSPACE(nullptr, Skiplist, 1);
    (*list)->headpointers = ALLOCSPACE(nullptr, Skipnode *, maxlevel);
    (*list)->tracepointers = ALLOCSPACE(nullptr, Skipnode **, maxlevel);
  } else {
    if (*list == nullptr) {
      ERRORMSG("Space for new skiplist is not allocated.\n");
      return -2;
    }
    if ((*list)->headpointers == nullptr) {
      ERRORMSG("Space for headpointers of new skiplist is not allocated.\n");
      return -4;
    }
    if ((*list)->tracepointers == nullptr) {
      ERRORMSG("Space for tracepointers of new skiplist is not allocated.\n");
      return -6;
    }
  }
  clearskiplist(*list, maxsize, probability, maxlevel);
  return 0;
}

// Three-way comparison of a node's key with key through the caller's function.
struct Callercompare {
  // Called as cmp(nodekey, key, info). A negative, zero or positive result means the node's key
  // sorts before, equal to or after the searched key.
  Skipcompare cmp;
  const void *key;
  void *info;
  int operator()(const void *nodekey) const { return cmp(nodekey, key, info); }
};

// The Uint value a key of nextequalkeyfinger leads to: the record's second field (laid out as
// a Skipnode: forward, key) is the address of the value.
Uint secondfieldvalue(const void *nodekey) {
  // Follows two pointers: the record's key field, then the Uint stored at that address.
  return *static_cast<const Uint *>(static_cast<const Skipnode *>(nodekey)->key);
}

int comparevalues(Uint a, Uint b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Current is overwritten even with null, so a search that finds nothing ends the walk for
// nextkeyfromcurrent.
void *keyofcurrent(Skiplist *list, Skipnode *node) {
  list->current = node;
  return node == nullptr ? nullptr : node->key;
}

// The messages of the searches from the head, which differ only in the verb.
bool checksearcharguments(const Skiplist *list, const void *key, Skipcompare cmp,
                          const char *verb) {
  // Only the first missing item in the order list, headpointers, tracepointers, key, cmp is
  // reported. For example, verb "insert into" with a null key prints "Could not insert into
  // skiplist, key is NULL.".
  const char *problem = nullptr;
  if (list == nullptr) {
    problem = "handle for list";
  } else if (list->headpointers == nullptr) {
    problem = "headpointers for list";
  } else if (list->tracepointers == nullptr) {
    problem = "tracepointers for list";
  } else if (key == nullptr) {
    problem = "key";
  } else if (cmp == nullptr) {
    problem = "comparefunction";
  }
  if (problem == nullptr) return true;
  ERRORMSG("Could not %s skiplist, %s is NULL.\n", verb, problem);
  return false;
}

// The checks of the nextequalkey operations; finger and cmp are checked when needed.
bool checknextequalkeyarguments(const Skiplist *list, bool needtrace, const void *key,
                                bool needfinger, const void *finger, bool needcmp,
                                Skipcompare cmp) {
  if (list == nullptr) {
    ERRORMSG("Could not find nextequalkey in skiplist. List handle is NULL.\n");
  } else if (list->headpointers == nullptr) {
    ERRORMSG("Could not find nextequalkey in skiplist. Headpointers is NULL.\n");
  } else if (needtrace && list->tracepointers == nullptr) {
    ERRORMSG("Could not find nextequalkey in skiplist. Tracepointers is NULL.\n");
  } else if (key == nullptr) {
    ERRORMSG("Could not find nextequalkey in skiplist. Key is NULL.\n");
  } else if (needfinger && finger == nullptr) {
    ERRORMSG("Could not find nextequalkey in skiplist. External finger is NULL.\n");
  } else if (needcmp && cmp == nullptr) {
    ERRORMSG("Could not find nextequalkey in skiplist. Compfun is NULL.\n");
  } else {
    return true;
  }
  return false;
}

// The checks of the nextkey operations; trace pointers, finger, key and cmp when needed.
bool checknextkeyarguments(const Skiplist *list, bool needtrace, bool needfinger,
                           const void *finger, bool needkey, const void *key, bool needcmp,
                           Skipcompare cmp) {
  // The flags pick which checks apply. makeskipfinger clears them all, so only the handle and
  // headpointers are tested.
  if (list == nullptr) {
    ERRORMSG("Could not find nextkey in skiplist, handle for list is NULL.\n");
  } else if (list->headpointers == nullptr) {
    ERRORMSG("Could not find nextkey in skiplist. Headpointers is NULL.\n");
  } else if (needtrace && list->tracepointers == nullptr) {
    ERRORMSG("Could not find nextkey in skiplist. Tracepointers is NULL.\n");
  } else if (needfinger && finger == nullptr) {
    ERRORMSG("Could not find nextkey in skiplist. External finger is NULL.\n");
  } else if (needkey && key == nullptr) {
    ERRORMSG("Could not find nextkey in skiplist, key is NULL.\n");
  } else if (needcmp && cmp == nullptr) {
    ERRORMSG("Could not find nextkey in skiplist, comparefunction is NULL.\n");
  } else {
    return true;
  }
  return false;
}
}  // namespace

// ---------------------------------------------------------------- creation and destruction

int initskiplist(Skiplist **list, Uint maxsize, double probability, bool allocate) {
  // Sizes the arrays from the expected list size. For example, maxsize 1024 with probability 0.5
  // gives 10 levels.
  return initskiplistlevels(list, maxsize, probability, skiplistmaxlevel(probability, maxsize),
                            allocate);
}

// Starts a one-key list. Head slots above the node's random level stay null, and the trace
// pointers still address the head slots.
int makeskiplist(Skiplist **list, Uint maxsize, double probability, bool allocate,
                 void *firstkey) {
  const int rc = initskiplist(list, maxsize, probability, allocate);
  if (rc != 0) return rc;
  Skiplist *l = *list;
  Skipnode *node = makeskipnode(firstkey, drawskipnodelevel(probability, l->maxlevel));
  for (Uint k = 0; k < node->level; k++) l->headpointers[k] = node;
  l->count = 1;
  l->current = node;
  return 0;
}

// Returns -1 for a null handle and -2 when headpointers is null. In the -2 case, freehandle still
// releases the arrays and the handle.
int destroyskiplist(Skiplist *list, bool freehandle, bool freekeys) {
  if (list == nullptr) {
    ERRORMSG("Could not destroy skiplist. Handle is NULL.\n");
    return -1;
  }
  int rc = 0;
  if (list->headpointers == nullptr) {
    ERRORMSG("Could not free memory for skiplist elements (Headpointer=NULL).\n");
    rc = -2;
  } else {
    Skipnode *node = list->headpointers[0];
    while (node != nullptr) {
      // The successor is read before the node is freed, because freeing it would lose the link.
      Skipnode *next = node->forward[0];
      // Keys are released through the accounted allocator, so with freekeys every key must be a
      // block from allocspace. Otherwise freespaceviaptr ends the program.
      if (freekeys) freespaceviaptr(TOLVEXFILE, (Uint)__LINE__, node->key);
      freeskipnode(node);
      node = next;
    }
    for (Uint k = 0; k < list->maxlevel; k++) {
      list->headpointers[k] = nullptr;
      // Resetting the trace pointers puts the internal finger back at the head of the now empty
      // list.
      if (list->tracepointers != nullptr) list->tracepointers[k] = &list->headpointers[k];
    }
    list->count = 0;
    list->current = nullptr;
  }
  if (freehandle) {
    FREESPACE(list->headpointers);
    FREESPACE(list->tracepointers);
    FREESPACE(list);
  }
  return rc;
}

// ---------------------------------------------------------------- updates

void *insertskiplist(Skiplist *list, void *key, Skipcompare cmp, void *info) {
  // A null result means either an argument error or a successful insertion. A non-null result
  // means a duplicate.
  if (!checksearcharguments(list, key, cmp, "insert into")) return nullptr;
  const Callercompare nodecmp{cmp, key, info};
  // The search leaves tracepointers[k] addressing the level-k link before the insertion point. The
  // splice below writes through exactly those links.
  Skipnode *candidate = skiplistheadsearch<true>(list, nodecmp);
  // On an equal key nothing is inserted. The stored key is returned, and the caller keeps
  // ownership of its own key.
  if (candidate != nullptr && nodecmp(candidate->key) == 0) {
    list->current = candidate;
    return candidate->key;
  }
  Skipnode *node = makeskipnode(key, drawskipnodelevel(list->probability, list->maxlevel));
  // The node is linked on its own levels only. Higher levels skip over it unchanged.
  for (Uint k = 0; k < node->level; k++) {
    node->forward[k] = *list->tracepointers[k];
    *list->tracepointers[k] = node;
  }
  list->current = node;
  list->count++;
  return nullptr;
}

void *deleteskiplist(Skiplist *list, const void *key, Skipcompare cmp, void *info) {
  // Returns the removed key so the caller can release it. Returns null when the key is absent or
  // the arguments fail.
  if (!checksearcharguments(list, key, cmp, "delete from")) return nullptr;
  const Callercompare nodecmp{cmp, key, info};
  Skipnode *node = skiplistheadsearch<true>(list, nodecmp);
  if (node == nullptr || nodecmp(node->key) != 0) return nullptr;
  // Each predecessor link found by the search is redirected past the node, level by level, up to
  // the node's height.
  for (Uint k = 0; k < node->level; k++) *list->tracepointers[k] = node->forward[k];
  // Clearing current keeps nextkeyfromcurrent from following a freed node.
  if (list->current == node) list->current = nullptr;
  void *heldkey = node->key;
  freeskipnode(node);
  list->count--;
  return heldkey;
}

// ---------------------------------------------------------------- searches from the head

void *searchskiplist(Skiplist *list, const void *key, Skipcompare cmp, void *info) {
  // Unlike the next-key searches, a miss returns before keyofcurrent, so current keeps its
  // previous value.
  if (!checksearcharguments(list, key, cmp, "search in")) return nullptr;
  const Callercompare nodecmp{cmp, key, info};
  Skipnode *candidate = skiplistheadsearch<true>(list, nodecmp);
  if (candidate == nullptr || nodecmp(candidate->key) != 0) return nullptr;
  return keyofcurrent(list, candidate);
}

// Returns the first node's key, or null on an empty list. It also makes that node current, so
// nextkeyfromcurrent can walk the list in order from here.
void *minkeyskiplist(Skiplist *list) {
  if (list == nullptr) {
    ERRORMSG("Could not return min key from skiplist. List handle is NULL.\n");
    return nullptr;
  }
  if (list->headpointers == nullptr) {
    ERRORMSG("Could not return min key from skiplist. Headpointer is NULL.\n");
    return nullptr;
  }
  return keyofcurrent(list, list->headpointers[0]);
}

// Uses the <false> search variant. The node it returns becomes current, or current becomes null
// when no node qualifies.
void *nextkeyskiplist(Skiplist *list, const void *key, Skipcompare cmp, void *info) {
  if (!checknextkeyarguments(list, true, false, nullptr, true, key, true, cmp)) return nullptr;
  return keyofcurrent(list, skiplistheadsearch<false>(list, Callercompare{cmp, key, info}));
}

// Uses the <true> variant, the same one insertion and lookup use to find an equal key.
void *nextequalkeyskiplist(Skiplist *list, const void *key, Skipcompare cmp, void *info) {
  if (!checknextequalkeyarguments(list, true, key, false, nullptr, true, cmp)) return nullptr;
  return keyofcurrent(list, skiplistheadsearch<true>(list, Callercompare{cmp, key, info}));
}

void *nextkeyfromcurrent(Skiplist *list) {
  if (list == nullptr) {
    ERRORMSG("Could not return next key from skiplist. List handle is NULL.\n");
    return nullptr;
  }
  // Without a current node there is nothing to step from. Reaching the end also sets current to
  // null, so further calls keep returning null.
  if (list->current == nullptr) return nullptr;
  return keyofcurrent(list, list->current->forward[0]);
}

// ---------------------------------------------------------------- finger searches

void *nextkeyinternalfinger(Skiplist *list, const void *key, Skipcompare cmp, void *info) {
  // The internal finger is the trace left by the last head or finger search. It lets ascending
  // queries resume where the previous one stopped instead of restarting at the head.
  if (!checknextkeyarguments(list, true, false, nullptr, true, key, true, cmp)) return nullptr;
  const Callercompare nodecmp{cmp, key, info};
  const Skipnode *atfinger = *list->tracepointers[0];
  // A finger search only moves forward. If the node just after the finger already compares above
  // key, the result is null and the finger stays put.
  if (atfinger == nullptr || nodecmp(atfinger->key) > 0) return nullptr;
  return keyofcurrent(list, skiplistfingersearch<false>(list, list->tracepointers, nodecmp));
}

void *nextequalkeyinternalfinger(Skiplist *list, const void *key, Skipcompare cmp, void *info) {
  if (!checknextequalkeyarguments(list, true, key, false, nullptr, true, cmp)) return nullptr;
  const Callercompare nodecmp{cmp, key, info};
  const Skipnode *atfinger = *list->tracepointers[0];
  if (atfinger == nullptr || nodecmp(atfinger->key) > 0) return nullptr;
  return keyofcurrent(list, skiplistfingersearch<true>(list, list->tracepointers, nodecmp));
}

// Returns -1, -2 or -3 for a missing handle, headpointers or tracepointers. It moves the internal
// finger back to the head so the next internal-finger search starts from the smallest key.
int resetinternalfinger(Skiplist *list) {
  if (list == nullptr) {
    ERRORMSG("Could not find nextequalkey in skiplist. List handle is NULL.\n");
    return -1;
  }
  if (list->headpointers == nullptr) {
    ERRORMSG("Could not find nextequalkey in skiplist. Headpointers is NULL.\n");
    return -2;
  }
  if (list->tracepointers == nullptr) {
    ERRORMSG("Could not find nextequalkey in skiplist. Tracepointers is NULL.\n");
    return -3;
  }
  for (Uint k = 0; k < list->maxlevel; k++) list->tracepointers[k] = &list->headpointers[k];
  return 0;
}

// An external finger is a separate array of maxlevel link addresses, starting at this list's head
// slots. It is tied to this list's headpointers array, and the caller releases it with
// freeskipfinger.
Skipfinger makeskipfinger(const Skiplist *list) {
  if (!checknextkeyarguments(list, false, false, nullptr, false, nullptr, false, nullptr))
    return nullptr;
  Skipfinger finger = ALLOCSPACE(nullptr, Skipnode **, list->maxlevel);
  for (Uint k = 0; k < list->maxlevel; k++) finger[k] = &list->headpointers[k];
  return finger;
}

void freeskipfinger(Skipfinger finger) { FREESPACE(finger); }

void *nextequalkeyfingergeneric(Skiplist *list, Skipfinger finger, const void *key,
                                Skipcompare cmp, void *info) {
  if (!checknextequalkeyarguments(list, false, key, true, finger, true, cmp)) return nullptr;
  // Only the end of the list is tested here. Unlike nextkeyfinger, a first node above key is not
  // rejected before the search.
  if (*finger[0] == nullptr) return nullptr;
  return keyofcurrent(list,
                      skiplistfingersearch<true>(list, finger, Callercompare{cmp, key, info}));
}

void *nextkeyfinger(Skiplist *list, Skipfinger finger, const void *key, Skipcompare cmp,
                    void *info) {
  if (!checknextkeyarguments(list, false, true, finger, true, key, true, cmp)) return nullptr;
  const Callercompare nodecmp{cmp, key, info};
  const Skipnode *atfinger = *finger[0];
  if (atfinger == nullptr || nodecmp(atfinger->key) > 0) return nullptr;
  return keyofcurrent(list, skiplistfingersearch<false>(list, finger, nodecmp));
}

// Each stored key is itself the address of a Uint. The searched value is copied once so the lambda
// compares numbers directly.
void *nextequalkeyfingerdirect(Skiplist *list, Skipfinger finger, const Uint *key) {
  if (!checknextequalkeyarguments(list, false, key, true, finger, false, nullptr)) return nullptr;
  if (*finger[0] == nullptr) return nullptr;
  const Uint value = *key;
  return keyofcurrent(list, skiplistfingersearch<true>(list, finger, [value](const void *k) {
                        return comparevalues(*static_cast<const Uint *>(k), value);
                      }));
}

// The Skipcompare argument is ignored. Keys are records laid out as a Skipnode, whose key field
// addresses the compared Uint.
void *nextequalkeyfinger(Skiplist *list, Skipfinger finger, const Uint *key, Skipcompare) {
  if (!checknextequalkeyarguments(list, false, key, true, finger, false, nullptr)) return nullptr;
  if (*finger[0] == nullptr) return nullptr;
  const Uint value = *key;
  return keyofcurrent(list, skiplistfingersearch<true>(list, finger, [value](const void *k) {
                        return comparevalues(secondfieldvalue(k), value);
                      }));
}

// ---------------------------------------------------------------- merging

int mergeskiplists(Skiplist **result, Skiplist *list1, Skiplist *list2, Skipcompare cmp,
                   void *info, bool allocate) {
  // Codes -1 to -5 name the first missing input, checked in order. Nothing is changed before all
  // checks pass.
  if (list1 == nullptr) {
    ERRORMSG("Could not merge lists, handle for list1 is NULL.\n");
    return -1;
  }
  if (list2 == nullptr) {
    ERRORMSG("Could not merge lists, handle for list2 is NULL.\n");
    return -2;
  }
  if (cmp == nullptr) {
    ERRORMSG("Could not merge lists, handle to comparefunction is NULL.\n");
    return -3;
  }
  if (list1->headpointers == nullptr) {
    ERRORMSG("Could not merge lists, headpointers for list1 is NULL.\n");
    return -4;
  }
  if (list2->headpointers == nullptr) {
    ERRORMSG("Could not merge lists, headpointers for list2 is NULL.\n");
    return -5;
  }
  if (!allocate && result != nullptr && (*result == list1 || *result == list2)) {
    // Re-initialising an input in place would drop its nodes before they are moved.
    ERRORMSG("Unable to initialize headpointers for new list.\n");
    return -8;
  }
  // The result gets room for the larger size and level count of the two inputs, and it takes
  // list2's probability.
  const Uint maxsize = list1->maxsize > list2->maxsize ? list1->maxsize : list2->maxsize;
  const Uint maxlevel = list1->maxlevel > list2->maxlevel ? list1->maxlevel : list2->maxlevel;
  // initskiplistlevels returns -2 only for a null result handle or list, mapped to -6. A missing
  // array is mapped to -7.
  const int rc = initskiplistlevels(result, maxsize, list2->probability, maxlevel, allocate);
  if (rc != 0) {
    ERRORMSG("Unable to initialize new skip list for merge result\n");
    return rc == -2 ? -6 : -7;
  }
  skiplistmergenodes(
      *result, list1, list2,
      [cmp, info](const void *key1, const void *key2) { return cmp(key1, key2, info); },
      [](Skipnode *, Skipnode *, int) {});
  // With allocate, both input handles and their arrays are released, so the caller must not use
  // list1 or list2 afterwards. Without it, the input handles stay with the caller.
  if (allocate) {
    for (Skiplist *old : {list1, list2}) {
      FREESPACE(old->headpointers);
      FREESPACE(old->tracepointers);
      FREESPACE(old);
    }
  }
  return 0;
}

// ---------------------------------------------------------------- walking and printing

int walkskiplist(Skiplist *list, Skipaction action, void *info) {
  if (list == nullptr) {
    ERRORMSG("Could not walk through skiplist, handle for list is NULL.\n");
    return -1;
  }
  if (list->headpointers == nullptr) {
    ERRORMSG("Could not walk through skiplist, headpointers for list is NULL.\n");
    return -2;
  }
  if (action == nullptr) {
    ERRORMSG("Could not walk through skiplist. Action function is NULL\n");
    return -3;
  }
  int rc = 0;
  Uint index = 0;
  // An action error does not stop the walk. Every key is still visited in order with its 0-based
  // index, and -4 is returned at the end.
  for (Skipnode *node = list->headpointers[0]; node != nullptr; node = node->forward[0]) {
    if (action(node->key, index++, info) < 0) {
      ERRORMSG("Call of action function returned an error.");
      rc = -4;
    }
  }
  return rc;
}

int printskiplistvalues(const Skiplist *list, Skipshowkey show, void *showdata) {
  if (list == nullptr) {
    ERRORMSG("Could not print values in skiplist. List handle is NULL.\n");
    return -1;
  }
  if (list->headpointers == nullptr) {
    ERRORMSG("Could not print values in skiplist. Headpointers is NULL.\n");
    return -2;
  }
  if (show == nullptr) {
    ERRORMSG("Could not print values in skiplis. Show function is NULL\n");
    return -3;
  }
  // An empty list prints a notice and counts as success.
  if (list->headpointers[0] == nullptr) {
    printf("Skiplist is empty\n");
    return 0;
  }
  for (const Skipnode *node = list->headpointers[0]; node != nullptr; node = node->forward[0])
    show(node->key, showdata);
  printf("\n");
  return 0;
}

namespace {
bool checkprintarguments(const Skiplist *list) {
  if (list == nullptr) {
    ERRORMSG("Could not print skiplist. List handle is NULL.\n");
    return false;
  }
  if (list->headpointers == nullptr) {
    ERRORMSG("Could not print skiplist. Headpointers is NULL.\n");
    return false;
  }
  return true;
}
}  // namespace

int printskiplist(const Skiplist *list, Skipshowkey show, void *showdata) {
  if (!checkprintarguments(list)) return list == nullptr ? -1 : -2;
  // Counts down from maxlevel-1 to 0 without wrapping the unsigned index. Each row has one column
  // per node, marked where the node reaches that level. For example, node levels 1,3,2 give "   []
  // " on the top row and three marks on row 0.
  for (Uint k = list->maxlevel; k-- > 0;) {
    for (const Skipnode *node = list->headpointers[0]; node != nullptr; node = node->forward[0])
      printf("%s", node->level > k ? "[] " : "   ");
    printf("\n");
  }
  // The layout is drawn even when no show function is given. Only the key line is skipped.
  if (show != nullptr) {
    for (const Skipnode *node = list->headpointers[0]; node != nullptr; node = node->forward[0])
      show(node->key, showdata);
  }
  printf("\n");
  return 0;
}

int showskipliststatistics(const Skiplist *list) {
  if (!checkprintarguments(list)) return list == nullptr ? -1 : -2;
  // reaching[k]: nodes present at level k, that is nodes of level above k.
  Uint *reaching = ALLOCSPACE(nullptr, Uint, list->maxlevel);
  for (Uint k = 0; k < list->maxlevel; k++) reaching[k] = 0;
  Uint total = 0;
  int rc = 0;
  for (const Skipnode *node = list->headpointers[0]; node != nullptr; node = node->forward[0]) {
    // A node of level 0 would have no forward link at all, so the count stops at the first one.
    if (node->level == 0) {
      ERRORMSG("Nodelevel 0 found.\n");
      rc = -3;
      break;
    }
    if (node->level > list->maxlevel) {
      ERRORMSG("Node has level greater than maximal node level.\n");
      rc = -4;
      break;
    }
    for (Uint k = 0; k < node->level; k++) reaching[k]++;
    total++;
  }
  // The size check runs only after a full walk, since an early break leaves total short.
  if (rc == 0 && total != list->count) {
    ERRORMSG("Reported list size differs from actual number of elements.\n");
    rc = -5;
  }
  if (rc == 0) {
    const char *dashes = "-----------------------------------------------------";
    printf("%s\n", dashes);
    printf("Total nodes:   %5lu\n", total);
    printf("Max list size: %5lu\n", list->maxsize);
    // The expected count at level k is total times probability to the power k. For example, 100
    // nodes at 0.5 give 100, 50, 25.
    double expected = static_cast<double>(total);
    for (Uint k = 0; k < list->maxlevel; k++) {
      printf("Level %3lu : %4lu nodes. Expected: %4lu nodes.\n", k, reaching[k],
             static_cast<Uint>(std::nearbyint(expected)));
      expected *= list->probability;
    }
    printf("Spacepeak: %5.1f MB\n", static_cast<double>(getspacepeak()) / 1048575.0);
    printf("%s\n", dashes);
  }
  FREESPACE(reaching);
  return rc;
}
