// Code loaded at run time from shared objects: selection bundles (-selfun) that filter final
// matches, and -complete plug-ins of the tolvexmotif and pfxscan families that take over parts of
// complete matching. Nothing loaded is ever unloaded; the host records passed to the loaded code
// stay the host's.
#pragma once

#include "finalmatch.h"
#include "foundation.h"

struct Alphabet;
struct Multiseq;
struct Storematch;
struct ArrayStorematch;
struct Virtualtree;
struct Matchinfo;
struct Foundmatch;
struct Matchoptions;
struct Finalmatchinfo;
struct Evaluetable;

// A printer of one verbose line (without its newline).
typedef void (*Showverbose)(const char *);

// ---------------------------------------------------------------- selection bundles
// The record of a bundle's entry points (Selectionbundle) is declared in finalmatch.h, whose
// final handler calls them.

// Loads filename (a name without '/' is also tried as "./name") and resolves "selectmatch",
// "selectmatchInit", "selectmatchWrap", "selectmatchHeader", "selectmatchFinaltable". 0, or -1
// with "error when handling shared libraries: %s" (the dlerror text) when the library cannot be
// loaded or lacks selectmatch.
int openselectionbundle(const char *filename, Selectionbundle *bundle);
// Returns 0; the library stays loaded.
int closeselectionbundle(Selectionbundle *bundle);

// ---------------------------------------------------------------- -complete plug-ins
// Slots of the interface table of a plug-in.
constexpr int PLUGINSTART = 0;
constexpr int PLUGINDEMAND = 1;
constexpr int PLUGINQUERYINPUT = 2;
constexpr int PLUGINSEARCH = 3;
constexpr int PLUGINEND = 4;
constexpr int PLUGINNUMOFSLOTS = 5;

// Each slot takes the family's host record (Plugincontext or Pfxscancontext) and returns 0 for
// success, anything else for failure.
typedef Sint (*Pluginfunction)(void *hostrecord);
// The one symbol a plug-in exports: called with (8, 40, table of the five slots); 0 on success.
typedef Sint (*Plugingetinterface)(Uint hostversion, Uint tablesize, Pluginfunction *table);
constexpr const char *PLUGININTERFACESYMBOL = "tolvexplugingetinterface";
constexpr Uint PLUGINHOSTVERSION = 8;
constexpr Uint PLUGININTERFACESIZE = 40;

// One loaded plug-in; libraryhandle NULL means none is loaded.
struct Pluginhandle {
  void *libraryhandle;
  char *filename;  // accounted copy of the library's file name
  Pluginfunction functions[PLUGINNUMOFSLOTS];
};

// The final match handler that the host hands to the plug-ins.
typedef Sint (*Finalmatchhandler)(Matchinfo *matchinfo, Foundmatch *foundmatch);

// Host record of the tolvexmotif family.
struct Plugincontext {
  Uint demandadd;              // tables to add to the demand (set by the plug-in)
  Uint demandremove;           // tables to remove from the demand (set by the plug-in)
  Uint numofqueryfiles;
  Virtualtree *virtualtree;
  Uchar online;                // 1 with -online
  const char *programname;
  const char *indexname;
  char *const *queryfiles;     // table of MAXNUMOFQUERYFILES entries
  Matchinfo *matchinfo;        // search state made by startmotifsearch, else NULL
  void *pluginstate;           // never set by the host
  Finalmatchhandler processfinalmatch;
  Showverbose showverbose;     // NULL without -v
};

// Host record of the pfxscan family.
struct Pfxscancontext {
  Uint demandadd;
  Uint demandremove;
  Uint queryseqnum;            // set by the complete-match search before slot 3
  Uint querylength;
  Uchar *querysequence;
  Virtualtree *virtualtree;
  const char *programname;
  const char *indexname;
  Matchinfo *matchinfo;        // the complete-match search's context, set by that search
  void *pluginstate;           // never set by the host
  Finalmatchhandler processfinalmatch;
  Showverbose showverbose;
};

// Loads filename (also tried as "./name" when it holds no '/'), copies the name, resolves
// "tolvexplugingetinterface" and calls it with (8, 40, handle->functions). 0; -1 with
// "error when handling shared libraries: %s" (dlerror text) when loading or resolving fails;
// -2 with "entry point \"tolvexplugingetinterface\" not found in \"%s\"" when the interface call
// returns nonzero.
int openplugin(const char *filename, Pluginhandle *handle);
// Releases the name copy and returns 0; the library stays loaded.
int closeplugin(Pluginhandle *handle);

// Fills words 3 to 8, 11 and 12 of the motif host record; the demand words are left alone.
void initmotifcontext(Plugincontext *context, Matchoptions *matchoptions,
                      Virtualtree *virtualtree);
// Fills words 6, 7, 8, 11 and 12 of the pfxscan host record; returns 0.
int initpfxscancontext(Pfxscancontext *context, Matchoptions *matchoptions,
                       Virtualtree *virtualtree);
// Makes the Matchinfo of word 9 (accounted) for the host's own complete-match driver; 0 or -1.
int startmotifsearch(Plugincontext *context, Matchoptions *matchoptions,
                     Virtualtree *virtualtree, Finalmatchinfo *finalmatchinfo, int32_t direction,
                     bool rolesswapped, Evaluetable *evaluetable, bool keeptable);
// Releases the Matchinfo of word 9 and clears it; returns 0.
int stopmotifsearch(Plugincontext *context);
