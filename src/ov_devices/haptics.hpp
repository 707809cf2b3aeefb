// This file defines rumble on the active gamepad: the request `Rumble`, the motor strengths and length it
// turns into (`rumble_params`), and `RumbleEffect`, the held effect whose drop stops the motors. A new
// request always replaces the effect playing; two never add up. `Input::rumble` plays requests.
#pragma once

#include <cstdint>

namespace ov_platform::haptics {

// One rumble request of the play flow.
struct Rumble {
  float duration = 0;  // seconds
  float strong = 0;    // strong motor, 0..1
  float weak = 0;      // weak motor, 0..1
};

// What is sent to the pad: two 16-bit motor strengths for `ticks` ticks of 50 ms (1 to 100).
struct RumbleParams {
  std::uint16_t strong;
  std::uint16_t weak;
  std::uint32_t ticks;

  friend bool operator==(const RumbleParams&, const RumbleParams&) = default;
};

// The strengths and length of a request: milliseconds rounded half away from zero and kept in 1..5000
// (NaN gives 1), strengths kept in 0..1 and scaled to 0..65535 (NaN gives 0), ticks = ceil(ms / 50).
RumbleParams rumble_params(const Rumble& rumble);

// The milliseconds a pad is asked to rumble for `ticks` ticks.
constexpr std::uint32_t tick_ms(std::uint32_t ticks) { return ticks * 50; }

// A rumble playing on one pad (by joystick instance id). Dropping it sends that pad a zero rumble, which
// ends the effect if it still plays; a pad that is gone by then is left alone.
class RumbleEffect {
 public:
  explicit RumbleEffect(std::int32_t pad) : pad_(pad) {}
  ~RumbleEffect();
  RumbleEffect(const RumbleEffect&) = delete;
  RumbleEffect& operator=(const RumbleEffect&) = delete;
  std::int32_t pad() const { return pad_; }

 private:
  std::int32_t pad_;
};

}  // namespace ov_platform::haptics
