/*
 * Runs a sending thread against a rendering thread on one mixer: 2000 play commands go through the
 * ring while positions are stored and samples are written to a chat stream. Every rendered sample
 * has to be finite and within [-1, 1].
 */
#include "ov_audio/mixer.hpp"
#include "ov_audio/mixer_client.hpp"

#include "ov_audio/testing/recipes.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace ov_audio::mixer {
namespace {

TEST(MixerThreads, TheGameSideSendsAndWritesWhileTheAudioThreadRenders) {
  auto [mixer, ends] = Mixer::create(&testing::test_recipe);
  std::atomic<bool> done{false};
  std::thread audio([&, m = mixer.get()] {
    std::vector<float> buffer(2 * 480);
    while (!done.load()) {
      m->render(buffer, 48000);
      for (float v : buffer) ASSERT_TRUE(std::isfinite(v) && std::fabs(v) <= 1.0f);
    }
  });
  mixer_client::MixerClient client(ends.ring, ends.shared);
  client.enabled = true;
  voice_chat::VoiceChatStream& stream = (*ends.chat)[2];
  const std::vector<float> samples(480, 0.1f);
  for (int i = 0; i < 2000; ++i) {
    ring::PlayCommand c;
    c.params = testing::tone(300.0f + static_cast<float>(i), 0.05f, 0.05f);
    client.send(10, c);
    ends.shared->listener[0].store(static_cast<double>(i));
    stream.position[0].store(static_cast<double>(i % 50));
    stream.write_samples(samples);
    if (i % 100 == 0) std::this_thread::yield();
  }
  while (ends.ring->size() != 0) std::this_thread::yield();
  // Set only once the ring is empty, because the audio thread drains it: stopping earlier could
  // leave the wait above spinning.
  done.store(true);
  audio.join();
  EXPECT_EQ(client.sent(), 2000u);
  EXPECT_GT(ends.shared->clock.load(), 0u);
}

}  // namespace
}  // namespace ov_audio::mixer
