// The multiple-sequence store: clearing, release, copying and the position queries.
#include "multiseq.h"

#include <cstring>

// Every pointer starts null and every count zero, so a store that was never filled can still go to
// freemultiseq, where releasebuffer skips the null buffers.
void initmultiseq(Multiseq *multiseq)
{
  multiseq->separatorpos = nullptr;
  multiseq->allocatedseparatorpos = 0;
  multiseq->nextfreeseparatorpos = 0;
  multiseq->sdstab = nullptr;
  multiseq->allocatedsdstab = 0;
  multiseq->descriptions = nullptr;
  multiseq->allocateddescriptions = 0;
  multiseq->descriptionlength = 0;
  multiseq->sequence = nullptr;
  multiseq->rcsequence = nullptr;
  multiseq->originalsequence = nullptr;
  multiseq->numofsequences = 0;
  multiseq->numofquerysequences = 0;
  multiseq->totallength = 0;
  multiseq->specialcharacters = 0;
  multiseq->specialranges = 0;
  multiseq->lengthofspecialprefix = 0;
  multiseq->lengthofspecialsuffix = 0;
  multiseq->querylength = 0;
}

// All MAXNUMOFFILES entries are cleared, not only the used ones, because freemultiseq releases the
// name of every entry.
void initfiletable(Multiseq *multiseq)
{
  for (Uint i = 0; i < MAXNUMOFFILES; i++) {
    multiseq->fileinfo[i].filename = nullptr;
    multiseq->fileinfo[i].filelength = 0;
    multiseq->fileinfo[i].lineoffset = 0;
    multiseq->fileinfo[i].compressed = Compressedlook::none;
    multiseq->fileseparator[i] = 0;
  }
  multiseq->numoffiles = 0;
  multiseq->numofqueryfiles = 0;
}

// A buffer is first offered to DELETEMEMORYMAP; a nonzero result means it was not a mapping, and
// it is then released as accounted memory.
void releasebuffer(void *ptr)
{
  if (ptr != nullptr && DELETEMEMORYMAP(ptr) != 0) {
    freespaceviaptr(TOLVEXFILE, (Uint)__LINE__, ptr);
  }
}

void freemultiseq(Multiseq *multiseq)
{
  // Trying the mapping table overwrites the error buffer; a caller may release the store
  // before it reports the failure that is in the buffer, so that message is kept.
  const Uint size = errormessagesize();
  char saved[1024];
  // At most 1024 bytes of the pending message are kept; a longer one comes back cut to that size.
  const Uint keep = size < sizeof saved ? size : sizeof saved;
  std::memcpy(saved, errormessagebuffer(), keep);
  releasebuffer(multiseq->separatorpos);
  releasebuffer(multiseq->descriptions);
  releasebuffer(multiseq->sdstab);
  // originalsequence may be the very buffer of sequence; it is released only when it differs, so
  // no buffer is released twice.
  if (multiseq->originalsequence != multiseq->sequence) {
    releasebuffer(multiseq->originalsequence);
  }
  releasebuffer(multiseq->sequence);
  FREESPACE(multiseq->rcsequence);
  for (Uint i = 0; i < MAXNUMOFFILES; i++) {
    FREESPACE(multiseq->fileinfo[i].filename);
  }
  std::memcpy(errormessagebuffer(), saved, keep);
}

void copymultiseq(Multiseq *target, const Multiseq *source)
{
  *target = *source;
}

// boundaries holds the numofunits - 1 separator positions in increasing order, and a separator
// belongs to the unit before it. For example, with boundaries {4, 9}, three units and totallength
// 15: position 4 gives 0, 7 and 9 give 1, 10 gives 2, and 15 gives -1.
Sint getunitnumber(const Uint *boundaries, Uint numofunits, Uint totallength, Uint position)
{
  if (position >= totallength) {
    ERRORMSG("cannot find position %lu", position);
    return -1;
  }
  if (numofunits <= 1 || position <= boundaries[0]) {
    return 0;
  }
  // Reached only with numofunits >= 2 and position > boundaries[0]; with two units this test is
  // always true, so the search below runs only with three or more units.
  if (position > boundaries[numofunits - 2]) {
    return (Sint)(numofunits - 1);
  }
  // boundaries[left-1] < position <= boundaries[right]; find the smallest such right.
  Uint left = 1, right = numofunits - 2;
  // The search keeps boundaries[left - 1] < position <= boundaries[right] and narrows the interval
  // to its smallest right.
  while (left < right) {
    const Uint mid = left + (right - left) / 2;
    if (position <= boundaries[mid]) {
      right = mid;
    } else {
      left = mid + 1;
    }
  }
  return (Sint)left;
}

Sint getseqnum(const Multiseq *multiseq, Uint position)
{
  return getunitnumber(multiseq->separatorpos, multiseq->numofsequences, multiseq->totallength,
                       position);
}

Sint getseqnumandoffset(Uint *offset, const Multiseq *multiseq, Uint position)
{
  const Sint seqnum = getseqnum(multiseq, position);
  if (seqnum < 0) {
    return -1;
  }
  // A sequence starts one after the separator in front of it: with separatorpos {4, 9}, position 7
  // is in sequence 1, which starts at 5, so the offset is 2.
  const Uint first = seqnum == 0 ? 0 : multiseq->separatorpos[seqnum - 1] + 1;
  *offset = position - first;
  return seqnum;
}

int getsequenceposinfo(Sequenceposinfo *info, const Multiseq *multiseq, Uint position)
{
  const Sint seqnum = getseqnum(multiseq, position);
  if (seqnum < 0) {
    return -1;
  }
  Uint first, last;
  if (getsequencerange(&first, &last, multiseq, (Uint)seqnum) != 0) {
    return -1;
  }
  info->seqnum = (Uint)seqnum;
  info->firstpos = first;
  // last is inclusive, so the length counts both ends: a range of 5..8 gives a length of 4.
  info->length = last + 1 - first;
  info->relpos = position - first;
  return 0;
}

Sint getfilenumofposition(const Multiseq *multiseq, Uint position)
{
  return getunitnumber(multiseq->fileseparator, multiseq->numoffiles, multiseq->totallength,
                       position);
}

// With separatorpos {4, 9} and totallength 15, sequence 0 spans 0..3, sequence 1 spans 5..8 and
// sequence 2 spans 10..14. The separators themselves lie in no range.
int getsequencerange(Uint *firstpos, Uint *lastpos, const Multiseq *multiseq, Uint seqnum)
{
  if (seqnum >= multiseq->numofsequences) {
    ERRORMSG("unit %lu does not exist: maximal number of units is %lu", seqnum,
             multiseq->numofsequences);
    return -1;
  }
  // A single sequence spans 0..totallength-1 and needs no separators, so a null separatorpos is
  // accepted in that case.
  if (multiseq->numofsequences > 1 && multiseq->separatorpos == nullptr) {
    ERRORMSG("separator positions of the %lu sequences are not available",
             multiseq->numofsequences);
    return -2;
  }
  *firstpos = seqnum == 0 ? 0 : multiseq->separatorpos[seqnum - 1] + 1;
  *lastpos = seqnum == multiseq->numofsequences - 1 ? multiseq->totallength - 1
                                                     : multiseq->separatorpos[seqnum] - 1;
  return 0;
}

Sint getsequencestart(const Multiseq *multiseq, Uint seqnum)
{
  if (seqnum >= multiseq->numofsequences) {
    ERRORMSG("unit %lu does not exist", seqnum);
    return -1;
  }
  return seqnum == 0 ? 0 : (Sint)(multiseq->separatorpos[seqnum - 1] + 1);
}

Uint getdatabaselength(const Multiseq *multiseq)
{
  // The store must have query files and at least one file before them. The value is the file
  // boundary at the last file that is not a query file.
  if (multiseq->numofqueryfiles == 0 || multiseq->numofqueryfiles >= multiseq->numoffiles) {
    NOTSUPPOSED;
  }
  return multiseq->fileseparator[multiseq->numoffiles - multiseq->numofqueryfiles - 1];
}

// The function is called once per sequence, in order, with the sequence's first code and its
// length. The first nonzero result stops the walk with -1.
static int overallcodes(const Multiseq *multiseq, const Uchar *codes, void *info,
                        Sequencefunction function)
{
  for (Uint k = 0; k < multiseq->numofsequences; k++) {
    Uint first, last;
    if (getsequencerange(&first, &last, multiseq, k) != 0) {
      return -1;
    }
    if (function(info, k, codes + first, last + 1 - first) != 0) {
      return -1;
    }
  }
  return 0;
}

int overallsequences(bool usereverse, const Multiseq *multiseq, void *info,
                     Sequencefunction function)
{
  // The same ranges index rcsequence, because reversecomplementmultiseq writes each reversed
  // sequence at the place of its original.
  return overallcodes(multiseq, usereverse ? multiseq->rcsequence : multiseq->sequence, info,
                      function);
}

int overalloriginalsequences(const Multiseq *multiseq, void *info, Sequencefunction function)
{
  return overallcodes(multiseq, multiseq->originalsequence, info, function);
}
