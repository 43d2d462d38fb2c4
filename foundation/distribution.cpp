// Distributions: count arrays indexed by value that grow on demand.
#include <cstring>

#include "distribution.h"

namespace {
constexpr Uint distributionincrement = 128;

// Makes room for counts[value], clearing the new counters.
void growdistribution(Distribution *dist, Uint value) {
  // A value that leaves no room for the increment asks for more than memory can hold, which
  // allocspace reports as its failure.
  const Uint newallocated =
      value > UINT64_MAX - distributionincrement ? UINT64_MAX : value + distributionincrement;
  dist->counts = ALLOCSPACE(dist->counts, Uint, newallocated);
  memset(dist->counts + dist->allocated, 0, sizeof(Uint) * (newallocated - dist->allocated));
  dist->allocated = newallocated;
}
}  // namespace

void addmultipledistribution(Distribution *dist, Uint value, Uint k) {
  if (k == 0) return;
  if (value >= dist->allocated) growdistribution(dist, value);
  if (dist->used <= value) dist->used = value + 1;
  dist->counts[value] += k;
}

void adddistribution(Distribution *dist, Uint value) { addmultipledistribution(dist, value, 1); }

void showdistribution(Genericfile *outfp, const Distribution *dist) {
  Uint sum = 0;
  for (Uint value = 0; value < dist->used; value++) sum += dist->counts[value];
  printf("# number of events: %lu\n", sum);
  double cumulative = 0.0;
  for (Uint value = 0; value < dist->used; value++) {
    if (dist->counts[value] == 0) continue;
    const double prob = static_cast<double>(dist->counts[value]) / static_cast<double>(sum);
    cumulative += prob;
    genprintf(outfp, "%lu: %lu (prob=%.4f,cumulative=%.4f)\n", value, dist->counts[value], prob,
              cumulative);
  }
}
