/*
 * Reads the lights text line by line into chimneys, then groups them by chunk. Line order matters,
 * since the schedule and the `first` mark carry over from one line to the next. Each chimney's id
 * and starting carry come from its position alone, so reloading the same text gives the same
 * values.
 */
#include "ov_app/present/lights/chimneys.hpp"

#include "ov_app/present/lights/light_set.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/utf8.hpp"

#include <cmath>
#include <limits>

namespace ov_app::smoke {
namespace {

std::uint32_t low_bits(double tenths) {
  // Goes through a signed integer because converting a negative double straight to unsigned is
  // undefined; -1 becomes 0xFFFFFFFF.
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ov_base::saturating_cast<std::int64_t>(tenths)));
}

}  // namespace

ChimneyHash chimney_hash(double x, double y, double z) {
  const std::uint32_t a = low_bits(std::floor(10.0 * x));
  const std::uint32_t c = low_bits(std::floor(10.0 * y));
  const std::uint32_t b = low_bits(std::floor(10.0 * z));
  std::uint32_t h = c ^ (a * 0x9E3779B9u) ^ (b * 0x85EBCA6Bu);
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  // A further mixing round makes the carry's bits differ from the id's.
  std::uint32_t k = (h ^ 0x51EDu) * 0x7FEB352Du;
  k ^= k >> 15;
  k *= 0x846CA68Bu;
  const std::uint32_t fraction = (k >> 8) ^ (k >> 24);  // below 2^24
  // A float holds 24 bits exactly, so the quotient cannot round up to 1.
  return {h ^ (h >> 16), static_cast<float>(fraction) / 16777216.0f};
}

std::vector<Chimney> chimneys_of(std::string_view text) {
  std::vector<Chimney> made;
  Chimney schedule;  // the schedule in force
  schedule.gloom_threshold = 0.5f;
  bool first = true;
  for (const std::string_view line : lights::lights_lines(text)) {
    const lights::LightsLine fields = lights::split_lights_line(line);
    if (fields.kind == U'b') {
      if (const auto building = lights::building_of(fields.numbers)) {
        schedule.gloom_threshold = building->gloom_threshold;
        schedule.wake = building->wake;
        schedule.bed = building->bed;
      }
      // Set even when the line did not read as a building, while the schedule then stays as it
      // was.
      first = true;
    } else if (fields.kind == U's' && fields.numbers.size() == 5) {
      const auto& n = fields.numbers;
      Chimney chimney;
      chimney.gloom_threshold = schedule.gloom_threshold;
      chimney.wake = schedule.wake;
      chimney.bed = schedule.bed;
      if (n[4] >= 0.0) chimney.meal = ov_base::saturating_cast<std::uint32_t>(n[4]);
      chimney.x = n[0];
      chimney.y = n[1];
      chimney.z = n[2];
      const ChimneyHash hash = chimney_hash(n[0], n[1], n[2]);
      chimney.id = hash.id;
      chimney.carry = hash.carry;
      chimney.first = first;
      // Saturating keeps 257 from wrapping round to style 1: it becomes 255, hence 0.
      const std::uint8_t style = ov_base::saturating_cast<std::uint8_t>(n[3]);
      chimney.style = style == 1 || style == 2 ? style : 0;
      made.push_back(chimney);
      first = false;
    }
  }
  return made;
}

void build_chimneys(Chimneys& chimneys, std::string_view text) {
  const std::vector<Chimney> made = chimneys_of(text);
  chimneys.chimney_cells.clear();  // keeps the buckets
  chimneys.chimney_count = made.size();
  for (const Chimney& chimney : made) {
    chimneys.chimney_cells[ov_world::ChunkCoord::containing(chimney.x, chimney.z)].push_back(chimney);
  }
}

}  // namespace ov_app::smoke
