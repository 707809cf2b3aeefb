#include "ov_app/game/flow/controls.hpp"

#include "ov_app/game/flow/flow.hpp"
#include "ov_app/game/game_state.hpp"
#include "ov_app/game/play_world.hpp"
#include "ov_app/present/figures/bubbles.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_base/math.hpp"
#include "ov_platform/jobs.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_rules/items.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/game.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/systems/law/view.hpp"
#include "ov_world/sample/sample_world.hpp"
#include "ov_world/settle.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace ov_app::play::controls {
namespace {

using ov_platform::input::TouchPhase;
using ov_platform::input::keys::code;
using ov_platform::input::keys::Key;

// The sample world with its first simulation, in play with the pointer captured.
struct InPlay {
  ov_platform::testing::ScratchDir data;
  std::unique_ptr<GameState> game = std::make_unique<GameState>();

  InPlay() {
    ov_world::sample::write_sample_world(data.path());
    build_play_world(*game, data.path().string());
    game->play.mode = AppMode::Play;
    game->loading.flags.loading_shown = false;
    game->input.grabbed = true;
    // The knight and the camera in the middle of the sample block, the block streamed in and fed to the
    // simulation; the knight drops onto the ground in the first ticks.
    *game->play_world.get_mut<ov_world::WorldPos>(game->camera) = ov_world::WorldPos{0.0, 0.0, 0.0};
    // Generous: the block's ground meshes and building walls are built by a sanitized build (ThreadSanitizer's
    // the slowest) on a shared machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(400);
    bool settled = false;
    while (!settled && std::chrono::steady_clock::now() < deadline) {
      schedule();
      settled = game->play_world.resource<ov_world::settle::Pending>().get() == 0;
      if (!settled) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(settled);
    auto& host = game->play_world.resource_mut<sim_host::SimHost>();
    auto* b = ov_sim::find_entity_mut(host.sim.world, host.player)->template get_mut<ov_sim::components::Body>();
    b->x = 20.0;
    b->z = 12.0;
    b->y = 200.0;
    for (int i = 0; i < 150; ++i) frame({}, {});
  }
  void schedule() {
    ov_platform::jobs::reset_frame_budget();
    game->play_world.resource_mut<ov_world::settle::Pending>().reset();
    game->play_schedule.run(game->play_world);
  }
  const ov_sim::components::Body& body() {
    const auto& host = game->play_world.resource<sim_host::SimHost>();
    const auto entity = ov_sim::find_entity(host.sim.world, host.player);
    EXPECT_TRUE(entity.has_value());
    return *entity->template get<ov_sim::components::Body>();
  }
  void frame(std::vector<Key> down, std::vector<Key> held) {
    game->input.keys_pressed.clear();
    game->input.keys_held.clear();
    for (Key k : down) game->input.keys_pressed.push_back(code(k));
    for (Key k : held) game->input.keys_held.push_back(code(k));
    flow::run(*game, 1.0 / 60.0, &game->input, 1280.0f, 720.0f);
    schedule();
  }
  // How far the knight went along the heading he started with, holding `key` for `frames` frames.
  double walk(int frames, Key key = Key::KeyW) {
    const ov_sim::components::Body start = body();
    for (int i = 0; i < frames; ++i) frame({}, {key});
    const ov_sim::components::Body& end = body();
    return (end.x - start.x) * -ov_base::sin(start.heading) + (end.z - start.z) * -ov_base::cos(start.heading);
  }
};

TEST(ControlsInPlayTest, HoldingForwardWalksTheKnightAlongHisHeading) {
  InPlay play;
  play.game->play.look_yaw = play.body().heading;
  const double walked = play.walk(60);
  EXPECT_GE(walked, 1.0);
}

TEST(ControlsInPlayTest, AKeyReboundInPlayTakesEffectOnTheNextFrame) {
  InPlay play;
  play.game->play.look_yaw = play.body().heading;
  play.game->key_map[input_map::Action::Forward] = {input_map::key_binding(Key::KeyJ), input_map::kUnbound};
  EXPECT_EQ(play.walk(30), 0.0) << "W no longer walks";
  EXPECT_GE(play.walk(60, Key::KeyJ), 1.0);
}

TEST(ControlsInPlayTest, WithTheChatOpenTheKnightStandsStill) {
  InPlay play;
  play.game->play.look_yaw = play.body().heading;
  play.frame({Key::Enter}, {Key::Enter});
  ASSERT_TRUE(play.game->controls.chat.open);
  EXPECT_EQ(play.walk(60), 0.0);
}

// The items screen and the sheet hold the controls even while the play view keeps the focus (the pointer still
// captured, as a pad's or a touch's resume keeps it): the knight stands and keeps his facing, and walks on
// once the screen is closed.
TEST(ControlsInPlayTest, WithTheItemsScreenOrTheSheetOpenTheKnightStandsStill) {
  for (const auto& [name, key] : {std::pair{"items screen", Key::Tab}, std::pair{"character sheet", Key::KeyK}}) {
    SCOPED_TRACE(name);
    InPlay play;
    play.game->play.look_yaw = play.body().heading + 0.5;
    for (int i = 0; i < 5; ++i) play.frame({}, {});
    const double heading = play.body().heading;
    ASSERT_DOUBLE_EQ(heading, play.game->play.look_yaw) << "turned as he looks";
    play.frame({key}, {key});
    ASSERT_TRUE(play.game->screens.items.open || play.game->screens.sheet.open);
    EXPECT_EQ(play.walk(60), 0.0);
    EXPECT_FALSE(play.game->play.last_controls);
    EXPECT_DOUBLE_EQ(play.body().heading, heading) << "he keeps his facing";
    play.frame({key}, {key});
    ASSERT_FALSE(play.game->screens.items.open || play.game->screens.sheet.open);
    play.frame({}, {});
    EXPECT_GE(play.walk(60), 1.0);
  }
}

TEST(ControlsInPlayTest, TheThirdPersonKeyFlipsTheLiveSettingAndStoresIt) {
  InPlay play;
  play.frame({Key::KeyP}, {Key::KeyP});
  EXPECT_TRUE(play.game->live_settings.third_person);
  EXPECT_TRUE(play.game->settings.third_person);
  // The boom grows out behind the shoulder; a flip back to the eye takes it back at once, and the next flip
  // grows it again from nothing.
  const CameraState& camera = play.game->play.camera;
  for (int i = 0; i < 60; ++i) play.frame({}, {});
  ASSERT_GT(camera.boom, 2.0);
  play.frame({Key::KeyP}, {Key::KeyP});
  EXPECT_FALSE(play.game->live_settings.third_person);
  EXPECT_EQ(camera.boom, 0.0);
  play.frame({Key::KeyP}, {Key::KeyP});
  EXPECT_LT(camera.boom, 0.7) << "no jump to the old length";
  EXPECT_FALSE(camera.third_person);
  play.frame({Key::KeyN}, {});
  EXPECT_TRUE(play.game->sound.settings.muted);
  const std::vector<play::hud::feed::FeedLine>& lines = play.game->play.hud.feed.lines;
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().text, "Sound off (N to turn it back on)");
  play.frame({Key::KeyN}, {});
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().text, "Sound on");
}

// The showcase key starts the turn; looking about, sprint and crouch leave it running, a step ends it at
// once; the view key ends a running one without switching the view.
TEST(ControlsInPlayTest, TheShowcaseKeyCirclesTheCameraUntilTheKnightSteps) {
  InPlay play;
  const Showcase& show = play.game->play.camera.showcase;
  play.frame({Key::KeyO}, {Key::KeyO});
  ASSERT_TRUE(show.on);
  for (int i = 0; i < 60; ++i) play.frame({}, {});
  for (int i = 0; i < 20; ++i) play.frame({}, {Key::ShiftLeft, Key::KeyC});
  ASSERT_TRUE(show.on) << "sprint and crouch alone";
  EXPECT_GT(show.yaw, 0.05);
  EXPECT_TRUE(play.game->play.camera.third_person) << "the boom is out";
  for (int i = 0; i < 3 && show.on; ++i) play.frame({}, {Key::KeyW});
  EXPECT_FALSE(show.on) << "a tick with a step";
  EXPECT_EQ(show.blend, 0.0);
  play.frame({Key::KeyO}, {Key::KeyO});
  ASSERT_TRUE(show.on);
  play.frame({Key::KeyP}, {Key::KeyP});
  EXPECT_FALSE(show.on);
  EXPECT_FALSE(play.game->live_settings.third_person) << "the view key only ended the showcase";
}

// The chat panel runs in every frame of play: its feed is built while the chat is closed, and a line sent from
// the open panel offline goes over the knight's head and into the log as "You".
TEST(ControlsInPlayTest, TheChatPanelRunsEveryFrameAndALineSentOfflineIsSpokenAndLogged) {
  InPlay play;
  Controls& c = play.game->controls;
  chat::add_line(c.chat, {.text = "The gate is shut", .name = std::nullopt});
  play.frame({}, {});
  ASSERT_EQ(c.chat_panel.history.size(), 1u);
  EXPECT_TRUE(c.chat_panel.shown) << "the feed's young line";
  EXPECT_FALSE(c.chat_panel.tree.nodes.empty());
  play.frame({Key::Enter}, {Key::Enter});
  ASSERT_TRUE(c.chat.open);
  EXPECT_TRUE(c.chat_panel.open);
  c.chat_panel.typed_line = "Well met";
  // Sent by the pad's send button (the keyboard's Enter goes through the focused text field).
  auto& input = play.game->input;
  input.last_device = ov_platform::input::InputDevice::Gamepad;
  input.pad_state.emplace();
  input.pad_state->pressed = 1u << 9;
  play.frame({}, {});
  input.pad_state.reset();
  EXPECT_FALSE(c.chat.open) << "sent";
  ASSERT_EQ(c.chat.log.size(), 2u);
  EXPECT_EQ(c.chat.log.back().text, "Well met");
  EXPECT_EQ(c.chat.log.back().name, "You");
  EXPECT_GT(play.game->play.controls_pause_timer, 0.0) << "the view keeps the focus a moment";
  const auto& host = play.game->play_world.resource<sim_host::SimHost>();
  bool spoken = false;
  for (const auto& slot : play.game->play_world.resource<bubbles::Bubbles>().slots) {
    spoken = spoken || (slot.in_use() && slot.text == "Well met" && slot.speaker == host.player);
  }
  EXPECT_TRUE(spoken) << "over the knight";
}

// The weapon choice steps through the slots of the knight's gear from the one in his hand: with a fire page in
// the second place of his book and the bow in hand, a wheel notch in first person chooses the page's slot, 3.
TEST(ControlsInPlayTest, AWheelNotchStepsFromTheSlotInHandToTheNextSlotOfTheGear) {
  InPlay play;
  auto& host = play.game->play_world.resource_mut<sim_host::SimHost>();
  auto knight = ov_sim::find_entity_mut(host.sim.world, host.player);
  ASSERT_TRUE(knight.has_value());
  knight->template get_mut<ov_sim::fighting::Gear>()->book_places = {ov_rules::items::kNoItem,
                                                                     ov_rules::items::kPageFire};
  knight->template get_mut<ov_sim::fighting::Combat>()->weapon = ov_sim::fighting::kWeaponBow;
  ASSERT_FALSE(play.game->live_settings.third_person);
  play.game->input.wheel = 1.0f;
  play.frame({}, {});
  play.game->input.wheel = 0.0f;
  const Controls& c = play.game->controls;
  EXPECT_EQ(c.owned_slots, (std::vector<std::uint8_t>{0, 1, 3}));
  EXPECT_EQ(c.current_slot, ov_sim::fighting::kWeaponBow);
  EXPECT_EQ(c.actions.weapon.slot, 3);
}

// A watchman's demand for 25 gold on the HUD, and one frame of the controls in which the player answers it.
struct Demand {
  std::unique_ptr<GameState> game = std::make_unique<GameState>();
  ov_platform::input::InputFrame input;

  explicit Demand(bool affordable) {
    ov_sim::systems::law::view::LawView law;
    law.demand_by = "Osric";
    law.demand_town_name = "Harrowgate";
    law.demand_fine = 25;
    law.demand_affordable = affordable;
    game->play.hud.status.law = std::move(law);
  }
  // The centre of answer box `i` in window pixels (the interface's units at 1280 × 720), laid out by a first
  // frame without input.
  ov_platform::input::Vec2 box_centre(std::size_t i) {
    answer();
    const std::vector<hud_layout::Rect>& boxes = game->controls.prompt_boxes;
    EXPECT_EQ(boxes.size(), 4u);
    if (boxes.size() <= i) return {};
    return {boxes[i].x + boxes[i].width / 2, boxes[i].y + boxes[i].height / 2};
  }
  // The HUD choice the frame leaves for the next tick, if any.
  std::optional<std::uint8_t> answer() {
    ControlsFrame frame;
    frame.controls = true;
    frame.focus = true;
    controls_frame(*game, &input, frame);
    const std::uint8_t code = std::exchange(game->controls.requests.hud_choice, tick_input::kNoHudChoice);
    if (code == tick_input::kNoHudChoice) return std::nullopt;
    return code;
  }
};

// The demand is answered by number key, D-pad, a click in an answer box or a tap on one (the tap goes to the
// box, not to the touch controls); paying is no answer while the player's gold does not cover the fine.
TEST(ControlsPromptTest, TheWatchsDemandIsAnsweredByKeyPadClickAndTap) {
  namespace pad = ov_app::controls::pad_bits;
  using ov_platform::input::InputDevice;
  struct Case {
    const char* name;
    bool affordable;
    void (*press)(Demand&);
    std::optional<std::uint8_t> code;
  };
  const Case cases[] = {
      {"number key 3", true, [](Demand& d) { d.input.keys_pressed = {code(Key::Digit3)}; }, 2},
      {"number key 1 that cannot pay", false, [](Demand& d) { d.input.keys_pressed = {code(Key::Digit1)}; },
       std::nullopt},
      {"number key 1 that can pay", true, [](Demand& d) { d.input.keys_pressed = {code(Key::Digit1)}; }, 0},
      {"D-pad left", true,
       [](Demand& d) {
         d.input.last_device = InputDevice::Gamepad;
         d.input.pad_state.emplace().pressed = pad::kLeft;
       },
       3},
      {"a click in the second box", true,
       [](Demand& d) {
         d.input.pointer = d.box_centre(1);
         d.input.buttons_pressed = ov_platform::input::kLeftButton;
       },
       1},
      {"a tap on the third box", true,
       [](Demand& d) {
         d.input.last_device = InputDevice::Touch;
         const ov_platform::input::Vec2 at = d.box_centre(2);
         d.input.touches = {{.id = 7, .position = at, .start = at, .movement = {}, .phase = TouchPhase::Started}};
       },
       2},
  };
  for (const Case& c : cases) {
    Demand demand(c.affordable);
    c.press(demand);
    EXPECT_EQ(demand.answer(), c.code) << c.name;
    EXPECT_FALSE(demand.game->controls.actions.weapon.changed) << c.name << ": no weapon chosen";
    EXPECT_TRUE(demand.game->controls.touch.button_touches.empty()) << c.name << ": no touch button held";
  }
}

// Without a demand the number keys choose weapons and nothing answers.
TEST(ControlsPromptTest, WithoutADemandANumberKeyChoosesAWeapon) {
  Demand demand(true);
  demand.game->play.hud.status.law->demand_by.reset();
  demand.input.keys_pressed = {code(Key::Digit2)};
  EXPECT_EQ(demand.answer(), std::nullopt);
  EXPECT_TRUE(demand.game->controls.actions.weapon.changed);
  EXPECT_EQ(demand.game->controls.actions.weapon.slot, 1);
}

// Played for a while at 60 frames a second, the frame-rate readout is the HUD's first info line.
TEST(ControlsInPlayTest, TheFrameRateReadoutIsTheFirstInfoLine) {
  InPlay play;
  EXPECT_EQ(play.game->play.hud.info_line1, "60 fps \u00b7 16.7 ms");
}

}  // namespace
}  // namespace ov_app::play::controls
