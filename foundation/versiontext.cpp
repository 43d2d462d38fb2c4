// The version text the programs print for "-version".
#include "utilities.h"

void showprogramversion(FILE *fp, const char *programname) {
  // The compile flags may begin with spaces; these are skipped so that the printed list starts at
  // its first flag.
  const char *flags = TOLVEXCOMPILEFLAGS;
  while (*flags == ' ') flags++;
  // __DATE__ and __TIME__ are the date and time at which this file was compiled, so the line names
  // the build rather than the run.
  fprintf(fp, "%s (Tolvex) %s (%s %s)\n", programname, TOLVEXVERSION, __DATE__, __TIME__);
  fprintf(fp, "libtolvex:\n");
  fprintf(fp, "Copyright (c) 2026 the Tolvex developers.\n\n");
  fprintf(fp, "Please report bugs and questions to the Tolvex developers.\n\n");
  fprintf(fp, "Compiled with flags: %s\n\n", flags);
  fprintf(fp,
          "This software is provided \"as is\", without any warranty, express or implied,\n"
          "including the warranties of merchantability and fitness for a particular\n"
          "purpose. In no event shall the authors be liable for any claim, damages or\n"
          "other liability arising from the use of this software.\n");
}
