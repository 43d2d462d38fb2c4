// A -complete plug-in whose interface call refuses the host (returns nonzero).
#include "selection.h"

extern "C" Sint tolvexplugingetinterface(Uint hostversion, Uint tablesize,
                                         Pluginfunction *table) {
  (void)hostversion;
  (void)tablesize;
  (void)table;
  return 1;
}
