// This file defines the activity and layer rows that the catalogue tests type from the activity and layer
// tables (every field: choices in order with weight, repetitions, speeds, repeatable and twin; intro, outro,
// blend, once; a layer's act name, layer index, fade times and activity index), and the checks of a run of
// activities or layer requests in a set against them.
#pragma once

#include "ov_anim/clip_set.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace ov_anim::testing {

// One choice: its clip and its twin by name (empty twin: none).
struct ChoiceWant {
  std::string_view clip;
  float weight;
  std::uint32_t min_reps, max_reps;
  float speed_min, speed_max;
  bool repeatable;
  std::string_view twin;
};

struct ActivityWant {
  std::string_view name;
  std::vector<ChoiceWant> choices;
  std::string_view intro;  // empty: none
  std::string_view outro;
  float blend;
  bool once;
};

struct LayerWant {
  std::string_view name;
  std::size_t layer;
  float fade_in, fade_out;
  std::size_t activity;  // index in the set
};

// Checks activities `first`, `first` + 1, … of `set` against `rows`, field by field; each named clip must be the
// first clip of that name in the set.
void expect_activities(const clip::ClipSet& set, std::size_t first, std::span<const ActivityWant> rows);
// Checks layer requests `first`, `first` + 1, … of `set` against `rows`.
void expect_layers(const clip::ClipSet& set, std::size_t first, std::span<const LayerWant> rows);

}  // namespace ov_anim::testing
