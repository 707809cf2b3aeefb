/*
 * Runs listings against a scripted audio backend on tracked threads, polling for the result as a
 * frame loop would. The cases cover filtering and order, one listing at a time, a refused thread,
 * and the return of a missing output device.
 */
#include "ov_devices/audio/devices.hpp"

#include "ov_devices/testing/scripted_audio.hpp"
#include "ov_platform/testing/tracked_threads.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace ov_platform::audio::devices {
namespace {

using testing::ScriptedAudio;

// Polls the slot as the settings do once per frame, until the lists arrive (at most 10 s).
std::optional<DeviceLists> poll(ListingSlot& slot, AudioOut* output = nullptr) {
  // A steady clock keeps the limit right when the system time is changed.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    if (std::optional<DeviceLists> lists = take_lists(slot, output)) return lists;
    // An empty slot means that no message can come any more, so waiting out the limit would be
    // useless.
    if (!slot) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return std::nullopt;
}

TEST(DeviceLists, ListBothDirectionsInOrderWithoutUnnamedOrRepeatedDevices) {
  auto audio = std::make_shared<ScriptedAudio>();
  audio->add({"Speakers"});
  audio->add({"Mic", false});
  audio->add({""});
  audio->add({"Speakers"});
  audio->add({"Dock", true});
  ListingSlot slot;
  watch(slot, audio, &testing::start_tracked_thread);
  const std::optional<DeviceLists> lists = poll(slot);
  ASSERT_TRUE(lists);
  EXPECT_EQ(lists->inputs, (std::vector<DeviceEntry>{{"sdl:Mic", "Mic"}}));
  // The second Speakers and the unnamed device are gone, and Dock keeps its place after Speakers.
  EXPECT_EQ(lists->outputs, (std::vector<DeviceEntry>{{"sdl:Speakers", "Speakers"}, {"sdl:Dock", "Dock"}}));
  EXPECT_EQ(lists->flags, (std::array<std::uint8_t, 3>{1, 1, 0}));
  EXPECT_FALSE(slot);
  EXPECT_TRUE(testing::tracked_threads_ended());
}

TEST(DeviceLists, NoDevicesStillGiveAMessageAndASecondWatchWaitsForTheFirst) {
  auto audio = std::make_shared<ScriptedAudio>();
  ListingSlot slot;
  int started = 0;
  static int* counter = nullptr;
  // The starter below captures nothing, which lets it turn into a plain function pointer, so it
  // reaches the local count through a static one.
  counter = &started;
  const ThreadStarter counting = [](std::string name, std::move_only_function<void()> body) {
    ++*counter;
    return testing::start_tracked_thread(std::move(name), std::move(body));
  };
  watch(slot, audio, counting);
  // The slot still holds the first receiver, so this call returns before it reaches the starter.
  watch(slot, audio, counting);
  EXPECT_EQ(started, 1);
  const std::optional<DeviceLists> lists = poll(slot);
  ASSERT_TRUE(lists);
  EXPECT_TRUE(lists->inputs.empty());
  EXPECT_TRUE(lists->outputs.empty());
  watch(slot, audio, &refuse_thread);
  // A starter that fails leaves no receiver behind.
  EXPECT_FALSE(slot);
  EXPECT_TRUE(testing::tracked_threads_ended());
}

TEST(DeviceLists, AFreshListTakesBackAMissingChosenDeviceAndLeavesAFoundOneAlone) {
  auto audio = std::make_shared<ScriptedAudio>();
  audio->add({"Speakers"});
  audio->set_default("Speakers");
  {
    // Dock is not listed yet, so the thread opens the default and sets the missing flag. The empty
    // render function just plays silence.
    auto out = AudioOut::start(std::string("sdl:Dock"), nullptr, audio, &testing::start_tracked_thread);
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->device_missing());
    ListingSlot slot;
    watch(slot, audio, &testing::start_tracked_thread);
    ASSERT_TRUE(poll(slot, &*out));
    EXPECT_EQ(audio->built(), 1u);  // not listed yet: nothing sent
    audio->add({"Dock"});
    watch(slot, audio, &testing::start_tracked_thread);
    ASSERT_TRUE(poll(slot, &*out));
    // set_device only queues a command; the second stream is built later on the output thread, so
    // the test has to wait for it.
    ASSERT_TRUE(audio->wait_for([&] { return audio->built() == 2 && audio->describe(1).playing; }));
    EXPECT_EQ(audio->describe(1).device, "Dock");
    EXPECT_FALSE(out->device_missing());
    watch(slot, audio, &testing::start_tracked_thread);
    // Dock is now found, so this third list must not cause another open.
    ASSERT_TRUE(poll(slot, &*out));
  }
  EXPECT_TRUE(testing::tracked_threads_ended());
  // Checked after the handle has gone and the threads have ended, when no queued command can still
  // build a stream.
  EXPECT_EQ(audio->built(), 2u);
}

}  // namespace
}  // namespace ov_platform::audio::devices
