// This file defines the per-clip row that the catalogue tests type from the clip tables (index in the set,
// length, looping, window off, rate, prop, mask in order, grip, events, both windows, handover time, frames),
// the check of one row against a definition and its baked clip, and short forms for expected bone values.
#pragma once

#include "ov_anim/clip.hpp"
#include "ov_anim/testing/pose_check.hpp"

#include <array>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_anim::testing {

inline constexpr float kForever = std::numeric_limits<float>::infinity();
// The default window, 0 … +infinity.
inline constexpr std::pair<float, float> kAlways{0.0f, kForever};

struct ClipRow {
  std::size_t index;  // in the set the catalogue ran on
  std::string_view name;
  float length;
  bool looping;
  bool window_off;
  float rate;
  std::string_view prop;                                 // empty: none
  std::vector<std::pair<std::string_view, float>> mask;  // empty: none
  std::optional<Vec3> grip;
  std::vector<std::pair<std::string_view, float>> events;  // cue, time
  std::pair<float, float> window{0.0f, kForever};
  std::pair<float, float> prop_window{0.0f, kForever};
  float handover = -1.0f;
  std::size_t frames;
};

// Checks `def` and `clip` (the baked definition as it lies in the set) against `row`.
void expect_row(const ClipRow& row, const clip::ClipDef& def, const clip::Clip& clip);

// Short forms of expectations: a rotation, a rotation and offset, an offset, a scale, a one-number pitch.
inline Expect R(std::string_view bone, double x, double y, double z) {
  return {bone, std::array<double, 3>{x, y, z}, {}, {}};
}
inline Expect P(std::string_view bone, double x) { return R(bone, x, 0, 0); }
inline Expect RO(std::string_view bone, std::array<double, 3> r, Vec3 o) { return {bone, r, o, {}}; }
inline Expect O(std::string_view bone, Vec3 o) { return {bone, {}, o, {}}; }
inline Expect S(std::string_view bone, float s) { return {bone, {}, {}, s}; }

}  // namespace ov_anim::testing
