/*
 * Takes what the ground presenters hand over and brings the world passes' chunk records in line
 * with it: terrain, cliff faces, cover, walls and far land, with their pictures. Records are
 * matched by key and mesh version, so an unchanged chunk is at most moved and a changed one is
 * built again. For terrain, place_chunks answers which meshes are wanted, and prepare_terrain then
 * takes the uploads and drops what is no longer alive. Several hand-overs are emptied as they are
 * used, so handing one in again does nothing.
 */
#include "ov_render/face/ground.hpp"

#include "ov_base/fatal.hpp"
#include "ov_render/core/timing.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/frame/details/world.hpp"
#include "ov_render/frame/details/world/passes.hpp"
#include "ov_render/frame/details/world/stone_maps.hpp"
#include "ov_render/passes/ground/far_prepare.hpp"
#include "ov_render/passes/ground/paving.hpp"
#include "ov_render/passes/ground/walls_prepare.hpp"

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

namespace ov_render {
namespace {

// A chunk's place block (x, y, z, 0), the terrain's and the cover's alike.
void write_place(const Renderer& renderer, const ov_gpu::Buffer& buffer, const Vec3& place) {
  const std::array<float, 4> bytes{place[0], place[1], place[2], 0.0f};
  timing::write_buffer(renderer.queue, buffer, 0, std::as_bytes(std::span(bytes)));
}

// A snapshot of the pass's counters, so it has to be taken again after the records change, as
// place_chunks and prepare_terrain do last.
terrain::ChunkTable table_of(const terrain::TerrainPass& pass) {
  return {.table = pass.made, .version = pass.version, .chunks = pass.chunks.size()};
}

// Answers each listed chunk through its held field: Kept when the record has the listed mesh
// version, Dropped when there is nothing to draw, Wanted when a mesh has to be uploaded.
void place_listed(Renderer& renderer, terrain::TerrainPass& pass, std::span<terrain::ChunkPlace> chunks) {
  for (terrain::ChunkPlace& chunk : chunks) {
    const auto found = pass.chunks.find(chunk.key);
    if (found != pass.chunks.end() && found->second.mesh_version == chunk.mesh_version) {
      chunk.held = terrain::ChunkHeld::Kept;
      terrain::TerrainChunk& record = found->second;
      if (record.offset == chunk.place) continue;
      write_place(renderer, record.place, chunk.place);
      record.offset = chunk.place;
      // A move leaves terrain_revision alone, since the mesh is the same; a changed mesh raises
      // both revisions below.
      pass.terrain_place_revision += 1;
      pass.version += 1;
      continue;
    }
    pass.terrain_revision += 1;
    pass.terrain_place_revision += 1;
    if (!chunk.drawable) {
      // The version follows the records held, so it goes up only if one was really erased.
      if (pass.chunks.erase(chunk.key) > 0) pass.version += 1;
      chunk.held = terrain::ChunkHeld::Dropped;
      continue;
    }
    // An outdated record stays in the pass until its upload comes, so the chunk does not vanish in
    // between.
    chunk.held = terrain::ChunkHeld::Wanted;
  }
}

void upload_listed(Renderer& renderer, terrain::TerrainPass& pass, std::span<const terrain::ChunkUpload> chunks) {
  for (const terrain::ChunkUpload& chunk : chunks) {
    terrain::ChunkMesh mesh;
    mesh.vertices = chunk.vertices;
    mesh.indices = chunk.indices;
    mesh.offset = chunk.place;
    mesh.height_min = chunk.height_min;
    mesh.height_max = chunk.height_max;
    mesh.block_heights = chunk.block_heights;
    terrain::upload_chunk(pass, renderer.device, renderer.queue, chunk.key, mesh);
    // Relies on upload_chunk having stored a record under this key. The version set next is what
    // lets place_listed answer Kept the next time.
    terrain::TerrainChunk& record = pass.chunks.at(chunk.key);
    record.mesh_version = chunk.mesh_version;
    if (!chunk.solids.empty()) {
      record.solids = renderer.device.create_buffer({"solids chunk", chunk.solids.size(),
                                                     ov_gpu::BufferUsage::Vertex | ov_gpu::BufferUsage::CopyDst, false});
      timing::write_buffer(renderer.queue, record.solids, 0, std::as_bytes(chunk.solids));
      record.solids_count = chunk.solids_count;
    }
  }
}

// `alive` ascends: a record of a key it lacks goes.
void keep_listed(terrain::TerrainPass& pass, std::span<const std::uint64_t> alive) {
  // With 2, 5 and 7 held and 2, 5 and 9 alive, 7 goes; 9 is not held and changes nothing. An empty
  // list drops every record. The counters below go up once, however many went.
  const std::size_t removed = std::erase_if(
      pass.chunks, [&](const auto& entry) { return !std::binary_search(alive.begin(), alive.end(), entry.first); });
  if (removed > 0) {
    pass.terrain_revision += 1;
    pass.terrain_place_revision += 1;
    pass.version += 1;
  }
}

void set_ground_pictures(Renderer& renderer, const terrain::GroundPictureSet& set) {
  terrain::GroundPictures& pictures = renderer.world.passes().terrain.pictures;
  // Colour and relief are set together or not at all.
  if (set.cobble_colour && set.cobble_relief) {
    paving::set_cobble(pictures, renderer.device, renderer.queue, *set.cobble_colour, *set.cobble_relief);
  }
  if (set.snow) paving::set_snow(pictures, renderer.device, renderer.queue, *set.snow);
  if (set.layers) {
    // The span's fixed extent makes exactly 14 layers a precondition.
    paving::set_layers(pictures, renderer.device, renderer.queue,
                       std::span<const PictureLevels, 14>(set.layers->data(), set.layers->size()));
  }
}

// A face held at the listed version is only moved; any other is built anew. The list is the whole
// set, so an empty one removes every face. Keys must be unique in it, since each match counts
// towards kept.
void set_cliff_faces(Renderer& renderer, std::span<const cliffs::FaceRecord> faces) {
  cliffs::CliffsPass& pass = renderer.world.passes().cliff_faces;
  // Faces of this frame the pass holds after the walk: when they are all it holds, none left.
  std::size_t kept = 0;
  for (const cliffs::FaceRecord& face : faces) {
    const auto found = pass.chunks.find(face.key);
    if (found != pass.chunks.end() && found->second.version == face.version) {
      cliffs::move_chunk(pass, renderer.queue, face.key, face.place);
      ++kept;
      continue;
    }
    const cliffs::CliffMesh mesh{.vertices = face.vertices,
                                 .vertex_count = face.vertex_count,
                                 .box_min = face.box_min,
                                 .box_max = face.box_max,
                                 .shadow = face.shadow,
                                 .pass = face.pass};
    cliffs::set_chunk(pass, renderer.device, renderer.queue, face.key, mesh, face.place);
    // set_chunk may leave no record for a face, so only one found afterwards is stamped and
    // counted.
    if (const auto made = pass.chunks.find(face.key); made != pass.chunks.end()) {
      made->second.version = face.version;
      ++kept;
    }
  }
  // With A, B and C held and A and D listed, the pass now holds four and kept is 2, so the walk
  // below removes B and C. In the common case the counts agree and the sort is spared.
  if (pass.chunks.size() == kept) [[likely]] return;
  // Some face left: every one not listed goes.
  std::vector<std::uint64_t> listed;
  listed.reserve(faces.size());
  for (const cliffs::FaceRecord& face : faces) listed.push_back(face.key);
  std::sort(listed.begin(), listed.end());
  std::size_t removed = 0;
  for (auto it = pass.chunks.begin(); it != pass.chunks.end();) {
    if (std::binary_search(listed.begin(), listed.end(), it->first)) {
      ++it;
      continue;
    }
    // The box is cleared first, while the iterator still gives the key.
    cliffs::set_box(pass.boxes, it->first, nullptr);
    it = pass.chunks.erase(it);
    ++removed;
  }
  if (removed > 0) pass.changes += 1;
}

// Released kinds are blanked before new ones are stored, so a slot released and filled again in
// one frame ends up with the new kind.
void hand_in_cover(Renderer& renderer, const cover::CoverRecord& record) {
  cover::CoverPass& pass = renderer.world.passes().cover;
  cover::write_wind(renderer.queue, pass, record.now, record.before);
  for (const std::uint16_t k : record.released) {
    // The slot is blanked and not erased, as kinds are found by index and the later ones must keep
    // theirs.
    if (k < pass.kinds.size()) pass.kinds[k] = cover::CoverKind{};
  }
  for (const cover::KindRecord& kind : record.kinds) {
    cover::CoverKind made = cover::make_kind(pass, renderer.device, renderer.queue, kind.block, kind.wild,
                                             {kind.vertices, kind.vertices_per_variant, kind.indices}, kind.picture);
    // Kind 4 arriving when there are two slots grows the list to five, with slots 2 and 3 left
    // blank.
    if (pass.kinds.size() <= kind.kind) pass.kinds.resize(kind.kind + std::size_t{1});
    pass.kinds[kind.kind] = std::move(made);
  }
  // This frame's chunks the pass holds after the changes: when they are all it holds, none left.
  std::size_t held = 0;
  for (const cover::ChunkRecord& chunk : record.chunks) {
    switch (chunk.change) {
      case cover::ChunkChange::Place: {
        const auto found = pass.chunks.find(chunk.key);
        if (found == pass.chunks.end()) break;
        // Counted before the place is compared, so a chunk that has not moved still counts as
        // held. One the pass lacks was skipped above.
        ++held;
        if (found->second.offset == chunk.place) break;
        found->second.offset = chunk.place;
        write_place(renderer, found->second.place, chunk.place);
        pass.boxes_stale = true;
        break;
      }
      case cover::ChunkChange::Set:
        // A set without instances is a removal, and the chunk is not counted.
        if (chunk.instances.empty()) {
          cover::remove_chunk(pass, chunk.key);
        } else {
          cover::set_chunk(pass, chunk.key,
                           cover::make_chunk(pass, renderer.device, renderer.queue, chunk.place, chunk.instances,
                                             chunk.runs, chunk.lowest, chunk.highest));
          ++held;
        }
        break;
      // The chunk stays as it is, but has to be listed and counted or the sweep below would drop
      // it.
      case cover::ChunkChange::Hold:
        if (pass.chunks.contains(chunk.key)) ++held;
        break;
    }
  }
  // Only a whole record may drop chunks by leaving them out; in a partial one a missing key says
  // nothing.
  if (!record.whole || held == pass.chunks.size()) [[likely]] return;
  // Some chunk left: every record not listed goes.
  std::vector<std::uint64_t> listed;
  listed.reserve(record.chunks.size());
  for (const cover::ChunkRecord& chunk : record.chunks) listed.push_back(chunk.key);
  std::sort(listed.begin(), listed.end());
  // Gathered first, because removing records during the walk would invalidate its iterator.
  std::vector<std::uint64_t> gone;
  for (const auto& [key, chunk] : pass.chunks) {
    if (!std::binary_search(listed.begin(), listed.end(), key)) gone.push_back(key);
  }
  for (const std::uint64_t key : gone) cover::remove_chunk(pass, key);
}

}  // namespace

terrain::ChunkTable terrain_table(Renderer& renderer) { return table_of(renderer.world.passes().terrain); }

// The answers are written into the listed places themselves. With none listed the table is left as
// it was handed in.
void place_chunks(Renderer& renderer, terrain::HandOver& handed) {
  terrain::TerrainPass& pass = renderer.world.passes().terrain;
  if (handed.places.empty()) return;
  place_listed(renderer, pass, handed.places);
  handed.table = table_of(pass);
}

// Uploads go in before the sweep, so a chunk uploaded in this call must also be among the alive
// keys or it is dropped again at once.
void prepare_terrain(Renderer& renderer, terrain::HandOver& handed) {
  terrain::TerrainPass& pass = renderer.world.passes().terrain;
  if (handed.uploads.empty() && !handed.keep) return;
  upload_listed(renderer, pass, handed.uploads);
  handed.uploads.clear();
  if (handed.keep) {
    // The sweep searches the keys by halves; out of order, it would miss some and drop chunks that
    // are still alive.
    if (!std::is_sorted(handed.alive.begin(), handed.alive.end())) {
      ov_base::fatal("the terrain's {} alive keys handed out of order", handed.alive.size());
    }
    keep_listed(pass, handed.alive);
    handed.alive.clear();
    handed.keep = false;
  }
  handed.table = table_of(pass);
}

// Seeds and pictures are each optional and reset once used, so a hand-over kept across frames
// uploads them once.
void prepare_ground_pictures(Renderer& renderer, terrain::PicturesHandOver& handed) {
  terrain::GroundPictures& pictures = renderer.world.passes().terrain.pictures;
  if (handed.seeds) {
    timing::write_buffer(renderer.queue, pictures.ground, 0, std::as_bytes(std::span(*handed.seeds)));
    handed.seeds.reset();
  }
  if (handed.pictures) {
    set_ground_pictures(renderer, *handed.pictures);
    handed.pictures.reset();
  }
}

void prepare_cliffs(Renderer& renderer, cliffs::HandOver& handed) {
  world::WorldPasses& passes = renderer.world.passes();
  // The flag tells an empty list from none handed: an empty one removes all faces, while without
  // the flag they stay.
  if (handed.faces_handed) {
    set_cliff_faces(renderer, handed.faces);
    handed.faces_handed = false;
  }
  if (handed.paint) {
    world::set_cliff_paint(passes, renderer.device, renderer.queue, *handed.paint);
    handed.paint.reset();
  }
  if (handed.stone_maps) {
    renderer.stones.group = world::stone_maps(renderer.device, renderer.queue, renderer.stones.layout,
                                              renderer.stones.sampler, *handed.stone_maps);
    // Shared only after the new group is stored, as the call is given nothing but the renderer to
    // find it in.
    share_stone_maps(renderer);
    handed.stone_maps.reset();
  }
}

cover::HandOver cover_hand_over(Renderer& renderer) {
  const cover::CoverPass& pass = renderer.world.passes().cover;
  return {.treaders = pass.treaders, .treaders_before = pass.treaders_before};
}

void prepare_cover(Renderer& renderer, const cover::CoverRecord& record) { hand_in_cover(renderer, record); }

// The hand-over is const and the kit is not reset, so each call that carries one sets it again.
void prepare_kit(Renderer& renderer, const walls::KitHandOver& handed) {
  if (handed.kit) set_building_kit(renderer.kit, renderer.device, renderer.queue, *handed.kit);
}

void prepare_walls(Renderer& renderer, walls::HandOver& handed) {
  world::WorldPasses& passes = renderer.world.passes();
  walls::prepare_chunks(passes.walls, renderer.device, renderer.queue, handed);
  // The insides' pieces of the interiors shown, as the interiors presenter left them in the world record this
  // frame (its step runs before this one). Compared every frame, so passes built anew get them too.
  walls::set_shown(passes.wall_draws, renderer.world.interiors);
}

void prepare_far(Renderer& renderer, far::HandOver& handed) {
  far::prepare(renderer.world.passes().far, renderer.device, renderer.queue, handed);
}

}  // namespace ov_render
