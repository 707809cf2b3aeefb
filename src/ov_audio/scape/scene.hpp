// This file defines the two records the sound presenter hands the soundscape every frame: `ListenerRecord`
// (the clock, the listener and the weather around it) and `SceneRecord` (water nearby, the sources, places,
// creatures and far points, this frame's thunder, the ambience mix and the threat), with the lists' entries.
//
// Names: the presenter's `SoundscapeInputs` and `SoundscapeScene` are these records; its falls are the sized
// sources (extents: drop, width), its braziers the point sources, its points the sound places, its beings the
// creatures and its dwellings the far points.
#pragma once

#include "ov_audio/distance.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <span>

namespace ov_audio::scape {

using Position = std::array<double, 3>;

struct ListenerRecord {
  double now = 0.0;  // the mixer's sample clock, seconds
  double dt = 0.0;   // the frame step, seconds, in [0, 0.25]
  Position position{};
  double wind = 0.0;  // wind strength and its gust part, each already reduced by tree cover
  double gust = 0.0;
  double wind_open = 0.0;  // the same without the tree reduction
  double gust_open = 0.0;
  float daylight = 1.0f;  // 1 full day, 0 night
  float rain = 0.0f;      // the played weather's rain times (1 - shelter)
  float storm = 0.0f;
  float fog = 0.0f;
  float tree_cover = 0.0f;  // 0..1
  std::uint8_t indoors = 0;
};

// The nearest pond shore or river point.
struct NearWater {
  bool present = false;
  Position position{};
  double distance = 0.0;
};

struct SizedSource {  // a waterfall: extents drop and width, metres
  Position position{};
  double a = 0.0;
  double b = 0.0;
};

struct SoundPlace {
  std::uint64_t id = 0;
  Position position{};
  double gain = 1.0;
  double factor2 = 1.0;   // set by the ranking in its copy: the time factor
  double factor3 = 1.0;   // the gust factor
  std::uint8_t kind = 0;  // 0..6 (4 is water)
  std::array<std::uint8_t, 7> rest{};
};

// A foe in view. `kind` 2 skeleton, 5 wolf, 6 bear; `state` its behaviour state; `level` the view's state value.
struct Creature {
  Position position{};
  double level = 0.0;
  std::uint32_t id = 0;
  std::uint8_t state = 0;
  std::uint8_t kind = 0;
};

using WaterTest = std::function<bool(double x, double z)>;
using GustTest = std::function<double(double x, double z, bool flag)>;

struct SceneRecord {
  NearWater shore;
  NearWater river;
  std::span<const SizedSource> sized;
  std::span<const Position> points;
  std::span<const SoundPlace> places;
  std::span<const Creature> creatures;
  std::span<const Position> far_points;
  std::span<const double> thunder;  // distances of this frame's strikes, metres
  GustTest gust_test;               // none: no gust
  WaterTest water_test;             // none: no water anywhere
  double player_x = 0.0;
  double player_z = 0.0;
  bool has_mix = false;
  distance::MixParams mix{};
  float threat = 0.0f;  // 0..1
};

}  // namespace ov_audio::scape
