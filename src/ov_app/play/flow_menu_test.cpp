/*
 * Drives `run_menu_action` and `update_step` on plain game objects, with no window or network.
 * Each test feeds a sequence of actions or updater states and checks the flags and lists left
 * behind. Most steps build on the state of the one before, so their order matters.
 */
#include "ov_app/play/flow_menu.hpp"

#include "ov_app/app.hpp"

#include <gtest/gtest.h>

namespace ov_app::play::flow {
namespace {

TEST(MenuActions, MemberChoicesAndVoices) {
  GameState game;
  FrameOutcome outcome;
  auto act = [&](MenuAction action) { run_menu_action(game, action, outcome, false); };
  // Member 7 has no entry yet: one is made unmuted at 1.0, and the same action then flips it to
  // muted.
  act({.tag = 9, .member = 7});
  EXPECT_EQ(game.party_choices.voices, (std::vector<MemberVoice>{{7, 1.0f, true}})) << "a new member starts muted";
  act({.tag = 10, .member = 7, .percent = 180});
  EXPECT_EQ(game.party_choices.voices, (std::vector<MemberVoice>{{7, 1.5f, true}})) << "at most 1.5, still muted";
  act({.tag = 10, .member = 8, .percent = 40});
  act({.tag = 9, .member = 7});
  EXPECT_EQ(game.party_choices.voices, (std::vector<MemberVoice>{{7, 1.5f, false}, {8, 0.4f, false}}));
  // The second 3 takes the first one out again; the last entry, 5, moves into its place, which
  // gives 5, 4 and not 4, 5.
  for (const std::uint32_t id : {3u, 4u, 5u, 3u}) act({.tag = 8, .member = id});
  EXPECT_EQ(game.party_choices.first_ids, (std::vector<std::uint32_t>{5, 4}));
  act({.tag = 0});
  act({.tag = 16, .member = 3});  // online only
  EXPECT_FALSE(game.quit_requested);
  act({.tag = 4});
  EXPECT_TRUE(game.quit_requested && game.restart_into_update);
}

TEST(MenuActions, ClosingTheMenuResumesByPointerOrByTouch) {
  struct Case {
    bool touch;
    bool resume;
  };
  for (const Case c : {Case{false, false}, Case{true, true}}) {
    GameState game;
    game.play.pages = {MenuPage::Pause};
    FrameOutcome outcome;
    run_menu_action(game, {.tag = 1}, outcome, c.touch);
    EXPECT_TRUE(game.play.pages.empty());
    EXPECT_EQ(game.play.resume_pending, c.resume);
    EXPECT_EQ(game.play.pointer_captured, !c.resume);
    // `close_menu` sets the capture only on the pointer path, so 2 is the value a new
    // `FrameOutcome` starts with.
    EXPECT_EQ(outcome.capture, c.resume ? 2 : 1);
  }
}

TEST(MenuActions, DismissingTheCrashReportRemovesItsFile) {
  GameState game;
  int removed = 0;
  // An empty offer would remove the real crash file, so `remove_file` is replaced before any
  // action runs.
  game.crash.emplace();
  game.crash->report.message = "boom";
  game.crash->remove_file = [&] { ++removed; };
  FrameOutcome outcome;
  run_menu_action(game, {.tag = 7}, outcome, false);
  EXPECT_FALSE(game.crash.has_value());
  EXPECT_EQ(removed, 1);
  run_menu_action(game, {.tag = 6}, outcome, false);  // nothing left to send
}

TEST(UpdateStatus, ProgressWhileDownloadingAndOneExitOnceReady) {
  GameState game;
  game.play.mode = AppMode::Menu;
  UpdateFields fields;
  update::native::UpdateSlot slot;
  slot.status.kind = update::native::UpdateStatus::Kind::Downloading;
  slot.bytes_done = 2'500'000;
  slot.bytes_total = 10'000'000;
  update_step(game, fields, slot);
  // Whole megabytes are shown, rounded down: 2,500,000 bytes read as 2.
  EXPECT_EQ(fields.progress_text, "Updating Ombrevel\u2026 2 of 10 MB");
  EXPECT_TRUE(fields.busy);

  slot.status.kind = update::native::UpdateStatus::Kind::Ready;
  update_step(game, fields, slot);
  EXPECT_TRUE(game.quit_requested && game.restart_into_update);
  // Only the quit request is cleared; `restart_into_update` stays set, and that is what keeps the
  // next step from asking again.
  game.quit_requested = false;
  update_step(game, fields, slot);
  EXPECT_FALSE(game.quit_requested) << "asked once, not every frame";
  EXPECT_TRUE(fields.ready);

  slot.status = update::native::UpdateStatus::failed("The update couldn\u2019t be written.");
  update_step(game, fields, slot);
  EXPECT_EQ(fields.failure_text, "The update couldn\u2019t be written.");
  EXPECT_TRUE(fields.failure_seen);
  EXPECT_FALSE(fields.busy);
}

}  // namespace
}  // namespace ov_app::play::flow
