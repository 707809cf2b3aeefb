#include "ov_app/shell/app.hpp"
#include "ov_app/sound_files/step.hpp"
#include "ov_app/testing/fake_shell.hpp"
#include "ov_app/testing/recorded_log.hpp"
#include "ov_devices/testing/scripted_audio.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_platform/testing/tracked_threads.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace ov_app {
namespace {

using ov_app::testing::fake_shell::FakeShell;
using ov_platform::audio::AudioOut;
using ov_platform::audio::AudioOutError;
using ov_platform::audio::RenderFn;
using ov_platform::audio::devices::DeviceEntry;
using ov_platform::audio::devices::DeviceLists;
using ov_platform::audio::devices::ListingSlot;
using ov_platform::internal::ThreadStarter;
using ov_platform::testing::ScriptedAudio;

// The game's sound state as the play world's build leaves it: a mixer, its shared ends and their sender.
void give_mixer(App& app) {
  sound_files::SoundState& sound = app.game.sound;
  auto [mixer, ends] = ov_audio::mixer::Mixer::create();
  sound.mixer = std::move(mixer);
  sound.ends = std::move(ends);
  sound.sender.emplace(sound.ends.ring, sound.ends.shared);
}

// The output and the device listing over a scripted audio library, counting the output's starts.
struct ScriptedOutput {
  explicit ScriptedOutput(ThreadStarter starter = &ov_platform::testing::start_tracked_thread) : starter(starter) {}

  void wire(App& app) {
    give_mixer(app);
    app.start_audio = [this](std::optional<std::string> device, RenderFn render) {
      asked.push_back(device);
      return AudioOut::start(std::move(device), std::move(render), audio, starter);
    };
    app.watch_devices = [this](ListingSlot& slot) {
      ++watches;
      ov_platform::audio::devices::watch(slot, audio, &ov_platform::testing::start_tracked_thread);
    };
  }

  std::shared_ptr<ScriptedAudio> audio = std::make_shared<ScriptedAudio>();
  ThreadStarter starter;
  std::vector<std::optional<std::string>> asked;  // the device of each start
  int watches = 0;
};

// The device lists the listing sends, waited for (nothing when the listing ends without them).
std::optional<DeviceLists> listed(App& app) {
  sound_files::SoundState& sound = app.game.sound;
  std::optional<DeviceLists> lists;
  ov_platform::testing::eventually([&] {
    lists = ov_platform::audio::devices::take_lists(sound.listing, sound.output);
    return lists.has_value() || !sound.listing;
  });
  return lists;
}

TEST(AppAudio, TheFirstResumeHandsTheMixerToTheOutputOnTheChosenDeviceOnce) {
  ScriptedOutput output;
  output.audio->add({"Speakers"});
  output.audio->add({"Headset"});
  output.audio->set_default("Speakers");
  {
    FakeShell shell([&](App& app) {
      output.wire(app);
      app.game.sound.settings.output = "sdl:Headset";
    });
    sound_files::SoundState& sound = shell.app.game.sound;
    EXPECT_EQ(output.asked, (std::vector<std::optional<std::string>>{"sdl:Headset"}));
    EXPECT_EQ(sound.mixer, nullptr);
    EXPECT_TRUE(sound.engine_handed);
    EXPECT_TRUE(sound.output_open);
    ASSERT_NE(shell.app.game.audio_out, nullptr);
    EXPECT_EQ(sound.output, shell.app.game.audio_out.get());
    EXPECT_EQ(sound.output->chosen_device(), std::optional<std::string>("sdl:Headset"));
    ASSERT_EQ(output.audio->built(), 1u);
    EXPECT_EQ(output.audio->describe(0).device, "Headset");

    // The device's buffers are the mixer's renders.
    const std::uint64_t before = sound.ends.shared->clock.load();
    EXPECT_EQ(output.audio->fill(0, 480).size(), 960u);
    EXPECT_EQ(sound.ends.shared->clock.load(), before + 480);

    EXPECT_EQ(output.watches, 1);
    const std::optional<DeviceLists> lists = listed(shell.app);
    ASSERT_TRUE(lists);
    EXPECT_EQ(lists->outputs, (std::vector<DeviceEntry>{{"sdl:Speakers", "Speakers"}, {"sdl:Headset", "Headset"}}));

    // A later resume finds the window: no second output, no second listing.
    shell.send(Resumed{});
    EXPECT_EQ(output.asked.size(), 1u);
    EXPECT_EQ(output.watches, 1);
    EXPECT_EQ(output.audio->built(), 1u);
  }
  // Dropping the application stops the output thread, which closes its stream.
  EXPECT_TRUE(ov_platform::testing::tracked_threads_ended());
  EXPECT_EQ(output.audio->live_streams(), 0u);
}

// A starter that reports the thread started but drops its body unrun: the thread "ends" without a reply.
std::expected<void, std::error_code> vanishing_thread(std::string, std::move_only_function<void()>) { return {}; }

TEST(AppAudio, AnOutputThatCannotStartLeavesTheGameSilentAndStillListsTheDevices) {
  struct Case {
    std::string_view name;
    bool with_device;
    ThreadStarter starter;
    std::string_view line;
  };
  const std::vector<Case> cases = {
      {"no device", false, &ov_platform::testing::start_tracked_thread,
       "ov_app::sound: audio output: no output device: the game is silent"},
      {"thread refused", true, &ov_platform::internal::refuse_thread,
       "ov_app::sound: audio output: Resource temporarily unavailable: the game is silent"},
      {"thread ended unanswered", true, &vanishing_thread,
       "ov_app::sound: audio output: the output's thread ended: the game is silent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedOutput output(c.starter);
    if (c.with_device) {
      output.audio->add({"Speakers"});
      output.audio->set_default("Speakers");
    }
    testing::RecordedLog log;
    {
      FakeShell shell([&](App& app) { output.wire(app); });
      sound_files::SoundState& sound = shell.app.game.sound;
      EXPECT_EQ(log.count_containing(c.line), 1u) << ::testing::PrintToString(log.lines());
      EXPECT_EQ(output.asked.size(), 1u);
      EXPECT_EQ(sound.mixer, nullptr);
      EXPECT_TRUE(sound.engine_handed);
      EXPECT_FALSE(sound.output_open);
      EXPECT_EQ(sound.output, nullptr);
      EXPECT_EQ(shell.app.game.audio_out, nullptr);
      EXPECT_EQ(output.audio->live_streams(), 0u);
      EXPECT_EQ(output.watches, 1);
      EXPECT_TRUE(listed(shell.app));

      // The game plays on without sound: the sender stays off and a frame's sound step runs.
      sound_files::step(sound, sound_files::StepInput{});
      EXPECT_FALSE(sound.sender->enabled);
      // The game runs on: the renderer arrives and a frame is drawn.
      shell.deliver();
      shell.redraw();
      EXPECT_FALSE(shell.loop.exited);
    }
    EXPECT_TRUE(ov_platform::testing::tracked_threads_ended());
  }
}

TEST(AppAudio, WithoutAMixerTheResumeStartsNoOutput) {
  ScriptedOutput output;
  output.audio->add({"Speakers"});
  output.audio->set_default("Speakers");
  FakeShell shell([&](App& app) {
    output.wire(app);
    app.game.sound.mixer.reset();
  });
  EXPECT_TRUE(output.asked.empty());
  EXPECT_EQ(output.watches, 0);
  EXPECT_FALSE(shell.app.game.sound.engine_handed);
  EXPECT_FALSE(shell.app.game.sound.output_open);
}

// SDL's own audio over its dummy driver: the output opens on the system default and plays the mixer. The
// threads are tracked so that the test waits for the output to close its stream.
TEST(AppAudio, OverTheDummyDriverTheOutputOpensAndRendersTheMixer) {
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  if (driver == nullptr || std::string_view(driver) != "dummy") GTEST_SKIP() << "needs SDL_AUDIODRIVER=dummy";
  testing::RecordedLog log;
  {
    FakeShell shell([](App& app) {
      give_mixer(app);
      app.start_audio = [](std::optional<std::string> device, RenderFn render) {
        return AudioOut::start(std::move(device), std::move(render), nullptr,
                               &ov_platform::testing::start_tracked_thread);
      };
      app.watch_devices = [](ListingSlot& slot) {
        ov_platform::audio::devices::watch(slot, nullptr, &ov_platform::testing::start_tracked_thread);
      };
    });
    sound_files::SoundState& sound = shell.app.game.sound;
    EXPECT_EQ(log.count_containing("the game is silent"), 0u) << ::testing::PrintToString(log.lines());
    ASSERT_TRUE(sound.output_open);
    ASSERT_NE(sound.output, nullptr);
    EXPECT_EQ(sound.output->chosen_device(), std::nullopt);
    EXPECT_EQ(sound.mixer, nullptr);
    EXPECT_TRUE(ov_platform::testing::eventually([&] { return sound.ends.shared->clock.load() > 0; }));
    EXPECT_TRUE(listed(shell.app));
  }
  EXPECT_TRUE(ov_platform::testing::tracked_threads_ended());
}

}  // namespace
}  // namespace ov_app
