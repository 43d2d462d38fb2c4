// tolvexpick: reads a match file, removes contained matches, sorts, keeps the best, passes the
// matches through a selection bundle and writes them again, or clusters the database sequences
// the matches connect.
#include <cstring>

#include "finalmatch.h"
#include "frontend.h"
#include "kxcluster.h"
#include "matchfile.h"
#include "matchlines.h"
#include "options.h"
#include "sortmodes.h"
#include "utilities.h"
#include "xmloutput.h"

namespace {

// Writes one match with the selection run's output settings and the match file's sequences.
Sint writematch(const Matchoptions *options, Matchfileinfo *info, const Storematch *match) {
  const Matchoutputinfo *oi = &options->outinfo;
  return echomatch(stdout, oi->showstring, &oi->showdesc, oi->showmode, &oi->fieldwidths,
                   info->outputinfo.database, info->outputinfo.query, info->outputinfo.alpha,
                   match);
}

// The matches of the table after containment removal and sorting, through the bundle.
Sint writeselectedmatches(const Matchoptions *options, Matchfileinfo *info, Uint count) {
  Selectionbundle *bundle = options->outinfo.selbundle;
  Alphabet *alpha = info->outputinfo.alpha;
  Multiseq *database = info->outputinfo.database;
  Multiseq *query = info->outputinfo.query;
  if (bundle != nullptr && bundle->selectmatchInit != nullptr &&
      bundle->selectmatchInit(alpha, database, query) != 0) {
    ERRORMSG("selectmatchInit failed");
    return -1;
  }
  for (Uint i = 0; i < count; i++) {
    Storematch *match = info->matchtable.records + i;
    if (bundle != nullptr && bundle->selectmatch != nullptr) {
      const Sint keep = bundle->selectmatch(alpha, database, query, match);
      if (keep < 0) {
        ERRORMSG("selectmatch failed on match %lu", match->idnumber);
        return -1;
      }
      if (keep != 1) {
        continue;
      }
    }
    if (writematch(options, info, match) != 0) {
      return -1;
    }
  }
  if (bundle != nullptr && bundle->selectmatchFinaltable != nullptr) {
    ArrayStorematch *final = bundle->selectmatchFinaltable(alpha, database, query);
    if (final == nullptr) {
      ERRORMSG("selectmatchFinaltable delivers NULL-ptr");
      return -1;
    }
    for (Uint i = 0; i < final->count; i++) {
      if (writematch(options, info, final->records + i) != 0) {
        return -1;
      }
    }
  }
  if (bundle != nullptr && bundle->selectmatchWrap != nullptr &&
      bundle->selectmatchWrap(alpha, database, query) != 0) {
    ERRORMSG("selectmatchWrap failed");
    return -1;
  }
  return 0;
}

// Appends a match to the table that is the user data (the best matches, best first).
Sint appendbestmatch(void *info, Multiseq *, Multiseq *, Storematch *match) {
  ArrayStorematch *table = static_cast<ArrayStorematch *>(info);
  if (table->count == table->allocated) {
    table->allocated += 128;
    table->records = ALLOCSPACE(table->records, Storematch, table->allocated);
  }
  table->records[table->count++] = *match;
  return 0;
}

// -best n without -sort: the table becomes its n best matches, best first, as the matcher's
// best-match store keeps them in a run with -best n and writes them without -sort (smallest
// E-value first; of matches equal in every compared field only the first in the file; contained
// matches are not removed, as that run does not remove them). 0 or -1.
Sint keepbestmatches(ArrayStorematch *table, Uint bestnumber) {
  Bestmatchstore store;
  initbestmatches(&store, bestnumber);
  ArrayStorematch best{nullptr, 0, 0};
  Processmatchinfo collect{nullptr, appendbestmatch, &best};
  Sint rval = 0;
  for (Uint i = 0; i < table->count && rval == 0; i++) {
    if (addbestmatch(&store, table->records + i) != 0) {
      rval = -1;
    }
  }
  if (rval == 0 && showbestmatches(nullptr, nullptr, &store, NUMOFSORTMODES, &collect,
                                   nullptr) != 0) {
    rval = -1;
  }
  freebestmatches(&store);
  FREESPACE(table->records);
  *table = best;
  return rval;
}

// The matches of the match file can be clustered (-dbcluster): they link database sequences,
// of which there are at least two, and gap bounds apply to each of them. 0 or -1.
Sint checkclusterdatabase(const Matchoptions *options, const Matchfileinfo *info) {
  if (info->numofqueryfiles > 0) {
    ERRORMSG("option -dbcluster needs a match file of a comparison of the database sequences: "
             "the matches of the match file link query sequences");
    return -1;
  }
  if (checkkxclusterdatabase(info->outputinfo.database) != 0) {
    return -1;
  }
  for (Uint i = 0; i < info->matchtable.count && options->matchparams.gapbounds.lowerset; i++) {
    const Storematch *match = info->matchtable.records + i;
    if (!gapboundsapply(match->position1, match->position2, match->flags)) {
      ERRORMSG("matchfile \"%s\", match line %lu: gap bounds need instance 1 to start before "
               "instance 2",
               messagename(options->indexname).text, match->idnumber + 1);
      return -1;
    }
  }
  return 0;
}

// Clusters the database sequences the accepted matches link (-dbcluster; checked by
// checkclusterdatabase). 0 or -1.
Sint clusterdatabase(Matchoptions *options, Matchfileinfo *info) {
  Dbclusterinfo dbclusterinfo;
  memset(&dbclusterinfo, 0, sizeof dbclusterinfo);
  if (initkxcluster(&dbclusterinfo, options->dbclpercentages, options->dbclminsize,
                    options->dbclmaxsize, &options->dbclusterprefix, &options->nonredundantfile,
                    &options->outinfo, info->argstext, info->outputinfo.database) != 0) {
    return -1;
  }
  Sint rval = 0;
  for (Uint i = 0; i < info->matchtable.count && rval == 0; i++) {
    Storematch *match = info->matchtable.records + i;
    if (matchokay(match->length1, match->position1, match->length2, match->position2,
                  match->distance, match->evalue, match->flags, &options->matchparams) &&
        addkxcluster(&dbclusterinfo, info->outputinfo.database, info->outputinfo.query,
                     match) != 0) {
      rval = -1;
    }
  }
  if (rval == 0 && outputkxcluster(&dbclusterinfo, showverboseline) != 0) {
    rval = -1;
  }
  freekxcluster(&dbclusterinfo);
  return rval;
}

// The header: the match file's own "# args=" line (or the bundle's header entry), or with -s xml
// and no header entry the XML prolog naming the match file's index and queries, so that the
// output is one XML document. 0 or -1.
Sint writeheader(int argc, const char **argv, const Matchoptions *options,
                 const Matchfileinfo *info, Xmldocument *document) {
  SelectmatchHeaderfunction header =
      options->outinfo.selbundle != nullptr ? options->outinfo.selbundle->selectmatchHeader
                                            : nullptr;
  // The argument text is split in place: work on a copy, argstext stays whole.
  const Uint argslength = (Uint)strlen(info->argstext);
  char *copy = ALLOCSPACE(nullptr, char, argslength + 1);
  memcpy(copy, info->argstext, argslength + 1);
  Sint rval = 0;
  if ((options->outinfo.showmode & SHOWMODEXML) != 0 && header == nullptr) {
    char *words[MAXARGSWORDS + 1];
    int wordcount;
    rval = splitargstring(copy, argslength, MAXARGSWORDS, &wordcount, words + 1);
    if (rval == 0) {
      words[0] = const_cast<char *>(argv[0]);
      document->header(wordcount, const_cast<const char **>(words));
    }
  } else {
    rval = showargsline(header, stdout, copy, argc, argv);
  }
  FREESPACE(copy);
  return rval == 0 ? 0 : -1;
}

// Everything after option parsing; 0 or a negative code with a message.
Sint pickmatches(int argc, const char **argv, Matchoptions *options, Matchfileinfo *info) {
  const bool dbcluster = options->dbclusterset != 0;
  // The verbose lines of the reading are held until the match file is known to suit the
  // selection, so that a refused selection writes none of them.
  Verboseholder held(options->showverbose);
  if (determinematchtable(info, options->indexname, dbcluster ? nullptr : &options->matchparams,
                          true, held.printer()) != 0) {
    return -1;
  }
  Matchoutputinfo *oi = &options->outinfo;
  if (info->numofqueryfiles == 0 && info->virtualtree.sixframetable != 0 && oi->showmode != 0 &&
      checkframemultiple(oi->showmode & SHOWMODEWIDTHMASK) != 0) {
    return -1;
  }
  if (dbcluster && checkclusterdatabase(options, info) != 0) {
    return -1;
  }
  held.passon();
  // The column widths (database and query) and the sequences of the match file.
  oi->fieldwidths = info->outputinfo.fieldwidths;
  oi->database = info->outputinfo.database;
  oi->query = info->outputinfo.query;
  oi->alpha = info->outputinfo.alpha;
  if (dbcluster) {
    return clusterdatabase(options, info);
  }
  ArrayStorematch *table = &info->matchtable;
  if (oi->bestmode == BESTMODEBEST && oi->sortmode >= NUMOFSORTMODES) {
    if (keepbestmatches(table, oi->bestnumber) != 0) {
      return -1;
    }
  } else {
    const Uint removed = removecontainedmatches(table);
    if (options->showverbose != nullptr) {
      char line[64];
      snprintf(line, sizeof line, "remove %lu contained matches", removed);
      options->showverbose(line);
    }
    if (oi->sortmode < NUMOFSORTMODES) {
      sortmatchesbymode(table->records, table->count, oi->sortmode);
    }
  }
  // A failure after the prolog leaves the document closed.
  Xmldocument document(stdout);
  if (writeheader(argc, argv, options, info, &document) != 0) {
    return -1;
  }
  const bool xml = (oi->showmode & SHOWMODEXML) != 0;
  if (xml) {
    document.globalparams(info->outputinfo.alpha, info->outputinfo.database,
                          info->outputinfo.query);
  } else if (options->showverbose != nullptr) {
    showmatchlegend(stdout, info->numofqueryfiles > 0, oi->showstring, &oi->showdesc,
                    info->transnum != 0);
  }
  Uint count = table->count;
  if (oi->bestmode == BESTMODEBEST && oi->bestnumber < count) {
    count = oi->bestnumber;
  }
  if (writeselectedmatches(options, info, count) != 0) {
    return -1;
  }
  if (xml) {
    document.footer();
  }
  return 0;
}

}  // namespace

int main(int argc, const char **argv) {
  if (argc == 2 && strcmp(argv[1], "-version") == 0) {
    showprogramversion(stdout, "tolvexpick");
    return checkstandardoutput(argv[0]);
  }
  Matchoptions options;
  Sint rval = parsekx(0, argc, argv, showverboseline, nullptr, nullptr, &options);
  if (rval != 0) {
    const int status = rval == 1 ? 0 : rval == -2 ? showfailurebycode(-1, argv[0])
                                                  : showprogramfailure(argv[0]);
    if (freematchoptions(&options) != 0 && status == 0) {
      return showprogramfailure(argv[0]);
    }
    return status == 0 ? checkstandardoutput(argv[0]) : status;
  }
  options.outinfo.outfp = stdout;
  Matchfileinfo info;
  rval = pickmatches(argc, argv, &options, &info);
  if (freematchtable(&info) != 0 && rval == 0) {
    rval = -1;
  }
  if (freematchoptions(&options) != 0 && rval == 0) {
    rval = -1;
  }
  if (rval != 0) {
    return showprogramfailure(argv[0]);
  }
  return finishprogram(argv[0]);
}
