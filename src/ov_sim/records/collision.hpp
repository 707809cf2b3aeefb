// This file defines what the body movement records and raises: `Footing`, what a body stood on after the
// last tick; `RefusesDeepWater`, the marker of bodies that keep out of deep water; `FallHurts`, the harm of
// this tick's hard landings; the events `Landed` and `Splashed`; the open-door rule, `is_open_door`; and a solid's
// height, `solid_height`, which the presenters' sight lines read as the bodies do. The systems themselves are
// in `systems/collision/movement.hpp` (movement and falls), `systems/collision/solids.hpp` (solids, sliding,
// bounds) and `systems/collision/separation.hpp` (bodies kept apart).
//
// Names: the fighting systems' words for three `Footing` fields are `fall_start` (here `fall`), `wading`
// (here `in_mud`) and `sliding` (here `slipping`); the movement names hold. The fields keep the fighting
// systems' declared order, which is also the wire order; the views name four of them by their place, given in
// brackets.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_sim/ground.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace ov_sim::systems::collision {

// Whether `solid` is a door that stands open: the bodies, the climbing, the boats and the presenters' sight
// lines all pass through it.
inline bool is_open_door(const ground::Solid& solid, const ground::OpenDoors& open) {
  return solid.link.has_value() && open.ids.contains(*solid.link);
}

// The height of the solid's top above its base, m; not finite for a solid without a top.
inline double solid_height(const ground::Solid& solid) { return solid.top - solid.base; }

// The highest point of a body's current fall or jump, and where the body was at the end of the last tick.
struct FallRecord {
  double peak = 0.0;  // feet height, m
  double x = 0.0;
  double z = 0.0;
  friend bool operator==(const FallRecord&, const FallRecord&) = default;
};

// What lies under a body after the last tick; all zero and no fall record for a new body.
struct Footing {
  double water_depth = 0.0;  // m of water over the floor it stands on; 0 when dry [1st]
  bool swimming = false;     // it floats in deep water (kept for kinds 0 and 3 only) [2nd]
  bool in_mud = false;       // water over ground of kind 2 ("mud")
  std::uint8_t in_cave = 0;  // 1 under a cave roof; the wire form takes any byte [4th]
  bool slipping = false;     // written by the player slipping, read by the body movement [5th]
  std::optional<FallRecord> fall{};  // absent until the first measurement
  friend bool operator==(const Footing&, const Footing&) = default;
};

// Marks a body that never walks into water deeper than the tuning's `deep_water_limit`.
struct RefusesDeepWater {
  friend bool operator==(const RefusesDeepWater&, const RefusesDeepWater&) = default;
};

// One hard landing of this tick: the body and the harm its fall does.
struct FallHurt {
  ov_ecs::Entity entity{};
  double amount = 0.0;
  friend bool operator==(const FallHurt&, const FallHurt&) = default;
};

// The hard landings of this tick, in ascending id order of the bodies. The body movement empties it at its
// start and fills it; the fall harm, next in the same chain, drains it. It never holds an entry across ticks.
struct FallHurts {
  std::vector<FallHurt> list{};
  friend bool operator==(const FallHurts&, const FallHurts&) = default;
};

// A body of kind 0 (or a ridden horse, for its rider) landed on a floor.
struct Landed {
  static constexpr std::uint8_t kKind = 0x1c;
  static constexpr std::string_view kName = "landed";
  double speed = 0.0;  // m/s
  std::uint32_t id = 0;
  friend bool operator==(const Landed&, const Landed&) = default;
};

// A body of kind 0 landed in water, or started to swim without landing.
struct Splashed {
  static constexpr std::uint8_t kKind = 0x1d;
  static constexpr std::string_view kName = "splashed";
  double x = 0.0;
  double y = 0.0;  // the open water surface, or the body's height where there is none
  double z = 0.0;
  double strength = 0.0;  // min(landing speed / 10 + 0.3, 1)
  std::uint32_t id = 0;
  friend bool operator==(const Splashed&, const Splashed&) = default;
};

}  // namespace ov_sim::systems::collision
