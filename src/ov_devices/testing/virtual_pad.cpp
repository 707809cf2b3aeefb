/*
 * Attaches a virtual game controller to SDL, feeds it button and axis values through a joystick
 * handle of its own and records the rumble calls SDL makes. SDL's joystick part must be running
 * before a pad is constructed.
 */
#include "ov_devices/testing/virtual_pad.hpp"

#include <SDL.h>

#include <stdexcept>

namespace ov_platform::testing {

VirtualPad::VirtualPad(std::string name, bool rumble) : name_(std::move(name)) {
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = name_.c_str();
  // SDL hands this pointer back to on_rumble() as self, so the object must stay at its address
  // while attached.
  desc.userdata = this;
  if (rumble) desc.Rumble = on_rumble;
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  if (index < 0) throw std::runtime_error(std::string("SDL_JoystickAttachVirtualEx: ") + SDL_GetError());
  // Device indices shift as joysticks come and go, but the instance id stays, so the id is kept
  // and unplug() looks up the current index from it.
  instance_ = SDL_JoystickGetDeviceInstanceID(index);
  // The values of a virtual pad are set through a joystick handle of its own.
  joystick_ = SDL_JoystickOpen(index);
  if (joystick_ == nullptr) throw std::runtime_error(std::string("SDL_JoystickOpen: ") + SDL_GetError());
}

VirtualPad::~VirtualPad() { unplug(); }

void VirtualPad::set_button(int button, bool down) { SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0); }

void VirtualPad::set_axis(int axis, std::int16_t value) { SDL_JoystickSetVirtualAxis(joystick_, axis, value); }

void VirtualPad::unplug() {
  // A null handle marks the pad as unplugged, so the destructor does nothing after an explicit
  // unplug().
  if (joystick_ == nullptr) return;
  SDL_JoystickClose(joystick_);
  joystick_ = nullptr;
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (SDL_JoystickGetDeviceInstanceID(i) == instance_) {
      SDL_JoystickDetachVirtual(i);
      return;
    }
  }
}

std::vector<std::pair<std::uint16_t, std::uint16_t>> VirtualPad::rumbles() const {
  std::lock_guard lock(mutex_);
  return rumbles_;
}

int VirtualPad::on_rumble(void* self, std::uint16_t strong, std::uint16_t weak) {
  auto* pad = static_cast<VirtualPad*>(self);
  std::lock_guard lock(pad->mutex_);
  pad->rumbles_.emplace_back(strong, weak);
  // Zero tells SDL that the rumble succeeded.
  return 0;
}

}  // namespace ov_platform::testing
