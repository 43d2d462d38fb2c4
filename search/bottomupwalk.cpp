// The impossible stack state of the bottom-up lcp-interval walk.
#include <cstdlib>

#include "bottomupwalk.h"

void walkstackunderflow(Uint line, Uint minimum) {
  fprintf(stderr, "line %lu: stack is not >= %lu\n", line, minimum);
  exit(EXIT_FAILURE);
}
