// Reading a gzip-compressed file whole into accounted memory: once in chunks to learn the
// decompressed length, then again into a block of exactly that length.
#include <zlib.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "seqinput.h"

static constexpr unsigned GZIPCHUNK = 16384;

bool isgzipfilename(const char *name)
{
  const size_t len = std::strlen(name);
  return len >= 3 && std::strcmp(name + len - 3, ".gz") == 0;
}

static gzFile opengzip(const char *name)
{
  errno = 0;
  gzFile gz = gzopen(name, "rb");
  if (gz == nullptr) {
    if (errno != 0) {
      ERRORMSG("error when uncompressing file \"%s\": cannot open file \"%s\"", name, name);
    } else {
      ERRORMSG("error when uncompressing file \"%s\": not enough memory to allocate the "
               "decompression state",
               name);
    }
  }
  return gz;
}

static void reportreaderror(gzFile gz, const char *name)
{
  int errnum = 0;
  const char *text = gzerror(gz, &errnum);
  if (errnum == Z_OK) {
    text = "read failed";
  }
  if (errnum == Z_ERRNO) {
    ERRORMSG("file system error when decompressing file \"%s\"", name);
  } else {
    ERRORMSG("error when decompressing file \"%s\": %s", name, text);
  }
}

// A stream that ended early (a truncated file) leaves an error behind the data it gave.
static bool streamfailed(gzFile gz)
{
  int errnum = Z_OK;
  (void)gzerror(gz, &errnum);
  return errnum != Z_OK;
}

static int closegzip(gzFile gz, const char *name)
{
  if (gzclose(gz) != Z_OK) {
    ERRORMSG("cannot close gzipped file \"%s\"", name);
    return -1;
  }
  return 0;
}

Uchar *readgzipfile(const char *name, Uint *length)
{
  gzFile gz = opengzip(name);
  if (gz == nullptr) {
    return nullptr;
  }
  Uchar chunk[GZIPCHUNK];
  Uint total = 0;
  for (;;) {
    const int got = gzread(gz, chunk, GZIPCHUNK);
    if (got < 0 || (got == 0 && streamfailed(gz))) {
      reportreaderror(gz, name);
      (void)gzclose(gz);
      return nullptr;
    }
    if (got == 0) {
      break;
    }
    total += (Uint)got;
  }
  if (closegzip(gz, name) != 0) {
    return nullptr;
  }
  // One read request takes at most INT_MAX bytes.
  if (total > (Uint)INT_MAX) {
    ERRORMSG("error when decompressing file \"%s\": %s", name, "request does not fit in an int");
    return nullptr;
  }
  gz = opengzip(name);
  if (gz == nullptr) {
    return nullptr;
  }
  Uchar *content = ALLOCSPACE(nullptr, Uchar, total > 0 ? total : 1);
  const int got = total > 0 ? gzread(gz, content, (unsigned)total) : 0;
  if (got < 0 || streamfailed(gz)) {
    reportreaderror(gz, name);
    (void)gzclose(gz);
    FREESPACE(content);
    return nullptr;
  }
  if (closegzip(gz, name) != 0) {
    FREESPACE(content);
    return nullptr;
  }
  *length = (Uint)got;
  return content;
}
