// This file defines the settings screen's own state, `SettingsScreen`: the current tab, the key capture,
// the notice of the binding rows, the caches rebuilt only when what they were made from changes (the slots'
// display texts, the Controls tables, the measuring summary) and the node keys of the last frame's controls.
// It lives as long as the game, so the tab and the caches survive leaving and re-entering the screen.
#pragma once

#include "ov_app/ui/kit.hpp"
#include "ov_app/screens/settings/bindings.hpp"
#include "ov_app/screens/settings/view.hpp"
#include "ov_devices/input.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_app::ui::screens::settings {

// The tabs, in order.
enum class Tab : std::uint8_t { Display = 0, Sound = 1, Input = 2, Controls = 3, Accessibility = 4, Gameplay = 5 };
inline constexpr std::array<std::string_view, 6> kTabTitles = {"Display", "Sound", "Input", "Controls",
                                                               "Accessibility", "Gameplay"};

// One line of a Controls table: what to press (key caps, pad buttons or one touch icon) and what it does.
struct HelpRow {
  enum class Press : std::uint8_t { Keys, Pad, Icon };
  Press press = Press::Keys;
  std::vector<std::string> keys;
  std::vector<std::uint8_t> pads;  // pad button codes, the glyph numbers
  std::uint8_t icon = 0;           // atlas icon number
  std::string_view text;
};
struct HelpTable {
  std::string_view title;
  std::vector<HelpRow> rows;
};

// Capture phases.
inline constexpr std::uint8_t kCaptureStarting = 0;
inline constexpr std::uint8_t kCaptureArmed = 1;
inline constexpr std::uint8_t kCaptureIdle = 2;

struct SettingsScreen {
  SlotTexts key_labels;
  std::optional<KeyMap> labels_from;
  std::string detect_message;
  std::optional<std::pair<quality::Preset, double>> summarised;
  std::string scratch;
  std::vector<HelpTable> help_tables;
  std::optional<std::pair<KeyMap, ov_platform::input::InputDevice>> help_from;
  std::optional<std::string> notice;
  float notice_until = 0;
  std::uint8_t notice_action = 0;
  std::uint64_t capture_slot = 0;
  std::uint8_t capture_action = 0;
  std::uint8_t capture_phase = kCaptureIdle;
  std::array<std::uint64_t, kit::kRowCount> row_keys{};
  std::array<std::array<std::uint64_t, 2>, kActionCount> slot_keys{};
  std::uint64_t tabs_key = 0, back_key = 0, reset_key = 0;
  float clock = 0;
  std::uint8_t tab = 0;
  bool was_on_sound = false;
};

}  // namespace ov_app::ui::screens::settings
