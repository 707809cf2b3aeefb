/*
 * Reads the two places files without blocking the frame: `load_places` sends both requests on one
 * run and picks up the replies on that or later runs. Each reply's bytes go through `DataLines`,
 * which hands the parsers only lines with the right count of numbers, and the results land in
 * `Places`. The two done flags drive the rest: until both are set, each run adds one to the
 * pending settle count.
 */
#include "ov_app/present/places/places.hpp"

#include "ov_base/float_text.hpp"
#include "ov_base/log.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/utf8.hpp"

#include <algorithm>

namespace ov_app::places {
namespace {

void warn(std::string_view path, std::string_view reason, std::string_view instead, std::string_view hint) {
  ov_base::log(ov_base::LogLevel::Warn, kLogTarget, "{}: {}; {} ({})", path, reason, instead, hint);
}

std::string reply_error(const ov_platform::assets::AssetReply& reply) {
  return ov_platform::assets::to_string(reply.result.error());
}

// The view borrows the bytes, so the reply must outlive it; `DataLines` decodes into a string of
// its own.
std::string_view as_text(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

DataLines::DataLines(std::string_view text, std::size_t count) : text_(ov_base::from_utf8_lossy(text)), count_(count) {}

std::optional<std::vector<double>> DataLines::next() {
  std::vector<double> numbers;
  while (at_ < text_.size()) {
    // `find` gives `npos` on a last line without a line feed, and the minimum clamps that to the
    // text's end.
    const std::size_t end = std::min(text_.find('\n', at_), text_.size());
    const std::string_view line = std::string_view(text_).substr(at_, end - at_);
    at_ = end + 1;
    const std::string_view body = ov_base::trim_start(line);
    if (body.starts_with('#')) continue;
    // A rejected line leaves its numbers behind, so they are dropped before the next one is read.
    numbers.clear();
    for (const std::string_view piece : ov_base::split_whitespace(body)) {
      if (const auto value = ov_base::parse_f64(piece)) numbers.push_back(*value);
    }
    // With a count of 3, "10 north 64 -20" passes as 10, 64, -20, while "10 64" is skipped.
    if (numbers.size() == count_) return numbers;
  }
  return std::nullopt;
}

std::vector<Town> parse_towns(std::string_view bytes) {
  std::vector<Town> towns;
  DataLines lines(bytes, kTownNumbers);
  while (const auto numbers = lines.next()) towns.push_back({(*numbers)[0], (*numbers)[1], (*numbers)[2]});
  return towns;
}

// Indexes up to `n[11]` unchecked, so the caller must pass at least `kGlowNumbers` values, as
// `DataLines` does for `parse_grove_glow`.
GroveGlowSpot glow_spot(const std::vector<double>& n) {
  GroveGlowSpot spot;
  spot.x = n[0];
  spot.z = n[2];
  spot.y = static_cast<float>(n[1]);
  // The mask keeps the variant within 0 to 3: 6 becomes 2, and a negative number saturates to 0.
  spot.variant = ov_base::saturating_cast<std::uint32_t>(n[4]) & 3u;
  spot.yaw = static_cast<float>(n[5]);
  spot.horizontal_scale = static_cast<float>(n[6]);
  spot.vertical_scale = static_cast<float>(n[7]);
  spot.glow = {static_cast<float>(n[8]), static_cast<float>(n[9]), static_cast<float>(n[10]),
               static_cast<float>(n[11])};
  spot.tall = n[3] > 0.5;
  return spot;
}

GlowMap parse_grove_glow(std::string_view bytes) {
  GlowMap map;
  DataLines lines(bytes, kGlowNumbers);
  while (const auto numbers = lines.next()) {
    const GroveGlowSpot spot = glow_spot(*numbers);
    // Floors, not truncation, pick the chunk: a spot at x = -1, z = 130 is filed under (-1, 2).
    map[ov_world::ChunkCoord::containing(spot.x, spot.z)].push_back(spot);
  }
  return map;
}

// The pointer reaches into the current map, so it lasts only while something holds that map;
// `load_places` swaps in a new one when the file arrives.
const std::vector<GroveGlowSpot>* Places::spots_in(ov_world::ChunkCoord coord) const {
  if (!glow) return nullptr;
  const auto it = glow->find(coord);
  return it == glow->end() ? nullptr : &it->second;
}

bool Places::has_spots() const {
  return glow && std::any_of(glow->begin(), glow->end(), [](const auto& cell) { return !cell.second.empty(); });
}

void load_places(ov_ecs::ResMut<Places> places_param, ov_ecs::Res<ov_world::MenusOnly> menus_only,
                 ov_ecs::Res<ov_world::settle::Pending> pending) {
  if (menus_only->value) return;
  Places& places = *places_param;
  if (!places.reader) {
    // A world without a data folder has neither file to wait for.
    if (!places.towns_done) warn(kTownsPath, "not found", "no town mood", "the world tool's towns step writes it");
    if (!places.glow_done) {
      warn(kGroveGlowPath, "not found", "no grove glowcaps", "the world tool's grove step writes it");
    }
    // Setting both flags keeps the warnings to a single run and lets `loaded()` turn true with
    // empty data.
    places.towns_done = true;
    places.glow_done = true;
    return;
  }
  // Both requests go out together, so `towns_request` alone tells whether they were sent.
  if (!places.towns_request && !places.towns_done) {
    places.towns_request = places.reader->request(kTownsPath);
    places.glow_request = places.reader->request(kGroveGlowPath);
  }
  for (ov_platform::assets::AssetReply& reply : places.reader->collect()) {
    // Replies are matched by request number, so they may come in either order or on different
    // runs.
    if (places.towns_request && reply.number == *places.towns_request) {
      if (!reply.result) {
        warn(kTownsPath, reply_error(reply), "no town mood", "the world tool's towns step writes it");
      } else {
        places.towns = parse_towns(as_text(*reply.result));
      }
      // Set after a failed read too, since otherwise the settle count would never be released.
      places.towns_done = true;
    } else if (places.glow_request && reply.number == *places.glow_request) {
      if (!reply.result) {
        warn(kGroveGlowPath, reply_error(reply), "no grove glowcaps", "the world tool's grove step writes it");
      } else {
        places.glow = std::make_shared<const GlowMap>(parse_grove_glow(as_text(*reply.result)));
      }
      places.glow_done = true;
    }
  }
  // Checked after the replies, so the run that handles the last one no longer counts as pending.
  if (!places.towns_done || !places.glow_done) pending->add_one();
}

void install(ov_ecs::World& world, ov_ecs::Schedule& schedule, ov_platform::assets::Assets reader) {
  Places places;
  places.reader = std::move(reader);
  world.insert_resource(std::move(places));
  schedule.add_systems(ov_ecs::system<load_places>());
}

}  // namespace ov_app::places
