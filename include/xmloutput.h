// The XML document of a matcher run: prolog and global parameters, one Match element per match,
// the end. The pieces are written by different steps of the run (run driver, match writer); the
// document is complete when the run ends normally, and an Xmldocument closes what a run that
// stopped with a failure left open.
//
// Every text taken from the input (index and query names, descriptions, alphabet characters) is
// escaped: '&', '<', '>' and '"' as entities, bytes that are not valid UTF-8 as character
// references of the byte's value, and control characters that XML does not allow as their
// visible control pictures (U+2400 + byte), so that the document is well-formed whatever the
// input holds. Nothing here fails: writes go to the stream as the match lines do.
#pragma once

#include <cstdio>

#include "finalmatch.h"
#include "foundation.h"

struct Alphabet;
struct Multiseq;
struct Showdescinfo;

// Writes length bytes of text escaped as above.
void xmlescapedtext(FILE *outfp, const Uchar *text, Uint length);

// The prolog, the root element's start, and the index and query file names: the last argument
// and the arguments after the first "-q" up to the next one that begins with '-' or the last.
void xmlshowheader(FILE *outfp, int argc, const char **argv);
// Sequence counts and lengths of the database (and of the queries when query is not NULL), the
// alphabet with its symbol map, then the start of the element holding the matches.
void xmlshowglobalparams(FILE *outfp, const Alphabet *alpha, const Multiseq *database,
                         const Multiseq *query);
// The start of a Match element and the match's values (descriptions only when showdesc is
// defined; written with its settings as given); with close also the end of the element.
void xmlshowmatch(FILE *outfp, bool close, const Showdescinfo *showdesc, const Multiseq *database,
                  const Multiseq *query, const Storematch *match);
// The end of a Match element.
void xmlclosematch(FILE *outfp);
// The end of the matches and of the root element.
void xmlshowfooter(FILE *outfp);

// A document written piece by piece with the functions above. Destroyed before its end was
// written (a run that stopped with a failure after the prolog), it closes the elements that the
// pieces written so far left open, so that the stream holds a well-formed document rather than
// a truncated one; the failure is the run's to report. A Match element is closed by its writer.
class Xmldocument {
 public:
  explicit Xmldocument(FILE *outfp) : outfp(outfp) {}
  ~Xmldocument();
  Xmldocument(const Xmldocument &) = delete;
  Xmldocument &operator=(const Xmldocument &) = delete;
  void header(int argc, const char **argv);
  void globalparams(const Alphabet *alpha, const Multiseq *database, const Multiseq *query);
  void footer();

 private:
  enum class Written { nothing, header, globalparams, footer };
  FILE *outfp;
  Written written = Written::nothing;
};
