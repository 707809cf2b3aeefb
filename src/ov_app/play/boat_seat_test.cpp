/*
 * Checks the seat that `boat_seat` reads for a player aboard a boat, on its own and through
 * `move_camera`. The helpers build a tilted boat and a player placed on one of its seats, then
 * work out the rower's eye separately from the record's eye path, so the camera's final position
 * has a second calculation to match. The other tests pin down which eye is chosen, when there is
 * no seat, and how rower records are chosen and reused as looks change.
 */
#include "ov_app/play/boat_seat.hpp"

#include "ov_sim/view/pose.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace ov_app::play {
namespace {

constexpr std::uint32_t kRower = 7;

// Heading, pitch and roll are all nonzero and different, so an eye left unturned or two swapped
// tilts would show in the comparisons.
ov_sim::view::BoatView boat(std::uint32_t index, double phase) {
  ov_sim::view::BoatView b;
  b.index = index;
  b.pos = {40.0, 1.5, -12.0};
  b.heading = 0.7;
  b.pitch = 0.05;
  b.roll = -0.08;
  b.phase = phase;
  b.seats = {kRower, 0};
  return b;
}

// The player in seat `seat` of boat `index`, where the simulation sets a seated body: on the seat.
ov_sim::view::EntityView me_in(const ov_sim::view::BoatView& b, std::uint8_t seat) {
  ov_sim::view::EntityView v;
  v.id = kRower;
  v.aboard = 1;
  v.aboard_id = b.index;
  v.aboard_b = seat;
  const ov_sim::view::Pose pose{{b.pos[0], b.pos[1], b.pos[2]}, b.heading, b.pitch, b.roll};
  // The seat's eye is relative to the player's position, so he must stand exactly on the seat
  // point. The rower's offsets, 0.2018 up and 0.1 along z, are the ones `rowers_eye` adds to the
  // path point.
  const ov_sim::view::Point3 at = ov_sim::view::posed_point(pose, {0.0, seat == 0 ? 0.2018 : 0.2581, seat == 0 ? 0.1 : -1.0});
  v.pos = {at.x, at.y, at.z};
  return v;
}

// The eye at the oars written out step by step: the phase of the stroke (1.55 s of it at rest), the two
// neighbouring points of the record's eye path and their blend, raised onto the seat and carried by the boat.
ov_sim::view::Point3 rowers_eye(const boats::RowerRecord& r, const ov_sim::view::BoatView& b) {
  const double f = b.oars_idle != 0 ? 1.55 / 2.6 : b.phase / 2.6;
  double frac = f - std::floor(f);
  if (frac < 0.0) frac += 1.0;
  // At phase 1.0, u is 1.0 / 2.6 * 64 = 24.6, which blends points 24 and 25 with a weight of about
  // 0.62 on the second.
  const double u = frac * 64.0;
  // A tiny negative phase can round `frac` up to 1.0 and give u = 64; the cap keeps the index at
  // 63, and the weight of 1 then lands on point 0.
  const auto i = static_cast<std::size_t>(std::min(std::floor(u), 63.0));
  // The path is a closed loop: phase 2.599 gives u of about 63.98, so point 63 blends into point
  // 0.
  const std::size_t j = (i + 1) % 64;
  const double w = u - static_cast<double>(i);
  ov_sim::view::Point3 e;
  e.x = (1.0 - w) * r.eye_path[i][0] + w * r.eye_path[j][0];
  e.y = (1.0 - w) * r.eye_path[i][1] + w * r.eye_path[j][1] + 0.2018;
  e.z = (1.0 - w) * r.eye_path[i][2] + w * r.eye_path[j][2] + 0.1;
  return ov_sim::view::posed_point({{b.pos[0], b.pos[1], b.pos[2]}, b.heading, b.pitch, b.roll}, e);
}

// The camera after a second seated in `b`, looking along the boat.
CameraPose seated_camera(CameraState& camera, const ov_sim::view::EntityView& me, const ov_sim::view::BoatView& b,
                         boats::BoatsView& view) {
  // The extra boat with index 0 comes first, so taking the first entry instead of matching the
  // index would read the wrong phase.
  const std::vector<ov_sim::view::BoatView> boats{boat(0, 0.0), b};
  ViewInput input{.pos = me.pos, .controls = true};
  input.seat = boat_seat(me, boats, &view, std::nullopt);
  // Sixty frames make one second, longer than the 0.4 s of `kSeatEase`, so both the move onto the
  // seat and a change of eye have finished before the pose is read.
  for (int k = 0; k < 60; ++k) move_camera(camera, input, b.heading, 0.0, 1.0 / 60.0, nullptr);
  return camera.pose;
}

TEST(BoatSeat, RowingMovesTheFirstPersonEyeAlongTheRowersEyePath) {
  boats::BoatsView view = boats::new_boats_view(std::nullopt);
  struct Case {
    double phase;
    std::uint8_t idle;
  };
  // Stroke times on path points and between them, the last just short of the wrap, and the oars shipped.
  const Case cases[] = {{0.0, 0}, {0.65, 0}, {1.0, 0}, {1.9, 0}, {2.599, 0}, {0.3, 1}};
  std::vector<Vec3> eyes;
  // One camera serves all the cases, so the last one, with the oars shipped, also eases from the
  // rowing eye to the resting one.
  CameraState camera;
  for (const Case& c : cases) {
    ov_sim::view::BoatView b = boat(3, c.phase);
    b.oars_idle = c.idle;
    const ov_sim::view::EntityView me = me_in(b, 0);
    const CameraPose pose = seated_camera(camera, me, b, view);
    const ov_sim::view::Point3 want = rowers_eye(view.rowers[0], b);
    EXPECT_NEAR(pose.pos[0], want.x, 1e-5) << c.phase;
    EXPECT_NEAR(pose.pos[1], want.y, 1e-5) << c.phase;
    EXPECT_NEAR(pose.pos[2], want.z, 1e-5) << c.phase;
    eyes.push_back(pose.pos);
  }
  // The stroke carries the eye fore and aft by a good part of a metre.
  double most = 0.0;
  // Every case has the same boat position and heading, so the horizontal distance from the first
  // eye comes from the stroke alone.
  for (const Vec3& e : eyes) most = std::max(most, std::hypot(e[0] - eyes[0][0], e[2] - eyes[0][2]));
  EXPECT_GT(most, 0.1);
}

TEST(BoatSeat, ThePassengerSeesFromPointEightAboveHisSeatAndNoBoatGivesNoSeat) {
  boats::BoatsView view = boats::new_boats_view(std::nullopt);
  const ov_sim::view::BoatView b = boat(2, 1.0);
  const std::vector<ov_sim::view::BoatView> boats{b};
  const std::optional<BoatSeat> passenger = boat_seat(me_in(b, 1), boats, &view, std::nullopt);
  ASSERT_TRUE(passenger);
  EXPECT_EQ(passenger->eye, (Vec3{0.0, 0.8, 0.0}));
  EXPECT_EQ(passenger->kind, 0);
  EXPECT_EQ(passenger->heading, 0.7);
  EXPECT_EQ(passenger->tilt_x, -0.08) << "the roll";
  EXPECT_EQ(passenger->tilt_z, 0.05) << "the pitch";
  EXPECT_FALSE(view.player_rower) << "no rower record is chosen for a passenger";

  ov_sim::view::EntityView ashore = me_in(b, 0);
  ashore.aboard = 0;
  EXPECT_FALSE(boat_seat(ashore, boats, &view, std::nullopt));
  ov_sim::view::EntityView lost = me_in(b, 0);
  lost.aboard_id = 9;
  EXPECT_FALSE(boat_seat(lost, boats, &view, std::nullopt)) << "his boat is not in the list";
  const std::optional<BoatSeat> no_view = boat_seat(me_in(b, 0), boats, nullptr, std::nullopt);
  ASSERT_TRUE(no_view);
  EXPECT_EQ(no_view->eye, (Vec3{0.0, 0.8, 0.0})) << "a world without boats' resource";

  ov_sim::view::BoatView other = b;
  // The player's view still says seat 0, but the boat lists another id there; the rower's eye
  // needs both to agree.
  other.seats = {kRower + 1, kRower};
  const std::optional<BoatSeat> someone_rows = boat_seat(me_in(other, 0), std::vector{other}, &view, std::nullopt);
  ASSERT_TRUE(someone_rows);
  EXPECT_EQ(someone_rows->kind, 0) << "the rower's seat holds someone else";
}

TEST(BoatSeat, AtTheOarsTheEyeRidesThePlayersOwnBodyFromTheFirstFrame) {
  boats::BoatsView view = boats::new_boats_view(std::nullopt);
  const ov_sim::view::BoatView b = boat(1, 0.8);
  const std::vector<ov_sim::view::BoatView> boats{b};
  const ov_sim::view::EntityView me = me_in(b, 0);
  const std::optional<BoatSeat> plain = boat_seat(me, boats, &view, std::nullopt);
  ASSERT_TRUE(plain);
  EXPECT_EQ(view.player_rower, 0u) << "without looks, the start-up record of the default looks";
  EXPECT_EQ(plain->kind, 1);

  boats::LooksBytes tall = boats::kRowerLooks;
  tall[4] = 7;
  const std::optional<BoatSeat> own = boat_seat(me, boats, &view, tall);
  ASSERT_TRUE(own);
  ASSERT_EQ(view.rowers.size(), 2u);
  EXPECT_EQ(view.player_rower, 1u);
  EXPECT_EQ(view.rowers[1].body_key, 0x7100u);
  EXPECT_GT(own->eye[1], plain->eye[1]) << "the taller body sits higher";
  // Asking again with the same looks must find the existing record, since this runs every frame
  // and the list would otherwise keep growing.
  boat_seat(me, boats, &view, tall);
  EXPECT_EQ(view.rowers.size(), 2u) << "one record a body shape";

  ov_sim::view::BoatView shipped = b;
  shipped.oars_idle = 1;
  EXPECT_EQ(boat_seat(me, std::vector{shipped}, &view, tall)->kind, 2);
}

}  // namespace
}  // namespace ov_app::play
