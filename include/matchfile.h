// Reading match files back: the options of the run that wrote a match file are rebuilt from its
// "# args=" line, the index and query files named there are opened, and every match line
// becomes a Storematch of a growing table.
//
// Contract of the module:
//  - A match file is outside input. Every value of a match line is checked before use: positions
//    and lengths lie within their sequences, sequence numbers within the index and the query
//    files, the distance agrees with the lengths. A line that fails is refused with
//    "matchfile \"%s\", line %lu: ..." (file, line).
//  - The "# args=" line is parsed in the matcher's mode 1 without an output stream: a selection
//    bundle or a -complete plug-in named there is never loaded, and the copied output settings
//    hold no bundle.
//  - Lines may end in "\n" or "\r\n"; a last line without a newline is ignored.
//  - Every failure writes one line into the error-message buffer and returns a negative code;
//    nothing is printed but the verbose lines of the printer given.
#pragma once

#include "finalmatch.h"
#include "foundation.h"
#include "matchinfo.h"
#include "matchoptions.h"
#include "virtualtree.h"

// Largest number of words of an "# args=" line.
constexpr Uint MAXARGSWORDS = 287;

// Everything read from one match file. The texts, the table and the four indexes are owned
// and released by freematchtable; outputinfo's sequence and alphabet pointers point into them.
struct Matchfileinfo {
  Uint numofqueryfiles;  // query files of the rebuilt run
  Uint searchkind;       // SEARCH* bits of the rebuilt run
  Uint transnum;         // -dnavsprot table, or the table of a six-frame index (no query files)
  Sint xdrop;            // X-drop value of the rebuilt run
  char *largeheading;    // text after "# largeheading=", or NULL
  char *smallheading;    // text after "# smallheading=", or NULL
  char *argstext;        // text after "# args=", or NULL
  char *symbolmapfile;   // second argument of -dnavsprot, or NULL
  char *queryfiles[MAXNUMOFQUERYFILES];  // the query file names
  ArrayStorematch matchtable;            // the matches, grown by 128 records
  Virtualtree virtualtree;               // the index
  Virtualtree queryvirtualtree;          // the query files (read or mapped)
  Virtualtree sixframeofqueryvirtualtree;
  Virtualtree dnavirtualtree;            // the DNA index behind a six-frame index
  Matchoutputinfo outputinfo;            // the rebuilt run's output settings (no bundle)
};

// Reads the match file into info (which need not be initialised). constraints, when not NULL,
// drops the matches matchokay rejects (the next accepted match takes the idnumber). readtables
// maps the index with tis, ois, des and ssp (else des and ssp) and keeps the input characters
// of the queries. showverbose, when not NULL, receives the index description and what is read.
// Returns 0; -2 a file, format, value or option error; -3 opening the index or the queries
// failed. After any result release info with freematchtable.
Sint determinematchtable(Matchfileinfo *info, const char *matchfile,
                         const Matchparams *constraints, bool readtables,
                         Showverbose showverbose);

// Rebuilds the run of the argument text (argtext[0..arglength-1], split in place) and opens
// its index and queries into info. 0; -2 the argument text names no index or asks for help or
// the version, the options or the output they describe cannot be read back, or a file it names
// exists but is not a regular file (a FIFO would block); -3 the index or the queries cannot be
// opened. The message names neither the match file nor its line.
Sint parsematchfileargs(char *argtext, Uint arglength, Matchfileinfo *info, bool readtables,
                        Showverbose showverbose);

// Releases the four indexes (index, query index, six-frame query, DNA index), then the texts and
// the table; every pointer is cleared. 0, or -1 .. -4 when the index of that rank fails to close.
Sint freematchtable(Matchfileinfo *info);
