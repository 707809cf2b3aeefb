#include "ov_app/present/figures/view_model.hpp"

#include "ov_app/present/figures/figures.hpp"
#include "ov_app/testing/figures_scene.hpp"
#include "ov_app/testing/view_outline.hpp"
#include "ov_assets/sample/sample_models.hpp"
#include "ov_assets/trunk/trunk.hpp"
#include "ov_rules/looks.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/records/fight_events.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_app::figures {
namespace {

namespace combat = ov_sim::systems::combat;

ov_sim::view::EntityView own_view() {
  ov_sim::view::EntityView v;
  v.id = 3;
  return v;
}

TEST(ViewModel, KicksFollowThePlayersOwnEvents) {
  for (const std::uint8_t code : {0, 1}) {
    ViewModelState s;
    const std::vector<ov_sim::events::Event> events{ov_sim::events::Event(combat::SwingImpact{0, 0, 0, 3, code}),
                                                    ov_sim::events::Event(combat::SwingImpact{0, 0, 0, 9, 1})};
    view_model_events(s, events, 3);
    const float k = code != 0 ? 1.2f : 0.8f;
    EXPECT_FLOAT_EQ(s.kicks[2], 0.07f * k);
    EXPECT_FLOAT_EQ(s.kicks[0], 0.03f * k);
  }
  ViewModelState s;
  ov_sim::systems::collision::Landed landed;
  landed.id = 3;
  landed.speed = 4.0;
  const std::vector<ov_sim::events::Event> twice{ov_sim::events::Event(landed), ov_sim::events::Event(landed),
                                                 ov_sim::events::Event(combat::BlowParried{3, 8})};
  view_model_events(s, twice, 3);
  EXPECT_FLOAT_EQ(s.kicks[1], -0.06f);  // two landings of 0.03 each
  EXPECT_FLOAT_EQ(s.kicks[5], -0.16f);
  EXPECT_FLOAT_EQ(s.kicks[4], 0.03f) << "the parry set K4 after the landings lowered it";
}

TEST(ViewModel, SprintNeedsMoreThanSixMetresASecond) {
  ov_sim::view::EntityView v = own_view();
  v.combat_b21 = 1;
  v.speed = 6.0;
  EXPECT_FALSE(sprints(v));
  v.speed = 6.01;
  EXPECT_TRUE(sprints(v));
  v.combat_b9 = 1;
  EXPECT_FALSE(sprints(v)) << "guarding";
}

TEST(ViewModel, HiddenOutsideThePlayerOrWhileLying) {
  const struct {
    ViewModelFlags flags;
    std::uint8_t act;
    std::uint8_t shown;
  } cases[] = {{{false, 0}, ov_sim::view::kNoPart, 1}, {{true, 0}, 0, 0}, {{false, 1}, 0, 0},
               {{false, 0}, 12, 0},                    {{false, 0}, 10, 1}};
  for (const auto& c : cases) {
    ViewModelState s;
    ov_sim::view::EntityView v = own_view();
    v.state = c.act;
    step_view_model(s, v, {}, 0.016f, {1.0f, 2.0f, 3.0f}, 0.0f, 0.0f, c.flags);
    EXPECT_EQ(s.shown, c.shown) << int{c.act};
    EXPECT_EQ(s.root[13], 2.0f);
  }
}

// The hands are made from the player's looks and gear grades, and made again only when what they are made
// from changes: a kit byte past the sixteenth colour reads as the sixteenth, the skin by its tone, the hands'
// frame by the kin, the grades by the bit pairs of the view's gear word.
TEST(ViewModel, TheHandsAreRemadeOnlyWhenTheirLooksOrGearGradesChange) {
  ViewModelState s;
  std::array<std::uint8_t, 18> looks{};
  looks[1] = 2;
  looks[2] = 1;
  looks[3] = 2;
  looks[5] = 3;
  looks[14] = 20;
  view_model_looks(s, looks, 0);
  const auto palette = ov_rules::looks::arms_palette();
  EXPECT_EQ(s.model.cloth, palette[15].rgb);
  EXPECT_EQ(s.model.skin, skin_tone(3));
  EXPECT_EQ(s.model.frame, 2);
  EXPECT_EQ(s.model.slight, 1);
  EXPECT_EQ(s.model.stoutness, 2);
  EXPECT_EQ(s.model.rebuilds, 1u);
  const struct {
    std::size_t byte;
    std::uint8_t value;
    std::uint32_t rebuilds;
  } changes[] = {{14, 15, 1},  // the same sixteenth colour
                 {7, 9, 1},    // a byte the hands do not read
                 {1, 7, 2},    // no kin of its own: frame 0
                 {5, 4, 3},   {14, 2, 4}};
  for (const auto& c : changes) {
    looks[c.byte] = c.value;
    view_model_looks(s, looks, 0);
    EXPECT_EQ(s.model.rebuilds, c.rebuilds) << "byte " << c.byte << " at " << int{c.value};
  }
  EXPECT_EQ(s.model.frame, 0);
  EXPECT_EQ(s.model.cloth, palette[2].rgb);
  EXPECT_EQ(s.model.grades, (std::array<std::uint8_t, 5>{}));

  // Grade 3 (bits 4-5) 2, grade 5 (bits 8-9) 3: the armour metal and the covered hand's tone follow them.
  const std::uint32_t gear = (2u << 4) | (3u << 8);
  view_model_looks(s, looks, gear);
  EXPECT_EQ(s.model.rebuilds, 5u);
  EXPECT_EQ(s.model.grades, (std::array<std::uint8_t, 5>{0, 0, 2, 0, 3}));
  EXPECT_EQ(s.model.tint_sets[5], ov_anim::viewmodel::tints(2));
  view_model_looks(s, looks, gear | (1u << 12));
  EXPECT_EQ(s.model.rebuilds, 5u) << "bits above the fifth grade are not the hands'";
  view_model_looks(s, looks, gear | 1u);
  EXPECT_EQ(s.model.rebuilds, 6u);
  EXPECT_EQ(s.model.grades[0], 1);
}

using ov_sim::fighting::ActState;
constexpr std::uint8_t act(ActState a) { return ov_sim::fighting::code(a); }

TEST(ViewModel, ActProgressIsTheActTimeOverItsLengthOrWhatAnOpenActBuildsUp) {
  const struct {
    ActState act;
    double time, length, value;
    float progress;
  } cases[] = {
      {ActState::Strike, 0.03, 0.12, 0.0, 0.25f},  {ActState::Strike, 0.2, 0.12, 0.0, 1.0f},
      {ActState::BowDraw, 0.4, 0.0, 0.0, 0.4f},    // the draw by its time over a full draw's second
      {ActState::BowDraw, 2.5, 0.0, 0.0, 1.0f},    {ActState::Charge, 0.9, 0.0, 0.7, 0.7f},
      {ActState::Cast, 3.0, 0.0, 1.3, 1.0f},       // a held cast by its charge
      {ActState::Recover, 0.1, 0.0, 0.5, 0.0f},    // a timed act without a length has not begun
  };
  for (const auto& c : cases) {
    ov_sim::view::EntityView v = own_view();
    v.state = act(c.act);
    v.act_time = {c.time, c.length};
    v.act_value = c.value;
    EXPECT_FLOAT_EQ(act_progress(v), c.progress) << int{v.state} << " at " << c.time;
  }
}

// The act's target for one held pose, from a state whose poses stand at rest.
ViewModelState in_act(std::uint8_t held, ActState a, std::uint8_t style, float progress, float time = 0.0f,
                      float length = 0.5f, std::uint8_t guard = 0) {
  ViewModelState s;
  s.shown = 1;
  place_view_model(s, held, 0.0f);
  s.start = s.hands;
  s.last_act = act(a);
  s.last_style = style;
  s.progress = progress;
  s.act_time = time;
  s.act_length = length;
  s.guard = guard;
  return s;
}

void expect_pose(const ViewPose& got, std::size_t want, const char* what) {
  EXPECT_NEAR(ov_anim::length(got.at - kViewPoses[want].at), 0.0f, 1e-5f) << what << ": pose " << want;
  EXPECT_NEAR(std::fabs(ov_anim::dot(got.turn, kViewPoses[want].turn)), 1.0f, 1e-5f) << what << ": pose " << want;
}

// Where each act carries the held item and the shield arm, at the act's telling moments. The swing's middle
// key comes where the wind-up's eased progress 1 − (1 − p)³ is one half; the strike holds its last key.
TEST(ViewModel, EachActCarriesTheHeldItemsThroughItsKeyPoses) {
  const float halfway = 1.0f - std::cbrt(0.5f);
  constexpr std::size_t kNone = 99;
  const struct {
    const char* what;
    std::uint8_t held;
    ActState act;
    std::uint8_t style;
    float progress, time, length;
    std::uint8_t guard;
    std::size_t item, arm;
    float rate;
  } cases[] = {
      {"at rest", 6, ActState::Idle, 0, 0.0f, 0.0f, 0.0f, 0, kSwordRestPose, kShieldRestPose, 20.0f},
      {"the shield raised", 6, ActState::Idle, 0, 0.0f, 0.0f, 0.0f, 1, kSwordGuarding, kShieldGuard, 20.0f},
      {"forehand drawn back", 6, ActState::WindUp, 0, 0.0f, 0.0f, 0.15f, 0, 4, 15, 45.0f},
      {"backhand drawn back", 6, ActState::WindUp, 1, 0.0f, 0.0f, 0.15f, 0, 7, 19, 45.0f},
      {"chop drawn back", 6, ActState::WindUp, 2, 0.0f, 0.0f, 0.15f, 0, 10, 16, 45.0f},
      {"forehand at its middle", 6, ActState::WindUp, 0, halfway, 0.0f, 0.15f, 0, 5, 15, 45.0f},
      {"forehand through", 6, ActState::WindUp, 0, 1.0f, 0.15f, 0.15f, 0, 6, 15, 45.0f},
      {"backhand at its middle", 6, ActState::WindUp, 1, halfway, 0.0f, 0.15f, 0, 8, 19, 45.0f},
      {"chop through", 6, ActState::WindUp, 2, 1.0f, 0.15f, 0.15f, 0, 12, 16, 45.0f},
      {"forehand's blow held through", 6, ActState::Strike, 0, 0.25f, 0.03f, 0.12f, 0, 6, 15, 45.0f},
      {"chop's blow held through", 6, ActState::Strike, 2, 0.0f, 0.0f, 0.12f, 0, 12, 16, 45.0f},
      {"sword recovered", 6, ActState::Recover, 0, 1.0f, 0.25f, 0.25f, 0, kSwordRestPose, kShieldRestPose, 18.0f},
      {"sword switching", 6, ActState::Switch, 0, 0.5f, 0.2f, 0.4f, 0, kSwordLowered, kShieldKnocked, 20.0f},
      {"sword staggered", 6, ActState::Staggered, 0, 0.5f, 0.2f, 0.4f, 0, kSwordKnocked, kShieldKnocked, 30.0f},
      {"sword dodging", 6, ActState::Dodge, 0, 0.5f, 0.2f, 0.4f, 0, kSwordKnocked, kShieldDodge, 20.0f},
      {"sword thrown", 6, ActState::Thrown, 0, 0.1f, 0.2f, 2.0f, 0, kSwordKnocked, kShieldKnocked, 20.0f},
      {"bow raised", 7, ActState::BowDraw, 0, 0.4f, 0.4f, 0.0f, 0, kBowAimed, kNone, 20.0f},
      {"bow recovered", 7, ActState::Recover, 0, 1.0f, 0.3f, 0.3f, 0, kBowRestPose, kNone, 18.0f},
      {"bow switching", 7, ActState::Switch, 0, 0.5f, 0.2f, 0.4f, 0, kBowLowered, kNone, 20.0f},
      {"bow staggered", 7, ActState::Staggered, 0, 0.5f, 0.2f, 0.4f, 0, kBowKnocked, kNone, 30.0f},
      {"staff gathered", 2, ActState::Cast, 0, 1.0f, 0.35f, 0.35f, 0, kStaffGather, kNone, 20.0f},
      {"staff thrust", 2, ActState::Recover, 0, 0.0f, 0.0f, 0.4f, 0, kStaffThrust, kNone, 45.0f},
      {"staff recovered", 2, ActState::Recover, 0, 1.0f, 0.4f, 0.4f, 0, kStaffRestPose, kNone, 45.0f},
      {"staff switching", 5, ActState::Switch, 0, 0.5f, 0.2f, 0.4f, 0, kStaffLowered, kNone, 20.0f},
      {"the shield stays down behind a cast", 6, ActState::Cast, 0, 1.0f, 0.35f, 0.35f, 1, kSwordRestPose,
       kShieldRestPose, 20.0f},
  };
  for (const auto& c : cases) {
    const ViewModelState s = in_act(c.held, c.act, c.style, c.progress, c.time, c.length, c.guard);
    const ActTargets t = act_targets(s, c.held);
    expect_pose(t.hands[0], c.item, c.what);
    if (c.arm != kNone) expect_pose(t.hands[1], c.arm, c.what);
    EXPECT_FLOAT_EQ(t.rate, c.rate) << c.what;
  }
}

// A recover starts from where the swing ended, a wind-up at its first key whatever stood before; a charge
// draws the chop further up and right as it builds and trembles once full.
TEST(ViewModel, ActsStartWhereTheHeldPosesStoodAndAFullChargeTrembles) {
  ViewModelState s = in_act(6, ActState::WindUp, 0, 0.0f);
  s.start = {kViewPoses[kSwordKnocked], kViewPoses[kShieldDodge]};
  expect_pose(act_targets(s, 6).hands[0], kSwordSwings[0][0], "a wind-up at its start");
  expect_pose(act_targets(s, 6).hands[1], kShieldSwings[0], "a wind-up at its start");
  s.last_act = act(ActState::Recover);
  s.start = {kViewPoses[6], kViewPoses[15]};
  expect_pose(act_targets(s, 6).hands[0], 6, "a recover at its start");
  s.progress = 0.5f;
  const ViewPose half = act_targets(s, 6).hands[0];
  EXPECT_NEAR(ov_anim::length(half.at - ov_anim::lerp(kViewPoses[6].at, kViewPoses[0].at, 0.5f)), 0.0f, 1e-5f);

  const ov_anim::Vec3 chop = kViewPoses[kSwordSwings[2][0]].at;
  const struct {
    float progress, clock;
    ov_anim::Vec3 at;
  } charges[] = {{0.0f, 0.3f, chop},
                 {0.5f, 0.3f, chop + ov_anim::Vec3{0.03f, 0.045f, 0.0f}},
                 {1.0f, 0.0f, chop + ov_anim::Vec3{0.06f, 0.09f, 0.0f}},
                 {1.0f, 0.3f,
                  chop + ov_anim::Vec3{0.06f + 0.004f * std::sin(47.0f * 0.3f), 0.09f + 0.003f * std::sin(61.0f * 0.3f),
                                       0.0f}}};
  for (const auto& c : charges) {
    ViewModelState charging = in_act(6, ActState::Charge, 0, c.progress, 1.0f, 0.0f);
    charging.clock = c.clock;
    EXPECT_NEAR(ov_anim::length(act_targets(charging, 6).hands[0].at - c.at), 0.0f, 1e-5f)
        << "charged " << c.progress << " at " << c.clock << " s";
  }
}

// Frame by frame the held poses close on the act's targets by 1 − e^(−rate dt); a new act or a new swing of
// the combo takes where they stand as its start, and a new held item starts at its own targets.
TEST(ViewModel, TheHeldPosesFollowTheActAtItsRate) {
  ViewModelState s;
  ov_sim::view::EntityView v = own_view();
  v.state = act(ActState::Idle);
  step_view_model(s, v, {}, 1.0f / 60.0f, {}, 0.0f, 0.0f, {});
  place_view_model(s, 6, 0.0f);
  expect_pose(s.hands[0], kSwordRestPose, "the first placing");
  v.state = act(ActState::Strike);
  v.act_time = {0.12, 0.12};
  v.combat_b4 = 3;  // the charged blow swings as the chop
  step_view_model(s, v, {}, 1.0f / 30.0f, {}, 0.0f, 0.0f, {});
  EXPECT_EQ(s.last_style, 2);
  expect_pose(s.start[0], kSwordRestPose, "the strike's start");
  place_view_model(s, 6, 0.0f);
  const float f = 1.0f - std::exp(-45.0f / 30.0f);
  EXPECT_NEAR(ov_anim::length(s.hands[0].at - ov_anim::lerp(kViewPoses[0].at, kViewPoses[12].at, f)), 0.0f, 1e-5f);
  const ViewPose followed = s.hands[0];
  v.combat_b4 = 0;
  step_view_model(s, v, {}, 1.0f / 30.0f, {}, 0.0f, 0.0f, {});
  EXPECT_EQ(s.start[0].at, followed.at) << "a new swing of the combo starts where the sword stands";
  place_view_model(s, 7, 0.0f);
  expect_pose(s.hands[0], kBowRestPose, "the bow taken up");
}

// Where pieces of the view model fall in a picture of the game's default view (75 degrees high, 16:9): the
// outline of their model parts' points as the camera sees them, in the picture's -1..1 square, x right and y up.
using ov_app::testing::Outline;

Outline outline_of(std::span<const ViewPiece> pieces, std::string_view model) {
  const Outline o = ov_app::testing::outline_of(pieces, model);
  EXPECT_EQ(o.near, 0u) << "points of " << model << " at or behind the eye";
  EXPECT_EQ(o.missing, 0u) << "parts " << model << " does not have";
  return o;
}

using Point = std::pair<double, double>;

Point on_picture(ov_anim::Vec3 c) {
  const std::array<double, 2> p = ov_app::testing::game_view()(c);
  return {p[0], p[1]};
}

// The pieces of gear model `gear`.
std::vector<ViewPiece> pieces_of(const ViewModelState& s, std::uint8_t gear) {
  std::vector<ViewPiece> out;
  for (const ViewPiece& p : s.pieces) {
    if (p.gear == gear) out.push_back(p);
  }
  return out;
}

// The places of the palms (hand parts 0, 6 and 13), in the order the hands were laid out.
std::vector<ov_anim::Vec3> palms_of(const ViewModelState& s) {
  std::vector<ov_anim::Vec3> out;
  for (const ViewPiece& p : s.pieces) {
    if (p.gear == 0 && (p.part == 0 || p.part == 6 || p.part == 13))
      out.push_back(ov_anim::transform_point(p.transform, {}));
  }
  return out;
}

ViewModelState placed_at(std::uint8_t held, float speed, float clock) {
  ViewModelState s;
  s.shown = 1;
  s.clock = clock;
  place_view_model(s, held, speed);
  return s;
}

constexpr struct {
  float speed;
  float clock;
} kRestAndWalk[] = {{0.0f, 0.0f}, {4.0f, 0.15f}, {4.0f, 0.45f}};

// Each held item at rest stands where its rest pose holds it: its grip at the pose's place (the sword's and the
// staff's among the closed fingers 6 cm ahead of the palm, the shield's board 12 cm ahead), its long axis (or
// the shield's upward edge) along the pose's turned up.
TEST(ViewModel, EachHeldItemRestsWhereItsRestPoseHoldsIt) {
  const struct {
    std::uint8_t held;
    std::uint8_t gear;
    std::size_t pose;
    ov_anim::Vec3 grip;  // the piece's origin in the pose's frame
  } cases[] = {{6, 1, kSwordRestPose, {0.0f, 0.0f, -0.06f}},
               {6, 2, kShieldRestPose, {0.0f, 0.0f, -0.12f}},
               {7, 3, kBowRestPose, {0.0f, 0.0f, 0.0f}},
               {0, 5, kStaffRestPose, {0.0f, 0.0f, -0.06f}},
               {5, 5, kStaffRestPose, {0.0f, 0.0f, -0.06f}}};
  for (const auto& c : cases) {
    const ViewModelState s = placed_at(c.held, 0.0f, 0.0f);
    const std::vector<ViewPiece> pieces = pieces_of(s, c.gear);
    ASSERT_FALSE(pieces.empty()) << int{c.held};
    const ViewPose& pose = kViewPoses[c.pose];
    const ov_anim::Vec3 origin = ov_anim::transform_point(pieces.front().transform, {});
    const ov_anim::Vec3 want = pose.at + ov_anim::rotate(pose.turn, c.grip);
    EXPECT_NEAR(ov_anim::length(origin - want), 0.0f, 1e-5f) << "held " << int{c.held} << ", gear " << int{c.gear};
    const ov_anim::Vec3 up = ov_anim::transform_point(pieces.front().transform, {0.0f, 1.0f, 0.0f}) - origin;
    EXPECT_NEAR(ov_anim::length(up - ov_anim::rotate(pose.turn, {0.0f, 1.0f, 0.0f})), 0.0f, 1e-5f)
        << "held " << int{c.held} << ", gear " << int{c.gear};
  }
}

// The shield on the left arm, at rest or walking, shows its back aslant in the lower-left corner of the view:
// it takes about a tenth of the picture, and none of the middle where the player aims, as a shield held low at
// the side would. (Held before the eyes, face on, it took a quarter of the picture, up past its middle.)
TEST(ViewModel, TheShieldAtRestShowsInTheLowerLeftCornerClearOfTheMiddle) {
  for (const auto& c : kRestAndWalk) {
    const ViewModelState s = placed_at(6, c.speed, c.clock);
    const Outline o = outline_of(pieces_of(s, 2), "gear/shield");
    EXPECT_GT(o.covered, 0.02) << "the shield shows at " << c.speed << " m/s";
    EXPECT_LT(o.covered, 0.11) << "at " << c.speed << " m/s";
    EXPECT_LT(o.right, -0.2) << "clear of the middle at " << c.speed << " m/s";
    EXPECT_LT(o.top, -0.2) << "clear of the middle at " << c.speed << " m/s";
    EXPECT_EQ(o.middle, 0.0) << "at " << c.speed << " m/s";
  }
}

// The sword in the right hand, at rest or walking, rises from the lower-right corner leaning ahead and in: its
// tip ends right of the middle and below the upper third of the view, so the middle where the player aims and
// the sky above it stay clear. (Held upright a hand's breadth from the middle, its blade reached the top middle.)
TEST(ViewModel, TheSwordAtRestLeansInFromTheLowerRightBelowTheUpperThird) {
  for (const auto& c : kRestAndWalk) {
    const ViewModelState s = placed_at(6, c.speed, c.clock);
    const auto sword = std::ranges::find_if(s.pieces, [](const ViewPiece& p) { return p.gear == 1; });
    ASSERT_NE(sword, s.pieces.end());
    const Outline o = outline_of(std::span(&*sword, 1), "gear/sword");
    EXPECT_GT(o.covered, 0.005) << "the sword shows at " << c.speed << " m/s";
    EXPECT_LT(o.covered, 0.06) << "at " << c.speed << " m/s";
    EXPECT_LT(o.top, 1.0 / 3.0) << "below the upper third at " << c.speed << " m/s";
    EXPECT_GT(o.left, 0.05) << "right of the middle at " << c.speed << " m/s";
    EXPECT_GT(o.right, 0.5) << "from the right-hand side at " << c.speed << " m/s";
    EXPECT_EQ(o.middle, 0.0) << "clear of the middle at " << c.speed << " m/s";
    // The hand holds the grip: the sword's grip lies 6 cm ahead of the hand's palm, along the hand's own turn.
    const auto palm = std::ranges::find_if(s.pieces, [](const ViewPiece& p) { return p.gear == 0; });
    ASSERT_NE(palm, s.pieces.end());
    const ov_anim::Vec3 grip = ov_anim::transform_point(sword->transform, {0.0f, 0.0f, 0.0f});
    const ov_anim::Vec3 hand = ov_anim::transform_point(palm->transform, {0.0f, 0.0f, 0.0f});
    EXPECT_NEAR(ov_anim::length(grip - hand), 0.06f, 1e-4f);
  }
}

// The bow at rest stands upright right of the middle, canted with its top to the right as the rest pose holds
// it, seen from behind along its back: a thin stave and its string, clear of the middle where the player aims.
// The left hand holds the riser among its fingers and the right hand the lower string.
TEST(ViewModel, TheBowAtRestStandsCantedRightOfTheMiddleAndClearOfIt) {
  for (const auto& c : kRestAndWalk) {
    const ViewModelState s = placed_at(7, c.speed, c.clock);
    const std::vector<ViewPiece> bow = pieces_of(s, 3);
    ASSERT_EQ(bow.size(), 7u);
    const Outline o = outline_of(bow, "gear/bow");
    EXPECT_GT(o.covered, 0.003) << "the bow shows at " << c.speed << " m/s";
    EXPECT_LT(o.covered, 0.04) << "at " << c.speed << " m/s";
    EXPECT_EQ(o.middle, 0.0) << "clear of the middle at " << c.speed << " m/s";
    EXPECT_GT(o.left, 0.05) << "right of the middle at " << c.speed << " m/s";
    EXPECT_LT(o.right, 0.7) << "inside the right half at " << c.speed << " m/s";
    const Point upper =
        on_picture(ov_anim::transform_point(bow[0].transform, ov_anim::viewmodel::limb_tip(0.0f, true)));
    const Point lower =
        on_picture(ov_anim::transform_point(bow[0].transform, ov_anim::viewmodel::limb_tip(0.0f, false)));
    EXPECT_GT(upper.second, 0.0) << "the top limb rises past the middle's height at " << c.speed << " m/s";
    EXPECT_GT(upper.first, lower.first + 0.05) << "canted top right at " << c.speed << " m/s";
    const std::vector<ov_anim::Vec3> palms = palms_of(s);
    ASSERT_EQ(palms.size(), 2u);
    const ov_anim::Vec3 riser = ov_anim::transform_point(bow[0].transform, {});
    EXPECT_NEAR(ov_anim::length(riser - palms[0]), 0.06f, 1e-4f) << "the bow hand on the riser";
    // The lower string half runs from its piece's y −0.5 to +0.5; the draw hand's palm lies behind it, the
    // string among the closed fingers.
    const ov_anim::Vec3 a = ov_anim::transform_point(bow[6].transform, {0.0f, -0.5f, 0.0f});
    const ov_anim::Vec3 b = ov_anim::transform_point(bow[6].transform, {0.0f, 0.5f, 0.0f});
    const float along = std::clamp(ov_anim::dot(palms[1] - a, b - a) / ov_anim::dot(b - a, b - a), 0.0f, 1.0f);
    const float to_string = ov_anim::length(palms[1] - ov_anim::lerp(a, b, along));
    EXPECT_GT(to_string, 0.03f) << "the draw hand at the string at " << c.speed << " m/s";
    EXPECT_LT(to_string, 0.065f) << "the draw hand at the string at " << c.speed << " m/s";
    EXPECT_GT(along, 0.05f) << "between the nock and the lower tip";
    EXPECT_LT(along, 0.95f) << "between the nock and the lower tip";
  }
}

// The staff at rest rises from the lower right, leaning ahead and a little in: its head high in the view right of
// the middle, its pole passing the middle's height well to the right, so the middle where the player aims stays
// clear. The hand holds the pole among its fingers.
TEST(ViewModel, TheStaffAtRestRisesFromTheLowerRightClearOfTheMiddle) {
  for (const auto& c : kRestAndWalk) {
    const ViewModelState s = placed_at(2, c.speed, c.clock);
    const std::vector<ViewPiece> staff = pieces_of(s, 5);
    ASSERT_EQ(staff.size(), 2u);
    const Outline o = outline_of(staff, "gear/staff");
    const Outline head = outline_of(std::span(&staff[1], 1), "gear/staff");
    EXPECT_GT(o.covered, 0.005) << "the staff shows at " << c.speed << " m/s";
    EXPECT_LT(o.covered, 0.05) << "at " << c.speed << " m/s";
    EXPECT_EQ(o.middle, 0.0) << "clear of the middle at " << c.speed << " m/s";
    EXPECT_GT(o.left, 0.05) << "right of the middle at " << c.speed << " m/s";
    EXPECT_GT(o.right, 0.3) << "from the right-hand side at " << c.speed << " m/s";
    EXPECT_GT(o.beside, 0.15) << "passing the middle's height well to the right at " << c.speed << " m/s";
    EXPECT_GT(head.top, 0.5) << "the head high in the view at " << c.speed << " m/s";
    EXPECT_GT(head.left, 0.05) << "right of the middle at " << c.speed << " m/s";
    const std::vector<ov_anim::Vec3> palms = palms_of(s);
    ASSERT_EQ(palms.size(), 1u);
    EXPECT_NEAR(ov_anim::length(ov_anim::transform_point(staff[0].transform, {}) - palms[0]), 0.06f, 1e-4f);
  }
}

// The pieces of a held shot as the presenter steps and places it.
ViewModelState shot(ov_app::testing::HeldShot which) {
  ViewModelState s;
  ov_app::testing::step_held_shot(s, which);
  return s;
}

// The point `p` of piece `piece` on the picture.
Point seen(const ViewPiece& piece, ov_anim::Vec3 p) { return on_picture(ov_anim::transform_point(piece.transform, p)); }

// Halfway through the forehand the blade cuts across the middle of the view, down from the upper left to the
// hand at the lower right: the tip, well left of the middle and above it, leads; the hand, which came in from
// the right corner, stays right of the middle and low. (At rest the whole sword stays right of the middle.)
TEST(ViewModel, MidSwingTheForehandCutsAcrossTheMiddle) {
  const ViewModelState s = shot(ov_app::testing::HeldShot::MidSwing);
  EXPECT_EQ(s.last_act, act(ActState::WindUp));
  const auto sword = std::ranges::find_if(s.pieces, [](const ViewPiece& p) { return p.gear == 1; });
  ASSERT_NE(sword, s.pieces.end());
  const Outline o = outline_of(std::span(&*sword, 1), "gear/sword");
  const Point tip = seen(*sword, {0.0f, 0.83f, 0.0f});
  const Point hilt = seen(*sword, {});
  EXPECT_LT(tip.first, -0.2) << "the tip left of the middle";
  EXPECT_GT(tip.second, 0.2) << "the tip above the middle";
  EXPECT_GT(hilt.first, 0.1) << "the hand still right of the middle";
  EXPECT_LT(hilt.second, -0.3) << "the hand low";
  EXPECT_GT(o.middle, 0.3) << "the blade across the middle";
  EXPECT_GT(o.covered, 0.01);
  const ViewModelState rest = shot(ov_app::testing::HeldShot::SwordAndShield);
  const auto at_rest = std::ranges::find_if(rest.pieces, [](const ViewPiece& p) { return p.gear == 1; });
  ASSERT_NE(at_rest, rest.pieces.end());
  EXPECT_GT(outline_of(std::span(&*at_rest, 1), "gear/sword").left, 0.05);
}

// Drawn most of the way, the bow is raised before the middle, its string pulled back toward the eyes with the
// arrow on it: the arrow points at the middle from below, its head just under the aim; the limbs bend in
// toward the archer; the draw hand holds the nock and the bow hand shows its closed fingers.
TEST(ViewModel, TheBowDrawnAimsItsArrowAtTheMiddleFromBelow) {
  const ViewModelState s = shot(ov_app::testing::HeldShot::BowDrawn);
  EXPECT_NEAR(s.draw, 0.7f, 1e-4f);
  const std::vector<ViewPiece> arrows = pieces_of(s, 4);
  ASSERT_EQ(arrows.size(), 1u);
  const Point head = seen(arrows[0], {0.0f, 0.72f, 0.0f});
  const Point nock = seen(arrows[0], {});
  EXPECT_LT(std::fabs(head.first), 0.12) << "the arrow's head at the middle";
  EXPECT_LT(head.second, 0.0) << "below the aim";
  EXPECT_GT(head.second, -0.3) << "just below the aim";
  EXPECT_LT(nock.second, head.second) << "pointing up into the view";
  const Outline arrow = outline_of(arrows, "gear/arrow");
  EXPECT_GT(arrow.covered, 0.0005);
  // The bow: its riser before the middle, both limb tips drawn in toward the eyes.
  const std::vector<ViewPiece> bow = pieces_of(s, 3);
  ASSERT_EQ(bow.size(), 7u);
  const ov_anim::Vec3 riser = ov_anim::transform_point(bow[0].transform, {});
  const Outline o = outline_of(bow, "gear/bow");
  EXPECT_LT(o.left, 0.0) << "the bow reaches left of the middle";
  EXPECT_GT(o.right, 0.0);
  ViewModelState bow_rest;
  bow_rest.shown = 1;
  place_view_model(bow_rest, 7, 0.0f);
  for (const bool upper : {true, false}) {
    const ov_anim::Vec3 drawn_tip =
        ov_anim::transform_point(bow[0].transform, ov_anim::viewmodel::limb_tip(s.draw, upper));
    const ov_anim::Vec3 straight_tip =
        ov_anim::transform_point(bow[0].transform, ov_anim::viewmodel::limb_tip(0.0f, upper));
    EXPECT_GT(drawn_tip.z, straight_tip.z + 0.01f) << (upper ? "upper" : "lower") << " tip drawn in";
  }
  // The string's halves meet at the draw hand's fingers, pulled back toward the eyes from the riser.
  const ov_anim::Vec3 meet = ov_anim::transform_point(bow[5].transform, {0.0f, 0.5f, 0.0f});
  EXPECT_GT(meet.z, riser.z + 0.3f) << "the string drawn back";
  const std::vector<ov_anim::Vec3> palms = palms_of(s);
  ASSERT_EQ(palms.size(), 2u);
  EXPECT_LT(ov_anim::length(palms[1] - meet), 0.08f) << "the draw hand at the nock";
  const auto fingers = std::ranges::count_if(s.pieces, [](const ViewPiece& p) { return p.gear == 0 && p.part == kBowHandDrawing; });
  EXPECT_EQ(fingers, 1);
  EXPECT_EQ(std::ranges::count_if(bow_rest.pieces, [](const ViewPiece& p) { return p.gear == 0 && p.part == kBowHandAtRest; }), 1);
  EXPECT_TRUE(pieces_of(bow_rest, 4).empty()) << "no arrow on the string at rest";
}

// As the spell goes the staff is thrust ahead from where the cast gathered it, its head pointing in at the
// middle where the player aims: the head just above the middle, nearer it than at rest; the hand stays low at
// the right.
TEST(ViewModel, TheStaffThrustAheadAsTheSpellGoes) {
  const ViewModelState s = shot(ov_app::testing::HeldShot::StaffCast);
  EXPECT_EQ(s.last_act, act(ActState::Recover));
  ViewModelState rest;
  rest.shown = 1;
  place_view_model(rest, 2, 0.0f);
  const std::vector<ViewPiece> staff = pieces_of(s, 5), staff_rest = pieces_of(rest, 5);
  ASSERT_EQ(staff.size(), 2u);
  ASSERT_EQ(staff_rest.size(), 2u);
  const Outline head = outline_of(std::span(&staff[1], 1), "gear/staff");
  const Outline head_rest = outline_of(std::span(&staff_rest[1], 1), "gear/staff");
  const Outline o = outline_of(staff, "gear/staff");
  EXPECT_LT(head.left, head_rest.left - 0.03) << "the head nearer the middle";
  EXPECT_LT(head.top, head_rest.top - 0.3) << "the head pointing in, lower than it stands at rest";
  EXPECT_GT(head.top, 0.0) << "the head above the middle";
  EXPECT_LT(head.left, 0.1) << "the head at the middle";
  EXPECT_GT(o.covered, 0.005);
  const std::vector<ov_anim::Vec3> palms = palms_of(s);
  ASSERT_EQ(palms.size(), 1u);
  EXPECT_GT(on_picture(palms[0]).first, 0.2) << "the hand at the right";
  EXPECT_LT(on_picture(palms[0]).second, -0.4) << "the hand low";
  const ov_anim::Vec3 grip = ov_anim::transform_point(staff[0].transform, {});
  const ov_anim::Vec3 gathered = kViewPoses[kStaffGather].at + ov_anim::rotate(kViewPoses[kStaffGather].turn, {0.0f, 0.0f, -0.06f});
  EXPECT_LT(grip.z, gathered.z - 0.1f) << "thrust ahead of where the cast gathered it";
}

// Aboard a boat the view model hides only while that boat's view has its oars out (its first flag bit clear):
// the rower's own arms are at the oars. Shipped oars, a boat not among the views, or being ashore hide nothing.
TEST(ViewModel, HiddenAboardABoatWhoseOarsAreOut) {
  std::vector<ov_sim::view::BoatView> boats(2);
  boats[0].index = 4;
  boats[0].oars_idle = 0;
  boats[1].index = 7;
  boats[1].oars_idle = 1;
  const struct {
    const char* name;
    std::uint32_t aboard;
    std::uint32_t boat;
    std::uint8_t shown;
  } cases[] = {{"ashore", 0, 4, 1}, {"oars out", 1, 4, 0}, {"oars shipped", 1, 7, 1}, {"a boat not listed", 1, 9, 1}};
  for (const auto& c : cases) {
    ViewModelState s;
    ov_sim::view::EntityView v = own_view();
    v.aboard = c.aboard;
    v.aboard_id = c.boat;
    step_view_model(s, v, {}, 0.016f, {}, 0.0f, 0.0f, {.boats = boats});
    EXPECT_EQ(s.shown, c.shown) << c.name;
    place_view_model(s, 6, 0.0f);
    EXPECT_EQ(s.pieces.empty(), c.shown == 0) << c.name;
  }
}

// The figures step hands the view model the boat views it is given: the player at a rowed boat's oars sees no
// view model.
TEST(ViewModel, TheFiguresStepHidesItAtTheOarsOfTheBoatViewsItIsGiven) {
  for (const std::uint8_t idle : {0, 1}) {
    Figures figures = new_figures();
    ov_sim::view::EntityView v = own_view();
    v.aboard = 1;
    v.aboard_id = 2;
    const std::vector<ov_sim::view::EntityView> views{v};
    std::vector<ov_sim::view::BoatView> boats(1);
    boats[0].index = 2;
    boats[0].oars_idle = idle;
    FigureFrameInput in;
    in.views = views;
    in.player = v.id;
    in.dt = 1.0f / 60.0f;
    in.view_flags.boats = boats;
    step_figures(figures, in);
    EXPECT_EQ(figures.view_model.shown, idle) << "oars idle " << int{idle};
  }
}

// A turning camera sways the held pieces: 0.0003 m for each degree a second, at most 0.05 m, right as the view
// turns left (yaw rising) and down as it looks up; a turn across the half turn goes the short way.
TEST(ViewModel, TheHeldPiecesLagATurningCameraAndSettleBack) {
  const float per_frame = 0.0003f * 0.01f * 180.0f / 3.14159265f * 60.0f;  // 0.01 rad in 1/60 s
  const struct {
    const char* name;
    float yaw, pitch, seconds;
    std::array<float, 2> sway;
  } cases[] = {
      {"a slow turn left", 0.01f, 0.0f, 1.0f / 60.0f, {per_frame, 0.0f}},
      {"a slow turn right", -0.01f, 0.0f, 1.0f / 60.0f, {-per_frame, 0.0f}},
      {"looking up", 0.0f, 0.01f, 1.0f / 60.0f, {0.0f, -per_frame}},
      {"a quick turn, held at the limit", 0.1f, -0.1f, 1.0f / 60.0f, {0.05f, 0.05f}},
      {"across the half turn", 0.01f - 2.0f * 3.14159265f, 0.0f, 1.0f / 60.0f, {per_frame, 0.0f}},
      {"no time", 0.01f, 0.01f, 0.0f, {0.0f, 0.0f}},
  };
  for (const auto& c : cases) {
    const std::array<float, 2> got = turn_sway(c.yaw, c.pitch, c.seconds);
    EXPECT_NEAR(got[0], c.sway[0], 2e-5f) << c.name;
    EXPECT_NEAR(got[1], c.sway[1], 2e-5f) << c.name;
  }

  constexpr float kDt = 1.0f / 60.0f;
  ViewModelState s;
  const ov_sim::view::EntityView v = own_view();
  step_view_model(s, v, {}, kDt, {}, 0.0f, 0.0f, {});
  EXPECT_EQ(s.sway[0], 0.0f) << "the first frame has no turn to lag";
  step_view_model(s, v, {}, kDt, {}, 0.01f, 0.0f, {});
  const float settle = std::exp(-10.0f * kDt);
  EXPECT_NEAR(s.sway[0], per_frame * (1.0f - settle), 1e-6f);
  // The sword is carried by the sway, against the same state without it.
  ViewModelState still = s;
  still.sway = {0.0f, 0.0f};
  place_view_model(s, 6, 0.0f);
  place_view_model(still, 6, 0.0f);
  const ov_anim::Vec3 moved = ov_anim::transform_point(pieces_of(s, 1).front().transform, {}) -
                              ov_anim::transform_point(pieces_of(still, 1).front().transform, {});
  EXPECT_NEAR(moved.x, s.sway[0], 1e-6f);
  EXPECT_NEAR(moved.y, 0.0f, 1e-6f);
  const float swayed = s.sway[0];
  step_view_model(s, v, {}, kDt, {}, 0.01f, 0.0f, {});
  EXPECT_NEAR(s.sway[0], swayed * settle, 1e-6f) << "the turn stopped: it settles by e^(-10 dt)";
}

// With the gear sheathed the view model holds no gear, whatever is held: only the two empty hands, low at each
// side, the left the right's mirror image. Drawn again, the gear comes back.
TEST(ViewModel, SheathedGearLeavesTheTwoEmptyHandsMirrored) {
  for (const std::uint8_t held : {0, 6, 7}) {
    SCOPED_TRACE(int{held});
    ViewModelState s;
    ov_sim::view::EntityView v = own_view();
    v.combat_b17 = 1;
    step_view_model(s, v, {}, 0.016f, {}, 0.0f, 0.0f, {});
    place_view_model(s, held, 0.0f);
    ASSERT_FALSE(s.pieces.empty());
    EXPECT_TRUE(std::all_of(s.pieces.begin(), s.pieces.end(), [](const ViewPiece& p) { return p.gear == 0; }));
    const std::vector<ov_anim::Vec3> palms = palms_of(s);
    ASSERT_EQ(palms.size(), 2u);
    EXPECT_LT(ov_anim::length(palms[0] - kEmptyHand.at), 0.1f);
    EXPECT_NEAR(palms[1].x, -palms[0].x, 1e-6f);
    EXPECT_NEAR(palms[1].y, palms[0].y, 1e-6f);
    EXPECT_NEAR(palms[1].z, palms[0].z, 1e-6f);
    v.combat_b17 = 0;
    step_view_model(s, v, {}, 0.016f, {}, 0.0f, 0.0f, {});
    place_view_model(s, held, 0.0f);
    EXPECT_TRUE(std::any_of(s.pieces.begin(), s.pieces.end(), [](const ViewPiece& p) { return p.gear != 0; }));
  }
}

// A climber's view at height `climbed` over the ground where the climb began (the climb starts at 0), the eyes
// 1.6 m over the feet.
struct Climber {
  ov_sim::view::EntityView view;
  ov_anim::Vec3 camera;
};
Climber climber(std::uint8_t variant, double climbed, double heading = 0.0) {
  ov_sim::view::EntityView v = own_view();
  v.climb_state = variant;
  v.climb_heading = heading;
  v.pos = {0.0, climbed, 0.0};
  v.radius = 0.4;
  return {v, {0.0f, static_cast<float>(climbed) + 1.6f, 0.0f}};
}

// Up a wall the hands go over each other at each hold, 0.32 m apart from where the eyes were at the start: the
// leading hand 0.15 m over them, the other a hold below, each 0.12 m to its side and 0.25 m ahead of the body
// (0.4 m across); between holds a hand stays on its hold.
TEST(ViewModel, UpAWallTheHandsGoHandOverHand) {
  const struct {
    double climbed;
    float right, left;  // the anchors' heights, world metres
  } cases[] = {
      {0.0, 1.75f, 1.43f}, {0.1, 1.75f, 1.43f}, {0.32, 1.75f, 2.07f}, {0.45, 1.75f, 2.07f}, {0.64, 2.39f, 2.07f},
  };
  ViewModelState s;
  for (const auto& c : cases) {
    const Climber k = climber(3, c.climbed);
    climb_anchors(s, k.view, k.camera, {}, 1.0f / 60.0f);
    EXPECT_NEAR(s.anchors[0].y, c.right, 1e-5f) << c.climbed;
    EXPECT_NEAR(s.anchors[1].y, c.left, 1e-5f) << c.climbed;
    EXPECT_NEAR(s.anchors[0].x, 0.12f, 1e-6f);
    EXPECT_NEAR(s.anchors[1].x, -0.12f, 1e-6f);
    EXPECT_NEAR(s.anchors[0].z, -0.65f, 1e-6f);
  }
  // Facing −x, the right hand is toward −z.
  ViewModelState turned;
  const Climber k = climber(3, 0.0, 3.14159265 / 2.0);
  climb_anchors(turned, k.view, k.camera, {}, 1.0f / 60.0f);
  EXPECT_NEAR(turned.anchors[0].x, -0.65f, 1e-6f);
  EXPECT_NEAR(turned.anchors[0].z, -0.12f, 1e-6f);
  // Held long enough, the hands are on their holds and hold nothing else.
  for (int f = 0; f < 60; ++f) climb_anchors(turned, k.view, k.camera, {}, 1.0f / 60.0f);
  turned.root = ov_anim::rotation_scale_translation({}, 1.0f, k.camera);
  turned.shown = 1;
  place_view_model(turned, 6, 0.0f);
  EXPECT_TRUE(std::all_of(turned.pieces.begin(), turned.pieces.end(), [](const ViewPiece& p) { return p.gear == 0; }));
  const std::vector<ov_anim::Vec3> palms = palms_of(turned);
  ASSERT_EQ(palms.size(), 2u);
  for (std::size_t h = 0; h < 2; ++h) EXPECT_LT(ov_anim::length(palms[h] - (turned.anchors[h] - k.camera)), 0.1f) << h;
}

// On a ladder the hands take the rungs the step cycle gives them, one hand moving at a time (drawn back toward
// the climber as it lifts), and rest on rungs 0.32 m apart; never above 0.15 m over the eyes nor 0.7 m below.
TEST(ViewModel, OnALadderTheHandsTakeTheRungsOneAtATime) {
  ViewModelState s;
  // The ladder, twelve rungs of 0.32 m, from 0.8 m below where the climb began.
  const double bottom = -0.8, length = 12 * 0.32;
  std::array<int, 2> lifted{};
  std::array<std::vector<float>, 2> rests;
  for (int i = 0; i <= 80; ++i) {
    Climber k = climber(2, 0.02 * i);
    k.view.climb_a = bottom + length;
    k.view.climb_b = length;
    climb_anchors(s, k.view, k.camera, {}, 1.0f / 60.0f);
    std::array<bool, 2> moving{};
    for (std::size_t h = 0; h < 2; ++h) {
      const ov_anim::Vec3 a = s.anchors[h];
      EXPECT_LE(a.y, k.camera.y + 0.15f + 1e-5f);
      EXPECT_GE(a.y, k.camera.y - 0.7f - 1e-5f);
      EXPECT_LE(a.z, -0.55f) << "drawn back by at most a tenth of a metre";
      moving[h] = a.z > -0.65f + 1e-5f;
      lifted[h] += moving[h] ? 1 : 0;
      const bool clamped =
          std::fabs(a.y - (k.camera.y + 0.15f)) < 1e-4f || std::fabs(a.y - (k.camera.y - 0.7f)) < 1e-4f;
      if (!moving[h] && !clamped) {
        const double rungs = (a.y - bottom) / 0.32;
        EXPECT_NEAR(rungs, std::round(rungs), 1e-3) << "hand " << h << " rests between rungs at " << i;
        rests[h].push_back(a.y);
      }
    }
    EXPECT_FALSE(moving[0] && moving[1]) << "both hands off their rungs at " << i;
  }
  for (std::size_t h = 0; h < 2; ++h) {
    EXPECT_GT(lifted[h], 0) << h;
    std::sort(rests[h].begin(), rests[h].end());
    const auto distinct =
        std::unique(rests[h].begin(), rests[h].end(), [](float a, float b) { return std::fabs(a - b) < 1e-4f; }) -
        rests[h].begin();
    EXPECT_GE(distinct, 2) << "hand " << h << " went rung to rung";
  }
}

// The hands hold a vault's top until four fifths of the move, then let go, their weights following at rate 12;
// after the climb they let go too, the anchors kept where they were (and shifted with the render origin).
TEST(ViewModel, TheHandsLetGoPastAVaultsFourFifthsAndAfterTheClimb) {
  constexpr float kDt = 1.0f / 30.0f;
  const float f = 1.0f - std::exp(-12.0f * kDt);
  ViewModelState s;
  Climber k = climber(0, 0.0);
  k.view.climb_a = 1.1;
  k.view.climb_progress = 0.79;
  climb_anchors(s, k.view, k.camera, {}, kDt);
  EXPECT_NEAR(s.anchor_weights[0], f, 1e-6f);
  EXPECT_NEAR(s.anchors[0].y, 1.1f, 1e-6f) << "on the top";
  EXPECT_NEAR(s.anchors[1].y, 1.1f, 1e-6f);
  k.view.climb_progress = 0.8;
  climb_anchors(s, k.view, k.camera, {}, kDt);
  EXPECT_NEAR(s.anchor_weights[1], f * (1.0f - f), 1e-6f);
  // A top far below the eyes is reached at 0.7 m below them.
  ViewModelState low;
  k.view.climb_a = 0.3;
  climb_anchors(low, k.view, k.camera, {}, kDt);
  EXPECT_NEAR(low.anchors[0].y, 0.9f, 1e-6f);

  // Through the figures step: the climb ends, the origin moves by (10, 0, -4): the anchors keep their world
  // places.
  Figures figures = new_figures();
  k = climber(1, 0.0);
  k.view.climb_a = 1.4;
  std::vector<ov_sim::view::EntityView> views{k.view};
  FigureFrameInput in;
  in.views = views;
  in.player = k.view.id;
  in.dt = kDt;
  in.camera = k.camera;
  step_figures(figures, in);
  const std::array<ov_anim::Vec3, 2> held = figures.view_model.anchors;
  const float weight = figures.view_model.anchor_weights[0];
  views[0].climb_state = ov_sim::view::kNoPart;
  in.origin = {10.0, 0.0, -4.0};
  in.camera = k.camera - ov_anim::Vec3{10.0f, 0.0f, -4.0f};
  step_figures(figures, in);
  for (std::size_t h = 0; h < 2; ++h) {
    EXPECT_NEAR(figures.view_model.anchors[h].x, held[h].x - 10.0f, 1e-5f);
    EXPECT_NEAR(figures.view_model.anchors[h].z, held[h].z + 4.0f, 1e-5f);
  }
  EXPECT_NEAR(figures.view_model.anchor_weights[0], weight * (1.0f - f), 1e-6f);
}

}  // namespace
}  // namespace ov_app::figures
