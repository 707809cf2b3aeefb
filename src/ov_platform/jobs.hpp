// This file defines the job pool, one fixed set of threads that runs background and parallel work for the
// whole program, and the per-thread frame budget that spreads bounded main-thread work over frames.
// - `spawn` queues a one-shot task and returns at once.
// - `split` runs a function over part indices 0..n-1 on the job threads and the calling thread together and
//   returns when every part has run; parts should be short, since the caller waits by spinning.
// An exception escaping a task or a part is not recoverable: it stops the program through the fatal-error
// path (and so the crash capture), so a split never returns with parts missing.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <type_traits>

namespace ov_platform::internal {

// A borrowed reference to the part function of one split.
struct PartRef {
  void* context;
  void (*call)(void* context, std::uint64_t index);
};

void split_on_global_pool(std::uint64_t n, PartRef part);

}  // namespace ov_platform::internal

namespace ov_platform::jobs {

// The number of job threads for a machine with `processors` logical processors: processors minus 2, at
// least 1 and at most 32.
unsigned workers_for(unsigned processors);

// The logical processors the calling thread may run on as the system tells it now: those of its affinity
// mask (a container's set of processors, or `taskset`'s), else the machine's count; at least 1.
unsigned processors_now();

// `processors_now` as it was at the first call, for the rest of the run: what work is split for.
unsigned processors();

// The number of job threads of this machine's pool, for `processors()`.
unsigned workers();

// Queues `task` at the back of the job queue and wakes one idle job thread. The pool starts on first use.
void spawn(std::move_only_function<void()> task);

// Ends the program's pool for the end of a program: no queued job starts any more, and the call waits at
// most `limit` for the jobs running to return; true when none is left running (or the pool never started).
// A program whose static objects are destroyed after `main` calls it last, since a job still running might
// read a table the exit destroys; spawned jobs are never started after it.
bool stop(std::chrono::milliseconds limit);

// True while the calling thread has spent less than 4.0 ms of its frame budget.
bool frame_budget_left();
// Adds `milliseconds` to the calling thread's spent budget.
void spend_frame_budget(double milliseconds);
// Sets the calling thread's spent budget to 0; the game step does this once per frame.
void reset_frame_budget();

// Runs `part(i)` once for every i in 0..n-1, on the job threads and the calling thread, in any order and at
// the same time; returns after the last part has returned. n = 1 runs on the calling thread only.
template <class Part>
void split(std::uint64_t n, Part&& part) {
  using Function = std::remove_reference_t<Part>;
  // The reference is borrowed only until split returns; the call restores the part's own type.
  void* context = const_cast<void*>(static_cast<const void*>(&part));
  internal::split_on_global_pool(
      n, {context, [](void* erased, std::uint64_t index) { (*static_cast<Function*>(erased))(index); }});
}

}  // namespace ov_platform::jobs
