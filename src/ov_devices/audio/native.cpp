/*
 * Opens the output device through SDL and keeps it fed, behind a backend that tests can replace.
 * On the output thread run_output owns the current stream and calls open_output at the start and
 * after each command but Stop. Sound is made in the stream's callback: the shared render function
 * fills a float buffer, which goes to the echo reference and, converted, to the device. Removals
 * travel the other way: pump_device_events looks the stream up in a registry, and its error
 * handler queues a Reopen for the output thread.
 */
#include "ov_devices/audio/native.hpp"

#include "ov_base/log.hpp"

#include <SDL.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <map>

namespace ov_platform::audio::native {
namespace {

constexpr std::string_view kTarget = "ov_platform::audio::native";
constexpr std::string_view kHost = "sdl";

// SDL's formats and ours; SDL has no 24- or 64-bit integers and no doubles.
std::optional<SampleFormat> from_sdl(SDL_AudioFormat f) {
  // The SYS names stand for the machine's own byte order. A multi-byte format in the other order
  // has no match and gives none.
  switch (f) {
    case AUDIO_S8: return SampleFormat::I8;
    case AUDIO_U8: return SampleFormat::U8;
    case AUDIO_S16SYS: return SampleFormat::I16;
    case AUDIO_U16SYS: return SampleFormat::U16;
    case AUDIO_S32SYS: return SampleFormat::I32;
    case AUDIO_F32SYS: return SampleFormat::F32;
    default: return std::nullopt;
  }
}

std::optional<SDL_AudioFormat> to_sdl(SampleFormat f) {
  switch (f) {
    case SampleFormat::I8: return AUDIO_S8;
    case SampleFormat::U8: return AUDIO_U8;
    case SampleFormat::I16: return AUDIO_S16SYS;
    case SampleFormat::U16: return AUDIO_U16SYS;
    case SampleFormat::I32: return AUDIO_S32SYS;
    case SampleFormat::F32: return AUDIO_F32SYS;
    // The 24- and 64-bit integers and F64 end here, and build turns them down.
    default: return std::nullopt;
  }
}

// A device with neither a spec of its own nor a default (SDL's disk and dummy drivers): 48 kHz stereo f32.
constexpr DeviceSpec kFallbackSpec{2, 48000, SampleFormat::F32, 0};

class SdlStream;

// The open SDL streams by device, for `device_removed`. Never destroyed: the output thread may still close
// its stream while the program's exit handlers run.
std::mutex registry_mutex;
std::map<SDL_AudioDeviceID, SdlStream*>& registry() {  // guarded by registry_mutex
  static std::map<SDL_AudioDeviceID, SdlStream*>& streams = *new std::map<SDL_AudioDeviceID, SdlStream*>;
  return streams;
}

// One open SDL device with its two callbacks. SDL and the registry keep its raw address, so it
// must stay at one place in memory from build to destruction.
class SdlStream final : public Stream {
 public:
  SdlStream(DataCallback data, ErrorCallback error) : data_(std::move(data)), error_(std::move(error)) {}
  ~SdlStream() override {
    // The id is still 0 when SDL could not open the device; there is then nothing to close or
    // unregister.
    if (id_ == 0) return;
    // Closing waits for a running callback; the registry entry goes after it, so no error reaches a dead
    // stream.
    SDL_CloseAudioDevice(id_);
    std::lock_guard lock(registry_mutex);
    registry().erase(id_);
  }
  void attach(SDL_AudioDeviceID id) {
    id_ = id;
    std::lock_guard lock(registry_mutex);
    // SDL opens devices paused, so the stream is registered before its first data callback, which
    // comes after play.
    registry()[id] = this;
  }
  SDL_AudioDeviceID id() const { return id_; }
  void report(const StreamError& e) { error_(e); }
  static void SDLCALL fill(void* self, Uint8* buffer, int len) {
    // A negative length would turn into a huge size in the cast, hence the floor at 0.
    static_cast<SdlStream*>(self)->data_(
        std::span<std::byte>(reinterpret_cast<std::byte*>(buffer), static_cast<std::size_t>(std::max(len, 0))));
  }

 private:
  DataCallback data_;
  ErrorCallback error_;
  SDL_AudioDeviceID id_ = 0;
};

// SDL's audio as a backend. When SDL's audio does not start, ready_ stays false: no devices are
// listed, there is no default, and the destructor leaves SDL's count alone.
class SdlBackend final : public Backend {
 public:
  SdlBackend() : ready_(SDL_InitSubSystem(SDL_INIT_AUDIO | SDL_INIT_EVENTS) == 0) {}
  ~SdlBackend() override {
    if (ready_) SDL_QuitSubSystem(SDL_INIT_AUDIO | SDL_INIT_EVENTS);
  }

  std::vector<DeviceInfo> devices() override {
    std::vector<DeviceInfo> all;
    if (!ready_) return all;
    // Outputs come first, then capture devices. The index counts within one direction, so it has a
    // meaning only together with the output flag.
    for (const int capture : {0, 1}) {
      const int count = SDL_GetNumAudioDevices(capture);
      for (int i = 0; i < count; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, capture);
        if (name != nullptr) all.push_back(DeviceInfo{name, capture == 0, i});
      }
    }
    return all;
  }

  std::optional<DeviceInfo> default_output() override {
    if (!ready_) return std::nullopt;
    char* name = nullptr;
    SDL_AudioSpec spec{};
    if (SDL_GetDefaultAudioInfo(&name, &spec, 0) == 0 && name != nullptr) {
      // The name is copied before SDL's string is freed on the next line.
      DeviceInfo info{name, true, -1};
      SDL_free(name);
      for (const DeviceInfo& d : devices()) {
        // The listed entry is preferred because it carries a real index, with which default_format
        // can ask for this device's own spec.
        if (d.output && d.name == info.name) return d;
      }
      return info;
    }
    // Drivers without a named default open SDL's unnamed one, unless they list no output at all (-1: the
    // driver cannot list, but opens a default).
    if (SDL_GetNumAudioDevices(0) == 0) return std::nullopt;
    return DeviceInfo{"", true, -1};
  }

  std::expected<DeviceSpec, std::string> default_format(const DeviceInfo& device) override {
    SDL_AudioSpec spec{};
    int status = -1;
    // An index of -1 marks a default that is not in the list; its spec comes from SDL's default
    // query instead.
    if (device.index >= 0) {
      status = SDL_GetAudioDeviceSpec(device.index, device.output ? 0 : 1, &spec);
    } else {
      char* name = nullptr;
      status = SDL_GetDefaultAudioInfo(&name, &spec, 0);
      SDL_free(name);
    }
    // A failed query or an empty spec is no error here: the stream is tried with the fallback
    // spec.
    if (status != 0 || spec.freq <= 0 || spec.channels == 0) return kFallbackSpec;
    const std::optional<SampleFormat> format = from_sdl(spec.format);
    if (!format) return std::unexpected(fmt::format("SDL sample format {:#x} is not one of ours", spec.format));
    return DeviceSpec{spec.channels, static_cast<std::uint32_t>(spec.freq), *format, spec.samples};
  }

  std::expected<std::unique_ptr<Stream>, std::string> build(const DeviceInfo& device, const StreamConfig& config,
                                                            SampleFormat format, DataCallback data,
                                                            ErrorCallback error) override {
    if (!device.output) return std::unexpected(std::string("Device does not support output"));
    const std::optional<SDL_AudioFormat> sdl_format = to_sdl(format);
    if (!sdl_format) return std::unexpected(fmt::format("sample format {} not supported", format_name(format)));
    auto stream = std::make_unique<SdlStream>(std::move(data), std::move(error));
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(config.rate);
    want.format = *sdl_format;
    want.channels = static_cast<Uint8>(std::min<std::uint16_t>(config.channels, 255));
    // A size of 0 means no preference and becomes 4096 frames. Larger requests are capped to what
    // SDL's 16-bit field holds, so 70000 becomes 65535.
    want.samples = static_cast<Uint16>(std::min<std::uint32_t>(config.buffer_frames == 0 ? 4096 : config.buffer_frames, 65535));
    want.callback = &SdlStream::fill;
    want.userdata = stream.get();
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID id =
        SDL_OpenAudioDevice(device.name.empty() ? nullptr : device.name.c_str(), 0, &want, &have, 0);
    // The stream made above is destroyed on return, with its id still 0.
    if (id == 0) return std::unexpected(std::string(SDL_GetError()));
    stream->attach(id);
    return std::unique_ptr<Stream>(std::move(stream));
  }

  std::expected<void, std::string> play(Stream& stream) override {
    // The 0 means unpause. SDL's call returns nothing, so there is no failure to pass on.
    SDL_PauseAudioDevice(static_cast<SdlStream&>(stream).id(), 0);
    return {};
  }

 private:
  bool ready_;
};

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The cast matters for names outside ASCII: tolower is undefined for negative values
           // other than EOF.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

template <class T>
DataCallback typed_callback(OutputCallback callback) {
  // Turns SDL's bytes into samples of T: 8192 bytes are 2048 floats, or 1024 stereo frames.
  return [callback = std::move(callback)](std::span<std::byte> bytes) mutable {
    callback.on_data(std::span<T>(reinterpret_cast<T*>(bytes.data()), bytes.size() / sizeof(T)));
  };
}

}  // namespace

std::shared_ptr<Backend> sdl_backend() { return std::make_shared<SdlBackend>(); }

namespace {
std::atomic<CaptureRemoved> capture_removed_hook{nullptr};
}  // namespace

void set_capture_removed(CaptureRemoved hook) { capture_removed_hook.store(hook); }

void device_removed(std::uint32_t which, bool capture) {
  if (capture) {
    // The hook is loaded once, so the pointer that is tested is the one that is called.
    if (const CaptureRemoved hook = capture_removed_hook.load()) hook(which);
    return;
  }
  // The lock is held through report. A stream being destroyed on another thread waits to erase its
  // entry until the call is over, so its error callback is still alive here.
  std::lock_guard lock(registry_mutex);
  const auto found = registry().find(which);
  // The stream may have closed between the removal and this event.
  if (found == registry().end()) return;
  found->second->report(StreamError{true, "the device is no longer available"});
}

void pump_device_events() {
  SDL_PumpEvents();
  SDL_Event event;
  // Takes only removal events from SDL's queue and leaves the others for the program's own event
  // loop. An error from SDL gives -1 and ends the loop too.
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_AUDIODEVICEREMOVED, SDL_AUDIODEVICEREMOVED) == 1) {
    device_removed(event.adevice.which, event.adevice.iscapture != 0);
  }
}

std::optional<std::string_view> endpoint_of(std::string_view id) {
  // The first colon splits the id, so a name may hold colons itself: "SDL:USB: Left" gives "USB:
  // Left". An id without a colon, or with another prefix, gives none.
  const std::size_t colon = id.find(':');
  if (colon == std::string_view::npos || !equal_ignoring_case(id.substr(0, colon), kHost)) return std::nullopt;
  return id.substr(colon + 1);
}

std::string device_id(std::string_view name) { return fmt::format("{}:{}", kHost, name); }

OutputCallback::OutputCallback(RenderHandle renderer, std::size_t channels, std::uint32_t sample_rate)
    : renderer_(std::move(renderer)), channels_(channels == 0 ? 1 : channels), sample_rate_(sample_rate) {}

template <class T>
void OutputCallback::on_data(std::span<T> buffer) {
  const std::size_t frames = buffer.size() / channels_;
  // Rendering comes first because both the echo tap and the conversion read scratch_.
  render(frames);
  tap_echo();
  write_frames<T>(buffer, scratch_, channels_);
}

// The template's body is in this file, so each sample type that other files may use has to be
// instantiated here.
template void OutputCallback::on_data<std::int8_t>(std::span<std::int8_t>);
template void OutputCallback::on_data<std::int16_t>(std::span<std::int16_t>);
template void OutputCallback::on_data<std::int32_t>(std::span<std::int32_t>);
template void OutputCallback::on_data<std::uint8_t>(std::span<std::uint8_t>);
template void OutputCallback::on_data<std::uint16_t>(std::span<std::uint16_t>);
template void OutputCallback::on_data<std::uint32_t>(std::span<std::uint32_t>);
template void OutputCallback::on_data<float>(std::span<float>);
template void OutputCallback::on_data<double>(std::span<double>);

void OutputCallback::render(std::size_t frames) {
  // resize keeps the capacity: after the largest block so far it never allocates again.
  scratch_.resize(2 * frames);
  // Starts from silence, as resize keeps the samples of the last block and the render may be
  // skipped below.
  std::fill(scratch_.begin(), scratch_.end(), 0.0f);
  // The audio callback must not wait. If another thread holds the renderer, this block plays as
  // silence.
  std::unique_lock lock(renderer_->mutex, std::try_to_lock);
  if (!lock.owns_lock() || renderer_->poisoned || !renderer_->render) return;
  try {
    renderer_->render(scratch_, sample_rate_);
  } catch (...) {
    // An exception must not pass into SDL's C code. The flag is set under the lock, and the
    // half-written block is cleared so that no fragment is heard.
    renderer_->poisoned = true;
    std::fill(scratch_.begin(), scratch_.end(), 0.0f);
  }
}

void OutputCallback::tap_echo() {
  EchoReference* echo = echo_reference();
  // Without a microphone reading, the copy is skipped and the queue does not fill up with old
  // sound.
  if (echo == nullptr || !echo->active.load(std::memory_order_relaxed)) return;
  echo->sample_rate.store(sample_rate_, std::memory_order_relaxed);
  SampleBlock block;
  // Mixes each frame down to mono and cuts the result into blocks: 600 frames go out as 256, 256
  // and 88 samples.
  for (std::size_t f = 0; f + 1 < scratch_.size(); f += 2) {
    block.samples[block.len++] = (scratch_[f] + scratch_[f + 1]) * 0.5f;
    if (block.len == block.samples.size()) {
      // A dropped block is not sent again, since the callback cannot wait for room.
      echo->try_send(block);
      block.len = 0;
    }
  }
  if (block.len > 0) echo->try_send(block);
}

StreamErrorHandler::StreamErrorHandler(Sender<AudioCommand> commands) : commands_(std::move(commands)) {}

void StreamErrorHandler::operator()(const StreamError& error) {
  if (!error.device_gone) {
    ov_base::log(ov_base::LogLevel::Warn, kTarget, "audio output: {}", error.text);
    return;
  }
  std::lock_guard lock(mutex_);
  // One Reopen per stream is enough: the thread replaces the stream, and the new one gets a
  // handler of its own. A repeated removal report would otherwise restart the new stream for
  // nothing.
  if (sent_) return;
  sent_ = true;
  commands_.send(AudioCommand{AudioCommand::Kind::Reopen, std::nullopt});
}

std::expected<std::unique_ptr<Stream>, std::string> build_stream_for_format(Backend& backend, const DeviceInfo& device,
                                                                            const StreamConfig& config, SampleFormat format,
                                                                            RenderHandle renderer,
                                                                            Sender<AudioCommand> commands) {
  OutputCallback callback(std::move(renderer), config.channels, config.rate);
  DataCallback data;
  switch (format) {
    case SampleFormat::I8: data = typed_callback<std::int8_t>(std::move(callback)); break;
    case SampleFormat::I16: data = typed_callback<std::int16_t>(std::move(callback)); break;
    case SampleFormat::I32: data = typed_callback<std::int32_t>(std::move(callback)); break;
    case SampleFormat::U8: data = typed_callback<std::uint8_t>(std::move(callback)); break;
    case SampleFormat::U16: data = typed_callback<std::uint16_t>(std::move(callback)); break;
    case SampleFormat::U32: data = typed_callback<std::uint32_t>(std::move(callback)); break;
    case SampleFormat::F32: data = typed_callback<float>(std::move(callback)); break;
    case SampleFormat::F64: data = typed_callback<double>(std::move(callback)); break;
    case SampleFormat::I24:
    case SampleFormat::I64:
    case SampleFormat::U24:
    case SampleFormat::U64: return std::unexpected(fmt::format("sample format {} not supported", format_name(format)));
  }
  // The handler contains a mutex and cannot be moved, so the error callback holds it through a
  // shared pointer.
  auto handler = std::make_shared<StreamErrorHandler>(std::move(commands));
  return backend.build(device, config, format, std::move(data),
                       [handler = std::move(handler)](const StreamError& e) { (*handler)(e); });
}

std::expected<std::unique_ptr<Stream>, std::string> open_output(const OutputContext& context,
                                                                const std::optional<std::string>& device) {
  Backend& backend = *context.backend;
  std::optional<DeviceInfo> chosen;
  bool missing = false;
  if (device) {
    const std::optional<std::string_view> endpoint = endpoint_of(*device);
    if (endpoint) {
      for (const DeviceInfo& d : backend.devices()) {
        if (d.name == *endpoint) {
          chosen = d;
          break;
        }
      }
    }
    // An id with a foreign prefix counts as missing too, just like a name that is not listed. No
    // choice at all is not missing.
    missing = !chosen;
  }
  // Stored before the open, so the flag tells whether the choice was found even when opening fails
  // further down.
  context.shared->device_missing.store(missing, std::memory_order_relaxed);
  if (!chosen) chosen = backend.default_output();
  if (!chosen) return std::unexpected(std::string("no output device"));
  if (!chosen->output) return std::unexpected(std::string("Device does not support output"));
  const std::expected<DeviceSpec, std::string> spec = backend.default_format(*chosen);
  if (!spec) return std::unexpected(spec.error());
  // Asks for 1024 frames first, about 21 ms at 48 kHz.
  StreamConfig config{spec->channels, spec->rate, 1024};
  auto stream = build_stream_for_format(backend, *chosen, config, spec->format, context.renderer, context.commands);
  if (!stream) {
    // Some devices may refuse that size, so the second try uses the one the device reported. The
    // first try used up its callback and handler, and both are built anew.
    config.buffer_frames = spec->buffer_frames;
    stream = build_stream_for_format(backend, *chosen, config, spec->format, context.renderer, context.commands);
  }
  if (!stream) return std::unexpected(stream.error());
  if (const std::expected<void, std::string> played = backend.play(**stream); !played) {
    return std::unexpected(played.error());  // the stream closes as it goes
  }
  return stream;
}

void run_output(OutputContext context, Receiver<AudioCommand> commands,
                std::move_only_function<void(std::optional<std::string>)> reply, std::optional<std::string> device) {
  std::expected<std::unique_ptr<Stream>, std::string> current = open_output(context, device);
  // start is blocked on this reply, so it is sent before the command loop, for success and failure
  // alike.
  reply(current ? std::nullopt : std::optional<std::string>(current.error()));
  if (current) {
    // Only a failed first open ends the thread. After a failed reopen it waits here without a
    // stream, and the next command tries again.
    while (std::optional<AudioCommand> command = commands.recv()) {
      if (command->kind == AudioCommand::Kind::Stop) break;
      // The choice is kept for later Reopen commands, which carry no device. An empty one switches
      // to the system default.
      if (command->kind == AudioCommand::Kind::SetDevice) device = command->device;
      current = std::unexpected(std::string());  // the old stream closes before the new one opens
      current = open_output(context, device);
      if (!current) ov_base::log(ov_base::LogLevel::Warn, kTarget, "audio output: {}", current.error());
    }
  }
  // Released in this order: the stream, the reply, the commands, the thread's own sender, the shared state,
  // the renderer, the device id.
  current = std::unexpected(std::string());
  reply = nullptr;
  { Receiver<AudioCommand> dropped = std::move(commands); }
  context.commands = Sender<AudioCommand>();
  context.shared.reset();
  context.renderer.reset();
  device.reset();
}

}  // namespace ov_platform::audio::native
