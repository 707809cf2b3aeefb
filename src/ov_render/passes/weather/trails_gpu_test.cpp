/*
 * Draws trail records into the real 1024 × 1024 picture and compares the bytes read back with
 * values worked out on the processor. Most cases build a window by hand with chosen run lengths,
 * which isolates the three pipelines from the window's movement. The last one goes through
 * `follow` and `stamp` instead, so it also covers the wrapping at the picture's edges. The picture
 * keeps its content between draws within a test, and several checks rely on that.
 */
#include "ov_render/passes/weather/trails.hpp"

#include "ov_render/testing/offscreen.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace ov_render {
namespace {

class TrailsPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    r_ = testing::offscreen_renderer(8, 8);
    pass_ = trails_pass(r_->device);
    // Drops the counts from the setup, so the first `draw` reports only its own work.
    timing::take_frame_counts();
  }

  // Records and submits one frame, then gives the passes, draws and writes counted since the last
  // call.
  timing::FrameCounts draw(TrailWindow& window) {
    ov_gpu::CommandEncoder encoder = r_->device.create_command_encoder("trails");
    record_trails(pass_, window, r_->queue, encoder, nullptr);
    r_->queue.submit({encoder.finish()});
    return timing::take_frame_counts();
  }

  // The picture's bytes, rows of 1024 from the top.
  std::vector<std::uint8_t> picture() {
    ov_gpu::Buffer pixels = r_->device.create_buffer(
        {"trails read back", 1024 * 1024, ov_gpu::BufferUsage::CopySrc | ov_gpu::BufferUsage::CopyDst});
    ov_gpu::CommandEncoder encoder = r_->device.create_command_encoder("trails read back");
    encoder.copy_texture_to_buffer({pass_.texture}, pixels, {0, 1024, 1024}, {1024, 1024, 1});
    r_->queue.submit({encoder.finish()});
    const std::vector<std::byte> bytes = testing::read_buffer(*r_, pixels, 1024 * 1024);
    std::vector<std::uint8_t> out(bytes.size());
    std::transform(bytes.begin(), bytes.end(), out.begin(), [](std::byte b) { return static_cast<std::uint8_t>(b); });
    return out;
  }

  // A window holding exactly these records: `strips` replacing, `faded` subtracting, the rest stamps.
  static TrailWindow holding(const std::vector<TrailQuad>& quads, std::uint32_t strips, std::uint32_t faded) {
    TrailWindow w;
    // Set explicitly, so that a full clear happens only in a test that asks for one.
    w.reset = false;
    for (const TrailQuad& quad : quads) w.quads.push_back(quad);
    w.strips = strips;
    w.faded = faded;
    return w;
  }

  static TrailQuad flat(float value) { return {{0, 0, 1, 1}, {}, {0, value, 0, 0}}; }

  std::unique_ptr<Renderer> r_;
  TrailsPass pass_;
};

TEST_F(TrailsPicture, ResetAloneClearsAndNoRecordsDrawNothing) {
  TrailWindow whole = holding({flat(0.6f)}, 1, 0);
  EXPECT_EQ(draw(whole).passes, 1u);
  // 0.6 × 255 = 153. One texel is enough here, as the quad covers the whole picture.
  EXPECT_EQ(picture()[5000], 153);
  TrailWindow idle = holding({}, 0, 0);
  EXPECT_EQ(draw(idle), timing::FrameCounts{});
  EXPECT_EQ(picture()[5000], 153);  // kept
  TrailWindow reset = holding({}, 0, 0);
  reset.reset = true;
  // A reset without records still needs its pass, since the load operation does the clearing, but
  // no draw and no upload.
  const timing::FrameCounts counts = draw(reset);
  EXPECT_EQ(counts.passes, 1u);
  EXPECT_EQ(counts.draws, 0u);
  EXPECT_EQ(counts.queue_writes, 0u);
  EXPECT_FALSE(reset.reset);
  const auto cleared = picture();
  EXPECT_EQ(*std::max_element(cleared.begin(), cleared.end()), 0);
  EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
}

TEST_F(TrailsPicture, FillsSubtractAndStampsKeepTheDeeperValue) {
  struct Case {
    float base;
    TrailQuad record;
    bool fill;
    std::uint8_t expected;
  };
  const TrailQuad stamp{{0.25f, 0.25f, 0.75f, 0.75f}, {0.5f, 0.5f, 0.25f, 0.25f}, {1, 0.5f, 1, 0}};
  // A circle of radius 0.25 around the middle with depth 0.5. The texel checked lies well within
  // 0.45 of the radius, where the depth is still full.
  for (const Case& c : {Case{2.0f / 255.0f, flat(3.0f / 255.0f), true, 0},  // below 0 stays 0
                        Case{10.0f / 255.0f, flat(3.0f / 255.0f), true, 7},
                        Case{180.0f / 255.0f, stamp, false, 180},               // 0.5 on 0.7 keeps 0.7
                        Case{0.2f, stamp, false, 128}}) {                      // 0.5 on 0.2 deepens
    // The base goes in as a strip, which replaces whatever the previous case left; the record then
    // runs as a fade or a stamp. For the fades, 10 − 3 levels leave 7 and 2 − 3 stops at 0; a
    // stamp of 0.5 is 127.5 levels, stored as 128.
    TrailWindow w = holding({flat(c.base), c.record}, 1, c.fill ? 1 : 0);
    draw(w);
    const auto p = picture();
    EXPECT_EQ(p[512 * 1024 + 512], c.expected) << c.base;  // the stamp's centre
  }
  EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
}

TEST_F(TrailsPicture, ACornerStampIsDrawnFourTimesAndShowsWholeWhenWrapped) {
  TrailWindow w;
  // Puts the window's corner at 0, so it covers 0 to 48 m on both axes.
  w.follow(24.0, 24.0, 0.0f, true);
  // With a half-length of 0.6 m this reaches past 0 on x and past 48 on z, so it needs copies over
  // both edges and the corner.
  const TrailStamp s{0.1, 47.95, 0.6f, 0.3f, {0.6f, 0.8f}, 0.8f};
  w.stamp(s);
  ASSERT_EQ(w.quads.size(), 4u);
  const timing::FrameCounts counts = draw(w);
  EXPECT_EQ(counts.draws, 1u);  // one run of four stamp instances
  const auto p = picture();
  // The footprint's twin, sampled with wrapping at texel centres.
  const double cx = 0.1 / 48.0, cz = 47.95 / 48.0;
  int checked = 0, deep = 0;
  for (int dy = -20; dy <= 20; ++dy) {
    for (int dx = -20; dx <= 20; ++dx) {
      // Adding 1024 before the remainder keeps the index positive left of column 0.
      const int tx = (static_cast<int>(std::floor(cx * 1024)) + dx + 1024) % 1024;
      const int ty = (static_cast<int>(std::floor(cz * 1024)) + dy + 1024) % 1024;
      double ox = (tx + 0.5) / 1024.0 - cx, oz = (ty + 0.5) / 1024.0 - cz;
      // Takes the shorter way round the wrapped picture: an offset of 0.998 becomes −0.002.
      ox -= std::round(ox);
      oz -= std::round(oz);
      // The same turn into the footprint's axes as in the shader, with the direction {0.6, 0.8}
      // and half-lengths of 0.6 and 0.3 m.
      const double along = (ox * 0.6 + oz * 0.8) / (0.6 / 48.0);
      const double across = (-ox * 0.8 + oz * 0.6) / (0.3 / 48.0);
      const double t = std::clamp((std::hypot(along, across) - 0.45) / 0.55, 0.0, 1.0);
      const double depth = 0.8 * (1.0 - t * t * (3.0 - 2.0 * t));
      EXPECT_NEAR(p[ty * 1024 + tx] / 255.0, depth, 3.0 / 255.0) << tx << " " << ty;
      ++checked;
      deep += depth > 0.5;
    }
  }
  // Makes sure the area compared holds the deep part of the footprint, as an empty picture would
  // agree with mostly zero depths.
  EXPECT_GT(deep, 20);
  EXPECT_EQ(checked, 41 * 41);
  EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_render
