/*
 * Feeds `read_chunk_file` hand-made and sample chunk files and checks the decoded content or the
 * exact problem text. The refusal cases build raw bodies byte by byte, because they need counts,
 * lengths and sections that contradict each other. The decoding tests mostly describe a file as a
 * `ChunkFile` and let the sample writer encode it, so they check reader and writer against each
 * other. Every test hands over complete bytes and a requested coordinate, and none depends on
 * another. Expected byte offsets in the texts count from the start of the inflated body, or from
 * the start of a section for one read with its own cursor.
 */
#include "ov_world/chunk_file.hpp"

#include "ov_world/sample/chunk_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

namespace ov_world::chunk_file {
namespace {

using chunk_data::ChunkData;
using sample::ChunkBytes;
using sample::ChunkFile;
using sample::FilePlacement;

// The smallest body: both levels, four absent grids and no models.
ChunkBytes minimal_body() {
  ChunkBytes b;
  // Comes to 13 bytes: 4 + 4 for the levels, one presence byte for each of the four grids, and one
  // for the model count. The size cases below declare 12, 13 and 20 against this length, so a
  // change here must change them too.
  b.f32(0).f32(0).u8(0).u8(0).u8(0).u8(0).varint(0);
  return b;
}

// The default coordinate {0, 0} matters to callers: a test that requests {0, 0} sees no problem,
// while any other request gets the mismatch text if nothing else went wrong.
std::vector<std::uint8_t> file_of(const ChunkBytes& body, std::uint16_t version = 2, ChunkCoord coord = {0, 0}) {
  return sample::wrap_body(version, coord, body.bytes());
}

// The body has no placements, so a section whose size follows the placement count (tags 1 and 5)
// must be empty here to be accepted.
ChunkBytes with_section(std::uint8_t tag, std::span<const std::uint8_t> bytes) {
  ChunkBytes b = minimal_body();
  b.section(tag, bytes);
  return b;
}

// Compares against a default-built chunk that differs in its coordinate alone, so a field left
// over from a half-read file fails the test. That works because an empty chunk has no NaN cells,
// which would never compare equal.
void expect_empty(const ChunkData& data, ChunkCoord coord) {
  ChunkData empty;
  empty.coord = coord;
  EXPECT_EQ(data, empty);
}

// The cases follow the order in which the reader checks things: header, inflated size, body items,
// then sections, and last the collider grid, which is built after the sections are read.
TEST(ChunkFile, RefusesBadFilesWithTheirText) {
  struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::string error;
    bool prefix = false;  // texts that carry the decompressor's or the draw reader's own wording
  };
  std::vector<Case> cases;
  // One byte short of the 20-byte header. The length is checked before the magic, so the filler
  // bytes don't matter.
  cases.push_back({"short", std::vector<std::uint8_t>(19, 'O'), "19 bytes: shorter than a header"});
  {
    auto bytes = file_of(minimal_body());
    bytes[3] = 'X';
    cases.push_back({"magic", bytes, "not a chunk file (no OVCH)"});
  }
  cases.push_back({"version", file_of(minimal_body(), 3), "chunk file version 3; this engine reads 1 to 2"});
  cases.push_back({"version 0", file_of(minimal_body(), 0), "chunk file version 0; this engine reads 1 to 2"});
  // One byte over the 16 MiB limit. A bare header is enough, since the size is refused before the
  // stream is looked at.
  cases.push_back({"too large", sample::chunk_header(2, {0, 0}, 16777217), "body of 16777217 bytes: too large"});
  {
    auto bytes = sample::chunk_header(2, {0, 0}, 13);
    // The low three bits of 0xFF announce a final block of type 3, which DEFLATE reserves, so the
    // stream fails at its first block.
    bytes.insert(bytes.end(), {0xFF, 0xFF, 0xFF, 0xFF});
    cases.push_back({"damaged stream", bytes, "inflating: ", true});
  }
  {
    // Declares 12 bytes for a stream that yields 13. Too much output is refused by the inflater,
    // whereas too little, in the next case, inflates well and is caught by the reader's own
    // comparison of sizes.
    auto bytes = sample::chunk_header(2, {0, 0}, 12);
    const auto packed = sample::deflate_raw(minimal_body().bytes());
    bytes.insert(bytes.end(), packed.begin(), packed.end());
    cases.push_back({"longer than declared", bytes, "inflating: ", true});
  }
  {
    auto bytes = sample::chunk_header(2, {0, 0}, 20);
    const auto packed = sample::deflate_raw(minimal_body().bytes());
    bytes.insert(bytes.end(), packed.begin(), packed.end());
    cases.push_back({"shorter than declared", bytes, "body is 13 bytes, the header says 20"});
  }
  {
    ChunkBytes b;
    // Five bytes in all: the first level takes bytes 0 to 3, and the second starts at byte 4 with
    // a single byte left.
    b.f32(1).u8(0);
    cases.push_back({"truncated", file_of(b), "truncated at byte 4"});
  }
  {
    ChunkBytes b;
    b.f32(0).f32(0).u8(0).u8(0).u8(0).u8(0);
    // The model count starts at byte 12 after the two levels and four presence bytes. Ten bytes
    // with the continuation bit set take the cursor to byte 22, which is the offset reported.
    for (int k = 0; k < 10; ++k) b.u8(0x80);
    cases.push_back({"varint too long", file_of(b), "varint too long at byte 22"});
  }
  {
    ChunkBytes b;
    // 2^31 is one past the largest 32-bit signed value. Zigzag makes it 2^32, a five-byte varint
    // starting at byte 9, so the offset reported is 14, just after the value.
    b.f32(0).f32(0).u8(1).zigzag(std::int64_t{1} << 31);
    cases.push_back({"height delta", file_of(b), "value 2147483648 out of range at byte 14"});
  }
  {
    ChunkBytes b;
    b.f32(0).f32(0).u8(0).u8(0).u8(0).u8(0).varint(65537);
    cases.push_back({"models", file_of(b), "65537 models: more than a u16 indexes"});
  }
  {
    ChunkBytes b;
    b.f32(0).f32(0).u8(0).u8(0).u8(0).u8(0).varint(1).varint(2).u8('a').u8(0xFF);
    cases.push_back({"model name", file_of(b), "model name: invalid utf-8 sequence of 1 bytes from index 1"});
  }
  {
    ChunkBytes b;
    b.f32(0).f32(0).u8(0).u8(0).u8(0).u8(0).varint(2).varint(1).u8('a').varint(1).u8('b').varint(0).varint(2);
    // Model 0 has no placements and model 1 claims two. At 13 bytes or more for each placement, 25
    // bytes hold one (25 / 13 = 1), so the count is refused before any placement is read.
    b.raw(std::vector<std::uint8_t>(25, 0));
    cases.push_back({"placements", file_of(b), "2 placements of model 1: more than the file holds"});
  }
  {
    ChunkFile f;
    f.model_names = {"rock"};
    f.placements = {{FilePlacement{.omitted = 4}}};
    cases.push_back({"rotation", sample::write_chunk_file(f), "rotation component 4"});
  }
  {
    ChunkBytes b = minimal_body();
    // Version 1 has no sections, so one trailing byte is an error. In a version 2 body the same
    // byte would be read as a section tag.
    b.u8(0);
    cases.push_back({"v1 left over", file_of(b, 1), "1 bytes left over"});
  }
  {
    // Unknown tags are skipped but still marked as seen, so repeating one is refused like a known
    // one.
    ChunkBytes b = with_section(12, std::vector<std::uint8_t>{1, 2});
    b.section(12, {});
    cases.push_back({"unknown twice", file_of(b), "section 12 twice"});
  }
  {
    ChunkBytes b = with_section(9, sample::props_section({}));
    b.section(9, sample::props_section({}));
    cases.push_back({"props twice", file_of(b), "section 9 twice"});
  }
  {
    // Both sections are valid and empty. The clash is found from the tags alone, before the second
    // section is read.
    ChunkBytes b = with_section(8, sample::colliders_section({}, false));
    b.section(10, sample::colliders_section({}, true));
    cases.push_back({"both collider forms", file_of(b), "colliders in both sections 8 and 10"});
  }
  cases.push_back(
      {"section left over", file_of(with_section(5, std::vector<std::uint8_t>{7})), "section 5: 1 bytes left over"});
  {
    ChunkBytes b;
    b.f32(0).f32(0).u8(0).u8(0).u8(0).u8(0).varint(1).varint(1).u8('a').varint(1);
    b.u16(0).u16(0).zigzag(0).u8(3).i16(0).i16(0).i16(0).zigzag(4096).zigzag(0).zigzag(0);
    // One placement needs three tint bytes and the section has two. The section has its own
    // cursor, so the offset is 0 and not a position in the body.
    b.section(1, std::vector<std::uint8_t>{100, 100});
    cases.push_back({"tints short", file_of(b), "truncated at byte 0"});
  }
  cases.push_back(
      {"mesh", file_of(with_section(3, std::vector<std::uint8_t>{5, 0})), "5 triangles: more than the section holds"});
  cases.push_back({"mesh left over", file_of(with_section(6, std::vector<std::uint8_t>{0, 0, 0, 0, 0})),
                   "section 6: 1 bytes left over"});
  cases.push_back({"cave", file_of(with_section(2, std::vector<std::uint8_t>(100, 0))), "truncated at byte 0"});
  cases.push_back({"kit draws", file_of(with_section(7, std::vector<std::uint8_t>{0xFF})), "kit draws: ", true});
  {
    ChunkBytes s;
    s.varint(9);
    cases.push_back({"colliders 8", file_of(with_section(8, s.bytes())),
                     "colliders (section 8): 9 colliders: more than the section holds"});
  }
  // The second hash in this text is that of the engine's current shape table, so changing the
  // table means changing the expected text.
  cases.push_back({"colliders 10", file_of(with_section(10, sample::colliders_section({}, true, 0x12345678))),
                   "colliders: exported against shape table 12345678, this engine has 2220f6c2: export the chunks "
                   "again with the world export command, or build the engine with the shape table they were "
                   "exported against"});
  {
    ChunkBytes s;
    s.varint(1).u8(5).varint(std::uint64_t{1} << 32);
    cases.push_back({"props", file_of(with_section(9, s.bytes())), "gameplay props: 4294967296 is not a u32"});
  }
  {
    ChunkBytes s;
    s.varint(1).u32(1).varint(0).varint(1);
    s.varint(70000).f32(1).f32(2).f32(3).u8(3).i16(0).i16(0).i16(0).f32(1).f32(1).f32(1).u8(0).u8(100).u8(100).u8(100);
    s.varint(0).varint(0).u8(0);
    const auto bytes = s.take();
    cases.push_back({"insides", file_of(with_section(11, bytes)), "insides: model 70000"});
  }
  cases.push_back({"insides left over", file_of(with_section(11, std::vector<std::uint8_t>{0, 0})),
                   "section 11: 1 bytes left over"});
  {
    const std::vector<sample::FileCollider> far = {sample::PlainCollider{.delta = 0, .x = -2000000000},
                                                   sample::PlainCollider{.x = 2000000000}};
    // The cell range includes the origin of the requested chunk {5, 6}, so another request in the
    // loop below would change this text. It has no "colliders" prefix because the section itself
    // reads well and the grid fails later.
    cases.push_back({"grid", file_of(with_section(8, sample::colliders_section(far, false))),
                     "collider grid of 1953126 by 2 cells from (-976523, 47): too large"});
  }

  for (const Case& c : cases) {
    // The well-formed headers say {0, 0}, not {5, 6}. The mismatch is reported after a successful
    // read, so it can't hide the error under test, and a failed read must still carry the
    // requested coordinate.
    const auto read = read_chunk_file(c.bytes, {5, 6});
    ASSERT_TRUE(read.problem.has_value()) << c.name;
    if (c.prefix) {
      // The size check asks for some detail after the prefix, so a bare "inflating: " would fail.
      EXPECT_TRUE(read.problem->starts_with(c.error) && read.problem->size() > c.error.size())
          << c.name << ": " << *read.problem;
    } else {
      EXPECT_EQ(*read.problem, c.error) << c.name;
    }
    expect_empty(read.data, {5, 6});
  }
}

TEST(ChunkFile, EmptyFileIsAnEmptyChunkWithoutProblem) {
  const auto read = read_chunk_file({}, {-4, 9});
  EXPECT_FALSE(read.problem.has_value());
  expect_empty(read.data, {-4, 9});
}

TEST(ChunkFile, AcceptsABodyOfExactlyTheLargestSize) {
  // The filler section takes 16777216 - 13 - 5 = 16777198 bytes, a length that fits a four-byte
  // varint. The assertion on the total below guards that count. Tag 200 is unknown, so its content
  // is skipped whole.
  ChunkBytes body = minimal_body();
  const std::size_t rest = chunk_file::kMaxBodySize - body.bytes().size() - 5;  // tag and a four-byte length
  body.u8(200).varint(rest).raw(std::vector<std::uint8_t>(rest, 0));
  ASSERT_EQ(body.bytes().size(), chunk_file::kMaxBodySize);
  const auto read = read_chunk_file(file_of(body), {0, 0});
  // The message is evaluated when the expectation fails, which is exactly when there is a problem
  // to dereference.
  EXPECT_FALSE(read.problem.has_value()) << *read.problem;
}

TEST(ChunkFile, EndsCleanlyWithOrWithoutSections) {
  for (const std::uint16_t version : {1, 2}) {
    const auto read = read_chunk_file(file_of(minimal_body(), version), {0, 0});
    EXPECT_FALSE(read.problem.has_value()) << version;
  }
  const auto skipped = read_chunk_file(file_of(with_section(12, std::vector<std::uint8_t>(300, 9))), {0, 0});
  EXPECT_FALSE(skipped.problem.has_value());
  const auto zero = read_chunk_file(file_of(with_section(0, std::vector<std::uint8_t>{1})), {0, 0});
  EXPECT_FALSE(zero.problem.has_value());
}

TEST(ChunkFile, DecodesBodyItems) {
  ChunkFile f;
  f.version = 1;
  f.coord = {3, -2};
  f.base_height = 10;
  f.second_level = -2.5f;
  std::vector<std::int32_t> heights(4225);
  for (std::size_t k = 0; k < heights.size(); ++k) heights[k] = static_cast<std::int32_t>(k * 7) - 3000;
  // The cell is predicted as its left neighbour -2307 plus the step 7 above it, so the delta would
  // be 2147483647 + 2300 = 2147485947. That doesn't fit 32 bits and is stored as -2147481349.
  heights[100] = INT32_MAX;  // deltas around it wrap and still rebuild it
  f.heights = heights;
  std::vector<std::optional<std::int32_t>> water(4225);
  water[0] = 256;
  water[4224] = -512;
  f.water = water;
  f.ground_b = std::vector<std::uint8_t>(4225, 3);
  f.model_names = {"rock", "tree/fir"};
  f.placements = {{},
                  {FilePlacement{.x = 16384,
                                 .z = 16384,
                                 .y = 128,
                                 .omitted = 3,
                                 .stored = {0, 0, 0},
                                 .scale_base = 8192,
                                 .dy = 4096,
                                 .dz = -4096},
                   FilePlacement{.x = 0, .z = 65535, .omitted = 0, .stored = {32767, 0, 0}}}};
  const auto read = read_chunk_file(sample::write_chunk_file(f), {3, -2});
  ASSERT_FALSE(read.problem.has_value()) << *read.problem;
  const ChunkData& d = read.data;
  EXPECT_EQ(d.coord, (ChunkCoord{3, -2}));
  EXPECT_EQ(d.base_height, 10);
  EXPECT_EQ(d.second_level, -2.5f);
  ASSERT_EQ(d.heights.size(), 4225u);
  for (std::size_t k = 0; k < heights.size(); ++k)
    ASSERT_EQ(d.heights[k], static_cast<float>(heights[k]) / 256.0f) << k;
  ASSERT_EQ(d.water.size(), 4225u);
  EXPECT_EQ(d.water[0], 1.0f);
  EXPECT_EQ(d.water[4224], -2.0f);
  EXPECT_TRUE(std::isnan(d.water[1]));
  EXPECT_TRUE(d.ground_a.empty());
  EXPECT_EQ(d.ground_b, std::vector<std::uint8_t>(4225, 3));
  EXPECT_EQ(d.model_names, (std::vector<std::string>{"rock", "tree/fir"}));
  ASSERT_EQ(d.placements.size(), 2u);
  const auto& p = d.placements[0];
  EXPECT_EQ(p.model, 1);
  // x and z are 16384 / 512 - 32 = 0. The height is 128 / 256 plus the base height 10; the base is
  // added to placements but not to the height or water grids checked above.
  EXPECT_EQ(p.position, (std::array<float, 3>{0, 10.5f, 0}));
  EXPECT_EQ(p.rotation, (std::array<float, 4>{0, 0, 0, 1}));
  // The second and third scales are stored as differences from the first: 8192, 8192 + 4096 and
  // 8192 - 4096, each over 4096.
  EXPECT_EQ(p.scale, (std::array<float, 3>{2, 3, 1}));
  EXPECT_EQ(p.tint, (std::array<float, 3>{1, 1, 1}));
  EXPECT_EQ(p.flags, 0);
  // Pins the hash of header {3, -2} and raw x and z 16384. It uses the stored integers, not the
  // decoded position.
  EXPECT_EQ(p.variation, 0xC5458985u);
  const auto& q = d.placements[1];
  EXPECT_EQ(q.position[0], -32.0f);
  EXPECT_FLOAT_EQ(q.position[2], 65535.0f / 512.0f - 32.0f);
  // Component 0 is omitted, so the first stored value belongs to component 1, where 32767 stands
  // for the square root of one half. The omitted one is rebuilt from the unit length: 1 - 0.5
  // leaves the same value.
  EXPECT_FLOAT_EQ(q.rotation[0], std::sqrt(0.5f));
  EXPECT_FLOAT_EQ(q.rotation[1], std::sqrt(0.5f));
  EXPECT_FALSE(d.solids);
  EXPECT_FALSE(d.kit_draws);
}

// A present grid with no wet cell keeps its full size, unlike an absent one, which leaves the
// vector empty.
TEST(ChunkFile, WaterMaskWithoutCellsGivesAllNaN) {
  ChunkFile f;
  f.water = std::vector<std::optional<std::int32_t>>(4225);
  const auto read = read_chunk_file(sample::write_chunk_file(f), {0, 0});
  ASSERT_FALSE(read.problem.has_value());
  ASSERT_EQ(read.data.water.size(), 4225u);
  for (const float w : read.data.water) ASSERT_TRUE(std::isnan(w));
}

TEST(ChunkFile, WaterMaskTakesCellsAcrossItsWordsAndIgnoresBitsPastTheLastCell) {
  // Cells 63 and 64 lie on either side of the first eight mask bytes, cell 4224 alone in the last byte, whose
  // other seven bits name no cell and take no delta.
  std::array<std::uint8_t, 529> mask{};
  mask[7] = 0x80;
  mask[8] = 0x01;
  mask[528] = 0xFF;
  ChunkBytes body;
  // The deltas add up along the masked cells: 256, 512, then -256, giving 1, 2 and -1 metres. If a
  // spare bit took a delta, it would eat the presence bytes that follow and the rest of the body
  // would be misread.
  body.f32(0).f32(0).u8(0).u8(1).raw(mask).zigzag(256).zigzag(256).zigzag(-768).u8(0).u8(0).varint(0);
  const auto read = read_chunk_file(file_of(body), {0, 0});
  ASSERT_FALSE(read.problem.has_value()) << *read.problem;
  const std::vector<float>& water = read.data.water;
  ASSERT_EQ(water.size(), 4225u);
  for (std::size_t k = 0; k < water.size(); ++k) {
    if (k == 63) {
      EXPECT_EQ(water[k], 1.0f);
    } else if (k == 64) {
      EXPECT_EQ(water[k], 2.0f);
    } else if (k == 4224) {
      EXPECT_EQ(water[k], -1.0f);
    } else {
      ASSERT_TRUE(std::isnan(water[k])) << k;
    }
  }
}

TEST(ChunkFile, KeepsContentOfAFileExportedForAnotherCoordinate) {
  const auto read = read_chunk_file(sample::write_chunk_file(sample::typical_chunk({3, -2})), {7, 7});
  ASSERT_TRUE(read.problem.has_value());
  EXPECT_EQ(*read.problem, "its file says it is ChunkCoord { i: 3, j: -2 }");
  EXPECT_EQ(read.data.coord, (ChunkCoord{7, 7}));
  EXPECT_EQ(read.data.heights.size(), 4225u);
  ASSERT_TRUE(read.data.solids);
  // Solids lie on the chunk the content is used for.
  for (const auto& c : read.data.solids->colliders) {
    // Chunk 7 spans 448 to 512 metres and the test allows 20 beyond. The file's own chunk 3 spans
    // 192 to 256, so colliders placed by the header's coordinate would fail.
    ASSERT_GE(c.x, 7 * 64.0 - 20);
    ASSERT_LE(c.x, 8 * 64.0 + 20);
  }
}

TEST(ChunkFile, ReadsEverySectionOfATypicalChunk) {
  const ChunkFile f = sample::typical_chunk({3, -2});
  const auto read = read_chunk_file(sample::write_chunk_file(f), {3, -2});
  ASSERT_FALSE(read.problem.has_value()) << *read.problem;
  const ChunkData& d = read.data;
  EXPECT_EQ(d.heights.size(), 4225u);
  EXPECT_EQ(d.water.size(), 4225u);
  EXPECT_EQ(d.ground_a.size(), 4225u);
  EXPECT_EQ(d.ground_b.size(), 4225u);
  EXPECT_EQ(d.model_names.size(), 24u);
  std::size_t stored = 0;
  for (const auto& list : f.placements) stored += list.size();
  ASSERT_GE(stored, 200u);
  // At least, not exactly: the settling pass runs after the body is read and the count may grow.
  // The placements from the body are expected to stay first, in file order.
  ASSERT_GE(d.placements.size(), stored);
  // Tints and flags of section 1 and 5 land on the body's placements in order.
  const auto tints = f.sections[0].second;
  for (std::size_t k = 0; k < stored; ++k) {
    ASSERT_EQ(d.placements[k].tint[0], static_cast<float>(tints[k]) / 100.0f) << k;
    // Tints are stored by channel, first components of the whole list, then second, then third, so
    // the third of placement k is at 2 * stored + k.
    ASSERT_EQ(d.placements[k].tint[2], static_cast<float>(tints[2 * stored + k]) / 100.0f) << k;
  }
  ASSERT_TRUE(d.cave.has_value());
  // Row 40, column 30 of a grid 65 cells wide.
  EXPECT_EQ(d.cave->floor[40 * 65 + 30], 12.0f + 30.0f / 256.0f);
  EXPECT_EQ(d.cave->roof[40 * 65 + 30], 16.0f);
  EXPECT_TRUE(std::isnan(d.cave->floor[0]));
  ASSERT_TRUE(d.mesh_a && d.mesh_b && d.mesh_c);
  // 120 triangles under the ground, then the lid over the cave's 19 by 19 metres, two triangles a metre.
  EXPECT_EQ(d.mesh_a->positions.size(), 3u * (120u + 2u * 19u * 19u));
  EXPECT_EQ(d.mesh_a->vertex_colours.size(), d.mesh_a->positions.size());
  EXPECT_TRUE(d.mesh_b->vertex_colours.empty());
  EXPECT_EQ(d.mesh_c->triangle_bytes.size(), 60u);
  ASSERT_TRUE(d.kit_draws);
  EXPECT_EQ(d.kit_draws->frames.size(), 4u);
  ASSERT_TRUE(d.solids);
  EXPECT_GE(d.solids->colliders.size(), 300u);
  // The colliders that stand above the ground are the trunks and posts of placements and the posts of the
  // drawn houses' walls on their feet (the doors only on the fronts): the sample world has no obstacle a
  // player cannot see.
  std::size_t standing = 0, walls = 0;
  const auto frames = sample::typical_house_frames();
  for (const auto& c : d.solids->colliders) {
    if (!(c.top > c.base)) continue;
    ++standing;
    // Colliders hold world positions and placements chunk-local ones, so the origin of chunk {3,
    // -2}, at 192 and -128, is taken off first.
    const double x = c.x - 64.0 * 3, z = c.z + 64.0 * 2;
    const bool at_placement = std::ranges::any_of(d.placements, [&](const auto& p) {
      return std::abs(p.position[0] - x) < 0.01 && std::abs(p.position[2] - z) < 0.01;
    });
    const auto on_wall = [&](bool front_only) {
      return std::ranges::any_of(frames, [&](const auto& m) {
        // Elements 3 and 11 are the x and z translation of the house frame. The test treats a
        // house as an unturned 8 by 6 metre rectangle from that corner, with its front along v =
        // 0.
        const double u = x - m[3], v = z - m[11];
        const bool along_x = u > -0.01 && u < 8.01 && (std::abs(v) < 0.01 || (!front_only && std::abs(v - 6) < 0.01));
        const bool along_z = !front_only && v > -0.01 && v < 6.01 && (std::abs(u) < 0.01 || std::abs(u - 8) < 0.01);
        return along_x || along_z;
      });
    };
    walls += !at_placement && on_wall(false);
    // A linked collider away from any placement is a door and must lie on the front wall; an
    // unlinked one may lie on any of the four.
    EXPECT_TRUE(at_placement || on_wall(c.link.has_value() && !at_placement))
        << "collider " << c.id << " at " << c.x << ", " << c.z;
  }
  EXPECT_GE(standing, 150u);
  EXPECT_GE(walls, 4u * 100u);
  EXPECT_EQ(d.solids->grid.offsets.size(),
            static_cast<std::size_t>(d.solids->grid.width) * static_cast<std::size_t>(d.solids->grid.height) + 1);
  const auto& props = d.solids->props;
  const std::size_t prop_count = props.ladders.size() + props.doors.size() + props.decks.size() + props.beds.size() +
                                 props.chests.size() + props.boards.size() + props.waystones.size() +
                                 props.dens.size() + props.stalls.size() + props.seats.size() + props.forages.size() +
                                 props.landmarks.size() + props.fires.size() + props.trees.size();
  // Sixty props of every kind, and a tree prop at every tree placement.
  std::size_t trees = 0;
  for (std::size_t m = 0; m < f.model_names.size(); ++m) {
    if (f.model_names[m].starts_with("tree/")) trees += f.placements[m].size();
  }
  EXPECT_GE(trees, 100u);
  EXPECT_EQ(prop_count, 60u + trees);
  EXPECT_EQ(props.trees.size(), 4u + trees);
  EXPECT_EQ(d.insides.size(), 6u);
  EXPECT_TRUE(d.insides[0].kit_draws);
  EXPECT_FALSE(d.insides[1].kit_draws);

  // Reading is a pure function of the bytes. NaN cells compare by their bits.
  auto again = read_chunk_file(sample::write_chunk_file(f), {3, -2}).data;
  auto same = d;
  // NaN never equals itself, so comparing these vectors directly would fail even for identical
  // reads.
  auto bits = [](const std::vector<float>& v) {
    std::vector<std::uint32_t> out;
    for (const float x : v) out.push_back(std::bit_cast<std::uint32_t>(x));
    return out;
  };
  EXPECT_EQ(bits(again.water), bits(same.water));
  EXPECT_EQ(bits(again.cave->floor), bits(same.cave->floor));
  EXPECT_EQ(bits(again.cave->roof), bits(same.cave->roof));
  // With the NaN-bearing grids compared and emptied, the rest can be compared as a whole. The two
  // reads hold separate solids and draw lists, so this also relies on equality looking at their
  // content rather than their pointers.
  again.water.clear();
  same.water.clear();
  again.cave.reset();
  same.cave.reset();
  EXPECT_EQ(again, same);
}

}  // namespace
}  // namespace ov_world::chunk_file
