// The match-file reader: rebuilds the run of a match file and reads its match lines back.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "frontend.h"
#include "matchfile.h"
#include "options.h"

namespace {

// One line of the mapped file, without its "\n" or "\r\n".
struct Linetext {
  const char *start;
  const char *end;
};

// The reading position inside one line.
struct Tokenreader {
  const char *cursor;
  const char *end;

  void skipblanks() {
    while (cursor < end && (*cursor == ' ' || *cursor == '\t')) {
      cursor++;
    }
  }
  bool atblankorend() const { return cursor == end || *cursor == ' ' || *cursor == '\t'; }

  // A signed decimal integer that fits 64 bits and ends at a blank or the line end.
  bool readinteger(Sint *value) {
    skipblanks();
    const char *p = cursor;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) {
      negative = *p == '-';
      p++;
    }
    if (p == end || *p < '0' || *p > '9') {
      return false;
    }
    Uint magnitude = 0;
    for (; p < end && *p >= '0' && *p <= '9'; p++) {
      const Uint digit = (Uint)(*p - '0');
      if (magnitude > ((Uint)INT64_MAX - digit) / 10) {
        return false;
      }
      magnitude = magnitude * 10 + digit;
    }
    cursor = p;
    if (!atblankorend()) {
      return false;
    }
    *value = negative ? -(Sint)magnitude : (Sint)magnitude;
    return true;
  }

  // A finite floating-point number that ends at a blank or the line end.
  bool readdouble(double *value) {
    skipblanks();
    const char *p = cursor;
    while (p < end && *p != ' ' && *p != '\t') {
      p++;
    }
    char token[64];
    const Uint length = (Uint)(p - cursor);
    if (length == 0 || length >= sizeof token) {
      return false;
    }
    memcpy(token, cursor, length);
    token[length] = '\0';
    char *after;
    errno = 0;
    const double read = strtod(token, &after);
    if (after != token + length || errno == ERANGE || read != read) {
      return false;
    }
    *value = read;
    cursor = p;
    return true;
  }

  // One character standing alone.
  bool readcharacter(char *c) {
    skipblanks();
    if (cursor == end) {
      return false;
    }
    *c = *cursor++;
    return atblankorend();
  }
};

// The position of one instance and its sequence: either read (-absolute) or completed.
struct Instancevalues {
  Uint position, seqnum, relpos;
};

class Matchfileparser {
 public:
  Matchfileparser(Matchfileinfo *info, const char *matchfile, const Matchparams *constraints,
                  bool readtables, Showverbose showverbose)
      : info_(info), matchfile_(matchfile), constraints_(constraints),
        readtables_(readtables), showverbose_(showverbose) {}

  // 0, or a negative code with a message.
  Sint parse(const char *text, Uint size) {
    const char *cursor = text;
    const char *textend = text + size;
    while (cursor < textend) {
      const char *newline = static_cast<const char *>(memchr(cursor, '\n', textend - cursor));
      if (newline == nullptr) {
        break;  // an unterminated last line is not read
      }
      linenumber_++;
      Linetext line{cursor, newline};
      if (line.end > line.start && line.end[-1] == '\r') {
        line.end--;
      }
      cursor = newline + 1;
      Sint rval = *line.start == '#' ? commentline(line) : matchline(line);
      if (rval != 0) {
        return rval;
      }
    }
    if (info_->argstext == nullptr) {
      return argumentlinefailure("is missing");
    }
    return 0;
  }

 private:
  Matchfileinfo *info_;
  const char *matchfile_;
  const Matchparams *constraints_;
  bool readtables_;
  Showverbose showverbose_;
  Uint linenumber_ = 0;

  Sint argumentlinefailure(const char *what) {
    ERRORMSG("matchfile \"%s\", line %lu: argument line \"%s...\" %s",
             messagename(matchfile_).text, linenumber_, "# args=", what);
    return -2;
  }

  Sint linefailure(const char *what) {
    ERRORMSG("matchfile \"%s\", line %lu: %s", messagename(matchfile_).text, linenumber_, what);
    return -2;
  }

  static bool startswith(const Linetext &line, std::string_view prefix) {
    return (Uint)(line.end - line.start) >= prefix.size() &&
           memcmp(line.start, prefix.data(), prefix.size()) == 0;
  }

  static char *copyrest(const Linetext &line, Uint skip) {
    const Uint length = (Uint)(line.end - line.start) - skip;
    char *copy = ALLOCSPACE(nullptr, char, length + 1);
    memcpy(copy, line.start + skip, length);
    copy[length] = '\0';
    return copy;
  }

  Sint commentline(const Linetext &line) {
    static constexpr std::string_view ARGS = "# args=";
    static constexpr std::string_view LARGE = "# largeheading=";
    static constexpr std::string_view SMALL = "# smallheading=";
    if (startswith(line, ARGS)) {
      if (info_->argstext != nullptr) {
        return argumentlinefailure("already occurred");
      }
      info_->argstext = copyrest(line, ARGS.size());
      // The words are split in a copy: argstext stays whole for the writers.
      const Uint length = (Uint)strlen(info_->argstext);
      char *words = ALLOCSPACE(nullptr, char, length + 1);
      memcpy(words, info_->argstext, length + 1);
      Sint rval = parsematchfileargs(matchfile_, words, length, info_, readtables_,
                                     showverbose_);
      FREESPACE(words);
      return rval;
    }
    if (startswith(line, LARGE)) {
      if (info_->largeheading != nullptr) {
        return linefailure("largeheading already occurred");
      }
      info_->largeheading = copyrest(line, LARGE.size());
      return 0;
    }
    if (startswith(line, SMALL)) {
      if (info_->smallheading != nullptr) {
        ERRORMSG("cannot parse matchfile \"%s\" %s", messagename(matchfile_).text,
                 "smallheading already occurred");
        return -2;
      }
      info_->smallheading = copyrest(line, SMALL.size());
      return 0;
    }
    return 0;
  }

  // A non-negative value of a match line, or the failure message.
  Sint readcount(Tokenreader *reader, Uint *value, const char *what) {
    Sint read;
    if (!reader->readinteger(&read)) {
      return linefailure(what);
    }
    if (read < 0) {
      ERRORMSG("matchfile \"%s\", line %lu: negative value %ld not allowed",
               messagename(matchfile_).text, linenumber_, read);
      return -2;
    }
    *value = (Uint)read;
    return 0;
  }

  Sint readinstance(Tokenreader *reader, bool absolute, Instancevalues *inst,
                    const char *positionmessage, const char *seqnummessage) {
    if (absolute) {
      return readcount(reader, &inst->position, positionmessage);
    }
    if (readcount(reader, &inst->seqnum, seqnummessage) != 0 ||
        readcount(reader, &inst->relpos, seqnummessage) != 0) {
      return -2;
    }
    return 0;
  }

  // Completes an instance of the given length against its sequences, checking that it lies
  // within one sequence. 0, or -2 with a message.
  Sint completeinstance(Instancevalues *inst, Uint length, bool absolute,
                        const Multiseq *multiseq, const char *which) {
    char message[256];
    if (absolute) {
      if (inst->position >= multiseq->totallength) {
        snprintf(message, sizeof message, "position%s %lu is beyond the sequences (length %lu)",
                 which, inst->position, multiseq->totallength);
        return linefailure(message);
      }
      Uint offset;
      Sint seqnum = getseqnumandoffset(&offset, multiseq, inst->position);
      if (seqnum < 0) {
        return -2;
      }
      inst->seqnum = (Uint)seqnum;
      inst->relpos = offset;
    } else if (inst->seqnum >= multiseq->numofsequences) {
      snprintf(message, sizeof message,
               "sequence number%s %lu does not exist: there are %lu sequences", which,
               inst->seqnum, multiseq->numofsequences);
      return linefailure(message);
    }
    const Uint first = inst->seqnum == 0 ? 0 : multiseq->separatorpos[inst->seqnum - 1] + 1;
    const Uint end = inst->seqnum + 1 == multiseq->numofsequences
                         ? multiseq->totallength
                         : multiseq->separatorpos[inst->seqnum];
    const Uint seqlength = end - first;
    if (inst->relpos > seqlength || length > seqlength - inst->relpos) {
      snprintf(message, sizeof message,
               "instance %s of length %lu at relative position %lu exceeds sequence %lu of "
               "length %lu",
               which, length, inst->relpos, inst->seqnum, seqlength);
      return linefailure(message);
    }
    inst->position = first + inst->relpos;
    return 0;
  }

  // Whether the distance agrees with the lengths: exact and hamming matches have instances of
  // equal length and at most that many mismatches; an edit distance lies between the length
  // difference and the longer length.
  static bool distanceconsistent(Uint length1, Uint length2, Sint distance) {
    if (distance <= 0) {
      return length1 == length2 && (Uint)(-distance) <= length1;
    }
    const Uint difference = length1 > length2 ? length1 - length2 : length2 - length1;
    const Uint longer = length1 > length2 ? length1 : length2;
    return (Uint)distance >= difference && (Uint)distance <= longer;
  }

  static Uint flagsoftype(char type, bool withqueries) {
    switch (type) {
      case 'G': return withqueries ? 0x8100 : 0x8000;
      case 'H': return withqueries ? 0x4100 : 0x4000;
      case 'I': return withqueries ? 0xC100 : 0xC000;
      case 'P': return withqueries ? 0x300 : 0x600;
      default: return withqueries ? 0x100 : 0;
    }
  }

  Sint matchline(const Linetext &line) {
    Tokenreader reader{line.start, line.end};
    Sint firstvalue;
    if (!reader.readinteger(&firstvalue)) {
      return 0;  // not a match line
    }
    if (info_->argstext == nullptr) {
      return argumentlinefailure("is missing");
    }
    if (firstvalue < 0) {
      ERRORMSG("matchfile \"%s\", line %lu: negative value %ld not allowed",
               messagename(matchfile_).text, linenumber_, firstvalue);
      return -2;
    }
    const Uint outflags = info_->outputinfo.showstring;
    const bool absolute = (outflags & SHOWABSOLUTE) != 0;
    Storematch match;
    memset(&match, 0, sizeof match);
    match.length1 = (Uint)firstvalue;
    Instancevalues inst1{}, inst2{};
    if (readinstance(&reader, absolute, &inst1, "cannot read position1",
                     "cannot read seqnum1 and relpos1") != 0) {
      return -2;
    }
    char type;
    if (!reader.readcharacter(&type)) {
      return linefailure("cannot read modechar");
    }
    if (strchr("DPFGHI", type) == nullptr || type == '\0') {
      return linefailure("modechar must be either D, P, F, G, H, or I");
    }
    if (readcount(&reader, &match.length2, "cannot read length2") != 0 ||
        readinstance(&reader, absolute, &inst2, "cannot read position2",
                     "cannot read seqnum2 and relpos2") != 0) {
      return -2;
    }
    if (!reader.readinteger(&match.distance)) {
      return linefailure("cannot read distance");
    }
    if (!reader.readdouble(&match.evalue)) {
      return linefailure("cannot read Evalue");
    }
    if (!(outflags & SHOWNOSCORE)) {
      Sint score;
      if (!reader.readinteger(&score)) {
        return linefailure("cannot read score");
      }
    }
    double identity = -1.0;
    if (!(outflags & SHOWNOIDENTITY) && !reader.readdouble(&identity)) {
      return linefailure("cannot read identity score");
    }
    const bool withqueries = info_->numofqueryfiles > 0;
    if (info_->transnum == 0 &&
        !distanceconsistent(match.length1, match.length2, match.distance)) {
      char message[160];
      snprintf(message, sizeof message, "distance %ld does not fit lengths %lu and %lu",
               match.distance, match.length1, match.length2);
      return linefailure(message);
    }
    const Multiseq *database = info_->outputinfo.database;
    const Multiseq *second = withqueries ? info_->outputinfo.query : database;
    if (completeinstance(&inst1, match.length1, absolute, database, "1") != 0 ||
        completeinstance(&inst2, match.length2, absolute, second, "2") != 0) {
      return -2;
    }
    match.position1 = inst1.position;
    match.seqnum1 = inst1.seqnum;
    match.relpos1 = inst1.relpos;
    match.position2 = inst2.position;
    match.seqnum2 = inst2.seqnum;
    match.relpos2 = inst2.relpos;
    match.flags = flagsoftype(type, withqueries);
    if (info_->xdrop != 0) {
      match.flags = (match.flags & ~MATCHXDROPMASK) |
                    (Uint)(info_->xdrop < 0 ? -info_->xdrop : info_->xdrop);
    }
    if (info_->transnum != 0) {
      match.flags |= info_->transnum << MATCHTRANSNUMSHIFT;
    }
    if (identity == 0.0) {
      match.flags |= FLAGNOALIGNMENT;
    }
    if (constraints_ != nullptr &&
        !matchokay(match.length1, match.position1, match.length2, match.position2,
                   match.distance, match.evalue, match.flags, constraints_)) {
      return 0;
    }
    ArrayStorematch *table = &info_->matchtable;
    if (table->count == table->allocated) {
      table->allocated += 128;
      table->records = ALLOCSPACE(table->records, Storematch, table->allocated);
    }
    match.idnumber = table->count;
    table->records[table->count++] = match;
    return 0;
  }
};

// The output of a run that a match file cannot hold, or NULL.
const char *unreadableoutput(const Matchoptions *options) {
  const Matchoutputinfo *oi = &options->outinfo;
  if (oi->showdesc.defined) {
    return "with descriptions: use sequence numbers for output";
  }
  if (oi->showmode != 0) {
    return "with sequence content of the matches";
  }
  if (options->searchkind & SEARCHCOUNTONLY) {
    return "containing only the number of matches";
  }
  if (oi->showstring & SHOWNODIST) {
    return "without distance information";
  }
  if (oi->showstring & SHOWNOEVALUE) {
    return "without Evalues";
  }
  if (oi->showstring & SHOWFILE) {
    return "with filename";
  }
  return nullptr;
}

char *copytext(const char *text) {
  if (text == nullptr) {
    return nullptr;
  }
  const Uint length = (Uint)strlen(text);
  char *copy = ALLOCSPACE(nullptr, char, length + 1);
  memcpy(copy, text, length + 1);
  return copy;
}

// The index and query part of parsematchfileargs, on the parsed options.
Sint openrun(const char *matchfile, Matchoptions *options, Matchfileinfo *info, bool readtables,
             Showverbose showverbose) {
  const char *unreadable = unreadableoutput(options);
  if (unreadable != nullptr) {
    ERRORMSG("cannot parse matchfile \"%s\" %s", messagename(matchfile).text, unreadable);
    return -2;
  }
  info->numofqueryfiles = options->numofqueryfiles;
  info->searchkind = options->searchkind;
  info->transnum = options->matchparams.transnum;
  info->xdrop = options->matchparams.xdrop;
  info->symbolmapfile = copytext(options->matchparams.dnavsprotsmap);
  for (Uint i = 0; i < options->numofqueryfiles; i++) {
    info->queryfiles[i] = copytext(options->queryfiles[i]);
  }
  info->outputinfo = options->outinfo;
  // The options own their bundle and count table: the copy keeps neither.
  info->outputinfo.selbundle = nullptr;
  info->outputinfo.selbundleiscallers = 1;
  info->outputinfo.countdistribution = Distribution{};
  info->outputinfo.outfp = nullptr;
  if (mapvirtualtree(&info->virtualtree, options->indexname,
                     readtables ? (Uint)15 : (Uint)12) != 0) {
    return -3;
  }
  if (info->numofqueryfiles == 0 && info->virtualtree.sixframetable != 0) {
    info->transnum = info->virtualtree.sixframetable;
  }
  setfieldwidths(&info->outputinfo.fieldwidths, &info->virtualtree.multiseq);
  if (showverbose != nullptr) {
    if (showvirtualtree(&info->virtualtree, options->indexname, showverbose) != 0) {
      return -3;
    }
    showverbose(info->numofqueryfiles > 0                 ? "read query matches"
                : (info->searchkind & SEARCHSUPERMAX) != 0 ? "read supermaximal self matches"
                : (info->searchkind & SEARCHMUM) != 0      ? "read maximal unique matches"
                                                           : "read self matches");
  }
  Uchar querywasmapped = 0;
  if (readqueries(&info->outputinfo, nullptr, info->numofqueryfiles, options->indexname, true,
                  info->transnum != 0 && info->numofqueryfiles > 0, nullptr, nullptr,
                  info->symbolmapfile, info->queryfiles, readtables, &info->virtualtree,
                  &info->dnavirtualtree, &info->queryvirtualtree, &querywasmapped,
                  showverbose) != 0) {
    return -3;
  }
  return 0;
}

}  // namespace

Sint parsematchfileargs(const char *matchfile, char *argtext, Uint arglength,
                        Matchfileinfo *info, bool readtables, Showverbose showverbose) {
  char *words[MAXARGSWORDS + 1];
  int argc;
  if (splitargstring(argtext, arglength, MAXARGSWORDS, &argc, words + 1) != 0) {
    return -2;
  }
  words[0] = const_cast<char *>("");
  Matchoptions options;
  Sint rval = parsekx(1, argc, const_cast<const char **>(words), nullptr, nullptr, nullptr,
                      &options);
  if (rval == 0) {
    rval = openrun(matchfile, &options, info, readtables, showverbose);
  } else {
    if (rval == 1) {
      ERRORMSG("cannot parse matchfile \"%s\": its argument line asks for help",
               messagename(matchfile).text);
    }
    rval = -2;
  }
  if (freematchoptions(&options) != 0 && rval == 0) {
    rval = -2;
  }
  return rval;
}

Sint determinematchtable(Matchfileinfo *info, const char *matchfile,
                         const Matchparams *constraints, bool readtables,
                         Showverbose showverbose) {
  memset(info, 0, sizeof *info);
  initvirtualtree(&info->virtualtree);
  initvirtualtree(&info->queryvirtualtree);
  initvirtualtree(&info->sixframeofqueryvirtualtree);
  initvirtualtree(&info->dnavirtualtree);
  Uint size;
  const int fd = openfileformapping(TOLVEXFILE, (Uint)__LINE__, matchfile, &size);
  if (fd < 0) {
    return -2;
  }
  if (size == 0) {
    close(fd);
    ERRORMSG("empty matchfile \"%s\"", messagename(matchfile).text);
    return -2;
  }
  void *text = creatememorymapfd(TOLVEXFILE, (Uint)__LINE__, matchfile, fd, false, size);
  if (text == nullptr) {
    close(fd);
    return -2;
  }
  Matchfileparser parser(info, matchfile, constraints, readtables, showverbose);
  Sint rval = parser.parse(static_cast<const char *>(text), size);
  if (DELETEMEMORYMAP(text) != 0 && rval == 0) {
    rval = -2;
  }
  return rval;
}

Sint freematchtable(Matchfileinfo *info) {
  Virtualtree *trees[] = {&info->virtualtree, &info->queryvirtualtree,
                          &info->sixframeofqueryvirtualtree, &info->dnavirtualtree};
  Sint rval = 0;
  for (Sint i = 0; i < 4; i++) {
    if (freevirtualtree(trees[i]) != 0 && rval == 0) {
      rval = -(i + 1);
    }
  }
  for (Uint i = 0; i < MAXNUMOFQUERYFILES; i++) {
    FREESPACE(info->queryfiles[i]);
  }
  FREESPACE(info->matchtable.records);
  info->matchtable.allocated = info->matchtable.count = 0;
  FREESPACE(info->symbolmapfile);
  FREESPACE(info->largeheading);
  FREESPACE(info->smallheading);
  FREESPACE(info->argstext);
  return rval;
}
