// This file defines the output thread `ov-audio-out` and what it builds its streams from: the `Backend` seam
// over the audio library (SDL's audio; tests script their own to make devices vanish or opens fail), the
// data callback `OutputCallback` that renders each device buffer and taps the echo reference, the error
// callback `on_stream_error`, and the thread's body `run_output` with its `open_output`.
//
// Device ids are "sdl:" and SDL's device name. The host part is compared without regard to ASCII case, the
// name byte for byte; an id of another host (a stored "wasapi:..." one) counts as a missing device.
//
// SDL has no error callback per stream: a vanished device reaches the program as an SDL_AUDIODEVICEREMOVED
// event, which the program's event loop (and tests) hand to `device_removed`; that calls the error callback
// of the stream open on the device.
#pragma once

#include "ov_devices/audio.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ov_platform::audio::native {

// One device as the library lists it.
struct DeviceInfo {
  std::string name;    // the library's name; empty for the unnamed system default
  bool output = true;  // false: a capture device
  int index = -1;      // the library's index in its list; -1 for the unnamed default
};

// A device's default output format.
struct DeviceSpec {
  std::uint16_t channels = 2;
  std::uint32_t rate = 48000;
  SampleFormat format = SampleFormat::F32;
  std::uint32_t buffer_frames = 0;  // the device's default buffer; 0: the library's
};

// The configuration a stream is built with.
struct StreamConfig {
  std::uint16_t channels = 2;
  std::uint32_t rate = 48000;
  std::uint32_t buffer_frames = 1024;  // 0: the device's default
};

// A stream error as the library reports it.
struct StreamError {
  bool device_gone = false;  // the device is no longer available
  std::string text;
};

// Called on the library's thread with each device buffer, as raw bytes of the stream's format.
using DataCallback = std::move_only_function<void(std::span<std::byte> buffer)>;
using ErrorCallback = std::move_only_function<void(const StreamError& error)>;

// A built stream; dropping it closes the stream.
class Stream {
 public:
  virtual ~Stream() = default;
};

// The audio library as the output thread and the device lists use it.
class Backend {
 public:
  virtual ~Backend() = default;
  // Every device, output and input alike, in the library's order; empty when enumeration fails.
  virtual std::vector<DeviceInfo> devices() = 0;
  // The system's default output now; none when there is none.
  virtual std::optional<DeviceInfo> default_output() = 0;
  // The device's default output format, or the library's error.
  virtual std::expected<DeviceSpec, std::string> default_format(const DeviceInfo& device) = 0;
  // Builds a paused stream on `device`, or gives the library's error.
  virtual std::expected<std::unique_ptr<Stream>, std::string> build(const DeviceInfo& device, const StreamConfig& config,
                                                                    SampleFormat format, DataCallback data,
                                                                    ErrorCallback error) = 0;
  // Starts a built stream playing.
  virtual std::expected<void, std::string> play(Stream& stream) = 0;
};

// SDL's audio (the driver SDL_AUDIODRIVER names, else SDL's first that works).
std::shared_ptr<Backend> sdl_backend();

// Hands SDL's SDL_AUDIODEVICEREMOVED of device `which` to its stream: an output's, or a microphone's (through `set_capture_removed`).
void device_removed(std::uint32_t which, bool capture);
// Where `device_removed` hands a vanished capture device: the voice capture sets it when it opens one.
using CaptureRemoved = void (*)(std::uint32_t which);
void set_capture_removed(CaptureRemoved hook);
// Takes every SDL_AUDIODEVICEREMOVED event waiting in SDL's queue to `device_removed`, for programs without a
// window loop (tests, tools); the game's loop does it in its event dispatch.
void pump_device_events();

// A device id read back: the host part must be "sdl" in any case.
std::optional<std::string_view> endpoint_of(std::string_view id);
// The id of a device name: "sdl:" and the name.
std::string device_id(std::string_view name);

// The state of one stream's data callback.
class OutputCallback {
 public:
  OutputCallback(RenderHandle renderer, std::size_t channels, std::uint32_t sample_rate);

  // One device buffer of `buffer.size()` samples of type T (frames x channels).
  template <class T>
  void on_data(std::span<T> buffer);

  std::size_t channels() const { return channels_; }

 private:
  void render(std::size_t frames);
  void tap_echo();

  std::vector<float> scratch_;  // the current stereo block; grows to the largest asked for, never shrinks
  RenderHandle renderer_;
  std::size_t channels_;        // never 0
  std::uint32_t sample_rate_;
};

// The error callback of one stream: a device gone asks the thread, once, to reopen; other errors are logged.
class StreamErrorHandler {
 public:
  explicit StreamErrorHandler(Sender<AudioCommand> commands);
  void operator()(const StreamError& error);

 private:
  std::mutex mutex_;
  Sender<AudioCommand> commands_;  // guarded by mutex_
  bool sent_ = false;                        // guarded by mutex_
};

// Builds (paused) the stream of `device` with a data callback for `format`: the stream, or the error text
// ("sample format {} not supported" for i24, i64, u24 and u64; else the library's).
std::expected<std::unique_ptr<Stream>, std::string> build_stream_for_format(Backend& backend, const DeviceInfo& device,
                                                                            const StreamConfig& config, SampleFormat format,
                                                                            RenderHandle renderer,
                                                                            Sender<AudioCommand> commands);

// What the output thread shares and holds while it opens.
struct OutputContext {
  std::shared_ptr<Backend> backend;
  RenderHandle renderer;
  std::shared_ptr<AudioOutShared> shared;
  Sender<AudioCommand> commands;
};

// Opens and starts a stream on `device` (none: the system default): the playing stream or the error text.
std::expected<std::unique_ptr<Stream>, std::string> open_output(const OutputContext& context,
                                                                const std::optional<std::string>& device);

// The body of `ov-audio-out`: opens `device`, replies with the outcome, then obeys commands until `Stop`.
void run_output(OutputContext context, Receiver<AudioCommand> commands,
                std::move_only_function<void(std::optional<std::string>)> reply, std::optional<std::string> device);

}  // namespace ov_platform::audio::native
