// Reading match files back: the options of the run that wrote a match file are rebuilt from its
// "# args=" line, the index and query files named there are opened, and every match line
// becomes a Storematch of a growing table.
//
// Contract of the module:
//  - A match file is outside input. Every field of a match line is read in full (the checked
//    readers of numbertext.h, nothing after the last column) and checked before use: lengths at
//    least 1, positions and lengths within one sequence, sequence numbers within the index and
//    the query files, the type character and the lengths fitting the run (six-frame and
//    translated runs included), the distance agreeing with the lengths, score and identity
//    agreeing with both, and the instances agreeing with the sequences (matchlinecheck.h). A
//    line that fails is refused with "matchfile \"%s\", line %lu: ..." (file, line).
//  - The "# args=" line is refused, with the same prefix, when it is empty, asks for help or the
//    version, names a file that exists but is not regular, or when the matcher's parser, the
//    index or the queries refuse it; control characters of the message are shown escaped. It is
//    parsed in the matcher's mode 1 without an output stream: a selection bundle or a -complete
//    plug-in named there is never loaded, and the copied output settings hold no bundle.
//  - Without query files, instance 2 of an index that holds query sequences is read relative to
//    its query part (position2, seqnum2), as processfinalmatch stores it.
//  - Lines may end in "\n" or "\r\n"; a last line without a newline, lines beginning with '#'
//    other than the headings, and blank lines are ignored.
//  - Every failure writes one line into the error-message buffer and returns a negative code;
//    nothing is printed but the verbose lines of the printer given, and those only after the
//    whole file was read.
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
// drops the matches matchokay rejects (the next accepted match takes the idnumber); with gap
// bounds, a file of query matches (query files, or an index with query sequences) is refused at
// its "# args=" line, and a line to which they do not apply (gapboundsapply) is refused.
// readtables maps the index with tis, ois, des and ssp (else tis, des and ssp: the lines are
// checked against the codes) and keeps the input characters of the queries (always those of a
// -dnavsprot query).
// showverbose, when not NULL, receives the index description and what is read once the whole
// file has been read. A match file that exists but is not a regular file (a FIFO, a pipe, a
// directory) is refused before it is opened. Returns 0, or -2 with a message naming the file
// (and the line where there is one). After any result release info with freematchtable.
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
