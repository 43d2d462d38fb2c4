// Building the index tables from a Multiseq and writing them (or keeping them in memory):
// suffix sort with lcp values, large lcp values, bucket, sti1, Burrows-Wheeler and skip tables,
// the alphabet file and the project file.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "alphabet.h"
#include "buildindex.h"
#include "linearsort.h"
#include "multiseq.h"
#include "stagedfiles.h"
#include "virtualtree.h"

namespace {

constexpr Uint LCPCHUNK = 65536;   // lcp values emitted at once after the sort
constexpr Uint SKIPSTACKSTEP = 128;
// Entries of a derived table computed and written at once by the lean file build.
constexpr Uint TABLECHUNK = 65536;
// The sparse lcp emission (the lean file build, builds with -maxdepth) keeps the permuted lcp
// value of every SPARSESTEP-th text position only.
constexpr Uint SPARSESTEP = 4;
constexpr Uint PREFETCHAHEAD = 32;

// Creates the llv file of a file build (lcpfile given) for the large lcp values emitted after
// the sort; *llvfile stays NULL in an in-memory build. 0, or -2 when the file cannot be created.
int openllvstream(Buildinfo *buildinfo, FILE *lcpfile, FILE **llvfile) {
  *llvfile = nullptr;
  if (lcpfile == nullptr) {
    return 0;
  }
  *llvfile = createtablefile(buildinfo, LLVSUFFIX);
  return *llvfile == nullptr ? -2 : 0;
}

// The lcp values of the finished suffix array ss->suftab through the permuted lcp array phi
// (index type T), emitted in chunks in suffix-array order; large values go to llvfile when
// given. 0, -1 or -2 as outlcpvalues.
template <typename T>
int emitlinearlcpvalues(Sortstate *ss, Virtualtree *virtualtree, FILE *lcpfile, FILE *llvfile,
                        bool special) {
  const Uint n = ss->totallength;
  const Uchar *codes = virtualtree->multiseq.sequence;
  T *phi = ALLOCSPACE(nullptr, T, n + 1);
  Uint previous = n;
  linearphiscatter(phi, ss->suftab, n + 1, &previous);
  linearphitoplcp(phi, codes, n, special);
  ss->lcpbuffer = ALLOCSPACE(nullptr, Uint, std::min(n + 1, LCPCHUNK));
  int retcode = 0;
  for (Uint start = 0; start <= n && retcode == 0; start += LCPCHUNK) {
    const Uint count = std::min(n + 1 - start, LCPCHUNK);
    for (Uint j = 0; j < count; j++) {
      ss->lcpbuffer[j] = start + j == 0 ? 0 : (Uint)phi[ss->suftab[start + j]];
    }
    retcode = outlcpvalues(true, virtualtree, lcpfile, llvfile, ss->lcpbuffer, count, start);
  }
  FREESPACE(phi);
  FREESPACE(ss->lcpbuffer);
  return retcode;
}

// The length of the common prefix of the suffixes p and q (p != q), known to be at least l.
template <bool SPECIAL>
inline Uint extendcommonprefix(const Uchar *codes, Uint n, Uint p, Uint q, Uint l) {
  while (p + l < n && q + l < n && codes[p + l] == codes[q + l] &&
         !(SPECIAL && codes[p + l] > UNDEFSYMBOL)) {
    l++;
  }
  return l;
}

// The lcp values of suftab[0..n] (n <= LINEARSORTMAX32) in suffix-array order, emitted LCPCHUNK at
// a time (the large values to llvfile when given, and maxbranchdepth), from a sparse permuted lcp
// array: plcp[p] (the lcp of suffix p with its predecessor in suffix-array order) is kept for the
// positions p that are multiples of SPARSESTEP. Since plcp[p+1] >= plcp[p] - 1, the value of any
// position p = s + r (s sampled) is at least plcp[s] - r; the comparison of p with its predecessor
// goes on from there, which costs O(SPARSESTEP) symbol comparisons per entry in the amortised sum.
template <bool SPECIAL, typename S>
int emitsparselcpvalues(Sortstate *ss, Virtualtree *virtualtree, FILE *lcpfile, FILE *llvfile,
                        const S *suftab) {
  const Uint n = virtualtree->multiseq.totallength;
  const Uchar *codes = virtualtree->multiseq.sequence;
  const Uint samples = n / SPARSESTEP + 1;
  uint32_t *splcp = ALLOCSPACE(nullptr, uint32_t, samples);
  // The predecessor of every sampled suffix; n marks the suffix without one (suftab[0]).
  Uint previous = n;
  for (Uint i = 0; i <= n; i++) {
    const Uint s = suftab[i];
    if (s % SPARSESTEP == 0) {
      splcp[s / SPARSESTEP] = (uint32_t)previous;
    }
    previous = s;
  }
  Uint l = 0;
  for (Uint k = 0; k < samples; k++) {
    if (k + PREFETCHAHEAD < samples) {
      const Uint ahead = (Uint)splcp[k + PREFETCHAHEAD] + l;
      if (ahead < n) {
        __builtin_prefetch(codes + ahead);
      }
    }
    l = extendcommonprefix<SPECIAL>(codes, n, k * SPARSESTEP, splcp[k], l);
    splcp[k] = (uint32_t)l;
    l = l > SPARSESTEP ? l - SPARSESTEP : 0;
  }
  auto lowerbound = [splcp](Uint p) {
    const Uint r = p % SPARSESTEP, sampled = splcp[p / SPARSESTEP];
    return sampled > r ? sampled - r : 0;
  };
  ss->lcpbuffer = ALLOCSPACE(nullptr, Uint, std::min(n + 1, LCPCHUNK));
  int retcode = 0;
  for (Uint start = 0; start <= n && retcode == 0; start += LCPCHUNK) {
    const Uint count = std::min(n + 1 - start, LCPCHUNK);
    for (Uint j = 0; j < count; j++) {
      const Uint i = start + j;
      if (i + 2 * PREFETCHAHEAD <= n) {
        __builtin_prefetch(splcp + suftab[i + 2 * PREFETCHAHEAD] / SPARSESTEP);
      }
      if (i + PREFETCHAHEAD <= n) {
        const Uint p = suftab[i + PREFETCHAHEAD], q = suftab[i + PREFETCHAHEAD - 1];
        const Uint bound = lowerbound(p);
        __builtin_prefetch(codes + std::min(p + bound, n));
        __builtin_prefetch(codes + std::min(q + bound, n));
      }
      if (i == 0) {
        ss->lcpbuffer[j] = 0;
      } else {
        const Uint p = suftab[i];
        ss->lcpbuffer[j] = extendcommonprefix<SPECIAL>(codes, n, p, suftab[i - 1], lowerbound(p));
      }
    }
    retcode = outlcpvalues(true, virtualtree, lcpfile, llvfile, ss->lcpbuffer, count, start);
  }
  FREESPACE(ss->lcpbuffer);
  FREESPACE(splcp);
  return retcode;
}

// The lcp values of the finished suffix array ss->suftab (see sortsuffixtable), the llv file
// created first in a file build. While n allows 32-bit words: with sparse from the sparse
// permuted lcp array (n bytes beside the suffix array), else by the Phi method (4n bytes,
// faster); beyond, by the Phi method in 64-bit words.
int emitlcpvaluesaftersort(Buildinfo *buildinfo, Sortstate *ss, Virtualtree *virtualtree,
                           FILE *lcpfile, FILE **llvfile, bool sparse) {
  const bool special = virtualtree->alphafromal1 != 0;
  if (openllvstream(buildinfo, lcpfile, llvfile) != 0) {
    return -2;
  }
  if (ss->totallength > LINEARSORTMAX32) {
    return emitlinearlcpvalues<Uint>(ss, virtualtree, lcpfile, *llvfile, special);
  }
  if (!sparse) {
    return emitlinearlcpvalues<uint32_t>(ss, virtualtree, lcpfile, *llvfile, special);
  }
  return special ? emitsparselcpvalues<true>(ss, virtualtree, lcpfile, *llvfile, ss->suftab)
                 : emitsparselcpvalues<false>(ss, virtualtree, lcpfile, *llvfile, ss->suftab);
}

// The progress lines of the bucket sort with multikey quicksort, shown by the linear-time sort.
void showsortprogress(const Virtualtree *virtualtree, Showverbose showverbose) {
  if (showverbose != nullptr) {
    showverbose("initializing data structures");
    if (virtualtree->prefixlength == 0) {
      showverbose("sorting suffixes");
    } else {
      char line[128];
      snprintf(line, sizeof line, "sorting suffixes according to prefix of length %lu",
               virtualtree->prefixlength);
      showverbose(line);
      showverbose("sorting all buckets");
    }
  }
}

// The bucket sizes are counted (one byte-wise scan of the text, about 6% of a -suf build) only
// for the bucket table; without it only their number is set.
void countbucketsizesifneeded(Sortstate *ss, Virtualtree *virtualtree, Uint numofchars,
                              bool needbuckets) {
  if (needbuckets) {
    countbucketsizes(ss, virtualtree, numofchars);
  } else {
    setnumofbuckets(virtualtree, numofchars);
  }
}

// The linear-time path: induced sorting, then lcp values by the Phi method and the bucket sizes
// by one counting scan. 0, -1 or -2 as sortsuffixtable.
int linearsortandlcp(Buildinfo *buildinfo, Sortstate *ss, Virtualtree *virtualtree,
                     bool keeplcp, FILE *lcpfile, FILE **llvfile) {
  const Uint n = virtualtree->multiseq.totallength;
  const bool special = virtualtree->alphafromal1 != 0;
  showsortprogress(virtualtree, buildinfo->showverbose);
  ss->totallength = n;
  ss->suftab = ALLOCSPACE(nullptr, Uint, n + 1);
  if (linearsortsuffixeswide(ss->suftab, virtualtree->multiseq.sequence, n, special) != 0) {
    return -1;
  }
  virtualtree->llvtab = nullptr;
  virtualtree->llvallocated = 0;
  virtualtree->largelcpvalues = 0;
  virtualtree->maxbranchdepth = 0;
  if (virtualtree->prefixlength > 0) {
    countbucketsizesifneeded(ss, virtualtree, buildinfo->numofchars,
                             (buildinfo->demand & BCKTAB) != 0);
  }
  return keeplcp ? emitlcpvaluesaftersort(buildinfo, ss, virtualtree, lcpfile, llvfile, false)
                 : 0;
}

// Entries between two releases of the pages of a mapped lcp file already read.
constexpr Uint RELEASESTEP = (Uint)1 << 22;

// Gives back the pages of the read-only file mapping that lie wholly within address + from ..
// address + to (exclusive): read sequentially, they are not needed again, and would otherwise
// stay resident (the file keeps its bytes; a later access would read them again). Only the
// range read since the last release is given, so each page costs once.
void releasereadpages(const void *address, Uint from, Uint to) {
  const Uint pagesize = (Uint)sysconf(_SC_PAGESIZE);
  const Uint start = (Uint)reinterpret_cast<uintptr_t>(address);
  const Uint first = (start + from + pagesize - 1) / pagesize * pagesize;
  const Uint end = (start + to) / pagesize * pagesize;
  if (end > first) {
    madvise(reinterpret_cast<void *>(first), end - first, MADV_DONTNEED);
  }
}

// sti1[suf[i]] = offset of suffix i within its run of entries sharing prefixlength symbols,
// saturated at 255. With mapped, the lcp bytes are a file mapping whose pages are given back
// as they are read.
template <typename S>
void computesti1(Uchar *sti1, const S *suftab, const Uchar *lcptab, Uint n, Uint prefixlength,
                 bool mapped) {
  Uint l = 0;
  sti1[suftab[0]] = 0;
  for (Uint i = 1; i <= n; i++) {
    if (mapped && i % RELEASESTEP == 0) {
      releasereadpages(lcptab, i - RELEASESTEP, i);
    }
    if (lcptab[i] < prefixlength) {
      l = 0;
    } else if (l < 255) {
      l++;
    }
    sti1[suftab[i]] = (Uchar)l;
  }
}

// The skip table (see makeskiptable) into entries of type T, which must hold n.
// The stack holds strictly increasing lcp values: an entry j whose value equals the one on top
// (index r, every value between them at least as large) is popped with r in any case, so
// skp[j] = skp[r]; it is not pushed but linked, skp[j] = r < j, and resolved by a last pass
// (a final value skp[j] is never below j). So runs of equal values cost no stack space.
// nextlarge() gives the large values in order, one for each lcp byte 255. With mapped, the lcp
// bytes are a file mapping whose pages are given back as they are read.
template <typename T, typename Nextlarge>
void makeskiptablegeneric(T *skp, const Uchar *lcptab, Nextlarge nextlarge, Uint totallength,
                          bool mapped) {
  if (totallength == 0) {
    skp[0] = 0;
    return;
  }
  struct Stackentry {
    Uint value;
    Uint index;
  };
  Uint allocated = SKIPSTACKSTEP, top = 0;
  Stackentry *stack = ALLOCSPACE(nullptr, Stackentry, allocated);
  stack[top++] = Stackentry{0, 0};
  for (Uint j = 1; j <= totallength; j++) {
    if (mapped && j % RELEASESTEP == 0) {
      releasereadpages(lcptab, j - RELEASESTEP, j);
    }
    Uint v = lcptab[j];
    if (v == 255) {
      v = nextlarge();
    }
    while (top > 0 && v < stack[top - 1].value) {
      skp[stack[--top].index] = (T)(j - 1);
    }
    if (top > 0 && v == stack[top - 1].value) {
      skp[j] = (T)stack[top - 1].index;
      continue;
    }
    if (top >= allocated) {
      allocated += std::max(SKIPSTACKSTEP, allocated / 2);
      stack = ALLOCSPACE(stack, Stackentry, allocated);
    }
    stack[top++] = Stackentry{v, j};
  }
  while (top > 0) {
    skp[stack[--top].index] = (T)totallength;
  }
  FREESPACE(stack);
  for (Uint j = 1; j <= totallength; j++) {
    if ((Uint)skp[j] < j) {
      skp[j] = skp[(Uint)skp[j]];
    }
  }
}

// The Burrows-Wheeler entry of the suffix at position s.
inline Uchar bwtentry(const Uchar *codes, Uint s) {
  return s == 0 ? (Uchar)UNDEFSYMBOL : codes[s - 1];
}

// Symbol positions that file f contributes (its sequences with the separators between them).
Uint filesymbols(const Multiseq *multiseq, Uint f) {
  const Uint start = f == 0 ? 0 : multiseq->fileseparator[f - 1] + 1;
  const Uint end =
      f + 1 < multiseq->numoffiles ? multiseq->fileseparator[f] : multiseq->totallength;
  return end - start;
}

int writeprojectfile(Buildinfo *buildinfo, const Virtualtree *virtualtree) {
  FILE *fp = createtablefile(buildinfo, PRJSUFFIX);
  if (fp == nullptr) {
    return -1;
  }
  const Multiseq *ms = &virtualtree->multiseq;
  for (Uint f = 0; f < ms->numoffiles; f++) {
    fprintf(fp, "%s=", f < ms->numoffiles - ms->numofqueryfiles ? PRJDBFILE : PRJQUERYFILE);
    fprintf(fp, "%s %lu ", ms->fileinfo[f].filename, ms->fileinfo[f].filelength);
    fprintf(fp, "%lu\n", filesymbols(ms, f));
  }
  fprintf(fp, "%s=%lu\n", PRJTOTALLENGTH, ms->totallength);
  fprintf(fp, "%s=%lu\n", PRJSPECIALCHARACTERS, ms->specialcharacters);
  fprintf(fp, "%s=%lu\n", PRJSPECIALRANGES, ms->specialranges);
  fprintf(fp, "%s=%lu\n", PRJLENGTHOFSPECIALPREFIX, ms->lengthofspecialprefix);
  fprintf(fp, "%s=%lu\n", PRJLENGTHOFSPECIALSUFFIX, ms->lengthofspecialsuffix);
  fprintf(fp, "%s=%lu\n", PRJNUMOFSEQUENCES, ms->numofsequences);
  fprintf(fp, "%s=%lu\n", PRJNUMOFDBSEQUENCES, ms->numofsequences - ms->numofquerysequences);
  fprintf(fp, "%s=%lu\n", PRJNUMOFQUERYSEQUENCES, ms->numofquerysequences);
  if (virtualtree->longest.defined) {
    fprintf(fp, "%s=%lu\n", PRJLONGEST, virtualtree->longest.uint);
  }
  fprintf(fp, "%s=%lu\n", PRJPREFIXLENGTH, virtualtree->prefixlength);
  if (buildinfo->demand & LCPTAB) {
    fprintf(fp, "%s=%lu\n", PRJLARGELCPVALUES, virtualtree->largelcpvalues);
    fprintf(fp, "%s=%lu\n", PRJMAXBRANCHDEPTH, virtualtree->maxbranchdepth);
  } else {
    fprintf(fp, "%s=0\n%s=0\n", PRJLARGELCPVALUES, PRJMAXBRANCHDEPTH);
  }
  fprintf(fp, "%s=%ld\n", PRJINTEGERSIZE, (Sint)64);
  fprintf(fp, "%s=%c\n", PRJLITTLEENDIAN, islittleendian() ? '1' : '0');
  if (buildinfo->transtable != 0) {
    fprintf(fp, "%s=%lu\n", PRJSPECIALINDEX, buildinfo->transtable);
  }
  // A failed write is reported by the close, which names the file.
  return DELETEFILEHANDLE(fp) == 0 ? 0 : -1;
}

// Copies the symbol-map file (found as named or along TOLVEXBUILDSMAPDIR) to the al1 file.
int copysymbolmapfile(Buildinfo *buildinfo) {
  FILE *in = scanpathsforfile("TOLVEXBUILDSMAPDIR", buildinfo->smapfile);
  if (in == nullptr) {
    return -1;
  }
  FILE *out = createtablefile(buildinfo, AL1SUFFIX);
  if (out == nullptr) {
    DELETEFILEHANDLE(in);
    return -1;
  }
  char buffer[16384];
  size_t got;
  int retcode = 0;
  while (retcode == 0 && (got = fread(buffer, 1, sizeof buffer, in)) > 0) {
    retcode = WRITETOFILEHANDLE(buffer, 1, (Uint)got, out);
  }
  if (retcode == 0 && ferror(in)) {
    ERRORMSG("cannot read file \"%s\": %s", messagename(buildinfo->smapfile).text,
             strerror(errno));
    retcode = -1;
  }
  if (DELETEFILEHANDLE(in) != 0) {
    retcode = -1;
  }
  if (DELETEFILEHANDLE(out) != 0) {
    retcode = -1;
  }
  return retcode;
}

int writealphabetfile(Buildinfo *buildinfo, const Virtualtree *virtualtree) {
  if (virtualtree->alphafromal1) {
    if (buildinfo->smapfile != nullptr) {
      return copysymbolmapfile(buildinfo);
    }
    const char *text = buildinfo->dna ? dnaalphabettext : proteinalphabettext;
    FILE *out = createtablefile(buildinfo, AL1SUFFIX);
    if (out == nullptr) {
      return -1;
    }
    if (WRITETOFILEHANDLE(text, 1, (Uint)strlen(text), out) != 0) {
      DELETEFILEHANDLE(out);
      return -1;
    }
    return DELETEFILEHANDLE(out) == 0 ? 0 : -1;
  }
  if (virtualtree->prefixlength == 0) {
    return 0;
  }
  Uchar bytes[257];
  const Uint mapsize = virtualtree->alpha.mapsize;
  bytes[0] = (Uchar)(mapsize % 256);
  for (Uint code = 0; code < mapsize; code++) {
    bytes[code + 1] = virtualtree->alpha.characters[code];
  }
  FILE *out = createtablefile(buildinfo, AL2SUFFIX);
  if (out == nullptr) {
    return -1;
  }
  if (WRITETOFILEHANDLE(bytes, 1, mapsize + 1, out) != 0) {
    DELETEFILEHANDLE(out);
    return -1;
  }
  return DELETEFILEHANDLE(out) == 0 ? 0 : -1;
}

// Everything a build holds besides the Virtualtree, released on every path.
struct Buildstate {
  Sortstate sortstate;
  FILE *lcpfile;
  FILE *llvfile;       // the llv file while the large lcp values are written as they come
  Uchar *mappedlcp;
  uint32_t *suftab32;  // the lean file build's suffix array, later its skip table
};

void releasebuildstate(Buildstate *bs) {
  freesortstate(&bs->sortstate);
  FREESPACE(bs->suftab32);
  for (FILE **fp : {&bs->lcpfile, &bs->llvfile}) {
    if (*fp != nullptr) {
      DELETEFILEHANDLE(*fp);
      *fp = nullptr;
    }
  }
  if (bs->mappedlcp != nullptr) {
    DELETEMEMORYMAP(bs->mappedlcp);
    bs->mappedlcp = nullptr;
  }
}

// The lcp bytes for sti1 and skp: the table in memory, else the written lcp file mapped back.
int getlcpbytes(Buildinfo *buildinfo, Virtualtree *virtualtree, Buildstate *bs,
                const Uchar **lcp) {
  if ((virtualtree->constructedbits | virtualtree->mappedbits) & LCPTAB) {
    *lcp = virtualtree->lcptab;
    return 0;
  }
  if (mapbuiltlcptable(buildinfo, &bs->mappedlcp, virtualtree->multiseq.totallength) != 0) {
    return -1;
  }
  *lcp = bs->mappedlcp;
  return 0;
}

int unmaplcpbytes(Buildstate *bs) {
  if (bs->mappedlcp == nullptr) {
    return 0;
  }
  const int retcode = DELETEMEMORYMAP(bs->mappedlcp);
  bs->mappedlcp = nullptr;
  return retcode == 0 ? 0 : -1;
}

// Records of the llv file read at once for the skip table.
constexpr Uint LLVREADBLOCK = 4096;

// The large lcp values of a file build read back from its llv file in order, a block at a
// time: the skip table reads each once, and a mapping would keep every page read resident (a
// run of one symbol has about one large value, 16 bytes, per symbol). Once a read fails, or the
// lcp bytes ask for more values than the file holds (both files changed by someone else), the
// reader is failed (message in the error buffer) and gives 0.
struct Llvreader {
  FILE *fp;
  Largelcpvalue *block;
  Uint unread;  // records of the file not yet in the block
  Uint filled;  // records in the block
  Uint next;    // the next record of the block
  bool failed;

  void refill() {
    const Uint count = std::min(unread, LLVREADBLOCK);
    if (count == 0) {
      ERRORMSG("the llv file holds fewer large lcp values than the lcp file refers to");
      failed = true;
    } else if (readfromfilehandle(TOLVEXFILE, (Uint)__LINE__, block, sizeof(Largelcpvalue),
                                  count, fp) != 0) {
      failed = true;
    } else {
      unread -= count;
      filled = count;
      next = 0;
    }
  }

  Uint nextvalue() {
    if (next == filled && !failed) {
      refill();
    }
    return failed ? 0 : block[next++].value;
  }
};

// The skip table of a file build into skp (entries of type T), from its lcp file (mapped back,
// pages given back as they are read) and its llv file (read in blocks). 0 or -1.
template <typename T>
int skiptablefromfiles(Buildinfo *buildinfo, Virtualtree *virtualtree, Buildstate *bs, T *skp) {
  const Uint n = virtualtree->multiseq.totallength;
  const Uchar *lcp;
  if (getlcpbytes(buildinfo, virtualtree, bs, &lcp) != 0) {
    return -1;
  }
  Llvreader reader{nullptr, nullptr, virtualtree->largelcpvalues, 0, 0, false};
  if (reader.unread > 0) {
    const char *built = builttablefile(buildinfo, LLVSUFFIX);
    reader.fp = built == nullptr ? nullptr : CREATEFILEHANDLE(built, "rb");
    if (reader.fp == nullptr) {
      return -1;
    }
    reader.block = ALLOCSPACE(nullptr, Largelcpvalue, std::min(reader.unread, LLVREADBLOCK));
  }
  makeskiptablegeneric(skp, lcp, [&reader]() { return reader.nextvalue(); }, n,
                       bs->mappedlcp != nullptr);
  FREESPACE(reader.block);
  const bool closed = reader.fp == nullptr || DELETEFILEHANDLE(reader.fp) == 0;
  return unmaplcpbytes(bs) == 0 && closed && !reader.failed ? 0 : -1;
}

// ---------------------------------------------------------------- lean file build
// A file build with the linear-time sort and n <= LINEARSORTMAX32 keeps a 32-bit suffix array
// and never an n-entry table of 64-bit words: suf and skp are widened piece by piece while they
// are written, bwt is written piece by piece, the skip table takes the memory of the suffix
// array once bwt is written, and the lcp values come from a sparse permuted lcp array of
// (n / SPARSESTEP + 1) 32-bit words.

// Writes "%s.%s" (index name, suffix) of entries values of type E, TABLECHUNK at a time:
// fill(buffer, first, count) puts the entries first .. first+count-1 into buffer. Created with
// createtablefile. 0, -1 open, -2 write, -3 close.
template <typename E, typename Fill>
int writetablepieces(Buildinfo *buildinfo, const char *suffix, Uint entries, Fill fill) {
  FILE *fp = createtablefile(buildinfo, suffix);
  if (fp == nullptr) {
    return -1;
  }
  E *buffer = ALLOCSPACE(nullptr, E, std::max(std::min(entries, TABLECHUNK), (Uint)1));
  int retcode = 0;
  for (Uint first = 0; first < entries && retcode == 0; first += TABLECHUNK) {
    const Uint count = std::min(entries - first, TABLECHUNK);
    fill(buffer, first, count);
    if (WRITETOFILEHANDLE(buffer, sizeof(E), count, fp) != 0) {
      retcode = -2;
    }
  }
  FREESPACE(buffer);
  if (DELETEFILEHANDLE(fp) != 0 && retcode == 0) {
    retcode = -3;
  }
  return retcode;
}

// Writes the whole table "%s.%s" (index name, suffix) through createtablefile, which refuses an
// existing file and reports the creation. 0, -1 open, -2 write, -3 close.
int writebuilttable(Buildinfo *buildinfo, const char *suffix, const void *address, Uint entrysize,
                    Uint numofentries) {
  FILE *fp = createtablefile(buildinfo, suffix);
  if (fp == nullptr) {
    return -1;
  }
  if (numofentries > 0 && WRITETOFILEHANDLE(address, entrysize, numofentries, fp) != 0) {
    DELETEFILEHANDLE(fp);
    return -2;
  }
  return DELETEFILEHANDLE(fp) != 0 ? -3 : 0;
}

// Closes the lcp file of the build and completes the llv file: closes it when the large lcp
// values were written to it as they came, else writes the table collected beside the lcp
// values. The table is released either way (skp reads the values back from the file).
// 0, or -1 with the message in the error buffer.
int closelcpfile(Buildinfo *bi, Virtualtree *vt, Buildstate *bs) {
  int retcode = DELETEFILEHANDLE(bs->lcpfile) == 0 ? 0 : -1;
  bs->lcpfile = nullptr;
  if (bs->llvfile != nullptr) {
    if (DELETEFILEHANDLE(bs->llvfile) != 0) {
      retcode = -1;
    }
    bs->llvfile = nullptr;
  } else if (retcode == 0 && writebuilttable(bi, LLVSUFFIX, vt->llvtab, sizeof(Largelcpvalue),
                                             vt->largelcpvalues) != 0) {
    retcode = -1;
  }
  FREESPACE(vt->llvtab);
  vt->llvallocated = 0;
  return retcode;
}

// The 32-bit table as 64-bit words.
int writewidenedtable(Buildinfo *buildinfo, const char *suffix, const uint32_t *table,
                      Uint entries) {
  return writetablepieces<Uint>(buildinfo, suffix, entries,
                                [table](Uint *buffer, Uint first, Uint count) {
                                  std::copy(table + first, table + first + count, buffer);
                                });
}

// The lean file build from the sort up to bwt: lcp (into the open lcp file), llv, bck, suf,
// sti1 and bwt, with the codes of buildindextables. The suffix array stays in bs->suftab32
// for the skip table.
int leansortandtables(Buildinfo *bi, Virtualtree *vt, Buildstate *bs) {
  const Multiseq *ms = &vt->multiseq;
  const Uint n = ms->totallength;
  const Uint f = bi->demand;
  const bool special = vt->alphafromal1 != 0;
  Sortstate *ss = &bs->sortstate;
  const int sortfailure = special ? -6 : -7;
  showsortprogress(vt, bi->showverbose);
  bs->suftab32 = ALLOCSPACE(nullptr, uint32_t, n + 1);
  if (linearsortsuffixes<uint32_t>(bs->suftab32, ms->sequence, n, special) != 0) {
    return sortfailure;
  }
  const uint32_t *suftab = bs->suftab32;
  vt->llvtab = nullptr;
  vt->llvallocated = 0;
  vt->largelcpvalues = 0;
  vt->maxbranchdepth = 0;
  if (f & LCPTAB) {
    if (openllvstream(bi, bs->lcpfile, &bs->llvfile) != 0) {
      return -8;
    }
    const int retcode =
        special ? emitsparselcpvalues<true>(ss, vt, bs->lcpfile, bs->llvfile, suftab)
                : emitsparselcpvalues<false>(ss, vt, bs->lcpfile, bs->llvfile, suftab);
    if (retcode != 0) {
      return retcode == -2 ? -8 : sortfailure;
    }
    if (closelcpfile(bi, vt, bs) != 0) {
      return -8;
    }
  }
  if (vt->prefixlength != 0) {
    // Counted after the lcp values, whose work array is gone by now.
    countbucketsizesifneeded(ss, vt, bi->numofchars, (f & BCKTAB) != 0);
    if ((f & BCKTAB) &&
        writetablepieces<Bucketboundaries>(
            bi, "bck", vt->numofbuckets, [ss](Bucketboundaries *buffer, Uint first, Uint count) {
              for (Uint b = first; b < first + count; b++) {
                buffer[b - first] = Bucketboundaries{
                    ss->bucketbounds[b], ss->bucketbounds[b + 1] - ss->specialcount[b]};
              }
            }) != 0) {
      return -9;
    }
    FREESPACE(ss->bucketbounds);
    FREESPACE(ss->specialcount);
  }
  for (Uint i = 0; i <= n; i++) {
    if (suftab[i] == 0) {
      vt->longest.uint = i;
      vt->longest.defined = 1;
      break;
    }
  }
  if ((f & SUFTAB) && writewidenedtable(bi, "suf", suftab, n + 1) != 0) {
    return -10;
  }
  if (f & STI1TAB) {
    const Uchar *lcp;
    if (getlcpbytes(bi, vt, bs, &lcp) != 0) {
      return -12;
    }
    vt->sti1tab = ALLOCSPACE(nullptr, Uchar, n + 1);
    vt->constructedbits |= STI1TAB;
    computesti1(vt->sti1tab, suftab, lcp, n, vt->prefixlength, bs->mappedlcp != nullptr);
    if (unmaplcpbytes(bs) != 0 ||
        writebuilttable(bi, "sti1", vt->sti1tab, 1, n + 1) != 0) {
      return -12;
    }
  }
  if ((f & BWTTAB) &&
      writetablepieces<Uchar>(bi, "bwt", n + 1,
                              [suftab, ms](Uchar *buffer, Uint first, Uint count) {
                                for (Uint i = first; i < first + count; i++) {
                                  buffer[i - first] = bwtentry(ms->sequence, suftab[i]);
                                }
                              }) != 0) {
    return -16;
  }
  return 0;
}

// The lean file build's skip table, in the memory of the 32-bit suffix array (written and no
// longer needed), widened while it is written.
int leanskiptable(Buildinfo *bi, Virtualtree *vt, Buildstate *bs) {
  const Uint n = vt->multiseq.totallength;
  if (skiptablefromfiles(bi, vt, bs, bs->suftab32) != 0 ||
      writewidenedtable(bi, "skp", bs->suftab32, n + 1) != 0) {
    return -19;
  }
  return 0;
}

int buildtablessteps(Buildinfo *bi, Virtualtree *vt, Buildstate *bs) {
  Multiseq *ms = &vt->multiseq;
  const Uint n = ms->totallength;
  const bool w = bi->writefiles != 0;
  const Uint f = bi->demand;
  const bool output = (f & OUTPUTTABMASK) != 0;
  const Showverbose showverbose = bi->showverbose;

  if (vt->prefixlength != 0) {
    if (vt->prefixlength == 1024) {
      ERRORMSG("prefix needs to be determined automatically");
      return -1;
    }
    const Uint maxprefixlen = maximalprefixlength(bi->numofchars, n);
    if (checkprefixlength(maxprefixlen, vt->prefixlength) != 0) {
      return -1;
    }
    showprefixlengthinfo(showverbose, maxprefixlen,
                         recommendedprefixlength(bi->numofchars, n, 16));
  }
  vt->llvback = vt->llvforward = nullptr;
  vt->mappedbits = vt->constructedbits = 0;
  vt->bwttab = nullptr;
  vt->suftab = nullptr;
  vt->skptab = nullptr;
  vt->bcktab = nullptr;
  vt->lcptab = nullptr;
  if (showverbose != nullptr) {
    char line[256];
    int len = snprintf(line, sizeof line, "total length of sequences: %lu", n);
    if (ms->numofsequences > 1) {
      snprintf(line + len, sizeof line - (size_t)len, " (including %lu separator%s)",
               ms->numofsequences - 1, ms->numofsequences == 2 ? "" : "s");
    }
    showverbose(line);
    if (vt->prefixlength != 0) {
      showalphabetmapping(&vt->alpha, showverbose);
    }
  }
  if (w && output && ms->numofsequences > 1 &&
      writeindextable(bi->indexname, indextablesuffixes[3], ms->separatorpos, sizeof(Uint),
                      ms->numofsequences - 1) != 0) {
    return -2;
  }
  if (w && (f & TISTAB) && writebuilttable(bi, "tis", ms->sequence, 1, n) != 0) {
    return -3;
  }
  if (w && (f & OISTAB) && ms->originalsequence != nullptr &&
      writebuilttable(bi, "ois", ms->originalsequence, 1, n) != 0) {
    return -4;
  }
  if (w && output && ms->sdstab != nullptr) {
    const Uint k = ms->numofsequences;
    if (writebuilttable(bi, "des", ms->descriptions + ms->sdstab[0], 1,
                        ms->sdstab[k] - ms->sdstab[0]) != 0 ||
        writebuilttable(bi, SDSSUFFIX, ms->sdstab, sizeof(Uint), k + 1) != 0) {
      return -5;
    }
  }
  const bool sorted = !((f & (TISTAB | OISTAB)) && !(f & SORTINGTABMASK));
  const bool lean = w && sorted && n <= LINEARSORTMAX32 && !bi->maxdepth.given &&
                    !bi->usebucketsort;
  Sortstate *ss = &bs->sortstate;
  if (sorted) {
    const bool keeplcp = (f & LCPTAB) != 0;
    if (keeplcp) {
      if (w) {
        bs->lcpfile = createtablefile(bi, "lcp");
        if (bs->lcpfile == nullptr) {
          return -6;
        }
      } else {
        vt->lcptab = ALLOCSPACE(nullptr, Uchar, n + 1);
        vt->constructedbits |= LCPTAB;
      }
    }
  }
  if (lean) {
    const int retcode = leansortandtables(bi, vt, bs);
    if (retcode != 0) {
      return retcode;
    }
  } else if (sorted) {
    const bool keeplcp = (f & LCPTAB) != 0;
    const int sortcode = sortsuffixtable(bi, vt, ss, keeplcp, bs->lcpfile, &bs->llvfile);
    if (sortcode != 0) {
      return sortcode == -2 ? -8 : vt->alphafromal1 ? -6 : -7;
    }
    if (w && keeplcp) {
      if (closelcpfile(bi, vt, bs) != 0) {
        return -8;
      }
    }
    if (vt->prefixlength != 0) {
      if (f & BCKTAB) {
        const Uint numofbuckets = vt->numofbuckets;
        Bucketboundaries *bck = ALLOCSPACE(nullptr, Bucketboundaries, numofbuckets);
        Uint listindex = 0;
        for (Uint b = 0; b < numofbuckets; b++) {
          Uint specials;
          if (ss->uselist) {
            specials = 0;
            while (ss->speciallist[listindex] / 16 == b) {
              listindex++;
              specials++;
            }
          } else {
            specials = ss->specialcount[b];
          }
          bck[b].first = ss->bucketbounds[b];
          bck[b].regularend = ss->bucketbounds[b + 1] - specials;
        }
        if (w) {
          const int retcode = writebuilttable(bi, "bck", bck,
                                              sizeof(Bucketboundaries), numofbuckets);
          FREESPACE(bck);
          if (retcode != 0) {
            return -9;
          }
        } else {
          vt->bcktab = bck;
          vt->constructedbits |= BCKTAB;
        }
      }
      FREESPACE(ss->bucketbounds);
      FREESPACE(ss->speciallist);
      FREESPACE(ss->specialcount);
    }
    vt->suftab = ss->suftab;
    ss->suftab = nullptr;
    vt->constructedbits |= SUFTAB;
    for (Uint i = 0; i <= n; i++) {
      if (vt->suftab[i] == 0) {
        vt->longest.uint = i;
        vt->longest.defined = 1;
        break;
      }
    }
  }
  if (!lean && w && (f & SUFTAB) &&
      writebuilttable(bi, "suf", vt->suftab, sizeof(Uint), n + 1) != 0) {
    return -10;
  }
  if (!lean && sorted && (f & STI1TAB)) {
    const Uchar *lcp;
    if (getlcpbytes(bi, vt, bs, &lcp) != 0) {
      return -12;
    }
    vt->sti1tab = ALLOCSPACE(nullptr, Uchar, n + 1);
    vt->constructedbits |= STI1TAB;
    computesti1(vt->sti1tab, vt->suftab, lcp, n, vt->prefixlength, bs->mappedlcp != nullptr);
    if (unmaplcpbytes(bs) != 0) {
      return -12;
    }
    if (w && writebuilttable(bi, "sti1", vt->sti1tab, 1, n + 1) != 0) {
      return -12;
    }
  }
  if (!lean && sorted && (f & BWTTAB)) {
    if (w) {
      // The suffix array has been written: its memory takes the Burrows-Wheeler bytes.
      Uchar *bwt = reinterpret_cast<Uchar *>(vt->suftab);
      computebwt(bwt, vt->suftab, ms->sequence, n);
      if (writebuilttable(bi, "bwt", bwt, 1, n + 1) != 0) {
        return -16;
      }
    } else {
      vt->bwttab = ALLOCSPACE(nullptr, Uchar, n + 1);
      vt->constructedbits |= BWTTAB;
      computebwt(vt->bwttab, vt->suftab, ms->sequence, n);
    }
  }
  if (w && output && writealphabetfile(bi, vt) != 0) {
    return -18;
  }
  if (lean && (f & SKPTAB)) {
    const int retcode = leanskiptable(bi, vt, bs);
    if (retcode != 0) {
      return retcode;
    }
  } else if (sorted && (f & SKPTAB)) {
    if (w) {
      Uint *skp = vt->suftab;
      if (skiptablefromfiles(bi, vt, bs, skp) != 0 ||
          writebuilttable(bi, "skp", skp, sizeof(Uint), n + 1) != 0) {
        return -19;
      }
    } else {
      vt->skptab = ALLOCSPACE(nullptr, Uint, n + 1);
      vt->constructedbits |= SKPTAB;
      makeskiptable(vt->skptab, vt->lcptab, vt->llvtab, n);
    }
  }
  // The project file comes last: it is placed last, and a build that fails before it has
  // staged no index.
  if (w && output && writeprojectfile(bi, vt) != 0) {
    return -17;
  }
  if (w && output && !bi->keepstaged) {
    showbuiltindexremovals(showverbose);
    if (placebuiltindexes() != 0) {
      return -1;
    }
  }
  if (!(f & LCPTAB)) {
    vt->largelcpvalues = 0;
  }
  return 0;
}

}  // namespace

int sortsuffixtable(Buildinfo *buildinfo, Virtualtree *virtualtree, Sortstate *sortstate,
                    bool keeplcp, FILE *lcpfile, FILE **llvfile) {
  *llvfile = nullptr;
  if (!buildinfo->maxdepth.given && !buildinfo->usebucketsort) {
    return linearsortandlcp(buildinfo, sortstate, virtualtree, keeplcp, lcpfile, llvfile);
  }
  // The multikey quicksort finds the lcp values while it sorts, but not with a maximal depth:
  // the ranges that prefix doubling finishes get none, so all of them come from the finished
  // suffix array.
  const bool duringsort = !buildinfo->maxdepth.given;
  const int retcode =
      virtualtree->alphafromal1
          ? sortsuffixesspecial(sortstate, virtualtree, buildinfo->numofchars, keeplcp,
                                lcpfile, buildinfo->showverbose, &buildinfo->maxdepth)
          : sortsuffixes(sortstate, virtualtree, buildinfo->numofchars, keeplcp, lcpfile,
                         buildinfo->showverbose, &buildinfo->maxdepth);
  if (retcode != 0) {
    return -1;
  }
  if (duringsort || !keeplcp) {
    return 0;
  }
  // The sparse permuted lcp array keeps this step well below the memory the doubling took.
  return emitlcpvaluesaftersort(buildinfo, sortstate, virtualtree, lcpfile, llvfile, true);
}

int buildindextables(Buildinfo *buildinfo, Virtualtree *virtualtree) {
  Buildstate bs;
  initsortstate(&bs.sortstate);
  bs.lcpfile = nullptr;
  bs.llvfile = nullptr;
  bs.mappedlcp = nullptr;
  bs.suftab32 = nullptr;
  const int retcode = buildtablessteps(buildinfo, virtualtree, &bs);
  releasebuildstate(&bs);
  if (retcode != 0 && buildinfo->writefiles) {
    discardstagedfiles();
  }
  return retcode;
}

int buildindexinmemory(Virtualtree *virtualtree, Uint demand, Showverbose showverbose) {
  Buildinfo buildinfo;
  memset(&buildinfo, 0, sizeof buildinfo);
  strcpy(buildinfo.indexname, "none");
  buildinfo.writefiles = 0;
  // sti1 and skp are derived from the lcp values.
  buildinfo.demand = demand & (STI1TAB | SKPTAB) ? demand | LCPTAB : demand;
  buildinfo.showverbose = showverbose;
  buildinfo.numofchars = numofcharsvirtualtree(virtualtree);
  // The automatic prefix length, and never more than the maximal one.
  const Uint n = virtualtree->multiseq.totallength;
  if (virtualtree->prefixlength == 1024) {
    virtualtree->prefixlength = automaticprefixlength(buildinfo.numofchars, n);
  } else {
    virtualtree->prefixlength =
        std::min(virtualtree->prefixlength, maximalprefixlength(buildinfo.numofchars, n));
  }
  return buildindextables(&buildinfo, virtualtree) == 0 ? 0 : -1;
}

FILE *createtablefile(Buildinfo *buildinfo, const char *suffix) {
  const std::string path = std::string(buildinfo->indexname) + "." + suffix;
  FILE *fp = CREATESTAGEDFILE(path.c_str());
  if (fp == nullptr) {
    return nullptr;
  }
  if (buildinfo->showverbose != nullptr) {
    const std::string line = "create file \"" + path + "\"";
    buildinfo->showverbose(line.c_str());
  }
  return fp;
}

const char *builttablefile(const Buildinfo *buildinfo, const char *suffix) {
  const std::string path = std::string(buildinfo->indexname) + "." + suffix;
  const char *staged = stagedname(path.c_str());
  if (staged == nullptr) {
    ERRORMSG("cannot read %s", messagename(path.c_str()).text);
  }
  return staged;
}

int mapbuiltlcptable(Buildinfo *buildinfo, Uchar **lcptab, Uint totallength) {
  const std::string path = std::string(buildinfo->indexname) + ".lcp";
  const char *built = builttablefile(buildinfo, "lcp");
  if (built == nullptr) {
    return -1;
  }
  Uint size;
  *lcptab = static_cast<Uchar *>(CREATEMEMORYMAP(built, false, &size));
  if (*lcptab == nullptr) {
    ERRORMSG("cannot read %s", messagename(path.c_str()).text);
    return -1;
  }
  if (size != totallength + 1) {
    DELETEMEMORYMAP(*lcptab);
    *lcptab = nullptr;
    ERRORMSG("file %s is must be of size %lu", messagename(path.c_str()).text, totallength + 1);
    return -2;
  }
  return 0;
}

int computebwt(Uchar *bwt, const Uint *suftab, const Uchar *codes, Uint totallength) {
  for (Uint i = 0; i <= totallength; i++) {
    bwt[i] = bwtentry(codes, suftab[i]);
  }
  return 0;
}

void makeskiptable(Uint *skp, const Uchar *lcptab, const Largelcpvalue *llvtab,
                   Uint totallength) {
  const Largelcpvalue *nextlarge = llvtab;
  makeskiptablegeneric(skp, lcptab, [&nextlarge]() { return (nextlarge++)->value; }, totallength,
                       false);
}
