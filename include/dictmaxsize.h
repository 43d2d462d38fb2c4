// Bounded dictionary: keeps the maxsize greatest keys offered so far (in the order of a
// comparison function), on a red-black tree.
#pragma once

#include "redblack.h"

struct Dictmaxsize {
  Uint count;          // keys held
  Uint maxsize;        // at most this many keys are held
  void *worst;         // the smallest key held
  Redblacknode *root;  // the tree of the held keys
  void *lastinserted;  // key added by the latest insertion that changed the dictionary
  void *lastremoved;   // key pushed out by the latest insertion into a full dictionary
};

// Prints a key (accepted by insertDictmaxsize, not used).
typedef void (*Dictshowkey)(const void *key, void *showinfo);

// count 0, maxsize set, the four pointers nullptr.
void initdictmaxsize(Dictmaxsize *dict, Uint maxsize);
// Offers key. Not full: key is added (unless an equal key is held). Full: key replaces the worst
// key when cmp(worst, key) < 0 (ties keep the held key), and lastremoved names the dropped key,
// which stays the caller's. 0, or -2 with "insertDictmaxsize: deletion failed" when the worst
// key cannot be removed. The caller owns the keys and releases the tree with
// redblacktreedestroy(false, nullptr, nullptr, dict->root).
int insertDictmaxsize(Dictmaxsize *dict, Dictcomparefunction cmp, void *cmpinfo, Dictshowkey show,
                      void *showinfo, void *key);
