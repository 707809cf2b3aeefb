// This file defines the word that names one binding of the key map, as `keys.txt` stores it and as the
// settings screen lists it: the key's W3C name ("KeyW"), "Mouse0" to "Mouse4" for a mouse button, "-" for
// none. The player-facing form of the same binding ("W", "Left click") is `ov_app::play::input_map::key_name`.
#pragma once

#include <cstdint>
#include <string>

namespace ov_app::ui::screens::settings {

// Binding kinds as the key map stores them.
inline constexpr std::uint8_t kKeyKind = 0;
inline constexpr std::uint8_t kMouseKind = 1;
inline constexpr std::uint8_t kNoneKind = 2;

// The highest mouse button a binding may name (0 left, 1 middle, 2 right, 3 and 4 the side buttons).
inline constexpr std::uint8_t kLastMouseButton = 4;

// The file word of a binding of `kind` and `code`. "-" stands for no binding, and also for a mouse button
// above 4 or a key code outside the key table, which the file cannot name.
std::string key_label(std::uint8_t kind, std::uint8_t code);

}  // namespace ov_app::ui::screens::settings
