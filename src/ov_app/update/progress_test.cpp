/*
 * Checks the text of the download progress and when its cache is remade. The table uses a new
 * cache for each case, while the other tests keep one cache across calls, because what they check
 * depends on the call before.
 */
#include "ov_app/update/progress.hpp"

#include <gtest/gtest.h>

namespace ov_app::update {
namespace {

TEST(FormatDownloadProgress, ShowsWholeDecimalMegabytes) {
  struct Case {
    std::uint64_t done;
    std::uint64_t total;
    std::string text;
  };
  // Both numbers round down: 999'999 bytes are 0 MB and 99'999'999 are 99 MB. A total of 0 gives
  // the checking text even with 5'000'000 bytes done.
  const Case cases[] = {
      {999'999, 5'000'000, "Label\u2026 0 of 5 MB"},
      {0, 999'999, "Label\u2026 0 of 1 MB"},
      {12'345'678, 99'999'999, "Label\u2026 12 of 99 MB"},
      {0, 0, "Checking for the newest version\u2026"},
      {5'000'000, 0, "Checking for the newest version\u2026"},
  };
  for (const Case& c : cases) {
    ProgressText cache;
    EXPECT_EQ(format_download_progress(cache, "Label", c.done, c.total), c.text) << c.done << " of " << c.total;
  }
}

TEST(FormatDownloadProgress, RemakesTheTextOnlyWhenAWholeMegabyteChanges) {
  ProgressText cache;
  format_download_progress(cache, "A", 1'000'000, 9'000'000);
  // The label is not part of the cache's key: the text stays until the megabytes change.
  EXPECT_EQ(format_download_progress(cache, "B", 1'999'999, 9'000'000), "A\u2026 1 of 9 MB");
  EXPECT_EQ(format_download_progress(cache, "B", 2'000'000, 9'000'000), "B\u2026 2 of 9 MB");
  cache.clear();
  EXPECT_EQ(format_download_progress(cache, "C", 2'000'000, 9'000'000), "C\u2026 2 of 9 MB");
}

TEST(FormatDownloadProgress, ATotalBelowAMegabyteReplacesTheCheckingText) {
  ProgressText cache;
  // Leaves a text made for 0 of 0 MB, the same pair the next call has, so only the checking flag
  // can tell them apart.
  format_download_progress(cache, "A", 0, 0);
  EXPECT_EQ(format_download_progress(cache, "A", 0, 500'000), "A\u2026 0 of 1 MB");
}

}  // namespace
}  // namespace ov_app::update
