// Staged files: new files written under temporary names beside the files they are to replace,
// and put in place together once all of them are complete, so that a run that fails or is
// interrupted leaves the files it would have replaced as they were. Locks on the names whose
// files are staged keep two processes from staging and placing files of one name at once.
//
// The staged files of a process form one set, in the order they were staged. Their temporary
// files, and the lock files of the names the process holds, are removed when the set is
// discarded or the locks released, when the program exits with files still staged or names
// locked (exit from anywhere, also on a failure deep inside), and when a terminating signal
// (SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGXCPU, SIGXFSZ) arrives meanwhile and its action
// is the default one: the handler then removes them and ends the program by the same signal. A
// signal that the process ignores or handles itself is left alone.
//
// The set, the locks and the signal mask they hold back belong to the process: staged files
// serve single-threaded programs (the index builders).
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

// The paths of withdraw (in their order) at which a file (or a symbolic link) exists and that no
// staged file replaces: the files that placestagedfiles(withdraw) removes for good, known
// before it runs.
std::vector<std::string> stagedremovals(const std::vector<std::string> &withdraw);

// Puts every staged file in place. First, with nothing changed yet, a path of withdraw or of a
// staged file that names a folder is refused. Then, with the terminating signals held back so
// that the step is never cut halfway by them: the existing files of withdraw (in their order)
// and those the staged files replace are moved aside to temporary names (a symbolic link
// itself, never its target), every staged file is renamed over its path in staging order, and
// the files moved aside are removed. When a step fails, the files placed so far are removed and
// those moved aside are put back, so that the old files stand as before. A terminating signal
// that arrives meanwhile takes effect once the step is over. The step reports nothing.
// 0 (also with nothing staged); -1 with "cannot remove file \"%s\": %s" or "cannot create file
// \"%s\": %s" (the path, the reason), the staged files not yet placed removed.
int placestagedfiles(const std::vector<std::string> &withdraw);

// Removes the temporary files of every staged file (the files they were to replace stay as
// they are); afterwards nothing is staged. Nothing to do when nothing is staged.
void discardstagedfiles(void);

// Takes the lock of name without waiting: an exclusive advisory lock (flock) on the file
// "%s.lock" (name, then ".lock"; it is created when missing, never through a symbolic link). An
// advisory lock ends with the process that holds it, so a lock file left by a killed process
// does not stop anyone. After taking the lock the path is checked to name the file locked: a
// holder removes its lock file on release, and a lock taken on a file removed meanwhile is let
// go and taken again on the file now at the path. A name that this process holds already is
// held once. The lock is held until unlockstagingnames or the end of the process.
// 0; -1 another process holds the lock ("the lock file \"%s\" is held by another process");
// -2 the lock file cannot be opened or made ("cannot create file \"%s\": %s", the lock file,
// the reason; EEXIST when something else than a file stands there); -3 the file system refuses
// the lock ("cannot lock file \"%s\": %s").
int lockstagingname(const char *name);

// Releases every lock of the process and removes its lock file (when the path still names the
// file locked). Nothing to do when no lock is held.
void unlockstagingnames(void);
