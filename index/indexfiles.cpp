// The files of an index: table suffixes and widths, table writers, removal and the project-file
// reader.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "indextables.h"
#include "multiseq.h"
#include "seqinput.h"
#include "stagedfiles.h"

const char *const indextablesuffixes[NUMOFINDEXTABLES] = {
    "tis", "ois", "des", "ssp", "bwt", "suf", "lcp", "bck", "sti1",
    "skp", "cld", "cld1", "iso", "sti", "cfr", "crf", "lsf"};

const Uint indextablewidths[NUMOFINDEXTABLES] = {1, 1, 1, 8, 1, 8, 1, 16, 1,
                                                 8, 3, 1, 1, 8, 8, 8, 2};

int writeindextable(const char *indexname, const char *suffix, const void *address,
                    Uint entrysize, Uint numofentries) {
  const std::string path = std::string(indexname) + "." + suffix;
  FILE *fp = CREATESTAGEDFILE(path.c_str());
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
    ERRORMSG("cannot remove file \"%s\"", messagename(path).text);
    return -1;
  }
  return 0;
}

namespace {

// Calls visit(suffix) for the suffix of every file an index may have: the 17 tables in
// table-number order, then sds, llv, al1, al2 and prj; stops at the first nonzero result and
// returns it.
template <typename Visit>
int forindexfilesuffixes(Visit visit) {
  static const char *const furthersuffixes[] = {SDSSUFFIX, LLVSUFFIX, AL1SUFFIX, AL2SUFFIX,
                                                PRJSUFFIX};
  for (const char *suffix : indextablesuffixes) {
    if (const int retcode = visit(suffix); retcode != 0) {
      return retcode;
    }
  }
  for (const char *suffix : furthersuffixes) {
    if (const int retcode = visit(suffix); retcode != 0) {
      return retcode;
    }
  }
  return 0;
}

}  // namespace

int removevirtualtree(Showverbose showverbose, const char *indexname) {
  return forindexfilesuffixes([&](const char *suffix) {
    const std::string path = std::string(indexname) + "." + suffix;
    struct stat buf;
    // lstat: a symbolic link is removed itself, never its target.
    if (lstat(path.c_str(), &buf) != 0) {
      return 0;
    }
    return removeindexfile(showverbose, path.c_str());
  });
}

namespace {

// The files that placing the staged indexes withdraws, in this order: the project file of every
// staged index, so that while the tables are exchanged no index is complete, then the files of
// an old index that the new one does not have, so that none of them is taken for a table of
// the new index.
std::vector<std::string> builtindexwithdrawals() {
  std::vector<std::string> projectfiles, stale;
  const std::string prjending = std::string(".") + PRJSUFFIX;
  for (const std::string &path : stagedpaths()) {
    if (path.size() <= prjending.size() ||
        path.compare(path.size() - prjending.size(), prjending.size(), prjending) != 0) {
      continue;
    }
    projectfiles.push_back(path);
    const std::string indexname = path.substr(0, path.size() - prjending.size());
    forindexfilesuffixes([&](const char *suffix) {
      const std::string file = indexname + "." + suffix;
      if (stagedname(file.c_str()) == nullptr) {
        stale.push_back(file);
      }
      return 0;
    });
  }
  projectfiles.insert(projectfiles.end(), stale.begin(), stale.end());
  return projectfiles;
}

}  // namespace

void showbuiltindexremovals(Showverbose showverbose) {
  if (showverbose == nullptr) {
    return;
  }
  for (const std::string &path : stagedremovals(builtindexwithdrawals())) {
    const std::string line = "remove file \"" + path + "\"";
    showverbose(line.c_str());
  }
}

int placebuiltindexes(void) {
  const int retcode = placestagedfiles(builtindexwithdrawals());
  unlockstagingnames();
  return retcode;
}

int lockindexnames(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  for (const std::string &name : names) {
    const int retcode = lockstagingname(name.c_str());
    if (retcode != 0) {
      if (retcode == -1) {
        ERRORMSG("cannot build index \"%s\": another build of it is running",
                 messagename(name.c_str()).text);
      }
      unlockstagingnames();
      return retcode == -1 ? -1 : -2;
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

// How a line of the expected key reads: not such a line, a number, or a broken number.
enum class Lineread { absent, number, bad };

// Reads an unsigned decimal number at *text and advances *text past it. A number needs at
// least one digit; one that does not fit 64 bits is refused rather than capped, since every
// table size rests on these numbers. Returns 0, -1 when no digit follows (also after a sign),
// -2 for a number of more than 64 bits.
int readprojectnumber(const char **text, Uint *value) {
  const char *s = *text;
  if (*s < '0' || *s > '9') {
    return -1;
  }
  Uint number = 0;
  for (; *s >= '0' && *s <= '9'; s++) {
    if (__builtin_mul_overflow(number, (Uint)10, &number) ||
        __builtin_add_overflow(number, (Uint)(*s - '0'), &number)) {
      return -2;
    }
  }
  *value = number;
  *text = s;
  return 0;
}

// The message of a number that does not fit 64 bits in the line of key.
Lineread numbertoolarge(const char *indexname, const char *key) {
  ERRORMSG("%s.%s: the number of line %s does not fit 64 bits", messagename(indexname).text,
           PRJSUFFIX, key);
  return Lineread::bad;
}

// Consumes the current line when it is "key=<number>" and stores the number. A line of the key
// whose number does not fit 64 bits is bad (with a message); any other form is absent.
Lineread readkeyvalue(Projectreader *reader, const char *indexname, const char *key,
                      Uint *value) {
  const char *valuetext = keyedvalue(reader, key);
  if (valuetext == nullptr) {
    return Lineread::absent;
  }
  Uint number;
  const int retcode = readprojectnumber(&valuetext, &number);
  if (retcode == -2) {
    return numbertoolarge(indexname, key);
  }
  if (retcode != 0 || *valuetext != '\0') {
    return Lineread::absent;
  }
  *value = number;
  reader->havecurrent = false;
  return Lineread::number;
}

// Consumes the current line when it is "key=name length count"; name is an accounted copy.
// Numbers as in readkeyvalue.
Lineread readfileline(Projectreader *reader, const char *indexname, const char *key,
                      char **name, Uint *length, Uint *count) {
  const char *valuetext = keyedvalue(reader, key);
  if (valuetext == nullptr) {
    return Lineread::absent;
  }
  const char *blank = strchr(valuetext, ' ');
  if (blank == nullptr || blank == valuetext) {
    return Lineread::absent;
  }
  const char *text = blank + 1;
  Uint l = 0, c = 0;
  int retcode = readprojectnumber(&text, &l);
  if (retcode == 0) {
    if (*text != ' ') {
      return Lineread::absent;
    }
    text++;
    retcode = readprojectnumber(&text, &c);
  }
  if (retcode == -2) {
    return numbertoolarge(indexname, key);
  }
  if (retcode != 0 || *text != '\0') {
    return Lineread::absent;
  }
  const size_t namelength = (size_t)(blank - valuetext);
  char *buffer = ALLOCSPACE(nullptr, char, namelength + 1);
  memcpy(buffer, valuetext, namelength);
  buffer[namelength] = '\0';
  *name = buffer;
  *length = l;
  *count = c;
  reader->havecurrent = false;
  return Lineread::number;
}

int parseprojectlines(Projectreader *reader, Multiseq *multiseq, Longest *longest,
                      Uint *prefixlength, Uint *largelcpvalues, Uint *maxbranchdepth,
                      Uchar *revcomplindex, Uint *sixframetable, const char *indexname) {
  Uint filecounts[MAXNUMOFFILES];
  const char *const filekeys[] = {PRJDBFILE, PRJQUERYFILE};
  for (int kind = 0; kind < 2; kind++) {
    char *name;
    Uint length, count;
    Lineread read;
    while ((read = readfileline(reader, indexname, filekeys[kind], &name, &length, &count)) ==
           Lineread::number) {
      if (multiseq->numoffiles >= MAXNUMOFFILES) {
        FREESPACE(name);
        ERRORMSG("%s.%s contains more than %lu file lines", messagename(indexname).text,
                 PRJSUFFIX, MAXNUMOFFILES);
        return -2;
      }
      multiseq->fileinfo[multiseq->numoffiles].filename = name;
      multiseq->fileinfo[multiseq->numoffiles].filelength = length;
      filecounts[multiseq->numoffiles] = count;
      multiseq->numoffiles++;
      if (kind == 1) {
        multiseq->numofqueryfiles++;
      }
    }
    if (read == Lineread::bad) {
      return -2;
    }
  }
  // The files end at their separators; the last file ends at the total length, which the
  // caller compares with the totallength line.
  Uint sum = 0;
  for (Uint f = 0; f < multiseq->numoffiles; f++) {
    if (__builtin_add_overflow(sum, filecounts[f], &multiseq->fileseparator[f]) ||
        (f + 1 < multiseq->numoffiles &&
         __builtin_add_overflow(multiseq->fileseparator[f], (Uint)1, &sum))) {
      ERRORMSG("%s.%s: the file lines count more than 2^64 symbols",
               messagename(indexname).text, PRJSUFFIX);
      return -2;
    }
  }
  struct Keytarget {
    const char *key;
    Uint *target;
  };
  Uint numofdbsequences = 0;
  const Keytarget required[] = {
      {PRJTOTALLENGTH, &multiseq->totallength},
      {PRJSPECIALCHARACTERS, &multiseq->specialcharacters},
      {PRJSPECIALRANGES, &multiseq->specialranges},
      {PRJLENGTHOFSPECIALPREFIX, &multiseq->lengthofspecialprefix},
      {PRJLENGTHOFSPECIALSUFFIX, &multiseq->lengthofspecialsuffix},
      {PRJNUMOFSEQUENCES, &multiseq->numofsequences},
      {PRJNUMOFDBSEQUENCES, &numofdbsequences},
      {PRJNUMOFQUERYSEQUENCES, &multiseq->numofquerysequences}};
  for (const Keytarget &entry : required) {
    const Lineread read = readkeyvalue(reader, indexname, entry.key, entry.target);
    if (read == Lineread::bad) {
      return -2;
    }
    if (read == Lineread::absent) {
      ERRORMSG("%s.%s does not contain line defining %s", messagename(indexname).text,
               PRJSUFFIX, entry.key);
      return -2;
    }
  }
  if (multiseq->numofquerysequences > multiseq->numofsequences ||
      numofdbsequences != multiseq->numofsequences - multiseq->numofquerysequences) {
    ERRORMSG("inconsistent number of sequences: dbseq=%lu, queryseq=%lu, total=%lu",
             numofdbsequences, multiseq->numofquerysequences, multiseq->numofsequences);
    return -2;
  }
  if (multiseq->numofqueryfiles > 0 && multiseq->numofqueryfiles < multiseq->numoffiles) {
    const Uint lastdbfile = multiseq->numoffiles - multiseq->numofqueryfiles - 1;
    const Uint dbend = multiseq->fileseparator[lastdbfile];
    multiseq->querylength = multiseq->totallength - dbend - 1;
  }
  // The optional lines: absent gives the default, a number too large is refused.
  longest->defined = 0;
  Lineread read = readkeyvalue(reader, indexname, PRJLONGEST, &longest->uint);
  if (read == Lineread::bad) {
    return -2;
  }
  if (read == Lineread::number) {
    longest->defined = 1;
  }
  read = readkeyvalue(reader, indexname, PRJPREFIXLENGTH, prefixlength);
  if (read == Lineread::bad) {
    return -2;
  }
  if (read == Lineread::absent) {
    ERRORMSG("%s.%s does not contain line defining %s", messagename(indexname).text,
             PRJSUFFIX, PRJPREFIXLENGTH);
    return -2;
  }
  const Keytarget optional[] = {{PRJLARGELCPVALUES, largelcpvalues},
                                  {PRJMAXBRANCHDEPTH, maxbranchdepth}};
  for (const Keytarget &entry : optional) {
    read = readkeyvalue(reader, indexname, entry.key, entry.target);
    if (read == Lineread::bad) {
      return -2;
    }
    if (read == Lineread::absent) {
      *entry.target = 0;
    }
  }
  Uint value = 0;
  read = readkeyvalue(reader, indexname, PRJINTEGERSIZE, &value);
  if (read == Lineread::bad) {
    return -2;
  }
  if (read == Lineread::absent) {
    ERRORMSG("index was generated for %lu-bit integers while this program uses %lu-bit integers",
             (Uint)32, (Uint)64);
    return -2;
  }
  if (value != 32 && value != 64) {
    ERRORMSG("%s.%s contains illegal line defining the integer size",
             messagename(indexname).text, PRJSUFFIX);
    return -2;
  }
  if (value == 32) {
    ERRORMSG("index was generated for %lu-bit integers while this program uses %lu-bit integers",
             (Uint)32, (Uint)64);
    return -2;
  }
  if (readkeyvalue(reader, indexname, PRJLITTLEENDIAN, &value) != Lineread::number) {
    ERRORMSG("%s.%s contains illegal line defining the endianness",
             messagename(indexname).text, PRJSUFFIX);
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
  read = readkeyvalue(reader, indexname, PRJSPECIALINDEX, &value);
  if (read == Lineread::number) {
    if (value == 0) {
      *revcomplindex = 1;
    } else {
      *sixframetable = value;
    }
  } else if (keyedvalue(reader, PRJSPECIALINDEX) != nullptr) {
    ERRORMSG("%s.%s contains illegal line defining special index",
             messagename(indexname).text, PRJSUFFIX);
    return -2;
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
