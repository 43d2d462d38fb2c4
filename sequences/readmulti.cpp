// Reading the query files of the matcher into a store, reading them again as input characters,
// and the reverse complements of code ranges, character ranges and a whole store.
#include <cstring>
#include <string>

#include "seqinput.h"

// Reads one sequence file whole: a gzip file into accounted memory, any other file as a
// copy-on-write mapping (its text is rewritten in place). NULL with the reader's message.
static Uchar *readsinglefile(const char *name, Uint *length, Showverbose printer,
                             const char *again)
{
  const bool gzipped = isgzipfilename(name);
  Uchar *text = gzipped ? readgzipfile(name, length)
                        : static_cast<Uchar *>(CREATEMEMORYMAP(name, true, length));
  if (text != nullptr && printer != nullptr) {
    const std::string line = std::string("reading") + (gzipped ? " gzipped " : " ") + "file \"" +
                             name + "\"" + again;
    printer(line.c_str());
  }
  return text;
}

static int checkfiles(const Fileinfo *fileinfo, Uint numoffiles)
{
  if (numoffiles == 0 || numoffiles > MAXNUMOFFILES) {
    ERRORMSG("number of input files must be in the range [1,%lu], not %lu", MAXNUMOFFILES,
             numoffiles);
    return -1;
  }
  for (Uint i = 0; i < numoffiles; i++) {
    if (fileinfo[i].filename == nullptr) {
      ERRORMSG("no name for input file %lu", i);
      return -1;
    }
  }
  return 0;
}

int readmultiplefiles(bool keepdescriptions, bool sixframe, const char *dnamapfile,
                      const Alphabet *alpha, Uint numoffiles, Multiseq *multiseq,
                      Showverbose printer)
{
  if (checkfiles(multiseq->fileinfo, numoffiles) != 0) {
    return -1;
  }
  Uint length = 0;
  Uchar *text;
  if (numoffiles == 1) {
    text = readsinglefile(multiseq->fileinfo[0].filename, &length, printer, "");
    if (text != nullptr) {
      multiseq->fileinfo[0].filelength = length;
      multiseq->fileseparator[0] = 0;
    }
  } else {
    text = concatmanyfiles(printer, numoffiles, multiseq->fileinfo, multiseq->fileseparator,
                           &length);
  }
  if (text == nullptr) {
    return -1;
  }
  multiseq->sequence = text;  // the store owns the text from here on
  // Several files are concatenated to Fasta text; a single file is made Fasta text here.
  Sint fastalength = (Sint)length;
  if (numoffiles == 1) {
    fastalength = fastaofsinglefile(&multiseq->fileinfo[0], &text, length);
    multiseq->sequence = text;
    if (fastalength < 0) {
      return -2;
    }
  }
  Alphabet dnaalpha;
  if (sixframe) {
    if (!isproteinalphabet(alpha)) {
      ERRORMSG("sixframe translation of query requires protein sequence index");
      return -3;
    }
    if (dnamapfile != nullptr) {
      if (readsymbolmap(&dnaalpha, UNDEFSYMBOL, WILDCARD, dnamapfile) != 0) {
        return -3;
      }
      if (!isdnaalphabet(&dnaalpha)) {
        ERRORMSG("symbol map file \"%s\" is not an alphabet mapping for DNA",
                 messagename(dnamapfile).text);
        return -4;
      }
    } else {
      assigndnaalphabet(&dnaalpha);
    }
    alpha = &dnaalpha;
  }
  if (alpha->mapsize == 0) {
    ERRORMSG("need an alphabet for transforming fasta file");
    return -3;
  }
  // Without a database part in the store, its files are the matcher's query files.
  if (makemultiseqfromtext(alpha, keepdescriptions, multiseq, text, (Uint)fastalength,
                           multiseq->numofqueryfiles == 0) != 0) {
    return -4;
  }
  return 0;
}

int rereadmultiplefiles(const Fileinfo *fileinfo, Uint numoffiles, Uchar **buffer,
                        Uint *length, Showverbose printer)
{
  if (checkfiles(fileinfo, numoffiles) != 0) {
    return -1;
  }
  Uint textlength = 0;
  Uchar *text;
  if (numoffiles == 1) {
    text = readsinglefile(fileinfo[0].filename, &textlength, printer, " again");
  } else {
    // The lengths and separators of this second reading are not recorded.
    Fileinfo files[MAXNUMOFFILES];
    Uint separators[MAXNUMOFFILES];
    std::memcpy(files, fileinfo, sizeof(Fileinfo) * numoffiles);
    text = concatmanyfiles(printer, numoffiles, files, separators, &textlength);
  }
  if (text == nullptr) {
    return -1;
  }
  Sint fastalength = (Sint)textlength;
  if (numoffiles == 1) {
    Fileinfo file = fileinfo[0];  // what the first reading noted is kept
    fastalength = fastaofsinglefile(&file, &text, textlength);
    if (fastalength < 0) {
      releasebuffer(text);
      return -2;
    }
  }
  *length = extractoriginalsequence(text, text, (Uint)fastalength);
  *buffer = text;
  return 0;
}

int reversecomplementcodes(Uchar *target, Uint length, const Uchar *source)
{
  for (Uint i = 0; i < length; i++) {
    const Uchar code = source[length - 1 - i];
    if (code < 4) {
      target[i] = (Uchar)(3 - code);
    } else if (code == WILDCARD) {
      target[i] = code;
    } else {
      ERRORMSG("reverse complement of %lu undefined", (Uint)code);
      return -1;
    }
  }
  return 0;
}

void reversecomplementchars(Uchar *target, Uint length, const Uchar *source)
{
  for (Uint i = 0; i < length; i++) {
    Uchar c = source[length - 1 - i];
    switch (c) {
      case 'A': c = 'T'; break;
      case 'T': c = 'A'; break;
      case 'C': c = 'G'; break;
      case 'G': c = 'C'; break;
      case 'a': c = 't'; break;
      case 't': c = 'a'; break;
      case 'c': c = 'g'; break;
      case 'g': c = 'c'; break;
      default: break;
    }
    target[i] = c;
  }
}

Uchar *reversecomplementmultiseq(const Multiseq *multiseq)
{
  Uchar *rc = ALLOCSPACE(nullptr, Uchar, multiseq->totallength > 0 ? multiseq->totallength : 1);
  for (Uint k = 0; k < multiseq->numofsequences; k++) {
    Uint first, last;
    if (getsequencerange(&first, &last, multiseq, k) != 0 ||
        reversecomplementcodes(rc + first, last + 1 - first, multiseq->sequence + first) != 0) {
      FREESPACE(rc);
      return nullptr;
    }
    if (k + 1 < multiseq->numofsequences) {
      rc[last + 1] = (Uchar)SEPARATOR;
    }
  }
  return rc;
}
