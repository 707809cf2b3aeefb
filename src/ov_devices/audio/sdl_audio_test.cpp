#include "ov_devices/audio/devices.hpp"
#include "ov_devices/audio/native.hpp"

#include "ov_devices/testing/pulse_server.hpp"
#include "ov_platform/testing/tracked_threads.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <thread>

#include <unistd.h>

namespace ov_platform::audio {
namespace {

// SDL's audio through a counter of the streams it builds.
class CountingBackend final : public native::Backend {
 public:
  std::shared_ptr<native::Backend> sdl = native::sdl_backend();
  std::atomic<int> builds{0};

  std::vector<native::DeviceInfo> devices() override { return sdl->devices(); }
  std::optional<native::DeviceInfo> default_output() override { return sdl->default_output(); }
  std::expected<native::DeviceSpec, std::string> default_format(const native::DeviceInfo& d) override {
    return sdl->default_format(d);
  }
  std::expected<std::unique_ptr<native::Stream>, std::string> build(const native::DeviceInfo& d,
                                                                    const native::StreamConfig& c, SampleFormat f,
                                                                    native::DataCallback data,
                                                                    native::ErrorCallback error) override {
    auto built = sdl->build(d, c, f, std::move(data), std::move(error));
    if (built) ++builds;
    return built;
  }
  std::expected<void, std::string> play(native::Stream& s) override { return sdl->play(s); }
};

// Waits up to 10 s for `done`, pumping SDL's device events as the game's loop does.
bool pump_until(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    native::pump_device_events();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

std::optional<devices::DeviceLists> listing(const std::shared_ptr<native::Backend>& backend, AudioOut* out) {
  devices::ListingSlot slot;
  devices::watch(slot, backend, &testing::start_tracked_thread);
  std::optional<devices::DeviceLists> lists;
  pump_until([&] {
    lists = devices::take_lists(slot, out);
    return lists.has_value() || !slot;
  });
  return lists;
}

TEST(SdlAudio, PulseAudioSinksAreListedPlayedAndTakenBackAfterOneVanishes) {
  std::optional<testing::PulseServer> pulse =
      testing::PulseServer::start(std::filesystem::temp_directory_path() / ("ov-pulse-" + std::to_string(::getpid())));
  if (!pulse) GTEST_SKIP() << "no pulseaudio (scripts/setup installs it)";
  auto backend = std::make_shared<CountingBackend>();

  const std::optional<devices::DeviceLists> lists = listing(backend, nullptr);
  ASSERT_TRUE(lists);
  const auto listed = [](const devices::DeviceLists& l, const char* id) {
    return std::any_of(l.outputs.begin(), l.outputs.end(), [&](const devices::DeviceEntry& e) { return e.id == id; });
  };
  EXPECT_TRUE(listed(*lists, "sdl:OvA"));
  EXPECT_TRUE(listed(*lists, "sdl:OvB"));

  auto frames = std::make_shared<std::atomic<std::uint64_t>>(0);
  {
    auto out = AudioOut::start(std::string("sdl:OvB"), [frames](std::span<float> stereo, std::uint32_t) {
      *frames += stereo.size() / 2;
    }, backend, &testing::start_tracked_thread);
    ASSERT_TRUE(out) << out.error().text;
    EXPECT_FALSE(out->device_missing());
    ASSERT_TRUE(pump_until([&] { return frames->load() > 4800; }));

    // Unplugged while it plays: one reopen, on the default device, with the chosen one missing.
    ASSERT_TRUE(pulse->unload("OvB"));
    ASSERT_TRUE(pump_until([&] { return backend->builds.load() == 2 && out->device_missing(); }));
    const std::uint64_t after = frames->load();
    ASSERT_TRUE(pump_until([&] { return frames->load() > after + 4800; }));
    EXPECT_EQ(backend->builds.load(), 2);

    // Plugged back: a fresh listing shows it and the output goes back to it. SDL learns of the new sink from
    // the server on a thread of its own, so a listing taken at once may not show it yet: list until it does.
    ASSERT_TRUE(pulse->load("OvB"));
    std::optional<devices::DeviceLists> again;
    ASSERT_TRUE(pump_until([&] {
      again = listing(backend, &*out);
      return again && listed(*again, "sdl:OvB");
    }));
    ASSERT_TRUE(pump_until([&] { return backend->builds.load() == 3 && !out->device_missing(); }));
  }
  EXPECT_TRUE(testing::tracked_threads_ended());
}

// Sets an environment variable for the life of the value, then puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(SdlAudio, TheDiskDriverPlaysTheMixInRealTime) {
  const std::filesystem::path file = std::filesystem::current_path() / ("disk-" + std::to_string(::getpid()) + ".raw");
  {
    ScopedEnv driver("SDL_AUDIODRIVER", "disk");
    ScopedEnv output("SDL_DISKAUDIOFILE", file.string());
    auto phase = std::make_shared<double>(0.0);
    auto out = AudioOut::start(std::nullopt, [phase](std::span<float> stereo, std::uint32_t rate) {
      for (std::size_t i = 0; i + 1 < stereo.size(); i += 2) {
        const float v = static_cast<float>(std::sin(2.0 * std::numbers::pi * *phase));
        stereo[i] = 0.2f * v;
        stereo[i + 1] = 0.6f * v;
        *phase += 1000.0 / rate;
      }
    }, nullptr, &testing::start_tracked_thread);
    ASSERT_TRUE(out) << out.error().text;
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
  }
  EXPECT_TRUE(testing::tracked_threads_ended());
  std::ifstream in(file, std::ios::binary);
  std::vector<float> samples;
  float v = 0.0f;
  while (in.read(reinterpret_cast<char*>(&v), sizeof v)) samples.push_back(v);
  std::filesystem::remove(file);
  // 48 kHz stereo f32, the fallback of a driver without a device format; at real-time pace.
  ASSERT_GT(samples.size(), 2u * 4800u);
  EXPECT_LT(samples.size(), 2u * 48000u);
  float left = 0.0f;
  float right = 0.0f;
  for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
    left = std::max(left, std::fabs(samples[i]));
    right = std::max(right, std::fabs(samples[i + 1]));
  }
  EXPECT_NEAR(left, 0.2f, 1e-3f);
  EXPECT_NEAR(right, 0.6f, 1e-3f);
}

}  // namespace
}  // namespace ov_platform::audio
