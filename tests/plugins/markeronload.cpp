// A shared object that leaves a marker file the moment it is loaded (the file named by
// TOLVEX_MARKER_FILE): a reader that must never load code named in its input can check for it.
#include <cstdio>
#include <cstdlib>

#include "finalmatch.h"
#include "selection.h"

__attribute__((constructor)) static void leavemarker(void) {
  const char *path = getenv("TOLVEX_MARKER_FILE");
  if (path != nullptr) {
    FILE *fp = fopen(path, "w");
    if (fp != nullptr) {
      fputs("loaded\n", fp);
      fclose(fp);
    }
  }
}

extern "C" Sint selectmatch(Alphabet *, Multiseq *, Multiseq *, Storematch *) { return 1; }
