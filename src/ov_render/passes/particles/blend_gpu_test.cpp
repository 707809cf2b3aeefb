// The particle blend on lavapipe: the weighted-blend targets of a glow, a spark, a puff and a flame laid over
// a grey scene against the blend twin, with the velocity target's blue raised where they cover.
#include "ov_gpu/testing/lavapipe.hpp"
#include "ov_render/passes/particles/system.hpp"
#include "ov_render/core/shader.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/testing/particle_twin.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace ov_render::particles {
namespace {

using ::testing::IsEmpty;

// Half floats of normal numbers (and 0), rounded to nearest.
std::uint16_t to_half(float f) {
  // Zero has an all-zero exponent field, which the rebias below would turn into -112, so it is
  // answered here; a negative zero compares equal too and loses its sign.
  if (f == 0.0f) return 0;
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(f);
  const std::uint32_t sign = (bits >> 16) & 0x8000u;
  // The exponent moves from a bias of 127 to one of 15, and the result has to lie in 1 to 30. For
  // 0.75 the field is 126 and becomes 14, the mantissa 0x400000 becomes 0x200, and the half is
  // 0x3A00.
  const int exponent = static_cast<int>((bits >> 23) & 0xFF) - 127 + 15;
  const std::uint32_t mantissa = bits & 0x7FFFFFu;
  std::uint32_t half = sign | (static_cast<std::uint32_t>(exponent) << 10) | (mantissa >> 13);
  // The 13 dropped bits decide the rounding, with a tie going to the even half. A carry out of a
  // full mantissa runs into the exponent, which gives the next larger half as it should.
  if ((mantissa & 0x1FFFu) > 0x1000u || ((mantissa & 0x1FFFu) == 0x1000u && (half & 1u) != 0)) ++half;
  return static_cast<std::uint16_t>(half);
}

// N has to be the texture's channel count, since the bytes per row follow from it: five texels
// take 10 bytes with one channel and 40 with four. The upload is a single row, so it suits
// textures one texel high.
template <std::size_t N>
void fill(ov_gpu::testing::Lavapipe& gpu, const ov_gpu::Texture& texture, const std::vector<std::array<float, N>>& texels) {
  std::vector<std::uint16_t> halves;
  for (const auto& t : texels) {
    for (float v : t) halves.push_back(to_half(v));
  }
  gpu.queue.write_texture({texture}, std::as_bytes(std::span(halves)),
                          {0, static_cast<std::uint32_t>(N * 2 * texels.size()), 1},
                          {static_cast<std::uint32_t>(texels.size()), 1, 1});
}

// Reads a texel as 8 bytes, four halves, so the texture has to be Rgba16Float. The texel count
// comes from the byte count, which lets the caller check it.
std::vector<std::array<float, 4>> read_halves(ov_gpu::testing::Lavapipe& gpu, const ov_gpu::Texture& texture) {
  const std::vector<std::byte> bytes = ov_gpu::testing::read_texture(gpu, texture);
  std::vector<std::array<float, 4>> out(bytes.size() / 8);
  for (std::size_t i = 0; i < out.size(); ++i) {
    for (std::size_t k = 0; k < 4; ++k) {
      // The low byte comes first: the bytes 00 3C make 0x3C00, which is 1.0.
      const auto h = static_cast<std::uint16_t>(std::to_integer<unsigned>(bytes[i * 8 + k * 2]) |
                                                (std::to_integer<unsigned>(bytes[i * 8 + k * 2 + 1]) << 8));
      out[i][k] = shots::half_to_float(h);
    }
  }
  return out;
}

// The targets are filled by hand instead of by drawing particles, so the pixels depend on the
// blend pass alone and one pixel can stand for one case.
TEST(ParticlesBlendGpuTest, AGlowASparkAPuffAndAFlameOverGreyMatchTheTwin) {
  ov_gpu::testing::Lavapipe gpu = ov_gpu::testing::Lavapipe::open();
  constexpr std::uint32_t kPixels = 5;
  // CopyDst serves the fill, RenderAttachment the blend pass and CopySrc the reading back.
  const auto target = [&](const char* label) {
    return gpu.device.create_texture({label, {kPixels, 1, 1}, 1, 1, ov_gpu::TextureFormat::Rgba16Float,
                                      ov_gpu::TextureUsage::RenderAttachment | ov_gpu::TextureUsage::CopySrc |
                                          ov_gpu::TextureUsage::CopyDst});
  };
  const ov_gpu::Texture scene = target("scene"), velocity = target("velocity");
  const ov_gpu::Texture depth = gpu.device.create_texture({"depth", {kPixels, 1, 1}, 1, 1, ov_gpu::TextureFormat::Depth32Float,
                                                           ov_gpu::TextureUsage::RenderAttachment | ov_gpu::TextureUsage::TextureBinding});
  // The two formats are those of the scene and velocity textures the pass below attaches, and a
  // pipeline has to agree with its attachments.
  ParticleSystem system = new_particles(gpu.device, gpu.queue, frame_view_layout(gpu.device),
                                        ov_gpu::TextureFormat::Rgba16Float, ov_gpu::TextureFormat::Rgba16Float);
  const ParticleTargets targets = make_targets(gpu.device, kPixels, 1, depth.create_view());
  attach_targets(system, gpu.device, targets);

  // What the draw leaves per pixel: nothing; a glow (glow target only); a spark (a hot glow); a puff (weighted
  // colour and coverage); a flame (weighted colour, coverage and 0.18 of its colour as glow).
  const std::vector<std::array<float, 4>> accum = {
      {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0.375f, 0.375f, 0.3125f, 0.5f}, {2.0f, 1.0f, 0.25f, 2.0f}};
  // Reveal is the share of the scene still seen, 1 where nothing covers it. In weighted blending
  // the colour is accum rgb over accum a, so the puff's red is 0.375 / 0.5 = 0.75, covering half
  // the pixel.
  const std::vector<std::array<float, 1>> reveal = {{1}, {1}, {1}, {0.5f}, {0.25f}};
  const std::vector<std::array<float, 4>> glow = {
      {0, 0, 0, 0}, {0.75f, 0.5f, 0.25f, 0}, {1.5f, 0.875f, 0.25f, 0}, {0, 0, 0, 0}, {0.1875f, 0.09375f, 0.0234375f, 0}};
  fill(gpu, targets.accum, accum);
  fill(gpu, targets.reveal, reveal);
  fill(gpu, targets.glow, glow);
  const std::vector<std::array<float, 4>> grey(kPixels, {0.5f, 0.5f, 0.5f, 1});
  // The blues start on both sides of what the particles would mark: the puff's 0.75 is already
  // above its coverage of 0.5, while the flame starts from 0. The values are exact in half floats,
  // so the equality checks below can hold.
  const std::vector<std::array<float, 4>> motion = {
      {0.125f, -0.25f, 0.5f, 1}, {0.125f, -0.25f, 0, 1}, {0, 0, 0.25f, 1}, {0, 0, 0.75f, 1}, {0.5f, 0.5f, 0, 1}};
  fill(gpu, scene, grey);
  fill(gpu, velocity, motion);

  ov_gpu::CommandEncoder encoder = gpu.device.create_command_encoder("blend");
  {
    // Both attachments are loaded, because the blend lies over the grey and the motion filled in
    // above; a clear would lose them.
    ov_gpu::RenderPass pass = encoder.begin_render_pass(
        {.label = "particles blend",
         .color_attachments = {{scene.create_view(), ov_gpu::LoadOp::Load, ov_gpu::StoreOp::Store},
                               {velocity.create_view(), ov_gpu::LoadOp::Load, ov_gpu::StoreOp::Store}}});
    pass.set_pipeline(system.blend_pipeline);
    pass.set_bind_group(0, system.blend_group);
    // Three vertices without a vertex buffer make one triangle over the whole target.
    pass.draw(3);
  }
  gpu.queue.submit({encoder.finish()});
  const auto got_scene = read_halves(gpu, scene);
  const auto got_velocity = read_halves(gpu, velocity);
  // Stops the test here on a wrong size, before the loop indexes past the end.
  ASSERT_EQ(got_scene.size(), kPixels);
  for (std::uint32_t i = 0; i < kPixels; ++i) {
    SCOPED_TRACE(i);
    const testing::BlendTwin want = testing::blend_twin(accum[i], reveal[i][0], glow[i], grey[i], motion[i][2]);
    // The tolerance is three steps of an 8-bit channel, about 0.012, which leaves room for
    // half-float rounding on the GPU.
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(got_scene[i][k], want.scene[k], 3.0f / 255) << "channel " << k;
    EXPECT_NEAR(got_velocity[i][2], want.velocity_blue, 3.0f / 255);
    // Compared exactly, since the blend must leave these channels unwritten rather than write back
    // something close.
    EXPECT_EQ(got_velocity[i][0], motion[i][0]) << "red and green are the scene's motion, kept";
    EXPECT_EQ(got_velocity[i][1], motion[i][1]);
  }
  EXPECT_EQ(got_scene[0], grey[0]) << "an uncovered pixel keeps the scene";
  EXPECT_EQ(got_velocity[3][2], 0.75f) << "the largest blue stays";
  // The glow's red is 1.5, so this also shows that the mark is held to 1.
  EXPECT_EQ(got_velocity[2][2], 1.0f) << "a hot glow marks the pixel fully";
  // Checked last, so that errors reported during any step above fail the test even when the pixels
  // agree.
  EXPECT_THAT(gpu.errors(), IsEmpty());
}

}  // namespace
}  // namespace ov_render::particles
