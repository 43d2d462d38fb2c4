// E-values against the closed formula E = M f(k) C(L,k) x^(L-k) (1-x)^(k+2), on DNA and protein
// probabilities, for a table of lengths and distances.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "evalues.h"

namespace {

double binomialcoefficient(Uint n, Uint k) {
  return std::exp(std::lgamma((double)n + 1) - std::lgamma((double)k + 1) -
                  std::lgamma((double)(n - k) + 1));
}

double closedformula(double x, double searchspace, Sint distance, Uint length) {
  const Uint k = distance < 0 ? (Uint)-distance : (Uint)distance;
  static const double factors[] = {0.0,      3.97,     12.8,      32.6,      76.0,
                                   171.0,    377.0,    822.0,     1780.0,    3910.0,
                                   8500.0,   17600.0,  37800.0,   79800.0,   166000.0,
                                   358000.0, 744000.0, 1520000.0, 3200000.0, 6400000.0,
                                   13100000.0};
  double factor = 1.0;
  if (distance > 0) {
    factor = k <= 20 ? factors[k] : std::pow(2.0, (double)k - 20) * 13100000.0;
  }
  const double logp = std::log(binomialcoefficient(length, k)) + (double)(length - k) * std::log(x) +
                      (double)(k + 2) * std::log(1.0 - x);
  if (logp <= std::log(1e-300)) {
    return 0.0;
  }
  return searchspace * factor * std::exp(logp);
}

class Evalues : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(getspacecurrent(), (Uint)0); }
};

TEST_F(Evalues, TableAgreesWithTheClosedFormula) {
  const Sint distances[] = {0, -1, -3, -10, 1, 2, 3, 7, 20, 21, 35, 120};
  const Uint lengths[] = {1, 2, 5, 12, 20, 25, 40, 80, 150, 400};
  for (double x : {0.25, 0.05}) {
    Evaluetable table;
    initevalues(&table, x);
    for (Sint distance : distances) {
      for (Uint length : lengths) {
        const Uint k = distance < 0 ? (Uint)-distance : (Uint)distance;
        const double expected = length <= k ? 0.0 : closedformula(x, 1e6, distance, length);
        const double computed = computeevalue(&table, 1e6, distance, length);
        if (expected == 0.0 || expected < 1e-290) {
          EXPECT_LT(computed, 1e-280) << "x " << x << " k " << distance << " L " << length;
        } else {
          EXPECT_NEAR(computed / expected, 1.0, 1e-9)
              << "x " << x << " k " << distance << " L " << length;
        }
      }
    }
    freeevalues(&table);
  }
}

// The table keeps the last E-value with its arguments: runs of equal and of changing arguments
// give what a fresh table gives for each.
TEST_F(Evalues, RepeatedArgumentsGiveTheSameValues) {
  struct Call {
    double searchspace;
    Sint distance;
    Uint length;
  };
  const Call calls[] = {{1e6, 0, 20},  {1e6, 0, 20},  {1e6, 0, 21},  {2e6, 0, 21},
                        {2e6, -1, 21}, {2e6, 1, 21},  {2e6, 1, 21},  {1e6, 0, 20},
                        {1e6, 0, 20},  {1e6, 121, 20}, {1e6, 0, 20}};
  Evaluetable kept;
  initevalues(&kept, 0.25);
  for (const Call &call : calls) {
    Evaluetable fresh;
    initevalues(&fresh, 0.25);
    EXPECT_EQ(computeevalue(&kept, call.searchspace, call.distance, call.length),
              computeevalue(&fresh, call.searchspace, call.distance, call.length))
        << call.searchspace << " " << call.distance << " " << call.length;
    freeevalues(&fresh);
  }
  freeevalues(&kept);
}

TEST_F(Evalues, ExamplesAndFactors) {
  Evaluetable table;
  initevalues(&table, 0.25);
  EXPECT_NEAR(computeevalue(&table, 1e6, 0, 20) / (1e6 * std::pow(0.25, 20) * 0.75 * 0.75), 1.0,
              1e-12);
  const double hamming = computeevalue(&table, 1000.0, -3, 30);
  const double edit = computeevalue(&table, 1000.0, 3, 30);
  EXPECT_NEAR(edit / hamming, 32.6, 1e-9);
  EXPECT_NEAR(computeevalue(&table, 1.0, 21, 60) / computeevalue(&table, 1.0, -21, 60), 26200000.0,
              1e-3);
  EXPECT_NEAR(computeevalue(&table, 1.0, 120, 200) / computeevalue(&table, 1.0, -120, 200),
              std::pow(2.0, 100) * 13100000.0, std::pow(2.0, 100) * 13100000.0 * 1e-9);
  EXPECT_NEAR(computeevalue(&table, 1.0, 121, 200) / computeevalue(&table, 1.0, -121, 200),
              std::pow(2.0, 101) * 13100000.0, std::pow(2.0, 101) * 13100000.0 * 1e-9);
  EXPECT_EQ(computeevalue(&table, 1.0, 0, 100000), 0.0) << "beyond the end of the run";
  freeevalues(&table);
  initevalues(&table, 0.25);
  computeevalue(&table, 1.0, 50, 60);
  EXPECT_EQ(table.ncounts, (Uint)51) << "asking for 50 computes the runs 0 to 50";
  freeevalues(&table);
}

// ln E = ln M + ln f(k) + ln p_k(L), evaluated directly in long double.
long double logformula(long double x, long double searchspace, Sint distance, Uint length) {
  const Uint k = distance < 0 ? (Uint)-distance : (Uint)distance;
  long double logfactor = 0.0L;
  if (distance > 0) {
    static const long double factors[] = {3.97L, 12.8L, 32.6L, 76.0L, 171.0L, 377.0L, 822.0L,
                                          1780.0L, 3910.0L, 8500.0L, 17600.0L, 37800.0L,
                                          79800.0L, 166000.0L, 358000.0L, 744000.0L,
                                          1520000.0L, 3200000.0L, 6400000.0L, 13100000.0L};
    logfactor = k <= 20 ? std::log(factors[k - 1])
                        : (long double)(k - 20) * std::log(2.0L) + std::log(13100000.0L);
  }
  return std::log(searchspace) + logfactor + std::lgamma((long double)length + 1) -
         std::lgamma((long double)k + 1) - std::lgamma((long double)(length - k) + 1) +
         (long double)(length - k) * std::log(x) + (long double)(k + 2) * std::log(1.0L - x);
}

// Counts beyond the table (above 120 differences or mismatches) follow the same formula: never 0
// where it is larger than the E-values of the table, held at the largest E-value a match line
// reads back where it is not a double.
TEST_F(Evalues, BeyondTheTableTheSameFormula) {
  for (double x : {0.5, 0.25, 1.0 / 19.0}) {
    Evaluetable table, lookup;
    initevalues(&table, x);
    initevalues(&lookup, x);
    precomputeevalues(&lookup, 4);
    for (double searchspace : {1.0, 7770.0, 3e12}) {
      for (Sint distance : {110, 119, 120, 121, 122, 125, 132, 200, 500, 1000, 2000, -110, -120,
                            -121, -500, -2500, -4000}) {
        const Uint k = distance < 0 ? (Uint)-distance : (Uint)distance;
        for (Uint length : {k + 1, k + 2, k + k / 10, k + k / 3, k + 132, 2 * k, 3 * k, 10 * k}) {
          if (length <= k) {
            continue;
          }
          const long double expected = std::exp(logformula(x, searchspace, distance, length));
          const double computed = computeevalue(&table, searchspace, distance, length);
          const std::string what = "x " + std::to_string(x) + " M " + std::to_string(searchspace) +
                                   " k " + std::to_string(distance) + " L " +
                                   std::to_string(length);
          if (expected >= (long double)LARGESTEVALUE) {
            EXPECT_EQ(computed, LARGESTEVALUE) << what;
          } else if (expected < 1e-290L) {
            EXPECT_LT(computed, 1e-280) << what;
          } else {
            EXPECT_NEAR((long double)computed / expected, 1.0L, 1e-9L) << what;
          }
          if (distance > MAXEVALUEDISTANCE || distance < -MAXEVALUEDISTANCE) {
            EXPECT_EQ(lookupevalue(&lookup, searchspace, distance, length), computed) << what;
          }
        }
      }
    }
    EXPECT_EQ(table.ncounts, (Uint)MAXEVALUEDISTANCE + 1) << "no runs beyond the table";
    freeevalues(&table);
    freeevalues(&lookup);
  }
}

// For a fixed length the E-value does not fall as the edit distance grows, across the end of the
// table of factors, as long as at least half of the length matches (the formula itself falls
// where almost every position differs: by 6 (L-k) / (k+1) per difference for DNA); above 120
// differences it is not 0 where the formula exceeds e^-600 (about 1e-261).
TEST_F(Evalues, MonotoneInTheEditDistance) {
  for (double x : {0.25, 1.0 / 19.0}) {
    Evaluetable table;
    initevalues(&table, x);
    for (Uint length : {150u, 200u, 220u, 241u, 250u, 300u, 500u, 1000u, 2500u, 5000u}) {
      double previous = computeevalue(&table, 7770.0, 0, length);
      for (Uint k = 1; 2 * k <= length; k++) {
        const double evalue = computeevalue(&table, 7770.0, (Sint)k, length);
        EXPECT_GE(evalue, previous) << "x " << x << " L " << length << " k " << k;
        if (k > (Uint)MAXEVALUEDISTANCE && logformula(x, 7770.0, (Sint)k, length) > -600.0L) {
          EXPECT_GT(evalue, 0.0) << "x " << x << " L " << length << " k " << k;
        }
        previous = evalue;
      }
    }
    freeevalues(&table);
  }
}

TEST_F(Evalues, LengthsOutsideTheirRunAreZero) {
  Evaluetable table;
  initevalues(&table, 0.25);
  // Computing the run of 5 puts the runs of 0..4 before it; a match no longer than its
  // distance must not read the end of the previous run.
  for (Sint k = 0; k <= 5; k++) {
    for (Uint length = 0; length <= (Uint)k; length++) {
      EXPECT_EQ(computeevalue(&table, 1e6, k, length), 0.0) << k << " " << length;
      EXPECT_EQ(computeevalue(&table, 1e6, -k, length), 0.0) << k << " " << length;
    }
  }
  freeevalues(&table);
}

TEST_F(Evalues, DegenerateProbabilityGivesZero) {
  for (double x : {1.0, std::numeric_limits<double>::infinity(), 0.0}) {
    Evaluetable table;
    initevalues(&table, x);
    EXPECT_EQ(computeevalue(&table, 1e6, 0, 20), 0.0);
    EXPECT_EQ(computeevalue(&table, 1e6, 2, 20), 0.0);
    precomputeevalues(&table, 4);
    EXPECT_EQ(lookupevalue(&table, 1e6, 0, 20), 0.0);
    freeevalues(&table);
  }
}

TEST_F(Evalues, PrecomputedLookupAndPrintedEquality) {
  Evaluetable grown, precomputed;
  initevalues(&grown, 0.05);
  initevalues(&precomputed, 0.05);
  precomputeevalues(&precomputed, 10);
  for (Sint k = -10; k <= 10; k++) {
    for (Uint length = 11; length < 60; length += 7) {
      EXPECT_EQ(lookupevalue(&precomputed, 50.0, k, length), computeevalue(&grown, 50.0, k, length));
    }
  }
  EXPECT_EQ(lookupevalue(&precomputed, 50.0, 11, 30), 0.0) << "not grown by a lookup";
  EXPECT_TRUE(evaluesequal(1.234e-5, 1.2349e-5));
  EXPECT_FALSE(evaluesequal(1.234e-5, 1.236e-5));
  freeevalues(&grown);
  freeevalues(&precomputed);
}

// Complete matches ask for length L = m with distances below m; a distance of m (a length of at
// most the distance) has no value: both ends of the table stay inside it and give 0, lengths
// just inside a run give its values.
TEST_F(Evalues, CompleteMatchesAtBothEndsOfTheTable) {
  Evaluetable table;
  initevalues(&table, 0.25);
  for (Uint m : {1u, 2u, 17u, 70u, 130u}) {
    EXPECT_EQ(computeevalue(&table, 1000.0, -(Sint)m, m), 0.0) << m;
    EXPECT_EQ(computeevalue(&table, 1000.0, (Sint)m, m), 0.0) << m;
    if (m > 1) {
      const Sint k = (Sint)m - 1;
      const double p = (double)m * std::pow(0.25, 1.0) * std::pow(0.75, (double)(k + 2));
      EXPECT_NEAR(computeevalue(&table, 1000.0, -k, m), 1000.0 * p, 1e-9 * 1000.0 * p) << m;
    }
  }
  EXPECT_EQ(computeevalue(&table, 1000.0, 0, 0), 0.0);
  freeevalues(&table);
}

}  // namespace
