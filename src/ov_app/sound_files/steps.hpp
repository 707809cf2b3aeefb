// This file defines the hand-over of the figures' footsteps and the farm animals' calls and steps to the
// sound: `footstep_cues` turns each foot put down in a frame into at most one one-shot cue on the mixer's
// ring, by what the foot stands on (water, the arena floor, a raised floor, the ground's kind) and by who
// stepped; `farm_animal_sounds` decides when one farm animal calls or steps, and `push_animal_sounds` puts
// the frame's animal sounds on the ring. A full ring drops a cue and counts it; without an output nothing
// is sent (the skeletons' step window still counts).
#pragma once

#include "ov_app/sound_files/sound_state.hpp"
#include "ov_sim/ground.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace ov_app::sound {

// Who put a foot down.
inline constexpr std::uint8_t kHoofSounding = 0;
inline constexpr std::uint8_t kHoofSilent = 1;
inline constexpr std::uint8_t kOwnKnight = 2;
inline constexpr std::uint8_t kOtherKnight = 3;
inline constexpr std::uint8_t kSkeletonFoot = 4;

// One foot put down this frame.
struct Footfall {
  std::array<double, 3> position{};  // world x, y, z of the foot
  double speed = 0.0;                // the stepping being's speed, m/s
  std::uint8_t source = kOwnKnight;
};

// Step classes.
inline constexpr std::uint8_t kStepHard = 0;
inline constexpr std::uint8_t kStepPath = 1;
inline constexpr std::uint8_t kStepFloor = 2;
inline constexpr std::uint8_t kStepWater = 3;
inline constexpr std::uint8_t kStepSoft = 4;
inline constexpr std::uint8_t kStepLoose = 5;

// The step class of ground kind `kind` (the world's ground class byte; 18 and up count as "auto").
std::uint8_t ground_step_class(std::uint8_t kind);

// What a foot at `foot` stands on: its step class and the water depth there.
struct FootGround {
  std::uint8_t step = kStepSoft;
  double water = 0.0;
};
FootGround foot_ground(const ov_sim::ground::WorldAccess& world, std::array<double, 3> foot);

// The cue of a foot of `source` on a step of class `step`; 0 for none (a silent hoof, an unknown source).
std::uint8_t footstep_cue(std::uint8_t source, std::uint8_t step);

// The frame's footfalls, in order, as cues heard from `listener` (its x and z count). A skeleton is heard
// at most 10 times in a half second of the sound clock; another knight and a skeleton only within 14 m.
void footstep_cues(sound_files::SoundState& state, std::span<const Footfall> footfalls,
                   const ov_sim::ground::WorldAccess& world, std::array<double, 3> listener);

// One farm animal sound of a frame.
struct AnimalSound {
  std::array<float, 3> position{};  // relative to the render origin
  float volume = 0.0f;
  std::uint8_t sound = 0;  // 0..10, the row of `kAnimalCues`
};

// The cue of each animal sound.
inline constexpr std::array<std::uint8_t, 11> kAnimalCues = {81, 83, 82, 89, 91, 92, 84, 85, 86, 87, 88};
// The hoof step's sound.
inline constexpr std::uint8_t kAnimalStep = 4;

// One farm animal's sound timers and the values they read.
struct FarmVoice {
  float temper = 0.0f;
  bool step_flag = false;
  double next_call = 0.0;  // clock times
  double next_step = 0.0;
  std::uint32_t rng = 1;   // xorshift state, never 0
  bool silent = false;
  std::uint8_t activity = 0;
};

// The timers of an animal first seen at `clock`: a newly seen herd does not call at once.
void first_sight(FarmVoice& voice, double clock);

// One farm animal of `kind` (0..14; others never call) this frame: `distance` from the focus, `at` the
// sound's point relative to the origin (its head), `speed` its moving speed. Appends its step and call, if
// any, to `out`; `last_call` is the gap all the calling kinds but the free ones share.
void farm_animal_sounds(FarmVoice& voice, std::uint8_t kind, double distance, std::array<float, 3> at,
                        double speed, double clock, double& last_call, std::vector<AnimalSound>& out);

// The frame's animal sounds onto the ring, placed at their point plus `origin`.
void push_animal_sounds(sound_files::SoundState& state, std::span<const AnimalSound> sounds,
                        std::array<double, 3> origin);

}  // namespace ov_app::sound
