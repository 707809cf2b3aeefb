/*
 * Turns the steep ground of loaded chunks into shaded rock meshes with ledge bushes, doing the
 * heavy work in jobs and the bookkeeping in the play schedule. Each run of `build_cliffs` first
 * takes finished results back onto their chunk entities, then compares every complete chunk
 * without a cave layer with its `CliffBuilt` record and queues jobs for those that differ. A job
 * sees only the shared chunk contents and falls list put into it, and reads ground through
 * `height_at` and `kind_at`, which step across chunk borders. `CliffState::pending` ties the two
 * halves together: a result counts only while its ticket is still the one noted for its chunk. The
 * cliff pictures and the bush model load beside this, on their own system.
 */
#include "ov_app/present/ground/cliffs_near.hpp"

#include "ov_app/present/ground/cliff_ledges.hpp"
#include "ov_assets/paths.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"
#include "ov_platform/jobs.hpp"
#include "ov_platform/wire/writer.hpp"
#include "ov_render/face/renderer.hpp"
#include "ov_world/ground_files.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>

namespace ov_app::cliffs {
namespace {

using ov_world::ChunkCoord;
using ov_world::chunk_data::ChunkData;

// Samples along one side of a chunk: 64 cells of one metre need 65, both edges included, so a full
// grid holds 65 × 65 = 4225.
constexpr std::size_t kGrid = 65;
constexpr std::size_t kGridSamples = kGrid * kGrid;

using ContentMap = std::unordered_map<ChunkCoord, std::shared_ptr<const ov_platform::LaneAttachment>,
                                      ov_world::streaming::ChunkCoordHash>;

// Walks the 3 × 3 block row by row: k = 0 is (i − 1, j − 1), k = 4 the chunk itself, k = 5 (i + 1,
// j). `locate_in_neighbourhood` computes its index in the same order, so the two must change
// together.
ChunkCoord neighbour(ChunkCoord c, int k) { return {c.i - 1 + k % 3, c.j - 1 + k / 3}; }

bool complete(const ChunkData& data) { return data.heights.size() == kGridSamples; }

// Bit k is set only for a neighbour that is loaded with a full height grid, the same test that
// fills `CliffJob::neighbours`, so the mask tells exactly which chunks a build read. A complete
// chunk standing alone gives 16, a full block 511; a neighbour arriving or leaving changes the
// mask and so asks for a new build.
std::uint16_t neighbour_mask(const ContentMap& contents, ChunkCoord c) {
  std::uint16_t mask = 0;
  for (int k = 0; k < 9; ++k) {
    const auto found = contents.find(neighbour(c, k));
    if (found != contents.end() && complete(*found->second->data<ChunkData>())) {
      mask = static_cast<std::uint16_t>(mask | (1u << k));
    }
  }
  return mask;
}

// A chunk whose cliffs are missing or out of date, with the level and mask it should be built at
// now; `d` serves only the nearest-first order.
struct Candidate {
  ov_ecs::Entity entity;
  ChunkCoord coord;
  std::int64_t d = 0;
  std::uint8_t level = 0;
  std::uint16_t mask = 0;
};

const ChunkData& itself(const CliffNeighbourhood& around) {
  if (!around.terrain[4]) ov_base::fatal("the chunk itself");
  return *around.terrain[4];
}

// Converting NaN or an out-of-range double to an integer is undefined, so NaN becomes 0 and the
// floor is clamped before the cast. Flooring sends −0.5 to −1, not to 0.
std::int32_t clamp_index(double v, double lo, double hi) {
  if (!(v == v)) return 0;
  return static_cast<std::int32_t>(std::clamp(std::floor(v), lo, hi));
}

// Rounds half away from zero, as an f64 (whole numbers stay exact).
double nearest(double v) { return std::round(v); }

// Takes the finished jobs back; gives the entities whose `CliffBuilt` was queued this run.
std::unordered_set<ov_ecs::Entity> take_results(CliffState& state, const CliffChunks& chunks,
                                                ov_ecs::Commands& commands) {
  std::unordered_set<ov_ecs::Entity> applied;
  for (auto& [ticket, result] : state.lane.collect(&build_cliff_mesh)) {
    // `pending` is keyed by entity, so the ticket has to be searched for; the list stays short
    // because only started jobs are in it.
    const auto found = std::find_if(state.pending.begin(), state.pending.end(),
                                    [&](const auto& entry) { return entry.second.ticket == ticket; });
    if (found == state.pending.end()) continue;  // replaced or forgotten: stale
    const ov_ecs::Entity entity = found->first;
    // Copied, because the erase below destroys the entry it comes from.
    const PendingCliff job = found->second;
    state.pending.erase(found);
    if (!chunks.contains(entity)) continue;
    // Recorded even when the job found no cliffs; without it a flat chunk would be a candidate
    // again on every run.
    commands.entity(entity).insert(CliffBuilt{job.mask, job.level});
    applied.insert(entity);
    if (!result) {
      // The chunk may still carry a mesh from an earlier build, which no longer fits its ground.
      commands.entity(entity).remove<CliffMeshes>();
      continue;
    }
    // One counter serves all chunks, so a rebuilt mesh gets a number different from the one it
    // replaces, which is how the frame sync notices it.
    state.built += 1;
    commands.entity(entity).insert(
        CliffMeshes{std::make_shared<const CliffMesh>(std::move(result->mesh)),
                    std::make_shared<const std::vector<LedgeBush>>(std::move(result->ledges)), state.built, job.level});
  }
  return applied;
}

}  // namespace

std::uint8_t cliff_level(std::int64_t d) {
  if (d <= 2) return kNearLevel;
  if (d == 3) return 0;
  if (d <= 6) return 1;
  if (d <= 11) return 2;
  if (d <= 27) return 3;
  return 4;
}

// The near level and level 0 share spacing and edge and differ only in the ledges flag. Level 4 is
// served by the default case.
CliffSettings cliff_settings(std::uint8_t level) {
  switch (level) {
    case kNearLevel: return {12, 11, true};
    case 0: return {12, 11, false};
    case 1: return {12, 13, false};
    case 2: return {16, 16, false};
    case 3: return {20, 22, false};
    default: return {32, 36, false};
  }
}

GridPoint locate_in_neighbourhood(const CliffNeighbourhood& around, double dx, double dz) {
  // For dx = 70, dz = −5 this gives a = 1, b = −1 and k = 2, with the grid position (6, 59) in
  // that chunk. A point at exactly 64 belongs to the next chunk, at 0; points beyond the block are
  // held at its outer edge.
  const std::int32_t a = clamp_index(dx / 64, -1, 1), b = clamp_index(dz / 64, -1, 1);
  const std::size_t k = static_cast<std::size_t>(a + 3 * b + 4);
  if (around.terrain[k]) {
    return {around.terrain[k].get(), std::clamp(dx - 64.0 * a, 0.0, 64.0), std::clamp(dz - 64.0 * b, 0.0, 64.0)};
  }
  const ChunkData& self = itself(around);
  // NaN stays NaN through the clamp: the height then reads sample 0 with NaN weights, as the grid's own.
  return {&self, std::clamp(dx, 0.0, 64.0), std::clamp(dz, 0.0, 64.0)};
}

double height_at(const CliffNeighbourhood& around, double x, double z) {
  const GridPoint p = locate_in_neighbourhood(around, x - around.origin_x, z - around.origin_z);
  // The cell index stops at 63 so that c + 1 and r + 1 stay inside the grid; at lx = 64 the cell
  // is 63 and fx is 1, which yields the last sample exactly.
  const std::int32_t c = clamp_index(p.lx, 0, 63), r = clamp_index(p.lz, 0, 63);
  const double fx = p.lx - c, fz = p.lz - r;
  const std::vector<float>& h = p.chunk->heights;
  if (h.size() < kGridSamples) return 0.0;
  const auto at = [&](std::int32_t cc, std::int32_t rr) {
    return static_cast<double>(h[static_cast<std::size_t>(rr) * kGrid + static_cast<std::size_t>(cc)]);
  };
  // Blends along x on the two rows around the point, then along z between them.
  const double top = at(c, r) + (at(c + 1, r) - at(c, r)) * fx;
  const double bottom = at(c, r + 1) + (at(c + 1, r + 1) - at(c, r + 1)) * fx;
  return top + (bottom - top) * fz;
}

std::uint8_t kind_at(const CliffNeighbourhood& around, double x, double z) {
  // Rounding comes before the lookup, so an offset of 63.6 becomes 64 and reads column 0 of the
  // next chunk, or the chunk's own column 64 when that neighbour is missing.
  const GridPoint p = locate_in_neighbourhood(around, nearest(x - around.origin_x), nearest(z - around.origin_z));
  // A NaN position survives the clamps and must not reach the cast to an index.
  if (!(p.lx == p.lx) || !(p.lz == p.lz)) return 0;
  const std::size_t index = static_cast<std::size_t>(p.lx) + kGrid * static_cast<std::size_t>(p.lz);
  return index < p.chunk->ground_a.size() ? p.chunk->ground_a[index] : 0;
}

// Chunk contents and falls travel as attachments and only their ids go into the bytes. Apart from
// the presence byte of each neighbour the fields carry no tags, so the reader has to take them in
// this very order.
ov_platform::LaneMessage encode_cliff_job(const CliffJob& job) {
  if (!job.neighbours[4]) ov_base::fatal("the chunk itself");
  ov_platform::LaneMessage message;
  ov_platform::wire::Writer out;
  out.write_u8(job.level);
  for (const auto& n : job.neighbours) {
    out.write_u8(n ? 1 : 0);
    if (n) out.write_u32(message.attach(n));
  }
  out.write_f64(job.half_world);
  out.write_u32(job.falls ? message.attach(job.falls) : 0);
  message.bytes = out.take();
  return message;
}

std::vector<LedgeBush> dress_ledges(std::span<const ov_world::cliffs::Ledge> ledges) {
  std::vector<LedgeBush> out;
  for (const ov_world::cliffs::Ledge& l : ledges) {
    const double x = l.x, y = l.y, z = l.z, s = l.size;
    // The draws depend only on the ledge's place, so rebuilding the same ledge gives the same
    // bushes. A ledge of size 1.0 with n = 0.2 is too narrow for the large bush and gets a small
    // one with a companion; from n = 0.62 up it stays bare.
    const double n = value_noise(7.31 * x, 3.1 * y + 7.31 * z, 0x1BF28127u);
    const double yaw = 1.3 * z + 3.7 * x + y;
    const double pick = value_noise(5.3 * x, 5.3 * z, 0x5A99DA8Fu);
    if (s > 1.1 && n < 0.27) {
      out.push_back({x, y - 0.1, z, yaw, 1.2 + 0.6 * value_noise(2.1 * x, 2.1 * z, 0x6B9C5781u), pick});
    } else if (n < 0.62) {
      // The base size grows with the ledge and stops at 1.5, reached at a ledge size of 1.5.
      const double w = std::min(0.6 * s + 0.6, 1.5);
      const double q = w * (0.75 + 0.5 * value_noise(4.3 * x, 4.3 * z, 0x0AF00435u));
      out.push_back({x, y - 0.1, z, yaw, q, pick});
      if (n < 0.42) {
        out.push_back({x + ov_base::cos(yaw) * 0.8 * q, y - 0.15, z + ov_base::sin(yaw) * 0.8 * q, yaw * 1.7, 0.7 * q,
                       value_noise(6.1 * x, 6.1 * z, 0xAA43B0E9u)});
      }
    }
  }
  return out;
}

NearCliffResult build_cliff_mesh(const CliffJob& job) {
  if (!job.neighbours[4]) ov_base::fatal("the chunk itself");
  CliffNeighbourhood around;
  for (std::size_t k = 0; k < 9; ++k) {
    if (job.neighbours[k]) around.terrain[k] = job.neighbours[k]->data<ChunkData>();
  }
  const ChunkCoord coord = around.terrain[4]->coord;
  around.origin_x = coord.origin_x();
  around.origin_z = coord.origin_z();
  // Both queries hold `around` by reference, so the field must not outlive this call.
  const ov_world::cliffs::CliffField field{
      [&around](double x, double z) { return height_at(around, x, z); },
      [&around](double x, double z) { return kind_at(around, x, z); }};
  const CliffSettings settings = cliff_settings(job.level);
  const ov_world::cliffs::CliffPieces pieces =
      ov_world::cliffs::build_cliff_pieces(field, around.origin_x, around.origin_z, settings.spacing, settings.edge,
                                           settings.near);
  if (pieces.positions.empty()) return std::nullopt;
  const std::vector<std::array<float, 3>> normals = ov_world::cliffs::cliff_normals(pieces.positions);

  // The whole falls list when one fall stands within 90 m of the chunk, else none: far from the falls the
  // wetness costs nothing.
  std::span<const ov_world::Fall> falls;
  // The span points into the list that the job keeps alive, so nothing is copied. For a chunk
  // starting at x = 128, falls strictly between x = 38 and x = 282 count, and likewise along z.
  if (job.falls) {
    const falls::FallList& list = *job.falls->data<falls::FallList>();
    const double x0 = around.origin_x, z0 = around.origin_z;
    const bool near_one = std::any_of(list.begin(), list.end(), [&](const ov_world::Fall& f) {
      return x0 - 90 < f.x && f.x < x0 + 64 + 90 && z0 - 90 < f.z && f.z < z0 + 64 + 90;
    });
    if (near_one) falls = list;
  }
  NearCliffs out;
  out.mesh.shadow = 1;
  out.mesh.pass = 0;
  shade_cliff_vertices(field, around.origin_x, around.origin_z, pieces, normals, job.half_world, falls, out.mesh);
  out.ledges = dress_ledges(pieces.ledges);
  return out;
}

void forget_changed_cliffs(ChangedCliffs changed, ov_ecs::Commands commands) {
  changed.each([&](ov_ecs::Entity entity) { commands.entity(entity).remove<CliffBuilt>(); });
}

void build_cliffs(ov_ecs::ResMut<CliffState> state_param, ov_ecs::Res<ov_world::settle::Pending> pending,
                  ov_ecs::Res<ov_world::regions::RegionMapSet> regions, ov_ecs::Res<falls::Falls> falls,
                  ov_ecs::Res<ov_world::streaming::ChunkIndex> index, FocusQuery focus, CliffChunks chunks,
                  ov_ecs::Commands commands) {
  CliffState& state = *state_param;
  // 1–4. Finished jobs, then the entries of chunks that went away. A chunk whose result is queued this run is
  // no candidate until the insert applies.
  const std::unordered_set<ov_ecs::Entity> applied = take_results(state, chunks, commands);
  // A job still running for such a chunk then finds no entry for its ticket, and its result is
  // dropped.
  std::erase_if(state.pending, [&](const auto& entry) { return !chunks.contains(entry.first); });

  // 5. The focus chunk.
  const std::optional<ov_world::WorldPos> at = sole_focus(focus);
  if (!at) return;
  const ChunkCoord centre = ChunkCoord::containing(at->x, at->z);

  // 6–7. The loaded chunks by coordinate, then the candidates.
  ContentMap contents;
  // Collected in full before any candidate is judged, since a chunk's neighbours may come later in
  // the query than the chunk.
  chunks.each([&](ov_ecs::Entity, const ov_world::streaming::Chunk& chunk,
                  const ov_world::chunk_data::ChunkContent& content,
                  const CliffBuilt*) { contents.emplace(chunk.coord, content.attachment); });
  std::vector<Candidate> candidates;
  chunks.each([&](ov_ecs::Entity entity, const ov_world::streaming::Chunk& chunk,
                  const ov_world::chunk_data::ChunkContent& content, const CliffBuilt* built) {
    if (applied.contains(entity)) return;
    const ChunkData& data = *content.data();
    // A chunk with a cave layer keeps its rock to the cave's own geometry.
    if (!complete(data) || data.cave) return;
    // Widened to 64 bits before subtracting, so far-apart coordinates cannot overflow. With the
    // focus at (5, 5), chunk (2, 6) is max(3, 1) = 3 away and gets level 0.
    const std::int64_t d = std::max(std::llabs(std::int64_t{centre.i} - chunk.coord.i),
                                    std::llabs(std::int64_t{centre.j} - chunk.coord.j));
    const std::uint8_t level = cliff_level(d);
    const std::uint16_t mask = neighbour_mask(contents, chunk.coord);
    if (built != nullptr && built->level == level && built->mask == mask) return;
    candidates.push_back({entity, chunk.coord, d, level, mask});
  });
  // 8–9. Nearest first; every candidate holds the loading screen, started or not.
  if (candidates.size() >= 2) {
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) { return a.d < b.d; });
  }
  pending->add(std::min<std::uint64_t>(candidates.size(), std::numeric_limits<std::uint32_t>::max()));

  // 10–11. Jobs, once the region data and the falls are in.
  if (!regions->loaded || !falls->loaded) return;
  const ov_world::regions::RegionMap* map = regions->map();
  const double half_world = map != nullptr ? map->size * 0.5 : 0.0;
  const unsigned processors = state.processors ? state.processors() : ov_platform::jobs::processors();
  // The cap keeps most of the work unqueued, so the next run can order it afresh around a focus
  // that has moved.
  const std::uint64_t most = 2ull * ov_platform::jobs::workers_for(processors);
  for (const Candidate& c : candidates) {
    if (const auto found = state.pending.find(c.entity);
        found != state.pending.end() && found->second.level == c.level && found->second.mask == c.mask) {
      continue;  // this very build is in flight
    }
    if (state.lane.in_flight() >= most) break;
    // Only the near level waits, and waiting skips just this chunk, so others still start. Farther
    // levels build with the neighbours at hand and are built again once the mask changes.
    if (c.level == kNearLevel) {
      bool waits = false;
      for (int k = 0; k < 9 && !waits; ++k) {
        const ChunkCoord n = neighbour(c.coord, k);
        waits = !contents.contains(n) && index->chunks.contains(n);  // listed, not loaded yet
      }
      if (waits) continue;
    }
    CliffJob job;
    job.falls = falls->list;
    job.half_world = half_world;
    job.level = c.level;
    for (int k = 0; k < 9; ++k) {
      const auto found = contents.find(neighbour(c.coord, k));
      if (found != contents.end() && complete(*found->second->data<ChunkData>())) job.neighbours[k] = found->second;
    }
    const std::uint64_t ticket = state.lane.spawn_on(state.start_job, std::move(job), &build_cliff_mesh);
    // Overwrites the entry of an older job at another level or mask, whose result then counts as
    // stale.
    state.pending[c.entity] = {ticket, c.level, c.mask};
  }
}

std::span<const textures::TextureFile> cliff_texture_files() {
  // Static, so the returned span stays valid for the whole run; the order fixes which loader entry
  // is the paint and which the stone maps.
  static const std::array<textures::TextureFile, 2> files{
      textures::TextureFile{std::string(ov_world::ground_files::kCliffPaintPath), 2},
      textures::TextureFile{std::string(ov_world::ground_files::kStoneMapsPath), 2}};
  return files;
}

void load_cliff_textures_with(CliffTextures& pictures, const ov_world::settle::Pending& pending,
                              std::uint8_t format_byte) {
  if (pictures.uploaded) return;
  // Byte 0 means no format is known yet; otherwise the index is one less, so 3 gives 2.
  const std::optional<std::uint8_t> index =
      format_byte == 0 ? std::nullopt : std::optional<std::uint8_t>(static_cast<std::uint8_t>(format_byte - 1));
  textures::poll_texture_set(pictures.loader, index);
  if (pictures.loader.waiting(index.has_value())) pending.add_one();
}

void load_cliff_assets(ov_ecs::ResMut<CliffState> state, ov_ecs::ResMut<CliffTextures> pictures,
                       ov_ecs::Res<ov_world::settle::Pending> pending, ov_ecs::Res<ov_world::MenusOnly> menus_only,
                       ov_ecs::ResMut<models::ModelRegistry> registry) {
  if (menus_only->value) return;
  if (!state->bush_requested) {
    // The flag lives in `CliffState`, which `install` keeps when present, so a second install does
    // not ask again.
    state->bush_requested = true;
    models::request_model(*registry, ov_assets::baked_model_path(kBushModel).path);
  }
  load_cliff_textures_with(*pictures, *pending, ov_render::texture_compression_byte());
}

void install(ov_ecs::World& world, ov_ecs::Schedule& schedule, std::string_view root) {
  // A state or ledge record an earlier step put in the world is kept, with its lane and what the renderer holds.
  if (world.get_resource<CliffState>() == nullptr) world.insert_resource(CliffState{});
  if (world.get_resource<LedgeGroups>() == nullptr) world.insert_resource(LedgeGroups{});
  // Unlike the two above, always replaced: the loader belongs to the given root, and `uploaded`
  // starts false so the pictures are handed over anew.
  world.insert_resource(CliffTextures{textures::texture_loader(root, cliff_texture_files()), false});
  schedule.add_systems(ov_ecs::chain(ov_ecs::system<forget_changed_cliffs>(), ov_ecs::system<build_cliffs>())
                           .after(&ov_world::settle::count_pending));
  schedule.add_systems(ov_ecs::system<load_cliff_assets>());
}

}  // namespace ov_app::cliffs
