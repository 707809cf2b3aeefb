/*
 * Checks `start_mode` against real folders built under the system's temporary folder. The fixture
 * gives each test an empty root, and the tests lay out a version folder, a `current` entry and,
 * where wanted, a manifest there before asking for the mode. A table walks near misses of the
 * install layout; a second test takes the executable out of the versions folder altogether.
 */
#include "ov_app/shell/run.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace ov_app {
namespace {

namespace fs = std::filesystem;

class StartModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folders.
    root_ = fs::temp_directory_path() / ("ov_app_layout_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_;
};

TEST_F(StartModeTest, TheLayoutIsFoundOnlyWithTheExactNamesAndACurrentFile) {
  struct Case {
    const char* name;
    const char* folder;      // the version folder's name
    const char* executable;  // the executable's name
    bool current_is_folder;
    bool manifest;
    StartMode::Kind kind;
    std::uint64_t version;
  };
  // 18446744073709551616 is 2^64, one more than the largest 64-bit unsigned number, so it must be
  // refused and not wrap round to 0.
  const Case cases[] = {
      {"+7 counts as 7", "+7", "ombrevel", false, true, StartMode::Kind::Installed, 7},
      {"without manifest.json", "7", "ombrevel", false, false, StartMode::Kind::FirstRun, 7},
      {"7a is no version", "7a", "ombrevel", false, true, StartMode::Kind::Plain, 0},
      {"-7 is no version", "-7", "ombrevel", false, true, StartMode::Kind::Plain, 0},
      {"a number beyond 64 bits", "18446744073709551616", "ombrevel", false, true, StartMode::Kind::Plain, 0},
      {"the name in another case", "7", "Ombrevel", false, true, StartMode::Kind::Plain, 0},
      {"current a folder", "7", "ombrevel", true, true, StartMode::Kind::Plain, 0},
  };
  for (const Case& c : cases) {
    // Without this, the `current` entry or the manifest of the case before could decide this
    // case's result.
    fs::remove_all(root_);
    const fs::path folder = root_ / "versions" / c.folder;
    fs::create_directories(folder);
    std::ofstream(folder / c.executable) << "binary";
    if (c.manifest) {
      // The manifest's folder is the version number in decimal, which "+7" is not.
      const fs::path manifest_folder = root_ / "versions" / (c.folder[0] == '+' ? c.folder + 1 : c.folder);
      fs::create_directories(manifest_folder);
      std::ofstream(manifest_folder / "manifest.json") << "{}";
    }
    if (c.current_is_folder) {
      fs::create_directories(root_ / "current");
    } else {
      std::ofstream(root_ / "current") << "7";
    }
    const StartMode mode = start_mode(folder / c.executable);
    EXPECT_EQ(mode.kind, c.kind) << c.name;
    if (c.kind != StartMode::Kind::Plain) {
      EXPECT_EQ(mode.version, c.version) << c.name;
      EXPECT_EQ(mode.root, root_) << c.name;
    }
  }
}

TEST_F(StartModeTest, AnExecutableOutsideAVersionsFolderRunsPlain) {
  fs::create_directories(root_ / "other" / "7");
  std::ofstream(root_ / "current") << "7";
  // `current` exists here, so its absence cannot be what makes these two paths plain.
  EXPECT_EQ(start_mode(root_ / "other" / "7" / "ombrevel").kind, StartMode::Kind::Plain);
  EXPECT_EQ(start_mode(root_ / "ombrevel").kind, StartMode::Kind::Plain);
}

}  // namespace
}  // namespace ov_app
