/*
 * Turns one frame's interface events into the set of settings that should change. The view's
 * values are copied into a working state, a tab reset is applied to it, then row events, and
 * finally the result is compared with the view so that settings are reported where they differ.
 * Nothing is applied here: the caller gets requests in `out`. A reset comes before the rows, so a
 * row event in the same frame overrides the reset value.
 */
#include "ov_app/screens/settings/changes.hpp"

#include "ov_app/frame/quality_probe.hpp"
#include "ov_app/screens/settings/pages.hpp"
#include "ov_render/face/renderer.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace ov_app::ui::screens::settings {
namespace {

using kit::SettingsRow;
using tree::EventKind;
using tree::UiEvent;
using Play = play::settings::PlaySettings;

// The view's values as the frame's events change them.
struct Working {
  // The volumes stand in the order master, effects, ambience, music, voice. The copy from the
  // view, the slider rows and the final comparison all rely on it.
  Levels levels;
  float threshold = 0;
  std::uint8_t proximity = 0;
  Play play;
  ChosenDevices devices;
  quality::QualityKnobs knobs;
  std::uint8_t upscaler = 0, framegen = 0;
  // A value of 2 marks health regeneration as not changeable here: its row then ignores toggles.
  // Both initial values are replaced when the view is copied in.
  std::uint8_t health_regen = 2, pausing = 255;
  // Unlike the flags below, this is a lasting state: it starts from the view and is handed back
  // even when nothing changed.
  bool mic_test = false;
  // This flag and the three after it are requests for one frame, so they start false and are not
  // read from the view.
  bool detect = false;
  bool allow_mic = false;
  bool install_runtime = false;
  bool default_keys = false;
  // Empty means that no preset was picked in this frame; once set, it takes priority over the
  // single knobs.
  std::optional<std::uint8_t> preset_level;
  // Empty means untouched, which differs from a choice of off.
  std::optional<bool> dynamic;
};

Working from_view(const SettingsView& v) {
  Working w;
  w.levels.volumes = {v.master, v.effects, v.ambience, v.music, v.voice};
  w.levels.muted = v.muted;
  w.threshold = v.threshold;
  w.proximity = v.proximity;
  w.play = v.play;
  w.devices = {v.devices.input, v.devices.output};
  w.knobs = v.graphics.knobs;
  w.upscaler = v.graphics.upscaler;
  w.framegen = v.graphics.framegen;
  w.health_regen = v.health_regen;
  w.pausing = v.pausing;
  w.mic_test = v.mic_testing;
  return w;
}

// Picks the preset level for a Display reset, with the strongest evidence first: a preference for
// low, then a measured preset, then the kind of adapter. With prefer_low set, even a measured High
// gives 0. Without a measurement, a discrete GPU gives 2, a CPU adapter 0, and any other or
// unknown kind 1.
std::uint8_t display_reset_preset(const SettingsView& v) {
  if (v.prefer_low) return 0;
  if (v.graphics.measured) return static_cast<std::uint8_t>(*v.graphics.measured);
  if (!v.graphics.adapter_kind) return 1;
  switch (*v.graphics.adapter_kind) {
    case ov_render::DeviceType::DiscreteGpu: return 2;
    case ov_render::DeviceType::Cpu: return 0;
    default: return 1;
  }
}

// An adapter name without an RTX generation gives 0. Generation 4 and up tries id 2, then 1, then
// 0, while older ones start at 1, so an id other than 0 is returned only if it is available.
std::uint8_t display_reset_upscaler(const GraphicsState& g) {
  const std::optional<std::uint32_t> generation = quality::rtx_generation(g.adapter_name);
  if (!generation) return 0;
  if (*generation < 4) return g.upscaler_available[1] ? 1 : 0;
  if (g.upscaler_available[2]) return 2;
  return g.upscaler_available[1] ? 1 : 0;
}

// Changes just the working copy, and within it just the values of the given tab. The defaults are
// written out here, so a new setting needs a line in its tab's case or a reset will leave it
// alone.
void reset_tab(Working& w, const SettingsView& v, Tab tab) {
  Play& p = w.play;
  switch (tab) {
    case Tab::Display:
      // The knobs themselves are not touched: a chosen level becomes a preset request, which
      // replaces any knob request.
      w.preset_level = display_reset_preset(v);
      w.upscaler = display_reset_upscaler(v.graphics);
      // An empty measurement compares unequal to Ultra, so dynamic resolution is turned on unless
      // Ultra was measured.
      w.dynamic = v.graphics.measured != quality::Preset::Ultra;
      p.fov = 75;
      p.brightness = 1.0;
      p.fps_limit = 0;
      w.framegen = 0;
      p.show_fps = false;
      p.vsync = true;
      p.window_mode = ov_platform::input::display::WindowMode::Windowed;
      break;
    case Tab::Sound:
      // Empty names stand for the system default, for both input and output.
      w.devices = {};
      w.levels.volumes = {0.8f, 1.0f, 0.7f, 0.5f, 1.0f};
      w.levels.muted = false;
      w.threshold = -42;
      w.proximity = 0;
      p.knight_voices = true;
      break;
    case Tab::Input:
      // Just a flag: the default map is fetched and compared with the current one at the end.
      w.default_keys = true;
      p.mouse_sensitivity = 0.0022;
      p.pad_deadzone = 0.15;
      p.pad_sensitivity = 1.0;
      p.touch_sensitivity = 1.0;
      p.rumble = true;
      p.invert_y = false;
      p.pad_invert_y = false;
      p.touch_button_size = play::settings::TouchButtonSize::Medium;
      break;
    case Tab::Controls:
      break;
    case Tab::Accessibility:
      p.hud_scale = 1.0;
      p.camera_shake = 1.0;
      p.view_bob = true;
      p.reduce_flashing = false;
      p.sprint_mode = play::settings::PressMode::Hold;
      p.crouch_mode = play::settings::PressMode::Hold;
      p.block_mode = play::settings::PressMode::Hold;
      break;
    case Tab::Gameplay:
      p.camera_distance = 3.0;
      p.third_person = false;
      p.xp_bars = true;
      break;
  }
}

// One stepper move through "System default" and the listed devices, wrapping at both ends.
std::optional<std::string> step_device(const std::vector<std::pair<std::string, std::string>>& list,
                                       const std::optional<std::string>& current, int delta) {
  // Position 0 is the system default and device k sits at k + 1, so an empty list has one position
  // and a step stays on the default.
  const auto n = static_cast<long>(list.size()) + 1;
  long at = 0;
  // A current device that is no longer listed keeps position 0, so stepping forward from it gives
  // the first listed device.
  if (current) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (list[i].first == *current) {
        at = static_cast<long>(i) + 1;
        break;
      }
    }
  }
  // The remainder of a negative number is negative in C++, hence the added n. With two devices n
  // is 3, and a step back from 0 gives -1, then 2, the last device.
  const long next = ((at + delta) % n + n) % n;
  if (next == 0) return std::nullopt;
  return list[static_cast<std::size_t>(next - 1)].first;
}

play::settings::PressMode press_mode(std::uint64_t i) {
  return i == 1 ? play::settings::PressMode::Toggle : play::settings::PressMode::Hold;
}

float whole(float v) { return std::round(v); }

// Applies the first event of row `row`.
void apply_row(Working& w, const SettingsView& v, SettingsRow row, const UiEvent& e) {
  // A row reacts to the one kind of event its control sends; with another kind the working state
  // stays as it is. This matters because value, index and on carry meaning for different kinds.
  const bool slider = e.kind == EventKind::SliderChanged;
  const bool choice = e.kind == EventKind::ChoiceChanged;
  const bool toggle = e.kind == EventKind::Toggled;
  const bool press = e.kind == EventKind::Activated;
  quality::QualityKnobs& k = w.knobs;
  Play& p = w.play;
  const float x = e.value;
  const std::uint64_t i = e.index;
  switch (row) {
    case SettingsRow::Detect: if (press) w.detect = true; break;
    case SettingsRow::Preset: if (choice) w.preset_level = static_cast<std::uint8_t>(std::min<std::uint64_t>(i, 4)); break;
    case SettingsRow::Upscaler:
      if (choice) {
        // The index counts positions in the list of available upscalers, not ids, so the list is
        // rebuilt from the view to translate it. An index beyond the list is ignored.
        const IdList list = available_upscalers(v.graphics);
        if (i < list.count) w.upscaler = list.ids[i];
      }
      break;
    case SettingsRow::Runtime: if (press) w.install_runtime = true; break;
    case SettingsRow::FrameGeneration:
      if (choice) {
        const IdList list = available_framegen(v.graphics);
        if (i < list.count) w.framegen = list.ids[i];
      }
      break;
    case SettingsRow::DynamicResolution: if (choice) w.dynamic = i == 1; break;
    case SettingsRow::RenderScale: if (slider) k.render_scale = x; break;
    case SettingsRow::DynamicFloor: if (slider) k.dynamic_floor = x; break;
    case SettingsRow::ShadowSize: {
      // Indexes past the end take the last entry, so 3 and anything above give 4096.
      constexpr std::array<std::uint32_t, 4> kSizes = {1024, 2048, 3072, 4096};
      if (choice) k.shadow_size = kSizes[std::min<std::uint64_t>(i, 3)];
      break;
    }
    case SettingsRow::ShadowTaps: {
      constexpr std::array<std::uint32_t, 4> kTaps = {8, 12, 16, 24};
      if (choice) k.shadow_taps = kTaps[std::min<std::uint64_t>(i, 3)];
      break;
    }
    case SettingsRow::ShadowReach: if (slider) k.shadow_reach = x; break;
    case SettingsRow::ShadowFar: if (toggle) k.shadow_far = e.on; break;
    // Rounded before the cast, which would otherwise cut 5.99 down to 5.
    case SettingsRow::ViewDistance: if (slider) k.view_rings = static_cast<std::int32_t>(whole(x)); break;
    case SettingsRow::CoverReach: if (slider) k.cover_reach = x; break;
    case SettingsRow::FarLandReach: if (slider) k.far_reach = x; break;
    case SettingsRow::FarCliffsReach: if (slider) k.cliff_reach = x; break;
    case SettingsRow::WildPlants: if (slider) k.wild_density = x; break;
    case SettingsRow::DetailDistance: if (slider) k.lod_bias = x; break;
    case SettingsRow::SmallThings: if (slider) k.cull_px = whole(x); break;
    case SettingsRow::Mirror: if (slider) k.mirror_scale = x; break;
    case SettingsRow::Rays: if (slider) k.effects_scale = x; break;
    case SettingsRow::AmbientOcclusion: if (slider) k.ao_scale = x; break;
    // Held at zero or above because converting a negative float to an unsigned type is undefined.
    case SettingsRow::OcclusionDetail: if (slider) k.ao_slices = static_cast<std::uint32_t>(std::max(0.0f, whole(x))); break;
    case SettingsRow::Particles: if (slider) k.particles = x; break;
    case SettingsRow::WaterWindow: if (slider) k.wake_window = x; break;
    case SettingsRow::Brightness: if (slider) p.brightness = x; break;
    case SettingsRow::Fov: if (slider) p.fov = whole(x); break;
    // The top of the slider stores 0, the same value a Display reset writes; 120.4 is stored as
    // 120.
    case SettingsRow::FpsLimit: if (slider) p.fps_limit = x >= 245.0f ? 0.0 : whole(x); break;
    case SettingsRow::Window:
      if (choice) {
        // The choice is a position among the modes offered for this view, translated to a mode id
        // as with the upscalers.
        const IdList modes = window_modes(v.native);
        if (i < modes.count) p.window_mode = static_cast<ov_platform::input::display::WindowMode>(modes.ids[i]);
      }
      break;
    case SettingsRow::Vsync: if (toggle) p.vsync = e.on; break;
    case SettingsRow::ShowFps: if (toggle) p.show_fps = e.on; break;
    case SettingsRow::Volume: if (slider) w.levels.volumes[0] = x; break;
    case SettingsRow::Effects: if (slider) w.levels.volumes[1] = x; break;
    case SettingsRow::Ambience: if (slider) w.levels.volumes[2] = x; break;
    case SettingsRow::Music: if (slider) w.levels.volumes[3] = x; break;
    case SettingsRow::VoiceChat: if (slider) w.levels.volumes[4] = x; break;
    case SettingsRow::Mute: if (toggle) w.levels.muted = e.on; break;
    case SettingsRow::Voices: if (toggle) p.knight_voices = e.on; break;
    case SettingsRow::Microphone:
      // Index 0 steps back, 1 does nothing, and higher ones step forward. The step starts from the
      // working value, so after a reset in the same frame it starts from the system default.
      if (choice && i != 1) w.devices.input = step_device(v.devices.inputs, w.devices.input, i == 0 ? -1 : 1);
      break;
    case SettingsRow::AllowMicrophone: if (press) w.allow_mic = true; break;
    case SettingsRow::Output:
      if (choice && i != 1) w.devices.output = step_device(v.devices.outputs, w.devices.output, i == 0 ? -1 : 1);
      break;
    case SettingsRow::ProximityChat: if (choice) w.proximity = static_cast<std::uint8_t>(std::min<std::uint64_t>(i, 2)); break;
    case SettingsRow::Threshold: if (slider) w.threshold = x; break;
    // Negates the view's state, so a press asks for the opposite of what is running now.
    case SettingsRow::TestMicrophone: if (press) w.mic_test = !v.mic_testing; break;
    case SettingsRow::MouseSensitivity: if (slider) p.mouse_sensitivity = x; break;
    case SettingsRow::InvertY: if (toggle) p.invert_y = e.on; break;
    case SettingsRow::PadSensitivity: if (slider) p.pad_sensitivity = x; break;
    case SettingsRow::PadInvertY: if (toggle) p.pad_invert_y = e.on; break;
    case SettingsRow::DeadZone: if (slider) p.pad_deadzone = x; break;
    case SettingsRow::Vibration: if (toggle) p.rumble = e.on; break;
    case SettingsRow::TouchSensitivity: if (slider) p.touch_sensitivity = x; break;
    case SettingsRow::ButtonSize:
      if (choice) p.touch_button_size = static_cast<play::settings::TouchButtonSize>(std::min<std::uint64_t>(i, 2));
      break;
    // Limited to 5, so kHudSizes needs at least six entries.
    case SettingsRow::HudSize: if (choice) p.hud_scale = kHudSizes[std::min<std::uint64_t>(i, 5)]; break;
    case SettingsRow::ReduceFlashing: if (toggle) p.reduce_flashing = e.on; break;
    case SettingsRow::CameraShake: if (slider) p.camera_shake = x; break;
    case SettingsRow::ViewBob: if (toggle) p.view_bob = e.on; break;
    case SettingsRow::SprintMode: if (choice) p.sprint_mode = press_mode(i); break;
    case SettingsRow::CrouchMode: if (choice) p.crouch_mode = press_mode(i); break;
    case SettingsRow::BlockMode: if (choice) p.block_mode = press_mode(i); break;
    case SettingsRow::ThirdPerson: if (toggle) p.third_person = e.on; break;
    case SettingsRow::Distance: if (slider) p.camera_distance = x; break;
    case SettingsRow::HealthRegen: if (toggle && v.health_regen != 2) w.health_regen = e.on ? 1 : 0; break;
    case SettingsRow::Pausing: if (choice) w.pausing = static_cast<std::uint8_t>(std::min<std::uint64_t>(i, 2)); break;
    case SettingsRow::XpBars: if (toggle) p.xp_bars = e.on; break;
  }
}

// Slider values pass through float arithmetic and may miss a preset's number slightly, so a gap
// under 0.001 counts as equal.
bool near(float a, float b) { return std::abs(static_cast<double>(a) - static_cast<double>(b)) < 0.001; }

// Compares floating-point knobs with the tolerance and the counts, sizes and the flag exactly. A
// knob missing from this comparison would be silently replaced by the preset's value in
// match_preset.
bool on_column(const quality::QualityKnobs& k, const quality::QualityKnobs& c) {
  return near(k.render_scale, c.render_scale) && near(k.dynamic_floor, c.dynamic_floor) &&
         near(k.shadow_reach, c.shadow_reach) && near(k.cover_reach, c.cover_reach) &&
         near(k.far_reach, c.far_reach) && near(k.cliff_reach, c.cliff_reach) &&
         near(k.wild_density, c.wild_density) && near(k.lod_bias, c.lod_bias) && near(k.cull_px, c.cull_px) &&
         near(k.mirror_scale, c.mirror_scale) && near(k.effects_scale, c.effects_scale) &&
         near(k.particles, c.particles) && near(k.wake_window, c.wake_window) && near(k.ao_scale, c.ao_scale) &&
         k.shadow_size == c.shadow_size && k.view_rings == c.view_rings && k.shadow_taps == c.shadow_taps &&
         k.ao_slices == c.ao_slices && k.shadow_far == c.shadow_far;
}

}  // namespace

// Snaps knobs that nearly equal a preset to that preset's exact values, so that later exact
// comparisons succeed. A render scale off by 0.0004 with all else equal returns the preset's
// column; off by 0.01, the knobs come back unchanged.
quality::QualityKnobs match_preset(const quality::QualityKnobs& knobs) {
  for (const quality::Preset preset :
       {quality::Preset::Low, quality::Preset::Medium, quality::Preset::High, quality::Preset::Ultra}) {
    const quality::QualityKnobs column = quality::preset_knobs(preset);
    if (on_column(knobs, column)) return column;
  }
  return knobs;
}

bool apply_changes(const SettingsView& v, const SettingsScreen& screen, std::span<const UiEvent> events,
                   SettingsChanges& out) {
  // Fields of `out` without a change are mostly left unwritten, so values already in it would
  // remain.
  Working w = from_view(v);
  // Tab numbers above 5 are read as 5, which keeps the cast within the six tabs.
  const Tab tab = static_cast<Tab>(std::min<std::uint8_t>(screen.tab, 5));
  // A key of 0 means that no reset button was built, so it is never matched against events.
  const bool reset = screen.reset_key != 0 && std::any_of(events.begin(), events.end(), [&](const UiEvent& e) {
                       return e.key == screen.reset_key && e.kind == EventKind::Activated;
                     });
  if (reset) reset_tab(w, v, tab);
  for (std::size_t row = 0; row < kit::kRowCount; ++row) {
    // The array position is the SettingsRow value, so the keys must be stored in the order of that
    // enum. Rows with key 0 were not built and are skipped.
    const std::uint64_t key = screen.row_keys[row];
    if (key == 0) continue;
    // If a row has several events in one frame, the first is applied and the rest are dropped.
    const auto e = std::find_if(events.begin(), events.end(), [&](const UiEvent& ev) { return ev.key == key; });
    if (e != events.end()) apply_row(w, v, static_cast<SettingsRow>(row), *e);
  }

  // Clamping comes before the comparison, so a value pushed past its limit counts as no change if
  // the view already sits at that limit. A view whose own values are out of range is reported even
  // without an event.
  const Play normal = play::settings::clamp(w.play);
  if (!(normal == v.play)) out.play = normal;
  const Levels view_levels{{v.master, v.effects, v.ambience, v.music, v.voice}, v.muted};
  if (!(w.levels == view_levels)) out.levels = w.levels;
  if (w.devices.input != v.devices.input || w.devices.output != v.devices.output) out.devices = w.devices;
  out.allow_mic = w.allow_mic;
  out.install_runtime = w.install_runtime;
  // Both values travel together, so a change to one also sends the other's current value.
  if (w.threshold != v.threshold || w.proximity != v.proximity) out.voice_mode = VoiceMode{w.threshold, w.proximity};
  out.mic_test = w.mic_test;
  if (w.health_regen != v.health_regen) out.health_regen = w.health_regen;
  if (w.pausing != v.pausing) out.pausing = w.pausing;
  // A reset with the default map already in place reports no key change.
  if (w.default_keys && !(play::input_map::default_key_map() == v.keys)) out.keys = play::input_map::default_key_map();
  if (w.upscaler != v.graphics.upscaler) out.upscaler = w.upscaler;
  if (w.framegen != v.graphics.framegen) out.framegen = w.framegen;
  if (w.dynamic) {
    // An explicit choice in the view wins; without one, dynamic resolution counts as on for every
    // preset but 3. With preset 3 and no explicit choice, picking on gives 1 and picking off gives
    // nothing.
    const bool in_effect = v.graphics.dynamic ? *v.graphics.dynamic : v.graphics.preset != 3;
    if (*w.dynamic != in_effect) out.dynamic = *w.dynamic ? 1 : 0;
  }
  // One graphics request fits in a frame: detection beats a preset, and a preset beats single
  // knobs. A slider moved in the same frame as a preset choice is therefore dropped.
  if (w.detect) {
    out.graphics = GraphicsRequest{GraphicsRequest::Kind::Detect, {}, 0};
  } else if (w.preset_level) {
    out.graphics = GraphicsRequest{GraphicsRequest::Kind::ChoosePreset, {}, *w.preset_level};
  } else if (!(w.knobs == v.graphics.knobs)) {
    // The knobs are clamped before they are matched, so values that reach a preset through
    // clamping snap to it as well.
    out.graphics = GraphicsRequest{GraphicsRequest::Kind::Set, match_preset(ov_render::clamp_quality(w.knobs)), 0};
  }
  // True for a reset of the Input tab even if no setting differed from its default.
  return reset && tab == Tab::Input;
}

}  // namespace ov_app::ui::screens::settings
