// Loading of selection bundles and -complete plug-ins from shared objects, and the host records
// the plug-ins receive.
#include <cstring>
#include <dlfcn.h>
#include <string>

#include "finalmatch.h"
#include "frontend.h"
#include "matchinfo.h"
#include "selection.h"

// Loads a shared object; a name without '/' is looked up in the working directory as well
// (dlopen alone searches only the library path). NULL with the error message on failure.
static void *loadlibrary(const char *filename) {
  // RTLD_NOW resolves every undefined reference at load time, so a library that cannot be
  // completed fails here rather than at its first call; RTLD_LOCAL keeps its symbols out of the
  // resolution of libraries loaded later.
  void *handle = dlopen(filename, RTLD_NOW | RTLD_LOCAL);
  // The retry is made only for a bare name: the "./" prefix makes dlopen treat it as a path
  // relative to the working directory instead of searching the library path.
  if (handle == nullptr && strchr(filename, '/') == nullptr) {
    std::string local = std::string("./") + filename;
    handle = dlopen(local.c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  if (handle == nullptr) {
    // dlerror is read once, giving the message of the last failed dlopen; a missing message falls
    // back to "unknown error".
    const char *error = dlerror();
    ERRORMSG("error when handling shared libraries: %s",
             messagename(error == nullptr ? "unknown error" : error).text);
  }
  return handle;
}

// The address of symbol in the library, or NULL (dlerror is cleared first so that a missing
// symbol is told apart from one whose address is NULL).
static void *findsymbol(void *handle, const char *symbol) {
  // Clearing the pending error here lets callers read dlerror after a NULL result and know the
  // message belongs to this lookup.
  dlerror();
  return dlsym(handle, symbol);
}

int openselectionbundle(const char *filename, Selectionbundle *bundle) {
  // Zeroing first makes every optional entry point NULL until found, and leaves libraryhandle NULL
  // when loading fails.
  memset(bundle, 0, sizeof *bundle);
  bundle->libraryhandle = loadlibrary(filename);
  if (bundle->libraryhandle == nullptr) {
    return -1;
  }
  // selectmatch is the one required entry; without it the bundle is refused with -1.
  bundle->selectmatch =
      reinterpret_cast<Selectmatchfunction>(findsymbol(bundle->libraryhandle, "selectmatch"));
  if (bundle->selectmatch == nullptr) {
    const char *error = dlerror();
    ERRORMSG("error when handling shared libraries: %s",
             messagename(error == nullptr ? "symbol selectmatch not found" : error).text);
    return -1;
  }
  // The remaining four entries are optional: a missing one stays NULL and raises no error.
  bundle->selectmatchInit = reinterpret_cast<SelectmatchInitfunction>(
      findsymbol(bundle->libraryhandle, "selectmatchInit"));
  bundle->selectmatchWrap = reinterpret_cast<SelectmatchWrapfunction>(
      findsymbol(bundle->libraryhandle, "selectmatchWrap"));
  bundle->selectmatchHeader = reinterpret_cast<SelectmatchHeaderfunction>(
      findsymbol(bundle->libraryhandle, "selectmatchHeader"));
  bundle->selectmatchFinaltable = reinterpret_cast<SelectmatchFinaltablefunction>(
      findsymbol(bundle->libraryhandle, "selectmatchFinaltable"));
  return 0;
}

int closeselectionbundle(Selectionbundle *bundle) {
  (void)bundle;
  return 0;
}

int openplugin(const char *filename, Pluginhandle *handle) {
  // The handle starts zeroed, so on a load failure both libraryhandle and filename stay NULL.
  memset(handle, 0, sizeof *handle);
  void *library = loadlibrary(filename);
  if (library == nullptr) {
    return -1;
  }
  handle->libraryhandle = library;
  // The handle keeps its own copy of the name, released by closeplugin.
  handle->filename = DYNAMICSTRDUP(filename);
  auto getinterface =
      reinterpret_cast<Plugingetinterface>(findsymbol(library, PLUGININTERFACESYMBOL));
  if (getinterface == nullptr) {
    const char *error = dlerror();
    ERRORMSG("error when handling shared libraries: %s",
             messagename(error == nullptr ? "symbol tolvexplugingetinterface not found" : error)
                 .text);
    return -1;
  }
  // The plug-in fills handle->functions for the given host version and interface size; a non-zero
  // answer gives -2, set apart from the load and lookup failures, which give -1.
  if (getinterface(PLUGINHOSTVERSION, PLUGININTERFACESIZE, handle->functions) != 0) {
    ERRORMSG("entry point \"%s\" not found in \"%s\"", PLUGININTERFACESYMBOL,
             messagename(filename).text);
    return -2;
  }
  return 0;
}

int closeplugin(Pluginhandle *handle) {
  FREESPACE(handle->filename);
  return 0;
}

void initmotifcontext(Plugincontext *context, Matchoptions *matchoptions,
                      Virtualtree *virtualtree) {
  context->numofqueryfiles = matchoptions->numofqueryfiles;
  context->virtualtree = virtualtree;
  // online is exactly 1 or 0, by the SEARCHONLINE bit of searchkind.
  context->online = (matchoptions->searchkind & SEARCHONLINE) ? 1 : 0;
  context->programname = matchoptions->programname;
  context->indexname = matchoptions->indexname;
  context->queryfiles = matchoptions->queryfiles;
  context->processfinalmatch = processfinalmatch;
  context->showverbose = matchoptions->showverbose;
}

// Like initmotifcontext but with fewer fields; it always returns 0.
int initpfxscancontext(Pfxscancontext *context, Matchoptions *matchoptions,
                       Virtualtree *virtualtree) {
  context->virtualtree = virtualtree;
  context->programname = matchoptions->programname;
  context->indexname = matchoptions->indexname;
  context->processfinalmatch = processfinalmatch;
  context->showverbose = matchoptions->showverbose;
  return 0;
}

int startmotifsearch(Plugincontext *context, Matchoptions *matchoptions,
                     Virtualtree *virtualtree, Finalmatchinfo *finalmatchinfo, int32_t direction,
                     bool rolesswapped, Evaluetable *evaluetable, bool keeptable) {
  Matchinfo *matchinfo = ALLOCSPACE(nullptr, Matchinfo, 1);
  // The record is zeroed and stored in the context before initmatchinfo runs, so stopmotifsearch
  // can free it even when initialisation fails and -1 is returned.
  memset(matchinfo, 0, sizeof *matchinfo);
  context->matchinfo = matchinfo;
  // The two booleans come from single bits of showstring: SHOWNOEVALUE and SHOWSELFPALINDROMIC.
  if (initmatchinfo(matchinfo, virtualtree, nullptr, &matchoptions->matchparams,
                    matchoptions->outinfo.bestmode,
                    (matchoptions->outinfo.showstring & SHOWNOEVALUE) != 0,
                    (matchoptions->outinfo.showstring & SHOWSELFPALINDROMIC) != 0,
                    matchoptions->outinfo.selbundle, 0, finalmatchinfo, direction,
                    rolesswapped, processfinalmatch, evaluetable, keeptable) != 0) {
    return -1;
  }
  return 0;
}

int stopmotifsearch(Plugincontext *context) {
  // Releases the Matchinfo record that startmotifsearch allocated; call it once per started
  // search.
  FREESPACE(context->matchinfo);
  return 0;
}
