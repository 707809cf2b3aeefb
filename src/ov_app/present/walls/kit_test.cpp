/*
 * Tests the surfaces parser on literal texts and the loading steps on real files in a scratch
 * folder. `KitWorld` stands in for the play world: each `frame` resets the counter, makes one
 * `load_kit_with` call and returns the holds it added. File replies come in their own time, so the
 * loading tests repeat frames until a condition holds instead of counting them. The last test
 * needs no files and sets the kit's fields by hand.
 */
#include "ov_app/present/walls/kit.hpp"

#include "ov_app/sample/ktx2_writer.hpp"
#include "ov_app/sample/sample_kit.hpp"
#include "ov_app/testing/recorded_log.hpp"
#include "ov_assets/sample/png_writer.hpp"
#include "ov_platform/testing/helpers.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>

namespace ov_app::walls {
namespace {

TEST(ParseSurfaces, ReadsTheLinesAndSharesLayers) {
  // One text covers a line of only spaces and a tab, a CRLF ending, words past the eighth, a layer
  // used twice, and numbers with a sign or an exponent.
  const auto kit = parse_surfaces(
      "# the kit\n"
      "\n"
      "   \t\n"
      "stone - 0 2 0 0.5 0.5 0.5\r\n"
      "slate roof 1 1.5 0.02 1 1 1 extra words\n"
      "tile roof true 1 0 1 1 1\n"
      "thatch straw 01 +2 1e-2 inf NaN -0\n");
  ASSERT_TRUE(kit.has_value()) << kit.error();
  ASSERT_EQ(kit->surfaces.size(), 4u);
  EXPECT_EQ(kit->surfaces[0], (WallSurface{"stone", 0, 0, 2.0f, 0.0f, {0.5f, 0.5f, 0.5f}, false}));
  EXPECT_EQ(kit->surfaces[1].layer, 0u);
  EXPECT_TRUE(kit->surfaces[1].turned);
  EXPECT_EQ(kit->surfaces[2].has_layer, 1u);
  EXPECT_EQ(kit->surfaces[2].layer, 0u) << "two surfaces of one layer share it";
  EXPECT_FALSE(kit->surfaces[2].turned) << "\"true\" is not \"1\"";
  EXPECT_FALSE(kit->surfaces[3].turned) << "nor is \"01\"";
  // This surface is checked field by field: its tint holds a NaN, which never equals itself, so
  // comparing whole `WallSurface` values would fail.
  EXPECT_EQ(kit->surfaces[3].layer, 1u);
  EXPECT_EQ(kit->surfaces[3].depth, 0.01f);
  EXPECT_EQ(kit->layers, (std::vector<std::string>{"roof", "straw"}));
  const auto files = kit_texture_files(*kit);
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(files[0], (textures::TextureFile{"textures/kit-roof.ktx2", 0}));
  EXPECT_EQ(files[1], (textures::TextureFile{"textures/kit-roof-n.ktx2", 2}));
  EXPECT_EQ(files[3], (textures::TextureFile{"textures/kit-straw-n.ktx2", 2}));
}

TEST(ParseSurfaces, CommentsAloneGiveAnEmptyKit) {
  const auto kit = parse_surfaces("# one\n#two\n\n");
  ASSERT_TRUE(kit.has_value());
  EXPECT_TRUE(kit->surfaces.empty());
  EXPECT_TRUE(kit->layers.empty());
}

std::string surfaces(int count) {
  std::string text;
  for (int k = 0; k < count; ++k) text += fmt::format("s{} - 0 1 0 1 1 1\n", k);
  return text;
}

TEST(ParseSurfaces, ErrorsWordForWord) {
  struct Case {
    std::string text;
    std::string error;
  };
  // In the first text the blanks before "#" keep it from being a comment, so it counts as a line
  // of two words; the second has seven, one too few. The last one holds a single backslash once
  // the literal is read.
  const Case cases[] = {
      {"  # x\n", "surfaces.txt:   # x"},
      {"stone - 0 2 0 0.5 0.5\n", "surfaces.txt: stone - 0 2 0 0.5 0.5"},
      {"stone - 0 2 0 half 0.5 0.5\n", "surfaces.txt: half: invalid float literal"},
      {"stone - 0 2 0 0x1 0.5 0.5\n", "surfaces.txt: 0x1: invalid float literal"},
      {surfaces(33), "33 layers: more than 32"},
      {"stone ../up 0 2 0 1 1 1\n", "surfaces.txt: stone ../up 0 2 0 1 1 1"},
      {"stone a/b 0 2 0 1 1 1\n", "surfaces.txt: stone a/b 0 2 0 1 1 1"},
      {"stone a\\b 0 2 0 1 1 1\n", "surfaces.txt: stone a\\b 0 2 0 1 1 1"},
  };
  for (const Case& c : cases) {
    const auto kit = parse_surfaces(c.text);
    ASSERT_FALSE(kit.has_value()) << c.text;
    EXPECT_EQ(kit.error(), c.error);
  }
  // The limit itself is allowed; the 33 above is the first count refused.
  EXPECT_TRUE(parse_surfaces(surfaces(32)).has_value());
}

void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::filesystem::create_directories(path.parent_path());
  // The stream is a temporary, so it is flushed and closed when this statement ends, before a test
  // starts a reader on the folder.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> atlas_png() {
  ov_assets::sample::PngWriter png{1, 2, 8, ov_assets::sample::kRgba};
  // One pixel wide and two high, four samples a pixel: byte 7 is the alpha of the lower row, the 0
  // that the loading test looks up again.
  png.samples = {10, 20, 30, 255, 40, 50, 60, 0};
  return png.bytes();
}

struct KitWorld {
  explicit KitWorld(const std::filesystem::path& root) {
    kit.assets = ov_platform::assets::Assets::start(root.string());
    kit.root = root.string();
  }
  std::uint32_t frame(std::uint8_t format = 1, bool menus = false) {
    pending.reset();
    load_kit_with(kit, pending, menus, format);
    // The loader appears only once a call has parsed the surfaces, so its hook can be set no
    // earlier than after that call. Jobs started from then on run at once on the calling thread.
    if (kit.textures) kit.textures->start = [](std::move_only_function<void()> job) { job(); };
    return pending.get();
  }
  WallKit kit;
  ov_world::settle::Pending pending;
};

TEST(LoadKit, ReadsBothFilesThenTheLayerTexturesAndSettles) {
  ov_platform::testing::ScratchDir dir;
  ov_platform::testing::write_text(dir.path() / "kit/surfaces.txt", "stone - 0 2 0 1 1 1\nslate roof 0 1 0 1 1 1\n");
  write_file(dir.path() / "kit/atlas.png", atlas_png());
  const auto ktx = sample::write_ktx2({.vk_format = 37, .width = 1, .height = 1, .levels = {{1, 2, 3, 4}}});
  write_file(dir.path() / "textures/kit-roof.ktx2", ktx);
  write_file(dir.path() / "textures/kit-roof-n.ktx2", ktx);
  KitWorld w(dir.path());
  EXPECT_EQ(w.frame(), 1u) << "nothing can have been parsed before the first step asks";
  // A frame returns 0 here only when both files are in and no layer texture is waiting, or when
  // the kit has failed, which is ruled out below.
  ASSERT_TRUE(ov_platform::testing::eventually([&] { return w.frame() == 0; }));
  ASSERT_TRUE(w.kit.atlas.has_value());
  EXPECT_EQ(w.kit.atlas->height, 2u);
  EXPECT_EQ(w.kit.atlas->pixels[7], 0);
  ASSERT_TRUE(w.kit.surfaces.has_value());
  EXPECT_EQ(w.kit.surfaces->surfaces.size(), 2u);
  EXPECT_EQ(kit_level(w.kit), 2);
  EXPECT_FALSE(w.kit.failed);
}

TEST(LoadKit, AFailedFileSetsFailedAndStopsHoldingLoadingWhatSucceededStays) {
  ov_platform::testing::ScratchDir dir;
  ov_platform::testing::write_text(dir.path() / "kit/surfaces.txt", "stone - 0 2 0 1 1 1\n");
  testing::RecordedLog log;
  KitWorld w(dir.path());
  // Waits for `pending` to empty, not for a frame of 0: a failure stops the hold at once, while
  // the other file's reply may still be out. The frame runs before the check because `pending` is
  // also empty before anything is asked for.
  ASSERT_TRUE(ov_platform::testing::eventually([&] {
    w.frame();
    return w.kit.pending.empty();
  }));
  EXPECT_TRUE(w.kit.failed);
  EXPECT_TRUE(w.kit.surfaces.has_value());
  EXPECT_EQ(w.frame(), 0u);
  // One warning over all those frames, as the files are asked for only once.
  EXPECT_EQ(log.count_containing("kit/atlas.png: not found; the buildings' walls go without the kit's surfaces ("), 1u);
}

TEST(LoadKit, ABadAtlasOrSurfacesFileIsOneWarning) {
  ov_platform::testing::ScratchDir dir;
  ov_platform::testing::write_text(dir.path() / "kit/surfaces.txt", "stone - 0 2 0 x 1 1\n");
  // Three bytes are shorter than the PNG signature, so decoding fails while reading the file
  // succeeds.
  const std::vector<std::uint8_t> junk{1, 2, 3};
  write_file(dir.path() / "kit/atlas.png", junk);
  testing::RecordedLog log;
  KitWorld w(dir.path());
  ASSERT_TRUE(ov_platform::testing::eventually([&] {
    w.frame();
    return w.kit.pending.empty();
  }));
  EXPECT_TRUE(w.kit.failed);
  EXPECT_FALSE(w.kit.surfaces.has_value());
  EXPECT_FALSE(w.kit.atlas.has_value());
  EXPECT_EQ(log.count_containing("surfaces.txt: x: invalid float literal"), 1u);
  EXPECT_EQ(log.count_containing("kit/atlas.png: ImageError { message: \""), 1u);
}

TEST(LoadKit, TheSampleKitLoadsWholeWithoutAWarning) {
  ov_platform::testing::ScratchDir dir;
  sample::write_sample_kit(dir.path());
  testing::RecordedLog log;
  KitWorld w(dir.path());
  ASSERT_TRUE(ov_platform::testing::eventually([&] { return w.frame() == 0; }));
  EXPECT_FALSE(w.kit.failed);
  ASSERT_TRUE(w.kit.surfaces.has_value());
  EXPECT_EQ(w.kit.surfaces->surfaces.size(), 22u);
  EXPECT_EQ(w.kit.surfaces->surfaces[21].name, "banner");
  EXPECT_EQ(w.kit.surfaces->layers, (std::vector<std::string>{"stone", "roof"}));
  ASSERT_TRUE(w.kit.atlas.has_value());
  // The sample picture has four pixel rows for each of the 22 surfaces.
  EXPECT_EQ(w.kit.atlas->height, 4u * 22u);
  EXPECT_EQ(kit_level(w.kit), 2);
  for (const auto& slot : w.kit.textures->slots) EXPECT_TRUE(std::holds_alternative<textures::Ready>(slot));
  EXPECT_EQ(log.count_containing("ov_app::walls"), 0u);
}

TEST(LoadKit, BehindTheMenusNothingIsAskedFor) {
  ov_platform::testing::ScratchDir dir;
  KitWorld w(dir.path());
  // The menus check comes before the request, so even with a reader and a known format nothing is
  // sent.
  EXPECT_EQ(w.frame(1, true), 0u);
  EXPECT_FALSE(w.kit.requested);
}

TEST(LoadKit, ParsedSurfacesWithoutLayersCountAsFinishedAtLevelTwo) {
  WallKit kit;
  kit.atlas = KitAtlas{};
  kit.surfaces = KitSurfaces{};
  EXPECT_FALSE(kit_pending(kit, true)) << "no loader: nothing added";
  EXPECT_EQ(kit_level(kit), 1);
  // A loader with no files counts as finished from the start, which lifts the level from 1 to 2.
  kit.textures = textures::texture_loader("", {});
  EXPECT_EQ(kit_level(kit), 2);
  EXPECT_FALSE(kit_pending(kit, true));
}

}  // namespace
}  // namespace ov_app::walls
