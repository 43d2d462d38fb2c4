// Building an index: the builder's options and driver, the prefix-length rules, the suffix sort
// and the derivation and writing of every table (to files, or in memory for the matcher).
#pragma once

#include "foundation.h"
#include "indextables.h"

struct Virtualtree;
struct Multiseq;
struct Alphabet;

// -maxdepth: the maximal sorting depth, and whether the option was given (value 0: given
// without a value, meaning the prefix length).
struct Maxdepth {
  Uint value;
  Uchar given;
};

// One index build.
struct Buildinfo {
  Uchar writefiles;        // write the tables to files (programs 1; in-memory build 0)
  Uchar rev;               // -rev
  Uchar cpl;               // -cpl
  Uint transtable;         // translation table written as specialindex (0: none)
  Uint demand;             // demand bits of the tables to build
  Uint numofchars;         // alphabet size for buckets and prefix lengths
  char indexname[TOLVEXPATHMAX + 1];  // the name (below TOLVEXPATHMAX-4 characters) + suffix
  char *smapfile;          // copy of the -smap argument (accounted), or NULL
  Uchar dna, protein;      // -dna, -protein
  Showverbose showverbose; // set only by -v
  Maxdepth maxdepth;       // -maxdepth
  // Library switch, not an option: 1 forces the bucket sort with multikey quicksort also where
  // the linear-time sort would be used (builds with -maxdepth always use the former).
  Uchar usebucketsort;
  // With writefiles: 1 leaves the written files staged, for the caller to place them
  // (placebuiltindexes) once its own output is written, together with those of another index
  // built meanwhile; 0 places them at the end of the build.
  Uchar keepstaged;
};

// ---------------------------------------------------------------- prefix-length rules
// 1 when k >= n/d, else floor(log(n/d)/log(k)), and 1 when that is 0 (also for k <= 1).
Uint recommendedprefixlength(Uint numofchars, Uint totallength, Uint d);
// The smallest of: 1 when k >= n/4 else floor(log(n/4)/log(k)); 15;
// floor(log(2^60-1)/log(k)). For k = 1 the first two rules decide; k = 0 (no regular symbol,
// no bucket) gives 0.
Uint maximalprefixlength(Uint numofchars, Uint totallength);
// 0, or -1 with "prefix length %lu is too large, maximal prefix length for this input size and
// alphabet size is %lu".
int checkprefixlength(Uint maxprefixlen, Uint prefixlength);
void showprefixlengthinfo(Showverbose showverbose, Uint maxprefixlen, Uint recommended);
// The prefix length that a bare -pl (or an in-memory build) takes: the smaller of the
// recommended and the maximal prefix length.
Uint automaticprefixlength(Uint numofchars, Uint totallength);

// ---------------------------------------------------------------- options and driver
// The builder's option parser. 1 help or version shown; 0 success; -1 usage message or a bare
// -maxdepth problem (printed bare by the caller); other negative codes: an option error.
// The file table receives the database files first, then the query files (names are accounted
// copies, owned by the caller's Multiseq file table). *prefixlength is 0 (no -pl), 1024 (bare
// -pl) or the given value.
int parsebuildoptions(Uint *prefixlength, Uint *numoffiles, Uint *numofqueryfiles,
                      Multiseq *multiseq, Buildinfo *buildinfo, int argc, const char **argv,
                      Uchar writefiles, Showverbose showverbose, Uint *transnum,
                      bool firstvariant, bool secondvariant);

// Reads the files of multiseq's file table into multiseq. 0 or -2 .. -9 (see the driver).
int readbuildinput(bool alphabetgiven, bool keepois, bool rev, bool cpl, bool barepl,
                   bool plgiven, Multiseq *multiseq, bool keepdescriptions, Alphabet *alpha,
                   Showverbose showverbose);

// Sets specialcharacters, specialranges, lengthofspecialprefix and lengthofspecialsuffix of
// the store from its codes (codes above 253 are special).
void countspecialsymbols(Multiseq *multiseq);

// Parses the options, reads the input into virtualtree and builds the tables.
// With writefiles and an index to write, the build lock of its name (and with the second
// variant of the translated index's name, sixframeindexname) is taken once the options are
// checked, before anything is read (lockindexnames); the written files stay staged and the
// locks held for the caller, who writes its own output and then places the files
// (placebuiltindexes, which releases the locks), or discards them (discardstagedfiles) and ends.
// On failure nothing is staged and no lock is held.
// 1 help or version shown; 0 success; -1 usage or bare -maxdepth without prefix length (print
// "%s\n"); -2 other option error (also a folder of -indexname that takes no new file); -3
// alphabet selection, or a prefix length asked for with a symbol map that has no class besides
// the wildcard line (checked before the input is read); -4 reading the input; -5 another build
// of a name is running, or its lock file cannot be made (lockindexnames); -6 building the
// tables; -7 maxdepth below the prefix length (print "%s: %s\n").
// *transnum receives the -transnum value when given (the caller presets its default).
// The second variant builds the DNA half of a six-frame pair: *sixframealpha receives the
// alphabet of the translated index, read from the -smap file or the built-in protein alphabet,
// after the options and before the input (a map that cannot be read, or that has no class of
// regular symbols, is -3); the caller builds the translated index staged as well and places
// the two together.
// usebucketsort is passed on to Buildinfo.usebucketsort.
int buildindexwithflags(bool firstvariant, bool secondvariant, int argc, const char **argv,
                        Uchar writefiles, Virtualtree *virtualtree, bool keepdescriptions,
                        Showverbose showverbose, Uint *transnum, Alphabet *sixframealpha,
                        bool usebucketsort = false);
int buildindex(int argc, const char **argv, Uchar writefiles, Virtualtree *virtualtree,
               bool keepdescriptions, Showverbose showverbose, bool usebucketsort = false);

// The name of the translated index that tolvexframes builds beside the DNA index: the argument
// of -indexname, else the base name of the -db file, then ".6fr", into indexname (room for
// TOLVEXPATHMAX+1 characters, as Buildinfo.indexname). 0, or -1 with the message of
// getindexnameoption or safestringcopy (a name of TOLVEXPATHMAX-4 characters or more).
int sixframeindexname(char *indexname, int argc, const char **argv);

// ---------------------------------------------------------------- tables
// Builds the demanded tables of the Multiseq held by virtualtree (alpha, alphafromal1 and
// prefixlength set; prefixlength 0 none, 1024 still to be determined is refused).
// With writefiles every file is written staged (stagedfiles.h), the project file last, and,
// unless keepstaged, the index is then put in place whole (showbuiltindexremovals with the
// verbose printer, then placebuiltindexes), replacing the old index of the name; until then the
// old index stays as it was. On failure every staged file is removed, also those an earlier
// build left staged, and the old index is untouched.
// 0, or -1 prefix length / placing the files, -2 ssp, -3 tis, -4 ois, -5 des/sds, -6 lcp file
// or special sort, -7 plain sort, -8 lcp close / llv, -9 bck, -10 suf, -12 sti1, -16 bwt,
// -17 prj, -18 al1/al2, -19 skp.
int buildindextables(Buildinfo *buildinfo, Virtualtree *virtualtree);

// In-memory build for the matcher: index name "none", no files, no maxdepth. 0 or -1.
// The caller has set prefixlength: 0 (none), 1024 (automaticprefixlength) or a value, which is
// lowered to maximalprefixlength when above it; it releases the constructed tables with
// freevirtualtables.
int buildindexinmemory(Virtualtree *virtualtree, Uint demand, Showverbose showverbose);

// A binary writing stream on a new file staged to replace "%s.%s" (buildinfo->indexname,
// suffix): an existing file of that name stays untouched until the index is placed. Reports
// "create file \"%s\"" through the verbose printer. NULL on failure (the message of
// createstagedfile, naming "%s.%s").
FILE *createtablefile(Buildinfo *buildinfo, const char *suffix);

// The temporary name of the table file of suffix that this build has written and not yet put
// in place: a build reads back its own tables, never the file of that name, which may belong to
// the index it replaces. NULL with "cannot read %s" (naming "%s.%s") when it has written none.
const char *builttablefile(const Buildinfo *buildinfo, const char *suffix);

// Maps the lcp file this build has written (builttablefile) read-only. 0; -1 "cannot read %s";
// -2 "file %s is must be of size %lu" (naming "%s.lcp").
int mapbuiltlcptable(Buildinfo *buildinfo, Uchar **lcptab, Uint totallength);

// bwt[i] = codes[suftab[i]-1], or UNDEFSYMBOL when suftab[i] = 0, for i = 0..n. bwt may be the
// memory of suftab itself.
int computebwt(Uchar *bwt, const Uint *suftab, const Uchar *codes, Uint totallength);

// skp[i] = (smallest j > i with lcp[j] < lcp[i]) - 1, or n when there is none; lcp values of
// 255 are taken from llvtab in order. skp may be the memory of a suffix array already written.
void makeskiptable(Uint *skp, const Uchar *lcptab, const Largelcpvalue *llvtab,
                   Uint totallength);

// ---------------------------------------------------------------- suffix sorting
// Symbol values of every suffix comparison, at position x of the codes (length n):
//  plain comparison:   codes[x] when x < n, else x + 256;
//  special comparison: codes[x] when x < n and codes[x] <= 253, else x + 256.
// So the end, and under the special comparison every wildcard and separator, compares as its
// position plus 256: larger than every symbol and equal to nothing else. The special comparison
// serves indexes with an alphabet from a symbol map, -dna or -protein (alphafromal1), the plain
// comparison raw text.

// A range suftab[first..last] whose suffixes share their first depth symbols.
struct Pairsuffixptr {
  Uint first;
  Uint last;
  Uint depth;
};

struct Remainsortinfo;

// The state of one suffix sort.
struct Sortstate {
  Uint totallength;          // n
  Uint *suftab;              // n+1 words; handed to the Virtualtree after the sort
  Uint *bucketbounds;        // numofbuckets+1 words: first index of each bucket, then n+1
  Uint maxbucketsize;        // suffixes of the largest bucket
  Uint *speciallist;         // list form: code*16+depth per special suffix (then sorted)
  Uint speciallistallocated;
  Uint speciallistused;
  Uint *specialpositions;    // list form: the positions of the list entries, in list order
  Uint specialpositionsallocated;
  Uint specialpositionsused;
  Uint *specialcount;        // count form: special suffixes per bucket
  bool uselist;              // the special suffixes are in list form
  Uint *lcpbuffer;           // lcp values of the bucket being sorted
  Pairsuffixptr *stack;      // work stack of the multikey quicksort
  Uint stackallocated;
  Uint stacktop;
  Remainsortinfo *remain;    // ranges left at the maximal depth, or NULL
};

// Clears every pointer and count of the state.
void initsortstate(Sortstate *sortstate);
// Frees exactly the blocks the state holds (suftab too when it is still there).
void freesortstate(Sortstate *sortstate);

// Sorts all suffixes of virtualtree->multiseq by bucket sort on prefixlength symbols and
// multikey quicksort (maxdepth: ranges reaching it are finished by prefix doubling). Fills
// sortstate->suftab, bucketbounds and the special list or counts (when prefixlength > 0), and
// in the Virtualtree numofbuckets, llvtab/largelcpvalues and maxbranchdepth; with keeplcp the
// lcp bytes go to lcpfile (when given) or to virtualtree->lcptab (n+1 bytes, allocated by the
// caller). With a maximal depth no lcp value is emitted, whatever keeplcp says: the doubling
// orders the ranges it finishes without finding their lcp values, which sortsuffixtable then
// derives from the finished suffix array. 0, or -2 when writing lcp bytes fails. The
// ...special twin uses the special comparison.
int sortsuffixes(Sortstate *sortstate, Virtualtree *virtualtree, Uint numofchars, bool keeplcp,
                 FILE *lcpfile, Showverbose showverbose, const Maxdepth *maxdepth);
int sortsuffixesspecial(Sortstate *sortstate, Virtualtree *virtualtree, Uint numofchars,
                        bool keeplcp, FILE *lcpfile, Showverbose showverbose,
                        const Maxdepth *maxdepth);

// Distributes all suffixes into the numofchars^prefixlength buckets (see sortsuffixes). 0.
int prefixbucketsort(Sortstate *sortstate, Virtualtree *virtualtree, Uint numofchars);

// Sets virtualtree->numofbuckets = numofchars^prefixlength.
void setnumofbuckets(Virtualtree *virtualtree, Uint numofchars);

// Counts bucket sizes and the special suffixes per bucket (count form) without placing the
// suffixes: fills bucketbounds (first index per bucket, then n+1), specialcount and
// numofbuckets. Used when the suffix array comes from the linear-time sort.
void countbucketsizes(Sortstate *sortstate, Virtualtree *virtualtree, Uint numofchars);

// The one place where the suffix sort is chosen: sorts all suffixes of virtualtree->multiseq
// into sortstate->suftab and emits their lcp values (with keeplcp) to lcpfile or
// virtualtree->lcptab; with prefixlength > 0 it sets numofbuckets, and when the bucket table
// is demanded (or the bucket sort runs) also fills the bucket bounds and special counts for it.
// Builds with -maxdepth, or with buildinfo->usebucketsort, use the bucket sort with multikey
// quicksort (sortsuffixes / sortsuffixesspecial); all others the linear-time sort
// (linearsortsuffixes). The lcp values come from the permuted lcp array of the finished suffix
// array (Phi method; with -maxdepth its sparse form, n bytes, below what the doubling held),
// except with buildinfo->usebucketsort and no -maxdepth, where the multikey quicksort finds
// them while it sorts. Every choice gives the same suffix array and lcp values.
// When the lcp values are emitted after the sort into lcpfile (a file build), the llv file is
// created (createtablefile) just before and takes the large values as they are emitted, none
// held in memory: *llvfile is then that open stream, for the caller to close; otherwise
// *llvfile is NULL and the large values are in virtualtree->llvtab.
// 0; -1 writing lcp bytes fails; -2 creating or writing the llv file fails.
int sortsuffixtable(Buildinfo *buildinfo, Virtualtree *virtualtree, Sortstate *sortstate,
                    bool keeplcp, FILE *lcpfile, FILE **llvfile);

// Emits count lcp values of suffix-array indexes firstindex.. : updates maxbranchdepth, counts
// a Largelcpvalue record for each value >= 255 in largelcpvalues and stores the bytes in
// virtualtree->lcptab or writes them to lcpfile (values is overwritten by the packed bytes).
// The records are written to llvfile when given, else appended to virtualtree->llvtab.
// Without keeplcp nothing is stored. 0; -1 writing lcp bytes fails; -2 writing records fails.
int outlcpvalues(bool keeplcp, Virtualtree *virtualtree, FILE *lcpfile, FILE *llvfile,
                 Uint *values, Uint count, Uint firstindex);

// ---------------------------------------------------------------- ranges at the maximal depth
// Queue of ranges that share maxdepth symbols, sorted at the end by prefix doubling.
// specialcomparison: the order checks compare as the sort does (special or plain comparison).
// showverbose (NULL: none) receives the progress lines of the sort ("already sorted(...)",
// "new level with depth = %lu", "# countovermaxdepth=%lu", "# countovermaxdepthsingle=%lu").
Remainsortinfo *initremainsort(Uint *suftab, Uint totallength, const Uchar *codes,
                               bool specialcomparison, Showverbose showverbose);
// Queues suftab[first..last] known to share depth symbols; shows "already sorted(...)" for a
// single suffix and "new level with depth = %lu" when depth rises. Verifies the range on its
// depth symbols (checksuffixorder).
void addunsortedrange(Remainsortinfo *remain, Uint depth, Uint first, Uint last);
// Sorts every queued range by prefix doubling, checks the whole suffix array, frees the record,
// clears *remain. The ranges that the doubling queues at 2, 4, 8, ... times the maximal depth
// share their depth by construction and are not compared symbol by symbol (that would cost
// their depth per suffix, quadratic on a run of one symbol); the final check of the whole
// suffix array takes linear time. Time O(s log s) for the s suffixes of all queued ranges of
// all levels (each suffix is in at most one range per level); memory besides the suffix array:
// the inverse suffix array and the keys of the largest range, in 32-bit words while
// totallength <= LINEARSORTMAX32, else 64-bit.
void sortremainingranges(Remainsortinfo **remain, Uint totallength);
// Orders keys[0..m-1] ascending (T uint32_t or Uint) and moves suffixes[0..m-1] along with
// them; the order of suffixes with equal keys is arbitrary. Keys that are already in order
// cost one scan; many equal keys are placed in one partitioning step; O(m log m) at worst.
template <typename T>
void sortrankkeys(T *keys, Uint *suffixes, Uint m);
// Releases the record and its queued ranges without sorting them; clears *remain.
void wrapremainsort(Remainsortinfo **remain);
// Stops the program when two neighbours of suftab[first..last] are out of order on their first
// depth symbols (all symbols when depth is 0), printing the "compareprefix(...)=1" line.
void checksuffixorder(Uint totallength, const Uchar *codes, bool specialcomparison,
                      const Uint *suftab, Uint depth, Uint first, Uint last);
