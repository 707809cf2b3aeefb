/*
 * Turns footfalls and farm animals into one-shot commands for the sender. A footfall goes through
 * `foot_ground` for its step class, then through the cue table by source and class, and its source
 * sets placement, loudness and limits. Farm animals take two stages: `farm_animal_sounds` decides
 * and appends to a list relative to an origin, and `push_animal_sounds` later maps that list to
 * cues in world coordinates. The timers live in each `FarmVoice`, apart from the last shared call,
 * which the caller keeps for the whole herd.
 */
#include "ov_app/sound_files/steps.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace ov_app::sound {
namespace {

using ov_audio::ring::Placement;
using ov_audio::ring::PlayCommand;

// The step class of each ground kind 0..17, by the kind's material.
constexpr std::array<std::uint8_t, 18> kKindSteps = {
    kStepSoft,   // auto
    kStepSoft,   // grass
    kStepLoose,  // mud
    kStepLoose,  // sand
    kStepHard,   // rock
    kStepSoft,   // leaves
    kStepSoft,   // needles
    kStepPath,   // trail
    kStepLoose,  // snow
    kStepHard,   // redrock
    kStepHard,   // cliff
    kStepPath,   // scree
    kStepHard,   // ice
    kStepLoose,  // tilled
    kStepSoft,   // grain
    kStepPath,   // yard
    kStepHard,   // cobbles
    kStepSoft,   // hay
};

// Cues by source (rows 0..4) and step class.
constexpr std::array<std::array<std::uint8_t, 6>, 5> kStepCues = {{
    {64, 65, 66, 60, 62, 62},  // a sounding hoof
    {0, 0, 0, 0, 0, 0},        // a silent hoof
    {19, 21, 20, 59, 18, 18},  // the player's knight
    {19, 21, 20, 59, 18, 18},  // another knight
    {30, 30, 30, 59, 30, 30},  // a skeleton
}};

constexpr double kHeardWithin = 14.0;     // m, other knights and skeletons
constexpr double kSkeletonWindow = 0.5;   // s
constexpr std::uint32_t kSkeletonMost = 10;

// A flat command leaves its position at the default, so `at` counts only when `placed` is set.
// `first` becomes the gain and `second` the intensity.
PlayCommand step_command(bool placed, std::array<double, 3> at, float first, float second) {
  PlayCommand c;
  c.placement = placed ? Placement::Positional : Placement::Flat;
  if (placed) c.position = at;
  c.law = {2.0f, 60.0f, 1.3f, 0};
  c.gain = first;
  c.intensity = second;
  c.pitch = 1.0f;
  return c;
}

void send(sound_files::SoundState& state, std::uint8_t cue, const PlayCommand& c) {
  if (state.sender) state.sender->send(cue, c);
}

// Uses all 32 bits, which a double holds exactly, so the result stays below 1. A state of 0 would
// give 0 for ever.
double xorshift_unit(std::uint32_t& s) {
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return static_cast<double>(s) * 0x1p-32;
}

// Calls by farm kind: the sound, the base interval in seconds and whether the kind waits out the shared gap.
struct FarmCall {
  std::uint8_t sound;
  double interval;
  bool shared;
};
// Indexed by the farm kind, so the order of the rows matters; `kHen` and `kChick` are positions in
// this table.
constexpr std::array<FarmCall, 15> kFarmCalls = {{
    {0, 45.0, true},   // sheep
    {1, 70.0, true},   // cattle
    {2, 45.0, true},   // goat
    {3, 9.0, false},   // pig
    {1, 70.0, true},   // ox
    {1, 70.0, true},   // ox
    {5, 40.0, true},   // dog
    {8, 80.0, true},   // farm horse
    {9, 14.0, false},  // hen
    {6, 25.0, true},   // lamb
    {7, 45.0, true},   // calf
    {6, 30.0, true},   // kid
    {3, 7.0, false},   // piglet
    {8, 50.0, true},   // foal
    {10, 8.0, false},  // chick
}};

constexpr std::uint8_t kHen = 8;
constexpr std::uint8_t kChick = 14;
constexpr std::uint8_t kSleeping = 7;     // the activity that makes no sound
constexpr std::uint8_t kAlarmed = 6;      // calls four times as often, louder
constexpr std::uint8_t kWalking = 1;      // steps while standing too
constexpr double kSharedGap = 2.2;        // s between calls of the kinds that share it
constexpr double kStepRange = 45.0;       // m

}  // namespace

std::uint8_t ground_step_class(std::uint8_t kind) { return kind < kKindSteps.size() ? kKindSteps[kind] : kStepSoft; }

// The first match wins: water deeper than 0.05 m, the arena, a raised top, then the ground kind. A
// raised top counts only within 0.35 m of the foot's height and more than 0.05 m above the floor.
// The depth is returned in every case.
FootGround foot_ground(const ov_sim::ground::WorldAccess& world, std::array<double, 3> foot) {
  const auto [x, y, z] = foot;
  FootGround g;
  g.water = world.water_depth(x, z, y);
  if (g.water > 0.05) {
    g.step = kStepWater;
  } else if (world.arena_surface(x, z) == ov_sim::ground::Surface::Arena) {
    g.step = kStepHard;
  } else if (const std::optional<double> top = world.raised_top_at(x, z, y);
             top && std::abs(*top - y) <= 0.35 && *top > world.floor_height(x, z, y) + 0.05) {
    g.step = kStepFloor;
  } else {
    g.step = ground_step_class(world.ground_class_at(x, z));
  }
  return g;
}

std::uint8_t footstep_cue(std::uint8_t source, std::uint8_t step) {
  if (source >= kStepCues.size() || step >= kStepCues[0].size()) return 0;
  return kStepCues[source][step];
}

void footstep_cues(sound_files::SoundState& state, std::span<const Footfall> footfalls,
                   const ov_sim::ground::WorldAccess& world, std::array<double, 3> listener) {
  for (const Footfall& f : footfalls) {
    if (f.source == kHoofSilent || f.source >= kStepCues.size()) continue;
    const FootGround g = foot_ground(world, f.position);
    // Distance on the ground plane; height does not count.
    const double distance = std::hypot(f.position[0] - listener[0], f.position[2] - listener[2]);
    const std::uint8_t cue = footstep_cue(f.source, g.step);
    switch (f.source) {
      case kOwnKnight: {
        // Runs from 0.7 standing to 1.2 at 7.5 m/s and above; 3.75 m/s gives 0.5 × 0.5 + 0.7 =
        // 0.95.
        const float level = static_cast<float>(std::min(f.speed / 7.5, 1.0) * 0.5 + 0.7);
        // In water the intensity follows the depth and is full from 1.2 m: 0.6 m gives 0.5.
        const float second = g.step == kStepWater ? static_cast<float>(std::min(g.water / 1.2, 1.0)) : 1.0f;
        send(state, cue, step_command(false, f.position, level, second));
        break;
      }
      case kOtherKnight:
        if (distance <= kHeardWithin) send(state, cue, step_command(true, f.position, 0.8f, 1.0f));
        break;
      case kSkeletonFoot:
        // The window restarts before the distance check, so even a skeleton too far to hear can
        // open a new one.
        if (state.voice_clock - state.skeleton_window > kSkeletonWindow) {
          state.skeleton_window = state.voice_clock;
          state.skeleton_steps = 0;
        }
        if (distance > kHeardWithin || state.skeleton_steps >= kSkeletonMost) break;
        // Counted before sending, whether or not the sender passes the cue on.
        ++state.skeleton_steps;
        send(state, cue, step_command(true, f.position, 1.0f, 1.0f));
        break;
      default: {  // a sounding hoof
        // Full from 7.8 m/s; a hoof at 2.6 m/s gives 0.2 + 0.4 = 0.6, and on loose ground the
        // intensity falls to 0.36.
        const float level = static_cast<float>(std::min(f.speed / 13.0 + 0.4, 1.0));
        const bool loose = g.step == kStepLoose;
        send(state, cue, step_command(true, f.position, loose ? 0.75f : 1.0f, loose ? 0.6f * level : level));
        break;
      }
    }
  }
}

void first_sight(FarmVoice& voice, double clock) {
  // With a temper of 0.5 at clock 100 the first call is due at 124 and the first step at 101.5, so
  // differing tempers spread a herd out.
  voice.next_call = clock + 40.0 * voice.temper + 4.0;
  voice.next_step = clock + 3.0 * voice.temper;
}

void farm_animal_sounds(FarmVoice& voice, std::uint8_t kind, double distance, std::array<float, 3> at,
                        double speed, double clock, double& last_call, std::vector<AnimalSound>& out) {
  if (voice.activity == kSleeping || voice.silent) return;
  if (distance < kStepRange && voice.step_flag && clock >= voice.next_step) {
    bool sounds = true;
    if (speed > 0.1 || voice.activity == kWalking) {
      voice.next_step = clock + voice.temper * 1.6 + 0.9;
    } else {
      // A standing animal is rescheduled even when its temper keeps it quiet, so the test is not
      // repeated each frame.
      voice.next_step = clock + voice.temper * 6.0 + 4.0;
      sounds = voice.temper > 0.5f;
    }
    if (sounds) out.push_back({at, speed > 1.5 ? 1.0f : 0.5f, kAnimalStep});
  }
  if (kind >= kFarmCalls.size()) return;
  const double range = kind == kHen || kind == kChick ? 30.0 : 70.0;
  if (distance > range || clock < voice.next_call) return;
  const FarmCall& call = kFarmCalls[kind];
  // Drawn only when a call is due, so frames without one leave the generator as it was.
  const double r = xorshift_unit(voice.rng);
  const double interval = call.interval * (voice.temper + 0.5 + 0.8 * r);
  const bool alarmed = voice.activity == kAlarmed;
  // Set before the shared gap is checked: a call lost to the gap waits a whole new interval
  // instead of trying again next frame.
  voice.next_call = clock + (alarmed ? 0.25 * interval : interval);
  if (call.shared) {
    if (clock - last_call < kSharedGap) return;
    last_call = clock;
  }
  out.push_back({at, alarmed ? 1.0f : 0.65f, call.sound});
}

void push_animal_sounds(sound_files::SoundState& state, std::span<const AnimalSound> sounds,
                        std::array<double, 3> origin) {
  for (const AnimalSound& s : sounds) {
    // Keeps an unknown sound number from reading past the cue table.
    if (s.sound >= kAnimalCues.size()) continue;
    const std::array<double, 3> at{s.position[0] + origin[0], s.position[1] + origin[1], s.position[2] + origin[2]};
    send(state, kAnimalCues[s.sound], step_command(true, at, s.volume, 1.0f));
  }
}

}  // namespace ov_app::sound
