// The failure lines, the plain verbose printer and the end-of-program checks shared by the mains.
#include "utilities.h"

int showprogramfailure(const char *programname) {
  fprintf(stderr, "%s: %s\n", programname, errormessagebuffer());
  return 1;
}

int showfailurebycode(Sint code, const char *programname) {
  if (code == -1) {
    fprintf(stderr, "%s\n", errormessagebuffer());
    return 1;
  }
  return showprogramfailure(programname);
}

void showplainline(const char *line) {
  printf("%s\n", line);
}

int checkstandardoutput(const char *programname) {
  return flushwrittenstream(stdout) == 0 ? 0 : showprogramfailure(programname);
}

int finishprogram(const char *programname) {
  if (checkstandardoutput(programname) != 0) {
    return 1;
  }
  checkspaceleak();
  checkmappedspaceleak();
  checkfilehandles();
  return 0;
}
