// Generic output streams: a plain stream or a gzip stream behind one record; a null record
// writes to standard output.
#include <zlib.h>

#include <cstdlib>

#include "foundation.h"

namespace {

// Kind codes are held in Genericfile::kind. Only plain and gzip are served; the bzip2 code exists
// only to get its own refusal message.
constexpr int GENFILEPLAIN = 0;
constexpr int GENFILEGZIP = 1;
constexpr int GENFILEBZIP2 = 2;
constexpr int GZPRINTFBUFSIZE = 4096;

// Ends the program for any kind that is neither plain nor gzip, naming the operation that was
// asked for.
[[noreturn]] void refusekind(int kind, const char *operation) {
  if (kind == GENFILEBZIP2) {
    fprintf(stderr, "%s() has been compiled without -DHAVE_BZLIB_H\n", operation);
  } else {
    fprintf(stderr, "%s(): illegal generic file mode\n", operation);
  }
  exit(EXIT_FAILURE);
}

}  // namespace

// Formats into a local buffer that holds 4096 characters plus the terminator. Longer text ends the
// program. Empty text returns 0 without calling gzwrite; otherwise the result is gzwrite's count
// of uncompressed bytes.
int vgzprintf(void *gzstream, const char *format, va_list ap) {
  char buf[GZPRINTFBUFSIZE + 1];
  int length = vsnprintf(buf, sizeof(buf), format, ap);
  if (length < 0 || length > GZPRINTFBUFSIZE) {
    fprintf(stderr, "%s(): buffer buf[Z_PRINTF_BUFSIZE] to small\n", "vgzprintf");
    exit(EXIT_FAILURE);
  }
  if (length == 0) {
    return 0;
  }
  return gzwrite(static_cast<gzFile>(gzstream), buf, (unsigned)length);
}

// A null record writes to standard output, as genputc does.
int vgenprintf(Genericfile *outfp, const char *format, va_list ap) {
  if (outfp == nullptr) {
    return vfprintf(stdout, format, ap);
  }
  switch (outfp->kind) {
    case GENFILEPLAIN:
      return vfprintf(static_cast<FILE *>(outfp->handle), format, ap);
    case GENFILEGZIP:
      return vgzprintf(outfp->handle, format, ap);
    default:
      refusekind(outfp->kind, "vgenprintf");
  }
}

int genprintf(Genericfile *outfp, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int written = vgenprintf(outfp, format, ap);
  va_end(ap);
  // A negative count ends the program, so callers get only counts that are zero or greater.
  if (written < 0) {
    fprintf(stderr, "%s(): vgenptrintf() returned negative value\n", "genprintf");
    exit(EXIT_FAILURE);
  }
  return written;
}

int genputc(int c, Genericfile *outfp) {
  if (outfp == nullptr) {
    return putc(c, stdout);
  }
  switch (outfp->kind) {
    case GENFILEPLAIN:
      return putc(c, static_cast<FILE *>(outfp->handle));
    case GENFILEGZIP:
      return gzputc(static_cast<gzFile>(outfp->handle), c);
    default:
      refusekind(outfp->kind, "genputc");
  }
}

// The caller owns the returned record and releases it through genclose. If fopen or gzopen fails,
// the record is freed and nullptr is returned.
Genericfile *genopen(int kind, const char *path, const char *mode) {
  if (kind != GENFILEPLAIN && kind != GENFILEGZIP) {
    refusekind(kind, "genopen");
  }
  Genericfile *genfile = ALLOCSPACE(nullptr, Genericfile, 1);
  genfile->kind = kind;
  genfile->handle = kind == GENFILEPLAIN ? static_cast<void *>(fopen(path, mode))
                                         : static_cast<void *>(gzopen(path, mode));
  if (genfile->handle == nullptr) {
    FREESPACE(genfile);
    return nullptr;
  }
  return genfile;
}

// The record is freed even when the close fails; the result is that of fclose or gzclose.
int genclose(Genericfile *outfp) {
  if (outfp->kind != GENFILEPLAIN && outfp->kind != GENFILEGZIP) {
    refusekind(outfp->kind, "genclose");
  }
  int result = outfp->kind == GENFILEPLAIN ? fclose(static_cast<FILE *>(outfp->handle))
                                           : gzclose(static_cast<gzFile>(outfp->handle));
  FREESPACE(outfp);
  return result;
}

// Unlike output, there is no null case here: infp must be an open record.
int gengetc(Genericfile *infp) {
  switch (infp->kind) {
    case GENFILEPLAIN:
      return fgetc(static_cast<FILE *>(infp->handle));
    case GENFILEGZIP:
      return gzgetc(static_cast<gzFile>(infp->handle));
    default:
      refusekind(infp->kind, "gengetc");
  }
}
