/*
 * Checks how a kit is packed into the layers block, then what the GPU objects made from a kit
 * really hold. The `KitLayers` tests need no device: `floats_of` turns the packed bytes into
 * floats, and the tests index them by position, 32 rows of 8 first, then the counts at 256 and the
 * special layers at 260. The `KitGpu` tests take their device, layout and samplers from the
 * fixture, build through `make` and read textures and block back to compare them byte for byte. An
 * empty error list is part of what they expect, since a wrong format or binding may show only
 * there.
 */
#include "ov_render/passes/ground/building_kit_textures.hpp"

#include "ov_gpu/testing/lavapipe.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace ov_render {
namespace {

// The bytes are copied rather than cast, which keeps the read free of alignment and aliasing
// trouble. The indices in the tests are float indices, so byte offset 1024 of the block is float
// 256.
std::array<float, kKitLayersBytes / 4> floats_of(const KitSurfaces& kit) {
  std::array<float, kKitLayersBytes / 4> floats{};
  const auto bytes = kit_layer_bytes(kit);
  std::memcpy(floats.data(), bytes.data(), bytes.size());
  return floats;
}

// Level l is filled with `value + l`, so levels uploaded in the wrong order would differ in
// content as well as size. `rgba_image(4, 10, 3)` gives 64 bytes of 10, 16 of 11 and 4 of 12; the
// side stops at 1 however many levels are asked for.
PictureLevels rgba_image(std::uint32_t side, std::uint8_t value, std::uint32_t levels = 1) {
  PictureLevels image{.levels = {}, .width = side, .height = side, .srgb = 1, .kind = PictureKind::Rgba8};
  for (std::uint32_t l = 0; l < levels; ++l) {
    const std::uint32_t s = std::max(1u, side >> l);
    image.levels.emplace_back(4u * s * s, static_cast<std::uint8_t>(value + l));
  }
  return image;
}

TEST(KitLayers, AnEmptyKitHasNoLayersNoPaintsAndNoSpecialLayers) {
  const auto f = floats_of({});
  for (std::size_t i = 0; i < 256; ++i) EXPECT_EQ(f[i], 0.0f) << i;
  EXPECT_EQ(f[256], 0.0f);
  EXPECT_EQ(f[257], 0.0f);
  // Zero is a valid layer index, so a special layer the kit lacks has to be written as -1.
  for (std::size_t i = 260; i < 264; ++i) EXPECT_EQ(f[i], -1.0f);
}

TEST(KitLayers, RowsKindsPaintsAndSpecialLayers) {
  KitSurfaces kit;
  kit.paints = {rgba_image(2, 10), rgba_image(2, 20)};
  // Row i starts at float 8 * i and holds paint, span, the fourth field, the flag, three colour
  // floats and the kind. Thatch is layer 4, so its kind is at 4 * 8 + 7 = 39.
  kit.layers = {
      {"plaster", 1, 2.0f, 0.02f, {0.9f, 0.8f, 0.7f}, true},
      {"slate", 2, 1.5f, 0.0f, {1, 1, 1}, false},  // paint index = paint count: drawn from the atlas
      {"glass", std::nullopt, 1.0f, 0.0f, {0.5f, 0.5f, 0.5f}, false},
      {"iron", 0, 1.0f, 0.0f, {1, 1, 1}, false},
      {"thatch", 0, 1.0f, 0.03f, {1, 1, 1}, false},
      {"iron", 0, 1.0f, 0.0f, {1, 1, 1}, false},  // the first "iron" is the special one
  };
  const auto f = floats_of(kit);
  EXPECT_EQ((std::vector<float>(f.begin(), f.begin() + 8)),
            (std::vector<float>{1.0f, 2.0f, 0.02f, 1.0f, 0.9f, 0.8f, 0.7f, 0.0f}));
  EXPECT_EQ(f[8], -1.0f);
  EXPECT_EQ(f[15], 1.0f);   // slate: a roof
  EXPECT_EQ(f[16], -1.0f);  // no paint
  EXPECT_EQ(f[23], 2.0f);   // glass
  EXPECT_EQ(f[39], 1.0f);   // thatch
  EXPECT_EQ(f[256], 6.0f);
  EXPECT_EQ(f[257], 1.0f);
  // Iron is found at layer 3 and glass at layer 2; the second slot stays -1 because this kit has
  // no "stone".
  EXPECT_EQ((std::vector<float>(f.begin() + 260, f.end())), (std::vector<float>{3.0f, -1.0f, 2.0f, -1.0f}));
  for (const char* roof : {"slate", "shingle", "thatch", "tile"}) EXPECT_EQ(kit_layer_kind(roof), 1.0f);
  // The name match is case-sensitive: a capital letter makes it an ordinary layer of kind 0.
  EXPECT_EQ(kit_layer_kind("Slate"), 0.0f);
}

TEST(KitLayers, ThirtyThreeLayersWriteThirtyTwoRowsAndCountThirtyThree) {
  KitSurfaces kit;
  // Spans run from 1 to 33, so each row can be told from its neighbours by its span alone.
  for (int i = 0; i < 33; ++i) kit.layers.push_back({"stone", std::nullopt, static_cast<float>(i + 1), 0, {1, 1, 1}, false});
  const auto f = floats_of(kit);
  EXPECT_EQ(f[8 * 31 + 1], 32.0f);  // the 32nd layer's span
  // The count is not clamped to the rows written. A 33rd row would begin at 8 * 32 = 256, exactly
  // where the count lies, so this also shows that the row was dropped.
  EXPECT_EQ(f[256], 33.0f);
  EXPECT_EQ(f[261], 0.0f);  // stone: the first
}

// Members are initialised in the order they are declared, and `layout` is made from `gpu.device`,
// so `gpu` must stay declared ahead of it.
struct KitGpu : ::testing::Test {
  KitGpu() : gpu(ov_gpu::testing::Lavapipe::open()), layout(kit_surfaces_layout(gpu.device)) {
    nearest = gpu.device.create_sampler({.label = "nearest"});
    smooth = gpu.device.create_sampler({.label = "smooth",
                                        .mag_filter = ov_gpu::FilterMode::Linear,
                                        .min_filter = ov_gpu::FilterMode::Linear});
  }
  KitTextures make(const KitSurfaces& kit) {
    return building_kit_textures(gpu.device, gpu.queue, layout, nearest, smooth, kit);
  }
  std::vector<std::byte> texels(const ov_gpu::Texture& texture, std::uint32_t layer = 0) {
    return ov_gpu::testing::read_texture(gpu, texture, layer);
  }
  static std::vector<std::byte> bytes(std::initializer_list<int> values) {
    std::vector<std::byte> out;
    for (const int v : values) out.push_back(static_cast<std::byte>(v));
    return out;
  }

  ov_gpu::testing::Lavapipe gpu;
  ov_gpu::BindGroupLayout layout;
  ov_gpu::Sampler nearest, smooth;
};

TEST_F(KitGpu, AnEmptyKitGetsOneTexelStandIns) {
  const KitTextures made = make({});
  // The block is compared with the packing function's own output, so this test covers the upload
  // and leaves the meaning of the floats to the tests above.
  const auto block = ov_gpu::testing::read_buffer(gpu, made.layers, kKitLayersBytes);
  const auto expected = kit_layer_bytes({});
  EXPECT_EQ(block, std::vector<std::byte>(expected.begin(), expected.end()));
  EXPECT_EQ(made.atlas.size().width, 1u);
  EXPECT_EQ(made.atlas.format(), ov_gpu::TextureFormat::Rgba8UnormSrgb);
  EXPECT_EQ(texels(made.atlas), bytes({255, 255, 255, 255}));
  EXPECT_EQ(made.paints.format(), ov_gpu::TextureFormat::Rgba8Unorm);
  EXPECT_EQ(texels(made.paints), bytes({128, 128, 255, 255}));
  EXPECT_EQ(texels(made.reliefs), bytes({128, 128, 255, 255}));
  EXPECT_NE(made.surfaces.impl(), nullptr);
  EXPECT_THAT(gpu.errors(), ::testing::IsEmpty());
}

TEST_F(KitGpu, AtlasPaintsAndReliefsAreUploadedAsGiven) {
  KitSurfaces kit;
  kit.layers = {{"plaster", 0, 1, 0, {1, 1, 1}, false}, {"tile", 1, 1, 0.02f, {1, 1, 1}, false}};
  kit.atlas = {3, 2, {}};
  // 3 × 2 texels of 4 bytes make 24 values, 0 to 230 in steps of 10. All differ and fit a byte, so
  // a shifted row or swapped channel would show.
  for (int i = 0; i < 24; ++i) kit.atlas.pixels.push_back(static_cast<std::uint8_t>(i * 10));
  kit.paints = {rgba_image(4, 10, 3), rgba_image(4, 40, 3)};
  kit.reliefs = {rgba_image(4, 70, 3), rgba_image(4, 90, 3)};
  const KitTextures made = make(kit);
  std::vector<std::byte> atlas(24);
  std::memcpy(atlas.data(), kit.atlas.pixels.data(), 24);
  EXPECT_EQ(texels(made.atlas), atlas);
  EXPECT_EQ(made.paints.size().depth_or_array_layers, 2u);
  EXPECT_EQ(made.paints.mip_level_count(), 3u);
  EXPECT_EQ(made.paints.format(), ov_gpu::TextureFormat::Rgba8UnormSrgb);
  // 64 bytes are the 4 × 4 top level alone, and the value 40 belongs to the second paint, which
  // shows that array layers keep the kit's order.
  EXPECT_EQ(texels(made.paints, 1), std::vector<std::byte>(64, std::byte{40}));
  EXPECT_EQ(texels(made.reliefs, 0), std::vector<std::byte>(64, std::byte{70}));
  EXPECT_THAT(gpu.errors(), ::testing::IsEmpty());

  // Fewer reliefs than paints: the stand-in reliefs, and `info` still says there are paints.
  kit.reliefs.pop_back();
  // One relief is now left for two paints. The whole relief array falls back to one texel, rather
  // than the second layer alone.
  const KitTextures fewer = make(kit);
  EXPECT_EQ(fewer.reliefs.size().width, 1u);
  EXPECT_EQ(texels(fewer.reliefs), bytes({128, 128, 255, 255}));
  const auto block = ov_gpu::testing::read_buffer(gpu, fewer.layers, kKitLayersBytes);
  float info[2];
  // Offset 1024 skips 32 rows of 32 bytes; the two floats there are the layer count and the paints
  // flag.
  std::memcpy(info, block.data() + 1024, 8);
  EXPECT_EQ(info[0], 2.0f);
  EXPECT_EQ(info[1], 1.0f);
  EXPECT_THAT(gpu.errors(), ::testing::IsEmpty());
}

}  // namespace
}  // namespace ov_render
