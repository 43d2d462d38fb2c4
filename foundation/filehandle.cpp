// The registry of open file streams (indexed by descriptor, with the opener's module and line),
// block reads and writes on registered streams, and temporary files.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "foundation.h"

namespace {

constexpr Uint FILEHANDLEINCREMENT = 16;
constexpr Uint MAXOPENMODE = 2;
const char *const DEFAULTTMPPREFIX = "/tmp/Tolvex";

Filehandle *filehandles = nullptr;  // accounted table, entry = descriptor
Uint numoffilehandles = 0;
Uint currentopen = 0;

// The descriptor of a stream; a stream without one is a state the registry cannot handle.
Uint streamdescriptor(FILE *fp) {
  int fd = fp == nullptr ? -1 : fileno(fp);
  if (fd < 0) {
    fprintf(stderr, "cannot find filedescriptor: %s\n", strerror(errno));
    NOTSUPPOSED;
  }
  return (Uint)fd;
}

void registerfilehandle(const char *file, Uint line, Uint fd, const char *path,
                        const char *mode) {
  if (numoffilehandles <= fd) {
    Uint newsize = numoffilehandles;
    while (newsize <= fd) {
      newsize += FILEHANDLEINCREMENT;
    }
    filehandles = ALLOCSPACE(filehandles, Filehandle, newsize);
    for (Uint i = numoffilehandles; i < newsize; i++) {
      filehandles[i].path[0] = '\0';
      filehandles[i].mode[0] = '\0';
      filehandles[i].openerfile = nullptr;
      filehandles[i].openerline = 0;
    }
    numoffilehandles = newsize;
  }
  Filehandle *entry = filehandles + fd;
  if (entry->openerfile != nullptr) {
    fprintf(stderr, "file %s, line %lu: open file \"%s\" with mode \"%s\": handle %lu already "
            "occupied\n", file, line, path, mode, fd);
    NOTSUPPOSED;
  }
  if (strlen(mode) > MAXOPENMODE) {
    fprintf(stderr, "file %s, line %lu: cannot open file \"%s\": illegal open mode \"%s\"\n",
            file, line, path, mode);
    NOTSUPPOSED;
  }
  if (strlen(path) > TOLVEXPATHMAX) {
    fprintf(stderr, "file %s, line %lu: cannot open file \"%s\": path is too long\n", file, line,
            path);
    NOTSUPPOSED;
  }
  strcpy(entry->path, path);
  strcpy(entry->mode, mode);
  entry->openerfile = file;
  entry->openerline = line;
  currentopen++;
}

// The registered entry of a stream; an unregistered stream ends the program.
Filehandle *registeredentry(const char *file, Uint line, FILE *fp) {
  Uint fd = streamdescriptor(fp);
  if (fd >= numoffilehandles) {
    fprintf(stderr, "file %s, line %lu: cannot open file: fd=%lu, not enough file handles "
            "available\n", file, line, fd);
    NOTSUPPOSED;
  }
  if (filehandles[fd].openerfile == nullptr) {
    fprintf(stderr, "file %s, line %lu: cannot open file: fd=%lu, file handle not occurpied\n",
            file, line, fd);
    NOTSUPPOSED;
  }
  return filehandles + fd;
}

// Whether a stream of this open mode writes.
bool writingmode(const char *mode) { return strpbrk(mode, "wa+") != nullptr; }

}  // namespace

FILE *createfilehandle(const char *file, Uint line, const char *path, const char *mode) {
  FILE *fp = fopen(path, mode);
  if (fp == nullptr) {
    ERRORMSG("cannot open file \"%s\": %s", messagename(path).text, strerror(errno));
    return nullptr;
  }
  // A directory opens for reading here, and its reads then fail or give nothing: it is refused
  // as the open of a file would be refused.
  struct stat status;
  if (fstat(fileno(fp), &status) == 0 && S_ISDIR(status.st_mode)) {
    fclose(fp);
    ERRORMSG("cannot open file \"%s\": %s", messagename(path).text, strerror(EISDIR));
    return nullptr;
  }
  registerfilehandle(file, line, streamdescriptor(fp), path, mode);
  return fp;
}

FILE *fdopenfilehandle(const char *file, Uint line, int fd, const char *path, const char *mode) {
  FILE *fp = fdopen(fd, mode);
  if (fp == nullptr) {
    ERRORMSG("cannot open file \"%s\": %s", messagename(path).text, strerror(errno));
    return nullptr;
  }
  registerfilehandle(file, line, (Uint)fd, path, mode);
  return fp;
}

int deletefilehandle(const char *file, Uint line, FILE *fp) {
  Filehandle *entry = registeredentry(file, line, fp);
  // A write that failed before leaves the error indicator set while the close may succeed on an
  // emptied buffer: the lost text is reported all the same.
  const int written = writingmode(entry->mode) && ferror(fp) ? flushwrittenstream(fp) : 0;
  if (fclose(fp) != 0) {
    if (written == 0) {
      ERRORMSG("cannot close file \"%s\": %s", messagename(entry->path).text, strerror(errno));
    }
    return -1;
  }
  entry->path[0] = '\0';
  entry->mode[0] = '\0';
  entry->openerfile = nullptr;
  entry->openerline = 0;
  currentopen--;
  if (currentopen == 0) {
    FREESPACE(filehandles);
    numoffilehandles = 0;
  }
  return written;
}

// A failed write is named by its file, as a failed flush or close is.
int writetofilehandle(const char * /*file*/, Uint /*line*/, const void *data, Uint size,
                      Uint count, FILE *fp) {
  if (fwrite(data, (size_t)size, (size_t)count, fp) != (size_t)count) {
    // Reported (which clears the error indicator): closing the stream does not report it again.
    reportwritefailure(fp, errno);
    return -1;
  }
  return 0;
}

int readfromfilehandle(const char *file, Uint line, void *buffer, Uint size, Uint count,
                       FILE *fp) {
  if (fread(buffer, (size_t)size, (size_t)count, fp) != (size_t)count) {
    const char *name;
    if (fp == stdout) {
      name = "stdout";
    } else if (fp == stderr) {
      name = "stderr";
    } else {
      name = registeredentry(file, line, fp)->path;
    }
    const char *reason = ferror(fp) ? strerror(errno) : "end of file";
    ERRORMSG("%s %lu: cannot read %lu items of size %lu to %s: %s", file, line, count, size,
             messagename(name).text, reason);
    return -1;
  }
  return 0;
}

void checkfilehandles(void) {
  for (Uint fd = 0; fd < numoffilehandles; fd++) {
    if (filehandles[fd].openerfile != nullptr) {
      fprintf(stderr, "unclosed file: openend in file %s, line %lu\n", filehandles[fd].openerfile,
              filehandles[fd].openerline);
      exit(EXIT_FAILURE);
    }
  }
  if (currentopen != 0) {
    fprintf(stderr, "unclosed file: currentopen = %lu\n", currentopen);
    exit(EXIT_FAILURE);
  }
}

void reportwritefailure(FILE *fp, int errnum) {
  const char *reason = errnum != 0 ? strerror(errnum) : "an earlier write failed";
  const int fd = fileno(fp);
  if (fp == stdout) {
    ERRORMSG("cannot write standard output: %s", reason);
  } else if (fp == stderr) {
    ERRORMSG("cannot write standard error: %s", reason);
  } else if (fd >= 0 && (Uint)fd < numoffilehandles && filehandles[fd].openerfile != nullptr) {
    ERRORMSG("cannot write file \"%s\": %s", messagename(filehandles[fd].path).text, reason);
  } else {
    ERRORMSG("cannot write file descriptor %d: %s", fd, reason);
  }
  clearerr(fp);
}

int checkwrittenstream(FILE *fp) {
  if (!ferror_unlocked(fp)) {
    return 0;
  }
  int errnum = errno;
  if (fflush(fp) != 0) {
    errnum = errno;
  }
  reportwritefailure(fp, errnum);
  return -1;
}

int flushwrittenstream(FILE *fp) {
  if (fflush(fp) != 0) {
    reportwritefailure(fp, errno);
    return -1;
  }
  if (ferror(fp)) {
    reportwritefailure(fp, 0);
    return -1;
  }
  return 0;
}

void inittmpfile(Tmpfile *tmpfile) {
  tmpfile->name = nullptr;
  tmpfile->allocated = 0;
  tmpfile->stream = nullptr;
}

void freetmpfile(Tmpfile *tmpfile) {
  FREESPACE(tmpfile->name);
  tmpfile->allocated = 0;
}

int maketmpfile(const char *file, Uint line, Tmpfile *tmpfile, const char *prefix) {
  if (prefix == nullptr) {
    prefix = DEFAULTTMPPREFIX;
  }
  const Uint needed = (Uint)strlen(prefix) + 7;
  if (tmpfile->allocated < needed) {
    tmpfile->name = static_cast<char *>(
        allocspace(file, line, tmpfile->name, (Uint)sizeof(char), needed));
    tmpfile->allocated = needed;
  }
  snprintf(tmpfile->name, (size_t)needed, "%sXXXXXX", prefix);
  // mkstemp picks a name no file has, creates the file exclusively and opens it read-write.
  int fd = mkstemp(tmpfile->name);
  if (fd < 0) {
    ERRORMSG("cannot open file \"%s\": %s", messagename(tmpfile->name).text, strerror(errno));
    return -1;
  }
  FILE *stream = fdopenfilehandle(file, line, fd, tmpfile->name, "wb");
  if (stream == nullptr) {
    close(fd);
    unlink(tmpfile->name);
    return -2;
  }
  tmpfile->stream = stream;
  return 0;
}

bool fileexists(const char *path) {
  struct stat status;
  return stat(path, &status) == 0;
}

bool isdirectory(const char *path) {
  struct stat status;
  return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}
