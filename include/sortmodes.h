// The twelve sort modes of -sort over tables of final matches, their keywords and help text,
// the grouping by sequence pair and the sort by diagonal.
#pragma once

#include "finalmatch.h"
#include "foundation.h"

// Number of sort modes; also the value that stands for "no sorting".
constexpr Uint NUMOFSORTMODES = 12;
Uint numofsortmodes(void);

// The mode 0..11 of a keyword (la ld ia id ja jd ea ed sa sd ida idd), or -1.
Sint getsortmode(const char *keyword);
// "la, ld, ia, id, ja, jd, ea, ed, sa, sd, ida, idd" in a static buffer rewritten by each call.
const char *sortmodekeywords(void);
// The help text of -sort in a static buffer (no newline at the end).
const char *sortmodehelp(void);

// The comparator of a mode (a total order: negative when x goes first). NULL above 11.
typedef int (*Storematchcompare)(const Storematch *x, const Storematch *y);
Storematchcompare sortmodecomparator(Uint mode);

// Sorts the records by the mode, keeping the order of records that compare equal. A mode above
// 11 ends the program with "sortmode = %lu not allowed\n" on stderr, status 1.
void sortmatchesbymode(Storematch *matches, Uint count, Uint mode);

// Fills order[0..count-1] with record numbers grouped by seqnum1, then seqnum2, ascending; every
// seqnum1 is below numofsequences.
void sortmatchesbyseqnum(Uint *order, const Storematch *matches, Uint count,
                         Uint numofsequences);

// Sorts the records first..last (inclusive) by diagonal position2 - position1, larger first,
// then by smaller position2. Two different records on the same diagonal and position2 end the
// program with "uncomparable matches (%lu,%lu) and (%lu,%lu)\n", status 1.
void sortmatchesbydiagonal(Storematch *first, Storematch *last);
