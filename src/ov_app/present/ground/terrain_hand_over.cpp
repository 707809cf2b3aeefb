#include "ov_app/present/ground/terrain_hand_over.hpp"

#include "ov_app/frame/frame_sync.hpp"
#include "ov_app/frame/sync_scratch.hpp"
#include "ov_app/present/ground/terrain.hpp"
#include "ov_base/bytes.hpp"
#include "ov_base/fatal.hpp"
#include "ov_world/streaming.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace ov_app::game {
namespace {

constexpr std::uint32_t kGrid = 65;
constexpr std::uint32_t kCells = 64;

float height_of(const ov_world::ground::GroundVertex& vertex) {
  return std::bit_cast<float>(ov_base::load_u32le(vertex.bytes.data()));
}

using ChunkQuery = ov_ecs::Query<ov_ecs::Entity, const ov_world::streaming::Chunk&, const terrain::TerrainMesh&>;

// Resource of the play world: the step's record (`hand`, whose `table` is the table as the last step's prepare
// left it), what that step left in the table, chunk by chunk in the order the query gave them, and the render
// origin at its end. While the table is the same one, its version and the origin unchanged and it holds as
// many records, a chunk whose entry of the same turn matches (key, mesh version, chunk coordinate, so also its
// place) needs nothing, and the table is not asked.
struct TerrainSeen {
  struct Entry {
    std::uint64_t key = 0;
    std::uint32_t mesh_version = 0;
    ov_world::ChunkCoord coord{};
  };
  // A chunk handed to the table this step: its mesh, and where its entry lies in `fresh`.
  struct Asked {
    const ov_world::ground::GroundMesh* mesh = nullptr;
    std::size_t entry = 0;
  };
  ov_render::terrain::HandOver hand;
  std::array<double, 3> origin{};
  std::vector<Entry> entries;
  std::vector<Entry> fresh;  // this step's, storage kept
  std::vector<Asked> asked;  // one for each of the record's places
  std::vector<std::size_t> dropped;  // indices into `fresh`, ascending
  // Left by the step's first part for its second: the chunks of this step the table holds (or will, once the
  // wanted meshes are in), the chunks walked, and whether every one matched its entry (then this step's
  // entries are the last step's first `turn`, and `fresh` is not filled).
  std::size_t kept = 0;
  std::size_t turn = 0;
  bool all_matched = false;
};

// The whole record of a chunk from its mesh, which it borrows.
ov_render::terrain::ChunkUpload upload_of(const ov_render::terrain::ChunkPlace& chunk,
                                          const ov_world::ground::GroundMesh& mesh) {
  std::optional<std::span<const std::uint16_t>> indices;
  if (mesh.indices) indices = std::span<const std::uint16_t>(*mesh.indices);
  const BlockFloor floor = block_floor(mesh.vertices, indices);

  ov_render::terrain::ChunkUpload upload;
  upload.key = chunk.key;
  upload.mesh_version = chunk.mesh_version;
  upload.place = chunk.place;
  upload.vertices = std::span(reinterpret_cast<const std::uint8_t*>(mesh.vertices.data()),
                              mesh.vertices.size() * sizeof(ov_world::ground::GroundVertex));
  if (indices) upload.indices = *indices;
  upload.height_min = floor.low;
  upload.height_max = floor.high;
  if (mesh.solids && !mesh.solids->empty()) {
    upload.height_min = std::min(upload.height_min, mesh.solids_low);
    upload.height_max = std::max(upload.height_max, mesh.solids_high);
    upload.solids = std::span(reinterpret_cast<const std::uint8_t*>(mesh.solids->data()),
                              mesh.solids->size() * sizeof(ov_world::ground::SolidVertex));
    upload.solids_count = static_cast<std::uint32_t>(mesh.solids->size());
  }
  upload.block_heights = floor.blocks;
  return upload;
}

}  // namespace

BlockFloor block_floor(std::span<const ov_world::ground::GroundVertex> vertices,
                       std::optional<std::span<const std::uint16_t>> indices) {
  if (vertices.size() != kChunkVertices) ov_base::fatal("a floor walk over {} vertices", vertices.size());
  std::array<std::uint8_t, kCells * kCells> drawn;
  drawn.fill(indices ? 0 : 1);
  if (indices) {
    for (std::size_t k = 0; k + 6 <= indices->size(); k += 6) {
      const std::uint32_t v = (*indices)[k];
      const std::uint32_t cell = v - v / kGrid;
      if (cell >= drawn.size()) ov_base::fatal("cell {} of a chunk of {} cells", cell, drawn.size());
      drawn[cell] = 1;
    }
  }
  BlockFloor out;
  out.low = std::numeric_limits<float>::infinity();
  out.high = -std::numeric_limits<float>::infinity();
  for (const ov_world::ground::GroundVertex& vertex : vertices) {
    const float h = height_of(vertex);
    if (std::isnan(h)) continue;
    out.low = std::min(out.low, h);
    out.high = std::max(out.high, h);
  }
  for (std::uint32_t br = 0; br < 8; ++br) {
    for (std::uint32_t bc = 0; bc < 8; ++bc) {
      float lowest = std::numeric_limits<float>::infinity();
      bool whole = true;
      for (std::uint32_t r = br * 8; r <= br * 8 + 8; ++r) {
        for (std::uint32_t c = bc * 8; c <= bc * 8 + 8; ++c) {
          const float h = height_of(vertices[r * kGrid + c]);
          if (!std::isnan(h)) lowest = std::min(lowest, h);
          if (r < br * 8 + 8 && c < bc * 8 + 8 && drawn[r * kCells + c] == 0) whole = false;
        }
      }
      out.blocks[br * 8 + bc] = whole ? lowest : -std::numeric_limits<float>::infinity();
    }
  }
  return out;
}

ov_render::terrain::HandOver& sync_terrain(ov_ecs::World& play_world, const ov_render::terrain::ChunkTable& table) {
  const std::array<double, 3> origin = resource_render_origin(play_world).origin;
  // Worked on where it lies (a resource keeps its address while the world holds it; nothing below takes it out).
  TerrainSeen& seen = play_world.init_resource<TerrainSeen>();
  ov_render::terrain::HandOver& hand = seen.hand;
  const bool seen_valid = hand.table.table == table.table && hand.table.version == table.version &&
                          seen.origin == origin && seen.entries.size() == table.chunks;
  hand.table = table;
  hand.places.clear();
  hand.uploads.clear();
  hand.keep = false;
  hand.alive.clear();
  seen.origin = origin;
  seen.fresh.clear();
  seen.asked.clear();
  // Records of this frame's chunks: when they are all the table holds, no chunk left and the alive keys are
  // not needed (a steady frame touches no set).
  seen.kept = 0;
  seen.turn = 0;
  // While every chunk so far matched its entry, this step's entries are the last step's first `turn`: they
  // are copied out only at the first chunk that does not match.
  seen.all_matched = seen_valid;
  const auto diverge = [&](std::size_t at) {
    if (!seen.all_matched) return;
    seen.all_matched = false;
    seen.fresh.assign(seen.entries.begin(), seen.entries.begin() + static_cast<std::ptrdiff_t>(at));
  };
  // The held state is used where it lies: the walk reaches none of the world's resources.
  sync_scratch::held_state<ov_ecs::Entity, const ov_world::streaming::Chunk&, const terrain::TerrainMesh&>(play_world)
      .query(play_world)
      .each([&](ov_ecs::Entity entity, const ov_world::streaming::Chunk& chunk, const terrain::TerrainMesh& mesh) {
        const std::uint64_t key = entity.to_bits();
        const std::size_t at = seen.turn++;
        if (seen_valid && at < seen.entries.size()) {
          const TerrainSeen::Entry& entry = seen.entries[at];
          if (entry.key == key && entry.mesh_version == mesh.version && entry.coord == chunk.coord) {
            ++seen.kept;
            if (!seen.all_matched) seen.fresh.push_back(entry);
            return;
          }
        }
        diverge(at);
        const ov_render::Vec3 place{static_cast<float>(static_cast<double>(chunk.coord.i) * 64.0 - origin[0]),
                                    static_cast<float>(0.0 - origin[1]),
                                    static_cast<float>(static_cast<double>(chunk.coord.j) * 64.0 - origin[2])};
        const bool drawable = mesh.mesh && mesh.mesh->vertices.size() == kChunkVertices;
        hand.places.push_back({.key = key, .mesh_version = mesh.version, .place = place, .drawable = drawable});
        seen.asked.push_back({drawable ? mesh.mesh.get() : nullptr, seen.fresh.size()});
        seen.fresh.push_back({key, mesh.version, chunk.coord});
      });
  return hand;
}

void sync_terrain_meshes(ov_ecs::World& play_world, ov_render::terrain::HandOver& hand) {
  TerrainSeen* found = play_world.get_resource_mut<TerrainSeen>();
  if (found == nullptr || &found->hand != &hand) ov_base::fatal("the terrain step's second part without its first");
  TerrainSeen& seen = *found;
  if (!hand.places.empty()) [[unlikely]] {
    // The chunks that matched no entry, as the table answered: it moved those it holds and says which it wants
    // whole.
    seen.dropped.clear();
    for (std::size_t k = 0; k < hand.places.size(); ++k) {
      const ov_render::terrain::ChunkPlace& chunk = hand.places[k];
      switch (chunk.held) {
        case ov_render::terrain::ChunkHeld::Kept:
          ++seen.kept;
          break;
        case ov_render::terrain::ChunkHeld::Wanted:
          hand.uploads.push_back(upload_of(chunk, *seen.asked[k].mesh));
          ++seen.kept;
          break;
        case ov_render::terrain::ChunkHeld::Dropped:
          seen.dropped.push_back(seen.asked[k].entry);
          break;
      }
    }
    hand.places.clear();
    if (!seen.dropped.empty()) {
      // Their entries go: those chunks have no record to match next step (the dropped indices ascend).
      std::size_t next = 0, out = 0;
      for (std::size_t at = 0; at < seen.fresh.size(); ++at) {
        if (next < seen.dropped.size() && seen.dropped[next] == at) {
          ++next;
          continue;
        }
        seen.fresh[out++] = seen.fresh[at];
      }
      seen.fresh.resize(out);
    }
  }
  // Once the wanted meshes are in, the table holds this frame's `kept` chunks and any left: no more than its
  // records now and one for each mesh wanted. When that is no more than `kept`, none is left.
  if (hand.table.chunks + hand.uploads.size() > seen.kept) [[unlikely]] {
    // Some chunk may have left: the keys seen this frame, of which the table keeps the records.
    sync_scratch::KeySet alive = sync_scratch::take_alive_keys(play_world);
    sync_scratch::with_held<ov_ecs::Entity, const ov_world::streaming::Chunk&, const terrain::TerrainMesh&>(
        play_world, [&](const ChunkQuery& chunks, ov_ecs::World&) {
          chunks.each([&](ov_ecs::Entity entity, const ov_world::streaming::Chunk&, const terrain::TerrainMesh&) {
            alive.insert(entity.to_bits());
          });
        });
    hand.alive.assign(alive.begin(), alive.end());
    std::sort(hand.alive.begin(), hand.alive.end());
    hand.keep = true;
    sync_scratch::put_alive_keys(play_world, std::move(alive));
  }
  if (seen.all_matched) {
    seen.entries.resize(std::min(seen.turn, seen.entries.size()));
  } else {
    std::swap(seen.entries, seen.fresh);
  }
  if (!play_world.contains_resource<
          sync_scratch::Held<ov_ecs::Entity, const ov_world::streaming::Chunk&, const terrain::TerrainMesh&>>()) {
    ov_base::fatal("Resource must exist");
  }
}

}  // namespace ov_app::game
