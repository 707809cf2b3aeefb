/*
 * Drives the sound step frame by frame with a real command ring and reads back what each frame
 * sent. Time passes only through the `dt` given to `frame`, so waits are checked against the
 * state's own clocks. Interface presses are counted outside the sound state, which makes the order
 * of building a rig and pressing matter.
 */
#include "ov_app/sound_files/step.hpp"

#include "ov_app/ui/input.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

namespace ov_app::sound_files {
namespace {

using ov_audio::ring::PlayCommand;

struct StepRig {
  StepRig() {
    state.ends.ring = std::make_shared<ov_audio::ring::CommandRing>();
    state.ends.shared = std::make_shared<ov_audio::mixer::MixerShared>();
    state.sender.emplace(state.ends.ring, state.ends.shared);
    state.output_open = true;
    // Takes away presses left by an earlier test, which would otherwise sound as a click in this
    // rig's first frame.
    ui::take_activations();
  }
  // Empties the ring after the step, so the result holds this frame's commands alone; `dt`
  // replaces the one in `in`.
  std::vector<PlayCommand> frame(double dt, StepInput in = {}) {
    in.dt = dt;
    step(state, in);
    std::vector<PlayCommand> out;
    while (auto c = state.ends.ring->pop()) out.push_back(*c);
    return out;
  }
  SoundState state;
};

// One activation of a toggle as a click activates it.
void press_once() {
  ui::tree::UiTree tree;
  ov_platform::input::InputFrame input;
  ui::tree::Builder b = tree.begin({800, 600}, ui::tree::UiStyle{});
  b.tabs("t", {"A", "B"}, 0, 0);
  ui::handle_input(tree, {input, 1.0f, 0.016f});
  ui::activate(tree, tree.find(ui::tree::index_key(ui::tree::named_key(ui::tree::kRootKey, "t"), 1)).value());
}

// Three presses in one frame: one click; a press is held for an output that opens within 0.4 s.
TEST(SoundFilesStep, InterfaceClicks) {
  // Built before the presses, because its constructor clears the press count.
  StepRig rig;
  // Three presses of a tab through the toolkit's input step before the sound step runs.
  ui::tree::UiTree tree;
  ov_platform::input::InputFrame input;
  const auto layout = [&] {
    ui::tree::Builder b = tree.begin({800, 600}, ui::tree::UiStyle{});
    b.tabs("tabs", {"One", "Two", "Three"}, 0, 0);
    ui::handle_input(tree, {input, 1.0f, 0.016f});
  };
  // A first pass gives the tabs their rectangles, which the loop reads to aim the pointer at each
  // centre.
  layout();
  for (std::uint64_t item = 0; item < 3; ++item) {
    const auto& r = tree.node(tree.find(ui::tree::index_key(ui::tree::named_key(ui::tree::kRootKey, "tabs"), item)).value()).rect;
    input.pointer = {r[0] + r[2] / 2, r[1] + r[3] / 2};
    // One pass with the button down and one with it up make a full click on the tab.
    input.buttons_pressed = input.buttons_held = ov_platform::input::kLeftButton;
    layout();
    input.buttons_pressed = input.buttons_held = 0;
    layout();
  }
  auto out = rig.frame(0.016);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].cue, 149);
  EXPECT_EQ(out[0].bus, 3);
  EXPECT_EQ(out[0].placement, ov_audio::ring::Placement::Flat);

  for (const double before : {0.3, 0.5}) {
    StepRig late;
    late.state.output_open = false;
    press_once();
    // The frame of no length takes the press at clock 0. After 0.3 s it is still held and plays
    // once the output opens; after 0.5 s it is already dropped.
    EXPECT_TRUE(late.frame(0.0).empty());
    EXPECT_TRUE(late.frame(before).empty());
    late.state.output_open = true;
    EXPECT_EQ(late.frame(0.016).size(), before < 0.4 ? 1u : 0u) << before;
  }
  // An output that failed to start drops the click at once.
  StepRig failed;
  failed.state.output_open = false;
  // The engine handed over with the output still closed ends the wait, though no time has passed.
  failed.state.engine_handed = true;
  press_once();
  failed.frame(0.0);
  EXPECT_FALSE(failed.state.click_pending);
}

TEST(SoundFilesStep, SkeletonsCloseByRattleNowAndThen) {
  StepRig rig;
  SoundBeing skeleton;
  skeleton.id = 9;
  skeleton.kind = 2;
  skeleton.state = 3;
  // This one at 11.9 m and the next at exactly 12 m stand on either side of the limit, which
  // excludes 12 itself.
  skeleton.position = {11.9, 0.0, 0.0};
  SoundBeing far = skeleton;
  far.id = 10;
  far.position = {0.0, 0.0, 12.0};
  SoundBeing wolf = skeleton;
  wolf.id = 11;
  wolf.kind = 5;
  rig.state.beings = {skeleton, far, wolf};
  std::vector<double> heard;
  // 30 s of frames: the first rattle comes by about 5 s and the gaps are at most about 10 s, so
  // three must fall inside.
  for (int f = 0; f < 3000; ++f) {
    for (const auto& c : rig.frame(0.01)) {
      EXPECT_EQ(c.cue, 31);
      EXPECT_EQ(c.position, (std::array<double, 3>{11.9, 1.6, 0.0}));
      heard.push_back(rig.state.director_clock);
    }
  }
  ASSERT_GE(heard.size(), 3u);
  EXPECT_GE(heard[0], 1.0);
  // The extra 0.01 is one frame, since a rattle waits for the first frame at or after its time.
  EXPECT_LE(heard[0], 5.01);
  for (std::size_t k = 1; k < heard.size(); ++k) {
    EXPECT_GE(heard[k] - heard[k - 1], 4.0 - 1e-9);
    EXPECT_LE(heard[k] - heard[k - 1], 10.01);
  }
  // The far skeleton has a timer too, though it never sounds.
  EXPECT_EQ(rig.state.being_timers.size(), 2u) << "the wolf has no timer";
  // Leaving the list drops the timer: coming back starts a fresh 1 to 5 s wait.
  rig.state.beings.clear();
  rig.frame(0.01);
  EXPECT_TRUE(rig.state.being_timers.empty());
  rig.state.beings = {skeleton};
  rig.frame(0.01);
  ASSERT_EQ(rig.state.being_timers.size(), 1u);
  EXPECT_GE(rig.state.being_timers[0].due - rig.state.director_clock, 1.0);
  EXPECT_LE(rig.state.being_timers[0].due - rig.state.director_clock, 5.0);
}

TEST(SoundFilesStep, LowHealthPulse) {
  StepRig rig;
  StepInput low;
  low.pulse = true;
  low.health = 0.1;
  std::vector<double> beats;
  for (int f = 0; f < 300; ++f) {
    for (const auto& c : rig.frame(0.01, low)) {
      EXPECT_EQ(c.cue, 17);
      EXPECT_FLOAT_EQ(c.gain, 1.2f);
      beats.push_back(rig.state.director_clock);
    }
  }
  ASSERT_GE(beats.size(), 4u);
  // At health 0.1 the wait is 0.55 + 1.8 × 0.1 = 0.73 s, and a beat can come up to one frame late.
  for (std::size_t k = 1; k < beats.size(); ++k) EXPECT_NEAR(beats[k] - beats[k - 1], 0.73, 0.0101);

  // Each case fails one condition only: health exactly at the limit, no pulse wanted, and the
  // pulse switched off.
  for (const auto& [pulse, health, off] : {std::tuple{true, 0.3, false}, {false, 0.0, false}, {true, 0.0, true}}) {
    StepRig quiet;
    quiet.state.low_health_off = off;
    StepInput in;
    in.pulse = pulse;
    in.health = health;
    for (int f = 0; f < 200; ++f) EXPECT_TRUE(quiet.frame(0.01, in).empty());
  }
}

TEST(SoundFilesStep, ClocksNeverRunBackAndTheListenerIsPublished) {
  StepRig rig;
  StepInput in;
  in.listener = {1.0, 2.0, 3.0};
  in.yaw = 0.5;
  in.muffled = true;
  rig.frame(0.5, in);
  // The negative and the NaN step add nothing, so both clocks stay at the 0.5 of the first frame.
  rig.frame(-1.0, in);
  rig.frame(NAN, in);
  EXPECT_EQ(rig.state.voice_clock, 0.5);
  EXPECT_EQ(rig.state.director_clock, 0.5);
  const auto& shared = *rig.state.ends.shared;
  EXPECT_EQ(shared.listener[2].load(), 3.0);
  EXPECT_EQ(shared.yaw.load(), 0.5);
  EXPECT_EQ(shared.muffled.load(), 1);
  // Without an output nothing is counted.
  rig.state.output_open = false;
  StepInput low;
  low.pulse = true;
  low.health = 0.0;
  rig.frame(1.0, low);
  EXPECT_EQ(rig.state.sender->sent(), 0u);
  EXPECT_GT(rig.state.pulse_next, rig.state.director_clock) << "rescheduled as if it had played";
}

TEST(SoundFilesStep, ApplyTextReachesTheMixer) {
  StepRig rig;
  apply_text(rig.state, "master 0.25\nmuted true\nmusic 7\n");
  EXPECT_EQ(rig.state.settings.master, 0.25f);
  EXPECT_EQ(rig.state.ends.shared->master.load(), 0.25f);
  // The 7 in the text reaches the mixer as 1, the top of the range.
  EXPECT_EQ(rig.state.ends.shared->music.load(), 1.0f);
  EXPECT_EQ(rig.state.ends.shared->muted.load(), 1);
  apply_text(rig.state, "");
  EXPECT_EQ(rig.state.ends.shared->master.load(), 0.8f) << "each text starts from the defaults";
}

}  // namespace
}  // namespace ov_app::sound_files
