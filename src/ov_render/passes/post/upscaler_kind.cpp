/*
 * Translates an upscaler kind to its lower-case name and back, and to the name shown to players.
 * One table serves both directions, with the enumerator's number as the position.
 */
#include "ov_render/face/post/upscaler_kind.hpp"

#include "ov_base/fatal.hpp"

#include <array>

namespace ov_render {
namespace {

// The order must follow the enumerators' values, as positions are cast to and from the enum:
// "xess" at 3 is Xess.
constexpr std::array<std::string_view, 4> kNames{"ombrevel", "dlss4", "dlss4.5", "xess"};

}  // namespace

std::uint8_t upscaler_by_name(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i] == name) return static_cast<std::uint8_t>(i);
  }
  return kNoUpscaler;
}

std::string_view upscaler_name(UpscalerKind kind) {
  switch (kind) {
    case UpscalerKind::Ombrevel:
    case UpscalerKind::Dlss4:
    case UpscalerKind::Dlss4_5:
    case UpscalerKind::Xess:
      return kNames[static_cast<std::size_t>(kind)];
  }
  // Only a value outside the enumerators gets here, so no such value can index past the table.
  ov_base::fatal("upscaler kind");
}

}  // namespace ov_render

namespace ov_render::upscaler {

std::optional<UpscalerKind> mode_by_name(std::string_view text) {
  const std::uint8_t kind = upscaler_by_name(text);
  if (kind == kNoUpscaler) return std::nullopt;
  return static_cast<UpscalerKind>(kind);
}

std::string_view shown_name(UpscalerKind kind) {
  switch (kind) {
    case UpscalerKind::Ombrevel:
      return "Ombrevel";
    case UpscalerKind::Dlss4:
      return "DLSS 4";
    case UpscalerKind::Dlss4_5:
      return "DLSS 4.5";
    case UpscalerKind::Xess:
      return "XeSS";
  }
  ov_base::fatal("upscaler kind");
}

}  // namespace ov_render::upscaler
