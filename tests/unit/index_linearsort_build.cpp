// Index builds with the linear-time suffix sort against builds with the bucket sort and
// multikey quicksort: every file of the index must be byte-identical.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "buildindex.h"
#include "index_build_testutil.h"
#include "sequences_testutil.h"
#include "virtualtree.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh directory under /tmp, which TearDown removes with everything in it.
class Buildcompare : public ::testing::Test {
 protected:
  void SetUp() override
  {
    char templ[] = "/tmp/tolvexlinearXXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir = templ;
  }
  void TearDown() override { fs::remove_all(dir); }

  // Writes content under the scratch directory and returns the full path, for use as a -db
  // argument.
  std::string writefile(const std::string &name, const std::string &content)
  {
    const std::string path = dir + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out << content;
    return path;
  }

  // Builds the index "name" with the given options (before -indexname); true on success.
  bool build(const std::vector<std::string> &options, const std::string &name, bool usebucketsort)
  {
    // The argument words live in words, and argv points into them, so words must outlive the
    // buildindex call.
    std::vector<std::string> words = {"tolvexbuild"};
    words.insert(words.end(), options.begin(), options.end());
    words.push_back("-indexname");
    words.push_back(dir + "/" + name);
    std::vector<const char *> argv;
    for (const auto &w : words) {
      argv.push_back(w.c_str());
    }
    Virtualtree virtualtree;
    initvirtualtree(&virtualtree);
    // Unlike runbuild, stdout is not silenced here. Failures are recorded as expectations, so the
    // tree is still freed and the built indexes placed even when the build fails.
    const int retcode =
        buildindex((int)argv.size(), argv.data(), 1, &virtualtree, true, nullptr, usebucketsort);
    EXPECT_EQ(retcode, 0) << errormessagebuffer();
    EXPECT_EQ(freevirtualtree(&virtualtree), 0);
    // The index files appear under their names only after this placing step; compare reads them
    // afterwards.
    EXPECT_EQ(placebuiltindexes(), 0) << errormessagebuffer();
    return retcode == 0;
  }

  // Builds with both sorts and compares the sets of files and their bytes.
  void compare(const std::vector<std::string> &options, const std::string &what)
  {
    SCOPED_TRACE(what);
    // The linear build runs first, then the bucket build, both into the same directory under the
    // names lin and bucket.
    ASSERT_TRUE(build(options, "lin", false));
    ASSERT_TRUE(build(options, "bucket", true));
    Uint compared = 0;
    // Every bucket.X file must have a lin.X twin with identical bytes; substr(7) strips "bucket.".
    for (const auto &entry : fs::directory_iterator(dir)) {
      const std::string file = entry.path().filename().string();
      if (file.rfind("bucket.", 0) == 0) {
        const fs::path other = fs::path(dir) / ("lin." + file.substr(7));
        ASSERT_TRUE(fs::exists(other)) << "missing " << other;
        ASSERT_TRUE(readfile(entry.path().string()) == readfile(other.string())) << "file " << file << " differs";
        compared++;
      }
    }
    // The reverse check catches a file the linear build writes and the bucket build does not.
    for (const auto &entry : fs::directory_iterator(dir)) {
      const std::string file = entry.path().filename().string();
      if (file.rfind("lin.", 0) == 0) {
        ASSERT_TRUE(fs::exists(fs::path(dir) / ("bucket." + file.substr(4)))) << "extra " << file;
      }
    }
    // At least one file must have been compared, so a build that wrote nothing cannot pass.
    ASSERT_GT(compared, 0u);
    // Both builds' files are removed so the next compare in the same test, which reuses the names,
    // scans no stale files.
    for (const auto &entry : fs::directory_iterator(dir)) {
      const std::string file = entry.path().filename().string();
      if (file.rfind("lin.", 0) == 0 || file.rfind("bucket.", 0) == 0) {
        fs::remove(entry.path());
      }
    }
  }

  std::string dir;
};

std::string randomsequence(std::mt19937 &gen, Uint length, const std::string &letters,
                           const std::string &wildcards, double wildcardrate)
{
  std::uniform_int_distribution<Uint> letter(0, letters.size() - 1);
  // With no wildcards the range would underflow at size - 1, so it collapses to 0 and is never
  // drawn from.
  std::uniform_int_distribution<Uint> wildcard(0, wildcards.empty() ? 0 : wildcards.size() - 1);
  std::uniform_real_distribution<double> coin(0.0, 1.0);
  std::string s;
  for (Uint i = 0; i < length; i++) {
    // Each position becomes a random wildcard with probability wildcardrate, else a random letter.
    s += !wildcards.empty() && coin(gen) < wildcardrate ? wildcards[wildcard(gen)]
                                                        : letters[letter(gen)];
  }
  return s;
}

std::string fasta(const std::vector<std::string> &sequences)
{
  // The headers are seq0, seq1, ..., with at most 60 symbols per line.
  return fastatext(sequences, "seq", 60);
}

// Without a prefix length there is no bucket table (and no sti1, which needs it).
std::vector<std::string> withtables(std::vector<std::string> options, bool prefixlength)
{
  const std::vector<std::string> tables =
      prefixlength ? std::vector<std::string>{"-allout"}
                   : std::vector<std::string>{"-tis", "-ois", "-suf", "-lcp", "-bwt", "-skp"};
  options.insert(options.end(), tables.begin(), tables.end());
  return options;
}

TEST_F(Buildcompare, DnaWithWildcardsAndManySequences)
{
  std::mt19937 gen(1);
  std::uniform_int_distribution<Uint> numofseqs(1, 12), length(1, 400);
  for (int round = 0; round < 8; round++) {
    std::vector<std::string> sequences;
    const Uint k = numofseqs(gen);
    for (Uint i = 0; i < k; i++) {
      // The wildcard rate cycles through 0, 0.03, 0.06 and 0.09 as round runs 0..7.
      sequences.push_back(randomsequence(gen, length(gen), "acgt", "nNryk", 0.03 * (round % 4)));
    }
    const std::string file = writefile("dna.fna", fasta(sequences));
    compare(withtables({"-db", file, "-dna"}, false), "dna without prefix length");
    compare(withtables({"-db", file, "-dna", "-pl"}, true), "dna with automatic prefix length");
    // The total length counts one separator between neighbouring sequences: three sequences of
    // 100, 200 and 50 give 2 + 350 = 352.
    Uint totallength = k - 1;
    for (const auto &sequence : sequences) {
      totallength += sequence.size();
    }
    // Covers every prefix length from 1 up to the bound maximalprefixlength gives for 4 symbols
    // and this total length.
    for (Uint pl = 1; pl <= maximalprefixlength(4, totallength); pl++) {
      compare(withtables({"-db", file, "-dna", "-pl", std::to_string(pl)}, true),
              "dna with every prefix length: " + std::to_string(pl));
    }
  }
}

TEST_F(Buildcompare, ProteinAndSymbolMap)
{
  std::mt19937 gen(2);
  std::vector<std::string> sequences;
  for (int i = 0; i < 6; i++) {
    sequences.push_back(randomsequence(gen, 150 + 50 * i, "LVIFKREDAGSTNQYWPHMC", "XBZ", 0.02));
  }
  const std::string protein = writefile("protein.fa", fasta(sequences));
  compare(withtables({"-db", protein, "-protein"}, false), "protein");
  compare(withtables({"-db", protein, "-protein", "-pl", "2"}, true),
          "protein with prefix length 2");
  // A symbol map of two classes and a wildcard line: long repeats under a small alphabet.
  const std::string smap = writefile("binary.smap", "aAcC\ngGtT\nnN\n");
  std::vector<std::string> dna;
  for (int i = 0; i < 5; i++) {
    dna.push_back(randomsequence(gen, 300, "acgt", "n", 0.01));
  }
  const std::string file = writefile("dna.fna", fasta(dna));
  for (const char *pl : {"1", "3", "6"}) {
    compare(withtables({"-db", file, "-smap", smap, "-pl", pl}, true),
            std::string("symbol map with prefix length ") + pl);
  }
  compare(withtables({"-db", file, "-smap", smap}, false), "symbol map without prefix length");
}

TEST_F(Buildcompare, RawText)
{
  std::mt19937 gen(3);
  // small picks one of 'a', 'b' and newline, so the second text has only three byte values.
  std::uniform_int_distribution<int> byte(0, 255), small(0, 2);
  std::string all, few;
  for (int i = 0; i < 2000; i++) {
    all += (char)byte(gen);
    few += "ab\n"[small(gen)];
  }
  const std::string allfile = writefile("all.bin", all);
  // Without -dna, -protein or -smap the input is indexed as raw bytes.
  compare(withtables({"-db", allfile}, false), "raw text of all byte values");
  const std::string fewfile = writefile("few.txt", few);
  compare(withtables({"-db", fewfile}, false), "raw text of three byte values");
  for (const char *pl : {"1", "2", "5"}) {
    compare(withtables({"-db", fewfile, "-pl", pl}, true),
            std::string("raw text with prefix length ") + pl);
  }
}

// The synthetic worst cases of the bucket sort with multikey quicksort, at small sizes: long runs, periodic text,
// a genome followed by itself (lcp values far above 255).
TEST_F(Buildcompare, RepetitiveInputs)
{
  std::mt19937 gen(4);
  const std::string genome = randomsequence(gen, 1500, "acgt", "", 0.0);
  // One sequence of 3000 bases whose halves are equal, so lcp values reach 1500 and need
  // large-value entries.
  const std::string twice = writefile("twice.fna", fasta({genome + genome}));
  compare(withtables({"-db", twice, "-dna"}, false), "genome followed by itself");
  compare(withtables({"-db", twice, "-dna", "-pl", "3"}, true), "genome twice, prefix length 3");
  const std::string separated = writefile("separated.fna", fasta({genome, genome}));
  // The same genome as two sequences, split by a separator instead of joined.
  compare(withtables({"-db", separated, "-dna", "-pl"}, true), "genome as two sequences");
  const std::string run = writefile("run.txt", std::string(3000, 'x'));
  compare(withtables({"-db", run}, false), "one symbol as raw text");
  compare(withtables({"-db", run, "-pl", "1"}, true), "one symbol as raw text, prefix length 1");
  std::string period;
  for (int i = 0; i < 1000; i++) {
    period += "acg";
  }
  // The second sequence starts with three wildcards before the same period-3 repeat.
  const std::string periodic = writefile("period.fna", fasta({period, "nnn" + period}));
  compare(withtables({"-db", periodic, "-dna"}, false), "period-3 repeat");
  compare(withtables({"-db", periodic, "-dna", "-pl", "2"}, true),
          "period-3 repeat, prefix length 2");
}

// A prefix of a real genome.
TEST_F(Buildcompare, RealGenomePrefix)
{
  const std::string path = seqtest::datafile("dna/Ecoli536_NC_008253_first400k.fna.gz");
  gzFile gz = gzopen(path.c_str(), "rb");
  ASSERT_NE(gz, nullptr);
  std::string text(200000, '\0');
  const int got = gzread(gz, text.data(), (unsigned)text.size());
  gzclose(gz);
  ASSERT_GT(got, 0);
  // The text is cut after the last newline within the bytes read. If there is none, npos + 1 wraps
  // to 0 and the text is empty.
  text.resize(text.rfind('\n', (Uint)got - 1) + 1);
  const std::string file = writefile("ecoli.fna", text);
  // -pl without a number asks for the automatic prefix length.
  compare(withtables({"-db", file, "-dna", "-pl"}, true), "E. coli prefix");
}

}  // namespace
