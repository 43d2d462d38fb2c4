// Single-linkage cluster sets with edge payloads, visits of clusters and singlets, statistics.
//
// Every cluster keeps its elements as a list, and a merge relabels and appends the list of the
// smaller cluster (union by size): every element changes its cluster O(log n) times, so n
// elements and m links take O(n log n + m). Payloads are placed into one array in per-cluster
// slices, which needs no allocation per cluster.
#include <cstdlib>

#include "bittable.h"
#include "cluster.h"

// Every element starts as a singlet with its bit cleared. The element array has at least one slot,
// and its entries are filled only when an element is linked.
void initclusterset(Clusterset *set, Uint numofelements) {
  set->numofelements = numofelements;
  set->elements = ALLOCSPACE(nullptr, Clusterelement, numofelements == 0 ? 1 : numofelements);
  const Uint words = bittablewords(numofelements);
  set->inclusterbits = ALLOCSPACE(nullptr, Uint, words);
  for (Uint i = 0; i < words; i++) {
    set->inclusterbits[i] = 0;
  }
  set->clusters = nullptr;
  set->numofclusters = 0;
  set->allocatedclusters = 0;
  set->edgepayloads = nullptr;
  set->numofedges = 0;
}

namespace {

// Appends element to the list of cluster c.
void appendelement(Clusterset *set, Uint c, Uint element) {
  Clusterinfo *cluster = set->clusters + c;
  // The value numofelements serves as the end of every element list.
  set->elements[cluster->last].next = element;
  set->elements[element].cluster = c;
  set->elements[element].next = set->numofelements;
  cluster->last = element;
  cluster->size++;
  // The appended element came from one link, so the cluster's link count rises by one.
  cluster->edges++;
  setbittable(set->inclusterbits, element);
}

// Moves every element of cluster from to the end of cluster to.
void mergeclusters(Clusterset *set, Uint from, Uint to) {
  // Relabelling walks only the source list, which is the smaller one when called from
  // linkelements.
  Clusterinfo *source = set->clusters + from, *target = set->clusters + to;
  for (Uint e = source->first; e != set->numofelements; e = set->elements[e].next) {
    set->elements[e].cluster = to;
  }
  set->elements[target->last].next = source->first;
  target->last = source->last;
  target->size += source->size;
  // The link that caused the merge is counted on top of the links of both clusters.
  target->edges += source->edges + 1;
  // The emptied entry stays in the array, so other cluster numbers do not change; visits and slice
  // layout treat it as empty because its size is 0.
  source->size = 0;
  source->edges = 0;
  source->first = set->numofelements;
}

}  // namespace

// numofedges counts every call, including links between elements already in the same cluster; that
// total sizes the payload array.
Sint linkelements(Clusterset *set, Uint a, Uint b) {
  set->numofedges++;
  const bool ina = isbittableset(set->inclusterbits, a),
             inb = isbittableset(set->inclusterbits, b);
  if (ina && inb) {
    const Uint ca = set->elements[a].cluster, cb = set->elements[b].cluster;
    if (ca == cb) {
      set->clusters[ca].edges++;
    } else if (set->clusters[ca].size > set->clusters[cb].size) {
      mergeclusters(set, cb, ca);
    } else {
      mergeclusters(set, ca, cb);
    }
  } else if (ina) {
    appendelement(set, set->elements[a].cluster, b);
  } else if (inb) {
    appendelement(set, set->elements[b].cluster, a);
  } else {
    if (set->numofclusters == set->allocatedclusters) {
      set->allocatedclusters += 128;
      set->clusters = ALLOCSPACE(set->clusters, Clusterinfo, set->allocatedclusters);
    }
    const Uint c = set->numofclusters++;
    // A new cluster holding a then b: size 2 and one link.
    set->clusters[c] = Clusterinfo{a, b, 2, 1};
    set->elements[a] = Clusterelement{c, b};
    set->elements[b] = Clusterelement{c, set->numofelements};
    setbittable(set->inclusterbits, a);
    setbittable(set->inclusterbits, b);
  }
  return 0;
}

bool inonecluster(const Clusterset *set, Uint a, Uint b) {
  // The bits are tested first because an element's cluster field is only set once it has been
  // linked.
  return isbittableset(set->inclusterbits, a) && isbittableset(set->inclusterbits, b) &&
         set->elements[a].cluster == set->elements[b].cluster;
}

Sint addclusteredge(Clusterset *set, Uint a, Uint b, Uint payload) {
  if (!inonecluster(set, a, b)) {
    ERRORMSG("elem %lu and %lu do not belong to the same cluster", a, b);
    return -1;
  }
  // On the first payload, per-cluster link counts become running totals, each marking the end of
  // that cluster's slice; payloads then fill each slice downward. Counts 3 and 2 give ends 3 and
  // 5: cluster 0 fills slots 2, 1, 0 and cluster 1 fills 4, 3. Once all payloads are in, edges
  // holds the start of each slice. The slices are sized from the links made before this first
  // call.
  if (set->edgepayloads == nullptr) {
    set->edgepayloads = ALLOCSPACE(nullptr, Uint, set->numofedges == 0 ? 1 : set->numofedges);
    Uint sum = 0;
    for (Uint c = 0; c < set->numofclusters; c++) {
      sum += set->clusters[c].edges;
      set->clusters[c].edges = sum;
    }
  }
  Clusterinfo *cluster = set->clusters + set->elements[a].cluster;
  // A count of 0 leaves no slot below it in the array.
  if (cluster->edges == 0) {
    ERRORMSG("no edge left for elem %lu and %lu", a, b);
    return -2;
  }
  cluster->edges--;
  set->edgepayloads[cluster->edges] = payload;
  return 0;
}

namespace {

// The end of the payload slice of cluster c: the start of the next cluster's slice.
Uint sliceend(const Clusterset *set, Uint c) {
  // Valid once every payload has been placed, because the next cluster's edges then marks the
  // start of its own slice.
  return c + 1 < set->numofclusters ? set->clusters[c + 1].edges : set->numofedges;
}

// The visit of iterateclusters and iterateclusterrepresentatives; compare or representative
// functions given select the second form.
Sint visitclusters(const Clusterset *set, Uint minsize, Uint maxsize, void *startinfo,
                   Clusterstartfunction startfunction, bool representatives, void *compareinfo,
                   Clustercomparefunction comparefunction, void *eleminfo,
                   Clusterelementfunction elementfunction, void *endinfo,
                   Clusterendfunction endfunction, void *edgeinfo,
                   Clusteredgefunction edgefunction) {
  // number counts every non-empty cluster, including those outside the size range, so numbers stay
  // the same for any minsize and maxsize.
  Uint number = 0;
  for (Uint c = 0; c < set->numofclusters; c++) {
    const Clusterinfo *cluster = set->clusters + c;
    if (cluster->size == 0) {
      continue;
    }
    if (cluster->size >= minsize && cluster->size <= maxsize) {
      if (startfunction != nullptr && startfunction(startinfo, number, cluster->size) != 0) {
        return -1;
      }
      if (representatives) {
        Uint representative = cluster->first;
        // The representative starts as the first element. A compare result of -1 makes e the new
        // representative, -2 aborts the visit, and any other value keeps the current one.
        if (comparefunction != nullptr) {
          for (Uint e = set->elements[representative].next; e != set->numofelements;
               e = set->elements[e].next) {
            const Sint cmp = comparefunction(compareinfo, representative, e);
            if (cmp == -2) {
              return -1;
            }
            if (cmp == -1) {
              representative = e;
            }
          }
        }
        if (elementfunction != nullptr && elementfunction(eleminfo, representative) != 0) {
          return -3;
        }
      } else if (elementfunction != nullptr) {
        for (Uint e = cluster->first; e != set->numofelements; e = set->elements[e].next) {
          if (elementfunction(eleminfo, e) != 0) {
            return -3;
          }
        }
      }
      // Edges are visited only after payloads exist, over the slice from the cluster's current
      // edges up to the slice end; the edge function also receives eleminfo.
      if (edgefunction != nullptr && set->edgepayloads != nullptr) {
        for (Uint p = cluster->edges; p < sliceend(set, c); p++) {
          if (edgefunction(eleminfo, edgeinfo, set->edgepayloads[p]) != 0) {
            return -2;
          }
        }
      }
      if (endfunction != nullptr && endfunction(endinfo, number) != 0) {
        return -4;
      }
    }
    number++;
  }
  return 0;
}

}  // namespace

Sint iterateclusters(const Clusterset *set, Uint minsize, Uint maxsize, void *startinfo,
                     Clusterstartfunction startfunction, void *eleminfo,
                     Clusterelementfunction elementfunction, void *endinfo,
                     Clusterendfunction endfunction, void *edgeinfo,
                     Clusteredgefunction edgefunction) {
  return visitclusters(set, minsize, maxsize, startinfo, startfunction, false, nullptr, nullptr,
                       eleminfo, elementfunction, endinfo, endfunction, edgeinfo, edgefunction);
}

Sint iterateclusterrepresentatives(const Clusterset *set, Uint minsize, Uint maxsize,
                                   void *startinfo, Clusterstartfunction startfunction,
                                   void *compareinfo, Clustercomparefunction comparefunction,
                                   void *representativeinfo,
                                   Clusterelementfunction representativefunction,
                                   void *endinfo, Clusterendfunction endfunction, void *edgeinfo,
                                   Clusteredgefunction edgefunction) {
  return visitclusters(set, minsize, maxsize, startinfo, startfunction, true, compareinfo,
                       comparefunction, representativeinfo, representativefunction, endinfo,
                       endfunction, edgeinfo, edgefunction);
}

// Reports every element that was never linked, passing numofelements along.
Sint iteratesinglets(const Clusterset *set, void *info, Clustersingletfunction function) {
  for (Uint e = 0; e < set->numofelements; e++) {
    if (!isbittableset(set->inclusterbits, e) && function(info, e, set->numofelements) != 0) {
      return -1;
    }
  }
  return 0;
}

// An element out of range ends the process instead of returning an error.
bool issinglet(const Clusterset *set, Uint element) {
  if (element >= set->numofelements) {
    fprintf(stderr, "reference to element %lu when clustering elements [0,%lu]\n", element,
            set->numofelements - 1);
    exit(EXIT_FAILURE);
  }
  return !isbittableset(set->inclusterbits, element);
}

void showclusterstatistics(const Clusterset *set) {
  // k counts the clusters of size 2 or more, e the elements held in clusters; emptied clusters add
  // nothing to either.
  Uint k = 0, e = 0, largest = 0;
  for (Uint c = 0; c < set->numofclusters; c++) {
    const Uint size = set->clusters[c].size;
    if (size >= 2) {
      k++;
    }
    e += size;
    largest = size > largest ? size : largest;
  }
  Uint *persize = ALLOCSPACE(nullptr, Uint, largest + 32);
  for (Uint s = 0; s < largest + 32; s++) {
    persize[s] = 0;
  }
  for (Uint c = 0; c < set->numofclusters; c++) {
    // Emptied clusters are counted in persize[0], which is never printed.
    persize[set->clusters[c].size]++;
  }
  const Uint n = set->numofelements;
  // total avoids a division by zero for an empty set.
  const double total = n == 0 ? 1.0 : (double)n;
  printf("# %lu cluster%s\n", k, k == 1 ? "" : "s");
  printf("# %lu elements out of %lu (%.2f%%) are in clusters\n", e, n, 100.0 * (double)e / total);
  printf("# %lu elements out of %lu (%.2f%%) are singlets\n", n - e, n,
         100.0 * (double)(n - e) / total);
  for (Uint s = 2; s <= largest; s++) {
    if (persize[s] > 0) {
      printf("# %lu cluster%s of size %lu\n", persize[s], persize[s] > 1 ? "s" : "", s);
    }
  }
  FREESPACE(persize);
}

void freeclusterset(Clusterset *set) {
  FREESPACE(set->elements);
  FREESPACE(set->clusters);
  FREESPACE(set->inclusterbits);
  FREESPACE(set->edgepayloads);
  set->numofclusters = 0;
  set->allocatedclusters = 0;
  set->numofelements = 0;
  set->numofedges = 0;
}
