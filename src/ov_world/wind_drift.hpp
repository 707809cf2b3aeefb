// This file defines the wind's drift: how far the air has moved since time 0 under a wind whose speed and
// direction wander slowly, the same for every player with the same seed. The sky moves clouds and haze by
// it, at any time, backwards as well as forwards, without jumps.
//
// The wind is sampled every 20 s into knots that the caller keeps between calls (`WindDrift`); between two
// knots the velocity changes linearly, so the drift is its exact integral. The list grows to the largest
// time asked and is rebuilt when the seed changes.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace ov_world::wind {

// One wind sample. Knot n stands for time 20 n seconds.
struct WindKnot {
  std::array<double, 2> drift{};     // x, z metres drifted from time 0 to the knot
  std::array<double, 2> velocity{};  // x, z metres per second at the knot
};

// The caller's knot cache; empty until the first call.
struct WindDrift {
  std::vector<WindKnot> knots;
  std::uint32_t seed = 0;  // the seed the knots were made for
};

// The drift (x, z metres) of the air at time t seconds for a seed, growing or rebuilding the cache as
// needed. The drift before time 0 is the negation of the drift after it. A NaN time, and a time
// beyond about 2.6 years either way (infinity among them), give NaN; such a time grows no knots.
std::array<double, 2> drift_at(WindDrift& cache, std::uint32_t seed, double t);

// The drift at a time and 10 s either side of it (from which the sky takes the drift's heading).
struct DriftAround {
  std::array<double, 2> at, ahead, behind;  // at t, t + 10 and t − 10 seconds
};

// The drifts at t, t + 10 and t − 10 seconds, as three calls of `drift_at` in that order give them.
DriftAround drift_around(WindDrift& cache, std::uint32_t seed, double t);

}  // namespace ov_world::wind
