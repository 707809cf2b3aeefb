// This file defines the names and tables of the graphics quality: `QualityKnobs` (the renderer's quality
// record under the application's name), the presets with their knob columns, the frame generation modes and
// `same_knobs`. The graphics settings record and its file are in graphics.hpp; the automatic probe's step and
// the adapter rules in quality_probe.hpp.
#pragma once

#include "ov_render/face/renderer.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace ov_app {
struct GraphicsChoice;
}

namespace ov_app::quality {

// Resource of the play world: the published quality knobs, which the renderer, streaming and presenters read.
// One record with the renderer's `RenderQuality`: the renderer owns it and its clamp.
using QualityKnobs = ov_render::RenderQuality;

// A quality preset; `Custom` keeps the knobs set one by one.
enum class Preset : std::uint8_t { Low = 0, Medium = 1, High = 2, Ultra = 3, Custom = 4 };

// A frame generation mode: the game's own with 2, 3 or 4 frames per rendered frame, or the vendor's.
enum class Framegen : std::uint8_t {
  Off = 0,
  Ombrevel2x = 1,
  Ombrevel3x = 2,
  Ombrevel4x = 3,
  Dlss2x = 4,
  Dlss3x = 5,
  Dlss4x = 6,
  Dlss6x = 7,
  DlssDynamic = 8,
};

// The byte the name parsers answer for a name they do not know.
inline constexpr std::uint8_t kNone = 255;

// "low", "medium", "high", "ultra", "custom" to 0 .. 4; any other text (case matters) `kNone`.
std::uint8_t preset_by_name(std::string_view name);
// The same as a preset, or nothing.
std::optional<Preset> parse_preset(std::string_view name);
// The name in the settings file ("high").
std::string_view preset_name(Preset preset);
// The name shown to the player ("High").
std::string_view preset_display_name(Preset preset);

// The nine mode names ("off", "ombrevel2x" .. "dlssdynamic") to 0 .. 8; any other text `kNone`.
std::uint8_t framegen_by_name(std::string_view name);
std::string_view framegen_name(Framegen mode);
// True for the vendor's modes, which need the vendor's add-on (never present on Linux).
bool is_vendor_framegen(Framegen mode);

// The knobs a named preset stands for (already inside the clamp's ranges). `Custom` has no column: asking for
// it is a broken invariant.
QualityKnobs preset_knobs(Preset preset);

// The settings a chosen preset stands for (what the part of graphics.txt that a preset sets holds): a fixed
// preset's column, or for `Custom` the given knobs, brought into range with `ov_render::clamp_quality`; the
// adapter name copied; no upscaler, no device loss, dynamic resolution and the probe's verdict unset,
// frame generation off. (Other code calls the result `GraphicsSettings`; here it is `GraphicsChoice`.)
GraphicsChoice preset_knobs(Preset preset, const QualityKnobs& knobs, std::string_view adapter);

// The "high" column: the starting knobs of the play world and of the graphics settings.
inline constexpr QualityKnobs kHighKnobs{};

// True when the two knob sets are equal field by field; a NaN knob equals nothing.
// Inline: the frame start compares the knobs three times a frame.
inline bool same_knobs(const QualityKnobs& a, const QualityKnobs& b) { return a == b; }

}  // namespace ov_app::quality
