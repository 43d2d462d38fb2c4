// Index construction on real sequence files (FASTA, GenBank, EMBL, gzip): the suffix array and
// the lcp table are verified in linear time, and the bucket sort with multikey quicksort and the
// linear-time sort write identical files.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "buildindex.h"
#include "index_build_testutil.h"
#include "sequences_testutil.h"

namespace {

using seqtest::datafile;

// The first bytes of a gzip file, cut after the last complete line.
Bytes gzipprefix(const std::string &path, Uint maxbytes) {
  // Returns an empty Bytes, after a failed expectation, when the file cannot be opened, so the
  // caller then writes an empty input file.
  gzFile in = gzopen(path.c_str(), "rb");
  EXPECT_NE(in, nullptr) << path;
  if (in == nullptr) {
    return "";
  }
  Bytes content(maxbytes, '\0');
  const int got = gzread(in, content.data(), (unsigned)maxbytes);
  gzclose(in);
  // gzread returns -1 on a read error and fewer bytes than asked at the end of the data, so the
  // buffer is cut to what was actually read, or to nothing.
  content.resize(got > 0 ? (Uint)got : 0);
  const size_t lastnewline = content.rfind('\n');
  // With no newline in the bytes read, the result is empty; otherwise a trailing partial line is
  // dropped so no Fasta line is split.
  content.resize(lastnewline == std::string::npos ? 0 : lastnewline + 1);
  return content;
}

// The comparison value of position x: a code inside the text is itself, unless special is set and
// the code is 254 or 255. The end and those special codes become x + 256, so each is unique and
// above every regular code. For a text of 10 codes, position 10 gives 266.
Uint symbol(const Bytes &codes, Uint x, bool special) {
  if (x < codes.size() && (!special || (Uchar)codes[x] <= 253)) {
    return (Uchar)codes[x];
  }
  return x + 256;
}

// Verifies suf (a permutation of 0..n, neighbours in order via the inverse suffix array) and
// the lcp table with its large values (Kasai's algorithm), all in linear time. The loops test
// plainly and report the first fault only, so that they stay fast in unoptimised builds.
void verifyindex(const std::string &indexname, bool special) {
  const Bytes codes = readfile(indexname + ".tis");
  const Uint n = codes.size();
  const std::vector<Uint> suf = readtable<Uint>(indexname + ".suf");
  ASSERT_EQ(suf.size(), n + 1);
  ASSERT_EQ(suf[n], n);
  // n + 1 marks a rank not yet set. A second suffix landing on a set entry means suf holds a
  // duplicate.
  std::vector<Uint> rank(n + 2, n + 1);
  for (Uint i = 0; i <= n; i++) {
    if (suf[i] > n || rank[suf[i]] != n + 1) {
      FAIL() << "suf is no permutation at entry " << i;
    }
    rank[suf[i]] = i;
  }
  for (Uint i = 1; i <= n; i++) {
    const Uint p = suf[i - 1], q = suf[i];
    const Uint a = symbol(codes, p, special), b = symbol(codes, q, special);
    // Neighbours are in order when the first symbol is smaller, or equal and suffix p+1 ranks
    // before q+1. Equal values can only be regular codes, because special positions are unique, so
    // p+1 and q+1 stay within 0..n.
    if (a > b || (a == b && rank[p + 1] > rank[q + 1])) {
      FAIL() << "suffixes " << p << " and " << q << " out of order";
    }
  }
  const Bytes lcpbytes = readfile(indexname + ".lcp");
  const std::vector<Largelcpvalue> llv = readtable<Largelcpvalue>(indexname + ".llv");
  ASSERT_EQ(lcpbytes.size(), n + 1);
  std::vector<Uint> lcp(n + 1);
  Uint next = 0;
  // A byte of 255 escapes to the next llv entry. Those entries are consumed in table order, must
  // name this index and must hold a value of at least 255.
  for (Uint i = 0; i <= n; i++) {
    lcp[i] = (Uchar)lcpbytes[i];
    if (lcp[i] == 255) {
      if (next >= llv.size() || llv[next].idx != i || llv[next].value < 255) {
        FAIL() << "no large lcp value for entry " << i;
      }
      lcp[i] = llv[next++].value;
    }
  }
  // Every large value must have been used by some escaped entry.
  ASSERT_EQ(next, llv.size());
  ASSERT_EQ(lcp[0], 0u);
  // Kasai's scan over text positions: the lcp of p with its predecessor is at least h - 1 from the
  // previous position, so h only shrinks by one per step and the total work stays linear.
  Uint h = 0;
  for (Uint p = 0; p <= n; p++) {
    const Uint r = rank[p];
    if (r == 0) {
      h = 0;
      continue;
    }
    const Uint q = suf[r - 1];
    // The loop always stops, because at the end or a special position the value x + 256 differs
    // from any value at another position.
    while (symbol(codes, p + h, special) == symbol(codes, q + h, special)) {
      h++;
    }
    if (lcp[r] != h) {
      FAIL() << "lcp entry " << r << " is " << lcp[r] << ", expected " << h;
    }
    if (h > 0) {
      h--;
    }
  }
}

// The index files on which the two builds must agree. A file neither build writes reads as empty
// on both sides.
const char *const alltables[] = {"tis", "ois", "des", "sds", "ssp", "bwt", "suf", "lcp",
                                 "llv", "bck", "sti1", "skp", "al1", "prj"};

using Buildrealdata = Scratchdirtest;

TEST_F(Buildrealdata, EcoliPrefixBothSortsAndLinearCheck) {
  const std::string input = dir + "/ecoli.fna";
  writefile(input, gzipprefix(datafile("dna/Ecoli536_NC_008253_first400k.fna.gz"), 400000));
  // Both sorts build from the same input. Only the linear build is verified directly, and the byte
  // comparison then covers the bucket build too.
  for (bool bucketsort : {true, false}) {
    const std::string name = dir + (bucketsort ? "/bucket" : "/lin");
    ASSERT_EQ(runbuild({"-db", input, "-dna", "-pl", "-allout", "-indexname", name}, bucketsort),
              0)
        << errormessagebuffer();
  }
  verifyindex(dir + "/lin", true);
  for (const char *suffix : alltables) {
    const std::string a = dir + "/bucket." + suffix, b = dir + "/lin." + suffix;
    // readfile yields an empty string for a missing file, so existence is compared separately to
    // catch a file written by one build only.
    EXPECT_EQ(access(a.c_str(), F_OK), access(b.c_str(), F_OK)) << suffix;
    EXPECT_TRUE(readfile(a) == readfile(b)) << suffix;
  }
}

TEST_F(Buildrealdata, WholeEcoliGenomeLinearCheck) {
  GENOMEDATA_OR_SKIP(genomes, "dna/Ecoli536_NC_008253.fna.gz");
  const std::string name = dir + "/ecoli";
  // Only the tables verifyindex needs, with no prefix length, so no bucket table.
  ASSERT_EQ(runbuild({"-db", genomes + "/dna/Ecoli536_NC_008253.fna.gz", "-dna", "-suf", "-lcp",
                      "-tis", "-indexname", name},
                     false),
            0)
      << errormessagebuffer();
  verifyindex(name, true);
  const Bytes prj = readfile(name + ".prj");
  EXPECT_NE(prj.find("totallength=4938920\n"), std::string::npos);
  EXPECT_NE(prj.find("prefixlength=0\n"), std::string::npos);
}

TEST_F(Buildrealdata, GenbankEmblAndProteinFiles) {
  struct Realcase {
    std::string file;
    std::string alphabet;
    Uint totallength;
  };
  // A totallength of 0 skips the length check for that file.
  const Realcase cases[] = {
      {datafile("genbank/Athaliana_chloroplast_NC_000932.gb.gz"), "-dna", 154478},
      {datafile("genbank/NC_005816.gb.gz"), "-dna", 9609},
      {datafile("embl/U87107.embl.gz"), "-dna", 8840},
      {datafile("embl/SC10H5.embl.gz"), "-dna", 4870},
      {datafile("protein/uniprot_500_mmseqs2QUERY_first200.fa.gz"), "-protein", 0},
  };
  for (const Realcase &c : cases) {
    SCOPED_TRACE(c.file);
    for (bool bucketsort : {true, false}) {
      const std::string name = dir + (bucketsort ? "/bucket" : "/lin");
      ASSERT_EQ(runbuild({"-db", c.file, c.alphabet, "-pl", "-allout", "-indexname", name},
                         bucketsort),
                0)
          << errormessagebuffer();
    }
    verifyindex(dir + "/lin", true);
    for (const char *suffix : alltables) {
      EXPECT_TRUE(readfile(dir + "/bucket." + suffix) == readfile(dir + "/lin." + suffix))
          << suffix;
    }
    if (c.totallength > 0) {
      EXPECT_NE(readfile(dir + "/lin.prj").find("totallength=" + std::to_string(c.totallength) +
                                                "\n"),
                std::string::npos);
    }
  }
}

TEST_F(Buildrealdata, SeveralFilesPlainAndGzip) {
  // A plain prefix of S. aureus given twice (every suffix of the first copy has a long lcp
  // with its twin), then with a gzip copy of another prefix.
  const std::string plain = dir + "/saureus.fa";
  writefile(plain, gzipprefix(datafile("dna/Saureus_4strains_first8k.fa"), 8000));
  const std::string gz = dir + "/ecoli.fna.gz";
  gzFile out = gzopen(gz.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  const Bytes ecoli = gzipprefix(datafile("dna/Ecoli536_NC_008253_first400k.fna.gz"), 20000);
  ASSERT_EQ(gzwrite(out, ecoli.data(), (unsigned)ecoli.size()), (int)ecoli.size());
  gzclose(out);
  for (bool bucketsort : {true, false}) {
    const std::string name = dir + (bucketsort ? "/bucket" : "/lin");
    // The plain file is listed twice, so every suffix of the first copy has its twin in the second
    // copy.
    ASSERT_EQ(runbuild({"-db", plain, plain, "-dna", "-pl", "3", "-allout",
                        "-indexname", name},
                       bucketsort),
              0)
        << errormessagebuffer();
  }
  verifyindex(dir + "/lin", true);
  for (const char *suffix : alltables) {
    EXPECT_TRUE(readfile(dir + "/bucket." + suffix) == readfile(dir + "/lin." + suffix)) << suffix;
  }
  const Bytes prj = readfile(dir + "/lin.prj");
  // The prj text must begin with the first input's dbfile line.
  EXPECT_EQ(prj.find("dbfile=" + plain), 0u);
  // Plain and gzip input in one build, checked with the linear sort only.
  ASSERT_EQ(runbuild({"-db", plain, gz, "-dna", "-suf", "-lcp", "-tis", "-indexname",
                      dir + "/mixed"},
                     false),
            0)
      << errormessagebuffer();
  verifyindex(dir + "/mixed", true);
}

TEST_F(Buildrealdata, SixFrameIndexOfGenbankFile) {
  // The frame program writes its index under name + ".6fr", with a stdout redirect that keeps the
  // test output quiet.
  const std::string name = dir + "/frames";
  const std::string command = std::string(TOLVEX_BIN_DIR) + "/tolvexframes -db " +
                              datafile("genbank/NC_005816.gb.gz") + " -indexname " + name + " > /dev/null";
  ASSERT_EQ(system(command.c_str()), 0);
  verifyindex(name + ".6fr", true);
  const Bytes prj = readfile(name + ".6fr.prj");
  EXPECT_NE(prj.find("specialindex=1\n"), std::string::npos);
  // Six frames of one sequence of 9609 bases: 2(9609-2) letters and 5 separators.
  EXPECT_NE(prj.find("totallength=19219\n"), std::string::npos);
  EXPECT_NE(prj.find("numofsequences=6\n"), std::string::npos);
  // The index under the plain name holds one code per base of the 9609-base sequence.
  EXPECT_EQ(readfile(name + ".tis").size(), 9609u);
}

}  // namespace
