// Cluster sets: single linkage against a union-find reference on random links, the payload
// slices, the visits with size filters and representatives, singlets and the statistics.
#include "search_testutil.h"

#include <map>
#include <numeric>

#include "cluster.h"

using searchtest::Randomsource;

namespace {

// Union-find with path compression: the reference partition.
struct Unionfind {
  // Every element starts as its own root, so each class holds one element until unite joins it to
  // another.
  explicit Unionfind(Uint n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
  Uint find(Uint x) {
    while (parent[x] != x) {
      // Each step points x at its grandparent before moving up, so later finds on the same chain
      // take fewer steps.
      parent[x] = parent[parent[x]];
      x = parent[x];
    }
    return x;
  }
  // The root of a is hung under the root of b with no rank, so chains can grow, and find shortens
  // them. When a and b already share a root, the root is set to itself and nothing changes.
  void unite(Uint a, Uint b) { parent[find(a)] = find(b); }
  std::vector<Uint> parent;
};

// What a full visit of a set saw: per visited cluster its number, elements and payloads.
struct Visited {
  // The number and size come from the start callback. The element and payload lists are filled by
  // the callbacks that follow it.
  Uint number = 0, size = 0;
  std::vector<Uint> elements, payloads;
  // Set only by visitend, so a cluster with ended still false was started but never closed.
  bool ended = false;
};
struct Visit {
  std::vector<Visited> clusters;
  // A cluster number at which the matching callback returns 1. The default -1 matches none of the
  // small cluster numbers these sets reach.
  Sint failstart = -1, failelement = -1, failedge = -1, failend = -1;  // number that fails
};

Sint visitstart(void *info, Uint number, Uint size) {
  Visit *visit = static_cast<Visit *>(info);
  // A new record is opened here, and the element, edge and end callbacks write to back(), so they
  // rely on the start callback having run first for each cluster.
  visit->clusters.push_back(Visited{number, size, {}, {}, false});
  return (Sint)number == visit->failstart ? 1 : 0;
}
Sint visitelement(void *info, Uint element) {
  Visit *visit = static_cast<Visit *>(info);
  visit->clusters.back().elements.push_back(element);
  return (Sint)visit->clusters.back().number == visit->failelement ? 1 : 0;
}
Sint visitedge(void *info, void *edgeinfo, Uint payload) {
  Visit *visit = static_cast<Visit *>(info);
  // The edge callback receives the last info argument given to iterateclusters as edgeinfo.
  // visitall passes the visit there too, so the two pointers must agree.
  EXPECT_EQ(edgeinfo, (void *)visit);
  visit->clusters.back().payloads.push_back(payload);
  return (Sint)visit->clusters.back().number == visit->failedge ? 1 : 0;
}
Sint visitend(void *info, Uint number) {
  Visit *visit = static_cast<Visit *>(info);
  visit->clusters.back().ended = true;
  return (Sint)number == visit->failend ? 1 : 0;
}

// The defaults 0 and the largest Uint let every cluster size through. The info and callback pairs
// go in the order start, element, end, edge, and a full visit must return 0.
Visit visitall(const Clusterset *set, Uint minsize = 0, Uint maxsize = ~Uint(0)) {
  Visit visit;
  EXPECT_EQ(iterateclusters(set, minsize, maxsize, &visit, visitstart, &visit, visitelement,
                            &visit, visitend, &visit, visitedge),
            0);
  return visit;
}

Sint collectsinglet(void *info, Uint element, Uint n) {
  static_cast<std::vector<Uint> *>(info)->push_back(element);
  // Every singlet reported must be an element below the n passed along with it.
  EXPECT_GT(n, element);
  return 0;
}

TEST(ReportCluster, SingleLinkageMatchesUnionFind) {
  Randomsource rand(17);
  for (int round = 0; round < 60; round++) {
    // The first 30 rounds use at most 21 elements, so small partitions are checked in detail, and
    // later rounds use up to 301.
    const Uint n = 2 + rand.next(round < 30 ? 20 : 300);
    // Links may be zero, and then every element must come out as a singlet.
    const Uint links = rand.next(n * 2);
    Clusterset set;
    initclusterset(&set, n);
    Unionfind reference(n);
    std::vector<std::pair<Uint, Uint>> linked;
    for (Uint l = 0; l < links; l++) {
      const Uint a = rand.next(n);
      Uint b = rand.next(n - 1);
      // b is drawn from n - 1 values, and those at or above a move up by one, so b never equals a.
      // For example, with n = 5 and a = 2 the draws 0, 1, 2, 3 become 0, 1, 3, 4.
      b += b >= a ? 1 : 0;
      linkelements(&set, a, b);
      reference.unite(a, b);
      linked.emplace_back(a, b);
    }
    // Every link counts as an edge, including one between elements that are already in the same
    // cluster.
    EXPECT_EQ(set.numofedges, links);
    for (Uint l = 0; l < links; l++) {
      // Each edge's payload is the index of its link, so the checks below can map a payload back
      // to linked[p].
      ASSERT_EQ(addclusteredge(&set, linked[l].first, linked[l].second, l), 0)
          << errormessagebuffer();
    }
    // The reference partition: classes with more than one element, and the linked elements.
    std::map<Uint, std::vector<Uint>> classes;
    for (Uint e = 0; e < n; e++) {
      // The map is ordered by root. A singlet is its own root, so singlets are collected in
      // ascending order, the order iteratesinglets is expected to give.
      classes[reference.find(e)].push_back(e);
    }
    std::set<std::vector<Uint>> expected;
    std::vector<Uint> singlets;
    for (auto &[root, members] : classes) {
      if (members.size() > 1) {
        expected.insert(members);
      } else {
        singlets.push_back(members[0]);
      }
    }
    Visit visit = visitall(&set);
    std::set<std::vector<Uint>> got;
    std::vector<Uint> allpayloads;
    Uint number = 0;
    for (Visited &cluster : visit.clusters) {
      // A full visit numbers the clusters consecutively from 0.
      EXPECT_EQ(cluster.number, number++);
      EXPECT_EQ(cluster.size, cluster.elements.size());
      EXPECT_TRUE(cluster.ended);
      // Each payload belongs to a link inside the cluster, in the reverse order of addition.
      EXPECT_TRUE(std::is_sorted(cluster.payloads.rbegin(), cluster.payloads.rend()));
      for (Uint p : cluster.payloads) {
        // Only the first end of a link is checked. The other end is in the same class by
        // construction.
        EXPECT_NE(std::find(cluster.elements.begin(), cluster.elements.end(), linked[p].first),
                  cluster.elements.end());
        allpayloads.push_back(p);
      }
      std::vector<Uint> sorted = cluster.elements;
      std::sort(sorted.begin(), sorted.end());
      // Elements are sorted so the comparison with the reference ignores the order of the visit.
      got.insert(sorted);
    }
    EXPECT_EQ(got, expected) << "round " << round;
    std::sort(allpayloads.begin(), allpayloads.end());
    std::vector<Uint> everylink(links);
    std::iota(everylink.begin(), everylink.end(), 0);
    // After sorting, the payloads must be exactly 0 to links - 1, so each edge appears in exactly
    // one cluster.
    EXPECT_EQ(allpayloads, everylink);
    std::vector<Uint> seensinglets;
    EXPECT_EQ(iteratesinglets(&set, &seensinglets, collectsinglet), 0);
    EXPECT_EQ(seensinglets, singlets);
    for (Uint e = 0; e < n; e++) {
      EXPECT_EQ(issinglet(&set, e),
                std::find(singlets.begin(), singlets.end(), e) != singlets.end());
    }
    // Two elements share a cluster when the reference joins them, a singlet shares none.
    for (Uint a = 0; a < n; a += 1 + n / 20) {
      for (Uint b = 0; b < n; b++) {
        const bool single = std::find(singlets.begin(), singlets.end(), a) != singlets.end();
        // A singlet is in no cluster, not even with itself, so inonecluster(a, a) is false for a
        // singlet and true for a clustered element.
        EXPECT_EQ(inonecluster(&set, a, b), !single && reference.find(a) == reference.find(b))
            << a << " " << b;
      }
    }
    freeclusterset(&set);
  }
  // After every set is freed, no space may remain allocated.
  EXPECT_EQ(getspacecurrent(), 0u);
}

TEST(ReportCluster, StatisticsAndMergeOrder) {
  Clusterset set;
  initclusterset(&set, 5);
  linkelements(&set, 0, 1);
  linkelements(&set, 2, 3);
  linkelements(&set, 1, 2);  // equal sizes: the cluster of 0 joins the cluster of 2
  testing::internal::CaptureStdout();
  // The percentages use all elements as the base: 4 of 5 is 80.00% and 1 of 5 is 20.00%.
  showclusterstatistics(&set);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "# 1 cluster\n"
            "# 4 elements out of 5 (80.00%) are in clusters\n"
            "# 1 elements out of 5 (20.00%) are singlets\n"
            "# 1 cluster of size 4\n");
  Visit visit = visitall(&set);
  ASSERT_EQ(visit.clusters.size(), 1u);
  EXPECT_EQ(visit.clusters[0].number, 0u);
  // The absorbing cluster {2, 3} lists its members first, then the joined members 0 and 1.
  EXPECT_EQ(visit.clusters[0].elements, (std::vector<Uint>{2, 3, 0, 1}));
  // The merged cluster lives at index 1, the one created by linking 2 and 3, and holds the three
  // links made so far as edges.
  EXPECT_EQ(set.clusters[1].edges, 3u);
  // A link inside one cluster adds an edge, no member.
  linkelements(&set, 3, 0);
  EXPECT_EQ(set.numofedges, 4u);
  EXPECT_EQ(set.clusters[1].size, 4u);
  EXPECT_EQ(set.clusters[1].edges, 4u);
  // Edges must lie in one cluster.
  EXPECT_EQ(addclusteredge(&set, 0, 4, 7), -1);
  EXPECT_STREQ(errormessagebuffer(), "elem 0 and 4 do not belong to the same cluster");
  // The cluster has four edges, so four payloads fill it, and the fifth is refused with -2.
  for (Uint p = 0; p < 4; p++) {
    EXPECT_EQ(addclusteredge(&set, 0, 1, p), 0);
  }
  EXPECT_EQ(addclusteredge(&set, 0, 1, 9), -2);
  EXPECT_STREQ(errormessagebuffer(), "no edge left for elem 0 and 1");
  freeclusterset(&set);
  // Freeing resets the counts as well as releasing the space.
  EXPECT_EQ(set.numofelements, 0u);
  EXPECT_EQ(set.numofedges, 0u);
}

TEST(ReportCluster, NumbersSkipMergedAndFilteredClusters) {
  Clusterset set;
  initclusterset(&set, 10);
  linkelements(&set, 0, 1);  // cluster 0
  linkelements(&set, 2, 3);  // cluster 1
  linkelements(&set, 4, 5);  // cluster 2
  // Linking the singlet 6 to 4 adds it to cluster 2, making a cluster of three elements.
  linkelements(&set, 6, 4);  // cluster 2 grows to 3
  // Both clusters have size 2, so as in the previous test the cluster of the first argument joins
  // the other.
  linkelements(&set, 1, 3);  // cluster 0 merges into 1
  Visit visit = visitall(&set);
  ASSERT_EQ(visit.clusters.size(), 2u);
  EXPECT_EQ(visit.clusters[0].elements, (std::vector<Uint>{2, 3, 0, 1}));
  // With cluster 0 gone, the former cluster 2 is numbered 1. Numbers count only the clusters that
  // still exist.
  EXPECT_EQ(visit.clusters[1].number, 1u);
  EXPECT_EQ(visit.clusters[1].elements, (std::vector<Uint>{4, 5, 6}));
  // Size filter: the cluster of size 4 is left out but keeps its number.
  Visit filtered = visitall(&set, 3, 3);
  ASSERT_EQ(filtered.clusters.size(), 1u);
  EXPECT_EQ(filtered.clusters[0].number, 1u);
  testing::internal::CaptureStdout();
  showclusterstatistics(&set);
  // The size lines come in ascending order of size.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "# 2 clusters\n"
            "# 7 elements out of 10 (70.00%) are in clusters\n"
            "# 3 elements out of 10 (30.00%) are singlets\n"
            "# 1 cluster of size 3\n"
            "# 1 cluster of size 4\n");
  freeclusterset(&set);
}

TEST(ReportCluster, VisitFailuresHaveTheirCodes) {
  Clusterset set;
  initclusterset(&set, 4);
  linkelements(&set, 0, 1);
  addclusteredge(&set, 0, 1, 0);
  // Each case names the Visit field that makes one callback return 1, with the code
  // iterateclusters must then return.
  const struct {
    Sint Visit::*field;
    Sint code;
  } cases[] = {{&Visit::failstart, -1}, {&Visit::failelement, -3}, {&Visit::failedge, -2},
               {&Visit::failend, -4}};
  for (const auto &c : cases) {
    Visit visit;
    // The only cluster is number 0, so a value of 0 makes the chosen callback report failure on
    // its first call.
    visit.*c.field = 0;
    EXPECT_EQ(iterateclusters(&set, 0, 10, &visit, visitstart, &visit, visitelement, &visit,
                              visitend, &visit, visitedge),
              c.code);
  }
  freeclusterset(&set);
}

// Representatives: the longest element by a table of lengths, the first of equal ones.
Sint longer(void *info, Uint representative, Uint element) {
  const std::vector<Uint> &lengths = *static_cast<std::vector<Uint> *>(info);
  // Returns -1 only when the element is strictly longer. With lengths 50, 80, 80 for elements 0,
  // 3, 5, the representative is 3, and the tie with 5 leaves it in place.
  return lengths[element] > lengths[representative] ? -1 : 0;
}
// Always returns -2, which iterateclusterrepresentatives must turn into its own code -1.
Sint failingcompare(void *, Uint, Uint) { return -2; }

TEST(ReportCluster, Representatives) {
  Clusterset set;
  initclusterset(&set, 6);
  linkelements(&set, 0, 3);
  linkelements(&set, 3, 5);
  linkelements(&set, 1, 2);
  std::vector<Uint> lengths = {50, 10, 10, 80, 1, 80};
  Visit visit;
  // No edge callback is needed, and each cluster reports exactly one element, its representative.
  EXPECT_EQ(iterateclusterrepresentatives(&set, 0, 10, &visit, visitstart, &lengths, longer,
                                          &visit, visitelement, &visit, visitend, nullptr,
                                          nullptr),
            0);
  ASSERT_EQ(visit.clusters.size(), 2u);
  EXPECT_EQ(visit.clusters[0].elements, (std::vector<Uint>{3}));
  // Elements 1 and 2 have equal lengths, so the tie keeps 1.
  EXPECT_EQ(visit.clusters[1].elements, (std::vector<Uint>{1}));
  Visit failed;
  EXPECT_EQ(iterateclusterrepresentatives(&set, 0, 10, &failed, visitstart, nullptr,
                                          failingcompare, &failed, visitelement, &failed,
                                          visitend, nullptr, nullptr),
            -1);
  freeclusterset(&set);
}

TEST(ReportClusterDeath, ReferenceBeyondTheElements) {
  Clusterset set;
  initclusterset(&set, 3);
  // An element index equal to the set size is out of range. The process exits with code 1, and the
  // brackets are escaped because the expected message is a regular expression.
  EXPECT_EXIT(issinglet(&set, 3), testing::ExitedWithCode(1),
              "reference to element 3 when clustering elements \\[0,2\\]\n");
  freeclusterset(&set);
}

}  // namespace
