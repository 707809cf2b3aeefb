// This file defines the kind codes of sound places, the ambient spots (frogs, an owl, a bell...) that the
// sound places file names by word. The file's reader, outside the world library, drops a place whose word
// has no kind (`kNoKind`).
#pragma once

#include <cstdint>
#include <string_view>

namespace ov_world::sound_places {

// The kind code of a word the sound places file does not know.
inline constexpr std::uint8_t kNoKind = 255;

// The kind code of a sound place's word: "frogs" 0, "owl" 1, "woodpecker" 2, "creak" 3, "water" 4,
// "bell" 5, "door" 6; `kNoKind` for any other word (compared exactly, case-sensitively).
std::uint8_t kind_from_name(std::string_view name);

}  // namespace ov_world::sound_places
