// The overlay pass on lavapipe: a card of every quad kind against the shader's C++ twin, layer writes, the
// atlas picture's size check, and what the pass writes and grows.
#include "ov_render/overlay/pass.hpp"

#include "ov_base/log.hpp"
#include "ov_gpu/testing/lavapipe.hpp"
#include "ov_render/testing/overlay_twin.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <string>

namespace ov_render::overlay {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// These sizes repeat the first line of the table text below. The size check in
// `load_atlas_picture` compares the picture with that table, so both change together.
constexpr std::uint32_t kAtlasW = 128, kAtlasH = 64;

// A ring glyph "O" at (0, 0, 40, 40), a diamond sprite at (64, 0, 48, 48) with padding 6 and a 12-texel panel
// with borders of 4 at (0, 48); the pictures below hold their fields and colours.
const Atlas& card_atlas() {
  // Parsed once and kept for the whole run, because `card_quads` stores the address of this atlas
  // in its list. Both fonts name the same cell for glyph 79 ("O"), so one drawn ring serves
  // regular and bold text; glyph 32 (the space) has no cell and only advances.
  static const Atlas a = parse_atlas(
      "atlas 128 64\n"
      "font 0 regular 40 6 40.64 13.799999\n"
      "font 1 bold 40 6 40.64 13.799999\n"
      "g 0 32 0 0 0 0 0 0 10\n"
      "g 0 79 0 0 40 40 -2 -34 36\n"
      "g 1 79 0 0 40 40 -2 -34 36\n"
      "icon sword 64 0 48 48 6\n"
      "panel bar 0 48 12 12 4 4 4 4\n");
  return a;
}

// Rows run from the top with four bytes per texel. Texels outside the three pictures stay zero, so
// a quad that samples beyond its cell picks up transparent black.
std::vector<std::byte> card_atlas_pixels() {
  std::vector<std::byte> px(std::size_t{kAtlasW} * kAtlasH * 4, std::byte{0});
  auto put = [&](std::uint32_t x, std::uint32_t y, int r, int g, int b, int a) {
    std::byte* p = &px[(std::size_t{y} * kAtlasW + x) * 4];
    p[0] = std::byte(r), p[1] = std::byte(g), p[2] = std::byte(b), p[3] = std::byte(a);
  };
  // Turns a distance in texels (negative inside the shape) into the stored alpha. The ramp spans
  // 12 texels, twice the padding of 6: -6 gives 255, 0 gives 128 and 6 gives 0, with clamping
  // beyond.
  const auto field = [](float distance) {
    return static_cast<int>(std::lround(std::clamp(0.5f - distance / 12.0f, 0.0f, 1.0f) * 255.0f));
  };
  for (std::uint32_t y = 0; y < 40; ++y) {
    for (std::uint32_t x = 0; x < 40; ++x) {
      // The half texel measures from texel centres. The ring's middle line has radius 11 and its
      // half width is 4, so the distance is zero at radii 7 and 15.
      const float r = std::hypot(static_cast<float>(x) + 0.5f - 20, static_cast<float>(y) + 0.5f - 20);
      put(x, y, 255, 255, 255, field(std::fabs(r - 11) - 4));
    }
  }
  for (std::uint32_t y = 0; y < 48; ++y) {
    for (std::uint32_t x = 0; x < 48; ++x) {
      // The sum of the two axis distances makes the outline a diamond with its tips 14 texels from
      // the centre. It is not the Euclidean distance: across the slanted edges the ramp is steeper
      // by the square root of 2.
      const float d = std::fabs(static_cast<float>(x) + 0.5f - 24) + std::fabs(static_cast<float>(y) + 0.5f - 24);
      put(64 + x, y, 255, 255, 255, field(d - 14));
    }
  }
  for (std::uint32_t y = 0; y < 12; ++y) {
    for (std::uint32_t x = 0; x < 12; ++x) {
      // Corners, edges and middle get three different colours, so a nine-slice that takes a texel
      // from the wrong region shows as a wrong colour. Only the middle is translucent.
      const bool edge_x = x < 4 || x >= 8, edge_y = y < 4 || y >= 8;
      if (edge_x && edge_y) {
        put(x, 48 + y, 220, 40, 40, 255);
      } else if (edge_x || edge_y) {
        put(x, 48 + y, 40, 200, 60, 255);
      } else {
        put(x, 48 + y, 40, 60, 220, 160);
      }
    }
  }
  return px;
}

// A 32 × 32 gradient for a layer.
std::vector<std::byte> gradient(std::uint32_t side) {
  std::vector<std::byte> px(std::size_t{side} * side * 4);
  for (std::uint32_t y = 0; y < side; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) {
      std::byte* p = &px[(std::size_t{y} * side + x) * 4];
      // The factors fit a side of 32: red and green reach 31 × 8 = 248 and alpha falls to 255 -
      // 124 = 131. At a column of 32 the red would wrap to 0.
      p[0] = std::byte(x * 8), p[1] = std::byte(y * 8), p[2] = std::byte(128), p[3] = std::byte(255 - x * 4);
    }
  }
  return px;
}

// Fields without a parameter keep the defaults of `OverlayQuad`, which is why the layer picture
// sets its `layer` after the call.
OverlayQuad shape_quad(QuadKind kind, std::array<float, 4> rect, std::uint32_t color, std::uint32_t color2, float a,
                       float b, std::array<float, 4> uv = {0, 0, 1, 1}) {
  OverlayQuad q;
  q.rect = rect;
  q.uv = uv;
  q.color = color;
  q.color2 = color2;
  q.kind = static_cast<std::uint32_t>(kind);
  q.a = a;
  q.b = b;
  return q;
}

// Every kind: a bordered rounded box, a circle, a diamond ring, a vignette, a layer picture, shadowed
// outlined text at two sizes, a sprite, nine-slice panels at 2 and 0.1, and a rectangle and text cut by a
// clip rectangle.
QuadList card_quads() {
  QuadList list;
  list.tables = &card_atlas();
  push_quad(list, shape_quad(QuadKind::Box, {8, 8, 60, 30}, 0xE0C08040, 0xFF202020, 2.5f, 7), true);
  push_quad(list, shape_quad(QuadKind::Circle, {76, 8, 30, 30}, 0xFF3090E0, 0xFFF0F0F0, 3, 0), true);
  push_quad(list, shape_quad(QuadKind::Diamond, {112, 6, 34, 34}, 0xFF40E0E0, 0, 3, 0, {22, 0, 0, 0}), true);
  push_quad(list, shape_quad(QuadKind::Vignette, {154, 6, 94, 56}, 0xC0000000, 0, 1.2f, 0), true);
  // A layer is 1024 texels wide, so 32 / 1024 covers the 32 gradient texels with a rectangle of 32
  // pixels: one texel to one pixel.
  OverlayQuad layer = shape_quad(QuadKind::Layer, {214, 120, 32, 32}, 0xFFFFFFFF, 0, 0, 0,
                                 {0, 0, 32.0f / 1024, 32.0f / 1024});
  layer.layer = 2;
  push_quad(list, layer, true);
  const TextStyle style{2.0f, 0xFF101010, 3.0f, 0xA0000000, 0};
  push_text(list, 10, 90, 40, 0xFFF0D060, style, "O O");
  push_text(list, 120, 100, 20, 0xFFFFFFFF, {1.0f, 0xFF8000FF, 0, 0, 1}, "OO");
  push_sprite(list, 0, 190, 90, 36, 0xFF60F080);
  push_panel(list, 0, 10, 110, 60, 40, 2, 0xFFFFFFFF);
  push_panel(list, 0, 80, 120, 20, 20, 0.1f, 0xFFFFFFFF);
  // The clip rectangle is state of the list. It is set just before the two pushes it should cut
  // and put back to `kNoClip` before the list is returned.
  list.clip = {110, 112, 150, 140};
  push_rect(list, 100, 105, 80, 50, 0x80FF4040);
  push_text(list, 120, 150, 40, 0xFFFFFFFF, {}, "O");
  list.clip = kNoClip;
  return list;
}

// `CopySrc` is what lets the tests read the finished picture back.
ov_gpu::Texture card_target(ov_gpu::testing::Lavapipe& gpu, std::uint32_t w, std::uint32_t h) {
  return gpu.device.create_texture({"card",
                                    {w, h, 1},
                                    1,
                                    1,
                                    ov_gpu::TextureFormat::Rgba8Unorm,
                                    ov_gpu::TextureUsage::RenderAttachment | ov_gpu::TextureUsage::CopySrc});
}

// The clear has a pass of its own, and `draw_quads` then draws over what it left. The inner braces
// matter: they destroy the clear pass before `draw_quads` records on the same encoder, which can
// have only one pass open at a time.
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

TEST(OverlayPassTest, TheCardMatchesTheTwin) {
  ov_gpu::testing::Lavapipe gpu = ov_gpu::testing::Lavapipe::open();
  constexpr std::uint32_t kW = 256, kH = 160;
  OverlayState state = new_overlay(gpu.device, ov_gpu::TextureFormat::Rgba8UnormSrgb, kAtlasW, kAtlasH);
  const std::vector<std::byte> atlas_px = card_atlas_pixels();
  load_atlas_picture(state, gpu.device, gpu.queue, card_atlas(), 0, kAtlasW, kAtlasH, atlas_px);
  const std::vector<std::byte> layer_px = gradient(32);
  // Layer 2 at the origin is where the card's layer quad looks for the gradient.
  write_layer(state, gpu.device, gpu.queue, 2, 0, 0, 32, 32, layer_px);
  EXPECT_TRUE(state.loaded[0]);

  QuadList list = card_quads();
  // The twin draws the same list, so text or panels that pushed no quads would still match it. The
  // count catches that case.
  ASSERT_GT(list.quads.size(), 30u);
  const ov_gpu::Texture target = card_target(gpu, kW, kH);
  // Dividing by 255 makes the clear land on the bytes 30, 40 and 50 that fill `background` below.
  draw_card(gpu, state, list, target, {30 / 255.0, 40 / 255.0, 50 / 255.0, 1});
  const std::vector<std::byte> got = ov_gpu::testing::read_texture(gpu, target);

  std::vector<std::byte> background(std::size_t{kW} * kH * 4);
  for (std::size_t i = 0; i < background.size(); i += 4) {
    background[i] = std::byte{30}, background[i + 1] = std::byte{40}, background[i + 2] = std::byte{50};
    background[i + 3] = std::byte{255};
  }
  // Three layers, of which the first two stay zero: the gradient starts at byte 2 × 32 × 32 × 4 =
  // 8192, the start of layer 2, so the quad's layer index works unchanged in the twin.
  std::vector<std::byte> layers_px(std::size_t{32} * 32 * 4 * 3, std::byte{0});
  std::copy(layer_px.begin(), layer_px.end(), layers_px.begin() + 2 * 32 * 32 * 4);
  // The twin reads the layers as 32 × 32 pictures: the card's layer quad maps one texel to one pixel, so the
  // layer's size only scales its texture coordinates.
  const testing::TwinPicture layers = testing::twin_picture(32, 32, 3, layers_px);
  std::vector<OverlayQuad> twin_quads = list.quads;
  for (OverlayQuad& q : twin_quads) {
    // The same 32 texels end at 0.03125 of a 1024-texel layer but at 1 of the twin's 32-texel
    // picture.
    if (q.kind == 6) q.uv = {0, 0, 1, 1};
  }
  // The twin drawn with its filtered samples where the formulas put them and nudged by a tenth of a texel
  // each way: each pixel of the pass lies within 2 of the range they span.
  std::vector<std::byte> low(background.size(), std::byte{255}), high(background.size(), std::byte{0});
  for (const std::array<float, 2> nudge : {std::array<float, 2>{0, 0}, {0.1f, 0}, {-0.1f, 0}, {0, 0.1f}, {0, -0.1f}}) {
    testing::TwinPicture atlas = testing::twin_picture(kAtlasW, kAtlasH, 1, atlas_px);
    atlas.nudge = nudge;
    // The twin blends into the picture it is given, so each of the five drawings starts from a new
    // copy of the background.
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
    // How far the byte lies outside the twin's range, zero or negative within it. For a range of
    // 100 to 104, 107 gives max(-7, 3) = 3 and is reported, while 101 gives max(-1, -3) = -1.
    const int d = std::max(int(low[i]) - int(got[i]), int(got[i]) - int(high[i]));
    if (d > worst) worst = d;
    // Only the first eight bad channels are printed, as `lit` rises only when the distance exceeds
    // 2. The check on `worst` below still covers the rest.
    if (d > 2 && lit++ < 8) ADD_FAILURE() << "pixel " << (i / 4) % kW << ", " << (i / 4) / kW << " channel " << i % 4
                                          << ": " << int(got[i]) << " against " << int(low[i]) << " to " << int(high[i]);
  }
  EXPECT_LE(worst, 2);
  // The card is not blank: the panel's corner colour shows through at scale 2.
  const std::size_t corner = (std::size_t{112} * kW + 12) * 4;
  // Pixel (12, 112) is two pixels inside the panel pushed at (10, 110). The corner texels are
  // opaque and the tint is white, so their red of 220 arrives unblended.
  EXPECT_EQ(int(got[corner]), 220);
  EXPECT_THAT(gpu.errors(), IsEmpty());
}

TEST(OverlayPassTest, LayerWritesAreClippedToTheLayer) {
  ov_gpu::testing::Lavapipe gpu = ov_gpu::testing::Lavapipe::open();
  OverlayState state = new_overlay(gpu.device, ov_gpu::TextureFormat::Rgba8Unorm, 4, 4);
  // A new overlay holds a layer texture only one texel wide. `ensure_layers` replaces it with the
  // full-size one, which the changed `impl()` shows.
  EXPECT_EQ(state.layers.size().width, 1u);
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
  // Only the left 1024 columns fit, yet the second row must still be read from source texel 2048.
  // Stepping by the clipped width would read texel 1024, whose blue is 0 rather than 1.
  write_layer(state, gpu.device, gpu.queue, 1, 0, 0, 2048, 2, wide);
  // Past the right edge and at it: nothing; four columns fit from 1020.
  const std::vector<std::byte> small(8 * 4, std::byte{7});
  write_layer(state, gpu.device, gpu.queue, 1, 1020, 10, 8, 1, small);
  write_layer(state, gpu.device, gpu.queue, 1, 1024, 11, 8, 1, small);
  write_layer(state, gpu.device, gpu.queue, 1, 1025, 12, 8, 1, small);
  write_layer(state, gpu.device, gpu.queue, 1, 0, 1024, 8, 1, small);
  const std::vector<std::byte> layer = ov_gpu::testing::read_texture(gpu, state.layers, 1);
  ASSERT_EQ(layer.size(), std::size_t{1024} * 1024 * 4);
  const auto at = [&](std::size_t x, std::size_t y, std::size_t k) { return int(layer[(y * 1024 + x) * 4 + k]); };
  // Column 1023 is 3 × 256 + 255, hence red 255 and green 3.
  EXPECT_EQ(at(1023, 0, 0), 255);
  EXPECT_EQ(at(1023, 0, 1), 3);
  EXPECT_EQ(at(1023, 1, 2), 1) << "the second row starts at the picture's second row";
  EXPECT_EQ(at(1023, 1, 0), 255);
  // Texels that were never written read as 0 and `small` holds only sevens, so a zero here and in
  // rows 11 and 12 means that no write reached them.
  EXPECT_EQ(at(1019, 10, 0), 0);
  EXPECT_EQ(at(1020, 10, 0), 7);
  EXPECT_EQ(at(1023, 10, 0), 7);
  EXPECT_EQ(at(1023, 11, 0), 0);
  EXPECT_EQ(at(1023, 12, 0), 0);
  // The write at row 1024 has no texel to read back; an out-of-range copy would show up here as a
  // GPU error.
  EXPECT_THAT(gpu.errors(), IsEmpty());
}

TEST(OverlayPassDeathTest, BrokenLayerWritesStop) {
  ov_gpu::testing::Lavapipe gpu = ov_gpu::testing::Lavapipe::open();
  OverlayState state = new_overlay(gpu.device, ov_gpu::TextureFormat::Rgba8Unorm, 4, 4);
  const std::vector<std::byte> four(16);
  // Four texels are the right 16 bytes for 2 × 2, so only the layer index can stop this call. The
  // next uses a valid layer but needs 24 bytes for 2 × 3. Each statement runs in a child process,
  // so the test goes on after it.
  EXPECT_DEATH(write_layer(state, gpu.device, gpu.queue, 5, 0, 0, 2, 2, four), "layer 5 of 5");
  EXPECT_DEATH(write_layer(state, gpu.device, gpu.queue, 0, 0, 0, 2, 3, four), "layer write");
}

// Collects the records the overlay logs.
struct Collected : ov_base::Logger {
  // Guards `lines`, since a logger installed for the whole process can be called from more than
  // one thread.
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
  // The logger is a local object, so the previous one and its level are kept here and put back
  // before the expectations run. Leaving it installed would keep a pointer to a dead object.
  ov_base::Logger* before = ov_base::set_logger(&logger);
  const ov_base::LogLevelFilter level = ov_base::max_log_level();
  ov_base::set_max_log_level(ov_base::LogLevelFilter::Trace);
  // The byte count is right for 64 × 64, which leaves the mismatch with the atlas table as the
  // only thing to report.
  const std::vector<std::byte> px(std::size_t{64} * 64 * 4);
  load_atlas_picture(state, gpu.device, gpu.queue, card_atlas(), 0, 64, 64, px);
  ov_base::set_logger(before);
  ov_base::set_max_log_level(level);
  EXPECT_THAT(logger.lines, ElementsAre("ov_render::overlay ui/atlas.png: 64x64, its table says 128x64"));
  EXPECT_FALSE(state.loaded[0]);
  // Any other kind goes into layer 4.
  load_atlas_picture(state, gpu.device, gpu.queue, card_atlas(), 1, 64, 64, px);
  EXPECT_TRUE(state.loaded[1]);
  // Nothing in this test calls `ensure_layers`, so the full width shows that loading the picture
  // made the layers itself.
  EXPECT_EQ(state.layers.size().width, kLayerSide);
  EXPECT_THAT(gpu.errors(), IsEmpty());
}

TEST(OverlayPassTest, TheScreenIsWrittenOnChangeAndTheQuadBufferGrowsToAPowerOfTwo) {
  ov_gpu::testing::Lavapipe gpu = ov_gpu::testing::Lavapipe::open();
  OverlayState state = new_overlay(gpu.device, ov_gpu::TextureFormat::Rgba8Unorm, 4, 4);
  // Room for 1024 quads of 72 bytes.
  EXPECT_EQ(state.quad_buffer.size(), 73'728u);
  const ov_gpu::Texture target = card_target(gpu, 16, 16);
  QuadList list;
  const auto frame = [&](float w) {
    // Taking the counts here drops whatever was counted before, so the value returned at the end
    // covers this frame alone.
    timing::take_frame_counts();
    ov_gpu::CommandEncoder encoder = gpu.device.create_command_encoder("frame");
    draw_quads(state, list, gpu.device, gpu.queue, encoder, target.create_view(), w, 16);
    gpu.queue.submit({encoder.finish()});
    return timing::take_frame_counts();
  };
  timing::FrameCounts counts = frame(16);
  EXPECT_EQ(counts.passes, 0u) << "no quads, no pass";
  EXPECT_EQ(counts.queue_writes, 0u);
  EXPECT_EQ(list.drawn, 0u);
  // One quad more than the starting room of 1024, the smallest list that forces the buffer to
  // grow.
  for (int i = 0; i < 1025; ++i) push_rect(list, 1, 1, 2, 2, 0xFFFFFFFF);
  counts = frame(16);
  // One write for the quads and one for the screen size, which the empty frame before had not
  // written.
  EXPECT_EQ(counts.queue_writes, 2u);
  // 16 bytes of screen and 73,800 of quads, 73,816 in all: the upload follows the number of quads,
  // not the grown capacity.
  EXPECT_EQ(counts.queue_write_bytes, 16u + 1025u * 72u);
  EXPECT_EQ(counts.draws, 1u);
  EXPECT_EQ(list.drawn, 1025u);
  EXPECT_EQ(state.quad_capacity, 2048u);
  EXPECT_EQ(state.quad_buffer.size(), 2048u * 72u);
  counts = frame(16);
  EXPECT_EQ(counts.queue_writes, 1u) << "the same size: the screen is not written again";
  // Only the width changes, from 16 to 12, and that is enough for the screen to be written again
  // beside the quads.
  counts = frame(12);
  EXPECT_EQ(counts.queue_writes, 2u);
  EXPECT_THAT(gpu.errors(), IsEmpty());
}

}  // namespace
}  // namespace ov_render::overlay
