// Match lines formatted by worker threads: the same bytes in the same order as the lines written
// one by one, for every number of threads and batch size; the settings they accept.
#include "search_testutil.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "matchlines.h"
#include "matchpipeline.h"

using namespace searchtest;

namespace {

class Matchpipelines : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(getspacecurrent(), (Uint)0); }
};

// Random matches of a few lengths (kept line tails are reused and replaced), with every kind of
// number, inside a database of totallength positions.
std::vector<Storematch> randommatches(Uint count, Uint totallength, Uint seed) {
  std::mt19937_64 random(seed);
  const double evalues[] = {0.0, 1.06e-18, 3.06e-01, 5.3e-120, 12345.678};
  std::vector<Storematch> matches(count);
  for (Storematch &match : matches) {
    memset(&match, 0, sizeof match);
    match.length1 = 8 + random() % 6;
    match.length2 = random() % 3 == 0 ? match.length1 + random() % 2 : match.length1;
    match.distance = (Sint)(random() % 5) - 2;
    match.evalue = evalues[random() % std::size(evalues)];
    match.flags = random() % 2 == 0 ? 0 : FLAGPALINDROMIC;
    match.position1 = random() % (totallength - 20);
    match.position2 = random() % (totallength - 20);
    match.seqnum1 = random() % 2;
    match.seqnum2 = random() % 2;
    match.relpos1 = random() % 1000;
    match.relpos2 = random() % 100000;
  }
  return matches;
}

// The lines of matches as echomatch writes them one by one.
std::string linesonebyone(const Matchoutputinfo &outinfo, const std::vector<Storematch> &matches) {
  Capture capture;
  for (const Storematch &match : matches) {
    EXPECT_EQ(echomatch(capture.fp, outinfo.showstring, &outinfo.showdesc, 0,
                        &outinfo.fieldwidths, outinfo.database, outinfo.query, nullptr, &match),
              0)
        << errormessagebuffer();
  }
  return capture.text();
}

Matchoutputinfo outputinfo(FILE *outfp, Uint outflags, Multiseq *database) {
  Matchoutputinfo outinfo;
  memset(&outinfo, 0, sizeof outinfo);
  outinfo.outfp = outfp;
  outinfo.showstring = outflags;
  setfieldwidths(&outinfo.fieldwidths, database);
  outinfo.database = database;
  return outinfo;
}

TEST_F(Matchpipelines, LinesEqualThoseWrittenOneByOne) {
  Testindex index({">a\n" + std::string(3000, 'a') + "\n", ">b\n" + std::string(2000, 'c') + "\n"},
                  Alphakind::dna);
  ASSERT_TRUE(index.built);
  Multiseq *database = &index.vt.multiseq;
  const std::vector<Storematch> matches = randommatches(30000, database->totallength, 7);
  for (const Uint outflags : {SHOWDIRECT, SHOWDIRECT | SHOWABSOLUTE,
                              SHOWDIRECT | SHOWNODIST | SHOWNOEVALUE | SHOWNOSCORE,
                              SHOWNOIDENTITY}) {
    Capture expectedcapture;
    const std::string expected =
        linesonebyone(outputinfo(expectedcapture.fp, outflags, database), matches);
    // No thread, one, several; a batch of one match, a few, many, more than all matches.
    for (const Uint numofworkers : {0, 1, 3}) {
      for (const Uint batchsize : {1, 7, 4096, 100000}) {
        if (numofworkers > 0 && batchsize == 1) {
          continue;  // a thread round trip per match: slow under the sanitizers, nothing new
        }
        Capture capture;
        Matchoutputinfo outinfo = outputinfo(capture.fp, outflags, database);
        ASSERT_TRUE(matchpipelineusable(&outinfo));
        Matchpipeline pipeline(&outinfo, numofworkers, batchsize);
        outinfo.showstring ^= SHOWNODIST;  // changes after the start leave the lines as they were
        for (Storematch match : matches) {
          ASSERT_EQ(pipelineechothematch(&pipeline, database, nullptr, &match), 0);
        }
        ASSERT_EQ(pipeline.finish(), 0);
        EXPECT_EQ(pipeline.finish(), 0);  // a second finish changes nothing
        EXPECT_TRUE(capture.text() == expected)
            << "flags " << outflags << ", " << numofworkers << " threads, batches of "
            << batchsize;
      }
    }
  }
}

TEST_F(Matchpipelines, NothingHandedOverWritesNothingAndTheDestructorFinishes) {
  Multiseq database = emptymultiseq();
  database.totallength = 100000;
  const std::vector<Storematch> matches = randommatches(10, 100000, 3);
  Capture capture;
  const Matchoutputinfo outinfo = outputinfo(capture.fp, SHOWDIRECT, &database);
  { Matchpipeline pipeline(&outinfo, 2, 4); }
  EXPECT_EQ(capture.text(), "");
  {
    Matchpipeline pipeline(&outinfo, 2, 4);
    for (const Storematch &match : matches) {
      ASSERT_EQ(pipeline.add(&match), 0);
    }
  }
  Capture expected;
  EXPECT_EQ(capture.text(), linesonebyone(outputinfo(expected.fp, SHOWDIRECT, &database), matches));
}

// appendmatchlines writes what echomatch writes, file names included; the pipeline takes only
// settings whose lines cannot fail, so without file names.
TEST_F(Matchpipelines, AppendedLinesAndTheSettingsThePipelineTakes) {
  Multiseq database = emptymultiseq();
  database.totallength = 1000;
  const std::vector<Storematch> matches = randommatches(3, 1000, 5);
  Matchoutputinfo outinfo = outputinfo(stdout, SHOWDIRECT, &database);
  Matchlinecache *cache = creatematchlinecache();
  std::vector<char> text;
  Uint length = 0;
  ASSERT_EQ(appendmatchlines(&text, &length, cache, &outinfo, matches.data(), 3), 0);
  const Uint threelines = length;
  ASSERT_EQ(appendmatchlines(&text, &length, cache, &outinfo, matches.data(), 3), 0);
  EXPECT_EQ(length, 2 * threelines);
  EXPECT_EQ(std::string(text.data(), threelines),
            std::string(text.data() + threelines, threelines));
  length = text.size() + 1;
  EXPECT_EQ(appendmatchlines(&text, &length, cache, &outinfo, matches.data(), 3), -5);
  length = 0;
  outinfo.showmode = SHOWMODEDEFAULTWIDTH;
  EXPECT_EQ(appendmatchlines(&text, &length, cache, &outinfo, matches.data(), 3), -4);
  EXPECT_FALSE(matchpipelineusable(&outinfo));
  outinfo.showmode = 0;
  outinfo.showdesc.defined = 1;
  EXPECT_EQ(appendmatchlines(&text, &length, cache, &outinfo, matches.data(), 3), -4);
  EXPECT_FALSE(matchpipelineusable(&outinfo));
  outinfo.showdesc.defined = 0;
  EXPECT_TRUE(matchpipelineusable(&outinfo));
  outinfo.fieldwidths.position1 = MAXCOLUMNWIDTH + 1;
  EXPECT_FALSE(matchpipelineusable(&outinfo));
  EXPECT_EQ(appendmatchlines(&text, &length, cache, &outinfo, matches.data(), 3), -3);
  freematchlinecache(cache);
}

TEST_F(Matchpipelines, AppendedFileNamesAndTheLinesBeforeAFailingLookup) {
  Testindex index({">a\n" + std::string(500, 'a') + "\n", ">b\n" + std::string(300, 'c') + "\n"},
                  Alphakind::dna);
  ASSERT_TRUE(index.built);
  Multiseq *database = &index.vt.multiseq;
  std::vector<Storematch> matches = randommatches(50, database->totallength, 11);
  Capture capture;
  Matchoutputinfo outinfo = outputinfo(capture.fp, SHOWFILE | SHOWABSOLUTE, database);
  EXPECT_FALSE(matchpipelineusable(&outinfo));
  Matchlinecache *cache = creatematchlinecache();
  std::vector<char> text;
  Uint length = 0;
  ASSERT_EQ(appendmatchlines(&text, &length, cache, &outinfo, matches.data(), matches.size()), 0);
  EXPECT_EQ(std::string(text.data(), length), linesonebyone(outinfo, matches));
  // A position past the sequences: the lines before it are appended, not a part of its line.
  matches[20].position2 = database->totallength + 5;
  length = 0;
  EXPECT_EQ(appendmatchlines(&text, &length, cache, &outinfo, matches.data(), matches.size()),
            -1);
  EXPECT_STREQ(errormessagebuffer(), ("cannot find position " +
                                      std::to_string(database->totallength + 5)).c_str());
  EXPECT_EQ(std::string(text.data(), length),
            linesonebyone(outinfo, std::vector<Storematch>(matches.begin(), matches.begin() + 20)));
  freematchlinecache(cache);
}

// A stream that refuses the lines (/dev/full): the failure reaches the search through add within
// the batches in flight, naming the stream and the reason; finish ends the threads with the same
// failure. A write to the stream that failed before the pipeline's, and was left unreported,
// stops it the same way once the lines of a batch wait in the stream's buffer.
TEST_F(Matchpipelines, AFailedWriteStopsTheSearch) {
  Multiseq database = emptymultiseq();
  database.totallength = 100000;
  const std::vector<Storematch> matches = randommatches(20000, 100000, 13);
  struct Case {
    bool failedbefore;
    Uint batchsize;  // 256 lines are more than the stream's buffer holds, 4 lines are not
  };
  for (const Case c : {Case{false, 256}, Case{false, 4}, Case{true, 4}}) {
    for (const Uint numofworkers : {0, 2}) {
      FILE *full = fopen("/dev/full", "w");
      ASSERT_NE(full, nullptr);
      if (c.failedbefore) {
        fputs("# args=\n", full);
        ASSERT_NE(fflush(full), 0);
      }
      const std::string message = "cannot write file descriptor " +
                                  std::to_string(fileno(full)) + ": " + strerror(ENOSPC);
      const Matchoutputinfo outinfo = outputinfo(full, SHOWDIRECT, &database);
      Uint handed = 0;
      {
        Matchpipeline pipeline(&outinfo, numofworkers, c.batchsize);
        Sint rval = 0;
        for (const Storematch &match : matches) {
          handed++;
          if ((rval = pipeline.add(&match)) != 0) {
            break;
          }
        }
        EXPECT_EQ(rval, -1);
        EXPECT_EQ(std::string(errormessagebuffer()), message);
        formaterrormessage("", 0, "none");
        EXPECT_EQ(pipeline.finish(), -1);
        EXPECT_EQ(std::string(errormessagebuffer()), message);
      }
      EXPECT_LT(handed, matches.size() / 2)
          << numofworkers << " threads, batches of " << c.batchsize;
      fclose(full);
    }
  }
}

}  // namespace
