/*
 * Checks which commands an AudioOut handle puts on its channel, with no output thread running: the
 * test holds the receiver and reads what was sent. Handle and test share one AudioOutShared,
 * through which a test plays the thread's part by setting device_missing. The last two tests cover
 * the error's text and the device list.
 */
#include "ov_devices/audio.hpp"

#include <gtest/gtest.h>

namespace ov_platform::audio {
namespace {

using Device = std::optional<std::string>;

// The output thread stood in by the receiving end of its command channel.
struct OutputStandIn {
  OutputStandIn(Device started_with = std::nullopt) {
    auto [sender, receiver] = make_channel<AudioCommand>();
    shared = std::make_shared<AudioOutShared>();
    out.emplace(std::move(sender), std::move(started_with), shared);
    commands.emplace(std::move(receiver));
  }
  // Empties the channel without blocking, so a second call returns only what was sent since the
  // first.
  std::vector<AudioCommand> received() {
    std::vector<AudioCommand> all;
    while (auto c = commands->try_recv()) all.push_back(std::move(*c));
    return all;
  }
  std::shared_ptr<AudioOutShared> shared;
  // Both ends are optional so that a test can drop one alone: resetting commands plays an ended
  // thread, resetting out a dropped handle.
  std::optional<AudioOut> out;
  std::optional<Receiver<AudioCommand>> commands;
};

AudioCommand set_device(Device d) { return AudioCommand{AudioCommand::Kind::SetDevice, std::move(d)}; }

TEST(AudioOut, AnUnchangedChoiceIsSentAgainOnlyWhileOnTheFallbackDevice) {
  OutputStandIn thread(Device{"sdl:Speakers"});
  thread.out->set_device("sdl:Speakers");
  EXPECT_TRUE(thread.received().empty());
  thread.shared->device_missing = true;
  thread.out->set_device("sdl:Speakers");
  EXPECT_EQ(thread.received(), std::vector{set_device("sdl:Speakers")});
}

TEST(AudioOut, ChangesAreSentAndNoneWhileNoneIsHeldIsNot) {
  OutputStandIn thread;
  thread.out->set_device(std::nullopt);
  EXPECT_TRUE(thread.received().empty());
  thread.out->set_device("sdl:speakers");
  thread.out->set_device("sdl:Speakers");  // case counts
  thread.out->set_device(std::nullopt);
  EXPECT_EQ(thread.received(),
            (std::vector{set_device("sdl:speakers"), set_device("sdl:Speakers"), set_device(std::nullopt)}));
}

TEST(AudioOut, AfterTheThreadEndedTheChoiceIsStillKept) {
  OutputStandIn thread;
  thread.commands.reset();
  thread.out->set_device("sdl:Headset");
  EXPECT_EQ(thread.out->chosen_device(), Device{"sdl:Headset"});
}

TEST(AudioOut, DroppingTheHandleStopsTheThread) {
  OutputStandIn thread;
  // The receiver outlives the handle, so a command sent during its destruction can still be read.
  thread.out.reset();
  EXPECT_EQ(thread.received(), std::vector{(AudioCommand{AudioCommand::Kind::Stop, std::nullopt})});
}

TEST(AudioOutError, DisplayForm) {
  EXPECT_EQ(to_string(AudioOutError{"the output's thread ended"}), "audio output: the output's thread ended");
}

TEST(OutputDevices, TheDummyDriverListsItsDevice) {
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  // The null test must come first: a string_view must not be built from a null pointer.
  if (driver == nullptr || std::string_view(driver) != "dummy") GTEST_SKIP() << "needs SDL_AUDIODRIVER=dummy";
  // SDL's dummy driver lists no hardware, only its stand-in for the system's default output.
  EXPECT_EQ(output_devices(), std::vector<std::string>{"System audio output device"});
}

}  // namespace
}  // namespace ov_platform::audio
