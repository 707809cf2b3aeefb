/*
 * Sends device choices and the final stop to the audio output thread through its channel, and
 * lists the output devices through SDL.
 */
#include "ov_platform/audio.hpp"

#include <SDL.h>

#include <fmt/format.h>

namespace ov_platform::audio {

std::string to_string(const AudioOutError& error) { return fmt::format("audio output: {}", error.text); }

AudioOut::AudioOut(internal::Sender<AudioCommand> commands, std::optional<std::string> device,
                   std::shared_ptr<AudioOutShared> shared)
    : commands_(std::move(commands)), device_(std::move(device)), shared_(std::move(shared)) {}

AudioOut::~AudioOut() {
  // A moved-from handle has an empty `shared_`, so only the handle that now owns the thread sends
  // the stop.
  if (shared_) commands_.send(AudioCommand{AudioCommand::Kind::Stop, std::nullopt});
}

void AudioOut::set_device(const std::optional<std::string>& device) {
  // While the chosen device is missing, repeating the same choice goes through, which makes the
  // thread try it again.
  if (device == device_ && !shared_->device_missing.load(std::memory_order_relaxed)) return;
  device_ = device;
  commands_.send(AudioCommand{AudioCommand::Kind::SetDevice, device});
}

std::vector<std::string> output_devices() {
  std::vector<std::string> names;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return names;
  const int count = SDL_GetNumAudioDevices(0);
  for (int i = 0; i < count; ++i) {
    const char* name = SDL_GetAudioDeviceName(i, 0);
    if (name != nullptr) names.emplace_back(name);
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return names;
}

}  // namespace ov_platform::audio
