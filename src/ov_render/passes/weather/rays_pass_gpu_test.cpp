// The light shafts' passes on lavapipe: the depth-aware blur texel by texel against `blur_texel`, the
// march against its formula with every sample lit or every sample outside the cascades, and what a frame
// records with and without sun-ray colour.
#include "ov_render/passes/weather/rays_pass.hpp"

#include "ov_base/mat4.hpp"
#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/shots/shots.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <span>
#include <vector>

namespace ov_render {
namespace {

// Half-precision bits of a value that has an exact half (small multiples of a power of two).
std::uint16_t shaft_half(float f) {
  // Zero has an exponent field of 0, which the rebias below would turn negative, so it leaves
  // early; −0 comes out as plain 0 too.
  if (f == 0.0f) return 0;
  const std::uint32_t b = std::bit_cast<std::uint32_t>(f);
  const std::uint32_t sign = (b >> 16) & 0x8000u;
  // Moves the exponent from the single's bias of 127 to the half's 15. 5.0 is 1.25 × 2²: field 129
  // becomes 17, the mantissa a quarter of 1024 = 256, and the bits 17 << 10 | 256 = 0x4500.
  // Nothing checks the range, so the new field must lie between 1 and 30.
  const int exponent = static_cast<int>((b >> 23) & 0xff) - 127 + 15;
  // Drops the low 13 mantissa bits without rounding, which loses nothing when the value has an
  // exact half. 10000 has one, as halves are 8 apart there.
  const std::uint32_t mantissa = (b >> 13) & 0x3ffu;
  return static_cast<std::uint16_t>(sign | (static_cast<std::uint32_t>(exponent) << 10) | mantissa);
}

// Two halves per texel, light then distance. The usages cover the parts a target plays in these
// tests: written by the processor or drawn into, sampled by a pass, copied back.
ov_gpu::Texture shaft_target(const Renderer& r, std::uint32_t side) {
  return r.device.create_texture({"shaft test",
                                  {side, side, 1},
                                  1,
                                  1,
                                  ov_gpu::TextureFormat::Rg16Float,
                                  ov_gpu::TextureUsage::TextureBinding | ov_gpu::TextureUsage::RenderAttachment |
                                      ov_gpu::TextureUsage::CopyDst | ov_gpu::TextureUsage::CopySrc});
}

// Reads the picture through a mapped buffer, row by row from the top. The result is empty when the
// mapping fails, so callers check its size before indexing.
std::vector<std::array<float, 2>> read_rg16(Renderer& r, const ov_gpu::Texture& texture) {
  const ov_gpu::Extent3d size = texture.size();
  // Bytes per buffer row, room for 64 texels of 4 bytes. A row of 8 texels fills 32; the rest is
  // padding that the read loop steps over.
  const std::uint32_t row = 256;
  const std::uint64_t bytes = std::uint64_t{row} * size.height;
  ov_gpu::Buffer pixels =
      r.device.create_buffer({"shaft read back", bytes, ov_gpu::BufferUsage::MapRead | ov_gpu::BufferUsage::CopyDst});
  ov_gpu::CommandEncoder encoder = r.device.create_command_encoder("shaft read back");
  encoder.copy_texture_to_buffer({texture}, pixels, {0, row, 0}, {size.width, size.height, 1});
  r.queue.submit({encoder.finish()});
  // The callback sets this local, so the poll has to wait for the mapping before the flag is read.
  bool mapped = false;
  pixels.map_async(ov_gpu::MapMode::Read, 0, bytes, [&](ov_gpu::MapStatus s) { mapped = s == ov_gpu::MapStatus::Success; });
  r.device.poll(ov_gpu::PollType::Wait);
  std::vector<std::array<float, 2>> out;
  if (!mapped) return out;
  const std::span<std::byte> data = pixels.mapped_range(0, bytes);
  for (std::uint32_t y = 0; y < size.height; ++y) {
    for (std::uint32_t x = 0; x < size.width; ++x) {
      std::array<std::uint16_t, 2> h{};
      std::memcpy(h.data(), data.data() + std::size_t{y} * row + std::size_t{x} * 4, 4);
      out.push_back({shots::half_to_float(h[0]), shots::half_to_float(h[1])});
    }
  }
  // Comes after the loop because `data` points into the mapped memory.
  pixels.unmap();
  return out;
}

// Gives each test a 16 × 16 renderer, the shaft pass and two 8 × 8 targets, matching the pass's
// default scale of 0.5. A test can then run a single pass by filling its input and uniform buffer,
// drawing, and reading the target back.
class Shafts : public ::testing::Test {
 protected:
  void SetUp() override {
    r_ = testing::offscreen_renderer(16, 16);
    pass_ = rays::rays_pass(r_->device, r_->frame_view_layout);
    raw_ = shaft_target(*r_, 8);
    blurred_ = shaft_target(*r_, 8);
    raw_view_ = raw_.create_view();
    blurred_view_ = blurred_.create_view();
    rays::bind_targets(pass_, r_->device, r_->depth_view, raw_view_, blurred_view_, 1);
  }

  // Declared first and so destroyed last: the pass, textures and views below go before the
  // renderer whose device made them.
  std::unique_ptr<Renderer> r_;
  rays::RaysPass pass_;
  ov_gpu::Texture raw_, blurred_;
  ov_gpu::TextureView raw_view_, blurred_view_;
};

// Fills the raw target by hand, runs the first blur alone into the other target, and recomputes
// each texel on the processor from the same 16 taps.
TEST_F(Shafts, TheBlurKeepsTapsWithinTheDistanceToleranceAndALoneTexelItsOwnLight) {
  // Lights in eighths; distances: 5 m on the left, 6 m and 40 m stripes on the right, one sky texel.
  std::vector<std::array<float, 2>> texels(64);
  std::vector<std::uint16_t> halves;
  for (std::uint32_t y = 0; y < 8; ++y) {
    for (std::uint32_t x = 0; x < 8; ++x) {
      // From 0 to 10 eighths, each exact as a half, so the upload adds no error of its own.
      const float light = static_cast<float>((x * 3 + y * 5) % 11) / 8.0f;
      // Distances change at column 4 and alternate by row to its right, so the taps of one texel
      // mix near and far surfaces.
      float dist = x < 4 ? 5.0f : (y % 2 == 0 ? 6.0f : 40.0f);
      if (x == 6 && y == 3) dist = 10000.0f;
      texels[y * 8 + x] = {light, dist};
      halves.push_back(shaft_half(light));
      halves.push_back(shaft_half(dist));
    }
  }
  // 32 bytes per row: 8 texels of two halves, tightly packed, unlike the padded rows of the read
  // back.
  r_->queue.write_texture({raw_}, std::as_bytes(std::span(halves)), {0, 32, 8}, {8, 8, 1});
  // Spacing 2: every tap lands on a texel centre, 1 and 3 texels from the centre each way.
  const rays::RaysBlock block{{1, 1, 1, rays::kReach}, {1.0f / 8, 1.0f / 8, 2.0f, rays::kSteps}, {16, 16, 8, 8}};
  // Buffer 0 belongs to the march and the apply; buffer 1 is the first blur's, the one drawn here.
  r_->queue.write_buffer(pass_.buffers[1], 0, std::as_bytes(std::span(&block, 1)));
  ov_gpu::CommandEncoder encoder = r_->device.create_command_encoder("blur");
  rays::fullscreen_pass(nullptr, encoder, blurred_view_, pass_.blur, {&pass_.blur_groups[0]}, ov_gpu::LoadOp::Clear,
                        std::nullopt);
  r_->queue.submit({encoder.finish()});
  const auto out = read_rg16(*r_, blurred_);
  ASSERT_EQ(out.size(), 64u);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      std::vector<std::array<float, 2>> taps;
      for (int dy : {-3, -1, 1, 3}) {
        // Clamping the indices repeats the border texels as the clamped sampler does: for x = 0
        // the columns are 0, 0, 1 and 3.
        for (int dx : {-3, -1, 1, 3}) taps.push_back(texels[std::clamp(y + dy, 0, 7) * 8 + std::clamp(x + dx, 0, 7)]);
      }
      const std::array<float, 2> centre = texels[y * 8 + x];
      // For texel (0, 0) all 16 taps lie at 5 m like the centre and weigh the same; their lights
      // add up to 62 eighths, so `want` is 62 / 8 / 16 ≈ 0.484.
      const float want = rays::blur_texel(centre, taps);
      EXPECT_NEAR(out[y * 8 + x][0], want, 2e-3f + 2e-3f * want) << x << ", " << y;
      // Compared exactly: the distance has to come through with no neighbour mixed in.
      EXPECT_EQ(out[y * 8 + x][1], centre[1]) << "the distance passes through at " << x << ", " << y;
    }
  }
  // The sky texel has no tap within its tolerance but its own position's: it keeps its light.
  EXPECT_NEAR(out[3 * 8 + 6][0], texels[3 * 8 + 6][0], 1e-3f);
  EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
}

// The march of every texel: each sample lit (a cascade over everything, the maps clear) or none inside.
TEST_F(Shafts, TheMarchAddsLightOnlyWhereTheCascadesCover) {
  // Every layer at depth 1: nothing casts.
  ov_gpu::CommandEncoder clear = r_->device.create_command_encoder("maps");
  // These passes hold no draws; their load operation alone fills the maps.
  for (const ov_gpu::TextureView& range : r_->shadows.maps.ranges) {
    clear
        .begin_render_pass({.label = "clear map",
                            .depth_stencil_attachment = ov_gpu::RenderPassDepthStencilAttachment{
                                range, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, 1.0f}})
        .end();
  }
  // Geometry at depth 0.02 over the picture.
  clear
      .begin_render_pass({"scene",
                          {{r_->hdr_scene_view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {0, 0, 0, 1}}},
                          ov_gpu::RenderPassDepthStencilAttachment{r_->depth_view, ov_gpu::LoadOp::Clear,
                                                                   ov_gpu::StoreOp::Store, 0.02f}})
      .end();
  // Submitted ahead of the marches, since both rounds of the loop read these maps and this depth.
  r_->queue.submit({clear.finish()});

  for (const bool covered : {true, false}) {
    const Vec3 eye{0.0f, 2.0f, 0.0f};
    View view{};
    view.eye = {eye[0], eye[1], eye[2], 0.0f};
    view.inv_view_proj = ov_base::mat4_inverse(shots::look_at_perspective(eye, {0.0f, 1.0f, -10.0f}, 1.2f, 1.0f));
    view.sun_dir = {0.0f, 0.6f, -0.8f, 0.0f};
    view.sun_rays = {0.8f, 0.9f, 0.0f, 0.2f};
    // A cascade whose clip space holds every point at its middle.
    if (covered) view.cascade_mats[0] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.5f, 1};
    timing::write_buffer(r_->queue, r_->views.frame_view, 0, std::as_bytes(std::span(&view, 1)));
    // Four blocks are built but only the first is uploaded, because only the march runs here.
    const auto blocks = rays::blocks({1, 1, 1}, {16, 16}, {8, 8}, 0.5f);
    r_->queue.write_buffer(pass_.buffers[0], 0, std::as_bytes(std::span(&blocks[0], 1)));
    ov_gpu::CommandEncoder encoder = r_->device.create_command_encoder("march");
    rays::fullscreen_pass(nullptr, encoder, raw_view_, pass_.march, {&r_->views.frame_view_group, &pass_.march_group},
                          ov_gpu::LoadOp::Clear, std::nullopt);
    r_->queue.submit({encoder.finish()});
    const auto out = read_rg16(*r_, raw_);
    ASSERT_EQ(out.size(), 64u);
    // The order in which neighbouring texels shift their samples along the ray: a 4 × 4 dither
    // pattern holding each of 0 to 15 once and repeating over the picture.
    constexpr int kBayer[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        // The depth texel the output texel reads: uv × render size.
        const float u = (x + 0.5f) / 8.0f, v = (y + 0.5f) / 8.0f;
        // From picture to clip space: texel 0 has u = 0.0625 and so x = −0.875, while y is flipped
        // because rows run downwards. 0.02 is the depth cleared above, and the division by w gives
        // the world point.
        const Vec4 w = ov_base::mat4_apply(view.inv_view_proj, {2 * u - 1, 1 - 2 * v, 0.02f, 1});
        const float rx = w[0] / w[3] - eye[0], ry = w[1] / w[3] - eye[1], rz = w[2] / w[3] - eye[2];
        const float dist = std::sqrt(rx * rx + ry * ry + rz * rz);
        EXPECT_NEAR(out[y * 8 + x][1], dist, 0.01f * dist) << x << ", " << y;
        float want = 0.0f;
        if (covered) {
          const float len = std::min(dist, rays::kReach);
          // The last of the 16 samples as a fraction of the ray, before squaring: 15.03125 / 16 ≈
          // 0.939 for pattern value 0, about 0.998 for 15.
          const float f = (15.0f + (kBayer[(y % 4) * 4 + x % 4] + 0.5f) / 16.0f) / 16.0f;
          float light = f * f * len * 0.9f;  // lit throughout: the share is 1
          // A smoothstep from 70% to 100% of the reach that takes off up to half the light. At
          // 85%, e is 0.5 and the factor 0.75; at the full reach the factor is 0.5.
          const float e = std::clamp((len - 0.7f * rays::kReach) / (0.3f * rays::kReach), 0.0f, 1.0f);
          light *= 1.0f - 0.5f * e * e * (3.0f - 2.0f * e);
          light /= rays::kReach;  // the lit share of the reach
          // Cosine between the view ray and `sun_dir`, whose {0, 0.6, −0.8} has unit length.
          const float c = (rx * 0.0f + ry * 0.6f - rz * 0.8f) / dist;
          // The Henyey-Greenstein phase with g = 0.6, without its 1 / 4π: 0.64 / 0.064 = 10
          // looking along `sun_dir`, about 0.16 looking the opposite way.
          const float hg = (1.0f - 0.36f) / std::pow(1.0f + 0.36f - 1.2f * c, 1.5f);
          want = light * (0.15f + 0.25f * hg + 0.2f * (1.0f - c * c)) * 0.8f;
          // If the formula came to 0, the covered round would equal the outside one and prove
          // nothing.
          EXPECT_GT(want, 0.0f);
        }
        EXPECT_NEAR(out[y * 8 + x][0], want, 2e-4f + 3e-3f * want) << (covered ? "covered " : "outside ") << x << ", " << y;
      }
    }
  }
  EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
}

// Each of the first three cases breaks one condition: too dark a colour, no shadow maps, groups
// not bound. The last has light in blue alone, at 0.002, and that is enough to record.
TEST_F(Shafts, NightOrNoShadowPlanRecordsNothingAndADayFiveTimedPasses) {
  struct Case {
    Vec3 colour;
    bool shadows;
    bool bound;
    std::uint32_t passes;
  };
  for (const Case& c : {Case{{0.0001f, 0.0f, 0.0001f}, true, true, 0}, Case{{0.5f, 0.4f, 0.3f}, false, true, 0},
                        Case{{0.5f, 0.4f, 0.3f}, true, false, 0}, Case{{0.0f, 0.0f, 0.002f}, true, true, 5}}) {
    // A new pass per case, so the unbound one holds no groups from the fixture or an earlier
    // round.
    rays::RaysPass pass = rays::rays_pass(r_->device, r_->frame_view_layout);
    if (c.bound) rays::bind_targets(pass, r_->device, r_->depth_view, raw_view_, blurred_view_, 1);
    ov_gpu::CommandEncoder encoder = r_->device.create_command_encoder("rays");
    // Takes away the counts gathered so far, so that the call after the submit reports this frame
    // alone.
    timing::take_frame_counts();
    const bool drawn = rays::record_rays(pass, r_->queue, encoder, nullptr,
                                         {.world_ready = true,
                                          .shadows_drawn = c.shadows,
                                          .sun_rays = c.colour,
                                          .render = {16, 16},
                                          .target = {8, 8},
                                          .view_group = &r_->views.frame_view_group,
                                          .raw = &raw_view_,
                                          .blurred = &blurred_view_,
                                          .scene = &r_->hdr_scene_view});
    r_->queue.submit({encoder.finish()});
    const timing::FrameCounts counts = timing::take_frame_counts();
    EXPECT_EQ(drawn, c.passes > 0);
    EXPECT_EQ(counts.passes, c.passes);
    // One write per uniform block: the march and the apply share theirs, which makes four writes
    // for five passes. A frame that isn't drawn must not write either.
    EXPECT_EQ(counts.queue_writes, c.passes > 0 ? 4u : 0u);
  }
  EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_render
