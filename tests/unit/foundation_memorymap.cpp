// Memory-mapped files: read-only and copy-on-write views, failures, the 64-slot limit, counters
// and the leak check.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own fresh directory under the system temp directory, and TearDown removes it
// with everything still inside.
class Memorymap : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the trailing XXXXXX of the writable buffer in place, so after it succeeds
    // pattern holds the created directory's path and is copied into dir.
    std::string pattern = (fs::temp_directory_path() / "tolvexmmXXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string makefile(const std::string &name, const std::string &content) {
    const std::string path = dir + "/" + name;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  static std::string readfile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The lowest descriptor that open would hand out now.
  static int nextdescriptor() {
    // POSIX open returns the lowest free descriptor, and closing it frees that number again, so
    // comparing calls before and after an operation shows whether it left a descriptor open.
    int fd = open("/dev/null", O_RDONLY);
    close(fd);
    return fd;
  }
  std::string dir;
};

TEST_F(Memorymap, ReadOnlyAndCopyOnWrite) {
  const std::string content = "ACGTACGTNNNN\nline two\n";
  const std::string path = makefile("seq.fna", content);
  Uint size = 0;
  const Uint peakbefore = getmmapspacepeak();
  // With false the mapping is read-only; size receives the file length, 22 bytes here (13 for the
  // first line and 9 for the second), and the current counter rises by exactly that.
  auto *readonly = static_cast<const char *>(CREATEMEMORYMAP(path.c_str(), false, &size));
  ASSERT_NE(readonly, nullptr) << errormessagebuffer();
  EXPECT_EQ(size, content.size());
  EXPECT_EQ(std::string(readonly, size), content);
  EXPECT_EQ(getmmapspacecurrent(), content.size());

  Uint size2 = 0;
  // A second mapping of the same file is counted on its own, so the current counter reaches 2 * 22
  // = 44 and the peak is at least that much above its earlier value.
  auto *writable = static_cast<char *>(CREATEMEMORYMAP(path.c_str(), true, &size2));
  ASSERT_NE(writable, nullptr) << errormessagebuffer();
  EXPECT_EQ(size2, content.size());
  memcpy(writable, "TTTT", 4);
  EXPECT_EQ(std::string(writable, 4), "TTTT") << "the program reads what it wrote";
  EXPECT_EQ(std::string(readonly, 4), "ACGT") << "other views keep the file's bytes";
  EXPECT_EQ(getmmapspacecurrent(), 2 * content.size());
  EXPECT_GE(getmmapspacepeak(), peakbefore + 2 * content.size());

  EXPECT_EQ(DELETEMEMORYMAP(writable), 0);
  EXPECT_EQ(readfile(path), content) << "a copy-on-write view never changes the file";
  // The macro records the line of its call, so the expected message must be built from the line
  // that follows; keep the call directly below this one.
  const Uint line = __LINE__ + 1;
  // An address inside a mapping but not at its start matches no mapping, which gives -2.
  EXPECT_EQ(DELETEMEMORYMAP(readonly + 1), -2);
  EXPECT_EQ(std::string(errormessagebuffer()),
            "foundation_memorymap.cpp: l. " + std::to_string(line) +
                ": deletememorymap failed: cannot find filedescriptor for given address");
  EXPECT_EQ(DELETEMEMORYMAP(nullptr), -1);
  EXPECT_NE(strstr(errormessagebuffer(), ": deletememorymap failed: mapped file is NULL"),
            nullptr);
  EXPECT_EQ(DELETEMEMORYMAP(readonly), 0);
  // Once released, the address no longer matches a mapping and gives the same -2 as an unknown
  // address.
  EXPECT_EQ(DELETEMEMORYMAP(readonly), -2) << "a released mapping is gone";
  EXPECT_EQ(getmmapspacecurrent(), 0U);
  EXPECT_GE(getmmapspacepeak(), 2 * content.size()) << "the peak stays";
  // Every mapping is released at this point; LeftMappingIsReported shows that this check ends the
  // process if one is left.
  checkmappedspaceleak();
}

TEST_F(Memorymap, FailuresLeaveNoDescriptorOpen) {
  const int fdbefore = nextdescriptor();
  const std::string empty = makefile("empty", "");
  // The 99 shows that a failed attempt on an empty file still sets the size, to 0.
  Uint size = 99;
  EXPECT_EQ(creatememorymap("mapper.cpp", 10, empty.c_str(), false, &size), nullptr);
  EXPECT_EQ(std::string(errormessagebuffer()),
            "mapper.cpp, line 10: cannot read file \"" + empty + "\": it is empty");
  EXPECT_EQ(size, 0U);
  const std::string missing = dir + "/missing";
  EXPECT_EQ(creatememorymap("mapper.cpp", 11, missing.c_str(), false, &size), nullptr);
  EXPECT_EQ(std::string(errormessagebuffer()),
            "mapper.cpp, line 11: cannot read file \"" + missing +
                "\": open failed: No such file or directory");
  // A directory opens and has a size, but is no file to map.
  EXPECT_EQ(creatememorymap("mapper.cpp", 17, dir.c_str(), true, &size), nullptr);
  EXPECT_EQ(std::string(errormessagebuffer()),
            "mapper.cpp, line 17: cannot read file \"" + dir + "\": it is a directory");
  // openfileformapping reports a directory as -3 and a missing file as -1, and the descriptor
  // check after it shows that the failing calls above left nothing open.
  EXPECT_EQ(openfileformapping("mapper.cpp", 18, dir.c_str(), &size), -3);
  EXPECT_EQ(nextdescriptor(), fdbefore);
  EXPECT_EQ(openfileformapping("mapper.cpp", 12, missing.c_str(), &size), -1);

  // Mapping under a known descriptor.
  const std::string path = makefile("data", "0123456789");
  int fd = openfileformapping(TOLVEXFILE, __LINE__, path.c_str(), &size);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(size, 10U);
  // A size of 0 is refused as an empty file even though the descriptor is valid.
  EXPECT_EQ(creatememorymapfd("mapper.cpp", 13, path.c_str(), fd, false, 0), nullptr);
  EXPECT_NE(strstr(errormessagebuffer(), "it is empty"), nullptr);
  EXPECT_EQ(creatememorymapfd("mapper.cpp", 14, path.c_str(), -3, false, size), nullptr);
  EXPECT_EQ(std::string(errormessagebuffer()),
            "mapper.cpp, line 14: cannot read file \"" + path + "\": filedescriptor -3 is "
            "negative");
  auto *view = static_cast<const char *>(
      creatememorymapfd("mapper.cpp", 15, path.c_str(), fd, false, size));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(std::string(view, 10), "0123456789");
  EXPECT_EQ(creatememorymapfd("mapper.cpp", 16, path.c_str(), fd, false, size), nullptr);
  EXPECT_EQ(std::string(errormessagebuffer()),
            "mapper.cpp, line 16: cannot read file \"" + path + "\": filedescriptor " +
                std::to_string(fd) + " already in use");
  EXPECT_EQ(DELETEMEMORYMAP(view), 0);
  // Deleting the view also closes fd, so the next free descriptor is the same as before the test.
  EXPECT_EQ(nextdescriptor(), fdbefore) << "deletememorymap closes the descriptor";
  checkmappedspaceleak();
}

TEST_F(Memorymap, SixtyFourSlots) {
  const std::string path = makefile("small", "xyz");
  // Every descriptor below 64 that is free now becomes a slot; descriptor 64 is refused.
  int freebelow64 = 0;
  // fcntl with F_GETFD fails with -1 on a descriptor that is not open, so this counts the
  // descriptors below 64 that a new open could still receive.
  for (int fd = 0; fd < 64; fd++) {
    if (fcntl(fd, F_GETFD) == -1) {
      freebelow64++;
    }
  }
  std::vector<void *> maps;
  void *address;
  Uint size;
  // Each mapping holds on to a new lowest free descriptor, so the loop fills every free number
  // below 64, and the next open receives 64, which is refused; the ASSERT_LE stops a loop that
  // never fails.
  while ((address = creatememorymap("mapper.cpp", 20, path.c_str(), false, &size)) != nullptr) {
    maps.push_back(address);
    ASSERT_LE(maps.size(), 64U);
  }
  EXPECT_EQ((int)maps.size(), freebelow64);
  EXPECT_EQ(std::string(errormessagebuffer()),
            "mapper.cpp, line 20: cannot read file \"" + path + "\": filedescriptor 64 is too "
            "large");
  // Each mapping of the three-byte file adds 3 to the current counter.
  EXPECT_EQ(getmmapspacecurrent(), 3 * maps.size());
  for (void *map : maps) {
    EXPECT_EQ(DELETEMEMORYMAP(map), 0);
  }
  EXPECT_EQ(getmmapspacecurrent(), 0U);
  EXPECT_GE(getmmapspacepeak(), 3 * maps.size());
  checkmappedspaceleak();
}

TEST_F(Memorymap, LeftMappingIsReported) {
  const std::string path = makefile("kept", "abc");
  // The child forked by EXPECT_EXIT inherits the parent's descriptor table, so its open receives
  // the same lowest free number.
  const int fd = nextdescriptor();  // the forked child maps under this descriptor
  EXPECT_EXIT(
      {
        Uint size;
        void *map = creatememorymap("mapper.cpp", 30, path.c_str(), false, &size);
        (void)map;
        checkmappedspaceleak();
      },
      ::testing::ExitedWithCode(1),
      "^space leak: memory for filedescriptor " + std::to_string(fd) +
          " not freed\nmapped in file \"mapper.cpp\", line 30\n$");
  testing::internal::CaptureStderr();
  showmmapspacepeak();
  // rfind with a start position of 0 only matches at the beginning, so this checks that the
  // captured output starts with this prefix.
  EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("# mmap space peak in megabytes: ", 0),
            0U);
  // With the variable set to 12 the reader is expected to return 0; unsetting it afterwards keeps
  // later tests from seeing the value.
  setenv("TOLVEXPAGESIZELEVEL", "12", 1);
  EXPECT_EQ(readpagesizelevel(), 0);
  unsetenv("TOLVEXPAGESIZELEVEL");
}

}  // namespace
