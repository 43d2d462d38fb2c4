// Helpers shared by the sequence-layer tests: scratch directories, files, the error buffer and
// a fixture that checks that every test releases its memory, mappings and streams.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "foundation.h"
#include "multiseq.h"

namespace seqtest {

inline std::string errortext()
{
  return std::string(errormessagebuffer());
}

// Clears the store and enters the names of its files (accounted copies, released with the
// store) and the number of query files among them.
inline void initstorefiles(Multiseq *ms, const std::vector<std::string> &names,
                           Uint numofqueryfiles)
{
  initmultiseq(ms);
  initfiletable(ms);
  ms->numoffiles = names.size();
  ms->numofqueryfiles = numofqueryfiles;
  for (size_t i = 0; i < names.size(); i++) {
    ms->fileinfo[i].filename = DYNAMICSTRDUP(names[i].c_str());
  }
}

// What print writes to a stream, as a string.
inline std::string capture(const std::function<void(FILE *)> &print)
{
  FILE *fp = std::tmpfile();
  print(fp);
  std::fflush(fp);
  std::rewind(fp);
  std::string out;
  int c;
  while ((c = std::fgetc(fp)) != EOF) {
    out.push_back((char)c);
  }
  std::fclose(fp);
  return out;
}

// A small excerpt of a real sequence file kept with the tests (tests/data/).
inline std::string datafile(const std::string &relative)
{
  return std::string(TOLVEX_SOURCE_DIR) + "/tests/data/" + relative;
}

// Whole genomes are too large for the repository: they are looked for in the folder named by
// $TOLVEX_DATA_DIR, else in ../shared/data beside the source tree. The folder, or "" when it
// does not exist or lacks one of the files (paths relative to it) a test needs; whyabsent then
// says what is missing.
inline std::string genomedatadir(const std::vector<std::string> &needed,
                                 std::string *whyabsent = nullptr)
{
  const char *fromenvironment = std::getenv("TOLVEX_DATA_DIR");
  const bool named = fromenvironment != nullptr && fromenvironment[0] != '\0';
  const std::string dir = named ? fromenvironment : TOLVEX_SHARED_DATA;
  std::string missing;
  if (!std::filesystem::is_directory(dir)) {
    missing = dir + " is no folder";
  } else {
    for (const std::string &file : needed) {
      if (!std::filesystem::is_regular_file(dir + "/" + file)) {
        missing = dir + "/" + file + " does not exist";
        break;
      }
    }
  }
  if (missing.empty()) {
    return dir;
  }
  if (whyabsent != nullptr) {
    *whyabsent = "whole-genome data not found: " + missing +
                 "; set TOLVEX_DATA_DIR to the data folder (see tests/data/README.md)";
  }
  return "";
}

// Declares dir as the folder of the whole genomes, or skips the calling test with the reason;
// the further arguments are the files the test reads, relative to that folder.
#define GENOMEDATA_OR_SKIP(dir, ...)                                              \
  std::string dir##whyabsent;                                                     \
  const std::string dir = seqtest::genomedatadir({__VA_ARGS__}, &dir##whyabsent); \
  if (dir.empty()) GTEST_SKIP() << dir##whyabsent

// A scratch directory removed with everything in it at the end of its scope.
class Scratchdir {
 public:
  Scratchdir()
  {
    char pattern[] = "/tmp/tolvexseqtestXXXXXX";
    const char *made = mkdtemp(pattern);
    if (made == nullptr) {
      std::abort();
    }
    dir_ = made;
  }
  ~Scratchdir() { std::filesystem::remove_all(dir_); }
  Scratchdir(const Scratchdir &) = delete;
  Scratchdir &operator=(const Scratchdir &) = delete;

  std::string path(const std::string &name) const { return dir_ + "/" + name; }

  std::string write(const std::string &name, const std::string &content) const
  {
    const std::string p = path(name);
    std::ofstream out(p, std::ios::binary);
    out.write(content.data(), (std::streamsize)content.size());
    return p;
  }

  std::string writegzip(const std::string &name, const std::string &content) const
  {
    const std::string p = path(name);
    gzFile gz = gzopen(p.c_str(), "wb");
    if (gz == nullptr) {
      std::abort();
    }
    if (!content.empty()) {
      gzwrite(gz, content.data(), (unsigned)content.size());
    }
    gzclose(gz);
    return p;
  }

 private:
  std::string dir_;
};

inline std::string readwholefile(const std::string &path)
{
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every test of the layer must give back what it took.
class Sequencetest : public ::testing::Test {
 protected:
  void TearDown() override
  {
    EXPECT_EQ(getspacecurrent(), 0UL) << "accounted memory still held";
    checkmappedspaceleak();
    checkfilehandles();
  }
};

}  // namespace seqtest
