#include "ov_render/frame/details/dynamic.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace ov_render {
namespace {

// A GPU-bound frame sequence: every frame a new GPU timing of `gpu_ms`, the CPU at 5 ms, 16.7 ms apart.
class Controller {
 public:
  explicit Controller(float s = 1.0f, float f = 0.5f) : d(new_dynamic_scale(s, f)) {
    frame.render_scale = s;
    frame.dynamic_floor = f;
    frame.active = true;
    frame.cpu_ms = 5.0;
    frame.interval_ms = 16.7;
  }
  void run(double gpu_ms, int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      frame.gpu_frame = ++gpu_frame;
      frame.gpu_ms = gpu_ms;
      dynamic_step(d, frame);
      frame.camera_cut = false;
    }
  }
  DynamicScale d;
  DynamicFrame frame;
  std::uint64_t gpu_frame = 0;
};

// The scale moves only under the own temporal upscaler, without a vendor upscaler, and while no frame
// generation runs or is asked for; a request to switch generation off frees it again at once.
TEST(DynamicScale, TheControllerRunsOnlyUnderTheTemporalUpscalerWithoutFrameGeneration) {
  framegen::Modes none;
  framegen::Modes asked;
  asked.pending = 0;
  framegen::Modes running;
  running.running = std::make_unique<framegen::FramegenState>();
  framegen::Modes leaving;
  leaving.running = std::make_unique<framegen::FramegenState>();
  leaving.pending = framegen::kModeOff;
  struct Case {
    const char* name;
    bool temporal;
    bool vendor;
    const framegen::Modes* generation;
    bool active;
  };
  const Case cases[] = {
      {"temporal upscaler alone", true, false, &none, true},
      {"no temporal upscaler", false, false, &none, false},
      {"a vendor upscaler", true, true, &none, false},
      {"frame generation asked for", true, false, &asked, false},
      {"frame generation running", true, false, &running, false},
      {"frame generation asked off", true, false, &leaving, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(controller_active(c.temporal, c.vendor, *c.generation), c.active) << c.name;
  }
  // Inactive, the bounds close on the render scale: the scene is drawn at the render size.
  Controller pinned(1.0f, 0.5f);
  pinned.d.applied = 0.8f;
  pinned.frame.active = false;
  pinned.run(20.0);
  EXPECT_FLOAT_EQ(pinned.d.applied, 1.0f);
  EXPECT_FLOAT_EQ(pinned.d.lower, 1.0f);
}

TEST(DynamicScale, TheFourthOverBudgetDecisionLowersAndAppliedFollowsByASmallStep) {
  Controller c;
  c.run(20.0, 3);
  EXPECT_FLOAT_EQ(c.d.lower, 0.5f);
  EXPECT_FLOAT_EQ(c.d.upper, 1.0f);
  EXPECT_EQ(c.d.over_count, 3u);
  EXPECT_FLOAT_EQ(c.d.target, 1.0f);
  c.run(20.0);
  const float expected = std::sqrt(0.93f * 0.92f * 16.666666f / 20.0f);  // ≈ 0.844
  EXPECT_NEAR(c.d.target, expected, 1e-5f);
  EXPECT_NEAR(c.d.target, 0.844f, 1e-3f);
  EXPECT_NEAR(c.d.applied, 1.0f - 0.008f, 1e-6f);
  EXPECT_EQ(c.d.hold, 6u);
  c.run(20.0);
  EXPECT_NEAR(c.d.applied, 1.0f - 0.016f, 1e-6f);
}

TEST(DynamicScale, SixFramesPassBeforeTheNextDecision) {
  Controller c;
  c.run(20.0, 4);
  const float lowered = c.d.target;
  c.run(40.0, 6);  // far over budget, but held
  EXPECT_EQ(c.d.hold, 0u);
  EXPECT_EQ(c.d.over_count, 0u);
  EXPECT_FLOAT_EQ(c.d.target, lowered);
  c.run(40.0, 4);  // four decisions again before the next lowering
  EXPECT_LT(c.d.target, lowered);
}

TEST(DynamicScale, LoweringSoonAfterARaiseDoublesTheRaiseDelayUpTo30Seconds) {
  Controller c;
  c.run(20.0, 4);  // lowered
  EXPECT_FLOAT_EQ(c.d.raise_delay, 1500.0f);
  c.run(4.0, 6);   // held
  // Under budget: the time under grows by 16.7 ms a frame until it reaches the delay.
  int frames = 0;
  const float before = c.d.target;
  while (c.d.target == before && frames < 1000) {
    c.run(4.0);
    ++frames;
  }
  EXPECT_GT(c.d.target, before);
  EXPECT_EQ(frames, static_cast<int>(std::ceil(1500.0f / 16.7f)));
  EXPECT_FLOAT_EQ(c.d.since_raise, 0.0f);
  // Over budget again within 8 s of the raise: the lowering doubles the delay, each time up to 30 s.
  for (const float delay : {3000.0f, 6000.0f, 12000.0f, 24000.0f, 30000.0f, 30000.0f}) {
    c.d.since_raise = 0.0f;
    c.d.target = 1.0f;
    c.d.hold = 0;
    c.d.gpu_average = 20.0f;  // over budget from the first decision on
    c.run(20.0, 4);
    EXPECT_FLOAT_EQ(c.d.raise_delay, delay);
  }
  // 20 s without a lowering resets it.
  c.d.hold = 0;
  c.run(15.0, 20000 / 16 + 2);
  EXPECT_FLOAT_EQ(c.d.raise_delay, 1500.0f);
}

TEST(DynamicScale, ACameraCutClearsTheTimeUnderBudget) {
  Controller c;
  c.run(20.0, 4);
  c.run(4.0, 6 + 50);
  EXPECT_GT(c.d.under_time, 0.0f);
  c.frame.camera_cut = true;
  c.d.raise_delay = 6000.0f;
  c.run(4.0);
  EXPECT_LE(c.d.under_time, 16.7f);  // cleared, then this frame's time under budget
  EXPECT_FLOAT_EQ(c.d.raise_delay, 1500.0f);
}

TEST(DynamicScale, LongFramesCountAsAQuarterSecond) {
  Controller c;
  c.run(20.0, 4);
  c.run(4.0, 6);
  c.frame.interval_ms = 5000.0;
  const float under = c.d.under_time;
  c.run(4.0);
  EXPECT_FLOAT_EQ(c.d.under_time, under + 250.0f);
}

TEST(DynamicScale, BoundsPinTheScaleWhenTheControllerCannotRun) {
  struct Case {
    const char* name;
    float s, f;
    bool active;
    float cap;
    float lower, upper;
  };
  const Case cases[] = {
      {"temporal upscaler", 1.0f, 0.5f, true, kLargestFloat, 0.5f, 1.0f},
      {"a cap under the render scale", 1.0f, 0.5f, true, 0.8f, 0.5f, 0.8f},
      {"a vendor upscaler or frame generation", 1.0f, 0.5f, false, kLargestFloat, 1.0f, 1.0f},
      {"supersampling", 1.5f, 0.5f, true, kLargestFloat, 1.5f, 1.5f},
      {"a floor above the scale", 0.7f, 1.0f, true, kLargestFloat, 0.7f, 0.7f},
      {"a floor below 0.1", 1.0f, 0.01f, true, kLargestFloat, 0.1f, 1.0f},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Controller c(k.s, k.f);
    c.frame.active = k.active;
    c.d.cap = k.cap;
    c.run(30.0, 10);
    EXPECT_FLOAT_EQ(c.d.lower, k.lower);
    EXPECT_FLOAT_EQ(c.d.upper, k.upper);
    if (k.lower == k.upper) {
      EXPECT_FLOAT_EQ(c.d.applied, k.upper);
    }
  }
}

TEST(DynamicScale, WithoutGpuTimingsTheFrameIntervalDecides) {
  Controller c;
  c.frame.interval_ms = 25.0;
  for (int i = 0; i < 4; ++i) dynamic_step(c.d, c.frame);
  EXPECT_FALSE(c.d.gpu_valid);
  EXPECT_NEAR(c.d.target, 1.0f - 2.0f * 0.025f, 1e-6f);
}

TEST(DynamicScale, ACpuBoundFrameChangesNothing) {
  Controller c;
  c.frame.cpu_ms = 30.0;
  c.run(20.0, 12);
  EXPECT_FLOAT_EQ(c.d.target, 1.0f);
  EXPECT_EQ(c.d.over_count, 0u);
}

}  // namespace
}  // namespace ov_render
