// Opening an index by name: the project file, the alphabet and every demanded table, each mapped
// and checked against the size the project file implies; and the release of an opened index.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "buildindex.h"
#include "tablechecks.h"
#include "virtualtree.h"

namespace {

// Bytes of all tables mapped by one opening (descriptions excepted), for TOLVEXSHOWTIMESPACE.
struct Mapcontext {
  const char *indexname;
  Uint mappedbytes;
};

// entries * width, or -1 with a message when the product does not fit 64 bits (a project file
// with such numbers describes no index that can exist).
Sint expectedsize(Uint *size, const char *indexname, const char *suffix, Uint entries,
                  Uint width) {
  if (__builtin_mul_overflow(entries, width, size)) {
    ERRORMSG("%s.%s cannot hold %lu entries of %lu bytes", messagename(indexname).text, suffix,
             entries, width);
    return -1;
  }
  return 0;
}

// Maps "%s.%s" (read-only, or copy-on-write when writable) and checks that it holds exactly
// expected bytes; a file of another size is unmapped again. Returns the address, or nullptr
// with a message.
void *maptable(Mapcontext *context, const char *suffix, bool writable, Uint expected,
               bool countbytes) {
  std::string path = std::string(context->indexname) + "." + suffix;
  Uint size = 0;
  void *address = CREATEMEMORYMAP(path.c_str(), writable, &size);
  if (address == nullptr) {
    return nullptr;
  }
  if (size != expected) {
    (void)DELETEMEMORYMAP(address);
    ERRORMSG("%lu bytes read from %s, but %lu expected", size, messagename(path.c_str()).text,
             expected);
    return nullptr;
  }
  if (countbytes) {
    context->mappedbytes += size;
  }
  return address;
}

// Maps the table of the given suffix with entries * width bytes into *table.
template <typename T>
Sint maptableof(Mapcontext *context, T **table, const char *suffix, Uint entries, Uint width) {
  Uint expected;
  if (expectedsize(&expected, context->indexname, suffix, entries, width) != 0) {
    return -1;
  }
  void *address = maptable(context, suffix, false, expected, true);
  if (address == nullptr) {
    return -1;
  }
  *table = static_cast<T *>(address);
  return 0;
}

// Maps the table of the given suffix into *table when bit is in demand, and marks it mapped.
// 0 (also when the table is not demanded), or -1.
template <typename T>
Sint mapifdemanded(Mapcontext *context, Virtualtree *virtualtree, Uint demand, Uint bit,
                   T **table, const char *suffix, Uint entries, Uint width) {
  if (!(demand & bit)) {
    return 0;
  }
  if (maptableof(context, table, suffix, entries, width) != 0) {
    return -1;
  }
  virtualtree->mappedbits |= bit;
  return 0;
}

// Without large lcp values the llv file is empty (the builders write it so) or absent: one that
// holds records contradicts the project file. It is not mapped (an empty file cannot be).
Sint checknolargelcpvalues(const Mapcontext *context) {
  std::string path = std::string(context->indexname) + "." + LLVSUFFIX;
  struct stat status;
  if (stat(path.c_str(), &status) == 0 && status.st_size != 0) {
    ERRORMSG("%lu bytes read from %s, but 0 expected", (Uint)status.st_size,
             messagename(path.c_str()).text);
    return -1;
  }
  return 0;
}

// The tables that belong to the Multiseq: tis, ois, ssp, des with sds (demand bits 0 to 3).
Sint mapmultiseqtables(Mapcontext *context, Virtualtree *virtualtree, Uint demand) {
  Multiseq *multiseq = &virtualtree->multiseq;
  Uint n = multiseq->totallength;
  Uint k = multiseq->numofsequences;

  // The file lines of the project file confirm totallength; a six-frame index has none, so a
  // demand without a table of n entries (as that of the sequence lengths) would take any
  // totallength: the size of tis is checked then all the same.
  if (multiseq->numoffiles == 0 && !(demand & (TISTAB | OISTAB))) {
    void *tis = maptable(context, "tis", false, n, false);
    if (tis == nullptr || DELETEMEMORYMAP(tis) != 0) {
      return -1;
    }
  }
  if (mapifdemanded(context, virtualtree, demand,
                    TISTAB, &multiseq->sequence, "tis", n, 1) != 0) {
    return -1;
  }
  if (mapifdemanded(context, virtualtree, demand,
                    OISTAB, &multiseq->originalsequence, "ois", n, 1) != 0) {
    return -1;
  }
  if (demand & (TISTAB | SSPTAB)) {
    if (k > 1) {
      if (maptableof(context, &multiseq->separatorpos, "ssp", k - 1, sizeof(Uint)) != 0) {
        return -1;
      }
      multiseq->allocatedseparatorpos = k - 1;
      multiseq->nextfreeseparatorpos = k - 1;
      if (checkseparatorpositions(context->indexname, multiseq) != 0) {
        return -1;
      }
    }
    virtualtree->mappedbits |= (demand & SSPTAB);
  }
  if (demand & DESTAB) {
    Uint expected;
    if (expectedsize(&expected, context->indexname, SDSSUFFIX, k + 1, sizeof(Uint)) != 0) {
      return -1;
    }
    void *sds = maptable(context, SDSSUFFIX, true, expected, true);
    if (sds == nullptr) {
      return -1;
    }
    multiseq->sdstab = static_cast<Uint *>(sds);
    multiseq->allocatedsdstab = k + 1;
    if (checkdescriptionoffsets(context->indexname, multiseq) != 0) {
      return -1;
    }
    // The description table holds exactly the bytes up to the last offset.
    void *des = maptable(context, "des", true, multiseq->sdstab[k], false);
    if (des == nullptr) {
      return -1;
    }
    multiseq->descriptions = static_cast<Uchar *>(des);
    multiseq->allocateddescriptions = multiseq->sdstab[k];
    multiseq->descriptionlength = multiseq->sdstab[k];
    virtualtree->mappedbits |= DESTAB;
  }
  return 0;
}

// The tables of the suffix array and its derivations, in the order of the demand bits.
Sint mapfurthertables(Mapcontext *context, Virtualtree *virtualtree, Uint demand) {
  Uint n = virtualtree->multiseq.totallength;
  Uint nplus1 = n + 1;  // n is below 2^64-1: it was checked against the text's size

  if (mapifdemanded(context, virtualtree, demand,
                    BWTTAB, &virtualtree->bwttab, "bwt", nplus1, 1) != 0) {
    return -1;
  }
  if (mapifdemanded(context, virtualtree, demand,
                    SUFTAB, &virtualtree->suftab, "suf", nplus1, sizeof(Uint)) != 0) {
    return -1;
  }
  if (demand & LCPTAB) {
    if (maptableof(context, &virtualtree->lcptab, "lcp", nplus1, 1) != 0) {
      return -1;
    }
    virtualtree->mappedbits |= LCPTAB;
    if (virtualtree->largelcpvalues > 0) {
      if (maptableof(context, &virtualtree->llvtab, LLVSUFFIX, virtualtree->largelcpvalues,
                     sizeof(Largelcpvalue)) != 0) {
        return -1;
      }
    } else if (checknolargelcpvalues(context) != 0) {
      return -1;
    }
    virtualtree->llvback = nullptr;
    virtualtree->llvforward = nullptr;
    // The records are checked against the text length here, without reading the lcp table
    // (one read per record would touch all of it on a repetitive genome), and against their
    // two suffixes where a search uses them.
    if (checklargelcprecords(context->indexname, virtualtree->llvtab,
                             virtualtree->largelcpvalues, n) != 0) {
      return -1;
    }
  }
  if (demand & BCKTAB) {
    if (virtualtree->prefixlength == 0) {
      // An alphabet whose symbols are all wildcards cannot have buckets (see the builder).
      if (numofcharsvirtualtree(virtualtree) == 0 && virtualtree->alpha.mapsize > 0) {
        ERRORMSG("cannot open file %s.bck: the index has no bucket table, as its alphabet "
                 "has no class besides the wildcards",
                 messagename(context->indexname).text);
      } else {
        ERRORMSG("cannot open file %s.bck: use option -pl when constructing the index",
                 messagename(context->indexname).text);
      }
      return -21;
    }
    if (maptableof(context, &virtualtree->bcktab, "bck", virtualtree->numofbuckets,
                   sizeof(Bucketboundaries)) != 0) {
      return -1;
    }
    virtualtree->mappedbits |= BCKTAB;
  }
  if (mapifdemanded(context, virtualtree, demand,
                    STI1TAB, &virtualtree->sti1tab, "sti1", nplus1, 1) != 0) {
    return -1;
  }
  if (mapifdemanded(context, virtualtree, demand,
                    SKPTAB, &virtualtree->skptab, "skp", nplus1, sizeof(Uint)) != 0) {
    return -18;
  }
  if (mapifdemanded(context, virtualtree, demand,
                    CLDTAB, &virtualtree->cldtab, "cld", nplus1, 3) != 0) {
    return -1;
  }
  if (mapifdemanded(context, virtualtree, demand,
                    CLD1TAB, &virtualtree->cld1tab, "cld1", nplus1, 1) != 0) {
    return -1;
  }
  if (mapifdemanded(context, virtualtree, demand,
                    ISOTAB, &virtualtree->isotab, "iso", n, 1) != 0) {
    return -1;
  }
  if (mapifdemanded(context, virtualtree, demand,
                    STITAB, &virtualtree->stitab, "sti", nplus1, sizeof(Uint)) != 0) {
    return -1;
  }
  if ((demand & CFRTAB) && (demand & CRFTAB)) {
    ERRORMSG("cannot map cfrtab and crftab at the same time");
    return -32;
  }
  if (demand & (CFRTAB | CRFTAB)) {
    Uint bit = demand & (CFRTAB | CRFTAB);
    const char *suffix = (bit == CFRTAB) ? "cfr" : "crf";
    if (maptableof(context, &virtualtree->cfrcrftab, suffix, n, sizeof(Uint)) != 0) {
      return -1;
    }
    virtualtree->mappedbits |= bit;
  }
  if (demand & LSFTAB) {
    Uint expected;
    if (expectedsize(&expected, context->indexname, "lsf", n, 2) != 0 ||
        __builtin_add_overflow(expected, 1, &expected)) {
      ERRORMSG("%s.lsf cannot hold 2*%lu+1 bytes", messagename(context->indexname).text, n);
      return -1;
    }
    void *address = maptable(context, "lsf", false, expected, true);
    if (address == nullptr) {
      return -1;
    }
    virtualtree->lsftab = static_cast<Uchar *>(address);
    virtualtree->mappedbits |= LSFTAB;
  }
  return 0;
}

// The numbers of the project file that every table size rests on must describe a possible
// index whichever tables a program maps: at least one sequence and one position, room for the
// separators between the sequences (a sequence may be empty), files that end where the text
// ends, and counts and positions inside the text. A contradiction is refused here, so that no
// program computes a length or an address from it.
Sint checkprojectnumbers(const char *indexname, const Virtualtree *virtualtree) {
  const Multiseq *multiseq = &virtualtree->multiseq;
  const Uint n = multiseq->totallength;
  if (multiseq->numofsequences == 0) {
    ERRORMSG("%s.prj: numofsequences must be at least 1", messagename(indexname).text);
    return -2;
  }
  // n + 1 suffixes are indexed, so n is below 2^64-1; k-1 separators lie inside the text.
  if (n == 0 || n == UINT64_MAX || n < multiseq->numofsequences - 1) {
    ERRORMSG("%s.prj: totallength=%lu cannot hold numofsequences=%lu",
             messagename(indexname).text, n, multiseq->numofsequences);
    return -2;
  }
  if (multiseq->numoffiles > 0 && multiseq->fileseparator[multiseq->numoffiles - 1] != n) {
    ERRORMSG("%s.prj: the file lines count %lu symbols with separators, but totallength=%lu",
             messagename(indexname).text, multiseq->fileseparator[multiseq->numoffiles - 1], n);
    return -2;
  }
  struct Bound {
    const char *key;
    Uint value;
    const char *boundkey;
    Uint bound;
  };
  const Bound bounds[] = {
      {PRJSPECIALCHARACTERS, multiseq->specialcharacters, PRJTOTALLENGTH, n},
      {PRJSPECIALRANGES, multiseq->specialranges, PRJSPECIALCHARACTERS,
       multiseq->specialcharacters},
      {PRJLENGTHOFSPECIALPREFIX, multiseq->lengthofspecialprefix, PRJSPECIALCHARACTERS,
       multiseq->specialcharacters},
      {PRJLENGTHOFSPECIALSUFFIX, multiseq->lengthofspecialsuffix, PRJSPECIALCHARACTERS,
       multiseq->specialcharacters},
      {PRJLARGELCPVALUES, virtualtree->largelcpvalues, PRJTOTALLENGTH, n},
      {PRJMAXBRANCHDEPTH, virtualtree->maxbranchdepth, PRJTOTALLENGTH, n},
      {PRJLONGEST, virtualtree->longest.uint, PRJTOTALLENGTH, n},
  };
  for (const Bound &b : bounds) {
    if (b.value > b.bound) {
      ERRORMSG("%s.prj: %s=%lu exceeds %s=%lu", messagename(indexname).text, b.key, b.value,
               b.boundkey, b.bound);
      return -2;
    }
  }
  return 0;
}

}  // namespace

Uint numofcharsvirtualtree(const Virtualtree *virtualtree) {
  Uint mapsize = virtualtree->alpha.mapsize;
  return (virtualtree->alphafromal1 && mapsize > 0) ? mapsize - 1 : mapsize;
}

void initvirtualtree(Virtualtree *virtualtree) {
  virtualtree->bwttab = nullptr;
  virtualtree->suftab = nullptr;
  virtualtree->skptab = nullptr;
  virtualtree->bcktab = nullptr;
  virtualtree->stitab = nullptr;
  virtualtree->cfrcrftab = nullptr;
  virtualtree->sti1tab = nullptr;
  virtualtree->lcptab = nullptr;
  virtualtree->isotab = nullptr;
  virtualtree->cld1tab = nullptr;
  virtualtree->lsftab = nullptr;
  virtualtree->cldtab = nullptr;
  virtualtree->longest.uint = 0;
  virtualtree->longest.defined = 0;
  virtualtree->alpha.mapsize = 0;
  virtualtree->alpha.domainsize = 0;
  initmultiseq(&virtualtree->multiseq);
  initfiletable(&virtualtree->multiseq);
  virtualtree->multiseq.originalsequence = nullptr;
  virtualtree->llvtab = nullptr;
  virtualtree->llvallocated = 0;
  virtualtree->largelcpvalues = 0;
  virtualtree->llvback = nullptr;
  virtualtree->llvforward = nullptr;
  virtualtree->alphafromal1 = 0;
  virtualtree->revcomplindex = 0;
  virtualtree->sixframetable = 0;
  virtualtree->numofbuckets = 0;
  virtualtree->maxbranchdepth = 0;
  virtualtree->mappedbits = 0;
  virtualtree->constructedbits = 0;
  virtualtree->prefixlength = 0;
  virtualtree->indexname[0] = '\0';
}

Sint mapvirtualtree(Virtualtree *virtualtree, const char *indexname, Uint demand) {
  initvirtualtree(virtualtree);
  if (strlen(indexname) >= TOLVEXPATHMAX) {
    ERRORMSG("indexname \"%s\" too long", messagename(indexname).text);
    return -1;
  }
  strcpy(virtualtree->indexname, indexname);
  if (parseprojectfile(&virtualtree->multiseq, &virtualtree->longest,
                       &virtualtree->prefixlength, &virtualtree->llvtab,
                       &virtualtree->largelcpvalues, &virtualtree->maxbranchdepth,
                       &virtualtree->revcomplindex, &virtualtree->sixframetable,
                       indexname) != 0) {
    return -2;
  }
  if (checkprojectnumbers(indexname, virtualtree) != 0) {
    return -2;
  }
  if (readindexalphabet(&virtualtree->alphafromal1, &virtualtree->alpha, indexname) != 0) {
    return -3;
  }
  Uint numofchars = numofcharsvirtualtree(virtualtree);
  if (virtualtree->prefixlength > 0) {
    // An alphabet without regular symbol has the maximal prefix length 0 (checked below).
    if (virtualtree->alpha.mapsize == 0) {
      // Buckets are codes over the alphabet: an index with buckets has an alphabet file.
      ERRORMSG("index \"%s\" has prefix length %lu but no alphabet file (%s or %s)",
               messagename(indexname).text, virtualtree->prefixlength, AL1SUFFIX, AL2SUFFIX);
      return -3;
    }
    if (checkprefixlength(maximalprefixlength(numofchars, virtualtree->multiseq.totallength),
                          virtualtree->prefixlength) != 0) {
      return -2;
    }
  }
  if (integerpower(&virtualtree->numofbuckets, numofchars, virtualtree->prefixlength) != 0) {
    return -2;
  }

  Mapcontext context{indexname, 0};
  if (mapmultiseqtables(&context, virtualtree, demand) != 0) {
    return -4;
  }
  Sint retcode = mapfurthertables(&context, virtualtree, demand);
  if (retcode != 0) {
    return retcode;
  }
  int showtimespace = checkonoff("TOLVEXSHOWTIMESPACE");
  if (showtimespace < 0) {
    return -33;
  }
  if (showtimespace == 1) {
    printf("# mapped index of size %.2f\n", (double)context.mappedbytes / 1048575.0);
  }
  return 0;
}

Sint freevirtualtables(Virtualtree *virtualtree) {
  struct Tableslot {
    Uint bit;
    void **table;
  };
  const Tableslot slots[] = {
      {BWTTAB, (void **)&virtualtree->bwttab},   {SUFTAB, (void **)&virtualtree->suftab},
      {LCPTAB, (void **)&virtualtree->lcptab},   {SKPTAB, (void **)&virtualtree->skptab},
      {BCKTAB, (void **)&virtualtree->bcktab},   {ISOTAB, (void **)&virtualtree->isotab},
      {STITAB, (void **)&virtualtree->stitab},   {STI1TAB, (void **)&virtualtree->sti1tab},
      {CLDTAB, (void **)&virtualtree->cldtab},   {CLD1TAB, (void **)&virtualtree->cld1tab},
      {CFRTAB, (void **)&virtualtree->cfrcrftab}, {CRFTAB, (void **)&virtualtree->cfrcrftab},
      {LSFTAB, (void **)&virtualtree->lsftab},
  };
  for (const Tableslot &slot : slots) {
    if (slot.bit == LCPTAB && virtualtree->llvtab != nullptr) {
      // The large lcp values follow the lcp table: mapped with it, or built with it.
      if (virtualtree->mappedbits & LCPTAB) {
        if (DELETEMEMORYMAP(virtualtree->llvtab) != 0) {
          return -1;
        }
        virtualtree->llvtab = nullptr;
      } else {
        FREESPACE(virtualtree->llvtab);
      }
      virtualtree->llvback = nullptr;
      virtualtree->llvforward = nullptr;
    }
    if (virtualtree->mappedbits & slot.bit) {
      if (DELETEMEMORYMAP(*slot.table) != 0) {
        return -1;
      }
      *slot.table = nullptr;
      virtualtree->mappedbits &= ~slot.bit;
    } else if ((virtualtree->constructedbits & slot.bit) && *slot.table != nullptr) {
      FREESPACE(*slot.table);
      virtualtree->constructedbits &= ~slot.bit;
    }
  }
  virtualtree->mappedbits = 0;
  virtualtree->constructedbits = 0;
  return 0;
}

Sint freevirtualtree(Virtualtree *virtualtree) {
  if (freevirtualtables(virtualtree) != 0) {
    return -1;
  }
  freemultiseq(&virtualtree->multiseq);
  initmultiseq(&virtualtree->multiseq);
  initfiletable(&virtualtree->multiseq);
  virtualtree->multiseq.originalsequence = nullptr;
  return 0;
}

Sint checkindexsuffix(const char *indexname, const char *suffix) {
  size_t namelength = strlen(indexname);
  size_t suffixlength = strlen(suffix);
  if (namelength <= suffixlength ||
      strcmp(indexname + namelength - suffixlength, suffix) != 0) {
    ERRORMSG("indexname \"%s\" does not have suffix \"%s\"", messagename(indexname).text,
             messagename(suffix).text);
    return -1;
  }
  return 0;
}

Uchar *mapoistab(const char *indexname) {
  std::string path = std::string(indexname) + ".ois";
  Uint size;
  return static_cast<Uchar *>(CREATEMEMORYMAP(path.c_str(), false, &size));
}

Sint pumpthroughcache(const Virtualtree *virtualtree, Uint demand) {
  if ((demand & ALLTABLESDEMAND) == 0) {
    ERRORMSG("pumpthroughcache requires to specify at least one table");
    return -1;
  }
  Uint n = virtualtree->multiseq.totallength;
  volatile Uint sum = 0;
  for (Uint i = 0; i <= n; i++) {
    if (demand & BWTTAB) sum = sum + virtualtree->bwttab[i];
    if (demand & LCPTAB) sum = sum + virtualtree->lcptab[i];
    if (demand & SUFTAB) sum = sum + virtualtree->suftab[i];
    if (demand & SKPTAB) sum = sum + virtualtree->skptab[i];
    if (demand & STITAB) sum = sum + virtualtree->stitab[i];
    if (demand & STI1TAB) sum = sum + virtualtree->sti1tab[i];
    if (demand & CLDTAB) sum = sum + virtualtree->cldtab[3 * i];
  }
  return 0;
}

void advisevirtualtables(const Virtualtree *virtualtree, Uint demand, Mapaccess access) {
  struct Advisedtable {
    Uint bit;
    const void *table;
  };
  const Advisedtable tables[] = {
      {BWTTAB, virtualtree->bwttab},  {SUFTAB, virtualtree->suftab},
      {LCPTAB, virtualtree->lcptab},  {LCPTAB, virtualtree->llvtab},
      {SKPTAB, virtualtree->skptab},  {STI1TAB, virtualtree->sti1tab},
      {BCKTAB, virtualtree->bcktab},  {TISTAB, virtualtree->multiseq.sequence},
      {OISTAB, virtualtree->multiseq.originalsequence},
  };
  for (const Advisedtable &t : tables) {
    if ((demand & t.bit) && (virtualtree->mappedbits & t.bit) && t.table != nullptr) {
      (void)advisememorymap(t.table, access);
    }
  }
}

Sint mapallvirtualtables(Virtualtree *virtualtree, const char *indexname) {
  Uint demand = 0;
  for (Uint t = 0; t < NUMOFINDEXTABLES; t++) {
    if (indextableexists(indexname, indextablesuffixes[t])) {
      printf("# found table %s.%s\n", indexname, indextablesuffixes[t]);
      demand |= ((Uint)1 << t);
    }
  }
  // cfr and crf share one slot: when both exist, cfr is taken.
  if ((demand & CFRTAB) && (demand & CRFTAB)) {
    demand &= ~CRFTAB;
  }
  for (Uint t = 0; t < NUMOFINDEXTABLES; t++) {
    if (demand & ((Uint)1 << t)) {
      printf("# demand includes %stab\n", indextablesuffixes[t]);
    }
  }
  if (mapvirtualtree(virtualtree, indexname, demand) != 0) {
    return -1;
  }
  Uint pumpdemand = demand & (BWTTAB | LCPTAB | SUFTAB | SKPTAB | STITAB | STI1TAB | CLDTAB);
  if (pumpdemand != 0 && pumpthroughcache(virtualtree, pumpdemand) != 0) {
    return -3;
  }
  return 0;
}
