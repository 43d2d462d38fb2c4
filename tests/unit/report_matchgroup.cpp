// Match clustering: the links of gap size and overlap against an independent single linkage
// over every pair of instances (database and query instances apart, an index holding query
// sequences), the cluster files and standard-output lines, the edge cases of the criteria and
// the refusals.
#include "search_testutil.h"
#include "sequences_testutil.h"

#include <filesystem>
#include <map>
#include <numeric>

#include "cluster.h"
#include "matchgroup.h"
#include "matchoptions.h"

using searchtest::Alphakind;
using searchtest::fastarecord;
using searchtest::Randomsource;
using searchtest::Testindex;

namespace {

// One instance as the reference sees it: store, absolute position, length, match, instance.
struct Refinstance {
  Uint space, position, length, match, instance;
};

std::vector<Refinstance> refinstances(const std::vector<Storematch> &matches, Uint queryshift) {
  std::vector<Refinstance> instances;
  for (Uint i = 0; i < matches.size(); i++) {
    const Storematch &m = matches[i];
    instances.push_back(Refinstance{0, m.position1, m.length1, i, 1});
    const bool inquery = (m.flags & FLAGQUERY) != 0;
    instances.push_back(Refinstance{inquery ? 1u : 0u, m.position2 + (inquery ? 0 : queryshift),
                                    m.length1, i, 2});
  }
  return instances;
}

bool before(const Refinstance &a, const Refinstance &b) {
  return std::tie(a.position, a.match, a.instance) < std::tie(b.position, b.match, b.instance);
}

// The "# linked" lines a criterion gives: every pair of instances of different matches in one
// store, named from the earlier instance, with its label, or none.
typedef std::function<bool(const Refinstance &, const Refinstance &, std::string *)> Criterion;

// Gap size: a later instance within the gap size after the end of the earlier one (or starting
// before that end, gap 0). Overlap: a later instance starting at most at the end of the earlier
// one, by at least the percentage of the longer one.
Criterion positioncriterion(int32_t kind, Uint parameter) {
  if (kind == CLUSTERGAPSIZE) {
    return [parameter](const Refinstance &x, const Refinstance &y, std::string *label) {
      const Uint end = x.position + x.length;
      const Uint gap = y.position > end ? y.position - end : 0;
      *label = "gapsize " + std::to_string(gap);
      return gap <= parameter;
    };
  }
  return [parameter](const Refinstance &x, const Refinstance &y, std::string *label) {
    const Uint end = x.position + x.length;
    if (y.position > end) {
      return false;
    }
    const Uint common = end - y.position;
    const double percentage = 100.0 * (double)common / (double)std::max(x.length, y.length);
    char text[64];
    snprintf(text, sizeof text, "overlap percentage %.2f", percentage);
    *label = text;
    return percentage >= (double)parameter;
  };
}

std::multiset<std::string> referencelinks(const std::vector<Refinstance> &instances,
                                          const Criterion &criterion,
                                          std::vector<std::pair<Uint, Uint>> *pairs) {
  std::multiset<std::string> links;
  for (Uint a = 0; a < instances.size(); a++) {
    for (Uint b = a + 1; b < instances.size(); b++) {
      Refinstance x = instances[a], y = instances[b];
      if (x.space != y.space || x.match == y.match) {
        continue;
      }
      if (before(y, x)) {
        std::swap(x, y);
      }
      std::string label;
      if (criterion(x, y, &label)) {
        links.insert("# linked " + std::to_string(x.match) + " and " + std::to_string(y.match) +
                     " with " + label);
        pairs->emplace_back(x.match, y.match);
      }
    }
  }
  return links;
}

// What the files of one clustering hold: the members and the links of each file, by name.
struct Clusterfiles {
  std::set<std::set<Uint>> clusters;
  std::multiset<std::string> links;
  std::string stdoutlines;
};

Clusterfiles readclusterfiles(const seqtest::Scratchdir &dir, const std::string &stdoutlines) {
  Clusterfiles files;
  files.stdoutlines = stdoutlines;
  std::istringstream out(stdoutlines);
  std::string line;
  while (std::getline(out, line)) {
    Uint number, size;
    if (sscanf(line.c_str(), "# create cluster %lu of size %lu", &number, &size) != 2) {
      continue;
    }
    const std::string name =
        dir.path("c." + std::to_string(size) + "." + std::to_string(number) + ".match");
    std::istringstream in(seqtest::readwholefile(name));
    std::string fileline;
    std::getline(in, fileline);
    EXPECT_EQ(fileline, "# args=-l 20 idx") << name;
    std::set<Uint> members;
    while (std::getline(in, fileline)) {
      Uint id;
      if (sscanf(fileline.c_str(), "# id %lu", &id) == 1) {
        members.insert(id);
        std::getline(in, fileline);  // the match line
        EXPECT_NE(fileline[0], '#') << fileline;
      } else {
        EXPECT_EQ(fileline.rfind("# linked ", 0), 0u) << fileline;
        files.links.insert(fileline);
      }
    }
    EXPECT_EQ(members.size(), size) << name;
    files.clusters.insert(members);
  }
  return files;
}

// The classes of more than one match of the union-find closure of the linked pairs.
std::set<std::set<Uint>> unionfindclusters(Uint n,
                                           const std::vector<std::pair<Uint, Uint>> &pairs) {
  std::vector<Uint> parent(n);
  std::iota(parent.begin(), parent.end(), 0);
  std::function<Uint(Uint)> find = [&](Uint x) {
    return parent[x] == x ? x : parent[x] = find(parent[x]);
  };
  for (auto [a, b] : pairs) {
    parent[find(a)] = find(b);
  }
  std::map<Uint, std::set<Uint>> classes;
  for (auto [a, b] : pairs) {
    classes[find(a)].insert(a);
    classes[find(b)].insert(b);
  }
  std::set<std::set<Uint>> clusters;
  for (auto &[root, members] : classes) {
    clusters.insert(members);
  }
  return clusters;
}

// Runs one clustering of the matches with the prefix (over a database of 400 symbols unless one
// is given); the standard output in *out.
Sint clusterrun(int32_t kind, Uint parameter, std::vector<Storematch> matches,
                const std::string &prefix, std::string *out, Virtualtree *database = nullptr,
                const Multiseq *query = nullptr, const char *argstext = "x") {
  static Testindex plain({fastarecord("db", std::string(400, 'a'))}, Alphakind::dna);
  if (database == nullptr) {
    database = &plain.vt;
  }
  ArrayStorematch array = {matches.data(), matches.size(), matches.size()};
  Clustercallinfo info;
  memset(&info, 0, sizeof info);
  info.kind = kind;
  info.gapsize = info.overlap = info.erate = parameter;
  info.outprefix = const_cast<char *>(prefix.c_str());
  testing::internal::CaptureStdout();
  const Sint rval = clusterallmatches(&info, &database->multiseq, &database->alpha, query,
                                      &array, argstext);
  *out = testing::internal::GetCapturedStdout();
  return rval;
}

// Clusters the matches of table with the criterion into a scratch directory and reads the files
// back; the standard output must begin with the number of matches.
Clusterfiles clusterfiles(int32_t kind, Uint parameter, const std::vector<Storematch> &table,
                          Virtualtree *database, const Multiseq *query) {
  seqtest::Scratchdir dir;
  std::string out;
  EXPECT_EQ(clusterrun(kind, parameter, table, dir.path("c"), &out, database, query,
                       "-l 20 idx"),
            0)
      << errormessagebuffer();
  EXPECT_EQ(out.rfind("# cluster " + std::to_string(table.size()) + " matches\n", 0), 0u)
      << out;
  return readclusterfiles(dir, out);
}

// A random match table over the database (and the query store or the query part of the index).
std::vector<Storematch> randommatches(Randomsource *rand, Uint count, Uint dblength,
                                      Uint querylength, bool queryflag) {
  std::vector<Storematch> matches;
  for (Uint i = 0; i < count; i++) {
    Storematch m;
    memset(&m, 0, sizeof m);
    m.idnumber = i;
    m.length1 = m.length2 = 1 + rand->next(30);
    m.position1 = rand->next(dblength);
    m.relpos1 = m.position1;
    // Instance 2 of an index holding query sequences (no query flag) lies in its query part.
    if (querylength > 0 && (!queryflag || rand->next(2) == 0)) {
      m.position2 = rand->next(querylength);
      m.flags = queryflag ? FLAGQUERY : 0;
    } else {
      m.position2 = rand->next(dblength);
    }
    m.relpos2 = m.position2;
    matches.push_back(m);
  }
  return matches;
}

struct Criterioncase {
  int32_t kind;
  Uint parameter;
};

TEST(ReportMatchgroup, GapAndOverlapMatchSingleLinkage) {
  Randomsource rand(3);
  const std::string dbtext(300, 'a'), querytext(200, 'c');
  Testindex plain({fastarecord("db", dbtext)}, Alphakind::dna);
  Testindex withpart({fastarecord("db", dbtext), fastarecord("q", querytext)}, Alphakind::dna, 1);
  Testindex query({fastarecord("q", querytext)}, Alphakind::dna);
  for (int round = 0; round < 30; round++) {
    // Scenario: 0 database only, 1 query files, 2 an index holding query sequences.
    const int scenario = round % 3;
    Testindex *database = scenario == 2 ? &withpart : &plain;
    const Uint count = 2 + rand.next(25);
    const std::vector<Storematch> table =
        randommatches(&rand, count, 300, scenario == 0 ? 0 : 200, scenario == 1);
    const Uint queryshift = scenario == 2 ? 301 : 0;
    const std::vector<Refinstance> instances = refinstances(table, queryshift);
    for (const Criterioncase c : {Criterioncase{CLUSTERGAPSIZE, 0}, {CLUSTERGAPSIZE, 7},
                                  {CLUSTERGAPSIZE, 40}, {CLUSTEROVERLAP, 0},
                                  {CLUSTEROVERLAP, 50}, {CLUSTEROVERLAP, 90}}) {
      const Criterion criterion = positioncriterion(c.kind, c.parameter);
      std::vector<std::pair<Uint, Uint>> pairs;
      const std::multiset<std::string> expectedlinks =
          referencelinks(instances, criterion, &pairs);
      const Clusterfiles files =
          clusterfiles(c.kind, c.parameter, table, &database->vt, &query.vt.multiseq);
      const std::set<std::set<Uint>> expected = unionfindclusters(count, pairs);
      EXPECT_EQ(files.clusters, expected) << "round " << round << " kind " << c.kind;
      EXPECT_EQ(files.links, expectedlinks) << "round " << round << " kind " << c.kind;
    }
  }
}

// Unit edit distance by dynamic programming; a wildcard or separator equals nothing.
Uint editdistance(const Uchar *u, Uint m, const Uchar *v, Uint n) {
  std::vector<Uint> row(n + 1);
  std::iota(row.begin(), row.end(), 0);
  for (Uint i = 1; i <= m; i++) {
    Uint diagonal = row[0];
    row[0] = i;
    for (Uint k = 1; k <= n; k++) {
      const Uint above = row[k];
      const bool equal = u[i - 1] == v[k - 1] && u[i - 1] < WILDCARD;
      row[k] = std::min({above + 1, row[k - 1] + 1, diagonal + (equal ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[n];
}

// A text of random symbols holding mutated copies (a substitution, an insertion, a deletion or
// a wildcard) of one piece; the places of the copies.
std::string textwithcopies(Randomsource *rand, Uint length,
                           std::vector<std::pair<Uint, Uint>> *copies) {
  std::string piece;
  for (Uint i = 0; i < 12 + rand->next(10); i++) {
    piece += "acgt"[rand->next(4)];
  }
  std::string text;
  while (text.size() < length) {
    for (Uint i = rand->next(20); i > 0; i--) {
      text += "acgt"[rand->next(4)];
    }
    std::string copy = piece;
    for (Uint e = rand->next(3); e > 0; e--) {
      const Uint at = rand->next(copy.size());
      switch (rand->next(4)) {
        case 0: copy[at] = "acgt"[rand->next(4)]; break;
        case 1: copy.insert(at, 1, "acgt"[rand->next(4)]); break;
        case 2: copy.erase(at, 1); break;
        default: copy[at] = 'n';
      }
    }
    copies->emplace_back(text.size(), copy.size());
    text += copy;
  }
  return text;
}

TEST(ReportMatchgroup, EditDistanceMatchesSingleLinkage) {
  Randomsource rand(9);
  for (int round = 0; round < 18; round++) {
    // Scenario: 0 database only, 1 query files, 2 an index holding query sequences.
    const int scenario = round % 3;
    std::vector<std::pair<Uint, Uint>> dbcopies, querycopies;
    const std::string dbtext = textwithcopies(&rand, 300, &dbcopies);
    const std::string querytext = textwithcopies(&rand, 200, &querycopies);
    std::vector<std::string> files = {fastarecord("db", dbtext)};
    if (scenario == 2) {
      files.push_back(fastarecord("q", querytext));
    }
    Testindex database(files, Alphakind::dna, scenario == 2 ? 1 : 0);
    Testindex query({fastarecord("q", querytext)}, Alphakind::dna);
    const Uint queryshift = scenario == 2 ? dbtext.size() + 1 : 0;
    // Matches between copies, sometimes at random places.
    auto pick = [&](const std::vector<std::pair<Uint, Uint>> &copies, Uint textlength,
                    Uint *position, Uint *length) {
      if (rand.next(4) == 0) {
        *length = 10 + rand.next(10);
        *position = rand.next(textlength - *length);
      } else {
        std::tie(*position, *length) = copies[rand.next(copies.size())];
      }
    };
    std::vector<Storematch> table;
    const Uint count = 2 + rand.next(14);
    for (Uint i = 0; i < count; i++) {
      Storematch m;
      memset(&m, 0, sizeof m);
      m.idnumber = i;
      pick(dbcopies, dbtext.size(), &m.position1, &m.length1);
      // Instance 2 of an index holding query sequences lies in its query part.
      if (scenario == 2 || (scenario == 1 && rand.next(2) == 0)) {
        pick(querycopies, querytext.size(), &m.position2, &m.length2);
        m.flags = scenario == 1 ? FLAGQUERY : 0;
      } else {
        pick(dbcopies, dbtext.size(), &m.position2, &m.length2);
      }
      m.relpos1 = m.position1;
      m.relpos2 = m.position2;
      table.push_back(m);
    }
    const std::vector<Refinstance> instances = refinstances(table, queryshift);
    for (Uint erate : {0u, 5u, 10u, 25u}) {
      std::multiset<std::string> expectedlinks;
      std::vector<std::pair<Uint, Uint>> pairs;
      for (Uint i = 0; i < count; i++) {
        for (Uint j = i + 1; j < count; j++) {
          const Uint m = std::min({table[i].length1, table[i].length2, table[j].length1,
                                   table[j].length2});
          const Uint maxdist = (Uint)((double)m * erate / 100.0);
          for (auto [a, b] : {std::pair<int, int>{0, 0}, {0, 1}, {1, 0}, {1, 1}}) {
            const Refinstance &x = instances[2 * i + a], &y = instances[2 * j + b];
            const Multiseq *xs = x.space == 1 ? &query.vt.multiseq : &database.vt.multiseq;
            const Multiseq *ys = y.space == 1 ? &query.vt.multiseq : &database.vt.multiseq;
            Uint distance;
            if (x.space == y.space && x.position == y.position && x.length == y.length) {
              distance = 0;
            } else if (std::max(x.length, y.length) - std::min(x.length, y.length) > maxdist) {
              continue;
            } else {
              distance = editdistance(xs->sequence + x.position, x.length,
                                      ys->sequence + y.position, y.length);
              if (distance > maxdist) {
                continue;
              }
            }
            char line[128];
            snprintf(line, sizeof line,
                     "# linked %lu and %lu with edit distance %lu (error rate %.2f%%)", i, j,
                     distance, 100.0 * (double)distance / (double)m);
            expectedlinks.insert(line);
            pairs.emplace_back(i, j);
            break;
          }
        }
      }
      const Clusterfiles files =
          clusterfiles(CLUSTERERATE, erate, table, &database.vt, &query.vt.multiseq);
      EXPECT_EQ(files.clusters, unionfindclusters(count, pairs))
          << "round " << round << " erate " << erate;
      EXPECT_EQ(files.links, expectedlinks) << "round " << round << " erate " << erate;
    }
  }
}

// One link of the reference: the two match numbers and the label.
struct Reflink {
  Uint match1, match2;
  std::string label;
};

// The links of gap size or overlap in the order in which the clustering finds them: the
// instances sorted by store, position, match and instance, each followed by every later one of
// its store (of another match) that the criterion links with it.
std::vector<Reflink> orderedpositionlinks(std::vector<Refinstance> instances,
                                          const Criterion &criterion) {
  std::sort(instances.begin(), instances.end(), [](const Refinstance &a, const Refinstance &b) {
    return std::tie(a.space, a.position, a.match, a.instance) <
           std::tie(b.space, b.position, b.match, b.instance);
  });
  std::vector<Reflink> links;
  for (Uint k = 0; k < instances.size(); k++) {
    for (Uint l = k + 1; l < instances.size(); l++) {
      std::string label;
      if (instances[l].space == instances[k].space && instances[l].match != instances[k].match &&
          criterion(instances[k], instances[l], &label)) {
        links.push_back(Reflink{instances[k].match, instances[l].match, label});
      }
    }
  }
  return links;
}

// What the clustering writes when every link is handed to a cluster set in the given order and
// given its number as payload: the standard output, and per cluster file its skeleton, the
// "# args=" line, the "# id" lines of the members in list order and the "# linked" lines in
// payload order (the match lines left out).
struct Referencewriter {
  const std::vector<Reflink> *links;
  const std::vector<Storematch> *table;
  std::string out;
  std::map<std::string, std::string> files;
  std::string current;
};

std::pair<std::string, std::map<std::string, std::string>> referenceoutput(
    const std::vector<Storematch> &table, const std::vector<Reflink> &links) {
  Clusterset set;
  initclusterset(&set, table.size());
  for (const Reflink &link : links) {
    linkelements(&set, link.match1, link.match2);
  }
  for (Uint e = 0; e < links.size(); e++) {
    EXPECT_EQ(addclusteredge(&set, links[e].match1, links[e].match2, e), 0);
  }
  Referencewriter writer{&links, &table, "# cluster " + std::to_string(table.size()) +
                                             " matches\n", {}, ""};
  iterateclusters(
      &set, 0, table.size(), &writer,
      [](void *info, Uint number, Uint size) -> Sint {
        Referencewriter *w = static_cast<Referencewriter *>(info);
        w->out += "# create cluster " + std::to_string(number) + " of size " +
                  std::to_string(size) + "\n";
        w->current = "c." + std::to_string(size) + "." + std::to_string(number) + ".match";
        w->files[w->current] = "# args=-l 20 idx\n";
        return 0;
      },
      &writer,
      [](void *info, Uint element) -> Sint {
        Referencewriter *w = static_cast<Referencewriter *>(info);
        w->files[w->current] += "# id " + std::to_string((*w->table)[element].idnumber) + "\n";
        return 0;
      },
      nullptr, nullptr, &writer,
      [](void *info, void *, Uint payload) -> Sint {
        Referencewriter *w = static_cast<Referencewriter *>(info);
        const Reflink &link = (*w->links)[payload];
        w->files[w->current] += "# linked " + std::to_string((*w->table)[link.match1].idnumber) +
                                " and " + std::to_string((*w->table)[link.match2].idnumber) +
                                " with " + link.label + "\n";
        return 0;
      });
  freeclusterset(&set);
  return {writer.out, writer.files};
}

// Clusters the table and compares standard output and the skeleton of every file with the
// reference of the links.
void expectreferencefiles(int32_t kind, Uint parameter, const std::vector<Storematch> &table,
                          Virtualtree *database, const Multiseq *query,
                          const std::vector<Reflink> &links, const std::string &context) {
  seqtest::Scratchdir dir;
  std::string out;
  ASSERT_EQ(clusterrun(kind, parameter, table, dir.path("c"), &out, database, query,
                       "-l 20 idx"),
            0)
      << errormessagebuffer();
  const auto [expectedout, expectedfiles] = referenceoutput(table, links);
  EXPECT_EQ(out, expectedout) << context;
  Uint files = 0;
  for (const auto &entry : std::filesystem::directory_iterator(dir.path(""))) {
    const std::string name = entry.path().filename().string();
    std::istringstream in(seqtest::readwholefile(entry.path().string()));
    std::string skeleton, line;
    while (std::getline(in, line)) {
      if (line.rfind("#", 0) == 0) {
        skeleton += line + "\n";
      }
    }
    const auto expected = expectedfiles.find(name);
    ASSERT_NE(expected, expectedfiles.end()) << context << ": " << name;
    EXPECT_EQ(skeleton, expected->second) << context << ": " << name;
    files++;
  }
  EXPECT_EQ(files, expectedfiles.size()) << context;
}

TEST(ReportMatchgroup, FilesFollowTheSingleLinkageOfEveryPairInOrder) {
  // Many matches crowded into a short database (and query), so that clusters grow from many
  // places and merge: the files must be those of linking every pair in the order found. Every
  // instance ends inside its sequence.
  Randomsource rand(29);
  const std::string dbtext(140, 'a'), querytext(100, 'c');
  Testindex plain({fastarecord("db", dbtext)}, Alphakind::dna);
  Testindex withpart({fastarecord("db", dbtext), fastarecord("q", querytext)}, Alphakind::dna, 1);
  Testindex query({fastarecord("q", querytext)}, Alphakind::dna);
  for (int round = 0; round < 24; round++) {
    const int scenario = round % 3;  // 0 database only, 1 query files, 2 query part
    Testindex *database = scenario == 2 ? &withpart : &plain;
    const Uint count = 2 + rand.next(round < 12 ? 20 : 70);
    std::vector<Storematch> table =
        randommatches(&rand, count, 100, scenario == 0 ? 0 : 60, scenario == 1);
    // Instances of the same place and length (copies of a match line) now and then.
    for (Uint i = 1; i < count; i++) {
      if (rand.next(5) == 0) {
        const Uint from = rand.next(i);
        table[i].position1 = table[i].relpos1 = table[from].position1;
        table[i].length1 = table[i].length2 = table[from].length1;
      }
    }
    const std::vector<Refinstance> instances =
        refinstances(table, scenario == 2 ? dbtext.size() + 1 : 0);
    const std::string context = "round " + std::to_string(round);
    for (const Criterioncase c : {Criterioncase{CLUSTERGAPSIZE, 0}, {CLUSTERGAPSIZE, 3},
                                  {CLUSTERGAPSIZE, 25}, {CLUSTEROVERLAP, 0},
                                  {CLUSTEROVERLAP, 40}, {CLUSTEROVERLAP, 80}}) {
      expectreferencefiles(c.kind, c.parameter, table, &database->vt, &query.vt.multiseq,
                           orderedpositionlinks(instances, positioncriterion(c.kind, c.parameter)),
                           context + " kind " + std::to_string(c.kind) + " parameter " +
                               std::to_string(c.parameter));
    }
    // Edit distance over a text of one symbol: instances differ by their lengths only.
    for (Uint erate : {0u, 10u, 34u}) {
      std::vector<Reflink> links;
      for (Uint i = 0; i < count; i++) {
        for (Uint j = i + 1; j < count; j++) {
          const Uint m = std::min({table[i].length1, table[i].length2, table[j].length1,
                                   table[j].length2});
          const Uint maxdist = (Uint)((double)m * erate / 100.0);
          for (auto [a, b] : {std::pair<int, int>{0, 0}, {0, 1}, {1, 0}, {1, 1}}) {
            const Refinstance &x = instances[2 * i + a], &y = instances[2 * j + b];
            if (x.space != y.space) {
              continue;  // 'a' against 'c': every symbol differs
            }
            const Uint distance = std::max(x.length, y.length) - std::min(x.length, y.length);
            if (distance <= maxdist) {
              char label[96];
              snprintf(label, sizeof label, "edit distance %lu (error rate %.2f%%)", distance,
                       100.0 * (double)distance / (double)m);
              links.push_back(Reflink{i, j, label});
              break;
            }
          }
        }
      }
      if (scenario == 0) {
        expectreferencefiles(CLUSTERERATE, erate, table, &database->vt, &query.vt.multiseq,
                             links, context + " erate " + std::to_string(erate));
      }
    }
  }
}

Storematch matchat(Uint id, Uint position1, Uint length, Uint position2) {
  Storematch m;
  memset(&m, 0, sizeof m);
  m.idnumber = id;
  m.position1 = m.relpos1 = position1;
  m.position2 = m.relpos2 = position2;
  m.length1 = m.length2 = length;
  return m;
}

TEST(ReportMatchgroup, CriteriaEdgeCases) {
  seqtest::Scratchdir dir;
  const std::string prefix = dir.path("e");
  std::string out;
  // Gap size 5: an instance ending at 99 and one starting at 105 are linked with gap 5; one
  // starting at 106 is not.
  ASSERT_EQ(clusterrun(CLUSTERGAPSIZE, 5,
                       {matchat(0, 90, 10, 300), matchat(1, 105, 10, 350),
                        matchat(2, 200, 10, 390), matchat(3, 216, 10, 250)},
                       prefix, &out),
            0);
  EXPECT_EQ(out, "# cluster 4 matches\n# create cluster 0 of size 2\n");
  std::string file = seqtest::readwholefile(prefix + ".2.0.match");
  EXPECT_NE(file.find("# linked 0 and 1 with gapsize 5\n"), std::string::npos) << file;
  // Overlapping instances lie within every gap size: linked with gap 0.
  ASSERT_EQ(clusterrun(CLUSTERGAPSIZE, 0, {matchat(0, 10, 30, 300), matchat(1, 20, 5, 350)},
                       prefix, &out),
            0);
  EXPECT_NE(seqtest::readwholefile(prefix + ".2.0.match").find("# linked 0 and 1 with gapsize 0"),
            std::string::npos);
  // Overlap 50: 100..149 and 125..174 overlap by 25 of 50, 50.00 percent.
  ASSERT_EQ(clusterrun(CLUSTEROVERLAP, 50, {matchat(7, 100, 50, 300), matchat(8, 125, 50, 360)},
                       prefix, &out),
            0);
  file = seqtest::readwholefile(prefix + ".2.0.match");
  EXPECT_EQ(file.substr(file.find("# linked")), "# linked 7 and 8 with overlap percentage 50.00\n");
  EXPECT_EQ(file.rfind("# args=x\n# id 7\n", 0), 0u) << file;
  // An instance inside another: the overlap runs to the end of the earlier one, 150 - 110 = 40
  // of 50, 80 percent; 81 percent is not reached.
  ASSERT_EQ(clusterrun(CLUSTEROVERLAP, 81, {matchat(0, 100, 50, 300), matchat(1, 110, 20, 380)},
                       prefix, &out),
            0);
  EXPECT_EQ(out, "# cluster 2 matches\n");
  ASSERT_EQ(clusterrun(CLUSTEROVERLAP, 80, {matchat(0, 100, 50, 300), matchat(1, 110, 20, 380)},
                       prefix, &out),
            0);
  EXPECT_NE(seqtest::readwholefile(prefix + ".2.0.match").find("overlap percentage 80.00\n"),
            std::string::npos);
  // Two matches whose first instances are the same substring: distance 0 at every rate.
  ASSERT_EQ(clusterrun(CLUSTERERATE, 0, {matchat(4, 10, 30, 100), matchat(5, 10, 30, 200)},
                       prefix, &out),
            0);
  file = seqtest::readwholefile(prefix + ".2.0.match");
  EXPECT_EQ(file.substr(file.find("# linked")),
            "# linked 4 and 5 with edit distance 0 (error rate 0.00%)\n");
  // The two instances of one match never link it to itself.
  ASSERT_EQ(clusterrun(CLUSTERGAPSIZE, 100, {matchat(0, 10, 5, 20)}, prefix, &out), 0);
  EXPECT_EQ(out, "# cluster 1 matches\n");
}

TEST(ReportMatchgroup, Refusals) {
  seqtest::Scratchdir dir;
  std::string out;
  EXPECT_EQ(clusterrun(CLUSTERNONE, 0, {}, dir.path("r"), &out), -3);
  EXPECT_STREQ(errormessagebuffer(), "unknown tolvexgrouptype");
  const std::string longprefix(TOLVEXPATHMAX, 'p');
  EXPECT_EQ(clusterrun(CLUSTEROVERLAP, 0, {}, longprefix, &out), -3);
  EXPECT_STREQ(errormessagebuffer(),
               "output prefix of 4096 characters is too long, maximum length is 4095");
  EXPECT_EQ(clusterrun(CLUSTERGAPSIZE, 5, {matchat(0, 10, 5, 100), matchat(1, 16, 5, 200)},
                       dir.path("missing/r"), &out),
            -2);
  EXPECT_EQ(std::string(errormessagebuffer()),
            "cannot open file \"" + dir.path("missing/r.2.0.match") +
                "\": No such file or directory");
}

}  // namespace
