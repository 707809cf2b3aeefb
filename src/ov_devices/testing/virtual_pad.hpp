// A gamepad that exists only in SDL (SDL_JoystickAttachVirtualEx), for tests of the gamepad step and
// rumble. Made with force feedback, it records every rumble SDL hands it as (strong, weak); made without,
// SDL reports it lacks rumble.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

struct _SDL_Joystick;

namespace ov_platform::testing {

class VirtualPad {
 public:
  // Attaches a pad named `name`; SDL reports it to the game as a newly connected controller.
  explicit VirtualPad(std::string name, bool rumble = true);
  ~VirtualPad();  // unplugs it if still plugged
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;

  std::int32_t instance_id() const { return instance_; }
  // Sets an SDL_GameControllerButton or an SDL_GameControllerAxis; the game sees it after the next update.
  void set_button(int button, bool down);
  void set_axis(int axis, std::int16_t value);
  void unplug();
  // The (strong, weak) pairs SDL sent, oldest first.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> rumbles() const;

 private:
  static int on_rumble(void* self, std::uint16_t strong, std::uint16_t weak);

  std::string name_;
  std::int32_t instance_ = -1;
  _SDL_Joystick* joystick_ = nullptr;
  mutable std::mutex mutex_;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> rumbles_;  // guarded by mutex_
};

}  // namespace ov_platform::testing
