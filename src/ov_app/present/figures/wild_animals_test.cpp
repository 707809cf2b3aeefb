/*
 * Tests the wild animals through their public functions, in two groups. The `WildAnimals` tests
 * mostly drive `step_wild` through `Feed`, which keeps the map, clock and frame count between
 * steps, and check what is left in the entries after known frame times. The `WildPoses` tests
 * mostly call `wild_pose`, `compose_parts` and `rest_parts` directly with fixed inputs. Frame
 * counts and expected numbers follow from the rates and durations in the presenter, so changing
 * one of those means working them out again here.
 */
#include "ov_app/present/figures/wild_animals.hpp"

#include "ov_anim/animal_kinds.hpp"
#include "ov_anim/animals.hpp"
#include "ov_sim/empty_world.hpp"
#include "ov_sim/records/fight_events.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace ov_app::animals {

using ov_anim::animal_kinds::deer_part;
using ov_anim::animal_kinds::kWildParts;

namespace {

using ov_sim::events::Event;
using ov_sim::view::WildView;
namespace combat = ov_sim::systems::combat;

// Durations below turn into frame counts through this: 0.4 s is 12 frames, and 0.35 s needs 11.
constexpr double kDt = 1.0 / 30.0;

// Fields not set here, such as the view's own clock `phase`, keep their defaults.
WildView wild_view(std::uint32_t id, std::uint8_t kind, std::uint8_t state, std::array<double, 3> pos,
                   double heading = 0.0, double speed = 0.0) {
  WildView v;
  v.id = id;
  v.species = kind;
  v.state = state;
  v.pos = pos;
  v.heading = heading;
  v.speed = speed;
  return v;
}

// Steps the presenter over fixed lists (the same list as current and previous), counting its frames.
struct Feed {
  WildMap wild;
  std::vector<WildView> views;
  std::vector<Event> events;
  std::vector<ov_sim::view::EntityView> entities;
  std::array<double, 3> origin{};
  double clock = 0.0;
  std::uint64_t frame = 0;
  std::function<std::optional<Trunk>(ov_anim::Vec3, std::uint8_t)> trunk;
  // `step` does not touch this; the trunk function of the squirrel test counts its calls here.
  int searches = 0;

  // No ground access and no deer joints are handed in, so heights are the views' own and no skin
  // is built. The first step runs as frame 1.
  void step(double dt = kDt) {
    clock += dt;
    ++frame;
    WildInput in;
    in.current = views;
    in.previous = views;
    in.alpha = 1.0;
    in.events = events;
    in.entities = entities;
    in.origin = origin;
    in.dt = dt;
    in.clock = clock;
    in.frame = frame;
    in.trunk = trunk;
    step_wild(wild, in);
    // Events last for one step; left in place, a hit would be applied again each frame.
    events.clear();
  }
};

TEST(WildAnimals, AViewIsBlendedBetweenTheListsByAlphaAndFoundByItsId) {
  // x is 10 × 0.25 + 8 × 0.75 = 8.5 in the world, then 1 less for the origin. Id 5 lies between
  // the two listed ids, so the search stops at 8 and has to reject it.
  const std::vector<WildView> now{wild_view(3, 0, 2, {10, 1, 20}, 0.5), wild_view(8, 1, 2, {4, 0, 4})};
  const std::vector<WildView> before{wild_view(3, 0, 1, {8, 1, 18}, 0.1)};
  const auto a = lerp_wild_view(now, before, 0.25, 3, {1.0, 0.0, 2.0});
  ASSERT_TRUE(a);
  EXPECT_FLOAT_EQ(a->position.x, 8.5f - 1.0f);
  EXPECT_FLOAT_EQ(a->position.z, 18.5f - 2.0f);
  EXPECT_FLOAT_EQ(a->heading, 0.5f);  // the current list's
  EXPECT_EQ(a->state, 2);
  const auto b = lerp_wild_view(now, before, 0.25, 8, {});
  ASSERT_TRUE(b);  // not in the previous list: its current place
  EXPECT_FLOAT_EQ(b->position.x, 4.0f);
  EXPECT_FALSE(lerp_wild_view(now, before, 0.25, 5, {}));
}

TEST(WildAnimals, AHitKnocksAwayFromItsSourceAndFlinchesBothDecaying) {
  Feed feed;
  feed.views = {wild_view(5, 0, 1, {0, 0, 0})};
  // The rabbit must exist before the hit, because events are read ahead of creating new animals.
  feed.step();
  ov_sim::view::EntityView source;
  source.id = 2;
  source.pos = {4.0, 0.0, 0.0};  // east of the rabbit
  feed.entities = {source};
  feed.events.emplace_back(combat::AnimalHit{.damage = 5.0, .animal = 5, .attacker = 2});
  feed.events.emplace_back(combat::AnimalHit{.damage = 5.0, .animal = 99, .attacker = 2});  // not presented
  // A step of no time applies the hit without any decay, so the full knock and flinch can be seen.
  feed.step(0.0);
  const WildAnimal& rabbit = feed.wild.at(5);
  EXPECT_FLOAT_EQ(rabbit.flinch, 1.0f);
  EXPECT_NEAR(rabbit.knock[0], -0.12f, 1e-6f);
  EXPECT_NEAR(rabbit.knock[1], 0.0f, 1e-6f);
  // Over 0.1 s the knock shrinks by e^−1 while the flinch loses 7 × 0.1, leaving 0.3.
  feed.step(0.1);
  EXPECT_NEAR(rabbit.knock[0], -0.12f * std::exp(-1.0f), 1e-6f);
  EXPECT_NEAR(rabbit.flinch, 0.3f, 1e-6f);
  EXPECT_NEAR(rabbit.placed.x, rabbit.knock[0], 1e-6f);
  // Flinching whitens it: the tint is handed on.
  ASSERT_EQ(rabbit.extra_points.size(), 1u);
  EXPECT_NEAR(rabbit.extra_points[0][2], 1.0f + 1.4f * 0.3f, 1e-5f);
  // A whole second would take the flinch far below zero; it must stop at exactly 0, as the tint is
  // dropped just when all its channels equal 1.
  feed.step(1.0);
  EXPECT_EQ(rabbit.flinch, 0.0f);
  EXPECT_TRUE(rabbit.extra_points.empty());
}

TEST(WildAnimals, AKillFellsOnceToTheSideAwayFromTheKillerAndLiesFadingUntilRemoved) {
  Feed feed;
  feed.views = {wild_view(5, 0, 2, {0, 0, 0})};
  ov_sim::view::EntityView source;
  source.id = 2;
  source.pos = {-3.0, 0.0, 0.0};  // west of it: d points east, its right with heading 0
  feed.entities = {source};
  feed.events.emplace_back(combat::WildKilled{.life_id = 77, .killer = 2});  // not presented: nothing
  // Fifteen frames are 0.5 s, past the 0.4 s fade-in. The fade stops changing at death, so the
  // later visibility checks need it full by now.
  for (int f = 0; f < 15; ++f) feed.step();
  ASSERT_EQ(feed.wild.size(), 1u);
  feed.events.emplace_back(combat::WildKilled{.life_id = 5, .killer = 2});
  feed.views[0].state = kWildDead;  // as the simulation lists it from now on
  feed.step();
  const WildAnimal& rabbit = feed.wild.at(5);
  EXPECT_TRUE(rabbit.dead);
  EXPECT_EQ(rabbit.fall_side, -1.0f);
  const float time = rabbit.dead_time;
  // From the east the same kill would give a fall side of +1, so an unchanged −1 shows that the
  // second event was ignored.
  source.pos = {3.0, 0.0, 0.0};
  feed.entities = {source};
  feed.events.emplace_back(combat::WildKilled{.life_id = 5, .killer = 2});  // a second kill: ignored
  feed.step();
  EXPECT_EQ(rabbit.fall_side, -1.0f);
  EXPECT_GT(rabbit.dead_time, time);
  EXPECT_EQ(rabbit.last_state, kWildDead);
  // Rolled onto its side after 0.4 s, still whole at 1.8 s, dimmed by the late fade, gone after 2.4 s.
  while (rabbit.dead_time < 1.0f) feed.step();
  // A quarter turn with the sign of the fall side.
  EXPECT_NEAR(rabbit.shown.roll, -std::numbers::pi_v<float> / 2.0f, 1e-5f);
  EXPECT_NEAR(rabbit.visibility, 1.0f, 1e-6f);
  while (rabbit.dead_time < 2.2f) feed.step();
  // The late fade takes the visibility from 1 toward 0.4, so these bounds hold partway through it.
  EXPECT_LT(rabbit.visibility, 0.8f);
  EXPECT_GT(rabbit.visibility, 0.4f);
  // Eight frames add about 0.27 s to at least 2.2 s, which passes 2.4 s. The entry is then erased
  // and `rabbit` must not be read again.
  for (int f = 0; f < 8; ++f) feed.step();
  EXPECT_FALSE(feed.wild.contains(5));
}

TEST(WildAnimals, AnAnimalListedDeadIsNeverCreatedAndOneDyingWithoutAnEventFallsLeft) {
  Feed feed;
  // The first is already dead when first listed; the second is a living squirrel that dies later
  // without a kill event.
  feed.views = {wild_view(5, 0, kWildDead, {0, 0, 0}), wild_view(6, 7, 1, {1, 0, 0})};
  feed.step();
  EXPECT_FALSE(feed.wild.contains(5));
  ASSERT_TRUE(feed.wild.contains(6));
  feed.views[1].state = kWildDead;
  feed.step();
  EXPECT_TRUE(feed.wild.at(6).dead);
  EXPECT_EQ(feed.wild.at(6).fall_side, -1.0f);
}

TEST(WildAnimals, FadesInOverTheTimeAndOutByTheWayItLeft) {
  struct Case {
    const char* name;
    std::uint8_t kind, state;
    int frames_left;  // frames until removed once unlisted
  };
  // The rabbit loses about 0.095 of its fade per frame, so it is just above 0 after ten frames and
  // removed in the eleventh.
  const Case cases[] = {
      {"a climbing squirrel vanishes in the same frame", 7, 8, 1},
      {"a bird flying off vanishes in the same frame", 2, 4, 1},
      {"a walking rabbit fades over 0.35 s", 0, 2, 11},
  };
  for (const Case& c : cases) {
    Feed feed;
    feed.views = {wild_view(5, c.kind, c.state, {0, 0, 0}, 0.0, 1.0)};
    feed.step();
    EXPECT_NEAR(feed.wild.at(5).fade, static_cast<float>(kDt) / kFadeIn, 1e-6f) << c.name;
    // One frame gives 1/12 of the fade; with the step above this makes thirteen, one more than
    // needed, so rounding cannot leave it short of 1.
    for (int f = 0; f < 12; ++f) feed.step();
    EXPECT_EQ(feed.wild.at(5).fade, 1.0f) << c.name;
    EXPECT_NEAR(feed.wild.at(5).visibility, 1.0f, 1e-6f) << c.name;
    feed.views.clear();
    int frames = 0;
    // The limit of 40 turns an animal that is not removed into a failed count instead of an
    // endless loop.
    while (feed.wild.contains(5) && frames < 40) {
      feed.step();
      ++frames;
    }
    EXPECT_EQ(frames, c.frames_left) << c.name;
  }
}

TEST(WildAnimals, HeadingsTurnTheShortWayAndPhaseFollowsTheStride) {
  Feed feed;
  feed.views = {wild_view(5, 1, 2, {0, 0, 0}, 3.1, 1.9)};
  // A new animal takes its view's heading directly, so the deer starts at 3.1 and the turn under
  // test is the next step's alone.
  feed.step();
  feed.views[0].heading = -3.1;
  // 0.02 s gives a turning share of 14 × 0.02 = 0.28.
  feed.step(0.02);
  const WildAnimal& deer = feed.wild.at(5);
  // δ = 2π − 6.2 = 0.0832 toward π: the heading rises, not falls by 6.2 × 0.28.
  const double want = 3.1 + 0.28 * (2.0 * std::numbers::pi - 6.2);
  EXPECT_NEAR(deer.heading, want, 1e-4);
  // One stride a second at 1.9 m/s.
  EXPECT_NEAR(deer.phase, deer.rand2 + (kDt + 0.02) * 1.9 / 1.9, 1e-9);
}

TEST(WildAnimals, ASquirrelWithoutATreeSearchesAgainOnlyAfterThirtyFramesAndClimbsBesideOne) {
  Feed feed;
  feed.views = {wild_view(5, 7, 8, {0, 1.5, 0})};
  bool tree = false;
  feed.trunk = [&](ov_anim::Vec3, std::uint8_t kind) -> std::optional<Trunk> {
    ++feed.searches;
    EXPECT_EQ(kind, 7);
    if (!tree) return std::nullopt;
    Trunk t;
    // Twenty points from 0.3 m up to 5.05 m, so the squirrel's height of 1.5 m is on the trunk and
    // is not clamped.
    for (int k = 0; k < 20; ++k) t.centre.push_back({1.0f, 0.3f + 0.25f * static_cast<float>(k), 0.0f});
    t.radius = 0.2f;
    return t;
  };
  feed.step();
  EXPECT_EQ(feed.searches, 1);
  // The failed search was in frame 1; these are frames 2 to 30, still within the wait. The step
  // after them is frame 31.
  for (int f = 0; f < 29; ++f) feed.step();
  EXPECT_EQ(feed.searches, 1);
  tree = true;
  feed.step();
  EXPECT_EQ(feed.searches, 2);
  const WildAnimal& squirrel = feed.wild.at(5);
  ASSERT_TRUE(squirrel.perch);
  // Beside the trunk on its own side (west), 0.15 m off the bark, facing away from it.
  EXPECT_NEAR(squirrel.position.x, 1.0f - 0.35f, 1e-5f);
  EXPECT_NEAR(squirrel.position.y, 1.5f, 1e-5f);
  feed.step();
  EXPECT_EQ(feed.searches, 2);  // kept
  // A rabbit never searches.
  Feed other;
  other.views = {wild_view(6, 0, 8, {0, 0, 0})};
  // The copied function still refers to `feed`, so a search for the rabbit would raise
  // `feed.searches`, not the count in `other`. State 8 makes a squirrel climb, which shows that
  // the kind matters too.
  other.trunk = feed.trunk;
  other.step();
  EXPECT_EQ(feed.searches, 2);
}

TEST(WildAnimals, AnOriginMoveShiftsEveryPlaceAndPartBeforeTheNextPose) {
  Feed feed;
  feed.views = {wild_view(5, 1, 1, {10, 0, 10})};
  feed.step();
  // A copy, since the shift changes the entry in place.
  const WildAnimal before = feed.wild.at(5);
  shift_wild(feed.wild, {-10.0f, 0.0f, -4.0f});
  const WildAnimal& after = feed.wild.at(5);
  EXPECT_FLOAT_EQ(after.position.x, before.position.x - 10.0f);
  EXPECT_FLOAT_EQ(after.placed.z, before.placed.z - 4.0f);
  for (std::size_t k = 0; k < kWildParts; ++k) EXPECT_FLOAT_EQ(after.parts[k][12], before.parts[k][12] - 10.0f);
  // The origin rises by exactly what the shift took off, as the caller has to do it. The view at
  // (10, 0, 10) then stands at (0, 0, 6).
  feed.origin = {10.0, 0.0, 4.0};
  feed.step();
  EXPECT_NEAR(feed.wild.at(5).position.x, 0.0f, 1e-5f);
  EXPECT_NEAR(feed.wild.at(5).position.z, 6.0f, 1e-5f);
}

TEST(WildAnimals, TheDeerIsSkinnedOnlyWhenEveryJointIsOneOfItsParts) {
  // The first list names the nine parts in slot order, so joint j is also part j in the checks
  // below. One unknown name, "hoof", must rule out the whole skin.
  for (const auto& [joints, skinned] : std::vector<std::pair<std::vector<std::string>, bool>>{
           {{"body", "neck", "head", "antlers", "legFL", "legFR", "legHL", "legHR", "tail"}, true},
           {{"body", "neck", "hoof"}, false},
       }) {
    WildMap wild;
    const std::vector<WildView> views{wild_view(5, 1, 1, {2, 0, 3})};
    WildInput in;
    in.current = views;
    in.previous = views;
    in.dt = kDt;
    in.deer_joints = &joints;
    step_wild(wild, in);
    const WildAnimal& deer = wild.at(5);
    EXPECT_EQ(deer.skin_map.has_value(), skinned);
    if (!skinned) {
      EXPECT_TRUE(deer.palette.empty());
      continue;
    }
    ASSERT_EQ(deer.palette.size(), 9u);
    // Each entry takes a part from its rest place to its posed place about the deer's feet.
    const std::array<ov_anim::Mat4, ov_anim::animals::kDeerParts> rest = ov_anim::animals::deer_rest_models();
    for (std::size_t j = 0; j < 9; ++j) {
      // Multiplying by the rest transform cancels the step out of the rest place inside the
      // palette entry and leaves the posed part.
      const ov_anim::Mat4 back = ov_anim::multiply(deer.palette[j], rest[j]);
      for (std::size_t c = 0; c < 16; ++c) {
        // Elements 12 and 14 lose the deer's place (2, 0, 3), because the palette is relative to
        // it while `parts` is in render space.
        const float want = deer.parts[j][c] - (c >= 12 && c < 15 ? (c == 12 ? 2.0f : c == 14 ? 3.0f : 0.0f) : 0.0f);
        EXPECT_NEAR(back[c], want, 1e-4f) << j << " " << c;
      }
    }
  }
  EXPECT_EQ(deer_part("legHR"), 7);
  // Part names are matched with their case.
  EXPECT_EQ(deer_part("Body"), std::nullopt);
}

TEST(WildAnimals, ADeerWhoseViewStandsAboveItsGroundSwimsAndStandsOnTheGround) {
  const ov_sim::EmptyWorld flat;
  // The two heights lie on either side of the 0.25 m limit. One step is enough, since a new animal
  // takes its view's height as the previous one.
  for (const auto& [height, swims] : std::vector<std::pair<double, bool>>{{1.0, true}, {0.2, false}}) {
    WildMap wild;
    const std::vector<WildView> views{wild_view(5, 1, 1, {2, height, 3})};
    WildInput in;
    in.current = views;
    in.previous = views;
    in.access = &flat;
    in.dt = kDt;
    step_wild(wild, in);
    const WildAnimal& deer = wild.at(5);
    EXPECT_EQ(deer.position.y, 0.0f) << height;  // the loaded ground's height, not the view's
    // A tail pitch of −0.6 in slot 8 is the mark of the swimming pose.
    EXPECT_EQ(deer.shown.parts[8].pitch == -0.6f, swims) << height;
  }
}

// The poses, species by species.
TEST(WildPoses, StagsAlwaysShowAntlersDoesNever) {
  for (std::uint8_t state = 0; state <= 10; ++state) {
    // One even and one odd id: an odd id is a stag, and slot 3 holds the antlers, hidden by a
    // scale of 0.
    for (const std::uint32_t id : {4u, 7u}) {
      const WildPose pose = wild_pose({.rand1 = 0.3, .t = 1.0, .tau = 2.0, .id = id, .state = state, .kind = 1});
      EXPECT_EQ(pose.parts[3].scale, id % 2 == 1 ? 1.0f : 0.0f) << int{state};
    }
  }
}

TEST(WildPoses, ADeerFasterThanFourMetresASecondGallops) {
  const WildPose walk = wild_pose({.phase = 0.3, .speed = 3.5, .id = 1, .state = 2, .kind = 1});
  const WildPose fast = wild_pose({.phase = 0.3, .speed = 4.5, .id = 1, .state = 2, .kind = 1});
  const WildPose flee = wild_pose({.phase = 0.3, .speed = 4.5, .id = 1, .state = 3, .kind = 1});
  EXPECT_EQ(fast.parts[8].pitch, -1.9f);
  // Above 4 m/s the walking state must give the very pose of state 3, channel for channel.
  EXPECT_EQ(fast, flee);
  // At 3.5 m/s the leg still swings by 0.38 times the sine of the gait phase, here about 0.36.
  EXPECT_NEAR(walk.parts[6].pitch, 0.38 * std::sin(2.0 * std::numbers::pi * 0.3), 1e-6);
  // Swimming paddles whatever the state.
  const WildPose swim = wild_pose({.rand1 = 0.2, .tau = 1.0, .id = 1, .state = 2, .kind = 1, .swimming = true});
  EXPECT_EQ(swim.parts[8].pitch, -0.6f);
  EXPECT_EQ(swim.pitch, 0.08f);
}

TEST(WildPoses, BirdsFlapAtTheirOwnRatesAndFoldTheirWingsOnTheGround) {
  for (const auto& [kind, rate] : std::vector<std::pair<std::uint8_t, double>>{{2, 7.5}, {3, 3.25}}) {
    // Count the wing's upstrokes (its roll crossing 0.1 upward) over four seconds.
    int beats = 0;
    float last = wild_pose({.rand1 = 0.4, .tau = 0.0, .state = 4, .kind = kind}).parts[2].roll;
    for (int i = 1; i <= 4000; ++i) {
      const float now = wild_pose({.rand1 = 0.4, .tau = i * 0.001, .state = 4, .kind = kind}).parts[2].roll;
      // Counting upward crossings alone gives one per beat: about 30 for kind 2 and 13 for kind 3.
      // The tolerance of 1 covers a beat cut off at either end.
      if (last < 0.1f && now >= 0.1f) ++beats;
      last = now;
    }
    EXPECT_NEAR(beats, 4.0 * rate, 1.0) << int{kind};
    const WildPose sitting = wild_pose({.rand1 = 0.4, .tau = 1.0, .state = 0, .kind = kind});
    EXPECT_EQ(sitting.parts[2].yaw, 1.45f);
    EXPECT_EQ(sitting.parts[3].yaw, -1.45f);
  }
}

TEST(WildPoses, TwoRabbitsGrazeOutOfStep) {
  int differ = 0;
  for (int i = 0; i < 300; ++i) {
    const double t = i * 0.1;
    // Both rabbits share the same times, so a difference can come just from their ids and random
    // numbers. More than a tenth of the 300 samples have to differ.
    const WildPose a = wild_pose({.rand1 = wild_random(11), .t = t, .tau = t, .id = 11, .state = 1, .kind = 0});
    const WildPose b = wild_pose({.rand1 = wild_random(12), .t = t, .tau = t, .id = 12, .state = 1, .kind = 0});
    differ += std::fabs(a.parts[1].pitch - b.parts[1].pitch) > 0.05f ? 1 : 0;
  }
  EXPECT_GT(differ, 30);
}

TEST(WildPoses, AStoppedClimbingSquirrelLooksAroundWithItsTailHanging) {
  for (const double tau : {0.5, 3.0, 7.0}) {
    const double r = 0.37;
    const WildPose pose = wild_pose({.rand1 = r, .t = 1.0, .tau = tau, .speed = 0.0, .state = 8, .kind = 7});
    // The tail twitches while the slow sine is above 0.5. Of the three times, 0.5 and 7 fall in a
    // twitch and 3 does not, so both branches are checked.
    const double q = std::sin(5.0 * r + 0.9 * tau) > 0.5 ? 0.15 * std::sin(20.0 * r + 7.0 * tau) : 0.0;
    EXPECT_NEAR(pose.parts[2].pitch, -0.9 + q, 1e-5) << tau;
    EXPECT_NEAR(pose.parts[1].pitch, -0.7f, 1e-6f);
    EXPECT_NEAR(pose.pitch, 1.4708f, 1e-6f);
    EXPECT_EQ(pose.roll, 0.0f);
  }
  // State 10 turns the body head down: the same pitch as climbing up, with the opposite sign.
  const WildPose down = wild_pose({.speed = 0.5, .state = 10, .kind = 7});
  EXPECT_NEAR(down.pitch, -1.4708f, 1e-6f);
  EXPECT_NEAR(down.parts[1].pitch, -0.3f, 1e-6f);
}

TEST(WildPoses, PartsHangFromTheirParentsTurnedByTheHeadingAndScaledByVisibility) {
  WildPose pose;
  pose.lift = 0.1f;
  const float half = std::numbers::pi_v<float> / 2.0f;
  // Heading a quarter turn and visibility 0.5, so pivots are both turned and halved: the body's
  // 0.86 becomes 0.43.
  const auto parts = compose_parts(1, pose, {5.0f, 1.0f, 0.0f}, half, 0.5f);
  // The body's pivot (0, 0.86, 0) at half size above the lifted root.
  EXPECT_NEAR(parts[0][13], 1.0f + 0.1f + 0.43f, 1e-5f);
  // The neck's pivot (0, 0.12, −0.42) turned a quarter left: −z goes to −x.
  EXPECT_NEAR(parts[1][12], 5.0f - 0.21f, 1e-5f);
  EXPECT_NEAR(parts[1][14], 0.0f, 1e-5f);
  // A fish has two slots: the rest stay identity.
  const auto fish = compose_parts(5, WildPose{}, {0.0f, 0.0f, 0.0f}, 0.0f, 1.0f);
  EXPECT_EQ(fish[2], ov_anim::kIdentityMatrix);
  EXPECT_NEAR(fish[1][14], 0.07f * 1.25f, 1e-6f);
  // At rest the slots sit at their summed pivots.
  const auto rest = rest_parts(0);
  // The slot's own pivot is added to those of its parents; the height adds up to 0.25.
  EXPECT_NEAR(rest[2][12], -0.028f, 1e-6f);
  EXPECT_NEAR(rest[2][13], 0.13f + 0.06f + 0.06f, 1e-6f);
}

TEST(WildPoses, StateChangesCrossFadeOverAThirdOfASecond) {
  Feed feed;
  feed.views = {wild_view(5, 6, 0, {0, 0, 0})};
  feed.step();
  // Copied before the state changes, as `shown` is overwritten by each step.
  const WildPose sitting = feed.wild.at(5).shown;
  feed.views[0].state = 7;  // a jump
  feed.views[0].phase = 0.0;
  feed.step();
  const WildAnimal& frog = feed.wild.at(5);
  // The blend already moves in the frame of the change: b is about 0.104, which the easing turns
  // into roughly 0.03 of the way to the jump.
  const float b = static_cast<float>(kDt) / 0.32f;
  const WildPose jump = wild_pose({.rand1 = frog.rand1, .t = 0.0, .tau = feed.clock, .phase = frog.phase,
                                   .id = 5, .state = 7, .kind = 6});
  EXPECT_NEAR(frog.shown.pitch, sitting.pitch + (jump.pitch - sitting.pitch) * b * b * (3.0f - 2.0f * b), 1e-5f);
  // Ten more frames bring the total to about 0.37 s, past the 0.32 s of the fade.
  for (int f = 0; f < 10; ++f) feed.step();
  EXPECT_EQ(frog.blend, 1.0f);
}

}  // namespace
}  // namespace ov_app::animals
