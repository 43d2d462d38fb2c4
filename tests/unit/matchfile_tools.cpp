// Match files read back: tolvex writes them, tolvexpick reads them again (round trips, sort
// modes, limits, -absolute), and damaged or hostile files are refused cleanly.
#include <algorithm>
#include <map>
#include <set>

#include "frontend_testutil.h"

using namespace fronttest;

namespace {

std::string plugin(const std::string &name) { return bindir() + "/plugins/" + name + ".so"; }

// The lines of a text that are not comments.
std::vector<std::string> matchlines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] != '#') {
      lines.push_back(line);
    }
  }
  return lines;
}

std::vector<std::string> sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The match lines no other line contains in both instances (of identical lines one stays):
// instances are (sequence, relative start, length), so containment needs equal sequences.
std::vector<std::string> noncontained(const std::vector<std::string> &lines) {
  struct Parsed {
    long l1, s1, r1, l2, s2, r2;
  };
  std::vector<Parsed> parsed;
  for (const std::string &line : lines) {
    std::vector<std::string> tokens = words(line);
    Parsed p{};
    if (isalpha(tokens[2][0])) {  // -absolute: positions in place of (sequence, start)
      p = Parsed{std::stol(tokens[0]), 0, std::stol(tokens[1]), std::stol(tokens[3]), 0,
                 std::stol(tokens[4])};
    } else {
      p = Parsed{std::stol(tokens[0]), std::stol(tokens[1]), std::stol(tokens[2]),
                 std::stol(tokens[4]), std::stol(tokens[5]), std::stol(tokens[6])};
    }
    parsed.push_back(p);
  }
  auto inside = [](const Parsed &q, const Parsed &p) {
    return q.s1 == p.s1 && q.s2 == p.s2 && p.r1 <= q.r1 && q.r1 + q.l1 <= p.r1 + p.l1 &&
           p.r2 <= q.r2 && q.r2 + q.l2 <= p.r2 + p.l2;
  };
  std::vector<std::string> kept;
  for (size_t i = 0; i < parsed.size(); i++) {
    bool contained = false;
    for (size_t j = 0; j < parsed.size() && !contained; j++) {
      const bool same = inside(parsed[i], parsed[j]) && inside(parsed[j], parsed[i]);
      contained = j != i && inside(parsed[i], parsed[j]) && (!same || j < i);
    }
    if (!contained) {
      kept.push_back(lines[i]);
    }
  }
  return kept;
}

// The first comment line of a text.
std::string firstline(const std::string &text) { return text.substr(0, text.find('\n')); }

class Matchfiletest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch = new Scratchdir();
    index = buildexampleindex(scratch->path);
  }
  static void TearDownTestSuite() {
    delete scratch;
    scratch = nullptr;
  }

  // Runs tolvex with the options on the index and writes its output into a match file.
  static std::string makematchfile(const std::string &name, const std::string &options) {
    Runresult run = runprogram("tolvex", words(options + " " + index));
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string path = scratch->path + "/" + name;
    std::ofstream(path) << run.out;
    return path;
  }

  static std::string writefile(const std::string &name, const std::string &content) {
    const std::string path = scratch->path + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  static Runresult pick(const std::string &options, const std::string &file,
                        const Envlist &env = {}) {
    std::vector<std::string> args = words(options);
    args.push_back(file);
    return runprogram("tolvexpick", args, env);
  }

  static Scratchdir *scratch;
  static std::string index;
};

Scratchdir *Matchfiletest::scratch = nullptr;
std::string Matchfiletest::index;

// Every output form of tolvex that a match file may hold comes back: tolvexpick writes the
// file's own "# args=" line and the same match lines less those contained in another.
TEST_F(Matchfiletest, RoundTripsKeepEveryMatchLine) {
  for (const std::string &options : std::vector<std::string>{"-l 20", "-l 14", "-l 20 -absolute", "-l 20 -noscore", "-l 20 -noidentity",
        "-l 20 -noscore -noidentity -absolute", "-l 25 -supermax", "-l 20 -best 3",
        "-l 16 -best 5 -sort ia", "-l 14 -p", "-l 14 -d -p", "-l 14 -d -p -absolute",
        "-l 20 -q " + scratch->path + "/example.fna",
        "-l 16 -p -q " + scratch->path + "/example.fna"}) {
    SCOPED_TRACE(options);
    const std::string file = makematchfile("roundtrip.match", options);
    const std::string written = readfile(file);
    Runresult picked = pick(options.find("-absolute") != std::string::npos ? "-absolute" : "",
                            file);
    ASSERT_EQ(picked.status, 0) << picked.err;
    EXPECT_EQ(firstline(picked.out), firstline(written));
    if (options.find("-no") == std::string::npos) {
      EXPECT_EQ(sorted(matchlines(picked.out)), sorted(noncontained(matchlines(written))));
    } else {
      // The reader reads files without score or identity; tolvexpick writes every column.
      EXPECT_EQ(matchlines(picked.out).size(), matchlines(written).size());
    }
  }
}

// The sort modes order the matches read; without -sort the table is in containment order
// (ascending position1). -sort with -best k writes the first k of the order (without -sort,
// -best k keeps the k best, all of them here); a limit filters while reading.
TEST_F(Matchfiletest, SortBestAndLimits) {
  const std::string file = makematchfile("sort.match", "-l 10");
  const std::vector<std::string> all = matchlines(readfile(file));
  ASSERT_GE(all.size(), 4u);
  auto lengths = [](const std::vector<std::string> &lines) {
    std::vector<long> values;
    for (const std::string &line : lines) {
      values.push_back(std::stol(line));
    }
    return values;
  };
  Runresult descending = pick("-sort ld", file);
  ASSERT_EQ(descending.status, 0) << descending.err;
  std::vector<long> down = lengths(matchlines(descending.out));
  EXPECT_TRUE(std::is_sorted(down.rbegin(), down.rend()));
  EXPECT_EQ(sorted(matchlines(descending.out)), sorted(all));
  Runresult ascending = pick("-sort la", file);
  std::vector<long> up = lengths(matchlines(ascending.out));
  EXPECT_TRUE(std::is_sorted(up.begin(), up.end()));
  for (const char *mode : {"ia", "id", "ja", "jd", "ea", "ed", "sa", "sd", "ida", "idd"}) {
    Runresult sortedrun = pick(std::string("-sort ") + mode, file);
    ASSERT_EQ(sortedrun.status, 0) << mode << sortedrun.err;
    EXPECT_EQ(sorted(matchlines(sortedrun.out)), sorted(all)) << mode;
  }
  Runresult best = pick("-sort ld -best 2", file);
  std::vector<std::string> besttwo = matchlines(best.out);
  ASSERT_EQ(besttwo.size(), 2u);
  EXPECT_EQ(besttwo[0], matchlines(descending.out)[0]);
  EXPECT_EQ(besttwo[1], matchlines(descending.out)[1]);
  EXPECT_EQ(matchlines(pick("-best 1000", file).out).size(), all.size());
  Runresult limited = pick("-l 12", file);
  ASSERT_EQ(limited.status, 0) << limited.err;
  for (long length : lengths(matchlines(limited.out))) {
    EXPECT_GE(length, 12);
  }
  size_t atleast12 = 0;
  for (long length : lengths(all)) {
    atleast12 += length >= 12 ? 1 : 0;
  }
  EXPECT_EQ(matchlines(limited.out).size(), atleast12);
}

// -absolute output of a relative file equals what tolvex -absolute writes; the reverse too.
TEST_F(Matchfiletest, AbsoluteAndRelativeColumnsConvert) {
  const std::string relative = makematchfile("relative.match", "-l 12");
  const std::string absolute = makematchfile("absolute.match", "-l 12 -absolute");
  Runresult toabsolute = pick("-absolute", relative);
  ASSERT_EQ(toabsolute.status, 0) << toabsolute.err;
  EXPECT_EQ(sorted(matchlines(toabsolute.out)), sorted(matchlines(readfile(absolute))));
  Runresult torelative = pick("", absolute);
  ASSERT_EQ(torelative.status, 0) << torelative.err;
  EXPECT_EQ(sorted(matchlines(torelative.out)), sorted(matchlines(readfile(relative))));
}

// Hand-written files: shuffled order, palindromic lines, CR LF ends, comments and blank lines,
// an unterminated last line (not read).
TEST_F(Matchfiletest, HandWrittenFiles) {
  const std::string args = "# args=-l 12 -d -p " + index + "\n";
  const std::string file = writefile(
      "hand.match", args + " 25 1 981 D 25 2 900 0 6.71e-09 50 100.00\r\n\r\n# note\n" +
                        " 48 0 700 D 48 0 1479 0 9.54e-23 96 100.00\r\n" +
                        " \t \n" +
                        " 12 1 114 P 12 1 559 0 4.50e-01 24 100.00\n" +
                        " 31 0 1148 D 31 1 350 0 1.64e-12 62 100.00");
  Runresult picked = pick("", file);
  ASSERT_EQ(picked.status, 0) << picked.err;
  std::vector<std::string> lines = matchlines(picked.out);
  ASSERT_EQ(lines.size(), 3u) << picked.out;
  EXPECT_EQ(lines[0].substr(0, 3), " 48");
  EXPECT_NE(lines[1].find("   P  "), std::string::npos) << lines[1];
  EXPECT_EQ(lines[2].substr(0, 3), " 25");
}

// Damaged and hostile files: each is refused with status 1 and its message; none crashes.
TEST_F(Matchfiletest, DamagedFilesAreRefused) {
  const std::string args = "# args=-l 20 " + index + "\n";
  const std::string good = " 48 0 700 D 48 0 1479 0 9.54e-23 96 100.00\n";
  struct Case {
    std::string name, content, message;
  };
  const std::vector<Case> cases = {
      {"empty", "", "empty matchfile"},
      {"comments", "# one\n# two\n", "argument line \"# args=...\" is missing"},
      {"matchfirst", good + args, "line 1: argument line \"# args=...\" is missing"},
      {"secondargs", args + good + args, "line 3: argument line \"# args=...\" already occurred"},
      {"position1", args + " 48 x 700 D 48 0 1479 0 1e-3 96 100.00\n",
       "line 2: cannot read seqnum1 and relpos1"},
      {"modechar", args + " 48 0 700 X 48 0 1479 0 1e-3 96 100.00\n",
       "modechar must be either D, P, F, G, H, or I"},
      {"length2", args + " 48 0 700 D z 0 1479 0 1e-3 96 100.00\n", "cannot read length2"},
      {"distance", args + " 48 0 700 D 48 0 1479 q 1e-3 96 100.00\n", "cannot read distance"},
      {"evalue", args + " 48 0 700 D 48 0 1479 0 e 96 100.00\n", "cannot read Evalue"},
      {"score", args + " 48 0 700 D 48 0 1479 0 1e-3 s 100.00\n", "cannot read score"},
      {"identity", args + " 48 0 700 D 48 0 1479 0 1e-3 96\n", "cannot read identity score"},
      {"negative", args + " 48 0 -700 D 48 0 1479 0 1e-3 96 100.00\n",
       "negative value -700 not allowed"},
      {"pastsequence", args + " 48 0 2000 D 48 0 1479 0 1e-3 96 100.00\n",
       "instance 1 of length 48 at relative position 2000 exceeds sequence 0"},
      {"lengthpast", args + " 48 0 700 D 900 0 1479 0 1e-3 96 100.00\n",
       "distance 0 does not fit lengths 48 and 900"},
      {"seqnum", args + " 48 0 700 D 48 7 1479 0 1e-3 96 100.00\n",
       "sequence number2 7 does not exist"},
      {"hugevalue", args + " 48 0 99999999999999999999 D 48 0 1 0 1e-3 96 100.00\n",
       "cannot read seqnum1 and relpos1"},
      {"hamming", args + " 48 0 700 D 48 0 1479 -49 1e-3 96 100.00\n",
       "distance -49 does not fit lengths 48 and 48"},
      {"unknownindex", "# args=-l 20 " + scratch->path + "/nothere\n" + good, "nothere"},
      {"showmode", "# args=-l 20 -s " + index + "\n" + good,
       "with sequence content of the matches"},
      {"countonly", "# args=-l 20 -i " + index + "\n" + good,
       "containing only the number of matches"},
      {"nodist", "# args=-l 20 -nodist " + index + "\n" + good, "without distance information"},
      {"badoption", "# args=-l 20 -nosuchoption " + index + "\n" + good, "nosuchoption"},
  };
  std::vector<std::vector<std::string>> runs;
  for (const Case &c : cases) {
    runs.push_back({writefile(c.name + ".match", c.content)});
  }
  std::vector<Runresult> results = runprogrammany("tolvexpick", runs);
  for (size_t i = 0; i < cases.size(); i++) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(results[i].status, 1) << results[i].out;
    EXPECT_NE(results[i].err.find(cases[i].message), std::string::npos) << results[i].err;
    EXPECT_EQ(results[i].err.find("ERROR: AddressSanitizer"), std::string::npos);
  }
}

// Code named in the "# args=" line of a match file is never loaded, whatever the file says.
TEST_F(Matchfiletest, ArgumentLineNeverLoadsCode) {
  const std::string marker = scratch->path + "/marker";
  const std::string file = writefile(
      "hostile.match", "# args=-l 20 -selfun " + plugin("markeronload") + " " + index + "\n" +
                           " 48 0 700 D 48 0 1479 0 9.54e-23 96 100.00\n");
  Runresult picked = pick("", file, {{"TOLVEX_MARKER_FILE", marker}});
  EXPECT_EQ(picked.status, 0) << picked.err;
  EXPECT_EQ(matchlines(picked.out).size(), 1u);
  EXPECT_FALSE(std::ifstream(marker).good()) << "the bundle named in the match file was loaded";
  // The marker works: loading the bundle on purpose leaves it.
  Runresult loaded = pick("-selfun " + plugin("markeronload"), file,
                          {{"TOLVEX_MARKER_FILE", marker}});
  EXPECT_EQ(loaded.status, 0) << loaded.err;
  EXPECT_TRUE(std::ifstream(marker).good());
}

// A selection bundle's failure is the run's failure; its kept matches are written.
TEST_F(Matchfiletest, SelectionBundleFailuresFail) {
  const std::string file = makematchfile("bundle.match", "-l 20");
  const std::string bundle = "-selfun " + plugin("selbundlefailing");
  Runresult failing = pick(bundle, file);
  EXPECT_EQ(failing.status, 1);
  EXPECT_NE(failing.err.find("selectmatch failed"), std::string::npos) << failing.err;
  Runresult kept = pick(bundle + " -l 40", file);
  EXPECT_EQ(kept.status, 0) << kept.err;
  EXPECT_EQ(matchlines(kept.out).size(), 1u);
  for (const char *variable : {"TOLVEX_FAIL_INIT", "TOLVEX_FAIL_WRAP"}) {
    Runresult run = pick(bundle + " -l 40", file, {{variable, "1"}});
    EXPECT_EQ(run.status, 1) << variable;
    EXPECT_NE(run.err.find("failed"), std::string::npos) << run.err;
  }
  Runresult full = pick("-selfun " + plugin("selbundlefull"), file);
  EXPECT_EQ(full.status, 0) << full.err;
  EXPECT_NE(full.out.find("# init"), std::string::npos);
}

// The options tolvexpick refuses and its plain answers.
TEST_F(Matchfiletest, OptionsOfThePicker) {
  const std::string file = makematchfile("options.match", "-l 20");
  Runresult query = pick("-q x", file);
  EXPECT_EQ(query.status, 1);
  EXPECT_NE(query.err.find("-q"), std::string::npos) << query.err;
  Runresult help = runprogram("tolvexpick", {"-help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("-sort"), std::string::npos);
  // tolvexpick has no -help+: its -help lists every option it takes and points nowhere else.
  const std::string helpline = "-help          show all options\n";
  ASSERT_GE(help.out.size(), helpline.size());
  EXPECT_EQ(help.out.substr(help.out.size() - helpline.size()), helpline) << help.out;
  EXPECT_EQ(help.out.find("basic"), std::string::npos) << help.out;
  Runresult version = runprogram("tolvexpick", {"-version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("tolvexpick (Tolvex)", 0), 0u) << version.out;
  Runresult missing = runprogram("tolvexpick", {scratch->path + "/absent.match"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("absent.match"), std::string::npos);
}

}  // namespace

namespace {

// -dbcluster on a match file gives the clusters the matcher gives on the same run; a match
// file of a query run links query sequences and is refused.
TEST_F(Matchfiletest, ClustersTheDatabaseSequences) {
  for (const std::string percentages : {"1 1", "2 1", "50 50"}) {
    SCOPED_TRACE(percentages);
    const std::string file = makematchfile("cluster.match", "-l 12");
    Runresult picked = pick("-dbcluster " + percentages, file);
    ASSERT_EQ(picked.status, 0) << picked.err;
    Runresult matcher = runprogram("tolvex", words("-l 12 -dbcluster " + percentages + " " + index));
    ASSERT_EQ(matcher.status, 0) << matcher.err;
    EXPECT_EQ(picked.out, matcher.out.substr(matcher.out.find('\n') + 1));
  }
  const std::string fasta = scratch->path + "/example.fna";
  const std::string queryfile = makematchfile("query.match", "-q " + fasta + " -l 20");
  Runresult refused = pick("-dbcluster 1 1", queryfile);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("link query sequences"), std::string::npos) << refused.err;
}

}  // namespace

namespace {

// The cluster files of a directory whose names start with prefix: name after the prefix ->
// content without its "# args=" line.
std::map<std::string, std::string> clusterfiles(const std::string &dir, const std::string &prefix) {
  std::map<std::string, std::string> files;
  for (int size = 1; size < 64; size++) {
    for (int number = 0; number < 64; number++) {
      char name[64];
      snprintf(name, sizeof name, ".%d.%d.match", size, number);
      const std::string path = dir + "/" + prefix + name;
      if (std::ifstream(path).good()) {
        std::string content = readfile(path);
        files[name] = content.substr(content.find('\n') + 1);
      }
    }
  }
  return files;
}

// tolvexgroup on a match file writes the cluster files the matcher's own -pp tolvexgroup writes
// for the same run (but for the "# args=" line), with the reader's verbose lines on standard
// output; its refusals end with status 1.
TEST_F(Matchfiletest, GroupsTheMatchesOfAFile) {
  const std::string file = makematchfile("group.match", "-l 10");
  for (const auto &[option, value] :
       std::vector<std::pair<std::string, std::string>>{{"overlap", "10"}, {"overlap", "0"},
                                                        {"gapsize", "100"}, {"gapsize", "0"},
                                                        {"gapsize", "2000"}}) {
    SCOPED_TRACE(option + " " + value);
    const std::string prefix = "g" + option + value, ppprefix = "pp" + option + value;
    Runresult grouped = runprogram("tolvexgroup", {"-" + option, value, "-outprefix",
                                                   scratch->path + "/" + prefix, file});
    ASSERT_EQ(grouped.status, 0) << grouped.err;
    EXPECT_NE(grouped.out.find("# read self matches\n# cluster "), std::string::npos)
        << grouped.out;
    Runresult matcher = runprogram(
        "tolvex", words("-l 10 -pp tolvexgroup " + option + " " + value + " outprefix " +
                        scratch->path + "/" + ppprefix + " " + index));
    ASSERT_EQ(matcher.status, 0) << matcher.err;
    std::map<std::string, std::string> fromfile = clusterfiles(scratch->path, prefix);
    EXPECT_FALSE(fromfile.empty());
    EXPECT_EQ(fromfile, clusterfiles(scratch->path, ppprefix));
  }
  Runresult noprefix = runprogram("tolvexgroup", {"-overlap", "5", file});
  EXPECT_EQ(noprefix.status, 1);
  EXPECT_NE(noprefix.err.find("-outprefix"), std::string::npos) << noprefix.err;
  Runresult damaged = runprogram("tolvexgroup", {"-overlap", "5", "-outprefix",
                                                 scratch->path + "/bad",
                                                 writefile("bad.match", "# args=-l 20 " + index +
                                                           "\n 48 0 9999 D 48 0 1 0 1 96 100\n")});
  EXPECT_EQ(damaged.status, 1);
  EXPECT_NE(damaged.err.find("exceeds sequence 0"), std::string::npos) << damaged.err;
  Runresult help = runprogram("tolvexgroup", {"-help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("-outprefix"), std::string::npos);
}

}  // namespace

namespace {

// The output cut into blocks that each begin with one of the match lines given.
std::vector<std::string> blocks(const std::string &text, const std::vector<std::string> &heads) {
  std::set<std::string> headset(heads.begin(), heads.end());
  std::vector<std::string> result;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (headset.count(line) != 0) {
      result.push_back("");
    }
    if (!result.empty()) {
      result.back() += line + "\n";
    }
  }
  std::sort(result.begin(), result.end());
  return result;
}

// -s shows the alignment of each match read back as the matcher shows it; -s xml writes one
// well-formed XML document with a Match element per match.
TEST_F(Matchfiletest, AlignmentsAndXmlOfMatchesReadBack) {
  const std::string file = makematchfile("show.match", "-l 14 -d -p");
  const std::vector<std::string> heads = matchlines(readfile(file));
  Runresult shown = pick("-s", file);
  ASSERT_EQ(shown.status, 0) << shown.err;
  Runresult matcher = runprogram("tolvex", words("-l 14 -d -p -s " + index));
  ASSERT_EQ(matcher.status, 0) << matcher.err;
  EXPECT_EQ(blocks(shown.out, heads), blocks(matcher.out, heads));
  Runresult xml = pick("-s xml", file);
  ASSERT_EQ(xml.status, 0) << xml.err;
  EXPECT_EQ(xml.out.rfind("<?xml", 0), 0u) << xml.out.substr(0, 200);
  size_t elements = 0;
  for (size_t at = xml.out.find("<Match>"); at != std::string::npos;
       at = xml.out.find("<Match>", at + 1)) {
    elements++;
  }
  EXPECT_EQ(elements, heads.size());
  if (system("command -v xmllint > /dev/null 2>&1") == 0) {
    const std::string path = writefile("picked.xml", xml.out);
    EXPECT_EQ(system(("xmllint --noout '" + path + "'").c_str()), 0) << xml.out;
  }
}

}  // namespace

namespace {

// The token of a match line at index, replaced.
std::string withtoken(const std::string &line, size_t index, const std::string &value) {
  std::vector<std::string> tokens = words(line);
  tokens.at(index) = value;
  std::string joined;
  for (const std::string &token : tokens) {
    joined += " " + token;
  }
  return joined;
}

// The match files of every kind of run: a six-frame index, a protein index with a translated
// DNA query, an index holding query sequences, a sequence with tandem repeats, and a query with
// about one base in fifty replaced (a fixed choice), beside the example index.
class Matchfilekinds : public Matchfiletest {
 protected:
  static void SetUpTestSuite() {
    Matchfiletest::SetUpTestSuite();
    const std::string dir = scratch->path;
    const std::string example = dir + "/example.fna";
    framesindex = dir + "/frames.6fr";
    proteinindex = dir + "/protein";
    queryinindex = dir + "/withquery";
    tandemindex = dir + "/tandem";
    mutatedquery = dir + "/mutated.fna";
    const std::string data = std::string(TOLVEX_SOURCE_DIR) + "/tests/data/";
    for (const std::vector<std::string> &build :
         std::vector<std::vector<std::string>>{
             {"-db", data + "protein/uniprot_500_mmseqs2QUERY_first200.fa.gz", "-protein", "-pl",
              "-allout", "-indexname", proteinindex},
             {"-db", example, "-q", example, "-dna", "-pl", "-allout", "-indexname",
              queryinindex},
             {"-db", data + "dna/Saureus_4strains_first8k.fa", "-dna", "-pl", "-allout",
              "-indexname", tandemindex}}) {
      Runresult built = runprogram("tolvexbuild", build);
      EXPECT_EQ(built.status, 0) << built.err;
    }
    Runresult frames = runprogram("tolvexframes", {"-db", example, "-indexname", dir + "/frames"});
    EXPECT_EQ(frames.status, 0) << frames.err;
    std::string text = readfile(example);
    uint64_t state = 7;
    bool header = false;
    for (char &c : text) {
      header = c == '>' || (header && c != '\n');
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      if (!header && strchr("ACGT", c) != nullptr && (state >> 33) % 50 == 0) {
        c = "ACGT"[(state >> 40) % 4];
      }
    }
    std::ofstream(mutatedquery) << text;
  }

  // The first match line tolvex writes for the options on the index.
  static std::string firstmatch(const std::string &options, const std::string &indexname) {
    Runresult run = runprogram("tolvex", words(options + " " + indexname));
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> lines = matchlines(run.out);
    EXPECT_FALSE(lines.empty()) << options;
    return lines.empty() ? "" : lines[0];
  }

  static std::string framesindex, proteinindex, queryinindex, tandemindex, mutatedquery;
};

std::string Matchfilekinds::framesindex, Matchfilekinds::proteinindex,
    Matchfilekinds::queryinindex, Matchfilekinds::tandemindex, Matchfilekinds::mutatedquery;

// Every kind of run writes match files that are read back whole: each line is accepted (a
// refused line ends the run with status 1), written again unchanged, or removed as contained in
// another ("remove N contained matches").
TEST_F(Matchfilekinds, EveryKindOfRunReadsBack) {
  const std::string q = " -q " + mutatedquery;
  const std::vector<std::pair<std::string, std::string>> runs = {
      {"-l 20 -h 2", index},
      {"-l 20 -e 2", index},
      {"-l 30 -h 3 -allmax", index},
      {"-l 30 -e 3 -allmax -d -p", index},
      {"-l 20 -hxdrop 3 -d -p", index},
      {"-l 20 -exdrop 3 -d -p", index},
      {"-l 20 -exdrop 3 -d -p -absolute", index},
      {"-l 25 -supermax", index},
      {"-l 6 -tandem", tandemindex},
      {"-l 14 -d -p", tandemindex},
      {"-l 20 -d -p" + q, index},
      {"-l 30 -h 3" + q, index},
      {"-l 30 -e 3 -d -p" + q, index},
      {"-l 30 -hxdrop 3 -d -p" + q, index},
      {"-l 30 -exdrop 3 -d -p" + q, index},
      {"-l 20 -mum" + q, index},
      {"-l 20 -mum cand" + q, index},
      {"-complete -h 40" + q, index},
      {"-complete -e 40 -d -p" + q, index},
      {"-complete -e 40 -online" + q, index},
      {"-l 24", framesindex},
      {"-l 30 -h 2", framesindex},
      {"-l 30 -e 2", framesindex},
      {"-l 24 -absolute", framesindex},
      {"-l 6 -dnavsprot 1" + q, proteinindex},
      {"-l 30", queryinindex},
      {"-l 30 -absolute", queryinindex},
      {"-l 30 -mum", queryinindex},
  };
  for (const auto &[options, indexname] : runs) {
    SCOPED_TRACE(options + " " + indexname);
    Runresult run = runprogram("tolvex", words(options + " " + indexname));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string file = writefile("kind.match", run.out);
    const std::vector<std::string> written = matchlines(run.out);
    EXPECT_FALSE(written.empty());
    Runresult picked = pick(options.find("-absolute") != std::string::npos ? "-v -absolute" : "-v",
                            file);
    ASSERT_EQ(picked.status, 0) << picked.err;
    const std::vector<std::string> read = matchlines(picked.out);
    std::set<std::string> writtenset(written.begin(), written.end());
    for (const std::string &line : read) {
      EXPECT_EQ(writtenset.count(line), 1u) << line;
    }
    const size_t at = picked.out.find("# remove ");
    ASSERT_NE(at, std::string::npos) << picked.out;
    EXPECT_EQ(read.size() + std::stoul(picked.out.substr(at + 9)), written.size());
    EXPECT_NE(picked.out.find(firstline(run.out) + "\n"), std::string::npos);
  }
}

// Lines of match files that no run writes, one small file each: every one is refused with the
// file and the line, status 1 and nothing on standard output.
TEST_F(Matchfilekinds, FalseLinesAreRefused) {
  const std::string good = " 48 0 700 D 48 0 1479 0 9.54e-23 96 100.00";
  const std::string plain = "-l 20 " + index;
  const std::string frames = "-l 24 " + framesindex;
  const std::string framesline = firstmatch("-l 24", framesindex);
  const std::string translated = "-l 6 -dnavsprot 1 -q " + mutatedquery + " " + proteinindex;
  const std::string translatedline = firstmatch("-l 6 -dnavsprot 1 -q " + mutatedquery,
                                                proteinindex);
  const std::string length = words(framesline)[0];
  struct Case {
    std::string name, args, line, message;
  };
  const std::vector<Case> cases = {
      // Every field is read in full and within its type.
      {"beyond64bits", plain, withtoken(good, 0, "18446744073709551616"), "cannot read length1"},
      {"letterafter", plain, withtoken(good, 0, "1x"), "cannot read length1"},
      {"exponent", plain, withtoken(good, 0, "1e1"), "cannot read length1"},
      {"zerobyte", plain, std::string(1, '\0') + good, "cannot read length1"},
      {"zerobyteinside", plain, withtoken(good, 10, std::string("100.00\0", 7) + "1"),
       "cannot read identity score"},
      {"afteridentity", plain, good + " 7", "unexpected text after the identity"},
      {"afterscore", "-l 20 -noidentity " + index, good, "unexpected text after the score"},
      {"infinity", plain, withtoken(good, 8, "inf"), "cannot read Evalue"},
      {"hexadecimal", plain, withtoken(good, 8, "0x1p3"), "cannot read Evalue"},
      {"negativeevalue", plain, withtoken(good, 8, "-5e+300"), "Evalue must not be negative"},
      {"identity", plain, withtoken(good, 10, "1e308"),
       "identity 1e+308 does not fit the lengths and the distance (identity 100.00)"},
      {"score", plain, withtoken(good, 9, "95"),
       "score 95 does not fit the lengths and the distance (score 96)"},
      {"lengthzero", plain, " 0 0 700 D 0 0 1479 0 9.54e-23 0 100.00",
       "a match of length 0 is not allowed"},
      {"onseparator", "-l 20 -absolute " + index, " 1 2027 D 1 0 0 1e-3 2 100.00",
       "instance 1 of length 1 at relative position 2027 exceeds sequence 0 of length 2027"},
      {"pastend", "-l 20 -absolute " + index, " 1 5183 D 1 0 0 1e-3 2 100.00",
       "position1 5183 is beyond the sequences (length 5183)"},
      // The type and the lengths fit the run.
      {"framedistance", frames, withtoken(framesline, 7, "9223372036854775807"),
       "distance 9223372036854775807 does not fit lengths " + length + " and " + length},
      {"framenegative", frames, withtoken(framesline, 7, "-9223372036854775807"),
       "distance -9223372036854775807 does not fit lengths " + length + " and " + length},
      {"framelengths", frames, withtoken(withtoken(framesline, 0, "13"), 4, "11"),
       "length1 of a DNA instance must be a multiple of 3"},
      {"framelengthsdiffer", frames, withtoken(framesline, 4, "24"),
       "distance 0 does not fit lengths " + length + " and 24"},
      {"framedirect", frames, withtoken(framesline, 3, "D"),
       "modechar D: a six-frame match must be of type F, G, H or I"},
      {"framepalindromic", frames, withtoken(framesline, 3, "P"),
       "modechar P: a six-frame match must be of type F, G, H or I"},
      {"translatedreverse1", translated, withtoken(translatedline, 3, "H"),
       "modechar H: a match of a translated DNA query must be of type F or G"},
      {"translatedlength", translated,
       withtoken(translatedline, 4, std::to_string(std::stoul(words(translatedline)[4]) + 3)),
       "distance 0 does not fit lengths " + words(translatedline)[0] + " and " +
           std::to_string(std::stoul(words(translatedline)[4]) + 3)},
      {"untranslated", plain, withtoken(good, 3, "F"),
       "modechar F: a match of type F, G, H or I in a run without translation"},
      {"palindromicinrun", plain, withtoken(good, 3, "P"),
       "modechar P: a palindromic match in a run of direct matches only"},
      // The instances are what the line says.
      {"exactdiffers", plain, " 10 0 700 D 10 0 10 0 1e-3 20 100.00",
       "instances of an exact match differ in "},
      {"notpalindromic", "-l 20 -p " + index, withtoken(good, 3, "P"),
       "instances of an exact match differ in "},
      {"hammingcount", plain, " 48 0 700 D 48 0 1479 -2 1e-3 -90 95.83",
       "instances differ in 0 of 48 positions, not in 2"},
      {"editdistance", plain, " 48 0 700 D 48 0 1400 2 1e-3 90 95.83",
       "edit distance of the instances exceeds 2"},
      {"frameshifted", frames, withtoken(framesline, 2, std::to_string(std::stoul(
                                                           words(framesline)[2]) + 3)),
       "instances of an exact match differ in "},
      {"translatedcontent", translated,
       withtoken(translatedline, 6, std::to_string(std::stoul(words(translatedline)[6]) + 3)),
       "instances of an exact match differ in "},
  };
  std::vector<std::vector<std::string>> runs;
  std::vector<std::string> paths;
  for (const Case &c : cases) {
    paths.push_back(writefile(c.name + ".match", "# args=" + c.args + "\n" + c.line + "\n"));
    runs.push_back({paths.back()});
  }
  std::vector<Runresult> results = runprogrammany("tolvexpick", runs);
  for (size_t i = 0; i < cases.size(); i++) {
    SCOPED_TRACE(cases[i].name + ": " + cases[i].line);
    EXPECT_EQ(results[i].status, 1);
    EXPECT_EQ(results[i].out, "");
    const std::string expected =
        "tolvexpick: matchfile \"" + paths[i] + "\", line 2: " + cases[i].message;
    EXPECT_EQ(results[i].err.substr(0, expected.size()), expected) << results[i].err;
  }
}

// The argument line is refused before any output, with the file and the line: help and version
// words, no words, files that are not regular (a FIFO would block), names with control
// characters shown escaped, and every refusal of the matcher's parser.
TEST_F(Matchfilekinds, ArgumentLinesAreRefused) {
  const std::string good = " 48 0 700 D 48 0 1479 0 9.54e-23 96 100.00\n";
  const std::string fifodir = scratch->path + "/fifo";
  ASSERT_EQ(system(("mkdir -p '" + fifodir + "' && cp '" + index + "'.* '" + fifodir +
                    "' && rm '" + fifodir + "/ex.tis' && mkfifo '" + fifodir + "/ex.tis' '" +
                    fifodir + "/query.fna'")
                       .c_str()),
            0);
  struct Case {
    std::string name, args, message;
  };
  const std::vector<Case> cases = {
      {"help", "-help -l 20 " + index,
       "argument line \"# args=...\" asks for help instead of matches"},
      {"helpplus", "-l 20 -help+ " + index,
       "argument line \"# args=...\" asks for help instead of matches"},
      {"version", "-version " + index,
       "argument line \"# args=...\" asks for the version instead of matches"},
      {"empty", "", "argument line \"# args=...\" names no index"},
      {"blanks", "   ", "argument line \"# args=...\" names no index"},
      {"fifotable", "-l 20 " + fifodir + "/ex",
       "file \"" + fifodir + "/ex.tis\" is not a regular file"},
      {"fifoquery", "-l 20 -q " + fifodir + "/query.fna " + index,
       "file \"" + fifodir + "/query.fna\" is not a regular file"},
      {"directoryquery", "-l 20 -q " + fifodir + " " + index,
       "file \"" + fifodir + "\" is not a regular file"},
      {"carriagereturn", "-l 20 " + index + "\r1",
       "cannot open file \"" + index + "\\r1.prj\": No such file or directory"},
      {"option", "-l 20 -nosuchoption " + index, "illegal option \"-nosuchoption\""},
      {"showmode", "-l 20 -s " + index,
       "cannot read back a match file with sequence content of the matches"},
  };
  std::vector<std::vector<std::string>> runs;
  std::vector<std::string> paths;
  for (const Case &c : cases) {
    paths.push_back(writefile(c.name + ".match", "# args=" + c.args + "\n" + good));
    runs.push_back({"-v", paths.back()});
  }
  // Both ends of the FIFOs are held open here, so that a reader that opened one would not block
  // but fail otherwise.
  const int fifotable = open((fifodir + "/ex.tis").c_str(), O_RDWR | O_NONBLOCK);
  const int fifoquery = open((fifodir + "/query.fna").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(fifotable, 0);
  ASSERT_GE(fifoquery, 0);
  std::vector<Runresult> results = runprogrammany("tolvexpick", runs);
  close(fifotable);
  close(fifoquery);
  for (size_t i = 0; i < cases.size(); i++) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(results[i].status, 1);
    EXPECT_EQ(results[i].out, "");
    EXPECT_EQ(results[i].err, "tolvexpick: matchfile \"" + paths[i] + "\", line 1: " +
                                  cases[i].message + "\n");
  }
  // tolvexgroup writes its verbose lines only after the whole file was read.
  Runresult grouped = runprogram(
      "tolvexgroup", {"-overlap", "5", "-outprefix", scratch->path + "/refused",
                      writefile("falseline.match", "# args=-l 20 " + index + "\n" + good +
                                                       " 10 0 700 D 10 0 10 0 1 20 100.00\n")});
  EXPECT_EQ(grouped.status, 1);
  EXPECT_EQ(grouped.out, "");
  EXPECT_NE(grouped.err.find("line 3: instances of an exact match differ"), std::string::npos)
      << grouped.err;
}

// The match file itself must be a regular file, as the files its "# args=" line names: a FIFO
// or a directory is refused with that reason before it is opened.
TEST_F(Matchfilekinds, MatchFileMustBeRegular) {
  const std::string fifo = scratch->path + "/matches.fifo", folder = scratch->path + "/folder";
  ASSERT_EQ(system(("mkfifo '" + fifo + "' && mkdir -p '" + folder + "'").c_str()), 0);
  // Both ends of the FIFO are held open, so that a reader that opened it would not block.
  const int held = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(held, 0);
  for (const std::string &path : {fifo, folder}) {
    for (const std::vector<std::string> &run :
         {std::vector<std::string>{"tolvexpick", path},
          std::vector<std::string>{"tolvexgroup", "-gapsize", "5", "-outprefix",
                                   scratch->path + "/g", path}}) {
      Runresult refused =
          runprogram(run[0], std::vector<std::string>(run.begin() + 1, run.end()));
      EXPECT_EQ(refused.status, 1) << run[0] << " " << path;
      EXPECT_EQ(refused.out, "");
      EXPECT_EQ(refused.err, run[0] + ": matchfile \"" + path + "\" is not a regular file\n");
    }
  }
  close(held);
}

// Gap bounds given to tolvexpick apply to matches whose instance 1 starts before instance 2, as
// every search gives them; a line in the other order is refused, also with -dbcluster.
TEST_F(Matchfilekinds, GapBoundsNeedOrderedInstances) {
  const std::string file =
      writefile("swapped.match", "# args=-l 20 " + index + "\n" +
                                     " 31 1 350 D 31 0 1148 0 1.64e-12 62 100.00\n");
  Runresult picked = pick("-l 20 5", file);
  EXPECT_EQ(picked.status, 1);
  EXPECT_EQ(picked.out, "");
  EXPECT_EQ(picked.err, "tolvexpick: matchfile \"" + file +
                            "\", line 2: gap bounds need instance 1 to start before instance 2\n");
  // With -dbcluster the line is refused before anything is written, the verbose lines of
  // the reading too.
  for (const std::string verbose : {"", " -v"}) {
    Runresult clustered = pick("-l 20 5 -dbcluster 1 1" + verbose, file);
    EXPECT_EQ(clustered.status, 1);
    EXPECT_EQ(clustered.out, "") << verbose;
    EXPECT_EQ(clustered.err, "tolvexpick: matchfile \"" + file + "\", match line 1: gap bounds "
                             "need instance 1 to start before instance 2\n");
  }
  // In the order of the searches the same match is read and bounded.
  Runresult ordered = pick("-l 20 5", writefile("ordered.match",
                                                "# args=-l 20 " + index + "\n" +
                                                " 31 0 1148 D 31 1 350 0 1.64e-12 62 100.00\n"));
  EXPECT_EQ(ordered.status, 0) << ordered.err;
  EXPECT_EQ(matchlines(ordered.out).size(), 1u);
}

}  // namespace
