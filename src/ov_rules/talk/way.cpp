/*
 * Turns the offset between two points into spoken phrases. distance_words, walk_words and
 * way_words measure the straight distance, choose a rounding step or a phrase by ascending limits,
 * and join it to the compass word; way_words leaves the direction out when the place is close. The
 * compass word comes from compass_index, which compares the sizes of the two offsets and then
 * their signs. Nothing is kept between calls, so a result depends on the arguments alone.
 */
#include "ov_rules/talk/way.hpp"

#include "ov_base/numeric.hpp"

#include <fmt/format.h>

#include <cmath>

namespace ov_rules::talk::way {
namespace {

// tan 22.5°: an offset closer than this to a main direction is named by it alone.
constexpr double kHalfQuarter = 0.4142;

constexpr std::array<std::string_view, 10> kPaceWords = {"ten",   "twenty",  "thirty", "forty",  "fifty",
                                                         "sixty", "seventy", "eighty", "ninety", "a hundred"};

double distance(Point from, Point to) {
  const double dx = to.x - from.x;
  const double dz = to.z - from.z;
  return std::sqrt(dx * dx + dz * dz);
}

std::string_view direction(Point from, Point to) { return compass_word(to.x - from.x, to.z - from.z); }

// A whole number rounded half away from zero, as an integer for writing.
std::int64_t rounded(double value) { return ov_base::saturating_cast<std::int64_t>(ov_base::round_half_away(value)); }

}  // namespace

std::uint8_t compass_index(double dx, double dz) {
  const double ax = std::fabs(dx);
  const double az = std::fabs(dz);
  // One axis wins when the other is under 0.4142 of it: (4.1, -10) gives 4.142 > 4.1 and so north,
  // while (4.2, -10) falls through to north-east. Both tests are strict, so a zero offset fails
  // them and, being neither east nor north, ends as 5, south-west.
  if (kHalfQuarter * az > ax) return dz < 0.0 ? 0 : 4;
  if (az < kHalfQuarter * ax) return dx > 0.0 ? 2 : 6;
  const bool east = dx > 0.0;
  const bool north = dz < 0.0;
  if (north) return east ? 1 : 7;
  return east ? 3 : 5;
}

std::string_view compass_word(double dx, double dz) { return kCompassWords[compass_index(dx, dz)]; }

std::string distance_words(Point from, Point to) {
  const double d = distance(from, to);
  std::string amount;
  if (d < 95.0) {
    // 3 m rounds to no tens at all; the floor of 10 keeps the phrase from saying "0 m".
    amount = fmt::format("{} m", std::max<std::int64_t>(rounded(d / 10.0) * 10, 10));
  } else if (d < 975.0) {
    // The limits sit where rounding would reach the next unit: 974 m gives 19 steps, "950 m",
    // while 975 m would give 1000 m and is written "1 km" instead.
    amount = fmt::format("{} m", rounded(d / 50.0) * 50);
  } else if (d < 9950.0) {
    const std::int64_t k = std::max<std::int64_t>(rounded(d / 100.0), 0);
    amount = k % 10 == 0 ? fmt::format("{} km", k / 10) : fmt::format("{}.{} km", k / 10, k % 10);
  } else {
    amount = fmt::format("{} km", rounded(d / 1000.0));
  }
  return fmt::format("{} {}", amount, direction(from, to));
}

std::string walk_words(Point from, Point to) {
  const double d = distance(from, to);
  std::string_view phrase = "a long day's walk";
  if (d < 900.0) {
    phrase = "a short walk";
  } else if (d < 2000.0) {
    phrase = "an hour or so on foot";
  } else if (d < 3500.0) {
    phrase = "a couple of hours on foot";
  } else if (d < 6000.0) {
    phrase = "half a day on foot";
  }
  return fmt::format("to the {}, {}", direction(from, to), phrase);
}

std::string way_words(Point from, Point to) {
  const double paces = distance(from, to) / 0.75;
  if (paces < 12.0) return "just there";
  std::string phrase;
  if (paces < 105.0) {
    // `tens` picks the word from kPaceWords, so it must stay within 1 to 10; 104.9 paces round to
    // 10, the last word.
    const std::int64_t tens = ov_base::clamp<std::int64_t>(rounded(paces / 10.0), 1, 10);
    phrase = fmt::format("about {} paces", kPaceWords[static_cast<std::size_t>(tens - 1)]);
  } else if (paces < 160.0) {
    phrase = "a hundred paces or so";
  } else if (paces < 260.0) {
    phrase = "a couple of hundred paces";
  } else {
    phrase = "a few hundred paces";
  }
  return fmt::format("{}, {}", direction(from, to), phrase);
}

}  // namespace ov_rules::talk::way
