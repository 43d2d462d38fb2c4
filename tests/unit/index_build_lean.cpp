// File builds with the linear-time sort (32-bit suffix array, tables written piece by piece,
// sparse lcp values) against builds with the bucket sort and multikey quicksort: every file of
// the index must be byte-identical, also at the lengths where the pieces of 65536 entries end.
#include <map>
#include <random>
#include <string>
#include <vector>

#include "index_build_testutil.h"

namespace {

class Leanbuild : public Scratchdirtest {
 protected:
  // Builds "lin" with the linear sort and "bucket" with the bucket sort, with the given options,
  // and compares every file of the two.
  void compare(const std::vector<std::string> &options, const std::string &what) {
    SCOPED_TRACE(what);
    for (const char *name : {"lin", "bucket"}) {
      std::vector<std::string> args = options;
      args.push_back("-indexname");
      args.push_back(dir + "/" + name);
      ASSERT_EQ(runbuild(args, std::string(name) == "bucket"), 0) << errormessagebuffer();
    }
    if (indextableexists((dir + "/lin").c_str(), "skp")) {
      checkskiptable();
    }
    const std::map<std::string, Bytes> lin = readindexfiles(dir + "/lin");
    const std::map<std::string, Bytes> bucket = readindexfiles(dir + "/bucket");
    ASSERT_FALSE(bucket.empty());
    for (const auto &[suffix, content] : bucket) {
      const auto found = lin.find(suffix);
      ASSERT_TRUE(found != lin.end()) << "file " << suffix << " missing";
      ASSERT_TRUE(found->second == content) << "file " << suffix << " differs";
    }
    ASSERT_EQ(lin.size(), bucket.size());
    for (const std::string &suffix : indexfilesuffixes) {
      unlink((dir + "/lin." + suffix).c_str());
      unlink((dir + "/bucket." + suffix).c_str());
    }
  }

  // The skip table of "lin" against its definition, from the written lcp and llv files.
  void checkskiptable() {
    const Bytes lcpbytes = readfile(dir + "/lin.lcp");
    const std::vector<Uint> llv = readtable<Uint>(dir + "/lin.llv");
    const std::vector<Uint> skp = readtable<Uint>(dir + "/lin.skp");
    ASSERT_EQ(skp.size(), lcpbytes.size());
    std::vector<Uint> lcp(lcpbytes.size());
    Uint large = 0;
    for (Uint i = 0; i < lcp.size(); i++) {
      lcp[i] = (Uchar)lcpbytes[i];
      if (lcp[i] == 255) {
        ASSERT_EQ(llv[2 * large], i);
        lcp[i] = llv[2 * large + 1];
        large++;
      }
    }
    const Uint n = lcp.size() - 1;
    for (Uint i = 0; i <= n; i++) {
      Uint j = i + 1;
      while (j <= n && lcp[j] >= lcp[i]) {
        j++;
      }
      ASSERT_EQ(skp[i], j <= n ? j - 1 : n) << "skp[" << i << "]";
    }
  }

  std::string writeinput(const std::string &name, const std::string &content) {
    const std::string path = dir + "/" + name;
    writefile(path, content);
    return path;
  }

};

std::string randomtext(std::mt19937 &gen, Uint length, const std::string &letters) {
  std::uniform_int_distribution<Uint> pick(0, letters.size() - 1);
  std::string s(length, ' ');
  for (auto &c : s) {
    c = letters[pick(gen)];
  }
  return s;
}

std::string fastaof(const std::vector<std::string> &sequences) {
  return fastatext(sequences, "s", 70);
}

std::vector<std::string> with(const std::string &file, std::vector<std::string> more) {
  std::vector<std::string> args = {"-db", file};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// One sequence whose n + 1 table entries end just before, at and after a piece boundary.
TEST_F(Leanbuild, OneSequenceAroundPieceBoundaries) {
  std::mt19937 gen(11);
  for (Uint n : {65534u, 65535u, 65536u, 131071u, 131072u}) {
    const std::string file = writeinput("one.fna", fastaof({randomtext(gen, n, "acgt")}));
    compare(with(file, {"-dna", "-pl", "-allout"}), "dna, n = " + std::to_string(n));
  }
  const std::string file = writeinput("one.fna", fastaof({randomtext(gen, 65535, "acgt")}));
  compare(with(file, {"-dna", "-tis", "-ois", "-suf", "-lcp", "-bwt", "-skp"}),
          "dna without prefix length");
}

// Long repeats: lcp values above 255 spread over the pieces of the suffix array (copies of a
// block in a random text of more than two pieces), a block in several sequences, periodic text.
TEST_F(Leanbuild, LargeLcpValuesAcrossPieces) {
  std::mt19937 gen(12);
  const std::string block = randomtext(gen, 2000, "acgt");
  std::string text = randomtext(gen, 140000, "acgt");
  for (Uint at = 100; at + block.size() < text.size(); at += 23000) {
    text.replace(at, block.size(), block);
  }
  const std::string file = writeinput("copies.fna", fastaof({text}));
  compare(with(file, {"-dna", "-pl", "-allout"}), "copies of a block in one sequence");
  compare(with(file, {"-dna", "-pl", "3", "-allout"}), "the same, prefix length 3");
  const std::string separated = writeinput("sep.fna", fastaof({block, block, "n" + block}));
  compare(with(separated, {"-dna", "-pl", "-allout"}), "a block in three sequences");
  std::string period;
  while (period.size() < 6000) {
    period += "acgtt";
  }
  const std::string periodic = writeinput("period.fna", fastaof({period}));
  compare(with(periodic, {"-dna", "-pl", "2", "-allout"}), "period-5 repeat");
}

// Many sequences with wildcards; protein with a symbol map of its own.
TEST_F(Leanbuild, WildcardsSequencesAndSymbolMaps) {
  std::mt19937 gen(13);
  std::vector<std::string> sequences;
  Uint total = 0;
  while (total < 70000) {
    std::string s = randomtext(gen, 1 + gen() % 3000, "acgtacgtacgtacgtn");
    total += s.size() + 1;
    sequences.push_back(s);
  }
  const std::string file = writeinput("many.fna", fastaof(sequences));
  compare(with(file, {"-dna", "-pl", "-allout"}), "dna, many sequences");
  compare(with(file, {"-dna", "-pl", "1", "-allout"}), "dna, prefix length 1");
  const std::string smap = writeinput("two.smap", "aAcC\ngGtT\nnN\n");
  compare(with(file, {"-smap", smap, "-pl", "4", "-allout"}), "symbol map of two classes");
  std::vector<std::string> proteins;
  for (int i = 0; i < 40; i++) {
    proteins.push_back(randomtext(gen, 1700, "LVIFKREDAGSTNQYWPHMCX"));
  }
  const std::string protein = writeinput("prot.fa", fastaof(proteins));
  compare(with(protein, {"-protein", "-pl", "-allout"}), "protein");
}

// Unformatted text: the plain comparison, with and without an alphabet of its own.
TEST_F(Leanbuild, RawText) {
  std::mt19937 gen(14);
  std::string all(65536, ' ');
  std::uniform_int_distribution<int> byte(0, 255);
  for (auto &c : all) {
    c = (char)byte(gen);
  }
  const std::string allfile = writeinput("all.bin", all);
  compare(with(allfile, {"-tis", "-ois", "-suf", "-lcp", "-bwt", "-skp"}),
          "raw text of all byte values");
  std::string few = randomtext(gen, 65535, "ab\n");
  few += few.substr(0, 2000);
  const std::string fewfile = writeinput("few.txt", few);
  compare(with(fewfile, {"-tis", "-suf", "-lcp", "-bwt", "-skp"}), "raw text of three values");
  compare(with(fewfile, {"-pl", "2", "-allout"}), "raw text, prefix length 2");
  const std::string run = writeinput("run.txt", std::string(5000, 'x'));
  compare(with(run, {"-pl", "1", "-allout"}), "one symbol as raw text");
}

// Subsets of the tables: each derived table alone and the combinations that skip the lcp file.
TEST_F(Leanbuild, TableSubsets) {
  std::mt19937 gen(15);
  const std::string file =
      writeinput("sub.fna", fastaof({randomtext(gen, 40000, "acgtn"), randomtext(gen, 30000, "acgt")}));
  const std::vector<std::vector<std::string>> subsets = {
      {"-suf"},         {"-bwt"},          {"-lcp"},          {"-suf", "-bwt"},
      {"-suf", "-lcp"}, {"-suf", "-lcp", "-skp"}, {"-pl", "-bck"}, {"-pl", "-lcp", "-sti1"},
      {"-pl", "-suf", "-bck", "-bwt"}, {"-tis", "-ois"}};
  for (const auto &subset : subsets) {
    std::vector<std::string> options = {"-dna"};
    options.insert(options.end(), subset.begin(), subset.end());
    std::string what;
    for (const auto &s : subset) {
      what += s + " ";
    }
    compare(with(file, options), what);
  }
}

}  // namespace
