// The matcher's command line run as a program: usage, every kind of option error, the ordered
// combination checks, the exclusion table (the first listed option of a row wins), the help
// output and the environment variables read before the search. Every case compares the exact
// standard error and the exit status.
#include "frontend_testutil.h"

using fronttest::runprogram;
using fronttest::words;

namespace {

// One row of parsecases: a command line for the matcher and the exact error it must print.
// OptionErrors pairs each row with its result by position, so every row needs both fields, and a
// new row can go anywhere in the list.
struct Cmdcase {
  // The arguments as one string, which OptionErrors turns into separate arguments with
  // fronttest::words, so each option, number and "(a,b)" specification is written as its own
  // blank-separated word. Most rows end with the index name "idx"; in rows without it, its absence
  // is the error under test.
  const char *args;
  // Only the message text: the compared standard error is "tolvex: " followed by this text and a
  // newline. Any change in the program's wording, spacing or spelling, such as the doubled blank
  // in the message about the second argument of -l or a leading blank, must be copied here letter
  // for letter.
  const char *stderrtext;  // the message after "tolvex: "
};

// Option errors that end the parse before the index is opened (the index "idx" does not exist).
const Cmdcase parsecases[] = {
    // usage and the walk over the arguments
    {"idx", "at least one of the options -complete, -hxdrop, -exdrop, or -l is necessary here"},
    {"-l 20 -l 20 idx", "option \"-l\" already set"},
    {"-bestall -l 20 idx",
     "option -bestall does not exist any more; bestall is the default mode now"},
    {"-foo -l 20 idx", "illegal option \"-foo\""},
    {"-l idx", "missing argument to option -l"},
    {"-l", "missing argument to option -l"},
    {"-l 20", "missing indexname"},
    {"-l 20 -d", "missing indexname"},
    {"-l 20 -v a b", "superfluous file argument \"b\""},
    {"-v", "missing indexname"},
    // numbers
    {"-l 0 idx", "argument \"0\" of option -l must be positive number"},
    {"-l x idx", "argument \"x\" of option -l must be positive number"},
    {"-l 20 -25 idx",
     "if second argument is negative, the absolute value must not be larger than the user "
     "defined leastlength"},
    {"-l 20 -9223372036854775808 idx",
     "if second argument is negative, the absolute value must not be larger than the user "
     "defined leastlength"},
    {"-l 20 x idx", "optional second argument \"x\" of option -l must  be number"},
    {"-l 20 5 y idx", "optional third argument \"y\" of option -l must be a number"},
    {"-l 20 5 3 idx",
     "optional second argument \"3\" of option -l must be greater or equal than first argument "
     "\"5\""},
    {"-evalue 1e-301 -l 20 idx",
     "argument \"1e-301\" to option -evalue must be floating point value which is either 0.0 "
     "or >= 1.00e-300"},
    {"-evalue -1 -l 20 idx",
     "argument \"-1\" to option -evalue must be floating point value which is either 0.0 or >= "
     "1.00e-300"},
    {"-evalue x -l 20 idx",
     "argument \"x\" to option -evalue must be floating point value which is either 0.0 or >= "
     "1.00e-300"},
    {"-hxdrop 256 -l 20 idx", "argument \"256\" to option -hxdrop must be in the range [1,255]"},
    {"-exdrop 0 -l 20 idx", "argument \"0\" to option -exdrop must be in the range [1,255]"},
    {"-identity 101 -l 20 idx",
     "argument \"101\" to option -identity must be in the range [1,100]"},
    {"-identity 0 -l 20 idx", "argument \"0\" of option -identity must be positive number"},
    {"-leastscore -3 -l 20 idx", "argument \"-3\" of option -leastscore must be positive number"},
    {"-seedlength 0 -h 1 -l 20 idx",
     "argument \"0\" of option -seedlength must be positive number"},
    {"-best 0 -l 20 idx", "argument \"0\" of option -best must be positive number"},
    {"-q qf -qspeedup x -l 20 idx",
     "argument \"x\" of option -qspeedup must be non-negative integer"},
    {"-q qf -qspeedup 1 -l 20 idx",
     "Algorithm 1 is no longer available, please use Algorithm 0, or 2; we recommend Algorithm 2"},
    {"-sort xx -best 5 -l 20 idx",
     "argument \"xx\" to option sort must be one of la, ld, ia, id, ja, jd, ea, ed, sa, sd, ida, "
     "idd"},
    {"-q qf -dnavsprot 7 -l 20 idx",
     "illegal translation table number 7: must be number in the range [1,23] except for 7, 8, "
     "17, 18, 19 and 20"},
    {"-q qf -dnavsprot -1 -l 20 idx",
     "argument \"-1\" of option -dnavsprot must be non-negative number"},
    {"-mum foo -l 20 idx", "optional argument of option -mum must be cand"},
    {"-q qf -complete motif.so idx",
     "argument to option -complete must be either the keyword \"remred\" or names of shared "
     "object files with prefix \"tolvexmotif\" or \"pfxscan\""},
    {"-dbnomatch 0 -l 20 idx", "argument \"0\" of option -dbnomatch must be positive number"},
    {"-dbnomatch 10 keepall -l 20 idx",
     "incorrect optional argument \"keepall\" to option -dbnomatch; must be one of the following "
     "keywords: keepleft, keepright, keepleftifsamesequence, keeprightifsamesequence"},
    {"-dbmaskmatch xy -l 20 idx",
     "illegal argument \"xy\" to option -dbmaskmatch: must be single character or the keywords "
     "\"toupper\" or \"tolower\""},
    {"-showdesc (1,x) -l 20 idx",
     "incorrect argument \"(1,x)\" to option -showdesc: must be either single number or pair "
     "(skipprefix,maxlength) of non-negative integers"},
    {"-showdesc -2 -l 20 idx",
     "incorrect argument \"-2\" to option -showdesc: must be either single number or pair "
     "(skipprefix,maxlength) of non-negative integers"},
    // -s
    {"-s xyz -l 20 idx",
     "incorrect argument \"xyz\" to option -s must be one of the following keywords: leftseq, "
     "rightseq, abbrev, abbreviub"},
    {"-s 0 -l 20 idx", "argument \"0\" of option -s must be number in the range [1...1023]"},
    {"-s 1024 -l 20 idx", "argument \"1024\" of option -s must be number in the range [1...1023]"},
    {"-s 80 y -l 20 idx",
     "incorrect argument \"y\" to option -s must be one of the following keywords: leftseq, "
     "rightseq, abbrev, abbreviub"},
    // -h, -e
    {"-e 150p -l 20 idx",
     "argument \"150p\" of option -e must be positive number possibly followed by character b or "
     "p; if the number is followed by character p, then it must be <= 100"},
    {"-e 150b -l 20 idx",
     "argument \"150b\" of option -e must be positive number possibly followed by character b or "
     "p; if the number is followed by character p, then it must be <= 100"},
    {"-h p -l 20 idx",
     "argument \"p\" of option -h must be positive number possibly followed by character b or "
     "p; if the number is followed by character p, then it must be <= 100"},
    {"-h 0 -l 20 idx",
     "argument \"0\" of option -h must be positive number possibly followed by character b or "
     "p; if the number is followed by character p, then it must be <= 100"},
    {"-h 2x -l 20 idx",
     "argument \"2x\" of option -h must be positive number possibly followed by character b or "
     "p; if the number is followed by character p, then it must be <= 100"},
    // an error count at or above the minimal length leaves no seed
    {"-l 20 -e 20 idx",
     "argument 20 of option -e must be smaller than 20, the minimal length of option -l"},
    {"-h 1000 -l 20 idx",
     "argument 1000 of option -h must be smaller than 20, the minimal length of option -l"},
    {"-l 20 -e 9223372036854775807 idx",
     "argument 9223372036854775807 of option -e must be smaller than 20, the minimal length of "
     "option -l"},
    {"-q qf -l 1 -h 1 idx",
     "argument 1 of option -h must be smaller than 1, the minimal length of option -l"},
    // -q
    {"-q a.fna (10,20) b.fna -l 20 idx",
     "incorrect argument \"b.fna\" to option -q: if subequence specification is used, then only "
     "one query sequence is allowed"},
    {"-q (10,20) a.fna -l 20 idx",
     "incorrect argument \"(10,20)\" to option -q: subequence specification can only follow "
     "first filename"},
    {"-q a.fna (1,x) -l 20 idx",
     "incorrect argument \"(1,x)\" to option -q: subequence specification  must be of form "
     "(seqstart,seqend)"},
    {"-q a.fna (-1,5) -l 20 idx", "illegal negative number -1 in subequence specification"},
    {"-q a.fna (1,-5) -l 20 idx", "illegal negative number -5 in subequence specification"},
    {"-q -l 20 idx", "missing argument to option -q"},
    // -dbcluster
    {"-dbcluster 101 50 -l 20 idx",
     "first argument \"101\" of option -dbcluster must be percentage in range [0,100]"},
    {"-dbcluster 50 x -l 20 idx",
     "argument \"x\" of option -dbcluster must be non-negative number"},
    {"-dbcluster 50 -l 20 idx", "missing argument to option -dbcluster"},
    {"-dbcluster 50 50 (2,0) -l 20 idx",
     "the specification of minimal and maximal cluster sizes requires the specification of a "
     "file prefix as third argument"},
    {"-dbcluster 50 50 pre (3,2) -l 20 idx",
     "second number in clustersize specification must not be smaller than first number"},
    {"-dbcluster 50 50 pre (0,2) -l 20 idx",
     "first number in clustersize specification must not be < (Scaninteger) 1"},
    {"-dbcluster 50 50 pre (1,-2) -l 20 idx",
     "second number in clustersize specification must not be < 0"},
    {"-dbcluster 50 50 pre 3 -l 20 idx",
     "incorrect fourth argument \"3\" to option -dbcluster: cluster size specification must be "
     "of the form (dbclminsize,dbclmaxsize)"},
    // -pp
    {"-pp foo -l 20 idx", "illegal postprocessing mode \"foo\""},
    {"-l 20 -pp idx", "missing argument for option -pp"},
    {"-pp tolvexgroup erate 5 gapsize 3 outprefix p -l 20 idx",
     "options erate and gapsize exclude each other"},
    {"-pp tolvexgroup erate 5 -l 20 idx", "option outprefix is mandatory"},
    {"-pp tolvexgroup -l 20 idx", "one of the options erate, gapsize, or overlap must be used"},
    {"-pp tolvexgroup erate 101 outprefix p -l 20 idx",
     " argument \"101\" of option -erate must be percentage in range [0,100]"},
    {"-pp tolvexgroup erate 5 outprefix -l 20 idx", "missing argument for option outprefix"},
    {"-pp tolvexgroup erate 5 outprefix p extra -l 20 idx",
     "superfluous file argument \"indexname\""},
    {"-pp chain -l 20 idx", "use either argument \"local\" or \"global\""},
    {"-pp chain wf 2 global -l 20 idx",
     "use of argument \"wf\" requires either argument \"local\"or \"global gc\" or \"global "
     "ov\""},
    {"-pp chain local 5b wf x -l 20 idx", "argument \"x\" of option -wf must be positive number"},
    {"-pp chain global wf -l 20 idx", "missing argument to option -wf"},
    {"-pp chain local wf inf -l 20 idx",
     "argument \"inf\" of option -wf must be positive number"},
    {"-pp chain global gc wf 1e400 -l 20 idx",
     "argument \"1e400\" of option -wf must be positive number"},
    {"-pp chain local wf nan -l 20 idx", "argument \"nan\" of option -wf must be positive number"},
    {"-pp chain local wf -2 -l 20 idx", "argument \"-2\" of option -wf must be positive number"},
    {"-pp chain global silent outprefix x -l 20 idx",
     "option -silent and option -outprefix exclude each other"},
    {"-pp chain global outprefix -l 20 idx", "missing argument for option outprefix"},
    {"-pp chain global thread minlen1 5 minlen1 3 -l 20 idx",
     "minlen1-parameter of option -thread already set 5"},
    {"-pp chain global thread minlen2 0 -l 20 idx",
     "argument \"0\" of option -thread must be positive number"},
    {"-pp chain global thread maxerror1 -l 20 idx", "missing argument to option -thread"},
    {"-pp chain global thread foo -l 20 idx", "illegal identifier \"foo\" for option \"-thread\""},
    {"-pp chain global thread maxerror2 101 -l 20 idx",
     "positive argument \"101\" of option -thread must be percentage in range [0,100]"},
    {"-pp chain global gcx -l 20 idx",
     "illegal argument \"gcx\" for option -global: please use gc or none"},
    {"-pp chain local 101p -l 20 idx",
     "argument \"101p\" of option local must be positive number possibly followed by character b "
     "or p; if the number is followed by character p, then it must be <= 100"},
    {"-pp chain maxgap 0 global -l 20 idx",
     "argument \"0\" of option -maxgap must be positive number"},
    {"-pp chain global -pp chain local -l 20 idx", "option \"-pp\" already set"},
    {"-pp chain global -dbnomatch 10 -l 20 idx",
     "option -dbnomatch can only be combined with option -pp if chains are threaded to form "
     "supermatches"},
    // the combination checks, each in the order the parser makes them
    {"-s xml abbrev -nodist -l 20 idx",
     "keyword xml of option -s cannot be combined with keyword abbrev"},
    {"-s leftseq xml -l 20 idx", "keyword xml of option -s cannot be combined with keyword leftseq"},
    {"-s xml rightseq -l 20 idx",
     "keyword xml of option -s cannot be combined with keyword rightseq"},
    {"-s abbreviub xml -l 20 idx",
     "keyword xml of option -s cannot be combined with keyword abbreviub"},
    {"-q a.fna -l 20 5 idx",
     "specification of gapwidth in option -l cannot be combined with option -q"},
    {"-s xml -nodist -noscore -l 20 idx", "option \"-nodist\" is not possible for xml format"},
    {"-s xml -noidentity -l 20 idx", "option \"-noidentity\" is not possible for xml format"},
    {"-seedlength 5 -l 20 idx",
     "option -seedlength requires one of the options -h, -e, -hxdrop, -exdrop"},
    {"-dnavsprot 1 -online -l 20 idx", "option -dnavsprot requires option -q"},
    {"-online -mum -l 20 idx", "option -online requires option -q"},
    {"-mum -allmax idx", "option -mum requires option -l"},
    {"-allmax -l 20 idx", "option -allmax requires either option -h or -e"},
    {"-supermax -tandem idx", "option -supermax requires option -l"},
    {"-tandem idx", "option -tandem requires option -l"},
    {"-complete -nonredundant x idx", "option -complete requires option -q"},
    {"-nonredundant nr -l 20 idx", "option -nonredundant requires option -dbcluster"},
    {"-qspeedup 2 -l 20 idx", "option -qspeedup requires either option -q or -p"},
    {"-hxdrop 5 idx",
     "option -hxdrop requires one of the options -leastscore, -identity, -l, -evalue"},
    {"-exdrop 5 idx",
     "option -exdrop requires one of the options -leastscore, -identity, -l, -evalue"},
    {"-hxdrop 5 -exdrop 5 -leastscore 5 idx",
     "option -hxdrop and option -exdrop exclude each other"},
    {"-pp tolvexgroup erate 5 outprefix p -dbnomatch 10 -dbcluster 5 5 -l 20 idx",
     "option -dbcluster can only be combined with option -pp if chains are threaded to form "
     "supermatches"},
    {"-pp tolvexgroup erate 5 outprefix p -qmaskmatch x -l 20 idx",
     "option -qmaskmatch can only be combined with option -pp if chains are threaded to form "
     "supermatches"},
    {"-q qf -complete remred idx",
     "argument \"remred\" of option -complete requires option -online"},
    {"-q qf -online -complete remred idx",
     "argument \"remred\" of option -complete requires options -e or -h"},
    {"-e 2 idx", "if option -complete is not used, then option -e requires option -l"},
    {"-h 2 -e 3 idx", "if option -complete is not used, then option -h requires option -l"},
    {"-e 5p -l 20 idx", "option -e 5p is only possible together with option -complete"},
    {"-h 7b -l 20 idx", "option -h 7b is only possible together with option -complete"},
    {"-q qf -dbnomatch 10 keepright -l 20 idx",
     "argument \"keepright\" to option -dbnomatch not allowed if option -q is used"},
    {"-q qf -dbmaskmatch N keepleft -l 20 idx",
     "argument \"keepleft\" to option -dbmaskmatch not allowed if option -q is used"},
    {"-sort la -l 20 idx", "option -sort requires option -best"},
    {"-q qf (5,10) -online -l 20 idx",
     "substring specification for substring matches not allowed, if option -online is used but "
     "not option -complete"},
    {"-q qf (5,10) -dnavsprot 1 -l 20 idx",
     "substring specification not allowed, if option -dnavsprot is used"},
    {"-dbcluster 50 50 -s -l 20 idx",
     "the combination of options -s and -dbcluster is only possible if the latter option has a "
     "filenameprefix as second argument"},
    {"-dbcluster 50 50 pre -nonredundant nr -l 20 idx",
     "option -nonredundant requires that option -dbcluster is used with only two arguments"},
    // the exclusion table: rows in their order, the first listed option of a row wins
    {"-q qf -dnavsprot 1 -supermax -tandem -l 20 idx",
     "option -dnavsprot and option -supermax exclude each other"},
    {"-q qf -online -tandem -l 20 idx", "option -online and option -tandem exclude each other"},
    {"-q qf -complete -l 20 idx", "option -l and option -complete exclude each other"},
    {"-q qf -nonredundant x -dbcluster 5 5 -l 20 idx",
     "option -q and option -dbcluster exclude each other"},
    {"-q qf -complete -qspeedup 2 -seedlength 3 -hxdrop 5 -evalue 1 idx",
     "option -complete and option -seedlength exclude each other"},
    {"-mum -tandem -supermax -l 20 idx", "option -mum and option -supermax exclude each other"},
    {"-supermax -p -tandem -l 20 idx", "option -supermax and option -tandem exclude each other"},
    {"-tandem -dbcluster 5 5 -p -l 20 idx", "option -tandem and option -p exclude each other"},
    {"-i -s -l 20 idx", "option -i and option -s exclude each other"},
    {"-i -noscore -showdesc 0 -l 20 idx", "option -i and option -showdesc exclude each other"},
    {"-h 2 -hxdrop 4 -e 3 -l 20 idx", "option -h and option -e exclude each other"},
    {"-e 2 -exdrop 4 -l 20 idx", "option -e and option -exdrop exclude each other"},
    {"-allmax -h 2 -identity 50 -leastscore 4 -l 20 idx",
     "option -allmax and option -leastscore exclude each other"},
    {"-showdesc 0 -absolute -l 20 idx", "option -showdesc and option -absolute exclude each other"},
    {"-dbnomatch 10 -qnomatch 10 -dbmaskmatch x -l 20 idx",
     "option -dbnomatch and option -dbmaskmatch exclude each other"},
    {"-qnomatch 10 -noidentity -l 20 idx",
     "option -qnomatch and option -noidentity exclude each other"},
    {"-dbmaskmatch x -qmaskmatch y -l 20 idx",
     "option -dbmaskmatch and option -qmaskmatch exclude each other"},
    {"-qmaskmatch x -nodist -l 20 idx", "option -qmaskmatch and option -nodist exclude each other"},
    {"-pp tolvexgroup erate 5 outprefix p -sort la -best 5 -l 20 idx",
     "option -pp and option -sort exclude each other"},
};

// A run with no arguments at all gets the two-line usage rather than an option error. A run that
// has arguments but no index name, like "-v", instead ends with "missing indexname" in parsecases.
TEST(FrontendCmdline, UsageIsBare) {
  fronttest::Runresult result = runprogram("tolvex", {});
  EXPECT_EQ(result.status, 1);
  // The usage lines carry no "tolvex: " prefix, so this case cannot go through the Cmdcase
  // comparison, which always adds one.
  EXPECT_EQ(result.err, "Usage: tolvex options indexname\ntolvex -help shows possible options\n");
  // Empty standard output: the run stops before the "# args=" line that AtMost256QueryFiles sees
  // once parsing has passed.
  EXPECT_EQ(result.out, "");
}

// Runs every row of parsecases and demands exit status 1, nothing on standard output and exactly
// the expected message on standard error. The empty standard output also shows that each error is
// found before the "# args=" line is written.
TEST(FrontendCmdline, OptionErrors) {
  std::vector<std::vector<std::string>> runs;
  // Splitting in the order of parsecases keeps runs aligned with the rows, which the comparison
  // loop relies on when it reads parsecases[i].
  for (const Cmdcase &c : parsecases) {
    runs.push_back(words(c.args));
  }
  // All runs are passed in one call, and one result per run comes back. results[i] is read as the
  // outcome of parsecases[i], so the call must keep the order of the runs.
  const std::vector<fronttest::Runresult> results = fronttest::runprogrammany("tolvex", runs);
  for (size_t i = 0; i < results.size(); i++) {
    const Cmdcase &c = parsecases[i];
    // Each failure message repeats the argument string, because with this many rows the index i
    // alone would not show which case failed.
    EXPECT_EQ(results[i].err, "tolvex: " + std::string(c.stderrtext) + "\n")
        << "arguments: " << c.args;
    // Status 1 holds for every kind of row: malformed arguments, the ordered combination checks
    // and the exclusion table alike.
    EXPECT_EQ(results[i].status, 1) << "arguments: " << c.args;
    EXPECT_EQ(results[i].out, "") << "arguments: " << c.args;
  }
}

// The -q option takes at most 256 query file names. With 257 names the parse is refused; with 256
// the count check passes and the run only fails later, at the missing index.
TEST(FrontendCmdline, AtMost256QueryFiles) {
  std::vector<std::string> args = {"-q"};
  // i runs from 1 to 257, so args holds "-q" at index 0 and the names "f1" to "f257" at indexes 1
  // to 257.
  for (int i = 1; i <= 257; i++) {
    std::string name = "f";
    name += std::to_string(i);
    args.push_back(name);
  }
  // The -l 20 and the index name after the last file name keep the rest of the command line valid,
  // so the count is the only error left in this run.
  args.insert(args.end(), {"-l", "20", "idx"});
  fronttest::Runresult refused = runprogram("tolvex", args);
  EXPECT_EQ(refused.status, 1);
  // The count is refused on its own, and none of the files f1 to f257 has to exist for this
  // message to appear.
  EXPECT_EQ(refused.err, "tolvex: maximal number of queryfiles is 256\n");
  EXPECT_EQ(refused.out, "");
  // 256 names are taken: the run goes on to the index, which does not exist.
  args.erase(args.begin() + 257);
  fronttest::Runresult taken = runprogram("tolvex", args);
  EXPECT_EQ(taken.status, 1);
  // The failure status now comes from the missing index, so the check is only that the count
  // message is absent, not a specific error text.
  EXPECT_EQ(taken.err.find("maximal number of queryfiles"), std::string::npos) << taken.err;
  // rfind with start 0 is a prefix test. Standard output must begin with the "# args=" line
  // echoing the arguments, and OptionErrors shows that this line appears only after the parse
  // accepts them.
  EXPECT_EQ(taken.out.rfind("# args=-q f1 f2 ", 0), 0u);
}

// -version and -help end the run with status 0 wherever they stand among the arguments, before any
// later option check or file access can fail.
TEST(FrontendCmdline, VersionAndHelpEndWithSuccess) {
  fronttest::Runresult version = runprogram("tolvex", {"-version"});
  EXPECT_EQ(version.status, 0);
  // Only the prefix "tolvex (Tolvex) " is pinned, and whatever follows it on the version line is
  // left free.
  EXPECT_EQ(version.out.rfind("tolvex (Tolvex) ", 0), 0u) << version.out;
  // -version among other arguments: nothing printed, nothing opened; texts copied by -q and
  // -pp are released, so the end-of-program checks pass.
  for (const char *args : {"-l 20 -version idx", "-q a b -version idx",
                           "-pp tolvexgroup erate 5 outprefix p -version idx",
                           "-q a -dbcluster 5 5 pre -help idx"}) {
    // Each string is split into arguments with fronttest::words, as in OptionErrors.
    fronttest::Runresult result = runprogram("tolvex", words(args));
    // The last case combines -q with -dbcluster, a pair that parsecases shows is refused by the
    // exclusion table with status 1. Status 0 here means -help ends the run before the combination
    // checks are made.
    EXPECT_EQ(result.status, 0) << args << "\n" << result.err;
    // The empty standard error is checked alongside the status, so any message printed while the
    // run winds down fails the case even when it exits with 0.
    EXPECT_EQ(result.err, "") << args;
  }
}

// The basic -help lists only part of the options, in a two-column layout whose width follows the
// longest name shown. The start and the end of the text are compared exactly, and hidden options
// must not appear at all.
TEST(FrontendCmdline, HelpColumnLayout) {
  fronttest::Runresult help = runprogram("tolvex", {"-help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  // The longest name shown is -leastscore (11 characters): the column is 13 wide and every
  // continuation line is indented by 13 blanks.
  const std::string expectedstart =
      "-q           specify files containing queries to be matched\n"
      "-complete    specify that query sequences must match completely\n"
      "-online      run algorithms online without using the index\n"
      "-d           compute direct matches (default)\n"
      "-p           compute palindromic (i.e. reverse complemented matches)\n"
      "-l           specify that match must have the given length\n"
      "             optionally specify minimum and maximum size of\n"
      "             gaps between repeat instances\n"
      "-h           specify the allowed hamming distance > 0\n";
  // substr with start 0 cannot throw, so a shorter output just yields a shorter string and fails
  // this comparison.
  EXPECT_EQ(help.out.substr(0, expectedstart.size()), expectedstart);
  // The last nine lines of the help, ending with the pointer to -help+, must close the output
  // exactly, including the final newline.
  const std::string expectedend =
      "-leastscore  specify the minimum score of a match\n"
      "-evalue      specify the maximum E-value of a match\n"
      "-identity    specify minimum identity of match in range [1..100%]\n"
      "-s           show the alignment of matching sequences\n"
      "-showdesc    show sequence description of match\n"
      "-v           verbose mode\n"
      "-version     show the version of the Tolvex package\n"
      "-help        show basic options\n"
      "-help+       show all options\n";
  // Needed before the next line: with a shorter output, size() - expectedend.size() would wrap
  // around as an unsigned value and substr would throw. The ASSERT stops the test first.
  ASSERT_GE(help.out.size(), expectedend.size());
  EXPECT_EQ(help.out.substr(help.out.size() - expectedend.size()), expectedend);
  // Each name is searched after a newline, so it only matches at the start of a help line, not
  // inside another option's description. "-i " ends with a blank so that shown names beginning
  // with -i, such as -identity, do not match.
  for (const char *hidden : {"-tandem", "-dbcluster", "-sort", "-best", "-qspeedup", "-i "}) {
    EXPECT_EQ(help.out.find(std::string("\n") + hidden), std::string::npos) << hidden;
  }
}

// -help+ lists every option in a wider column, and TOLVEXSHOWOPTIONINLATEX switches the same list
// to LaTeX table rows. Any value other than the accepted ones ends the run with status 1.
TEST(FrontendCmdline, HelpPlusShowsAllOptions) {
  // With the variable present but empty, the run still succeeds and prints the plain text layout,
  // which the following checks compare.
  fronttest::Runresult help = runprogram("tolvex", {"-help+"}, {{"TOLVEXSHOWOPTIONINLATEX", ""}});
  EXPECT_EQ(help.status, 0);
  // The longest name of all is -nonredundant (13 characters): a column of 15.
  EXPECT_EQ(help.out.rfind("-q             specify files containing queries to be matched\n", 0),
            0u)
      << help.out.substr(0, 200);
  // Continuation lines of a multi-line description are indented by the full 15 blanks, and each
  // keyword of the optional argument gets its own bulleted line.
  EXPECT_NE(help.out.find("\n-dbnomatch     show all database substrings not containing a match\n"
                          "               optional argument:\n"
                          "               * keepleft means to keep the left instance\n"),
            std::string::npos);
  // -dbmaskmatch has the same layout with its own wording for keepleft. Starting the search at a
  // newline pins the option name to the start of its line.
  EXPECT_NE(help.out.find("\n-dbmaskmatch   mask all database substrings containing a match\n"
                          "               optional argument:\n"
                          "               * keepleft means to not mask the left instance\n"),
            std::string::npos);
  // -e and -help+ are checked as whole lines found anywhere in the text, not at fixed positions.
  EXPECT_NE(help.out.find("\n-e             specify the allowed edit distance > 0\n"),
            std::string::npos);
  EXPECT_NE(help.out.find("\n-help+         show all options\n"), std::string::npos);

  // With "on", each option becomes a \Showoption row of a tabular, grouped under \Showoptiongroup
  // headings. "Input~parameter" is the first group, and -q is its first row.
  fronttest::Runresult latex =
      runprogram("tolvex", {"-help+"}, {{"TOLVEXSHOWOPTIONINLATEX", "on"}});
  EXPECT_EQ(latex.status, 0);
  EXPECT_EQ(latex.out.rfind("\\begin{tabular}{ll}\\hline\n\\Showoptiongroup{Input~parameter}\n"
                            "\\Showoption{q}& specify files containing queries to be matched\n",
                            0),
            0u)
      << latex.out.substr(0, 300);
  // The Miscellaneous group starts directly with the -v row.
  EXPECT_NE(latex.out.find("\\Showoptiongroup{Miscellaneous}\n\\Showoption{v}& verbose mode\n"),
            std::string::npos);

  // Only "on" and "off" are named as valid values, so "yes" is refused with status 1, while the
  // empty value in the first run was accepted.
  fronttest::Runresult bad = runprogram("tolvex", {"-help+"}, {{"TOLVEXSHOWOPTIONINLATEX", "yes"}});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err,
            "tolvex: environment variable TOLVEXSHOWOPTIONINLATEX must set \"on\" or \"off\"\n");
}

// Each variable is checked before any search. A bad value of TOLVEXSHOWTIMESPACE, QUERYSPEEDUP or
// TOLVEXRELATIVEINDEXPATH ends the run with status 1 and its own message, and TOLVEXSHOWEXCLUDETAB
// set to "on" prints the exclusion table and ends with status 0.
TEST(FrontendCmdline, EnvironmentVariables) {
  fronttest::Runresult timespace =
      runprogram("tolvex", {"-l", "20", "idx"}, {{"TOLVEXSHOWTIMESPACE", "maybe"}});
  EXPECT_EQ(timespace.status, 1);
  EXPECT_EQ(timespace.err,
            "tolvex: environment variable TOLVEXSHOWTIMESPACE must set \"on\" or \"off\"\n");
  // The arguments "-l 20 idx" themselves parse, yet nothing reaches standard output once the
  // variable is refused.
  EXPECT_EQ(timespace.out, "");

  // QUERYSPEEDUP is checked even without -q, and it must be a non-negative integer, the same rule
  // the parser applies to the argument of -qspeedup.
  fronttest::Runresult speedup =
      runprogram("tolvex", {"-l", "20", "idx"}, {{"QUERYSPEEDUP", "x"}});
  EXPECT_EQ(speedup.status, 1);
  EXPECT_EQ(speedup.err, "tolvex: incorrect value \"x\" of environment variable QUERYSPEEDUP; "
                         "must be non-negative integer\n");

  // "1" is refused: these switches accept the words "on" and "off", not numbers.
  fronttest::Runresult relative =
      runprogram("tolvex", {"-l", "20", "idx"}, {{"TOLVEXRELATIVEINDEXPATH", "1"}});
  EXPECT_EQ(relative.status, 1);
  EXPECT_EQ(relative.err, "tolvex: environment variable TOLVEXRELATIVEINDEXPATH must set \"on\" "
                          "or \"off\"\n");

  fronttest::Runresult exclude =
      runprogram("tolvex", {"-l", "20", "idx"}, {{"TOLVEXSHOWEXCLUDETAB", "on"}});
  // Status 0 although the index "idx" does not exist, because printing the table ends the run
  // before the index is opened.
  EXPECT_EQ(exclude.status, 0) << exclude.err;
  // The table's first row is the dnavsprot and supermax pair, the same row whose message wins
  // first among the exclusion cases of parsecases.
  EXPECT_EQ(exclude.out.rfind("\\begin{tabular}{|l|l|}\\hline\n"
                              "option&cannot be combined with option\\\\\\hline\n"
                              "\\Showoption{dnavsprot}& \\Showoption{supermax} ",
                              0),
            0u)
      << exclude.out.substr(0, 300);
  // The closing count line pins the size of the table, so adding or removing an exclusion pair
  // changes the 98 and must be matched here.
  EXPECT_NE(exclude.out.find("% number of exclude combinations: 98\n"), std::string::npos)
      << exclude.out;
}

}  // namespace
