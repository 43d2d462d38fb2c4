// A shared object named like a -complete plug-in that lacks the entry point
// tolvexplugingetinterface.
#include "selection.h"

extern "C" Sint tolvexpluginsomethingelse(void) {
  return 0;
}
