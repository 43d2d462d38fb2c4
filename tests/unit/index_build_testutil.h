// Helpers of the index-construction tests: running the builder in this process, reading and
// writing whole files, Fasta text of sequences.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "buildindex.h"
#include "virtualtree.h"

namespace {

using Bytes = std::string;

inline Bytes readfile(const std::string &path) {
  Bytes content;
  FILE *in = fopen(path.c_str(), "rb");
  if (in == nullptr) {
    return content;
  }
  char buffer[65536];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, in)) > 0) {
    content.append(buffer, got);
  }
  fclose(in);
  return content;
}

inline void writefile(const std::string &path, const Bytes &content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

// Fasta text of the sequences: the headers are the prefix and the sequence number, the sequence
// lines at most linewidth symbols long.
inline std::string fastatext(const std::vector<std::string> &sequences, const std::string &prefix,
                             Uint linewidth) {
  std::string text;
  for (Uint i = 0; i < sequences.size(); i++) {
    text += ">" + prefix + std::to_string(i) + "\n";
    for (Uint j = 0; j < sequences[i].size(); j += linewidth) {
      text += sequences[i].substr(j, linewidth) + "\n";
    }
  }
  return text;
}

template <typename T>
Bytes asbytes(const std::vector<T> &v) {
  return Bytes(reinterpret_cast<const char *>(v.data()), v.size() * sizeof(T));
}

// The entries of a table file.
template <typename T>
std::vector<T> readtable(const std::string &path) {
  const Bytes bytes = readfile(path);
  std::vector<T> table(bytes.size() / sizeof(T));
  if (!table.empty()) {
    memcpy(table.data(), bytes.data(), table.size() * sizeof(T));
  }
  return table;
}

// The suffixes of every file an index build writes.
const std::vector<std::string> indexfilesuffixes = {"tis", "ois", "des", "sds", "ssp",
                                                    "bwt", "suf", "lcp", "llv", "bck",
                                                    "sti1", "skp", "al1", "al2", "prj"};

// The contents of the files of an index that exist, by suffix.
inline std::map<std::string, Bytes> readindexfiles(const std::string &indexname) {
  std::map<std::string, Bytes> files;
  for (const std::string &suffix : indexfilesuffixes) {
    const std::string path = indexname + "." + suffix;
    if (access(path.c_str(), F_OK) == 0) {
      files[suffix] = readfile(path);
    }
  }
  return files;
}

// Runs the builder in this process with stdout silenced (the -maxdepth sort reports there).
inline int runbuild(const std::vector<std::string> &args, bool bucketsort) {
  std::vector<const char *> argv;
  argv.push_back("tolvexbuild");
  for (const std::string &a : args) {
    argv.push_back(a.c_str());
  }
  fflush(stdout);
  const int saved = dup(1);
  FILE *devnull = fopen("/dev/null", "w");
  dup2(fileno(devnull), 1);
  Virtualtree vt;
  initvirtualtree(&vt);
  int retcode = buildindex((int)argv.size(), argv.data(), 1, &vt, true, nullptr, bucketsort);
  if (freevirtualtree(&vt) != 0) {
    retcode = -100;
  }
  // The driver leaves a built index staged for the program to place.
  if (retcode == 0 && placebuiltindexes() != 0) {
    retcode = -101;
  }
  fflush(stdout);
  dup2(saved, 1);
  close(saved);
  fclose(devnull);
  return retcode;
}

// A fixture with a fresh scratch directory, removed afterwards.
class Scratchdirtest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tolvexbuildtestXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    const std::string command = "rm -rf " + dir;
    ASSERT_EQ(system(command.c_str()), 0);
  }
  std::string dir;
};

}  // namespace
