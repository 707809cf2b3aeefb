// The presenters sample the one people's clip set from several threads at once: every clip sampled on eight
// threads gives the bytes one thread gives.
#include "ov_anim/people_clip_set.hpp"
#include "ov_anim/pose.hpp"
#include "ov_base/testing/digest.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <thread>
#include <vector>

namespace ov_anim {
namespace {

// A digest of clip `c` sampled at 13 times over two of its lengths (past the end too), solved on the rig.
std::uint64_t sampled(const PeopleClips& people, std::size_t c) {
  const clip::Clip& clip = people.set.activity_set.clips[c];
  const std::size_t n = people.rig.bones.size();
  Pose local = Pose::identity(n);
  ModelPose model = ModelPose::with_bones(n);
  ov_base::testing::Digest d;
  for (int i = 0; i <= 12; ++i) {
    clip.sample(clip.duration * static_cast<float>(i) / 6.0f, local);
    Rig::solve(model, people.rig.bones, local, 0);
    for (std::size_t b = 0; b < n; ++b) {
      for (const float v : {local.rotations[b].x, local.rotations[b].y, local.rotations[b].z, local.rotations[b].w,
                            model.positions[b].x, model.positions[b].y, model.positions[b].z, local.scales[b]}) {
        d.word(std::bit_cast<std::uint32_t>(v));
      }
    }
  }
  return d.value();
}

TEST(PeopleClipSetThreads, EveryClipSampledOnEightThreadsAsOnOne) {
  const PeopleClips people = build_people_clips();
  const std::size_t clips = people.set.activity_set.clips.size();
  ASSERT_EQ(clips, 190u);
  std::vector<std::uint64_t> one(clips);
  for (std::size_t c = 0; c < clips; ++c) one[c] = sampled(people, c);

  constexpr std::size_t kThreads = 8;
  std::vector<std::vector<std::uint64_t>> got(kThreads, std::vector<std::uint64_t>(clips));
  {
    std::vector<std::jthread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
      // Each thread walks every clip, starting at its own place so that threads meet on different clips.
      threads.emplace_back([&people, &got, clips, t] {
        for (std::size_t i = 0; i < clips; ++i) {
          const std::size_t c = (i + t * clips / kThreads) % clips;
          got[t][c] = sampled(people, c);
        }
      });
    }
  }
  for (std::size_t t = 0; t < kThreads; ++t) EXPECT_EQ(got[t], one) << "thread " << t;
}

}  // namespace
}  // namespace ov_anim
