// Times the suffix sorts alone on one symbol text (an index's .tis file): the linear-time sort
// with 32-bit and with 64-bit indexes, the 32-bit sort widened in place to 64-bit words, the lcp
// values by the Phi method, and libdivsufsort's divsufsort64.
// Usage: linearsort_timing TEXTFILE special|plain
#include <divsufsort64.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "linearsort.h"

namespace {

double seconds()
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

int main(int argc, char **argv)
{
  if (argc != 3 || (strcmp(argv[2], "special") != 0 && strcmp(argv[2], "plain") != 0)) {
    fprintf(stderr, "Usage: %s TEXTFILE special|plain\n", argv[0]);
    return 1;
  }
  const bool special = strcmp(argv[2], "special") == 0;
  FILE *in = fopen(argv[1], "rb");
  if (in == nullptr) {
    perror(argv[1]);
    return 1;
  }
  std::vector<Uchar> text;
  Uchar buffer[1 << 16];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, in)) > 0) {
    text.insert(text.end(), buffer, buffer + got);
  }
  fclose(in);
  const Uint n = text.size();
  printf("n=%lu", n);

  if (n <= LINEARSORTMAX32) {
    std::vector<uint32_t> suftab(n + 1);
    double start = seconds();
    linearsortsuffixes<uint32_t>(suftab.data(), text.data(), n, special);
    printf(" sort32=%.2f", seconds() - start);
    std::vector<uint32_t> lcptab(n + 1);
    start = seconds();
    linearlcpvalues<uint32_t>(lcptab.data(), suftab.data(), text.data(), n, special);
    printf(" lcp32=%.2f", seconds() - start);
  }
  {
    std::vector<Uint> suftab(n + 1);
    double start = seconds();
    linearsortsuffixes<Uint>(suftab.data(), text.data(), n, special);
    printf(" sort64=%.2f", seconds() - start);
    start = seconds();
    linearsortsuffixeswide(suftab.data(), text.data(), n, special);
    printf(" sortwide=%.2f", seconds() - start);
  }
  {
    std::vector<saidx64_t> suftab(n > 0 ? n : 1);
    const double start = seconds();
    divsufsort64(text.data(), suftab.data(), (saidx64_t)n);
    printf(" divsufsort64=%.2f", seconds() - start);
  }
  printf("\n");
  return 0;
}
