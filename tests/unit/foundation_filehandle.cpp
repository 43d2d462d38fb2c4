// The file registry, block reads and writes, temporary and staged files, locks on staging names,
// path and string services, the check of output names, held verbose lines, the integer power and
// generic output streams.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "foundation.h"
#include "stagedfiles.h"

namespace {

namespace fs = std::filesystem;

class Scratchdir : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tolvexfhXXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string makefile(const std::string &name, const std::string &content) {
    const std::string path = (fs::path(dir) / name).string();
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  static std::string readfile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string dir;
};

using Fileregistry = Scratchdir;

TEST_F(Fileregistry, OpenWriteReadClose) {
  const std::string missing = dir + "/missing";
  EXPECT_EQ(CREATEFILEHANDLE(missing.c_str(), "rb"), nullptr);
  EXPECT_EQ(std::string(errormessagebuffer()),
            "cannot open file \"" + missing + "\": No such file or directory");
  checkfilehandles();  // nothing registered
  // fopen opens a directory for reading; the registry refuses it as a file it cannot open.
  EXPECT_EQ(CREATEFILEHANDLE(dir.c_str(), "rb"), nullptr);
  EXPECT_EQ(std::string(errormessagebuffer()), "cannot open file \"" + dir + "\": Is a directory");
  checkfilehandles();

  const std::string path1 = dir + "/one", path2 = dir + "/two";
  FILE *fp1 = CREATEFILEHANDLE(path1.c_str(), "wb");
  FILE *fp2 = CREATEFILEHANDLE(path2.c_str(), "w");
  ASSERT_NE(fp1, nullptr);
  ASSERT_NE(fp2, nullptr);
  const Uint values[3] = {1, 2, 3};
  EXPECT_EQ(WRITETOFILEHANDLE(values, sizeof(Uint), 3, fp1), 0);
  EXPECT_EQ(DELETEFILEHANDLE(fp1), 0);
  EXPECT_EQ(DELETEFILEHANDLE(fp2), 0);
  EXPECT_EQ(getspacecurrent(), 0U) << "closing the last file releases the table";
  checkfilehandles();

  FILE *in = CREATEFILEHANDLE(path1.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  Uint back[4] = {0, 0, 0, 0};
  EXPECT_EQ(readfromfilehandle(TOLVEXFILE, __LINE__, back, sizeof(Uint), 3, in), 0);
  EXPECT_EQ(back[2], 3U);
  EXPECT_EQ(readfromfilehandle("reader.cpp", 9, back, sizeof(Uint), 1, in), -1);
  EXPECT_EQ(std::string(errormessagebuffer()).rfind("reader.cpp 9: cannot read 1 items of size 8 "
                                                    "to " + path1 + ": ", 0), 0U);
  // A stream opened for reading refuses writes; the failure is reported, naming the file.
  EXPECT_EQ(WRITETOFILEHANDLE(values, sizeof(Uint), 3, in), -1);
  EXPECT_EQ(std::string(errormessagebuffer()),
            "cannot write file \"" + path1 + "\": " + strerror(EBADF));
  EXPECT_EQ(DELETEFILEHANDLE(in), 0);
  EXPECT_EQ(checkspaceleak(), 0);
}

TEST_F(Fileregistry, FailuresThatEndTheProgram) {
  const std::string path = makefile("f", "x");
  EXPECT_EXIT(
      {
        FILE *fp = createfilehandle("opener.cpp", 33, path.c_str(), "rb");
        (void)fp;
        checkfilehandles();
      },
      ::testing::ExitedWithCode(1), "^unclosed file: openend in file opener.cpp, line 33\n$");
  EXPECT_EXIT(createfilehandle("opener.cpp", 34, path.c_str(), "rb+"),
              ::testing::ExitedWithCode(1),
              "file opener.cpp, line 34: cannot open file \".*/f\": illegal open mode \"rb\\+\"\n"
              "filehandle.cpp: line [0-9]+: This case is not supposed to occur\n");
  EXPECT_EXIT(
      {
        FILE *unregistered = fopen(path.c_str(), "rb");
        deletefilehandle("closer.cpp", 35, unregistered);
      },
      ::testing::ExitedWithCode(1),
      "file closer.cpp, line 35: cannot open file: fd=[0-9]+, not enough file handles "
      "available\n");
  EXPECT_EXIT(
      {
        FILE *registered = createfilehandle("opener.cpp", 36, path.c_str(), "rb");
        FILE *unregistered = fopen(path.c_str(), "rb");
        deletefilehandle("closer.cpp", 37, unregistered);
        (void)registered;
      },
      ::testing::ExitedWithCode(1),
      "file closer.cpp, line 37: cannot open file: fd=[0-9]+, file handle not occurpied\n");
  // A name longer than the platform allows cannot be opened: a message quoting its start and
  // end, no crash.
  const std::string toolong = dir + "/" + std::string(300, 'a');
  EXPECT_EQ(CREATEFILEHANDLE(toolong.c_str(), "wb"), nullptr);
  EXPECT_EQ(std::string(errormessagebuffer()),
            "cannot open file \"" + toolong.substr(0, 98) + "..." +
                toolong.substr(toolong.size() - 99) + "\": File name too long");
}

TEST_F(Fileregistry, TemporaryFiles) {
  Tmpfile tmp;
  inittmpfile(&tmp);
  const std::string prefix = dir + "/part";
  ASSERT_EQ(maketmpfile(TOLVEXFILE, __LINE__, &tmp, prefix.c_str()), 0);
  EXPECT_EQ(tmp.allocated, prefix.size() + 7);
  const std::string first = tmp.name;
  EXPECT_EQ(first.rfind(prefix, 0), 0U);
  EXPECT_EQ(first.size(), prefix.size() + 6);
  EXPECT_EQ(fputs("text", tmp.stream) >= 0, true);
  EXPECT_EQ(DELETEFILEHANDLE(tmp.stream), 0);
  EXPECT_EQ(readfile(first), "text");
  // The buffer is reused; a second name is a different, new file.
  char *buffer = tmp.name;
  ASSERT_EQ(maketmpfile(TOLVEXFILE, __LINE__, &tmp, prefix.c_str()), 0);
  EXPECT_EQ(tmp.name, buffer);
  EXPECT_NE(std::string(tmp.name), first);
  EXPECT_EQ(DELETEFILEHANDLE(tmp.stream), 0);
  unlink(tmp.name);
  ASSERT_EQ(maketmpfile(TOLVEXFILE, __LINE__, &tmp, nullptr), 0);
  EXPECT_EQ(std::string(tmp.name).rfind("/tmp/Tolvex", 0), 0U);
  EXPECT_EQ(tmp.allocated, prefix.size() + 7) << "a long enough buffer is kept";
  EXPECT_EQ(DELETEFILEHANDLE(tmp.stream), 0);
  unlink(tmp.name);
  Tmpfile fresh;
  inittmpfile(&fresh);
  ASSERT_EQ(maketmpfile(TOLVEXFILE, __LINE__, &fresh, nullptr), 0);
  EXPECT_EQ(fresh.allocated, 18U) << "the default prefix /tmp/Tolvex needs 18 bytes";
  EXPECT_EQ(DELETEFILEHANDLE(fresh.stream), 0);
  unlink(fresh.name);
  freetmpfile(&fresh);
  const std::string nodir = dir + "/nosuchdir/x";
  EXPECT_EQ(maketmpfile(TOLVEXFILE, __LINE__, &tmp, nodir.c_str()), -1);
  EXPECT_EQ(std::string(errormessagebuffer()).rfind("cannot open file \"" + nodir, 0), 0U);
  freetmpfile(&tmp);
  EXPECT_EQ(tmp.name, nullptr);
  EXPECT_EQ(checkspaceleak(), 0);
  checkfilehandles();
}

// Writes to /dev/full fail with "No space left on device" once they leave the stream's buffer.
// A failure is reported once, naming the stream, with the system's reason where it is still
// known; closing a stream reports a failure that no check has reported, and the stream is closed
// and unregistered all the same.
TEST(Writefailures, ReportedOnceNamingTheStream) {
  const std::string full = "file \"/dev/full\": ";
  const std::string nospace = strerror(ENOSPC);
  const std::string morethanbuffer(3 * BUFSIZ, 'x');
  struct Case {
    const char *what;
    std::function<void(FILE *)> write;
    std::function<int(FILE *)> check;
    int checkresult;
    std::string checkmessage;  // the message after the check, when it fails
    int closeresult;
    std::string closemessage;  // the message after the close, when it fails
  };
  const auto nocheck = [](FILE *) { return 0; };
  const auto failedflush = [](FILE *fp) {
    fputs("abc", fp);
    EXPECT_NE(fflush(fp), 0);  // fails unchecked and empties the buffer
  };
  const Case cases[] = {
      {"text in the buffer, flushed", [](FILE *fp) { fputs("abc", fp); }, flushwrittenstream,
       -1, "cannot write " + full + nospace, 0, ""},
      {"more than the buffer holds, checked right after",
       [&](FILE *fp) { fputs(morethanbuffer.c_str(), fp); }, checkwrittenstream, -1,
       "cannot write " + full + nospace, 0, ""},
      {"an unchecked failure, nothing left to write", failedflush, nocheck, 0, "", -1,
       "cannot write " + full + "an earlier write failed"},
      {"an unchecked failure, more text left to write",
       [&](FILE *fp) {
         failedflush(fp);
         fputs("def", fp);
       },
       nocheck, 0, "", -1, "cannot write " + full + nospace},
  };
  for (const Case &c : cases) {
    FILE *fp = CREATEFILEHANDLE("/dev/full", "w");
    ASSERT_NE(fp, nullptr) << errormessagebuffer();
    c.write(fp);
    formaterrormessage("", 0, "none");
    EXPECT_EQ(c.check(fp), c.checkresult) << c.what;
    EXPECT_EQ(std::string(errormessagebuffer()), c.checkresult == 0 ? "none" : c.checkmessage)
        << c.what;
    formaterrormessage("", 0, "none");
    EXPECT_EQ(DELETEFILEHANDLE(fp), c.closeresult) << c.what;
    EXPECT_EQ(std::string(errormessagebuffer()), c.closeresult == 0 ? "none" : c.closemessage)
        << c.what;
    if (c.closemessage.rfind("cannot write", 0) == 0) {
      checkfilehandles();  // closed and unregistered although the text was lost
      EXPECT_EQ(getspacecurrent(), 0U);
    }
  }
  // Text still in the buffer has not failed yet; the close that writes it fails, and the entry
  // stays registered (so in a child process).
  EXPECT_EXIT(
      {
        FILE *fp = CREATEFILEHANDLE("/dev/full", "w");
        fputs("abc", fp);
        const int checked = checkwrittenstream(fp);
        const int closed = DELETEFILEHANDLE(fp);
        fprintf(stderr, "%d %d %s\n", checked, closed, errormessagebuffer());
        exit(0);
      },
      ::testing::ExitedWithCode(0),
      "^0 -1 cannot close file \"/dev/full\": No space left on device\n$");
  // A stream the registry does not know is named by its descriptor.
  FILE *unregistered = fopen("/dev/full", "w");
  ASSERT_NE(unregistered, nullptr);
  fputs("abc", unregistered);
  EXPECT_EQ(flushwrittenstream(unregistered), -1);
  EXPECT_EQ(std::string(errormessagebuffer()),
            "cannot write file descriptor " + std::to_string(fileno(unregistered)) + ": " +
                nospace);
  EXPECT_EQ(flushwrittenstream(unregistered), 0) << "reported once";
  fclose(unregistered);
  // A failed block write names the file and the reason; the close does not report the failure
  // again. Standard output is named as such.
  FILE *fp = CREATEFILEHANDLE("/dev/full", "w");
  ASSERT_NE(fp, nullptr);
  EXPECT_EQ(WRITETOFILEHANDLE(morethanbuffer.data(), 1, morethanbuffer.size(), fp), -1);
  EXPECT_EQ(std::string(errormessagebuffer()), "cannot write " + full + nospace);
  formaterrormessage("", 0, "none");
  EXPECT_EQ(DELETEFILEHANDLE(fp), 0);
  EXPECT_EQ(std::string(errormessagebuffer()), "none");
  checkfilehandles();
  EXPECT_EXIT(
      {
        if (freopen("/dev/full", "w", stdout) == nullptr) {
          exit(2);
        }
        const int written = WRITETOFILEHANDLE(morethanbuffer.data(), 1, morethanbuffer.size(),
                                              stdout);
        fprintf(stderr, "%d %s\n", written, errormessagebuffer());
        exit(0);
      },
      ::testing::ExitedWithCode(0), "^-1 cannot write standard output: " + nospace + "\n$");
}

TEST(Paths, StringsAndBaseNames) {
  char *name = CONCATPATHSUFFIX("idx", "prj");
  EXPECT_STREQ(name, "idx.prj");
  EXPECT_EQ(getspacecurrent(), 8U);
  char *copy = DYNAMICSTRDUP("abc");
  EXPECT_STREQ(copy, "abc");
  EXPECT_EQ(getspacecurrent(), 12U);
  FREESPACE(name);
  FREESPACE(copy);

  char dest[260];
  const std::string fits(259, 'x'), toolong(260, 'y');
  strcpy(dest, "old");
  EXPECT_EQ(safestringcopy(dest, toolong.c_str(), sizeof(dest)), -1);
  EXPECT_EQ(std::string(errormessagebuffer()),
            "string \"" + std::string(98, 'y') + "..." + std::string(99, 'y') +
                "\" is too long, cannot copy, maximum length is 260");
  EXPECT_STREQ(dest, "old") << "nothing is copied";
  EXPECT_EQ(safestringcopy(dest, fits.c_str(), sizeof(dest)), 0);
  EXPECT_EQ(std::string(dest), fits);

  struct Case {
    const char *path, *base;
  };
  for (Case c : {Case{"", "."}, Case{"/", "/"}, Case{"///", "/"}, Case{"seq/db.fna", "db.fna"},
                 Case{"dir/file/", "file"}, Case{"dir/file//", "file"}, Case{"plain", "plain"},
                 Case{"/abs", "abs"}}) {
    char *base = kx_getbasename(c.path);
    EXPECT_STREQ(base, c.base) << "path \"" << c.path << "\"";
    free(base);
  }
  EXPECT_EQ(islittleendian(), 1);

  struct Joincase {
    const char *directory, *name, *path;
  };
  for (Joincase c : {Joincase{"/", "idx", "/idx"}, Joincase{"/tmp", "idx", "/tmp/idx"},
                     Joincase{"/tmp/", "idx", "/tmp/idx"}, Joincase{"rel", "a/b", "rel/a/b"},
                     Joincase{"", "idx", "idx"}, Joincase{".", "idx", "./idx"}}) {
    EXPECT_EQ(joinpath(c.directory, c.name), c.path)
        << "directory \"" << c.directory << "\", name \"" << c.name << "\"";
  }
}

TEST(Paths, IntegerPower) {
  struct Case {
    Uint base, exponent, result;
  };
  for (Case c : {Case{4, 0, 1}, Case{20, 3, 8000}, Case{0, 0, 1}, Case{0, 5, 0},
                 Case{1, UINT64_MAX, 1}, Case{2, 63, Uint(1) << 63},
                 Case{10, 19, 10000000000000000000UL}, Case{4, 12, 16777216},
                 Case{3, 40, 12157665459056928801UL}}) {
    Uint result = 0;
    EXPECT_EQ(integerpower(&result, c.base, c.exponent), 0) << c.base << "^" << c.exponent;
    EXPECT_EQ(result, c.result) << c.base << "^" << c.exponent;
  }
  for (Case c : {Case{2, 64, 0}, Case{10, 20, 0}, Case{3, 41, 0}, Case{UINT64_MAX, 2, 0}}) {
    Uint result = 77;
    EXPECT_EQ(integerpower(&result, c.base, c.exponent), -1) << c.base << "^" << c.exponent;
    EXPECT_EQ(result, 77U) << "no truncated value is stored";
  }
}

using Stagedfiles = Scratchdir;

// The names in a folder, sorted (hidden ones included, . and .. not).
std::vector<std::string> folderentries(const std::string &dir) {
  std::vector<std::string> names;
  for (const auto &entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Stages path with the given content; the stream is closed again.
void stage(const std::string &path, const std::string &content) {
  FILE *fp = CREATESTAGEDFILE(path.c_str());
  ASSERT_NE(fp, nullptr) << errormessagebuffer();
  EXPECT_EQ(WRITETOFILEHANDLE(content.data(), 1, content.size(), fp), 0);
  EXPECT_EQ(DELETEFILEHANDLE(fp), 0);
}

TEST_F(Stagedfiles, ReplaceTheirFilesOnlyWhenPlaced) {
  const std::string a = makefile("a", "old a"), c = makefile("c", "old c");
  const std::string b = dir + "/b";
  const mode_t mask = umask(022);
  stage(a, "new a");
  stage(b, "new b");
  umask(mask);
  EXPECT_EQ(readfile(a), "old a") << "replaced before the placement";
  EXPECT_FALSE(fs::exists(b));
  EXPECT_EQ(stagedpaths(), (std::vector<std::string>{a, b}));
  EXPECT_EQ(stagedname(c.c_str()), nullptr);
  const std::string tmpname = stagedname(a.c_str());
  EXPECT_EQ(fs::path(tmpname).parent_path(), fs::path(dir)) << "not beside its file";
  EXPECT_EQ(fs::path(tmpname).filename().string().rfind(".tolvex.", 0), 0u) << tmpname;
  EXPECT_EQ(readfile(tmpname), "new a");
  struct stat status;
  ASSERT_EQ(stat(tmpname.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0644u) << "the permissions of a new file";
  // A path is staged once; the stream of a staged file is registered under its path.
  EXPECT_EQ(CREATESTAGEDFILE(a.c_str()), nullptr);
  EXPECT_EQ(std::string(errormessagebuffer()),
            "cannot open file \"" + a + "\": " + strerror(EEXIST));
  FILE *fp = CREATESTAGEDFILE((dir + "/d").c_str());
  ASSERT_NE(fp, nullptr);
  char byte;
  EXPECT_NE(readfromfilehandle(TOLVEXFILE, __LINE__, &byte, 1, 1, fp), 0);
  EXPECT_NE(std::string(errormessagebuffer()).find(" to " + dir + "/d: "), std::string::npos)
      << errormessagebuffer();
  clearerr(fp);  // the failed read is no failed write
  EXPECT_EQ(DELETEFILEHANDLE(fp), 0);

  // c goes for good (known beforehand); a is replaced; e does not exist.
  const std::vector<std::string> withdraw = {c, a, dir + "/e", c};
  EXPECT_EQ(stagedremovals(withdraw), std::vector<std::string>{c});
  ASSERT_EQ(placestagedfiles(withdraw), 0) << errormessagebuffer();
  EXPECT_EQ(readfile(a), "new a");
  EXPECT_EQ(readfile(b), "new b");
  EXPECT_EQ(readfile(dir + "/d"), "");
  EXPECT_EQ(folderentries(dir), (std::vector<std::string>{"a", "b", "d"}));
  EXPECT_TRUE(stagedpaths().empty());
  EXPECT_EQ(placestagedfiles({}), 0) << "nothing staged";
  EXPECT_EQ(checkspaceleak(), 0);
  checkfilehandles();
}

TEST_F(Stagedfiles, FailuresLeaveTheOldFilesAndNoTemporaryFile) {
  const std::string a = makefile("a", "old a");
  const std::string nofolder = dir + "/none/x";
  EXPECT_EQ(CREATESTAGEDFILE(nofolder.c_str()), nullptr);
  EXPECT_EQ(std::string(errormessagebuffer()),
            "cannot open file \"" + nofolder + "\": " + strerror(ENOENT));
  EXPECT_TRUE(stagedpaths().empty());
  // Discarded.
  stage(a, "new a");
  stage(dir + "/b", "new b");
  discardstagedfiles();
  EXPECT_TRUE(stagedpaths().empty());
  EXPECT_EQ(folderentries(dir), std::vector<std::string>{"a"});
  EXPECT_EQ(readfile(a), "old a");
  discardstagedfiles();  // nothing staged
  // A folder among the files to remove or to replace is refused before anything changes.
  ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
  const std::string c = makefile("c", "old c");
  for (const bool asstaged : {false, true}) {
    stage(a, "new a");
    if (asstaged) {
      stage(dir + "/sub", "new sub");
    }
    EXPECT_EQ(placestagedfiles({c, asstaged ? dir + "/none" : dir + "/sub"}), -1);
    EXPECT_EQ(std::string(errormessagebuffer()),
              std::string(asstaged ? "cannot create file \"" : "cannot remove file \"") + dir +
                  "/sub\": " + strerror(EISDIR));
    EXPECT_TRUE(stagedpaths().empty());
    EXPECT_EQ(folderentries(dir), (std::vector<std::string>{"a", "c", "sub"}));
    EXPECT_EQ(readfile(a), "old a");
    EXPECT_EQ(readfile(c), "old c");
  }
  EXPECT_EQ(checkspaceleak(), 0);
  checkfilehandles();
}

}  // namespace

// The calls of rename are wrapped (see tests/CMakeLists.txt): the one numbered failingrename
// (from 1; 0: none) fails with EIO, as a file system may refuse any step.
int failingrename = 0;
int renamecalls = 0;
extern "C" int __real_rename(const char *from, const char *to);
extern "C" int __wrap_rename(const char *from, const char *to) {
  if (++renamecalls == failingrename) {
    errno = EIO;
    return -1;
  }
  return __real_rename(from, to);
}

// The calls of flock are wrapped too: before the one numbered replacingflock (from 1; 0: none)
// takes its lock, the file at replacedlockfile is removed and made anew, as when the holder of
// a lock releases it between another process's open and lock and a third process makes the
// file again.
int replacingflock = 0;
int flockcalls = 0;
const char *replacedlockfile = nullptr;
extern "C" int __real_flock(int fd, int operation);
extern "C" int __wrap_flock(int fd, int operation) {
  if (++flockcalls == replacingflock) {
    unlink(replacedlockfile);
    close(open(replacedlockfile, O_WRONLY | O_CREAT, 0644));
  }
  return __real_flock(fd, operation);
}

namespace {

// A placement that fails at any of its steps (moving an old file aside, putting a new one in
// place) puts every old file back and leaves no new or temporary file.
TEST_F(Stagedfiles, PlacementFailingOnTheWayPutsTheOldFilesBack) {
  const std::string a = makefile("a", "old a"), c = makefile("c", "old c"),
                    p = makefile("p", "old p");
  // Moving aside p, c and a (three renames), then placing a, b and p (three more).
  for (int step = 1; step <= 6; step++) {
    SCOPED_TRACE("failing step " + std::to_string(step));
    stage(a, "new a");
    stage(dir + "/b", "new b");
    stage(p, "new p");
    renamecalls = 0;
    failingrename = step;
    EXPECT_EQ(placestagedfiles({p, c}), -1);
    failingrename = 0;
    // The steps up to the failing one, then a rename back for each old file moved aside.
    EXPECT_EQ(renamecalls, step <= 3 ? 2 * step - 1 : step + 3);
    EXPECT_EQ(std::string(errormessagebuffer()).substr(0, 12),
              step <= 3 ? "cannot remov" : "cannot creat");
    EXPECT_TRUE(stagedpaths().empty());
    EXPECT_EQ(folderentries(dir), (std::vector<std::string>{"a", "c", "p"}));
    EXPECT_EQ(readfile(a), "old a");
    EXPECT_EQ(readfile(c), "old c");
    EXPECT_EQ(readfile(p), "old p");
  }
  EXPECT_EQ(checkspaceleak(), 0);
  checkfilehandles();
}

// The end of a child process that staged a file, as its parent sees it.
struct Childend {
  bool signaled;
  int number;  // the signal, or the exit status
};

// Runs body in a child process with the signal handling of a program started from a terminal
// (every terminating signal at its default action) and waits for its end.
Childend runchild(const std::function<void()> &body) {
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    for (int signum : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGXCPU, SIGXFSZ}) {
      signal(signum, SIG_DFL);
    }
    body();
    _exit(99);
  }
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  return WIFSIGNALED(status) ? Childend{true, WTERMSIG(status)}
                             : Childend{false, WEXITSTATUS(status)};
}

TEST_F(Stagedfiles, RemovedWhenTheProgramEndsOnTheWay) {
  const std::string a = makefile("a", "old a");
  const std::string b = dir + "/b";
  // Ended by a terminating signal: the signal still ends the program.
  for (int signum : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGXCPU, SIGXFSZ}) {
    const Childend end = runchild([&] {
      stage(a, "new a");
      stage(b, "new b");
      raise(signum);
    });
    EXPECT_TRUE(end.signaled && end.number == signum) << strsignal(signum) << " " << end.number;
    EXPECT_EQ(folderentries(dir), std::vector<std::string>{"a"}) << strsignal(signum);
    EXPECT_EQ(readfile(a), "old a");
  }
  // Ended by exit (as a failure deep inside ends a program).
  Childend end = runchild([&] {
    stage(a, "new a");
    exit(3);
  });
  EXPECT_TRUE(!end.signaled && end.number == 3) << end.number;
  EXPECT_EQ(folderentries(dir), std::vector<std::string>{"a"});
  // A signal the program ignores is left alone: the run goes on, and its files are placed.
  end = runchild([&] {
    signal(SIGINT, SIG_IGN);
    stage(a, "new a");
    raise(SIGINT);
    exit(placestagedfiles({}) == 0 ? 4 : 5);
  });
  EXPECT_TRUE(!end.signaled && end.number == 4) << end.number;
  EXPECT_EQ(folderentries(dir), std::vector<std::string>{"a"});
  EXPECT_EQ(readfile(a), "new a");
  // Once the files are placed, the signals have their default action again.
  end = runchild([&] {
    stage(b, "new b");
    if (placestagedfiles({}) == 0) {
      struct sigaction action;
      sigaction(SIGTERM, nullptr, &action);
      exit(action.sa_handler == SIG_DFL ? 6 : 7);
    }
  });
  EXPECT_TRUE(!end.signaled && end.number == 6) << end.number;
  EXPECT_EQ(readfile(b), "new b");
}

using Stagingnamelocks = Scratchdir;

// Takes the lock of file the way another process takes it: flock on an open file description of
// its own (a lock belongs to the description, so this process conflicts with it as another
// process would). The descriptor; closing it ends that holder without removing the file, as a
// killed process ends.
int lockasanother(const std::string &file) {
  const int fd = open(file.c_str(), O_RDONLY | O_CREAT, 0644);
  EXPECT_GE(fd, 0) << file;
  EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0) << file;
  return fd;
}

// Whether another holder could take the lock of file now (the attempt is let go at once).
bool lockablebyanother(const std::string &file) {
  const int fd = open(file.c_str(), O_RDONLY);
  const bool free = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (fd >= 0) {
    close(fd);
  }
  return free;
}

ino_t inodeof(const std::string &file) {
  struct stat status;
  return lstat(file.c_str(), &status) == 0 ? status.st_ino : 0;
}

bool defaultaction(int signum) {
  struct sigaction action;
  sigaction(signum, nullptr, &action);
  return action.sa_handler == SIG_DFL;
}

TEST_F(Stagingnamelocks, OneHolderAtATime) {
  const std::string name = dir + "/idx", lockfile = name + ".lock";
  // Held by another: refused at once, the holder's file untouched.
  const int other = lockasanother(lockfile);
  const ino_t held = inodeof(lockfile);
  EXPECT_EQ(lockstagingname(name.c_str()), -1);
  EXPECT_EQ(std::string(errormessagebuffer()),
            "the lock file \"" + lockfile + "\" is held by another process");
  EXPECT_EQ(inodeof(lockfile), held);
  EXPECT_TRUE(defaultaction(SIGTERM)) << "nothing held, nothing to remove on a signal";
  // The holder ends without removing its file: the file stops nobody.
  close(other);
  ASSERT_EQ(lockstagingname(name.c_str()), 0) << errormessagebuffer();
  EXPECT_EQ(inodeof(lockfile), held);
  EXPECT_EQ(lockstagingname(name.c_str()), 0) << "held once";
  EXPECT_FALSE(lockablebyanother(lockfile));
  EXPECT_FALSE(defaultaction(SIGTERM)) << "a signal removes the lock file";
  const std::string second = dir + "/idx.6fr";
  ASSERT_EQ(lockstagingname(second.c_str()), 0) << errormessagebuffer();
  EXPECT_EQ(folderentries(dir), (std::vector<std::string>{"idx.6fr.lock", "idx.lock"}));
  unlockstagingnames();
  EXPECT_TRUE(folderentries(dir).empty());
  EXPECT_TRUE(defaultaction(SIGTERM));
  unlockstagingnames();  // nothing held
  // Released, the name is free for another.
  ASSERT_EQ(lockstagingname(name.c_str()), 0);
  unlockstagingnames();
  close(lockasanother(lockfile));
  EXPECT_EQ(checkspaceleak(), 0);
}

// A lock taken on a file that its holder removed meanwhile locks nothing anyone else sees: it is
// let go and taken again on the file at the path.
TEST_F(Stagingnamelocks, TakenAgainWhenTheLockFileWasReplaced) {
  const std::string name = dir + "/idx", lockfile = name + ".lock";
  makefile("idx.lock", "");
  const ino_t before = inodeof(lockfile);
  replacedlockfile = lockfile.c_str();
  flockcalls = 0;
  replacingflock = 1;
  EXPECT_EQ(lockstagingname(name.c_str()), 0) << errormessagebuffer();
  replacingflock = 0;
  EXPECT_EQ(flockcalls, 2);
  EXPECT_NE(inodeof(lockfile), before) << "the test did not replace the file";
  EXPECT_FALSE(lockablebyanother(lockfile)) << "the file at the path is not locked";
  // Released, a file that another put in place of the one locked stays.
  ASSERT_EQ(lockstagingname((dir + "/other").c_str()), 0);
  const std::string otherlock = dir + "/other.lock";
  ASSERT_EQ(unlink(otherlock.c_str()), 0);
  makefile("other.lock", "another's");
  unlockstagingnames();
  EXPECT_EQ(folderentries(dir), std::vector<std::string>{"other.lock"});
  EXPECT_EQ(readfile(otherlock), "another's");
  EXPECT_EQ(checkspaceleak(), 0);
}

TEST_F(Stagingnamelocks, RefusedWhereNoLockFileCanBe) {
  ASSERT_EQ(mkdir((dir + "/folder.lock").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo((dir + "/pipe.lock").c_str(), 0644), 0);
  const std::string target = makefile("target", "keep");
  ASSERT_EQ(symlink(target.c_str(), (dir + "/link.lock").c_str()), 0);
  struct Case {
    const char *name;
    int error;
  };
  // A named pipe is never opened for long: a lock must not wait for a writer.
  for (const Case c : {Case{"folder", EISDIR}, Case{"none/idx", ENOENT}, Case{"pipe", EEXIST},
                       Case{"link", ELOOP}}) {
    const std::string name = dir + "/" + c.name;
    EXPECT_EQ(lockstagingname(name.c_str()), -2) << c.name;
    EXPECT_EQ(std::string(errormessagebuffer()),
              "cannot create file \"" + name + ".lock\": " + strerror(c.error));
    EXPECT_TRUE(defaultaction(SIGTERM)) << c.name;
  }
  EXPECT_EQ(folderentries(dir),
            (std::vector<std::string>{"folder.lock", "link.lock", "pipe.lock", "target"}));
  EXPECT_EQ(readfile(target), "keep");
  EXPECT_EQ(checkspaceleak(), 0);
}

// A lock file goes when the program ends, also by a terminating signal; the signals keep their
// handler while a name is locked, also after its files are placed.
TEST_F(Stagingnamelocks, RemovedWhenTheProgramEnds) {
  const std::string name = dir + "/idx";
  for (int signum : {SIGINT, SIGTERM, SIGPIPE}) {
    const Childend end = runchild([&] {
      if (lockstagingname(name.c_str()) == 0) {
        raise(signum);
      }
    });
    EXPECT_TRUE(end.signaled && end.number == signum) << strsignal(signum) << " " << end.number;
    EXPECT_TRUE(folderentries(dir).empty()) << strsignal(signum);
  }
  Childend end = runchild([&] {
    if (lockstagingname(name.c_str()) == 0) {
      exit(3);
    }
  });
  EXPECT_TRUE(!end.signaled && end.number == 3) << end.number;
  EXPECT_TRUE(folderentries(dir).empty());
  end = runchild([&] {
    if (lockstagingname(name.c_str()) != 0) {
      _exit(4);
    }
    stage(dir + "/idx.prj", "new");
    if (placestagedfiles({}) != 0 || defaultaction(SIGTERM)) {
      _exit(5);
    }
    unlockstagingnames();
    _exit(defaultaction(SIGTERM) ? 6 : 7);
  });
  EXPECT_TRUE(!end.signaled && end.number == 6) << end.number;
  EXPECT_EQ(folderentries(dir), std::vector<std::string>{"idx.prj"});
}

using Pathsearch = Scratchdir;

TEST_F(Pathsearch, SearchesTheDirectoryList) {
  const std::string d1 = dir + "/d1", d2 = dir + "/d2";
  fs::create_directories(d1);
  fs::create_directories(d2);
  std::ofstream(d2 + "/map.txt") << "in d2";
  const char *variable = "TOLVEXTESTSMAPDIR";
  unsetenv(variable);
  EXPECT_EQ(scanpathsforfile(variable, "map.txt"), nullptr);
  EXPECT_STREQ(errormessagebuffer(), "cannot find file \"map.txt\"");
  // Directories given with and without a closing '/'.
  for (const std::string &listed : {d2, d2 + "/"}) {
    setenv(variable, (";" + d1 + ";;" + listed).c_str(), 1);
    FILE *fp = scanpathsforfile(variable, "map.txt");
    ASSERT_NE(fp, nullptr) << listed;
    char text[16] = {0};
    EXPECT_EQ(fread(text, 1, sizeof(text) - 1, fp), 5U);
    EXPECT_STREQ(text, "in d2");
    EXPECT_EQ(DELETEFILEHANDLE(fp), 0);
  }
  EXPECT_EQ(scanpathsforfile(variable, "none.txt"), nullptr);
  EXPECT_STREQ(errormessagebuffer(), "cannot find file \"none.txt\"");
  EXPECT_EQ(scanpathsforfile(variable, "sub/map.txt"), nullptr);
  EXPECT_STREQ(errormessagebuffer(),
               "filename \"sub/map.txt\" contains illegal symbol '/': the path list specified by "
               "environment variable \"TOLVEXTESTSMAPDIR\" cannot be searched for it");
  // A name found as given is opened without the search.
  FILE *fp = scanpathsforfile(variable, (d2 + "/map.txt").c_str());
  ASSERT_NE(fp, nullptr);
  EXPECT_EQ(DELETEFILEHANDLE(fp), 0);
  // A directory of the name given is passed over by the search, and named when nothing is
  // found; with a '/' in the name it is named at once.
  const std::string cwd = fs::current_path().string();
  fs::current_path(dir);
  fs::create_directories("map.txt");
  fp = scanpathsforfile(variable, "map.txt");
  EXPECT_NE(fp, nullptr) << errormessagebuffer();
  if (fp != nullptr) {
    EXPECT_EQ(DELETEFILEHANDLE(fp), 0);
  }
  unsetenv(variable);
  EXPECT_EQ(scanpathsforfile(variable, "map.txt"), nullptr);
  EXPECT_STREQ(errormessagebuffer(), "cannot open file \"map.txt\": Is a directory");
  EXPECT_EQ(scanpathsforfile(variable, "./map.txt"), nullptr);
  EXPECT_STREQ(errormessagebuffer(), "cannot open file \"./map.txt\": Is a directory");
  fs::current_path(cwd);
  EXPECT_TRUE(fileexists(d1.c_str()));
  EXPECT_FALSE(fileexists((d1 + "/x").c_str()));
  EXPECT_TRUE(isdirectory(d1.c_str()));
  EXPECT_FALSE(isdirectory((d2 + "/map.txt").c_str()));
  EXPECT_FALSE(isdirectory((d1 + "/x").c_str()));
  EXPECT_EQ(checkspaceleak(), 0);
  checkfilehandles();
}

using Outputpaths = Scratchdir;

// The output names that options give are checked before a run writes anything, and the check
// leaves the folder as it found it: a file name is opened (a new one removed again, an existing
// one unchanged), a prefix is tried with a file of its own that is removed.
TEST_F(Outputpaths, RefusedOrAcceptedWithoutTraces) {
  fs::create_directories(dir + "/folder");
  const std::string kept = makefile("kept.fna", ">kept\nacgt\n");
  makefile("plain", "a file\n");
  const std::string longprefix = dir + "/" + std::string(TOLVEXPATHMAX - OUTPUTSUFFIXMAX, 'p');
  const struct {
    std::string path;
    Outputpath kind;
    const char *message;  // nullptr: accepted
  } cases[] = {
      {dir + "/new.fna", Outputpath::file, nullptr},
      {kept, Outputpath::file, nullptr},
      {"/dev/null", Outputpath::file, nullptr},
      {dir + "/pre", Outputpath::prefix, nullptr},
      {dir + "/folder/pre", Outputpath::prefix, nullptr},
      {"", Outputpath::prefix,
       "cannot create files with prefix \"\" of option -o: the name is empty"},
      {"", Outputpath::file, "cannot create file \"\" of option -o: the name is empty"},
      {dir + "/folder/", Outputpath::prefix, "the name is empty"},
      {dir + "/folder", Outputpath::file, "Is a directory"},
      {dir + "/missing/pre", Outputpath::prefix, "/missing\": No such file or directory"},
      {dir + "/plain/nr.fna", Outputpath::file, "/plain\": Not a directory"},
      {"/proc/nr.fna", Outputpath::file, "cannot create file \"/proc/nr.fna\" of option -o: "},
      {"/proc/pre", Outputpath::prefix, "cannot create files with prefix \"/proc/pre\""},
      {longprefix, Outputpath::prefix, "of option -o: File name too long"},
      {dir + "/" + std::string(200, 'p'), Outputpath::prefix, nullptr},
  };
  for (const auto &c : cases) {
    const int rval = checkoutputpath(c.path.c_str(), c.kind, "-o");
    if (c.message == nullptr) {
      EXPECT_EQ(rval, 0) << c.path << ": " << errormessagebuffer();
    } else {
      EXPECT_EQ(rval, -1) << c.path;
      EXPECT_NE(std::string(errormessagebuffer()).find(c.message), std::string::npos)
          << c.path << ": " << errormessagebuffer();
    }
  }
  std::vector<std::string> names;
  for (const auto &entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"folder", "kept.fna", "plain"}));
  EXPECT_TRUE(fs::is_empty(dir + "/folder"));
  EXPECT_EQ(readfile(kept), ">kept\nacgt\n");
  // The name alone, as the index builders check it.
  EXPECT_EQ(checkoutputname("missing/idx", Outputpath::prefix, "-indexname"), 0);
  EXPECT_EQ(checkoutputname("idx/", Outputpath::prefix, "-indexname"), -1);
  EXPECT_STREQ(errormessagebuffer(),
               "cannot create files with prefix \"idx/\" of option -indexname: the name is empty");
  checkfilehandles();
}

// An existing file is written where it stands: a user who may write the file but not its
// folder (as /dev/null in /dev) may name it, while a new file there is refused. The check runs
// in a child process as a user other than the superuser, whose access checks pass everywhere.
TEST_F(Outputpaths, ExistingFileInAFolderThatTakesNoNewFiles) {
  const std::string folder = dir + "/readonly";
  fs::create_directories(folder);
  const std::string existing = makefile("readonly/kept.fna", ">kept\nacgt\n");
  const fs::perms readwrite = fs::perms::owner_read | fs::perms::owner_write |
                              fs::perms::group_read | fs::perms::group_write |
                              fs::perms::others_read | fs::perms::others_write;
  const fs::perms readsearch = fs::perms::owner_all | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read |
                               fs::perms::others_exec;
  fs::permissions(existing, readwrite);
  fs::permissions(dir, readsearch | fs::perms::owner_write);
  fs::permissions(folder, readsearch & ~fs::perms::owner_write);
  const struct {
    std::string path;
    bool accepted;
  } cases[] = {{"/dev/null", true}, {existing, true}, {folder + "/new.fna", false}};
  EXPECT_EXIT(
      {
        constexpr uid_t nobody = 65534;
        if (geteuid() == 0 && (setgid(nobody) != 0 || setuid(nobody) != 0)) {
          fprintf(stderr, "cannot run as user %u\n", (unsigned)nobody);
          _exit(2);
        }
        for (const auto &c : cases) {
          if ((checkoutputpath(c.path.c_str(), Outputpath::file, "-o") == 0) != c.accepted) {
            fprintf(stderr, "%s: %s\n", c.path.c_str(),
                    c.accepted ? errormessagebuffer() : "accepted");
            _exit(1);
          }
        }
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(readfile(existing), ">kept\nacgt\n");
}

// The verbose lines of a step are held while it may still be refused: dropped when it is,
// passed on in their order when it is not; a holder inside another passes its lines to the
// outer one, which decides for both.
std::vector<std::string> printed;
void printline(const char *line) { printed.emplace_back(line); }

TEST(Verboseholder, HoldsDropsAndPassesOn) {
  printed.clear();
  {
    Verboseholder held(printline);
    held.printer()("dropped");
  }
  EXPECT_TRUE(printed.empty());
  {
    Verboseholder outer(printline);
    outer.printer()("first");
    {
      Verboseholder inner(outer.printer());
      inner.printer()("second");
      inner.printer()("third");
      inner.passon();
    }
    {
      Verboseholder refused(outer.printer());
      refused.printer()("not shown");
    }
    outer.printer()("fourth");
    EXPECT_TRUE(printed.empty());
    outer.passon();
  }
  EXPECT_EQ(printed, (std::vector<std::string>{"first", "second", "third", "fourth"}));
  Verboseholder silent(nullptr);
  EXPECT_EQ(silent.printer(), nullptr);
  silent.passon();
}

using Genericfiles = Scratchdir;

TEST_F(Genericfiles, PlainAndGzipStreams) {
  for (int kind : {0, 1}) {
    const std::string path = dir + (kind == 0 ? "/plain.txt" : "/packed.gz");
    Genericfile *out = genopen(kind, path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(genprintf(out, "%s %lu\n", "value", Uint(42)), 9);
    genputc('z', out);
    EXPECT_EQ(genclose(out), 0);
    Genericfile *in = genopen(kind, path.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    std::string text;
    for (int c = gengetc(in); c != EOF; c = gengetc(in)) {
      text.push_back((char)c);
    }
    EXPECT_EQ(genclose(in), 0);
    EXPECT_EQ(text, "value 42\nz") << "kind " << kind;
    if (kind == 1) {
      EXPECT_NE(readfile(path), text) << "the file is compressed";
    }
  }
  EXPECT_EQ(genopen(0, (dir + "/no/such").c_str(), "rb"), nullptr);
  EXPECT_EQ(checkspaceleak(), 0) << "a failed open releases its record";
  testing::internal::CaptureStdout();
  EXPECT_EQ(genprintf(nullptr, "to %s", "stdout"), 9);
  genputc('!', nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "to stdout!");
  // A plain record around an existing stream, as the alignment printers use it.
  FILE *fp = CREATEFILEHANDLE((dir + "/local").c_str(), "w");
  Genericfile local{0, fp};
  genprintf(&local, "%d", 7);
  EXPECT_EQ(DELETEFILEHANDLE(fp), 0);
  EXPECT_EQ(readfile(dir + "/local"), "7");
}

TEST_F(Genericfiles, RefusedKindsAndLongGzipTexts) {
  EXPECT_EXIT(genopen(2, "x", "wb"), ::testing::ExitedWithCode(1),
              "^genopen\\(\\) has been compiled without -DHAVE_BZLIB_H\n$");
  Genericfile odd{5, nullptr};
  EXPECT_EXIT(genprintf(&odd, "x"), ::testing::ExitedWithCode(1),
              "^vgenprintf\\(\\): illegal generic file mode\n$");
  EXPECT_EXIT(genputc('x', &odd), ::testing::ExitedWithCode(1),
              "^genputc\\(\\): illegal generic file mode\n$");
  const std::string path = dir + "/long.gz";
  const std::string fits(4096, 'a');
  Genericfile *out = genopen(1, path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(genprintf(out, "%s", fits.c_str()), 4096);
  EXPECT_EXIT(genprintf(out, "%s!", fits.c_str()), ::testing::ExitedWithCode(1),
              "^vgzprintf\\(\\): buffer buf\\[Z_PRINTF_BUFSIZE\\] to small\n$");
  EXPECT_EQ(genclose(out), 0);
}

}  // namespace
