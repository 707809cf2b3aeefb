// This file defines the small shared widgets that sit beside the tree's builders: one-line builders the
// screens use across pages (a right-aligned label; the settings screens' card rows are `Builder::entry`), and
// the settings pages' rows: the 64 row ids with their tags (`SettingsRow`, `row_tag`), what the settings
// screen hands every page (`PageContext`), the row metrics of a root size, and the row builders
// (`toggle_row`, `choice_row`, `button_row`, `stepper_row`, `slider_row`, `section_heading`, `help_line`,
// `reset_row`).
//
// Every row is a `Box` named by its tag holding a caption and a "control" box with the control, which is
// named by the tag again; so a row's key, and its control's, depend only on the tag and survive a rebuild.
#pragma once

#include "ov_app/ui/tree.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace ov_app::ui::kit {

// A `Label` aligned right, keyed builder-made "label".
void label_end(tree::Builder& b, std::string_view text, float size, std::uint8_t tone);

// A screen's panel, entered: a column box named "panel" drawn as panel 2, `width` wide, its children
// stretched across it `spacing` apart, padded `pad_x` at the sides and `pad_y` at top and bottom. The screen
// builds the panel's contents, then `b.leave(panel.saved, panel.index)`.
struct OpenPanel {
  std::uint64_t key;
  std::uint32_t index;
  tree::Builder::Saved saved;
};
OpenPanel open_panel(tree::Builder& b, float width, float spacing, float pad_x, float pad_y);

// The settings pages' row ids: 0 to 30 the Display page, 31 to 43 Sound, 44 to 51 Input, 52 to 58
// Accessibility, 59 to 63 Gameplay.
inline constexpr std::size_t kRowCount = 64;
enum class SettingsRow : std::uint8_t {
  Detect, Preset, Upscaler, Runtime, FrameGeneration, DynamicResolution, RenderScale, DynamicFloor, ShadowSize,
  ShadowTaps, ShadowReach, ShadowFar, ViewDistance, CoverReach, FarLandReach, FarCliffsReach, WildPlants,
  DetailDistance, SmallThings, Mirror, Rays, AmbientOcclusion, OcclusionDetail, Particles, WaterWindow,
  Brightness, Fov, FpsLimit, Window, Vsync, ShowFps, Volume, Effects, Ambience, Music, Mute, Voices,
  Microphone, AllowMicrophone, Output, VoiceChat, ProximityChat, Threshold, TestMicrophone, MouseSensitivity,
  InvertY, PadSensitivity, PadInvertY, DeadZone, Vibration, TouchSensitivity, ButtonSize, HudSize,
  ReduceFlashing, CameraShake, ViewBob, SprintMode, CrouchMode, BlockMode, ThirdPerson, Distance, HealthRegen,
  Pausing, XpBars,
};
constexpr std::size_t row_index(SettingsRow row) { return static_cast<std::size_t>(row); }

// The row's tag ("render scale"), hashed into the row's and its control's keys.
std::string_view row_tag(SettingsRow row);

// What the settings screen hands every page besides the builder.
struct PageContext {
  std::array<std::uint64_t, kRowCount> row_keys{};  // the control's key by row id; 0 for a row not built
  std::string* scratch = nullptr;                    // value texts are formatted here
  bool touch = false;         // the player's input method is touch
  bool short_screen = false;  // the root is at most 480 high
  std::uint64_t& key(SettingsRow row) { return row_keys[row_index(row)]; }
  std::uint64_t key(SettingsRow row) const { return row_keys[row_index(row)]; }
};

// The row metrics of the builder's root size and control height.
struct RowMetrics {
  float spacing = 16;       // between caption and control
  float pad = 4;            // above and below
  float stepper_width = 330;  // a stepper's value item
};
RowMetrics row_metrics(const tree::Builder& b);

// A row's shape with the caption pushed, entered at its "control" box. `end_row` leaves both boxes, gives the
// row the `Fill` width and returns the row box's index.
struct OpenRow {
  std::uint32_t row = 0;
  tree::Builder::Saved outer{};
  std::uint32_t control = 0;
  tree::Builder::Saved inner{};
};
OpenRow begin_row(tree::Builder& b, std::string_view name, std::string_view caption);
std::uint32_t end_row(tree::Builder& b, const OpenRow& open);

// What `toggle_row` and `choice_row` give back: the control's key and the index of the last push.
struct RowControl {
  std::uint64_t key = 0;
  std::uint32_t last = 0;
};

// The row builders; each writes its control's key into `ctx` at `row`.
RowControl toggle_row(tree::Builder& b, PageContext& ctx, SettingsRow row, std::string_view caption, bool value);
RowControl choice_row(tree::Builder& b, PageContext& ctx, SettingsRow row, std::string_view caption,
                      std::span<const std::string_view> options, std::uint64_t selected);
void button_row(tree::Builder& b, PageContext& ctx, SettingsRow row, std::string_view caption,
                std::string_view text);
void stepper_row(tree::Builder& b, PageContext& ctx, SettingsRow row, std::string_view caption,
                 std::string_view value);
// A `Slider` row; the value text is the one the page formatted (usually into `ctx.scratch`).
void slider_row(tree::Builder& b, PageContext& ctx, SettingsRow row, std::string_view caption, float value,
                float min, float max, float step, std::string_view value_text);
// A gold 18 px heading, with a 4-high space above it on a screen taller than 480.
void section_heading(tree::Builder& b, std::string_view text);
// A faint 13 px line under a row; left out on a short screen.
void help_line(tree::Builder& b, const PageContext& ctx, std::string_view text);
// A left-aligned label of `tone` and `size` (notes, warnings).
void left_label(tree::Builder& b, std::string_view text, float size, std::uint8_t tone);
// The short screens' reset box at a page's end; returns the reset button's key.
std::uint64_t reset_row(tree::Builder& b);

}  // namespace ov_app::ui::kit
