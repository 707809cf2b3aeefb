/*
 * Turns the text of the lights file into building schedules and lamps filed by chunk.
 * `load_lights` asks for the file and polls for the reply over later frames, then `apply_lights`
 * parses the text and replaces what the set held. File lamps and fire lamps arrive separately, so
 * both paths end in `lights_setup`, which rebuilds the joined list and its chunk index together.
 */
#include "ov_app/present/lights/light_set.hpp"

#include "ov_app/present/lights/chimneys.hpp"
#include "ov_base/float_text.hpp"
#include "ov_base/log.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/utf8.hpp"

#include <cmath>
#include <string>

namespace ov_app::lights {

// The returned views point into `text`, which must outlive them. "a\r\nb\n" gives "a" and "b": a
// final line feed adds no empty line, and an empty text gives no lines.
std::vector<std::string_view> lights_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

LightsLine split_lights_line(std::string_view line) {
  LightsLine out;
  const std::vector<std::string_view> fields = ov_base::split_whitespace(line);
  if (fields.empty()) return out;
  const auto decoded = ov_base::decode_utf8_char(fields[0]);
  // The character must fill the whole field, so "bb" leaves `kind` empty and matches no kind.
  if (decoded && decoded->length == fields[0].size()) out.kind = decoded->code_point;
  for (std::size_t i = 1; i < fields.size(); ++i) {
    // Skipped words close up the numbers: "b 1 word 3" yields 1 and 3 at indices 0 and 1.
    if (const auto number = ov_base::parse_f64(fields[i])) out.numbers.push_back(*number);
  }
  return out;
}

std::optional<BuildingLight> building_of(const std::vector<double>& n) {
  // Guards the fixed indices 0 to 8 below.
  if (n.size() != 9) return std::nullopt;
  BuildingLight building;
  // NaN is not >= 0: no threshold, as for a negative number.
  if (n[8] >= 0.0) building.gloom_threshold = static_cast<float>(n[8]);
  building.wake = static_cast<float>(n[6]);
  building.bed = static_cast<float>(n[7]);
  building.x = n[0];
  building.z = n[1];
  building.cos = n[2];
  building.sin = n[3];
  building.width = n[4];
  building.depth = n[5];
  return building;
}

ParsedLights parse_lights(std::string_view text) {
  ParsedLights parsed;
  for (const std::string_view line : lights_lines(text)) {
    const LightsLine fields = split_lights_line(line);
    if (fields.kind == U'b') {
      if (auto building = building_of(fields.numbers)) parsed.buildings.push_back(*building);
    } else if (fields.kind == U'l' && fields.numbers.size() == 4) {
      const auto& n = fields.numbers;
      // The comparison is strict, so 0.5 is a plain lamp, and so is NaN.
      parsed.lamps.push_back(Lamp{n[0], n[1], n[2], n[3] > 0.5});
    }
  }
  return parsed;
}

std::uint32_t lights_setup(LightSet& set) {
  set.lamps.clear();
  // File lamps go first, so their indices stay the same whether or not fire lamps follow.
  set.lamps.insert(set.lamps.end(), set.file_lamps.begin(), set.file_lamps.end());
  if (set.fire_lamps) set.lamps.insert(set.lamps.end(), set.fire_lamps->begin(), set.fire_lamps->end());
  set.lamp_cells.clear();  // keeps the buckets
  const std::uint32_t count = ov_base::narrow<std::uint32_t>(set.lamps.size());
  for (std::uint32_t i = 0; i < count; ++i) {
    const Lamp& lamp = set.lamps[i];
    // `i` only rises, which keeps each chunk's index list ascending.
    set.lamp_cells[ov_world::ChunkCoord::containing(lamp.x, lamp.z)].push_back(i);
  }
  return count;
}

void apply_lights(LightSet& set, smoke::Chimneys& chimneys, std::string_view text) {
  ParsedLights parsed = parse_lights(text);
  set.buildings.clear();  // keeps the buckets
  for (const BuildingLight& building : parsed.buildings) {
    set.buildings[ov_world::ChunkCoord::containing(building.x, building.z)].push_back(building);
  }
  // Must come before `lights_setup`, which reads `file_lamps`. Fire lamps set earlier are left
  // alone and joined again.
  set.file_lamps = std::move(parsed.lamps);
  lights_setup(set);
  smoke::build_chimneys(chimneys, text);
}

void lights_from_values(LightSet& set, std::span<const std::array<double, 3>> points) {
  std::vector<Lamp> fires;
  fires.reserve(points.size());
  // A point at height 2.0 becomes a flame at 3.25.
  for (const auto& p : points) fires.push_back(Lamp{p[0], p[1] + 1.25, p[2], true});
  set.fire_lamps = std::move(fires);
  lights_setup(set);
}

void load_lights(ov_ecs::ResMut<LightSet> set_param, ov_ecs::ResMut<smoke::Chimneys> chimneys,
                 ov_ecs::Res<ov_world::settle::Pending> pending, ov_ecs::Res<ov_world::MenusOnly> menus_only) {
  // Returns before the request and before the counter, so the menus neither start a read nor hold
  // up settling.
  if (menus_only->value) return;
  LightSet& set = *set_param;
  // `read` keeps the request's number, so later frames do not ask again.
  if (!set.loaded && !set.read && set.assets) set.read = set.assets->request(kLightsPath);
  if (set.assets) {
    for (ov_platform::assets::AssetReply& reply : set.assets->collect()) {
      // Only the reply to that request counts, and only the first one.
      if (!set.read || reply.number != *set.read || set.loaded) continue;
      if (!reply.result) {
        ov_base::log(ov_base::LogLevel::Warn, kLogTarget,
                     "{}: {}; every building by the clock's hours, no lamps' light (the world tool's lights step "
                     "bakes this file)",
                     kLightsPath, ov_platform::assets::to_string(reply.result.error()));
      } else {
        apply_lights(set, *chimneys, ov_base::from_utf8_lossy(*reply.result));
      }
      // Set after a failure too; otherwise the settle counter would be held for good.
      set.loaded = true;
    }
  } else if (!set.loaded) {
    // A world without a data folder has no file to wait for.
    ov_base::log(ov_base::LogLevel::Warn, kLogTarget,
                 "{}: not found; every building by the clock's hours, no lamps' light (the world tool's lights "
                 "step bakes this file)",
                 kLightsPath);
    set.loaded = true;
  }
  // Checked after the replies are collected, so the frame that files the answer no longer adds to
  // the counter.
  if (!set.loaded) pending->add_one();
}

}  // namespace ov_app::lights
