#include "ov_render/passes/post/temporal/passes.hpp"

#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/passes/post/temporal/jitter.hpp"
#include "ov_render/testing/shots/temporal.hpp"
#include "ov_render/testing/fake_vendor.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/frame/details/upscaler.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ov_render::temporal {
namespace {

constexpr std::uint32_t kDisplayW = 64, kDisplayH = 48;

class TemporalPasses : public ::testing::Test {
 protected:
  void SetUp() override {
    r_ = testing::offscreen_renderer(kDisplayW, kDisplayH);
    r_->chain.upscaler = UpscalerKind::Ombrevel;
    RenderQuality q = r_->quality;
    q.render_scale = 0.5f;
    apply_quality(*r_, q);
    feed_.emplace(*r_);
  }
  void TearDown() override {
    r_->device.poll(ov_gpu::PollType::Wait);
    EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
  }

  std::vector<std::uint8_t> frame(std::uint32_t counter, bool cut, const Shade& shade,
                                  std::array<float, 2> motion = {0.0f, 0.0f}) {
    std::vector<std::uint8_t> shown = feed_->frame(counter, cut, shade, motion);
    counts_ = feed_->counts();
    return shown;
  }

  // Starts the temporal state afresh (the next frame takes no history).
  void restart() { upscaler::vendor_upscale(*r_, false); }

  // Chooses XeSS through `fake`, which offers it and makes its context, at full scale: a new scale configures
  // the chosen upscaler.
  void choose_vendor_xess(testing::FakeVendor& fake) {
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
  }

  std::unique_ptr<Renderer> r_;
  std::optional<PictureFeed> feed_;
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

// The scene "temporal": a static scene jittered over eight frames, whose output's mean settles within 2/255 of
// its supersampled reference at the display size, its pixels nearer the reference than the first frame's.
TEST_F(TemporalPasses, AStaticSceneSettlesOnItsSupersampledReference) {
  const TemporalShot shot = temporal_shot(*r_);
  ASSERT_EQ(shot.first.size(), std::size_t{kDisplayW} * kDisplayH * 3);
  ASSERT_EQ(shot.last.size(), shot.reference.size());
  const auto error = [&](const std::vector<std::uint8_t>& shown) {
    double sum = 0.0;
    for (std::size_t i = 0; i < shown.size(); ++i) sum += std::abs(static_cast<int>(shown[i]) - shot.reference[i]);
    return sum / static_cast<double>(shown.size()) / 255.0;
  };
  EXPECT_NEAR(mean_of(shot.last), mean_of(shot.reference), 2.0f / 255.0f);
  EXPECT_LT(error(shot.last), error(shot.first)) << "first frame " << error(shot.first) << ", eighth " << error(shot.last);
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
  choose_vendor_xess(fake);
  const auto ramp = [](float u, float v) { return 0.2f + 0.6f * u * (v < 0.5f ? 1.0f : 0.5f); };
  frame(0, true, ramp);  // takes the instance: the own set goes
  ASSERT_TRUE(r_->chain.vendor.instance != nullptr);
  EXPECT_FALSE(r_->chain.temporal_set.has_value());
  const std::uint64_t before = r_->chain.mid_frame_submissions;
  const std::vector<std::uint8_t> shown = frame(1, false, ramp);
  EXPECT_EQ(r_->chain.mid_frame_submissions, before + 1);
  EXPECT_EQ(counts_.passes, 1u);  // "vendor blit": the vendor's own pass only places a timestamp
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
  EXPECT_EQ(counts_.passes, 5u);  // the own five, after the vendor's timestamp
  r_->chain.upscaler.reset();
  restart();
  fake.wait_idle();
  r_->chain.vendor_upscalers = &vendor::stand_in_upscalers();
}

// The vendor's accumulation reads the frame's camera: the evaluation carries the frame's identifier, the
// main view's jitter, the projection alone, the clip-from-world matrix and the eye, and the reset of a cut;
// and the frame's encoder, in which the vendor moves its targets to where its own work uses them.
TEST_F(TemporalPasses, TheVendorEvaluationCarriesTheFramesCamera) {
  testing::FakeVendor fake;
  choose_vendor_xess(fake);
  FrameInput input;
  for (std::size_t i = 0; i < 16; ++i) input.camera.projection[i] = 0.5f + static_cast<float>(i);
  for (std::size_t i = 0; i < 16; ++i) input.camera.view_proj[i] = -2.0f * static_cast<float>(i);
  input.camera.eye = {3.0f, -2.0f, 7.5f};
  feed_->use_input(&input);
  const auto flat = [](float, float) { return 0.5f; };
  frame(0, true, flat);  // takes the instance
  ASSERT_TRUE(r_->chain.vendor.instance != nullptr);
  r_->frame_number = 41;
  frame(5, true, flat);
  std::optional<vendor::Evaluation> seen = fake.counts().last_evaluation;
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(seen->frame_token, 41u);
  ASSERT_GT(r_->view_state.jitter_phases, 1u);
  EXPECT_EQ(seen->jitter, jitter_pixels(5, r_->view_state.jitter_phases));
  EXPECT_NE(seen->jitter, (std::array<float, 2>{0.0f, 0.0f}));
  EXPECT_EQ(seen->projection, input.camera.projection);
  EXPECT_EQ(seen->clip_from_world, input.camera.view_proj);
  EXPECT_TRUE(fake.counts().last_had_encoder);
  EXPECT_EQ(seen->eye, input.camera.eye);
  EXPECT_TRUE(seen->reset) << "a camera cut";
  EXPECT_EQ(counts_.passes, 1u) << "the vendor's own pass only places a timestamp: \"vendor blit\"";
  frame(6, false, flat);
  seen = fake.counts().last_evaluation;
  ASSERT_TRUE(seen.has_value());
  EXPECT_FALSE(seen->reset);
  EXPECT_EQ(seen->jitter, jitter_pixels(6, r_->view_state.jitter_phases));
  // The vendor's span runs from its stamp to the blit's, over the work submitted between them.
  ASSERT_TRUE(r_->timer.has_value()) << "lavapipe has timestamp queries";
  r_->device.poll(ov_gpu::PollType::Wait);
  frame(7, false, flat);
  ASSERT_TRUE(r_->timer->latest().has_value());
  std::vector<std::string> names;
  for (const timing::TimingSpan& span : r_->timer->latest()->spans) names.push_back(span.name);
  EXPECT_EQ(names, (std::vector<std::string>{"vendor upscaler", "vendor blit"}));
  feed_->use_input(nullptr);
  r_->chain.upscaler.reset();
  restart();
  fake.wait_idle();
  r_->chain.vendor_upscalers = &vendor::stand_in_upscalers();
}

}  // namespace
}  // namespace ov_render::temporal
