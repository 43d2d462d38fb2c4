// The six-frame translation of a DNA store into a protein store, and the mapping of six-frame
// positions back to DNA positions.
#include <cstring>

#include "translation.h"

// Codons in a frame that starts f bases into (or before the end of) a sequence of length len.
static Uint framelength(Uint len, Uint f)
{
  // For len 10: frames 0 and 1 hold 3 codons each, and frame 2 holds 2 codons. For len 4 and f = 2
  // there are 0 codons.
  return len >= f + 3 ? (len - f) / 3 : 0;
}

// The letters of all frames, with separators between them, go to originalsequence. They are then
// mapped through the protein alphabet into sequence, and the special characters, ranges, prefix
// and suffix are counted along the way.
int makesixframemultiseq(Uint transnum, bool keepdescriptions, Multiseq *target,
                         const Multiseq *dna, const Alphabet *protein)
{
  initmultiseq(target);
  initfiletable(target);
  if (checktransnum(transnum) != 0) {
    return -1;
  }
  if (dna->originalsequence == nullptr || dna->numofsequences == 0) {
    ERRORMSG("six-frame translation requires the input characters of the DNA sequences");
    return -3;
  }
  const Uint k = dna->numofsequences;
  const Uint numofframes = 6 * k;
  // The exact size: every letter of the six frames of every sequence, and a separator between
  // any two consecutive frames.
  Uint total = numofframes - 1;
  // For one sequence of length 10, there are 2 * (3 + 3 + 2) = 16 letters and 5 separators, so the
  // total is 21.
  for (Uint s = 0; s < k; s++) {
    Uint first, last;
    if (getsequencerange(&first, &last, dna, s) != 0) {
      return -1;
    }
    const Uint len = last + 1 - first;
    total += 2 * (framelength(len, 0) + framelength(len, 1) + framelength(len, 2));
  }
  const bool withdescriptions = keepdescriptions && dna->sdstab != nullptr;
  Uchar *letters = ALLOCSPACE(nullptr, Uchar, total > 0 ? total : 1);
  target->originalsequence = letters;
  target->allocatedseparatorpos = numofframes - 1;
  target->separatorpos = ALLOCSPACE(nullptr, Uint, numofframes - 1 > 0 ? numofframes - 1 : 1);
  if (withdescriptions) {
    target->allocatedsdstab = numofframes + 1;
    target->sdstab = ALLOCSPACE(nullptr, Uint, numofframes + 1);
    // sdstab[k] is used as the length of all DNA descriptions. Each description is copied once,
    // and each of the five further frames gets one newline.
    target->allocateddescriptions = dna->sdstab[k] + numofframes;
    target->descriptions = ALLOCSPACE(nullptr, Uchar, target->allocateddescriptions);
  }
  Uint w = 0;
  for (Uint s = 0; s < k; s++) {
    Uint first, last;
    (void)getsequencerange(&first, &last, dna, s);
    const Uchar *seq = dna->originalsequence + first;
    const Uint len = last + 1 - first;
    if (withdescriptions) {
      const Uint descstart = dna->sdstab[s], desclen = dna->sdstab[s + 1] - descstart;
      target->sdstab[6 * s] = target->descriptionlength;
      std::memcpy(target->descriptions + target->descriptionlength,
                  dna->descriptions + descstart, desclen);
      target->descriptionlength += desclen;
      for (Uint f = 1; f < 6; f++) {
        target->sdstab[6 * s + f] = target->descriptionlength;
        target->descriptions[target->descriptionlength++] = '\n';
      }
    }
    // Frames 0..2 read the forward strand at offsets 0, 1 and 2, and frames 3..5 read the reverse
    // strand at offsets 0, -1 and -2.
    for (Uint f = 0; f < 6; f++) {
      const Sint count = f < 3 ? translateframe(transnum, f, letters + w, seq, len)
                               : translatereverseframe(transnum, -(Sint)(f - 3), letters + w,
                                                       seq, len);
      if (count < 0) {
        return -1;
      }
      w += (Uint)count;
      // A separator follows every frame except the last frame of the last sequence, and its
      // position is recorded in separatorpos.
      if (s + 1 < k || f < 5) {
        target->separatorpos[target->nextfreeseparatorpos++] = w;
        letters[w++] = (Uchar)SEPARATOR;
      }
    }
  }
  if (withdescriptions) {
    target->sdstab[numofframes] = target->descriptionlength;
  }
  target->numofsequences = numofframes;
  target->totallength = w;
  Uchar *codes = ALLOCSPACE(nullptr, Uchar, total > 0 ? total : 1);
  target->sequence = codes;
  bool lastspecial = false;
  for (Uint i = 0; i < w; i++) {
    const Uchar c = letters[i];
    Uint code = SEPARATOR;
    // A separator stays a separator; every other letter must be in the protein alphabet.
    if (c != (Uchar)SEPARATOR) {
      code = protein->symbolmap[c];
      if (code == protein->undefsymbol) {
        ERRORMSG("Illegal character '%c' in six-frame translation: not in the protein alphabet",
                 c);
        return -2;
      }
    }
    codes[i] = (Uchar)code;
    // A special code directly after another special code extends the current range. With special
    // codes at 3, 4 and 7, there are 3 special characters and 2 ranges.
    if (ISSPECIAL(codes[i])) {
      target->specialcharacters++;
      if (!lastspecial) {
        target->specialranges++;
      }
      lastspecial = true;
    } else {
      lastspecial = false;
    }
  }
  while (target->lengthofspecialprefix < w && ISSPECIAL(codes[target->lengthofspecialprefix])) {
    target->lengthofspecialprefix++;
  }
  while (target->lengthofspecialsuffix < w &&
         ISSPECIAL(codes[w - 1 - target->lengthofspecialsuffix])) {
    target->lengthofspecialsuffix++;
  }
  return 0;
}

int sixframetodnaposition(const Multiseq *dna, Uint *strand, Uint *position,
                          Uint *sequencestart, Uint length, Uint sixframeseqnum, Uint relpos)
{
  Uint start, end;
  if (getsequencerange(&start, &end, dna, sixframeseqnum / 6) != 0) {
    return -1;
  }
  const Uint frame = sixframeseqnum % 6;
  // In forward frames a codon index maps to frame + 3 * relpos; for frame 1 and relpos 2 that is
  // position 7. Reverse frames count from the end of the sequence: for length 10, frame 4, relpos
  // 1 and 2 codons, the position is 10 - 3 - 6 - 1 = 0.
  if (frame < 3) {
    *strand = 0;
    *position = frame + 3 * relpos;
  } else {
    *strand = 1;
    *position = (end - start + 1) - 3 * relpos - 3 * length - (frame % 3);
  }
  *sequencestart = start;
  return 0;
}
