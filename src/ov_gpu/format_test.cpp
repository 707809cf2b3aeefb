// Block-compressed formats: uploaded and sampled where the device has their feature, refused with one error
// where it does not.
#include "ov_gpu/command.hpp"
#include "ov_gpu/testing/lavapipe.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

namespace ov_gpu {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// Reads texel (0, y) of rows 0..3 of a 4x4 texture through a sampler, as floats.
constexpr std::string_view kFetch = R"(
layout(local_size_x = 1) in;
layout(set = 0, binding = 0) uniform texture2D blocks;
layout(set = 0, binding = 1) uniform sampler nearest;
layout(std430, set = 0, binding = 2) buffer Out { vec4 results[]; };
void main() {
  for (int y = 0; y < 4; ++y) {
    results[y] = textureLod(sampler2D(blocks, nearest), vec2(0.125, (float(y) + 0.5) / 4.0), 0.0);
  }
}
)";

// Runs `kFetch` once and returns the colours it read from column 0, one RGBA entry per row. The
// texture has to be 4x4, since the shader's coordinates are texel centres for that size alone (x =
// 0.125 is 0.5 / 4), and needs `TextureBinding` usage. The values come back as the sampler gives
// them, so an sRGB format yields linear colour.
std::array<std::array<float, 4>, 4> sample_rows(testing::Lavapipe& gpu, const Texture& texture) {
  // Four vec4 results of 16 bytes each make the 64 bytes; `CopySrc` lets them be read back after
  // the dispatch.
  Buffer results = gpu.device.create_buffer({"results", 64, BufferUsage::Storage | BufferUsage::CopySrc});
  BindGroupLayout layout = gpu.device.create_bind_group_layout(
      {"fetch",
       {{.binding = 0, .visibility = ShaderStage::Compute, .type = BindingType::SampledTexture},
        {.binding = 1, .visibility = ShaderStage::Compute, .type = BindingType::Sampler},
        {.binding = 2, .visibility = ShaderStage::Compute, .type = BindingType::StorageBuffer}}});
  BindGroup group = gpu.device.create_bind_group({"fetch",
                                                  layout,
                                                  {{.binding = 0, .view = texture.create_view()},
                                                   {.binding = 1, .sampler = gpu.device.create_sampler({"nearest"})},
                                                   {.binding = 2, .buffer = results}}});
  ComputePipeline pipeline = gpu.device.create_compute_pipeline(
      {"fetch", gpu.device.create_pipeline_layout({"fetch", {layout}}),
       gpu.device.create_shader_module("fetch", std::string(kFetch))});
  testing::dispatch_once(gpu, pipeline, group);
  const auto bytes = testing::read_buffer(gpu, results, 64);
  std::array<std::array<float, 4>, 4> rows{};
  // A readback of another size leaves the rows at zero, so the callers' alpha checks fail instead
  // of the copy running past the bytes.
  if (bytes.size() == 64) std::memcpy(rows.data(), bytes.data(), 64);
  return rows;
}

// The sRGB decoding curve for one channel in 0 to 1, used to turn stored values into what sampling
// an sRGB format returns: 2/3 becomes ((0.6667 + 0.055) / 1.055)^2.4, about 0.402.
float srgb_to_linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

// One BC1 block: colour 0 pure red (565: 0xf800), colour 1 pure blue (0x001f); as colour 0 > colour 1 the
// block has four colours: row 0 takes index 0, row 1 index 1, row 2 index 2 (2/3 red + 1/3 blue), row 3
// index 3 (1/3 red + 2/3 blue).
constexpr std::array<std::uint8_t, 8> kBc1Block{0x00, 0xf8, 0x1f, 0x00, 0x00, 0x55, 0xaa, 0xff};

// Uploads the same block as a linear and as an sRGB texture and compares the four rows. The bytes
// are equal in both rounds; only the expected values pass through the sRGB curve in the second.
TEST(CompressedFormats, ABc1BlockUploadsAndSamplesAsItsFourColours) {
  testing::Lavapipe gpu = testing::Lavapipe::open();
  if (!any(gpu.device.features() & Features::TextureCompressionBc)) GTEST_SKIP() << "no texture-compression-bc";
  for (const TextureFormat format : {TextureFormat::Bc1RgbaUnorm, TextureFormat::Bc1RgbaUnormSrgb}) {
    SCOPED_TRACE(format_name(format));
    const bool srgb = format == TextureFormat::Bc1RgbaUnormSrgb;
    Texture texture = gpu.device.create_texture(
        {"bc1", {4, 4, 1}, 1, 1, format, TextureUsage::TextureBinding | TextureUsage::CopyDst});
    // The layout counts in blocks: a 4x4 image is one row of one block, hence 8 bytes per row and
    // one row per image, while the extent stays in texels.
    gpu.queue.write_texture({texture}, std::as_bytes(std::span(kBc1Block)), {0, 8, 1}, {4, 4, 1});
    const auto rows = sample_rows(gpu, texture);
    // Decoding comes after the block's colours are mixed, so row 2 expects red near 0.402 in the
    // sRGB round, not 2/3.
    const auto decoded = [&](float c) { return srgb ? srgb_to_linear(c) : c; };
    // Each pair is red and blue; green stays 0 and alpha 1 in all rows.
    const std::array<std::array<float, 2>, 4> expected{{{1, 0}, {0, 1}, {2.0f / 3, 1.0f / 3}, {1.0f / 3, 2.0f / 3}}};
    for (int y = 0; y < 4; ++y) {
      SCOPED_TRACE(y);
      EXPECT_NEAR(rows[y][0], decoded(expected[y][0]), 0.02f);
      EXPECT_NEAR(rows[y][1], 0.0f, 1e-6f);
      EXPECT_NEAR(rows[y][2], decoded(expected[y][1]), 0.02f);
      EXPECT_EQ(rows[y][3], 1.0f);
    }
  }
  EXPECT_THAT(gpu.errors(), IsEmpty());
}

// One ETC2 RGB8 block in the individual mode (the one it shares with ETC1): both halves base colour
// (15, 8, 0) of 4 bits, i.e. (255, 136, 0), modifier table 0 (2 and 8); column 0's rows take the indices
// 0 to 3, i.e. +2, +8, -2, -8, clamped to 0 .. 255.
constexpr std::array<std::uint8_t, 8> kEtc2Block{0xff, 0x88, 0x00, 0x00, 0x00, 0x0c, 0x00, 0x0a};
// ETC2 RGBA8: the alpha block first (base 128, multiplier 0: every texel 128), then the colour block.
constexpr std::array<std::uint8_t, 16> kEtc2AlphaBlock{0x80, 0x00, 0, 0, 0, 0, 0, 0,
                                                       0xff, 0x88, 0x00, 0x00, 0x00, 0x0c, 0x00, 0x0a};
// One ASTC 4 x 4 LDR block of constant colour (the void extent): r 1, g 0x8000, b 0, a 1 as 16-bit values.
constexpr std::array<std::uint8_t, 16> kAstcBlock{0xfc, 0xfd, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                                  0xff, 0xff, 0x00, 0x80, 0x00, 0x00, 0xff, 0xff};

// Goes through a table of formats, skipping those whose feature the device lacks, and compares
// column 0 of each uploaded block with values worked out by hand.
TEST(CompressedFormats, Etc2AndAstcBlocksUploadAndSampleWhereTheDeviceOffersThem) {
  testing::Lavapipe gpu = testing::Lavapipe::open();
  struct Case {
    TextureFormat format;
    // Refers to the constant arrays above, which outlive the table; its length, 8 or 16, later
    // serves as the bytes per row of blocks.
    std::span<const std::uint8_t> block;
    std::array<std::array<float, 4>, 4> rows;  // 8-bit values of column 0, rows 0 to 3
  };
  // The base (255, 136, 0) with each modifier added and clamped: +2 gives (255, 138, 2), +8 gives
  // (255, 144, 8), -2 gives (253, 134, 0) and -8 gives (247, 128, 0).
  const std::array<std::array<float, 4>, 4> etc2_rows{{{255, 138, 2, 255}, {255, 144, 8, 255}, {253, 134, 0, 255},
                                                        {247, 128, 0, 255}}};
  // The RGBA block ends in the same 8 colour bytes, so only alpha differs from the RGB rows.
  std::array<std::array<float, 4>, 4> etc2_alpha_rows = etc2_rows;
  for (auto& row : etc2_alpha_rows) row[3] = 128;
  // Green is 0x8000 / 0xffff of 255, about 127.5. A decoder that rounds it to 127 or 128 is off by
  // 0.5 / 255, about 0.002, which the tolerance below admits.
  const std::array<float, 4> astc{255, 127.5f, 0, 255};
  const Case cases[] = {
      {TextureFormat::Etc2Rgb8Unorm, kEtc2Block, etc2_rows},
      {TextureFormat::Etc2Rgb8UnormSrgb, kEtc2Block, etc2_rows},
      {TextureFormat::Etc2Rgba8Unorm, kEtc2AlphaBlock, etc2_alpha_rows},
      {TextureFormat::Astc4x4Unorm, kAstcBlock, {astc, astc, astc, astc}},
      {TextureFormat::Astc4x4UnormSrgb, kAstcBlock, {astc, astc, astc, astc}},
  };
  int sampled = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(format_name(c.format));
    if (!any(gpu.device.features() & required_format_feature(c.format))) continue;
    ++sampled;
    // A format that is its own sRGB form counts as sRGB. This also holds for formats without an
    // sRGB twin, such as Bc5RgUnorm, so a case with one of those would have its expected values
    // decoded by mistake.
    const bool srgb = srgb_form(c.format) == c.format;
    Texture texture = gpu.device.create_texture(
        {"blocks", {4, 4, 1}, 1, 1, c.format, TextureUsage::TextureBinding | TextureUsage::CopyDst});
    const auto bytes = static_cast<std::uint32_t>(c.block.size());
    gpu.queue.write_texture({texture}, std::as_bytes(c.block), {0, bytes, 1}, {4, 4, 1});
    const auto rows = sample_rows(gpu, texture);
    for (int y = 0; y < 4; ++y) {
      SCOPED_TRACE(y);
      for (int k = 0; k < 4; ++k) {
        const float v = c.rows[y][k] / 255.0f;
        // Alpha is not sRGB coded, so only the first three channels are decoded. In a linear
        // format 0.006 is about one and a half 8-bit steps, while the green of rows 0 and 1
        // differs by six, so a wrong modifier still shows.
        EXPECT_NEAR(rows[y][k], srgb && k < 3 ? srgb_to_linear(v) : v, 0.006f) << k;
      }
    }
  }
  EXPECT_THAT(gpu.errors(), IsEmpty());
  // Comes after the error check so that the check runs even when no format was sampled; the count
  // keeps such a run from passing as a tested one.
  if (sampled == 0) GTEST_SKIP() << "the device offers neither ETC2 nor ASTC";
}

// Alternates calls that must be refused with calls that must be accepted. The error list grows
// until cleared, so it is emptied after each refusal to let the next check see its own errors
// only. Uploaded and copied contents are not read back; the errors alone are judged.
TEST(CompressedFormats, PartialBlocksAndRenderingAreRefused) {
  testing::Lavapipe gpu = testing::Lavapipe::open();
  if (!any(gpu.device.features() & Features::TextureCompressionBc)) GTEST_SKIP() << "no texture-compression-bc";
  // A width of 6 would be one and a half blocks.
  gpu.device.create_texture({"ragged", {6, 4, 1}, 1, 1, TextureFormat::Bc7RgbaUnorm, TextureUsage::TextureBinding});
  EXPECT_THAT(gpu.errors(), ElementsAre(HasSubstr("whole 4x4 blocks")));
  gpu.clear_errors();
  gpu.device.create_texture({"drawn", {4, 4, 1}, 1, 1, TextureFormat::Bc5RgUnorm, TextureUsage::RenderAttachment});
  EXPECT_THAT(gpu.errors(), ElementsAre(HasSubstr("never rendered")));
  gpu.clear_errors();
  Texture texture = gpu.device.create_texture(
      {"bc1", {8, 8, 1}, 1, 1, TextureFormat::Bc1RgbaUnorm, TextureUsage::TextureBinding | TextureUsage::CopyDst});
  // Enough for a full 8x8 BC1 level: 2 x 2 blocks of 8 bytes.
  const std::array<std::uint8_t, 32> bytes{};
  // The data and layout suffice, so the x origin of 2, in the middle of a block, is what gets
  // refused.
  gpu.queue.write_texture({texture, 0, 2, 0, 0}, std::as_bytes(std::span(bytes)), {0, 16, 2}, {4, 4, 1});
  EXPECT_THAT(gpu.errors(), ElementsAre(HasSubstr("not made of whole 4x4 blocks")));
  gpu.clear_errors();
  // A mip smaller than a block is written as one whole block.
  Texture mipped = gpu.device.create_texture({"mipped", {8, 8, 1}, 4, 1, TextureFormat::Bc1RgbaUnorm,
                                              TextureUsage::TextureBinding | TextureUsage::CopyDst});
  // Mip 3 of an 8x8 texture is 1x1 (8 >> 3), yet the extent given is the whole 4x4 block that
  // stores it.
  gpu.queue.write_texture({mipped, 3}, std::as_bytes(std::span(bytes)), {0, 8, 1}, {4, 4, 1});
  // The last block, from (4, 4) to the corner (8, 8), shows that an origin on a block edge is
  // accepted and that the refused write left the texture usable.
  gpu.queue.write_texture({texture, 0, 4, 4, 0}, std::as_bytes(std::span(bytes)), {0, 8, 1}, {4, 4, 1});
  // Copies between textures move whole blocks too; mips smaller than a block copy their one block.
  Texture copy = gpu.device.create_texture({"copy", {8, 8, 1}, 4, 1, TextureFormat::Bc1RgbaUnorm,
                                            TextureUsage::TextureBinding | TextureUsage::CopySrc |
                                                TextureUsage::CopyDst});
  gpu.queue.write_texture({copy}, std::as_bytes(std::span(bytes)), {0, 16, 2}, {8, 8, 1});
  CommandEncoder encoder = gpu.device.create_command_encoder("copies");
  // Moves the top right block of the source to the bottom left of the destination; both origins
  // are multiples of 4.
  encoder.copy_texture_to_texture({copy, 0, 4, 0, 0}, {mipped, 0, 0, 4, 0}, {4, 4, 1});
  encoder.copy_texture_to_texture({copy, 3, 0, 0, 0}, {mipped, 3, 0, 0, 0}, {4, 4, 1});
  gpu.queue.submit({encoder.finish()});
  EXPECT_THAT(gpu.errors(), IsEmpty());
  // This encoder is never finished or submitted: both errors are expected as soon as the copies
  // are recorded, in the order of the calls.
  CommandEncoder refused = gpu.device.create_command_encoder("refused");
  refused.copy_texture_to_texture({copy, 0, 2, 0, 0}, {mipped, 0, 0, 0, 0}, {4, 4, 1});
  // A 4x4 extent is a full block within mip 0 but reaches past the 1x1 size of mip 3. The accepted
  // copy above had mip 3 on both sides.
  refused.copy_texture_to_texture({copy, 0, 0, 0, 0}, {mipped, 3, 0, 0, 0}, {4, 4, 1});
  EXPECT_THAT(gpu.errors(), ElementsAre(HasSubstr("do not allow it"), HasSubstr("inside the last blocks of one mip")));
}

// The counterpart of the sampling tests, run only where ASTC is missing: creation returns an
// invalid texture and raises one error. The whole text is compared, so changing the wording, the
// format name or the feature name means changing it here too.
TEST(CompressedFormats, AFormatWithoutItsFeatureGivesOneClearError) {
  testing::Lavapipe gpu = testing::Lavapipe::open();
  if (any(gpu.device.features() & Features::TextureCompressionAstc)) GTEST_SKIP() << "the device offers ASTC";
  Texture texture = gpu.device.create_texture(
      {"astc", {8, 8, 1}, 1, 1, TextureFormat::Astc4x4Unorm, TextureUsage::TextureBinding | TextureUsage::CopyDst});
  EXPECT_FALSE(texture.valid());
  EXPECT_THAT(gpu.errors(), ElementsAre("create_texture \"astc\": format Astc4x4Unorm needs the device feature "
                                        "texture-compression-astc"));
}

// Needs no device, as it checks only the functions that describe formats. For compressed formats
// `texel_bytes` is the size of a block, not of a texel: 8 bytes for the 16 texels of BC1.
TEST(CompressedFormats, BlockMeasuresAndSrgbTwins) {
  EXPECT_EQ(texel_bytes(TextureFormat::Bc1RgbaUnorm), 8u);
  EXPECT_EQ(texel_bytes(TextureFormat::Bc7RgbaUnormSrgb), 16u);
  EXPECT_EQ(texel_bytes(TextureFormat::EacR11Unorm), 8u);
  EXPECT_EQ(block_side(TextureFormat::Astc8x8Unorm), 8u);
  EXPECT_EQ(block_side(TextureFormat::Etc2Rgb8Unorm), 4u);
  // An uncompressed format counts as blocks of one texel.
  EXPECT_EQ(block_side(TextureFormat::Rgba8Unorm), 1u);
  EXPECT_EQ(srgb_form(TextureFormat::Bc7RgbaUnorm), TextureFormat::Bc7RgbaUnormSrgb);
  EXPECT_EQ(linear_form(TextureFormat::Astc4x4UnormSrgb), TextureFormat::Astc4x4Unorm);
  // Without an sRGB twin the format itself comes back, not `Undefined`.
  EXPECT_EQ(srgb_form(TextureFormat::Bc5RgUnorm), TextureFormat::Bc5RgUnorm);
  // The EAC formats come under the ETC2 feature and have none of their own.
  EXPECT_EQ(required_format_feature(TextureFormat::EacRg11Unorm), Features::TextureCompressionEtc2);
}

}  // namespace
}  // namespace ov_gpu
