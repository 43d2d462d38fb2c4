// Checking a match read back from a match file against the sequences it names: the instances
// must be what the match line says of them (equal for distance 0, that many mismatches for a
// hamming distance, at most that edit distance for an edit distance).
//
// Contract of the module:
//  - The match has been completed: both instances lie within one sequence of their store
//    (position, sequence number and relative position agree, the length fits), instance 2
//    counted as the match writers count it (instance2source of matchlines.h). Its flags name
//    the type (FLAGPALINDROMIC, FLAGREVERSE1, FLAGREVERSE2, the translation table).
//  - Symbols compare as in the searches: a wildcard or separator never matches, itself
//    included; a hamming distance lies between the mismatches counted with equal wildcard codes
//    matching (the complete hamming searches) and those counted with wildcards never matching
//    (the extensions).
//  - A six-frame index match (translation table in the flags, no FLAGQUERY) compares the
//    amino-acid codes of the frames its DNA instances lie in; a match of a translated DNA query
//    (-dnavsprot) compares instance 1 with the translation of its DNA instance 2.
//  - The work of an edit-distance check grows with the distance times the lengths (banded), or
//    with the product of the lengths over the word width when the band would need too much
//    memory; an exact or hamming check is one pass over the instances.
#pragma once

#include <string>
#include <vector>

#include "bitvdist.h"
#include "editoperation.h"
#include "finalmatch.h"
#include "matchlines.h"
#include "foundation.h"
#include "multiseq.h"

struct Alphabet;

// The sequences the matches of one match file lie in.
struct Matchsequences {
  const Multiseq *database;  // instance 1 (the DNA behind a six-frame index)
  const Multiseq *query;     // instance 2 with FLAGQUERY, or NULL without query files
  const Multiseq *sixframe;  // the six-frame store of a six-frame index, or NULL
  const Alphabet *alpha;     // the alphabet of the index (translated query instances)
  bool dna;                  // the index codes DNA: palindromic matches can be checked
};

// The work space of the checks of one file, reused from match to match.
class Matchlinechecker {
 public:
  explicit Matchlinechecker(const Matchsequences &sequences);
  ~Matchlinechecker();
  Matchlinechecker(const Matchlinechecker &) = delete;
  Matchlinechecker &operator=(const Matchlinechecker &) = delete;

  // True when the instances of the match are what it says; otherwise false with the reason in
  // *reason (no file or line). -1 in *status when a translation failed (its message in the
  // error-message buffer), else 0.
  bool instancesagree(const Storematch *match, std::string *reason, Sint *status);

 private:
  bool instancecodes(const Storematch *match, std::string *reason, Sint *status);
  bool sixframecodes(Uint seqnum, Uint relpos, Uint dnalength, bool reverse, const Uchar **codes,
                     std::string *reason);
  bool editdistanceatmost(Uint distance, std::string *reason);

  Matchsequences sequences_;
  const Uchar *codes1_ = nullptr;  // the instances compared, symbol by symbol
  Uint length1_ = 0;
  const Uchar *codes2_ = nullptr;
  Uint length2_ = 0;
  std::vector<Uchar> reversed_;    // instance 2 reverse complemented (palindromic)
  Instance translated_{};          // instance 2 of a translated query, owned buffers
  Galignspace alignspace_;         // banded edit distance
};
