// Clustering of database sequences: the coverage rule of a link, the listing forms, the cluster
// files with their matches in reverse order of acceptance, the representative of the
// non-redundant set, the set-up refusals and who owns the two file names.
#include "search_testutil.h"
#include "sequences_testutil.h"

#include <unistd.h>

#include "kxcluster.h"
#include "matchoptions.h"

using searchtest::Alphakind;
using searchtest::fastarecord;
using searchtest::Testindex;
using seqtest::capture;

namespace {

// Builds a run of n copies of c, used both for the test sequences and for the expected Fasta
// lines.
std::string repeated(char c, Uint n) { return std::string(n, c); }

// An index of sequences of the given lengths named s0, s1, ...
std::string fastaoflengths(const std::vector<Uint> &lengths) {
  // Sequence s is filled with the letter "acgt"[s % 4]; for example, lengths {50, 80} give s0 as
  // 50 a's and s1 as 80 c's, so each symbol in an output file shows which sequence it came from.
  std::string fasta;
  for (Uint s = 0; s < lengths.size(); s++) {
    char name[32];
    snprintf(name, sizeof name, "s%lu long name", s);
    fasta += fastarecord(name, repeated("acgt"[s % 4], lengths[s]));
  }
  return fasta;
}

// Runs initkxcluster in the constructor and keeps its return in rval for the test to check; the
// destructor frees the cluster info.
struct State {
  State(Testindex *index, Uchar p1, Uchar p2, const char *prefix, const char *nonredundant,
        Uint showmode = 0) {
    // Zeroing leaves every output field that is not set below at zero.
    memset(&outinfo, 0, sizeof outinfo);
    outinfo.alpha = &index->vt.alpha;
    outinfo.fieldwidths = Fieldwidths{5, 6, 6, 3, 3};
    outinfo.showmode = showmode;
    // The names are duplicated because on success initkxcluster takes both of them and sets the
    // caller's pointers to null, which the two expectations below check.
    char *prefixcopy = prefix != nullptr ? DYNAMICSTRDUP(prefix) : nullptr;
    char *nonredundantcopy = nonredundant != nullptr ? DYNAMICSTRDUP(nonredundant) : nullptr;
    // The two coverage percentages of a link; CoverageOfALink shows how they act.
    const Uchar percentages[2] = {p1, p2};
    rval = initkxcluster(&info, percentages, 1, 0, &prefixcopy, &nonredundantcopy, &outinfo,
                         "-l 20 idx", &index->vt.multiseq);
    EXPECT_EQ(prefixcopy, nullptr);
    EXPECT_EQ(nonredundantcopy, nullptr);
    // Set after initialisation because add needs the database to find the sequence starts.
    database = &index->vt.multiseq;
  }
  ~State() { freekxcluster(&info); }
  // A match of the given lengths between sequences s1 and s2 at their starts.
  Sint add(Uint s1, Uint s2, Uint length1, Uint length2, Uint id = 0) {
    // Zeroed so that flags and every other field that is not set stay zero.
    Storematch m;
    memset(&m, 0, sizeof m);
    m.idnumber = id;
    m.seqnum1 = s1;
    m.seqnum2 = s2;
    // Both instances begin at the first symbol of their sequence, so only the lengths decide
    // coverage.
    m.position1 = (Uint)getsequencestart(database, s1);
    m.position2 = (Uint)getsequencestart(database, s2);
    m.length1 = length1;
    m.length2 = length2;
    return addkxcluster(&info, database, nullptr, &m);
  }
  Dbclusterinfo info;
  Matchoutputinfo outinfo;
  Multiseq *database;
  Sint rval;
};

// Sequence s0 has 100 symbols and s1 has 300, so a match of 95 and 96 covers 95 percent and 32
// percent; 32 passes a second threshold of 30 but not one of 40.
TEST(ReportKxcluster, CoverageOfALink) {
  Testindex index({fastaoflengths({100, 300, 100})}, Alphakind::dna);
  State linked(&index, 90, 30, nullptr, nullptr);
  ASSERT_EQ(linked.rval, 0);
  EXPECT_EQ(linked.add(0, 1, 95, 96), 0);
  EXPECT_EQ(linked.info.clusterset.numofedges, 1u);
  State unlinked(&index, 90, 40, nullptr, nullptr);
  EXPECT_EQ(unlinked.add(0, 1, 95, 96), 0);
  // Swapping the two sequences still gives no link under 90 and 40.
  EXPECT_EQ(unlinked.add(1, 0, 96, 95), 0);
  // A match inside one sequence never links.
  EXPECT_EQ(unlinked.add(2, 2, 100, 100), 0);
  EXPECT_EQ(unlinked.info.clusterset.numofedges, 0u);
}

TEST(ReportKxcluster, ListingForms) {
  Testindex index({fastaoflengths({50, 50, 50, 50, 50, 50})}, Alphakind::dna);
  State state(&index, 0, 0, nullptr, nullptr);
  // The links 0-3, 1-2 and 2-5 give the clusters {0,3} and {1,2,5}, leaving s4 as the single
  // singlet: 5 of 6 in clusters is 83.33 percent.
  state.add(0, 3, 10, 10);
  state.add(1, 2, 10, 10);
  state.add(2, 5, 10, 10);
  std::string statistics;
  const std::string listing = capture([&](FILE *fp) {
    state.info.outputsettings.outfp = fp;
    // The listing goes to outfp, while the statistics go to standard output and are captured
    // separately.
    testing::internal::CaptureStdout();
    EXPECT_EQ(outputkxcluster(&state.info, nullptr), 0);
    statistics = testing::internal::GetCapturedStdout();
  });
  EXPECT_EQ(listing, "0:  0 3\n1:  1 2 5\n");
  EXPECT_EQ(statistics, "# 2 clusters\n"
                        "# 5 elements out of 6 (83.33%) are in clusters\n"
                        "# 1 elements out of 6 (16.67%) are singlets\n"
                        "# 1 cluster of size 2\n"
                        "# 1 cluster of size 3\n");
  // -showdesc: one line per sequence with its description under the settings.
  State described(&index, 0, 0, nullptr, nullptr);
  // With descriptions shown, each member gets its own line, with its spaces written as
  // underscores, and s4 comes before s1 as the match named them.
  described.info.outputsettings.showdesc = Showdescinfo{1, 1, 0, 0, 0};
  described.add(4, 1, 10, 10);
  // Standard output is captured here only to keep the statistics out of the test log.
  testing::internal::CaptureStdout();
  const std::string lines = capture([&](FILE *fp) {
    described.info.outputsettings.outfp = fp;
    EXPECT_EQ(outputkxcluster(&described.info, nullptr), 0);
  });
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(lines, "0:\n  s4_long_name\n  s1_long_name\n");
}

TEST(ReportKxcluster, ClusterFilesAndNonRedundantSet) {
  seqtest::Scratchdir dir;
  Testindex index({fastaoflengths({50, 80, 80, 30})}, Alphakind::dna);
  const std::string prefix = dir.path("pre");
  {
    // Passing a prefix asks for the cluster files; the expected Fasta lines below wrap every 10
    // symbols, the value given here as showmode.
    State state(&index, 0, 0, prefix.c_str(), nullptr, 10);
    state.add(0, 1, 20, 20, 7);
    state.add(2, 1, 20, 20, 8);
    state.add(1, 0, 25, 25, 9);
    std::vector<std::string> verbose;
    // A captureless lambda is needed for the callback, so it reaches the vector through a static
    // pointer instead of a capture.
    static std::vector<std::string> *lines = nullptr;
    lines = &verbose;
    testing::internal::CaptureStdout();
    const std::string listing = capture([&](FILE *fp) {
      state.info.outputsettings.outfp = fp;
      EXPECT_EQ(outputkxcluster(&state.info, [](const char *l) { lines->push_back(l); }), 0)
          << errormessagebuffer();
    });
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(listing, "0:  0 1 2\n");
    ASSERT_EQ(verbose.size(), 1u);
    EXPECT_EQ(verbose[0], "output cluster information to files \"" + prefix + ".s.i.fna\" and \"" +
                              prefix + ".s.i.match\" where i is the cluster number and s is "
                              "the size of the cluster");
    // The matches last accepted first, after the "# args=" line.
    const std::string matches = seqtest::readwholefile(prefix + ".3.0.match");
    // A starting position of 0 from rfind means the file begins with the args line, which carries
    // the arguments given to initkxcluster.
    EXPECT_EQ(matches.rfind("# args=-l 20 idx\n", 0), 0u);
    std::vector<Uint> lengths;
    // Everything after the first newline is read, which skips the args line.
    std::istringstream in(matches.substr(matches.find('\n') + 1));
    std::string line;
    while (std::getline(in, line)) {
      // stoul reads only the leading number of each match line.
      lengths.push_back(std::stoul(line));
    }
    // Match 9 (length 25) was added last and is listed first, followed by the two matches of
    // length 20.
    EXPECT_EQ(lengths, (std::vector<Uint>{25, 20, 20}));
    // The file for cluster 0 of size 3 holds s0 (50 a's in 5 lines), then s1 and s2 (80 symbols
    // each in 8 lines).
    EXPECT_EQ(seqtest::readwholefile(prefix + ".3.0.fna"),
              ">s0 long name\n" + repeated('a', 10) + "\n" + repeated('a', 10) + "\n" +
                  repeated('a', 10) + "\n" + repeated('a', 10) + "\n" + repeated('a', 10) +
                  "\n>s1 long name\n" + [&] {
                    std::string s;
                    for (int i = 0; i < 8; i++) s += repeated('c', 10) + "\n";
                    return s;
                  }() + ">s2 long name\n" + [&] {
                    std::string s;
                    for (int i = 0; i < 8; i++) s += repeated('g', 10) + "\n";
                    return s;
                  }());
    // The sequence that is in no cluster, s3, goes to the singles file.
    EXPECT_EQ(seqtest::readwholefile(prefix + ".single.fna"),
              ">s3 long name\n" + repeated('t', 10) + "\n" + repeated('t', 10) + "\n" +
                  repeated('t', 10) + "\n");
  }
  {
    // The representative of lengths 50, 80, 80 is the first sequence of length 80.
    const std::string nr = dir.path("nr.fna");
    // Passing only the non-redundant name writes one representative per cluster plus every
    // singlet.
    State state(&index, 0, 0, nullptr, nr.c_str());
    state.add(0, 1, 20, 20);
    state.add(2, 0, 20, 20);
    testing::internal::CaptureStdout();
    const std::string listing = capture([&](FILE *fp) {
      state.info.outputsettings.outfp = fp;
      EXPECT_EQ(outputkxcluster(&state.info, nullptr), 0) << errormessagebuffer();
    });
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(listing, "0:\n  0: s0 long name\n  1: s1 long name\n  2: s2 long name\n");
    // Sequence s1 represents the cluster because it is the first of the longest length; each
    // sequence is written in lines of 60, so its 80 symbols become 60 plus 20.
    EXPECT_EQ(seqtest::readwholefile(nr), ">s1 long name\n" + repeated('c', 60) + "\n" +
                                              repeated('c', 20) + "\n>s3 long name\n" +
                                              repeated('t', 30) + "\n");
  }
}

TEST(ReportKxcluster, RefusalsAndFailures) {
  Testindex one({fastaoflengths({40})}, Alphakind::dna);
  // The third argument makes the second file the query part of the index.
  Testindex withquery({fastaoflengths({40, 40}), fastaoflengths({30})}, Alphakind::dna, 1);
  for (auto [index, code, message] :
       {std::tuple<Testindex *, Sint, const char *>{
            &one, -1, "option -dbcluster only possible for index with at least two sequences"},
        {&withquery, -2, "option -dbcluster requires index without query sequences"}}) {
    Dbclusterinfo info;
    Matchoutputinfo outinfo;
    memset(&outinfo, 0, sizeof outinfo);
    char *prefix = DYNAMICSTRDUP("pre");
    char *nonredundant = nullptr;
    const Uchar percentages[2] = {0, 0};
    // Refusals come before any ownership passes, so the prefix is freed by the test.
    EXPECT_EQ(initkxcluster(&info, percentages, 1, 0, &prefix, &nonredundant, &outinfo, "",
                            &index->vt.multiseq),
              code);
    EXPECT_STREQ(errormessagebuffer(), message);
    // Refused: the name stays the caller's.
    ASSERT_NE(prefix, nullptr);
    FREESPACE(prefix);
  }
  // Links that received no stored match are refused before any file is written.
  seqtest::Scratchdir dir;
  Testindex index({fastaoflengths({50, 50, 50})}, Alphakind::dna);
  const std::string prefix = dir.path("pre");
  State state(&index, 0, 0, prefix.c_str(), nullptr);
  state.add(0, 1, 20, 20);
  // This adds an edge 1-2 directly, with no stored match, so there are 2 edges against 1 stored
  // match.
  linkelements(&state.info.clusterset, 1, 2);
  testing::internal::CaptureStdout();
  capture([&](FILE *fp) {
    state.info.outputsettings.outfp = fp;
    EXPECT_EQ(outputkxcluster(&state.info, nullptr), -5);
  });
  testing::internal::GetCapturedStdout();
  EXPECT_STREQ(errormessagebuffer(),
               "number 1 of stored matches differs from number 2 of edges used for clustering");
  // The count check fails before the cluster files are written.
  EXPECT_FALSE(std::filesystem::exists(prefix + ".3.0.match"));
  // A file that cannot be opened fails with -4, and leaves no stream open.
  State missing(&index, 0, 0, dir.path("no/pre").c_str(), nullptr);
  missing.add(0, 1, 20, 20);
  testing::internal::CaptureStdout();
  capture([&](FILE *fp) {
    missing.info.outputsettings.outfp = fp;
    EXPECT_EQ(outputkxcluster(&missing.info, nullptr), -4);
  });
  testing::internal::GetCapturedStdout();
  const std::string opening = "cannot open file \"" + dir.path("no/pre.2.0.match") + "\"";
  EXPECT_EQ(std::string(errormessagebuffer()).rfind(opening, 0), 0u) << errormessagebuffer();
  // After the failure the match file pointer is back at null.
  EXPECT_EQ(missing.info.clustermatchfile, nullptr);
}

}  // namespace
