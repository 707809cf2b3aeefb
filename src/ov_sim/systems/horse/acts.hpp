// This file defines the horse and boat acts of the interact press and the searches that choose them. The use
// system decides, for each pressing player, what the press does; for horses and boats it asks the searches
// here (`faced_horse`, `horse_target`, `find_seat`, `find_landing`) and then calls the act: `take_reins`,
// `ride_along`, `release_horse`, `embark`, `disembark` or `send_stranded`.
//
// The searches read plain records the use system builds for the pressing player (`Actor`, one `HorseEntry`
// per horse); the acts take the components of the player and the horse by pointer, as the use system's
// queries hand them out.
//
// Names: `Horse::owner` is the horse's last rider, and a horse with a `stall` counts as stabled.
#pragma once

#include "ov_sim/boating.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/records/climb.hpp"
#include "ov_sim/records/horse_acts.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/systems/horse/dismount_parts.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ov_sim::systems::horse {

// A horse gathered for the facing pick.
struct GatheredHorse {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double radius = 0.0;
  std::uint32_t id = 0;
};

// The horse, among `horses` in order, whose gap (distance less radius) is within `reach` and which the actor
// at (x, z) looking along `yaw` faces (within its angular half-width plus 65°, or any way at a gap of 0.5 m
// or less); the smallest gap wins, the first on a tie. 0 when none.
std::uint32_t pick_faced_horse(double x, double z, double yaw, std::span<const GatheredHorse> horses, double reach);

// The pressing player as the horse searches see it.
struct Actor {
  double x = 0.0;  // the body's position
  double y = 0.0;
  double z = 0.0;
  double yaw = 0.0;         // the view heading of the tick's input
  std::uint32_t id = 0;     // simulation id
  std::uint32_t horse = 0;  // `Rider::horse`: the horse held or ridden behind, 0 on foot
  bool passenger = false;   // `Rider::passenger`: riding behind another
  std::uint8_t state = 0;   // `Combat::state`
  bool grounded = false;    // `Body::on_ground`
  bool in_water = false;    // `Footing::swimming`
};

// One horse as the horse searches see it, with its parts for the act that may follow.
struct HorseEntry {
  components::Body* body = nullptr;
  ::ov_sim::riding::Horse* horse = nullptr;
  std::uint32_t id = 0;
  bool in_water = false;        // `Footing::swimming`
  bool held_by_player = false;  // its `rider` is not 0 and names a player
};

// A horse act and the horse it applies to (0 for `Release`: the player's own horse).
struct HorseChoice {
  HorseAct act = HorseAct::NoHorseAct;
  std::uint32_t horse = 0;
  friend bool operator==(const HorseChoice&, const HorseChoice&) = default;
};

// The act that applies to the horse `id` of `horses` for `actor`: `TakeReins` for a free horse within `reach`,
// `RideAlong` behind another player's horse going no faster than `speed_limit`, else (or when no entry has
// that id) `NoHorseAct`.
HorseChoice horse_act(double reach, double speed_limit, const Actor& actor, std::span<const HorseEntry> horses,
                      std::uint32_t id);

// The free horse the actor faces (gathered within 1.6 m in height into `scratch`) with its act; none when the
// actor faces none. The use system asks it early, for an actor on foot, at most in state 9 and not swimming.
std::optional<HorseChoice> faced_horse(double reach, double speed_limit, const Actor& actor,
                                       std::span<const HorseEntry> horses, std::vector<GatheredHorse>& scratch);

// The last-resort horse search: none above state 9; `Release` for an actor with a horse; else the faced free
// horse, or the nearest stabled horse or horse within radius + `reach` + 0.3 m, with its act; none when no
// horse qualifies.
std::optional<HorseChoice> horse_target(double reach, double speed_limit, const Actor& actor,
                                        std::span<const HorseEntry> horses, std::vector<GatheredHorse>& scratch);

// A free seat to board: (seat, boat index).
struct SeatChoice {
  std::uint8_t seat = 0;
  std::uint32_t boat = 0;
  friend bool operator==(const SeatChoice&, const SeatChoice&) = default;
};

// The nearest boat within 3 m of its hull and 2.1 m in height of the actor at (x, y, z) with a free seat
// (seat 0 first); none when no boat qualifies. The use system asks it only for an actor standing or
// swimming, in state 0 or 3.
std::optional<SeatChoice> find_seat(double x, double y, double z, const boating::Boats& boats);

// A point in the world: x, y, z. Seats are placed by `boats::seat_position`.
using Point3 = std::array<double, 3>;

// The dry, free, loaded place nearest the seat `seat` of boat `boat` where a player of `radius` can step out:
// rings from the hull's half-width plus `radius` out to 5.65 m, 32 directions each; (x, floor height, z), or
// none. `scratch` holds the solids looked at.
std::optional<Point3> find_landing(const ground::WorldAccess& world, const boating::Boats& boats, std::uint32_t boat,
                                   std::uint8_t seat, double radius, std::vector<ground::Solid>& scratch);

// Takes the reins of the free `horse`: the player's `Rider` names it, the player stops and turns to the
// horse's heading, any climb ends; the horse is ridden by and belongs to the player. Sends `ReinsTaken`.
void take_reins(events::Events& events, RidingPerson player, RiddenHorse horse);

// Climbs up behind the rider of `horse`, `passenger_offset` behind its centre. Sends `RodeAlong`. The horse
// must have a rider ("ridden").
void ride_along(double passenger_offset, events::Events& events, RidingPerson player, RiddenHorse horse);

// Gets the player off `horse` (or out of its reins) with `dismount`, not thrown: `passenger` is the one riding
// behind, when someone other than the player does, who then takes over the reins. `throw_value` is the
// stagger time handed on.
void release_horse(double passenger_offset, double throw_value, events::Events& events, RidingPerson player,
                   RiddenHorse horse, std::optional<RidingPerson> passenger);

// Sits the player down on seat `seat` of boat `boat`, calming its fighting state. Nothing when the player has
// no `Aboard`, the boat does not exist or the seat is taken. Sends `Embarked`.
void embark(events::Events& events, boating::Boats& boats, std::uint32_t player, components::Body& body,
            boating::Aboard* aboard, fighting::Combat& combat, std::uint32_t boat, std::uint8_t seat);

// Gets the player out of its boat onto the landing place `find_landing` gives, sending `Disembarked`; with no
// landing place the player stays seated and `NoLanding` is sent. Nothing without `Aboard`.
void disembark(events::Events& events, const ground::WorldAccess& world, boating::Boats& boats,
               std::uint32_t player, components::Body& body, boating::Aboard* aboard,
               std::vector<ground::Solid>& scratch);

// Tells the player in boat `boat` that there is nowhere to land: sends `NoLanding`.
void send_stranded(events::Events& events, std::uint32_t player, std::uint32_t boat);

}  // namespace ov_sim::systems::horse
