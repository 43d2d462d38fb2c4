// Recognising Fasta, GenBank and EMBL text and rewriting GenBank and EMBL entries in place as
// Fasta records that keep the line breaks of the entries (a message can then name the line of
// the file). The text is a buffer of length bytes without a terminating 0 (often a mapped
// file): every access is bounded by length, and the field searches of an entry stop at the
// entry's end ("\n//").
#include <cctype>
#include <cstring>
#include <string_view>

#include "seqinput.h"

namespace {

// Boyer-Moore-Horspool search for pattern in text[from..to-1]: the position of the leftmost
// occurrence, or to when there is none.
Uint bmhsearch(const Uchar *text, Uint from, Uint to, std::string_view pattern)
{
  const Uint m = pattern.size();
  if (to < from || to - from < m) {
    return to;
  }
  Uint shift[256];
  for (Uint &s : shift) {
    s = m;
  }
  for (Uint i = 0; i + 1 < m; i++) {
    shift[(Uchar)pattern[i]] = m - 1 - i;
  }
  Uint pos = from;
  while (pos + m <= to) {
    const Uchar last = text[pos + m - 1];
    if (last == (Uchar)pattern[m - 1]) {
      Uint j = m - 1;
      while (j > 0 && text[pos + j - 1] == (Uchar)pattern[j - 1]) {
        j--;
      }
      if (j == 0) {
        return pos;
      }
    }
    pos += shift[last];
  }
  return to;
}

bool startswith(const Uchar *text, Uint pos, Uint length, std::string_view word)
{
  return pos <= length && length - pos >= word.size() &&
         std::memcmp(text + pos, word.data(), word.size()) == 0;
}

Uint skipspace(const Uchar *text, Uint pos, Uint length)
{
  while (pos < length && std::isspace(text[pos])) {
    pos++;
  }
  return pos;
}

Uint skipblanks(const Uchar *text, Uint pos, Uint length)
{
  while (pos < length && (text[pos] == ' ' || text[pos] == '\t')) {
    pos++;
  }
  return pos;
}

// The number of newlines in text[from..to-1].
Uint countnewlines(const Uchar *text, Uint from, Uint to)
{
  Uint count = 0;
  for (Uint i = from; i < to; i++) {
    count += text[i] == '\n' ? 1 : 0;
  }
  return count;
}

// Position of the next newline at or after pos, or length.
Uint endofline(const Uchar *text, Uint pos, Uint length)
{
  const void *nl = pos < length ? std::memchr(text + pos, '\n', length - pos) : nullptr;
  return nl == nullptr ? length : (Uint)(static_cast<const Uchar *>(nl) - text);
}

// The end of the text of the line that starts at or before pos and ends at eol (its newline or
// the end of the text): a line may end in LF or CR LF, and the CR belongs to the line end.
Uint endoflinetext(const Uchar *text, Uint pos, Uint eol)
{
  return eol > pos && text[eol - 1] == '\r' ? eol - 1 : eol;
}

// Writes the Fasta text of the entries over the input; w never passes the read position.
struct Rewriter {
  Uchar *text;
  Uint length;
  Uint w;

  // Copies text[from..to-1] to the write position (the source lies at or after it).
  void copy(Uint from, Uint to)
  {
    for (Uint i = from; i < to; i++) {
      text[w++] = text[i];
    }
  }

  // The header line: '>' name ' ' description '\n', then lines - 1 empty lines, so that they
  // stand for the lines of the entry up to its sequence. These lines hold at least the name, the
  // description, the keywords of both and a newline each: the header and the empty lines take
  // at least 10 bytes fewer, and the write position stays that far behind from then on.
  void header(Uint namestart, Uint nameend, Uint descstart, Uint descend, Uint lines)
  {
    text[w++] = '>';
    copy(namestart, nameend);
    text[w++] = ' ';
    copy(descstart, descend);
    text[w++] = '\n';
    newlines(lines > 0 ? lines - 1 : 0);
  }

  void newlines(Uint count)
  {
    for (Uint i = 0; i < count; i++) {
      text[w++] = '\n';
    }
  }

  // Copies the sequence lines from pos up to the first '/', dropping blanks and digits but
  // keeping the newlines, checks the second '/' and skips the rest of the "//" line, which
  // becomes a newline. Returns the position after it, or -1 with a message.
  Sint sequence(Uint pos)
  {
    while (pos < length && text[pos] != '/') {
      const Uchar c = text[pos++];
      if (c == '>' && text[w - 1] == '\n') {
        // A '>' never starts a line here, where it would start a record: it stays a byte of
        // a sequence line, which no alphabet accepts, after a blank where there is room (the
        // header leaves some, and so does every blank or digit dropped), else on the line
        // before.
        if (w + 1 < pos) {
          text[w++] = ' ';
        } else {
          text[w - 1] = ' ';
        }
      }
      if (c != ' ' && !std::isdigit(c)) {
        text[w++] = c;
      }
    }
    if (pos == length) {
      ERRORMSG("missing \"%s\" in database file", "\n//");
      return -1;
    }
    text[w++] = '\n';
    if (pos + 1 >= length || text[pos + 1] != '/') {
      ERRORMSG("input sequence does no contain second '%c'", '/');
      return -1;
    }
    const Uint eol = endofline(text, pos, length);
    return (Sint)(eol < length ? eol + 1 : length);
  }
};

// The word starting at pos (after blanks): [start, end).
void wordat(const Uchar *text, Uint pos, Uint limit, Uint *start, Uint *end)
{
  *start = skipblanks(text, pos, limit);
  *end = *start;
  while (*end < limit && !std::isspace(text[*end])) {
    (*end)++;
  }
}

// The end of the entry starting at pos: the position of its "\n//", or length.
Uint endofentry(const Uchar *text, Uint pos, Uint length)
{
  return bmhsearch(text, pos, length, "\n//");
}

// Rewrites the GenBank or EMBL entry at pos: its name is the word after the first five columns,
// its description the rest of the line that starts with desckey ("\n" and the keyword), its
// sequence the lines after the line that starts with seqkey. The position of the next entry (white
// space skipped), or -1 with "missing \"<key>\" in ..." in the error buffer.
Sint rewriteentry(Rewriter *out, Uint pos, std::string_view desckey, std::string_view seqkey)
{
  const Uchar *text = out->text;
  const Uint length = out->length;
  const Uint entryend = endofentry(text, pos, length);
  Uint namestart, nameend;
  wordat(text, pos + 5, entryend, &namestart, &nameend);
  const Uint descpos =
      length - pos >= desckey.size() ? bmhsearch(text, pos, entryend, desckey) : entryend;
  if (descpos == entryend) {
    ERRORMSG("missing \"%s\" in database file", desckey.data());
    return -1;
  }
  const Uint descstart = skipblanks(text, descpos + desckey.size(), entryend);
  const Uint desceol = endofline(text, descstart, entryend);
  const Uint descend = endoflinetext(text, descstart, desceol);
  const Uint seqpos = bmhsearch(text, desceol, entryend, seqkey);
  if (seqpos == entryend) {
    ERRORMSG("missing \"%s\" in GenBank file", seqkey.data());
    return -1;
  }
  const Uint eol = endofline(text, seqpos + seqkey.size(), length);
  const Uint sequencestart = eol < length ? eol + 1 : length;
  // Counted before the header is written over the entry's first lines.
  out->header(namestart, nameend, descstart, descend, countnewlines(text, pos, sequencestart));
  const Sint next = out->sequence(sequencestart);
  if (next < 0) {
    return -1;
  }
  const Uint nextentry = skipspace(text, (Uint)next, length);
  out->newlines(countnewlines(text, (Uint)next, nextentry));
  return (Sint)nextentry;
}

// GenBank entries from pos: the Fasta length, 0 for text in no format, -1 on a broken entry,
// and 1 when the first entry does not start with LOCUS (then the text may be EMBL); a Fasta
// record made from an entry has at least 4 bytes, so 1 is never a length.
Sint parsegenbank(Rewriter *out, Uint pos)
{
  const Uchar *text = out->text;
  const Uint length = out->length;
  bool first = true;
  while (pos < length) {
    if (!startswith(text, pos, length, "LOCUS")) {
      return first ? 1 : 0;
    }
    first = false;
    const Sint next = rewriteentry(out, pos, "\nDEFINITION", "\nORIGIN");
    if (next < 0) {
      return -1;
    }
    pos = (Uint)next;
  }
  return (Sint)out->w;
}

bool emblfirstlineokay(const Uchar *text, Uint pos, Uint length)
{
  const Uint newline = endofline(text, pos, length);
  if (newline == length) {
    return false;
  }
  const Uint eol = endoflinetext(text, pos, newline);
  if (eol - pos < 3) {
    return false;
  }
  const Uchar a = (Uchar)std::tolower(text[eol - 3]);
  const Uchar b = (Uchar)std::tolower(text[eol - 2]);
  return text[eol - 1] == '.' && ((a == 'b' && b == 'p') || (a == 'a' && b == 'a'));
}

Sint parseembl(Rewriter *out)
{
  const Uchar *text = out->text;
  const Uint length = out->length;
  Uint pos = 0;
  while (pos < length) {
    if (length - pos <= 4 || !startswith(text, pos, length, "ID   ")) {
      return 0;
    }
    if (!emblfirstlineokay(text, pos, length)) {
      ERRORMSG("cannot detect sequence type:  first line must end with \"aa.\" or \"bp.\" in "
               "lower or upper case");
      return -1;
    }
    const Sint next = rewriteentry(out, pos, "\nDE   ", "\nSQ   ");
    if (next < 0) {
      return -1;
    }
    pos = (Uint)next;
  }
  return (Sint)out->w;
}

}  // namespace

bool isheaderlesstext(const Uchar *text, Uint length)
{
  const Uint start = skipspace(text, 0, length);
  return start == length || (text[start] != '>' && !startswith(text, start, length, "LOCUS") &&
                             !startswith(text, 0, length, "ID   "));
}

Sint parsemultiformat(Uchar *text, Uint length)
{
  const Uint start = skipspace(text, 0, length);
  if (start == length) {
    return 0;
  }
  if (text[start] == '>') {
    std::memmove(text, text + start, length - start);
    return (Sint)(length - start);
  }
  if (length <= 4) {
    return 0;
  }
  Rewriter out = {text, length, 0};
  const Sint result = parsegenbank(&out, start);
  if (result != 1) {
    return result;
  }
  out.w = 0;
  return parseembl(&out);
}
