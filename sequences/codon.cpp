// The genetic codes (NCBI translation tables), their option text, and the translation of one
// codon, of a forward frame and of a reverse-strand frame.
#include <cstdlib>
#include <cstring>

#include "translation.h"

namespace {

// One genetic code holds its printed name, its table number and 64 amino-acid letters, with '*'
// marking a stop codon.
struct Translationtable {
  const char *name;
  Uint number;
  const char *aminoacids;  // 64 letters, codon index 16*b1+4*b2+b3 with T=0, C=1, A=2, G=3
};

// Rows are ordered by table number. tableindex below must give each number its row here, so adding
// or removing a row means changing tableindex too.
constexpr Translationtable translationtables[] = {
    {"Standard", 1, "FFLLSSSSYY**CC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG"},
    {"Vertebrate Mitochondrial", 2,
     "FFLLSSSSYY**CCWWLLLLPPPPHHQQRRRRIIMMTTTTNNKKSS**VVVVAAAADDEEGGGG"},
    {"Yeast Mitochondrial", 3, "FFLLSSSSYY**CCWWTTTTPPPPHHQQRRRRIIMMTTTTNNKKSSRRVVVVAAAADDEEGGGG"},
    {"Mold Mitochondrial; Protozoan Mitochondrial; Coelenterate Mitochondrial; Mycoplasma; "
     "Spiroplasma",
     4, "FFLLSSSSYY**CCWWLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG"},
    {"Invertebrate Mitochondrial", 5,
     "FFLLSSSSYY**CCWWLLLLPPPPHHQQRRRRIIMMTTTTNNKKSSSSVVVVAAAADDEEGGGG"},
    {"Ciliate Nuclear; Dasycladacean Nuclear; Hexamita Nuclear", 6,
     "FFLLSSSSYYQQCC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG"},
    {"Echinoderm Mitochondrial", 9,
     "FFLLSSSSYY**CCWWLLLLPPPPHHQQRRRRIIIMTTTTNNNKSSSSVVVVAAAADDEEGGGG"},
    {"Euplotid Nuclear", 10, "FFLLSSSSYY**CCCWLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG"},
    {"Bacterial", 11, "FFLLSSSSYY**CC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG"},
    {"Alternative Yeast Nuclear", 12,
     "FFLLSSSSYY**CC*WLLLSPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG"},
    {"Ascidian Mitochondrial", 13,
     "FFLLSSSSYY**CCWWLLLLPPPPHHQQRRRRIIMMTTTTNNKKSSGGVVVVAAAADDEEGGGG"},
    {"Flatworm Mitochondrial", 14,
     "FFLLSSSSYYY*CCWWLLLLPPPPHHQQRRRRIIIMTTTTNNNKSSSSVVVVAAAADDEEGGGG"},
    {"Blepharisma Macronuclear", 15,
     "FFLLSSSSYY*QCC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG"},
    {"Chlorophycean Mitochondrial", 16,
     "FFLLSSSSYY*LCC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG"},
    {"Trematode Mitochondrial", 21,
     "FFLLSSSSYY**CCWWLLLLPPPPHHQQRRRRIIMMTTTTNNNKSSSSVVVVAAAADDEEGGGG"},
    {"Scenedesmus Obliquus Mitochondrial", 22,
     "FFLLSS*SYY*LCC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG"},
    {"Thraustochytrium Mitochondrial", 23,
     "FF*LSSSSYY**CC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG"},
};

constexpr Uint numoftables = sizeof translationtables / sizeof translationtables[0];
// The assertion stops compilation when the row count changes, which keeps tableindex in step with
// the rows.
static_assert(numoftables == 17);

// The row of each number 0 .. MAXTRANSNUM, -1 for numbers without a table.
constexpr int tableindex[MAXTRANSNUM + 1] = {-1, 0,  1,  2,  3,  4,  5,  -1, -1, 6,  7,  8,
                                             9,  10, 11, 12, 13, -1, -1, -1, -1, 14, 15, 16};

// The bases a letter stands for, as bits T = 1, C = 2, A = 4, G = 8 (0: illegal).
struct Basesets {
  // Indexed by the byte itself. Every byte that is not one of the listed letters stays 0.
  Uchar set[256];
  // set() zero-fills all 256 entries first, so any unlisted byte reads as 0, and translatecodon
  // refuses 0.
  constexpr Basesets() : set()
  {
    const char *letters[] = {"T", "C", "A", "G", "U", "B", "D", "H", "K", "M", "N", "R", "S", "V",
                             "W", "Y"};
    // bits[i] belongs to letters[i]. For example, U shares T's bit 1, N sets all four bits (15),
    // and R is A|G = 12.
    const Uchar bits[] = {1, 2, 4, 8, 1, 2 | 8 | 1, 4 | 8 | 1, 4 | 2 | 1, 8 | 1, 4 | 2,
                          15, 4 | 8, 2 | 8, 4 | 2 | 8, 4 | 1, 2 | 1};
    for (int i = 0; i < 16; i++) {
      const char c = letters[i][0];
      set[(Uchar)c] = bits[i];
      // The lowercase form gets the same bits: c - 'A' + 'a' turns 'G' into 'g'.
      set[(Uchar)(c - 'A' + 'a')] = bits[i];
    }
  }
};
constexpr Basesets basesets;

// The complement of a set of bases: T <-> A, C <-> G.
constexpr Uchar complementset(Uchar set)
{
  // Bit 1 (T) and bit 4 (A) swap, as do bit 2 (C) and bit 8 (G). For example, R = 12 (A|G) becomes
  // 3 (T|C), which is Y.
  return (Uchar)(((set & 1) << 2) | ((set & 4) >> 2) | ((set & 2) << 2) | ((set & 8) >> 2));
}

// The first base of a set in the order T, C, A, G, as 0 .. 3.
constexpr Uint firstbase(Uchar set)
{
  // An ambiguous letter resolves to its first member: N (15) gives 0 (T), and R (12) gives 2 (A).
  return (set & 1) ? 0 : (set & 2) ? 1 : (set & 4) ? 2 : 3;
}

const Translationtable *findtable(Uint transnum)
{
  // The bound is tested before indexing, because tableindex has only MAXTRANSNUM + 1 entries.
  if (transnum > MAXTRANSNUM || tableindex[transnum] < 0) {
    return nullptr;
  }
  return &translationtables[tableindex[transnum]];
}

}  // namespace

int checktransnum(Uint transnum)
{
  if (findtable(transnum) == nullptr) {
    ERRORMSG("illegal translation table number %lu: must be number in the range [1,%lu] except "
             "for 7, 8, 17, 18, 19 and 20",
             transnum, MAXTRANSNUM);
    return -1;
  }
  return 0;
}

// Callers must pass a number that checktransnum accepts.
const char *transnumname(Uint transnum)
{
  const Translationtable *table = findtable(transnum);
  if (table == nullptr) {
    NOTSUPPOSED;
  }
  return table->name;
}

const char *transnumaminoacids(Uint transnum)
{
  const Translationtable *table = findtable(transnum);
  if (table == nullptr) {
    NOTSUPPOSED;
  }
  return table->aminoacids;
}

void transnumhelp(Uint maxsize, char *buffer)
{
  // snprintf returns the length it would have written even when it truncates, so used can reach
  // maxsize or beyond. The loop then stops, and the check after it ends the process.
  Sint used = std::snprintf(buffer, maxsize,
                            "perform six frame translation\nspecify codon translation table by a "
                            "number in the range [1,%lu] except for 7, 8, 17, 18, 19 and 20; "
                            "(default is %lu):\n",
                            MAXTRANSNUM, DEFAULTTRANSNUM);
  for (Uint i = 0; i < numoftables && used >= 0 && (Uint)used < maxsize; i++) {
    const Translationtable *table = &translationtables[i];
    const int n = std::snprintf(buffer + used, maxsize - (Uint)used, "%2lu %s%s", table->number,
                                table->name, i + 1 < numoftables ? "\n" : "");
    // A negative n is an output error; keeping it in used stops the loop and triggers the exit
    // below.
    used = n < 0 ? n : used + n;
  }
  if (used < 0 || (Uint)used >= maxsize) {
    std::fprintf(stderr, "sizehelp = %ld >= %lu = maxsize\n", used, maxsize);
    std::exit(EXIT_FAILURE);
  }
}

// The index is built in base 4, first base most significant. Forward "ATG" gives A=2, T=0, G=3, so
// 2*16 + 0*4 + 3 = 35, which is 'M' in the Standard row. When reading the reverse strand, each
// base is complemented before it counts.
Uchar translatecodon(const char *aminoacids, bool forward, Uchar c0, Uchar c1, Uchar c2)
{
  const Uchar chars[3] = {c0, c1, c2};
  static const char *positions[3] = {"c0", "c1", "c2"};
  Uint index = 0;
  for (int i = 0; i < 3; i++) {
    Uchar set = basesets.set[chars[i]];
    if (set == 0) {
      ERRORMSG("illegal char %s='%c'(%lu)", positions[i], chars[i], (Uint)chars[i]);
      // SEPARATOR is the failure value that both frame translators check for.
      return (Uchar)SEPARATOR;
    }
    if (!forward) {
      set = complementset(set);
    }
    index = index * 4 + firstbase(set);
  }
  return (Uchar)aminoacids[index];
}

// Returns the number of amino acids written, -1 for an unknown table, or -2 for an illegal letter.
// target needs room for (length - offset) / 3 letters.
Sint translateframe(Uint transnum, Uint offset, Uchar *target, const Uchar *dna, Uint length)
{
  if (checktransnum(transnum) != 0) {
    return -1;
  }
  const char *aminoacids = transnumaminoacids(transnum);
  Sint count = 0;
  // Only whole codons are read. With length 10 and offset 1, p takes 1, 4 and 7, giving 3 codons;
  // at p = 10 the condition 10 + 3 <= 10 fails.
  for (Uint p = offset; p + 3 <= length; p += 3) {
    const Uchar aa = translatecodon(aminoacids, true, dna[p], dna[p + 1], dna[p + 2]);
    if (aa == (Uchar)SEPARATOR) {
      return -2;
    }
    target[count++] = aa;
  }
  return count;
}

Sint translatereverseframe(Uint transnum, Sint shift, Uchar *target, const Uchar *dna,
                           Uint length)
{
  if (checktransnum(transnum) != 0) {
    return -1;
  }
  const char *aminoacids = transnumaminoacids(transnum);
  Sint count = 0;
  // Reading starts at the last base moved by shift and goes backwards, so dna[p] is the codon's
  // first base on the reverse strand. With length 10 and shift 0, p takes 9, 6 and 3; at p = 0
  // fewer than three bases remain.
  for (Sint p = (Sint)length - 1 + shift; p >= 2; p -= 3) {
    const Uchar aa = translatecodon(aminoacids, false, dna[p], dna[p - 1], dna[p - 2]);
    if (aa == (Uchar)SEPARATOR) {
      return -2;
    }
    target[count++] = aa;
  }
  return count;
}
