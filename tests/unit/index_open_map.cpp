// Opening indexes written from a naive construction: demanded tables, their contents, release,
// description lines, and refusal of damaged indexes with the right code and message.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <functional>

#include "index_open_naive.h"
#include "tablebounds.h"
#include "virtualtree.h"

namespace {

// Copies the error buffer into a string, so it can be searched and compared and is not affected by
// later calls.
std::string errormessage() { return std::string(errormessagebuffer()); }

// Checks that nothing is left mapped or allocated (the checks end the process otherwise).
void expectallreleased() {
  checkspaceleak();
  checkmappedspaceleak();
  checkfilehandles();
}

// Every test gets a fresh scratch directory holding the index "idx". The index is built from seed
// 17, so each test sees the same five sequences, with large lcp values and prefix length 2.
class IndexOpen : public ::testing::Test {
 protected:
  naive::Scratchdir scratch;
  std::string name;
  naive::Index index;

  void SetUp() override {
    name = scratch.path + "/idx";
    std::mt19937_64 rng(17);
    index = naive::randomindex(rng, 5, 60, true);
    naive::build(&index, 2);
    naive::writeindex(index, name);
  }
};

TEST_F(IndexOpen, BuilderTablesMatchTheNaiveConstruction) {
  Virtualtree vt;
  initvirtualtree(&vt);
  Uint demand = TISTAB | OISTAB | DESTAB | SSPTAB | BWTTAB | SUFTAB | LCPTAB | BCKTAB |
                STI1TAB | SKPTAB;
  ASSERT_EQ(mapvirtualtree(&vt, name.c_str(), demand), 0) << errormessage();
  Uint n = index.text.size();
  // mappedbits equals the demand exactly, and constructedbits stays 0 because every table was read
  // from a file.
  EXPECT_EQ(vt.mappedbits, demand);
  EXPECT_EQ(vt.constructedbits, 0u);
  EXPECT_EQ(vt.multiseq.totallength, n);
  EXPECT_EQ(vt.multiseq.numofsequences, index.sequences.size());
  EXPECT_EQ(vt.prefixlength, 2u);
  // 16 buckets are 4 symbols to the power of prefix length 2.
  EXPECT_EQ(vt.numofbuckets, 16u);
  EXPECT_EQ(vt.alpha.mapsize, 5u);
  EXPECT_EQ(vt.alphafromal1, 1);
  EXPECT_EQ(numofcharsvirtualtree(&vt), 4u);
  EXPECT_TRUE(vt.longest.defined);
  EXPECT_EQ(vt.longest.uint, index.longest);
  // The index was built with large lcp values, so llv is mapped along with lcp and is not empty.
  ASSERT_GT(vt.largelcpvalues, 0u);
  EXPECT_EQ(0, memcmp(vt.multiseq.sequence, index.text.data(), n));
  EXPECT_EQ(0, memcmp(vt.multiseq.originalsequence, index.original.data(), n));
  EXPECT_EQ(0, memcmp(vt.multiseq.separatorpos, index.separators.data(),
                      index.separators.size() * sizeof(Uint)));
  for (Uint i = 0; i <= n; i++) {
    ASSERT_EQ(vt.suftab[i], index.suftab[i]) << i;
    ASSERT_EQ(vt.bwttab[i], index.bwt[i]) << i;
    ASSERT_EQ(vt.skptab[i], index.skp[i]) << i;
    // A byte below 255 is the lcp value itself. Byte 255 means the value is found in the llv
    // records.
    Uint lcp = vt.lcptab[i] < 255 ? vt.lcptab[i] : getlargelcp(&vt, i)->value;
    ASSERT_EQ(lcp, index.lcp[i]) << i;
  }
  for (Uint b = 0; b < vt.numofbuckets; b++) {
    EXPECT_EQ(vt.bcktab[b].first, index.bckfirst[b]);
    EXPECT_EQ(vt.bcktab[b].regularend, index.bckregularend[b]);
  }
  // sdstab[1] is the end offset of the first description, so this string is the first description
  // with its newline.
  std::string description(reinterpret_cast<const char *>(vt.multiseq.descriptions),
                          vt.multiseq.sdstab[1]);
  EXPECT_EQ(description, "seq0 random\n");
  ASSERT_EQ(freevirtualtree(&vt), 0);
  // Freeing the tree clears mappedbits, and the release checks then find nothing left.
  EXPECT_EQ(vt.mappedbits, 0u);
  expectallreleased();
}

TEST_F(IndexOpen, TablesOnlyWhenDemanded) {
  Virtualtree vt;
  initvirtualtree(&vt);
  // Demanding only suf leaves the text, lcp and llv pointers null.
  ASSERT_EQ(mapvirtualtree(&vt, name.c_str(), SUFTAB), 0) << errormessage();
  EXPECT_EQ(vt.mappedbits, SUFTAB);
  EXPECT_EQ(vt.multiseq.sequence, nullptr);
  EXPECT_EQ(vt.lcptab, nullptr);
  EXPECT_EQ(vt.llvtab, nullptr);
  ASSERT_EQ(freevirtualtree(&vt), 0);
  // Bits above the tables (tolvextables keeps its layout flag there) are ignored.
  ASSERT_EQ(mapvirtualtree(&vt, name.c_str(), LCPTAB | ((Uint)1 << 63)), 0) << errormessage();
  EXPECT_EQ(vt.mappedbits, LCPTAB);
  EXPECT_NE(vt.llvtab, nullptr);
  ASSERT_EQ(freevirtualtree(&vt), 0);
  expectallreleased();
}

TEST_F(IndexOpen, TablesNoBuilderWritesOpenUnderTheirOwnBits) {
  // The builder writes none of these tables, so filler files are written at exact sizes: n+1 bytes
  // of cld1, 3(n+1) of cld, n of iso, 2n+1 of lsf, n+1 words of sti and n words each of cfr and
  // crf.
  Uint n = index.text.size();
  std::vector<Uchar> bytes(2 * n + 1, 7);
  std::vector<Uint> words(n + 1, 9);
  naive::writefile(name + ".cld1", bytes.data(), n + 1);
  std::vector<Uchar> cld(3 * (n + 1), 1);
  naive::writefile(name + ".cld", cld.data(), cld.size());
  naive::writefile(name + ".iso", bytes.data(), n);
  naive::writefile(name + ".sti", words.data(), n + 1);
  naive::writefile(name + ".cfr", words.data(), n);
  naive::writefile(name + ".crf", words.data(), n);
  naive::writefile(name + ".lsf", bytes.data(), 2 * n + 1);
  Virtualtree vt;
  initvirtualtree(&vt);
  // cld1 maps under its own bit and leaves cldtab null.
  ASSERT_EQ(mapvirtualtree(&vt, name.c_str(), CLD1TAB), 0) << errormessage();
  EXPECT_EQ(vt.mappedbits, CLD1TAB);
  EXPECT_EQ(vt.cldtab, nullptr);
  ASSERT_EQ(freevirtualtree(&vt), 0);
  Uint all = CLDTAB | CLD1TAB | ISOTAB | STITAB | CRFTAB | LSFTAB;
  // Only crf is demanded of cfr and crf, which share cfrcrftab; demanding both is refused with -32
  // further below.
  ASSERT_EQ(mapvirtualtree(&vt, name.c_str(), all), 0) << errormessage();
  EXPECT_EQ(vt.mappedbits, all);
  EXPECT_EQ(vt.cfrcrftab[n - 1], 9u);
  // Entry n-1 of crf and entry 2n of lsf are the last entries of their files.
  EXPECT_EQ(vt.lsftab[2 * n], 7);
  ASSERT_EQ(freevirtualtree(&vt), 0);
  expectallreleased();
}

TEST_F(IndexOpen, DescriptionLines) {
  Virtualtree vt;
  initvirtualtree(&vt);
  ASSERT_EQ(mapvirtualtree(&vt, name.c_str(), TISTAB | SUFTAB | LCPTAB), 0) << errormessage();
  // The callback lambda captures nothing, so it collects the lines in a static vector. The vector
  // is cleared first so that it holds only this call's lines.
  static std::vector<std::string> lines;
  lines.clear();
  ASSERT_EQ(showvirtualtree(&vt, "idx", [](const char *line) { lines.push_back(line); }), 0);
  Uint n = index.text.size();
  // minlength starts at the largest Uint, so the first sequence length always replaces it; the
  // average divides the total by the five sequences.
  Uint minlength = ~(Uint)0, maxlength = 0, sum = 0;
  for (const std::string &s : index.sequences) {
    minlength = std::min<Uint>(minlength, s.size());
    maxlength = std::max<Uint>(maxlength, s.size());
    sum += s.size();
  }
  char stats[256];
  snprintf(stats, sizeof stats, "sequence lengths: minimal=%lu, maximal=%lu, average=%.2f",
           minlength, maxlength, (double)sum / 5.0);
  std::vector<std::string> expected = {
      "file=input.fna " + std::to_string(n + 100) + " " + std::to_string(n),
      "databaselength=" + std::to_string(n - 1) + " (including 4 separators)",
      stats,
      "alphabet \"aAcCgGtTuUnsywrkvbdhmNSYWRKVBDHM\" (size 32) mapped to \"acgtn\" (size 5)",
      "idx.tis read",
      "idx.suf read",
      "idx.lcp read",
      "idx.llv read",
  };
  EXPECT_EQ(lines, expected);
  ASSERT_EQ(freevirtualtree(&vt), 0);
  expectallreleased();
}

TEST(IndexOpenSingle, OneSequenceNeedsNoSeparatorFileAndNoLargeValues) {
  naive::Scratchdir scratch;
  std::string name = scratch.path + "/one";
  naive::Index index;
  index.sequences = {"acgtacgtta"};
  index.descriptions = {"only"};
  // Built without a prefix length from a single sequence of 10 symbols. With no separator and no
  // lcp value of 255 or more, no ssp or llv file is written.
  naive::build(&index);
  naive::writeindex(index, name);
  ASSERT_FALSE(fileexists((name + ".ssp").c_str()));
  ASSERT_FALSE(fileexists((name + ".llv").c_str()));
  Virtualtree vt;
  initvirtualtree(&vt);
  // Demanding ssp still succeeds when ssp has no file, and the pointer stays null.
  ASSERT_EQ(mapvirtualtree(&vt, name.c_str(), TISTAB | SSPTAB | DESTAB | LCPTAB), 0)
      << errormessage();
  EXPECT_EQ(vt.multiseq.separatorpos, nullptr);
  EXPECT_EQ(vt.llvtab, nullptr);
  static std::vector<std::string> lines;
  lines.clear();
  ASSERT_EQ(showvirtualtree(&vt, "one", [](const char *line) { lines.push_back(line); }), 0);
  ASSERT_GE(lines.size(), 2u);
  // For 10 symbols, databaselength is 9, and the separator note is absent.
  EXPECT_EQ(lines[1], "databaselength=9");
  // Demanding the bucket table of an index built without prefix length: -21, no file needed.
  ASSERT_EQ(freevirtualtree(&vt), 0);
  EXPECT_EQ(mapvirtualtree(&vt, name.c_str(), BCKTAB), -21);
  EXPECT_EQ(errormessage(),
            "cannot open file " + name + ".bck: use option -pl when constructing the index");
  ASSERT_EQ(freevirtualtree(&vt), 0);
  expectallreleased();
}

// A damaged index: how to damage it, what to demand, and the code and message expected (code 0:
// the index opens, and the whole-table check of the demanded tables refuses it with -1).
struct Damage {
  // label names the case in SCOPED_TRACE. damage edits the written files, given the index name and
  // the naive index. message builds the text expected inside the error message.
  const char *label;
  std::function<void(const std::string &, const naive::Index &)> damage;
  Uint demand;
  Sint code;
  std::function<std::string(const std::string &, const naive::Index &)> message;
};

// Replaces the first line that contains key followed by "=", up to but not including its newline.
// If no such line exists, find gives npos, and replace throws std::out_of_range.
std::string replaceline(std::string text, const std::string &key, const std::string &line) {
  size_t start = text.find(key + "=");
  size_t end = text.find('\n', start);
  return text.replace(start, end - start, line);
}

void rewriteprj(const std::string &name, const std::string &key, const std::string &line) {
  std::string prj = naive::readtext(name + ".prj");
  naive::writetext(name + ".prj", replaceline(prj, key, line));
}

// truncate also lengthens a file when size is larger. An assertion failure here returns only from
// this helper, and the test records it.
void truncatefile(const std::string &path, Uint size) {
  ASSERT_EQ(truncate(path.c_str(), (off_t)size), 0);
}

// Writes a random index of five sequences with large lcp values and prefix length 2, damages
// it in each way, and expects mapvirtualtree to refuse it with the code and (a message that
// contains) the text given, or, for code 0, checkvirtualtables to refuse the opened index.
void expectdamagesrefused(const std::vector<Damage> &damages) {
  for (const Damage &damage : damages) {
    SCOPED_TRACE(damage.label);
    // Each damage gets its own scratch directory and the same index from seed 5, so one damage
    // never carries into the next.
    naive::Scratchdir scratch;
    std::string name = scratch.path + "/idx";
    std::mt19937_64 rng(5);
    naive::Index index = naive::randomindex(rng, 5, 60, true);
    naive::build(&index, 2);
    naive::writeindex(index, name);
    damage.damage(name, index);
    Virtualtree vt;
    initvirtualtree(&vt);
    // Code 0 means the damaged index opens, and only the whole-table check of the demanded tables
    // refuses it.
    EXPECT_EQ(mapvirtualtree(&vt, name.c_str(), damage.demand), damage.code) << errormessage();
    if (damage.code == 0) {
      EXPECT_EQ(checkvirtualtables(&vt, damage.demand), -1);
    }
    std::string expected = damage.message(name, index);
    // The expected text only has to appear inside the error message, not match it exactly.
    EXPECT_NE(errormessage().find(expected), std::string::npos)
        << errormessage() << "\nexpected: " << expected;
    // The tree is freed after a refused open as well, and nothing may then remain mapped,
    // allocated or open.
    ASSERT_EQ(freevirtualtree(&vt), 0);
    expectallreleased();
  }
}

TEST(IndexOpenDamaged, EachDamageGivesItsCodeAndMessage) {
  const std::vector<Damage> damages = {
      {"truncated suf",
       [](const std::string &name, const naive::Index &index) {
         // suf holds n+1 entries of 8 bytes. Cutting the file to 8n bytes leaves it 8 bytes short;
         // for example, with n = 100, 800 bytes are read and 808 are expected.
         truncatefile(name + ".suf", 8 * index.text.size());
       },
       SUFTAB, -1,
       [](const std::string &name, const naive::Index &index) {
         Uint n = index.text.size();
         return std::to_string(8 * n) + " bytes read from " + name + ".suf, but " +
                std::to_string(8 * (n + 1)) + " expected";
       }},
      {"lcp of the wrong size",
       [](const std::string &name, const naive::Index &index) {
         // Here truncate lengthens lcp from n+1 to n+2 bytes.
         truncatefile(name + ".lcp", index.text.size() + 2);
       },
       LCPTAB, -1,
       [](const std::string &name, const naive::Index &index) {
         Uint n = index.text.size();
         return std::to_string(n + 2) + " bytes read from " + name + ".lcp, but " +
                std::to_string(n + 1) + " expected";
       }},
      {"truncated llv",
       [](const std::string &name, const naive::Index &) { truncatefile(name + ".llv", 24); },
       LCPTAB, -1,
       [](const std::string &name, const naive::Index &index) {
         // Each llv record is 16 bytes, two words, so the expected size is 16 times the count of
         // lcp values of 255 or more.
         Uint large = 0;
         for (Uint v : index.lcp) large += (v >= 255);
         return "24 bytes read from " + name + ".llv, but " + std::to_string(16 * large) +
                " expected";
       }},
      {"huge sequence count",
       [](const std::string &name, const naive::Index &) {
         std::string prj = naive::readtext(name + ".prj");
         // Both sequence counts are set to 2^61, which is far beyond what n positions can hold.
         prj = replaceline(prj, "numofsequences", "numofsequences=2305843009213693952");
         prj = replaceline(prj, "numofdbsequences", "numofdbsequences=2305843009213693952");
         naive::writetext(name + ".prj", prj);
       },
       DESTAB | SSPTAB, -2,
       [](const std::string &name, const naive::Index &index) {
         return name + ".prj: totallength=" + std::to_string(index.text.size()) +
                " cannot hold numofsequences=2305843009213693952";
       }},
      {"no sequence",
       [](const std::string &name, const naive::Index &) {
         std::string prj = naive::readtext(name + ".prj");
         prj = replaceline(prj, "numofsequences", "numofsequences=0");
         prj = replaceline(prj, "numofdbsequences", "numofdbsequences=0");
         naive::writetext(name + ".prj", prj);
       },
       DESTAB, -2,
       [](const std::string &name, const naive::Index &) {
         return name + ".prj: numofsequences must be at least 1";
       }},
      {"huge total length",
       [](const std::string &name, const naive::Index &) {
         rewriteprj(name, "totallength", "totallength=4611686018427387904");
         // The dbfile line is changed with totallength, so the file-line count agrees with it, and
         // the refusal comes from the size suf would need: totallength+1 entries.
         rewriteprj(name, "dbfile", "dbfile=input.fna 1 4611686018427387904");
       },
       SUFTAB, -1,
       [](const std::string &name, const naive::Index &) {
         return name + ".suf cannot hold 4611686018427387905 entries of 8 bytes";
       }},
      {"total length that contradicts the file lines",
       [](const std::string &name, const naive::Index &) {
         // Only totallength changes, so the symbols counted by the dbfile line no longer match it.
         rewriteprj(name, "totallength", "totallength=18446744073709551614");
       },
       DESTAB | SSPTAB, -2,
       [](const std::string &name, const naive::Index &index) {
         return name + ".prj: the file lines count " + std::to_string(index.text.size()) +
                " symbols with separators, but totallength=18446744073709551614";
       }},
      {"total length of more than 64 bits",
       [](const std::string &name, const naive::Index &) {
         // This value is 2^64, one more than the largest 64-bit number, so parsing the line
         // refuses it.
         rewriteprj(name, "totallength", "totallength=18446744073709551616");
       },
       SSPTAB, -2,
       [](const std::string &name, const naive::Index &) {
         return name + ".prj: the number of line totallength does not fit 64 bits";
       }},
      {"file line count of more than 64 bits",
       [](const std::string &name, const naive::Index &) {
         rewriteprj(name, "dbfile", "dbfile=input.fna 1 99999999999999999999");
       },
       DESTAB, -2,
       [](const std::string &name, const naive::Index &) {
         return name + ".prj: the number of line dbfile does not fit 64 bits";
       }},
      {"more special characters than positions",
       [](const std::string &name, const naive::Index &index) {
         rewriteprj(name, "specialcharacters",
                    "specialcharacters=" + std::to_string(index.text.size() + 1));
       },
       DESTAB, -2,
       [](const std::string &name, const naive::Index &index) {
         return name + ".prj: specialcharacters=" + std::to_string(index.text.size() + 1) +
                " exceeds totallength=" + std::to_string(index.text.size());
       }},
      {"longest suffix outside the suffix array",
       [](const std::string &name, const naive::Index &index) {
         rewriteprj(name, "longest", "longest=" + std::to_string(index.text.size() + 1));
       },
       SSPTAB, -2,
       [](const std::string &name, const naive::Index &index) {
         return name + ".prj: longest=" + std::to_string(index.text.size() + 1) +
                " exceeds totallength=" + std::to_string(index.text.size());
       }},
      {"separator positions that descend",
       [](const std::string &name, const naive::Index &index) {
         std::vector<Uint> ssp(index.separators);
         // After the swap, the separator of sequence 1 comes before the separator of sequence 0.
         std::swap(ssp[0], ssp[1]);
         naive::writefile(name + ".ssp", ssp.data(), ssp.size());
       },
       SSPTAB, -4,
       [](const std::string &name, const naive::Index &index) {
         return name + ".ssp: separator position " + std::to_string(index.separators[0]) +
                " of sequence 1 is impossible";
       }},
      {"more large lcp values than positions",
       [](const std::string &name, const naive::Index &) {
         rewriteprj(name, "largelcpvalues", "largelcpvalues=2305843009213693952");
       },
       LCPTAB, -2,
       [](const std::string &name, const naive::Index &index) {
         return name + ".prj: largelcpvalues=2305843009213693952 exceeds totallength=" +
                std::to_string(index.text.size());
       }},
      {"prefix length above the maximum",
       [](const std::string &name, const naive::Index &) {
         rewriteprj(name, "prefixlength", "prefixlength=40");
       },
       BCKTAB, -2,
       [](const std::string &, const naive::Index &) {
         // Only the start of the message is compared, because the maximum it names depends on the
         // input size and the alphabet size.
         return std::string("prefix length 40 is too large, maximal prefix length for this "
                            "input size and alphabet size is ");
       }},
      {"missing table that the demand asks for",
       [](const std::string &name, const naive::Index &) {
         unlink((name + ".bwt").c_str());
       },
       BWTTAB, -1,
       [](const std::string &name, const naive::Index &) { return name + ".bwt"; }},
      {"missing tis",
       [](const std::string &name, const naive::Index &) {
         unlink((name + ".tis").c_str());
       },
       TISTAB, -4,
       [](const std::string &name, const naive::Index &) { return name + ".tis"; }},
      {"missing skp",
       [](const std::string &name, const naive::Index &) {
         unlink((name + ".skp").c_str());
       },
       SKPTAB, -18,
       [](const std::string &name, const naive::Index &) { return name + ".skp"; }},
      {"missing alphabet file of an index with buckets",
       [](const std::string &name, const naive::Index &) {
         unlink((name + ".al1").c_str());
       },
       TISTAB, -3,
       [](const std::string &name, const naive::Index &) {
         // An index with a prefix length must have al1 or al2, so the missing al1 refuses even a
         // demand for tis only.
         return "index \"" + name + "\" has prefix length 2 but no alphabet file (al1 or al2)";
       }},
      {"missing project file",
       [](const std::string &name, const naive::Index &) {
         unlink((name + ".prj").c_str());
       },
       TISTAB, -2,
       [](const std::string &name, const naive::Index &) { return name + ".prj"; }},
      {"separator positions outside the text",
       [](const std::string &name, const naive::Index &index) {
         std::vector<Uint> ssp(index.separators);
         // With five sequences there are four separators, so the last one belongs to sequence 3.
         ssp.back() = index.text.size() + 1000;
         naive::writefile(name + ".ssp", ssp.data(), ssp.size());
       },
       TISTAB, -4,
       [](const std::string &name, const naive::Index &index) {
         return name + ".ssp: separator position " + std::to_string(index.text.size() + 1000) +
                " of sequence 3 is impossible";
       }},
      {"description offsets that decrease",
       [](const std::string &name, const naive::Index &) {
         // Reads the first six description offsets. Setting offset 2 to a million makes offset 3
         // smaller, so the description of sequence 2 would end before it starts.
         std::vector<Uint> sds(6);
         FILE *fp = fopen((name + ".sds").c_str(), "rb");
         ASSERT_EQ(fread(sds.data(), sizeof(Uint), 6, fp), 6u);
         fclose(fp);
         sds[2] = 1000000;
         naive::writefile(name + ".sds", sds.data(), sds.size());
       },
       DESTAB, -4,
       [](const std::string &name, const naive::Index &) {
         return name + ".sds: description offsets decrease at sequence 2";
       }},
      {"description table shorter than its last offset",
       [](const std::string &name, const naive::Index &) { truncatefile(name + ".des", 20); },
       DESTAB, -4,
       [](const std::string &name, const naive::Index &index) {
         Uint total = 0;
         // Each description is stored with one newline, hence the +1 per description.
         for (const std::string &d : index.descriptions) total += d.size() + 1;
         return "20 bytes read from " + name + ".des, but " + std::to_string(total) +
                " expected";
       }},
      {"cfr and crf together", [](const std::string &, const naive::Index &) {},
       CFRTAB | CRFTAB, -32,
       [](const std::string &, const naive::Index &) {
         return std::string("cannot map cfrtab and crftab at the same time");
       }},
  };
  expectdamagesrefused(damages);
}

// Overwrites the entry of a table file (entries of sizeof(T) bytes) with value.
template <typename T>
void patchentry(const std::string &path, Uint entry, T value) {
  std::string bytes = naive::readtext(path);
  // The entry must lie wholly inside the file. For example, word 3 of a file of 8-byte words
  // occupies bytes 24 to 31.
  ASSERT_LE((entry + 1) * sizeof(T), bytes.size()) << path;
  memcpy(&bytes[entry * sizeof(T)], &value, sizeof(T));
  naive::writetext(path, bytes);
}

// The rows of the large lcp values of an index, in llv order.
std::vector<Uint> largerows(const naive::Index &index) {
  // The rows are ascending, which is the order of the llv records, so the k-th row belongs to
  // record k.
  std::vector<Uint> rows;
  for (Uint i = 0; i < index.lcp.size(); i++) {
    if (index.lcp[i] >= 255) {
      rows.push_back(i);
    }
  }
  return rows;
}

std::string str(Uint value) { return std::to_string(value); }

// What the suffixes of rows i-1 and i can share.
Uint sharedatmost(const naive::Index &index, Uint i) {
  // The suffix that starts later is the shorter one and limits the sharing: with n = 300 and
  // starts 10 and 40, at most 260 symbols.
  return index.text.size() - std::max(index.suftab[i - 1], index.suftab[i]);
}

// Each damaged value that a search would use as a position, a length or an index is refused
// with a message naming the file, the entry and the value: those of the small tables (llv
// records, ssp) when the table is opened, those of the large ones (suf, lcp, bck, skp) by the
// whole-table check of a search that reads them all.
TEST(IndexOpenDamaged, ImpossibleTableValuesAreRefused) {
  // Record k of llv takes words 2k and 2k+1: first the suffix-array index, then the lcp value.
  constexpr Uint LLVIDX = 0, LLVVALUE = 1;  // the two words of a llv record
  const std::vector<Damage> damages = {
      {"suffix beyond the text",
       [](const std::string &name, const naive::Index &index) {
         patchentry<Uint>(name + ".suf", 3, index.text.size() + 1);
       },
       SUFTAB, 0,
       [](const std::string &name, const naive::Index &index) {
         Uint n = index.text.size();
         return name + ".suf: entry 3 is " + str(n + 1) + ", but suffixes start at positions " +
                "0 to " + str(n);
       }},
      {"suffix beyond the text, checked with the lcp values",
       [](const std::string &name, const naive::Index &index) {
         // The last entry is set to the largest 64-bit number, and the lcp values are demanded
         // along with suf.
         patchentry<Uint>(name + ".suf", index.text.size(), ~(Uint)0);
       },
       SUFTAB | LCPTAB, 0,
       [](const std::string &name, const naive::Index &index) {
         Uint n = index.text.size();
         return name + ".suf: entry " + str(n) + " is 18446744073709551615, but suffixes " +
                "start at positions 0 to " + str(n);
       }},
      {"lcp entry longer than its suffixes",
       [](const std::string &name, const naive::Index &index) {
         // The last row holds the empty suffix: it shares nothing.
         patchentry<Uchar>(name + ".lcp", index.text.size(), 1);
       },
       SUFTAB | LCPTAB, 0,
       [](const std::string &name, const naive::Index &index) {
         Uint n = index.text.size();
         return name + ".lcp: entry " + str(n) + " is 1, but the suffixes at " +
                str(index.suftab[n - 1]) + " and " + str(n) + " share at most 0 symbols";
       }},
      {"large lcp value below 255",
       [](const std::string &name, const naive::Index &) {
         // llv records alone are bounded when lcp is opened, so a value below 255 is refused with
         // -1.
         patchentry<Uint>(name + ".llv", 2 * 0 + LLVVALUE, 254);
       },
       LCPTAB, -1,
       [](const std::string &name, const naive::Index &) {
         return name + ".llv: record 0 holds the lcp value 254, but a large lcp value is at " +
                "least 255";
       }},
      {"large lcp value longer than its suffixes",
       [](const std::string &name, const naive::Index &index) {
         Uint row = largerows(index)[1];
         // One more than the two suffixes can share; this bound needs suf, so the open succeeds
         // and the whole-table check refuses it.
         patchentry<Uint>(name + ".llv", 2 * 1 + LLVVALUE, sharedatmost(index, row) + 1);
       },
       SUFTAB | LCPTAB, 0,
       [](const std::string &name, const naive::Index &index) {
         Uint row = largerows(index)[1];
         return name + ".llv: record 1 holds the lcp value " + str(sharedatmost(index, row) + 1) +
                " of suffix-array index " + str(row) + ", but the suffixes at " +
                str(index.suftab[row - 1]) + " and " + str(index.suftab[row]) +
                " share at most " + str(sharedatmost(index, row)) + " symbols";
       }},
      {"large lcp value of the greatest 64-bit number",
       [](const std::string &name, const naive::Index &) {
         // This value exceeds n-1 whatever the suffixes are, so it is refused at open even though
         // suf is demanded.
         patchentry<Uint>(name + ".llv", 2 * 0 + LLVVALUE, ~(Uint)0);
       },
       SUFTAB | LCPTAB, -1,
       [](const std::string &name, const naive::Index &index) {
         return name + ".llv: record 0 holds the lcp value 18446744073709551615, but no two " +
                "suffixes share more than " + str(index.text.size() - 1) + " symbols";
       }},
      {"large lcp value of the total length, without the suffix array",
       [](const std::string &name, const naive::Index &index) {
         patchentry<Uint>(name + ".llv", 2 * 0 + LLVVALUE, index.text.size());
       },
       LCPTAB, -1,
       [](const std::string &name, const naive::Index &index) {
         Uint n = index.text.size();
         return name + ".llv: record 0 holds the lcp value " + str(n) + ", but no two " +
                "suffixes share more than " + str(n - 1) + " symbols";
       }},
      {"large lcp values out of order",
       [](const std::string &name, const naive::Index &index) {
         std::vector<Uint> rows = largerows(index);
         // After the row numbers of records 0 and 1 are exchanged, record 1 names a smaller row
         // than record 0.
         patchentry<Uint>(name + ".llv", 2 * 0 + LLVIDX, rows[1]);
         patchentry<Uint>(name + ".llv", 2 * 1 + LLVIDX, rows[0]);
       },
       LCPTAB, -1,
       [](const std::string &name, const naive::Index &index) {
         return name + ".llv: record 1 is for suffix-array index " + str(largerows(index)[0]) +
                ", but the records are for ascending indexes 1 to " + str(index.text.size());
       }},
      {"large lcp value for an lcp entry below 255",
       [](const std::string &name, const naive::Index &index) {
         Uint last = largerows(index).size() - 1;
         // The last record is moved to row n, whose lcp byte is 0; only the whole-table check
         // compares the records with the lcp bytes.
         patchentry<Uint>(name + ".llv", 2 * last + LLVIDX, index.text.size());
       },
       LCPTAB, 0,
       [](const std::string &name, const naive::Index &index) {
         return name + ".llv: record " + str(largerows(index).size() - 1) +
                " is for suffix-array index " + str(index.text.size()) + ", whose entry in " +
                name + ".lcp is 0, not 255";
       }},
      {"lcp entry 255 without a large value",
       [](const std::string &name, const naive::Index &index) {
         // Row n gets byte 255, so lcp has one more 255 than llv has records.
         patchentry<Uchar>(name + ".lcp", index.text.size(), 255);
       },
       LCPTAB, 0,
       [](const std::string &name, const naive::Index &index) {
         Uint large = largerows(index).size();
         return name + ".lcp has " + str(large + 1) + " entries 255, but " + name +
                ".llv holds " + str(large) + " large lcp values";
       }},
      {"large lcp values in a project file that counts none",
       [](const std::string &name, const naive::Index &) {
         // The llv file remains, so its 16 bytes per record clash with the zero records that the
         // project file counts.
         rewriteprj(name, "largelcpvalues", "largelcpvalues=0");
       },
       LCPTAB, -1,
       [](const std::string &name, const naive::Index &index) {
         return str(16 * largerows(index).size()) + " bytes read from " + name +
                ".llv, but 0 expected";
       }},
      {"lcp entries 255 in an index that counts no large value",
       [](const std::string &name, const naive::Index &) {
         rewriteprj(name, "largelcpvalues", "largelcpvalues=0");
         // Removing llv as well lets the index open, and the whole-table check then finds the 255
         // bytes with no records behind them.
         unlink((name + ".llv").c_str());
       },
       SUFTAB | LCPTAB, 0,
       [](const std::string &name, const naive::Index &index) {
         return name + ".lcp has " + str(largerows(index).size()) + " entries 255, but " + name +
                ".llv holds 0 large lcp values";
       }},
      {"bucket ending beyond the text",
       [](const std::string &name, const naive::Index &index) {
         // Bucket b takes words 2b (first) and 2b+1 (regularend); here bucket 5 ends at n+1.
         patchentry<Uint>(name + ".bck", 2 * 5 + 1, index.text.size() + 1);
       },
       BCKTAB, 0,
       [](const std::string &name, const naive::Index &index) {
         return name + ".bck: bucket 5 has first=" + str(index.bckfirst[5]) +
                " and regularend=" + str(index.text.size() + 1) +
                ", but the boundaries ascend from " + str(index.bckregularend[4]) +
                " to at most " + str(index.text.size());
       }},
      {"bucket starting before the end of the one before",
       [](const std::string &name, const naive::Index &) {
         // Bucket 15 now starts at 0, before the end of bucket 14.
         patchentry<Uint>(name + ".bck", 2 * 15, 0);
       },
       BCKTAB, 0,
       [](const std::string &name, const naive::Index &index) {
         return name + ".bck: bucket 15 has first=0 and regularend=" +
                str(index.bckregularend[15]) + ", but the boundaries ascend from " +
                str(index.bckregularend[14]) + " to at most " + str(index.text.size());
       }},
      {"skip target before its row",
       [](const std::string &name, const naive::Index &) {
         // Entry 5 points back to row 4.
         patchentry<Uint>(name + ".skp", 5, 4);
       },
       SKPTAB, 0,
       [](const std::string &name, const naive::Index &index) {
         return name + ".skp: entry 5 is 4, but a skip target lies from its own row to " +
                str(index.text.size());
       }},
      {"skip target beyond the last row",
       [](const std::string &name, const naive::Index &index) {
         patchentry<Uint>(name + ".skp", 0, index.text.size() + 1);
       },
       SKPTAB, 0,
       [](const std::string &name, const naive::Index &index) {
         Uint n = index.text.size();
         return name + ".skp: entry 0 is " + str(n + 1) +
                ", but a skip target lies from its own row to " + str(n);
       }},
      {"separator position on a symbol of the text",
       [](const std::string &name, const naive::Index &index) {
         // The first separator is moved one place left, onto a symbol of sequence 0.
         patchentry<Uint>(name + ".ssp", 0, index.separators[0] - 1);
       },
       TISTAB, -4,
       [](const std::string &name, const naive::Index &index) {
         return name + ".ssp: separator position " + str(index.separators[0] - 1) +
                " of sequence 0 is impossible";
       }},
  };
  expectdamagesrefused(damages);
}

// The readers of values where a search uses them: an undamaged index gives its values; an
// impossible value throws Tabledamage with the message naming the file, the entry and the value.
TEST(IndexOpenDamaged, ReadersBoundEachValueWhereItIsUsed) {
  constexpr Uint LLVVALUE = 1;
  naive::Scratchdir scratch;
  std::string name = scratch.path + "/idx";
  std::mt19937_64 rng(5);
  naive::Index index = naive::randomindex(rng, 5, 60, true);
  naive::build(&index, 2);
  const Uint n = index.text.size();
  const Uint largerow = largerows(index)[1];
  // Each reading either reads an undamaged value and compares it, or damages one entry and expects
  // the reader to throw.
  struct Reading {
    const char *label;
    std::function<void(const std::string &)> damage;  // nullptr: undamaged
    std::function<Uint(Virtualtree *)> read;
    Uint value;           // the value read when it is possible
    std::string message;  // the message of an impossible one ("" when possible)
  };
  const std::vector<Reading> readings = {
      {"suffix", nullptr, [](Virtualtree *vt) { return suffixat(vt, 3); },
       index.suftab[3], ""},
      {"suffix beyond the text",
       [&](const std::string &idx) { patchentry<Uint>(idx + ".suf", 3, n + 1); },
       [](Virtualtree *vt) { return suffixat(vt, 3); }, 0,
       name + ".suf: entry 3 is " + str(n + 1) + ", but suffixes start at positions 0 to " +
           str(n)},
      {"lcp value", nullptr, [&](Virtualtree *vt) { return lcpvalueat(vt, largerow); },
       index.lcp[largerow], ""},
      {"lcp byte longer than its suffixes",
       [&](const std::string &idx) { patchentry<Uchar>(idx + ".lcp", n, 1); },
       [&](Virtualtree *vt) { return lcpbyteat(vt, n); }, 0,
       name + ".lcp: entry " + str(n) + " is 1, but the suffixes at " + str(index.suftab[n - 1]) +
           " and " + str(n) + " share at most 0 symbols"},
      {"lcp byte 255 of suffixes that cannot share 255 symbols",
       [&](const std::string &idx) { patchentry<Uchar>(idx + ".lcp", n, 255); },
       [&](Virtualtree *vt) { return lcpbyteat(vt, n); }, 0,
       name + ".lcp: entry " + str(n) + " is 255, but the suffixes at " +
           str(index.suftab[n - 1]) + " and " + str(n) + " share at most 0 symbols"},
      {"large lcp value longer than its suffixes",
       [&](const std::string &idx) {
         patchentry<Uint>(idx + ".llv", 2 * 1 + LLVVALUE, sharedatmost(index, largerow) + 1);
       },
       [&](Virtualtree *vt) { return lcpvalueat(vt, largerow); }, 0,
       name + ".llv: record 1 holds the lcp value " + str(sharedatmost(index, largerow) + 1) +
           " of suffix-array index " + str(largerow) + ", but the suffixes at " +
           str(index.suftab[largerow - 1]) + " and " + str(index.suftab[largerow]) +
           " share at most " + str(sharedatmost(index, largerow)) + " symbols"},
      {"lcp byte 255 without its large value",
       [&](const std::string &idx) {
         // With the word offset 2k+0, the last record's row index becomes n, so the last row with
         // byte 255 has no record.
         patchentry<Uint>(idx + ".llv", 2 * (largerows(index).size() - 1), n);
       },
       [&](Virtualtree *vt) { return lcpvalueat(vt, largerows(index).back()); }, 0,
       name + ".lcp: entry " + str(largerows(index).back()) + " is 255, but " + name +
           ".llv has no record of it"},
      {"bucket", nullptr, [](Virtualtree *vt) { return bucketat(vt, 5).regularend; },
       index.bckregularend[5], ""},
      {"bucket ending beyond the text",
       [&](const std::string &idx) { patchentry<Uint>(idx + ".bck", 2 * 5 + 1, n + 1); },
       [](Virtualtree *vt) { return bucketat(vt, 5).first; }, 0,
       name + ".bck: bucket 5 has first=" + str(index.bckfirst[5]) + " and regularend=" +
           str(n + 1) + ", but a bucket holds the rows from first to regularend-1 with first " +
           "<= regularend <= " + str(n)},
  };
  for (const Reading &reading : readings) {
    SCOPED_TRACE(reading.label);
    // The index is written again for every reading, so each reading damages an otherwise intact
    // copy.
    naive::writeindex(index, name);
    if (reading.damage) {
      reading.damage(name);
    }
    Virtualtree vt;
    initvirtualtree(&vt);
    // Mapping succeeds despite the damage to suf, lcp, llv or bck, because these readers check
    // each value when it is read.
    ASSERT_EQ(mapvirtualtree(&vt, name.c_str(), TISTAB | SUFTAB | LCPTAB | BCKTAB | SKPTAB), 0)
        << errormessage();
    if (!reading.message.empty()) {
      EXPECT_THROW(reading.read(&vt), Tabledamage);
      EXPECT_EQ(errormessage(), reading.message);
    } else {
      EXPECT_EQ(reading.read(&vt), reading.value);
    }
    ASSERT_EQ(freevirtualtree(&vt), 0);
    expectallreleased();
  }
}

TEST(IndexOpenDamaged, IndexNameLengthLimit) {
  Virtualtree vt;
  initvirtualtree(&vt);
  // A name of TOLVEXPATHMAX characters is refused with -1 before any file is looked at.
  std::string toolong(TOLVEXPATHMAX, 'x');
  EXPECT_EQ(mapvirtualtree(&vt, toolong.c_str(), TISTAB), -1);
  EXPECT_EQ(errormessage().substr(0, 12), "indexname \"x");
  EXPECT_NE(errormessage().find("\" too long"), std::string::npos);
  ASSERT_EQ(freevirtualtree(&vt), 0);
  // Names longer than 260 characters open.
  naive::Scratchdir scratch;
  std::string directory = scratch.path + "/" + std::string(200, 'd');
  // The 200-character directory must exist before writeindex can place the index inside it.
  ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
  std::string name = directory + "/" + std::string(100, 'i');
  naive::Index index;
  index.sequences = {"acgt", "gg"};
  index.descriptions = {"a", "b"};
  naive::build(&index);
  naive::writeindex(index, name);
  EXPECT_EQ(mapvirtualtree(&vt, name.c_str(), TISTAB | SUFTAB), 0) << errormessage();
  ASSERT_EQ(freevirtualtree(&vt), 0);
  expectallreleased();
}

TEST(IndexOpenDamaged, ShowTimeSpaceMustBeOnOrOff) {
  naive::Scratchdir scratch;
  std::string name = scratch.path + "/idx";
  naive::Index index;
  index.sequences = {"acgt", "gg"};
  index.descriptions = {"a", "b"};
  naive::build(&index);
  naive::writeindex(index, name);
  Virtualtree vt;
  initvirtualtree(&vt);
  // Any value other than "on" or "off" refuses the open with -33.
  setenv("TOLVEXSHOWTIMESPACE", "yes", 1);
  EXPECT_EQ(mapvirtualtree(&vt, name.c_str(), SUFTAB), -33);
  EXPECT_EQ(errormessage(), "environment variable TOLVEXSHOWTIMESPACE must set \"on\" or \"off\"");
  ASSERT_EQ(freevirtualtree(&vt), 0);
  setenv("TOLVEXSHOWTIMESPACE", "on", 1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(mapvirtualtree(&vt, name.c_str(), SUFTAB | TISTAB), 0);
  fflush(stdout);
  // tis (7 bytes), ssp (8 bytes) and suf (64 bytes).
  char expected[64];
  snprintf(expected, sizeof expected, "# mapped index of size %.2f\n", 79.0 / 1048575.0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
  // Unsetting the variable keeps the size line out of later tests.
  unsetenv("TOLVEXSHOWTIMESPACE");
  ASSERT_EQ(freevirtualtree(&vt), 0);
  expectallreleased();
}

TEST(IndexOpenSixframe, NameMustEndInSixframeSuffix) {
  Virtualtree vt;
  initvirtualtree(&vt);
  // These names either lack ".6fr" at the end or have nothing before it.
  for (const char *bad : {"x6fr", ".6fr", "abc.6f", "idx"}) {
    EXPECT_EQ(mapsixframeindex(&vt, bad, false, nullptr), -1) << bad;
    EXPECT_EQ(errormessage(),
              std::string("indexname \"") + bad + "\" does not have suffix \".6fr\"");
  }
  naive::Scratchdir scratch;
  std::string name = scratch.path + "/dna";
  naive::Index index;
  index.sequences = {"acgtacgt", "ggcc"};
  index.descriptions = {"a", "b"};
  naive::build(&index);
  naive::writeindex(index, name);
  // The name with ".6fr" opens the index written under name and maps tis, ois and des.
  EXPECT_EQ(mapsixframeindex(&vt, (name + ".6fr").c_str(), true, nullptr), 0) << errormessage();
  EXPECT_EQ(vt.mappedbits, TISTAB | OISTAB | DESTAB);
  ASSERT_EQ(freevirtualtree(&vt), 0);
  // A six-frame name whose index does not exist gives -4.
  EXPECT_EQ(mapsixframeindex(&vt, (scratch.path + "/none.6fr").c_str(), false, nullptr), -4);
  ASSERT_EQ(freevirtualtree(&vt), 0);
  EXPECT_EQ(checkframemultiple(0), 0);
  EXPECT_EQ(checkframemultiple(9), 0);
  EXPECT_EQ(checkframemultiple(10), -1);
  EXPECT_EQ(errormessage(), "argument to option -s must be multiple of 3");
  expectallreleased();
}

TEST(IndexOpenSixframe, IndexSuffixCheck) {
  EXPECT_EQ(checkindexsuffix("abc.6fr", ".6fr"), 0);
  // A name that is only the suffix is refused, because nothing precedes the suffix.
  EXPECT_EQ(checkindexsuffix(".6fr", ".6fr"), -1);
  EXPECT_EQ(checkindexsuffix("abc6fr", ".6fr"), -1);
  EXPECT_EQ(errormessage(), "indexname \"abc6fr\" does not have suffix \".6fr\"");
}

}  // namespace

namespace {

TEST_F(IndexOpen, MapAllTablesFoundInTheDirectory) {
  Virtualtree vt;
  initvirtualtree(&vt);
  testing::internal::CaptureStdout();
  // Every table file found next to the index is mapped, and each is announced on stdout. The
  // builder writes no cld file, so cld never appears in the output.
  ASSERT_EQ(mapallvirtualtables(&vt, name.c_str()), 0) << errormessage();
  fflush(stdout);
  std::string out = testing::internal::GetCapturedStdout();
  Uint expected = TISTAB | OISTAB | DESTAB | SSPTAB | BWTTAB | SUFTAB | LCPTAB | BCKTAB |
                  STI1TAB | SKPTAB;
  EXPECT_EQ(vt.mappedbits, expected);
  EXPECT_NE(out.find("# found table " + name + ".tis\n"), std::string::npos);
  EXPECT_NE(out.find("# found table " + name + ".skp\n"), std::string::npos);
  EXPECT_NE(out.find("# demand includes sti1tab\n"), std::string::npos);
  EXPECT_EQ(out.find("cld"), std::string::npos);
  EXPECT_EQ(pumpthroughcache(&vt, SUFTAB | LCPTAB | BWTTAB), 0);
  // Bit 63 lies above all table bits, so it counts as no table at all.
  EXPECT_EQ(pumpthroughcache(&vt, (Uint)1 << 63), -1);
  EXPECT_EQ(errormessage(), "pumpthroughcache requires to specify at least one table");
  ASSERT_EQ(freevirtualtree(&vt), 0);
  // mapoistab maps the ois file alone, and the caller releases the mapping with DELETEMEMORYMAP.
  // For a name with no index, it returns null.
  Uchar *ois = mapoistab(name.c_str());
  ASSERT_NE(ois, nullptr);
  EXPECT_EQ(0, memcmp(ois, index.original.data(), index.original.size()));
  ASSERT_EQ(DELETEMEMORYMAP(ois), 0);
  EXPECT_EQ(mapoistab((name + "x").c_str()), nullptr);
  expectallreleased();
}

TEST_F(IndexOpen, ReleaseAndReopenTheSameRecord) {
  Virtualtree vt;
  initvirtualtree(&vt);
  for (int round = 0; round < 3; round++) {
    ASSERT_EQ(mapvirtualtree(&vt, name.c_str(), TISTAB | DESTAB | LCPTAB), 0) << errormessage();
    // freevirtualtables releases the tables and clears mappedbits and the lcp and llv pointers, so
    // the same record can be opened again in the next round.
    ASSERT_EQ(freevirtualtables(&vt), 0);
    EXPECT_EQ(vt.mappedbits, 0u);
    EXPECT_EQ(vt.lcptab, nullptr);
    EXPECT_EQ(vt.llvtab, nullptr);
    ASSERT_EQ(freevirtualtree(&vt), 0);
  }
  expectallreleased();
}

}  // namespace
