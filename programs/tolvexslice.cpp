// tolvexslice: prints random substrings of the sequences of an index, one chosen position range,
// or a piece of one chosen sequence.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

#include "distribution.h"
#include "foundation.h"
#include "multiseq.h"
#include "numbertext.h"
#include "options.h"
#include "translation.h"
#include "utilities.h"
#include "virtualtree.h"

namespace {

enum {
  OPTMINLENGTH,
  OPTMAXLENGTH,
  OPTSNUM,
  OPTRANGE,
  OPTSEQ,
  OPTVERSION,
  OPTHELP,
  NUMOFOPTIONS
};

// The seed of the random selection: the same index gives the same samples on every run.
constexpr Uint SLICESEED = 42349421;
// Characters per line of a Fasta piece.
constexpr Uint FASTALINEWIDTH = 60;

struct Sliceoptions {
  Optiondesc options[NUMOFOPTIONS];
  Uint minlength, maxlength, snum;
  Uint rangefirst, rangelast;
  Uint seqlength, seqnum, seqrelpos;
  int indexargnum;
};

// Reads the argument of option optname at argv[*argnum+1] as a number that must be positive
// or non-negative; lastnumber: it is the option's last number. The last command-line argument
// is the index name and can be no option argument: when it is the last number the option
// lacks, the index name is what is missing.
int readoptionnumber(Uint *value, bool positive, bool lastnumber, const char *optname,
                     int *argnum, int argc, char *argv[]) {
  const int next = *argnum + 1;
  if (next >= argc || isoptionword(argv[next])) {
    ERRORMSG("missing argument to option %s", optname);
    return -1;
  }
  Sint readvalue;
  const bool fits = readsint(argv[next], &readvalue) && readvalue >= (positive ? 1 : 0);
  if (next == argc - 1) {
    if (fits && lastnumber) {
      ERRORMSG("missing indexname");
    } else {
      ERRORMSG("missing argument to option %s", optname);
    }
    return -1;
  }
  if (!fits) {
    ERRORMSG("argument \"%s\" of option %s must be %s number", messagename(argv[next]).text,
             optname, positive ? "positive" : "non-negative");
    return -1;
  }
  *argnum = next;
  *value = (Uint)readvalue;
  return 0;
}

bool isset(const Sliceoptions *so, int option) { return so->options[option].isset != 0; }

int excludeeachother(const Sliceoptions *so, int option1, int option2) {
  if (isset(so, option1) && isset(so, option2)) {
    ERRORMSG("option %s and option %s exclude each other", so->options[option1].name,
             so->options[option2].name);
    return -1;
  }
  return 0;
}

int requireoption(const Sliceoptions *so, int option1, int option2) {
  if (isset(so, option1) && !isset(so, option2)) {
    ERRORMSG("option %s requires option %s", so->options[option1].name,
             so->options[option2].name);
    return -1;
  }
  return 0;
}

// Parses the command line. 1: help or version ended the run; 0: options set; -1: an error.
int parsesliceoptions(Sliceoptions *so, int argc, char *argv[]) {
  static const struct {
    int number;
    const char *name;
    const char *description;
  } declarations[] = {
      {OPTMINLENGTH, "-minlength", "specify the minimal length of the substrings to be selected"},
      {OPTMAXLENGTH, "-maxlength", "specify the maximal length of the substrings to be selected"},
      {OPTSNUM, "-snum",
       "specify the number of substrings to be selected\n"
       "the previous three option must be used in combination"},
      {OPTRANGE, "-range", "specify the first and last position of the substring to be selected"},
      {OPTSEQ, "-seq",
       "specify length, number, and relative position\nof the substring to be selected"},
      {OPTVERSION, "-version", "show the version of the Tolvex package"},
      {OPTHELP, "-help", "this option"},
  };
  initoptions(so->options, (Uint)NUMOFOPTIONS);
  for (const auto &declaration : declarations) {
    if (addoption(so->options, (Uint)NUMOFOPTIONS, (Uint)declaration.number, declaration.name,
                  declaration.description) != 0) {
      return -1;
    }
  }
  int argnum;
  for (argnum = 1; argnum < argc && isoptionword(argv[argnum]); argnum++) {
    Sint optval = procoption(so->options, (Uint)NUMOFOPTIONS, argv[argnum]);
    if (optval < 0) {
      return -1;
    }
    const char *name = argv[argnum];
    int retcode = 0;
    switch (optval) {
      case OPTMINLENGTH:
        retcode = readoptionnumber(&so->minlength, true, true, name, &argnum, argc, argv);
        break;
      case OPTMAXLENGTH:
        retcode = readoptionnumber(&so->maxlength, true, true, name, &argnum, argc, argv);
        break;
      case OPTSNUM:
        retcode = readoptionnumber(&so->snum, true, true, name, &argnum, argc, argv);
        break;
      case OPTRANGE:
        if (readoptionnumber(&so->rangefirst, false, false, name, &argnum, argc, argv) != 0 ||
            readoptionnumber(&so->rangelast, true, true, name, &argnum, argc, argv) != 0) {
          retcode = -1;
        }
        break;
      case OPTSEQ:
        if (readoptionnumber(&so->seqlength, true, false, name, &argnum, argc, argv) != 0 ||
            readoptionnumber(&so->seqnum, false, false, name, &argnum, argc, argv) != 0 ||
            readoptionnumber(&so->seqrelpos, false, true, name, &argnum, argc, argv) != 0) {
          retcode = -1;
        }
        break;
      case OPTVERSION:
        return 1;
      case OPTHELP:
        showoptions(stdout, argv[0], so->options, (Uint)NUMOFOPTIONS);
        return 1;
      default:
        NOTSUPPOSED;
    }
    if (retcode != 0) {
      return -1;
    }
  }
  for (int other : {OPTMINLENGTH, OPTMAXLENGTH, OPTSNUM, OPTSEQ}) {
    if (excludeeachother(so, OPTRANGE, other) != 0) {
      return -1;
    }
  }
  for (int other : {OPTMINLENGTH, OPTMAXLENGTH, OPTSNUM}) {
    if (excludeeachother(so, OPTSEQ, other) != 0) {
      return -1;
    }
  }
  if (!isset(so, OPTMINLENGTH)) {
    if (requireoption(so, OPTMAXLENGTH, OPTMINLENGTH) != 0 || requireoption(so, OPTSNUM, OPTMINLENGTH) != 0) {
      return -1;
    }
  } else {
    if (requireoption(so, OPTMINLENGTH, OPTMAXLENGTH) != 0 ||
        requireoption(so, OPTMINLENGTH, OPTSNUM) != 0) {
      return -1;
    }
    if (so->minlength > so->maxlength) {
      ERRORMSG("argument to option %s must not be larger than argument to option %s",
               so->options[OPTMINLENGTH].name, so->options[OPTMAXLENGTH].name);
      return -1;
    }
  }
  if (argnum < argc - 1) {
    ERRORMSG("superfluous file argument \"%s\"", messagename(argv[argc - 1]).text);
    return -1;
  }
  if (argnum >= argc) {
    ERRORMSG("missing indexname");
    return -1;
  }
  if (!isset(so, OPTMINLENGTH) && !isset(so, OPTRANGE) && !isset(so, OPTSEQ)) {
    ERRORMSG("missing option: use %s, %s, or %s with %s and %s", so->options[OPTRANGE].name,
             so->options[OPTSEQ].name, so->options[OPTMINLENGTH].name,
             so->options[OPTMAXLENGTH].name, so->options[OPTSNUM].name);
    return -1;
  }
  so->indexargnum = argnum;
  return 0;
}

// A range must end inside the text and must not start after its end.
int checkrange(const Multiseq *multiseq, Uint first, Uint last) {
  if (last >= multiseq->totallength) {
    ERRORMSG("rangeto = %lu is too large, must be smaller than %lu", last,
             multiseq->totallength);
    return -1;
  }
  if (first > last) {
    ERRORMSG("rangefrom = %lu is larger than rangeto = %lu", first, last);
    return -1;
  }
  return 0;
}

// One Fasta piece: the header with the full description of sequence seqnum and the piece's
// position interval, then its input characters in lines of 60.
int showpiece(const char *indexname, const Multiseq *multiseq, Uint seqnum, Uint first,
              Uint last) {
  static const Showdescinfo fulldescription{1, 0, 0, 0, 0};
  putchar('>');
  showdescription(stdout, &fulldescription, multiseq, seqnum);
  printf(" %s [%lu,%lu]\n", indexname, first, last);
  return showsymbolsequence(stdout, 0, nullptr, UNDEFSYMBOL, FASTALINEWIDTH,
                            multiseq->originalsequence + first, last + 1 - first);
}

// Prints positions first..last (last < totallength) as Fasta pieces, one per sequence touched
// that holds some of the positions, the first one of sequence seqnum. A piece that would be
// empty (the range starts or ends on a separator, or covers an empty sequence) is left out; a
// range of separators alone is refused before any output. 0; -1 for a range outside the text
// or without a symbol; -2 or -3 when a piece (or the last piece) cannot be printed.
int showsubsequencerange(const char *indexname, const Multiseq *multiseq, Uint seqnum,
                         Uint first, Uint last) {
  if (checkrange(multiseq, first, last) != 0) {
    return -1;
  }
  const Uchar *characters = multiseq->originalsequence;
  if (std::all_of(characters + first, characters + last + 1,
                  [](Uchar c) { return c == (Uchar)SEPARATOR; })) {
    ERRORMSG("positions %lu to %lu hold only separators: no sequence to show", first, last);
    return -1;
  }
  Uint piecefirst = first;
  for (Uint i = first; i <= last; i++) {
    if (characters[i] == (Uchar)SEPARATOR) {
      if (i > piecefirst && showpiece(indexname, multiseq, seqnum, piecefirst, i - 1) != 0) {
        return -2;
      }
      piecefirst = i + 1;
      seqnum++;
    }
  }
  if (piecefirst <= last && showpiece(indexname, multiseq, seqnum, piecefirst, last) != 0) {
    return -3;
  }
  return 0;
}

}  // namespace

namespace {

// The unit value behind a number drawn from the generator, as randomunitvalue computes it.
double unitvalue(Uint drawn) { return (double)drawn / (double)TOLVEXRANDMAX; }

// The length of a sample for the drawn number (minlength < maxlength).
Uint samplelength(const Sliceoptions *so, Uint drawn) {
  Uint length = (Uint)(unitvalue(drawn) * (double)(so->maxlength - so->minlength + 1) +
                       (double)so->minlength);
  return length > so->maxlength ? so->maxlength : length;
}

// The start of a sample of the given length for the drawn number.
Uint samplestart(Uint totallength, Uint length, Uint drawn) {
  return (Uint)(unitvalue(drawn) * (double)(totallength - length));
}

// Tells whether some sample that the generator can produce is free of special symbols: the
// generator yields 32768 distinct values, so only finitely many lengths and starts can be drawn.
// Without such a sample the selection would draw forever.
bool somesamplepossible(const Sliceoptions *so, const Multiseq *multiseq) {
  Uint n = multiseq->totallength;
  const Uchar *codes = multiseq->sequence;
  // The maximal runs of regular symbols as [start, end).
  std::vector<Uint> runstarts, runends;
  for (Uint i = 0; i < n;) {
    if (ISSPECIAL(codes[i])) {
      i++;
      continue;
    }
    Uint j = i;
    while (j < n && !ISSPECIAL(codes[j])) {
      j++;
    }
    runstarts.push_back(i);
    runends.push_back(j);
    i = j;
  }
  Uint longestrun = 0;
  for (size_t r = 0; r < runstarts.size(); r++) {
    longestrun = std::max(longestrun, runends[r] - runstarts[r]);
  }
  std::set<Uint> lengths;
  if (so->minlength == so->maxlength) {
    lengths.insert(so->minlength);
  } else {
    for (Uint drawn = 0; drawn <= TOLVEXRANDMAX; drawn++) {
      lengths.insert(samplelength(so, drawn));
    }
  }
  for (Uint length : lengths) {
    if (length > longestrun) {
      continue;  // no window of this length is free of special symbols
    }
    for (Uint drawn = 0; drawn <= TOLVEXRANDMAX; drawn++) {
      Uint start = samplestart(n, length, drawn);
      auto run = std::upper_bound(runstarts.begin(), runstarts.end(), start);
      if (run == runstarts.begin()) {
        continue;
      }
      Uint r = (Uint)(run - runstarts.begin()) - 1;
      if (runends[r] >= start + length) {
        return true;
      }
    }
  }
  return false;
}

// Prints so->snum random substrings of lengths minlength..maxlength free of special symbols
// (every second one reversed), then the count of each length. 0, or -1 with a message.
int showrandomsubstrings(const Sliceoptions *so, const Virtualtree *virtualtree) {
  const Multiseq *multiseq = &virtualtree->multiseq;
  Uint n = multiseq->totallength;
  if (so->maxlength >= n) {
    ERRORMSG("argument to option -maxlength must be smaller than total length of sequence "
             "which is %lu",
             n);
    return -1;
  }
  initrandomgenerator(SLICESEED);
  Uchar *buffer = ALLOCSPACE(nullptr, Uchar, so->maxlength);
  Distribution distribution{nullptr, 0, 0};
  bool possibilitychecked = false;
  int retcode = 0;
  for (Uint accepted = 0; accepted < so->snum;) {
    // Equal lengths need no draw; otherwise the length is drawn before the start.
    Uint length =
        (so->minlength == so->maxlength) ? so->minlength : samplelength(so, drawrandomnumber());
    Uint start = samplestart(n, length, drawrandomnumber());
    memcpy(buffer, multiseq->sequence + start, length);
    bool special = false;
    for (Uint i = 0; i < length; i++) {
      if (ISSPECIAL(buffer[i])) {
        special = true;
        break;
      }
    }
    if (special) {
      if (!possibilitychecked) {
        if (!somesamplepossible(so, multiseq)) {
          ERRORMSG("cannot select substrings of length %lu to %lu: every substring that can "
                   "be drawn contains a wildcard or a separator",
                   so->minlength, so->maxlength);
          retcode = -1;
          break;
        }
        possibilitychecked = true;
      }
      continue;
    }
    adddistribution(&distribution, length);
    if (accepted % 2 == 1) {
      reverseinplace(buffer, length);
    }
    for (Uint i = 0; i < length; i++) {
      putchar(virtualtree->alpha.mapsize == 0 ? buffer[i]
                                              : virtualtree->alpha.characters[buffer[i]]);
    }
    putchar('\n');
    accepted++;
  }
  if (retcode == 0) {
    for (Uint length = 0; length < distribution.used; length++) {
      if (distribution.counts[length] > 0) {
        printf("# %lu subsequences of length %lu\n", distribution.counts[length], length);
      }
    }
  }
  FREESPACE(buffer);
  FREESPACE(distribution.counts);
  return retcode;
}

// The selected piece of sequence seqnum: length symbols from relative position relpos on,
// continuing into the next sequences when it runs past the end of its own.
int showsequencepiece(const char *indexname, const Sliceoptions *so, const Multiseq *multiseq) {
  Uint first, last;
  if (getsequencerange(&first, &last, multiseq, so->seqnum) != 0) {
    return -1;
  }
  Uint piecefirst, piecelast;
  if (__builtin_add_overflow(first, so->seqrelpos, &piecefirst) ||
      __builtin_add_overflow(piecefirst, so->seqlength - 1, &piecelast)) {
    ERRORMSG("substring of length %lu at relative position %lu of sequence %lu lies beyond "
             "the end of the sequences",
             so->seqlength, so->seqrelpos, so->seqnum);
    return -1;
  }
  // A relative position beyond the end of the sequence starts the piece in a later sequence,
  // whose description its header must show.
  if (piecelast >= multiseq->totallength) {
    return showsubsequencerange(indexname, multiseq, so->seqnum, piecefirst, piecelast);
  }
  Sint seqnum = getseqnum(multiseq, piecefirst);
  if (seqnum < 0) {
    return -1;
  }
  return showsubsequencerange(indexname, multiseq, (Uint)seqnum, piecefirst, piecelast);
}

int selectsubstrings(const char *indexname, const Sliceoptions *so,
                     const Virtualtree *virtualtree) {
  const Multiseq *multiseq = &virtualtree->multiseq;
  if (isset(so, OPTRANGE)) {
    if (checkrange(multiseq, so->rangefirst, so->rangelast) != 0) {
      return -1;
    }
    Sint seqnum = getseqnum(multiseq, so->rangefirst);
    if (seqnum < 0) {
      return -1;
    }
    return showsubsequencerange(indexname, multiseq, (Uint)seqnum, so->rangefirst,
                                so->rangelast);
  }
  if (isset(so, OPTSEQ)) {
    return showsequencepiece(indexname, so, multiseq);
  }
  return showrandomsubstrings(so, virtualtree);
}

}  // namespace

int main(int argc, char *argv[]) {
  if (argc == 2 && strcmp(argv[1], "-version") == 0) {
    showprogramversion(stdout, "tolvexslice");
    return checkstandardoutput(argv[0]);
  }
  if (argc == 1) {
    fprintf(stderr, "%s: missing options: %s displays the possible options\n", argv[0],
            "-help");
    return 1;
  }
  static Sliceoptions so;
  int retcode = parsesliceoptions(&so, argc, argv);
  if (retcode == 1) {
    return checkstandardoutput(argv[0]);
  }
  static char indexname[TOLVEXPATHMAX];
  Virtualtree virtualtree;
  initvirtualtree(&virtualtree);
  if (retcode != 0 || safestringcopy(indexname, argv[so.indexargnum], TOLVEXPATHMAX) != 0 ||
      mapvirtualtree(&virtualtree, indexname, TISTAB | OISTAB | DESTAB | SSPTAB) != 0 ||
      selectsubstrings(indexname, &so, &virtualtree) != 0 ||
      freevirtualtree(&virtualtree) != 0) {
    fflush(stdout);
    return showprogramfailure(argv[0]);
  }
  return finishprogram(argv[0]);
}
