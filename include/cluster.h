// Cluster sets: single linkage of the elements 0 .. n-1. Every link merges the clusters of its
// two elements (the smaller cluster is moved into the larger one); links can then be given a
// payload, and the clusters are visited with their elements and payloads, filtered by size.
// Elements never linked are the singlets.
//
// Contract:
//  - All arrays are accounted memory owned by the set; freeclusterset releases them.
//  - Cluster numbers of the visits count the clusters of nonzero size in table order from 0,
//    also those outside the size range of a visit.
//  - Payloads: every link made with linkelements must receive its payload with addclusteredge
//    before an iteration that visits edges; payloads of one cluster are visited in the reverse
//    order of their addition.
//  - A visiting function returns 0 to go on; a nonzero value stops the iteration with the code
//    given at the iteration. Any function may be NULL (not called).
#pragma once

#include "foundation.h"

struct Clusterelement {
  Uint cluster;  // number of the element's cluster (valid only when its bit is set)
  Uint next;     // next element of the cluster's list; numofelements ends the list
};

struct Clusterinfo {
  Uint first, last;  // first and last element of the list (first is numofelements once merged)
  Uint size;         // number of elements; 0 once merged into another cluster
  Uint edges;        // links inside; after addclusteredge the start of its payload slice
};

struct Clusterset {
  Clusterelement *elements;  // numofelements entries
  Clusterinfo *clusters;     // numofclusters used, allocatedclusters allocated (steps of 128)
  Uint numofclusters;
  Uint allocatedclusters;
  Uint *inclusterbits;       // bit i set: element i is in a cluster
  Uint *edgepayloads;        // numofedges payloads, allocated by the first addclusteredge
  Uint numofelements;
  Uint numofedges;           // every linkelements call counts, also links inside a cluster
};

typedef Sint (*Clusterstartfunction)(void *info, Uint clusternumber, Uint size);
typedef Sint (*Clusterelementfunction)(void *info, Uint element);
typedef Sint (*Clusteredgefunction)(void *info, void *edgeinfo, Uint payload);
typedef Sint (*Clusterendfunction)(void *info, Uint clusternumber);
// Returns -1 when element is to replace representative, -2 for a failure, else anything.
typedef Sint (*Clustercomparefunction)(void *info, Uint representative, Uint element);
typedef Sint (*Clustersingletfunction)(void *info, Uint element, Uint numofelements);

// A set of n elements, none in a cluster.
void initclusterset(Clusterset *set, Uint numofelements);
// Puts a and b (a != b, both < n) into one cluster. Returns 0.
Sint linkelements(Clusterset *set, Uint a, Uint b);
// Whether a and b (both < n) lie in one cluster: a link between them changes no membership.
bool inonecluster(const Clusterset *set, Uint a, Uint b);
// Records the payload of a link between a and b. 0; -1 with
// "elem %lu and %lu do not belong to the same cluster" when they lie in different clusters or
// not in a cluster; -2 with "no edge left for elem %lu and %lu" when no payload slot is left
// before the start of the payload array (more payloads than links).
Sint addclusteredge(Clusterset *set, Uint a, Uint b, Uint payload);
// Visits the clusters of size in [minsize, maxsize]: start(startinfo, number, size), each
// element(eleminfo, element) in list order, each edge(eleminfo, edgeinfo, payload), then
// end(endinfo, number). 0; -1 start, -3 element, -2 edge, -4 end returned nonzero.
Sint iterateclusters(const Clusterset *set, Uint minsize, Uint maxsize, void *startinfo,
                     Clusterstartfunction startfunction, void *eleminfo,
                     Clusterelementfunction elementfunction, void *endinfo,
                     Clusterendfunction endfunction, void *edgeinfo,
                     Clusteredgefunction edgefunction);
// As iterateclusters, but one representative per cluster: it starts as the first element and
// compare(compareinfo, representative, e) == -1 makes e the new one; then
// representative(representativeinfo, rep), edges as edge(representativeinfo, edgeinfo, payload),
// end. 0; -1 start or comparison failed (-2), -3 representative, -2 edge, -4 end.
Sint iterateclusterrepresentatives(const Clusterset *set, Uint minsize, Uint maxsize,
                                   void *startinfo, Clusterstartfunction startfunction,
                                   void *compareinfo, Clustercomparefunction comparefunction,
                                   void *representativeinfo,
                                   Clusterelementfunction representativefunction,
                                   void *endinfo, Clusterendfunction endfunction, void *edgeinfo,
                                   Clusteredgefunction edgefunction);
// Calls function(info, element, n) for each element in no cluster, ascending; -1 when it
// returns nonzero, else 0.
Sint iteratesinglets(const Clusterset *set, void *info, Clustersingletfunction function);
// Whether element is in no cluster. element >= n prints
// "reference to element %lu when clustering elements [0,%lu]\n" on stderr and exits 1.
bool issinglet(const Clusterset *set, Uint element);
// The statistics lines ("# %lu cluster%s", elements in clusters, singlets, clusters per size)
// on standard output.
void showclusterstatistics(const Clusterset *set);
// Releases the arrays; numofelements and numofedges become 0.
void freeclusterset(Clusterset *set);
