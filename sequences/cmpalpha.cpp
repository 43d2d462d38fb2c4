// Comparing two alphabets field by field, naming the first difference.
#include "alphabet.h"

// Returns 0 when both alphabets agree, else -1 after reporting the first mismatch. The checks run
// in a fixed order: the four scalar counts, the character of each code, the whole symbolmap, and
// then mapdomain.
int comparealphabets(const Alphabet *alpha1, const Alphabet *alpha2)
{
  // The four scalar fields sit in one table so that a single loop compares them and names the
  // differing field in its message.
  const struct {
    const char *name;
    Uint value1, value2;
  } counts[] = {{"domainsize", alpha1->domainsize, alpha2->domainsize},
                {"mapsize", alpha1->mapsize, alpha2->mapsize},
                {"mappedwildcards", alpha1->mappedwildcards, alpha2->mappedwildcards},
                {"undefsymbol", alpha1->undefsymbol, alpha2->undefsymbol}};
  for (const auto &count : counts) {
    if (count.value1 != count.value2) {
      ERRORMSG("different alphabets for virtual trees: %s: %lu != %lu", count.name, count.value1,
               count.value2);
      return -1;
    }
  }
  // The loop is bounded by 256 as well as by mapsize. Because mapsize already matched above, both
  // alphabets cover the same range of codes here.
  for (Uint code = 0; code < alpha1->mapsize && code < 256; code++) {
    const Uchar c1 = characterofcode(alpha1, code), c2 = characterofcode(alpha2, code);
    if (c1 != c2) {
      ERRORMSG("different alphabets for virtual trees: char[%lu]: %lu != %lu", code, (Uint)c1,
               (Uint)c2);
      return -1;
    }
  }
  for (Uint b = 0; b < 256; b++) {
    if (alpha1->symbolmap[b] != alpha2->symbolmap[b]) {
      ERRORMSG("different alphabets for virtual trees: symbolmap[%lu]: %lu!=%lu", b,
               alpha1->symbolmap[b], alpha2->symbolmap[b]);
      return -1;
    }
  }
  // The first loop has already made domainsize equal, so this one bound is valid for both
  // mapdomain arrays.
  for (Uint i = 0; i < alpha1->domainsize && i < 256; i++) {
    if (alpha1->mapdomain[i] != alpha2->mapdomain[i]) {
      ERRORMSG("different alphabets for virtual trees: mapdomain[%lu]: %c!=%c", i,
               alpha1->mapdomain[i], alpha2->mapdomain[i]);
      return -1;
    }
  }
  return 0;
}
