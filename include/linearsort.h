// Linear-time suffix sorting (induced sorting over an integer alphabet) and linear-time lcp
// values (the permuted lcp array of the Phi method), for index builds without a maximal depth.
//
// Order of the suffixes. The text is codes[0..n-1]; the suffixes are those at the positions
// 0..n, the one at n being empty. The symbol of suffix p at depth d is looked up at x = p + d:
//  - plain comparison (special == false; unformatted text): codes[x] when x < n, else x + 256;
//  - special comparison (special == true; alphabet from a symbol map, -dna or -protein):
//    codes[x] when x < n and codes[x] <= 253, else x + 256.
// So the end, and under the special comparison every wildcard and separator, acts as a symbol
// of its own that is larger than every regular symbol and ordered by position. Two distinct
// suffixes never compare equal; the suffix array is therefore unique, and it is exactly the one
// of the bucket sort with multikey quicksort. The empty suffix n is always last.
// The lcp of two suffixes is the number of leading depths at which their symbol values agree.
//
// Index type T: uint32_t while n <= LINEARSORTMAX32, else Uint. Working memory besides the
// caller's arrays: the suffix types of every level (at most n/4 bytes in all) and the bucket
// counters of one level at a time (256 words for the text; one word per distinct name of a
// reduced problem, at most n/2 words in the worst case and far fewer on real sequences).
// Every block the functions allocate comes from accounted memory and is freed before they return.
#pragma once

#include <cstdint>

#include "foundation.h"

// The largest text length that the 32-bit instances take (n + 1 entries and one free marker
// must fit into 32 bits).
constexpr Uint LINEARSORTMAX32 = (Uint)UINT32_MAX - 2;

// Sorts the n + 1 suffixes of codes[0..n-1] into suftab[0..n] (n + 1 entries; suftab[n] = n).
// 0, or -1 with "sequence of length %lu is too long for %lu-bit suffix sorting" when n does not
// fit the index type T (n > LINEARSORTMAX32 for uint32_t).
template <typename T>
int linearsortsuffixes(T *suftab, const Uchar *codes, Uint n, bool special);

// The same order into a table of 64-bit words suftab[0..n], sorted with 32-bit indexes inside
// that block when n <= LINEARSORTMAX32 (faster: half the memory traffic) and widened in place,
// else with 64-bit indexes. Always 0 (every length fits).
int linearsortsuffixeswide(Uint *suftab, const Uchar *codes, Uint n, bool special);

// ---------------------------------------------------------------- lcp values
// The lcp values in three steps, so that a caller can hold the suffix array elsewhere (e.g.
// read it back in pieces from the written suf file) while the one array of n + 1 words, indexed
// by text position, is built:
//  1. linearphiscatter over the suffix array in pieces, in suffix-array order: for each entry s
//     phi[s] = previous suffix, previous = s. *previous must start at n (the marker "no
//     predecessor" of suftab[0]; the empty suffix n is last, so it is no other suffix's
//     predecessor) and is carried from piece to piece.
//  2. linearphitoplcp turns phi in place into the permuted lcp array: plcp[p] is the lcp of
//     suffix p with the suffix before it in suffix-array order (0 for suftab[0]).
//  3. The lcp value of suffix-array index i is plcp[suftab[i]] (entry 0 is 0).
template <typename T, typename S>
inline void linearphiscatter(T *phi, const S *suftabpiece, Uint count, Uint *previous)
{
  constexpr Uint ahead = 32;  // the writes are scattered; fetch their targets early
  Uint prev = *previous;
  for (Uint i = 0; i < count; i++) {
    if (i + ahead < count) {
      __builtin_prefetch(phi + (Uint)suftabpiece[i + ahead], 1);
    }
    const Uint s = (Uint)suftabpiece[i];
    phi[s] = (T)prev;
    prev = s;
  }
  *previous = prev;
}

// Step 3 for a piece of the suffix array: lcpvalues[i] = plcp[suftabpiece[i]], i < count.
template <typename T, typename S, typename L>
inline void linearplcpgather(L *lcpvalues, const T *plcp, const S *suftabpiece, Uint count)
{
  constexpr Uint ahead = 32;  // the reads are scattered; fetch them early
  for (Uint i = 0; i < count; i++) {
    if (i + ahead < count) {
      __builtin_prefetch(plcp + (Uint)suftabpiece[i + ahead]);
    }
    lcpvalues[i] = (L)plcp[(Uint)suftabpiece[i]];
  }
}

// phi[0..n] as left by linearphiscatter becomes plcp[0..n], in place, in time O(n).
template <typename T>
void linearphitoplcp(T *phi, const Uchar *codes, Uint n, bool special);

// lcptab[0..n] (in suffix-array order) from the whole suffix array suftab[0..n]; uses a work
// array of n + 1 words of type T from accounted memory. lcptab[0] = 0.
template <typename T>
void linearlcpvalues(T *lcptab, const T *suftab, const Uchar *codes, Uint n, bool special);
