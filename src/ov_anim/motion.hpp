// This file defines the small helpers that procedural motion shares: `GroundQuery`, the caller's view of the
// ground under a point; `spring_step`, a critically damped spring that follows a target; and the value noise
// `hash` and `noise` that give figures and animals their own reproducible wobble. All are pure functions of
// their inputs (deterministic on every machine: the exponential goes through ov_base).
#pragma once

#include <cstdint>

namespace ov_anim {

// The ground height under a render-space point. Implementations must be safe to call from several threads at
// once (the crowd asks from its job threads) and must not change what they answer while a frame runs.
class GroundQuery {
 public:
  virtual ~GroundQuery() = default;
  // The ground height (render space) at x, z.
  virtual float height_at(float x, float z) const = 0;
};

// A value and its velocity.
struct SpringState {
  float x = 0.0f;
  float v = 0.0f;
};

// Moves `s` toward `target` at rate `omega` over `dt` seconds, critically damped: d = x − T, b = v + ω·d,
// e = exp(−ω·dt); x = T + (d + b·dt)·e, v = (v − ω·b·dt)·e.
SpringState spring_step(SpringState s, float target, float omega, float dt);

// A hash of `n` and `salt` in [0, 1).
float hash(std::int32_t n, std::uint32_t salt);
// Smooth value noise in [−1, 1]: between the hashes of floor(t) and floor(t) + 1, eased by u²(3 − 2u). A `t`
// whose floor is not finite (or outside the i32 range) reads as n = 0.
float noise(float t, std::uint32_t salt);

}  // namespace ov_anim
