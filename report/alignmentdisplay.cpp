// The alignment display: aligned columns from an edit-operation list, the block layout with end
// positions and difference marks, and edit-operation lists as text or XML.
#include "alignmentdisplay.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "translation.h"

namespace {

// Writes the message exactly as given, adding no newline, and ends the process with a failure
// status.
[[noreturn]] void stopdisplay(const char *message) {
  fputs(message, stderr);
  exit(EXIT_FAILURE);
}

// The message of an inconsistent list, with the line of the check that found it.
[[noreturn]] void neverreached(Uint line) {
  // The file word printed is always "showalign", so the line number passed in is the only thing
  // that tells one check from another.
  fprintf(stderr, "line %lu in file %s: this point should never be reached; aborting program\n",
          line, "showalign");
  exit(EXIT_FAILURE);
}
// Passes the line where the macro is used, so each check reports its own place.
#define NEVERREACHED neverreached((Uint)__LINE__)

// One pass of eopstocolumns: the column of one instance. takesfrom(kind) tells whether a word
// of that kind consumes a symbol of this instance; the other instance's words give gaps.
enum class Columnside { first, second };

// Reads the list from its last word to its first and takes symbols of s from the front when
// forward, else from the back. It writes one column entry per step and returns the number of
// columns. Example: eops[0] is an insertion and eops[1] is 2 (a match of length 2), with u = "ab"
// and v = "abc". eops[1] is read first: both sides take two symbols. Then the insertion gives a
// gap on the first side and takes "c" on the second. The first column becomes "ab" plus COLUMNGAP,
// the second "abc"; both counts are 3.
Uint fillcolumn(Columnside side, bool forward, Uchar *column, Uint capacity, const Uchar *s,
                Uint slen, const Editoperation *eops, Uint numofeops) {
  // cursor counts the symbols taken from s and col counts the entries written. In backward mode
  // cursor 0 reads s[slen - 1].
  Uint cursor = 0;
  Uint col = 0;
  // Checks col as well as cursor, so the caller's column[col++] that follows a symbol() call stays
  // inside the capacity.
  auto symbol = [&]() -> Uchar {
    if (cursor >= slen || col >= capacity) {
      NEVERREACHED;
    }
    const Uchar c = forward ? s[cursor] : s[slen - 1 - cursor];
    cursor++;
    return c;
  };
  auto gap = [&](Uchar mark) {
    if (col >= capacity) {
      NEVERREACHED;
    }
    column[col++] = mark;
  };
  // The words are kept in reverse, so eops[numofeops - 1] is the first operation shown.
  for (Uint w = numofeops; w > 0; w--) {
    const Editoperation word = eops[w - 1];
    const Uint length = word & EOPLENGTHMASK;
    switch (word & EOPKINDMASK) {
      // Kind 0 is a run of identical symbols; it takes length symbols on both sides.
      case 0:
        if (length == 0) {
          stopdisplay("identical substring of length 0 not allowed\n");
        }
        for (Uint i = 0; i < length; i++) {
          const Uchar c = symbol();
          column[col++] = c;
        }
        break;
      // A deletion of length 0 takes one symbol of the first instance opposite one gap. A nonzero
      // length is an intron.
      case DELETIONEOP:
        if (length == 0) {
          if (side == Columnside::first) {
            const Uchar c = symbol();
            column[col++] = c;
          } else {
            gap(COLUMNGAP);
          }
        } else {
          // An intron: symbols of the first instance opposite intron marks.
          for (Uint i = 0; i < length; i++) {
            if (side == Columnside::first) {
              const Uchar c = symbol();
              column[col++] = c;
            } else {
              gap(COLUMNINTRON);
            }
          }
        }
        break;
      // Insertions exist only with length 0; they take one symbol of the second instance opposite
      // a gap in the first.
      case INSERTIONEOP:
        if (length != 0) {
          NEVERREACHED;
        }
        if (side == Columnside::second) {
          const Uchar c = symbol();
          column[col++] = c;
        } else {
          gap(COLUMNGAP);
        }
        break;
      // Any other kind with length 0 takes one symbol on both sides, as a match does.
      default:
        if (length != 0) {
          NEVERREACHED;
        }
        {
          const Uchar c = symbol();
          column[col++] = c;
        }
        break;
    }
  }
  // Every symbol of s must be used up. Otherwise the list does not describe a sequence of length
  // slen.
  if (cursor != slen) {
    NEVERREACHED;
  }
  return col;
}

}  // namespace

// Each side is filled on its own. A list whose two sides give different column counts ends the
// run, so the result is the count shared by both columns.
Uint eopstocolumns(bool forward, Uchar *column1, Uint capacity1, Uchar *column2, Uint capacity2,
                   const Uchar *u, Uint ulen, const Uchar *v, Uint vlen,
                   const Editoperation *eops, Uint numofeops) {
  const Uint columns1 =
      fillcolumn(Columnside::first, forward, column1, capacity1, u, ulen, eops, numofeops);
  const Uint columns2 =
      fillcolumn(Columnside::second, forward, column2, capacity2, v, vlen, eops, numofeops);
  if (columns1 != columns2) {
    stopdisplay("numofcols are not equal\n");
  }
  return columns2;
}

// ---------------------------------------------------------------- the block layout

namespace {

// Ends the run for any flag this layout refuses. SHOWALIGNMENTFANCY always ends it too: either
// with the message about a conflicting plain-only flag, or with the message that the fancy layout
// is not available.
void checkflags(Uint flags) {
  static const struct {
    Uint flag;
    const char *name;
  } refused[] = {{SHOWALIGNMENTREVERSESUBJECTPOS, "SHOWALIGNMENTREVERSESUBJECTPOS"},
                 {SHOWALIGNMENTREVERSEQUERYPOS, "SHOWALIGNMENTREVERSEQUERYPOS"},
                 {SHOWALIGNMENTWILDCARDIMPLOSION, "SHOWALIGNMENTWILDCARDIMPLOSION"}};
  for (const auto &r : refused) {
    if (flags & r.flag) {
      fprintf(stderr, "the flag %s cannot be usedwith the showalignment function\n", r.name);
      stopdisplay("use the showalignmentgeneric function instead\n");
    }
  }
  if ((flags & SHOWALIGNMENTFORCEUPPER) && (flags & SHOWALIGNMENTFORCELOWER)) {
    stopdisplay("flags SHOWALIGNMENTFORCEUPPER and SHOWALIGNMENTFORCELOWER cannot be used "
                "together\n");
  }
  if (flags & SHOWALIGNMENTFANCY) {
    static const struct {
      Uint flag;
      const char *name;
    } plainonly[] = {{SHOWALIGNMENTNOSUBJECTANDQUERY, "NOSUBJECTANDQUERY"},
                     {SHOWALIGNMENTTENNERBLOCKS, "TENNERBLOCKS"},
                     {SHOWALIGNMENTFORCEUPPER, "FORCEUPPER"},
                     {SHOWALIGNMENTFORCELOWER, "FORCELOWER"}};
    for (const auto &p : plainonly) {
      if (flags & p.flag) {
        fprintf(stderr,
                "it is not possible to set fancy to True and use the flagSHOWALIGNMENT%s at "
                "the same time\n",
                p.name);
        // The message is already complete, so the run ends here without a further one.
        exit(EXIT_FAILURE);
      }
    }
    stopdisplay("the fancy layout of alignments is not available\n");
  }
}

// Lower-case first character: compared with the lower-case form of the second; otherwise the
// upper-case forms are compared.
bool charactersagree(Uchar c1, Uchar c2) {
  // For letters the comparison ignores case in both branches: 'a' against 'A' agrees through
  // tolower, 'A' against 'a' through toupper. Non-letters in c1 go to the toupper branch.
  if (islower(c1)) {
    return c1 == tolower(c2);
  }
  return toupper(c1) == toupper(c2);
}

// Two gap columns or two wildcards do not agree, so they get the '!' mark.
bool codesagree(Uchar code1, Uchar code2) {
  return code1 == code2 && code1 != COLUMNGAP && code1 != (Uchar)WILDCARD;
}

// The four columns of one alignment and the counters of the blocks shown so far.
struct Columns {
  // The codes decide agreement and the end positions; the characters are what is printed.
  // eopstocolumns writes the same gap and intron marks into both.
  Uchar *codes1, *characters1, *codes2, *characters2;
  // Shared by all four arrays.
  Uint numofcolumns;
};

// Prints the columns in blocks of at most width. end1 and end2 start at start1 and start2 and grow
// by one per shown symbol that is neither a gap nor an intron mark, so each line ends with the
// start plus the symbols shown so far. Example: start1 is 0 and the first block shows ten symbols,
// so that line ends with 10.
class Blockprinter {
 public:
  Blockprinter(Uint flags, Genericfile *out, Uint width, const Columns &columns, Uint start1,
               Uint start2)
      : flags(flags), out(out), width(width), columns(columns), end1(start1), end2(start2) {}

  void printall() {
    // Example: 25 columns with width 10 give blocks of 10, 10 and 5.
    for (Uint m = 0; m < columns.numofcolumns; m += width) {
      const Uint len = std::min(width, columns.numofcolumns - m);
      printblock(m, len);
    }
  }

 private:
  // Gap and intron marks are never changed by the upper or lower flags.
  Uchar shown(Uchar c) const {
    if (c == COLUMNGAP) {
      return '-';
    }
    if (c == COLUMNINTRON) {
      return '.';
    }
    if (flags & SHOWALIGNMENTFORCEUPPER) {
      return (Uchar)toupper(c);
    }
    if (flags & SHOWALIGNMENTFORCELOWER) {
      return (Uchar)tolower(c);
    }
    return c;
  }
  // A blank after every tenth column of the block, not after its last one.
  void tennerblank(Uint i, Uint len) {
    // Example: with len 25, blanks follow i = 9 and i = 19. With len 20 a blank follows only i =
    // 9, because i + 1 = 20 is not below len.
    if ((flags & SHOWALIGNMENTTENNERBLOCKS) && (i + 1) % 10 == 0 && i + 1 < len) {
      genputc(' ', out);
    }
  }
  void printline(const char *label, const Uchar *codes, const Uchar *characters, Uint m,
                 Uint len, Uint *end) {
    if (!(flags & SHOWALIGNMENTNOSUBJECTANDQUERY)) {
      genprintf(out, "%s: ", label);
    }
    for (Uint i = 0; i < len; i++) {
      genputc(shown(characters[m + i]), out);
      tennerblank(i, len);
      if (codes[m + i] != COLUMNGAP && codes[m + i] != COLUMNINTRON) {
        (*end)++;
      }
    }
    // The field pads a short last block so that its end number is pushed to the same place as in
    // full blocks. Example: width 60 and len 25 give 47 without tenner blocks, and 47 + 34 / 10 =
    // 50 with them. A full block always gets 12.
    Uint field = width + 12 - len;
    if ((flags & SHOWALIGNMENTTENNERBLOCKS) && len < width) {
      field += (width - len - 1) / 10;
    }
    genprintf(out, "%*lu\n", (int)field, *end);
  }
  // The first pass only checks whether any column of the block differs. A block without
  // differences prints no mark line at all.
  void printdifferences(Uint m, Uint len) {
    bool differs = false;
    for (Uint i = m; i < m + len && !differs; i++) {
      differs = !codesagree(columns.codes1[i], columns.codes2[i]) ||
                !charactersagree(columns.characters1[i], columns.characters2[i]);
    }
    if (!differs) {
      return;
    }
    if (!(flags & SHOWALIGNMENTNOSUBJECTANDQUERY)) {
      // Seven blanks, as wide as the "Sbjct: " label printed before the sequence lines.
      genprintf(out, "%7s", "");
    }
    for (Uint i = 0; i < len; i++) {
      char mark;
      // '!' marks codes that disagree. '=' marks agreeing codes whose characters still differ. A
      // blank marks full agreement.
      if (!codesagree(columns.codes1[m + i], columns.codes2[m + i])) {
        mark = '!';
      } else if (charactersagree(columns.characters1[m + i], columns.characters2[m + i])) {
        mark = ' ';
      } else {
        mark = '=';
      }
      genputc(mark, out);
      tennerblank(i, len);
    }
    genputc('\n', out);
  }
  // The second line is labelled "Sbjct" when SHOWALIGNMENTSECONDINDEXED is set. Without labels, an
  // extra empty line separates the blocks.
  void printblock(Uint m, Uint len) {
    printline("Sbjct", columns.codes1, columns.characters1, m, len, &end1);
    printdifferences(m, len);
    printline((flags & SHOWALIGNMENTSECONDINDEXED) ? "Sbjct" : "Query", columns.codes2,
              columns.characters2, m, len, &end2);
    if (flags & SHOWALIGNMENTNOSUBJECTANDQUERY) {
      genputc('\n', out);
    }
    genputc('\n', out);
  }

  Uint flags;
  Genericfile *out;
  Uint width;
  Columns columns;
  Uint end1, end2;
};

}  // namespace

// The columns of one instance are its symbols plus its gap columns. The capacity allows diffcount
// of the latter, and fillcolumn ends the run if more are needed. A width of 0 is refused, because
// printall would then never advance.
void showalignment(Uint flags, FILE *outfp, Uint width, const Editoperation *eops,
                   Uint numofeops, Uint diffcount, const Uchar *codes1,
                   const Uchar *characters1, Uint length1, const Uchar *codes2,
                   const Uchar *characters2, Uint length2, Uint start1, Uint start2) {
  checkflags(flags);
  if (width == 0) {
    NOTSUPPOSED;
  }
  const bool forward = (flags & SHOWALIGNMENTFORWARD) != 0;
  const Uint capacity1 = length1 + diffcount;
  const Uint capacity2 = length2 + diffcount;
  Columns columns;
  columns.codes1 = ALLOCSPACE(nullptr, Uchar, capacity1 + 1);
  columns.characters1 = ALLOCSPACE(nullptr, Uchar, capacity1 + 1);
  columns.codes2 = ALLOCSPACE(nullptr, Uchar, capacity2 + 1);
  columns.characters2 = ALLOCSPACE(nullptr, Uchar, capacity2 + 1);
  // Codes and characters are laid out by the same list. The two passes must give the same column
  // count.
  const Uint codecolumns = eopstocolumns(forward, columns.codes1, capacity1, columns.codes2,
                                         capacity2, codes1, length1, codes2, length2, eops,
                                         numofeops);
  const Uint charactercolumns =
      eopstocolumns(forward, columns.characters1, capacity1, columns.characters2, capacity2,
                    characters1, length1, characters2, length2, eops, numofeops);
  if (codecolumns != charactercolumns) {
    stopdisplay("numofcols are not equal\n");
  }
  columns.numofcolumns = codecolumns;
  // In backward mode column 0 holds the last symbol of each instance. Reversing the four arrays
  // puts them in sequence order before printing.
  if (!forward) {
    reverseinplace(columns.codes1, codecolumns);
    reverseinplace(columns.characters1, codecolumns);
    reverseinplace(columns.codes2, codecolumns);
    reverseinplace(columns.characters2, codecolumns);
  }
  Genericfile out = {0, outfp};
  // The printer's end counters start at start1 and start2.
  Blockprinter(flags, &out, width, columns, start1, start2).printall();
  FREESPACE(columns.codes1);
  FREESPACE(columns.characters1);
  FREESPACE(columns.codes2);
  FREESPACE(columns.characters2);
}

// ---------------------------------------------------------------- edit-operation lists

namespace {

// The order must match the eopkinds table, because kindinfo indexes it by the enum value.
enum class Eopkind {
  match,
  deletion,
  insertion,
  mismatch,
  intron,
  deletion1gap,
  deletion2gaps,
  mismatch1gap,
  mismatch2gaps,
  intron1base,
  intron2bases
};

struct Eopkindinfo {
  const char *xmlname;
  // Null for the kinds that showeoptext prints with their length. Every other kind has a text
  // item, and the default branch there relies on that.
  const char *textitem;  // the text form of a word without length
};

const Eopkindinfo eopkinds[] = {
    {"match", nullptr},
    {"deletion", "D"},
    {"insertion", "I"},
    {"mismatch", "R"},
    {"intron", nullptr},
    {"deletion_with_1_gap", "D1"},
    {"deletion_with_2_gaps", "D2"},
    {"mismatch_with_1_gap", "R1"},
    {"mismatch_with_2_gaps", "R2"},
    {"intron_with_1_base_left", nullptr},
    {"intron_with_2_bases_left", nullptr},
};

const Eopkindinfo &kindinfo(Eopkind kind) { return eopkinds[(int)kind]; }

struct Decodedeop {
  Eopkind kind;
  // A length of 1 lets each single-step word count as one step when the XML output sums a group.
  Uint length;  // 1 for a word without length
};

[[noreturn]] void illegaleop(Editoperation word) {
  fprintf(stderr, "illegal edit operation %hu\n", word);
  exit(EXIT_FAILURE);
}

// A word with zero kind bits is a match whose length is the word itself; the word 0 is illegal.
// The two list types use different masks, and any word not handled below ends the run.
Decodedeop decodeeop(Editoperation word, bool protein) {
  if ((word & EOPKINDMASK) == 0) {
    if (word == 0) {
      illegaleop(word);
    }
    return {Eopkind::match, word};
  }
  // Only the exact words listed, whose length bits are zero, are taken as protein kinds here.
  if (!protein) {
    // The kinds of protein alignments in a DNA list: shown as what they are, with a warning
    // for those that a DNA reading would take for something else.
    switch (word) {
      case 0x5000:
      case 0x6000:
      case 0xe000:
        fprintf(stderr, "protein edit operation %hu used as normal one\n", word);
        return {word == 0x5000   ? Eopkind::deletion1gap
                : word == 0x6000 ? Eopkind::deletion2gaps
                                 : Eopkind::mismatch2gaps,
                1};
      case 0xd000:
        return {Eopkind::mismatch1gap, 1};
      default:
        break;
    }
    // In a DNA list a deletion with nonzero length is an intron. Insertions and the other kinds
    // are legal only with length 0.
    const Uint length = word & EOPLENGTHMASK;
    switch (word & EOPKINDMASK) {
      case DELETIONEOP:
        return length == 0 ? Decodedeop{Eopkind::deletion, 1} : Decodedeop{Eopkind::intron, length};
      case INSERTIONEOP:
        if (length == 0) {
          return {Eopkind::insertion, 1};
        }
        break;
      default:
        if (length == 0) {
          return {Eopkind::mismatch, 1};
        }
        break;
    }
    illegaleop(word);
  }
  // Protein words keep the kind in the top four bits and the length in the low twelve.
  const Uint length = word & 0x0fff;
  switch (word & 0xf000) {
    case 0x4000:
      return length == 0 ? Decodedeop{Eopkind::deletion, 1} : Decodedeop{Eopkind::intron, length};
    case 0x5000:
      return length == 0 ? Decodedeop{Eopkind::deletion1gap, 1}
                         : Decodedeop{Eopkind::intron1base, length};
    case 0x6000:
      return length == 0 ? Decodedeop{Eopkind::deletion2gaps, 1}
                         : Decodedeop{Eopkind::intron2bases, length};
    case 0x8000:
      if (length == 0) {
        return {Eopkind::insertion, 1};
      }
      break;
    case 0xc000:
      if (length == 0) {
        return {Eopkind::mismatch, 1};
      }
      break;
    case 0xd000:
      if (length == 0) {
        return {Eopkind::mismatch1gap, 1};
      }
      break;
    case 0xe000:
      if (length == 0) {
        return {Eopkind::mismatch2gaps, 1};
      }
      break;
    default:
      break;
  }
  illegaleop(word);
}

// Examples of the text form: "(M 5) ", "(Intron 12) " in a DNA list and "(Intron(0) 12) " in a
// protein list.
void showeoptext(Decodedeop eop, bool protein, Genericfile *outfp) {
  switch (eop.kind) {
    case Eopkind::match:
      genprintf(outfp, "(M %lu) ", eop.length);
      return;
    case Eopkind::intron:
      genprintf(outfp, "(Intron%s %lu) ", protein ? "(0)" : "", eop.length);
      return;
    case Eopkind::intron1base:
      genprintf(outfp, "(Intron(1) %lu) ", eop.length);
      return;
    case Eopkind::intron2bases:
      genprintf(outfp, "(Intron(2) %lu) ", eop.length);
      return;
    default:
      genprintf(outfp, "%s ", kindinfo(eop.kind).textitem);
      return;
  }
}

}  // namespace

// Both forms walk the list from its last word to its first. The text form prints one item per
// word. The XML form merges runs of the same kind into one group with the summed length: words
// read as match 3, match 2 and one deletion give the groups match 5 and deletion 1.
void showeoplist(const Editoperation *eops, Uint numofeops, bool protein, bool xml, Uint indent,
                 Genericfile *outfp) {
  if (!xml) {
    for (Uint w = numofeops; w > 0; w--) {
      showeoptext(decodeeop(eops[w - 1], protein), protein, outfp);
    }
    genputc('\n', outfp);
    return;
  }
  const char *tag = protein ? "Protein" : "DNA";
  // Each indent level is two blanks; the group lines sit two blanks deeper than the enclosing
  // tags.
  const int blanks = (int)(2 * indent);
  genprintf(outfp, "%*s<%s_eops>\n", blanks, "", tag);
  auto showgroup = [&](Eopkind kind, Uint grouplength) {
    genprintf(outfp, "%*s<%s_eop_type>%s</%s_eop_type>\n", blanks + 2, "", tag,
              kindinfo(kind).xmlname, tag);
    genprintf(outfp, "%*s<%s_eop_length>%lu</%s_eop_length>\n", blanks + 2, "", tag,
              grouplength, tag);
  };
  // Nothing is open before the first word, so an empty list prints only the opening and closing
  // tags.
  bool grouped = false;
  Eopkind groupkind = Eopkind::match;
  Uint grouplength = 0;
  for (Uint w = numofeops; w > 0; w--) {
    const Decodedeop eop = decodeeop(eops[w - 1], protein);
    if (grouped && eop.kind == groupkind) {
      grouplength += eop.length;
      continue;
    }
    if (grouped) {
      showgroup(groupkind, grouplength);
    }
    grouped = true;
    groupkind = eop.kind;
    grouplength = eop.length;
  }
  // The last group is still pending when the loop ends.
  if (grouped) {
    showgroup(groupkind, grouplength);
  }
  genprintf(outfp, "%*s</%s_eops>\n", blanks, "", tag);
}
