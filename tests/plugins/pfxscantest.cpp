// A -complete plug-in of the pfxscan family for the tests: the start slot reports its call and
// fails when PFXSCANTESTFAIL is set; the search slot reports the query sequence it is given and
// hands one complete match at position 0 of the index to the host's final match handler (it
// fails when PFXSCANTESTSEARCHFAIL is set); the other slots report their call.
#include <cstdio>
#include <cstdlib>

#include "matchinfo.h"
#include "selection.h"

static Sint pfxstart(void *record) {
  Pfxscancontext *context = static_cast<Pfxscancontext *>(record);
  printf("# pfxscan start add=%lu remove=%lu\n", context->demandadd, context->demandremove);
  return getenv("PFXSCANTESTFAIL") == nullptr ? 0 : 1;
}

static Sint pfxsearch(void *record) {
  Pfxscancontext *context = static_cast<Pfxscancontext *>(record);
  printf("# pfxscan search query=%lu length=%lu first=%u state=%d\n", context->queryseqnum,
         context->querylength, (unsigned)context->querysequence[0],
         context->matchinfo != nullptr);
  if (getenv("PFXSCANTESTSEARCHFAIL") != nullptr) {
    return 1;
  }
  Foundmatch match = {FLAGQUERY | FLAGCOMPLETEMATCH, 0, 0, context->querylength, 0,
                      context->querylength, context->queryseqnum, 0};
  return context->processfinalmatch(context->matchinfo, &match);
}

static Sint pfxother(void *record) {
  (void)record;
  printf("# pfxscan call\n");
  return 0;
}

extern "C" Sint tolvexplugingetinterface(Uint hostversion, Uint tablesize,
                                         Pluginfunction *table) {
  (void)hostversion;
  (void)tablesize;
  table[PLUGINSTART] = pfxstart;
  for (int slot = PLUGINDEMAND; slot < PLUGINNUMOFSLOTS; slot++) {
    table[slot] = pfxother;
  }
  table[PLUGINSEARCH] = pfxsearch;
  return 0;
}
