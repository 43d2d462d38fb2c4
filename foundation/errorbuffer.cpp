// The process-wide error-message buffer through which failures travel to main, and the exit for
// states that no valid input reaches.
#include <cstdlib>
#include <cstring>

#include "foundation.h"

namespace {

constexpr Uint ERRORMESSAGESIZE = 1024;
char errormessage[ERRORMESSAGESIZE];

}  // namespace

char *errormessagebuffer(void) { return errormessage; }

Uint errormessagesize(void) { return ERRORMESSAGESIZE; }

void formaterrormessage(const char *file, Uint line, const char *format, ...) {
  // The text is formatted with the bound of the buffer; its full length decides whether it fit.
  // It goes through a local copy, so that a message may quote the previous one.
  char formatted[ERRORMESSAGESIZE];
  va_list ap;
  va_start(ap, format);
  int length = vsnprintf(formatted, ERRORMESSAGESIZE, format, ap);
  va_end(ap);
  if (length < 0 || (Uint)length >= ERRORMESSAGESIZE) {
    fprintf(stderr, "file %s, line %lu: space for errormessage too small\n", file, line);
    exit(EXIT_FAILURE);
  }
  memcpy(errormessage, formatted, (size_t)length + 1);
}

void notsupposed(const char *file, Uint line) {
  fprintf(stderr, "%s: line %lu: This case is not supposed to occur\n", file, line);
  exit(EXIT_FAILURE);
}
