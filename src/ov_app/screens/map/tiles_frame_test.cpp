/*
 * Checks the way from reply to atlas upload without real files or a decode lane, by building
 * replies and decode outcomes by hand. `take_replies` matches a reply to its request by number and
 * files the picture in `arrived` under the job number that the decode callback returns.
 * `take_decoded` then matches outcomes by that job number and adds to `uploads`. The state passes
 * from step to step in one `MapTiles`, so a test can start in the middle by filling `arrived` or
 * `requests` itself.
 */
#include "ov_app/screens/map/tiles_frame.hpp"

#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

namespace ov_app::ui::screens::map::tiles {
namespace {

constexpr std::string_view kGoodIndex = "origin 0\nsize 4096\nmpp 2\nlevels 5\ntile 256\n";

TEST(MapIndexText, KeysAreReadAndTheIndexChecked) {
  struct Case {
    std::string text;
    bool valid;
  };
  // Every key but `levels`, so the rows that add a level count to it pass or fail by that count
  // alone. 1 and 16 are the ends of the accepted range, and 4294967296 is one more than an
  // unsigned 32-bit number holds.
  const std::string base = "origin 0\nsize 4096\nmpp 2\ntile 256\n";
  const Case cases[] = {
      {base + "levels 0", false},    {base + "levels 17", false},  {base + "levels 16", true},
      {base + "levels 1", true},     {base + "levels -3", false},  {base + "levels 3.0", false},
      {base + "levels 4294967296", false},
      {"origin 0\nsize 4096\nmpp 2\nlevels 3\ntile 0", false},
      {"origin 0\nsize 4096\nmpp 0\nlevels 3\ntile 256", false},
      {"origin 0\nsize -1\nmpp 2\nlevels 3\ntile 256", false},
      {"origin 0\nsize nan\nmpp 2\nlevels 3\ntile 256", false},
      {"origin 0\nsize 4096\nmpp 2\nlevels 3", false},
      {"origin 0\nsize 4096\nmpp 2\nlevels 3\ntile 256\nsize x", false},  // a later bad value unsets the key
  };
  for (const Case& c : cases) EXPECT_EQ(parse_index(c.text).has_value(), c.valid) << c.text;

  // The text mixes what the reader has to get past: blank and `#` lines, a key without a value,
  // CRLF line ends, runs of spaces and an unknown key. `levels` comes twice, and the later 4
  // replaces the earlier +3.
  const auto read = parse_index(
      "   \n# origin 99\norigin\r\norigin   12.5  \r\nsize 8192\nmpp 0.5\nlevels +3\ntile 128\nlevels 4\nwho 1\n");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->origin, 12.5);
  EXPECT_EQ(read->size, 8192.0);
  EXPECT_EQ(read->mpp, 0.5);
  EXPECT_EQ(read->levels, 4u);
  EXPECT_EQ(read->tile, 128u);
  EXPECT_EQ(parse_index("levels +3\norigin 0\nsize 1\nmpp 1\ntile 1")->levels, 3u);
  // The reals take the game's float text: a leading "+", an infinity in any case.
  const auto signed_reals = parse_index("origin +12.5\nsize INF\nmpp +0.25\nlevels 1\ntile 1");
  // An infinite size passes because infinity is above 0, while the `nan` in the table fails
  // because it compares as above nothing.
  ASSERT_TRUE(signed_reals.has_value());
  EXPECT_EQ(signed_reals->origin, 12.5);
  EXPECT_EQ(signed_reals->mpp, 0.25);
}

// Asks numbered from 100, decodes numbered from 500; what was asked and decoded is kept.
struct MapReaders {
  std::vector<std::string> asked;
  std::vector<std::vector<std::uint8_t>> decoded;
  // Both callbacks capture `this`, so a `MapReaders` has to stay where it was made: the callbacks
  // of a copy would still write into the first object's lists.
  std::function<std::uint64_t(std::string_view)> ask = [this](std::string_view path) {
    asked.emplace_back(path);
    // The size is read after the append, so the first path gets 100 and the second 101. After
    // `start_tiles` these are the index and the icons, and a root tile asked for next gets 102.
    return 100 + asked.size() - 1;
  };
  std::function<std::uint64_t(std::vector<std::uint8_t>)> decode = [this](std::vector<std::uint8_t> bytes) {
    decoded.push_back(std::move(bytes));
    return 500 + decoded.size() - 1;
  };
};

// Serves for any reply that has bytes, pictures included: nothing here decodes them, so "png!"
// will do for a picture.
ov_platform::assets::AssetReply index_reply(std::uint64_t number, std::string_view text) {
  return {number, "", std::vector<std::uint8_t>(text.begin(), text.end())};
}
ov_platform::assets::AssetReply absent_reply(std::uint64_t number) {
  return {number, "", std::unexpected(ov_platform::assets::AssetError{ov_platform::assets::AssetError::Kind::NotFound, ""})};
}

TEST(MapPicturesFrame, TheIndexAsksForItsRootTileAndPicturesGoToTheLane) {
  ov_platform::testing::CapturingLogger logger;
  MapReaders r;
  MapTiles tiles;
  start_tiles(tiles, r.ask);
  EXPECT_EQ(r.asked, (std::vector<std::string>{"map/index.txt", "map/icons.png"}));
  std::vector<ov_platform::assets::AssetReply> replies;
  // The icons' reply (101) comes before the index's (100), so the match has to go by number and
  // not by order. 77 was never given out.
  replies.push_back(index_reply(101, "png!"));
  replies.push_back(index_reply(77, "stray"));
  replies.push_back(index_reply(100, kGoodIndex));
  take_replies(tiles, std::move(replies), r.ask, r.decode);
  EXPECT_TRUE(tiles.loaded);
  EXPECT_FALSE(tiles.index_bad);
  // Five levels are numbered 0 to 4, and the root is the single tile 0, 0 of the last one.
  EXPECT_EQ(tiles.root, (Key{4, 0, 0}));
  EXPECT_EQ(r.asked.back(), "map/4/0_0.png");
  ASSERT_EQ(r.decoded.size(), 1u) << "the stray reply is dropped";
  ASSERT_EQ(tiles.arrived.size(), 1u);
  // From here the picture goes by the job number 500 and no longer by its request number 101,
  // since a decode outcome carries just the job number.
  EXPECT_EQ(tiles.arrived[0].request, 500u);
  EXPECT_EQ(tiles.arrived[0].picture, MapPicture{Icons{}});

  // A missing tile warns; a missing icons file says nothing.
  tiles.requests.push_back({900, Icons{}});
  // 102 is the root tile's request. 900 is the icons request added by hand above, needed because
  // the first one has been answered already.
  std::vector<ov_platform::assets::AssetReply> misses;
  misses.push_back(absent_reply(102));
  misses.push_back(absent_reply(900));
  take_replies(tiles, std::move(misses), r.ask, r.decode);
  EXPECT_EQ(logger.records(), std::vector<std::string>{
                                  "WARN ov_app::ui::screens::map::tiles: map tile Key { level: 4, i: 0, j: 0 }: not found"});
  EXPECT_FALSE(tiles.icons_requested);
  EXPECT_TRUE(tiles.requests.empty());
}

TEST(MapPicturesFrame, AMissingOrBadIndexAsksForNoTiles) {
  for (const bool missing : {true, false}) {
    ov_platform::testing::CapturingLogger logger;
    MapReaders r;
    MapTiles tiles;
    start_tiles(tiles, r.ask);
    std::vector<ov_platform::assets::AssetReply> replies;
    // "levels 0" arrives as a good reply and fails only in parsing, so the two rounds reach
    // `index_bad` by different ways.
    replies.push_back(missing ? absent_reply(100) : index_reply(100, "levels 0\n"));
    take_replies(tiles, std::move(replies), r.ask, r.decode);
    EXPECT_TRUE(tiles.index_bad);
    // Still just the index and the icons: no root tile is asked for.
    EXPECT_EQ(r.asked.size(), 2u);
    // A missing index is logged once, at INFO; for a bad one `take_replies` logs nothing and the
    // flag alone tells.
    EXPECT_EQ(logger.records().size(), missing ? 1u : 0u);
    if (missing) {
      EXPECT_TRUE(logger.records()[0].starts_with(
          "INFO ov_app::ui::screens::map::tiles: the world map's pictures: not found"));
    }
  }
}

// Makes a picture whose pixels name their own place, so that a test can tell from an upload which
// part of the source was copied. Both numbers are kept in one byte and wrap at 256: column 511
// reads as 255.
files::image_decode::DecodeOutcome decoded_picture(std::uint64_t job, std::uint32_t w, std::uint32_t h) {
  ov_assets::image::DecodedImage image{w, h, ov_assets::image::ZeroedBytes(std::size_t{w} * h * 4)};
  auto bytes = image.pixels.bytes();
  for (std::size_t k = 0; k < bytes.size(); k += 4) {
    const std::size_t pixel = k / 4;
    bytes[k] = static_cast<std::uint8_t>(pixel % w);  // the column
    bytes[k + 1] = static_cast<std::uint8_t>(pixel / w);  // the row
  }
  return {job, std::move(image)};
}

// Pushes the outcome because a braced list would copy it, pixels and all, where this moves it.
std::vector<files::image_decode::DecodeOutcome> only(files::image_decode::DecodeOutcome outcome) {
  std::vector<files::image_decode::DecodeOutcome> list;
  list.push_back(std::move(outcome));
  return list;
}

TEST(MapPicturesFrame, IconsAreCutToOneCellAndTilesOfTheWrongSizeDropped) {
  struct Case {
    std::uint32_t w, h;
    std::uint32_t upload_w, upload_h;
  };
  // The first picture is larger than a cell and gets cut; the second is smaller and keeps its
  // size.
  for (const Case& c : {Case{512, 512, 256, 256}, Case{100, 50, 100, 50}}) {
    MapTiles tiles;
    tiles.arrived.push_back({3, Icons{}});
    take_decoded(tiles, only(decoded_picture(3, c.w, c.h)));
    ASSERT_EQ(tiles.uploads.size(), 1u);
    const TileUpload& up = tiles.uploads[0];
    EXPECT_EQ(std::tuple(up.x, up.y, up.width, up.height, up.page), std::tuple(0u, 0u, c.upload_w, c.upload_h, 1));
    ASSERT_EQ(up.rgba.size(), std::size_t{c.upload_w} * c.upload_h * 4);
    // The last pixel is the source's (upload_w − 1, upload_h − 1): the top-left part, row by row.
    EXPECT_EQ(up.rgba[up.rgba.size() - 4], static_cast<std::uint8_t>(c.upload_w - 1));
    // The row byte is what catches a copy that ignores the source's row length. Taking the first
    // 65536 pixels of the 512 wide picture in one run would end at column 511, row 127: the column
    // byte would still read 255, but the row byte would be 127.
    EXPECT_EQ(up.rgba[up.rgba.size() - 3], static_cast<std::uint8_t>(c.upload_h - 1));
    EXPECT_TRUE(tiles.icons_ready);
  }
  ov_platform::testing::CapturingLogger logger;
  MapTiles tiles;
  tiles.arrived.push_back({4, Tile{Key{1, 2, 3}}});
  tiles.arrived.push_back({5, Icons{}});
  tiles.icons_requested = true;
  std::vector<files::image_decode::DecodeOutcome> outcomes;
  outcomes.push_back(decoded_picture(4, 255, 256));
  outcomes.push_back({5, std::unexpected(std::string("bad signature"))});
  outcomes.push_back(decoded_picture(6, 256, 256));  // no such job
  take_decoded(tiles, std::move(outcomes));
  EXPECT_TRUE(tiles.uploads.empty());
  EXPECT_FALSE(tiles.icons_requested);
  EXPECT_EQ(logger.records(),
            (std::vector<std::string>{"WARN ov_app::ui::screens::map::tiles: map tile Key { level: 1, i: 2, j: 3 }: 255x256",
                                      "WARN ov_app::ui::screens::map::tiles: map picture Icons: bad signature"}));
}

TEST(MapPicturesFrame, AFullCacheReplacesTheLeastRecentlyUsedTileButNeverTheRoot) {
  MapTiles tiles;
  tiles.root = Key{4, 0, 0};
  std::uint64_t job = 0;
  auto place = [&](Key key) {
    tiles.arrived.push_back({job, Tile{key}});
    take_decoded(tiles, only(decoded_picture(job, 256, 256)));
    ++job;
  };
  place(*tiles.root);
  // The frame number rises with each tile, so slot k is last used at frame k, and upload k belongs
  // to slot k because nothing empties `uploads` here.
  for (std::uint32_t k = 1; k < kSlotCount; ++k) {
    ++tiles.frame;
    place(Key{0, k, 0});
  }
  // Slot to atlas cell: slot 14 sits in page 1 at (768, 768), slot 15 in page 2 at (0, 0).
  EXPECT_EQ(std::tuple(tiles.uploads[14].page, tiles.uploads[14].x, tiles.uploads[14].y), std::tuple(1, 768u, 768u));
  EXPECT_EQ(std::tuple(tiles.uploads[15].page, tiles.uploads[15].x, tiles.uploads[15].y), std::tuple(2, 0u, 0u));
  EXPECT_EQ(std::tuple(tiles.uploads[30].page, tiles.uploads[30].x, tiles.uploads[30].y), std::tuple(2, 768u, 768u));
  // Without this, slot 1 would be the first to go at frame 31.
  tiles.slots[1].last_used = 50;  // drawn lately
  for (int k = 0; k < 40; ++k) {
    ++tiles.frame;
    place(Key{1, static_cast<std::uint32_t>(k), 1});
  }
  EXPECT_EQ(tiles.slots[0].key, tiles.root) << "the root tile outlives any number of newer tiles";
  // Frames 31 to 59 refill slots 2 to 30, since slot 1 counts as used at 50. Frames 60 to 70 then
  // refill slots 2 to 12, which leaves slot 13, last filled at frame 42, as the oldest.
  EXPECT_EQ(choose_slot(tiles), 13u) << "the oldest non-root slot goes next";
  // The root is made the oldest of all, so only the rule that spares it can lead to slot 5.
  tiles.slots[0].last_used = 0;
  tiles.slots[5].last_used = 1;
  tiles.slots[9].last_used = 1;
  EXPECT_EQ(choose_slot(tiles), 5u) << "the first of equally old slots";
}

}  // namespace
}  // namespace ov_app::ui::screens::map::tiles
