// This file defines the wake simulation: a square window of shallow water around the camera, 4 cells a
// metre, stepped on the GPU in fixed steps of 1/120 s. Swimmers, waders and boats press the water (splats),
// waves run out, wash up the banks and leave them wet, and light lapping waves come in with the wind. Each
// frame it writes "wakes surface" (elevation, slopes, foam) and "wakes shore" (film, wetness, waterline),
// which the scene reads at bindings 6 and 7 through `View::wake`.
//
// The application fills the `WakeState` record every frame (where the window lies, its ground, the splats,
// the steps to run, the wind and the lapping); the frame then
//
//   wakes::prepare(state, gpu, device, queue, render_origin)  // places the window, uploads a new ground
//   wakes::record(state, *gpu, queue, encoder, timer)         // the "wakes" compute pass
//
// The GPU resources are made on the first ground handed over, so a renderer that never shows water never
// holds the 20 MB of the default window.
#pragma once

#include "ov_gpu/command.hpp"
#include "ov_gpu/device.hpp"
#include "ov_render/core/shader_blocks.hpp"
#include "ov_render/core/timing.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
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

// The shared layout, pipelines and small buffers, then the resources of one window.
struct WakeGpu {
  ov_gpu::BindGroupLayout layout;
  std::array<ov_gpu::ComputePipeline, 6> pipelines;  // cs_cells, cs_shift, cs_force, cs_momentum, cs_continuity, cs_surface
  ov_gpu::Buffer params;  // "wakes params"
  ov_gpu::Buffer splats;  // "wakes splats"
  float size = 0.0f;      // the window these were made for
  std::uint32_t n = 0;
  std::uint32_t ground_side = 0;
  std::array<ov_gpu::Buffer, 2> state;  // "wakes state"
  ov_gpu::Buffer cells, force;          // "wakes cells", "wakes force"
  ov_gpu::Texture ground;               // "wakes ground": rg32float
  ov_gpu::Texture surface, shore;       // "wakes surface" rgba16float, "wakes shore" rgba8unorm
  ov_gpu::TextureView ground_view, surface_view, shore_view;
  std::array<ov_gpu::BindGroup, 2> groups;  // group i reads state i and writes state 1 − i
};

// The shader text (no prelude; one entry a pipeline, chosen by its definition).
std::string_view wakes_text();

// Makes the layout, the six pipelines, the small buffers and a window of `size` metres.
WakeGpu make_wakes(const ov_gpu::Device& device, float size);

// Before the views are written: uploads a waiting ground (making or remaking the GPU resources for the
// state's window when needed) and moves the simulation to its origin. Returns true when `gpu` was made
// anew, so the bind groups holding its textures must be rebuilt.
bool prepare(WakeState& state, std::optional<WakeGpu>& gpu, const ov_gpu::Device& device, const ov_gpu::Queue& queue);

// The "wakes" compute pass of this frame, when the state is active and placed: the cells and shift of a new
// ground, the forces, the steps, the output textures; the clock advances by the steps.
void record(WakeState& state, WakeGpu& gpu, const ov_gpu::Queue& queue, ov_gpu::CommandEncoder& encoder,
            timing::GpuTimer* timer);

}  // namespace ov_render::wakes
