// This file defines the wakes presenter's frame-sync step, `sync_wakes`: it keeps the wake window of the
// renderer's record (handed over for the step, `ov_render::wakes::HandOver`)
// placed around the stream focus with the ground under it (rebuilt only when the window moves or the set of
// chunks with water under it changes), gathers the frame's splats from the bodies, boats, people and event
// splashes, and hands the nearest 64 to the renderer with the steps to run, the wind and the lapping.
//
//   wakes::sync_wakes(play_world, hand_over);  // the frame sync's "sync water" span; then `prepare_wakes`
//
// The gathering itself is `step_wakes`, a plain function of the frame's inputs, so that a scripted feed can
// drive it without a simulation.
#pragma once

#include "ov_app/present/water/wakes.hpp"
#include "ov_ecs/world.hpp"
#include "ov_render/face/water.hpp"
#include "ov_sim/view/client_view.hpp"
#include "ov_world/streaming.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace ov_app::wakes {

// The ground last handed over: its origin and which chunks under it had water.
struct GroundKey {
  std::int64_t ox = 0;
  std::int64_t oz = 0;
  std::uint64_t mask = 0;
  friend bool operator==(const GroundKey&, const GroundKey&) = default;
};

// A person of the view: its key and position.
struct PersonAt {
  std::uint32_t id = 0;
  std::array<double, 3> pos{};
};

// Resource of the play world: the step's memory between frames.
struct WakeInputs {
  std::optional<double> last_clock;
  std::optional<GroundKey> ground_key;
  // The grids' stamp and the window size that `ground_key`'s mask was found under (see `WakeFrame::grids_stamp`).
  std::optional<std::uint64_t> mask_stamp;
  float mask_size = 0.0f;
  // Set by the play world's grids when a chunk they were asked for was indexed with its content still to come:
  // its answer may change without the index changing, so the next frame asks again.
  bool grids_waiting = false;
  std::vector<Splash> splashes;
  std::vector<WakeSource> scratch;  // this frame's splats, kept for its storage
  // The people's last positions, one per id in ascending id order (a person listed twice keeps the later
  // place). Sorted lists rather than a map so that a frame allocates nothing once they have grown: `seen`
  // gathers the frame's people, (id × 2^32 + place in the frame's list, position), and is swapped in.
  std::vector<PersonAt> previous;
  std::vector<std::pair<std::uint64_t, std::array<double, 3>>> seen;
  // The nearest splats' scratch: only the first of them that a frame chose are read, so it is not cleared
  // (a fresh one a frame cost a 2 KiB clear, about half of the step's own time on a quiet frame).
  std::array<ov_render::wakes::Splat, kMostSplats> chosen{};
};

// What one frame of the step reads.
struct WakeFrame {
  double now = 0.0;                  // the game clock, seconds
  std::array<double, 3> focus{};     // (0, 0, 0) without a focus
  std::span<const Splash> raised;    // splashes the frame's events raised (age 0)
  std::span<const ov_sim::view::EntityView> bodies;
  std::span<const BoatWakeInput> boats;
  std::span<const PersonAt> people;
  GridsOf grids;                     // a chunk's height and water grids
  // While a frame's stamp is the one the last mask was found under (and the window neither moved nor changed
  // size), `grids` answer as they did then and the window's chunks are not asked again; none: asked each frame.
  std::optional<std::uint64_t> grids_stamp;
  // The water depth under a world point (water level − ground), none on dry or unloaded ground.
  std::function<std::optional<double>(double x, double z)> depth_at;
  std::array<float, 2> wind{1.0f, 0.0f};
  float gust = 0.0f;  // 0 to 1
  // A software GPU's frame: the window is held at `kLeanWindow` and at most one step runs, a longer frame's
  // time past it dropped (there the water moves slower than the clock rather than the frame taking longer).
  bool lean = false;
};

// The lean frame's window: the smallest, 128 × 128 cells, a sixteenth of the default window's.
inline constexpr float kLeanWindow = 32.0f;

// The step: places the window and hands over a new ground when it moved or its chunks changed, then the
// splats, steps, wind and lapping of the frame.
void step_wakes(WakeInputs& inputs, const WakeFrame& frame, ov_render::wakes::WakeState& wake);

// A chunk's height and water grids: none when it is not indexed, has no content or either grid is not
// 4225 samples long.
std::optional<ChunkGrids> chunk_grids(const ov_world::streaming::ChunkIndex& index, const ov_ecs::World& world,
                                      std::int32_t i, std::int32_t j);

// A boat as the wakes see it: position, velocity, bow and the blades of its two oars while it is rowed with
// the oars down and the stroke in the water (phase within 0.85 s of the catch).
BoatWakeInput boat_input(const ov_sim::view::BoatView& boat);

// The gust intensity at the focus: the largest band there plus the steady wind, at most 1.
float gust_intensity(std::uint32_t seed, double now, double fx, double fz, double storm, std::array<float, 2>* wind);

// The frame-sync step over the play world. Needs `SimHost`, `WakeInputs`, `Clock` and `ChunkIndex`;
// without `Weather` no storm, without a region map wave seed 0.
// `lean` runs the software GPU's frame (`WakeFrame::lean`).
void sync_wakes(ov_ecs::World& play_world, ov_render::wakes::HandOver& wakes, bool lean = false);
// The same with the frame's boats already blended (the host's snapshots at its alpha), as the boats' step
// blends them for itself: the water step blends them once for both.
void sync_wakes(ov_ecs::World& play_world, ov_render::wakes::HandOver& wakes, bool lean,
                std::span<const ov_sim::view::BoatView> blended);

}  // namespace ov_app::wakes
