/*
 * Keeps the graphics settings in step with their file and with the adapter in use. At start the
 * file is read once, its preset is turned into knobs, and a recorded device loss steps the
 * settings down and queues a rewrite. The adapter check waits for that read, then either takes
 * back the file's settings or falls back to machine defaults and asks for a probe. `current` is
 * what is in force and `written` the copy from the last read or write; the adapter check depends
 * on that difference. The frame generation mode is worked out from these settings without changing
 * them.
 */
#include "ov_app/frame/graphics.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/float_text.hpp"
#include "ov_base/utf8.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <utility>

namespace ov_app {
namespace {

using quality::Framegen;
using quality::Preset;
using quality::QualityKnobs;

// The fourteen float knobs in the file's order, with their keys.
struct FloatKnob {
  std::string_view key;
  float QualityKnobs::*field;
};
// The reader and the writer both walk this table, so an entry added here is read and written
// without further code. Renaming a key makes the value in existing files unknown, and it is then
// skipped.
constexpr FloatKnob kFloatKnobs[] = {
    {"renderScale", &QualityKnobs::render_scale}, {"dynamicFloor", &QualityKnobs::dynamic_floor},
    {"shadowReach", &QualityKnobs::shadow_reach}, {"coverReach", &QualityKnobs::cover_reach},
    {"farReach", &QualityKnobs::far_reach},       {"cliffReach", &QualityKnobs::cliff_reach},
    {"wildDensity", &QualityKnobs::wild_density}, {"lodBias", &QualityKnobs::lod_bias},
    {"cullPx", &QualityKnobs::cull_px},           {"mirrorScale", &QualityKnobs::mirror_scale},
    {"effectsScale", &QualityKnobs::effects_scale}, {"particles", &QualityKnobs::particles},
    {"wakeWindow", &QualityKnobs::wake_window},   {"aoScale", &QualityKnobs::ao_scale},
};

struct UnsignedKnob {
  std::string_view key;
  std::uint32_t QualityKnobs::*field;
};
constexpr UnsignedKnob kUnsignedKnobs[] = {
    {"shadowSize", &QualityKnobs::shadow_size},
    {"shadowTaps", &QualityKnobs::shadow_taps},
    {"aoSlices", &QualityKnobs::ao_slices},
};

// Applies one line's key and value to the settings being read. Unknown keys and unusable values change
// nothing, except where the format gives such a value a meaning of its own.
void read_line(GraphicsChoice& choice, std::string_view key, std::string_view value) {
  for (const FloatKnob& knob : kFloatKnobs) {
    if (key != knob.key) continue;
    // Infinities and NaN parse as floats but are dropped here, so the default stays and the later
    // clamp gets finite numbers. The return comes either way, since a known key with a bad value
    // needs no further matching.
    if (const std::optional<float> v = ov_base::parse_f32(value); v && std::isfinite(*v)) choice.knobs.*knob.field = *v;
    return;
  }
  for (const UnsignedKnob& knob : kUnsignedKnobs) {
    if (key != knob.key) continue;
    if (const auto v = ov_base::parse_int<std::uint32_t>(value)) choice.knobs.*knob.field = *v;
    return;
  }
  if (key == "preset") {
    if (const std::optional<Preset> preset = quality::parse_preset(value)) choice.preset = *preset;
  } else if (key == "viewRings") {
    // An unsigned count like the other whole-number knobs; the knob itself is signed, so a count past its
    // range is as unusable as a text that is no number.
    if (const auto v = ov_base::parse_int<std::uint32_t>(value);
        v && *v <= static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
      choice.knobs.view_rings = static_cast<std::int32_t>(*v);
    }
  } else if (key == "shadowFar") {
    // Other text matches neither test and leaves the default as it was.
    if (value == "true") choice.knobs.shadow_far = true;
    if (value == "false") choice.knobs.shadow_far = false;
  } else if (key == "detected") {
    const std::optional<Preset> detected = quality::parse_preset(value);
    // A probe's verdict is never custom, so that name counts as no verdict, as an unknown name
    // does.
    choice.detected = detected == Preset::Custom ? std::nullopt : detected;
  } else if (key == "upscaler") {
    const std::uint8_t kind = ov_render::upscaler_by_name(value);
    // A line with an unknown name still counts as a choice and selects the built-in upscaler; only
    // a file without this line leaves the choice absent.
    choice.upscaler = kind == ov_render::kNoUpscaler ? ov_render::UpscalerKind::Ombrevel
                                                     : static_cast<ov_render::UpscalerKind>(kind);
  } else if (key == "framegen") {
    const std::uint8_t mode = quality::framegen_by_name(value);
    choice.framegen = mode == quality::kNone ? Framegen::Off : static_cast<Framegen>(mode);
  } else if (key == "dynamic") {
    choice.dynamic = value == "on" ? std::optional(true) : value == "off" ? std::optional(false) : std::nullopt;
  } else if (key == "deviceLost") {
    choice.device_lost = value == "1";
  } else if (key == "adapter") {
    choice.adapter = std::string(value);
  }
}

// Low is the floor and maps to itself, so repeated losses stop there. Custom has no place in the
// order and stays custom.
Preset one_lower(Preset preset) {
  switch (preset) {
    case Preset::Low:
    case Preset::Medium:
      return Preset::Low;
    case Preset::High:
      return Preset::Medium;
    case Preset::Ultra:
      return Preset::High;
    case Preset::Custom:
      return Preset::Custom;
  }
  ov_base::fatal("quality preset");
}

}  // namespace

std::string graphics_text(const GraphicsChoice& choice) {
  std::string text;
  const auto line = [&text](std::string_view key, std::string_view value) {
    fmt::format_to(std::back_inserter(text), "{} {}\n", key, value);
  };
  line("preset", quality::preset_name(choice.preset));
  for (const FloatKnob& knob : kFloatKnobs) line(knob.key, ov_base::format_f32(choice.knobs.*knob.field));
  for (const UnsignedKnob& knob : kUnsignedKnobs) line(knob.key, fmt::format("{}", choice.knobs.*knob.field));
  line("shadowFar", choice.knobs.shadow_far ? "true" : "false");
  line("viewRings", fmt::format("{}", choice.knobs.view_rings));
  // An absent optional gets no line, because reading a file without the key gives an absent value
  // again.
  if (choice.detected) line("detected", quality::preset_name(*choice.detected));
  if (choice.upscaler) line("upscaler", ov_render::upscaler_name(*choice.upscaler));
  line("framegen", quality::framegen_name(choice.framegen));
  if (choice.dynamic) line("dynamic", *choice.dynamic ? "on" : "off");
  if (choice.device_lost) line("deviceLost", "1");
  line("adapter", choice.adapter);
  return text;
}

GraphicsChoice read_graphics_text(std::string_view text) {
  GraphicsChoice choice;
  for (const std::string_view line : ov_base::split_lines(text)) {
    // Only the first space separates, so a value such as an adapter name may hold spaces of its
    // own.
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) continue;
    read_line(choice, line.substr(0, space), ov_base::trim(line.substr(space + 1)));
  }
  // This comes after the loop because the preset line and the knob lines may stand in any order.
  // For a named preset the knob lines have no effect: "preset low" with "renderScale 0.9" gives
  // the low column's scale.
  if (choice.preset != Preset::Custom) choice.knobs = quality::preset_knobs(choice.preset);
  // Clamping comes last, so it covers the values of a custom file as well as those of a preset
  // column.
  choice.knobs = ov_render::clamp_quality(choice.knobs);
  return choice;
}

std::optional<std::string> step_down_after_loss(GraphicsChoice& choice) {
  // The flag makes this a one-time step: it is cleared below, so a second call changes nothing and
  // gives no notice.
  if (!choice.device_lost) return std::nullopt;
  choice.preset = one_lower(choice.preset);
  if (choice.preset != Preset::Custom) choice.knobs = ov_render::clamp_quality(quality::preset_knobs(choice.preset));
  choice.framegen = Framegen::Off;
  choice.device_lost = false;
  return fmt::format("The graphics driver stopped last time: {} now, frame generation off",
                     quality::preset_display_name(choice.preset));
}

void write_graphics(GraphicsSettings& settings) {
  if (!settings.write_requested) return;
  // The request is cleared even without storage; the settings then count as written although they
  // live in memory only.
  settings.write_requested = false;
  if (settings.storage) {
    blob::retain_pending_blobs(settings.writes);
    const std::string text = graphics_text(settings.current);
    // The handle joins the list of writes in flight, where later calls prune it once it has
    // finished.
    settings.writes.push_back(settings.storage->write(kGraphicsFile, std::vector<std::uint8_t>(text.begin(), text.end())));
  }
  settings.written = settings.current;
}

bool read_graphics_file(GraphicsSettings& settings) {
  if (settings.loaded) return false;
  blob::Taken taken = blob::blob_take(settings.read);
  // `loaded` stays false here, so the next call asks again.
  if (taken.kind == blob::Taken::Kind::NotReady) return false;
  settings.loaded = true;
  // The read is over but gave no text: `file_found` stays false, which later makes the adapter
  // check choose machine defaults.
  if (taken.kind == blob::Taken::Kind::NoText) return true;
  settings.file_found = true;
  settings.applied = true;
  settings.current = read_graphics_text(taken.text);
  // Set before the step-down, so `written` first mirrors the file; the rewrite below then moves it
  // on to the lowered settings.
  settings.written = settings.current;
  if (std::optional<std::string> notice = step_down_after_loss(settings.current)) {
    settings.device_lost_notice = std::move(notice);
    // `write_graphics` returns at once unless this is set. Writing now also removes the loss flag
    // from the file's text, so the next start does not step down again.
    settings.write_requested = true;
    write_graphics(settings);
  }
  return true;
}

quality::Preset machine_preset(ov_render::DeviceType type, bool low_end) {
  // The low-end test comes first and wins over the device type: a discrete GPU on a low-end
  // machine starts at low.
  if (low_end || type == ov_render::DeviceType::Cpu) return quality::Preset::Low;
  return type == ov_render::DeviceType::DiscreteGpu ? quality::Preset::High : quality::Preset::Medium;
}

std::string_view adapter_name(const ov_render::AdapterInfo& adapter) {
  // The view points into `adapter`, so it must not outlive that record.
  if (!adapter.name.empty()) return adapter.name;
  switch (adapter.power) {
    case ov_render::PowerPreference::None: return "the browser's default GPU";
    case ov_render::PowerPreference::LowPower: return "the browser's power-saving GPU";
    case ov_render::PowerPreference::HighPerformance: return "the browser's fast GPU";
  }
  ov_base::fatal("adapter_name: power preference {}", static_cast<int>(adapter.power));
}

bool check_adapter(GraphicsSettings& settings, std::string_view adapter, ov_render::DeviceType type, bool low_end) {
  if (!settings.loaded || settings.adapter_seen == adapter) return false;
  // Remembered before the loss test below, so an adapter met while the loss flag is set is not
  // checked again until another one has been seen.
  settings.adapter_seen = std::string(adapter);
  settings.adapter_kind = type;
  if (settings.current.device_lost) return false;
  // The result compares settings only. A probe can be requested while this returns false, when the
  // defaults equal what was already in force.
  const GraphicsChoice before = settings.current;
  // A file naming no adapter (written by hand, or before any probe named one) is taken as it is.
  if (!settings.file_found || (!settings.written.adapter.empty() && settings.written.adapter != adapter)) {
    GraphicsChoice defaults;
    defaults.preset = machine_preset(type, low_end);
    defaults.knobs = ov_render::clamp_quality(quality::preset_knobs(defaults.preset));
    // The defaults carry an empty adapter name and replace `current` alone. `written` keeps the
    // file's settings, so they can come back if its adapter returns.
    settings.current = std::move(defaults);
    settings.applied = false;
    settings.probe_requested = true;
    settings.probe_enabled = false;
  } else {
    // Taken from `written` because `current` may hold the defaults made for another adapter in
    // between.
    settings.current = settings.written;
    settings.applied = true;
    if (!settings.probe_enabled) settings.probe_requested = false;  // an automatic request is withdrawn
  }
  return settings.current != before;
}

}  // namespace ov_app

namespace ov_app::quality {

Framegen effective_framegen(const GraphicsSettings& settings) {
  // A request counts as well as a running probe, so generation is already off before the user's
  // probe begins.
  if (settings.probe_enabled && (settings.probe || settings.probe_requested)) return Framegen::Off;
  const Framegen mode = settings.current.framegen;
  // A mode the renderer cannot generate would only divide the frame limit: count it as off.
  if (mode == Framegen::Off || is_vendor_framegen(mode) || !settings.framegen_possible) return Framegen::Off;
  // Off and the vendor modes have left above, so what returns here is a mode with no refresh-rate
  // condition.
  if (mode != Framegen::Ombrevel3x && mode != Framegen::Ombrevel4x) return mode;
  if (!settings.refresh_hz) return Framegen::Ombrevel2x;
  const float hz = *settings.refresh_hz;
  // A 4x request that misses its limit goes on to the 3x test: at 240 Hz it stays 4x, at 200 Hz it
  // becomes 3x and at 144 Hz 2x. A 3x request is never raised to 4x.
  if (mode == Framegen::Ombrevel4x && hz >= 228.0f) return Framegen::Ombrevel4x;
  if (hz >= 171.0f) return Framegen::Ombrevel3x;
  return Framegen::Ombrevel2x;
}

}  // namespace ov_app::quality
