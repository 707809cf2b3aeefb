// This file defines the toolkit's input step, `handle_input`: once a frame, after a screen built its tree, it
// lays the tree out, applies pointer, touch, keyboard and pad input, keeps focus, hover, press, slider drag,
// the armed two-press button, the touch gesture and the edited text field alive by node key, raises the
// frame's `UiEvent`s and lays the tree out again. The operations it is made of (`activate`, `set_slider`,
// `focus_node`, `caret_at`) are public for screens that drive a tree themselves.
//
// Text editing itself is the devices' (ov_devices/input/text.hpp): the tree asks for an edit to start or
// stop, for a selection and a caret area, and mirrors the platform's view back each frame. `hand_text_input`
// turns the tree's wishes into the platform bridge's `TextInputRequest` (docs/ui.md maps the names).
//
// Reading of the platform's state: the edit mirror's `mode` is 2 without a text view, 1 while composing,
// else 0; `submitted` is "the committed text changed this frame"; text input counts as lost when the tree
// edits a field whose start was handed over and the platform shows no text view.
#pragma once

#include "ov_app/ui/tree.hpp"
#include "ov_devices/input.hpp"

#include <cstdint>
#include <string_view>

namespace ov_app::ui {

// What a screen passes beside its tree.
struct UiInput {
  const ov_platform::input::InputFrame& state;
  float pixel_scale = 1.0f;  // window pixels per interface pixel
  float dt = 0.0f;           // seconds; negative counts as 0
};

// The frame's input step (see the file comment).
void handle_input(tree::UiTree& tree, const UiInput& input);

// Activates node `index` as a click, tap or the keyboard does: focus, then by kind a button fires (or arms),
// a toggle flips, a choice moves; raises the events and counts the activation.
void activate(tree::UiTree& tree, std::uint32_t index);
// Sets slider `index` to `value`: clamped, snapped to its step (in f64), an event when it changed.
void set_slider(tree::UiTree& tree, std::uint32_t index, float value);
// Focuses node `index`, scrolling every enclosing `Scroll` so the node is in view with 8 pixels to spare.
void focus_node(tree::UiTree& tree, std::uint32_t index);
// Puts the caret of text field `index` at the character boundary nearest pointer x (interface pixels).
void caret_at(tree::UiTree& tree, std::uint32_t index, float x);

// The text field `key` holds in this frame's tree ("" for none, or a node of another kind). A screen reads a
// field's `TextSubmitted` text here, not from `edit`: when the letters and a Tab (or a click) on another
// field reach one frame together, the edit has moved on to that field by the time the screen reads its events.
std::string_view field_text(const tree::UiTree& tree, std::uint64_t key);

// Clears the interaction state, as a screen does when it opens or is reset: no press, drag, armed button,
// touch gesture, held direction or focus; an edited field stops editing.
void reset_interaction(tree::UiTree& tree);

// Takes and resets this thread's count of control activations (the interface sound's trigger). Names: the
// sound files step's `ui_activations` is this count.
std::uint32_t take_activations();

// Hands the tree's text-input wishes to the platform bridge and clears them on the tree side: `handled`
// becomes the editing flag, `edit_ended` the stop, `edit_request` the start, `selection_request` the
// selection, `ime_area` the caret area, `field_rects` the rectangles; `edit_started` is cleared.
void hand_text_input(tree::UiTree& tree, ov_platform::input::text::TextInputRequest& request);

}  // namespace ov_app::ui
