// Tests of the skip list: structure invariants and every search, finger search and merge
// compared with a sorted reference under random operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "skiplist.h"
#include "utilities.h"

namespace {

// Three-way order of two Uint keys; the info pointer is ignored.
int compareuint(const void *nodekey, const void *key, void *) {
  const Uint a = *static_cast<const Uint *>(nodekey), b = *static_cast<const Uint *>(key);
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Keys of a block list: leaf-list nodes, compared by the values their keys point to.
int comparenodevalue(const void *nodekey, const void *key, void *) {
  const Uint a = *static_cast<const Uint *>(static_cast<const Skipnode *>(nodekey)->key);
  const Uint b = *static_cast<const Uint *>(static_cast<const Skipnode *>(key)->key);
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Maps a missing key to UINT64_MAX, so an expected "none" and a found key can be compared with one
// EXPECT_EQ. No key in these tests takes that value.
Uint valueof(const void *key) { return key == nullptr ? UINT64_MAX : *static_cast<const Uint *>(key); }

// Checks every invariant of the list and that its level-0 keys are exactly expected.
void checklist(const Skiplist *list, const std::vector<Uint> &expected) {
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, expected.size());
  std::vector<const Skipnode *> nodes;
  for (const Skipnode *n = list->headpointers[0]; n != nullptr; n = n->forward[0]) {
    ASSERT_GE(n->level, 1u);
    ASSERT_LE(n->level, list->maxlevel);
    nodes.push_back(n);
  }
  ASSERT_EQ(nodes.size(), expected.size());
  for (size_t i = 0; i < nodes.size(); i++) ASSERT_EQ(valueof(nodes[i]->key), expected[i]);
  // Level k is the subsequence of the level-0 nodes whose level is above k.
  for (Uint k = 1; k < list->maxlevel; k++) {
    // Follows the level-k chain alongside the level-0 nodes. Each node of level above k must be
    // the next one on that chain, so a node of level 1 appears only at level 0.
    const Skipnode *n = list->headpointers[k];
    for (const Skipnode *m : nodes) {
      if (m->level > k) {
        ASSERT_EQ(n, m) << "level " << k;
        n = n->forward[k];
      }
    }
    // A chain that continues past the last qualifying node means a stale or extra pointer.
    ASSERT_EQ(n, nullptr) << "level " << k << " runs on";
  }
}

std::vector<Uint> sortedvalues(const std::set<Uint> &s) { return {s.begin(), s.end()}; }

// Keys with stable addresses that are not accounted memory.
struct Keypool {
  std::vector<Uint> values;
  // values[v] == v, so pool[v] points at a Uint holding v. The vector is never resized, so the
  // addresses stay put.
  explicit Keypool(Uint n) : values(n) {
    for (Uint i = 0; i < n; i++) values[i] = i;
  }
  Uint *operator[](Uint v) { return &values[v]; }
};

TEST(Skiplist, MaxLevel) {
  struct Case {
    double probability;
    Uint maxsize;
    Uint expected;
  };
  const Case cases[] = {
      {0.5, 1000, 10}, {0.5, 1, 1}, {0.5, 0, 1}, {0.125, 100, 2}, {0.5, 1ul << 40, 40},
      {0.25, 8, 2},      // 1.5 rounds to 2
      {0.25, 32, 2},     // 2.5 rounds to even
      {0.0, 1000, 1},    {1.0, 1000, 1}, {0.9, 2, 7}, {0.5, UINT64_MAX, 64},
  };
  for (const Case &c : cases)
    EXPECT_EQ(skiplistmaxlevel(c.probability, c.maxsize), c.expected)
        << c.probability << " " << c.maxsize;
}

// reaching[l] counts draws of level l or more. With p 0.5 each level should hold about half the
// draws of the one below.
TEST(Skiplist, LevelsFollowTheProbability) {
  // A fixed seed makes the drawn levels the same on each run.
  initrandomgenerator(7);
  const Uint draws = 40000, maxlevel = 12;
  std::vector<Uint> reaching(maxlevel + 1, 0);
  for (Uint i = 0; i < draws; i++) {
    const Uint level = drawskipnodelevel(0.5, maxlevel);
    ASSERT_GE(level, 1u);
    ASSERT_LE(level, maxlevel);
    for (Uint l = 1; l <= level; l++) reaching[l]++;
  }
  EXPECT_EQ(reaching[1], draws);
  // Levels 2 to 5 still hold thousands of the 40000 draws, enough for a 0.05 tolerance; higher
  // levels would be too sparse.
  for (Uint l = 2; l <= 5; l++) {
    const double ratio = static_cast<double>(reaching[l]) / static_cast<double>(reaching[l - 1]);
    EXPECT_NEAR(ratio, 0.5, 0.05) << "level " << l;
  }
  // With maxlevel 1 no other level is possible.
  for (Uint i = 0; i < 100; i++) EXPECT_EQ(drawskipnodelevel(0.5, 1), 1u);
}

TEST(Skiplist, OneKey) {
  const Uint spacebefore = getspacecurrent();
  Uint five = 5;
  Skiplist *list = nullptr;
  // true asks for the list itself to be allocated. The failure cases show that with false the
  // handle must already point at a list. The fifth argument becomes the only key.
  ASSERT_EQ(makeskiplist(&list, 100, 0.25, true, &five), 0);
  checklist(list, {5});
  // After creation, current already points at the node holding the key.
  EXPECT_EQ(list->current->key, &five);
  EXPECT_EQ(minkeyskiplist(list), &five);
  testing::internal::CaptureStdout();
  EXPECT_EQ(printskiplistvalues(list, [](const void *key, void *) { printf("%lu ", valueof(key)); },
                                nullptr),
            0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "5 \n");
  // With both flags false the list is emptied but its handle stays usable, as the empty checklist
  // and queries that follow show.
  EXPECT_EQ(destroyskiplist(list, false, false), 0);
  checklist(list, {});
  EXPECT_EQ(minkeyskiplist(list), nullptr);
  EXPECT_EQ(list->current, nullptr);
  testing::internal::CaptureStdout();
  EXPECT_EQ(printskiplistvalues(list, [](const void *, void *) {}, nullptr), 0);
  // An empty list prints this notice instead of calling the show function.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Skiplist is empty\n");
  // The first flag now releases the list itself, so the space counter returns to its baseline.
  // five is on the stack and was never accounted.
  EXPECT_EQ(destroyskiplist(list, true, false), 0);
  EXPECT_EQ(getspacecurrent(), spacebefore);
}

// Random insertions, deletions and head searches against std::set, with the invariants checked
// after every batch; keys are accounted blocks released by destroyskiplist with freekeys.
TEST(Skiplist, RandomOperationsAgainstSet) {
  const Uint spacebefore = getspacecurrent();
  std::mt19937_64 rng(11);
  // Each of the three probabilities is run with three key ranges, from 8 values (almost all
  // duplicates) to 5000.
  for (const double probability : {0.5, 0.25, 0.125}) {
    for (const Uint range : {Uint(8), Uint(200), Uint(5000)}) {
      // Seeds the level generator per combination so that each run builds the same shapes.
      initrandomgenerator(range);
      Skiplist *list = nullptr;
      ASSERT_EQ(initskiplist(&list, 1000, probability, true), 0);
      std::set<Uint> reference;
      for (int batch = 0; batch < 20; batch++) {
        for (int op = 0; op < 100; op++) {
          const Uint v = rng() % range;
          // Computed before the operation, but used only by the query branch, which leaves the
          // reference unchanged.
          const auto lower = reference.lower_bound(v), upper = reference.upper_bound(v);
          switch (rng() % 5) {
            case 0:
            case 1: {
              // Keys are accounted blocks, so destroyskiplist with freekeys can release them and
              // the space check at the end holds.
              Uint *key = ALLOCSPACE(nullptr, Uint, 1);
              *key = v;
              void *held = insertskiplist(list, key, compareuint, nullptr);
              // A duplicate is not stored: the list returns its held key, and the fresh block is
              // the test's to free.
              if (reference.count(v) != 0) {
                ASSERT_NE(held, nullptr);
                EXPECT_EQ(valueof(held), v);
                FREESPACE(key);
              } else {
                ASSERT_EQ(held, nullptr);
                // A new key gives nullptr, and current moves to the node just made.
                EXPECT_EQ(list->current->key, key);
                reference.insert(v);
              }
              break;
            }
            case 2: {
              // The removed key is handed back, so its block is freed here.
              void *removed = deleteskiplist(list, &v, compareuint, nullptr);
              if (reference.erase(v) != 0) {
                ASSERT_NE(removed, nullptr);
                EXPECT_EQ(valueof(removed), v);
                FREESPACE(removed);
              } else {
                EXPECT_EQ(removed, nullptr);
              }
              break;
            }
            case 3: {
              // A miss must leave current where it was; a hit moves current to the found node.
              Skipnode *before = list->current;
              void *found = searchskiplist(list, &v, compareuint, nullptr);
              if (reference.count(v) != 0) {
                EXPECT_EQ(valueof(found), v);
                EXPECT_EQ(list->current->key, found);
              } else {
                EXPECT_EQ(found, nullptr);
                EXPECT_EQ(list->current, before);
              }
              break;
            }
            default: {
              // nextkeyskiplist gives the first key strictly greater and nextequalkeyskiplist the
              // first not smaller. The second leaves current at lower, from which
              // nextkeyfromcurrent steps along the keys that follow.
              void *next = nextkeyskiplist(list, &v, compareuint, nullptr);
              EXPECT_EQ(valueof(next), upper == reference.end() ? UINT64_MAX : *upper);
              void *nextequal = nextequalkeyskiplist(list, &v, compareuint, nullptr);
              EXPECT_EQ(valueof(nextequal), lower == reference.end() ? UINT64_MAX : *lower);
              // Walking on from current visits the rest in order.
              auto it = lower;
              for (int steps = 0; steps < 3 && it != reference.end(); steps++) {
                ++it;
                EXPECT_EQ(valueof(nextkeyfromcurrent(list)),
                          it == reference.end() ? UINT64_MAX : *it);
              }
              break;
            }
          }
        }
        // Invariants are checked after each batch of 100 operations, not after each one.
        checklist(list, sortedvalues(reference));
        EXPECT_EQ(valueof(minkeyskiplist(list)),
                  reference.empty() ? UINT64_MAX : *reference.begin());
      }
      std::vector<Uint> walked;
      // The action gets each key with its 0-based position; returning 0 lets the walk go on.
      ASSERT_EQ(walkskiplist(
                    list,
                    [](void *key, Uint index, void *info) {
                      auto *w = static_cast<std::vector<Uint> *>(info);
                      EXPECT_EQ(index, w->size());
                      w->push_back(valueof(key));
                      return 0;
                    },
                    &walked),
                0);
      EXPECT_EQ(walked, sortedvalues(reference));
      // Both flags true release the list and every key still held.
      EXPECT_EQ(destroyskiplist(list, true, true), 0);
    }
  }
  EXPECT_EQ(getspacecurrent(), spacebefore);
}

// Reference of a finger: the index of the first key at or after it in the sorted keys.
struct Referencefinger {
  const std::vector<Uint> &sorted;
  size_t position = 0;
  // The first key not smaller than key at or after the finger.
  const Uint *nextequal(Uint key) {
    // Once the finger is past the end, every search gives nothing.
    if (position == sorted.size()) return nullptr;
    // Example with {1, 3, 5, 7}: target 5 sets position 2 (5), target 6 sets 3 (7), and target 2
    // keeps 3, so the answer is 7 again.
    position = std::max<size_t>(
        position, std::lower_bound(sorted.begin(), sorted.end(), key) - sorted.begin());
    return position == sorted.size() ? nullptr : &sorted[position];
  }
  // The first key greater than key; nothing when the finger's key is already greater.
  const Uint *next(Uint key) {
    // If the key at the finger already exceeds key, there is nothing to report and the finger
    // stays. Otherwise it jumps to the first greater key, which always lies ahead of it.
    if (position == sorted.size() || sorted[position] > key) return nullptr;
    position = std::upper_bound(sorted.begin(), sorted.end(), key) - sorted.begin();
    return position == sorted.size() ? nullptr : &sorted[position];
  }
};

Uint referencevalue(const Uint *p) { return p == nullptr ? UINT64_MAX : *p; }

// A list holding the given values (keys from pool), built by insertion.
Skiplist *buildlist(Keypool &pool, const std::vector<Uint> &values, double probability,
                    Uint maxsize) {
  Skiplist *list = nullptr;
  EXPECT_EQ(initskiplist(&list, maxsize, probability, true), 0);
  for (Uint v : values) EXPECT_EQ(insertskiplist(list, pool[v], compareuint, nullptr), nullptr);
  return list;
}

TEST(Skiplist, FingerExample) {
  Keypool pool(10);
  Skiplist *list = buildlist(pool, {1, 3, 5, 7}, 0.5, 16);
  Skipfinger finger = makeskipfinger(list);
  ASSERT_NE(finger, nullptr);
  const Uint five = 5, six = 6, two = 2, eight = 8;
  // Targets 5, 6, 2, 8, 2 give 5, 7, 7, none, none: the finger never goes back, and once past the
  // end it stays there.
  EXPECT_EQ(valueof(nextequalkeyfingerdirect(list, finger, &five)), 5u);
  EXPECT_EQ(valueof(nextequalkeyfingerdirect(list, finger, &six)), 7u);
  EXPECT_EQ(valueof(nextequalkeyfingerdirect(list, finger, &two)), 7u);
  EXPECT_EQ(nextequalkeyfingerdirect(list, finger, &eight), nullptr);
  EXPECT_EQ(nextequalkeyfingerdirect(list, finger, &two), nullptr);
  freeskipfinger(finger);
  EXPECT_EQ(destroyskiplist(list, true, false), 0);
}

// Finger searches of every kind over random lists and mostly increasing random targets.
TEST(Skiplist, FingerSearchesAgainstReference) {
  const Uint spacebefore = getspacecurrent();
  std::mt19937_64 rng(5);
  for (int round = 0; round < 60; round++) {
    // range is 10 to 3009; n is at most half of it, so the distinct-value loop finishes quickly.
    const Uint range = 10 + rng() % 3000;
    Keypool pool(range);
    std::set<Uint> chosen;
    const Uint n = rng() % (range / 2 + 1);
    while (chosen.size() < n) chosen.insert(rng() % range);
    const std::vector<Uint> sorted = sortedvalues(chosen);
    std::vector<Uint> insertionorder = sorted;
    // A shuffled insertion order keeps the node levels independent of key order.
    std::shuffle(insertionorder.begin(), insertionorder.end(), rng);
    const double probability = round % 2 == 0 ? 0.5 : 0.125;
    Skiplist *list = buildlist(pool, insertionorder, probability, 100 + n);
    checklist(list, sorted);

    // Block list: a subset of the leaf nodes as keys, as the bounded-gap search keeps them.
    std::vector<Uint> blockvalues;
    Skiplist *blocks = nullptr;
    ASSERT_EQ(initskiplist(&blocks, 100 + n, probability, true), 0);
    for (Skipnode *node = list->headpointers[0]; node != nullptr; node = node->forward[0]) {
      if (rng() % 3 == 0) {
        blockvalues.push_back(valueof(node->key));
        ASSERT_EQ(insertskiplist(blocks, node, comparenodevalue, nullptr), nullptr);
      }
    }

    // Each finger and its reference move independently, so the fingers are separate and each has
    // its own Referencefinger.
    Skipfinger direct = makeskipfinger(list), generic = makeskipfinger(list),
               greater = makeskipfinger(list), blockfinger = makeskipfinger(blocks);
    Referencefinger refdirect{sorted}, refgeneric{sorted}, refgreater{sorted}, refinternal{sorted},
        refinternalgreater{sorted}, refblock{blockvalues};
    // The internal finger is held by the list itself. The strictly-greater internal search runs on
    // copy, so the two internal fingers never disturb each other.
    ASSERT_EQ(resetinternalfinger(list), 0);
    Skiplist *copy = buildlist(pool, insertionorder, probability, 100 + n);
    ASSERT_EQ(resetinternalfinger(copy), 0);
    Uint target = 0;
    for (int step = 0; step < 400; step++) {
      // Mostly forward in small and large steps, sometimes back.
      switch (rng() % 6) {
        // Case 0 jumps anywhere, including backwards. Case 1 takes a long step, and the other four
        // of six take small steps.
        case 0: target = rng() % (range + 5); break;
        case 1: target += rng() % 200; break;
        default: target += rng() % 4; break;
      }
      const Uint *expected = refdirect.nextequal(target);
      const void *got = nextequalkeyfingerdirect(list, direct, &target);
      ASSERT_EQ(valueof(got), referencevalue(expected)) << "direct, target " << target;
      if (got != nullptr) {
        // A hit of the direct finger search also moves current to the found node.
        EXPECT_EQ(list->current->key, got);
      }

      ASSERT_EQ(valueof(nextequalkeyfingergeneric(list, generic, &target, compareuint, nullptr)),
                referencevalue(refgeneric.nextequal(target)))
          << "generic, target " << target;
      ASSERT_EQ(valueof(nextkeyfinger(list, greater, &target, compareuint, nullptr)),
                referencevalue(refgreater.next(target)))
          << "greater, target " << target;
      // The internal nextequal search answers nothing when the key at its finger is already above
      // the target. The condition is checked first, so refinternal does not move in that case.
      ASSERT_EQ(valueof(nextequalkeyinternalfinger(list, &target, compareuint, nullptr)),
                referencevalue(refinternal.position < sorted.size() &&
                                       sorted[refinternal.position] > target
                                   ? nullptr
                                   : refinternal.nextequal(target)))
          << "internal, target " << target;
      ASSERT_EQ(valueof(nextkeyinternalfinger(copy, &target, compareuint, nullptr)),
                referencevalue(refinternalgreater.next(target)))
          << "internal greater, target " << target;
      // The answer is a leaf node of list, taken from the blocks list, and is read through its
      // key.
      const void *block = nextequalkeyfinger(blocks, blockfinger, &target, comparenodevalue);
      const Uint *expectedblock = refblock.nextequal(target);
      ASSERT_EQ(block == nullptr ? UINT64_MAX : valueof(static_cast<const Skipnode *>(block)->key),
                referencevalue(expectedblock))
          << "block, target " << target;
    }
    for (Skipfinger f : {direct, generic, greater, blockfinger}) freeskipfinger(f);
    // blocks holds list's nodes as keys, so it is destroyed without freeing them.
    EXPECT_EQ(destroyskiplist(blocks, true, false), 0);
    EXPECT_EQ(destroyskiplist(list, true, false), 0);
    EXPECT_EQ(destroyskiplist(copy, true, false), 0);
  }
  EXPECT_EQ(getspacecurrent(), spacebefore);
}

// A finger search over a long distance compares about log n keys per level, not one per key
// passed: the levels above guide the levels below.
TEST(Skiplist, FingerSearchesSkipOverKeys) {
  // 50000 keys inserted in ascending order with p 0.25.
  const Uint n = 50000;
  Keypool pool(n);
  std::vector<Uint> values(n);
  for (Uint i = 0; i < n; i++) values[i] = i;
  initrandomgenerator(1);
  Skiplist *list = buildlist(pool, values, 0.25, n);
  Skipfinger finger = makeskipfinger(list);
  // Static, so the lambda needs no capture and converts to the plain function pointer Skipcompare.
  static Uint comparisons;
  const Skipcompare counting = [](const void *nodekey, const void *key, void *info) {
    comparisons++;
    return compareuint(nodekey, key, info);
  };
  // One finger moves forward through all four targets. Each search, even the jump of about 25000
  // keys, must stay under 200 comparisons.
  for (const Uint target : {Uint(10), n / 2, n - 3, n - 1}) {
    comparisons = 0;
    EXPECT_EQ(valueof(nextequalkeyfingergeneric(list, finger, &target, counting, nullptr)), target);
    EXPECT_LT(comparisons, 200u) << "target " << target;
  }
  freeskipfinger(finger);
  EXPECT_EQ(destroyskiplist(list, true, false), 0);
}

// Merges of random lists (overlapping keys, different sizes and levels) against the union.
TEST(Skiplist, MergeAgainstUnion) {
  const Uint spacebefore = getspacecurrent();
  std::mt19937_64 rng(17);
  for (int round = 0; round < 80; round++) {
    const Uint range = 1 + rng() % 2000;
    Keypool pool(range);
    std::set<Uint> set1, set2;
    // Draws may repeat, so each set holds at most n1 or n2 distinct values.
    const Uint n1 = rng() % (range + 1), n2 = rng() % (range + 1);
    for (Uint i = 0; i < n1; i++) set1.insert(rng() % range);
    for (Uint i = 0; i < n2; i++) set2.insert(rng() % range);
    std::set<Uint> both = set1;
    both.insert(set2.begin(), set2.end());
    const double p1 = round % 3 == 0 ? 0.5 : 0.25, p2 = round % 2 == 0 ? 0.25 : 0.125;
    const Uint maxsize1 = 10 + rng() % 5000, maxsize2 = 10 + rng() % 5000;
    Skiplist *list1 = buildlist(pool, sortedvalues(set1), p1, maxsize1);
    Skiplist *list2 = buildlist(pool, sortedvalues(set2), p2, maxsize2);
    const Uint maxlevel = std::max(list1->maxlevel, list2->maxlevel);
    // Every second round passes a prepared result list of 64 levels. The merge still gives the
    // result the greater maxlevel of the two inputs.
    const bool allocate = round % 2 == 0;
    Skiplist *result = nullptr;
    if (!allocate) {
      ASSERT_EQ(initskiplist(&result, UINT64_MAX, 0.5, true), 0);  // 64 levels
    }
    ASSERT_EQ(mergeskiplists(&result, list1, list2, compareuint, nullptr, allocate), 0);
    checklist(result, sortedvalues(both));
    // The result takes the larger maxsize and list2's probability.
    EXPECT_EQ(result->maxsize, std::max(maxsize1, maxsize2));
    EXPECT_EQ(result->maxlevel, maxlevel);
    EXPECT_EQ(result->probability, p2);
    // The merged list searches like any other.
    Skipfinger finger = makeskipfinger(result);
    const std::vector<Uint> merged = sortedvalues(both);
    Referencefinger reference{merged};
    for (Uint target = 0; target < range + 2; target += 1 + rng() % 50)
      ASSERT_EQ(valueof(nextequalkeyfingerdirect(result, finger, &target)),
                referencevalue(reference.nextequal(target)));
    freeskipfinger(finger);
    // With a prepared result, the inputs are left empty but still exist and are destroyed here.
    // With allocate, only result is destroyed and the space still returns to baseline, so the
    // merge released both inputs.
    if (!allocate) {
      checklist(list1, {});
      checklist(list2, {});
      EXPECT_EQ(destroyskiplist(list1, true, false), 0);
      EXPECT_EQ(destroyskiplist(list2, true, false), 0);
    }
    EXPECT_EQ(destroyskiplist(result, true, false), 0);
  }
  EXPECT_EQ(getspacecurrent(), spacebefore);
}

TEST(Skiplist, MergeWithEmptyLists) {
  const Uint spacebefore = getspacecurrent();
  Keypool pool(10);
  Skiplist *empty1 = buildlist(pool, {}, 0.5, 10), *empty2 = buildlist(pool, {}, 0.5, 10);
  Skiplist *result = nullptr;
  // Merging two empty lists gives an empty list. That result is then merged like any other input,
  // and neither input is destroyed afterwards.
  ASSERT_EQ(mergeskiplists(&result, empty1, empty2, compareuint, nullptr, true), 0);
  checklist(result, {});
  Skiplist *some = buildlist(pool, {4, 2, 9}, 0.5, 10), *merged = nullptr;
  ASSERT_EQ(mergeskiplists(&merged, result, some, compareuint, nullptr, true), 0);
  checklist(merged, {2, 4, 9});
  EXPECT_EQ(destroyskiplist(merged, true, false), 0);
  EXPECT_EQ(getspacecurrent(), spacebefore);
}

TEST(Skiplist, FailuresWriteTheirMessages) {
  const Uint spacebefore = getspacecurrent();
  Keypool pool(4);
  Skiplist *list = buildlist(pool, {1, 2}, 0.5, 4);
  const Uint one = 1;
  Skiplist *missing = nullptr;
  // Shallow copies share list's arrays with one pointer cleared. They are never destroyed; only
  // list is.
  Skiplist headless = *list;
  headless.headpointers = nullptr;
  Skiplist traceless = *list;
  traceless.tracepointers = nullptr;
  Skiplist *headlessptr = &headless, *tracelessptr = &traceless;
  Skipfinger finger = makeskipfinger(list);
  struct Case {
    std::function<bool()> fails;  // true when the call gave its failure value
    const char *message;
  };
  // Each case pairs a call with the failure value it must give and the exact text it must leave in
  // the error buffer. Distinct negative codes show which check failed; for example, mergeskiplists
  // gives -1 to -8 for list1, list2, the compare function, each list's headpointers and the three
  // result set-ups.
  const Case cases[] = {
      {[&] { return searchskiplist(nullptr, &one, compareuint, nullptr) == nullptr; },
       "Could not search in skiplist, handle for list is NULL.\n"},
      {[&] { return searchskiplist(&headless, &one, compareuint, nullptr) == nullptr; },
       "Could not search in skiplist, headpointers for list is NULL.\n"},
      {[&] { return searchskiplist(&traceless, &one, compareuint, nullptr) == nullptr; },
       "Could not search in skiplist, tracepointers for list is NULL.\n"},
      {[&] { return searchskiplist(list, nullptr, compareuint, nullptr) == nullptr; },
       "Could not search in skiplist, key is NULL.\n"},
      {[&] { return searchskiplist(list, &one, nullptr, nullptr) == nullptr; },
       "Could not search in skiplist, comparefunction is NULL.\n"},
      {[&] { return insertskiplist(list, nullptr, compareuint, nullptr) == nullptr; },
       "Could not insert into skiplist, key is NULL.\n"},
      {[&] { return deleteskiplist(list, &one, nullptr, nullptr) == nullptr; },
       "Could not delete from skiplist, comparefunction is NULL.\n"},
      {[&] { return minkeyskiplist(nullptr) == nullptr; },
       "Could not return min key from skiplist. List handle is NULL.\n"},
      {[&] { return minkeyskiplist(&headless) == nullptr; },
       "Could not return min key from skiplist. Headpointer is NULL.\n"},
      {[&] { return nextequalkeyfingerdirect(list, nullptr, &one) == nullptr; },
       "Could not find nextequalkey in skiplist. External finger is NULL.\n"},
      {[&] { return nextequalkeyfingerdirect(list, finger, nullptr) == nullptr; },
       "Could not find nextequalkey in skiplist. Key is NULL.\n"},
      {[&] { return nextequalkeyfinger(&headless, finger, &one, nullptr) == nullptr; },
       "Could not find nextequalkey in skiplist. Headpointers is NULL.\n"},
      {[&] { return nextequalkeyinternalfinger(list, &one, nullptr, nullptr) == nullptr; },
       "Could not find nextequalkey in skiplist. Compfun is NULL.\n"},
      {[&] { return nextequalkeyskiplist(&traceless, &one, compareuint, nullptr) == nullptr; },
       "Could not find nextequalkey in skiplist. Tracepointers is NULL.\n"},
      {[&] { return resetinternalfinger(nullptr) == -1; },
       "Could not find nextequalkey in skiplist. List handle is NULL.\n"},
      {[&] { return resetinternalfinger(&traceless) == -3; },
       "Could not find nextequalkey in skiplist. Tracepointers is NULL.\n"},
      {[&] { return nextkeyfinger(list, nullptr, &one, compareuint, nullptr) == nullptr; },
       "Could not find nextkey in skiplist. External finger is NULL.\n"},
      {[&] { return nextkeyfinger(list, finger, nullptr, compareuint, nullptr) == nullptr; },
       "Could not find nextkey in skiplist, key is NULL.\n"},
      {[&] { return nextkeyinternalfinger(&traceless, &one, compareuint, nullptr) == nullptr; },
       "Could not find nextkey in skiplist. Tracepointers is NULL.\n"},
      {[&] { return nextkeyskiplist(nullptr, &one, compareuint, nullptr) == nullptr; },
       "Could not find nextkey in skiplist, handle for list is NULL.\n"},
      {[&] { return nextkeyskiplist(list, &one, nullptr, nullptr) == nullptr; },
       "Could not find nextkey in skiplist, comparefunction is NULL.\n"},
      {[&] { return makeskipfinger(&headless) == nullptr; },
       "Could not find nextkey in skiplist. Headpointers is NULL.\n"},
      {[&] { return nextkeyfromcurrent(nullptr) == nullptr; },
       "Could not return next key from skiplist. List handle is NULL.\n"},
      {[&] { return printskiplistvalues(nullptr, nullptr, nullptr) == -1; },
       "Could not print values in skiplist. List handle is NULL.\n"},
      {[&] { return printskiplistvalues(list, nullptr, nullptr) == -3; },
       "Could not print values in skiplis. Show function is NULL\n"},
      {[&] { return printskiplist(&headless, nullptr, nullptr) == -2; },
       "Could not print skiplist. Headpointers is NULL.\n"},
      {[&] { return showskipliststatistics(nullptr) == -1; },
       "Could not print skiplist. List handle is NULL.\n"},
      {[&] { return walkskiplist(&headless, nullptr, nullptr) == -2; },
       "Could not walk through skiplist, headpointers for list is NULL.\n"},
      {[&] { return walkskiplist(list, nullptr, nullptr) == -3; },
       "Could not walk through skiplist. Action function is NULL\n"},
      {[&] { return walkskiplist(list, [](void *, Uint, void *) { return -1; }, nullptr) == -4; },
       "Call of action function returned an error."},
      {[&] { return initskiplist(&missing, 4, 0.5, false) == -2; },
       "Space for new skiplist is not allocated.\n"},
      {[&] { return initskiplist(nullptr, 4, 0.5, true) == -2; },
       "Space for new skiplist is not allocated.\n"},
      {[&] { return makeskiplist(&headlessptr, 4, 0.5, false, pool[1]) == -4; },
       "Space for headpointers of new skiplist is not allocated.\n"},
      {[&] { return initskiplist(&tracelessptr, 4, 0.5, false) == -6; },
       "Space for tracepointers of new skiplist is not allocated.\n"},
      {[&] { return destroyskiplist(nullptr, false, false) == -1; },
       "Could not destroy skiplist. Handle is NULL.\n"},
      {[&] { return mergeskiplists(&missing, nullptr, list, compareuint, nullptr, true) == -1; },
       "Could not merge lists, handle for list1 is NULL.\n"},
      {[&] { return mergeskiplists(&missing, list, nullptr, compareuint, nullptr, true) == -2; },
       "Could not merge lists, handle for list2 is NULL.\n"},
      {[&] { return mergeskiplists(&missing, list, list, nullptr, nullptr, true) == -3; },
       "Could not merge lists, handle to comparefunction is NULL.\n"},
      {[&] { return mergeskiplists(&missing, &headless, list, compareuint, nullptr, true) == -4; },
       "Could not merge lists, headpointers for list1 is NULL.\n"},
      {[&] { return mergeskiplists(&missing, list, &headless, compareuint, nullptr, true) == -5; },
       "Could not merge lists, headpointers for list2 is NULL.\n"},
      {[&] { return mergeskiplists(&missing, list, list, compareuint, nullptr, false) == -6; },
       "Unable to initialize new skip list for merge result\n"},
      {[&] { return mergeskiplists(&headlessptr, list, list, compareuint, nullptr, false) == -7; },
       "Unable to initialize new skip list for merge result\n"},
      {[&] { return mergeskiplists(&list, list, list, compareuint, nullptr, false) == -8; },
       "Unable to initialize headpointers for new list.\n"},
  };
  // The buffer is cleared before each call, so each message is compared on its own.
  for (const Case &c : cases) {
    errormessagebuffer()[0] = '\0';
    EXPECT_TRUE(c.fails()) << c.message;
    EXPECT_STREQ(errormessagebuffer(), c.message);
  }
  freeskipfinger(finger);
  EXPECT_EQ(destroyskiplist(list, true, false), 0);
  EXPECT_EQ(getspacecurrent(), spacebefore);
}

TEST(Skiplist, DestroyingKeysThatAreNotAccountedStopsTheProgram) {
  // Freeing keys that were never accounted ends the process with exit code 1. EXPECT_EXIT runs
  // this in a child process so the test binary survives.
  EXPECT_EXIT(
      {
        Uint notaccounted = 3;
        Skiplist *list = nullptr;
        makeskiplist(&list, 4, 0.5, true, &notaccounted);
        destroyskiplist(list, true, true);
      },
      testing::ExitedWithCode(1), "");
}

TEST(Skiplist, PrintingAndStatistics) {
  Keypool pool(20);
  // Fixed seed for repeatable levels. The expected drawing is still rebuilt from the real levels
  // below.
  initrandomgenerator(3);
  Skiplist *list = buildlist(pool, {7, 3, 11, 5}, 0.5, 16);
  testing::internal::CaptureStdout();
  ASSERT_EQ(printskiplist(list, [](const void *key, void *) { printf("%lu ", valueof(key)); },
                          nullptr),
            0);
  const std::string shape = testing::internal::GetCapturedStdout();
  std::string expected;
  std::vector<const Skipnode *> nodes;
  for (const Skipnode *n = list->headpointers[0]; n != nullptr; n = n->forward[0])
    nodes.push_back(n);
  // Rows run from the top level down to 0. Each node's column shows "[] " where its level is above
  // the row and three spaces otherwise, followed by a row of keys in order.
  for (Uint k = list->maxlevel; k-- > 0;) {
    for (const Skipnode *n : nodes) expected += n->level > k ? "[] " : "   ";
    expected += "\n";
  }
  expected += "3 5 7 11 \n";
  EXPECT_EQ(shape, expected);

  testing::internal::CaptureStdout();
  ASSERT_EQ(showskipliststatistics(list), 0);
  const std::string statistics = testing::internal::GetCapturedStdout();
  // The statistics open and close with a line of 53 dashes.
  const std::string dashes(53, '-');
  EXPECT_EQ(statistics.substr(0, 54), dashes + "\n");
  EXPECT_NE(statistics.find("Total nodes:       4\n"), std::string::npos) << statistics;
  EXPECT_NE(statistics.find("Max list size:    16\n"), std::string::npos) << statistics;
  // At level 0 the expected count is all 4 nodes, since every node reaches it.
  EXPECT_NE(statistics.find("Level   0 :    4 nodes. Expected:    4 nodes.\n"), std::string::npos)
      << statistics;
  EXPECT_EQ(statistics.substr(statistics.size() - 54), dashes + "\n");

  // A count that disagrees with the nodes gives -5 and this message. The count is restored before
  // the list is destroyed.
  list->count = 5;
  EXPECT_EQ(showskipliststatistics(list), -5);
  EXPECT_STREQ(errormessagebuffer(), "Reported list size differs from actual number of elements.\n");
  list->count = 4;
  EXPECT_EQ(destroyskiplist(list, true, false), 0);
}

}  // namespace
