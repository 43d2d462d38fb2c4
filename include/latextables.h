// Prints the tables of an opened index as a complete LaTeX document on standard output.
#pragma once

#include "foundation.h"
#include "virtualtree.h"

// Prints one array with a row per suffix-array index 0..n and a column per table named by
// demand (bits of virtualtree.h; bit 63 and the other non-table bits are ignored), a last column
// with the suffixes when showsuffixes, and the bucket table (two columns, or two rows when
// horizontal) when BCKTAB is demanded. Every table it prints must be mapped or constructed
// (the suffix column needs tis, suf and lcp; the Burrows-Wheeler column tis and suf).
// 0; -1 with "longest is not defined" when the Burrows-Wheeler column is demanded and the index
// has no longest value (detected in the first row: the head is printed); before any output -2
// with "table %s is needed for the LaTeX output but not available", or -3 when a value of the
// mapped suf, lcp (with llv), bck or skp table is impossible (checkvirtualtables of
// tablebounds.h, whose message names the file and the entry).
Sint showvirtualtreelatex(Uint demand, bool horizontal, bool showsuffixes,
                          const Virtualtree *virtualtree);
