/*
 * Keeps cliff meshes beyond the near rings built around the focus. Each run of
 * `update_middle_cliffs` takes file replies, makes a plan of single chunks and 4 × 4 blocks from
 * the rock tiles loaded so far, requests tiles the plan lacks, and starts mesh jobs while the lane
 * has room. A job carries its inputs as attachments, and its mesh is matched by ticket, so results
 * the plan has dropped are ignored. Progress lives in `MiddleCliffState`, and open work is added
 * to the settle count.
 */
#include "ov_app/present/ground/middle_cliffs.hpp"

#include "ov_base/log.hpp"
#include "ov_base/numeric.hpp"
#include "ov_platform/jobs.hpp"
#include "ov_platform/wire/writer.hpp"
#include "ov_world/cliffs.hpp"
#include "ov_world/record_codecs.hpp"
#include "ov_world/tile_index.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace ov_app::middle_cliffs {
namespace {

using ov_base::LogLevel;
using ov_world::far_rock::FarRockTile;

constexpr std::string_view kTarget = "ov_app::middle_cliffs";
constexpr std::string_view kHint = "(the far rock tiles come from the offline tools: bake the far scenery)";
constexpr std::uint64_t kMostTileReads = 4;
// The fewest points a side a tile needs before its heights can be sampled: one whole cell. A reader accepts
// smaller tiles (one point or none); they simply give no cliffs.
constexpr std::uint64_t kSampledSide = 2;

// Clamps values outside the 32-bit range to its ends, where a plain cast would be undefined.
std::int32_t to_i32(double v) { return ov_base::saturating_cast<std::int32_t>(v); }

// The rock tile's steep byte of the cell whose chunk corner is (x0, z0), the cell rounded to the nearest
// (halves away from zero); 0 outside the 16 × 16 cells.
std::uint8_t steep_cell(const FarRockTile& tile, double x0, double z0) {
  // With the tile's origin at 0, corner 64 gives (64 − 16) / 64 = 0.75 and so cell 1, and corner 0
  // gives −0.25 and so cell 0.
  const double a = ov_base::round_half_away((x0 - (static_cast<double>(tile.origin[0]) + 16.0)) / 64.0);
  const double b = ov_base::round_half_away((z0 - (static_cast<double>(tile.origin[1]) + 16.0)) / 64.0);
  // Written as a negated test so that a NaN also counts as outside. The cast to an index below
  // needs a value in range.
  if (!(a >= 0 && a <= 15 && b >= 0 && b <= 15)) return 0;
  const auto index = static_cast<std::size_t>(a + 16 * b);
  return index < tile.steep.size() ? tile.steep[index] : 0;
}

// The lowest face a far-clipped chunk keeps under the far map at a centroid: the sample's height − 100, or
// 64435 m off the map.
double clip_limit(const ov_world::far::FarTerrain& map, double cx, double cz) {
  constexpr double kOffMap = 64435.0;
  // An empty spacing would divide by zero, so such a map counts as having no ground anywhere.
  if (map.spacing == 0) return kOffMap;
  const double u = ov_base::round_half_away((cx - map.origin[0]) / map.spacing);
  const double v = ov_base::round_half_away((cz - map.origin[1]) / map.spacing);
  if (!(u >= 0 && v >= 0 && u < static_cast<double>(map.columns) && v < static_cast<double>(map.rows))) return kOffMap;
  const double index = u + static_cast<double>(map.columns) * v;
  // The height list may be shorter than columns × rows claims; a sample beyond its end counts as
  // off the map.
  if (!(index < static_cast<double>(map.heights.size()))) return kOffMap;
  return static_cast<double>(map.heights[static_cast<std::size_t>(index)]) - 100.0;
}

// One chunk's mesh from the tile, its vertices from (x0, 0, z0).
cliffs::CliffMesh chunk_mesh(const MiddleCliffJob& job, const FarRockTile& tile, double x0, double z0,
                             std::uint8_t level, bool clip) {
  // The field holds references to the tile, so it must not outlive this call.
  const ov_world::cliffs::CliffField field{
      [&tile](double x, double z) { return ov_world::far_rock::height_at(tile, x, z); },
      [&tile](double x, double z) { return ov_world::far_rock::class_at(tile, x, z); }};
  const auto [spacing, edge] = middle_settings(level);
  ov_world::cliffs::CliffPieces pieces = ov_world::cliffs::build_cliff_pieces(field, x0, z0, spacing, edge, false);
  // Clipping comes before normals and shading, so neither is worked out for triangles that are
  // dropped.
  if (clip && job.far_map) far_clip(*job.far_map->data<ov_world::far::FarTerrain>(), pieces);

  std::span<const ov_world::Fall> falls;
  if (job.falls) {
    const falls::FallList& list = *job.falls->data<falls::FallList>();
    // The fall list is passed on for shading only when a fall lies near this chunk; otherwise the
    // span stays empty.
    if (falls_near(list, x0, z0)) falls = list;
  }
  cliffs::CliffMesh mesh;
  mesh.shadow = 0;
  mesh.pass = 1;
  if (pieces.positions.empty()) return mesh;
  const std::vector<std::array<float, 3>> normals = ov_world::cliffs::cliff_normals(pieces.positions);
  cliffs::shade_cliff_vertices(field, x0, z0, pieces, normals, job.half_world, falls, mesh);
  return mesh;
}

// The chunk fingerprint of the plan keys, in query order.
std::uint64_t fingerprint(const std::vector<Coord>& chunks) {
  // Each step mixes in the sum so far, so the same chunks in another order give another value and
  // merely cause a new plan. The final flip of the lowest bit keeps a lone chunk (0, 0) apart from
  // an empty list: 1 against 0.
  std::uint64_t h = 0;
  for (const Coord& c : chunks) {
    const std::uint64_t k = (std::uint64_t{static_cast<std::uint32_t>(c.first)} << 32) |
                            std::uint64_t{static_cast<std::uint32_t>(c.second)};
    h = ((h + k) * 0x9E3779B97F4A7C15ull) ^ 1ull;
  }
  return h;
}

void add_saturated(const ov_world::settle::Pending& pending, std::uint64_t n) {
  pending.add(std::min<std::uint64_t>(n, std::numeric_limits<std::uint32_t>::max()));
}

// Notes a tile the plan lacks, once per tile, with the smallest ring that asked for it. `wanted`
// holds positions in `plan.wants`, so this may be called only until that list is sorted.
void want(MiddleCliffPlan& plan, std::unordered_map<Coord, std::size_t, CoordHash>& wanted, Coord tile,
          std::int32_t ring) {
  const auto [it, fresh] = wanted.emplace(tile, plan.wants.size());
  if (fresh) {
    plan.wants.push_back({tile.first, tile.second, ring});
  } else {
    plan.wants[it->second].ring = std::min(plan.wants[it->second].ring, ring);
  }
}

// The index and tile replies of this run.
void take_replies(MiddleCliffState& state) {
  if (!state.reader) return;
  for (ov_platform::assets::AssetReply& reply : state.reader->collect()) {
    const bool missing = !reply.result &&
                         reply.result.error().kind == ov_platform::assets::AssetError::Kind::NotFound;
    if (const auto* asked = std::get_if<IndexRequested>(&state.index); asked != nullptr && asked->number == reply.number) {
      // The index ends as ready whatever the outcome. After a failure its tile set is empty, so
      // the plan finds no chunk to build and no tile to read, and the file is not requested again.
      IndexReady ready;
      if (reply.result) {
        const std::string text(reply.result->begin(), reply.result->end());
        for (const ov_world::far_rock::TileIndex t : ov_world::far_rock::tile_index_lines(text)) {
          ready.tiles.insert({t.i, t.j});
        }
      } else if (missing) {
        ov_base::log(LogLevel::Warn, kTarget, "{}: not found; no middle-distance cliffs {}", kIndexPath, kHint);
      } else {
        ov_base::log(LogLevel::Error, kTarget, "{}: {}", kIndexPath, ov_platform::assets::to_string(reply.result.error()));
      }
      state.index = std::move(ready);
      continue;
    }
    // Replies are matched by request number, not by tile. A tile let go and requested again has a
    // new number, so the answer to its first request finds no slot.
    const auto slot = std::find_if(state.tiles.begin(), state.tiles.end(), [&](const auto& entry) {
      const auto* r = std::get_if<TileRequested>(&entry.second);
      return r != nullptr && r->number == reply.number;
    });
    if (slot == state.tiles.end()) continue;  // evicted meanwhile
    const std::string path = rock_tile_path(slot->first.first, slot->first.second);
    if (!reply.result) {
      ov_base::log(LogLevel::Error, kTarget, "{}: {}", path,
                   missing ? std::string("not found") : ov_platform::assets::to_string(reply.result.error()));
      // A failed slot stays in the map, which keeps the plan from wanting the tile again until the
      // slot is let go with its surroundings.
      slot->second = TileFailed{};
      continue;
    }
    auto tile = ov_world::far_rock::read_far_rock(*reply.result);
    if (!tile) {
      ov_base::log(LogLevel::Error, kTarget, "{}: {}", path, tile.error());
      slot->second = TileFailed{};
      continue;
    }
    slot->second = TileLoaded{ov_platform::LaneAttachment::make(std::make_shared<const FarRockTile>(std::move(*tile)))};
  }
}

cliffs::CliffMesh run_job(const MiddleCliffJob& job) { return build_middle_cliff_mesh(job); }

}  // namespace

std::size_t CoordHash::operator()(const Coord& c) const noexcept {
  // Both halves go through an unsigned 32-bit value so that a negative second coordinate does not
  // fill the upper half: (1, −1) becomes 0x00000001FFFFFFFF.
  const std::uint64_t k = (std::uint64_t{static_cast<std::uint32_t>(c.first)} << 32) |
                          std::uint64_t{static_cast<std::uint32_t>(c.second)};
  return std::hash<std::uint64_t>{}(k);
}

// Level of detail by distance in chunks, 0 the finest. Distance 11 still gives 2, 12 gives 3, and
// everything from 28 on gives 4.
std::uint8_t middle_level(std::int64_t d) {
  if (d <= 3) return 0;
  if (d <= 6) return 1;
  if (d <= 11) return 2;
  if (d <= 27) return 3;
  return 4;
}

// Spacing and edge for `build_cliff_pieces`; both grow or hold from level to level, so farther
// cliffs are cut more coarsely. Levels above 4 fall to the coarsest pair.
std::pair<double, double> middle_settings(std::uint8_t level) {
  switch (level) {
    case 0: return {12, 11};
    case 1: return {12, 13};
    case 2: return {16, 16};
    case 3: return {20, 22};
    default: return {32, 36};
  }
}

// Tile (−1, 2) is "far/rock/-1_2.bin".
std::string rock_tile_path(std::int32_t i, std::int32_t j) { return fmt::format("far/rock/{}_{}.bin", i, j); }

// Writes the fields in a fixed order that the reading side must follow. The tile, falls and far
// map travel as attachments with their number in the bytes; one that is absent is written as 0, so
// the layout does not shift.
ov_platform::LaneMessage encode_middle_cliff_job(const MiddleCliffJob& job) {
  ov_platform::LaneMessage message;
  ov_platform::wire::Writer out;
  out.write_i32(job.x);
  out.write_i32(job.z);
  out.write_u8(job.flags);
  out.write_u32(job.tile ? message.attach(job.tile) : 0);
  out.write_f64(job.half_world);
  out.write_u32(job.falls ? message.attach(job.falls) : 0);
  out.write_u32(job.far_map ? message.attach(job.far_map) : 0);
  message.bytes = out.take();
  return message;
}

// Drops the triangles that lie wholly above the limit at their centroid. Over a far-map height of
// 250 the limit is 150: a triangle whose lowest corner is at 140 stays, one at 160 goes. Kept
// triangles are moved forward in place, which works because `kept` never passes `t`.
void far_clip(const ov_world::far::FarTerrain& map, ov_world::cliffs::CliffPieces& pieces) {
  std::size_t kept = 0;
  const std::size_t triangles = pieces.positions.size() / 3;
  for (std::size_t t = 0; t < triangles; ++t) {
    const auto& a = pieces.positions[3 * t];
    const auto& b = pieces.positions[3 * t + 1];
    const auto& c = pieces.positions[3 * t + 2];
    const double cx = (a[0] + b[0] + c[0]) / 3.0, cz = (a[2] + b[2] + c[2]) / 3.0;
    const double lowest = ov_base::min_num(ov_base::min_num(a[1], b[1]), c[1]);
    if (!(lowest <= clip_limit(map, cx, cz))) continue;
    for (std::size_t k = 0; k < 3; ++k) {
      pieces.positions[3 * kept + k] = pieces.positions[3 * t + k];
      // The shades may be fewer than the positions, so each is moved only if it exists.
      if (3 * t + k < pieces.shades.size()) pieces.shades[3 * kept + k] = pieces.shades[3 * t + k];
    }
    ++kept;
  }
  pieces.positions.resize(3 * kept);
  if (pieces.shades.size() > 3 * kept) pieces.shades.resize(3 * kept);
}

// True when a fall lies within 90 m of the chunk's 64 m square, edges excluded: for a corner at 0,
// strictly between −90 and 154 on both axes.
bool falls_near(std::span<const ov_world::Fall> falls, double x0, double z0) {
  return std::any_of(falls.begin(), falls.end(), [&](const ov_world::Fall& f) {
    return x0 - 90 < f.x && f.x < x0 + 64 + 90 && z0 - 90 < f.z && f.z < z0 + 64 + 90;
  });
}

// Builds one chunk, or the sixteen chunks of a block merged into one mesh. It reads nothing but
// the job, so it can run away from the main state. A missing or undersized tile gives an empty
// mesh rather than an error.
cliffs::CliffMesh build_middle_cliff_mesh(const MiddleCliffJob& job) {
  const bool block = (job.flags & kBlock) != 0;
  const bool clip = (job.flags & kFarClip) != 0;
  // The level bits could hold more than the five levels in use, so they are capped at 4.
  const std::uint8_t level = std::min<std::uint8_t>(job.flags & kLevelBits, 4);
  const std::int32_t n = block ? 4 : 1;
  cliffs::CliffMesh out;
  out.shadow = 0;
  out.pass = 1;
  if (!job.tile) return out;
  const FarRockTile& tile = *job.tile->data<FarRockTile>();
  if (tile.side < kSampledSide || tile.heights.size() < tile.side * tile.side ||
      tile.kinds.size() < tile.side * tile.side) {
    return out;  // the samplers need a whole grid
  }
  const double bx0 = 64.0 * job.x, bz0 = 64.0 * job.z;
  for (std::int32_t b = 0; b < n; ++b) {
    for (std::int32_t a = 0; a < n; ++a) {
      const double x0 = 64.0 * (static_cast<double>(job.x) + a), z0 = 64.0 * (static_cast<double>(job.z) + b);
      // A block is planned when any one of its chunks is steep, so the flat ones are skipped here.
      // A single chunk was already checked by the plan.
      if (block && steep_cell(tile, x0, z0) == 0) continue;
      cliffs::CliffMesh mesh = chunk_mesh(job, tile, x0, z0, level, clip);
      if (!block) return mesh;
      // Each chunk's vertices start from its own corner; the shift of 0, 64, 128 or 192 m makes
      // them relative to the block's corner.
      const float dx = static_cast<float>(x0 - bx0), dz = static_cast<float>(z0 - bz0);
      for (cliffs::CliffVertex v : mesh.vertices) {
        v.pos[0] += dx;
        v.pos[2] += dz;
        out.vertices.push_back(v);
      }
      // Bounds that are not finite are left out, so they cannot spoil the block's box.
      if (std::isfinite(mesh.min[0])) {
        const std::array<float, 3> lo{mesh.min[0] + dx, mesh.min[1], mesh.min[2] + dz};
        const std::array<float, 3> hi{mesh.max[0] + dx, mesh.max[1], mesh.max[2] + dz};
        for (std::size_t k = 0; k < 3; ++k) {
          out.min[k] = std::min(out.min[k], lo[k]);
          out.max[k] = std::max(out.max[k], hi[k]);
        }
      }
    }
  }
  return out;
}

// A tile is 1024 m, or 16 chunks, a side. Rounding down keeps negative chunks in the right tile:
// with the origin at 0, chunks 0 to 15 give tile 0, 16 gives 1 and −1 gives −1.
Coord tile_of_chunk(std::int32_t x, std::int32_t z, std::array<std::int32_t, 2> tile_origin) {
  return {to_i32(std::floor((64.0 * x - tile_origin[0]) / 1024.0)),
          to_i32(std::floor((64.0 * z - tile_origin[1]) / 1024.0))};
}

// Scans the square of chunks within reach of the focus and decides for each whether it is built
// alone, as part of a block, or not yet because its tile is still to be read. It changes nothing
// but the plan it returns, so equal inputs give an equal plan.
MiddleCliffPlan make_plan(const PlanInputs& in) {
  MiddleCliffPlan plan;
  const std::int64_t r = in.reach;
  // A negative reach gives an empty plan, and with no needed tiles the caller then lets go of
  // every tile it holds.
  if (r < 0) return plan;
  const std::int64_t fx = in.focus.first, fz = in.focus.second;
  const auto slot_of = [&](Coord tile) -> const TileSlot* {
    if (in.slots == nullptr) return nullptr;
    const auto found = in.slots->find(tile);
    return found == in.slots->end() ? nullptr : &found->second;
  };
  const auto loaded = [](const TileSlot* s) -> const FarRockTile* {
    const auto* l = s != nullptr ? std::get_if<TileLoaded>(s) : nullptr;
    return l != nullptr ? l->tile->data<FarRockTile>().get() : nullptr;
  };
  std::unordered_map<Coord, std::size_t, CoordHash> wanted;
  std::unordered_set<Coord, CoordHash> blocks;
  // The scan counts in 64 bits, so a focus near the end of the 32-bit range cannot overflow the
  // loop.
  for (std::int64_t z64 = fz - r; z64 <= fz + r; ++z64) {
    for (std::int64_t x64 = fx - r; x64 <= fx + r; ++x64) {
      const auto x = static_cast<std::int32_t>(std::clamp<std::int64_t>(x64, INT32_MIN, INT32_MAX));
      const auto z = static_cast<std::int32_t>(std::clamp<std::int64_t>(z64, INT32_MIN, INT32_MAX));
      const auto d = static_cast<std::int32_t>(std::max(std::llabs(x64 - fx), std::llabs(z64 - fz)));
      const Coord tile = tile_of_chunk(x, z, in.tile_origin);
      // Noted before the checks below, so tiles under the near rings stay held and need no new
      // read when the focus moves.
      plan.needed_tiles.insert(tile);
      if (d <= in.near_rings) continue;
      if (in.index == nullptr || !in.index->contains(tile)) continue;
      // Clearing the two low bits rounds down to a multiple of 4, also below zero: 6 gives 4 and
      // −1 gives −4.
      const std::int64_t bx = x64 & ~std::int64_t{3}, bz = z64 & ~std::int64_t{3};
      const auto gap = [](std::int64_t lo, std::int64_t f) {
        if (lo > f) return lo - f;
        if (f > lo + 3) return f - (lo + 3);
        return std::int64_t{0};
      };
      // Distance from the focus to the block's nearest chunk, 0 when the focus is within its span.
      // For focus 0, a block from 16 to 19 is 16 away and one from −20 to −17 is 17 away.
      const std::int64_t block_d = std::max(gap(bx, fx), gap(bz, fz));
      const auto bxi = static_cast<std::int32_t>(bx), bzi = static_cast<std::int32_t>(bz);
      const TileSlot* slot = slot_of(tile);
      // A block is used from 16 chunks on, and only if both its end corners lie in one tile, since
      // a job carries a single tile. The test comes out the same for all sixteen chunks, so none
      // is planned both alone and in a block.
      if (block_d >= 16 && tile_of_chunk(bxi + 3, bzi + 3, in.tile_origin) == tile &&
          tile_of_chunk(bxi, bzi, in.tile_origin) == tile) {
        // The first chunk scanned settles the block for all the others. Its distance becomes the
        // block's ring for sorting, while the level and clipping go by `block_d`.
        if (!blocks.insert({bxi, bzi}).second) continue;
        if (slot != nullptr && std::holds_alternative<TileFailed>(*slot)) continue;
        const FarRockTile* rock = loaded(slot);
        if (rock == nullptr) {
          want(plan, wanted, tile, d);
          continue;
        }
        bool steep = false;
        for (std::int32_t b = 0; b < 4 && !steep; ++b) {
          for (std::int32_t a = 0; a < 4 && !steep; ++a) steep = rock->steep_at(bxi + a, bzi + b) != 0;
        }
        if (!steep) continue;
        const auto level = middle_level(block_d);
        plan.chunks.push_back({bxi, bzi, d, static_cast<std::uint8_t>(kBlock | level | (block_d >= 21 ? kFarClip : 0))});
        continue;
      }
      if (slot != nullptr && std::holds_alternative<TileFailed>(*slot)) continue;
      const FarRockTile* rock = loaded(slot);
      if (rock == nullptr) {
        want(plan, wanted, tile, d);
        continue;
      }
      if (in.streamed != nullptr && in.streamed->contains({x, z})) continue;
      // A chunk built alone needs the steep byte to be exactly 1.
      if (rock->steep_at(x, z) != 1) continue;
      plan.chunks.push_back({x, z, d, static_cast<std::uint8_t>(middle_level(d) | (d >= 21 ? kFarClip : 0))});
    }
  }
  // Nearest first, as reads and jobs are started in this order. The stable sort keeps scan order
  // within a ring, so the outcome is repeatable.
  std::stable_sort(plan.chunks.begin(), plan.chunks.end(),
                   [](const PlannedChunk& a, const PlannedChunk& b) { return a.ring < b.ring; });
  std::stable_sort(plan.wants.begin(), plan.wants.end(), [](const TileWant& a, const TileWant& b) { return a.ring < b.ring; });
  for (const PlannedChunk& p : plan.chunks) plan.flags_by_chunk[{p.x, p.z}] = p.flags;
  return plan;
}

// One run of the presenter. The steps depend on their order: replies come in before the plan is
// checked, the plan is settled before tiles are let go or read, and finished meshes are stored
// before jobs are started, so that a chunk just built is not built again.
void update_middle_cliffs(ov_ecs::ResMut<MiddleCliffState> state_param, ov_ecs::Res<ov_world::settle::Pending> pending,
                          ov_ecs::Res<ov_world::far::FarMap> far, ov_ecs::Res<ov_world::regions::RegionMapSet> regions,
                          ov_ecs::Res<falls::Falls> falls, FocusQuery focus,
                          ov_ecs::Query<const ov_world::streaming::Chunk&> chunks,
                          ov_ecs::Res<ov_world::streaming::StreamConfig> stream,
                          ov_ecs::Res<ov_world::MenusOnly> menus_only, ov_ecs::Res<quality::QualityKnobs> knobs) {
  MiddleCliffState& state = *state_param;
  // 1–3. Replies.
  take_replies(state);
  // 4. The index first.
  if (std::holds_alternative<IndexUnrequested>(state.index)) {
    // In the menus, or without a reader, the index stays unrequested and nothing is added to the
    // pending count; a later run tries again.
    if (menus_only->value || !state.reader) return;
    state.index = IndexRequested{state.reader->request(kIndexPath)};
    pending->add_one();
    return;
  }
  if (std::holds_alternative<IndexRequested>(state.index)) {
    pending->add_one();
    return;
  }
  // 5. A coarse map and a focus.
  using Loaded = ov_world::far::TileState::Loaded;
  const auto* coarse = std::get_if<Loaded>(&far->coarse.state);
  const std::optional<ov_world::WorldPos> at = sole_focus(focus);
  if (coarse == nullptr || !coarse->value || !at) return;
  // The map is wrapped once and the attachment shared by all jobs, until another map takes its
  // place.
  if (state.wrapped_map != coarse->value) {
    state.wrapped_map = coarse->value;
    state.far_map = ov_world::record_codecs::far_tile_attachment(coarse->value);
  }

  // 6–7. The plan's inputs, and the plan made again when one changed.
  std::vector<Coord>& streamed_list = state.streamed;
  streamed_list.clear();
  chunks.each([&](const ov_world::streaming::Chunk& c) { streamed_list.push_back({c.coord.i, c.coord.j}); });
  PlanKeys keys;
  keys.focus = {to_i32(std::floor(at->x / 64.0)), to_i32(std::floor(at->z / 64.0))};
  // A knob of 1.5 gives a reach of 30 chunks.
  keys.reach = to_i32(ov_base::round_half_away(static_cast<double>(knobs->cliff_reach) * 20.0));
  keys.near_rings = ov_base::saturating_cast<std::int32_t>(static_cast<double>(stream->rings));
  keys.chunks = fingerprint(streamed_list);
  // The number of slots and how many are no longer being read stand in for the slots themselves:
  // an answered request raises `resolved` and calls for a new plan. Both are counted before this
  // run lets go of or requests tiles, so those changes show in the next run's keys.
  keys.slots = state.tiles.size();
  for (const auto& [tile, slot] : state.tiles) keys.resolved += std::holds_alternative<TileRequested>(slot) ? 0 : 1;
  bool changed = false;
  if (!state.plan || !state.keys || *state.keys != keys) {
    const std::unordered_set<Coord, CoordHash> streamed(streamed_list.begin(), streamed_list.end());
    PlanInputs in;
    in.focus = keys.focus;
    in.reach = keys.reach;
    in.near_rings = keys.near_rings;
    in.tile_origin = coarse->value->fine_origin;
    in.streamed = &streamed;
    in.index = &std::get<IndexReady>(state.index).tiles;
    in.slots = &state.tiles;
    state.plan = make_plan(in);
    state.keys = keys;
    changed = true;
  }
  const MiddleCliffPlan& plan = *state.plan;

  // 8. Tiles no longer under the scan are let go.
  std::erase_if(state.tiles, [&](const auto& entry) { return !plan.needed_tiles.contains(entry.first); });
  // 9–10. Tile reads, nearest first, at most four in flight.
  std::uint64_t reading = 0;
  // Counted after the clean-up above, so a request whose slot was let go no longer takes one of
  // the four places.
  for (const auto& [tile, slot] : state.tiles) reading += std::holds_alternative<TileRequested>(slot) ? 1 : 0;
  for (const TileWant& w : plan.wants) {
    if (reading >= kMostTileReads || !state.reader) break;
    // A tile already being read is still among the wants until its reply arrives.
    if (state.tiles.contains({w.i, w.j})) continue;
    state.tiles[{w.i, w.j}] = TileRequested{state.reader->request(rock_tile_path(w.i, w.j))};
    ++reading;
  }
  // Counts all missing tiles, also those not yet requested, so that the limit on reads does not
  // hide open work.
  add_saturated(*pending, plan.wants.size());

  // 11. A new plan drops what it no longer holds.
  if (changed) {
    // Compared by chunk and not by flags: a mesh of the old level stays in place until its
    // successor is ready, rather than leaving a gap.
    std::erase_if(state.built, [&](const auto& entry) { return !plan.flags_by_chunk.contains(entry.first); });
    std::erase_if(state.in_flight, [&](const auto& entry) { return !plan.flags_by_chunk.contains(entry.first); });
  }
  // 12. Finished meshes; a job no longer in flight is stale.
  for (auto& [ticket, mesh] : state.lane.collect(&run_job)) {
    const auto found = std::find_if(state.in_flight.begin(), state.in_flight.end(),
                                    [&](const auto& entry) { return entry.second.job == ticket; });
    if (found == state.in_flight.end()) continue;
    const Coord chunk = found->first;
    // The flags are those the job was started with. If the plan has moved on meanwhile, the mesh
    // is stored but still counts as unbuilt in the next step.
    const std::uint8_t flags = found->second.flags;
    state.in_flight.erase(found);
    state.serial += 1;
    state.built[chunk] = {std::make_shared<const cliffs::CliffMesh>(std::move(mesh)), state.serial, flags};
    changed = true;
  }

  // 13. Jobs, nearest first.
  const unsigned processors = state.processors ? state.processors() : ov_platform::jobs::processors();
  const std::uint64_t most = 2ull * ov_platform::jobs::workers_for(processors);
  // Without a change the chunks are gone through only while some are unbuilt and the lane has
  // room. This is also how jobs begin once the regions and falls have loaded, as that alone does
  // not change the plan.
  if (changed || (state.lane.in_flight() < most && state.unbuilt != 0)) {
    const bool allowed = regions->loaded && falls->loaded;
    bool starting = allowed;
    const ov_world::regions::RegionMap* map = regions->map();
    const double half_world = map != nullptr ? map->size * 0.5 : 0.0;
    std::uint64_t unbuilt = 0;
    for (const PlannedChunk& p : plan.chunks) {
      const Coord chunk{p.x, p.z};
      if (const auto b = state.built.find(chunk); b != state.built.end() && b->second.flags == p.flags) continue;
      // Counting goes on after starting has stopped, so `unbuilt` covers the whole plan and not
      // just the jobs that found room.
      ++unbuilt;
      if (!starting) continue;
      if (const auto f = state.in_flight.find(chunk); f != state.in_flight.end() && f->second.flags == p.flags) continue;
      if (state.lane.in_flight() >= most) {
        starting = false;
        continue;
      }
      const auto slot = state.tiles.find(tile_of_chunk(p.x, p.z, coarse->value->fine_origin));
      const auto* tile = slot != state.tiles.end() ? std::get_if<TileLoaded>(&slot->second) : nullptr;
      if (tile == nullptr) {
        starting = false;
        continue;
      }
      MiddleCliffJob job;
      job.tile = tile->tile;
      job.falls = falls->list;
      job.far_map = state.far_map;
      job.x = p.x;
      job.z = p.z;
      job.flags = p.flags;
      job.half_world = half_world;
      const std::uint64_t ticket = state.lane.spawn_on(state.start_job, std::move(job), &run_job);
      // Replaces the entry of an older job for the same chunk, whose ticket then finds no match
      // when its mesh arrives.
      state.in_flight[chunk] = {ticket, p.flags};
    }
    state.unbuilt = unbuilt;
  }
  // 14.
  add_saturated(*pending, state.unbuilt);
}

// Adds the state with its reader, and the system after the streaming's count. With no reader the
// system requests nothing and builds nothing.
void install(ov_ecs::World& world, ov_ecs::Schedule& schedule, std::optional<ov_platform::assets::Assets> reader) {
  MiddleCliffState state;
  state.reader = std::move(reader);
  world.insert_resource(std::move(state));
  schedule.add_systems(ov_ecs::system<update_middle_cliffs>().after(&ov_world::settle::count_pending));
}

}  // namespace ov_app::middle_cliffs
