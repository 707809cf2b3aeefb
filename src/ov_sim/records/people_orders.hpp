// This file defines the orders other systems leave for persons (`PersonOrder` in the resource
// `PeopleOrders`). The people system applies them (systems/people/orders.hpp), once per tick, in the order
// they were appended: the law takes persons over and leads them, the graves gather mourners and turn them,
// trade talk stops a person to talk, the fighters hold, release, provoke, remove persons and mark households.
#pragma once

#include <cstddef>
#include <cstdint>
#include <variant>
#include <vector>

namespace ov_sim::systems::people {

// Stop and talk with player `player` for `seconds`.
struct TalkOrder {
  std::uint32_t player = 0;
  double seconds = 0.0;
  friend bool operator==(const TalkOrder&, const TalkOrder&) = default;
};
// Take the person over (mode Held), heeding `target` (0 none), and with `walk` 1 walk to (x, z) at `speed`.
struct SummonOrder {
  std::uint32_t target = 0;
  double speed = 0.0;
  std::uint64_t walk = 0;
  double x = 0.0;
  double z = 0.0;
  friend bool operator==(const SummonOrder&, const SummonOrder&) = default;
};
// Turn to (x, z) and take the act in the order's `sub`.
struct FaceOrder {
  double x = 0.0;
  double z = 0.0;
  friend bool operator==(const FaceOrder&, const FaceOrder&) = default;
};
// Take the person over and walk it into room `room` of its place, to (x, z) on the floor at `y`.
struct LeadOrder {
  std::uint32_t room = 0;
  std::uint32_t target = 0;
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double speed = 0.0;
  friend bool operator==(const LeadOrder&, const LeadOrder&) = default;
};
// Put the person at (x, z) facing `heading`, outdoors.
struct RelocateOrder {
  double heading = 0.0;
  double x = 0.0;
  double z = 0.0;
  friend bool operator==(const RelocateOrder&, const RelocateOrder&) = default;
};
// Let a person taken over (and not held) go back to its day.
struct CalmDownOrder {
  friend bool operator==(const CalmDownOrder&, const CalmDownOrder&) = default;
};
// Player `player` offended the person: it confronts him, or with bit 0 of `sub` flees.
struct ProvokeOrder {
  std::uint32_t player = 0;
  friend bool operator==(const ProvokeOrder&, const ProvokeOrder&) = default;
};
// Remove the person for good.
struct RemoveOrder {
  friend bool operator==(const RemoveOrder&, const RemoveOrder&) = default;
};
// Another system holds the person (`holder`): it does nothing of its own until released.
struct HoldOrder {
  std::uint32_t holder = 0;
  friend bool operator==(const HoldOrder&, const HoldOrder&) = default;
};
// How a released person goes on.
enum class ReleaseHow : std::uint32_t { Calm = 0, Afraid = 1, StayHeld = 2 };
// Hand the person back at (x, y, z) facing `heading`.
struct ReleaseOrder {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double heading = 0.0;
  std::uint32_t how = 0;  // `ReleaseHow`; other values count as calm
  std::uint32_t player = 0;
  friend bool operator==(const ReleaseOrder&, const ReleaseOrder&) = default;
};
// Household `realm_index` stays home on every day before `day`.
struct MarkOrder {
  std::int32_t day = 0;
  friend bool operator==(const MarkOrder&, const MarkOrder&) = default;
};

// The kinds of order, in the order of `PersonOrder::values`' alternatives.
enum class OrderKind : std::uint8_t {
  Talk,
  Summon,
  Face,
  Lead,
  Relocate,
  CalmDown,
  Provoke,
  Remove,
  Hold,
  Release,
  Mark
};

// One order: its kind-specific small value, the realm index of the person addressed (for `Mark` a household
// index) and the values of its kind.
struct PersonOrder {
  std::uint8_t sub = 0;
  std::uint32_t realm_index = 0;
  std::variant<TalkOrder, SummonOrder, FaceOrder, LeadOrder, RelocateOrder, CalmDownOrder, ProvokeOrder, RemoveOrder,
               HoldOrder, ReleaseOrder, MarkOrder>
      values;

  OrderKind kind() const { return static_cast<OrderKind>(values.index()); }
  friend bool operator==(const PersonOrder&, const PersonOrder&) = default;
};
static_assert(std::variant_size_v<decltype(PersonOrder::values)> == static_cast<std::size_t>(OrderKind::Mark) + 1);

// The orders appended since the people system's last tick.
struct PeopleOrders {
  std::vector<PersonOrder> list;
};

}  // namespace ov_sim::systems::people
