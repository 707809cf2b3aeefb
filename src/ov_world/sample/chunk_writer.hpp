// This file defines the writer of chunk files for the sample world, tests, fuzz seeds and benchmarks. The game only
// reads chunk files (ov_world::chunk_file::read_chunk_file); outside tools bake them. `ChunkBytes` appends single
// primitives so that tests can also build malformed bodies byte by byte; `ChunkFile` describes a whole file in
// the file's own stored units (1/256 m, raw u16 positions, stored quaternion components) and
// `write_chunk_file` writes it with every section it lists.
#pragma once

#include "ov_buildings/draws.hpp"
#include "ov_platform/sample/deflate.hpp"
#include "ov_world/chunk_coord.hpp"
#include "ov_world/chunk_data.hpp"
#include "ov_world/shape_table.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace ov_world::sample {

// A growable byte list written primitive by primitive in the chunk file's coding.
class ChunkBytes {
 public:
  ChunkBytes& u8(std::uint8_t v);
  ChunkBytes& u16(std::uint16_t v);
  ChunkBytes& i16(std::int16_t v);
  ChunkBytes& u32(std::uint32_t v);
  ChunkBytes& i32(std::int32_t v);
  ChunkBytes& f32(float v);
  ChunkBytes& varint(std::uint64_t v);
  ChunkBytes& zigzag(std::int64_t v);  // the zigzag form of any i64 (values past i32 make bad files)
  ChunkBytes& raw(std::span<const std::uint8_t> bytes);
  // A section: tag, varint length, bytes.
  ChunkBytes& section(std::uint8_t tag, std::span<const std::uint8_t> bytes);

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// A body placement in stored form.
struct FilePlacement {
  std::uint16_t x = 16384;  // position x = x / 512 − 32
  std::uint16_t z = 16384;
  std::int32_t y = 0;  // 1/256 m above the base height
  std::uint8_t omitted = 3;
  std::array<std::int16_t, 3> stored{};  // the other three quaternion components, × 32767 / 0.70710677
  std::int64_t scale_base = 4096;        // unsigned varint in version 1, zigzag in version 2
  std::int32_t dy = 0;
  std::int32_t dz = 0;
};

// A mesh section in stored form.
struct FileMesh {
  std::vector<std::array<std::int32_t, 3>> vertices;  // 1/256 m, three per triangle
  std::optional<std::vector<std::uint8_t>> triangle_bytes;
  std::optional<std::vector<std::int8_t>> vertex_values;
  std::optional<std::vector<std::array<std::uint8_t, 3>>> vertex_colours;  // sRGB bytes
};

// A plain collider entry (section 8, or section 10 with bit 0 of the id varint clear).
struct PlainCollider {
  std::uint64_t delta = 1;
  std::int32_t x = 0;  // 1/256 m, chunk-local
  std::int32_t z = 0;
  std::uint64_t r = 256;  // radius, 1/256 m
  std::uint64_t t = 0;    // 0 unbounded, else top × 256 + 1
  std::uint64_t flags = 0;
  std::int32_t base = 0;                // written when flags bit 9 is set
  std::uint32_t link = 0;               // written when flags bit 7 is set
  std::int16_t edge_a = 0, edge_b = 0;  // written when flags bit 8 is set
  std::uint64_t edge_length = 0;
  std::uint8_t edge_flag = 0;
};

// A shaped collider entry of section 10.
struct ShapedCollider {
  std::uint64_t delta = 1;
  std::uint64_t shape = 0;
  std::int32_t x = 0;  // 1/4096 m, chunk-local
  std::int32_t z = 0;
  std::int16_t cos = 32767;
  std::int16_t sin = 0;
  std::uint32_t scale = 4096;  // 1/4096
};

using FileCollider = std::variant<PlainCollider, ShapedCollider>;

// A prop in stored form; the payload is written by the test (see `ChunkBytes`).
struct FileProp {
  std::uint8_t kind = 0;
  std::uint32_t id = 0;
  std::int32_t x = 0, y = 0, z = 0;  // 1/256 m
  std::int16_t a = 32767, b = 0;     // facing
  std::vector<std::uint8_t> payload;
};

// A whole chunk file.
struct ChunkFile {
  std::uint16_t version = 2;
  ChunkCoord coord;
  float base_height = 0;
  float second_level = 0;
  std::optional<std::vector<std::int32_t>> heights;               // 4225 values in 1/256 m, delta-coded by the writer
  std::optional<std::vector<std::optional<std::int32_t>>> water;  // 4225 cells, 1/256 m or dry
  std::optional<std::vector<std::uint8_t>> ground_a;
  std::optional<std::vector<std::uint8_t>> ground_b;
  std::vector<std::string> model_names;
  std::vector<std::vector<FilePlacement>> placements;                        // per model name, in order
  std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>> sections;  // version 2, in order
};

// The body before deflating.
std::vector<std::uint8_t> write_body(const ChunkFile& file);
// Header, then the deflated body.
std::vector<std::uint8_t> write_chunk_file(const ChunkFile& file);
// A header with the given fields, then `stored` as it is (for malformed files).
std::vector<std::uint8_t> chunk_header(std::uint16_t version, ChunkCoord coord, std::uint32_t body_size);
// The file of a body: the header declaring its size, then the deflated body.
std::vector<std::uint8_t> wrap_body(std::uint16_t version, ChunkCoord coord, std::span<const std::uint8_t> body);
// Raw DEFLATE (no wrapper) of a byte run, as file bodies are written.
using ov_platform::sample::deflate_raw;

// Section bodies.
std::vector<std::uint8_t> tints_section(std::span<const std::array<std::uint8_t, 3>> tints);  // three planes
std::vector<std::uint8_t> flags_section(std::span<const std::uint8_t> flags);
// Per cell of the grid, dry or (floor, roof) in 1/256 m.
std::vector<std::uint8_t> cave_section(std::span<const std::optional<std::pair<std::int32_t, std::int32_t>>> cells);
std::vector<std::uint8_t> mesh_section(const FileMesh& mesh);
// `identity` defaults to the built-in shape table's (section 10 only).
std::vector<std::uint8_t> colliders_section(std::span<const FileCollider> entries, bool shaped,
                                            std::optional<std::uint32_t> identity = std::nullopt);
std::vector<std::uint8_t> props_section(std::span<const FileProp> props);
// Insides written from decoded records: rotations are stored by their three smallest components, tints as
// bytes rounded half away from zero, draw lists in the compact kit coding.
std::vector<std::uint8_t> insides_section(std::span<const chunk_data::Inside> insides);
void write_inside_placement(ChunkBytes& out, const chunk_data::Placement& p);

// The stored form (omitted component and three values) of a unit quaternion.
std::pair<std::uint8_t, std::array<std::int16_t, 3>> store_rotation(const std::array<float, 4>& q);

// Encodes a shape table (the form `decode_shape_table` reads).
std::vector<std::uint8_t> encode_shape_table(std::span<const shape_table::Shape> shapes);

// A chunk of typical size: a full height grid, water over part of it, both ground grids, 24 models with 300
// placements (kit pieces among them), tints, flags, a cave layer, three meshes (the cave solids closing the
// ground over the cave, which opens nowhere), a kit draw list of four houses, 300 colliders (plain and
// shaped) and the houses' walls after them (`typical_house_doorways`), 60 props of every kind and 6 insides;
// where buildings of the sample town stand in its houses, their doors, insides, signs and the notice board
// after those (town_doors.hpp).
ChunkFile typical_chunk(ChunkCoord coord = {3, -2});

// The typical chunk's ground at chunk-local (x, z) metres, the same in every chunk: the houses' block (the
// first 34 m each way) levelled at 20.3 m, hills round it that come back to the block's level before the
// chunk's far edges, where the neighbours' blocks begin. A chunk's ground along its far edges (x or z 64) is
// its near edges' (x or z 0), so neighbouring chunks meet without a step; its grid holds it at whole metres.
double typical_ground(double x, double z);

// An oval pond of still water in a typical chunk's hills, in chunk-local metres: its middle, its half sizes
// along x and z, and its level. Its bed falls from the shore to 1.5 m under the level in the middle; past the
// shore the ground rises back to the hills by 1.6 times the half sizes.
struct PondShape {
  double x = 0, z = 0;
  double half_x = 0, half_z = 0;
  double level = 0;
};
// The sample world's pond: in chunk (0, −1), the hills just east of the town's market, 14 by 11 m, its level
// at 21.2 m (the hills round it stand 21.6 to 24.7 m high).
inline constexpr ChunkCoord kSamplePondChunk{0, -1};
inline constexpr PondShape kSamplePond{50.0, 54.0, 7.0, 5.5, 21.2};

// `typical_chunk` with `pond` dug into its ground and filled: its water cells hold the pond's level out to a
// little past the shore, no tree stands in the pond or on its bank (the trees' draws are made as before, so
// every other tree keeps its place), and the cave layer leaves out the cells under the pond and its bank (the
// simulation counts water over a cave as no open water).
ChunkFile pond_chunk(ChunkCoord coord = kSamplePondChunk, const PondShape& pond = kSamplePond);

// The frames of the four houses in the typical chunk's kit draw list, in its order. Each takes a house of
// `ov_buildings::sample::House`'s default sizes (8 m along its x, 6 m along its z, its corner at its frame's
// zero) to chunk-local metres, its floor at 20 m over the sea; its front, the wall at its own z = 0, faces −z
// towards its yard, where the kit pieces stand. Whatever else lays out houses over typical chunks (the
// sample realm's town) takes them from here, so that it puts them where the chunks draw them.
std::array<ov_buildings::draws::Matrix, 4> typical_house_frames();

// The walls of those houses stand in the typical chunk's colliders as rows of upright posts (plain cylinders
// of `kWallPostRadius`, at most `kWallPostStep` apart, so that nothing of a body's size passes between two)
// on each wall's foot, from the house's floor to the wall's top: the eaves on the front and back, the line of
// the gable on the two ends. Each house's front holds two doorways, one at each of its households' door slots
// (3 m apart about the front's middle, where the sample realm puts the doors), `kDoorwayWidth` wide: their
// posts are the door, each carrying the doorway's link, and let a body through while that link is open.
inline constexpr double kWallPostRadius = 0.2;
inline constexpr double kWallPostStep = 0.25;
inline constexpr double kDoorwayWidth = 1.5;

// A doorway of a typical chunk's house: its middle on the front wall's foot (chunk-local metres) and the
// link of its door posts (`house_door_link`, town_doors.hpp: the door key where a building of the sample town
// stands in the house, else `typical_door_link`).
struct HouseDoorway {
  double x = 0;
  double z = 0;
  std::uint32_t link = 0;
};
// The doorways of the typical chunk at `coord`, two a house in the order of `typical_house_frames`, the
// west one first.
std::array<HouseDoorway, 8> typical_house_doorways(ChunkCoord coord);
// The link of a door no door prop carries: one of its own in every chunk, house and slot, with the top bit
// set, so that it is outside every door key (place << 17 | building << 6 | opening) and the doorway stays shut.
std::uint32_t typical_door_link(ChunkCoord coord, std::size_t house, std::size_t slot);

// A household's chest in a house of a typical chunk: a chest prop of a household's goods (source 0, container
// kind 0, "chest") standing on the house's floor against its back wall, in its east corner (clear of the beds
// along the back wall and of the table and the hearth), its lid facing into the room. The sample town
// (ov_app/sample/sample_people.hpp) lays its buildings into the drawn houses nearest where it had them, so the
// first street's row of houses, the front row of the chunks (−1, 1), (0, 1) and (1, 1), holds its buildings 4
// to 8 of place 0: the chests stand in the smith's and the priest's house (4) at the row's west end and in the
// two houses before the knight's start (6 and 7), each carrying its building's code and the number of the
// household living there in its first door slot; nothing else of the block holds coins. A search (the
// fixtures system, the use key) is answered by the law, which makes up what a chest holds.
struct HouseholdChest {
  ChunkCoord chunk{};
  std::size_t house = 0;            // its house in `typical_house_frames`
  double x = 0, z = 0;              // chunk-local metres
  std::uint32_t building_code = 0;  // the house's building: place × 2048 + building within the place
  std::int32_t household = 0;       // the owning household's number within the building (its door slot)
  std::uint32_t spot = 0;           // the chest's spot within the building, 0 to 63
  std::uint32_t id = 0;             // its prop id, below the chunk's other props
};
inline constexpr std::array<HouseholdChest, 3> kSampleTownChests{{
    {.chunk = {-1, 1}, .house = 0, .x = 15.2, .z = 13.3, .building_code = 4, .household = 0, .spot = 1, .id = 90},
    {.chunk = {0, 1}, .house = 0, .x = 15.2, .z = 13.3, .building_code = 6, .household = 0, .spot = 1, .id = 90},
    {.chunk = {0, 1}, .house = 1, .x = 31.2, .z = 13.3, .building_code = 7, .household = 0, .spot = 1, .id = 91},
}};

}  // namespace ov_world::sample
