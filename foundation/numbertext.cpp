// Checked reading of decimal numbers from text: the whole word, within the range of the type.
#include "numbertext.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool isdigitchar(char c) { return c >= '0' && c <= '9'; }

// The magnitude of the digits from *text up to the first non-digit, advancing *text; false when
// there is no digit or the magnitude exceeds limit.
bool readmagnitude(const char **text, Uint limit, Uint *magnitude) {
  const char *s = *text;
  if (!isdigitchar(*s)) {
    return false;
  }
  Uint value = 0;
  for (; isdigitchar(*s); s++) {
    const Uint digit = static_cast<Uint>(*s - '0');
    if (value > (limit - digit) / 10) {
      return false;
    }
    value = value * 10 + digit;
  }
  *text = s;
  *magnitude = value;
  return true;
}

// A signed number starting at *text, advancing *text past its last digit.
bool readsignedprefix(const char **text, Sint *value) {
  const char *s = *text;
  bool negative = false;
  if (*s == '+' || *s == '-') {
    negative = (*s == '-');
    s++;
  }
  const Uint limit = negative ? static_cast<Uint>(INT64_MAX) + 1 : static_cast<Uint>(INT64_MAX);
  Uint magnitude;
  if (!readmagnitude(&s, limit, &magnitude)) {
    return false;
  }
  // -2^63 has no positive counterpart: it is formed without negating a signed value.
  *value = negative ? static_cast<Sint>(0 - magnitude) : static_cast<Sint>(magnitude);
  *text = s;
  return true;
}

const char *skipblanks(const char *s) {
  while (*s == ' ' || *s == '\t') {
    s++;
  }
  return s;
}

}  // namespace

bool readsint(const char *word, Sint *value) {
  Sint read;
  if (!readsignedprefix(&word, &read) || *word != '\0') {
    return false;
  }
  *value = read;
  return true;
}

bool readsintpair(const char *word, Sint *first, Sint *second) {
  Sint a, b;
  const char *s = word;
  if (*s++ != '(') {
    return false;
  }
  s = skipblanks(s);
  if (!readsignedprefix(&s, &a)) {
    return false;
  }
  s = skipblanks(s);
  if (*s++ != ',') {
    return false;
  }
  s = skipblanks(s);
  if (!readsignedprefix(&s, &b)) {
    return false;
  }
  s = skipblanks(s);
  if (*s++ != ')' || *s != '\0') {
    return false;
  }
  *first = a;
  *second = b;
  return true;
}

bool readdouble(const char *word, double *value) {
  const char *s = word;
  if (*s == '+' || *s == '-') {
    s++;
  }
  Uint digits = 0;
  for (; isdigitchar(*s); s++) {
    digits++;
  }
  if (*s == '.') {
    for (s++; isdigitchar(*s); s++) {
      digits++;
    }
  }
  if (digits == 0) {
    return false;
  }
  if (*s == 'e' || *s == 'E') {
    s++;
    if (*s == '+' || *s == '-') {
      s++;
    }
    if (!isdigitchar(*s)) {
      return false;
    }
    while (isdigitchar(*s)) {
      s++;
    }
  }
  if (*s != '\0') {
    return false;
  }
  // The form is checked above, so strtod reads the whole word; only the range remains.
  errno = 0;
  const double read = strtod(word, nullptr);
  if (!std::isfinite(read) || (errno == ERANGE && std::fabs(read) > 1.0)) {
    return false;
  }
  *value = read;
  return true;
}
