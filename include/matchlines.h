// Match lines: the output flags, show modes and output settings of a run, the column widths,
// the legend of the columns, the match line of a final match and the displays of its instances
// that need no alignment.
//
// A match line is collected in a buffer and written to the stream with one call; lines can also
// be appended to a block of text in memory, which lets several threads format lines side by
// side. Instances are read in place from the mapped sequences; copies (reverse complements,
// translations) are accounted memory released before the writer returns.
#pragma once

#include <cstdio>
#include <vector>

#include "distribution.h"
#include "finalmatch.h"
#include "foundation.h"
#include "multiseq.h"

struct Alphabet;

// Minimal column widths of the match line, each at most MAXCOLUMNWIDTH (setfieldwidths and
// setquerywidths give no more).
constexpr Uint MAXCOLUMNWIDTH = 20;  // the digits of the largest Uint
struct Fieldwidths {
  Uint length;     // Wlen
  Uint position1;  // Wpos1
  Uint position2;  // Wpos2
  Uint seqnum1;    // Wseq1
  Uint seqnum2;    // Wseq2
};

// Bits of Matchoutputinfo.showstring (the output flags).
constexpr Uint SHOWDIRECT = 0x1;       // -d
constexpr Uint SHOWPALINDROMIC = 0x2;  // -p
constexpr Uint SHOWSELFPALINDROMIC = 0x4;  // a palindromic self comparison runs as query search
constexpr Uint SHOWABSOLUTE = 0x8;     // -absolute
constexpr Uint SHOWNODIST = 0x10;      // -nodist
constexpr Uint SHOWNOEVALUE = 0x20;    // -noevalue
constexpr Uint SHOWNOSCORE = 0x40;     // -noscore
constexpr Uint SHOWNOIDENTITY = 0x80;  // -noidentity
constexpr Uint SHOWFILE = 0x100;       // -f

// The show mode of -s: bits 0-9 the line width, the keyword bits above.
constexpr Uint SHOWMODEWIDTHMASK = 0x3FF;
constexpr Uint SHOWMODEMAXWIDTH = 1023;
constexpr Uint SHOWMODEDEFAULTWIDTH = 60;
constexpr Uint SHOWMODELEFTSEQ = Uint(1) << 63;
constexpr Uint SHOWMODERIGHTSEQ = Uint(1) << 62;
constexpr Uint SHOWMODEABBREV = Uint(1) << 61;
constexpr Uint SHOWMODEABBREVIUB = Uint(1) << 60;
constexpr Uint SHOWMODEXML = Uint(1) << 59;

// One instance of a match ready for display.
struct Instance {
  const Uchar *characters;  // input characters as read (before symbol mapping), or NULL
  const Uchar *codes;       // symbol codes
  Uchar *ownedcharacters;   // accounted buffer of a translated or reversed instance, or NULL
  Uchar *ownedcodes;
  Uint length;
};

// The output settings of a run; immediatelyechothematch receives them as its user data.
struct Matchoutputinfo {
  Showdescinfo showdesc;     // -showdesc
  Uint showstring;           // output flags SHOW*
  Uint showmode;             // -s, 0 none
  Uint sortmode;             // -sort; numofsortmodes (12) means no sorting
  int32_t bestmode;          // BESTMODE* (matchflags.h)
  Uint bestnumber;           // -best
  Fieldwidths fieldwidths;   // 5, 6, 6, 3, 3 until the index sets them
  FILE *outfp;               // stream of the match output, or NULL
  Uchar selbundleiscallers;  // 1 when selbundle belongs to the caller of calltolvex
  Selectionbundle *selbundle;  // the selection functions, or NULL
  Distribution countdistribution;  // match lengths counted by -i
  Multiseq *database;        // borrowed: the database sequences
  Multiseq *query;           // borrowed: the query sequences, or NULL
  Uint reserved;
  Alphabet *alpha;           // borrowed: the alphabet of the index
};

// Number of decimal digits of v (1 for 0).
Uint decimaldigits(Uint v);

// Widths from the opened index: a = totallength - 1 - querylength; Wlen 2, 3, 4 or 5 for a up
// to 999, 9999, 99999 or above; Wpos1 = Wpos2 = digits(a); Wseq1 = Wseq2 =
// digits(numofsequences - numofquerysequences).
void setfieldwidths(Fieldwidths *widths, const Multiseq *database);
// Wpos2 = digits(totallength of the queries), Wseq2 = digits(their numofsequences).
void setquerywidths(Fieldwidths *widths, const Multiseq *query);

// Writes the legend in one write. Returns 0.
int showmatchlegend(FILE *outfp, bool hasqueries, Uint outflags, const Showdescinfo *showdesc,
                    bool sixframe);
// The legend text into buffer (of size bytes); the number of characters written.
Uint makematchlegend(char *buffer, Uint size, bool hasqueries, Uint outflags,
                     const Showdescinfo *showdesc, bool sixframe);

// Writes the match line of the match and the display the show mode asks for. Returns 0, -1 (the
// file lookup of -f failed), -2 (a display step failed), -3 (a column width above
// MAXCOLUMNWIDTH) or -4 (a write to outfp has failed, checkwrittenstream); messages in the error
// buffer.
Sint echomatch(FILE *outfp, Uint outflags, const Showdescinfo *showdesc, Uint showmode,
               const Fieldwidths *widths, const Multiseq *database, const Multiseq *query,
               const Alphabet *alpha, const Storematch *match);

// The process-match function of plain output: echomatch with the settings of the
// Matchoutputinfo given as info. 0, or -1 for any failure.
Sint immediatelyechothematch(void *info, Multiseq *database, Multiseq *query, Storematch *match);

// The texts kept between the match lines one thread formats; each formatting thread has its own.
// echomatch uses one of its own and is called from one thread at a time.
struct Matchlinecache;
// A new cache, released with freematchlinecache.
Matchlinecache *creatematchlinecache();
void freematchlinecache(Matchlinecache *cache);

// Appends the match lines of matches[0..count-1], as echomatch writes them with the settings of
// outinfo, to text from offset *length on; text grows as needed and *length ends after the last
// complete line. outinfo's show mode must be 0 and its descriptions undefined. Returns 0, -1
// (the file lookup of -f failed; the lines before the match are appended), -3 (a column width
// above MAXCOLUMNWIDTH), -4 (a show mode or descriptions) or -5 (*length beyond the text);
// messages in the error buffer.
Sint appendmatchlines(std::vector<char> *text, Uint *length, Matchlinecache *cache,
                      const Matchoutputinfo *outinfo, const Storematch *matches, Uint count);

// The one-line display of a hamming match. 0, or -1 with a message.
Sint echohammingabbrev(FILE *outfp, bool reverse2, bool iub, Uint width, const Instance *inst1,
                       const Instance *inst2);

// Instance 1 of a match, in place in the database.
void getleftseq(Instance *inst, const Storematch *match, const Multiseq *database,
                const Alphabet *alpha);
// The sequence store instance 2 of a match lies in, with its start there in *position: the
// query sequences for FLAGQUERY (the database for a self palindromic match found through the
// query route), else the database, where a position of an index holding query sequences counts
// from the end of the database part.
const Multiseq *instance2source(const Storematch *match, const Multiseq *database,
                                const Multiseq *query, Uint *position);
// Instance 2 of a match (translated into owned buffers for a translated query). 0 or -1.
Sint getrightseq(Instance *inst, const Storematch *match, const Multiseq *database,
                 const Multiseq *query, const Alphabet *alpha);
// Releases the owned buffers of an instance.
void freeinstance(Instance *inst);

// The alignment of a match without X-drop value: one run for an exact match (distance 0), runs
// and replacements for a hamming match (hamming: distance < 0), the unit-cost alignment bounded
// by the distance for an edit match; shown in blocks of the show mode's width (the second line
// labelled "Sbjct" when instance2indexed), or with the show mode's xml bit as the XML list of
// edit operations followed by the end of the Match element. 0, or -2 with a message when the
// instances do not fit the match (unequal lengths of an exact or hamming match, more
// mismatches or a larger edit distance than the match's distance).
Sint echoalignment(FILE *outfp, Uint showmode, bool hamming, bool instance2indexed,
                   const Instance *inst1, const Instance *inst2, const Storematch *match);
// The alignment display after the match line: reverse complements the instances as the flags
// ask (replacing them by owned copies; the caller frees both instances), then shows the
// alignment of xdropalignment for a match with an X-drop value (flag bits 0-7); for a hamming
// or edit match of a six-frame index (translation table, no FLAGQUERY) whose DNA instances have
// their input characters and whole codons, the alignment of their amino acids widened to
// codons; otherwise
// echoalignment. 0, or -2 with a message.
Sint showmatchalignment(FILE *outfp, Uint showmode, Instance *inst1, Instance *inst2,
                        const Storematch *match);
// The Match element of a match in XML form: its values, the edit operations of its alignment
// (none with FLAGNOALIGNMENT) and its end. 0, or -2 with a message (the element is then left
// open: the run stops).
Sint echoxmlmatch(FILE *outfp, const Showdescinfo *showdesc, Uint showmode,
                  const Multiseq *database, const Multiseq *query, const Alphabet *alpha,
                  const Storematch *match);
