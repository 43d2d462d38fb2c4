// The match-file reader: rebuilds the run of a match file and reads its match lines back.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "alphabet.h"
#include "frontend.h"
#include "indextables.h"
#include "matchfile.h"
#include "matchlinecheck.h"
#include "numbertext.h"
#include "options.h"

namespace {

// One line of the mapped file, without its "\n" or "\r\n".
struct Linetext {
  const char *start;
  const char *end;
};

bool isblanksymbol(char c) { return c == ' ' || c == '\t'; }

// The blank-separated words of a line.
std::vector<std::string_view> linewords(const Linetext &line) {
  std::vector<std::string_view> words;
  const char *cursor = line.start;
  while (cursor < line.end) {
    while (cursor < line.end && isblanksymbol(*cursor)) {
      cursor++;
    }
    const char *wordstart = cursor;
    while (cursor < line.end && !isblanksymbol(*cursor)) {
      cursor++;
    }
    if (cursor > wordstart) {
      words.emplace_back(wordstart, (size_t)(cursor - wordstart));
    }
  }
  return words;
}

// The text of a word for the checked number readers, which read up to a zero byte: a word
// holding one is no number.
bool wordtext(std::string_view word, std::string *text) {
  if (word.find('\0') != std::string_view::npos) {
    return false;
  }
  text->assign(word);
  return true;
}

// The text with its control characters shown as escapes (\r, \n, \t, \xHH).
std::string printable(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    const unsigned char u = (unsigned char)c;
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (u < 0x20 || u == 0x7f) {
      char escape[8];
      snprintf(escape, sizeof escape, "\\x%02x", u);
      shown += escape;
    } else {
      shown += c;
    }
  }
  return shown;
}

// The words of the argument line that make the matcher's parser print instead of parse.
bool asksforhelp(const char *word) {
  return strcmp(word, "-help") == 0 || strcmp(word, "-help+") == 0 ||
         strcmp(word, "-version") == 0;
}

// Whether path names an existing file that is not a regular file: such a file (a FIFO, a
// device, a directory) is refused before anything opens it, as opening a FIFO blocks.
bool irregularfile(const std::string &path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
}

// The first file of an index (its tables and further files) that exists but is not regular,
// or the empty text.
std::string irregularindexfile(const std::string &indexname) {
  std::vector<std::string> suffixes(indextablesuffixes, indextablesuffixes + NUMOFINDEXTABLES);
  for (const char *suffix : {SDSSUFFIX, LLVSUFFIX, AL1SUFFIX, AL2SUFFIX, PRJSUFFIX}) {
    suffixes.emplace_back(suffix);
  }
  for (const std::string &suffix : suffixes) {
    const std::string path = indexname + "." + suffix;
    if (irregularfile(path)) {
      return path;
    }
  }
  return "";
}

// The first file the rebuilt run would open that is not regular: the index (and the DNA index
// behind a six-frame index), the query files or query index, the symbol map of -dnavsprot.
std::string irregularrunfile(const Matchoptions *options) {
  static constexpr std::string_view SIXFRAMESUFFIX = ".6fr";
  const std::string indexname = options->indexname;
  std::string irregular = irregularindexfile(indexname);
  if (irregular.empty() && indexname.size() > SIXFRAMESUFFIX.size() &&
      indexname.compare(indexname.size() - SIXFRAMESUFFIX.size(), SIXFRAMESUFFIX.size(),
                        SIXFRAMESUFFIX) == 0) {
    irregular = irregularindexfile(indexname.substr(0, indexname.size() - SIXFRAMESUFFIX.size()));
  }
  for (Uint i = 0; i < options->numofqueryfiles && irregular.empty(); i++) {
    const std::string queryfile = options->queryfiles[i];
    irregular = irregularfile(queryfile) ? queryfile : irregularindexfile(queryfile);
  }
  const char *symbolmap = options->matchparams.dnavsprotsmap;
  if (irregular.empty() && symbolmap != nullptr && irregularfile(symbolmap)) {
    irregular = symbolmap;
  }
  return irregular;
}

// Whether the distance agrees with the lengths the search compared: exact and hamming matches
// have instances of equal length and at most that many mismatches; an edit distance lies
// between the length difference and the longer length.
bool distanceconsistent(Uint length1, Uint length2, Sint distance) {
  if (distance <= 0) {
    return length1 == length2 && (Uint)0 - (Uint)distance <= length1;
  }
  const Uint difference = length1 > length2 ? length1 - length2 : length2 - length1;
  const Uint longer = length1 > length2 ? length1 : length2;
  return (Uint)distance >= difference && (Uint)distance <= longer;
}

// The kind of run a match file comes from, as far as its match lines depend on it.
enum class Runkind { plain, sixframeindex, translatedquery };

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
      Sint rval = line.end > line.start && *line.start == '#' ? commentline(line)
                                                              : matchline(line);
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
  std::unique_ptr<Matchlinechecker> checker_;  // set up once the sequences are open

  Sint argumentlinefailure(const char *what) {
    return linefailure(std::string("argument line \"# args=...\" ") + what);
  }

  // "matchfile \"%s\", line %lu: " and the reason, control characters escaped; a reason too
  // long for the error-message buffer is cut.
  Sint linefailure(std::string_view reason) {
    std::string text = printable("matchfile \"" + std::string(messagename(matchfile_).text) +
                                 "\", line " + std::to_string(linenumber_) + ": " +
                                 std::string(reason));
    const Uint room = errormessagesize() - 1;
    if (text.size() > room) {
      text.resize(room - 3);
      text += "...";
    }
    ERRORMSG("%s", text.c_str());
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
      return argumentline(line, ARGS.size());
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
        return linefailure("smallheading already occurred");
      }
      info_->smallheading = copyrest(line, SMALL.size());
      return 0;
    }
    return 0;
  }

  // The "# args=" line: the run it names is rebuilt and its files opened; every refusal names
  // the file and the line.
  Sint argumentline(const Linetext &line, Uint skip) {
    if (info_->argstext != nullptr) {
      return argumentlinefailure("already occurred");
    }
    if ((Uint)(line.end - line.start) > skip &&
        memchr(line.start + skip, '\0', (size_t)(line.end - line.start) - skip) != nullptr) {
      return argumentlinefailure("holds a zero byte");
    }
    info_->argstext = copyrest(line, skip);
    // The words are split in a copy: argstext stays whole for the writers.
    const Uint length = (Uint)strlen(info_->argstext);
    char *words = ALLOCSPACE(nullptr, char, length + 1);
    memcpy(words, info_->argstext, length + 1);
    const Sint rval = parsematchfileargs(words, length, info_, readtables_, showverbose_);
    FREESPACE(words);
    if (rval != 0) {
      // The message of the failure, now with the file and the line.
      const std::string reason = errormessagebuffer();
      return linefailure(reason);
    }
    const Matchoutputinfo *oi = &info_->outputinfo;
    // Gap bounds lie between the instances of a repeat; a query match joins an instance of the
    // index with one in a query, between which there is no gap.
    if (constraints_ != nullptr && constraints_->gapbounds.lowerset &&
        (info_->numofqueryfiles > 0 || oi->database->numofqueryfiles > 0)) {
      return linefailure("gap bounds of option -l cannot be applied to the query matches of "
                         "this file");
    }
    const bool sixframe = info_->transnum != 0 && info_->numofqueryfiles == 0;
    Matchsequences sequences{oi->database, oi->query,
                             sixframe ? &info_->virtualtree.multiseq : nullptr, oi->alpha,
                             isdnaalphabet(oi->alpha)};
    checker_ = std::make_unique<Matchlinechecker>(sequences);
    return 0;
  }

  Runkind runkind() const {
    if (info_->transnum == 0) {
      return Runkind::plain;
    }
    return info_->numofqueryfiles > 0 ? Runkind::translatedquery : Runkind::sixframeindex;
  }

  // A non-negative integer of a match line, or the failure message.
  Sint readcount(std::string_view word, Uint *value, const char *what) {
    std::string text;
    Sint read;
    if (!wordtext(word, &text) || !readsint(text.c_str(), &read)) {
      return linefailure(what);
    }
    if (read < 0) {
      char message[80];
      snprintf(message, sizeof message, "negative value %ld not allowed", read);
      return linefailure(message);
    }
    *value = (Uint)read;
    return 0;
  }

  // The words of a match line in their order; an absent word reads as an empty one.
  struct Wordcursor {
    const std::vector<std::string_view> &words;
    size_t next = 0;
    std::string_view take() { return next < words.size() ? words[next++] : std::string_view(); }
  };

  Sint readinstance(Wordcursor *cursor, bool absolute, Instancevalues *inst,
                    const char *positionmessage, const char *seqnummessage) {
    if (absolute) {
      return readcount(cursor->take(), &inst->position, positionmessage);
    }
    if (readcount(cursor->take(), &inst->seqnum, seqnummessage) != 0 ||
        readcount(cursor->take(), &inst->relpos, seqnummessage) != 0) {
      return -2;
    }
    return 0;
  }

  // Completes an instance of the given length against its sequences, of which the first
  // firstseqnum sequences (firstposition positions) are not counted, checking that it lies
  // within one sequence. 0, or -2 with a message.
  Sint completeinstance(Instancevalues *inst, Uint length, bool absolute,
                        const Multiseq *multiseq, Uint firstseqnum, Uint firstposition,
                        const char *which) {
    char message[256];
    const Uint numofsequences = multiseq->numofsequences - firstseqnum;
    if (absolute) {
      const Uint total = multiseq->totallength - firstposition;
      if (inst->position >= total) {
        snprintf(message, sizeof message, "position%s %lu is beyond the sequences (length %lu)",
                 which, inst->position, total);
        return linefailure(message);
      }
      Uint offset;
      const Sint seqnum = getseqnumandoffset(&offset, multiseq, firstposition + inst->position);
      if (seqnum < 0) {
        return linefailure(errormessagebuffer());
      }
      inst->seqnum = (Uint)seqnum - firstseqnum;
      inst->relpos = offset;
    } else if (inst->seqnum >= numofsequences) {
      snprintf(message, sizeof message,
               "sequence number%s %lu does not exist: there are %lu sequences", which,
               inst->seqnum, numofsequences);
      return linefailure(message);
    }
    Uint first, last;
    if (getsequencerange(&first, &last, multiseq, firstseqnum + inst->seqnum) != 0) {
      return linefailure(errormessagebuffer());
    }
    const Uint seqlength = last + 1 - first;
    if (inst->relpos >= seqlength || length > seqlength - inst->relpos) {
      snprintf(message, sizeof message,
               "instance %s of length %lu at relative position %lu exceeds sequence %lu of "
               "length %lu",
               which, length, inst->relpos, inst->seqnum, seqlength);
      return linefailure(message);
    }
    inst->position = first - firstposition + inst->relpos;
    return 0;
  }

  static Uint flagsoftype(char type, bool withqueries) {
    const Uint query = withqueries ? FLAGQUERY : 0;
    switch (type) {
      case 'G': return query | FLAGREVERSE2;
      case 'H': return query | FLAGREVERSE1;
      case 'I': return query | FLAGREVERSE1 | FLAGREVERSE2;
      case 'P': return FLAGPALINDROMIC | (withqueries ? FLAGQUERY : FLAGSELFPALINDROMIC);
      default: return query;
    }
  }

  // The type characters the run of the file writes, or the reason a type cannot stand there.
  const char *typerefusal(char type) const {
    switch (runkind()) {
      case Runkind::sixframeindex:
        return strchr("FGHI", type) == nullptr ? "a six-frame match must be of type F, G, H or I"
                                               : nullptr;
      case Runkind::translatedquery:
        return strchr("FG", type) == nullptr
                   ? "a match of a translated DNA query must be of type F or G"
                   : nullptr;
      case Runkind::plain:
        break;
    }
    const Uint outflags = info_->outputinfo.showstring;
    if (type == 'D') {
      return (outflags & SHOWDIRECT) ? nullptr
                                     : "a direct match in a run of palindromic matches only";
    }
    if (type == 'P') {
      return (outflags & SHOWPALINDROMIC) ? nullptr
                                          : "a palindromic match in a run of direct matches only";
    }
    return "a match of type F, G, H or I in a run without translation";
  }

  // The lengths of a match line as the search compared them (amino acids for the DNA
  // instances of a translated run), or the reason they cannot be.
  const char *searchlengths(Uint length1, Uint length2, Uint *searched1, Uint *searched2) const {
    *searched1 = length1;
    *searched2 = length2;
    const Runkind kind = runkind();
    if (kind == Runkind::sixframeindex) {
      if (length1 % 3 != 0) {
        return "length1 of a DNA instance must be a multiple of 3";
      }
      *searched1 = length1 / 3;
    }
    if (kind != Runkind::plain) {
      if (length2 % 3 != 0) {
        return "length2 of a DNA instance must be a multiple of 3";
      }
      *searched2 = length2 / 3;
    }
    return nullptr;
  }

  Sint matchline(const Linetext &line) {
    const std::vector<std::string_view> words = linewords(line);
    if (words.empty()) {
      return 0;  // a blank line
    }
    if (info_->argstext == nullptr) {
      return argumentlinefailure("is missing");
    }
    const Uint outflags = info_->outputinfo.showstring;
    const bool absolute = (outflags & SHOWABSOLUTE) != 0;
    Wordcursor cursor{words};
    Storematch match;
    memset(&match, 0, sizeof match);
    Instancevalues inst1{}, inst2{};
    std::string text;
    if (readcount(cursor.take(), &match.length1, "cannot read length1") != 0 ||
        readinstance(&cursor, absolute, &inst1, "cannot read position1",
                     "cannot read seqnum1 and relpos1") != 0) {
      return -2;
    }
    const std::string_view typeword = cursor.take();
    if (typeword.size() != 1) {
      return linefailure("cannot read modechar");
    }
    const char type = typeword[0];
    if (type == '\0' || strchr("DPFGHI", type) == nullptr) {
      return linefailure("modechar must be either D, P, F, G, H, or I");
    }
    if (readcount(cursor.take(), &match.length2, "cannot read length2") != 0 ||
        readinstance(&cursor, absolute, &inst2, "cannot read position2",
                     "cannot read seqnum2 and relpos2") != 0) {
      return -2;
    }
    if (!wordtext(cursor.take(), &text) || !readsint(text.c_str(), &match.distance)) {
      return linefailure("cannot read distance");
    }
    if (!wordtext(cursor.take(), &text) || !readdouble(text.c_str(), &match.evalue)) {
      return linefailure("cannot read Evalue");
    }
    const char *lastcolumn = "Evalue";
    Sint score = 0;
    if (!(outflags & SHOWNOSCORE)) {
      if (!wordtext(cursor.take(), &text) || !readsint(text.c_str(), &score)) {
        return linefailure("cannot read score");
      }
      lastcolumn = "score";
    }
    double identity = -1.0;
    if (!(outflags & SHOWNOIDENTITY)) {
      if (!wordtext(cursor.take(), &text) || !readdouble(text.c_str(), &identity)) {
        return linefailure("cannot read identity score");
      }
      lastcolumn = "identity";
    }
    if (cursor.next < words.size()) {
      return linefailure(std::string("unexpected text after the ") + lastcolumn);
    }
    return checkmatch(&match, type, &inst1, &inst2, score, identity);
  }

  // The values of a match line read: checked against each other and against the sequences,
  // then taken into the table.
  Sint checkmatch(Storematch *match, char type, Instancevalues *inst1, Instancevalues *inst2,
                  Sint score, double identity) {
    const Uint outflags = info_->outputinfo.showstring;
    const bool absolute = (outflags & SHOWABSOLUTE) != 0;
    char message[256];
    if (match->length1 == 0 || match->length2 == 0) {
      return linefailure("a match of length 0 is not allowed");
    }
    const char *refusal = typerefusal(type);
    if (refusal != nullptr) {
      snprintf(message, sizeof message, "modechar %c: %s", type, refusal);
      return linefailure(message);
    }
    if (match->evalue < 0.0) {
      return linefailure("Evalue must not be negative");
    }
    Uint searched1, searched2;
    refusal = searchlengths(match->length1, match->length2, &searched1, &searched2);
    if (refusal != nullptr) {
      return linefailure(refusal);
    }
    if (!distanceconsistent(searched1, searched2, match->distance)) {
      snprintf(message, sizeof message, "distance %ld does not fit lengths %lu and %lu",
               match->distance, match->length1, match->length2);
      return linefailure(message);
    }
    const bool withqueries = info_->numofqueryfiles > 0;
    const Multiseq *database = info_->outputinfo.database;
    const Multiseq *second = withqueries ? info_->outputinfo.query : database;
    // Without query files, instance 2 of an index that holds query sequences lies in its query
    // part and is counted from there, as the match writers count it.
    const bool querypart = !withqueries && database->numofqueryfiles > 0;
    const Uint firstseqnum2 =
        querypart ? database->numofsequences - database->numofquerysequences : 0;
    const Uint firstposition2 = querypart ? database->totallength - database->querylength : 0;
    if (completeinstance(inst1, match->length1, absolute, database, 0, 0, "1") != 0 ||
        completeinstance(inst2, match->length2, absolute, second, firstseqnum2, firstposition2,
                         "2") != 0) {
      return -2;
    }
    match->position1 = inst1->position;
    match->seqnum1 = inst1->seqnum;
    match->relpos1 = inst1->relpos;
    match->position2 = inst2->position;
    match->seqnum2 = inst2->seqnum;
    match->relpos2 = inst2->relpos;
    match->flags = flagsoftype(type, withqueries);
    if (info_->xdrop != 0) {
      match->flags = (match->flags & ~MATCHXDROPMASK) |
                     (Uint)(info_->xdrop < 0 ? -info_->xdrop : info_->xdrop);
    }
    if (info_->transnum != 0) {
      match->flags |= info_->transnum << MATCHTRANSNUMSHIFT;
    }
    const Sint expectedscore = matchscore(match->length1, match->length2, match->distance);
    if (!(outflags & SHOWNOSCORE) && score != expectedscore) {
      snprintf(message, sizeof message, "score %ld does not fit the lengths and the distance "
               "(score %ld)", score, expectedscore);
      return linefailure(message);
    }
    // The identity is written with two decimals.
    constexpr double IDENTITYROUNDING = 0.005 + 1e-9;
    const double expectedidentity =
        matchidentity(match->length1, match->length2, match->distance);
    if (!(outflags & SHOWNOIDENTITY) &&
        !(std::fabs(identity - expectedidentity) <= IDENTITYROUNDING)) {
      snprintf(message, sizeof message,
               "identity %.6g does not fit the lengths and the distance (identity %.2f)",
               identity, expectedidentity);
      return linefailure(message);
    }
    if (identity == 0.0) {
      match->flags |= FLAGNOALIGNMENT;
    }
    std::string reason;
    Sint status;
    if (!checker_->instancesagree(match, &reason, &status)) {
      return linefailure(status != 0 ? std::string(errormessagebuffer()) : reason);
    }
    if (constraints_ != nullptr && constraints_->gapbounds.lowerset &&
        !gapboundsapply(match->position1, match->position2, match->flags)) {
      return linefailure("gap bounds need instance 1 to start before instance 2");
    }
    if (constraints_ != nullptr &&
        !matchokay(match->length1, match->position1, match->length2, match->position2,
                   match->distance, match->evalue, match->flags, constraints_)) {
      return 0;
    }
    ArrayStorematch *table = &info_->matchtable;
    if (table->count == table->allocated) {
      table->allocated += 128;
      table->records = ALLOCSPACE(table->records, Storematch, table->allocated);
    }
    match->idnumber = table->count;
    table->records[table->count++] = *match;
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
Sint openrun(Matchoptions *options, Matchfileinfo *info, bool readtables,
             Showverbose showverbose) {
  const char *unreadable = unreadableoutput(options);
  if (unreadable != nullptr) {
    ERRORMSG("cannot read back a match file %s", unreadable);
    return -2;
  }
  const std::string irregular = irregularrunfile(options);
  if (!irregular.empty()) {
    ERRORMSG("file \"%s\" is not a regular file", messagename(irregular.c_str()).text);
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
  // The match lines are checked against the sequences: the codes are always mapped.
  constexpr Uint CHECKTABLES = TISTAB | DESTAB | SSPTAB;
  if (mapvirtualtree(&info->virtualtree, options->indexname,
                     readtables ? CHECKTABLES | OISTAB : CHECKTABLES) != 0) {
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
  // A translated query is checked through the translation of its input characters.
  const bool dnavsprot = info->transnum != 0 && info->numofqueryfiles > 0;
  Uchar querywasmapped = 0;
  if (readqueries(&info->outputinfo, nullptr, info->numofqueryfiles, options->indexname, true,
                  dnavsprot, nullptr, nullptr, info->symbolmapfile, info->queryfiles,
                  readtables || dnavsprot, &info->virtualtree, &info->dnavirtualtree,
                  &info->queryvirtualtree, &querywasmapped, showverbose) != 0) {
    return -3;
  }
  return 0;
}

}  // namespace

Sint parsematchfileargs(char *argtext, Uint arglength, Matchfileinfo *info, bool readtables,
                        Showverbose showverbose) {
  char *words[MAXARGSWORDS + 1];
  int argc;
  if (splitargstring(argtext, arglength, MAXARGSWORDS, &argc, words + 1) != 0) {
    return -2;
  }
  words[0] = const_cast<char *>("");
  if (argc == 1) {
    ERRORMSG("argument line \"# args=...\" names no index");
    return -2;
  }
  for (int i = 1; i < argc; i++) {
    if (asksforhelp(words[i])) {
      ERRORMSG("argument line \"# args=...\" asks for %s instead of matches",
               strcmp(words[i], "-version") == 0 ? "the version" : "help");
      return -2;
    }
  }
  Matchoptions options;
  Sint rval = parsekx(1, argc, const_cast<const char **>(words), nullptr, nullptr, nullptr,
                      &options);
  if (rval == 0) {
    rval = openrun(&options, info, readtables, showverbose);
  } else {
    if (rval == 1) {
      ERRORMSG("argument line \"# args=...\" asks for help instead of matches");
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
  // The file is mapped whole: a FIFO would block the opening, and a pipe or a directory cannot
  // be mapped.
  if (irregularfile(matchfile)) {
    ERRORMSG("matchfile \"%s\" is not a regular file", messagename(matchfile).text);
    return -2;
  }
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
  // Verbose lines of the reader are held until the whole file has been read, so that a refused
  // file leaves no output.
  Verboseholder held(showverbose);
  Matchfileparser parser(info, matchfile, constraints, readtables, held.printer());
  Sint rval = parser.parse(static_cast<const char *>(text), size);
  if (DELETEMEMORYMAP(text) != 0 && rval == 0) {
    rval = -2;
  }
  if (rval == 0) {
    held.passon();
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
