// The match flag bits of found and final matches, and the kinds a search runs with: the distance
// kind and the form of the distance value of the match parameters, the best mode and the
// direction of a search.
//
// The flags are a bit set in the Uint flags word of Foundmatch (matchinfo.h) and Storematch
// (finalmatch.h), records that selection bundles and plug-ins share with the host; the kinds are
// stored in int32_t fields of the match parameters, the search context and the output settings.
// Both are therefore plain constants of those types.
#pragma once

#include <cstdint>

#include "foundation.h"

// ---------------------------------------------------------------- match flags
constexpr Uint MATCHXDROPMASK = 0xFF;          // bits 0-7: X-drop value of the extension (0 none)
constexpr Uint FLAGQUERY = 0x100;              // instance 2 lies in a query sequence
constexpr Uint FLAGPALINDROMIC = 0x200;        // instance 2 is the reverse complement
constexpr Uint FLAGSELFPALINDROMIC = 0x400;    // self match found through the query route
constexpr Uint FLAGNOALIGNMENT = 0x800;        // no alignment can be shown
constexpr Uint FLAGCOMPLETEMATCH = 0x1000;     // complete match of a whole query sequence
constexpr Uint FLAGSEQNUMRELPOS = 0x2000;      // instance 2 given by seqnum2 and relpos2
constexpr Uint FLAGREVERSE1 = 0x4000;          // instance 1 on the reverse strand
constexpr Uint FLAGREVERSE2 = 0x8000;          // instance 2 on the reverse strand
constexpr Uint MATCHTRANSNUMSHIFT = 16;        // bits 16-20: translation-table number (0 none)
constexpr Uint MATCHTRANSNUMMASK = 0x1F;

// ---------------------------------------------------------------- distance kinds
// Matchparams.distancekind: the distance a match may have.
constexpr int32_t DISTANCENONE = 0;     // exact matches
constexpr int32_t DISTANCEHAMMING = 1;  // mismatches (-h)
constexpr int32_t DISTANCEEDIT = 2;     // differences (-e)

// How the distance value of -h or -e is stated (Qualifiedinteger.qualtag, carried on as
// Matchparams.distanceargkind): "n", "np" (percentage) or "nb" (best).
constexpr int32_t QUALIFIEDPLAIN = 0;
constexpr int32_t QUALIFIEDPERCENTAGE = 1;
constexpr int32_t QUALIFIEDBEST = 2;

// ---------------------------------------------------------------- best modes
// Matchoutputinfo.bestmode and Matchinfo.bestmode.
constexpr int32_t BESTMODEALLMAX = 0;   // -allmax: every maximal extension of a seed
constexpr int32_t BESTMODEDEFAULT = 1;  // the best extension of each seed
constexpr int32_t BESTMODEBEST = 2;     // -best: the N best matches of the run

// ---------------------------------------------------------------- directions
// Matchinfo.direction: which strand instance 2 is read from.
constexpr int32_t DIRECTIONDIRECT = 1;
constexpr int32_t DIRECTIONPALINDROMIC = 2;  // the reverse complement
