// Core services every module rests on: basic types, the error-message buffer, accounted memory,
// registered file streams, paths, generic output streams and memory-mapped files.
//
// Conventions for every module of the library:
//  - A failing function writes one line (no newline) into the error-message buffer with ERRORMSG
//    and returns a negative code, distinct per failure site; it never prints the failure.
//  - Every heap block of the suite's own data comes from allocspace (ALLOCSPACE) and goes back
//    through freespaceviaptr (FREESPACE); both record the calling source module and line.
//  - Every named stream is opened with createfilehandle (CREATEFILEHANDLE) and closed with
//    deletefilehandle (DELETEFILEHANDLE); whole input files are mapped with creatememorymap
//    (CREATEMEMORYMAP) and released with deletememorymap (DELETEMEMORYMAP).
//  - A state that no valid input reaches ends the program through NOTSUPPOSED.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

typedef unsigned char Uchar;
typedef uint64_t Uint;  // positions, lengths, counts, sequence numbers
typedef int64_t Sint;   // distances and signed values

// "%lu" and "%ld" print the full 64-bit values of Uint and Sint on this platform.
static_assert(sizeof(long) == 8 && sizeof(unsigned long) == 8, "long must be 64 bits");

// Symbol codes shared by all modules.
constexpr Uint UNDEFSYMBOL = 253;  // undefined symbol; bwt entry of the suffix at position 0
constexpr Uint WILDCARD = 254;     // all wildcards of a symbol map
constexpr Uint SEPARATOR = 255;    // stands between two sequences
#define ISSPECIAL(C) ((C) >= (Uchar)WILDCARD)

// Longest path or file name the suite handles (the platform's PATH_MAX).
constexpr Uint TOLVEXPATHMAX = 4096;

// A printer of one progress or verbose text line (no newline); NULL means silence.
typedef void (*Showverbose)(const char *line);

// The source module name passed with every call that records its caller.
#define TOLVEXFILE __FILE_NAME__

// ---------------------------------------------------------------- error-message buffer
char *errormessagebuffer(void);   // the process-wide buffer of errormessagesize() characters
Uint errormessagesize(void);      // 1024

// Formats one message into the error buffer. A message of 1024 characters or more prints
// "file %s, line %lu: space for errormessage too small\n" (file, line) on stderr and exits 1.
void formaterrormessage(const char *file, Uint line, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
#define ERRORMSG(...) formaterrormessage(TOLVEXFILE, (Uint)__LINE__, __VA_ARGS__)

// Longest name or word that a message quotes in full.
constexpr Uint MESSAGENAMEMAX = 200;
// A file name, index name or other word given by the user as a message quotes it.
struct Messagename {
  char text[MESSAGENAMEMAX + 1];
};
// The name unchanged when it has at most MESSAGENAMEMAX characters; a longer one visibly
// shortened to its start and its end with "..." between (MESSAGENAMEMAX characters in all), so
// that a message quoting a few such names stays well within the error-message buffer. Use it
// as ERRORMSG("... \"%s\" ...", messagename(path).text): the copy lives until the message is
// formatted.
Messagename messagename(const char *name);

// A byte of a file as a message shows it: a printable one as itself in quotes ('c'), any other
// by its value (0x and two hex digits), as a raw control byte or a byte above 127 would garble
// the message. Use it as ERRORMSG("... %s ...", bytename(c).text).
struct Bytename {
  char text[8];
};
Bytename bytename(Uchar c);

// Prints "%s: line %lu: This case is not supposed to occur\n" (file, line) on stderr, exits 1.
[[noreturn]] void notsupposed(const char *file, Uint line);
#define NOTSUPPOSED notsupposed(TOLVEXFILE, (Uint)__LINE__)

// ---------------------------------------------------------------- on/off environment variables
// 0 when unset or "off", 1 when "on"; otherwise -1 with
// "environment variable %s must set \"on\" or \"off\"" in the error buffer.
int checkonoff(const char *varname);

// ---------------------------------------------------------------- accounted memory
// Returns a block of size*count bytes (a new one for ptr == NULL, else ptr resized); never
// returns on failure (the failure line on stderr, status 1). size*count overflowing 64 bits is
// such a failure.
void *allocspace(const char *file, Uint line, void *ptr, Uint size, Uint count);
// Releases a block returned by allocspace; NULL or an unknown address ends the program.
void freespaceviaptr(const char *file, Uint line, void *ptr);
// 0 when no block is held; otherwise reports the lowest held block on stderr and exits 1.
// Resets current and peak bytes to 0 on success.
int checkspaceleak(void);
Uint getspacepeak(void);          // peak bytes since start or the last checkspaceleak
Uint getspacecurrent(void);       // bytes held now
void spaceblockinfo(const char *file, Uint line, const void *ptr);
void showactivespaceblocks(void);
void showspacepeak(void);

#define ALLOCSPACE(P, T, N) \
  static_cast<T *>(allocspace(TOLVEXFILE, (Uint)__LINE__, (void *)(P), (Uint)sizeof(T), (Uint)(N)))
#define FREESPACE(P)                                       \
  do {                                                     \
    if ((P) != nullptr) {                                  \
      freespaceviaptr(TOLVEXFILE, (Uint)__LINE__, (void *)(P)); \
      (P) = nullptr;                                       \
    }                                                      \
  } while (0)

// ---------------------------------------------------------------- registered file streams
struct Filehandle {
  char path[TOLVEXPATHMAX + 1];
  char mode[3];
  const char *openerfile;  // NULL marks a free entry
  Uint openerline;
};

// The open stream, registered under its descriptor; NULL with
// "cannot open file \"%s\": %s" (path, strerror) on failure, also for a directory (strerror of
// EISDIR), which fopen would open for reading.
FILE *createfilehandle(const char *file, Uint line, const char *path, const char *mode);
// A stream of mode on the open descriptor fd, registered under path (the name its messages and
// the registry give). NULL with "cannot open file \"%s\": %s" (path, strerror) when no stream
// can be made; the descriptor then stays open.
FILE *fdopenfilehandle(const char *file, Uint line, int fd, const char *path, const char *mode);
// 0 with the stream closed and unregistered. A stream opened for writing whose error indicator
// is set (a write failed before) is closed and unregistered too, and -1 is returned with the
// message of flushwrittenstream; -1 with "cannot close file \"%s\": %s" when the close fails
// (the entry then stays registered).
int deletefilehandle(const char *file, Uint line, FILE *fp);
// Writes count items of size bytes to fp. 0, or -1 with the message of reportwritefailure
// ("cannot write file \"%s\": %s" with the path the stream is registered under, "cannot write
// standard output: %s", ...) and the stream's error indicator cleared. file and line, the
// caller's place given by WRITETOFILEHANDLE, are not part of the message: it names the file.
int writetofilehandle(const char *file, Uint line, const void *data, Uint size, Uint count,
                      FILE *fp);
int readfromfilehandle(const char *file, Uint line, void *buffer, Uint size, Uint count,
                       FILE *fp);
// Returns when no registered stream is open; otherwise reports it on stderr and exits 1.
void checkfilehandles(void);

// Failed writes. Output goes through buffered streams, so a write may fail long after the call
// that wrote the text; the stream's error indicator keeps the failure, not its reason. A
// reported failure clears the indicator (here and in writetofilehandle), so that the close of
// the stream (deletefilehandle) reports only failures nobody has reported.
// Writes "cannot write %s: %s" into the error buffer: the stream's name ("standard output",
// "standard error", file "path" for a registered stream, else "file descriptor %d") and the
// system's text for errnum, or "an earlier write failed" for errnum 0 (the reason is lost);
// clears the stream's error indicator.
void reportwritefailure(FILE *fp, int errnum);
// For checks right after writing, cheap enough for every line: 0 while no write to fp has
// failed; else -1 with the message of reportwritefailure, the reason taken from a flush that
// fails anew, else from errno, which the failed write of the latest call has set.
int checkwrittenstream(FILE *fp);
// At the end of the output to fp: flushes it. 0 when the flush and every earlier write
// succeeded; else -1 with the message of reportwritefailure, the reason that of the failed flush
// (unknown when only an earlier write failed and nothing was left to flush).
int flushwrittenstream(FILE *fp);

#define CREATEFILEHANDLE(PATH, MODE) createfilehandle(TOLVEXFILE, (Uint)__LINE__, PATH, MODE)
#define DELETEFILEHANDLE(FP) deletefilehandle(TOLVEXFILE, (Uint)__LINE__, FP)
#define WRITETOFILEHANDLE(DATA, SIZE, COUNT, FP) \
  writetofilehandle(TOLVEXFILE, (Uint)__LINE__, DATA, SIZE, COUNT, FP)

struct Tmpfile {
  char *name;      // accounted buffer, or NULL
  Uint allocated;  // length of the buffer
  FILE *stream;
};
void inittmpfile(Tmpfile *tmpfile);
void freetmpfile(Tmpfile *tmpfile);  // releases the name buffer
// Creates a new file from prefix (default "/tmp/Tolvex") with mkstemp and registers a "wb"
// stream on it; 0, or -1/-2 with a message.
int maketmpfile(const char *file, Uint line, Tmpfile *tmpfile, const char *prefix);

bool fileexists(const char *path);
// True when path names a directory (symbolic links followed).
bool isdirectory(const char *path);

// ---------------------------------------------------------------- paths and strings
// path "." suffix as a new accounted string (caller frees with FREESPACE).
char *concatpathsuffix(const char *file, Uint line, const char *path, const char *suffix);
char *dynamicstrdup(const char *file, Uint line, const char *s);
#define CONCATPATHSUFFIX(PATH, SUFFIX) concatpathsuffix(TOLVEXFILE, (Uint)__LINE__, PATH, SUFFIX)
#define DYNAMICSTRDUP(S) dynamicstrdup(TOLVEXFILE, (Uint)__LINE__, S)
// 0 after copying when strlen(s) < size; else -1 with
// "string \"%s\" is too long, cannot copy, maximum length is %ld" and nothing copied.
int safestringcopy(char *dest, const char *s, Uint size);
// directory and name joined by one '/', which is left out when the directory ends with '/'
// (as the root "/" does) or is empty.
std::string joinpath(std::string_view directory, std::string_view name);
// Base name of a '/'-separated path, from the system allocator (caller calls free()).
char *kx_getbasename(const char *path);
// What the argument of an output option names: one file, or the prefix of the names of files
// that get a suffix each (a number, a counter, an extension).
enum class Outputpath { file, prefix };
// Longest suffix that a writer appends to an output prefix (".%lu.%lu.match" with two numbers of
// 20 digits); a prefix leaves room for it within TOLVEXPATHMAX - 1 characters.
constexpr Uint OUTPUTSUFFIXMAX = 48;
// 0 when the name that path gives to the files of an output option (the part after its last
// '/') is not empty, so that no hidden file such as ".1.0.match" or ".tis" is made; otherwise -1
// with "cannot create %s \"%s\" of option %s: the name is empty" ("file" or "files with
// prefix", the path, the option).
int checkoutputname(const char *path, Outputpath kind, const char *optionname);
// 0 when the files of an output option can be written: the name is not empty (checkoutputname);
// a file name that exists is written where it stands, whatever its folder allows: a regular
// file must open for writing (it is left unchanged), a device or a pipe is taken as it is (not
// opened), a folder is refused. Otherwise the folder that path names (the part up to its last
// '/', else the working directory) exists, is a folder and may be written, and a file can be
// created there: a new file of the name is created and removed again; a prefix leaves room for
// OUTPUTSUFFIXMAX characters and a file of the prefix and a random end is created and removed.
// Nothing is left behind. Otherwise -1 with one of
//   "cannot create %s \"%s\" of option %s: the name is empty"
//   "cannot create %s \"%s\" of option %s: folder \"%s\": %s" (the folder and the reason)
//   "cannot create %s \"%s\" of option %s: %s" (the reason, e.g. strerror(EISDIR))
// with "file" or "files with prefix", the path and the option.
int checkoutputpath(const char *path, Outputpath kind, const char *optionname);
// Opens name "rb" as given, else along the ';'-separated directories of the variable. NULL with
// "cannot find file \"%s\"", with the '/' refusal for a name holding '/' that cannot be opened,
// or, when the name as given is a directory and no file is found, with the refusal of
// createfilehandle for the directory.
FILE *scanpathsforfile(const char *envvarname, const char *filename);
// base^exponent computed exactly; 0, or -1 with a message when the result overflows 64 bits.
int integerpower(Uint *result, Uint base, Uint exponent);
int islittleendian(void);

// ---------------------------------------------------------------- held verbose lines
// Verbose lines held back while a run is prepared, so that a run refused on the way writes none
// of them, and passed on in their order once it may go on. Holders nest (one made inside the
// scope of another): the innermost one holds, and what it passes on goes to the printer it was
// given, which may be the holding printer of the one around it.
class Verboseholder {
 public:
  // Holds the lines meant for target; with target NULL nothing is held and printer() is NULL.
  explicit Verboseholder(Showverbose target);
  // Drops the lines that were not passed on.
  ~Verboseholder();
  Verboseholder(const Verboseholder &) = delete;
  Verboseholder &operator=(const Verboseholder &) = delete;
  // The printer that holds a line, for the steps within the holder's scope until passon; NULL
  // without a target.
  Showverbose printer() const;
  // Passes the held lines on to the target and ends the holding; at most once.
  void passon();

 private:
  Showverbose target;
  std::vector<std::string> lines;
  bool holding;
};

// ---------------------------------------------------------------- generic output streams
struct Genericfile {
  int kind;      // 0 plain stream, 1 gzip stream, 2 bzip2 (refused)
  void *handle;  // FILE * or gzFile
};
// A NULL Genericfile writes to standard output.
int genprintf(Genericfile *outfp, const char *format, ...) __attribute__((format(printf, 2, 3)));
int vgenprintf(Genericfile *outfp, const char *format, va_list ap);
int genputc(int c, Genericfile *outfp);
Genericfile *genopen(int kind, const char *path, const char *mode);
int genclose(Genericfile *outfp);
int gengetc(Genericfile *infp);
int vgzprintf(void *gzstream, const char *format, va_list ap);

// ---------------------------------------------------------------- memory-mapped files
// The whole file mapped read-only (or copy-on-write when writable), *size its length; NULL with a
// message on failure (empty file, directory, open failure, descriptor above 63, slot in use, mmap
// failure).
void *creatememorymap(const char *file, Uint line, const char *path, bool writable, Uint *size);
void *creatememorymapfd(const char *file, Uint line, const char *path, int fd, bool writable,
                        Uint size);
// The opening step alone: the path opened read-only, its descriptor returned with *size its
// length; -1 with the "open failed" message, -2 with the "cannot access status of file" message,
// -3 with "%s, line %lu: cannot read file \"%s\": it is a directory" (nothing left open).
int openfileformapping(const char *file, Uint line, const char *path, Uint *size);
// 0; -1 NULL address, -2 no mapping at that address, -3 munmap failed, -4 close failed.
int deletememorymap(const char *file, Uint line, void *address);
// How the bytes of a mapping will be read, so that the kernel reads ahead where that pays:
// normal (the kernel's default read-around, what every mapping starts with), sequential
// (in ascending order, read ahead generously) or random (no read-ahead).
enum class Mapaccess { normal, sequential, random };
// Advises the whole mapping that starts at address. 0, or -1 when no mapping starts there (a
// table built in memory, say: there is nothing to advise); the advice itself never fails a
// run, as it changes only how pages are read.
int advisememorymap(const void *address, Mapaccess access);
// Returns when no mapping is held; otherwise reports the lowest slot on stderr and exits 1.
void checkmappedspaceleak(void);
Uint getmmapspacepeak(void);
Uint getmmapspacecurrent(void);   // mapped bytes held now
void showmmapspacepeak(void);
int readpagesizelevel(void);  // reads TOLVEXPAGESIZELEVEL, ignores it, returns 0

#define CREATEMEMORYMAP(PATH, WRITABLE, SIZEPTR) \
  creatememorymap(TOLVEXFILE, (Uint)__LINE__, PATH, WRITABLE, SIZEPTR)
#define DELETEMEMORYMAP(ADDR) deletememorymap(TOLVEXFILE, (Uint)__LINE__, (void *)(ADDR))
