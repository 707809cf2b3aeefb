/*
 * Drives the menu actions and the updater step directly on a bare `GameState`, then plays the
 * title and play screens through whole frames up to an online join. The direct tests call
 * `run_menu_action` or `update_step` and read the result from the game, the party, the sound ring
 * or the outcome. The last test instead feeds key presses to `game::update` and reads the request
 * that reaches a test sender. Several tests carry state from one step to the next, so the order of
 * their calls matters.
 */
#include "ov_app/game/flow/menu.hpp"

#include "ov_app/game/game_state.hpp"
#include "ov_app/game/online_frame.hpp"
#include "ov_app/game/play_world.hpp"
#include "ov_app/game/step.hpp"
#include "ov_app/play/feed.hpp"
#include "ov_app/play/menus.hpp"
#include "ov_app/sim_link/party.hpp"
#include "ov_app/play/saves_profile.hpp"
#include "ov_app/testing/account_service_held.hpp"
#include "ov_audio/mixer.hpp"
#include "ov_audio/ring.hpp"
#include "ov_audio/voices.hpp"
#include "ov_devices/input/keys.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_world/sample/sample_world.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>

namespace ov_app::play::flow {
namespace {

TEST(MenuActions, MemberChoicesAndVoices) {
  GameState game;
  FrameOutcome outcome;
  auto act = [&](MenuAction action) { run_menu_action(game, action, outcome, false); };
  act({.tag = 9, .member = 7});  // no party yet: nothing
  game.play_world.insert_resource(party::Party{});
  // Taken by reference after the insert, so each check below sees what the latest action left in
  // the party.
  const party::Party& members = game.play_world.resource<party::Party>();
  EXPECT_TRUE(members.voice.empty());
  act({.tag = 9, .member = 7});
  // The entry is made unmuted at gain 1 and the same action then flips it, which is why a first
  // press mutes.
  EXPECT_EQ(members.voice, (std::vector<party::VoiceSetting>{{7, 1.0f, 1}})) << "a new member starts muted";
  act({.tag = 10, .member = 7, .percent = 180});
  // 180 percent would be a gain of 1.8, cut to the ceiling of 1.5. Setting the volume leaves the
  // mute flag alone.
  EXPECT_EQ(members.voice, (std::vector<party::VoiceSetting>{{7, 1.5f, 1}})) << "at most 1.5, still muted";
  EXPECT_EQ(party::voice_gain(members, 7), 0.0f) << "voice playback hears the silence";
  act({.tag = 10, .member = 8, .percent = 40});
  act({.tag = 9, .member = 7});
  // Member 8's entry is made by the volume action, so it starts unmuted at 40 / 100 = 0.4. The
  // second press for member 7 only flips the flag back, and his 1.5 survives the mute.
  EXPECT_EQ(members.voice, (std::vector<party::VoiceSetting>{{7, 1.5f, 0}, {8, 0.4f, 0}}));
  EXPECT_EQ(party::voice_gain(members, 7), 1.5f);
  EXPECT_EQ(party::voice_gain(members, 8), 0.4f);
  // The second 3 takes it off the list again: {3, 4, 5} has its 3 swapped with the last entry,
  // giving {5, 4, 3}, and the end is dropped. Removal therefore does not keep the order.
  for (const std::uint32_t id : {3u, 4u, 5u, 3u}) act({.tag = 8, .member = id});
  EXPECT_EQ(members.chat_hidden, (std::vector<std::uint32_t>{5, 4})) << "the chat the joining step leaves out";
  act({.tag = 0});
  act({.tag = 16, .member = 3});  // online only
  EXPECT_FALSE(game.quit_requested);
  act({.tag = 4});
  EXPECT_TRUE(game.quit_requested && game.restart_into_update);
}

// With the keyboard and mouse the resume captures the pointer at once; a touch leaves the capture
// out and marks the resume as pending instead.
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
    // The resume writes 1 only when it captures the pointer. The 2 expected after a touch is the
    // value the outcome started with, left as it was.
    EXPECT_EQ(outcome.capture, c.resume ? 2 : 1);
  }
}

TEST(MenuActions, DismissingTheCrashReportRemovesItsFile) {
  GameState game;
  int removed = 0;
  game.crash.emplace();
  game.crash->report.message = "boom";
  // The callback lives inside the crash record, so the action has to call it before it resets the
  // record.
  game.crash->remove_file = [&] { ++removed; };
  FrameOutcome outcome;
  run_menu_action(game, {.tag = 7}, outcome, false);
  EXPECT_FALSE(game.crash.has_value());
  EXPECT_EQ(removed, 1);
  // With the record gone the action returns before it would start a web client.
  run_menu_action(game, {.tag = 6}, outcome, false);  // nothing left to send
}

// The knight creator's "Hear it": one spoken line in the looks' voice, only with a sound output.
TEST(MenuActions, HearingTheKnightsVoiceQueuesOneLineInItsVoice) {
  GameState game;
  FrameOutcome outcome;
  ov_rules::looks::Looks looks;
  looks.fields[ov_rules::looks::kVoice] = 5;
  run_menu_action(game, {.tag = 12, .looks = looks}, outcome, false);  // no output yet: nothing
  // The test and the sender share this ring, so what the action queues can be popped here.
  const auto ring = std::make_shared<ov_audio::ring::CommandRing>();
  game.sound.sender.emplace(ring, std::make_shared<ov_audio::mixer::MixerShared>());
  // A sender alone is not enough: the action also returns early while it is not enabled.
  game.sound.sender->enabled = true;
  run_menu_action(game, {.tag = 12, .looks = looks}, outcome, false);
  // One command after two requests: the one made without an output was dropped, not held back for
  // later.
  ASSERT_EQ(ring->size(), 1u);
  const ov_audio::ring::PlayCommand line = *ring->pop();
  EXPECT_EQ(line.cue, 148);
  // Slot 3 of the parameters is where the action puts the voice's pitch.
  EXPECT_EQ(line.params[3], ov_audio::voices::voice_params(saves::voice_code(looks)).pitch);
  looks.fields[ov_rules::looks::kVoice] = 1;
  run_menu_action(game, {.tag = 12, .looks = looks}, outcome, false);
  EXPECT_NE(ring->pop()->params[3], line.params[3]) << "another voice, another pitch";
}

TEST(UpdateStatus, ProgressWhileDownloadingAndOneExitOnceReady) {
  GameState game;
  // In `Play` the step would return after setting `ready`, leaving the progress text and the
  // requests untouched.
  game.play.mode = AppMode::Menu;
  UpdateFields fields;
  update::native::UpdateSlot slot;
  slot.status.kind = update::native::UpdateStatus::Kind::Downloading;
  slot.bytes_done = 2'500'000;
  slot.bytes_total = 10'000'000;
  update_step(game, fields, slot);
  // 2,500,000 of 10,000,000 bytes reads as 2 of 10: the text shows whole megabytes.
  EXPECT_EQ(fields.progress_text, "Updating Ombrevel\u2026 2 of 10 MB");
  EXPECT_TRUE(fields.busy);

  // Gives the ready step an online game to leave.
  game.online.state = std::make_unique<online::game::OnlineState>(online::game::GameServers{}, "knight-1",
                                                                   online::game::target::Code{"ABCDEF"});
  slot.status.kind = update::native::UpdateStatus::Kind::Ready;
  update_step(game, fields, slot);
  EXPECT_TRUE(game.quit_requested && game.restart_into_update);
  EXPECT_FALSE(game.online.state) << "the restart leaves the online game first";
  // Only the quit flag is cleared. `restart_into_update` stays set, and it is what stops the next
  // ready frame from asking again.
  game.quit_requested = false;
  update_step(game, fields, slot);
  EXPECT_FALSE(game.quit_requested) << "asked once, not every frame";
  EXPECT_TRUE(fields.ready);

  slot.status = update::native::UpdateStatus::failed("The update couldn\u2019t be written.");
  update_step(game, fields, slot);
  // The message is copied only while `failure_seen` is still false. The flag is updated at the end
  // of the step, so the first failed frame gets its text through.
  EXPECT_EQ(fields.failure_text, "The update couldn\u2019t be written.");
  EXPECT_TRUE(fields.failure_seen);
  EXPECT_FALSE(fields.busy);
}

// The play screen's choice of knight and world is joined on the game host, whatever the environment holds: Enter
// on the title's "Play", then on the play screen's default button, its "Play" under the world rows, or on its
// "Continue" to the account's last game. The menus give way to the loading screen, which names the world, and the
// pass for the world is asked of the account service; no game of it is built on this machine.
TEST(MenuGames, ThePlayScreensWorldIsJoinedOnTheGameHost) {
  const ov_platform::testing::ScratchDir data;
  ov_world::sample::write_sample_world(data.path());
  // Each pass builds its own game and account, so the first join cannot leak into the second.
  for (const bool last_played : {false, true}) {
    SCOPED_TRACE(last_played ? "Continue" : "Play");
    auto game = std::make_unique<GameState>();
    build_play_world(*game, data.path().string());
    game::set_up_game(*game);
    account::Account a;
    a.restore_step = account::RestoreStep::Done;
    a.phase = account::AccountPhase::SignedIn;
    a.account = account::AccountRecord{};
    account::KnightRecord knight;
    knight.id = "k1";
    knight.name = "Kay";
    a.knights = std::vector<account::KnightRecord>{knight};
    account::WorldRecord home;
    home.id = "w1";
    home.name = "Home";
    home.role = "owner";
    account::WorldRecord day = home;
    day.id = "w2";
    day.name = "Daybreak";
    // Two worlds make the buttons tell apart: "Play" takes the first row, w1, while "Continue"
    // takes the last game's world, w2.
    a.worlds = account::WorldLists{{home, day}, {}};
    if (last_played) {
      a.account->last = account::LastPlayed{.worldId = "w2", .knightId = "k1"};
    }
    const auto sender = std::make_shared<ov_app::testing::HeldSender>();
    a.api = account::Api{"https://service.test/api/player", std::string("tok"), sender};
    game->menus = std::make_shared<menus::Menus>(menus::start_menus(std::move(a), "https://ombrevel.invalid"));
    game->logical_size = {1280.0f, 720.0f};
    game->input_gathered = true;
    int enters = 0;
    // Stops at the join, or after 300 frames so that a join that never comes fails the test
    // instead of hanging it.
    for (int frame = 0; frame < 300 && !game->online.state; ++frame) {
      game->input.keys_pressed.clear();
      // Enter goes down on frames 9, 19 and so on, and the clear above makes each press last a
      // single frame. Nothing is pressed once the mode has left the menu.
      if (game->play.mode == AppMode::Menu && frame % 10 == 9) {
        game->input.keys_pressed.push_back(ov_platform::input::keys::code(ov_platform::input::keys::Key::Enter));
        ++enters;
      }
      game::update(*game, 1.0 / 60.0);
    }
    // Must be an assert: the checks below dereference the online state.
    ASSERT_NE(game->online.state, nullptr) << "no join after " << enters << " presses of Enter";
    EXPECT_EQ(enters, 2) << "the title's Play, then the play screen's";
    const auto* world = std::get_if<online::game::target::World>(&game->online.state->target);
    ASSERT_NE(world, nullptr);
    const std::string id = last_played ? "w2" : "w1";
    const std::string name = last_played ? "Daybreak" : "Home";
    EXPECT_EQ(world->id, id);
    EXPECT_EQ(world->name, name);
    EXPECT_EQ(game->online.state->knight_id, "k1");
    EXPECT_EQ(game->loading.text, "Joining " + name + "\u2026");
    EXPECT_EQ(game->play.mode, AppMode::Loading);
    EXPECT_TRUE(game->play.play_after_loading);
    EXPECT_TRUE(game->play.pages.empty());
    ASSERT_EQ(sender->count(), 1u) << "the pass request, and nothing else";
    EXPECT_EQ(sender->request(0).url, "https://service.test/api/player/pass");
    // Only the world's id goes to the service; its name stays behind for the loading text.
    EXPECT_EQ(sender->body(0), R"({"knightId":"k1","target":{"kind":"world","worldId":")" + id + R"("}})");
    EXPECT_EQ(game->play_world.resource<feed::FeedState>().member_id, 0u) << "no game built yet";
    EXPECT_TRUE(game->play_world.resource<feed::FeedState>().menus_only) << "no local game asked of the feed";
  }
}

}  // namespace
}  // namespace ov_app::play::flow
