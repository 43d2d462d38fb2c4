// Small path and string services: path plus suffix, accounted and bounded string copies, base
// names, the check of an output file or prefix, the search of a file along a directory list,
// the integer power and the byte order.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation.h"

char *concatpathsuffix(const char *file, Uint line, const char *path, const char *suffix) {
  const Uint pathlength = (Uint)strlen(path);
  const Uint suffixlength = (Uint)strlen(suffix);
  const Uint bytes = pathlength + suffixlength + 2;
  auto *result = static_cast<char *>(allocspace(file, line, nullptr, (Uint)sizeof(char), bytes));
  memcpy(result, path, (size_t)pathlength);
  result[pathlength] = '.';
  memcpy(result + pathlength + 1, suffix, (size_t)suffixlength + 1);
  return result;
}

char *dynamicstrdup(const char *file, Uint line, const char *s) {
  const Uint bytes = (Uint)strlen(s) + 1;
  auto *result = static_cast<char *>(allocspace(file, line, nullptr, (Uint)sizeof(char), bytes));
  memcpy(result, s, (size_t)bytes);
  return result;
}

int safestringcopy(char *dest, const char *s, Uint size) {
  const Uint length = (Uint)strlen(s);
  if (length >= size) {
    ERRORMSG("string \"%s\" is too long, cannot copy, maximum length is %ld",
             messagename(s).text, (Sint)size);
    return -1;
  }
  memcpy(dest, s, (size_t)length + 1);
  return 0;
}

std::string joinpath(std::string_view directory, std::string_view name) {
  std::string path(directory);
  if (!path.empty() && path.back() != '/') {
    path += '/';
  }
  path += name;
  return path;
}

char *kx_getbasename(const char *path) {
  const size_t length = strlen(path);
  auto *copy = static_cast<char *>(malloc(length + 2));
  if (copy == nullptr) {
    fprintf(stderr, "kx_getbasename: cannot allocate memory for copy of \"%s\"\n", path);
    exit(EXIT_FAILURE);
  }
  if (length == 0) {
    strcpy(copy, ".");
    return copy;
  }
  size_t end = length;  // trailing separators go, but never the first character
  while (end > 1 && path[end - 1] == '/') {
    end--;
  }
  size_t start = end;
  while (start > 0 && path[start - 1] != '/') {
    start--;
  }
  if (start == end) {  // only separators: one of them remains
    start = 0;
  }
  memcpy(copy, path + start, end - start);
  copy[end - start] = '\0';
  return copy;
}

namespace {

const char *outputpathtext(Outputpath kind) {
  return kind == Outputpath::file ? "file" : "files with prefix";
}

// An existing output file is written where it stands, whatever its folder allows: a folder
// refuses EISDIR; a device or a pipe is taken as it is (not opened: a pipe without a reader
// would block); a regular file must open for writing, which leaves it unchanged. 0 or an errno.
int existingoutputfile(const char *path, const struct stat &status) {
  if (S_ISDIR(status.st_mode)) {
    return EISDIR;
  }
  if (!S_ISREG(status.st_mode)) {
    return 0;
  }
  const int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    return errno;
  }
  close(fd);
  return 0;
}

}  // namespace

int checkoutputname(const char *path, Outputpath kind, const char *optionname) {
  const char *lastseparator = strrchr(path, '/');
  if ((lastseparator == nullptr ? path : lastseparator + 1)[0] == '\0') {
    ERRORMSG("cannot create %s \"%s\" of option %s: the name is empty", outputpathtext(kind),
             messagename(path).text, optionname);
    return -1;
  }
  return 0;
}

int checkoutputpath(const char *path, Outputpath kind, const char *optionname) {
  if (checkoutputname(path, kind, optionname) != 0) {
    return -1;
  }
  const char *what = outputpathtext(kind);
  auto refuse = [&](int error) {
    ERRORMSG("cannot create %s \"%s\" of option %s: %s", what, messagename(path).text,
             optionname, strerror(error));
    return -1;
  };
  // A file that exists needs no new file in its folder (/dev/null lies in a folder that only
  // the superuser may write).
  struct stat status;
  int staterror = 0;
  if (kind == Outputpath::file) {
    if (stat(path, &status) == 0) {
      const int error = existingoutputfile(path, status);
      return error == 0 ? 0 : refuse(error);
    }
    staterror = errno;
  }
  const char *lastseparator = strrchr(path, '/');
  std::string folder;
  if (lastseparator == nullptr) {
    folder = ".";
  } else if (lastseparator == path) {
    folder = "/";
  } else {
    folder.assign(path, (size_t)(lastseparator - path));
  }
  const char *reason = nullptr;
  if (stat(folder.c_str(), &status) != 0) {
    reason = strerror(errno);
  } else if (!S_ISDIR(status.st_mode)) {
    reason = strerror(ENOTDIR);
  } else if (access(folder.c_str(), W_OK | X_OK) != 0) {
    reason = strerror(errno);
  }
  if (reason != nullptr) {
    ERRORMSG("cannot create %s \"%s\" of option %s: folder \"%s\": %s", what,
             messagename(path).text, optionname, messagename(folder.c_str()).text, reason);
    return -1;
  }
  // The folder may still refuse new files (a read-only or virtual file system, where access
  // answers yes to the superuser): a file is made there and removed again.
  if (kind == Outputpath::prefix) {
    if ((Uint)strlen(path) + OUTPUTSUFFIXMAX >= TOLVEXPATHMAX) {
      return refuse(ENAMETOOLONG);
    }
    std::string probe = std::string(path) + ".XXXXXX";
    const int fd = mkstemp(probe.data());
    if (fd < 0) {
      return refuse(errno);
    }
    close(fd);
    unlink(probe.c_str());
    return 0;
  }
  if (staterror != ENOENT) {
    return refuse(staterror);
  }
  const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) {
    close(fd);
    unlink(path);
    return 0;
  }
  // A link to a file not yet there is written through when the file is created.
  return errno == EEXIST ? 0 : refuse(errno);
}

FILE *scanpathsforfile(const char *envvarname, const char *filename) {
  FILE *fp = CREATEFILEHANDLE(filename, "rb");
  if (fp != nullptr) {
    return fp;
  }
  // A directory of that name is no reason to stop searching, but when nothing is found it is
  // what the user meant: its refusal is kept for the end.
  const bool directory = isdirectory(filename);
  const std::string directorymessage = directory ? errormessagebuffer() : "";
  if (strchr(filename, '/') != nullptr) {
    if (!directory) {
      ERRORMSG("filename \"%s\" contains illegal symbol '%c': the path list specified by "
               "environment variable \"%s\" cannot be searched for it",
               messagename(filename).text, '/', envvarname);
    }
    return nullptr;
  }
  const char *value = getenv(envvarname);
  if (value != nullptr) {
    const std::string pathlist(value);
    size_t start = 0;
    while (start <= pathlist.size()) {
      size_t end = pathlist.find(';', start);
      if (end == std::string::npos) {
        end = pathlist.size();
      }
      if (end > start) {  // an empty entry is skipped
        const std::string candidate =
            joinpath(std::string_view(pathlist).substr(start, end - start), filename);
        if (candidate.size() <= TOLVEXPATHMAX) {
          fp = CREATEFILEHANDLE(candidate.c_str(), "rb");
          if (fp != nullptr) {
            return fp;
          }
        }
      }
      start = end + 1;
    }
  }
  if (directory) {
    ERRORMSG("%s", directorymessage.c_str());
  } else {
    ERRORMSG("cannot find file \"%s\"", messagename(filename).text);
  }
  return nullptr;
}

int integerpower(Uint *result, Uint base, Uint exponent) {
  Uint power = 1;
  for (Uint i = 0; i < exponent; i++) {
    if (__builtin_mul_overflow(power, base, &power)) {
      ERRORMSG("%lu to the power %lu does not fit into 64 bits", base, exponent);
      return -1;
    }
    if (power <= 1) {  // base 0 or 1: the power stays
      break;
    }
  }
  *result = power;
  return 0;
}

int islittleendian(void) {
  const Uint one = 1;
  Uchar firstbyte;
  memcpy(&firstbyte, &one, 1);
  return firstbyte == 1 ? 1 : 0;
}
