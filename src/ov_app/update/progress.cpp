/*
 * Turns byte counts into whole decimal megabytes and rebuilds the cached text only when those
 * numbers, or the switch between a zero and a nonzero total, differ from the last call. The
 * reference returned points into the cache, so a later call can change it.
 */
#include "ov_app/update/progress.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace ov_app::update {

const std::string& format_download_progress(ProgressText& cache, std::string_view label, std::uint64_t done,
                                            std::uint64_t total) {
  const std::uint64_t done_mb = done / 1'000'000;
  const std::uint64_t total_mb = total / 1'000'000;
  const bool checking = total == 0;
  if (cache.has_text && cache.done_mb == done_mb && cache.total_mb == total_mb && cache.checking == checking) {
    return cache.text;
  }
  cache.has_text = true;
  cache.checking = checking;
  cache.done_mb = done_mb;
  cache.total_mb = total_mb;
  // A total of 500'000 divides down to 0 MB, so the maximum makes it read "of 1 MB".
  cache.text = total == 0 ? "Checking for the newest version\u2026"
                          : fmt::format("{}\u2026 {} of {} MB", label, done_mb, std::max<std::uint64_t>(total_mb, 1));
  return cache.text;
}

}  // namespace ov_app::update
