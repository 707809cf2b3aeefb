/*
 * Checks the seeded choices, the rise curve, the slope measurement and the finished instances of
 * one grave. `TiltedGround` supplies a plane whose slopes are known exactly, so the expected
 * angles follow from its two rates. The instance checks load the models one after the other to
 * show that both are needed, then read lengths and directions back from the basis columns.
 */
#include "ov_app/present/props/graves_look.hpp"

#include "ov_app/testing/stub_models.hpp"
#include "ov_sim/plain_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace ov_app::graves {
namespace {

// Ground rising `ahead` metres a metre towards +z and `across` towards +x, from height 3.
class TiltedGround : public ov_sim::PlainWorld {
 public:
  TiltedGround(double ahead, double across) : ahead_(ahead), across_(across) {}
  // With 0.5 ahead and 0 across, the point (4, 6) stands at 3 + 0.5 × 6 = 6, the height expected
  // of the built grave below.
  double height_at(double x, double z) const override { return 3.0 + ahead_ * z + across_ * x; }

 private:
  double ahead_;
  double across_;
};

ov_sim::ground::Ground tilted(double ahead, double across) {
  // The `Ground` takes ownership of the plane, so a test can keep the returned value by itself.
  return ov_sim::ground::Ground{std::make_unique<TiltedGround>(ahead, across)};
}

TEST(GraveLook, VariantsFollowTheKindAndTheSeed) {
  const struct {
    std::uint8_t kind;
    std::uint32_t seed;
    std::uint16_t marker;
    std::uint16_t mound;
  } cases[] = {
      {0, 7, 1, 0}, {0, 5, 2, 0}, {1, 4, 4, 0}, {1, 3, 3, 0}, {2, 0, 5, 0}, {2, 4, 6, 0}, {0, 0x60, 0, 3}, {1, 0x24, 4, 1},
  };
  // The mound is checked for each kind as well, although its variant depends on the seed alone.
  for (const auto& c : cases) {
    EXPECT_EQ(marker_variant(c.kind, c.seed), c.marker) << int{c.kind} << " " << c.seed;
    EXPECT_EQ(mound_variant(c.seed), c.mound) << c.seed;
  }
}

TEST(GraveLook, TheMoundRisesFromAnEighthAndTheDrawsSpanMinusOneToOne) {
  EXPECT_FLOAT_EQ(mound_rise(0.0), 0.12f);
  EXPECT_FLOAT_EQ(mound_rise(0.5), 0.56f);
  EXPECT_FLOAT_EQ(mound_rise(1.0), 1.0f);
  // Progress outside 0 to 1 must give the value at the nearer end.
  EXPECT_FLOAT_EQ(mound_rise(7.0), 1.0f);
  EXPECT_FLOAT_EQ(mound_rise(-1.0), 0.12f);
  // seed 0 with the width constant: a = 0x9e3779b9 × 0x85ebca6b, m = rotl(a, 13) × 0xc2b2ae35.
  const std::uint32_t a = 0x9e3779b9u * 0x85ebca6bu;
  // The rotation is spelled out with shifts, so the expected value does not lean on the
  // `std::rotl` used by `grave_draw`. 8388608 is 2^23.
  const std::uint32_t m = ((a << 13) | (a >> 19)) * 0xc2b2ae35u;
  EXPECT_FLOAT_EQ(grave_draw(0, 0x9e3779b9u), static_cast<float>((m >> 8) / 8388608.0 - 1.0));
  // The multiplier spreads 500 loop values over a wider range of seeds; the upper bound is strict,
  // as 1 must never be drawn.
  for (std::uint32_t seed = 0; seed < 500; ++seed) {
    const float r = grave_draw(seed * 7919u, 0x3c6ef372u);
    EXPECT_GE(r, -1.0f);
    EXPECT_LT(r, 1.0f);
  }
}

TEST(GraveLook, TheMoundFollowsTheSlopeAndTheMarkerStandsUpright) {
  const struct {
    double ahead, across, heading, pitch, roll;
  } cases[] = {
      {0.0, 0.0, 0.3, 0.0, 0.0},
      {0.5, 0.0, 0.0, std::atan(0.5), 0.0},            // 1 m over the 2 m ahead
      {0.0, 0.5, 0.0, 0.0, std::atan(0.5)},            // +x side higher
      {0.0, 0.5, 1.5707963267948966, std::atan(0.5), 0.0},  // facing +x, the rise is ahead
  };
  // In the last case the grave faces +x, so the slope across the world axes becomes its pitch and
  // the roll is zero.
  for (const auto& c : cases) {
    const ov_sim::ground::Ground ground = tilted(c.ahead, c.across);
    const GraveSlope s = grave_slope(ground, 4.0, 6.0, c.heading);
    EXPECT_NEAR(s.pitch, c.pitch, 1e-9);
    EXPECT_NEAR(s.roll, c.roll, 1e-9);
  }

  models::ModelRegistry registry = models::new_registry(std::nullopt);
  ov_sim::view::GraveView g;
  g.x = 4.0;
  g.z = 6.0;
  g.seed = 7;
  g.grave_rise = 0.0;
  const ov_sim::ground::Ground slope = tilted(0.5, 0.0);
  EXPECT_FALSE(sync_graves(g, registry, slope).has_value()) << "no models yet";
  // `marker_variant` can return seven values and `mound_variant` four, which are the counts given
  // to the two stub models.
  testing::load_now(registry, kMarkerModel, testing::contents_of(7));
  EXPECT_FALSE(sync_graves(g, registry, slope).has_value()) << "the mound is missing";
  testing::load_now(registry, kMoundModel, testing::contents_of(4));
  const std::optional<GraveBuild> b = sync_graves(g, registry, slope);
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(b->pos, (std::array<double, 3>{4.0, 6.0, 6.0}));
  // Seed 7 gives 7 mod 3 = 1 for the marker, and its bits 5 and 6 are clear, so the mound is part
  // 0.
  EXPECT_EQ(b->marker.part, 1);
  EXPECT_EQ(b->mound.part, 0);
  EXPECT_EQ(b->marker.id, 7u);
  EXPECT_EQ(b->marker.offset, (std::array<float, 4>{0.0f, -0.02f, 0.0f, 0.0f}));
  EXPECT_EQ(b->mound.offset, (std::array<float, 4>{0.0f, -0.03f, 0.0f, 0.0f}));
  // The mound's forward axis climbs with the ground; its up axis is 0.12 long at progress 0.
  const auto& forward = b->mound.columns[2];
  // Turning keeps lengths, and the forward column is not scaled, so the angle between its y and z
  // parts is the pitch itself.
  EXPECT_NEAR(std::atan2(forward[1], forward[2]), std::atan(0.5), 1e-6);
  const auto& up = b->mound.columns[1];
  // The length of a turned unit axis is its scale factor, here the mound's height factor.
  EXPECT_NEAR(std::sqrt(up[0] * up[0] + up[1] * up[1] + up[2] * up[2]), 0.12, 1e-6);
  const float width = 1.0f + 0.04f * grave_draw(7, 0x9e3779b9u);
  const auto& side = b->mound.columns[0];
  EXPECT_NEAR(std::sqrt(side[0] * side[0] + side[1] * side[1] + side[2] * side[2]), width, 1e-6);
  // The marker ignores the slope: only its own small tilts, at most 0.05 rad.
  EXPECT_GT(b->marker.columns[1][1], std::cos(0.065f));
}

TEST(GraveLook, InitGravesPlugsThePresenterIn) {
  ov_ecs::World world;
  init_graves(world);
  EXPECT_TRUE(static_cast<bool>(world.resource<GraveViews>().build));
}

}  // namespace
}  // namespace ov_app::graves
