// This file defines the orders the soundscape ranks its candidates by: which sound places, waterfalls and
// braziers are heard when only a few of each may play. Every order is stable (equal values keep their input
// order) and compares its values by the IEEE 754 total order of their width: -NaN < -inf < negatives < -0 <
// +0 < positives < +inf < +NaN.
#pragma once

#include "ov_audio/scape/scene.hpp"

#include <cstdint>
#include <span>

namespace ov_audio::scape::order {

// A candidate's ranking value and its index in the list it was taken from.
template <typename Value>
struct Score {
  Value value{};
  std::uint64_t index = 0;
};

// The integers the total order compares: the bits as a signed integer, all but the sign flipped when the sign
// is set.
std::int64_t total_key(double value);
std::int32_t total_key(float value);

// How loud a place is for a listener at ground position (lx, lz): 0 at or beyond its reach (80 m for kind 4,
// water, 60 m for the others), else (1 - d / reach) * gain * factor2 * factor3, d the horizontal distance.
double audibility(const SoundPlace& place, double lx, double lz);

// The place order: places by their audibility for (lx, lz), highest first.
void sort_places(std::span<SoundPlace> places, double lx, double lz);
// The place score order (highest first), the falls order (loudest first) and the brazier order (nearest
// first).
void sort_place_scores(std::span<Score<double>> scores);
void sort_falls(std::span<Score<float>> scores);
void sort_braziers(std::span<Score<float>> scores);

}  // namespace ov_audio::scape::order
