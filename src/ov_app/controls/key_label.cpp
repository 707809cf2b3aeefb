/*
 * Gives a binding its file word, with "-" as the answer for a nameless key code, a button above 4
 * or another kind.
 */
#include "ov_app/controls/key_label.hpp"

#include "ov_devices/input/keys.hpp"

#include <fmt/format.h>

namespace ov_app::ui::screens::settings {

std::string key_label(std::uint8_t kind, std::uint8_t code) {
  if (kind == kKeyKind) {
    const std::string_view name = ov_platform::input::keys::key_name(code);
    return name.empty() ? std::string("-") : std::string(name);
  }
  if (kind == kMouseKind && code <= kLastMouseButton) return fmt::format("Mouse{}", code);
  return "-";
}

}  // namespace ov_app::ui::screens::settings
