#include "ov_app/ui/input.hpp"

#include "ov_app/ui/layout.hpp"
#include "ov_devices/input/keys.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace ov_app::ui {
namespace {

using namespace tree;
using ov_platform::input::InputFrame;
using ov_platform::input::TouchPhase;
using ov_platform::input::TouchReport;
using ov_platform::input::keys::code;
using ov_platform::input::keys::Key;

UiStyle column(float spacing = 0) {
  UiStyle s;
  s.spacing = spacing;
  return s;
}

// One screen: its tree rebuilt by `build` each frame, then the input step on `frame`.
struct Screen {
  // One tree serves all frames of a test: `begin` starts a new build on it, and the interaction
  // state it holds is what links a press in one frame to the release in the next.
  UiTree tree;
  std::function<void(Builder&)> build;
  // Tests write this directly before a step. What `step` does not clear, such as `keys_held`,
  // counts as still held in the following frames.
  InputFrame frame;
  float dt = 0.016f;
  std::function<void()> after;  // what the rest of the frame does with the tree (the platform's part)

  explicit Screen(std::function<void(Builder&)> b) : build(std::move(b)) {}

  // One frame with this input; the one-frame lists are cleared afterwards.
  const std::vector<UiEvent>& step() {
    Builder b = tree.begin({800, 600}, column());
    build(b);
    handle_input(tree, {frame, 1.0f, dt});
    // Runs after the events are raised and before the input is cleared. A text view written here
    // is first seen by `handle_input` in the next frame.
    if (after) after();
    // Without this clearing one press would count again in each later step. Only the edge fields
    // are reset; `keys_held`, `buttons_held` and the pad state itself stay.
    frame.keys_pressed.clear();
    frame.buttons_pressed = 0;
    frame.wheel = 0;
    if (frame.pad_state) frame.pad_state->pressed = 0;
    // A finished touch is reported for one frame and then dropped. A touch that is still down
    // becomes stationary with no movement, so it rests in place over later steps without being
    // reported again and its last movement is not scrolled twice. `erase` returns the next
    // element, hence no increment in that branch.
    for (auto it = frame.touches.begin(); it != frame.touches.end();) {
      if (it->phase == TouchPhase::Ended || it->phase == TouchPhase::Cancelled) {
        it = frame.touches.erase(it);
      } else {
        it->phase = TouchPhase::Stationary;
        it->movement = {0, 0};
        ++it;
      }
    }
    return tree.events;
  }
  // `value()` throws when the key is not in the current tree, so a test must have stepped at least
  // once and must use the key of a node that was built.
  const UiNode& node(std::uint64_t key) { return tree.node(tree.find(key).value()); }
  // A rectangle is x, y, width, height: {10, 20, 100, 40} gives the centre {60, 40}.
  std::array<float, 2> centre(std::uint64_t key) {
    const auto& r = node(key).rect;
    return {r[0] + r[2] / 2, r[1] + r[3] / 2};
  }
  void move(std::array<float, 2> at) { frame.pointer = at; }
  // A click: down in one frame, up in the next.
  std::vector<UiEvent> click(std::array<float, 2> at) {
    // Returns a copy of the release frame's events only; those of the press frame are dropped.
    // Tests about something that happens on the press, such as a slider jump, call `step`
    // themselves.
    move(at);
    frame.buttons_pressed = ov_platform::input::kLeftButton;
    frame.buttons_held = ov_platform::input::kLeftButton;
    step();
    frame.buttons_held = 0;
    return step();
  }
  // Enters the key as a press but not as held, and the step clears it. Directions are tested
  // through `keys_held` instead, because their repeat depends on how long the key stays down.
  std::vector<UiEvent> press_key(Key k) {
    frame.keys_pressed.push_back(code(k));
    return step();
  }
};

// Fits controls built while `b.key` is the root key. A control built under another key needs that
// key as the parent, as the `button` and `row0` keys below show.
std::uint64_t key_of(const char* name) { return named_key(kRootKey, name); }

bool has_event(const std::vector<UiEvent>& events, std::uint64_t key, EventKind kind) {
  for (const UiEvent& e : events) {
    if (e.key == key && e.kind == kind) return true;
  }
  return false;
}

TEST(UiInputTest, PressAndReleaseMustShareTheControl) {
  // The count belongs to the thread and outlives a test, so what earlier tests left is taken
  // first. The final check then sees this test's activations alone.
  take_activations();
  Screen s([](Builder& b) {
    b.confirm_button("a", "A", "", 0);
    b.confirm_button("b", "B", "", 0);
    b.tabs("tabs", {"One", "Two"}, 0, 0);
  });
  s.step();
  s.move(s.centre(key_of("a")));
  s.frame.buttons_pressed = s.frame.buttons_held = ov_platform::input::kLeftButton;
  s.step();
  s.move(s.centre(key_of("b")));
  // `step` has already cleared `buttons_pressed`, so dropping the held bit is the whole release.
  // It happens over "b" while the press was on "a", and neither may fire.
  s.frame.buttons_held = 0;
  EXPECT_TRUE(s.step().empty());

  // Each tab is a node with its own key, which is what the pointer hits. The event and the focus
  // go to the group's key, with the tab's position in `index`.
  const auto item1 = index_key(key_of("tabs"), 1);
  const auto events = s.click(s.centre(item1));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, EventKind::ChoiceChanged);
  EXPECT_EQ(events[0].key, key_of("tabs"));
  EXPECT_EQ(events[0].index, 1u);
  EXPECT_EQ(s.tree.focus, key_of("tabs"));
  // Only the tab click counts; the press that slid from "a" to "b" adds nothing.
  EXPECT_EQ(take_activations(), 1u);
}

TEST(UiInputTest, TwoPressButtonsFireOnTheSecondPressWithinThreeSeconds) {
  Screen s([](Builder& b) {
    b.confirm_button("reset", "Reset this tab", "Reset? Press again", 0);
    b.confirm_button("other", "Other", "", 0);
  });
  s.step();
  const auto reset = key_of("reset");
  EXPECT_TRUE(s.click(s.centre(reset)).empty());
  EXPECT_EQ(s.tree.armed->key, reset);
  EXPECT_TRUE(has_event(s.click(s.centre(reset)), reset, EventKind::Activated));

  // Past 3 s the second press only arms again.
  s.click(s.centre(reset));
  // One long frame stands for the wait: 3.1 s is past the 3 s limit, and a step without any press
  // is enough to disarm the button.
  s.dt = 3.1f;
  s.step();
  s.dt = 0.016f;
  EXPECT_FALSE(s.tree.armed.has_value());
  EXPECT_TRUE(s.click(s.centre(reset)).empty());
  EXPECT_TRUE(s.tree.armed.has_value());

  // Another control in between disarms it.
  s.click(s.centre(key_of("other")));
  EXPECT_FALSE(s.tree.armed.has_value());
  // This press comes well within 3 s of the previous one on the same button, yet it only arms,
  // because the click on "other" came between them.
  EXPECT_TRUE(s.click(s.centre(reset)).empty());
}

TEST(UiInputTest, SlidersSnapAndStepByKeys) {
  float value = 1.5f;
  Screen s([&](Builder& b) {
    b.push(key_of("slider"), NodeKind::Slider, SliderData{value, 1.5f, 6.0f, 0.5f, {}});
    b.push(key_of("plain"), NodeKind::Slider, SliderData{0.5f, 0.0f, 1.0f, 0.0f, {}});
  });
  s.step();
  const UiNode& n = s.node(key_of("slider"));
  // The track starts 8 pixels inside the node and is 82 pixels shorter than it. A node 282 wide
  // has a 200 pixel track, so a quarter lies 8 + 50 = 58 pixels from its left edge.
  const float quarter = n.rect[0] + 8 + 0.25f * (n.rect[2] - 82);
  s.move({quarter, s.centre(key_of("slider"))[1]});
  s.frame.buttons_pressed = s.frame.buttons_held = ov_platform::input::kLeftButton;
  const auto events = s.step();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, EventKind::SliderChanged);
  // A quarter of the range 1.5 to 6 is 1.5 + 0.25 * 4.5 = 2.625, which snaps to 2.5 with a step of
  // 0.5.
  EXPECT_FLOAT_EQ(events[0].value, 2.5f);
  EXPECT_EQ(s.tree.drag, key_of("slider"));
  // The release ends the drag, so that the frame with the arrow key carries the key's event alone.
  s.frame.buttons_held = 0;
  s.step();

  s.tree.focus = key_of("plain");
  s.frame.keys_held = {code(Key::ArrowLeft)};
  const auto left = s.step();
  ASSERT_EQ(left.size(), 1u);
  // "plain" has a step of 0, so there is nothing to snap to; the arrow moves it by 0.05 on its
  // range of 0 to 1, from 0.5 to 0.45.
  EXPECT_NEAR(left[0].value, 0.45f, 1e-6);
}

TEST(UiInputTest, ADraggedSliderRaisesOneEventCarryingTheLatest) {
  Screen s([](Builder& b) { b.push(key_of("slider"), NodeKind::Slider, SliderData{0, 0, 100, 0, {}}); });
  s.step();
  // The index stays valid through the three calls because the tree is not rebuilt between them.
  // The calls share one event, whose value ends as 200 clamped to the maximum of 100.
  const std::uint32_t i = *s.tree.find(key_of("slider"));
  set_slider(s.tree, i, 10);
  set_slider(s.tree, i, 20);
  set_slider(s.tree, i, 200);
  ASSERT_EQ(s.tree.events.size(), 1u);
  EXPECT_EQ(s.tree.events[0].value, 100);
}

TEST(UiInputTest, ArrowsFocusFirstThenRepeat) {
  Screen s([](Builder& b) {
    for (int i = 0; i < 6; ++i) {
      // Gives each button its own parent key, so six buttons can share the name "b" and still have
      // different keys. The root key is put back after the loop.
      b.key = index_key(kRootKey, static_cast<std::uint64_t>(i));
      b.confirm_button("b", "Button", "", 2);
    }
    b.key = kRootKey;
  });
  auto button = [](int i) { return named_key(index_key(kRootKey, static_cast<std::uint64_t>(i)), "b"); };
  s.step();
  s.frame.keys_held = {code(Key::ArrowDown)};
  s.step();
  EXPECT_EQ(s.tree.focus, button(0));  // the first press only focuses
  EXPECT_TRUE(s.tree.keyboard_nav);
  // The frame times bracket the delays instead of hitting them: 0.30 s held does not move and 0.36
  // s does, then 0.09 s after that move is too soon and 0.12 s is enough.
  s.dt = 0.3f;
  s.step();
  EXPECT_EQ(s.tree.focus, button(0));
  s.dt = 0.06f;
  s.step();  // 0.36 s held: moves
  EXPECT_EQ(s.tree.focus, button(1));
  s.dt = 0.09f;
  s.step();
  EXPECT_EQ(s.tree.focus, button(1));
  s.dt = 0.03f;
  s.step();  // 0.12 s later: moves again
  EXPECT_EQ(s.tree.focus, button(2));
  s.frame.keys_held.clear();
  s.step();
  // 0xFF is the value for no held direction; it returns in the first step without the key.
  EXPECT_EQ(s.tree.nav_dir, 0xFF);

  // The default focus wins over the first focusable.
  Screen d([&](Builder& b) {
    b.confirm_button("x", "X", "", 0);
    b.confirm_button("y", "Y", "", 0);
    b.tree->default_focus = key_of("y");
  });
  // No earlier step is needed, since the tree is built in the same step that applies the Tab.
  // Without the default, the focus would go to "x".
  d.press_key(Key::Tab);
  EXPECT_EQ(d.tree.focus, key_of("y"));
}

TEST(UiInputTest, TabWrapsBothWays) {
  Screen s([](Builder& b) {
    b.confirm_button("a", "A", "", 0);
    b.label("not focusable", 14, 0);
    b.confirm_button("b", "B", "", 0);
    // Builder flags apply to the nodes built after them, so "off" is disabled and "c" needs the
    // flag set again.
    b.flags = 0;
    b.confirm_button("off", "Off", "", 0);
    b.flags = kEnabled;
    b.confirm_button("c", "C", "", 0);
  });
  s.step();
  s.tree.focus = key_of("c");
  s.press_key(Key::Tab);
  EXPECT_EQ(s.tree.focus, key_of("a"));
  s.frame.keys_held = {code(Key::ShiftRight)};
  s.press_key(Key::Tab);
  EXPECT_EQ(s.tree.focus, key_of("c"));
  // Shift is still held from the lines above, as `step` keeps `keys_held`. From "c" the focus
  // passes the disabled "off" and the label is never a stop, so it lands on "b".
  s.press_key(Key::Tab);
  EXPECT_EQ(s.tree.focus, key_of("b"));
}

// A slow frame may hold several Tabs: each moves the focus once, the first from no focus only taking it, and
// so the focus lands where as many Tabs over as many frames would have put it.
TEST(UiInputTest, EveryTabOfOneFrameMovesTheFocus) {
  const auto screen = [](Builder& b) {
    for (const char* name : {"a", "b", "c", "d"}) b.confirm_button(name, name, "", 0);
  };
  const struct {
    std::size_t tabs;
    bool shift;
    const char* from;  // nullptr: no focus yet
    const char* lands;
  } cases[] = {{2, false, nullptr, "b"}, {3, false, nullptr, "c"}, {2, false, "c", "a"},
               {3, true, "b", "c"},     {1, false, nullptr, "a"}, {5, false, "a", "b"}};
  // Each case gets a new screen, so no focus carries over. With wrapping, three Shift+Tabs from
  // "b" go a, d, c, and five Tabs from "a" go b, c, d, a, b.
  for (const auto& c : cases) {
    Screen s(screen);
    s.step();
    if (c.from != nullptr) s.tree.focus = key_of(c.from);
    if (c.shift) s.frame.keys_held = {code(Key::ShiftLeft)};
    for (std::size_t i = 0; i < c.tabs; ++i) s.frame.keys_pressed.push_back(code(Key::Tab));
    s.step();
    EXPECT_EQ(s.tree.focus, key_of(c.lands)) << c.tabs << " Tabs from " << (c.from ? c.from : "no focus");
  }
}

TEST(UiInputTest, SpatialMovesOnAGrid) {
  // A 3 x 3 grid of swatches; from the centre every direction reaches its neighbour, and from a corner the
  // move outward finds nothing.
  Screen s([](Builder& b) {
    UiStyle grid;
    grid.direction = Direction::Grid;
    grid.columns = 3;
    grid.spacing = 10;
    const auto box = b.push(key_of("grid"), NodeKind::Box, grid);
    const auto saved = b.enter(box, key_of("grid"));
    // Cells fill row by row, so cell = row * 3 + column: cell 4 is the centre, with 1 above, 7
    // below, 3 to the left and 5 to the right.
    for (std::uint64_t i = 0; i < 9; ++i) b.push(index_key(b.key, i), NodeKind::Swatch, SwatchData{});
    b.leave(saved, box);
  });
  auto cell = [](std::uint64_t i) { return index_key(key_of("grid"), i); };
  s.step();
  const struct {
    std::uint64_t from;
    Key key;
    std::uint64_t to;
  } cases[] = {{4, Key::ArrowUp, 1},   {4, Key::ArrowDown, 7}, {4, Key::ArrowLeft, 3}, {4, Key::ArrowRight, 5},
               {0, Key::ArrowUp, 0},   {0, Key::ArrowLeft, 0}, {8, Key::ArrowDown, 8}, {2, Key::ArrowDown, 5},
               {6, Key::ArrowRight, 7}};
  for (const auto& c : cases) {
    s.tree.focus = cell(c.from);
    s.frame.keys_held = {code(c.key)};
    s.step();
    // The empty step ends the held direction. Two cases in a row use ArrowDown (from 8, then from
    // 2); without the release the second would be the same hold, 0.016 s on, and would not move
    // before the repeat delay.
    s.frame.keys_held.clear();
    s.step();
    EXPECT_EQ(s.tree.focus, cell(c.to)) << c.from << " " << static_cast<int>(c.key);
  }
}

TEST(UiInputTest, SteppersAndShouldersMoveChoices) {
  Screen s([](Builder& b) {
    b.stepper("volume", "50 %", 60);
    b.tabs("pages", {"A", "B", "C"}, 1, 1);
  });
  s.step();
  s.tree.focus = key_of("volume");
  s.frame.keys_held = {code(Key::ArrowLeft)};
  const auto events = s.step();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].key, key_of("volume"));
  EXPECT_EQ(events[0].index, 0u);
  // Otherwise the held arrow would still be acting on the stepper in the pad's frame, where
  // exactly one event is expected.
  s.frame.keys_held.clear();

  s.frame.pad_state = ov_platform::input::pads_native::PadState{};
  s.frame.pad_state->pressed = 1u << 5;
  const auto right = s.step();
  ASSERT_EQ(right.size(), 1u);
  // The focus is still on "volume", so the pad press reaches the tabs without them being focused.
  // It moves the choice from 1 to 2.
  EXPECT_EQ(right[0].key, key_of("pages"));
  EXPECT_EQ(right[0].index, 2u);
}

// A screen with one text field whose stored value follows `TextSubmitted`, and a fake platform that takes
// the tree's requests as the bridge does.
struct FieldScreen : Screen {
  std::string value = "ab";
  // Both callbacks capture `this`, so a `FieldScreen` must stay where it was made; a copy's
  // callbacks would still use the first object. `value` is constructed after the base, which is
  // fine because the callbacks first run in `step`.
  FieldScreen()
      : Screen([this](Builder& b) {
          b.text_field("field", value, "Name", false, 20);
          b.confirm_button("ok", "OK", "", 0);
        }) {
    after = [this] {
      for (const UiEvent& e : tree.events) {
        if (e.kind == EventKind::TextSubmitted) value = tree.edit.text;
      }
      ov_platform::input::text::TextInputRequest request;
      hand_text_input(tree, request);
      // A stop that comes together with a start is a move to another edit: the view is then
      // replaced below and not closed.
      if (request.stop && !request.start) frame.text_view.reset();
      if (request.start) {
        frame.text_view = ov_platform::input::text::TextView{};
        frame.text_view->text = request.start->text;
        frame.text_view->cursor = frame.text_view->anchor = request.start->text.size();
      }
      // Must follow the start, which puts the caret at the end of the text. When a click opens the
      // field, the selection then moves the caret to the clicked place. The pair is anchor first,
      // cursor second.
      if (request.selection && frame.text_view) {
        frame.text_view->cursor = request.selection->second;
        frame.text_view->anchor = request.selection->first;
      }
    };
  }
  const std::vector<UiEvent>& frame_step() { return step(); }
};

TEST(UiInputTest, EditingAFieldTypesSpacesAndReportsEnter) {
  take_activations();
  FieldScreen s;
  s.frame_step();
  // Setting the focus is enough: the next input step starts the edit, and the hook then opens the
  // text view.
  s.tree.focus = key_of("field");
  s.frame_step();
  EXPECT_EQ(s.tree.editing, key_of("field"));
  ASSERT_TRUE(s.frame.text_view.has_value());

  // Space goes to the field, not to activation.
  s.frame.keys_pressed = {code(Key::Space)};
  // Plays the platform's typing: the view's text changes, and the input step finds the difference
  // and raises `TextSubmitted`. The Space press beside it would activate another kind of control,
  // hence the check for zero activations.
  s.frame.text_view->text = "ab ";
  const auto typed = s.frame_step();
  ASSERT_EQ(typed.size(), 1u);
  EXPECT_EQ(typed[0].kind, EventKind::TextSubmitted);
  EXPECT_EQ(s.value, "ab ");
  EXPECT_EQ(take_activations(), 0u);

  // The next frame's tree carries the stored text: editing goes on without a restart.
  s.frame_step();
  EXPECT_FALSE(s.tree.edit_ended);
  EXPECT_EQ(s.tree.editing, key_of("field"));

  s.frame.keys_pressed = {code(Key::Enter)};
  const auto enter = s.frame_step();
  ASSERT_EQ(enter.size(), 1u);
  EXPECT_EQ(enter[0].kind, EventKind::EnterInField);

  // Left and right stay in the field; down moves focus and ends the edit.
  s.frame.keys_held = {code(Key::ArrowRight)};
  s.frame_step();
  EXPECT_EQ(s.tree.focus, key_of("field"));
  // Changing from right to down counts as a new press, so the focus moves in this frame without
  // waiting for the repeat delay.
  s.frame.keys_held = {code(Key::ArrowDown)};
  s.frame_step();
  EXPECT_EQ(s.tree.focus, key_of("ok"));
  EXPECT_FALSE(s.tree.editing.has_value());
}

// Letters and the Tab to the next field in one frame: the edit moves on in that frame, and the letters are
// read from the field they were typed in.
TEST(UiInputTest, TheTextOfAFieldLeftInTheFrameItWasTypedInIsItsOwn) {
  std::string first, second;
  Screen s([&](Builder& b) {
    b.text_field("first", first, "", false, 40);
    b.text_field("second", second, "", false, 40);
  });
  // Set after construction because it captures the screen itself. It picks the target by the
  // event's key and reads `field_text`; reading `edit.text` would store the second field's empty
  // text in `first`.
  s.after = [&] {
    for (const UiEvent& e : s.tree.events) {
      if (e.kind != EventKind::TextSubmitted) continue;
      (e.key == key_of("first") ? first : second) = field_text(s.tree, e.key);
    }
    ov_platform::input::text::TextInputRequest request;
    hand_text_input(s.tree, request);
    if (request.start) {
      s.frame.text_view = ov_platform::input::text::TextView{};
      s.frame.text_view->text = request.start->text;
    }
  };
  s.step();
  s.tree.focus = key_of("first");
  s.step();
  ASSERT_EQ(s.tree.editing, key_of("first"));
  s.frame.text_view->text = "ann@example.org";
  // The changed view and the Tab reach one step. The text must be credited to "first" before the
  // focus moves the edit to "second".
  s.frame.keys_pressed = {code(Key::Tab)};
  s.step();
  EXPECT_EQ(s.tree.editing, key_of("second"));
  EXPECT_EQ(s.tree.edit.text, "");  // the edit state is the next field's already
  EXPECT_EQ(first, "ann@example.org");
  EXPECT_EQ(second, "");
  EXPECT_EQ(field_text(s.tree, key_of("first")), "ann@example.org");
  EXPECT_EQ(field_text(s.tree, key_of("nothing")), "");
}

TEST(UiInputTest, AClickPutsTheCaretBetweenTwoByteLetters) {
  FieldScreen s;
  s.value = "éé";
  s.frame_step();
  const UiNode& f = s.node(key_of("field"));
  // The letter takes two bytes in UTF-8, so the caret may stand at bytes 0, 2 or 4. The text
  // starts 13 pixels inside the field, and 0.6 of a letter is nearer to the boundary at 2 than to
  // the one at 0.
  const float one = layout::text_width(1, 0, 18, "é");
  // Just right of the first letter's middle: the boundary after it (byte 2), never inside it.
  s.click({f.rect[0] + 13 + one * 0.6f, f.rect[1] + 5});
  EXPECT_EQ(s.tree.editing, key_of("field"));
  EXPECT_EQ(s.tree.edit.cursor, 2u);
  EXPECT_EQ(s.tree.edit.anchor, 2u);
  s.frame_step();
  // While edited, a click far left goes to the start.
  s.click({f.rect[0] + 1, f.rect[1] + 5});
  EXPECT_EQ(s.tree.edit.cursor, 0u);
  // The tree's caret alone is not enough: the click must also reach the platform's view, through
  // the selection request that the hook applies.
  EXPECT_EQ(s.frame.text_view->cursor, 0u);
}

TEST(UiInputTest, ATouchThatMovesScrollsAndALongOneRaisesSecondary) {
  Screen s([](Builder& b) {
    const auto scroll = b.push(key_of("list"), NodeKind::Scroll, column());
    b.tree->nodes[scroll].height = SizeRule::fixed(100);
    const auto saved = b.enter(scroll, key_of("list"));
    for (std::uint64_t i = 0; i < 10; ++i) {
      b.key = index_key(key_of("list"), i);
      b.row("Row", "", false);
    }
    b.leave(saved, scroll);
  });
  s.step();
  const auto row0 = named_key(index_key(key_of("list"), 0), "row");
  const auto start = s.centre(row0);
  s.frame.touches = {TouchReport{1, start, start, {0, 0}, TouchPhase::Started}};
  s.step();
  s.frame.touches = {TouchReport{1, {start[0], start[1] - 11}, start, {0, -11}, TouchPhase::Moved}};
  s.step();
  // The finger moved up by 11 pixels and the content follows by all 11; the distance needed to
  // start scrolling is not taken off.
  EXPECT_FLOAT_EQ(s.tree.scroll_state(key_of("list"))->offset, 11);
  s.frame.touches = {TouchReport{1, {start[0], start[1] - 11}, start, {0, 0}, TouchPhase::Ended}};
  EXPECT_TRUE(s.step().empty());  // no tap

  // The first gesture left an offset and may have left a velocity. Both are cleared so that the
  // first row is back under `start` for the next touches.
  s.tree.scroll_state(key_of("list"))->offset = 0;
  s.tree.scroll_state(key_of("list"))->velocity = 0;
  s.frame.touches = {TouchReport{2, start, start, {0, 0}, TouchPhase::Started}};
  s.step();
  int secondary = 0;
  s.dt = 0.1f;
  // The touch rests for 8 * 0.1 = 0.8 s, long enough for the long press. Counting over all frames
  // shows that it is raised once and not again while the finger stays down.
  for (int i = 0; i < 8; ++i) {
    for (const UiEvent& e : s.step()) secondary += e.kind == EventKind::Secondary ? 1 : 0;
  }
  EXPECT_EQ(secondary, 1);
  s.frame.touches = {TouchReport{2, start, start, {0, 0}, TouchPhase::Ended}};
  EXPECT_TRUE(s.step().empty());  // the release after a long press is no tap

  // A short still touch taps.
  s.dt = 0.016f;
  s.frame.touches = {TouchReport{3, start, start, {0, 0}, TouchPhase::Started}};
  s.step();
  s.frame.touches = {TouchReport{3, start, start, {0, 0}, TouchPhase::Ended}};
  EXPECT_TRUE(has_event(s.step(), row0, EventKind::Activated));
}

TEST(UiInputTest, TheWheelScrollsTheInnermostBoxOnly) {
  Screen s([](Builder& b) {
    const auto outer = b.push(key_of("outer"), NodeKind::Scroll, column());
    b.tree->nodes[outer].height = SizeRule::fixed(200);
    auto saved = b.enter(outer, key_of("outer"));
    const auto inner = b.push(named_key(b.key, "inner"), NodeKind::Scroll, column());
    b.tree->nodes[inner].height = SizeRule::fixed(100);
    const auto saved_inner = b.enter(inner, named_key(b.key, "inner"));
    b.push(1, NodeKind::Space, SpaceData{});
    b.last_node().height = SizeRule::fixed(400);
    b.last_node().width = SizeRule::fixed(50);
    b.leave(saved_inner, inner);
    b.push(2, NodeKind::Space, SpaceData{});
    b.last_node().height = SizeRule::fixed(400);
    b.leave(saved, outer);
  });
  s.step();
  // The point lies in both boxes, as the inner one covers the top 100 of the outer one's 200
  // pixels. The outer box has 500 pixels of content and could scroll too, so its zero offset shows
  // that the wheel went to the inner box alone.
  s.move({10, 50});
  s.frame.wheel = 1;
  s.step();
  EXPECT_EQ(s.tree.scroll_state(named_key(key_of("outer"), "inner"))->offset, 40);
  EXPECT_EQ(s.tree.scroll_state(key_of("outer"))->offset, 0);
}

TEST(UiInputTest, AControlUnderADisabledGroupIsNotHit) {
  Screen s([](Builder& b) {
    b.tabs("tabs", {"A", "B"}, 0, 0);
    b.last_node().flags = 0;
  });
  s.step();
  // A disabled tab is still laid out, so its centre is a real point; the click there gives neither
  // an event nor a hover.
  EXPECT_TRUE(s.click(s.centre(index_key(key_of("tabs"), 1))).empty());
  EXPECT_FALSE(s.tree.hover.has_value());
}

TEST(UiInputTest, ResettingStopsTheEditAndDropsFocus) {
  FieldScreen s;
  s.step();
  s.tree.focus = key_of("field");
  s.step();
  ASSERT_TRUE(s.tree.editing.has_value());
  // Called outside a step, and no step follows, because the hook would hand the wishes over and
  // clear them before the checks. What must remain is a stop without a start.
  reset_interaction(s.tree);
  EXPECT_FALSE(s.tree.editing.has_value());
  EXPECT_FALSE(s.tree.focus.has_value());
  EXPECT_TRUE(s.tree.edit_ended);
  EXPECT_FALSE(s.tree.edit_request.has_value());
}

TEST(UiInputTest, HandOverMapsTheTreesWishesToTheBridge) {
  FieldScreen s;
  // Without the hook the wishes stay in the tree, so the test can hand them over itself and look
  // at the request.
  s.after = nullptr;
  s.step();
  s.tree.focus = key_of("field");
  s.step();
  ov_platform::input::text::TextInputRequest r;
  hand_text_input(s.tree, r);
  EXPECT_TRUE(r.editing);
  EXPECT_FALSE(s.tree.handled);
  ASSERT_TRUE(r.start.has_value());
  EXPECT_EQ(r.start->text, "ab");
  // The limit of 20 is the one `FieldScreen` passes to `text_field`; the single rectangle below is
  // that field's, as the button has none.
  EXPECT_EQ(r.start->max_chars, 20u);
  EXPECT_EQ(r.caret_update, 1u);
  EXPECT_EQ(r.rects.size(), 1u);
  EXPECT_FALSE(s.tree.edit_started);
}

}  // namespace
}  // namespace ov_app::ui
