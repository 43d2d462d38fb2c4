// Match lines formatted by worker threads in batches and written in the order of the matches.
#include "matchpipeline.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <system_error>

#include "foundation.h"

#ifdef __SSE2__
#include <immintrin.h>
#endif

bool matchpipelineusable(const Matchoutputinfo *outinfo) {
  const Fieldwidths &widths = outinfo->fieldwidths;
  return outinfo->outfp != nullptr && outinfo->showmode == 0 && !outinfo->showdesc.defined &&
         !(outinfo->showstring & SHOWFILE) &&
         std::max({widths.length, widths.position1, widths.position2, widths.seqnum1,
                   widths.seqnum2}) <= MAXCOLUMNWIDTH;
}

Uint matchpipelineworkers() {
  // The processors the process may run on: a container or taskset may allow fewer than the
  // machine has.
  Uint processors = std::thread::hardware_concurrency();
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    processors = (Uint)CPU_COUNT(&allowed);
  }
  return processors <= 1 ? 0 : std::min<Uint>(processors - 1, 3);
}

Matchpipeline::Matchpipeline(const Matchoutputinfo *outinfo, Uint numofworkers, Uint batchsize)
    : settings(*outinfo), batchsize(std::max<Uint>(batchsize, 1)), numofworkers(numofworkers) {
  caches.emplace_back(creatematchlinecache(), freematchlinecache);
  batches.resize(1);
  batches[0].matches.resize(this->batchsize);
  beginfilling();
}

void Matchpipeline::beginfilling() {
  Batch &batch = batches[submitted % batches.size()];
  fill = batch.matches.data();
  fillend = fill + batchsize;
}

Matchpipeline::~Matchpipeline() { finish(); }

// The batches are read by other processors: a plain store to a line another processor has read
// must first take the line back from it, which costs far more than the copy. The copy goes
// past the caches instead, in stores the processor combines into whole lines, and is read from
// memory by the formatting thread. Fields are copied one by one: the match was just written so,
// and a load of two fields at once would wait for both stores to reach the cache.
Sint Matchpipeline::add(const Storematch *match) {
  Storematch *copy = fill++;
#ifdef __SSE2__
  static_assert(sizeof(Uint) == sizeof(long long) && sizeof(double) == sizeof(long long));
  auto stream = [](auto *to, auto value) {
    long long word;
    memcpy(&word, &value, sizeof word);
    _mm_stream_si64(reinterpret_cast<long long *>(to), word);
  };
#else
  auto stream = [](auto *to, auto value) { *to = value; };
#endif
  stream(&copy->idnumber, match->idnumber);
  stream(&copy->flags, match->flags);
  stream(&copy->distance, match->distance);
  stream(&copy->position1, match->position1);
  stream(&copy->length1, match->length1);
  stream(&copy->position2, match->position2);
  stream(&copy->length2, match->length2);
  stream(&copy->seqnum1, match->seqnum1);
  stream(&copy->relpos1, match->relpos1);
  stream(&copy->seqnum2, match->seqnum2);
  stream(&copy->relpos2, match->relpos2);
  stream(&copy->evalue, match->evalue);
  if (fill < fillend) {
    return 0;
  }
  return submit();
}

// The calling thread's part of a full batch: formatting and writing it itself when no worker
// runs, else queueing it and waiting until the batch filled next has been written.
Sint Matchpipeline::submit() {
#ifdef __SSE2__
  _mm_sfence();  // the streamed copies are complete before the batch is handed on
#endif
  batches[submitted % batches.size()].count = batchsize;
  if (workers.empty() && numofworkers > 0 && !startworkers()) {
    numofworkers = 0;
  }
  if (workers.empty()) {
    Batch *batch = &batches[0];
    formatbatch(batch, caches[0].get());
    writebatch(batch);
    beginfilling();
    return result();
  }
  std::unique_lock<std::mutex> lock(mutex);
  submitted++;
  worktodo.notify_one();
  waitforwriting(lock, batches.size() - 1);
  beginfilling();
  return result();
}

// 0, or -1 with a message once a batch could not be made or written.
Sint Matchpipeline::result() {
  if (!failed) {
    return 0;
  }
  if (writefailed) {
    reportwritefailure(settings.outfp, writeerrnum);
  } else {
    ERRORMSG("cannot allocate the text of %lu match lines", batchsize);
  }
  return -1;
}

// Two batches per worker, one being formatted while the search fills the other, and a few more
// queued, so that a worker finds the next batch when the search thread has taken one to format
// (waitforwriting). Everything a worker uses is allocated here, so that a worker cannot fail but
// for its batch's text.
bool Matchpipeline::startworkers() {
  try {
    batches.resize(2 * numofworkers + 4);
    for (Batch &batch : batches) {
      batch.matches.resize(batchsize);
    }
    caches.reserve(numofworkers + 1);
    workers.reserve(numofworkers);
    while (caches.size() < numofworkers + 1) {
      caches.emplace_back(creatematchlinecache(), freematchlinecache);
    }
  } catch (const std::bad_alloc &) {
    batches.resize(1);
    return false;
  }
  try {
    for (Uint i = 0; i < numofworkers; i++) {
      workers.emplace_back(&Matchpipeline::work, this, caches[i + 1].get());
    }
  } catch (const std::system_error &) {
    // Threads that could not be started leave the work to those that were.
  } catch (const std::bad_alloc &) {
    // The same when a thread's state cannot be allocated.
  }
  return !workers.empty();
}

void Matchpipeline::work(Matchlinecache *cache) {
  std::unique_lock<std::mutex> lock(mutex);
  while (true) {
    worktodo.wait(lock, [this] { return stopping || taken < submitted; });
    if (taken == submitted) {
      return;
    }
    formatnext(lock, cache);
  }
}

// Formats the next batch handed over and not taken, then writes the formatted batches that are
// next in order unless another thread is writing them. Called and returns with the lock held.
void Matchpipeline::formatnext(std::unique_lock<std::mutex> &lock, Matchlinecache *cache) {
  Batch *batch = &batches[taken % batches.size()];
  taken++;
  lock.unlock();
  formatbatch(batch, cache);
  lock.lock();
  batch->formatted = true;
  if (writing) {
    return;  // the thread writing now writes this batch when its turn comes
  }
  writing = true;
  while (written < submitted && batches[written % batches.size()].formatted) {
    Batch *next = &batches[written % batches.size()];
    lock.unlock();
    writebatch(next);
    lock.lock();
    written++;
    batchwritten.notify_all();
  }
  writing = false;
}

// Waits until at most limit batches handed over are unwritten. Rather than idle, the calling
// thread formats batches no worker has taken yet: with fewer processors than threads the
// workers fall behind, and the search would wait for them.
void Matchpipeline::waitforwriting(std::unique_lock<std::mutex> &lock, Uint limit) {
  while (submitted - written > limit) {
    if (taken < submitted) {
      formatnext(lock, caches[0].get());
    } else {
      batchwritten.wait(lock);
    }
  }
}

// Settings for which matchpipelineusable holds leave the text's allocation the one way to fail.
// Workers write no message: the thread handing over the matches does. After a failure nothing
// more is written, so nothing more is formatted.
void Matchpipeline::formatbatch(Batch *batch, Matchlinecache *cache) {
  batch->textlength = 0;
  if (failed) {
    batch->status = 0;
    return;
  }
  try {
    batch->status = appendmatchlines(&batch->text, &batch->textlength, cache, &settings,
                                     batch->matches.data(), batch->count);
  } catch (const std::bad_alloc &) {
    batch->status = -1;
  }
}

// Writes the lines of a formatted batch unless it or an earlier one failed, and empties it. A
// write that fails ends the writing as a failed batch does: one of this batch (errno tells why)
// or an earlier one that left the stream's error indicator set (a flush of the text kept in the
// stream's buffer tells why, if anything is kept).
void Matchpipeline::writebatch(Batch *batch) {
  if (batch->status != 0) {
    failed = true;
  }
  if (!failed) {
    const size_t length = (size_t)batch->textlength;
    if (fwrite(batch->text.data(), 1, length, settings.outfp) != length) {
      writeerrnum = errno;
      writefailed = true;
    } else if (ferror(settings.outfp)) {
      writeerrnum = fflush(settings.outfp) != 0 ? errno : 0;
      writefailed = true;
    }
    if (writefailed) {
      failed = true;
    }
  }
  batch->count = 0;
  batch->textlength = 0;
  batch->formatted = false;
}

Sint Matchpipeline::finish() {
  if (finished) {
    return result();
  }
  finished = true;
#ifdef __SSE2__
  _mm_sfence();
#endif
  Batch *filled = &batches[submitted % batches.size()];
  filled->count = (Uint)(fill - filled->matches.data());
  if (workers.empty()) {
    Batch *batch = &batches[0];
    if (batch->count > 0) {
      formatbatch(batch, caches[0].get());
      writebatch(batch);
    }
    return result();
  }
  {
    std::unique_lock<std::mutex> lock(mutex);
    if (filled->count > 0) {
      submitted++;
      worktodo.notify_one();
    }
    waitforwriting(lock, 0);
    stopping = true;
    worktodo.notify_all();
  }
  for (std::thread &worker : workers) {
    worker.join();
  }
  workers.clear();
  return result();
}

Sint pipelineechothematch(void *info, Multiseq *, Multiseq *, Storematch *match) {
  return static_cast<Matchpipeline *>(info)->add(match);
}
