// This file defines how the people system applies the orders other systems leave for persons
// (`apply_orders`, over the records of records/people_orders.hpp), once per tick, in the order they were
// appended, before day set-up and the per-person step. Other systems never change a `Person`
// directly: the law takes persons over and leads them, the graves gather mourners and turn them, trade
// talk stops a person to talk, the fighters hold, release, provoke, remove persons and mark households.
//
// Tick sums (`now` + a talk's length) saturate at the i64 range: a talk of any length is only long.
#pragma once

#include "ov_sim/records/people.hpp"
#include "ov_sim/records/people_orders.hpp"
#include "ov_sim/systems/people/day.hpp"

#include <cstdint>
#include <vector>

namespace ov_sim::systems::people {

// `now` + `ticks`, saturated to the i64 range.
std::int64_t tick_after(std::int64_t now, std::int64_t ticks);

// Applies `orders` in order and empties the list (its storage kept); every order is consumed, whether it
// applied or not.
void apply_orders(PeopleTick& tick, People& people, std::vector<PersonOrder>& orders);

}  // namespace ov_sim::systems::people
