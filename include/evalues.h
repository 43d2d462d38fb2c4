// E-values of matches: the expected number of matches of a length and distance in a random
// text of the searched size, from per-error-count probability runs computed on demand.
//
// The table is created once per matcher run with x = 1 / (mapsize - 1) of the index alphabet and freed
// with freeevalues; the probability runs are accounted memory owned by the table.
#pragma once

#include "foundation.h"

// Probability runs per error count k: p_k(L) = (L choose k) x^(L-k) (1-x)^(k+2) for
// L = k+1, k+2, ... while above 1e-300; p_k(L) = values[offsets[k] + L].
struct Evaluetable {
  Sint *offsets;          // per error count; one more entry after the last as end marker
  Uint offsetsallocated;
  Uint ncounts;           // error counts 0 .. ncounts-1 are computed
  double *values;         // the runs of all computed counts, one after the other
  Uint valuesallocated;
  Uint nvalues;
  double nextstart;       // first value of the next count's run
  double x;               // probability that two symbols match
  // The last E-value computed and its arguments: matches of one length come in runs.
  bool lastdefined;
  double lastsearchspace;
  Sint lastdistance;
  Uint lastlength;
  double lastevalue;
};

// Largest count (edit distance or mismatches) of the table: its factor f(k) = 2^(k-20) x
// 13100000 for 21 <= k <= 120 and its run. Larger counts take the same formula, computed in
// logarithms.
constexpr Sint MAXEVALUEDISTANCE = 120;

// The largest E-value: a larger one is held at this value, the largest that a match line
// written with two decimals ("1.79e+308") carries and reads back as a finite number.
constexpr double LARGESTEVALUE = 1.79e308;

// Stores x, clears the table (no storage, no last E-value) and sets nextstart = (1-x)^2 x.
void initevalues(Evaluetable *table, double x);
// The E-value of a match of length L with distance k (<= 0 exact or hamming, > 0 edit) in a
// search space of the given size: M f(k) p_k(L) with f(k) = 1 for k <= 0. From the runs of the
// table for |k| <= 120; in logarithms above, at most LARGESTEVALUE. 0.0 for a length of at most
// |k|, beyond the end of a run (p_k(L) at most 1e-300) and when x is not strictly between 0 and
// 1.
double computeevalue(Evaluetable *table, double searchspace, Sint distance, Uint length);
// Releases the runs and clears the references.
void freeevalues(Evaluetable *table);

// Computes the runs of the error counts 0 .. maxdistance at once.
void precomputeevalues(Evaluetable *table, Uint maxdistance);
// computeevalue in a table precomputed by precomputeevalues, without growing it: a count of at
// most 120 beyond the computed counts gives 0.0.
double lookupevalue(const Evaluetable *table, double searchspace, Sint distance, Uint length);
// Whether two E-values are equal as printed: their "%.2e" texts are equal.
bool evaluesequal(double evalue1, double evalue2);
