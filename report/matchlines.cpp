// Match lines: column widths, the legend, the line of one final match and the displays of its
// instances that need no alignment (plain instances and the abbreviated hamming display).
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "alphabet.h"
#include "matchlines.h"
#include "multiseq.h"
#include "translation.h"

namespace {

// The powers of ten up to 10^19, the largest below 2^64.
constexpr std::array<Uint, 20> powersoften = [] {
  std::array<Uint, 20> powers{};
  Uint power = 1;
  for (Uint &entry : powers) {
    entry = power;
    power *= 10;
  }
  return powers;
}();

// The number of decimal digits of v, 1 for 0.
[[gnu::always_inline]] inline Uint digitcount(Uint v) {
  // floor(log10 w) is floor(log2 w) * log10(2) (1233/4096) or one more; 0 has the digits of 1.
  const Uint w = v | 1;
  const Uint bits = 64 - (Uint)__builtin_clzl(w);
  const Uint guess = (bits * 1233) >> 12;
  return guess + 1 - (w < powersoften[guess] ? 1 : 0);
}

}  // namespace

Uint decimaldigits(Uint v) { return digitcount(v); }

void setfieldwidths(Fieldwidths *widths, const Multiseq *database) {
  const Uint querylength = database->numofqueryfiles > 0 ? database->querylength : 0;
  const Uint a = database->totallength - 1 - querylength;
  if (a <= 999) {
    widths->length = 2;
  } else if (a <= 9999) {
    widths->length = 3;
  } else if (a <= 99999) {
    widths->length = 4;
  } else {
    widths->length = 5;
  }
  widths->position1 = widths->position2 = decimaldigits(a);
  widths->seqnum1 = widths->seqnum2 =
      decimaldigits(database->numofsequences - database->numofquerysequences);
}

void setquerywidths(Fieldwidths *widths, const Multiseq *query) {
  widths->position2 = decimaldigits(query->totallength);
  widths->seqnum2 = decimaldigits(query->numofsequences);
}

// ---------------------------------------------------------------- the legend

namespace {

// Appends text to a bounded buffer, keeping it terminated.
class Textbuffer {
 public:
  Textbuffer(char *buffer, Uint size) : buffer(buffer), size(size), length(0) {
    if (size > 0) {
      buffer[0] = '\0';
    }
  }
  void add(const char *text) {
    const Uint textlength = strlen(text);
    if (length + textlength + 1 > size) {
      NOTSUPPOSED;
    }
    memcpy(buffer + length, text, textlength + 1);
    length += textlength;
  }
  Uint used() const { return length; }

 private:
  char *buffer;
  Uint size;
  Uint length;
};

// The columns after the match type, each left out when its flag is set: the field of the legend
// line and its explanation.
struct Optionalcolumn {
  Uint hideflag;
  const char *field;
  const char *legend;
};
constexpr Optionalcolumn optionalcolumns[] = {
    {SHOWNODIST, " d",
     "# d = distance value (negative=hamming distance, 0=exact, positive=edit distance)\n"},
    {SHOWNOEVALUE, " e", "# e = E-value\n"},
    {SHOWNOSCORE, " s", "# s = score value (negative=hamming score, positive=edit score)\n"},
    {SHOWNOIDENTITY, " i", "# i = percent identity\n"},
};

void addlegendfields(Textbuffer *text, const char *side, Uint outflags, bool showdesc) {
  char field[16];
  snprintf(field, sizeof field, " l(%s)", side);
  text->add(field);
  if (outflags & SHOWFILE) {
    snprintf(field, sizeof field, " f(%s)", side);
    text->add(field);
  }
  if (outflags & SHOWABSOLUTE) {
    snprintf(field, sizeof field, " p(%s)", side);
    text->add(field);
  } else {
    snprintf(field, sizeof field, showdesc ? " h(%s)" : " n(%s)", side);
    text->add(field);
    snprintf(field, sizeof field, " r(%s)", side);
    text->add(field);
  }
}

}  // namespace

Uint makematchlegend(char *buffer, Uint size, bool hasqueries, Uint outflags,
                     const Showdescinfo *showdesc, bool sixframe) {
  const bool withdesc = showdesc != nullptr && showdesc->defined;
  Textbuffer text(buffer, size);
  text.add("# matches are reported in the following way\n#");
  addlegendfields(&text, "S", outflags, withdesc);
  text.add(" t");
  addlegendfields(&text, hasqueries ? "Q" : "S", outflags, withdesc);
  for (const Optionalcolumn &column : optionalcolumns) {
    if (!(outflags & column.hideflag)) {
      text.add(column.field);
    }
  }
  text.add("\n# where:\n# l = length\n");
  if (outflags & SHOWFILE) {
    text.add("# f = filename\n");
  }
  if (outflags & SHOWABSOLUTE) {
    text.add("# p = absolute position\n");
  } else {
    text.add(withdesc ? "# h = sequence header\n" : "# n = sequence number\n");
    text.add("# r = relative position\n");
  }
  text.add(sixframe ? "# t = type (F=fwd/fwd, G=fwd/rev, H=rev/fwd, I=rev/rev)\n"
                    : "# t = type (D=direct, P=palindromic)\n");
  for (const Optionalcolumn &column : optionalcolumns) {
    if (!(outflags & column.hideflag)) {
      text.add(column.legend);
    }
  }
  text.add("# (S) = in Subject\n");
  if (hasqueries) {
    text.add("# (Q) = in Query\n");
  }
  return text.used();
}

int showmatchlegend(FILE *outfp, bool hasqueries, Uint outflags, const Showdescinfo *showdesc,
                    bool sixframe) {
  char buffer[1024];
  const Uint length = makematchlegend(buffer, sizeof buffer, hasqueries, outflags, showdesc,
                                      sixframe);
  fwrite(buffer, 1, length, outfp);
  return 0;
}

// ---------------------------------------------------------------- instances

void getleftseq(Instance *inst, const Storematch *match, const Multiseq *database,
                const Alphabet *) {
  inst->characters = database->originalsequence != nullptr
                         ? database->originalsequence + match->position1
                         : nullptr;
  inst->codes = database->sequence + match->position1;
  inst->ownedcharacters = nullptr;
  inst->ownedcodes = nullptr;
  inst->length = match->length1;
}

const Multiseq *instance2source(const Storematch *match, const Multiseq *database,
                                const Multiseq *query, Uint *position) {
  *position = match->position2;
  if (match->flags & FLAGQUERY) {
    return (match->flags & FLAGSELFPALINDROMIC) ? database : query;
  }
  if (database->numofqueryfiles > 0) {
    *position += database->totallength - database->querylength;
  }
  return database;
}

Sint getrightseq(Instance *inst, const Storematch *match, const Multiseq *database,
                 const Multiseq *query, const Alphabet *alpha) {
  Uint position;
  const Multiseq *source = instance2source(match, database, query, &position);
  inst->ownedcharacters = nullptr;
  inst->ownedcodes = nullptr;
  const Uint transnum = (match->flags >> MATCHTRANSNUMSHIFT) & MATCHTRANSNUMMASK;
  if ((match->flags & FLAGQUERY) && transnum != 0) {
    const Uint proteinlength = match->length2 / 3;
    const Uchar *dna = source->originalsequence != nullptr ? source->originalsequence
                                                           : source->sequence;
    inst->ownedcharacters = ALLOCSPACE(nullptr, Uchar, proteinlength + 1);
    const Sint translated =
        (match->flags & FLAGREVERSE2)
            ? translatereverseframe(transnum, 0, inst->ownedcharacters, dna + position,
                                    match->length2)
            : translateframe(transnum, 0, inst->ownedcharacters, dna + position,
                             match->length2);
    if (translated != (Sint)proteinlength) {
      FREESPACE(inst->ownedcharacters);
      if (translated >= 0) {
        ERRORMSG("length of protein sequences differ: retproteinlength = %ld != %lu = "
                 "proteinlength",
                 translated, proteinlength);
      }
      return -1;
    }
    if (alpha == nullptr) {
      fprintf(stderr, "file %s, line %lu: this case is not implemented\n", TOLVEXFILE,
              (Uint)__LINE__);
      exit(EXIT_FAILURE);
    }
    inst->ownedcodes = ALLOCSPACE(nullptr, Uchar, proteinlength + 1);
    if (transformstring(alpha, inst->ownedcodes, inst->ownedcharacters, proteinlength) != 0) {
      freeinstance(inst);
      return -1;
    }
    inst->characters = inst->ownedcharacters;
    inst->codes = inst->ownedcodes;
    inst->length = proteinlength;
    return 0;
  }
  inst->characters = source->originalsequence != nullptr ? source->originalsequence + position
                                                         : nullptr;
  inst->codes = source->sequence + position;
  inst->length = match->length2;
  return 0;
}

void freeinstance(Instance *inst) {
  FREESPACE(inst->ownedcharacters);
  FREESPACE(inst->ownedcodes);
}

namespace {

// The character shown for position i of an instance: the input character, or the character
// of its code when the input characters are not at hand.
Uchar instancecharacter(const Instance *inst, const Alphabet *alpha, Uint i) {
  if (inst->characters != nullptr) {
    return inst->characters[i];
  }
  if (alpha != nullptr) {
    return characterofcode(alpha, inst->codes[i]);
  }
  return inst->codes[i];
}

// Gives an instance whose input characters are not at hand the characters of its codes.
void ensurecharacters(Instance *inst, const Alphabet *alpha) {
  if (inst->characters != nullptr || alpha == nullptr) {
    return;
  }
  inst->ownedcharacters = ALLOCSPACE(nullptr, Uchar, inst->length + 1);
  for (Uint i = 0; i < inst->length; i++) {
    inst->ownedcharacters[i] = characterofcode(alpha, inst->codes[i]);
  }
  inst->characters = inst->ownedcharacters;
}

// The characters of an instance in lines of width characters, each ended by a newline.
void showinstancelines(FILE *outfp, const Instance *inst, const Alphabet *alpha, Uint width) {
  if (width == 0) {
    width = SHOWMODEDEFAULTWIDTH;
  }
  for (Uint i = 0; i < inst->length; i++) {
    putc(instancecharacter(inst, alpha, i), outfp);
    if ((i + 1) % width == 0 || i + 1 == inst->length) {
      putc('\n', outfp);
    }
  }
}

Uchar complementcharacter(Uchar c) {
  switch (c) {
    case 'A': return 'T';
    case 'T': return 'A';
    case 'C': return 'G';
    case 'G': return 'C';
    case 'a': return 't';
    case 't': return 'a';
    case 'c': return 'g';
    case 'g': return 'c';
    default: return c;
  }
}

// Writes one character of the abbreviated display, breaking the line after width characters.
class Wrappedwriter {
 public:
  Wrappedwriter(FILE *outfp, Uint width) : outfp(outfp), width(width), column(0) {}
  void put(Uchar c) {
    putc(c, outfp);
    if (++column == width) {
      putc('\n', outfp);
      column = 0;
    }
  }

 private:
  FILE *outfp;
  Uint width;
  Uint column;
};

}  // namespace

Sint echohammingabbrev(FILE *outfp, bool reverse2, bool iub, Uint width, const Instance *inst1,
                       const Instance *inst2) {
  static const char iubletters[] = "-MRWM-SYRS-KWYK-";
  if (inst1->length != inst2->length) {
    ERRORMSG("cannot echo hamming match of sequences of  different lengths %lu and %lu",
             inst1->length, inst2->length);
    return -1;
  }
  const Uint length = inst1->length;
  Wrappedwriter writer(outfp, width);
  for (Uint i = 0; i < length; i++) {
    const Uchar c1 = instancecharacter(inst1, nullptr, i);
    const Uint a = inst1->codes[i];
    Uint b;
    Uchar c2;
    if (reverse2) {
      const Uint j = length - 1 - i;
      const Uint code = inst2->codes[j];
      if (code == WILDCARD) {
        b = WILDCARD;
        c2 = instancecharacter(inst2, nullptr, j);
      } else {
        if (code > 3) {
          ERRORMSG("complement of %lu not defined", code);
          return -1;
        }
        b = 3 - code;
        c2 = complementcharacter(instancecharacter(inst2, nullptr, j));
      }
    } else {
      b = inst2->codes[i];
      c2 = instancecharacter(inst2, nullptr, i);
    }
    if (a == WILDCARD || b == WILDCARD) {
      writer.put('[');
      writer.put(c1);
      writer.put(c2);
      writer.put(']');
    } else if (a == b) {
      if (c1 == c2) {
        writer.put(c2);
      } else {
        writer.put('{');
        writer.put(c1);
        writer.put(c2);
        writer.put('}');
      }
    } else if (iub && a < 4 && b < 4) {
      writer.put((Uchar)iubletters[4 * a + b]);
    } else {
      writer.put('[');
      writer.put(c1);
      writer.put(c2);
      writer.put(']');
    }
  }
  putc('\n', outfp);
  return 0;
}

// ---------------------------------------------------------------- the match line

namespace {

// The two decimal digits of every value below 100 as a 16-bit word, first digit in the low byte:
// numbers are formatted two digits at a time.
constexpr std::array<uint16_t, 100> digitpairs = [] {
  std::array<uint16_t, 100> pairs{};
  for (Uint i = 0; i < 100; i++) {
    pairs[i] = (uint16_t)(('0' + i / 10) | (('0' + i % 10) << 8));
  }
  return pairs;
}();
static_assert(std::endian::native == std::endian::little, "digits are packed low byte first");

constexpr Uint tentothe8 = 100000000;

// The eight decimal digits of a value below 10^8, leading zeros included, as a 64-bit word with
// the first digit in the low byte. The four pairs are computed side by side.
inline uint64_t eightdigits(Uint value) {
  const Uint high = value / 10000, low = value % 10000;
  return (uint64_t)digitpairs[high / 100] | (uint64_t)digitpairs[high % 100] << 16 |
         (uint64_t)digitpairs[low / 100] << 32 | (uint64_t)digitpairs[low % 100] << 48;
}

// formatdecimal for values of more than 8 digits: the eight last digits after the others.
void formatlongdecimal(char *out, Uint value, Uint numofdigits) {
  const Uint high = value / tentothe8;
  const Uint highdigits = numofdigits - 8;
  if (highdigits > 8) {
    formatlongdecimal(out, high, highdigits);
  } else {
    const uint64_t word = eightdigits(high) >> (8 * (8 - highdigits));
    memcpy(out, &word, sizeof word);
  }
  const uint64_t word = eightdigits(value % tentothe8);
  memcpy(out + highdigits, &word, sizeof word);
}

// Writes the numofdigits decimal digits of value at out; writes up to 8 bytes past them.
[[gnu::always_inline]] inline void formatdecimal(char *out, Uint value, Uint numofdigits) {
  if (numofdigits <= 2) {
    const uint16_t word = (uint16_t)(digitpairs[value] >> (8 * (2 - numofdigits)));
    memcpy(out, &word, sizeof word);
  } else if (numofdigits <= 4) {
    const uint32_t word =
        ((uint32_t)digitpairs[value / 100] | (uint32_t)digitpairs[value % 100] << 16) >>
        (8 * (4 - numofdigits));
    memcpy(out, &word, sizeof word);
  } else if (numofdigits <= 8) {
    const uint64_t word = eightdigits(value) >> (8 * (8 - numofdigits));
    memcpy(out, &word, sizeof word);
  } else {
    formatlongdecimal(out, value, numofdigits);
  }
}

// 32 blanks, the padding a number takes at most in one fixed-size copy.
constexpr std::string_view blanks = "                                ";
static_assert(blanks.size() == 32);

// The room a number of a column takes at most, with what its writer writes past it.
constexpr Uint numberroom(Uint width) {
  return (width > MAXCOLUMNWIDTH ? width : MAXCOLUMNWIDTH) + blanks.size() + 8;
}

// Numbers are written to a text cursor rather than by printf: a match line is written millions
// of times on a genome. Each writer returns the position after what it wrote; the caller leaves
// the room stated (an object's fields would be reread after every character written).

// "%*lu"; needs numberroom(width).
[[gnu::always_inline]] inline char *putunsigned(char *out, Uint value, Uint width) {
  const Uint numofdigits = digitcount(value);
  const Uint padding = width > numofdigits ? width - numofdigits : 0;
  // A copy of fixed size is a few stores, where one of the exact size is a call.
  if (padding <= 8) {
    memcpy(out, blanks.data(), 8);
  } else if (padding <= blanks.size()) {
    memcpy(out, blanks.data(), blanks.size());
  } else {
    memset(out, ' ', padding);
  }
  out += padding;
  formatdecimal(out, value, numofdigits);
  return out + numofdigits;
}

// "%*ld"; needs numberroom(width) + 1.
char *putsigned(char *out, Sint value, Uint width) {
  if (value >= 0) {
    return putunsigned(out, (Uint)value, width);
  }
  const Uint magnitude = (Uint)(-(value + 1)) + 1;
  const Uint numofdigits = digitcount(magnitude) + 1;
  for (Uint i = numofdigits; i < width; i++) {
    *out++ = ' ';
  }
  *out++ = '-';
  return putunsigned(out, magnitude, 0);
}

// A fixed text; needs its length.
char *puttext(char *out, std::string_view text) {
  memcpy(out, text.data(), text.size());
  return out + text.size();
}

// A double in the given format ("%.2e", "%.2f"), of at most 40 characters: E-values and
// identities (percents of lengths) are far shorter. Needs 48.
char *putformatted(char *out, const char *format, double value) {
  char number[48];
  const int numberlength = snprintf(number, sizeof number, format, value);
  return puttext(out, std::string_view(number, std::min<Uint>((Uint)numberlength, 40)));
}

// The columns after the second instance (distance, E-value, score, identity) depend only on
// the lengths, the distance and the E-value, and a genome's matches have few lengths: the text
// is kept per length in a small direct-mapped table and reused while all of these agree.
struct Linetail {
  static constexpr Uint copied = 64;  // kept texts are copied in pieces of this fixed size
  bool defined = false;
  Uint outflags = 0, lengthwidth = 0, length1 = 0, length2 = 0;
  Sint distance = 0;
  double evalue = 0.0;
  Uint textlength = 0;
  // " %3ld", "   %.2e" and "   %.2f" with a blank before each of the last two, and " %*ld"
  // (width at most MAXCOLUMNWIDTH + 1) take at most 21 + 44 + 22 + 44 characters; the writers
  // write up to 40 past them.
  char text[192];

  bool matches(Uint flags, Uint width, const Storematch *match) const {
    return defined && outflags == flags && lengthwidth == width &&
           length1 == match->length1 && length2 == match->length2 &&
           distance == match->distance &&
           memcmp(&evalue, &match->evalue, sizeof evalue) == 0;
  }
  // Steps 9 to 12 of the line for the match, under its key.
  void make(Uint flags, Uint width, const Storematch *match) {
    char *out = text;
    if (!(flags & SHOWNODIST)) {
      *out++ = ' ';
      out = putsigned(out, match->distance, 3);
    }
    if (!(flags & SHOWNOEVALUE)) {
      if (match->evalue == 0.0 || match->evalue >= 1e-99) {
        *out++ = ' ';
      }
      out = puttext(out, "   ");
      out = putformatted(out, "%.2e", match->evalue);
    }
    if (!(flags & SHOWNOSCORE)) {
      *out++ = ' ';
      out = putsigned(out, matchscore(match->length1, match->length2, match->distance),
                      width + 1);
    }
    if (!(flags & SHOWNOIDENTITY)) {
      const double identity = matchidentity(match->length1, match->length2, match->distance);
      if (identity < 100.0) {
        *out++ = ' ';
      }
      out = puttext(out, "   ");
      out = identity == 100.0 ? puttext(out, "100.00") : putformatted(out, "%.2f", identity);
    }
    textlength = (Uint)(out - text);
    outflags = flags;
    lengthwidth = width;
    length1 = match->length1;
    length2 = match->length2;
    distance = match->distance;
    evalue = match->evalue;
    defined = true;
  }
};

}  // namespace

// The kept line tails of one formatting thread, in a small direct-mapped table.
struct Matchlinecache {
  std::array<Linetail, 512> tails;
};

namespace {

// Steps 9 to 12 of the line; needs Linetail::text's size + Linetail::copied.
char *putlinetail(char *out, Matchlinecache *cache, Uint outflags, Uint lengthwidth,
                  const Storematch *match) {
  Linetail &kept = cache->tails[(match->length1 + 7 * match->length2 +
                                 31 * (Uint)match->distance) % cache->tails.size()];
  if (!kept.matches(outflags, lengthwidth, match)) {
    kept.make(outflags, lengthwidth, match);
  }
  memcpy(out, kept.text,
         kept.textlength <= Linetail::copied ? Linetail::copied : kept.textlength);
  return out + kept.textlength;
}

// The kept line tails of the thread that writes lines to a stream.
Matchlinecache streamcache;

// Where match lines are collected: for a stream, a line of text written with one call when it
// is complete or the buffer is full; or a block of text that grows, holding many lines.
class Linebuffer {
 public:
  static constexpr Uint capacity = 1024;
  explicit Linebuffer(FILE *outfp)
      : outfp(outfp), block(nullptr), begin(linetext), limit(linetext + capacity) {}
  // Text appended to block from its offset used on.
  Linebuffer(std::vector<char> *block, Uint used) : outfp(nullptr), block(block) {
    if (block->size() < used + capacity) {
      block->resize(used + capacity);
    }
    begin = block->data();
    limit = begin + block->size();
  }
  char *start() { return begin; }
  // The cursor, with room for more (at most capacity) characters after it: a stream's text is
  // written first, a block grows.
  [[gnu::always_inline]] char *room(char *out, Uint more) {
    if (out + more > limit) {
      return outfp != nullptr ? flush(out) : grow(out, more);
    }
    return out;
  }
  // At the end of a line: writes a stream's text and returns the start of the empty buffer; a
  // block keeps its text.
  char *flush(char *out) {
    if (outfp == nullptr) {
      return out;
    }
    fwrite_unlocked(begin, 1, (size_t)(out - begin), outfp);
    return begin;
  }
  // Text of any length, such as a file name.
  char *puttext(char *out, std::string_view s) {
    if (outfp != nullptr && s.size() > capacity) {
      out = flush(out);
      fwrite_unlocked(s.data(), 1, s.size(), outfp);
      return out;
    }
    return ::puttext(outfp != nullptr ? room(out, s.size()) : grow(out, s.size()), s);
  }
  // The stream, or nullptr for a block.
  FILE *stream() const { return outfp; }

 private:
  char *grow(char *out, Uint more) {
    const Uint used = (Uint)(out - begin);
    if (used + more + capacity > block->size()) {
      block->resize(std::max<Uint>(2 * block->size(), used + more + capacity));
      begin = block->data();
      limit = begin + block->size();
    }
    return begin + used;
  }

  FILE *outfp;
  std::vector<char> *block;
  char *begin, *limit;
  char linetext[capacity];
};
static_assert(Linebuffer::capacity >= sizeof(Linetail::text) + Linetail::copied);

// "sequence%lu", the description of seqnum, or the number column. Descriptions are written
// to a stream only.
[[gnu::always_inline]] inline char *putsequencecolumn(Linebuffer *line, char *out,
                                                     const Showdescinfo *showdesc,
                                                     const Multiseq *multiseq, Uint descseqnum,
                                                     Uint seqnum, Uint width) {
  if (!showdesc->defined) {
    out = line->room(out, 1 + numberroom(width));
    *out++ = ' ';
    return putunsigned(out, seqnum, width);
  }
  if (multiseq->sdstab == nullptr) {
    out = line->room(out, 8 + numberroom(0));
    out = puttext(out, "sequence");
    return putunsigned(out, seqnum, 0);
  }
  out = line->flush(out);
  showdescription(line->stream(), showdesc, multiseq, descseqnum);
  return out;
}

// " %s" with the name of the input file holding position; nullptr when the lookup fails.
char *putfilename(Linebuffer *line, char *out, const Multiseq *multiseq, Uint position) {
  const Sint filenum = getfilenumofposition(multiseq, position);
  if (filenum < 0) {
    line->flush(out);
    return nullptr;
  }
  const char *name = multiseq->fileinfo[filenum].filename;
  out = line->room(out, 1);
  *out++ = ' ';
  return line->puttext(out, name != nullptr ? name : "");
}

// The display after the match line. 0 or -2.
Sint showmatchdisplay(FILE *outfp, Uint showmode, const Multiseq *database,
                      const Multiseq *query, const Alphabet *alpha, const Storematch *match) {
  if (match->flags & FLAGNOALIGNMENT) {
    return 0;
  }
  const Uint width = showmode & SHOWMODEWIDTHMASK;
  const bool abbrev = (showmode & (SHOWMODEABBREV | SHOWMODEABBREVIUB)) != 0;
  Instance inst1, inst2;
  getleftseq(&inst1, match, database, alpha);
  ensurecharacters(&inst1, alpha);
  const bool reverse2 = (match->flags & (FLAGPALINDROMIC | FLAGSELFPALINDROMIC)) ||
                        ((match->flags & FLAGREVERSE2) && !(match->flags & FLAGQUERY));
  Sint retcode = 0;
  if (match->distance == 0 && abbrev) {
    showinstancelines(outfp, &inst1, alpha, width);
  } else if (showmode & (SHOWMODELEFTSEQ | SHOWMODERIGHTSEQ)) {
    if (showmode & SHOWMODELEFTSEQ) {
      showinstancelines(outfp, &inst1, alpha, width);
    }
    if (showmode & SHOWMODERIGHTSEQ) {
      if (getrightseq(&inst2, match, database, query, alpha) != 0) {
        retcode = -2;
      } else {
        ensurecharacters(&inst2, alpha);
        putc('\n', outfp);
        showinstancelines(outfp, &inst2, alpha, width);
        freeinstance(&inst2);
      }
    }
  } else if (getrightseq(&inst2, match, database, query, alpha) != 0) {
    retcode = -2;
  } else {
    ensurecharacters(&inst2, alpha);
    if (match->distance < 0 && abbrev) {
      if (echohammingabbrev(outfp, reverse2, (showmode & SHOWMODEABBREVIUB) != 0,
                            width == 0 ? SHOWMODEDEFAULTWIDTH : width, &inst1, &inst2) != 0) {
        retcode = -2;
      }
    } else {
      retcode = showmatchalignment(outfp, showmode, &inst1, &inst2, match);
    }
    freeinstance(&inst2);
  }
  freeinstance(&inst1);
  if (retcode == 0) {
    putc('\n', outfp);
  }
  return retcode;
}

// The match line of match (with its newline) at out; nullptr when the file lookup of -f fails.
// The widths are at most MAXCOLUMNWIDTH.
char *formatmatchline(Linebuffer *line, char *out, Matchlinecache *cache, Uint outflags,
                      const Showdescinfo *showdesc, Uint showmode, const Fieldwidths *widths,
                      const Multiseq *database, const Multiseq *query,
                      const Storematch *match) {
  out = line->room(out, 1 + numberroom(widths->length));
  if (showmode & (SHOWMODELEFTSEQ | SHOWMODERIGHTSEQ)) {
    *out++ = '>';
  }
  out = putunsigned(out, match->length1, widths->length);
  if (outflags & SHOWFILE) {
    out = putfilename(line, out, database, match->position1);
    if (out == nullptr) {
      return nullptr;
    }
  }
  if (outflags & SHOWABSOLUTE) {
    out = line->room(out, 1 + numberroom(widths->position1));
    *out++ = ' ';
    out = putunsigned(out, match->position1, widths->position1);
  } else {
    out = puttext(line->room(out, 3), "   ");
    out = putsequencecolumn(line, out, showdesc, database, match->seqnum1, match->seqnum1,
                            widths->seqnum1);
    out = line->room(out, 1 + numberroom(widths->position1));
    *out++ = ' ';
    out = putunsigned(out, match->relpos1, widths->position1);
  }
  out = line->room(out, 5 + numberroom(widths->length));
  out = puttext(out, "   ");
  *out++ = matchtypecharacter(match->flags);
  *out++ = ' ';
  out = putunsigned(out, match->length2, widths->length);
  const bool inquery = (match->flags & FLAGQUERY) != 0;
  const Multiseq *seq2 = inquery ? query : database;
  const bool queryparts = !inquery && database->numofqueryfiles > 0;
  if (outflags & SHOWFILE) {
    Uint position = match->position2;
    if (queryparts) {
      position += database->totallength - database->querylength;
    }
    out = putfilename(line, out, seq2, position);
    if (out == nullptr) {
      return nullptr;
    }
  }
  if (outflags & SHOWABSOLUTE) {
    out = line->room(out, 1 + numberroom(widths->position2));
    *out++ = ' ';
    out = putunsigned(out, match->position2, widths->position2);
  } else {
    out = puttext(line->room(out, 3), "   ");
    Uint descseqnum = match->seqnum2;
    if (queryparts) {
      descseqnum += database->numofsequences - database->numofquerysequences;
    }
    out = putsequencecolumn(line, out, showdesc, seq2, descseqnum, match->seqnum2,
                            widths->seqnum2);
    out = line->room(out, 1 + numberroom(widths->position2));
    *out++ = ' ';
    out = putunsigned(out, match->relpos2, widths->position2);
  }
  out = line->room(out, sizeof(Linetail::text) + Linetail::copied);
  out = putlinetail(out, cache, outflags, widths->length, match);
  *out++ = '\n';
  return out;
}

// -3 with a message when a width exceeds MAXCOLUMNWIDTH, else 0.
Sint checkfieldwidths(const Fieldwidths *widths) {
  for (const Uint width : {widths->length, widths->position1, widths->position2,
                           widths->seqnum1, widths->seqnum2}) {
    if (width > MAXCOLUMNWIDTH) {
      ERRORMSG("column width %lu of the match line exceeds %lu", width, MAXCOLUMNWIDTH);
      return -3;
    }
  }
  return 0;
}

}  // namespace

Sint echomatch(FILE *outfp, Uint outflags, const Showdescinfo *showdesc, Uint showmode,
               const Fieldwidths *widths, const Multiseq *database, const Multiseq *query,
               const Alphabet *alpha, const Storematch *match) {
  if (showdesc == nullptr) {
    fprintf(stderr, "programming error: showdesc is NULL\n");
    exit(EXIT_FAILURE);
  }
  Sint rval;
  if (showmode & SHOWMODEXML) {
    rval = echoxmlmatch(outfp, showdesc, showmode, database, query, alpha, match);
  } else {
    if (checkfieldwidths(widths) != 0) {
      return -3;
    }
    Linebuffer line(outfp);
    char *out = formatmatchline(&line, line.start(), &streamcache, outflags, showdesc, showmode,
                                widths, database, query, match);
    if (out == nullptr) {
      return -1;
    }
    line.flush(out);
    rval = showmode == 0 ? 0 : showmatchdisplay(outfp, showmode, database, query, alpha, match);
  }
  // A failed write ends the output at once rather than after every further match.
  if (rval == 0 && checkwrittenstream(outfp) != 0) {
    return -4;
  }
  return rval;
}

Sint immediatelyechothematch(void *info, Multiseq *, Multiseq *, Storematch *match) {
  const Matchoutputinfo *outinfo = static_cast<const Matchoutputinfo *>(info);
  if (echomatch(outinfo->outfp, outinfo->showstring, &outinfo->showdesc, outinfo->showmode,
                &outinfo->fieldwidths, outinfo->database, outinfo->query, outinfo->alpha,
                match) != 0) {
    return -1;
  }
  return 0;
}

Matchlinecache *creatematchlinecache() { return new Matchlinecache; }

void freematchlinecache(Matchlinecache *cache) { delete cache; }

Sint appendmatchlines(std::vector<char> *text, Uint *length, Matchlinecache *cache,
                      const Matchoutputinfo *outinfo, const Storematch *matches, Uint count) {
  if (outinfo->showmode != 0 || outinfo->showdesc.defined) {
    ERRORMSG("match lines with displays or descriptions are written to a stream only");
    return -4;
  }
  if (checkfieldwidths(&outinfo->fieldwidths) != 0) {
    return -3;
  }
  if (*length > text->size()) {
    ERRORMSG("text length %lu exceeds the text's size %lu", *length, (Uint)text->size());
    return -5;
  }
  Linebuffer line(text, *length);
  char *out = line.start() + *length;
  for (Uint i = 0; i < count; i++) {
    // An offset, since the text moves when the block grows.
    const Uint linestart = (Uint)(out - line.start());
    char *end = formatmatchline(&line, out, cache, outinfo->showstring, &outinfo->showdesc, 0,
                                &outinfo->fieldwidths, outinfo->database, outinfo->query,
                                matches + i);
    if (end == nullptr) {
      *length = linestart;
      return -1;
    }
    out = end;
  }
  *length = (Uint)(out - line.start());
  return 0;
}
