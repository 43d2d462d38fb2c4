// Complete matching end to end: tolvex -q Q -complete on a small DNA index, online and indexed,
// -d, -p, -d -p and -complete remred -online, every field of every match line against a brute
// force (positions, lengths, distance, E-value, score, identity); the messages of complete
// matching.
#include <cmath>
#include <string>
#include <vector>

#include "frontend_testutil.h"
#include "search_testutil.h"

using fronttest::runprogram;
using fronttest::Runresult;
using fronttest::words;

namespace {

Uchar dnacode(char c) {
  switch (c) {
    case 'A': return 0;
    case 'C': return 1;
    case 'G': return 2;
    case 'T': return 3;
    default: return (Uchar)WILDCARD;
  }
}

std::vector<Uchar> dnacodes(const std::string &s) {
  std::vector<Uchar> codes;
  for (char c : s) {
    codes.push_back(dnacode(c));
  }
  return codes;
}

std::string reversecomplement(const std::string &s) {
  std::string result(s.rbegin(), s.rend());
  for (char &c : result) {
    c = c == 'A' ? 'T' : c == 'T' ? 'A' : c == 'C' ? 'G' : c == 'G' ? 'C' : c;
  }
  return result;
}

// Correction factors of edit distances 1 .. 4.
double errorfactor(Sint distance) {
  static const double factors[] = {1.0, 3.97, 12.8, 32.6, 76.0};
  return distance <= 0 ? 1.0 : factors[distance];
}

// The expected E-value of a complete match: n x f(d) x (L choose |d|) x^(L-|d|) (1-x)^(|d|+2)
// with L = m, x = 1/4; 0 when L is at most |d|.
double expectedevalue(double n, Uint m, Sint distance) {
  const Uint k = distance < 0 ? (Uint)(-distance) : (Uint)distance;
  if (m <= k) {
    return 0.0;
  }
  const double x = 0.25;
  double binomial = 1.0;
  for (Uint i = 0; i < k; i++) {
    binomial = binomial * (double)(m - i) / (double)(i + 1);
  }
  return n * errorfactor(distance) * binomial * std::pow(x, (double)(m - k)) *
         std::pow(1.0 - x, (double)(k + 2));
}

class FrontendComplete : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch = new fronttest::Scratchdir();
    searchtest::Randomsource rand(31);
    const std::string letters = "ACGT";
    for (Uint i = 0; i < 3; i++) {
      sequences.push_back(searchtest::randomsequence(&rand, letters, 120 + 30 * i, 2, 11, letters));
    }
    sequences[1][20] = 'N';
    std::string fasta;
    for (Uint i = 0; i < sequences.size(); i++) {
      fasta += searchtest::fastarecord(std::string("db") + (char)('0' + i), sequences[i]);
    }
    std::ofstream(scratch->path + "/db.fa") << fasta;
    std::string t = sequences[0].substr(40, 18);
    t[9] = t[9] == 'A' ? 'C' : 'A';  // a substitution
    std::string u = sequences[1].substr(60, 21);
    u.erase(10, 1);  // a deletion
    std::string v = sequences[2].substr(5, 17);
    v.insert(8, "G");  // an insertion
    queries = {sequences[0].substr(0, 16),                         // at a sequence start
               t,
               u,
               v,
               reversecomplement(sequences[2].substr(100, 20)),    // reverse complemented
               sequences[1].substr(sequences[1].size() - 15),     // at a sequence end
               sequences[0].substr(sequences[0].size() - 8) + sequences[1].substr(0, 8),
               sequences[2].substr(30, 70)};                      // a long query
    std::string qfasta;
    for (Uint i = 0; i < queries.size(); i++) {
      qfasta += searchtest::fastarecord(std::string("q") + (char)('0' + i), queries[i]);
    }
    std::ofstream(scratch->path + "/q.fa") << qfasta;
    Runresult built = runprogram("tolvexbuild", {"-db", scratch->path + "/db.fa", "-dna", "-pl",
                                                 "3", "-allout", "-indexname",
                                                 scratch->path + "/idx"});
    ASSERT_EQ(built.status, 0) << built.err;
    for (Uint i = 0; i < sequences.size(); i++) {
      if (i > 0) {
        text.push_back((Uchar)SEPARATOR);
      }
      const std::vector<Uchar> codes = dnacodes(sequences[i]);
      text.insert(text.end(), codes.begin(), codes.end());
    }
  }
  static void TearDownTestSuite() {
    delete scratch;
    scratch = nullptr;
    sequences.clear();
    queries.clear();
    text.clear();
  }

  // The words of args with Q standing for the query file, then the index.
  static std::vector<std::string> arguments(const std::string &args,
                                            const std::string &index = "idx") {
    std::vector<std::string> argv = words(args);
    for (std::string &word : argv) {
      if (word == "Q") {
        word = scratch->path + "/q.fa";
      }
    }
    argv.push_back(scratch->path + "/" + index);
    return argv;
  }
  static Runresult tolvex(const std::string &args, const std::string &index = "idx") {
    return runprogram("tolvex", arguments(args, index));
  }

  // The expected fields of every match line of one pass (kind, argument value, online, remred).
  static std::vector<std::vector<std::string>> expectedlines(int kind, Uint value, bool online,
                                                             bool remred, bool palindromic) {
    std::vector<std::vector<std::string>> lines;
    for (Uint q = 0; q < queries.size(); q++) {
      const std::string query = palindromic ? reversecomplement(queries[q]) : queries[q];
      const std::vector<Uchar> pattern = dnacodes(query);
      bool refused;
      const std::vector<searchtest::Completehit> hits =
          searchtest::brutecompletequery(text, pattern, kind, searchtest::Distancearg::plain,
                                         value, online, remred, &refused);
      for (const searchtest::Completehit &hit : hits) {
        const Uint position = std::get<0>(hit), length1 = std::get<1>(hit);
        const Sint distance = std::get<2>(hit);
        Uint seqnum = 0, start = 0;
        for (Uint p = 0; p < position; p++) {
          if (text[p] == (Uchar)SEPARATOR) {
            seqnum++;
            start = p + 1;
          }
        }
        const Uint m = pattern.size();
        const Sint absdistance = distance < 0 ? -distance : distance;
        const Sint score = ((Sint)(length1 + m) - 3 * absdistance) * (distance < 0 ? -1 : 1);
        char evalue[32], identity[32];
        snprintf(evalue, sizeof evalue, "%.2e",
                 expectedevalue((double)text.size(), m, distance));
        snprintf(identity, sizeof identity, "%.2f",
                 (1.0 - (double)absdistance / (double)std::max(length1, m)) * 100.0);
        lines.push_back({std::to_string(length1), std::to_string(seqnum),
                         std::to_string(position - start), palindromic ? "P" : "D",
                         std::to_string(m), std::to_string(q), "0", std::to_string(distance),
                         evalue, std::to_string(score), identity});
      }
    }
    return lines;
  }

  static fronttest::Scratchdir *scratch;
  static std::vector<std::string> sequences, queries;
  static std::vector<Uchar> text;
};
fronttest::Scratchdir *FrontendComplete::scratch = nullptr;
std::vector<std::string> FrontendComplete::sequences, FrontendComplete::queries;
std::vector<Uchar> FrontendComplete::text;

// The fields of the match lines, in output order.
std::vector<std::vector<std::string>> linefields(const std::string &out) {
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] != '#') {
      lines.push_back(words(line));
    }
  }
  return lines;
}

// Every field equal, except that the E-value may differ in its last printed digit from the
// closed formula.
void comparelines(std::vector<std::vector<std::string>> got,
                  std::vector<std::vector<std::string>> want, const std::string &what) {
  std::sort(got.begin(), got.end());
  std::sort(want.begin(), want.end());
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); i++) {
    ASSERT_EQ(got[i].size(), 11u) << what;
    for (size_t f = 0; f < 11; f++) {
      if (f == 8) {
        const double a = std::stod(got[i][f]), b = std::stod(want[i][f]);
        EXPECT_LE(std::fabs(a - b), 0.006 * std::fabs(b)) << what << " line " << i;
      } else {
        EXPECT_EQ(got[i][f], want[i][f]) << what << " line " << i << " field " << f;
      }
    }
  }
}

TEST_F(FrontendComplete, EveryFieldOfEveryLine) {
  const struct {
    const char *options;
    int kind;
    Uint value;
    bool remred;
  } cases[] = {
      {"", 0, 0, false},          {"-h 1", 1, 1, false}, {"-h 2", 1, 2, false},
      {"-e 1", 2, 1, false},      {"-e 2", 2, 2, false}, {"-e 2 remred", 2, 2, true},
      {"-h 2 remred", 1, 2, true},
  };
  struct Run {
    std::string args;
    std::vector<std::vector<std::string>> want;
  };
  std::vector<Run> runs;
  for (const auto &c : cases) {
    for (bool online : {true, false}) {
      if (c.remred && !online) {
        continue;
      }
      for (const std::string strands : {"", "-d", "-p", "-d -p"}) {
        std::string options = std::string(c.options);
        if (c.remred) {
          options = std::string("remred ") + options.substr(0, options.find(" remred"));
        }
        Run run;
        run.args = "-q Q -complete " + options + (online ? " -online " : " ") + strands;
        if (strands.empty() || strands.find("-d") != std::string::npos) {
          run.want = expectedlines(c.kind, c.value, online, c.remred, false);
        }
        if (strands.find("-p") != std::string::npos) {
          const auto palindromic = expectedlines(c.kind, c.value, online, c.remred, true);
          run.want.insert(run.want.end(), palindromic.begin(), palindromic.end());
        }
        runs.push_back(run);
      }
    }
  }
  std::vector<std::vector<std::string>> argvs;
  for (const Run &run : runs) {
    argvs.push_back(arguments(run.args));
  }
  const std::vector<Runresult> results = fronttest::runprogrammany("tolvex", argvs);
  for (size_t i = 0; i < runs.size(); i++) {
    ASSERT_EQ(results[i].status, 0) << runs[i].args << ": " << results[i].err;
    comparelines(linefields(results[i].out), runs[i].want, runs[i].args);
  }
}

TEST_F(FrontendComplete, IndexedAndOnlineGiveTheSameMatches) {
  for (const char *options : {"-h 1", "-h 2", "-e 1", "-e 2", "-h 10p", "-e 10p"}) {
    Runresult online = tolvex(std::string("-q Q -complete -online -d -p ") + options);
    Runresult indexed = tolvex(std::string("-q Q -complete -d -p ") + options);
    ASSERT_EQ(online.status, 0) << options << ": " << online.err;
    ASSERT_EQ(indexed.status, 0) << options << ": " << indexed.err;
    auto a = linefields(online.out), b = linefields(indexed.out);
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b) << options;
    EXPECT_FALSE(a.empty()) << options;
  }
  // Queries shorter than, as long as and longer than the prefix length 3 of the index: with
  // k < m the indexed route searches them as the online route does, also where a percentage or
  // best mode gives k = 0 for a short one.
  const std::string shortqueries = scratch->path + "/shortqueries.fa";
  std::ofstream(shortqueries) << ">s2\nAC\n>s3\nCGT\n>s5\nGATCA\n";
  for (const char *options : {"-h 1", "-e 1", "-h 50b", "-e 50b", "-h 40p", "-e 40p"}) {
    Runresult online = tolvex("-q " + shortqueries + " -complete -online -d -p " + options);
    Runresult indexed = tolvex("-q " + shortqueries + " -complete -d -p " + options);
    ASSERT_EQ(online.status, 0) << options << ": " << online.err;
    ASSERT_EQ(indexed.status, 0) << options << ": " << indexed.err;
    auto a = linefields(online.out), b = linefields(indexed.out);
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b) << "short queries " << options;
    EXPECT_FALSE(a.empty()) << options;
  }
  // Verbose runs name the passes.
  Runresult verbose = tolvex("-q Q -complete -online -e 1 -d -p -v");
  ASSERT_EQ(verbose.status, 0) << verbose.err;
  const size_t direct = verbose.out.find("# find direct complete matches\n");
  const size_t palindromic = verbose.out.find("# find palindromic complete matches\n");
  EXPECT_NE(direct, std::string::npos);
  EXPECT_NE(palindromic, std::string::npos);
  EXPECT_LT(direct, palindromic);
}

// A count of the query's length or more is no search, on either route: within it of the query
// lies every position of the text. Both routes refuse it with the same message.
TEST_F(FrontendComplete, ThresholdAtLeastTheQueryLength) {
  for (const char *distance : {"-e 100", "-h 100", "-e 100p", "-h 100p"}) {
    Runresult indexed = tolvex(std::string("-q Q -complete ") + distance);
    Runresult online = tolvex(std::string("-q Q -complete -online ") + distance);
    EXPECT_EQ(indexed.status, 1) << distance;
    EXPECT_EQ(online.status, 1) << distance;
    EXPECT_EQ(online.err, indexed.err) << distance;
    EXPECT_NE(indexed.err.find("patternlen not allowed"), std::string::npos) << indexed.err;
    EXPECT_TRUE(linefields(online.out).empty()) << distance;
  }
}

TEST_F(FrontendComplete, Messages) {
  const std::string short4 = scratch->path + "/short.fa";
  std::ofstream(short4) << ">s\nAC\n";
  Runresult built = runprogram("tolvexbuild", {"-db", scratch->path + "/db.fa", "-dna", "-pl",
                                               "3", "-tis", "-suf", "-lcp", "-bck",
                                               "-indexname", scratch->path + "/noskip"});
  ASSERT_EQ(built.status, 0) << built.err;
  const struct {
    std::string args;
    std::string index;
    std::string message;
  } cases[] = {
      {"-q " + short4 + " -complete", "idx", "patternlength=2 must be >= 3=prefixlen"},
      {"-q " + short4 + " -complete -h 2", "idx", "threshold=2>=2=patternlen not allowed"},
      {"-q " + short4 + " -complete -e 3", "idx", "threshold=3>=2=patternlen not allowed"},
      {"-q Q -complete -h 16", "idx", "threshold=16>=16=patternlen not allowed"},
      {"-q Q -complete -e 18", "idx", "threshold=18>=16=patternlen not allowed"},
      {"-q Q -complete remred -e 1", "idx",
       "argument \"remred\" of option -complete requires option -online"},
      {"-q Q -complete remred -online", "idx",
       "argument \"remred\" of option -complete requires options -e or -h"},
  };
  for (const auto &c : cases) {
    Runresult result = tolvex(c.args, c.index);
    EXPECT_EQ(result.status, 1) << c.args;
    EXPECT_EQ(result.err, "tolvex: " + c.message + "\n") << c.args;
  }
  // A query that the search would refuse after the matches of the queries before it is refused
  // before the first match, also in XML form; the online search refuses the same counts, but
  // takes the exact search of a short query, which reads no bucket.
  const std::string longshort = scratch->path + "/longshort.fa";
  std::ofstream(longshort) << ">long\n" << queries.back() << "\n>short\nAC\n";
  const struct {
    std::string args, message;
  } late[] = {
      {"-complete", "patternlength=2 must be >= 3=prefixlen"},
      {"-complete -h 2", "threshold=2>=2=patternlen not allowed"},
      {"-complete -e 2 -s xml", "threshold=2>=2=patternlen not allowed"},
      {"-complete -online -h 2", "threshold=2>=2=patternlen not allowed"},
      {"-complete -online -e 2 -s xml", "threshold=2>=2=patternlen not allowed"},
  };
  for (const auto &c : late) {
    Runresult result = tolvex("-q " + longshort + " " + c.args);
    EXPECT_EQ(result.status, 1) << c.args;
    EXPECT_EQ(result.err, "tolvex: " + c.message + "\n") << c.args;
    EXPECT_TRUE(linefields(result.out).empty()) << c.args << ": " << result.out;
    EXPECT_EQ(result.out.find('<'), std::string::npos) << c.args << ": " << result.out;
  }
  EXPECT_EQ(tolvex("-q " + longshort + " -complete -online").status, 0);
  // A percentage that comes out as 0 for the short query searches it without a bucket.
  EXPECT_EQ(tolvex("-q " + longshort + " -complete -h 5p -p").status, 0);
  // -e needs the skip table of the index, -online needs none.
  Runresult noskip = tolvex("-q Q -complete -e 1", "noskip");
  EXPECT_EQ(noskip.status, 1);
  EXPECT_NE(noskip.err.find("noskip.skp"), std::string::npos) << noskip.err;
  Runresult noskiponline = tolvex("-q Q -complete -online -e 1", "noskip");
  EXPECT_EQ(noskiponline.status, 0) << noskiponline.err;
}

}  // namespace
