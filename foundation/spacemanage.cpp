// Accounted memory: every heap block of the suite's own data is recorded with the module and
// line that requested it, in a red-black tree by address, with current and peak bytes.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "foundation.h"
#include "redblack.h"

namespace {

// The description of one accounted block.
struct Spaceblock {
  void *address;     // first byte of the block; the key
  Uint size;         // bytes of one cell
  Uint count;        // number of cells
  const char *file;  // module of the latest allocspace call on this block
  Uint line;         // line of that call
};

// The monitor setting is read lazily, on the first allocspace call.
enum class Monitor { unread, on, off };

// Records every live block, keyed by address. Its descriptions are allocated with plain malloc,
// outside the accounting.
Redblacknode *spaceblocktree = nullptr;
// currentbytes is the sum of size times count over the recorded blocks. peakbytes is the largest
// value it has reached since the last checkspaceleak.
Uint currentbytes = 0;
Uint peakbytes = 0;
Monitor monitor = Monitor::unread;

// Addresses are compared as integers, because relational comparison of unrelated pointers is not
// defined in C++.
int comparespaceblocks(const void *key1, const void *key2, void *) {
  const auto a1 = reinterpret_cast<uintptr_t>(static_cast<const Spaceblock *>(key1)->address);
  const auto a2 = reinterpret_cast<uintptr_t>(static_cast<const Spaceblock *>(key2)->address);
  return a1 < a2 ? -1 : (a1 > a2 ? 1 : 0);
}

// Builds a probe that has only its address set, since comparespaceblocks reads nothing else. A
// null result is treated as "not recorded".
Spaceblock *findspaceblock(const void *ptr) {
  Spaceblock key{};
  key.address = const_cast<void *>(ptr);
  return static_cast<Spaceblock *>(
      redblacktreefind(&key, &spaceblocktree, comparespaceblocks, nullptr));
}

// Reports errno's text together with the current byte total, then ends the program. No allocation
// failure returns to the caller.
[[noreturn]] void allocationfailure(const char *file, Uint line, const char *step, Uint size,
                                    Uint count, const char *diagnosis) {
  fprintf(stderr,
          "file \"%s\", line %lu; %s failed; cannot allocate %lu blocks of size %lu; "
          "diagnosis: %s, current number of allocated bytes is %lu, %s\n",
          file, line, step, count, size, diagnosis, currentbytes, strerror(errno));
  exit(EXIT_FAILURE);
}

void readmonitorsetting(void) {
  int setting = checkonoff("TOLVEXSPACEMONITOR");
  if (setting < 0) {
    fprintf(stderr, "%s\n", errormessagebuffer());
    exit(EXIT_FAILURE);
  }
  // Any non-negative setting other than 1 turns the monitor off.
  monitor = setting == 1 ? Monitor::on : Monitor::off;
}

void insertspaceblock(Spaceblock *block) {
  bool created;
  redblacktreeinsert(block, &created, &spaceblocktree, comparespaceblocks, nullptr);
  if (!created) {
    NOTSUPPOSED;  // the system allocator handed out an address that is still recorded
  }
}

// A request of 0 bytes asks the system for 1 byte, so that every recorded block has its own
// address and a resize to 0 bytes keeps a valid block.
size_t systembytes(Uint bytes) { return bytes == 0 ? 1 : (size_t)bytes; }

// Overflow skips the system call entirely and sets errno to ENOMEM, so the failure message names a
// reason.
void *addnewspaceblock(const char *file, Uint line, Uint size, Uint count, Uint bytes,
                       bool overflow) {
  static const char *step = "addnewspaceblock";
  auto *block = static_cast<Spaceblock *>(malloc(sizeof(Spaceblock)));
  if (block == nullptr) {
    allocationfailure(file, line, step, size, count,
                      "not enough space for the block description tree");
  }
  void *address = overflow ? nullptr : realloc(nullptr, systembytes(bytes));
  if (address == nullptr) {
    free(block);
    if (overflow) {
      errno = ENOMEM;
    }
    allocationfailure(file, line, step, size, count, "not enough space for the space block");
  }
  block->address = address;
  block->size = size;
  block->count = count;
  block->file = file;
  block->line = line;
  insertspaceblock(block);
  return address;
}

// An address that was never recorded ends the program rather than reaching realloc.
void *reusespaceblock(const char *file, Uint line, void *ptr, Uint size, Uint count, Uint bytes,
                      bool overflow) {
  static const char *step = "reusespaceblock";
  Spaceblock *block = findspaceblock(ptr);
  if (block == nullptr) {
    allocationfailure(file, line, step, size, count, "cannot find space block");
  }
  void *address = overflow ? nullptr : realloc(ptr, systembytes(bytes));
  if (address == nullptr) {
    if (overflow) {
      errno = ENOMEM;
    }
    allocationfailure(file, line, step, size, count, "not enough space for the space block");
  }
  // When realloc moves the block, its description is deleted and reinserted under the new address
  // so the tree stays ordered by address.
  if (address != ptr) {
    if (redblacktreedelete(block, &spaceblocktree, comparespaceblocks, nullptr) != 0) {
      allocationfailure(file, line, step, size, count, "deletion of resourcevalue failed");
    }
    block->address = address;
    insertspaceblock(block);
  }
  // Only the old size is removed here, and allocspace adds the new one. For example, going from 10
  // cells of 8 bytes to 20 takes away 80 and then adds 160.
  const Uint oldbytes = block->size * block->count;
  if (currentbytes < oldbytes) {
    fprintf(stderr, "want to free %lu bytes, but only %lu bytes have been allocated\n", oldbytes,
            currentbytes);
    exit(EXIT_FAILURE);
  }
  currentbytes -= oldbytes;
  block->size = size;
  block->count = count;
  block->file = file;
  block->line = line;
  return address;
}

const Spaceblock *lowestspaceblock(void) {
  return static_cast<const Spaceblock *>(redblacktreeminimum(spaceblocktree));
}

int showactiveblock(const void *key, Redblackvisit which, Uint, void *) {
  // A node is reported once, at its postorder or leaf visit, not at every visit.
  if (which == Redblackpostorder || which == Redblackleaf) {
    const auto *block = static_cast<const Spaceblock *>(key);
    printf("# activated block: allocated in file \"%s\", line %lu\n", block->file, block->line);
  }
  return 0;
}

}  // namespace

void *allocspace(const char *file, Uint line, void *ptr, Uint size, Uint count) {
  if (monitor == Monitor::unread) {
    readmonitorsetting();
  }
  Uint bytes = 0;
  // A request counts as impossible when size times count wraps or exceeds PTRDIFF_MAX. For
  // example, 8 bytes times 2^61 cells wraps to 0.
  const bool overflow = __builtin_mul_overflow(size, count, &bytes) ||
                        bytes > (Uint)PTRDIFF_MAX;
  void *address = ptr == nullptr ? addnewspaceblock(file, line, size, count, bytes, overflow)
                                 : reusespaceblock(file, line, ptr, size, count, bytes, overflow);
  // The peak is updated after the new size is added, so it includes this request.
  currentbytes += bytes;
  if (currentbytes > peakbytes) {
    peakbytes = currentbytes;
  }
  if (monitor == Monitor::on) {
    printf("file \"%s\", line %lu; allocspace okay; allocated %lu blocks of size %lu; "
           "current number of allocated bytes is %lu\n",
           file, line, count, size, currentbytes);
  }
  return address;
}

void freespaceviaptr(const char *file, Uint line, void *ptr) {
  if (ptr == nullptr) {
    fprintf(stderr, "freespaceviaptr(file=%s,line=%lu): Cannot free NULL-ptr\n", file, line);
    exit(EXIT_FAILURE);
  }
  // Freeing a null pointer or an unrecorded address ends the program instead of returning.
  Spaceblock *block = findspaceblock(ptr);
  if (block == nullptr) {
    fprintf(stderr, "freespaceviaptr(file=%s,line=%lu):  cannot find space block\n", file, line);
    exit(EXIT_FAILURE);
  }
  if (monitor == Monitor::on) {
    // The printed total is the one before this block is subtracted.
    printf("file \"%s\", line %lu; free okay; free %lu blocks of size %lu; "
           "current number of allocated bytes is %lu\n",
           file, line, block->count, block->size, currentbytes);
  }
  const Uint blockbytes = block->size * block->count;
  if (currentbytes < blockbytes) {
    fprintf(stderr, "want to free %lu bytes, but only %lu bytes have been allocated\n",
            blockbytes, currentbytes);
    exit(EXIT_FAILURE);
  }
  currentbytes -= blockbytes;
  if (redblacktreedelete(block, &spaceblocktree, comparespaceblocks, nullptr) != 0) {
    fprintf(stderr, "freespaceviaptr(file=%s,line=%lu):  cannot delete block description\n",
            file, line);
    exit(EXIT_FAILURE);
  }
  // The description is unlinked from the tree before anything is freed, and the user block is
  // freed before its description.
  free(block->address);
  free(block);
}

int checkspaceleak(void) {
  // Only the lowest-address survivor is reported before exiting. The counters reset to zero only
  // when no block remains.
  const Spaceblock *block = lowestspaceblock();
  if (block != nullptr) {
    fprintf(stderr, "space leak: main memory for block not freed\n");
    fprintf(stderr, "%lu cells of size %lu\n", block->count, block->size);
    fprintf(stderr, "allocated: ");
    if (block->file == nullptr) {
      fprintf(stderr, "cannot identify\n");
    } else {
      fprintf(stderr, "file \"%s\", line %lu\n", block->file, block->line);
    }
    exit(EXIT_FAILURE);
  }
  currentbytes = 0;
  peakbytes = 0;
  return 0;
}

Uint getspacepeak(void) { return peakbytes; }

Uint getspacecurrent(void) { return currentbytes; }

void spaceblockinfo(const char *file, Uint line, const void *ptr) {
  printf("# file \"%s\", line %lu: ", file, line);
  const Spaceblock *block = findspaceblock(ptr);
  if (block == nullptr) {
    // stdout is flushed first so the partial "# file" line appears before the error on stderr.
    fflush(stdout);
    fprintf(stderr, "Cannot find space block\n");
    exit(EXIT_FAILURE);
  }
  printf("# spaceblockinfo finds block: ");
  printf(" allocated in file \"%s\", line %lu\n", block->file, block->line);
  printf("# it is a block with %lu cells of size %lu\n", block->count, block->size);
}

void showactivespaceblocks(void) {
  redblacktreewalk(spaceblocktree, showactiveblock, nullptr);
}

void showspacepeak(void) {
  fprintf(stderr, "# space peak in megabytes: %.2f\n", (double)peakbytes / 1048575.0);
}
