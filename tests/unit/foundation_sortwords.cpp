// Tests of the quicksort of unsigned words and of the generic quicksort against std::sort on
// random and adversarial inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "quicksort.h"
#include "utilities.h"

namespace {

// Inputs that stress the pivot choice and the handling of equal keys.
std::vector<Uint> makeinput(const std::string &shape, Uint n, std::mt19937_64 &rng) {
  // Each shape fills v in one pass. "reversed" gives n down to 1, "organpipe" rises to n/2 and
  // falls back, and "sawtooth" repeats 0 to 16.
  std::vector<Uint> v(n);
  for (Uint i = 0; i < n; i++) {
    if (shape == "random") {
      v[i] = rng();
    } else if (shape == "fewdistinct") {
      v[i] = rng() % 3;
    } else if (shape == "equal") {
      v[i] = 42;
    } else if (shape == "sorted") {
      v[i] = i;
    } else if (shape == "reversed") {
      v[i] = n - i;
    } else if (shape == "organpipe") {
      v[i] = std::min(i, n - i);
    } else if (shape == "sawtooth") {
      v[i] = i % 17;
    } else if (shape == "high") {
      // Values on both sides of 2^63: unsigned order puts the high ones last.
      v[i] = (rng() % 2 == 0 ? (Uint(1) << 63) : 0) + rng() % 1000;
    } else if (shape == "nearlysorted") {
      v[i] = i;
    }
  }
  if (shape == "nearlysorted") {
    // About one swap per 20 elements is applied, for example 51 swaps when n is 1000. The n > 1
    // guard skips the swaps for a single element.
    for (Uint k = 0; k < n / 20 + 1 && n > 1; k++) std::swap(v[rng() % n], v[rng() % n]);
  }
  return v;
}

TEST(Sortunsignedwords, AgainstStdSort) {
  const Uint spacebefore = getspacecurrent();
  std::mt19937_64 rng(3);
  const char *shapes[] = {"random",   "fewdistinct", "equal",    "sorted",      "reversed",
                          "organpipe", "sawtooth",   "high",     "nearlysorted"};
  // The sizes include 1 to 3, the counts 9 to 13, and 4097, so very short ranges and sizes just
  // past round numbers are both covered.
  const Uint sizes[] = {1, 2, 3, 9, 10, 11, 12, 13, 31, 100, 1000, 4097, 100000};
  for (const char *shape : shapes) {
    for (const Uint n : sizes) {
      std::vector<Uint> v = makeinput(shape, n, rng), expected = v;
      std::sort(expected.begin(), expected.end());
      // sortunsignedwords takes inclusive bounds: a pointer to the first word and a pointer to the
      // last word, not one past the end.
      sortunsignedwords(v.data(), v.data() + n - 1);
      ASSERT_EQ(v, expected) << shape << " " << n;
    }
  }
  // Short arrays with between 1 and 50 distinct values test duplicate handling. A range of 1 makes
  // every element equal.
  for (int round = 0; round < 300; round++) {
    const Uint n = 1 + rng() % 200;
    std::vector<Uint> v(n);
    const Uint range = 1 + rng() % 50;
    for (Uint &x : v) x = rng() % range;
    std::vector<Uint> expected = v;
    std::sort(expected.begin(), expected.end());
    sortunsignedwords(v.data(), v.data() + n - 1);
    ASSERT_EQ(v, expected) << "round " << round;
  }
  EXPECT_EQ(getspacecurrent(), spacebefore);  // the work stack is released
}

// Only indices 2 to 15 are sorted. Their values, 7 down to 0 and 99 down to 94, become 0 to 7 and
// 94 to 99, and the words outside that range stay in place.
TEST(Sortunsignedwords, SortsOnlyTheGivenRange) {
  std::vector<Uint> v = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 99, 98, 97, 96, 95, 94, 93, 92, 91, 90};
  sortunsignedwords(v.data() + 2, v.data() + 15);
  const std::vector<Uint> expected = {9, 8, 0, 1, 2, 3, 4, 5, 6, 7, 94, 95, 96, 97, 98, 99, 93, 92,
                                      91, 90};
  EXPECT_EQ(v, expected);
  Uint single = 5;
  // A range whose first and last pointers are equal holds one element and must be left unchanged.
  sortunsignedwords(&single, &single);
  EXPECT_EQ(single, 5u);
}

// The generic routine on records ordered by one field: the result is ordered and a permutation.
TEST(Quicksortgeneric, RecordsByOneField) {
  struct Record {
    Uint key, payload;
  };
  std::mt19937_64 rng(8);
  for (const Uint n : {Uint(1), Uint(7), Uint(11), Uint(500), Uint(20000)}) {
    std::vector<Record> records(n);
    // Keys are drawn from 0 to n/4, for example 0 to 5000 when n is 20000, so duplicate keys are
    // common. payload records the original index, so the seen check proves the result is a
    // permutation.
    for (Uint i = 0; i < n; i++) records[i] = {rng() % (n / 4 + 1), i};
    // The comparator returns a.key > b.key, and the loop below expects non-increasing keys. So a
    // true result places the first argument earlier.
    quicksortgeneric(records.data(), records.data() + n - 1,
                     [](const Record &a, const Record &b) { return a.key > b.key; });
    std::vector<bool> seen(n, false);
    for (Uint i = 0; i < n; i++) {
      if (i > 0) {
        ASSERT_GE(records[i - 1].key, records[i].key);
      }
      ASSERT_FALSE(seen[records[i].payload]);
      seen[records[i].payload] = true;
    }
  }
}

}  // namespace
