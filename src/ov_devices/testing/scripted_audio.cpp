/*
 * Keeps the scripted devices and a record of each built stream under one mutex. build() appends a
 * record and returns a stream object that knows only its index; play() and that object's
 * destructor use the index to update the record and wake wait_for(). Records are not erased, so an
 * index stays valid after its stream has closed. The callbacks run outside the lock.
 */
#include "ov_devices/testing/scripted_audio.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace ov_platform::testing {

using audio::SampleFormat;
using audio::native::DeviceInfo;

// A token for one record, whose destruction marks the record as closed. It holds a plain
// reference, so the ScriptedAudio must outlive its streams.
class ScriptedStream final : public audio::native::Stream {
 public:
  ScriptedStream(ScriptedAudio& owner, std::size_t index) : owner_(owner), index_(index) {}
  ~ScriptedStream() override { owner_.closed(index_); }
  std::size_t index() const { return index_; }

 private:
  ScriptedAudio& owner_;
  std::size_t index_;
};

void ScriptedAudio::add(Device device) {
  std::lock_guard lock(mutex_);
  devices_.push_back(std::move(device));
}

void ScriptedAudio::remove(const std::string& name) {
  std::lock_guard lock(mutex_);
  std::erase_if(devices_, [&](const Device& d) { return d.name == name; });
}

void ScriptedAudio::set_default(std::optional<std::string> name) {
  std::lock_guard lock(mutex_);
  default_ = std::move(name);
}

void ScriptedAudio::refuse_fixed_buffer(bool refuse) {
  std::lock_guard lock(mutex_);
  refuse_fixed_ = refuse;
}

namespace {

// The callback gets the bytes of a zeroed buffer of T. The samples are then converted without
// scaling: an I16 value of 16384 comes back as 16384.0, not 0.5.
template <class T>
std::vector<float> run(audio::native::DataCallback& data, std::size_t samples) {
  std::vector<T> buffer(samples);
  data(std::span<std::byte>(reinterpret_cast<std::byte*>(buffer.data()), samples * sizeof(T)));
  return std::vector<float>(buffer.begin(), buffer.end());
}

}  // namespace

std::vector<float> ScriptedAudio::fill(std::size_t i, std::size_t frames) {
  // The shared pointer is copied under the lock and the callback runs after its release, because a
  // callback that calls back into this object would otherwise block on the mutex. An index that
  // was never built makes at() throw.
  std::shared_ptr<Built> stream;
  {
    std::lock_guard lock(mutex_);
    stream = built_.at(i);
  }
  // 480 frames of two channels make 960 samples; a channel count of zero is treated as one.
  const std::size_t samples = frames * std::max<std::size_t>(stream->config.channels, 1);
  switch (stream->format) {
    case SampleFormat::I8: return run<std::int8_t>(stream->data, samples);
    case SampleFormat::I16: return run<std::int16_t>(stream->data, samples);
    case SampleFormat::I32: return run<std::int32_t>(stream->data, samples);
    case SampleFormat::U8: return run<std::uint8_t>(stream->data, samples);
    case SampleFormat::U16: return run<std::uint16_t>(stream->data, samples);
    case SampleFormat::U32: return run<std::uint32_t>(stream->data, samples);
    case SampleFormat::F64: return run<double>(stream->data, samples);
    // Formats without a case above get a float buffer.
    default: return run<float>(stream->data, samples);
  }
}

void ScriptedAudio::report(std::size_t i, const audio::native::StreamError& error) {
  std::shared_ptr<Built> stream;
  {
    std::lock_guard lock(mutex_);
    stream = built_.at(i);
  }
  // Outside the lock for the same reason as in fill().
  stream->error(error);
}

std::size_t ScriptedAudio::built() const {
  std::lock_guard lock(mutex_);
  return built_.size();
}

std::size_t ScriptedAudio::live_streams() const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count_if(built_.begin(), built_.end(), [](const auto& b) { return b->open; }));
}

ScriptedAudio::Built ScriptedAudio::describe(std::size_t i) const {
  std::lock_guard lock(mutex_);
  const Built& b = *built_.at(i);
  // A snapshot: later changes to the record do not show in it.
  return Built{b.device, b.config, b.format, b.open, b.playing, nullptr, nullptr};
}

bool ScriptedAudio::wait_for(const std::function<bool()>& done) {
  // `done` takes the lock itself, so a change can land between its check and the wait: the wait is short.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    // The condition is checked once more after the deadline, so a change made since the last check
    // still counts.
    if (std::chrono::steady_clock::now() > until) return done();
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::milliseconds(5));
  }
  return true;
}

std::vector<DeviceInfo> ScriptedAudio::devices() {
  std::lock_guard lock(mutex_);
  std::vector<DeviceInfo> all;
  for (std::size_t i = 0; i < devices_.size(); ++i) {
    // The number is the device's present position, so removing a device shifts the numbers of
    // those behind it.
    all.push_back(DeviceInfo{devices_[i].name, devices_[i].output, static_cast<int>(i)});
  }
  return all;
}

std::optional<DeviceInfo> ScriptedAudio::default_output() {
  std::lock_guard lock(mutex_);
  if (!default_) return std::nullopt;
  for (std::size_t i = 0; i < devices_.size(); ++i) {
    if (devices_[i].name == *default_) return DeviceInfo{devices_[i].name, devices_[i].output, static_cast<int>(i)};
  }
  // A default that names no listed device gives the same result as having no default;
  // set_default() does not check the name.
  return std::nullopt;
}

std::expected<audio::native::DeviceSpec, std::string> ScriptedAudio::default_format(const DeviceInfo& device) {
  std::lock_guard lock(mutex_);
  for (const Device& d : devices_) {
    if (d.name == device.name) return d.spec;
  }
  return std::unexpected(std::string("The requested device is no longer available"));
}

std::expected<std::unique_ptr<audio::native::Stream>, std::string> ScriptedAudio::build(
    const DeviceInfo& device, const audio::native::StreamConfig& config, SampleFormat format,
    audio::native::DataCallback data, audio::native::ErrorCallback error) {
  std::lock_guard lock(mutex_);
  // Only a request for exactly 1024 frames is refused, and it leaves no record, so built() does
  // not count it.
  if (refuse_fixed_ && config.buffer_frames == 1024) return std::unexpected(std::string("buffer size refused"));
  built_.push_back(std::make_shared<Built>(Built{device.name, config, format, true, false, std::move(data), std::move(error)}));
  changed_.notify_all();
  // The lock is still held, so the last index is surely that of the record just added.
  return std::make_unique<ScriptedStream>(*this, built_.size() - 1);
}

std::expected<void, std::string> ScriptedAudio::play(audio::native::Stream& stream) {
  std::lock_guard lock(mutex_);
  // The cast relies on the stream having come from build().
  built_.at(static_cast<ScriptedStream&>(stream).index())->playing = true;
  changed_.notify_all();
  return {};
}

// Takes the mutex, which is not recursive, so a stream must not be destroyed by code that already
// holds it.
void ScriptedAudio::closed(std::size_t i) {
  std::lock_guard lock(mutex_);
  built_.at(i)->open = false;
  changed_.notify_all();
}

}  // namespace ov_platform::testing
