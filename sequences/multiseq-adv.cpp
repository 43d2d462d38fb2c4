// Building a multiple-sequence store from Fasta text, the input characters of Fasta text, the
// concatenation of several input files, and the printing of symbols, descriptions and lengths.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "multiseq.h"
#include "seqinput.h"

static constexpr Uint SEPARATORSTEP = 128;
static constexpr Uint SDSTABSTEP = 128;
static constexpr Uint DESCRIPTIONSTEP = 4096;

// The new size of a growing array that needs room for needed entries: whole steps, and at least
// half the current size more, so that n appends copy O(n) entries in all (a store of millions
// of sequences would otherwise copy its arrays once per step).
static Uint grownsize(Uint allocated, Uint needed, Uint step)
{
  Uint size = allocated + (allocated / 2 > step ? allocated / 2 : step);
  if (size < needed) {
    size = needed;
  }
  return (size + step - 1) / step * step;
}

static void appendseparator(Multiseq *multiseq, Uint position)
{
  if (multiseq->nextfreeseparatorpos >= multiseq->allocatedseparatorpos) {
    multiseq->allocatedseparatorpos = grownsize(
        multiseq->allocatedseparatorpos, multiseq->nextfreeseparatorpos + 1, SEPARATORSTEP);
    multiseq->separatorpos =
        ALLOCSPACE(multiseq->separatorpos, Uint, multiseq->allocatedseparatorpos);
  }
  multiseq->separatorpos[multiseq->nextfreeseparatorpos++] = position;
}

static void setsdstab(Multiseq *multiseq, Uint seqnum, Uint offset)
{
  if (seqnum >= multiseq->allocatedsdstab) {
    multiseq->allocatedsdstab = grownsize(multiseq->allocatedsdstab, seqnum + 1, SDSTABSTEP);
    multiseq->sdstab = ALLOCSPACE(multiseq->sdstab, Uint, multiseq->allocatedsdstab);
  }
  multiseq->sdstab[seqnum] = offset;
}

static void appenddescription(Multiseq *multiseq, const Uchar *bytes, Uint count)
{
  // An empty header line adds nothing, and the table may not exist yet (memcpy needs a valid
  // target even for no bytes).
  if (count == 0) {
    return;
  }
  if (multiseq->descriptionlength + count > multiseq->allocateddescriptions) {
    multiseq->allocateddescriptions = grownsize(
        multiseq->allocateddescriptions, multiseq->descriptionlength + count, DESCRIPTIONSTEP);
    multiseq->descriptions =
        ALLOCSPACE(multiseq->descriptions, Uchar, multiseq->allocateddescriptions);
  }
  std::memcpy(multiseq->descriptions + multiseq->descriptionlength, bytes, count);
  multiseq->descriptionlength += count;
}

static const char *nameoffile(const Multiseq *multiseq, Uint filenum)
{
  const char *name = multiseq->fileinfo[filenum].filename;
  return name == nullptr ? "" : name;
}

// What a message on a byte of a file adds when the file looks compressed.
static const char *compressednote(const Fileinfo &file)
{
  switch (file.compressed) {
    case Compressedlook::gzip:
      return file.filename != nullptr && isgzipfilename(file.filename)
                 ? ": the file looks compressed (gzip) twice"
                 : ": the file looks compressed (gzip) but its name does not end in .gz";
    case Compressedlook::bzip2:
      return ": the file looks compressed (bzip2), which is not read: decompress it first";
    case Compressedlook::none:
      break;
  }
  return "";
}

// Refuses byte c at line (of the Fasta text) of file filenum, giving the line in the file.
static int illegalcharacter(const Multiseq *multiseq, Uint filenum, Uchar c, Uint line)
{
  const Fileinfo &file = multiseq->fileinfo[filenum];
  ERRORMSG("Illegal character %s in file \"%s\" line %lu%s", bytename(c).text,
           messagename(nameoffile(multiseq, filenum)).text, (Uint)((Sint)line + file.lineoffset),
           compressednote(file));
  return -1;
}

// The first empty sequence of a store of one or more sequences: inner ones first, then the
// first, then the last; -1 when none is empty.
static Sint firstemptysequence(const Multiseq *multiseq)
{
  const Uint *sep = multiseq->separatorpos;
  const Uint n = multiseq->numofsequences;
  if (n == 1) {
    return multiseq->totallength == 0 ? 0 : -1;
  }
  for (Uint k = 1; k + 1 < n; k++) {
    if (sep[k] == sep[k - 1] + 1) {
      return (Sint)k;
    }
  }
  if (sep[0] == 0) {
    return 0;
  }
  if (sep[n - 2] == multiseq->totallength - 1) {
    return (Sint)(n - 1);
  }
  return -1;
}

// Refuses the empty sequence seqnum, naming the file that holds it (firstsequence[f]: the
// number of the first sequence of file f, for the files 0..lastfile) and its number there.
static int emptysequencefailure(const Multiseq *multiseq, bool allqueryfiles,
                                const Uint *firstsequence, Uint lastfile, Uint seqnum)
{
  Uint filenum = lastfile;
  while (filenum > 0 && firstsequence[filenum] > seqnum) {
    filenum--;
  }
  const Uint queryfiles = multiseq->numofqueryfiles;
  const bool queryfile =
      allqueryfiles || (queryfiles > 0 && filenum + queryfiles >= multiseq->numoffiles);
  ERRORMSG("sequence %lu of %s \"%s\" is empty", seqnum - firstsequence[filenum],
           queryfile ? "query file" : "file", messagename(nameoffile(multiseq, filenum)).text);
  return -3;
}

int makemultiseqfromtext(const Alphabet *alpha, bool keepdescriptions, Multiseq *multiseq,
                         Uchar *text, Uint length, bool allqueryfiles)
{
  multiseq->sequence = text;
  multiseq->numofsequences = 0;
  multiseq->nextfreeseparatorpos = 0;
  multiseq->descriptionlength = 0;
  // What each byte is outside a header; '>' and white space take precedence over the map.
  enum : Uchar { SYMBOLBYTE, SPACEBYTE, NEWLINEBYTE, HEADERBYTE, UNDEFINEDBYTE };
  Uchar kind[256], codeof[256];
  for (Uint b = 0; b < 256; b++) {
    codeof[b] = (Uchar)alpha->symbolmap[b];
    if (b == '\n') {
      kind[b] = NEWLINEBYTE;
    } else if (b == '>') {
      kind[b] = HEADERBYTE;
    } else if (std::isspace((int)b)) {
      kind[b] = SPACEBYTE;
    } else {
      kind[b] = alpha->symbolmap[b] == alpha->undefsymbol ? UNDEFINEDBYTE : SYMBOLBYTE;
    }
  }
  Uint w = 0, r = 0, line = 1, filenum = 0, specialcharacters = 0, specialranges = 0;
  bool lastspecial = false;
  Uint firstsequence[MAXNUMOFFILES];  // number of the first sequence of each file read so far
  firstsequence[0] = 0;
  // Before the first header: an undefined byte is refused where it stands; a text without any
  // header has no sequences; a symbol followed by a header would belong to no sequence and is
  // refused.
  Uint firstsymbol = length, firstsymbolline = 0;
  while (r < length && kind[text[r]] != HEADERBYTE) {
    const Uchar c = text[r];
    if (kind[c] == UNDEFINEDBYTE) {
      return illegalcharacter(multiseq, filenum, c, line);
    }
    if (kind[c] == SYMBOLBYTE && firstsymbol == length) {
      firstsymbol = r;
      firstsymbolline = line;
    }
    line += kind[c] == NEWLINEBYTE ? 1 : 0;
    r++;
  }
  if (r < length && firstsymbol < length) {
    return illegalcharacter(multiseq, filenum, text[firstsymbol], firstsymbolline);
  }
  while (r < length) {
    const Uchar c = text[r];
    switch (kind[c]) {
      case SYMBOLBYTE: {
        const Uchar code = codeof[c];
        if (code < WILDCARD) {
          lastspecial = false;
        } else {
          specialcharacters++;
          specialranges += lastspecial ? 0 : 1;
          lastspecial = true;
        }
        text[w++] = code;
        r++;
        break;
      }
      case NEWLINEBYTE:
        line++;
        r++;
        break;
      case SPACEBYTE:
        r++;
        break;
      case UNDEFINEDBYTE:
        return illegalcharacter(multiseq, filenum, c, line);
      default: {  // HEADERBYTE
        if (r > 0 && text[r - 1] != '\n') {
          return illegalcharacter(multiseq, filenum, c, line);
        }
        if (keepdescriptions) {
          setsdstab(multiseq, multiseq->numofsequences, multiseq->descriptionlength);
        }
        if (multiseq->numofsequences > 0) {
          if (filenum + 1 < multiseq->numoffiles && r == multiseq->fileseparator[filenum]) {
            multiseq->fileseparator[filenum] = w;
            line = 1;
            filenum++;
            firstsequence[filenum] = multiseq->numofsequences;
          }
          appendseparator(multiseq, w);
          specialcharacters++;
          specialranges += lastspecial ? 0 : 1;
          text[w++] = (Uchar)SEPARATOR;
          lastspecial = true;
        }
        multiseq->numofsequences++;
        // The header line up to and with its newline is the description; a line ending in
        // CR LF ends in a newline alone there.
        const Uchar *newline =
            static_cast<const Uchar *>(std::memchr(text + r + 1, '\n', length - r - 1));
        const Uint end = newline == nullptr ? length : (Uint)(newline - text) + 1;
        if (keepdescriptions) {
          if (newline != nullptr && end - 2 > r && text[end - 2] == '\r') {
            appenddescription(multiseq, text + r + 1, end - r - 3);
            appenddescription(multiseq, newline, 1);
          } else {
            appenddescription(multiseq, text + r + 1, end - r - 1);
          }
        }
        line += newline == nullptr ? 0 : 1;
        r = end;
        break;
      }
    }
  }
  multiseq->specialcharacters = specialcharacters;
  multiseq->specialranges = specialranges;
  if (keepdescriptions) {
    setsdstab(multiseq, multiseq->numofsequences, multiseq->descriptionlength);
  }
  if (multiseq->numofsequences == 0) {
    ERRORMSG("no sequences in multiple fasta file");
    return -2;
  }
  multiseq->totallength = w;
  Uint prefix = 0;
  while (prefix < w && ISSPECIAL(text[prefix])) {
    prefix++;
  }
  Uint suffix = 0;
  while (suffix < w && ISSPECIAL(text[w - 1 - suffix])) {
    suffix++;
  }
  multiseq->lengthofspecialprefix = prefix;
  multiseq->lengthofspecialsuffix = suffix;
  const Sint empty = firstemptysequence(multiseq);
  if (empty >= 0) {
    return emptysequencefailure(multiseq, allqueryfiles, firstsequence, filenum, (Uint)empty);
  }
  if (multiseq->numofqueryfiles > 0) {
    if (multiseq->numofqueryfiles >= multiseq->numoffiles) {
      NOTSUPPOSED;
    }
    const Uint e = multiseq->fileseparator[multiseq->numoffiles - multiseq->numofqueryfiles - 1];
    const Sint firstquery = e + 1 < w ? getseqnum(multiseq, e + 1) : -1;
    if (firstquery < 0) {
      ERRORMSG("cannot locate the query sequences after position %lu", e);
      return -2;
    }
    multiseq->querylength = w - e - 1;
    multiseq->numofquerysequences = multiseq->numofsequences - (Uint)firstquery;
  }
  return 0;
}

Uint extractoriginalsequence(Uchar *target, const Uchar *text, Uint length)
{
  Uint w = 0;
  bool inheader = false;
  for (Uint r = 0; r < length; r++) {
    const Uchar c = text[r];
    if (inheader) {
      if (c == '\n') {
        inheader = false;
      }
    } else if (c == '>') {
      if (r > 0) {
        target[w++] = (Uchar)SEPARATOR;
      }
      inheader = true;
    } else if (!std::isspace(c)) {
      target[w++] = c;
    }
  }
  return w;
}

// The name written into the header line of a file without one: without ".gz".
static Uint headernamelength(const char *name)
{
  const Uint len = (Uint)std::strlen(name);
  return isgzipfilename(name) ? len - 3 : len;
}

// Writes the header line of a file without one ('>', its name, a newline) at target; returns
// the bytes written.
static Uint writeheaderline(Uchar *target, const char *name)
{
  const Uint namelength = headernamelength(name);
  target[0] = '>';
  std::memcpy(target + 1, name, (size_t)namelength);
  target[namelength + 1] = '\n';
  return namelength + 2;
}

static Uint firstnonspace(const Uchar *data, Uint length)
{
  Uint i = 0;
  while (i < length && std::isspace(data[i])) {
    i++;
  }
  return i;
}

// Recognises the text of one input file: the length of its Fasta form, rewritten in place,
// for Fasta, GenBank or EMBL; 0 for sequence text without a header, left as it is; -1 with the
// message of a broken GenBank or EMBL entry; -2 for a text that starts as GenBank or EMBL and is
// neither (it may be rewritten in part, so it is not taken as headerless text). Notes in file
// how the lines of the Fasta text lie in the file and whether the text looks compressed: the
// Fasta text starts after the leading white space (a file without a header at a header line of
// its own), and keeps the line breaks of the file from there.
static Sint recognisefile(Fileinfo *file, Uchar *text, Uint length)
{
  const bool headerless = isheaderlesstext(text, length);
  const Uint start = firstnonspace(text, length);
  Sint lineoffset = headerless ? -1 : 0;
  for (Uint i = 0; i < start; i++) {
    lineoffset += text[i] == '\n' ? 1 : 0;
  }
  file->lineoffset = lineoffset;
  file->compressed = compressedlook(text + start, length - start);
  if (headerless) {
    return 0;
  }
  const Sint fastalength = parsemultiformat(text, length);
  if (fastalength == 0) {
    ERRORMSG("input file \"%s\" is not in Fasta, GENBANK or EMBL format",
             messagename(file->filename).text);
    return -2;
  }
  return fastalength < 0 ? -1 : fastalength;
}

// One input file as read for concatenation: a gzip block or a copy-on-write mapping, whose
// text is recognised on its own as for a single input file (GenBank and EMBL are rewritten in
// place as Fasta), so that any mix of formats concatenates to Fasta.
struct Inputfile {
  Uchar *data;
  Uint length;
  bool gzipped;
  Uint textstart;   // the text to copy: data[textstart .. textstart+textlength-1]
  Uint textlength;
  bool hasheader;   // the text is Fasta; otherwise it gets a header line with the file's name
};

static void releaseinputfile(Inputfile *input)
{
  if (input->gzipped) {
    FREESPACE(input->data);
  } else if (input->data != nullptr) {
    (void)DELETEMEMORYMAP(input->data);
    input->data = nullptr;
  }
}

// Reads the file and recognises its format (recognisefile notes its lines in file). 0, or -1
// with the reader's or the format's message (nothing is left held).
static int readinputfile(Inputfile *input, Fileinfo *file)
{
  const char *name = file->filename;
  input->gzipped = isgzipfilename(name);
  if (input->gzipped) {
    input->data = readgzipfile(name, &input->length);
  } else {
    input->data = static_cast<Uchar *>(CREATEMEMORYMAP(name, true, &input->length));
  }
  if (input->data == nullptr) {
    return -1;
  }
  const Sint fastalength = recognisefile(file, input->data, input->length);
  if (fastalength < 0) {
    releaseinputfile(input);
    return -1;
  }
  input->hasheader = fastalength > 0;
  input->textstart = input->hasheader ? 0 : firstnonspace(input->data, input->length);
  input->textlength = input->hasheader ? (Uint)fastalength : input->length - input->textstart;
  return 0;
}

// Whether the text of a file is followed by a newline in the concatenation: always after a
// headerless file, and after a Fasta text without a final newline, so that it does not run
// into the next file's header.
static bool addsnewline(const Inputfile *input)
{
  return !input->hasheader || input->data[input->textstart + input->textlength - 1] != '\n';
}

// Bytes that a file contributes to the concatenated text.
static Uint contributedlength(const Inputfile *input, const char *name)
{
  Uint total = input->textlength;
  if (!input->hasheader) {
    total += headernamelength(name) + 2;
  }
  return total + (addsnewline(input) ? 1 : 0);
}

Uchar *concatmanyfiles(Showverbose printer, Uint numoffiles, Fileinfo *fileinfo,
                       Uint *fileseparator, Uint *length)
{
  if (numoffiles < 2) {
    ERRORMSG("concatmanyfiles wants to read at least two files");
    return nullptr;
  }
  if (numoffiles > MAXNUMOFFILES) {
    ERRORMSG("too many input files: at most %lu are allowed", MAXNUMOFFILES);
    return nullptr;
  }
  Uint total = 0;
  for (Uint i = 0; i < numoffiles; i++) {
    Inputfile input;
    if (readinputfile(&input, &fileinfo[i]) != 0) {
      return nullptr;
    }
    fileinfo[i].filelength = input.length;
    total += contributedlength(&input, fileinfo[i].filename);
    releaseinputfile(&input);
  }
  Uchar *buffer = ALLOCSPACE(nullptr, Uchar, total);
  Uint w = 0;
  for (Uint i = 0; i < numoffiles; i++) {
    const char *name = fileinfo[i].filename;
    Inputfile input;
    if (readinputfile(&input, &fileinfo[i]) != 0) {
      FREESPACE(buffer);
      return nullptr;
    }
    if (input.length != fileinfo[i].filelength ||
        w + contributedlength(&input, name) > total) {
      ERRORMSG("file \"%s\" changed while it was read", messagename(name).text);
      releaseinputfile(&input);
      FREESPACE(buffer);
      return nullptr;
    }
    if (i > 0) {
      fileseparator[i - 1] = w;
    }
    if (!input.hasheader) {
      w += writeheaderline(buffer + w, name);
    }
    if (printer != nullptr) {
      const std::string line = std::string("reading file \"") + name + "\"";
      printer(line.c_str());
    }
    std::memcpy(buffer + w, input.data + input.textstart, input.textlength);
    w += input.textlength;
    if (addsnewline(&input)) {
      buffer[w++] = '\n';
    }
    releaseinputfile(&input);
  }
  *length = w;
  return buffer;
}

Sint fastaofsinglefile(Fileinfo *file, Uchar **text, Uint length)
{
  const char *name = file->filename;
  const Sint fastalength = recognisefile(file, *text, length);
  if (fastalength != 0) {
    return fastalength;
  }
  const Uint start = firstnonspace(*text, length);
  Uchar *fasta = ALLOCSPACE(nullptr, Uchar, headernamelength(name) + 2 + (length - start) + 1);
  Uint w = writeheaderline(fasta, name);
  std::memcpy(fasta + w, *text + start, length - start);
  w += length - start;
  fasta[w++] = '\n';
  releasebuffer(*text);
  *text = fasta;
  return (Sint)w;
}

int showsymbolsequence(FILE *fp, Uint mapsize, const Alphabet *alpha, Uint undefcode,
                       Uint width, const Uchar *codes, Uint length)
{
  if (length == 0) {
    ERRORMSG("cannot format empty sequence");
    return -1;
  }
  if (width == 0) {
    width = length;
  }
  for (Uint i = 0; i < length; i++) {
    Uchar c = codes[i];
    if (alpha != nullptr) {
      c = (Uint)codes[i] + 1 < mapsize ? alpha->characters[codes[i]] : alpha->characters[WILDCARD];
      if (c == undefcode) {
        ERRORMSG("undefined symbol %ld", (Sint)codes[i]);
        return -1;
      }
    }
    std::putc(c, fp);
    if ((i + 1) % width == 0 || i + 1 == length) {
      std::putc('\n', fp);
    }
  }
  if (checkwrittenstream(fp) != 0) {
    return -2;
  }
  return 0;
}

void writedescription(const Showdescinfo *descinfo, const Multiseq *multiseq, Uint seqnum,
                      void (*put)(void *, Uchar), void *data)
{
  if (descinfo == nullptr || !descinfo->defined) {
    std::fprintf(stderr, "programming error: format specification for description is undefined\n");
    std::exit(EXIT_FAILURE);
  }
  if (multiseq->sdstab == nullptr || seqnum >= multiseq->numofsequences) {
    return;
  }
  const Uchar *desc = multiseq->descriptions + multiseq->sdstab[seqnum];
  Uint len = multiseq->sdstab[seqnum + 1] - multiseq->sdstab[seqnum];
  if (len > 0 && desc[len - 1] == '\n') {
    len--;
  }
  Uint end = len;
  // Compared as a difference: a very large maximal length must not wrap around.
  if (descinfo->maxlength > 0 && descinfo->skipprefix < end &&
      descinfo->maxlength < end - descinfo->skipprefix) {
    end = descinfo->skipprefix + descinfo->maxlength;
  }
  for (Uint i = descinfo->skipprefix; i < end; i++) {
    const Uchar c = desc[i];
    if (std::isspace(c)) {
      if (descinfo->untilfirstblank) {
        break;
      }
      put(data, descinfo->replaceblanks ? '_' : c);
    } else {
      put(data, c);
    }
  }
}

void showdescription(FILE *fp, const Showdescinfo *descinfo, const Multiseq *multiseq,
                     Uint seqnum)
{
  writedescription(descinfo, multiseq, seqnum,
                   [](void *stream, Uchar c) { std::putc(c, static_cast<FILE *>(stream)); }, fp);
}

int showsequencelengths(const Multiseq *multiseq)
{
  for (Uint k = 0; k < multiseq->numofsequences; k++) {
    Uint first, last;
    if (getsequencerange(&first, &last, multiseq, k) != 0) {
      return -1;
    }
    char prefix[64];
    const bool withdesc = multiseq->sdstab != nullptr;
    const int n = std::snprintf(prefix, sizeof prefix, withdesc ? "%lu %lu " : "%lu %lu\n", k,
                                last + 1 - first);
    if (WRITETOFILEHANDLE(prefix, 1, (Uint)n, stdout) != 0) {
      return -3;
    }
    if (withdesc) {
      const Uint start = multiseq->sdstab[k];
      const Uint desclen = multiseq->sdstab[k + 1] - start;
      if (desclen > 0 &&
          WRITETOFILEHANDLE(multiseq->descriptions + start, 1, desclen, stdout) != 0) {
        return -3;
      }
    }
  }
  return 0;
}

void getsequencelengthstats(const Multiseq *multiseq, Sequencelengthstats *stats)
{
  stats->minlength = 0;
  stats->maxlength = 0;
  stats->averagelength = 0.0;
  Uint sum = 0;
  for (Uint k = 0; k < multiseq->numofsequences; k++) {
    Uint first, last;
    if (getsequencerange(&first, &last, multiseq, k) != 0) {
      return;
    }
    const Uint len = last + 1 - first;
    if (k == 0 || len < stats->minlength) {
      stats->minlength = len;
    }
    if (len > stats->maxlength) {
      stats->maxlength = len;
    }
    sum += len;
  }
  if (multiseq->numofsequences > 0) {
    stats->averagelength = (double)sum / (double)multiseq->numofsequences;
  }
}
