// Red-black tree and bounded dictionary against std::set under random operations, with the
// tree's invariants checked along the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <random>
#include <set>
#include <vector>

#include "dictmaxsize.h"
#include "redblack.h"

namespace {

// Three-way order of two Uint keys: -1, 0 or 1 as the first is below, equal to or above the
// second. When info is non-null it is read as a Uint counter and raised once per call; calls that
// pass nullptr are not counted.
int compareuint(const void *a, const void *b, void *info) {
  if (info != nullptr) {
    (*static_cast<Uint *>(info))++;  // counts comparisons, proving info is passed through
  }
  const Uint x = *static_cast<const Uint *>(a);
  const Uint y = *static_cast<const Uint *>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

// Reads the Uint a tree key points at. The pointer must not be null, so callers check for null
// first, as expectsamekey does.
Uint keyof(const void *key) { return *static_cast<const Uint *>(key); }

// Checks order, colours and black heights; returns the black height, counts the nodes.
Uint checksubtree(const Redblacknode *node, const Uint *low, const Uint *high, Uint *nodes) {
  // An empty subtree counts as one black level. A black node with no children therefore returns 1
  // + 1 = 2, and a red one with no children returns 1.
  if (node == nullptr) {
    return 1;
  }
  (*nodes)++;
  const Uint key = keyof(node->key);
  // low and high are exclusive bounds taken from the ancestors: going left narrows high to this
  // key, going right narrows low. The strict comparisons also reject a key that is stored twice.
  if (low != nullptr) {
    EXPECT_LT(*low, key);
  }
  if (high != nullptr) {
    EXPECT_LT(key, *high);
  }
  // No red node may have a red child. Together with the equal black heights below, this keeps the
  // height within twice the black height.
  if (node->red) {
    EXPECT_FALSE(node->left != nullptr && node->left->red) << "red node " << key << " red left";
    EXPECT_FALSE(node->right != nullptr && node->right->red) << "red node " << key << " red right";
  }
  // &key points at this call's local copy, which lives until both recursive calls return.
  const Uint lefth = checksubtree(node->left, low, &key, nodes);
  const Uint righth = checksubtree(node->right, &key, high, nodes);
  EXPECT_EQ(lefth, righth) << "black heights differ below " << key;
  // Only black nodes add to the height. For example, a black root with two childless red children
  // gets 1 from each side and returns 1 + 1 = 2.
  return lefth + (node->red ? 0 : 1);
}

// A non-empty root must be black. The node count must equal expectednodes, so a node lost or
// duplicated by rotations shows up here even when the colours are right.
void checktree(const Redblacknode *root, Uint expectednodes) {
  if (root != nullptr) {
    EXPECT_FALSE(root->red) << "root is red";
  }
  Uint nodes = 0;
  checksubtree(root, nullptr, nullptr, &nodes);
  EXPECT_EQ(nodes, expectednodes);
}

// Height in nodes, with 0 for an empty tree. Used to bound the balance and to confirm the shape
// built by deeptree.
Uint treeheight(const Redblacknode *node) {
  return node == nullptr ? 0 : 1 + std::max(treeheight(node->left), treeheight(node->right));
}

// Collects the keys of a walk with their visit kinds.
struct Walkrecord {
  std::vector<Uint> inorder;        // keys of kinds 1 and 3
  std::vector<int> kinds;           // every visit kind, in order
  Uint stopat = UINT64_MAX;         // key at which the action returns stopresult
  // Returned for the stopat key; 0, the default, lets the walk go on.
  int stopresult = 0;
};

// Logs every visit kind. Only Redblackpostorder and Redblackleaf visits, one per key, add the key,
// so inorder receives each key exactly once. The stop test runs only at those visits, so a walk
// that stops has already recorded the stop key. The Uint argument is ignored.
int recordvisit(const void *key, Redblackvisit which, Uint, void *info) {
  auto *record = static_cast<Walkrecord *>(info);
  record->kinds.push_back((int)which);
  if (which == Redblackpostorder || which == Redblackleaf) {
    record->inorder.push_back(keyof(key));
    if (keyof(key) == record->stopat) {
      return record->stopresult;
    }
  }
  return 0;
}

// The walk must return 0 here. With stopat left at UINT64_MAX, no key in these tests matches, so
// recordvisit always answers 0.
std::vector<Uint> inorderkeys(const Redblacknode *root) {
  Walkrecord record;
  EXPECT_EQ(redblacktreewalk(root, recordvisit, &record), 0);
  return record.inorder;
}

// Reference answers of the neighbour queries.
const Uint *refpreviousequal(const std::set<Uint> &ref, Uint key) {
  // Greatest key not above key: upper_bound finds the first greater key, and the one before it is
  // the answer. With {2, 5}, key 5 gives 5 and key 1 gives nullptr.
  auto it = ref.upper_bound(key);
  return it == ref.begin() ? nullptr : &*std::prev(it);
}
const Uint *refprevious(const std::set<Uint> &ref, Uint key) {
  // Greatest key strictly below key: the element before the first key not smaller. With {2, 5},
  // key 5 gives 2.
  auto it = ref.lower_bound(key);
  return it == ref.begin() ? nullptr : &*std::prev(it);
}
const Uint *refnext(const std::set<Uint> &ref, Uint key) {
  // Smallest key strictly above key, or nullptr past the end. With {2, 5}, key 5 gives nullptr.
  auto it = ref.upper_bound(key);
  return it == ref.end() ? nullptr : &*it;
}
const Uint *refnextequal(const std::set<Uint> &ref, Uint key) {
  // Smallest key not below key. With {2, 5}, key 3 gives 5 and key 5 gives 5.
  auto it = ref.lower_bound(key);
  return it == ref.end() ? nullptr : &*it;
}

// A null expected value means the tree must answer nullptr. Otherwise the answer must be non-null
// and point at an equal value; its address may differ from the reference's address.
void expectsamekey(const void *got, const Uint *expected, const char *what, Uint key) {
  if (expected == nullptr) {
    EXPECT_EQ(got, nullptr) << what << " of " << key;
  } else {
    // ASSERT_NE returns only from this helper, which keeps keyof away from a null pointer. The
    // caller goes on, and the HasFailure check in the random test ends the seed.
    ASSERT_NE(got, nullptr) << what << " of " << key;
    EXPECT_EQ(keyof(got), *expected) << what << " of " << key;
  }
}

// Twelve seeds of 4000 mixed operations each. A std::set stands in as the reference for
// membership, neighbour queries, walk order and node accounting.
TEST(Redblacktree, RandomOperationsAgreeWithStdSet) {
  for (Uint seed = 1; seed <= 12; seed++) {
    std::mt19937_64 gen(seed);
    // Seeds 3, 6, 9 and 12 draw from only 40 values, so most inserts hit keys already held and
    // most deletes find something.
    const Uint keyrange = seed % 3 == 0 ? 40 : 600;  // small ranges give many duplicates
    // The tree stores pointers into this deque. push_back on a deque never moves existing
    // elements, which a vector could do. Duplicate keys are pushed too and simply stay unused.
    std::deque<Uint> keystore;                        // stable addresses of inserted keys
    std::set<Uint> ref;
    Redblacknode *root = nullptr;
    // Baseline of the tree's node-space counter, so that nodes from earlier tests do not matter.
    const Uint nodebytesbefore = getredblacktreespacecurrent();
    Uint comparisons = 0;
    for (int step = 0; step < 4000; step++) {
      Uint value = gen() % keyrange;
      // Operations 0–4 insert (half of the steps), 5–7 delete and 8–9 run every query.
      const int operation = (int)(gen() % 10);
      if (operation < 5) {
        keystore.push_back(value);
        bool created = true;
        // created starts true so that a duplicate insert is seen to clear it.
        void *held = redblacktreeinsert(&keystore.back(), &created, &root, compareuint,
                                        &comparisons);
        const bool isnew = ref.insert(value).second;
        ASSERT_EQ(created, isnew) << "insert " << value;
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(keyof(held), value);
        if (isnew) {
          // A new key is stored by its pointer, so the tree returns the very address it was given.
          EXPECT_EQ(held, &keystore.back());
        } else {
          EXPECT_NE(held, &keystore.back()) << "a duplicate returns the held key";
        }
      } else if (operation < 8) {
        // Deleting by a stack copy of the value shows that deletion goes by comparison, not by
        // address. It returns -1 when the key is absent.
        int result = redblacktreedelete(&value, &root, compareuint, nullptr);
        ASSERT_EQ(result, ref.erase(value) == 1 ? 0 : -1) << "delete " << value;
      } else {
        void *found = redblacktreefind(&value, &root, compareuint, nullptr);
        expectsamekey(found, ref.count(value) ? &*ref.find(value) : nullptr, "find", value);
        expectsamekey(redblacktreepreviousequal(&value, root, compareuint, nullptr),
                      refpreviousequal(ref, value), "previousequal", value);
        expectsamekey(redblacktreeprevious(&value, root, compareuint, nullptr),
                      refprevious(ref, value), "previous", value);
        expectsamekey(redblacktreenext(&value, root, compareuint, nullptr), refnext(ref, value),
                      "next", value);
        expectsamekey(redblacktreenextequal(&value, root, compareuint, nullptr),
                      refnextequal(ref, value), "nextequal", value);
      }
      // Full checks run at steps 0, 97, 194 and so on, since each one walks the whole tree.
      if (step % 97 == 0) {
        checktree(root, ref.size());
        // Ends this seed on the first failure, so a broken tree does not flood the log.
        ASSERT_FALSE(HasFailure()) << "seed " << seed << " step " << step;
        EXPECT_EQ(inorderkeys(root), std::vector<Uint>(ref.begin(), ref.end()));
        // Each live node accounts for 32 bytes. For example, 10 distinct keys held give 320 bytes
        // above the baseline.
        EXPECT_EQ(getredblacktreespacecurrent() - nodebytesbefore, 32 * ref.size());
      }
    }
    // Only the insert calls pass the counter, so this proves that info reached the comparison
    // function.
    EXPECT_GT(comparisons, 0U);
    checktree(root, ref.size());
    // The 0 passed as the key only labels the failure message.
    expectsamekey(redblacktreeminimum(root), ref.empty() ? nullptr : &*ref.begin(), "minimum", 0);
    expectsamekey(redblacktreemaximum(root), ref.empty() ? nullptr : &*ref.rbegin(), "maximum",
                  0);
    // Reverse walk: descending keys.
    Walkrecord reverse;
    EXPECT_EQ(redblacktreewalkreverse(root, recordvisit, &reverse), 0);
    EXPECT_EQ(reverse.inorder, std::vector<Uint>(ref.rbegin(), ref.rend()));
    // false keeps the keys, which live in the deque. The node space must then return exactly to
    // the baseline.
    redblacktreedestroy(false, nullptr, nullptr, root);
    EXPECT_EQ(getredblacktreespacecurrent(), nodebytesbefore);
  }
}

// Ascending keys are the worst case for an unbalanced search tree, a chain of 1000 nodes. The
// rebalancing must prevent that.
TEST(Redblacktree, AscendingInsertionStaysBalancedAndWalksInOrder) {
  std::vector<Uint> keys(1000);
  Redblacknode *root = nullptr;
  for (Uint i = 0; i < keys.size(); i++) {
    keys[i] = i + 1;
    bool created = false;
    redblacktreeinsert(&keys[i], &created, &root, compareuint, nullptr);
    EXPECT_TRUE(created);
  }
  checktree(root, keys.size());
  // 2·log2(1000) ≈ 19.93, so the height may be at most 19 nodes.
  EXPECT_LE((double)treeheight(root), 2.0 * std::log2((double)keys.size()));
  EXPECT_EQ(inorderkeys(root), keys);
  // Every node with children is met with kinds 0, 1, 2; a node without children once with 3.
  Walkrecord record;
  redblacktreewalk(root, recordvisit, &record);
  Uint leaves = (Uint)std::count(record.kinds.begin(), record.kinds.end(), 3);
  Uint inner = (Uint)std::count(record.kinds.begin(), record.kinds.end(), 1);
  // Each key is met exactly once in order, either as a node with children (kind 1) or as one
  // without (kind 3).
  EXPECT_EQ(leaves + inner, keys.size());
  // Each node with children is also met once before (kind 0) and once after (kind 2) its in-order
  // visit.
  EXPECT_EQ((Uint)std::count(record.kinds.begin(), record.kinds.end(), 0), inner);
  EXPECT_EQ((Uint)std::count(record.kinds.begin(), record.kinds.end(), 2), inner);
  redblacktreedestroy(false, nullptr, nullptr, root);
}

TEST(Redblacktree, EdgeCases) {
  Redblacknode *root = nullptr;
  Uint one = 1, two = 2, three = 3, otherthree = 3, four = 4, zero = 0;
  // Deleting from an empty tree and through a null root pointer both give -1.
  EXPECT_EQ(redblacktreedelete(&one, &root, compareuint, nullptr), -1);
  EXPECT_EQ(redblacktreedelete(&one, nullptr, compareuint, nullptr), -1);
  bool created = true;
  // With no root pointer to write to, insert gives nullptr and reports that nothing was created.
  EXPECT_EQ(redblacktreeinsert(&one, &created, nullptr, compareuint, nullptr), nullptr);
  EXPECT_FALSE(created);
  EXPECT_EQ(redblacktreeminimum(root), nullptr);
  EXPECT_EQ(redblacktreemaximum(root), nullptr);
  EXPECT_EQ(redblacktreerootkey(root), nullptr);
  // An empty walk returns 0 without calling the action. Otherwise recordvisit would dereference
  // the null info.
  EXPECT_EQ(redblacktreewalk(root, recordvisit, nullptr), 0);

  // Inserting 2, 1, 3 leaves 2 at the root with 1 and 3 below it, as the root key check further
  // down shows.
  for (Uint *key : {&two, &one, &three}) {
    redblacktreeinsert(key, &created, &root, compareuint, nullptr);
  }
  const Uint bytes = getredblacktreespacecurrent();
  // A duplicate returns the key already held (&three), not the offered &otherthree, and allocates
  // nothing.
  EXPECT_EQ(redblacktreeinsert(&otherthree, &created, &root, compareuint, nullptr), &three);
  EXPECT_FALSE(created);
  EXPECT_EQ(getredblacktreespacecurrent(), bytes) << "a duplicate adds no node";
  EXPECT_EQ(redblacktreedelete(&four, &root, compareuint, nullptr), -1);
  EXPECT_EQ(redblacktreerootkey(root), &two);
  EXPECT_EQ(redblacktreepreviousequal(&zero, root, compareuint, nullptr), nullptr);
  // The maximum key has no successor.
  EXPECT_EQ(redblacktreenext(&three, root, compareuint, nullptr), nullptr);
  // The root has two children: its successor's key moves into its place.
  EXPECT_EQ(redblacktreedelete(&two, &root, compareuint, nullptr), 0);
  // The root's key pointer is now &three, which confirms the successor moved into the root.
  EXPECT_EQ(redblacktreerootkey(root), &three);
  EXPECT_EQ(inorderkeys(root), (std::vector<Uint>{1, 3}));
  checktree(root, 2);
  // Exactly one 32-byte node was released.
  EXPECT_EQ(getredblacktreespacecurrent(), bytes - 32);
  const Uint peak = getredblacktreespacepeak();
  redblacktreedestroy(false, nullptr, nullptr, root);
  // The peak is a high-water mark; destroying the tree does not lower it.
  EXPECT_EQ(getredblacktreespacepeak(), peak) << "the peak stays after destruction";
}

TEST(Redblacktree, WalkStopAndEarlyEnd) {
  // Inserted in this order the keys form a tree whose in-order sequence is 1, 3, 4, 5, 7, 8, 9.
  std::vector<Uint> keys{5, 3, 8, 1, 4, 7, 9};
  Redblacknode *root = nullptr;
  bool created;
  for (Uint &key : keys) {
    redblacktreeinsert(&key, &created, &root, compareuint, nullptr);
  }
  Walkrecord goeson;
  goeson.stopat = 4;
  goeson.stopresult = 2;
  // For redblacktreewalkstop a result of 2 does not stop the walk: it visits all seven keys and
  // returns 0.
  EXPECT_EQ(redblacktreewalkstop(root, recordvisit, &goeson), 0);
  EXPECT_EQ(goeson.inorder, (std::vector<Uint>{1, 3, 4, 5, 7, 8, 9}));
  Walkrecord stops;
  stops.stopat = 4;
  stops.stopresult = 1;
  // A result of 1 stops the walk right after key 4 and is returned as is.
  EXPECT_EQ(redblacktreewalkstop(root, recordvisit, &stops), 1);
  EXPECT_EQ(stops.inorder, (std::vector<Uint>{1, 3, 4}));
  Walkrecord negative;
  negative.stopat = 7;
  negative.stopresult = -5;
  // A negative result also stops the walk and is passed back unchanged.
  EXPECT_EQ(redblacktreewalkstop(root, recordvisit, &negative), -5);
  Walkrecord plain;
  plain.stopat = 7;
  plain.stopresult = 2;
  // redblacktreewalk stops at the first non-zero result, here 2 at key 7, and then returns -1
  // instead of that value.
  EXPECT_EQ(redblacktreewalk(root, recordvisit, &plain), -1) << "any non-zero result stops";
  EXPECT_EQ(plain.inorder, (std::vector<Uint>{1, 3, 4, 5, 7}));
  Walkrecord reverse;
  reverse.stopat = 5;
  reverse.stopresult = 1;
  // The reverse walk descends from 9 and also answers -1 after stopping at 5.
  EXPECT_EQ(redblacktreewalkreverse(root, recordvisit, &reverse), -1);
  EXPECT_EQ(reverse.inorder, (std::vector<Uint>{9, 8, 7, 5}));
  redblacktreedestroy(false, nullptr, nullptr, root);
}

// Inclusive range limits given to both range predicates through one info pointer.
struct Rangebounds {
  Uint low, high;
};
// True while a key is at or above the lower limit.
bool atleastlow(const void *key, void *info) {
  return keyof(key) >= static_cast<Rangebounds *>(info)->low;
}
// True while a key is at or below the upper limit.
bool atmosthigh(const void *key, void *info) {
  return keyof(key) <= static_cast<Rangebounds *>(info)->high;
}

TEST(Redblacktree, WalkRangeActsOnKeysInsideOnly) {
  std::mt19937_64 gen(7);
  std::deque<Uint> keys;
  std::set<Uint> ref;
  Redblacknode *root = nullptr;
  bool created;
  for (int i = 0; i < 300; i++) {
    keys.push_back(gen() % 1000);
    // Only keys the tree newly created go into the reference. Repeated draws are still pushed to
    // the deque but never stored.
    if (redblacktreeinsert(&keys.back(), &created, &root, compareuint, nullptr) != nullptr &&
        created) {
      ref.insert(keys.back());
    }
  }
  // In order: the whole range, an inner slice, an empty range (low above high) and a range
  // reaching past every key.
  for (Rangebounds bounds : {Rangebounds{0, 999}, Rangebounds{100, 200}, Rangebounds{500, 499},
                             Rangebounds{998, 5000}}) {
    Walkrecord record;
    // The walk must call the action only for keys meeting both predicates, in ascending order, and
    // return 0.
    EXPECT_EQ(redblacktreewalkrange(root, recordvisit, &record, atleastlow, atmosthigh, &bounds),
              0);
    std::vector<Uint> expected;
    for (Uint key : ref) {
      if (key >= bounds.low && key <= bounds.high) {
        expected.push_back(key);
      }
    }
    EXPECT_EQ(record.inorder, expected) << bounds.low << ".." << bounds.high;
  }
  redblacktreedestroy(false, nullptr, nullptr, root);
}

// Frees a key made by new, after adding its value to the Uint total in info.
void countfreedkey(void *key, void *info) {
  (*static_cast<Uint *>(info)) += keyof(key);
  delete static_cast<Uint *>(key);
}

TEST(Redblacktree, DestroyReleasesKeysAndNodes) {
  const Uint before = getredblacktreespacecurrent();
  Redblacknode *root = nullptr;
  bool created;
  for (Uint i = 1; i <= 10; i++) {
    redblacktreeinsert(new Uint(i), &created, &root, compareuint, nullptr);
  }
  Uint sum = 0;
  // true hands each key to countfreedkey. The total 1 + 2 + … + 10 = 55 shows every key was freed
  // once.
  redblacktreedestroy(true, countfreedkey, &sum, root);
  EXPECT_EQ(sum, 55U);
  EXPECT_EQ(getredblacktreespacecurrent(), before);
  // The destroyed tree's nodes are gone, so the root is reset before the next tree is built.
  root = nullptr;
  for (Uint i = 1; i <= 10; i++) {
    auto *key = static_cast<Uint *>(malloc(sizeof(Uint)));
    *key = i;
    redblacktreeinsert(key, &created, &root, compareuint, nullptr);
  }
  // With no free function given, the keys are released with free(), which is why these keys come
  // from malloc.
  redblacktreedestroy(true, nullptr, nullptr, root);  // keys go to free()
  EXPECT_EQ(getredblacktreespacecurrent(), before);
}

// Builds a valid tree whose rightmost path has 2*blackheight nodes (alternating black and red,
// the side subtrees perfect and black), from the given nodes.
Redblacknode *perfectblack(std::vector<Redblacknode *> &pool, Uint blackheight) {
  if (blackheight == 0) {
    return nullptr;
  }
  Redblacknode *node = pool.back();
  pool.pop_back();
  node->red = 0;
  node->left = perfectblack(pool, blackheight - 1);
  node->right = perfectblack(pool, blackheight - 1);
  return node;
}
// Each level is a black node with a perfect black left side and a red right child. That red child
// has its own perfect black left side and, below it, the next level. A level costs 2·(2^(b−1) − 1)
// + 2 = 2^b nodes and adds two nodes of height and one black level.
Redblacknode *deeptree(std::vector<Redblacknode *> &pool, Uint blackheight) {
  Redblacknode *node = pool.back();
  pool.pop_back();
  node->red = 0;
  node->left = perfectblack(pool, blackheight - 1);
  Redblacknode *rednode = pool.back();
  pool.pop_back();
  rednode->red = 1;
  rednode->left = perfectblack(pool, blackheight - 1);
  // At black height 1 the level is just a black node with a red right child, since both perfect
  // sides are empty.
  rednode->right = blackheight == 1 ? nullptr : deeptree(pool, blackheight - 1);
  node->right = rednode;
  return node;
}
// Renumbers keys in-order, 0, 1, 2 and so on, so the rearranged nodes form a valid search tree
// whatever keys they held before.
void assignkeys(Redblacknode *node, std::vector<Uint> &keys, Uint *next) {
  if (node != nullptr) {
    assignkeys(node->left, keys, next);
    keys[*next] = *next;
    node->key = &keys[*next];
    (*next)++;
    assignkeys(node->right, keys, next);
  }
}
// Gathers every node post-order. The order does not matter, because deeptree and perfectblack
// overwrite the colour and both links of each node they take.
void collectnodes(Redblacknode *node, std::vector<Redblacknode *> &pool) {
  if (node != nullptr) {
    collectnodes(node->left, pool);
    collectnodes(node->right, pool);
    pool.push_back(node);
  }
}

// Deletions deep in a tree taller than 32 levels grow the path stack beyond its local room.
TEST(Redblacktree, DeletionsInATallTree) {
  // Since each level costs 2^b nodes, needed = 2 + 4 + … + 2^18 = 2^19 − 2 = 524286 nodes.
  const Uint blackheight = 18;  // rightmost path of 36 nodes
  Uint needed = 0;
  for (Uint b = 1; b <= blackheight; b++) {
    needed += 2 * ((Uint(1) << (b - 1)) - 1) + 2;
  }
  // Nodes are made by the tree itself (so the node counter stays right) and then rearranged.
  std::vector<Uint> keys(needed);
  Redblacknode *scratch = nullptr;
  bool created;
  // The keys inserted here are only placeholders. scratch exists only to hand over accounted nodes
  // and is never used as a tree afterwards.
  for (Uint i = 0; i < needed; i++) {
    keys[i] = i;
    redblacktreeinsert(&keys[i], &created, &scratch, compareuint, nullptr);
  }
  std::vector<Redblacknode *> pool;
  collectnodes(scratch, pool);
  Redblacknode *root = deeptree(pool, blackheight);
  // An empty pool shows that deeptree used exactly the needed nodes.
  ASSERT_TRUE(pool.empty());
  Uint next = 0;
  assignkeys(root, keys, &next);
  ASSERT_EQ(treeheight(root), 2 * blackheight);
  checktree(root, needed);
  std::set<Uint> ref(keys.begin(), keys.end());
  // The greatest keys lie on the deep path: delete from there, then some on the way up.
  for (int i = 0; i < 40; i++) {
    // In-order numbering places the greatest keys along the long right path, so these deletions
    // begin at its deepest end.
    Uint victim = *ref.rbegin();
    ASSERT_EQ(redblacktreedelete(&victim, &root, compareuint, nullptr), 0);
    ref.erase(victim);
  }
  std::mt19937_64 gen(3);
  for (int i = 0; i < 200; i++) {
    // Random victims, many already deleted; those must give -1, matching the reference.
    Uint victim = gen() % needed;
    ASSERT_EQ(redblacktreedelete(&victim, &root, compareuint, nullptr),
              ref.erase(victim) == 1 ? 0 : -1);
  }
  checktree(root, ref.size());
  EXPECT_EQ(inorderkeys(root), std::vector<Uint>(ref.begin(), ref.end()));
  // The keys are in a vector, so only the nodes are released.
  redblacktreedestroy(false, nullptr, nullptr, root);
}

// The reference of the bounded dictionary: the maxsize greatest distinct keys offered.
TEST(Dictmaxsize, RandomInsertionsKeepTheGreatestKeys) {
  // Ten seeds with varying bounds and key ranges. A std::set trimmed to its maxsize greatest
  // values is the reference.
  for (Uint seed = 1; seed <= 10; seed++) {
    std::mt19937_64 gen(seed);
    // % and * bind left to right, so maxsize = 1 + (seed % 7)·3: seed 7 gives 1, seed 1 gives 4
    // and seed 6 gives 19.
    const Uint maxsize = 1 + seed % 7 * 3;
    // Even seeds draw from 30 values, so repeated keys are frequent.
    const Uint keyrange = seed % 2 == 0 ? 30 : 100000;
    std::deque<Uint> keys;
    std::set<Uint> ref;
    Dictmaxsize dict;
    initdictmaxsize(&dict, maxsize);
    for (int step = 0; step < 2000; step++) {
      keys.push_back(gen() % keyrange);
      Uint *key = &keys.back();
      void *removedbefore = dict.lastremoved;
      void *insertedbefore = dict.lastinserted;
      // Each offer returns 0, whether the key was kept, a duplicate or too small.
      ASSERT_EQ(insertDictmaxsize(&dict, compareuint, nullptr, nullptr, nullptr, key), 0);
      const bool isnew = ref.insert(*key).second;
      bool changed = isnew;
      bool pushedout = false;
      Uint dropped = 0;
      // The reference drops its smallest key once it exceeds maxsize. If that key is the one just
      // offered, nothing changed. For example, with maxsize 3 holding {4, 5, 6}, offering 2 adds
      // and then drops 2 itself.
      if (ref.size() > maxsize) {
        dropped = *ref.begin();
        ref.erase(ref.begin());
        changed = dropped != *key;
        pushedout = changed;
      }
      // lastinserted moves only when the offered key really entered; otherwise it keeps its
      // earlier value.
      EXPECT_EQ(dict.lastinserted, changed ? static_cast<void *>(key) : insertedbefore);
      if (pushedout) {
        // lastremoved must then point at the pushed-out key, whose value equals the one the
        // reference dropped.
        ASSERT_NE(dict.lastremoved, nullptr);
        EXPECT_NE(dict.lastremoved, removedbefore);
        EXPECT_EQ(keyof(dict.lastremoved), dropped);
      } else {
        EXPECT_EQ(dict.lastremoved, removedbefore);
      }
      ASSERT_EQ(dict.count, ref.size());
      // worst tracks the smallest key held, which is also the tree minimum.
      ASSERT_NE(dict.worst, nullptr);
      EXPECT_EQ(keyof(dict.worst), *ref.begin());
      EXPECT_EQ(keyof(redblacktreeminimum(dict.root)), *ref.begin());
    }
    checktree(dict.root, ref.size());
    EXPECT_EQ(inorderkeys(dict.root), std::vector<Uint>(ref.begin(), ref.end()));
    redblacktreedestroy(false, nullptr, nullptr, dict.root);
  }
}

TEST(Dictmaxsize, ExampleOfThreeFromFive) {
  Uint keys[] = {5, 1, 4, 2, 3};
  Dictmaxsize dict;
  initdictmaxsize(&dict, 3);
  EXPECT_EQ(dict.count, 0U);
  EXPECT_EQ(dict.root, nullptr);
  // 5, 1 and 4 fill the three places without any removal, leaving 1 as the worst.
  for (Uint i = 0; i < 3; i++) {
    insertDictmaxsize(&dict, compareuint, nullptr, nullptr, nullptr, &keys[i]);
  }
  EXPECT_EQ(dict.lastremoved, nullptr);
  EXPECT_EQ(keyof(dict.worst), 1U);
  // Offering 2 pushes out 1 (keys[1]); offering 3 then pushes out 2 (keys[3]), leaving {3, 4, 5}.
  insertDictmaxsize(&dict, compareuint, nullptr, nullptr, nullptr, &keys[3]);
  EXPECT_EQ(dict.lastremoved, &keys[1]);
  insertDictmaxsize(&dict, compareuint, nullptr, nullptr, nullptr, &keys[4]);
  EXPECT_EQ(dict.lastremoved, &keys[3]);
  EXPECT_EQ(keyof(dict.worst), 3U);
  EXPECT_EQ(dict.count, 3U);
  EXPECT_EQ(inorderkeys(dict.root), (std::vector<Uint>{3, 4, 5}));
  // A key equal to the worst one is not better: the held key stays.
  Uint tie = 3;
  // The tie enters nowhere: worst and lastinserted both stay at keys[4], the 3 that came in last.
  insertDictmaxsize(&dict, compareuint, nullptr, nullptr, nullptr, &tie);
  EXPECT_EQ(dict.worst, &keys[4]);
  EXPECT_EQ(dict.lastinserted, &keys[4]);
  redblacktreedestroy(false, nullptr, nullptr, dict.root);
  Dictmaxsize empty;
  // A bound of 0 keeps nothing, yet inserting still returns 0 and builds no tree.
  initdictmaxsize(&empty, 0);
  EXPECT_EQ(insertDictmaxsize(&empty, compareuint, nullptr, nullptr, nullptr, &tie), 0);
  EXPECT_EQ(empty.count, 0U);
  EXPECT_EQ(empty.root, nullptr);
}

}  // namespace
