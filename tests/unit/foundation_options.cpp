// Option tables: declaration and lookup failures, combination checks, help layout and its LaTeX
// forms, argument-vector scans, argument-string splitting and on/off variables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "options.h"

namespace {

// The enumerators give the option numbers 0 to 3, and OPTNUM, 4, sizes every table.
enum { OPTL, OPTXDROP, OPTP, OPTHELP, OPTNUM };

// Options are added in rising number order; an ASSERT failure here returns only from this helper,
// not from the calling test.
void declareoptions(Optiondesc *options) {
  initoptions(options, OPTNUM);
  ASSERT_EQ(addoption(options, OPTNUM, OPTL, "-l", "specify minimum length"), 0);
  ASSERT_EQ(addoption(options, OPTNUM, OPTXDROP, "-xdrop",
                      "specify the xdrop value\nfor extensions > 5%"), 0);
  ASSERT_EQ(addoption(options, OPTNUM, OPTP, "-p", "compute palindromic matches"), 0);
  ASSERT_EQ(addoption(options, OPTNUM, OPTHELP, "-help", "this option"), 0);
}

// Runs a help printer on a memory stream and returns what it wrote.
template <typename Printer>
std::string printed(Printer printer) {
  // open_memstream allocates the buffer itself; text and length are valid only after fclose, and
  // the buffer must be released with free.
  char *text = nullptr;
  size_t length = 0;
  FILE *stream = open_memstream(&text, &length);
  printer(stream);
  fclose(stream);
  std::string result(text, length);
  free(text);
  return result;
}

TEST(Options, DeclarationFailures) {
  Optiondesc options[OPTNUM];
  initoptions(options, OPTNUM);
  // The number must lie within [0, OPTNUM - 1], here [0, 3], so 4 is refused with -1.
  EXPECT_EQ(addoption(options, OPTNUM, OPTNUM, "-x", "x"), -1);
  EXPECT_STREQ(errormessagebuffer(), "option number 4 out of range [0,3]");
  EXPECT_EQ(addoption(options, OPTNUM, OPTXDROP, "-xdrop", "x"), 0);
  EXPECT_EQ(addoption(options, OPTNUM, OPTXDROP, "-xdrop", "x"), -2);
  EXPECT_STREQ(errormessagebuffer(), "option 1 already declared");
  // Adding option 3 (OPTHELP) while lower numbers are undeclared gives -3, and the message names
  // the lowest missing number: 0 here, and 2 in the second table, where 0 and 1 exist.
  EXPECT_EQ(addoption(options, OPTNUM, OPTHELP, "-help", "h"), -3);
  EXPECT_STREQ(errormessagebuffer(), "option 0 not declared") << "the lowest missing number";
  Optiondesc fresh[OPTNUM];
  initoptions(fresh, OPTNUM);
  EXPECT_EQ(addoption(fresh, OPTNUM, OPTL, "-l", "l"), 0);
  EXPECT_EQ(addoption(fresh, OPTNUM, OPTXDROP, "-xdrop", "x"), 0);
  EXPECT_EQ(addoption(fresh, OPTNUM, OPTHELP, "-help", "h"), -3);
  EXPECT_STREQ(errormessagebuffer(), "option 2 not declared");
}

TEST(Options, LookupMarksOptionsSetOnce) {
  Optiondesc options[OPTNUM];
  declareoptions(options);
  // A matching name returns the option number and marks it set; the same name again gives -1, and
  // a word that matches no name exactly gives -2.
  EXPECT_EQ(procoption(options, OPTNUM, "-p"), OPTP);
  EXPECT_EQ(options[OPTP].isset, 1);
  EXPECT_EQ(procoption(options, OPTNUM, "-p"), -1);
  EXPECT_STREQ(errormessagebuffer(), "option \"-p\" already set");
  EXPECT_EQ(procoption(options, OPTNUM, "20"), -2);
  EXPECT_STREQ(errormessagebuffer(), "illegal option \"20\"");
  EXPECT_EQ(procoption(options, OPTNUM, "-x"), -2) << "only exact names match";
  EXPECT_EQ(procoption(options, OPTNUM, "-l"), OPTL);
}

TEST(Options, ExclusionsAndIllegalOptions) {
  Optiondesc options[OPTNUM];
  declareoptions(options);
  // The table is read as rows ended by -1, each naming an option followed by the options it
  // excludes: -l excludes -help, -xdrop excludes -p and -help, and -p excludes nothing, giving 9
  // entries.
  const int32_t excludetab[] = {OPTL, OPTHELP, -1, OPTXDROP, OPTP, OPTHELP, -1, OPTP, -1};
  const Uint tablelength = sizeof(excludetab) / sizeof(excludetab[0]);
  EXPECT_EQ(checkexcludetable(options, OPTNUM, excludetab, tablelength), 0);
  procoption(options, OPTNUM, "-p");
  procoption(options, OPTNUM, "-help");
  EXPECT_EQ(checkexcludedoptions(options, excludetab, tablelength), 0)
      << "rows whose option is not set are skipped";
  procoption(options, OPTNUM, "-xdrop");
  // Once -xdrop is set, its row finds -p set as well; the message names the row's option first.
  EXPECT_EQ(checkexcludedoptions(options, excludetab, tablelength), -1);
  EXPECT_STREQ(errormessagebuffer(), "option -xdrop and option -p exclude each other");
  const int32_t illegal[] = {OPTL, OPTHELP, OPTP, -1};
  // The list is scanned in order, and -l is not set, so -help, the first set entry, is reported
  // even though -p is set too.
  EXPECT_EQ(checkillegaloptions(options, illegal), -1);
  EXPECT_STREQ(errormessagebuffer(), "illegal option -help");
  const int32_t none[] = {-1};
  EXPECT_EQ(checkillegaloptions(options, none), 0);

  // -l excluding -p and -p excluding -l state the same pair twice, which the table check refuses
  // with -1; an option number outside [0, 3] gives -2 instead.
  const int32_t twice[] = {OPTL, OPTP, -1, OPTP, OPTL, -1};
  EXPECT_EQ(checkexcludetable(options, OPTNUM, twice, 6), -1);
  EXPECT_STREQ(errormessagebuffer(), "option -p and option -l already specified as excluded");
  const int32_t outofrange[] = {OPTL, 9, -1};
  EXPECT_EQ(checkexcludetable(options, OPTNUM, outofrange, 3), -2);
}

TEST(Options, HelpLayout) {
  Optiondesc options[OPTNUM];
  declareoptions(options);
  // The longest name, -xdrop, has 6 characters: the column is 8 wide.
  EXPECT_EQ(printed([&](FILE *fp) { showoptions(fp, "prog", options, OPTNUM); }),
            "-l      specify minimum length\n"
            "-xdrop  specify the xdrop value\n"
            "        for extensions > 5%\n"
            "-p      compute palindromic matches\n"
            "-help   this option\n");
  // With -xdrop hidden, the longest name shown is -help with 5 characters, so the column shrinks
  // to 7.
  const int32_t hide[] = {OPTXDROP, -1};
  EXPECT_EQ(printed([&](FILE *fp) { showoptionsexcept(fp, "prog", options, hide, OPTNUM); }),
            "-l     specify minimum length\n"
            "-p     compute palindromic matches\n"
            "-help  this option\n")
      << "the width is taken over the options shown";
  // showoptionswide hides the same option but keeps the column width of 8 taken over all options.
  EXPECT_EQ(printed([&](FILE *fp) { showoptionswide(fp, "prog", options, hide, OPTNUM); }),
            "-l      specify minimum length\n"
            "-p      compute palindromic matches\n"
            "-help   this option\n");
  const int32_t hidehelp[] = {OPTHELP, -1};
  // Options in the first list are hidden and left out of the width; those in the second list are
  // hidden but still counted, so -xdrop keeps the width at 8.
  EXPECT_EQ(printed([&](FILE *fp) {
              showoptionsexceptboth(fp, "prog", options, hidehelp, hide, OPTNUM);
            }),
            "-l      specify minimum length\n"
            "-p      compute palindromic matches\n")
      << "the second list counts in the width";
  // Output follows table order, not list order; the two names shown have 2 characters, so the
  // column is 4 wide.
  const int32_t only[] = {OPTP, OPTL, -1};
  EXPECT_EQ(printed([&](FILE *fp) { showoptionsonly(fp, "prog", options, only, OPTNUM); }),
            "-l  specify minimum length\n"
            "-p  compute palindromic matches\n");
  EXPECT_EQ(printed([&](FILE *fp) { showoptions(fp, "prog", options, 0); }), "");
}

// The longest name, -abcd, has 5 characters, so the column is 7 wide and the line after the
// newline is indented by 7 blanks.
TEST(Options, TwoLineDescriptionIsIndented) {
  Optiondesc options[2];
  initoptions(options, 2);
  addoption(options, 2, 0, "-abcd", "a\nb");
  addoption(options, 2, 1, "-e", "c");
  EXPECT_EQ(printed([&](FILE *fp) { showoptions(fp, "prog", options, 2); }),
            "-abcd  a\n       b\n-e     c\n");
}

TEST(OptionsDeathTest, NumberDifferentFromPositionEndsHelp) {
  Optiondesc options[OPTNUM];
  declareoptions(options);
  // Each entry's number must equal its position in the table; entry 2 now claims 7, so both the
  // plain and the LaTeX printers stop the process with this message.
  options[OPTP].number = 7;
  EXPECT_EXIT(showoptions(stderr, "prog", options, OPTNUM), ::testing::ExitedWithCode(1),
              "prog: optvalue 7 for option \"-p\" must be 2\n");
  EXPECT_EXIT(showoptionslatex(stderr, "prog", options, nullptr, OPTNUM),
              ::testing::ExitedWithCode(1), "prog: optvalue 7 for option \"-p\" must be 2\n");
}

TEST(Options, LatexHelp) {
  Optiondesc options[OPTNUM];
  declareoptions(options);
  // A group heading is printed before the option whose number it carries, and the entry with a
  // null name ends the list.
  const Optiongroup groups[] = {{OPTL, "Basic~options"}, {OPTP, "Search~options"}, {0, nullptr}};
  EXPECT_EQ(printed([&](FILE *fp) { showoptionslatex(fp, "prog", options, groups, OPTNUM); }),
            "\\begin{tabular}{ll}\\hline\n"
            "\\Showoptiongroup{Basic~options}\n"
            "\\Showoption{l}& specify minimum length\n\\\\\n"
            "\\Showoption{xdrop}& specify the xdrop value\n\\\\\n"
            "\\Showoptiongroup{Search~options}\n"
            "\\Showoption{p}& compute palindromic matches\n\\\\\n"
            "\\Showoption{help}& this option\n\\\\\n"
            "\\hline\n"
            "\\end{tabular}\n");
  Optiondesc symbols[2];
  initoptions(symbols, 2);
  // In LaTeX output, % becomes $\symbol{37}$ and > becomes $\symbol{62}$; the hide list drops
  // option 1, "--".
  addoption(symbols, 2, 0, "-5", "at most 5% of > lines");
  addoption(symbols, 2, 1, "--", "end");
  const int32_t hide[] = {1, -1};
  EXPECT_EQ(printed([&](FILE *fp) {
              showoptionslatexexcept(fp, "prog", symbols, nullptr, hide, 2);
            }),
            "\\begin{tabular}{ll}\\hline\n"
            "\\Showoption{-5}& at most 5$\\symbol{37}$ of $\\symbol{62}$ lines\n\\\\\n"
            "\\hline\n"
            "\\end{tabular}\n");
}

TEST(Options, LatexExclusionTable) {
  const char *names[] = {"-a", "-bbbbbbbbbbbbbbbbbbbb", "-cccccccccccccccccccc", "-dd", "-e"};
  Optiondesc options[5];
  initoptions(options, 5);
  for (Uint i = 0; i < 5; i++) {
    addoption(options, 5, i, names[i], "x");
  }
  // Row 0 lists three options whose names reach a sum above 40 after the second one.
  const int32_t excludetab[] = {0, 1, 2, 3, -1, 4, -1, 3, 4, -1};
  testing::internal::CaptureStdout();
  // The table is written to stdout; the final count of 4 is the total of excluded entries: 3 for
  // -a, none for -e and 1 for -dd.
  showexcludelatex(options, excludetab, 10);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\\begin{tabular}{|l|l|}\\hline\n"
            "option&cannot be combined with option\\\\\\hline\n"
            "\\Showoption{a}& \\Showoption{bbbbbbbbbbbbbbbbbbbb} "
            "\\Showoption{cccccccccccccccccccc} \\\\\n&\\Showoption{dd} \\\\\\hline\n"
            "\\Showoption{e}& \\\\\\hline\n"
            "\\Showoption{dd}& \\Showoption{e} \\\\\\hline\n"
            "\\end{tabular}\n"
            "% number of exclude combinations: 4\n");
}

TEST(Options, FindOptionsInArgv) {
  const char *argv[] = {"prog", "-l", "20", "-smap", "-p", "-db", "dir/seqs.fna", "-smap"};
  const int argc = 8;
  // The index in argv is returned; the search starts at argv[1].
  EXPECT_EQ(findoptioninargv("-p", argv, argc), 4);
  EXPECT_EQ(findoptioninargv("prog", argv, argc), -1) << "argv[0] is not searched";
  bool hasargument = true;
  // The first occurrence is returned, and hasargument is set only when a following word exists
  // that is not an option; with the first argument false, the last word does not count as an
  // argument.
  EXPECT_EQ(findoptionwithargument(false, &hasargument, "-l", argv, argc), 1);
  EXPECT_TRUE(hasargument);
  EXPECT_EQ(findoptionwithargument(false, &hasargument, "-smap", argv, argc), 3);
  EXPECT_FALSE(hasargument) << "an option word is no argument";
  const char *last[] = {"prog", "-p", "-smap", "file"};
  EXPECT_EQ(findoptionwithargument(false, &hasargument, "-smap", last, 4), 2);
  EXPECT_FALSE(hasargument) << "the last word is reserved for the index name";
  EXPECT_EQ(findoptionwithargument(true, &hasargument, "-smap", last, 4), 2);
  EXPECT_TRUE(hasargument);
  const char *negative[] = {"prog", "-e", "-3", "idx"};
  EXPECT_EQ(findoptionwithargument(false, &hasargument, "-e", negative, 4), 1);
  EXPECT_TRUE(hasargument) << "a number with a minus sign is an argument";
  // A name that is not found gives -1 with a message.
  EXPECT_EQ(findoptionwithargument(false, &hasargument, "-q", argv, argc), -1);
  EXPECT_STREQ(errormessagebuffer(), "cannot find option \"-q\"");
}

TEST(Options, IndexNameFromArguments) {
  char *indexname = nullptr;
  const char *bydb[] = {"prog", "-db", "dir/seqs.fna", "-dna"};
  // With -db alone the index name is the last path component of its argument; when -indexname is
  // also present, as in the next case, its argument is used instead.
  ASSERT_EQ(getindexnameoption(&indexname, bydb, 4), 0);
  EXPECT_STREQ(indexname, "seqs.fna");
  FREESPACE(indexname);
  const char *byname[] = {"prog", "-db", "dir/seqs.fna", "-indexname", "out/idx"};
  ASSERT_EQ(getindexnameoption(&indexname, byname, 5), 0);
  EXPECT_STREQ(indexname, "out/idx");
  FREESPACE(indexname);
  const char *missing[] = {"prog", "-indexname", "-db", "x"};
  // An option at the end of argv or followed by another option lacks its argument and gives -2;
  // neither option present gives -3.
  EXPECT_EQ(getindexnameoption(&indexname, missing, 4), -2);
  EXPECT_STREQ(errormessagebuffer(), "missing argument to option -indexname");
  const char *dbmissing[] = {"prog", "-dna", "-db"};
  EXPECT_EQ(getindexnameoption(&indexname, dbmissing, 3), -2);
  EXPECT_STREQ(errormessagebuffer(), "missing argument to option -db");
  const char *neither[] = {"prog", "-dna"};
  EXPECT_EQ(getindexnameoption(&indexname, neither, 2), -3);
  EXPECT_STREQ(errormessagebuffer(), "cannot find indexname");
  // Every index name returned was released with FREESPACE, so no allocation is left.
  EXPECT_EQ(checkspaceleak(), 0);
}

TEST(Options, SplitArgumentString) {
  const Uint maxargs = 3;
  char *words[maxargs];
  int argc = 0;
  std::string text = "-l 20  idx";
  // argc counts one slot more than the words found, so the three words here give 4; runs of
  // blanks, including leading ones, produce no empty words.
  ASSERT_EQ(splitargstring(text.data(), text.size(), maxargs, &argc, words), 0);
  EXPECT_EQ(argc, 4);
  EXPECT_STREQ(words[0], "-l");
  EXPECT_STREQ(words[1], "20");
  EXPECT_STREQ(words[2], "idx") << "two blanks make no empty word";
  std::string leading = "  a";
  ASSERT_EQ(splitargstring(leading.data(), leading.size(), maxargs, &argc, words), 0);
  EXPECT_EQ(argc, 2);
  EXPECT_STREQ(words[0], "a");
  std::string toomany = "a b c d";
  // Four words exceed maxargs, 3, and give -1; an empty string gives no words and an argc of 1.
  EXPECT_EQ(splitargstring(toomany.data(), toomany.size(), maxargs, &argc, words), -1);
  EXPECT_STREQ(errormessagebuffer(), "argument string too long");
  std::string empty;
  ASSERT_EQ(splitargstring(empty.data(), 0, maxargs, &argc, words), 0);
  EXPECT_EQ(argc, 1);
}

TEST(Options, ArgumentFlags) {
  // Each mode adds its bit to flags: "d" and "ia" give 2 | 4 = 6, a repeated mode gives -1, and an
  // unknown one gives -2.
  const Optionargmodedesc modes[] = {{"l", 1}, {"d", 2}, {"ia", 4}};
  Uint flags = 0;
  EXPECT_EQ(procargumentflag(&flags, "-sort", "d", modes, 3), 0);
  EXPECT_EQ(procargumentflag(&flags, "-sort", "ia", modes, 3), 0);
  EXPECT_EQ(flags, 6U);
  EXPECT_EQ(procargumentflag(&flags, "-sort", "d", modes, 3), -1);
  EXPECT_STREQ(errormessagebuffer(), "argument \"d\" to option -sort already specified");
  EXPECT_EQ(procargumentflag(&flags, "-sort", "x", modes, 3), -2);
  EXPECT_STREQ(errormessagebuffer(), "illegal argument \"x\" to option -sort");
}

TEST(Options, OnOffVariables) {
  const char *name = "TOLVEXTESTONOFF";
  unsetenv(name);
  // An unset variable counts as off; only the exact lowercase words "on" and "off" are accepted,
  // and anything else gives -1 with a message.
  EXPECT_EQ(checkonoff(name), 0);
  struct Case {
    const char *value;
    int expected;
  };
  for (Case c : {Case{"on", 1}, Case{"off", 0}, Case{"On", -1}, Case{"", -1}, Case{"on ", -1}}) {
    setenv(name, c.value, 1);
    EXPECT_EQ(checkonoff(name), c.expected) << "value \"" << c.value << "\"";
    if (c.expected < 0) {
      EXPECT_STREQ(errormessagebuffer(),
                   "environment variable TOLVEXTESTONOFF must set \"on\" or \"off\"");
    }
  }
  unsetenv(name);
}

}  // namespace
