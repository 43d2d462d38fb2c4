// Option tables of the programs: declaration, lookup, combination checks, help text and its LaTeX
// form; scans of argument vectors before full parsing and splitting of argument strings.
//
// A program owns its table (a local array of n Optiondesc records, option k at position k). It
// calls initoptions, then addoption for every number in increasing order (the last one last),
// then procoption for each option word, reading the option's arguments itself, and finally
// checkexcludedoptions and checkillegaloptions with its lists. Every failure writes one line into
// the error-message buffer and returns the negative code given below; only a table whose numbers
// differ from their positions ends the program (during help output).
//
// Number lists are arrays of int32_t option numbers ended by -1. An exclusion table is one array
// of int32_t holding rows: an option number, the numbers of the options that cannot be combined
// with it, and -1; its length counts every integer, the -1 entries included.
#pragma once

#include <cstdint>

#include "foundation.h"

struct Optiondesc {
  const char *name;         // the option as typed, with its leading '-'
  const char *description;  // help text; may hold newlines
  Uint number;              // equal to the option's position in the table
  Uchar isset;              // 1 once the option was found on the command line
  Uchar declared;           // 1 once the option was declared
};

// One group of the LaTeX help: the number of its first option and its title (LaTeX text). A list
// of groups is in option order and ends with a pair whose number no later option reaches (e.g.
// {0, nullptr}).
struct Optiongroup {
  Uint firstoption;
  const char *title;
};

// One keyword of procargumentflag with the flag bit it stands for.
struct Optionargmodedesc {
  const char *name;
  Uint bitmask;
};

// Marks all n entries undeclared and unset.
void initoptions(Optiondesc *options, Uint numofoptions);
// Declares option number optnum. 0; -1 "option number %ld out of range [0,%lu]"; -2 "option %lu
// already declared" (numbers above 0); -3 "option %lu not declared" when optnum is the last
// number and an earlier one is still undeclared.
int addoption(Optiondesc *options, Uint numofoptions, Uint optnum, const char *optname,
              const char *optdesc);
// The position (= number) of the option named optstring, now marked set; -2 "illegal option
// \"%s\"" when no option has that name, -1 "option \"%s\" already set" when it was set before.
Sint procoption(Optiondesc *options, Uint numofoptions, const char *optstring);

// Help text on outfp (standard output for nullptr): one entry per option, the name left-aligned
// in a column as wide as the longest name shown plus 2, continuation lines of a description
// indented to the same column. A number that differs from its position prints
// "%s: optvalue %lu for option \"%s\" must be %lu\n" on stderr and exits 1.
void showoptions(FILE *outfp, const char *program, const Optiondesc *options,
                 Uint numofoptions);
// As showoptions without the options of the number list (width over the options shown).
void showoptionsexcept(FILE *outfp, const char *program, const Optiondesc *options,
                       const int32_t *excludetab, Uint numofoptions);
// As showoptionsexcept with the width taken over all options.
void showoptionswide(FILE *outfp, const char *program, const Optiondesc *options,
                     const int32_t *excludetab, Uint numofoptions);
// Without the options of both lists; the width excludes only the first list's options.
void showoptionsexceptboth(FILE *outfp, const char *program, const Optiondesc *options,
                           const int32_t *excludetab1, const int32_t *excludetab2,
                           Uint numofoptions);
// Only the options of the number list, width over them.
void showoptionsonly(FILE *outfp, const char *program, const Optiondesc *options,
                     const int32_t *onlytab, Uint numofoptions);
// The options as a LaTeX tabular on outfp (standard output for nullptr), each group introduced
// by "\Showoptiongroup{title}" when groups is not nullptr.
void showoptionslatex(FILE *outfp, const char *program, const Optiondesc *options,
                      const Optiongroup *groups, Uint numofoptions);
// As showoptionslatex without the options of the number list.
void showoptionslatexexcept(FILE *outfp, const char *program, const Optiondesc *options,
                            const Optiongroup *groups, const int32_t *excludetab,
                            Uint numofoptions);

// 0; -1 "option %s and option %s exclude each other" when a row's option and one of its listed
// options are both set.
int checkexcludedoptions(const Optiondesc *options, const int32_t *excludetab, Uint tablelength);
// 0; -1 "illegal option %s" for the first listed option that is set.
int checkillegaloptions(const Optiondesc *options, const int32_t *illegaltab);
// Verifies an exclusion table over numofoptions options: 0; -1 "option %s and option %s already
// specified as excluded" when a pair occurs twice (in either direction); -2 "option number %ld
// out of range [0,%lu]" for a number that names no option.
int checkexcludetable(const Optiondesc *options, Uint numofoptions, const int32_t *excludetab,
                      Uint tablelength);
// The exclusion table as a LaTeX tabular on standard output.
void showexcludelatex(const Optiondesc *options, const int32_t *excludetab, Uint tablelength);

// Adds the flag bit of the keyword argument (an argument of option optname) to *flags: 0; -2
// "illegal argument \"%s\" to option %s" when no keyword matches; -1 "argument \"%s\" to option
// %s already specified" when the bit is already in *flags.
int procargumentflag(Uint *flags, const char *optname, const char *argument,
                     const Optionargmodedesc *modedesc, Uint numofmodes);

// True when word is an option word: '-' followed by a letter.
bool isoptionword(const char *word);
// Index of the first word equal to name among argv[1] to argv[argc-1], else -1 (no message).
Sint findoptioninargv(const char *name, const char *const *argv, int argc);
// Index k of the first word equal to name among argv[1] to argv[argc-1], with *hasargument
// telling whether argv[k+1] exists and is not an option word; the last word counts as an
// argument only when lastmayargument is true (else it is reserved for the index name). -1 with
// "cannot find option \"%s\"" when absent.
Sint findoptionwithargument(bool lastmayargument, bool *hasargument, const char *name,
                            const char *const *argv, int argc);
// *indexname becomes an accounted copy (caller frees with FREESPACE) of the argument of
// -indexname, else of the base name of the argument of -db. 0; -2 "missing argument to option
// %s"; -3 "cannot find indexname".
int getindexnameoption(char **indexname, const char *const *argv, int argc);
// Splits the first arglength characters of argstring at blanks (each blank becomes a zero byte)
// into at most maxargs words stored in words[0..]; *argc becomes the number of words plus 1 (the
// caller's argv[0] comes before words); argstring[arglength] must be a zero byte. 0; -1
// "argument string too long" for a further word.
int splitargstring(char *argstring, Uint arglength, Uint maxargs, int *argc, char **words);
