// Memory-mapped files: whole files mapped read-only or copy-on-write in 64 slots named by their
// descriptors, with the mapping module and line, current and peak mapped bytes.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "foundation.h"

namespace {

// A slot is indexed by the file's descriptor, so only descriptors 0 to 63 can be mapped.
constexpr Sint MAXMAPPINGS = 64;

struct Mappingslot {
  void *address;     // start of the mapped view; nullptr marks a free slot
  Uint size;         // bytes mapped (the whole file)
  const char *file;  // module that made the mapping
  Uint line;         // line of that call
};

// As statics, all slots start with a null address, that is, free.
Mappingslot slots[MAXMAPPINGS];
Uint currentmappedbytes = 0;
// The highest value currentmappedbytes has reached; unmapping never lowers it.
Uint peakmappedbytes = 0;

// Checks the descriptor and the size of a file to be mapped; 0, or -1 with a message.
int checkmappingslot(const char *file, Uint line, const char *path, int fd, Uint size) {
  // An empty file is refused because mmap rejects a length of zero.
  if (size == 0) {
    ERRORMSG("%s, line %lu: cannot read file \"%s\": it is empty", file, line,
             messagename(path).text);
    return -1;
  }
  if (fd < 0) {
    ERRORMSG("%s, line %lu: cannot read file \"%s\": filedescriptor %ld is negative", file, line,
             messagename(path).text, (Sint)fd);
    return -1;
  }
  if ((Sint)fd >= MAXMAPPINGS) {
    ERRORMSG("%s, line %lu: cannot read file \"%s\": filedescriptor %ld is too large", file,
             line, messagename(path).text, (Sint)fd);
    return -1;
  }
  // A descriptor whose slot is still mapped cannot be mapped a second time.
  if (slots[fd].address != nullptr) {
    ERRORMSG("%s, line %lu: cannot read file \"%s\": filedescriptor %ld already in use", file,
             line, messagename(path).text, (Sint)fd);
    return -1;
  }
  return 0;
}

// Maps size bytes of the file open under fd into slot fd (which checkmappingslot accepted).
void *mapintoslot(const char *file, Uint line, const char *path, int fd, bool writable,
                  Uint size) {
  // A writable mapping is private, so writes change memory only and never reach the file. A
  // read-only mapping is shared.
  void *address = writable ? mmap(nullptr, (size_t)size, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0)
                           : mmap(nullptr, (size_t)size, PROT_READ, MAP_SHARED, fd, 0);
  if (address == MAP_FAILED) {
    int error = errno;
    ERRORMSG("%s, line %lu: cannot read file \"%s\": memorymapping via filedescriptor %ld "
             "failed: errno %d: %s",
             file, line, messagename(path).text, (Sint)fd, error, strerror(error));
    return nullptr;
  }
  Mappingslot *slot = slots + fd;
  slot->address = address;
  slot->size = size;
  slot->file = file;
  slot->line = line;
  currentmappedbytes += size;
  if (currentmappedbytes > peakmappedbytes) {
    peakmappedbytes = currentmappedbytes;
  }
  return address;
}

}  // namespace

// Returns the open descriptor and sets *size to the file's length. It returns -1, -2 or -3 when
// open, fstat or the directory check fails, closing the descriptor in the last two cases.
int openfileformapping(const char *file, Uint line, const char *path, Uint *size) {
  int fd = open(path, O_RDONLY);
  if (fd < 0) {
    ERRORMSG("%s, line %lu: cannot read file \"%s\": open failed: %s", file, line,
             messagename(path).text, strerror(errno));
    return -1;
  }
  struct stat status;
  if (fstat(fd, &status) != 0) {
    ERRORMSG("%s, line %lu: cannot read file \"%s\": cannot access status of file: %s", file,
             line, messagename(path).text, strerror(errno));
    close(fd);
    return -2;
  }
  // A directory opens and has a size, but cannot be mapped (the mapping fails with ENODEV).
  if (S_ISDIR(status.st_mode)) {
    ERRORMSG("%s, line %lu: cannot read file \"%s\": it is a directory", file, line,
             messagename(path).text);
    close(fd);
    return -3;
  }
  *size = (Uint)status.st_size;
  return fd;
}

// On success the descriptor stays open, held by its slot, until deletememorymap closes it. On any
// failure it is closed here and nullptr is returned.
void *creatememorymap(const char *file, Uint line, const char *path, bool writable, Uint *size) {
  int fd = openfileformapping(file, line, path, size);
  if (fd < 0) {
    return nullptr;
  }
  if (checkmappingslot(file, line, path, fd, *size) != 0) {
    close(fd);
    return nullptr;
  }
  void *address = mapintoslot(file, line, path, fd, writable, *size);
  if (address == nullptr) {
    close(fd);
  }
  return address;
}

// A mapping is found only by its exact start address; -1 means no slot starts there. The result of
// madvise is ignored.
int advisememorymap(const void *address, Mapaccess access) {
  for (const Mappingslot &slot : slots) {
    if (slot.address != nullptr && slot.address == address) {
      const int advice = access == Mapaccess::sequential ? MADV_SEQUENTIAL
                         : access == Mapaccess::random   ? MADV_RANDOM
                                                         : MADV_NORMAL;
      (void)madvise(slot.address, (size_t)slot.size, advice);
      return 0;
    }
  }
  return -1;
}

// The caller's descriptor is not closed on failure here. Once mapped, deletememorymap closes it.
void *creatememorymapfd(const char *file, Uint line, const char *path, int fd, bool writable,
                        Uint size) {
  if (checkmappingslot(file, line, path, fd, size) != 0) {
    return nullptr;
  }
  return mapintoslot(file, line, path, fd, writable, size);
}

// The slot is found by a linear scan of the addresses. It returns -1 for null, -2 for an address
// no slot holds, and -3 if munmap fails, in which case the slot stays mapped.
int deletememorymap(const char *file, Uint line, void *address) {
  if (address == nullptr) {
    ERRORMSG("%s: l. %ld: deletememorymap failed: mapped file is NULL", file, (Sint)line);
    return -1;
  }
  Sint fd;
  for (fd = 0; fd < MAXMAPPINGS && slots[fd].address != address; fd++) {
  }
  if (fd == MAXMAPPINGS) {
    ERRORMSG("%s: l. %ld: deletememorymap failed: cannot find filedescriptor for given address",
             file, (Sint)line);
    return -2;
  }
  Mappingslot *slot = slots + fd;
  if (munmap(slot->address, (size_t)slot->size) != 0) {
    int error = errno;
    ERRORMSG("%s: l. %ld: deletememorymap failed: munmap failed: mapped in file \"%s\",line "
             "%lu: errno %d: %s", file, (Sint)line, slot->file, slot->line, error,
             strerror(error));
    return -3;
  }
  slot->address = nullptr;
  // Unmapping more bytes than are counted as mapped means the accounting is broken, so the program
  // ends.
  if (currentmappedbytes < slot->size) {
    fprintf(stderr, "want to unmap %lu bytes, but only %lu bytes have been allocated\n",
            slot->size, currentmappedbytes);
    exit(EXIT_FAILURE);
  }
  currentmappedbytes -= slot->size;
  slot->size = 0;
  // When close fails, the mapping is already removed and its bytes are uncounted; only -4 reports
  // the failure.
  if (close((int)fd) != 0) {
    ERRORMSG("%s: l. %lu: deletememorymap failed: cannot close file \"%s\": %s", file, line,
             slot->file, strerror(errno));
    return -4;
  }
  return 0;
}

// Ends the program at the first slot still mapped, naming the module and line that made that
// mapping.
void checkmappedspaceleak(void) {
  for (Sint fd = 0; fd < MAXMAPPINGS; fd++) {
    if (slots[fd].address != nullptr) {
      fprintf(stderr, "space leak: memory for filedescriptor %ld not freed\n", fd);
      fprintf(stderr, "mapped in file \"%s\", line %lu\n", slots[fd].file, slots[fd].line);
      exit(EXIT_FAILURE);
    }
  }
}

Uint getmmapspacepeak(void) { return peakmappedbytes; }

Uint getmmapspacecurrent(void) { return currentmappedbytes; }

void showmmapspacepeak(void) {
  fprintf(stderr, "# mmap space peak in megabytes: %.2f\n", (double)peakmappedbytes / 1048575.0);
}

int readpagesizelevel(void) {
  (void)getenv("TOLVEXPAGESIZELEVEL");
  return 0;
}
