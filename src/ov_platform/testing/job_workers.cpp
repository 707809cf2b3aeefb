/*
 * Makes a pool of the chosen size the global one, and takes it out again before `pool_` frees it.
 */
#include "ov_platform/testing/job_workers.hpp"

#include "ov_platform/internal/job_pool.hpp"

namespace ov_platform::testing {

ScopedJobWorkers::ScopedJobWorkers(unsigned threads) : pool_(std::make_unique<internal::JobPool>(threads)) {
  internal::replace_global_job_pool(pool_.get());
}

ScopedJobWorkers::~ScopedJobWorkers() { internal::replace_global_job_pool(nullptr); }

}  // namespace ov_platform::testing
