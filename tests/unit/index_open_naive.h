// Naive construction of small indexes for the tests of index opening: the text, a suffix array
// sorted by direct comparison, lcp values, Burrows-Wheeler, skip and bucket tables, and the
// files of an index written plainly from them.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "foundation.h"

namespace naive {

constexpr int SPECIALBASE = 256;

// The sequences of an index over the DNA alphabet (codes a0 c1 g2 t3, wildcard 254).
struct Index {
  std::vector<std::string> sequences;    // input characters per sequence
  std::vector<std::string> descriptions;  // without '>' and newline
  std::vector<Uchar> text;                // codes with 255 between sequences
  std::vector<Uchar> original;            // input characters with 255 between sequences
  std::vector<Uint> separators;
  std::vector<Uint> suftab;
  std::vector<Uint> lcp;                  // true lcp values, lcp[0] = 0
  std::vector<Uchar> bwt;
  std::vector<Uint> skp;
  Uint longest = 0;
  Uint prefixlength = 0;
  std::vector<Uint> bckfirst, bckregularend;
};

inline Uchar dnacode(char c) {
  switch (c) {
    case 'a': case 'A': return 0;
    case 'c': case 'C': return 1;
    case 'g': case 'G': return 2;
    case 't': case 'T': case 'u': case 'U': return 3;
    default: return 254;
  }
}

// Value of position p in suffix comparisons: a regular code, or the position plus 256 for a
// special symbol or the end, so that special symbols never equal anything.
inline Uint compvalue(const std::vector<Uchar> &text, Uint p) {
  if (p >= text.size() || text[p] >= 254) {
    return p + SPECIALBASE;
  }
  return text[p];
}

inline Uint naivelcp(const std::vector<Uchar> &text, Uint s, Uint t) {
  Uint d = 0;
  while (compvalue(text, s + d) == compvalue(text, t + d)) {
    d++;
  }
  return d;
}

inline void build(Index *index, Uint prefixlength = 0) {
  index->text.clear();
  index->original.clear();
  index->separators.clear();
  for (size_t k = 0; k < index->sequences.size(); k++) {
    if (k > 0) {
      index->separators.push_back(index->text.size());
      index->text.push_back(255);
      index->original.push_back(255);
    }
    for (char c : index->sequences[k]) {
      index->text.push_back(dnacode(c));
      index->original.push_back((Uchar)c);
    }
  }
  const std::vector<Uchar> &text = index->text;
  Uint n = text.size();
  index->suftab.resize(n + 1);
  for (Uint i = 0; i <= n; i++) {
    index->suftab[i] = i;
  }
  std::sort(index->suftab.begin(), index->suftab.end(), [&](Uint s, Uint t) {
    Uint d = naivelcp(text, s, t);
    return compvalue(text, s + d) < compvalue(text, t + d);
  });
  index->lcp.assign(n + 1, 0);
  for (Uint i = 1; i <= n; i++) {
    index->lcp[i] = naivelcp(text, index->suftab[i - 1], index->suftab[i]);
  }
  index->bwt.resize(n + 1);
  for (Uint i = 0; i <= n; i++) {
    Uint s = index->suftab[i];
    index->bwt[i] = (s == 0) ? 253 : text[s - 1];
    if (s == 0) {
      index->longest = i;
    }
  }
  index->skp.resize(n + 1);
  for (Uint i = 0; i <= n; i++) {
    Uint j = i + 1;
    while (j <= n && index->lcp[j] >= index->lcp[i]) {
      j++;
    }
    index->skp[i] = (j <= n) ? j - 1 : n;
  }
  index->prefixlength = prefixlength;
  if (prefixlength > 0) {
    Uint numofbuckets = 1;
    for (Uint q = 0; q < prefixlength; q++) {
      numofbuckets *= 4;
    }
    std::vector<Uint> count(numofbuckets, 0), regular(numofbuckets, 0);
    for (Uint i = 0; i <= n; i++) {
      Uint s = index->suftab[i];
      Uint code = 0;
      bool isregular = true;
      for (Uint q = 0; q < prefixlength; q++) {
        Uint c;
        if (isregular && s + q < n && text[s + q] < 254) {
          c = text[s + q];
        } else {
          isregular = false;
          c = 3;
        }
        code = code * 4 + c;
      }
      count[code]++;
      if (isregular) {
        regular[code]++;
      }
    }
    index->bckfirst.assign(numofbuckets, 0);
    index->bckregularend.assign(numofbuckets, 0);
    Uint sum = 0;
    for (Uint b = 0; b < numofbuckets; b++) {
      index->bckfirst[b] = sum;
      index->bckregularend[b] = sum + regular[b];
      sum += count[b];
    }
  }
}

template <typename T>
void writefile(const std::string &path, const T *data, size_t count) {
  FILE *fp = fopen(path.c_str(), "wb");
  if (count > 0) {
    fwrite(data, sizeof(T), count, fp);
  }
  fclose(fp);
}

inline void writetext(const std::string &path, const std::string &content) {
  writefile(path, content.data(), content.size());
}

inline std::string readtext(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The project file of the index; extra lines replace the generated ones when given.
inline std::string projectfile(const Index &index, const std::string &filename) {
  Uint n = index.text.size();
  Uint specialcharacters = 0, specialranges = 0, prefix = 0, suffix = 0;
  for (Uint i = 0; i < n; i++) {
    if (index.text[i] >= 254) {
      specialcharacters++;
      if (i == 0 || index.text[i - 1] < 254) {
        specialranges++;
      }
    }
  }
  while (prefix < n && index.text[prefix] >= 254) prefix++;
  while (suffix < n && index.text[n - 1 - suffix] >= 254) suffix++;
  Uint largelcpvalues = 0, maxbranchdepth = 0;
  for (Uint v : index.lcp) {
    if (v >= 255) largelcpvalues++;
    maxbranchdepth = std::max(maxbranchdepth, v);
  }
  char buffer[2048];
  snprintf(buffer, sizeof buffer,
           "dbfile=%s %lu %lu\ntotallength=%lu\nspecialcharacters=%lu\nspecialranges=%lu\n"
           "lengthofspecialprefix=%lu\nlengthofspecialsuffix=%lu\nnumofsequences=%lu\n"
           "numofdbsequences=%lu\nnumofquerysequences=0\nlongest=%lu\nprefixlength=%lu\n"
           "largelcpvalues=%lu\nmaxbranchdepth=%lu\nintegersize=64\nlittleendian=1\n",
           filename.c_str(), n + 100, n, n, specialcharacters, specialranges, prefix, suffix,
           (Uint)index.sequences.size(), (Uint)index.sequences.size(), index.longest,
           index.prefixlength, largelcpvalues, maxbranchdepth);
  return buffer;
}

// Writes every file the builders write: tis, ois, des, sds, ssp, bwt, suf, lcp, llv, skp, sti1
// (zeros), bck (with a prefix length), al1 and prj.
inline void writeindex(const Index &index, const std::string &name) {
  Uint n = index.text.size();
  writefile(name + ".tis", index.text.data(), n);
  writefile(name + ".ois", index.original.data(), n);
  std::string des;
  std::vector<Uint> sds;
  for (const std::string &d : index.descriptions) {
    sds.push_back(des.size());
    des += d + "\n";
  }
  sds.push_back(des.size());
  writetext(name + ".des", des);
  writefile(name + ".sds", sds.data(), sds.size());
  if (index.separators.size() > 0) {
    writefile(name + ".ssp", index.separators.data(), index.separators.size());
  }
  writefile(name + ".bwt", index.bwt.data(), n + 1);
  writefile(name + ".suf", index.suftab.data(), n + 1);
  std::vector<Uchar> lcpbytes(n + 1);
  std::vector<Uint> llv;
  for (Uint i = 0; i <= n; i++) {
    lcpbytes[i] = (Uchar)std::min<Uint>(index.lcp[i], 255);
    if (index.lcp[i] >= 255) {
      llv.push_back(i);
      llv.push_back(index.lcp[i]);
    }
  }
  writefile(name + ".lcp", lcpbytes.data(), n + 1);
  if (!llv.empty()) {
    writefile(name + ".llv", llv.data(), llv.size());
  }
  writefile(name + ".skp", index.skp.data(), n + 1);
  std::vector<Uchar> zeros(n + 1, 0);
  writefile(name + ".sti1", zeros.data(), n + 1);
  if (index.prefixlength > 0) {
    std::vector<Uint> bck;
    for (size_t b = 0; b < index.bckfirst.size(); b++) {
      bck.push_back(index.bckfirst[b]);
      bck.push_back(index.bckregularend[b]);
    }
    writefile(name + ".bck", bck.data(), bck.size());
  }
  writetext(name + ".al1", "aA\ncC\ngG\ntTuU\nnsywrkvbdhmNSYWRKVBDHM\n");
  writetext(name + ".prj", projectfile(index, "input.fna"));
}

// Random DNA sequences; with repeats, a long piece is copied so that lcp values of 255 and more
// occur.
inline Index randomindex(std::mt19937_64 &rng, Uint numofsequences, Uint maxlength,
                         bool repeats, Uint alphabetsize = 4) {
  Index index;
  std::string repeat;
  for (Uint i = 0; i < 300; i++) {
    repeat += "acgt"[rng() % 4];
  }
  for (Uint k = 0; k < numofsequences; k++) {
    std::string s;
    Uint length = 1 + rng() % maxlength;
    for (Uint i = 0; i < length; i++) {
      Uint r = rng() % 50;
      s += (r == 0) ? 'n' : "acgt"[rng() % alphabetsize];
    }
    if (repeats && k % 2 == 0) {
      s += repeat.substr(0, 260 + rng() % 40);
    }
    index.sequences.push_back(s);
    index.descriptions.push_back("seq" + std::to_string(k) + " random");
  }
  return index;
}

// A fresh scratch directory, removed with all its files when the object goes.
struct Scratchdir {
  std::string path;
  Scratchdir() {
    char templ[] = "/tmp/tolvexopenXXXXXX";
    path = mkdtemp(templ);
  }
  ~Scratchdir() {
    std::string command = "rm -rf '" + path + "'";
    if (system(command.c_str()) != 0) {
      perror("rm");
    }
  }
};

}  // namespace naive
