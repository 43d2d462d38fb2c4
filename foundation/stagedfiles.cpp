// Staged files: written under temporary names beside the files they replace, renamed over them
// together, and removed on failure, at exit and on a terminating signal; locks on their names.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "stagedfiles.h"

namespace {

// One staged file: the path it is to replace and the temporary name it has until then.
struct Stagedfile {
  char *path;     // accounted copy
  char *tmpname;  // accounted copy
};

// The staged files in staging order (an accounted table, released when it empties). It is
// changed only while the terminating signals are held back, so the signal handler never sees
// an entry half made or half gone.
Stagedfile *stagedfiles = nullptr;
Uint numofstaged = 0;
Uint stagedallocated = 0;
constexpr Uint STAGEDINCREMENT = 32;

// One lock held on a name: its lock file, the open descriptor that holds the lock and the file
// it locks (the path may come to name another file when someone removes the lock file).
struct Namelock {
  char *path;  // accounted copy
  int fd;
  dev_t device;
  ino_t inode;
};

// The locks held, changed only while the terminating signals are held back (as the staged
// files are).
Namelock *namelocks = nullptr;
Uint numofnamelocks = 0;
Uint namelocksallocated = 0;
constexpr Uint NAMELOCKINCREMENT = 4;
constexpr const char *LOCKSUFFIX = ".lock";

// The last part of a temporary name; mkstemp replaces the six X. The name is hidden and does
// not look like a file of any index, should a killed run leave it behind.
constexpr const char *TMPNAMEPATTERN = ".tolvex.XXXXXX";

// Signals whose default action ends the program: from outside (interrupt, quit, termination,
// a closed terminal) or from the run's own output (a closed pipe, a file size or CPU limit).
constexpr int terminatingsignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGXCPU,
                                      SIGXFSZ};
constexpr size_t NUMOFSIGNALS = std::size(terminatingsignals);
// Which of them have the handler below, installed while files are staged.
bool handlerinstalled[NUMOFSIGNALS] = {false};
bool exithandlerregistered = false;

// Unlinks the temporary files of the staged entries: only unlink, which is async-signal-safe,
// and reads of memory that nobody changes while a signal can arrive.
void unlinkstagedfiles() {
  for (Uint i = 0; i < numofstaged; i++) {
    unlink(stagedfiles[i].tmpname);
  }
}

void setdefaultaction(int signum) {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signum, &action, nullptr);
}

// Whether the path of a lock still names the file locked (lstat: a symbolic link put there is
// another file).
bool lockfileinplace(const char *path, dev_t device, ino_t inode) {
  struct stat status;
  return lstat(path, &status) == 0 && status.st_dev == device && status.st_ino == inode;
}

// Unlinks the lock files of the locks held, each while its lock is still held, so that a process
// that opened it meanwhile finds it gone once it gets the lock. Only lstat and unlink, which
// are async-signal-safe.
void unlinklockfiles() {
  for (Uint i = 0; i < numofnamelocks; i++) {
    if (lockfileinplace(namelocks[i].path, namelocks[i].device, namelocks[i].inode)) {
      unlink(namelocks[i].path);
    }
  }
}

// Removes the staged files and the lock files and ends the program by the same signal: with the
// default action restored, the signal raised here is delivered as soon as the handler returns.
void onterminatingsignal(int signum) {
  unlinkstagedfiles();
  unlinklockfiles();
  setdefaultaction(signum);
  raise(signum);
}

// An exit with files still staged or names locked (a failure deep inside ends the program)
// leaves none of their files behind.
void onexit() {
  unlinkstagedfiles();
  unlinklockfiles();
}

// Holds back the terminating signals for its lifetime.
class Signalhold {
 public:
  Signalhold() {
    sigset_t set;
    sigemptyset(&set);
    for (int signum : terminatingsignals) {
      sigaddset(&set, signum);
    }
    pthread_sigmask(SIG_BLOCK, &set, &saved);
  }
  ~Signalhold() { pthread_sigmask(SIG_SETMASK, &saved, nullptr); }
  Signalhold(const Signalhold &) = delete;
  Signalhold &operator=(const Signalhold &) = delete;

 private:
  sigset_t saved;
};

// Installs the handler for every terminating signal whose action is the default one.
void installhandlers() {
  if (!exithandlerregistered) {
    atexit(onexit);
    exithandlerregistered = true;
  }
  for (size_t s = 0; s < NUMOFSIGNALS; s++) {
    struct sigaction current;
    if (handlerinstalled[s] || sigaction(terminatingsignals[s], nullptr, &current) != 0 ||
        (current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) {
      continue;
    }
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = onterminatingsignal;
    sigemptyset(&action.sa_mask);
    for (int signum : terminatingsignals) {
      sigaddset(&action.sa_mask, signum);
    }
    handlerinstalled[s] = sigaction(terminatingsignals[s], &action, nullptr) == 0;
  }
}

// Gives the signals their default action back once no file is staged and no name locked.
// Called with the signals held back.
void restorehandlersifidle() {
  if (numofstaged > 0 || numofnamelocks > 0) {
    return;
  }
  for (size_t s = 0; s < NUMOFSIGNALS; s++) {
    if (handlerinstalled[s]) {
      setdefaultaction(terminatingsignals[s]);
      handlerinstalled[s] = false;
    }
  }
}

// Forgets every entry (their temporary files are gone or placed): the table is released. Called
// with the signals held back.
void clearstagedfiles() {
  for (Uint i = 0; i < numofstaged; i++) {
    FREESPACE(stagedfiles[i].path);
    FREESPACE(stagedfiles[i].tmpname);
  }
  numofstaged = 0;
  FREESPACE(stagedfiles);
  stagedallocated = 0;
  restorehandlersifidle();
}

// The permissions of a new file: those fopen gives (0666 less the umask), where mkstemp gives
// 0600.
mode_t newfilemode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

bool isfolderpath(const char *path) {
  struct stat status;
  return lstat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

// Creates a new file under a temporary name in the folder of path (mkstemp: unpredictable,
// created exclusively), so that a rename between the two is one step on one file system.
// The open descriptor with the name in *tmpname, or -1 with errno set.
int createtmpbeside(const char *path, std::string *tmpname) {
  const char *lastseparator = strrchr(path, '/');
  tmpname->assign(path, lastseparator == nullptr ? 0 : (size_t)(lastseparator - path) + 1);
  *tmpname += TMPNAMEPATTERN;
  return mkstemp(tmpname->data());
}

// A file moved aside while the staged files are placed: where it stood and where it is now.
struct Asidefile {
  std::string path;
  std::string aside;
};

// Moves the file at path (a symbolic link itself) to a new temporary name in its folder and
// records it. 0, also when nothing is at path; -1 with errno set.
int setaside(const std::string &path, std::vector<Asidefile> *aside) {
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) {
    return errno == ENOENT ? 0 : -1;
  }
  std::string name;
  const int fd = createtmpbeside(path.c_str(), &name);
  if (fd < 0) {
    return -1;
  }
  close(fd);
  if (rename(path.c_str(), name.c_str()) != 0) {
    const int reason = errno;
    unlink(name.c_str());
    errno = reason;
    return -1;
  }
  aside->push_back(Asidefile{path, name});
  return 0;
}

}  // namespace

FILE *createstagedfile(const char *file, Uint line, const char *path) {
  if (stagedname(path) != nullptr) {
    ERRORMSG("cannot open file \"%s\": %s", messagename(path).text, strerror(EEXIST));
    return nullptr;
  }
  std::string tmpname;
  Signalhold hold;
  installhandlers();
  const int fd = createtmpbeside(path, &tmpname);
  if (fd < 0) {
    ERRORMSG("cannot open file \"%s\": %s", messagename(path).text, strerror(errno));
    if (numofstaged == 0) {
      clearstagedfiles();
    }
    return nullptr;
  }
  if (numofstaged >= stagedallocated) {
    stagedallocated += STAGEDINCREMENT;
    stagedfiles = ALLOCSPACE(stagedfiles, Stagedfile, stagedallocated);
  }
  stagedfiles[numofstaged].path = DYNAMICSTRDUP(path);
  stagedfiles[numofstaged].tmpname = DYNAMICSTRDUP(tmpname.c_str());
  numofstaged++;
  FILE *fp = nullptr;
  if (fchmod(fd, newfilemode()) != 0) {
    ERRORMSG("cannot open file \"%s\": %s", messagename(path).text, strerror(errno));
  } else {
    fp = fdopenfilehandle(file, line, fd, path, "wb");
  }
  if (fp == nullptr) {
    close(fd);
    unlink(tmpname.c_str());
    numofstaged--;
    FREESPACE(stagedfiles[numofstaged].path);
    FREESPACE(stagedfiles[numofstaged].tmpname);
    if (numofstaged == 0) {
      clearstagedfiles();
    }
  }
  return fp;
}

const char *stagedname(const char *path) {
  for (Uint i = 0; i < numofstaged; i++) {
    if (strcmp(stagedfiles[i].path, path) == 0) {
      return stagedfiles[i].tmpname;
    }
  }
  return nullptr;
}

std::vector<std::string> stagedpaths(void) {
  std::vector<std::string> paths;
  for (Uint i = 0; i < numofstaged; i++) {
    paths.emplace_back(stagedfiles[i].path);
  }
  return paths;
}

std::vector<std::string> stagedremovals(const std::vector<std::string> &withdraw) {
  std::vector<std::string> removals;
  for (const std::string &path : withdraw) {
    struct stat status;
    if (stagedname(path.c_str()) == nullptr && lstat(path.c_str(), &status) == 0 &&
        std::find(removals.begin(), removals.end(), path) == removals.end()) {
      removals.push_back(path);
    }
  }
  return removals;
}

int placestagedfiles(const std::vector<std::string> &withdraw) {
  // A folder would stop the step halfway: it is refused while nothing has changed.
  for (const std::string &path : withdraw) {
    if (isfolderpath(path.c_str())) {
      ERRORMSG("cannot remove file \"%s\": %s", messagename(path.c_str()).text,
               strerror(EISDIR));
      discardstagedfiles();
      return -1;
    }
  }
  for (Uint i = 0; i < numofstaged; i++) {
    if (isfolderpath(stagedfiles[i].path)) {
      ERRORMSG("cannot create file \"%s\": %s", messagename(stagedfiles[i].path).text,
               strerror(EISDIR));
      discardstagedfiles();
      return -1;
    }
  }
  // The files to withdraw and those the staged files replace, each once, in that order.
  std::vector<std::string> replaced = withdraw;
  for (Uint i = 0; i < numofstaged; i++) {
    if (std::find(replaced.begin(), replaced.end(), stagedfiles[i].path) == replaced.end()) {
      replaced.emplace_back(stagedfiles[i].path);
    }
  }
  std::vector<Asidefile> aside;
  int retcode = 0;
  {
    Signalhold hold;
    // Every file to be withdrawn or replaced is moved aside first, so that a failure on the
    // way puts all of them back: the old files stay whole until every new one is in place.
    for (const std::string &path : replaced) {
      if (setaside(path, &aside) != 0) {
        ERRORMSG("cannot remove file \"%s\": %s", messagename(path.c_str()).text,
                 strerror(errno));
        retcode = -1;
        break;
      }
    }
    Uint placed = 0;
    for (; retcode == 0 && placed < numofstaged; placed++) {
      if (rename(stagedfiles[placed].tmpname, stagedfiles[placed].path) != 0) {
        ERRORMSG("cannot create file \"%s\": %s", messagename(stagedfiles[placed].path).text,
                 strerror(errno));
        retcode = -1;
        break;
      }
    }
    if (retcode != 0) {
      for (Uint i = 0; i < placed; i++) {
        unlink(stagedfiles[i].path);
      }
      for (auto file = aside.rbegin(); file != aside.rend(); ++file) {
        (void)rename(file->aside.c_str(), file->path.c_str());
      }
      for (Uint i = placed; i < numofstaged; i++) {
        unlink(stagedfiles[i].tmpname);
      }
    } else {
      for (const Asidefile &file : aside) {
        unlink(file.aside.c_str());
      }
    }
    clearstagedfiles();
  }
  return retcode;
}

void discardstagedfiles(void) {
  if (numofstaged == 0) {
    return;
  }
  Signalhold hold;
  unlinkstagedfiles();
  clearstagedfiles();
}

int lockstagingname(const char *name) {
  const std::string path = std::string(name) + LOCKSUFFIX;
  for (Uint i = 0; i < numofnamelocks; i++) {
    if (path == namelocks[i].path) {
      return 0;
    }
  }
  Signalhold hold;
  installhandlers();
  for (;;) {
    // Read-only suffices for flock, and opens a lock file that another user made. O_NONBLOCK:
    // a named pipe standing there must not stop the run.
    const int fd =
        open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    struct stat opened;
    if (fd < 0 || fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      const int reason = fd < 0 ? errno : EEXIST;
      if (fd >= 0) {
        close(fd);
      }
      ERRORMSG("cannot create file \"%s\": %s", messagename(path.c_str()).text,
               strerror(reason));
      restorehandlersifidle();
      return -2;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int reason = errno;
      close(fd);
      if (reason == EWOULDBLOCK) {
        ERRORMSG("the lock file \"%s\" is held by another process",
                 messagename(path.c_str()).text);
        restorehandlersifidle();
        return -1;
      }
      ERRORMSG("cannot lock file \"%s\": %s", messagename(path.c_str()).text, strerror(reason));
      restorehandlersifidle();
      return -3;
    }
    if (!lockfileinplace(path.c_str(), opened.st_dev, opened.st_ino)) {
      // The holder released the lock and removed its file between the open and the lock: the
      // lock is taken again on what the path names now.
      close(fd);
      continue;
    }
    if (numofnamelocks >= namelocksallocated) {
      namelocksallocated += NAMELOCKINCREMENT;
      namelocks = ALLOCSPACE(namelocks, Namelock, namelocksallocated);
    }
    namelocks[numofnamelocks++] =
        Namelock{DYNAMICSTRDUP(path.c_str()), fd, opened.st_dev, opened.st_ino};
    return 0;
  }
}

void unlockstagingnames(void) {
  if (numofnamelocks == 0) {
    return;
  }
  Signalhold hold;
  // Each file goes while its lock is held, then the lock.
  unlinklockfiles();
  for (Uint i = 0; i < numofnamelocks; i++) {
    close(namelocks[i].fd);
    FREESPACE(namelocks[i].path);
  }
  numofnamelocks = 0;
  FREESPACE(namelocks);
  namelocksallocated = 0;
  restorehandlersifidle();
}
