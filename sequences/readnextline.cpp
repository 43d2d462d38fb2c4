// Reading text lines of any length into a growing line buffer, and the longest line of a stream.
#include "seqinput.h"

static constexpr Uint LINEBUFFERSTEP = 512;

int readnextline(FILE *fp, Linebuffer *line)
{
  int c;
  while ((c = std::getc(fp)) != EOF) {
    // Room for this byte and the terminating 0.
    if (line->length + 2 > line->allocated) {
      line->allocated += LINEBUFFERSTEP;
      line->data = ALLOCSPACE(line->data, Uchar, line->allocated);
    }
    if (c == '\n') {
      line->data[line->length] = 0;
      return 0;
    }
    line->data[line->length++] = (Uchar)c;
  }
  return -1;
}

Uint maxlinelength(FILE *fp)
{
  Uint maxlength = 0, current = 0;
  int c;
  while ((c = std::getc(fp)) != EOF) {
    if (c == '\n') {
      current = 0;
    } else if (++current > maxlength) {
      maxlength = current;
    }
  }
  return maxlength;
}
