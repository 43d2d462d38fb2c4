// Chaining of matches: the two-dimensional chainer over weighted fragments (seven chain kinds,
// a red-black-tree sweep for all but the overlap kind), the chaining driver over stored matches
// with its chain writer and chain files, and the threading of chains into supermatches.
//
// Ownership: a Chainresult belongs to the caller, who clears it before fastchaining and frees
// its fragnums (accounted memory) afterwards; everything else fastchaining needs lives for one
// call. chainmatches and chainmatchgroup own their fragments, chain arrays and group buffers for
// one call; chain files are opened and closed per chain. The matches handed in stay the
// caller's (chainmatchgroup may reorder them, see there).
#pragma once

#include <cstdint>

#include "finalmatch.h"
#include "foundation.h"
#include "matchoptions.h"

// ---------------------------------------------------------------- chain kinds
constexpr int32_t CHAINGLOBAL = 0;        // global, no gap costs, no overlaps
constexpr int32_t CHAINGLOBALGC = 1;      // global with L1 gap costs to origin and far corner
constexpr int32_t CHAINGLOBALOV = 2;      // global, overlaps allowed and subtracted (quadratic)
constexpr int32_t CHAINLOCALMAX = 3;      // local chains of maximal score
constexpr int32_t CHAINLOCALMIN = 4;      // local chains with score >= scorethreshold
constexpr int32_t CHAINLOCALBEST = 5;     // local chains among the bestcount largest scores
constexpr int32_t CHAINLOCALPERCENT = 6;  // local chains within percentfrombest of the best

// One weighted fragment: an axis-parallel rectangle, dimension 1 the first instance of a match,
// dimension 2 the second. The caller fills start/end, weight and (for every kind but
// CHAINGLOBAL) gaptostart and gaptoend; fastchaining fills chainfirst, chainprev and score.
struct Chainfragment {
  Uint start1, start2;  // first positions (inclusive)
  Uint end1, end2;      // last positions (inclusive)
  Uint chainfirst;      // first fragment of the best chain ending here
  Uint chainprev;       // predecessor in that chain; the number of fragments for none
  Sint weight;          // the fragment's own score, not negative
  Sint score;           // score of the best chain ending here
  Sint gaptostart;      // start1 + start2
  Sint gaptoend;        // maxend1 + maxend2 - end1 - end2 over the fragments of the call
};

// One reported chain, first fragment first.
struct Chainresult {
  Uint *fragnums;  // accounted memory, grown by fastchaining
  Uint allocated;
  Uint length;
  Sint score;
};

// A key of the sweep tree: a fragment and its end in the dimension other than the presort one.
struct Fragpoint {
  Uint fragnum;
  Uint endcoord;
};

// Called once per reported chain; 0 to go on, anything else stops the reporting.
typedef Sint (*Chainreportfunction)(void *reportinfo, const Chainresult *chain);

// Computes the optimal chains of the n fragments, which must be sorted by ascending start in
// dimension presortdim (0 or 1, the dimension the sweep runs along), and hands each chain that
// the kind selects to reportchain. l1gaps chooses chaingapsum (else chaingapmax) as gap cost of
// kinds 1 and 3 to 6; onechainperstart reports, for local kinds, at most one chain per first
// fragment. verboseprinter may be nullptr.
// Returns 0 after all qualifying chains were reported; 1 when no chain end qualified; -1 with
// "fastchaining: presortdim must be 0 or 1" or "chainkind = %ld not valid\n" in the error
// buffer, or when the dictionary of kind 5 or reportchain failed; -2 when reportchain failed on
// the single chain of a call with fewer than two fragments. Fewer than two fragments report one
// chain (empty, or fragment 0 alone) whatever the kind.
Sint fastchaining(const Chainkindinfo *kindinfo, Chainresult *chain, Chainfragment *fragments,
                  Uint n, bool l1gaps, Uint presortdim, bool onechainperstart,
                  Chainreportfunction reportchain, void *reportinfo, Showverbose verboseprinter);

// Gap costs and overlap between an earlier fragment p and a later fragment f.
Sint chaingapsum(const Chainfragment *fragments, Uint p, Uint f);
Sint chaingapmax(const Chainfragment *fragments, Uint p, Uint f);
Sint chainoverlap(const Chainfragment *fragments, Uint p, Uint f);

// -1, 0 or 1: the first 64-bit words of the two keys, unsigned.
int comparechainscores(const void *a, const void *b, void *info);
// -1, 0 or 1: by endcoord, then fragnum, ascending.
int comparefragpoints(const void *a, const void *b, void *info);

// ---------------------------------------------------------------- the chaining driver

// What a chain reporter needs of the run besides the matches: the output settings, the argument
// text of the "# args=" line and the process-match function that receives threaded supermatches.
struct Chainrun {
  const char *argstext;
  Matchoutputinfo *outinfo;
  Processmatchinfo *processmatchinfo;
  Uint chaincount;   // chain files written so far (numbering of -outprefix across groups)
};

// The reporting data of threadchain for one group (counters start at 0 in every group).
struct Threadinfo {
  const Chaincallinfo *chaincallinfo;
  Chainrun *run;
  const Storematch *matches;  // the group's matches, fragment i is match i
  Uint maxgaplength;          // the largest of the smaller gap lengths of a chain
  Uint allowederrors1, allowederrors2;
  Uint stretch1, stretch2;
  Uint totalmatchdistance;
  Uint threadcounter;         // idnumber of the next supermatch
};

// Threads one chain: a chain of one match that respects the length and error-rate limits goes
// unchanged to the process-match function of the run; a longer chain whose stretches, match
// errors and gap edit distances respect them becomes one supermatch that goes there. A rejected
// chain is dropped (0). Writes "#" lines on standard output unless -silent. Returns 0; -1 the
// process-match function failed on a single match; -2 with "chain consists of matches which
// occur in different sequences %lu and %lu"; -3 the process-match function failed on a
// supermatch.
Sint threadchain(void *threadinfo, const Chainresult *chain);

// Chains the matches (all at once, or per pair of sequences with -withinborders).
// numofdbsequences is the number of sequences of the database. Returns 0 (also for no
// matches), -1 when the single group failed, -2 when a group of -withinborders failed; the
// message stays in the error buffer.
Sint chainmatches(Chainrun *run, Storematch *matches, Uint numofmatches, Uint numofdbsequences,
                  const Chaincallinfo *chaincallinfo);

// Chains one group: sorts it by position2 when needed (in place), makes the fragments, runs
// fastchaining and writes or threads each chain. Returns 0; -1 when a weight does not fit
// ("weight factor %g makes ..."); -2 when the chainer or a chain reporter failed; -3 with
// "no chains of length > 1 with positive scores available\n".
Sint chainmatchgroup(Chainrun *run, Storematch *matches, Uint numofmatches,
                     const Chaincallinfo *chaincallinfo);
