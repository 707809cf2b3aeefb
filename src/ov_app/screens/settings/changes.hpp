// This file defines how the settings screen turns a frame's events into `SettingsChanges`: each row's control
// changes a working copy of the view's values, the two-press reset of a tab restores that tab's defaults
// first, and only what then differs from the view is written. `match_preset` snaps a knob record that lies on
// a preset's column to that preset's exact values.
#pragma once

#include "ov_app/screens/settings/state.hpp"
#include "ov_app/screens/settings/view.hpp"
#include "ov_app/ui/tree.hpp"

#include <span>

namespace ov_app::ui::screens::settings {

// The record snapped to the first of Low, Medium, High and Ultra whose fractional knobs all lie less than
// 0.001 from it and whose whole-number knobs and far-shadow switch are equal; else unchanged.
quality::QualityKnobs match_preset(const quality::QualityKnobs& knobs);

// Reads `events` by the keys of `screen` (its row keys and reset key, for its current tab) against `view`
// and writes the differences into `out`. True when the Input tab's reset ran.
bool apply_changes(const SettingsView& view, const SettingsScreen& screen, std::span<const tree::UiEvent> events,
                   SettingsChanges& out);

}  // namespace ov_app::ui::screens::settings
