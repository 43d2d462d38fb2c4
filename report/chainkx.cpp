// The chaining driver: groups of stored matches become weighted fragments, the chainer finds
// their optimal chains, and each chain is written (header and match lines, on the output stream
// or into a chain file of its own) or threaded into a supermatch.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "chain.h"
#include "matchlines.h"
#include "sortmodes.h"

namespace {

// Sort mode "ja": position2 ascending.
constexpr Uint SORTBYPOSITION2 = 4;

// Largest weight sum that chain scores can hold.
constexpr double MAXWEIGHTSUM = 9.2e18;

// The reporting data of showchain for one group.
struct Chainoutputinfo {
  const Chaincallinfo *chaincallinfo;
  Chainrun *run;
  const Storematch *matches;
  // Number given to the next chain written; it is advanced only after a chain has been written
  // without error.
  Uint chaincounter;
};

// Writes one chain: its header and, unless -silent, its match lines, into the file
// "<outprefix>-<number>.chain" with its own "# args=" line, or on the run's output stream.
Sint showchain(void *info, const Chainresult *chain) {
  // Callback that fastchaining runs for each chain it reports, with info pointing to the
  // Chainoutputinfo built in chainmatchgroup.
  Chainoutputinfo *out = static_cast<Chainoutputinfo *>(info);
  const Chaincallinfo *cc = out->chaincallinfo;
  const Matchoutputinfo *oi = out->run->outinfo;
  // With no output stream set in the run, chains go to stdout.
  FILE *outfp = oi->outfp == nullptr ? stdout : oi->outfp;
  if (cc->outprefix != nullptr) {
    char name[TOLVEXPATHMAX];
    const int written =
        snprintf(name, sizeof name, "%s-%lu.chain", cc->outprefix, out->chaincounter);
    // snprintf returns the full length it needed, so a value equal to or above the buffer size
    // means the name was cut short.
    if (written < 0 || (Uint)written >= TOLVEXPATHMAX) {
      ERRORMSG("overflow when writing name of chainfile");
      return -1;
    }
    // Each chain gets its own file, opened for writing, so an existing file of the same name is
    // replaced.
    outfp = CREATEFILEHANDLE(name, "wb");
    if (outfp == nullptr) {
      return -2;
    }
    fprintf(outfp, "# args=%s\n", out->run->argstext == nullptr ? "" : out->run->argstext);
  }
  fprintf(outfp, "# chain %lu: length %lu score %ld\n", out->chaincounter, chain->length,
          chain->score);
  Sint rval = 0;
  if (!cc->silent) {
    for (Uint i = 0; i < chain->length; i++) {
      // The chain's fragnums index the matches directly, because makefragments builds exactly one
      // fragment per match in the same order.
      if (echomatch(outfp, oi->showstring, &oi->showdesc, oi->showmode, &oi->fieldwidths,
                    oi->database, oi->query, oi->alpha,
                    out->matches + chain->fragnums[i]) != 0) {
        rval = -4;
        break;
      }
    }
  }
  // The chain file is closed even after a failed match line; a failed close only sets -5 when
  // nothing earlier had failed, so -4 takes precedence.
  if (cc->outprefix != nullptr && DELETEFILEHANDLE(outfp) != 0 && rval == 0) {
    rval = -5;
  }
  if (rval == 0) {
    out->chaincounter++;
  }
  return rval;
}

// True for zero or one match; equal position2 values count as sorted.
bool sortedbyposition2(const Storematch *matches, Uint count) {
  for (Uint i = 1; i < count; i++) {
    if (matches[i].position2 < matches[i - 1].position2) {
      return false;
    }
  }
  return true;
}

// The fragments of the matches; false with a message when the weight factor makes a weight or
// the sum of all weights (the largest possible chain score) leave the range of scores.
bool makefragments(Chainfragment *fragments, const Storematch *matches, Uint count,
                   const Chaincallinfo *cc) {
  Sint maxend1 = 0, maxend2 = 0;
  double weightsum = 0.0;
  for (Uint i = 0; i < count; i++) {
    const Storematch *m = matches + i;
    Chainfragment *f = fragments + i;
    memset(f, 0, sizeof *f);
    f->start1 = m->position1;
    f->start2 = m->position2;
    // Ends are inclusive: position1 10 with length1 5 gives end1 14.
    f->end1 = m->position1 + m->length1 - 1;
    f->end2 = m->position2 + m->length2 - 1;
    const double weight =
        std::fabs((double)matchscore(m->length1, m->length2, m->distance)) * cc->weightfactor;
    weightsum += weight;
    // The negated test also rejects a NaN sum. Checking the running sum keeps every chain score,
    // which is a sum of some of these weights, at or below MAXWEIGHTSUM; that bound is below the
    // largest 64-bit signed value, so the cast to Sint that follows cannot overflow.
    if (!(weightsum <= MAXWEIGHTSUM)) {
      ERRORMSG("weight factor %g makes the weights of the matches exceed the range of chain "
               "scores",
               cc->weightfactor);
      return false;
    }
    f->weight = (Sint)weight;
    if ((Sint)f->end1 > maxend1) {
      maxend1 = (Sint)f->end1;
    }
    if ((Sint)f->end2 > maxend2) {
      maxend2 = (Sint)f->end2;
    }
  }
  // Only non-global chain kinds get gap values. gaptostart is start1 + start2; gaptoend is the
  // distance to the largest ends. With maxend1 100 and maxend2 80, a fragment ending at 90 and 70
  // gets a gaptoend of 20.
  if (cc->kindinfo.kind != CHAINGLOBAL) {
    for (Uint i = 0; i < count; i++) {
      Chainfragment *f = fragments + i;
      f->gaptostart = (Sint)(f->start1 + f->start2);
      f->gaptoend = maxend1 + maxend2 - (Sint)f->end1 - (Sint)f->end2;
    }
  }
  return true;
}

}  // namespace

Sint chainmatchgroup(Chainrun *run, Storematch *matches, Uint numofmatches,
                     const Chaincallinfo *chaincallinfo) {
  const Chaincallinfo *cc = chaincallinfo;
  // The sort reorders the caller's array in place, so the fragment numbers in each chain refer to
  // the sorted order.
  if (!sortedbyposition2(matches, numofmatches)) {
    if (cc->verboseprinter != nullptr) {
      cc->verboseprinter("input fragments are not yet sorted => sort them");
    }
    sortmatchesbymode(matches, numofmatches, SORTBYPOSITION2);
  }
  Chainfragment *fragments = ALLOCSPACE(nullptr, Chainfragment, numofmatches);
  if (!makefragments(fragments, matches, numofmatches, cc)) {
    FREESPACE(fragments);
    return -1;
  }
  Chainresult chain = {nullptr, 0, 0, 0};
  // With an output prefix, numbering carries on from the run's count so that the file names of
  // different groups do not collide. Without one, numbering restarts at 0 in each group.
  Chainoutputinfo outputinfo = {cc, run, matches, cc->outprefix != nullptr ? run->chaincount : 0};
  Threadinfo threadinfo;
  memset(&threadinfo, 0, sizeof threadinfo);
  threadinfo.chaincallinfo = cc;
  threadinfo.run = run;
  threadinfo.matches = matches;
  // With thread set, chains are passed to threadchain together with the Threadinfo; otherwise
  // showchain writes them.
  const Sint rval =
      cc->thread ? fastchaining(&cc->kindinfo, &chain, fragments, numofmatches, true, 1, true,
                                threadchain, &threadinfo, cc->verboseprinter)
                 : fastchaining(&cc->kindinfo, &chain, fragments, numofmatches, true, 1, true,
                                showchain, &outputinfo, cc->verboseprinter);
  if (cc->outprefix != nullptr) {
    run->chaincount = outputinfo.chaincounter;
  }
  // Freed here whether or not chaining succeeded.
  FREESPACE(chain.fragnums);
  FREESPACE(fragments);
  if (rval < 0) {
    return -2;
  }
  // A return value of 1 from fastchaining is treated as an error: no chain was found.
  if (rval == 1) {
    ERRORMSG("no chains of length > 1 with positive scores available\n");
    return -3;
  }
  if (cc->verboseprinter != nullptr && numofmatches > 0) {
    char line[128];
    snprintf(line, sizeof line, "overall space peak: main=%.2f MB",
             ((double)getspacepeak() + (double)getredblacktreespacepeak() -
              96.0 * (double)numofmatches) /
                 1048575.0);
    cc->verboseprinter(line);
  }
  return 0;
}

Sint chainmatches(Chainrun *run, Storematch *matches, Uint numofmatches, Uint numofdbsequences,
                  const Chaincallinfo *chaincallinfo) {
  // Empty input returns success without any message.
  if (numofmatches == 0) {
    return 0;
  }
  // Checks whether every match shares the first match's sequence pair; if so, one call covers the
  // whole input.
  bool onepair = true;
  for (Uint i = 1; i < numofmatches && onepair; i++) {
    onepair = matches[i].seqnum1 == matches[0].seqnum1 &&
              matches[i].seqnum2 == matches[0].seqnum2;
  }
  // Without withinborders, all matches are chained as a single group, whatever their sequences.
  if (!chaincallinfo->withinborders || onepair) {
    return chainmatchgroup(run, matches, numofmatches, chaincallinfo) != 0 ? -1 : 0;
  }
  // order holds an index permutation that puts matches with equal (seqnum1, seqnum2) next to each
  // other; the matches array is not moved.
  Uint *order = ALLOCSPACE(nullptr, Uint, numofmatches);
  sortmatchesbyseqnum(order, matches, numofmatches, numofdbsequences);
  ArrayStorematch group = {nullptr, 0, 0};
  Sint rval = 0;
  for (Uint i = 0; i < numofmatches; i++) {
    const Storematch *m = matches + order[i];
    // The group buffer grows by 128 records and is reused: resetting count to 0 keeps the
    // allocation for the next group.
    if (group.count == group.allocated) {
      group.allocated += 128;
      group.records = ALLOCSPACE(group.records, Storematch, group.allocated);
    }
    // The group holds copies, so the in-place sort in chainmatchgroup reorders the copies and not
    // the caller's matches.
    group.records[group.count++] = *m;
    const Storematch *next = i + 1 < numofmatches ? matches + order[i + 1] : nullptr;
    // A group closes when the next match differs in either sequence number, or at the end of the
    // input.
    if (next == nullptr || next->seqnum1 != m->seqnum1 || next->seqnum2 != m->seqnum2) {
      if (chainmatchgroup(run, group.records, group.count, chaincallinfo) != 0) {
        // The first failing group stops the loop; output from earlier groups has already been
        // written.
        rval = -2;
        break;
      }
      group.count = 0;
    }
  }
  FREESPACE(group.records);
  FREESPACE(order);
  return rval;
}
