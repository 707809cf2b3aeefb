/*
 * Carries a knight's place from a running simulation to text and back: `place_of` reads it off the
 * world, `places_text` writes it, `parse_places` reads it again and `wake_of` turns it into a
 * sleep. Writer and reader share the `keepable_` checks and the limit on horses, so a line that is
 * written passes the same tests when read. They differ on bad data: the reader collects a fault
 * and goes on, while the writer ends in a fatal error, so callers must hand it only places that
 * keep the rules.
 */
#include "ov_sim/kept_place.hpp"

#include "ov_sim/boating.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/records/climb.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/systems/acts/wake.hpp"
#include "ov_sim/systems/travel.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/float_text.hpp"
#include "ov_base/utf8.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <expected>
#include <utility>

namespace ov_sim::kept_place {
namespace {

// The fields of a line before its horses: three ids, the realm's hash text, x, y, z and the heading.
constexpr std::size_t kPlaceFields = 8;
// A line has 8 + 3h fields for h horses: 8 without one, 14 with two.
constexpr std::size_t kHorseFields = 3;
constexpr std::size_t kRealmHashDigits = 16;

// A number of the file: finite, as the writer writes only those.
std::optional<double> number(std::string_view text) {
  const std::optional<double> value = ov_base::parse_f64(text);
  // Text that parses to an infinity or NaN is refused just like text that does not parse.
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

// The line's fields, split at single spaces; none when two spaces meet or the line starts or ends with one.
std::optional<std::vector<std::string_view>> fields_of(std::string_view line) {
  // The fields are views into the line, so they hold only while its bytes do; `read_line` copies
  // what it keeps.
  std::vector<std::string_view> fields;
  while (true) {
    const std::size_t space = line.find(' ');
    // At the last field `space` is npos and `substr` takes the rest. An empty field here means a
    // doubled, leading or trailing space, or an empty line.
    const std::string_view field = line.substr(0, space);
    if (field.empty()) return std::nullopt;
    fields.push_back(field);
    if (space == std::string_view::npos) return fields;
    line.remove_prefix(space + 1);
  }
}

// The place a line holds, or why it does not read.
std::expected<std::pair<PlaceKey, KnightPlace>, std::string> read_line(std::string_view line) {
  const std::optional<std::vector<std::string_view>> f = fields_of(line);
  // The size is compared first because the subtraction is unsigned and would wrap for a line of
  // fewer than 8 fields. 11 fields pass as one horse; 10 do not.
  if (!f || f->size() < kPlaceFields || (f->size() - kPlaceFields) % kHorseFields != 0) {
    return std::unexpected("not a knight in a world and his place");
  }
  const std::vector<std::string_view>& fields = *f;
  PlaceKey key{std::string(fields[0]), std::string(fields[1]), std::string(fields[2])};
  if (!keepable_key(key)) {
    return std::unexpected(fmt::format("an id that is not 1 to {} printable characters", kLongestKeptId));
  }
  if (!keepable_realm(fields[3])) return std::unexpected("a realm's hash that is not 16 hexadecimal digits");
  const std::size_t horses = (fields.size() - kPlaceFields) / kHorseFields;
  if (horses > kMostKeptHorses) return std::unexpected(fmt::format("more than {} horses", kMostKeptHorses));
  std::vector<double> numbers;
  // Fields 0 to 3 are text and the rest numbers. The fault counts from 1, so a bad x is reported
  // as field 5.
  for (std::size_t i = 4; i < fields.size(); ++i) {
    const std::optional<double> value = number(fields[i]);
    if (!value) return std::unexpected(fmt::format("field {} is not a number", i + 1));
    numbers.push_back(*value);
  }
  KnightPlace place{.realm = std::string(fields[3]), .x = numbers[0], .y = numbers[1], .z = numbers[2],
                    .heading = numbers[3], .horses = {}};
  for (std::size_t h = 0; h < horses; ++h) {
    // `numbers` begins with the knight's own four values, so horse 1 has its x, z and heading at
    // 7, 8 and 9.
    const std::size_t at = 4 + h * kHorseFields;
    place.horses.push_back({.x = numbers[at], .z = numbers[at + 1], .heading = numbers[at + 2], .reins = std::nullopt});
  }
  return std::pair{std::move(key), std::move(place)};
}

// A player in the world himself, on his feet or in the saddle: not asleep, travelling, down, fallen, aboard,
// swimming, climbing or in the air.
bool standing(const ov_ecs::EntityRef& knight) {
  // A true result also promises that the knight has a `Body`, which `place_of` then reads without
  // a check. Whether he is on the ground is not looked at here: `place_of` settles that when it
  // seeks his height.
  const auto* body = knight.get<components::Body>();
  const auto* combat = knight.get<fighting::Combat>();
  if (body == nullptr || combat == nullptr || combat->state > fighting::kCombatKnockedDown) return false;
  if (knight.get<save::Wake>() != nullptr || knight.get<systems::travel::Journey>() != nullptr) return false;
  if (const auto* aboard = knight.get<boating::Aboard>(); aboard != nullptr && aboard->aboard != 0) return false;
  if (const auto* footing = knight.get<systems::collision::Footing>(); footing != nullptr && footing->swimming) {
    return false;
  }
  if (const auto* climber = knight.get<systems::climb::Climber>(); climber != nullptr && climber->climb) return false;
  return true;
}

}  // namespace

bool keepable_id(std::string_view id) {
  if (id.empty() || id.size() > kLongestKeptId) return false;
  // Bytes from 0x80 up fail whether `char` is signed or not: as negative values they are not above
  // the space, as positive ones not below 0x7f. Without spaces an id stays one field of its line.
  return std::all_of(id.begin(), id.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

// Capitals are refused, so a hash has one spelling and can be compared as text.
bool keepable_realm(std::string_view text) {
  return text.size() == kRealmHashDigits &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool keepable_key(const PlaceKey& key) {
  return keepable_id(key.account) && keepable_id(key.world) && keepable_id(key.knight);
}

PlacesRead parse_places(std::string_view bytes) {
  PlacesRead out;
  if (bytes.empty()) return out;
  const std::vector<std::string_view> lines = ov_base::split_lines(bytes);
  if (lines.empty() || lines.front() != kPlacesHeader) {
    out.faults.emplace_back("no header: none of the knights' places read");
    return out;
  }
  for (std::size_t n = 1; n < lines.size(); ++n) {
    if (lines[n].empty()) continue;
    auto read = read_line(lines[n]);
    if (!read) {
      out.faults.push_back(fmt::format("line {}: {}", n + 1, read.error()));
      continue;
    }
    // Counts the places taken so far, so lines that did not read use up none of the limit. It
    // comes before the check for a repeat, so once the limit is reached a repeated knight is
    // reported as past it.
    if (out.places.size() >= kMostPlaces) {
      out.faults.push_back(fmt::format("line {}: past {} places", n + 1, kMostPlaces));
      continue;
    }
    // `try_emplace` leaves an entry that is there untouched, so the first line for a knight and
    // world stands.
    if (!out.places.try_emplace(std::move(read->first), std::move(read->second)).second) {
      out.faults.push_back(fmt::format("line {}: the knight's place in the world is listed already", n + 1));
    }
  }
  return out;
}

// The map's order sets the order of the lines (account, world, knight), so equal places give equal
// text.
std::string places_text(const KnightPlaces& places) {
  std::string text(kPlacesHeader);
  text.push_back('\n');
  // Puts the space before each number, which keeps fields one space apart and leaves none at the
  // line's end, as `fields_of` demands.
  const auto put = [&](double value) {
    if (!std::isfinite(value)) ov_base::fatal("a kept place that is not a number");
    text.push_back(' ');
    text += ov_base::format_f64(value);
  };
  for (const auto& [key, place] : places) {
    if (!keepable_key(key) || !keepable_realm(place.realm) || place.horses.size() > kMostKeptHorses) {
      ov_base::fatal("a kept place the file cannot hold");
    }
    text += fmt::format("{} {} {} {}", key.account, key.world, key.knight, place.realm);
    for (const double value : {place.x, place.y, place.z, place.heading}) put(value);
    for (const save::SavedHorse& horse : place.horses) {
      // The order must match the one in `read_line`. Reins are not written and come back empty.
      for (const double value : {horse.x, horse.z, horse.heading}) put(value);
    }
    text.push_back('\n');
  }
  return text;
}

// x and z are in world metres, but the horses stay offsets from the realm's centre. The realm's
// hash is not passed on, so whoever must match it to a realm reads it from the place.
save::Wake wake_of(const KnightPlace& place) {
  return save::Wake{.horses = place.horses, .x = place.x, .y = place.y, .z = place.z, .heading = place.heading};
}

std::optional<KnightPlace> place_of(const ov_ecs::World& sim, std::uint32_t player, std::string_view realm,
                                    double centre) {
  const std::optional<ov_ecs::EntityRef> knight = find_entity(sim, player);
  if (!knight || !standing(*knight) || !keepable_realm(realm)) return std::nullopt;
  const components::Body& body = *knight->get<components::Body>();
  // Stays empty while neither he nor a horse he rides is on the ground, and then no place is
  // given.
  std::optional<double> y;
  if (body.on_ground != 0) y = body.y;
  // In the saddle he wakes at his horse's feet, beside it.
  const auto* rider = knight->get<riding::Rider>();
  const std::uint32_t ridden = rider != nullptr ? rider->horse : 0;
  KnightPlace place{.realm = std::string(realm), .x = body.x, .y = 0.0, .z = body.z, .heading = body.heading, .horses = {}};
  for (const auto& [id, entity] : sim.resource<ids::Ids>().map) {
    const auto* horse = sim.get<riding::Horse>(entity);
    const auto* at = sim.get<components::Body>(entity);
    // Takes the horses he owns and also the one he rides, whoever owns it.
    if (horse == nullptr || at == nullptr || (horse->owner != player && id != ridden)) continue;
    // Written as a negated comparison so that a NaN health counts as dead. A horse without a
    // `Health` component is kept.
    if (const auto* health = sim.get<components::Health>(entity); health != nullptr && !(health->current > 0.0)) {
      continue;
    }
    // Stands outside the count check below, so the ridden horse gives the height even when four
    // others came first.
    if (id == ridden && at->on_ground != 0) y = at->y;
    if (place.horses.size() < kMostKeptHorses) {
      // The one `centre` serves both axes: with centre 100, a horse at x = 120 is kept as 20.
      place.horses.push_back({.x = at->x - centre, .z = at->z - centre, .heading = at->heading, .reins = std::nullopt});
    }
  }
  if (!y) return std::nullopt;
  place.y = *y;
  // He wakes once the ground about his spot is in; a spot whose ground is not all there now (beside a chunk
  // the world has no file for) would never be.
  const auto* ground = sim.get_resource<ground::Ground>();
  // The same reach that waking waits for, so ground that passes here is as wide as what he will
  // need.
  constexpr double kAround = systems::acts::kWakeLoadedAround;
  if (ground == nullptr || !ground->access ||
      !(*ground)->area_loaded(place.x - kAround, place.z - kAround, place.x + kAround, place.z + kAround)) {
    return std::nullopt;
  }
  const auto finite = [](double v) { return std::isfinite(v); };
  // A number that is not finite would be fatal in `places_text`. In the knight's own place it
  // costs the whole place; in a horse's it costs only that horse.
  if (!finite(place.x) || !finite(place.y) || !finite(place.z) || !finite(place.heading)) return std::nullopt;
  std::erase_if(place.horses, [&](const save::SavedHorse& h) { return !finite(h.x) || !finite(h.z) || !finite(h.heading); });
  return place;
}

}  // namespace ov_sim::kept_place
