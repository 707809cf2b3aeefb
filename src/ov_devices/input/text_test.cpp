/*
 * Drives one `TextInput` through its public calls and compares the text, caret and anchor it
 * leaves, or the view it draws, with worked byte offsets. The fixture joins the field to a fake
 * clipboard and gives it no window, so the input-method calls do nothing. Clipboard work needs an
 * explicit step: a key press asks for a copy or paste, `serve` runs the worker, and a following
 * frame takes the pasted text. Table-driven tests call `begin` again for each row where an earlier
 * row's text or caret would disturb the next.
 */
#include "ov_devices/input/text.hpp"

#include "ov_devices/input/keys.hpp"
#include "ov_devices/testing/fake_clipboard.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ov_platform::input::text {
namespace {

using keys::Key;
// The field has no window to receive this area, so no expectation depends on its numbers.
constexpr Area kArea{10, 20, 200, 24};

// Designated initialisers must follow declaration order, so rows write shift before control, then
// alt, then super.
struct Mods {
  bool shift = false, control = false, alt = false, super = false;
};

class TextFieldTest : public ::testing::Test {
 protected:
  TextFieldTest() : field_(nullptr, fake_.handle()) {}

  void begin(std::string_view text, std::size_t max_chars = 0, bool masked = false) {
    field_.begin(text, max_chars, kArea, masked);
  }
  // Replaces all four modifiers on each press, so a Control held for one key does not leak into
  // the next. With `ch` and `text` left out, the key produces no text, as an arrow does.
  void press(Key key, Mods m = {}, std::optional<char32_t> ch = std::nullopt,
             std::optional<std::string_view> text = std::nullopt) {
    field_.set_modifiers(Modifiers{m.shift, m.control, m.alt, m.super});
    field_.on_key(keys::code(key), ch, text);
  }
  // A key that types its own letter, as a US layout does.
  void type(char letter, Mods m = {}) {
    const std::string text(1, letter);
    // Setting bit 0x20 lowers an ASCII letter: 'C' (0x43) becomes 'c' (0x63), 2 past 'a', so the
    // key is KeyA + 2, while the character and text keep the capital. This works for ASCII letters
    // only and relies on consecutive letter key codes.
    const char lower = static_cast<char>(letter | 0x20);
    press(static_cast<Key>(keys::code(Key::KeyA) + (lower - 'a')), m, static_cast<char32_t>(letter), text);
  }
  // Runs the worker and then the frame step, as a later frame does.
  TextView frame() {
    // Serving comes first so that an answer is waiting when `frame_view` looks for one; it takes
    // at most one per call.
    fake_.serve();
    TextView view;
    field_.frame_view(view);
    return view;
  }
  const TextEdit& edit() const { return field_.edit(); }

  // Must stay above `field_`: members are built in declaration order, and `field_` is constructed
  // from `fake_.handle()`.
  testing::FakeClipboard fake_;
  TextInput field_;
};

TEST_F(TextFieldTest, BeginCutsTheTextAtTheLimitAndPutsTheCaretAtTheEnd) {
  // Needs a name because the table holds views into it; a temporary would leave them dangling.
  const std::string forty(40, 'x');
  const struct {
    std::string_view text;
    std::size_t max_chars;
    std::string_view kept;
  } cases[] = {
      {forty, 32, std::string_view(forty).substr(0, 32)},
      {forty, 0, forty},
      {"h\xC3\xA9llo", 2, "h\xC3\xA9"},  // the limit counts characters, not bytes
  };
  for (const auto& c : cases) {
    begin(c.text, c.max_chars);
    EXPECT_EQ(edit().text, c.kept);
    EXPECT_EQ(edit().cursor, c.kept.size());
    EXPECT_EQ(edit().anchor, c.kept.size());
  }
}

// In "hello world  " the words start at 0 and 6 and the text ends at 13. A word move left skips
// white space, then the word (13 to 11 to 6); a move right skips the rest of the word, then the
// white space (8 to 11 to 13).
TEST_F(TextFieldTest, WordMovesAndDeletes) {
  const struct {
    const char* name;
    std::size_t cursor;
    Key key;
    Mods mods;
    std::string_view text_after;
    std::size_t cursor_after;
  } cases[] = {
      {"ctrl+backspace from the end", 13, Key::Backspace, {.control = true}, "hello ", 6},
      {"ctrl+left from the end", 13, Key::ArrowLeft, {.control = true}, "hello world  ", 6},
      {"ctrl+right inside the first word", 2, Key::ArrowRight, {.control = true}, "hello world  ", 6},
      {"ctrl+right inside the second word", 8, Key::ArrowRight, {.control = true}, "hello world  ", 13},
      {"ctrl+delete at a word start", 6, Key::Delete, {.control = true}, "hello ", 6},
      {"backspace", 5, Key::Backspace, {}, "hell world  ", 4},
      {"delete", 0, Key::Delete, {}, "ello world  ", 0},
      {"left at the start", 0, Key::ArrowLeft, {}, "hello world  ", 0},
      {"right at the end", 13, Key::ArrowRight, {}, "hello world  ", 13},
  };
  for (const auto& c : cases) {
    begin("hello world  ");
    field_.select(c.cursor, c.cursor);
    press(c.key, c.mods);
    EXPECT_EQ(edit().text, c.text_after) << c.name;
    EXPECT_EQ(edit().cursor, c.cursor_after) << c.name;
    EXPECT_EQ(edit().anchor, c.cursor_after) << c.name;
  }
}

TEST_F(TextFieldTest, MovesWithASelection) {
  const struct {
    const char* name;
    Key key;
    Mods mods;
    std::size_t cursor, anchor;
  } cases[] = {
      {"left collapses to the start", Key::ArrowLeft, {}, 6, 6},
      {"ctrl+left jumps from the caret", Key::ArrowLeft, {.control = true}, 6, 6},
      {"right collapses to the end", Key::ArrowRight, {}, 11, 11},
      {"shift+left extends from the caret", Key::ArrowLeft, {.shift = true}, 10, 6},
      {"shift+home selects to the start", Key::Home, {.shift = true}, 0, 6},
      {"home clears the selection", Key::Home, {}, 0, 0},
      {"shift+end keeps the anchor", Key::End, {.shift = true}, 13, 6},
  };
  for (const auto& c : cases) {
    begin("hello world  ");
    field_.select(11, 6);  // "world" selected, caret at its end
    press(c.key, c.mods);
    EXPECT_EQ(edit().cursor, c.cursor) << c.name;
    EXPECT_EQ(edit().anchor, c.anchor) << c.name;
  }
}

// With the caret at 11, a word jump and a plain collapse both land on 6. Starting at 6 tells them
// apart: the jump reaches 0.
TEST_F(TextFieldTest, CtrlLeftFromTheCaretAtTheSelectionStartGoesToThePreviousWord) {
  begin("hello world  ");
  field_.select(6, 11);
  press(Key::ArrowLeft, {.control = true});
  EXPECT_EQ(edit().cursor, 0u);
  EXPECT_EQ(edit().anchor, 0u);
}

TEST_F(TextFieldTest, MovingNeverMarksTheFieldChangedAndTheFrameClearsIt) {
  begin("abc");
  press(Key::ArrowLeft);
  press(Key::Home, {.shift = true});
  EXPECT_FALSE(edit().changed);
  type('x');
  // Read before `frame()`, which hands the flag to the view and clears it in the field.
  EXPECT_TRUE(edit().changed);
  EXPECT_TRUE(frame().changed);
  EXPECT_FALSE(edit().changed);
  EXPECT_FALSE(frame().changed);
}

TEST_F(TextFieldTest, TypingRespectsTheLimitAndReplacesSelections) {
  begin("abcd", 4);
  type('x');
  EXPECT_EQ(edit().text, "abcd");
  EXPECT_FALSE(edit().changed);

  // Replacing "bc" leaves two characters, so the limit of 4 has room for "xy"; the caret ends at 1
  // + 2 = 3.
  field_.select(1, 3);  // "bc"
  press(Key::KeyX, {}, U'x', "xyz");
  EXPECT_EQ(edit().text, "axyd");  // two of three fit
  EXPECT_EQ(edit().cursor, 3u);

  begin("abcd", 4);
  // Had the selection been removed before the control characters were filtered out, the text would
  // become "acd".
  field_.select(1, 2);
  press(Key::Digit1, {}, U'\x01', "\x01\x02");  // only control characters: nothing, selection stays
  EXPECT_EQ(edit().text, "abcd");
  EXPECT_EQ(edit().anchor, 2u);
}

TEST_F(TextFieldTest, SelectClampsToTheTextAndCharacterBoundaries) {
  // The literal is split because 'b' is a hex digit and would otherwise be read as part of the
  // \xAC escape.
  begin("a\xE2\x82\xAC" "b");  // a, euro sign (3 bytes), b
  // Byte 2 lies inside the euro sign (bytes 1 to 3) and moves back to 1; 100 is cut to the length,
  // 5.
  field_.select(2, 100);
  EXPECT_EQ(edit().cursor, 1u);
  EXPECT_EQ(edit().anchor, 5u);
}

TEST_F(TextFieldTest, ModifierRulesForTypedText) {
  const struct {
    const char* name;
    Mods mods;
    bool inserted;
  } cases[] = {
      {"plain", {}, true},
      {"shift", {.shift = true}, true},
      {"altgr is control and alt", {.control = true, .alt = true}, true},
      {"control alone is a shortcut", {.control = true}, false},
      {"super", {.super = true}, false},
      {"super with altgr", {.control = true, .alt = true, .super = true}, false},
  };
  for (const auto& c : cases) {
    begin("");
    // The character and the text differ on purpose: what goes in is the text the press produces,
    // '@', not 'q'.
    press(Key::KeyQ, c.mods, U'q', "@");
    EXPECT_EQ(edit().text, c.inserted ? "@" : "") << c.name;
  }
}

TEST_F(TextFieldTest, TheSameTextFromAKeyAndThenTheInputMethodIsInsertedOnce) {
  begin("");
  type('a');
  field_.commit("a");
  EXPECT_EQ(edit().text, "a");
  // The dropped commit must not be remembered as input-method text, or this press would look like
  // its duplicate and be lost. Repeats from one source are real input and are kept.
  type('a');
  type('a');
  EXPECT_EQ(edit().text, "aaa");
  field_.commit("b");
  field_.commit("b");
  EXPECT_EQ(edit().text, "aaabb");
}

TEST_F(TextFieldTest, CompositionShowsInPlaceOfTheSelectionUntilCommitted) {
  begin("hello world");
  // The selection starts at 6 and the kana takes 3 bytes, so the composition spans 6 to 9 with the
  // caret after it.
  field_.select(6, 11);
  field_.set_composition("\xE3\x81\x8B");  // a 3-byte kana
  const TextView view = frame();
  EXPECT_EQ(view.text, "hello \xE3\x81\x8B");
  ASSERT_TRUE(view.composition.has_value());
  EXPECT_EQ(*view.composition, std::make_pair(std::size_t{6}, std::size_t{9}));
  EXPECT_EQ(view.cursor, 9u);
  EXPECT_EQ(view.anchor, 9u);
  EXPECT_TRUE(view.changed);

  field_.commit("\xE3\x81\x8B");
  const TextView after = frame();
  EXPECT_EQ(after.text, "hello \xE3\x81\x8B");
  EXPECT_FALSE(after.composition.has_value());
  EXPECT_EQ(edit().text, "hello \xE3\x81\x8B");
}

TEST_F(TextFieldTest, CopyCutAndPaste) {
  begin("hello world");
  field_.select(0, 5);
  type('C', {.shift = true, .control = true});  // Shift does not change the shortcut
  field_.select(6, 11);
  type('x', {.control = true});
  fake_.serve();
  EXPECT_EQ(fake_.set_texts(), (std::vector<std::string>{"hello", "world"}));
  EXPECT_EQ(edit().text, "hello ");
  EXPECT_EQ(fake_.starts(), 1);  // the worker started once and was reused

  // The tab arrives as a space and the line break is dropped, so "hello " gains "a b".
  fake_.offer("a\tb\r\n");
  type('v', {.control = true});
  EXPECT_EQ(frame().text, "hello a b");
  fake_.offer("\r\n");
  press(Key::Insert, {.shift = true});
  EXPECT_EQ(frame().text, "hello a b");
  EXPECT_FALSE(edit().changed);
}

TEST_F(TextFieldTest, InsertPastesOnlyWithShift) {
  begin("");
  for (Mods m : {Mods{}, Mods{.control = true}}) {
    // Text is on offer so that an unwanted paste would show up as "x".
    fake_.offer("x");
    press(Key::Insert, m);
    EXPECT_EQ(frame().text, "") << m.control;
  }
}

TEST_F(TextFieldTest, CopyRefusesEmptySelectionsAndMaskedFields) {
  begin("secret", 0, /*masked=*/true);
  // The whole text is selected, so only the masking can be the reason for the refusal.
  field_.select(0, 6);
  type('c', {.control = true});
  type('x', {.control = true});
  // `begin` leaves caret and anchor together at the end, so this half tests an empty selection.
  begin("plain");
  type('c', {.control = true});
  type('x', {.control = true});
  fake_.serve();
  EXPECT_TRUE(fake_.set_texts().empty());
  EXPECT_EQ(edit().text, "plain");
}

TEST_F(TextFieldTest, TwoPastesArriveInTwoFramesAndAStaleOneIsDroppedByBegin) {
  begin("");
  fake_.offer("a");
  fake_.offer("b");
  type('v', {.control = true});
  type('v', {.control = true});
  // Both pastes were requested before this frame, yet each frame takes one, so "b" waits for the
  // next.
  EXPECT_EQ(frame().text, "a");
  EXPECT_EQ(frame().text, "ab");

  fake_.offer("late");
  type('v', {.control = true});
  field_.end();
  // The answer arrives after editing ended. If `begin` did not discard it, the last frame would
  // show "newlate".
  fake_.serve();
  TextView view;
  EXPECT_FALSE(field_.frame_view(view));
  begin("new");
  EXPECT_EQ(frame().text, "new");
}

// The deletion does not depend on the clipboard accepting the text.
TEST(TextField, CutStillDeletesWhenTheClipboardCannotStart) {
  TextInput field(nullptr, testing::FakeClipboard::refusing_handle());
  field.begin("abc", 0, kArea, false);
  field.select(0, 3);
  field.set_modifiers({.control = true});
  field.on_key(keys::code(Key::KeyX), U'x', "x");
  EXPECT_EQ(field.edit().text, "");
}

}  // namespace
}  // namespace ov_platform::input::text
