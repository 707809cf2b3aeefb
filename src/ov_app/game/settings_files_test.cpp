/*
 * These tests run a GameState against real files in a scratch data folder and check both the
 * values in memory and the text on disk. Each one builds a Files, which queues the two start-up
 * reads, and takes those reads before it expects a write, because writes are refused until then.
 * Changes then pass through write_settings or apply_settings_changes, and the test polls until the
 * queued writes are done before it reads a file back. Files sets a process-wide environment
 * variable, so two of them must not be alive at once.
 */
#include "ov_app/game/settings_files.hpp"

#include "ov_app/game/game_state.hpp"
#include "ov_app/game/flow/controls.hpp"
#include "ov_app/game/flow/settings_changes.hpp"
#include "ov_app/screens/settings/view.hpp"
#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <cstdlib>
#include <memory>

namespace ov_app {
namespace {

using play::input_map::Action;

// Gives an empty string when the file cannot be opened, so a missing file shows up as a failed
// comparison. Binary mode keeps the bytes as written, which the exact comparisons with to_text
// need.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// A game state over a data folder of its own (for the test's length), with the two start-up reads queued.
struct Files {
  // Declared first because `folder` is built from its path; it is therefore also destroyed last,
  // after the game state that holds the storage.
  ov_platform::testing::ScratchDir home;
  std::filesystem::path folder = home.path() / "Ombrevel";
  std::unique_ptr<GameState> game = std::make_unique<GameState>();

  explicit Files(const std::string& settings = "", const std::string& keys = "") {
    // Must be set before Storage::start() below, so that the storage works in this scratch folder
    // and not in the user's own data folder.
    setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    std::filesystem::create_directories(folder);
    // An empty argument creates no file, so the read meets a missing one. Each temporary stream
    // closes at the end of its statement, which puts the text on disk before the reads are queued.
    if (!settings.empty()) std::ofstream(folder / "settings.txt") << settings;
    if (!keys.empty()) std::ofstream(folder / "keys.txt") << keys;
    game->settings_files.storage = ov_platform::storage::Storage::start();
    game->settings_files.settings.blob = game->settings_files.storage->read("settings.txt");
    game->settings_files.keys.blob = game->settings_files.storage->read("keys.txt");
  }
  ~Files() { unsetenv("XDG_DATA_HOME"); }
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;
  // Repeats the per-frame step until neither read is held. A timeout fails the test but returns
  // only from this helper, so the test body still goes on.
  void take_reads() {
    ASSERT_TRUE(ov_platform::testing::eventually([&] {
      take_settings_reads(*game);
      return !game->settings_files.reads_pending();
    }));
  }
  // A finished write leaves the list only when it is pruned, so the polling has to prune as well.
  // This covers settings.txt and keys.txt; the sound's writes are kept in a list of their own.
  void finish_writes() {
    ASSERT_TRUE(ov_platform::testing::eventually([&] {
      blob::retain_pending_blobs(game->settings_files.writes);
      return game->settings_files.writes.empty();
    }));
  }
};

TEST(SettingsFilesTest, TheReadsReplaceTheRecordAndTheKeyMap) {
  Files files("thirdPerson true\ncameraDistance 9\n", "jump KeyJ -\n");
  files.take_reads();
  EXPECT_TRUE(files.game->settings.third_person);
  // The file's 9 comes back as 6.0, so a record read from disk is limited too, and the live copies
  // below get the limited value.
  EXPECT_EQ(files.game->settings.camera_distance, 6.0);
  EXPECT_TRUE(files.game->live_settings.third_person);
  EXPECT_EQ(files.game->live_settings.camera_distance, 6.0);
  EXPECT_EQ(files.game->key_map[Action::Jump][0], play::input_map::key_binding(ov_platform::input::keys::Key::KeyJ));
}

TEST(SettingsFilesTest, NothingIsWrittenBeforeBothReadsWereTaken) {
  Files files("fov 90\n");
  play::settings::PlaySettings changed;
  changed.fov = 120;
  write_settings(*files.game, changed);
  EXPECT_EQ(files.game->settings.fov, 100.0) << "stored, clamped, for the run";
  // No call has taken the reads yet, so both are still held however fast the disk answered, and
  // the write is dropped although the storage exists.
  EXPECT_TRUE(files.game->settings_files.writes.empty());
  // A key map change this early applies but leaves keys.txt alone.
  files.game->controls.pending.key_map = play::input_map::default_key_map();
  play::flow::FrameOutcome outcome;
  play::flow::apply_settings_changes(*files.game, outcome);
  EXPECT_TRUE(files.game->settings_files.writes.empty());
  // Files was given no key text, so this file could only have come from a write.
  EXPECT_FALSE(std::filesystem::exists(files.folder / "keys.txt"));
  files.take_reads();
  EXPECT_EQ(files.game->settings.fov, 90.0) << "the file's record replaces the early one";
  // The same record that was dropped above is now queued, and its 120 reaches the file as the
  // clamped 100.
  write_settings(*files.game, changed);
  files.finish_writes();
  const std::string text = read_file(files.folder / "settings.txt");
  EXPECT_TRUE(text.starts_with("fov 100\n")) << text;
}

TEST(SettingsFilesTest, AppliedChangesStoreAndMark) {
  Files files;
  files.take_reads();
  play::controls::Controls& c = files.game->controls;
  play::input_map::KeyMap keys = play::input_map::default_key_map();
  // Both slots of the action are unbound, which the key file shows as the line "jump - -" checked
  // further down.
  keys[Action::Jump] = {play::input_map::kUnbound, play::input_map::kUnbound};
  c.pending.key_map = keys;
  play::controls::AudioChange loud;
  loud.levels.master = 1.4f;
  loud.switches = {1, 0, 2};
  c.pending.audio = loud;
  c.pending.graphics = play::controls::GraphicsRequest{.kind = play::controls::kRedetectRequest};
  play::settings::PlaySettings s;
  // Far above the limit, so that the stored 1.5 shows that this path clamps as well.
  s.hud_scale = 9;
  c.pending.settings = s;
  play::flow::FrameOutcome outcome;
  play::flow::apply_settings_changes(*files.game, outcome);
  EXPECT_EQ(files.game->settings.hud_scale, 1.5);
  EXPECT_TRUE(c.marks.settings);
  EXPECT_EQ(files.game->sound.settings.master, 1.4f) << "stored as given, limited only in the engine's mix";
  EXPECT_EQ(files.game->sound.switches, (std::array<std::uint8_t, 3>{1, 0, 2}));
  EXPECT_TRUE(c.marks.audio);
  EXPECT_EQ(outcome.request, 4);
  EXPECT_FALSE(c.marks.graphics) << "measuring the presets is not a change to save";
  EXPECT_FALSE(c.pending.settings || c.pending.key_map || c.pending.audio || c.pending.graphics) << "emptied";
  files.finish_writes();
  // The leading line break makes the match start at the beginning of a line, so a longer action
  // name that ends in "jump" cannot satisfy it.
  EXPECT_NE(read_file(files.folder / "keys.txt").find("\njump - -\n"), std::string::npos);

  c.pending.upscaler = 2;
  // A fresh outcome is needed because the first still holds request 4; with no graphics request
  // pending, this one ends at 0xff.
  play::flow::FrameOutcome second;
  play::flow::apply_settings_changes(*files.game, second);
  EXPECT_EQ(second.upscaler, 2);
  EXPECT_EQ(second.request, 0xff);
  // A chosen upscaler raises the mark that the redetect request above left alone.
  EXPECT_TRUE(c.marks.graphics);
}

// The mute key and a settings change act on the sound's own settings: the engine's shared mix follows, and
// the mute key writes "audio.txt" at once.
TEST(SettingsFilesTest, TheMuteKeyAndAudioChangesReachTheEngineAndTheFile) {
  Files files;
  files.take_reads();
  GameState& game = *files.game;
  // The test makes the shared mix itself, so it can read the engine's copy of the levels without a
  // running engine.
  game.sound.ends.shared = std::make_shared<ov_audio::mixer::MixerShared>();
  game.sound.settings_storage = game.settings_files.storage;

  play::controls::AudioChange change;
  change.levels.music = 1.7f;
  change.levels.effects = 0.25f;
  game.controls.pending.audio = change;
  play::flow::FrameOutcome outcome;
  play::flow::apply_settings_changes(game, outcome);
  EXPECT_EQ(game.sound.settings.music, 1.7f);
  EXPECT_EQ(game.sound.ends.shared->music.load(), 1.0f) << "the engine's copy is limited to 0 to 1";
  EXPECT_EQ(game.sound.ends.shared->sfx.load(), 0.25f);

  play::controls::press_mute(game);
  EXPECT_TRUE(game.sound.settings.muted);
  EXPECT_EQ(game.sound.ends.shared->muted.load(), 1);
  // These writes are in the sound's own list, which finish_writes() does not look at, so they are
  // awaited here.
  ASSERT_TRUE(ov_platform::testing::eventually([&] {
    blob::retain_pending_blobs(game.sound.pending_writes);
    return game.sound.pending_writes.empty();
  }));
  EXPECT_EQ(read_file(files.folder / "audio.txt"), ov_audio::settings::to_text(game.sound.settings));
  // The comparison above takes its expected text from to_text, so this literal line checks
  // separately that the mute really is in the file.
  EXPECT_NE(read_file(files.folder / "audio.txt").find("muted true\n"), std::string::npos);

  play::controls::press_mute(game);
  EXPECT_EQ(game.sound.ends.shared->muted.load(), 0);
}

// The settings screen's sliders reach the engine's mix at once, and the mix is written once it has stood
// unchanged a while, not at every step of a slider; its key map is written too.
TEST(SettingsFilesTest, TheScreensLevelsReachTheMixAndAreWrittenOnceTheyStandStill) {
  Files files;
  files.take_reads();
  GameState& game = *files.game;
  game.sound.ends.shared = std::make_shared<ov_audio::mixer::MixerShared>();
  game.sound.settings_storage = game.settings_files.storage;
  game.sound.switches = {1, 1, 0};
  namespace screen = ui::screens::settings;

  screen::SettingsChanges changes;
  // The first four levels differ, so one that lands in the wrong place is noticed: the first must
  // reach master (0.25), the third ambience (0.75) and the fourth music (0.125).
  changes.levels = screen::Levels{{0.25f, 0.5f, 0.75f, 0.125f, 1.0f}, false};
  changes.keys = play::input_map::default_key_map();
  (*changes.keys)[Action::Jump] = {play::input_map::kUnbound, play::input_map::kUnbound};
  play::flow::take_screen_changes(game, changes);
  play::flow::FrameOutcome outcome;
  play::flow::apply_settings_changes(game, outcome);
  EXPECT_EQ(game.sound.ends.shared->master.load(), 0.25f);
  EXPECT_EQ(game.sound.ends.shared->music.load(), 0.125f);
  EXPECT_EQ(game.sound.switches, (std::array<std::uint8_t, 3>{1, 1, 0})) << "the further switches as they stood";
  EXPECT_TRUE(game.sound.pending_writes.empty()) << "a slider still moving is not written";
  screen::SettingsView view;
  play::flow::fill_sound_view(game, view);
  EXPECT_EQ(view.ambience, 0.75f);

  // As the tests here use them, the three flags say that the settings page is open, that the
  // pointer holds a slider and that it was let go in this frame. Here the page is open and nothing
  // is held, so only the delay keeps the mix from being written.
  play::flow::settings_files(game, outcome, true, false, false);
  EXPECT_TRUE(game.sound.pending_writes.empty()) << "nor a change made this moment";
  // Moving the play clock replaces real waiting, and exactly kAudioSaveDelay is enough. The apply
  // call that follows has no new change, so it does not start the wait again.
  game.play.play_clock += play::flow::kAudioSaveDelay;
  play::flow::apply_settings_changes(game, outcome);
  play::flow::settings_files(game, outcome, true, false, false);
  EXPECT_FALSE(game.controls.marks.audio);
  ASSERT_TRUE(ov_platform::testing::eventually([&] {
    blob::retain_pending_blobs(game.sound.pending_writes);
    return game.sound.pending_writes.empty();
  }));
  EXPECT_EQ(read_file(files.folder / "audio.txt"), ov_audio::settings::to_text(game.sound.settings));
  files.finish_writes();
  EXPECT_NE(read_file(files.folder / "keys.txt").find("\njump - -\n"), std::string::npos);
}

// The settings page's changes while the pointer drags a slider: nothing is written while it is held, the
// play settings and the mix in the frame it is let go, and the graphics mark goes to the game step then; on
// another page a change is written at once.
TEST(SettingsFilesTest, ADragIsWrittenOnceWhenThePointerLetsGo) {
  Files files;
  files.take_reads();
  GameState& game = *files.game;
  game.sound.settings_storage = game.settings_files.storage;
  namespace screen = ui::screens::settings;
  screen::SettingsChanges changes;
  play::settings::PlaySettings wide = game.settings;
  wide.fov = 90;
  changes.play = wide;
  changes.levels = screen::Levels{{0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, false};
  // Zero still counts as a change: it is the only graphics change here, and it leads to the
  // graphics_changed of 1 at the release.
  changes.upscaler = 0;
  play::flow::take_screen_changes(game, changes);
  play::flow::FrameOutcome outcome;
  play::flow::apply_settings_changes(game, outcome);
  EXPECT_EQ(game.settings.fov, 90.0) << "in force at once";
  for (int held = 0; held < 3; ++held) {
    // The clock moves on by 3.0 in all, so the files stay unwritten while time passes and not just
    // within a single moment.
    game.play.play_clock += 1.0;
    play::flow::settings_files(game, outcome, true, true, false);
  }
  EXPECT_TRUE(game.settings_files.writes.empty() && game.sound.pending_writes.empty()) << "held: nothing written";
  EXPECT_EQ(outcome.graphics_changed, 0);
  play::flow::settings_files(game, outcome, true, false, true);
  EXPECT_EQ(outcome.graphics_changed, 1);
  EXPECT_FALSE(game.controls.marks.settings || game.controls.marks.audio || game.controls.marks.graphics);
  files.finish_writes();
  ASSERT_TRUE(ov_platform::testing::eventually([&] {
    blob::retain_pending_blobs(game.sound.pending_writes);
    return game.sound.pending_writes.empty();
  }));
  EXPECT_TRUE(read_file(files.folder / "settings.txt").starts_with("fov 90\n"));
  EXPECT_EQ(read_file(files.folder / "audio.txt"), ov_audio::settings::to_text(game.sound.settings));

  wide.fov = 100;
  // Clears the levels and the upscaler of the first round, so that only the play settings are sent
  // this time.
  changes = {};
  changes.play = wide;
  play::flow::take_screen_changes(game, changes);
  play::flow::FrameOutcome next;
  play::flow::apply_settings_changes(game, next);
  // The first flag is now false, for another page: one call queues the write, with no release of
  // the pointer.
  play::flow::settings_files(game, next, false, false, false);
  files.finish_writes();
  EXPECT_TRUE(read_file(files.folder / "settings.txt").starts_with("fov 100\n")) << "another page: at once";
}

}  // namespace
}  // namespace ov_app
