/*
 * Turns one baked file of far building tiles into wall meshes for the tiles around the focus. The
 * loading system walks a state from Unrequested through Requested and Decoding to Loaded or
 * Failed. Once Loaded, the building system chooses the wanted tiles by distance and runs mesh jobs
 * whose results land in `ready`. A third system counts the chunks that have walls of their own, so
 * that the draw ranges can leave those chunks out of a tile's mesh. The encode and decode pairs
 * carry the jobs and answers of both lanes as bytes.
 */
#include "ov_app/present/far/buildings.hpp"

#include "ov_base/log.hpp"
#include "ov_base/try.hpp"
#include "ov_platform/wire/reader.hpp"
#include "ov_platform/wire/writer.hpp"
#include "ov_render/face/ground.hpp"
#include "ov_world/record_codecs.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace ov_app::far_buildings {
namespace {

using ov_base::LogLevel;
using ov_world::far_buildings::FarBuildingTile;

constexpr std::string_view kTarget = "ov_app::far_buildings";
constexpr std::string_view kHint = "(the far buildings come from the offline tools: bake the far scenery)";
constexpr double kKeepMemo = 64.0;  // metres the focus may move before the wanted set is chosen again

// The decoders below end with this check, so bytes beyond the expected layout count as an error.
std::expected<void, std::string> at_end(const ov_platform::wire::Reader& in) {
  if (!in.at_end()) return std::unexpected(fmt::format("{} bytes left over", in.remaining()));
  return {};
}

DecodeAnswer run_decode(const std::vector<std::uint8_t>& file) { return ov_world::far_buildings::read_far_buildings(file); }

walls::WallMeshes run_tile(const TileObject& tile) { return build_far_building_tile(*tile->data<FarBuildingTile>()); }

void warn(std::string_view error) {
  ov_base::log(LogLevel::Warn, kTarget, "{}: {}; no far buildings {}", kFarBuildingsPath, error, kHint);
}

// The horizontal distance from (x, z) to the tile's square, 0 inside it.
double square_distance(const TileKey& key, double x, double z) {
  const double x0 = kTile * key.first, z0 = kTile * key.second;
  // At most one of the two differences is positive, so the maximum with 0 is the gap along this
  // axis. Off a corner both gaps count and hypot gives the slanted distance.
  const double dx = std::max({x - (x0 + kTile), x0 - x, 0.0});
  const double dz = std::max({z - (z0 + kTile), z0 - z, 0.0});
  return std::hypot(dx, dz);
}

// Half-open square of 448 m a side; choosing with the focus inside it leaves the wanted set empty.
bool in_quiet_square(double x, double z) { return x >= 19136 && x < 19584 && z >= 19136 && z < 19584; }

// Moves finished meshes to `ready`, matching them by ticket rather than by tile. A tile dropped
// from `in_flight` and started again has a new ticket, so the result of its old job finds no entry
// and is thrown away.
void take_meshes(FarBuildings& far) {
  for (auto& [ticket, mesh] : far.tile_lane.collect(&run_tile)) {
    const auto entry = std::ranges::find_if(far.in_flight, [&](const auto& e) { return e.second == ticket; });
    if (entry == far.in_flight.end()) continue;
    const TileKey key = entry->first;
    far.in_flight.erase(entry);
    if (!far.wanted.contains(key)) continue;
    far.ready.push_back({key.first, key.second, std::make_shared<const walls::WallMeshes>(std::move(mesh))});
  }
}

// Chooses the wanted set again unless the memo still holds; true when it was chosen again.
bool choose_wanted(FarBuildings& far, const ov_world::far::FarConfig& config, const ov_world::WorldPos& pos) {
  const double load = config.fine_load_distance, keep = config.fine_drop_distance;
  if (far.memo && std::hypot(pos.x - far.memo->x, pos.z - far.memo->z) <= kKeepMemo && far.memo->load_radius == load) {
    return false;
  }
  far.memo = FocusMemo{pos.x, pos.y, pos.z, load};
  std::set<TileKey> wanted;
  if (!in_quiet_square(pos.x, pos.z)) {
    for (const auto& [key, tile] : far.tiles) {
      const double d = square_distance(key, pos.x, pos.z);
      // A tile enters below the load distance but leaves only at the drop distance, so a focus
      // moving around the edge does not build it over and over. With load 1000 and drop 1200, a
      // tile at 1100 m stays if it was wanted and is not added if it was not. `far.wanted` must
      // still hold the old set here, hence the local one.
      if (d < load || (far.wanted.contains(key) && d < keep)) wanted.insert(key);
    }
  }
  far.wanted = std::move(wanted);
  // Forgetting the entry does not stop the job; its mesh is dropped when it is collected.
  std::erase_if(far.in_flight, [&](const auto& e) { return !far.wanted.contains(e.first); });
  std::erase_if(far.ready, [&](const ReadyMesh& r) { return !far.wanted.contains({r.i, r.j}); });
  std::vector<std::pair<double, TileKey>> work;
  for (const TileKey& key : far.wanted) {
    if (!far.shown.contains(key) && !far.in_flight.contains(key)) work.emplace_back(square_distance(key, pos.x, pos.z), key);
  }
  // The farthest first, so that the nearest is taken from the end; equal distances: larger i, then larger j first.
  std::ranges::sort(work, [](const auto& a, const auto& b) { return a > b; });
  far.work.clear();
  for (const auto& [d, key] : work) far.work.push_back(key);
  return true;
}

// Starts jobs from the end of `work`, nearest tile first, while the lane reports at most one in
// flight.
void start_jobs(FarBuildings& far) {
  while (far.tile_lane.in_flight() <= 1 && !far.work.empty()) {
    const TileKey key = far.work.back();
    far.work.pop_back();
    // The work list may date from an earlier run, so a tile can have been shown or meshed since it
    // was listed.
    if (far.shown.contains(key)) continue;
    if (std::ranges::any_of(far.ready, [&](const ReadyMesh& r) { return r.i == key.first && r.j == key.second; })) continue;
    const auto tile = far.tiles.find(key);
    if (tile == far.tiles.end()) continue;
    far.in_flight[key] = far.tile_lane.spawn_on(far.start_job, tile->second, &run_tile);
  }
}

// One chunk entity's state: walled or not, at `coord`.
void record(FarBuildings& far, ov_ecs::Entity entity, ov_world::ChunkCoord coord, bool walled) {
  // Several entities may hold the same coordinate, so the chunk stays walled until its count
  // reaches 0, and only then does its tile need new draw ranges. With a count of 2, losing one
  // entity changes nothing on screen.
  const auto release = [&](ov_world::ChunkCoord old) {
    const auto held = far.walled.find(old);
    if (held != far.walled.end() && --held->second == 0) {
      far.walled.erase(held);
      far.refresh.insert(tile_of(old));
    }
  };
  const auto at = far.walls_map.find(entity);
  if (!walled) {
    if (at == far.walls_map.end()) return;
    // Copied before the erase, which invalidates `at`.
    const ov_world::ChunkCoord old = at->second;
    far.walls_map.erase(at);
    release(old);
    return;
  }
  if (at != far.walls_map.end()) {
    // A repeated report for the same place must not raise the count a second time.
    if (at->second == coord) return;
    const ov_world::ChunkCoord old = at->second;
    at->second = coord;
    release(old);
  } else {
    far.walls_map.emplace(entity, coord);
  }
  far.walled[coord] += 1;
  far.refresh.insert(tile_of(coord));
}

bool walled_chunk(const ov_world::chunk_data::ChunkContent& content, bool has_walls) {
  if (!has_walls) return false;
  const auto data = content.data();
  return data != nullptr && walls::has_buildings(*data);
}

}  // namespace

// The sRGB transfer function for a channel from 0 to 1: a straight line near black, a power curve
// above it. For example, 0.5 becomes about 0.214.
float srgb_to_linear(float c) {
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// Appends the chunks' vertices in file order. draw_ranges derives its vertex offsets from the same
// order and the same count formula, so the two must change together.
walls::WallMeshes build_far_building_tile(const ov_world::far_buildings::FarBuildingTile& tile) {
  walls::WallMeshes out;
  out.flag = 1;
  std::size_t total = 0;
  for (const auto& chunk : tile.chunks) total += chunk.coords.size() / 9 * 3;
  out.chunk_walls.reserve(total);
  std::vector<ov_render::Vec3> positions;
  std::vector<float> colours;
  for (const auto& chunk : tile.chunks) {
    // Nine values make a triangle of three vertices, and the integer division drops an incomplete
    // one: 20 values give 2 triangles, so 6 vertices.
    const std::size_t count = chunk.coords.size() / 9 * 3;
    positions.clear();
    colours.clear();
    for (std::size_t k = 0; k < count; ++k) {
      // Coordinates are in steps of 1/256 m. For x and z, 16384 stands for 0, so 16640 is 1 m and
      // 0 is -64 m. The height adds the chunk's base, in the same steps, in double before
      // narrowing.
      const std::uint16_t* u = chunk.coords.data() + 3 * k;
      positions.push_back({(static_cast<float>(u[0]) - 16384.0f) / 256.0f,
                           static_cast<float>((static_cast<double>(u[1]) + chunk.base) / 256.0),
                           (static_cast<float>(u[2]) - 16384.0f) / 256.0f});
    }
    for (std::size_t k = 0; k < chunk.colours.size() && k < 3 * count; ++k) {
      colours.push_back(srgb_to_linear(static_cast<float>(chunk.colours[k]) / 255.0f));
    }
    const std::size_t first = out.chunk_walls.size();
    ov_render::walls::face_normals(positions, count, colours, colours.size(), out.chunk_walls);
    // The chunk's place in its tile, in whole chunks of 64 m; worked in 64 bits, as a chunk filed under a far
    // tile lies within it.
    const auto dx = static_cast<float>(64 * (std::int64_t{chunk.i} - 16 * std::int64_t{tile.x}));
    const auto dz = static_cast<float>(64 * (std::int64_t{chunk.j} - 16 * std::int64_t{tile.z}));
    // Positions were local to the chunk until now. Chunk i = 35 in tile x = 2 moves by 64 * (35 -
    // 32) = 192 m. Starting at `first` keeps the earlier chunks from being moved again.
    for (std::size_t k = first; k < out.chunk_walls.size(); ++k) {
      out.chunk_walls[k].position[0] += dx;
      out.chunk_walls[k].position[2] += dz;
    }
  }
  return out;
}

// Packs 0xF8 into the top byte, j into bits 16 to 31 and i into bits 0 to 15. Flipping bit 15
// makes negative indices sort before positive ones: -1 becomes 0x7FFF and 0 becomes 0x8000. Keys
// are unique only for indices from -32768 to 32767, as higher bits are cut off.
std::uint64_t far_building_key(std::int32_t i, std::int32_t j) {
  const std::uint64_t fi = (static_cast<std::uint32_t>(i) ^ 0x8000u) & 0xFFFFu;
  const std::uint64_t fj = (static_cast<std::uint32_t>(j) ^ 0x8000u) & 0xFFFFu;
  return (std::uint64_t{0xF8} << 56) | (fj << 16) | fi;
}


// Chunk -1 belongs to tile -1, where -1 / 16 would give 0.
TileKey tile_of(ov_world::ChunkCoord chunk) {
  // Arithmetic shifts: division by 16 rounding down.
  return {chunk.i >> 4, chunk.j >> 4};
}

ov_platform::LaneMessage encode_decode_job(const std::vector<std::uint8_t>& file) {
  ov_platform::wire::Writer out;
  out.write_bytes(file);
  return {out.take(), {}};
}

std::expected<std::vector<std::uint8_t>, std::string> decode_decode_job(std::span<const std::uint8_t> bytes) {
  ov_platform::wire::Reader in(bytes);
  OV_TRY(const std::uint64_t n, in.read_len());
  OV_TRY(std::vector<std::uint8_t> file, in.read_bytes(n));
  OV_CHECK(at_end(in));
  return file;
}

// A leading 0 announces the tiles, a 1 the error text of a failed decode.
std::vector<std::uint8_t> encode_decode_answer(const DecodeAnswer& answer) {
  ov_platform::wire::Writer out;
  out.write_u8(answer ? 0 : 1);
  if (!answer) {
    out.write_string(answer.error());
    return out.take();
  }
  out.write_len(answer->size());
  for (const FarBuildingTile& tile : *answer) ov_world::record_codecs::write_far_building_group(tile, out);
  return out.take();
}

// Two levels of failure: the outer error means that these bytes could not be read, the inner one
// that the job itself reported an error.
std::expected<DecodeAnswer, std::string> decode_decode_answer(std::span<const std::uint8_t> bytes) {
  ov_platform::wire::Reader in(bytes);
  OV_TRY(const std::uint8_t tag, in.read_u8());
  if (tag != 0) {
    OV_TRY(std::string error, in.read_string());
    OV_CHECK(at_end(in));
    return DecodeAnswer(std::unexpected(std::move(error)));
  }
  OV_TRY(const std::uint64_t count, in.read_len());
  ov_world::far_buildings::FarBuildings tiles;
  for (std::uint64_t k = 0; k < count; ++k) {
    OV_TRY(FarBuildingTile tile, ov_world::record_codecs::read_far_building_group(in));
    tiles.push_back(std::move(tile));
  }
  OV_CHECK(at_end(in));
  return DecodeAnswer(std::move(tiles));
}

// The bytes hold only the attachment's id; the tile travels beside them as an attachment instead
// of being written out.
ov_platform::LaneMessage encode_tile_job(const TileObject& tile) {
  ov_platform::LaneMessage message;
  ov_platform::wire::Writer out;
  out.write_u32(message.attach(tile));
  message.bytes = out.take();
  return message;
}

std::expected<std::uint32_t, std::string> decode_tile_job(std::span<const std::uint8_t> bytes) {
  ov_platform::wire::Reader in(bytes);
  OV_TRY(const std::uint32_t id, in.read_u32());
  OV_CHECK(at_end(in));
  return id;
}

// The layout has no field tags, so decode_tile_mesh must read the fields in exactly this order.
std::vector<std::uint8_t> encode_tile_mesh(const walls::WallMeshes& mesh) {
  ov_platform::wire::Writer out;
  out.write_counted_records(std::span(mesh.walls));
  out.write_counted_records(std::span(mesh.chunk_walls));
  out.write_u8(mesh.flag);
  out.write_counted_records(std::span(mesh.surface21_walls));
  out.write_counted_records(std::span(mesh.parts));
  out.write_counted_records(std::span(mesh.part_ranges));
  return out.take();
}

std::expected<walls::WallMeshes, std::string> decode_tile_mesh(std::span<const std::uint8_t> bytes) {
  ov_platform::wire::Reader in(bytes);
  walls::WallMeshes mesh;
  OV_TRY(mesh.walls, in.read_counted_records<walls::WallVertex>());
  OV_TRY(mesh.chunk_walls, in.read_counted_records<walls::WallVertex>());
  OV_TRY(mesh.flag, in.read_u8());
  OV_TRY(mesh.surface21_walls, in.read_counted_records<walls::WallVertex>());
  OV_TRY(mesh.parts, in.read_counted_records<walls::WallVertex>());
  // The extra parentheses keep the comma in the template arguments from splitting the macro's
  // arguments.
  OV_TRY(mesh.part_ranges, (in.read_counted_records<std::array<std::uint32_t, 3>>()));
  OV_CHECK(at_end(in));
  return mesh;
}

// Gives the vertex ranges of the chunks that are not walled, joining neighbours to save draws.
// Chunks of 6, 3 and 9 vertices give {0, 18}, or {0, 6} and {9, 18} when the middle one is walled.
std::vector<ov_render::walls::Range> draw_ranges(const FarBuildingTile& tile,
                                                 const std::map<ov_world::ChunkCoord, std::uint32_t>& walled) {
  std::vector<ov_render::walls::Range> out;
  std::uint32_t first = 0;
  for (const auto& chunk : tile.chunks) {
    const auto count = static_cast<std::uint32_t>(chunk.coords.size() / 9 * 3);
    const std::uint32_t end = first + count;
    if (count > 0 && !walled.contains({chunk.i, chunk.j})) {
      if (!out.empty() && out.back().end == first) {
        out.back().end = end;
      } else {
        out.push_back({first, end});
      }
    }
    // Skipped chunks advance the offset too, as their vertices are still in the mesh.
    first = end;
  }
  return out;
}

void load_far_buildings(ov_ecs::ResMut<FarBuildings> far_param, ov_ecs::Res<ov_world::settle::Pending> pending,
                        ov_ecs::Res<ov_world::MenusOnly> menus_only) {
  FarBuildings& far = *far_param;
  if (std::holds_alternative<Unrequested>(far.state)) {
    // Returning here leaves the state Unrequested and adds nothing to `pending`, so the menus do
    // not wait for this file.
    if (menus_only->value || !far.reader) return;
    far.state = Requested{far.reader->request(kFarBuildingsPath)};
  }
  if (const auto* asked = std::get_if<Requested>(&far.state)) {
    const std::uint64_t number = asked->number;
    for (ov_platform::assets::AssetReply& reply : far.reader->collect()) {
      if (reply.number != number) continue;
      if (!reply.result) {
        const bool missing = reply.result.error().kind == ov_platform::assets::AssetError::Kind::NotFound;
        warn(missing ? std::string("not found") : ov_platform::assets::to_string(reply.result.error()));
        // Nothing in this system leaves Failed, so the warning is logged once and the file is not
        // requested again.
        far.state = Failed{};
        return;
      }
      far.state = Decoding{far.decode_lane.spawn_on(far.start_job, std::move(*reply.result), &run_decode)};
      break;
    }
  }
  // Looked up afresh, because the block above may have just moved the state to Decoding.
  if (const auto* decoding = std::get_if<Decoding>(&far.state)) {
    const std::uint64_t job = decoding->job;
    for (auto& [ticket, answer] : far.decode_lane.collect(&run_decode)) {
      if (ticket != job) continue;
      if (!answer) {
        warn(answer.error());
        far.state = Failed{};
        return;
      }
      // Counted before the loop below moves the tiles out of the answer.
      std::uint64_t chunks = 0, triangles = 0;
      for (const FarBuildingTile& tile : *answer) {
        chunks += tile.chunks.size();
        for (const auto& chunk : tile.chunks) triangles += chunk.coords.size() / 9;
      }
      ov_base::log(LogLevel::Info, kTarget, "far buildings: {} chunks in {} tiles, {} triangles", chunks,
                   answer->size(), triangles);
      far.tiles.clear();
      for (FarBuildingTile& tile : *answer) {
        const TileKey key{tile.x, tile.z};
        far.tiles[key] = ov_platform::LaneAttachment::make(std::make_shared<const FarBuildingTile>(std::move(tile)));
      }
      far.state = Loaded{};
      return;
    }
  }
  // Added on each run that ends with the request or the decode still outstanding.
  if (std::holds_alternative<Requested>(far.state) || std::holds_alternative<Decoding>(far.state)) pending->add_one();
}

void build_far_buildings(ov_ecs::ResMut<FarBuildings> far_param, ov_ecs::Res<ov_world::far::FarConfig> config,
                         ov_ecs::Res<ov_world::settle::Pending>, ov_world::settle::FocusPositions focus) {
  FarBuildings& far = *far_param;
  take_meshes(far);
  if (std::holds_alternative<Loaded>(far.state)) {
    // Choosing waits for Loaded because a choice over an empty tile map would still set the memo,
    // and nothing would be wanted until the focus moved more than 64 m or the load distance
    // changed.
    if (const auto one = focus.single()) choose_wanted(far, *config, std::get<0>(*one));
  }
  // Runs last so that it draws on the work list just chosen.
  start_jobs(far);
}

void track_walls(ov_ecs::ResMut<FarBuildings> far_param, WallsChanged changed, WallsAll all,
                 ov_ecs::RemovedComponents<walls::Walls> lost_walls,
                 ov_ecs::RemovedComponents<ov_world::chunk_data::ChunkContent> lost_content) {
  FarBuildings& far = *far_param;
  changed.each([&](ov_ecs::Entity entity, const ov_world::streaming::Chunk& chunk,
                   const ov_world::chunk_data::ChunkContent& content, bool has_walls) {
    record(far, entity, chunk.coord, walled_chunk(content, has_walls));
  });
  // A removal says only that a component went away at some point. The entity's present state is
  // looked up instead, since it may have the component again or no longer match the query, which
  // counts as not walled.
  const auto again = [&](ov_ecs::Entity entity) {
    const auto item = all.get(entity);
    if (!item) {
      record(far, entity, {}, false);
      return;
    }
    const auto& [e, chunk, content, has_walls] = *item;
    record(far, entity, chunk.coord, walled_chunk(content, has_walls));
  };
  for (const ov_ecs::Entity entity : lost_walls.read()) again(entity);
  for (const ov_ecs::Entity entity : lost_content.read()) again(entity);
}

}  // namespace ov_app::far_buildings
