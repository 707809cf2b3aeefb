/*
 * Lays out the Display tab from top to bottom: the adapter and its detect button, the preset,
 * upscaling and frame generation, the separate quality knobs, then the screen settings. The code
 * only reads the view; what it hands back are the node keys put into `ctx`, by which later events
 * are matched to rows. Choice rows work with option indexes while the state holds ids, so lists of
 * what is available translate between them, and shown values are fitted to their row without being
 * written back. Help and warning lines depend on the same values as the row above them.
 */
#include "ov_app/screens/settings/pages.hpp"

#include "ov_app/screens/settings/value_text.hpp"

#include <algorithm>
#include <cmath>

namespace ov_app::ui::screens::settings {
namespace {

using kit::SettingsRow;
using tree::Builder;

using value_text::format;
using value_text::percent;
using value_text::ratio;

void note(Builder& b, std::string_view text) { kit::left_label(b, text, 14, 2); }

// Indexed by upscaler id, in step with the help texts below and with
// `GraphicsState::upscaler_available`.
constexpr std::array<std::string_view, 4> kUpscalerNames = {"Ombrevel", "DLSS 4", "DLSS 4.5", "XeSS"};
constexpr std::array<std::string_view, 4> kUpscalerHelp = {
    "Ombrevel's own: gathers the frames into a sharper picture", "NVIDIA DLSS 4: its transformer model (K)",
    "NVIDIA DLSS 4.5: its newer model (M), sharper and a little slower",
    "Intel XeSS: its learned upscaler (fastest on Intel Arc)"};

// `multiplier` is the number of shown frames for each real one, and `screen_rate` is the screen
// rate that 60 real frames then need: 3 times 60 gives 180.
struct Mode {
  std::string_view name;
  int multiplier;
  int screen_rate;
  std::string_view help;
};
// The position in this table is the mode's id, which `shown_framegen` and `available_framegen`
// also use, so reordering entries would change what a stored mode means.
constexpr std::array<Mode, 9> kFramegenModes = {{
    {"Off", 1, 60, "Every frame drawn"},
    {"Ombrevel 2x", 2, 120, "A frame made between each two: smoother, a little later"},
    {"Ombrevel 3x", 3, 180, "Two frames made between each two: smoother, a little later"},
    {"Ombrevel 4x", 4, 240, "Three frames made between each two: smoother, a little later"},
    {"DLSS 2x", 2, 120, "NVIDIA DLSS: a frame made between each two"},
    {"DLSS 3x", 3, 180, "NVIDIA DLSS: two frames made between each two"},
    {"DLSS 4x", 4, 240, "NVIDIA DLSS: three frames made between each two"},
    {"DLSS 6x", 6, 360, "NVIDIA DLSS: five frames made between each two"},
    {"DLSS Dynamic", 2, 120, "NVIDIA DLSS: as many frames as the screen\xE2\x80\x99s rate asks"},
}};

// Turns an id into its option index. With ids 0 and 2 in the list, id 2 gives 1. An id that isn't
// listed gives 0, so the row falls back to its first option rather than pointing past the end.
std::size_t position(const IdList& list, std::uint8_t id) {
  for (std::size_t i = 0; i < list.count; ++i) {
    if (list.ids[i] == id) return i;
  }
  return 0;
}

// Builds the upscaler, frame generation and dynamic resolution rows. The first two are left out
// when they have nothing to offer; dynamic resolution is shown on every platform.
void upscaler_block(Builder& b, kit::PageContext& ctx, const SettingsView& v) {
  const GraphicsState& g = v.graphics;
  const IdList ups = available_upscalers(g);
  const bool any_note = g.vendor_notes[0] || g.vendor_notes[1];
  // A single upscaler is no choice, so the row normally needs two; a vendor note brings it up
  // anyway, because the note says something about the options and is shown beneath it.
  if (v.native && (ups.count >= 2 || any_note)) {
    std::array<std::string_view, 4> options{};
    // The options are packed in list order, so an event's index has to go back through the same
    // list to become an id.
    for (std::size_t i = 0; i < ups.count; ++i) options[i] = kUpscalerNames[ups.ids[i]];
    kit::choice_row(b, ctx, SettingsRow::Upscaler, "Upscaler", std::span(options.data(), ups.count),
                    position(ups, g.upscaler));
    if (g.upscaler_warning) {
      warning_line(b, *g.upscaler_warning);
    } else if (g.upscaler >= 1 && g.upscaler <= 3 && !g.vendor_ready) {
      // The ids past 0 depend on `vendor_ready`; until it is set this stands in for the help text,
      // while a warning takes precedence over both.
      kit::help_line(b, ctx, "Starting\xE2\x80\xA6");
    } else {
      kit::help_line(b, ctx, kUpscalerHelp[std::min<std::uint8_t>(g.upscaler, 3)]);
    }
    for (const auto& n : g.vendor_notes) {
      if (n) note(b, *n);
    }
    if (g.runtime_missing && any_note) {
      const kit::OpenRow open = kit::begin_row(b, kit::row_tag(SettingsRow::Runtime), "Visual C++ runtime");
      tree::ButtonData d;
      d.style = 2;
      d.text = b.tree->append_text("Download the runtime");
      const std::uint64_t k = tree::named_key(b.key, "runtime");
      b.push(k, tree::NodeKind::Button, d);
      b.last_node().tip = b.tree->append_text("Opens Microsoft\xE2\x80\x99s download page in your browser");
      kit::end_row(b, open);
      // Without the key stored here, a press on this button could not be traced back to the
      // Runtime row.
      ctx.key(SettingsRow::Runtime) = k;
    }
  }

  const IdList modes = available_framegen(g);
  if (modes.count > 0) {
    // Held to 8 because it indexes the nine modes below.
    const std::uint8_t chosen = std::min<std::uint8_t>(g.framegen, 8);
    // `chosen` is the stored mode, `shown` the one this screen can carry. The row marks `shown`,
    // so mode 3 on a 200 Hz screen appears as mode 2 while the stored choice stays 3.
    const std::uint8_t shown = shown_framegen(chosen, g.refresh_hz);
    std::array<std::string_view, 9> options{};
    for (std::size_t i = 0; i < modes.count; ++i) options[i] = kFramegenModes[modes.ids[i]].name;
    kit::choice_row(b, ctx, SettingsRow::FrameGeneration, "Frame generation", std::span(options.data(), modes.count),
                    position(modes, shown));
    const Mode& mode = kFramegenModes[chosen];
    // The order of these branches is the priority of the messages, as one at most is shown: a
    // failed start first, then a mode lowered for the screen, then the checks on the measured
    // frame rate, and the plain help last.
    if (g.framegen_failed) {
      warning_line(b, "DLSS frame generation couldn\xE2\x80\x99t start: Ombrevel 2x instead");
    } else if (shown != chosen) {
      note(b, format(ctx, "{} needs a screen of about {} Hz: {} on this one", mode.name, mode.screen_rate,
                     kFramegenModes[shown].name));
    } else if (chosen == 0) {
      kit::help_line(b, ctx, "Every frame drawn");
    } else if (g.real_fps && *g.real_fps < 57.0f) {
      // The limit is 57, not the 60 of the text, so a rate that hovers just under 60 doesn't bring
      // up the warning.
      warning_line(b, format(ctx,
                             "Under 60 real frames a second ({:.0f} now): made frames feel slower; a lighter "
                             "quality helps",
                             *g.real_fps));
    } else if (g.real_fps && g.refresh_hz && *g.real_fps > *g.refresh_hz / static_cast<float>(mode.multiplier) + 3.0f) {
      // Reached when the real frames alone nearly fill the screen's rate. At 120 Hz with a
      // multiplier of 2 that is above 120 / 2 + 3 = 63 real frames; the 3 keeps small swings
      // around 60 quiet.
      warning_line(b, format(ctx,
                             "The screen shows {:.0f} frames a second: it can\xE2\x80\x99t show the extra ones (frame "
                             "generation helps when real frames are well under it)",
                             *g.refresh_hz));
    } else {
      kit::help_line(b, ctx, mode.help);
    }
    if (g.framegen_note) note(b, *g.framegen_note);
    if (g.latency_line) {
      // The latency line takes precedence; the browser's text is the fallback when there is none.
      note(b, *g.latency_line);
    } else if (!v.native) {
      note(b, "Low latency: the browser paces the frames");
    }
  }

  constexpr std::array<std::string_view, 2> kOffOn = {"Off", "On"};
  // An explicit choice decides; without one it is on for every preset except 3, Ultra. The row
  // therefore shows what is in effect, even when nothing was chosen.
  const bool on = g.dynamic ? *g.dynamic : g.preset != 3;
  kit::choice_row(b, ctx, SettingsRow::DynamicResolution, "Dynamic resolution", kOffOn, on ? 1 : 0);
  kit::help_line(b, ctx,
                 "Lowers the resolution a little in heavy scenes to keep the frame rate steady, and raises it again "
                 "after");
  if (on && !g.dynamic_status.empty()) note(b, g.dynamic_status);
}

void slider(Builder& b, kit::PageContext& ctx, SettingsRow row, std::string_view caption, float value, float min,
            float max, float step, std::string_view text) {
  kit::slider_row(b, ctx, row, caption, value, min, max, step, text);
}

}  // namespace

// The order of calls here is the order of the rows on the page. `detect_message` replaces the help
// under the detect button when it isn't empty.
void graphics_page(Builder& b, kit::PageContext& ctx, const SettingsView& v, std::string_view detect_message) {
  const GraphicsState& g = v.graphics;
  const quality::QualityKnobs& k = g.knobs;
  {
    const kit::OpenRow open = kit::begin_row(b, kit::row_tag(SettingsRow::Detect), "Graphics card");
    // An ellipsis stands in until the adapter has a name.
    kit::left_label(b, g.adapter_name.empty() ? std::string_view("\xE2\x80\xA6") : std::string_view(g.adapter_name),
                    16, g.on_processor ? 3 : 1);
    tree::ButtonData d;
    d.style = 2;
    d.text = b.tree->append_text("Detect");
    const std::uint64_t key = tree::named_key(b.key, "detect");
    b.push(key, tree::NodeKind::Button, d);
    b.last_node().tip =
        b.tree->append_text("Measures each preset here and picks the best that keeps 60 frames a second");
    kit::end_row(b, open);
    // Stored by hand because this row is put together from parts; `upscaler_block` does the same
    // for its download button.
    ctx.key(SettingsRow::Detect) = key;
  }
  if (g.on_processor) {
    warning_line(b, "The processor is drawing the game, not a graphics card: it will be slow");
    kit::help_line(b, ctx, "In a browser, turn on hardware acceleration in its settings");
  }
  if (!detect_message.empty()) {
    note(b, detect_message);
  } else {
    kit::help_line(b, ctx, "Detect measures each preset here and picks the best that keeps 60 frames a second");
  }
  if (g.device_lost_notice) warning_line(b, *g.device_lost_notice);
  constexpr std::array<std::string_view, 5> kPresets = {"Low", "Medium", "High", "Ultra", "Custom"};
  // Preset 4 is Custom, a state that comes from the knobs below no longer matching a preset.
  kit::choice_row(b, ctx, SettingsRow::Preset, "Quality", kPresets, g.preset);
  if (g.preset == 4) kit::help_line(b, ctx, "Custom: a row below differs from the presets");

  upscaler_block(b, ctx, v);

  kit::section_heading(b, "Graphics");
  slider(b, ctx, SettingsRow::RenderScale, "Render scale", k.render_scale, 0.1f, 1.5f, 0.05f,
         percent(ctx, k.render_scale));
  // The band of 0.005 either side of 1 keeps float error in the slider's steps from showing the
  // wrong text; a step of 0.05 lands well outside it.
  kit::help_line(b, ctx,
                 k.render_scale < 0.995f   ? "Drawn smaller and brought up by the upscaler: faster, softer"
                 : k.render_scale > 1.005f ? "Drawn larger and filtered down: sharper, much slower"
                                           : "The screen's own resolution");
  // The floor can't be shown above the scale it falls from: a stored floor of 0.7 with a render
  // scale of 0.5 appears as 0.5. This changes what is shown, not the knob. A NaN scale leaves the
  // floor as stored.
  const float floor_shown = std::isnan(k.render_scale) ? k.dynamic_floor : std::min(k.dynamic_floor, k.render_scale);
  // The slider ends at the render scale, but no lower than 0.3, so that its range doesn't close up
  // when the render scale is near or under the minimum of 0.25.
  slider(b, ctx, SettingsRow::DynamicFloor, "Lowest render scale", floor_shown, 0.25f,
         std::max(k.render_scale, 0.3f), 0.05f, percent(ctx, floor_shown));
  // There is room to fall only if the floor lies under the scale and the scale is at most 1: 1.0
  // with a floor of 0.7 gets the first text, 1.2 with the same floor the second.
  kit::help_line(b, ctx,
                 k.render_scale <= 1.0f && k.render_scale > std::max(floor_shown, 0.1f)
                     ? "In heavy scenes the render scale falls to this to keep the frame rate, and rises again"
                     : "The render scale stays fixed; lower this to let it fall in heavy scenes");
  constexpr std::array<std::string_view, 4> kSizes = {"1024", "2048", "3072", "4096"};
  // A size that isn't among the options shows as 2048, the second one.
  const std::uint64_t size_option = k.shadow_size == 1024 ? 0 : k.shadow_size == 3072 ? 2 : k.shadow_size == 4096 ? 3 : 1;
  kit::choice_row(b, ctx, SettingsRow::ShadowSize, "Shadow detail", kSizes, size_option);
  kit::help_line(b, ctx, "How sharp shadows' edges are; higher takes more video memory");
  constexpr std::array<std::string_view, 4> kTaps = {"8", "12", "16", "24"};
  // Here an unlisted count shows as 16, the third option.
  const std::uint64_t taps_option = k.shadow_taps == 8 ? 0 : k.shadow_taps == 12 ? 1 : k.shadow_taps == 24 ? 3 : 2;
  kit::choice_row(b, ctx, SettingsRow::ShadowTaps, "Shadow smoothness", kTaps, taps_option);
  kit::help_line(b, ctx, "Samples across a soft edge: more, less grain, slower");
  slider(b, ctx, SettingsRow::ShadowReach, "Shadow distance", k.shadow_reach, 0.5f, 1.5f, 0.05f,
         percent(ctx, k.shadow_reach));
  kit::toggle_row(b, ctx, SettingsRow::ShadowFar, "Far shadows", k.shadow_far);
  // A ring counts as 64 m in the text, so the slider's 4 to 12 reads 256 m to 768 m.
  slider(b, ctx, SettingsRow::ViewDistance, "View distance", static_cast<float>(k.view_rings), 4, 12, 1,
         format(ctx, "{} m", k.view_rings * 64));
  kit::help_line(b, ctx, "How far the land is drawn whole; past it the far hills and woods");
  // The knob is a factor and the text a distance: 1.0 reads 1.8 km and 2.0 reads 3.6 km. The
  // cliffs below use 1.28 km for a factor of 1.
  slider(b, ctx, SettingsRow::FarLandReach, "Far land and woods", k.far_reach, 0.75f, 2.25f, 0.05f,
         format(ctx, "{:.1f} km", static_cast<double>(k.far_reach) * 1.8));
  slider(b, ctx, SettingsRow::FarCliffsReach, "Far cliffs", k.cliff_reach, 0.5f, 2.5f, 0.05f,
         format(ctx, "{:.1f} km", static_cast<double>(k.cliff_reach) * 1.28));
  slider(b, ctx, SettingsRow::CoverReach, "Grass distance", k.cover_reach, 0.5f, 1.5f, 0.05f,
         percent(ctx, k.cover_reach));
  slider(b, ctx, SettingsRow::WildPlants, "Wild plants", k.wild_density, 0.25f, 1.0f, 0.05f,
         percent(ctx, k.wild_density));
  kit::help_line(b, ctx, "Flowers, ferns and moss underfoot (crops and grass are always whole)");
  slider(b, ctx, SettingsRow::DetailDistance, "Detail distance", k.lod_bias, 0.5f, 2.0f, 0.05f,
         percent(ctx, k.lod_bias));
  kit::help_line(b, ctx, "How far trees, rocks and houses keep their full shape");
  // Zero leaves nothing out, hence the word in place of "0 px"; the test is against 0.5 because
  // the text is rounded to whole pixels.
  slider(b, ctx, SettingsRow::SmallThings, "Small things", k.cull_px, 0, 8, 1,
         k.cull_px < 0.5f ? std::string_view("All") : format(ctx, "{:.0f} px", k.cull_px));
  kit::help_line(b, ctx, "Things smaller than this on the screen are left out");
  slider(b, ctx, SettingsRow::Mirror, "Reflections", k.mirror_scale, 0.25f, 1.0f, 0.05f, percent(ctx, k.mirror_scale));
  slider(b, ctx, SettingsRow::Rays, "Sun rays", k.effects_scale, 0.25f, 1.0f, 0.05f, percent(ctx, k.effects_scale));
  slider(b, ctx, SettingsRow::AmbientOcclusion, "Ambient occlusion", k.ao_scale, 0.25f, 1.0f, 0.05f,
         percent(ctx, k.ao_scale));
  kit::help_line(b, ctx, "The soft shade where things meet: how finely it is measured");
  slider(b, ctx, SettingsRow::OcclusionDetail, "Occlusion detail", static_cast<float>(k.ao_slices), 1, 8, 1,
         format(ctx, "{}", k.ao_slices));
  kit::help_line(b, ctx, "How many ways it looks round each point; more is smoother");
  slider(b, ctx, SettingsRow::Particles, "Particles and rain", k.particles, 0.25f, 1.0f, 0.05f,
         percent(ctx, k.particles));
  slider(b, ctx, SettingsRow::WaterWindow, "Water ripples", k.wake_window, 0.5f, 1.5f, 0.05f,
         percent(ctx, k.wake_window));
  kit::help_line(b, ctx, "How far round you the water answers to swimmers and boats");

  const play::settings::PlaySettings& p = v.play;
  kit::section_heading(b, "Screen");
  slider(b, ctx, SettingsRow::Brightness, "Brightness", static_cast<float>(p.brightness), 0.6f, 1.6f, 0.05f,
         percent(ctx, p.brightness));
  slider(b, ctx, SettingsRow::Fov, "Field of view (degrees)", static_cast<float>(p.fov), 60, 100, 1,
         format(ctx, "{:.0f}", p.fov));
  // No limit is stored as 0 or less, but on the slider it sits at the far right, one step past
  // 240. The stored 0 is therefore moved to 245, and `apply_changes` turns 245 back into 0.
  const double fps_shown = p.fps_limit <= 0 ? 245.0 : p.fps_limit;
  const bool no_limit = fps_shown >= 245.0;
  slider(b, ctx, SettingsRow::FpsLimit, "Frame rate limit", static_cast<float>(fps_shown), 30, 245, 5,
         no_limit ? std::string_view("Off") : format(ctx, "{:.0f}", fps_shown));
  kit::help_line(b, ctx, no_limit ? "No limit: as fast as the screen shows them" : "At most this many frames a second");
  const IdList windows = window_modes(v.native);
  constexpr std::array<std::string_view, 3> kDesktopWindows = {"Windowed", "Borderless", "Fullscreen"};
  constexpr std::array<std::string_view, 2> kBrowserWindows = {"Windowed", "Fullscreen"};
  const auto mode = static_cast<std::uint8_t>(p.window_mode);
  // A mode the platform doesn't list shows as option 1. In a browser the list holds 0 and 1, so a
  // stored 2 appears as Fullscreen; on the desktop each of the three modes finds its own index.
  std::uint64_t window_option = mode == 0 ? 0 : 1;
  for (std::size_t i = 0; i < windows.count; ++i) {
    if (windows.ids[i] == mode) window_option = i;
  }
  if (v.native) {
    // These names must stay in the order of the ids in `window_modes`, as the index found above
    // picks the name.
    kit::choice_row(b, ctx, SettingsRow::Window, "Window", kDesktopWindows, window_option);
    kit::toggle_row(b, ctx, SettingsRow::Vsync, "Vsync", p.vsync);
    kit::help_line(b, ctx, "Frames in step with the screen: no tearing; off can be quicker to answer");
  } else {
    kit::choice_row(b, ctx, SettingsRow::Window, "Window", kBrowserWindows, window_option);
  }
  kit::toggle_row(b, ctx, SettingsRow::ShowFps, "Show frame rate", p.show_fps);
  if (v.native) {
    for (const std::string_view credit : kVendorCredits) note(b, credit);
  }
}

}  // namespace ov_app::ui::screens::settings
