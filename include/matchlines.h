// Match lines: the column widths, the legend of the columns, the match line of a final match
// and the displays of its instances that need no alignment.
//
// Output goes straight to the stream, one formatted write per column. Instances are read in
// place from the mapped sequences; copies (reverse complements, translations) are accounted
// memory released before the writer returns.
#pragma once

#include <cstdio>

#include "finalmatch.h"
#include "foundation.h"

struct Alphabet;
struct Multiseq;
struct Showdescinfo;

// Minimal column widths of the match line.
struct Fieldwidths {
  Uint length;     // Wlen
  Uint position1;  // Wpos1
  Uint position2;  // Wpos2
  Uint seqnum1;    // Wseq1
  Uint seqnum2;    // Wseq2
};

// The output flags (SHOW*) and show-mode bits (SHOWMODE*) are those of matchoptions.h.

// One instance of a match ready for display.
struct Instance {
  const Uchar *characters;  // input characters as read (before symbol mapping), or NULL
  const Uchar *codes;       // symbol codes
  Uchar *ownedcharacters;   // accounted buffer of a translated or reversed instance, or NULL
  Uchar *ownedcodes;
  Uint length;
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
// file lookup of -f failed) or -2 (a display step failed); messages in the error buffer.
Sint echomatch(FILE *outfp, Uint outflags, const Showdescinfo *showdesc, Uint showmode,
               const Fieldwidths *widths, const Multiseq *database, const Multiseq *query,
               const Alphabet *alpha, const Storematch *match);

// The process-match function of plain output: echomatch with the settings of the
// Matchoutputinfo given as info. 0, or -1 for any failure.
Sint immediatelyechothematch(void *info, Multiseq *database, Multiseq *query, Storematch *match);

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
