// Skip list: an ordered set of opaque keys with probabilistic balancing, searched from the head
// or with fingers (link positions that only move forward), and merged by moving nodes.
//
// Contract:
//  - Keys are pointers owned by the caller; the list orders them by a comparison
//    cmp(nodekey, key, info): negative when the node's key is smaller than key, 0 when equal,
//    positive when greater. A list holds no two equal keys.
//  - Nodes and their forward arrays, the handle, its head and trace arrays and external fingers
//    are accounted memory (ALLOCSPACE / FREESPACE). Keys are released by the list only in
//    destroyskiplist with freekeys, through freespaceviaptr.
//  - Every node of level L is linked into levels 0 to L-1; each level is a sorted chain; level 0
//    holds all keys.
//  - A finger (the list's trace pointers or an external Skipfinger) holds one link address per
//    level: a head pointer or a forward pointer inside a node. A finger searched with increasing
//    keys moves forward only. The list must not change while an external finger is used (a
//    deleted node takes its links with it).
//  - Failures write one message (ending in a newline) into the error buffer; operations that
//    return keys then return NULL, so for them NULL alone does not tell failure from absence.
//  - The levels of new nodes are drawn with randomunitvalue (include/utilities.h), so the shape
//    of a list, not its contents, depends on the state of the suite's generator.
//
// The search and merge cores are templates over the comparison, so that callers with a fixed key
// type compare inline; the operations declared after them are their instances.
#pragma once

#include <initializer_list>

#include "foundation.h"

struct Skipnode {
  Skipnode **forward;  // forward[k]: the next node of level k, for k < level
  void *key;           // the caller's key
  Uint level;          // 1 to the list's maxlevel
};

struct Skiplist {
  Uint count;               // number of keys held
  Uint maxsize;             // the number of keys the list is sized for (sets maxlevel)
  Uint maxlevel;            // number of levels
  double probability;       // chance that a node reaching level k also reaches level k+1
  Skipnode *current;        // node found, inserted or returned by the latest operation
  Skipnode **headpointers;  // maxlevel entries: first node of each level, or NULL
  Skipnode ***tracepointers;  // maxlevel link addresses: update positions and internal finger
};

// An external finger: maxlevel link addresses (accounted; makeskipfinger / freeskipfinger).
typedef Skipnode ***Skipfinger;

typedef int (*Skipcompare)(const void *nodekey, const void *key, void *info);
typedef void (*Skipshowkey)(const void *key, void *showdata);
typedef int (*Skipaction)(void *key, Uint index, void *info);

// ---------------------------------------------------------------- levels and nodes
// round(log(maxsize) / log(1/probability)), ties to even; 1 when that is below 1, when maxsize
// is below 2 or when probability is not in (0, 1).
Uint skiplistmaxlevel(double probability, Uint maxsize);
// Level of a new node: starts at 1 and, while below maxlevel, grows by 1 as long as a drawn
// randomunitvalue is not above probability.
Uint drawskipnodelevel(double probability, Uint maxlevel);
// A new node of the given level holding key, every forward pointer NULL (accounted).
Skipnode *makeskipnode(void *key, Uint level);
// Releases the forward array and the node (not the key).
void freeskipnode(Skipnode *node);

// ---------------------------------------------------------------- generic cores
// nodecmp(nodekey) compares a node's key with the searched key, as cmp above.

// Search from the head for the first node whose key is not smaller than (orequal: not smaller
// than; otherwise: greater than) the searched key. Records, per level, the link reached as the
// level's trace pointer and returns the node behind the level-0 link, or NULL.
template <bool orequal, typename Nodecmp>
Skipnode *skiplistheadsearch(Skiplist *list, Nodecmp nodecmp) {
  Skipnode *previous = nullptr;  // last node passed; NULL while still at the head
  for (Uint k = list->maxlevel; k-- > 0;) {
    Skipnode **link = previous == nullptr ? &list->headpointers[k] : &previous->forward[k];
    while (*link != nullptr) {
      const int c = nodecmp((*link)->key);
      if (orequal ? c >= 0 : c > 0) break;
      previous = *link;
      link = &previous->forward[k];
    }
    list->tracepointers[k] = link;
  }
  return *list->tracepointers[0];
}

// Finger search: from the top level down, advances the finger's link of each level over the
// nodes whose key is smaller than (orequal) or not greater than (otherwise) the searched key;
// a level that advanced lets the level below start behind the node it reached. Returns the node
// behind the finger's level-0 link, or NULL at the end of the list.
template <bool orequal, typename Nodecmp>
Skipnode *skiplistfingersearch(const Skiplist *list, Skipfinger finger, Nodecmp nodecmp) {
  Skipnode *reached = nullptr;  // last node passed on the level above in this search
  for (Uint k = list->maxlevel; k-- > 0;) {
    if (reached != nullptr) finger[k] = &reached->forward[k];
    while (*finger[k] != nullptr) {
      const int c = nodecmp((*finger[k])->key);
      if (orequal ? c >= 0 : c > 0) break;
      reached = *finger[k];
      finger[k] = &reached->forward[k];
    }
  }
  return *finger[0];
}

// Moves the nodes of list1 and list2 into result, which must be an empty list (heads NULL) with
// at least max(maxlevel1, maxlevel2) levels, by interleaving their level-0 chains by
// nodecmp(key1, key2) and relinking every level. Of two nodes with equal keys the one of list2
// is released (node and forward array, not its key). onmove(node, previous, fromlist) is called
// for every node appended to result, with the node appended before it (NULL for the first) and
// 1 or 2 for its list of origin. result->count becomes the number of nodes moved; list1 and
// list2 are left empty (heads NULL, count 0, current NULL, trace pointers at the heads).
template <typename Keycmp, typename Onmove>
void skiplistmergenodes(Skiplist *result, Skiplist *list1, Skiplist *list2, Keycmp keycmp,
                        Onmove onmove) {
  Skipnode ***tails = result->tracepointers;  // per level, the link the next node goes into
  for (Uint k = 0; k < result->maxlevel; k++) {
    result->headpointers[k] = nullptr;
    tails[k] = &result->headpointers[k];
  }
  Skipnode *node1 = list1->headpointers[0], *node2 = list2->headpointers[0];
  Skipnode *previous = nullptr;
  Uint moved = 0;
  while (node1 != nullptr || node2 != nullptr) {
    Skipnode *take;
    int fromlist;
    if (node2 == nullptr) {
      take = node1;
      fromlist = 1;
    } else if (node1 == nullptr) {
      take = node2;
      fromlist = 2;
    } else {
      const int c = keycmp(node1->key, node2->key);
      if (c == 0) {
        Skipnode *duplicate = node2;
        node2 = node2->forward[0];
        freeskipnode(duplicate);
        continue;
      }
      if (c < 0) {
        take = node1;
        fromlist = 1;
      } else {
        take = node2;
        fromlist = 2;
      }
    }
    if (fromlist == 1) {
      node1 = node1->forward[0];
    } else {
      node2 = node2->forward[0];
    }
    for (Uint k = 0; k < take->level; k++) {
      *tails[k] = take;
      tails[k] = &take->forward[k];
    }
    onmove(take, previous, fromlist);
    previous = take;
    moved++;
  }
  for (Uint k = 0; k < result->maxlevel; k++) {
    *tails[k] = nullptr;
    tails[k] = &result->headpointers[k];
  }
  result->count = moved;
  result->current = nullptr;
  for (Skiplist *emptied : {list1, list2}) {
    for (Uint k = 0; k < emptied->maxlevel; k++) {
      emptied->headpointers[k] = nullptr;
      if (emptied->tracepointers != nullptr)
        emptied->tracepointers[k] = &emptied->headpointers[k];
    }
    emptied->count = 0;
    emptied->current = nullptr;
  }
}

// ---------------------------------------------------------------- creation and destruction
// list is the address of the handle (NULL: -2, "Space for new skiplist is not allocated.\n").
// allocate true: *list becomes a new handle with new head and trace arrays of maxlevel entries.
// allocate false: *list must exist (else -2, "Space for new skiplist is not allocated.\n") and
// own its head array (else -4) and trace array (else -6), which are reused and must have room
// for the new maxlevel. Then count 0, current NULL, heads NULL, trace pointers at the heads.
int initskiplist(Skiplist **list, Uint maxsize, double probability, bool allocate);
// As initskiplist, then one node of a drawn level holding firstkey; count 1, current that node.
int makeskiplist(Skiplist **list, Uint maxsize, double probability, bool allocate,
                 void *firstkey);
// Releases every node (with freekeys also each key through freespaceviaptr); with freehandle
// also the head and trace arrays and the handle. Without freehandle the handle is left as an
// empty list with its arrays. 0; -1 handle NULL; -2 head array NULL (the handle is still
// released with freehandle).
int destroyskiplist(Skiplist *list, bool freehandle, bool freekeys);

// ---------------------------------------------------------------- updates
// Adds key; returns the held equal key (current set to its node) when there is one, NULL after
// adding key (current set to the new node). NULL with a message on a missing argument.
void *insertskiplist(Skiplist *list, void *key, Skipcompare cmp, void *info);
// Removes the node of the key equal to key and returns that key (not released); NULL when
// absent or on a missing argument (with a message).
void *deleteskiplist(Skiplist *list, const void *key, Skipcompare cmp, void *info);

// ---------------------------------------------------------------- searches from the head
// The held key equal to key (current set to its node); NULL when absent (current unchanged).
void *searchskiplist(Skiplist *list, const void *key, Skipcompare cmp, void *info);
// The smallest key (current set to its node); NULL for an empty list (current NULL).
void *minkeyskiplist(Skiplist *list);
// The first key greater than key (nextkeyskiplist) or not smaller than key
// (nextequalkeyskiplist), current set to its node; NULL when there is none.
void *nextkeyskiplist(Skiplist *list, const void *key, Skipcompare cmp, void *info);
void *nextequalkeyskiplist(Skiplist *list, const void *key, Skipcompare cmp, void *info);
// Moves current to its level-0 successor and returns its key; NULL at the end or without
// current.
void *nextkeyfromcurrent(Skiplist *list);

// ---------------------------------------------------------------- finger searches
// With the trace pointers as the finger: NULL at once when the finger's level-0 node is already
// greater than key; otherwise the first key greater than (not smaller than) key at or after the
// finger, current set; NULL at the end.
void *nextkeyinternalfinger(Skiplist *list, const void *key, Skipcompare cmp, void *info);
void *nextequalkeyinternalfinger(Skiplist *list, const void *key, Skipcompare cmp, void *info);
// Points every trace pointer at its head pointer. 0; -1 handle, -2 head array, -3 trace array
// NULL.
int resetinternalfinger(Skiplist *list);

// A new finger at the head pointers of list; NULL with a message on a missing argument.
Skipfinger makeskipfinger(const Skiplist *list);
void freeskipfinger(Skipfinger finger);

// With an external finger: the first key not smaller than key at or after the finger (current
// set), or NULL; the finger advances. A later search for a smaller key returns the first key at
// or after the finger, never an earlier one.
void *nextequalkeyfingergeneric(Skiplist *list, Skipfinger finger, const void *key,
                                Skipcompare cmp, void *info);
// As nextequalkeyfingergeneric, but the first key greater than key, and NULL at once when the
// finger's level-0 node is already greater than key.
void *nextkeyfinger(Skiplist *list, Skipfinger finger, const void *key, Skipcompare cmp,
                    void *info);
// As nextequalkeyfingergeneric for lists whose keys are addresses of Uint values; key is the
// address of the searched value. Compares inline.
void *nextequalkeyfingerdirect(Skiplist *list, Skipfinger finger, const Uint *key);
// As nextequalkeyfingerdirect for lists whose keys are records whose second field is the address
// of a Uint value (for example a Skipnode of a list of Uint keys); key is the address of the
// searched value. cmp is accepted and never called.
void *nextequalkeyfinger(Skiplist *list, Skipfinger finger, const Uint *key, Skipcompare cmp);

// ---------------------------------------------------------------- merging
// Moves the nodes of list1 and list2 into *result (maxsize and maxlevel the larger ones, the
// probability of list2); of two equal keys one node is released (not its key). allocate true:
// *result becomes a new list and the handles of list1 and list2 (with their arrays) are
// released. allocate false: *result is re-initialised in place (its arrays need room for the
// result's maxlevel) and list1 and list2 are left empty.
// 0; -1 list1 NULL; -2 list2 NULL; -3 cmp NULL; -4 / -5 head array of list1 / list2 NULL;
// -6 *result missing and -7 its head or trace array missing (allocate false); -8 *result is
// list1 or list2.
int mergeskiplists(Skiplist **result, Skiplist *list1, Skiplist *list2, Skipcompare cmp,
                   void *info, bool allocate);

// ---------------------------------------------------------------- walking and printing
// Calls action(key, index, info) for every key in order, index from 0. A negative result leaves
// "Call of action function returned an error." in the error buffer and the walk goes on.
// 0; -1 handle, -2 head array, -3 action NULL; -4 when an action failed.
int walkskiplist(Skiplist *list, Skipaction action, void *info);
// Prints every key through show(key, showdata) in order on standard output, then a newline;
// "Skiplist is empty\n" for an empty list. 0; -1 handle, -2 head array, -3 show NULL.
int printskiplistvalues(const Skiplist *list, Skipshowkey show, void *showdata);
// Prints the level structure ("[] " for a node present at a level, three blanks otherwise; one
// line per level from the top), then the keys through show (when not NULL) and a newline.
// 0; -1 handle, -2 head array.
int printskiplist(const Skiplist *list, Skipshowkey show, void *showdata);
// Prints the node counts per level against the expected counts and the accounted space peak.
// 0; -1 handle, -2 head array; -3 a node of level 0, -4 a node above maxlevel, -5 count differs
// from the number of nodes.
int showskipliststatistics(const Skiplist *list);
