/*
 * Takes a person off a horse, either by choice or thrown, and settles what becomes of the horse
 * and of the other person on it. `law_dismounts` empties a queue of ids into `dismount`, which
 * looks up the person, the horse and the one sitting behind, and passes them as pointers to
 * `dismount_person`. All changes and events are made there, and it leaves the horse waiting,
 * bolting or in the hands of the passenger.
 */
#include "ov_sim/systems/horse/dismount.hpp"

#include "ov_base/math.hpp"
#include "ov_sim/records/horse_events.hpp"
#include "ov_sim/systems/horse/dismount_parts.hpp"

#include <cmath>

namespace ov_sim::systems::horse {

namespace {

using ::ov_sim::riding::Horse;
using ::ov_sim::riding::Rider;

// The horse's frame: it faces (-s, -c), its right hand is (c, -s), its back (s, c).
struct Frame {
  double x;
  double z;
  double s;
  double c;
  double radius;
};

// Stops the body and empties the seat, which is what marks the person as on foot. Height and
// heading stay as they were.
void put_down(components::Body& body, Rider& seat) {
  body.vx = 0.0;
  body.vy = 0.0;
  body.vz = 0.0;
  body.on_ground = 1;
  seat = Rider{};
}

// The distance is both radii plus a 0.3 m gap. For radii 0.7 and 0.3 at heading 0 that is 1.3 m
// towards -x, moved `back` metres towards +z.
void put_left(const Frame& f, double back, components::Body& body, Rider& seat) {
  const double d = f.radius + body.radius + 0.3;
  body.x = f.x - f.c * d + f.s * back;
  body.z = f.z + f.s * d + f.c * back;
  put_down(body, seat);
}

// The reins holder goes to the side opposite the passenger, so the two do not land on each other
// when both are thrown.
void put_right(const Frame& f, components::Body& body, Rider& seat) {
  const double d = f.radius + body.radius + 0.3;
  body.x = f.x + f.c * d;
  body.z = f.z - f.s * d;
  put_down(body, seat);
}

// Knocks a thrown person down for `time` seconds; the player actions end the state once its duration has
// run, so a duration of 0 would leave the person unable to act for good.
void stagger(fighting::Combat* combat, double time) {
  if (combat == nullptr) return;
  combat->state = fighting::kCombatKnockedDown;
  combat->state_time = 0.0;
  combat->state_duration = time;
}

std::int32_t signed_id(std::uint32_t id) { return static_cast<std::int32_t>(id); }

}  // namespace

void dismount_person(double back_offset, double stagger_time, events::Events& events, RidingPerson person,
                     RiddenHorse ridden, std::optional<RidingPerson> behind, bool thrown,
                     std::optional<ThreatPoint> threat) {
  components::Body& p_body = *person.body;
  Rider& p_seat = *person.rider;
  // The seat must name this very horse. This also makes a repeated call harmless, since the first
  // one empties the seat.
  if (p_seat.horse == 0 || p_seat.horse != ridden.id) return;
  const std::uint32_t horse_id = ridden.id;
  components::Body& h_body = *ridden.body;
  Horse& horse = *ridden.horse;
  const Frame frame{h_body.x, h_body.z, ov_base::sin(h_body.heading), ov_base::cos(h_body.heading), h_body.radius};

  // Case A: the passenger gets off; the rider in front rides on.
  if (horse.passenger == person.id) {
    horse.passenger = 0;
    put_left(frame, back_offset, p_body, p_seat);
    if (thrown) stagger(person.combat, stagger_time);
    events::send(events, Dismounted{.rider = signed_id(person.id), .horse = signed_id(horse_id), .thrown = thrown});
    return;
  }

  // Case B: the one holding the reins gets off.
  std::optional<RidingPerson> second;
  // `behind` counts only if it is the passenger the horse itself names; otherwise nobody inherits
  // the reins, though the place is still cleared.
  if (horse.passenger != 0 && behind && behind->id == horse.passenger && behind->id != person.id) second = behind;
  horse.passenger = 0;
  // A thrown rider takes the passenger down too. The passenger's event comes first, and the reset
  // keeps that person from being given the reins below.
  if (second && thrown) {
    put_left(frame, back_offset, *second->body, *second->rider);
    stagger(second->combat, stagger_time);
    events::send(events, Dismounted{.rider = signed_id(second->id), .horse = signed_id(horse_id), .thrown = true});
    second.reset();
  }
  horse.rider = 0;
  horse.gait = 0;
  horse.shown_gait = 0;
  horse.asked_gait = 0;
  horse.turn_rate = 0.0;
  put_right(frame, p_body, p_seat);
  if (!thrown) {
    horse.speed = 0.0;
    horse.mode = ::ov_sim::riding::kModeWalk;
    horse.mode_time = 0.0;
    // Anchor and target are both set to the horse's own position, so it has nowhere to go and
    // stays where it was left.
    horse.anchor_x = horse.target_x = h_body.x;
    horse.anchor_z = horse.target_z = h_body.z;
  } else {
    stagger(person.combat, stagger_time);
    // Without a threat, a point 1 m behind the horse stands in for one, so it bolts straight
    // ahead. At the origin with heading 0 the point is (0, 1), the angle is π and the target is 6
    // m away at (0, -6).
    const ThreatPoint t = threat ? *threat : ThreatPoint{h_body.x + frame.s, h_body.z + frame.c};
    const double a = ov_base::atan2(h_body.x - t[0], h_body.z - t[1]);
    horse.target_x = h_body.x + 6.0 * ov_base::sin(a);
    horse.target_z = h_body.z + 6.0 * ov_base::cos(a);
    horse.mode = ::ov_sim::riding::kModeBolt;
    horse.mode_time = 0.0;
  }
  events::send(events, Dismounted{.rider = signed_id(person.id), .horse = signed_id(horse_id), .thrown = thrown});

  // The passenger behind takes the reins without a break.
  if (!second) return;
  components::Body& q_body = *second->body;
  Rider& q_seat = *second->rider;
  // A passenger whose seat names another horse is not put in front, and this horse stays without a
  // rider.
  if (q_seat.horse != horse_id) return;
  horse.rider = second->id;
  horse.owner = second->id;
  // Replaces the walking mode set above for a horse left alone.
  horse.mode = ::ov_sim::riding::kModeRidden;
  horse.mode_time = 0.0;
  q_seat.passenger = false;
  q_body.x = h_body.x;
  q_body.y = h_body.y;
  q_body.z = h_body.z;
  q_body.vx = h_body.vx;
  q_body.vz = h_body.vz;
  q_body.on_ground = 1;
  const double along = -frame.c * h_body.vz - frame.s * h_body.vx;
  if (std::fabs(along) < std::fabs(horse.speed)) horse.speed = along;
  events::send(events, Mounted{.rider = signed_id(second->id), .horse = signed_id(horse_id)});
}

// Any broken link (no such person, an empty seat, an unknown horse) ends the call without a change
// or an event.
void dismount(double back_offset, double stagger_time, events::Events& events, const ids::Ids& ids,
              const DismountRiders& riders, const DismountHorses& horses, ov_ecs::Entity person, bool thrown,
              std::optional<ThreatPoint> threat) {
  auto p = riders.get(person);
  if (!p) return;
  auto [p_id, p_body, p_seat, p_combat] = *p;
  if (p_seat.horse == 0) return;
  const std::uint32_t horse_id = p_seat.horse;
  const auto horse_at = ids.map.find(horse_id);
  if (horse_at == ids.map.end()) return;
  auto h = horses.get(horse_at->second);
  if (!h) return;
  auto [h_body, horse] = *h;
  const RidingPerson rider{.id = p_id.value, .body = &p_body, .rider = &p_seat, .combat = p_combat};
  std::optional<RidingPerson> behind;
  // Skipped when the person getting off is the passenger, since nobody sits behind them.
  if (horse.passenger != 0 && horse.passenger != p_id.value) {
    const auto q_at = ids.map.find(horse.passenger);
    if (q_at != ids.map.end() && q_at->second != person) {
      if (auto q = riders.get(q_at->second)) {
        auto [q_id, q_body, q_seat, q_combat] = *q;
        behind = RidingPerson{.id = q_id.value, .body = &q_body, .rider = &q_seat, .combat = q_combat};
      }
    }
  }
  dismount_person(back_offset, stagger_time, events, rider, RiddenHorse{horse_id, &h_body, &horse}, behind, thrown,
                  threat);
}

void law_dismounts(ov_ecs::Res<Tuning> tuning, ov_ecs::Res<ids::Ids> ids, ov_ecs::ResMut<events::Events> events,
                   ov_ecs::ResMut<law::Dismounts> orders, DismountRiders riders, DismountHorses horses,
                   ov_ecs::Local<std::vector<std::uint32_t>> scratch) {
  // The orders are swapped out whole, so the queue is empty afterwards whatever it held.
  scratch->clear();
  scratch->swap(orders->ids);
  // Orders are handled in turn, each seeing the result of the last. A duplicate finds an empty
  // seat and does nothing. If rider and passenger are both listed, in that order, the passenger
  // first takes the reins and then gets off as the rider.
  for (const std::uint32_t id : *scratch) {
    const auto found = ids->map.find(id);
    if (found == ids->map.end()) continue;
    dismount(tuning->seat_offset, tuning->thrown_stagger_time, *events, *ids, riders, horses, found->second, false,
             std::nullopt);
  }
}

}  // namespace ov_sim::systems::horse
