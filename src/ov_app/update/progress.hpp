// This file defines `format_download_progress`, the text under the progress bar of the first-run window and
// the game's update screen, remade only when the whole megabytes it shows change.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ov_app::update {

// The last text made, and the pair of whole megabytes it was made for.
struct ProgressText {
  bool has_text = false;
  std::uint64_t done_mb = 0;
  std::uint64_t total_mb = 0;
  // Whether the text was made while the total was 0: a total below one megabyte must still replace
  // "Checking…", though its whole megabytes equal those of no total.
  bool checking = false;
  std::string text;

  // Forgets the text, so the next call makes it again (after a failure, before a retry).
  void clear() { has_text = false; }
};

// "{label}… {done} of {total} MB" in decimal megabytes rounded down (the total shown as at least 1), or
// "Checking for the newest version…" while the total is 0. Gives the cache's text.
const std::string& format_download_progress(ProgressText& cache, std::string_view label, std::uint64_t done,
                                            std::uint64_t total);

}  // namespace ov_app::update
