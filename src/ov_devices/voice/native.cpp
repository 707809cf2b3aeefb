/*
 * Captures the microphone through SDL in one thread body and decodes received voice in another.
 * SDL's audio callback turns raw bytes into typed spans for `MicCallback`, whose blocks the
 * capture loop takes from a queue, resamples, processes against the echo reference, gates and
 * encodes. A removed device reaches that loop as a flag in the shared control block plus a wake,
 * and the loop itself does the reopening. The registry, under its mutex, ties SDL's device ids to
 * live streams. Playback shares no state with capture: it keeps one decoder per slot and answers
 * decode requests block by block.
 */
#include "ov_devices/voice/native.hpp"

#include "ov_devices/audio/native.hpp"
#include "ov_devices/voice.hpp"
#include "ov_devices/voice/opus.hpp"
#include "ov_devices/voice/processor.hpp"
#include "ov_devices/voice/resample.hpp"

#include "ov_base/log.hpp"

#include <SDL.h>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <functional>
#include <map>

namespace ov_platform::voice {
namespace native {

class MicDevice {
 public:
  MicDevice(MicCallback data, std::shared_ptr<CaptureControl> control, Parker* wake, SDL_AudioFormat format)
      : data_(data), control_(std::move(control)), wake_(wake), format_(format) {}
  ~MicDevice();

  void attach(SDL_AudioDeviceID id);
  SDL_AudioDeviceID id() const { return id_; }
  // The error callback: SDL reports no other stream errors than a removed device.
  void lost() {
    // The flag is stored before the wake, so the loop that wakes finds it set.
    control_->device_lost.store(1);
    wake_->unpark();
  }
  static void SDLCALL fill(void* self, Uint8* buffer, int len);

 private:
  MicCallback data_;
  std::shared_ptr<CaptureControl> control_;
  Parker* wake_;  // borrowed from the microphone thread, which outlives the stream
  SDL_AudioFormat format_;
  SDL_AudioDeviceID id_ = 0;
  // True once `attach` has taken over one reference on SDL's audio subsystem, which the destructor
  // must hand back.
  bool subsystem_ = false;
};

namespace {

constexpr std::string_view kTarget = "ov_platform::voice::native";

// The open capture devices by SDL's id, for `capture_removed`. Never destroyed, as the output side's.
std::mutex registry_mutex;
std::map<SDL_AudioDeviceID, MicDevice*>& registry() {  // guarded by registry_mutex
  static std::map<SDL_AudioDeviceID, MicDevice*>& devices = *new std::map<SDL_AudioDeviceID, MicDevice*>;
  return devices;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  // The cast to unsigned char matters: `tolower` is undefined for negative values, which a plain
  // char holds for non-ASCII bytes.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Splits at the first colon only, so a device name may hold colons itself: "SDL:Mic: Front" gives
// "Mic: Front". "webcodecs" has no colon and gives nothing.
std::optional<std::string_view> endpoint_of(std::string_view id) {
  const std::size_t colon = id.find(':');
  if (colon == std::string_view::npos || !equal_ignoring_case(id.substr(0, colon), "sdl")) return std::nullopt;
  return id.substr(colon + 1);
}

// The match is exact, and the first of several devices with one name wins. A negative count from
// SDL skips the loop and gives -1.
int find_device(std::string_view name, int capture) {
  const int count = SDL_GetNumAudioDevices(capture);
  for (int i = 0; i < count; ++i) {
    const char* n = SDL_GetAudioDeviceName(i, capture);
    if (n != nullptr && name == n) return i;
  }
  return -1;
}

std::string_view sdl_format_name(SDL_AudioFormat f) {
  switch (SDL_AUDIO_BITSIZE(f)) {
    case 24: return SDL_AUDIO_ISSIGNED(f) ? "i24" : "u24";
    case 64: return SDL_AUDIO_ISFLOAT(f) ? "f64" : SDL_AUDIO_ISSIGNED(f) ? "i64" : "u64";
    case 32: return SDL_AUDIO_ISFLOAT(f) ? "f32" : SDL_AUDIO_ISSIGNED(f) ? "i32" : "u32";
    default: return "unknown";
  }
}

// Must agree with the switch in `MicDevice::fill`: a format admitted here without a case there
// would be read as float.
bool supported(SDL_AudioFormat f) {
  switch (f) {
    case AUDIO_S8:
    case AUDIO_U8:
    case AUDIO_S16SYS:
    case AUDIO_U16SYS:
    case AUDIO_S32SYS:
    case AUDIO_F32SYS: return true;
    default: return false;
  }
}

}  // namespace

MicDevice::~MicDevice() {
  // An id of 0 means the open failed before `attach`, so there is neither a device to close nor an
  // entry to erase.
  if (id_ != 0) {
    // Closing waits for a running callback; the registry entry goes after it.
    SDL_CloseAudioDevice(id_);
    std::lock_guard lock(registry_mutex);
    registry().erase(id_);
  }
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MicDevice::attach(SDL_AudioDeviceID id) {
  id_ = id;
  subsystem_ = true;
  std::lock_guard lock(registry_mutex);
  registry()[id] = this;
}

// Runs on SDL's audio thread. `len` counts bytes, so it is divided by the sample size: 960 bytes
// are 480 samples of 16 bits or 240 of 32 bits. Channels are still interleaved here.
void SDLCALL MicDevice::fill(void* self, Uint8* buffer, int len) {
  auto* device = static_cast<MicDevice*>(self);
  const std::size_t bytes = static_cast<std::size_t>(std::max(len, 0));
  switch (device->format_) {
    case AUDIO_S8: device->data_.on_data(std::span<const std::int8_t>(reinterpret_cast<const std::int8_t*>(buffer), bytes)); break;
    case AUDIO_U8: device->data_.on_data(std::span<const std::uint8_t>(buffer, bytes)); break;
    case AUDIO_S16SYS:
      device->data_.on_data(std::span<const std::int16_t>(reinterpret_cast<const std::int16_t*>(buffer), bytes / 2));
      break;
    case AUDIO_U16SYS:
      device->data_.on_data(std::span<const std::uint16_t>(reinterpret_cast<const std::uint16_t*>(buffer), bytes / 2));
      break;
    case AUDIO_S32SYS:
      device->data_.on_data(std::span<const std::int32_t>(reinterpret_cast<const std::int32_t*>(buffer), bytes / 4));
      break;
    // Only `AUDIO_F32SYS` gets here, as `open_input` refuses formats outside `supported`.
    default: device->data_.on_data(std::span<const float>(reinterpret_cast<const float*>(buffer), bytes / 4)); break;
  }
}

void MicDeviceClose::operator()(MicDevice* device) const { delete device; }

void capture_removed(std::uint32_t which) {
  // Held across `lost`, so the destructor cannot get past its erase while the pointer is in use.
  // An id with no entry is ignored.
  std::lock_guard lock(registry_mutex);
  const auto found = registry().find(which);
  if (found != registry().end()) found->second->lost();
}

std::expected<MicStream, std::string> open_input(const std::optional<std::string>& device, BlockQueue& queue,
                                                 Parker& wake, std::shared_ptr<CaptureControl> control) {
  audio::native::set_capture_removed(&capture_removed);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return std::unexpected(std::string(SDL_GetError()));
  // Every return below hands the subsystem back, except the one whose device keeps it.
  struct Subsystem {
    bool keep = false;
    ~Subsystem() {
      if (!keep) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
  } subsystem;
  std::optional<std::string> name;  // none: SDL's unnamed default
  int index = -1;
  // An id naming a present input is used; one naming only an output is an error. Anything else,
  // such as "sdl:Gone", leaves `name` empty and falls through to the default.
  if (device) {
    if (const std::optional<std::string_view> endpoint = endpoint_of(*device)) {
      index = find_device(*endpoint, 1);
      if (index >= 0) {
        name = std::string(*endpoint);
      } else if (find_device(*endpoint, 0) >= 0) {
        return std::unexpected(std::string("Device does not support input"));
      }
    }
  }
  SDL_AudioSpec spec{};
  bool have_spec = false;
  if (name) {
    have_spec = SDL_GetAudioDeviceSpec(index, 1, &spec) == 0;
  } else {
    // Only 0 means no microphone. SDL returns -1 when it cannot list devices, and the default may
    // still open then.
    if (SDL_GetNumAudioDevices(1) == 0) return std::unexpected(std::string("no microphone"));
    char* default_name = nullptr;
    have_spec = SDL_GetDefaultAudioInfo(&default_name, &spec, 1) == 0;
    SDL_free(default_name);
  }
  if (!have_spec || spec.freq <= 0 || spec.channels == 0) {
    spec = SDL_AudioSpec{};
    spec.freq = static_cast<int>(kFallbackMicRate);
    spec.channels = kFallbackMicChannels;
    spec.format = AUDIO_S16SYS;
  }
  if (!supported(spec.format)) {
    return std::unexpected(fmt::format("sample format {} not supported", sdl_format_name(spec.format)));
  }
  const auto rate = static_cast<std::uint32_t>(spec.freq);
  const std::size_t channels = std::max<std::size_t>(spec.channels, 1);
  auto mic = std::unique_ptr<MicDevice, MicDeviceClose>(
      new MicDevice(MicCallback(&queue, &wake, channels), std::move(control), &wake, spec.format));
  SDL_AudioSpec want{};
  want.freq = spec.freq;
  want.format = spec.format;
  want.channels = static_cast<Uint8>(channels);
  // 48000 Hz gives 480 sample frames and 44100 Hz gives 441. The clamp keeps a rate below 100 from
  // giving 0 and a huge one from overflowing the 16-bit field.
  want.samples = static_cast<Uint16>(std::clamp<std::uint32_t>(rate / 100, 1, 65535));  // 10 ms
  want.callback = &MicDevice::fill;
  // SDL keeps this raw pointer. Moving the `unique_ptr` out to the caller leaves the object at the
  // same address, so it stays valid until the close.
  want.userdata = mic.get();
  SDL_AudioSpec got{};
  // The final 0 allows no changes, so SDL converts to `want` if the hardware differs. `fill` and
  // the returned rate depend on that.
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(name ? name->c_str() : nullptr, 1, &want, &got, 0);
  if (id == 0) {
    want.samples = 0;  // the library's own buffer size
    id = SDL_OpenAudioDevice(name ? name->c_str() : nullptr, 1, &want, &got, 0);
  }
  // The text is copied into the result before `subsystem` goes out of scope and calls SDL again.
  if (id == 0) return std::unexpected(std::string(SDL_GetError()));
  mic->attach(id);
  // Goes together with `attach`: the subsystem reference now belongs to the device, and without
  // this line it would be released twice.
  subsystem.keep = true;
  // SDL opens devices paused, so the callback first runs from here on, with the device already
  // registered.
  SDL_PauseAudioDevice(id, 0);
  return MicStream{std::move(mic), rate};
}

void run_capture(std::optional<std::string> device, std::shared_ptr<CaptureControl> control,
                 Sender<VoiceFrame> frames, std::shared_ptr<Parker> wake) {
  // Declared before `mic` so that it is destroyed after it: the stream's callback holds a raw
  // pointer to the queue.
  auto queue = std::make_unique<BlockQueue>();
  std::expected<MicStream, std::string> mic = open_input(device, *queue, *wake, control);
  if (!mic) {
    ov_base::log(ov_base::LogLevel::Warn, kTarget, "microphone: {}", mic.error());
    control->status.store(static_cast<std::uint8_t>(CaptureStatus::Failed));
    return;
  }
  audio::EchoReference& echo = audio::EchoReference::get_or_create();
  // False when the reader is already taken. The capture then runs without an echo reference and
  // must neither drain it nor give it back.
  const bool reader = echo.take_reader();
  if (reader) {
    while (echo.try_recv()) {
      // left over from before this capture
    }
  }
  echo.active.store(reader, std::memory_order_relaxed);
  // Running once the echo reference is taken, so whoever sees the status sees the reference too.
  control->status.store(static_cast<std::uint8_t>(CaptureStatus::Running));

  VoiceProcessor processor;
  VoiceEncoder encoder;
  Resampler mic_resampler(mic->rate);
  Resampler echo_resampler(kVoiceRate);
  std::vector<float> mic_buffer;
  EchoBuffer echo_buffer;
  std::vector<float> frame;
  frame.reserve(kFrame);
  mic_buffer.reserve(4096);
  std::array<float, kBlock> render{};
  std::array<float, kBlock> processed{};
  FrameGate gate;
  const FrameGate::Encode encode = [&](std::uint16_t seq, std::span<const float> samples) {
    const std::optional<std::span<const std::uint8_t>> packet = encoder.encode(samples);
    if (!packet || packet->empty()) return;  // the frame is lost; the receiver sees a gap
    // The packet is a view into the encoder's own buffer, which the next encode overwrites, so the
    // bytes are copied.
    frames.send(VoiceFrame{std::vector<std::uint8_t>(packet->begin(), packet->end()), seq});
  };

  // The stop flag is looked at before each sleep, so a stop set before the loop ends it at once.
  while (control->stop.load() == 0) {
    wake->park(std::chrono::milliseconds(100));
    // Reading and clearing in one step makes one loss cause one reopen, and a loss reported by the
    // new stream is kept for the next pass.
    if (control->device_lost.exchange(0) == 1) {
      // Closed before the reopen, so two streams never feed the queue at once.
      mic->stream.reset();
      std::expected<MicStream, std::string> again = open_input(device, *queue, *wake, control);
      if (!again) again = open_input(std::nullopt, *queue, *wake, control);
      if (!again) {
        ov_base::log(ov_base::LogLevel::Warn, kTarget, "microphone: {}", again.error());
        control->status.store(static_cast<std::uint8_t>(CaptureStatus::Failed));
        // Leaves by the loop's end rather than returning, so the echo reader is still given back
        // below.
        break;
      }
      mic = std::move(again);
      // The new device may deliver at another rate. Samples already in `mic_buffer` are at the
      // voice rate and stay usable.
      mic_resampler = Resampler(mic->rate);
    }
    audio::SampleBlock block;
    while (queue->take(block)) {
      mic_resampler.process(std::span<const float>(block.samples.data(), std::min<std::size_t>(block.len, 256)), mic_buffer);
    }
    if (reader) {
      const std::uint32_t rate = echo.sample_rate.load(std::memory_order_relaxed);
      const double step = static_cast<double>(std::max<std::uint32_t>(rate, 1)) / kVoiceRate;
      // Rebuilt only when the output's rate changes, since a rebuild on every pass would drop what
      // the resampler carries between blocks. At 44100 Hz the step is 44100 / 48000 = 0.91875.
      if (std::fabs(step - echo_resampler.step()) >= 1e-12) echo_resampler = Resampler(rate);
      while (const std::optional<audio::SampleBlock> e = echo.try_recv()) {
        echo_resampler.process(std::span<const float>(e->samples.data(), std::min<std::size_t>(e->len, 256)),
                               echo_buffer.input());
      }
    }
    std::size_t done = 0;
    // With 480-sample blocks, 1100 buffered samples give two blocks, and the remaining 140 wait
    // for the next pass.
    while (mic_buffer.size() - done >= kBlock) {
      // The render block goes in before the capture block it may echo in. With no full echo block
      // ready, the microphone is processed all the same.
      if (echo_buffer.take_block(render)) processor.analyze_render(render);
      processor.process_capture(std::span<const float>(mic_buffer.data() + done, kBlock), processed);
      frame.insert(frame.end(), processed.begin(), processed.end());
      // Tested for equality, so `kFrame` must stay a multiple of `kBlock`. A half-filled frame is
      // kept over to the next pass.
      if (frame.size() == kFrame) {
        gate.decide(frame, *control, encode);
        frame.clear();
      }
      done += kBlock;
    }
    mic_buffer.erase(mic_buffer.begin(), mic_buffer.begin() + static_cast<std::ptrdiff_t>(done));
    echo_buffer.cap();
  }

  // Cleared before the reader is returned; the other way round, this store could undo the `active`
  // of a capture that had just taken the reader.
  echo.active.store(false, std::memory_order_relaxed);
  if (reader) echo.return_reader();
  control->transmitting.store(0);
  if (mic) mic->stream.reset();
}

std::vector<float> decode_block(VoiceDecoder& decoder, const std::optional<std::vector<std::uint8_t>>& packet,
                                const std::optional<std::vector<std::uint8_t>>& next) {
  std::vector<float> samples(kFrame, 0.0f);
  bool ok = false;
  if (packet) {
    ok = decoder.decode(*packet, samples);
  } else if (next) {
    ok = decoder.decode_fec(*next, samples);
  } else {
    ok = decoder.conceal(samples);
  }
  if (!ok) {
    // A failed call may have written part of the block, so it is cleared before concealment. An
    // empty packet also ends up here, because `decode` refuses it, and `next` is not tried then.
    std::fill(samples.begin(), samples.end(), 0.0f);
    if (!decoder.conceal(samples)) std::fill(samples.begin(), samples.end(), 0.0f);
  }
  return samples;
}

void run_playback(Receiver<VoiceOutRequest> requests, Sender<DecodedVoice> answers) {
  std::array<std::unique_ptr<VoiceDecoder>, kVoiceSlots> decoders;
  while (std::optional<VoiceOutRequest> request = requests.recv()) {
    const std::size_t slot = request->slot;
    if (slot >= kVoiceSlots) continue;  // the handle never sends one
    if (request->kind == VoiceOutRequest::Kind::Reset) {
      // The next decode request builds a new decoder, so no codec state passes from one use of the
      // slot to the next. A reset gets no answer.
      decoders[slot].reset();
      continue;
    }
    if (!decoders[slot]) decoders[slot] = std::make_unique<VoiceDecoder>();
    std::vector<float> samples = decode_block(*decoders[slot], request->packet, request->next);
    // Frees the packet bytes before the send; `slot` was copied out earlier for this reason.
    request.reset();
    if (!answers.send(DecodedVoice{slot, std::move(samples)})) break;
  }
}

}  // namespace native
}  // namespace ov_platform::voice
