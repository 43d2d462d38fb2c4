// The final match handler of every search: completes a found match into a Storematch, attaches
// its E-value, applies the selection function and the bounds, and hands it on.
#include <cmath>
#include <cstdlib>

#include "evalues.h"
#include "finalmatch.h"
#include "multiseq.h"
#include "translation.h"
#include "virtualtree.h"

// Turns each match found by a search into a stored match and hands it on. processfinalmatch
// locates both instances in their sequences and mirrors palindromic ones. It puts the instances
// back in order when the roles were swapped, maps six-frame instances to DNA, and attaches an
// E-value computed over a search space that depends on the kind of match. The match then passes
// the selection function and matchokay's bounds on length, identity, score, E-value and gap. It
// goes to the best-match set, the match table or the processing function, tried in that order. The
// helpers score and classify a match from its lengths, distance and flags; matchtypecharacter
// gives 'D' or 'P' untranslated, else 'F' plus 2 for a reversed first and 1 for a reversed second
// instance, so 'I' when both are reversed.
char matchtypecharacter(Uint flags) {
  if (((flags >> MATCHTRANSNUMSHIFT) & MATCHTRANSNUMMASK) != 0) {
    char type = 'F';
    if (flags & FLAGREVERSE1) {
      type += 2;
    }
    if (flags & FLAGREVERSE2) {
      type += 1;
    }
    return type;
  }
  return (flags & FLAGPALINDROMIC) ? 'P' : 'D';
}

// The score is the summed lengths less three per unit of distance, and a negative distance makes
// the score negative. Example: lengths 10 and 12 with distance 2 give 22 - 6 = 16; with distance
// -2 they give -16.
Sint matchscore(Uint length1, Uint length2, Sint distance) {
  // Computed in 128 bits, where no lengths and distance overflow, and held within the range of
  // Sint: the values may come from a damaged match file.
  const __int128 absdistance = distance < 0 ? -(__int128)distance : (__int128)distance;
  __int128 score = (__int128)length1 + (__int128)length2 - 3 * absdistance;
  if (distance < 0) {
    score = -score;
  }
  return score > INT64_MAX ? INT64_MAX : score < INT64_MIN ? INT64_MIN : (Sint)score;
}

// Gives the percentage of the longer instance that the distance leaves unchanged, ignoring the
// sign of the distance. Example: lengths 20 and 18 with distance 2 give (1 - 2/20) * 100 = 90.
double matchidentity(Uint length1, Uint length2, Sint distance) {
  const double absdistance = std::fabs((double)distance);
  const Uint maxlength = length1 > length2 ? length1 : length2;
  return (1.0 - (double)absdistance / (double)maxlength) * 100.0;
}

// Tells whether the instances come in the order the gap bound expects. Translated matches always
// pass. Other matches need the first instance to start before the second, or at the same position
// only for self-palindromic matches.
bool gapboundsapply(Uint position1, Uint position2, Uint flags) {
  if (((flags >> MATCHTRANSNUMSHIFT) & MATCHTRANSNUMMASK) != 0) {
    return true;
  }
  return position1 < position2 || (position1 == position2 && (flags & FLAGSELFPALINDROMIC));
}

// Applies the bounds in turn and returns false at the first one that fails. A bound that is zero
// or unset is skipped, and gaps are checked only when a lower gap bound is set.
bool matchokay(Uint length1, Uint position1, Uint length2, Uint position2, Sint distance,
               double evalue, Uint flags, const Matchparams *params) {
  if (length1 < params->minimallength || length2 < params->minimallength) {
    return false;
  }
  if (params->identity != 0 &&
      (double)params->identity > matchidentity(length1, length2, distance)) {
    return false;
  }
  // A positive leastscore is a minimum score. A negative one with nonzero distance is a maximum
  // the score must not exceed. With distance zero its absolute value is a minimum, so leastscore
  // -10 rejects lengths 4 and 4 (score 8).
  if (params->leastscore != 0) {
    const Sint score = matchscore(length1, length2, distance);
    if (params->leastscore >= 0) {
      if (score < params->leastscore) {
        return false;
      }
    } else if (distance != 0) {
      if (score > params->leastscore) {
        return false;
      }
    } else if (score < -params->leastscore) {
      return false;
    }
  }
  if (params->evalue != NOEVALUEBOUND && evalue > params->evalue) {
    return false;
  }
  const Gapbounds *gapbounds = &params->gapbounds;
  if (!gapbounds->lowerset) {
    return true;
  }
  // The gap lies between the end of the left instance and the start of the right one. The
  // instances of a six-frame match are mapped back to the DNA, where they lie on either strand:
  // they come in either order, and two on opposite strands may start at the same base. The
  // self comparisons of an ordinary index report the left instance first.
  if (!gapboundsapply(position1, position2, flags)) {
    if (position1 > position2) {
      fprintf(stderr, "matchokay: startpos1 = %lu > %lu = startpos2 not expected\n", position1,
              position2);
    } else {
      fprintf(stderr,
              "matchokay: startpos1 = %lu == %lu = startpos2 not expected for direct matches\n",
              position1, position2);
    }
    exit(EXIT_FAILURE);
  }
  // Only a six-frame match reaches here with its instances in the other order.
  const bool swapped = position1 > position2;
  const Uint leftposition = swapped ? position2 : position1;
  const Uint leftlength = swapped ? length2 : length1;
  const Uint rightposition = swapped ? position1 : position2;
  // Example: a left instance at 100 of length 20 and a right one at 130 give a gap of 130 - 120 =
  // 10; overlapping instances give a negative gap.
  const Sint gap = (Sint)rightposition - (Sint)(leftposition + leftlength);
  // A function bound is given the length of the first instance, even when the instances were
  // swapped above.
  const Sint lower = gapbounds->lowerfunction != nullptr
                         ? gapbounds->lowerfunction(length1, gapbounds->lowerdata)
                         : gapbounds->lowerfixed;
  if (gap < lower) {
    return false;
  }
  // Without an upper bound, any gap that reaches the lower bound passes.
  if (!gapbounds->upperset) {
    return true;
  }
  const Sint upper = gapbounds->upperfunction != nullptr
                         ? gapbounds->upperfunction(length1, gapbounds->upperdata)
                         : gapbounds->upperfixed;
  return gap <= upper;
}

namespace {

// Maps instance (length, six-frame sequence, relative position) back to its DNA sequence;
// reverseflag is set in *flags when the frame lies on the reverse strand. Returns 0 or -2.
Sint sixframeinstancetodna(const Multiseq *dna, Uint *position, Uint *length, Uint *seqnum,
                           Uint *relpos, Uint *flags, Uint reverseflag) {
  Uint strand, dnarelpos, sequencestart;
  // sixframetodnaposition gives the strand (1 for reverse), the relative DNA position and the
  // start of the DNA sequence; any failure becomes -2.
  if (sixframetodnaposition(dna, &strand, &dnarelpos, &sequencestart, *length, *seqnum,
                            *relpos) != 0) {
    return -2;
  }
  if (strand == 1) {
    *flags |= reverseflag;
  }
  *relpos = dnarelpos;
  *position = sequencestart + dnarelpos;
  *seqnum = *seqnum / 6;
  *length = 3 * *length;
  return 0;
}

// The search space of the E-value over the given database; -3 when the query sequence is
// missing.
Sint evaluesearchspace(double *searchspace, const Matchinfo *matchinfo,
                       const Multiseq *database, const Storematch *match) {
  // Without a query the index is compared with itself: the space is half of n squared or, when the
  // index holds query sequences, their length times the rest of the index less one.
  const double n = (double)database->totallength;
  const Finalmatchinfo *finalmatchinfo = matchinfo->finalmatchinfo;
  if (match->flags & FLAGQUERY) {
    // A complete match searches the database alone, and a self-palindromic query match counts half
    // the product with the whole query. Other query matches multiply the database by the length of
    // their own query sequence.
    if (match->flags & FLAGCOMPLETEMATCH) {
      *searchspace = n;
    } else if (match->flags & FLAGSELFPALINDROMIC) {
      *searchspace = 0.5 * n * (double)finalmatchinfo->query->totallength;
    } else {
      Uint firstpos, lastpos;
      if (getsequencerange(&firstpos, &lastpos, finalmatchinfo->query, match->seqnum2) != 0) {
        return -3;
      }
      *searchspace = (double)(lastpos - firstpos + 1) * n;
    }
  } else if (database->numofqueryfiles > 0) {
    *searchspace = (n - 1.0 - (double)database->querylength) * (double)database->querylength;
  } else {
    *searchspace = 0.5 * n * n;
  }
  return 0;
}

}  // namespace

// Returns 0 for a match that is handled or dropped, otherwise a code for the failing step: -1
// sequence lookup, -2 six-frame mapping, -3 search space, -4 selection, -5 best matches, -6
// processing function.
Sint processfinalmatch(Matchinfo *matchinfo, Foundmatch *found) {
  Multiseq *indexseq = &matchinfo->virtualtree->multiseq;
  Finalmatchinfo *finalmatchinfo = matchinfo->finalmatchinfo;
  const Queryinfo *queryinfo = matchinfo->queryinfo;
  Sequenceposinfo info1;
  if (getsequenceposinfo(&info1, indexseq, found->position1) != 0) {
    return -1;
  }
  Uint start2 = 0, length2ofseq = 0;
  // With a query, found holds the second instance as a sequence number and relative position, and
  // its absolute position is rebuilt from the query range. Otherwise the position is looked up in
  // the index, unless FLAGSEQNUMRELPOS is set.
  if (queryinfo != nullptr && queryinfo->querymultiseq != nullptr) {
    Uint firstpos, lastpos;
    if (getsequencerange(&firstpos, &lastpos, queryinfo->querymultiseq, found->seqnum2) != 0) {
      return -1;
    }
    found->position2 = firstpos + found->relpos2;
    start2 = firstpos;
    length2ofseq = lastpos + 1 - firstpos;
  } else if (!(found->flags & FLAGSEQNUMRELPOS)) {
    Sequenceposinfo info2;
    if (getsequenceposinfo(&info2, indexseq, found->position2) != 0) {
      return -1;
    }
    found->seqnum2 = info2.seqnum;
    found->relpos2 = info2.relpos;
    start2 = info2.firstpos;
    length2ofseq = info2.length;
  }
  // This mirrors the relative position of a palindromic instance, which counts from the other end
  // of its sequence. Example: sequence length 100, length2 10 and relpos2 5 give relpos2 85.
  if (found->flags & FLAGPALINDROMIC) {
    found->relpos2 = length2ofseq - found->length2 - found->relpos2;
    found->position2 = start2 + found->relpos2;
    // A self-palindromic match whose second instance lies before the first, by sequence number and
    // then relative position, is dropped before it gets a number.
    if (found->flags & FLAGSELFPALINDROMIC) {
      if (found->seqnum2 < info1.seqnum ||
          (found->seqnum2 == info1.seqnum && found->relpos2 < info1.relpos)) {
        return 0;
      }
    }
  }
  // The query offset is added to relpos2 here and to position2 in the branches below.
  const Uint offset = queryinfo != nullptr ? queryinfo->queryoffset : 0;
  const Uint relpos2 = found->relpos2 + offset;

  Storematch match;
  // With swapped roles the instances of found change places. Found's second instance becomes
  // instance 1, and found's first instance is placed in sequence indexedseqnum of the query (its
  // six-frame form under query translation), whose range start rebuilds the absolute position.
  if (matchinfo->rolesswapped) {
    const Multiseq *queryseq = finalmatchinfo->translationmode == TRANSLATIONQUERY
                                   ? finalmatchinfo->sixframequery
                                   : finalmatchinfo->query;
    Uint firstpos, lastpos;
    if (getsequencerange(&firstpos, &lastpos, queryseq, matchinfo->indexedseqnum) != 0) {
      return -1;
    }
    match.position1 = found->position2 + offset;
    match.length1 = found->length2;
    match.seqnum1 = found->seqnum2;
    match.relpos1 = relpos2;
    match.length2 = found->length1;
    match.seqnum2 = matchinfo->indexedseqnum;
    match.relpos2 = info1.relpos;
    match.position2 = firstpos + info1.relpos;
  } else {
    match.position1 = found->position1;
    match.length1 = found->length1;
    match.seqnum1 = info1.seqnum;
    match.relpos1 = info1.relpos;
    match.length2 = found->length2;
    match.relpos2 = relpos2;
    if (found->flags & FLAGQUERY) {
      match.position2 = found->position2 + offset;
      match.seqnum2 = found->seqnum2;
    } else {
      match.position2 = found->position2;
      match.seqnum2 = found->seqnum2;
      // In an index that also holds query sequences, instance 2 is made relative to the query
      // part. Example: totallength 1000 and querylength 300 subtract 700 from position2.
      if (indexseq->numofqueryfiles > 0) {
        match.position2 -= indexseq->totallength - indexseq->querylength;
        match.seqnum2 -= indexseq->numofsequences - indexseq->numofquerysequences;
      }
    }
  }
  match.flags = found->flags;
  match.distance = found->distance;

  // The frame number goes into the flag bits read by matchtypecharacter and gapboundsapply. The
  // translated instances are then mapped to DNA, setting FLAGREVERSE1 or FLAGREVERSE2 for
  // reverse-strand frames.
  if (finalmatchinfo->translationmode == TRANSLATIONQUERY) {
    match.flags |= matchinfo->transnum << MATCHTRANSNUMSHIFT;
    if (sixframeinstancetodna(finalmatchinfo->query, &match.position2, &match.length2,
                              &match.seqnum2, &match.relpos2, &match.flags, FLAGREVERSE2) != 0) {
      return -2;
    }
  } else if (finalmatchinfo->translationmode == TRANSLATIONSIXFRAMEINDEX) {
    match.flags |= matchinfo->transnum << MATCHTRANSNUMSHIFT;
    if (sixframeinstancetodna(finalmatchinfo->database, &match.position1, &match.length1,
                              &match.seqnum1, &match.relpos1, &match.flags, FLAGREVERSE1) != 0 ||
        sixframeinstancetodna(finalmatchinfo->database, &match.position2, &match.length2,
                              &match.seqnum2, &match.relpos2, &match.flags, FLAGREVERSE2) != 0) {
      return -2;
    }
  }

  if (matchinfo->noevalue) {
    match.evalue = 0.0;
  } else {
    // The online mode searches an index of one query sequence; its matches take the search
    // space of the indexed run (the whole database against that query sequence), so that both
    // routes give a match the same E-value.
    const Multiseq *searched = matchinfo->rolesswapped ? finalmatchinfo->database : indexseq;
    double searchspace;
    if (evaluesearchspace(&searchspace, matchinfo, searched, &match) != 0) {
      return -3;
    }
    // The E-value takes length2, unless an inexact match that is not complete has a longer first
    // instance.
    Uint length = match.length2;
    if (!(match.flags & FLAGCOMPLETEMATCH) && match.distance != 0 &&
        match.length1 > match.length2) {
      length = match.length1;
    }
    match.evalue = computeevalue(matchinfo->evaluetable, searchspace, match.distance, length);
  }

  // The number is taken before selection, and each later path that drops the match or fails gives
  // it back, so kept matches get consecutive numbers.
  match.idnumber = matchinfo->matchcounter++;
  const Selectionbundle *bundle = matchinfo->selectionbundle;
  // The selection function returns 1 to keep the match, another nonnegative value to drop it, and
  // a negative value on error.
  if (bundle != nullptr && bundle->selectmatch != nullptr) {
    const Sint selected = bundle->selectmatch(&matchinfo->virtualtree->alpha,
                                              finalmatchinfo->database, finalmatchinfo->query,
                                              &match);
    if (selected < 0) {
      matchinfo->matchcounter--;
      return -4;
    }
    if (selected != 1) {
      matchinfo->matchcounter--;
      return 0;
    }
  }
  if (!matchokay(match.length1, match.position1, match.length2, match.position2,
                 match.distance, match.evalue, match.flags, &matchinfo->matchparams)) {
    matchinfo->matchcounter--;
    return 0;
  }
  if (matchinfo->bestmode == BESTMODEBEST) {
    if (addbestmatch(&finalmatchinfo->bestmatches, &match) != 0) {
      matchinfo->matchcounter--;
      return -5;
    }
    return 0;
  }
  if (matchinfo->keeptable) {
    ArrayStorematch *table = &finalmatchinfo->matchtable;
    // The table grows by 128 records whenever it is full.
    if (table->count == table->allocated) {
      table->allocated += 128;
      table->records = ALLOCSPACE(table->records, Storematch, table->allocated);
    }
    table->records[table->count++] = match;
    return 0;
  }
  Processmatchinfo *processmatchinfo = &finalmatchinfo->processmatchinfo;
  if (processmatchinfo->function(processmatchinfo->processinfo, finalmatchinfo->database,
                                 finalmatchinfo->query, &match) != 0) {
    matchinfo->matchcounter--;
    return -6;
  }
  return 0;
}
