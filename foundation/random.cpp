// The suite's own random-number generator: the same values on every platform.
#include "utilities.h"

namespace {
// Every program that does not seed draws from state 1.
uint32_t randomstate = 1;
}  // namespace

void initrandomgenerator(Uint seed) { randomstate = static_cast<uint32_t>(seed); }

Uint drawrandomnumber(void) {
  randomstate = randomstate * 214013U + 2531011U;  // unsigned: wraps modulo 2^32
  return (randomstate >> 16) & 0x7FFFU;
}

double randomunitvalue(void) {
  return static_cast<double>(drawrandomnumber()) / static_cast<double>(TOLVEXRANDMAX);
}
