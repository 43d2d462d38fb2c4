// Alphabets: symbol-map files, the built-in DNA and protein alphabets, the alphabet of a text,
// the alphabet files of an index, and mapping text to symbol codes.
#include "alphabet.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "seqinput.h"

// Symbol-map text with one class per line, the first character naming the class. The last line
// holds the wildcards.
const char dnaalphabettext[] = "aA\ncC\ngG\ntTuU\nnsywrkvbdhmNSYWRKVBDHM\n";
const char proteinalphabettext[] =
    "L\nV\nI\nF\nK\nR\nE\nD\nA\nG\nS\nT\nN\nQ\nY\nW\nP\nH\nM\nC\nXUBZ*-\n";

// These pin the lengths of both texts.
static_assert(sizeof(dnaalphabettext) - 1 == 37);
static_assert(sizeof(proteinalphabettext) - 1 == 47);

// The twenty protein letters in code order. assignproteinalphabet uses them for codes 0 .. 19, and
// isproteinalphabet compares against them as a set.
static const char proteinletters[] = "LVIFKREDAGSTNQYWPHMC";

// Class lines of a symbol map: the regular codes 0 .. 252 and the wildcard line.
static constexpr Uint MAXCLASSLINES = UNDEFSYMBOL + 1;

// Every byte maps to undefcode until set. Any byte left so is refused by transformstring.
static void clearalphabet(Alphabet *alpha, Uint undefcode)
{
  std::memset(alpha->characters, 0, sizeof alpha->characters);
  std::memset(alpha->mapdomain, 0, sizeof alpha->mapdomain);
  alpha->domainsize = 0;
  alpha->mapsize = 0;
  alpha->mappedwildcards = 0;
  alpha->undefsymbol = undefcode;
  for (Uint &code : alpha->symbolmap) {
    code = undefcode;
  }
}

static bool issymbolchar(Uchar c)
{
  return std::isalnum(c) || std::ispunct(c);
}

// Maps the symbol characters of one class line; 0, or -2 with a message.
static int parseclassline(Alphabet *alpha, bool *mapped, const Uchar *line, Uint length,
                          Uint linenum, const char *filename)
{
  // There can be at most one line per regular code plus the wildcard line.
  if (alpha->mapsize >= MAXCLASSLINES) {
    ERRORMSG("too many symbol classes in mapfile %s: at most %lu are allowed",
             messagename(filename).text, MAXCLASSLINES);
    return -2;
  }
  Uint i = 0;
  // A symbol may appear once across all lines. A repeat is refused and names the code it already
  // has.
  for (; i < length && issymbolchar(line[i]); i++) {
    const Uchar c = line[i];
    if (mapped[c]) {
      ERRORMSG("cannot map symbol '%c' to %lu: it is already mapped to %lu", c, alpha->mapsize,
               alpha->symbolmap[c]);
      return -2;
    }
    mapped[c] = true;
    alpha->symbolmap[c] = alpha->mapsize;
    alpha->mapdomain[alpha->domainsize++] = c;
  }
  // A line of symbols only takes its first character as representative. For example, tTuU shows
  // its code as t.
  if (i == length) {
    alpha->characters[alpha->mapsize++] = line[0];
    return 0;
  }
  if (line[i] != ' ') {
    ERRORMSG("illegal character %s in line %lu of mapfile %s", bytename(line[i]).text, linenum,
             messagename(filename).text);
    return -2;
  }
  // A blank names the representative; a line ending in the blank has none and is refused.
  if (i + 1 == length || std::isspace(line[i + 1])) {
    ERRORMSG("illegal character %s at the end of line %lu in mapfile %s",
             bytename(i + 1 == length ? ' ' : line[i + 1]).text, linenum,
             messagename(filename).text);
    return -2;
  }
  alpha->characters[alpha->mapsize++] = line[i + 1];
  return 0;
}

// Returns 0 on success, -1 when the file is not found, -2 on a bad line, and -3 when closing fails
// after an otherwise good read.
int readsymbolmap(Alphabet *alpha, Uint undefcode, Uint wildcardcode, const char *filename)
{
  FILE *fp = scanpathsforfile("TOLVEXBUILDSMAPDIR", filename);
  if (fp == nullptr) {
    return -1;
  }
  clearalphabet(alpha, undefcode);
  bool mapped[256] = {false};
  Linebuffer line = {nullptr, 0, 0};
  Uint linenum = 0, lastclassstart = 0;
  bool noclassyet = true;
  int retcode = 0;
  while (readnextline(fp, &line) == 0) {
    linenum++;
    const Uint length = line.length;
    line.length = 0;
    // A # marks a comment only before the first class line. After that it is a symbol.
    if (length == 0 || (noclassyet && line.data[0] == '#')) {
      continue;
    }
    // Each class line records where its symbols start in mapdomain, so the wildcard pass below
    // covers only the last line.
    lastclassstart = alpha->domainsize;
    retcode = parseclassline(alpha, mapped, line.data, length, linenum, filename);
    if (retcode != 0) {
      break;
    }
    noclassyet = false;
  }
  FREESPACE(line.data);
  if (retcode == 0 && alpha->mapsize > 0) {
    // The last class line holds the wildcards.
    for (Uint i = lastclassstart; i < alpha->domainsize; i++) {
      // With wildcardcode 0 the last line keeps its own code, but its symbols are still counted as
      // wildcards.
      if (wildcardcode != 0) {
        alpha->symbolmap[alpha->mapdomain[i]] = wildcardcode;
      }
      alpha->mappedwildcards++;
    }
    if (wildcardcode != 0) {
      // The wildcard code is shown by the representative of the last class.
      alpha->characters[wildcardcode] = alpha->characters[alpha->mapsize - 1];
    }
  }
  if (DELETEFILEHANDLE(fp) != 0) {
    return retcode != 0 ? retcode : -3;
  }
  return retcode;
}

// A map file takes precedence over dna, and dna over protein.
int selectalphabet(Alphabet *alpha, const char *symbolmapfile, bool dna, bool protein)
{
  if (symbolmapfile != nullptr) {
    if (readsymbolmap(alpha, UNDEFSYMBOL, WILDCARD, symbolmapfile) != 0) {
      return -1;
    }
    return 0;
  }
  if (dna) {
    assigndnaalphabet(alpha);
    return 0;
  }
  if (protein) {
    assignproteinalphabet(alpha);
    return 0;
  }
  NOTSUPPOSED;
}

// Codes 0 .. 3 are a, c, g, t in either case, with u sharing the code of t. Every wildcard maps to
// WILDCARD and is shown as n, which is also code 4, giving mapsize 5.
void assigndnaalphabet(Alphabet *alpha)
{
  static const char domain[] = "aAcCgGtTuUnsywrkvbdhmNSYWRKVBDHM";
  static const char wildcards[] = "nsywrkvbdhmNSYWRKVBDHM";
  clearalphabet(alpha, UNDEFSYMBOL);
  std::memcpy(alpha->characters, "acgtn", 5);
  alpha->characters[WILDCARD] = 'n';
  alpha->domainsize = sizeof(domain) - 1;
  std::memcpy(alpha->mapdomain, domain, alpha->domainsize);
  alpha->mapsize = 5;
  alpha->mappedwildcards = sizeof(wildcards) - 1;
  const char *bases[4] = {"aA", "cC", "gG", "tTuU"};
  for (Uint code = 0; code < 4; code++) {
    for (const char *c = bases[code]; *c != '\0'; c++) {
      alpha->symbolmap[(Uchar)*c] = code;
    }
  }
  for (const char *c = wildcards; *c != '\0'; c++) {
    alpha->symbolmap[(Uchar)*c] = WILDCARD;
  }
}

// The twenty letters get codes 0 .. 19. Code 20 and WILDCARD are shown as X, and all eight
// wildcards map to WILDCARD.
void assignproteinalphabet(Alphabet *alpha)
{
  static const char wildcards[] = "XUBZJO*-";
  clearalphabet(alpha, UNDEFSYMBOL);
  std::memcpy(alpha->characters, proteinletters, 20);
  alpha->characters[20] = 'X';
  alpha->characters[WILDCARD] = 'X';
  std::memcpy(alpha->mapdomain, proteinletters, 20);
  std::memcpy(alpha->mapdomain + 20, wildcards, 8);
  alpha->domainsize = 28;
  alpha->mapsize = 21;
  alpha->mappedwildcards = 8;
  for (Uint code = 0; code < 20; code++) {
    alpha->symbolmap[(Uchar)proteinletters[code]] = code;
  }
  for (const char *c = wildcards; *c != '\0'; c++) {
    alpha->symbolmap[(Uchar)*c] = WILDCARD;
  }
}

// Occurring bytes get codes in increasing byte order, and absent bytes map to SEPARATOR. Example:
// the text ba maps a to 0 and b to 1.
void alphabetoftext(Alphabet *alpha, const Uchar *text, Uint length, Uint undefcode)
{
  bool occurs[256] = {false};
  for (Uint i = 0; i < length; i++) {
    occurs[text[i]] = true;
  }
  clearalphabet(alpha, undefcode);
  Uint code = 0;
  for (Uint b = 0; b < 256; b++) {
    if (occurs[b]) {
      alpha->symbolmap[b] = code;
      alpha->characters[code] = (Uchar)b;
      alpha->mapdomain[code] = (Uchar)b;
      code++;
    } else {
      alpha->symbolmap[b] = SEPARATOR;
    }
  }
  alpha->mapsize = alpha->domainsize = code;
}

// Reads the .al2 file of an index into alpha; 0, 1 when it does not exist, or negative.
static int readal2file(Alphabet *alpha, const char *al2name)
{
  // A return of 1 means there is no .al2 to read.
  if (!fileexists(al2name)) {
    return 1;
  }
  FILE *fp = CREATEFILEHANDLE(al2name, "rb");
  if (fp == nullptr) {
    return 1;
  }
  // Reading 258 bytes, one more than the largest valid file, lets an overlong file fail the size
  // check.
  Uchar content[258];
  const Uint bytes = (Uint)std::fread(content, 1, sizeof content, fp);
  int retcode = 0;
  if (bytes == 0) {
    ERRORMSG("alphabet file \"%s\" is empty", messagename(al2name).text);
    retcode = -2;
  } else {
    // A count byte of 0 stands for 256 codes. Example: a first byte of 4 expects 5 bytes in all.
    const Uint mapsize = content[0] == 0 ? 256 : content[0];
    if (bytes != mapsize + 1) {
      ERRORMSG("alphabet file \"%s\" has %lu bytes, expected %lu", messagename(al2name).text,
               bytes, mapsize + 1);
      retcode = -2;
    } else {
      clearalphabet(alpha, UNDEFSYMBOL);
      bool seen[256] = {false};
      for (Uint i = 0; i < mapsize; i++) {
        const Uchar b = content[i + 1];
        if (seen[b]) {
          ERRORMSG("alphabet file \"%s\" names byte %lu twice", messagename(al2name).text,
                   (Uint)b);
          retcode = -2;
          break;
        }
        seen[b] = true;
        alpha->symbolmap[b] = i;
        alpha->characters[i] = b;
        alpha->mapdomain[i] = b;
      }
      alpha->mapsize = alpha->domainsize = mapsize;
    }
  }
  if (DELETEFILEHANDLE(fp) != 0 && retcode == 0) {
    retcode = -1;
  }
  return retcode;
}

// The .al1 map is tried first. *alphafromal1 is 1 only when it was read.
int readindexalphabet(Uchar *alphafromal1, Alphabet *alpha, const char *indexname)
{
  const std::string base(indexname);
  const std::string al1name = base + ".al1";
  const int al1code = readsymbolmap(alpha, UNDEFSYMBOL, WILDCARD, al1name.c_str());
  if (al1code == 0) {
    *alphafromal1 = 1;
    return 0;
  }
  const std::string al2name = base + ".al2";
  const int retcode = readal2file(alpha, al2name.c_str());
  if (retcode < 0) {
    return retcode;
  }
  // With no .al2 and no .al1 file, the index gets an empty alphabet.
  if (retcode == 1) {
    // A broken .al1 without an .al2 beside it is refused with its message rather than read
    // as an index without alphabet.
    if (al1code != -1) {
      return -2;
    }
    clearalphabet(alpha, UNDEFSYMBOL);
  }
  *alphafromal1 = 0;
  return 0;
}

static int reportillegalcharacter(const Alphabet *alpha, Uchar c)
{
  // strnlen is bounded by the array size, so characters need no terminating zero.
  const int len = (int)strnlen((const char *)alpha->characters, sizeof alpha->characters);
  ERRORMSG("illegal character %c: only ascii characters from %.*s allowed", c, len,
           (const char *)alpha->characters);
  return -1;
}

// It stops at the first byte whose code is undefsymbol. Each byte is read before its target is
// written, so target may equal source.
int transformstring(const Alphabet *alpha, Uchar *target, const Uchar *source, Uint length)
{
  if (length == 0) {
    ERRORMSG("empty file not allowed");
    return -1;
  }
  for (Uint i = 0; i < length; i++) {
    const Uint code = alpha->symbolmap[source[i]];
    if (code == alpha->undefsymbol) {
      return reportillegalcharacter(alpha, source[i]);
    }
    target[i] = (Uchar)code;
  }
  return 0;
}

int transformstringinplace(const Alphabet *alpha, Uchar *text, Uint length)
{
  return transformstring(alpha, text, text, length);
}

// The regular symbols are taken as the part of mapdomain before the wildcards. Their uppercase
// letters must be exactly the twenty protein letters, in any order.
bool isproteinalphabet(const Alphabet *alpha)
{
  if (alpha->domainsize < alpha->mappedwildcards) {
    return false;
  }
  std::string letters;
  const Uint regular = std::min(alpha->domainsize - alpha->mappedwildcards, (Uint)256);
  for (Uint i = 0; i < regular; i++) {
    const Uchar c = alpha->mapdomain[i];
    if (std::isalnum(c) && std::isupper(c)) {
      letters.push_back((char)c);
    }
  }
  std::string expected(proteinletters);
  if (letters.size() != expected.size()) {
    return false;
  }
  std::sort(letters.begin(), letters.end());
  std::sort(expected.begin(), expected.end());
  return letters == expected;
}

// Requires mapsize 5 and a non-protein alphabet. Each base, in lower or upper case, must map to
// its code 0 .. 3.
bool isdnaalphabet(const Alphabet *alpha)
{
  if (alpha->mapsize != 5 || isproteinalphabet(alpha)) {
    return false;
  }
  static const char bases[] = "acgt";
  for (Uint code = 0; code < 4; code++) {
    const Uchar lower = (Uchar)bases[code];
    const Uchar upper = (Uchar)std::toupper(lower);
    if (alpha->symbolmap[lower] != code && alpha->symbolmap[upper] != code) {
      return false;
    }
  }
  return true;
}

Uchar characterofcode(const Alphabet *alpha, Uint code)
{
  // The last code is shown by the wildcard character.
  if (alpha->mapsize > 0 && code == alpha->mapsize - 1) {
    return alpha->characters[WILDCARD];
  }
  return alpha->characters[code & 0xFF];
}

static void appendshown(std::string &line, Uchar c)
{
  // Visible ASCII is shown as is, and other bytes as a backslash followed by the decimal value.
  if (c >= '!' && c <= '~') {
    line.push_back((char)c);
  } else {
    char number[8];
    std::snprintf(number, sizeof number, "\\%u", (unsigned)c);
    line += number;
  }
}

void showalphabetmapping(const Alphabet *alpha, Showverbose printer)
{
  if (printer == nullptr) {
    return;
  }
  std::string line = "alphabet \"";
  for (Uint i = 0; i < alpha->domainsize && i < 256; i++) {
    appendshown(line, alpha->mapdomain[i]);
  }
  line += "\" (size " + std::to_string(alpha->domainsize) + ") mapped to \"";
  for (Uint code = 0; code < alpha->mapsize; code++) {
    appendshown(line, characterofcode(alpha, code));
  }
  line += "\" (size " + std::to_string(alpha->mapsize) + ")";
  // The line is cut to 4095 characters before printing.
  if (line.size() > 4095) {
    line.resize(4095);
  }
  printer(line.c_str());
}

void showalphabet(const Alphabet *alpha)
{
  const int domainsize = (int)std::min(alpha->domainsize, (Uint)256);
  std::printf("# domainsize=%lu\n", alpha->domainsize);
  std::printf("# mapsize=%lu\n", alpha->mapsize);
  std::printf("# mappedwildcards=%lu\n", alpha->mappedwildcards);
  std::printf("# mapdomain=%*.*s\n", domainsize, domainsize, (const char *)alpha->mapdomain);
  std::printf("# characters=");
  for (Uint code = 0; code < alpha->mapsize; code++) {
    const Uchar c = characterofcode(alpha, code);
    if (c >= '!' && c <= '~') {
      std::printf("%c", c);
    } else {
      std::printf("\\%lu", (Uint)c);
    }
  }
  std::printf("\n");
  for (Uint b = 0; b < 256; b++) {
    if (alpha->symbolmap[b] != alpha->undefsymbol) {
      if (b >= 33 && b <= 126) {
        std::printf("# %c", (int)b);
      } else {
        std::printf("# %lu", b);
      }
      std::printf("->%lu\n", alpha->symbolmap[b]);
    }
  }
}

void copyalphabet(Alphabet *target, const Alphabet *source)
{
  *target = *source;
}

// table[i] is i * base^(q-1), the smallest code of a q-gram starting with symbol i. Example: base
// 4 and q 3 give m 16 and the table 0, 16, 32, 48.
void firstcodemultiples(Uint *table, Uint base, Uint q)
{
  table[0] = 0;
  if (base > 1) {
    const Uint m = (Uint)std::pow((double)base, (double)q - 1.0);
    for (Uint i = 1; i < base; i++) {
      table[i] = i * m;
    }
  }
}
