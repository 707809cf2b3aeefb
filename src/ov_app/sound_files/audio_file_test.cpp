#include "ov_app/sound_files/step.hpp"

#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace ov_app::sound_files {
namespace {

using ov_platform::testing::eventually;

// Points the storage's data folder at a scratch folder for the test's length.
struct AudioDataHome {
  explicit AudioDataHome(const std::filesystem::path& folder) : folder_(folder / "Ombrevel") {
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    std::filesystem::create_directories(folder_);
  }
  ~AudioDataHome() { unsetenv("XDG_DATA_HOME"); }
  AudioDataHome(const AudioDataHome&) = delete;
  AudioDataHome& operator=(const AudioDataHome&) = delete;
  void put(std::string_view name, std::string_view text) const {
    std::ofstream(folder_ / name, std::ios::binary) << text;
  }
  std::optional<std::string> get(std::string_view name) const {
    std::ifstream in(folder_ / name, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path folder_;
};

// The start-up of the shell: the read of "audio.txt" and both storage handles.
SoundState started() {
  SoundState state;
  ov_platform::storage::Storage storage = ov_platform::storage::Storage::start();
  state.settings_read = {"audio.txt", storage.read("audio.txt")};
  state.migration_storage = storage;
  state.settings_storage = storage;
  return state;
}

// Frames of the settings steps until both reads are answered and every write is done.
void settle(SoundState& state) {
  ASSERT_TRUE(eventually([&] {
    read_settings_files(state);
    return !state.settings_read.blob && !state.migration_read.blob && state.pending_writes.empty();
  }));
}

TEST(AudioSettingsFile, TheOlderFileIsTakenOverOnce) {
  ov_platform::testing::ScratchDir dir;
  const AudioDataHome home(dir.path());
  home.put("audio.settings", "master=0.3\nsfx 0.9\nproximity open\n");
  SoundState state = started();
  settle(state);
  EXPECT_EQ(state.settings.master, 0.3f);
  EXPECT_EQ(home.get("audio.txt"), ov_audio::settings::to_text(state.settings));
  EXPECT_EQ(home.get("audio.txt")->find("sfx"), std::string::npos);
  EXPECT_FALSE(home.get("audio.settings")) << "removed after the migration";
  EXPECT_FALSE(state.migration_storage) << "taken by its one read";

  // The next start reads "audio.txt" and leaves an older file alone.
  home.put("audio.settings", "master 0.9\n");
  SoundState next = started();
  settle(next);
  EXPECT_EQ(next.settings.master, 0.3f);
  EXPECT_EQ(home.get("audio.settings"), "master 0.9\n");
}

TEST(AudioSettingsFile, AnEmptyFileGivesTheDefaultsAndIsNotRewritten) {
  ov_platform::testing::ScratchDir dir;
  const AudioDataHome home(dir.path());
  home.put("audio.txt", "");
  SoundState state = started();
  // A change while the read is pending is applied but not written.
  state.settings.master = 0.1f;
  write_settings(state);
  EXPECT_TRUE(state.pending_writes.empty());
  settle(state);
  EXPECT_EQ(state.settings, ov_audio::settings::AudioSettings{}) << "the file's values replace the change";
  EXPECT_EQ(home.get("audio.txt"), "");
  EXPECT_FALSE(state.migration_read.blob);
}

TEST(AudioSettingsFile, NeitherFileLeavesTheDefaultsAndWritesNothing) {
  ov_platform::testing::ScratchDir dir;
  const AudioDataHome home(dir.path());
  SoundState state = started();
  settle(state);
  EXPECT_EQ(state.settings, ov_audio::settings::AudioSettings{});
  EXPECT_FALSE(home.get("audio.txt"));
  // A later change is written whole.
  state.settings.music = 0.25f;
  write_settings(state);
  settle(state);
  EXPECT_EQ(home.get("audio.txt"), ov_audio::settings::to_text(state.settings));
}

}  // namespace
}  // namespace ov_app::sound_files
