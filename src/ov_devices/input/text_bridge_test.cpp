#include "ov_devices/input/text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace ov_platform::input::text {
namespace {


constexpr Area kCaret{10.0f, 20.0f, 2.0f, 16.0f};

TextInputRequest starting(std::string text, std::uint64_t max_chars) {
  TextInputRequest request;
  request.editing = true;
  request.edit_marker = true;
  request.edit_flag = true;
  request.start = TextStart{std::move(text), max_chars, kCaret, 0};
  return request;
}

TEST(TextInputBridge, AStartCutsTheTextToItsLimitWithTheCaretAfterIt) {
  struct Case {
    std::string text;
    std::uint64_t max_chars;
    std::string kept;
  };
  const Case cases[] = {
      {"eleven char", 3, "ele"},
      {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 2, "\xc3\xa9\xc3\xa9"},  // é five times: 4 bytes remain
      {"no limit", 0, "no limit"},
      {"short", 10, "short"},
  };
  for (const Case& c : cases) {
    TextInput field;
    TextInputRequest request = starting(c.text, c.max_chars);
    sync_text_input(request, field);
    EXPECT_TRUE(field.active());
    EXPECT_EQ(field.edit().text, c.kept);
    EXPECT_EQ(field.edit().cursor, c.kept.size());
    EXPECT_EQ(field.edit().anchor, c.kept.size());
    EXPECT_EQ(field.edit().max_chars, c.max_chars);
    EXPECT_FALSE(request.start.has_value());
    EXPECT_FALSE(request.edit_flag);
    EXPECT_FALSE(request.editing);  // read and cleared: the interface sets it again next frame
    EXPECT_EQ(request.handed_over, 1u);
    EXPECT_EQ(request.handed_area, kCaret);
  }
}

TEST(TextInputBridge, SelectionsAreClampedAndMovedBackToCharacterBoundaries) {
  TextInput field;
  TextInputRequest request = starting("a\xc3\xa9", 0);  // "aé", 3 bytes
  sync_text_input(request, field);
  struct Case {
    std::pair<std::size_t, std::size_t> asked;
    std::size_t start;
    std::size_t end;
  };
  const Case cases[] = {{{3, 100}, 3, 3}, {{2, 2}, 1, 1}, {{0, 2}, 0, 1}, {{1, 3}, 1, 3}, {{0, 0}, 0, 0}};
  for (const Case& c : cases) {
    request.editing = true;
    request.selection = c.asked;
    sync_text_input(request, field);
    EXPECT_EQ(field.edit().selection_start(), c.start) << c.asked.first << ", " << c.asked.second;
    EXPECT_EQ(field.edit().selection_end(), c.end) << c.asked.first << ", " << c.asked.second;
    EXPECT_FALSE(request.selection.has_value());
  }
  EXPECT_EQ(field.edit().cursor, 0u);  // the caret takes the end of the last selection
  // Without an edit going on a selection is dropped.
  TextInput idle;
  TextInputRequest none;
  none.selection = std::pair<std::size_t, std::size_t>{0, 0};
  sync_text_input(none, idle);
  EXPECT_FALSE(none.selection.has_value());
  EXPECT_FALSE(idle.active());
}

TEST(TextInputBridge, ACaretAreaIsHandedOverOnlyWhenItChanged) {
  TextInput field;
  TextInputRequest request = starting("text", 0);
  sync_text_input(request, field);
  ASSERT_EQ(request.handed_over, 1u);

  // The same area again: nothing is handed over, so the word it came with is not recorded.
  request.editing = true;
  request.caret_update = 0b11;
  request.caret_area = kCaret;
  sync_text_input(request, field);
  EXPECT_EQ(request.handed_over, 1u);
  EXPECT_EQ(request.caret_update, 0u);

  // Without bit 0 the area is not new, whatever it holds.
  request.editing = true;
  request.caret_update = 0b10;
  request.caret_area = {1.0f, 1.0f, 1.0f, 1.0f};
  sync_text_input(request, field);
  EXPECT_EQ(request.handed_over, 1u);
  EXPECT_EQ(request.handed_area, kCaret);

  request.editing = true;
  request.caret_update = 0b101;
  sync_text_input(request, field);
  EXPECT_EQ(request.handed_over, 0b101u);
  EXPECT_EQ(request.handed_area, (Area{1.0f, 1.0f, 1.0f, 1.0f}));

  // An area holding a NaN always differs from the last one.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const std::uint32_t word : {0b1001u, 0b10001u}) {
    request.editing = true;
    request.caret_update = word;
    request.caret_area = {nan, 0.0f, 0.0f, 0.0f};
    sync_text_input(request, field);
    EXPECT_EQ(request.handed_over, word);
  }
}

TEST(TextInputBridge, AFrameWithoutTheEditingFlagEndsTheEdit) {
  TextInput field;
  TextInputRequest request = starting("name", 0);
  request.rects = {{0.0f, 0.0f, 5.0f, 5.0f}};
  sync_text_input(request, field);
  ASSERT_TRUE(field.active());
  EXPECT_EQ(request.previous_rects, request.rects);

  // Still edited: the field stays active.
  request.editing = true;
  sync_text_input(request, field);
  EXPECT_TRUE(field.active());

  // The field lost the focus in a frame that also asked for a new edit: the edit ends and the start is
  // dropped.
  request.edit_flag = true;
  request.start = TextStart{"other", 0, kCaret, 0};
  sync_text_input(request, field);
  EXPECT_FALSE(field.active());
  EXPECT_EQ(field.edit().text, "name");  // the text stays until the next start
  EXPECT_FALSE(request.edit_marker);
  EXPECT_FALSE(request.stop);
  EXPECT_FALSE(request.start.has_value());
  EXPECT_FALSE(request.edit_flag);
  EXPECT_EQ(request.handed_over, 0u);
  EXPECT_TRUE(request.rects.empty());
  EXPECT_TRUE(request.previous_rects.empty());
}

TEST(TextInputBridge, AStopRequestEndsTheEditAndANewStartRestartsIt) {
  TextInput field;
  TextInputRequest request = starting("first", 0);
  sync_text_input(request, field);

  request.editing = true;
  request.stop = true;
  sync_text_input(request, field);
  EXPECT_FALSE(field.active());
  EXPECT_EQ(request.handed_over, 0u);
  EXPECT_TRUE(request.edit_marker);  // the interface's marker: it ends its edit itself

  request.editing = true;
  request.start = TextStart{"second", 0, kCaret, 1};
  sync_text_input(request, field);
  EXPECT_TRUE(field.active());
  EXPECT_EQ(field.edit().text, "second");
  // A start while an edit goes on replaces the text.
  request.editing = true;
  request.start = TextStart{"third", 0, kCaret, 0};
  sync_text_input(request, field);
  EXPECT_EQ(field.edit().text, "third");
  EXPECT_EQ(field.edit().cursor, 5u);
}

// Switching text input off ends the input method's composition: what was shown is no longer there to commit,
// and the field says it changed, whichever way the edit ended.
TEST(TextInputBridge, EndingTheEditDropsTheCompositionAndMarksTheFieldChanged) {
  for (const bool by_stop : {true, false}) {
    TextInput field;
    TextInputRequest request = starting("name", 0);
    sync_text_input(request, field);
    TextView view;
    field.set_composition("\xE3\x81\x8B");
    field.frame_view(view);
    ASSERT_FALSE(field.edit().changed) << "the frame took the change";

    request.editing = by_stop;
    request.stop = by_stop;
    sync_text_input(request, field);
    ASSERT_FALSE(field.active());
    EXPECT_TRUE(field.edit().composition.empty()) << by_stop;
    EXPECT_TRUE(field.edit().changed) << by_stop;
    EXPECT_EQ(field.edit().text, "name") << "the committed text stays";
  }
}

}  // namespace
}  // namespace ov_platform::input::text
