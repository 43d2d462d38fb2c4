// Alphabets: how sequence characters become symbol codes; symbol-map files, the built-in DNA and
// protein alphabets, the alphabet of a text's bytes and the alphabet files of an index.
//
// Codes: the regular classes of a map get 0 .. mapsize-2, its wildcard characters WILDCARD
// (254), an unknown character the record's undefsymbol (UNDEFSYMBOL, 253); SEPARATOR (255)
// stands between sequences. An alphabet derived from a text (alphabetoftext) has no wildcard
// class and codes its byte values 0 .. mapsize-1.
//
// Every function returning int gives 0 on success and a negative code with a message in the
// error-message buffer on failure; nothing is printed on failure.
#pragma once

#include "foundation.h"

// A plain record held by value in its owner; copied whole by copyalphabet.
struct Alphabet {
  Uchar characters[256];  // characters[c]: shown for code c; characters[254]: the wildcard's
  Uchar mapdomain[256];   // the mapped characters in mapping order, wildcards last
  Uint domainsize;        // number of characters in mapdomain
  Uint mapsize;           // number of classes, the wildcard class included
  Uint mappedwildcards;   // number of characters mapped to the wildcard code
  Uint undefsymbol;       // code of an unmapped character (UNDEFSYMBOL)
  Uint symbolmap[256];    // symbolmap[b]: code of byte b; undefsymbol when b is not mapped
};

// Fills the record from a symbol-map file, looked up as given and then along the ';'-separated
// directories of TOLVEXBUILDSMAPDIR. undefcode is the code of unmapped bytes; wildcardcode the
// code the symbols of the last class line get (0 keeps that class regular and only counts it).
// 0; -1 the file cannot be found or opened; -2 a content error (the messages
// "cannot map symbol '%c' to %lu: it is already mapped to %lu",
// "illegal character '%c' in line %lu of mapfile %s",
// "illegal character '%c' at the end of line %lu in mapfile %s",
// "too many symbol classes in mapfile %s: at most %lu are allowed"); -3 closing failed.
int readsymbolmap(Alphabet *alpha, Uint undefcode, Uint wildcardcode, const char *filename);

// The index builders' alphabet: a symbol-map file (codes 253/254) wins, else the built-in DNA
// alphabet when dna is set, else the built-in protein alphabet when protein is set; none of the
// three is a programming error (NOTSUPPOSED). 0, or -1 with the reader's message.
int selectalphabet(Alphabet *alpha, const char *symbolmapfile, bool dna, bool protein);

void assigndnaalphabet(Alphabet *alpha);
void assignproteinalphabet(Alphabet *alpha);

// The fixed symbol-map texts of the built-in alphabets (37 and 47 bytes), written as the .al1
// file of an index built with one of them.
extern const char dnaalphabettext[];
extern const char proteinalphabettext[];

// Every distinct byte value of text[0..length-1] becomes a code, in increasing byte order;
// other bytes map to SEPARATOR (255); mapsize = domainsize = number of distinct bytes;
// mapdomain lists the bytes in code order; mappedwildcards 0; undefsymbol = undefcode.
void alphabetoftext(Alphabet *alpha, const Uchar *text, Uint length, Uint undefcode);

// The alphabet of an index: indexname.al1 read as a symbol map (codes 253/254), then
// *alphafromal1 = 1; else indexname.al2 (a size byte, 0 meaning 256, then mapsize bytes,
// byte i getting code i), then *alphafromal1 = 0; without either file mapsize 0.
// 0; -1 the .al2 file cannot be closed; -2 the .al2 file is empty ("alphabet file \"%s\" is
// empty"), its length is not 1 + mapsize ("alphabet file \"%s\" has %lu bytes, expected %lu")
// or it names a byte twice; -2 also for an .al1 file that is refused (its message) when no .al2
// file exists.
int readindexalphabet(Uchar *alphafromal1, Alphabet *alpha, const char *indexname);

// target[i] = code of source[i] for i < length (target may equal source). -1 with
// "illegal character %c: only ascii characters from %s allowed" at the first unmapped byte
// (target holds the codes before it), -1 with "empty file not allowed" for length 0.
int transformstring(const Alphabet *alpha, Uchar *target, const Uchar *source, Uint length);
int transformstringinplace(const Alphabet *alpha, Uchar *text, Uint length);

// True when the non-wildcard upper-case letters of mapdomain are exactly the 20 amino acids.
bool isproteinalphabet(const Alphabet *alpha);
// False for a protein alphabet and for mapsize != 5; else true when a, c, g, t (either case)
// get the codes 0, 1, 2, 3.
bool isdnaalphabet(const Alphabet *alpha);

// 0 when equal; else -1 with "different alphabets for virtual trees: ..." naming the first
// difference (domainsize, mapsize, mappedwildcards, undefsymbol, char[], symbolmap[],
// mapdomain[]).
int comparealphabets(const Alphabet *alpha1, const Alphabet *alpha2);

// characters[254] for the wildcard class code mapsize-1, else characters[code].
Uchar characterofcode(const Alphabet *alpha, Uint code);

// One line "alphabet \"...\" (size %lu) mapped to \"...\" (size %lu)" handed to the printer
// (nothing happens without one).
void showalphabetmapping(const Alphabet *alpha, Showverbose printer);
// A diagnostic listing of every field on standard output.
void showalphabet(const Alphabet *alpha);

void copyalphabet(Alphabet *target, const Alphabet *source);

// table[0] = 0 and, for base > 1, table[i] = i * base^(q-1) for i = 1 .. base-1 (table has at
// least base entries): the weight of the first of q symbols in a radix-base prefix code.
void firstcodemultiples(Uint *table, Uint base, Uint q);
