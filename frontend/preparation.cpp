// Run preparation of the matcher: the demand flags of a run, opening the index, the checks of
// the options against its alphabet, the column widths, reading or mapping the query files,
// the six-frame translation of DNA queries, the query substring, the online mode's per-query
// machinery and the seed length.
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "buildindex.h"
#include "completematch.h"
#include "frontend.h"
#include "matchlines.h"
#include "seqinput.h"
#include "tablebounds.h"
#include "translation.h"

// Highest speed-up level of the query search.
constexpr Uint MAXSPEEDUP = 5;

// The option that set a distance kind of the match parameters (hamming or edit).
static const char *distanceoptionname(int32_t distancekind) {
  return distancekind == DISTANCEHAMMING ? "-h" : "-e";
}

Sint speedupdemand(Uint speedup) {
  switch (speedup) {
    case 0:
      return (Sint)BCKTAB;
    case 1:
      return (Sint)(BCKTAB | ISOTAB);
    case 2:
    case 3:
      return (Sint)(BCKTAB | STI1TAB);
    case 4:
      return (Sint)(BCKTAB | LSFTAB);
    case 5:
      return 0;
    default:
      ERRORMSG("illegal speedup value %lu", speedup);
      return -1;
  }
}

bool queryneedsoriginal(const Maskinfo *maskinfo, const char *dbclusterprefix,
                        const char *nonredundantfile, Uint showmode) {
  return (maskinfo->set && maskinfo->database) || nonredundantfile != nullptr ||
         showmode != 0 || dbclusterprefix != nullptr;
}

bool countpathonly(Uint searchkind, bool lowergapdefined, bool clusteringon,
                   int32_t distancekind, Sint xdrop, const Maskinfo *maskinfo,
                   const Nomatchinfo *nomatchinfo, Uint showstring, bool matchlimits) {
  return (searchkind & (SEARCHMUM | SEARCHSUPERMAX | SEARCHTANDEM | SEARCHCOUNTONLY)) ==
             SEARCHCOUNTONLY &&
         !lowergapdefined && !clusteringon && distancekind == DISTANCENONE && xdrop == 0 &&
         !maskinfo->set && !nomatchinfo->set && !(showstring & SHOWPALINDROMIC) && !matchlimits;
}

bool matchlimitsset(const Matchoptions *mo) {
  const Matchparams *mp = &mo->matchparams;
  return mp->identity > 0 || mp->leastscore != 0 || mp->evalue != NOEVALUEBOUND ||
         mp->gapbounds.upperset != 0 || mo->outinfo.bestmode == BESTMODEBEST ||
         mo->outinfo.selbundle != nullptr;
}

Sint getdemandflags(Uint searchkind, bool verbose, bool lowergapdefined, bool clusteringon,
                    Uint showstring, const Showdescinfo *showdesc, Uint showmode,
                    Uint numofqueryfiles, int32_t distancekind, Sint xdrop, bool dbclusterset,
                    const char *dbclusterprefix, const char *nonredundantfile,
                    const Maskinfo *maskinfo, const Nomatchinfo *nomatchinfo, Uint speedup,
                    bool matchlimits, bool indexwithqueries) {
  (void)dbclusterset;
  Uint demand;
  if (numofqueryfiles > 0) {
    if (searchkind & SEARCHONLINE) {
      // The online mode builds the tables of the speed-up level per query sequence; an illegal
      // level is refused before anything is opened.
      if (speedupdemand(speedup) < 0) {
        return -1;
      }
      demand = TISTAB;
    } else if (searchkind & SEARCHCOMPLETE) {
      demand = TISTAB | SUFTAB | LCPTAB | BCKTAB | (distancekind != DISTANCENONE ? SKPTAB : 0);
    } else {
      Sint extra = speedupdemand(speedup);
      if (extra < 0) {
        return -1;
      }
      demand = TISTAB | SUFTAB | LCPTAB | (Uint)extra;
    }
  } else if ((searchkind & SEARCHSUPERMAX) && !verbose && !maskinfo->set && !nomatchinfo->set &&
             xdrop == 0 && distancekind == DISTANCENONE && !clusteringon &&
             !(showstring & SHOWPALINDROMIC)) {
    demand = SSPTAB | BWTTAB | SUFTAB | LCPTAB;
  } else if (countpathonly(searchkind, lowergapdefined, clusteringon, distancekind, xdrop,
                           maskinfo, nomatchinfo, showstring, matchlimits)) {
    demand = SSPTAB | BWTTAB | LCPTAB;
    if (indexwithqueries) {
      // Only the pairs with one instance in each part count, and which part an occurrence
      // lies in is read from its suffix-array entry.
      demand |= SUFTAB;
    }
  } else {
    demand = TISTAB | SSPTAB | SUFTAB | LCPTAB;
    if (showstring & SHOWDIRECT) {
      demand |= BWTTAB;
    }
    if (showstring & SHOWPALINDROMIC) {
      Sint extra = speedupdemand(speedup);
      if (extra < 0) {
        return -1;
      }
      demand |= (Uint)extra;
    }
  }
  if (showdesc->defined || nonredundantfile != nullptr ||
      (dbclusterprefix != nullptr && showmode != 0)) {
    demand |= DESTAB;
  }
  if ((maskinfo->set && maskinfo->database) || dbclusterprefix != nullptr ||
      nonredundantfile != nullptr || showmode != 0) {
    demand |= OISTAB;
  }
  if (showmode != 0) {
    // The alignment shown below a match compares the codes of its two instances, also in a
    // run whose search itself reads no sequence (the supermaximal repeats).
    demand |= TISTAB;
  }
  return (Sint)demand;
}

// Whether the index holds query sequences besides its database (built with -q), as its project
// file says. A project file that cannot be read counts as none: opening the index reports why.
static bool indexholdsqueries(const char *indexname) {
  Multiseq multiseq;
  initmultiseq(&multiseq);
  initfiletable(&multiseq);
  Longest longest;
  Largelcpvalue *llvtab;
  Uint prefixlength, largelcpvalues, maxbranchdepth, sixframetable;
  Uchar revcomplindex;
  const bool holds = parseprojectfile(&multiseq, &longest, &prefixlength, &llvtab,
                                      &largelcpvalues, &maxbranchdepth, &revcomplindex,
                                      &sixframetable, indexname) == 0 &&
                     multiseq.numofqueryfiles > 0;
  freemultiseq(&multiseq);
  return holds;
}

// The demand flags of the run described by the options.
static Sint demandofoptions(const Matchoptions *mo) {
  const Matchparams *mp = &mo->matchparams;
  return getdemandflags(mo->searchkind, mo->showverbose != nullptr, mp->gapbounds.lowerset != 0,
                        mo->clusterinfo.on != 0, mo->outinfo.showstring, &mo->outinfo.showdesc,
                        mo->outinfo.showmode, mo->numofqueryfiles, mp->distancekind, mp->xdrop,
                        mo->dbclusterset != 0, mo->dbclusterprefix, mo->nonredundantfile,
                        &mo->maskinfo, &mo->nomatchinfo, mp->speedup, matchlimitsset(mo),
                        mo->numofqueryfiles == 0 && indexholdsqueries(mo->indexname));
}

// Lets a loaded plug-in change the demand through its demand function.
static Sint plugindemand(Pluginhandle *plugin, void *hostrecord, Uint *add, Uint *remove,
                         Uint *demand) {
  if (plugin->libraryhandle == nullptr) {
    return 0;
  }
  if (plugin->functions[PLUGINDEMAND](hostrecord) != 0) {
    return -1;
  }
  *demand = (*demand | *add) & ~*remove;
  return 0;
}

// Reads the query files into the query store with the index's alphabet (or as DNA for
// -dnavsprot).
static Sint readqueryfiles(Uint numofqueryfiles, bool readdescriptions, bool dnavsprot,
                           const char *symbolmapfile, char *const *queryfiles, bool readoriginal,
                           Virtualtree *virtualtree, Virtualtree *queryvirtualtree,
                           Showverbose showverbose) {
  Multiseq *query = &queryvirtualtree->multiseq;
  initmultiseq(query);
  initfiletable(query);
  for (Uint i = 0; i < numofqueryfiles; i++) {
    query->fileinfo[i].filename = DYNAMICSTRDUP(queryfiles[i]);
  }
  query->numoffiles = numofqueryfiles;
  if (readmultiplefiles(readdescriptions, dnavsprot, symbolmapfile, &virtualtree->alpha,
                        numofqueryfiles, query, showverbose) != 0) {
    return -1;
  }
  if (readoriginal) {
    Uchar *original = nullptr;
    Uint originallength = 0;
    if (rereadmultiplefiles(query->fileinfo, numofqueryfiles, &original, &originallength,
                            showverbose) != 0) {
      return -2;
    }
    query->originalsequence = original;
  }
  if (!dnavsprot) {
    copyalphabet(&queryvirtualtree->alpha, &virtualtree->alpha);
  }
  if (showverbose != nullptr) {
    char line[256];
    if (query->numofsequences == 1) {
      snprintf(line, sizeof line, "querylength=%lu", query->totallength);
    } else {
      snprintf(line, sizeof line, "querylength=%lu (including %lu separators)",
               query->totallength, query->numofsequences - 1);
    }
    showverbose(line);
  }
  return 0;
}

// Maps a query file that is an index of its own.
static Sint mapqueryindex(const char *queryfile, bool dnavsprot, const char *symbolmapfile,
                          bool readoriginal, Virtualtree *virtualtree,
                          Virtualtree *queryvirtualtree, Showverbose showverbose) {
  const Uint demand = readoriginal ? (TISTAB | OISTAB | DESTAB | SSPTAB)
                                   : (TISTAB | DESTAB | SSPTAB);
  if (mapvirtualtree(queryvirtualtree, queryfile, demand) != 0) {
    return -1;
  }
  if (dnavsprot) {
    if (symbolmapfile != nullptr) {
      ERRORMSG("when mapping the query sequence index %s\" from file, the alphabet is fixed; "
               "thus you cannot specify a second argument for option -dnavsprot",
               messagename(queryfile).text);
      return -2;
    }
    if (!isdnaalphabet(&queryvirtualtree->alpha)) {
      ERRORMSG("query sequence index %s\" must be over a DNA alphabet",
               messagename(queryfile).text);
      return -3;
    }
  } else if (comparealphabets(&queryvirtualtree->alpha, &virtualtree->alpha) != 0) {
    return -4;
  }
  if (showverbose != nullptr && showvirtualtree(queryvirtualtree, queryfile, showverbose) != 0) {
    return -5;
  }
  return 0;
}

Sint readqueries(Matchoutputinfo *outinfo, Finalmatchinfo *finalmatchinfo,
                 Uint numofqueryfiles, const char *indexname, bool readdescriptions,
                 bool dnavsprot, Pluginhandle *motifplugin, Plugincontext *motifcontext,
                 const char *symbolmapfile, char *const *queryfiles, bool readoriginal,
                 Virtualtree *virtualtree, Virtualtree *dnavirtualtree,
                 Virtualtree *queryvirtualtree, Uchar *querywasmapped,
                 Showverbose showverbose) {
  if (finalmatchinfo != nullptr) {
    finalmatchinfo->database = &virtualtree->multiseq;
  }
  if (numofqueryfiles == 0) {
    outinfo->query = nullptr;
    if (virtualtree->sixframetable == 0) {
      outinfo->database = &virtualtree->multiseq;
      outinfo->alpha = &virtualtree->alpha;
      return 0;
    }
    if (mapsixframeindex(dnavirtualtree, indexname, readoriginal, showverbose) != 0) {
      return -1;
    }
    outinfo->database = &dnavirtualtree->multiseq;
    outinfo->alpha = &dnavirtualtree->alpha;
    if (finalmatchinfo != nullptr) {
      finalmatchinfo->database = &dnavirtualtree->multiseq;
      finalmatchinfo->translationmode = TRANSLATIONSIXFRAMEINDEX;
    }
    return 0;
  }
  outinfo->database = &virtualtree->multiseq;
  outinfo->alpha = &virtualtree->alpha;
  if (virtualtree->sixframetable != 0) {
    ERRORMSG("six frame match index \"%s\" cannot be used in combination with option -q",
             messagename(indexname).text);
    return -2;
  }
  if (motifplugin != nullptr && motifplugin->libraryhandle != nullptr) {
    if (motifplugin->functions[PLUGINQUERYINPUT](motifcontext) != 0) {
      return -3;
    }
  } else {
    const std::string projectfile = std::string(queryfiles[0]) + "." + PRJSUFFIX;
    if (numofqueryfiles == 1 && fileexists(projectfile.c_str())) {
      if (mapqueryindex(queryfiles[0], dnavsprot, symbolmapfile, readoriginal, virtualtree,
                        queryvirtualtree, showverbose) != 0) {
        return -4;
      }
      *querywasmapped = 1;
    } else {
      if (readqueryfiles(numofqueryfiles, readdescriptions, dnavsprot, symbolmapfile,
                         queryfiles, readoriginal, virtualtree, queryvirtualtree,
                         showverbose) != 0) {
        return -5;
      }
      *querywasmapped = 0;
    }
  }
  outinfo->query = &queryvirtualtree->multiseq;
  if (finalmatchinfo != nullptr) {
    finalmatchinfo->query = &queryvirtualtree->multiseq;
  }
  setquerywidths(&outinfo->fieldwidths, &queryvirtualtree->multiseq);
  return 0;
}

Sint verifysubstring(Querysubstring *querysubstring, const Multiseq *query) {
  if (!querysubstring->defined) {
    return 0;
  }
  if (query->numofsequences != 1) {
    ERRORMSG("substring specification only allowed for query file containing one sequence");
    return -1;
  }
  // An end of 0, or one at or beyond the query, stands for the query's last position; the
  // refusal quotes the window as given.
  const Uint start = querysubstring->start, givenend = querysubstring->end;
  if (query->totallength == 0) {
    ERRORMSG("illegal substring specification (%lu,%lu): the query is empty", start, givenend);
    return -2;
  }
  const Uint lastposition = query->totallength - 1;
  if (givenend == 0 || givenend > lastposition) {
    querysubstring->end = lastposition;
  }
  if (start >= querysubstring->end) {
    if (querysubstring->end == givenend) {
      ERRORMSG("illegal substring specification (%lu,%lu): left boundary must be smaller than "
               "right boundary",
               start, givenend);
    } else {
      ERRORMSG("illegal substring specification (%lu,%lu): left boundary must be smaller than "
               "the query's last position %lu",
               start, givenend, lastposition);
    }
    return -2;
  }
  return 0;
}

namespace {

enum class Descriptionpair { none, malformed, read };

bool isblankchar(char c) { return c == ' ' || c == '\t'; }

// The position pair at the start of a description: '@', blanks allowed, the start, one or more
// blanks, the end, then the end of the description or a blank before further text. Both
// numbers are read in full and must fit. A description that does not begin with '@' and the
// first character of a number holds no pair; one that does but goes on otherwise is malformed.
Descriptionpair readdescriptionpair(std::string_view description, Sint *start, Sint *end) {
  if (description.empty() || description[0] != '@') {
    return Descriptionpair::none;
  }
  size_t pos = 1;
  auto skipblanks = [&]() {
    while (pos < description.size() && isblankchar(description[pos])) {
      pos++;
    }
  };
  auto nextword = [&]() {
    const size_t first = pos;
    while (pos < description.size() && !isblankchar(description[pos])) {
      pos++;
    }
    return std::string(description.substr(first, pos - first));
  };
  skipblanks();
  if (pos == description.size() ||
      !(isdigit((unsigned char)description[pos]) || description[pos] == '+' ||
        description[pos] == '-')) {
    return Descriptionpair::none;
  }
  const std::string startword = nextword();
  skipblanks();
  const std::string endword = nextword();
  return readsint(startword.c_str(), start) && readsint(endword.c_str(), end)
             ? Descriptionpair::read
             : Descriptionpair::malformed;
}

}  // namespace

Sint parsequerypositions(const Multiseq *query, Querypositionpair **pairs,
                         const Multiseq *database) {
  static const char *const cannotparse =
      "cannot parse position pair of the form \"@start end\" for sequence\nwith description";
  static const char *const incorrectpair =
      "incorrect position pair of the form \"@start end\" for sequence\nwith description";
  *pairs = nullptr;
  if (query->descriptions == nullptr || query->sdstab == nullptr) {
    return 0;
  }
  for (Uint seqnum = 0; seqnum < query->numofsequences; seqnum++) {
    const Uint from = query->sdstab[seqnum], to = query->sdstab[seqnum + 1];
    if (to <= from || query->descriptions[to - 1] != '\n') {
      FREESPACE(*pairs);
      ERRORMSG("description of sequence %lu does not end with newline", seqnum);
      return -1;
    }
    const std::string description((const char *)query->descriptions + from, to - 1 - from);
    Sint start, end;
    const Descriptionpair pair = readdescriptionpair(description, &start, &end);
    if (pair != Descriptionpair::read) {
      if (seqnum == 0 && pair == Descriptionpair::none) {
        return 0;
      }
      FREESPACE(*pairs);
      ERRORMSG("%s \"%s\"", cannotparse, messagename(description.c_str()).text);
      return -2;
    }
    if (end < 0) {
      FREESPACE(*pairs);
      ERRORMSG("%s \"%s\": topos must not be negative", incorrectpair,
               messagename(description.c_str()).text);
      return -3;
    }
    if (start < 0) {
      FREESPACE(*pairs);
      ERRORMSG("%s \"%s\": frompos must not be negative", incorrectpair,
               messagename(description.c_str()).text);
      return -3;
    }
    if (end != 0 && start >= end) {
      FREESPACE(*pairs);
      ERRORMSG("%s \"%s\": start must be < end", incorrectpair,
               messagename(description.c_str()).text);
      return -4;
    }
    if (seqnum == 0) {
      if (database->numofsequences != 1) {
        ERRORMSG("position pairs of the form \"@start end\" in the query descriptions require a "
                 "database of one sequence, but it has %lu sequences",
                 database->numofsequences);
        return -5;
      }
      *pairs = ALLOCSPACE(nullptr, Querypositionpair, query->numofsequences);
    }
    Uint endpos = (Uint)end;
    if (endpos == 0) {
      endpos = database->totallength - 1;
    } else if (endpos >= database->totallength) {
      FREESPACE(*pairs);
      ERRORMSG("endposition %lu in substring specification incorrect: must be smaller than %lu",
               endpos, database->totallength);
      return -6;
    }
    // Checked again once an end of 0 stands for the last position, so that no pair describes a
    // substring of wrapped length.
    if ((Uint)start > endpos) {
      FREESPACE(*pairs);
      ERRORMSG("%s \"%s\": start must be < end", incorrectpair,
               messagename(description.c_str()).text);
      return -4;
    }
    (*pairs)[seqnum].start = (Uint)start;
    (*pairs)[seqnum].end = endpos;
  }
  return 0;
}

Sint foreachquerysequence(Virtualtree *queryvirtualtree, Matchoptions *matchoptions,
                          Querypositionpair *pairs, Queryinfo *queryinfo,
                          Finalmatchinfo *finalmatchinfo, Evaluetable *evaluetable,
                          Perquerysequencefunction function) {
  const Multiseq *query = &queryvirtualtree->multiseq;
  Virtualtree onesequence;
  initvirtualtree(&onesequence);
  copyalphabet(&onesequence.alpha, &queryvirtualtree->alpha);
  onesequence.alphafromal1 = queryvirtualtree->alphafromal1;
  for (Uint seqnum = 0; seqnum < query->numofsequences; seqnum++) {
    Uint firstpos, lastpos;
    if (getsequencerange(&firstpos, &lastpos, query, seqnum) != 0) {
      return -1;
    }
    Multiseq *single = &onesequence.multiseq;
    initmultiseq(single);
    single->sequence = query->sequence + firstpos;
    single->originalsequence =
        query->originalsequence == nullptr ? nullptr : query->originalsequence + firstpos;
    single->totallength = lastpos + 1 - firstpos;
    single->numofsequences = 1;
    if (function(&onesequence, seqnum, matchoptions, pairs, queryinfo, finalmatchinfo,
                 evaluetable) != 0) {
      return -1;
    }
  }
  return 0;
}

Sint matchqueryonline(Virtualtree *queryindex, Uint seqnum, Matchoptions *matchoptions,
                      Querypositionpair *pairs, Queryinfo *queryinfo,
                      Finalmatchinfo *finalmatchinfo, Evaluetable *evaluetable) {
  Sint extra = speedupdemand(matchoptions->matchparams.speedup);
  if (extra < 0) {
    return -1;
  }
  Uint demand = (Uint)extra;
  demand |= (demand & ISOTAB) ? (TISTAB | SUFTAB | LCPTAB | STITAB) : (TISTAB | SUFTAB | LCPTAB);
  if (matchoptions->matchparams.transnum != 0) {
    demand |= OISTAB;
  }
  Showverbose showverbose = matchoptions->showverbose;
  if (showverbose != nullptr && pairs != nullptr) {
    char line[256];
    snprintf(line, sizeof line,
             "match query number %lu against database substring in the range [%lu,%lu]", seqnum,
             pairs[seqnum].start, pairs[seqnum].end);
    showverbose(line);
  }
  queryindex->prefixlength = recommendedprefixlength(
      numofcharsvirtualtree(queryindex), queryindex->multiseq.totallength, 16);
  queryindex->llvback = queryindex->llvforward = nullptr;
  if (buildindexinmemory(queryindex, demand, showverbose) != 0) {
    return -2;
  }
  if (showverbose != nullptr && showvirtualtree(queryindex, "(null)", showverbose) != 0) {
    return -3;
  }
  if (matchoptions->querysubstring.defined) {
    ERRORMSG("substring of query already specified");
    return -4;
  }
  if (pairs != nullptr) {
    matchoptions->querysubstring.defined = 1;
    matchoptions->querysubstring.start = pairs[seqnum].start;
    matchoptions->querysubstring.end = pairs[seqnum].end;
  }
  // The seeds of palindromic matches are extended as in the indexed run, on the reverse
  // complement of the query sequence.
  Multiseq *query = &queryindex->multiseq;
  if ((matchoptions->outinfo.showstring & SHOWPALINDROMIC) &&
      matchoptions->matchparams.distancekind != DISTANCENONE) {
    query->rcsequence = reversecomplementmultiseq(query);
    if (query->rcsequence == nullptr) {
      return -7;
    }
  }
  Sint rval = runquerymatching(matchoptions, queryindex, seqnum, queryinfo, finalmatchinfo,
                               true, evaluetable);
  FREESPACE(query->rcsequence);
  matchoptions->querysubstring.defined = 0;
  if (freevirtualtables(queryindex) != 0) {
    return -5;
  }
  return rval == 0 ? 0 : -6;
}

// Bounds of an error count given as a plain number (-h k or -e k; the forms kp and kb are
// bounded by 100 percent). k must be smaller than the minimal length (divided by 3 for a
// six-frame index), since otherwise any two strings of that length would match (and no seed of
// the derived length would be left); and k must be smaller than the total length of the index,
// since no match can be longer. Complete matching is not bounded here: it refuses each query
// not longer than k itself. 0, or -1 with a message naming the option.
static Sint checkdistancebounds(const Matchoptions *matchoptions,
                                const Virtualtree *virtualtree) {
  const Matchparams *mp = &matchoptions->matchparams;
  // Complete matching bounds the count by the length of each query itself: both routes refuse a
  // query not longer than the count.
  if (mp->distancekind == DISTANCENONE || mp->distanceargkind != QUALIFIEDPLAIN ||
      (matchoptions->searchkind & SEARCHCOMPLETE)) {
    return 0;
  }
  struct Bound {
    Uint value;
    const char *what;
  };
  std::vector<Bound> bounds;
  // With as many errors as the minimal length any two strings of that length would match,
  // whatever the seed length.
  bounds.push_back({mp->minimallength,
                    virtualtree->sixframetable != 0
                        ? "the minimal length of option -l divided by 3 for a six frame index"
                        : "the minimal length of option -l"});
  bounds.push_back({virtualtree->multiseq.totallength, "the total length of the index"});
  for (const Bound &bound : bounds) {
    if (mp->distancevalue >= bound.value) {
      ERRORMSG("argument %lu of option %s must be smaller than %lu, %s", mp->distancevalue,
               distanceoptionname(mp->distancekind), bound.value, bound.what);
      return -1;
    }
  }
  return 0;
}

namespace {

// The bounds of checkcompletequeries for each query sequence.
struct Completequerybounds {
  const Matchparams *matchparams;
  Uint prefixlength;  // of the exact indexed search; 0 where no bucket is read
};

int checkcompletequery(void *info, Uint, const Uchar *, Uint m) {
  const Completequerybounds *bounds = static_cast<const Completequerybounds *>(info);
  const Matchparams *mp = bounds->matchparams;
  if (m == 0) {
    return 0;  // an empty query is not searched
  }
  // Exact matching starts in a bucket; an approximate search of a short query does not, also
  // when its count comes out as 0.
  if (mp->distancekind == DISTANCENONE) {
    if (m < bounds->prefixlength) {
      ERRORMSG("patternlength=%lu must be >= %lu=prefixlen", m, bounds->prefixlength);
      return -1;
    }
    return 0;
  }
  return completethreshold(mp, m) == 0 ? 0 : -1;
}

}  // namespace

// The query lengths that the complete search refuses (unless a motif plug-in searches), checked
// before the first match rather than at the query: with -h or -e, on both routes, a query not
// longer than its error count (a percentage taken of the query's length), within which every
// position would be an occurrence; in exact matching without -online and without a pfxscan
// plug-in, a query shorter than the prefix length of the index. The count of best mode depends
// on the occurrences and is left to the search. queries: the query sequences searched. 0, or -1
// with the search's message for the first such query.
static Sint checkcompletequeries(const Matchoptions *matchoptions,
                                const Virtualtree *virtualtree, const Multiseq *queries) {
  const Matchparams *mp = &matchoptions->matchparams;
  if (!(matchoptions->searchkind & SEARCHCOMPLETE) ||
      matchoptions->motifplugin.libraryhandle != nullptr ||
      (mp->distancekind != DISTANCENONE && mp->distanceargkind == QUALIFIEDBEST)) {
    return 0;
  }
  const bool bucketsearch = !(matchoptions->searchkind & SEARCHONLINE) &&
                            matchoptions->pfxscanplugin.libraryhandle == nullptr;
  Completequerybounds bounds{mp, bucketsearch ? virtualtree->prefixlength : 0};
  return overallsequences(false, queries, &bounds, checkcompletequery) == 0 ? 0 : -1;
}

Uint seedlength(const Matchparams *matchparams) {
  if (matchparams->xdrop != 0) {
    return matchparams->searchlength == 0 ? 30 : matchparams->searchlength;
  }
  const Uint derived = matchparams->minimallength / (matchparams->distancevalue + 1);
  return derived > matchparams->searchlength ? derived : matchparams->searchlength;
}

Sint checkmatchlengthparams(Uint numofqueryfiles, Matchparams *matchparams,
                            Showverbose showverbose) {
  matchparams->searchlength = seedlength(matchparams);
  if (matchparams->xdrop != 0) {
    return 0;
  }
  if (matchparams->distancekind != DISTANCENONE && showverbose != nullptr) {
    char line[256];
    snprintf(line, sizeof line,
             "search with minimal length %lu, maximal distance %lu,  and seed length %lu",
             matchparams->minimallength, matchparams->distancevalue, matchparams->searchlength);
    showverbose(line);
  }
  if (numofqueryfiles > 0 && matchparams->gapbounds.lowerset) {
    ERRORMSG("specification of gapwidth in option -l cannot be combined with option -q");
    return -1;
  }
  return 0;
}

Sint initprocmatch(Matchoptions *mo, Finalmatchinfo *finalmatchinfo, Virtualtree *virtualtree,
                   Virtualtree *queryvirtualtree, Virtualtree *sixframeofqueryvirtualtree,
                   Virtualtree *dnavirtualtree, Virtualtree **queryvirtualtreeinuse,
                   Uchar *querywasmapped, bool postprocessing) {
  Matchparams *mp = &mo->matchparams;
  Matchoutputinfo *oi = &mo->outinfo;
  *queryvirtualtreeinuse = nullptr;
  *querywasmapped = 0;
  // The verbose lines of the preparation are held until every refusal that the index and the
  // queries decide has been made: a run refused here writes none of them.
  Verboseholder held(mo->showverbose);
  const Showverbose verbose = held.printer();
  Sint demandflags = demandofoptions(mo);
  if (demandflags < 0) {
    return -1;
  }
  Uint demand = (Uint)demandflags;
  if (plugindemand(&mo->motifplugin, &mo->motifcontext, &mo->motifcontext.demandadd,
                   &mo->motifcontext.demandremove, &demand) != 0 ||
      plugindemand(&mo->pfxscanplugin, &mo->pfxscancontext, &mo->pfxscancontext.demandadd,
                   &mo->pfxscancontext.demandremove, &demand) != 0) {
    return -1;
  }
  if (mapvirtualtree(virtualtree, mo->indexname, demand) != 0) {
    return -1;
  }
  // A comparison of the index with itself reads its suffix and lcp tables whole, so they are
  // checked whole before it starts; a query search bounds each value where it takes it.
  if (mo->numofqueryfiles == 0 &&
      checkvirtualtables(virtualtree, virtualtree->mappedbits & (SUFTAB | LCPTAB)) != 0) {
    return -1;
  }
  setfieldwidths(&oi->fieldwidths, &virtualtree->multiseq);
  if (!isdnaalphabet(&virtualtree->alpha)) {
    if (oi->showstring & SHOWPALINDROMIC) {
      ERRORMSG("option -p only possible for DNA alphabet: use option -dna for tolvexbuild");
      return -1;
    }
    if (oi->showmode & SHOWMODEABBREVIUB) {
      ERRORMSG("flag \"abbreviub\" for option -s only possible for DNA alphabet");
      return -1;
    }
  }
  if (mo->maskinfo.set &&
      (mo->maskinfo.maskchar == MASKTOUPPER || mo->maskinfo.maskchar == MASKTOLOWER)) {
    for (Uint code = 0; code < virtualtree->alpha.mapsize; code++) {
      const Uchar c = characterofcode(&virtualtree->alpha, code);
      if (!isupper(c) && !islower(c) && c != '*') {
        ERRORMSG("cannot map character %c of the alphabet to lower/upper case: argument "
                 "tolower/topupper of option -dbmaskmatch or -qmaskmatch requires that all "
                 "alphabet characters are letters",
                 c);
        return -1;
      }
    }
  }
  if (verbose != nullptr && showvirtualtree(virtualtree, mo->indexname, verbose) != 0) {
    return -1;
  }
  if (mo->motifplugin.libraryhandle != nullptr) {
    initmotifcontext(&mo->motifcontext, mo, virtualtree);
  }
  if (mo->pfxscanplugin.libraryhandle != nullptr &&
      initpfxscancontext(&mo->pfxscancontext, mo, virtualtree) != 0) {
    return -2;
  }
  finalmatchinfo->translationmode = TRANSLATIONNONE;
  const bool dnavsprot = mp->transnum != 0;
  const bool readdescriptions =
      oi->showdesc.defined ||
      ((mo->searchkind & SEARCHONLINE) && !(mo->searchkind & SEARCHCOMPLETE));
  const bool readoriginal = queryneedsoriginal(&mo->maskinfo, mo->dbclusterprefix,
                                               mo->nonredundantfile, oi->showmode) ||
                            dnavsprot;
  if (readqueries(oi, finalmatchinfo, mo->numofqueryfiles, mo->indexname, readdescriptions,
                  dnavsprot, &mo->motifplugin, &mo->motifcontext, mp->dnavsprotsmap,
                  mo->queryfiles, readoriginal, virtualtree, dnavirtualtree, queryvirtualtree,
                  querywasmapped, verbose) != 0) {
    return -3;
  }
  if (mo->numofqueryfiles > 0) {
    if (dnavsprot) {
      if (verbose != nullptr) {
        std::string line = std::string(mo->indexname) + ".ois read";
        verbose(line.c_str());
        char buffer[1024];
        snprintf(buffer, sizeof buffer,
                 "generating six frame translation of DNA query sequence of length %lu; use "
                 "symbolmap \"%s\" and translation scheme \"%s\"",
                 queryvirtualtree->multiseq.totallength,
                 mp->dnavsprotsmap == nullptr ? "dna" : mp->dnavsprotsmap,
                 transnumname(mp->transnum));
        verbose(buffer);
      }
      if (makesixframemultiseq(mp->transnum, readdescriptions,
                               &sixframeofqueryvirtualtree->multiseq,
                               &queryvirtualtree->multiseq, &virtualtree->alpha) != 0) {
        return -6;
      }
      copyalphabet(&sixframeofqueryvirtualtree->alpha, &virtualtree->alpha);
      finalmatchinfo->sixframequery = &sixframeofqueryvirtualtree->multiseq;
      finalmatchinfo->translationmode = TRANSLATIONQUERY;
      *queryvirtualtreeinuse = sixframeofqueryvirtualtree;
    } else {
      *queryvirtualtreeinuse = queryvirtualtree;
    }
    if (verifysubstring(&mo->querysubstring, &queryvirtualtree->multiseq) != 0) {
      return -7;
    }
    if (checkcompletequeries(mo, virtualtree, &(*queryvirtualtreeinuse)->multiseq) != 0) {
      return -10;
    }
  } else if (virtualtree->sixframetable != 0) {
    constexpr Uint minimalsixframelength = 3;
    if (mp->minimallength < minimalsixframelength) {
      ERRORMSG("for six frame index parameter to option -l must be at least %lu since it refers "
               "to DNA sequence",
               minimalsixframelength);
      return -4;
    }
    mp->transnum = virtualtree->sixframetable;
    mp->minimallength /= 3;
    if (checkframemultiple(oi->showmode & SHOWMODEWIDTHMASK) != 0) {
      return -5;
    }
  }
  if (checkdistancebounds(mo, virtualtree) != 0) {
    return -8;
  }
  // A self comparison of an index with query sequences pairs an instance in the database part
  // with one in the query part: no gap lies between them, as none lies between a database
  // instance and one in a query file of option -q.
  if (mo->numofqueryfiles == 0 && mp->gapbounds.lowerset &&
      virtualtree->multiseq.numofqueryfiles > 0) {
    ERRORMSG("specification of gapwidth in option -l cannot be combined with query files in "
             "the index");
    return -9;
  }
  if (checkrundriver(mo, virtualtree, *queryvirtualtreeinuse, finalmatchinfo,
                     postprocessing) != 0) {
    return -11;
  }
  held.passon();
  return 0;
}
