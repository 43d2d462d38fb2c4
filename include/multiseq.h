// The multiple-sequence store: all sequences of an index or of query files as one array of
// symbol codes with SEPARATOR (255) between neighbours, with separator positions, descriptions,
// input files, the query part and counts of special symbols.
//
// Positions are offsets 0 .. totallength-1 into the code array. Sequence k occupies the
// positions after separator k-1 (or from 0) up to before separator k (or totallength-1). A
// separator position belongs to the sequence before it.
//
// Ownership: each byte or word array is either a memory mapping (CREATEMEMORYMAP) or accounted
// memory (ALLOCSPACE); freemultiseq releases a mapping when the address is one, else frees the
// block. File names are owned accounted copies. copymultiseq shares every buffer: only one of
// source and copy may be released.
//
// Functions returning int give 0 on success and a negative code with a message in the
// error-message buffer on failure; nothing is printed on failure.
#pragma once

#include "alphabet.h"
#include "foundation.h"

constexpr Uint MAXNUMOFFILES = 256;  // input files a store can record

// What the first bytes of an input file look like: compressed data is not sequence text, and a
// message on a byte of such a file says so.
enum class Compressedlook : Uchar { none, gzip, bzip2 };

struct Fileinfo {
  char *filename;   // owned accounted copy, or NULL
  Uint filelength;  // bytes of the file as read (uncompressed for gzip input)
  // Added to a line number in the file's Fasta text, it gives the line in the file: the lines
  // of white space before the first record, less one for the header line given to a file
  // without one. Set by the readers (fastaofsinglefile, concatmanyfiles), 0 otherwise.
  Sint lineoffset;
  Compressedlook compressed;  // set by the readers as lineoffset
};

struct Multiseq {
  Uint *separatorpos;            // numofsequences-1 ascending separator positions
  Uint allocatedseparatorpos;    // entries allocated (whole steps of 128)
  Uint nextfreeseparatorpos;     // entries used
  Uint *sdstab;                  // numofsequences+1 description offsets; NULL without them
  Uint allocatedsdstab;          // entries of sdstab allocated (whole steps of 128)
  Uint numofsequences;
  Uint totallength;              // codes, separators included
  Uint fileseparator[MAXNUMOFFILES];  // position of the separator ending file i (not the last)
  Uint numoffiles;
  Uint numofqueryfiles;          // the last numofqueryfiles files are query files
  Uint numofquerysequences;
  Uint querylength;              // positions after the separator ending the database part
  Uint specialcharacters;        // codes above 253
  Uint specialranges;            // maximal runs of codes above 253
  Uint lengthofspecialprefix;    // leading codes above 253
  Uint lengthofspecialsuffix;    // trailing codes above 253
  Fileinfo fileinfo[MAXNUMOFFILES];
  Uchar *descriptions;           // header lines without '>', each with its newline
  Uint allocateddescriptions;    // bytes allocated (whole steps of 4096)
  Uint descriptionlength;        // bytes used
  Uchar *sequence;               // the codes (tis table)
  Uchar *rcsequence;             // reverse complement per sequence (accounted), or NULL
  Uchar *originalsequence;       // input characters, 255 between sequences (ois), or NULL;
                                 // may be the same buffer as sequence
};

// Description settings of -showdesc.
struct Showdescinfo {
  Uchar defined;          // 0: no settings were made (showdescription refuses to run)
  Uchar replaceblanks;    // write white space as '_'
  Uchar untilfirstblank;  // end the description at the first white space
  Uint skipprefix;        // bytes skipped at the start of the description
  Uint maxlength;         // > 0: at most this many bytes after the skipped prefix
};

struct Sequenceposinfo {
  Uint seqnum;
  Uint firstpos;  // position of the sequence's first symbol
  Uint length;
  Uint relpos;    // position - firstpos
};

struct Sequencelengthstats {
  Uint minlength;
  Uint maxlength;
  double averagelength;
};

// ---------------------------------------------------------------- construction and release
// Clears the separator array, sdstab, descriptions, sequence, rcsequence, originalsequence and
// every count except the file table.
void initmultiseq(Multiseq *multiseq);
// Clears the 256 file records and separators, numoffiles and numofqueryfiles.
void initfiletable(Multiseq *multiseq);

// Turns Fasta text (every record starting with '>' at a line start) in place into the code
// array; text becomes multiseq->sequence (the store owns it from then on, also on failure).
// The file table must be set; for several files fileseparator[i] holds on entry the text
// offset at which file i+1 begins and on return the separator position ending file i.
// A description is its header line without the '>', ending in a newline; a header line ending
// in CR LF gives a description ending in the newline alone.
// 0; -1 "Illegal character '%c' in file \"%s\" line %lu" (an undefined byte, a '>' inside a
// line, or a symbol before the first header; the line in the file, the line in the text plus
// the file's lineoffset; a byte that is not printable shown as 0x and two hex digits in place
// of '%c'; followed by ": the file looks compressed ..." for a file whose compressed look is
// set); -2 "no sequences in multiple fasta file" (no header at all); -3 "sequence %lu of file
// \"%s\" is empty" (the number counted from 0 in that file, also for a store of one empty
// sequence; "query file" for one of the numofqueryfiles last files, or for every file with
// allqueryfiles, the store of the matcher's queries). The query part is located when
// numofqueryfiles > 0.
int makemultiseqfromtext(const Alphabet *alpha, bool keepdescriptions, Multiseq *multiseq,
                         Uchar *text, Uint length, bool allqueryfiles = false);

// Writes the input characters of Fasta text to target (which may be text itself): headers and
// white space dropped, 255 written for every '>' after the first byte. Returns the bytes written.
Uint extractoriginalsequence(Uchar *target, const Uchar *text, Uint length);

// Reads numoffiles >= 2 sequence files (gzip when the name ends in ".gz") into one new accounted
// buffer of Fasta text. The format of each file is recognised on its own, as for a single file
// (parsemultiformat): Fasta is taken from its '>' on, GenBank and EMBL are taken in their Fasta
// form, and sequence text without a header (isheaderlesstext) gets the header line ">name\n" (name
// without ".gz") before its text from the first non-blank byte and a newline after it; a Fasta text
// not ending in a newline gets one. Nothing is printed. Sets fileinfo[i].filelength (bytes of the
// file, decompressed), fileinfo[i].lineoffset and fileinfo[i].compressed (as fastaofsinglefile) and
// fileseparator[i-1] = text offset of file i. Returns the buffer (caller frees with FREESPACE) and
// *length, the bytes written; NULL with a message ("concatmanyfiles wants to read at least two
// files", the reader's, that of a broken GenBank or EMBL entry, or "input file \"%s\" is not in
// Fasta, GENBANK or EMBL format" for a file that starts as GenBank or EMBL and is neither) on
// failure.
Uchar *concatmanyfiles(Showverbose printer, Uint numoffiles, Fileinfo *fileinfo,
                       Uint *fileseparator, Uint *length);

// The Fasta text of a single input file, as concatmanyfiles makes it of each of several files;
// file->lineoffset and file->compressed are set from the text as read (file->filename names
// it). *text[0..length-1] is the file's text (a copy-on-write mapping or an accounted block, owned
// by the caller): Fasta, GenBank and EMBL are rewritten in place; sequence text without a
// header becomes one record named by the file (">name\n", name without ".gz", the text from its
// first non-blank byte, a newline) in a new accounted block that replaces *text, the old
// buffer released. Returns the Fasta length (> 0); -1 with the message of a broken GenBank or
// EMBL entry; -2 with "input file \"%s\" is not in Fasta, GENBANK or EMBL format" (name) for a
// text that starts as GenBank or EMBL and is neither.
Sint fastaofsinglefile(Fileinfo *file, Uchar **text, Uint length);

// Releases a buffer of the store's kind: a memory mapping or an accounted block (nothing for
// NULL). Trying the mapping table first overwrites the error buffer.
void releasebuffer(void *ptr);
// Releases every buffer and file name (mapping or accounted block); clears nothing.
void freemultiseq(Multiseq *multiseq);
// Copies the record word for word: the copy shares every buffer.
void copymultiseq(Multiseq *target, const Multiseq *source);

// ---------------------------------------------------------------- position queries
// The unit holding position for numofunits units with ascending boundaries[0..numofunits-2]
// (a boundary belongs to the unit before it). -1 with "cannot find position %lu" for a
// position >= totallength.
Sint getunitnumber(const Uint *boundaries, Uint numofunits, Uint totallength, Uint position);
Sint getseqnum(const Multiseq *multiseq, Uint position);
// The sequence number, and in *offset the position's offset in that sequence; -1 as above.
Sint getseqnumandoffset(Uint *offset, const Multiseq *multiseq, Uint position);
int getsequenceposinfo(Sequenceposinfo *info, const Multiseq *multiseq, Uint position);
Sint getfilenumofposition(const Multiseq *multiseq, Uint position);
// First and last position of sequence seqnum; an empty sequence (possible in a six-frame store)
// has lastpos = firstpos - 1 modulo 2^64, so that lastpos + 1 - firstpos is its length 0; -1 with
// "unit %lu does not exist: maximal number of units is %lu"; -2 when the store holds several
// sequences but no separator positions (an index opened without tis and ssp).
int getsequencerange(Uint *firstpos, Uint *lastpos, const Multiseq *multiseq, Uint seqnum);
// First position of sequence seqnum; -1 with "unit %lu does not exist".
Sint getsequencestart(const Multiseq *multiseq, Uint seqnum);
// Position of the separator after the database part; only for a store with query files.
Uint getdatabaselength(const Multiseq *multiseq);

typedef int (*Sequencefunction)(void *info, Uint seqnum, const Uchar *start, Uint length);
// Calls function for every sequence in order over rcsequence (usereverse) or sequence; a
// non-zero answer stops with -1.
int overallsequences(bool usereverse, const Multiseq *multiseq, void *info,
                     Sequencefunction function);
int overalloriginalsequences(const Multiseq *multiseq, void *info, Sequencefunction function);

// ---------------------------------------------------------------- output
// Prints codes as characters in lines of width symbols (a newline after every width symbols
// and after the last). Without an alphabet the bytes are written as they are; with one a code
// below mapsize-1 is characters[code], every other code the wildcard character characters[254].
// -1 "cannot format empty sequence" for length 0; -1 "undefined symbol %ld" for a code whose
// character equals undefcode; -2 a failed write ("cannot write %s: %s", checkwrittenstream).
int showsymbolsequence(FILE *fp, Uint mapsize, const Alphabet *alpha, Uint undefcode,
                       Uint width, const Uchar *codes, Uint length);

// Writes description seqnum (without its newline) under the settings; settings that are not
// defined end the program with "programming error: format specification for description is
// undefined\n".
void showdescription(FILE *fp, const Showdescinfo *descinfo, const Multiseq *multiseq,
                     Uint seqnum);
// The bytes showdescription writes, handed one by one to put(data, byte).
void writedescription(const Showdescinfo *descinfo, const Multiseq *multiseq, Uint seqnum,
                      void (*put)(void *, Uchar), void *data);

// "%lu %lu " (number, length) and the description line per sequence on standard output, or
// "%lu %lu\n" without descriptions. 0, or -3 when a write fails.
int showsequencelengths(const Multiseq *multiseq);

void getsequencelengthstats(const Multiseq *multiseq, Sequencelengthstats *stats);
