// The check of a match read back against the sequences its instances lie in.
#include "matchlinecheck.h"

#include <algorithm>

#include "seqinput.h"
#include "translation.h"

namespace {

// The banded edit distance keeps one front of cells per difference, (d+1)^2 cells in all: above
// this many cells the distance is taken bit-parallel over the whole lengths instead.
constexpr Uint MAXBANDEDCELLS = Uint(1) << 22;

// A symbol pair as the exact searches, the extensions and every edit distance compare them.
bool symbolsmatch(Uchar a, Uchar b) { return a == b && a < (Uchar)WILDCARD; }

Uint magnitude(Sint distance) {
  return distance < 0 ? (Uint)0 - (Uint)distance : (Uint)distance;
}

std::string numbertext(Uint value) { return std::to_string(value); }

}  // namespace

Matchlinechecker::Matchlinechecker(const Matchsequences &sequences) : sequences_(sequences) {
  initgalignspace(&alignspace_);
}

Matchlinechecker::~Matchlinechecker() {
  freeinstance(&translated_);
  freegalignspace(&alignspace_);
}

// The codes of the frame a six-frame instance lies in, given by its DNA sequence, its leftmost
// forward-strand offset and its DNA length: the inverse of sixframetodnaposition.
bool Matchlinechecker::sixframecodes(Uint seqnum, Uint relpos, Uint dnalength, bool reverse,
                                     const Uchar **codes, std::string *reason) {
  Uint dnafirst, dnalast;
  if (getsequencerange(&dnafirst, &dnalast, sequences_.database, seqnum) != 0) {
    *reason = "DNA sequence " + numbertext(seqnum) + " does not exist";
    return false;
  }
  const Uint dnaseqlength = dnalast + 1 - dnafirst;
  const Uint proteinlength = dnalength / 3;
  // Forward frame f holds the codon at 3r + f as amino acid r; reverse frame 3 + f reads the
  // reverse strand from the end of the sequence on, shifted by f.
  const Uint fromframestart = reverse ? dnaseqlength - relpos - dnalength : relpos;
  const Uint frame = (reverse ? 3 : 0) + fromframestart % 3;
  const Uint proteinrelpos = fromframestart / 3;
  const Uint frameseqnum = 6 * seqnum + frame;
  Uint strand, dnarelpos, sequencestart;
  Uint framefirst, framelast;
  if (sixframetodnaposition(sequences_.database, &strand, &dnarelpos, &sequencestart,
                            proteinlength, frameseqnum, proteinrelpos) != 0 ||
      strand != (reverse ? 1U : 0U) || dnarelpos != relpos ||
      getsequencerange(&framefirst, &framelast, sequences_.sixframe, frameseqnum) != 0 ||
      proteinrelpos + proteinlength > framelast + 1 - framefirst) {
    *reason = "DNA instance at relative position " + numbertext(relpos) +
              " lies in no reading frame of sequence " + numbertext(seqnum);
    return false;
  }
  *codes = sequences_.sixframe->sequence + framefirst + proteinrelpos;
  return true;
}

// The two instances as the search compared them, instance 2 reverse complemented for a
// palindromic match.
bool Matchlinechecker::instancecodes(const Storematch *match, std::string *reason,
                                     Sint *status) {
  freeinstance(&translated_);
  const Uint transnum = (match->flags >> MATCHTRANSNUMSHIFT) & MATCHTRANSNUMMASK;
  if (transnum != 0 && !(match->flags & FLAGQUERY)) {
    length1_ = match->length1 / 3;
    length2_ = match->length2 / 3;
    return sixframecodes(match->seqnum1, match->relpos1, match->length1,
                         (match->flags & FLAGREVERSE1) != 0, &codes1_, reason) &&
           sixframecodes(match->seqnum2, match->relpos2, match->length2,
                         (match->flags & FLAGREVERSE2) != 0, &codes2_, reason);
  }
  Instance inst1;
  getleftseq(&inst1, match, sequences_.database, sequences_.alpha);
  codes1_ = inst1.codes;
  length1_ = inst1.length;
  if (transnum != 0) {
    if (getrightseq(&translated_, match, sequences_.database, sequences_.query,
                    sequences_.alpha) != 0) {
      *status = -1;
      return false;
    }
    codes2_ = translated_.codes;
    length2_ = translated_.length;
    return true;
  }
  Uint position;
  const Multiseq *source = instance2source(match, sequences_.database, sequences_.query,
                                           &position);
  codes2_ = source->sequence + position;
  length2_ = match->length2;
  if (match->flags & FLAGPALINDROMIC) {
    if (!sequences_.dna) {
      *reason = "palindromic match of an index that is not DNA";
      return false;
    }
    // The codes of a DNA index have a complement but for the separator.
    reversed_.resize(length2_);
    if (reversecomplementcodes(reversed_.data(), length2_, codes2_) != 0) {
      *reason = "an instance holds a separator";
      return false;
    }
    codes2_ = reversed_.data();
  }
  return true;
}

bool Matchlinechecker::editdistanceatmost(Uint distance, std::string *reason) {
  const Uint longer = std::max(length1_, length2_);
  if (distance >= longer) {
    return true;  // no two strings are further apart than the longer one is long
  }
  if ((distance + 1) * (distance + 1) <= MAXBANDEDCELLS) {
    alignspace_.eops.count = 0;
    const Sint banded = makeedistalignment(&alignspace_, true, distance, codes1_, length1_,
                                           codes2_, length2_);
    if (banded >= 0) {
      return true;
    }
    *reason = "edit distance of the instances exceeds " + numbertext(distance);
    return false;
  }
  constexpr Uint ALLCODES = 256;
  Bitvdistspace space;
  initbitvdistspace(&space, ALLCODES, std::min(length1_, length2_));
  const Uint found = evaluatedistance(&space, ALLCODES, codes1_, length1_, codes2_, length2_);
  freebitvdistspace(&space);
  if (found <= distance) {
    return true;
  }
  *reason = "edit distance of the instances is " + numbertext(found) + ", not at most " +
            numbertext(distance);
  return false;
}

bool Matchlinechecker::instancesagree(const Storematch *match, std::string *reason,
                                      Sint *status) {
  *status = 0;
  if (!instancecodes(match, reason, status)) {
    return false;
  }
  for (const auto &[codes, length] : {std::pair{codes1_, length1_}, std::pair{codes2_, length2_}}) {
    if (std::find(codes, codes + length, (Uchar)SEPARATOR) != codes + length) {
      *reason = "an instance holds a separator";
      return false;
    }
  }
  if (match->distance > 0) {
    return editdistanceatmost((Uint)match->distance, reason);
  }
  if (length1_ != length2_) {
    *reason = "instances of different lengths " + numbertext(length1_) + " and " +
              numbertext(length2_) + " at distance " + std::to_string(match->distance);
    return false;
  }
  // Mismatches with wildcards never matching, and with equal codes matching.
  Uint strict = 0, lenient = 0;
  for (Uint i = 0; i < length1_; i++) {
    if (!symbolsmatch(codes1_[i], codes2_[i])) {
      strict++;
      if (codes1_[i] != codes2_[i]) {
        lenient++;
      }
    }
  }
  const Uint claimed = magnitude(match->distance);
  if (match->distance == 0 ? strict == 0 : claimed >= lenient && claimed <= strict) {
    return true;
  }
  if (match->distance == 0) {
    *reason = "instances of an exact match differ in " + numbertext(strict) + " of " +
              numbertext(length1_) + " positions";
  } else {
    *reason = "instances differ in " + numbertext(strict) + " of " + numbertext(length1_) +
              " positions, not in " + numbertext(claimed);
  }
  return false;
}
