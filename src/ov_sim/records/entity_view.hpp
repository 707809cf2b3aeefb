// This file defines `EntityView`, the record the client view keeps of one simulated being that has a
// simulation id: the local player, other players, horses, foes, hunting beasts. A local game fills it from
// the being's components; a replica world copies it whole from the being's `ov_sim::net::replica::Remote`,
// which the snapshot application wrote. The interpolation of views between two snapshots walks lists of these
// in ascending `id` order.
//
// The horse part and the climb part are marked absent by 255 in `horse_state` and `climb_state`; their other
// fields then carry no meaning and are written as zero. docs/replication.md maps the remote-being record of a
// snapshot onto these fields.
//
// It sits with the records, below the replica, because the replica's `Remote` holds one; it keeps the
// namespace of the views that read it.
#pragma once

#include "ov_sim/components.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace ov_sim::view {

// The marker byte value of an absent part (`state`, `foe_state`, `horse_state`, `climb_state`).
inline constexpr std::uint8_t kNoPart = 255;

// One being as the presenters, the HUD and the sound see it.
struct EntityView {
  std::uint32_t id = 0;                     // the simulation id
  std::uint8_t kind = 0;                    // `components::Kind`
  std::array<double, 3> pos{};              // Body position x, y, z, metres
  std::array<double, 3> vel{};              // Body velocity, metres per second
  double heading = 0.0;                     // Body heading, radians
  double radius = 0.0;                      // Body radius, metres
  std::uint8_t body_flag = 0;               // Body `on_ground`
  double speed = 0.0;                       // ground speed: sqrt(vel.x² + vel.z²)
  double player_value = 0.0;                // `components::Player` pitch; 0 without Player
  std::array<double, 2> health{};           // `components::Health` current and maximum; 0, 0 without Health
  double footing_value = 0.0;               // Footing `water_depth`; 0 without Footing
  std::uint8_t footing_b2 = 0;              // Footing `swimming`
  std::uint8_t footing_b4 = 0;              // Footing `in_cave`
  std::uint8_t footing_b5 = 0;              // Footing `slipping` (sliding)
  std::optional<std::uint32_t> foe_mark{};  // a foe's mark value, for beings of kinds 2, 5 and 6 with a Foe
  std::uint8_t state = kNoPart;             // the combat state; kNoPart without Combat
  std::uint8_t foe_state = kNoPart;         // the foe's state byte for a foe without Combat; else kNoPart
  std::array<double, 2> act_time{};         // Combat `state_time`, `state_duration` (or the foe's two times), seconds
  double act_value = 0.0;                   // Combat `charge`, 0 to 1
  std::uint32_t looks_code = 0;             // appearance code folded from the worn gear
  std::uint8_t combat_b9 = 0;               // Combat `blocking`
  std::uint8_t combat_b15 = 0;              // Combat `weapon`
  std::uint8_t combat_b16 = 0;              // Combat `next_weapon`
  std::uint8_t combat_b17 = 0;              // Combat `sheathed`
  std::uint8_t combat_b19 = 0;              // Combat `drawing` (aiming the bow)
  std::uint8_t combat_b20 = 0;              // Combat `crouching`
  std::uint8_t combat_b21 = 0;              // Combat `sprinting`
  std::uint8_t combat_b4 = 0;               // Combat `combo`; without Combat a hunter's act byte
  std::uint8_t foe_b = 0;                   // a foe's second state byte
  std::array<std::uint8_t, 4> foe_flags{};  // a foe's four running timers, 1 each while above 0
  std::uint8_t foe_busy = 0;                // 1 while a foe's busy timer runs
  std::uint8_t mind_flag = 0;               // 1 for a skeleton whose mind state byte is 2
  std::uint8_t horse_state = kNoPart;       // Horse `mode`; kNoPart without Horse
  std::array<double, 2> horse_pair{};       // Horse `speed` (m/s) and `turn_rate` (rad/s)
  double horse_value = 0.0;                 // Horse `sidestep_side` while a side-step runs, else 0
  std::uint32_t horse_u32 = 0;              // Horse `passenger`, 0 for none
  std::uint8_t horse_b = 0;                 // Horse `shown_gait` (255 backing)
  std::uint8_t climb_state = kNoPart;       // the climb's variant 0 to 3; kNoPart when not climbing
  double climb_progress = 0.0;              // how far the climb has got, 0 to 1
  double climb_heading = 0.0;               // the climb's facing, radians
  double climb_a = 0.0;                     // three values of the climb; their meaning depends on the variant
  double climb_b = 0.0;
  double climb_c = 0.0;
  std::uint32_t aboard = 0;      // 1 aboard a boat, else 0
  std::uint32_t aboard_id = 0;   // the boat's index; meaningful only when `aboard` is 1
  std::uint8_t aboard_b = 0;     // the seat; meaningful only when `aboard` is 1
  std::uint32_t partner = 0;     // a rider's horse, or a horse's rider; 0 for none
  std::uint8_t rider_b = 0;      // Rider `passenger`
  std::uint8_t social = 0;       // 1 while a social act runs
  std::uint8_t social_code = 0;  // act + 1 in bits 0-3, the act's sequence in bits 4-6; when `social` is 1
  std::uint8_t voice = 0;        // the sound cues' voice byte: 2 for a being without a voice
  std::uint8_t size = 0;         // the sound cues' size byte: 1 for a large being

  friend bool operator==(const EntityView&, const EntityView&) = default;
};

// The view of being `id` in a list kept in ascending `id` order (a snapshot's, or the interpolated views); null
// when the list holds none.
inline const EntityView* find_view(std::span<const EntityView> views, std::uint32_t id) {
  const auto at = std::ranges::lower_bound(views, id, {}, &EntityView::id);
  return at != views.end() && at->id == id ? &*at : nullptr;
}

// The sound cues' voice byte of a being of kind `kind` (a `components::Kind` code): a skeleton has no voice
// (2), a horse a beast's (1), every other being a person's (0).
constexpr std::uint8_t voice_byte_of(std::uint8_t kind) {
  if (kind == components::kKindSkeleton) return 2;
  return kind == components::kKindHorse ? 1 : 0;
}

// The sound cues' size byte of a being of kind `kind`: 1 for a bear, the one large being, else 0.
constexpr std::uint8_t size_byte_of(std::uint8_t kind) { return kind == components::kKindBear ? 1 : 0; }

}  // namespace ov_sim::view
