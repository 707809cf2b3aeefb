/*
 * Edits one text field and connects it to the keyboard, the input method and the clipboard.
 * `TextEdit` changes the text by byte position; `TextInput` turns keys, typed text and pastes into
 * such edits, and `frame_view` gives out the result. `sync_text_input` applies the pending start,
 * stop, selection and caret area of a request to the field. Positions must lie on UTF-8 character
 * boundaries, so outside text is decoded lossily before it is stored. The same character can
 * arrive as a key and from the input method, and `accept` drops the second copy.
 */
#include "ov_devices/input/text.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/utf8.hpp"
#include "ov_devices/input/ime.hpp"
#include "ov_devices/input/keys.hpp"

#include <algorithm>

namespace ov_platform::input::text {
namespace {

using keys::Key;

// Tabs and line breaks are in this range, so `insert` drops them unless the caller has replaced
// them first.
bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// A byte of the form 10xxxxxx continues a character. In "é", two bytes long, positions 0 and 2 are
// boundaries and 1 is not.
bool is_boundary(std::string_view text, std::size_t pos) {
  return pos == 0 || pos >= text.size() || (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80;
}

// The character starting at `pos` and its length; texts here are always valid UTF-8.
ov_base::DecodedChar char_at(std::string_view text, std::size_t pos) {
  const auto decoded = ov_base::decode_utf8_char(text.substr(pos));
  if (!decoded) ov_base::fatal("text field holds invalid UTF-8 at byte {}", pos);
  return *decoded;
}

// Needs `pos` above 0: the first step down happens before the test and would wrap around from 0.
std::size_t char_start_before(std::string_view text, std::size_t pos) {
  do {
    --pos;
  } while (pos > 0 && !is_boundary(text, pos));
  return pos;
}

// Counts the bytes that start a character, so "aé" with its three bytes gives 2.
std::size_t count_chars(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The byte length of the first `chars` characters of `text`.
std::size_t prefix_of_chars(std::string_view text, std::size_t chars) {
  std::size_t pos = 0;
  for (; pos < text.size() && chars > 0; --chars) pos += char_at(text, pos).length;
  return pos;
}

bool key_is(std::uint8_t key, Key named) { return key == keys::code(named); }

// Control with Alt is how the system reports AltGr, which types characters; other Control chords are
// shortcuts the field does not know.
bool types_text(const Modifiers& m) { return !m.super && (!m.control || m.alt); }

// Lets the Control shortcuts match with Shift or Caps Lock on; characters outside A to Z pass
// unchanged.
char32_t fold_ascii(char32_t c) { return c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c; }

}  // namespace

// Replaces the selection, or inserts at the caret when there is none, and leaves the caret after
// the new text. Control characters are removed before the length limit is applied, so they use up
// no room.
void TextEdit::insert(std::string_view inserted) {
  // Outside text may be broken UTF-8 (a paste from another program); it is decoded lossily first so the
  // field stays valid.
  const std::string valid = ov_base::from_utf8_lossy(inserted);
  std::string clean;
  std::size_t clean_chars = 0;
  for (std::size_t pos = 0; pos < valid.size();) {
    const auto c = char_at(valid, pos);
    if (!is_control(c.code_point)) {
      clean.append(valid, pos, c.length);
      ++clean_chars;
    }
    pos += c.length;
  }
  // Text made of nothing but control characters leaves even the selection as it was.
  if (clean.empty()) return;
  if (max_chars != 0) {
    const std::size_t start = selection_start();
    const std::size_t end = selection_end();
    const std::size_t kept = count_chars(text) - count_chars(std::string_view(text).substr(start, end - start));
    // The test comes before the subtraction because unsigned numbers would wrap. With a limit of
    // 10, 8 characters in the field and 3 of them selected, 5 are kept and 5 may come in.
    const std::size_t room = kept >= max_chars ? 0 : max_chars - kept;
    if (clean_chars > room) clean.resize(prefix_of_chars(clean, room));
  }
  // In a full field without a selection nothing happens, and `changed` is not raised.
  if (clean.empty() && cursor == anchor) return;
  const std::size_t start = selection_start();
  text.replace(start, selection_end() - start, clean);
  cursor = anchor = start + clean.size();
  changed = true;
}

void TextEdit::delete_range(std::size_t start, std::size_t end) {
  // Covers Backspace at the start and Delete at the end of the text, where both boundaries
  // coincide.
  if (start >= end) return;
  text.erase(start, end - start);
  cursor = anchor = start;
  changed = true;
}

// By word, it skips whitespace first and then the word before it: in "one two " it goes from 8 to
// 7 and on to 4, the start of "two".
std::size_t TextEdit::prev_boundary(std::size_t pos, bool word) const {
  if (pos == 0) return 0;
  if (!word) return char_start_before(text, pos);
  const auto space_before = [&](std::size_t p) {
    return ov_base::is_unicode_whitespace(char_at(text, char_start_before(text, p)).code_point);
  };
  while (pos > 0 && space_before(pos)) pos = char_start_before(text, pos);
  while (pos > 0 && !space_before(pos)) pos = char_start_before(text, pos);
  return pos;
}

// By word, it skips the rest of the word and then the whitespace, so it lands on the start of the
// next word: in "one two" from 0 to 3 and on to 4.
std::size_t TextEdit::next_boundary(std::size_t pos, bool word) const {
  if (pos >= text.size()) return pos;
  if (!word) return pos + char_at(text, pos).length;
  const auto space_at = [&](std::size_t p) { return ov_base::is_unicode_whitespace(char_at(text, p).code_point); };
  while (pos < text.size() && !space_at(pos)) pos += char_at(text, pos).length;
  while (pos < text.size() && space_at(pos)) pos += char_at(text, pos).length;
  return pos;
}

TextInput::TextInput(SDL_Window* window, clipboard::Clipboard clip) : window_(window), clip_(std::move(clip)) {}

// Replaces whatever the field held before. A `max_chars` of 0 means no limit, and `masked` also
// blocks copying.
void TextInput::begin(std::string_view text, std::size_t max_chars, Area area, bool masked) {
  active_ = true;
  // Decoding comes before the cut, because `prefix_of_chars` stops the program on broken UTF-8.
  const std::string valid = ov_base::from_utf8_lossy(text);
  edit_.text.assign(valid, 0, max_chars == 0 ? valid.size() : prefix_of_chars(valid, max_chars));
  edit_.composition.clear();
  edit_.cursor = edit_.anchor = edit_.text.size();
  edit_.max_chars = max_chars;
  edit_.changed = false;
  masked_ = masked;
  forget_last_text();
  // A paste asked for before this field was focused never lands in it.
  while (clip_.poll_paste()) {
  }
  ime::allow_ime(window_, true);
  ime::set_ime_area(window_, true, area);
}

void TextInput::end() {
  // The SDL switch is shared by the whole program, so ending a field that is not active must not
  // turn it off.
  if (!active_) return;
  // With text input switched off the input method drops its composition, and SDL says nothing of it.
  ime::allow_ime(window_, false);
  ime_disabled();
  active_ = false;
}

// Takes positions from outside, so both are clamped to the text and moved back to a boundary; in
// "é", 1 becomes 0. Position 0 is a boundary, which ends the loop.
void TextInput::select(std::size_t cursor, std::size_t anchor) {
  if (!active_) return;
  const auto limit = [&](std::size_t pos) {
    pos = std::min(pos, edit_.text.size());
    while (!is_boundary(edit_.text, pos)) --pos;
    return pos;
  };
  edit_.cursor = limit(cursor);
  edit_.anchor = limit(anchor);
}

void TextInput::set_area(Area area) {
  if (active_) ime::set_ime_area(window_, true, area);
}

// Drops text equal to the last accepted text when it comes from the other source. Typing "aa" may
// arrive as key a, input method a, key a, input method a: the second and fourth are dropped. Equal
// text from the same source is accepted again, as with key repeat.
bool TextInput::accept(TextSource source, std::string_view text) {
  if (last_text_ && last_text_->first != source && last_text_->second == text) {
    // Forgetting the pair here lets the next press of the same key through.
    last_text_.reset();
    return false;
  }
  if (!last_text_) last_text_.emplace();
  last_text_->first = source;
  last_text_->second.assign(text);
  return true;
}

// The order of the tests sets the priority: copy, cut and paste, then the editing keys, then plain
// text. Branches that delete or move the caret call `forget_last_text`; copying and asking for a
// paste do not.
void TextInput::on_key(std::uint8_t key, std::optional<char32_t> key_char, std::optional<std::string_view> key_text) {
  // Without a character this is 0, which matches no shortcut letter.
  const char32_t c = key_char ? fold_ascii(*key_char) : 0;
  const Modifiers m = modifiers_;
  const bool word = m.control;
  TextEdit& e = edit_;
  if (m.control && (c == U'c' || c == U'x')) return copy(c == U'x');
  if (m.control && c == U'v') return paste();
  if (key_is(key, Key::Backspace)) {
    forget_last_text();
    if (e.cursor != e.anchor) return e.delete_range(e.selection_start(), e.selection_end());
    // At position 0 the previous boundary is 0 too, so the range is empty and nothing is deleted.
    return e.delete_range(e.prev_boundary(e.cursor, word), e.cursor);
  }
  if (key_is(key, Key::Delete)) {
    forget_last_text();
    if (e.cursor != e.anchor) return e.delete_range(e.selection_start(), e.selection_end());
    return e.delete_range(e.cursor, e.next_boundary(e.cursor, word));
  }
  if (key_is(key, Key::ArrowLeft)) {
    forget_last_text();
    if (m.shift) {
      // Shift moves the cursor and leaves the anchor, which grows or shrinks the selection.
      e.cursor = e.prev_boundary(e.cursor, word);
    } else if (e.cursor != e.anchor && !word) {
      // A plain arrow first collapses the selection to its edge without a further step: with bytes
      // 2 to 4 selected, Left goes to 2 and Right to 4.
      e.cursor = e.anchor = e.selection_start();
    } else {
      e.cursor = e.anchor = e.prev_boundary(e.cursor, word);
    }
    return;
  }
  if (key_is(key, Key::ArrowRight)) {
    forget_last_text();
    if (m.shift) {
      e.cursor = e.next_boundary(e.cursor, word);
    } else if (e.cursor != e.anchor && !word) {
      e.cursor = e.anchor = e.selection_end();
    } else {
      e.cursor = e.anchor = e.next_boundary(e.cursor, word);
    }
    return;
  }
  if (key_is(key, Key::Home) || key_is(key, Key::End)) {
    forget_last_text();
    e.cursor = key_is(key, Key::Home) ? 0 : e.text.size();
    if (!m.shift) e.anchor = e.cursor;
    return;
  }
  if (key_is(key, Key::Insert) && m.shift) return paste();
  if (m.control && c == U'a') {
    forget_last_text();
    e.anchor = 0;
    e.cursor = e.text.size();
    return;
  }
  // Tested last, so the text that comes with a key handled above is not inserted.
  if (key_text && types_text(m)) {
    if (accept(TextSource::Key, *key_text)) e.insert(*key_text);
  }
}

// A masked field gives out nothing, and cutting from it deletes nothing either.
void TextInput::copy(bool cut) {
  if (edit_.cursor == edit_.anchor || masked_) return;
  const std::size_t start = edit_.selection_start();
  const std::size_t end = edit_.selection_end();
  // The selected bytes are copied out before the deletion below removes them.
  clip_.set(edit_.text.substr(start, end - start));
  if (cut) edit_.delete_range(start, end);
}

// This just asks for the text; `frame_view` picks it up once it has arrived and inserts it at the
// caret or selection of that moment.
void TextInput::paste() { clip_.request_paste(); }

// The composition is kept apart from the text, so dropping it needs no undo. An unchanged
// composition does not raise `changed`.
void TextInput::set_composition(std::string_view text) {
  // The composition is shown as it is, so it must be valid UTF-8 whatever the input method sent.
  const std::string valid = ov_base::from_utf8_lossy(text);
  if (edit_.composition == valid) return;
  edit_.composition = valid;
  edit_.changed = true;
}

void TextInput::commit(std::string_view text) {
  // The composition goes even when `accept` then refuses the text as a copy.
  if (!edit_.composition.empty()) {
    edit_.composition.clear();
    edit_.changed = true;
  }
  if (accept(TextSource::Ime, text)) edit_.insert(text);
}

// Filters by the modifiers, unlike `commit` itself, so characters that come with a Control
// shortcut are not inserted.
void TextInput::typed(std::string_view text) {
  if (types_text(modifiers_)) commit(text);
}

void TextInput::ime_disabled() {
  if (edit_.composition.empty()) return;
  edit_.composition.clear();
  edit_.changed = true;
}

// Takes in at most one waiting paste, then fills the view. Reading has an effect: it clears
// `changed`, so a second call does not report the same edit again.
bool TextInput::frame_view(TextView& view) {
  if (!active_) {
    // Apart from the text, the view keeps its former values here, so look at the return value
    // first.
    view.text = std::string();
    return false;
  }
  if (auto pasted = clip_.poll_paste()) {
    forget_last_text();
    std::string& p = *pasted;
    while (!p.empty() && (p.back() == '\r' || p.back() == '\n')) p.pop_back();
    if (!p.empty()) {
      // `insert` would drop these characters and join the words around them. "a\nb\n" loses its
      // last line break above and becomes "a b" here.
      std::replace_if(p.begin(), p.end(), [](char ch) { return ch == '\t' || ch == '\n' || ch == '\r'; }, ' ');
      edit_.insert(p);
    }
  }
  const TextEdit& e = edit_;
  if (!e.composition.empty()) {
    // The composition is shown in place of the selection, which stays in the field. With "abcdef",
    // bytes 2 to 4 selected and "xy" composed, the view reads "abxyef" with the composition at 2
    // to 4 and the caret at 4.
    const std::size_t s = e.selection_start();
    const std::size_t end = e.selection_end();
    view.text.assign(e.text, 0, s);
    view.text.append(e.composition);
    view.text.append(e.text, end);
    view.composition.emplace(s, s + e.composition.size());
    view.cursor = view.anchor = s + e.composition.size();
  } else {
    view.text.assign(e.text);
    view.composition.reset();
    view.cursor = e.cursor;
    view.anchor = e.anchor;
  }
  view.masked = masked_;
  // Taken after the paste above, so its change is reported in the same frame.
  view.changed = std::exchange(edit_.changed, false);
  return true;
}


namespace {

// Helpers of the text input bridge.

// Compared as floats, one by one: an area holding a NaN is never the same.
bool same_area(const Area& a, const Area& b) {
  return std::equal(a.begin(), a.end(), b.begin(), [](float x, float y) { return x == y; });
}

bool same_rects(const std::vector<Area>& a, const std::vector<Area>& b) {
  // The sizes are compared first because `std::equal` with one end iterator would read past a
  // shorter `b`.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same_area);
}

}  // namespace

// Pending entries are taken out with `std::exchange`, so each acts once. Stop comes before start,
// so one call can close a field and open the next, and the selection comes after start, so it
// applies to the new text.
void sync_text_input(TextInputRequest& request, TextInput& field) {
  // `editing` is cleared on each call and has to be set again before the next one; otherwise the
  // edit counts as over.
  if (!std::exchange(request.editing, false)) {
    if (std::exchange(request.edit_marker, false)) {
      request.stop = true;
      // A start still waiting is dropped too, or the field would open again right after the stop.
      request.start.reset();
    }
    request.edit_flag = false;
    request.rects.clear();
  }

  if (std::exchange(request.stop, false)) {
    field.end();  // forbids the input method when the field was active
    // Zero means no area has been handed over, so the next caret update goes through even if its
    // area equals the old one.
    request.handed_over = 0;
  }

  if (std::optional<TextStart> start = std::exchange(request.start, std::nullopt)) {
    // The field cuts the text to the limit, empties the composition, puts the caret at the end, forgets
    // typed text and pastes meant for another field, allows the input method and places its area.
    field.begin(start->text, static_cast<std::size_t>(start->max_chars), start->caret_area, start->option != 0);
    request.handed_over = 1;
    request.handed_area = start->caret_area;
    request.edit_flag = false;
  }

  // A selection is used up even when the field is not active, so it cannot reach a field opened
  // later.
  if (const auto selection = std::exchange(request.selection, std::nullopt); selection && field.active()) {
    // The field clamps both ends and moves them back to character boundaries; the caret takes the end.
    field.select(selection->second, selection->first);
  }

  // The lowest bit marks a real update; a word without it is cleared and has no other effect.
  if (const std::uint32_t word = std::exchange(request.caret_update, 0); (word & 1) != 0) {
    // Skips an area that was already handed over, so an unmoved caret causes no further calls to
    // the window.
    if (request.handed_over == 0 || !same_area(request.caret_area, request.handed_area)) {
      field.set_area(request.caret_area);  // reaches the window only while the field is edited
      request.handed_over = word;
      request.handed_area = request.caret_area;
    }
  }

  if (!same_rects(request.rects, request.previous_rects)) request.previous_rects = request.rects;
}

}  // namespace ov_platform::input::text
