// The crowd stepped on the caller's thread alone and through the job threads gives the same palettes, frame by
// frame, and a warmed-up frame allocates nothing.
#include "ov_anim/crowd.hpp"

#include "ov_anim/testing/crowd_fixture.hpp"
#include "ov_base/testing/counting_new.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace ov_anim::crowd {
namespace {

// Gentle hills, the same answer from every thread.
struct Hills final : GroundQuery {
  float height_at(float x, float z) const override { return 0.3f * sin_f32(0.11f * x) + 0.2f * cos_f32(0.07f * z); }
};

std::uint64_t fnv(std::uint64_t h, const void* data, std::size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001B3ull;
  return h;
}

std::uint64_t digest(const Crowd& crowd) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  for (std::uint32_t handle = 0; handle < crowd.handles.size(); ++handle) {
    if (crowd.handles[handle] == kFreeHandle) continue;
    const CrowdFigure& f = crowd.figure(handle);
    h = fnv(h, &handle, sizeof handle);
    h = fnv(h, f.palette.data(), f.palette.size() * sizeof(Mat4));
    h = fnv(h, f.clip_on_palette.data(), f.clip_on_palette.size() * sizeof(Mat4));
    h = fnv(h, &f.shown, sizeof f.shown);
    for (const std::string_view e : f.animator->events) h = fnv(h, e.data(), e.size());
  }
  return h;
}

// The scripted moves of person `i` at frame `t`: walkers, runners, standers, a ladder climber, snaps and
// steady workers, looks, floors, activities and layers, in every band around a viewer that walks the street.
struct Script {
  const clip::ClipSet& set = testing::crowd_set().set;
  Crowd crowd;
  Hills hills;
  Vec3 origin_shift{};

  Script() {
    testing::add_people(crowd, set, 100, 11, {-40, 0, -20}, {2.1f, 0, 1.7f});
    crowd.bodies.push_back(crowd.bodies[0]);
    for (std::uint32_t h = 0; h < 100; h += 9) crowd.set_clip(h, ClipOn{1, std::nullopt});
  }

  void frame(int t, SplitPlan (*split)(const Crowd&)) {
    inputs(t);
    step(t, split);
  }

  // What the owner writes before a frame.
  void inputs(int t) {
    if (t == 120) {
      origin_shift = {16, 0, -16};
      crowd.shift_origin(origin_shift);
    }
    const float time = static_cast<float>(t) / 60.0f;
    for (std::uint32_t h = 0; h < 100; ++h) {
      CrowdMove move = crowd.figure(h).move;
      const float fi = static_cast<float>(h);
      const std::uint32_t kind = h % 6;
      if (kind == 0) move.position = move.position + Vec3{0, 0, -1.4f / 60.0f};
      if (kind == 1) move.position = move.position + Vec3{4.0f / 60.0f, 0, 0};
      move.heading = kind < 2 ? (kind == 0 ? 0.0f : -1.5707964f) : 0.3f * sin_f32(time + fi);
      move.look = (h % 4 == 0) ? std::optional<Vec3>(Vec3{0, 1.6f, 0}) : std::nullopt;
      move.ground = (h % 10 == 3) ? std::optional<float>(0.5f) : std::nullopt;
      move.snap = (t % 50 == static_cast<int>(h % 50)) ? 1 : 0;
      move.steady = kind == 2 ? 1 : 0;
      if (kind == 3) {
        move.ladder = std::array<float, 4>{0, 3.2f, 3, 0.28f};
        move.position.y = 1.5f + 1.4f * sin_f32(0.5f * time + fi);
      } else {
        move.ladder.reset();
      }
      crowd.set_move(h, move);
      if (t % 40 == static_cast<int>(h % 40)) crowd.set_activity(set, h, static_cast<std::uint16_t>((h + t / 40) % 8));
      if (t % 60 == static_cast<int>(h % 60)) crowd.figure(h).animator->update(set, (h + t) % set.layer_requests.size());
    }
  }

  void step(int t, SplitPlan (*split)(const Crowd&)) {
    const Vec3 viewer = Vec3{-30.0f + 0.3f * static_cast<float>(t), 1.6f, 0} + origin_shift;
    crowd.plan(viewer, 1.0f / 60.0f);
    run(crowd, &hills, set, split(crowd));
  }
};

SplitPlan on_caller(const Crowd&) { return {}; }
SplitPlan in_parts(const Crowd& crowd) {
  const std::uint64_t n = crowd.figures.size();
  return {(n + 12) / 13, 13};
}

std::vector<std::uint64_t> digests(SplitPlan (*split)(const Crowd&)) {
  Script script;
  std::vector<std::uint64_t> out;
  for (int t = 0; t < 200; ++t) {
    script.frame(t, split);
    out.push_back(digest(script.crowd));
  }
  return out;
}

TEST(CrowdThreads, TheCallersThreadAndTheJobThreadsGiveEqualPalettesEveryFrame) {
  const std::vector<std::uint64_t> alone = digests(on_caller);
  const std::vector<std::uint64_t> split = digests(in_parts);
  ASSERT_EQ(alone.size(), split.size());
  for (std::size_t t = 0; t < alone.size(); ++t) ASSERT_EQ(alone[t], split[t]) << "frame " << t;
  EXPECT_EQ(digests(in_parts), split);
  EXPECT_NE(alone.front(), alone.back());
}

// On the caller's thread alone and split over the job threads: the pool's queue and its split records are
// used again from frame to frame, not made anew.
TEST(CrowdThreads, AWarmedUpFrameAllocatesNothing) {
  for (SplitPlan (*split)(const Crowd&) : {on_caller, in_parts}) {
    Script script;
    for (int t = 0; t < 120; ++t) script.frame(t, split);
    // Past the origin shift and every activity and layer once: the lists have their room.
    for (int t = 120; t < 200; ++t) {
      script.inputs(t);
      const std::size_t before = ov_base::testing::allocations();
      script.step(t, split);
      ASSERT_EQ(ov_base::testing::allocations() - before, 0u) << "frame " << t << (split == on_caller ? "" : ", split");
    }
  }
}

}  // namespace
}  // namespace ov_anim::crowd
