// Writes seed inputs for the world library's wire decoders, made from the test contents:
// make_world_seeds <seeds folder> writes <folder>/chunk_read_fuzz, chunk_solids_fuzz, world_records_fuzz and
// cover_grow_fuzz.
#include "ov_platform/wire/writer.hpp"
#include "ov_world/chunk_decode_lane.hpp"
#include "ov_world/chunk_wire.hpp"
#include "ov_world/record_codecs.hpp"
#include "ov_world/solids_wire.hpp"
#include "ov_world/testing/cover_chunks.hpp"
#include "ov_world/testing/sample_chunks.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace ov_world;

// The bytes are written as given, so a target that expects a leading flag or kind byte must find
// it already in them.
void write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A cover seed: the flag byte (bit 0 region map, bit 1 full growth), then the chunk's wire form.
std::vector<std::uint8_t> cover_seed(std::uint8_t flags, const chunk_data::ChunkData& data) {
  ov_platform::wire::Writer out;
  // cover_grow_fuzz takes its first byte as flags and hands the rest to read_chunk_data, so the
  // flags must precede the chunk.
  out.write_u8(flags);
  chunk_wire::write_chunk_data(data, out);
  return out.take();
}

// The problem is optional in the record: nullopt stands for a read without one, and a text is
// moved into the record before it is written.
std::vector<std::uint8_t> result(const chunk_data::ChunkData& data, std::optional<std::string> problem) {
  ov_platform::wire::Writer out;
  chunk_decode_lane::write_chunk_read({data, std::move(problem)}, out);
  return out.take();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_world_seeds <seeds folder>\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];

  chunk_data::ChunkData empty;
  empty.coord = {3, -2};
  write(root / "chunk_read_fuzz" / "empty", result(empty, std::nullopt));
  // This is the one chunk read seed that carries a problem text, so the fuzzer starts with both
  // states of the optional.
  write(root / "chunk_read_fuzz" / "full",
        result(testing::full_chunk_data(), "its file says it is ChunkCoord { i: 4, j: -2 }"));
  write(root / "chunk_read_fuzz" / "typical", result(testing::typical_chunk_data(6, 40, 20, 2), std::nullopt));

  ov_platform::wire::Writer solids;
  solids_wire::write_chunk_solids(testing::full_solids(), solids);
  // No byte goes in front here: chunk_solids_fuzz reads the solids from the very first byte.
  write(root / "chunk_solids_fuzz" / "full", solids.bytes());
  ov_platform::wire::Writer no_solids;
  solids_wire::write_chunk_solids({}, no_solids);
  write(root / "chunk_solids_fuzz" / "empty", no_solids.bytes());

  // The chunk lies in its tile, as 16 chunks make a tile side: -48 / 16 = -3 and 112 / 16 = 7.
  // Nine coordinates and nine colours make one triangle.
  far_buildings::FarBuildingTile group{
      -3, 7, {{-48, 112, -2560, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {9, 8, 7, 6, 5, 4, 3, 2, 1}}}};
  ov_platform::wire::Writer groups;
  // The seeds for world_records_fuzz each open with a number for their kind of record: 0 for
  // building groups, 1 for cliffs, 2 for covers and 3 for a far tile.
  groups.write_u8(0);
  record_codecs::write_far_building_group(group, groups);
  // A second, empty group follows directly, so the seed holds two records back to back.
  record_codecs::write_far_building_group({}, groups);
  write(root / "world_records_fuzz" / "groups", groups.bytes());
  ov_platform::wire::Writer cliffs;
  cliffs.write_u8(1);
  record_codecs::write_cliff_record({{1, 2, 3}, 4, 5, 6}, cliffs);
  write(root / "world_records_fuzz" / "cliffs", cliffs.bytes());
  ov_platform::wire::Writer covers;
  covers.write_u8(2);
  record_codecs::write_cover_record({1, 2, {3, 4, 5}, 6, 7, 8, 9, 10, {11, 12}, 13}, covers);
  write(root / "world_records_fuzz" / "covers", covers.bytes());
  far::FarTerrain tile;
  // Two columns by two rows make four points, so each plane below needs exactly four entries.
  tile.columns = tile.rows = 2;
  tile.heights = {1, 2, 3, 4};
  tile.colours = {{{1, 2, 3}}, {{4, 5, 6}}, {{7, 8, 9}}, {{1, 1, 1}}};
  tile.quarter_values = {0.25f, 0.5f, 0.75f, 1};
  tile.water = {0, 1, 2, 3};
  tile.snow_line = {5, 6, 7, 8};
  // The encoder returns finished bytes instead of filling a Writer, so the kind byte starts a
  // vector and the body is appended to it.
  std::vector<std::uint8_t> tiles = {3};
  const auto body = record_codecs::encode_far_tile_attachment(tile);
  tiles.insert(tiles.end(), body.begin(), body.end());
  write(root / "world_records_fuzz" / "far_tile", tiles);

  // The four cover seeds go through all the flag pairs: 2 is full growth without a map, 0 is
  // neither, 3 is both and 1 is the map alone.
  write(root / "cover_grow_fuzz" / "meadow", cover_seed(2, *testing::meadow_chunk()));
  write(root / "cover_grow_fuzz" / "forest_tufts", cover_seed(0, *testing::forest_chunk()));
  write(root / "cover_grow_fuzz" / "farmland", cover_seed(3, *testing::farmland_world().chunk));
  write(root / "cover_grow_fuzz" / "full", cover_seed(1, testing::full_chunk_data()));
  return 0;
}
