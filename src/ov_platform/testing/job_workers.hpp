// This file defines `ScopedJobWorkers`, which runs the program's jobs (`jobs::spawn`, `jobs::split` and the
// job lanes built on them) on a pool of a chosen size for as long as it lives, so that a test can check that
// work gives the same result with one job thread and with many.
//
//   for (const unsigned threads : {1u, 8u}) {
//     ov_platform::testing::ScopedJobWorkers workers(threads);
//     ...  // the same work, compared across the runs
//   }
//
// One at a time: made and dropped on the thread that hands out the work, while no job is queued or running.
// Jobs still queued when it is dropped are dropped with it.
#pragma once

#include <memory>

namespace ov_platform::internal {
class JobPool;
}  // namespace ov_platform::internal

namespace ov_platform::testing {

class ScopedJobWorkers {
 public:
  explicit ScopedJobWorkers(unsigned threads);
  ~ScopedJobWorkers();
  ScopedJobWorkers(const ScopedJobWorkers&) = delete;
  ScopedJobWorkers& operator=(const ScopedJobWorkers&) = delete;

 private:
  std::unique_ptr<internal::JobPool> pool_;
};

}  // namespace ov_platform::testing
