// Bit tables of one bit per element in 64-bit words, most significant bit first: bit i is the
// bit of value 2^(63 - i mod 64) of word i / 64.
#pragma once

#include "foundation.h"

// Words of a table of n bits: one word when n < 64, else (n - 1) / 64 + 1.
constexpr Uint bittablewords(Uint n) {
  return n < 64 ? 1 : (n - 1) / 64 + 1;
}
inline void setbittable(Uint *table, Uint i) {
  table[i >> 6] |= Uint(1) << (63 - (i & 63));
}
inline bool isbittableset(const Uint *table, Uint i) {
  return ((table[i >> 6] >> (63 - (i & 63))) & 1) != 0;
}
