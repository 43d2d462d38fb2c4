// Checks of the values in the mapped tables of an index that the searches use as positions,
// lengths or indexes, so that a damaged file is refused when the index is opened instead of
// leading a search outside the tables or to matches beyond the text.
//
// Contract of every check:
//  - indexname is the index's name as given (the message names the file "%s.%s" of it); n is
//    totallength, which the project-file checks keep below 2^64-1; each table has the size
//    that mapvirtualtree checked.
//  - 0 when every value is possible; otherwise -1 with one line naming the file, the entry and
//    its value in the error-message buffer. The first impossible entry is the one named.
//  - One pass over the table (the lcp check: over lcp and suf together) and O(1) extra memory.
//    The passes over the tables of n+1 entries (suf, lcp, skp) have no branch that depends on
//    the values (about 1 to 2 ns per entry): the entry to name is searched for only on a
//    damaged table. The other tables (ssp, sds, llv, bck) are short and stop at the first
//    impossible entry.
#pragma once

#include "foundation.h"
#include "indextables.h"

struct Multiseq;

// The separator positions ascend strictly and lie inside the text, so that every sequence
// range derived from them does too; when the text (tis) is mapped, each of them holds the
// separator code. Requires numofsequences >= 2 and separatorpos set.
Sint checkseparatorpositions(const char *indexname, const Multiseq *multiseq);

// The description offsets (sds) start at 0 and never decrease. Requires sdstab set.
Sint checkdescriptionoffsets(const char *indexname, const Multiseq *multiseq);

// Every suffix-array entry is a text position 0..n.
Sint checksuffixtable(const char *indexname, const Uint *suftab, Uint n);

// The lcp table and its large values (llv, largelcpvalues records; none when 0):
//  - every lcp entry below 255 (rows 1..n) and every large value is at most what the two
//    suffixes suftab[i-1] and suftab[i] can share, n - max(suftab[i-1], suftab[i]); without
//    suftab (nullptr) at most n-1, which no two different suffixes exceed;
//  - the llv records name strictly ascending rows 1..n whose lcp entry is 255, each with a
//    value of at least 255, and there are as many records as lcp entries 255 in rows 1..n.
// With suftab given its entries are checked as checksuffixtable does, in the same pass.
Sint checklcptable(const char *indexname, const Uchar *lcptab, const Largelcpvalue *llvtab,
                   Uint largelcpvalues, const Uint *suftab, Uint n);

// The bucket boundaries never decrease: first <= regularend of each bucket, regularend <= first
// of the next one, and the last regularend is at most n (the empty suffix at row n is special).
Sint checkbuckettable(const char *indexname, const Bucketboundaries *bcktab, Uint numofbuckets,
                      Uint n);

// Every skip target lies from its own row to n: i <= skptab[i] <= n.
Sint checkskiptable(const char *indexname, const Uint *skptab, Uint n);
