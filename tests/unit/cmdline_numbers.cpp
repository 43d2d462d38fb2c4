// Numbers on the command lines of the programs: a numeric argument is a number in full and within
// its type, or it is refused with its option's message and status 1 before any file is read;
// the forms the options take (a sign, the p and b suffixes of a distance, pairs in parentheses)
// stay accepted; the "# args=" line of a match file goes through the same parser; and the error
// count of -h and -e is bounded by the minimal length, the length of the index and the queries.
#include "frontend_testutil.h"

using fronttest::Runresult;

namespace {

// Words that are no integer: an exponent, a trailing letter, a fraction, a number beyond 64
// bits, an empty word and a leading blank.
const std::vector<std::string> notintegers = {"1e1", "10x", "2.5", "99999999999999999999", "",
                                              " 5"};
// The same, as far as they begin with a digit (the words that -s reads as a width).
const std::vector<std::string> digitled = {"1e1", "10x", "2.5", "99999999999999999999"};
// Words that are no finite decimal number.
const std::vector<std::string> notdecimals = {"10x", "1e",  "1.5.2", "0x10", "inf",
                                              "nan", "1e400", "",    " 5"};
// Words that are no pair "(a,b)" of integers.
const std::vector<std::string> notpairs = {"(1e1,5)", "(1,5)x", "(1,5", "(2.5,5)",
                                           "(99999999999999999999,5)", "(,5)", "(1 5)"};
// The smallest 64-bit number: below the lower bound of every option that has one.
const std::string smallestnumber = "-9223372036854775808";

struct Refusal {
  const char *program;
  const char *args;     // the words; ARG stands for the refused word
  const char *message;  // what follows "program: "; %s stands for the refused word
  const std::vector<std::string> *words;
  bool lowerbound;  // the smallest number is refused as well
};

const Refusal refusals[] = {
    {"tolvex", "-l ARG idx", "argument \"%s\" of option -l must be positive number", &notintegers,
     true},
    {"tolvex", "-l 20 ARG idx", "optional second argument \"%s\" of option -l must  be number",
     &notintegers, false},
    {"tolvex", "-l 20 5 ARG idx", "optional third argument \"%s\" of option -l must be a number",
     &notintegers, false},
    {"tolvex", "-seedlength ARG -h 1 -l 20 idx",
     "argument \"%s\" of option -seedlength must be positive number", &notintegers, true},
    {"tolvex", "-leastscore ARG -l 20 idx",
     "argument \"%s\" of option -leastscore must be positive number", &notintegers, true},
    {"tolvex", "-identity ARG -l 20 idx",
     "argument \"%s\" of option -identity must be positive number", &notintegers, true},
    {"tolvex", "-best ARG -l 20 idx", "argument \"%s\" of option -best must be positive number",
     &notintegers, true},
    {"tolvex", "-hxdrop ARG -l 20 idx",
     "argument \"%s\" to option -hxdrop must be in the range [1,255]", &notintegers, true},
    {"tolvex", "-q qf -qspeedup ARG -l 20 idx",
     "argument \"%s\" of option -qspeedup must be non-negative integer", &notintegers, true},
    {"tolvex", "-q qf -dnavsprot ARG -l 20 idx",
     "argument \"%s\" of option -dnavsprot must be non-negative number", &notintegers, true},
    {"tolvex", "-dbnomatch ARG -l 20 idx",
     "argument \"%s\" of option -dbnomatch must be positive number", &notintegers, true},
    {"tolvex", "-dbcluster ARG 50 -l 20 idx",
     "argument \"%s\" of option -dbcluster must be non-negative number", &notintegers, true},
    {"tolvex", "-h ARG -l 20 idx",
     "argument \"%s\" of option -h must be positive number possibly followed by character b or "
     "p; if the number is followed by character p, then it must be <= 100",
     &notintegers, true},
    {"tolvex", "-s ARG -l 20 idx",
     "argument \"%s\" of option -s must be number in the range [1...1023]", &digitled, false},
    {"tolvex", "-showdesc ARG -l 20 idx",
     "incorrect argument \"%s\" to option -showdesc: must be either single number or pair "
     "(skipprefix,maxlength) of non-negative integers",
     &notintegers, true},
    {"tolvex", "-showdesc ARG -l 20 idx",
     "incorrect argument \"%s\" to option -showdesc: must be either single number or pair "
     "(skipprefix,maxlength) of non-negative integers",
     &notpairs, false},
    {"tolvex", "-evalue ARG -l 20 idx",
     "argument \"%s\" to option -evalue must be floating point value which is either 0.0 or >= "
     "1.00e-300",
     &notdecimals, true},
    {"tolvex", "-q qf ARG -l 20 idx",
     "incorrect argument \"%s\" to option -q: subequence specification  must be of form "
     "(seqstart,seqend)",
     &notpairs, false},
    {"tolvex", "-dbcluster 50 50 pre ARG -l 20 idx",
     "incorrect fourth argument \"%s\" to option -dbcluster: cluster size specification must be "
     "of the form (dbclminsize,dbclmaxsize)",
     &notpairs, false},
    {"tolvex", "-pp chain local wf ARG -l 20 idx",
     "argument \"%s\" of option -wf must be positive number", &notdecimals, true},
    {"tolvex", "-pp chain global maxgap ARG -l 20 idx",
     "argument \"%s\" of option -maxgap must be positive number", &notintegers, true},
    {"tolvex", "-pp chain global thread minlen1 ARG -l 20 idx",
     "argument \"%s\" of option -thread must be positive number", &notintegers, true},
    {"tolvex", "-pp tolvexgroup gapsize ARG outprefix p -l 20 idx",
     "argument \"%s\" of option -gapsize must be non-negative number", &notintegers, true},
    {"tolvexpick", "-best ARG mf", "argument \"%s\" of option -best must be positive number",
     &notintegers, true},
    {"tolvexpick", "-evalue ARG mf",
     "argument \"%s\" to option -evalue must be floating point value which is either 0.0 or >= "
     "1.00e-300",
     &notdecimals, true},
    {"tolvexgroup", "-gapsize ARG -outprefix p mf",
     "argument \"%s\" of option -gapsize must be non-negative number", &notintegers, true},
    {"tolvexgroup", "-erate ARG -outprefix p mf",
     "argument \"%s\" of option -erate must be non-negative number", &notintegers, true},
    {"tolvexbuild", "-db f -dna -pl ARG -indexname x",
     "argument \"%s\" of option -pl must be positive number", &notintegers, true},
    {"tolvexbuild", "-db f -dna -pl 3 -maxdepth ARG -indexname x",
     "argument \"%s\" of option -maxdepth must be positive number", &notintegers, true},
    {"tolvexframes", "-db f -transnum ARG -indexname x",
     "argument \"%s\" of option -transnum must be non-negative number", &notintegers, true},
    {"tolvexslice", "-minlength ARG -maxlength 10 -snum 2 idx",
     "argument \"%s\" of option -minlength must be positive number", &notintegers, true},
    {"tolvexslice", "-range 0 ARG idx", "argument \"%s\" of option -range must be positive number",
     &notintegers, true},
    {"tolvexslice", "-seq 5 ARG 0 idx",
     "argument \"%s\" of option -seq must be non-negative number", &notintegers, true},
};

// The words of a template with each ARG replaced by word (which may be empty or hold a blank).
std::vector<std::string> filledwords(const std::string &args, const std::string &word) {
  std::vector<std::string> result = fronttest::words(args);
  for (std::string &w : result) {
    if (w == "ARG") {
      w = word;
    }
  }
  return result;
}

std::string filledmessage(const std::string &message, const std::string &word) {
  std::string result = message;
  const size_t at = result.find("%s");
  return at == std::string::npos ? result : result.replace(at, 2, word);
}

TEST(CmdlineNumbers, RefusedWithTheOptionsMessage) {
  for (const Refusal &r : refusals) {
    std::vector<std::string> words = *r.words;
    if (r.lowerbound) {
      words.push_back(smallestnumber);
    }
    std::vector<std::vector<std::string>> runs;
    for (const std::string &word : words) {
      runs.push_back(filledwords(r.args, word));
    }
    const std::vector<Runresult> results = fronttest::runprogrammany(r.program, runs);
    for (size_t i = 0; i < words.size(); i++) {
      const std::string what = std::string(r.program) + " " + r.args + " with ARG \"" +
                               words[i] + "\"";
      EXPECT_EQ(results[i].status, 1) << what;
      EXPECT_EQ(results[i].err,
                std::string(r.program) + ": " + filledmessage(r.message, words[i]) + "\n")
          << what;
      EXPECT_EQ(results[i].out, "") << what;
    }
  }
}

// A small index, a query file of one sequence and a match file of the index, in a scratch
// directory shared by the tests below.
class CmdlineNumbersRuns : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch = new fronttest::Scratchdir();
    index = fronttest::buildexampleindex(scratch->path);
    const std::string example =
        fronttest::readfile(std::string(TOLVEX_SOURCE_DIR) + "/examples/example.fna");
    std::string firstsequence;
    std::istringstream lines(example);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line) && line[0] != '>') {
      firstsequence += line;
    }
    query = scratch->path + "/q.fa";
    std::ofstream(query) << ">q\n" << firstsequence.substr(100, 40) << "\n";
    matchfile = scratch->path + "/m.match";
    const Runresult listed = fronttest::runprogram("tolvex", {"-l", "20", index});
    ASSERT_EQ(listed.status, 0) << listed.err;
    std::ofstream(matchfile) << listed.out;
  }
  static void TearDownTestSuite() {
    delete scratch;
    scratch = nullptr;
  }
  // The words of args with IDX, Q, MF and DIR standing for the index, the query file, the
  // match file and the scratch directory.
  static std::vector<std::string> arguments(const std::string &args) {
    std::vector<std::string> result = fronttest::words(args);
    for (std::string &word : result) {
      if (word == "IDX") {
        word = index;
      } else if (word == "Q") {
        word = query;
      } else if (word == "MF") {
        word = matchfile;
      } else if (word.compare(0, 3, "DIR") == 0) {
        word = scratch->path + word.substr(3);
      }
    }
    return result;
  }
  static Runresult run(const std::string &program, const std::string &args) {
    return fronttest::runprogram(program, arguments(args));
  }
  static fronttest::Scratchdir *scratch;
  static std::string index, query, matchfile;
};
fronttest::Scratchdir *CmdlineNumbersRuns::scratch = nullptr;
std::string CmdlineNumbersRuns::index, CmdlineNumbersRuns::query, CmdlineNumbersRuns::matchfile;

// The match lines of an output, without the "#" lines.
std::string matchlines(const std::string &out) {
  std::istringstream in(out);
  std::string line, lines;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] != '#') {
      lines += line + "\n";
    }
  }
  return lines;
}

TEST_F(CmdlineNumbersRuns, AcceptedForms) {
  const struct {
    const char *program;
    const char *args;
  } accepted[] = {
      {"tolvex", "-l 20 -5 +10 IDX"},
      {"tolvex", "-l 20 -20 IDX"},
      {"tolvex", "-l 20 -showdesc +5 IDX"},
      {"tolvex", "-l 20 -showdesc (1,5) IDX"},
      {"tolvex", "-l 20 -showdesc (+1,+5) IDX"},
      {"tolvex", "-l 20 -evalue 1e-5 IDX"},
      {"tolvex", "-l 20 -evalue +2.5 IDX"},
      {"tolvex", "-l 20 -evalue 0 IDX"},
      {"tolvex", "-l 20 -best +3 IDX"},
      {"tolvex", "-l 20 -e 2 IDX"},
      {"tolvex", "-q Q -complete -e 5p IDX"},
      {"tolvex", "-q Q -complete -h 5b IDX"},
      {"tolvex", "-q Q (+5,30) -l 10 IDX"},
      {"tolvex", "-l 20 -dbcluster 50 +50 DIR/cl (1,+5) IDX"},
      {"tolvex", "-l 20 -pp chain local wf 2.5 maxgap +30 IDX"},
      {"tolvex", "-l 20 -pp tolvexgroup gapsize +5 outprefix DIR/pg IDX"},
      {"tolvexpick", "-best +5 MF"},
      {"tolvexpick", "-evalue 1e-3 MF"},
      {"tolvexgroup", "-gapsize +5 -outprefix DIR/g MF"},
      {"tolvexslice", "-range +0 +5 IDX"},
      {"tolvexslice", "-seq +5 +0 +0 IDX"},
      {"tolvexslice", "-minlength +3 -maxlength +5 -snum +2 IDX"},
      {"tolvexbuild", "-db DIR/example.fna -dna -pl +2 -maxdepth +4 -allout -indexname DIR/b"},
      {"tolvexframes", "-db DIR/example.fna -transnum +1 -indexname DIR/f"},
  };
  for (const auto &a : accepted) {
    const Runresult result = run(a.program, a.args);
    EXPECT_EQ(result.status, 0) << a.program << " " << a.args << ": " << result.err;
    EXPECT_EQ(result.err, "") << a.program << " " << a.args;
  }
  // A sign changes no value.
  const Runresult plain = run("tolvex", "-l 20 IDX"), signed_ = run("tolvex", "-l +20 IDX");
  ASSERT_EQ(signed_.status, 0) << signed_.err;
  EXPECT_NE(matchlines(plain.out), "");
  EXPECT_EQ(matchlines(signed_.out), matchlines(plain.out));
}

TEST_F(CmdlineNumbersRuns, ArgumentLineOfAMatchFile) {
  // The "# args=" line is parsed as a command line of the matcher.
  const std::string body = matchlines(fronttest::readfile(matchfile));
  const struct {
    const char *args;  // the argument line after "# args="
    const char *message;
  } lines[] = {
      {"-l 2e1", "argument \"2e1\" of option -l must be positive number"},
      {"-l 20x", "argument \"20x\" of option -l must be positive number"},
      {"-l 99999999999999999999", "argument \"99999999999999999999\" of option -l must be "
                                  "positive number"},
      {"-l 20 -9223372036854775808",
       "if second argument is negative, the absolute value must not be larger than the user "
       "defined leastlength"},
      {"-l 20 -e 20",
       "argument 20 of option -e must be smaller than 20, the minimal length of option -l"},
      {"-l +20", nullptr},
  };
  for (const auto &l : lines) {
    const std::string file = scratch->path + "/args.match";
    std::ofstream(file) << "# args=" << l.args << " " << index << "\n" << body;
    for (const char *program : {"tolvexpick", "tolvexgroup"}) {
      const std::vector<std::string> args =
          std::string(program) == "tolvexpick"
              ? std::vector<std::string>{"-best", "5", file}
              : std::vector<std::string>{"-gapsize", "5", "-outprefix", scratch->path + "/ag",
                                         file};
      const Runresult result = fronttest::runprogram(program, args);
      if (l.message == nullptr) {
        EXPECT_EQ(result.status, 0) << program << " " << l.args << ": " << result.err;
      } else {
        EXPECT_EQ(result.status, 1) << program << " " << l.args;
        EXPECT_EQ(result.err, std::string(program) + ": matchfile \"" + file + "\", line 1: " +
                                  l.message + "\n")
            << program << " " << l.args;
      }
    }
  }
}

TEST_F(CmdlineNumbersRuns, ErrorCountBounds) {
  // A given seed length leaves seeds, but any two strings of the minimal length would match.
  const Runresult seeded = run("tolvex", "-l 20 -e 25 -seedlength 12 IDX");
  EXPECT_EQ(seeded.status, 1);
  EXPECT_EQ(seeded.err,
            "tolvex: argument 25 of option -e must be smaller than 20, the minimal length of "
            "option -l\n");
  EXPECT_EQ(seeded.out, "");
  const Runresult below = run("tolvex", "-l 20 -e 19 -seedlength 12 IDX");
  EXPECT_EQ(below.status, 0) << below.err;
  // No match is longer than the index.
  const Runresult beyond =
      run("tolvex", "-l 9223372036854775807 -h 9223372036854775806 -seedlength 3 IDX");
  EXPECT_EQ(beyond.status, 1);
  EXPECT_EQ(beyond.err.rfind("tolvex: argument 9223372036854775806 of option -h must be smaller "
                             "than ",
                             0),
            0u)
      << beyond.err;
  EXPECT_NE(beyond.err.find(", the total length of the index\n"), std::string::npos)
      << beyond.err;
  EXPECT_EQ(matchlines(beyond.out), "");
  // The complete search refuses a query not longer than the error count, however large the
  // count, on both routes.
  const Runresult complete = run("tolvex", "-q Q -complete -e 40 IDX");
  EXPECT_EQ(complete.status, 1);
  EXPECT_EQ(complete.err, "tolvex: threshold=40>=40=patternlen not allowed\n");
  EXPECT_EQ(matchlines(complete.out), "");
  const Runresult huge = run("tolvex", "-q Q -complete -h 9223372036854775807 IDX");
  EXPECT_EQ(huge.status, 1);
  EXPECT_EQ(huge.err, "tolvex: threshold=9223372036854775807>=40=patternlen not allowed\n");
  EXPECT_EQ(run("tolvex", "-q Q -complete -e 39 IDX").status, 0);
  const Runresult online = run("tolvex", "-q Q -complete -online -e 40 IDX");
  EXPECT_EQ(online.status, 1);
  EXPECT_EQ(online.err, complete.err);
  // A six-frame index counts the minimal length in amino acids: -l 20 searches with 6.
  const Runresult frames =
      run("tolvexframes", "-db DIR/example.fna -indexname DIR/frames");
  ASSERT_EQ(frames.status, 0) << frames.err;
  const Runresult sixframe = run("tolvex", "-l 20 -e 6 DIR/frames.6fr");
  EXPECT_EQ(sixframe.status, 1);
  EXPECT_EQ(sixframe.err,
            "tolvex: argument 6 of option -e must be smaller than 6, the minimal length of "
            "option -l divided by 3 for a six frame index\n");
  EXPECT_EQ(matchlines(sixframe.out), "");
  const Runresult counted = run("tolvex", "-l 60 -e 5 -i DIR/frames.6fr");
  EXPECT_EQ(counted.status, 0) << counted.err;
}

}  // namespace
