// This file defines `SoundscapeState`, everything the soundscape keeps between frames: the current ambience
// mix, the music, ambience, weather, layer and place state, and the six generators. It is made once per play
// world (`SoundscapeState::make`) and never reset during play; its lists keep their storage (cleared, never
// shrunk), so a steady frame allocates nothing.
#pragma once

#include "ov_audio/distance.hpp"
#include "ov_audio/scape/order.hpp"
#include "ov_audio/scape/scene.hpp"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace ov_audio::scape {

// The generators' starting states (any nonzero values; fixed so a run is reproducible from its calls).
inline constexpr std::uint32_t kMusicSeed = 0x6D75736Bu;
inline constexpr std::uint32_t kAmbienceSeed = 0x616D6269u;  // ambience calls and point-source events
inline constexpr std::uint32_t kLayerSeed = 0x6C617972u;     // ambience layers and the water bearing
inline constexpr std::uint32_t kPlaceSeed = 0x706C6163u;     // place channels
inline constexpr std::uint32_t kWeatherSeed = 0x77656174u;   // rain drops, drips
inline constexpr std::uint32_t kCreatureSeed = 0x62656173u;  // creature calls and howls

struct MusicState {
  float master = 0.0f;
  float master_target = 0.0f;  // the sound cues fade the music through these two
  float master_time = 0.0f;    // seconds
  float night = 0.0f;
  float night_target = 0.0f;
  float day = 0.0f;
  float day_target = 0.0f;
  float danger = 0.0f;
  float danger_target = 0.0f;
  double next_chime = 0.0;
  double next_phrase = 0.0;
  double next_step = 0.0;
  std::uint64_t step = 0;  // 0..15
  std::uint32_t rng = kMusicSeed;
  std::uint32_t steps_played = 0;
  bool started = false;
};

struct AmbienceState {
  float night = 0.0f;
  float night_target = 0.0f;
  float day = 0.0f;
  float day_target = 0.0f;
  double next_chirp = 0.0;
  double next_night_call = 0.0;
  double next_day_call = 0.0;
  double next_lap = 0.0;
  double next_gurgle = 0.0;
  std::array<std::uint32_t, 5> calls{};  // chirps, night calls, day calls, laps, gurgles
  std::uint32_t rng = kAmbienceSeed;
  bool started = false;
  float rain_level = 0.0f;
  float rain_level_target = 0.0f;
  float rain_tone = 0.0f;  // Hz
  float rain_tone_target = 0.0f;
  double next_drop = 0.0;
  double next_drip = 0.0;
  double drips_until = 0.0;
  bool was_pouring = false;
  std::uint32_t weather_rng = kWeatherSeed;
  std::uint32_t drops = 0;
  std::uint32_t drips = 0;
  std::uint32_t strikes = 0;
};

struct LayerTimer {
  std::uint32_t active = 0;
  double next = 0.0;
  std::uint32_t events = 0;
};

struct LayersState {
  std::array<LayerTimer, 18> timers{};
  std::uint32_t rng = kLayerSeed;
};

// One of the four slots of a slot set.
struct Slot {
  std::uint64_t held = 0;
  Position position{};
  double freed_at = -1e9;  // so a never-used slot is free at once
  double since = 0.0;
};
using SlotSet = std::array<Slot, 4>;

struct PlaceChannel {
  std::uint8_t active = 0;
  std::uint64_t id = 0;
  Position position{};
  double gain = 0.0;
  double level = 0.0;
  double target = 0.0;
  bool fresh = false;
  std::uint8_t kind = 0;
  double timer = 0.0;
  std::array<double, 4> voice_timers{};
  std::array<float, 4> voice_pitches{};
};

struct PlacesState {
  SlotSet sized{};
  SlotSet points{};
  std::array<PlaceChannel, 8> channels{};
  std::vector<std::pair<std::uint64_t, double>> visited;  // place id, time of the visit
  std::vector<std::uint64_t> sounding;                    // places that sounded last frame
  std::vector<std::uint32_t> alerted;                     // creature ids
  std::vector<std::pair<std::uint32_t, double>> calls;    // creature id, next call
  double last_growl = 0.0;
  double next_howl = 0.0;
  bool howls_started = false;
  std::uint32_t rng = kPlaceSeed;
  std::uint32_t creature_rng = kCreatureSeed;
  std::uint32_t events = 0;
  // Scratch, reused every frame.
  struct Candidate {
    std::uint32_t index = 0;  // in the scene's sound places
    double weight = 0.0;      // without the sounding bonus
    double target = 0.0;      // gain times the time factor
  };
  std::vector<Candidate> candidates;
  std::vector<Candidate> taken;
  std::vector<order::Score<double>> scores;
  std::vector<Position> held_positions;
  std::vector<std::uint32_t> seen_ids;
};

struct SoundscapeState {
  distance::MixParams mix{};
  bool mix_started = false;
  MusicState music;
  AmbienceState ambience;
  LayersState layers;
  PlacesState places;

  // A state at creation: the default mix, the fixed seeds, scratch lists with room for a busy frame.
  static SoundscapeState make();
};

}  // namespace ov_audio::scape
