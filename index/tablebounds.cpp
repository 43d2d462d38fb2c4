// The messages of impossible suffix, lcp and bucket values met where a search uses them,
// and the whole-table checks of the searches that read every entry.
#include "tablebounds.h"

#include "tablechecks.h"

// Writes the message naming suffix-array entry row and its value as beyond the text length, then
// throws Tabledamage, so it never returns.
void throwsuffixdamage(const Virtualtree *virtualtree, Uint row) {
  showsuffixbeyond(virtualtree->indexname, row, virtualtree->suftab[row],
                   virtualtree->multiseq.totallength);
  throw Tabledamage();
}

void throwbucketdamage(const Virtualtree *virtualtree, Uint code) {
  // A reference into bcktab, so code must be a valid bucket number; the message reports that
  // bucket's first and regularend.
  const Bucketboundaries &bucket = virtualtree->bcktab[code];
  ERRORMSG("%s.bck: bucket %lu has first=%lu and regularend=%lu, but a bucket holds the rows "
           "from first to regularend-1 with first <= regularend <= %lu",
           messagename(virtualtree->indexname).text, code, bucket.first, bucket.regularend,
           virtualtree->multiseq.totallength);
  throw Tabledamage();
}

void throwlcpdamage(const Virtualtree *virtualtree, Uint row, Uint value,
                    const Largelcpvalue *record) {
  const Uint n = virtualtree->multiseq.totallength;
  // Reads row - 1, so row must be at least 1; a and b are the two neighbouring suffixes whose
  // shared prefix the lcp value measures.
  const Uint a = virtualtree->suftab[row - 1], b = virtualtree->suftab[row];
  // Without a record the value is an lcp byte; with one, the record's number is its offset in
  // llvtab, e.g. llvtab + 3 gives record 3.
  if (record == nullptr) {
    showlcpbeyond(virtualtree->indexname, row, value, a, b, n);
  } else {
    showlargelcpbeyond(virtualtree->indexname, (Uint)(record - virtualtree->llvtab), value, row,
                       a, b, n);
  }
  throw Tabledamage();
}

// For an lcp entry of 255 whose row has no large lcp record to look up; throws Tabledamage.
void throwlargelcpmissing(const Virtualtree *virtualtree, Uint row) {
  ERRORMSG("%s.lcp: entry %lu is 255, but %s.llv has no record of it",
           messagename(virtualtree->indexname).text, row,
           messagename(virtualtree->indexname).text);
  throw Tabledamage();
}

// Returns 0 when every demanded table passes, or -1 from the first failing check with its message
// set; undemanded tables are never read.
Sint checkvirtualtables(const Virtualtree *virtualtree, Uint demand) {
  const char *indexname = virtualtree->indexname;
  const Uint n = virtualtree->multiseq.totallength;
  // With LCPTAB the suffix array is checked inside checklcptable's pass, so checksuffixtable runs
  // only when LCPTAB is absent.
  if (demand & LCPTAB) {
    // The lcp values against the suffixes (when demanded), which are checked in the same pass.
    if (checklcptable(indexname, virtualtree->lcptab, virtualtree->llvtab,
                      virtualtree->largelcpvalues,
                      (demand & SUFTAB) ? virtualtree->suftab : nullptr, n) != 0) {
      return -1;
    }
  } else if ((demand & SUFTAB) && checksuffixtable(indexname, virtualtree->suftab, n) != 0) {
    return -1;
  }
  if ((demand & BCKTAB) && checkbuckettable(indexname, virtualtree->bcktab,
                                            virtualtree->numofbuckets, n) != 0) {
    return -1;
  }
  if ((demand & SKPTAB) && checkskiptable(indexname, virtualtree->skptab, n) != 0) {
    return -1;
  }
  return 0;
}
