// The argument text of a matcher run ("# args=" line): the arguments joined with the index
// path made absolute, in full or shortened form, and its output or hand-over to a bundle.
#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>

#include "frontend.h"
#include "options.h"

// Most words of an argument text handed to selectmatchHeader.
constexpr Uint MAXARGSTRINGWORDS = 288;

// The options that the shortened text leaves out with their arguments.
static bool leftoutoption(const char *word) {
  static const char *const leftout[] = {"-s",   "-sort",     "-selfun", "-best",
                                        "-dbcluster", "-qspeedup", "-pp",     "-nonredundant"};
  for (const char *name : leftout) {
    if (strcmp(word, name) == 0) {
      return true;
    }
  }
  return false;
}

// The working directory, or "." when it cannot be read.
static std::string workingdirectory(void) {
  std::string buffer(256, '\0');
  while (true) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) {
      buffer.resize(strlen(buffer.c_str()));
      return buffer;
    }
    if (errno != ERANGE) {
      return ".";
    }
    buffer.assign(buffer.size() * 2, '\0');
  }
}

Sint makeargstring(char **argstring, int mode, int argc, const char **argv,
                   const char *lastarg) {
  int relative = checkonoff("TOLVEXRELATIVEINDEXPATH");
  if (relative < 0) {
    return -1;
  }
  std::string text;
  bool skipping = false;
  for (int i = 1; i < argc - 1; i++) {
    if (mode == 1) {
      if (isoptionword(argv[i])) {
        skipping = leftoutoption(argv[i]);
      }
      if (skipping) {
        continue;
      }
    }
    text += argv[i];
    text += ' ';
  }
  text += relative == 0 && lastarg[0] != '/' ? joinpath(workingdirectory(), lastarg)
                                               : std::string(lastarg);
  *argstring = ALLOCSPACE(nullptr, char, text.size() + 1);
  memcpy(*argstring, text.c_str(), text.size() + 1);
  return 0;
}

Sint showargsline(SelectmatchHeaderfunction selectmatchHeader, FILE *outfp, char *argstring,
                  int callargc, const char **callargv) {
  if (selectmatchHeader == nullptr) {
    fprintf(outfp, "%s%s\n", "# args=", argstring);
    return 0;
  }
  char *words[MAXARGSTRINGWORDS + 1];
  int wordcount;
  words[0] = const_cast<char *>("");
  if (splitargstring(argstring, (Uint)strlen(argstring), MAXARGSTRINGWORDS, &wordcount,
                     words + 1) != 0) {
    return -1;
  }
  const char **vector = const_cast<const char **>(words);
  if (callargc == 0) {
    if (selectmatchHeader(wordcount, vector, wordcount, vector) != 0) {
      return -2;
    }
  } else if (selectmatchHeader(wordcount, vector, callargc, callargv) != 0) {
    return -3;
  }
  return 0;
}
