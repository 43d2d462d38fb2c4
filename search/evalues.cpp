// E-values of matches: probability runs per error count, computed on demand, times the search
// space and a correction factor for the number of errors.
#include <cmath>
#include <cstring>

#include "evalues.h"

namespace {

constexpr double SMALLESTPROBABILITY = 1e-300;
constexpr Uint VALUESTEP = 256;
constexpr Uint OFFSETSTEP = 256;
constexpr Uint PRECOMPUTEDVALUES = 4096;

// Correction factors f(k) for k = 0..20 errors (f(0) is never used).
constexpr double errorfactors[] = {0.0,       3.97,      12.8,      32.6,       76.0,
                                   171.0,     377.0,     822.0,     1780.0,     3910.0,
                                   8500.0,    17600.0,   37800.0,   79800.0,    166000.0,
                                   358000.0,  744000.0,  1520000.0, 3200000.0,  6400000.0,
                                   13100000.0};

// Runs of the error counts are defined only when two symbols match with a probability strictly
// between 0 and 1; otherwise every E-value is 0.0.
bool validprobability(double x) { return x > 0.0 && x < 1.0; }

void appendvalue(Evaluetable *table, double value) {
  if (table->nvalues == table->valuesallocated) {
    table->valuesallocated += VALUESTEP;
    table->values = ALLOCSPACE(table->values, double, table->valuesallocated);
  }
  table->values[table->nvalues++] = value;
}

// Adds the runs of the counts ncounts .. k.
void addruns(Evaluetable *table, Uint k) {
  Uint grow = k - table->ncounts + 2;
  if (grow < OFFSETSTEP) {
    grow = OFFSETSTEP;
  }
  if (table->ncounts + grow >= table->offsetsallocated) {
    table->offsetsallocated += grow;
    table->offsets = ALLOCSPACE(table->offsets, Sint, table->offsetsallocated);
  }
  const double x = table->x;
  for (Uint i = table->ncounts; i <= k; i++) {
    table->offsets[i] = (Sint)table->nvalues - (Sint)i - 1;
    double b = table->nextstart;
    table->nextstart = (double)(i + 2) / (double)(i + 1) * (1.0 - x) * table->nextstart;
    Uint j = i + 1;
    while (b > SMALLESTPROBABILITY) {
      appendvalue(table, b);
      j++;
      b = b * (double)j * x / (double)(j - i);
    }
  }
  table->offsets[k + 1] = (Sint)table->nvalues - (Sint)k - 2;
  table->ncounts = k + 1;
}

// p_k(L) from the computed runs (length > k); 0.0 beyond the end of the run of k.
double runprobability(const Evaluetable *table, Uint k, Uint length) {
  const Sint index = table->offsets[k] + (Sint)length;
  const Sint end = table->offsets[k + 1] + (Sint)k + 2;
  if (index >= end) {
    return 0.0;
  }
  return table->values[index];
}

double errorfactor(Uint k) {
  if (k <= 20) {
    return errorfactors[k];
  }
  return std::ldexp(13100000.0, (int)(k - 20));
}

// The same E-value in logarithms, for the counts beyond the table: ln M + ln f(k) + ln p_k(L)
// with ln p_k(L) = ln (L choose k) + (L-k) ln x + (k+2) ln (1-x). There the factor 2^(k-20) and
// the probability leave the range of a double long before their product does, and the runs of
// all counts up to k would be millions of values. A value beyond LARGESTEVALUE is held at it.
// length > k > MAXEVALUEDISTANCE, so that the factor of differences is 13100000 * 2^(k-20).
double evalueinlogarithms(double x, double searchspace, Sint distance, Uint length) {
  const Uint k = distance < 0 ? (Uint)(-distance) : (Uint)distance;
  const double logfactor =
      distance > 0 ? (double)(k - 20) * std::log(2.0) + std::log(13100000.0) : 0.0;
  const double logprobability =
      std::lgamma((double)length + 1.0) - std::lgamma((double)k + 1.0) -
      std::lgamma((double)(length - k) + 1.0) + (double)(length - k) * std::log(x) +
      (double)(k + 2) * std::log1p(-x);
  const double evalue = std::exp(std::log(searchspace) + logfactor + logprobability);
  return evalue < LARGESTEVALUE ? evalue : LARGESTEVALUE;
}

// The E-value of a table that holds the run of k = |distance| when k is at most
// MAXEVALUEDISTANCE. A length of at most k has no value.
double evaluefromtable(const Evaluetable *table, double searchspace, Sint distance,
                       Uint length) {
  const Uint k = distance < 0 ? (Uint)(-distance) : (Uint)distance;
  if (length <= k) {
    return 0.0;
  }
  if (k > (Uint)MAXEVALUEDISTANCE) {
    return evalueinlogarithms(table->x, searchspace, distance, length);
  }
  if (distance <= 0) {
    return searchspace * runprobability(table, k, length);
  }
  return searchspace * errorfactor(k) * runprobability(table, k, length);
}

}  // namespace

void initevalues(Evaluetable *table, double x) {
  table->offsets = nullptr;
  table->offsetsallocated = 0;
  table->ncounts = 0;
  table->values = nullptr;
  table->valuesallocated = 0;
  table->nvalues = 0;
  table->x = x;
  table->nextstart = (1.0 - x) * (1.0 - x) * x;
  table->lastdefined = false;
}

double computeevalue(Evaluetable *table, double searchspace, Sint distance, Uint length) {
  if (!validprobability(table->x)) {
    return 0.0;
  }
  if (table->lastdefined && table->lastlength == length && table->lastdistance == distance &&
      table->lastsearchspace == searchspace) {
    return table->lastevalue;
  }
  // Counts beyond the table are computed without their runs.
  const Uint k = distance < 0 ? (Uint)(-distance) : (Uint)distance;
  if (k <= (Uint)MAXEVALUEDISTANCE && k >= table->ncounts) {
    addruns(table, k);
  }
  table->lastevalue = evaluefromtable(table, searchspace, distance, length);
  table->lastsearchspace = searchspace;
  table->lastdistance = distance;
  table->lastlength = length;
  table->lastdefined = true;
  return table->lastevalue;
}

void freeevalues(Evaluetable *table) {
  FREESPACE(table->offsets);
  FREESPACE(table->values);
  table->offsetsallocated = 0;
  table->valuesallocated = 0;
  table->ncounts = 0;
  table->nvalues = 0;
  table->lastdefined = false;
}

void precomputeevalues(Evaluetable *table, Uint maxdistance) {
  if (!validprobability(table->x)) {
    return;
  }
  if (table->values == nullptr) {
    table->valuesallocated = PRECOMPUTEDVALUES;
    table->values = ALLOCSPACE(nullptr, double, table->valuesallocated);
  }
  if (table->offsets == nullptr) {
    table->offsetsallocated = maxdistance + 2;
    table->offsets = ALLOCSPACE(nullptr, Sint, table->offsetsallocated);
  }
  if (maxdistance >= table->ncounts) {
    addruns(table, maxdistance);
  }
}

double lookupevalue(const Evaluetable *table, double searchspace, Sint distance, Uint length) {
  if (!validprobability(table->x)) {
    return 0.0;
  }
  const Uint k = distance < 0 ? (Uint)(-distance) : (Uint)distance;
  if (k <= (Uint)MAXEVALUEDISTANCE && k >= table->ncounts) {
    return 0.0;
  }
  return evaluefromtable(table, searchspace, distance, length);
}

bool evaluesequal(double evalue1, double evalue2) {
  char text1[64], text2[64];
  snprintf(text1, sizeof text1, "%.2e", evalue1);
  snprintf(text2, sizeof text2, "%.2e", evalue2);
  return strcmp(text1, text2) == 0;
}
