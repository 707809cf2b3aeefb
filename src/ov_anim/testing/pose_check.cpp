/*
 * Compares sampled poses and key tables with expected values through gtest, naming the place of
 * each mismatch. Expected angles become quaternions in `euler_quat`, and both sides are brought to
 * w ≥ 0 before they are compared part by part. The EXPECT checks let the loops go on, while the
 * ASSERT checks leave the function where going on would read a value that is not there.
 */
#include "ov_anim/testing/pose_check.hpp"

#include "ov_anim/pose.hpp"
#include "ov_base/math.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace ov_anim::testing {

namespace {

struct QuatD {
  double x, y, z, w;
};

// The Hamilton product, in which `b` turns first and `a` second. It does not commute, so the order
// of the arguments matters.
QuatD multiply(QuatD a, QuatD b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

void expect_quat(Quat got, const std::array<double, 3>& angles, const std::string& where) {
  const Quat want = euler_quat(angles);
  // `want` already has w ≥ 0 from `euler_quat`, so only `got` needs its sign settled.
  got = positive_w(got);
  EXPECT_NEAR(got.x, want.x, 2e-4) << where;
  EXPECT_NEAR(got.y, want.y, 2e-4) << where;
  EXPECT_NEAR(got.z, want.z, 2e-4) << where;
  EXPECT_NEAR(got.w, want.w, 2e-4) << where;
}

void expect_vec(Vec3 got, Vec3 want, const std::string& where) {
  EXPECT_NEAR(got.x, want.x, 1e-5) << where;
  EXPECT_NEAR(got.y, want.y, 1e-5) << where;
  EXPECT_NEAR(got.z, want.z, 1e-5) << where;
}

}  // namespace

Quat euler_quat(const std::array<double, 3>& a) {
  const auto axis = [](int i, double angle) {
    // A quaternion holds half the angle: π/2 about x gives about (0.7071, 0, 0, 0.7071).
    const double s = std::sin(angle / 2), c = std::cos(angle / 2);
    return QuatD{i == 0 ? s : 0, i == 1 ? s : 0, i == 2 ? s : 0, c};
  };
  const QuatD q = multiply(multiply(axis(0, a[0]), axis(1, a[1])), axis(2, a[2]));
  return positive_w(
      {static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z), static_cast<float>(q.w)});
}

// With w exactly 0 the quaternion is returned as it is.
Quat positive_w(Quat q) { return q.w < 0 ? Quat{-q.x, -q.y, -q.z, -q.w} : q; }

void expect_samples(const clip::ClipSet& set, const Rig& rig, std::span<const SampleRow> rows) {
  for (const SampleRow& row : rows) {
    const clip::Clip& clip = set.activity_set.clips[set.clip_named(row.clip)];
    // A new pose for each row, so nothing carries over from the row before.
    Pose pose = Pose::identity(rig.bones.size());
    clip.sample(row.time, pose);
    for (const Expect& e : row.bones) {
      const std::string where = std::string(row.clip) + " at " + std::to_string(row.time) + "s, " + std::string(e.bone);
      const std::optional<std::uint16_t> b = rig.find(e.bone);
      // Guards the dereferences of `b` below. A failure returns from the function, so the
      // remaining rows are not checked either.
      ASSERT_TRUE(b.has_value()) << where;
      if (e.rotation) expect_quat(pose.rotations[*b], *e.rotation, where + " rotation");
      if (e.offset) expect_vec(pose.offsets[*b], *e.offset, where + " offset");
      if (e.scale) {
        EXPECT_NEAR(pose.scales[*b], *e.scale, 1e-5) << where << " scale";
      }
    }
  }
}

void expect_keys(std::span<const clip::BoneKey> pose, std::span<const Expect> bones, std::string_view where) {
  for (const Expect& e : bones) {
    const std::string at = std::string(where) + ", " + std::string(e.bone);
    const clip::BoneKey* key = nullptr;
    for (const clip::BoneKey& k : pose) {
      // There is no break, so if a bone is keyed twice the last key is the one checked.
      if (k.bone == e.bone) key = &k;
    }
    ASSERT_NE(key, nullptr) << at << " is not keyed";
    // Compares presence both ways, so an extra part fails as well as a lacking one. It also makes
    // the dereferences of `key` below valid.
    ASSERT_EQ(key->rotation.has_value(), e.rotation.has_value()) << at << " rotation";
    ASSERT_EQ(key->offset.has_value(), e.offset.has_value()) << at << " offset";
    ASSERT_EQ(key->scale.has_value(), e.scale.has_value()) << at << " scale";
    if (e.rotation) {
      const std::array<float, 3>& r = *key->rotation;
      // The key's triple goes through the same conversion, so different angles that give the same
      // rotation agree.
      expect_quat(euler_quat({r[0], r[1], r[2]}), *e.rotation, at + " rotation");
    }
    if (e.offset) expect_vec(*key->offset, *e.offset, at + " offset");
    if (e.scale) {
      EXPECT_NEAR(*key->scale, *e.scale, 1e-5) << at << " scale";
    }
  }
}

const clip::ClipKey* key_at(const clip::ClipDef& def, float time) {
  for (const clip::ClipKey& k : def.keys) {
    if (std::fabs(k.time - time) <= 1e-6f) return &k;
  }
  // Records the failure without stopping the test, so the caller has to check for null before
  // using the result.
  ADD_FAILURE() << def.name << " has no key at " << time;
  return nullptr;
}

}  // namespace ov_anim::testing
