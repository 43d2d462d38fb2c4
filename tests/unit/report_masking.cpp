// Masking and no-match regions: the marks of random matches against a brute force of which
// instance each setting marks (database and query side, keep keywords, query files, an index
// holding query sequences), the regions and masked text read from them, the last symbol, and
// the output forms and failures of the masked text.
#include "search_testutil.h"
#include "sequences_testutil.h"

#include "bittable.h"
#include "masking.h"
#include "matchoptions.h"

using searchtest::Alphakind;
using searchtest::fastarecord;
using searchtest::Randomsource;
using searchtest::Testindex;
using seqtest::capture;

namespace {

// The sequences of one store as the test knows them.
struct Layout {
  std::vector<std::string> sequences;
  Uint start(Uint s) const {
    Uint p = 0;
    for (Uint i = 0; i < s; i++) {
      p += sequences[i].size() + 1;
    }
    return p;
  }
  Uint total() const { return start(sequences.size()) - 1; }
};

std::string randomdna(Randomsource *rand, Uint length) {
  std::string s;
  for (Uint i = 0; i < length; i++) {
    s += "acgt"[rand->next(4)];
  }
  return s;
}

// A random instance inside a random sequence of layout (sequences first .. last-1); often one
// that ends with the sequence.
void randominstance(Randomsource *rand, const Layout &layout, Uint first, Uint last, Uint *seqnum,
                    Uint *relpos, Uint *length) {
  *seqnum = first + rand->next(last - first);
  const Uint seqlength = layout.sequences[*seqnum].size();
  *length = 1 + rand->next(seqlength < 12 ? seqlength : 12);
  *relpos = rand->next(4) == 0 ? seqlength - *length : rand->next(seqlength - *length + 1);
}

struct Settings {
  bool databaseside;
  Uchar keep[4];  // markleft, markright, markleftsame, markrightsame
};

// One scenario: the database store (with querysequences of its last sequences in a query part
// when inindexqueries), and a separate query store when withqueryfiles.
struct Scenario {
  bool withqueryfiles;
  bool indexqueries;
};

// Which positions the brute force marks: separators of the marked store, then the instances
// the settings choose. Positions of instance 2 are given in the coordinates of the store that
// holds them (the query part of an index counts from its own start).
std::vector<bool> brutemarks(const Layout &marked, const std::vector<Storematch> &matches,
                             const Settings &settings, const Scenario &scenario, Uint queryshift) {
  std::vector<bool> marks(marked.total(), false);
  for (Uint s = 0; s + 1 < marked.sequences.size(); s++) {
    marks[marked.start(s + 1) - 1] = true;
  }
  auto mark = [&](Uint start, Uint length) {
    for (Uint p = start; p < start + length; p++) {
      marks[p] = true;
    }
  };
  for (const Storematch &m : matches) {
    const bool same = m.seqnum1 == m.seqnum2;
    const Uint start2 = scenario.withqueryfiles ? m.position2 : m.position2 + queryshift;
    if (settings.databaseside) {
      if (settings.keep[0] && (settings.keep[2] || !same)) {
        mark(m.position1, m.length1);
      }
      if (!scenario.withqueryfiles && settings.keep[1] && (settings.keep[3] || !same)) {
        mark(start2, m.length2);
      }
    } else if (settings.keep[3] || !same) {
      mark(start2, m.length2);
    }
  }
  return marks;
}

// The regions of at least minlength unmarked positions among the sequences first .. last-1 of
// layout: ">seq relpos length" lines, or ">abspos length" with absolute positions.
std::string bruteregions(const Layout &layout, const std::vector<bool> &marks, Uint first,
                         Uint last, Uint minlength, bool absolute) {
  std::string out;
  const Uint partstart = layout.start(first);
  for (Uint s = first; s < last; s++) {
    const Uint start = layout.start(s), length = layout.sequences[s].size();
    Uint run = 0;
    for (Uint r = 0; r <= length; r++) {
      if (r < length && !marks[start + r]) {
        run++;
        continue;
      }
      if (run >= minlength && run > 0) {
        const Uint regionstart = r - run;
        char line[80];
        if (absolute) {
          snprintf(line, sizeof line, ">%lu %lu\n", start + regionstart - partstart, run);
        } else {
          snprintf(line, sizeof line, ">%lu %lu %lu\n", s - first, regionstart, run);
        }
        out += line;
      }
      run = 0;
    }
  }
  return out;
}

Matchoutputinfo plainoutput(void) {
  Matchoutputinfo outinfo;
  memset(&outinfo, 0, sizeof outinfo);
  return outinfo;
}

TEST(ReportMasking, MarksAndRegionsMatchBruteForce) {
  Randomsource rand(5);
  const Scenario scenarios[] = {{false, false}, {false, true}, {true, false}};
  for (const Scenario &scenario : scenarios) {
    for (int round = 0; round < 8; round++) {
      // Database sequences, the query part of the index (when it holds one) and query files.
      Layout database, queries;
      const Uint numofdb = 1 + rand.next(4);
      for (Uint s = 0; s < numofdb; s++) {
        database.sequences.push_back(randomdna(&rand, 5 + rand.next(40)));
      }
      const Uint numofquery = 1 + rand.next(3);
      for (Uint s = 0; s < numofquery; s++) {
        queries.sequences.push_back(randomdna(&rand, 5 + rand.next(40)));
      }
      Layout index = database;
      std::vector<std::string> files(1);
      for (Uint s = 0; s < numofdb; s++) {
        files[0] += fastarecord(std::string(1, 'd') + std::to_string(s), database.sequences[s]);
      }
      std::string queryfile;
      for (Uint s = 0; s < numofquery; s++) {
        queryfile += fastarecord(std::string(1, 'q') + std::to_string(s), queries.sequences[s]);
      }
      if (scenario.indexqueries) {
        files.push_back(queryfile);
        for (const std::string &q : queries.sequences) {
          index.sequences.push_back(q);
        }
      }
      Testindex db(files, Alphakind::dna, scenario.indexqueries ? 1 : 0);
      Testindex query({queryfile}, Alphakind::dna);
      ASSERT_TRUE(db.built && query.built);
      const Uint queryshift = scenario.indexqueries ? index.start(numofdb) : 0;
      ASSERT_EQ(db.vt.multiseq.totallength, index.total());
      // Random matches: instance 1 in the database, instance 2 in the database (plain index),
      // in the query part (its coordinates) or in the query files.
      std::vector<Storematch> matches;
      const Uint count = rand.next(8);
      for (Uint i = 0; i < count; i++) {
        Storematch m;
        memset(&m, 0, sizeof m);
        randominstance(&rand, database, 0, numofdb, &m.seqnum1, &m.relpos1, &m.length1);
        m.position1 = database.start(m.seqnum1) + m.relpos1;
        if (scenario.withqueryfiles || scenario.indexqueries) {
          randominstance(&rand, queries, 0, numofquery, &m.seqnum2, &m.relpos2, &m.length2);
          m.position2 = queries.start(m.seqnum2) + m.relpos2;
          m.flags = scenario.withqueryfiles ? FLAGQUERY : 0;
        } else {
          randominstance(&rand, database, 0, numofdb, &m.seqnum2, &m.relpos2, &m.length2);
          m.position2 = database.start(m.seqnum2) + m.relpos2;
        }
        matches.push_back(m);
      }
      for (int side = 0; side < 2; side++) {
        if (side == 0 && !scenario.withqueryfiles && !scenario.indexqueries) {
          continue;  // the query side needs query sequences
        }
        for (Uint keepbits = 0; keepbits < 16; keepbits++) {
          Settings settings = {side == 1,
                               {Uchar(keepbits & 1), Uchar((keepbits >> 1) & 1),
                                Uchar((keepbits >> 2) & 1), Uchar((keepbits >> 3) & 1)}};
          Markinfo markinfo;
          memset(&markinfo, 0, sizeof markinfo);
          markinfo.noqueryfiles = scenario.withqueryfiles ? 0 : 1;
          markinfo.databaseside = settings.databaseside;
          markinfo.markleft = settings.keep[0];
          markinfo.markright = settings.keep[1];
          markinfo.markleftsame = settings.keep[2];
          markinfo.markrightsame = settings.keep[3];
          const bool onquery = scenario.withqueryfiles && !settings.databaseside;
          Multiseq *marked = onquery ? &query.vt.multiseq : &db.vt.multiseq;
          const Layout &layout = onquery ? queries : index;
          initmarktab(&markinfo, marked);
          for (Storematch m : matches) {
            ASSERT_EQ(markmatches(&markinfo, &db.vt.multiseq,
                                  scenario.withqueryfiles ? &query.vt.multiseq : nullptr, &m),
                      0);
          }
          const std::vector<bool> expected =
              brutemarks(layout, matches, settings, scenario, queryshift);
          ASSERT_EQ(markinfo.marklength, expected.size());
          for (Uint p = 0; p < expected.size(); p++) {
            ASSERT_EQ(isbittableset(markinfo.marktable, p), expected[p])
                << "position " << p << " keep " << keepbits << " side " << side;
          }
          // The regions of the part the front end scans.
          Uint first = 0, last = layout.sequences.size();
          if (!scenario.withqueryfiles && scenario.indexqueries) {
            first = settings.databaseside ? 0 : numofdb;
            last = settings.databaseside ? numofdb : index.sequences.size();
          }
          const Uint partstart = layout.start(first);
          const Uint partlength = layout.start(last) - 1 - partstart;
          Nomatchinfo nomatch;
          memset(&nomatch, 0, sizeof nomatch);
          const Matchoutputinfo outinfo = plainoutput();
          for (Uint minlength : {1, 3, 10}) {
            nomatch.minlength = minlength;
            for (bool absolute : {false, true}) {
              const std::string regions = capture([&](FILE *fp) {
                EXPECT_EQ(shownomatchregions(nullptr, marked, &db.vt.alpha, markinfo.marktable,
                                             partstart, first, partlength, fp, 0,
                                             absolute ? SHOWABSOLUTE : 0, &outinfo, &nomatch),
                          0);
              });
              EXPECT_EQ(regions,
                        bruteregions(layout, expected, first, last, minlength, absolute));
            }
          }
          freemarktab(&markinfo);
        }
      }
    }
  }
  EXPECT_EQ(getspacecurrent(), 0u);
}

// A store of Fasta text with its input characters kept, for the masked output.
struct Textstore {
  explicit Textstore(const std::string &fasta) : index({fasta}, Alphakind::dna) {
    Uchar *letters = ALLOCSPACE(nullptr, Uchar, fasta.size());
    extractoriginalsequence(letters, (const Uchar *)fasta.data(), fasta.size());
    index.vt.multiseq.originalsequence = letters;
  }
  Testindex index;
};

std::string masked(const Textstore &store, const std::vector<std::pair<Uint, Uint>> &ranges,
                   Uchar maskchar, Uint width, Sint *rval, std::string *comment) {
  Markinfo markinfo;
  memset(&markinfo, 0, sizeof markinfo);
  initmarktab(&markinfo, &store.index.vt.multiseq);
  for (auto [start, length] : ranges) {
    for (Uint p = start; p < start + length; p++) {
      setbittable(markinfo.marktable, p);
    }
  }
  testing::internal::CaptureStderr();
  const std::string out = capture([&](FILE *fp) {
    *rval = showmasked(false, fp, width, &store.index.vt.alpha, &store.index.vt.multiseq,
                       markinfo.marktable, maskchar);
  });
  *comment = testing::internal::GetCapturedStderr();
  freemarktab(&markinfo);
  return out;
}

TEST(ReportMasking, MaskedTextForms) {
  Textstore store(">one first\nacgt\n>two\nACGTNacgtac\n");
  Sint rval;
  std::string comment;
  EXPECT_EQ(masked(store, {{1, 2}}, MASKTOUPPER, 60, &rval, &comment),
            ">one first\naCGt\n>two\nACGTNacgtac\n");
  EXPECT_EQ(rval, 0);
  EXPECT_EQ(comment, "# sequence length: 15, number of masked symbols: 2 (13.33 percent of the "
                     "sequences)\n");
  // A mask character replaces every covered symbol, here up to the last one, in lines of 4.
  EXPECT_EQ(masked(store, {{3, 1}, {12, 4}}, 'N', 4, &rval, &comment),
            ">one first\nacgN\n>two\nACGT\nNacN\nNNN\n");
  EXPECT_EQ(comment, "# sequence length: 15, number of masked symbols: 5 (33.33 percent of the "
                     "sequences)\n");
  EXPECT_EQ(masked(store, {{5, 4}}, MASKTOLOWER, 60, &rval, &comment),
            ">one first\nacgt\n>two\nacgtNacgtac\n");
  EXPECT_EQ(rval, 0);
  // An upper-case symbol cannot become upper case; the output up to it stays.
  EXPECT_EQ(masked(store, {{5, 1}}, MASKTOUPPER, 60, &rval, &comment), ">one first\nacgt\n>two\n");
  EXPECT_EQ(rval, -4);
  EXPECT_STREQ(errormessagebuffer(), "cannot convert character A to upper case");
  masked(store, {{0, 1}}, MASKTOLOWER, 60, &rval, &comment);
  EXPECT_EQ(rval, -4);
  EXPECT_STREQ(errormessagebuffer(), "cannot convert character a to lower case");
  // The summary goes to standard output on request; other values are refused.
  setenv("TOLVEXCOMMENTTOSTDOUT", "on", 1);
  testing::internal::CaptureStdout();
  masked(store, {}, 'x', 60, &rval, &comment);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "# sequence length: 15, number of masked symbols: 0 (0.00 percent of the "
            "sequences)\n");
  EXPECT_EQ(comment, "");
  setenv("TOLVEXCOMMENTTOSTDOUT", "yes", 1);
  masked(store, {}, 'x', 60, &rval, &comment);
  EXPECT_EQ(rval, -2);
  EXPECT_STREQ(errormessagebuffer(),
               "environment variable TOLVEXCOMMENTTOSTDOUT must set \"on\" or \"off\"");
  unsetenv("TOLVEXCOMMENTTOSTDOUT");
}

TEST(ReportMasking, MarksStayInsideTheTable) {
  Testindex db({">a\nacgtacgt\n>b\nacgt\n"}, Alphakind::dna);
  Markinfo markinfo;
  memset(&markinfo, 0, sizeof markinfo);
  markinfo.noqueryfiles = 1;
  markinfo.databaseside = 1;
  markinfo.markleft = markinfo.markright = markinfo.markleftsame = markinfo.markrightsame = 1;
  initmarktab(&markinfo, &db.vt.multiseq);
  ASSERT_EQ(markinfo.marklength, 13u);
  // An instance reaching past the end and one starting beyond it: only positions in the table.
  Storematch m;
  memset(&m, 0, sizeof m);
  m.position1 = 11;
  m.length1 = 1000;
  m.position2 = 500;
  m.length2 = ~Uint(0);
  m.seqnum2 = 1;
  markmatches(&markinfo, &db.vt.multiseq, nullptr, &m);
  EXPECT_EQ(markinfo.marktable[0], (Uint(1) << 55) | (Uint(3) << 51));
  freemarktab(&markinfo);
}

TEST(ReportMasking, HeaderAndDistribution) {
  static std::vector<std::string> lines;
  lines.clear();
  Showverbose printer = [](const char *line) { lines.push_back(line); };
  Matchoutputinfo outinfo = plainoutput();
  shownomatchheader(printer, 20, SHOWFILE | SHOWABSOLUTE, 0, &outinfo);
  outinfo.showdesc.defined = 1;
  shownomatchheader(printer, 5, 0, 60, &outinfo);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "output regions of minimum length 20 containing no match",
                       "each region is characterized by a line of the form >filename "
                       "abs_startpos length",
                       "output regions of minimum length 5 containing no match",
                       "each region is characterized by a line of the form >seq_desc startpos "
                       "length character_distribution",
                       "followed by the sequence itself"}));
  // With the show mode: the distribution and the symbols of the region; descriptions.
  Testindex db({">first seq\nacgtaaaa\n>second\nccgt\n"}, Alphakind::dna);
  Markinfo markinfo;
  memset(&markinfo, 0, sizeof markinfo);
  initmarktab(&markinfo, &db.vt.multiseq);
  setbittable(markinfo.marktable, 2);
  Nomatchinfo nomatch;
  memset(&nomatch, 0, sizeof nomatch);
  nomatch.minlength = 2;
  outinfo.showdesc = Showdescinfo{1, 0, 1, 0, 0};
  const std::string out = capture([&](FILE *fp) {
    EXPECT_EQ(shownomatchregions(nullptr, &db.vt.multiseq, &db.vt.alpha, markinfo.marktable, 0,
                                 0, db.vt.multiseq.totallength, fp, 4, SHOWFILE, &outinfo,
                                 &nomatch),
              0);
  });
  EXPECT_EQ(out, ">file0.fa first 0 2 a=0.50 c=0.50\nac\n"
                 ">file0.fa first 3 5 a=0.80 t=0.20\ntaaa\na\n"
                 ">file0.fa second 0 4 c=0.50 g=0.25 t=0.25\nccgt\n");
  freemarktab(&markinfo);
}

}  // namespace
