// Reading a gzip-compressed file whole into accounted memory: once in chunks to learn the
// decompressed length, then again into a block of exactly that length. The file must be gzip
// from its first byte to its last: one member or several in a row (as bgzip writes them), and
// nothing else, so that a file named .gz that is not compressed, or one with bytes after its
// last member, is refused instead of being read as plain text or cut short. Also what the first
// bytes of a text look like, gzip or bzip2 data.
#include <zlib.h>

#include <cstring>
#include <string>

#include "seqinput.h"

static constexpr unsigned GZIPCHUNK = 16384;

// The two bytes that open every gzip member.
static constexpr Uchar GZIPMAGIC1 = 0x1f, GZIPMAGIC2 = 0x8b;

bool isgzipfilename(const char *name)
{
  const size_t len = std::strlen(name);
  return len >= 3 && std::strcmp(name + len - 3, ".gz") == 0;
}

Compressedlook compressedlook(const Uchar *text, Uint length)
{
  if (length >= 2 && text[0] == GZIPMAGIC1 && text[1] == GZIPMAGIC2) {
    return Compressedlook::gzip;
  }
  // A bzip2 stream opens with "BZh" and its block size as a digit.
  if (length >= 4 && std::memcmp(text, "BZh", 3) == 0 && text[3] >= '1' && text[3] <= '9') {
    return Compressedlook::bzip2;
  }
  return Compressedlook::none;
}

namespace {

// One pass over a gzip file: the compressed bytes come from fp in chunks, the decompressed
// bytes go to target (its first capacity bytes) or are only counted.
struct Gzippass {
  const char *name;
  FILE *fp;
  z_stream stream;
  Uchar input[GZIPCHUNK + 1];
  Uint produced;
};

// Refills the input from the file when it is used up. 1 with bytes available, 0 at the end of
// the file, -1 with a message when reading fails.
int fillinput(Gzippass *pass)
{
  if (pass->stream.avail_in > 0) {
    return 1;
  }
  const size_t got = fread(pass->input, 1, GZIPCHUNK, pass->fp);
  if (got == 0) {
    if (ferror(pass->fp)) {
      ERRORMSG("file system error when decompressing file \"%s\"", messagename(pass->name).text);
      return -1;
    }
    return 0;
  }
  pass->stream.next_in = pass->input;
  pass->stream.avail_in = (uInt)got;
  return 1;
}

// Tells whether the next input bytes open a gzip member; both bytes are looked at, reading on
// when the first one ends a chunk. 1, 0 (other bytes, or the end of the file after one byte),
// -1 on a read failure.
int nextismember(Gzippass *pass)
{
  if (pass->stream.avail_in >= 2) {
    return pass->stream.next_in[0] == GZIPMAGIC1 && pass->stream.next_in[1] == GZIPMAGIC2;
  }
  const Uchar first = pass->stream.next_in[0];
  pass->stream.avail_in = 0;
  const int filled = fillinput(pass);
  if (filled <= 0 || first != GZIPMAGIC1 || pass->stream.next_in[0] != GZIPMAGIC2) {
    return filled < 0 ? -1 : 0;
  }
  // Put the first byte back in front of the second (the input has room for one more byte).
  std::memmove(pass->input + 1, pass->stream.next_in, pass->stream.avail_in);
  pass->input[0] = GZIPMAGIC1;
  pass->stream.next_in = pass->input;
  pass->stream.avail_in++;
  return 1;
}

// Decompresses the whole file. 0, or -1 with a message.
int inflatefile(Gzippass *pass, Uchar *target, Uint capacity)
{
  Uchar chunk[GZIPCHUNK];
  int filled = fillinput(pass);
  if (filled < 0) {
    return -1;
  }
  if (filled == 0 || nextismember(pass) != 1) {
    if (!ferror(pass->fp)) {
      ERRORMSG("error when decompressing file \"%s\": not in gzip format",
               messagename(pass->name).text);
    }
    return -1;
  }
  for (;;) {
    // Output beyond the capacity goes to the chunk, where the caller finds it counted: the
    // file then changed between the passes.
    const Uint room =
        (target != nullptr && pass->produced < capacity) ? capacity - pass->produced : 0;
    pass->stream.next_out = room > 0 ? target + pass->produced : chunk;
    pass->stream.avail_out = (uInt)(room > 0 && room < GZIPCHUNK ? room : GZIPCHUNK);
    const uInt before = pass->stream.avail_out;
    const int ret = inflate(&pass->stream, Z_NO_FLUSH);
    pass->produced += before - pass->stream.avail_out;
    if (ret == Z_STREAM_END) {
      // Another member may follow; anything else after a member is refused.
      filled = fillinput(pass);
      if (filled < 0) {
        return -1;
      }
      if (filled == 0) {
        return 0;
      }
      const int member = nextismember(pass);
      if (member < 0) {
        return -1;
      }
      if (member == 0) {
        ERRORMSG("error when decompressing file \"%s\": %s", messagename(pass->name).text,
                 "trailing garbage after the last gzip member");
        return -1;
      }
      (void)inflateReset(&pass->stream);
      continue;
    }
    if (ret == Z_BUF_ERROR || (ret == Z_OK && pass->stream.avail_in == 0)) {
      // inflate wants more input.
      filled = fillinput(pass);
      if (filled < 0) {
        return -1;
      }
      if (filled == 0) {
        ERRORMSG("error when decompressing file \"%s\": %s", messagename(pass->name).text,
                 "unexpected end of file");
        return -1;
      }
      continue;
    }
    if (ret != Z_OK) {
      ERRORMSG("error when decompressing file \"%s\": %s", messagename(pass->name).text,
               pass->stream.msg != nullptr ? pass->stream.msg : "data error");
      return -1;
    }
  }
}

// Opens the file and runs one pass; *produced receives the decompressed length. 0 or -1.
int gzippass(const char *name, Uchar *target, Uint capacity, Uint *produced)
{
  FILE *fp = CREATEFILEHANDLE(name, "rb");
  if (fp == nullptr) {
    // The opener's message says why: "cannot open file \"%s\": " and the system's text.
    const std::string reason = errormessagebuffer();
    ERRORMSG("error when uncompressing file \"%s\": %s", messagename(name).text,
             reason.c_str());
    return -1;
  }
  Gzippass *pass = ALLOCSPACE(nullptr, Gzippass, 1);
  pass->name = name;
  pass->fp = fp;
  std::memset(&pass->stream, 0, sizeof pass->stream);
  pass->produced = 0;
  // Window bits 15 + 16: gzip members only, never raw or transparent data.
  if (inflateInit2(&pass->stream, 15 + 16) != Z_OK) {
    ERRORMSG("error when uncompressing file \"%s\": not enough memory to allocate the "
             "decompression state",
             messagename(name).text);
    FREESPACE(pass);
    (void)DELETEFILEHANDLE(fp);
    return -1;
  }
  int retcode = inflatefile(pass, target, capacity);
  *produced = pass->produced;
  (void)inflateEnd(&pass->stream);
  FREESPACE(pass);
  if (DELETEFILEHANDLE(fp) != 0 && retcode == 0) {
    ERRORMSG("cannot close gzipped file \"%s\"", messagename(name).text);
    retcode = -1;
  }
  return retcode;
}

}  // namespace

Uchar *readgzipfile(const char *name, Uint *length)
{
  Uint total = 0;
  if (gzippass(name, nullptr, 0, &total) != 0) {
    return nullptr;
  }
  Uchar *content = ALLOCSPACE(nullptr, Uchar, total > 0 ? total : 1);
  Uint got = 0;
  if (gzippass(name, content, total, &got) != 0) {
    FREESPACE(content);
    return nullptr;
  }
  if (got != total) {
    ERRORMSG("error when decompressing file \"%s\": %s", messagename(name).text,
             "file changed while it was read");
    FREESPACE(content);
    return nullptr;
  }
  *length = got;
  return content;
}
