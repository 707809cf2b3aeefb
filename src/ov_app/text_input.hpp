// This file defines the text input bridge: once a frame, for each interface tree (the menus' and the
// in-game one), the window handler turns what the interface asked for during the frame (`TextInputRequest`:
// a field is edited, an edit starts, a selection, where the caret is) into calls on the platform's edited
// field (`ov_platform::input::text::TextInput`) and the window's input-method settings, with
// `sync_text_input`. The interface writes requests; only this file reads and clears them. The bridge sits in
// the application rather than beside the field in ov_platform: the requests are the interface's records,
// and the platform layer knows nothing of the interface.
#pragma once

#include "ov_platform/input/text.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ov_app::text_input {

using ov_platform::input::text::Area;  // x, y, width, height in window pixels

// An edit the interface starts.
struct TextStart {
  std::string text;             // the field's initial text
  std::uint64_t max_chars = 0;  // the most characters the field holds; 0 for no limit
  Area caret_area{};            // where the input method places its candidate window
  std::uint8_t option = 0;      // handed to the field: not 0 hides the text (a password field)
};

// One interface tree's wishes for the text input, written during the frame.
struct TextInputRequest {
  bool editing = false;      // set by the interface in every frame in which a text field has the focus
  bool edit_marker = false;  // set while an edit is going on
  bool stop = false;         // ends the edit
  bool edit_flag = false;    // the interface's own flag for the current edit; cleared here when an edit ends
  std::optional<TextStart> start;
  std::optional<std::pair<std::size_t, std::size_t>> selection;  // start and end byte offsets into the text
  std::uint32_t caret_update = 0;  // bit 0: `caret_area` is new this frame
  Area caret_area{};
  // The caret area last handed to the window: the update word it came with (0 for none yet) and the area.
  std::uint32_t handed_over = 0;
  Area handed_area{};
  // This frame's rectangles and the previous frame's copy, kept for the interface.
  std::vector<Area> rects;
  std::vector<Area> previous_rects;
};

// Applies and clears one tree's requests, in this order: an edit that lost its field ends (the editing flag
// was not set this frame); a stop request ends the edit and forbids the input method; a start request begins
// the edit (the text cut to the limit, the caret at its end, the input method allowed at the caret area); a
// selection is clamped to the text and moved back to character boundaries; a new caret area is handed to the
// window only when it differs from the last one handed over (as floats: a NaN always differs); the previous
// frame's rectangles are replaced when this frame's differ.
void sync_text_input(TextInputRequest& request, ov_platform::input::text::TextInput& field);

}  // namespace ov_app::text_input
