/*
 * Checks how `build_input_record` merges its sources and what it consumes, by setting the state
 * fields directly instead of feeding device events. Each case fills a `Ticks`, calls `tick()` once
 * or more and compares the record. Because the state persists between calls, two ticks in a row
 * stand for two ticks of one frame.
 */
#include "ov_app/play/tick_input.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace ov_app::play::tick_input {
namespace {

using input_map::Action;
using input_map::bit;

// Keeps the three inputs alive across ticks, so what one call consumes is gone for the next. The
// player's id is fixed at 7.
struct Ticks {
  ov_app::controls::action_input::ActionState state;
  hud_layout::TouchState touch;
  TickRequests requests;
  ov_sim::resources::PlayerInput tick() { return build_input_record(state, touch, requests, 7); }
};

// Forward and Right are held in every case, giving (1, 1) of length sqrt 2. Only a strictly longer
// stick may replace them, and the two cases of exactly sqrt 2 pin the tie rule.
TEST(TickInputTest, TheStrongestMovementWins) {
  const struct {
    const char* name;
    std::array<double, 2> pad, touch, expect;
  } cases[] = {
      {"keys", {0.0, 0.0}, {0.0, 0.0}, {1.0, 1.0}},
      {"a pad of length 1.5 beats the keys", {0.0, 1.5}, {0.0, 0.0}, {0.0, 1.5}},
      {"a pad of length sqrt 2 does not", {0.0, std::sqrt(2.0)}, {0.0, 0.0}, {1.0, 1.0}},
      {"touch as long as the keys loses", {0.0, 0.0}, {std::sqrt(2.0), 0.0}, {1.0, 1.0}},
  };
  for (const auto& c : cases) {
    Ticks t;
    t.state.held = bit(Action::Forward) | bit(Action::Right);
    t.state.movement = c.pad;
    t.touch.movement = c.touch;
    const auto in = t.tick();
    EXPECT_EQ((std::array{in.move_x, in.move_y}), c.expect) << c.name;
  }
}

TEST(TickInputTest, PressesReachOnlyTheFirstTickOfAFrame) {
  Ticks t;
  t.state.pressed = bit(Action::Jump) | bit(Action::Attack);
  t.state.held = bit(Action::Block);
  t.state.weapon = {true, 3, true};
  t.requests.emote = 4;
  t.requests.hud_choice = 2;
  const auto first = t.tick();
  const auto second = t.tick();
  EXPECT_TRUE(first.jump);
  EXPECT_TRUE(first.attack_pressed);
  EXPECT_TRUE(first.weapon_chosen);
  EXPECT_EQ(first.weapon, 3);
  EXPECT_EQ(first.emote, 4);
  EXPECT_EQ(first.quick, 2);
  EXPECT_FALSE(second.jump);
  EXPECT_FALSE(second.weapon_chosen);
  EXPECT_EQ(second.weapon, std::nullopt);
  EXPECT_EQ(second.emote, std::nullopt);
  EXPECT_EQ(second.quick, std::nullopt);
  EXPECT_TRUE(first.block && second.block) << "holds reach every tick";
  // A consumed choice goes back to the no-choice code, not to 0, which is itself an answer.
  EXPECT_EQ(t.requests.hud_choice, kNoHudChoice);
}

// The same pad gait of 2 gives nothing on foot and both sprint and gallop when riding. The last
// part gallops through the key's double tap, then lets go of sprint and checks that the flag is
// dropped with it.
TEST(TickInputTest, GaitsCountOnlyWhileRiding) {
  Ticks foot;
  foot.state.pad_gait = 2;
  const auto walking = foot.tick();
  EXPECT_FALSE(walking.sprint);
  EXPECT_FALSE(walking.gallop);

  Ticks riding;
  riding.state.riding = true;
  riding.state.pad_gait = 2;
  const auto galloping = riding.tick();
  EXPECT_TRUE(galloping.sprint);
  EXPECT_TRUE(galloping.gallop);

  Ticks tap;
  tap.state.riding = true;
  tap.state.sprint_double_tap = true;
  tap.state.held = bit(Action::Sprint);
  EXPECT_TRUE(tap.tick().gallop);
  tap.state.held = 0;
  EXPECT_FALSE(tap.tick().gallop);
  EXPECT_FALSE(tap.state.sprint_double_tap);
}

TEST(TickInputTest, NeutralRecordCarriesOnlyThePlayer) {
  const auto in = neutral_record(9);
  EXPECT_EQ(in.player, 9u);
  ov_sim::resources::PlayerInput expect;
  expect.player = 9;
  EXPECT_EQ(in, expect);
  // Untouched states must add nothing to the neutral record, so a new field that defaults to
  // something else would show up here.
  Ticks t;
  EXPECT_EQ(t.tick(), neutral_record(7));
}

TEST(TickInputTest, ViewAnglesReplaceTheLook) {
  Ticks t;
  t.state.yaw = 1.0;
  const auto in = build_input_record(t.state, t.touch, t.requests, 7, ViewAngles{0.5, 0.25});
  EXPECT_EQ(in.yaw, 0.5);
  EXPECT_EQ(in.pitch, 0.25);
}

}  // namespace
}  // namespace ov_app::play::tick_input
