// The LaTeX table printer on in-memory tables of exactly their sizes (so that a read past a
// table shows under the address sanitizer), the suffix column against a brute force, and the
// refusals.
#include <gtest/gtest.h>

#include "index_open_naive.h"
#include "latextables.h"

namespace {

// An index held in vectors of exactly the table sizes, viewed through a Virtualtree.
struct Memoryindex {
  // vt points into these vectors and into index's vectors, so a copy of a Memoryindex would still
  // point into the source object's buffers.
  naive::Index index;
  // lcpbytes holds each lcp value clamped to 255. llv holds a record for each row from 1 on whose
  // value is 255 or more.
  std::vector<Uchar> lcpbytes, sti1, iso, cld, lsf;
  std::vector<Uint> sti, cfr;
  std::vector<Bucketboundaries> bck;
  std::vector<Largelcpvalue> llv;
  Virtualtree vt;

  explicit Memoryindex(naive::Index source) : index(std::move(source)) {
    naive::build(&index, 1);
    Uint n = index.text.size();
    for (Uint i = 0; i < index.lcp.size(); i++) {
      // For example, a value of 300 at row 7 is stored as byte 255 plus the record {7, 300}.
      lcpbytes.push_back((Uchar)std::min<Uint>(index.lcp[i], 255));
      // Row 0 gets no record, even when its value reaches 255.
      if (i > 0 && index.lcp[i] >= 255) {
        llv.push_back(Largelcpvalue{i, index.lcp[i]});
      }
    }
    // The naive construction produces none of these tables, so they are filled with constants at
    // their exact sizes: n+1, n, 3(n+1) and 2n+1 bytes, then n+1 and n words.
    sti1.assign(n + 1, 1);
    iso.assign(n, 2);
    cld.assign(3 * (n + 1), 1);
    lsf.assign(2 * n + 1, 3);
    sti.assign(n + 1, 4);
    cfr.assign(n, 5);
    for (size_t b = 0; b < index.bckfirst.size(); b++) {
      bck.push_back(Bucketboundaries{index.bckfirst[b], index.bckregularend[b]});
    }
    initvirtualtree(&vt);
    assigndnaalphabet(&vt.alpha);
    vt.alphafromal1 = 1;
    vt.multiseq.sequence = index.text.data();
    vt.multiseq.originalsequence = index.original.data();
    vt.multiseq.separatorpos = index.separators.data();
    vt.multiseq.numofsequences = index.sequences.size();
    vt.multiseq.totallength = n;
    vt.suftab = index.suftab.data();
    vt.lcptab = lcpbytes.data();
    vt.llvtab = llv.data();
    vt.largelcpvalues = llv.size();
    vt.skptab = index.skp.data();
    vt.bwttab = index.bwt.data();
    vt.sti1tab = sti1.data();
    vt.isotab = iso.data();
    vt.cldtab = cld.data();
    vt.lsftab = lsf.data();
    vt.stitab = sti.data();
    vt.cfrcrftab = cfr.data();
    vt.bcktab = bck.data();
    vt.numofbuckets = bck.size();
    vt.prefixlength = 1;
    // longest is marked as defined here; the Refusals test clears this flag to make the printer
    // refuse.
    vt.longest.uint = index.longest;
    vt.longest.defined = 1;
  }
};

// Runs the printer with stdout captured, returns what it wrote, and passes its return code out
// through retcode.
std::string capturelatex(Uint demand, bool horizontal, bool showsuffixes, const Virtualtree *vt,
                         Sint *retcode) {
  testing::internal::CaptureStdout();
  *retcode = showvirtualtreelatex(demand, horizontal, showsuffixes, vt);
  // The flush moves output still held in the C stream buffer into the capture before the capture
  // ends.
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

// The suffix-column document written independently from the table contents.
std::string expectedsuffixdocument(const naive::Index &index) {
  Uint n = index.text.size();
  std::string doc =
      "\\documentclass[12pt]{article}\n\\newcommand{\\SUF}[0]{\\mathsf{SUF}}\n"
      "\\begin{document}\n\\[\n \\begin{array}[t]{*{1}{|r}|l|}\\hline\n i &S_{\\SUF[i]} "
      "\\\\\\hline\\hline\n";
  auto lcpbyte = [&](Uint i) { return std::min<Uint>(index.lcp[i], 255); };
  for (Uint i = 0; i <= n; i++) {
    Uint s = index.suftab[i];
    // r counts the symbols from s to the end of the text; for the empty suffix s = n, r is 0.
    Uint r = n - s;
    Uint shown = r;
    // Suffixes of more than 10 symbols are cut after one symbol more than the larger lcp byte of
    // this row and the next; the last row has no next row, so 0 counts. With n = 40, s = 12 and
    // bytes 5 and 3, r is 28, so 6 symbols are shown.
    if (r > 10) {
      Uint e = std::max(lcpbyte(i), i < n ? lcpbyte(i + 1) : 0);
      if (e < r) shown = e + 1;
    }
    doc += ' ';
    doc += std::to_string(i);
    doc += " &\\texttt{";
    for (Uint p = s; p < s + shown; p++) {
      Uchar c = index.text[p];
      // A separator prints as the ordinal of its position among the sorted separator positions, so
      // the first separator prints 0.
      if (c == 255) {
        Uint ordinal = std::lower_bound(index.separators.begin(), index.separators.end(), p) -
                       index.separators.begin();
        doc += std::to_string(ordinal);
      } else {
        doc += (c == 254) ? 'n' : "acgt"[c];
      }
    }
    // A suffix shown in full ends with symbol 36. A cut suffix ends with three dots.
    doc += (shown == r) ? "\\symbol{36}}\n" : "...}\n";
    doc += " \\\\\\hline\n";
  }
  doc += " \\end{array}\n\\]\n\\end{document}\n";
  return doc;
}

TEST(IndexOpenLatex, SuffixColumnMatchesBruteForce) {
  std::mt19937_64 rng(31);
  for (int round = 0; round < 20; round++) {
    Memoryindex mi(naive::randomindex(rng, 1 + rng() % 5, 40, round % 4 == 0, 2 + rng() % 3));
    Sint retcode;
    std::string doc = capturelatex(0, false, true, &mi.vt, &retcode);
    ASSERT_EQ(retcode, 0) << errormessagebuffer();
    ASSERT_EQ(doc, expectedsuffixdocument(mi.index)) << "round " << round;
  }
}

TEST(IndexOpenLatex, EveryColumnStaysInsideItsTable) {
  std::mt19937_64 rng(37);
  Memoryindex mi(naive::randomindex(rng, 3, 30, false));
  Uint n = mi.index.text.size();
  // This demand holds every table except crf, cld1, des and ssp, and bit 63 is added above the
  // table bits.
  Uint all = ALLTABLESDEMAND & ~CRFTAB & ~CLD1TAB & ~DESTAB & ~SSPTAB;
  for (bool horizontal : {false, true}) {
    Sint retcode;
    std::string doc = capturelatex(all | ((Uint)1 << 63), horizontal, true, &mi.vt, &retcode);
    ASSERT_EQ(retcode, 0) << errormessagebuffer();
    // Row n has no width byte of lsf: its lsf cells are the offset byte and an empty cell.
    std::string lastrow(" ");
    lastrow += std::to_string(n);
    lastrow += " &  &  &";
    lastrow += std::to_string(n);
    EXPECT_NE(doc.find(lastrow), std::string::npos);
    // The last row shows the lsf filler byte 3, an empty cell, and the empty suffix as symbol 36
    // alone.
    EXPECT_NE(doc.find(" &3 & &\\texttt{\\symbol{36}}\n"), std::string::npos);
    EXPECT_EQ(doc.substr(doc.size() - 15), "\\end{document}\n");
    EXPECT_NE(doc.find(" \\end{array}\n&"), std::string::npos);
  }
}

TEST(IndexOpenLatex, Refusals) {
  std::mt19937_64 rng(41);
  Memoryindex mi(naive::randomindex(rng, 2, 20, false));
  Sint retcode;
  std::string doc;
  // With longest undefined, the BWT column is refused with -1. The header and row 0 are already
  // written by then, as the check of doc shows.
  mi.vt.longest.defined = 0;
  doc = capturelatex(BWTTAB, false, false, &mi.vt, &retcode);
  EXPECT_EQ(retcode, -1);
  EXPECT_STREQ(errormessagebuffer(), "longest is not defined");
  EXPECT_NE(doc.find(" i &\\BWT \\\\\\hline\\hline\n 0"), std::string::npos);
  // longest is restored so that only the missing iso table causes the next refusal, which happens
  // before any output.
  mi.vt.longest.defined = 1;
  mi.vt.isotab = nullptr;
  doc = capturelatex(ISOTAB, false, false, &mi.vt, &retcode);
  EXPECT_EQ(retcode, -2);
  EXPECT_STREQ(errormessagebuffer(), "table iso is needed for the LaTeX output but not available");
  EXPECT_EQ(doc, "");
  Uint n = mi.index.text.size();
  // vt.suftab points at this vector, so this write damages the viewed table: entry 3 becomes n+1,
  // one past the last suffix start n.
  mi.index.suftab[3] = n + 1;
  doc = capturelatex(SUFTAB, false, false, &mi.vt, &retcode);
  EXPECT_EQ(retcode, -3);
  // The index is built in memory: it has no name to show before the file suffix.
  EXPECT_EQ(std::string(errormessagebuffer()),
            ".suf: entry 3 is " + std::to_string(n + 1) + ", but suffixes start at positions 0 "
            "to " + std::to_string(n));
  EXPECT_EQ(doc, "");
}

}  // namespace
