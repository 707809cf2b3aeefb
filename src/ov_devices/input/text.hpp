// This file defines the edited text field: `TextEdit` (the text, the caret and selection, the character
// limit), `TextInput` (the field's state inside the input record: editing flag, clipboard handle, duplicate
// guard, modifier keys) and `TextView` (what the interface draws each frame). Keys, input-method events and
// clipboard answers come in here; nothing else edits the field.
//
// Positions are byte offsets into UTF-8 text and always sit on character boundaries; limits count
// characters (Unicode scalar values). Word movement knows two classes only, Unicode white space and the rest.
#pragma once

#include "ov_devices/clipboard.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct SDL_Window;

namespace ov_platform::input::text {

// A field's rectangle in logical pixels: x, y, width, height.
using Area = std::array<float, 4>;

// Where a text arrived from, for the duplicate guard.
enum class TextSource : std::uint8_t { Key = 0, Ime = 1 };

// The modifier keys as the window last reported them.
struct Modifiers {
  bool shift = false;
  bool control = false;
  bool alt = false;
  bool super = false;
};

// The text of a field with its caret and selection.
struct TextEdit {
  std::string text;         // the committed text
  std::string composition;  // the input method's preedit text; empty when none
  std::size_t cursor = 0;   // active end of the selection, where the caret is drawn
  std::size_t anchor = 0;   // other end; equal to cursor when nothing is selected
  std::size_t max_chars = 0;  // greatest number of characters in text; 0 for no limit
  bool changed = false;     // text or composition changed since the last frame step

  // Replaces the selection by `inserted` without its control characters, cut to the room the limit leaves.
  void insert(std::string_view inserted);
  // Removes [start, end) when start < end and puts the caret at start.
  void delete_range(std::size_t start, std::size_t end);
  // The character or word boundary before / after `pos` (see the file comment for words).
  std::size_t prev_boundary(std::size_t pos, bool word) const;
  std::size_t next_boundary(std::size_t pos, bool word) const;

  std::size_t selection_start() const { return std::min(cursor, anchor); }
  std::size_t selection_end() const { return std::max(cursor, anchor); }
};

// What the interface draws while a field is edited. Kept in the frame snapshot from frame to frame, so that
// its text buffer is reused.
struct TextView {
  std::optional<std::pair<std::size_t, std::size_t>> composition;  // byte range of the composition in text
  std::string text;         // the field's text with the composition in place of the selection
  std::size_t cursor = 0;   // caret in text
  std::size_t anchor = 0;   // other end of the selection in text
  bool masked = false;      // the field hides its text
  bool changed = false;     // text or composition changed since the previous view
};

// The field being edited, with everything the keyboard, the input method and the clipboard do to it.
class TextInput {
 public:
  // A field on `window` (borrowed for the life of the input record; null for none: the input-method calls
  // then do nothing) whose clipboard is `clip`.
  explicit TextInput(SDL_Window* window = nullptr, clipboard::Clipboard clip = clipboard::Clipboard());

  // Starts editing a field holding `text`, at most `max_chars` characters (0: no limit).
  void begin(std::string_view text, std::size_t max_chars, Area area, bool masked);
  // Stops editing; the text stays until the next begin.
  void end();
  // Places caret and anchor, each limited to the text and moved back to a character boundary.
  void select(std::size_t cursor, std::size_t anchor);
  // The field moved or changed size.
  void set_area(Area area);
  void set_modifiers(Modifiers modifiers) { modifiers_ = modifiers; }
  // A key press while editing: `key` is the key code (keys.hpp), `key_char` the first character of the key's
  // meaning on the current layout, `key_text` the text the press produces.
  void on_key(std::uint8_t key, std::optional<char32_t> key_char, std::optional<std::string_view> key_text);
  // The input method's events.
  void set_composition(std::string_view text);
  void commit(std::string_view text);
  void ime_disabled();
  // Text the window layer reports as typed or committed (SDL has one event for both): dropped under the
  // modifiers that make a key a shortcut, else committed.
  void typed(std::string_view text);
  // Refreshes `view` while editing (taking at most one pasted text first); false, with the view's text
  // released, while not editing.
  bool frame_view(TextView& view);

  bool active() const { return active_; }
  const TextEdit& edit() const { return edit_; }
  const Modifiers& modifiers() const { return modifiers_; }

 private:
  bool accept(TextSource source, std::string_view text);
  void copy(bool cut);
  void paste();
  void forget_last_text() { last_text_.reset(); }

  SDL_Window* window_;
  clipboard::Clipboard clip_;
  TextEdit edit_;
  std::optional<std::pair<TextSource, std::string>> last_text_;  // the duplicate guard
  Modifiers modifiers_;
  bool active_ = false;
  bool masked_ = false;
};


// The text input bridge. Once a frame, for each interface tree (the menus' and the in-game one), the window
// handler turns what the interface asked for during the frame (`TextInputRequest`: a field is edited, an edit
// starts, a selection, where the caret is) into calls on the edited field with `sync_text_input`. The
// interface only writes requests; only `sync_text_input` reads and clears them.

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
void sync_text_input(TextInputRequest& request, TextInput& field);

}  // namespace ov_platform::input::text
