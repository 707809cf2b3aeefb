// This file defines the last steps of a law tick: `publish_word`, which rebuilds the maps of `LawWord` from
// the records and reports, and `release_holds`, which sends persons whose hold has run out back to their day.
#pragma once

#include "ov_sim/law_word.hpp"
#include "ov_sim/systems/law/law.hpp"

#include <cstdint>

namespace ov_sim::systems::law {

// Rebuilds `wanted`, `standing` and `alert` of `word`; the maps are left as they are when they already hold
// what the law knows, so that a quiet tick allocates nothing.
void publish_word(const Law& law, law_word::LawWord& word);

// Releases, in ascending person order, every person whose hold ends at or before `tick`.
void release_holds(Law& law, people::PeopleOrders& orders, std::int64_t tick, Touched& touched);

}  // namespace ov_sim::systems::law
