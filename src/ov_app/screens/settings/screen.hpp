// This file defines the settings screen's frame, `settings_screen`: six tabs over the current tab's page,
// the key capture that takes over the frame's input while a key is awaited, the two-press reset of the tab,
// and the "Detecting…" screen shown while the graphics presets are being measured. The screen reads the
// values from the `SettingsView` and writes only `SettingsChanges`; the owner applies them, so the next
// frame's view shows the new values.
//
//   settings_screen(screen, tree, {input, pixel_scale, dt}, {w, h}, device, view, changes, nav);
#pragma once

#include "ov_app/ui/input.hpp"
#include "ov_app/screens/settings/state.hpp"
#include "ov_app/screens/settings/view.hpp"
#include "ov_app/ui/tree.hpp"
#include "ov_devices/input.hpp"

#include <array>
#include <string>

namespace ov_app::ui::screens::settings {

// The caller's navigation record: Back closes the screen.
struct SettingsNav {
  bool back = false;
};

// The summary of a measuring run: "Found: {} · a {:.0f} Hz screen, aiming at {:.0f} ms a frame", then each
// measured preset's time, then " (by the frames)" unless the aim was a fixed one.
std::string detect_summary(const MeasureResult& result);

// One frame of the screen (see the file comment). `size` is the viewport in interface units.
void settings_screen(SettingsScreen& screen, tree::UiTree& tree, const UiInput& input, std::array<float, 2> size,
                     ov_platform::input::InputDevice device, const SettingsView& view, SettingsChanges& changes,
                     SettingsNav& nav);

}  // namespace ov_app::ui::screens::settings
