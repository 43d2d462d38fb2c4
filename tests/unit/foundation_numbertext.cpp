// Tests of the checked number readers: the whole word, within the range of the type.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "numbertext.h"

namespace {

// A word is accepted only when the whole of it is one optionally signed decimal number within the
// 64-bit range; blanks, a second sign, a point, an exponent, a hex prefix or trailing text all
// make it fail.
TEST(Numbertext, SignedIntegers) {
  const struct {
    const char *word;
    bool okay;
    Sint value;
  } cases[] = {
      {"0", true, 0},
      {"17", true, 17},
      {"+17", true, 17},
      {"-17", true, -17},
      {"007", true, 7},
      {"9223372036854775807", true, INT64_MAX},
      {"-9223372036854775808", true, INT64_MIN},
      {"9223372036854775808", false, 0},
      {"-9223372036854775809", false, 0},
      {"99999999999999999999", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"+", false, 0},
      {"1e1", false, 0},
      {"10x", false, 0},
      {"2.5", false, 0},
      {" 5", false, 0},
      {"5 ", false, 0},
      {"0x10", false, 0},
      {"--5", false, 0},
      {"+-5", false, 0},
  };
  for (const auto &c : cases) {
    // The sentinel 12345 shows that a rejected word leaves the output untouched.
    Sint value = 12345;
    EXPECT_EQ(readsint(c.word, &value), c.okay) << '"' << c.word << '"';
    EXPECT_EQ(value, c.okay ? c.value : 12345) << '"' << c.word << '"';
  }
  // Every value around a power of ten reads back as it was printed, with either sign.
  for (Sint v = 1; v < INT64_MAX / 10; v *= 10) {
    // Each power is checked with its two neighbours and all three negated, which covers the
    // carries to and from one more digit.
    for (const Sint w : {v - 1, v, v + 1, -v - 1, -v, -v + 1}) {
      Sint read;
      ASSERT_TRUE(readsint(std::to_string(w).c_str(), &read)) << w;
      EXPECT_EQ(read, w);
    }
  }
}

// A pair is read only when the parentheses, the comma and two in-range integers are all present
// with nothing after the closing parenthesis; blanks around each number are allowed.
TEST(Numbertext, Pairs) {
  const struct {
    const char *word;
    bool okay;
    Sint first, second;
  } cases[] = {
      {"(1,5)", true, 1, 5},
      {"( -3 , +4 )", true, -3, 4},
      {"(0,9223372036854775807)", true, 0, INT64_MAX},
      {"(1,9223372036854775808)", false, 0, 0},
      {"(1,5)x", false, 0, 0},
      {"(1,5", false, 0, 0},
      {"1,5)", false, 0, 0},
      {"(1;5)", false, 0, 0},
      {"(1.5,2)", false, 0, 0},
      {"(,2)", false, 0, 0},
      {"()", false, 0, 0},
  };
  for (const auto &c : cases) {
    // The sentinels 7 and 8 show that a failed pair read leaves both outputs unchanged, even when
    // the first number alone would have been valid.
    Sint a = 7, b = 8;
    EXPECT_EQ(readsintpair(c.word, &a, &b), c.okay) << '"' << c.word << '"';
    EXPECT_EQ(a, c.okay ? c.first : 7) << '"' << c.word << '"';
    EXPECT_EQ(b, c.okay ? c.second : 8) << '"' << c.word << '"';
  }
}

// Decimal forms with an optional point and exponent are accepted; 1e-400 underflows to 0 and is
// accepted, while 1e309 overflows and is refused, as are infinities, NaN and hex floats.
TEST(Numbertext, FloatingPoint) {
  const struct {
    const char *word;
    bool okay;
    double value;
  } cases[] = {
      {"0", true, 0.0},
      {"1.5", true, 1.5},
      {"-2.", true, -2.0},
      {".25", true, 0.25},
      {"4.88e-31", true, 4.88e-31},
      {"1E+3", true, 1000.0},
      {"100.00", true, 100.0},
      {"1e-400", true, 0.0},
      {"1e309", false, 0},
      {"-5e+300", true, -5e300},
      {"inf", false, 0},
      {"-inf", false, 0},
      {"nan", false, 0},
      {"0x1p3", false, 0},
      {".", false, 0},
      {"e5", false, 0},
      {"1e", false, 0},
      {"1e+", false, 0},
      {"1.2.3", false, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"", false, 0},
  };
  for (const auto &c : cases) {
    // EXPECT_DOUBLE_EQ allows a difference of a few units in the last place, so a parsed value
    // such as 4.88e-31 matches the literal.
    double value = 99.0;
    EXPECT_EQ(readdouble(c.word, &value), c.okay) << '"' << c.word << '"';
    EXPECT_DOUBLE_EQ(value, c.okay ? c.value : 99.0) << '"' << c.word << '"';
  }
}

}  // namespace
