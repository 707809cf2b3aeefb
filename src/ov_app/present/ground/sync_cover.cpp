/*
 * Fills one record a frame with the wind, the cover kinds to load or free, and what changed for
 * each chunk. `sync_cover` empties the kept record, writes the wind and, when the world holds a
 * `CoverState`, hands both to `update_render_data`. That settles the kinds first and then walks
 * the chunks, because packing a chunk reads the kind states. `CoverState` carries what must last
 * between frames: the kind states, the last wind, and a mark per built chunk which says what it
 * was built from. Comparing a chunk with its mark decides whether it is built, re-placed or left
 * alone.
 */
#include "ov_app/present/ground/sync_cover.hpp"

#include "ov_app/frame/frame_sync.hpp"
#include "ov_app/frame/sync_scratch.hpp"
#include "ov_app/frame/time.hpp"
#include "ov_app/present/ground/cover_kinds.hpp"
#include "ov_app/present/ground/cover_pack.hpp"
#include "ov_app/textures/loader.hpp"
#include "ov_base/fatal.hpp"
#include "ov_render/face/renderer.hpp"
#include "ov_world/cover/clearing.hpp"
#include "ov_world/cover/draw_kinds.hpp"
#include "ov_world/region_map_set.hpp"
#include "ov_world/regions.hpp"
#include "ov_world/sky.hpp"
#include "ov_world/streaming.hpp"

#include <cmath>
#include <cstring>
#include <optional>
#include <span>
#include <unordered_set>
#include <utility>
#include <vector>

namespace ov_app::cover {
namespace {

using ov_render::cover::Wind;

// A 1 × 1 opaque white sRGB picture, for a kind whose model has no colour picture.
ov_render::PictureLevels white_cover_picture() {
  ov_render::PictureLevels p;
  p.levels = {{255, 255, 255, 255}};
  p.width = 1;
  p.height = 1;
  p.srgb = 1;
  p.kind = ov_render::PictureKind::Rgba8;
  return p;
}

// White stands in both for a null picture and for one from which `picture_levels` gets nothing, so
// a kind has a picture to upload in either case.
ov_render::PictureLevels cover_picture(const textures::TexturePicture* picture) {
  std::optional<ov_render::PictureLevels> levels = picture ? textures::picture_levels(*picture) : std::nullopt;
  return levels ? std::move(*levels) : white_cover_picture();
}

// Resource of the play world: the step's record, storage kept between frames.
struct CoverHandIn {
  ov_render::cover::CoverRecord record;
};

// Whether every kind of the chunk is uploaded or failed.
bool kinds_settled(const cover::CoverState& state, const cover::CoverChunk& grown) {
  // A chunk without a kind list has nothing to wait for.
  if (grown.kinds == nullptr) return true;
  for (const std::uint16_t k : *grown.kinds) {
    // A kind beyond the table has no state yet and counts as unsettled. The comparison relies on
    // `kKindFailed` ordering above `kKindUploaded`; a failed kind must not hold its chunks back.
    if (k >= state.kind_states.size() || state.kind_states[k] < cover::kKindUploaded) return false;
  }
  return true;
}

}  // namespace

Wind cover_wind(const ov_world::wind::Gusts& g, double t, const std::array<double, 3>& origin,
                const std::array<ov_render::Vec4, 8>& treaders) {
  Wind w;
  w.dir_base = {g.direction[0], g.direction[1], g.steady, g.time};
  for (std::size_t k = 0; k < w.gusts.size(); ++k) {
    w.gusts[k] = {g.bands[k].start, g.bands[k].duration, g.bands[k].strength, 0.0f};
  }
  // The remainder is taken in double before narrowing, which keeps the float time fine-grained
  // however long the game runs: 3612.5 s becomes 12.5, and below 3600 neighbouring floats are
  // under a millisecond apart.
  w.misc = {12.0f, static_cast<float>(std::fmod(t, 3600.0)), static_cast<float>(origin[0]),
            static_cast<float>(origin[2])};
  w.treaders = treaders;
  return w;
}

// Direction, gusts and time stay those of `last`. The origin is replaced because this frame's
// chunk places are relative to the new one, and both blocks must be over the same origin.
Wind cover_wind_before(const Wind& last, const std::array<double, 3>& origin,
                       const std::array<ov_render::Vec4, 8>& treaders_before) {
  Wind w = last;
  w.misc[2] = static_cast<float>(origin[0]);
  w.misc[3] = static_cast<float>(origin[2]);
  w.treaders = treaders_before;
  return w;
}

// Dereferences `model.model`, so the caller must have checked it; `update_render_data` marks a
// kind without one as failed instead of calling this.
void upload_cover_kind(ov_render::cover::CoverRecord& record, std::uint16_t kind, const cover::KindModel& model) {
  const ov_world::cover::DrawKind& row = ov_world::cover::draw_kinds().at(kind);
  cover::KindGeometry geometry = cover::build_kind_geometry(row, *model.model);
  ov_render::cover::KindRecord& out = record.kinds.emplace_back();
  out.kind = kind;
  // Worked out from the whole geometry, so it must come before the vertices and indices are moved
  // out below.
  out.block = cover::kind_block(kind, row, *model.model, geometry);
  out.wild = cover::thinnable(kind);
  out.vertices = std::move(geometry.vertices);
  out.vertices_per_variant = geometry.vertices_per_variant;
  if (geometry.indices) out.indices = std::move(*geometry.indices);
  out.picture = cover_picture(model.picture.get());
}

void build_cover_chunk(ov_render::cover::ChunkRecord& out, const cover::CoverChunk& grown,
                       std::span<const std::uint8_t> kind_states,
                       std::span<const ov_world::cover::clearing::ClearSpot> clears, ov_world::ChunkCoord coord) {
  // Null plants become an empty span, so the change is still a `Set`, only with no instances.
  const std::span<const cover::CoverPlant> plants =
      grown.instances ? std::span<const cover::CoverPlant>(*grown.instances) : std::span<const cover::CoverPlant>();
  cover::PackedChunk packed = cover::pack_cover_chunk(plants, kind_states, clears, coord);
  out.change = ov_render::cover::ChunkChange::Set;
  out.instances = std::move(packed.instances);
  out.runs = std::move(packed.runs);
  out.lowest = packed.lowest;
  out.highest = packed.highest;
}

// Appends to the record's lists without clearing them; `sync_cover` does that beforehand.
void update_render_data(ov_render::cover::CoverRecord& record, ov_ecs::World& play_world, cover::CoverState& state,
                        const ov_world::origin::RenderOrigin& origin,
                        const ov_world::cover::clearing::CoverClears& clears) {
  // Released kinds' slots go before any load, so that a kind released and wanted again in one frame loads.
  for (const std::uint16_t k : state.released) {
    record.released.push_back(k);
    // Back at 0 the kind is below `kKindUploaded`, which lets the loop below upload it again. This
    // is also what gives a failed kind another try.
    if (k < state.kind_states.size()) state.kind_states[k] = 0;
  }
  state.released.clear();
  // The table grows to the size of `wanted` and is not shrunk, so each index of the loop below is
  // valid in both.
  if (state.kind_states.size() < state.wanted.size()) state.kind_states.resize(state.wanted.size(), 0);
  for (std::size_t k = 0; k < state.wanted.size(); ++k) {
    if (state.wanted[k] != 1 || state.kind_states[k] >= cover::kKindUploaded) continue;
    const std::string path = cover::cover_kind_path(static_cast<std::uint16_t>(k));
    const auto load = state.models.find(path);
    // No load entry yet: the state stays as it is and the kind is looked at again next frame.
    if (load == state.models.end()) continue;
    if (load->second == cover::ModelLoad::Failed) {
      state.kind_states[k] = cover::kKindFailed;
      continue;
    }
    if (load->second != cover::ModelLoad::Ready) continue;
    const auto data = state.model_data.find(path);
    // `Ready` without a model counts as failed, since chunks holding this kind would otherwise
    // wait on it.
    if (data == state.model_data.end() || !data->second.model) {
      state.kind_states[k] = cover::kKindFailed;
      continue;
    }
    upload_cover_kind(record, static_cast<std::uint16_t>(k), data->second);
    state.kind_states[k] = cover::kKindUploaded;
  }
  // This frame's chunks that hold a mark after the walk: when they are all the marks, none left and no set
  // of alive chunks is needed (a steady frame builds none, where each frame had made one of a node per chunk).
  // The pass does the same with its records of the chunks listed.
  std::size_t marked = 0;
  // Nothing in either walk reaches the world's resources: the held state is used where it lies.
  const auto walk = [&](auto&& visit) {
    sync_scratch::held_state<ov_ecs::Entity, const ov_world::streaming::Chunk&, const cover::CoverChunk&>(play_world)
        .query(play_world)
        .each(visit);
  };
  // Each chunk gets an entry even when nothing changed, because the list also tells which chunks
  // are still there. An early return leaves the entry's `change` at its default.
  walk([&](ov_ecs::Entity entity, const ov_world::streaming::Chunk& chunk, const cover::CoverChunk& grown) {
    ov_render::cover::ChunkRecord& out = record.chunks.emplace_back();
    out.key = entity.to_bits();
    // Subtracted in double and narrowed last, so small offsets survive far from the world's zero:
    // chunk 1000 with the origin at 64000.25 gives exactly -0.25.
    out.place = {static_cast<float>(static_cast<double>(chunk.coord.i) * 64.0 - origin.origin[0]),
                 static_cast<float>(-origin.origin[1]),
                 static_cast<float>(static_cast<double>(chunk.coord.j) * 64.0 - origin.origin[2])};
    const auto version = clears.chunk_versions.find(chunk.coord);
    const std::int32_t clear_version = version != clears.chunk_versions.end() ? version->second : 0;
    const auto mark = state.chunk_marks.find(entity);
    // The mark holds for the same plants and for any clearing version up to its own: one made at
    // version 3 is rebuilt at 4.
    if (mark != state.chunk_marks.end() && mark->second.serial == grown.serial &&
        mark->second.clears >= clear_version) {
      ++marked;
      // The move count is compared, not the origin itself, so whoever shifts the origin must raise
      // `moves` as well.
      if (mark->second.moves != origin.moves) {
        out.change = ov_render::cover::ChunkChange::Place;
        mark->second.moves = origin.moves;
      }
      return;
    }
    if (!kinds_settled(state, grown)) {
      // An older build keeps its mark while the new plants wait for their kinds. It has to be
      // counted, or the test after the walk would take it for a chunk that left.
      if (mark != state.chunk_marks.end()) ++marked;
      return;
    }
    build_cover_chunk(out, grown, state.kind_states, clears.spots, chunk.coord);
    // Marked even if packing took no plants, which saves packing an empty chunk again each frame.
    state.chunk_marks[entity] = {grown.serial, origin.moves, clear_version};
    ++marked;
  });
  // Set once every chunk is listed. Without a `CoverState` it stays false beside an empty list.
  record.whole = true;
  // Each counted chunk has a mark of its own, so a smaller count means marks without a chunk: with
  // three marks and one chunk gone, 2 is not 3.
  if (marked == state.chunk_marks.size()) return;
  // Some chunk left: this frame's chunks, then every mark without one goes.
  std::unordered_set<ov_ecs::Entity> alive;
  walk([&](ov_ecs::Entity entity, const ov_world::streaming::Chunk&, const cover::CoverChunk&) {
    alive.insert(entity);
  });
  std::erase_if(state.chunk_marks, [&](const auto& entry) { return !alive.contains(entry.first); });
}

// The returned record lives in the play world and is refilled by the next call.
const ov_render::cover::CoverRecord& sync_cover(ov_ecs::World& play_world,
                                               const ov_render::cover::HandOver& cover_hand) {
  const ov_world::origin::RenderOrigin origin = game::resource_render_origin(play_world);
  const double t = play_world.resource<game::Clock>().seconds;
  const auto* weather = play_world.get_resource<ov_world::sky::Weather>();
  const auto* regions = play_world.get_resource<ov_world::regions::RegionMapSet>();
  const ov_world::regions::RegionMap* map = regions != nullptr ? regions->map() : nullptr;
  const std::optional<ov_world::WorldPos> focus = sync_scratch::focus_position(play_world);
  const double fx = focus ? focus->x : origin.origin[0], fz = focus ? focus->z : origin.origin[2];
  // Without a region map the seed is 0, and without weather the storm is 0, so there is wind in
  // either case.
  const ov_world::wind::Gusts gusts = ov_world::wind::gusts_at(map != nullptr ? map->seed : 0, t, fx, fz,
                                                               weather != nullptr ? weather->storm : 0.0f);
  ov_render::cover::CoverRecord& record = play_world.init_resource<CoverHandIn>().record;
  record.released.clear();
  record.kinds.clear();
  record.chunks.clear();
  record.whole = false;
  cover::CoverState* state = play_world.get_resource_mut<cover::CoverState>();
  record.now = cover_wind(gusts, t, origin.origin, cover_hand.treaders);
  // Reads `last_wind` before it is overwritten below, and falls back on `record.now`, which must
  // therefore be written first.
  record.before = cover_wind_before(state != nullptr && state->last_wind ? *state->last_wind : record.now,
                                    origin.origin, cover_hand.treaders_before);
  if (state == nullptr) return record;
  state->last_wind = record.now;

  // Made here if the world has none, so the chunk walk can look up versions without a null check.
  const auto& clears = play_world.init_resource<ov_world::cover::clearing::CoverClears>();
  update_render_data(record, play_world, *state, origin, clears);
  return record;
}

}  // namespace ov_app::cover
