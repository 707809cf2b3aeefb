// The overlay pass on lavapipe: a card of every quad kind against the shader's C++ twin, layer writes, the
// atlas picture's size check, and what the pass writes and grows.
#include "ov_render/passes/overlay/pass.hpp"

#include "ov_render/passes/overlay/card.hpp"

#include "ov_base/log.hpp"
#include "ov_gpu/testing/lavapipe.hpp"
#include "ov_render/testing/overlay_twin.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>

namespace ov_render::overlay {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The copy-source use lets `read_texture` fetch the pixels after the draw. Rgba8Unorm stores a
// channel value n / 255 as the byte n, so the tests can compare plain bytes.
ov_gpu::Texture card_target(ov_gpu::testing::Lavapipe& gpu, std::uint32_t w, std::uint32_t h) {
  return gpu.device.create_texture({"card",
                                    {w, h, 1},
                                    1,
                                    1,
                                    ov_gpu::TextureFormat::Rgba8Unorm,
                                    ov_gpu::TextureUsage::RenderAttachment | ov_gpu::TextureUsage::CopySrc});
}

// Clears the target in a pass of its own, because `draw_quads` keeps the contents it finds and
// would otherwise blend onto whatever the new texture holds. The inner braces end the clear pass
// before `draw_quads` opens its own on the same encoder. Both are submitted together, so the
// texture can be read as soon as this returns.
void draw_card(ov_gpu::testing::Lavapipe& gpu, OverlayState& state, QuadList& list, const ov_gpu::Texture& target,
               ov_gpu::Color clear) {
  const auto size = target.size();
  ov_gpu::CommandEncoder encoder = gpu.device.create_command_encoder("card");
  {
    ov_gpu::RenderPass clear_pass = encoder.begin_render_pass(
        {.label = "clear", .color_attachments = {{target.create_view(), ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, clear}}});
  }
  draw_quads(state, list, gpu.device, gpu.queue, encoder, target.create_view(), static_cast<float>(size.width),
             static_cast<float>(size.height));
  gpu.queue.submit({encoder.finish()});
}

// Pixels into an overlay of the test's own as the presenters' go: queued in a hand-over of its own (the atlas
// tables `tables`), then written by the renderer's step.
struct OwnQueue {
  // Only the address of `tables` is kept, so the atlas must outlive this object; a temporary
  // passed here would leave the pointer dangling.
  explicit OwnQueue(const Atlas& tables = card_atlas()) { handed.quads.tables = &tables; }
  HandOver& hand() { return handed; }
  void write(ov_gpu::testing::Lavapipe& gpu, OverlayState& state) {
    write_pictures(state, gpu.device, gpu.queue, handed.uploads);
  }
  HandOver handed{.made = true, .screen = {16, 16}};
};
// The answer of `queue_atlas_picture` is dropped, so a test that expects a picture to be refused
// looks at `state.loaded` afterwards.
void put_picture(ov_gpu::testing::Lavapipe& gpu, OverlayState& state, std::uint8_t kind, std::uint32_t width,
                 std::uint32_t height, std::span<const std::byte> pixels) {
  OwnQueue queue;
  queue_atlas_picture(queue.hand(), kind, width, height, pixels);
  queue.write(gpu, state);
}
// A fresh queue for each piece means one `write_pictures` per call, so pieces land in the order of
// the calls. How several writes within one queue are ordered is tested separately, with a single
// hand-over.
void put_piece(ov_gpu::testing::Lavapipe& gpu, OverlayState& state, std::uint32_t layer, std::uint32_t x,
               std::uint32_t y, std::uint32_t w, std::uint32_t h, std::span<const std::byte> pixels) {
  OwnQueue queue;
  queue_layer_write(queue.hand(), layer, x, y, w, h, pixels);
  queue.write(gpu, state);
}

// The GPU draws the card once and the C++ twin draws it five times; the twin's lowest and highest
// value per byte form a band that the GPU's byte must meet within 2. The band is needed because
// filtered sampling may round differently from the formulas, most visibly on steep edges.
TEST(OverlayPassTest, TheCardMatchesTheTwin) {
  ov_gpu::testing::Lavapipe gpu = ov_gpu::testing::Lavapipe::open();
  constexpr std::uint32_t kW = kCardW, kH = kCardH;
  OverlayState state = new_overlay(gpu.device, ov_gpu::TextureFormat::Rgba8UnormSrgb, kAtlasW, kAtlasH);
  const std::vector<std::byte> atlas_px = card_atlas_pixels();
  put_picture(gpu, state, 0, kAtlasW, kAtlasH, atlas_px);
  const std::vector<std::byte> layer_px = card_layer_pixels();
  put_piece(gpu, state, kCardLayer, 0, 0, 32, 32, layer_px);
  EXPECT_TRUE(state.loaded[0]);

  QuadList list = card_quads();
  // Guards the comparison: a card that lost most of its quads would still match its twin.
  ASSERT_GT(list.quads.size(), 30u);
  const ov_gpu::Texture target = card_target(gpu, kW, kH);
  // The clear colour is given as n / 255, so the target stores exactly 30, 40, 50 and 255, the
  // bytes the twin's background is filled with below.
  draw_card(gpu, state, list, target, {30 / 255.0, 40 / 255.0, 50 / 255.0, 1});
  const std::vector<std::byte> got = ov_gpu::testing::read_texture(gpu, target);

  std::vector<std::byte> background(std::size_t{kW} * kH * 4);
  for (std::size_t i = 0; i < background.size(); i += 4) {
    background[i] = std::byte{30}, background[i + 1] = std::byte{40}, background[i + 2] = std::byte{50};
    background[i + 3] = std::byte{255};
  }
  // Three layers of 32 × 32 × 4 = 4,096 bytes each. The card's pixels are copied in 8,192 bytes
  // from the start, which is layer index 2, the last one; the other two stay zero.
  std::vector<std::byte> layers_px(std::size_t{32} * 32 * 4 * 3, std::byte{0});
  std::copy(layer_px.begin(), layer_px.end(), layers_px.begin() + 2 * 32 * 32 * 4);
  // The twin reads the layers as 32 × 32 pictures: the card's layer quad maps one texel to one pixel, so the
  // layer's size only scales its texture coordinates.
  const testing::TwinPicture layers = testing::twin_picture(32, 32, 3, layers_px);
  // Works on a copy, so the list the pass drew keeps its coordinates. On the GPU the 32 texels are
  // 32 / 1024 = 0.03125 of the layer's side, while in the twin's picture they are the whole side,
  // hence 0 to 1.
  std::vector<OverlayQuad> twin_quads = list.quads;
  for (OverlayQuad& q : twin_quads) {
    if (q.kind == 6) q.uv = {0, 0, 1, 1};
  }
  // The twin drawn with its filtered samples where the formulas put them and nudged by a tenth of a texel
  // each way: each pixel of the pass lies within 2 of the range they span.
  std::vector<std::byte> low(background.size(), std::byte{255}), high(background.size(), std::byte{0});
  for (const std::array<float, 2> nudge : {std::array<float, 2>{0, 0}, {0.1f, 0}, {-0.1f, 0}, {0, 0.1f}, {0, -0.1f}}) {
    testing::TwinPicture atlas = testing::twin_picture(kAtlasW, kAtlasH, 1, atlas_px);
    atlas.nudge = nudge;
    // Each drawing begins from the bare background again, so none lies on top of an earlier one.
    std::vector<std::byte> want = background;
    testing::draw_overlay_twin(want, kW, kH, twin_quads, atlas, layers);
    for (std::size_t i = 0; i < want.size(); ++i) {
      low[i] = std::min(low[i], want[i]);
      high[i] = std::max(high[i], want[i]);
    }
  }

  ASSERT_EQ(got.size(), background.size());
  int worst = 0, lit = 0;
  for (std::size_t i = 0; i < got.size(); ++i) {
    // Distance outside the band, zero or negative within it. With a band of 100 to 104, a byte of
    // 107 gives max(-7, 3) = 3 and fails, while 102 gives -2.
    const int d = std::max(int(low[i]) - int(got[i]), int(got[i]) - int(high[i]));
    if (d > worst) worst = d;
    // `lit` is counted only for bytes that are off, so at most eight are reported one by one; the
    // check on `worst` after the loop fails for any number of them.
    if (d > 2 && lit++ < 8) ADD_FAILURE() << "pixel " << (i / 4) % kW << ", " << (i / 4) / kW << " channel " << i % 4
                                          << ": " << int(got[i]) << " against " << int(low[i]) << " to " << int(high[i]);
  }
  EXPECT_LE(worst, 2);
  // The card is not blank: the panel's corner colour shows through at scale 2.
  const std::size_t corner = (std::size_t{112} * kW + 12) * 4;
  EXPECT_EQ(int(got[corner]), 220);
  EXPECT_THAT(gpu.errors(), IsEmpty());
}

// Letters drawn before the atlas picture arrives (or with none) draw nothing, whatever the atlas's memory held:
// a texture of the atlas's size filled with full texels and dropped first leaves its memory for the atlas, and
// under AddressSanitizer, whose allocator fills the first 4 KiB of a new block (0xBE), the quads read only the
// atlas's first rows.
TEST(OverlayPassTest, LettersBeforeTheAtlasPictureDrawNothing) {
  ov_gpu::testing::Lavapipe gpu = ov_gpu::testing::Lavapipe::open();
  constexpr std::uint32_t kSide = 256;
  for (int k = 0; k < 4; ++k) {
    const ov_gpu::Texture filler = gpu.device.create_texture(
        {"filler", {kSide, kSide, 1}, 1, 1, ov_gpu::TextureFormat::Rgba8Unorm,
         ov_gpu::TextureUsage::CopyDst | ov_gpu::TextureUsage::TextureBinding});
    // 256 × 256 × 4 = 262,144 bytes of 0xFF, opaque white texels, so a quad that sampled left-over
    // memory would light pixels on the black target.
    const std::vector<std::byte> full(std::size_t{kSide} * kSide * 4, std::byte{0xFF});
    gpu.queue.write_texture({filler}, full, {0, kSide * 4, kSide}, {kSide, kSide, 1});
    gpu.device.poll(ov_gpu::PollType::Wait);
  }
  // No picture is put into this state, so `state.loaded[0]` stays false, which is the condition
  // under test.
  OverlayState state = new_overlay(gpu.device, ov_gpu::TextureFormat::Rgba8Unorm, kSide, kSide);
  QuadList list;
  OverlayQuad letter;
  letter.rect = {0, 0, 16, 16};
  // Two of 256 rows. At 256 × 4 = 1,024 bytes a row that is 2,048 bytes, and even the next row,
  // which linear filtering can touch, stays within the first 4 KiB.
  letter.uv = {0, 0, 1, 2.0f / kSide};
  letter.color = 0xFF60C0F0;
  letter.kind = static_cast<std::uint32_t>(QuadKind::Text);
  letter.a = 10.8f;
  push_quad(list, letter, true);
  // The same texels through the other textured kind, placed below the letter: the letter covers
  // rows 0 to 15 of the target and this one rows 16 to 31.
  OverlayQuad picture = letter;
  picture.kind = static_cast<std::uint32_t>(QuadKind::Sprite);
  picture.rect = {0, 16, 16, 16};
  push_quad(list, picture, true);
  const ov_gpu::Texture target = card_target(gpu, 16, 32);
  draw_card(gpu, state, list, target, {0, 0, 0, 1});
  const std::vector<std::byte> got = ov_gpu::testing::read_texture(gpu, target);
  std::size_t lit = 0;
  for (std::size_t i = 0; i + 3 < got.size(); i += 4) {
    // Alpha is left out of the test because the clear already sets it to 255.
    if (got[i] != std::byte{0} || got[i + 1] != std::byte{0} || got[i + 2] != std::byte{0}) lit += 1;
  }
  EXPECT_EQ(lit, 0u);
  EXPECT_THAT(gpu.errors(), IsEmpty());
}

TEST(OverlayPassTest, LayerWritesAreClippedToTheLayer) {
  ov_gpu::testing::Lavapipe gpu = ov_gpu::testing::Lavapipe::open();
  OverlayState state = new_overlay(gpu.device, ov_gpu::TextureFormat::Rgba8Unorm, 4, 4);
  EXPECT_EQ(state.layers.size().width, 1u);
  // The texture's identity is compared, not just its size: it must change once, from placeholder
  // to full size, and then stay. Making the layers again would lose the pieces already written.
  const auto before = state.layers.impl();
  ensure_layers(state, gpu.device);
  const auto made = state.layers.impl();
  EXPECT_NE(made, before);
  ensure_layers(state, gpu.device);
  EXPECT_EQ(state.layers.impl(), made) << "the layers are made once";
  EXPECT_EQ(state.layers.size().depth_or_array_layers, 5u);

  // A 2048 × 2 picture whose texel k of row r holds (k mod 256, k / 256, r, 255).
  std::vector<std::byte> wide(std::size_t{2048} * 2 * 4);
  for (std::size_t r = 0; r < 2; ++r) {
    for (std::size_t k = 0; k < 2048; ++k) {
      std::byte* p = &wide[(r * 2048 + k) * 4];
      p[0] = std::byte(k % 256), p[1] = std::byte(k / 256), p[2] = std::byte(r), p[3] = std::byte{255};
    }
  }
  // Twice as wide as the layer, so 1,024 columns are cut off while the source rows stay 2,048
  // texels apart. Column 1023 then holds 1023 mod 256 = 255 and 1023 / 256 = 3.
  put_piece(gpu, state, 1, 0, 0, 2048, 2, wide);
  // Past the right edge and at it: nothing; four columns fit from 1020.
  const std::vector<std::byte> small(8 * 4, std::byte{7});
  put_piece(gpu, state, 1, 1020, 10, 8, 1, small);
  // At x = 1024 no column is left. Past the edge is a case of its own, because the unsigned 1024 -
  // 1025 would wrap to 4,294,967,295 instead of going negative.
  put_piece(gpu, state, 1, 1024, 11, 8, 1, small);
  put_piece(gpu, state, 1, 1025, 12, 8, 1, small);
  // Below the last row. No texel can show this one, so the check of `gpu.errors()` at the end
  // stands for it.
  put_piece(gpu, state, 1, 0, 1024, 8, 1, small);
  const std::vector<std::byte> layer = ov_gpu::testing::read_texture(gpu, state.layers, 1);
  ASSERT_EQ(layer.size(), std::size_t{1024} * 1024 * 4);
  const auto at = [&](std::size_t x, std::size_t y, std::size_t k) { return int(layer[(y * 1024 + x) * 4 + k]); };
  EXPECT_EQ(at(1023, 0, 0), 255);
  EXPECT_EQ(at(1023, 0, 1), 3);
  // Blue holds the source row, so it tells the rows apart. Had the stride been cut to 1,024
  // texels, this place would hold texel 2047 of row 0: red still 255, but blue 0.
  EXPECT_EQ(at(1023, 1, 2), 1) << "the second row starts at the picture's second row";
  EXPECT_EQ(at(1023, 1, 0), 255);
  EXPECT_EQ(at(1019, 10, 0), 0);
  EXPECT_EQ(at(1020, 10, 0), 7);
  EXPECT_EQ(at(1023, 10, 0), 7);
  EXPECT_EQ(at(1023, 11, 0), 0);
  EXPECT_EQ(at(1023, 12, 0), 0);
  EXPECT_THAT(gpu.errors(), IsEmpty());
}

// What the presenters queue is answered at once and written only by the renderer's step, in the order queued:
// of two overlapping pieces of a layer the later one shows where they meet.
TEST(OverlayPassTest, QueuedPicturesAreAnsweredAtOnceAndGoUpInTheOrderQueued) {
  ov_gpu::testing::Lavapipe gpu = ov_gpu::testing::Lavapipe::open();
  OverlayState state = new_overlay(gpu.device, ov_gpu::TextureFormat::Rgba8Unorm, kAtlasW, kAtlasH);
  HandOver overlay{.made = true, .screen = {16, 16}};
  overlay.quads.tables = &card_atlas();
  PictureUploads& uploads = overlay.uploads;
  const ov_base::LogLevelFilter level = ov_base::max_log_level();
  // Logging is off only while the refused picture is queued, since that refusal is logged; the
  // former level is put back straight after.
  ov_base::set_max_log_level(ov_base::LogLevelFilter::Off);
  EXPECT_FALSE(queue_atlas_picture(overlay, 0, 64, 64, std::vector<std::byte>(std::size_t{64} * 64 * 4)))
      << "a picture of another size than the tables' is not loaded";
  ov_base::set_max_log_level(level);
  EXPECT_TRUE(queue_atlas_picture(overlay, 0, kAtlasW, kAtlasH, card_atlas_pixels()));
  // A kind other than 0 has no table size to match, only a byte count: 2 × 2 × 4 = 16. It lands in
  // layer 4, which is read back at the end.
  EXPECT_TRUE(queue_atlas_picture(overlay, 1, 2, 2, std::vector<std::byte>(16, std::byte{9})));
  // This piece covers texels 0 and 1 with 1s and the next covers texels 1 and 2 with 5s, so the
  // row must read 1, 5, 5 at bytes 0, 4 and 8. Written the other way round, texel 1 would read 1.
  queue_layer_write(overlay, 2, 0, 0, 2, 1, std::vector<std::byte>(8, std::byte{1}));
  queue_layer_write(overlay, 2, 1, 0, 2, 1, std::vector<std::byte>(8, std::byte{5}));
  // Two flags for two moments: `uploads.loaded` changes when a picture is accepted, `state.loaded`
  // only when `write_pictures` has run.
  EXPECT_EQ(uploads.loaded, (std::array<bool, 2>{true, true}));
  EXPECT_EQ(state.loaded, (std::array<bool, 2>{false, false})) << "nothing is written before the step";
  EXPECT_EQ(state.layers.size().width, 1u);

  write_pictures(state, gpu.device, gpu.queue, uploads);
  EXPECT_TRUE(uploads.writes.empty());
  EXPECT_EQ(state.loaded, (std::array<bool, 2>{true, true}));
  const std::vector<std::byte> layer = ov_gpu::testing::read_texture(gpu, state.layers, 2);
  ASSERT_EQ(layer.size(), std::size_t{1024} * 1024 * 4);
  EXPECT_EQ(int(layer[0]), 1);
  EXPECT_EQ(int(layer[4]), 5) << "the later piece where both lie";
  EXPECT_EQ(int(layer[8]), 5);
  EXPECT_EQ(int(ov_gpu::testing::read_texture(gpu, state.layers, 4)[4]), 9);
  EXPECT_THAT(gpu.errors(), IsEmpty());
}

// The checks sit in the queueing calls, so no device is needed. Layer 5 is one past the last
// index, 4; a 2 × 3 piece needs 24 bytes and gets 16. The last call shows that a picture of kind 1
// meets the same length check as a layer piece.
TEST(OverlayPassDeathTest, BrokenLayerPiecesStopWhenQueued) {
  HandOver overlay{.made = true, .screen = {16, 16}};
  const std::vector<std::byte> four(16);
  EXPECT_DEATH(queue_layer_write(overlay, 5, 0, 0, 2, 2, four), "layer 5 of 5");
  EXPECT_DEATH(queue_layer_write(overlay, 0, 0, 0, 2, 3, four), "layer write");
  EXPECT_DEATH(queue_atlas_picture(overlay, 1, 2, 3, four), "layer write");
}

// Collects the records the overlay logs.
struct Collected : ov_base::Logger {
  std::mutex mutex;
  std::vector<std::string> lines;
  bool enabled(ov_base::LogLevel, std::string_view) const override { return true; }
  void log(ov_base::LogLevel, std::string_view target, std::string_view message) override {
    const std::lock_guard lock(mutex);
    lines.push_back(fmt::format("{} {}", target, message));
  }
};

TEST(OverlayPassTest, AnAtlasPictureOfTheWrongSizeIsLoggedAndLeftOut) {
  ov_gpu::testing::Lavapipe gpu = ov_gpu::testing::Lavapipe::open();
  OverlayState state = new_overlay(gpu.device, ov_gpu::TextureFormat::Rgba8Unorm, kAtlasW, kAtlasH);
  Collected logger;
  // `logger` lives on this test's stack, so the former logger must be back in place before the
  // test returns.
  ov_base::Logger* before = ov_base::set_logger(&logger);
  const ov_base::LogLevelFilter level = ov_base::max_log_level();
  ov_base::set_max_log_level(ov_base::LogLevelFilter::Trace);
  const std::vector<std::byte> px(std::size_t{64} * 64 * 4);
  put_picture(gpu, state, 0, 64, 64, px);
  ov_base::set_logger(before);
  ov_base::set_max_log_level(level);
  // Exactly one line is allowed, so a second record logged at any level would fail here too.
  EXPECT_THAT(logger.lines, ElementsAre("ov_render::overlay ui/atlas.png: 64x64, its table says 128x64"));
  EXPECT_FALSE(state.loaded[0]);
  // Any other kind goes into layer 4.
  put_picture(gpu, state, 1, 64, 64, px);
  EXPECT_TRUE(state.loaded[1]);
  EXPECT_EQ(state.layers.size().width, kLayerSide);
  EXPECT_THAT(gpu.errors(), IsEmpty());
}

TEST(OverlayPassTest, TheScreenIsWrittenOnChangeAndTheQuadBufferGrowsToAPowerOfTwo) {
  ov_gpu::testing::Lavapipe gpu = ov_gpu::testing::Lavapipe::open();
  OverlayState state = new_overlay(gpu.device, ov_gpu::TextureFormat::Rgba8Unorm, 4, 4);
  // Room for 1,024 quads of 72 bytes.
  EXPECT_EQ(state.quad_buffer.size(), 73'728u);
  const ov_gpu::Texture target = card_target(gpu, 16, 16);
  QuadList list;
  // The first take throws away what was counted before the frame, so the returned counts cover
  // this frame alone. Only the width varies; the height stays 16.
  const auto frame = [&](float w) {
    timing::take_frame_counts();
    ov_gpu::CommandEncoder encoder = gpu.device.create_command_encoder("frame");
    draw_quads(state, list, gpu.device, gpu.queue, encoder, target.create_view(), w, 16);
    gpu.queue.submit({encoder.finish()});
    return timing::take_frame_counts();
  };
  timing::FrameCounts counts = frame(16);
  // An empty list skips the screen uniform as well. The next frame, though of the same size, is
  // therefore the first to write it.
  EXPECT_EQ(counts.passes, 0u) << "no quads, no pass";
  EXPECT_EQ(counts.queue_writes, 0u);
  EXPECT_EQ(list.drawn, 0u);
  // One quad more than the first capacity of 1,024, which forces the buffer to double to 2,048.
  // The list is not reset afterwards, so the later frames draw the same 1,025 quads.
  for (int i = 0; i < 1025; ++i) push_rect(list, 1, 1, 2, 2, 0xFFFFFFFF);
  counts = frame(16);
  // One write of 16 bytes for the screen and one of 1,025 × 72 = 73,800 bytes for the quads.
  EXPECT_EQ(counts.queue_writes, 2u);
  EXPECT_EQ(counts.queue_write_bytes, 16u + 1025u * 72u);
  EXPECT_EQ(counts.draws, 1u);
  EXPECT_EQ(list.drawn, 1025u);
  EXPECT_EQ(state.quad_capacity, 2048u);
  EXPECT_EQ(state.quad_buffer.size(), 2048u * 72u);
  counts = frame(16);
  EXPECT_EQ(counts.queue_writes, 1u) << "the same size: the screen is not written again";
  // A width of 12 differs from the 16 last written, so the screen goes up again beside the quads.
  counts = frame(12);
  EXPECT_EQ(counts.queue_writes, 2u);
  EXPECT_THAT(gpu.errors(), IsEmpty());
}

}  // namespace
}  // namespace ov_render::overlay
