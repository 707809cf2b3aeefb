#include "ov_app/figures_view.hpp"

#include "ov_assets/testing/sample_models.hpp"
#include "ov_assets/trunk/trunk.hpp"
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

// Where pieces of the view model fall in a picture of the game's default view (75 degrees high, 16:9): the
// outline of their model parts' points as the camera sees them, in the picture's -1..1 square, x right and y up.
struct Outline {
  double covered = 0.0;  // the share of the picture they cover
  double middle = 0.0;   // the share they cover of the middle where the player aims (a square a tenth as high)
  double right = -1.0;   // their rightmost, topmost and leftmost reach inside the picture
  double top = -1.0;
  double left = 1.0;
  double beside = 1.0;  // their leftmost reach at the middle's height
};

using Point = std::pair<double, double>;

double cross(Point o, Point a, Point b) {
  return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
}

// The convex hull of `points`, counter-clockwise, the first point not repeated.
std::vector<Point> hull_of(std::vector<Point> points) {
  std::ranges::sort(points);
  std::vector<Point> hull(2 * points.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0.0) --k;
    hull[k++] = points[i];
  }
  for (std::size_t i = points.size() - 1, lower = k + 1; i > 0; --i) {
    while (k >= lower && cross(hull[k - 2], hull[k - 1], points[i - 1]) <= 0.0) --k;
    hull[k++] = points[i - 1];
  }
  hull.resize(k - 1);
  return hull;
}

constexpr double kTanY = 0.76732698797896;  // tan(37.5 degrees)
constexpr double kTanX = kTanY * 16.0 / 9.0;

Point on_picture(ov_anim::Vec3 c) { return {c.x / -c.z / kTanX, c.y / -c.z / kTanY}; }

Outline outline_of(std::span<const ViewPiece> pieces, std::string_view model) {
  auto parsed = ov_assets::trunk::parse_model_file(ov_assets::testing::sample_model(model));
  EXPECT_TRUE(parsed.has_value()) << model;
  if (!parsed) return {};
  // Every point lies before the eye, so each piece's outline is the convex hull of its projected points.
  std::vector<std::vector<Point>> hulls;
  for (const ViewPiece& piece : pieces) {
    const auto& parts = parsed->model.parts;
    EXPECT_LT(piece.part, parts.size()) << model;
    if (piece.part >= parts.size() || parts[piece.part].empty()) continue;
    std::vector<Point> points;
    for (const auto& p : parsed->model.meshes[parts[piece.part].front()].positions) {
      const ov_anim::Vec3 c = ov_anim::transform_point(piece.transform, {p[0], p[1], p[2]});
      EXPECT_LT(c.z, -0.05f) << "a point of " << model << " at or behind the eye";
      points.push_back(on_picture(c));
    }
    hulls.push_back(hull_of(std::move(points)));
  }
  // The picture sampled on a 320 by 180 grid.
  Outline out;
  constexpr int kColumns = 320, kRows = 180;
  std::size_t inside = 0, middle = 0, in_middle = 0;
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const Point at{-1.0 + (column + 0.5) * 2.0 / kColumns, -1.0 + (row + 0.5) * 2.0 / kRows};
      const bool aimed = std::fabs(at.second) < 0.1 && std::fabs(at.first) < 0.1 * 9.0 / 16.0;
      middle += aimed ? 1 : 0;
      const bool in = std::ranges::any_of(hulls, [&](const std::vector<Point>& hull) {
        for (std::size_t i = 0; i < hull.size(); ++i) {
          if (cross(hull[i], hull[(i + 1) % hull.size()], at) < 0.0) return false;
        }
        return !hull.empty();
      });
      if (!in) continue;
      ++inside;
      in_middle += aimed ? 1 : 0;
      out.right = std::max(out.right, at.first);
      out.top = std::max(out.top, at.second);
      out.left = std::min(out.left, at.first);
      if (std::fabs(at.second) < 0.1) out.beside = std::min(out.beside, at.first);
    }
  }
  out.covered = static_cast<double>(inside) / (kColumns * kRows);
  out.middle = static_cast<double>(in_middle) / static_cast<double>(middle);
  return out;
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

}  // namespace
}  // namespace ov_app::figures
