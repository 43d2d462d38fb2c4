// Match lines formatted beside the search: the matches of a run are collected in batches, which
// worker threads turn into text, written to the output stream in the order of the matches.
//
// On a genome a listing run hands over hundreds of millions of matches, and writing their lines
// costs several times what finding them does; with the formatting on other threads, the search
// goes on while earlier matches are written; when the threads fall behind, the search thread
// formats a waiting batch itself rather than idle. The output is byte for byte that of
// immediatelyechothematch, but lines appear batch by batch: nothing else may write to the stream
// from the first match handed over until finish returns. The settings are copied when the
// pipeline is made. Lines of settings the pipeline takes read no sequence data (no file names,
// descriptions or displays), so a search may narrow its sequences meanwhile.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "finalmatch.h"
#include "matchlines.h"

// Whether lines with the settings of outinfo can be formatted beside the search, which holds
// when making them cannot fail: a stream is set, the show mode is 0 (no displays, no XML),
// descriptions are undefined, no file names are shown and the widths are at most
// MAXCOLUMNWIDTH.
bool matchpipelineusable(const Matchoutputinfo *outinfo);

// The number of formatting threads worth starting: up to 3, leaving one of the processors the
// process may run on to the search; 0 when it may run on one only.
Uint matchpipelineworkers();

class Matchpipeline {
 public:
  // Lines with the settings of outinfo (copied; matchpipelineusable must hold), batchsize (at
  // least 1) matches per batch. The numofworkers threads are started when the first batch is
  // full, so that a run with few matches starts none; with no threads, or when none can be
  // started, the calling thread formats and writes each full batch. Throws std::bad_alloc when
  // the first batch cannot be allocated.
  Matchpipeline(const Matchoutputinfo *outinfo, Uint numofworkers, Uint batchsize);
  // Finishes the run when finish was not called (its result is then lost).
  ~Matchpipeline();
  Matchpipeline(const Matchpipeline &) = delete;
  Matchpipeline &operator=(const Matchpipeline &) = delete;

  // Hands over a copy of match; a full batch is queued (and the calling thread may format one).
  // 0, or -1 when the text of an earlier batch could not be allocated or written (message in
  // the error buffer: "cannot write %s: %s" of reportwritefailure for a failed write): the
  // batches before it are written, later ones are neither formatted nor written. A search that
  // gets -1 stops; the threads end with finish.
  Sint add(const Storematch *match);
  // Formats and writes the matches handed over, then stops the threads. 0, or -1 as for add.
  Sint finish();

 private:
  // Aligned to a cache line of its own: the thread filling a batch and the one formatting the
  // next would otherwise write the same line.
  struct alignas(64) Batch {
    std::vector<Storematch> matches;
    Uint count = 0;
    std::vector<char> text;
    Uint textlength = 0;
    bool formatted = false;
    Sint status = 0;
  };

  Sint submit();
  void beginfilling();
  bool startworkers();
  void work(Matchlinecache *cache);
  void formatnext(std::unique_lock<std::mutex> &lock, Matchlinecache *cache);
  void waitforwriting(std::unique_lock<std::mutex> &lock, Uint limit);
  void formatbatch(Batch *batch, Matchlinecache *cache);
  void writebatch(Batch *batch);
  Sint result();

  using Cache = std::unique_ptr<Matchlinecache, void (*)(Matchlinecache *)>;

  // The batch the search fills, written only by the thread handing over the matches.
  alignas(64) Storematch *fill = nullptr;
  Storematch *fillend = nullptr;

  alignas(64) const Matchoutputinfo settings;
  const Uint batchsize;
  Uint numofworkers;  // threads still to start, or running
  bool finished = false;
  // The ring of batches: the batch handed over last is submitted - 1, the next one filled is
  // submitted, the next one formatted is taken and the next one written is written (each
  // modulo the number of batches); taken and written are at most submitted.
  std::vector<Batch> batches;
  Uint submitted = 0, taken = 0, written = 0;
  bool writing = false;   // a thread writes the formatted batches in order
  bool stopping = false;  // the workers end when nothing is left to take
  // A batch could not be made or written; the first write failure with its errno (0: the
  // stream's error indicator was found set), stored before failed by the thread writing.
  std::atomic<bool> failed{false};
  std::atomic<bool> writefailed{false};
  int writeerrnum = 0;
  std::mutex mutex;
  std::condition_variable worktodo, batchwritten;
  std::vector<std::thread> workers;
  std::vector<Cache> caches;  // the calling thread's, then one per worker
};

// The process-match function writing through the Matchpipeline given as info. 0, or -1 as
// Matchpipeline::add.
Sint pipelineechothematch(void *info, Multiseq *database, Multiseq *query, Storematch *match);
