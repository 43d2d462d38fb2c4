// Option tables of the programs: declaration, lookup, combination checks, help text and its LaTeX
// form; scans of argument vectors, splitting of argument strings and on/off variables.
#include "options.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The list ends at the first -1 entry; a null list counts as empty, so an absent skip or only
// table matches no option.
bool innumberlist(const int32_t *list, Uint number) {
  if (list == nullptr) {
    return false;
  }
  for (; *list != -1; list++) {
    if ((Uint)*list == number) {
      return true;
    }
  }
  return false;
}

// The help shows an option when it is in onlytab (if given) and in neither skip list.
struct Helpselection {
  const int32_t *skip1 = nullptr;    // hidden, left out of the width
  const int32_t *skip2 = nullptr;    // hidden, counted in the width
  const int32_t *onlytab = nullptr;  // when given, only these are shown
  bool widthoverall = false;         // width over all options
};

// The only table is tested first: an option that is missing from it stays hidden even when no skip
// list names it.
bool shown(const Helpselection &selection, Uint number) {
  if (selection.onlytab != nullptr && !innumberlist(selection.onlytab, number)) {
    return false;
  }
  return !innumberlist(selection.skip1, number) && !innumberlist(selection.skip2, number);
}

// Every entry's number must equal its index in the table. A mismatch prints to stderr and ends the
// program with EXIT_FAILURE instead of printing wrong help.
void checknumbering(const char *program, const Optiondesc *options, Uint position) {
  if (options[position].number != position) {
    fprintf(stderr, "%s: optvalue %lu for option \"%s\" must be %lu\n", program,
            options[position].number, options[position].name, position);
    exit(EXIT_FAILURE);
  }
}

void showhelp(FILE *outfp, const char *program, const Optiondesc *options, Uint numofoptions,
              const Helpselection &selection) {
  if (outfp == nullptr) {
    outfp = stdout;
  }
  size_t maxlength = 0;
  for (Uint i = 0; i < numofoptions; i++) {
    // Which names widen the column: all of them with widthoverall; otherwise only the listed ones
    // when an only table is given, or else every name not in skip1. Names that skip2 hides still
    // count. Example: with "-a" shown and "-verbose" in skip2, maxlength is 8 and width is 10, so
    // "-a" is padded to 10 columns.
    bool counted = selection.widthoverall ||
                   (selection.onlytab == nullptr ? !innumberlist(selection.skip1, i)
                                                 : innumberlist(selection.onlytab, i));
    if (counted && strlen(options[i].name) > maxlength) {
      maxlength = strlen(options[i].name);
    }
  }
  const int width = (int)maxlength + 2;
  for (Uint i = 0; i < numofoptions; i++) {
    if (!shown(selection, i)) {
      continue;
    }
    // Numbering is checked only for the options that are printed.
    checknumbering(program, options, i);
    fprintf(outfp, "%-*s", width, options[i].name);
    for (const char *cptr = options[i].description; *cptr != '\0'; cptr++) {
      // A newline in a description continues on the next line, padded by width blanks, so the text
      // stays aligned under the description column.
      if (*cptr == '\n') {
        fprintf(outfp, "\n%-*s", width, " ");
      } else {
        fputc(*cptr, outfp);
      }
    }
    fputc('\n', outfp);
  }
}

// An option name in LaTeX: without its leading '-' when a letter follows.
const char *latexname(const char *name) {
  return (name[0] == '-' && isalpha((unsigned char)name[1])) ? name + 1 : name;
}

// groups is read in order and stops at an entry with a null title. A group heading is printed just
// before the option whose number equals that group's firstoption, so the groups must follow the
// order of the options.
void showlatex(FILE *outfp, const char *program, const Optiondesc *options,
               const Optiongroup *groups, const int32_t *excludetab, Uint numofoptions) {
  if (outfp == nullptr) {
    outfp = stdout;
  }
  fprintf(outfp, "\\begin{tabular}{ll}\\hline\n");
  for (Uint i = 0; i < numofoptions; i++) {
    if (innumberlist(excludetab, i)) {
      continue;
    }
    checknumbering(program, options, i);
    if (groups != nullptr && groups->title != nullptr && options[i].number == groups->firstoption) {
      fprintf(outfp, "\\Showoptiongroup{%s}\n", groups->title);
      groups++;
    }
    fprintf(outfp, "\\Showoption{%s}& ", latexname(options[i].name));
    // Only the first line of a description goes into the table.
    for (const char *cptr = options[i].description; *cptr != '\0' && *cptr != '\n'; cptr++) {
      // '%' would start a LaTeX comment, so it and '>' are written through \symbol with their
      // character code.
      if (*cptr == '>' || *cptr == '%') {
        fprintf(outfp, "$\\symbol{%lu}$", (Uint)(Uchar)*cptr);
      } else {
        fputc(*cptr, outfp);
      }
    }
    fprintf(outfp, "\n\\\\\n");
  }
  fprintf(outfp, "\\hline\n");
  fprintf(outfp, "\\end{tabular}\n");
}

}  // namespace

// An unset variable or "off" gives 0 and "on" gives 1. Any other value, such as "ON", is reported
// and gives -1.
int checkonoff(const char *varname) {
  const char *value = getenv(varname);
  if (value == nullptr || strcmp(value, "off") == 0) {
    return 0;
  }
  if (strcmp(value, "on") == 0) {
    return 1;
  }
  ERRORMSG("environment variable %s must set \"on\" or \"off\"", varname);
  return -1;
}

// Each entry gets its index as its number and is marked undeclared, which lets addoption's
// completeness check find gaps.
void initoptions(Optiondesc *options, Uint numofoptions) {
  for (Uint i = 0; i < numofoptions; i++) {
    options[i].name = nullptr;
    options[i].description = nullptr;
    options[i].number = i;
    options[i].isset = 0;
    options[i].declared = 0;
  }
}

int addoption(Optiondesc *options, Uint numofoptions, Uint optnum, const char *optname,
              const char *optdesc) {
  // optnum must lie in [0, numofoptions-1]; otherwise -1 is returned and nothing changes.
  if (optnum >= numofoptions) {
    ERRORMSG("option number %ld out of range [0,%lu]", (Sint)optnum, numofoptions - 1);
    return -1;
  }
  if (optnum > 0 && options[optnum].declared) {
    ERRORMSG("option %lu already declared", optnum);
    return -2;
  }
  options[optnum].name = optname;
  options[optnum].description = optdesc;
  options[optnum].number = optnum;
  options[optnum].isset = 0;
  options[optnum].declared = 1;
  // Declaring the last number checks that every slot is declared, so the last option must be
  // declared last. Example: with 3 options, declaring only 0 and then 2 gives -3 with "option 1
  // not declared".
  if (optnum == numofoptions - 1) {
    for (Uint i = 0; i < numofoptions; i++) {
      if (!options[i].declared) {
        ERRORMSG("option %lu not declared", i);
        return -3;
      }
    }
  }
  return 0;
}

// Searches the declared options for an exact name match and marks the match as set. It returns the
// option's index, -1 when the same option is given twice, or -2 for an unknown word.
Sint procoption(Optiondesc *options, Uint numofoptions, const char *optstring) {
  for (Uint i = 0; i < numofoptions; i++) {
    if (options[i].declared && strcmp(optstring, options[i].name) == 0) {
      if (options[i].isset) {
        ERRORMSG("option \"%s\" already set", optstring);
        return -1;
      }
      options[i].isset = 1;
      return (Sint)i;
    }
  }
  ERRORMSG("illegal option \"%s\"", messagename(optstring).text);
  return -2;
}

// No selection: every option is shown and every name counts for the width.
void showoptions(FILE *outfp, const char *program, const Optiondesc *options,
                 Uint numofoptions) {
  showhelp(outfp, program, options, numofoptions, Helpselection{});
}

void showoptionsexcept(FILE *outfp, const char *program, const Optiondesc *options,
                       const int32_t *excludetab, Uint numofoptions) {
  Helpselection selection;
  selection.skip1 = excludetab;
  showhelp(outfp, program, options, numofoptions, selection);
}

// The hidden options still count for the width, so the column matches the one in the full help.
void showoptionswide(FILE *outfp, const char *program, const Optiondesc *options,
                     const int32_t *excludetab, Uint numofoptions) {
  Helpselection selection;
  selection.skip1 = excludetab;
  selection.widthoverall = true;
  showhelp(outfp, program, options, numofoptions, selection);
}

// Options in excludetab1 are hidden and left out of the width; options in excludetab2 are hidden
// but still counted.
void showoptionsexceptboth(FILE *outfp, const char *program, const Optiondesc *options,
                           const int32_t *excludetab1, const int32_t *excludetab2,
                           Uint numofoptions) {
  Helpselection selection;
  selection.skip1 = excludetab1;
  selection.skip2 = excludetab2;
  showhelp(outfp, program, options, numofoptions, selection);
}

void showoptionsonly(FILE *outfp, const char *program, const Optiondesc *options,
                     const int32_t *onlytab, Uint numofoptions) {
  Helpselection selection;
  selection.onlytab = onlytab;
  showhelp(outfp, program, options, numofoptions, selection);
}

void showoptionslatex(FILE *outfp, const char *program, const Optiondesc *options,
                      const Optiongroup *groups, Uint numofoptions) {
  showlatex(outfp, program, options, groups, nullptr, numofoptions);
}

void showoptionslatexexcept(FILE *outfp, const char *program, const Optiondesc *options,
                            const Optiongroup *groups, const int32_t *excludetab,
                            Uint numofoptions) {
  showlatex(outfp, program, options, groups, excludetab, numofoptions);
}

// The table is a run of rows. Each row holds an option, then the options it excludes, then -1;
// tablelength counts every entry, including the -1s. Example: {0,2,3,-1,1,2,-1} with length 7
// means 0 excludes 2 and 3, and 1 excludes 2. Returns -1 at the first pair where both options are
// set.
int checkexcludedoptions(const Optiondesc *options, const int32_t *excludetab, Uint tablelength) {
  Uint i = 0;
  while (i < tablelength) {
    const int32_t rowoption = excludetab[i];
    Uint j = i + 1;
    for (; j < tablelength && excludetab[j] != -1; j++) {
      if (options[rowoption].isset && options[excludetab[j]].isset) {
        ERRORMSG("option %s and option %s exclude each other", options[rowoption].name,
                 options[excludetab[j]].name);
        return -1;
      }
    }
    // j stands on the row's -1, so the next row starts just past it.
    i = j + 1;
  }
  return 0;
}

// Returns -1 at the first option of the -1-terminated list that was given.
int checkillegaloptions(const Optiondesc *options, const int32_t *illegaltab) {
  for (; *illegaltab != -1; illegaltab++) {
    if (options[*illegaltab].isset) {
      ERRORMSG("illegal option %s", options[*illegaltab].name);
      return -1;
    }
  }
  return 0;
}

int checkexcludetable(const Optiondesc *options, Uint numofoptions, const int32_t *excludetab,
                      Uint tablelength) {
  // marked is a numofoptions by numofoptions matrix, filled symmetrically. Example: a row 0
  // excluding 2 marks both (0,2) and (2,0), so a later row 2 excluding 0 is reported as a repeat
  // with -1.
  std::vector<bool> marked(numofoptions * numofoptions, false);
  auto inrange = [&](int32_t number) {
    if (number < 0 || (Uint)number >= numofoptions) {
      ERRORMSG("option number %ld out of range [0,%lu]", (Sint)number, numofoptions - 1);
      return false;
    }
    return true;
  };
  Uint i = 0;
  while (i < tablelength) {
    const int32_t rowoption = excludetab[i];
    // A number outside [0, numofoptions-1] gives -2 before any option entry is read with it.
    if (!inrange(rowoption)) {
      return -2;
    }
    Uint j = i + 1;
    for (; j < tablelength && excludetab[j] != -1; j++) {
      const int32_t other = excludetab[j];
      if (!inrange(other)) {
        return -2;
      }
      if (marked[(Uint)rowoption * numofoptions + (Uint)other]) {
        ERRORMSG("option %s and option %s already specified as excluded",
                 options[rowoption].name, options[other].name);
        return -1;
      }
      marked[(Uint)rowoption * numofoptions + (Uint)other] = true;
      marked[(Uint)other * numofoptions + (Uint)rowoption] = true;
    }
    i = j + 1;
  }
  return 0;
}

// Writes to stdout one table line per row of the exclude table, in the row format that
// checkexcludedoptions reads.
void showexcludelatex(const Optiondesc *options, const int32_t *excludetab, Uint tablelength) {
  printf("\\begin{tabular}{|l|l|}\\hline\n");
  printf("option&cannot be combined with option\\\\\\hline\n");
  Uint combinations = 0;
  Uint i = 0;
  while (i < tablelength) {
    if (i > 0) {
      printf("\\\\\\hline\n");
    }
    printf("\\Showoption{%s}& ", latexname(options[excludetab[i]].name));
    Uint sum = 0;
    Uint j = i + 1;
    for (; j < tablelength && excludetab[j] != -1; j++) {
      const char *name = options[excludetab[j]].name;
      printf("\\Showoption{%s} ", latexname(name));
      combinations++;
      sum += (Uint)strlen(name);
      // Once the names on a line pass 40 characters, a new line starts with an empty first cell.
      // This happens only when another name follows, so no empty line is printed.
      if (sum > 40 && j + 1 < tablelength && excludetab[j + 1] != -1) {
        printf("\\\\\n&");
        sum = 0;
      }
    }
    i = j + 1;
  }
  printf("\\\\\\hline");
  printf("\n\\end{tabular}\n");
  // The count covers pairs as they are listed, so a pair listed in both directions counts twice.
  printf("%% number of exclude combinations: %lu\n", combinations);
}

int procargumentflag(Uint *flags, const char *optname, const char *argument,
                     const Optionargmodedesc *modedesc, Uint numofmodes) {
  for (Uint i = 0; i < numofmodes; i++) {
    if (strcmp(argument, modedesc[i].name) == 0) {
      // The argument is refused when any bit of its mask is already set in flags.
      if ((*flags & modedesc[i].bitmask) != 0) {
        ERRORMSG("argument \"%s\" to option %s already specified", modedesc[i].name, optname);
        return -1;
      }
      *flags |= modedesc[i].bitmask;
      return 0;
    }
  }
  ERRORMSG("illegal argument \"%s\" to option %s", messagename(argument).text, optname);
  return -2;
}

// A '-' followed by a non-letter, as in "-5", counts as an argument rather than an option.
bool isoptionword(const char *word) {
  return word[0] == '-' && isalpha((unsigned char)word[1]);
}

Sint findoptioninargv(const char *name, const char *const *argv, int argc) {
  // Index 0 is skipped; the first exact match is returned.
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], name) == 0) {
      return (Sint)i;
    }
  }
  return -1;
}

Sint findoptionwithargument(bool lastmayargument, bool *hasargument, const char *name,
                            const char *const *argv, int argc) {
  Sint k = findoptioninargv(name, argv, argc);
  if (k < 0) {
    ERRORMSG("cannot find option \"%s\"", name);
    return -1;
  }
  // When lastmayargument is false, the last word cannot be an option's argument. Example: with
  // "prog -x file", argc is 3, limit is 2 and k+1 is 2, so there is no argument; with true, "file"
  // would count as one.
  const Sint limit = lastmayargument ? (Sint)argc : (Sint)argc - 1;
  *hasargument = (k + 1 < limit) && !isoptionword(argv[k + 1]);
  return k;
}

// -indexname takes precedence over -db; with -db the base name of its argument is used. *indexname
// is allocated by DYNAMICSTRDUP.
int getindexnameoption(char **indexname, const char *const *argv, int argc) {
  bool hasargument = false;
  Sint k = findoptioninargv("-indexname", argv, argc);
  if (k >= 0) {
    // Its result is not needed, since the option is already known to be present; the call only
    // sets hasargument.
    findoptionwithargument(true, &hasargument, "-indexname", argv, argc);
    if (!hasargument) {
      ERRORMSG("missing argument to option %s", "-indexname");
      return -2;
    }
    *indexname = DYNAMICSTRDUP(argv[k + 1]);
    return 0;
  }
  k = findoptioninargv("-db", argv, argc);
  if (k >= 0) {
    findoptionwithargument(true, &hasargument, "-db", argv, argc);
    if (!hasargument) {
      ERRORMSG("missing argument to option %s", "-db");
      return -2;
    }
    char *basename = kx_getbasename(argv[k + 1]);
    *indexname = DYNAMICSTRDUP(basename);
    free(basename);
    return 0;
  }
  ERRORMSG("cannot find indexname");
  return -3;
}

// Splits in place: each blank becomes '\0' and words[] points into argstring. Only ' ' separates
// words, and a run of blanks yields no empty word. Example: "ab  c" with length 5 gives "ab" and
// "c", and *argc is 3, one more than the number of words. A word beyond maxargs gives -1.
int splitargstring(char *argstring, Uint arglength, Uint maxargs, int *argc, char **words) {
  Uint numofwords = 0;
  bool afterblank = true;
  for (Uint i = 0; i < arglength; i++) {
    if (argstring[i] == ' ') {
      argstring[i] = '\0';
      afterblank = true;
    } else {
      if (afterblank) {
        if (numofwords == maxargs) {
          ERRORMSG("argument string too long");
          return -1;
        }
        words[numofwords++] = argstring + i;
      }
      afterblank = false;
    }
  }
  *argc = (int)numofwords + 1;
  return 0;
}
