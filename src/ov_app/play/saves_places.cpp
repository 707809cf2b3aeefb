/*
 * Holds the knights' places in a map and rewrites the whole file from it when a place changes.
 * keep_place updates the map, and poll_places, called repeatedly, collects the storage's answers.
 * While the start-up read is pending, a write is only noted in `changed` and made once the read
 * has been dealt with.
 */
#include "ov_app/play/saves_places.hpp"

#include "ov_app/play/saves.hpp"
#include "ov_base/log.hpp"

#include <fmt/format.h>

#include <string>
#include <utility>
#include <vector>

namespace ov_app::play::saves {
namespace {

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

void poll_places(PlaceSaves& saves, ov_platform::storage::Storage* storage) {
  std::erase_if(saves.writes, [](blob::WriteBlob& write) {
    const std::optional<ov_platform::DoneResult> answer = write.take();
    // A write without an answer stays in the list; an answered one leaves it, failed or not, and
    // is not retried.
    if (!answer) return false;
    if (!answer->has_value()) warn_places(fmt::format("saving {}: {}", kPlacesFile, answer->error()));
    return true;
  });
  if (!saves.read) return;
  std::optional<ov_platform::DataResult> answer = saves.read->take();
  if (!answer) return;
  // Cleared before write_places runs below: with the read still set, that call would only mark the
  // change again and write nothing.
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
