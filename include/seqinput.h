// Sequence file input: recognising Fasta, GenBank and EMBL text and rewriting it in place as
// Fasta, gzip input, reading the query files of the matcher, reverse complements of code and
// character ranges and of a whole store, and reading text lines of any length.
//
// Functions returning int give 0 on success and a negative code with a message in the
// error-message buffer on failure; nothing is printed on failure.
#pragma once

#include "alphabet.h"
#include "foundation.h"
#include "multiseq.h"

// One growing text line; data is accounted memory owned (and freed with FREESPACE) by the
// reader of the lines. length counts the bytes of the line; data[length] is 0 after a line.
struct Linebuffer {
  Uchar *data;
  Uint allocated;
  Uint length;
};

// Appends the bytes up to the next newline to line->data from line->length on (callers set
// length 0 before each line), growing the buffer by 512 bytes; the newline is not stored and a
// 0 byte follows the line. 0 for a line; -1 at end of input, also when bytes followed the last
// newline (they are not delivered).
int readnextline(FILE *fp, Linebuffer *line);

// Reads fp to its end and returns the length of its longest line (newline not counted; a last
// line without newline counts).
Uint maxlinelength(FILE *fp);

// True when name has at least 3 characters and ends in ".gz" (case-sensitive).
bool isgzipfilename(const char *name);

// The whole decompressed content of a gzip file in a new accounted block (at least one byte
// allocated; caller frees with FREESPACE) and in *length its length. The file must consist of
// gzip members only (one, or several in a row). NULL with "error when uncompressing file
// \"%s\": ..." (cannot open file \"%s\": and the system's text, e.g. for a directory; no
// memory), "file system error when decompressing file \"%s\"",
// "error when decompressing file \"%s\": %s" (not in gzip format, trailing garbage after the
// last gzip member, unexpected end of file, zlib's text for corrupt data) or "cannot close
// gzipped file \"%s\"".
Uchar *readgzipfile(const char *name, Uint *length);

// What a text as read from a file looks like by its first bytes: gzip data (0x1f 0x8b), bzip2
// data ("BZh" and a block size digit 1 to 9) or neither.
Compressedlook compressedlook(const Uchar *text, Uint length);

// Recognises Fasta, GenBank or EMBL and rewrites text[0..length-1] in place as Fasta
// ('>' name ' ' description '\n' sequence '\n' per GenBank/EMBL entry). The Fasta text of
// GenBank and EMBL keeps the line breaks of the entries, so that a line of it is the line of
// the same number in the text after its leading white space: the header line stands for the
// first line of the entry and is followed by one empty line for each further line up to the
// sequence, each sequence line keeps its newline (its blanks and digits dropped), and the
// "//" line and the white space between entries become empty lines. Returns the length of
// the Fasta text (> 0); 0 when the text is in none of the formats; -1 with a message on a
// broken GenBank or EMBL entry ("missing \"%s\" in database file", "missing \"%s\" in GenBank
// file", "cannot detect sequence type: ...", "input sequence does no contain second '%c'").
// Field searches stop at the end of their entry; the text need not be 0-terminated. Lines may
// end in LF or CR LF: a description and the "bp."/"aa." test of an EMBL ID line end before
// the CR.
Sint parsemultiformat(Uchar *text, Uint length);

// True when the text is sequence text without a header: empty or white space only, or its first
// other byte is not '>' and it starts neither as GenBank ("LOCUS" after white space) nor as
// EMBL ("ID   " at its first byte). parsemultiformat returns 0 for such a text and leaves it
// as it is; a text for which this is false and parsemultiformat returns 0 is a broken GenBank
// or EMBL file (and may have been rewritten in part).
bool isheaderlesstext(const Uchar *text, Uint length);

// Reads the files named in multiseq->fileinfo[0..numoffiles-1] (numoffiles and
// numofqueryfiles of the store already set) into the store with the alphabet; with sixframe
// the alphabet must be a protein alphabet and the files are read as DNA (dnamapfile or the
// built-in DNA alphabet). One file or several, a file of sequence text without a header is
// one sequence named by the file (fastaofsinglefile, concatmanyfiles). A store without query
// files (numofqueryfiles 0) holds the matcher's queries: its messages call its files query
// files. 0; -1 a file cannot be read (also: a file among several is in no format); -2 format
// of a single file (a broken GenBank or EMBL entry, "input file \"%s\" is not in Fasta, GENBANK
// or EMBL format"); -3 alphabet ("sixframe translation of query requires protein sequence
// index", "need an alphabet for transforming fasta file", map file errors); -4 mapping
// ("symbol map file \"%s\" is not an alphabet mapping for DNA", the store's messages, among
// them "sequence %lu of query file \"%s\" is empty" also for a file whose only record is
// empty). The store owns what was read, also on failure.
int readmultiplefiles(bool keepdescriptions, bool sixframe, const char *dnamapfile,
                      const Alphabet *alpha, Uint numoffiles, Multiseq *multiseq,
                      Showverbose printer);

// Reads the same files again and turns their text into input characters in place
// (extractoriginalsequence). *buffer: accounted block or copy-on-write mapping, as a store's
// originalsequence is released; *length the number of input characters. -1 a file cannot be
// read; -2 format.
int rereadmultiplefiles(const Fileinfo *fileinfo, Uint numoffiles, Uchar **buffer,
                        Uint *length, Showverbose printer);

// target[i] = complement of source[length-1-i] for DNA codes: 0..3 become 3-code, 254 kept;
// -1 with "reverse complement of %lu undefined" for any other code. target != source.
int reversecomplementcodes(Uchar *target, Uint length, const Uchar *source);
// The same for characters: A<->T, C<->G, a<->t, c<->g, every other byte kept.
void reversecomplementchars(Uchar *target, Uint length, const Uchar *source);
// A new accounted block of totallength bytes holding every sequence's reverse complement in
// its place, separators kept (caller stores it as rcsequence); NULL with the message above.
Uchar *reversecomplementmultiseq(const Multiseq *multiseq);
