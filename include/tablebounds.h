// Values of the suffix, lcp, large-lcp and bucket tables read where a search uses them,
// each bounded by what an index of its length can hold.
//
// Opening an index checks only what is small (the project file, the large lcp records, the
// separators and the description offsets), so that a run touches only the pages its search
// needs. A search that reads every table anyway checks them whole first
// (checkvirtualtables); every other search takes its values through the readers below.
//
// Contract of the whole module:
//  - n is the index's multiseq.totallength; rows are 0..n; the tables have the sizes that
//    mapvirtualtree checked. Messages name the table file "%s.%s" of virtualtree->indexname.
//  - A reader returns the value when it is possible. An impossible one (also an lcp entry 255
//    whose large value has no record) writes one line naming the file, the entry and the value
//    into the error-message buffer and throws Tabledamage. The run driver of the matcher catches
//    it and ends the run with its negative code (the program ends with status 1). On the way
//    each search releases the blocks of the process allocator that only its scope reaches (the
//    match stores of its context, see Matchstoresowner of extension.h); its accounted blocks
//    stay allocated, reachable through the accounting, since the program ends without the
//    end-of-program checks.
//  - A suffix is read through suffixat and an lcp value through lcpbyteat or lcpvalueat, which
//    bound it by the two suffixes it joins (two reads of suf each). A value within its bounds but
//    wrong gives wrong matches inside the text: nothing records what the tables should hold.
#pragma once

#include "virtualtree.h"

// Thrown by the readers after their message was written into the error-message buffer.
struct Tabledamage {};

// Write the message of an impossible value and throw Tabledamage.
[[noreturn]] void throwsuffixdamage(const Virtualtree *virtualtree, Uint row);
[[noreturn]] void throwbucketdamage(const Virtualtree *virtualtree, Uint code);
// The lcp value of row, the byte or the large value of record (nullptr for the byte), is more
// than the suffixes of rows row-1 and row can share.
[[noreturn]] void throwlcpdamage(const Virtualtree *virtualtree, Uint row, Uint value,
                                 const Largelcpvalue *record);
// The lcp byte of row is 255, but the large lcp values have no record of row.
[[noreturn]] void throwlargelcpmissing(const Virtualtree *virtualtree, Uint row);

// suftab[row] (row <= n), a text position 0..n.
inline Uint suffixat(const Virtualtree *virtualtree, Uint row) {
  const Uint suffix = virtualtree->suftab[row];
  if (suffix > virtualtree->multiseq.totallength) [[unlikely]] {
    throwsuffixdamage(virtualtree, row);
  }
  return suffix;
}

// What the suffixes of rows row-1 and row (1 <= row <= n) can share: the symbols up to the end
// of the later one.
inline Uint lcpbound(const Virtualtree *virtualtree, Uint row) {
  const Uint a = suffixat(virtualtree, row - 1), b = suffixat(virtualtree, row);
  return virtualtree->multiseq.totallength - (a > b ? a : b);
}

// The lcp byte of row (1 <= row <= n), a length the two suffixes can share; a byte of 255
// stands for 255 or more, and they must be able to share 255.
inline Uint lcpbyteat(const Virtualtree *virtualtree, Uint row) {
  const Uint stored = virtualtree->lcptab[row];
  if (stored > lcpbound(virtualtree, row)) [[unlikely]] {
    throwlcpdamage(virtualtree, row, stored, nullptr);
  }
  return stored;
}

// The record of the large lcp value of row (1 <= row <= n), whose lcp byte is 255
// (getlargelcp); the large lcp values must hold one.
inline const Largelcpvalue *largelcprecord(Virtualtree *virtualtree, Uint row) {
  const Largelcpvalue *record = getlargelcp(virtualtree, row);
  if (record == nullptr) [[unlikely]] {
    throwlargelcpmissing(virtualtree, row);
  }
  return record;
}

// The value of record, the large lcp value of row, a length the suffixes of rows row-1 and row
// can share.
inline Uint largelcpat(const Virtualtree *virtualtree, Uint row, const Largelcpvalue *record) {
  if (record->value > lcpbound(virtualtree, row)) [[unlikely]] {
    throwlcpdamage(virtualtree, row, record->value, record);
  }
  return record->value;
}

// The true lcp value of row (1 <= row <= n): the byte, or the large value behind a byte of 255
// (largelcprecord), a length the two suffixes can share.
inline Uint lcpvalueat(Virtualtree *virtualtree, Uint row) {
  const Uint stored = lcpbyteat(virtualtree, row);
  return stored < 255 ? stored : largelcpat(virtualtree, row, largelcprecord(virtualtree, row));
}

// The bucket of code (< numofbuckets): rows first..regularend-1 with first <= regularend <= n.
inline Bucketboundaries bucketat(const Virtualtree *virtualtree, Uint code) {
  const Bucketboundaries bucket = virtualtree->bcktab[code];
  if (bucket.first > bucket.regularend ||
      bucket.regularend > virtualtree->multiseq.totallength) [[unlikely]] {
    throwbucketdamage(virtualtree, code);
  }
  return bucket;
}

// The whole-table checks for a search that reads every entry of the demanded tables among suf,
// lcp (with llv), bck and skp (each must be valid in the record): suffixes 0..n, lcp and large
// lcp values no longer than their two suffixes can share (at most n-1 without suf), one large
// value per lcp entry 255, ascending bucket boundaries up to n, skip targets from their row to
// n. 0, or -1 with the message of the first impossible value (see index/tablechecks.h).
Sint checkvirtualtables(const Virtualtree *virtualtree, Uint demand);
