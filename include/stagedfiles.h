// Staged files: new files written under temporary names beside the files they are to replace,
// and put in place together once all of them are complete, so that a run that fails or is
// interrupted leaves the files it would have replaced as they were.
//
// The staged files of a process form one set, in the order they were staged. Their temporary
// files are removed when the set is discarded, when the program exits with files still staged
// (exit from anywhere, also on a failure deep inside), and when a terminating signal (SIGHUP,
// SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGXCPU, SIGXFSZ) arrives while files are staged and its
// action is the default one: the handler then removes them and ends the program by the same
// signal. A signal that the process ignores or handles itself is left alone.
//
// The set and the signal mask it holds back belong to the process: staged files serve
// single-threaded programs (the index builders).
#pragma once

#include <string>
#include <vector>

#include "foundation.h"

// Creates a new file under a temporary name in the folder of path (made with mkstemp: an
// unpredictable name, created exclusively, with the permissions a new file of path would get)
// and returns a binary writing stream on it, registered under path, so that every message of
// the file layer names path and never the temporary name. The file is staged to replace path.
// The caller closes the stream with DELETEFILEHANDLE before the files are placed.
// NULL with "cannot open file \"%s\": %s" (path, the reason; EEXIST when path is staged
// already), nothing staged.
FILE *createstagedfile(const char *file, Uint line, const char *path);
#define CREATESTAGEDFILE(PATH) createstagedfile(TOLVEXFILE, (Uint)__LINE__, PATH)

// The temporary name of the file staged for path, for reading it back before it is placed;
// NULL when path is not staged. Valid until the set is placed or discarded.
const char *stagedname(const char *path);

// The paths of the staged files in staging order.
std::vector<std::string> stagedpaths(void);

// Puts every staged file in place. First, with nothing changed yet, a path of withdraw or of a
// staged file that names a folder is refused. Then, with the terminating signals held back so
// that the step is never cut halfway by them: the existing files of withdraw (in their order)
// and those the staged files replace are moved aside to temporary names (a symbolic link
// itself, never its target), every staged file is renamed over its path in staging order, and
// the files moved aside are removed. When a step fails, the files placed so far are removed and
// those moved aside are put back, so that the old files stand as before. A removed file that is
// not replaced by a staged one is reported afterwards as "remove file \"%s\"" through
// showverbose when given.
// 0 with nothing staged; -1 with "cannot remove file \"%s\": %s" or "cannot create file
// \"%s\": %s" (the path, the reason), the staged files not yet placed removed.
int placestagedfiles(const std::vector<std::string> &withdraw, Showverbose showverbose);

// Removes the temporary files of every staged file (the files they were to replace stay as
// they are); afterwards nothing is staged. Nothing to do when nothing is staged.
void discardstagedfiles(void);
