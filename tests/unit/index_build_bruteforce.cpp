// Index construction against an independent brute force: random inputs (DNA with wildcards and
// several sequences and files, protein, symbol maps, raw text) are built with the builder's
// command line, with the bucket sort and multikey quicksort and with the linear-time sort, with
// and without -maxdepth, and every written file is compared byte for byte with tables computed
// naively.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "buildindex.h"
#include "index_build_testutil.h"
#include "virtualtree.h"

namespace {

struct Sequencecase {
  std::string header;
  std::string chars;
};

// What a build should produce, independent of the library.
struct Expected {
  std::vector<Uchar> codes;
  std::vector<Uchar> ois;  // empty: no ois file
  bool withdescriptions = false;
  std::string descriptions;
  std::vector<Uint> sds;
  std::vector<Uint> ssp;
  bool special = false;
  Uint numofchars = 0;
  std::vector<std::pair<std::string, Uint>> files;  // name, length
  std::vector<Uint> filesymbols;
  Uint numofsequences = 0;
  Bytes al1, al2;
  bool counts = true;  // special counts from the codes (0 for raw text)
};

// What an index of the single file name of raw text (no alphabet) holds besides its codes and
// alphabet: one sequence under the plain comparison, no special symbols counted.
Expected rawtextexpected(const std::string &name, const std::string &text) {
  Expected e;
  e.special = false;
  e.counts = false;
  e.files.emplace_back(name, text.size());
  e.filesymbols.push_back(text.size());
  e.numofsequences = 1;
  return e;
}

Uint value(const std::vector<Uchar> &codes, Uint x, bool special) {
  if (x < codes.size() && (!special || codes[x] <= 253)) {
    return codes[x];
  }
  return x + 256;
}

Uint naivelcp(const std::vector<Uchar> &codes, Uint p, Uint q, bool special) {
  Uint d = 0;
  while (value(codes, p + d, special) == value(codes, q + d, special)) {
    d++;
  }
  return d;
}

std::vector<Uint> naivesuffixarray(const std::vector<Uchar> &codes, bool special) {
  std::vector<Uint> suf(codes.size() + 1);
  for (Uint i = 0; i < suf.size(); i++) {
    suf[i] = i;
  }
  std::sort(suf.begin(), suf.end(), [&](Uint p, Uint q) {
    if (p == q) {
      return false;
    }
    const Uint d = naivelcp(codes, p, q, special);
    return value(codes, p + d, special) < value(codes, q + d, special);
  });
  return suf;
}

// The log-based prefix-length rules as the builder documents them; without a regular symbol
// (k = 0) there is no bucket and no prefix length.
Uint maxprefix(Uint k, Uint n) {
  if (k == 0) {
    return 0;
  }
  Uint m = (double)k >= n / 4.0 ? 1 : k <= 1 ? 15 : (Uint)floor(log(n / 4.0) / log((double)k));
  m = std::min<Uint>(m, 15);
  if (k > 1) {
    m = std::min<Uint>(m, (Uint)floor(log((double)((1UL << 60) - 1)) / log((double)k)));
  }
  return m;
}

Uint recprefix(Uint k, Uint n) {
  if (k <= 1 || (double)k >= n / 16.0) {
    return 1;
  }
  const Uint p = (Uint)floor(log(n / 16.0) / log((double)k));
  return p == 0 ? 1 : p;
}

// Compares every file of the index built with prefix length pl with the brute force; -maxdepth
// changes none of them.
void checkindex(const std::string &indexname, const Expected &e, Uint pl,
                const std::string &context) {
  SCOPED_TRACE(context);
  const std::vector<Uchar> &codes = e.codes;
  const Uint n = codes.size();
  const std::vector<Uint> suf = naivesuffixarray(codes, e.special);
  std::vector<Uint> truelcp(n + 1, 0);
  for (Uint i = 1; i <= n; i++) {
    truelcp[i] = naivelcp(codes, suf[i - 1], suf[i], e.special);
  }
  const Bytes lcpfile = readfile(indexname + ".lcp");
  ASSERT_EQ(lcpfile.size(), n + 1);
  const std::vector<Largelcpvalue> llv = readtable<Largelcpvalue>(indexname + ".llv");
  std::vector<Uint> lcp(n + 1);
  {
    Uint next = 0;
    for (Uint i = 0; i <= n; i++) {
      const Uint byte = (Uchar)lcpfile[i];
      if (byte == 255) {
        ASSERT_LT(next, llv.size());
        ASSERT_EQ(llv[next].idx, i);
        ASSERT_GE(llv[next].value, 255u);
        lcp[i] = llv[next++].value;
      } else {
        lcp[i] = byte;
      }
    }
    ASSERT_EQ(next, llv.size());
  }
  for (Uint i = 0; i <= n; i++) {
    ASSERT_EQ(lcp[i], truelcp[i]) << "lcp entry " << i;
  }
  const Uint maxbranchdepth = *std::max_element(lcp.begin(), lcp.end());

  EXPECT_EQ(readfile(indexname + ".suf"), asbytes(suf));
  EXPECT_EQ(readfile(indexname + ".tis"), Bytes(codes.begin(), codes.end()));
  std::vector<Uchar> bwt(n + 1);
  for (Uint i = 0; i <= n; i++) {
    bwt[i] = suf[i] == 0 ? 253 : codes[suf[i] - 1];
  }
  EXPECT_EQ(readfile(indexname + ".bwt"), asbytes(bwt));
  std::vector<Uint> skp(n + 1, n);
  for (Uint i = 0; i <= n; i++) {
    for (Uint j = i + 1; j <= n; j++) {
      if (lcp[j] < lcp[i]) {
        skp[i] = j - 1;
        break;
      }
    }
  }
  EXPECT_EQ(readfile(indexname + ".skp"), asbytes(skp));
  EXPECT_EQ(access((indexname + ".ois").c_str(), F_OK) == 0, !e.ois.empty());
  if (!e.ois.empty()) {
    EXPECT_EQ(readfile(indexname + ".ois"), asbytes(e.ois));
  }
  EXPECT_EQ(access((indexname + ".des").c_str(), F_OK) == 0, e.withdescriptions);
  if (e.withdescriptions) {
    EXPECT_EQ(readfile(indexname + ".des"), e.descriptions);
    EXPECT_EQ(readfile(indexname + ".sds"), asbytes(e.sds));
  }
  EXPECT_EQ(access((indexname + ".ssp").c_str(), F_OK) == 0, !e.ssp.empty());
  if (!e.ssp.empty()) {
    EXPECT_EQ(readfile(indexname + ".ssp"), asbytes(e.ssp));
  }
  Uint longest = 0;
  while (suf[longest] != 0) {
    longest++;
  }
  if (pl > 0) {
    const Uint k = e.numofchars;
    Uint numofbuckets = 1;
    for (Uint i = 0; i < pl; i++) {
      numofbuckets *= k;
    }
    std::vector<Uint> total(numofbuckets, 0), regular(numofbuckets, 0);
    for (Uint p = 0; p <= n; p++) {
      Uint code = 0, d = 0;
      while (d < pl && p + d < n && codes[p + d] <= 253) {
        code = code * k + codes[p + d];
        d++;
      }
      const bool isregular = d == pl;
      for (; d < pl; d++) {
        code = code * k + (k - 1);
      }
      total[code]++;
      regular[code] += isregular ? 1 : 0;
    }
    std::vector<Bucketboundaries> bck(numofbuckets);
    Uint first = 0;
    for (Uint b = 0; b < numofbuckets; b++) {
      bck[b] = Bucketboundaries{first, first + regular[b]};
      first += total[b];
    }
    EXPECT_EQ(readfile(indexname + ".bck"), asbytes(bck));
    std::vector<Uchar> sti1(n + 1);
    Uint l = 0;
    sti1[suf[0]] = 0;
    for (Uint i = 1; i <= n; i++) {
      l = lcp[i] < pl ? 0 : std::min<Uint>(l + 1, 255);
      sti1[suf[i]] = (Uchar)l;
    }
    EXPECT_EQ(readfile(indexname + ".sti1"), asbytes(sti1));
  }
  EXPECT_EQ(access((indexname + ".al1").c_str(), F_OK) == 0, !e.al1.empty());
  if (!e.al1.empty()) {
    EXPECT_EQ(readfile(indexname + ".al1"), e.al1);
  }
  EXPECT_EQ(access((indexname + ".al2").c_str(), F_OK) == 0, !e.al2.empty() && pl > 0);
  if (!e.al2.empty() && pl > 0) {
    EXPECT_EQ(readfile(indexname + ".al2"), e.al2);
  }
  Uint specialcharacters = 0, specialranges = 0, prefix = 0, suffix = 0;
  if (e.counts) {
    for (Uint i = 0; i < n; i++) {
      if (codes[i] > 253) {
        specialcharacters++;
        if (i == 0 || codes[i - 1] <= 253) {
          specialranges++;
        }
      }
    }
    while (prefix < n && codes[prefix] > 253) {
      prefix++;
    }
    while (suffix < n && codes[n - 1 - suffix] > 253) {
      suffix++;
    }
  }
  std::string prj;
  for (Uint f = 0; f < e.files.size(); f++) {
    prj += "dbfile=" + e.files[f].first + " " + std::to_string(e.files[f].second) + " " +
           std::to_string(e.filesymbols[f]) + "\n";
  }
  prj += "totallength=" + std::to_string(n) + "\n";
  prj += "specialcharacters=" + std::to_string(specialcharacters) + "\n";
  prj += "specialranges=" + std::to_string(specialranges) + "\n";
  prj += "lengthofspecialprefix=" + std::to_string(prefix) + "\n";
  prj += "lengthofspecialsuffix=" + std::to_string(suffix) + "\n";
  prj += "numofsequences=" + std::to_string(e.numofsequences) + "\n";
  prj += "numofdbsequences=" + std::to_string(e.numofsequences) + "\n";
  prj += "numofquerysequences=0\n";
  prj += "longest=" + std::to_string(longest) + "\n";
  prj += "prefixlength=" + std::to_string(pl) + "\n";
  prj += "largelcpvalues=" + std::to_string(llv.size()) + "\n";
  prj += "maxbranchdepth=" + std::to_string(maxbranchdepth) + "\n";
  prj += "integersize=64\nlittleendian=1\n";
  EXPECT_EQ(readfile(indexname + ".prj"), prj);
}

using Buildbruteforce = Scratchdirtest;

// Random characters of one class map: regular classes and wildcards with their codes.
struct Charmap {
  std::vector<std::string> classes;  // characters of each regular class (code = index)
  std::string wildcards;
};

Charmap dnamap() {
  return Charmap{{"aA", "cC", "gG", "tTuU"}, "nsywrkvbdhmNSYWRKVBDHM"};
}

Charmap proteinmap() {
  Charmap m;
  for (char c : std::string("LVIFKREDAGSTNQYWPHMC")) {
    m.classes.push_back(std::string(1, c));
  }
  m.wildcards = "XUBZJO*-";
  return m;
}

// A random symbol map over letters: 1 to 5 regular classes and a wildcard line.
Charmap randomsmap(std::mt19937 &gen, Bytes *text) {
  std::string letters = "abcdefghijklmnopqrstuvwxyz";
  std::shuffle(letters.begin(), letters.end(), gen);
  Charmap m;
  const Uint classes = 1 + gen() % 5;
  Uint used = 0;
  for (Uint c = 0; c < classes; c++) {
    const Uint size = 1 + gen() % 3;
    m.classes.push_back(letters.substr(used, size));
    used += size;
  }
  m.wildcards = letters.substr(used, 1 + gen() % 2);
  text->clear();
  for (const std::string &cls : m.classes) {
    *text += cls + "\n";
  }
  *text += m.wildcards + "\n";
  return m;
}

// A random sequence over the map; repeats make long common prefixes (lcp values above 255).
Sequencecase randomsequence(std::mt19937 &gen, const Charmap &map, Uint length, double wildrate,
                            bool repeat, Uint seqnum) {
  Sequencecase s;
  s.header = "seq" + std::to_string(seqnum) + " random";
  const Uint usedclasses = 1 + gen() % map.classes.size();
  std::string base;
  for (Uint i = 0; i < length; i++) {
    if (!map.wildcards.empty() && std::uniform_real_distribution<>(0, 1)(gen) < wildrate) {
      base += map.wildcards[gen() % map.wildcards.size()];
    } else {
      const std::string &cls = map.classes[gen() % usedclasses];
      base += cls[gen() % cls.size()];
    }
  }
  s.chars = repeat ? base + base.substr(0, base.size() / 2) + base : base;
  return s;
}

Uchar codeofchar(const Charmap &map, char c) {
  for (Uint k = 0; k < map.classes.size(); k++) {
    if (map.classes[k].find(c) != std::string::npos) {
      return (Uchar)k;
    }
  }
  return 254;
}

// Writes the sequences as Fasta files and fills the expectation.
void makefastacase(const std::string &dir, const Charmap &map,
                   const std::vector<std::vector<Sequencecase>> &files, Expected *e) {
  e->special = true;
  e->numofchars = map.classes.size();
  e->withdescriptions = true;
  e->sds.push_back(0);
  Uint seqnum = 0;
  for (Uint f = 0; f < files.size(); f++) {
    std::string content;
    Uint symbols = 0;
    for (Uint s = 0; s < files[f].size(); s++) {
      const Sequencecase &sq = files[f][s];
      if (seqnum > 0) {
        e->ssp.push_back(e->codes.size());
        e->codes.push_back(255);
        e->ois.push_back(255);
        if (s > 0) {
          symbols++;
        }
      }
      content += ">" + sq.header + "\n";
      for (Uint i = 0; i < sq.chars.size(); i += 60) {
        content += sq.chars.substr(i, 60) + "\n";
      }
      for (char c : sq.chars) {
        e->codes.push_back(codeofchar(map, c));
        e->ois.push_back((Uchar)c);
      }
      symbols += sq.chars.size();
      e->descriptions += sq.header + "\n";
      e->sds.push_back(e->descriptions.size());
      seqnum++;
    }
    const std::string name = dir + "/in" + std::to_string(f) + ".fna";
    writefile(name, content);
    e->files.emplace_back(name, content.size());
    e->filesymbols.push_back(symbols);
  }
  e->numofsequences = seqnum;
}

struct Runvariant {
  bool bucketsort;
  bool maxdepth;
  Uint maxdepthvalue;  // 0: bare -maxdepth
};

void buildandcheck(const std::string &dir, const std::vector<std::string> &inputargs,
                   const Expected &e, Uint pl, bool barepl, const Runvariant &variant,
                   const std::string &context) {
  const std::string indexname = dir + "/idx";
  std::vector<std::string> args = inputargs;
  if (pl > 0 || barepl) {
    args.push_back("-pl");
    if (!barepl) {
      args.push_back(std::to_string(pl));
    }
    args.push_back("-allout");
  } else {
    for (const char *t : {"-tis", "-ois", "-suf", "-lcp", "-bwt", "-skp"}) {
      args.push_back(t);
    }
  }
  if (variant.maxdepth) {
    args.push_back("-maxdepth");
    if (variant.maxdepthvalue > 0) {
      args.push_back(std::to_string(variant.maxdepthvalue));
    }
  }
  args.push_back("-indexname");
  args.push_back(indexname);
  const std::string fullcontext = context + (variant.bucketsort ? " bucket sort" : " linear") +
                                  (variant.maxdepth ? " maxdepth " +
                                                          std::to_string(variant.maxdepthvalue)
                                                    : "");
  ASSERT_EQ(runbuild(args, variant.bucketsort), 0) << fullcontext << ": " << errormessagebuffer();
  ASSERT_EQ(getspacecurrent(), 0u) << fullcontext;
  checkindex(indexname, e, pl, fullcontext);
}

std::vector<Runvariant> variantsfor(std::mt19937 &gen, Uint pl) {
  std::vector<Runvariant> v = {{true, false, 0}, {false, false, 0}};
  const Uint md = pl + 1 + gen() % 4;
  v.push_back({true, true, md});
  if (pl > 0) {
    v.push_back({true, true, 0});
  }
  return v;
}

TEST_F(Buildbruteforce, FastaAlphabetsEveryPrefixLength) {
  std::mt19937 gen(20261214);
  for (int round = 0; round < 36; round++) {
    const int kind = round % 3;  // 0 dna, 1 protein, 2 symbol map
    Charmap map;
    Expected e;
    std::vector<std::string> args;
    if (kind == 0) {
      map = dnamap();
      args = {"-dna"};
      e.al1 = "aA\ncC\ngG\ntTuU\nnsywrkvbdhmNSYWRKVBDHM\n";
    } else if (kind == 1) {
      map = proteinmap();
      args = {"-protein"};
      e.al1 = "L\nV\nI\nF\nK\nR\nE\nD\nA\nG\nS\nT\nN\nQ\nY\nW\nP\nH\nM\nC\nXUBZ*-\n";
    } else {
      map = randomsmap(gen, &e.al1);
      const std::string mapname = dir + "/map" + std::to_string(round);
      writefile(mapname, e.al1);
      args = {"-smap", mapname};
    }
    const Uint numfiles = 1 + gen() % 3;
    std::vector<std::vector<Sequencecase>> files(numfiles);
    Uint seqnum = 0;
    for (auto &f : files) {
      const Uint numseq = 1 + gen() % 3;
      for (Uint s = 0; s < numseq; s++) {
        const bool repeat = gen() % 4 == 0;
        f.push_back(randomsequence(gen, map, 1 + gen() % (repeat ? 200 : 120),
                                   (gen() % 3) * 0.05, repeat, seqnum++));
      }
    }
    makefastacase(dir, map, files, &e);
    args.insert(args.begin(), "-db");
    for (Uint f = 0; f < numfiles; f++) {
      args.insert(args.begin() + 1 + f, e.files[f].first);
    }
    const Uint maxpl = maxprefix(e.numofchars, e.codes.size());
    for (Uint pl = 0; pl <= maxpl; pl++) {
      for (const Runvariant &variant : variantsfor(gen, pl)) {
        buildandcheck(dir, args, e, pl, false, variant,
                      "round " + std::to_string(round) + " pl " + std::to_string(pl));
      }
    }
    const Uint autopl = std::min(recprefix(e.numofchars, e.codes.size()), maxpl);
    buildandcheck(dir, args, e, autopl, true, {false, false, 0},
                  "round " + std::to_string(round) + " bare -pl");
  }
}

TEST_F(Buildbruteforce, RawText) {
  std::mt19937 gen(4711);
  for (int round = 0; round < 30; round++) {
    // First byte 'x', then bytes of a random set (newlines, blanks, 254 and 255 included).
    std::string set = "x";
    const std::string pool = "xyz!\n \t\xfe\xff\x01~";
    const Uint size = gen() % 6;
    for (Uint i = 0; i < size; i++) {
      set += pool[gen() % pool.size()];
    }
    const Uint length = 1 + gen() % 300;
    std::string text = "x";
    const bool repeat = gen() % 3 == 0;
    for (Uint i = 1; i < length; i++) {
      text += set[gen() % set.size()];
    }
    if (repeat) {
      text += text;
    }
    const std::string name = dir + "/raw" + std::to_string(round);
    writefile(name, text);
    Expected e = rawtextexpected(name, text);
    std::vector<Uchar> distinct(text.begin(), text.end());
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    e.numofchars = distinct.size();
    e.al2 = std::string(1, (char)(distinct.size() % 256)) + Bytes(distinct.begin(), distinct.end());
    const std::vector<std::string> args = {"-db", name};
    const Uint maxpl = maxprefix(e.numofchars, text.size());
    for (Uint pl = 0; pl <= maxpl; pl++) {
      e.codes.clear();
      for (char c : text) {
        const Uchar byte = (Uchar)c;
        e.codes.push_back(pl == 0 ? byte
                                  : (Uchar)(std::lower_bound(distinct.begin(), distinct.end(),
                                                             byte) -
                                            distinct.begin()));
      }
      for (const Runvariant &variant : variantsfor(gen, pl)) {
        buildandcheck(dir, args, e, pl, false, variant,
                      "raw round " + std::to_string(round) + " pl " + std::to_string(pl));
      }
    }
  }
}

TEST_F(Buildbruteforce, OneSymbolTexts) {
  // A text of one symbol, a long run of one symbol (lcp values far above 255, and ranges at
  // 2, 4, 8, ... times the maximal depth), and wildcards only.
  const std::vector<std::string> texts = {"a", std::string(700, 'a'), "nnnn", "an", "na"};
  for (const std::string &text : texts) {
    const Charmap map = dnamap();
    Expected e;
    e.al1 = "aA\ncC\ngG\ntTuU\nnsywrkvbdhmNSYWRKVBDHM\n";
    makefastacase(dir, map, {{Sequencecase{"s", text}}}, &e);
    const std::vector<std::string> args = {"-db", e.files[0].first, "-dna"};
    const Uint maxpl = maxprefix(4, text.size());
    for (Uint pl = 0; pl <= maxpl; pl++) {
      for (const Runvariant &variant :
           std::vector<Runvariant>{{true, false, 0}, {false, false, 0}, {true, true, pl + 1}}) {
        buildandcheck(dir, args, e, pl, false, variant,
                      "text of length " + std::to_string(text.size()));
      }
    }
  }
}

std::string repeated(const std::string &unit, Uint times) {
  std::string text;
  for (Uint i = 0; i < times; i++) {
    text += unit;
  }
  return text;
}

// Runs of one symbol and short periods, alone, mixed and between wildcards: the ranges left at
// the maximal depth are refined over many doubled levels.
std::vector<std::string> runsandperiods(std::mt19937 &gen) {
  std::vector<std::string> texts = {
      "aa",
      std::string(257, 'a'),
      std::string(600, 'c'),
      repeated("ac", 150),
      repeated("acg", 170),
      repeated("acgttg", 90),
      repeated("aacaa", 80),
      std::string(300, 'a') + "c" + std::string(299, 'a'),
      repeated("acgt", 40) + std::string(200, 'a') + repeated("acgt", 40),
      std::string(100, 'g') + "n" + std::string(100, 'g') + "nn" + std::string(50, 'g'),
      repeated("ta", 60) + std::string(120, 't') + repeated("tta", 50) + repeated("ta", 60),
  };
  // Random runs and periods, each unit repeated a random number of times.
  for (int round = 0; round < 6; round++) {
    std::string text;
    while (text.size() < 400) {
      std::string unit;
      for (Uint k = 1 + gen() % 4; k > 0; k--) {
        unit += "acgtn"[gen() % (round % 2 == 0 ? 4 : 5)];
      }
      text += repeated(unit, 1 + gen() % 60);
    }
    texts.push_back(text);
  }
  return texts;
}

TEST_F(Buildbruteforce, RunsAndShortPeriodsAtSeveralMaximalDepths) {
  std::mt19937 gen(1215);
  const Charmap map = dnamap();
  for (const std::string &text : runsandperiods(gen)) {
    // One sequence, and the text cut into three sequences (separators between the runs).
    for (const bool cut : {false, true}) {
      if (cut && text.size() < 3) {
        continue;
      }
      std::vector<Sequencecase> sequences;
      if (cut) {
        const Uint third = text.size() / 3;
        sequences = {Sequencecase{"s0", text.substr(0, third)},
                     Sequencecase{"s1", text.substr(third, third)},
                     Sequencecase{"s2", text.substr(2 * third)}};
      } else {
        sequences = {Sequencecase{"s", text}};
      }
      Expected e;
      e.al1 = "aA\ncC\ngG\ntTuU\nnsywrkvbdhmNSYWRKVBDHM\n";
      makefastacase(dir, map, {sequences}, &e);
      const std::vector<std::string> args = {"-db", e.files[0].first, "-dna"};
      const Uint maxpl = std::min<Uint>(maxprefix(4, e.codes.size()), 3);
      for (Uint pl = 0; pl <= maxpl; pl++) {
        std::vector<Runvariant> variants = {{false, false, 0}};
        for (const Uint md : {pl + 1, (Uint)5, (Uint)64}) {
          if (md > pl) {
            variants.push_back({true, true, md});
          }
        }
        if (pl > 0) {
          variants.push_back({true, true, 0});
        }
        for (const Runvariant &variant : variants) {
          buildandcheck(dir, args, e, pl, false, variant,
                        "text of length " + std::to_string(text.size()) + (cut ? " cut" : ""));
        }
      }
    }
  }
}

TEST_F(Buildbruteforce, RunsAndShortPeriodsOfRawText) {
  // The plain comparison: only the end of the text stops a common prefix.
  std::mt19937 gen(1216);
  for (const std::string &dnatext : runsandperiods(gen)) {
    const std::string name = dir + "/raw";
    writefile(name, dnatext);
    Expected e = rawtextexpected(name, dnatext);
    e.codes.assign(dnatext.begin(), dnatext.end());  // without -pl the bytes are the codes
    for (const Uint md : {(Uint)1, (Uint)3, (Uint)40}) {
      buildandcheck(dir, {"-db", name}, e, 0, false, {true, true, md},
                    "raw text of length " + std::to_string(dnatext.size()));
    }
  }
}

// Random DNA, with wildcards in every other round, holding copies of a block of 200 to 700
// symbols, some changed at one position, and a run: lcp values lie on both sides of 255 and of
// each maximal depth, also inside the ranges that prefix doubling finishes.
std::vector<Sequencecase> longrepeats(std::mt19937 &gen, int round) {
  const Charmap map = dnamap();
  auto randomdna = [&gen, round](Uint length) {
    std::string text;
    for (Uint i = 0; i < length; i++) {
      text += round % 2 == 1 && gen() % 40 == 0 ? 'n' : "acgt"[gen() % 4];
    }
    return text;
  };
  const std::string block = randomdna(200 + gen() % 500);
  std::string text = randomdna(gen() % 100);
  for (Uint copies = 2 + gen() % 3; copies > 0; copies--) {
    std::string copy = block;
    if (gen() % 2 == 0) {
      const Uint at = gen() % copy.size();
      copy[at] = copy[at] == 'a' ? 'c' : 'a';
    }
    text += copy + randomdna(gen() % 100);
  }
  text += std::string(260 + gen() % 100, "acgt"[gen() % 4]) + randomdna(gen() % 50);
  if (round % 3 != 2) {
    return {Sequencecase{"s", text}};
  }
  // Two sequences, the cut inside a copy.
  const Uint cut = text.size() / 2;
  return {Sequencecase{"s0", text.substr(0, cut)}, Sequencecase{"s1", text.substr(cut)}};
}

TEST_F(Buildbruteforce, LongRepeatsAtSeveralMaximalDepths) {
  // Every table of a build with -maxdepth is the brute force's (the lcp values of repeats far
  // longer than the depth included), and every file is byte for byte that of the build without
  // -maxdepth.
  std::mt19937 gen(1217);
  for (int round = 0; round < 6; round++) {
    Expected e;
    e.al1 = "aA\ncC\ngG\ntTuU\nnsywrkvbdhmNSYWRKVBDHM\n";
    makefastacase(dir, dnamap(), {longrepeats(gen, round)}, &e);
    const std::vector<std::string> args = {"-db", e.files[0].first, "-dna"};
    const Uint maxpl = maxprefix(4, e.codes.size());
    for (const Uint pl : {(Uint)0, (Uint)1, maxpl}) {
      const std::string context = "round " + std::to_string(round) + " pl " + std::to_string(pl);
      buildandcheck(dir, args, e, pl, false, {false, false, 0}, context);
      const std::map<std::string, Bytes> plain = readindexfiles(dir + "/idx");
      std::vector<Runvariant> variants;
      for (const Uint md : {pl + 1, (Uint)4, (Uint)32, (Uint)254, (Uint)255, (Uint)256,
                            (Uint)300, (Uint)1000}) {
        if (md > pl) {
          variants.push_back({true, true, md});
        }
      }
      if (pl > 0) {
        variants.push_back({true, true, 0});
      }
      for (const Runvariant &variant : variants) {
        buildandcheck(dir, args, e, pl, false, variant, context);
        EXPECT_TRUE(readindexfiles(dir + "/idx") == plain)
            << context << " maxdepth " << variant.maxdepthvalue << ": files differ";
      }
    }
  }
}

TEST_F(Buildbruteforce, MaximalDepthOnLongRunsStaysLean) {
  // Long runs of one symbol and a short period, refined over 16 doubled levels: every file
  // equals that of the build without -maxdepth, and the accounted memory stays below 20 bytes
  // per symbol: during the doubling the suffix array takes 8, the inverse suffix array and the
  // keys of the largest range 4 each, tis and ois 1 each; afterwards the lcp values come from
  // the suffix array and 4 bytes per symbol, and their large values (about one per symbol)
  // go straight to the llv file.
  for (const std::string &text : {std::string(200000, 'a'), repeated("acgttg", 33334)}) {
    const std::string input = dir + "/long.fna";
    writefile(input, fastatext({text}, "long", 60));
    const std::vector<std::string> args = {"-db", input, "-dna", "-pl", "2", "-allout"};
    std::vector<std::string> plain = args, deep = args;
    plain.insert(plain.end(), {"-indexname", dir + "/plain"});
    deep.insert(deep.end(), {"-maxdepth", "2", "-indexname", dir + "/deep"});
    ASSERT_EQ(runbuild(plain, false), 0) << errormessagebuffer();
    ASSERT_EQ(checkspaceleak(), 0);
    ASSERT_EQ(runbuild(deep, false), 0) << errormessagebuffer();
    EXPECT_LE(getspacepeak(), 20 * text.size()) << "length " << text.size();
    const std::map<std::string, Bytes> deepfiles = readindexfiles(dir + "/deep");
    EXPECT_EQ(deepfiles.size(), 13u);
    EXPECT_TRUE(deepfiles == readindexfiles(dir + "/plain")) << "length " << text.size();
    for (const char *name : {"plain", "deep"}) {
      const std::string command = "rm -f " + dir + "/" + name + ".*";
      ASSERT_EQ(system(command.c_str()), 0);
    }
  }
}

// The keys of the doubling sort in patterns that are hard for partitioning (already in order,
// reversed, one value, two values, organ pipe, a sequence built against the median of three),
// against std::sort; each suffix must stay with its key.
template <typename T>
void checksortrankkeys() {
  std::mt19937 gen(77);
  for (const Uint m : {(Uint)1, (Uint)2, (Uint)16, (Uint)17, (Uint)65, (Uint)1000, (Uint)100000}) {
    const Uint half = m / 2;
    std::vector<std::pair<std::string, std::function<T(Uint)>>> patterns = {
        {"ascending", [](Uint i) { return (T)i; }},
        {"descending", [m](Uint i) { return (T)(m - i); }},
        {"one value", [](Uint) { return (T)7; }},
        {"two values", [](Uint i) { return (T)(i % 2); }},
        {"organ pipe", [half, m](Uint i) { return (T)(i < half ? i : m - i); }},
        {"median of three killer",
         [half](Uint i) {
           return (T)(i < half ? ((i + 1) % 2 == 1 ? i + 1 : half + i) : 2 * (i - half + 1));
         }},
        {"few random values", [&gen](Uint) { return (T)(gen() % 5); }},
        {"random", [&gen](Uint) { return (T)gen(); }},
    };
    for (const auto &[name, key] : patterns) {
      std::vector<T> keys(m);
      std::vector<Uint> suffixes(m);
      std::vector<std::pair<T, Uint>> expected(m);
      for (Uint i = 0; i < m; i++) {
        keys[i] = key(i);
        suffixes[i] = 3 * i + 1;
        expected[i] = {keys[i], suffixes[i]};
      }
      sortrankkeys(keys.data(), suffixes.data(), m);
      std::vector<std::pair<T, Uint>> got(m);
      for (Uint i = 0; i < m; i++) {
        got[i] = {keys[i], suffixes[i]};
      }
      EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << name << " " << m;
      std::sort(expected.begin(), expected.end());
      std::sort(got.begin(), got.end());
      EXPECT_TRUE(got == expected) << name << " " << m;
    }
  }
}

TEST(Sortrankkeys, HardPatternsAgainstStdSort) {
  checksortrankkeys<uint32_t>();
  checksortrankkeys<Uint>();
}

// Names of the files in dir that begin with prefix.
std::vector<std::string> filesnamed(const std::string &dir, const std::string &prefix) {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0) {
      names.push_back(name);
    }
  }
  return names;
}

TEST_F(Buildbruteforce, MapsOfOneAndTwoClasses) {
  // A map of one class line: that line is the wildcard line, so every symbol is a wildcard
  // and there is no regular symbol (and no bucket); a map of two lines has one regular symbol.
  // Each with one or several sequences in one or two files, with and without wildcards.
  std::mt19937 gen(1214);
  struct Mapcase {
    Charmap map;
    Bytes text;
  };
  const std::vector<Mapcase> maps = {
      {Charmap{{}, "a"}, "a\n"},
      {Charmap{{}, "aAcCgGtT"}, "aAcCgGtT\n"},
      {Charmap{{"a"}, "n"}, "a\nn\n"},
      {Charmap{{"aAcCgGtT"}, "nN"}, "aAcCgGtT\nnN\n"},
  };
  for (Uint round = 0; round < 32; round++) {
    const Mapcase &mapcase = maps[round % maps.size()];
    const Charmap &map = mapcase.map;
    Expected e;
    e.al1 = mapcase.text;
    const std::string mapname = dir + "/map" + std::to_string(round);
    writefile(mapname, e.al1);
    // Without a regular class the sequences are wildcards only; with one, wildcards in every
    // other round.
    Charmap used = map;
    if (map.classes.empty()) {
      used.classes = {map.wildcards};
      used.wildcards.clear();
    } else if (round % 8 >= 4) {
      used.wildcards.clear();
    }
    const Uint numfiles = 1 + round % 2;
    std::vector<std::vector<Sequencecase>> files(numfiles);
    Uint seqnum = 0;
    for (auto &f : files) {
      for (Uint s = 1 + gen() % 3; s > 0; s--) {
        const bool repeat = gen() % 4 == 0;
        f.push_back(randomsequence(gen, used, 1 + gen() % (repeat ? 200 : 60), 0.1, repeat,
                                   seqnum++));
      }
    }
    makefastacase(dir, map, files, &e);
    std::vector<std::string> args = {"-db"};
    for (const auto &file : e.files) {
      args.push_back(file.first);
    }
    args.push_back("-smap");
    args.push_back(mapname);
    const std::string context = "map " + std::to_string(round);
    const Uint maxpl = maxprefix(e.numofchars, e.codes.size());
    for (Uint pl = 0; pl <= maxpl; pl++) {
      for (const Runvariant &variant : variantsfor(gen, pl)) {
        buildandcheck(dir, args, e, pl, false, variant, context + " pl " + std::to_string(pl));
      }
    }
    if (e.numofchars > 0) {
      const Uint autopl = std::min(recprefix(e.numofchars, e.codes.size()), maxpl);
      buildandcheck(dir, args, e, autopl, true, {false, false, 0}, context + " bare -pl");
      continue;
    }
    // A prefix length is refused before any file of the index is written.
    for (const std::vector<std::string> &pl :
         {std::vector<std::string>{"-pl", "1", "-allout"}, {"-pl", "-suf"}, {"-pl", "2", "-tis"}}) {
      std::vector<std::string> refused = args;
      refused.insert(refused.end(), pl.begin(), pl.end());
      refused.push_back("-indexname");
      refused.push_back(dir + "/refused");
      EXPECT_EQ(runbuild(refused, false), -3) << context;
      EXPECT_EQ(std::string(errormessagebuffer()),
                "symbol map " + mapname +
                    " has no class besides the wildcard line: option -pl needs at least one "
                    "class of regular symbols")
          << context;
      EXPECT_TRUE(filesnamed(dir, "refused").empty()) << context;
    }
  }
}

TEST(Buildprefixlength, RulesAndAutomaticChoice) {
  // A one-symbol alphabet takes no logarithm of 1 as divisor.
  EXPECT_EQ(recommendedprefixlength(1, 1000000, 16), 1u);
  EXPECT_EQ(maximalprefixlength(1, 1000000), 15u);
  EXPECT_EQ(recommendedprefixlength(4, 1000000, 16), 7u);
  EXPECT_EQ(maximalprefixlength(4, 1000000), 8u);
  EXPECT_EQ(maximalprefixlength(4, 2000000000000UL), 15u);
  EXPECT_EQ(maximalprefixlength(20, 16), 1u);
  // No regular symbol: no bucket, so no prefix length, also when chosen automatically.
  for (Uint n : {1UL, 4UL, 5UL, 1000000UL}) {
    EXPECT_EQ(maximalprefixlength(0, n), 0u) << n;
    EXPECT_EQ(automaticprefixlength(0, n), 0u) << n;
  }
  // The automatic choice never exceeds the maximal prefix length.
  for (Uint k = 1; k < 300; k += 7) {
    for (Uint n = 1; n < 100000000; n = n * 3 + 1) {
      EXPECT_LE(automaticprefixlength(k, n), maximalprefixlength(k, n));
      EXPECT_GE(automaticprefixlength(k, n), 1u);
    }
  }
  EXPECT_EQ(checkprefixlength(5, 5), 0);
  EXPECT_EQ(checkprefixlength(5, 6), -1);
  EXPECT_STREQ(errormessagebuffer(), "prefix length 6 is too large, maximal prefix length for "
                                     "this input size and alphabet size is 5");
}

TEST(Buildskiptable, SmallTables) {
  const Uchar lcp1[] = {0, 0};
  Uint skp[8];
  makeskiptable(skp, lcp1, nullptr, 1);
  EXPECT_EQ(skp[0], 1u);
  EXPECT_EQ(skp[1], 1u);
  // lcp 0 3 255(300) 2 0: skp = n for 0 and the last, 1 -> 2 (lcp[3]=2<3), 2 -> 2.
  const Uchar lcp2[] = {0, 3, 255, 2, 0};
  const Largelcpvalue llv[] = {{2, 300}};
  makeskiptable(skp, lcp2, llv, 4);
  const Uint expected[] = {4, 2, 2, 3, 4};
  for (int i = 0; i < 5; i++) {
    EXPECT_EQ(skp[i], expected[i]) << i;
  }
  makeskiptable(skp, lcp1, nullptr, 0);
  EXPECT_EQ(skp[0], 0u);
}

}  // namespace
