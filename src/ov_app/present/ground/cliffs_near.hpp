// This file defines the near cliffs presenter: every streamed chunk gets the rock faces of its steep ground
// and the bushes on their ledges, built on the job threads at a detail that follows the chunk's distance to
// the stream focus, and kept on the chunk entity as `CliffMeshes` (with `CliffBuilt` telling what it was
// built from). Its systems, in the play schedule:
//
//   forget_changed_cliffs   a chunk whose content changed loses `CliffBuilt`, so it is built again
//   build_cliffs            takes finished jobs back, then starts jobs for the chunks whose cliffs are missing
//                           or were built at another level or with other neighbours, nearest first, at most
//                           twice the job threads in flight; holds the settle counter up meanwhile
//   load_cliff_assets       asks the model registry once for the ledge bush, and loads the two cliff
//                           pictures (`CliffTextures`), holding the settle counter up while they load
//
// One job (`build_cliff_mesh`) reads the chunk and its eight neighbours through two ground queries
// (`height_at`, `kind_at`), lays the world layer's cliff pieces over them and shades them into a
// `CliffMesh`; the ledges get their bushes (`dress_ledges`). The frame sync hands the meshes to the renderer.
#pragma once

#include "ov_app/frame/focus.hpp"
#include "ov_app/present/ground/cliffs.hpp"
#include "ov_app/present/water/falls.hpp"
#include "ov_app/present/models/models.hpp"
#include "ov_app/textures/loader.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_platform/job_lane.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/cliffs.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/region_map_set.hpp"
#include "ov_world/settle.hpp"
#include "ov_world/streaming.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ov_app::cliffs {

inline constexpr std::string_view kCliffLane = "cliffs";
// The ledge bushes' model.
inline constexpr std::string_view kBushModel = "meadow/bush";
// The cliff pictures (`ov_world::ground_files::kCliffPaintPath`, `kStoneMapsPath`), both loaded as reliefs.
std::span<const textures::TextureFile> cliff_texture_files();
// The detail of the focus chunk and its two rings: built only once every listed neighbour is loaded.
inline constexpr std::uint8_t kNearLevel = 255;

// The detail level of a chunk `d` chunks (Chebyshev) from the focus chunk: 255 up to 2, 0 at 3, 1 to 6, 2 to
// 11, 3 to 27, else 4.
std::uint8_t cliff_level(std::int64_t d);

// The piece builder's settings of a level: grid spacing and edge setting in metres, and the ledges flag.
struct CliffSettings {
  double spacing = 0;
  double edge = 0;
  bool near = false;
  friend bool operator==(const CliffSettings&, const CliffSettings&) = default;
};
CliffSettings cliff_settings(std::uint8_t level);

// The ground around one chunk: its origin (64 i, 64 j) and the nine chunks' contents, bit k of the
// neighbour mask standing for (i − 1 + k mod 3, j − 1 + k / 3); index 4, the chunk itself, is always there.
struct CliffNeighbourhood {
  double origin_x = 0;
  double origin_z = 0;
  std::array<std::shared_ptr<const ov_world::chunk_data::ChunkData>, 9> terrain;
};

// Where a point (dx, dz) metres from the origin lies: the chunk holding it (the chunk itself when that
// neighbour is missing, read at its own nearest edge) and the grid position in it, each in [0, 64].
struct GridPoint {
  const ov_world::chunk_data::ChunkData* chunk = nullptr;
  double lx = 0;
  double lz = 0;
};
GridPoint locate_in_neighbourhood(const CliffNeighbourhood& around, double dx, double dz);

// The ground height at world (x, z), bilinear over the holding chunk's 65 × 65 heights.
double height_at(const CliffNeighbourhood& around, double x, double z);
// The ground kind at the nearest grid point of world (x, z) (halves away from zero); 0 past a short grid.
std::uint8_t kind_at(const CliffNeighbourhood& around, double x, double z);

// What one job reads; the contents and the falls list are the records the chunk entities and `Falls` share.
struct CliffJob {
  std::shared_ptr<const ov_platform::LaneAttachment> falls;                     // a `falls::FallList`
  std::array<std::shared_ptr<const ov_platform::LaneAttachment>, 9> neighbours;  // `ChunkData`, mask order
  double half_world = 0;  // half the side of the world square; 0 without region data
  std::uint8_t level = 0;
};

// The job message: level; per neighbour 0, or 1 and the attached content's id; the f64 half world; the
// attached falls list's id.
ov_platform::LaneMessage encode_cliff_job(const CliffJob& job);

// The bushes of the builder's ledges, in their order: a large bush on a wide ledge, a small one (with a
// companion beside it on some) or none, from value noise of the ledge's place.
std::vector<LedgeBush> dress_ledges(std::span<const ov_world::cliffs::Ledge> ledges);

// One chunk's cliffs: nothing when the pieces have no positions, else the mesh (positions from the chunk's
// corner, flag bytes (1, 0)) and the ledge bushes. A job without the chunk itself stops the program.
NearCliffResult build_cliff_mesh(const CliffJob& job);

// Component of a chunk entity: the neighbour mask and level its cliffs were last built with (also when the
// build gave nothing).
struct CliffBuilt {
  std::uint16_t mask = 0;
  std::uint8_t level = 0;
  friend bool operator==(const CliffBuilt&, const CliffBuilt&) = default;
};

// Component of a chunk entity: its cliff mesh and ledge bushes, shared read-only with the frame sync.
struct CliffMeshes {
  std::shared_ptr<const CliffMesh> mesh;
  std::shared_ptr<const std::vector<LedgeBush>> ledges;
  std::uint32_t version = 0;  // `CliffState::built` when it was accepted
  std::uint8_t level = 0;
};

using CliffLane = ov_platform::JobLane<CliffJob, NearCliffResult>;

// The latest job started for a chunk, with the level and mask it was started with.
struct PendingCliff {
  std::uint64_t ticket = 0;
  std::uint8_t level = 0;
  std::uint16_t mask = 0;
};

// Resource: the presenter's jobs.
struct CliffState {
  CliffLane lane{kCliffLane, &encode_cliff_job, &decode_cliff_result};
  std::unordered_map<ov_ecs::Entity, PendingCliff> pending;
  std::uint32_t built = 0;  // meshes accepted so far
  bool bush_requested = false;
  // Where jobs run and how many processors the machine has (asked each run); tests set both.
  std::function<void(std::move_only_function<void()>)> start_job = ov_platform::jobs::spawn;
  std::function<unsigned()> processors;
};

using ChangedCliffs = ov_ecs::Query<ov_ecs::Entity, ov_ecs::Changed<ov_world::chunk_data::ChunkContent>,
                                    ov_ecs::With<ov_world::streaming::Chunk>>;
using CliffChunks = ov_ecs::Query<ov_ecs::Entity, const ov_world::streaming::Chunk&,
                                  const ov_world::chunk_data::ChunkContent&, ov_ecs::Option<const CliffBuilt&>>;

// Queues the removal of `CliffBuilt` from every chunk whose content was added or replaced; its `CliffMeshes`
// stays drawn until the new build replaces it.
void forget_changed_cliffs(ChangedCliffs changed, ov_ecs::Commands commands);

void build_cliffs(ov_ecs::ResMut<CliffState> state, ov_ecs::Res<ov_world::settle::Pending> pending,
                  ov_ecs::Res<ov_world::regions::RegionMapSet> regions, ov_ecs::Res<falls::Falls> falls,
                  ov_ecs::Res<ov_world::streaming::ChunkIndex> index, FocusQuery focus, CliffChunks chunks,
                  ov_ecs::Commands commands);

// Resource: the cliff pictures' loader (entry 0 the paint, 1 the stone maps) until the frame sync has handed
// them to the renderer and set `uploaded`.
struct CliffTextures {
  textures::TextureLoader loader;
  bool uploaded = false;
};

// The pictures' step over a given format byte (0 before any renderer, else its format plus one): nothing
// once uploaded; else one poll, and 1 added to the settle counter while a picture still loads.
void load_cliff_textures_with(CliffTextures& pictures, const ov_world::settle::Pending& pending,
                              std::uint8_t format_byte);

// Not while the world only backs the menus: asks the registry for the ledge bush once, and steps the cliff
// pictures' loading.
void load_cliff_assets(ov_ecs::ResMut<CliffState> state, ov_ecs::ResMut<CliffTextures> pictures,
                       ov_ecs::Res<ov_world::settle::Pending> pending, ov_ecs::Res<ov_world::MenusOnly> menus_only,
                       ov_ecs::ResMut<models::ModelRegistry> registry);

// Puts `CliffState` and empty `LedgeGroups` (each unless the world holds one) and a new `CliffTextures` over
// the data folder `root` into the world, and the systems into the schedule: the clean-up then the builds,
// after the streaming's settle count; the assets' step alone.
void install(ov_ecs::World& world, ov_ecs::Schedule& schedule, std::string_view root);

}  // namespace ov_app::cliffs
