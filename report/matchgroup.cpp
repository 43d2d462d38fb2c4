// Match clustering: the links of edit-distance clustering from bounded distances of every pair
// of matches, the links of gap-size and overlap clustering from the sorted instance positions,
// the dispatch of the three kinds, and the common back end that clusters the matches and writes
// one file per cluster.
//
// No link is kept: every kind links the matches into the cluster set as it finds the pairs,
// and finds the links of each cluster again while that cluster's file is written. So memory is
// linear in the number of matches, whatever the number of links. The clusters, their numbers,
// the order of their members and of their "# linked" lines are those of the single linkage of
// every linked pair in the order in which the pairs are found (a cluster lists its links last
// found first); a pair whose two matches already share a cluster changes nothing and is passed
// over while linking.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cluster.h"
#include "extension.h"
#include "matchgroup.h"
#include "matchlines.h"

namespace {

// Where an instance lies: the store (0 database, 1 queries) and its position there.
struct Instanceposition {
  Uint space;
  Uint position;
  Uint length;
  Uint matchnumber;
  Uint instance;  // 1 or 2
};

Instanceposition instanceof(const Multiseq *database, const Storematch *match, Uint matchnumber,
                            Uint instance) {
  if (instance == 1) {
    return Instanceposition{0, match->position1, match->length1, matchnumber, 1};
  }
  // Both instances reach length1 symbols from their start: the length of a match as the
  // clustering counts it.
  if (match->flags & FLAGQUERY) {
    return Instanceposition{1, match->position2, match->length1, matchnumber, 2};
  }
  const Uint shift =
      database->numofqueryfiles > 0 ? database->totallength - database->querylength : 0;
  return Instanceposition{0, match->position2 + shift, match->length1, matchnumber, 2};
}

// One link between two matches, with what its label shows.
struct Matchedge {
  Uint match1, match2;  // match numbers
  Uint value;           // edit distance: the smallest of the four instance lengths; gap: the gap
  double percentage;    // overlap: the overlap percentage
  Uint distance;        // edit distance: the distance of the linked instances
};

// ---- gap size and overlap: the sorted instance positions

// The instances of all matches ordered by store and position (a total order: match number and
// instance decide between equal positions), and the place of every instance in that order.
struct Sortedinstances {
  Instanceposition *entries;  // 2 per match
  Uint *place;                // place[2 * match + instance - 1]: its index in entries
  Uint count;
};

void initsortedinstances(Sortedinstances *sorted, const Multiseq *database,
                         const ArrayStorematch *matches) {
  sorted->count = 2 * matches->count;
  sorted->entries = ALLOCSPACE(nullptr, Instanceposition, sorted->count);
  sorted->place = ALLOCSPACE(nullptr, Uint, sorted->count);
  for (Uint i = 0; i < matches->count; i++) {
    sorted->entries[2 * i] = instanceof(database, matches->records + i, i, 1);
    sorted->entries[2 * i + 1] = instanceof(database, matches->records + i, i, 2);
  }
  std::sort(sorted->entries, sorted->entries + sorted->count,
            [](const Instanceposition &a, const Instanceposition &b) {
              if (a.space != b.space) return a.space < b.space;
              if (a.position != b.position) return a.position < b.position;
              if (a.matchnumber != b.matchnumber) return a.matchnumber < b.matchnumber;
              return a.instance < b.instance;
            });
  for (Uint k = 0; k < sorted->count; k++) {
    const Instanceposition &entry = sorted->entries[k];
    sorted->place[2 * entry.matchnumber + entry.instance - 1] = k;
  }
}

void freesortedinstances(Sortedinstances *sorted) {
  FREESPACE(sorted->entries);
  FREESPACE(sorted->place);
}

// Gap size: an instance of the same store that starts at most gapsize symbols after the end of
// an earlier one is within its reach and linked with it; one that starts before that end
// (they overlap) has gap 0.
struct Gapcriterion {
  Uint gapsize;
  // Every pair within reach is a link.
  static constexpr bool linksall = true;

  // The last start position within reach of instance k.
  Uint reach(const Instanceposition &k) const {
    const Uint end = k.position + k.length;
    return end > UINT64_MAX - gapsize ? UINT64_MAX : end + gapsize;
  }
  bool links(const Instanceposition &k, const Instanceposition &l, Matchedge *edge) const {
    const Uint end = k.position + k.length;
    edge->value = l.position > end ? l.position - end : 0;
    return true;
  }
  static void label(FILE *fp, const Matchedge *edge) {
    fprintf(fp, "gapsize %lu\n", edge->value);
  }
};

// Overlap: an instance that starts before the end of an earlier one (or at it) is within reach;
// the two are linked when the overlap, from the start of the later one to the end of the
// earlier one, is at least the percentage of the longer of the two.
struct Overlapcriterion {
  Uint overlap;
  static constexpr bool linksall = false;

  Uint reach(const Instanceposition &k) const { return k.position + k.length; }
  bool links(const Instanceposition &k, const Instanceposition &l, Matchedge *edge) const {
    const Uint common = k.position + k.length - l.position;
    const Uint longer = std::max(k.length, l.length);
    edge->percentage = longer == 0 ? 0.0 : 100.0 * (double)common / (double)longer;
    return edge->percentage >= (double)overlap;
  }
  static void label(FILE *fp, const Matchedge *edge) {
    fprintf(fp, "overlap percentage %.2f\n", edge->percentage);
  }
};

// The links of the instance positions under a criterion: for every instance k in sorted order,
// the later instances l of its store within its reach, in sorted order, of other matches.
template <typename Criterion>
struct Positionlinks {
  const Sortedinstances *sorted;
  Criterion criterion;
  static constexpr auto label = Criterion::label;

  bool inreach(Uint k, Uint l) const {
    const Instanceposition *entries = sorted->entries;
    return entries[l].space == entries[k].space &&
           entries[l].position <= criterion.reach(entries[k]);
  }
  bool linked(Uint k, Uint l, Matchedge *edge) const {
    const Instanceposition &a = sorted->entries[k], &b = sorted->entries[l];
    edge->match1 = a.matchnumber;
    edge->match2 = b.matchnumber;
    return a.matchnumber != b.matchnumber && criterion.links(a, b, edge);
  }

  // The first instance after k beyond its reach: the instances within reach of k follow it
  // without a gap in the sorted order.
  Uint reachend(Uint k) const {
    Uint low = k + 1, high = sorted->count;
    while (low < high) {
      const Uint middle = low + (high - low) / 2;
      if (inreach(k, middle)) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    return low;
  }

  // Links every linked pair. When every pair within reach is a link, the earlier instance
  // that reaches farthest, if beyond k, reached k and every instance up to its reach: they
  // share one cluster already, so the scan of k starts behind them, and each instance is
  // scanned once.
  void linkall(Clusterset *set) const {
    Uint frontier = 0;
    for (Uint k = 0; k < sorted->count; k++) {
      Uint l = Criterion::linksall ? std::max(k + 1, frontier) : k + 1;
      for (; l < sorted->count && inreach(k, l); l++) {
        Matchedge edge;
        if (linked(k, l, &edge)) {
          linkelements(set, edge.match1, edge.match2);
        }
      }
      frontier = std::max(frontier, l);
    }
  }

  // The items by which a cluster's links are found again: the places of a member's instances.
  static constexpr Uint itemspermatch = 2;
  void additems(Uint match, Uint *items, Uint *count) const {
    items[(*count)++] = sorted->place[2 * match];
    items[(*count)++] = sorted->place[2 * match + 1];
  }

  // Calls visit(edge) for the links found from the given instances (all instances of the
  // members of one cluster), last found first. Sorts the items.
  template <typename Visit>
  Sint eachlink(Uint *items, Uint count, Visit visit) const {
    std::sort(items, items + count, [](Uint a, Uint b) { return a > b; });
    for (Uint i = 0; i < count; i++) {
      const Uint k = items[i];
      for (Uint l = reachend(k); l-- > k + 1;) {
        Matchedge edge;
        if (linked(k, l, &edge) && visit(edge) != 0) {
          return -1;
        }
      }
    }
    return 0;
  }
};

// ---- edit distance: every pair of matches

// The symbols of an instance in the store that holds it, cut at the end of that store.
const Uchar *instancetext(const Multiseq *database, const Multiseq *query,
                          const Instanceposition &instance, Uint *length) {
  const Multiseq *store = instance.space == 1 ? query : database;
  if (store == nullptr || instance.position >= store->totallength) {
    *length = 0;
    return nullptr;
  }
  const Uint rest = store->totallength - instance.position;
  *length = instance.length < rest ? instance.length : rest;
  return store->sequence + instance.position;
}

// Whether two instances pass the edit-distance test of maxdist, with their distance.
bool similarinstances(const Multiseq *database, const Multiseq *query,
                      const Instanceposition &a, const Instanceposition &b, Uint maxdist,
                      Uint *distance) {
  if (a.space == b.space && a.position == b.position && a.length == b.length) {
    *distance = 0;
    return true;
  }
  const Uint difference = a.length > b.length ? a.length - b.length : b.length - a.length;
  if (difference > maxdist) {
    return false;
  }
  Uint alength, blength;
  const Uchar *atext = instancetext(database, query, a, &alength);
  const Uchar *btext = instancetext(database, query, b, &blength);
  if (maxdist == 0) {
    if (alength != a.length || blength != b.length || alength != blength) {
      return false;
    }
    for (Uint i = 0; i < alength; i++) {
      if (atext[i] != btext[i] || ISSPECIAL(atext[i])) {
        return false;
      }
    }
    *distance = 0;
    return true;
  }
  const Sint d = frontsepdistance(true, maxdist, atext, alength, btext, blength);
  if (d < 0) {
    return false;
  }
  *distance = (Uint)d;
  return true;
}

// The links of edit-distance clustering: every pair of matches i < j in table order, linked
// when one of the instance pairs (1 of i, 1 of j), (1, 2), (2, 1), (2, 2) passes, the first one
// that passes giving the distance.
struct Edistlinks {
  const Multiseq *database, *query;
  const ArrayStorematch *matches;
  Uint erate;

  bool linked(Uint i, Uint j, Matchedge *edge) const {
    const Storematch *mi = matches->records + i, *mj = matches->records + j;
    const Instanceposition ofi[2] = {instanceof(database, mi, i, 1),
                                     instanceof(database, mi, i, 2)};
    const Instanceposition ofj[2] = {instanceof(database, mj, j, 1),
                                     instanceof(database, mj, j, 2)};
    const Uint m =
        std::min(std::min(mi->length1, mi->length2), std::min(mj->length1, mj->length2));
    const Uint maxdist = (Uint)((double)m * (double)erate / 100.0);
    for (const auto &[a, b] : {std::pair<int, int>{0, 0}, {0, 1}, {1, 0}, {1, 1}}) {
      Uint distance;
      if (similarinstances(database, query, ofi[a], ofj[b], maxdist, &distance)) {
        *edge = Matchedge{i, j, m, 0.0, distance};
        return true;
      }
    }
    return false;
  }
  static void label(FILE *fp, const Matchedge *edge) {
    fprintf(fp, "edit distance %lu (error rate %.2f%%)\n", edge->distance,
            edge->value == 0 ? 0.0 : 100.0 * (double)edge->distance / (double)edge->value);
  }

  // A pair within one cluster already is not compared.
  void linkall(Clusterset *set) const {
    for (Uint i = 0; i < matches->count; i++) {
      for (Uint j = i + 1; j < matches->count; j++) {
        Matchedge edge;
        if (!inonecluster(set, i, j) && linked(i, j, &edge)) {
          linkelements(set, i, j);
        }
      }
    }
  }

  // A cluster's links are found again from its members.
  static constexpr Uint itemspermatch = 1;
  void additems(Uint match, Uint *items, Uint *count) const { items[(*count)++] = match; }

  // The links among the members of one cluster, last found first. Sorts the members.
  template <typename Visit>
  Sint eachlink(Uint *members, Uint count, Visit visit) const {
    std::sort(members, members + count, [](Uint a, Uint b) { return a > b; });
    for (Uint a = 0; a < count; a++) {
      for (Uint b = 0; b < a; b++) {
        Matchedge edge;
        if (linked(members[a], members[b], &edge) && visit(edge) != 0) {
          return -1;
        }
      }
    }
    return 0;
  }
};

// ---- the back end

template <typename Links>
struct Clusterwriter {
  const Multiseq *database, *query;
  const Alphabet *alpha;
  const ArrayStorematch *matches;
  const Links *links;
  const char *argstext;
  char outprefix[TOLVEXPATHMAX];
  char filename[TOLVEXPATHMAX + 1];
  FILE *clusterfile;
  Uint *items;  // what finds the links of the cluster being written (Links::additems)
  Uint numofitems;
};

template <typename Links>
Sint openclusterfile(void *info, Uint number, Uint size) {
  Clusterwriter<Links> *writer = static_cast<Clusterwriter<Links> *>(info);
  printf("# create cluster %lu of size %lu\n", number, size);
  writer->numofitems = 0;
  const int needed = snprintf(writer->filename, sizeof writer->filename, "%s.%lu.%lu.match",
                              writer->outprefix, size, number);
  if (needed < 0 || (Uint)needed > TOLVEXPATHMAX) {
    ERRORMSG("name of cluster file with a prefix of %lu characters is longer than %lu "
             "characters",
             (Uint)strlen(writer->outprefix), TOLVEXPATHMAX);
    return -1;
  }
  writer->clusterfile = CREATEFILEHANDLE(writer->filename, "wb");
  if (writer->clusterfile == nullptr) {
    return -1;
  }
  if (fprintf(writer->clusterfile, "%s%s\n", "# args=",
              writer->argstext != nullptr ? writer->argstext : "") < 0) {
    reportwritefailure(writer->clusterfile, errno);
    return -1;
  }
  return 0;
}

template <typename Links>
Sint showclustermember(void *info, Uint matchnumber) {
  static const Showdescinfo nodescription = {0, 0, 0, 0, 0};
  static const Fieldwidths widths = {5, 6, 6, 3, 3};
  Clusterwriter<Links> *writer = static_cast<Clusterwriter<Links> *>(info);
  const Storematch *match = writer->matches->records + matchnumber;
  writer->links->additems(matchnumber, writer->items, &writer->numofitems);
  fprintf(writer->clusterfile, "# id %lu\n", match->idnumber);
  return echomatch(writer->clusterfile, 0, &nodescription, 0, &widths, writer->database,
                   writer->query, writer->alpha, match) != 0
             ? -1
             : 0;
}

// The links of the cluster, then the file is closed.
template <typename Links>
Sint closeclusterfile(void *info, Uint) {
  Clusterwriter<Links> *writer = static_cast<Clusterwriter<Links> *>(info);
  FILE *fp = writer->clusterfile;
  const Storematch *records = writer->matches->records;
  if (writer->links->eachlink(writer->items, writer->numofitems, [fp, records](
                                                                      const Matchedge &edge) {
        fprintf(fp, "# linked %lu ", records[edge.match1].idnumber);
        fprintf(fp, "and %lu with ", records[edge.match2].idnumber);
        Links::label(fp, &edge);
        return checkwrittenstream(fp);
      }) != 0) {
    return -1;
  }
  const int rval = DELETEFILEHANDLE(writer->clusterfile);
  writer->clusterfile = nullptr;
  return rval;
}

// Single linkage of the links over the matches and the cluster files. 0; -1 the prefix is too
// long; -2 a cluster file could not be named, opened, written or closed.
template <typename Links>
Sint clustermatches(const Multiseq *database, const Alphabet *alpha, const Multiseq *query,
                    const ArrayStorematch *matches, const Links &links, const char *prefix,
                    const char *argstext) {
  Clusterwriter<Links> writer;
  // The prefix itself would not fit a message, so the refusal names its length.
  const Uint prefixlength = strlen(prefix);
  if (prefixlength >= sizeof writer.outprefix) {
    ERRORMSG("output prefix of %lu characters is too long, maximum length is %lu", prefixlength,
             (Uint)sizeof writer.outprefix - 1);
    return -1;
  }
  memcpy(writer.outprefix, prefix, prefixlength + 1);
  writer.database = database;
  writer.query = query;
  writer.alpha = alpha;
  writer.matches = matches;
  writer.links = &links;
  writer.argstext = argstext;
  writer.clusterfile = nullptr;
  const Uint n = matches->count;
  writer.items = ALLOCSPACE(nullptr, Uint, Links::itemspermatch * n);
  writer.numofitems = 0;
  Clusterset set;
  initclusterset(&set, n);
  printf("# cluster %lu matches\n", n);
  links.linkall(&set);
  Sint rval = 0;
  if (iterateclusters(&set, 0, n, &writer, openclusterfile<Links>, &writer,
                      showclustermember<Links>, &writer, closeclusterfile<Links>, nullptr,
                      nullptr) != 0) {
    if (writer.clusterfile != nullptr) {
      char message[1024];
      strncpy(message, errormessagebuffer(), sizeof message - 1);
      message[sizeof message - 1] = '\0';
      DELETEFILEHANDLE(writer.clusterfile);
      ERRORMSG("%s", message);
    }
    rval = -2;
  }
  freeclusterset(&set);
  FREESPACE(writer.items);
  return rval;
}

template <typename Criterion>
Sint clusterbyposition(const Multiseq *database, const Alphabet *alpha, const Multiseq *query,
                       const ArrayStorematch *matches, const char *prefix,
                       const char *argstext, Criterion criterion) {
  Sortedinstances sorted;
  initsortedinstances(&sorted, database, matches);
  const Positionlinks<Criterion> links{&sorted, criterion};
  const Sint rval =
      clustermatches(database, alpha, query, matches, links, prefix, argstext);
  freesortedinstances(&sorted);
  return rval;
}

}  // namespace

Sint clusterbygapsize(const Multiseq *database, const Alphabet *alpha, const Multiseq *query,
                      const ArrayStorematch *matches, const char *prefix, const char *argstext,
                      Uint gapsize) {
  return clusterbyposition(database, alpha, query, matches, prefix, argstext,
                           Gapcriterion{gapsize});
}

Sint clusterbyoverlap(const Multiseq *database, const Alphabet *alpha, const Multiseq *query,
                      const ArrayStorematch *matches, const char *prefix, const char *argstext,
                      Uint overlap) {
  return clusterbyposition(database, alpha, query, matches, prefix, argstext,
                           Overlapcriterion{overlap});
}

Sint clusterbyedist(const Multiseq *database, const Alphabet *alpha, const Multiseq *query,
                    const ArrayStorematch *matches, const char *prefix, const char *argstext,
                    Uint erate) {
  const Edistlinks links{database, query, matches, erate};
  return clustermatches(database, alpha, query, matches, links, prefix, argstext);
}

Sint clusterallmatches(const Clustercallinfo *clustercallinfo, const Multiseq *database,
                       const Alphabet *alpha, const Multiseq *query,
                       const ArrayStorematch *matches, const char *argstext) {
  const char *prefix = clustercallinfo->outprefix != nullptr ? clustercallinfo->outprefix : "";
  switch (clustercallinfo->kind) {
    case CLUSTERERATE:
      return clusterbyedist(database, alpha, query, matches, prefix, argstext,
                            clustercallinfo->erate) == 0
                 ? 0
                 : -1;
    case CLUSTERGAPSIZE:
      return clusterbygapsize(database, alpha, query, matches, prefix, argstext,
                              clustercallinfo->gapsize) == 0
                 ? 0
                 : -2;
    case CLUSTEROVERLAP:
      return clusterbyoverlap(database, alpha, query, matches, prefix, argstext,
                              clustercallinfo->overlap) == 0
                 ? 0
                 : -3;
    default:
      ERRORMSG("unknown tolvexgrouptype");
      return -3;
  }
}
