// An opened index (enhanced suffix array): the Virtualtree record, its demand bits, opening by
// name with size checks of every mapped table, release, description, large-lcp lookup, child
// intervals and the six-frame index behind a protein index.
//
// Contract of the whole module:
//  - Every function that can fail writes one line into the error-message buffer and returns a
//    negative code; nothing is printed.
//  - n is multiseq.totallength and k is multiseq.numofsequences. A table pointer is valid only
//    when its bit is in mappedbits or constructedbits; valid tables have the sizes below.
//  - Tables of the Multiseq (tis, ois, des with sds, ssp) are owned by the Multiseq and released
//    by freemultiseq; their bits in mappedbits only report them.
#pragma once

#include "alphabet.h"
#include "foundation.h"
#include "indextables.h"
#include "multiseq.h"

// The demand bits TISTAB .. LSFTAB (bit i names table number i), the records Largelcpvalue,
// Bucketboundaries and Longest, the printer type Showverbose and parseprojectfile come from
// indextables.h. Bits above 16 name no table and are ignored by the opening.
constexpr Uint ALLTABLESDEMAND = 0x1FFFF;  // the 17 table bits

struct Virtualtree {
  Uchar *bwttab;                 // Burrows-Wheeler table (n+1)
  Uint *suftab;                  // suffix array (n+1)
  Uint *skptab;                  // skip table (n+1)
  Bucketboundaries *bcktab;      // bucket table (numofbuckets)
  Uint *stitab;                  // sti table (n+1)
  Uint *cfrcrftab;               // cfr or crf table (n); one slot serves both
  Uchar *sti1tab;                // sti1 table (n+1)
  Uchar *lcptab;                 // lcp table (n+1); 255 means: look up with getlargelcp
  Uchar *isotab;                 // iso table (n)
  Uchar *cld1tab;                // cld1 table (n+1)
  Uchar *lsftab;                 // lsf table (2n+1 bytes)
  Uchar *cldtab;                 // cld table, three bytes per entry (n+1 entries)
  Longest longest;               // suffix-array index of the suffix at position 0
  Alphabet alpha;                // the index's alphabet (mapsize 0: none)
  Multiseq multiseq;             // tis, ois, des, sds, ssp and the file table
  Largelcpvalue *llvtab;         // large lcp values, ascending by suffix-array index
  Uint llvallocated;             // records allocated for llvtab while it is being built
  Uint largelcpvalues;           // number of records of llvtab
  Largelcpvalue *llvback;        // lookup cursors of getlargelcp (or nullptr)
  Largelcpvalue *llvforward;
  Uchar alphafromal1;            // alphabet from an al1 file (or -smap, -dna, -protein)
  Uchar revcomplindex;           // project file says "specialindex=0"
  Uint sixframetable;            // translation table of a six-frame index (0: none)
  Uint numofbuckets;             // numofchars^prefixlength
  Uint maxbranchdepth;           // largest lcp value
  Uint mappedbits;               // tables mapped from files
  Uint constructedbits;          // tables built in accounted memory
  Uint prefixlength;             // prefix length of the bucket sort (0: none)
  char indexname[TOLVEXPATHMAX]; // the name the index was opened by ("" when built in memory),
                                 // for the messages of values checked where they are used
};

// An lcp-interval [left, right] of suffix-array indexes (both included).
struct Childinterval {
  Uint left;
  Uint right;
};

// One child of an lcp-interval as splitlcpinterval lists it: its first suffix-array index and
// the symbol that follows the common prefix (255 for a special symbol or the end).
struct Childboundary {
  Uint firstindex;
  Uint nextsymbol;
};

// numofchars of an index: mapsize, less one when the alphabet came from a symbol map (its
// mapsize counts the wildcard class).
Uint numofcharsvirtualtree(const Virtualtree *virtualtree);

// Clears every pointer, count and bit set, the Multiseq (initmultiseq, initfiletable) and its
// original-character pointer. Call it on every Virtualtree before first use.
void initvirtualtree(Virtualtree *virtualtree);

// Opens the index with the tables named by demand (bits above 16 are ignored), checking the
// size of every mapped file against the project file and the values of the small tables: the
// large lcp records (ascending rows inside the table, values from 255 to n-1; that their lcp
// entries are 255 is checked with the whole lcp table), the separator positions (against the
// text when tis is demanded) and the description offsets. Nothing reads the large tables here,
// so that a run touches only the pages its search needs: the values of suf, lcp, llv, bck and
// skp are bounded where a search uses them, or by checkvirtualtables before a search that reads
// them whole (see tablebounds.h); those of bwt, sti1, cld, cld1, iso, sti, cfr, crf and lsf are
// compared or checked where a search uses them. The name is kept in the record (indexname) for
// those messages.
// Returns 0, or
//  -1  index name of TOLVEXPATHMAX characters or more ("indexname \"%s\" too long"), a table
//      that cannot be mapped (the mapping layer's message), a table of the wrong size
//      ("%lu bytes read from %s, but %lu expected"; with largelcpvalues=0 an llv file that is
//      not empty), sizes that overflow 64 bits, or an impossible large lcp record (a message
//      naming the file, the record and the value);
//  -2  project file refused (parseprojectfile), or numbers in it that describe no possible
//      index (no sequence, totallength too small for the sequences, more large lcp values than
//      positions, a prefix length above the maximum for the text and alphabet, a number of
//      buckets that overflows; a prefix length for an alphabet without regular symbol, whose
//      maximal prefix length is 0);
//  -3  alphabet file refused, or an index with a prefix length but no alphabet file;
//  -4  tis, ois, ssp, des or sds as for -1: separator positions that do not ascend inside the
//      text (or, with tis, stand on a symbol) and description offsets that decrease are
//      impossible values; a project file without file lines (a six-frame index), which
//      therefore do not confirm totallength, has the size of tis checked also when neither tis
//      nor ois is demanded;
//  -18 skp as for -1;
//  -21 bck demanded from an index built without prefix length (which is every index whose
//      alphabet has no class besides the wildcards: it has no bucket);
//  -32 cfr and crf demanded together;
//  -33 TOLVEXSHOWTIMESPACE neither on nor off.
// On failure the record holds what was mapped so far; release it with freevirtualtree.
Sint mapvirtualtree(Virtualtree *virtualtree, const char *indexname, Uint demand);

// Unmaps the mapped tables and frees the constructed ones (not the Multiseq); clears both bit
// sets. 0, or -1 when an unmapping fails (the first failure stops the release).
Sint freevirtualtables(Virtualtree *virtualtree);

// freevirtualtables, then freemultiseq. 0 or -1.
Sint freevirtualtree(Virtualtree *virtualtree);

// Describes the index line by line through the printer (nothing without one). 0, or -1 when the
// sequence length statistics fail.
Sint showvirtualtree(Virtualtree *virtualtree, const char *indexname, Showverbose showverbose);

// showvirtualtree with a printer that writes "# %s\n" on standard output.
Sint showvirtualtreecomments(Virtualtree *virtualtree, const char *indexname);

// The record of llvtab for suffix-array index i (whose lcp byte is 255). The two cursors answer
// a lookup of the same, the next or the previous record without a search. The returned address
// lies inside llvtab, so callers may step to its neighbours (llvtab .. llvtab+largelcpvalues-1).
// nullptr when llvtab has no record of i (a damaged table: largelcprecord of tablebounds.h
// refuses it with a message).
Largelcpvalue *getlargelcp(Virtualtree *virtualtree, Uint i);

// The child of the lcp-interval [left, right] (left <= right <= n) at the given depth whose
// suffixes continue with symbol; the symbol of entry j is the code at suftab[j]+depth, or 255
// when that position is n. All suffixes of the interval must share their first depth symbols
// and suftab[j]+depth <= n must hold for every j of it. 1 with the child in *interval, or 0.
Uint findchildinterval(const Multiseq *multiseq, const Uint *suftab, Childinterval *interval,
                       Uint symbol, Uint depth, Uint left, Uint right);

// Opens the DNA index behind the six-frame index indexname (which must end in ".6fr") with
// tis, des (and ois when withois), and describes it through the printer when there is one.
// 0; -1 name without the suffix ".6fr"; -4 opening failed; -5 description failed.
Sint mapsixframeindex(Virtualtree *virtualtree, const char *indexname, bool withois,
                      Showverbose showverbose);

// 0 when value is 0 or a multiple of 3; else -1 with
// "argument to option -s must be multiple of %lu".
Sint checkframemultiple(Uint value);

// 0 when indexname is longer than suffix and ends with it; else -1 with
// "indexname \"%s\" does not have suffix \"%s\"".
Sint checkindexsuffix(const char *indexname, const char *suffix);

// Prints "# found table %s.%s" for each existing table file, "# demand includes %stab" for each
// of those, maps them all (-1 on failure) and reads them through the cache (-3 on failure).
Sint mapallvirtualtables(Virtualtree *virtualtree, const char *indexname);

// Reads every entry 0..n of each demanded table among bwt, lcp, suf, skp, sti, sti1 and cld.
// 0; -1 with "pumpthroughcache requires to specify at least one table" for an empty demand.
Sint pumpthroughcache(const Virtualtree *virtualtree, Uint demand);

// Tells the kernel how a search will read the mapped tables of the demand (bwt, suf, lcp with
// llv, skp, sti1, bck, tis, ois), e.g. sequential for a walk over the suffix array in order;
// tables built in memory or not mapped are left alone.
void advisevirtualtables(const Virtualtree *virtualtree, Uint demand, Mapaccess access);

// The read-only mapped ois file of the index (no size check), or nullptr with the mapping
// layer's message. Release it with DELETEMEMORYMAP.
Uchar *mapoistab(const char *indexname);

// The depth at which the suffixes suftab[i] and suftab[j] first differ, counting from depth and
// stopping at a special symbol or the end of the text.
Uint lcpofsuffixes(const Multiseq *multiseq, const Uint *suftab, Uint depth, Uint i, Uint j);

// The children of the lcp-interval [left, right] at the given depth, each {first index, next
// symbol}, in children[0..r-1], followed by the end mark {right+1, 255}; returns r. Once a suffix
// continues with a special symbol or ends, it and every later suffix form one-element children
// with symbol 255. children must hold right-left+2 records.
Uint splitlcpinterval(const Multiseq *multiseq, const Uint *suftab, Childboundary *children,
                      Uint depth, Uint left, Uint right);

// As splitlcpinterval, listing only the children with regular symbols; the end mark holds the
// index of the first special suffix (right+1 when there is none).
Uint splitlcpintervalregular(const Multiseq *multiseq, const Uint *suftab,
                             Childboundary *children, Uint depth, Uint left, Uint right);

// Writes bucket code as length characters (most significant digit first, digits in the given
// base, each shown as characters[digit]) and passes the text to function.
void codetoprefixstring(void (*function)(const char *), Uint code, Uint base, Uint length,
                        const Uchar *characters);
