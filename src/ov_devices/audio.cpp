/*
 * Starts the output thread and steers it through a command channel, and keeps the process-wide
 * echo queue. AudioOut::start passes the thread its context and blocks until the first open is
 * reported; later calls only queue commands. The echo queue runs apart from this: output callbacks
 * offer blocks without waiting, and a microphone thread takes them out.
 */
#include "ov_devices/audio.hpp"

#include "ov_devices/audio/native.hpp"

#include <SDL.h>

#include <fmt/format.h>

namespace ov_platform::audio {

std::string to_string(const AudioOutError& error) { return fmt::format("audio output: {}", error.text); }

RenderHandle make_render_handle(RenderFn render) {
  auto slot = std::make_shared<RenderSlot>();
  slot->render = std::move(render);
  return slot;
}

std::expected<AudioOut, AudioOutError> AudioOut::start(std::optional<std::string> device, RenderFn render,
                                                       std::shared_ptr<native::Backend> backend,
                                                       ThreadStarter starter) {
  auto shared = std::make_shared<AudioOutShared>();
  auto [commands, receiver] = make_channel<AudioCommand>();
  // The message is the open's error, or none when it succeeded.
  auto [reply, outcome] = make_channel<std::optional<std::string>>();
  if (!backend) backend = native::sdl_backend();
  // The context gets its own copy of the sender, from which each stream's error handler is given
  // one. Dropping the handle's sender therefore does not close the channel; the thread needs a
  // Stop.
  native::OutputContext context{std::move(backend), make_render_handle(std::move(render)), shared, commands};
  auto started = starter("ov-audio-out", [context = std::move(context), receiver = std::move(receiver),
                                          reply = std::move(reply), device]() mutable {
    native::run_output(
        std::move(context), std::move(receiver),
        [reply = std::move(reply)](std::optional<std::string> r) mutable { reply.send(std::move(r)); }, device);
  });
  if (!started) return std::unexpected(AudioOutError{started.error().message()});
  // Two layers: the outer optional is empty when the thread ended without replying, the inner one
  // when the device opened.
  std::optional<std::optional<std::string>> first = outcome.recv();
  if (!first) return std::unexpected(AudioOutError{"the output's thread ended"});
  // After replying with an error the thread leaves by itself, so no Stop is sent.
  if (*first) return std::unexpected(AudioOutError{**first});
  return AudioOut(std::move(commands), std::move(device), std::move(shared));
}

AudioOut::AudioOut(Sender<AudioCommand> commands, std::optional<std::string> device,
                   std::shared_ptr<AudioOutShared> shared)
    : commands_(std::move(commands)), device_(std::move(device)), shared_(std::move(shared)) {}

AudioOut::~AudioOut() {
  // Moving from a handle empties shared_, so the moved-from one does not stop the thread that its
  // successor now holds.
  if (shared_) commands_.send(AudioCommand{AudioCommand::Kind::Stop, std::nullopt});
}

void AudioOut::set_device(const std::optional<std::string>& device) {
  if (device == device_ && !shared_->device_missing.load(std::memory_order_relaxed)) return;
  device_ = device;
  commands_.send(AudioCommand{AudioCommand::Kind::SetDevice, device});
}

std::vector<std::string> output_devices() {
  std::vector<std::string> names;
  // SDL counts these starts, so the matching quit below leaves audio running for others that
  // started it.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return names;
  const int count = SDL_GetNumAudioDevices(0);
  // SDL may report -1 when it cannot list devices; the loop then does not run.
  for (int i = 0; i < count; ++i) {
    const char* name = SDL_GetAudioDeviceName(i, 0);
    if (name != nullptr) names.emplace_back(name);
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return names;
}

std::string_view format_name(SampleFormat format) {
  switch (format) {
    case SampleFormat::I8: return "i8";
    case SampleFormat::I16: return "i16";
    case SampleFormat::I24: return "i24";
    case SampleFormat::I32: return "i32";
    case SampleFormat::I64: return "i64";
    case SampleFormat::U8: return "u8";
    case SampleFormat::U16: return "u16";
    case SampleFormat::U24: return "u24";
    case SampleFormat::U32: return "u32";
    case SampleFormat::U64: return "u64";
    case SampleFormat::F32: return "f32";
    case SampleFormat::F64: return "f64";
  }
  ov_base::fatal("unknown sample format {}", static_cast<int>(format));
}

namespace {

std::atomic<EchoReference*> echo_instance{nullptr};

}  // namespace

EchoReference& EchoReference::get_or_create() {
  static EchoReference* const made = [] {
    auto* reference = new EchoReference();  // lives to the end of the process
    // The release store pairs with the acquire load in echo_reference, so a callback that sees the
    // pointer also sees the finished object.
    echo_instance.store(reference, std::memory_order_release);
    return reference;
  }();
  return *made;
}

EchoReference* echo_reference() { return echo_instance.load(std::memory_order_acquire); }

bool EchoReference::try_send(const SampleBlock& block) {
  std::unique_lock lock(mutex_, std::try_to_lock);
  // A full queue drops the new block and keeps the older ones.
  if (!lock.owns_lock() || count_ == kCapacity) return false;
  // The queue is a ring: with head_ 250 and count_ 10 the block goes to slot 260 % 256 = 4.
  queue_[(head_ + count_) % kCapacity] = block;
  ++count_;
  return true;
}

std::optional<SampleBlock> EchoReference::try_recv() {
  std::lock_guard lock(mutex_);
  if (count_ == 0) return std::nullopt;
  SampleBlock block = queue_[head_];
  head_ = (head_ + 1) % kCapacity;
  --count_;
  return block;
}

bool EchoReference::take_reader() {
  std::lock_guard lock(mutex_);
  if (reader_taken_) return false;
  reader_taken_ = true;
  return true;
}

void EchoReference::return_reader() {
  std::lock_guard lock(mutex_);
  reader_taken_ = false;
}

}  // namespace ov_platform::audio
