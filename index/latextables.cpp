// Prints the tables of an opened index as a LaTeX document: one array with a row per
// suffix-array index and a column per demanded table, then optionally the bucket table.
#include <cstdio>
#include <string>

#include "latextables.h"
#include "tablebounds.h"

namespace {

// What the rows need besides the demand: the text, its alphabet and the separator positions.
struct Latexcontext {
  // The opened index whose tables are printed; every cell reads it through this pointer.
  const Virtualtree *virtualtree;
  // The text length n; rows run from 0 to n, so row n lies one past the last text position and
  // several columns leave it blank.
  Uint totallength;
};

// Writes the symbol at position p (< n) as the tis column shows it: a separator as its ordinal
// (the number of separators before it), any other code as the alphabet's character, or as the
// byte itself when the index has no alphabet.
void showsymbolat(const Latexcontext *context, Uint p) {
  const Virtualtree *virtualtree = context->virtualtree;
  // The symbol comes from the transformed text, not the input; the ois column reads the input
  // instead.
  Uchar code = virtualtree->multiseq.sequence[p];
  if (code == (Uchar)SEPARATOR) {
    printf("%ld", getseqnum(&virtualtree->multiseq, p));
  } else if (virtualtree->alpha.mapsize == 0) {
    putchar(code);
  } else {
    putchar(virtualtree->alpha.characters[code]);
  }
}

// The column of the input characters: a separator shows its ordinal.
void showoiscell(const Latexcontext *context, Uint i, Uint *separatorsbefore) {
  printf(" &");
  // Row n has no input character, but the cell is still opened so every row has the same number of
  // columns.
  if (i == context->totallength) {
    putchar(' ');
    return;
  }
  Uchar c = context->virtualtree->multiseq.originalsequence[i];
  if (c == (Uchar)SEPARATOR) {
    // Rows are printed with ascending i, so the post-incremented counter numbers separators in
    // text order: with separators at 2 and 4, they show 0 and 1.
    printf("%lu", (*separatorsbefore)++);
  } else {
    putchar(c);
  }
}

void showtiscell(const Latexcontext *context, Uint i, Uint *separatorsbefore) {
  printf(" &");
  if (i == context->totallength) {
    putchar(' ');
    return;
  }
  // Separators are numbered here from the running counter rather than through showsymbolat.
  if (context->virtualtree->multiseq.sequence[i] == (Uchar)SEPARATOR) {
    printf("%lu", (*separatorsbefore)++);
  } else {
    showsymbolat(context, i);
  }
}

// The suffix suftab[i], cut after one symbol more than it shares with its neighbours when it is
// longer than 10 symbols.
void showsuffixcell(const Latexcontext *context, Uint i) {
  const Virtualtree *virtualtree = context->virtualtree;
  Uint n = context->totallength;
  Uint start = virtualtree->suftab[i];
  // Symbols from the suffix start to the end of the text.
  Uint remaining = n - start;
  Uint shown = remaining;
  // Only long suffixes are cut. Example: remaining 20, lcptab[i] 3 and lcptab[i+1] 5 give e = 5
  // and shown = 6, so six symbols and "..." are printed.
  if (remaining > 10) {
    Uint e = virtualtree->lcptab[i];
    // lcptab[i+1] is read only when i < n, since row n has no following neighbour.
    if (i < n && virtualtree->lcptab[i + 1] > e) {
      e = virtualtree->lcptab[i + 1];
    }
    if (e < remaining) {
      shown = e + 1;
    }
  }
  printf(" &\\texttt{");
  for (Uint p = start; p < start + shown; p++) {
    showsymbolat(context, p);
  }
  // A suffix printed whole ends with a dollar sign (LaTeX character 36); a cut one ends with an
  // ellipsis.
  printf(shown == remaining ? "\\symbol{36}}\n" : "...}\n");
}

// The prefix string of bucket b: its digits in base numofchars, most significant first.
std::string bucketprefix(const Virtualtree *virtualtree, Uint b, Uint numofchars) {
  // With no characters the prefix stays all blanks.
  std::string w(virtualtree->prefixlength, ' ');
  if (numofchars == 0) {
    return w;
  }
  // Digits are written from the right. Example: numofchars 4, prefixlength 2, b = 6 give digits 1
  // and 2. Each digit is mapped through the alphabet, or stored as the raw digit value when there
  // is none.
  for (Uint j = virtualtree->prefixlength; j > 0; j--) {
    Uint digit = b % numofchars;
    w[j - 1] = (char)(virtualtree->alpha.mapsize == 0 ? digit
                                                      : virtualtree->alpha.characters[digit]);
    b /= numofchars;
  }
  return w;
}

void showbucketpair(const Bucketboundaries *bucket) {
  // An empty bucket (first equal to regularend) is shown as (1,0); otherwise the range is
  // inclusive. Example: first 4 and regularend 7 print (4,6).
  if (bucket->first == bucket->regularend) {
    printf("(1,0)");
  } else {
    printf("(%lu,%lu)", bucket->first, bucket->regularend - 1);
  }
}

// This closes the display and the document, so callers print nothing after it.
void showbuckettable(bool horizontal, const Virtualtree *virtualtree) {
  Uint numofchars = numofcharsvirtualtree(virtualtree);
  Uint numofbuckets = virtualtree->numofbuckets;
  // Horizontal puts all prefixes in one row and all pairs in the next; otherwise each bucket gets
  // its own row.
  if (horizontal) {
    printf(" \\begin{array}{|l*{%lu}{|c}|}\\hline\n w&", numofbuckets);
    for (Uint b = 0; b < numofbuckets; b++) {
      printf(" \\texttt{%s}%s", bucketprefix(virtualtree, b, numofchars).c_str(),
             b + 1 < numofbuckets ? "&" : "\\\\\\hline\n");
    }
    printf("\\BCK[\\varphi(w)]&");
    for (Uint b = 0; b < numofbuckets; b++) {
      showbucketpair(virtualtree->bcktab + b);
      printf(b + 1 < numofbuckets ? "&" : " \\\\\\hline\n");
    }
  } else {
    printf(" \\begin{array}[t]{|l|c|}\\hline\n");
    printf(" w&\\BCK[\\varphi(w)]\\\\\\hline\\hline\n");
    for (Uint b = 0; b < numofbuckets; b++) {
      printf(" \\texttt{%s}&", bucketprefix(virtualtree, b, numofchars).c_str());
      showbucketpair(virtualtree->bcktab + b);
      printf(" \\\\\\hline\n");
    }
  }
  printf(" \\end{array}\n\\]\n\\end{document}\n");
}

// Every table that the demanded columns read must be present, and every suffix start must lie
// in the text, so that no cell reads outside a table.
Sint checklatexinput(Uint demand, bool showsuffixes, const Virtualtree *virtualtree) {
  const Multiseq *multiseq = &virtualtree->multiseq;
  struct Need {
    bool needed;
    const void *table;
    const char *name;
  };
  // The text is also needed for the BWT column, which prints the symbol before each suffix, and
  // for the suffix column.
  bool needtext = (demand & (TISTAB | BWTTAB)) || showsuffixes;
  bool needsuf = (demand & (SUFTAB | BWTTAB)) || showsuffixes;
  // The suffix column reads lcp values to decide where to cut a suffix.
  bool needlcp = (demand & LCPTAB) || showsuffixes;
  // Separator positions are required only when the text holds more than one sequence.
  const Need needs[] = {
      {needtext, multiseq->sequence, "tis"},
      {needtext && multiseq->numofsequences > 1, multiseq->separatorpos, "ssp"},
      {(demand & OISTAB) != 0, multiseq->originalsequence, "ois"},
      {needsuf, virtualtree->suftab, "suf"},
      {needlcp, virtualtree->lcptab, "lcp"},
      {(demand & SKPTAB) != 0, virtualtree->skptab, "skp"},
      {(demand & ISOTAB) != 0, virtualtree->isotab, "iso"},
      {(demand & STITAB) != 0, virtualtree->stitab, "sti"},
      {(demand & STI1TAB) != 0, virtualtree->sti1tab, "sti1"},
      {(demand & CLDTAB) != 0, virtualtree->cldtab, "cld"},
      {(demand & (CFRTAB | CRFTAB)) != 0, virtualtree->cfrcrftab, "cfr"},
      {(demand & LSFTAB) != 0, virtualtree->lsftab, "lsf"},
      {(demand & BCKTAB) != 0, virtualtree->bcktab, "bck"},
  };
  // The first missing table stops the output with -2 before anything is printed.
  for (const Need &need : needs) {
    if (need.needed && need.table == nullptr) {
      ERRORMSG("table %s is needed for the LaTeX output but not available", need.name);
      return -2;
    }
  }
  // Every entry is printed: the tables are checked whole before the first line.
  const Uint checked = (needsuf ? SUFTAB : 0) | (needlcp ? LCPTAB : 0) |
                       (demand & (BCKTAB | SKPTAB));
  if (checkvirtualtables(virtualtree, checked) != 0) {
    return -3;
  }
  return 0;
}

}  // namespace

Sint showvirtualtreelatex(Uint demand, bool horizontal, bool showsuffixes,
                          const Virtualtree *virtualtree) {
  // Unknown bits are dropped, so only known tables add macros and columns.
  demand &= ALLTABLESDEMAND;
  Sint retcode = checklatexinput(demand, showsuffixes, virtualtree);
  if (retcode != 0) {
    return retcode;
  }
  Latexcontext context{virtualtree, virtualtree->multiseq.totallength};
  Uint n = context.totallength;

  printf("\\documentclass[12pt]{article}\n");
  const struct {
    Uint bit;
    const char *name;
  } macros[] = {{OISTAB, "OISTAB"}, {TISTAB, "TISTAB"}, {SUFTAB, "SUFTAB"},
                {LCPTAB, "LCPTAB"}, {SKPTAB, "SKPTAB"}, {BWTTAB, "BWTTAB"},
                {ISOTAB, "ISOTAB"}, {STITAB, "STITAB"}, {STI1TAB, nullptr},
                {CLDTAB, "CLDTAB"}, {BCKTAB, "BCKTAB"}, {CFRTAB, "CFRTAB"},
                {CRFTAB, "CRFTAB"}, {LSFTAB, "LSFTAB"}};
  // %3.3s keeps the first three letters: OISTAB defines \OIS as \mathsf{OIS}. STI1 has no name
  // because its first three letters would clash with \STI, so it gets \STITABone instead.
  for (const auto &macro : macros) {
    if (demand & macro.bit) {
      if (macro.name == nullptr) {
        printf("\\newcommand{\\STITABone}[0]{\\mathsf{STI1}}\n");
      } else {
        printf("\\newcommand{\\%3.3s}[0]{\\mathsf{%3.3s}}\n", macro.name, macro.name);
      }
    }
  }
  // The suffix header uses \SUF, which SUFTAB would already have defined.
  if (showsuffixes && !(demand & SUFTAB)) {
    printf("\\newcommand{\\SUF}[0]{\\mathsf{SUF}}\n");
  }
  printf("\\begin{document}\n\\[\n");

  // Each table adds one column, except CLD, which spans three; LSF adds two and the suffix text
  // adds one.
  Uint tablecolumns = 0;
  for (Uint bit : {OISTAB, TISTAB, SUFTAB, LCPTAB, SKPTAB, BWTTAB, ISOTAB, STITAB, STI1TAB,
                   CFRTAB, CRFTAB}) {
    if (demand & bit) {
      tablecolumns++;
    }
  }
  if (demand & CLDTAB) {
    tablecolumns += 3;
  }
  // Without any row column, only the bucket table (if demanded) goes inside the display.
  if (tablecolumns == 0 && !(demand & LSFTAB) && !showsuffixes) {
    if (demand & BCKTAB) {
      showbuckettable(horizontal, virtualtree);
    } else {
      printf("\\]\n\\end{document}\n");
    }
    return 0;
  }
  Uint columns = tablecolumns + ((demand & LSFTAB) ? 2 : 0) + (showsuffixes ? 1 : 0);
  // The i column and the counted columns are all right-aligned except the last, which is
  // left-aligned when it holds the suffix text.
  printf(" \\begin{array}[t]{*{%lu}{|r}|%c|}\\hline\n i", columns, showsuffixes ? 'l' : 'r');
  const struct {
    Uint bit;
    const char *name;
  } heads[] = {{OISTAB, "OISTAB"}, {TISTAB, "TISTAB"}, {SUFTAB, "SUFTAB"},
               {LCPTAB, "LCPTAB"}, {SKPTAB, "SKPTAB"}, {BWTTAB, "BWTTAB"},
               {ISOTAB, "ISOTAB"}, {STITAB, "STITAB"}};
  for (const auto &head : heads) {
    if (demand & head.bit) {
      printf(" &\\%3.3s", head.name);
    }
  }
  if (demand & STI1TAB) {
    printf(" &\\STITABone");
  }
  if (demand & CLDTAB) {
    printf(" &\\multicolumn{3}{c|}{\\CLD}");
  }
  if (demand & CFRTAB) {
    printf(" &\\CFR");
  }
  if (demand & CRFTAB) {
    printf(" &\\CRF");
  }
  if (demand & LSFTAB) {
    printf(" &\\multicolumn{2}{c|}{\\LSF}");
  }
  if (showsuffixes) {
    printf(" &S_{\\SUF[i]}");
  }
  printf(" \\\\\\hline\\hline\n");

  Uint oisseparators = 0;
  Uint tisseparators = 0;
  // There are n+1 rows, one per suftab entry.
  for (Uint i = 0; i <= n; i++) {
    printf(" %lu", i);
    if (demand & OISTAB) {
      showoiscell(&context, i, &oisseparators);
    }
    if (demand & TISTAB) {
      showtiscell(&context, i, &tisseparators);
    }
    if (demand & SUFTAB) {
      printf(" &%lu", virtualtree->suftab[i]);
    }
    if (demand & LCPTAB) {
      // Row 0 has no preceding suffix, so its lcp cell stays blank.
      if (i == 0) {
        printf(" &      ");
      } else {
        printf(" &%lu", (Uint)virtualtree->lcptab[i]);
      }
    }
    if (demand & SKPTAB) {
      // The stored skip value is printed plus one.
      printf(" &%lu", virtualtree->skptab[i] + 1);
    }
    if (demand & BWTTAB) {
      // Output already printed is flushed before the error, and -1 is returned with the document
      // unclosed.
      if (!virtualtree->longest.defined) {
        fflush(stdout);
        ERRORMSG("longest is not defined");
        return -1;
      }
      // The cell is blank for the row named by longest and for the suffix at 0, which has no
      // preceding symbol; otherwise it shows the symbol at suftab[i]-1.
      if (i == virtualtree->longest.uint || virtualtree->suftab[i] == 0) {
        printf(" &          ");
      } else {
        printf(" &\\texttt{");
        showsymbolat(&context, virtualtree->suftab[i] - 1);
        printf("}");
      }
    }
    if (demand & ISOTAB) {
      printf(" &");
      // The iso table has n entries, so row n is blank.
      if (i < n) {
        printf("%lu", (Uint)virtualtree->isotab[i]);
      }
    }
    if (demand & STITAB) {
      printf(" &%lu", virtualtree->stitab[i]);
    }
    if (demand & STI1TAB) {
      printf(" &%lu", (Uint)virtualtree->sti1tab[i]);
    }
    if (demand & CLDTAB) {
      // Each row has three bytes of offsets from i. Example: row 5 with bytes {2,3,0} shows 3, 8
      // and a blank, since 0 marks an empty field.
      const Uchar *entry = virtualtree->cldtab + 3 * i;
      Uint values[3] = {i - entry[0], i + entry[1], i + entry[2]};
      for (Uint j = 0; j < 3; j++) {
        if (entry[j] == 0) {
          printf(" &    ");
        } else {
          printf(" &%lu", values[j]);
        }
      }
    }
    if (demand & (CFRTAB | CRFTAB)) {
      // The cfr/crf table has n entries; row n gets an empty cell.
      if (i < n) {
        printf(" &%lu", virtualtree->cfrcrftab[i]);
      } else {
        printf(" &");
      }
    }
    if (demand & LSFTAB) {
      // The table has 2n+1 bytes: row n has its offset byte but no width byte.
      if (i < n) {
        printf(" &%lu &%lu", (Uint)virtualtree->lsftab[2 * i],
               (Uint)virtualtree->lsftab[2 * i + 1]);
      } else {
        printf(" &%lu &", (Uint)virtualtree->lsftab[2 * i]);
      }
    }
    if (showsuffixes) {
      showsuffixcell(&context, i);
    }
    printf(" \\\\\\hline\n");
  }
  printf(" \\end{array}\n");
  // The bucket table follows the row array inside the same display and closes the document.
  if (demand & BCKTAB) {
    putchar('&');
    showbuckettable(horizontal, virtualtree);
  } else {
    printf("\\]\n\\end{document}\n");
  }
  return 0;
}
