#include "ov_app/play/saves_places.hpp"

#include "ov_app/account/kept_rules.hpp"
#include "ov_app/play/saves.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/float_text.hpp"
#include "ov_base/log.hpp"
#include "ov_base/utf8.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <expected>
#include <string>
#include <utility>
#include <vector>

namespace ov_app::play::saves {
namespace {

// The fields of a line before its horses: three ids, the realm's hash text, x, y, z and the heading.
constexpr std::size_t kPlaceFields = 8;
constexpr std::size_t kHorseFields = 3;
constexpr std::size_t kRealmHashDigits = 16;

// A number of the file: finite, as the writer writes only those.
std::optional<double> number(std::string_view text) {
  const std::optional<double> value = ov_base::parse_f64(text);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

// The line's fields, split at single spaces; none when two spaces meet or the line starts or ends with one.
std::optional<std::vector<std::string_view>> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  while (true) {
    const std::size_t space = line.find(' ');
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
  if (!f || f->size() < kPlaceFields || (f->size() - kPlaceFields) % kHorseFields != 0) {
    return std::unexpected("not a knight in a world and his place");
  }
  const std::vector<std::string_view>& fields = *f;
  PlaceKey key{std::string(fields[0]), std::string(fields[1]), std::string(fields[2])};
  if (!keepable_key(key)) {
    return std::unexpected(fmt::format("an id that is not 1 to {} printable characters", account::kLongestKeptId));
  }
  if (!keepable_realm(fields[3])) return std::unexpected("a realm's hash that is not 16 hexadecimal digits");
  const std::size_t horses = (fields.size() - kPlaceFields) / kHorseFields;
  if (horses > kMostKeptHorses) return std::unexpected(fmt::format("more than {} horses", kMostKeptHorses));
  std::vector<double> numbers;
  for (std::size_t i = 4; i < fields.size(); ++i) {
    const std::optional<double> value = number(fields[i]);
    if (!value) return std::unexpected(fmt::format("field {} is not a number", i + 1));
    numbers.push_back(*value);
  }
  KnightPlace place{.realm = std::string(fields[3]), .x = numbers[0], .y = numbers[1], .z = numbers[2],
                    .heading = numbers[3], .horses = {}};
  for (std::size_t h = 0; h < horses; ++h) {
    const std::size_t at = 4 + h * kHorseFields;
    place.horses.push_back({.x = numbers[at], .z = numbers[at + 1], .heading = numbers[at + 2], .reins = std::nullopt});
  }
  return std::pair{std::move(key), std::move(place)};
}

void warn_places(std::string_view text) { ov_base::log(ov_base::LogLevel::Warn, kLogTarget, "{}", text); }

void write_places(PlaceSaves& saves, ov_platform::storage::Storage* storage) {
  if (storage == nullptr) return;
  if (saves.read) {
    saves.changed = true;
    return;
  }
  const std::string text = places_text(saves.places);
  saves.writes.push_back(storage->write(kPlacesFile, std::vector<std::uint8_t>(text.begin(), text.end())));
}

}  // namespace

bool keepable_realm(std::string_view text) {
  return text.size() == kRealmHashDigits &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool keepable_key(const PlaceKey& key) {
  return account::keepable_id(key.account) && account::keepable_id(key.world) && account::keepable_id(key.knight);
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
    if (out.places.size() >= kMostPlaces) {
      out.faults.push_back(fmt::format("line {}: past {} places", n + 1, kMostPlaces));
      continue;
    }
    if (!out.places.try_emplace(std::move(read->first), std::move(read->second)).second) {
      out.faults.push_back(fmt::format("line {}: the knight's place in the world is listed already", n + 1));
    }
  }
  return out;
}

std::string places_text(const KnightPlaces& places) {
  std::string text(kPlacesHeader);
  text.push_back('\n');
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
    for (const ov_sim::save::SavedHorse& horse : place.horses) {
      for (const double value : {horse.x, horse.z, horse.heading}) put(value);
    }
    text.push_back('\n');
  }
  return text;
}

ov_sim::save::Wake wake_of(const KnightPlace& place) {
  return ov_sim::save::Wake{.horses = place.horses, .x = place.x, .y = place.y, .z = place.z, .heading = place.heading};
}

void poll_places(PlaceSaves& saves, ov_platform::storage::Storage* storage) {
  std::erase_if(saves.writes, [](blob::WriteBlob& write) {
    const std::optional<ov_platform::DoneResult> answer = write.take();
    if (!answer) return false;
    if (!answer->has_value()) warn_places(fmt::format("saving {}: {}", kPlacesFile, answer->error()));
    return true;
  });
  if (!saves.read) return;
  std::optional<ov_platform::DataResult> answer = saves.read->take();
  if (!answer) return;
  saves.read.reset();
  if (!answer->has_value()) {
    warn_places(fmt::format("reading {}: {}", kPlacesFile, answer->error()));
  } else if (const auto& bytes = answer->value()) {
    PlacesRead file = parse_places(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    for (const std::string& fault : file.faults) warn_places(fmt::format("{}: {}", kPlacesFile, fault));
    for (auto& [key, place] : file.places) saves.places.try_emplace(key, std::move(place));
  }
  if (std::exchange(saves.changed, false)) write_places(saves, storage);
}

void keep_place(PlaceSaves& saves, const KnightPlace& place, double now, ov_platform::storage::Storage* storage) {
  if (!saves.playing || !keepable_key(*saves.playing)) return;
  saves.looked_at = now;
  const auto [kept, fresh] = saves.places.try_emplace(*saves.playing, place);
  if (!fresh) {
    if (kept->second == place) return;
    kept->second = place;
  }
  write_places(saves, storage);
}

}  // namespace ov_app::play::saves
