/*
 * Builds the sample data folder out of fixed values and formulas, with no random source or clock
 * in this code. `write_sample_world` drives it: realm files first, then the listed block's chunks
 * together with the index that names them, then the arena's chunks, then the layer files. The
 * options travel with every chunk to `sample_chunk_file`, the one place that picks a chunk's
 * content, so a caller that asks it with the same options gets the chunk the folder holds. The
 * realm builders start from a ready realm and append to its strings, which other records name by
 * index. Everything reaches the disk through `write_file`.
 */
#include "ov_world/sample/sample_world.hpp"

#include "ov_base/fatal.hpp"
#include "ov_realm/sample/realm_writer.hpp"
#include "ov_realm/sample/sample_realm.hpp"
#include "ov_world/chunk_index.hpp"
#include "ov_world/sample/chunk_writer.hpp"
#include "ov_world/sample/cliff_chunk.hpp"
#include "ov_world/sample/far_writers.hpp"
#include "ov_world/sample/layer_writers.hpp"

#include <fmt/format.h>

#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ov_world::sample {
namespace {

// Makes missing parent folders first, so callers may write in any order, and truncates a file
// already there. A failed open leaves the stream in a failed state, so the check after the write
// catches that too.
void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) ov_base::fatal("cannot write {}", path.string());
}

void write_file(const std::filesystem::path& path, std::string_view text) {
  write_file(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void write_chunk(const std::filesystem::path& folder, ChunkCoord c, const SampleWorldOptions& options) {
  write_file(folder / streaming::chunk_path(c), write_chunk_file(sample_chunk_file(c, options)));
}

void write_layers(const std::filesystem::path& folder, const SampleWorldOptions& options) {
  write_file(folder / "chunks/regions.txt", sample_regions_text());
  // The line rises by 10 along a row and starts again on the next: 1200 at k = 0, 1350 at k = 15,
  // 1200 at k = 16. The 16 cells of 64 m reach from −512 to 512.
  std::vector<std::int16_t> snow(16 * 16);
  for (std::size_t k = 0; k < snow.size(); ++k) snow[k] = static_cast<std::int16_t>(1200 + 10 * (k % 16));
  write_file(folder / "chunks/snowline.bin",
             write_snow_line({.cell = 64, .origin_x = -512, .origin_z = -512, .side = 16, .heights = snow}));
  // The remainder keeps the product within 16 bits: k = 31 gives 63643, and k = 32 gives 65696 −
  // 65536 = 160.
  std::vector<std::uint16_t> shade(32 * 32);
  for (std::size_t k = 0; k < shade.size(); ++k) shade[k] = static_cast<std::uint16_t>((k * 2053) % 65536);
  write_file(folder / "chunks/woodshade.bin",
             write_wood_shade({.cell = 16, .origin_x = -256, .origin_z = -256, .side = 32, .values = shade}));
  write_file(folder / "chunks/caveglow.txt", write_cave_glows({{.x = 40, .y = 2, .z = -70, .strength = 0.8f},
                                                               {.x = -100, .y = -4, .z = 90, .strength = 1}}));
  write_file(
      folder / "chunks/falls.txt",
      write_falls({{.x = 10, .z = 20, .direction_x = 1, .direction_z = 0, .top = 30, .bottom = 12, .width = 6}}));
  write_file(folder / "chunks/paving.bin",
             write_paving({.cells = {{.x = 5, .z = 7, .wear = 40, .moss = 200, .stone = 1},
                                     {.x = 6, .z = 7, .wear = 255, .moss = 0, .stone = 0},
                                     {.x = -20, .z = 33, .wear = 128, .moss = 64, .stone = 1}}}));
  // The places: towns (x, z and a radius) and grove glowcap spots (x, y, z, tall, variant, yaw, horizontal and
  // vertical scale, four glow values).
  // One river through the block from west to east, falling from 8 m to 2 m: a point count, then x, z,
  // level and half width per point.
  write_file(folder / "chunks/rivers.txt",
             "# count, then x z level half-width per point\n4 -200 40 8 3 -60 36 6 3.5 60 44 4 4 200 40 2 4\n");
  write_file(folder / "chunks/towns.txt", "# x z radius\n40 30 120\n-150 170 80\n");
  write_file(folder / "chunks/groveglow.txt",
             "# x y z tall variant yaw sx sy glow\n"
             "20.5 3 12.25 0 1 0.5 1.1 0.9 0.8 0.6 0.3 1\n"
             "22 3.2 14 1 2 2.1 0.9 1.2 0.7 0.5 0.2 1\n"
             "-70 1 -20 0 3 4 1 1 0.8 0.6 0.3 1\n");
  for (const auto& [path, bytes] : sample_far_files()) write_file(folder / path, bytes);
  // These come after the smaller set, so a path found in both ends up with the grid's bytes.
  if (options.far_grid) {
    for (const auto& [path, bytes] : sample_far_grid_files()) write_file(folder / path, bytes);
  }
}

}  // namespace

// The cliff is asked for before the pond and would win if both constants named the same chunk.
ChunkFile sample_chunk_file(ChunkCoord c, const SampleWorldOptions& options) {
  if (options.cliff_chunk && c == kSampleCliffChunk) return cliff_chunk(c);
  if (options.pond && c == kSamplePondChunk) return pond_chunk(c);
  return typical_chunk(c);
}

std::string sample_regions_text() {
  return write_regions({.names = {"meadow", "moor"}, .rows = {"0011", "0011", "0101", "1111"}});
}

ov_realm::Realm sample_arena_realm() {
  constexpr double c = kSampleArenaCentre;
  ov_realm::Realm realm = ov_realm::sample::arena_realm({c, c}, kSampleArenaRadius, 20.0);
  realm.strings.push_back("The Barrowfield");
  // An index into `strings`: it names the string just pushed only while `arena_realm` returns
  // exactly one.
  realm.header.map_name = 1;
  realm.header.player_start = {c, c, 0.0};
  realm.header.horse_start = {c + 3.0, c + 3.0, 0.0};
  return realm;
}

// Appends without looking for duplicates, so a second call lists the places twice. The four places
// add 12 strings, four sites and two named points.
void add_sample_places(ov_realm::Realm& realm) {
  // Returns the new string's index: with 5 strings present, the next gets 5. Repeated words, such
  // as "landmark", are stored again.
  const auto text = [&realm](std::string_view words) {
    realm.strings.emplace_back(words);
    return static_cast<std::uint32_t>(realm.strings.size() - 1);
  };
  for (const SamplePlace& place : kSamplePlaces) {
    // Taken once, so that the site and the named point share one string.
    const std::uint32_t name = text(place.name);
    realm.sites.push_back(
        {.x = place.x, .z = place.z, .kind = text(place.kind), .name = name, .text_c = text(place.description)});
    if (place.kind != "landmark") realm.named_points.push_back({place.x, place.z, name});
  }
}

ov_realm::Realm sample_world_realm() {
  ov_realm::Realm realm = ov_realm::sample::sample_realm();
  // The realm's square is the listed block's (the map's pictures and its explored grid cover it); its anchor
  // point (the play circle's middle) stays the sample realm's.
  realm.header.half_extent = 32.0 * (2 * kSampleLast + 1);
  // The half extent is 32 × 7 = 224, so the square runs from 32 − 224 = −192 to 32 + 224 = 256. It
  // follows `kSampleLast`, not `rings`: a larger block does not widen it.
  realm.header.centre = 32;
  add_sample_places(realm);
  return realm;
}

void write_sample_world(const std::filesystem::path& folder, SampleWorldOptions options) {
  write_file(
      folder / "chunks/realm.bin",
      ov_realm::sample::encode_realm(options.realm_places ? sample_world_realm() : ov_realm::sample::sample_realm()));
  if (options.arena) {
    write_file(folder / "arena/realm.bin", ov_realm::sample::encode_realm(sample_arena_realm()));
  }
  // Rings on both sides plus the middle chunk: 3 gives 7, 8 gives 17, and 0 leaves the single
  // chunk (0, 0).
  const std::int32_t side = 2 * options.rings + 1;
  std::string index = fmt::format("# the sample world: a {} x {} block around the world's zero\n", side, side);
  for (std::int32_t j = -options.rings; j <= options.rings; ++j) {
    for (std::int32_t i = -options.rings; i <= options.rings; ++i) {
      index += fmt::format("{} {}\n", i, j);
      write_chunk(folder, {i, j}, options);
    }
  }
  // Replaces the whole list, so chunk files left by an earlier, larger run stay in the folder but
  // are no longer listed.
  write_file(folder / streaming::kIndexPath, index);
  // The arena's chunks are written whatever `options.arena` says, and get no line in the index.
  for (std::int32_t j = streaming::kArenaFirst; j <= streaming::kArenaLast; ++j) {
    for (std::int32_t i = streaming::kArenaFirst; i <= streaming::kArenaLast; ++i) write_chunk(folder, {i, j}, options);
  }
  write_layers(folder, options);
}

}  // namespace ov_world::sample
