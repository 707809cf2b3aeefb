// This file defines `PeopleOrders`, the orders other systems leave for the people system, in the least form
// the graves system needs to send them: the order record with its kind, small value, person and the values
// of `Summon` and `Face`. The people system's orders module owns the type and applies the orders; until it
// lands nothing drains the list.
#pragma once

#include <cstdint>
#include <vector>

namespace ov_sim::systems::people {

// The kinds of order, by their codes.
enum class OrderKind : std::uint8_t {
  Talk = 0,
  Summon = 1,
  Face = 2,
  Lead = 3,
  Relocate = 4,
  CalmDown = 5,
  Provoke = 6,
  Remove = 7,
  Hold = 8,
  Release = 9,
  Mark = 10,
};

// One order to one person. Only the values of its kind mean anything.
struct PersonOrder {
  OrderKind kind = OrderKind::Talk;
  std::uint8_t sub = 0;  // `Face`: the act to take
  std::uint32_t realm_index = 0;
  std::uint32_t target = 0;  // `Summon`: heed target body id, 0 for none
  double speed = 0.0;        // `Summon`: walking speed, m/s
  std::uint64_t walk = 0;    // `Summon`: 1 walks to (x, z), else stops where it is
  double x = 0.0;            // `Summon`, `Face`, `Lead`, `Relocate`: the point
  double z = 0.0;
  double y = 0.0;                 // `Lead`: the point's height
  double heading = 0.0;           // `Relocate`: radians to face
  std::uint32_t building = 0;     // `Lead`: the building within its place
  friend bool operator==(const PersonOrder&, const PersonOrder&) = default;
};

// The orders of this tick, in the order the systems appended them.
struct PeopleOrders {
  std::vector<PersonOrder> list;
};

}  // namespace ov_sim::systems::people
