// The longest-prefix search over the suffix array, the child-interval descent and the six
// speed-up levels that find, for each position of a query sequence, its longest match in the
// index and one row holding it.
#include <cstdio>

#include "querymatch.h"
#include "virtualtree.h"

Uint truelcp(Virtualtree *virtualtree, Uint i) { return lcpvalueat(virtualtree, i); }

void findmaxprefix(const Virtualtree *virtualtree, const Queryinterval *interval,
                   const Uchar *pattern, Uint patternlength, Prefixresult *result,
                   const Knownprefix *known) {
  findmaxprefixgeneric(virtualtree, interval, [pattern](Uint j) { return pattern[j]; },
                       patternlength, result, known);
}

bool isbranchinginterval(const Virtualtree *virtualtree, const Queryinterval *interval) {
  if (interval->lb >= interval->rb) {
    return false;
  }
  const Uint n = virtualtree->multiseq.totallength;
  const Uchar *text = virtualtree->multiseq.sequence;
  const Uint left = suffixat(virtualtree, interval->lb) + interval->depth;
  const Uint right = suffixat(virtualtree, interval->rb) + interval->depth;
  if (left >= n || ISSPECIAL(text[left]) || right >= n) {
    return true;
  }
  return text[left] != text[right] || ISSPECIAL(text[right]);
}

namespace {

// followpattern without the bound of the depth by the suffix of the last row.
void descendpattern(const Virtualtree *virtualtree, Queryinterval *interval,
                    Queryinterval *branching, const Uchar *pattern, Uint limit,
                    Uint numofchars, const Knownprefix *known) {
  if (interval->depth >= limit) {
    return;
  }
  const Multiseq *multiseq = &virtualtree->multiseq;
  while (interval->lb < interval->rb) {
    const Uchar symbol = pattern[interval->depth];
    // A wildcard or separator of the query matches nothing, not even the same code.
    if (symbol >= numofchars || ISSPECIAL(symbol)) {
      return;
    }
    Childinterval child;
    if (findchildinterval(multiseq, virtualtree->suftab, &child, symbol, interval->depth,
                          interval->lb, interval->rb) == 0) {
      return;
    }
    interval->lb = child.left;
    interval->rb = child.right;
    interval->depth++;
    if (interval->lb == interval->rb) {
      if (interval->depth >= limit) {
        return;
      }
      break;
    }
    if (isbranchinginterval(virtualtree, interval)) {
      *branching = *interval;
    }
    if (interval->depth >= limit) {
      return;
    }
  }
  if (interval->lb < interval->rb) {
    return;
  }
  const Uint n = multiseq->totallength;
  const Uint suffix = suffixat(virtualtree, interval->lb);
  if (known != nullptr && suffix == known->suffix && known->length > interval->depth) {
    interval->depth = known->length < limit ? known->length : limit;
  }
  while (interval->depth < limit && suffix + interval->depth < n) {
    const Uchar symbol = multiseq->sequence[suffix + interval->depth];
    if (ISSPECIAL(symbol) || symbol != pattern[interval->depth]) {
      break;
    }
    interval->depth++;
  }
}

}  // namespace

void followpattern(const Virtualtree *virtualtree, Queryinterval *interval,
                   Queryinterval *branching, const Uchar *pattern, Uint limit,
                   Uint numofchars, const Knownprefix *known) {
  descendpattern(virtualtree, interval, branching, pattern, limit, numofchars, known);
  // No suffix shares more symbols than it has: a row of a damaged bucket may hold one shorter
  // than the depth the descent started with, whose match then ends with the text.
  const Uint symbols = virtualtree->multiseq.totallength - suffixat(virtualtree, interval->lb);
  if (interval->depth > symbols) {
    interval->depth = symbols;
  }
}

bool islinkinterval(Virtualtree *virtualtree, Uint lb, Uint rb, Uint depth, Uint target) {
  const Uint n = virtualtree->multiseq.totallength;
  if (lb >= rb || (lb > 0 && truelcp(virtualtree, lb) >= depth) ||
      (rb < n && truelcp(virtualtree, rb + 1) >= depth)) {
    return false;
  }
  bool branchesatdepth = false, holdstarget = suffixat(virtualtree, lb) == target;
  for (Uint row = lb + 1; row <= rb; row++) {
    const Uint value = truelcp(virtualtree, row);
    if (value < depth) {
      return false;
    }
    branchesatdepth |= value == depth;
    holdstarget |= suffixat(virtualtree, row) == target;
  }
  return branchesatdepth && holdstarget;
}

namespace {

// The rows around row sharing at least length symbols with it.
Queryinterval rowsaround(Virtualtree *virtualtree, Uint row, Uint length) {
  const Uint n = virtualtree->multiseq.totallength;
  Queryinterval interval;
  interval.lb = row;
  while (interval.lb > 0 && lcpatleast(virtualtree, interval.lb, length)) {
    interval.lb--;
  }
  Uint rb = row + 1;
  while (rb <= n && lcpatleast(virtualtree, rb, length)) {
    rb++;
  }
  interval.rb = rb - 1;
  interval.depth = length;
  return interval;
}

// The windows of windowlength symbols of a query sequence, visited at consecutive positions:
// whether a window holds only regular symbols and, when asked, its bucket code (rolled from the
// previous window when that one was valid, else computed anew).
class Windowroller {
 public:
  Windowroller(const Uint *firstcodemultiples, Uint numofchars, const Uchar *seq,
               Uint seqlength, Uint windowlength)
      : firstcodemultiples(firstcodemultiples),
        numofchars(numofchars),
        seq(seq),
        seqlength(seqlength),
        windowlength(windowlength) {}
  bool advance(Uint pos, bool withcode) {
    if (nextspecial < pos) {
      nextspecial = pos;
    }
    while (nextspecial < seqlength && seq[nextspecial] < numofchars) {
      nextspecial++;
    }
    const bool valid = nextspecial >= pos + windowlength;
    if (valid && withcode) {
      if (previousvalid) {
        code = (code - firstcodemultiples[seq[pos - 1]]) * numofchars +
               seq[pos + windowlength - 1];
      } else {
        code = 0;
        for (Uint j = 0; j < windowlength; j++) {
          code = code * numofchars + seq[pos + j];
        }
      }
    }
    previousvalid = valid;
    return valid;
  }
  Uint code = 0;

 private:
  const Uint *firstcodemultiples;
  Uint numofchars;
  const Uchar *seq;
  Uint seqlength;
  Uint windowlength;
  Uint nextspecial = 0;  // first position >= pos holding a symbol that is not regular
  bool previousvalid = false;
};

// Positions ahead of the scan whose bucket record is fetched into the cache in advance.
constexpr Uint PREFETCHDISTANCE = 8;

// The scan of one query sequence common to all levels: visits every position pos with at least
// searchlength symbols from pos on, telling whether its window of windowlength symbols holds
// only regular symbols and, with a bucket table, the window's bucket code, whose bucket record
// is fetched ahead of its use. visit(pos, valid, code) returns 0 to go on.
template <typename Visit>
Sint scanqueryseq(const Uint *firstcodemultiples, Uint numofchars, Uint searchlength,
                  const Uchar *seq, Uint seqlength, Uint windowlength,
                  const Bucketboundaries *bcktab, Visit visit) {
  if (seqlength < searchlength) {
    return 0;
  }
  const bool withcode = bcktab != nullptr;
  Windowroller current(firstcodemultiples, numofchars, seq, seqlength, windowlength);
  Windowroller ahead(firstcodemultiples, numofchars, seq, seqlength, windowlength);
  for (Uint pos = 0; pos + searchlength <= seqlength; pos++) {
    const Uint aheadpos = pos + PREFETCHDISTANCE;
    if (withcode && aheadpos + searchlength <= seqlength && ahead.advance(aheadpos, true)) {
      __builtin_prefetch(bcktab + ahead.code);
    }
    const bool valid = current.advance(pos, withcode);
    const Sint retcode = visit(pos, valid, current.code);
    if (retcode != 0) {
      return retcode;
    }
  }
  return 0;
}

inline Uint leftsymbol(const Uchar *seq, Uint pos) { return pos == 0 ? 255 : seq[pos - 1]; }

// Level 3 traces each suffix-link step on the verbose stream.
void showlinkstep(Showverbose showverbose, const Queryinterval &from, const Queryinterval &to) {
  if (showverbose != nullptr) {
    char line[128];
    snprintf(line, sizeof line, "link (%lu,%lu)->(%lu,%lu)", from.lb, from.rb, to.lb, to.rb);
    showverbose(line);
  }
}

// Levels 2 and 3: the suffix-link step from the interval of the previous position, with the
// rows found by findmaxprefix (level 2) or the child-interval descent (level 3).
template <bool descent>
Sint matchquerysuffixlinks(Virtualtree *virtualtree, const Uint *firstcodemultiples,
                           Uint searchlength, Matchreporter reporter, bool shortcut,
                           Uint seqnum, const Uchar *seqstart, Uint seqlength,
                           Querymatchcontext *context) {
  const Uint n = virtualtree->multiseq.totallength;
  const Uint prefixlength = virtualtree->prefixlength;
  const Uint *suftab = virtualtree->suftab;
  const Uchar *sti1tab = virtualtree->sti1tab;
  const Bucketboundaries *bcktab = virtualtree->bcktab;
  const Uint numofchars = context->numofchars;
  Queryinterval interval{0, 0, 0};
  Queryinterval branching{0, 0, 0};
  Prefixresult result{0, 0};
  auto visit = [&](Uint pos, bool valid, Uint code) -> Sint {
    if (!valid) {
      interval.depth = 0;
      return 0;
    }
    const Uchar *pattern = seqstart + pos;
    const Uint remaining = seqlength - pos;
    const Bucketboundaries bucket = bucketat(virtualtree, code);
    const Uint first = bucket.first;
    const Uint end = bucket.regularend;
    bool report;
    // The longest prefix of the rest of the pattern below interval (of the given depth): by the
    // child-interval descent or by the binary search, then the rows around the match. Both skip
    // the symbols that known (or NULL) shares with the pattern.
    auto searchbelow = [&](Uint depth, const Knownprefix *known) {
      if (descent) {
        followpattern(virtualtree, &interval, &branching, pattern, remaining, numofchars,
                      known);
        result.length = interval.depth;
        result.row = interval.lb;
      } else {
        findmaxprefix(virtualtree, &interval, pattern, remaining, &result, known);
        if (result.length > depth) {
          interval = rowsaround(virtualtree, result.row, result.length);
        }
      }
      report = result.length >= searchlength;
    };
    // The row of the suffix one position after the suffix of row: the sti1 table holds its
    // offset in the bucket of the current window. The row is taken only when it holds that
    // suffix, so that a damaged table cannot lead outside the bucket or to a wrong row.
    auto linkedrow = [&](Uint row, Uint *linked) {
      const Uint next = suffixat(virtualtree, row) + 1;
      if (next > n) {
        return false;
      }
      const Uint offset = sti1tab[next];
      if (offset == 255 || first + offset >= end || suftab[first + offset] != next) {
        return false;
      }
      *linked = first + offset;
      return true;
    };
    Uint lbrow, rbrow;
    if (interval.depth > prefixlength && linkedrow(interval.rb, &rbrow) &&
        linkedrow(interval.lb, &lbrow)) {
      const Uint d = interval.depth - 1;
      Queryinterval linked;
      linked.lb = lbrow;
      while (linked.lb > 0 && lcpatleast(virtualtree, linked.lb, d)) {
        linked.lb--;
      }
      Uint rb = rbrow + 1;
      while (rb <= n && lcpatleast(virtualtree, rb, d)) {
        rb++;
      }
      linked.rb = rb - 1;
      linked.depth = d;
      if (descent) {
        showlinkstep(context->showverbose, interval, linked);
      }
      if (linked.rb - linked.lb == interval.rb - interval.lb) {
        // The matches of this position are the shifted matches of the previous one; rows
        // outside the interval can still share searchlength symbols and be left-maximal.
        result.length = d;
        Uint row;
        result.row = descent || !linkedrow(result.row, &row) ? linked.lb : row;
        interval = linked;
        report = d >= searchlength;
        if (report && (shortcut || descent)) {
          report = (linked.lb > 0 && lcpatleast(virtualtree, linked.lb, searchlength)) ||
                   (linked.rb < n && lcpatleast(virtualtree, linked.rb + 1, searchlength));
        }
      } else {
        interval = linked;
        searchbelow(d, nullptr);
      }
    } else {
      if (first >= end) {
        interval.depth = 0;
        result.length = 0;
        return 0;
      }
      // Without the suffix link (the row of the linked suffix is not stored) the search starts
      // again from the bucket. The successor of the previous interval's last suffix still
      // shares all but one of the depth symbols with the pattern: on near-identical sequences
      // thousands or millions, which the search need not compare again.
      Knownprefix known{0, 0};
      if (interval.depth > prefixlength) {
        known = Knownprefix{suffixat(virtualtree, interval.rb) + 1, interval.depth - 1};
      }
      interval = Queryinterval{first, end - 1, prefixlength};
      searchbelow(prefixlength, &known);
    }
    if (report && reporter(result.length, result.row, leftsymbol(seqstart, pos), 0, n - 1,
                           context, seqstart, pattern, seqnum) != 0) {
      return -2;
    }
    return 0;
  };
  return scanqueryseq(firstcodemultiples, numofchars, searchlength, seqstart, seqlength,
                      prefixlength, bcktab, visit);
}

// The longest prefix of the query suffix at pos within the bucket of its first prefixlength
// symbols, reported when it reaches searchlength. Returns 1 (empty bucket, nothing found), 0,
// or -1 when the reporter fails.
Sint searchbucket(Virtualtree *virtualtree, Uint code, Uint searchlength, Matchreporter reporter,
                  Uint seqnum, const Uchar *seqstart, Uint seqlength, Uint pos,
                  Querymatchcontext *context, Prefixresult *result) {
  const Bucketboundaries entry = bucketat(virtualtree, code);
  if (entry.first >= entry.regularend) {
    return 1;
  }
  const Queryinterval bucket{entry.first, entry.regularend - 1, virtualtree->prefixlength};
  findmaxprefix(virtualtree, &bucket, seqstart + pos, seqlength - pos, result);
  if (result->length >= searchlength &&
      reporter(result->length, result->row, leftsymbol(seqstart, pos), bucket.lb, bucket.rb,
               context, seqstart, seqstart + pos, seqnum) != 0) {
    return -1;
  }
  return 0;
}

}  // namespace

Sint matchqueryspeedup0(Virtualtree *virtualtree, const Uint *firstcodemultiples,
                        Uint searchlength, Matchreporter reporter, bool shortcut, Uint seqnum,
                        const Uchar *seqstart, Uint seqlength, Querymatchcontext *context) {
  (void)shortcut;
  const Bucketboundaries *bcktab = virtualtree->bcktab;
  const Uint prefixlength = virtualtree->prefixlength;
  auto visit = [&](Uint pos, bool valid, Uint code) -> Sint {
    if (!valid) {
      return 0;
    }
    Prefixresult result;
    return searchbucket(virtualtree, code, searchlength, reporter, seqnum, seqstart, seqlength,
                        pos, context, &result) < 0
               ? -1
               : 0;
  };
  return scanqueryseq(firstcodemultiples, context->numofchars, searchlength, seqstart,
                      seqlength, prefixlength, bcktab, visit);
}

Sint matchqueryspeedup1(Virtualtree *virtualtree, const Uint *firstcodemultiples,
                        Uint searchlength, Matchreporter reporter, bool shortcut, Uint seqnum,
                        const Uchar *seqstart, Uint seqlength, Querymatchcontext *context) {
  (void)shortcut;
  const Bucketboundaries *bcktab = virtualtree->bcktab;
  const Uint prefixlength = virtualtree->prefixlength;
  bool skipnext = false;
  auto visit = [&](Uint pos, bool valid, Uint code) -> Sint {
    if (!valid || skipnext) {
      skipnext = false;
      return 0;
    }
    Prefixresult result;
    const Sint found = searchbucket(virtualtree, code, searchlength, reporter, seqnum, seqstart,
                                    seqlength, pos, context, &result);
    if (found != 0) {
      return found < 0 ? -1 : 0;
    }
    const Uint v = virtualtree->isotab[result.row];
    const Uint length = result.length;
    skipnext = !(v == 255 || (length >= searchlength && v >= searchlength) ||
                 (length < searchlength && length <= v));
    return 0;
  };
  return scanqueryseq(firstcodemultiples, context->numofchars, searchlength, seqstart,
                      seqlength, prefixlength, bcktab, visit);
}

Sint matchqueryspeedup2(Virtualtree *virtualtree, const Uint *firstcodemultiples,
                        Uint searchlength, Matchreporter reporter, bool shortcut, Uint seqnum,
                        const Uchar *seqstart, Uint seqlength, Querymatchcontext *context) {
  return matchquerysuffixlinks<false>(virtualtree, firstcodemultiples, searchlength, reporter,
                                      shortcut, seqnum, seqstart, seqlength, context);
}

Sint matchqueryspeedup3(Virtualtree *virtualtree, const Uint *firstcodemultiples,
                        Uint searchlength, Matchreporter reporter, bool shortcut, Uint seqnum,
                        const Uchar *seqstart, Uint seqlength, Querymatchcontext *context) {
  return matchquerysuffixlinks<true>(virtualtree, firstcodemultiples, searchlength, reporter,
                                     shortcut, seqnum, seqstart, seqlength, context);
}

Sint matchqueryspeedup4(Virtualtree *virtualtree, const Uint *firstcodemultiples,
                        Uint searchlength, Matchreporter reporter, bool shortcut, Uint seqnum,
                        const Uchar *seqstart, Uint seqlength, Querymatchcontext *context) {
  (void)shortcut;
  const Uint n = virtualtree->multiseq.totallength;
  const Uint prefixlength = virtualtree->prefixlength;
  const Bucketboundaries *bcktab = virtualtree->bcktab;
  const Uchar *lsftab = virtualtree->lsftab;
  const Uint numofchars = context->numofchars;
  Queryinterval interval{0, 0, 0};
  Queryinterval branching{0, 0, 0};
  auto visit = [&](Uint pos, bool valid, Uint code) -> Sint {
    if (!valid) {
      interval.depth = 0;
      branching.depth = 0;
      return 0;
    }
    const Uchar *pattern = seqstart + pos;
    const Uint remaining = seqlength - pos;
    const Bucketboundaries bucket = bucketat(virtualtree, code);
    const Uint first = bucket.first;
    bool linked = false;
    if (interval.depth > prefixlength && branching.depth > prefixlength) {
      const bool useright =
          branching.lb == 0 ||
          (branching.rb + 1 <= n &&
           truelcp(virtualtree, branching.lb) < truelcp(virtualtree, branching.rb + 1));
      const Uint x = useright ? branching.rb : branching.lb;
      const Uint offset = lsftab[2 * x], width = lsftab[2 * x + 1];
      // The linked interval must lie within the regular suffixes of the current window's
      // bucket and be the link of the suffix of row x: a damaged table is not followed.
      if (offset != 255 && width != 255 && first + offset + width < bucket.regularend &&
          islinkinterval(virtualtree, first + offset, first + offset + width,
                         branching.depth - 1, suffixat(virtualtree, x) + 1)) {
        linked = true;
        branching = Queryinterval{first + offset, first + offset + width, branching.depth - 1};
        const Uint d = interval.depth - 1;
        if (d > branching.depth) {
          interval = branching;
          followpattern(virtualtree, &interval, &branching, pattern, d, numofchars);
          followpattern(virtualtree, &interval, &branching, pattern, remaining, numofchars);
        } else {
          interval = Queryinterval{branching.lb, branching.rb, d};
          followpattern(virtualtree, &interval, &branching, pattern, remaining, numofchars);
        }
      }
    }
    if (!linked) {
      if (first >= bucket.regularend) {
        interval.depth = 0;
        branching.depth = 0;
        return 0;
      }
      interval = Queryinterval{first, bucket.regularend - 1, prefixlength};
      if (isbranchinginterval(virtualtree, &interval)) {
        branching = interval;
      } else {
        branching.depth = 0;
      }
      followpattern(virtualtree, &interval, &branching, pattern, remaining, numofchars);
    }
    if (interval.depth >= searchlength &&
        reporter(interval.depth, interval.lb, leftsymbol(seqstart, pos), 0, n - 1, context,
                 seqstart, pattern, seqnum) != 0) {
      return -1;
    }
    return 0;
  };
  return scanqueryseq(firstcodemultiples, numofchars, searchlength, seqstart, seqlength,
                      prefixlength, bcktab, visit);
}

Sint matchqueryspeedup5(Virtualtree *virtualtree, const Uint *firstcodemultiples,
                        Uint searchlength, Matchreporter reporter, bool shortcut, Uint seqnum,
                        const Uchar *seqstart, Uint seqlength, Querymatchcontext *context) {
  (void)shortcut;
  const Uint n = virtualtree->multiseq.totallength;
  const Queryinterval all{0, n - 1, 0};
  auto visit = [&](Uint pos, bool valid, Uint) -> Sint {
    if (!valid) {
      return 0;
    }
    Prefixresult result;
    findmaxprefix(virtualtree, &all, seqstart + pos, seqlength - pos, &result);
    if (result.length >= searchlength &&
        reporter(result.length, result.row, leftsymbol(seqstart, pos), 0, n - 1, context,
                 seqstart, seqstart + pos, seqnum) != 0) {
      return -1;
    }
    return 0;
  };
  return scanqueryseq(firstcodemultiples, context->numofchars, searchlength, seqstart,
                      seqlength, virtualtree->prefixlength, nullptr, visit);
}

const Speedupfunction speedupfunctions[6] = {matchqueryspeedup0, matchqueryspeedup1,
                                             matchqueryspeedup2, matchqueryspeedup3,
                                             matchqueryspeedup4, matchqueryspeedup5};
