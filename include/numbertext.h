// Checked reading of numbers written as text (option arguments, match-file fields): the whole
// word must be the number, and the number must fit its type. Nothing is written on failure.
#pragma once

#include "foundation.h"

// A signed decimal integer: an optional '+' or '-', then one or more digits, nothing else (no
// blank, no exponent, no fraction, no hexadecimal). True with *value set when the number lies
// in [-2^63, 2^63-1]; false otherwise, *value unchanged.
bool readsint(const char *word, Sint *value);

// A pair "(a,b)" of signed decimal integers as readsint reads them; blanks may stand before and
// after each number. True with both set; false otherwise, both unchanged.
bool readsintpair(const char *word, Sint *first, Sint *second);

// A finite decimal floating-point number: an optional sign, digits with at most one decimal
// point (at least one digit in all), then optionally 'e' or 'E', an optional sign and digits.
// Nothing else (no "inf", "nan", hexadecimal or blank). True with *value set when the value is
// finite; false otherwise (also on overflow), *value unchanged.
bool readdouble(const char *word, double *value);
