// The graphics settings writer over a real storage thread: the file it leaves, the reader's view of it, and
// the pruning of finished writes.
#include "ov_app/frame/graphics.hpp"

#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace ov_app {
namespace {

using ov_platform::testing::eventually;

// Points the storage's data folder at a scratch folder for the test's length.
struct DataHome {
  explicit DataHome(const std::filesystem::path& folder) { setenv("XDG_DATA_HOME", folder.c_str(), 1); }
  ~DataHome() { unsetenv("XDG_DATA_HOME"); }
  DataHome(const DataHome&) = delete;
  DataHome& operator=(const DataHome&) = delete;
};

TEST(GraphicsStore, WritesTheFileThatReadsBackAndPrunesFinishedWrites) {
  ov_platform::testing::ScratchDir scratch;
  const DataHome home(scratch.path());
  GraphicsSettings settings;
  settings.storage = ov_platform::storage::Storage::start();
  settings.current.preset = quality::Preset::Ultra;
  settings.current.knobs = quality::preset_knobs(quality::Preset::Ultra);
  settings.write_requested = true;
  write_graphics(settings);
  settings.current.adapter = "Mesa";
  settings.write_requested = true;
  write_graphics(settings);
  ASSERT_EQ(settings.writes.size(), 2u) << "neither write can have been answered and taken yet";

  // The storage thread answers in order: once the read is answered, both writes are done.
  blob::PendingRead read{"graphics.txt", settings.storage->read("graphics.txt")};
  blob::Taken taken;
  ASSERT_TRUE(eventually([&] { return (taken = blob::blob_take(read)).kind != blob::Taken::Kind::NotReady; }));
  ASSERT_EQ(taken.kind, blob::Taken::Kind::Text);
  EXPECT_EQ(taken.text, graphics_text(settings.current));
  EXPECT_EQ(read_graphics_text(taken.text), settings.current);

  settings.current.preset = quality::Preset::Low;
  settings.write_requested = true;
  write_graphics(settings);
  EXPECT_EQ(settings.writes.size(), 1u) << "the two finished writes are pruned before the third is queued";
}

}  // namespace
}  // namespace ov_app
