/*
 * Reads the word of a plan location and picks a spot that still has room for a stretch of hours.
 * The pick sorts the spots in reach by distance, counts the bookings of each against
 * `spot_capacity` and draws among the first three with room. Bookings are read and not changed, so
 * a caller that does not book the result may be given the same spot again.
 */
#include "ov_rules/people/schedule.hpp"

#include "ov_base/random.hpp"

#include <algorithm>

namespace ov_rules::people::schedule {

// The view points into `texts`, which must outlive it.
std::optional<std::string_view> location_word(std::span<const std::string> texts, const PlanLocation& location) {
  if (!location.word) return std::nullopt;
  if (*location.word == kCounterWord) return std::string_view("counter");
  if (*location.word >= texts.size()) return std::string_view();
  return std::string_view(texts[*location.word]);
}

std::uint32_t spot_capacity(std::uint8_t kind) {
  switch (kind) {
    case 3: return 2;   // bench
    case 7: return 5;   // market
    case 8: return 5;   // green
    case 15: return 4;  // church
    default: return 3;
  }
}

std::optional<PickedSpot> pick_free_spot(const Bookings& bookings, std::uint32_t group,
                                         std::span<const PlanLocation> spots, Point centre, double radius,
                                         std::uint32_t& random_state, Stretch stretch) {
  struct Near {
    double d2;
    std::uint32_t index;
  };
  std::vector<Near> near;
  const double r2 = radius * radius;
  for (std::size_t i = 0; i < spots.size(); ++i) {
    const double dx = spots[i].point.x - centre.x;
    const double dz = spots[i].point.z - centre.z;
    const double d2 = dx * dx + dz * dz;
    if (d2 < r2) near.push_back({d2, static_cast<std::uint32_t>(i)});
  }
  if (near.empty()) return std::nullopt;
  // A stable sort keeps list order at equal distances, so the same random state gives the same
  // spot.
  std::stable_sort(near.begin(), near.end(), [](const Near& a, const Near& b) { return a.d2 < b.d2; });
  std::uint32_t eligible[3];
  std::uint32_t n = 0;
  for (const Near& spot : near) {
    if (n == 3) break;
    std::uint32_t booked = 0;
    if (const auto it = bookings.find({group, spot.index}); it != bookings.end()) {
      for (const Stretch& s : it->second) {
        // Stretches that only touch do not overlap: 12–13 leaves 13–14 free but counts against
        // 12.5–14.
        if (s.first < stretch.second && s.second > stretch.first) ++booked;
      }
    }
    if (booked < spot_capacity(spots[spot.index].kind)) eligible[n++] = spot.index;
  }
  if (n == 0) return std::nullopt;
  const std::uint32_t index = eligible[ov_base::mulberry32_index(random_state, n)];
  return PickedSpot{group, index, spots[index]};
}

}  // namespace ov_rules::people::schedule
