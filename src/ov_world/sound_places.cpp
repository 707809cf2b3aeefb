/*
 * Parses the text of a sound places file line by line into records, then builds the per-chunk
 * index lists from the finished vectors. A line that doesn't fit is skipped and parsing goes on,
 * so the result holds what could be read. The lists store positions in `emitters` and `braziers`,
 * so reordering or erasing there afterwards would leave `emitters_in` and `braziers_in` pointing
 * at the wrong records.
 */
#include "ov_world/sound_places.hpp"

#include "ov_base/float_text.hpp"
#include "ov_base/utf8.hpp"
#include "ov_world/text_lines.hpp"

#include <array>
#include <optional>

namespace ov_world::sound_places {

namespace {

// The words by kind code: a word's code is its place in the list.
constexpr std::array<std::string_view, 7> kKindWords = {"frogs", "owl", "woodpecker", "creak", "water", "bell", "door"};
static_assert(kKindWords.size() < kNoKind, "a kind code must not be the no-kind code");

// The numbers of words [from, from + N), or none when one is no number.
template <std::size_t N>
std::optional<std::array<double, N>> numbers(const std::vector<std::string_view>& words, std::size_t from) {
  // The caller must have checked that `words` reaches index from + N - 1, as nothing here does;
  // `parse_sound_places` tests the word count first.
  std::array<double, N> out{};
  for (std::size_t k = 0; k < N; ++k) {
    const std::optional<double> v = ov_base::parse_f64(words[from + k]);
    if (!v) return std::nullopt;
    out[k] = *v;
  }
  return out;
}

std::span<const std::uint32_t> in(const ChunkLists& lists, ChunkCoord c) {
  const auto it = lists.find(c);
  if (it == lists.end()) return {};
  // The span looks into the map's own vector, so it holds until that list changes or the map goes
  // away.
  return it->second;
}

}  // namespace

std::uint8_t kind_from_name(std::string_view name) {
  for (std::size_t k = 0; k < kKindWords.size(); ++k) {
    if (kKindWords[k] == name) return static_cast<std::uint8_t>(k);
  }
  return kNoKind;
}

std::span<const std::uint32_t> SoundPlaces::emitters_in(ChunkCoord c) const { return in(emitters_by_chunk, c); }
std::span<const std::uint32_t> SoundPlaces::braziers_in(ChunkCoord c) const { return in(braziers_by_chunk, c); }

SoundPlaces parse_sound_places(std::string_view text) {
  SoundPlaces places;
  TextLines lines(text);
  while (const std::optional<std::string_view> line = lines.next()) {
    const std::vector<std::string_view> words = ov_base::split_whitespace(*line);
    // The length test is in bytes, so `ee` is dropped here and `words[0][0]` below is the whole
    // letter.
    if (words.empty() || words[0].starts_with('#') || words[0].size() != 1) continue;
    const std::size_t count = words.size() - 1;
    switch (words[0][0]) {
      case 'e': {
        if (count != 5) break;
        const std::uint8_t kind = kind_from_name(words[1]);
        const auto n = numbers<4>(words, 2);
        if (kind == kNoKind || !n) break;
        places.emitters.push_back({(*n)[0], (*n)[1], (*n)[2], (*n)[3], kind});
        break;
      }
      case 'w': {
        const auto n = count == 4 ? numbers<4>(words, 1) : std::nullopt;
        if (n) places.waters.push_back({(*n)[0], (*n)[1], (*n)[2], (*n)[3]});
        break;
      }
      case 'a': {
        const auto n = count == 4 ? numbers<3>(words, 2) : std::nullopt;
        // The name is copied out, as `words` merely views the caller's text.
        if (n) places.areas.push_back({std::string(words[1]), (*n)[0], (*n)[1], (*n)[2]});
        break;
      }
      case 'f': {
        const auto n = count == 3 ? numbers<3>(words, 1) : std::nullopt;
        if (n) places.braziers.push_back({(*n)[0], (*n)[1], (*n)[2]});
        break;
      }
      default: break;
    }
  }
  // Running through the indices upward keeps each list in file order. Waters and areas get no such
  // lists.
  for (std::size_t k = 0; k < places.emitters.size(); ++k) {
    const SoundEmitter& e = places.emitters[k];
    // Height plays no part in the chunk: an emitter at x 130, z -3 goes to (2, -1).
    places.emitters_by_chunk[ChunkCoord::containing(e.x, e.z)].push_back(static_cast<std::uint32_t>(k));
  }
  for (std::size_t k = 0; k < places.braziers.size(); ++k) {
    const Brazier& b = places.braziers[k];
    places.braziers_by_chunk[ChunkCoord::containing(b.x, b.z)].push_back(static_cast<std::uint32_t>(k));
  }
  return places;
}

}  // namespace ov_world::sound_places
