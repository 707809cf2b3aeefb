/*
 * Drives `VoiceOut` from the sending end of a channel and looks at the receiving end with
 * `try_recv`, so no playback thread or audio is needed. The cases cover commands that arrive in
 * order, slots refused before anything is sent, and a handle whose sender is absent or whose
 * receiver is gone.
 */
#include "ov_platform/voice.hpp"

#include <gtest/gtest.h>

namespace ov_platform::voice {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(VoiceOut, PlaySendsEachFormUnchanged) {
  auto [sender, receiver] = internal::make_channel<VoiceCommand>();
  VoiceOut out(std::move(sender));
  const Bytes a{1, 2, 3};
  const Bytes b{9};
  const Bytes empty;
  out.play(0, a, std::nullopt);
  out.play(1, std::nullopt, b);
  out.play(2, std::nullopt, std::nullopt);
  // A packet that is present but empty must stay distinct from a missing one: `owned` copies it to
  // an empty vector, not to nullopt.
  out.play(3, empty, std::nullopt);
  out.reset(15);
  const std::vector<VoiceCommand> expected = {
      {VoiceCommand::Kind::Play, 0, a, std::nullopt},
      {VoiceCommand::Kind::Play, 1, std::nullopt, b},
      {VoiceCommand::Kind::Play, 2, std::nullopt, std::nullopt},
      {VoiceCommand::Kind::Play, 3, Bytes{}, std::nullopt},
      {VoiceCommand::Kind::Reset, 15, std::nullopt, std::nullopt},
  };
  for (const auto& e : expected) EXPECT_EQ(receiver.try_recv(), e);
  EXPECT_EQ(receiver.try_recv(), std::nullopt);
}

TEST(VoiceOut, SlotsPastTheSixteenthAreDropped) {
  auto [sender, receiver] = internal::make_channel<VoiceCommand>();
  VoiceOut out(std::move(sender));
  out.reset(16);
  out.play(99, Bytes{1}, std::nullopt);
  EXPECT_EQ(receiver.try_recv(), std::nullopt);
}

TEST(VoiceOut, WithoutPlaybackOrAfterItEndedCommandsVanish) {
  VoiceOut idle;
  idle.reset(0);
  idle.play(0, Bytes{1}, std::nullopt);
  auto [sender, receiver] = internal::make_channel<VoiceCommand>();
  VoiceOut out(std::move(sender));
  { auto gone = std::move(receiver); }
  out.play(0, Bytes{1}, std::nullopt);
  out.reset(0);
}

}  // namespace
}  // namespace ov_platform::voice
