// Masked sequences and regions without matches: the marks of the accepted matches in a bit
// table over one sequence store, and the two outputs that read it after the search.
#include <cctype>
#include <cerrno>

#include "bittable.h"
#include "masking.h"
#include "matchlines.h"

// Records which positions of a sequence store are covered by accepted matches, then uses that
// record to print the sequences with covered symbols masked or to list the uncovered regions.
// initmarktab allocates a bit table with one cleared bit per position. markmatches, run as the
// match processing function, sets the bits of the instances that the Markinfo flags select.
// showmasked and shownomatchregions read the table after the search, and freemarktab releases it.
void initmarktab(Markinfo *markinfo, const Multiseq *multiseq) {
  const Uint n = multiseq->totallength;
  const Uint words = bittablewords(n);
  markinfo->marktable = ALLOCSPACE(markinfo->marktable, Uint, words);
  markinfo->marklength = n;
  for (Uint i = 0; i < words; i++) {
    markinfo->marktable[i] = 0;
  }
  // Separators between sequences are marked from the start, so a region without matches stops at a
  // sequence boundary, and shownomatchregions sees each separator.
  if (multiseq->numofsequences > 1) {
    for (Uint s = 0; s + 1 < multiseq->numofsequences; s++) {
      if (multiseq->separatorpos[s] < n) {
        setbittable(markinfo->marktable, multiseq->separatorpos[s]);
      }
    }
  }
}

void freemarktab(Markinfo *markinfo) {
  FREESPACE(markinfo->marktable);
  markinfo->marklength = 0;
}

namespace {

// Marks positions start .. start+length-1 as far as they lie in the table.
void markrange(Markinfo *markinfo, Uint start, Uint length) {
  // Example: a table of length 100 with start 95 and length 10 marks only 95 to 99; a start beyond
  // the table marks nothing. The comparison avoids overflowing start + length.
  if (start >= markinfo->marklength) {
    return;
  }
  const Uint end = length > markinfo->marklength - start ? markinfo->marklength : start + length;
  for (Uint p = start; p < end; p++) {
    setbittable(markinfo->marktable, p);
  }
}

// Instance 2 of a run without query files lies in the query part of an index that holds query
// sequences: its position counts from the start of that part.
Uint instance2start(const Markinfo *markinfo, const Multiseq *database, const Storematch *match) {
  if (markinfo->noqueryfiles && database->numofqueryfiles > 0) {
    // Example: totallength 1000, querylength 300 and position2 50 give 750.
    return match->position2 + database->totallength - database->querylength;
  }
  return match->position2;
}

}  // namespace

// Processing function for masking; always returns 0. On the database side instance 1 is marked
// under markleft, and instance 2 only without query files; otherwise only instance 2 is marked.
// For a match inside one sequence, each mark also needs its same-sequence flag.
Sint markmatches(void *info, Multiseq *database, Multiseq *query, Storematch *match) {
  (void)query;
  Markinfo *markinfo = static_cast<Markinfo *>(info);
  const bool samesequence = match->seqnum1 == match->seqnum2;
  if (markinfo->databaseside) {
    if (markinfo->markleft && (markinfo->markleftsame || !samesequence)) {
      markrange(markinfo, match->position1, match->length1);
    }
    if (markinfo->noqueryfiles && markinfo->markright &&
        (markinfo->markrightsame || !samesequence)) {
      markrange(markinfo, instance2start(markinfo, database, match), match->length2);
    }
  } else if (markinfo->markrightsame || !samesequence) {
    markrange(markinfo, instance2start(markinfo, database, match), match->length2);
  }
  return 0;
}

namespace {

// Writes the description of sequence seqnum as stored (with its line end), or a newline.
bool writestoreddescription(FILE *outfp, const Multiseq *multiseq, Uint seqnum) {
  if (multiseq->sdstab == nullptr || multiseq->descriptions == nullptr) {
    return putc('\n', outfp) != EOF;
  }
  // The description of seqnum runs from sdstab[seqnum] up to sdstab[seqnum + 1], and the write
  // succeeds only when all of its bytes are written.
  const Uint start = multiseq->sdstab[seqnum], end = multiseq->sdstab[seqnum + 1];
  return fwrite(multiseq->descriptions + start, 1, end - start, outfp) == end - start;
}

}  // namespace

// Prints each sequence in Fasta form with its stored description, replacing marked symbols by
// maskchar or changing their case. Returns -1 on an empty store, -2 on a write failure and -4 on a
// character of the wrong case.
Sint showmasked(bool mapcodes, FILE *outfp, Uint linewidth, const Alphabet *alpha,
                const Multiseq *multiseq, const Uint *marktable, Uchar maskchar) {
  const Uint n = multiseq->totallength;
  if (n == 0 || multiseq->numofsequences == 0) {
    ERRORMSG("cannot format empty sequence");
    return -1;
  }
  // Codes are decoded through the alphabet when requested or when no original text is kept.
  const bool throughcodes = mapcodes || multiseq->originalsequence == nullptr;
  const Uchar *text = throughcodes ? multiseq->sequence : multiseq->originalsequence;
  if (linewidth == 0) {
    linewidth = SHOWMODEDEFAULTWIDTH;
  }
  if (putc('>', outfp) == EOF || !writestoreddescription(outfp, multiseq, 0)) {
    reportwritefailure(outfp, errno);
    return -2;
  }
  Uint seqnum = 0, online = 0, masked = 0;
  for (Uint j = 0; j < n; j++) {
    // A separator starts the header of the next sequence and restarts the line count.
    if (text[j] == SEPARATOR) {
      if (online > 0) {
        putc('\n', outfp);
      }
      seqnum++;
      if (putc('>', outfp) == EOF || !writestoreddescription(outfp, multiseq, seqnum)) {
        reportwritefailure(outfp, errno);
        return -2;
      }
      online = 0;
      continue;
    }
    Uchar c = throughcodes ? characterofcode(alpha, text[j]) : text[j];
    if (isbittableset(marktable, j)) {
      masked++;
      // Case masking keeps '*' and needs every other marked character to be in the opposite case;
      // for example, uppercase masking stops with an error at a marked 'A'.
      if (maskchar == MASKTOUPPER || maskchar == MASKTOLOWER) {
        const bool upper = maskchar == MASKTOUPPER;
        if (c != '*') {
          if (upper ? !islower(c) : !isupper(c)) {
            ERRORMSG("cannot convert character %c to %s case", c, upper ? "upper" : "lower");
            return -4;
          }
          c = (Uchar)(upper ? toupper(c) : tolower(c));
        }
      } else {
        c = maskchar;
      }
    }
    putc(c, outfp);
    if (++online == linewidth) {
      putc('\n', outfp);
      online = 0;
    }
  }
  if (online > 0) {
    putc('\n', outfp);
  }
  if (flushwrittenstream(outfp) != 0) {
    return -2;
  }
  // A checkonoff result of 1 sends the summary line to stdout and any other nonnegative result to
  // stderr; a negative result is an error.
  const int tostdout = checkonoff("TOLVEXCOMMENTTOSTDOUT");
  if (tostdout < 0) {
    return -2;
  }
  // Separators are not counted: n of 201 with two sequences gives 200 symbols.
  const Uint symbols = n + 1 - multiseq->numofsequences;
  fprintf(tostdout == 1 ? stdout : stderr,
          "# sequence length: %lu, number of masked symbols: %lu (%.2f percent of the "
          "sequences)\n",
          symbols, masked, 100.0 * (double)masked / (double)symbols);
  return 0;
}

void showcharacterdistribution(FILE *outfp, const Alphabet *alpha, const Uchar *codes,
                               Uint length) {
  // Counts every code, then prints the relative frequency of each code that occurs, in code order;
  // the codes are bytes, so 256 counters cover them all.
  Uint counts[256] = {0};
  for (Uint i = 0; i < length; i++) {
    counts[codes[i]]++;
  }
  for (Uint code = 0; code < 256; code++) {
    if (counts[code] > 0) {
      fprintf(outfp, " %c=%.2f", characterofcode(alpha, code),
              (double)counts[code] / (double)length);
    }
  }
}

// Writes verbose lines describing the region output, and nothing when there is no verbose
// function.
void shownomatchheader(Showverbose showverbose, Uint minlength, Uint outflags, Uint showmode,
                       const Matchoutputinfo *outinfo) {
  if (showverbose == nullptr) {
    return;
  }
  char line[256];
  snprintf(line, sizeof line, "output regions of minimum length %lu containing no match",
           minlength);
  showverbose(line);
  snprintf(line, sizeof line, "each region is characterized by a line of the form %c%s%s%s%s",
           '>', (outflags & SHOWFILE) ? "filename " : "",
           (outflags & SHOWABSOLUTE) ? "abs_startpos "
           : outinfo->showdesc.defined ? "seq_desc startpos "
                                       : "seq_num startpos ",
           "length", showmode != 0 ? " character_distribution" : "");
  showverbose(line);
  if (showmode != 0) {
    showverbose("followed by the sequence itself");
  }
}

namespace {

// The line of one region and, with the show mode, its symbols.
Sint shownomatchregion(FILE *outfp, const Multiseq *multiseq, const Alphabet *alpha,
                       Uint regionstart, Uint length, Uint partstart, Uint seqinpart,
                       Uint seqstart, Uint firstseqnum, Uint showmode, Uint outflags,
                       const Matchoutputinfo *outinfo) {
  putc('>', outfp);
  if (outflags & SHOWFILE) {
    const Sint filenum = getfilenumofposition(multiseq, regionstart);
    if (filenum < 0) {
      return -1;
    }
    const char *name = multiseq->fileinfo[filenum].filename;
    fprintf(outfp, "%s ", name != nullptr ? name : "");
  }
  // A position is either absolute within the part, or the sequence number or description in the
  // part plus the offset in that sequence. A description uses firstseqnum + seqinpart as its
  // global sequence number.
  if (outflags & SHOWABSOLUTE) {
    fprintf(outfp, "%lu", regionstart - partstart);
  } else {
    if (!outinfo->showdesc.defined) {
      fprintf(outfp, "%lu", seqinpart);
    } else if (multiseq->sdstab != nullptr && multiseq->descriptions != nullptr) {
      showdescription(outfp, &outinfo->showdesc, multiseq, firstseqnum + seqinpart);
    } else {
      fprintf(outfp, "sequence%lu", seqinpart);
    }
    fprintf(outfp, " %lu", regionstart - seqstart);
  }
  fprintf(outfp, " %lu", length);
  if (showmode == 0) {
    putc('\n', outfp);
    return 0;
  }
  const Uchar *codes = multiseq->sequence + regionstart;
  showcharacterdistribution(outfp, alpha, codes, length);
  putc('\n', outfp);
  if (showsymbolsequence(outfp, alpha->mapsize, alpha, UNDEFSYMBOL, showmode & SHOWMODEWIDTHMASK,
                         codes, length) != 0) {
    return -1;
  }
  return 0;
}

}  // namespace

// Scans the part from start to start + partlength for runs of unmarked positions and reports each
// run of at least minlength. Returns -1 when writing a region fails.
Sint shownomatchregions(Showverbose showverbose, const Multiseq *multiseq, const Alphabet *alpha,
                        const Uint *marktable, Uint start, Uint firstseqnum, Uint partlength,
                        FILE *outfp, Uint showmode, Uint outflags,
                        const Matchoutputinfo *outinfo, const Nomatchinfo *nomatchinfo) {
  shownomatchheader(showverbose, nomatchinfo->minlength, outflags, showmode, outinfo);
  const Uint end = start + partlength;
  Uint seqinpart = 0, seqstart = start;
  Uint regionstart = start;  // first unmarked position of the current run
  bool inregion = false;
  for (Uint p = start; p <= end; p++) {
    // Position end counts as marked, so a run reaching the end of the part is closed and reported.
    // Example: with minlength 5, unmarked positions 10 to 14 are reported at p = 15 as one region
    // of length 5.
    const bool marked = p == end || isbittableset(marktable, p);
    if (!marked) {
      if (!inregion) {
        regionstart = p;
        inregion = true;
      }
      continue;
    }
    if (inregion) {
      inregion = false;
      if (p - regionstart >= nomatchinfo->minlength &&
          shownomatchregion(outfp, multiseq, alpha, regionstart, p - regionstart, start,
                            seqinpart, seqstart, firstseqnum, showmode, outflags, outinfo) != 0) {
        return -1;
      }
    }
    // Only marked positions reach this check, so counting sequences relies on marked separators.
    // seqinpart and seqstart move to the next sequence only after the region has been reported.
    if (p < end && multiseq->sequence[p] == SEPARATOR) {
      seqinpart++;
      seqstart = p + 1;
    }
  }
  return 0;
}
