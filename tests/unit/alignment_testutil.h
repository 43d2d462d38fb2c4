// Helpers of the alignment tests: an independent unit-cost edit distance and a reader that
// applies an edit-operation list to two strings and checks that it aligns them.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "editoperation.h"
#include "foundation.h"

namespace aligntest {

inline bool equalcodes(Uchar a, Uchar b) { return a == b && a < WILDCARD; }

// The edit distance of u and v by the quadratic table; wildcards and separators equal nothing.
inline Uint naiveeditdistance(const std::vector<Uchar> &u, const std::vector<Uchar> &v) {
  std::vector<Uint> previous(v.size() + 1), current(v.size() + 1);
  for (Uint j = 0; j <= v.size(); j++) {
    previous[j] = j;
  }
  for (Uint i = 1; i <= u.size(); i++) {
    current[0] = i;
    for (Uint j = 1; j <= v.size(); j++) {
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1,
                             previous[j - 1] + (equalcodes(u[i - 1], v[j - 1]) ? 0 : 1)});
    }
    std::swap(previous, current);
  }
  return previous[v.size()];
}

// What applying a list to two strings gives.
struct Applied {
  bool consistent = true;  // every run covers equal symbols and both strings are used up
  std::string problem;     // why not
  Uint differences = 0;    // deletions, insertions and replacements
  Uint insertions = 0;
  Uint deletions = 0;
  Uint replacements = 0;
  std::vector<Uchar> column1, column2;  // the aligned strings, 252 for a gap
};

// Reads the list from its last word to its first (alignment order) over u and v.
inline Applied applyeditoperations(const Editoperation *words, Uint count,
                                   const std::vector<Uchar> &u, const std::vector<Uchar> &v) {
  Applied applied;
  Uint i = 0, j = 0;
  auto fail = [&](const std::string &why) {
    if (applied.consistent) {
      applied.consistent = false;
      applied.problem = why;
    }
  };
  for (Uint w = count; w > 0; w--) {
    const Editoperation word = words[w - 1];
    if (word == 0) {
      fail("run of length 0");
    } else if (word <= MAXIDENTICALLENGTH) {
      for (Uint r = 0; r < word; r++) {
        if (i >= u.size() || j >= v.size()) {
          fail("run beyond the end");
          return applied;
        }
        if (!equalcodes(u[i], v[j])) {
          fail("run over unequal symbols at " + std::to_string(i) + "/" + std::to_string(j));
        }
        applied.column1.push_back(u[i++]);
        applied.column2.push_back(v[j++]);
      }
    } else if (word == DELETIONEOP || word == INSERTIONEOP || word == MISMATCHEOP) {
      const bool takesu = word != INSERTIONEOP;
      const bool takesv = word != DELETIONEOP;
      if ((takesu && i >= u.size()) || (takesv && j >= v.size())) {
        fail("operation beyond the end");
        return applied;
      }
      applied.column1.push_back(takesu ? u[i++] : 252);
      applied.column2.push_back(takesv ? v[j++] : 252);
      applied.differences++;
      applied.deletions += word == DELETIONEOP;
      applied.insertions += word == INSERTIONEOP;
      applied.replacements += word == MISMATCHEOP;
    } else {
      fail("unknown word " + std::to_string(word));
      return applied;
    }
  }
  if (i != u.size() || j != v.size()) {
    fail("strings not used up");
  }
  return applied;
}

inline Applied applyeditoperations(const Editoperationlist &list, const std::vector<Uchar> &u,
                                   const std::vector<Uchar> &v) {
  return applyeditoperations(list.words, list.count, u, v);
}

}  // namespace aligntest
