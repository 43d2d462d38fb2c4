// Opening an index reads only its small tables: the pages of the suffix, lcp, skip and bucket
// tables are touched by the searches that use them, not by the opening.
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "index_build_testutil.h"
#include "tablebounds.h"

namespace {

using Openpages = Scratchdirtest;

// The kilobytes of the file at path that are mapped into this process and resident there
// (the Rss lines of its mappings in /proc/self/smaps): the pages touched through a mapping.
Uint residentkilobytes(const std::string &path) {
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inmapping = false;
  Uint kilobytes = 0;
  while (std::getline(smaps, line)) {
    // A mapping's header line begins with its address range "start-end "; its field lines with
    // a capitalised name and a colon.
    const size_t space = line.find(' ');
    if (space != std::string::npos && line.find('-') < space) {
      inmapping = line.size() >= path.size() &&
                  line.compare(line.size() - path.size(), path.size(), path) == 0;
    } else if (inmapping && line.rfind("Rss:", 0) == 0) {
      kilobytes += std::stoul(line.substr(4));
    }
  }
  return kilobytes;
}

// A random DNA index of 4 Mbp in two sequences: its suf and skp tables are 32 MB each, its lcp
// and sti1 tables 4 MB. Opening it with every table a query search uses touches none of the
// pages of suf, lcp, skp and bck (it reads the large lcp records, not their lcp entries); a
// whole-table check (what a comparison of the index with itself runs) touches all of them.
TEST_F(Openpages, OpeningTouchesOnlyTheSmallTables) {
  std::mt19937_64 rng(3);
  std::vector<std::string> sequences(2);
  for (std::string &sequence : sequences) {
    for (Uint i = 0; i < 2000000; i++) {
      sequence += "acgt"[rng() % 4];
    }
  }
  // A repeat of 260 symbols gives a few large lcp values, whose records the opening checks.
  sequences[1].replace(1000, 260, sequences[0].substr(5000, 260));
  writefile(dir + "/db.fna", fastatext(sequences, "s", 60));
  const std::string name = dir + "/idx";
  ASSERT_EQ(runbuild({"-db", dir + "/db.fna", "-dna", "-pl", "-allout", "-indexname", name},
                     false),
            0)
      << errormessagebuffer();
  constexpr Uint demand = TISTAB | DESTAB | SSPTAB | SUFTAB | LCPTAB | BCKTAB | STI1TAB | SKPTAB;
  Virtualtree vt;
  initvirtualtree(&vt);
  ASSERT_EQ(mapvirtualtree(&vt, name.c_str(), demand), 0) << errormessagebuffer();
  ASSERT_GT(vt.largelcpvalues, 0u);
  const Uint megabytes = 1024;
  EXPECT_EQ(residentkilobytes(name + ".suf"), 0u);
  EXPECT_EQ(residentkilobytes(name + ".skp"), 0u);
  EXPECT_EQ(residentkilobytes(name + ".bck"), 0u);
  EXPECT_EQ(residentkilobytes(name + ".lcp"), 0u);
  ASSERT_EQ(checkvirtualtables(&vt, SUFTAB | LCPTAB | BCKTAB | SKPTAB), 0)
      << errormessagebuffer();
  EXPECT_GT(residentkilobytes(name + ".suf"), 30 * megabytes);
  EXPECT_GT(residentkilobytes(name + ".skp"), 30 * megabytes);
  ASSERT_EQ(freevirtualtree(&vt), 0);
}

}  // namespace
