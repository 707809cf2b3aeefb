/*
 * Mirrors one text file of knights' places in a map. The constructor reads the file once, `wake`
 * answers from the map alone, and `keep` changes the map and then rewrites the whole file from it.
 * `read_kept_places` parts a refused file, which is an error, from one with bad lines, which come
 * back as faults beside the places that read. When a read fails, the map stays empty but the path
 * stays set, so the next `keep` that changes a place writes a new file.
 */
#include "ov_host/game/kept_places.hpp"

#include "ov_base/log.hpp"
#include "ov_base/utf8.hpp"
#include "ov_host/account/account_service.hpp"

#include <fmt/format.h>

#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>
#include <vector>

namespace ov_host::game {
namespace {

constexpr std::string_view kPlacesLogTarget = "ov_host::game::kept_places";

void warn_places(const std::filesystem::path& path, std::string_view text) {
  ov_base::log(ov_base::LogLevel::Warn, kPlacesLogTarget, "{}: {}", path.string(), text);
}

}  // namespace

std::expected<ov_sim::kept_place::PlacesRead, std::string> read_kept_places(std::span<const std::uint8_t> bytes) {
  // A file of exactly 2097152 bytes still passes; one byte more is refused before it is parsed.
  if (bytes.size() > kMostKeptPlacesBytes) return std::unexpected(fmt::format("longer than {} bytes", kMostKeptPlacesBytes));
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  ov_sim::kept_place::PlacesRead read = ov_sim::kept_place::parse_places(text);
  // Without its header the text reads as nothing, with that one fault: not a file of places at all.
  const std::vector<std::string_view> lines = ov_base::split_lines(text);
  if (!text.empty() && (lines.empty() || lines.front() != ov_sim::kept_place::kPlacesHeader)) {
    // The parser's first fault gives the reason; the plain words serve only if it reports none.
    return std::unexpected(read.faults.empty() ? std::string("no header") : read.faults.front());
  }
  return read;
}

KeptPlaces::KeptPlaces(std::filesystem::path path) : path_(std::move(path)) {
  std::error_code error;
  if (!std::filesystem::exists(path_, error)) return;
  // The size is looked at before anything is read: a file far longer than the host writes is not taken in.
  const std::uintmax_t size = std::filesystem::file_size(path_, error);
  std::vector<std::uint8_t> bytes;
  if (!error && size <= kMostKeptPlacesBytes) {
    std::ifstream in(path_, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A file that does not open sets the fail bit and yields no bytes. Without this return those
    // empty bytes would read as no places, with no word in the log.
    if (!in.eof() && in.fail()) {
      warn_places(path_, "it does not read; the knights' places are kept anew");
      return;
    }
  } else if (error) {
    warn_places(path_, fmt::format("it does not read ({}); the knights' places are kept anew", error.message()));
    return;
  } else {
    // One byte past the bound, so that `read_kept_places` refuses it and the file is logged and
    // moved aside by the same branch as one without a header.
    bytes.resize(kMostKeptPlacesBytes + 1);  // refused below for its length, unread
  }
  std::expected<ov_sim::kept_place::PlacesRead, std::string> read = read_kept_places(bytes);
  if (!read) {
    std::filesystem::path aside = path_;
    aside += ".bad";
    // Moved because the next `keep` writes to `path_` and would replace it. The rename takes the
    // place of an earlier `.bad` file, and with `error` passed it reports a failure there and does
    // not throw.
    std::filesystem::rename(path_, aside, error);
    warn_places(path_, fmt::format("refused, {}: moved to {}, and the knights' places are kept anew", read.error(),
                            aside.filename().string()));
    return;
  }
  // A faulty line is not in the map, so the next write leaves it out of the file.
  for (const std::string& fault : read->faults) warn_places(path_, fault);
  places_ = std::move(read->places);
}

std::optional<ov_sim::save::Wake> KeptPlaces::wake(const ov_sim::kept_place::PlaceKey& key, std::string_view realm) const {
  const auto found = places_.find(key);
  // A place of another realm stays in the map until a `keep` for the same key replaces it.
  if (found == places_.end() || found->second.realm != realm) return std::nullopt;
  return ov_sim::kept_place::wake_of(found->second);
}

void KeptPlaces::keep(const ov_sim::kept_place::PlaceKey& key, const ov_sim::kept_place::KnightPlace& place) {
  // Checked before the map is touched, since everything in `places_` goes into the file's text.
  if (path_.empty() || !ov_sim::kept_place::keepable_key(key) || !ov_sim::kept_place::keepable_realm(place.realm) ||
      place.horses.size() > ov_sim::kept_place::kMostKeptHorses) {
    return;
  }
  // A new knight past the most a read takes would be dropped by the next read: he is not kept.
  if (!places_.contains(key) && places_.size() >= ov_sim::kept_place::kMostPlaces) return;
  // `try_emplace` leaves a place already kept as it is, so the old one can still be compared with
  // the new and an unchanged place costs no write.
  const auto [kept, fresh] = places_.try_emplace(key, place);
  if (!fresh) {
    if (kept->second == place) return;
    kept->second = place;
  }
  // The map is already changed here, so after a failed write the next changed place writes this
  // one too.
  if (!ov_host::account::write_private_file(path_, ov_sim::kept_place::places_text(places_))) {
    warn_places(path_, "the knights' places could not be written; they are kept until the host stops");
  }
}

}  // namespace ov_host::game
