// Checks of the values in the mapped tables of an index that the searches use as positions,
// lengths or indexes, and the messages that name an impossible one.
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
//    damaged table. The other tables (ssp, sds, llv, bck) stop at the first impossible entry.
//  - Opening an index runs the checks of the small tables (ssp, sds, the llv records); the
//    checks of whole tables serve the searches that read every entry (see tablebounds.h).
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

// The records of the large lcp values (largelcpvalues of them) name strictly ascending rows
// 1..n, each with a value from 255 to n-1 (no two different suffixes share more). Reads no
// other table: that each row's lcp entry is 255 is checked with the lcp table (checklcptable);
// a search looks a record up only for an entry 255.
Sint checklargelcprecords(const char *indexname, const Largelcpvalue *llvtab,
                          Uint largelcpvalues, Uint n);

// Every suffix-array entry is a text position 0..n.
Sint checksuffixtable(const char *indexname, const Uint *suftab, Uint n);

// The lcp table with its large values, whose records checklargelcprecords accepted:
//  - every lcp entry below 255 (rows 1..n) and every large value is at most what the two
//    suffixes suftab[i-1] and suftab[i] can share, n - max(suftab[i-1], suftab[i]); without
//    suftab (nullptr) at most n-1, which no two different suffixes exceed;
//  - each record names a row whose lcp entry is 255, and there are as many records as lcp
//    entries 255 in rows 1..n, so that the k-th entry 255 has the k-th record.
// With suftab given its entries are checked as checksuffixtable does, in the same pass.
Sint checklcptable(const char *indexname, const Uchar *lcptab, const Largelcpvalue *llvtab,
                   Uint largelcpvalues, const Uint *suftab, Uint n);

// The bucket boundaries never decrease: first <= regularend of each bucket, regularend <= first
// of the next one, and the last regularend is at most n (the empty suffix at row n is special).
Sint checkbuckettable(const char *indexname, const Bucketboundaries *bcktab, Uint numofbuckets,
                      Uint n);

// Every skip target lies from its own row to n: i <= skptab[i] <= n.
Sint checkskiptable(const char *indexname, const Uint *skptab, Uint n);

// The messages of single impossible values, written into the error-message buffer:
// suffix-array entry row holding value (> n);
void showsuffixbeyond(const char *indexname, Uint row, Uint value, Uint n);
// lcp entry row holding value (the byte; 255 stands for at least 255), more than the suffixes
// a and b can share;
void showlcpbeyond(const char *indexname, Uint row, Uint value, Uint a, Uint b, Uint n);
// large lcp record of row holding value, more than the suffixes a and b can share;
void showlargelcpbeyond(const char *indexname, Uint record, Uint value, Uint row, Uint a, Uint b,
                        Uint n);
// skip entry row holding value, which is not a row from row to n.
void showskipbeyond(const char *indexname, Uint row, Uint value, Uint n);
