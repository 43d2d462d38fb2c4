// Clustering of the matches of a run or of a match file by single linkage: two matches are
// linked when an instance of one is similar to an instance of the other in edit distance
// (-erate), follows it within a gap size (-gapsize) or overlaps it by a percentage (-overlap).
// Every cluster goes to a file "<prefix>.<size>.<number>.match" with its matches and the links
// that hold it together; standard output gets "# cluster %lu matches" and one "# create cluster"
// line per cluster.
//
// Contract:
//  - Instance 1 of a match lies in the database at position1 (length1). Instance 2 lies at
//    position2 (length2): in the query sequences for a match with FLAGQUERY, else in the
//    database, where a position2 of an index holding query sequences counts from the start of
//    its query part. Instances of the database and of the queries are never compared by
//    position, and their text is read from the store that holds them.
//  - The match table is read only; match number i is the record's index in it.
//  - Every failure writes one message into the error-message buffer; files written before a
//    failure stay.
#pragma once

#include "alphabet.h"
#include "finalmatch.h"
#include "foundation.h"
#include "multiseq.h"

struct Clustercallinfo;

// One link between two matches.
struct Matchedge {
  Uint match1, match2;  // match numbers
  Uint value;           // edit distance: the smallest of the four instance lengths; gap: the gap
  double percentage;    // overlap: the overlap percentage
  Uint distance;        // edit distance: the distance of the linked instances
};

// Runs the clustering of clustercallinfo->kind on the matches, writing the files with the prefix
// clustercallinfo->outprefix and the "# args=" line of argstext. query may be NULL when no
// match has FLAGQUERY. 0; -1 edit-distance clustering failed; -2 gap-size clustering failed; -3
// overlap clustering failed, or "unknown tolvexgrouptype" for another kind.
Sint clusterallmatches(const Clustercallinfo *clustercallinfo, const Multiseq *database,
                       const Alphabet *alpha, const Multiseq *query,
                       const ArrayStorematch *matches, const char *argstext);

// The clusterings of the three kinds. 0; -1 the prefix has TOLVEXPATHMAX characters or more
// ("output prefix of %lu characters is too long, maximum length is %lu"); -2 the output failed.
Sint clusterbyedist(const Multiseq *database, const Alphabet *alpha, const Multiseq *query,
                    const ArrayStorematch *matches, const char *prefix, const char *argstext,
                    Uint erate);
Sint clusterbygapsize(const Multiseq *database, const Alphabet *alpha, const Multiseq *query,
                      const ArrayStorematch *matches, const char *prefix, const char *argstext,
                      Uint gapsize);
Sint clusterbyoverlap(const Multiseq *database, const Alphabet *alpha, const Multiseq *query,
                      const ArrayStorematch *matches, const char *prefix, const char *argstext,
                      Uint overlap);

// Edge labels written after "# linked %lu and %lu with ".
typedef void (*Edgelabelfunction)(FILE *fp, const Matchedge *edge);

// The common back end: single linkage of the edges over the matches and the cluster files.
// 0; -1 the prefix is too long; -2 an edge could not be added; -3 a cluster file could not be
// named, opened, written or closed.
Sint clustermatches(const Multiseq *database, const Alphabet *alpha, const Multiseq *query,
                    const ArrayStorematch *matches, const Matchedge *edges, Uint numofedges,
                    const char *prefix, const char *argstext, Edgelabelfunction label);
