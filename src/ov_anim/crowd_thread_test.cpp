// The crowd stepped on the caller's thread alone, through the job threads and one figure after the other in
// list order gives the same palettes, frame by frame, and a warmed-up frame allocates nothing.
#include "ov_anim/crowd.hpp"

#include "ov_anim/testing/crowd_fixture.hpp"
#include "ov_base/testing/counting_new.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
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
    if (split != nullptr) {
      run(crowd, &hills, set, split(crowd));
      return;
    }
    // The due figures in the plan's order, each with the ground the update gives it.
    for (CrowdFigure& f : crowd.figures) {
      if (f.due == 0) continue;
      const FixedGround fixed(f.move.ground.value_or(0.0f));
      step_figure(f, f.move.ground ? &fixed : static_cast<const GroundQuery*>(&hills), set, crowd.bodies);
    }
  }
};

SplitPlan on_caller(const Crowd&) { return {}; }
SplitPlan in_parts(const Crowd& crowd) {
  const std::uint64_t n = crowd.figures.size();
  return {(n + 12) / 13, 13};
}

// Each frame's digest; `split` null steps the due figures one after the other in list order.
std::vector<std::uint64_t> digests(SplitPlan (*split)(const Crowd&)) {
  Script script;
  std::vector<std::uint64_t> out;
  for (int t = 0; t < 200; ++t) {
    script.frame(t, split);
    out.push_back(digest(script.crowd));
  }
  return out;
}

// Whether some two neighbours of the figure list hold animators that lie in memory the other way round.
bool walked_out_of_list_order(const Crowd& crowd) {
  for (std::size_t i = 1; i < crowd.figures.size(); ++i) {
    if (std::less<>{}(crowd.figures[i].animator.get(), crowd.figures[i - 1].animator.get())) return true;
  }
  return false;
}

TEST(CrowdThreads, TheCallersThreadAndTheJobThreadsGiveEqualPalettesEveryFrame) {
  const std::vector<std::uint64_t> alone = digests(on_caller);
  const std::vector<std::uint64_t> split = digests(in_parts);
  ASSERT_EQ(alone.size(), split.size());
  for (std::size_t t = 0; t < alone.size(); ++t) ASSERT_EQ(alone[t], split[t]) << "frame " << t;
  EXPECT_EQ(digests(in_parts), split);
  EXPECT_NE(alone.front(), alone.back());
}

// The update walks each part's figures in the order their animators lie in memory, which the plan's sort by clip
// soon leaves behind: every step writes only its own figure, so the bytes are those of the list order.
TEST(CrowdThreads, TheWalkThroughMemoryGivesTheBytesOfTheListOrder) {
  Script script;
  bool reordered = false;
  for (int t = 0; t < 200; ++t) {
    script.frame(t, on_caller);
    reordered = reordered || walked_out_of_list_order(script.crowd);
  }
  ASSERT_TRUE(reordered) << "the script never takes the walk out of list order";
  const std::vector<std::uint64_t> listed = digests(nullptr);
  EXPECT_EQ(digests(on_caller), listed);
  EXPECT_EQ(digests(in_parts), listed);
}

// A walk that names a figure outside the run it is given stops the program.
TEST(CrowdThreadsDeathTest, AWalkOutsideItsRunStops) {
  Script script;
  script.frame(0, on_caller);
  std::vector<WalkStep> walk{{0, static_cast<std::uint32_t>(script.crowd.figures.size())}};
  EXPECT_DEATH(Crowd::update(&script.hills, script.set, script.crowd.bodies, script.crowd.figures, walk),
               "walk figure 100 outside the run");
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
