// A -complete plug-in of the pfxscan family for the tests: the start slot reports its call; the
// start slot fails when PFXSCANTESTFAIL is set.
#include <cstdio>
#include <cstdlib>

#include "selection.h"

static Sint pfxstart(void *record) {
  Pfxscancontext *context = static_cast<Pfxscancontext *>(record);
  printf("# pfxscan start add=%lu remove=%lu\n", context->demandadd, context->demandremove);
  return getenv("PFXSCANTESTFAIL") == nullptr ? 0 : 1;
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
  return 0;
}
