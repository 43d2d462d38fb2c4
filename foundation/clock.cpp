// The process clock behind the time reports: processor time since initclock.
#include <ctime>

#include "utilities.h"

namespace {
clock_t startclock = 0;
}  // namespace

void initclock(void) { startclock = clock(); }

Uint getelapsedticks(void) { return static_cast<Uint>(clock() - startclock); }

double getelapsedseconds(void) {
  return static_cast<double>(clock() - startclock) / static_cast<double>(CLOCKS_PER_SEC);
}
