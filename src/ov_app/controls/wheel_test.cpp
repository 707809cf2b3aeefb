/*
 * Drives `wheel_step` frame by frame through a small fixture and checks the wheel's state or the
 * outcome after each step. Most cases open the wheel in one frame, steer it in a second and let go
 * in a third, since a pick takes effect only on release. Number keys and touch taps are the
 * exceptions and confirm in the frame that picks.
 */
#include "ov_app/controls/wheel.hpp"

#include <gtest/gtest.h>

namespace ov_app::controls::wheel {
namespace {

// `run` clears the presses and the mouse motion after each frame, so a key that stays down must be
// set as held again before the next run; leaving it out is how these tests let go. Riding, pad,
// taps and `dt` persist until changed.
struct Ring {
  WheelState wheel;
  action_input::ScreenPresses presses;
  WheelFrame frame;
  // The frame points into this same object, so a copied `Ring` would still read the presses of the
  // one it was copied from.
  Ring() { frame.presses = &presses; }
  WheelOutcome run() {
    const WheelOutcome out = wheel_step(wheel, frame);
    presses = {};
    frame.mouse_motion = {0.0f, 0.0f};
    return out;
  }
  void open_emotes() {
    presses.emote_pressed = true;
    // Without the held flag the opening frame would already count as the release and close the
    // wheel with no pick.
    presses.emote_held = true;
    run();
  }
};

// The threshold is 27 units, 0.3 of `kMouseReach`: 20 upwards stays unpicked and 30 picks slot 0.
// Up is negative y.
TEST(WheelTest, TheMousePicksBySector) {
  const struct {
    std::array<float, 2> motion;
    std::optional<std::uint8_t> slot;
  } cases[] = {{{0, -20}, std::nullopt}, {{0, -30}, 0}, {{300, 0}, 2}, {{-100, 0}, 6}};
  for (const auto& c : cases) {
    Ring r;
    r.open_emotes();
    r.presses.emote_held = true;
    r.frame.mouse_motion = c.motion;
    r.run();
    EXPECT_EQ(r.wheel.phase == Phase::Picked ? std::optional<std::uint8_t>(r.wheel.slot) : std::nullopt, c.slot)
        << c.motion[0] << ", " << c.motion[1];
  }
  Ring cut;
  cut.open_emotes();
  cut.presses.emote_held = true;
  cut.frame.mouse_motion = {300.0f, 0.0f};
  cut.run();
  EXPECT_FLOAT_EQ(cut.wheel.offset[0], kMouseReach);
}

TEST(WheelTest, ConfirmingOnReleaseRunsTheEmote) {
  Ring r;
  r.open_emotes();
  r.presses.emote_held = true;
  r.frame.mouse_motion = {0.0f, -50.0f};
  r.run();
  const WheelOutcome out = r.run();  // released
  EXPECT_EQ(out.emote, 0);
  EXPECT_FALSE(r.wheel.open());

  Ring moving;
  moving.open_emotes();
  moving.presses.emote_held = true;
  moving.frame.mouse_motion = {0.0f, 50.0f};
  moving.run();
  // Movement is judged when the pick is confirmed, so asking for it after slot 4 was picked still
  // turns the emote into a feed text.
  moving.frame.movement_asked = true;
  EXPECT_EQ(moving.run().feed, "Stand still to sit");
}

TEST(WheelTest, RidingAllowsOnlySomeEmotes) {
  for (const auto& [slot, emote] : {std::pair<std::uint8_t, bool>{4, false}, {0, true}, {6, true}, {7, false}}) {
    Ring r;
    r.frame.riding = true;
    r.open_emotes();
    r.presses.numbered = true;
    r.presses.choice = slot;
    const WheelOutcome out = r.run();
    EXPECT_EQ(out.emote.has_value(), emote) << int{slot};
    EXPECT_FALSE(out.feed) << "opened while riding, a refused emote just closes";
    EXPECT_FALSE(r.wheel.open());
  }
  // Mounted since opening on foot: the HUD says why.
  Ring r;
  // Opened on foot, so `riding_at_open` is false and the refusal comes from `run_emote`, which
  // gives a reason.
  r.open_emotes();
  r.frame.riding = true;
  r.presses.numbered = true;
  r.presses.choice = 4;
  EXPECT_EQ(r.run().feed, "Not on horseback");
}

TEST(WheelTest, QuickChatTurnsTheEmoteWheelAndANumberSendsAtOnce) {
  Ring r;
  r.open_emotes();
  r.presses.emote_held = true;
  r.frame.mouse_motion = {0.0f, -50.0f};
  r.run();
  // The emote key is not held in this frame, yet Wave does not run: the switch happens before the
  // release test, which then looks at the quick-chat key.
  r.presses.quick_chat_pressed = true;
  r.presses.quick_chat_held = true;
  r.run();
  EXPECT_EQ(r.wheel.kind, WheelKind::QuickMessages);
  EXPECT_EQ(r.wheel.offset, (std::array{0.0f, 0.0f}));
  r.presses.quick_chat_held = true;
  r.presses.numbered = true;
  r.presses.choice = 4;
  EXPECT_EQ(r.run().quick_message, 4);
}

TEST(WheelTest, ThePadOpensByHoldingLbAndTheDPadWithView) {
  Ring r;
  ov_platform::input::pads_native::PadState pad;
  r.frame.pad = &pad;
  // Two frames are needed to pass the 0.3 s hold: 0.2, then 0.4.
  r.frame.dt = 0.2;
  pad.held = ov_app::controls::pad_bits::kLb;
  r.run();
  EXPECT_FALSE(r.wheel.open());
  r.run();
  EXPECT_TRUE(r.wheel.open());
  EXPECT_EQ(r.wheel.mode, WheelMode::Pad);
  pad.sticks = {0.0f, 0.0f, 1.0f, 0.0f};
  r.run();
  EXPECT_EQ(r.wheel.slot, 2);
  // The stick still points right while LB is let go, so the pick and the confirmation agree on
  // slot 2.
  pad.held = 0;
  EXPECT_EQ(r.run().emote, 2);

  Ring q;
  q.frame.pad = &pad;
  pad.sticks = {};
  pad.held = ov_app::controls::pad_bits::kView;
  pad.pressed = ov_app::controls::pad_bits::kLeft;
  q.run();
  EXPECT_EQ(q.wheel.kind, WheelKind::QuickMessages);
  EXPECT_EQ(q.wheel.slot, 6);
  // Letting go of View, not LB, sends the message.
  pad.held = pad.pressed = 0;
  EXPECT_EQ(q.run().quick_message, 6);
}

TEST(WheelTest, TouchPicksByBoxAndClosesOutside) {
  Ring r;
  r.frame.width = 1920.0f;
  r.frame.height = 1080.0f;
  r.frame.touch_emote_tap = true;
  r.run();
  r.frame.touch_emote_tap = false;
  EXPECT_EQ(r.wheel.mode, WheelMode::Touch);
  const Geometry g = wheel_geometry(r.wheel, 1920.0f, 1080.0f);
  // `size` is capped at 400 here, so the radius is 0.37 × 400 = 148 and the box width 0.22 × 400 =
  // 88; a height above 430 gives boxes 36 high.
  EXPECT_FLOAT_EQ(g.radius, 148.0f);
  EXPECT_FLOAT_EQ(g.box_width, 88.0f);
  EXPECT_FLOAT_EQ(g.box_height, 36.0f);
  r.frame.interface_tap = g.slot_centre(3);
  EXPECT_EQ(r.run().emote, 3);
  r.frame.interface_tap.reset();
  r.frame.touch_emote_tap = true;
  r.run();
  r.frame.touch_emote_tap = false;
  // The point lies outside the eight boxes, so the tap closes the wheel without an emote.
  r.frame.interface_tap = std::array{5.0f, 5.0f};
  EXPECT_FALSE(r.run().emote);
  EXPECT_FALSE(r.wheel.open());
}

TEST(WheelTest, ClosesWhenTheFrameHoldsTheControls) {
  Ring r;
  r.open_emotes();
  r.frame.closes = true;
  // The press comes in the same frame and must not reopen the wheel, because `closes` is handled
  // first.
  r.presses.emote_pressed = true;
  r.run();
  EXPECT_FALSE(r.wheel.open());
}

}  // namespace
}  // namespace ov_app::controls::wheel
