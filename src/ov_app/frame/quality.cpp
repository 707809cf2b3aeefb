/*
 * This code translates between the names and the enum values of quality presets and frame
 * generation modes, and builds the graphics choice that belongs to a preset. The translations rest
 * on position: a name's index in its table is the numeric value of the enum. An unknown name is an
 * ordinary result the caller can handle, whereas an enum value outside its table ends in `fatal`.
 */
#include "ov_app/frame/quality.hpp"

#include "ov_app/frame/graphics.hpp"
#include "ov_base/fatal.hpp"

#include <array>

namespace ov_app::quality {
namespace {

// The order must follow the values of `Preset`, because `parse_preset` casts an index from here
// straight to the enum. The display names below need the same order.
constexpr std::array<std::string_view, 5> kPresetNames{"low", "medium", "high", "ultra", "custom"};
constexpr std::array<std::string_view, 5> kPresetDisplayNames{"Low", "Medium", "High", "Ultra", "Custom"};
// The order must follow `Framegen` in the same way. `is_vendor_framegen` also depends on it: index
// 4, "dlss2x", is the first it counts, so a mode inserted before it would shift that border.
constexpr std::array<std::string_view, 9> kFramegenNames{
    "off", "ombrevel2x", "ombrevel3x", "ombrevel4x", "dlss2x", "dlss3x", "dlss4x", "dlss6x", "dlssdynamic"};

// The match is exact, including case, so "High" finds nothing and gives `kNone`.
template <std::size_t N>
std::uint8_t index_of(const std::array<std::string_view, N>& names, std::string_view name) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == name) return static_cast<std::uint8_t>(i);
  }
  return kNone;
}

// The value is checked here before it is used as an index, so a stray number cast to `Preset`
// stops the program and does not read past a table.
std::size_t preset_index(Preset preset) {
  switch (preset) {
    case Preset::Low:
    case Preset::Medium:
    case Preset::High:
    case Preset::Ultra:
    case Preset::Custom:
      return static_cast<std::size_t>(preset);
  }
  ov_base::fatal("quality preset");
}

// The preset table, one column per named preset.
constexpr std::array<QualityKnobs, 4> kColumns{{
    {.render_scale = 0.5f, .dynamic_floor = 0.35f, .shadow_size = 1024, .shadow_reach = 0.6f, .view_rings = 5,
     .cover_reach = 0.6f, .far_reach = 1.3f, .cliff_reach = 1.4f, .wild_density = 0.5f, .lod_bias = 0.75f,
     .cull_px = 4.0f, .mirror_scale = 0.25f, .effects_scale = 0.25f, .particles = 0.5f, .wake_window = 0.5f,
     .shadow_taps = 8, .ao_scale = 0.5f, .ao_slices = 2, .shadow_far = false},
    {.render_scale = 0.6666667f, .dynamic_floor = 0.5f, .shadow_size = 2048, .shadow_reach = 0.8f,
     .view_rings = 6, .cover_reach = 0.8f, .far_reach = 1.5f, .cliff_reach = 1.6f, .wild_density = 0.75f,
     .lod_bias = 0.85f, .cull_px = 2.0f, .mirror_scale = 0.33333334f, .effects_scale = 0.5f,
     .particles = 0.75f, .wake_window = 0.75f, .shadow_taps = 12, .ao_scale = 0.5f, .ao_slices = 2,
     .shadow_far = true},
    kHighKnobs,
    {.render_scale = 1.0f, .dynamic_floor = 0.67f, .shadow_size = 3072, .shadow_reach = 1.0f, .view_rings = 10,
     .cover_reach = 1.25f, .far_reach = 2.0f, .cliff_reach = 2.4f, .wild_density = 1.0f, .lod_bias = 1.25f,
     .cull_px = 0.0f, .mirror_scale = 0.5f, .effects_scale = 0.5f, .particles = 1.0f, .wake_window = 1.5f,
     .shadow_taps = 24, .ao_scale = 1.0f, .ao_slices = 4, .shadow_far = true},
}};

}  // namespace

std::uint8_t preset_by_name(std::string_view name) { return index_of(kPresetNames, name); }

std::optional<Preset> parse_preset(std::string_view name) {
  const std::uint8_t index = preset_by_name(name);
  // This test has to come before the cast, which would otherwise turn `kNone` into a preset that
  // does not exist.
  if (index == kNone) return std::nullopt;
  return static_cast<Preset>(index);
}

std::string_view preset_name(Preset preset) { return kPresetNames[preset_index(preset)]; }

std::string_view preset_display_name(Preset preset) { return kPresetDisplayNames[preset_index(preset)]; }

std::uint8_t framegen_by_name(std::string_view name) { return index_of(kFramegenNames, name); }

std::string_view framegen_name(Framegen mode) {
  const auto index = static_cast<std::size_t>(mode);
  if (index >= kFramegenNames.size()) ov_base::fatal("frame generation mode");
  return kFramegenNames[index];
}

bool is_vendor_framegen(Framegen mode) { return static_cast<std::uint8_t>(mode) >= 4; }

QualityKnobs preset_knobs(Preset preset) {
  const std::size_t index = preset_index(preset);
  // `Custom` has index 4 and passes `preset_index`, but the table holds just the columns 0 to 3,
  // so it must be stopped here.
  if (index >= kColumns.size()) ov_base::fatal("the custom preset has no knob column");
  return kColumns[index];
}

// This overload fills a whole choice. `knobs` counts for `Custom` alone and is ignored for a named
// preset, which takes its column from the table.
GraphicsChoice preset_knobs(Preset preset, const QualityKnobs& knobs, std::string_view adapter) {
  GraphicsChoice choice;
  choice.adapter = std::string(adapter);
  // Asking for the column just when the preset is not `Custom` keeps this call clear of the
  // `fatal` above. Both sources go through the same clamp.
  choice.knobs = ov_render::clamp_quality(preset == Preset::Custom ? knobs : preset_knobs(preset));
  choice.upscaler = std::nullopt;
  choice.device_lost = false;
  choice.dynamic = std::nullopt;
  choice.preset = preset;
  choice.detected = std::nullopt;
  choice.framegen = Framegen::Off;
  return choice;
}

}  // namespace ov_app::quality
