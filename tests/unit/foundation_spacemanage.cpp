// Accounted memory (blocks, current and peak bytes, monitor lines, leak report, fatal cases) and
// the error-message buffer's bound.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation.h"

namespace {

// Death tests that depend on process-wide state read once (the monitor setting) re-execute the
// test binary so that the child starts from a fresh state.
class Freshprocess : public ::testing::Test {
 protected:
  // The threadsafe style re-executes the binary for each death test, so the child starts from a
  // fresh process. TearDown restores the fast style for the tests that follow.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
  void TearDown() override { GTEST_FLAG_SET(death_test_style, "fast"); }
};

TEST(Spacemanage, CountsBytesAndPeakThroughResizes) {
  // The byte counts below are absolute, so the test stops if an earlier test has left a block
  // open.
  ASSERT_EQ(checkspaceleak(), 0);
  EXPECT_EQ(getspacecurrent(), 0U);
  EXPECT_EQ(getspacepeak(), 0U);
  // Bytes are counted as cell size times count: 10 Uints of 8 bytes give 80, and 100 chars bring
  // the total to 180.
  Uint *a = ALLOCSPACE(nullptr, Uint, 10);
  EXPECT_EQ(getspacecurrent(), 80U);
  char *b = ALLOCSPACE(nullptr, char, 100);
  memset(b, 'x', 100);
  EXPECT_EQ(getspacecurrent(), 180U);
  EXPECT_EQ(getspacepeak(), 180U);
  for (Uint i = 0; i < 10; i++) {
    a[i] = i * i;
  }
  // Growing (likely moving) keeps the contents and raises the peak.
  a = ALLOCSPACE(a, Uint, 100000);
  for (Uint i = 0; i < 10; i++) {
    EXPECT_EQ(a[i], i * i);
  }
  // 100000 * 8 + 100 = 800100 bytes.
  EXPECT_EQ(getspacecurrent(), 800100U);
  EXPECT_EQ(getspacepeak(), 800100U);
  // Shrinking lowers current bytes; the peak stays.
  a = ALLOCSPACE(a, Uint, 5);
  EXPECT_EQ(a[4], 16U);
  // 5 * 8 + 100 = 140 bytes.
  EXPECT_EQ(getspacecurrent(), 140U);
  EXPECT_EQ(getspacepeak(), 800100U);
  // A resize to a different cell size is counted by size times count.
  b = static_cast<char *>(allocspace("elsewhere.cpp", 7, b, 4, 50));
  EXPECT_EQ(b[99], 'x');
  // 4 * 50 = 200 bytes replaces the old 100, so 40 + 200 = 240. b[99] lies within the first 100
  // bytes, so it still holds 'x'.
  EXPECT_EQ(getspacecurrent(), 240U);
  FREESPACE(a);
  EXPECT_EQ(a, nullptr);
  FREESPACE(b);
  EXPECT_EQ(getspacecurrent(), 0U);
  EXPECT_EQ(getspacepeak(), 800100U);
  EXPECT_EQ(checkspaceleak(), 0);
  EXPECT_EQ(getspacepeak(), 0U) << "a successful leak check resets the peak";
}

// A request of zero bytes, with either the size or the count zero, still returns a distinct
// non-null block that counts as 0 bytes. Growing it to 4 * 4 gives 16 bytes.
TEST(Spacemanage, ZeroByteBlocksAreRecorded) {
  void *zero = allocspace(TOLVEXFILE, __LINE__, nullptr, 0, 5);
  ASSERT_NE(zero, nullptr);
  void *other = allocspace(TOLVEXFILE, __LINE__, nullptr, 8, 0);
  ASSERT_NE(other, nullptr);
  EXPECT_NE(zero, other);
  EXPECT_EQ(getspacecurrent(), 0U);
  zero = allocspace(TOLVEXFILE, __LINE__, zero, 4, 4);
  EXPECT_EQ(getspacecurrent(), 16U);
  zero = allocspace(TOLVEXFILE, __LINE__, zero, 4, 0);  // resize to 0 bytes keeps a block
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(getspacecurrent(), 0U);
  freespaceviaptr(TOLVEXFILE, __LINE__, zero);
  freespaceviaptr(TOLVEXFILE, __LINE__, other);
  EXPECT_EQ(checkspaceleak(), 0);
}

// The report names only the block at the lower address, and which block that is depends on the
// allocator, so the expected text is built for both cases. The __LINE__ - 1 values pick up the
// lines of the ALLOCSPACE calls.
TEST(SpacemanageDeathTest, LeakReportNamesTheLowestBlock) {
  Uint *first = ALLOCSPACE(nullptr, Uint, 3);
  const Uint firstline = __LINE__ - 1;
  char *second = ALLOCSPACE(nullptr, char, 7);
  const Uint secondline = __LINE__ - 1;
  const bool firstlower =
      reinterpret_cast<uintptr_t>(first) < reinterpret_cast<uintptr_t>(second);
  const std::string expected =
      std::string("^space leak: main memory for block not freed\n") +
      (firstlower ? "3 cells of size 8" : "7 cells of size 1") +
      "\nallocated: file \"foundation_spacemanage.cpp\", line " +
      std::to_string(firstlower ? firstline : secondline) + "\n$";
  // The forked child inherits both blocks.
  EXPECT_EXIT(checkspaceleak(), ::testing::ExitedWithCode(1), expected);
  // The exit happened only in the child, so the parent still holds both blocks and must free them
  // for the final check to pass.
  FREESPACE(first);
  FREESPACE(second);
  EXPECT_EQ(checkspaceleak(), 0);
}

// Freeing a null pointer, an address that is not a block, and an already freed block must each
// exit with code 1. The two spaces after the colon are part of the message.
TEST(SpacemanageDeathTest, FatalReleases) {
  EXPECT_EXIT(freespaceviaptr("caller.cpp", 12, nullptr), ::testing::ExitedWithCode(1),
              "^freespaceviaptr\\(file=caller.cpp,line=12\\): Cannot free NULL-ptr\n$");
  int onstack = 0;
  EXPECT_EXIT(freespaceviaptr("caller.cpp", 13, &onstack), ::testing::ExitedWithCode(1),
              "^freespaceviaptr\\(file=caller.cpp,line=13\\):  cannot find space block\n$");
  EXPECT_EXIT(
      {
        char *block = ALLOCSPACE(nullptr, char, 10);
        char *copy = block;
        FREESPACE(block);
        freespaceviaptr("caller.cpp", 14, copy);
      },
      ::testing::ExitedWithCode(1),
      "^freespaceviaptr\\(file=caller.cpp,line=14\\):  cannot find space block\n$");
}

// Resizing a stack address fails in reusespaceblock. 2^33 * 2^31 = 2^64 does not fit in 64 bits,
// so it must be reported as a failed allocation rather than wrapping to zero bytes.
TEST(SpacemanageDeathTest, FatalRequests) {
  int onstack = 0;
  EXPECT_EXIT(allocspace("caller.cpp", 20, &onstack, 4, 2), ::testing::ExitedWithCode(1),
              "^file \"caller.cpp\", line 20; reusespaceblock failed; cannot allocate 2 blocks "
              "of size 4; diagnosis: cannot find space block, current number of allocated "
              "bytes is 0, .*\n$");
  // size times count beyond 64 bits is a failed allocation, never a small block.
  EXPECT_EXIT(allocspace("caller.cpp", 21, nullptr, Uint(1) << 33, Uint(1) << 31),
              ::testing::ExitedWithCode(1),
              "^file \"caller.cpp\", line 21; addnewspaceblock failed; cannot allocate "
              "2147483648 blocks of size 8589934592; diagnosis: not enough space for the space "
              "block, current number of allocated bytes is 0, Cannot allocate memory\n$");
  // 16 * (UINT64_MAX / 8) also overflows. The 16 bytes currently allocated are the two Uints of
  // the block being resized.
  EXPECT_EXIT(
      {
        Uint *block = ALLOCSPACE(nullptr, Uint, 2);
        allocspace("caller.cpp", 22, block, 16, UINT64_MAX / 8);
      },
      ::testing::ExitedWithCode(1),
      "^file \"caller.cpp\", line 22; reusespaceblock failed; cannot allocate "
      "2305843009213693951 blocks of size 16; diagnosis: not enough space for the space block, "
      "current number of allocated bytes is 16, Cannot allocate memory\n$");
}

// The variable is set in the child before its first request, because it is read only once per
// process. Byte counts: 4 * 8 = 32, then 6 * 8 = 48. The line for the release still shows 48.
TEST_F(Freshprocess, MonitorPrintsEveryRequestAndRelease) {
  EXPECT_EXIT(
      {
        setenv("TOLVEXSPACEMONITOR", "on", 1);
        fflush(stdout);
        dup2(2, 1);  // the monitor writes to stdout; the death test sees stderr
        void *block = allocspace("caller.cpp", 30, nullptr, 8, 4);
        block = allocspace("caller.cpp", 31, block, 8, 6);
        freespaceviaptr("caller.cpp", 32, block);
        fflush(stdout);
        exit(1);
      },
      ::testing::ExitedWithCode(1),
      "file \"caller.cpp\", line 30; allocspace okay; allocated 4 blocks of size 8; current "
      "number of allocated bytes is 32\n"
      "file \"caller.cpp\", line 31; allocspace okay; allocated 6 blocks of size 8; current "
      "number of allocated bytes is 48\n"
      "file \"caller.cpp\", line 32; free okay; free 6 blocks of size 8; current number of "
      "allocated bytes is 48\n");
}

// For both "off" and an unset variable, only "done" may appear. The anchored pattern therefore
// proves that the monitor printed nothing.
TEST_F(Freshprocess, MonitorOffOrUnsetPrintsNothing) {
  for (const char *value : {"off", static_cast<const char *>(nullptr)}) {
    EXPECT_EXIT(
        {
          if (value == nullptr) {
            unsetenv("TOLVEXSPACEMONITOR");
          } else {
            setenv("TOLVEXSPACEMONITOR", value, 1);
          }
          fflush(stdout);
          dup2(2, 1);
          void *block = allocspace("caller.cpp", 40, nullptr, 8, 4);
          freespaceviaptr("caller.cpp", 41, block);
          fflush(stdout);
          fprintf(stderr, "done");
          exit(1);
        },
        ::testing::ExitedWithCode(1), "^done$");
  }
}

// The value is checked case by case, so "On" is rejected, and the program ends at the first
// request.
TEST_F(Freshprocess, BadMonitorValueEndsAtTheFirstRequest) {
  EXPECT_EXIT(
      {
        setenv("TOLVEXSPACEMONITOR", "On", 1);
        allocspace("caller.cpp", 50, nullptr, 1, 1);
      },
      ::testing::ExitedWithCode(1),
      "^environment variable TOLVEXSPACEMONITOR must set \"on\" or \"off\"\n$");
}

// spaceblockinfo and showactivespaceblocks write to stdout, while showspacepeak writes to stderr.
// A 24-byte peak shows as 0.00 megabytes.
TEST(Spacemanage, BlockInfoAndActiveBlocks) {
  char *block = ALLOCSPACE(nullptr, char, 24);
  const Uint line = __LINE__ - 1;
  testing::internal::CaptureStdout();
  spaceblockinfo("caller.cpp", 60, block);
  showactivespaceblocks();
  const std::string shown = testing::internal::GetCapturedStdout();
  const std::string expected =
      "# file \"caller.cpp\", line 60: # spaceblockinfo finds block:  allocated in file "
      "\"foundation_spacemanage.cpp\", line " + std::to_string(line) +
      "\n# it is a block with 24 cells of size 1\n"
      "# activated block: allocated in file \"foundation_spacemanage.cpp\", line " +
      std::to_string(line) + "\n";
  EXPECT_EQ(shown, expected);
  testing::internal::CaptureStderr();
  showspacepeak();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "# space peak in megabytes: 0.00\n");
  FREESPACE(block);
  int onstack = 0;
  // Asking about an address that is not a block ends the process with code 1.
  EXPECT_EXIT(spaceblockinfo("caller.cpp", 61, &onstack), ::testing::ExitedWithCode(1),
              "Cannot find space block\n");
}

// The buffer holds 1024 bytes including the terminator, so a 1023-character message is the longest
// that fits.
TEST(Errorbuffer, MessagesUpTo1023CharactersFit) {
  EXPECT_EQ(errormessagesize(), 1024U);
  const std::string fits(1023, 'a');
  ERRORMSG("%s", fits.c_str());
  EXPECT_EQ(std::string(errormessagebuffer()), fits);
  ERRORMSG("value %lu of %s", Uint(42), "x");
  EXPECT_STREQ(errormessagebuffer(), "value 42 of x");
  // The buffer's own previous contents may be passed as an argument, and the new text must still
  // come out whole.
  ERRORMSG("reading index: %s", errormessagebuffer());  // a message may quote the previous one
  EXPECT_STREQ(errormessagebuffer(), "reading index: value 42 of x");
}

TEST(Errorbuffer, LongNamesAreQuotedVisiblyShortened) {
  // Names up to MESSAGENAMEMAX characters, including the empty name, come back unchanged.
  for (Uint length : {(Uint)0, (Uint)1, MESSAGENAMEMAX - 1, MESSAGENAMEMAX}) {
    const std::string name(length, 'x');
    EXPECT_EQ(std::string(messagename(name.c_str()).text), name) << length;
  }
  // Longer names are cut to exactly MESSAGENAMEMAX characters: a prefix, then "...", then a suffix
  // of the name. The prefix and the suffix each keep at least half the limit minus 3 characters.
  for (Uint length : {MESSAGENAMEMAX + 1, (Uint)4096, (Uint)100000}) {
    std::string name;
    for (Uint i = 0; i < length; i++) {
      name += (char)('a' + i % 26);
    }
    const std::string shown = messagename(name.c_str()).text;
    ASSERT_EQ(shown.size(), MESSAGENAMEMAX) << length;
    const size_t dots = shown.find("...");
    ASSERT_NE(dots, std::string::npos) << shown;
    const std::string tail = shown.substr(dots + 3);
    EXPECT_EQ(shown.substr(0, dots), name.substr(0, dots)) << length;
    EXPECT_EQ(tail, name.substr(name.size() - tail.size())) << length;
    EXPECT_GE(dots, MESSAGENAMEMAX / 2 - 3);
    EXPECT_GE(tail.size(), MESSAGENAMEMAX / 2 - 3);
  }
  // Four shortened names and the text around them fit the buffer.
  const std::string name(5000, 'n');
  ERRORMSG("cannot read \"%s\" or \"%s\" with \"%s\" into \"%s\": %s",
           messagename(name.c_str()).text, messagename(name.c_str()).text,
           messagename(name.c_str()).text, messagename(name.c_str()).text, "no such file");
  // The fixed text comes to 13 + 6 + 8 + 8 + 3 + 12 = 50 characters around the four quoted names.
  EXPECT_EQ(strlen(errormessagebuffer()), 4 * MESSAGENAMEMAX + 50);
}

TEST(ErrorbufferDeathTest, MessagesOf1024CharactersEndTheProgram) {
  // 1024 characters leave no room for the terminator, so the process exits with code 1.
  const std::string toolong(1024, 'b');
  EXPECT_EXIT(formaterrormessage("writer.cpp", 77, "%s", toolong.c_str()),
              ::testing::ExitedWithCode(1),
              "^file writer.cpp, line 77: space for errormessage too small\n$");
  // The bound holds for the formatted length, not the length of the format.
  EXPECT_EXIT(formaterrormessage("writer.cpp", 78, "%1020s%lu", "", Uint(1234)),
              ::testing::ExitedWithCode(1), "line 78: space for errormessage too small");
  // NOTSUPPOSED ends the process with code 1 and reports the base file name and a line number.
  EXPECT_EXIT(NOTSUPPOSED, ::testing::ExitedWithCode(1),
              "^foundation_spacemanage.cpp: line [0-9]+: This case is not supposed to occur\n$");
}

}  // namespace
