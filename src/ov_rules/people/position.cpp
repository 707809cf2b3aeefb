#include "ov_rules/people/position.hpp"

#include "ov_base/numeric.hpp"
#include "ov_rules/people/ways.hpp"

#include <cmath>

namespace ov_rules::people {
namespace {

// Walking speed of the plan, in metres an hour.
constexpr double kMetresAnHour = 2000.0;

// How far a movement that takes `hours` and began at `start` has gone at hour x, in 0..1. A NaN hour
// counts as the start.
double progress_at(double x, double start, double hours) {
  return ov_base::min_num(ov_base::max_num(x - start, 0.0) / hours, 1.0);
}

}  // namespace

std::optional<StayPosition> position_at(const schedule::DayPlan& plan, double x) {
  const auto& entries = plan.entries;
  if (entries.empty()) return std::nullopt;
  std::size_t index = entries.size() - 1;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].end > x) {
      index = i;
      break;
    }
  }
  const schedule::PlanEntry& stay = entries[index];
  StayPosition result;
  result.stay = &stay;
  result.position.stay = index;

  const travel::TravelWay* way = stay.link.get();
  if (way != nullptr && way->points.size() >= 2) {
    double hours = way->length / kMetresAnHour;
    if (way->kind == static_cast<std::uint8_t>(travel::TripKind::Courier)) hours /= 2.0;  // a courier rides
    hours = ov_base::max_num(hours, 0.05);
    const double progress = progress_at(x, stay.start, hours);
    const ways::PointAlong along = ways::point_along(way->points, way->lengths, way->length * progress);
    result.position.from = {way->points[0], way->points[1]};
    result.position.at = {along.x, along.z};
    result.position.progress = progress;
    return result;
  }

  const schedule::Point from = index == 0 ? stay.place.point : entries[index - 1].place.point;
  const schedule::Point to = stay.place.point;
  const double dx = to.x - from.x;
  const double dz = to.z - from.z;
  const double hours = std::sqrt(dx * dx + dz * dz) * 1.3 / kMetresAnHour;
  const double progress = hours == 0.0 ? 1.0 : progress_at(x, stay.start, hours);
  result.position.from = from;
  result.position.at = {from.x + progress * dx, from.z + progress * dz};
  result.position.progress = progress;
  return result;
}

}  // namespace ov_rules::people
