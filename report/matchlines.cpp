// Match lines: column widths, the legend, the line of one final match and the displays of its
// instances that need no alignment (plain instances and the abbreviated hamming display).
#include <cstdlib>
#include <cstring>

#include "alphabet.h"
#include "matchlines.h"
#include "multiseq.h"
#include "translation.h"

Uint decimaldigits(Uint v) {
  Uint digits = 1;
  while (v >= 10) {
    v /= 10;
    digits++;
  }
  return digits;
}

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

// The text of one match line, collected and written with one call: the line of a match is
// written millions of times on a genome, so numbers are formatted here rather than by printf.
class Matchlinetext {
 public:
  explicit Matchlinetext(FILE *outfp) : outfp(outfp), length(0) {}
  void add(char c) {
    makeroom(1);
    text[length++] = c;
  }
  void add(const char *s) {
    const Uint slength = strlen(s);
    if (slength > sizeof text) {
      flush();
      fwrite(s, 1, slength, outfp);
      return;
    }
    makeroom(slength);
    memcpy(text + length, s, slength);
    length += slength;
  }
  // "%*lu"
  void addunsigned(Uint value, Uint width) {
    char digits[24];
    Uint numofdigits = 0;
    do {
      digits[numofdigits++] = (char)('0' + value % 10);
      value /= 10;
    } while (value > 0);
    makeroom((width > numofdigits ? width : numofdigits));
    for (Uint i = numofdigits; i < width; i++) {
      text[length++] = ' ';
    }
    while (numofdigits > 0) {
      text[length++] = digits[--numofdigits];
    }
  }
  // "%*ld"
  void addsigned(Sint value, Uint width) {
    if (value >= 0) {
      addunsigned((Uint)value, width);
      return;
    }
    const Uint magnitude = (Uint)(-(value + 1)) + 1;
    const Uint numofdigits = decimaldigits(magnitude) + 1;
    for (Uint i = numofdigits; i < width; i++) {
      add(' ');
    }
    add('-');
    addunsigned(magnitude, 0);
  }
  // "%.2e", remembering the last value: matches of one length come in runs.
  void addevalue(double evalue) {
    if (!(evalue == lastevalue && lastevaluetext[0] != '\0')) {
      snprintf(lastevaluetext, sizeof lastevaluetext, "%.2e", evalue);
      lastevalue = evalue;
    }
    add(lastevaluetext);
  }
  // "%.2f"
  void addidentity(double identity) {
    if (identity == 100.0) {
      add("100.00");
      return;
    }
    char number[64];
    snprintf(number, sizeof number, "%.2f", identity);
    add(number);
  }
  // Writes the collected text, so that a writer of its own may continue on the stream.
  void flush() {
    fwrite(text, 1, length, outfp);
    length = 0;
  }

 private:
  // Numbers and the fixed pieces are far shorter than the buffer.
  void makeroom(Uint more) {
    if (length + more > sizeof text) {
      flush();
    }
  }
  FILE *outfp;
  Uint length;
  char text[512];
  static double lastevalue;
  static char lastevaluetext[32];
};

double Matchlinetext::lastevalue = 0.0;
char Matchlinetext::lastevaluetext[32] = "";

// "sequence%lu", the description of seqnum, or the number column.
void showsequencecolumn(Matchlinetext *line, FILE *outfp, const Showdescinfo *showdesc,
                        const Multiseq *multiseq, Uint descseqnum, Uint seqnum, Uint width) {
  if (showdesc->defined) {
    if (multiseq->sdstab == nullptr) {
      line->add("sequence");
      line->addunsigned(seqnum, 0);
    } else {
      line->flush();
      showdescription(outfp, showdesc, multiseq, descseqnum);
    }
  } else {
    line->add(' ');
    line->addunsigned(seqnum, width);
  }
}

// " %s" with the name of the input file holding position; -1 when the lookup fails.
Sint showfilename(Matchlinetext *line, const Multiseq *multiseq, Uint position) {
  const Sint filenum = getfilenumofposition(multiseq, position);
  if (filenum < 0) {
    return -1;
  }
  const char *name = multiseq->fileinfo[filenum].filename;
  line->add(' ');
  line->add(name != nullptr ? name : "");
  return 0;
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

}  // namespace

Sint echomatch(FILE *outfp, Uint outflags, const Showdescinfo *showdesc, Uint showmode,
               const Fieldwidths *widths, const Multiseq *database, const Multiseq *query,
               const Alphabet *alpha, const Storematch *match) {
  if (showdesc == nullptr) {
    fprintf(stderr, "programming error: showdesc is NULL\n");
    exit(EXIT_FAILURE);
  }
  if (showmode & SHOWMODEXML) {
    return echoxmlmatch(outfp, showdesc, showmode, database, query, alpha, match);
  }
  Matchlinetext line(outfp);
  if (showmode & (SHOWMODELEFTSEQ | SHOWMODERIGHTSEQ)) {
    line.add('>');
  }
  line.addunsigned(match->length1, widths->length);
  if (outflags & SHOWFILE) {
    if (showfilename(&line, database, match->position1) != 0) {
      line.flush();
      return -1;
    }
  }
  if (outflags & SHOWABSOLUTE) {
    line.add(' ');
    line.addunsigned(match->position1, widths->position1);
  } else {
    line.add("   ");
    showsequencecolumn(&line, outfp, showdesc, database, match->seqnum1, match->seqnum1,
                       widths->seqnum1);
    line.add(' ');
    line.addunsigned(match->relpos1, widths->position1);
  }
  line.add("   ");
  line.add(matchtypecharacter(match->flags));
  line.add(' ');
  line.addunsigned(match->length2, widths->length);
  const bool inquery = (match->flags & FLAGQUERY) != 0;
  const Multiseq *seq2 = inquery ? query : database;
  const bool queryparts = !inquery && database->numofqueryfiles > 0;
  if (outflags & SHOWFILE) {
    Uint position = match->position2;
    if (queryparts) {
      position += database->totallength - database->querylength;
    }
    if (showfilename(&line, seq2, position) != 0) {
      line.flush();
      return -1;
    }
  }
  if (outflags & SHOWABSOLUTE) {
    line.add(' ');
    line.addunsigned(match->position2, widths->position2);
  } else {
    line.add("   ");
    Uint descseqnum = match->seqnum2;
    if (queryparts) {
      descseqnum += database->numofsequences - database->numofquerysequences;
    }
    showsequencecolumn(&line, outfp, showdesc, seq2, descseqnum, match->seqnum2,
                       widths->seqnum2);
    line.add(' ');
    line.addunsigned(match->relpos2, widths->position2);
  }
  if (!(outflags & SHOWNODIST)) {
    line.add(' ');
    line.addsigned(match->distance, 3);
  }
  if (!(outflags & SHOWNOEVALUE)) {
    if (match->evalue == 0.0 || match->evalue >= 1e-99) {
      line.add(' ');
    }
    line.add("   ");
    line.addevalue(match->evalue);
  }
  if (!(outflags & SHOWNOSCORE)) {
    line.add(' ');
    line.addsigned(matchscore(match->length1, match->length2, match->distance),
                   widths->length + 1);
  }
  if (!(outflags & SHOWNOIDENTITY)) {
    const double identity = matchidentity(match->length1, match->length2, match->distance);
    if (identity < 100.0) {
      line.add(' ');
    }
    line.add("   ");
    line.addidentity(identity);
  }
  line.add('\n');
  line.flush();
  if (showmode == 0) {
    return 0;
  }
  return showmatchdisplay(outfp, showmode, database, query, alpha, match);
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
