// Match clustering: the links of edit-distance clustering from bounded distances of every pair
// of matches, the links of gap-size and overlap clustering from the sorted instance positions,
// the dispatch of the three kinds, and the common back end that clusters the links and writes
// one file per cluster.
#include <algorithm>
#include <cstring>
#include <vector>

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

// The instances of all matches ordered by store and position; the comparison is a total order
// (match number and instance decide between equal positions).
std::vector<Instanceposition> sortedinstances(const Multiseq *database,
                                              const ArrayStorematch *matches) {
  std::vector<Instanceposition> instances;
  instances.reserve(2 * matches->count);
  for (Uint i = 0; i < matches->count; i++) {
    instances.push_back(instanceof(database, matches->records + i, i, 1));
    instances.push_back(instanceof(database, matches->records + i, i, 2));
  }
  std::sort(instances.begin(), instances.end(),
            [](const Instanceposition &a, const Instanceposition &b) {
              if (a.space != b.space) return a.space < b.space;
              if (a.position != b.position) return a.position < b.position;
              if (a.matchnumber != b.matchnumber) return a.matchnumber < b.matchnumber;
              return a.instance < b.instance;
            });
  return instances;
}

// The result of a clustering from the result of clustermatches.
Sint clusteringresult(Sint backend) {
  return backend == 0 ? 0 : backend == -1 ? -1 : -2;
}

void appendedge(std::vector<Matchedge> *edges, Uint match1, Uint match2, Uint value,
                double percentage) {
  edges->push_back(Matchedge{match1, match2, value, percentage, 0});
}

void showgapsizelabel(FILE *fp, const Matchedge *edge) {
  fprintf(fp, "gapsize %lu\n", edge->value);
}

void showoverlaplabel(FILE *fp, const Matchedge *edge) {
  fprintf(fp, "overlap percentage %.2f\n", edge->percentage);
}

// ---- the back end

struct Clusterwriter {
  const Multiseq *database, *query;
  const Alphabet *alpha;
  const ArrayStorematch *matches;
  const Matchedge *edges;
  const char *argstext;
  char outprefix[TOLVEXPATHMAX];
  char filename[TOLVEXPATHMAX + 1];
  FILE *clusterfile;
  Edgelabelfunction label;
};

Sint openclusterfile(void *info, Uint number, Uint size) {
  Clusterwriter *writer = static_cast<Clusterwriter *>(info);
  printf("# create cluster %lu of size %lu\n", number, size);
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
    ERRORMSG("cannot write file \"%s\"", messagename(writer->filename).text);
    return -1;
  }
  return 0;
}

Sint showclustermember(void *info, Uint matchnumber) {
  static const Showdescinfo nodescription = {0, 0, 0, 0, 0};
  static const Fieldwidths widths = {5, 6, 6, 3, 3};
  Clusterwriter *writer = static_cast<Clusterwriter *>(info);
  const Storematch *match = writer->matches->records + matchnumber;
  fprintf(writer->clusterfile, "# id %lu\n", match->idnumber);
  return echomatch(writer->clusterfile, 0, &nodescription, 0, &widths, writer->database,
                   writer->query, writer->alpha, match) != 0
             ? -1
             : 0;
}

Sint showclusteredge(void *info, void *, Uint edgenumber) {
  Clusterwriter *writer = static_cast<Clusterwriter *>(info);
  const Matchedge *edge = writer->edges + edgenumber;
  fprintf(writer->clusterfile, "# linked %lu ", writer->matches->records[edge->match1].idnumber);
  fprintf(writer->clusterfile, "and %lu with ", writer->matches->records[edge->match2].idnumber);
  writer->label(writer->clusterfile, edge);
  return ferror(writer->clusterfile) ? -1 : 0;
}

Sint closeclusterfile(void *info, Uint) {
  Clusterwriter *writer = static_cast<Clusterwriter *>(info);
  const int rval = DELETEFILEHANDLE(writer->clusterfile);
  writer->clusterfile = nullptr;
  return rval;
}

}  // namespace

Sint clustermatches(const Multiseq *database, const Alphabet *alpha, const Multiseq *query,
                    const ArrayStorematch *matches, const Matchedge *edges, Uint numofedges,
                    const char *prefix, const char *argstext, Edgelabelfunction label) {
  Clusterwriter writer;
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
  writer.edges = edges;
  writer.argstext = argstext;
  writer.clusterfile = nullptr;
  writer.label = label;
  const Uint n = matches->count;
  Clusterset set;
  initclusterset(&set, n);
  printf("# cluster %lu matches\n", n);
  for (Uint e = 0; e < numofedges; e++) {
    linkelements(&set, edges[e].match1, edges[e].match2);
  }
  for (Uint e = 0; e < numofedges; e++) {
    if (addclusteredge(&set, edges[e].match1, edges[e].match2, e) != 0) {
      freeclusterset(&set);
      return -2;
    }
  }
  Sint rval = 0;
  if (iterateclusters(&set, 0, n, &writer, openclusterfile, &writer, showclustermember, &writer,
                      closeclusterfile, nullptr, showclusteredge) != 0) {
    if (writer.clusterfile != nullptr) {
      char message[1024];
      strncpy(message, errormessagebuffer(), sizeof message - 1);
      message[sizeof message - 1] = '\0';
      DELETEFILEHANDLE(writer.clusterfile);
      ERRORMSG("%s", message);
    }
    rval = -3;
  }
  freeclusterset(&set);
  return rval;
}

Sint clusterbygapsize(const Multiseq *database, const Alphabet *alpha, const Multiseq *query,
                      const ArrayStorematch *matches, const char *prefix, const char *argstext,
                      Uint gapsize) {
  const std::vector<Instanceposition> sorted = sortedinstances(database, matches);
  std::vector<Matchedge> edges;
  // An instance that starts before the current one ends (they overlap) lies within every gap
  // size: it is linked with gap 0 and the scan goes on behind it.
  for (Uint k = 0; k + 1 < sorted.size(); k++) {
    const Uint end = sorted[k].position + sorted[k].length;
    for (Uint l = k + 1; l < sorted.size() && sorted[l].space == sorted[k].space; l++) {
      const Uint gap = sorted[l].position > end ? sorted[l].position - end : 0;
      if (gap > gapsize) {
        break;
      }
      if (sorted[l].matchnumber != sorted[k].matchnumber) {
        appendedge(&edges, sorted[k].matchnumber, sorted[l].matchnumber, gap, 0.0);
      }
    }
  }
  return clusteringresult(clustermatches(database, alpha, query, matches, edges.data(),
                                         edges.size(), prefix, argstext, showgapsizelabel));
}

Sint clusterbyoverlap(const Multiseq *database, const Alphabet *alpha, const Multiseq *query,
                      const ArrayStorematch *matches, const char *prefix, const char *argstext,
                      Uint overlap) {
  const std::vector<Instanceposition> sorted = sortedinstances(database, matches);
  std::vector<Matchedge> edges;
  for (Uint k = 0; k + 1 < sorted.size(); k++) {
    const Uint endk = sorted[k].position + sorted[k].length;
    for (Uint l = k + 1; l < sorted.size() && sorted[l].space == sorted[k].space &&
                         sorted[l].position <= endk;
         l++) {
      if (sorted[l].matchnumber == sorted[k].matchnumber) {
        continue;
      }
      // The overlap runs from the start of the later instance to the end of the earlier one,
      // relative to the longer of the two matches.
      const Uint common = endk - sorted[l].position;
      const Uint longer = std::max(sorted[k].length, sorted[l].length);
      const double percentage = longer == 0 ? 0.0 : 100.0 * (double)common / (double)longer;
      if (percentage >= (double)overlap) {
        appendedge(&edges, sorted[k].matchnumber, sorted[l].matchnumber, common,
                   percentage);
      }
    }
  }
  return clusteringresult(clustermatches(database, alpha, query, matches, edges.data(),
                                         edges.size(), prefix, argstext, showoverlaplabel));
}

namespace {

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

void showedistlabel(FILE *fp, const Matchedge *edge) {
  fprintf(fp, "edit distance %lu (error rate %.2f%%)\n", edge->distance,
          edge->value == 0 ? 0.0 : 100.0 * (double)edge->distance / (double)edge->value);
}

}  // namespace

Sint clusterbyedist(const Multiseq *database, const Alphabet *alpha, const Multiseq *query,
                    const ArrayStorematch *matches, const char *prefix, const char *argstext,
                    Uint erate) {
  std::vector<Matchedge> edges;
  for (Uint i = 0; i < matches->count; i++) {
    const Storematch *mi = matches->records + i;
    const Instanceposition ofi[2] = {instanceof(database, mi, i, 1),
                                     instanceof(database, mi, i, 2)};
    for (Uint j = i + 1; j < matches->count; j++) {
      const Storematch *mj = matches->records + j;
      const Instanceposition ofj[2] = {instanceof(database, mj, j, 1),
                                       instanceof(database, mj, j, 2)};
      const Uint m = std::min(std::min(mi->length1, mi->length2),
                              std::min(mj->length1, mj->length2));
      const Uint maxdist = (Uint)((double)m * (double)erate / 100.0);
      for (const auto &[a, b] : {std::pair<int, int>{0, 0}, {0, 1}, {1, 0}, {1, 1}}) {
        Uint distance;
        if (similarinstances(database, query, ofi[a], ofj[b], maxdist, &distance)) {
          edges.push_back(Matchedge{i, j, m, 0.0, distance});
          break;
        }
      }
    }
  }
  return clusteringresult(clustermatches(database, alpha, query, matches, edges.data(),
                                         edges.size(), prefix, argstext, showedistlabel));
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
