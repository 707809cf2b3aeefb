// This file defines the C++ twin of the wake simulation's six kernels, in single precision as the GPU
// computes them, for the picture tests: the same cells, state and force arrays, stepped in the same order.
#pragma once

#include "ov_render/passes/water/wakes.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace ov_render::testing {

struct WakeTwin {
  std::uint32_t n = 0;
  std::uint32_t ground_side = 0;
  std::vector<float> cells;
  std::vector<std::array<float, 4>> state;  // the current state
  std::vector<std::array<float, 4>> force;  // a then b, two rows a cell
  std::vector<std::array<float, 4>> surface, shore;

  explicit WakeTwin(float size);
  // The cells of a ground of `ground_side`² pairs, then the state moved by `shift` (n, n starts at rest).
  void set_ground(std::span<const wakes::GroundPair> ground, std::array<std::int32_t, 2> shift);
  // One frame as the "wakes" pass records it: forces, `steps` steps, the outputs.
  void frame(const wakes::Params& params, std::span<const wakes::Splat> splats, std::uint32_t steps);
};

}  // namespace ov_render::testing
