#include "ov_render/temporal/passes.hpp"

#include "ov_render/renderer.hpp"
#include "ov_render/shots.hpp"
#include "ov_render/temporal/jitter.hpp"
#include "ov_render/testing/fake_vendor.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/upscaler.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ov_render::temporal {
namespace {

constexpr std::uint32_t kDisplayW = 64, kDisplayH = 48;

// Copies an RGBA8 picture into "graded" through a full-screen draw (the target has no copy destination).
constexpr std::string_view kCopyShader = R"(#extension GL_EXT_samplerless_texture_functions : require
#ifdef OV_VERTEX
void main() {
  vec2 p = vec2(float((gl_VertexIndex << 1) & 2), float(gl_VertexIndex & 2));
  gl_Position = vec4(p.x * 2.0 - 1.0, 1.0 - p.y * 2.0, 0.0, 1.0);
}
#endif
#ifdef OV_FRAGMENT
layout(set = 0, binding = 0) uniform texture2D picture;
layout(location = 0) out vec4 colour;
void main() { colour = texelFetch(picture, ivec2(gl_FragCoord.xy), 0); }
#endif
)";

// The analytic scene: a light disc and a dark diagonal band over a mid grey, in encoded values 0..1.
float scene_at(float u, float v) {
  const float du = u - 0.45f, dv = (v - 0.5f) * 0.75f;
  if (du * du + dv * dv < 0.09f) return 0.85f;
  if (std::fabs(u - v) < 0.08f) return 0.1f;
  return 0.45f;
}

class TemporalPasses : public ::testing::Test {
 protected:
  void SetUp() override {
    r_ = testing::offscreen_renderer(kDisplayW, kDisplayH);
    r_->chain.upscaler = UpscalerKind::Ombrevel;
    RenderQuality q = r_->quality;
    q.render_scale = 0.5f;
    apply_quality(*r_, q);
    const ov_gpu::Device& d = r_->device;
    layout_ = d.create_bind_group_layout(
        {"copy",
         {{.binding = 0, .visibility = ov_gpu::ShaderStage::Fragment, .type = ov_gpu::BindingType::SampledTexture,
           .sample_type = ov_gpu::TextureSampleType::UnfilterableFloat}}});
    copy_ = d.create_render_pipeline({.label = "copy",
                                      .layout = d.create_pipeline_layout({"copy", {layout_}}),
                                      .module = d.create_shader_module("copy", std::string(kCopyShader)),
                                      .targets = {{ov_gpu::TextureFormat::Rgba8Unorm}}});
  }
  void TearDown() override {
    r_->device.poll(ov_gpu::PollType::Wait);
    EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
  }

  // One frame: "graded" from `shade` at each texel's jittered centre (render pixels), the depth and the
  // velocity cleared to `depth` and `motion`, then the output path.
  std::vector<std::uint8_t> frame(std::uint32_t counter, bool cut, const std::function<float(float, float)>& shade,
                                  std::array<float, 2> motion = {0.0f, 0.0f}) {
    r_->frame_counter = counter;
    r_->view_state.camera_cut = cut;
    const auto [w, h] = r_->render_size;
    const auto j = jitter_pixels(counter, r_->view_state.jitter_phases);
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t y = 0; y < h; ++y) {
      for (std::uint32_t x = 0; x < w; ++x) {
        const float v = shade((static_cast<float>(x) + 0.5f - j[0]) / static_cast<float>(w),
                              (static_cast<float>(y) + 0.5f - j[1]) / static_cast<float>(h));
        const auto b = static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
        bytes.insert(bytes.end(), {b, b, b, 255});
      }
    }
    const ov_gpu::Device& d = r_->device;
    ov_gpu::Texture picture = d.create_texture({"picture", {w, h, 1}, 1, 1, ov_gpu::TextureFormat::Rgba8Unorm,
                                                ov_gpu::TextureUsage::CopyDst | ov_gpu::TextureUsage::TextureBinding});
    r_->queue.write_texture({picture}, std::as_bytes(std::span(bytes)), {0, w * 4, 0}, {w, h, 1});
    const ov_gpu::BindGroup group =
        d.create_bind_group({"copy", layout_, {{.binding = 0, .view = picture.create_view()}}});
    ov_gpu::CommandEncoder encoder = d.create_command_encoder("temporal test");
    {
      ov_gpu::RenderPass pass = encoder.begin_render_pass(
          {"copy", {{r_->chain.post->graded.view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {0, 0, 0, 1}}}, {}});
      pass.set_pipeline(copy_);
      pass.set_bind_group(0, group);
      pass.draw(3);
      pass.end();
    }
    encoder
        .begin_render_pass(
            {"motion",
             {{r_->velocity_view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {motion[0], motion[1], 0, 0}}},
             ov_gpu::RenderPassDepthStencilAttachment{r_->depth_view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store,
                                                      0.01f}})
        .end();
    FrameTarget target = r_->acquire();
    timing::take_frame_counts();
    upscaler::record_output_path(*r_, encoder, target);
    counts_ = timing::take_frame_counts();
    submit(r_->queue, {encoder.finish()});
    r_->present(target);
    return shots::read_output_rgb(*r_);
  }

  // Starts the temporal state afresh (the next frame takes no history).
  void restart() { upscaler::vendor_upscale(*r_, false); }

  std::unique_ptr<Renderer> r_;
  ov_gpu::BindGroupLayout layout_;
  ov_gpu::RenderPipeline copy_;
  timing::FrameCounts counts_;
};

float mean_of(const std::vector<std::uint8_t>& rgb) {
  double sum = 0.0;
  for (std::size_t i = 0; i < rgb.size(); i += 3) sum += rgb[i + 1];
  return static_cast<float>(sum / static_cast<double>(rgb.size() / 3) / 255.0);
}

// The own upscaler at half scale: its set replaces the stretch, the main view jitters with period 32, and a
// frame records the five passes (no anti-aliasing, no "upscale"). A flat picture comes through unchanged from
// the first frame on, over the whole output.
TEST_F(TemporalPasses, TheOwnUpscalerRunsItsFivePassesAndAFlatPictureComesThrough) {
  ASSERT_TRUE(r_->chain.temporal_set.has_value());
  EXPECT_FALSE(r_->chain.scaled.has_value());
  EXPECT_EQ(r_->view_state.jitter_phases, 32u);
  const auto flat = [](float, float) { return 0.6f; };
  for (std::uint32_t k = 0; k < 3; ++k) {
    const std::vector<std::uint8_t> shown = frame(k, k == 0, flat);
    EXPECT_EQ(counts_.passes, 5u);
    EXPECT_EQ(counts_.dispatches, 4u);
    ASSERT_EQ(shown.size(), std::size_t{kDisplayW} * kDisplayH * 3);
    std::size_t off = 0;
    for (const std::uint8_t b : shown) off += std::abs(static_cast<int>(b) - 153) > 1;
    EXPECT_EQ(off, 0u) << "frame " << k;
  }
  // No upscaler chosen: no temporal set, no jitter, and the stretch is back.
  r_->chain.upscaler.reset();
  upscale_chain(*r_);
  EXPECT_FALSE(r_->chain.temporal_set.has_value());
  EXPECT_TRUE(r_->chain.scaled.has_value());
  EXPECT_EQ(r_->view_state.jitter_phases, 0u);
}

// A static scene jittered over eight frames: the output's mean settles within 2/255 of a supersampled
// reference at the display size, and its pixels come nearer the reference than the first frame's.
TEST_F(TemporalPasses, AStaticSceneSettlesOnItsSupersampledReference) {
  std::vector<std::uint8_t> reference;
  for (std::uint32_t y = 0; y < kDisplayH; ++y) {
    for (std::uint32_t x = 0; x < kDisplayW; ++x) {
      float sum = 0.0f;
      for (int sy = 0; sy < 8; ++sy) {
        for (int sx = 0; sx < 8; ++sx) {
          sum += scene_at((static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 8.0f) / kDisplayW,
                          (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 8.0f) / kDisplayH);
        }
      }
      const auto b = static_cast<std::uint8_t>(std::lround(sum / 64.0f * 255.0f));
      reference.insert(reference.end(), {b, b, b});
    }
  }
  const auto error = [&](const std::vector<std::uint8_t>& shown) {
    double sum = 0.0;
    for (std::size_t i = 0; i < shown.size(); ++i) sum += std::abs(static_cast<int>(shown[i]) - reference[i]);
    return sum / static_cast<double>(shown.size()) / 255.0;
  };
  std::vector<std::uint8_t> first, last;
  for (std::uint32_t k = 0; k < 8; ++k) {
    last = frame(k, k == 0, scene_at);
    if (k == 0) first = last;
  }
  EXPECT_NEAR(mean_of(last), mean_of(reference), 2.0f / 255.0f);
  EXPECT_LT(error(last), error(first)) << "first frame " << error(first) << ", eighth " << error(last);
}

// Where the history lies off the screen the pixel is fresh: a frame whose motion sends every pixel off the
// screen shows what a reset frame shows; with no motion the history changes the picture.
TEST_F(TemporalPasses, HistoryOffTheScreenIsFresh) {
  const auto run = [&](bool second_cut, std::array<float, 2> motion) {
    restart();
    frame(0, true, scene_at);
    return frame(1, second_cut, scene_at, motion);
  };
  const std::vector<std::uint8_t> reset = run(true, {0.0f, 0.0f});
  const std::vector<std::uint8_t> off = run(false, {2.0f, 0.0f});
  const std::vector<std::uint8_t> kept = run(false, {0.0f, 0.0f});
  EXPECT_EQ(off, reset);
  EXPECT_NE(kept, reset);
}

// The vendor path through the fake vendor: the chosen XeSS at full scale runs the vendor's copy and the
// blit with sharpening 32 (a copy within ±1), submitting once in the middle of the frame; the unchanged
// sharpness is not written again; a failing evaluation falls back to the own upscaler in the same frame.
TEST_F(TemporalPasses, TheVendorPathBlitsItsOutputAndFallsBackToTheOwnUpscaler) {
  testing::FakeVendor fake;
  vendor::Availability offered;
  offered.bits = vendor::kXess;
  fake.set_availability(offered);
  fake.set_context(true);
  r_->chain.vendor_upscalers = &fake;
  r_->chain.upscaler = UpscalerKind::Xess;
  RenderQuality q = r_->quality;
  q.render_scale = 1.0f;
  apply_quality(*r_, q);
  fake.wait_idle();
  const auto ramp = [](float u, float v) { return 0.2f + 0.6f * u * (v < 0.5f ? 1.0f : 0.5f); };
  frame(0, true, ramp);  // takes the instance: the own set goes
  ASSERT_TRUE(r_->chain.vendor.instance != nullptr);
  EXPECT_FALSE(r_->chain.temporal_set.has_value());
  const std::uint64_t before = r_->chain.mid_frame_submissions;
  const std::vector<std::uint8_t> shown = frame(1, false, ramp);
  EXPECT_EQ(r_->chain.mid_frame_submissions, before + 1);
  EXPECT_EQ(counts_.passes, 2u);  // "vendor upscaler", "vendor blit"
  EXPECT_EQ(counts_.queue_writes, 0u) << "the sharpness was written by the first frame";
  const auto j = jitter_pixels(1, r_->view_state.jitter_phases);
  std::size_t off = 0;
  for (std::uint32_t y = 0; y < kDisplayH; ++y) {
    for (std::uint32_t x = 0; x < kDisplayW; ++x) {
      const float v = ramp((static_cast<float>(x) + 0.5f - j[0]) / kDisplayW, (static_cast<float>(y) + 0.5f - j[1]) / kDisplayH);
      const int want = static_cast<int>(std::lround(v * 255.0f));
      off += std::abs(static_cast<int>(shown[(std::size_t{y} * kDisplayW + x) * 3 + 1]) - want) > 1;
    }
  }
  EXPECT_EQ(off, 0u);
  fake.fail_evaluations("the vendor lost its device");
  frame(2, false, ramp);
  EXPECT_TRUE(r_->chain.vendor.instance == nullptr);
  EXPECT_EQ(r_->chain.vendor.status, "the vendor lost its device");
  ASSERT_TRUE(r_->chain.temporal_set.has_value());
  EXPECT_EQ(counts_.passes, 6u);  // "vendor upscaler" and the own five
  r_->chain.upscaler.reset();
  restart();
  fake.wait_idle();
  r_->chain.vendor_upscalers = &vendor::stand_in_upscalers();
}

}  // namespace
}  // namespace ov_render::temporal
