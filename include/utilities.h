// Small process-wide services: sorting of unsigned words, the process clock, the suite's own
// random-number generator and the version text that the programs print for "-version".
#pragma once

#include <cstdio>

#include "foundation.h"

// ---------------------------------------------------------------- sorting
// Sorts the words first[0..last-first] (first and last both included) ascending as unsigned
// 64-bit numbers, in place, by an iterative quicksort. first must not lie after last. The work
// stack is accounted memory, released before the function returns.
void sortunsignedwords(Uint *first, Uint *last);

// ---------------------------------------------------------------- process clock
// Stores the processor-clock reading (clock()) as the start of the measurement.
void initclock(void);
// Processor seconds since initclock: clock ticks divided by CLOCKS_PER_SEC.
double getelapsedseconds(void);
// Processor-clock ticks since initclock.
Uint getelapsedticks(void);

// ---------------------------------------------------------------- random numbers
// The suite draws its random numbers from its own generator so that every platform draws the
// same values: a 32-bit state; each draw sets state = state * 214013 + 2531011 (mod 2^32) and
// returns (state >> 16) & 0x7FFF. The state is 1 until initrandomgenerator is called, so every
// run of a program that does not seed draws the same sequence.
constexpr Uint TOLVEXRANDMAX = 32767;  // the largest value of drawrandomnumber

// Sets the state to the low 32 bits of seed.
void initrandomgenerator(Uint seed);
// The next value of the generator, 0 to TOLVEXRANDMAX.
Uint drawrandomnumber(void);
// drawrandomnumber() / 32767.0: a double in [0, 1], both ends included.
double randomunitvalue(void);

// ---------------------------------------------------------------- version text
// The version number printed by showprogramversion.
#define TOLVEXVERSION "1.0.0"

// Prints the version text for programname on fp: the line
// "<programname> (Tolvex) <version> (<build date and time>)", the line "libtolvex:", the maker's
// notice and contact lines, the compile flags of the library and a four-line disclaimer.
void showprogramversion(FILE *fp, const char *programname);

// ---------------------------------------------------------------- end of a program
// For the mains only: prints "<programname>: <message of the error buffer>" on stderr and
// returns 1, the exit status of a failed run.
int showprogramfailure(const char *programname);
// For the mains only: the failure of a step that returned the negative code: -1 marks a usage
// or option error, whose message is printed alone on stderr; any other code is printed as
// showprogramfailure does. Returns 1.
int showfailurebycode(Sint code, const char *programname);
// The index tools' verbose printer: the line and a newline on standard output.
void showplainline(const char *line);
// For the mains only, before every return with status 0: flushes standard output and checks
// that every write to it succeeded. Returns 0; or prints the failure as showprogramfailure does
// ("cannot write standard output: <reason>") and returns 1.
int checkstandardoutput(const char *programname);
// The checks every main runs before a successful return: checkstandardoutput, then
// checkspaceleak, checkmappedspaceleak and checkfilehandles (each reports a held block, mapping
// or stream on stderr and exits 1). Returns 0, the exit status of a successful run, or 1 when
// standard output could not be written.
int finishprogram(const char *programname);
