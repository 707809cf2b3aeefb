#include "ov_anim/feet.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace ov_anim::feet {
namespace {

constexpr float kDt = 1.0f / 60.0f;

// A ground given by a function of x and z.
struct Ground final : GroundQuery {
  std::function<float(float, float)> h;
  explicit Ground(std::function<float(float, float)> f) : h(std::move(f)) {}
  float height_at(float x, float z) const override { return h(x, z); }
};
const Ground kFlat([](float, float) { return 0.0f; });

// Walks the body forward (−z) at `speed` for `seconds`, starting at z `from`; returns the end z.
float walk(Feet& f, float speed, float seconds, float from, float y, const GroundQuery* ground) {
  float z = from;
  for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) {
    z -= speed * kDt;
    place_feet(f, kDt, 0, y, z, 0, ground, ground != nullptr);
  }
  return z;
}

TEST(Feet, TheGaitStartsAboveItsThresholdAndStopsBelowTheOther) {
  Feet f;
  place_feet(f, kDt, 0, 0, 0, 0, &kFlat, true);
  float z = walk(f, 0.3f, 3.0f, 0, 0, &kFlat);
  EXPECT_EQ(f.moving, 0);
  z = walk(f, 1.0f, 1.0f, z, 0, &kFlat);
  EXPECT_EQ(f.moving, 1);
  z = walk(f, 0.2f, 2.0f, z, 0, &kFlat);
  EXPECT_EQ(f.moving, 1);
  walk(f, 0.1f, 2.0f, z, 0, &kFlat);
  EXPECT_EQ(f.moving, 0);
}

TEST(Feet, AJumpOfTheBodyReplantsBothFeet) {
  Feet f;
  place_feet(f, kDt, 0, 0, 0, 0, &kFlat, true);
  const float z = walk(f, 1.4f, 1.0f, 0, 0, &kFlat);
  place_feet(f, kDt, 5.0f, 0, z, 0, &kFlat, true);
  const float g = f.half_width * 1.05f * f.width_scale;
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(f.feet[i].planted, 1);
    EXPECT_FLOAT_EQ(f.feet[i].position.x, 5.0f + (i == 0 ? -g : g));
    EXPECT_FLOAT_EQ(f.feet[i].position.z, z);
  }
  EXPECT_EQ(f.moving, 0);
}

// Plants the feet at the origin, then moves the body to z `to` without it counting as motion: the feet, far
// from home, take standing steps. Returns foot 0's height and progress at every update until it lands.
std::vector<std::pair<float, float>> shuffle(Feet& f, float to, const GroundQuery& ground, bool probe) {
  place_feet(f, kDt, 0, 0, 0, 0, &ground, probe);
  for (int i = 0; i < 10; ++i) place_feet(f, kDt, 0, 0, 0, 0, &ground, probe);
  f.reset = 1;
  std::vector<std::pair<float, float>> track;
  for (int i = 0; i < 120; ++i) {
    place_feet(f, kDt, 0, 0, to, 0, &ground, probe);
    track.emplace_back(f.feet[0].position.y, f.feet[0].progress);
    if (f.feet[0].landed != 0) break;
  }
  return track;
}

TEST(Feet, ASpotOnAnEdgeMovesForwardToFlatGround) {
  // Home of the left foot (the lead) lies at z −0.28; the ground steps up 0.3 m behind z −0.23, under its heel.
  const Ground edge([](float, float z) { return z > -0.23f ? 0.3f : 0.0f; });
  Feet f;
  const auto track = shuffle(f, -0.25f, edge, true);
  ASSERT_EQ(f.feet[0].landed, 1);
  EXPECT_NEAR(f.feet[0].position.z, -0.28f - 0.07f, 1e-3);  // the target eases in from the start
  EXPECT_FLOAT_EQ(f.feet[0].position.y, 0.0f);
  // Without probing the unshifted spot stands.
  Feet plain;
  shuffle(plain, -0.25f, edge, false);
  EXPECT_NEAR(plain.feet[0].position.z, -0.28f, 1e-3);
}

TEST(Feet, DescendingAStepTheFootHoldsItsHeightToTheFortyFirstHundredth) {
  const Ground step([](float, float z) { return z > -0.15f ? 0.3f : 0.0f; });
  Feet f;
  const auto track = shuffle(f, -0.25f, step, false);
  ASSERT_EQ(f.feet[0].landed, 1);
  bool dropped = false;
  for (const auto& [y, p] : track) {
    if (p > 0.0f && p <= 0.41f) {
      EXPECT_GE(y, 0.3f - 1e-6f) << p;
    }
    if (p > 0.5f && y < 0.3f) dropped = true;
  }
  EXPECT_TRUE(dropped);
  EXPECT_FLOAT_EQ(f.feet[0].position.y, 0.0f);
}

TEST(Feet, ALandingFootTakesTheLandingPitchOnFlatGround) {
  Feet f;
  place_feet(f, kDt, 0, 0, 0, 0, &kFlat, true);
  float z = 0;
  int landings = 0;
  for (int i = 0; i < 180; ++i) {
    z -= 1.4f * kDt;
    place_feet(f, kDt, 0, 0, z, 0, &kFlat, true);
    for (const Foot& foot : f.feet) {
      if (foot.landed == 0) continue;
      ++landings;
      const float want =
          std::max(f.forwardness, 0.0f) * (0.3f - 0.26f * f.run) * std::clamp(f.speed / 1.2f, 0.0f, 1.0f);
      EXPECT_FLOAT_EQ(foot.pitch, want);
      EXPECT_GT(foot.pitch, 0.0f);
      EXPECT_EQ(foot.normal, (Vec3{0, 1, 0}));
    }
  }
  EXPECT_GE(landings, 3);
  // 0.11 s after landing the held pitch is gone.
  for (const Foot& foot : f.feet) {
    if (foot.planted != 0 && foot.planted_time > 0.11f) {
      EXPECT_LE(foot.pitch, 0.0f);
    }
  }
}

TEST(Feet, WithoutAGroundTheFeetFollowTheBodysHeight) {
  Feet f;
  place_feet(f, kDt, 0, 2.0f, 0, 0, nullptr, false);
  float z = 0;
  for (int i = 0; i < 120; ++i) {
    z -= 1.4f * kDt;
    place_feet(f, kDt, 0, 2.0f, z, 0, nullptr, false);
    for (const Foot& foot : f.feet) {
      if (foot.planted != 0) {
        EXPECT_FLOAT_EQ(foot.position.y, 2.0f);
      } else {
        EXPECT_GE(foot.position.y, 2.0f - 1e-6f);
      }
    }
  }
  // The near-ground wrapper keeps answers within 0.6 m of its reference.
  const Ground cliff([](float x, float) { return x > 0 ? 5.0f : 1.0f; });
  const NearGround near(&cliff, 1.2f);
  EXPECT_FLOAT_EQ(near.height_at(-1, 0), 1.0f);
  EXPECT_FLOAT_EQ(near.height_at(1, 0), 1.2f);
  EXPECT_FLOAT_EQ(NearGround(nullptr, 0.7f).height_at(0, 0), 0.7f);
}

TEST(Feet, AShiftOfTheOriginMovesEveryStoredPosition) {
  Feet f;
  place_feet(f, kDt, 0, 0, 0, 0, &kFlat, true);
  walk(f, 1.4f, 0.5f, 0, 0, &kFlat);
  const Feet before = f;
  shift_origin(f, {10, 1, -3});
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_FLOAT_EQ(f.feet[i].position.x, before.feet[i].position.x + 10);
    EXPECT_FLOAT_EQ(f.feet[i].target_position.y, before.feet[i].target_position.y + 1);
    EXPECT_FLOAT_EQ(f.feet[i].ankle.z, before.feet[i].ankle.z - 3);
  }
  EXPECT_FLOAT_EQ(f.previous_position.x, before.previous_position.x + 10);
}

}  // namespace
}  // namespace ov_anim::feet
