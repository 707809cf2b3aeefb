// This file defines what stirs the water for the renderer's wake simulation: the wake sources of a body
// (`body_wake`) and of a boat with its oars (`boat_wake`), the short splashes events raise, the simulation's
// fixed steps, the choice of the 64 splats nearest the focus in the window, and the window's ground: where
// the window lies around the focus, which chunks under it have water data, and the grid of ground heights
// and water levels with the water carried three samples up the dry shore.
//
//   std::vector<WakeSource> list;
//   body_wake(view, clock_seconds, list);
//   boat_wake(boat, list);
//   const std::size_t sent = nearest_splats(list, window, focus, splats);
//
// Every function here is plain: the step that gathers its inputs from the play world and the simulation
// host calls them in order.
#pragma once

#include "ov_render/face/water.hpp"
#include "ov_sim/records/entity_view.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace ov_app::wakes {

// One splat request in world coordinates.
struct WakeSource {
  double x = 0.0;
  double z = 0.0;
  std::array<float, 2> vel{};  // m/s on the water plane
  float radius = 0.0f;
  float press = 0.0f;
  float drag = 0.0f;
  float foam = 0.0f;
  friend bool operator==(const WakeSource&, const WakeSource&) = default;
};

// The zero, one or two sources of a body standing, wading or swimming in water: its depth is the view's
// footing water depth, its riding link `partner`, a boat seat `aboard`.
void body_wake(const ov_sim::view::EntityView& view, double time, std::vector<WakeSource>& out);

// One oar blade of a boat.
struct Oar {
  std::int32_t present = 0;  // 1 when the blade is in the water
  std::array<double, 3> position{};
  std::array<double, 3> velocity{};
};
struct BoatWakeInput {
  std::array<Oar, 2> oars{};
  std::array<double, 3> position{};
  std::array<double, 3> velocity{};
  std::array<double, 2> forward{0.0, 1.0};  // the bow's unit direction on the water plane
  double length = 3.9368;
  double width = 1.3682;
};
// Bow, middle and stern, then each oar in the water.
void boat_wake(const BoatWakeInput& boat, std::vector<WakeSource>& out);

// A short splash an event raised.
struct Splash {
  std::array<double, 3> at{};
  double strength = 0.0;
  double age = 0.0;  // seconds
};
inline constexpr double kSplashLife = 0.5;
// Ages the splashes by `dt` (only when dt > 0) and drops those 0.5 s old or older.
void age_splashes(std::vector<Splash>& splashes, double dt);
// The splat of a splash younger than 0.5 s.
WakeSource splash_source(const Splash& splash);

// The simulation's fixed steps this frame: at most 4 of 1/120 s; a backlog beyond that is dropped.
struct WakeSteps {
  std::uint32_t count = 0;
  double accumulator = 0.0;
};
inline constexpr double kWakeStep = static_cast<double>(1.0f / 120.0f);
WakeSteps wake_steps(double accumulator, double dt);

// A splat as the renderer's wake simulation reads it, relative to the window origin.
using Splat = ov_render::wakes::Splat;
inline constexpr std::size_t kMostSplats = ov_render::wakes::kMostSplats;

// The window: its lowest corner in whole metres and its side.
struct Window {
  std::int64_t ox = 0;
  std::int64_t oz = 0;
  float size = 64.0f;
};
// The sources whose disc reaches into the window, nearest the focus (x, z) first (ties in list order), at
// most 64, written to `out`; returns how many.
std::size_t nearest_splats(std::span<const WakeSource> sources, const Window& window, std::array<double, 2> focus,
                           std::array<Splat, kMostSplats>& out);

// Where the window lies for a focus at (fx, fz): the current origin while the focus stays within a quarter
// window of its middle, else on the lattice of an eighth of the window below focus − half.
std::array<std::int64_t, 2> place_window(std::optional<std::array<std::int64_t, 2>> current, double fx, double fz,
                                         float size);

// A chunk's 65 × 65 height and water grids, when it has both.
struct ChunkGrids {
  std::span<const float> heights;
  std::span<const float> water;
};
using GridsOf = std::function<std::optional<ChunkGrids>(std::int32_t i, std::int32_t j)>;

// Bit k set when the k-th chunk under the window (rows of z, then x) has water data; only the first 64.
std::uint64_t chunk_mask(std::int64_t ox, std::int64_t oz, float size, const GridsOf& grids);

// A ground sample: ground height and water level, world metres.
struct GroundSample {
  float ground = 0.0f;
  float water = 0.0f;
};
inline constexpr float kNoGround = 10000.0f;
inline constexpr float kNoWater = -10000.0f;
// The window's n × n ground, row by row (z), each chunk looked up once; water carried three samples up the
// dry shore and every dry sample left at −10000.
std::vector<GroundSample> window_ground(std::int64_t ox, std::int64_t oz, std::uint32_t n, const GridsOf& grids);

}  // namespace ov_app::wakes
