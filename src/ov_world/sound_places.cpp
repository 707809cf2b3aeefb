#include "ov_world/sound_places.hpp"

#include <array>

namespace ov_world::sound_places {

namespace {

// The words by kind code: a word's code is its place in the list.
constexpr std::array<std::string_view, 7> kKindWords = {"frogs", "owl", "woodpecker", "creak", "water", "bell", "door"};
static_assert(kKindWords.size() < kNoKind, "a kind code must not be the no-kind code");

}  // namespace

std::uint8_t kind_from_name(std::string_view name) {
  for (std::size_t k = 0; k < kKindWords.size(); ++k) {
    if (kKindWords[k] == name) return static_cast<std::uint8_t>(k);
  }
  return kNoKind;
}

}  // namespace ov_world::sound_places
