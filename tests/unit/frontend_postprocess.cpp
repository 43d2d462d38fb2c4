// Whole matcher runs whose output replaces the match lines: regions without matches and masked
// sequences against a brute force over the matches of a plain run (keep keywords, the last
// symbol), and the clustering of database sequences on a planted collection (statistics,
// listing, cluster files, singlets, the non-redundant set).
#include "frontend.h"
#include "frontend_testutil.h"
#include "search_testutil.h"

#include <sys/stat.h>

#include <filesystem>
#include <set>

using fronttest::runprogram;
using fronttest::Runresult;
using fronttest::words;

namespace {

// The sequences of a Fasta file: description and symbols.
struct Record {
  // The description is the header line without its leading '>'; the symbols are the concatenation
  // of all following lines up to the next header.
  std::string description, symbols;
};

// Lines before the first header are dropped, and an empty line adds nothing to the current record,
// so the symbols carry no line breaks and the result can be indexed by sequence number and
// relative position.
std::vector<Record> readfasta(const std::string &text) {
  std::vector<Record> records;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '>') {
      records.push_back(Record{line.substr(1), ""});
    } else if (!records.empty()) {
      records.back().symbols += line;
    }
  }
  return records;
}

// std::getline yields no empty last element for a trailing newline, but empty lines in the middle
// are kept, so lines(text)[1] is the second line as printed.
std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    result.push_back(line);
  }
  return result;
}

// One match line of a plain run: the two instances as (sequence, relative position, length).
struct Matchline {
  // Read in the order of the match line: instance 1 as length, sequence, relative position, then
  // the type column, then instance 2 the same way.
  Uint length1, seqnum1, relpos1, length2, seqnum2, relpos2;
  // The whole line is kept so DatabaseClusterFiles can compare the lines of cluster match files
  // verbatim against the plain run.
  std::string text;
};

// Empty lines and comment lines such as the leading "# args=" line are skipped. Only the first
// seven whitespace-separated fields are read, the fourth into a discarded type string; anything
// after them on the line is ignored.
std::vector<Matchline> parsematches(const std::string &out) {
  std::vector<Matchline> matches;
  for (const std::string &line : lines(out)) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    std::istringstream fields(line);
    Matchline m;
    std::string type;
    fields >> m.length1 >> m.seqnum1 >> m.relpos1 >> type >> m.length2 >> m.seqnum2 >> m.relpos2;
    m.text = line;
    matches.push_back(m);
  }
  return matches;
}

// The marks of the keep settings (markleft, markright, markleftsame, markrightsame) over the
// sequences, per sequence and relative position.
std::vector<std::vector<bool>> brutemarks(const std::vector<Record> &records,
                                          const std::vector<Matchline> &matches,
                                          const bool keep[4]) {
  // One flag per symbol, sized from the records, so a match's seqnum and relpos + length must lie
  // inside the records or the indexing below goes out of range.
  std::vector<std::vector<bool>> marks;
  for (const Record &r : records) {
    marks.emplace_back(r.symbols.size(), false);
  }
  for (const Matchline &m : matches) {
    const bool same = m.seqnum1 == m.seqnum2;
    // Instance 1 is marked only when its keep flag is on, and, when both instances lie in one
    // sequence, only when the same-sequence flag is on too. For keepleftifsamesequence ({true,
    // true, false, true}) a match 3 0 10 against 3 0 50 marks only instance 2, while a match from
    // sequence 0 to sequence 2 marks both.
    if (keep[0] && (keep[2] || !same)) {
      for (Uint i = 0; i < m.length1; i++) {
        marks[m.seqnum1][m.relpos1 + i] = true;
      }
    }
    // Same rule for instance 2, with keep[1] and keep[3].
    if (keep[1] && (keep[3] || !same)) {
      for (Uint i = 0; i < m.length2; i++) {
        marks[m.seqnum2][m.relpos2 + i] = true;
      }
    }
  }
  return marks;
}

class FrontendPostprocess : public ::testing::Test {
 protected:
  // Runs once for the whole suite, so the index builds are shared by every test and the static
  // fields below hold their paths and sequences.
  static void SetUpTestSuite() {
    scratch = new fronttest::Scratchdir();
    // examplerecords is read back from the Fasta file in the scratch folder so the brute force
    // sees exactly the symbols that were indexed.
    example = fronttest::buildexampleindex(scratch->path);
    examplerecords = readfasta(fronttest::readfile(scratch->path + "/example.fna"));
    // The planted collection: pieces shared by sequences 0 and 3, by 1 and 2, by 2 and 5;
    // sequence 4 shares nothing. All lengths differ.
    searchtest::Randomsource rand(11);
    const char *letters = "acgt";
    auto randomtext = [&](Uint length) {
      std::string s;
      for (Uint i = 0; i < length; i++) {
        s += letters[rand.next(4)];
      }
      return s;
    };
    // Three shared pieces of 60 symbols; each is planted into two sequences so that -l 30 finds
    // matches only between the intended pairs.
    const std::string a = randomtext(60), b = randomtext(60), c = randomtext(60);
    // Background lengths before planting. Adding 60 per piece gives final lengths 180, 200, 280,
    // 260, 110 and 210, so seq3 is the longer of {0, 3} and seq2 the longest of {1, 2, 5}, which
    // NonRedundantSet relies on.
    const Uint lengths[6] = {120, 140, 160, 200, 110, 150};
    std::string fasta;
    for (Uint s = 0; s < 6; s++) {
      std::string text = randomtext(lengths[s]);
      // At most two pieces per sequence; only sequence 2 receives both b and c, inserted one after
      // the other at positions drawn from rand.
      const std::string *pieces[2] = {nullptr, nullptr};
      if (s == 0 || s == 3) pieces[0] = &a;
      if (s == 1 || s == 2) pieces[0] = &b;
      if (s == 2 || s == 5) pieces[1] = &c;
      for (const std::string *piece : pieces) {
        if (piece != nullptr) {
          text.insert(rand.next(text.size() + 1), *piece);
        }
      }
      // The description "seqN planted" puts the sequence number at offset 3, which NonRedundantSet
      // reads back with substr(3, 1).
      collection.push_back(Record{"seq" + std::to_string(s) + " planted", text});
      fasta += searchtest::fastarecord(collection.back().description, text);
    }
    const std::string path = scratch->path + "/planted.fna";
    // The temporary stream is destroyed at the end of the statement, so the file is flushed and
    // closed before tolvexbuild reads it.
    std::ofstream(path) << fasta;
    Runresult built = runprogram("tolvexbuild", {"-db", path, "-dna", "-pl", "-allout",
                                                 "-indexname", scratch->path + "/planted"});
    // An ASSERT in this void function returns from it on failure, leaving planted and single empty
    // for the tests that follow.
    ASSERT_EQ(built.status, 0) << built.err;
    planted = scratch->path + "/planted";
    // An index of one sequence.
    const std::string one = scratch->path + "/one.fna";
    // Forty symbols in one sequence; used as the one-sequence index and, as one.fna, as the query
    // file of an index in QuerySideNeedsQuerySequences.
    std::ofstream(one) << ">one\nacgtacgtacgtacgtacgtacgtacgtacgtacgtacgt\n";
    built = runprogram("tolvexbuild", {"-db", one, "-dna", "-pl", "-allout", "-indexname",
                                       scratch->path + "/one"});
    ASSERT_EQ(built.status, 0) << built.err;
    single = scratch->path + "/one";
  }
  static void TearDownTestSuite() {
    delete scratch;
    scratch = nullptr;
  }
  // The index path is always appended as the last argument after the words of args, matching how
  // the program is called on the command line; env and cwd are passed through to runprogram.
  static Runresult tolvex(const std::string &args, const std::string &index,
                          const fronttest::Envlist &env = {}, const std::string &cwd = "") {
    std::vector<std::string> argv = words(args);
    argv.push_back(index);
    return runprogram("tolvex", argv, env, cwd);
  }
  static fronttest::Scratchdir *scratch;
  static std::string example, planted, single;
  static std::vector<Record> examplerecords, collection;
};
fronttest::Scratchdir *FrontendPostprocess::scratch = nullptr;
std::string FrontendPostprocess::example, FrontendPostprocess::planted,
    FrontendPostprocess::single;
std::vector<Record> FrontendPostprocess::examplerecords, FrontendPostprocess::collection;

// The keep keywords and which mark flag each clears.
const struct {
  // The empty keyword stands for no keep option, in which case all four marks apply; each other
  // keyword clears exactly one flag.
  const char *keyword;
  bool keep[4];
} keepcases[] = {{"", {true, true, true, true}},
                 {"keepleft", {false, true, true, true}},
                 {"keepright", {true, false, true, true}},
                 {"keepleftifsamesequence", {true, true, false, true}},
                 {"keeprightifsamesequence", {true, true, true, false}}};

// The regions of at least minlength unmarked symbols: ">seq relpos length", or with absolute
// positions ">position length" (a separator between two sequences counts as a position).
std::string bruteregions(const std::vector<std::vector<bool>> &marks, Uint minlength,
                         bool absolute = false) {
  // Regions are collected per sequence; the output format is the one the program prints after its
  // "# args=" line.
  std::string expected;
  Uint sequencestart = 0;
  for (Uint s = 0; s < marks.size(); s++) {
    Uint run = 0;
    // r runs one past the end so a run of unmarked symbols reaching the end of the sequence is
    // still flushed.
    for (Uint r = 0; r <= marks[s].size(); r++) {
      if (r < marks[s].size() && !marks[s][r]) {
        run++;
        continue;
      }
      // run > 0 keeps minlength 0 from emitting empty regions at every marked symbol.
      if (run >= minlength && run > 0) {
        char line[80];
        if (absolute) {
          // For sequences of 5 and 4 unmarked symbols with minlength 1 this gives ">0 5" and ">6
          // 4", the second starting after 5 symbols and one separator; the relative form gives ">0
          // 0 5" and ">1 0 4".
          snprintf(line, sizeof line, ">%lu %lu\n", sequencestart + r - run, run);
        } else {
          snprintf(line, sizeof line, ">%lu %lu %lu\n", s, r - run, run);
        }
        expected += line;
      }
      run = 0;
    }
    // The +1 is the separator position between consecutive sequences.
    sequencestart += marks[s].size() + 1;
  }
  return expected;
}

// The masked Fasta text of the records with every marked symbol replaced by X.
std::string brutemasked(const std::vector<Record> &records,
                        const std::vector<std::vector<bool>> &marks) {
  // Marks must have one vector per record with the record's length.
  std::string expected;
  for (Uint s = 0; s < records.size(); s++) {
    expected += ">" + records[s].description + "\n";
    std::string text = records[s].symbols;
    for (Uint r = 0; r < text.size(); r++) {
      text[r] = marks[s][r] ? 'X' : text[r];
    }
    // Sixty symbols per line, the last line shorter; a sequence with no symbols gets only its
    // header.
    for (Uint i = 0; i < text.size(); i += 60) {
      expected += text.substr(i, 60) + "\n";
    }
  }
  return expected;
}

TEST_F(FrontendPostprocess, NoMatchRegionsMatchBruteForce) {
  // All argument vectors are collected first and run in one batch; runs and expectations are
  // pushed in pairs so index i of each belongs to the same call.
  std::vector<std::vector<std::string>> runs;
  std::vector<std::string> expectations;
  // Two match lengths give different match sets, so the keep rules are checked against more than
  // one layout of matches.
  for (const char *length : {"15", "40"}) {
    const std::vector<Matchline> matches =
        parsematches(tolvex(std::string("-l ") + length, example).out);
    // An empty match list would make every expectation all-unmarked and the comparison trivial.
    ASSERT_FALSE(matches.empty());
    for (const auto &k : keepcases) {
      const std::vector<std::vector<bool>> marks = brutemarks(examplerecords, matches, k.keep);
      // Minimum length 1 lists every gap; 300 checks that shorter regions are filtered out.
      for (Uint minlength : {1, 300}) {
        const std::string expected = bruteregions(marks, minlength);
        const std::string expectedabsolute = bruteregions(marks, minlength, true);
        std::string args = "-dbnomatch " + std::to_string(minlength);
        args += (k.keyword[0] != '\0' ? std::string(" ") + k.keyword : std::string()) + " -l " +
                length;
        std::vector<std::string> argv = words(args);
        argv.push_back(example);
        runs.push_back(argv);
        // "-absolute" goes before the index path, which must stay the last argument.
        argv.insert(argv.end() - 1, "-absolute");
        runs.push_back(argv);
        // The expected output starts with the program's echo of its own arguments in the same
        // order, followed by the brute-force regions.
        expectations.push_back("# args=" + args + " " + example + "\n" + expected);
        expectations.push_back("# args=" + args + " -absolute " + example + "\n" +
                               expectedabsolute);
      }
    }
  }
  // Results come back in the order of runs, which the loop below depends on.
  const std::vector<Runresult> results = fronttest::runprogrammany("tolvex", runs);
  for (Uint i = 0; i < runs.size(); i++) {
    ASSERT_EQ(results[i].status, 0) << results[i].err;
    EXPECT_EQ(results[i].out, expectations[i]);
  }
}

TEST_F(FrontendPostprocess, MaskedSequencesMatchBruteForce) {
  const std::vector<Matchline> matches = parsematches(tolvex("-l 20", example).out);
  for (const auto &k : keepcases) {
    const std::vector<std::vector<bool>> marks = brutemarks(examplerecords, matches, k.keep);
    // The brute force uses the same keep flags as the run, so any difference comes from the
    // program's marking.
    const std::string expected = brutemasked(examplerecords, marks);
    Uint masked = 0, symbols = 0;
    for (const std::vector<bool> &sequence : marks) {
      // Marked symbols and total symbols over all sequences feed the summary line checked on
      // stderr.
      masked += std::count(sequence.begin(), sequence.end(), true);
      symbols += sequence.size();
    }
    // With the empty keyword this yields "-dbmaskmatch X -l 20"; otherwise the keyword and one
    // space sit between X and -l.
    const std::string args =
        std::string("-dbmaskmatch X ") + k.keyword + (k.keyword[0] != '\0' ? " " : "") + "-l 20";
    Runresult run = tolvex(args, example);
    ASSERT_EQ(run.status, 0) << args << ": " << run.err;
    EXPECT_EQ(run.out, expected) << args;
    char summary[200];
    // The percentage is printed with two decimals, as in CompleteMatchesMarkTheirInstances, where
    // 20 masked of 30 symbols gives 66.67.
    snprintf(summary, sizeof summary,
             "# sequence length: %lu, number of masked symbols: %lu (%.2f percent of the "
             "sequences)\n",
             symbols, masked, 100.0 * (double)masked / (double)symbols);
    EXPECT_EQ(run.err, summary) << args;
  }
  // toupper of the upper-case input fails with the character; -s sets the line width.
  Runresult upper = tolvex("-dbmaskmatch toupper -l 20", example);
  EXPECT_EQ(upper.status, 1);
  EXPECT_NE(upper.err.find("cannot convert character "), std::string::npos) << upper.err;
  // With this variable set the summary goes to stdout, so stderr must be empty and the summary is
  // the last comment line of the output.
  Runresult lower = tolvex("-dbmaskmatch tolower -s 70 -l 20", example,
                           {{"TOLVEXCOMMENTTOSTDOUT", "on"}});
  ASSERT_EQ(lower.status, 0) << lower.err;
  EXPECT_EQ(lower.err, "");
  // The first symbol line follows the header; its width of 70 needs the first sequence to have at
  // least 70 symbols.
  EXPECT_EQ(lines(lower.out)[1].size(), 70u);
  // rfind finds the start of the summary, which follows all masked sequences.
  EXPECT_EQ(lower.out.substr(lower.out.rfind('#'), 18), "# sequence length:");
}

TEST_F(FrontendPostprocess, QueryFilesMatchBruteForce) {
  // Queries made of pieces of the indexed sequences, random symbols and a last sequence that
  // ends without a match.
  searchtest::Randomsource rand(23);
  // Seventy random symbols from a fixed seed; the queries below need examplerecords[0] to hold at
  // least 850 symbols and examplerecords[2] at least 1000.
  std::string noise;
  for (int i = 0; i < 70; i++) {
    noise += "acgt"[rand.next(4)];
  }
  const std::vector<Record> queries = {
      {"q0 pieces", examplerecords[0].symbols.substr(650, 200) + noise},
      {"q1 more", noise.substr(0, 30) + examplerecords[2].symbols.substr(880, 120)},
      {"q2 noise", noise + noise.substr(5, 20)}};
  fronttest::Scratchdir dir;
  const std::string queryfile = dir.path + "/q.fna";
  std::string fasta;
  for (const Record &q : queries) {
    fasta += searchtest::fastarecord(q.description, q.symbols);
  }
  std::ofstream(queryfile) << fasta;
  // The plain query run gives the matches from which both mark sets are derived.
  const std::vector<Matchline> matches =
      parsematches(tolvex("-q " + queryfile + " -l 20", example).out);
  ASSERT_FALSE(matches.empty());
  // Database side: instance 1 of every match; query side: instance 2 in the queries.
  std::vector<std::vector<bool>> dbmarks, querymarks;
  for (const Record &r : examplerecords) {
    dbmarks.emplace_back(r.symbols.size(), false);
  }
  for (const Record &q : queries) {
    querymarks.emplace_back(q.symbols.size(), false);
  }
  for (const Matchline &m : matches) {
    // No keep options are passed below, so every instance is marked on its side.
    for (Uint i = 0; i < m.length1; i++) {
      dbmarks[m.seqnum1][m.relpos1 + i] = true;
    }
    for (Uint i = 0; i < m.length2; i++) {
      querymarks[m.seqnum2][m.relpos2 + i] = true;
    }
  }
  const std::string args = "-q " + queryfile + " -l 20 ";
  // Length 1 lists every unmatched stretch; 25 drops the shorter ones.
  for (Uint minlength : {1, 25}) {
    const std::string length = std::to_string(minlength);
    Runresult db = tolvex(args + "-dbnomatch " + length, example);
    ASSERT_EQ(db.status, 0) << db.err;
    // The substring after the first newline skips the "# args=" line, leaving only the regions.
    EXPECT_EQ(db.out.substr(db.out.find('\n') + 1), bruteregions(dbmarks, minlength));
    Runresult query = tolvex(args + "-qnomatch " + length, example);
    ASSERT_EQ(query.status, 0) << query.err;
    EXPECT_EQ(query.out.substr(query.out.find('\n') + 1), bruteregions(querymarks, minlength));
  }
  Runresult dbmask = tolvex(args + "-dbmaskmatch X", example);
  ASSERT_EQ(dbmask.status, 0) << dbmask.err;
  EXPECT_EQ(dbmask.out, brutemasked(examplerecords, dbmarks));
  Runresult querymask = tolvex(args + "-qmaskmatch X", example);
  ASSERT_EQ(querymask.status, 0) << querymask.err;
  EXPECT_EQ(querymask.out, brutemasked(queries, querymarks));
}

// Complete matches of whole queries: the query side marks the queries at their own positions,
// the database side the database.
TEST_F(FrontendPostprocess, CompleteMatchesMarkTheirInstances) {
  fronttest::Scratchdir dir;
  const std::string queryfile = dir.path + "/c.fna";
  // The query c2 is exactly the first 20 symbols of sequence 0, so it has a complete match, while
  // c1 is expected to have none.
  const std::string start = examplerecords[0].symbols.substr(0, 20);
  std::ofstream(queryfile) << ">c1\nacgtacgtac\n>c2\n" << start << "\n";
  const std::string args = "-q " + queryfile + " -complete ";
  Runresult mask = tolvex(args + "-qmaskmatch X", example);
  ASSERT_EQ(mask.status, 0) << mask.err;
  // Only c2 is masked, and in query coordinates, not at its position in the database.
  EXPECT_EQ(mask.out, ">c1\nacgtacgtac\n>c2\n" + std::string(20, 'X') + "\n");
  // 10 + 20 = 30 query symbols, 20 masked: 20 / 30 = 66.67 percent.
  EXPECT_EQ(mask.err, "# sequence length: 30, number of masked symbols: 20 (66.67 percent of "
                      "the sequences)\n");
  Runresult query = tolvex(args + "-qnomatch 1", example);
  ASSERT_EQ(query.status, 0) << query.err;
  // c1 is wholly unmatched (0 to 10) and c2 wholly matched, so only one region is listed.
  EXPECT_EQ(query.out.substr(query.out.find('\n') + 1), ">0 0 10\n");
  // With minimum length 1000, only the unmatched rest of sequence 0 after its first 20 symbols and
  // the whole of sequences 1 and 2 are listed, so each must be at least 1000 long.
  Runresult db = tolvex(args + "-dbnomatch 1000", example);
  ASSERT_EQ(db.status, 0) << db.err;
  EXPECT_EQ(db.out.substr(db.out.find('\n') + 1),
            ">0 20 " + std::to_string(examplerecords[0].symbols.size() - 20) + "\n>1 0 " +
                std::to_string(examplerecords[1].symbols.size()) + "\n>2 0 " +
                std::to_string(examplerecords[2].symbols.size()) + "\n");
}

TEST_F(FrontendPostprocess, QuerySideNeedsQuerySequences) {
  // Without -q and with an index that holds no query sequences, both query-side options are
  // refused with exit status 1.
  for (const char *option : {"-qnomatch 10", "-qmaskmatch X"}) {
    Runresult run = tolvex(std::string(option) + " -l 20", example);
    EXPECT_EQ(run.status, 1) << option;
    const std::string name = words(option)[0];
    EXPECT_EQ(run.err, "tolvex: option " + name +
                           " requires index containing query sequences or option -q\n");
  }
  // The query sequences held in an index have their no-match regions, but are not masked: that
  // is refused before anything is written, also with -s xml.
  fronttest::Scratchdir dir;
  const std::string withqueries = dir.path + "/withq";
  // The planted collection as database with the one-sequence file as query sequences held inside
  // the index.
  Runresult built = runprogram("tolvexbuild", {"-db", planted + ".fna", "-q", single + ".fna",
                                               "-dna", "-pl", "-allout", "-indexname",
                                               withqueries});
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(tolvex("-qnomatch 10 -l 20", withqueries).status, 0);
  // The refusal must come before any output in both the default and the XML output mode.
  for (const std::string show : {"", "-s xml "}) {
    Runresult masked = tolvex(show + "-qmaskmatch X -l 20", withqueries);
    EXPECT_EQ(masked.status, 1) << show;
    EXPECT_EQ(masked.err, "tolvex: option -qmaskmatch requires option -q: the query sequences "
                          "held in the index cannot be masked\n");
    EXPECT_EQ(masked.out, "") << show;
  }
}

// The clusters of a listing as sets of sequence numbers, from lines "k:  a b c".
std::set<std::set<Uint>> listedclusters(const std::string &out) {
  // Text after the first ':' is read as numbers until the first non-number; comment lines are
  // skipped. A set of sets makes the comparison independent of cluster and member order.
  std::set<std::set<Uint>> clusters;
  for (const std::string &line : lines(out)) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    std::istringstream fields(line.substr(line.find(':') + 1));
    std::set<Uint> members;
    Uint seqnum;
    while (fields >> seqnum) {
      members.insert(seqnum);
    }
    clusters.insert(members);
  }
  return clusters;
}

// Clusters {0, 3} and {1, 2, 5}: 5 of 6 sequences are clustered (83.33%) and sequence 4 is the one
// singlet (16.67%).
const char *plantedstatistics =
    "# 2 clusters\n"
    "# 5 elements out of 6 (83.33%) are in clusters\n"
    "# 1 elements out of 6 (16.67%) are singlets\n"
    "# 1 cluster of size 2\n"
    "# 1 cluster of size 3\n";

TEST_F(FrontendPostprocess, DatabaseClustersOfPlantedCollection) {
  // Each planted piece of 60 symbols is about 21 to 23 percent of the longer sequence of its pair
  // (60 of 280 or 260), so 10 percent is reached.
  Runresult run = tolvex("-dbcluster 10 10 -l 30", planted);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find(plantedstatistics), std::string::npos) << run.out;
  EXPECT_EQ(listedclusters(run.out), (std::set<std::set<Uint>>{{0, 3}, {1, 2, 5}}));
  // A percentage of the longer sequence that no match reaches: no cluster.
  Runresult none = tolvex("-dbcluster 10 40 -l 30", planted);
  ASSERT_EQ(none.status, 0) << none.err;
  EXPECT_NE(none.out.find("# 0 clusters\n# 0 elements out of 6 (0.00%) are in clusters\n"
                          "# 6 elements out of 6 (100.00%) are singlets\n"),
            std::string::npos)
      << none.out;
  // The descriptions with -showdesc.
  Runresult described = tolvex("-dbcluster 10 10 -showdesc 0 -l 30", planted);
  ASSERT_EQ(described.status, 0) << described.err;
  // The expected text lists the three members of the larger cluster by description, shown as
  // "seq1" without " planted".
  EXPECT_NE(described.out.find(":\n  seq1\n  seq2\n  seq5\n"),
            std::string::npos)
      << described.out;
}

TEST_F(FrontendPostprocess, DatabaseClusterFiles) {
  fronttest::Scratchdir dir;
  // The plain run supplies the match lines that the cluster match files must reproduce.
  const std::vector<Matchline> matches = parsematches(tolvex("-l 30", planted).out);
  // Running in dir.path makes the relative prefix "pre" create its files there.
  Runresult run = tolvex("-dbcluster 10 10 pre -s -v -l 30", planted, {}, dir.path);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("# output cluster information to files \"pre.s.i.fna\" and "
                         "\"pre.s.i.match\" where i is the cluster number and s is the size of "
                         "the cluster\n"),
            std::string::npos)
      << run.out;
  // Each listed cluster has its two files: the linking matches and the member sequences.
  Uint number = 0;
  // Clusters are numbered in listing order, which is how number gives the index i in "pre.s.i".
  for (const std::string &line : lines(run.out)) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    std::set<Uint> members;
    std::istringstream fields(line.substr(line.find(':') + 1));
    Uint seqnum;
    while (fields >> seqnum) {
      members.insert(seqnum);
    }
    const std::string base = dir.path + "/pre." + std::to_string(members.size()) + "." +
                             std::to_string(number++);
    const std::vector<std::string> matchfile = lines(fronttest::readfile(base + ".match"));
    ASSERT_FALSE(matchfile.empty()) << base;
    EXPECT_EQ(matchfile[0].rfind("# args=", 0), 0u);
    // The first line of each match file is its "# args=" line and is excluded; a multiset keeps
    // duplicate lines countable.
    std::multiset<std::string> expected, got(matchfile.begin() + 1, matchfile.end());
    for (const Matchline &m : matches) {
      // Expected lines are the plain-run matches between two different sequences whose first
      // instance belongs to the cluster.
      if (m.seqnum1 != m.seqnum2 && members.count(m.seqnum1) > 0) {
        expected.insert(m.text);
      }
    }
    EXPECT_EQ(got, expected) << base;
    std::set<std::string> fasta, wanted;
    for (const Record &r : readfasta(fronttest::readfile(base + ".fna"))) {
      // Joining description and symbols with '|' lets a set compare whole records regardless of
      // order.
      fasta.insert(r.description + "|" + r.symbols);
    }
    for (Uint s : members) {
      wanted.insert(collection[s].description + "|" + collection[s].symbols);
    }
    EXPECT_EQ(fasta, wanted) << base;
  }
  // Exactly the two planted clusters produce files.
  EXPECT_EQ(number, 2u);
  const std::vector<Record> single = readfasta(fronttest::readfile(dir.path + "/pre.single.fna"));
  ASSERT_EQ(single.size(), 1u);
  // The singlet file holds only sequence 4, the one sequence sharing no piece.
  EXPECT_EQ(single[0].symbols, collection[4].symbols);
  // Sizes (3,0): only the cluster of three gets files, and no singlet file is written.
  fronttest::Scratchdir sized;
  Runresult three = tolvex("-dbcluster 10 10 big (3,0) -s -l 30", planted, {}, sized.path);
  ASSERT_EQ(three.status, 0) << three.err;
  Uint files = 0;
  for (const auto &entry : std::filesystem::directory_iterator(sized.path)) {
    // Every file in the folder must belong to the size-3 cluster; the file count below then shows
    // that the size-2 cluster got none and no singlet file exists.
    EXPECT_EQ(entry.path().filename().string().rfind("big.3.", 0), 0u) << entry.path();
    files++;
  }
  EXPECT_EQ(files, 2u);
  // A prefix in a folder that does not exist is refused with the options, before any output.
  Runresult nodir = tolvex("-dbcluster 10 10 " + dir.path + "/missing/pre -l 30", planted);
  EXPECT_EQ(nodir.status, 1);
  EXPECT_EQ(nodir.err, "tolvex: cannot create files with prefix \"" + dir.path +
                           "/missing/pre\" of option -dbcluster: folder \"" + dir.path +
                           "/missing\": No such file or directory\n");
  EXPECT_EQ(nodir.out, "");
  // A prefix that leaves no room for the names of the cluster files is refused with the
  // options, before the cluster listing.
  Runresult toolong = tolvex("-dbcluster 10 10 " + dir.path + "/" + std::string(4090, 'p') +
                                 " -l 30",
                             planted);
  EXPECT_EQ(toolong.status, 1);
  EXPECT_NE(toolong.err.find("of option -dbcluster: File name too long"), std::string::npos)
      << toolong.err;
  EXPECT_EQ(toolong.out, "");
}

TEST_F(FrontendPostprocess, NonRedundantSet) {
  fronttest::Scratchdir dir;
  const std::string nr = dir.path + "/nr.fna";
  // An absolute path for the non-redundant file, so the run's working folder does not matter.
  Runresult run = tolvex("-dbcluster 10 10 -nonredundant " + nr + " -l 30", planted);
  ASSERT_EQ(run.status, 0) << run.err;
  // Sequence 3 is listed with its description in the cluster listing.
  EXPECT_NE(run.out.find("  3: seq3 planted\n"), std::string::npos) << run.out;
  // The longest sequence of each cluster, then the unclustered one.
  std::set<std::string> representatives;
  const std::vector<Record> records = readfasta(fronttest::readfile(nr));
  ASSERT_EQ(records.size(), 3u);
  // The unclustered sequence 4 comes after the representatives of both clusters.
  EXPECT_EQ(records[2].description, collection[4].description);
  for (Uint i = 0; i < 2; i++) {
    representatives.insert(records[i].description);
  }
  // seq3 (260 symbols) beats seq0 (180), and seq2 (280) beats seq1 (200) and seq5 (210).
  EXPECT_EQ(representatives, (std::set<std::string>{"seq3 planted", "seq2 planted"}));
  for (const Record &r : records) {
    // The digit at offset 3 of "seqN planted" selects the collection record whose symbols must be
    // written unchanged.
    const std::string number = r.description.substr(3, 1);
    EXPECT_EQ(r.symbols, collection[std::stoul(number)].symbols);
  }
  // A folder of the file's name is refused with the options, before any output.
  Runresult folder = tolvex("-dbcluster 10 10 -nonredundant " + dir.path + " -l 30", planted);
  EXPECT_EQ(folder.status, 1);
  EXPECT_EQ(folder.err, "tolvex: cannot create file \"" + dir.path +
                            "\" of option -nonredundant: Is a directory\n");
  EXPECT_EQ(folder.out, "");
}

TEST_F(FrontendPostprocess, ClusteringNeedsTwoSequences) {
  // The one-sequence index is refused even with a prefix given, before any clustering.
  Runresult run = tolvex("-dbcluster 10 10 pre -l 10", single);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tolvex: option -dbcluster only possible for index with at least two "
                     "sequences\n");
}

// Through the library entry every run leaves no memory behind, whether the cluster state took
// the prefix and the non-redundant name (and failed later or not) or never got them.
TEST_F(FrontendPostprocess, LibraryRunsReleaseTheirState) {
  fronttest::Scratchdir dir;
  // Folders in the place of the first cluster file make the run fail after the cluster state
  // took the prefix.
  for (const char *occupied : {"/occ.2.0.match", "/occ.3.0.match"}) {
    // Folders in place of the first match file of a size-2 and of a size-3 cluster make file
    // creation fail whichever cluster is written first.
    ASSERT_EQ(mkdir((dir.path + occupied).c_str(), 0755), 0);
  }
  const struct {
    std::string args;
    // Return codes of calltolvex: 0 on success; in these cases -2 for a bad prefix or output
    // prefix, -5 for an index or option the run cannot serve, and -6 for a failure during the run.
    Sint code;
  } cases[] = {
      {"-dbcluster 10 10 " + dir.path + "/pre -s -l 30 " + planted, 0},
      {"-dbcluster 10 10 -nonredundant " + dir.path + "/nr -l 30 " + planted, 0},
      {"-dbcluster 10 10 " + dir.path + "/missing/pre -l 30 " + planted, -2},
      {"-dbcluster 10 10 " + dir.path + "/" + std::string(4090, 'p') + " -l 30 " + planted, -2},
      {"-dbcluster 10 10 " + dir.path + "/occ -l 30 " + planted, -6},
      {"-dbcluster 10 10 pre -l 10 " + single, -5},
      {"-dbcluster 10 10 -nonredundant nr -l 10 " + single, -5},
      {"-dbnomatch 5 -l 20 " + example, 0},
      {"-dbmaskmatch X -l 20 " + example, 0},
      {"-dbmaskmatch toupper -l 20 " + example, -6},
      {"-qnomatch 5 -l 20 " + example, -5},
      {"-pp tolvexgroup overlap 10 outprefix " + dir.path + "/o -l 20 " + example, 0},
      {"-pp tolvexgroup gapsize 500 outprefix " + dir.path + "/missing/o -l 20 " + example, -2},
      {"-pp tolvexgroup gapsize 500 outprefix " + dir.path + "/" + std::string(4090, 'o') +
           " -l 20 " + example,
       -2},
  };
  for (const auto &c : cases) {
    // argv[0] is the program name, as on the command line; the pointers stay valid as long as argv
    // lives in this iteration.
    std::vector<std::string> argv = words("tolvex " + c.args);
    std::vector<const char *> pointers;
    for (const std::string &word : argv) {
      pointers.push_back(word.c_str());
    }
    Virtualtree trees[4];
    for (Virtualtree &tree : trees) {
      // Each tree is initialised before the call so freevirtualtrees can release them whether or
      // not the run succeeded.
      initvirtualtree(&tree);
    }
    FILE *outfp = tmpfile();
    // Both streams are captured and discarded so the runs' output stays out of the test log;
    // matches go to the temporary file.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const Sint rval = calltolvex((int)pointers.size(), pointers.data(), nullptr, nullptr, "NULL",
                                 nullptr, nullptr, outfp, nullptr, &trees[0], &trees[1],
                                 &trees[2], &trees[3]);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    fclose(outfp);
    EXPECT_EQ(rval, c.code) << c.args << ": " << errormessagebuffer();
    // Freeing the trees must succeed before the space counters are checked, otherwise their memory
    // would still be counted.
    EXPECT_EQ(freevirtualtrees(&trees[0], &trees[1], &trees[2], &trees[3]), 0);
    // Both the allocated and the mapped space must be back to zero after every case, including
    // those that fail after the cluster state took its names.
    EXPECT_EQ(getspacecurrent(), 0u) << c.args;
    EXPECT_EQ(getmmapspacecurrent(), 0u) << c.args;
  }
}

TEST_F(FrontendPostprocess, MatchClusteringRun) {
  fronttest::Scratchdir dir;
  Runresult run = tolvex("-pp tolvexgroup gapsize 500 outprefix " + dir.path + "/g -l 20", example);
  ASSERT_EQ(run.status, 0) << run.err;
  // The run's listing reports clustering of 3 matches and creation of one cluster of size 2.
  EXPECT_NE(run.out.find("\n# cluster 3 matches\n# create cluster 0 of size 2\n"),
            std::string::npos)
      << run.out;
  const std::vector<std::string> file = lines(fronttest::readfile(dir.path + "/g.2.0.match"));
  // Seven lines: the "# args=" line, an id line, three match lines and two link lines.
  ASSERT_EQ(file.size(), 7u);
  EXPECT_EQ(file[0], "# args=-l 20 " + example);
  EXPECT_EQ(file[1], "# id 1");
  // Both links have gaps of 300 and 400, within the gapsize limit of 500.
  EXPECT_EQ(file[5], "# linked 0 and 1 with gapsize 300");
  EXPECT_EQ(file[6], "# linked 1 and 0 with gapsize 400");
  // The match lines are those of the plain run, in the fixed column widths.
  const std::vector<Matchline> matches = parsematches(tolvex("-l 20", example).out);
  // Only the first three fields of the first match line are compared, with the second match of the
  // plain run.
  std::istringstream fields(file[2]);
  Uint length1, seqnum1, relpos1;
  fields >> length1 >> seqnum1 >> relpos1;
  EXPECT_EQ(length1, matches[1].length1);
  EXPECT_EQ(relpos1, matches[1].relpos1);
}

// The options of match clustering in the form of the program tolvexgroup (the last argument is
// the match file).
TEST(FrontendClusteringOptions, Messages) {
  const struct {
    const char *args;
    Sint code;
    const char *message;
  } cases[] = {
      {"", -1, "missing options: -help displays the possible options"},
      {"-erate 5 -outprefix p mf", 0, ""},
      {"-overlap 100 -outprefix p mf", 0, ""},
      {"-erate 5 -gapsize 3 -outprefix p mf", -9, "options -erate and -gapsize exclude each other"},
      {"-outprefix p mf", -10, "one of the options -erate, -gapsize, or -overlap must be used"},
      {"-gapsize 7 mf", -11, "option -outprefix is mandatory"},
      {"-overlap 101 -outprefix p mf", -5,
       " argument \"101\" of option -overlap must be percentage in range [0,100]"},
      {"-gapsize x -outprefix p mf", -4,
       "argument \"x\" of option -gapsize must be non-negative number"},
      {"-erate mf", -3, "missing argument to option -erate"},
      {"-erate 5 -outprefix mf", -6, "missing argument for option -outprefix"},
      {"-erate 5 -outprefix p mf extra", -7, "superfluous file argument \"extra\""},
      {"-erate 5 -outprefix p -color mf", -2, ""},
  };
  for (const auto &c : cases) {
    // The program name comes first, as parseclusteringoptions reads options after it.
    std::vector<std::string> argv = words(std::string("tolvexgroup ") + c.args);
    std::vector<const char *> pointers;
    for (const std::string &word : argv) {
      pointers.push_back(word.c_str());
    }
    Clustercallinfo info;
    // Zeroing the info lets freeclustercallinfo run after every case, including those that fail
    // before any field is set.
    memset(&info, 0, sizeof info);
    const Sint rval = parseclusteringoptions(0, &info, pointers.data(), (int)pointers.size());
    EXPECT_EQ(rval, c.code) << c.args;
    // The message is compared only for failing cases that name one; the -color case checks only
    // its code.
    if (rval < 0 && c.message[0] != '\0') {
      EXPECT_STREQ(errormessagebuffer(), c.message) << c.args;
    }
    freeclustercallinfo(&info);
  }
}

}  // namespace
