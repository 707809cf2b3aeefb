/*
 * Pins the byte layout, round trips and error texts of the record codecs. Sizes are written out as
 * sums of field widths, so a changed width or an added field fails here even when writer and
 * reader still agree with each other. Round trips also check that the reader stops exactly at the
 * end of the input, and the last test cuts or alters valid encodings to see which field is refused
 * and at which offset.
 */
#include "ov_world/record_codecs.hpp"

#include "ov_world/chunk_content.hpp"
#include "ov_world/chunk_wire.hpp"
#include "ov_world/testing/sample_chunks.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ov_world::record_codecs {
namespace {

using ov_platform::wire::Reader;
using ov_platform::wire::Writer;

// A tile with four elements in every list, matching its 2 by 2 size. Negative origins and heights,
// a water value of 255 and a snow line value of 64535 exercise signs and the upper ends of ranges.
far::FarTerrain two_by_two() {
  far::FarTerrain t;
  t.origin = {-4096, 2048};
  t.spacing = 32;
  t.columns = 2;
  t.rows = 2;
  t.fine_origin = {-4000, 2100};
  t.heights = {1.5f, 2.5f, -3.0f, 100.0f};
  t.colours = {{{1, 2, 3}}, {{4, 5, 6}}, {{7, 8, 9}}, {{10, 11, 12}}};
  t.quarter_values = {0.25f, 0.5f, 63.75f, 0};
  t.water = {0, 255, 128, 1};
  t.snow_line = {-1000, 200, 64535, 0};
  return t;
}

TEST(FarTileAttachment, EmptyTileTakes76BytesInFieldOrder) {
  far::FarTerrain t;
  t.origin = {1, 2};
  t.spacing = 3;
  t.columns = 4;
  t.rows = 5;
  t.fine_origin = {6, 7};
  const auto bytes = encode_far_tile_attachment(t);
  ASSERT_EQ(bytes.size(), 76u);
  // Each fixed field holds a different small number, so two swapped fields would show. The low
  // byte comes first, and columns and rows fill eight bytes each.
  const std::vector<std::uint8_t> fixed(bytes.begin(), bytes.begin() + 36);
  EXPECT_EQ(fixed, (std::vector<std::uint8_t>{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0, 0,
                                              0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 7, 0, 0, 0}));
  // The remaining 40 bytes are the five list counts, 8 bytes each and all zero.
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 36, bytes.end()), std::vector<std::uint8_t>(40, 0));
}

TEST(FarTileAttachment, ListsCarryTheirElementWidthsAndRoundTrip) {
  const far::FarTerrain t = two_by_two();
  const auto bytes = encode_far_tile_attachment(t);
  // Each bracket is an 8-byte count plus four elements: 4 bytes for a height, quarter value or
  // snow line value, 3 for a colour and 1 for water. The total is 140.
  EXPECT_EQ(bytes.size(), 36u + (8 + 16) + (8 + 12) + (8 + 16) + (8 + 4) + (8 + 16));
  Reader in(bytes);
  const auto back = read_far_tile(in);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, t);
  EXPECT_TRUE(in.at_end());

  const std::vector<far::FarTerrain> tiles = {t, far::FarTerrain{}, t};
  const auto list = encode_far_tiles_attachment(tiles);
  // The list's own count, two full tiles and one empty tile: 8 + 280 + 76 = 364 bytes.
  EXPECT_EQ(list.size(), 8 + 2 * bytes.size() + 76);
  EXPECT_EQ(std::vector<std::uint8_t>(list.begin() + 8, list.begin() + 8 + bytes.size()), bytes);
  EXPECT_EQ(encode_far_tiles_attachment({}), std::vector<std::uint8_t>(8, 0));
}

TEST(ChunkDataAttachment, IsTheChunkWireFormWithoutAProblem) {
  const auto data = testing::full_chunk_data();
  const auto bytes = encode_chunk_data_attachment(data);
  Writer out;
  chunk_wire::write_chunk_data(data, out);
  EXPECT_EQ(bytes, out.bytes());
  Reader in(bytes);
  const auto back = chunk_wire::read_chunk_data(in);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_TRUE(in.at_end());
  // Encoding the decoded chunk again must give the same bytes, so a field lost in reading would
  // show without comparing the chunks themselves.
  EXPECT_EQ(encode_chunk_data_attachment(*back), bytes);
}

TEST(RecordAttachments, TravelWithTheirRecordsWireFormAsTheirBody) {
  const auto tile = std::make_shared<const far::FarTerrain>(two_by_two());
  const auto shared_tile = far_tile_attachment(tile);
  // Compares the pointers, not the tiles, so an equal copy would fail.
  EXPECT_EQ(shared_tile->data<far::FarTerrain>(), tile) << "shared, not copied";
  EXPECT_EQ(shared_tile->body(), encode_far_tile_attachment(*tile));
  const auto tiles = std::make_shared<const std::vector<far::FarTerrain>>(std::vector{*tile, far::FarTerrain{}});
  EXPECT_EQ(far_tiles_attachment(tiles)->body(), encode_far_tiles_attachment(*tiles));
  // This call makes another attachment, later than shared_tile, and its id must be the greater
  // one.
  EXPECT_GT(far_tiles_attachment(tiles)->id(), shared_tile->id()) << "each made under a fresh id";

  // The content that chunk loading puts on a chunk entity: the lanes attach it as it is.
  const chunk_data::ChunkData data = testing::full_chunk_data();
  const chunk_data::ChunkContent content = chunk_data::ChunkContent::make(data);
  EXPECT_EQ(content.attachment->body(), encode_chunk_data_attachment(data));
}

TEST(FarBuildingGroup, RoundTripsWithItsItems) {
  far_buildings::FarBuildingTile group{-3, 7, {}};
  Writer empty;
  write_far_building_group(group, empty);
  // x and z take 4 bytes each and the chunk count 8.
  EXPECT_EQ(empty.size(), 16u);
  group.chunks.push_back({});
  Writer bare_item;
  write_far_building_group(group, bare_item);
  EXPECT_EQ(bare_item.size(), 16u + 28u);

  // The two items differ in their list lengths, nine and nine against none and one, so a count
  // taken from the wrong list would break the round trip.
  group.chunks = {{-48, 112, -2560, {1, 2, 3, 65535, 0, 9, 8, 7, 6}, {10, 20, 30, 40, 50, 60, 70, 80, 90}},
                  {-47, 112, 0, {}, {1}}};
  Writer out;
  write_far_building_group(group, out);
  // Written twice so that the second read succeeds only if the first consumed exactly its own
  // bytes.
  write_far_building_group(group, out);
  Reader in(out.bytes());
  for (int k = 0; k < 2; ++k) {
    const auto back = read_far_building_group(in);
    ASSERT_TRUE(back.has_value()) << back.error();
    EXPECT_EQ(*back, group);
  }
  EXPECT_TRUE(in.at_end());
}

TEST(CliffAndCoverRecords, RoundTripAtTheirFixedSizes) {
  const CliffRecord cliff{{1.5, -2.25, 1e300}, 0.125, 0xFFFFFFFFFFFFFFFFull, 42};
  // 513 has two different bytes (2 and 1), and the four-byte fields all differ from one another,
  // so a swap made in only the writer or the reader breaks the equality.
  const CoverRecord cover{513, 7, {1, 2, 3}, 0x3F800000u, 4, 5, 6, 7, {8, 9}, 0xCAFEBABEu};
  Writer out;
  write_cliff_record(cliff, out);
  EXPECT_EQ(out.size(), 48u);
  write_cover_record(cover, out);
  EXPECT_EQ(out.size(), 48u + 47u);
  Reader in(out.bytes());
  // Comparing an expected with a plain record is true only when it holds a value, so a failed read
  // fails here as well.
  EXPECT_EQ(read_cliff_record(in), cliff);
  EXPECT_EQ(read_cover_record(in), cover);
  EXPECT_TRUE(in.at_end());
}

TEST(RecordReaders, RefuseCutShortInputWithTheWireTexts) {
  Writer cover;
  write_cover_record({}, cover);
  Writer cliff;
  write_cliff_record({}, cliff);
  Writer group;
  // This group takes 51 bytes: x, z and the chunk count end at 16, the item's three numbers at 28,
  // its coordinate count at 36, the three coordinates at 42, the colour count at 50 and the one
  // colour at 51.
  write_far_building_group({1, 2, {{3, 4, 5, {1, 2, 3}, {9}}}}, group);
  auto group_long_count = group.bytes();
  // Byte 8 is the low byte of the count after x and z. Only 35 bytes follow the count, so a length
  // of 100 is refused before an item is read.
  group_long_count[8] = 100;  // the item count
  auto item_long_indices = group.bytes();
  item_long_indices[28] = 8;  // the first item's index count: 8 u16 need 16 bytes, 15 are left
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    int record;  // 0 cover, 1 cliff, 2 group, 3 far tile
    std::string error;
  };
  const auto cut = [](const std::vector<std::uint8_t>& b, std::size_t n) {
    return std::vector<std::uint8_t>(b.begin(), b.begin() + n);
  };
  const auto tile = encode_far_tile_attachment(two_by_two());
  // The offset in a text is where the refused read began, not where the input ends: with 46 bytes,
  // the cover's last word starts at 43 and finds only 3 of its 4 bytes. A list is refused as a
  // whole: the cut tile's four heights need 16 bytes from offset 44, where 5 are left.
  const Case cases[] = {
      {"cover with 46 bytes", cut(cover.bytes(), 46), 0, "4 bytes past the end at 43"},
      {"cover with nothing", {}, 0, "2 bytes past the end at 0"},
      {"cover cut in its triple", cut(cover.bytes(), 9), 0, "4 bytes past the end at 7"},
      {"cliff with 47 bytes", cut(cliff.bytes(), 47), 1, "8 bytes past the end at 40"},
      {"cliff cut in its triple", cut(cliff.bytes(), 20), 1, "8 bytes past the end at 16"},
      {"group without b", cut(group.bytes(), 6), 2, "4 bytes past the end at 4"},
      {"group item count past the end", group_long_count, 2, "length 100 past the end"},
      {"item indices past the end", item_long_indices, 2, "16 bytes past the end at 36"},
      {"item without its bytes", cut(group.bytes(), group.size() - 9), 2,
       "8 bytes past the end at " + std::to_string(group.size() - 9)},
      {"far tile cut in its heights", cut(tile, 36 + 8 + 5), 3, "16 bytes past the end at 44"},
  };
  // Every case must be input that its reader refuses, since error() may be called only on an
  // expected that holds no value.
  for (const Case& c : cases) {
    Reader in(c.bytes);
    std::string error;
    switch (c.record) {
      case 0:
        error = read_cover_record(in).error();
        break;
      case 1:
        error = read_cliff_record(in).error();
        break;
      case 2:
        error = read_far_building_group(in).error();
        break;
      default:
        error = read_far_tile(in).error();
        break;
    }
    EXPECT_EQ(error, c.error) << c.name;
  }
}

}  // namespace
}  // namespace ov_world::record_codecs
