// Bit-vector edit distances against a plain dynamic-programming column: whole strings in one
// word, two words' width and blocks, the end recovery, and the backward text scans with bit
// vectors and with the cut-off column, on random strings with wildcards and separators.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "bitvdist.h"
#include "search_testutil.h"

namespace {

typedef std::vector<Uchar> Codes;
constexpr Uchar W = (Uchar)WILDCARD;
constexpr Uchar S = (Uchar)SEPARATOR;

// Codes at or above the wildcard never match, not even themselves, so one wildcard against another
// costs 1, as the Examples test expects.
bool same(Uchar a, Uchar b) { return a == b && a < W; }

// Edit distance of the whole strings, one column at a time.
Uint dpdistance(const Codes &u, const Codes &v) {
  // column[i] holds the distance of the first j codes of u to the first i codes of v; before any
  // code of u it is i, all insertions.
  std::vector<Uint> column(v.size() + 1);
  for (Uint i = 0; i <= v.size(); i++) {
    column[i] = i;
  }
  for (Uint j = 0; j < u.size(); j++) {
    // diagonal carries the previous column's value at row i - 1, which the loop overwrites before
    // it reaches row i.
    Uint diagonal = column[0];
    // Row 0 of column j + 1 deletes all j + 1 codes of u seen so far.
    column[0] = j + 1;
    for (Uint i = 1; i <= v.size(); i++) {
      // Match or substitution from the diagonal, then the two single-code gaps. For u = {0} and v
      // = {0}, the start column {0, 1} becomes {1, 0}, distance 0.
      const Uint value = std::min({diagonal + (same(v[i - 1], u[j]) ? 0 : 1), column[i] + 1,
                                   column[i - 1] + 1});
      // The old value becomes the diagonal of row i + 1.
      diagonal = column[i];
      column[i] = value;
    }
  }
  return column[v.size()];
}

// The smallest distance of the pattern to a text piece starting at r (the empty piece costs
// m); the piece never holds a separator.
Uint dpstartscore(const Codes &pattern, const Codes &text, Uint r) {
  // The empty piece deletes every pattern code, so no score exceeds m.
  Uint best = pattern.size();
  Codes piece;
  // A piece longer than 2m has distance at least its length minus m, which is above m, so it can
  // never beat the empty piece; the cap at 2m + 2 only bounds the work. The loop also stops at a
  // separator or the text end.
  for (Uint e = r; e < text.size() && text[e] != S && e < r + 2 * pattern.size() + 2; e++) {
    piece.push_back(text[e]);
    best = std::min(best, dpdistance(piece, pattern));
  }
  return best;
}

Codes randomcodes(searchtest::Randomsource *rand, Uint length, Uint wildcards, Uint separators) {
  Codes codes;
  for (Uint i = 0; i < length; i++) {
    // A draw from 0 to 99: the first separators values give a separator, the next wildcards values
    // a wildcard. With 8 and 5 that is draws 0-7 and 8-12, and the other 87 give a letter 0-3.
    const Uint draw = rand->next(100);
    if (draw < separators) {
      codes.push_back(S);
    } else if (draw < separators + wildcards) {
      codes.push_back(W);
    } else {
      codes.push_back((Uchar)rand->next(4));
    }
  }
  return codes;
}

// A variant of the pattern with a few edits, so that the distances are small.
Codes mutate(searchtest::Randomsource *rand, const Codes &pattern, Uint edits) {
  Codes result = pattern;
  for (Uint e = 0; e < edits; e++) {
    // Kind 0 substitutes, possibly with the same code, and kind 1 inserts at any of size + 1
    // places; any other outcome goes to the deletion branch. A substitution drawn at the end
    // position falls through to it too, where at < size fails, so it does nothing.
    const Uint kind = rand->next(3);
    const Uint at = rand->next(result.size() + 1);
    if (kind == 0 && at < result.size()) {
      result[at] = (Uchar)rand->next(4);
    } else if (kind == 1) {
      result.insert(result.begin() + at, (Uchar)rand->next(4));
    } else if (at < result.size() && result.size() > 1) {
      result.erase(result.begin() + at);
    }
  }
  return result;
}

TEST(SearchBitvdist, Examples) {
  Bitvdistspace space;
  initbitvdistspace(&space, 256, 10);
  const Codes a = {0, 1, 2, 3}, b = {0, 2, 3}, wild = {W};
  // {0, 1, 2, 3} to {0, 2, 3} deletes the 1; against an empty string the distance is the other
  // length, 4 or 3.
  EXPECT_EQ(evaluatedistance(&space, 256, a.data(), a.size(), b.data(), b.size()), 1u);
  EXPECT_EQ(evaluatedistance(&space, 256, a.data(), a.size(), b.data(), 0), 4u);
  EXPECT_EQ(evaluatedistance(&space, 256, a.data(), 0, b.data(), b.size()), 3u);
  EXPECT_EQ(evaluatedistance(&space, 256, wild.data(), 1, wild.data(), 1), 1u);
  EXPECT_EQ(evaluatedistance(&space, 256, a.data(), 1, a.data(), 1), 0u);
  freebitvdistspace(&space);
  // Freeing clears the block pointer.
  EXPECT_EQ(space.blocks, nullptr);
}

TEST(SearchBitvdist, WholeStringsAgainstColumn) {
  searchtest::Randomsource rand(11);
  // Both table sizes are run; the lengths sit on and around the 32- and 64-bit word widths and
  // reach several words for the block version.
  for (Uint t : {256u, 4u}) {
    for (Uint m : {1u, 2u, 31u, 32u, 33u, 63u, 64u, 65u, 96u, 100u, 330u, 400u}) {
      Bitvdistspace space;
      initbitvdistspace(&space, t, m);
      for (int round = 0; round < 6; round++) {
        const Codes pattern = randomcodes(&rand, m, 5, 0);
        // Even rounds compare against a variant with 1 to 6 edits, so the distance is small; odd
        // rounds use an unrelated text of m to 3m - 1 codes.
        const Codes text = round % 2 == 0 ? mutate(&rand, pattern, 1 + rand.next(6))
                                          : randomcodes(&rand, m + rand.next(2 * m), 5, 0);
        const Uint expected = dpdistance(text, pattern);
        EXPECT_EQ(evaluatedistance(&space, t, text.data(), text.size(), pattern.data(), m),
                  expected)
            << "m=" << m << " t=" << t;
        // Swapping the arguments is checked against the swapped column as well.
        EXPECT_EQ(evaluatedistance(&space, t, pattern.data(), m, text.data(), text.size()),
                  dpdistance(pattern, text));
        EXPECT_EQ(evaluatedistanceoflongstrings(&space, t, pattern.data(), m, text.data(),
                                                text.size()),
                  expected)
            << "blocks m=" << m;
        // The one-word routines take patterns only up to their word width.
        if (m <= 32) {
          EXPECT_EQ(evaluatedistanceofshortstrings(space.eqs32, t, pattern.data(), m,
                                                   text.data(), text.size()),
                    expected);
        }
        if (m <= 64) {
          EXPECT_EQ(evaluatedistanceofshortstrings64(space.eqs64, t, pattern.data(), m,
                                                     text.data(), text.size()),
                    expected);
        }
      }
      freebitvdistspace(&space);
    }
  }
  // Every space initialized above has been freed.
  EXPECT_EQ(getspacecurrent(), 0u);
}

TEST(SearchBitvdist, TablesAndWidths) {
  const Codes pattern = {0, W, 1, 0};
  uint32_t forward[256], reverse[256];
  geteqsforward(forward, 256, pattern.data(), pattern.size());
  geteqsreverse(reverse, 256, pattern.data(), pattern.size());
  // Forward tables set bit i for position i: code 0 at positions 0 and 3 gives 0x9, code 1 at
  // position 2 gives 0x4, and the wildcard sets none.
  EXPECT_EQ(forward[0], 0x9u);
  EXPECT_EQ(forward[1], 0x4u);
  EXPECT_EQ(forward[W], 0u);
  // Reverse tables set bit m - 1 - i: positions 0 and 3 give bits 3 and 0, 0x9 again, and position
  // 2 gives bit 1, 0x2.
  EXPECT_EQ(reverse[0], 0x9u);
  EXPECT_EQ(reverse[1], 0x2u);
  // Codes at or above the table size set no bit and read as empty.
  uint32_t small[2];
  // Code 3 lies outside the two-entry table; 1 at position 1 gives 0x2, and 0 at position 2 gives
  // 0x4.
  geteqsforward(small, 2, Codes{3, 1, 0}.data(), 3);
  EXPECT_EQ(small[0], 0x4u);
  EXPECT_EQ(small[1], 0x2u);
  // A long pattern keeps only its first (last) word-width positions.
  Codes longpattern(70, 2);
  longpattern[69] = 3;
  uint64_t forward64[256], reverse64[256];
  geteqsforward64(forward64, 256, longpattern.data(), longpattern.size());
  geteqsreverse64(reverse64, 256, longpattern.data(), longpattern.size());
  // Positions 0 to 63 are all code 2, and the 3 at position 69 lies beyond them; the reverse table
  // keeps positions 6 to 69, where 69 maps to bit 0.
  EXPECT_EQ(forward64[2], ~(uint64_t)0);
  EXPECT_EQ(forward64[3], 0u);
  EXPECT_EQ(reverse64[3], 1u);
}

TEST(SearchBitvdistDeathTest, ProgrammingErrors) {
  uint32_t table[256];
  const Codes withseparator = {0, S, 1};
  // Each misuse ends the process with exit code 1 and the given message.
  EXPECT_EXIT(geteqsforward(table, 256, withseparator.data(), 3), ::testing::ExitedWithCode(1),
              "This case is not supposed to occur");
  const Codes pattern(33, 1);
  EXPECT_EXIT(evaluatedistanceofshortstrings(table, 256, pattern.data(), 33, pattern.data(), 33),
              ::testing::ExitedWithCode(1),
              "programming error: evaluatedistanceofshortstrings cannot handle ulen = 33");
  Bitvdistspace space;
  initbitvdistspace(&space, 256, 4);
  const Codes text = {0, 1, S, 2};
  EXPECT_EXIT(evaluatedistance(&space, 256, text.data(), 4, pattern.data(), 3),
              ::testing::ExitedWithCode(1),
              "programming error: cannot align sequence containing separators");
  freebitvdistspace(&space);
}

// The best prefix of the window by brute force.
Bestprefix brutebestprefix(const Codes &pattern, const Codes &window, Uint windowlength) {
  // The empty prefix costs m.
  Bestprefix best = {0, pattern.size()};
  Codes prefix;
  for (Uint j = 0; j < windowlength && window[j] != S; j++) {
    prefix.push_back(window[j]);
    const Uint d = dpdistance(prefix, pattern);
    // With <=, a later prefix of equal distance wins, so ties go to the longer prefix. For pattern
    // {0} and window {0, W}, the prefix {0} gives {1, 0}; {0, W} costs 1, so {1, 0} stays.
    if (d <= best.distance) {
      best = {j + 1, d};
    }
  }
  return best;
}

TEST(SearchBitvdist, EndRecovery) {
  searchtest::Randomsource rand(5);
  for (Uint m : {1u, 5u, 32u, 33u, 64u, 65u, 80u}) {
    for (int round = 0; round < 20; round++) {
      const Codes pattern = randomcodes(&rand, m, 5, 0);
      Codes window = mutate(&rand, pattern, rand.next(5));
      // Every third round the tail holds separators at 20 per cent, which end the candidate
      // prefixes early.
      const Codes tail = randomcodes(&rand, 10, 5, round % 3 == 0 ? 20 : 0);
      window.insert(window.end(), tail.begin(), tail.end());
      if (round % 5 == 0) {
        window.insert(window.begin(), S);  // a window that begins with a separator
      }
      // The window is cut to at most m + 4 codes, and only windowlength codes are passed on even
      // when the window is longer.
      const Uint windowlength = std::min<Uint>(window.size(), m + 4);
      const Bestprefix expected = brutebestprefix(pattern, window, windowlength);
      Bestprefix got;
      std::vector<Uint> column(m + 1);
      bestprefixdistdp(&got, column.data(), pattern.data(), m, window.data(), windowlength);
      EXPECT_EQ(got.length, expected.length) << "dp m=" << m;
      EXPECT_EQ(got.distance, expected.distance) << "dp m=" << m;
      if (m <= 32) {
        uint32_t table[256];
        geteqsforward(table, 256, pattern.data(), m);
        bestprefixdist32(&got, table, m, window.data(), windowlength);
        EXPECT_EQ(got.length, expected.length) << "32 m=" << m;
        EXPECT_EQ(got.distance, expected.distance) << "32 m=" << m;
      }
      if (m <= 64) {
        uint64_t table[256];
        geteqsforward64(table, 256, pattern.data(), m);
        bestprefixdist64(&got, table, m, window.data(), windowlength);
        EXPECT_EQ(got.length, expected.length) << "64 m=" << m;
        EXPECT_EQ(got.distance, expected.distance) << "64 m=" << m;
      }
      // A leading separator allows only the empty prefix.
      if (window[0] == S) {
        EXPECT_EQ(expected.length, 0u);
        EXPECT_EQ(expected.distance, m);
      }
    }
  }
}

// A text holding mutated copies of the pattern between random pieces and separators.
Codes scantext(searchtest::Randomsource *rand, const Codes &pattern) {
  Codes text;
  for (int piece = 0; piece < 4; piece++) {
    // Four times: noise of 5 to 24 codes with 5 per cent wildcards and 8 per cent separators, then
    // a copy of the pattern with up to 3 edits.
    const Codes noise = randomcodes(rand, 5 + rand->next(20), 5, 8);
    text.insert(text.end(), noise.begin(), noise.end());
    const Codes copy = mutate(rand, pattern, rand->next(4));
    text.insert(text.end(), copy.begin(), copy.end());
  }
  return text;
}

TEST(SearchBitvdist, BackwardScans) {
  searchtest::Randomsource rand(23);
  for (Uint m : {1u, 3u, 31u, 32u, 33u, 64u, 65u, 70u}) {
    for (int round = 0; round < 4; round++) {
      const Codes pattern = randomcodes(&rand, m, 5, 0);
      const Codes text = scantext(&rand, pattern);
      std::vector<Uint> expected(text.size());
      for (Uint r = 0; r < text.size(); r++) {
        // A separator position gets m, but it is never stepped; the scans below reset there
        // instead.
        expected[r] = text[r] == S ? m : dpstartscore(pattern, text, r);
      }
      if (m <= 32) {
        uint32_t table[256];
        geteqsreverse(table, 256, pattern.data(), m);
        Bitvscan<uint32_t> scan;
        scan.init(table, m);
        // r runs from the last index down to 0 with an unsigned counter. Each step prepends
        // text[r], and its result is the best score of a piece starting at r.
        for (Uint r = text.size(); r-- > 0;) {
          if (text[r] == S) {
            // Resetting at a separator keeps pieces from crossing it, matching dpstartscore, which
            // stops there.
            scan.reset();
          } else {
            EXPECT_EQ(scan.step(text[r]), expected[r]) << "32 m=" << m << " r=" << r;
          }
        }
      }
      if (m <= 64) {
        uint64_t table[256];
        geteqsreverse64(table, 256, pattern.data(), m);
        Bitvscan<uint64_t> scan;
        scan.init(table, m);
        for (Uint r = text.size(); r-- > 0;) {
          if (text[r] == S) {
            scan.reset();
          } else {
            EXPECT_EQ(scan.step(text[r]), expected[r]) << "64 m=" << m << " r=" << r;
          }
        }
      }
      // Bound 0 hits only exact matches, and bound m + 3 hits every stepped position, since no
      // score exceeds m.
      for (Uint bound : std::vector<Uint>{0, 1, 2, 5, m, m + 3}) {
        std::vector<Uint> column(m + 2);
        Columnscan scan;
        scan.init(column.data(), pattern.data(), m, bound);
        for (Uint r = text.size(); r-- > 0;) {
          if (text[r] == S) {
            scan.reset();
            continue;
          }
          const bool hit = scan.step(text[r]);
          EXPECT_EQ(hit, expected[r] <= bound) << "column m=" << m << " k=" << bound << " r=" << r;
          if (hit) {
            // On a hit, column[m] holds the exact score.
            EXPECT_EQ(column[m], expected[r]);
          }
        }
      }
      // Lowering the bound during the scan, as the best-mode evaluation does: every hit still
      // carries its true score.
      std::vector<Uint> column(m + 2);
      Columnscan scan;
      scan.init(column.data(), pattern.data(), m, m / 2 + 1);
      for (Uint r = text.size(); r-- > 0;) {
        if (text[r] == S) {
          scan.reset();
          continue;
        }
        if (scan.step(text[r])) {
          EXPECT_EQ(column[m], expected[r]);
          if (column[m] > 1) {
            // After each hit only strictly better pieces should hit; the bound is never lowered
            // below 1.
            scan.lowerbound(column[m] - 1);
          }
        } else {
          // A miss means the true score lies above the bound in force at that step.
          EXPECT_GT(expected[r], scan.bound);
        }
      }
    }
  }
}

}  // namespace
