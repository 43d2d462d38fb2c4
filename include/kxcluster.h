// Clustering of the database sequences by their matches (-dbcluster): two sequences are linked
// when a match between them covers given percentages of the shorter and of the longer
// sequence; single linkage turns the links into clusters. After the search the statistics and
// the cluster listing are written, on request one match file and one Fasta file per cluster,
// the Fasta file of the sequences in no cluster, and a non-redundant Fasta file with one
// representative per cluster and every unclustered sequence (-nonredundant).
//
// Contract:
//  - initkxcluster before the search, addkxcluster once per accepted match, outputkxcluster
//    once after the search, freekxcluster at the end (also after a failure of the other steps).
//  - initkxcluster takes over the file prefix and the non-redundant file name on success (the
//    caller's pointers become NULL); freekxcluster releases them. On failure they stay the
//    caller's.
//  - The database Multiseq, the alphabet and the argument text are borrowed for the lifetime of
//    the state; the stored matches and the cluster set are accounted memory of the state.
//  - Every failure writes one message into the error-message buffer; nothing is printed.
#pragma once

#include <cstdio>

#include "alphabet.h"
#include "cluster.h"
#include "finalmatch.h"
#include "foundation.h"
#include "matchlines.h"
#include "multiseq.h"

struct Matchoutputinfo;

// The -dbcluster settings.
struct Dbclustersettings {
  Uchar percentages[2];    // of the shorter and of the longer sequence, 0 .. 100
  Uint minsize;            // smallest cluster size with files (1)
  Uint maxsize;            // largest cluster size with files; 0: no limit
  char *prefix;            // prefix of the cluster files, or NULL
  char *nonredundantfile;  // the -nonredundant file, or NULL
};

// The leading output settings of the run that the clustering writes with.
struct Dbclusteroutput {
  Showdescinfo showdesc;    // -showdesc (defined 0 when not given)
  Uint showstring;          // output flags
  Uint showmode;            // -s; its low 10 bits are the Fasta line width when not 0
  Fieldwidths fieldwidths;  // column widths of the match lines
  FILE *outfp;              // the run's output stream (NULL: standard output)
};

// The user data of addkxcluster.
struct Dbclusterinfo {
  Clusterset clusterset;             // over the sequence numbers
  const char *argstext;              // the "# args=" text of the cluster files
  char matchfilename[TOLVEXPATHMAX + 1];
  char fastafilename[TOLVEXPATHMAX + 1];
  FILE *fastafile;                   // the cluster's Fasta stream being written, or NULL
  FILE *clustermatchfile;            // the cluster's match stream being written, or NULL
  ArrayStorematch storedmatches;     // the linking matches (only with a prefix), steps of 1024
  Dbclustersettings settings;        // owns prefix and nonredundantfile
  Showdescinfo fulldescription;      // shows a description whole
  Multiseq *database;
  Dbclusteroutput outputsettings;
  const Alphabet *alpha;
};

// The refusals of initkxcluster that the sequences to cluster decide, so that a caller can make
// them before it writes anything. 0; -1 "option -dbcluster only possible for index with at
// least two sequences"; -2 "option -dbcluster requires index without query sequences".
Sint checkkxclusterdatabase(const Multiseq *database);

// Sets up the state; *prefix and *nonredundantfile are taken over on success (see above).
// 0, or the refusal of checkkxclusterdatabase.
Sint initkxcluster(Dbclusterinfo *dbclusterinfo, const Uchar percentages[2], Uint minsize,
                   Uint maxsize, char **prefix, char **nonredundantfile,
                   const Matchoutputinfo *outinfo, const char *argstext, Multiseq *database);

// The process-match function: links the sequences of the two instances when the match covers
// the percentages (a match inside one sequence never links). 0; -1, -2 a sequence range cannot
// be found.
Sint addkxcluster(void *info, Multiseq *database, Multiseq *query, Storematch *match);

// The whole output after the search. 0; -1 writing the listing failed; -3 an edge cannot be
// added; -4 a cluster file cannot be named, opened, written or closed; -5 "number %lu of stored
// matches differs from number %lu of edges used for clustering"; -6, -7, -8 opening, writing,
// closing the singlet file; -9, -10, -11, -12 opening the non-redundant file, writing the
// representatives, writing the unclustered sequences, closing it.
Sint outputkxcluster(Dbclusterinfo *dbclusterinfo, Showverbose showverbose);

// Releases the cluster set, the stored matches, the prefix and the non-redundant file name.
void freekxcluster(Dbclusterinfo *dbclusterinfo);

