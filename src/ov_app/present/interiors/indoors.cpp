#include "ov_app/present/interiors/indoors.hpp"

#include "ov_app/present/lights/lamps.hpp"
#include "ov_base/math.hpp"
#include "ov_base/numeric.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

namespace ov_app::interiors {
namespace {

constexpr std::array<std::string_view, 5> kFlameKinds{"oven", "forge", "stove", "hearth", "firePit"};
constexpr double kPi = 3.14159265358979323846;

// The first `n` rows of two lists differ by value (a count past the lists reads them whole). Every number is
// compared without an early way out, so the loop runs as vector compares.
template <std::size_t N>
bool differ(const std::array<ov_render::Vec4, N>& a, const std::array<ov_render::Vec4, N>& b, std::size_t n = N) {
  bool any = false;
  for (std::size_t i = 0; i < std::min(n, N); ++i) {
    for (std::size_t k = 0; k < 4; ++k) any |= !(a[i][k] == b[i][k]);
  }
  return any;
}

// Two equally long lists of word rows differ, word by word, without an early way out.
bool words_differ(std::span<const ov_render::UVec4> a, std::span<const ov_render::UVec4> b) {
  bool any = false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (std::size_t k = 0; k < 4; ++k) any |= a[i][k] != b[i][k];
  }
  return any;
}

}  // namespace

double indoor_daylight(double time_of_day) {
  double t = time_of_day - std::floor(time_of_day);
  if (t < 0.0) t += 1.0;
  return lights::daylight(t);
}

IndoorDay indoor_day(double time_of_day, const ov_world::sky::Weather& w) {
  const double d = indoor_daylight(time_of_day);
  const double g = ov_base::clamp(0.35 * lights::smooth01((static_cast<double>(w.clouds) - 0.75) * 4.0) +
                                      0.55 * static_cast<double>(w.rain) + 0.30 * static_cast<double>(w.storm) +
                                      0.45 * ov_base::max_num(static_cast<double>(w.mist) - 0.3, 0.0),
                                  0.0, 1.0);
  const double share = d * (1.0 - 0.55 * g);
  IndoorDay out;
  const std::array<double, 3> tint{0.82, 0.90, 1.0};
  const std::array<double, 3> base{0.018, 0.020, 0.028};
  for (std::size_t k = 0; k < 3; ++k) {
    const auto day = static_cast<float>(share * tint[k]);
    out.day[k] = day;
    out.dim[k] = day * 0.12f + static_cast<float>(base[k]);
  }
  return out;
}

IndoorStrengths indoor_strengths(const lights::BuildingLight* spot, const lights::LightBlock& block) {
  const double night = static_cast<double>(block.night);
  if (spot == nullptr) return {night, 0.7 * night + 0.3};
  const double hour = static_cast<double>(block.hour);
  const bool in_hours = static_cast<double>(spot->wake) <= hour && hour < static_cast<double>(spot->bed);
  const double base = in_hours ? night : night * static_cast<double>(block.off_factor);
  double ramp = 0.0;
  if (in_hours && spot->gloom_threshold) {
    ramp = lights::smooth01((static_cast<double>(block.gloom) - static_cast<double>(*spot->gloom_threshold)) / 0.15) *
           static_cast<double>(block.gloom_gain);
  }
  return {std::max(base, ramp), in_hours ? 0.7 * night + 0.3 : 0.25};
}

bool fire_kind(std::optional<std::string_view> name) {
  return std::find(kFlameKinds.begin(), kFlameKinds.end(), name) != kFlameKinds.end();
}

std::array<double, 3> flame_factors(std::optional<std::string_view> name) {
  if (fire_kind(name)) return {1.0, 0.5, 0.2};
  return {1.0, 0.66, 0.34};
}

std::optional<double> door_opening(double swing, double width, double height) {
  // Swing progress is kept in single precision: 0.05 stored there is a shade above 0.05 and still shut.
  if (!(static_cast<float>(swing) > 0.05f)) return std::nullopt;
  return swing * width * height;
}

double door_turn(double v) {
  if (v >= 1.0) return 1.0;
  return 1.0 - (1.0 - v) * (1.0 - v) * (1.0 - v) + 0.06 * ov_base::sin(kPi * v);
}

namespace {

// The shelters as the view holds them: their count in `count`'s first lane, then each box as two rows of
// `boxes` (the rest zero), the first kMostShelters of them. The rows past the count written last are zero
// already (a new record is, and this writer leaves them so): only the boxes the last count held and this one
// does not are cleared, where clearing all 64 rows every frame cost about a kilobyte of writes.
void write_shelters(ov_render::Vec4& count_row, std::span<ov_render::Vec4, 2 * kMostShelters> boxes,
                    std::span<const ShelterBox> shelters) {
  const std::size_t count = std::min(shelters.size(), kMostShelters);
  const std::size_t before =
      std::min<std::size_t>(ov_base::saturating_cast<std::uint32_t>(count_row[0]), kMostShelters);
  for (std::size_t i = count; i < before; ++i) boxes[2 * i] = boxes[2 * i + 1] = ov_render::Vec4{};
  for (std::size_t i = 0; i < count; ++i) {
    boxes[2 * i] = shelters[i][0];
    boxes[2 * i + 1] = shelters[i][1];
  }
  count_row = {static_cast<float>(count), 0.0f, 0.0f, 0.0f};
}

}  // namespace

void hand_shelters(ov_render::View& view, std::span<const ShelterBox> shelters) {
  write_shelters(view.shelter_n, view.shelter, shelters);
}

void hand_shelters(std::array<ov_render::Vec4, 65>& rows, std::span<const ShelterBox> shelters) {
  write_shelters(rows[0], std::span(rows).subspan<1>(), shelters);
}

bool blocks_differ(const ov_render::Indoors& a, const ov_render::Indoors& b) {
  if (a.count != b.count || a.index != b.index) return true;
  const std::array<ov_render::Vec4, 2> a_light{a.day, a.dim};
  const std::array<ov_render::Vec4, 2> b_light{b.day, b.dim};
  return differ(a_light, b_light) || differ(a.place, b.place) || differ(a.reach, b.reach) || differ(a.span, b.span) ||
         differ(a.room, b.room) || differ(a.room_y, b.room_y) || differ(a.open_at, b.open_at) ||
         differ(a.open_dir, b.open_dir) || differ(a.flame_at, b.flame_at) || differ(a.flame_col, b.flame_col);
}

bool counted_blocks_differ(const ov_render::Indoors& a, const ov_render::Indoors& b) {
  // The words lane by lane: the library compare of a run of a few words called `memcmp` each frame.
  if (words_differ(std::span(&a.count, 1), std::span(&b.count, 1))) return true;
  const std::uint32_t buildings = a.count[0], rooms = a.count[1], openings = a.count[2], flames = a.count[3];
  const std::size_t indexed = std::min<std::size_t>(buildings, a.index.size());
  if (words_differ(std::span(a.index).first(indexed), std::span(b.index).first(indexed))) return true;
  const std::array<ov_render::Vec4, 2> a_light{a.day, a.dim};
  const std::array<ov_render::Vec4, 2> b_light{b.day, b.dim};
  return differ(a_light, b_light) || differ(a.place, b.place, buildings) ||
         differ(a.reach, b.reach, buildings) || differ(a.span, b.span, buildings) ||
         differ(a.room, b.room, rooms) || differ(a.room_y, b.room_y, rooms) ||
         differ(a.open_at, b.open_at, openings) || differ(a.open_dir, b.open_dir, openings) ||
         differ(a.flame_at, b.flame_at, flames) || differ(a.flame_col, b.flame_col, flames);
}

bool hand_indoors(std::optional<ov_render::Indoors>& slot, const ov_render::Indoors& block,
                  std::optional<ov_render::Indoors>& last) {
  if (last && !counted_blocks_differ(block, *last)) return false;
  slot = block;
  last = block;
  return true;
}

}  // namespace ov_app::interiors
