// The alignment shown below a match line (or as edit operations inside its XML element): the
// edit operations of an exact, hamming, edit-distance or X-drop match and the writer of the XML
// form.
#include <cstdlib>
#include <vector>

#include "alignmentdisplay.h"
#include "editoperation.h"
#include "extension.h"
#include "matchlines.h"
#include "multiseq.h"
#include "seqinput.h"
#include "translation.h"
#include "xmloutput.h"

namespace {

// Replaces an instance by its reverse complement in buffers of its own. 0, or -1 with the
// message of a code that has no complement.
Sint reversecomplementinstance(Instance *inst) {
  Uchar *codes = ALLOCSPACE(nullptr, Uchar, inst->length + 1);
  if (reversecomplementcodes(codes, inst->length, inst->codes) != 0) {
    FREESPACE(codes);
    return -1;
  }
  Uchar *characters = nullptr;
  if (inst->characters != nullptr) {
    characters = ALLOCSPACE(nullptr, Uchar, inst->length + 1);
    reversecomplementchars(characters, inst->length, inst->characters);
  }
  freeinstance(inst);
  inst->codes = inst->ownedcodes = codes;
  inst->characters = inst->ownedcharacters = characters;
  return 0;
}

// The edit operations of a match into space->eops: the X-drop alignment for an edit match with
// an X-drop value, otherwise from the distance. 0, or -2 with a message when the instances
// cannot be the instances of such a match: the instances of an exact or hamming match must have
// equal lengths, a hamming match at most |distance| mismatches, an edit match an edit distance
// of at most its distance.
Sint makematcheops(Galignspace *space, const Instance *inst1, const Instance *inst2,
                   const Storematch *match) {
  if ((match->flags & MATCHXDROPMASK) != 0 && match->distance > 0) {
    xdropalignment(&space->eops, inst1->codes, inst1->length, inst2->codes, inst2->length,
                   (Sint)(match->flags & MATCHXDROPMASK));
    return 0;
  }
  if (match->distance <= 0 && inst1->length != inst2->length) {
    ERRORMSG("cannot align %s match of sequences of different lengths %lu and %lu",
             match->distance == 0 ? "exact" : "hamming", inst1->length, inst2->length);
    return -2;
  }
  if (match->distance == 0) {
    addidenticalrun(&space->eops, inst1->length);
    return 0;
  }
  if (match->distance < 0) {
    const Uint mismatches =
        makehammingeops(&space->eops, inst1->codes, inst2->codes, inst1->length);
    if (mismatches > (Uint)-match->distance) {
      ERRORMSG("cannot compute hamming distance alignment for distance %lu > %ld", mismatches,
               -match->distance);
      return -2;
    }
    return 0;
  }
  if (makeedistalignment(space, true, (Uint)match->distance, inst1->codes, inst1->length,
                         inst2->codes, inst2->length) < 0) {
    return -2;
  }
  return 0;
}

// Shows the operations of a match's alignment: in XML form as the list followed by the end of
// the Match element, otherwise in blocks; diffcount bounds the gaps of either instance.
void showmatcheops(FILE *outfp, Uint showmode, bool instance2indexed,
                   const Editoperationlist *eops, Uint diffcount, const Instance *inst1,
                   const Instance *inst2, const Storematch *match) {
  if (showmode & SHOWMODEXML) {
    Genericfile out = {0, outfp};
    showeoplist(eops->words, eops->count, false, true, 3, &out);
    xmlclosematch(outfp);
    return;
  }
  // Without input characters the codes stand for themselves, as in the other displays.
  const Uchar *characters1 = inst1->characters != nullptr ? inst1->characters : inst1->codes;
  const Uchar *characters2 = inst2->characters != nullptr ? inst2->characters : inst2->codes;
  showalignment(SHOWALIGNMENTFORWARD | (instance2indexed ? SHOWALIGNMENTSECONDINDEXED : 0), outfp,
                showmode & SHOWMODEWIDTHMASK, eops->words, eops->count, diffcount, inst1->codes,
                characters1, inst1->length, inst2->codes, characters2, inst2->length,
                match->relpos1, match->relpos2);
}

// Whether a match lies in the frames of a six-frame index: the search compared amino acids, and
// its distance counts them, while its instances are shown by their DNA.
bool sixframeindexmatch(const Storematch *match) {
  return ((match->flags >> MATCHTRANSNUMSHIFT) & MATCHTRANSNUMMASK) != 0 &&
         !(match->flags & FLAGQUERY);
}

// The amino acids of a DNA instance of a six-frame match, read codon by codon from its start
// (an instance on the reverse strand already reverse complemented), as symbols that compare as
// the letters of the frames: a stop codon never matches. 3 n bases give n amino acids. 0, or -2
// with the message of a codon that cannot be translated.
Sint aminoacidsofinstance(std::vector<Uchar> *aminoacids, Uint transnum, const Instance *inst) {
  aminoacids->assign(inst->length / 3 + 1, 0);
  const Sint translated =
      translateframe(transnum, 0, aminoacids->data(), inst->characters, inst->length);
  if (translated < 0) {
    return -2;
  }
  aminoacids->resize((size_t)translated);
  for (Uchar &letter : *aminoacids) {
    if (letter == '*') {
      letter = (Uchar)WILDCARD;
    }
  }
  return 0;
}

// The alignment of a six-frame match computed on the amino acids of its frames, as the search
// compared them, with every operation widened to the three bases of its codon, so that it
// describes the DNA instances shown (both of a length divisible by 3): never more differences
// than the search found, whatever the bases of two codons of one amino acid. *diffcount
// receives the DNA columns of gaps and replacements. 0, or -2 with a message.
Sint makesixframeeops(Galignspace *space, Uint *diffcount, const Instance *inst1,
                      const Instance *inst2, const Storematch *match) {
  const Uint transnum = (match->flags >> MATCHTRANSNUMSHIFT) & MATCHTRANSNUMMASK;
  std::vector<Uchar> amino1, amino2;
  if (aminoacidsofinstance(&amino1, transnum, inst1) != 0 ||
      aminoacidsofinstance(&amino2, transnum, inst2) != 0) {
    return -2;
  }
  Galignspace aminospace;
  initgalignspace(&aminospace);
  if (match->distance < 0 && amino1.size() == amino2.size()) {
    makehammingeops(&aminospace.eops, amino1.data(), amino2.data(), (Uint)amino1.size());
  } else {
    makeedistalignment(&aminospace, false, 0, amino1.data(), (Uint)amino1.size(), amino2.data(),
                       (Uint)amino2.size());
  }
  constexpr Uint CODONLENGTH = 3;
  *diffcount = 0;
  for (Uint w = 0; w < aminospace.eops.count; w++) {
    const Editoperation word = aminospace.eops.words[w];
    if ((word & EOPKINDMASK) == 0) {
      addidenticalrun(&space->eops, CODONLENGTH * word);
      continue;
    }
    for (Uint b = 0; b < CODONLENGTH; b++) {
      addeditoperation(&space->eops, word);
    }
    *diffcount += CODONLENGTH;
  }
  freegalignspace(&aminospace);
  return 0;
}

}  // namespace

Sint echoalignment(FILE *outfp, Uint showmode, bool hamming, bool instance2indexed,
                   const Instance *inst1, const Instance *inst2, const Storematch *match) {
  if (hamming != (match->distance < 0)) {
    NOTSUPPOSED;
  }
  Galignspace space;
  initgalignspace(&space);
  if (makematcheops(&space, inst1, inst2, match) != 0) {
    freegalignspace(&space);
    return -2;
  }
  const Uint distance = (Uint)(match->distance < 0 ? -match->distance : match->distance);
  showmatcheops(outfp, showmode, instance2indexed, &space.eops, distance, inst1, inst2, match);
  freegalignspace(&space);
  return 0;
}

Sint showmatchalignment(FILE *outfp, Uint showmode, Instance *inst1, Instance *inst2,
                        const Storematch *match) {
  const Uint flags = match->flags;
  const bool reverse2 = (flags & (FLAGPALINDROMIC | FLAGSELFPALINDROMIC)) ||
                        ((flags & FLAGREVERSE2) && !(flags & FLAGQUERY));
  if ((flags & FLAGREVERSE1) && reversecomplementinstance(inst1) != 0) {
    return -2;
  }
  if (reverse2 && reversecomplementinstance(inst2) != 0) {
    return -2;
  }
  const bool instance2indexed = !(flags & FLAGQUERY) || (flags & FLAGSELFPALINDROMIC);
  if ((flags & MATCHXDROPMASK) && match->distance > 0) {
    // The alignment of an edit X-drop extension, redone with the match's X-drop value; it
    // covers both instances, and its insertions and deletions bound the gaps of either. A
    // hamming X-drop match has no gaps: its mismatches are shown as those of any hamming match.
    Editoperationlist eops;
    initeditoperationlist(&eops);
    const Uint indels = xdropalignment(&eops, inst1->codes, inst1->length, inst2->codes,
                                       inst2->length, (Sint)(flags & MATCHXDROPMASK));
    showmatcheops(outfp, showmode, instance2indexed, &eops, indels, inst1, inst2, match);
    freeeditoperationlist(&eops);
    return 0;
  }
  if (sixframeindexmatch(match) && match->distance != 0 && inst1->characters != nullptr &&
      inst2->characters != nullptr && inst1->length % 3 == 0 && inst2->length % 3 == 0) {
    Galignspace space;
    initgalignspace(&space);
    Uint diffcount;
    const Sint rval = makesixframeeops(&space, &diffcount, inst1, inst2, match);
    if (rval == 0) {
      showmatcheops(outfp, showmode, instance2indexed, &space.eops, diffcount, inst1, inst2,
                    match);
    }
    freegalignspace(&space);
    return rval;
  }
  return echoalignment(outfp, showmode, match->distance < 0, instance2indexed, inst1, inst2,
                       match);
}

Sint echoxmlmatch(FILE *outfp, const Showdescinfo *showdesc, Uint showmode,
                  const Multiseq *database, const Multiseq *query, const Alphabet *alpha,
                  const Storematch *match) {
  // Descriptions keep their blanks in XML.
  Showdescinfo xmldesc = *showdesc;
  xmldesc.replaceblanks = 0;
  xmlshowmatch(outfp, false, &xmldesc, database, query, match);
  if (match->flags & FLAGNOALIGNMENT) {
    xmlclosematch(outfp);
    return 0;
  }
  Instance inst1, inst2;
  getleftseq(&inst1, match, database, alpha);
  // The element is closed also when the alignment cannot be shown, so that a run stopped here
  // leaves a well-formed document.
  if (getrightseq(&inst2, match, database, query, alpha) != 0) {
    freeinstance(&inst1);
    xmlclosematch(outfp);
    return -2;
  }
  // The abbreviating displays have no XML form: every Match element holds the edit operations.
  const Sint retcode =
      showmatchalignment(outfp, SHOWMODEXML | (showmode & SHOWMODEWIDTHMASK), &inst1, &inst2,
                         match);
  freeinstance(&inst1);
  freeinstance(&inst2);
  if (retcode != 0) {
    xmlclosematch(outfp);
  }
  return retcode;
}
