// The bottom-up lcp-interval walk against the lcp-intervals enumerated naively from the lcp
// values: every interval closes once, every row is a leaf of its deepest interval, every
// interval is a child of the smallest one around it, and children come before their parent.
#include "search_testutil.h"

#include "../../search/bottomupwalk.h"

using namespace searchtest;

namespace {

struct Interval {
  Uint lb, rb, depth;
  bool operator<(const Interval &other) const {
    return std::tie(lb, rb, depth) < std::tie(other.lb, other.rb, other.depth);
  }
  bool operator==(const Interval &other) const {
    return lb == other.lb && rb == other.rb && depth == other.depth;
  }
};

struct Noderecord {
  Uint serial;  // the node's identity while it is open
};

// Records the hook calls of one walk.
class Walkrecorder {
 public:
  int attachleaf(bool first, Walknode<Noderecord> *node, Uint row) {
    if (first && node->depth > 0) {
      node->payload.serial = nextserial++;
    }
    leaves.emplace_back(row, serialof(node));
    return 0;
  }
  int attachchild(bool first, Walknode<Noderecord> *node, Walknode<Noderecord> *child) {
    // A node pushed onto a closed child holds that child's record: it gets a new identity.
    const Uint childserial = child->payload.serial;
    if (first && node->depth > 0) {
      node->payload.serial = nextserial++;
    }
    children.emplace_back(childserial, serialof(node));
    return 0;
  }
  int closeinterval(Walknode<Noderecord> *node) {
    closed[serialof(node)] = Interval{node->lb, node->rb, node->depth};
    closeorder.push_back(serialof(node));
    return 0;
  }
  Uint serialof(const Walknode<Noderecord> *node) const {
    return node->depth == 0 ? 0 : node->payload.serial;
  }
  Uint nextserial = 1;
  std::vector<std::pair<Uint, Uint>> leaves;    // row, node
  std::vector<std::pair<Uint, Uint>> children;  // child node, parent node
  std::map<Uint, Interval> closed;
  std::vector<Uint> closeorder;
};

std::vector<Uint> lcpvalues(const Virtualtree *vt) {
  const Uint n = vt->multiseq.totallength;
  std::vector<Uint> lcp(n + 2, 0);
  const Largelcpvalue *large = vt->llvtab;
  for (Uint k = 1; k <= n; k++) {
    lcp[k] = vt->lcptab[k];
    if (lcp[k] == 255) {
      EXPECT_EQ(large->idx, k);
      lcp[k] = large->value;
      large++;
    }
  }
  return lcp;
}

// All lcp-intervals [i, j] (i < j) of the lcp values, and the root [0, n].
std::vector<Interval> naiveintervals(const std::vector<Uint> &lcp, Uint n) {
  std::vector<Interval> intervals{{0, n, 0}};
  for (Uint i = 0; i <= n; i++) {
    Uint minimum = UINT64_MAX;
    for (Uint j = i + 1; j <= n; j++) {
      minimum = std::min(minimum, lcp[j]);
      if (minimum == 0) {
        break;
      }
      const bool leftend = i == 0 || lcp[i] < minimum;
      const bool rightend = j == n || lcp[j + 1] < minimum;
      if (leftend && rightend) {
        intervals.push_back(Interval{i, j, minimum});
      }
    }
  }
  std::sort(intervals.begin(), intervals.end());
  return intervals;
}

class Bottomupwalk : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(getspacecurrent(), (Uint)0); }
};

TEST_F(Bottomupwalk, AgreesWithNaiveIntervals) {
  struct Walkcase {
    const char *letters;
    Uint length, planted, plantedlength;
  };
  const Walkcase cases[] = {{"acgt", 300, 3, 20},   {"acgtn", 400, 2, 280}, {"ac", 200, 0, 0},
                            {"a", 600, 0, 0},        {"acgtacgtn", 500, 4, 30}};
  Uint seed = 3;
  for (const Walkcase &c : cases) {
    Randomsource rand(seed++);
    const std::string sequence =
        randomsequence(&rand, c.letters, c.length, c.planted, c.plantedlength, "acgt");
    Testindex index({fastarecord("s", sequence) + fastarecord("t", sequence.substr(0, 50))},
                    Alphakind::dna);
    ASSERT_TRUE(index.built);
    const Uint n = index.vt.multiseq.totallength;
    const std::vector<Uint> lcp = lcpvalues(&index.vt);
    Walkrecorder recorder;
    ASSERT_EQ((bottomupwalk<Noderecord>(&index.vt, &recorder)), 0);

    std::vector<Interval> walked;
    for (const auto &entry : recorder.closed) {
      walked.push_back(entry.second);
    }
    std::sort(walked.begin(), walked.end());
    const std::vector<Interval> expected = naiveintervals(lcp, n);
    ASSERT_EQ(walked, expected) << c.letters << " " << c.length;
    EXPECT_EQ(recorder.closeorder.size(), expected.size()) << "every interval closes once";

    // Each row once, as a leaf of the deepest interval containing it.
    std::vector<Uint> rowcount(n + 1, 0);
    for (const auto &[row, node] : recorder.leaves) {
      rowcount[row]++;
      const Interval &owner = recorder.closed.at(node);
      EXPECT_TRUE(owner.lb <= row && row <= owner.rb);
      for (const Interval &other : expected) {
        if (other.lb <= row && row <= other.rb) {
          EXPECT_LE(other.depth, owner.depth) << "row " << row;
        }
      }
    }
    EXPECT_EQ(rowcount, std::vector<Uint>(n + 1, 1));

    // Each interval but the root once as a child of the smallest interval around it, and
    // before that parent closes; intervals close in increasing order of rb.
    std::map<Uint, Uint> parentof;
    for (const auto &[child, parent] : recorder.children) {
      EXPECT_EQ(parentof.count(child), (Uint)0) << "child attached twice";
      parentof[child] = parent;
    }
    EXPECT_EQ(parentof.size(), expected.size() - 1);
    std::map<Uint, Uint> closeposition;
    for (Uint k = 0; k < recorder.closeorder.size(); k++) {
      closeposition[recorder.closeorder[k]] = k;
      if (k > 0) {
        EXPECT_LE(recorder.closed.at(recorder.closeorder[k - 1]).rb,
                  recorder.closed.at(recorder.closeorder[k]).rb);
      }
    }
    for (const auto &[child, parent] : parentof) {
      const Interval &inner = recorder.closed.at(child);
      const Interval &outer = recorder.closed.at(parent);
      EXPECT_TRUE(outer.lb <= inner.lb && inner.rb <= outer.rb && outer.depth < inner.depth);
      EXPECT_LT(closeposition.at(child), closeposition.at(parent));
      for (const Interval &other : expected) {
        const bool around = other.lb <= inner.lb && inner.rb <= other.rb && other.depth < inner.depth;
        if (around) {
          EXPECT_LE(other.depth, outer.depth);
        }
      }
    }
  }
}

}  // namespace
