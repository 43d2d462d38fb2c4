// Clustering of database sequences by their matches: links during the search, statistics,
// listing, cluster match and Fasta files, singlets and the non-redundant set afterwards.
#include <cerrno>
#include <cstring>

#include "kxcluster.h"

// Groups database sequences into clusters. addkxcluster runs for each accepted match and links two
// different sequences when the match covers enough of both, keeping a copy of the match when
// cluster files are wanted. After the search, outputkxcluster shows statistics and lists each
// cluster, then optionally writes per-cluster match and Fasta files with a singlet file, and a
// non-redundant Fasta file. The output goes through callbacks that the cluster iterators call at
// the start, for each element, for each edge and at the end of a cluster, all sharing one
// Dbclusterinfo. initkxcluster comes first and freekxcluster last; checkkxclusterdatabase admits
// only indexes of at least two sequences with no query sequences.
Sint checkkxclusterdatabase(const Multiseq *database) {
  if (database->numofsequences < 2) {
    ERRORMSG("option -dbcluster only possible for index with at least two sequences");
    return -1;
  }
  if (database->numofqueryfiles > 0) {
    ERRORMSG("option -dbcluster requires index without query sequences");
    return -2;
  }
  return 0;
}

// Takes ownership of the prefix and non-redundant file names: the caller's pointers are set to
// nullptr and freekxcluster frees the strings. The error code of the database check is returned
// unchanged.
Sint initkxcluster(Dbclusterinfo *dbclusterinfo, const Uchar percentages[2], Uint minsize,
                   Uint maxsize, char **prefix, char **nonredundantfile,
                   const Matchoutputinfo *outinfo, const char *argstext, Multiseq *database) {
  const Sint refused = checkkxclusterdatabase(database);
  if (refused != 0) {
    return refused;
  }
  Dbclusterinfo *info = dbclusterinfo;
  // Zeroing leaves the stored matches empty and the file handles null, which closeclusterfiles
  // relies on.
  memset(info, 0, sizeof *info);
  info->settings.percentages[0] = percentages[0];
  info->settings.percentages[1] = percentages[1];
  info->settings.minsize = minsize;
  info->settings.maxsize = maxsize;
  info->settings.prefix = *prefix;
  info->settings.nonredundantfile = *nonredundantfile;
  *prefix = nullptr;
  *nonredundantfile = nullptr;
  info->argstext = argstext;
  // Full descriptions are used for the Fasta headers of cluster and singlet files, and for the
  // listing when -showdesc is not given.
  info->fulldescription = Showdescinfo{1, 0, 0, 0, 0};
  info->database = database;
  info->outputsettings = Dbclusteroutput{outinfo->showdesc, outinfo->showstring,
                                         outinfo->showmode, outinfo->fieldwidths, outinfo->outfp};
  info->alpha = outinfo->alpha;
  // The cluster set has one element per database sequence, indexed by sequence number.
  initclusterset(&info->clusterset, database->numofsequences);
  return 0;
}

namespace {

// Derives the length of sequence seqnum from its range and passes on any lookup error code.
Sint sequencelength(Uint *length, const Multiseq *multiseq, Uint seqnum) {
  Uint first, last;
  const int rval = getsequencerange(&first, &last, multiseq, seqnum);
  if (rval != 0) {
    return rval;
  }
  *length = last - first + 1;
  return 0;
}

}  // namespace

// Match processing function of the clustering. The shorter instance must cover percentages[0] of
// the shorter sequence and percentages[1] of the longer one, computed with integer division.
Sint addkxcluster(void *info, Multiseq *database, Multiseq *query, Storematch *match) {
  (void)query;
  Dbclusterinfo *dbinfo = static_cast<Dbclusterinfo *>(info);
  const Uint s1 = match->seqnum1, s2 = match->seqnum2;
  // Matches within one sequence never link anything.
  if (s1 == s2) {
    return 0;
  }
  Uint length1, length2;
  Sint rval = sequencelength(&length1, database, s1);
  if (rval == 0) {
    rval = sequencelength(&length2, database, s2);
  }
  if (rval != 0) {
    // A lookup error of -1 stays -1; any other error becomes -2.
    return rval == -1 ? -1 : -2;
  }
  const Uint m = match->length1 < match->length2 ? match->length1 : match->length2;
  const Uint shorter = length1 < length2 ? length1 : length2;
  const Uint longer = length1 < length2 ? length2 : length1;
  // Example: a shorter sequence of 200 at 50 percent needs m of at least 100, so an instance of 90
  // leaves the sequences unlinked.
  if (shorter * dbinfo->settings.percentages[0] / 100 > m ||
      longer * dbinfo->settings.percentages[1] / 100 > m) {
    return 0;
  }
  // Matches are stored in the order of their links, so writeclusterfiles can give stored match i
  // to edge i and check that the counts agree.
  if (dbinfo->settings.prefix != nullptr) {
    ArrayStorematch *stored = &dbinfo->storedmatches;
    if (stored->count == stored->allocated) {
      // The store grows by 1024 records whenever it is full.
      stored->allocated += 1024;
      stored->records = ALLOCSPACE(stored->records, Storematch, stored->allocated);
    }
    stored->records[stored->count++] = *match;
  }
  return linkelements(&dbinfo->clusterset, s1, s2);
}

namespace {

// Line width of the Fasta text written here.
Uint fastawidth(const Dbclusterinfo *info) {
  // The low bits of the show mode hold a line width; a zero show mode or a zero width falls back
  // to the default.
  const Uint width = info->outputsettings.showmode & SHOWMODEWIDTHMASK;
  return info->outputsettings.showmode != 0 && width > 0 ? width : SHOWMODEDEFAULTWIDTH;
}

// A null output file means standard output.
FILE *outputstream(const Dbclusterinfo *info) {
  return info->outputsettings.outfp == nullptr ? stdout : info->outputsettings.outfp;
}

// The description of seqnum under the settings, or "sequence%lu" without descriptions.
void showsequencename(FILE *fp, const Dbclusterinfo *info, const Showdescinfo *settings,
                      Uint seqnum) {
  // Falls back to the sequence number when the index holds no descriptions.
  if (info->database->sdstab != nullptr && info->database->descriptions != nullptr) {
    showdescription(fp, settings, info->database, seqnum);
  } else {
    fprintf(fp, "sequence%lu", seqnum);
  }
}

// The description settings of the listing and the representatives: -showdesc when given.
const Showdescinfo *listingdescription(const Dbclusterinfo *info) {
  return info->outputsettings.showdesc.defined ? &info->outputsettings.showdesc
                                               : &info->fulldescription;
}

// ">", the description, a newline and the input characters of seqnum in lines. 0 or -1.
Sint writefastasequence(FILE *fp, const Dbclusterinfo *info, const Showdescinfo *settings,
                        Uint seqnum) {
  Uint first, last;
  if (getsequencerange(&first, &last, info->database, seqnum) != 0) {
    return -1;
  }
  putc('>', fp);
  showsequencename(fp, info, settings, seqnum);
  putc('\n', fp);
  // Characters come from the original sequence when it is stored, otherwise from decoding the
  // codes through the alphabet.
  const Uchar *text = info->database->originalsequence;
  const Uint width = fastawidth(info);
  Uint online = 0;
  for (Uint p = first; p <= last; p++) {
    putc(text != nullptr ? text[p] : characterofcode(info->alpha, info->database->sequence[p]),
         fp);
    if (++online == width || p == last) {
      putc('\n', fp);
      online = 0;
    }
  }
  // Errors of the individual putc calls are caught only here, by checking the stream once.
  return checkwrittenstream(fp) == 0 ? 0 : -1;
}

// ---- the listing

struct Listing {
  Dbclusterinfo *info;
  bool bylines;  // one line per sequence (-nonredundant or -showdesc)
};

// At a cluster start prints its number, then either a line break before one line per sequence or a
// space before numbers on the same line; the size is not used.
Sint listingstart(void *data, Uint number, Uint) {
  Listing *listing = static_cast<Listing *>(data);
  FILE *fp = outputstream(listing->info);
  return fprintf(fp, listing->bylines ? "%lu:\n" : "%lu: ", number) < 0 ? -1 : 0;
}

Sint listingelement(void *data, Uint seqnum) {
  Listing *listing = static_cast<Listing *>(data);
  FILE *fp = outputstream(listing->info);
  if (!listing->bylines) {
    return fprintf(fp, " %lu", seqnum) < 0 ? -1 : 0;
  }
  fputs("  ", fp);
  // With a non-redundant file, each listed line also carries the sequence number before the name.
  if (listing->info->settings.nonredundantfile != nullptr) {
    fprintf(fp, "%lu: ", seqnum);
  }
  showsequencename(fp, listing->info, listingdescription(listing->info), seqnum);
  return putc('\n', fp) == EOF ? -1 : 0;
}

Sint listingend(void *data, Uint) {
  Listing *listing = static_cast<Listing *>(data);
  // Ends the one-line form; the line-per-sequence form has already ended each line.
  return !listing->bylines && putc('\n', outputstream(listing->info)) == EOF ? -1 : 0;
}

// ---- the cluster files

// Formats the name "prefix.size.number.suffix" into buffer; false with a message when it does
// not fit.
bool clusterfilename(char *buffer, const char *prefix, Uint size, Uint number,
                     const char *suffix) {
  // snprintf reports the length it needs, so a value above TOLVEXPATHMAX means the name was cut
  // off. Example: prefix out, size 3, number 7 and suffix match give out.3.7.match.
  const int needed =
      snprintf(buffer, TOLVEXPATHMAX + 1, "%s.%lu.%lu.%s", prefix, size, number, suffix);
  if (needed < 0 || (Uint)needed > TOLVEXPATHMAX) {
    ERRORMSG("name of cluster file with a prefix of %lu characters is longer than %lu "
             "characters",
             (Uint)strlen(prefix), TOLVEXPATHMAX);
    return false;
  }
  return true;
}

// Returns -1 when closing the match file failed, otherwise -2 when closing the Fasta file failed.
// Both handles are reset, so a second call closes nothing.
Sint closeclusterfiles(Dbclusterinfo *info) {
  Sint rval = 0;
  if (info->clustermatchfile != nullptr && DELETEFILEHANDLE(info->clustermatchfile) != 0) {
    rval = -1;
  }
  info->clustermatchfile = nullptr;
  if (info->fastafile != nullptr && DELETEFILEHANDLE(info->fastafile) != 0) {
    rval = rval == 0 ? -2 : rval;
  }
  info->fastafile = nullptr;
  return rval;
}

// Cluster start callback: opens the match file and writes a header line with the arguments. When
// the show mode is set it also opens the Fasta file; the name buffers in info keep both names.
Sint clusterfilestart(void *data, Uint number, Uint size) {
  Dbclusterinfo *info = static_cast<Dbclusterinfo *>(data);
  if (!clusterfilename(info->matchfilename, info->settings.prefix, size, number, "match")) {
    return -1;
  }
  info->clustermatchfile = CREATEFILEHANDLE(info->matchfilename, "wb");
  if (info->clustermatchfile == nullptr) {
    return -1;
  }
  if (fprintf(info->clustermatchfile, "# args=%s\n",
              info->argstext != nullptr ? info->argstext : "") < 0) {
    reportwritefailure(info->clustermatchfile, errno);
    return -2;
  }
  if (info->outputsettings.showmode != 0) {
    if (!clusterfilename(info->fastafilename, info->settings.prefix, size, number, "fna")) {
      return -3;
    }
    info->fastafile = CREATEFILEHANDLE(info->fastafilename, "wb");
    if (info->fastafile == nullptr) {
      return -3;
    }
  }
  return 0;
}

// Writes each cluster member to the Fasta file, and does nothing when no Fasta file is open.
Sint clusterfileelement(void *data, Uint seqnum) {
  Dbclusterinfo *info = static_cast<Dbclusterinfo *>(data);
  if (info->fastafile == nullptr) {
    return 0;
  }
  return writefastasequence(info->fastafile, info, &info->fulldescription, seqnum);
}

// Edge callback: the payload is the index of the stored match that made the link, and that match
// is written to the cluster's match file.
Sint clusterfileedge(void *data, void *, Uint payload) {
  Dbclusterinfo *info = static_cast<Dbclusterinfo *>(data);
  const Dbclusteroutput *out = &info->outputsettings;
  return echomatch(info->clustermatchfile, out->showstring, &out->showdesc, 0,
                   &out->fieldwidths, info->database, nullptr, info->alpha,
                   info->storedmatches.records + payload) != 0
             ? -1
             : 0;
}

Sint clusterfileend(void *data, Uint) {
  return closeclusterfiles(static_cast<Dbclusterinfo *>(data));
}

// Stored matches exist only with a prefix, which is the only case in which this is called. Returns
// -3 to -8 for the step that failed.
Sint writeclusterfiles(Dbclusterinfo *info, Showverbose showverbose) {
  const Dbclustersettings *settings = &info->settings;
  if (showverbose != nullptr) {
    char line[2 * TOLVEXPATHMAX + 256];
    if (info->outputsettings.showmode != 0) {
      snprintf(line, sizeof line,
               "output cluster information to files \"%s.s.i.fna\" and \"%s.s.i.match\" where "
               "i is the cluster number and s is the size of the cluster",
               settings->prefix, settings->prefix);
    } else {
      snprintf(line, sizeof line,
               "output cluster information to files \"%s.s.i.match\" where i is the cluster "
               "number and s is the size of the cluster",
               settings->prefix);
    }
    showverbose(line);
    if (settings->maxsize != 0) {
      snprintf(line, sizeof line, "only clusters of size between %lu and %lu are reported",
               settings->minsize, settings->maxsize);
      showverbose(line);
    }
  }
  const ArrayStorematch *stored = &info->storedmatches;
  // Every link must have its payload before the visit reads the payload slices.
  if (stored->count != info->clusterset.numofedges) {
    ERRORMSG("number %lu of stored matches differs from number %lu of edges used for "
             "clustering",
             stored->count, info->clusterset.numofedges);
    return -5;
  }
  // Edge i carries payload i, the index of its stored match.
  for (Uint i = 0; i < stored->count; i++) {
    if (addclusteredge(&info->clusterset, stored->records[i].seqnum1,
                       stored->records[i].seqnum2, i) != 0) {
      return -3;
    }
  }
  // A maximum size of zero means no upper bound.
  const Uint maxsize = settings->maxsize == 0 ? info->clusterset.numofelements
                                              : settings->maxsize;
  if (iterateclusters(&info->clusterset, settings->minsize, maxsize, info, clusterfilestart,
                      info, clusterfileelement, info, clusterfileend, nullptr,
                      clusterfileedge) != 0) {
    // Files of the failing cluster are closed; the message of the failure stays.
    char message[1024];
    strncpy(message, errormessagebuffer(), sizeof message - 1);
    message[sizeof message - 1] = '\0';
    closeclusterfiles(info);
    ERRORMSG("%s", message);
    return -4;
  }
  // The singlet file is written only with Fasta output, a minimum size of one and no non-redundant
  // file, since that file already holds the singlets.
  if (info->outputsettings.showmode != 0 && settings->minsize == 1 &&
      settings->nonredundantfile == nullptr) {
    char name[TOLVEXPATHMAX + 1];
    if (snprintf(name, sizeof name, "%s.single.fna", settings->prefix) > (int)TOLVEXPATHMAX) {
      ERRORMSG("name of singlet file with a prefix of %lu characters is longer than %lu "
               "characters",
               (Uint)strlen(settings->prefix), TOLVEXPATHMAX);
      return -6;
    }
    FILE *fp = CREATEFILEHANDLE(name, "wb");
    if (fp == nullptr) {
      return -6;
    }
    struct Singletwriter {
      FILE *fp;
      Dbclusterinfo *info;
    } writer = {fp, info};
    // A lambda without captures converts to the plain function pointer iteratesinglets takes; its
    // state comes through data.
    auto writesinglet = [](void *data, Uint seqnum, Uint) -> Sint {
      Singletwriter *w = static_cast<Singletwriter *>(data);
      return writefastasequence(w->fp, w->info, &w->info->fulldescription, seqnum);
    };
    if (iteratesinglets(&info->clusterset, &writer, writesinglet) != 0) {
      // The file is closed on failure too, but its close result is not reported, so the error
      // stays -7.
      DELETEFILEHANDLE(fp);
      return -7;
    }
    if (DELETEFILEHANDLE(fp) != 0) {
      return -8;
    }
  }
  return 0;
}

// ---- the non-redundant file

struct Nonredundantwriter {
  FILE *fp;
  Dbclusterinfo *info;
};

// A later sequence replaces the representative only when it is strictly longer.
Sint longersequence(void *data, Uint representative, Uint seqnum) {
  // Returns -1 when seqnum is strictly longer, 0 otherwise, and -2 when a lookup fails. Example: a
  // representative of 120 and a candidate of 150 give -1; equal lengths give 0.
  const Dbclusterinfo *info = static_cast<Nonredundantwriter *>(data)->info;
  Uint replength, length;
  if (sequencelength(&replength, info->database, representative) != 0 ||
      sequencelength(&length, info->database, seqnum) != 0) {
    return -2;
  }
  return length > replength ? -1 : 0;
}

// Representatives use the listing's description settings, while singlets below use full
// descriptions.
Sint writerepresentative(void *data, Uint seqnum) {
  Nonredundantwriter *w = static_cast<Nonredundantwriter *>(data);
  return writefastasequence(w->fp, w->info, listingdescription(w->info), seqnum);
}

Sint writeunclustered(void *data, Uint seqnum, Uint) {
  Nonredundantwriter *w = static_cast<Nonredundantwriter *>(data);
  return writefastasequence(w->fp, w->info, &w->info->fulldescription, seqnum);
}

// Writes one representative for each cluster of any size, then every unclustered sequence. Returns
// -9 when the file cannot be opened, -10 or -11 for the failing pass, and -12 when closing fails.
Sint writenonredundant(Dbclusterinfo *info) {
  FILE *fp = CREATEFILEHANDLE(info->settings.nonredundantfile, "wb");
  if (fp == nullptr) {
    return -9;
  }
  Nonredundantwriter writer = {fp, info};
  Sint rval = 0;
  if (iterateclusterrepresentatives(&info->clusterset, 0, info->clusterset.numofelements,
                                    nullptr, nullptr, &writer, longersequence, &writer,
                                    writerepresentative, nullptr, nullptr, nullptr,
                                    nullptr) != 0) {
    rval = -10;
  } else if (iteratesinglets(&info->clusterset, &writer, writeunclustered) != 0) {
    rval = -11;
  }
  if (rval != 0) {
    DELETEFILEHANDLE(fp);
    return rval;
  }
  return DELETEFILEHANDLE(fp) != 0 ? -12 : 0;
}

}  // namespace

// The listing puts one line per cluster, or one line per sequence with -nonredundant or -showdesc.
// A listing result of -3 becomes -2 and any other failure -1; cluster files and the non-redundant
// file follow in that order.
Sint outputkxcluster(Dbclusterinfo *dbclusterinfo, Showverbose showverbose) {
  Dbclusterinfo *info = dbclusterinfo;
  showclusterstatistics(&info->clusterset);
  Listing listing = {info, info->settings.nonredundantfile != nullptr ||
                               info->outputsettings.showdesc.defined != 0};
  const Sint listed =
      iterateclusters(&info->clusterset, 0, info->clusterset.numofelements, &listing,
                      listingstart, &listing, listingelement, &listing, listingend, nullptr,
                      nullptr);
  if (listed != 0) {
    reportwritefailure(outputstream(info), errno);
    return listed == -3 ? -2 : -1;
  }
  if (info->settings.prefix != nullptr) {
    const Sint rval = writeclusterfiles(info, showverbose);
    if (rval != 0) {
      return rval;
    }
  }
  if (info->settings.nonredundantfile != nullptr) {
    return writenonredundant(info);
  }
  return 0;
}

void freekxcluster(Dbclusterinfo *dbclusterinfo) {
  freeclusterset(&dbclusterinfo->clusterset);
  // Counts are reset along with the storage, so no stale records remain.
  FREESPACE(dbclusterinfo->storedmatches.records);
  dbclusterinfo->storedmatches.allocated = 0;
  dbclusterinfo->storedmatches.count = 0;
  FREESPACE(dbclusterinfo->settings.prefix);
  FREESPACE(dbclusterinfo->settings.nonredundantfile);
}
