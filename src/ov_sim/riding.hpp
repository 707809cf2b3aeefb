// This file defines the riding components: `Horse` and `Reins` on every horse, `Rider` on every player. A
// horse is spawned with `Horse::at` and `Reins{}`; the riding systems (`systems::horse`) own every field
// after that.
//
// Names: the riding Parts own these types, so their field names hold. The horse call and the horse acts say
// `last_rider` for `owner`, `stabled` for "has a `stall`", and `Rider.mode` 1 for `passenger`; the horse's
// `keep` byte is set by nothing and is left out.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace ov_sim::riding {

// The behaviour codes of `Horse::mode`.
inline constexpr std::uint8_t kModeWalk = 0;    // loose: walking to `target`
inline constexpr std::uint8_t kModeStand = 1;   // loose: standing
inline constexpr std::uint8_t kModeRidden = 2;  // a passenger took over the reins; loose code treats it as stand
inline constexpr std::uint8_t kModeCome = 3;    // called: coming to `owner`
inline constexpr std::uint8_t kModeBolt = 4;    // bolting away after throwing its rider

// One victim a horse has struck and the tick of the last strike.
struct Struck {
  std::uint32_t id = 0;
  std::uint64_t tick = 0;
  friend bool operator==(const Struck&, const Struck&) = default;
};

// The stable, inn or byre spot a horse was spawned at.
struct HorseStall {
  std::uint32_t place = 0;     // realm place index
  std::uint32_t building = 0;  // building ordinal within the place
  double x = 0.0;              // the standing spot, world metres
  double z = 0.0;
  bool taken = false;     // a player has had it 30 m or more from its spot; never removed by the stalls then
  bool reserved = false;  // the home's kind: false for a stall's own horse, true for a watch rider's; no rule reads it
  friend bool operator==(const HorseStall&, const HorseStall&) = default;
};

// A horse's own state. Gaits are -1 back, 0 stand, 1 walk, 2 trot, 3 canter, 4 gallop.
struct Horse {
  std::uint8_t mode = kModeStand;  // kMode*
  double mode_time = 0.0;          // seconds in the current mode
  std::int8_t shown_gait = 0;      // the gait the current speed corresponds to
  std::int8_t gait = 0;            // the gait in force; picks the target speed
  std::int8_t asked_gait = 0;      // the gait the reins asked for last
  double gait_timer = 0.0;         // seconds left before `asked_gait` takes effect
  double turn_rate = 0.0;          // rad/s, smoothed; positive turns left
  double speed = 0.0;              // m/s along the heading; negative while backing
  double sidestep_timer = -1.0;    // above 0 while a side-step runs, then down to -cooldown
  double sidestep_side = 1.0;      // +1 right, -1 left
  double anchor_x = 0.0;           // centre of a loose horse's wandering
  double anchor_z = 0.0;
  double target_x = 0.0;  // where a loose horse walks or bolts to
  double target_z = 0.0;
  std::uint32_t rider = 0;      // id of the person holding the reins; 0 = loose
  std::uint32_t passenger = 0;  // id of the person riding behind; 0 = none
  std::uint32_t owner = 0;      // id of the player it comes to; 0 = none
  std::vector<Struck> struck{};  // whom it has trampled, ascending by id, one entry per id
  std::optional<HorseStall> stall{};

  // A new standing horse at (x, z), without an owner or a stall.
  static Horse at(double x, double z) {
    Horse horse;
    horse.anchor_x = horse.target_x = x;
    horse.anchor_z = horse.target_z = z;
    return horse;
  }

  friend bool operator==(const Horse&, const Horse&) = default;
};

// The codes of `Reins::mode`.
inline constexpr std::uint64_t kReinsStick = 0;    // `x` turns, `y` picks the gait
inline constexpr std::uint64_t kReinsHeading = 1;  // `x` is the heading wanted, `y` picks the gait
inline constexpr std::uint64_t kReinsSlack = 2;    // no steering

// What a horse is asked to do this tick. The player riding writes it for a player's horse every tick.
struct Reins {
  std::uint64_t mode = kReinsSlack;  // kReins*
  double x = 0.0;                    // stick to the right (-1..1), or the wanted heading in heading mode
  double y = 0.0;                    // stick forward (-1..1)
  bool canter = false;
  bool gallop = false;
  bool hold_walk = false;
  bool jump = false;
  bool sidestep = false;
  friend bool operator==(const Reins&, const Reins&) = default;
};

// What a person rides: the horse's id, and whether the person sits behind without the reins.
struct Rider {
  std::uint32_t horse = 0;  // 0 when on foot
  bool passenger = false;
  friend bool operator==(const Rider&, const Rider&) = default;
};

}  // namespace ov_sim::riding
