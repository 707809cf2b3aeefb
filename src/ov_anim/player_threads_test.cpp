// Knights are built on several threads at once (menu slots, portraits, the figures presenter in tests): the
// first ones race to build the shared clip set and all get one set.
#include "ov_anim/knight_clips.hpp"
#include "ov_anim/player.hpp"
#include "ov_anim/testing/knight_script.hpp"

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

namespace ov_anim::player {
namespace {

TEST(PlayerThreads, EightThreadsBuildingFiguresShareOneClipSet) {
  std::array<const KnightClips*, 8> seen{};
  std::array<std::uint64_t, 8> digests{};
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&, i] {
      PlayerFigure f = testing::make_knight();
      PlayerInput in;
      in.climb_move = 2;
      in.climb_progress = 0.4f;
      for (int k = 0; k < 10; ++k) update(f, 1.0f / 30.0f, in, nullptr);
      seen[i] = &knight_clips();
      digests[i] = testing::knight_digest(f);
    });
  }
  for (std::thread& t : threads) t.join();
  for (std::size_t i = 1; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i], seen[0]);
    EXPECT_EQ(digests[i], digests[0]);
  }
}

}  // namespace
}  // namespace ov_anim::player
