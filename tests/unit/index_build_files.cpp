// The files of an index: the project-file reader, removal, table files written staged and the
// old index replaced whole, the build locks of index names, and the in-memory build compared
// with a file build.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "alphabet.h"
#include "buildindex.h"
#include "index_build_testutil.h"
#include "multiseq.h"
#include "virtualtree.h"

namespace {

using Buildfiles = Scratchdirtest;

// Collects every output of parseprojectfile together with its return code and the error text, so a
// test can check a whole parse through one value; `Parsed p{}` below zeroes every field first.
struct Parsed {
  int retcode;
  Multiseq multiseq;
  Longest longest;
  Uint prefixlength, largelcpvalues, maxbranchdepth, sixframetable;
  Uchar revcomplindex;
  std::string message;
};

// Writes the content to `<dir>/p.prj`, parses it, and copies the error text out of the shared
// buffer before any later call can overwrite it.
Parsed parse(const std::string &dir, const std::string &content) {
  const std::string name = dir + "/p";
  writefile(name + ".prj", content);
  Parsed p{};
  initmultiseq(&p.multiseq);
  initfiletable(&p.multiseq);
  // Pointing the table pointer at `p` makes it non-null, so the check below passes only if
  // parseprojectfile itself sets it to null; nothing here reads through it.
  Largelcpvalue *llvtab = reinterpret_cast<Largelcpvalue *>(&p);  // must be cleared
  p.retcode = parseprojectfile(&p.multiseq, &p.longest, &p.prefixlength, &llvtab,
                               &p.largelcpvalues, &p.maxbranchdepth, &p.revcomplindex,
                               &p.sixframetable, name.c_str());
  EXPECT_EQ(llvtab, nullptr);
  // The buffer is copied on both success and failure, so callers must look at `retcode` before
  // trusting the message.
  p.message = errormessagebuffer();
  // Frees the file names the parser allocated, so no allocation outlives the call. The `fileinfo`
  // names in the returned copy are then dangling and must not be read.
  for (Uint f = 0; f < p.multiseq.numoffiles; f++) {
    FREESPACE(p.multiseq.fileinfo[f].filename);
  }
  return p;
}

// Consistent sequence counts: 2 db sequences plus 1 query sequence give the 3 in `numofsequences`.
// The refusal cases start from this and change one line at a time.
const std::string counts =
    "totallength=20\nspecialcharacters=3\nspecialranges=2\nlengthofspecialprefix=0\n"
    "lengthofspecialsuffix=1\nnumofsequences=3\nnumofdbsequences=2\nnumofquerysequences=1\n";
// 64-bit integers and little-endian order, the combination the refusal messages below say this
// program runs with.
const std::string tail = "integersize=64\nlittleendian=1\n";

TEST_F(Buildfiles, ProjectFileReaderAcceptsWhatTheBuilderWrites) {
  const Parsed p = parse(dir, "dbfile=a.fna 100 8\ndbfile=b.fna 50 5\nqueryfile=q.fna 30 5\n" +
                                  counts + "longest=7\nprefixlength=2\nlargelcpvalues=4\n"
                                  "maxbranchdepth=300\n" + tail + "specialindex=11\n");
  ASSERT_EQ(p.retcode, 0) << p.message;
  EXPECT_EQ(p.multiseq.numoffiles, 3u);
  EXPECT_EQ(p.multiseq.numofqueryfiles, 1u);
  EXPECT_EQ(p.multiseq.fileinfo[1].filelength, 50u);
  EXPECT_EQ(p.multiseq.fileseparator[0], 8u);
  // Separator positions add up the third field of each file line plus one separator for each file
  // boundary: 8, then 8+1+5=14, then 14+1+5=20, which equals totallength.
  EXPECT_EQ(p.multiseq.fileseparator[1], 14u);
  EXPECT_EQ(p.multiseq.fileseparator[2], 20u);
  // The query length is the third field of the one `queryfile` line.
  EXPECT_EQ(p.multiseq.querylength, 5u);
  EXPECT_EQ(p.multiseq.totallength, 20u);
  EXPECT_EQ(p.multiseq.lengthofspecialsuffix, 1u);
  EXPECT_EQ(p.longest.defined, 1);
  EXPECT_EQ(p.longest.uint, 7u);
  EXPECT_EQ(p.prefixlength, 2u);
  EXPECT_EQ(p.largelcpvalues, 4u);
  EXPECT_EQ(p.maxbranchdepth, 300u);
  // `sixframetable` receives the value of the `specialindex` line. A nonzero value such as 11
  // leaves `revcomplindex` at 0.
  EXPECT_EQ(p.sixframetable, 11u);
  EXPECT_EQ(p.revcomplindex, 0);
}

// Each malformed project file must give -2 and exactly the listed message. The optional lines are
// then shown to be optional, and a missing file gives -1.
TEST_F(Buildfiles, ProjectFileReaderRefusals) {
  struct Refusal {
    std::string content;
    int retcode;
    std::string message;  // with "P" standing for the index name
  };
  const std::string files = "dbfile=a.fna 100 20\n";
  // The cases cover missing required lines, bad integer size or byte order, and numbers that do
  // not fit 64 bits. For example, 18446744073709551616 is 2^64. Two file lines whose symbols plus
  // one separator exceed 2^64-1 are refused, as are sequence counts whose db and query parts do
  // not sum to the total (3+1 is not 3).
  const std::vector<Refusal> refusals = {
      {files + "specialcharacters=3\n", -2, "P.prj does not contain line defining totallength"},
      {"dbfile=a b.fna 100 20\n" + counts, -2,
       "P.prj does not contain line defining totallength"},
      {files + counts + "longest=1\n" + tail, -2,
       "P.prj does not contain line defining prefixlength"},
      {files + counts + "prefixlength=0\nlittleendian=1\n", -2,
       "index was generated for 32-bit integers while this program uses 64-bit integers"},
      {files + counts + "prefixlength=0\nintegersize=16\nlittleendian=1\n", -2,
       "P.prj contains illegal line defining the integer size"},
      {files + counts + "prefixlength=0\nintegersize=32\nlittleendian=1\n", -2,
       "index was generated for 32-bit integers while this program uses 64-bit integers"},
      {files + counts + "prefixlength=0\nintegersize=64\nlittleendian=x\n", -2,
       "P.prj contains illegal line defining the endianness"},
      {files + counts + "prefixlength=0\nintegersize=64\nlittleendian=0\n", -2,
       "computer has little endian byte order, while index was build on computer with big "
       "endian byte order"},
      {files + counts + "prefixlength=0\n" + tail + "specialindex=-1\n", -2,
       "P.prj contains illegal line defining special index"},
      {files + counts + "prefixlength=18446744073709551616\n" + tail, -2,
       "P.prj: the number of line prefixlength does not fit 64 bits"},
      {"dbfile=a.fna 100 184467440737095516150\n" + counts, -2,
       "P.prj: the number of line dbfile does not fit 64 bits"},
      {"dbfile=a.fna 1 18446744073709551615\ndbfile=b.fna 1 0\n" + counts, -2,
       "P.prj: the file lines count more than 2^64 symbols"},
      {files + counts + "prefixlength=0\nmaxbranchdepth=99999999999999999999\n" + tail, -2,
       "P.prj: the number of line maxbranchdepth does not fit 64 bits"},
      {files + counts.substr(0, counts.find("numofsequences")) +
           "numofsequences=3\nnumofdbsequences=18446744073709551615\nnumofquerysequences=4\n"
           "prefixlength=0\n" + tail,
       -2, "inconsistent number of sequences: dbseq=18446744073709551615, queryseq=4, total=3"},
      {files +
           "totallength=20\nspecialcharacters=3\nspecialranges=2\nlengthofspecialprefix=0\n"
           "lengthofspecialsuffix=1\nnumofsequences=3\nnumofdbsequences=3\n"
           "numofquerysequences=1\nprefixlength=0\n" + tail,
       -2, "inconsistent number of sequences: dbseq=3, queryseq=1, total=3"},
  };
  // Every case reuses the same `p.prj`, so each parse sees only that case's content.
  for (const Refusal &r : refusals) {
    const Parsed p = parse(dir, r.content);
    std::string expected = r.message;
    // Only the first "P.prj" is rewritten. Replacing the single character "P" with `<dir>/p` turns
    // it into the real path `<dir>/p.prj`.
    const size_t at = expected.find("P.prj");
    if (at != std::string::npos) {
      expected.replace(at, 1, dir + "/p");
    }
    EXPECT_EQ(p.retcode, r.retcode) << r.content;
    EXPECT_EQ(p.message, expected) << r.content;
  }
  // 257 file lines are more than the reader accepts, so it refuses them with -2 even though each
  // line is well formed.
  std::string many;
  for (int i = 0; i < 257; i++) {
    many += "dbfile=f" + std::to_string(i) + " 1 1\n";
  }
  EXPECT_EQ(parse(dir, many + counts).retcode, -2);
  // Optional lines absent: no longest, no specialindex; specialindex=0 marks a
  // reverse-complement index.
  const Parsed p = parse(dir, files + counts + "prefixlength=0\n" + tail + "specialindex=0\n");
  // With no `longest` and no `largelcpvalues` line, the outputs come back as "undefined" and 0.
  // `specialindex=0` sets `revcomplindex` to 1.
  ASSERT_EQ(p.retcode, 0) << p.message;
  EXPECT_EQ(p.longest.defined, 0);
  EXPECT_EQ(p.revcomplindex, 1);
  EXPECT_EQ(p.largelcpvalues, 0u);
  // A project file that does not exist gives -1, distinct from the -2 for bad content. Only the
  // return code is checked, so one `Uint` can stand for all four outputs of that type.
  Multiseq m;
  initmultiseq(&m);
  initfiletable(&m);
  Longest longest;
  Uint u;
  Uchar c;
  Largelcpvalue *llv;
  EXPECT_EQ(parseprojectfile(&m, &longest, &u, &llv, &u, &u, &c, &u, (dir + "/none").c_str()),
            -1);
}

// Removal deletes the index's files through a callback that receives a line for each file. A
// symbolic link is removed itself and not the file it points to, and a dangling link is still
// removed.
TEST_F(Buildfiles, Removal) {
  const std::string name = dir + "/idx";
  writefile(name + ".suf", "x");
  writefile(name + ".prj", "x");
  writefile(name + ".al2", "x");
  writefile(dir + "/target", "keep");
  ASSERT_EQ(symlink((dir + "/target").c_str(), (name + ".lcp").c_str()), 0);
  ASSERT_EQ(symlink((dir + "/nowhere").c_str(), (name + ".bwt").c_str()), 0);
  std::vector<std::string> removed;
  // The callback is a plain function pointer, so the lambda captures nothing and reaches the
  // vector through this static.
  static std::vector<std::string> *lines;
  lines = &removed;
  ASSERT_EQ(removevirtualtree([](const char *line) { lines->push_back(line); }, name.c_str()),
            0);
  // Table-number order (bwt 4, suf 5, lcp 6), then al2 and prj.
  const std::vector<std::string> expected = {
      "remove file \"" + name + ".bwt\"", "remove file \"" + name + ".suf\"",
      "remove file \"" + name + ".lcp\"", "remove file \"" + name + ".al2\"",
      "remove file \"" + name + ".prj\""};
  // Only files that exist are reported. For example, there is no `.sti1` or `.skp` line because
  // none was created.
  EXPECT_EQ(removed, expected);
  EXPECT_EQ(readfile(dir + "/target"), "keep");
  // Once the files are gone, a second removal with no callback still returns 0, whereas
  // removeindexfile on one absent file returns -1.
  EXPECT_EQ(removevirtualtree(nullptr, name.c_str()), 0);
  EXPECT_EQ(removeindexfile(nullptr, (dir + "/absent").c_str()), -1);
  EXPECT_EQ(std::string(errormessagebuffer()), "cannot remove file \"" + dir + "/absent\"");
  FILE *words = CREATEFILEHANDLE((dir + "/words").c_str(), "wb");
  ASSERT_NE(words, nullptr);
  // writeuint64 writes least significant byte first: 0x0102030405060708 becomes the bytes 08 07 06
  // 05 04 03 02 01.
  EXPECT_EQ(writeuint64(words, 0x0102030405060708UL), 0);
  EXPECT_EQ(DELETEFILEHANDLE(words), 0);
  EXPECT_EQ(readfile(dir + "/words"), Bytes("\x08\x07\x06\x05\x04\x03\x02\x01", 8));
}

// Table files are written staged: the files of the name, a symbolic link included, stay as they
// are until the index is placed, which replaces a link itself and never writes through it.
TEST_F(Buildfiles, TableFilesReplaceTheOldOnesWhenPlaced) {
  const std::string name = dir + "/idx";
  Buildinfo buildinfo;
  // Zeroing `buildinfo` leaves only `indexname` set, which is all that createtablefile needs here.
  memset(&buildinfo, 0, sizeof buildinfo);
  strcpy(buildinfo.indexname, name.c_str());
  writefile(name + ".suf", "old");
  writefile(dir + "/target", "keep");
  // `.skp` is a link to `target`. After placing, the link must be replaced by a regular file and
  // `target` must still read "keep".
  ASSERT_EQ(symlink((dir + "/target").c_str(), (name + ".skp").c_str()), 0);
  for (const char *suffix : {"suf", "skp", "prj"}) {
    FILE *fp = createtablefile(&buildinfo, suffix);
    ASSERT_NE(fp, nullptr) << errormessagebuffer();
    EXPECT_EQ(WRITETOFILEHANDLE("new", 1, 3, fp), 0);
    EXPECT_EQ(DELETEFILEHANDLE(fp), 0);
  }
  // writeindextable creates its staged file exclusively, so a second write of the same suffix
  // before placing fails with EEXIST.
  EXPECT_EQ(writeindextable(name.c_str(), "ssp", "abcdefgh", 8, 1), 0);
  EXPECT_EQ(writeindextable(name.c_str(), "ssp", "x", 1, 1), -1) << "written twice";
  EXPECT_EQ(std::string(errormessagebuffer()),
            "cannot open file \"" + name + ".ssp\": " + strerror(EEXIST));
  // A name in a missing folder fails with -1 and leaves the staged set unchanged.
  EXPECT_EQ(writeindextable((dir + "/no/such").c_str(), "ssp", "x", 1, 1), -1);
  // Until placebuiltindexes runs, the old `.suf` keeps its content and the staged tables do not
  // count as existing.
  EXPECT_EQ(readfile(name + ".suf"), "old");
  EXPECT_FALSE(indextableexists(name.c_str(), "ssp"));
  EXPECT_FALSE(indextableexists(name.c_str(), "prj"));
  // Placing moves every staged file over its final name at once. Afterwards `getspacecurrent()` is
  // 0, so placing also releases the staging bookkeeping.
  ASSERT_EQ(placebuiltindexes(), 0) << errormessagebuffer();
  for (const char *suffix : {"suf", "skp", "prj"}) {
    EXPECT_EQ(readfile(name + "." + suffix), "new") << suffix;
  }
  EXPECT_EQ(readfile(name + ".ssp"), "abcdefgh");
  EXPECT_EQ(readfile(dir + "/target"), "keep") << "written through a symbolic link";
  EXPECT_TRUE(indextableexists(name.c_str(), "ssp"));
  EXPECT_FALSE(indextableexists(name.c_str(), "sti"));
  EXPECT_EQ(getspacecurrent(), 0u);
}

// A Virtualtree holding the DNA store of a Fasta text.
void makednatree(Virtualtree *vt, const std::string &fasta) {
  // Builds the multiseq directly from the text in memory, without reading a file. The file name is
  // duplicated so that freevirtualtree can release it with the rest.
  initvirtualtree(vt);
  assigndnaalphabet(&vt->alpha);
  vt->alphafromal1 = 1;
  vt->multiseq.numoffiles = 1;
  vt->multiseq.fileinfo[0].filename = DYNAMICSTRDUP("text");
  vt->multiseq.fileinfo[0].filelength = fasta.size();
  // The text buffer is handed to makemultiseqfromtext and not freed here. The tests that later
  // call freevirtualtree expect `getspacecurrent()` to be 0.
  Uchar *text = ALLOCSPACE(nullptr, Uchar, fasta.size());
  memcpy(text, fasta.data(), fasta.size());
  ASSERT_EQ(makemultiseqfromtext(&vt->alpha, true, &vt->multiseq, text, fasta.size()), 0);
}

// The names in a folder, sorted, hidden ones included.
std::vector<std::string> folderentries(const std::string &dir) {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  // Sorting makes the listing independent of directory order, so it can be compared with a literal
  // vector.
  std::sort(names.begin(), names.end());
  return names;
}

// A build over an old index replaces it whole: a failed build leaves the old files as they were
// and no file of its own; a build that succeeds leaves no file of the old index that the new one
// does not have.
TEST_F(Buildfiles, BuildReplacesTheOldIndexWhole) {
  const std::string name = dir + "/idx";
  writefile(dir + "/dna.map", "aA\ncC\ngG\ntT\nnN\n");
  // These include `cld` and `lsf`, which the successful build below does not produce. The final
  // listing shows that they are removed, not left behind.
  const std::vector<std::string> oldsuffixes = {"suf", "prj", "al2", "cld", "lsf", "llv"};
  for (const std::string &suffix : oldsuffixes) {
    writefile(name + "." + suffix, "old " + suffix);
  }
  // A snapshot of the folder before any build. The failing cases must leave it exactly as it is.
  const std::vector<std::string> oldfiles = folderentries(dir);
  struct Case {
    const char *what;
    bool smapfound;  // else the al1 file fails (-18) after the big tables are written
    bool bwtfolder;  // a folder where bwt is to go (the placement fails, -1)
    int retcode;
  };
  const Case cases[] = {{"symbol map gone", false, false, -18},
                        {"folder in the way", true, true, -1},
                        {"built", true, false, 0}};
  // The order matters: the two failures run first over the untouched old index, and the successful
  // build runs last so the final listing reflects it.
  for (const Case &c : cases) {
    Virtualtree vt;
    makednatree(&vt, ">a\nacgtacgtnacgt\n>b\nttgca\n");
    vt.prefixlength = 1;
    Buildinfo buildinfo;
    memset(&buildinfo, 0, sizeof buildinfo);
    strcpy(buildinfo.indexname, name.c_str());
    buildinfo.writefiles = 1;
    buildinfo.demand = ALLOUTTABMASK;
    buildinfo.numofchars = 4;
    // A missing symbol map makes the build fail late, after the big tables are staged. This checks
    // that staged files are dropped and never placed.
    const std::string smapfile = dir + (c.smapfound ? "/dna.map" : "/vanished.map");
    buildinfo.smapfile = DYNAMICSTRDUP(smapfile.c_str());
    if (c.bwtfolder) {
      ASSERT_EQ(mkdir((name + ".bwt").c_str(), 0755), 0);
    }
    EXPECT_EQ(buildindextables(&buildinfo, &vt), c.retcode) << c.what << errormessagebuffer();
    FREESPACE(buildinfo.smapfile);
    ASSERT_EQ(freevirtualtree(&vt), 0);
    if (c.bwtfolder) {
      EXPECT_EQ(std::string(errormessagebuffer()),
                "cannot create file \"" + name + ".bwt\": " + strerror(EISDIR));
      // The folder must go before the next case, or the successful build would fail the same way.
      ASSERT_EQ(rmdir((name + ".bwt").c_str()), 0);
    }
    // After a failure, the folder holds the same names and every old file keeps its content.
    if (c.retcode != 0) {
      EXPECT_EQ(folderentries(dir), oldfiles) << c.what;
      for (const std::string &suffix : oldsuffixes) {
        EXPECT_EQ(readfile(name + "." + suffix), "old " + suffix) << c.what;
      }
    }
  }
  // No ois: the store holds no original characters.
  const std::vector<std::string> built = {"dna.map", "idx.al1", "idx.bck",  "idx.bwt",
                                          "idx.des", "idx.lcp", "idx.llv",  "idx.prj",
                                          "idx.sds", "idx.skp", "idx.ssp",  "idx.sti1",
                                          "idx.suf", "idx.tis"};
  // `.cld` and `.lsf` of the old index are absent, `.llv` comes from the new build, and nothing
  // staged remains.
  EXPECT_EQ(folderentries(dir), built);
  EXPECT_EQ(readfile(name + ".al1"), "aA\ncC\ngG\ntT\nnN\n");
  EXPECT_EQ(getspacecurrent(), 0u);
}

// One build at a time writes an index name: the names are locked in their order, and a name
// held by another build refuses the whole build before it reads anything, holding no lock.
TEST_F(Buildfiles, BuildLocksOfIndexNames) {
  const std::string a = dir + "/a", b = dir + "/b", c = dir + "/c";
  // Another build holds b (a lock on an open file description of its own, as another process).
  const int other = open((b + ".lock").c_str(), O_RDONLY | O_CREAT, 0644);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  // Because `b` is refused, the build fails with -1 and `a` gets no lock file.
  EXPECT_EQ(lockindexnames({b, a}), -1);
  EXPECT_EQ(std::string(errormessagebuffer()),
            "cannot build index \"" + b + "\": another build of it is running");
  EXPECT_EQ(folderentries(dir), std::vector<std::string>{"b.lock"}) << "a is not held";
  // A folder named like `c`'s lock file cannot be opened as a file, which gives a different code
  // (-2) and the EISDIR message. `a` is again left without a lock file.
  ASSERT_EQ(mkdir((c + ".lock").c_str(), 0755), 0);
  EXPECT_EQ(lockindexnames({c, a}), -2);
  EXPECT_EQ(std::string(errormessagebuffer()),
            "cannot create file \"" + c + ".lock\": " + strerror(EISDIR));
  EXPECT_EQ(folderentries(dir), (std::vector<std::string>{"b.lock", "c.lock"}));
  // The driver takes the lock before it reads the input (which does not exist here).
  const int retcode =
      runbuild({"-db", dir + "/nosuch.fna", "-dna", "-tis", "-indexname", b}, false);
  // -5 with the lock message, not an input error, shows that the lock is checked before the
  // missing input is opened.
  EXPECT_EQ(retcode, -5);
  EXPECT_EQ(std::string(errormessagebuffer()),
            "cannot build index \"" + b + "\": another build of it is running");
  EXPECT_EQ(folderentries(dir), (std::vector<std::string>{"b.lock", "c.lock"}));
  // Once the other build is gone, its file left behind stops nobody; the locks go with the
  // placing of the built indexes (here none).
  close(other);
  // After `other` is closed, its `flock` is released. `b.lock` still exists but can be locked
  // again, so both names are taken.
  ASSERT_EQ(lockindexnames({b, a}), 0) << errormessagebuffer();
  EXPECT_EQ(folderentries(dir), (std::vector<std::string>{"a.lock", "b.lock", "c.lock"}));
  // Placing, even with nothing built, releases and removes the lock files of this process.
  // `c.lock`, the folder, was never locked and stays.
  EXPECT_EQ(placebuiltindexes(), 0);
  EXPECT_EQ(folderentries(dir), std::vector<std::string>{"c.lock"});
  EXPECT_EQ(getspacecurrent(), 0u);
}

TEST_F(Buildfiles, InMemoryBuildEqualsFileBuild) {
  const std::string fasta = ">a\nacgtacgtnacgtacgtacgtacgttgca\n>b\nttgcaacgtacgtacgtacg\n";
  writefile(dir + "/in.fna", fasta);
  Virtualtree vt;
  makednatree(&vt, fasta);
  // A prefix length of 1024 is replaced by the build: the check below expects the automatic value
  // for 4 characters and length n.
  vt.prefixlength = 1024;
  ASSERT_EQ(buildindexinmemory(&vt, ALLOUTTABMASK, nullptr), 0) << errormessagebuffer();
  const Uint n = vt.multiseq.totallength;
  const Uint pl = automaticprefixlength(4, n);
  EXPECT_EQ(vt.prefixlength, pl);
  // The in-memory build constructs exactly these six tables for ALLOUTTABMASK.
  EXPECT_EQ(vt.constructedbits, SUFTAB | LCPTAB | BWTTAB | BCKTAB | STI1TAB | SKPTAB);
  const std::string name = dir + "/idx";
  ASSERT_EQ(runbuild({"-db", dir + "/in.fna", "-dna", "-pl", std::to_string(pl), "-allout",
                      "-indexname", name},
                     false),
            0);
  // A file build with the same prefix length must write the same bytes. The suffix and skip tables
  // use 8 bytes per entry, the lcp, bwt and sti1 tables use 1 byte per entry, and each table has
  // n+1 entries. Buckets take 16 bytes each.
  EXPECT_EQ(readfile(name + ".suf"), Bytes(reinterpret_cast<char *>(vt.suftab), 8 * (n + 1)));
  EXPECT_EQ(readfile(name + ".lcp"), Bytes(reinterpret_cast<char *>(vt.lcptab), n + 1));
  EXPECT_EQ(readfile(name + ".bwt"), Bytes(reinterpret_cast<char *>(vt.bwttab), n + 1));
  EXPECT_EQ(readfile(name + ".skp"), Bytes(reinterpret_cast<char *>(vt.skptab), 8 * (n + 1)));
  EXPECT_EQ(readfile(name + ".sti1"), Bytes(reinterpret_cast<char *>(vt.sti1tab), n + 1));
  EXPECT_EQ(readfile(name + ".bck"),
            Bytes(reinterpret_cast<char *>(vt.bcktab), 16 * vt.numofbuckets));
  EXPECT_TRUE(vt.longest.defined);
  ASSERT_EQ(freevirtualtree(&vt), 0);
  EXPECT_EQ(getspacecurrent(), 0u);
  // Checks that indextableexists gives false for a name with no files.
  EXPECT_FALSE(indextableexists("none", "prj"));
}

TEST_F(Buildfiles, ReversedInputKeepsSeparatorTableConsistent) {
  // Three sequences of 11, 3 and 3 symbols with two separators between them give a text of 19
  // symbols.
  writefile(dir + "/in.fna", ">a\nacgtacgtnac\n>b\nttg\n>c\ngca\n");
  for (const char *flags : {"-rev", "-cpl", "both"}) {
    std::vector<std::string> args = {"-db", dir + "/in.fna", "-dna", "-tis", "-suf", "-indexname",
                                     dir + "/x"};
    if (std::string(flags) == "both") {
      args.insert(args.end(), {"-rev", "-cpl"});
    } else {
      args.push_back(flags);
    }
    ASSERT_EQ(runbuild(args, false), 0) << errormessagebuffer();
    // Each variant writes under its own suffix of the index name: `.rev`, `.cpl`, or `.rcp` for
    // both.
    const std::string name = dir + (std::string(flags) == "both" ? "/x.rcp"
                                    : std::string(flags) == "-rev" ? "/x.rev"
                                                                   : "/x.cpl");
    const Bytes tis = readfile(name + ".tis");
    std::vector<Uint> separators;
    // Collects the positions of the separators in the transformed text. The `.ssp` table must list
    // exactly these, whatever the reversal did to their places.
    for (Uint i = 0; i < tis.size(); i++) {
      if ((Uchar)tis[i] == SEPARATOR) {
        separators.push_back(i);
      }
    }
    EXPECT_EQ(readtable<Uint>(name + ".ssp"), separators) << flags;
    EXPECT_EQ(tis.size(), 19u);
    // Only the complement-only variant has its full byte content checked. The reversed variants
    // are checked for separator consistency and length.
    const Bytes expectedtis = std::string(flags) == "-cpl"
                                  ? Bytes("\x03\x02\x01\x00\x03\x02\x01\x00\xfe\x03\x02\xff"
                                          "\x00\x00\x01\xff\x01\x02\x03", 19)
                                  : Bytes();
    if (!expectedtis.empty()) {
      EXPECT_EQ(tis, expectedtis);
    }
  }
  EXPECT_EQ(getspacecurrent(), 0u);
}

TEST_F(Buildfiles, BucketSortListAndCountForms) {
  // DNA buckets keep their special suffixes in a list when they are few (2h < B), else in
  // counters per bucket; both forms give the same suffix array and release all they hold.
  struct Formcase {
    std::string fasta;
    Uint prefixlength;
    bool uselist;
  };
  const Formcase cases[] = {
      {">a\nacgtacgtacgtacgtacgttgcaacgtacgtacgt\n", 2, true},
      {">a\nanananacgnnnnacgtnnnangnnnnnctnnnanng\n>b\nnnacnnt\n", 2, false},
      {">a\nacgtnacgtgacgtnacgt\n>b\nacgtnac\n", 1, false},
  };
  for (const Formcase &c : cases) {
    Virtualtree vt;
    makednatree(&vt, c.fasta);
    vt.prefixlength = c.prefixlength;
    Sortstate ss;
    initsortstate(&ss);
    // Maximum depth zero is passed so the sort runs with no depth limit set here.
    Maxdepth maxdepth{0, 0};
    // Which form is used depends on the input; the expected form for each case is listed in
    // `uselist`.
    ASSERT_EQ(sortsuffixesspecial(&ss, &vt, 4, false, nullptr, nullptr, &maxdepth), 0);
    EXPECT_EQ(ss.uselist, c.uselist) << c.fasta;
    const Uint n = vt.multiseq.totallength;
    // The suffix array is copied before freesortstate, which releases `ss.suftab`.
    std::vector<Uint> bucketsorted(ss.suftab, ss.suftab + n + 1);
    freesortstate(&ss);
    Buildinfo buildinfo;
    memset(&buildinfo, 0, sizeof buildinfo);
    buildinfo.numofchars = 4;
    FILE *llvfile;
    // The same tree is sorted again by sortsuffixtable into a fresh state. Both results must be
    // equal, and no large-lcp file is opened.
    ASSERT_EQ(sortsuffixtable(&buildinfo, &vt, &ss, false, nullptr, &llvfile), 0);
    EXPECT_EQ(llvfile, nullptr);
    // Equality holds for both the list form and the counter form. The check of `getspacecurrent()`
    // below shows that each form releases everything it held.
    EXPECT_EQ(bucketsorted, std::vector<Uint>(ss.suftab, ss.suftab + n + 1)) << c.fasta;
    freesortstate(&ss);
    ASSERT_EQ(freevirtualtree(&vt), 0);
    EXPECT_EQ(getspacecurrent(), 0u);
  }
}

}  // namespace
