// Helpers of the search and report tests: indexes built in memory from sequence text, captured
// output of writers, empty sequence stores, random sequences with planted (exact or approximate)
// repeats, independent brute-force maximal pairs, supermaximal repeats and distances over the
// symbol codes, and a reader that applies an edit-operation list to two strings.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "alphabet.h"
#include "buildindex.h"
#include "editoperation.h"
#include "foundation.h"
#include "matchinfo.h"
#include "multiseq.h"
#include "virtualtree.h"

namespace searchtest {

enum class Alphakind { dna, protein, raw };

// An index of Fasta text (database files, then query files), built in memory with every table
// the self searches read; released at the end of its scope.
class Testindex {
 public:
  // files: the Fasta text of each input file; the last numofqueryfiles are query files.
  // prefixlength 1024 chooses the automatic prefix length; demand names the tables to build.
  Testindex(const std::vector<std::string> &files, Alphakind kind, Uint numofqueryfiles = 0,
            Uint prefixlength = 1024, Uint demand = TISTAB | SSPTAB | BWTTAB | SUFTAB | LCPTAB) {
    initvirtualtree(&vt);
    std::string text;
    for (const std::string &file : files) {
      text += file;
    }
    if (kind == Alphakind::dna) {
      assigndnaalphabet(&vt.alpha);
      vt.alphafromal1 = 1;
    } else if (kind == Alphakind::protein) {
      assignproteinalphabet(&vt.alpha);
      vt.alphafromal1 = 1;
    } else {
      std::string symbols;
      bool inheader = false;
      for (char c : text) {
        if (inheader) {
          inheader = c != '\n';
        } else if (c == '>') {
          inheader = true;
        } else if (c != '\n') {
          symbols += c;
        }
      }
      alphabetoftext(&vt.alpha, reinterpret_cast<const Uchar *>(symbols.data()), symbols.size(),
                     UNDEFSYMBOL);
      vt.alphafromal1 = 0;
    }
    Multiseq *multiseq = &vt.multiseq;
    multiseq->numoffiles = files.size();
    multiseq->numofqueryfiles = numofqueryfiles;
    Uint offset = 0;
    for (Uint f = 0; f < files.size(); f++) {
      multiseq->fileinfo[f].filename = DYNAMICSTRDUP(("file" + std::to_string(f) + ".fa").c_str());
      multiseq->fileinfo[f].filelength = files[f].size();
      offset += files[f].size();
      if (f + 1 < files.size()) {
        multiseq->fileseparator[f] = offset;
      }
    }
    Uchar *buffer = ALLOCSPACE(nullptr, Uchar, text.size());
    memcpy(buffer, text.data(), text.size());
    if (makemultiseqfromtext(&vt.alpha, true, multiseq, buffer, text.size()) != 0) {
      ADD_FAILURE() << "makemultiseqfromtext: " << errormessagebuffer();
      return;
    }
    vt.prefixlength = prefixlength;
    if (buildindexinmemory(&vt, demand, nullptr) != 0) {
      ADD_FAILURE() << "buildindexinmemory: " << errormessagebuffer();
      return;
    }
    built = true;
  }
  ~Testindex() { freevirtualtree(&vt); }
  Testindex(const Testindex &) = delete;
  Testindex &operator=(const Testindex &) = delete;

  std::vector<Uchar> codes() const {
    return std::vector<Uchar>(vt.multiseq.sequence,
                              vt.multiseq.sequence + vt.multiseq.totallength);
  }

  Virtualtree vt;
  bool built = false;
};

// Captures what a writer prints on a stream.
class Capture {
 public:
  Capture() : fp(tmpfile()) {}
  ~Capture() { fclose(fp); }
  std::string text() {
    fflush(fp);
    std::string content;
    rewind(fp);
    int c;
    while ((c = getc(fp)) != EOF) {
      content += (char)c;
    }
    return content;
  }
  FILE *fp;
};

// A Multiseq without sequences, for writers that only look up names and counts.
inline Multiseq emptymultiseq() {
  Multiseq multiseq;
  memset(&multiseq, 0, sizeof multiseq);
  initmultiseq(&multiseq);
  initfiletable(&multiseq);
  return multiseq;
}

// The suite's random generator keeps the tests reproducible on every platform.
class Randomsource {
 public:
  explicit Randomsource(Uint seed) : state((uint32_t)seed) {}
  Uint next(Uint bound) {
    state = state * 214013u + 2531011u;
    const Uint high = (state >> 16) & 0x7FFF;
    state = state * 214013u + 2531011u;
    const Uint low = (state >> 16) & 0x7FFF;
    return ((high << 15) | low) % bound;
  }

 private:
  uint32_t state;
};

// A sequence of about length symbols drawn from letters, with planted copies of one random
// piece of plantedlength symbols drawn from pieceletters inserted at random places.
inline std::string randomsequence(Randomsource *rand, const std::string &letters, Uint length,
                                  Uint planted, Uint plantedlength,
                                  const std::string &pieceletters) {
  std::string s;
  for (Uint i = 0; i < length; i++) {
    s += letters[rand->next(letters.size())];
  }
  std::string piece;
  for (Uint i = 0; i < plantedlength; i++) {
    piece += pieceletters[rand->next(pieceletters.size())];
  }
  for (Uint k = 0; k < planted; k++) {
    s.insert(rand->next(s.size() + 1), piece);
  }
  return s;
}

// A Fasta record with lines of 60 symbols.
inline std::string fastarecord(const std::string &header, const std::string &sequence) {
  std::string record = ">" + header + "\n";
  for (Uint i = 0; i < sequence.size(); i += 60) {
    record += sequence.substr(i, 60) + "\n";
  }
  return record;
}

// A pair of repeat instances: (position1 < position2, length).
typedef std::tuple<Uint, Uint, Uint> Pair;

inline bool isregular(Uchar code, Uint numofchars) { return code < numofchars; }

// The length of the longest common extension of positions i and j over regular symbols, for
// every pair i < j, computed along the diagonals from the end.
class Commonextension {
 public:
  Commonextension(const std::vector<Uchar> &codes, Uint numofchars)
      : n(codes.size()), table((n + 1) * (n + 1), 0) {
    for (Uint i = n; i-- > 0;) {
      for (Uint j = n; j-- > i + 1;) {
        if (codes[i] == codes[j] && isregular(codes[i], numofchars)) {
          table[i * (n + 1) + j] = 1 + table[(i + 1) * (n + 1) + j + 1];
        }
      }
    }
  }
  Uint get(Uint i, Uint j) const { return table[i * (n + 1) + j]; }

 private:
  Uint n;
  std::vector<uint16_t> table;
};

// Left character of position p: a code, or 256 (distinct) for position 0 and special symbols.
inline Uint leftof(const std::vector<Uchar> &codes, Uint p, Uint numofchars) {
  if (p == 0 || !isregular(codes[p - 1], numofchars)) {
    return 256;
  }
  return codes[p - 1];
}

// Every maximal pair of length >= minlength: left-maximal (different or special left
// characters) and right-maximal (the longest common extension).
inline std::vector<Pair> brutemaxpairs(const std::vector<Uchar> &codes, Uint numofchars,
                                       Uint minlength) {
  const Uint n = codes.size();
  Commonextension lce(codes, numofchars);
  std::vector<Pair> pairs;
  for (Uint i = 0; i < n; i++) {
    for (Uint j = i + 1; j < n; j++) {
      const Uint length = lce.get(i, j);
      if (length < minlength || length == 0) {
        continue;
      }
      const Uint a = leftof(codes, i, numofchars), b = leftof(codes, j, numofchars);
      if (a == 256 || b == 256 || a != b) {
        pairs.emplace_back(i, j, length);
      }
    }
  }
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

// Every pair of occurrences of each supermaximal repeat of length >= minlength: a repeat whose
// occurrences have pairwise different right and pairwise different left characters (special
// symbols, the start and the end all differ from everything).
inline std::vector<Pair> brutesupermax(const std::vector<Uchar> &codes, Uint numofchars,
                                       Uint minlength) {
  const Uint n = codes.size();
  std::set<std::string> candidates;
  for (const Pair &pair : brutemaxpairs(codes, numofchars, minlength)) {
    const Uint p = std::get<0>(pair), length = std::get<2>(pair);
    candidates.insert(std::string(codes.begin() + p, codes.begin() + p + length));
  }
  std::vector<Pair> pairs;
  for (const std::string &w : candidates) {
    std::vector<Uint> occurrences;
    for (Uint p = 0; p + w.size() <= n; p++) {
      Uint k = 0;
      while (k < w.size() && codes[p + k] == (Uchar)w[k]) {
        k++;
      }
      if (k == w.size()) {
        occurrences.push_back(p);
      }
    }
    std::set<Uint> rights, lefts;
    bool distinct = true;
    Uint specialcount = 0;
    for (Uint p : occurrences) {
      const Uint end = p + w.size();
      const Uint right = end < n && isregular(codes[end], numofchars) ? codes[end] : 1000 + end;
      const Uint left = leftof(codes, p, numofchars);
      if (!rights.insert(right).second) {
        distinct = false;
      }
      if (left == 256) {
        specialcount++;
      } else if (!lefts.insert(left).second) {
        distinct = false;
      }
    }
    if (!distinct) {
      continue;
    }
    for (Uint a = 0; a < occurrences.size(); a++) {
      for (Uint b = a + 1; b < occurrences.size(); b++) {
        pairs.emplace_back(occurrences[a], occurrences[b], w.size());
      }
    }
  }
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

// Collects the pairs a self search reports, ordered (position1 < position2).
inline Sint collectpair(void *info, Uint length, Uint position1, Uint position2) {
  std::vector<Pair> *pairs = static_cast<std::vector<Pair> *>(info);
  pairs->emplace_back(std::min(position1, position2), std::max(position1, position2), length);
  return 0;
}

// A copy of piece with exactly errors random changes (distinct positions, at least one symbol
// apart): substitutions, and with edits also insertions and deletions, drawn from letters.
inline std::string mutatedcopy(Randomsource *rand, const std::string &piece, Uint errors,
                               bool edits, const std::string &letters) {
  std::string copy = piece;
  std::set<Uint> used;
  for (Uint e = 0; e < errors; e++) {
    Uint position;
    do {
      position = 1 + rand->next(copy.size() - 2);
    } while (used.count(position) > 0 || used.count(position - 1) > 0 ||
             used.count(position + 1) > 0);
    used.insert(position);
    const Uint kind = edits ? rand->next(3) : 0;
    if (kind == 0) {
      char c;
      do {
        c = letters[rand->next(letters.size())];
      } while (c == copy[position]);
      copy[position] = c;
    } else if (kind == 1) {
      copy.insert(copy.begin() + position, letters[rand->next(letters.size())]);
    } else {
      copy.erase(copy.begin() + position);
    }
  }
  return copy;
}

// Two symbols are equal in an alignment when their codes are equal and regular (a wildcard or a
// separator never equals anything).
inline bool alignequal(Uchar a, Uchar b) { return a == b && !ISSPECIAL(a); }

// The number of positions of two equally long code strings whose symbols are not alignequal.
inline Uint brutehamming(const Uchar *u, const Uchar *v, Uint length) {
  Uint mismatches = 0;
  for (Uint i = 0; i < length; i++) {
    mismatches += alignequal(u[i], v[i]) ? 0 : 1;
  }
  return mismatches;
}

// The unit-cost edit distance of two code strings by dynamic programming.
inline Uint bruteeditdistance(const Uchar *u, Uint ulength, const Uchar *v, Uint vlength) {
  std::vector<Uint> column(vlength + 1);
  for (Uint j = 0; j <= vlength; j++) {
    column[j] = j;
  }
  for (Uint i = 1; i <= ulength; i++) {
    Uint diagonal = column[0];
    column[0] = i;
    for (Uint j = 1; j <= vlength; j++) {
      const Uint above = column[j];
      column[j] = std::min({above + 1, column[j - 1] + 1,
                            diagonal + (alignequal(u[i - 1], v[j - 1]) ? 0 : 1)});
      diagonal = above;
    }
  }
  return column[vlength];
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
        if (!alignequal(u[i], v[j])) {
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

// Search parameters for exact matches of at least length symbols, with no e-value bound.
inline Matchparams exactparams(Uint length) {
  Matchparams params;
  memset(&params, 0, sizeof params);
  params.minimallength = length;
  params.searchlength = length;
  params.evalue = NOEVALUEBOUND;
  return params;
}

// ---------------------------------------------------------------- complete matches
// One complete occurrence: start in the index text, its length and its distance (0 exact,
// negative mismatches, positive differences).
typedef std::tuple<Uint, Uint, Sint> Completehit;

inline bool regularcode(Uchar code) { return code < (Uchar)WILDCARD; }

// Exact occurrences: every symbol regular and equal (a wildcard never matches).
inline std::vector<Completehit> bruteexactcomplete(const std::vector<Uchar> &text,
                                                   const std::vector<Uchar> &pattern) {
  std::vector<Completehit> hits;
  const Uint m = pattern.size();
  for (Uint s = 0; s + m <= text.size(); s++) {
    Uint j = 0;
    while (j < m && regularcode(text[s + j]) && text[s + j] == pattern[j]) {
      j++;
    }
    if (j == m) {
      hits.emplace_back(s, m, 0);
    }
  }
  return hits;
}

// Mismatches of the window at s (equal codes match, wildcards included), or -1 when the window
// holds a separator.
inline Sint brutewindowmismatches(const std::vector<Uchar> &text,
                                  const std::vector<Uchar> &pattern, Uint s) {
  Sint count = 0;
  for (Uint j = 0; j < pattern.size(); j++) {
    if (text[s + j] == (Uchar)SEPARATOR) {
      return -1;
    }
    if (text[s + j] != pattern[j]) {
      count++;
    }
  }
  return count;
}

inline std::vector<Completehit> brutehammingcomplete(const std::vector<Uchar> &text,
                                                     const std::vector<Uchar> &pattern, Uint k) {
  std::vector<Completehit> hits;
  const Uint m = pattern.size();
  for (Uint s = 0; s + m <= text.size(); s++) {
    const Sint count = brutewindowmismatches(text, pattern, s);
    if (count >= 0 && (Uint)count <= k) {
      hits.emplace_back(s, m, -count);
    }
  }
  return hits;
}

// The smallest number of mismatches of any window, or m + 1 when there is no window.
inline Uint brutesmallestmismatches(const std::vector<Uchar> &text,
                                    const std::vector<Uchar> &pattern) {
  Uint smallest = pattern.size() + 1;
  for (Uint s = 0; s + pattern.size() <= text.size(); s++) {
    const Sint count = brutewindowmismatches(text, pattern, s);
    if (count >= 0 && (Uint)count < smallest) {
      smallest = (Uint)count;
    }
  }
  return smallest;
}

// The prefix of text[r .. r+window-1] (up to a separator) with the smallest edit distance to
// the pattern, the longest among equals: {length, distance}; {0, m} when none is better.
inline std::pair<Uint, Uint> brutebestprefix(const std::vector<Uchar> &text, Uint r,
                                             Uint window, const std::vector<Uchar> &pattern) {
  const Uint m = pattern.size();
  std::vector<Uint> column(m + 1);
  for (Uint i = 0; i <= m; i++) {
    column[i] = i;
  }
  std::pair<Uint, Uint> best(0, m);
  for (Uint j = 0; j < window && r + j < text.size() && text[r + j] != (Uchar)SEPARATOR; j++) {
    const Uchar x = text[r + j];
    Uint diagonal = column[0];
    column[0] = j + 1;
    for (Uint i = 1; i <= m; i++) {
      const Uint cost = (pattern[i - 1] == x && regularcode(x)) ? 0 : 1;
      const Uint value = std::min({diagonal + cost, column[i] + 1, column[i - 1] + 1});
      diagonal = column[i];
      column[i] = value;
    }
    if (column[m] <= best.second) {
      best = std::make_pair(j + 1, column[m]);
    }
  }
  return best;
}

// Edit-distance occurrences: every start r (not a separator) with a text piece of distance at
// most k, found in descending order of r; with remred a hit at the start just before the kept
// one replaces it only with a smaller score. Each kept start gets the best prefix of its window
// min(m + k, n - r).
inline std::vector<Completehit> bruteeditcomplete(const std::vector<Uchar> &text,
                                                  const std::vector<Uchar> &pattern, Uint k,
                                                  bool remred) {
  const Uint m = pattern.size(), n = text.size();
  std::vector<std::pair<Uint, Uint>> hits;  // (start, score), descending
  for (Uint r = n; r-- > 0;) {
    if (text[r] == (Uchar)SEPARATOR) {
      continue;
    }
    const Uint score = brutebestprefix(text, r, std::min(m + k, n - r), pattern).second;
    if (score <= k) {
      hits.emplace_back(r, score);
    }
  }
  std::vector<Uint> kept;
  if (!remred) {
    for (const auto &hit : hits) {
      kept.push_back(hit.first);
    }
  } else {
    bool open = false;
    std::pair<Uint, Uint> group;
    for (const auto &hit : hits) {
      if (open && hit.first + 1 == group.first) {
        if (hit.second < group.second) {
          group = hit;
        }
        continue;
      }
      if (open) {
        kept.push_back(group.first);
      }
      open = true;
      group = hit;
    }
    if (open) {
      kept.push_back(group.first);
    }
  }
  std::vector<Completehit> result;
  for (Uint r : kept) {
    const auto best = brutebestprefix(text, r, std::min(m + k, n - r), pattern);
    result.emplace_back(r, best.first, (Sint)best.second);
  }
  return result;
}

// The smallest edit distance of the pattern to any text piece (at most m).
inline Uint brutesmallestdifferences(const std::vector<Uchar> &text,
                                     const std::vector<Uchar> &pattern) {
  const Uint m = pattern.size();
  Uint smallest = m;
  for (Uint r = 0; r < text.size(); r++) {
    if (text[r] != (Uchar)SEPARATOR) {
      smallest = std::min(smallest, brutebestprefix(text, r, 2 * m, pattern).second);
    }
  }
  return smallest;
}

// Distance arguments: plain, percentage, best mode.
enum class Distancearg { plain = 0, percentage = 1, best = 2 };

// The complete occurrences of one query as the matchers define them, or std::nullopt-like
// "refused" (refused set) when the search refuses the query: on both routes a threshold of at
// least the query length, on the indexed route the exact search (kind 0) of a query shorter than
// the prefix length of the index. In best mode a smallest count of the query length or more is
// no occurrence. kind 0 exact, 1 hamming, 2 edit.
inline std::vector<Completehit> brutecompletequery(const std::vector<Uchar> &text,
                                                   const std::vector<Uchar> &pattern, int kind,
                                                   Distancearg arg, Uint value, bool online,
                                                   bool remred, bool *refused,
                                                   Uint prefixlength = 0) {
  *refused = false;
  const Uint m = pattern.size();
  if (m == 0) {
    return {};  // an empty query is not searched
  }
  const bool shortindexed = !online && m < prefixlength;
  if (kind == 0) {
    *refused = shortindexed;
    return shortindexed ? std::vector<Completehit>{} : bruteexactcomplete(text, pattern);
  }
  Uint k = value;
  if (arg == Distancearg::percentage) {
    k = m * value / 100;
  } else if (arg == Distancearg::best) {
    const Uint bound = m * value / 100;
    // Hamming: two wildcards match, so zero mismatches need no exact occurrence.
    const Uint smallest = kind == 1 ? brutesmallestmismatches(text, pattern)
                          : !bruteexactcomplete(text, pattern).empty()
                              ? 0
                              : brutesmallestdifferences(text, pattern);
    if (smallest > bound || smallest >= m) {
      return {};
    }
    k = smallest;
  }
  if (k > 0 && k >= m) {
    *refused = true;
    return {};
  }
  if (kind == 1) {
    return brutehammingcomplete(text, pattern, k);
  }
  return bruteeditcomplete(text, pattern, k, remred);
}

}  // namespace searchtest
