// Tests of the linear-time suffix sort and lcp values against a brute force that compares
// suffixes symbol value by symbol value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "linearsort.h"

namespace {

// The value of the symbol at position x: a regular code is itself; the end and (special
// comparison) a code above 253 are position + 256.
Uint symbolvalue(const std::vector<Uchar> &text, bool special, Uint x)
{
  return x >= text.size() || (special && text[x] >= 254) ? x + 256 : text[x];
}

// Length of the common prefix of suffixes p and q (distinct), symbol value by symbol value.
Uint naivelcp(const std::vector<Uchar> &text, bool special, Uint p, Uint q)
{
  Uint l = 0;
  while (symbolvalue(text, special, p + l) == symbolvalue(text, special, q + l)) {
    l++;
  }
  return l;
}

struct Naive {
  std::vector<Uint> suftab;
  std::vector<Uint> lcptab;
};

// Sorts the suffixes by comparing symbol values from the first one until they differ.
Naive naivesort(const std::vector<Uchar> &text, bool special)
{
  const Uint n = text.size();
  Naive naive;
  for (Uint p = 0; p <= n; p++) {
    naive.suftab.push_back(p);
  }
  std::sort(naive.suftab.begin(), naive.suftab.end(), [&](Uint p, Uint q) {
    if (p == q) {
      return false;
    }
    const Uint l = naivelcp(text, special, p, q);
    return symbolvalue(text, special, p + l) < symbolvalue(text, special, q + l);
  });
  naive.lcptab.push_back(0);
  for (Uint i = 1; i <= n; i++) {
    naive.lcptab.push_back(naivelcp(text, special, naive.suftab[i - 1], naive.suftab[i]));
  }
  return naive;
}

std::string describe(const std::vector<Uchar> &text, bool special)
{
  std::string s = special ? "special [" : "plain [";
  for (Uint i = 0; i < text.size() && i < 64; i++) {
    s += std::to_string(text[i]) + (i + 1 < text.size() ? " " : "");
  }
  return s + (text.size() > 64 ? " ...] n=" + std::to_string(text.size()) : "]");
}

template <typename T>
void checkagainst(const std::vector<Uchar> &text, bool special, const Naive &naive)
{
  const Uint n = text.size();
  std::vector<T> suftab(n + 1, (T)12345);
  ASSERT_EQ(linearsortsuffixes<T>(suftab.data(), text.data(), n, special), 0);
  for (Uint i = 0; i <= n; i++) {
    ASSERT_EQ((Uint)suftab[i], naive.suftab[i])
        << "suffix-array index " << i << " of " << describe(text, special);
  }
  std::vector<Uint> wide(n + 1, 12345);
  ASSERT_EQ(linearsortsuffixeswide(wide.data(), text.data(), n, special), 0);
  ASSERT_EQ(wide, naive.suftab) << "widened table of " << describe(text, special);
  std::vector<T> lcptab(n + 1, (T)777);
  linearlcpvalues<T>(lcptab.data(), suftab.data(), text.data(), n, special);
  for (Uint i = 0; i <= n; i++) {
    ASSERT_EQ((Uint)lcptab[i], naive.lcptab[i])
        << "lcp index " << i << " of " << describe(text, special);
  }
  // The same lcp values when the suffix array is fed in pieces of 64-bit words.
  std::vector<T> phi(n + 1, (T)999);
  Uint previous = n;
  std::vector<Uint> piece;
  for (Uint start = 0; start <= n; start += 7) {
    piece.assign(naive.suftab.begin() + start,
                 naive.suftab.begin() + std::min(start + 7, n + 1));
    linearphiscatter(phi.data(), piece.data(), piece.size(), &previous);
  }
  linearphitoplcp<T>(phi.data(), text.data(), n, special);
  for (Uint i = 0; i <= n; i++) {
    ASSERT_EQ((Uint)phi[naive.suftab[i]], naive.lcptab[i])
        << "plcp of lcp index " << i << " of " << describe(text, special);
  }
}

void check(const std::vector<Uchar> &text, bool special)
{
  const Naive naive = naivesort(text, special);
  checkagainst<uint32_t>(text, special, naive);
  checkagainst<Uint>(text, special, naive);
}

// Random text over the given regular codes, with wildcards and separators at the given rates.
std::vector<Uchar> randomtext(std::mt19937 &gen, Uint n, Uint numofchars, double wildcardrate,
                              double separatorrate)
{
  std::uniform_int_distribution<Uint> symbol(0, numofchars - 1);
  std::uniform_real_distribution<double> coin(0.0, 1.0);
  std::vector<Uchar> text(n);
  for (auto &c : text) {
    const double r = coin(gen);
    c = r < wildcardrate ? 254 : r < wildcardrate + separatorrate ? 255 : (Uchar)symbol(gen);
  }
  return text;
}

std::vector<Uchar> repeated(const std::vector<Uchar> &unit, Uint n)
{
  std::vector<Uchar> text(n);
  for (Uint i = 0; i < n; i++) {
    text[i] = unit[i % unit.size()];
  }
  return text;
}

TEST(Linearsort, EmptyAndOneSymbol)
{
  check({}, true);
  check({}, false);
  for (int c : {0, 1, 3, 253, 254, 255}) {
    check({(Uchar)c}, true);
    check({(Uchar)c}, false);
  }
}

TEST(Linearsort, RejectsLengthBeyondThirtyTwoBits)
{
  uint32_t suftab[1];
  const Uchar codes[1] = {0};
  EXPECT_EQ(linearsortsuffixes<uint32_t>(suftab, codes, LINEARSORTMAX32 + 1, true), -1);
  EXPECT_NE(std::string(errormessagebuffer()).find("too long for 32-bit suffix sorting"),
            std::string::npos);
}

// Every text up to the given length over the given codes.
void checkalltexts(const std::vector<Uchar> &symbols, bool special, Uint maxlength)
{
  const Uint k = symbols.size();
  for (Uint len = 0, total = 1; len <= maxlength; len++, total *= k) {
    for (Uint code = 0; code < total; code++) {
      std::vector<Uchar> text;
      text.reserve(len);
      Uint c = code;
      for (Uint i = 0; i < len; i++, c /= k) {
        text.push_back(symbols[c % k]);
      }
      check(text, special);
      if (::testing::Test::HasFatalFailure()) {
        return;
      }
    }
  }
}

// Two regular codes, a wildcard and a separator; every special position is its own symbol.
TEST(Linearsort, AllShortTextsWithWildcardsAndSeparators)
{
  checkalltexts({0, 1, 254, 255}, true, 6);
}

// The largest regular code 253 beside a wildcard.
TEST(Linearsort, AllShortTextsWithLargestRegularCode)
{
  checkalltexts({0, 253, 254}, true, 7);
}

// Raw text: 254 and 255 are plain symbols there.
TEST(Linearsort, AllShortRawTexts)
{
  checkalltexts({0, 1, 255}, false, 7);
  checkalltexts({0, 254, 255}, false, 7);
}

TEST(Linearsort, RandomTexts)
{
  struct Kind {
    const char *name;
    Uint numofchars;
    double wildcardrate, separatorrate;
    bool special;
  };
  const std::vector<Kind> kinds = {
      {"dna", 4, 0.0, 0.0, true},
      {"dna with wildcards", 4, 0.05, 0.0, true},
      {"dna with many sequences", 4, 0.02, 0.1, true},
      {"dna mostly special", 4, 0.4, 0.3, true},
      {"protein", 20, 0.01, 0.01, true},
      {"binary", 2, 0.0, 0.01, true},
      {"raw text", 256, 0.0, 0.0, false},
      {"raw binary text", 2, 0.0, 0.0, false},
      {"raw text with 254 and 255", 3, 0.1, 0.1, false},
  };
  std::mt19937 gen(20261214);
  std::uniform_int_distribution<Uint> length(0, 300);
  for (const auto &kind : kinds) {
    SCOPED_TRACE(kind.name);
    for (int round = 0; round < 150; round++) {
      check(randomtext(gen, length(gen), kind.numofchars, kind.wildcardrate,
                       kind.separatorrate),
            kind.special);
      if (::testing::Test::HasFatalFailure()) {
        return;
      }
    }
  }
}

TEST(Linearsort, LengthsAroundPowersOfTwo)
{
  std::mt19937 gen(7);
  for (Uint k = 1; k <= 10; k++) {
    for (Uint n : {((Uint)1 << k) - 1, (Uint)1 << k, ((Uint)1 << k) + 1}) {
      check(randomtext(gen, n, 4, 0.01, 0.01), true);
      check(randomtext(gen, n, 2, 0.0, 0.0), false);
      check(repeated({0}, n), true);
      check(repeated({1, 0}, n), false);
    }
  }
}

// Runs, periodic texts and a sequence followed by itself: the cases with long lcp values, many
// equal LMS substrings and deep recursion.
TEST(Linearsort, RepetitiveTexts)
{
  std::mt19937 gen(11);
  for (Uint n : {2, 3, 10, 255, 256, 257, 600}) {
    SCOPED_TRACE(n);
    for (bool special : {true, false}) {
      check(repeated({0}, n), special);
      check(repeated({3}, n), special);
      check(repeated({0, 1}, n), special);
      check(repeated({1, 0}, n), special);
      check(repeated({0, 1, 2}, n), special);
      check(repeated({2, 1, 0}, n), special);
      check(repeated({0, 0, 1}, n), special);
      check(repeated({0, 1, 1, 0, 1}, n), special);
      check(repeated({0, 254}, n), special);
      check(repeated({255}, n), special);
      check(repeated({0, 1, 2, 255}, n), special);
      std::vector<Uchar> half = randomtext(gen, n / 2, 4, 0.0, 0.0);
      std::vector<Uchar> twice = half;
      twice.insert(twice.end(), half.begin(), half.end());
      check(twice, special);
      std::vector<Uchar> separated = half;
      separated.push_back(255);
      separated.insert(separated.end(), half.begin(), half.end());
      check(separated, special);
      std::vector<Uchar> runinside = repeated({2}, n);
      runinside[n / 2] = 254;
      check(runinside, special);
    }
  }
}

// Larger cases checked by the order and lcp of neighbours only (sorting them naively is
// quadratic): a genome followed by itself, one symbol as raw text, a period-3 repeat.
TEST(Linearsort, SyntheticWorstCasesMedium)
{
  std::mt19937 gen(3);
  std::vector<Uchar> genome = randomtext(gen, 3000, 4, 0.001, 0.0);
  std::vector<Uchar> twice = genome;
  twice.insert(twice.end(), genome.begin(), genome.end());
  const std::vector<std::pair<std::vector<Uchar>, bool>> cases = {
      {twice, true}, {repeated({65}, 4000), false}, {repeated({0, 1, 2}, 6000), true},
      {repeated({'a', 'c', 'g'}, 6000), false}};
  for (const auto &[text, special] : cases) {
    const Uint n = text.size();
    std::vector<uint32_t> suftab(n + 1);
    ASSERT_EQ(linearsortsuffixes<uint32_t>(suftab.data(), text.data(), n, special), 0);
    std::vector<uint32_t> lcptab(n + 1);
    linearlcpvalues<uint32_t>(lcptab.data(), suftab.data(), text.data(), n, special);
    std::vector<bool> seen(n + 1, false);
    for (Uint i = 0; i <= n; i++) {
      ASSERT_FALSE(seen[suftab[i]]);
      seen[suftab[i]] = true;
    }
    ASSERT_EQ(suftab[n], n);
    ASSERT_EQ(lcptab[0], 0u);
    for (Uint i = 1; i <= n; i++) {
      const Uint p = suftab[i - 1], q = suftab[i];
      const Uint l = naivelcp(text, special, p, q);
      ASSERT_LT(symbolvalue(text, special, p + l), symbolvalue(text, special, q + l))
          << "index " << i;
      ASSERT_EQ(lcptab[i], l) << "index " << i;
    }
  }
}

}  // namespace
