// The run driver of the matcher: legend, seed length, best-match store, E-value table,
// registration of the process-match function, the choice of the receiver of each final match,
// the dispatch to the search the options ask for, the wrap-up of post-processing and the
// release of the run's state; and the refusals of the searches and the post-processing that the
// run preparation makes before anything is written.
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>

#include "buildindex.h"
#include "chain.h"
#include "completematch.h"
#include "evalues.h"
#include "frontend.h"
#include "matchgroup.h"
#include "matchlines.h"
#include "matchpipeline.h"
#include "querymatch.h"
#include "seqinput.h"
#include "tablebounds.h"
#include "xmloutput.h"

namespace {

// Registers function under name in the Processmatchinfo, releasing the previous name copy.
void registerprocessmatch(Processmatchinfo *info, const char *name, Processmatchfunction function,
                          void *userdata) {
  FREESPACE(info->functionname);
  info->functionname = DYNAMICSTRDUP(name);
  info->function = function;
  info->processinfo = userdata;
}

bool keeptableof(const Matchoptions *mo) {
  return mo->chaininfo.chaining != 0 || mo->clusterinfo.on != 0;
}

void showverbosetext(Showverbose showverbose, const char *text) {
  if (showverbose != nullptr) {
    showverbose(text);
  }
}

// Maximal unique matches in the online mode are those of one query sequence. 0 or -1.
Sint checkonlinemum(const Matchoptions *mo, const Multiseq *query) {
  if ((mo->searchkind & SEARCHMUM) && !(mo->searchkind & SEARCHMUMCAND) &&
      query->numofsequences > 1) {
    ERRORMSG("options -mum, -q, and -online can only be combined if there is exactly one "
             "sequence in the query file");
    return -1;
  }
  return 0;
}

// The refusals of the online mode that the queries decide: -mum with more than one query
// sequence, position pairs that cannot be read, and a query sequence whose index (built with
// the prefix length matchqueryonline chooses) has a prefix length above the seed length.
Sint checkonlinemode(const Matchoptions *mo, const Virtualtree *virtualtree,
                     const Multiseq *query, Uint searchlength) {
  if (checkonlinemum(mo, query) != 0) {
    return -1;
  }
  Querypositionpair *pairs = nullptr;
  if (parsequerypositions(query, &pairs, &virtualtree->multiseq) != 0) {
    return -1;
  }
  FREESPACE(pairs);
  // Each query sequence is indexed with the index's alphabet.
  const Uint numofchars = numofcharsvirtualtree(virtualtree);
  for (Uint seqnum = 0; seqnum < query->numofsequences; seqnum++) {
    Uint firstpos, lastpos;
    if (getsequencerange(&firstpos, &lastpos, query, seqnum) != 0) {
      return -1;
    }
    if (checkquerysearch(mo->matchparams.speedup, searchlength,
                         recommendedprefixlength(numofchars, lastpos + 1 - firstpos, 16),
                         virtualtree->alpha.mapsize) != 0) {
      return -1;
    }
  }
  return 0;
}

// The online mode: every query sequence is indexed on its own and matched against the database,
// which takes the role of the query.
Sint runonlinemode(Matchoptions *mo, Virtualtree *virtualtree, Virtualtree *queryvirtualtree,
                   Finalmatchinfo *finalmatchinfo, Evaluetable *evaluetable) {
  Multiseq *query = &queryvirtualtree->multiseq;
  if (checkonlinemum(mo, query) != 0) {
    return -1;
  }
  Querypositionpair *pairs = nullptr;
  if (parsequerypositions(query, &pairs, &virtualtree->multiseq) != 0) {
    return -1;
  }
  query->numofqueryfiles = 0;
  query->numofquerysequences = 0;
  query->querylength = 0;
  queryvirtualtree->alphafromal1 = virtualtree->alphafromal1;
  copyalphabet(&queryvirtualtree->alpha, &virtualtree->alpha);
  Queryinfo queryinfo;
  memset(&queryinfo, 0, sizeof queryinfo);
  queryinfo.querymultiseq = &virtualtree->multiseq;
  Sint rval = foreachquerysequence(queryvirtualtree, mo, pairs, &queryinfo, finalmatchinfo,
                                   evaluetable, matchqueryonline);
  FREESPACE(pairs);
  return rval;
}

// The search of a loaded pfxscan plug-in for one query sequence: the sequence and the search
// context go into its host record (data is the Matchoptions), then its search slot runs.
Sint pfxscansearch(void *data, Matchinfo *matchinfo, Uint queryseqnum, const Uchar *pattern,
                   Uint patternlength) {
  Matchoptions *mo = static_cast<Matchoptions *>(data);
  Pfxscancontext *context = &mo->pfxscancontext;
  context->matchinfo = matchinfo;
  context->queryseqnum = queryseqnum;
  context->querylength = patternlength;
  context->querysequence = const_cast<Uchar *>(pattern);
  return mo->pfxscanplugin.functions[PLUGINSEARCH](context) != 0 ? -1 : 0;
}

// The chaining of the stored matches at the wrap-up of a run (-pp chain): plain chains are
// written, threaded chains go to the process-match function as supermatches.
Sint chainstoredmatches(Matchoptions *mo, Finalmatchinfo *finalmatchinfo) {
  Chainrun run;
  memset(&run, 0, sizeof run);
  run.argstext = mo->argstext;
  run.outinfo = &mo->outinfo;
  run.processmatchinfo = &finalmatchinfo->processmatchinfo;
  return chainmatches(&run, finalmatchinfo->matchtable.records, finalmatchinfo->matchtable.count,
                      finalmatchinfo->database->numofsequences, &mo->chaininfo);
}

// The sequences whose positions masking or no-match output marks. Without query files the
// index's sequences (the query-side options need an index holding query sequences); with query
// files the database for the database-side options and the query sequences for the query-side
// ones, whose instance 2 lies at query positions. 0, or -1 with a message.
Sint markedsequences(const Matchoptions *mo, const Finalmatchinfo *finalmatchinfo,
                     Multiseq **marked) {
  const bool nomatch = mo->nomatchinfo.set != 0;
  const bool databaseside = (nomatch ? mo->nomatchinfo.database : mo->maskinfo.database) != 0;
  *marked = finalmatchinfo->database;
  if (mo->numofqueryfiles == 0) {
    if (!databaseside && (*marked)->numofqueryfiles == 0) {
      ERRORMSG("option %s requires index containing query sequences or option -q",
               nomatch ? "-qnomatch" : "-qmaskmatch");
      return -1;
    }
    // The masked output writes whole sequence stores: the query part of an index is not one.
    if (!databaseside && !nomatch) {
      ERRORMSG("option -qmaskmatch requires option -q: the query sequences held in the index "
               "cannot be masked");
      return -1;
    }
  } else if (!databaseside) {
    *marked = finalmatchinfo->query;
  }
  return 0;
}

// The mark state of masking or no-match output: its settings and the table over the sequences
// whose positions are marked (markedsequences). 0, or -1 with a message.
Sint initmarks(Matchoptions *mo, Finalmatchinfo *finalmatchinfo) {
  Multiseq *marked;
  if (markedsequences(mo, finalmatchinfo, &marked) != 0) {
    return -1;
  }
  Markinfo *mark = &mo->markstate;
  const bool nomatch = mo->nomatchinfo.set != 0;
  const Uchar *keep = nomatch ? &mo->nomatchinfo.keepleft : &mo->maskinfo.keepleft;
  mark->noqueryfiles = mo->numofqueryfiles == 0 ? 1 : 0;
  mark->databaseside = nomatch ? mo->nomatchinfo.database : mo->maskinfo.database;
  mark->markleft = keep[0];
  mark->markright = keep[1];
  mark->markleftsame = keep[2];
  mark->markrightsame = keep[3];
  initmarktab(mark, marked);
  return 0;
}

// The no-match regions after the search: without query files the database part of the index
// (every position up to its last symbol) or its query part; with query files the whole store
// the marks cover. The marks are released. 0 or -1.
Sint wrapnomatch(Matchoptions *mo, Finalmatchinfo *finalmatchinfo) {
  Markinfo *mark = &mo->markstate;
  Matchoutputinfo *oi = &mo->outinfo;
  Multiseq *multiseq = finalmatchinfo->database;
  Uint start = 0, firstseqnum = 0, partlength;
  if (mark->noqueryfiles) {
    if (mark->databaseside) {
      partlength = multiseq->numofqueryfiles > 0 ? getdatabaselength(multiseq)
                                                 : multiseq->totallength;
    } else {
      start = multiseq->totallength - multiseq->querylength;
      firstseqnum = multiseq->numofsequences - multiseq->numofquerysequences;
      partlength = multiseq->querylength;
    }
  } else {
    if (!mark->databaseside) {
      multiseq = finalmatchinfo->query;
    }
    partlength = multiseq->totallength;
  }
  const Sint rval = shownomatchregions(mo->showverbose, multiseq, oi->alpha, mark->marktable,
                                       start, firstseqnum, partlength,
                                       oi->outfp == nullptr ? stdout : oi->outfp, oi->showmode,
                                       oi->showstring, oi, &mo->nomatchinfo);
  freemarktab(mark);
  return rval;
}

// The masked sequences after the search; the marks are released. 0 or a negative code.
Sint wrapmask(Matchoptions *mo, Finalmatchinfo *finalmatchinfo) {
  Markinfo *mark = &mo->markstate;
  Matchoutputinfo *oi = &mo->outinfo;
  if (!mark->databaseside && mark->noqueryfiles) {
    NOTSUPPOSED;  // refused by initmarks
  }
  const Multiseq *multiseq = mark->databaseside ? finalmatchinfo->database : finalmatchinfo->query;
  const Sint rval = showmasked(false, oi->outfp == nullptr ? stdout : oi->outfp,
                               oi->showmode & SHOWMODEWIDTHMASK, oi->alpha, multiseq,
                               mark->marktable, mo->maskinfo.maskchar);
  freemarktab(mark);
  return rval;
}

// The palindromic self comparison reads the index as its own query: no query files in it.
Sint checkpalindromicself(const Virtualtree *virtualtree) {
  if (virtualtree->multiseq.numofqueryfiles > 0) {
    ERRORMSG("option -p for self comparison does not allow queryfiles in the index");
    return -1;
  }
  return 0;
}

// The kind of the direct self comparison other than -tandem: supermaximal repeats (-supermax),
// maximal unique matches (-mum) or maximal pairs, which with a lower gap bound and
// FASTBOUNDEDGAPS on are the bounded-gap pairs. The pairs of bounded gaps are looked up in
// windows of the index's positions; the gaps of a six-frame index lie between the DNA positions
// the frames map back to, so there every pair is computed and the final handler keeps those
// within the bounds. 0, or -1 with the message of a bad FASTBOUNDEDGAPS.
Sint selfcomparisonkind(const Matchoptions *mo, const Virtualtree *virtualtree, Uint *kind) {
  if (mo->searchkind & SEARCHSUPERMAX) {
    *kind = SELFSUPERMAX;
  } else if (mo->searchkind & SEARCHMUM) {
    *kind = SELFMUM;
  } else {
    *kind = SELFMAXPAIRS;
    if (mo->matchparams.gapbounds.lowerset && virtualtree->sixframetable == 0) {
      const int fast = checkonoff("FASTBOUNDEDGAPS");
      if (fast < 0) {
        return -1;
      }
      if (fast == 1) {
        *kind = SELFBOUNDEDGAPS;
      }
    }
  }
  return 0;
}

// Whether the direct self comparison only counts its pairs (-i without anything that needs the
// pairs themselves).
bool selfcountsonly(const Matchoptions *mo) {
  const Matchparams *mp = &mo->matchparams;
  return countpathonly(mo->searchkind, mp->gapbounds.lowerset != 0, mo->clusterinfo.on != 0,
                       mp->distancekind, mp->xdrop, &mo->maskinfo, &mo->nomatchinfo,
                       mo->outinfo.showstring, matchlimitsset(mo));
}

// The palindromic self comparison: the index is matched against the reverse complement of its
// own sequences, streamed as queries.
Sint runpalindromicself(Matchoptions *mo, Virtualtree *virtualtree,
                        Finalmatchinfo *finalmatchinfo, Evaluetable *evaluetable) {
  Matchoutputinfo *oi = &mo->outinfo;
  if (!(oi->showstring & SHOWPALINDROMIC)) {
    return 0;
  }
  Multiseq *multiseq = &virtualtree->multiseq;
  if (checkpalindromicself(virtualtree) != 0) {
    return -2;
  }
  if (multiseq->rcsequence == nullptr) {
    multiseq->rcsequence = reversecomplementmultiseq(multiseq);
    if (multiseq->rcsequence == nullptr) {
      return -2;
    }
  }
  oi->showstring |= SHOWSELFPALINDROMIC;
  showverbosetext(mo->showverbose, "find palindromic substring matches");
  Queryinfo queryinfo = {multiseq, 0, nullptr};
  if (findquerymatches(virtualtree, 0, &queryinfo, (mo->searchkind & SEARCHMUM) != 0,
                       (mo->searchkind & SEARCHMUMCAND) != 0, true, &mo->matchparams,
                       oi->bestmode, (oi->showstring & SHOWNOEVALUE) != 0, true,
                       oi->selbundle, finalmatchinfo, DIRECTIONPALINDROMIC, false,
                       processfinalmatch, evaluetable, keeptableof(mo), mo->showverbose) != 0) {
    return -2;
  }
  return 0;
}

// The query narrowed to the substring (start,end) of -q for one search, restored at the end of
// the scope: the codes (and for a reverse search their reverse complement) begin at the
// substring, the length is the substring's, and the query offset is its start. Reported
// matches carry positions in the whole query, so the match lines read the whole query
// meanwhile: the output sees a copy of the query as it was before the narrowing.
class Querywindow {
 public:
  Querywindow(Multiseq *query, Queryinfo *queryinfo, Matchoutputinfo *outinfo,
              const Querysubstring *substring, bool reverse)
      : query(query), queryinfo(queryinfo), outinfo(outinfo),
        defined(substring->defined != 0) {
    if (!defined) {
      return;
    }
    savedsequence = query->sequence;
    savedrcsequence = query->rcsequence;
    savedlength = query->totallength;
    savedoffset = queryinfo->queryoffset;
    // The narrowed sequences are the output's query, or its database when the roles are
    // swapped (the online search matches the database against each query's index).
    savedoutputquery = outinfo->query;
    savedoutputdatabase = outinfo->database;
    wholequery = *query;
    if (outinfo->query == query) {
      outinfo->query = &wholequery;
    }
    if (outinfo->database == query) {
      outinfo->database = &wholequery;
    }
    const Uint length = substring->end - substring->start + 1;
    if (reverse) {
      query->rcsequence += savedlength - substring->end - 1;
    }
    query->sequence += substring->start;
    query->totallength = length;
    queryinfo->queryoffset = substring->start;
  }
  ~Querywindow() {
    if (defined) {
      query->sequence = savedsequence;
      query->rcsequence = savedrcsequence;
      query->totallength = savedlength;
      queryinfo->queryoffset = savedoffset;
      outinfo->query = savedoutputquery;
      outinfo->database = savedoutputdatabase;
    }
  }
  Querywindow(const Querywindow &) = delete;
  Querywindow &operator=(const Querywindow &) = delete;

 private:
  Multiseq *query;
  Queryinfo *queryinfo;
  Matchoutputinfo *outinfo;
  bool defined;
  Uchar *savedsequence = nullptr;
  Uchar *savedrcsequence = nullptr;
  Uint savedlength = 0;
  Uint savedoffset = 0;
  Multiseq *savedoutputquery = nullptr;
  Multiseq *savedoutputdatabase = nullptr;
  Multiseq wholequery;  // borrows the query's tables; never released
};

}  // namespace

Sint immediatelycountmatch(void *info, Multiseq *database, Multiseq *query, Storematch *match) {
  (void)database;
  (void)query;
  adddistribution(&static_cast<Matchoutputinfo *>(info)->countdistribution, match->length1);
  return 0;
}

void showmatchcounts(FILE *outfp, Uint leastlength, const Distribution *distribution) {
  Uint all = 0;
  for (Uint length = leastlength; length < distribution->used; length++) {
    all += distribution->counts[length];
  }
  fprintf(outfp, "# all %lu\n", all);
  if (all == 0) {
    return;
  }
  for (Uint length = leastlength; length < distribution->used; length++) {
    if (distribution->counts[length] > 0) {
      fprintf(outfp, "# %lu %lu\n", length, distribution->counts[length]);
    }
  }
}

Sint runselfcomparison(Matchoptions *mo, Virtualtree *virtualtree,
                       Finalmatchinfo *finalmatchinfo, Evaluetable *evaluetable) {
  Matchparams *mp = &mo->matchparams;
  Matchoutputinfo *oi = &mo->outinfo;
  const bool keeptable = keeptableof(mo);
  const bool noevalue = (oi->showstring & SHOWNOEVALUE) != 0;
  if (oi->showstring & SHOWDIRECT) {
    if (mo->searchkind & SEARCHTANDEM) {
      showverbosetext(mo->showverbose, "find right branching tandem repeats");
      if (findtandemrepeats(virtualtree, mp, oi->bestmode, noevalue, false, oi->selbundle,
                            finalmatchinfo, processfinalmatch, evaluetable, keeptable) != 0) {
        return -1;
      }
      return runpalindromicself(mo, virtualtree, finalmatchinfo, evaluetable);
    }
    Uint kind;
    if (selfcomparisonkind(mo, virtualtree, &kind) != 0) {
      return -1;
    }
    showverbosetext(mo->showverbose,
                    kind == SELFSUPERMAX ? "find direct substring matches (supermaximal repeats)"
                    : kind == SELFMUM    ? "find direct substring matches (minimal unique matches)"
                                         : "find direct substring matches (repeats)");
    if (selfcountsonly(mo)) {
      if (countmaxpairs(virtualtree, mp->minimallength, &oi->countdistribution) != 0) {
        return -1;
      }
    } else if (findselfmatches(kind, virtualtree, mp, oi->bestmode, noevalue, false,
                               oi->selbundle, finalmatchinfo, DIRECTIONDIRECT, processfinalmatch,
                               evaluetable, keeptable) != 0) {
      return -1;
    }
  }
  return runpalindromicself(mo, virtualtree, finalmatchinfo, evaluetable);
}

Sint runquerymatching(Matchoptions *mo, Virtualtree *virtualtree, Uint queryseqnum,
                      Queryinfo *queryinfo, Finalmatchinfo *finalmatchinfo, bool rolesswapped,
                      Evaluetable *evaluetable) {
  Matchparams *mp = &mo->matchparams;
  Matchoutputinfo *oi = &mo->outinfo;
  const bool mum = (mo->searchkind & SEARCHMUM) != 0;
  const bool candidates = (mo->searchkind & SEARCHMUMCAND) != 0;
  Multiseq *query = queryinfo->querymultiseq;
  const Querysubstring *substring = &mo->querysubstring;
  if (oi->showstring & SHOWDIRECT) {
    showverbosetext(mo->showverbose,
                    candidates ? "find direct substring matches against query (maximal unique "
                                 "matches candidates)"
                    : mum ? "find direct substring matches against query (maximal unique "
                            "matches)"
                          : "find direct substring matches against query (maximal exact "
                            "matches)");
    Querywindow window(query, queryinfo, oi, substring, false);
    if (findquerymatches(virtualtree, queryseqnum, queryinfo, mum, candidates, false, mp,
                         oi->bestmode, (oi->showstring & SHOWNOEVALUE) != 0, false,
                         oi->selbundle, finalmatchinfo, DIRECTIONDIRECT, rolesswapped,
                         processfinalmatch, evaluetable, keeptableof(mo),
                         mo->showverbose) != 0) {
      return -2;
    }
  }
  if (oi->showstring & SHOWPALINDROMIC) {
    if (query->rcsequence == nullptr) {
      query->rcsequence = reversecomplementmultiseq(query);
      if (query->rcsequence == nullptr) {
        return -3;
      }
    }
    showverbosetext(mo->showverbose, "find palindromic substring matches against query");
    Querywindow window(query, queryinfo, oi, substring, true);
    if (findquerymatches(virtualtree, queryseqnum, queryinfo, mum, candidates, true, mp,
                         oi->bestmode, (oi->showstring & SHOWNOEVALUE) != 0, false,
                         oi->selbundle, finalmatchinfo, DIRECTIONPALINDROMIC, rolesswapped,
                         processfinalmatch, evaluetable, keeptableof(mo),
                         mo->showverbose) != 0) {
      return -3;
    }
  }
  return 0;
}

Sint runcompletematching(Matchoptions *mo, Virtualtree *virtualtree, Queryinfo *queryinfo,
                         Finalmatchinfo *finalmatchinfo, Evaluetable *evaluetable) {
  Matchoutputinfo *oi = &mo->outinfo;
  const bool online = (mo->searchkind & SEARCHONLINE) != 0;
  const bool noevalue = (oi->showstring & SHOWNOEVALUE) != 0;
  const bool keeptable = keeptableof(mo);
  const Completepluginsearch pluginsearch =
      mo->pfxscanplugin.libraryhandle != nullptr ? pfxscansearch : nullptr;
  // One strand: direct, or palindromic (against the reverse complement).
  auto matchstrand = [&](bool palindromic, const char *text) -> bool {
    showverbosetext(mo->showverbose, text);
    const Sint rval = matchcompletequeries(virtualtree, queryinfo, palindromic, online,
                                           &mo->matchparams, oi->bestmode, noevalue,
                                           oi->selbundle, finalmatchinfo,
                                           palindromic ? DIRECTIONPALINDROMIC : DIRECTIONDIRECT,
                                           processfinalmatch, pluginsearch, mo, evaluetable,
                                           keeptable);
    mo->pfxscancontext.matchinfo = nullptr;
    return rval == 0;
  };
  if ((oi->showstring & SHOWDIRECT) && !matchstrand(false, "find direct complete matches")) {
    return -2;
  }
  if (oi->showstring & SHOWPALINDROMIC) {
    Multiseq *query = queryinfo->querymultiseq;
    if (query->rcsequence == nullptr) {
      query->rcsequence = reversecomplementmultiseq(query);
      if (query->rcsequence == nullptr) {
        return -3;
      }
    }
    if (!matchstrand(true, "find palindromic complete matches")) {
      return -3;
    }
  }
  return 0;
}

Sint checkrundriver(const Matchoptions *mo, const Virtualtree *virtualtree,
                    const Virtualtree *queryinuse, const Finalmatchinfo *finalmatchinfo,
                    bool postprocessing) {
  const Matchoutputinfo *oi = &mo->outinfo;
  const Matchparams *mp = &mo->matchparams;
  const Uint searchlength = seedlength(mp);
  if (mo->numofqueryfiles == 0) {
    if (oi->showstring & SHOWDIRECT) {
      if (mo->searchkind & SEARCHTANDEM) {
        if (checktandemrepeats(virtualtree) != 0) {
          return -1;
        }
      } else {
        Uint kind;
        if (selfcomparisonkind(mo, virtualtree, &kind) != 0) {
          return -1;
        }
        if (selfcountsonly(mo) ? checkmaxpairalphabet(virtualtree) != 0
                               : checkselfmatches(kind, virtualtree) != 0) {
          return -1;
        }
      }
    }
    if ((oi->showstring & SHOWPALINDROMIC) &&
        (checkpalindromicself(virtualtree) != 0 ||
         checkquerysearch(mp->speedup, searchlength, virtualtree->prefixlength,
                          virtualtree->alpha.mapsize) != 0)) {
      return -1;
    }
  } else if (!(mo->searchkind & SEARCHCOMPLETE)) {
    if (mo->searchkind & SEARCHONLINE) {
      if (checkonlinemode(mo, virtualtree, &queryinuse->multiseq, searchlength) != 0) {
        return -1;
      }
    } else if (checkquerysearch(mp->speedup, searchlength, virtualtree->prefixlength,
                                virtualtree->alpha.mapsize) != 0) {
      return -1;
    }
  }
  // What initpostprocessing refuses when it sets up the post-processing.
  if (!postprocessing) {
    return 0;
  }
  if (mo->dbclusterset && checkkxclusterdatabase(finalmatchinfo->database) != 0) {
    return -1;
  }
  Multiseq *marked;
  if ((mo->nomatchinfo.set || mo->maskinfo.set) &&
      markedsequences(mo, finalmatchinfo, &marked) != 0) {
    return -1;
  }
  return 0;
}

Sint initpostprocessing(Matchoptions *mo, Finalmatchinfo *finalmatchinfo, bool *registered,
                        bool *wrapneeded) {
  Matchoutputinfo *oi = &mo->outinfo;
  Processmatchinfo *info = &finalmatchinfo->processmatchinfo;
  *registered = false;
  *wrapneeded = false;
  if (info->function != nullptr) {
    return 0;
  }
  if (mo->dbclusterset) {
    if (initkxcluster(&mo->dbclusterstate, mo->dbclpercentages, mo->dbclminsize,
                      mo->dbclmaxsize, &mo->dbclusterprefix, &mo->nonredundantfile, oi,
                      mo->argstext, finalmatchinfo->database) != 0) {
      return -1;
    }
    registerprocessmatch(info, "addkxcluster", addkxcluster, &mo->dbclusterstate);
    *registered = true;
    *wrapneeded = true;
    return 0;
  }
  if (mo->nomatchinfo.set || mo->maskinfo.set) {
    if (initmarks(mo, finalmatchinfo) != 0) {
      return -2;
    }
    registerprocessmatch(info, "markmatches", markmatches, &mo->markstate);
    *registered = true;
    *wrapneeded = true;
    return 0;
  }
  *registered = true;
  if (mo->searchkind & SEARCHCOUNTONLY) {
    FREESPACE(oi->countdistribution.counts);
    oi->countdistribution.allocated = 0;
    oi->countdistribution.used = 0;
    registerprocessmatch(info, "immediatelycountmatch", immediatelycountmatch, oi);
    *wrapneeded = true;
    return 0;
  }
  registerprocessmatch(info, "immediatelyechothematch", immediatelyechothematch, oi);
  *wrapneeded = oi->bestmode == BESTMODEBEST ||
                (oi->selbundle != nullptr && oi->selbundle->selectmatchFinaltable != nullptr) ||
                keeptableof(mo);
  return 0;
}

Sint wrappostprocessing(Matchoptions *mo, Finalmatchinfo *finalmatchinfo, bool registered) {
  Matchoutputinfo *oi = &mo->outinfo;
  if (oi->bestmode == BESTMODEBEST) {
    if (keeptableof(mo)) {
      getbestmatchtable(&finalmatchinfo->matchtable, &finalmatchinfo->bestmatches);
    } else if (showbestmatches(finalmatchinfo->database, finalmatchinfo->query,
                               &finalmatchinfo->bestmatches, oi->sortmode,
                               &finalmatchinfo->processmatchinfo, mo->showverbose) != 0) {
      return -1;
    }
  }
  if (mo->chaininfo.chaining) {
    if (chainstoredmatches(mo, finalmatchinfo) != 0) {
      return -2;
    }
  }
  if (mo->clusterinfo.on &&
      clusterallmatches(&mo->clusterinfo, finalmatchinfo->database, oi->alpha,
                        finalmatchinfo->query, &finalmatchinfo->matchtable, mo->argstext) != 0) {
    return -3;
  }
  if (oi->selbundle != nullptr && oi->selbundle->selectmatchFinaltable != nullptr) {
    ArrayStorematch *table =
        oi->selbundle->selectmatchFinaltable(oi->alpha, finalmatchinfo->database,
                                             finalmatchinfo->query);
    if (table == nullptr) {
      ERRORMSG("selectmatchFinaltable delivers NULL-ptr");
      return -3;
    }
    if (processfinaltable(&finalmatchinfo->processmatchinfo, finalmatchinfo->database,
                          finalmatchinfo->query, table) != 0) {
      return -4;
    }
  }
  if (mo->dbclusterset) {
    const Sint rval = outputkxcluster(&mo->dbclusterstate, mo->showverbose);
    freekxcluster(&mo->dbclusterstate);
    if (rval != 0) {
      return -5;
    }
  } else if (mo->nomatchinfo.set) {
    if (wrapnomatch(mo, finalmatchinfo) != 0) {
      return -6;
    }
  } else if (mo->maskinfo.set) {
    if (wrapmask(mo, finalmatchinfo) != 0) {
      return -7;
    }
  } else if (mo->searchkind & SEARCHCOUNTONLY) {
    showmatchcounts(oi->outfp == nullptr ? stdout : oi->outfp, mo->matchparams.minimallength,
                    &oi->countdistribution);
    FREESPACE(oi->countdistribution.counts);
    oi->countdistribution.allocated = 0;
    oi->countdistribution.used = 0;
  }
  if (registered) {
    finalmatchinfo->processmatchinfo.function = nullptr;
  }
  return 0;
}

// Matches handed over at a time to the threads formatting plain match lines.
constexpr Uint PIPELINEBATCHSIZE = 4096;

// Whether the plain match lines of the run can be formatted beside the search: they go straight
// to the stream, and during the search nothing else writes there (no plug-in or selection
// function, which may print, and no verbose line, which the searches write between steps).
static bool pipelinedoutput(const Matchoptions *mo, const Finalmatchinfo *finalmatchinfo,
                            bool wrapneeded) {
  const Matchoutputinfo *oi = &mo->outinfo;
  return finalmatchinfo->processmatchinfo.function == immediatelyechothematch && !wrapneeded &&
         matchpipelineusable(oi) && oi->selbundle == nullptr &&
         mo->motifplugin.libraryhandle == nullptr && mo->pfxscanplugin.libraryhandle == nullptr &&
         mo->showverbose == nullptr;
}

// The process-match function a run's pipeline replaces, put back when the search ends however it
// ends, so that no registration is left pointing at the pipeline.
class Pipelineregistration {
 public:
  explicit Pipelineregistration(Processmatchinfo *info) : info(info), saved(*info) {}
  ~Pipelineregistration() { restore(); }
  void restore() {
    if (info->function == pipelineechothematch) {
      info->function = saved.function;
      info->processinfo = saved.processinfo;
    }
  }
  Pipelineregistration(const Pipelineregistration &) = delete;
  Pipelineregistration &operator=(const Pipelineregistration &) = delete;

 private:
  Processmatchinfo *info;
  const Processmatchinfo saved;
};

// The search the options ask for. 0, or the negative code of runandwrap.
static Sint runsearch(Matchoptions *mo, Virtualtree *virtualtree, Virtualtree *queryvirtualtree,
                      Finalmatchinfo *finalmatchinfo, Uchar querywasmapped,
                      Evaluetable *evaluetable) {
  if (mo->numofqueryfiles > 0) {
    Queryinfo queryinfo = {&queryvirtualtree->multiseq, 0,
                           querywasmapped ? queryvirtualtree : nullptr};
    if (mo->searchkind & SEARCHCOMPLETE) {
      if (mo->motifplugin.libraryhandle != nullptr) {
        if (mo->motifplugin.functions[PLUGINSEARCH](&mo->motifcontext) != 0) {
          return -6;
        }
      } else if (runcompletematching(mo, virtualtree, &queryinfo, finalmatchinfo,
                                     evaluetable) != 0) {
        return -7;
      }
    } else if (mo->searchkind & SEARCHONLINE) {
      if (runonlinemode(mo, virtualtree, queryvirtualtree, finalmatchinfo, evaluetable) != 0) {
        return -8;
      }
    } else if (runquerymatching(mo, virtualtree, 0, &queryinfo, finalmatchinfo, false,
                                evaluetable) != 0) {
      return -9;
    }
  } else if (runselfcomparison(mo, virtualtree, finalmatchinfo, evaluetable) != 0) {
    return -5;
  }
  return 0;
}

// Steps of procmatch from selectmatchInit to selectmatchWrap: the bundle's start, the choice of
// the match receiver, the dispatch, the wrap-up and the unregistration.
static Sint runandwrap(Matchoptions *mo, Virtualtree *virtualtree,
                       Virtualtree *queryvirtualtree, Finalmatchinfo *finalmatchinfo,
                       Uchar querywasmapped, Evaluetable *evaluetable, Xmldocument *document) {
  Matchoutputinfo *oi = &mo->outinfo;
  Selectionbundle *bundle = oi->selbundle;
  if (bundle != nullptr && bundle->selectmatchInit != nullptr &&
      bundle->selectmatchInit(oi->alpha, finalmatchinfo->database, finalmatchinfo->query) != 0) {
    return -2;
  }
  if (oi->showmode & SHOWMODEXML) {
    document->globalparams(oi->alpha, oi->database, oi->query);
  }
  bool registered, wrapneeded;
  if (initpostprocessing(mo, finalmatchinfo, &registered, &wrapneeded) != 0) {
    return -4;
  }
  // Declared before the pipeline, so that the registration is put back after the pipeline
  // has finished.
  Pipelineregistration registration(&finalmatchinfo->processmatchinfo);
  std::optional<Matchpipeline> pipeline;
  if (pipelinedoutput(mo, finalmatchinfo, wrapneeded)) {
    try {
      pipeline.emplace(oi, matchpipelineworkers(), PIPELINEBATCHSIZE);
      finalmatchinfo->processmatchinfo.function = pipelineechothematch;
      finalmatchinfo->processmatchinfo.processinfo = &*pipeline;
    } catch (const std::bad_alloc &) {
      // Without room for a batch the lines are written one by one.
    }
  }
  // A search that meets an impossible value of the index's tables ends with its message (see
  // tablebounds.h); the matches reported before it stand.
  try {
    const Sint rval = runsearch(mo, virtualtree, queryvirtualtree, finalmatchinfo,
                                querywasmapped, evaluetable);
    if (rval != 0) {
      return rval;
    }
  } catch (const Tabledamage &) {
    return -14;
  }
  if (pipeline) {
    registration.restore();
    if (pipeline->finish() != 0) {
      return -12;
    }
  }
  if (wrapneeded && wrappostprocessing(mo, finalmatchinfo, registered) != 0) {
    return -10;
  }
  registerprocessmatch(&finalmatchinfo->processmatchinfo, "NULL", nullptr, nullptr);
  if (bundle != nullptr && bundle->selectmatchWrap != nullptr &&
      bundle->selectmatchWrap(oi->alpha, finalmatchinfo->database, finalmatchinfo->query) != 0) {
    return -2;
  }
  if (oi->showmode & SHOWMODEXML) {
    document->footer();
  }
  return 0;
}

Sint procmatch(Matchoptions *mo, int argc, const char **argv, Virtualtree *virtualtree,
               Virtualtree *queryvirtualtree, Finalmatchinfo *finalmatchinfo,
               Uchar querywasmapped, const char *functionname, void *userdata,
               Processmatchfunction processmatch) {
  Matchoutputinfo *oi = &mo->outinfo;
  Matchparams *mp = &mo->matchparams;
  Processmatchinfo *info = &finalmatchinfo->processmatchinfo;
  const bool keeptable = keeptableof(mo);

  // The XML document begins here, once the index is open and the queries are read, so that a
  // run refused while preparing writes nothing of it; a run that stops later leaves it closed.
  Xmldocument document(oi->outfp);
  if (oi->showmode & SHOWMODEXML) {
    document.header(argc, argv);
  }
  if (oi->outfp == stdout && mo->showverbose != nullptr && !mo->dbclusterset &&
      !mo->nomatchinfo.set && !mo->maskinfo.set && !(mo->searchkind & SEARCHCOUNTONLY)) {
    if (showmatchlegend(oi->outfp, mo->numofqueryfiles > 0, oi->showstring, &oi->showdesc,
                        mp->transnum != 0) != 0) {
      return -2;
    }
  }
  if (!(mo->searchkind & SEARCHCOMPLETE) &&
      checkmatchlengthparams(mo->numofqueryfiles, mp, mo->showverbose) != 0) {
    return -3;
  }
  if (oi->bestmode == BESTMODEBEST) {
    initbestmatches(&finalmatchinfo->bestmatches, oi->bestnumber);
  } else if (keeptable) {
    finalmatchinfo->matchtable.count = 0;
  }
  // The match probability of two symbols is 1 / (mapsize - 1) for every kind of alphabet.
  const Uint mapsize = virtualtree->alpha.mapsize;
  Evaluetable evaluetable;
  initevalues(&evaluetable, 1.0 / (double)(mapsize > 1 ? mapsize - 1 : 1));
  registerprocessmatch(info, functionname, processmatch, userdata);
  const Sint rval = runandwrap(mo, virtualtree, queryvirtualtree, finalmatchinfo, querywasmapped,
                               &evaluetable, &document);
  // The run's state is released also after a failure, so that a caller of the library entry
  // keeps no memory of a failed run (but for the blocks of a search ended by an impossible
  // table value, -14).
  freeevalues(&evaluetable);
  freekxcluster(&mo->dbclusterstate);
  freemarktab(&mo->markstate);
  if (oi->bestmode == BESTMODEBEST) {
    freebestmatches(&finalmatchinfo->bestmatches);
  } else if (keeptable) {
    FREESPACE(finalmatchinfo->matchtable.records);
  }
  FREESPACE(info->functionname);
  if (rval != 0) {
    return rval;
  }
  if (mo->motifplugin.libraryhandle != nullptr &&
      mo->motifplugin.functions[PLUGINEND](&mo->motifcontext) != 0) {
    return -11;
  }
  if (mo->pfxscanplugin.libraryhandle != nullptr &&
      mo->pfxscanplugin.functions[PLUGINEND](&mo->pfxscancontext) != 0) {
    return -13;
  }
  return 0;
}
