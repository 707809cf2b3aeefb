/*
 * Steps a water simulation on a square window of cells with six compute entries of one shader
 * module. Ground grids arrive through `set_ground` and wait in the `WakeState`; `prepare` uploads
 * the waiting one, makes GPU resources where needed and notes how far the window moved; `record`
 * then shifts the cells, runs the steps and writes the surface. The two share `cells_due` and
 * `shift`, a debt that `prepare` runs up and `record` pays. `prepare` must come first, because it
 * sets the origin without which `record` does nothing.
 */
#include "ov_render/passes/water/wakes.hpp"

#include "ov_base/log.hpp"
#include "ov_base/numeric.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <span>
#include <string>
#include <utility>

namespace ov_render::wakes {
namespace {

using ov_gpu::BindGroupLayoutEntry;
using ov_gpu::BindingType;
using ov_gpu::BufferUsage;
using ov_gpu::ShaderStage;

// The order must match `Entry`: `make_wakes` fills the pipelines by position here and `record`
// picks them by the enum's value.
constexpr std::array<const char*, 6> kEntries{"cs_cells",    "cs_shift",      "cs_force",
                                              "cs_momentum", "cs_continuity", "cs_surface"};
enum Entry : std::size_t { kCells, kShift, kForce, kMomentum, kContinuity, kSurface };

constexpr BufferUsage kCellUsage = BufferUsage::Storage | BufferUsage::CopySrc | BufferUsage::CopyDst;

// Bindings 1 and 2 are the two state buffers, one read and one written, so a dispatch does not
// overwrite the state it reads. The numbers and types must match the groups in `make_window`.
ov_gpu::BindGroupLayout wakes_layout(const ov_gpu::Device& device) {
  const auto entry = [](std::uint32_t binding, BindingType type) {
    return BindGroupLayoutEntry{.binding = binding, .visibility = ShaderStage::Compute, .type = type};
  };
  // 32-bit float textures are not filterable by default, so the shader has to load ground texels
  // without a filtering sampler.
  BindGroupLayoutEntry ground = entry(6, BindingType::SampledTexture);
  ground.sample_type = ov_gpu::TextureSampleType::UnfilterableFloat;
  BindGroupLayoutEntry surface = entry(7, BindingType::StorageTexture);
  surface.storage_format = ov_gpu::TextureFormat::Rgba16Float;
  surface.storage_access = ov_gpu::StorageTextureAccess::WriteOnly;
  BindGroupLayoutEntry shore = entry(8, BindingType::StorageTexture);
  shore.storage_format = ov_gpu::TextureFormat::Rgba8Unorm;
  shore.storage_access = ov_gpu::StorageTextureAccess::WriteOnly;
  return device.create_bind_group_layout({"wakes",
                                          {entry(0, BindingType::UniformBuffer),
                                           entry(1, BindingType::ReadOnlyStorageBuffer),
                                           entry(2, BindingType::StorageBuffer), entry(3, BindingType::StorageBuffer),
                                           entry(4, BindingType::StorageBuffer),
                                           entry(5, BindingType::ReadOnlyStorageBuffer), ground, surface, shore}});
}

// The window's own resources and groups, on the shared layout and small buffers.
void make_window(const ov_gpu::Device& device, WakeGpu& gpu, float size) {
  gpu.size = size;
  gpu.n = cells_for(size);
  gpu.ground_side = ground_side_for(size);
  // Widened before multiplying so the square cannot wrap at 32 bits. A window of 128 has 512 cells
  // a side, 262144 in all: 4 MiB for each state buffer, 1 MiB for the cells and 8 MiB for the
  // force.
  const std::uint64_t cells = std::uint64_t{gpu.n} * gpu.n;
  for (ov_gpu::Buffer& state : gpu.state) state = device.create_buffer({"wakes state", cells * 16, kCellUsage});
  gpu.cells = device.create_buffer({"wakes cells", cells * 4, kCellUsage});
  gpu.force = device.create_buffer({"wakes force", cells * 32, kCellUsage});
  using ov_gpu::TextureUsage;
  gpu.ground = device.create_texture({"wakes ground",
                                      {gpu.ground_side, gpu.ground_side, 1},
                                      1,
                                      1,
                                      ov_gpu::TextureFormat::Rg32Float,
                                      TextureUsage::TextureBinding | TextureUsage::CopyDst});
  const TextureUsage out = TextureUsage::TextureBinding | TextureUsage::StorageBinding | TextureUsage::CopySrc;
  gpu.surface = device.create_texture(
      {"wakes surface", {gpu.n, gpu.n, 1}, 1, 1, ov_gpu::TextureFormat::Rgba16Float, out});
  gpu.shore = device.create_texture({"wakes shore", {gpu.n, gpu.n, 1}, 1, 1, ov_gpu::TextureFormat::Rgba8Unorm, out});
  gpu.ground_view = gpu.ground.create_view();
  gpu.surface_view = gpu.surface.create_view();
  gpu.shore_view = gpu.shore.create_view();
  // Group i reads `state[i]` and writes `state[1 - i]`, so choosing a group chooses the direction.
  // Both name the window's buffers and views, and so must be remade with them; `params` and
  // `splats` must already exist.
  for (std::size_t i = 0; i < 2; ++i) {
    gpu.groups[i] = device.create_bind_group({"wakes",
                                              gpu.layout,
                                              {{.binding = 0, .buffer = gpu.params},
                                               {.binding = 1, .buffer = gpu.state[i]},
                                               {.binding = 2, .buffer = gpu.state[1 - i]},
                                               {.binding = 3, .buffer = gpu.cells},
                                               {.binding = 4, .buffer = gpu.force},
                                               {.binding = 5, .buffer = gpu.splats},
                                               {.binding = 6, .view = gpu.ground_view},
                                               {.binding = 7, .view = gpu.surface_view},
                                               {.binding = 8, .view = gpu.shore_view}}});
  }
}

// Gives the signed move in cells, four to a unit, or +n once the move reaches the window's size,
// whichever way it went. With n = 512, 100 to 108 gives 32, 0 to -3 gives -12 and 0 to 200 gives
// 512. Testing the difference first keeps the multiplication by four from overflowing.
std::int32_t cells_between(std::int64_t from, std::int64_t to, std::uint32_t n) {
  const std::int64_t limit = std::min<std::int64_t>(n, 0x7fffffff);
  std::int64_t d = 0;
  if (__builtin_sub_overflow(to, from, &d) || d >= limit || d <= -limit) return static_cast<std::int32_t>(limit);
  const std::int64_t cells = 4 * d;
  return static_cast<std::int32_t>(std::abs(cells) >= limit ? limit : cells);
}

}  // namespace

// Gives a multiple of 8, at least 32: a knob of 1 gives 128, 0.3 gives 38.4 and so 40, and zero or
// less gives 32.
float window_for_knob(float knob) {
  const float scaled = 128.0f * knob;
  const float wanted = scaled >= 32.0f ? scaled : 32.0f;  // NaN gives 32
  const float k = ov_base::round_half_away(wanted / 8.0f);
  return std::max(8.0f * k, 32.0f);
}

// Four cells to a unit, the same factor as in `cells_between`; changing one alone would shift the
// water by the wrong distance.
std::uint32_t cells_for(float window) {
  return ov_base::saturating_cast<std::uint32_t>(ov_base::round_half_away(4.0f * window));
}

// Ground points sit on both edges of the window, hence one more than its size: 129 for 128.
std::uint32_t ground_side_for(float window) { return ov_base::saturating_cast<std::uint32_t>(window) + 1; }

// A grid of the wrong size is dropped and an earlier waiting one stays. A right one replaces
// whatever waits, which loses no movement, because `prepare` measures from the last origin it
// took.
void set_ground(WakeState& state, std::vector<GroundPair> grid, std::array<std::int64_t, 2> origin) {
  const std::size_t wanted = std::size_t{state.ground_side} * state.ground_side;
  if (grid.size() != wanted) {
    ov_base::log(ov_base::LogLevel::Warn, "ov_render::wakes", "wakes: ground of {} points, not {}", grid.size(),
                 wanted);
    return;
  }
  // Water heights of -5000 or lower, and NaN, count as no water.
  state.has_water = std::ranges::any_of(grid, [](const GroundPair& g) { return g.water > -5000.0f; });
  state.pending = PendingGround{std::move(grid), origin};
}

// Gives whether the size changed. Origin, waiting ground and owed shift all belong to the old
// window and are dropped, and clearing the origin keeps `record` idle until `prepare` has rebuilt
// the buffers for the new size.
bool set_window(WakeState& state, float size) {
  if (size == state.size) return false;
  state.size = size;
  state.ground_side = ground_side_for(size);
  state.origin.reset();
  state.pending.reset();
  state.active = false;
  state.reset = true;
  state.cells_due = false;
  return true;
}

// A shift of n on both axes means that nothing of the old window is kept. One axis moving too far
// is enough: with n = 512, a move of (3, -2) gives (12, -8), but (130, 0) gives (512, 512).
std::array<std::int32_t, 2> shift_for(const std::optional<std::array<std::int64_t, 2>>& previous, bool reset,
                                      std::array<std::int64_t, 2> next, std::uint32_t n) {
  const auto whole = static_cast<std::int32_t>(std::min<std::uint32_t>(n, 0x7fffffff));
  if (!previous || reset) return {whole, whole};
  const std::int32_t dx = cells_between((*previous)[0], next[0], n);
  const std::int32_t dz = cells_between((*previous)[1], next[1], n);
  if (std::abs(dx) >= whole || std::abs(dz) >= whole) return {whole, whole};
  return {dx, dz};
}

Params params_of(const WakeState& state, std::uint32_t n, std::uint32_t splat_count) {
  Params p;
  p.size = {n, splat_count, state.ground_side, 0};
  if (state.cells_due) p.shift = {state.shift[0], state.shift[1], 0, 0};
  // Clamping alone would let a NaN through to the shader.
  const float lapping = std::isfinite(state.lapping) ? std::clamp(state.lapping, 0.0f, 1.0f) : 0.0f;
  // Wrapped while still a double: floats just below 86400 lie 1/128 apart, still finer than the
  // 1/120 that a step adds.
  p.step = {kStep, static_cast<float>(std::fmod(state.clock, 86400.0)), kCell, lapping};
  // The shader gets a direction only: (3, 4) becomes (0.6, 0.8), while still air or a wind that is
  // not finite falls back to +x.
  std::array<float, 2> wind{1.0f, 0.0f};
  const float length = std::hypot(state.wind[0], state.wind[1]);
  if (length > 0.0f && std::isfinite(length)) wind = {state.wind[0] / length, state.wind[1] / length};
  const std::array<std::int64_t, 2> origin = state.origin.value_or(std::array<std::int64_t, 2>{});
  p.place = {static_cast<float>(origin[0]), static_cast<float>(origin[1]), wind[0], wind[1]};
  return p;
}

// Subtracts as doubles and narrows afterwards, so a window far from the world's origin keeps its
// exact place near the render origin. The last value is 1 once the window has a place and 0
// before.
Vec4 view_wake(const WakeState& state, const std::array<double, 3>& render_origin) {
  const float inverse = 1.0f / state.size;
  if (!state.origin) return {0.0f, 0.0f, inverse, 0.0f};
  return {static_cast<float>(static_cast<double>((*state.origin)[0]) - render_origin[0]),
          static_cast<float>(static_cast<double>((*state.origin)[1]) - render_origin[2]), inverse, 1.0f};
}

// All six pipelines share one layout, so either group fits any of them. `make_window` comes last
// because its groups name the layout and buffers made here.
WakeGpu make_wakes(const ov_gpu::Device& device, float size) {
  WakeGpu gpu;
  gpu.layout = wakes_layout(device);
  const ov_gpu::PipelineLayout layout = device.create_pipeline_layout({"wakes", {gpu.layout}});
  const ov_gpu::ShaderModule module = device.create_shader_module("wakes.wgsl", std::string(wakes_text()));
  for (std::size_t i = 0; i < kEntries.size(); ++i) {
    gpu.pipelines[i] = device.create_compute_pipeline({kEntries[i], layout, module, kEntries[i]});
  }
  gpu.params = device.create_buffer({"wakes params", sizeof(Params), BufferUsage::Uniform | BufferUsage::CopyDst});
  gpu.splats = device.create_buffer(
      {"wakes splats", kMostSplats * sizeof(Splat), BufferUsage::Storage | BufferUsage::CopyDst});
  make_window(device, gpu, size);
  return gpu;
}

// Gives true when the window's textures and buffers were made anew, which leaves views and groups
// taken from the old ones out of date.
bool prepare(WakeState& state, std::optional<WakeGpu>& gpu, const ov_gpu::Device& device, const ov_gpu::Queue& queue) {
  if (!state.pending) return false;
  bool made = false;
  if (!gpu) {
    gpu = make_wakes(device, state.size);
    made = true;
  } else if (gpu->size != state.size) {
    make_window(device, *gpu, state.size);
    made = true;
  }
  const PendingGround& ground = *state.pending;
  const std::uint32_t side = gpu->ground_side;
  // Rows are tightly packed. The grid's length fits because `set_ground` checked it against the
  // side that the same window size gives here.
  timing::write_texture(queue, {gpu->ground}, std::as_bytes(std::span(ground.grid)),
                        {0, side * static_cast<std::uint32_t>(sizeof(GroundPair)), side}, {side, side, 1});
  const std::uint32_t n = gpu->n;
  // New buffers hold nothing to keep; a ground not yet simulated adds its shift to the one still owed.
  const bool rest = made || state.reset;
  std::array<std::int32_t, 2> shift = shift_for(state.origin, rest, ground.origin, n);
  // Moves add up while `record` is idle: (8, 0) owed and (4, -4) now make (12, -4). An owed reset
  // must survive, since 512 owed plus -8 would otherwise pass for a real shift of 504 and keep
  // cells that should go.
  if (state.cells_due && !rest) {
    const auto whole = static_cast<std::int32_t>(n);
    const bool reset_owed = std::abs(state.shift[0]) >= whole || std::abs(state.shift[1]) >= whole;
    const bool reset_now = std::abs(shift[0]) >= whole || std::abs(shift[1]) >= whole;
    const std::int64_t sx = std::int64_t{state.shift[0]} + shift[0];
    const std::int64_t sz = std::int64_t{state.shift[1]} + shift[1];
    if (reset_owed || reset_now || std::abs(sx) >= whole || std::abs(sz) >= whole) {
      shift = {whole, whole};
    } else {
      shift = {static_cast<std::int32_t>(sx), static_cast<std::int32_t>(sz)};
    }
  }
  state.shift = shift;
  state.origin = ground.origin;
  state.reset = false;
  state.cells_due = true;
  // Must stay after the last use of `ground`, which refers into `pending`.
  state.pending.reset();
  return made;
}

void record(WakeState& state, WakeGpu& gpu, const ov_gpu::Queue& queue, ov_gpu::CommandEncoder& encoder,
            timing::GpuTimer* timer) {
  if (!state.active || !state.origin) return;
  // Splats past `kMostSplats` are left out, as the buffer holds no more.
  const auto count = static_cast<std::uint32_t>(std::min(state.splats.size(), kMostSplats));
  // Built before `cells_due` is cleared below, or the shift would reach the shader as zero.
  const Params params = params_of(state, gpu.n, count);
  timing::write_buffer(queue, gpu.params, 0, std::as_bytes(std::span(&params, 1)));
  if (count > 0) {
    timing::write_buffer(queue, gpu.splats, 0, std::as_bytes(std::span(state.splats.data(), count)));
  }
  // One group for every 8 cells a side, rounded up so that a remainder is still covered: 512 cells
  // take 64.
  const std::uint32_t groups = (gpu.n + 7) / 8;
  const std::uint32_t steps = std::min(state.steps, kMostSteps);
  std::uint32_t current = state.current & 1u;
  ov_gpu::ComputePass pass = encoder.begin_compute_pass({"wakes", timing::scope_begin(timer, "wakes")});
  const auto run = [&](Entry entry, std::uint32_t group) {
    timing::compute_set_pipeline(pass, gpu.pipelines[entry]);
    timing::compute_set_bind_group(pass, gpu.groups[group]);
    timing::dispatch(pass, groups, groups);
  };
  // The shift leaves its result in the other state buffer, so `current` flips to follow it.
  if (state.cells_due) {
    run(kCells, current);
    run(kShift, current);
    current ^= 1u;
    state.cells_due = false;
  }
  // Runs once for the whole call; the steps below all use the same force.
  run(kForce, current);
  // Momentum goes from the current buffer to the other and continuity comes back, so a step ends
  // where it began and `current` stays put, whatever the number of steps.
  for (std::uint32_t i = 0; i < steps; ++i) {
    run(kMomentum, current);
    run(kContinuity, current ^ 1u);
  }
  // Runs even with no steps, so that a shifted window still reaches the textures.
  run(kSurface, current);
  pass.end();
  state.current = current;
  // Counts only the steps run, after the cap, so the clock keeps pace with the simulated water.
  state.clock += static_cast<double>(steps) / 120.0;
}

}  // namespace ov_render::wakes
