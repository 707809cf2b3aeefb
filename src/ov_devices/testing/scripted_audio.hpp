// This file defines `ScriptedAudio`, a stand-in audio library for the output thread's and the device lists'
// tests: the test sets the devices, their formats, the default and which opens fail, then drives the streams
// the thread built (their data callbacks, their errors) and reads back what was built.
//
//   auto audio = std::make_shared<ScriptedAudio>();
//   audio->add({"Speakers"});
//   auto out = AudioOut::start(std::nullopt, render, audio, &start_tracked_thread);
//   audio->wait_for([&] { return audio->live_streams() == 1; });
//   audio->fill(0, 480);   // one buffer of 480 frames through the first stream's data callback
#pragma once

#include "ov_devices/audio/native.hpp"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ov_platform::testing {

class ScriptedAudio final : public audio::native::Backend {
 public:
  struct Device {
    std::string name;
    bool output = true;
    audio::native::DeviceSpec spec{};
  };
  // One stream as built; `open` false once the thread dropped it.
  struct Built {
    std::string device;
    audio::native::StreamConfig config;
    audio::SampleFormat format;
    bool open = true;
    bool playing = false;
    audio::native::DataCallback data;
    audio::native::ErrorCallback error;
  };

  void add(Device device);
  void remove(const std::string& name);
  void set_default(std::optional<std::string> name);
  // Builds with a 1024-frame buffer fail.
  void refuse_fixed_buffer(bool refuse);

  // Runs stream `i`'s data callback with one buffer of `frames` frames; the samples it wrote as floats.
  std::vector<float> fill(std::size_t i, std::size_t frames);
  // Reports `error` on stream `i`, from the calling thread.
  void report(std::size_t i, const audio::native::StreamError& error);
  std::size_t built() const;
  std::size_t live_streams() const;
  Built describe(std::size_t i) const;  // without its callbacks
  // Waits up to 10 s for `done` (checked whenever a stream is built or closed); its last value.
  bool wait_for(const std::function<bool()>& done);

  std::vector<audio::native::DeviceInfo> devices() override;
  std::optional<audio::native::DeviceInfo> default_output() override;
  std::expected<audio::native::DeviceSpec, std::string> default_format(const audio::native::DeviceInfo& device) override;
  std::expected<std::unique_ptr<audio::native::Stream>, std::string> build(const audio::native::DeviceInfo& device,
                                                                            const audio::native::StreamConfig& config,
                                                                            audio::SampleFormat format,
                                                                            audio::native::DataCallback data,
                                                                            audio::native::ErrorCallback error) override;
  std::expected<void, std::string> play(audio::native::Stream& stream) override;

 private:
  friend class ScriptedStream;
  void closed(std::size_t i);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Device> devices_;            // guarded by mutex_
  std::optional<std::string> default_;     // guarded by mutex_
  bool refuse_fixed_ = false;              // guarded by mutex_
  std::vector<std::shared_ptr<Built>> built_;  // guarded by mutex_
};

}  // namespace ov_platform::testing
