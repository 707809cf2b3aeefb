/*
 * Checks the resolve on a real device and the bytes of its uniform block on the CPU. The first
 * test writes a flat figure straight into the picture, resolves it into a small layer, copies the
 * layer into a mappable buffer and compares single pixels with the sRGB encoding of the figure's
 * colour. The second reads the block back as floats, so it fixes the order that the shader's
 * `Resolve` relies on.
 */
#include "ov_render/passes/studio/studio_resolve.hpp"

#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/post_twin.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace ov_render::studio {
namespace {

namespace resolve_twin = testing::post_twin;

// A figure of premultiplied (0.5, 0.25, 0.125) at full alpha over source columns 0..18, clear beyond; the
// picture's top-left 64 × 64 filled by hand (f16 bit patterns of exact values).
void fill_figure(const StudioTargets& s, const ov_gpu::Queue& queue) {
  // The 16 × 16 rectangle resolves from 32 × 32 source pixels, so 64 leaves room for the ring of
  // taps beyond it.
  constexpr std::uint32_t kSide = 64;
  std::vector<std::uint16_t> halves(std::size_t{kSide} * kSide * 4, 0);
  for (std::uint32_t y = 0; y < kSide; ++y) {
    for (std::uint32_t x = 0; x <= 18; ++x) {
      std::uint16_t* t = &halves[(std::size_t{y} * kSide + x) * 4];
      t[0] = 0x3800;  // 0.5
      t[1] = 0x3400;  // 0.25
      t[2] = 0x3000;  // 0.125
      t[3] = 0x3c00;  // 1
    }
  }
  // Four halves of 2 bytes make 8 bytes a texel, hence rows of 512 bytes.
  queue.write_texture({s.picture}, std::as_bytes(std::span(halves)), {0, kSide * 8, 0}, {kSide, kSide, 1});
}

TEST(StudioResolve, OutsideTheFigureAlphaIsZeroWithTheFiguresColour) {
  auto r = testing::offscreen_renderer(16, 16);
  StudioTargets s = make_studio(r->device);
  fill_figure(s, r->queue);
  // The texture itself is plain Unorm and only the view is sRGB: drawing encodes, while the copy
  // below returns the encoded bytes unchanged. That is why the expected values go through
  // srgb_encode.
  const ov_gpu::Texture layer = r->device.create_texture(
      {"layer", {16, 16, 1}, 1, 1, ov_gpu::TextureFormat::Rgba8Unorm,
       ov_gpu::TextureUsage::RenderAttachment | ov_gpu::TextureUsage::CopySrc, ov_gpu::TextureFormat::Rgba8UnormSrgb});
  const ov_gpu::TextureView srgb = layer.create_view({.label = "layer", .format = ov_gpu::TextureFormat::Rgba8UnormSrgb});
  ov_gpu::CommandEncoder encoder = r->device.create_command_encoder("resolve");
  encoder.begin_render_pass({"clear", {{srgb, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {0, 0, 0, 0}}}}).end();
  post::Look look;  // no grade, exposure 1
  record_resolve(s, r->queue, encoder, srgb, look, 0, 0, 16, 16);
  r->queue.submit({encoder.finish()});

  // A row of 16 pixels has only 64 bytes, but buffer copies need rows at multiples of 256, so `at`
  // steps by 256 a row.
  ov_gpu::Buffer buffer = r->device.create_buffer(
      {"read back", 256 * 16, ov_gpu::BufferUsage::MapRead | ov_gpu::BufferUsage::CopyDst});
  ov_gpu::CommandEncoder copy = r->device.create_command_encoder("read back");
  copy.copy_texture_to_buffer({layer}, buffer, {0, 256, 0}, {16, 16, 1});
  r->queue.submit({copy.finish()});
  bool mapped = false;
  buffer.map_async(ov_gpu::MapMode::Read, 0, 256 * 16, [&](ov_gpu::MapStatus st) { mapped = st == ov_gpu::MapStatus::Success; });
  // Waiting lets the map callback run; `mapped` is not set before that.
  r->device.poll(ov_gpu::PollType::Wait);
  ASSERT_TRUE(mapped);
  const std::span<std::byte> data = buffer.mapped_range(0, 256 * 16);
  const auto at = [&](std::uint32_t x, std::uint32_t y, std::uint32_t k) {
    return std::to_integer<int>(data[std::size_t{y} * 256 + x * 4 + k]);
  };
  const float colour[3] = {0.5f, 0.25f, 0.125f};
  for (std::uint32_t k = 0; k < 3; ++k) {
    const float expected = 255.0f * resolve_twin::srgb_encode(colour[k]);
    EXPECT_NEAR(at(3, 8, k), expected, 1.0f) << k;   // inside the figure
    EXPECT_NEAR(at(10, 8, k), expected, 1.0f) << k;  // outside, beside it: the figure's colour
  }
  // Layer pixel x covers source columns 2x and 2x + 1. Pixel 3 takes 6 and 7, inside the figure;
  // pixel 10 takes 20 and 21, outside; pixel 9 takes 18 and 19, one of each.
  EXPECT_EQ(at(3, 8, 3), 255);
  EXPECT_EQ(at(10, 8, 3), 0);
  EXPECT_EQ(at(14, 8, 3), 0);
  // The edge pixel mixes: between none and full.
  EXPECT_GT(at(9, 8, 3), 0);
  EXPECT_LT(at(9, 8, 3), 255);
  buffer.unmap();
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

TEST(StudioResolve, TheBlockHoldsTheLookAndTheDestination) {
  post::Look look;
  look.grading = 0.5f;
  look.exposure = 1.5f;
  look.lift_colour = {0.9f, 0.8f, 0.7f};
  const auto bytes = resolve_bytes(look, 128, 256);
  std::array<float, 16> v{};
  std::memcpy(v.data(), bytes.data(), bytes.size());
  EXPECT_EQ(v[0], 0.5f);
  EXPECT_EQ(v[3], 1.5f);
  EXPECT_EQ(v[10], 0.7f);
  EXPECT_EQ(v[12], 128.0f);
  EXPECT_EQ(v[13], 256.0f);
  EXPECT_EQ(v[15], 1.0f / 1024.0f);
}

}  // namespace
}  // namespace ov_render::studio
