// The process-wide error-message buffer through which failures travel to main, the shortened
// form in which messages quote long names, and the exit for states that no valid input reaches.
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

Bytename bytename(Uchar c) {
  Bytename shown;
  snprintf(shown.text, sizeof shown.text, isprint(c) ? "'%c'" : "0x%02x", (unsigned)c);
  return shown;
}

Messagename messagename(const char *name) {
  static constexpr char ellipsis[] = "...";
  static constexpr Uint ellipsislength = sizeof ellipsis - 1;
  static constexpr Uint headlength = (MESSAGENAMEMAX - ellipsislength) / 2;
  static constexpr Uint taillength = MESSAGENAMEMAX - ellipsislength - headlength;
  Messagename shown;
  const Uint length = (Uint)strlen(name);
  if (length <= MESSAGENAMEMAX) {
    memcpy(shown.text, name, (size_t)length + 1);
    return shown;
  }
  char *end = shown.text;
  memcpy(end, name, headlength);
  end += headlength;
  memcpy(end, ellipsis, ellipsislength);
  end += ellipsislength;
  memcpy(end, name + length - taillength, (size_t)taillength + 1);
  return shown;
}

void notsupposed(const char *file, Uint line) {
  fprintf(stderr, "%s: line %lu: This case is not supposed to occur\n", file, line);
  exit(EXIT_FAILURE);
}
