// This file defines the wake simulation's plain side: the `WakeState` record the application fills every
// frame (where the window lies, its ground, the splats, the steps to run, the wind and the lapping), the
// window's sizes, and the processor steps over the record (the ground handed over, a new window, the shift
// of a new ground, the shader's block, `View::wake`). The GPU side that steps it is `wakes.hpp`; nothing
// here touches the GPU.
#pragma once

#include "ov_render/face/renderer/shader_blocks.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace ov_render::wakes {

inline constexpr float kCell = 0.25f;           // metres a cell
inline constexpr float kStep = 1.0f / 120.0f;   // seconds a step
inline constexpr std::uint32_t kMostSteps = 4;  // steps a frame
inline constexpr std::size_t kMostSplats = 64;
inline constexpr float kDefaultWindow = 128.0f;

// One splat, relative to the window origin.
struct Splat {
  std::array<float, 2> pos{};  // window-local metres
  float radius = 0.0f;         // metres
  float press = 0.0f;          // metres of head added
  std::array<float, 2> vel{};  // m/s the water is dragged toward
  float drag = 0.0f;           // per second
  float foam = 0.0f;           // foam per second
  friend bool operator==(const Splat&, const Splat&) = default;
};
static_assert(sizeof(Splat) == 32);

// One ground texel: ground height and water level in world metres; a level below −5000 has no water.
struct GroundPair {
  float ground = 0.0f;
  float water = 0.0f;
};
static_assert(sizeof(GroundPair) == 8);

// The shader's uniform block.
struct Params {
  std::array<std::uint32_t, 4> size{};  // n, splat count, ground side (W + 1), 0
  std::array<std::int32_t, 4> shift{};  // cells shifted in x and z this frame
  Vec4 step{};                          // time step, clock modulo a day, cell size, lapping strength
  Vec4 place{};                         // window origin world x and z, unit wind direction x and z
};
static_assert(sizeof(Params) == 64);

// The window side the `wakeWindow` knob asks for: 8 × round(max(128 × knob, 32) / 8), halves away from
// zero, never below 32 (64 to 192 m over the knob's 0.5 to 1.5).
float window_for_knob(float knob);
// Cells along a side: 4 W rounded.
std::uint32_t cells_for(float window);
// Ground samples along a side: W truncated, plus 1.
std::uint32_t ground_side_for(float window);

struct PendingGround {
  std::vector<GroundPair> grid;  // ground side² pairs, rows of z
  std::array<std::int64_t, 2> origin{};
};

// The renderer's wake record: the application writes the inputs, the frame reads them.
struct WakeState {
  // Inputs of the frame.
  bool active = false;         // the simulation runs this frame
  std::vector<Splat> splats;   // the first 64 are sent
  std::uint32_t steps = 0;     // steps to run this frame, 0 to 4
  double accumulator = 0.0;    // the application's step accumulator, seconds
  std::array<float, 2> wind{1.0f, 0.0f};
  float lapping = 0.0f;        // gust intensity, 0 to 1
  // The window.
  float size = kDefaultWindow;
  std::uint32_t ground_side = ground_side_for(kDefaultWindow);
  std::optional<PendingGround> pending;              // waiting for upload
  std::optional<std::array<std::int64_t, 2>> origin;  // the ground the simulation runs on
  bool has_water = false;
  bool reset = false;  // start every cell at rest on the next ground
  // The simulation.
  double clock = 0.0;         // seconds, advanced by whole steps
  std::uint32_t current = 0;  // which state buffer holds the state
  // Set when a ground was uploaded and its cells are still to be derived (an inactive frame leaves it set).
  bool cells_due = false;
  std::array<std::int32_t, 2> shift{};  // the shift owed with the cells
};

// Hands a new ground over: with ground side² samples, sets `has_water` (any level above −5000) and makes it
// the ground waiting for upload, replacing one still waiting; otherwise warns "wakes: ground of {} points,
// not {}" and keeps the old one.
void set_ground(WakeState& state, std::vector<GroundPair> grid, std::array<std::int64_t, 2> origin);

// A new window side: when it differs from the state's, the state forgets its origin and any waiting ground,
// stops and starts again at rest on the next ground. Returns true when the side changed.
bool set_window(WakeState& state, float size);

// The shift of a new ground at `next`: 4 × (next − previous) cells when there was an origin and no reset
// and both stay below n cells, else (n, n), which starts every cell at rest.
std::array<std::int32_t, 2> shift_for(const std::optional<std::array<std::int64_t, 2>>& previous, bool reset,
                                      std::array<std::int64_t, 2> next, std::uint32_t n);

// The shader's block for this frame.
Params params_of(const WakeState& state, std::uint32_t n, std::uint32_t splat_count);

// `View::wake`: (origin − render origin, 1 / W, 1 with an origin, else 0).
Vec4 view_wake(const WakeState& state, const std::array<double, 3>& render_origin);

}  // namespace ov_render::wakes
