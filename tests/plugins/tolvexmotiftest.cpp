// A -complete plug-in of the tolvexmotif family for the tests: every slot reports its call and
// what the host record holds on standard output. The demand slot removes every table unless the
// environment variable TOLVEXMOTIFTESTKEEP is set, and the search slot fails when
// TOLVEXMOTIFTESTFAIL is set.
#include <cstdio>
#include <cstdlib>

#include "selection.h"

static Sint motifstart(void *record) {
  Plugincontext *context = static_cast<Plugincontext *>(record);
  printf("# motif start add=%lu remove=%lu\n", context->demandadd, context->demandremove);
  return 0;
}

static Sint motifdemand(void *record) {
  Plugincontext *context = static_cast<Plugincontext *>(record);
  printf("# motif demand\n");
  context->demandadd = 0;
  context->demandremove = getenv("TOLVEXMOTIFTESTKEEP") == nullptr ? ~(Uint)0 : 0;
  return 0;
}

static Sint motifqueryinput(void *record) {
  Plugincontext *context = static_cast<Plugincontext *>(record);
  printf("# motif queryinput files=%lu first=%s online=%d index=%s program=%d\n",
         context->numofqueryfiles, context->queryfiles[0], (int)context->online,
         context->indexname, context->programname != nullptr);
  return 0;
}

static Sint motifsearch(void *record) {
  Plugincontext *context = static_cast<Plugincontext *>(record);
  printf("# motif search tree=%d handler=%d\n", context->virtualtree != nullptr,
         context->processfinalmatch != nullptr);
  return getenv("TOLVEXMOTIFTESTFAIL") == nullptr ? 0 : 1;
}

static Sint motifend(void *record) {
  (void)record;
  printf("# motif end\n");
  return 0;
}

extern "C" Sint tolvexplugingetinterface(Uint hostversion, Uint tablesize,
                                         Pluginfunction *table) {
  if (hostversion != 8 || tablesize != 40) {
    return 1;
  }
  table[PLUGINSTART] = motifstart;
  table[PLUGINDEMAND] = motifdemand;
  table[PLUGINQUERYINPUT] = motifqueryinput;
  table[PLUGINSEARCH] = motifsearch;
  table[PLUGINEND] = motifend;
  return 0;
}
