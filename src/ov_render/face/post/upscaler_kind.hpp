// This file defines the upscaler kinds the renderer knows and the parser of their names, used when the
// graphics settings file's `upscaler` line is read.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ov_render {

// The upscaler: the game's own temporal upscaler or one of the vendors' (never available on Linux).
enum class UpscalerKind : std::uint8_t { Ombrevel = 0, Dlss4 = 1, Dlss4_5 = 2, Xess = 3 };

// The byte `upscaler_by_name` answers for a name it does not know.
inline constexpr std::uint8_t kNoUpscaler = 255;

// "ombrevel" 0, "dlss4" 1, "dlss4.5" 2, "xess" 3; any other text (case matters) `kNoUpscaler`.
std::uint8_t upscaler_by_name(std::string_view name);

// The name `upscaler_by_name` reads back.
std::string_view upscaler_name(UpscalerKind kind);

}  // namespace ov_render

namespace ov_render::upscaler {

// The kind whose settings name equals `text` exactly (case matters), or none.
std::optional<UpscalerKind> mode_by_name(std::string_view text);

// The name shown to the player: "Ombrevel", "DLSS 4", "DLSS 4.5", "XeSS".
std::string_view shown_name(UpscalerKind kind);

}  // namespace ov_render::upscaler
