/*
 * Checks the footstep and farm animal rules on a world whose every answer the test sets. The
 * footstep tests go through a rig with a real ring, so that cue, placement and levels are read
 * from the commands themselves. The farm animal tests mostly call the decision function directly
 * with a chosen clock and look at the list and the timers it leaves. Many cases sit just on either
 * side of a limit, so a changed comparison shows as well as a changed number.
 */
#include "ov_app/sound_files/steps.hpp"

#include "ov_sim/empty_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace ov_app::sound {
namespace {

using ov_audio::ring::Placement;
using ov_audio::ring::PlayCommand;
using ov_sim::ground::Surface;

// The plain with a ground kind, water, the arena and a raised floor a test sets.
class StepGround : public ov_sim::EmptyWorld {
 public:
  std::uint8_t kind = 1;
  double water = 0.0;
  bool arena = false;
  std::optional<double> raised;
  double floor = 0.0;

  // The overrides ignore the place asked for: the whole world has one ground kind, one depth and
  // one floor, so a test need not care where the foot is.
  std::uint8_t ground_class_at(double, double) const override { return kind; }
  double water_depth(double, double, double) const override { return water; }
  Surface arena_surface(double, double) const override { return arena ? Surface::Arena : Surface::Ground; }
  std::optional<double> raised_top_at(double, double, std::optional<double>) const override { return raised; }
  double floor_height(double, double, std::optional<double>) const override { return floor; }
};

// A sound state whose sender writes into a ring of its own, read back after each hand-over.
struct StepRig {
  StepRig() {
    state.ends.ring = std::make_shared<ov_audio::ring::CommandRing>();
    state.ends.shared = std::make_shared<ov_audio::mixer::MixerShared>();
    state.sender.emplace(state.ends.ring, state.ends.shared);
    // No frame step runs here to set this from the output's state, so the rig opens the sender
    // itself.
    state.sender->enabled = true;
  }
  // Draining after the hand-over leaves the ring empty, so each call returns its own cues only,
  // while the skeleton window in `state` carries over between calls.
  std::vector<PlayCommand> steps(std::vector<Footfall> feet, std::array<double, 3> listener = {}) {
    footstep_cues(state, feet, ground, listener);
    return drain();
  }
  std::vector<PlayCommand> drain() {
    std::vector<PlayCommand> out;
    while (auto c = state.ends.ring->pop()) out.push_back(*c);
    return out;
  }
  sound_files::SoundState state;
  StepGround ground;
};

TEST(FootstepCues, GroundKindsGiveTheirMaterialsClass) {
  // Kinds 0 to 17 are the table; the last three entries, 18 to 20, lie past its end and must fall
  // back to the soft class.
  const std::array<std::uint8_t, 21> expected = {kStepSoft, kStepSoft, kStepLoose, kStepLoose, kStepHard,
                                                 kStepSoft, kStepSoft, kStepPath,  kStepLoose, kStepHard,
                                                 kStepHard, kStepPath, kStepHard,  kStepLoose, kStepSoft,
                                                 kStepPath, kStepHard, kStepSoft,  kStepSoft,  kStepSoft,
                                                 kStepSoft};
  for (std::size_t kind = 0; kind < expected.size(); ++kind) {
    EXPECT_EQ(ground_step_class(static_cast<std::uint8_t>(kind)), expected[kind]) << "kind " << kind;
  }
  EXPECT_EQ(ground_step_class(255), kStepSoft);
}

// Water before the arena, the arena before a raised floor, a raised floor before the ground's kind.
TEST(FootstepCues, WhatTheFootStandsOnInOrder) {
  struct Case {
    const char* what;
    double water;
    bool arena;
    std::optional<double> raised;
    double floor;
    std::uint8_t step;
  };
  const double y = 2.0;  // the foot's height
  // The foot is at height 2. A top at 1.66 is 0.34 m away and counts, one at 1.64 is 0.36 m away
  // and does not. Over a floor at 1.95 a top at 2.0 rises by just 0.05 m, which is not enough.
  const Case cases[] = {
      {"deep water over the arena", 0.06, true, 2.0, 1.0, kStepWater},
      {"0.05 m of water is no water", 0.05, false, std::nullopt, 0.0, kStepLoose},
      {"the arena over a raised floor", 0.0, true, 2.0, 1.0, kStepHard},
      {"a deck under the foot", 0.0, false, 2.0, 1.0, kStepFloor},
      {"a deck 0.34 m below the foot", 0.0, false, 1.66, 1.0, kStepFloor},
      {"a deck 0.34 m above the foot", 0.0, false, 2.34, 1.0, kStepFloor},
      {"a deck 0.36 m above the foot", 0.0, false, 2.36, 1.0, kStepLoose},
      {"a deck 0.36 m below the foot", 0.0, false, 1.64, 1.0, kStepLoose},
      {"a top only 0.05 m above the ground", 0.0, false, 2.0, 1.95, kStepLoose},
      {"a top 0.06 m above the ground", 0.0, false, 2.0, 1.94, kStepFloor},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StepGround g;
    // Sand is loose, a class that none of the earlier checks returns, so a case that falls through
    // to the ground kind is told apart from the others.
    g.kind = 3;  // sand
    g.water = c.water;
    g.arena = c.arena;
    g.raised = c.raised;
    g.floor = c.floor;
    const FootGround got = foot_ground(g, {0.0, y, 0.0});
    EXPECT_EQ(got.step, c.step);
    // The depth comes back unchanged even where it is too shallow to count as water.
    EXPECT_EQ(got.water, c.water);
  }
}

TEST(FootstepCues, EachSourceSoundsItsCueAndLevels) {
  struct Case {
    const char* what;
    std::uint8_t source;
    std::uint8_t kind;
    double water;
    double speed;
    std::uint8_t cue;
    bool placed;
    float first;
    float second;
  };
  // The own knight's first level is 0.5 × speed / 7.5 + 0.7, held at 1.2 from 7.5 m/s, so 9 m/s
  // gives 1.2. Wading 0.6 m deep gives 0.6 / 1.2 = 0.5 for the second, and 2 m stays at 1. A hoof
  // at 2.6 m/s has 2.6 / 13 + 0.4 = 0.6, on sand 0.6 × 0.6 = 0.36, and standing in water 0.4.
  const Case cases[] = {
      {"own knight walking on grass", kOwnKnight, 1, 0.0, 3.75, 18, false, 0.95f, 1.0f},
      {"own knight running on cobbles", kOwnKnight, 16, 0.0, 9.0, 19, false, 1.2f, 1.0f},
      {"own knight on a trail, standing", kOwnKnight, 7, 0.0, 0.0, 21, false, 0.7f, 1.0f},
      {"own knight wading", kOwnKnight, 1, 0.6, 3.75, 59, false, 0.95f, 0.5f},
      {"own knight in deep water", kOwnKnight, 1, 2.0, 3.75, 59, false, 0.95f, 1.0f},
      {"another knight on snow", kOtherKnight, 8, 0.0, 5.0, 18, true, 0.8f, 1.0f},
      {"another knight on rock", kOtherKnight, 4, 0.0, 5.0, 19, true, 0.8f, 1.0f},
      {"a skeleton on a yard", kSkeletonFoot, 15, 0.0, 1.0, 30, true, 1.0f, 1.0f},
      {"a skeleton wading", kSkeletonFoot, 15, 0.3, 1.0, 59, true, 1.0f, 1.0f},
      {"a hoof on rock at a gallop", kHoofSounding, 4, 0.0, 13.0, 64, true, 1.0f, 1.0f},
      {"a hoof on scree at a walk", kHoofSounding, 11, 0.0, 2.6, 65, true, 1.0f, 0.6f},
      {"a hoof on grass", kHoofSounding, 1, 0.0, 2.6, 62, true, 1.0f, 0.6f},
      {"a hoof on sand, loose", kHoofSounding, 3, 0.0, 2.6, 62, true, 0.75f, 0.36f},
      {"a hoof in water", kHoofSounding, 1, 0.4, 0.0, 60, true, 1.0f, 0.4f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new rig for each case, so no skeleton step is carried over into the next count.
    StepRig rig;
    rig.ground.kind = c.kind;
    rig.ground.water = c.water;
    // The foot is 5 m from the listener at the origin, within reach of the sources that have a
    // distance limit.
    const std::vector<PlayCommand> got = rig.steps({{{3.0, 0.5, 4.0}, c.speed, c.source}});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].cue, c.cue);
    EXPECT_EQ(got[0].placement, c.placed ? Placement::Positional : Placement::Flat);
    // The player's own steps are flat and carry no position to compare.
    if (c.placed) {
      EXPECT_EQ(got[0].position, (std::array<double, 3>{3.0, 0.5, 4.0}));
    }
    EXPECT_FLOAT_EQ(got[0].gain, c.first);
    EXPECT_FLOAT_EQ(got[0].intensity, c.second);
    EXPECT_EQ(got[0].pitch, 1.0f);
    EXPECT_EQ(got[0].law.reference, 2.0f);
    EXPECT_EQ(got[0].law.maximum, 60.0f);
    EXPECT_EQ(got[0].law.rolloff, 1.3f);
  }
}

// Other knights and skeletons are heard within 14 m on the ground plane; the player's own feet and hooves
// at any distance; a silent hoof never.
TEST(FootstepCues, DistanceLimitsBySource) {
  struct Case {
    std::uint8_t source;
    double x;
    bool heard;
  };
  // 14 m itself is still heard, 14.01 m is not. The 500 m cases show that the player's own feet
  // and hooves have no limit at this stage.
  const Case cases[] = {
      {kOtherKnight, 14.0, true},  {kOtherKnight, 14.01, false}, {kSkeletonFoot, 14.0, true},
      {kSkeletonFoot, 14.01, false}, {kOwnKnight, 500.0, true},  {kHoofSounding, 500.0, true},
      {kHoofSilent, 1.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.source));
    SCOPED_TRACE(c.x);
    // The listener stands away from the origin and the foot is offset by the same amount, so a
    // distance measured from the origin would fail the 14 m cases.
    StepRig rig;
    // Height does not count: the foot is 30 m above the listener.
    EXPECT_EQ(rig.steps({{{c.x + 10.0, 30.0, -2.0}, 2.0, c.source}}, {10.0, 0.0, -2.0}).size(), c.heard ? 1u : 0u);
  }
}

TEST(FootstepCues, SkeletonsAreHeardTenTimesAHalfSecond) {
  StepRig rig;
  // Two more than the window allows, all of them near, so only the count can hold any back.
  const std::vector<Footfall> twelve(12, Footfall{{1.0, 0.0, 1.0}, 1.0, kSkeletonFoot});
  rig.state.voice_clock = 3.0;
  EXPECT_EQ(rig.steps(twelve).size(), 10u);
  // Within the window nothing more.
  rig.state.voice_clock = 3.5;
  // 3.5 − 3.0 is exactly half a second, and the window restarts only when more than that has
  // passed.
  EXPECT_TRUE(rig.steps(twelve).empty());
  // Past half a second the window starts again at the clock; a far step is not counted.
  rig.state.voice_clock = 3.51;
  // The step is 40 m away, so nothing sounds, yet it opens the new window at 3.51 with its count
  // at 0.
  EXPECT_EQ(rig.steps({Footfall{{40.0, 0.0, 0.0}, 1.0, kSkeletonFoot}}).size(), 0u);
  EXPECT_EQ(rig.state.skeleton_window, 3.51);
  EXPECT_EQ(rig.state.skeleton_steps, 0u);
  // Without an output a step still counts in the window.
  rig.state.sender->enabled = false;
  EXPECT_TRUE(rig.steps(std::vector<Footfall>(4, twelve[0])).empty());
  // The four steps used up places in the window although the closed sender sent none of them; its
  // total stays at the first ten.
  EXPECT_EQ(rig.state.skeleton_steps, 4u);
  EXPECT_EQ(rig.state.sender->sent(), 10u);
  rig.state.sender->enabled = true;
  // Four of the ten places are gone, so six of these twelve are heard.
  EXPECT_EQ(rig.steps(twelve).size(), 6u);
  // Other sources never touch the window.
  rig.state.voice_clock = 10.0;
  // The clock is far past the window by now, so a restart here could come only from the other
  // knight's step.
  rig.steps({Footfall{{1.0, 0.0, 1.0}, 1.0, kOtherKnight}});
  EXPECT_EQ(rig.state.skeleton_window, 3.51);
}

TEST(FootstepCues, AFullRingCountsDropsAndTheCuesGoOnDrawingSeeds) {
  StepRig rig;
  // The player's own steps have neither a distance limit nor a count, so every one reaches the
  // sender and three find the ring full.
  const std::vector<Footfall> feet(ov_audio::ring::CommandRing::kCapacity + 3, Footfall{{}, 2.0, kOwnKnight});
  footstep_cues(rig.state, feet, rig.ground, {});
  // The total counts each command handed to the open sender, the three dropped ones included.
  EXPECT_EQ(rig.state.sender->sent(), feet.size());
  EXPECT_EQ(rig.state.sender->dropped(), 3u);
  const std::vector<PlayCommand> got = rig.drain();
  // The ring keeps the earliest commands and refuses the late ones, which the run of seeds below
  // confirms from the first one on.
  ASSERT_EQ(got.size(), ov_audio::ring::CommandRing::kCapacity);
  // Each command has the next seed of the sender's generator.
  std::uint32_t seed = ov_audio::mixer_client::kFirstSeed;
  for (const PlayCommand& c : got) {
    // Repeats the sender's own recurrence; the unsigned product and sum wrap at 32 bits.
    seed = seed * 1664525u + 1013904223u;
    ASSERT_EQ(c.seed, seed);
  }
  // Without a sender at all nothing happens.
  sound_files::SoundState silent;
  // The footfalls are still gone through, but each send finds no sender and does nothing.
  footstep_cues(silent, feet, rig.ground, {});
  EXPECT_FALSE(silent.sender.has_value());
}

// A farm animal's calls: range by kind, the shared gap, the alarm, and the quiet states.
TEST(FarmAnimalSounds, CallsByRangeGapAndActivity) {
  // Takes the voice by value, so the new call time is lost and each use starts with a call due.
  // Temper and generator are set here for every case, while `last` is the caller's and may change.
  const auto calls = [](std::uint8_t kind, double distance, double clock, double& last, FarmVoice voice = {}) {
    voice.temper = 0.5f;
    voice.rng = 0x1234567u;
    std::vector<AnimalSound> out;
    farm_animal_sounds(voice, kind, distance, {1.0f, 2.0f, 3.0f}, 0.0, clock, last, out);
    return out;
  };
  struct Case {
    const char* what;
    std::uint8_t kind;
    double distance;
    bool calls;
  };
  // Both ranges are tested: 30 m for hens and chicks, 70 m for the rest, with the dog showing that
  // 70 m itself is in range. Kind 15 is the first past the table and never calls.
  const Case cases[] = {
      {"sheep at 69 m", 0, 69.0, true}, {"sheep at 71 m", 0, 71.0, false}, {"hen at 29 m", 8, 29.0, true},
      {"hen at 31 m", 8, 31.0, false},  {"chick at 31 m", 14, 31.0, false}, {"dog at 70 m", 6, 70.0, true},
      {"no such kind", 15, 1.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Far enough back that the 2.2 s gap cannot stop the call at clock 10.
    double last = -100.0;
    EXPECT_EQ(calls(c.kind, c.distance, 10.0, last).size(), c.calls ? 1u : 0u);
  }

  // The sound and cue of each kind's call.
  const std::array<std::uint8_t, 15> sounds = {0, 1, 2, 3, 1, 1, 5, 8, 9, 6, 7, 6, 3, 8, 10};
  for (std::uint8_t kind = 0; kind < sounds.size(); ++kind) {
    double last = -100.0;
    const std::vector<AnimalSound> got = calls(kind, 1.0, 10.0, last);
    ASSERT_EQ(got.size(), 1u) << int{kind};
    EXPECT_EQ(got[0].sound, sounds[kind]) << int{kind};
    EXPECT_EQ(got[0].volume, 0.65f);
    EXPECT_EQ(got[0].position, (std::array<float, 3>{1.0f, 2.0f, 3.0f}));
  }

  // Within 2.2 s of the last call of any sharing kind the call is dropped, the next one still scheduled.
  double last = 8.0;
  FarmVoice voice;
  voice.temper = 0.5f;
  std::vector<AnimalSound> out;
  // Only 2.1 s after the last shared call, so the sheep stays quiet.
  farm_animal_sounds(voice, 0, 5.0, {}, 0.0, 10.1, last, out);
  EXPECT_TRUE(out.empty());
  // 45 s × (0.5 + 0.5) is the shortest interval for this temper; the random part can only add to
  // it.
  EXPECT_GE(voice.next_call, 10.1 + 45.0 * 1.0);
  EXPECT_EQ(last, 8.0);
  // Makes the voice due again, so that the gap alone decides the next result.
  voice.next_call = 0.0;
  farm_animal_sounds(voice, 3, 5.0, {}, 0.0, 10.1, last, out);  // a pig is free of the gap
  ASSERT_EQ(out.size(), 1u);
  // A call outside the shared gap does not restart it, so the pig leaves the last time at 8.
  EXPECT_EQ(last, 8.0);
  voice.next_call = 0.0;
  farm_animal_sounds(voice, 0, 5.0, {}, 0.0, 10.3, last, out);  // past 2.2 s: the sheep calls
  EXPECT_EQ(out.size(), 2u);
  EXPECT_EQ(last, 10.3);

  // The interval runs from the base × (temper + 0.5) to the base × (temper + 1.3); alarmed a quarter of it.
  for (const bool alarmed : {false, true}) {
    FarmVoice v;
    // With this temper the factor runs from 0.75 to just under 1.55, so the base of 70 s gives
    // waits from 52.5 to 108.5 s.
    v.temper = 0.25f;
    v.activity = alarmed ? 6 : 0;
    // The voice is kept through the rounds so that its generator moves on and 200 different draws
    // are tried, while the call time and the gap are reset in each.
    for (std::uint32_t k = 0; k < 200; ++k) {
      std::vector<AnimalSound> one;
      double free_last = -100.0;
      v.next_call = 0.0;
      farm_animal_sounds(v, 1, 1.0, {}, 0.0, 100.0, free_last, one);
      ASSERT_EQ(one.size(), 1u);
      EXPECT_EQ(one[0].volume, alarmed ? 1.0f : 0.65f);
      // An alarmed wait is a quarter as long; dividing by 0.25 brings both cases to the same
      // bounds.
      const double wait = (v.next_call - 100.0) / (alarmed ? 0.25 : 1.0);
      ASSERT_GE(wait, 70.0 * 0.75);
      ASSERT_LT(wait, 70.0 * 1.55);
    }
  }

  // Asleep or silenced: no call and no step; before the call's time only the step.
  for (const auto quiet : {+[](FarmVoice& v) { v.activity = 7; }, +[](FarmVoice& v) { v.silent = true; },
                           +[](FarmVoice& v) { v.next_call = 11.0; }}) {
    FarmVoice v;
    // With the flag set and both times at 0, a step and a call would be due, so an empty list is
    // owed to the quiet state alone.
    v.step_flag = true;
    // The unary plus in the list turns each lambda into a plain function pointer, so that all
    // three have one type to loop over.
    quiet(v);
    double l = -100.0;
    std::vector<AnimalSound> none;
    farm_animal_sounds(v, 0, 1.0, {}, 2.0, 10.0, l, none);
    // Recognises the third case, whose call is due only at 11 while the clock is at 10; the step
    // does not wait for the call.
    if (v.next_call == 11.0) {
      ASSERT_EQ(none.size(), 1u);
      EXPECT_EQ(none[0].sound, kAnimalStep);
    } else {
      EXPECT_TRUE(none.empty());
    }
  }
}

TEST(FarmAnimalSounds, StepsByPaceAndTemper) {
  struct Case {
    const char* what;
    double speed;
    std::uint8_t activity;
    float temper;
    double distance;
    bool step;
    float volume;
    double next;
  };
  // A moving animal, or one with activity 1, steps again after temper × 1.6 + 0.9 s, a standing
  // one after temper × 6 + 4 s. Standing with a temper of exactly 0.5 is silent but still
  // rescheduled, to 27. At 45 m the step is out of range and the time stays at 0.
  const Case cases[] = {
      {"trotting", 2.0, 0, 0.5f, 10.0, true, 1.0f, 20.0 + 0.5 * 1.6 + 0.9},
      {"walking", 1.0, 0, 0.5f, 10.0, true, 0.5f, 20.0 + 0.5 * 1.6 + 0.9},
      {"standing, grazing on", 0.0, 1, 0.5f, 10.0, true, 0.5f, 20.0 + 0.5 * 1.6 + 0.9},
      {"standing, restless", 0.05, 0, 0.75f, 10.0, true, 0.5f, 20.0 + 0.75 * 6.0 + 4.0},
      {"standing, calm", 0.05, 0, 0.5f, 10.0, false, 0.0f, 20.0 + 0.5 * 6.0 + 4.0},
      {"45 m away", 2.0, 0, 0.5f, 45.0, false, 0.0f, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FarmVoice v;
    v.step_flag = true;
    v.activity = c.activity;
    v.temper = c.temper;
    // Puts the call out of reach, so the list can hold nothing but a step.
    v.next_call = 1e9;
    double last = 0.0;
    std::vector<AnimalSound> out;
    farm_animal_sounds(v, 0, c.distance, {0.0f, 1.0f, 0.0f}, c.speed, 20.0, last, out);
    ASSERT_EQ(out.size(), c.step ? 1u : 0u);
    if (c.step) {
      EXPECT_EQ(out[0].sound, kAnimalStep);
      EXPECT_EQ(out[0].volume, c.volume);
    }
    EXPECT_DOUBLE_EQ(v.next_step, c.next);
  }
  // No step without the step flag or before its time.
  FarmVoice v;
  v.next_call = 1e9;
  double last = 0.0;
  std::vector<AnimalSound> out;
  // The first try has no step flag, the second has it but is half a second early; neither may add
  // to the shared list.
  farm_animal_sounds(v, 0, 1.0, {}, 2.0, 20.0, last, out);
  v.step_flag = true;
  v.next_step = 20.5;
  farm_animal_sounds(v, 0, 1.0, {}, 2.0, 20.0, last, out);
  EXPECT_TRUE(out.empty());

  // A newly seen animal waits before it calls or steps.
  FarmVoice seen;
  seen.temper = 0.5f;
  first_sight(seen, 100.0);
  // 100 + 40 × 0.5 + 4 for the call; the step below is 100 + 3 × 0.5.
  EXPECT_EQ(seen.next_call, 124.0);
  EXPECT_EQ(seen.next_step, 101.5);
}

TEST(FarmAnimalSounds, HandOverPlacesEachSoundAtItsCue) {
  StepRig rig;
  std::vector<AnimalSound> sounds;
  // One sound for each row of the cue table, with its own z and volume, so an exchanged or lost
  // entry shows in the comparison.
  for (std::uint8_t s = 0; s < kAnimalCues.size(); ++s) {
    sounds.push_back({{1.0f, 2.0f, static_cast<float>(s)}, 0.5f + 0.01f * s, s});
  }
  push_animal_sounds(rig.state, sounds, {1000.0, -10.0, 2000.0});
  const std::vector<PlayCommand> got = rig.drain();
  const std::array<std::uint8_t, 11> cues = {81, 83, 82, 89, 91, 92, 84, 85, 86, 87, 88};
  ASSERT_EQ(got.size(), cues.size());
  for (std::size_t k = 0; k < got.size(); ++k) {
    EXPECT_EQ(got[k].cue, cues[k]);
    EXPECT_EQ(got[k].placement, Placement::Positional);
    // Each point is the sound's place plus the origin, here 1 + 1000, 2 − 10 and the row + 2000.
    EXPECT_EQ(got[k].position, (std::array<double, 3>{1001.0, -8.0, 2000.0 + static_cast<double>(k)}));
    EXPECT_EQ(got[k].gain, 0.5f + 0.01f * static_cast<float>(k));
    EXPECT_EQ(got[k].intensity, 1.0f);
    EXPECT_EQ(got[k].law.maximum, 60.0f);
  }

  // A full ring counts what it drops; without an output nothing is counted.
  const std::vector<AnimalSound> many(ov_audio::ring::CommandRing::kCapacity + 2, sounds[0]);
  push_animal_sounds(rig.state, many, {});
  EXPECT_EQ(rig.state.sender->dropped(), 2u);
  // The eleven sounds from before and all of the new ones, dropped or not.
  EXPECT_EQ(rig.state.sender->sent(), cues.size() + many.size());
  rig.drain();
  rig.state.sender->enabled = false;
  push_animal_sounds(rig.state, sounds, {});
  EXPECT_TRUE(rig.drain().empty());
  // The closed sender neither queues nor counts, so the total is the same as before.
  EXPECT_EQ(rig.state.sender->sent(), cues.size() + many.size());
}

}  // namespace
}  // namespace ov_app::sound
