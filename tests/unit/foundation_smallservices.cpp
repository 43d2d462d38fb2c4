// Tests of the queue, distributions, the random-number generator, the clock and the version
// text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "distribution.h"
#include "queue.h"
#include "utilities.h"

namespace {

// A new queue reports empty, and both dequeue and head return nullptr on it instead of failing.
// The stored pointers are the addresses of stack ints, so the wrap at the end passes false; the
// contents are then left alone and only the pointer q is set to nullptr.
TEST(Queue, FirstInFirstOut) {
  Genericqueue *q = emptyqueuegeneric();
  EXPECT_TRUE(queueisemptygeneric(q));
  EXPECT_EQ(dequeuegeneric(q), nullptr);
  EXPECT_EQ(headofqueuegeneric(q), nullptr);
  int a = 1, b = 2, c = 3;
  enqueuegeneric(q, &a);
  enqueuegeneric(q, &b);
  enqueuegeneric(q, &c);
  EXPECT_EQ(sizeofqueuegeneric(q), 3u);
  EXPECT_EQ(headofqueuegeneric(q), &a);
  EXPECT_EQ(dequeuegeneric(q), &a);
  EXPECT_EQ(dequeuegeneric(q), &b);
  // At this point only c is left. Enqueuing a again checks how the links are rebuilt: first still
  // holds c with no previous node, and the new last node's previous points back to first.
  enqueuegeneric(q, &a);
  EXPECT_EQ(q->first->contents, &c);
  EXPECT_EQ(q->first->previous, nullptr);
  EXPECT_EQ(q->last->previous, q->first);
  EXPECT_EQ(dequeuegeneric(q), &c);
  EXPECT_EQ(dequeuegeneric(q), &a);
  EXPECT_EQ(dequeuegeneric(q), nullptr);
  EXPECT_TRUE(queueisemptygeneric(q));
  EXPECT_EQ(q->first, nullptr);
  EXPECT_EQ(q->last, nullptr);
  wrapqueuegeneric(false, &q);
  EXPECT_EQ(q, nullptr);
}

// overallqueuegeneric visits the contents from front to back and stops at the first nonzero
// callback result, returning -1. Here 10 yields 0 and 20 yields 1, so 30 is never visited. When
// every call yields 0, it returns 0 after seeing all three.
TEST(Queue, OverallStopsAtTheFirstNonZeroResult) {
  Genericqueue *q = emptyqueuegeneric();
  int values[] = {10, 20, 30};
  for (int &v : values) enqueuegeneric(q, &v);
  std::vector<int> seen;
  EXPECT_EQ(overallqueuegeneric(
                q,
                [](void *contents, void *data) {
                  auto *s = static_cast<std::vector<int> *>(data);
                  s->push_back(*static_cast<int *>(contents));
                  return *static_cast<int *>(contents) == 20 ? 1 : 0;
                },
                &seen),
            -1);
  EXPECT_EQ(seen, (std::vector<int>{10, 20}));
  seen.clear();
  EXPECT_EQ(overallqueuegeneric(
                q,
                [](void *contents, void *data) {
                  static_cast<std::vector<int> *>(data)->push_back(*static_cast<int *>(contents));
                  return 0;
                },
                &seen),
            0);
  EXPECT_EQ(seen, (std::vector<int>{10, 20, 30}));
  wrapqueuegeneric(false, &q);
}

// Contents released by the wrap are checked by the leak detector of the sanitizer build.
TEST(Queue, WrapReleasesContents) {
  Genericqueue *q = emptyqueuegeneric();
  for (int i = 0; i < 5; i++) enqueuegeneric(q, malloc(16));
  wrapqueuegeneric(true, &q);
  EXPECT_EQ(q, nullptr);
  // A second wrap on the pointer that is now null must return without effect.
  wrapqueuegeneric(true, &q);
}

// adddistribution grows counts to the added value plus 128 cells. The first add, of 0, gives 128;
// adding 200 gives 200 + 128 = 328. used is the highest value added plus one, and new cells start
// at zero. Adding with a count of 0 changes nothing, not even used, and not even on an empty
// distribution.
TEST(Distribution, GrowsInStepsAndCounts) {
  const Uint spacebefore = getspacecurrent();
  Distribution dist = {nullptr, 0, 0};
  addmultipledistribution(&dist, 5, 0);
  EXPECT_EQ(dist.counts, nullptr);
  EXPECT_EQ(dist.allocated, 0u);
  EXPECT_EQ(dist.used, 0u);
  adddistribution(&dist, 0);
  EXPECT_EQ(dist.allocated, 128u);
  EXPECT_EQ(dist.used, 1u);
  adddistribution(&dist, 200);
  EXPECT_EQ(dist.allocated, 328u);
  EXPECT_EQ(dist.used, 201u);
  for (Uint v = 1; v < 200; v++) EXPECT_EQ(dist.counts[v], 0u) << v;
  EXPECT_EQ(dist.counts[0], 1u);
  EXPECT_EQ(dist.counts[200], 1u);
  for (Uint v = 201; v < 328; v++) EXPECT_EQ(dist.counts[v], 0u) << v;
  addmultipledistribution(&dist, 3, 4);
  addmultipledistribution(&dist, 327, 0);
  EXPECT_EQ(dist.used, 201u);
  adddistribution(&dist, 3);
  EXPECT_EQ(dist.counts[3], 5u);
  // 327 is below the 328 allocated cells, so this only raises used to 328 and does not grow the
  // array.
  adddistribution(&dist, 327);
  EXPECT_EQ(dist.allocated, 328u);
  EXPECT_EQ(dist.used, 328u);

  // Only nonzero values are printed. The total is 1 + 5 + 1 + 1 = 8, so value 3 has 5/8 = 0.6250,
  // and its cumulative share is 0.1250 + 0.6250 = 0.7500.
  testing::internal::CaptureStdout();
  showdistribution(nullptr, &dist);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "# number of events: 8\n"
            "0: 1 (prob=0.1250,cumulative=0.1250)\n"
            "3: 5 (prob=0.6250,cumulative=0.7500)\n"
            "200: 1 (prob=0.1250,cumulative=0.8750)\n"
            "327: 1 (prob=0.1250,cumulative=1.0000)\n");
  // The counts array is accounted memory, so freeing it must bring the byte count back to what it
  // was before the test.
  FREESPACE(dist.counts);
  EXPECT_EQ(getspacecurrent(), spacebefore);
}

TEST(Randomnumbers, TheSuitesOwnSequence) {
  // state = state * 214013 + 2531011 (mod 2^32); value = (state >> 16) & 0x7FFF.
  initrandomgenerator(1);
  // Worked first value: 1 * 214013 + 2531011 = 2745024, and 2745024 >> 16 = 41.
  const Uint fromone[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
  for (const Uint expected : fromone) EXPECT_EQ(drawrandomnumber(), expected);
  initrandomgenerator(42349421);
  uint32_t state = 42349421;
  for (int i = 0; i < 1000; i++) {
    state = state * 214013U + 2531011U;
    ASSERT_EQ(drawrandomnumber(), (state >> 16) & 0x7FFFU);
  }
  // Only the low 32 bits of the seed count.
  initrandomgenerator((Uint(7) << 32) | 99);
  const Uint first = drawrandomnumber();
  initrandomgenerator(99);
  EXPECT_EQ(drawrandomnumber(), first);
}

// With 200000 draws, the smallest and largest values must come within 0.001 of both ends of [0,
// 1]. TOLVEXRANDMAX matches the 15-bit mask of the generator.
TEST(Randomnumbers, UnitValuesStayInTheClosedInterval) {
  initrandomgenerator(5);
  double low = 1.0, high = 0.0;
  for (int i = 0; i < 200000; i++) {
    const double u = randomunitvalue();
    ASSERT_GE(u, 0.0);
    ASSERT_LE(u, 1.0);
    low = std::min(low, u);
    high = std::max(high, u);
  }
  EXPECT_LT(low, 0.001);
  EXPECT_GT(high, 0.999);
  EXPECT_EQ(TOLVEXRANDMAX, 32767u);
}

TEST(Clock, ElapsedTimeGrows) {
  initclock();
  const double first = getelapsedseconds();
  EXPECT_GE(first, 0.0);
  // volatile keeps the busy loop from being removed, so some time actually passes between the two
  // readings.
  volatile Uint sink = 0;
  for (Uint i = 0; i < 2000000; i++) sink = sink + i;
  EXPECT_GE(getelapsedseconds(), first);
  // Ticks divided by CLOCKS_PER_SEC must agree with the seconds reading to within half a second.
  EXPECT_NEAR(static_cast<double>(getelapsedticks()) / CLOCKS_PER_SEC, getelapsedseconds(), 0.5);
}

TEST(Versiontext, Layout) {
  char *text = nullptr;
  size_t length = 0;
  // open_memstream collects the output in memory. text and length are final only after fclose, and
  // the buffer is released with free.
  FILE *fp = open_memstream(&text, &length);
  ASSERT_NE(fp, nullptr);
  showprogramversion(fp, "tolvexbuild");
  fclose(fp);
  std::vector<std::string> lines;
  std::string all(text, length);
  free(text);
  ASSERT_FALSE(all.empty());
  // Because the text ends in a newline, find never returns npos inside the loop, so every line,
  // including the last, is cut at a newline.
  ASSERT_EQ(all.back(), '\n');
  for (size_t start = 0; start < all.size();) {
    const size_t end = all.find('\n', start);
    lines.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  ASSERT_EQ(lines.size(), 12u) << all;
  // TOLVEXVERSION is a string literal and is joined into the expected prefix at compile time.
  const std::string head = "tolvexbuild (Tolvex) " TOLVEXVERSION " (";
  EXPECT_EQ(lines[0].substr(0, head.size()), head);
  EXPECT_EQ(lines[0].back(), ')');
  EXPECT_EQ(lines[1], "libtolvex:");
  EXPECT_FALSE(lines[2].empty());
  EXPECT_TRUE(lines[3].empty());
  EXPECT_FALSE(lines[4].empty());
  EXPECT_TRUE(lines[5].empty());
  EXPECT_NE(lines[6].find("flags"), std::string::npos);
  EXPECT_TRUE(lines[7].empty());
  EXPECT_NE(all.find("without any warranty"), std::string::npos);
}

}  // namespace
