// This file defines the checks that the clip catalogue tests share: expected bone values written as the key
// tables write them (Euler triples, offsets, scales), compared with a baked clip sampled at a time or with a
// definition's keys. The expected rotation is the product qx·qy·qz of the triple worked out here in f64, apart
// from the library's own conversion, and both quaternions are taken with w ≥ 0, so that an angle given in
// another turn compares equal. Rotations must agree within 2e-4 per quaternion component, offsets and scales
// within 1e-5.
#pragma once

#include "ov_anim/clip.hpp"
#include "ov_anim/clip_set.hpp"
#include "ov_anim/math.hpp"
#include "ov_anim/rig.hpp"

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ov_anim::testing {

// One bone's expected value; a part left empty is not checked.
struct Expect {
  std::string_view bone;
  std::optional<std::array<double, 3>> rotation;
  std::optional<Vec3> offset;
  std::optional<float> scale;
};

// A row of a sampled-pose table: clip, time (on a baked frame), bones.
struct SampleRow {
  std::string_view clip;
  float time;
  std::vector<Expect> bones;
};

// qx·qy·qz of an Euler triple, with w ≥ 0.
Quat euler_quat(const std::array<double, 3>& angles);
// `q` or −q, whichever has w ≥ 0.
Quat positive_w(Quat q);

// Checks each row against the clip of its name in `set`, sampled at its time.
void expect_samples(const clip::ClipSet& set, const Rig& rig, std::span<const SampleRow> rows);

// Checks the bones of a definition's pose (a base or a key): every expected bone present with exactly the parts
// given (an expectation without offset wants none, and so on), values within the tolerances.
void expect_keys(std::span<const clip::BoneKey> pose, std::span<const Expect> bones, std::string_view where);

// The keyframe of `def` at `time` (within 1e-6); none fails the test and returns nullptr.
const clip::ClipKey* key_at(const clip::ClipDef& def, float time);

}  // namespace ov_anim::testing
