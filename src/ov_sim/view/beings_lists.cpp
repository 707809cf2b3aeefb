/*
 * Empties the three lists it is handed and reads neither the world nor the tick, so earlier
 * contents are dropped.
 */
#include "ov_sim/view/beings_lists.hpp"

namespace ov_sim::view {

void fill_beings_lists(const ov_ecs::World& world, std::int64_t tick, std::vector<WildView>& wildlife,
                       std::vector<BeastView>& beasts, std::vector<PersonView>& people) {
  static_cast<void>(world);
  static_cast<void>(tick);
  wildlife.clear();
  beasts.clear();
  people.clear();
}

}  // namespace ov_sim::view
