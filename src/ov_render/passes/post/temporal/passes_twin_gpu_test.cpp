#include "ov_render/passes/post/temporal/passes.hpp"

#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/testing/shots/temporal.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/temporal_frames.hpp"
#include "ov_render/testing/temporal_twin.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ov_render::temporal::pass_twins {
namespace {

namespace twin = testing::temporal_twin;
using twin::Picture;

constexpr std::uint32_t kDisplayW = 64, kDisplayH = 48;
constexpr std::uint32_t kFrames = 8;

// The largest difference between two pictures over the region a pass writes, with where it is. `scale`
// divides each difference by max(1, |want|) for channels that hold distances in metres.
struct Worst {
  float most = 0.0f;
  std::uint32_t x = 0, y = 0, channel = 0;
  std::string where() const {
    return "at (" + std::to_string(x) + ", " + std::to_string(y) + ") channel " + std::to_string(channel);
  }
};
float channel(const twin::vec4& v, std::uint32_t c) { return c == 0 ? v.x : c == 1 ? v.y : c == 2 ? v.z : v.w; }
Worst worst(const Picture& gpu, const Picture& want, std::uint32_t w, std::uint32_t h, std::uint32_t channels,
            std::uint32_t relative_channel = 4) {
  Worst out;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      for (std::uint32_t c = 0; c < channels; ++c) {
        const float a = channel(gpu.at(x, y), c), b = channel(want.at(x, y), c);
        float d = std::fabs(a - b);
        if (c == relative_channel) d /= std::max(1.0f, std::fabs(b));
        if (!(d <= out.most)) out = {std::isnan(d) ? INFINITY : d, x, y, c};
      }
    }
  }
  return out;
}

// Each pass of a frame fed the GPU's own inputs gives what the GPU wrote, over the frame's render size.
void expect_passes_match(const testing::GpuFrame& f) {
  const std::uint32_t rw = static_cast<std::uint32_t>(f.block.render.x), rh = static_cast<std::uint32_t>(f.block.render.y);
  const twin::Block& t = f.block;
  // reconstruct
  const twin::Prepared p = twin::reconstruct(t, f.scene_depth, f.velocity, f.graded);
  const Worst dilated = worst(f.dilated, p.dilated, rw, rh, 4, 3);
  EXPECT_LE(dilated.most, 1e-3f) << "dilated " << dilated.where();
  EXPECT_EQ(worst(f.depth, p.depth, rw, rh, 1).most, 0.0f) << "nearest depth";
  const Worst luma = worst(f.luma[0], p.luma, rw, rh, 1);
  EXPECT_LE(luma.most, 1e-3f) << "luma " << luma.where();
  std::size_t words_off = 0;
  for (std::size_t i = 0; i < std::size_t{rw} * rh; ++i) words_off += f.previous_depth[i] != p.previous_depth[i];
  EXPECT_EQ(words_off, 0u) << "previous depth words";
  // shading change
  const std::array<Picture, 3> change = twin::shading_change(t, f.dilated, f.luma[0], f.luma[1]);
  for (std::size_t level = 0; level < 3; ++level) {
    const Worst c = worst(f.change[level], change[level], change[level].width, change[level].height, 2);
    EXPECT_LE(c.most, 1e-3f) << "shading change level " << level << " " << c.where();
  }
  // reactivity
  const twin::Reactive re = twin::reactivity(
      t, {f.dilated, f.luma[0], f.depth, f.previous_depth, f.change, f.masks[1], f.luma_history[1]});
  const Worst masks = worst(f.masks[0], re.masks, rw, rh, 4);
  EXPECT_LE(masks.most, 1e-3f) << "masks " << masks.where();
  const Worst lumas = worst(f.luma_history[0], re.luma_history, rw, rh, 4);
  EXPECT_LE(lumas.most, 1e-3f) << "luma history " << lumas.where();
  const Worst flicker = worst(f.flicker, re.flicker, rw, rh, 2);
  EXPECT_LE(flicker.most, 1.01f / 255.0f) << "flicker " << flicker.where();
  // accumulate
  const Picture history = twin::accumulate(t, {f.dilated, f.graded, f.masks[0], f.flicker, f.history[1]});
  const Worst colour = worst(f.history[0], history, kDisplayW, kDisplayH, 3);
  EXPECT_LE(colour.most, 1.0f / 255.0f) << "history " << colour.where();
  const Worst lock = worst(f.history[0], history, kDisplayW, kDisplayH, 4);
  EXPECT_LE(lock.most, 1e-2f) << "history and lock " << lock.where();
  // sharpen
  const Picture shown = twin::sharpen(t, f.history[0]);
  std::size_t off = 0;
  int output_most = 0;
  for (std::size_t i = 0; i < shown.texels.size(); ++i) {
    const twin::vec4& c = shown.texels[i];
    const float rgb[3] = {c.x, c.y, c.z};
    for (std::size_t ch = 0; ch < 3; ++ch) {
      const int want = static_cast<int>(std::lround(std::clamp(rgb[ch], 0.0f, 1.0f) * 255.0f));
      const int d = std::abs(static_cast<int>(f.output[i * 3 + ch]) - want);
      output_most = std::max(output_most, d);
      off += d > 1;
    }
  }
  EXPECT_EQ(off, 0u) << "output, largest difference " << output_most;
}

class TemporalPassTwins : public ::testing::Test {
 protected:
  void SetUp() override {
    r_ = testing::offscreen_renderer(kDisplayW, kDisplayH);
    testing::use_own_upscaler(*r_, 0.5f);
    feed_.emplace(*r_);
  }
  void TearDown() override {
    r_->device.poll(ov_gpu::PollType::Wait);
    EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
  }
  std::unique_ptr<Renderer> r_;
  std::optional<PictureFeed> feed_;
};

// Each pass fed the GPU's own inputs of the frame gives what the GPU wrote, frame by frame over the still and
// the moving square. Tolerances: lumas, masks, the luma history and the shading change 1e-3 (f16 steps are
// 2^−11 of the value, and a filtered read's weights on the GPU need not be the twin's exact f32 ones); the
// flicker's 8-bit bytes one step; the history 1/255 (one 8-bit step of the output it becomes); the output
// one level (the sharpen over the same history, rounded to 8 bits on both sides).
TEST_F(TemporalPassTwins, EachPassGivesWhatItsTwinGivesOnTheSameInputs) {
  ASSERT_TRUE(r_->chain.temporal_set.has_value());
  const std::uint32_t rw = r_->render_size.first, rh = r_->render_size.second;
  ASSERT_EQ(rw, kDisplayW / 2);
  ASSERT_EQ(r_->scene_size(), r_->render_size);
  float most_disoccluded = 0.0f, most_reactive = 0.0f, most_shading = 0.0f, most_lock = 0.0f, most_gathered = 0.0f;
  for (std::uint32_t k = 0; k < kFrames; ++k) {
    SCOPED_TRACE("frame " + std::to_string(k));
    const testing::GpuFrame f = testing::passes_frame(*r_, *feed_, k);
    expect_passes_match(f);
    for (std::uint32_t y = 0; y < rh; ++y) {
      for (std::uint32_t x = 0; x < rw; ++x) {
        most_reactive = std::max(most_reactive, f.masks[0].at(x, y).x);
        most_disoccluded = std::max(most_disoccluded, f.masks[0].at(x, y).y);
        most_shading = std::max(most_shading, f.masks[0].at(x, y).z);
        most_gathered = std::max(most_gathered, f.masks[0].at(x, y).w);
        most_lock = std::max(most_lock, f.flicker.at(x, y).y);
      }
    }
  }
  // The scene reaches every mask: otherwise the agreement above would say little.
  EXPECT_GT(most_disoccluded, 0.5f);
  EXPECT_GT(most_reactive, 0.1f);
  EXPECT_GT(most_shading, 0.05f);
  EXPECT_GT(most_gathered, 0.9f);
  EXPECT_GT(most_lock, 0.1f);
}

// Under dynamic resolution the passes read the larger targets through "alloc" and the previous frame's smaller
// picture through "prev": four frames at the allocated 32 × 24, four at 24 × 18 (the first of them reads the
// larger previous size), then one back at the full size.
TEST_F(TemporalPassTwins, EachPassGivesWhatItsTwinGivesAsTheDynamicSizeChanges) {
  for (std::uint32_t k = 0; k < 9; ++k) {
    SCOPED_TRACE("frame " + std::to_string(k));
    r_->dynamic_scale = k >= 4 && k < 8 ? 0.375f : 1.0f;
    const testing::GpuFrame f = testing::passes_frame(*r_, *feed_, k);
    EXPECT_EQ(f.block.render.x, k >= 4 && k < 8 ? 24.0f : 32.0f);
    EXPECT_EQ(f.block.alloc.x, 32.0f);
    expect_passes_match(f);
  }
}

// The passes chained on the CPU from the same inputs stay with the GPU over eight frames: the history within
// 2/255 (the f16 targets and filtered reads of both sides drift apart a little each frame, and the history
// weight carries the drift on), the output within 2 levels but for at most 1 % of its channels, and within
// 4 everywhere: where the sharpening's lobe is at its limit it scales the centre by 1 / (1 − 4 × 0.1875) = 4,
// so a history 1/255 apart there shows 4 levels apart (5 of the 9216 channels here).
TEST_F(TemporalPassTwins, EightChainedFramesStayWithTheTwinsRun) {
  twin::Run run(r_->render_size, r_->display_size());
  Picture shown;
  testing::GpuFrame f;
  for (std::uint32_t k = 0; k < kFrames; ++k) {
    f = testing::passes_frame(*r_, *feed_, k);
    shown = run.frame(f.block, f.scene_depth, f.velocity, f.graded);
  }
  const Worst history = worst(f.history[0], run.history(), kDisplayW, kDisplayH, 3);
  EXPECT_LE(history.most, 2.0f / 255.0f) << "history " << history.where();
  int most = 0;
  std::size_t beyond = 0;
  for (std::size_t i = 0; i < shown.texels.size(); ++i) {
    const twin::vec4& c = shown.texels[i];
    const float rgb[3] = {c.x, c.y, c.z};
    for (std::size_t ch = 0; ch < 3; ++ch) {
      const int want = static_cast<int>(std::lround(std::clamp(rgb[ch], 0.0f, 1.0f) * 255.0f));
      most = std::max(most, std::abs(static_cast<int>(f.output[i * 3 + ch]) - want));
      beyond += std::abs(static_cast<int>(f.output[i * 3 + ch]) - want) > 2;
    }
  }
  EXPECT_LE(most, 4);
  EXPECT_LE(beyond, shown.texels.size() * 3 / 100) << "channels more than 2 levels apart";
}

// Over the still frames of the passes' scene the history comes near the scene's supersampled picture (the mean
// difference of its channels). Where the tinted background has one chroma over a neighbourhood the clip box
// has no thickness on that side, and the history's f16 noise once counted as outside and was pulled to the
// neighbourhood's mean: the dark band's edge took its neighbours' brightness (0.106 to 0.206 in a frame at
// display pixel (7, 3)).
TEST_F(TemporalPassTwins, TheStillFramesComeNearTheScenesSupersampledPicture) {
  testing::GpuFrame f;
  for (std::uint32_t k = 0; k < 4; ++k) f = testing::passes_frame(*r_, *feed_, k);
  const std::vector<std::array<float, 3>> reference =
      passes_reference(3, r_->render_size.first, r_->render_size.second, kDisplayW, kDisplayH);
  double sum = 0.0;
  for (std::size_t i = 0; i < reference.size(); ++i) {
    const twin::vec4& h = f.history[0].texels[i];
    sum += std::fabs(h.x - reference[i][0]) + std::fabs(h.y - reference[i][1]) + std::fabs(h.z - reference[i][2]);
  }
  const double mean = sum / static_cast<double>(reference.size() * 3);
  EXPECT_LT(mean, 0.022) << "0.0205 with the box's floor, 0.0231 without";
}

}  // namespace
}  // namespace ov_render::temporal::pass_twins
