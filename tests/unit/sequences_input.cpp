// Tests of sequence file input: Fasta, GenBank and EMBL recognition and rewriting (on small
// texts, on the real files of the shared data and on truncated and damaged texts), gzip input,
// reading query files into a store, reading them again, and reading lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <cstring>
#include <random>
#include <unistd.h>
#include <string>
#include <vector>

#include "multiseq.h"
#include "seqinput.h"
#include "sequences_testutil.h"

using seqtest::datafile;
using seqtest::errortext;
using seqtest::Scratchdir;

namespace {

class Inputtest : public seqtest::Sequencetest {};

// parsemultiformat over an exact-size heap copy (no terminating byte to lean on); the result
// and the Fasta text.
struct Parsed {
  // Positive: the length of the Fasta text parsemultiformat wrote. 0: the text is in no recognised
  // format. -1: an error whose message errortext() gives.
  Sint result;
  std::string fasta;
};

// Copies text into a vector of exactly its size, and passes nullptr for empty text, so there is no
// byte past the end to lean on. parsemultiformat writes its Fasta text over the start of the same
// buffer, which is why the result is read back from data.
Parsed parse(const std::string &text)
{
  std::vector<Uchar> buffer(text.begin(), text.end());
  Uchar *data = buffer.empty() ? nullptr : buffer.data();
  const Sint result = parsemultiformat(data, buffer.size());
  Parsed parsed{result, ""};
  if (result > 0) {
    parsed.fasta.assign((const char *)data, (size_t)result);
  }
  return parsed;
}

// Splits at each '\n'. A final line without a newline is kept, and a trailing newline adds no
// empty line, so "a\n\nb" gives "a", "", "b".
std::vector<std::string> splitlines(const std::string &text)
{
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
    lines.push_back(text.substr(start, nl - start));
  }
  if (start < text.size()) {
    lines.push_back(text.substr(start));
  }
  return lines;
}

// The records of Fasta text with each sequence on one line: '>' header '\n' sequence '\n', the
// empty lines dropped.
std::string onelinerecords(const std::string &fasta)
{
  // Worked example: ">a\nAC\nGT\n\n>b\nT\n" gives ">a\nACGT\n>b\nT\n". The lines of a record are
  // joined and empty lines add nothing; text before the first header is joined the same way with
  // no newline after it.
  std::string records;
  bool sequence = false;
  for (const std::string &line : splitlines(fasta)) {
    if (!line.empty() && line[0] == '>') {
      // A header ends the previous record's sequence line with a newline, except before the first
      // header.
      records += (sequence ? "\n" : "") + line + "\n";
      sequence = true;
    } else {
      records += line;
    }
  }
  return records + (sequence ? "\n" : "");
}

// The Fasta text of GenBank or EMBL entries keeps their lines: it has a line for each line of
// the text after its leading white space (the trailing white space may give fewer), each
// header line stands where an entry starts, and each line of sequence characters is the line
// of the same number with its blanks and digits dropped.
void expectsamelines(const std::string &text, const std::string &fasta)
{
  // Leading white space is skipped because parsemultiformat drops it, so line i of the output
  // faces line i of the remaining text.
  size_t start = 0;
  while (start < text.size() && std::isspace((unsigned char)text[start])) {
    start++;
  }
  const std::vector<std::string> in = splitlines(text.substr(start));
  const std::vector<std::string> out = splitlines(fasta);
  // Trailing empty lines may be missing from the output, so there can be fewer output lines but
  // never more.
  ASSERT_LE(out.size(), in.size()) << fasta;
  for (size_t i = 0; i < out.size(); i++) {
    if (!out[i].empty() && out[i][0] == '>') {
      // rfind(prefix, 0) == 0 tests that the line starts with prefix; a header may only stand at a
      // LOCUS or "ID   " line.
      EXPECT_TRUE(in[i].rfind("LOCUS", 0) == 0 || in[i].rfind("ID   ", 0) == 0)
          << "line " << i + 1 << ": " << in[i];
    } else if (!out[i].empty()) {
      std::string kept;
      for (const char c : in[i]) {
        if (c != ' ' && !std::isdigit((unsigned char)c)) {
          kept.push_back(c);
        }
      }
      EXPECT_EQ(out[i], kept) << "line " << i + 1;
    }
  }
}

// 24 bases in eleven lines: 20 on the line numbered 1, and "aaNa" from position 21.
const std::string genbankentry =
    "LOCUS       AB000001   24 bp    DNA\n"
    "DEFINITION  First line of the definition.\n"
    "            second line.\n"
    "ACCESSION   AB000001\n"
    "FEATURES             Location/Qualifiers\n"
    "     source          1..24\n"
    "                     /organism=\"none\"\n"
    "ORIGIN      \n"
    "        1 acgtacgtac gtacgtacgt\n"
    "       21 aaNa\n"
    "//\n";

// One EMBL entry of 8 bases, whose sequence line ends with its running count.
const std::string emblentry =
    "ID   X00001; SV 1; linear; DNA; STD; UNC; 8 BP.\n"
    "XX\n"
    "DE   Some   description here\n"
    "DE   and its second line\n"
    "XX\n"
    "SQ   Sequence 8 BP;\n"
    "     acgtacgt                                                            8\n"
    "//\n";

TEST_F(Inputtest, FastaIsTakenAsItIs)
{
  // Leading empty lines and blanks are dropped, and 6 is the length of ">a\nAC\n". Text without a
  // '>' header, or holding only white space, is not recognised and gives 0.
  Parsed p = parse("\n\n  >a\nAC\n");
  EXPECT_EQ(p.result, 6);
  EXPECT_EQ(p.fasta, ">a\nAC\n");
  EXPECT_EQ(parse("").result, 0);
  EXPECT_EQ(parse(" \n\t ").result, 0);
  EXPECT_EQ(parse("ACGT").result, 0);
  EXPECT_EQ(parse("ACGTACGT\nACGT\n").result, 0);
}

TEST_F(Inputtest, GenbankEntries)
{
  Parsed p = parse(genbankentry);
  ASSERT_GT(p.result, 0) << errortext();
  // The header line and an empty line for each further line up to ORIGIN, the sequence lines
  // without their numbers and blanks, an empty line for "//".
  const std::string record = ">AB000001 First line of the definition.\n" + std::string(7, '\n') +
                             "acgtacgtacgtacgtacgt\naaNa\n\n";
  // The header joins the LOCUS name and the first DEFINITION line, and the seven lines from
  // DEFINITION to ORIGIN give the seven empty lines.
  EXPECT_EQ(p.fasta, record);
  expectsamelines(genbankentry, p.fasta);
  // White space before the first entry is dropped, while each empty line between and after entries
  // stays an empty line in the output.
  const std::string twoentries = "\n  " + genbankentry + "\n" + genbankentry + "\n\n";
  p = parse(twoentries);
  ASSERT_GT(p.result, 0) << errortext();
  EXPECT_EQ(p.fasta, record + "\n" + record + "\n\n");
  EXPECT_EQ(onelinerecords(p.fasta),
            ">AB000001 First line of the definition.\nacgtacgtacgtacgtacgtaaNa\n"
            ">AB000001 First line of the definition.\nacgtacgtacgtacgtacgtaaNa\n");
  expectsamelines(twoentries, p.fasta);
  // Text after the last "//" that is not a whole entry, such as a partial "LOC", makes the whole
  // text unrecognised (0), not an error.
  EXPECT_EQ(parse(genbankentry + "trailing text\n").result, 0);
  EXPECT_EQ(parse(genbankentry + "LOC").result, 0);
  // The "//" line may end the text without a newline.
  p = parse(genbankentry.substr(0, genbankentry.size() - 1));
  EXPECT_GT(p.result, 0) << errortext();
}

TEST_F(Inputtest, EmblEntries)
{
  Parsed p = parse(emblentry);
  ASSERT_GT(p.result, 0) << errortext();
  // The header joins the first word of the ID line, its ';' kept, and the first DE line with its
  // inner blanks as written. The five lines XX, DE, DE, XX and SQ become empty lines, then comes
  // the sequence without its count, and "//" gives one more empty line.
  const std::string record = ">X00001; Some   description here\n" + std::string(5, '\n') +
                             "acgtacgt\n\n";
  EXPECT_EQ(p.fasta, record);
  expectsamelines(emblentry, p.fasta);
  p = parse(emblentry + emblentry);
  EXPECT_EQ(p.fasta, record + record);
  EXPECT_EQ(onelinerecords(p.fasta), ">X00001; Some   description here\nacgtacgt\n"
                                     ">X00001; Some   description here\nacgtacgt\n");
  std::string upper = emblentry;
  // The type marker may also read "aa.", the protein form.
  upper.replace(upper.find("8 BP."), 5, "8 aa.");
  EXPECT_GT(parse(upper).result, 0);
  // An incomplete "ID  " or an "XX" line after the last "//" makes the text unrecognised.
  EXPECT_EQ(parse(emblentry + "ID  ").result, 0);
  EXPECT_EQ(parse(emblentry + "XX   more\n").result, 0);
  EXPECT_EQ(parse(" " + emblentry).result, 0);  // EMBL starts at the very first byte
}

// Formats a sequence as GenBank (numbers first) or EMBL (numbers last) sequence lines.
std::string sequencelines(const std::string &seq, bool genbank)
{
  std::string out;
  // Lines hold up to 60 bases in blank-led groups of 10. GenBank puts the position of the line's
  // first base right-aligned in 9 columns before them. EMBL puts four blanks before them and three
  // blanks plus the position of the line's last base after. For 25 bases, GenBank writes "
  // 1" and then the groups, and EMBL writes the groups followed by "   25".
  for (size_t start = 0; start < seq.size(); start += 60) {
    std::string line;
    for (size_t i = start; i < std::min(seq.size(), start + 60); i += 10) {
      line.push_back(' ');
      line += seq.substr(i, std::min<size_t>(10, seq.size() - i));
    }
    const std::string number = std::to_string(genbank ? start + 1 : std::min(seq.size(), start + 60));
    if (genbank) {
      out += std::string(9 - number.size(), ' ') + number + line + "\n";
    } else {
      out += std::string(4, ' ') + line + "   " + number + "\n";
    }
  }
  return out;
}

TEST_F(Inputtest, RandomEntriesGiveTheirFastaRecords)
{
  // A fixed seed makes every run build the same 200 texts, GenBank and EMBL in turn, each of 1 to
  // 4 entries.
  std::mt19937 gen(31);
  auto word = [&](size_t len) {
    std::string w;
    for (size_t i = 0; i < len; i++) {
      // Picks among the 13 characters of the literal, leaving out its terminating byte.
      w.push_back("ABCXYZ_0123.;"[gen() % 13]);
    }
    return w;
  };
  for (int round = 0; round < 200; round++) {
    const bool genbank = round % 2 == 0;
    std::string text, expected;
    const int entries = 1 + (int)(gen() % 4);
    for (int e = 0; e < entries; e++) {
      const std::string name = word(1 + gen() % 12);
      // gen() % 30 may be 0, giving the description "desc " with a trailing blank, which the
      // expected header keeps.
      const std::string desc = "desc " + word(gen() % 30);
      std::string seq;
      for (Uint i = 1 + gen() % 150; i > 0; i--) {
        seq.push_back("acgtn"[gen() % 5]);
      }
      std::string features;
      // Qualifiers whose text holds ORIGIN, SQ, DE and DEFINITION check that these words inside a
      // feature line do not start a field.
      for (Uint i = gen() % 4; i > 0; i--) {
        features += (genbank ? "     gene            " : "FT   gene            ") +
                    std::to_string(gen() % 100) + "\n" +
                    (genbank ? "                     " : "FT                   ") +
                    "/note=\"ORIGIN SQ DE DEFINITION\"\n";
      }
      if (genbank) {
        text += "LOCUS       " + name + "   " + std::to_string(seq.size()) + " bp    DNA\n" +
                "DEFINITION  " + desc + "\n            more text\nFEATURES\n" + features +
                "ORIGIN      \n" + sequencelines(seq, true) + "//\n";
      } else {
        text += "ID   " + name + " standard; DNA; " + std::to_string(seq.size()) + " BP.\nXX\n" +
                "DE   " + desc + "\nDE   more text\n" + features + "SQ   Sequence\n" +
                sequencelines(seq, false) + "//\n";
      }
      // The expected record has the name, a blank and the first description line; the continuation
      // "more text" is not part of the header.
      expected += ">" + name + " " + desc + "\n" + seq + "\n";
      // About a third of the entries are followed by an empty and a blank line, which must not
      // change the records.
      if (gen() % 3 == 0) {
        text += "\n \n";
      }
    }
    const Parsed p = parse(text);
    ASSERT_GT(p.result, 0) << errortext() << "\n" << text;
    EXPECT_EQ(onelinerecords(p.fasta), expected) << text;
    expectsamelines(text, p.fasta);
  }
}

TEST_F(Inputtest, BrokenEntriesGiveTheirMessages)
{
  // Both helpers require the searched text to occur, since the result of find is used without a
  // check.
  auto without = [](std::string text, const std::string &line) {
    const auto at = text.find(line);
    return text.erase(at, line.size());
  };
  auto replaced = [](std::string text, const std::string &from, const std::string &to) {
    return text.replace(text.find(from), from.size(), to);
  };
  const std::string gbnodef = without(genbankentry, "DEFINITION  First line of the definition.\n");
  const std::string gbnoorigin = without(genbankentry, "ORIGIN      \n");
  const std::string emblnode = without(emblentry, "DE   Some   description here\n");
  const std::string emblnode2 = without(emblnode, "DE   and its second line\n");
  const std::string emblnosq = without(emblentry, "SQ   Sequence 8 BP;\n");
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      // A missing field is never taken from the next entry.
      {gbnodef + genbankentry, "missing \"\nDEFINITION\" in database file"},
      {gbnoorigin + genbankentry, "missing \"\nORIGIN\" in GenBank file"},
      {emblnode2 + emblentry, "missing \"\nDE   \" in database file"},
      {emblnosq + emblentry, "missing \"\nSQ   \" in GenBank file"},
      {genbankentry + gbnoorigin, "missing \"\nORIGIN\" in GenBank file"},
      {replaced(genbankentry, "//\n", "/\n"), "input sequence does no contain second '/'"},
      {replaced(genbankentry, "//\n", "/"), "input sequence does no contain second '/'"},
      {replaced(genbankentry, "//\n", ""), "missing \"\n//\" in database file"},
      {replaced(emblentry, "8 BP.", "8 bp"),
       "cannot detect sequence type:  first line must end with \"aa.\" or \"bp.\" in lower or "
       "upper case"},
      {replaced(emblentry, "8 BP.", "8 BX."),
       "cannot detect sequence type:  first line must end with \"aa.\" or \"bp.\" in lower or "
       "upper case"},
      {"ID   X\n", "cannot detect sequence type:  first line must end with \"aa.\" or \"bp.\" in "
                   "lower or upper case"},
      {"LOCUS       X\nDEFINITION", "missing \"\nORIGIN\" in GenBank file"},
      {"LOCUS       X\nDEFINI", "missing \"\nDEFINITION\" in database file"},
      {"LOCUS       X\nDEFINITION  d\nORIGIN", "missing \"\n//\" in database file"},
  };
  for (const auto &c : cases) {
    const Parsed p = parse(c.text);
    EXPECT_EQ(p.result, -1) << c.text;
    EXPECT_EQ(errortext(), c.message) << c.text;
  }
}

TEST_F(Inputtest, TruncatedAndDamagedEntriesStayInsideTheText)
{
  // Every prefix of a GenBank and an EMBL entry, and random damage, parse without reading
  // outside the exact-size buffer; a result is an error, not recognised, or Fasta text.
  std::mt19937 gen(11);
  // Two entries each, so that a cut can also fall inside the second after a complete first.
  for (const std::string &entry : {genbankentry + genbankentry, emblentry + emblentry}) {
    for (size_t len = 0; len <= entry.size(); len++) {
      const Parsed p = parse(entry.substr(0, len));
      if (p.result > 0) {
        // A positive result on a prefix is Fasta text starting with a header.
        EXPECT_EQ(p.fasta[0], '>');
      }
    }
    for (int round = 0; round < 2000; round++) {
      std::string damaged = entry;
      const int changes = 1 + (int)(gen() % 4);
      for (int i = 0; i < changes; i++) {
        const char pool[] = "/\n LOCUSIDSQDEORIGIN";
        // sizeof pool - 1 leaves out the terminating byte; the pool holds keyword letters, '/',
        // newline and blank, so damage tends to form or break field starts.
        damaged[gen() % damaged.size()] = pool[gen() % (sizeof pool - 1)];
      }
      // Cuts the damaged text to a random length from 0 to its whole size.
      damaged.resize(gen() % (damaged.size() + 1));
      const Parsed p = parse(damaged);
      if (p.result > 0) {
        // The Fasta text is written into the input buffer, so its length must not exceed the
        // input.
        EXPECT_LE((size_t)p.result, damaged.size());
      }
    }
  }
}

TEST_F(Inputtest, GzipFileNames)
{
  // Only the exact lower-case suffix ".gz" counts, including a name that is nothing else; "gz",
  // ".GZ" and ".gz" inside a name do not.
  EXPECT_TRUE(isgzipfilename("a.gz"));
  EXPECT_TRUE(isgzipfilename(".gz"));
  EXPECT_FALSE(isgzipfilename("gz"));
  EXPECT_FALSE(isgzipfilename("a.GZ"));
  EXPECT_FALSE(isgzipfilename("a.gz.fna"));
}

TEST_F(Inputtest, GzipReading)
{
  Scratchdir dir;
  std::mt19937 gen(5);
  std::string content;
  for (int i = 0; i < 100000; i++) {
    // 100000 random bytes compressed and read back must give the same text and length.
    content.push_back("ACGT\n"[gen() % 5]);
  }
  const std::string name = dir.writegzip("x.gz", content);
  Uint length = 0;
  Uchar *data = readgzipfile(name.c_str(), &length);
  ASSERT_NE(data, nullptr) << errortext();
  EXPECT_EQ(std::string((const char *)data, length), content);
  FREESPACE(data);

  const std::string empty = dir.writegzip("empty.gz", "");
  // An empty gzip file gives a non-null buffer of length 0, so only nullptr signals failure.
  data = readgzipfile(empty.c_str(), &length);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(length, 0UL);
  FREESPACE(data);

  // A truncated gzip file is refused.
  const std::string whole = seqtest::readwholefile(name);
  const std::string cut = dir.write("cut.gz", whole.substr(0, whole.size() / 2));
  EXPECT_EQ(readgzipfile(cut.c_str(), &length), nullptr);
  // Only the start of the message is fixed; the reason after it comes from decompression.
  EXPECT_EQ(errortext().rfind("error when decompressing file \"" + cut + "\": ", 0), 0UL)
      << errortext();

  const std::string missing = dir.path("missing.gz");
  EXPECT_EQ(readgzipfile(missing.c_str(), &length), nullptr);
  // For a missing file the message says "uncompressing" and ends with the system's reason.
  EXPECT_EQ(errortext(), "error when uncompressing file \"" + missing +
                             "\": cannot open file \"" + missing +
                             "\": No such file or directory");
}

// Members in a row (as bgzip writes them) are read as one text, also when the boundary of two
// members falls on the edge of a read chunk; a file that is not gzip, or that has other bytes
// after its last member, is refused with a message naming it.
TEST_F(Inputtest, GzipMembersAndForeignBytes)
{
  Scratchdir dir;
  std::mt19937 gen(11);
  std::string first, second;
  for (int i = 0; i < 60000; i++) {
    first.push_back("ACGTN\n"[gen() % 6]);
  }
  for (int i = 0; i < 5000; i++) {
    second.push_back("acgt\n"[gen() % 5]);
  }
  // The whole compressed files as bytes, so they can be joined into files of several members.
  const std::string one = seqtest::readwholefile(dir.writegzip("one.gz", first));
  const std::string two = seqtest::readwholefile(dir.writegzip("two.gz", second));
  const std::string empty = seqtest::readwholefile(dir.writegzip("empty.gz", ""));
  struct Accepted {
    std::string label, bytes, content;
  };
  // Padding of the first member puts the second one's magic bytes across a chunk edge.
  const std::vector<Accepted> accepted = {
      {"two members", one + two, first + second},
      {"three members with an empty one", two + empty + one, second + first},
      {"many small members", two + two + two + two, second + second + second + second},
  };
  // Each joined file must decompress to its members' texts in order, an empty member adding
  // nothing.
  for (const Accepted &a : accepted) {
    const std::string name = dir.write("m.gz", a.bytes);
    Uint length = 0;
    Uchar *data = readgzipfile(name.c_str(), &length);
    ASSERT_NE(data, nullptr) << a.label << ": " << errortext();
    EXPECT_EQ(std::string((const char *)data, length), a.content) << a.label;
    FREESPACE(data);
  }
  // A member that ends just before, on or just after the edge of the 16384-byte read chunk,
  // with a second member (or a stray byte) behind it: the gzip header's file name field pads
  // the first member to the wanted length.
  auto paddedmember = [&two](size_t size) {
    std::string member = two;
    member[3] = (char)(member[3] | 0x08);  // FNAME: a zero-terminated name follows the header
    // A name made of 'n's and its terminating zero is inserted after the 10-byte fixed header. Its
    // size - two.size() - 1 bytes plus the zero make the member exactly size bytes long, so size
    // must exceed two.size().
    member.insert(10, std::string(size - two.size() - 1, 'n') + '\0');
    return member;
  };
  // Members of 16382 to 16385 bytes end two bytes before, one byte before, exactly on and one byte
  // past the chunk edge.
  for (size_t size : {16382u, 16383u, 16384u, 16385u}) {
    const std::string padded = paddedmember(size);
    ASSERT_EQ(padded.size(), size);
    const std::string name = dir.write("edge.gz", padded + one);
    Uint length = 0;
    Uchar *data = readgzipfile(name.c_str(), &length);
    ASSERT_NE(data, nullptr) << size << ": " << errortext();
    EXPECT_EQ(std::string((const char *)data, length), second + first) << size;
    FREESPACE(data);
    // The same padded member followed by two stray bytes is refused as trailing garbage, not as an
    // unexpected end.
    const std::string stray = dir.write("stray.gz", padded + "\x1f\x8c");
    EXPECT_EQ(readgzipfile(stray.c_str(), &length), nullptr) << size;
    EXPECT_EQ(errortext(), "error when decompressing file \"" + stray +
                               "\": trailing garbage after the last gzip member")
        << size;
  }
  struct Refused {
    std::string label, bytes, reason;
  };
  // A file that does not start as gzip at all is "not in gzip format". Bytes after the last
  // member, even zeros or a single magic byte, are "trailing garbage". A member cut short is
  // "unexpected end of file".
  const std::vector<Refused> refused = {
      {"plain text named .gz", ">s\nACGT\n", "not in gzip format"},
      {"a single magic byte", "\x1f", "not in gzip format"},
      {"empty file", "", "not in gzip format"},
      {"garbage after the last member", one + "garbage\n", "trailing garbage after the last gzip member"},
      {"zero bytes after the last member", two + std::string(8, '\0'),
       "trailing garbage after the last gzip member"},
      {"one magic byte after the last member", two + "\x1f",
       "trailing garbage after the last gzip member"},
      {"a truncated second member", one + two.substr(0, two.size() - 5), "unexpected end of file"},
  };
  for (const Refused &r : refused) {
    const std::string name = dir.write("bad.gz", r.bytes);
    Uint length = 0;
    EXPECT_EQ(readgzipfile(name.c_str(), &length), nullptr) << r.label;
    EXPECT_EQ(errortext(), "error when decompressing file \"" + name + "\": " + r.reason)
        << r.label;
  }
}

// A store read with readmultiplefiles; released at the end of its scope.
struct Readstore {
  Multiseq ms;
  int retcode;
  Readstore(const std::vector<std::string> &names, const Alphabet *alpha,
            bool keepdescriptions = true, Uint numofqueryfiles = 0, bool sixframe = false,
            const char *dnamapfile = nullptr)
  {
    // The last numofqueryfiles names become query files, as SeveralFilesAndQueryFiles shows with
    // 1.
    seqtest::initstorefiles(&ms, names, numofqueryfiles);
    retcode = readmultiplefiles(keepdescriptions, sixframe, dnamapfile, alpha, names.size(), &ms,
                                nullptr);
  }
  ~Readstore() { freemultiseq(&ms); }
  // The coded symbols of all sequences, separators included (0xff in SeveralFilesAndQueryFiles).
  std::string codes() const { return std::string((const char *)ms.sequence, ms.totallength); }
  // Description k runs from sdstab[k] to sdstab[k + 1], so k must be below the number of
  // sequences. In the tests below every description ends in '\n'.
  std::string description(Uint k) const
  {
    return std::string((const char *)ms.descriptions + ms.sdstab[k],
                       ms.sdstab[k + 1] - ms.sdstab[k]);
  }
  // The positions of the separators in the coded text, nextfreeseparatorpos of them.
  std::vector<Uint> separators() const
  {
    return std::vector<Uint>(ms.separatorpos, ms.separatorpos + ms.nextfreeseparatorpos);
  }
};

// Several files of any formats, plain or gzip, give the store that their Fasta forms give
// when concatenated into one Fasta file: each file's format is recognised on its own.
TEST_F(Inputtest, MixedFormatsGiveTheStoreOfTheirFastaForms)
{
  Scratchdir dir;
  Alphabet dna;
  assigndnaalphabet(&dna);
  struct Kind {
    std::string label, content, fasta;  // fasta: "" for headerless text (header made below)
  };
  const std::vector<Kind> kinds = {
      {"fasta", "\n>f1 first one\nACGTN\nAC\n>f2\nTTTT", ">f1 first one\nACGTN\nAC\n>f2\nTTTT\n"},
      {"genbank", genbankentry + genbankentry,
       ">AB000001 First line of the definition.\nacgtacgtacgtacgtacgtaaNa\n"
       ">AB000001 First line of the definition.\nacgtacgtacgtacgtacgtaaNa\n"},
      {"embl", emblentry, ">X00001; Some   description here\nacgtacgt\n"},
      {"headerless", "  ggccaatt\nACGT\n", ""},
  };
  // A fixed seed gives 40 rounds of 2 to 5 files of random kinds, each plain or gzip. The expected
  // store is read from one Fasta file holding their Fasta forms in order.
  std::mt19937 gen(3);
  for (int round = 0; round < 40; round++) {
    const size_t numoffiles = 2 + gen() % 4;
    std::vector<std::string> names;
    std::string fasta;
    std::string label;
    for (size_t f = 0; f < numoffiles; f++) {
      const Kind &kind = kinds[gen() % kinds.size()];
      const bool gzipped = gen() % 2 == 0;
      std::string base = std::to_string(f);
      base.append(".").append(kind.label);
      names.push_back(gzipped ? dir.writegzip(base + ".gz", kind.content)
                              : dir.write(base, kind.content));
      // A headerless file is named by its path without ".gz", so dir.path(base) serves for plain
      // and gzip alike. The Fasta kind's text lacks a final newline, but its expected form has
      // one, so the next file's header starts a line.
      fasta += kind.fasta.empty() ? ">" + dir.path(base) + "\nggccaatt\nACGT\n" : kind.fasta;
      label.append(base).append(gzipped ? ".gz " : " ");
    }
    // Any output of reading the mixed files is captured and dropped.
    testing::internal::CaptureStdout();
    Readstore mixed(names, &dna);
    testing::internal::GetCapturedStdout();
    Readstore single({dir.write("all.fna", fasta)}, &dna);
    ASSERT_EQ(mixed.retcode, 0) << label << errortext();
    ASSERT_EQ(single.retcode, 0) << label << errortext();
    EXPECT_EQ(mixed.ms.numofsequences, single.ms.numofsequences) << label;
    EXPECT_EQ(mixed.codes(), single.codes()) << label;
    EXPECT_EQ(mixed.separators(), single.separators()) << label;
    for (Uint k = 0; k < single.ms.numofsequences; k++) {
      EXPECT_EQ(mixed.description(k), single.description(k)) << label << k;
    }
  }
}

TEST_F(Inputtest, EcoliGenbankEmblAndFastaGiveTheSameStore)
{
  Alphabet dna;
  assigndnaalphabet(&dna);
  GENOMEDATA_OR_SKIP(genomes, "genbank/Ecoli536_NC_008253_seqret.gb.gz",
                     "embl/Ecoli536_NC_008253_seqret.embl.gz", "dna/Ecoli536_NC_008253.fna.gz");
  Readstore genbank({genomes + "/genbank/Ecoli536_NC_008253_seqret.gb.gz"}, &dna);
  Readstore embl({genomes + "/embl/Ecoli536_NC_008253_seqret.embl.gz"}, &dna);
  Readstore fasta({genomes + "/dna/Ecoli536_NC_008253.fna.gz"}, &dna);
  ASSERT_EQ(genbank.retcode, 0) << errortext();
  ASSERT_EQ(embl.retcode, 0) << errortext();
  ASSERT_EQ(fasta.retcode, 0) << errortext();
  for (const Readstore *s : {&genbank, &embl, &fasta}) {
    EXPECT_EQ(s->ms.numofsequences, 1UL);
    // One sequence of 4938920 bases in every format.
    EXPECT_EQ(s->ms.totallength, 4938920UL);
  }
  // EXPECT_TRUE on == keeps a failure from printing two strings of millions of bytes.
  EXPECT_TRUE(genbank.codes() == fasta.codes());
  EXPECT_TRUE(embl.codes() == fasta.codes());
  // Each format makes its own description, ending in '\n': GenBank the versioned accession and
  // DEFINITION, EMBL the ID word with its ';' and the DE line, and Fasta its header as written.
  EXPECT_EQ(genbank.description(0), "NC_008253.1 Escherichia coli 536, complete genome.\n");
  EXPECT_EQ(embl.description(0), "NC_008253; Escherichia coli 536, complete genome\n");
  EXPECT_EQ(fasta.description(0),
            "gi|110640213|ref|NC_008253.1| Escherichia coli 536, complete genome\n");
  // filelength counts the uncompressed text of the file, annotation included, so it exceeds the
  // sequence length.
  EXPECT_GT(genbank.ms.fileinfo[0].filelength, genbank.ms.totallength);
}

TEST_F(Inputtest, AnnotatedFilesHaveTheirDeclaredLengths)
{
  Alphabet dna;
  assigndnaalphabet(&dna);
  const struct {
    const char *file;
    Uint length;
    const char *description;
  } files[] = {
      {"genbank/NC_005816.gb.gz", 9609,
       "NC_005816 Yersinia pestis biovar Microtus str. 91001 plasmid pPCP1, complete\n"},
      {"genbank/Athaliana_chloroplast_NC_000932.gb.gz", 154478,
       "NC_000932 Arabidopsis thaliana chloroplast, complete genome.\n"},
      {"embl/AE017046.embl.gz", 9609,
       "AE017046; Yersinia pestis biovar Microtus str. 91001 plasmid pPCP1, complete\n"},
      {"embl/U87107.embl.gz", 8840,
       "U87107 Cloning vector pAL-F insertion sequence IS1 galactokinase (galK),\n"},
      {"embl/SC10H5.embl.gz", 4870, "SC10H5 Streptomyces coelicolor cosmid 10H5.\n"},
  };
  // Each file gives one sequence of the length it declares, and a description from its name and
  // first definition line.
  for (const auto &f : files) {
    Readstore s({datafile(f.file)}, &dna);
    ASSERT_EQ(s.retcode, 0) << f.file << ": " << errortext();
    EXPECT_EQ(s.ms.numofsequences, 1UL) << f.file;
    EXPECT_EQ(s.ms.totallength, f.length) << f.file;
    EXPECT_EQ(s.description(0), f.description);
  }
  // The GenBank and the EMBL file of the plasmid hold the same sequence.
  Readstore gb({datafile("genbank/NC_005816.gb.gz")}, &dna);
  Readstore em({datafile("embl/AE017046.embl.gz")}, &dna);
  EXPECT_TRUE(gb.codes() == em.codes());
}

TEST_F(Inputtest, RecordsWithoutSequenceAreRefused)
{
  Alphabet dna;
  assigndnaalphabet(&dna);
  // Neither file has a sequence part the reader accepts; both give -2 with the missing-ORIGIN
  // message.
  for (const char *file : {"genbank/NT_019265.gb", "genbank/bad_origin_wrap.gb"}) {
    Readstore s({datafile(file)}, &dna);
    EXPECT_EQ(s.retcode, -2) << file;
    EXPECT_EQ(errortext(), "missing \"\nORIGIN\" in GenBank file") << file;
  }
}

TEST_F(Inputtest, GzipInputEqualsPlainInput)
{
  Alphabet dna;
  assigndnaalphabet(&dna);
  Scratchdir dir;
  Uint length;
  const struct {
    const char *file;
    Uint prefix;
  } files[] = {{"genbank/NC_005816.gb.gz", 0}, {"embl/SC10H5.embl.gz", 0},
               {"dna/Ecoli536_NC_008253_first400k.fna.gz", 300000}};
  // The same text read plain and read from gzip must give equal stores, and in both cases
  // filelength is the uncompressed size.
  for (const auto &f : files) {
    Uchar *content = readgzipfile(datafile(f.file).c_str(), &length);
    ASSERT_NE(content, nullptr) << errortext();
    // prefix 0 takes the whole text. The Fasta file is cut to its first 300000 bytes, wherever in
    // a line that falls.
    std::string text((const char *)content, f.prefix > 0 ? f.prefix : length);
    FREESPACE(content);
    const std::string plain = dir.write("plain", text);
    const std::string gz = dir.writegzip("packed.gz", text);
    Readstore a({plain}, &dna), b({gz}, &dna);
    ASSERT_EQ(a.retcode, 0) << errortext();
    ASSERT_EQ(b.retcode, 0) << errortext();
    EXPECT_TRUE(a.codes() == b.codes()) << f.file;
    EXPECT_EQ(a.description(0), b.description(0));
    EXPECT_EQ(a.ms.fileinfo[0].filelength, text.size());
    EXPECT_EQ(b.ms.fileinfo[0].filelength, text.size());
  }
}

TEST_F(Inputtest, PageSizedFileEndsAtAPageBoundary)
{
  // A mapped file whose size is a multiple of the page size has no byte after its end.
  Alphabet dna;
  assigndnaalphabet(&dna);
  Scratchdir dir;
  const long page = sysconf(_SC_PAGESIZE);
  // The GenBank entry without its final "//\n", so only 'a's follow it up to the page end.
  const std::string unterminated = genbankentry.substr(0, genbankentry.size() - 3);
  for (const std::string &head : {std::string(">p\n"), unterminated}) {
    std::string text = head;
    // Pads with 'a' to exactly one page; both heads are shorter than a page.
    while ((long)text.size() < page) {
      text.push_back('a');
    }
    const std::string name = dir.write("page.txt", text);
    Readstore s({name}, &dna);
    if (head[0] == '>') {
      ASSERT_EQ(s.retcode, 0) << errortext();
      // One sequence: the page less the 3-byte header ">p\n".
      EXPECT_EQ(s.ms.totallength, (Uint)page - 3);
    } else {
      // The GenBank text ends in 'a's without "//", and it is refused rather than read past its
      // end.
      EXPECT_EQ(s.retcode, -2);
      EXPECT_EQ(errortext(), "missing \"\n//\" in database file");
    }
  }
}

TEST_F(Inputtest, SeveralFilesAndQueryFiles)
{
  Alphabet dna;
  assigndnaalphabet(&dna);
  Scratchdir dir;
  const std::string a = dir.write("a.fna", ">a\nACGT");  // no final newline
  const std::string b = dir.writegzip("b.fna.gz", ">b\nGG\n>c\nT\n");
  const std::string q = dir.write("q.fna", "CCC\nAA\n");  // no header
  testing::internal::CaptureStdout();
  // numofqueryfiles 1 makes q, the last file, the query file.
  Readstore s({a, b, q}, &dna, true, 1);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(s.retcode, 0) << errortext();
  EXPECT_EQ(s.ms.numofsequences, 4UL);
  // The codes are ACGT as 0 to 3, a 0xff separator, GG, a separator, T, a separator, and CCCAA
  // from the headerless query. The separators at 4 and 9 also end the files a and b.
  EXPECT_EQ(s.codes(), std::string("\x00\x01\x02\x03\xff\x02\x02\xff\x03\xff\x01\x01\x01\x00\x00",
                                   15));
  EXPECT_EQ(s.separators(), (std::vector<Uint>{4, 7, 9}));
  EXPECT_EQ(s.ms.fileseparator[0], 4UL);
  EXPECT_EQ(s.ms.fileseparator[1], 9UL);
  EXPECT_EQ(s.ms.numofquerysequences, 1UL);
  EXPECT_EQ(s.ms.querylength, 5UL);
  // 11 is the uncompressed length of ">b\nGG\n>c\nT\n".
  EXPECT_EQ(s.ms.fileinfo[1].filelength, 11UL);
  // The headerless query is described by its path.
  EXPECT_EQ(s.description(3), q + "\n");

  // The same files read again give the input characters.
  Uchar *buffer = nullptr;
  Uint length = 0;
  testing::internal::CaptureStdout();
  // Rereading gives the input characters without headers or newlines, with 0xff between sequences;
  // stdout is captured around it.
  ASSERT_EQ(rereadmultiplefiles(s.ms.fileinfo, 3, &buffer, &length, nullptr), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::string((const char *)buffer, length), "ACGT\xffGG\xffT\xff" "CCCAA");
  FREESPACE(buffer);
  ASSERT_EQ(rereadmultiplefiles(s.ms.fileinfo, 1, &buffer, &length, nullptr), 0);
  EXPECT_EQ(std::string((const char *)buffer, length), "ACGT");
  // With only the plain file a, the buffer is released with DELETEMEMORYMAP, while the three-file
  // buffer above was freed with FREESPACE.
  ASSERT_EQ(DELETEMEMORYMAP(buffer), 0);
}

// Two stores hold the same sequences with the same descriptions.
void expectsamestore(const Readstore &got, const Readstore &expected, const std::string &label)
{
  // The description loop stops at the smaller count, so unequal counts, already reported, never
  // index past either store.
  ASSERT_EQ(got.retcode, 0) << label << ": " << errortext();
  ASSERT_EQ(expected.retcode, 0) << label << ": " << errortext();
  EXPECT_EQ(got.ms.numofsequences, expected.ms.numofsequences) << label;
  EXPECT_EQ(got.codes(), expected.codes()) << label;
  EXPECT_EQ(got.separators(), expected.separators()) << label;
  for (Uint k = 0; k < expected.ms.numofsequences && k < got.ms.numofsequences; k++) {
    EXPECT_EQ(got.description(k), expected.description(k)) << label << ", sequence " << k;
  }
}

// A file of sequence text without a header is one sequence named by its file (without ".gz"),
// alone as among other files, and read again it gives the same input characters; reading
// prints nothing.
TEST_F(Inputtest, HeaderlessTextIsOneSequenceNamedByItsFile)
{
  Scratchdir dir;
  Alphabet dna;
  assigndnaalphabet(&dna);
  const std::string otherfasta = ">other one\nTTGA\n";
  const std::string other = dir.write("other.fna", otherfasta);
  const struct {
    const char *label, *content;
  } texts[] = {
      {"lines", "ACGT\nGGN\n"},
      {"leading white space, no final newline", "\n  acg\nt"},
      {"one line without newline", "ACGTACGT"},
  };
  testing::internal::CaptureStdout();
  for (const auto &t : texts) {
    for (const bool gzipped : {false, true}) {
      const std::string label = std::string(t.label) + (gzipped ? ", gzip" : "");
      // Plain and gzip use the same base name, raw.seq, so the expected header, the path without
      // ".gz", is the same for both.
      const std::string name =
          gzipped ? dir.writegzip("raw.seq.gz", t.content) : dir.write("raw.seq", t.content);
      const std::string fasta = ">" + dir.path("raw.seq") + "\n" + t.content + "\n";
      const std::string named = dir.write("named.fna", fasta);
      // The headerless file is compared alone, as the second file after "other", and as the first
      // before it.
      expectsamestore(Readstore({name}, &dna), Readstore({named}, &dna), label + ", alone");
      expectsamestore(Readstore({other, name}, &dna),
                      Readstore({dir.write("both.fna", otherfasta + fasta)}, &dna),
                      label + ", second");
      expectsamestore(Readstore({name, other}, &dna),
                      Readstore({dir.write("both.fna", fasta + otherfasta)}, &dna),
                      label + ", first");
      // Rereading works on a store prepared only by initstorefiles and never read, alone and
      // followed by the other file.
      for (const std::vector<std::string> &files :
           {std::vector<std::string>{name}, std::vector<std::string>{name, other}}) {
        Multiseq ms;
        seqtest::initstorefiles(&ms, files, 0);
        Uchar *buffer = nullptr;
        Uint length = 0;
        EXPECT_EQ(rereadmultiplefiles(ms.fileinfo, files.size(), &buffer, &length, nullptr), 0)
            << label << ": " << errortext();
        if (buffer != nullptr) {
          std::string expected;
          // The expected reread text is the content with its white space dropped, followed by 0xff
          // and TTGA when the other file comes after.
          for (const char c : std::string(t.content) + (files.size() > 1 ? "\xff" "TTGA" : "")) {
            if (!std::isspace((unsigned char)c)) {
              expected.push_back(c);
            }
          }
          EXPECT_EQ(std::string((const char *)buffer, length), expected) << label;
          releasebuffer(buffer);
        }
        freemultiseq(&ms);
      }
    }
  }
  // stdout was captured across all the loops; none of the reading may print anything.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// An illegal byte is reported at its line in the file, whatever the format: Fasta (also after
// blank lines), text without a header (no line for the header it is given), GenBank and EMBL
// (their sequence lines), alone or after another file, plain or gzip. The byte replaces random
// sequence symbols; its line is counted in the file as written. A printable byte is shown in
// quotes, any other by its value.
TEST_F(Inputtest, IllegalBytesAreReportedAtTheirLineInTheFile)
{
  Scratchdir dir;
  Alphabet dna;
  assigndnaalphabet(&dna);
  const std::string other = dir.write("other.fna", ">other\nTTGA\n");
  const struct {
    const char *label;
    std::string text;
    bool annotated;  // GenBank or EMBL: sequence lines lie between ORIGIN or SQ and "//"
  } texts[] = {
      {"fasta", ">a first\nacgtacgt\nACGTa\n>b\nggcc\n\nttaa\n", false},
      {"fasta after blank lines", "\n\n  \n>a\nacgt\nacgt\n", false},
      {"headerless", "acgtacgt\nacgtac\n", false},
      {"headerless after blank lines", "\n \n\nacgt\n\nacgt", false},
      {"genbank", genbankentry + "\n" + genbankentry, true},
      {"genbank after blank lines", "\n\n" + genbankentry, true},
      {"embl", emblentry + "\n \n" + emblentry, true},
  };
  const struct {
    char byte;
    const char *shown;
  } bytes[] = {{'x', "'x'"}, {'\x01', "0x01"}, {'\xe9', "0xe9"}, {'>', "'>'"}};
  std::mt19937 gen(7);
  for (const auto &t : texts) {
    // The positions of sequence symbols and the line (from 1) of each.
    std::vector<std::pair<size_t, Uint>> symbols;
    // For GenBank and EMBL only the lines after ORIGIN or SQ up to "//" hold symbols. "//" ends
    // that part before its line is scanned, and ORIGIN or SQ start it only after, so neither
    // line's own letters (the G of ORIGIN, the c of "Sequence") are taken as symbols. For the
    // other texts every line not starting with '>' counts.
    bool insequence = false;
    size_t start = 0;
    for (Uint line = 1; start < t.text.size(); line++) {
      // The last line may lack its newline, and then find gives npos, so the line ends at the
      // text's end.
      const size_t newline = std::min(t.text.find('\n', start), t.text.size());
      const std::string text = t.text.substr(start, newline - start);
      if (text.rfind("//", 0) == 0) {
        insequence = false;
      }
      if (t.annotated ? insequence : text.rfind('>', 0) != 0) {
        for (size_t i = 0; i < text.size(); i++) {
          if (std::strchr("acgtACGT", text[i]) != nullptr) {
            symbols.emplace_back(start + i, line);
          }
        }
      }
      if (text.rfind("ORIGIN", 0) == 0 || text.rfind("SQ   ", 0) == 0) {
        insequence = true;
      }
      start = newline + 1;
    }
    ASSERT_FALSE(symbols.empty()) << t.label;
    // In a GenBank or EMBL file a '>' is a byte of its sequence line, also as its first base.
    const int rounds = t.annotated ? 8 : 6;
    for (int round = 0; round < rounds; round++) {
      const auto [position, expectedline] = symbols[gen() % symbols.size()];
      // With 8 rounds in GenBank and EMBL texts, rounds 3 and 7 place '>'. The other rounds cycle
      // through 'x', 0x01 and 0xe9, and Fasta-like texts never get '>', which would start a
      // header.
      const auto &b = bytes[round % 4 == 3 && t.annotated ? 3 : round % 3];
      std::string text = t.text;
      text[position] = b.byte;
      for (const bool gzipped : {false, true}) {
        const std::string name = gzipped ? dir.writegzip("bad.seq.gz", text)
                                         : dir.write("bad.seq", text);
        // The message names the byte as shown, the file, and the line counted within that file,
        // even when the file is read after another.
        const std::string expected = "Illegal character " + std::string(b.shown) +
                                     " in file \"" + name + "\" line " +
                                     std::to_string(expectedline);
        const std::string what = std::string(t.label) + (gzipped ? ", gzip" : "") +
                                 ", byte at " + std::to_string(position);
        for (const std::vector<std::string> &files :
             {std::vector<std::string>{name}, std::vector<std::string>{other, name}}) {
          Readstore s(files, &dna);
          // Every illegal byte gives -4, alone or after the other file.
          EXPECT_EQ(s.retcode, -4) << what;
          EXPECT_EQ(errortext(), expected) << what << ", " << files.size() << " files";
        }
      }
    }
  }
}

// A file whose bytes start as gzip or bzip2 data is said to look compressed: gzip data in a
// file whose name does not end in .gz is not decompressed, gzip data after decompression was
// compressed twice, and bzip2 is not read at all. The name decides whether gzip is read.
TEST_F(Inputtest, CompressedLookingFilesAreSaidToBeSo)
{
  Scratchdir dir;
  Alphabet dna;
  assigndnaalphabet(&dna);
  const std::string fasta = ">a\nACGT\n";
  const std::string gzipped = seqtest::readwholefile(dir.writegzip("a.fna.gz", fasta));
  const std::string twice = dir.writegzip("twice.fna.gz", gzipped);
  const std::string gzipnamed = dir.write("gz.fna", gzipped);
  const std::string bzip2 = dir.write("b.fna", std::string("BZh91AY&SY\x12\x34", 12));
  const std::string bzip2gz = dir.writegzip("b.fna.gz", std::string("BZh91AY&SY\x12\x34", 12));
  const std::string notbzip2 = dir.write("nb.fna", "BZhACGT\n");
  const std::string blanksfirst = dir.write("blanks.fna", "\n\n" + gzipped);
  const std::string gznote = ": the file looks compressed (gzip) but its name does not end in .gz";
  const std::string bznote =
      ": the file looks compressed (bzip2), which is not read: decompress it first";
  const struct {
    std::string file, message;
  } cases[] = {
      {gzipnamed, "Illegal character 0x1f in file \"" + gzipnamed + "\" line 1" + gznote},
      {blanksfirst, "Illegal character 0x1f in file \"" + blanksfirst + "\" line 3" + gznote},
      {twice, "Illegal character 0x1f in file \"" + twice +
                  "\" line 1: the file looks compressed (gzip) twice"},
      {bzip2, "Illegal character 'Z' in file \"" + bzip2 + "\" line 1" + bznote},
      {bzip2gz, "Illegal character 'Z' in file \"" + bzip2gz + "\" line 1" + bznote},
      {notbzip2, "Illegal character 'Z' in file \"" + notbzip2 + "\" line 1"},
  };
  const std::string other = dir.write("other.fna", fasta);
  // Each case gives the same message alone, after a good file, and before one.
  for (const auto &c : cases) {
    for (const std::vector<std::string> &files :
         {std::vector<std::string>{c.file}, std::vector<std::string>{other, c.file},
          std::vector<std::string>{c.file, other}}) {
      Readstore s(files, &dna);
      EXPECT_EQ(s.retcode, -4) << c.file;
      EXPECT_EQ(errortext(), c.message) << files.size() << " files";
    }
  }
}

// A text that starts as GenBank or EMBL and is neither is refused naming its file, alone and
// among other files: it is not taken for sequence text without a header.
TEST_F(Inputtest, BrokenGenbankOrEmblTextIsRefusedAloneAndAmongOthers)
{
  Scratchdir dir;
  Alphabet dna;
  assigndnaalphabet(&dna);
  const std::string good = dir.write("good.fna", ">g\nACGT\n");
  // Each text starts as a GenBank or EMBL entry and is followed by something that is neither.
  for (const std::string &content : {genbankentry + "trailing text\n", emblentry + "XX   more\n",
                                     genbankentry + "LOC"}) {
    const std::string broken = dir.write("broken.txt", content);
    const std::string message =
        "input file \"" + broken + "\" is not in Fasta, GENBANK or EMBL format";
    for (const std::vector<std::string> &files :
         {std::vector<std::string>{broken}, std::vector<std::string>{good, broken},
          std::vector<std::string>{broken, good}}) {
      Readstore s(files, &dna);
      // Only a negative code is required, but the message naming the broken file must be the same
      // in all three orders.
      EXPECT_LT(s.retcode, 0) << content;
      EXPECT_EQ(errortext(), message) << files.size() << " files: " << content;
    }
  }
}

// A directory given as a sequence or symbol-map file is refused as a directory.
TEST_F(Inputtest, DirectoriesAreRefusedAsDirectories)
{
  Scratchdir dir;
  Alphabet dna;
  assigndnaalphabet(&dna);
  const std::string good = dir.write("good.fna", ">g\nACGT\n");
  const std::string plain = dir.path("adir"), gzipped = dir.path("bdir.gz");
  std::filesystem::create_directory(plain);
  std::filesystem::create_directory(gzipped);
  // A plain directory is refused while mapping, and one named .gz while decompressing, each with
  // its own message.
  const std::string mapped = "cannot read file \"" + plain + "\": it is a directory";
  const std::string unzipped = "error when uncompressing file \"" + gzipped +
                               "\": cannot open file \"" + gzipped + "\": Is a directory";
  const struct {
    std::vector<std::string> files;
    std::string message;  // the end of the message (a mapping names the module and line first)
  } cases[] = {
      {{plain}, mapped},
      {{good, plain}, mapped},
      {{gzipped}, unzipped},
      {{good, gzipped}, unzipped},
  };
  for (const auto &c : cases) {
    Readstore s(c.files, &dna);
    EXPECT_EQ(s.retcode, -1) << c.files.back();
    const std::string message = errortext();
    // The message is matched at its end, since its start may vary.
    EXPECT_TRUE(message.size() >= c.message.size() &&
                message.compare(message.size() - c.message.size(), c.message.size(),
                                c.message) == 0)
        << message;
  }
  Alphabet alpha;
  // readsymbolmap also refuses a directory, with -1 and the message from opening it.
  EXPECT_EQ(readsymbolmap(&alpha, UNDEFSYMBOL, WILDCARD, plain.c_str()), -1);
  EXPECT_EQ(errortext(), "cannot open file \"" + plain + "\": Is a directory");
}

// Lines may end in CR LF: Fasta, GenBank and EMBL files so written, plain or gzip, alone or
// among others, give the store of the same files with LF line ends, descriptions included.
TEST_F(Inputtest, CrLfLineEndsGiveTheStoreOfLfLineEnds)
{
  Scratchdir dir;
  Alphabet dna;
  assigndnaalphabet(&dna);
  // Turns each '\n' into "\r\n".
  const auto crlf = [](const std::string &text) {
    std::string out;
    for (const char c : text) {
      out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return out;
  };
  // The Fasta text includes a header with nothing after '>', so an empty description also meets a
  // CR.
  const std::vector<std::string> texts = {
      "\n>f1 first one\nACGTN\nAC\n>f2\nTTTT\n>\nGG\n",
      genbankentry + genbankentry,
      emblentry,
  };
  std::vector<std::string> lfnames, crnames;
  for (size_t i = 0; i < texts.size(); i++) {
    for (const bool gzipped : {false, true}) {
      const std::string base = std::to_string(i) + (gzipped ? ".gz" : "");
      const std::string lf = gzipped ? dir.writegzip("lf" + base, texts[i])
                                     : dir.write("lf" + base, texts[i]);
      const std::string cr = gzipped ? dir.writegzip("cr" + base, crlf(texts[i]))
                                     : dir.write("cr" + base, crlf(texts[i]));
      Readstore expected({lf}, &dna);
      expectsamestore(Readstore({cr}, &dna), expected, cr);
      for (Uint k = 0; k < expected.ms.numofsequences; k++) {
        // The LF store's descriptions hold no '\r'; since the CR store equals it, its descriptions
        // hold none either.
        EXPECT_EQ(expected.description(k).find('\r'), std::string::npos) << lf;
      }
      lfnames.push_back(lf);
      crnames.push_back(cr);
    }
  }
  // All twelve files together must also give the same store.
  expectsamestore(Readstore(crnames, &dna), Readstore(lfnames, &dna), "all files");
}

TEST_F(Inputtest, BadInputIsRefusedWithItsMessage)
{
  Alphabet dna, protein, none;
  assigndnaalphabet(&dna);
  assignproteinalphabet(&protein);
  // An alphabet made from no text.
  alphabetoftext(&none, nullptr, 0, UNDEFSYMBOL);
  Scratchdir dir;
  const std::string notgenbank = dir.write("notgb.txt", genbankentry + "trailing text\n");
  const std::string empty = dir.write("empty.fna", ">a\n>b\n");
  const std::string emptyall = dir.write("emptyall.fna", ">a\n");
  const std::string illegal = dir.write("illegal.fna", ">a\nACXGT\n");
  const std::string good = dir.write("good.fna", ">a\nACNGT\n");
  const std::string notdna = dir.write("notdna.map", "A\nG\nC\nT\nN\n");
  const std::string gz = dir.writegzip("t.fna.gz", ">a\nACGTACGTACGTAAAAAAAAAAAAAAAACCCCCCCCCCCCCCCCCCCC\n");
  const std::string whole = seqtest::readwholefile(gz);
  // Cutting 12 bytes removes the 8-byte gzip trailer and part of the compressed data.
  const std::string truncated = dir.write("trunc.fna.gz", whole.substr(0, whole.size() - 12));
  const std::string missing = dir.path("missing.fna");
  const struct {
    std::string file;
    const Alphabet *alpha;
    bool sixframe;
    const char *dnamap;
    int retcode;
    // The message is matched as a prefix, so an empty prefix accepts any message. The expected
    // codes are -4 for empty sequences, an illegal symbol or a non-DNA symbol map, -3 for a
    // missing alphabet, a six-frame query with a DNA index or a missing map, and -1 for a missing
    // or damaged file.
    std::string message;  // a prefix of the message
  } cases[] = {
      {notgenbank, &dna, false, nullptr, -2,
       "input file \"" + notgenbank + "\" is not in Fasta, GENBANK or EMBL format"},
      {empty, &dna, false, nullptr, -4, "sequence 0 of query file \"" + empty + "\" is empty"},
      {emptyall, &dna, false, nullptr, -4, "sequence 0 of query file \"" + emptyall + "\" is empty"},
      {illegal, &dna, false, nullptr, -4,
       "Illegal character 'X' in file \"" + illegal + "\" line 2"},
      {good, &none, false, nullptr, -3, "need an alphabet for transforming fasta file"},
      {good, &dna, true, nullptr, -3,
       "sixframe translation of query requires protein sequence index"},
      {good, &protein, true, notdna.c_str(), -4,
       "symbol map file \"" + notdna + "\" is not an alphabet mapping for DNA"},
      {good, &protein, true, missing.c_str(), -3, ""},
      {missing, &dna, false, nullptr, -1, ""},
      {truncated, &dna, false, nullptr, -1, "error when decompressing file"},
  };
  for (const auto &c : cases) {
    Readstore s({c.file}, c.alpha, true, 0, c.sixframe, c.dnamap);
    EXPECT_EQ(s.retcode, c.retcode) << c.file;
    EXPECT_EQ(errortext().rfind(c.message, 0), 0UL) << c.file << ": " << errortext();
  }
  // A six-frame query under a protein index is read as DNA.
  Readstore s({good}, &protein, true, 0, true, nullptr);
  ASSERT_EQ(s.retcode, 0) << errortext();
  EXPECT_EQ(s.codes(), std::string("\x00\x01\xfe\x02\x03", 5));
}

TEST_F(Inputtest, ReadNextLineAndLongestLine)
{
  Scratchdir dir;
  const std::string name = dir.write("lines", "abc\n\nlonger line\nlast");
  FILE *fp = CREATEFILEHANDLE(name.c_str(), "rb");
  ASSERT_NE(fp, nullptr);
  // The buffer starts with no storage. readnextline allocates and grows it, and the test frees
  // line.data at the end.
  Linebuffer line = {nullptr, 0, 0};
  std::vector<std::string> lines;
  // Each call returns 0 for a line read without its newline, with a zero byte after it. The last
  // line, "last", has no newline and is not returned.
  while (readnextline(fp, &line) == 0) {
    lines.emplace_back((const char *)line.data);
    EXPECT_EQ(line.data[line.length], 0);
    // length is reset before each read, so each line starts at the start of the buffer.
    line.length = 0;
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"abc", "", "longer line"}));
  std::rewind(fp);
  // After rewinding, maxlinelength gives 11, the length of "longer line".
  EXPECT_EQ(maxlinelength(fp), 11UL);
  ASSERT_EQ(DELETEFILEHANDLE(fp), 0);
  FREESPACE(line.data);

  // A 5000-byte line makes the buffer grow, and the final "abcd" without a newline gives -1.
  const std::string big(5000, 'x');
  const std::string name2 = dir.write("lines2", "abc\n" + big + "\nabcd");
  fp = CREATEFILEHANDLE(name2.c_str(), "rb");
  line = {nullptr, 0, 0};
  ASSERT_EQ(readnextline(fp, &line), 0);
  line.length = 0;
  ASSERT_EQ(readnextline(fp, &line), 0);
  EXPECT_EQ(std::string((const char *)line.data, line.length), big);
  line.length = 0;
  EXPECT_EQ(readnextline(fp, &line), -1);
  std::rewind(fp);
  EXPECT_EQ(maxlinelength(fp), 5000UL);
  ASSERT_EQ(DELETEFILEHANDLE(fp), 0);
  FREESPACE(line.data);
}

}  // namespace
