// This file defines the riding components: `Horse` and `Reins` on every horse, `Rider` on every player. A
// horse is spawned with `Horse::at` and `Reins{}`; the riding systems own every field after that.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

namespace ov_sim::riding {

// A point on the ground, world metres: x, then z.
using GroundPoint = std::array<double, 2>;

// One entry of a horse's trail (16 bytes: a point).
struct HorseTrailEntry {
  GroundPoint point{};
  friend bool operator==(const HorseTrailEntry&, const HorseTrailEntry&) = default;
};

// Where a stalled horse waits: the stall's key and the point it faces.
struct HorseStall {
  std::uint32_t key = 0;
  GroundPoint facing{};
  friend bool operator==(const HorseStall&, const HorseStall&) = default;
};

// A horse's own state, fields in their declared order. Its gait, its wandering and its stall belong to the
// riding systems; spawning sets only the starting values `at` gives.
struct Horse {
  std::uint8_t calm = 1;  // 1 for a new horse
  double gait_time = 0.0;
  std::uint8_t gait = 0;
  std::uint8_t shy = 0;
  std::uint8_t led = 0;
  double speed = 0.0;
  double turn = 0.0;
  double rest = 0.0;
  double wander_turn = -1.0;  // −1 for a new horse
  double wander_pace = 1.0;   // 1 for a new horse
  GroundPoint home{};         // where it was spawned
  GroundPoint goal{};         // where it is heading; where it was spawned for a new horse
  std::uint32_t rider = 0;
  std::uint32_t last_rider = 0;
  std::uint32_t owner = 0;  // simulation id of its player; 0 = no owner
  std::vector<HorseTrailEntry> trail{};
  std::optional<HorseStall> stall{};

  // A new horse standing at (x, z), without an owner.
  static Horse at(double x, double z) {
    Horse horse;
    horse.home = {x, z};
    horse.goal = {x, z};
    return horse;
  }

  friend bool operator==(const Horse&, const Horse&) = default;
};

// Who holds a horse's reins: a rider (by id) or a post (by id), or nobody, as for a new horse.
struct HeldByRider {
  std::uint64_t id = 0;
  friend bool operator==(const HeldByRider&, const HeldByRider&) = default;
};
struct TiedToPost {
  std::uint64_t id = 0;
  friend bool operator==(const TiedToPost&, const TiedToPost&) = default;
};
struct Loose {
  friend bool operator==(const Loose&, const Loose&) = default;
};

// A horse's reins.
struct Reins {
  double slack = 0.0;
  std::variant<HeldByRider, TiedToPost, Loose> holder = Loose{};
  std::array<std::uint8_t, 5> flags{};  // kept by the riding systems; all 0 for a new horse
  friend bool operator==(const Reins&, const Reins&) = default;
};

// What a player rides: the horse's id, and whether the player is in the saddle.
struct Rider {
  std::uint32_t horse = 0;  // 0 when riding nothing
  std::uint8_t mounted = 0;
  friend bool operator==(const Rider&, const Rider&) = default;
};

}  // namespace ov_sim::riding
