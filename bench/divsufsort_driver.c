/* The benchmark's peer: the suffix array of a symbol text (an index's .tis file: one code per
 * byte) built by libdivsufsort's 64-bit divsufsort64, optionally written as 64-bit words.
 * Usage: divsufsort_driver TEXTFILE [SUFFIXARRAYFILE]
 * Prints the text length and the time of the sort alone on standard output. */
#include <divsufsort64.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double seconds(void)
{
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec + 1e-9 * (double)ts.tv_nsec;
}

int main(int argc, char **argv)
{
  if (argc < 2 || argc > 3) {
    fprintf(stderr, "Usage: %s TEXTFILE [SUFFIXARRAYFILE]\n", argv[0]);
    return 1;
  }
  FILE *in = fopen(argv[1], "rb");
  if (in == NULL) {
    perror(argv[1]);
    return 1;
  }
  fseek(in, 0, SEEK_END);
  const long n = ftell(in);
  fseek(in, 0, SEEK_SET);
  sauchar_t *text = malloc(n > 0 ? (size_t)n : 1);
  saidx64_t *sa = malloc(sizeof(saidx64_t) * (size_t)(n > 0 ? n : 1));
  if (text == NULL || sa == NULL || fread(text, 1, (size_t)n, in) != (size_t)n) {
    fprintf(stderr, "%s: cannot read %ld bytes\n", argv[1], n);
    return 1;
  }
  fclose(in);
  const double start = seconds();
  if (divsufsort64(text, sa, (saidx64_t)n) != 0) {
    fprintf(stderr, "divsufsort64 failed\n");
    return 1;
  }
  const double sorted = seconds();
  if (argc == 3) {
    FILE *out = fopen(argv[2], "wb");
    if (out == NULL || fwrite(sa, sizeof(saidx64_t), (size_t)n, out) != (size_t)n ||
        fclose(out) != 0) {
      perror(argv[2]);
      return 1;
    }
  }
  printf("n=%ld sort=%.2f\n", n, sorted - start);
  free(sa);
  free(text);
  return 0;
}
