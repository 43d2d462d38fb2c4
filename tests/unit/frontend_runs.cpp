// Whole runs of the matcher on a small index: the "# args=" line, time and space reports, the
// verbose space line, selection bundles and -complete plug-ins built as test shared objects
// (loaded, called, refused), and the clear failure of every search this version lacks.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "frontend.h"
#include "frontend_testutil.h"

using fronttest::runprogram;
using fronttest::Runresult;
using fronttest::words;

namespace {

// Directory of the plug-in shared objects built for these tests, below the test binaries'
// directory.
std::string plugindir(void) {
  return fronttest::bindir() + "/plugins";
}

// Full path of a test shared object from its bare name, e.g. "selbundlefull" gives
// <bindir>/plugins/selbundlefull.so.
std::string plugin(const char *name) {
  return plugindir() + "/" + name + ".so";
}

// One index shared by the runs of this file.
class FrontendRuns : public ::testing::Test {
 protected:
  // Runs once before the suite's first test. The scratch directory is allocated on the heap so
  // that TearDownTestSuite removes it only after every test has used the index built in it.
  static void SetUpTestSuite() {
    scratch = new fronttest::Scratchdir();
    index = fronttest::buildexampleindex(scratch->path);
  }
  static void TearDownTestSuite() {
    delete scratch;
    scratch = nullptr;
  }
  // Splits the option string into words and appends the index path as the last argument, so each
  // run searches the shared index. env and cwd go to runprogram; the plug-in runs set cwd so that
  // bare plug-in names resolve in the plug-in directory.
  static Runresult tolvex(const std::string &args,
                          const std::vector<std::pair<std::string, std::string>> &env = {},
                          const std::string &cwd = "") {
    std::vector<std::string> argv = words(args);
    argv.push_back(index);
    return runprogram("tolvex", argv, env, cwd);
  }
  static fronttest::Scratchdir *scratch;
  static std::string index;
};
fronttest::Scratchdir *FrontendRuns::scratch = nullptr;
std::string FrontendRuns::index;

// The match lines of an output (lines not starting with '#').
std::vector<std::string> matchlines(const std::string &out) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Walks the output line by line; for a last line without a newline, end is npos, substr takes
  // the rest and the next start jumps to the end. Empty lines are skipped together with the '#'
  // lines.
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    std::string line = out.substr(start, end - start);
    if (!line.empty() && line[0] != '#') {
      lines.push_back(line);
    }
    start = end == std::string::npos ? out.size() : end + 1;
  }
  return lines;
}

TEST_F(FrontendRuns, ArgsLine) {
  Runresult absolute = tolvex("-l 20");
  ASSERT_EQ(absolute.status, 0) << absolute.err;
  // rfind(s, 0) == 0 is a prefix test: the output must begin with the args line, which ends with
  // the index path.
  EXPECT_EQ(absolute.out.rfind("# args=-l 20 " + index + "\n", 0), 0u) << absolute.out;

  // Run from the scratch directory with the relative name "ex", the args line shows the index made
  // absolute by prefixing the working directory.
  Runresult local = runprogram("tolvex", {"-l", "20", "-v", "ex"}, {}, scratch->path);
  ASSERT_EQ(local.status, 0) << local.err;
  EXPECT_EQ(local.out.rfind("# args=-l 20 -v " + scratch->path + "/ex\n", 0), 0u) << local.out;

  // With TOLVEXRELATIVEINDEXPATH set to on, the name stays as typed, and the match lines must be
  // the same as in the absolute run.
  Runresult relative = runprogram("tolvex", {"-l", "20", "-v", "ex"},
                                  {{"TOLVEXRELATIVEINDEXPATH", "on"}}, scratch->path);
  ASSERT_EQ(relative.status, 0) << relative.err;
  EXPECT_EQ(relative.out.rfind("# args=-l 20 -v ex\n", 0), 0u) << relative.out;
  EXPECT_EQ(matchlines(relative.out), matchlines(local.out));

  // "./ex" is joined to the working directory as it stands, keeping the "./" segment.
  Runresult sub = runprogram("tolvex", {"-l", "20", "./ex"}, {}, scratch->path);
  ASSERT_EQ(sub.status, 0) << sub.err;
  EXPECT_EQ(sub.out.rfind("# args=-l 20 " + scratch->path + "/./ex\n", 0), 0u) << sub.out;
}

TEST_F(FrontendRuns, VerboseEndsWithSpacePeak) {
  Runresult result = tolvex("-l 20 -v");
  ASSERT_EQ(result.status, 0) << result.err;
  // The guard keeps size() - 2 from wrapping around. Searching back from the character before the
  // final newline finds the newline that opens the last line.
  ASSERT_GT(result.out.size(), 2u);
  const size_t lastline = result.out.rfind('\n', result.out.size() - 2);
  EXPECT_EQ(result.out.substr(lastline + 1).rfind("# overall space peak: main=", 0), 0u)
      << result.out;
  EXPECT_NE(result.out.find("# matches are reported in the following way\n"),
            std::string::npos);
  EXPECT_NE(result.out.find("# find direct substring matches (repeats)\n"), std::string::npos);
  // No legend with -i.
  Runresult counts = tolvex("-l 20 -v -i");
  ASSERT_EQ(counts.status, 0) << counts.err;
  EXPECT_EQ(counts.out.find("# matches are reported"), std::string::npos);
}

// The tables a verbose run reports as read, in the order of the report.
std::string tablesread(const std::string &out, const std::string &index) {
  std::string tables;
  size_t start = 0;
  // A table line starts with "# <index>." and ends with " read"; the text in between is the table.
  // Example: for index /s/ex, "# /s/ex.bwt read" adds "bwt ". The size test requires at least one
  // character between prefix and suffix.
  const std::string prefix = "# " + index + ".";
  while ((start = out.find(prefix, start)) != std::string::npos) {
    const size_t end = out.find('\n', start);
    const std::string line = out.substr(start, end - start);
    if (line.size() > prefix.size() + 5 && line.substr(line.size() - 5) == " read") {
      tables += line.substr(prefix.size(), line.size() - 5 - prefix.size()) + " ";
    }
    // Resumes at the newline. Once no newline remains, end is npos, the next find from npos fails
    // and the loop ends.
    start = end;
  }
  return tables;
}

TEST_F(FrontendRuns, DemandOpensExactlyTheTables) {
  const struct {
    const char *args;
    const char *tables;
  } cases[] = {
      {"-l 20 -v", "tis bwt suf lcp ssp "},
      {"-l 20 -i -v", "bwt lcp ssp "},
      {"-supermax -l 20 -v", "tis bwt suf lcp ssp "},
      {"-showdesc 0 -l 20 -v", "tis bwt suf lcp des sds ssp "},
      {"-l 20 -v -best 2", "tis bwt suf lcp ssp "},
  };
  // Each expected list ends with a space because tablesread appends one after every table, and the
  // order of the report must match exactly.
  for (const auto &c : cases) {
    Runresult result = tolvex(c.args);
    EXPECT_EQ(result.status, 0) << c.args << ": " << result.err;
    EXPECT_EQ(tablesread(result.out, index), c.tables) << c.args;
  }
  // A plug-in whose demand function removes every table gets an index without tables.
  const std::string query = scratch->path + "/example.fna";
  // The working directory is the plug-in directory, so the bare plug-in name resolves there.
  Runresult none = tolvex("-q " + query + " -complete tolvexmotiftest.so", {}, plugindir());
  EXPECT_EQ(none.status, 0) << none.err;
  // Described with -v, such an index shows no sequence lengths (it has no separator table).
  Runresult noneverbose =
      tolvex("-v -q " + query + " -complete tolvexmotiftest.so", {}, plugindir());
  EXPECT_EQ(noneverbose.status, 0) << noneverbose.err;
  EXPECT_NE(noneverbose.out.find("# databaselength="), std::string::npos) << noneverbose.out;
  EXPECT_EQ(noneverbose.out.find("# sequence lengths"), std::string::npos) << noneverbose.out;
  // With TOLVEXMOTIFTESTKEEP set, the plug-in keeps some tables, and the verbose run must report
  // reading exactly tis, suf, lcp and bck.
  Runresult kept = tolvex("-v -q " + query + " -complete tolvexmotiftest.so",
                          {{"TOLVEXMOTIFTESTKEEP", "1"}}, plugindir());
  EXPECT_EQ(kept.status, 0) << kept.err;
  EXPECT_EQ(tablesread(kept.out, index), "tis suf lcp bck ");
}

// The E-value column of the exact repeats of a self comparison, recomputed independently:
// 0.5 n^2 x^L (1-x)^2 with x = 1 / (mapsize - 1), n the total length and L the match length;
// also for an index of unformatted text, whose alphabet has no wildcard class.
void checkevalues(const std::string &out, double n, Uint mapsize) {
  // Worked example: mapsize 5 gives x = 0.25. For L = 20 and n = 1000 this gives 0.5 * 10^6 *
  // 2^-40 * 0.5625, about 2.56e-07, which is compared as the %.2e text.
  const double x = 1.0 / (double)(mapsize - 1);
  const std::vector<std::string> lines = matchlines(out);
  ASSERT_FALSE(lines.empty()) << out;
  for (const std::string &line : lines) {
    std::istringstream fields(line);
    std::vector<std::string> field;
    std::string word;
    while (fields >> word) {
      field.push_back(word);
    }
    // Each match line has eleven columns. Column 0 is the match length and column 8 the E-value.
    // The E-value is compared as printed text, so rounding must agree exactly.
    ASSERT_EQ(field.size(), 11u) << line;
    const double length = std::stod(field[0]);
    char expected[64];
    snprintf(expected, sizeof expected, "%.2e",
             0.5 * n * n * std::pow(x, length) * (1.0 - x) * (1.0 - x));
    EXPECT_EQ(field[8], expected) << line << " (mapsize " << mapsize << ")";
  }
}

TEST_F(FrontendRuns, EvaluesUseMapsizeLessOne) {
  Runresult dna = tolvex("-l 20");
  ASSERT_EQ(dna.status, 0) << dna.err;
  const std::string fasta =
      fronttest::readfile(std::string(TOLVEX_SOURCE_DIR) + "/examples/example.fna");
  // The three sequences and their two separators.
  Uint symbols = 0, sequences = 0;
  std::string text;
  std::istringstream in(fasta);
  std::string line;
  // Header lines count sequences. Every other line adds its symbols and is appended to text, the
  // headerless concatenation used for the plain-text index.
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '>') {
      sequences++;
    } else {
      symbols += line.size();
      text += line;
    }
  }
  // n counts the symbols plus one separator between neighbouring sequences. For example, 3
  // sequences of 100 symbols give 300 + 2 = 302.
  checkevalues(dna.out, (double)(symbols + sequences - 1), 5);

  // The same symbols as one unformatted text: its alphabet holds the bytes that occur.
  fronttest::Scratchdir dir;
  const std::string textfile = dir.path + "/plain.txt";
  std::ofstream(textfile) << text;
  // Builds a second index, named txt, from the plain text file in a temporary directory.
  Runresult built = runprogram("tolvexbuild", {"-db", textfile, "-pl", "2", "-tis", "-suf",
                                               "-lcp", "-bwt", "-indexname", dir.path + "/txt"});
  ASSERT_EQ(built.status, 0) << built.err;
  Runresult plain = runprogram("tolvex", {"-l", "20", dir.path + "/txt"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  const std::set<char> bytes(text.begin(), text.end());
  // More than two distinct bytes keep mapsize - 1 at 2 or more, so x is at most 0.5. With two
  // bytes x would be 1 and every expected E-value 0; with one byte the division would be by zero.
  ASSERT_GT(bytes.size(), 2u);
  checkevalues(plain.out, (double)text.size(), (Uint)bytes.size());
}

TEST_F(FrontendRuns, CountsMatchTheListedMatches) {
  for (const char *length : {"15", "20", "30", "60"}) {
    Runresult listed = tolvex(std::string("-l ") + length);
    Runresult counted = tolvex(std::string("-i -l ") + length);
    ASSERT_EQ(listed.status, 0) << listed.err;
    ASSERT_EQ(counted.status, 0) << counted.err;
    // The "# all N" line of the counting run must equal the number of match lines listed with the
    // same minimal length.
    const std::string all = "# all " + std::to_string(matchlines(listed.out).size()) + "\n";
    EXPECT_NE(counted.out.find(all), std::string::npos) << counted.out;
  }
  // Limits that decide which pairs are listed are applied to the counted matches too.
  const Uint allpairs = matchlines(tolvex("-l 20").out).size();
  const struct {
    const char *limits;
    bool dropssome;  // the limit drops pairs of the example, so a count of all pairs fails
  } cases[] = {{"-evalue 1e-10", true}, {"-leastscore 60", true}, {"-best 2", true},
               {"-evalue 1e-10 -best 1", true}, {"-identity 90", false}};
  for (const auto &c : cases) {
    Runresult listed = tolvex(std::string("-l 20 ") + c.limits);
    Runresult counted = tolvex(std::string("-i -l 20 ") + c.limits);
    ASSERT_EQ(listed.status, 0) << c.limits << ": " << listed.err;
    ASSERT_EQ(counted.status, 0) << c.limits << ": " << counted.err;
    const Uint listedcount = matchlines(listed.out).size();
    // Checks that each limit really thins this example when dropssome is true. -identity 90 drops
    // nothing here, so for it only the agreement of count and list is tested.
    EXPECT_EQ(listedcount < allpairs, c.dropssome) << c.limits;
    const std::string all = "# all " + std::to_string(listedcount) + "\n";
    EXPECT_NE(counted.out.find(all), std::string::npos) << c.limits << "\n" << counted.out;
  }
}

TEST_F(FrontendRuns, TimeAndSpace) {
  Runresult result = tolvex("-l 20", {{"TOLVEXSHOWTIMESPACE", "on"}});
  ASSERT_EQ(result.status, 0) << result.err;
  // With time and space shown, the run must print no match lines. Only the "# TIME" and "# SPACE"
  // lines, each right after a newline, are checked.
  EXPECT_TRUE(matchlines(result.out).empty()) << result.out;
  EXPECT_NE(result.out.find("\n# TIME tolvex "), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("\n# SPACE tolvex "), std::string::npos) << result.out;
  // The discarding function takes every match, so nothing is clustered; the -dbcluster prefix
  // and the -nonredundant name are released all the same (no leak report, status 0).
  for (const char *args : {"-dbcluster 50 50 pre -l 20", "-dbcluster 50 50 -nonredundant nr -l 20",
                           "-q x -l 20 -version", "-pp chain global outprefix p -l 20"}) {
    // Each of these runs must exit 0, write nothing to stderr and still end with the space report.
    Runresult owned = tolvex(args, {{"TOLVEXSHOWTIMESPACE", "on"}});
    EXPECT_EQ(owned.status, 0) << args << ": " << owned.err;
    EXPECT_EQ(owned.err, "") << args;
    EXPECT_NE(owned.out.find("# SPACE tolvex "), std::string::npos) << args << owned.out;
  }
  // Help output is followed by the time and space lines too.
  Runresult help = runprogram("tolvex", {"-help"}, {{"TOLVEXSHOWTIMESPACE", "on"}});
  EXPECT_EQ(help.status, 0) << help.err;
  EXPECT_NE(help.out.find("-help+       show all options\n# TIME tolvex "), std::string::npos)
      << help.out;
  // "off" gives normal output with match lines and no TIME line.
  Runresult plain = tolvex("-l 20", {{"TOLVEXSHOWTIMESPACE", "off"}});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_FALSE(matchlines(plain.out).empty());
  EXPECT_EQ(plain.out.find("# TIME"), std::string::npos);
}

TEST_F(FrontendRuns, MissingSearchesFailClearly) {
  const struct {
    const char *args;
    const char *message;
  } cases[] = {
      {"-mum cand -l 20", "option -mum cand also requires option -q"},
  };
  // Each combination exits with status 1 and writes exactly "tolvex: ", the message and one
  // newline to stderr.
  for (const auto &c : cases) {
    Runresult result = tolvex(c.args);
    EXPECT_EQ(result.status, 1) << c.args;
    EXPECT_EQ(result.err, std::string("tolvex: ") + c.message + "\n") << c.args;
  }
  // FASTBOUNDEDGAPS accepts only "on" or "off"; the value "1" is refused and the run exits 1.
  Runresult badfast = tolvex("-l 20 5", {{"FASTBOUNDEDGAPS", "1"}});
  EXPECT_EQ(badfast.status, 1);
  EXPECT_EQ(badfast.err,
            "tolvex: environment variable FASTBOUNDEDGAPS must set \"on\" or \"off\"\n");
  // Gap bounds without FASTBOUNDEDGAPS run as maximal pairs with the gap test; with it by
  // leaf-block trees, with the same matches on this index.
  Runresult gaps = tolvex("-l 20 0 10000");
  EXPECT_EQ(gaps.status, 0) << gaps.err;
  Runresult fast = tolvex("-l 20 0 10000", {{"FASTBOUNDEDGAPS", "on"}});
  EXPECT_EQ(fast.status, 0) << fast.err;
  // The two ways may list the same matches in different orders, so sorted copies are compared.
  std::vector<std::string> slowlines = matchlines(gaps.out), fastlines = matchlines(fast.out);
  std::sort(slowlines.begin(), slowlines.end());
  std::sort(fastlines.begin(), fastlines.end());
  EXPECT_EQ(fastlines, slowlines);

  const std::string query = scratch->path + "/example.fna";
  // Query substrings are checked against the query before any search: one sequence only, and
  // the start must lie before the end once an end of 0 became the last position.
  Runresult many = tolvex("-q " + query + " (0,5) -l 20");
  EXPECT_EQ(many.status, 1);
  EXPECT_EQ(many.err, "tolvex: substring specification only allowed for query file "
                      "containing one sequence\n");
  const std::string single = scratch->path + "/single.fna";
  // The sequence has 50 symbols, so its last position is 49. In (49,0) the end 0 becomes 49 and
  // the start is not smaller, so the run is refused; (5,0) covers 5 to 49 and runs.
  std::ofstream(single) << ">one\nACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTAC\n";
  Runresult wrapped = tolvex("-q " + single + " (49,0) -l 20");
  EXPECT_EQ(wrapped.status, 1);
  EXPECT_EQ(wrapped.err, "tolvex: illegal substring specification (49,0): left boundary must "
                         "be smaller than the query's last position 49\n");
  Runresult fine = tolvex("-q " + single + " (5,0) -l 20");
  EXPECT_EQ(fine.status, 0) << fine.err;
}

TEST_F(FrontendRuns, SelectionBundles) {
  Runresult full = tolvex("-l 20 -selfun " + plugin("selbundlefull"));
  ASSERT_EQ(full.status, 0) << full.err;
  const std::string path = plugin("selbundlefull");
  // The header line repeats the bracketed argument words twice around " | "; the init line that
  // follows reports alpha 1, database 1 and query 0.
  const std::string words = "[] [-l] [20] [-selfun] [" + path + "] [" + index + "]";
  EXPECT_EQ(full.out.rfind("# header " + words + " | " + words + "\n# init alpha=1 database=1 "
                           "query=0\n",
                           0),
            0u)
      << full.out;
  // selectmatch sees every match, keeps those of even length; the final table comes after the
  // search and before selectmatchWrap.
  Runresult plain = tolvex("-l 20");
  ASSERT_EQ(plain.status, 0);
  std::vector<std::string> even;
  std::string lastkept;
  for (const std::string &line : matchlines(plain.out)) {
    // stoul reads the leading length column. The kept lines are the even-length ones, and the
    // final table repeats the last of them once more.
    if (std::stoul(line) % 2 == 0) {
      even.push_back(line);
      lastkept = line;
    }
  }
  std::vector<std::string> expected = even;
  expected.push_back(lastkept);
  EXPECT_EQ(matchlines(full.out), expected);
  // The final table line must come right before "# wrap", after the search output.
  EXPECT_NE(full.out.find("# finaltable\n" + lastkept + "\n# wrap\n"), std::string::npos)
      << full.out;

  // With a header entry the bundle's header comes first, then the XML prolog.
  Runresult xml = tolvex("-s xml -l 20 -selfun " + plugin("selbundlefull"));
  ASSERT_EQ(xml.status, 0) << xml.err;
  // The first line is the bundle header. The next 22 characters are the XML prolog with its
  // newline, and the output ends with the 16-character closing tag.
  const size_t headerend = xml.out.find('\n');
  EXPECT_EQ(xml.out.rfind("# header", 0), 0u) << xml.out;
  EXPECT_EQ(xml.out.compare(headerend + 1, 22, "<?xml version=\"1.0\"?>\n"), 0) << xml.out;
  EXPECT_EQ(xml.out.substr(xml.out.size() - 16), "</Tolvexoutput>\n");

  Runresult minimal = tolvex("-l 20 -selfun " + plugin("selbundleminimal"));
  ASSERT_EQ(minimal.status, 0) << minimal.err;
  // Without a header function, the args line starts the output as in plain runs.
  EXPECT_EQ(minimal.out.rfind("# args=-l 20 -selfun " + plugin("selbundleminimal"), 0), 0u);
  for (const std::string &line : matchlines(minimal.out)) {
    // The minimal bundle keeps only lengths above 30; FrontendLoading checks this directly with 31
    // and 30.
    EXPECT_GT(std::stoul(line), 30u) << line;
  }

  Runresult noselect = tolvex("-l 20 -selfun " + plugin("selbundlenoselect"));
  // A bundle without selectmatch is refused while loading, before anything at all reaches stdout.
  EXPECT_EQ(noselect.status, 1);
  EXPECT_EQ(noselect.err.rfind("tolvex: error when handling shared libraries: ", 0), 0u)
      << noselect.err;
  EXPECT_EQ(noselect.out, "");

  Runresult nulltable = tolvex("-l 20 -selfun " + plugin("selbundlenulltable"));
  EXPECT_EQ(nulltable.status, 1);
  // A final-table function returning NULL fails the run with this exact message.
  EXPECT_EQ(nulltable.err, "tolvex: selectmatchFinaltable delivers NULL-ptr\n");

  // A path that doesn't exist gives the shared-library error prefix.
  Runresult missing = tolvex("-l 20 -selfun " + scratch->path + "/none.so");
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err.rfind("tolvex: error when handling shared libraries: ", 0), 0u);
}

TEST_F(FrontendRuns, CompletePlugins) {
  const std::string query = scratch->path + "/example.fna";
  // Plug-in names are looked up in the working directory too.
  Runresult motif =
      tolvex("-q " + query + " -complete tolvexmotiftest.so", {}, plugindir());
  ASSERT_EQ(motif.status, 0) << motif.err;
  // The whole stdout is compared: the motif plug-in reports the hooks start, demand, queryinput,
  // search and end in this order, with the values they received.
  EXPECT_EQ(motif.out, "# args=-q " + query + " -complete tolvexmotiftest.so " + index +
                           "\n# motif start add=0 remove=0\n# motif demand\n"
                           "# motif queryinput files=1 first=" +
                           query + " online=0 index=" + index +
                           " program=1\n# motif search tree=1 handler=1\n# motif end\n");
  Runresult keep = tolvex("-q " + query + " -complete tolvexmotiftest.so",
                          {{"TOLVEXMOTIFTESTKEEP", "1"}}, plugindir());
  EXPECT_EQ(keep.status, 0) << keep.err;
  // With TOLVEXMOTIFTESTFAIL set, a hook fails, the run exits 1 and the end hook is never
  // reported.
  Runresult fails = tolvex("-q " + query + " -complete tolvexmotiftest.so",
                           {{"TOLVEXMOTIFTESTFAIL", "1"}}, plugindir());
  EXPECT_EQ(fails.status, 1);
  EXPECT_EQ(fails.out.find("# motif end"), std::string::npos);

  // -version and -help after a loaded plug-in: its name copy is released, nothing is called.
  for (const char *args : {"-q x -complete tolvexmotiftest.so -version",
                           "-q x -complete pfxscantest.so -selfun selbundlefull.so -help"}) {
    // These runs stop at -version or -help after loading plug-ins. They must exit 0, stay silent
    // on stderr and report no plug-in hook.
    Runresult ended = tolvex(args, {}, plugindir());
    EXPECT_EQ(ended.status, 0) << args << ": " << ended.err;
    EXPECT_EQ(ended.err, "") << args;
    EXPECT_EQ(ended.out.find("# pfxscan"), std::string::npos) << args;
    EXPECT_EQ(ended.out.find("# motif"), std::string::npos) << args;
  }
  Runresult refuse = tolvex("-q " + query + " -complete tolvexmotifrefuse.so", {}, plugindir());
  EXPECT_EQ(refuse.status, 1);
  // The message names the entry point and the plug-in exactly as given on the command line.
  EXPECT_EQ(refuse.err, "tolvex: entry point \"tolvexplugingetinterface\" not found in "
                        "\"tolvexmotifrefuse.so\"\n");
  Runresult noentry =
      tolvex("-q " + query + " -complete tolvexmotifnoentry.so", {}, plugindir());
  EXPECT_EQ(noentry.status, 1);
  // A library without the entry symbol gives the shared-library prefix, and the message names the
  // symbol.
  EXPECT_EQ(noentry.err.rfind("tolvex: error when handling shared libraries: ", 0), 0u);
  EXPECT_NE(noentry.err.find("tolvexplugingetinterface"), std::string::npos);

  Runresult pfxfail =
      tolvex("-q " + query + " -complete pfxscantest.so", {{"PFXSCANTESTFAIL", "1"}}, plugindir());
  // With PFXSCANTESTFAIL set, the start hook is reported but no call follows, and the run exits 1.
  EXPECT_EQ(pfxfail.status, 1);
  EXPECT_NE(pfxfail.out.find("# pfxscan start add=0 remove=0\n"), std::string::npos);
  EXPECT_EQ(pfxfail.out.find("# pfxscan call"), std::string::npos);
  // The pfxscan plug-in searches each query sequence of the exact indexed search and reports
  // through the host's final match handler.
  Runresult pfx = tolvex("-q " + query + " -complete pfxscantest.so", {}, plugindir());
  ASSERT_EQ(pfx.status, 0) << pfx.err;
  const std::vector<std::string> lines = matchlines(pfx.out);
  // One match line per query sequence. Fields 1 to 3 read "00D" together, field 0 equals field 4,
  // and field 5 is the query number.
  ASSERT_EQ(lines.size(), 3u) << pfx.out;
  EXPECT_NE(pfx.out.find("# pfxscan search query=0 length="), std::string::npos) << pfx.out;
  EXPECT_NE(pfx.out.find("# pfxscan search query=2 length="), std::string::npos) << pfx.out;
  EXPECT_NE(pfx.out.find(" state=1\n"), std::string::npos) << pfx.out;
  for (size_t q = 0; q < lines.size(); q++) {
    const std::vector<std::string> field = words(lines[q]);
    ASSERT_EQ(field.size(), 11u) << lines[q];
    EXPECT_EQ(field[1] + field[2] + field[3], "00D") << lines[q];
    EXPECT_EQ(field[0], field[4]) << lines[q];
    EXPECT_EQ(field[5], std::to_string(q)) << lines[q];
  }
  // Its failure fails the run; the palindromic pass asks it again with the reverse complements.
  Runresult pfxsearchfail = tolvex("-q " + query + " -complete pfxscantest.so",
                                   {{"PFXSCANTESTSEARCHFAIL", "1"}}, plugindir());
  // With PFXSCANTESTSEARCHFAIL set, the run exits 1 and no search of query 1 is reported.
  EXPECT_EQ(pfxsearchfail.status, 1);
  EXPECT_EQ(pfxsearchfail.out.find("# pfxscan search query=1"), std::string::npos);
  Runresult pfxboth = tolvex("-q " + query + " -complete pfxscantest.so -d -p", {}, plugindir());
  ASSERT_EQ(pfxboth.status, 0) << pfxboth.err;
  // With -d -p both passes ask the plug-in, so the three matches appear twice.
  EXPECT_EQ(matchlines(pfxboth.out).size(), 6u) << pfxboth.out;
}

// What the library entry handed to the caller's functions.
struct Received {
  // Copies of the matches in the order collectmatch received them.
  std::vector<Storematch> matches;
  // Number of calls to recordoptions; each run is expected to make one.
  int callbacks = 0;
  Uint minimallength = 0;
};

Sint collectmatch(void *info, Multiseq *database, Multiseq *query, Storematch *match) {
  (void)database;
  (void)query;
  // Stores a copy of the match; returning 0 lets the run go on.
  static_cast<Received *>(info)->matches.push_back(*match);
  return 0;
}

Sint refusematch(void *info, Multiseq *database, Multiseq *query, Storematch *match) {
  (void)info;
  (void)database;
  (void)query;
  (void)match;
  // A nonzero result fails the run; calltolvex then returns -6.
  return 1;
}

void recordoptions(void *info, Matchoptions *matchoptions) {
  Received *received = static_cast<Received *>(info);
  received->callbacks++;
  // Records the minimal length parsed from the options, so the test can see -l 20 arrive.
  received->minimallength = matchoptions->matchparams.minimallength;
}

Sint keepeven(Alphabet *alpha, Multiseq *database, Multiseq *query, Storematch *match) {
  (void)alpha;
  (void)database;
  (void)query;
  // Returns 1 to keep a match and 0 to drop it, which is the rule bundle.selectmatch follows.
  return match->length1 % 2 == 0 ? 1 : 0;
}

TEST_F(FrontendRuns, LibraryEntryWithCallersFunctions) {
  Runresult plain = tolvex("-l 20");
  ASSERT_EQ(plain.status, 0) << plain.err;
  const std::vector<std::string> lines = matchlines(plain.out);

  const std::string outpath = scratch->path + "/entry.out";
  std::vector<const char *> argv = {"tolvex", "-l", "20", index.c_str()};
  // The four trees are initialized once and reused across calls; they are freed after every call,
  // and each free must return 0.
  Virtualtree trees[4];
  for (Virtualtree &tree : trees) {
    initvirtualtree(&tree);
  }
  Received received;
  FILE *outfp = fopen(outpath.c_str(), "w");
  // received is the info pointer for both recordoptions and collectmatch. The verbose function,
  // the output stream, no bundle and the four trees follow.
  Sint rval = calltolvex((int)argv.size(), argv.data(), &received, recordoptions, "collectmatch",
                         collectmatch, showverboseline, outfp, nullptr, &trees[0], &trees[1],
                         &trees[2], &trees[3]);
  fclose(outfp);
  ASSERT_EQ(rval, 0) << errormessagebuffer();
  EXPECT_EQ(freevirtualtrees(&trees[0], &trees[1], &trees[2], &trees[3]), 0);
  EXPECT_EQ(received.callbacks, 1);
  EXPECT_EQ(received.minimallength, 20u);
  ASSERT_EQ(received.matches.size(), lines.size());
  for (size_t i = 0; i < lines.size(); i++) {
    EXPECT_EQ(std::stoul(lines[i]), received.matches[i].length1) << lines[i];
    // idnumber counts from 0 in delivery order, matching the order of the printed lines.
    EXPECT_EQ(received.matches[i].idnumber, i);
  }
  // The caller's function takes the matches: only the header reaches the stream.
  EXPECT_EQ(fronttest::readfile(outpath), "# args=-l 20 " + index + "\n");

  // It takes them in place of the post-processing, so the marking of query sequences, which
  // this index without query sequences cannot have, refuses nothing.
  for (const char *marking : {"-qnomatch", "-qmaskmatch"}) {
    SCOPED_TRACE(marking);
    // -qnomatch gets a number and -qmaskmatch a character. As a program run, each is refused with
    // status 1.
    const std::string argument = strcmp(marking, "-qnomatch") == 0 ? "5" : "X";
    EXPECT_EQ(tolvex(std::string(marking) + " " + argument + " -l 20").status, 1);
    // argument lives for the whole iteration, so its c_str pointer in marked stays valid during
    // the call.
    std::vector<const char *> marked = {"tolvex", marking, argument.c_str(), "-l", "20",
                                        index.c_str()};
    Received taken;
    outfp = fopen(outpath.c_str(), "w");
    rval = calltolvex((int)marked.size(), marked.data(), &taken, nullptr, "collectmatch",
                      collectmatch, showverboseline, outfp, nullptr, &trees[0], &trees[1],
                      &trees[2], &trees[3]);
    fclose(outfp);
    ASSERT_EQ(rval, 0) << errormessagebuffer();
    EXPECT_EQ(freevirtualtrees(&trees[0], &trees[1], &trees[2], &trees[3]), 0);
    // Through calltolvex with a caller function, every match still arrives.
    EXPECT_EQ(taken.matches.size(), lines.size());
  }

  // A caller's selection bundle is used as it is; -selfun is then refused.
  Selectionbundle bundle;
  // Zeroing leaves every hook except selectmatch null, the same shape as the minimal bundle.
  memset(&bundle, 0, sizeof bundle);
  bundle.selectmatch = keepeven;
  Received selected;
  outfp = fopen(outpath.c_str(), "w");
  rval = calltolvex((int)argv.size(), argv.data(), &selected, nullptr, "collectmatch",
                    collectmatch, showverboseline, outfp, &bundle, &trees[0], &trees[1],
                    &trees[2], &trees[3]);
  fclose(outfp);
  ASSERT_EQ(rval, 0) << errormessagebuffer();
  EXPECT_EQ(freevirtualtrees(&trees[0], &trees[1], &trees[2], &trees[3]), 0);
  for (const Storematch &match : selected.matches) {
    EXPECT_EQ(match.length1 % 2, 0u);
  }
  // Some odd-length matches must exist, so that the selection visibly drops matches.
  EXPECT_LT(selected.matches.size(), received.matches.size());
  std::vector<const char *> selfun = {"tolvex", "-selfun", "x.so", "-l", "20",
                                            index.c_str()};
  outfp = fopen(outpath.c_str(), "w");
  rval = calltolvex((int)selfun.size(), selfun.data(), nullptr, nullptr, "collectmatch",
                    collectmatch, showverboseline, outfp, &bundle, &trees[0], &trees[1],
                    &trees[2], &trees[3]);
  fclose(outfp);
  // -selfun together with a caller's bundle is an option error, -2.
  EXPECT_EQ(rval, -2);

  // A failing process-match function fails the run.
  outfp = fopen(outpath.c_str(), "w");
  rval = calltolvex((int)argv.size(), argv.data(), nullptr, nullptr, "refusematch", refusematch,
                    showverboseline, outfp, nullptr, &trees[0], &trees[1], &trees[2],
                    &trees[3]);
  fclose(outfp);
  EXPECT_EQ(rval, -6);
  EXPECT_EQ(freevirtualtrees(&trees[0], &trees[1], &trees[2], &trees[3]), 0);

  // A stream that refuses the output fails the run, also when only the header goes there.
  outfp = fopen("/dev/full", "w");
  ASSERT_NE(outfp, nullptr);
  Received lost;
  rval = calltolvex((int)argv.size(), argv.data(), &lost, nullptr, "collectmatch",
                    collectmatch, showverboseline, outfp, nullptr, &trees[0], &trees[1],
                    &trees[2], &trees[3]);
  EXPECT_EQ(rval, -8);
  // fileno is read while outfp is still open, before the fclose below.
  EXPECT_EQ(std::string(errormessagebuffer()), "cannot write file descriptor " +
                                                   std::to_string(fileno(outfp)) + ": " +
                                                   strerror(ENOSPC));
  fclose(outfp);
  EXPECT_EQ(freevirtualtrees(&trees[0], &trees[1], &trees[2], &trees[3]), 0);

  // Usage, help and option errors.
  std::vector<const char *> usage = {"tolvex"};
  // Return codes: -1 for argv with no arguments, 1 for -version, -2 for an invalid option value
  // (-l 0), and -5 for an index that cannot be found, here with a null stream.
  EXPECT_EQ(calltolvex(1, usage.data(), nullptr, nullptr, "NULL", nullptr, showverboseline,
                       stdout, nullptr, &trees[0], &trees[1], &trees[2], &trees[3]),
            -1);
  std::vector<const char *> version = {"tolvex", "-q", "a", "-version", "idx"};
  EXPECT_EQ(calltolvex(5, version.data(), nullptr, nullptr, "NULL", nullptr, showverboseline,
                       stdout, nullptr, &trees[0], &trees[1], &trees[2], &trees[3]),
            1);
  std::vector<const char *> wrong = {"tolvex", "-l", "0", "idx"};
  EXPECT_EQ(calltolvex(4, wrong.data(), nullptr, nullptr, "NULL", nullptr, showverboseline,
                       stdout, nullptr, &trees[0], &trees[1], &trees[2], &trees[3]),
            -2);
  std::vector<const char *> missing = {"tolvex", "-l", "20", "/nonexistent/idx"};
  EXPECT_EQ(calltolvex(4, missing.data(), nullptr, nullptr, "NULL", nullptr, showverboseline,
                       nullptr, nullptr, &trees[0], &trees[1], &trees[2], &trees[3]),
            -5);
  EXPECT_EQ(freevirtualtrees(&trees[0], &trees[1], &trees[2], &trees[3]), 0);
  // After every run has been freed, the space count is back at 0.
  EXPECT_EQ(getspacecurrent(), 0u);
}

TEST(FrontendLoading, BundlesAndPlugins) {
  Selectionbundle bundle;
  // The full bundle resolves all five hooks and keeps the library handle.
  ASSERT_EQ(openselectionbundle(plugin("selbundlefull").c_str(), &bundle), 0)
      << errormessagebuffer();
  EXPECT_NE(bundle.libraryhandle, nullptr);
  EXPECT_NE(bundle.selectmatch, nullptr);
  EXPECT_NE(bundle.selectmatchInit, nullptr);
  EXPECT_NE(bundle.selectmatchWrap, nullptr);
  EXPECT_NE(bundle.selectmatchHeader, nullptr);
  EXPECT_NE(bundle.selectmatchFinaltable, nullptr);
  EXPECT_EQ(closeselectionbundle(&bundle), 0);

  ASSERT_EQ(openselectionbundle(plugin("selbundleminimal").c_str(), &bundle), 0);
  EXPECT_NE(bundle.selectmatch, nullptr);
  EXPECT_EQ(bundle.selectmatchInit, nullptr);
  EXPECT_EQ(bundle.selectmatchWrap, nullptr);
  EXPECT_EQ(bundle.selectmatchHeader, nullptr);
  EXPECT_EQ(bundle.selectmatchFinaltable, nullptr);
  Storematch match;
  memset(&match, 0, sizeof match);
  match.length1 = 31;
  EXPECT_EQ(bundle.selectmatch(nullptr, nullptr, nullptr, &match), 1);
  match.length1 = 30;
  EXPECT_EQ(bundle.selectmatch(nullptr, nullptr, nullptr, &match), 0);

  // A bundle without selectmatch fails to open with -1 and the shared-library message prefix.
  EXPECT_EQ(openselectionbundle(plugin("selbundlenoselect").c_str(), &bundle), -1);
  EXPECT_EQ(std::string(errormessagebuffer()).rfind("error when handling shared libraries: ", 0),
            0u);

  Pluginhandle handle;
  // filename holds the path as passed, and every function slot must be resolved.
  ASSERT_EQ(openplugin(plugin("tolvexmotiftest").c_str(), &handle), 0) << errormessagebuffer();
  EXPECT_STREQ(handle.filename, plugin("tolvexmotiftest").c_str());
  for (int slot = 0; slot < PLUGINNUMOFSLOTS; slot++) {
    EXPECT_NE(handle.functions[slot], nullptr) << slot;
  }
  Plugincontext context;
  memset(&context, 0, sizeof context);
  // Called on a zeroed context, the demand function sets demandremove to all bits, the value the
  // earlier run relies on to drop every table.
  EXPECT_EQ(handle.functions[PLUGINDEMAND](&context), 0);
  EXPECT_EQ(context.demandremove, ~(Uint)0);
  // closeplugin clears the stored filename.
  EXPECT_EQ(closeplugin(&handle), 0);
  EXPECT_EQ(handle.filename, nullptr);

  // Return codes: -2 when the entry point is missing, -1 when the library fails to load.
  // closeplugin returns 0 after each failed open too.
  EXPECT_EQ(openplugin(plugin("tolvexmotifrefuse").c_str(), &handle), -2);
  EXPECT_EQ(std::string(errormessagebuffer()),
            "entry point \"tolvexplugingetinterface\" not found in \"" +
                plugin("tolvexmotifrefuse") + "\"");
  EXPECT_EQ(closeplugin(&handle), 0);
  EXPECT_EQ(openplugin(plugin("tolvexmotifnoentry").c_str(), &handle), -1);
  EXPECT_EQ(closeplugin(&handle), 0);
  EXPECT_EQ(openplugin("/nonexistent/tolvexmotifx.so", &handle), -1);
  EXPECT_EQ(std::string(errormessagebuffer()).rfind("error when handling shared libraries: ", 0),
            0u);
  EXPECT_EQ(closeplugin(&handle), 0);

  // A bare name is found in the working directory.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // The working directory is restored before the result is checked, so later tests run in the
  // original directory whatever the outcome.
  ASSERT_EQ(chdir(plugindir().c_str()), 0);
  Sint local = openplugin("pfxscantest.so", &handle);
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_EQ(local, 0) << errormessagebuffer();
  EXPECT_EQ(closeplugin(&handle), 0);
  // Every bundle and plug-in has been closed, so the space count must be back at 0.
  EXPECT_EQ(getspacecurrent(), 0u);
}

}  // namespace
