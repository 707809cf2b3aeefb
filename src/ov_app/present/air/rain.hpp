// This file defines the weather the frame sync hands the renderer's rain passes each frame:
//
//   fill_shafts   the distant rain shafts: up to 25 curtains under hashed 2600 m cells within 26 km of the
//                 focus where the clouds are thick, then the current storm cell's three, into the shafts block
//   fill_bolt     the lightning bolt of the freshest visible strike, as segment vertices of the rain block
//   fill_near     the rain and snow falling around the view: amount, wind slant, colours and a 48 × 48 grid of
//                 ground and tree-crown heights, so drops stop at the ground and not under crowns
//   sync_rain     the frame sync's step: reads the air, weather, clock and chunks and runs all three
//
// Everything follows from hashed cells, the world seed and the game clock, so every player sees the same
// shafts and strikes for the same weather and time; nothing is kept between frames but scratch room and the
// step's marks (`RainMarks`): once two frames running read the same inputs, the blocks handed over stand and
// the step leaves them in place until one of its inputs changes.
#pragma once

#include "ov_app/frame/neighbours.hpp"
#include "ov_app/frame/step_marks.hpp"
#include "ov_app/present/air/near_frame.hpp"
#include "ov_ecs/world.hpp"
#include "ov_render/face/sky.hpp"
#include "ov_render/face/weather.hpp"
#include "ov_world/lightning.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/region_map_set.hpp"
#include "ov_world/sky.hpp"
#include "ov_world/wind_gusts.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace ov_app::rain {

// The cells' hash as a unit value in [0, 1) for cell (i, j) and `salt`.
double cell_unit(std::int32_t i, std::int32_t j, std::uint32_t salt);

inline constexpr std::uint32_t kSaltPresence = 0xb7c428e7u;
inline constexpr std::uint32_t kSaltX = 0x55fba298u;
inline constexpr std::uint32_t kSaltZ = 0xf4331c49u;
inline constexpr std::uint32_t kSaltWidth = 0x30a20fabu;
inline constexpr std::uint32_t kSaltAlpha = 0x926a95fau;
inline constexpr std::uint32_t kSaltDark = 0xced9895cu;
inline constexpr std::uint32_t kSaltSeed = 0x6d11030du;

inline constexpr double kShaftCell = 2600.0;
inline constexpr double kShaftReach = 26000.0;
inline constexpr double kShaftNear = 1600.0;
inline constexpr std::size_t kDistantShafts = 25;

// How much distant rain the weather (clouds, rain, storm, mist) makes, and how dark it is.
struct ShaftStrength {
  float strength = 0.0f;
  float darkness = 0.0f;
};
ShaftStrength shaft_strength(const std::array<float, 4>& weather);

// What the shafts and the bolt read of the frame; `from_air` fills it from the air record.
struct ShaftScene {
  bool covered = false;  // the view is under water: no shafts, no bolt
  float gate = 0.0f;     // shafts only while above 0
  float cloud_base = 0.0f;
  std::array<float, 2> drift{};
  ov_render::sky::SkyParameters sky;
  std::array<float, 2> storm_centre{};  // relative to the render origin
  float storm_size = 0.0f;
  float storm_strength = 0.0f;
  float storm_base = 0.0f;
  std::array<float, 2> lean{};
  std::array<float, 3> lit{};
  std::array<float, 3> dark{};
  std::array<float, 3> fog{};
  std::array<float, 4> weather{};  // clouds, rain, storm, mist
  ov_world::WorldPos focus;
  std::array<double, 3> origin{};
  double time = 0.0;
};
ShaftScene from_air(const ov_render::sky::Air& air);

// One shaft before the nearest are chosen: its distance from the focus and its GPU record.
struct ShaftCandidate {
  double distance = 0.0;
  ov_render::Vec4 a{};
  ov_render::Vec4 b{};
};

// Fills the shafts block and count for `scene`; `scratch` keeps its room between frames.
void fill_shafts(const ShaftScene& scene, ov_render::rain_shafts::ShaftsState& out, std::vector<ShaftCandidate>& scratch);

// The flash of a strike `age` seconds old (1, 0.25, 0.7, then a fall to 0 at 0.6 s).
float flash_envelope(double age);
// A bolt segment's opacity at strike age `age`: 1, 0.2 from 0.12 s to 0.18 s, then 1.
float bolt_alpha(double age);

// The strike that lights the sky most at clock `t`: among the 10 s slots since t − 0.6, the largest flash
// above 0 (the earlier slot on a tie).
std::optional<ov_world::sky::Strike> freshest_strike(std::uint32_t seed, float storm, double t);

// Appends the bolt of `strike` seen at the scene's time: 14 steps down from above its point (drawn in within
// 300 m of the focus), two vertices a segment relative to the render origin, at most 64 segments.
void strike_bolt(const ShaftScene& scene, const ov_world::sky::Strike& strike,
                 std::vector<ov_world::sky::BoltSegment>& segments, std::vector<ov_render::Vec4>& vertices);

// Fills `vertices` with the bolt of the freshest strike (two per segment, at most 64 segments) relative to
// the render origin; empty without one, or once the strike is older than 0.28 s.
void fill_bolt(const ShaftScene& scene, std::uint32_t seed, std::vector<ov_render::Vec4>& vertices,
               std::vector<ov_world::sky::BoltSegment>& segments);

// The wind slant of the rain at the focus (x, z) from the gusts there: direction × strength.
std::array<float, 2> rain_slant(const ov_world::wind::Gusts& gusts, double x, double z, float storm);

// A standing tree's crown, metres per unit of its placement's largest horizontal scale.
inline constexpr double kCrownPerScale = 3.0;

// What the near rain reads of the frame.
struct NearScene {
  float amount = 0.0f;  // the rain amount; at most 0.005 nothing falls
  float snow = 0.0f;    // share that is snow
  std::array<float, 3> sky{};
  float light = 0.0f;
  float storm = 0.0f;
  std::array<float, 2> slant{};
  ov_world::WorldPos focus;
  std::array<double, 3> origin{};
  double time = 0.0;
};

// Fills `heights` (2304 pairs: ground − origin y, shelter) for the 3 × 3 chunks `around` the focus chunk.
void fill_heights(const NearScene& scene, const neighbours::ChunkNeighbours& around,
                  std::vector<std::array<float, 2>>& heights);

// The rain record of `scene` over `heights`, or none when it does not rain or snow.
std::optional<ov_render::rain::Weather> near_weather(const NearScene& scene,
                                                     const std::vector<std::array<float, 2>>& heights);

// The play world's scratch room for the step (a resource added on first use).
struct RainScratch {
  std::vector<ShaftCandidate> shafts;
  std::vector<ov_render::Vec4> bolt;
  std::vector<ov_world::sky::BoltSegment> segments;
  std::vector<std::array<float, 2>> heights;
};

// What the step reads besides its resources: the clock's and the focus's bits, the renderer's weather passes
// it hands in to with their particle density, and, only while it rains near the focus, the chunk contents
// under the rain (`chunk_neighbours` of the focus's chunk, with the index's generation).
struct RainKey {
  std::uint64_t time = 0;
  std::array<std::uint64_t, 3> focus{};
  std::uint64_t passes_made = 0;  // the passes' making's number, which tells their makings apart
  std::uint32_t density = 0;
  bool falling = false;           // the ground below is part of the key only while it rains near the focus
  step_marks::GroundMark ground;  // left unset while nothing falls, and then not compared
  // The focus compared a word at a time: the array's own `==` called the library's memcmp for 24 bytes.
  friend bool operator==(const RainKey& a, const RainKey& b) {
    return a.time == b.time && a.focus[0] == b.focus[0] && a.focus[1] == b.focus[1] && a.focus[2] == b.focus[2] &&
           a.passes_made == b.passes_made && a.density == b.density && a.falling == b.falling &&
           (!a.falling || a.ground == b.ground);
  }
};

// Resource of the play world: the step's marks over the air, the render origin, the weather and the region
// maps (the seed).
using RainMarks = step_marks::StepMarks<RainKey, ov_render::sky::Air, ov_world::origin::RenderOrigin,
                                        ov_world::sky::Weather, ov_world::regions::RegionMapSet>;

// Resource: the rain's and the rain shafts' records as last handed in, and the making's number of the passes
// they were handed to. The near rain's block stays from one run to the next (a dry run changes only
// its counts).
struct RainHanding {
  ov_render::rain::RainState rain_state;
  ov_render::rain_shafts::ShaftsState shafts_state;
  std::uint64_t made = 0;
};

// The frame sync's step: the rain shafts and the near rain into their records, handed in to the renderer's weather
// passes (the hand-over points at `RainHanding`'s records, which the prepare step copies). Nothing without a stream
// focus. Makes `RainHanding` when missing.
void sync_rain(ov_ecs::World& play_world, ov_render::weather::HandOver& weather);
// The same over the frame's inputs as the caller found them.
void sync_rain(ov_ecs::World& play_world, ov_render::weather::HandOver& weather_passes, const NearFrame& frame);

}  // namespace ov_app::rain
