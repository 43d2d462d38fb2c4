// The option parser of the matcher called directly: the values it stores, its defaults, the
// option-argument parsers, mode 0, the argument text in full and shortened form, the header
// hand-over to a bundle, the demand flags, the query substring, the online position pairs and
// the seed length; and that everything the options own is released.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend.h"
#include "frontend_testutil.h"
#include "sortmodes.h"

namespace {

// A parse of one command line ("tolvex" and the words), released at the end of its scope.
class Parse {
 public:
  // Builds argv as the program name "tolvex" followed by the words of line, then runs parsekx and
  // keeps its return value and the message. mode, outfp and bundle are passed straight through, so
  // a null outfp means no output stream and a null bundle means none from the caller.
  Parse(int mode, const std::string &line, FILE *outfp = nullptr,
        Selectionbundle *bundle = nullptr) {
    words.push_back("tolvex");
    for (const std::string &word : fronttest::words(line)) {
      words.push_back(word);
    }
    // The pointers are taken only after words is complete. A later push_back could reallocate
    // words and move its strings, which would leave argv pointing at freed buffers.
    for (const std::string &word : words) {
      argv.push_back(word.c_str());
    }
    // showverboseline is handed in as the verbose printer, and the tests check whether -v stored
    // it in mo.showverbose. The tests expect 0 for a parse that goes on, 1 after -help or
    // -version, -2 for the usage message and other negative values for refused command lines.
    rval = parsekx(mode, (int)argv.size(), argv.data(), showverboseline, outfp, bundle, &mo);
    // The message is copied at once because the buffer is shared. A later call, such as
    // freematchoptions in the destructor, may write into it.
    message = errormessagebuffer();
  }
  // Runs for every Parse, refused or not. Each test therefore also proves that freematchoptions
  // releases all that the options allocated, including after a parse that stops partway through
  // the command line.
  ~Parse() {
    EXPECT_EQ(freematchoptions(&mo), 0);
    EXPECT_EQ(getspacecurrent(), 0u) << "the options still own memory";
  }
  std::vector<std::string> words;
  std::vector<const char *> argv;
  Matchoptions mo;
  Sint rval;
  std::string message;
};

// Sets an environment variable for the scope.
class Envsetting {
 public:
  // The old value is copied into a std::string before setenv or unsetenv is called, since the
  // pointer from getenv need not stay valid once the environment changes. A null value unsets the
  // variable for the scope.
  Envsetting(const char *name, const char *value) : name(name) {
    const char *old = getenv(name);
    hadold = old != nullptr;
    if (hadold) {
      oldvalue = old;
    }
    if (value == nullptr) {
      unsetenv(name);
    } else {
      setenv(name, value, 1);
    }
  }
  // Restores the state found: the old value if there was one, otherwise the variable is removed
  // again.
  ~Envsetting() {
    if (hadold) {
      setenv(name, oldvalue.c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  const char *name;
  bool hadold;
  std::string oldvalue;
};

// Returns "" when getcwd fails, for example when the path does not fit the 4096 bytes of the
// buffer. Callers build their expected paths from this value.
std::string workingdirectory(void) {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) == nullptr ? "" : buffer;
}

// Only -l 20 and the index name are given, so each other field checked here holds the value
// parsekx sets when its option is absent.
TEST(FrontendParsekx, Defaults) {
  Parse p(1, "-l 20 idx");
  ASSERT_EQ(p.rval, 0) << p.message;
  const Matchoptions &mo = p.mo;
  EXPECT_EQ(mo.matchparams.minimallength, 20u);
  EXPECT_EQ(mo.matchparams.searchlength, 0u);
  // The default speedup level is 2; QuerySpeedupVariable shows that QUERYSPEEDUP replaces it for a
  // query search.
  EXPECT_EQ(mo.matchparams.speedup, 2u);
  EXPECT_EQ(mo.matchparams.countunit, 1u);
  EXPECT_EQ(mo.matchparams.evalue, NOEVALUEBOUND);
  EXPECT_EQ(mo.matchparams.gapbounds.lowerset, 0);
  EXPECT_EQ(mo.outinfo.showstring, SHOWDIRECT);
  EXPECT_EQ(mo.outinfo.sortmode, NUMOFSORTMODES);
  EXPECT_EQ(mo.outinfo.bestmode, BESTMODEDEFAULT);
  EXPECT_EQ(mo.outinfo.fieldwidths.length, 5u);
  EXPECT_EQ(mo.outinfo.fieldwidths.position1, 6u);
  EXPECT_EQ(mo.outinfo.fieldwidths.position2, 6u);
  EXPECT_EQ(mo.outinfo.fieldwidths.seqnum1, 3u);
  EXPECT_EQ(mo.outinfo.fieldwidths.seqnum2, 3u);
  EXPECT_EQ(mo.dbclminsize, 1u);
  EXPECT_EQ(mo.dbclmaxsize, 0u);
  EXPECT_EQ(mo.clusterinfo.kind, CLUSTERNONE);
  EXPECT_EQ(mo.clusterinfo.on, 0);
  EXPECT_EQ(mo.maskinfo.keepleft + mo.maskinfo.keepright + mo.maskinfo.keepleftifsamesequence +
                mo.maskinfo.keeprightifsamesequence,
            4);
  EXPECT_EQ(mo.outinfo.selbundle, nullptr);
  // selbundleiscallers is 1 here even though no bundle was given and selbundle is null.
  EXPECT_EQ(mo.outinfo.selbundleiscallers, 1);
  EXPECT_EQ(mo.showverbose, nullptr);
  EXPECT_EQ(mo.motifcontext.demandadd, 0u);
  EXPECT_EQ(mo.motifcontext.demandremove, 0u);
  EXPECT_EQ(mo.argstext, nullptr);  // no output stream: no header, no argument text
  EXPECT_STREQ(mo.indexname, "idx");
  EXPECT_STREQ(mo.programname, "tolvex");
}

// -hxdrop and -exdrop share the xdrop field and differ in sign. -hxdrop 10 is stored as -10 and
// makes -leastscore 30 come out as -30, while -exdrop 255 keeps both values positive.
TEST(FrontendParsekx, StoredValues) {
  {
    Parse p(1, "-hxdrop 10 -leastscore 30 -l 20 idx");
    ASSERT_EQ(p.rval, 0) << p.message;
    EXPECT_EQ(p.mo.matchparams.xdrop, -10);
    EXPECT_EQ(p.mo.matchparams.leastscore, -30);
  }
  {
    Parse p(1, "-exdrop 255 -leastscore 30 -l 20 idx");
    ASSERT_EQ(p.rval, 0) << p.message;
    EXPECT_EQ(p.mo.matchparams.xdrop, 255);
    EXPECT_EQ(p.mo.matchparams.leastscore, 30);
  }
  {
    // After the minimal length, a negative number sets only the lower gap bound, here lowerfixed
    // -5, and leaves upperset 0.
    Parse p(1, "-l 20 -5 idx");
    ASSERT_EQ(p.rval, 0) << p.message;
    EXPECT_EQ(p.mo.matchparams.gapbounds.lowerset, 1);
    EXPECT_EQ(p.mo.matchparams.gapbounds.lowerfixed, -5);
    EXPECT_EQ(p.mo.matchparams.gapbounds.upperset, 0);
  }
  {
    // Two non-negative numbers after the length set both gap bounds, 5 and 10. -v then stores the
    // showverboseline printer that was passed to parsekx.
    Parse p(1, "-l 20 5 10 -v idx");
    ASSERT_EQ(p.rval, 0) << p.message;
    EXPECT_EQ(p.mo.matchparams.gapbounds.lowerfixed, 5);
    EXPECT_EQ(p.mo.matchparams.gapbounds.upperset, 1);
    EXPECT_EQ(p.mo.matchparams.gapbounds.upperfixed, 10);
    EXPECT_EQ(p.mo.showverbose, showverboseline);
  }
  {
    // An E-value bound of 0 and an identity of 100 are accepted as given. -p alone replaces the
    // default SHOWDIRECT of showstring with SHOWPALINDROMIC.
    Parse p(1, "-evalue 0 -identity 100 -l 20 -p idx");
    ASSERT_EQ(p.rval, 0) << p.message;
    EXPECT_EQ(p.mo.matchparams.evalue, 0.0);
    EXPECT_EQ(p.mo.matchparams.identity, 100u);
    EXPECT_EQ(p.mo.outinfo.showstring, SHOWPALINDROMIC);
  }
  {
    // The eight output flags from -d to -noidentity are checked together, as the single mask 0x1FB
    // of showstring. -best 7 selects BESTMODEBEST with bestnumber 7, and -sort stores the number
    // that getsortmode returns for "ld".
    Parse p(1, "-evalue 1e-300 -best 7 -sort ld -d -p -f -absolute -nodist -noevalue -noscore "
               "-noidentity -l 20 idx");
    ASSERT_EQ(p.rval, 0) << p.message;
    EXPECT_EQ(p.mo.matchparams.evalue, 1e-300);
    EXPECT_EQ(p.mo.outinfo.bestmode, BESTMODEBEST);
    EXPECT_EQ(p.mo.outinfo.bestnumber, 7u);
    EXPECT_EQ(p.mo.outinfo.sortmode, (Uint)getsortmode("ld"));
    EXPECT_EQ(p.mo.outinfo.showstring, 0x1FBu);
  }
  {
    // The argument cand of -mum adds SEARCHMUMCAND to SEARCHMUM.
    Parse p(1, "-q qf -mum cand -l 20 idx");
    ASSERT_EQ(p.rval, 0) << p.message;
    EXPECT_EQ(p.mo.searchkind, SEARCHMUM | SEARCHMUMCAND);
  }
  {
    // remred is a word of -complete, and -online adds SEARCHONLINE to the search kind. -e 5p gives
    // distance kind 2 with a percentage of 5. The complete-matching messages show that remred is
    // refused without -online or without -e or -h.
    Parse p(1, "-q qf -complete remred -online -e 5p idx");
    ASSERT_EQ(p.rval, 0) << p.message;
    EXPECT_EQ(p.mo.searchkind, SEARCHCOMPLETE | SEARCHONLINE);
    EXPECT_EQ(p.mo.matchparams.remred, 1);
    EXPECT_EQ(p.mo.matchparams.distancekind, 2);
    EXPECT_EQ(p.mo.matchparams.distanceargkind, QUALIFIEDPERCENTAGE);
    EXPECT_EQ(p.mo.matchparams.distancevalue, 5u);
  }
  {
    // -dnavsprot takes two words, a number and a map name, and the name is stored in
    // dnavsprotsmap. -qspeedup 4 replaces the default speedup 2.
    Parse p(1, "-q qf -dnavsprot 11 mymap -qspeedup 4 -l 20 idx");
    ASSERT_EQ(p.rval, 0) << p.message;
    EXPECT_EQ(p.mo.matchparams.transnum, 11u);
    EXPECT_STREQ(p.mo.matchparams.dnavsprotsmap, "mymap");
    EXPECT_EQ(p.mo.matchparams.speedup, 4u);
  }
  {
    // The number of -dbnomatch becomes minlength, and this option sets database to 1. With the
    // word keepleft, the test expects keepleft 0 and keepright 1.
    Parse p(1, "-dbnomatch 30 keepleft -l 20 idx");
    ASSERT_EQ(p.rval, 0) << p.message;
    EXPECT_EQ(p.mo.nomatchinfo.set, 1);
    EXPECT_EQ(p.mo.nomatchinfo.database, 1);
    EXPECT_EQ(p.mo.nomatchinfo.minlength, 30u);
    EXPECT_EQ(p.mo.nomatchinfo.keepleft, 0);
    EXPECT_EQ(p.mo.nomatchinfo.keepright, 1);
  }
  {
    // tolower is stored as MASKTOLOWER. With the word keeprightifsamesequence, the test expects
    // keeprightifsamesequence 0 and keepleftifsamesequence 1.
    Parse p(1, "-dbmaskmatch tolower keeprightifsamesequence -l 20 idx");
    ASSERT_EQ(p.rval, 0) << p.message;
    EXPECT_EQ(p.mo.maskinfo.maskchar, MASKTOLOWER);
    EXPECT_EQ(p.mo.maskinfo.database, 1);
    EXPECT_EQ(p.mo.maskinfo.keeprightifsamesequence, 0);
    EXPECT_EQ(p.mo.maskinfo.keepleftifsamesequence, 1);
    // masking: the display width becomes 60 and descriptions are shown whole
    EXPECT_EQ(p.mo.outinfo.showmode, 60u);
    EXPECT_EQ(p.mo.outinfo.showdesc.defined, 1);
    EXPECT_EQ(p.mo.outinfo.showdesc.replaceblanks, 0);
    EXPECT_EQ(p.mo.outinfo.showdesc.maxlength, 0u);
  }
  {
    // A single character given to -qmaskmatch is stored as the mask character, and this option
    // leaves database 0. -s 80 sets the width. -showdesc (2,10) skips a prefix of 2, keeps at most
    // 10 characters and replaces blanks.
    Parse p(1, "-qmaskmatch N -s 80 -showdesc (2,10) -l 20 idx");
    ASSERT_EQ(p.rval, 0) << p.message;
    EXPECT_EQ(p.mo.maskinfo.maskchar, 'N');
    EXPECT_EQ(p.mo.maskinfo.database, 0);
    EXPECT_EQ(p.mo.outinfo.showmode, 80u);
    EXPECT_EQ(p.mo.outinfo.showdesc.defined, 1);
    EXPECT_EQ(p.mo.outinfo.showdesc.replaceblanks, 1);
    EXPECT_EQ(p.mo.outinfo.showdesc.untilfirstblank, 0);
    EXPECT_EQ(p.mo.outinfo.showdesc.skipprefix, 2u);
    EXPECT_EQ(p.mo.outinfo.showdesc.maxlength, 10u);
  }
  {
    // -showdesc 0 shows a description up to its first blank and skips no prefix.
    Parse p(1, "-showdesc 0 -l 20 idx");
    ASSERT_EQ(p.rval, 0) << p.message;
    EXPECT_EQ(p.mo.outinfo.showdesc.untilfirstblank, 1);
    EXPECT_EQ(p.mo.outinfo.showdesc.skipprefix, 0u);
  }
  {
    // -dbcluster takes two percentages, a prefix and an optional (min,max) pair of cluster sizes.
    // A max of 0 stays 0, which is also the default of dbclmaxsize.
    Parse p(1, "-dbcluster 50 60 pre (3,0) -l 20 idx");
    ASSERT_EQ(p.rval, 0) << p.message;
    EXPECT_EQ(p.mo.dbclusterset, 1);
    EXPECT_EQ(p.mo.dbclpercentages[0], 50);
    EXPECT_EQ(p.mo.dbclpercentages[1], 60);
    EXPECT_STREQ(p.mo.dbclusterprefix, "pre");
    EXPECT_EQ(p.mo.dbclminsize, 3u);
    EXPECT_EQ(p.mo.dbclmaxsize, 0u);
  }
  {
    Parse p(1, "-dbcluster 0 100 pre (3,5) -l 20 idx");
    ASSERT_EQ(p.rval, 0) << p.message;
    EXPECT_EQ(p.mo.dbclmaxsize, 5u);
  }
  {
    // -dbcluster does without a prefix when -nonredundant names a file, and that file name is
    // stored in nonredundantfile.
    Parse p(1, "-nonredundant nr -dbcluster 0 100 -l 20 idx");
    ASSERT_EQ(p.rval, 0) << p.message;
    EXPECT_STREQ(p.mo.nonredundantfile, "nr");
  }
  {
    // The words after -pp tolvexgroup, up to the next option of the matcher, belong to the
    // clustering call. That call receives the literal name "indexname" as its match file, and the
    // -l 20 after those words is still parsed by the matcher.
    Parse p(1, "-pp tolvexgroup gapsize 3 outprefix res -l 20 idx");
    ASSERT_EQ(p.rval, 0) << p.message;
    EXPECT_EQ(p.mo.clusterinfo.on, 1);
    EXPECT_EQ(p.mo.clusterinfo.kind, CLUSTERGAPSIZE);
    EXPECT_EQ(p.mo.clusterinfo.gapsize, 3u);
    EXPECT_STREQ(p.mo.clusterinfo.outprefix, "res");
    EXPECT_STREQ(p.mo.clusterinfo.matchfile, "indexname");
    EXPECT_EQ(p.mo.matchparams.minimallength, 20u);
  }
}

// In mode 1, a library named by -selfun or -complete is opened only when there is an output
// stream. In mode 0, -selfun is opened even without one. A library that cannot be opened gives -12
// for -selfun and a negative value for -complete.
TEST(FrontendParsekx, CodeIsLoadedOnlyForARun) {
  fronttest::Scratchdir dir;
  FILE *fp = fopen((dir.path + "/out").c_str(), "w");
  {
    Parse p(1, "-selfun lib.so a b -l 20 idx", fp);
    EXPECT_EQ(p.rval, -12);
    // rfind with position 0 can only match at the very start, so this checks that the message
    // begins with the prefix.
    EXPECT_EQ(p.message.rfind("error when handling shared libraries: ", 0), 0u) << p.message;
  }
  {
    Parse p(1, "-q qf -complete tolvexmotifnone.so idx", fp);
    EXPECT_LT(p.rval, 0);
    EXPECT_EQ(p.message.rfind("error when handling shared libraries: ", 0), 0u) << p.message;
  }
  {
    // In mode 0 the match file follows the library name, and the failed load returns -12 although
    // no stream was given.
    Parse p(0, "-selfun lib.so mf");
    EXPECT_EQ(p.rval, -12);
  }
  fclose(fp);
  // The "# args=" line of a match file names code that is not loaded again.
  {
    Parse p(1, "-selfun lib.so a b -l 20 idx");
    EXPECT_EQ(p.rval, 0) << p.message;
    EXPECT_EQ(p.mo.outinfo.selbundle, nullptr);
  }
  {
    Parse p(1, "-q qf -complete tolvexmotifnone.so idx");
    EXPECT_EQ(p.rval, 0) << p.message;
    EXPECT_EQ(p.mo.motifplugin.libraryhandle, nullptr);
  }
}

// The word after "local" sets the chain kind, here 5 with bestcount 7 for 7b. wf, minlen1,
// maxerror2, maxgap and outprefix are stored as given, and the words thread and withinborders set
// their flags.
TEST(FrontendParsekx, ChainingOptions) {
  {
    Parse p(1, "-pp chain local 7b thread minlen1 5 maxerror2 10 maxgap 30 wf 2.5 outprefix ch "
               "withinborders -l 20 idx");
    ASSERT_EQ(p.rval, 0) << p.message;
    const Chaincallinfo &c = p.mo.chaininfo;
    EXPECT_EQ(c.chaining, 1);
    EXPECT_EQ(c.thread, 1);
    EXPECT_EQ(c.withinborders, 1);
    EXPECT_EQ(c.silent, 0);
    EXPECT_EQ(c.kindinfo.kind, 5);
    EXPECT_EQ(c.kindinfo.bestcount, 7u);
    EXPECT_EQ(c.kindinfo.gaplimit, 30u);
    EXPECT_EQ(c.weightfactor, 2.5);
    EXPECT_STREQ(c.outprefix, "ch");
    EXPECT_EQ(c.minlen1, 5u);
    EXPECT_EQ(c.maxerror2, 10u);
    EXPECT_EQ(c.verboseprinter, nullptr);
    EXPECT_EQ(p.mo.matchparams.minimallength, 20u);
  }
  // Each variant of -pp chain maps to a kind: global 0, gc 1, ov 2, local alone 3, local with a
  // plain count 4 and local with a percentage 6. When both local and global are named, the
  // expected kind is 0.
  const struct {
    const char *args;
    int32_t kind;
  } kinds[] = {{"-pp chain global -l 20 idx", 0}, {"-pp chain global gc -l 20 idx", 1},
               {"-pp chain global ov -l 20 idx", 2}, {"-pp chain local -l 20 idx", 3},
               {"-pp chain local 40 -l 20 idx", 4}, {"-pp chain local 30p -l 20 idx", 6},
               {"-pp chain local global -l 20 idx", 0}};
  for (const auto &k : kinds) {
    Parse p(1, k.args);
    ASSERT_EQ(p.rval, 0) << k.args << ": " << p.message;
    EXPECT_EQ(p.mo.chaininfo.kindinfo.kind, k.kind) << k.args;
  }
  {
    // The words of -pp are prefixed with '-' only when they name a sub-option (v is none).
    Parse p(1, "-pp chain global gc v -l 20 idx");
    EXPECT_LT(p.rval, 0);
    EXPECT_EQ(p.message, "superfluous file argument \"v\"");
  }
  {
    // Threaded chains may be combined with masking and no-match output.
    Parse p(1, "-pp chain global thread -dbnomatch 10 -l 20 idx");
    EXPECT_EQ(p.rval, 0) << p.message;
  }
  {
    // parsechaincall reads words that already have their dashes, starting with "chain" and ending
    // with the match file. -wf with a plain -global is refused with -7.
    const char *argv[] = {"chain", "-global", "-wf", "2", "mf"};
    Chaincallinfo info;
    EXPECT_EQ(parsechaincall(0, &info, argv, 5), -7);
    EXPECT_STREQ(errormessagebuffer(), "option -wf requires either option -local or option "
                                       "-global with argument gc or ov");
    // With -global gc no -wf is needed, and the last word becomes matchfile.
    const char *argv2[] = {"chain", "-global", "gc", "mf"};
    EXPECT_EQ(parsechaincall(0, &info, argv2, 4), 0);
    EXPECT_STREQ(info.matchfile, "mf");
    // The name "chain" alone gives -1.
    const char *argv3[] = {"chain"};
    EXPECT_EQ(parsechaincall(0, &info, argv3, 1), -1);
    EXPECT_STREQ(errormessagebuffer(), "missing options: -help displays the possible options");
    // -outprefix without -local or -global gives -6.
    const char *argv4[] = {"chain", "-outprefix", "x", "mf"};
    EXPECT_EQ(parsechaincall(0, &info, argv4, 4), -6);
    EXPECT_STREQ(errormessagebuffer(), "use either option -local or option -global");
    FREESPACE(info.outprefix);
  }
}

// The pair (10,0) after a query file defines the query substring from 10 with end 0.
// verifysubstring later takes that end as the last position of the query.
TEST(FrontendParsekx, QueryFiles) {
  {
    Parse p(1, "-q a.fna (10,0) -l 20 idx");
    ASSERT_EQ(p.rval, 0) << p.message;
    EXPECT_EQ(p.mo.numofqueryfiles, 1u);
    EXPECT_STREQ(p.mo.queryfiles[0], "a.fna");
    EXPECT_EQ(p.mo.querysubstring.defined, 1);
    EXPECT_EQ(p.mo.querysubstring.start, 10u);
    EXPECT_EQ(p.mo.querysubstring.end, 0u);
  }
  {
    // All three names become query files, the last word stays the index name, and with no pair the
    // substring stays undefined.
    Parse p(1, "-q a b c -l 20 idx");
    ASSERT_EQ(p.rval, 0) << p.message;
    EXPECT_EQ(p.mo.numofqueryfiles, 3u);
    EXPECT_STREQ(p.mo.queryfiles[2], "c");
    EXPECT_EQ(p.mo.querysubstring.defined, 0);
  }
  // 257 names are one more than the 256 query files that parsekx accepts.
  std::string many = "-q";
  for (int i = 0; i < 257; i++) {
    many += " f" + std::to_string(i);
  }
  {
    Parse p(1, many + " -l 20 idx");
    EXPECT_LT(p.rval, 0);
    EXPECT_EQ(p.message, "maximal number of queryfiles is 256");
  }
}

// -s alone gives width 60, and a number replaces that width. The words leftseq, rightseq, xml and
// abbreviub add their flags in any order, while abbrev adds none. Widths such as 7 and 1023 are
// stored as given.
TEST(FrontendParsekx, ShowModes) {
  const struct {
    const char *args;
    Uint showmode;
  } cases[] = {
      {"-s -l 20 idx", 60},
      {"-s 80 leftseq -l 20 idx", 80 | SHOWMODELEFTSEQ},
      {"-s abbrev 80 -l 20 idx", 80},
      {"-s leftseq 80 -l 20 idx", 80 | SHOWMODELEFTSEQ},
      {"-s leftseq rightseq -l 20 idx", 60 | SHOWMODELEFTSEQ | SHOWMODERIGHTSEQ},
      {"-s xml -l 20 idx", 60 | SHOWMODEXML},
      {"-s abbreviub -l 20 idx", 60 | SHOWMODEABBREVIUB},
      {"-s 1023 -l 20 idx", 1023},
      {"-s 7 -l 20 idx", 7},
  };
  for (const auto &c : cases) {
    Parse p(1, c.args);
    ASSERT_EQ(p.rval, 0) << c.args << ": " << p.message;
    EXPECT_EQ(p.mo.outinfo.showmode, c.showmode) << c.args;
  }
  // The last argument is never taken by -s.
  const char *argv[] = {"tolvex", "-s", "idx"};
  // argnum is the index of -s in argv. It comes back unchanged, and the width is the default 60,
  // since "idx" is the last word.
  int argnum = 1;
  EXPECT_EQ(parseshowmode(3, argv, &argnum, "-s"), 60u);
  EXPECT_EQ(argnum, 1);
}

// A qualified integer is a positive number with an optional suffix b or p. The test expects 100 to
// be the largest value with either suffix: 150p and 150b are refused. 0 is refused with or without
// p, and any other character makes the whole argument invalid.
TEST(FrontendParsekx, QualifiedIntegers) {
  const struct {
    const char *argument;
    bool okay;
    int32_t kind;
    Uint value;
  } cases[] = {{"5p", true, QUALIFIEDPERCENTAGE, 5}, {"150", true, QUALIFIEDPLAIN, 150},
               {"7b", true, QUALIFIEDBEST, 7},       {"100p", true, QUALIFIEDPERCENTAGE, 100},
               {"100b", true, QUALIFIEDBEST, 100},   {"150p", false, 0, 0},
               {"150b", false, 0, 0},                {"p", false, 0, 0},
               {"0", false, 0, 0},                   {"", false, 0, 0},
               {"x5", false, 0, 0},                  {"5x", false, 0, 0},
               {"0p", false, 0, 0}};
  for (const auto &c : cases) {
    // q starts with tag -1, so a valid case passes only if the parse writes both fields.
    Qualifiedinteger q{-1, 0};
    Sint rval = parsequalifiedinteger(&q, "-e", c.argument);
    EXPECT_EQ(rval == 0, c.okay) << c.argument;
    if (c.okay) {
      EXPECT_EQ(q.qualtag, c.kind) << c.argument;
      EXPECT_EQ(q.integervalue, c.value) << c.argument;
    } else {
      // Every refusal gives the same message, naming the option and quoting the argument.
      EXPECT_EQ(std::string(errormessagebuffer()),
                "argument \"" + std::string(c.argument) +
                    "\" of option -e must be positive number possibly followed by character b "
                    "or p; if the number is followed by character p, then it must be <= 100");
    }
  }
}

// The last word is kept for the index name (the match file in mode 0). When the words after an
// option fit it only with the last word, the index name is what is missing; when the last word
// does not fit, or no word follows the option, the option's argument is. Reading the option
// again to tell the two apart leaves neither a copy of an argument nor another message behind.
TEST(FrontendParsekx, MissingIndexNameOrOptionArgument) {
  const struct {
    int mode;
    const char *args;
    const char *message;
  } cases[] = {
      {1, "-l 20", "missing indexname"},
      {1, "-l", "missing argument to option -l"},
      {1, "-l idx", "missing argument to option -l"},
      {1, "-l 20 -h 2", "missing indexname"},
      {1, "-h 2 -l", "missing argument to option -l"},
      {1, "-l 20 -e 2p", "missing indexname"},
      {1, "-l 20 -e x", "missing argument to option -e"},
      {1, "-l 20 -q qf", "missing indexname"},
      {1, "-l 20 -dbcluster 50 50", "missing indexname"},
      {1, "-l 20 -dbcluster 50", "missing argument to option -dbcluster"},
      {1, "-l 20 -nonredundant nr", "missing indexname"},
      {1, "-l 20 -pp chain global outprefix ch", "missing indexname"},
      {1, "-l 20 -pp chain global thread minlen1 5", "missing indexname"},
      {1, "-l 20 -pp chain local wf 2", "missing indexname"},
      {1, "-l 20 -pp chain local wf x", "missing argument to option -wf"},
      {1, "-l 20 -sort la", "missing indexname"},
      {1, "-l 20 -sort xx", "missing argument to option -sort"},
      {0, "-l 20", "missing matchfile"},
      {0, "-best 3 -l", "missing argument to option -l"},
  };
  for (const auto &c : cases) {
    Parse p(c.mode, c.args);
    EXPECT_LT(p.rval, 0) << c.args;
    // -2 is the usage return shown in ModeZero, so none of these cases may fall back to it.
    EXPECT_NE(p.rval, -2) << c.args;
    EXPECT_EQ(p.message, c.message) << c.args;
  }
}

// Mode 0 reads a match file instead of an index. Options of the search, such as -q, -tandem, -d,
// -allmax, -p and -seedlength, are refused by name, an unknown option such as -help+ is refused
// with its name in quotes, and -bestall has a message of its own.
TEST(FrontendParsekx, ModeZero) {
  const struct {
    const char *args;
    const char *message;
  } cases[] = {
      {"-help+ mf", "illegal option \"-help+\""},
      {"-tandem mf", "illegal option -tandem"},
      {"-l 20 -q qf mf", "illegal option -q"},
      {"-bestall mf", "option -bestall does not exist any more; bestall is the default mode now"},
      {"-v", "missing matchfile"},
      {"-best 3 a b", "superfluous file argument \"b\""},
      // The refused options are named in the order of their list: -d before -allmax, -allmax
      // before -pp, -tandem before -q, -seedlength before -h.
      {"-allmax -d mf", "illegal option -d"},
      {"-pp chain global -allmax mf", "illegal option -allmax"},
      {"-q qf -tandem mf", "illegal option -tandem"},
      {"-h 2 -seedlength 3 mf", "illegal option -seedlength"},
      {"-help+ -online mf", "illegal option \"-help+\""},
      {"-qspeedup 2 -p -pp chain global mf", "illegal option -p"},
  };
  for (const auto &c : cases) {
    Parse p(0, c.args);
    EXPECT_LT(p.rval, 0) << c.args;
    EXPECT_NE(p.rval, -2) << c.args;
    EXPECT_EQ(p.message, c.message) << c.args;
  }
  {
    // An empty command line gives -2 and the usage message.
    Parse p(0, "");
    EXPECT_EQ(p.rval, -2);
    EXPECT_EQ(p.message, "Usage: tolvex options indexname\ntolvex -help shows possible options");
  }
  {
    // -sort needs no -best in mode 0, and no search option is required.
    Parse p(0, "-sort la -identity 90 mf");
    EXPECT_EQ(p.rval, 0) << p.message;
    EXPECT_STREQ(p.mo.indexname, "mf");
  }
  {
    // In mode 0, -help with a stream returns 1. It writes a help text that lists -showdesc and
    // -best but neither -tandem nor -help+.
    fronttest::Scratchdir dir;
    FILE *fp = fopen((dir.path + "/help").c_str(), "w");
    {
      Parse p(0, "-help mf", fp);
      EXPECT_EQ(p.rval, 1);
    }
    fclose(fp);
    const std::string help = fronttest::readfile(dir.path + "/help");
    EXPECT_NE(help.find("\n-showdesc"), std::string::npos);
    EXPECT_NE(help.find("\n-best"), std::string::npos);
    EXPECT_EQ(help.find("\n-tandem"), std::string::npos);
    EXPECT_EQ(help.find("-help+"), std::string::npos);
  }
}

// The help of -h and -e states the count of the percentage mode as the search computes it:
// floor(m*i/100) of a query of length m (-h 6p allows 2 mismatches on a read of 36).
TEST(FrontendParsekx, DistanceHelpStatesThePercentageCount) {
  // -help+ in mode 1 writes the full help into the file. As a second example of the stated count,
  // -e 10p on a query of 25 allows floor(25*10/100) = floor(2.5) = 2 differences.
  fronttest::Scratchdir dir;
  FILE *fp = fopen((dir.path + "/help").c_str(), "w");
  {
    Parse p(1, "-help+ idx", fp);
    EXPECT_EQ(p.rval, 1);
  }
  fclose(fp);
  const std::string help = fronttest::readfile(dir.path + "/help");
  EXPECT_EQ(help.find("i*100/m"), std::string::npos) << help;
  for (const char *errors : {"mismatches", "differences"}) {
    EXPECT_NE(help.find(std::string("up to floor(m*i/100) ") + errors + " are"),
              std::string::npos)
        << errors;
    EXPECT_NE(help.find(std::string("with q ") + errors + ". q is in the range 0 to "
                                                          "floor(m*i/100)"),
              std::string::npos)
        << errors;
  }
}

// Program, index and match file names are paths: they may be as long as any path of the suite
// (below 4096 characters), also longer than 260 characters.
TEST(FrontendParsekx, LongNames) {
  // The directory part alone has 300 characters, so the name of 5 + 300 + 4 = 309 characters is
  // past 260 and still below the limit of 4096.
  const std::string longname = "/tmp/" + std::string(300, 'x') + "/idx";
  {
    Parse p(1, "-l 20 " + longname);
    ASSERT_EQ(p.rval, 0) << p.message;
    EXPECT_EQ(std::string(p.mo.indexname), longname);
  }
  {
    Parse p(0, "-best 2 " + longname);
    ASSERT_EQ(p.rval, 0) << p.message;
    EXPECT_EQ(std::string(p.mo.indexname), longname);
  }
  // The program name comes from argv[0] and is kept whole: 11 + 400 + 7 = 418 characters.
  const std::string program = "/usr/local/" + std::string(400, 'p') + "/tolvex";
  std::vector<const char *> argv = {program.c_str(), "-l", "20", "idx"};
  Matchoptions mo;
  ASSERT_EQ(parsekx(1, (int)argv.size(), argv.data(), nullptr, nullptr, nullptr, &mo), 0)
      << errormessagebuffer();
  EXPECT_EQ(std::string(mo.programname), program);
  EXPECT_EQ(freematchoptions(&mo), 0);
  // A name of 4096 characters or more is refused with a message that quotes it shortened.
  const std::string toolong(4096, 'y');
  argv = {"tolvex", "-l", "20", toolong.c_str()};
  Matchoptions refused;
  EXPECT_LT(parsekx(1, (int)argv.size(), argv.data(), nullptr, nullptr, nullptr, &refused), 0);
  EXPECT_EQ(std::string(errormessagebuffer()),
            "string \"" + std::string(98, 'y') + "..." + std::string(99, 'y') +
                "\" is too long, cannot copy, maximum length is 4096");
  EXPECT_EQ(freematchoptions(&refused), 0);
}

// With an output stream, -selfun is refused when the caller provides a bundle. Without -selfun,
// the caller's bundle becomes selbundle and is marked as the caller's.
TEST(FrontendParsekx, SelfunWithCallersBundle) {
  Selectionbundle bundle;
  memset(&bundle, 0, sizeof bundle);
  fronttest::Scratchdir dir;
  FILE *fp = fopen((dir.path + "/out").c_str(), "w");
  {
    Parse p(1, "-selfun x.so -l 20 idx", fp, &bundle);
    EXPECT_LT(p.rval, 0);
    EXPECT_EQ(p.message, "option -selfun not possible if precompiled selection function bundle "
                         "is provided for function calltolvex");
  }
  fclose(fp);
  {
    Parse p(1, "-l 20 idx", nullptr, &bundle);
    EXPECT_EQ(p.rval, 0);
    EXPECT_EQ(p.mo.outinfo.selbundle, &bundle);
    EXPECT_EQ(p.mo.outinfo.selbundleiscallers, 1);
  }
}

// QUERYSPEEDUP replaces the speedup level of a query search. Level 1 is accepted, while a negative
// value is refused with a message that quotes it.
TEST(FrontendParsekx, QuerySpeedupVariable) {
  {
    Envsetting env("QUERYSPEEDUP", "1");
    Parse p(1, "-q qf -l 20 idx");
    ASSERT_EQ(p.rval, 0) << p.message;  // the level of QUERYSPEEDUP passes the level-1 test
    EXPECT_EQ(p.mo.matchparams.speedup, 1u);
  }
  {
    Envsetting env("QUERYSPEEDUP", "-3");
    Parse p(1, "-q qf -l 20 idx");
    EXPECT_LT(p.rval, 0);
    EXPECT_EQ(p.message, "incorrect value \"-3\" of environment variable QUERYSPEEDUP; must be "
                         "non-negative integer");
  }
}

// -version and -help end the parse with 1 after options that allocate, such as query file names, a
// map name, an outprefix, a cluster prefix and a nonredundant file. The Parse destructor then
// proves that all of it was released.
TEST(FrontendParsekx, ReleasesAfterHelpAndVersion) {
  for (const char *args : {"-q a b -dnavsprot 1 map -version idx",
                           "-pp tolvexgroup erate 5 outprefix p -help idx",
                           "-dbcluster 5 5 pre -nonredundant nr -version idx"}) {
    fronttest::Scratchdir dir;
    FILE *fp = fopen((dir.path + "/out").c_str(), "w");
    {
      Parse p(1, args, fp);
      EXPECT_EQ(p.rval, 1) << args;
    }
    fclose(fp);
  }
}

// parseclusteringoptions is called directly, with words that already have dashes. Each refusal has
// its own code from -1 to -11, -version returns 1 and only a complete call returns 0.
TEST(FrontendParsekx, ClusteringOptionsOfTheProgram) {
  const struct {
    std::vector<const char *> argv;
    Sint rval;
    const char *message;
  } cases[] = {
      {{"tolvexgroup"}, -1, "missing options: -help displays the possible options"},
      {{"tolvexgroup", "-erate", "5", "mf"}, -11, "option -outprefix is mandatory"},
      {{"tolvexgroup", "-erate", "5", "-overlap", "3", "-outprefix", "p", "mf"}, -9,
       "options -erate and -overlap exclude each other"},
      {{"tolvexgroup", "-outprefix", "p", "mf"}, -10,
       "one of the options -erate, -gapsize, or -overlap must be used"},
      {{"tolvexgroup", "-erate", "5", "-outprefix", "p"}, -6,
       "missing argument for option -outprefix"},
      {{"tolvexgroup", "-gapsize", "-2", "-outprefix", "p", "mf"}, -4,
       "argument \"-2\" of option -gapsize must be non-negative number"},
      {{"tolvexgroup", "-overlap", "101", "-outprefix", "p", "mf"}, -5,
       " argument \"101\" of option -overlap must be percentage in range [0,100]"},
      {{"tolvexgroup", "-outprefix"}, -6, "missing argument for option -outprefix"},
      {{"tolvexgroup", "-erate"}, -3, "missing argument to option -erate"},
      {{"tolvexgroup", "-erate", "5", "-outprefix", "p", "a", "b"}, -7,
       "superfluous file argument \"b\""},
      {{"tolvexgroup", "-bogus", "mf"}, -2, "illegal option \"-bogus\""},
      {{"tolvexgroup", "-version", "mf"}, 1, nullptr},
      {{"tolvexgroup", "-overlap", "40", "-outprefix", "res", "mf"}, 0, nullptr},
  };
  // info is zeroed before each call, so freeclustercallinfo sees only what this call stored.
  // getspacecurrent then shows that nothing is left behind, whatever the return code.
  for (const auto &c : cases) {
    Clustercallinfo info;
    memset(&info, 0, sizeof info);
    std::vector<const char *> argv = c.argv;
    // Here argc is passed after argv, unlike in parsekx.
    Sint rval = parseclusteringoptions(0, &info, argv.data(), (int)argv.size());
    // The argument count is printed to tell the failing case apart.
    EXPECT_EQ(rval, c.rval) << argv.size();
    if (c.message != nullptr) {
      EXPECT_STREQ(errormessagebuffer(), c.message);
    }
    // Only the last case, -overlap 40 -outprefix res mf, returns 0.
    if (rval == 0) {
      EXPECT_EQ(info.on, 1);
      EXPECT_EQ(info.kind, CLUSTEROVERLAP);
      EXPECT_EQ(info.overlap, 40u);
      EXPECT_STREQ(info.outprefix, "res");
      EXPECT_STREQ(info.matchfile, "mf");
    }
    freeclustercallinfo(&info);
    EXPECT_EQ(getspacecurrent(), 0u);
  }
}

// ---------------------------------------------------------------- argument text

std::string argstring(int mode, const std::vector<const char *> &args) {
  // The last word of args is also passed separately as the index name, so makeargstring sees it
  // twice.
  std::vector<const char *> argv = {"tolvex"};
  argv.insert(argv.end(), args.begin(), args.end());
  char *text = nullptr;
  Sint rval = makeargstring(&text, mode, (int)argv.size(), argv.data(), argv.back());
  EXPECT_EQ(rval, 0) << errormessagebuffer();
  // A null text becomes "", and the buffer is released only after it has been copied into result.
  std::string result = text == nullptr ? "" : text;
  FREESPACE(text);
  return result;
}

// With TOLVEXRELATIVEINDEXPATH unset, a relative index name gets the working directory and a '/'
// in front, and an absolute name is kept. In mode 1 the text drops -s with its words, -best, -pp,
// -sort, -selfun, -dbcluster, -qspeedup and -nonredundant, but keeps -q and its file.
TEST(FrontendArgstring, FullAndShortened) {
  Envsetting env("TOLVEXRELATIVEINDEXPATH", nullptr);
  const std::string cwd = workingdirectory();
  // Mode 0 keeps -v and -s 60, which mode 1 would drop.
  EXPECT_EQ(argstring(0, {"-l", "20", "-v", "idx"}), "-l 20 -v " + cwd + "/idx");
  EXPECT_EQ(argstring(0, {"-l", "20", "-v", "/data/idx"}), "-l 20 -v /data/idx");
  EXPECT_EQ(argstring(0, {"-l", "20", "-s", "60", "sub/idx"}), "-l 20 -s 60 " + cwd + "/sub/idx");
  EXPECT_EQ(argstring(1, {"-l", "20", "-s", "60", "leftseq", "-best", "10", "-pp", "chain",
                          "global", "idx"}),
            "-l 20 " + cwd + "/idx");
  EXPECT_EQ(argstring(1, {"-sort", "la", "-selfun", "f.so", "x", "-dbcluster", "5", "5", "pre",
                          "-qspeedup", "0", "-nonredundant", "nr", "-q", "qf", "-l", "20", "idx"}),
            "-q qf -l 20 " + cwd + "/idx");
  // An unknown option, -sortx, is kept together with its argument 5.
  EXPECT_EQ(argstring(1, {"-l", "20", "-sortx", "5", "idx"}), "-l 20 -sortx 5 " + cwd + "/idx");
  // -5 after the length is kept as the lower gap bound, while -s without a number is dropped.
  EXPECT_EQ(argstring(1, {"-l", "20", "-5", "-s", "idx"}), "-l 20 -5 " + cwd + "/idx");
  EXPECT_EQ(argstring(0, {"idx"}), cwd + "/idx");
  {
    // The value on keeps the name as given, and off behaves like the unset variable. Any other
    // value, even ON, is refused with -1 and leaves text null.
    Envsetting relative("TOLVEXRELATIVEINDEXPATH", "on");
    EXPECT_EQ(argstring(0, {"-l", "20", "-v", "idx"}), "-l 20 -v idx");
    EXPECT_EQ(argstring(1, {"-l", "20", "-best", "3", "idx"}), "-l 20 idx");
  }
  {
    Envsetting relative("TOLVEXRELATIVEINDEXPATH", "off");
    EXPECT_EQ(argstring(0, {"-l", "20", "idx"}), "-l 20 " + cwd + "/idx");
  }
  {
    Envsetting relative("TOLVEXRELATIVEINDEXPATH", "ON");
    const char *argv[] = {"tolvex", "-l", "20", "idx"};
    char *text = nullptr;
    EXPECT_EQ(makeargstring(&text, 0, 4, argv, "idx"), -1);
    EXPECT_EQ(text, nullptr);
    EXPECT_STREQ(errormessagebuffer(),
                 "environment variable TOLVEXRELATIVEINDEXPATH must set \"on\" or \"off\"");
  }
}

// The working directory is removed after the test enters it, so its absolute path cannot be read,
// and the index name gets "./" in front instead.
TEST(FrontendArgstring, UnreadableWorkingDirectory) {
  Envsetting env("TOLVEXRELATIVEINDEXPATH", nullptr);
  const std::string cwd = workingdirectory();
  char name[] = "/tmp/tolvexgoneXXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  ASSERT_EQ(chdir(name), 0);
  ASSERT_EQ(rmdir(name), 0);
  const std::string text = argstring(0, {"-l", "20", "idx"});
  // The test returns to the saved directory before any check, so a failing EXPECT cannot leave the
  // process inside the removed directory.
  ASSERT_EQ(chdir(cwd.c_str()), 0);
  EXPECT_EQ(text, "-l 20 ./idx");
}

TEST(FrontendArgstring, RootWorkingDirectory) {
  // Run from "/", the index path gets no second '/'.
  Envsetting env("TOLVEXRELATIVEINDEXPATH", nullptr);
  const std::string cwd = workingdirectory();
  ASSERT_EQ(chdir("/"), 0);
  const std::string text = argstring(0, {"-l", "20", "tmp/idx"});
  ASSERT_EQ(chdir(cwd.c_str()), 0);
  EXPECT_EQ(text, "-l 20 /tmp/idx");
}

TEST(FrontendArgstring, LongWorkingDirectory) {
  // A working directory longer than 260 characters is kept whole.
  Envsetting env("TOLVEXRELATIVEINDEXPATH", nullptr);
  const std::string cwd = workingdirectory();
  // Eight nested names of 60 characters add 8 * 61 = 488 characters below the scratch directory.
  // The working directory is then far past 260 characters and still fits the 4096 bytes of
  // workingdirectory.
  fronttest::Scratchdir dir;
  std::string deep = dir.path;
  for (int i = 0; i < 8; i++) {
    deep += "/" + std::string(60, 'a' + i);
    ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
  }
  ASSERT_EQ(chdir(deep.c_str()), 0);
  const std::string text = argstring(0, {"-l", "20", "idx"});
  ASSERT_EQ(chdir(cwd.c_str()), 0);
  EXPECT_EQ(text, "-l 20 " + deep + "/idx");
}

// What a header entry received.
std::vector<std::vector<std::string>> headercalls;
// recordheader returns this value, so a test can make the header call fail.
Sint headerresult = 0;

// Stores the program arguments, a "|" separator and then the call arguments, all as one entry of
// headercalls.
Sint recordheader(int argc, const char **argv, int callargc, const char **callargv) {
  std::vector<std::string> call;
  for (int i = 0; i < argc; i++) {
    call.push_back(argv[i]);
  }
  call.push_back("|");
  for (int i = 0; i < callargc; i++) {
    call.push_back(callargv[i]);
  }
  headercalls.push_back(call);
  return headerresult;
}

// With a stream and no header function, showargsline writes the text as a single "# args=" line.
TEST(FrontendArgstring, ShowArgsLine) {
  fronttest::Scratchdir dir;
  const std::string path = dir.path + "/args";
  FILE *fp = fopen(path.c_str(), "w");
  char text[] = "-l 20 /x/idx";
  EXPECT_EQ(showargsline(nullptr, fp, text, 0, nullptr), 0);
  fclose(fp);
  EXPECT_EQ(fronttest::readfile(path), "# args=-l 20 /x/idx\n");

  // With a header function, the text is split at blanks into words that follow an empty program
  // name. With no call arguments, the same words are passed again as the call arguments.
  headercalls.clear();
  headerresult = 0;
  char text2[] = "-l 20 /x/idx";
  EXPECT_EQ(showargsline(recordheader, nullptr, text2, 0, nullptr), 0);
  ASSERT_EQ(headercalls.size(), 1u);
  EXPECT_EQ(headercalls[0], (std::vector<std::string>{"", "-l", "20", "/x/idx", "|", "", "-l",
                                                      "20", "/x/idx"}));
  // Given call arguments are passed on unchanged, and the double blank of text3 yields no empty
  // word.
  const char *pickargv[] = {"tolvexpick", "-sort", "la", "mf"};
  char text3[] = "-l  20 /x/idx";
  EXPECT_EQ(showargsline(recordheader, nullptr, text3, 4, pickargv), 0);
  ASSERT_EQ(headercalls.size(), 2u);
  EXPECT_EQ(headercalls[1], (std::vector<std::string>{"", "-l", "20", "/x/idx", "|",
                                                      "tolvexpick", "-sort", "la", "mf"}));
  // A header function that returns nonzero makes showargsline return -2 without call arguments and
  // -3 with them.
  headerresult = 1;
  char text4[] = "-l 20 idx";
  EXPECT_EQ(showargsline(recordheader, nullptr, text4, 0, nullptr), -2);
  char text5[] = "-l 20 idx";
  EXPECT_EQ(showargsline(recordheader, nullptr, text5, 4, pickargv), -3);
  headerresult = 0;

  // 288 words plus the empty program name make 289 entries, so the recorded call holds 289 + 1 +
  // 289 = 579 strings. The trailing blank lets "x" become a 289th word and a 290th entry, which is
  // refused with -1 before the header function is called.
  std::string many;
  for (int i = 0; i < 288; i++) {
    many += "w ";
  }
  std::string exact = many;
  EXPECT_EQ(showargsline(recordheader, nullptr, exact.data(), 0, nullptr), 0);
  EXPECT_EQ(headercalls.back().size(), 2u * 289 + 1);
  std::string toolong = many + "x";
  headercalls.clear();
  EXPECT_EQ(showargsline(recordheader, nullptr, toolong.data(), 0, nullptr), -1);
  EXPECT_STREQ(errormessagebuffer(), "argument string too long");
  EXPECT_TRUE(headercalls.empty());
}

// With relative paths on and a stream, parsekx writes the "# args=" header with the whole command
// line, while argstext keeps the shortened form. With -dbmaskmatch no header is written, and
// argstext keeps the masking option.
TEST(FrontendArgstring, HeaderOfParse) {
  Envsetting env("TOLVEXRELATIVEINDEXPATH", "on");
  const struct {
    const char *args;
    const char *header;
    const char *argstext;
  } cases[] = {
      {"-l 20 idx", "# args=-l 20 idx\n", "-l 20 idx"},
      {"-s -best 4 -sort la -l 20 idx", "# args=-s -best 4 -sort la -l 20 idx\n", "-l 20 idx"},
      {"-dbmaskmatch toupper -l 20 idx", "", "-dbmaskmatch toupper -l 20 idx"},
  };
  for (const auto &c : cases) {
    fronttest::Scratchdir dir;
    const std::string path = dir.path + "/header";
    FILE *fp = fopen(path.c_str(), "w");
    {
      Parse p(1, c.args, fp);
      ASSERT_EQ(p.rval, 0) << p.message;
      EXPECT_STREQ(p.mo.argstext, c.argstext) << c.args;
    }
    fclose(fp);
    EXPECT_EQ(fronttest::readfile(path), c.header) << c.args;
  }
}

// ---------------------------------------------------------------- demand flags

// indexwithqueries: the index holds query sequences besides its database.
Sint demandof(const Matchoptions &mo, bool indexwithqueries = false) {
  const Matchparams &mp = mo.matchparams;
  return getdemandflags(mo.searchkind, mo.showverbose != nullptr, mp.gapbounds.lowerset != 0,
                        mo.clusterinfo.on != 0, mo.outinfo.showstring, &mo.outinfo.showdesc,
                        mo.outinfo.showmode, mo.numofqueryfiles, mp.distancekind, mp.xdrop,
                        mo.dbclusterset != 0, mo.dbclusterprefix, mo.nonredundantfile,
                        &mo.maskinfo, &mo.nomatchinfo, mp.speedup, matchlimitsset(&mo),
                        indexwithqueries);
}

// Each line lists the tables one option set needs. -i alone drops TISTAB and SUFTAB, and -p brings
// in BCKTAB and STI1TAB while dropping BWTTAB. -q with -online needs only TISTAB, and -e adds
// SKPTAB to -complete.
TEST(FrontendDemand, TableOfOptionSets) {
  const struct {
    const char *args;
    Uint demand;
  } cases[] = {
      {"-l 20 idx", TISTAB | SSPTAB | BWTTAB | SUFTAB | LCPTAB},
      {"-l 20 -p idx", TISTAB | SSPTAB | SUFTAB | LCPTAB | BCKTAB | STI1TAB},
      {"-l 20 -p -d -qspeedup 0 idx", TISTAB | SSPTAB | BWTTAB | SUFTAB | LCPTAB | BCKTAB},
      {"-l 20 -p -qspeedup 5 idx", TISTAB | SSPTAB | SUFTAB | LCPTAB},
      {"-l 20 -i idx", SSPTAB | BWTTAB | LCPTAB},
      {"-l 20 -i -p idx", TISTAB | SSPTAB | SUFTAB | LCPTAB | BCKTAB | STI1TAB},
      {"-l 20 10 -i idx", TISTAB | SSPTAB | BWTTAB | SUFTAB | LCPTAB},
      {"-supermax -l 20 idx", SSPTAB | BWTTAB | SUFTAB | LCPTAB},
      {"-supermax -l 20 -v idx", TISTAB | SSPTAB | BWTTAB | SUFTAB | LCPTAB},
      {"-supermax -h 2 -l 20 idx", TISTAB | SSPTAB | BWTTAB | SUFTAB | LCPTAB},
      // The alignments below the matches compare codes, which the search alone does not read.
      {"-supermax -l 20 -s 60 idx", TISTAB | OISTAB | SSPTAB | BWTTAB | SUFTAB | LCPTAB},
      {"-supermax -l 20 -s abbrev idx", TISTAB | OISTAB | SSPTAB | BWTTAB | SUFTAB | LCPTAB},
      {"-q qf -l 20 idx", TISTAB | SUFTAB | LCPTAB | BCKTAB | STI1TAB},
      {"-q qf -qspeedup 0 -l 20 idx", TISTAB | SUFTAB | LCPTAB | BCKTAB},
      {"-q qf -qspeedup 3 -l 20 idx", TISTAB | SUFTAB | LCPTAB | BCKTAB | STI1TAB},
      {"-q qf -qspeedup 4 -l 20 idx", TISTAB | SUFTAB | LCPTAB | BCKTAB | LSFTAB},
      {"-q qf -qspeedup 5 -l 20 idx", TISTAB | SUFTAB | LCPTAB},
      {"-q qf -online -l 20 idx", TISTAB},
      {"-q qf -complete idx", TISTAB | SUFTAB | LCPTAB | BCKTAB},
      {"-q qf -complete -e 2 idx", TISTAB | SUFTAB | LCPTAB | BCKTAB | SKPTAB},
      {"-s 60 -l 20 idx", TISTAB | OISTAB | SSPTAB | BWTTAB | SUFTAB | LCPTAB},
      {"-showdesc 0 -l 20 idx", TISTAB | DESTAB | SSPTAB | BWTTAB | SUFTAB | LCPTAB},
      {"-l 20 -i -v idx", SSPTAB | BWTTAB | LCPTAB},
      {"-q qf -showdesc 0 -qspeedup 5 -l 20 idx", TISTAB | DESTAB | SUFTAB | LCPTAB},
      {"-dbmaskmatch x -l 20 idx", TISTAB | OISTAB | DESTAB | SSPTAB | BWTTAB | SUFTAB | LCPTAB},
      {"-dbcluster 5 5 pre -s -l 20 idx",
       TISTAB | OISTAB | DESTAB | SSPTAB | BWTTAB | SUFTAB | LCPTAB},
      {"-dbcluster 5 5 pre -l 20 idx", TISTAB | OISTAB | SSPTAB | BWTTAB | SUFTAB | LCPTAB},
      {"-dbcluster 5 5 -nonredundant nr -l 20 idx",
       TISTAB | OISTAB | DESTAB | SSPTAB | BWTTAB | SUFTAB | LCPTAB},
  };
  for (const auto &c : cases) {
    Parse p(1, c.args);
    ASSERT_EQ(p.rval, 0) << c.args << ": " << p.message;
    EXPECT_EQ(demandof(p.mo), (Sint)c.demand) << c.args;
  }
  // An index that holds query sequences: counting its pairs reads which part an occurrence lies
  // in from the suffix table; every other run maps what it maps for any index.
  const struct {
    const char *args;
    Uint demand;
  } withqueries[] = {
      {"-l 20 -i idx", SSPTAB | BWTTAB | SUFTAB | LCPTAB},
      {"-l 20 -i -v idx", SSPTAB | BWTTAB | SUFTAB | LCPTAB},
      {"-l 20 idx", TISTAB | SSPTAB | BWTTAB | SUFTAB | LCPTAB},
      {"-supermax -l 20 idx", SSPTAB | BWTTAB | SUFTAB | LCPTAB},
      {"-l 20 -i -p idx", TISTAB | SSPTAB | SUFTAB | LCPTAB | BCKTAB | STI1TAB},
  };
  for (const auto &c : withqueries) {
    Parse p(1, c.args);
    ASSERT_EQ(p.rval, 0) << c.args << ": " << p.message;
    EXPECT_EQ(demandof(p.mo, true), (Sint)c.demand) << c.args;
  }
  {
    // A level from QUERYSPEEDUP passes the parser, but getdemandflags refuses 6 and 7 with -1.
    // This holds also with -online and for -p without -q.
    Envsetting env("QUERYSPEEDUP", "6");
    Parse p(1, "-q qf -l 20 idx");
    ASSERT_EQ(p.rval, 0) << p.message;
    EXPECT_EQ(demandof(p.mo), -1);
    EXPECT_STREQ(errormessagebuffer(), "illegal speedup value 6");
  }
  {
    Envsetting env("QUERYSPEEDUP", "6");
    Parse p(1, "-q qf -online -l 20 idx");
    ASSERT_EQ(p.rval, 0) << p.message;
    EXPECT_EQ(demandof(p.mo), -1);
    EXPECT_STREQ(errormessagebuffer(), "illegal speedup value 6");
  }
  {
    Envsetting env("QUERYSPEEDUP", "7");
    Parse p(1, "-p -l 20 idx");
    ASSERT_EQ(p.rval, 0) << p.message;
    EXPECT_EQ(demandof(p.mo), -1);
    EXPECT_STREQ(errormessagebuffer(), "illegal speedup value 7");
  }
}

// speedupdemand maps the levels 0 to 5 to table flags. Levels 2 and 3 ask for the same flags and 5
// for none, while 6 is refused with -1 and a message.
TEST(FrontendDemand, SpeedupAndPathPredicates) {
  EXPECT_EQ(speedupdemand(0), 0x80);
  EXPECT_EQ(speedupdemand(1), 0x1080);
  EXPECT_EQ(speedupdemand(2), 0x180);
  EXPECT_EQ(speedupdemand(3), 0x180);
  EXPECT_EQ(speedupdemand(4), 0x10080);
  EXPECT_EQ(speedupdemand(5), 0);
  EXPECT_EQ(speedupdemand(6), -1);
  EXPECT_STREQ(errormessagebuffer(), "illegal speedup value 6");

  Maskinfo mask;
  memset(&mask, 0, sizeof mask);
  Nomatchinfo nomatch;
  memset(&nomatch, 0, sizeof nomatch);
  // countpathonly holds for a count-only search, also an online one, only while every other
  // argument keeps the value used here. Each check below changes one argument and makes the result
  // false.
  EXPECT_TRUE(countpathonly(SEARCHCOUNTONLY, false, false, 0, 0, &mask, &nomatch, SHOWDIRECT, false));
  EXPECT_FALSE(countpathonly(0, false, false, 0, 0, &mask, &nomatch, SHOWDIRECT, false));
  EXPECT_FALSE(countpathonly(SEARCHCOUNTONLY | SEARCHSUPERMAX, false, false, 0, 0, &mask,
                             &nomatch, SHOWDIRECT, false));
  EXPECT_TRUE(countpathonly(SEARCHCOUNTONLY | SEARCHONLINE, false, false, 0, 0, &mask, &nomatch,
                            SHOWDIRECT, false));
  EXPECT_FALSE(countpathonly(SEARCHCOUNTONLY, true, false, 0, 0, &mask, &nomatch, SHOWDIRECT, false));
  EXPECT_FALSE(countpathonly(SEARCHCOUNTONLY, false, true, 0, 0, &mask, &nomatch, SHOWDIRECT, false));
  EXPECT_FALSE(countpathonly(SEARCHCOUNTONLY, false, false, 1, 0, &mask, &nomatch, SHOWDIRECT, false));
  EXPECT_FALSE(countpathonly(SEARCHCOUNTONLY, false, false, 0, -3, &mask, &nomatch, SHOWDIRECT, false));
  EXPECT_FALSE(countpathonly(SEARCHCOUNTONLY, false, false, 0, 0, &mask, &nomatch,
                             SHOWDIRECT | SHOWPALINDROMIC, false));
  // A match limit or selection makes -i count through the final match handler.
  EXPECT_FALSE(countpathonly(SEARCHCOUNTONLY, false, false, 0, 0, &mask, &nomatch, SHOWDIRECT,
                             true));
  // With mask.set but not database the query needs no original, while with database on as well it
  // needs one.
  mask.set = 1;
  EXPECT_FALSE(countpathonly(SEARCHCOUNTONLY, false, false, 0, 0, &mask, &nomatch, SHOWDIRECT, false));
  EXPECT_TRUE(queryneedsoriginal(&mask, nullptr, nullptr, 0) == false);
  mask.database = 1;
  EXPECT_TRUE(queryneedsoriginal(&mask, nullptr, nullptr, 0));
  // With mask.set cleared, database alone does not make queryneedsoriginal true. A cluster prefix,
  // a nonredundant file or a last argument of 60 each make it true.
  mask.set = 0;
  EXPECT_TRUE(queryneedsoriginal(&mask, "pre", nullptr, 0));
  EXPECT_TRUE(queryneedsoriginal(&mask, nullptr, "nr", 0));
  EXPECT_TRUE(queryneedsoriginal(&mask, nullptr, nullptr, 60));
  EXPECT_FALSE(queryneedsoriginal(&mask, nullptr, nullptr, 0));
}

// ---------------------------------------------------------------- query substring and pairs

TEST(FrontendPreparation, VerifySubstring) {
  // The query has one sequence of 100 positions, so its last position is 99.
  Multiseq query;
  memset(&query, 0, sizeof query);
  query.numofsequences = 1;
  query.totallength = 100;
  // An end of 0 or past 99 becomes 99, and then the start must be below the end. For (99,100) the
  // end becomes 99 and a start of 99 is not below it, so the message names the query's last
  // position 99.
  const struct {
    Uint start, end;
    bool okay;
    Uint newend;
  } cases[] = {{5, 0, true, 99},    {5, 5, false, 5},    {5, 200, true, 99},
               {5, 99, true, 99},   {99, 0, false, 99},  {150, 0, false, 99},
               {0, 1, true, 1},     {7, 3, false, 3},    {150, 200, false, 99},
               {99, 100, false, 99}};
  for (const auto &c : cases) {
    Querysubstring qs{1, c.start, c.end};
    Sint rval = verifysubstring(&qs, &query);
    EXPECT_EQ(rval == 0, c.okay) << c.start << "," << c.end;
    EXPECT_EQ(qs.end, c.newend);
    if (!c.okay) {
      // The window is quoted as given; an end that stood for the last position names it.
      const std::string window =
          "illegal substring specification (" + std::to_string(c.start) + "," +
          std::to_string(c.end) + "): left boundary must be smaller than ";
      EXPECT_EQ(std::string(errormessagebuffer()),
                window + (c.end == c.newend ? "right boundary"
                                            : "the query's last position " +
                                                  std::to_string(c.newend)));
    }
  }
  // An empty query is refused with -2 before the window is checked.
  query.totallength = 0;
  Querysubstring empty{1, 0, 0};
  EXPECT_EQ(verifysubstring(&empty, &query), -2);
  EXPECT_STREQ(errormessagebuffer(), "illegal substring specification (0,0): the query is empty");
  query.totallength = 100;
  // A substring that is not defined passes whatever its bounds.
  Querysubstring none{0, 5, 5};
  EXPECT_EQ(verifysubstring(&none, &query), 0);
  // With two sequences in the query, a defined substring gives -1.
  query.numofsequences = 2;
  Querysubstring two{1, 1, 5};
  EXPECT_EQ(verifysubstring(&two, &query), -1);
  EXPECT_STREQ(errormessagebuffer(),
               "substring specification only allowed for query file containing one sequence");
}

// A query store with the given descriptions (each with its newline unless told otherwise).
struct Describedquery {
  // Joins the descriptions into text and records in offsets where each one starts, plus the final
  // end, as the sdstab of the Multiseq. query points into text and offsets, so a Describedquery
  // must not be copied or moved once built.
  explicit Describedquery(const std::vector<std::string> &descriptions) {
    memset(&query, 0, sizeof query);
    offsets.push_back(0);
    for (const std::string &d : descriptions) {
      text += d;
      offsets.push_back(text.size());
    }
    query.numofsequences = descriptions.size();
    query.descriptions = reinterpret_cast<Uchar *>(text.data());
    query.sdstab = offsets.data();
  }
  Multiseq query;
  std::string text;
  std::vector<Uint> offsets;
};

// The database has one sequence of 100 positions, so an end of 0 stands for 99 and every end must
// be below 100.
TEST(FrontendPreparation, QueryPositionPairs) {
  Multiseq database;
  memset(&database, 0, sizeof database);
  database.numofsequences = 1;
  database.totallength = 100;
  {
    // The text after the two numbers of a pair is ignored.
    Describedquery q({"@10 0\n", "@3 20 rest\n"});
    Querypositionpair *pairs = nullptr;
    ASSERT_EQ(parsequerypositions(&q.query, &pairs, &database), 0) << errormessagebuffer();
    ASSERT_NE(pairs, nullptr);
    EXPECT_EQ(pairs[0].start, 10u);
    EXPECT_EQ(pairs[0].end, 99u);
    EXPECT_EQ(pairs[1].start, 3u);
    EXPECT_EQ(pairs[1].end, 20u);
    FREESPACE(pairs);
  }
  {
    // An end of 0 stands for the last database position; the start may reach it, not pass it.
    Describedquery q({"@99 0\n", "@0 0\n"});
    Querypositionpair *pairs = nullptr;
    ASSERT_EQ(parsequerypositions(&q.query, &pairs, &database), 0) << errormessagebuffer();
    ASSERT_NE(pairs, nullptr);
    EXPECT_EQ(pairs[0].start, 99u);
    EXPECT_EQ(pairs[0].end, 99u);
    EXPECT_EQ(pairs[1].start, 0u);
    EXPECT_EQ(pairs[1].end, 99u);
    FREESPACE(pairs);
  }
  {
    // Blanks after '@' and between the numbers, a sign, a tab before the rest.
    Describedquery q({"@ +4  30\n", "@7 0\tchr1 region\n"});
    Querypositionpair *pairs = nullptr;
    ASSERT_EQ(parsequerypositions(&q.query, &pairs, &database), 0) << errormessagebuffer();
    ASSERT_NE(pairs, nullptr);
    EXPECT_EQ(pairs[0].start, 4u);
    EXPECT_EQ(pairs[0].end, 30u);
    EXPECT_EQ(pairs[1].start, 7u);
    EXPECT_EQ(pairs[1].end, 99u);
    FREESPACE(pairs);
  }
  // A first description that does not begin with '@' and a number holds no pair.
  for (const char *first : {"no pair\n", "@home 3 20\n", "@\n", "x@3 20\n"}) {
    // The second description holds a pair, yet a first description without one yields 0 and no
    // pair table.
    Describedquery q({first, "@3 20\n"});
    Querypositionpair *pairs = nullptr;
    EXPECT_EQ(parsequerypositions(&q.query, &pairs, &database), 0) << first;
    EXPECT_EQ(pairs, nullptr) << first;
  }
  // Once the first description holds a pair, every description must hold one. Each failure returns
  // a negative value, leaves pairs null and quotes the description without its newline.
  const struct {
    std::vector<std::string> descriptions;
    const char *message;
  } failures[] = {
      {{"@1 5\n", "nothing\n"},
       "cannot parse position pair of the form \"@start end\" for sequence\nwith description "
       "\"nothing\""},
      {{"@1 5"}, "description of sequence 0 does not end with newline"},
      {{"@5 -3\n"},
       "incorrect position pair of the form \"@start end\" for sequence\nwith description \"@5 "
       "-3\": topos must not be negative"},
      {{"@8 5\n"},
       "incorrect position pair of the form \"@start end\" for sequence\nwith description \"@8 "
       "5\": start must be < end"},
      {{"@8 100\n"}, "endposition 100 in substring specification incorrect: must be smaller than "
                     "100"},
      {{"@100 0\n"},
       "incorrect position pair of the form \"@start end\" for sequence\nwith description \"@100 "
       "0\": start must be < end"},
      {{"@3 9\n", "@250 0\n"},
       "incorrect position pair of the form \"@start end\" for sequence\nwith description \"@250 "
       "0\": start must be < end"},
      // Both numbers in full and within 64 bits, also in the first description.
      {{"@10 20x\n"},
       "cannot parse position pair of the form \"@start end\" for sequence\nwith description "
       "\"@10 20x\""},
      {{"@1e1 50\n"},
       "cannot parse position pair of the form \"@start end\" for sequence\nwith description "
       "\"@1e1 50\""},
      {{"@2.5 50\n"},
       "cannot parse position pair of the form \"@start end\" for sequence\nwith description "
       "\"@2.5 50\""},
      {{"@10 99999999999999999999\n"},
       "cannot parse position pair of the form \"@start end\" for sequence\nwith description "
       "\"@10 99999999999999999999\""},
      {{"@10\n"},
       "cannot parse position pair of the form \"@start end\" for sequence\nwith description "
       "\"@10\""},
      {{"@10-20\n"},
       "cannot parse position pair of the form \"@start end\" for sequence\nwith description "
       "\"@10-20\""},
      {{"@1 5\n", "@3 1e1\n"},
       "cannot parse position pair of the form \"@start end\" for sequence\nwith description "
       "\"@3 1e1\""},
      {{"@-9223372036854775808 5\n"},
       "incorrect position pair of the form \"@start end\" for sequence\nwith description "
       "\"@-9223372036854775808 5\": frompos must not be negative"},
  };
  for (const auto &f : failures) {
    Describedquery q(f.descriptions);
    Querypositionpair *pairs = nullptr;
    EXPECT_LT(parsequerypositions(&q.query, &pairs, &database), 0);
    EXPECT_EQ(pairs, nullptr);
    EXPECT_STREQ(errormessagebuffer(), f.message);
  }
  // A database of two sequences is refused even for a valid pair. getspacecurrent then shows that
  // none of these parses left memory allocated.
  database.numofsequences = 2;
  Describedquery q({"@1 5\n"});
  Querypositionpair *pairs = nullptr;
  EXPECT_LT(parsequerypositions(&q.query, &pairs, &database), 0);
  EXPECT_EQ(pairs, nullptr);
  EXPECT_EQ(getspacecurrent(), 0u);
}

// With an xdrop and no seed length, checkmatchlengthparams sets the seed length to 30, and a given
// seed length is kept.
TEST(FrontendPreparation, SeedLength) {
  Matchparams mp;
  memset(&mp, 0, sizeof mp);
  mp.xdrop = -5;
  EXPECT_EQ(checkmatchlengthparams(0, &mp, nullptr), 0);
  EXPECT_EQ(mp.searchlength, 30u);
  mp.searchlength = 12;
  EXPECT_EQ(checkmatchlengthparams(0, &mp, nullptr), 0);
  EXPECT_EQ(mp.searchlength, 12u);

  memset(&mp, 0, sizeof mp);
  // With minimal length 20 and distance kind 2 at value 3, the seed length comes out as 5, which
  // is 20 divided by 3 + 1. A given 9 is kept.
  mp.minimallength = 20;
  mp.distancekind = 2;
  mp.distancevalue = 3;
  EXPECT_EQ(checkmatchlengthparams(0, &mp, nullptr), 0);
  EXPECT_EQ(mp.searchlength, 5u);
  mp.searchlength = 9;
  EXPECT_EQ(checkmatchlengthparams(0, &mp, nullptr), 0);
  EXPECT_EQ(mp.searchlength, 9u);

  // Without xdrop or distance, the seed length equals the minimal length 20. With a first argument
  // of 1, a gap width in -l is refused with -1, and the message names -q.
  memset(&mp, 0, sizeof mp);
  mp.minimallength = 20;
  EXPECT_EQ(checkmatchlengthparams(0, &mp, nullptr), 0);
  EXPECT_EQ(mp.searchlength, 20u);
  mp.gapbounds.lowerset = 1;
  EXPECT_EQ(checkmatchlengthparams(1, &mp, nullptr), -1);
  EXPECT_STREQ(errormessagebuffer(),
               "specification of gapwidth in option -l cannot be combined with option -q");
}

}  // namespace
