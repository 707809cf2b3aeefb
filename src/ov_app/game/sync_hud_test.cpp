#include "ov_app/game/sync_hud.hpp"

#include "ov_app/game/flow/controls.hpp"
#include "ov_app/game/flow/items_play.hpp"
#include "ov_app/game/game_state.hpp"
#include "ov_app/game/hud_step.hpp"
#include "ov_app/game/play_world.hpp"
#include "ov_app/game/step.hpp"
#include "ov_app/play/chat.hpp"
#include "ov_app/play/feed.hpp"
#include "ov_app/play/menus.hpp"
#include "ov_app/present/figures/bubbles.hpp"
#include "ov_app/present/figures/bubbles_draw.hpp"
#include "ov_app/present/figures/bubbles_sight.hpp"
#include "ov_app/present/figures/head.hpp"
#include "ov_app/present/people/people.hpp"
#include "ov_app/present/people/sync_figures.hpp"
#include "ov_app/screens/map/fog.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/testing/figures_step.hpp"
#include "ov_app/testing/sample_town_game.hpp"
#include "ov_app/testing/talking_town.hpp"
#include "ov_app/testing/ui_shots.hpp"
#include "ov_app/ui/draw.hpp"
#include "ov_app/ui/transition.hpp"
#include "ov_assets/image/png.hpp"
#include "ov_base/log.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_platform/testing/job_workers.hpp"
#include "ov_realm/decode.hpp"
#include "ov_realm/sample/realm_writer.hpp"
#include "ov_render/core/timing.hpp"
#include "ov_render/face/overlay.hpp"
#include "ov_render/passes/overlay/pass.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_sim/chunks.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/sample/chunk_writer.hpp"
#include "ov_world/sample/sample_world.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::game {
namespace {

using ui::draw::PushRecording;

// One HUD step as the frame sync runs it: the step fills the overlay's record, the renderer's prepare step
// takes it.
void hud_step(GameState& game, ov_render::Renderer& renderer, const ov_render::FrameInput& input) {
  ov_render::overlay::HandOver overlay = ov_render::overlay_hand_over(renderer);
  sync_hud(game, overlay, input);
  ov_render::prepare_overlay(renderer, overlay);
}

// A game in play over the sample town: the knight in the street among its persons, the frame step run with its
// overlay calls recorded. One renderer for the suite.
class SyncHudGame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { renderer_ = ov_render::testing::offscreen_renderer(320, 180).release(); }
  static void TearDownTestSuite() {
    delete renderer_;
    renderer_ = nullptr;
  }

  void SetUp() override {
    testing::start_town_game(game_, input_, (data_.path() / "no such folder").string(), 320.0f / 180.0f);
  }
  // One frame step, its overlay calls recorded.
  void step() {
    renderer_->overlay_quads.reset();
    recording_.clear();
    ui::draw::set_recording(&recording_);
    hud_step(game_, *renderer_, input_);
    ui::draw::set_recording(nullptr);
  }
  // Where text `text` was drawn in the recorded calls, or −1.
  long at(std::string_view text) const {
    for (std::size_t i = 0; i < recording_.calls.size(); ++i) {
      const auto& c = recording_.calls[i];
      if (c.op == PushRecording::Op::Text &&
          std::string_view(recording_.text).substr(c.text_start, c.text_length) == text) {
        return static_cast<long>(i);
      }
    }
    return -1;
  }
  // The first text call holding `part`, or −1.
  long containing(std::string_view part) const {
    for (std::size_t i = 0; i < recording_.calls.size(); ++i) {
      const auto& c = recording_.calls[i];
      if (c.op == PushRecording::Op::Text &&
          std::string_view(recording_.text).substr(c.text_start, c.text_length).find(part) != std::string_view::npos) {
        return static_cast<long>(i);
      }
    }
    return -1;
  }
  std::size_t panels() const {
    std::size_t n = 0;
    for (const auto& c : recording_.calls) n += c.op == PushRecording::Op::Panel ? 1 : 0;
    return n;
  }

  static inline ov_render::Renderer* renderer_ = nullptr;
  ov_platform::testing::ScratchDir data_;
  GameState game_;
  ov_render::FrameInput input_;
  PushRecording recording_;
};

TEST_F(SyncHudGame, DrawsTheHudOverTheGameWithThePauseItsBannerTheCurtainAndThePhoneHint) {
  step();
  EXPECT_GT(panels(), 0u) << "the bars and the action bar";
  EXPECT_GT(renderer_->overlay_quads.quads.size(), 0u);
  EXPECT_LT(at("Pause"), 0);
  EXPECT_NE(game_.play_world.get_resource<HudStepState>(), nullptr);

  // The world paused: the word over the HUD. Another member's pause: the banner, with the host's button.
  game_.play.local_pause = true;
  play::hud::HudState& hud = game_.play.hud;
  hud.paused.shown = true;
  hud.paused.pauser = "Aude";
  hud.paused.sentence = "The world is held still.";
  hud.paused.not_host = 0;
  step();
  EXPECT_GE(at("Pause"), 0);
  EXPECT_GE(at("Paused by "), 0);
  EXPECT_GE(at("Aude"), 0);
  EXPECT_GE(at("Resume the world"), 0);
  EXPECT_LT(at("Paused by "), at("Pause")) << "the banner, then the word";
  hud.paused.not_host = 1;
  step();
  EXPECT_LT(at("Resume the world"), 0);

  // The travel caption part-way through its fade is the curtain: the HUD and the pause under it, the curtain's line over them.
  hud.caption.set("Travelling to Harrowgate");
  hud.caption.fade = 0.5;
  step();
  EXPECT_GT(panels(), 0u);
  EXPECT_GE(at("Pause"), 0);
  EXPECT_GT(at("Travelling to Harrowgate"), at("Pause"));
  // A full curtain hides the HUD, the banner and the word, but not the phone hint.
  hud.caption.fade = 1.0;
  hud.phone_hint = true;
  hud.phone_clock = 1.2;
  step();
  EXPECT_EQ(panels(), 0u);
  EXPECT_LT(at("Pause"), 0);
  EXPECT_LT(at("Paused by "), 0);
  EXPECT_GE(at("Travelling to Harrowgate"), 0);
  EXPECT_GT(at("Turn your phone sideways to play"), at("Travelling to Harrowgate"));
  // Gone once its time is out.
  hud.caption.fade = 0.0;
  hud.phone_hint = false;
  step();
  EXPECT_LT(at("Travelling to Harrowgate"), 0);
  EXPECT_GE(at("Pause"), 0);
}

// A view staged on a knight draws the HUD over it only when the staging allows it, and the own body is the
// staged knight's, whatever the player's view.
TEST_F(SyncHudGame, AStagedViewLeavesTheHudOutUnlessItAllowsItAndOwnsTheStagedKnight) {
  game_.play.camera.third_person = true;
  game_.staged = StagedView{.subject = 7, .hud = false, .view = 1};
  step();
  EXPECT_EQ(panels(), 0u);
  EXPECT_TRUE(renderer_->overlay_quads.quads.empty());
  EXPECT_EQ(own_id(game_), 7u);
  game_.staged->hud = true;
  step();
  EXPECT_GT(panels(), 0u) << "the bars and the action bar";
  EXPECT_EQ(own_id(game_), 7u);
  game_.staged.reset();
  EXPECT_EQ(own_id(game_), 0u) << "the player's own, in the third-person view";
}

TEST_F(SyncHudGame, TheFrameCarriesTheSimulationsTickAndTheKnightsVitals) {
  step();
  const play::hud::HudFrame& frame = game_.play.hud.frame;
  EXPECT_GT(frame.tick, 0);
  EXPECT_GT(frame.max_health, 0.0);
  EXPECT_GE(frame.slots.size(), 2u);
  EXPECT_FALSE(frame.curtain.has_value());
}

// A game left for the main menu and played again runs in a new simulation world under the same play world: the
// step's plates query and use cache, made for the first, are made again for it (the program stopped with a
// mismatched world on the first frame back in the game).
TEST_F(SyncHudGame, AGamePlayedAgainInANewSimulationWorldIsDrawnWithCachesMadeForIt) {
  step();
  const auto& first = game_.play_world.resource<play::sim_host::SimHost>().sim.world;
  const ov_ecs::WorldId first_id = first.id();
  const std::size_t plates = game_.play.hud.frame.plates.size();
  ASSERT_TRUE(game_.play_world.resource<HudStepState>().use.has_value()) << "the use cache in use";

  game_.play_world.insert_resource(testing::sample_town_game(10));
  const auto& again = game_.play_world.resource<play::sim_host::SimHost>().sim.world;
  ASSERT_NE(again.id(), first_id);
  step();
  step();
  const HudStepState& state = game_.play_world.resource<HudStepState>();
  EXPECT_EQ(state.sim_world, again.id());
  ASSERT_TRUE(state.plates.foes.has_value());
  EXPECT_EQ(state.plates.foes->world_id(), again.id());
  EXPECT_EQ(game_.play.hud.frame.plates.size(), plates);
  EXPECT_GT(game_.play.hud.frame.max_health, 0.0) << "the knight of the new game";
}

// The sample town's persons posed about the knight, a few of them speaking, another knight 4 m ahead and two
// wolves beyond him, at the size of the "frame" screenshot: the fourth frame holds the bubbles, then the tag
// and the plates, then the HUD, then a screen over the game, then the map and the phone hint, in the step's
// order. The words of this same frame are read off its picture by tools/ui_shot's test ("frame").
TEST_F(SyncHudGame, TheFrameDrawsTheBubblesTheTagThePlatesTheHudTheScreensAndTheMapInOrder) {
  const auto [width, height] = testing::ui_shot_size("frame");
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  const std::size_t speakers = testing::stage_meeting(game_, input_, aspect);
  ASSERT_GE(speakers, 1u);
  ov_render::overlay::QuadList quads;
  const auto recorded = [&] {
    recording_.clear();
    ui::draw::set_recording(&recording_);
    testing::step_meeting(game_, input_, quads, {width, height});
    ui::draw::set_recording(nullptr);
  };
  for (int i = 1; i < testing::kMeetingFrames; ++i) testing::step_meeting(game_, input_, quads, {width, height});
  recorded();
  const long tag = at("Knight");
  ASSERT_GE(tag, 0) << "the other knight's tag";
  const auto& bubbles = game_.play_world.resource<bubbles::Bubbles>();
  for (std::size_t i = 0; i < speakers; ++i) {
    float seen = -1.0f;
    for (const auto& slot : bubbles.slots) {
      if (slot.in_use() && slot.text == testing::kMeetingLines[i]) seen = slot.visibility;
    }
    const long line = at(testing::kMeetingLines[i]);
    ASSERT_GE(line, 0) << "the spoken line \"" << testing::kMeetingLines[i] << "\"; its visibility " << seen;
    EXPECT_LT(line, tag) << "bubbles under the tags";
  }
  EXPECT_EQ(game_.play.hud.frame.plates.size(), 2u) << "the two wolves";
  EXPECT_EQ(game_.play.hud.tags.count, 1u);
  const auto first = [&](PushRecording::Op op, long from) {
    for (auto i = static_cast<std::size_t>(from); i < recording_.calls.size(); ++i) {
      if (recording_.calls[i].op == op) return static_cast<long>(i);
    }
    return -1L;
  };
  const long hud = first(PushRecording::Op::Panel, 0);
  EXPECT_GT(hud, tag) << "the HUD's bars after the tags";
  EXPECT_GT(at(testing::kMeetingInfo), tag) << "the frame rate, the HUD's first info line";
  const long chat = containing(testing::kMeetingChat);
  EXPECT_GT(chat, hud) << "the chat's feed over the HUD";
  const std::size_t hud_only = recording_.calls.size();

  // The items screen over the game, then the map over it, then the phone hint over everything.
  play::flow::ItemsScreen& items = game_.screens.items;
  items.open = true;
  play::items_play::refresh_view(items.view, ov_rules::items::Gear{}, nullptr, {});
  const std::array<float, 2> root = {static_cast<float>(width), static_cast<float>(height)};
  play::items_play::step_items(items, ui::UiInput{{}, 1.0f, 0.016f}, root, ui::screens::items::kKeyboard);
  recorded();
  const std::size_t with_screen = recording_.calls.size();
  EXPECT_GT(with_screen, hud_only) << "the items screen";
  game_.screens.map.open = true;
  game_.play.hud.phone_hint = true;
  recorded();
  EXPECT_GT(recording_.calls.size(), with_screen + 1) << "the map";
  const long hint = at("Turn your phone sideways to play");
  EXPECT_GT(hint, static_cast<long>(with_screen) - 1) << "the hint after the HUD and the screen";
  EXPECT_EQ(hint + 1, static_cast<long>(recording_.calls.size())) << "the hint's line is the frame's last call";
}

// A townsperson speaks: once the figure step has posed the town's crowd, the bubble stands over the posed
// figure's head, and without the posed figure it is not drawn.
TEST_F(SyncHudGame, ATownsPersonsBubbleStandsOverItsPosedFigure) {
  // The stream focus on the knight, as the camera follows him in play: the town's figures come about him.
  *game_.play_world.get_mut<ov_world::WorldPos>(game_.camera) = {input_.camera.origin[0], input_.camera.origin[1],
                                                                 input_.camera.origin[2]};
  for (int i = 0; i < 3; ++i) testing::sync_figures_span(game_.play_world, *renderer_);
  const auto* town = game_.play_world.get_resource<TownFigures>();
  ASSERT_NE(town, nullptr);
  ASSERT_FALSE(town->people.persons.empty()) << "the sample town's persons about the knight";
  const auto& host = game_.play_world.resource<play::sim_host::SimHost>();
  const ov_ecs::World& sim = host.sim.world;
  // A posed person and a camera 6 m from its head, at its height, from where the town leaves the line clear.
  bubbles::SightScratch sight;
  std::optional<std::pair<std::uint32_t, std::array<double, 3>>> speaker;
  std::array<double, 3> eye{};
  for (const ov_app::people::PersonRecord& record : town->people.persons) {
    const std::uint32_t index = record.person;
    const std::optional<std::array<double, 3>> head = figures::person_head(*town, index);
    if (!head || speaker) continue;
    for (int k = 0; k < 16 && !speaker; ++k) {
      const double a = k * 3.14159265358979 / 8;
      // The camera as the step places it: the render origin 1.6 m below, raised again by the float eye.
      const std::array<double, 3> from = {(*head)[0] + 6 * std::sin(a), (*head)[1] - 1.6 + double{1.6f},
                                          (*head)[2] - 6 * std::cos(a)};
      if (bubbles::sight_fraction(*sim.resource<ov_sim::ground::Ground>(), sim.resource<ov_sim::ground::OpenDoors>(),
                                  from, *head, sight) >= bubbles::kClearSight) {
        speaker = std::pair{index, *head};
        eye = from;
      }
    }
  }
  ASSERT_TRUE(speaker.has_value()) << "no clear line to any of the " << town->people.persons.size() << " posed persons";
  const auto& [index, head] = *speaker;
  input_.camera.origin = {eye[0], eye[1] - double{1.6f}, eye[2]};
  const std::array<float, 3> at_head = {static_cast<float>(head[0] - eye[0]), static_cast<float>(head[1] - eye[1]) + 1.6f,
                                        static_cast<float>(head[2] - eye[2])};
  input_.camera.view_proj = ov_render::shots::look_at_perspective({0.0f, 1.6f, 0.0f}, at_head, 1.0f, 320.0f / 180.0f);

  auto& bubbles = game_.play_world.resource_mut<bubbles::Bubbles>();
  bubbles.push(bubbles::kPersonSpeaker, index, "Good day", false);
  bubbles.dt = 0.1f;
  for (int i = 0; i < 4; ++i) {  // the bubble fades in by its age and its sight line
    bubbles.age(0.1f);
    step();
  }
  const long line = at("Good day");
  float shown = -1.0f;
  for (const auto& slot : bubbles.slots) {
    if (slot.in_use()) shown = slot.visibility;
  }
  bubbles::ViewFrame view;
  view.view_proj = input_.camera.view_proj;
  view.origin = input_.camera.origin;
  view.camera = eye;
  view.surface = {320.0f, 180.0f};
  const auto projected = bubbles::project_anchor(view, head);
  const double clear = bubbles::sight_fraction(*sim.resource<ov_sim::ground::Ground>(),
                                               sim.resource<ov_sim::ground::OpenDoors>(), view.camera, head, sight);
  ASSERT_GE(line, 0) << "the person's spoken line; its visibility " << shown << ", head "
                     << (figures::person_head(*town, index).has_value() ? "found" : "lost") << ", on screen "
                     << projected.has_value() << ", sight " << clear << ", texts " << recording_.text;
  // The head is the middle of the view (160, 90 of 320 × 180): the line stands above it, across its column.
  const auto& text = recording_.calls[static_cast<std::size_t>(line)].quad.rect;
  EXPECT_LT(text[1], 90.0f);
  EXPECT_LT(text[0], 160.0f);
  EXPECT_GT(text[0], 40.0f);

  // The same line with the town's figures gone: no head, no bubble.
  game_.play_world.remove_resource<TownFigures>();
  step();
  EXPECT_LT(at("Good day"), 0);
}

// Played by touch: the touch layout's buttons in the frame and drawn; with the map open, none.
TEST_F(SyncHudGame, TouchControlsFollowTheDeviceAndTheMap) {
  game_.input.last_device = ov_platform::input::InputDevice::Touch;
  step();
  const play::hud::HudFrame& frame = game_.play.hud.frame;
  EXPECT_TRUE(frame.touch);
  EXPECT_GE(frame.touch_buttons.size(), 15u);
  EXPECT_EQ(frame.stick.state, 2);
  std::size_t sprites = 0;
  for (const auto& c : recording_.calls) sprites += c.op == PushRecording::Op::Sprite ? 1 : 0;
  EXPECT_GE(sprites, frame.touch_buttons.size()) << "an icon a button";
  game_.screens.map.open = true;
  step();
  EXPECT_FALSE(game_.play.hud.frame.touch);
  EXPECT_TRUE(game_.play.hud.frame.touch_buttons.empty());
  game_.screens.map.open = false;
  game_.controls.chat.open = true;
  step();
  EXPECT_TRUE(game_.play.hud.frame.chat_on_touch);
  EXPECT_TRUE(game_.play.hud.frame.touch_buttons.empty());
}

// With the in-game menu over the game the bubbles, the tags and the frame record are still made first, the
// bubbles drawn under the menu; nothing of the HUD is drawn, and the menu's own quads close the frame.
TEST_F(SyncHudGame, WithTheInGameMenuShownTheBubblesAndTagsComeFirstAndOnlyTheMenuIsDrawnOverThem) {
  const auto [width, height] = testing::ui_shot_size("frame");
  const std::size_t speakers = testing::stage_meeting(game_, input_, static_cast<float>(width) / static_cast<float>(height));
  ASSERT_GE(speakers, 1u);
  ov_render::overlay::QuadList quads;
  for (int i = 1; i < testing::kMeetingFrames; ++i) testing::step_meeting(game_, input_, quads, {width, height});
  game_.menus = std::make_shared<play::menus::Menus>(play::menus::start_menus(account::Account{}, "https://x.invalid"));
  game_.menus->drawn = true;
  ui::tree::UiTree& tree = game_.menus->tree;
  ui::tree::UiStyle style;
  style.panel = 7;
  ui::tree::Builder b = tree.begin({static_cast<float>(width), static_cast<float>(height)}, style);
  tree.nodes[0].rect = {0, 0, static_cast<float>(width), static_cast<float>(height)};
  const std::uint32_t swatch = b.push(ui::tree::named_key(ui::tree::kRootKey, "swatch"), ui::tree::NodeKind::Swatch,
                                      ui::tree::SwatchData{ui::draw::rgba(0xFF0000FF), false});
  tree.nodes[swatch].rect = {40, 40, 80, 80};
  // The menu alone, as the front end draws it.
  game_.play.mode = play::AppMode::Menu;
  ov_render::overlay::QuadList alone;
  game::draw_hud_frame(game_, alone, {width, height}, input_);
  game_.play.mode = play::AppMode::Play;
  ASSERT_FALSE(alone.quads.empty());

  game_.play.menu_shown = true;
  game_.play.hud.tags.count = 0;
  game_.play.hud.frame.clear();
  recording_.clear();
  ui::draw::set_recording(&recording_);
  testing::step_meeting(game_, input_, quads, {width, height});
  ui::draw::set_recording(nullptr);
  for (std::size_t i = 0; i < speakers; ++i) {
    EXPECT_GE(at(testing::kMeetingLines[i]), 0) << "the bubble \"" << testing::kMeetingLines[i] << "\" under the menu";
  }
  EXPECT_EQ(game_.play.hud.tags.count, 1u) << "the tags gathered";
  EXPECT_LT(at("Knight"), 0) << "but drawn by the HUD only";
  EXPECT_GT(game_.play.hud.frame.max_health, 0.0) << "the frame record filled";
  EXPECT_EQ(panels(), 0u) << "no bars, slots or screens";
  ASSERT_GT(quads.quads.size(), alone.quads.size());
  const std::size_t from = quads.quads.size() - alone.quads.size();
  for (std::size_t i = 0; i < alone.quads.size(); ++i) {
    EXPECT_EQ(quads.quads[from + i].rect, alone.quads[i].rect) << i;
    EXPECT_EQ(quads.quads[from + i].color, alone.quads[i].color) << i;
  }
  // The phone hint still over the menu.
  game_.play.hud.phone_hint = true;
  recording_.clear();
  ui::draw::set_recording(&recording_);
  testing::step_meeting(game_, input_, quads, {width, height});
  ui::draw::set_recording(nullptr);
  EXPECT_EQ(at("Turn your phone sideways to play") + 1, static_cast<long>(recording_.calls.size()));
}

// While the showcase turn runs the HUD is in message mode: only the vignette and "Press O to stop" (played by
// touch, "Tap the screen to stop"), fading out from 2.3 s, and no pause banner.
TEST_F(SyncHudGame, TheShowcaseTurnShowsOnlyHowToStopIt) {
  play::hud::HudState& hud = game_.play.hud;
  hud.paused.shown = true;
  hud.paused.pauser = "Aude";
  hud.paused.sentence = "The world is held still.";
  step();
  ASSERT_GT(panels(), 0u);
  ASSERT_GE(at("Paused by "), 0);
  play::Showcase& show = game_.play.camera.showcase;
  show.on = true;
  show.time = 2.9;
  step();
  EXPECT_EQ(hud.frame.mode, 1u);
  EXPECT_NEAR(hud.frame.message_time, 0.5, 1e-12);
  EXPECT_GE(at("Press O to stop"), 0);
  EXPECT_EQ(panels(), 0u);
  EXPECT_LT(at("Paused by "), 0);
  game_.input.last_device = ov_platform::input::InputDevice::Touch;
  step();
  EXPECT_GE(at("Tap the screen to stop"), 0);
  game_.input.last_device = ov_platform::input::InputDevice::KeyboardMouse;
  show.on = false;
  step();
  EXPECT_EQ(hud.frame.mode, 0u);
  EXPECT_LT(at("Press O to stop"), 0);
  EXPECT_GT(panels(), 0u);
}

// The first info line shows while `showFps` is on; the frame statistics take each frame report once.
TEST_F(SyncHudGame, TheInfoLineShowsWithShowFpsAndEachFrameReportIsCountedOnce) {
  play::hud::HudState& hud = game_.play.hud;
  hud.info_line1 = "60 fps \u00b7 16.7 ms";
  step();
  EXPECT_FALSE(hud.frame.info_lines);
  EXPECT_LT(at(hud.info_line1), 0);
  game_.settings.show_fps = true;
  step();
  EXPECT_TRUE(hud.frame.info_lines);
  EXPECT_GE(at(hud.info_line1), 0);
  EXPECT_EQ(hud.frame_count, 0u) << "no report yet";
  game_.report.stamp = 7;
  game_.report.frame_ms = 12.5;
  step();
  step();
  EXPECT_EQ(hud.frame_count, 1u);
  EXPECT_EQ(hud.frame_stamp, 7u);
  EXPECT_EQ(hud.frame_time_sum, 12.5);
  game_.report.stamp = 8;
  game_.report.frame_ms = 4.0;
  step();
  EXPECT_EQ(hud.frame_count, 2u);
  EXPECT_EQ(hud.frame_time_sum, 16.5);
}

// The chat panel the controls ran is drawn over the HUD: a young line of the log in its feed, after the HUD's
// bars; in the showcase's message mode it is not drawn.
TEST_F(SyncHudGame, TheChatIsDrawnOverTheHudButNotInMessageMode) {
  play::chat::add_line(game_.controls.chat, {.text = "The gate is shut", .name = std::nullopt});
  const play::controls::ControlsFrame controls{.dt = 0.016, .width = 320.0f, .height = 180.0f};
  play::controls::controls_frame(game_, nullptr, controls);
  step();
  const long line = at("The gate is shut");
  ASSERT_GE(line, 0);
  long bars = -1;
  for (std::size_t i = 0; i < recording_.calls.size() && bars < 0; ++i) {
    if (recording_.calls[i].op == PushRecording::Op::Panel) bars = static_cast<long>(i);
  }
  EXPECT_LT(bars, line);
  game_.play.camera.showcase.on = true;
  play::controls::controls_frame(game_, nullptr, controls);
  step();
  EXPECT_LT(at("The gate is shut"), 0);
}

// The map's fog picture into overlay layer 3: a bare game (the HUD itself is not drawn outside play).
std::unique_ptr<ov_render::Renderer> renderer_with_overlay() {
  std::unique_ptr<ov_render::Renderer> renderer = ov_render::testing::offscreen_renderer(64, 48);
  const auto& tables = renderer->overlay_quads.atlas_tables();
  renderer->overlay.emplace(
      ov_render::overlay::new_overlay(renderer->device, renderer->linear_format(), tables.width, tables.height));
  return renderer;
}

void write_queued(ov_render::Renderer& renderer) {
  ov_render::overlay::write_pictures(*renderer.overlay, renderer.device, renderer.queue, renderer.overlay_uploads);
}

TEST(SyncHudFog, AFinishedFogPictureGoesIntoLayerThreeOnce) {
  namespace fog = ui::screens::map::fog;
  std::unique_ptr<ov_render::Renderer> renderer = renderer_with_overlay();
  GameState game;
  const fog::FogWindow window{32, 64, 256};
  game.screens.map.fog.picture = fog::MapFog::Finished{fog::FogPicture(fog::kFogBytes, 0x80), window};
  static_cast<void>(ov_render::timing::take_frame_counts());
  hud_step(game, *renderer, {});
  write_queued(*renderer);  // the renderer writes what the step queued
  const ov_render::timing::FrameCounts counts = ov_render::timing::take_frame_counts();
  EXPECT_EQ(counts.queue_writes, 1u);
  EXPECT_EQ(counts.queue_write_bytes, fog::kFogBytes);
  EXPECT_FALSE(game.screens.map.fog.picture) << "taken";
  EXPECT_EQ(game.screens.map.fog.shown, window) << "the map knows which window it shows";
  hud_step(game, *renderer, {});
  write_queued(*renderer);
  EXPECT_EQ(ov_render::timing::take_frame_counts().queue_writes, 0u) << "not again without a new picture";
  EXPECT_EQ(renderer->health->gpu_errors.load(), 0u);
}

// The interface pictures are queued for the renderer, and the step knows at once whether each counts as held:
// the items picture is held from the frame it is queued (not decoded again the next frame), and an atlas
// picture of another size than its tables is given up that same frame, its file let go of.
TEST(SyncHudPictures, ADecodedPictureCountsAsHeldTheFrameItIsQueuedAndAWrongSizedAtlasIsGivenUpAtOnce) {
  std::unique_ptr<ov_render::Renderer> renderer = renderer_with_overlay();
  ov_platform::testing::ScratchDir dir;
  GameState game;
  game.ui_pictures.emplace(ui::UiPictures{ov_platform::assets::Assets::start(dir.path().string()), {}, {}, nullptr,
                                          0, 0});
  const auto decoded = [](std::uint32_t side) {
    auto image = std::make_shared<ov_assets::image::DecodedImage>();
    image->width = side;
    image->height = side;
    image->pixels = ov_assets::image::ZeroedBytes(std::size_t{side} * side * 4);
    return image;
  };
  ui::UiPictures& pictures = *game.ui_pictures;
  for (ui::PictureSlot* slot : {&pictures.atlas, &pictures.items}) {
    slot->file = ui::PictureSlot::File::Held;
    slot->bytes = std::make_shared<const std::vector<std::uint8_t>>(8, std::uint8_t{1});
  }
  pictures.atlas.decoded = decoded(4);
  pictures.items.decoded = decoded(2);
  const ov_base::LogLevelFilter level = ov_base::max_log_level();
  ov_base::set_max_log_level(ov_base::LogLevelFilter::Off);
  hud_step(game, *renderer, {});
  ov_base::set_max_log_level(level);
  EXPECT_FALSE(pictures.atlas.uploaded);
  EXPECT_EQ(pictures.atlas.file, ui::PictureSlot::File::GivenUp);
  EXPECT_FALSE(pictures.atlas.bytes);
  EXPECT_TRUE(pictures.items.uploaded) << "held from the frame it is queued";
  EXPECT_FALSE(pictures.items.decoded);
  EXPECT_FALSE(renderer->overlay->loaded[1]) << "before the renderer writes it";

  hud_step(game, *renderer, {});
  EXPECT_TRUE(pictures.items.uploaded);
  EXPECT_FALSE(pictures.items.decoding) << "not decoded again";
  write_queued(*renderer);
  EXPECT_TRUE(renderer->overlay->loaded[1]);
  EXPECT_FALSE(renderer->overlay->loaded[0]);
  EXPECT_EQ(renderer->health->gpu_errors.load(), 0u);
}

// The menus' screen is drawn with its root's backdrop, and a screen change cross-fades: the frame after the
// arming one blends the outgoing screen's quads (kept from the arming frame) under the new one.
TEST(SyncHudMenus, TheMenusScreenHasItsBackdropAndAChangeCrossFades) {
  std::unique_ptr<ov_render::Renderer> renderer = renderer_with_overlay();
  GameState game;
  game.play.mode = play::AppMode::Menu;
  game.menus = std::make_shared<play::menus::Menus>(play::menus::start_menus(account::Account{}, "https://x.invalid"));
  game.menus->drawn = true;
  ui::tree::UiTree& tree = game.menus->tree;
  const auto screen = [&](std::uint32_t colour) {
    ui::tree::UiStyle style;
    style.panel = 7;  // an opaque dim box, no vignette
    ui::tree::Builder b = tree.begin({64, 48}, style);
    tree.nodes[0].rect = {0, 0, 64, 48};
    const std::uint32_t i = b.push(ui::tree::named_key(ui::tree::kRootKey, "swatch"), ui::tree::NodeKind::Swatch,
                                   ui::tree::SwatchData{colour, false});
    tree.nodes[i].rect = {4, 4, 8, 8};
  };
  const auto frame = [&] {
    renderer->overlay_quads.reset();
    hud_step(game, *renderer, {});
    return renderer->overlay_quads.quads;
  };
  screen(ui::draw::rgba(0xFF0000FF));
  const std::vector<ov_render::overlay::OverlayQuad> plain = frame();
  ASSERT_GE(plain.size(), 2u);
  EXPECT_EQ(plain.front().rect[0], 0.0f) << "the backdrop first, from the corner";
  EXPECT_EQ(plain.front().rect[1], 0.0f);
  EXPECT_EQ(plain.front().color >> 24, 255u);

  tree.clock = 5;
  ui::transition::arm(tree);
  frame();  // the arming frame keeps the outgoing screen
  screen(ui::draw::rgba(0x00FF00FF));
  tree.clock = 5.05f;
  const std::vector<ov_render::overlay::OverlayQuad> fading = frame();
  EXPECT_GT(fading.size(), plain.size()) << "the outgoing swatch beside the incoming one";
  tree.clock = 6;
  EXPECT_EQ(frame().size(), plain.size()) << "over after its 0.22 s";
}

TEST(SyncHudFogDeathTest, AFogPictureOneByteShortStopsWithLayerWrite) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  namespace fog = ui::screens::map::fog;
  const auto short_picture = [] {
    std::unique_ptr<ov_render::Renderer> renderer = renderer_with_overlay();
    GameState game;
    game.screens.map.fog.picture = fog::MapFog::Finished{fog::FogPicture(fog::kFogBytes - 1, 0), {}};
    hud_step(game, *renderer, {});
  };
  EXPECT_DEATH(short_picture(), "layer write");
}

}  // namespace
}  // namespace ov_app::game
