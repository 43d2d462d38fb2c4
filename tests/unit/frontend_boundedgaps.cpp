// Repeats with bounded gaps (tolvex -l length lower [upper]) end to end against a brute force:
// on a six-frame index the pairs of the protein frames, mapped back to the DNA, are kept when
// the gap between their DNA instances lies within the bounds, whichever strand and order they
// have; with FASTBOUNDEDGAPS on the lines are the same. Query matches have no gap.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "frontend_testutil.h"
#include "search_testutil.h"

namespace {

using fronttest::Runresult;
using fronttest::runprogram;

// The columns of a match line that name the two instances: length, sequence number and
// relative position of each, and the type character.
struct Instancepair {
  Uint length1, seqnum1, relpos1;
  char type;
  Uint length2, seqnum2, relpos2;
  bool operator<(const Instancepair &other) const {
    return std::tie(length1, seqnum1, relpos1, type, length2, seqnum2, relpos2) <
           std::tie(other.length1, other.seqnum1, other.relpos1, other.type, other.length2,
                    other.seqnum2, other.relpos2);
  }
  bool operator==(const Instancepair &other) const {
    return !(*this < other) && !(other < *this);
  }
};

std::vector<Instancepair> listedpairs(const std::string &out) {
  std::vector<Instancepair> pairs;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    const std::vector<std::string> w = fronttest::words(line);
    pairs.push_back({std::stoul(w[0]), std::stoul(w[1]), std::stoul(w[2]), w[3][0],
                     std::stoul(w[4]), std::stoul(w[5]), std::stoul(w[6])});
  }
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

// A DNA instance of a six-frame position: sequence, strand and relative start.
struct Dnainstance {
  Uint seqnum, relpos;
  bool reverse;
};

// Random DNA sequences, some pieces copied forward and reverse-complemented into them so that
// the frames share longer repeats at various distances.
std::vector<std::string> randomdna(std::mt19937_64 &rng) {
  auto base = [&rng]() { return "acgt"[rng() % 4]; };
  auto piece = [&](Uint length) {
    std::string s;
    for (Uint i = 0; i < length; i++) {
      s += base();
    }
    return s;
  };
  auto reversecomplement = [](const std::string &s) {
    std::string r(s.rbegin(), s.rend());
    for (char &c : r) {
      c = c == 'a' ? 't' : c == 'c' ? 'g' : c == 'g' ? 'c' : 'a';
    }
    return r;
  };
  std::vector<std::string> sequences;
  const Uint numofsequences = 2 + rng() % 3;
  for (Uint s = 0; s < numofsequences; s++) {
    sequences.push_back(piece(30 + rng() % 90));
  }
  for (int copies = 0; copies < 4; copies++) {
    std::string copied = piece(9 + rng() % 12);
    for (int times = 0; times < 2; times++) {
      std::string &target = sequences[rng() % sequences.size()];
      const std::string text = rng() % 2 == 0 ? copied : reversecomplement(copied);
      target.insert(rng() % (target.size() + 1), text);
    }
  }
  return sequences;
}

class Sixframegaps : public ::testing::Test {
 protected:
  fronttest::Scratchdir scratch;
};

TEST_F(Sixframegaps, PairsWithinTheBoundsOfTheirDnaGap) {
  std::mt19937_64 rng(2207);
  Uint reported = 0;
  const struct {
    std::vector<std::string> bounds;  // the arguments of -l
  } runs[] = {{{"9", "5", "50"}}, {{"9", "5"}}, {{"3", "0", "100"}}, {{"12", "-6", "30"}},
              {{"9", "-9"}}};
  for (int round = 0; round < 6; round++) {
    const std::vector<std::string> dna = randomdna(rng);
    const std::string fasta = scratch.path + "/dna" + std::to_string(round) + ".fna";
    {
      std::ofstream out(fasta);
      for (size_t s = 0; s < dna.size(); s++) {
        out << ">s" << s << "\n" << dna[s] << "\n";
      }
    }
    const std::string name = scratch.path + "/idx" + std::to_string(round);
    Runresult built = runprogram("tolvexframes", {"-db", fasta, "-indexname", name});
    ASSERT_EQ(built.status, 0) << built.err;

    Virtualtree frames;
    initvirtualtree(&frames);
    ASSERT_EQ(mapvirtualtree(&frames, (name + ".6fr").c_str(), TISTAB | SSPTAB), 0)
        << errormessagebuffer();
    const Multiseq *multiseq = &frames.multiseq;
    const std::vector<Uchar> codes(multiseq->sequence, multiseq->sequence + multiseq->totallength);
    const Uint numofchars = numofcharsvirtualtree(&frames);
    std::vector<Uint> dnastart;
    Uint start = 0;
    for (const std::string &s : dna) {
      dnastart.push_back(start);
      start += s.size() + 1;
    }
    // The DNA instance of a protein instance at index position p of length l.
    auto todna = [&](Uint p, Uint l) {
      Sequenceposinfo info;
      EXPECT_EQ(getsequenceposinfo(&info, multiseq, p), 0);
      const Uint seqnum = info.seqnum / 6, frame = info.seqnum % 6;
      const Uint dnalength = dna[seqnum].size();
      if (frame < 3) {
        return Dnainstance{seqnum, 3 * info.relpos + frame, false};
      }
      return Dnainstance{seqnum, dnalength - 3 * (info.relpos + l) - (frame - 3), true};
    };

    for (const auto &run : runs) {
      const Uint dnaminimal = std::stoul(run.bounds[0]);
      const Sint lower = std::stol(run.bounds[1]);
      const bool upperset = run.bounds.size() == 3;
      const Sint upper = upperset ? std::stol(run.bounds[2]) : 0;
      std::vector<Instancepair> expected;
      for (const searchtest::Pair &pair :
           searchtest::brutemaxpairs(codes, numofchars, dnaminimal / 3)) {
        const auto [p1, p2, length] = pair;
        const Dnainstance d1 = todna(p1, length), d2 = todna(p2, length);
        const Sint a1 = (Sint)(dnastart[d1.seqnum] + d1.relpos);
        const Sint a2 = (Sint)(dnastart[d2.seqnum] + d2.relpos);
        const Sint gap = std::max(a1, a2) - (std::min(a1, a2) + 3 * (Sint)length);
        if (gap < lower || (upperset && gap > upper)) {
          continue;
        }
        const char type = (char)('F' + (d1.reverse ? 2 : 0) + (d2.reverse ? 1 : 0));
        expected.push_back(
            {3 * length, d1.seqnum, d1.relpos, type, 3 * length, d2.seqnum, d2.relpos});
      }
      std::sort(expected.begin(), expected.end());
      reported += expected.size();

      std::vector<std::string> args{"-l"};
      args.insert(args.end(), run.bounds.begin(), run.bounds.end());
      args.push_back(name + ".6fr");
      const std::string label = "round " + std::to_string(round) + ": -l " +
                                run.bounds[0] + " " + run.bounds[1] +
                                (upperset ? " " + run.bounds[2] : "");
      for (const char *fast : {"off", "on"}) {
        Runresult found = runprogram("tolvex", args, {{"FASTBOUNDEDGAPS", fast}});
        ASSERT_EQ(found.status, 0) << label << ": " << found.err;
        EXPECT_EQ(found.err, "") << label;
        EXPECT_TRUE(listedpairs(found.out) == expected)
            << label << " FASTBOUNDEDGAPS=" << fast << ": " << listedpairs(found.out).size()
            << " lines, " << expected.size() << " expected";
      }
    }
    EXPECT_EQ(freevirtualtree(&frames), 0);
  }
  EXPECT_GT(reported, 100u);
}

// Between an instance in the indexed sequences and one in a query there is no gap: gap bounds
// are refused with query sequences in the index (as with query files of -q) before any output
// but the "# args=" line, also in XML form, and a match file of query matches is refused at its
// "# args=" line when tolvexpick is given gap bounds.
TEST_F(Sixframegaps, QueryMatchesHaveNoGap) {
  const std::string db = scratch.path + "/db.fna", query = scratch.path + "/q.fna";
  std::ofstream(db) << ">d0\nacgtacgttgcaacgtgggcccatatttacgatcgatc\n"
                    << ">d1\nttgacgtacgttgcaacgtggaatcgatcg\n";
  std::ofstream(query) << ">q0\ncccacgtacgttgcaacgtgggtt\n";
  const std::string withqueries = scratch.path + "/withq", plain = scratch.path + "/plain";
  for (const auto &[name, extra] : {std::pair{withqueries, std::vector<std::string>{"-q", query}},
                                    std::pair{plain, std::vector<std::string>{}}}) {
    std::vector<std::string> args{"-db", db, "-dna", "-pl", "-allout", "-indexname", name};
    args.insert(args.end(), extra.begin(), extra.end());
    Runresult built = runprogram("tolvexbuild", args);
    ASSERT_EQ(built.status, 0) << built.err;
  }
  for (const std::vector<std::string> &show : {std::vector<std::string>{},
                                               std::vector<std::string>{"-s", "xml"}}) {
    std::vector<std::string> args = show;
    args.insert(args.end(), {"-l", "8", "0", "50", withqueries});
    Runresult refused = runprogram("tolvex", args);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "tolvex: specification of gapwidth in option -l cannot be combined "
                           "with query files in the index\n");
    EXPECT_EQ(refused.out.find('<'), std::string::npos) << refused.out;
    EXPECT_TRUE(listedpairs(refused.out).empty()) << refused.out;
  }
  const struct {
    std::vector<std::string> run;  // the matcher run that writes the match file
  } files[] = {{{"-l", "8", withqueries}}, {{"-l", "8", "-q", query, plain}}};
  for (const auto &file : files) {
    Runresult written = runprogram("tolvex", file.run);
    ASSERT_EQ(written.status, 0) << written.err;
    ASSERT_FALSE(listedpairs(written.out).empty()) << written.out;
    const std::string matchfile = scratch.path + "/q.match";
    std::ofstream(matchfile) << written.out;
    EXPECT_EQ(runprogram("tolvexpick", {"-l", "8", matchfile}).status, 0);
    Runresult refused = runprogram("tolvexpick", {"-l", "8", "0", "50", matchfile});
    EXPECT_EQ(refused.status, 1) << file.run[1];
    EXPECT_EQ(refused.err, "tolvexpick: matchfile \"" + matchfile +
                               "\", line 1: gap bounds of option -l cannot be applied to the "
                               "query matches of this file\n");
    EXPECT_EQ(refused.out, "");
  }
}

}  // namespace
