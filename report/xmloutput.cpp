// The XML document of a matcher run: prolog, global parameters, Match elements and the end.
#include "xmloutput.h"

#include <cstring>

#include "alphabet.h"
#include "multiseq.h"

namespace {

// The length of the valid UTF-8 sequence that starts text[0], or 0 when it is not one.
Uint utf8sequencelength(const Uchar *text, Uint length) {
  // Lead bytes 0xc0 and 0xc1 fall in no range because they could only start overlong two-byte
  // forms, and bytes above 0xf4 would exceed U+10FFFF.
  const Uchar lead = text[0];
  Uint expected;
  Uint minimum;
  if (lead >= 0xc2 && lead <= 0xdf) {
    expected = 2;
    minimum = 0x80;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    expected = 3;
    minimum = 0x800;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    expected = 4;
    minimum = 0x10000;
  } else {
    return 0;
  }
  if (expected > length) {
    return 0;
  }
  // The mask keeps the payload bits of the lead: 0x1f, 0x0f or 0x07 for 2, 3 or 4 bytes. For
  // example, 0xc3 0xa9 gives (0x03 << 6) | 0x29 = 0xe9, which is at least 0x80, so the length is
  // 2.
  Uint codepoint = lead & (0x7f >> expected);
  for (Uint i = 1; i < expected; i++) {
    if ((text[i] & 0xc0) != 0x80) {
      return 0;
    }
    codepoint = (codepoint << 6) | (text[i] & 0x3f);
  }
  // Rejects overlong encodings, values beyond U+10FFFF, UTF-16 surrogates, and the noncharacters
  // U+FFFE and U+FFFF.
  if (codepoint < minimum || codepoint > 0x10ffff || (codepoint >= 0xd800 && codepoint <= 0xdfff) ||
      codepoint == 0xfffe || codepoint == 0xffff) {
    return 0;
  }
  return expected;
}

// A single byte of 0x80 or above can never be a complete sequence here, so it is always written as
// a character reference.
void escapedcharacter(FILE *outfp, Uchar c) { xmlescapedtext(outfp, &c, 1); }

// One element on one line: blanks, the start tag, the value, the end tag.
void numberelement(FILE *outfp, int blanks, const char *name, Uint value) {
  // "%*s" with an empty string writes the given number of blanks as indentation.
  fprintf(outfp, "%*s<%s>%lu</%s>\n", blanks, "", name, value, name);
}

void textelement(FILE *outfp, int blanks, const char *name, const char *text) {
  fprintf(outfp, "%*s<%s>", blanks, "", name);
  xmlescapedtext(outfp, reinterpret_cast<const Uchar *>(text), strlen(text));
  fprintf(outfp, "</%s>\n", name);
}

// The description is streamed one character at a time through the escaping code, so description
// text cannot break the markup.
void descriptionelement(FILE *outfp, const char *name, const Showdescinfo *showdesc,
                        const Multiseq *multiseq, Uint seqnum) {
  fprintf(outfp, "%*s<%s>", 6, "", name);
  writedescription(showdesc, multiseq, seqnum,
                   [](void *stream, Uchar c) { escapedcharacter(static_cast<FILE *>(stream), c); },
                   outfp);
  fprintf(outfp, "</%s>\n", name);
}

// Sequences of the database part (or of all query sequences) and their total length without
// the last separator.
Uint numofownsequences(const Multiseq *multiseq) {
  // Query sequences held in the same index are excluded from the count.
  return multiseq->numofsequences - multiseq->numofquerysequences;
}
Uint ownlength(const Multiseq *multiseq) {
  // The query length is subtracted only when the index holds query files, and 1 is subtracted for
  // the final separator.
  const Uint querylength = multiseq->numofqueryfiles > 0 ? multiseq->querylength : 0;
  return multiseq->totallength - querylength - 1;
}

}  // namespace

void xmlescapedtext(FILE *outfp, const Uchar *text, Uint length) {
  for (Uint i = 0; i < length; i++) {
    const Uchar c = text[i];
    switch (c) {
      // Each special character is replaced by its entity and the loop moves on. Tab and newline
      // pass through unchanged.
      case '&': fputs("&amp;", outfp); continue;
      case '<': fputs("&lt;", outfp); continue;
      case '>': fputs("&gt;", outfp); continue;
      case '"': fputs("&quot;", outfp); continue;
      // A carriage return is written as a reference because an XML parser would otherwise
      // normalize it away as a line end.
      case '\r': fputs("&#xD;", outfp); continue;
      case '\t':
      case '\n': putc(c, outfp); continue;
      default: break;
    }
    if (c < 0x20) {
      // Other control bytes are not allowed in XML 1.0, so they are written as their Unicode
      // Control Pictures symbol. For example, byte 0x01 becomes &#x2401;.
      fprintf(outfp, "&#x%X;", 0x2400 + c);
    } else if (c < 0x80) {
      putc(c, outfp);
    } else {
      const Uint sequence = utf8sequencelength(text + i, length - i);
      if (sequence == 0) {
        // A byte that does not start a valid UTF-8 sequence is written as a reference to the code
        // point with the same value.
        fprintf(outfp, "&#x%X;", c);
      } else {
        fwrite(text + i, 1, sequence, outfp);
        // Skips the continuation bytes already written; the loop increment supplies the last step.
        i += sequence - 1;
      }
    }
  }
}

// Leaves Tolvexglobalparams open for xmlshowglobalparams. The last argument is taken as the index
// name. The query names are the arguments after the first "-q", up to the next option or up to,
// but excluding, the last argument.
void xmlshowheader(FILE *outfp, int argc, const char **argv) {
  fputs("<?xml version=\"1.0\"?>\n", outfp);
  fputs("<!DOCTYPE Tolvexoutput PUBLIC \"-//TOLVEX//TOLVEX Tolvexoutput/EN\" "
        "\"Tolvexoutput.dtd\">\n",
        outfp);
  fputs("<Tolvexoutput>\n", outfp);
  fprintf(outfp, "%*s<Tolvexglobalparams>\n", 2, "");
  textelement(outfp, 4, "Tolvexindex", argv[argc - 1]);
  for (int i = 1; i < argc - 1; i++) {
    if (strcmp(argv[i], "-q") == 0) {
      for (int j = i + 1; j < argc - 1 && argv[j][0] != '-'; j++) {
        textelement(outfp, 4, "Tolvexquery", argv[j]);
      }
      break;
    }
  }
}

void xmlshowglobalparams(FILE *outfp, const Alphabet *alpha, const Multiseq *database,
                         const Multiseq *query) {
  numberelement(outfp, 4, "Tolvexnumofdbseq", numofownsequences(database));
  numberelement(outfp, 4, "Tolvexdatabaselength", ownlength(database));
  if (query != nullptr) {
    numberelement(outfp, 4, "Tolvexnumofqueryseq", numofownsequences(query));
    numberelement(outfp, 4, "Tolvexquerylength", ownlength(query));
  }
  fprintf(outfp, "%*s<Tolvexalphabet>\n", 4, "");
  numberelement(outfp, 6, "Tolvexalphabetdomainsize", alpha->domainsize);
  numberelement(outfp, 6, "Tolvexalphabetmapsize", alpha->mapsize);
  numberelement(outfp, 6, "Tolvexalphabetmappedwildcards", alpha->mappedwildcards);
  numberelement(outfp, 6, "Tolvexalphabetundefsymbol", alpha->undefsymbol);
  // At most 256 characters are written, the size of a byte-indexed map.
  const Uint domainsize = alpha->domainsize < 256 ? alpha->domainsize : 256;
  const Uint mapsize = alpha->mapsize < 256 ? alpha->mapsize : 256;
  fprintf(outfp, "%*s<Tolvexalphabetdomain>", 6, "");
  xmlescapedtext(outfp, alpha->mapdomain, domainsize);
  fputs("</Tolvexalphabetdomain>\n", outfp);
  fprintf(outfp, "%*s<Tolvexalphabetverbosechar>", 6, "");
  xmlescapedtext(outfp, alpha->characters, mapsize);
  fputs("</Tolvexalphabetverbosechar>\n", outfp);
  fprintf(outfp, "%*s<Tolvexalphabetsymbolmap>\n", 6, "");
  for (Uint i = 0; i < domainsize; i++) {
    const Uchar ch = alpha->mapdomain[i];
    // Domain characters that map to the undefined symbol get no from/to pair.
    if (alpha->symbolmap[ch] == alpha->undefsymbol) {
      continue;
    }
    fprintf(outfp, "%*s<Tolvexalphabetsymbolmapfrom>", 8, "");
    escapedcharacter(outfp, ch);
    fputs("</Tolvexalphabetsymbolmapfrom>\n", outfp);
    numberelement(outfp, 8, "Tolvexalphabetsymbolmapto", alpha->symbolmap[ch]);
  }
  fprintf(outfp, "%*s</Tolvexalphabetsymbolmap>\n", 6, "");
  fprintf(outfp, "%*s</Tolvexalphabet>\n", 4, "");
  fprintf(outfp, "%*s</Tolvexglobalparams>\n", 2, "");
  fprintf(outfp, "%*s<Tolvexiterationmatches>\n", 2, "");
}

void xmlshowmatch(FILE *outfp, bool close, const Showdescinfo *showdesc, const Multiseq *database,
                  const Multiseq *query, const Storematch *match) {
  // Descriptions appear only when a defined Showdescinfo is given.
  const bool withdesc = showdesc != nullptr && showdesc->defined;
  fprintf(outfp, "%*s<Match>\n", 4, "");
  numberelement(outfp, 6, "Tolvexmatchidnumber", match->idnumber);
  numberelement(outfp, 6, "Tolvexlength1", match->length1);
  numberelement(outfp, 6, "Tolvexseqnum1", match->seqnum1);
  if (withdesc) {
    descriptionelement(outfp, "Tolvexdescription1", showdesc, database, match->seqnum1);
  }
  numberelement(outfp, 6, "Tolvexrelpos1", match->relpos1);
  fprintf(outfp, "%*s<Tolvexflag>%c</Tolvexflag>\n", 6, "", matchtypecharacter(match->flags));
  numberelement(outfp, 6, "Tolvexlength2", match->length2);
  numberelement(outfp, 6, "Tolvexseqnum2", match->seqnum2);
  if (withdesc) {
    // As in the match line: a query instance is described in the queries; a database instance
    // of an index that holds query files is numbered after the database part.
    const bool inquery = (match->flags & FLAGQUERY) != 0 && query != nullptr;
    Uint descseqnum = match->seqnum2;
    if (!inquery && database->numofqueryfiles > 0) {
      descseqnum += numofownsequences(database);
    }
    descriptionelement(outfp, "Tolvexdescription2", showdesc, inquery ? query : database,
                       descseqnum);
  }
  numberelement(outfp, 6, "Tolvexrelpos2", match->relpos2);
  fprintf(outfp, "%*s<Tolvexdistance>%ld</Tolvexdistance>\n", 6, "", match->distance);
  fprintf(outfp, "%*s<Tolvexevalue>%.2e</Tolvexevalue>\n", 6, "", match->evalue);
  fprintf(outfp, "%*s<Tolvexscore>%ld</Tolvexscore>\n", 6, "",
          matchscore(match->length1, match->length2, match->distance));
  fprintf(outfp, "%*s<Tolvexidentity>%.2f</Tolvexidentity>\n", 6, "",
          matchidentity(match->length1, match->length2, match->distance));
  // With close false the Match element stays open, so the caller can add elements before calling
  // xmlclosematch.
  if (close) {
    xmlclosematch(outfp);
  }
}

void xmlclosematch(FILE *outfp) { fprintf(outfp, "%*s</Match>\n", 4, ""); }

void xmlshowfooter(FILE *outfp) {
  fprintf(outfp, "%*s</Tolvexiterationmatches>\n", 2, "");
  fputs("</Tolvexoutput>\n", outfp);
}

// written records how far the document got, so the destructor can close exactly what is open.
void Xmldocument::header(int argc, const char **argv) {
  xmlshowheader(outfp, argc, argv);
  written = Written::header;
}

void Xmldocument::globalparams(const Alphabet *alpha, const Multiseq *database,
                               const Multiseq *query) {
  xmlshowglobalparams(outfp, alpha, database, query);
  written = Written::globalparams;
}

void Xmldocument::footer() {
  xmlshowfooter(outfp);
  written = Written::footer;
}

Xmldocument::~Xmldocument() {
  // After the header alone, Tolvexiterationmatches was never opened, so only the parameter element
  // and the root are closed. After the global parameters, the full footer is written. After the
  // footer, nothing more is written.
  if (written == Written::header) {
    fprintf(outfp, "%*s</Tolvexglobalparams>\n", 2, "");
    fputs("</Tolvexoutput>\n", outfp);
  } else if (written == Written::globalparams) {
    xmlshowfooter(outfp);
  }
}
