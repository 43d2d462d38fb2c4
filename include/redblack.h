// Red-black tree of opaque keys: search, insert, delete, neighbour queries and walks, with a
// process-wide byte counter of its nodes.
//
// A tree is a pointer to its root node (nullptr for the empty tree) held by the caller. The tree
// never looks into a key; the caller's comparison function orders them and gets the caller's info
// unchanged. Keys that compare equal are one key: the tree holds no duplicates. Nodes come from
// the system allocator (not accounted memory); each counts 32 bytes in the node counter.
#pragma once

#include "foundation.h"

struct Redblacknode {
  void *key;           // the caller's key
  Redblacknode *left;  // smaller keys
  Redblacknode *right; // greater keys
  Uchar red;           // 1 red, 0 black
};

// Negative, 0 or positive as key1 is smaller than, equal to or greater than key2.
typedef int (*Dictcomparefunction)(const void *key1, const void *key2, void *info);

// Visit kinds reported by the walks.
enum Redblackvisit {
  Redblackpreorder = 0,   // node with children, before its first subtree
  Redblackpostorder = 1,  // node with children, between its two subtrees
  Redblackendorder = 2,   // node with children, after its second subtree
  Redblackleaf = 3        // node without children, reported once
};

// action(key, visit kind, depth (0 at the root), info). A walk that wants every key once, in
// order, acts on Redblackpostorder and Redblackleaf.
typedef int (*Dictaction)(const void *key, Redblackvisit which, Uint depth, void *info);
// A key test of redblacktreewalkrange.
typedef bool (*Dictkeytest)(const void *key, void *info);
// Releases one key in redblacktreedestroy.
typedef void (*Dictfreekey)(void *key, void *info);

// The held key equal to key (*created = false) or key itself, newly added (*created = true);
// nullptr with *created = false when rootp is nullptr.
void *redblacktreeinsert(void *key, bool *created, Redblacknode **rootp, Dictcomparefunction cmp,
                         void *info);
// The held key equal to key, or nullptr (also for rootp == nullptr).
void *redblacktreefind(const void *key, Redblacknode *const *rootp, Dictcomparefunction cmp,
                       void *info);
// 0 when the key was found and its node removed; -1 when the tree is empty or holds no equal
// key. The key itself is not released.
int redblacktreedelete(const void *key, Redblacknode **rootp, Dictcomparefunction cmp,
                       void *info);

// 0 after a complete walk (also for a null root or action); -1 as soon as an action returns
// non-zero.
int redblacktreewalk(const Redblacknode *root, Dictaction action, void *info);
// As redblacktreewalk with greater keys first.
int redblacktreewalkreverse(const Redblacknode *root, Dictaction action, void *info);
// 0 after a complete walk; stops at an action result that is negative or 1 and returns it; any
// other result (0, 2, ...) continues the walk.
int redblacktreewalkstop(const Redblacknode *root, Dictaction action, void *info);
// Ascending walk acting (with kind Redblackpostorder or Redblackleaf) only on keys for which both
// tests hold; the smaller subtree of a node is entered only when lower holds for its key, the
// greater subtree only when upper holds. 0, or -1 when an action returns non-zero.
int redblacktreewalkrange(const Redblacknode *root, Dictaction action, void *actioninfo,
                          Dictkeytest lower, Dictkeytest upper, void *testinfo);

void *redblacktreeminimum(const Redblacknode *root);  // nullptr for an empty tree
void *redblacktreemaximum(const Redblacknode *root);  // nullptr for an empty tree
void *redblacktreerootkey(const Redblacknode *root);  // nullptr for an empty tree
// Neighbours of key (which need not be held); nullptr when there is none.
void *redblacktreepreviousequal(const void *key, const Redblacknode *root,
                                Dictcomparefunction cmp, void *info);  // greatest <= key
void *redblacktreeprevious(const void *key, const Redblacknode *root, Dictcomparefunction cmp,
                           void *info);  // greatest < key
void *redblacktreenext(const void *key, const Redblacknode *root, Dictcomparefunction cmp,
                       void *info);  // smallest > key
void *redblacktreenextequal(const void *key, const Redblacknode *root, Dictcomparefunction cmp,
                            void *info);  // smallest >= key

// Releases every node (post-order). With freekeys each key is first passed to freekey(key,
// freeinfo), or to the system's free when freekey is nullptr.
void redblacktreedestroy(bool freekeys, Dictfreekey freekey, void *freeinfo, Redblacknode *root);

Uint getredblacktreespacepeak(void);     // peak of the node bytes over all trees
Uint getredblacktreespacecurrent(void);  // node bytes held now over all trees

// Debugging print of the tree's shape on standard output, each key read as a Uint.
void redblacktreeshowshape(const Redblacknode *root);
