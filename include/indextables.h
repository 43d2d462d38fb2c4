// The files of an index: table numbers and suffixes, demand bits, records stored in the table
// files, project-file keys, the low-level table writers, the placing of built indexes and their
// build locks, removal of an index and the project-file reader. Shared by the index builder and
// the index reader.
//
// An index is a set of files "%s.%s" (index name, suffix): one binary file per table (entries in
// the machine's byte order, no header), the project file prj of key=value lines and an alphabet
// file al1 or al2. With n = totallength and k = numofsequences the table sizes are:
//   tis n, ois n, des total description bytes, ssp 8(k-1) (absent when k = 1), bwt n+1,
//   suf 8(n+1), lcp n+1, bck 16*numofbuckets, sti1 n+1, skp 8(n+1), cld 3(n+1), cld1 n+1,
//   iso n, sti 8(n+1), cfr 8n, crf 8n, lsf 2n+1, sds 8(k+1), llv 16*largelcpvalues.
#pragma once

#include <string>
#include <vector>

#include "foundation.h"

struct Multiseq;

// ---------------------------------------------------------------- table numbers and demand bits
// Table number i is bit i of a demand word and the removal order of the index files.
constexpr Uint TISTAB = 0x1;        // 0 tis: symbol codes (n bytes)
constexpr Uint OISTAB = 0x2;        // 1 ois: original input characters (n bytes)
constexpr Uint DESTAB = 0x4;        // 2 des with sds: descriptions
constexpr Uint SSPTAB = 0x8;        // 3 ssp: separator positions (k-1 words)
constexpr Uint BWTTAB = 0x10;       // 4 bwt: Burrows-Wheeler table (n+1 bytes)
constexpr Uint SUFTAB = 0x20;       // 5 suf: suffix array (n+1 words)
constexpr Uint LCPTAB = 0x40;       // 6 lcp with llv (n+1 bytes)
constexpr Uint BCKTAB = 0x80;       // 7 bck: bucket table (numofbuckets records)
constexpr Uint STI1TAB = 0x100;     // 8 sti1: reduced inverse suffix array (n+1 bytes)
constexpr Uint SKPTAB = 0x200;      // 9 skp: skip table (n+1 words)
constexpr Uint CLDTAB = 0x400;      // 10 cld: child table (3(n+1) bytes)
constexpr Uint CLD1TAB = 0x800;     // 11 cld1 (n+1 bytes)
constexpr Uint ISOTAB = 0x1000;     // 12 iso (n bytes)
constexpr Uint STITAB = 0x2000;     // 13 sti (n+1 words)
constexpr Uint CFRTAB = 0x4000;     // 14 cfr (n words)
constexpr Uint CRFTAB = 0x8000;     // 15 crf (n words)
constexpr Uint LSFTAB = 0x10000;    // 16 lsf (2n+1 bytes)

constexpr Uint NUMOFINDEXTABLES = 17;
// A build writes files only when its demand has a bit of this mask.
constexpr Uint OUTPUTTABMASK = 0x37f3;
// Tables that need the suffixes sorted: des, bwt, suf, lcp, bck, sti1, skp.
constexpr Uint SORTINGTABMASK = 0x3f4;
// The tables of -allout: tis, ois, bwt, suf, lcp, bck, sti1, skp.
constexpr Uint ALLOUTTABMASK = 0x3f3;

// Suffixes of the 17 tables in table-number order.
extern const char *const indextablesuffixes[NUMOFINDEXTABLES];
// Entry width in bytes of the 17 tables in table-number order (lsf: 2 bytes per entry).
extern const Uint indextablewidths[NUMOFINDEXTABLES];

// Suffixes of the five further files of an index.
#define SDSSUFFIX "sds"
#define LLVSUFFIX "llv"
#define AL1SUFFIX "al1"
#define AL2SUFFIX "al2"
#define PRJSUFFIX "prj"

// ---------------------------------------------------------------- records of the table files
// One record of the llv file: the exact lcp value (255 or more) of suffix-array index idx.
struct Largelcpvalue {
  Uint idx;
  Uint value;
};

// One record of the bck file. The suffixes first..regularend-1 of a bucket begin with
// prefixlength regular symbols; the suffixes from regularend to the next bucket's first are its
// special suffixes (a special symbol or the end within the first prefixlength positions).
struct Bucketboundaries {
  Uint first;
  Uint regularend;
};

// The suffix-array index of the suffix at position 0, when known.
struct Longest {
  Uint uint;
  Uchar defined;
};

// ---------------------------------------------------------------- project-file keys
#define PRJDBFILE "dbfile"
#define PRJQUERYFILE "queryfile"
#define PRJTOTALLENGTH "totallength"
#define PRJSPECIALCHARACTERS "specialcharacters"
#define PRJSPECIALRANGES "specialranges"
#define PRJLENGTHOFSPECIALPREFIX "lengthofspecialprefix"
#define PRJLENGTHOFSPECIALSUFFIX "lengthofspecialsuffix"
#define PRJNUMOFSEQUENCES "numofsequences"
#define PRJNUMOFDBSEQUENCES "numofdbsequences"
#define PRJNUMOFQUERYSEQUENCES "numofquerysequences"
#define PRJLONGEST "longest"
#define PRJPREFIXLENGTH "prefixlength"
#define PRJLARGELCPVALUES "largelcpvalues"
#define PRJMAXBRANCHDEPTH "maxbranchdepth"
#define PRJINTEGERSIZE "integersize"
#define PRJLITTLEENDIAN "littleendian"
#define PRJSPECIALINDEX "specialindex"

// ---------------------------------------------------------------- operations
// Writes numofentries entries of entrysize bytes from address to a new file staged to replace
// "%s.%s" (indexname, suffix) (stagedfiles.h: the file of that name is untouched until the
// staged files are placed, see placebuiltindexes).
// 0; -1 when the file cannot be created (also when it is staged already), -2 when the write
// fails, -3 when the close fails (the messages of the file-handle layer, naming "%s.%s").
int writeindextable(const char *indexname, const char *suffix, const void *address,
                    Uint entrysize, Uint numofentries);

// Writes value as eight bytes, least significant first. 0, or -1 with the file layer's message.
int writeuint64(FILE *fp, Uint value);

// Whether the file "%s.%s" (indexname, suffix) exists.
bool indextableexists(const char *indexname, const char *suffix);

// Deletes path (never following a symbolic link: the link itself is removed), reporting
// "remove file \"%s\"" through showverbose when given. 0, or -1 with
// "cannot remove file \"%s\"".
int removeindexfile(Showverbose showverbose, const char *path);

// Deletes every existing file of the index: the 17 tables in table-number order, then sds, llv,
// al1, al2 and prj. 0, or -1 at the first file that cannot be removed.
int removevirtualtree(Showverbose showverbose, const char *indexname);

// Reports through showverbose (when given) "remove file \"%s\"" for every file of an old index
// that placebuiltindexes will remove without a new file in its place (a table that the new
// index does not have, an al1 beside a new al2, ...), before anything is placed, so that a
// program can write all its output before the new index takes the place of the old one.
void showbuiltindexremovals(Showverbose showverbose);

// Puts the staged files of the indexes built in place (placestagedfiles, stagedfiles.h): an
// index is staged whole, its project file last. With the terminating signals held back, the
// project file of every such index is removed first, then every file of the old index that the
// new one does not have, then the new files are renamed into place in the order they were
// written, so an index is complete again only when all its new tables are in place. A
// terminating signal that arrives meanwhile ends the program once the new indexes are in place.
// Nothing is reported (showbuiltindexremovals reports before). Afterwards, placed or not, the
// build locks of the process are released (unlockstagingnames).
// 0, or -1 with the message of placestagedfiles (the files not placed are removed).
int placebuiltindexes(void);

// Takes the build lock of every index name (lockstagingname, stagedfiles.h: the file
// "%s.lock" of the name), in the order of the names, so that only one build at a time writes the
// files of a name; a builder takes them before it reads any input and holds them until its
// indexes are placed (placebuiltindexes) or it ends. No name is waited for.
// 0; -1 "cannot build index \"%s\": another build of it is running" (the name); -2 the lock
// file cannot be made or locked (the message of lockstagingname). On failure the process holds
// no build lock.
int lockindexnames(std::vector<std::string> names);

// Reads the project file "%s.prj" of indexname into the Multiseq (its file table and counts; the
// Multiseq is cleared first), longest, prefixlength, the large-lcp count, maxbranchdepth, the
// reverse-complement flag (specialindex=0) and the six-frame table (specialindex>0).
// *llvtab is cleared. 0; -1 the file cannot be opened; -2 a line is missing, illegal or
// inconsistent (or more than 256 file lines); -3 the close fails. The file names copied into the
// Multiseq file table belong to the Multiseq also on failure.
int parseprojectfile(Multiseq *multiseq, Longest *longest, Uint *prefixlength,
                     Largelcpvalue **llvtab, Uint *largelcpvalues, Uint *maxbranchdepth,
                     Uchar *revcomplindex, Uint *sixframetable, const char *indexname);
