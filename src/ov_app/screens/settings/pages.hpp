// This file defines the settings screen's pages: `build_page` builds the current tab's page under the
// builder's parent (Display through `graphics_page`, the Sound, Input, Accessibility and Gameplay columns of
// rows, and the Controls tables), the Controls tables themselves (`help_tables`), and the lists both the pages
// and the change step read so that a picked index maps back to what was shown (`available_upscalers`,
// `available_framegen`, `hud_size_option`, `shown_framegen`).
#pragma once

#include "ov_app/ui/kit.hpp"
#include "ov_app/screens/settings/state.hpp"
#include "ov_app/screens/settings/view.hpp"
#include "ov_app/ui/tree.hpp"
#include "ov_devices/input.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ov_app::ui::screens::settings {

// The three Controls tables, the table of `device` first.
std::vector<HelpTable> help_tables(const KeyMap& map, ov_platform::input::InputDevice device);

// Builds the page of `tab`; the Input page's binding rows write `screen.slot_keys`, the short screens' reset
// row `screen.reset_key`.
void build_page(tree::Builder& b, kit::PageContext& ctx, const SettingsView& view, std::uint8_t tab,
                SettingsScreen& screen);

// The vendors' notices that end the Display page on the desktop, one line each: shown whether or not their
// add-ons are present, since the game ships with them.
inline constexpr std::array<std::string_view, 4> kVendorCredits = {
    "DLSS, Reflex and Streamline: \xC2\xA9 NVIDIA Corporation. All rights reserved.",
    "NVIDIA, DLSS and Reflex are trademarks of NVIDIA Corporation in the U.S. and other countries.",
    "XeSS: \xC2\xA9 Intel Corporation. Intel and XeSS are trademarks of Intel Corporation or its subsidiaries.",
    "The upscaler and frame generation are ported from AMD FidelityFX, under the terms of the MIT licence.",
};

// The Display page.
void graphics_page(tree::Builder& b, kit::PageContext& ctx, const SettingsView& view,
                   std::string_view detect_message);

// A warning: an orange 14 px left-aligned label.
void warning_line(tree::Builder& b, std::string_view text);

// A short list of ids, in the order shown.
struct IdList {
  std::array<std::uint8_t, 9> ids{};
  std::size_t count = 0;
};
IdList available_upscalers(const GraphicsState& g);
IdList available_framegen(const GraphicsState& g);
// The own 3x and 4x modes as a screen of `refresh_hz` can show them; the other modes unchanged.
std::uint8_t shown_framegen(std::uint8_t framegen, std::optional<float> refresh_hz);

// The interface size option nearest `hud_scale` (the earlier on a tie), and the sizes by option.
inline constexpr std::array<double, 6> kHudSizes = {0.75, 0.9, 1.0, 1.15, 1.3, 1.5};
std::size_t hud_size_option(double hud_scale);

// The window modes the page offers: three on the desktop, windowed and full screen in a browser.
IdList window_modes(bool native);

}  // namespace ov_app::ui::screens::settings
