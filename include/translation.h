// Genetic codes, the translation of codons and reading frames, the six-frame translation of a
// DNA store, the mapping of six-frame positions back to DNA, and in-place reverse, complement
// and reverse complement of DNA codes.
//
// Functions returning int or Sint give a non-negative value on success and a negative code with
// a message in the error-message buffer on failure; nothing is printed on failure.
#pragma once

#include "alphabet.h"
#include "foundation.h"
#include "multiseq.h"

constexpr Uint MAXTRANSNUM = 23;     // largest translation-table number
constexpr Uint DEFAULTTRANSNUM = 1;  // the standard code

// 0 when transnum names a table; else -1 with "illegal translation table number %lu: must be
// number in the range [1,%lu] except for 7, 8, 17, 18, 19 and 20".
int checktransnum(Uint transnum);
// Name and 64 amino-acid letters (codon index 16*b1+4*b2+b3, T=0 C=1 A=2 G=3) of a valid table.
const char *transnumname(Uint transnum);
const char *transnumaminoacids(Uint transnum);

// The help text of option -transnum into buffer (maxsize bytes); a text reaching maxsize
// bytes ends the program with "sizehelp = %ld >= %lu = maxsize\n".
void transnumhelp(Uint maxsize, char *buffer);

// The amino-acid letter of the codon c0 c1 c2 under aminoacids; with forward false each base
// is complemented first (the caller passes the reverse strand's bases in reverse order). A
// wildcard reads as the first of its bases in the order T, C, A, G. An illegal character gives
// 255 with "illegal char %s='%c'(%lu)" ("c0", "c1" or "c2").
Uchar translatecodon(const char *aminoacids, bool forward, Uchar c0, Uchar c1, Uchar c2);

// Translates dna[offset ..] codon by codon while a codon fits before length; returns the
// letters written to target, or -2 when a codon fails.
Sint translateframe(Uint transnum, Uint offset, Uchar *target, const Uchar *dna, Uint length);
// shift 0, -1 or -2: translates the reverse strand from dna[length-1+shift] backwards.
Sint translatereverseframe(Uint transnum, Sint shift, Uchar *target, const Uchar *dna,
                           Uint length);

// Builds in target (cleared first) the six-frame store of the DNA store's originalsequence:
// sequence 6s+f is frame f of DNA sequence s, frames separated by 255; originalsequence holds
// the letters, sequence their codes under protein (255 kept). With keepdescriptions and DNA
// descriptions, frame 0 gets the DNA description, frames 1..5 an empty line.
// 0; -1 a codon fails; -2 "Illegal character '%c' in six-frame translation: not in the protein
// alphabet"; -3 "six-frame translation requires the input characters of the DNA sequences".
// The target owns what was built, also on failure (release with freemultiseq).
int makesixframemultiseq(Uint transnum, bool keepdescriptions, Multiseq *target,
                         const Multiseq *dna, const Alphabet *protein);

// For a piece of length amino acids at relpos in six-frame sequence sixframeseqnum: the DNA
// strand (0 forward, 1 reverse), the leftmost forward-strand offset of the piece in its DNA
// sequence, and that sequence's first position. 0, or -1 when the DNA sequence does not exist.
int sixframetodnaposition(const Multiseq *dna, Uint *strand, Uint *position,
                          Uint *sequencestart, Uint length, Uint sixframeseqnum, Uint relpos);

void reverseinplace(Uchar *codes, Uint length);
// 0..3 become 3-code, codes above 253 kept; -1 with "complement of %lu undefined" otherwise
// (the codes before it are already changed).
int reversecomplementinplace(Uchar *codes, Uint length);
int complementinplace(Uchar *codes, Uint length);
