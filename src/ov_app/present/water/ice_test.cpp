// The ice presenter over plain inputs: the generators pinned, the crystal placement, the shards in flight,
// the bodies' frost and block, the shatter bursts and ground scatters with their slots, and the frame step's
// order.
#include "ov_app/present/water/ice.hpp"
#include "ov_app/present/effects/effects.hpp"
#include "ov_app/present/models/models.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_render/testing/model_fixture.hpp"
#include "ov_world/play_state.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace ov_app::ice {
namespace {

// A full turn, which the phase test uses to start just short of the wrap.
constexpr float kTau = 2.0f * std::numbers::pi_v<float>;

// Marks all four variants as found in model 7, at parts 10 to 13, so that `part - 10` gives back
// the variant a crystal took.
CrystalParts all_parts() {
  CrystalParts parts;
  for (std::uint16_t k = 0; k < 4; ++k) parts[k] = {true, 7, static_cast<std::uint16_t>(10 + k)};
  return parts;
}

float length(const Vec3& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// A shard at (1, 2, 3) with the given velocity. Its id 40 has its three lowest bits clear, so `i ^
// 40` equals 40 + i for the five crystals of a shard, which gives the seeds 40 to 44.
ov_sim::fighting::Projectile shard(std::array<double, 3> v, double power = 1.0) {
  ov_sim::fighting::Projectile p;
  p.kind = ov_sim::fighting::ProjectileKind::IceShard;
  p.x = 1.0;
  p.y = 2.0;
  p.z = 3.0;
  p.vx = v[0];
  p.vy = v[1];
  p.vz = v[2];
  p.power = power;
  p.id = 40;
  return p;
}

// `draw` advances the state it is handed, so the three draws are successive values and their order
// matters; `unit_hash` depends on its argument alone. A change to either generator would reshape
// the crystals built from it, hence the fixed values.
TEST(Ice, GeneratorsArePinnedByTheirFirstDraws) {
  std::uint64_t x = kRngStart;
  EXPECT_FLOAT_EQ(draw(x), 0.497744083404541f);
  EXPECT_EQ(x, 0x7F6C280BEAA8E3E7u);
  EXPECT_FLOAT_EQ(draw(x), 0.8923507332801819f);
  EXPECT_FLOAT_EQ(draw(x), 0.20738661289215088f);
  EXPECT_EQ(unit_hash(0), 0.0f);
  EXPECT_FLOAT_EQ(unit_hash(1), 0.9265798330307007f);
  EXPECT_FLOAT_EQ(unit_hash(12345), 0.13939404487609863f);
}

TEST(Ice, ShortestArcsAndCrystalPlacement) {
  EXPECT_EQ(arc({0, 1, 0}, {0, 1, 0}), kIdentity);
  // Opposite directions have no single shortest arc, so the chosen one is pinned: a half turn
  // about Z. The last value is the cosine of a quarter turn as a float holds it, not quite 0, and
  // the comparison is exact.
  const Quat flip = arc({0, 1, 0}, {0, -1, 0});
  EXPECT_EQ(flip, (Quat{0.0f, 0.0f, -1.0f, -4.371139e-8f}));
  const Vec3 down = rotate(flip, {0, 1, 0});
  EXPECT_NEAR(down[1], -1.0f, 1e-6f);
  const Vec3 to = rotate(arc({0, 1, 0}, {1, 0, 0}), {0, 1, 0});
  EXPECT_NEAR(to[0], 1.0f, 1e-6f);
  EXPECT_NEAR(to[1], 0.0f, 1e-6f);

  const CrystalParts parts = all_parts();
  // Along +X, 0.5 wide and 2 long, sunk: the foot 8 % of the length back along the axis.
  const auto piece = crystal(parts, 2, {5.0, 6.0, 7.0}, arc({0, 1, 0}, {1, 0, 0}), 0.5f, 2.0f, {0, 1, 0}, true, 99, 0.4f);
  ASSERT_TRUE(piece.has_value());
  // The Y axis carries the crystal's length and the X and Z axes its width, so the scale is read
  // off the axes' lengths.
  EXPECT_NEAR(piece->axis_y[0], 2.0f, 1e-5f);
  EXPECT_NEAR(length(piece->axis_x), 0.5f, 1e-5f);
  EXPECT_NEAR(length(piece->axis_z), 0.5f, 1e-5f);
  // Sinking moves the crystal by 0.08 × 2 = 0.16 against its own axis, here −X; the offset of 1 in
  // Y that was passed in stays as it was.
  EXPECT_NEAR(piece->offset[0], -0.16f, 1e-5f);
  EXPECT_NEAR(piece->offset[1], 1.0f, 1e-5f);
  EXPECT_EQ(piece->part, 12);
  EXPECT_EQ(piece->model, 7u);
  EXPECT_EQ(piece->seed, 99u);
  EXPECT_EQ(piece->tint, (std::array<float, 4>{0.4f, 1, 1, 0}));
  EXPECT_EQ(piece->params, (std::array<float, 2>{1, 0}));
  CrystalParts none;
  // With no part found there is no crystal, so callers must check the result before using it.
  EXPECT_FALSE(crystal(none, 0, {}, kIdentity, 1, 1, {}, false, 0, 1).has_value());
}

TEST(Ice, ShardsInFlight) {
  Ice ice = new_ice();
  std::vector<WorldModelInstance> out;
  const std::vector<ov_sim::fighting::Projectile> flying = {shard({30, 0, 0})};
  build_shards(ice, flying, 1.0, out);
  EXPECT_TRUE(out.empty()) << "nothing before the model's parts are found";

  // With variant 0 alone the three circling crystals, which need variants 1 to 3, are left out,
  // and two of a shard's five remain.
  ice.parts[0] = {true, 3, 0};
  build_shards(ice, flying, 1.0, out);
  ASSERT_EQ(out.size(), 2u) << "only v0: the main and tail crystals";
  EXPECT_EQ(out[0].seed, 40u);
  EXPECT_EQ(out[1].seed, 41u);
  EXPECT_EQ(out[0].position, (std::array<double, 3>{1.0, 2.0, 3.0})) << "at alpha 1 where it was simulated";
  EXPECT_NEAR(out[0].axis_y[0], 0.55f, 1e-5f) << "the main crystal points along the flight";
  EXPECT_NEAR(out[1].axis_y[0], -0.24f, 1e-5f) << "the tail points back";
  EXPECT_NEAR(out[0].offset[0], -0.12f, 1e-6f);

  ice.parts = all_parts();
  out.clear();
  build_shards(ice, flying, 0.0, out);
  ASSERT_EQ(out.size(), 5u);
  // Alpha 0 steps back one tick of 1/30 s: 1 − 30 / 30 = 0 along X.
  EXPECT_NEAR(out[0].position[0], 0.0, 1e-12) << "at alpha 0 a tick of flight behind";
  for (std::size_t i = 2; i < 5; ++i) {
    EXPECT_EQ(out[i].part, 10 + i - 1) << "circling crystals take variants 1 to 3";
    EXPECT_EQ(out[i].seed, (i ^ 40u));
    // The circling crystals trail at 0.12, 0.25 and 0.38 behind the shard.
    const float behind = -(0.12f + 0.13f * static_cast<float>(i - 2));
    EXPECT_NEAR(out[i].offset[0], behind, 1e-5f);
    // The distance from the flight axis is checked instead of the two coordinates, so the angle
    // around it doesn't matter.
    EXPECT_NEAR(std::hypot(out[i].offset[1], out[i].offset[2]), 0.12f, 1e-5f);
  }

  // Sizes are held within 1 and 2; other kinds, and a shard without speed, draw nothing.
  out.clear();
  // The powers 0.5 and 3 are held to 1 and 2, which gives lengths of 0.55 and 0.55 × 1.4 = 0.77.
  // The vertical flights are the directions equal and opposite to the crystal's own Y axis.
  std::vector<ov_sim::fighting::Projectile> more = {shard({0, 0, 9}, 0.5), shard({0, 0, 9}, 3.0), shard({0, 0, 0}),
                                                    shard({0, 5, 0}), shard({0, -5, 0})};
  // This one has speed, so its kind alone keeps it from being drawn.
  more.push_back(shard({1, 0, 0}));
  more.back().kind = ov_sim::fighting::ProjectileKind::FireBolt;
  build_shards(ice, more, 1.0, out);
  // Four of the six are drawn with five crystals each, so their main crystals stand at 0, 5, 10
  // and 15.
  ASSERT_EQ(out.size(), 20u);
  EXPECT_NEAR(length(out[0].axis_y), 0.55f, 1e-5f);
  EXPECT_NEAR(length(out[5].axis_y), 0.55f * 1.4f, 1e-5f);
  EXPECT_NEAR(out[10].axis_y[1], 0.55f, 1e-5f) << "straight up";
  EXPECT_NEAR(out[15].axis_y[1], -0.55f, 1e-5f) << "straight down";
}

TEST(Ice, PhaseTurnsAtNineRadiansASecondAndWraps) {
  Ice ice = new_ice();
  std::vector<effects::IceRequest> none;
  step(ice, {.dt = 0.1}, none);
  EXPECT_NEAR(ice.phase, 0.9f, 1e-6f);
  // From 0.05 short of a full turn, 9 × 0.01 = 0.09 carries the phase past it to 0.04.
  ice.phase = kTau - 0.05f;
  step(ice, {.dt = 0.01}, none);
  EXPECT_NEAR(ice.phase, 0.04f, 1e-5f);
  const float kept = ice.phase;
  step(ice, {.dt = 0.0}, none);
  EXPECT_EQ(ice.phase, kept);
}

// A body that differs from others made here in its id and its two flags; the tests rely on its
// kind standing 1.8 high.
BodySighting being(std::uint32_t id, bool chilled, bool frozen) {
  return {.id = id, .position = {10.0, 0.0, 5.0}, .yaw = 0.5, .radius = 0.4, .kind = 4, .chilled = chilled,
          .frozen = frozen};
}

TEST(Ice, BodiesFreezeThawAndGiveWay) {
  Ice ice = new_ice();
  ice.parts = all_parts();
  std::vector<effects::IceRequest> none;
  const std::vector<BodySighting> frozen = {being(5, true, true)};
  IceInputs in{.dt = 0.11, .beings = frozen};
  step(ice, in, none);
  ASSERT_EQ(ice.bodies.size(), 1u);
  // The amount closes in on 1 at a rate of 9 a second: after 0.11 s it is 1 − e^−0.99, about
  // 0.628, just past the 0.625 checked next.
  EXPECT_NEAR(ice.bodies[0].frozen_amount, 1.0f - std::exp(-0.99f), 1e-6f);
  EXPECT_GT(ice.bodies[0].frozen_amount, 0.625f) << "the block at full size after 0.11 s";
  const std::size_t pieces = ice.bodies_out.size();
  EXPECT_GE(pieces, 9u);
  // Steady: the same amounts give the same crystals.
  std::vector<WorldModelInstance> again;
  // Building again without a step must change nothing, or standing ice would flicker from frame to
  // frame.
  build_bodies(ice, again);
  EXPECT_EQ(again, ice.bodies_out);

  // Fully frozen at height 1.8: the block's nine crystals are 0.36 to 0.54 long, 0.684 to 0.864 at k = 0, 3, 6.
  ice.bodies[0].frozen_amount = 1.0f;
  // Both amounts are set by hand, since stepping would only approach 1 and the sizes below are
  // those of the full block.
  ice.bodies[0].chill_amount = 1.0f;
  std::vector<WorldModelInstance> full;
  build_bodies(ice, full);
  ASSERT_EQ(full.size(), 20u) << "nine block and eleven shell crystals, no frost";
  for (std::size_t k = 0; k < 9; ++k) {
    const float l = length(full[k].axis_y);
    // As shares of the height 1.8, each third crystal is 0.38 to 0.48 long and the others 0.2 to
    // 0.3.
    if (k % 3 == 0) {
      EXPECT_GE(l, 0.684f - 1e-5f);
      EXPECT_LE(l, 0.864f + 1e-5f);
    } else {
      EXPECT_GE(l, 0.36f - 1e-5f);
      EXPECT_LE(l, 0.54f + 1e-5f);
    }
    EXPECT_EQ(full[k].seed & 3u, full[k].part - 10u) << "the variant is the seed's two lowest bits";
  }

  // Thawing: the ice fades out within about 1.3 s and the body is dropped.
  const std::vector<BodySighting> thawed = {being(5, false, false)};
  double t = 0.0;
  // The limit of 3 s makes a body that is never dropped fail the checks below instead of hanging
  // the test.
  while (!ice.bodies.empty() && t < 3.0) {
    step(ice, {.dt = 0.05, .beings = thawed}, none);
    t += 0.05;
  }
  EXPECT_TRUE(ice.bodies.empty());
  EXPECT_GT(t, 1.0);
  EXPECT_LT(t, 1.6);
}

TEST(Ice, OnlyChilledBodiesAndAnimalsWearFrostAndThePlayerNone) {
  Ice ice = new_ice();
  ice.parts = all_parts();
  std::vector<effects::IceRequest> none;
  const std::vector<BodySighting> beings = {being(1, true, true), being(2, true, false), being(3, false, false)};
  const std::vector<AnimalSighting> animals = {{.id = 9, .position = {0, 0, 0}, .size_class = 1, .chilled = true}};
  // Body 1 is chilled and frozen, so naming it as the player is what keeps it out.
  step(ice, {.dt = 0.5, .beings = beings, .animals = animals, .player = 1}, none);
  ASSERT_EQ(ice.bodies.size(), 2u) << "the player and the plain body are not tracked";
  EXPECT_EQ(ice.bodies[0].id, 2u);
  EXPECT_EQ(ice.bodies[1].id, 9u);
  EXPECT_FLOAT_EQ(ice.bodies[1].height, 1.3f);
  EXPECT_FLOAT_EQ(ice.bodies[1].radius, 0.39f);
  EXPECT_EQ(ice.bodies[1].frozen_amount, 0.0f) << "animals never freeze";
  EXPECT_EQ(ice.bodies_out.size(), 10u) << "five frost crystals each";

  // dt 0 keeps the amounts.
  const float chill = ice.bodies[0].chill_amount;
  step(ice, {.dt = 0.0, .beings = beings, .animals = animals, .player = 1}, none);
  EXPECT_EQ(ice.bodies[0].chill_amount, chill);

  // A clear request wipes a body's ice at once; it comes back from zero while the view still shows it.
  std::vector<effects::IceRequest> clear = {{.kind = effects::IceKind::Clear, .body = 2}};
  // The amounts hold at dt 0, so body 2 goes by the request and not by thawing. No beings are
  // passed, so it isn't tracked anew in the same step.
  step(ice, {.dt = 0.0, .animals = animals}, clear);
  // The step empties the list it is given, so a request is acted on once.
  EXPECT_TRUE(clear.empty());
  ASSERT_EQ(ice.bodies.size(), 1u);
  EXPECT_EQ(ice.bodies[0].id, 9u);
}

TEST(Ice, TheTwentyFifthBodyWaitsForAPlace) {
  Ice ice = new_ice();
  std::vector<effects::IceRequest> none;
  std::vector<BodySighting> many;
  for (std::uint32_t id = 1; id <= 25; ++id) many.push_back(being(id, true, false));
  step(ice, {.dt = 0.1, .beings = many}, none);
  ASSERT_EQ(ice.bodies.size(), 24u);
  EXPECT_EQ(ice.bodies.back().id, 24u);
  // The list has filled up without outgrowing room for 24.
  EXPECT_EQ(ice.bodies.capacity(), 24u);
  many.erase(many.begin());  // body 1 thaws out of view
  // Body 1 keeps its place until its ice is gone, so 25 has to wait; 60 steps give it 6 s. New
  // bodies join at the back, so the last id shows when it got in.
  for (int k = 0; k < 60 && ice.bodies.back().id != 25; ++k) {
    step(ice, {.dt = 0.1, .beings = many}, none);
    ASSERT_LE(ice.bodies.size(), 24u);
    if (ice.bodies.back().id != 25) {
      EXPECT_EQ(ice.bodies.back().id, 24u) << "never dropped for a newer one";
    }
  }
  ASSERT_EQ(ice.bodies.size(), 24u);
  EXPECT_NE(ice.bodies.front().id, 1u);
  EXPECT_EQ(ice.bodies.back().id, 25u) << "tracked once a place came free";
}

TEST(Ice, ShattersBurstAndScatterNearTheGround) {
  const IceGround flat{.terrain = [](double, double) { return 0.0; }, .surface = {}};
  struct Case {
    double height;
    bool scatter;
  };
  // The heights are over ground at 0. They bracket the range in which shards scatter: −0.4 and
  // 1.99 lie in it, −0.51 and 2.0 do not.
  for (const Case c : {Case{3.0, false}, Case{-0.4, true}, Case{1.99, true}, Case{2.0, false}, Case{-0.51, false}}) {
    Ice ice = new_ice();
    shatter(ice, {0.0, c.height, 0.0}, &flat);
    EXPECT_GE(ice.bursts[0].count, 11) << c.height;
    EXPECT_LE(ice.bursts[0].count, 15) << c.height;
    EXPECT_EQ(ice.bursts[0].life, kBurstLife);
    // A scatter slot that was used has the full life; the burst above comes either way.
    EXPECT_EQ(ice.scatters[0].life == kScatterLife, c.scatter) << c.height;
  }
  // A raised surface wins over the terrain below it; each shard sits on the ground beneath it.
  const IceGround deck{.terrain = [](double, double) { return -5.0; },
                       .surface = [](double x, double, double) -> std::optional<double> {
                         // West of x = 0 there is no deck, and the terrain at −5 is the ground.
                         if (x < 0.0) return std::nullopt;
                         return 1.0;
                       }};
  Ice ice = new_ice();
  // The shatter is 0.5 over the deck, so it scatters; measured from the terrain it would be 6.5 up
  // and would not.
  shatter(ice, {0.2, 1.5, 0.0}, &deck);
  ASSERT_EQ(ice.scatters[0].count, 30);
  for (const IceFragment& f : ice.scatters[0].fragments) {
    EXPECT_LE(std::hypot(f.offset[0], f.offset[2]), 1.15f + 1e-5f);
    // Offsets count from the shatter at (0.2, 1.5). A shard more than 0.2 to the west is past the
    // deck's edge and lies at −5 − 1.5 = −6.5, the others at 1 − 1.5 = −0.5.
    EXPECT_FLOAT_EQ(f.offset[1], f.offset[0] + 0.2f < 0.0f ? -6.5f : -0.5f);
  }
}

TEST(Ice, ThirteenShattersReuseTheOldestSlot) {
  Ice ice = new_ice();
  for (int k = 0; k < 12; ++k) {
    // Without any ground a shatter still bursts.
    shatter(ice, {static_cast<double>(k), 50.0, 0.0}, nullptr);
    for (IceBurst& b : ice.bursts) {
      // Ageing the live bursts after each shatter gives each slot its own age: at the end the
      // first is at 0.12 and the twelfth at 0.01.
      if (b.age < b.life) b.age += 0.01f;
    }
  }
  shatter(ice, {99.0, 50.0, 0.0}, nullptr);
  EXPECT_EQ(ice.bursts[0].position[0], 99.0) << "the first slot was the oldest";
  EXPECT_EQ(ice.bursts[0].age, 0.0f);
  // The fragments past the new count are reset, so nothing of the slot's earlier burst remains.
  for (std::size_t k = ice.bursts[0].count; k < kBurstFragments; ++k) EXPECT_EQ(ice.bursts[0].fragments[k], IceFragment{});
}

TEST(Ice, BurstsGrowSwellAndFadeThenScattersMelt) {
  Ice ice = new_ice();
  ice.parts = all_parts();
  const IceGround flat{.terrain = [](double, double) { return 0.0; }, .surface = {}};
  // At 0.5 over flat ground this shatter gives both a burst and a scatter.
  std::vector<effects::IceRequest> requests = {{.kind = effects::IceKind::Shatter, .at = {0.0, 0.5, 0.0}}};
  step(ice, {.dt = 0.05, .ground = &flat}, requests);
  const std::size_t burst = ice.bursts[0].count;
  // At 0.05 s the burst is drawn; the scatter's shards near the middle have begun to grow.
  ASSERT_GE(ice.bursts_out.size(), burst);
  // The drawn length over the fragment's own length is the burst's scale at this age.
  const float grown = length(ice.bursts_out[0].axis_y) / ice.bursts[0].fragments[0].length;
  // Growth eases out over 0.09 s: at 0.05 s it is 1 − 0.444³, about 0.912. The swell of 1 + 0.15 ×
  // sin 45°, about 1.106, brings the scale to about 1.009.
  const float g = 0.05f / 0.09f;
  EXPECT_NEAR(grown, (1.0f - (1.0f - g) * (1.0f - g) * (1.0f - g)) * (1.0f + 0.15f * std::sin(std::numbers::pi_v<float> * 0.25f)),
              1e-4f);
  EXPECT_EQ(ice.bursts_out[0].tint[0], 1.0f);
  std::vector<effects::IceRequest> none;
  // With the first step this makes 23 × 0.05 = 1.15 s.
  for (int k = 0; k < 22; ++k) step(ice, {.dt = 0.05, .ground = &flat}, none);
  EXPECT_EQ(ice.bursts_out.size(), 30u) << "past 1.1 s the burst is gone, the scatter's shards all grown";
  // Now at 83 × 0.05 = 4.15 s.
  for (int k = 0; k < 60; ++k) step(ice, {.dt = 0.05, .ground = &flat}, none);
  EXPECT_TRUE(ice.bursts_out.empty()) << "and melted by 3.8 s";
}

TEST(Ice, BeforeTheModelLoadsNothingIsDrawnWhileTheStateMoves) {
  Ice ice = new_ice();
  const std::vector<BodySighting> beings = {being(4, true, true)};
  const std::vector<ov_sim::fighting::Projectile> flying = {shard({0, 0, 20})};
  std::vector<effects::IceRequest> requests = {{.kind = effects::IceKind::Shatter, .at = {0.0, 9.0, 0.0}}};
  step(ice, {.dt = 0.1, .projectiles = flying, .beings = beings}, requests);
  EXPECT_TRUE(ice.shards.empty());
  EXPECT_TRUE(ice.bursts_out.empty());
  EXPECT_TRUE(ice.bodies_out.empty());
  EXPECT_EQ(ice.bodies.size(), 1u);
  EXPECT_GT(ice.bodies[0].frozen_amount, 0.0f);
  // The request is taken before the bursts age, so a new burst already has this step's 0.1 s
  // behind it.
  EXPECT_NEAR(ice.bursts[0].age, 0.1f, 1e-7f);
  EXPECT_GT(ice.phase, 0.0f);
}

TEST(Ice, HandOverSetsMovingGroupsAndRemovesAnEmptiedOneOnce) {
  Ice ice = new_ice();
  ov_render::testing::HandedGroups handed;
  ov_render::models::Groups& groups = handed.state.groups;
  // One frame's hand-over with the origin at (64, 0, −64): `hand_over` writes edits, and the
  // groups change once they are applied.
  const auto hand = [&] {
    hand_over(ice, handed.edits, {64.0, 0.0, -64.0});
    handed.apply();
  };
  WorldModelInstance piece;
  piece.position = {100.5, 2.0, -60.0};
  piece.offset = {0.25f, 0.0f, 0.0f};
  piece.model = 3;
  piece.part = 2;
  piece.tint = {0.5f, 1, 1, 0};
  ice.shards = {piece, piece};
  ice.bodies_out = {piece};
  hand();
  EXPECT_EQ(ice.handed_over, 3u);
  ASSERT_EQ(groups.map.count(kShardGroup), 1u);
  EXPECT_EQ(groups.map.count(kBurstGroup), 0u);
  ASSERT_EQ(groups.map.count(kBodyGroup), 1u);
  // The flags record which groups this presenter has set, which decides later what it may remove.
  EXPECT_TRUE(ice.shard_group && ice.body_group && !ice.burst_group);
  const auto& drawn = groups.map.at(kShardGroup).instances;
  ASSERT_EQ(drawn.size(), 2u);
  // Position plus offset less the origin: 100.5 + 0.25 − 64 = 36.75 across and −60 + 64 = 4 down.
  EXPECT_FLOAT_EQ(drawn[0].transform[3][0], 36.75f);
  EXPECT_FLOAT_EQ(drawn[0].transform[3][2], 4.0f);
  EXPECT_EQ(drawn[0].model_slot, 3u);
  EXPECT_EQ(drawn[0].part, 2);
  EXPECT_EQ(drawn[0].tint[0], 0.5f);
  hand();
  EXPECT_EQ(groups.map.at(kShardGroup).previous[0].known, 1) << "the previous frame's transforms are kept";

  ice.shards.clear();
  // Taken before the removal, so the last check covers the removal, the body group handed over
  // again and the empty list: none of them moves this count.
  const std::uint64_t changes = groups.changes;
  hand();
  EXPECT_EQ(groups.map.count(kShardGroup), 0u);
  EXPECT_FALSE(ice.shard_group);
  EXPECT_EQ(ice.handed_over, 1u);
  groups.map[kShardGroup];  // a group of that key made by someone else is left alone by an empty list
  hand();
  EXPECT_EQ(groups.map.count(kShardGroup), 1u);
  EXPECT_EQ(groups.changes, changes);
}

// The frame step reads the wild animals off the host's view: an ice shard's chill on an animal is its limp
// (`flag_b`); a deer stands 1.3 m, any other animal 0.4 m.
TEST(Ice, TheFrameStepFrostsTheWildAnimalsTheViewShowsChilled) {
  ov_ecs::World world;
  init(world);
  effects::init(world);
  world.insert_resource(models::new_registry(std::nullopt));
  world.insert_resource(ov_world::MenusOnly{true});
  world.insert_resource(play::sim_host::new_sim_host({}, {0.0, 0.0, 0.0}, 0.0));
  auto& host = world.resource_mut<play::sim_host::SimHost>();
  // The animals are written straight into the host's current view, so no tick has to run. The
  // third has `flag_a` alone and must be passed over.
  host.current.wildlife = {{.pos = {10.0, 0.0, 0.0}, .id = 900, .species = 1, .flag_b = 1},
                           {.pos = {20.0, 0.0, 0.0}, .id = 901, .species = 0, .flag_b = 1},
                           {.pos = {30.0, 0.0, 0.0}, .id = 902, .species = 1, .flag_a = 1}};
  sync_ice(world, 0.5);
  const Ice& ice = world.resource<Ice>();
  std::vector<std::uint32_t> ids;
  for (const IceBody& b : ice.bodies) ids.push_back(b.id);
  EXPECT_EQ(ids, (std::vector<std::uint32_t>{900, 901})) << "the burning deer wears no frost";
  ASSERT_EQ(ice.bodies.size(), 2u);
  EXPECT_FLOAT_EQ(ice.bodies[0].height, 1.3f);
  EXPECT_FLOAT_EQ(ice.bodies[1].height, 0.4f);
  EXPECT_DOUBLE_EQ(ice.bodies[1].position[0], 20.0);
  EXPECT_TRUE(ice.bodies[0].chilled);
  EXPECT_FALSE(ice.bodies[0].frozen);
}

}  // namespace
}  // namespace ov_app::ice
