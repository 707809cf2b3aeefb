// An online game held by another member's pause: the host's hold reaches the play flow through the session, the
// world stands still for this player too (no input goes out, the look and the weapon choice do not move) and
// what would change the world is refused on the feed rather than sent, until the host's snapshots go on.
#include "ov_app/game/flow/flow.hpp"

#include "ov_app/controls/settings.hpp"
#include "ov_app/game/flow/commands.hpp"
#include "ov_app/game/flow/probe.hpp"
#include "ov_app/game/flow/settings_changes.hpp"
#include "ov_app/game/game_state.hpp"
#include "ov_app/game/online_frame.hpp"
#include "ov_app/hud/pause.hpp"
#include "ov_app/online/inputs.hpp"
#include "ov_app/online/testing/scripted_link.hpp"
#include "ov_app/play/feed.hpp"
#include "ov_app/present/figures/bubbles.hpp"
#include "ov_app/screens/settings/view.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/testing/game_host.hpp"
#include "ov_host/messages/server_encoder.hpp"
#include "ov_host/snapshot/snapshot_writer.hpp"
#include "ov_render/face/overlay.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/net/replica_world/schedule.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/step.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace ov_app::play::flow {
namespace {

namespace codec = ov_net::codec;
using ov_app::testing::kHostOtherId;
using ov_app::testing::kHostOwnId;
using ov_platform::input::keys::code;
using ov_platform::input::keys::Key;

// A live online game over a scripted link: the host's simulation with this player's knight and another
// member's, whose snapshots the test hands to the link tick by tick, and the client's replica in play.
struct HeldOnline {
  ov_sim::Simulation host = ov_sim::new_simulation(ov_app::testing::host_record());
  ov_host::snapshot::SnapshotWriter writer{kHostOwnId};
  std::unique_ptr<GameState> game = std::make_unique<GameState>();
  std::shared_ptr<online::testing::LinkScript> script;

  HeldOnline() {
    ov_sim::ground::insert_ground(host.world, ov_sim::PlainWorld{});
    EXPECT_EQ(ov_sim::spawn_player(host.world, 0.0, 3.0, 0.0, 0.0), kHostOwnId);
    EXPECT_EQ(ov_sim::spawn_player(host.world, -6.0, 3.0, 2.0, 1.0), kHostOtherId);

    ov_sim::Simulation replica =
        ov_sim::net::replica::build_schedule(ov_app::testing::host_record(), kHostOwnId);
    ov_sim::ground::insert_ground(replica.world, ov_sim::PlainWorld{});
    sim_host::SimHost sim = sim_host::host_around(std::move(replica), kHostOwnId);
    sim.catch_up.emplace();
    ov_ecs::World& world = game->play_world;
    world.insert_resource(std::move(sim));
    world.insert_resource(party::Party{});
    world.insert_resource(bubbles::Bubbles{});
    world.insert_resource(feed::FeedState(
        ov_platform::assets::Assets::start(std::filesystem::temp_directory_path().string())));
    game->online.state =
        std::make_unique<online::game::OnlineState>(online::game::GameServers{}, "knight-1",
                                                    online::game::target::Code{"ABCDEF"});
    online::session::Session& s = game->online.state->session;
    auto [link, made] = online::testing::scripted_link();
    s.link = std::move(link);
    s.state = online::session::SessionState::Live;
    s.welcomed = true;
    s.own_id = kHostOwnId;
    script = made;

    game->play.mode = AppMode::Play;
    game->loading.flags.loading_shown = false;
    game->input.grabbed = true;
  }

  // The host's Welcome and roster: this player and Bertrand, the first of them the game's host.
  void seat(bool own_host) {
    codec::host::Welcome welcome;
    welcome.member_id = kHostOwnId;
    welcome.settings.code = "ABCDEF";
    welcome.flag = own_host;
    queue(codec::Box<codec::host::Welcome>(welcome));
    codec::host::Roster roster;
    const auto host_flag = [&](bool own) { return static_cast<std::uint8_t>(own == own_host ? 1 : 0); };
    roster.members.push_back(
        {.id = kHostOwnId, .name = "Aude", .flags = host_flag(true), .text = {}, .number = {}, .text2 = ""});
    roster.members.push_back(
        {.id = kHostOtherId, .name = "Bertrand", .flags = host_flag(false), .text = {}, .number = {}, .text2 = ""});
    queue(roster);
  }

  // The host runs a tick and sends its snapshot.
  void host_tick() {
    ov_sim::resources::PlayerInput input{};
    input.player = kHostOwnId;
    ov_sim::step(host, input);
    const codec::Bytes bytes = writer.write(host.world, 0);
    for (codec::host::SnapshotPart& part : ov_host::messages::split_into_parts(bytes, writer.tick(), 0, 0, 400)) {
      script->queue(ov_net::frame::Lane::Latest, ov_host::messages::server_bytes(part));
    }
  }
  void queue(const codec::ServerMessage& message) {
    script->queue(ov_net::frame::Lane::Reliable, ov_host::messages::server_bytes(message));
  }
  // One frame as the game step runs it: the online step, then the play flow, the mouse moved by `mouse_x` and
  // `down` pressed; with `shell`, the pointer is then grabbed or let go as the flow asked, as the shell does
  // before the next frame.
  void frame(float mouse_x = 0.0f, std::vector<Key> down = {}) {
    game->input.mouse_motion = {mouse_x, 0.0f};
    game->input.keys_pressed.clear();
    for (const Key k : down) game->input.keys_pressed.push_back(code(k));
    online::game::join_game(*game, 1.0 / 30.0);
    ASSERT_NE(game->online.state, nullptr) << game->online.notice.value_or("");
    outcome = run(*game, 1.0 / 30.0, &game->input, window[0], window[1]);
    if (shell && outcome.capture != 2) game->input.grabbed = outcome.capture == 1;
  }
  std::array<float, 2> window = {1280.0f, 720.0f};  // logical pixels
  bool shell = false;
  FrameOutcome outcome;  // the last frame's

  // What the client sent of a kind.
  template <typename Message>
  std::size_t sent() const {
    return static_cast<std::size_t>(std::ranges::count_if(script->sent, [](const online::testing::SentMessage& m) {
      const auto decoded = ov_host::messages::decode_client_message(m.bytes);
      return decoded && std::holds_alternative<Message>(*decoded);
    }));
  }
  std::size_t paused_lines() const {
    const auto& lines = game->play.hud.feed.lines;
    const auto line = std::ranges::find(lines, kWorldPausedLine, &hud::feed::FeedLine::text);
    return line == lines.end() ? 0 : line->count;
  }
};

// The items screen's use of the potion in the first place of the bag.
ov_sim::resources::PlayerInput potion_use() {
  ov_sim::resources::PlayerInput record;
  record.player = kHostOwnId;
  record.command = 0;
  record.p1 = 0;
  return record;
}

TEST(HostPause, AnotherMembersPauseHoldsTheWorldAndRefusesAPotionUntilTheHostGoesOn) {
  HeldOnline t;
  for (int i = 0; i < 4; ++i) {
    t.host_tick();
    t.frame();
  }
  ASSERT_GT(t.game->online.state->session.snapshots_applied, 0u);
  ASSERT_FALSE(t.game->play.player_absent) << "the knight is in view";
  t.frame(40.0f);
  ASSERT_NE(t.game->play.look_yaw, 0.0) << "the mouse looks while the world runs";

  // The host holds the world for no member: nobody's pause, so nothing holds here.
  t.queue(codec::host::Held{});
  t.frame();
  EXPECT_FALSE(t.game->play.held_world);

  // Bertrand paused: the world is held for this player too, though he did not pause.
  t.queue(codec::host::Held{codec::host::MemberName{kHostOtherId, "Bertrand"}});
  t.frame();
  ASSERT_EQ(t.game->online.state->session.holder, kHostOtherId);
  EXPECT_TRUE(t.game->play.held_world);
  EXPECT_FALSE(t.game->play.local_pause);
  const double yaw = t.game->play.look_yaw;
  const double pitch = t.game->play.look_pitch;
  const auto weapon = t.game->controls.actions.weapon;
  const std::size_t inputs = t.sent<codec::client::Input>();
  for (int i = 0; i < 3; ++i) t.frame(40.0f, {Key::Digit3});
  EXPECT_TRUE(t.game->play.held_world);
  EXPECT_EQ(t.game->play.look_yaw, yaw) << "the look stays still";
  EXPECT_EQ(t.game->play.look_pitch, pitch);
  EXPECT_EQ(t.game->controls.actions.weapon, weapon) << "the weapon choice stays";
  EXPECT_EQ(t.sent<codec::client::Input>(), inputs) << "no tick's input goes out";

  std::vector<ov_sim::events::Event> events;
  issue_command(*t.game, potion_use(), events);
  EXPECT_EQ(t.paused_lines(), 1u) << "the potion is refused on the feed";
  EXPECT_EQ(t.sent<codec::client::Act>(), 0u) << "and not sent";

  // The host goes on: its next snapshot ends the hold, and the same use is sent.
  t.host_tick();
  t.frame();
  EXPECT_FALSE(t.game->play.held_world);
  issue_command(*t.game, potion_use(), events);
  ASSERT_EQ(t.sent<codec::client::Act>(), 1u);
  EXPECT_EQ(t.paused_lines(), 1u);
  const auto last = ov_host::messages::decode_client_message(t.script->sent.back().bytes);
  ASSERT_TRUE(last && std::holds_alternative<codec::client::Act>(*last));
  EXPECT_EQ(std::get<codec::client::Act>(*last), (codec::client::Act{*online::game::command_of(potion_use())}));
  EXPECT_TRUE(events.empty()) << "the replica runs none of it";
}

// The host's choice of who may pause goes to the game host and is the game's rule at once: the settings page
// shows it and the pause key keeps to it in the frames before the host's options come back (and a host that
// never echoes them leaves it so).
TEST(HostPause, TheHostsPauseRuleHoldsFromTheFrameItIsChosen) {
  HeldOnline t;
  t.seat(true);
  for (int i = 0; i < 3; ++i) {
    t.host_tick();
    t.frame();
  }
  const auto shown_rule = [&] {
    ui::screens::settings::SettingsView view;
    fill_settings_view(*t.game, view);
    return view.pausing;
  };
  ASSERT_EQ(shown_rule(), party::kAnyonePauses) << "this player hosts, under the Welcome's rule";

  t.game->controls.pending.online_setting = party::kNoPauses;
  t.frame();
  EXPECT_EQ(t.sent<codec::client::PauseRule>(), 1u);
  EXPECT_EQ(t.game->online.state->welcome->options.pausing, codec::Pausing::None);
  t.frame();
  EXPECT_EQ(shown_rule(), party::kNoPauses) << "the page does not fall back to the rule it was left at";
  t.frame(0.0f, {Key::Pause});
  EXPECT_FALSE(t.game->play.local_pause) << "no pauses in this game any more";
}

// The banner of another member's pause as the play flow lays it out on the game's window, in interface units,
// and the interface scale that turns them into the window's pixels.
struct ShownBanner {
  hud::PauseBannerLayout layout;
  double scale = 1.0;
  std::array<float, 2> pixels(float x, float y) const {
    return {static_cast<float>(x * scale), static_cast<float>(y * scale)};
  }
  std::array<float, 2> button_centre() const {
    return pixels(layout.button_x + layout.button_width / 2, layout.button_y + layout.button_height / 2);
  }
};
ShownBanner shown_banner(const GameState& game, std::array<float, 2> window = {1280.0f, 720.0f}) {
  ShownBanner shown;
  shown.scale = settings::ui_scale(window[0], window[1], game.settings.hud_scale);
  ov_render::overlay::QuadList measure;
  const hud::HudCtx ctx{{.text_scale = 1, .font = 0, .overlay = measure, .pixel_scale = 1},
                        static_cast<float>(window[0] / shown.scale), static_cast<float>(window[1] / shown.scale)};
  shown.layout = hud::pause_banner(ctx, game.play.hud.pause);
  return shown;
}

// A touch that begins at `at` (window pixels) and, a frame later, ends at `to`.
void touch_from(HeldOnline& t, std::array<float, 2> at, std::array<float, 2> to) {
  ov_platform::input::InputFrame& in = t.game->input;
  in.last_device = ov_platform::input::InputDevice::Touch;
  in.touches = {{.id = 7, .position = at, .start = at, .movement = {0, 0},
                 .phase = ov_platform::input::TouchPhase::Started}};
  t.frame();
  in.touches = {{.id = 7, .position = to, .start = at, .movement = {to[0] - at[0], to[1] - at[1]},
                 .phase = ov_platform::input::TouchPhase::Moved}};
  t.frame();
  in.touches = {{.id = 7, .position = to, .start = at, .movement = {0, 0},
                 .phase = ov_platform::input::TouchPhase::Ended}};
  t.frame();
  in.touches.clear();
}
// A tap at `at`: the touch begins and ends in one frame.
void tap(HeldOnline& t, std::array<float, 2> at) {
  ov_platform::input::InputFrame& in = t.game->input;
  in.last_device = ov_platform::input::InputDevice::Touch;
  using ov_platform::input::TouchPhase;
  in.touches = {{.id = 8, .position = at, .start = at, .movement = {0, 0}, .phase = TouchPhase::Started},
                {.id = 8, .position = at, .start = at, .movement = {0, 0}, .phase = TouchPhase::Ended}};
  t.frame();
  in.touches.clear();
}
// A left press with the cursor at `at`; while the pointer is held the shell knows no cursor.
void click(HeldOnline& t, std::array<float, 2> at) {
  ov_platform::input::InputFrame& in = t.game->input;
  in.last_device = ov_platform::input::InputDevice::KeyboardMouse;
  if (!in.grabbed) in.pointer = at;
  in.buttons_pressed = ov_platform::input::kLeftButton;
  t.frame();
  in.buttons_pressed = 0;
  in.pointer.reset();
}

// Another member, Bertrand, holds the world while this player's resume is pending: the two frames that take the
// hold in. A pad or touch player: the play view keeps the controls without a captured pointer.
void held_by_bertrand(HeldOnline& t) {
  t.game->input.grabbed = false;
  t.game->play.resume_pending = true;
  t.queue(codec::host::Held{codec::host::MemberName{kHostOtherId, "Bertrand"}});
  t.frame();
  t.frame();
}

// Bertrand's pause holds the world, and this player hosts the game: the banner says who paused and offers
// "Resume the world". A tap on the button, or a left press at the cursor on it, asks the host to resume once;
// the hold stays until the host's next snapshot. A press beside the button, or one while the chat was open,
// asks nothing, and a touch that begins on the banner, in the stick's part of the screen, moves neither the
// stick nor the look.
TEST(HostPause, TheHostResumesAnotherMembersPauseFromTheBannersButton) {
  HeldOnline t;
  t.seat(true);
  for (int i = 0; i < 4; ++i) {
    t.host_tick();
    t.frame();
  }
  ASSERT_GT(t.game->online.state->session.snapshots_applied, 0u);
  held_by_bertrand(t);
  ASSERT_TRUE(t.game->play.held_world);
  const ShownBanner banner = shown_banner(*t.game);
  ASSERT_EQ(banner.layout.kind, 1u) << "the host is offered the resume";
  EXPECT_EQ(t.game->play.hud.pause.by, "Bertrand");
  EXPECT_EQ(t.sent<codec::client::ResumeWorld>(), 0u);

  // A touch that begins on the banner where the stick would take it.
  const float width = static_cast<float>(1280.0 / banner.scale);
  const std::array<float, 2> left = banner.pixels(banner.layout.panel_x + 6, banner.layout.panel_y + 10);
  ASSERT_LT(banner.layout.panel_x + 6, 0.42f * width) << "the banner reaches into the stick's part";
  const double yaw = t.game->play.look_yaw;
  touch_from(t, left, {left[0] + 60, left[1] + 90});
  EXPECT_FALSE(t.game->controls.touch.stick_active);
  EXPECT_EQ(t.game->controls.touch.movement, (std::array<double, 2>{0.0, 0.0}));
  EXPECT_EQ(t.game->play.look_yaw, yaw);
  EXPECT_EQ(t.sent<codec::client::ResumeWorld>(), 0u) << "the touch began off the button";

  tap(t, banner.button_centre());
  EXPECT_EQ(t.sent<codec::client::ResumeWorld>(), 1u) << "a tap on the button";
  EXPECT_TRUE(t.game->play.held_world) << "the hold waits for the host";
  EXPECT_EQ(t.game->online.state->session.held, 1u);

  click(t, banner.button_centre());
  EXPECT_EQ(t.sent<codec::client::ResumeWorld>(), 2u) << "a left press at the cursor on the button";
  click(t, banner.pixels(banner.layout.button_x - 4, banner.layout.button_y + 4));
  EXPECT_EQ(t.sent<codec::client::ResumeWorld>(), 2u) << "a press beside the button";
  t.game->controls.chat.open = true;
  click(t, banner.button_centre());
  t.game->controls.chat.open = false;
  EXPECT_EQ(t.sent<codec::client::ResumeWorld>(), 2u) << "a press while the chat was open";
  const auto last = ov_host::messages::decode_client_message(t.script->sent.back().bytes);
  EXPECT_TRUE(last && std::holds_alternative<codec::client::ResumeWorld>(*last));
  EXPECT_EQ(t.script->sent.back().lane, ov_net::frame::Lane::Reliable);

  // The host resumes: its next snapshot ends the hold, and the banner goes.
  t.host_tick();
  t.frame();
  t.frame();
  EXPECT_FALSE(t.game->play.held_world);
  EXPECT_EQ(shown_banner(*t.game).layout.kind, 2u);
}

// A player with keys and mouse plays with the pointer held. Bertrand's pause holds the world, and this player
// hosts the game: while the banner offers "Resume the world" the pointer is let go, no pause page comes over the
// game, and a left click where the probe's line puts the button (on a 960 × 540 window, as a script clicks it)
// asks the host to resume; a click beside it asks nothing. When the host's next snapshot ends the hold the
// pointer is held again, with no pause page meanwhile. And with the pointer free for the banner, Escape still
// brings up the pause page.
TEST(HostPause, WhileTheBannerOffersItsButtonThePointerIsFreeAndAClickWhereTheProbeSaysResumes) {
  HeldOnline t;
  t.window = {960.0f, 540.0f};
  t.shell = true;
  t.seat(true);
  for (int i = 0; i < 4; ++i) {
    t.host_tick();
    t.frame();
  }
  ASSERT_GT(t.game->online.state->session.snapshots_applied, 0u);
  ASSERT_TRUE(t.game->input.grabbed);
  ASSERT_TRUE(t.game->play.last_controls);
  const auto hold = [&] {
    t.queue(codec::host::Held{codec::host::MemberName{kHostOtherId, "Bertrand"}});
    for (int i = 0; i < 3; ++i) {
      t.frame();
      EXPECT_TRUE(t.game->play.pages.empty()) << "no pause page over the banner, frame " << i;
    }
  };
  hold();
  ASSERT_TRUE(t.game->play.held_world);
  EXPECT_FALSE(t.game->input.grabbed) << "the pointer is let go for the banner";
  for (int i = 0; i < 3; ++i) t.frame();
  EXPECT_FALSE(t.game->input.grabbed) << "and stays free";
  EXPECT_TRUE(t.game->play.pages.empty());
  EXPECT_TRUE(t.game->play.last_controls) << "the play view keeps the focus";

  const ShownBanner banner = shown_banner(*t.game, t.window);
  ASSERT_EQ(banner.layout.kind, 1u);
  const std::string line = probe::play_line(*t.game, t.game->play_world.resource<sim_host::SimHost>());
  std::smatch found;
  ASSERT_TRUE(std::regex_search(line, found, std::regex(R"(\| resume ([0-9]+) ([0-9]+)$)"))) << line;
  const std::array<float, 2> at = {std::stof(found[1]), std::stof(found[2])};
  EXPECT_NEAR(at[0], banner.button_centre()[0], 0.5f) << line;
  EXPECT_NEAR(at[1], banner.button_centre()[1], 0.5f) << line;

  click(t, banner.pixels(banner.layout.button_x - 4, banner.layout.button_y + 4));
  EXPECT_EQ(t.sent<codec::client::ResumeWorld>(), 0u) << "a click beside the button";
  EXPECT_FALSE(t.game->input.grabbed) << "takes no hold of the pointer";
  click(t, at);
  EXPECT_EQ(t.sent<codec::client::ResumeWorld>(), 1u) << "a click where the probe puts the button";
  EXPECT_TRUE(t.game->play.pages.empty());

  // The host resumes: its next snapshot ends the hold, and the pointer is held again.
  t.host_tick();
  for (int i = 0; i < 4; ++i) {
    t.frame();
    EXPECT_TRUE(t.game->play.pages.empty()) << "no pause page on the way back, frame " << i;
  }
  EXPECT_FALSE(t.game->play.held_world);
  EXPECT_TRUE(t.game->input.grabbed) << "the pointer is held again";
  EXPECT_TRUE(t.game->play.last_controls);

  // Held again, the pointer free: Escape, an ordinary key now, brings up the pause page.
  hold();
  ASSERT_FALSE(t.game->input.grabbed);
  t.frame(0.0f, {Key::Escape});
  EXPECT_EQ(t.game->play.pages, (std::vector<MenuPage>{MenuPage::Pause}));
  t.frame();
  EXPECT_EQ(t.game->play.pages, (std::vector<MenuPage>{MenuPage::Pause})) << "the page stays";
}

// A member who does not host the game reads the banner without a button: a tap where the host's would be asks
// nothing, and a touch that begins on the banner still moves no stick.
TEST(HostPause, AMemberWhoIsNotTheHostHasNoResumeOnTheBanner) {
  HeldOnline t;
  t.seat(false);
  for (int i = 0; i < 4; ++i) {
    t.host_tick();
    t.frame();
  }
  held_by_bertrand(t);
  ASSERT_TRUE(t.game->play.held_world);
  const ShownBanner banner = shown_banner(*t.game);
  ASSERT_EQ(banner.layout.kind, 0u) << "a banner without the button";
  const std::array<float, 2> middle =
      banner.pixels(banner.layout.panel_x + banner.layout.panel_width / 2, banner.layout.panel_height + 6 + 13);
  tap(t, middle);
  const std::array<float, 2> left = banner.pixels(banner.layout.panel_x + 6, banner.layout.panel_y + 10);
  touch_from(t, left, {left[0] + 60, left[1] + 90});
  EXPECT_FALSE(t.game->controls.touch.stick_active);
  EXPECT_EQ(t.sent<codec::client::ResumeWorld>(), 0u);
}

}  // namespace
}  // namespace ov_app::play::flow
