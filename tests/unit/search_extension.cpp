// Diagonal fronts, the hamming tables, the store of non-contained matches and the seed
// extensions under hamming and edit distance, checked against brute force on random DNA with
// planted approximate repeats.
#include "search_testutil.h"

#include "evalues.h"
#include "extension.h"
#include "querymatch.h"

using namespace searchtest;

namespace {

// Each test must give back everything it took from the space accounting: TearDown fails the test
// if getspacecurrent() is not zero once the test body has run, so every init call below needs its
// matching free.
class Extension : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(getspacecurrent(), (Uint)0); }
};

// Draws codes from 0 to 3, one per position; with wildcards set, a further draw of 0 out of 12
// replaces the code by WILDCARD, so roughly one code in twelve becomes a wildcard.
std::vector<Uchar> randomcodes(Randomsource *rand, Uint length, bool wildcards) {
  std::vector<Uchar> codes(length);
  for (Uchar &code : codes) {
    code = (Uchar)rand->next(4);
    if (wildcards && rand->next(12) == 0) {
      code = (Uchar)WILDCARD;
    }
  }
  return codes;
}

// A similar string: codes with a few random edits.
std::vector<Uchar> similarcodes(Randomsource *rand, std::vector<Uchar> codes, Uint edits) {
  // Each edit draws a kind (0 substitution, 1 insertion, otherwise deletion) and a position in
  // 0..size. An insertion at size appends, but a substitution or deletion at size does nothing,
  // and a substitution may draw the same symbol again. So the result is within edit distance edits
  // of the input, not exactly edits away.
  for (Uint e = 0; e < edits; e++) {
    const Uint kind = rand->next(3), position = rand->next(codes.size() + 1);
    if (kind == 0 && position < codes.size()) {
      codes[position] = (Uchar)rand->next(4);
    } else if (kind == 1) {
      codes.insert(codes.begin() + position, (Uchar)rand->next(4));
    } else if (position < codes.size()) {
      codes.erase(codes.begin() + position);
    }
  }
  return codes;
}

// The furthest row r on diagonal i with distance(u[0..r), v[0..r+i)) <= d, or -1.
Sint brutefurthest(const std::vector<Uchar> &u, const std::vector<Uchar> &v, Sint i, Uint d) {
  // Scans every row and keeps overwriting best, so the largest qualifying row wins, not the first.
  // Rows whose column r + i falls outside v are skipped. Example: u of length 3, v of length 2 and
  // i = -1 allow only rows 1 to 3.
  Sint best = -1;
  for (Sint r = 0; r <= (Sint)u.size(); r++) {
    if (r + i < 0 || r + i > (Sint)v.size()) {
      continue;
    }
    if (bruteeditdistance(u.data(), r, v.data(), r + i) <= d) {
      best = r;
    }
  }
  return best;
}

// Unbounded, frontsepdistance must equal the full dynamic programming distance. Bounded by
// maxdist, it must return that distance when it is at most maxdist and -1 otherwise. Wildcards
// appear in u on even trials, and v is unrelated to u on every third trial.
TEST_F(Extension, FrontsepdistanceAgreesWithDynamicProgramming) {
  Randomsource rand(5);
  for (Uint trial = 0; trial < 400; trial++) {
    const std::vector<Uchar> u = randomcodes(&rand, rand.next(14), trial % 2 == 0);
    const std::vector<Uchar> v =
        trial % 3 == 0 ? randomcodes(&rand, rand.next(14), false) : similarcodes(&rand, u, 3);
    const Uint distance = bruteeditdistance(u.data(), u.size(), v.data(), v.size());
    EXPECT_EQ(frontsepdistance(false, 0, u.data(), u.size(), v.data(), v.size()),
              (Sint)distance);
    for (Uint maxdist : {(Uint)0, (Uint)1, (Uint)3, (Uint)6}) {
      EXPECT_EQ(frontsepdistance(true, maxdist, u.data(), u.size(), v.data(), v.size()),
                distance <= maxdist ? (Sint)distance : -1)
          << "trial " << trial << " maxdist " << maxdist;
    }
  }
}

// The parts after the first separator differ completely yet give distance 0, so only the symbols
// before a separator are compared.
TEST_F(Extension, FrontsepdistanceStopsAtSeparators) {
  const Uchar sep = (Uchar)SEPARATOR;
  const std::vector<Uchar> u = {0, 1, 2, 3, sep, 0, 0, 0}, v = {0, 1, 2, 3, sep, 3, 3};
  EXPECT_EQ(frontsepdistance(true, 2, u.data(), u.size(), v.data(), v.size()), 0);
  const std::vector<Uchar> w = {0, 1, 3, 3, sep, 2};
  // w differs from u in one symbol before its separator (3 against 2), hence 1.
  EXPECT_EQ(frontsepdistance(true, 2, u.data(), u.size(), w.data(), w.size()), 1);
  const std::vector<Uchar> x = {0, 1, sep, 2, 3};
  // x has only 0 1 before its separator against 0 1 2 3 in u, so two deletions give 2.
  EXPECT_EQ(frontsepdistance(true, 3, u.data(), u.size(), x.data(), x.size()), 2);
  // The same string at the same address is at distance 0.
  EXPECT_EQ(frontsepdistance(true, 0, u.data(), 4, u.data(), 4), 0);
}

// For every front d up to the returned last one, each cell on diagonal i holds a row. The test
// checks that this row is reached within d and never lies beyond the brute force furthest row.
// With k = 14 on every third trial, k usually exceeds the distance, so the early stop is
// exercised.
TEST_F(Extension, RightfrontsHoldTheFurthestReachingRows) {
  Randomsource rand(11);
  for (Uint trial = 0; trial < 120; trial++) {
    const std::vector<Uchar> u = randomcodes(&rand, rand.next(16), trial % 2 == 1);
    const std::vector<Uchar> v = similarcodes(&rand, u, rand.next(5));
    const Uint k = trial % 3 == 0 ? 14 : rand.next(6);
    Frontspace space;
    initfrontspace(&space);
    const Sint last = rightfronts(&space, k, u.data(), u.size(), v.data(), v.size());
    ASSERT_LE(last, (Sint)k);
    for (Sint d = 0; d <= last; d++) {
      const Frontvalues *front = &space.fronts[d];
      // Once d exceeds the shorter length, diagonals strictly between -band and band are left
      // unchecked. Example: lengths 5 and 7 with d = 8 give band 3, so diagonals -2 to 2 are
      // skipped.
      const Sint band = d - (Sint)std::min(u.size(), v.size());
      for (Sint c = 0; c < front->width; c++) {
        const Sint i = front->left + c;
        if (band > 0 && -band < i && i < band) {
          continue;
        }
        // A negative row marks a diagonal that front d does not reach.
        const Sint row = space.cells[front->offset + c];
        const Sint furthest = brutefurthest(u, v, i, d);
        SCOPED_TRACE(::testing::Message() << "trial " << trial << " front " << d
                                          << " diagonal " << i);
        if (row >= 0) {
          EXPECT_LE(row, furthest);
          EXPECT_LE(bruteeditdistance(u.data(), row, v.data(), row + i), (Uint)d);
        }
        // A furthest point inside both strings is found; at an end of a string the rows of
        // neighbouring fronts may not lead onto it.
        if (furthest >= 0 && furthest < (Sint)u.size() && furthest + i < (Sint)v.size()) {
          EXPECT_EQ(row, furthest);
        }
      }
    }
    // A last below k means the fronts ended before using all k differences.
    if (last < (Sint)k) {
      // Every point was reached: the whole of both strings is within distance last.
      EXPECT_LE(bruteeditdistance(u.data(), u.size(), v.data(), v.size()), (Uint)last);
    }
    freefrontspace(&space);
  }
}

// The strings are read leftwards from index 7. u[7] = 2 and v[7] = 3 differ, indices 6 down to 1
// agree (1 0 3 2 1 0 in both), and index 0 differs again.
TEST_F(Extension, LeftfrontsLeaveALongExactRunToItsOwnSeed) {
  // Reading leftwards from the seed start: one mismatch, then 6 equal symbols.
  const std::vector<Uchar> u = {0, 0, 1, 2, 3, 0, 1, 2, 9, 9, 9, 9};
  const std::vector<Uchar> v = {1, 0, 1, 2, 3, 0, 1, 3, 9, 9, 9, 9};
  Frontspace space;
  initfrontspace(&space);
  // The front 1 cell on diagonal 0 slides over the 6 equal symbols.
  EXPECT_EQ(leftfronts(&space, 3, u.data(), 8, v.data(), 8, 6), 1);
  // The cell for diagonal 0 in front 1 sits at offset minus left; it is negative because that
  // diagonal was dropped.
  EXPECT_LT(space.cells[space.fronts[1].offset + 0 - space.fronts[1].left], 0);
  // With seed length 7 the run of 6 is too short to be another seed, and the extension carries on.
  EXPECT_EQ(leftfronts(&space, 3, u.data(), 8, v.data(), 8, 7), 3);
  // A run of seed length right at the seed start leaves nothing to this seed.
  const std::vector<Uchar> w = {3, 0, 1, 2, 3, 0, 1, 2};
  // Leftwards from index 6, w and u agree on 1 0 3 2 1 0 at once, a run of at least the seed
  // length 4 right at the seed start, so -1 is returned.
  EXPECT_EQ(leftfronts(&space, 3, u.data(), 7, w.data(), 7, 4), -1);
  freefrontspace(&space);
}

// The table lists the positions where u and v differ, up to k + 1 of them. When fewer than k + 1
// differences exist before the length or v's first separator, the position where scanning stopped
// is added. The count therefore always lies between 1 and k + 1.
TEST_F(Extension, HammingTablesNeverExceedKPlusOneEntries) {
  Randomsource rand(3);
  const Uchar sep = (Uchar)SEPARATOR;
  for (Uint trial = 0; trial < 300; trial++) {
    const Uint k = rand.next(5);
    std::vector<Uchar> u = randomcodes(&rand, rand.next(20), true);
    // v starts as a copy of u, so both have the same length; about a quarter of its symbols are
    // then redrawn, possibly to the same value.
    std::vector<Uchar> v = u;
    for (Uchar &code : v) {
      if (rand.next(4) == 0) {
        code = (Uchar)rand.next(4);
      }
    }
    // In a third of the trials a separator is placed in v to cut the table short.
    if (!v.empty() && rand.next(3) == 0) {
      v[rand.next(v.size())] = sep;
    }
    std::vector<Uint> table(k + 1);
    const Uint count = hammingtable(table.data(), k, u.data(), u.size(), v.data(), v.size(), 1, 0);
    ASSERT_GE(count, (Uint)1);
    ASSERT_LE(count, k + 1);
    // Brute force: the positions that differ, then the boundary.
    std::vector<Uint> expected;
    Uint i = 0;
    // The loop keeps going while at most k differences are recorded, so it can collect k + 1 of
    // them; the boundary is added only if there is still room.
    for (; i < u.size() && v[i] != sep && expected.size() <= k; i++) {
      if (!alignequal(u[i], v[i])) {
        expected.push_back(i);
      }
    }
    if (expected.size() <= k) {
      expected.push_back(i);
    }
    EXPECT_EQ(std::vector<Uint>(table.begin(), table.begin() + count), expected);
  }
  Uint one[1];
  const std::vector<Uchar> a = {2, 1, 1}, b = {3, 1, 1};
  // No symbol, one differing symbol, k = 0.
  EXPECT_EQ(hammingtable(one, 0, a.data(), 0, b.data(), 0, 1, 0), (Uint)1);
  EXPECT_EQ(one[0], (Uint)0);
  Uint two[2];
  // With k = 1 and one symbol, 2 against 3 differs at 0 and the boundary follows at 1.
  EXPECT_EQ(hammingtable(two, 1, a.data(), 1, b.data(), 1, 1, 0), (Uint)2);
  EXPECT_EQ(two[1], (Uint)1);
  // With k = 0 the first difference at 0 fills the single entry, and the rest is not scanned.
  EXPECT_EQ(hammingtable(one, 0, a.data(), 3, b.data(), 3, 1, 0), (Uint)1);
  // The seed rule: a run of two equal symbols after the first difference.
  EXPECT_EQ(hammingtable(two, 1, a.data(), 3, b.data(), 3, 1, 2), (Uint)1);
  // Starting one symbol later, the strings open with the equal run 1 1, so no entry is produced.
  EXPECT_EQ(hammingtable(two, 1, a.data() + 1, 2, b.data() + 1, 2, 1, 2), (Uint)0);
}

// ---------------------------------------------------------------- the store

Foundmatch storedmatch(Uint p1, Uint l1, Uint p2, Uint l2) {
  // Every field other than the two positions and two lengths gets a fixed value, so matches built
  // here differ only in those four.
  return Foundmatch{0, 1, p1, l1, p2, l2, 0, 0};
}

bool samematch(const Foundmatch &a, const Foundmatch &b) {
  // Compares the whole object byte by byte, so every field must agree, not only positions and
  // lengths.
  return memcmp(&a, &b, sizeof a) == 0;
}

// Both instances of b must lie inside the matching instances of a; equal matches contain each
// other.
bool contains(const Foundmatch &a, const Foundmatch &b) {
  return a.position1 <= b.position1 && b.position1 + b.length1 <= a.position1 + a.length1 &&
         a.position2 <= b.position2 && b.position2 + b.length2 <= a.position2 + a.length2;
}

// The store kept by a plain scan: append, drop again when contained, otherwise fill each hole
// of a contained match with the last match, examining the hole again.
void linearadd(std::vector<Foundmatch> *store, const Foundmatch &match) {
  // A match contained in any stored one, a duplicate included, is dropped before anything changes.
  for (const Foundmatch &stored : *store) {
    if (contains(stored, match)) {
      return;
    }
  }
  store->push_back(match);
  // self tracks where the new match sits. It starts at the back, and when the back is moved into a
  // hole it moves with it.
  Uint self = store->size() - 1;
  for (Uint i = 0; i < store->size();) {
    // When entry i is contained in the new match, the back element is moved into slot i and i is
    // not advanced, so the moved element is examined in turn. Example: for [a, b, c, new] where
    // new contains a, new moves to slot 0 and self becomes 0.
    if (i != self && contains(match, (*store)[i])) {
      if (self == store->size() - 1) {
        self = i;
      }
      (*store)[i] = store->back();
      store->pop_back();
    } else {
      i++;
    }
  }
}

std::vector<Foundmatch> storecontent(const ArrayFoundmatch &store) {
  // Only the first used items are copied, since the store may hold more space than it uses.
  return std::vector<Foundmatch>(store.items, store.items + store.used);
}

TEST_F(Extension, StoreKeepsOnlyNonContainedMatches) {
  // An empty store with no space allocated; the first addition allocates.
  ArrayFoundmatch store{nullptr, 0, 0, nullptr, 0};
  Foundmatch a = storedmatch(10, 5, 50, 5), b = storedmatch(30, 5, 70, 5);
  Foundmatch c = storedmatch(100, 5, 150, 5);
  addnoncontainedmatch(&store, &a);
  addnoncontainedmatch(&store, &b);
  addnoncontainedmatch(&store, &c);
  Foundmatch again = a;
  // again equals a, so a contains it and the count stays 3.
  addnoncontainedmatch(&store, &again);
  EXPECT_EQ(store.used, (Uint)3);
  // A longer match replaces the first one; the last match fills its hole.
  Foundmatch longer = storedmatch(9, 7, 49, 7);
  addnoncontainedmatch(&store, &longer);
  std::vector<Foundmatch> content = storecontent(store);
  ASSERT_EQ(content.size(), (Uint)3);
  EXPECT_TRUE(samematch(content[0], longer));
  EXPECT_TRUE(samematch(content[1], b));
  EXPECT_TRUE(samematch(content[2], c));
  // Containment in one instance only is no containment.
  Foundmatch halfway = storedmatch(31, 2, 10, 2);
  addnoncontainedmatch(&store, &halfway);
  EXPECT_EQ(store.used, (Uint)4);
  freestoredmatches(&store);
  EXPECT_EQ(store.items, nullptr);
}

// Four hundred random matches per trial, with the second instance never starting before the first.
// After each addition the store must match the linear model in count and in the order of its
// entries.
TEST_F(Extension, StoreAgreesWithALinearScan) {
  Randomsource rand(23);
  for (Uint trial = 0; trial < 20; trial++) {
    ArrayFoundmatch store{nullptr, 0, 0, nullptr, 0};
    std::vector<Foundmatch> expected;
    for (Uint m = 0; m < 400; m++) {
      const Uint p1 = rand.next(200), l1 = 1 + rand.next(30);
      const Uint p2 = p1 + rand.next(30), l2 = 1 + rand.next(30);
      Foundmatch match = storedmatch(p1, l1, p2, l2);
      linearadd(&expected, match);
      addnoncontainedmatch(&store, &match);
      ASSERT_EQ(store.used, expected.size());
      for (Uint i = 0; i < expected.size(); i++) {
        ASSERT_TRUE(samematch(store.items[i], expected[i])) << "trial " << trial << " m " << m;
      }
    }
    // After emptystoredmatches the store holds nothing but can still take matches without a new
    // init.
    emptystoredmatches(&store);
    EXPECT_EQ(store.used, (Uint)0);
    Foundmatch match = storedmatch(1, 1, 2, 1);
    addnoncontainedmatch(&store, &match);
    EXPECT_EQ(store.used, (Uint)1);
    freestoredmatches(&store);
  }
}

// ---------------------------------------------------------------- seed extension

std::vector<Foundmatch> *collected = nullptr;

// Appends each reported match to the vector that collected points at, so collected must be set
// before each search; it returns 0 every time.
Sint collectfoundmatch(Matchinfo *, Foundmatch *match) {
  collected->push_back(*match);
  return 0;
}

Matchparams distanceparams(Uint minimallength, int32_t kind, Uint k) {
  Matchparams params = exactparams(minimallength);
  params.distancekind = kind;
  params.distancevalue = k;
  // The seed length follows the pigeonhole rule. Cut into k + 1 pieces, a match of length
  // minimallength with at most k differences has one piece with no difference, of length at least
  // minimallength / (k + 1). Example: 36 with k = 2 gives seeds of 12.
  params.searchlength = minimallength / (k + 1);
  return params;
}

std::vector<Foundmatch> selfsearch(Testindex *index, const Matchparams &params, int32_t bestmode,
                                   Evaluetable *evaluetable) {
  std::vector<Foundmatch> matches;
  collected = &matches;
  // Every pair of the index is searched against itself with the collector. A nonzero return fails
  // the test and shows the error buffer.
  EXPECT_EQ(findselfmatches(SELFMAXPAIRS, &index->vt, &params, bestmode, false, false, nullptr,
                            nullptr, 1, collectfoundmatch, evaluetable, false),
            0)
      << errormessagebuffer();
  return matches;
}

// The sequence number of a position (separators at the given positions).
Uint sequenceof(const std::vector<Uint> &separators, Uint position) {
  // Counts the separators at or before the position. Example: separators 5 and 10 give 0 for 3, 1
  // for 5 and for 7, and 2 for 12. A position on a separator thus counts toward the next sequence.
  return std::upper_bound(separators.begin(), separators.end(), position) - separators.begin();
}

// Checks every match of a self search: lengths, one sequence per instance, the distance.
void checkmatches(const std::vector<Foundmatch> &matches, const std::vector<Uchar> &codes,
                  const Matchparams &params) {
  std::vector<Uint> separators;
  for (Uint p = 0; p < codes.size(); p++) {
    if (codes[p] == (Uchar)SEPARATOR) {
      separators.push_back(p);
    }
  }
  const Uint k = params.distancevalue;
  for (const Foundmatch &m : matches) {
    SCOPED_TRACE(::testing::Message() << m.position1 << " " << m.length1 << " " << m.position2
                                      << " " << m.length2 << " " << m.distance);
    EXPECT_GE(m.length1, params.minimallength);
    EXPECT_GE(m.length2, params.minimallength);
    EXPECT_LT(m.position1, m.position2);
    // The end check comes first as an ASSERT, so the brute force below never reads past the codes.
    ASSERT_LE(m.position2 + m.length2, codes.size());
    // The first and last symbols of each instance must lie in the same sequence, so no instance
    // spans a separator.
    EXPECT_EQ(sequenceof(separators, m.position1),
              sequenceof(separators, m.position1 + m.length1 - 1));
    EXPECT_EQ(sequenceof(separators, m.position2),
              sequenceof(separators, m.position2 + m.length2 - 1));
    const Uchar *u = codes.data() + m.position1, *v = codes.data() + m.position2;
    // Hamming matches store their distance as a negative number; its absolute value must equal the
    // brute force mismatch count exactly.
    if (params.distancekind == 1) {
      ASSERT_EQ(m.length1, m.length2);
      EXPECT_LE(m.distance, 0);
      EXPECT_LE((Uint)-m.distance, k);
      EXPECT_EQ(brutehamming(u, v, m.length1), (Uint)-m.distance);
    } else {
      EXPECT_GE(m.distance, 0);
      EXPECT_LE((Uint)m.distance, k);
      // Under edit distance the stored value may exceed the true distance but never k.
      EXPECT_LE(bruteeditdistance(u, m.length1, v, m.length2), (Uint)m.distance);
      if (m.position2 < m.position1 + m.length1) {
        // Overlapping instances: not cheaper to explain as a shift, not covering instance 2.
        EXPECT_LT(m.position1 + m.length1, m.position2 + m.length2);
        // When the instances overlap, instance 1 can be turned into instance 2 by deleting its
        // first position2 - position1 symbols and inserting the part of instance 2 past its end.
        // That costs 2 * (position2 - position1) + length2 - length1, and the reported distance
        // must be below it. Example: 10, 30 and 14, 30 give 2 * 4 + 0 = 8.
        EXPECT_LT(m.distance, 2 * (Sint)(m.position2 - m.position1) + (Sint)m.length2 -
                                  (Sint)m.length1);
      }
    }
  }
}

// Random DNA in three sequences with approximate copies of pieces planted at known places:
// each copy differs from its piece by exactly errors changes. Wildcards and sequence ends lie
// next to some copies.
struct Plantedtext {
  std::vector<std::string> sequences;
  // (start of the piece, start of the copy) in the concatenated text.
  std::vector<std::pair<Uint, Uint>> plants;
};

// Each of three sequences gets three pieces of 48. Before each piece comes random filler of 30 to
// 89 symbols, and 20 to 59 symbols separate it from its copy. An n stands just before every second
// copy, sequence 1 opens with nn, and only sequence 2 has filler after its last copy. So the last
// copy of sequences 0 and 1 ends at the sequence end.
Plantedtext plantedtext(Uint seed, Uint errors, bool edits) {
  Randomsource rand(seed);
  Plantedtext text;
  std::string all;
  for (Uint s = 0; s < 3; s++) {
    std::string sequence;
    if (s == 1) {
      sequence += "nn";
    }
    for (Uint p = 0; p < 3; p++) {
      const std::string piece = randomsequence(&rand, "acgt", 48, 0, 0, "acgt");
      sequence += randomsequence(&rand, "acgt", 30 + rand.next(60), 0, 0, "acgt");
      // Positions are taken in the concatenated text, where all already holds one | per earlier
      // sequence, so each sequence boundary counts as one symbol.
      const Uint piecestart = all.size() + sequence.size();
      sequence += piece;
      sequence += randomsequence(&rand, "acgt", 20 + rand.next(40), 0, 0, "acgt");
      if (p == 1) {
        sequence += "n";
      }
      const Uint copystart = all.size() + sequence.size();
      sequence += mutatedcopy(&rand, piece, errors, edits, "acgt");
      text.plants.emplace_back(piecestart, copystart);
    }
    if (s == 2) {
      sequence += randomsequence(&rand, "acgt", 30, 0, 0, "acgt");
    }
    text.sequences.push_back(sequence);
    all += sequence + "|";
  }
  return text;
}

TEST_F(Extension, SelfMatchesHaveTheirDistanceAndPlantedRepeatsAreFound) {
  // Every combination of distance kind (1 Hamming, 2 edit), k from 1 to 3, both best modes and two
  // seeds is run. Each copy carries exactly k changes, edits only under edit distance, and minimal
  // length 36 gives seeds of 18, 12 and 9.
  for (int32_t kind : {1, 2}) {
    for (Uint k : {(Uint)1, (Uint)2, (Uint)3}) {
      for (int32_t bestmode : {0, 1}) {
        for (Uint seed : {(Uint)1, (Uint)2}) {
          SCOPED_TRACE(::testing::Message()
                       << "kind " << kind << " k " << k << " bestmode " << bestmode);
          const Plantedtext text = plantedtext(seed * 100 + k, k, kind == 2);
          std::string fasta;
          for (const std::string &sequence : text.sequences) {
            fasta += fastarecord("s", sequence);
          }
          Testindex index({fasta}, Alphakind::dna);
          ASSERT_TRUE(index.built);
          const Matchparams params = distanceparams(36, kind, k);
          Evaluetable evaluetable;
          initevalues(&evaluetable, 0.25);
          const std::vector<Foundmatch> matches = selfsearch(&index, params, bestmode,
                                                             &evaluetable);
          freeevalues(&evaluetable);
          checkmatches(matches, index.codes(), params);
          for (const auto &[piece, copy] : text.plants) {
            bool found = false;
            for (const Foundmatch &m : matches) {
              // A plant counts as found when some match overlaps the 48 symbols of the piece in
              // its first instance and the first 48 symbols of the copy in its second.
              found = found || (m.position1 < piece + 48 && piece < m.position1 + m.length1 &&
                                m.position2 < copy + 48 && copy < m.position2 + m.length2);
            }
            EXPECT_TRUE(found) << "plant " << piece << " " << copy;
          }
        }
      }
    }
  }
}

TEST_F(Extension, TandemRepeatsAreNotExplainedByShifts) {
  Randomsource rand(8);
  // Twenty units of acg, with aca at units 3, 10 and 17, sit between random flanks. This gives
  // many overlapping self matches on which to check the shift rule, for k = 2, 6 and 8 without an
  // E-value table.
  std::string sequence = randomsequence(&rand, "acgt", 40, 0, 0, "acgt");
  for (Uint r = 0; r < 20; r++) {
    sequence += r % 7 == 3 ? "aca" : "acg";
  }
  sequence += randomsequence(&rand, "acgt", 40, 0, 0, "acgt");
  Testindex index({fastarecord("t", sequence)}, Alphakind::dna);
  ASSERT_TRUE(index.built);
  for (Uint k : {(Uint)2, (Uint)6, (Uint)8}) {
    const Matchparams params = distanceparams(24, 2, k);
    const std::vector<Foundmatch> matches = selfsearch(&index, params, 0, nullptr);
    checkmatches(matches, index.codes(), params);
    EXPECT_FALSE(matches.empty());
  }
}

// With distance value 0, both kinds and both best modes must report exactly the brute force
// maximal pairs of minimal length 9 over both sequences.
TEST_F(Extension, DistanceZeroReportsTheMaximalPairs) {
  Randomsource rand(31);
  const std::string sequence = randomsequence(&rand, "acgt", 600, 6, 14, "acgt");
  Testindex index({fastarecord("s", sequence.substr(0, 300)), fastarecord("t", sequence.substr(300))},
                  Alphakind::dna);
  ASSERT_TRUE(index.built);
  const std::vector<Pair> expected = brutemaxpairs(index.codes(), 4, 9);
  ASSERT_FALSE(expected.empty());
  for (int32_t kind : {1, 2}) {
    for (int32_t bestmode : {0, 1}) {
      const std::vector<Foundmatch> matches = selfsearch(&index, distanceparams(9, kind, 0),
                                                         bestmode, nullptr);
      std::vector<Pair> pairs;
      for (const Foundmatch &m : matches) {
        EXPECT_EQ(m.distance, 0);
        EXPECT_EQ(m.length1, m.length2);
        pairs.emplace_back(m.position1, m.position2, m.length1);
      }
      // The search order can differ from the brute force order, so the pairs are sorted first.
      std::sort(pairs.begin(), pairs.end());
      EXPECT_EQ(pairs, expected) << "kind " << kind << " bestmode " << bestmode;
    }
  }
}

TEST_F(Extension, QuerySeedsAreExtendedInQueryCoordinates) {
  Randomsource rand(41);
  const std::string piece = randomsequence(&rand, "acgt", 50, 0, 0, "acgt");
  const std::string copy = mutatedcopy(&rand, piece, 2, true, "acgt");
  const std::string db = randomsequence(&rand, "acgt", 80, 0, 0, "acgt") + piece +
                         randomsequence(&rand, "acgt", 40, 0, 0, "acgt");
  const std::string q1 = randomsequence(&rand, "acgt", 30, 0, 0, "acgt");
  const std::string q2 = randomsequence(&rand, "acgt", 20, 0, 0, "acgt") + copy +
                         randomsequence(&rand, "acgt", 10, 0, 0, "acgt");
  Testindex index({fastarecord("db", db)}, Alphakind::dna);
  Testindex queries({fastarecord("q1", q1) + fastarecord("q2", q2)}, Alphakind::dna);
  ASSERT_TRUE(index.built && queries.built);
  // The longest exact common piece of the planted copy serves as the seed.
  Uint best = 0, dbpos = 0, relpos = 0;
  for (Uint i = 0; i < piece.size(); i++) {
    for (Uint j = 0; j < copy.size(); j++) {
      Uint l = 0;
      while (i + l < piece.size() && j + l < copy.size() && piece[i + l] == copy[j + l]) {
        l++;
      }
      if (l > best && (i == 0 || j == 0 || piece[i - 1] != copy[j - 1])) {
        best = l, dbpos = 80 + i, relpos = 20 + j;
      }
    }
  }
  const std::vector<Uchar> dbcodes = index.codes(), qcodes = queries.codes();
  for (int32_t bestmode : {0, 1}) {
    Queryinfo queryinfo{&queries.vt.multiseq, 0, nullptr};
    Matchparams params = distanceparams(40, 2, 2);
    // The seed length is set to the found run, so processquerymatch receives exactly one seed of
    // that length.
    params.searchlength = best;
    Matchinfo matchinfo;
    memset(&matchinfo, 0, sizeof matchinfo);
    initmatchinfo(&matchinfo, &index.vt, &queryinfo, &params, bestmode, false, false, nullptr, 0,
                  nullptr, 1, false, collectfoundmatch, nullptr, false);
    std::vector<Foundmatch> matches;
    collected = &matches;
    // The seed is passed in query sequence 1, which is q2, at its position relative to q2's start.
    ASSERT_EQ(processquerymatch(&matchinfo, best, dbpos, 1, relpos), 0);
    if (bestmode == 0) {
      // In best mode 0 the matches wait in the store until they are handed over; freeing the store
      // afterwards keeps the space check at zero.
      ASSERT_EQ(handoverstoredmatches(&matchinfo), 0);
    }
    freestoredmatches(&matchinfo.reportedmatches);
    ASSERT_FALSE(matches.empty());
    for (const Foundmatch &m : matches) {
      EXPECT_EQ(m.flags, FLAGQUERY);
      EXPECT_EQ(m.seqnum2, (Uint)1);
      // In the query codes q2 starts after q1 and one separator, so the absolute position is the
      // relative one plus the length of q1 plus 1.
      EXPECT_EQ(m.relpos2 + q1.size() + 1, m.position2);
      EXPECT_GE(std::min(m.length1, m.length2), (Uint)40);
      EXPECT_LE(bruteeditdistance(dbcodes.data() + m.position1, m.length1,
                                  qcodes.data() + m.position2, m.length2),
                (Uint)m.distance);
    }
  }
}

// Several seeds of one approximate repeat may extend to the same match (the best extension of
// each seed, or its X-drop extension): the searches hand each distinct match on once, in the
// order of its first appearance. The stream without that rule is rebuilt from the seeds (the
// exact matches of the seed length, found in the same order) extended one by one; with its
// repeated matches removed it must equal what the search hands on, in the self comparison and
// in query matching.
TEST_F(Extension, EachMatchOnceInTheOrderOfItsFirstAppearance) {
  struct Extensioncase {
    const char *name;
    int32_t kind;  // distance kind; 0 with an X-drop value
    Uint k;
    Sint xdrop;
    Uint minimallength, seedlength;
  };
  // Each case gives the option it stands for, the distance kind and k, an X-drop value (negative
  // for the Hamming X-drop), the minimal length and the seed length.
  const Extensioncase cases[] = {
      {"-e 1", 2, 1, 0, 12, 6},         {"-e 3", 2, 3, 0, 20, 5},
      {"-h 2", 1, 2, 0, 16, 5},         {"-exdrop 5", 0, 0, 5, 20, 8},
      {"-hxdrop 5", 0, 0, -5, 20, 8},
  };
  Uint repeated = 0;
  for (Uint seed : {(Uint)1, (Uint)2, (Uint)3}) {
    const Plantedtext text = plantedtext(seed * 7, 3, true);
    std::string fasta;
    for (const std::string &sequence : text.sequences) {
      fasta += fastarecord("s", sequence);
    }
    Testindex index({fasta}, Alphakind::dna);
    // Queries: the copies of the first planted repeats, widened by some of their neighbourhood.
    std::string queryfasta;
    const std::vector<Uchar> codes = index.codes();
    for (Uint p = 0; p < 3; p++) {
      std::string query;
      const Uint copy = text.plants[p].second;
      // Each query takes the copy from 10 symbols before it to 60 after, clipped to the text.
      // Codes above 3, wildcards and separators among them, become n. Only the first three plants,
      // those of sequence 0, are used.
      for (Uint i = copy >= 10 ? copy - 10 : 0; i < copy + 60 && i < codes.size(); i++) {
        query += codes[i] < 4 ? "acgt"[codes[i]] : 'n';
      }
      queryfasta += fastarecord("q", query);
    }
    Testindex queries({queryfasta}, Alphakind::dna);
    ASSERT_TRUE(index.built && queries.built);
    Queryinfo queryinfo{&queries.vt.multiseq, 0, nullptr};
    Evaluetable evaluetable;
    initevalues(&evaluetable, 0.25);
    for (const Extensioncase &c : cases) {
      for (bool query : {false, true}) {
        SCOPED_TRACE(::testing::Message() << c.name << " seed " << seed
                                          << (query ? " query" : " self"));
        Matchparams params = exactparams(c.minimallength);
        params.searchlength = c.seedlength;
        params.distancekind = c.kind;
        params.distancevalue = c.k;
        params.xdrop = c.xdrop;
        params.speedup = 5;
        Matchparams seedparams = exactparams(c.seedlength);
        seedparams.speedup = 5;
        auto search = [&](const Matchparams &p) {
          std::vector<Foundmatch> found;
          collected = &found;
          const Sint rval =
              query ? findquerymatches(&index.vt, 0, &queryinfo, false, false, false, &p, 1,
                                       false, false, nullptr, nullptr, 1, false,
                                       collectfoundmatch, &evaluetable, false, nullptr)
                    : findselfmatches(SELFMAXPAIRS, &index.vt, &p, 1, false, false, nullptr,
                                      nullptr, 1, collectfoundmatch, &evaluetable, false);
          EXPECT_EQ(rval, 0) << errormessagebuffer();
          return found;
        };
        // The seeds come from an exact search of the seed length with the same speedup and best
        // mode 1. collected is pointed at stream only after that search, because search points it
        // at its own vector.
        const std::vector<Foundmatch> seeds = search(seedparams);
        const Multiseq *database = &index.vt.multiseq;
        const Multiseq *second = query ? &queries.vt.multiseq : database;
        std::vector<Foundmatch> stream;
        collected = &stream;
        for (const Foundmatch &seedmatch : seeds) {
          Foundmatch extended = seedmatch;
          // The stored distance is reset to 0 before extending.
          extended.distance = 0;
          if (c.xdrop != 0) {
            // For X-drop the flags carry the absolute X-drop value, and only extensions accepted
            // by xdropextendmatch go into the stream.
            extended.flags |= (Uint)(c.xdrop < 0 ? -c.xdrop : c.xdrop);
            if (xdropextendmatch(false, query, false, c.xdrop, &seedmatch,
                                 2 * (Sint)seedmatch.length1, database, second, c.seedlength,
                                 &extended)) {
              stream.push_back(extended);
            }
          } else {
            auto extension = c.kind == 2 ? extendseededist : extendseedhamming;
            // The seeded extensions report through collectfoundmatch straight into stream.
            EXPECT_EQ(extension(false, query, &evaluetable, c.k, c.minimallength, c.seedlength,
                                &seedmatch, database, second, &extended, nullptr, nullptr,
                                collectfoundmatch),
                      0);
          }
        }
        std::vector<Foundmatch> once;
        // Keeps the first copy of each distinct match and drops later repeats, so the order of
        // first appearance survives.
        for (const Foundmatch &m : stream) {
          if (std::none_of(once.begin(), once.end(),
                           [&](const Foundmatch &o) { return samematch(o, m); })) {
            once.push_back(m);
          }
        }
        // Counts the dropped repeats over all cases; the closing check needs at least one, so the
        // deduplication is really exercised.
        repeated += stream.size() - once.size();
        const std::vector<Foundmatch> got = search(params);
        EXPECT_EQ(got.size(), once.size());
        for (Uint i = 0; i < std::min(got.size(), once.size()); i++) {
          EXPECT_TRUE(samematch(got[i], once[i])) << "match " << i;
        }
      }
    }
    freeevalues(&evaluetable);
  }
  // The texts do hold repeats that several seeds extend to.
  EXPECT_GT(repeated, 0u);
}

// A database of one sequence and a seed inside it; extensions go to the collector.
struct Seedcase {
  std::vector<Foundmatch> run(const std::string &sequence, Uint pos1, Uint pos2, Uint length,
                              Uint k, Uint minimallength, bool edit,
                              Evaluetable *evaluetable, bool allmode) {
    Testindex index({fastarecord("s", sequence)}, Alphakind::dna);
    std::vector<Foundmatch> matches;
    collected = &matches;
    // The seed is an exact match of length at the two given positions, in the same single
    // sequence.
    const Foundmatch seed{0, 0, pos1, length, pos2, length, 1, 0};
    Foundmatch result = seed;
    const Multiseq *ms = &index.vt.multiseq;
    auto extension = edit ? extendseededist : extendseedhamming;
    // In all mode every extension goes to collectall with matches as its target. Otherwise only
    // the chosen one goes through collectfoundmatch, which also fills matches via collected.
    EXPECT_EQ(extension(false, false, evaluetable, k, minimallength, length, &seed, ms, ms,
                        &result, &matches, allmode ? collectall : nullptr,
                        allmode ? nullptr : collectfoundmatch),
              0);
    return matches;
  }
  static Sint collectall(void *target, Foundmatch *match) {
    static_cast<std::vector<Foundmatch> *>(target)->push_back(*match);
    return 0;
  }
};

TEST_F(Extension, BestModePrefersEvalueThenIdentityThenLength) {
  // A seed of 10 at 10 and 40; on either side one differing symbol, six equal ones and another
  // differing one: with one mismatch the seed extends by 7 to the right or to the left.
  const std::string seed = "acgtacgtac";
  const std::string sequence = "gg" + std::string("tcccccc") + "a" + seed + "g" + "cccccca" +
                               "tttt" + std::string("accccccg") + seed + "t" + "ccccccg" + "gg";
  ASSERT_EQ(sequence.substr(40, 10), seed);
  Seedcase sc;
  std::vector<Foundmatch> all = sc.run(sequence, 10, 40, 10, 1, 10, false, nullptr, true);
  // All mode reports the seed, then the right extension (10 plus 1 plus 6 gives length 17), then
  // the left one starting at 3 and 33. Both extensions have Hamming distance -1.
  ASSERT_EQ(all.size(), (Uint)3);
  EXPECT_TRUE(samematch(all[0], Foundmatch{0, 0, 10, 10, 40, 10, 1, 0}));
  EXPECT_TRUE(samematch(all[1], Foundmatch{0, -1, 10, 17, 40, 17, 1, 0}));
  EXPECT_TRUE(samematch(all[2], Foundmatch{0, -1, 3, 17, 33, 17, 1, 0}));
  // Without E-values the seed (identity 100) wins.
  std::vector<Foundmatch> best = sc.run(sequence, 10, 40, 10, 1, 10, false, nullptr, false);
  ASSERT_EQ(best.size(), (Uint)1);
  EXPECT_TRUE(samematch(best[0], all[0]));
  // With E-values the extensions have the smaller E-value; of the two with equal E-value and
  // identity the later one (as long) wins.
  Evaluetable evaluetable;
  initevalues(&evaluetable, 0.25);
  best = sc.run(sequence, 10, 40, 10, 1, 10, false, &evaluetable, false);
  ASSERT_EQ(best.size(), (Uint)1);
  EXPECT_TRUE(samematch(best[0], all[2]));
  // The same under edit distance, where the identity counts the longer instance.
  best = sc.run(sequence, 10, 40, 10, 1, 10, true, &evaluetable, false);
  ASSERT_EQ(best.size(), (Uint)1);
  EXPECT_EQ(best[0].distance, 1);
  EXPECT_EQ(best[0].length1, (Uint)17);
  EXPECT_EQ(best[0].position1, (Uint)3);
  freeevalues(&evaluetable);
}

}  // namespace
