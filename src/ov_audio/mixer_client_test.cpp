/*
 * Checks the sending side without a mixer: the tests hold the client's ring too and read or empty
 * it themselves, so seeds, cue numbers and loss counts can be compared exactly.
 */
#include "ov_audio/mixer_client.hpp"

#include <gtest/gtest.h>

namespace ov_audio::mixer_client {
namespace {

struct Client {
  std::shared_ptr<ring::CommandRing> ring = std::make_shared<ring::CommandRing>();
  MixerClient client{ring, std::make_shared<mixer::MixerShared>()};
};

TEST(MixerClient, ADisabledClientChangesNothing) {
  Client c;
  c.client.send(5, ring::PlayCommand{});
  EXPECT_EQ(c.client.sent(), 0u);
  EXPECT_EQ(c.client.dropped(), 0u);
  EXPECT_EQ(c.client.seed(), kFirstSeed);
  EXPECT_EQ(c.ring->size(), 0u);
}

TEST(MixerClient, StampsTheSeedsOfItsGeneratorAndTheCueNumber) {
  Client c;
  c.client.enabled = true;
  for (int i = 0; i < 3; ++i) c.client.send(static_cast<std::uint8_t>(40 + i), ring::PlayCommand{});
  // The first value is 24301 * 1664525 + 1013904223 = 41463526248, which wraps modulo 2^32 to
  // 2808820584; the other two apply the same step to the value before.
  const std::uint32_t want[] = {2808820584u, 2021916583u, 3931011290u};
  for (int i = 0; i < 3; ++i) {
    const std::optional<ring::PlayCommand> got = c.ring->pop();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->seed, want[i]);
    EXPECT_EQ(got->cue, 40 + i);
  }
}

TEST(MixerClient, AFullRingCountsTheLossAndTheNextCommandGetsTheFollowingSeed) {
  Client c;
  c.client.enabled = true;
  for (std::uint64_t i = 0; i < ring::CommandRing::kCapacity; ++i) c.client.send(1, ring::PlayCommand{});
  const std::uint32_t before = c.client.seed();
  c.client.send(1, ring::PlayCommand{});
  EXPECT_EQ(c.client.sent(), ring::CommandRing::kCapacity + 1);
  EXPECT_EQ(c.client.dropped(), 1u);
  EXPECT_EQ(c.client.seed(), before * 1664525u + 1013904223u);
  // Popping one command frees one place, so the next send fits and the loss count stays at 1. Its
  // seed is two steps past `before`, because the lost command used the step between.
  c.ring->pop();
  c.client.send(1, ring::PlayCommand{});
  EXPECT_EQ(c.client.dropped(), 1u);
  std::optional<ring::PlayCommand> last;
  while (auto m = c.ring->pop()) last = m;
  EXPECT_EQ(last->seed, c.client.seed());
  EXPECT_NE(last->seed, before * 1664525u + 1013904223u);
}

}  // namespace
}  // namespace ov_audio::mixer_client
