/*
 * Turns a reason into its notice by using the code as a table index, so the notices must stay in
 * `TravelReason` order.
 */
#include "ov_sim/records/travel_events.hpp"

#include <array>
#include <cstddef>

namespace ov_sim::systems::travel {

namespace {

constexpr std::array<std::string_view, 10> kNotices = {
    "There are no waystones here",
    "Travel from a waystone",
    "No such waystone",
    "You haven\u2019t found that waystone yet",
    "You\u2019re already there",
    "You can\u2019t travel now",
    "Dismount to travel",
    "You can\u2019t travel with enemies near",
    "The journey was broken",
    "The way is clouded: try again",
};
// Checks the size only, not the order; a reason added after `WayClouded` must take its place here.
static_assert(kNotices.size() == static_cast<std::size_t>(TravelReason::WayClouded) + 1);

}  // namespace

std::string_view travel_notice(TravelReason reason) {
  const auto code = static_cast<std::size_t>(reason);
  return code < kNotices.size() ? kNotices[code] : std::string_view();
}

}  // namespace ov_sim::systems::travel
