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
//  - The clusters are those of single linkage over every linked pair, taken in the order in
//    which the pairs are found (edit distance: pairs i < j by i, then j; gap size and overlap:
//    the instances sorted by store and position, each with the later instances within its
//    reach); a cluster file lists its members in the order of the cluster set's list and its
//    links last found first. Memory is linear in the number of matches: the links are not kept
//    but found again while each cluster is written.
//  - Every failure writes one message into the error-message buffer; files written before a
//    failure stay.
#pragma once

#include "alphabet.h"
#include "finalmatch.h"
#include "foundation.h"
#include "multiseq.h"

// Kinds of match clustering (Clustercallinfo.kind).
constexpr int32_t CLUSTERERATE = 0;
constexpr int32_t CLUSTERGAPSIZE = 1;
constexpr int32_t CLUSTEROVERLAP = 2;
constexpr int32_t CLUSTERNONE = 3;

// Settings of match clustering: -pp tolvexgroup and the program tolvexgroup.
struct Clustercallinfo {
  Uchar on;         // 1 once parseclusteringoptions ran
  Uint erate;       // -erate, percentage
  Uint gapsize;     // -gapsize
  Uint overlap;     // -overlap, percentage
  int32_t kind;     // CLUSTERERATE .. CLUSTERNONE
  char *outprefix;  // -outprefix, owned, or NULL
  char *matchfile;  // the match file (tolvexgroup) or "indexname" (-pp), owned, or NULL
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
