// The files of an index: table suffixes and widths, table writers, removal and the project-file
// reader.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "indextables.h"
#include "multiseq.h"
#include "seqinput.h"

const char *const indextablesuffixes[NUMOFINDEXTABLES] = {
    "tis", "ois", "des", "ssp", "bwt", "suf", "lcp", "bck", "sti1",
    "skp", "cld", "cld1", "iso", "sti", "cfr", "crf", "lsf"};

const Uint indextablewidths[NUMOFINDEXTABLES] = {1, 1, 1, 8, 1, 8, 1, 16, 1,
                                                 8, 3, 1, 1, 8, 8, 8, 2};

int writeindextable(const char *indexname, const char *suffix, const void *address,
                    Uint entrysize, Uint numofentries) {
  const std::string path = std::string(indexname) + "." + suffix;
  // Created exclusively: a file or symbolic link planted after the removal is not followed.
  FILE *fp = CREATEFILEHANDLE(path.c_str(), "wx");
  if (fp == nullptr) {
    return -1;
  }
  if (numofentries > 0 && WRITETOFILEHANDLE(address, entrysize, numofentries, fp) != 0) {
    DELETEFILEHANDLE(fp);
    return -2;
  }
  if (DELETEFILEHANDLE(fp) != 0) {
    return -3;
  }
  return 0;
}

int writeuint64(FILE *fp, Uint value) {
  Uchar bytes[8];
  for (int i = 0; i < 8; i++) {
    bytes[i] = (Uchar)(value >> (8 * i));
  }
  return WRITETOFILEHANDLE(bytes, 1, 8, fp) == 0 ? 0 : -1;
}

bool indextableexists(const char *indexname, const char *suffix) {
  const std::string path = std::string(indexname) + "." + suffix;
  return fileexists(path.c_str());
}

int removeindexfile(Showverbose showverbose, const char *path) {
  if (showverbose != nullptr) {
    const std::string line = std::string("remove file \"") + path + "\"";
    showverbose(line.c_str());
  }
  if (unlink(path) != 0) {
    ERRORMSG("cannot remove file \"%s\"", path);
    return -1;
  }
  return 0;
}

int removevirtualtree(Showverbose showverbose, const char *indexname) {
  static const char *const furthersuffixes[] = {SDSSUFFIX, LLVSUFFIX, AL1SUFFIX, AL2SUFFIX,
                                                PRJSUFFIX};
  auto removeone = [&](const char *suffix) {
    const std::string path = std::string(indexname) + "." + suffix;
    struct stat buf;
    // lstat: a symbolic link is removed itself, never its target.
    if (lstat(path.c_str(), &buf) != 0) {
      return 0;
    }
    return removeindexfile(showverbose, path.c_str());
  };
  for (Uint t = 0; t < NUMOFINDEXTABLES; t++) {
    if (removeone(indextablesuffixes[t]) != 0) {
      return -1;
    }
  }
  for (const char *suffix : furthersuffixes) {
    if (removeone(suffix) != 0) {
      return -1;
    }
  }
  return 0;
}

namespace {

// The lines of a project file, matched strictly in order: a line is consumed only when it has
// the expected form.
struct Projectreader {
  FILE *fp;
  Linebuffer line;
  bool havecurrent;  // line holds the next unconsumed line
  bool atend;
};

bool currentline(Projectreader *reader) {
  if (!reader->havecurrent && !reader->atend) {
    reader->line.length = 0;
    if (readnextline(reader->fp, &reader->line) == 0) {
      reader->havecurrent = true;
    } else {
      reader->atend = true;
    }
  }
  return reader->havecurrent;
}

// The text after "key=" when the current line starts so; otherwise NULL (the line is kept).
const char *keyedvalue(Projectreader *reader, const char *key) {
  if (!currentline(reader)) {
    return nullptr;
  }
  const char *text = reinterpret_cast<const char *>(reader->line.data);
  const size_t keylength = strlen(key);
  if (strncmp(text, key, keylength) != 0 || text[keylength] != '=') {
    return nullptr;
  }
  return text + keylength + 1;
}

// Consumes the current line when it is "key=<signed number>" and stores the number.
bool readkeyvalue(Projectreader *reader, const char *key, Sint *value) {
  const char *valuetext = keyedvalue(reader, key);
  if (valuetext == nullptr) {
    return false;
  }
  long number;
  int consumed = -1;
  if (sscanf(valuetext, "%ld%n", &number, &consumed) != 1 || valuetext[consumed] != '\0') {
    return false;
  }
  *value = number;
  reader->havecurrent = false;
  return true;
}

// Consumes the current line when it is "key=name length count"; name is an accounted copy.
bool readfileline(Projectreader *reader, const char *key, char **name, Sint *length,
                  Sint *count) {
  const char *valuetext = keyedvalue(reader, key);
  if (valuetext == nullptr) {
    return false;
  }
  char *buffer = ALLOCSPACE(nullptr, char, reader->line.length + 1);
  long l, c;
  int consumed = -1;
  if (sscanf(valuetext, "%s %ld %ld%n", buffer, &l, &c, &consumed) != 3 ||
      valuetext[consumed] != '\0') {
    FREESPACE(buffer);
    return false;
  }
  *name = buffer;
  *length = l;
  *count = c;
  reader->havecurrent = false;
  return true;
}

int parseprojectlines(Projectreader *reader, Multiseq *multiseq, Longest *longest,
                      Uint *prefixlength, Uint *largelcpvalues, Uint *maxbranchdepth,
                      Uchar *revcomplindex, Uint *sixframetable, const char *indexname) {
  Uint filecounts[MAXNUMOFFILES];
  const char *const filekeys[] = {PRJDBFILE, PRJQUERYFILE};
  for (int kind = 0; kind < 2; kind++) {
    char *name;
    Sint length, count;
    while (readfileline(reader, filekeys[kind], &name, &length, &count)) {
      if (multiseq->numoffiles >= MAXNUMOFFILES) {
        FREESPACE(name);
        ERRORMSG("%s.%s contains more than %lu file lines", indexname, PRJSUFFIX,
                 MAXNUMOFFILES);
        return -2;
      }
      multiseq->fileinfo[multiseq->numoffiles].filename = name;
      multiseq->fileinfo[multiseq->numoffiles].filelength = (Uint)length;
      filecounts[multiseq->numoffiles] = (Uint)count;
      multiseq->numoffiles++;
      if (kind == 1) {
        multiseq->numofqueryfiles++;
      }
    }
  }
  Uint sum = 0;
  for (Uint f = 0; f < multiseq->numoffiles; f++) {
    multiseq->fileseparator[f] = sum + filecounts[f];
    sum += filecounts[f] + 1;
  }
  struct Requiredkey {
    const char *key;
    Uint *target;
  };
  Uint numofdbsequences = 0;
  const Requiredkey required[] = {
      {PRJTOTALLENGTH, &multiseq->totallength},
      {PRJSPECIALCHARACTERS, &multiseq->specialcharacters},
      {PRJSPECIALRANGES, &multiseq->specialranges},
      {PRJLENGTHOFSPECIALPREFIX, &multiseq->lengthofspecialprefix},
      {PRJLENGTHOFSPECIALSUFFIX, &multiseq->lengthofspecialsuffix},
      {PRJNUMOFSEQUENCES, &multiseq->numofsequences},
      {PRJNUMOFDBSEQUENCES, &numofdbsequences},
      {PRJNUMOFQUERYSEQUENCES, &multiseq->numofquerysequences}};
  Sint value;
  for (const Requiredkey &entry : required) {
    if (!readkeyvalue(reader, entry.key, &value)) {
      ERRORMSG("%s.%s does not contain line defining %s", indexname, PRJSUFFIX, entry.key);
      return -2;
    }
    *entry.target = (Uint)value;
  }
  if (numofdbsequences != multiseq->numofsequences - multiseq->numofquerysequences) {
    ERRORMSG("inconsistent number of sequences: dbseq=%lu, queryseq=%lu, total=%lu",
             numofdbsequences, multiseq->numofquerysequences, multiseq->numofsequences);
    return -2;
  }
  if (multiseq->numofqueryfiles > 0 && multiseq->numofqueryfiles < multiseq->numoffiles) {
    const Uint lastdbfile = multiseq->numoffiles - multiseq->numofqueryfiles - 1;
    const Uint dbend = multiseq->fileseparator[lastdbfile];
    multiseq->querylength = multiseq->totallength - dbend - 1;
  }
  longest->defined = 0;
  if (readkeyvalue(reader, PRJLONGEST, &value)) {
    longest->uint = (Uint)value;
    longest->defined = 1;
  }
  if (!readkeyvalue(reader, PRJPREFIXLENGTH, &value)) {
    ERRORMSG("%s.%s does not contain line defining %s", indexname, PRJSUFFIX, PRJPREFIXLENGTH);
    return -2;
  }
  *prefixlength = (Uint)value;
  *largelcpvalues = readkeyvalue(reader, PRJLARGELCPVALUES, &value) ? (Uint)value : 0;
  *maxbranchdepth = readkeyvalue(reader, PRJMAXBRANCHDEPTH, &value) ? (Uint)value : 0;
  if (!readkeyvalue(reader, PRJINTEGERSIZE, &value)) {
    ERRORMSG("index was generated for %lu-bit integers while this program uses %lu-bit integers",
             (Uint)32, (Uint)64);
    return -2;
  }
  if (value != 32 && value != 64) {
    ERRORMSG("%s.%s contains illegal line defining the integer size", indexname, PRJSUFFIX);
    return -2;
  }
  if (value == 32) {
    ERRORMSG("index was generated for %lu-bit integers while this program uses %lu-bit integers",
             (Uint)32, (Uint)64);
    return -2;
  }
  if (!readkeyvalue(reader, PRJLITTLEENDIAN, &value)) {
    ERRORMSG("%s.%s contains illegal line defining the endianness", indexname, PRJSUFFIX);
    return -2;
  }
  if (islittleendian()) {
    if (value != 1) {
      ERRORMSG("computer has little endian byte order, while index was build on computer with "
               "big endian byte order");
      return -2;
    }
  } else if (value == 1) {
    ERRORMSG("computer has big endian byte order, while index was build on computer with "
             "little endian byte order");
    return -2;
  }
  if (readkeyvalue(reader, PRJSPECIALINDEX, &value)) {
    if (value < 0) {
      ERRORMSG("%s.%s contains illegal line defining special index", indexname, PRJSUFFIX);
      return -2;
    }
    if (value == 0) {
      *revcomplindex = 1;
    } else {
      *sixframetable = (Uint)value;
    }
  }
  return 0;
}

}  // namespace

int parseprojectfile(Multiseq *multiseq, Longest *longest, Uint *prefixlength,
                     Largelcpvalue **llvtab, Uint *largelcpvalues, Uint *maxbranchdepth,
                     Uchar *revcomplindex, Uint *sixframetable, const char *indexname) {
  initmultiseq(multiseq);
  multiseq->originalsequence = nullptr;
  *llvtab = nullptr;
  const std::string path = std::string(indexname) + "." + PRJSUFFIX;
  Projectreader reader{};
  reader.fp = CREATEFILEHANDLE(path.c_str(), "rb");
  if (reader.fp == nullptr) {
    return -1;
  }
  const int retcode = parseprojectlines(&reader, multiseq, longest, prefixlength, largelcpvalues,
                                        maxbranchdepth, revcomplindex, sixframetable, indexname);
  FREESPACE(reader.line.data);
  if (retcode != 0) {
    DELETEFILEHANDLE(reader.fp);
    return retcode;
  }
  if (DELETEFILEHANDLE(reader.fp) != 0) {
    return -3;
  }
  return 0;
}
