// Reverse, complement and reverse complement of DNA code sequences in place.
#include <algorithm>

#include "translation.h"

void reverseinplace(Uchar *codes, Uint length)
{
  std::reverse(codes, codes + length);
}

// Codes 0..3 are mapped to 3 - code, so 0 and 3 swap and 1 and 2 swap. Special codes stay as they
// are.
int complementinplace(Uchar *codes, Uint length)
{
  for (Uint i = 0; i < length; i++) {
    const Uchar code = codes[i];
    if (code < 4) {
      codes[i] = (Uchar)(3 - code);
    } else if (!ISSPECIAL(code)) {
      // The codes before this one are already complemented when -1 is returned.
      ERRORMSG("complement of %lu undefined", (Uint)code);
      return -1;
    }
  }
  return 0;
}

int reversecomplementinplace(Uchar *codes, Uint length)
{
  // The reversal comes first, so after a failure the codes are reversed and only partly
  // complemented.
  reverseinplace(codes, length);
  return complementinplace(codes, length);
}
