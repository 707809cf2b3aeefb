// The microphone on a machine without one. A private PulseAudio server stands for it: its client library's
// threads are not the project's, so this file stays out of the thread checker's build.
#include "ov_devices/testing/pulse_server.hpp"
#include "ov_devices/voice.hpp"
#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace ov_platform::voice {
namespace {

// A sound server with outputs only (null sinks, whose monitors SDL does not list as microphones): the capture
// fails at its first open, with or without a chosen device, and tries no second time.
TEST(NoMicrophone, TheFirstOpenFailsWithItsWarningAndTheCaptureEnds) {
  std::optional<testing::PulseServer> pulse =
      testing::PulseServer::start(std::filesystem::temp_directory_path() / ("ov-pulse-mic-" + std::to_string(::getpid())));
  if (!pulse) GTEST_SKIP() << "no pulseaudio (scripts/setup installs it)";
  for (const std::optional<std::string>& device :
       {std::optional<std::string>(), std::optional<std::string>("sdl:Gone"), std::optional<std::string>("webcodecs")}) {
    testing::CapturingLogger logger;
    VoiceIn in = VoiceIn::start(device);
    ASSERT_TRUE(testing::eventually([&] { return in.control().status.load() != 0; })) << device.value_or("default");
    EXPECT_EQ(in.control().status.load(), static_cast<std::uint8_t>(CaptureStatus::Failed));
    EXPECT_FALSE(in.next_frame().has_value());
    const std::vector<std::string> records = logger.records();
    EXPECT_EQ(std::count(records.begin(), records.end(), "WARN ov_platform::voice::native: microphone: no microphone"), 1)
        << device.value_or("default");
  }
}

}  // namespace
}  // namespace ov_platform::voice
