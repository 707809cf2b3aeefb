// This file defines ground mist: where it gathers and how it reaches the renderer's mist pass.
//
//   place_spots    the mist spots of one 64 m chunk from the contents of its 3 × 3 block: over standing
//                  water (wide water or plain water) and in hollows, 6 m candidates in row order, kept apart
//                  by their kind's spacing and away from cave mouths. Pure; runs on the job threads.
//   update_mist    the system: wants the chunks within reach of the focus whose 3 × 3 block is loaded,
//                  places them on the job threads (nearest first, at most 2 × workers at once), keeps each
//                  result while its chunk holds the content it came from, and merges the chunks' lists into
//                  `MistState::spots` when they change. Raises the settle counter while work is left.
//   sync_mist      the frame sync's hand-over: the 24 spots nearest the focus (by their edge, within 120 m)
//                  as the renderer's mist banks, with the mist amounts of the air.
#pragma once

#include "ov_app/frame/focus.hpp"
#include "ov_app/frame/neighbours.hpp"
#include "ov_app/frame/step_marks.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_render/face/sky.hpp"
#include "ov_render/face/weather.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/chunk_coord.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/region_map_set.hpp"
#include "ov_world/settle.hpp"
#include "ov_world/sky.hpp"
#include "ov_world/streaming.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace ov_app::mist {

// One place where mist gathers; `radius` is its extent (the frame sync measures to its edge).
struct MistSpot {
  double x = 0.0;
  double z = 0.0;
  double height = 0.0;  // the water surface, or the ground of a hollow
  float radius = 0.0f;  // 16 wide water, 9 water, 11 hollow
  std::uint8_t on_water = 0;
  std::uint8_t wide = 0;
  friend bool operator==(const MistSpot&, const MistSpot&) = default;
};

// No other spot closer than this: 24 m around a wide water spot, 14 m around water, 16 m around a hollow.
double spot_spacing(const MistSpot& spot);

// The contents of the 3 × 3 block around a chunk: entry (dx + 1) + 3 (dz + 1) holds chunk (i + dx, j + dz),
// null where that chunk has no content.
using Around = std::array<std::shared_ptr<const ov_world::chunk_data::ChunkData>, 9>;

struct MistJob {
  ov_world::ChunkCoord coord;
  Around around;
};

// The spots of the job's chunk, in the order its candidates were visited.
std::vector<MistSpot> place_spots(const MistJob& job);

// True when an open cave vertex (where a cave meets the open air) lies within r of (x, z), sampling every
// second metre; parts of the disc outside the block find nothing.
bool near_cave_mouth(const Around& around, ov_world::ChunkCoord coord, double x, double z, double r);

// Where placement jobs hand their spots back: (job id, spots) in the order they finished.
struct MistResults {
  std::mutex lock;
  std::vector<std::pair<std::uint64_t, std::vector<MistSpot>>> finished;
};

// A chunk's content identity: the shared record its `ChunkContent` holds (held, so the address stays unique).
using ContentId = std::shared_ptr<const ov_platform::LaneAttachment>;

struct PendingMist {
  ov_world::ChunkCoord coord;
  std::uint64_t job = 0;
  ContentId content;
};

// A candidate bank of the frame sync: its spot and edge distance (scratch kept between frames).
struct BankCandidate {
  double distance = 0.0;
  MistSpot spot;
};

// One mist sprite before the nearest are chosen: its distance from the focus and its three records.
struct MistParticle {
  double distance = 0.0;
  std::array<float, 4> place{};   // render space, size
  std::array<float, 4> colour{};  // rgb, opacity
  std::array<float, 4> ground{};  // top height, sun-side glow flag
  bool over_water = false;
};

// Resource of the play world.
struct MistState {
  std::optional<std::pair<std::uint64_t, ov_world::ChunkCoord>> key;  // index generation, focus chunk
  std::optional<std::uint64_t> built;                                   // the generation `spots` was built from
  std::vector<PendingMist> pending;
  std::vector<ov_world::ChunkCoord> wanted;  // nearest last
  std::vector<MistSpot> spots;               // the merged spots of all placed chunks
  std::vector<BankCandidate> candidates;     // the frame sync's scratch
  std::vector<MistParticle> particles;       // the frame sync's scratch
  // Placed chunks with their own spots; ordered by coordinate so that `spots` never depends on a hash order.
  std::map<ov_world::ChunkCoord, std::pair<std::vector<MistSpot>, ContentId>> done;
  std::shared_ptr<MistResults> results = std::make_shared<MistResults>();
  std::uint64_t next_job = 0;
  std::uint64_t in_flight = 0;
  std::uint64_t generation = 0;
  bool dirty = false;
  // Where jobs run and how many processors the machine has (asked each run); tests set both.
  std::function<void(std::move_only_function<void()>)> start_job;
  std::function<unsigned()> processors;
};

// The job body: places the spots and appends them to `results` under `id`.
void run_mist_job(const std::shared_ptr<MistResults>& results, const MistJob& job, std::uint64_t id);

// Rebuilds `spots` from `done` and marks it built from `generation`: each chunk's spots in turn, less those
// within their spacing of a spot of the chunks (i − 1, j − 1), (i, j − 1), (i + 1, j − 1) and (i − 1, j).
void merge_spots(MistState& state);

using MistFocus = FocusQuery;
using MistContents = ov_ecs::Query<ov_ecs::Entity, const ov_world::chunk_data::ChunkContent&>;
using MistAdded = ov_ecs::Query<ov_ecs::Entity, ov_ecs::Changed<ov_world::chunk_data::ChunkContent>>;

void update_mist(ov_ecs::ResMut<MistState> state, ov_ecs::Res<ov_world::settle::Pending> pending,
                 ov_ecs::Res<ov_world::streaming::ChunkIndex> index, MistFocus focus, MistContents contents,
                 MistAdded added);

// The air's two mist amounts: `plain` for water and hollow spots, `wide` for wide water spots.
struct MistAmounts {
  float plain = 0.0f;
  float wide = 0.0f;
};

// Fills the renderer's banks from `spots` around the focus (x, z) with render origin `origin`: nothing when
// `wide` is not above 0.001; else the spots that count ((plain above 0.001 or wide water) and edge nearer
// than 120 m), nearest 24, each at (0.85 on water, else 1) × its amount × a fade from 84 m to 120 m.
void fill_banks(ov_render::mist::MistState& out, std::span<const MistSpot> spots, std::vector<BankCandidate>& scratch,
                double focus_x, double focus_z, const std::array<double, 3>& origin, MistAmounts amounts);

// The mist's drift direction at game time t (seconds): a slow hash noise over 600 s epochs of the world seed.
std::array<float, 2> mist_wind(double t, std::uint32_t seed);

// The drift of a mist sprite per second at game time t: 0.6 × a speed of 0.2 to 0.5 (a slow noise over
// 240 s epochs) along the mist wind.
std::array<float, 2> mist_drift(double t, std::uint32_t seed);
// The same drift along `wind`, the mist wind of (t, seed) that the caller has already made.
std::array<float, 2> mist_drift(double t, std::uint32_t seed, std::array<float, 2> wind);

// The two layers of free mist sprites: the low layer over hollows and water, and the morning layer.
struct MistLayers {
  float layer1_amount = 0.0f;  // none at or below 0.001
  std::array<float, 3> layer1_colour{};
  float layer1_height = 0.0f;  // metres; 0.6 of it over water
  std::array<float, 3> layer2_colour{};
  float layer2_alpha = 0.0f;
  bool layer2_on = false;
};

// The layers of the frame: the low layer as dense as the weather's mist `mist`, in the air's mist colour and
// shape height; the morning layer while the region's look is switched, as strong as the morning.
MistLayers layers_from_air(const ov_render::sky::Air& air, float mist);

// A sprite's opacity share at age fraction f of its life: 0 at birth and death, full from 0.15 to 0.7.
double mist_age_fade(double f);

// Fills the mist sprites around the focus (x, z): for each layer two candidates per 8 m cell, living 14 to
// 20 s each, settled at the lowest of three ground samples of the 3 × 3 chunks `around` (or on water
// above it), drifting with the wind, faded in and out by distance and age; the 256 nearest, farthest first.
// `wind`: `mist_wind(t, seed)` when the caller has made it already (the frame sync's step hands it the block's).
void fill_parts(ov_render::mist::MistState& out, const MistLayers& layers, const neighbours::ChunkNeighbours& around,
                double focus_x, double focus_z, const std::array<double, 3>& origin, double t, std::uint32_t seed,
                std::vector<MistParticle>& scratch, std::optional<std::array<float, 2>> wind = std::nullopt);

// What the frame sync's step reads besides its resources: the clock's and the focus's bits, the renderer's
// mist record it writes into, and the chunk contents about the focus.
struct MistKey {
  std::uint64_t time = 0;
  bool focused = false;
  std::array<std::uint64_t, 3> focus{};
  std::uint64_t passes_made = 0;  // the weather passes' making's number, which tells their makings apart
  step_marks::GroundMark ground;
  // The focus compared a word at a time: the array's own `==` called the library's memcmp.
  friend bool operator==(const MistKey& a, const MistKey& b) {
    return a.time == b.time && a.focused == b.focused && a.focus[0] == b.focus[0] && a.focus[1] == b.focus[1] &&
           a.focus[2] == b.focus[2] && a.passes_made == b.passes_made && a.ground == b.ground;
  }
};

// Resource of the play world: the step's marks over the render origin, the air, the region maps (the seed), the
// spots (`MistState`, whose scratch lists the step writes without marking it) and the weather, with the
// neighbourhood of the focus's chunk that the step keeps from frame to frame.
struct MistMarks : step_marks::StepMarks<MistKey, ov_world::origin::RenderOrigin, ov_render::sky::Air,
                                         ov_world::regions::RegionMapSet, MistState, ov_world::sky::Weather> {
  neighbours::NeighboursCache around;
};

// Resource: the mist's record as last handed in, and the making's number of the passes it was handed to.
// The banks stay from one run to the next (a run without a focus writes only the colour and the wind).
struct MistHanding {
  ov_render::mist::MistState out;
  std::uint64_t made = 0;
};

// The frame sync's step: the focus, the render origin and the air's amounts into the mist's record, handed in to the
// renderer's mist pass (the hand-over points at `MistHanding::out`, which the prepare step copies). Once two frames
// running read the same inputs, what it handed in stands until one of them changes. Makes `MistHanding` when missing.
void sync_mist(ov_ecs::World& play_world, ov_render::weather::HandOver& weather);

}  // namespace ov_app::mist
