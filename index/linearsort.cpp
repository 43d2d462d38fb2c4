// Linear-time suffix sorting by induced sorting and lcp values by the permuted lcp array.
//
// The induced sort works on the mirror image of the wanted order: every symbol's rank is
// reversed, so that the end of the text becomes the smallest symbol (the sentinel the method
// needs), wildcards and separators come next (a later position ranks lower), and the regular
// codes follow in descending order. No suffix is a prefix of another (each ends with the unique
// end symbol), so reversing the symbol order exactly reverses the order of the suffixes: the
// suffix array of the mirror image, read backwards, is the wanted one.
//
// The end and the special positions are symbols of their own, each with a bucket of one suffix
// at the front of the mirrored suffix array; they are put there first and never moved, so the
// buckets of the first level are only those of the regular codes (at most 256). The reduced
// problems of the recursion are integer strings whose last symbol is a unique 0.
//
// Terms: a suffix is S-type when it is smaller than its right neighbour (in the mirrored order),
// L-type when larger; an LMS position is an S-type one whose left neighbour is L-type; an LMS
// substring runs from one LMS position to the next, both included.
#include "linearsort.h"

#include <algorithm>
#include <cstring>

namespace {

template <typename T>
constexpr T EMPTYSLOT = (T)~(T)0;

// How far ahead the inducing scans fetch what they will read for a later slot.
constexpr Uint PREFETCHDISTANCE = 32;

// One bit per position: 1 for an S-type suffix, 0 for an L-type one. Bits beyond the length
// are 0.
struct Typebits {
  Uint *words;
  Uint numofwords;

  explicit Typebits(Uint len)
      : words(ALLOCSPACE(nullptr, Uint, (len + 63) / 64)), numofwords((len + 63) / 64)
  {
    std::fill(words, words + numofwords, (Uint)0);
  }
  ~Typebits() { FREESPACE(words); }
  Typebits(const Typebits &) = delete;
  Typebits &operator=(const Typebits &) = delete;

  bool isS(Uint i) const { return (words[i >> 6] >> (i & 63)) & 1; }
  void prefetch(Uint i) const { __builtin_prefetch(words + (i >> 6)); }
  // Calls visit(p) for every LMS position p, ascending.
  template <typename Visit>
  void eachLMS(Visit visit) const
  {
    Uint previoustop = 1;  // position -1 counts as S-type, so position 0 is never LMS
    for (Uint w = 0; w < numofwords; w++) {
      const Uint s = words[w];
      Uint lms = s & ~((s << 1) | previoustop);
      previoustop = s >> 63;
      while (lms != 0) {
        visit((w << 6) + (Uint)__builtin_ctzl(lms));
        lms &= lms - 1;
      }
    }
  }
  // The same positions, descending.
  template <typename Visit>
  void eachLMSdescending(Visit visit) const
  {
    for (Uint w = numofwords; w-- > 0;) {
      const Uint s = words[w];
      Uint lms = s & ~((s << 1) | (w > 0 ? words[w - 1] >> 63 : 1));
      while (lms != 0) {
        const Uint bit = 63 - (Uint)__builtin_clzl(lms);
        visit((w << 6) + bit);
        lms &= ~((Uint)1 << bit);
      }
    }
  }
};

// Collects the bits of positions visited in descending order into the words of a Typebits.
struct Typewriter {
  Typebits &types;
  Uint word = 0;
  void put(Uint i, bool stype)
  {
    word |= (Uint)stype << (i & 63);
    if ((i & 63) == 0) {
      types.words[i >> 6] = word;
      word = 0;
    }
  }
};

// The text as the first level sees it: positions 0..n, position n the end.
template <typename T>
struct Textview {
  const Uchar *codes;
  Uint n;
  bool special;
  Uint numofsymbols;    // regular codes: 254 (special comparison) or 256
  Uint numoffixed;      // the end and the special positions
  T count[256];         // occurrences of each regular code
  T lcount[256];        // L-type positions of each regular code

  Uint length() const { return n + 1; }
  bool isspecialcode(Uchar c) const { return special && c > UNDEFSYMBOL; }
  bool fixed(Uint i) const { return i >= n || isspecialcode(codes[i]); }
  // Bucket number of regular code c: codes in descending order.
  Uint bucketof(Uchar c) const { return numofsymbols - 1 - c; }
  Uint bucketat(Uint p) const { return bucketof(codes[p]); }
  // Whether positions a and b (distinct) hold different symbols.
  bool differ(Uint a, Uint b) const { return fixed(a) || fixed(b) || codes[a] != codes[b]; }
  void prefetch(Uint p) const { __builtin_prefetch(codes + p); }

  // Types (mirrored order: end < special positions < regular codes descending) and counts.
  void computetypes(Typebits &types)
  {
    std::fill(count, count + 256, (T)0);
    std::fill(lcount, lcount + 256, (T)0);
    Typewriter writer{types};
    writer.put(n, true);
    bool nextS = true, nextfixed = true;
    Uchar nextcode = 0;
    Uint specials = 0;
    for (Uint i = n; i-- > 0;) {
      const Uchar c = codes[i];
      bool stype;
      if (isspecialcode(c)) {
        specials++;
        stype = !nextfixed;
        nextfixed = true;
      } else {
        stype = !nextfixed && (c > nextcode || (c == nextcode && nextS));
        count[c]++;
        if (!stype) {
          lcount[c]++;
        }
        nextfixed = false;
      }
      writer.put(i, stype);
      nextS = stype;
      nextcode = c;
    }
    numoffixed = 1 + specials;
  }
  void fillbuckets(T *bucket, bool tails) const
  {
    Uint sum = numoffixed;
    for (Uint b = 0; b < numofsymbols; b++) {
      const Uint c = numofsymbols - 1 - b;
      bucket[b] = (T)(tails ? sum + count[c] : sum);
      sum += count[c];
    }
  }
  // The end first, then the special positions from the last to the first.
  void placefixed(T *sa) const
  {
    sa[0] = (T)n;
    if (special) {
      Uint k = 1;
      for (Uint i = n; i-- > 0;) {
        if (codes[i] > UNDEFSYMBOL) {
          sa[k++] = (T)i;
        }
      }
    }
  }
  // Places each sorted LMS suffix sa[i] (i < n1) at the end of its bucket, then the fixed ones.
  void placesortedLMS(T *sa, Uint n1, T *bucket) const
  {
    fillbuckets(bucket, true);
    for (Uint i = n1; i-- > 0;) {
      const Uint p = (Uint)sa[i];
      sa[i] = EMPTYSLOT<T>;
      if (!fixed(p)) {
        sa[--bucket[bucketof(codes[p])]] = (T)p;
      }
    }
    placefixed(sa);
  }

  // Induces the L-type and then the S-type suffixes from those in place. It reads only the code
  // of each suffix's left neighbour k: the type of the suffix j itself follows from its slot
  // (in a bucket the L-type suffixes come first), and a regular k left of j in the bucket of
  // code v is L-type when its code is smaller (ranks higher in the mirrored order), or equal to v
  // with j L-type. A special k is never moved.
  void induce(T *sa, const Typebits &, T *bucket) const
  {
    const Uint len = length();
    auto prefetch = [&](Uint i) {
      const T j = sa[i];
      if (j != EMPTYSLOT<T> && j > 0) {
        __builtin_prefetch(codes + j - 1);
      }
    };
    // L-type suffixes, left to right, into the bucket heads.
    fillbuckets(bucket, false);
    Uint i = 0;
    for (; i < numoffixed; i++) {
      const T j = sa[i];
      if (j > 0 && !isspecialcode(codes[j - 1])) {
        sa[bucket[bucketof(codes[j - 1])]++] = j - 1;  // left of the end or a special: L-type
      }
    }
    for (Uint b = 0; b < numofsymbols; b++) {
      const Uchar v = (Uchar)(numofsymbols - 1 - b);
      const Uint lend = i + lcount[v], end = i + count[v];
      for (; i < end; i++) {
        if (i + PREFETCHDISTANCE < len) {
          prefetch(i + PREFETCHDISTANCE);
        }
        const T j = sa[i];
        if (j == EMPTYSLOT<T> || j == 0) {
          continue;
        }
        const Uchar c = codes[j - 1];
        if (!isspecialcode(c) && (c < v || (c == v && i < lend))) {
          sa[bucket[bucketof(c)]++] = j - 1;
        }
      }
    }
    // S-type suffixes, right to left, into the bucket tails. Left of a fixed position there is
    // never an S-type regular suffix, so the fixed slots need no scan.
    fillbuckets(bucket, true);
    i = len;
    for (Uint b = numofsymbols; b-- > 0;) {
      const Uchar v = (Uchar)(numofsymbols - 1 - b);
      const Uint start = i - count[v], lend = start + lcount[v];
      while (i > start) {
        i--;
        if (i >= PREFETCHDISTANCE) {
          prefetch(i - PREFETCHDISTANCE);
        }
        const T j = sa[i];
        if (j == EMPTYSLOT<T> || j == 0) {
          continue;
        }
        const Uchar c = codes[j - 1];
        if (!isspecialcode(c) && (c > v || (c == v && i >= lend))) {
          sa[--bucket[bucketof(c)]] = j - 1;
        }
      }
    }
  }

  // After the first inducing: moves the LMS suffixes, in their order, to sa[0..n1-1]; returns
  // n1. A regular S-type suffix j is LMS when its left neighbour is regular with a smaller code
  // (L-type); a special position is LMS when a regular symbol follows it; the end is LMS.
  Uint compactLMS(T *sa, const Typebits &) const
  {
    Uint n1 = 0;
    for (Uint i = 0; i < numoffixed; i++) {
      const Uint j = (Uint)sa[i];
      if (j > 0 && (j == n || (j + 1 < n && !isspecialcode(codes[j + 1])))) {
        sa[n1++] = (T)j;
      }
    }
    Uint i = numoffixed;
    for (Uint b = 0; b < numofsymbols; b++) {
      const Uchar v = (Uchar)(numofsymbols - 1 - b);
      const Uint end = i + count[v];
      for (i += lcount[v]; i < end; i++) {
        const Uint j = (Uint)sa[i];
        if (j > 0 && !isspecialcode(codes[j - 1]) && codes[j - 1] < v) {
          sa[n1++] = (T)j;
        }
      }
    }
    return n1;
  }
};

// A reduced problem: s[0..len-1] over 0..numofsymbols-1, s[len-1] = 0 occurring once.
template <typename T>
struct Integerview {
  const T *s;
  Uint len;
  Uint numofsymbols;

  Uint length() const { return len; }
  bool fixed(Uint) const { return false; }
  Uint bucketat(Uint p) const { return (Uint)s[p]; }
  bool differ(Uint a, Uint b) const { return s[a] != s[b]; }
  void prefetch(Uint p) const { __builtin_prefetch(s + p); }
  void computetypes(Typebits &types) const
  {
    Typewriter writer{types};
    writer.put(len - 1, true);
    bool nextS = true;
    for (Uint i = len - 1; i-- > 0;) {
      const bool stype = s[i] < s[i + 1] || (s[i] == s[i + 1] && nextS);
      writer.put(i, stype);
      nextS = stype;
    }
  }
  void fillbuckets(T *bucket, bool tails) const
  {
    std::fill(bucket, bucket + numofsymbols, (T)0);
    for (Uint i = 0; i < len; i++) {
      bucket[s[i]]++;
    }
    Uint sum = 0;
    for (Uint c = 0; c < numofsymbols; c++) {
      sum += bucket[c];
      bucket[c] = (T)(tails ? sum : sum - bucket[c]);
    }
  }
  void placefixed(T *) const {}
  void placesortedLMS(T *sa, Uint n1, T *bucket) const
  {
    fillbuckets(bucket, true);
    for (Uint i = n1; i-- > 0;) {
      const T p = sa[i];
      sa[i] = EMPTYSLOT<T>;
      sa[--bucket[s[p]]] = p;
    }
  }
  void induce(T *sa, const Typebits &types, T *bucket) const
  {
    auto prefetch = [&](Uint i) {
      const T j = sa[i];
      if (j != EMPTYSLOT<T> && j > 0) {
        __builtin_prefetch(s + j - 1);
        types.prefetch(j - 1);
      }
    };
    fillbuckets(bucket, false);
    for (Uint i = 0; i < len; i++) {
      if (i + PREFETCHDISTANCE < len) {
        prefetch(i + PREFETCHDISTANCE);
      }
      const T j = sa[i];
      if (j != EMPTYSLOT<T> && j > 0 && !types.isS(j - 1)) {
        sa[bucket[s[j - 1]]++] = j - 1;
      }
    }
    fillbuckets(bucket, true);
    for (Uint i = len; i-- > 0;) {
      if (i >= PREFETCHDISTANCE) {
        prefetch(i - PREFETCHDISTANCE);
      }
      const T j = sa[i];
      if (j != EMPTYSLOT<T> && j > 0 && types.isS(j - 1)) {
        sa[--bucket[s[j - 1]]] = j - 1;
      }
    }
  }
  Uint compactLMS(T *sa, const Typebits &types) const
  {
    Uint n1 = 0;
    for (Uint i = 0; i < len; i++) {
      const Uint j = (Uint)sa[i];
      if (j > 0 && types.isS(j) && !types.isS(j - 1)) {
        sa[n1++] = (T)j;
      }
    }
    return n1;
  }
};

// Sorts the suffixes of the view into sa[0..len-1] (mirrored order for the text view); the
// view's types are already computed.
template <typename T, typename View>
void inducedsort(T *sa, const View &view, const Typebits &types)
{
  const Uint len = view.length();
  T *bucket = ALLOCSPACE(nullptr, T, view.numofsymbols);

  // Stage 1: sort the LMS substrings by inducing from the LMS positions in any order.
  std::fill(sa, sa + len, EMPTYSLOT<T>);
  view.fillbuckets(bucket, true);
  types.eachLMS([&](Uint p) {
    if (!view.fixed(p)) {
      sa[--bucket[view.bucketat(p)]] = (T)p;
    }
  });
  view.placefixed(sa);
  view.induce(sa, types, bucket);
  const Uint n1 = view.compactLMS(sa, types);

  // Name the LMS substrings. First the length of each goes to sa[n1 + p/2] (LMS positions are
  // at least two apart, and n1 <= len/2); two substrings are equal when their lengths and
  // symbols are (the types follow from the symbols, the last position being S-type). The other
  // slots of sa[n1..len-1] are never read.
  Uint previouslms = len;
  types.eachLMS([&](Uint p) {
    if (previouslms < len) {
      sa[n1 + previouslms / 2] = (T)(p - previouslms + 1);
    }
    previouslms = p;
  });
  sa[n1 + (len - 1) / 2] = 1;
  Uint names = 0, previous = len, previouslength = 0;
  for (Uint i = 0; i < n1; i++) {
    if (i + PREFETCHDISTANCE < n1) {
      const Uint ahead = (Uint)sa[i + PREFETCHDISTANCE];
      __builtin_prefetch(sa + n1 + ahead / 2);
      view.prefetch(ahead);
    }
    const Uint p = (Uint)sa[i];
    const Uint plength = (Uint)sa[n1 + p / 2];
    bool different = plength != previouslength;
    for (Uint d = 0; !different && d < plength; d++) {
      different = view.differ(p + d, previous + d);
    }
    if (different) {
      names++;
      previous = p;
      previouslength = plength;
    }
    sa[n1 + p / 2] = (T)(names - 1);
  }
  // The reduced string, in text order, at the end of sa: the names of the LMS positions from
  // the last one down. The r-th position p from the right goes to slot len-1-r, which lies
  // beyond the slots n1 + p'/2 of all positions p' < p still to be read.
  Uint j = len;
  types.eachLMSdescending([&](Uint p) { sa[--j] = sa[n1 + p / 2]; });
  T *reduced = sa + len - n1;

  // Stage 2: sort the reduced problem into sa[0..n1-1]. The bucket array is released meanwhile,
  // so that at most one level's array of a large reduced alphabet exists at a time.
  FREESPACE(bucket);
  if (names < n1) {
    Integerview<T> sub{reduced, n1, names};
    Typebits subtypes(n1);
    sub.computetypes(subtypes);
    inducedsort(sa, sub, subtypes);
  } else {
    for (Uint i = 0; i < n1; i++) {
      sa[reduced[i]] = (T)i;
    }
  }
  // Map ranks of the reduced string back to LMS positions.
  j = 0;
  types.eachLMS([&](Uint p) { reduced[j++] = (T)p; });
  for (Uint i = 0; i < n1; i++) {
    sa[i] = reduced[sa[i]];
  }
  std::fill(sa + n1, sa + len, EMPTYSLOT<T>);

  bucket = ALLOCSPACE(nullptr, T, view.numofsymbols);
  // Stage 3: the sorted LMS suffixes at their bucket ends (the i-th smallest goes to a slot at
  // or beyond i, so nothing unread is overwritten), then induce all others.
  view.placesortedLMS(sa, n1, bucket);
  view.induce(sa, types, bucket);
  FREESPACE(bucket);
}

}  // namespace

template <typename T>
int linearsortsuffixes(T *suftab, const Uchar *codes, Uint n, bool special)
{
  if (sizeof(T) < sizeof(Uint) && n > LINEARSORTMAX32) {
    ERRORMSG("sequence of length %lu is too long for %lu-bit suffix sorting", n,
             (Uint)(8 * sizeof(T)));
    return -1;
  }
  if (n == 0) {
    suftab[0] = 0;
    return 0;
  }
  Textview<T> view;
  view.codes = codes;
  view.n = n;
  view.special = special;
  view.numofsymbols = special ? (Uint)UNDEFSYMBOL + 1 : 256;
  {
    Typebits types(n + 1);
    view.computetypes(types);
    inducedsort(suftab, view, types);
  }
  std::reverse(suftab, suftab + n + 1);
  return 0;
}

int linearsortsuffixeswide(Uint *suftab, const Uchar *codes, Uint n, bool special)
{
  if (n > LINEARSORTMAX32) {
    return linearsortsuffixes<Uint>(suftab, codes, n, special);
  }
  // The 32-bit table occupies the first half of the block; entry i moves from byte 4i to byte
  // 8i, so widening from the last entry down never overwrites an entry not yet moved.
  // The entries are read bytewise (memcpy) because the block is reinterpreted in place.
  const int retcode =
      linearsortsuffixes<uint32_t>(reinterpret_cast<uint32_t *>(suftab), codes, n, special);
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(suftab);
  for (Uint i = n + 1; i-- > 0;) {
    uint32_t entry;
    std::memcpy(&entry, bytes + i * sizeof entry, sizeof entry);
    suftab[i] = entry;
  }
  return retcode;
}

template <typename T>
void linearphitoplcp(T *phi, const Uchar *codes, Uint n, bool special)
{
  Uint l = 0;
  for (Uint p = 0; p <= n; p++) {
    if (p + PREFETCHDISTANCE <= n) {
      const Uint ahead = (Uint)phi[p + PREFETCHDISTANCE] + l;
      if (ahead < n) {
        __builtin_prefetch(codes + ahead);
      }
    }
    const Uint q = (Uint)phi[p];
    while (p + l < n && q + l < n && codes[p + l] == codes[q + l] &&
           !(special && codes[p + l] > UNDEFSYMBOL)) {
      l++;
    }
    phi[p] = (T)l;
    if (l > 0) {
      l--;
    }
  }
}

template <typename T>
void linearlcpvalues(T *lcptab, const T *suftab, const Uchar *codes, Uint n, bool special)
{
  T *plcp = ALLOCSPACE(nullptr, T, n + 1);
  Uint previous = n;
  linearphiscatter(plcp, suftab, n + 1, &previous);
  linearphitoplcp(plcp, codes, n, special);
  linearplcpgather(lcptab, plcp, suftab, n + 1);
  FREESPACE(plcp);
}

template int linearsortsuffixes<uint32_t>(uint32_t *, const Uchar *, Uint, bool);
template int linearsortsuffixes<Uint>(Uint *, const Uchar *, Uint, bool);
template void linearphitoplcp<uint32_t>(uint32_t *, const Uchar *, Uint, bool);
template void linearphitoplcp<Uint>(Uint *, const Uchar *, Uint, bool);
template void linearlcpvalues<uint32_t>(uint32_t *, const uint32_t *, const Uchar *, Uint, bool);
template void linearlcpvalues<Uint>(Uint *, const Uint *, const Uchar *, Uint, bool);
