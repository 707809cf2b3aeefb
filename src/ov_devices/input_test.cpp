/*
 * Feeds an `Input` with direct calls, hand-made SDL events and real xdotool input, then checks the
 * `InputFrame` that `frame()` returns. Calling `frame()` closes an interval: presses, releases,
 * motion and wheel start afresh after it, while held keys and live touches carry over. The tests
 * therefore place their `frame()` calls with care, and read each returned reference before asking
 * for the next. Most of them share a fixture with a null window and replaced grab operations,
 * which needs no display. The last group opens a real SDL window and is skipped where no X display
 * is available.
 */
#include "ov_devices/input.hpp"

#include "ov_devices/input/keys.hpp"
#include "ov_devices/testing/fake_clipboard.hpp"
#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

namespace ov_platform::input {
namespace {

using keys::Key;
using Codes = std::vector<std::uint8_t>;
constexpr std::uint8_t W = keys::code(Key::KeyW);
constexpr std::uint8_t A = keys::code(Key::KeyA);
constexpr std::uint8_t Esc = keys::code(Key::Escape);

// A window layer whose grab modes succeed or fail as a test says, and which remembers the cursor.
struct FakeWindow {
  // The switches are static because the lambdas in `ops()` capture nothing. They outlive a single
  // test, so a test that changes them would affect the next one without the reset in the fixture's
  // constructor.
  static inline bool lock_works = true;
  static inline bool confine_works = true;
  static inline bool cursor_shown = true;
  static GrabOps ops() {
    // The lock and confine entries ignore the window, so a null window will do. The text from the
    // last entry ends the warning that the fallback test expects.
    return GrabOps{[](SDL_Window*) { return lock_works; }, [](SDL_Window*) { return confine_works; },
                   [](SDL_Window*) {}, [](bool shown) { cursor_shown = shown; },
                   [] { return "no pointer grab here"; }};
  }
};

class InputTest : public ::testing::Test {
 protected:
  InputTest() : input_(nullptr, fake_clip_.handle(), FakeWindow::ops()) {
    FakeWindow::lock_works = FakeWindow::confine_works = FakeWindow::cursor_shown = true;
  }
  // Declared before `input_`, which takes its handle while being constructed: members are built in
  // declaration order and destroyed in reverse.
  testing::FakeClipboard fake_clip_;
  Input input_;
};

TEST_F(InputTest, KeysPressedAndReleasedBetweenPumpsAndHeldAcrossThem) {
  input_.key_pressed(W, false);
  input_.key_released(W);
  input_.key_pressed(A, false);
  // W went down and up within one interval, so it is both pressed and released but not held. A
  // only went down, so it is pressed and held.
  const InputFrame& f1 = input_.frame();
  EXPECT_EQ(f1.keys_pressed, (Codes{W, A}));
  EXPECT_EQ(f1.keys_released, (Codes{W}));
  EXPECT_EQ(f1.keys_held, (Codes{A}));

  // A repeat must neither count as a new press nor put a second A into the held list.
  input_.key_pressed(A, true);  // an automatic repeat
  const InputFrame& f2 = input_.frame();
  EXPECT_EQ(f2.keys_held, (Codes{A}));
  EXPECT_TRUE(f2.keys_pressed.empty());
  EXPECT_TRUE(f2.keys_released.empty());
}

TEST_F(InputTest, AReleaseMovesTheLastHeldKeyIntoTheFreedPlace) {
  const std::uint8_t S = keys::code(Key::KeyS);
  const std::uint8_t D = keys::code(Key::KeyD);
  // The held list is W, A, S, D. Releasing A moves the last entry, D, into A's place and shortens
  // the list, giving W, D, S. An erase that kept the order would give W, S, D and fail here.
  for (auto k : {W, A, S, D}) input_.key_pressed(k, false);
  input_.key_released(A);
  EXPECT_EQ(input_.frame().keys_held, (Codes{W, D, S}));
}

TEST_F(InputTest, FocusLossReleasesHeldKeysAndButtons) {
  input_.key_pressed(W, false);
  input_.button_pressed(kLeftButton);
  // Takes the presses out of the way, so that the next frame holds only what the focus loss
  // caused.
  input_.frame();
  input_.focus_lost();
  const InputFrame& f = input_.frame();
  EXPECT_EQ(f.keys_released, (Codes{W}));
  EXPECT_TRUE(f.keys_held.empty());
  EXPECT_EQ(f.buttons_released, kLeftButton);
  EXPECT_EQ(f.buttons_held, 0);
}

TEST_F(InputTest, EscapeWhileGrabbedOnlyReleasesTheGrab) {
  input_.apply_grab_request(true);
  ASSERT_TRUE(input_.grabbed());
  EXPECT_FALSE(FakeWindow::cursor_shown);
  // This Escape is used up by ending the grab: it shows the cursor again and leaves no press in
  // the frame.
  input_.key_pressed(Esc, false);
  EXPECT_FALSE(input_.grabbed());
  EXPECT_TRUE(FakeWindow::cursor_shown);
  EXPECT_TRUE(input_.frame().keys_pressed.empty());
  // With the grab gone the same call is an ordinary press. No `key_released` comes between the
  // two, so the first Escape must leave nothing behind that keeps this one from counting.
  input_.key_pressed(Esc, false);
  EXPECT_EQ(input_.frame().keys_pressed, (Codes{Esc}));
}

TEST_F(InputTest, AClickGrabsAgainWhileTheGameStillWantsIt) {
  input_.apply_grab_request(true);
  // Losing the focus ends the grab but not the request made by `apply_grab_request(true)`, so the
  // click below can restore the grab without a second request.
  input_.focus_lost();
  EXPECT_FALSE(input_.grabbed());
  input_.button_pressed(kLeftButton);
  EXPECT_TRUE(input_.grabbed());
  EXPECT_EQ(input_.frame().buttons_pressed, 0);  // the click that grabs is not a press
}

TEST_F(InputTest, GrabFallsBackToConfiningAndWarnsOnceWhenBothFail) {
  // One row for each outcome: the lock alone is enough, confining takes over when the lock fails,
  // and when both fail there is no grab and exactly one warning.
  const struct {
    bool lock, confine, grabbed;
    std::vector<std::string> records;
  } cases[] = {
      {true, false, true, {}},
      {false, true, true, {}},
      {false, false, false, {"WARN ov_platform::input: cursor grab: no pointer grab here"}},
  };
  for (const auto& c : cases) {
    // Made anew for each row, so that a row sees only its own records.
    testing::CapturingLogger log;
    FakeWindow::lock_works = c.lock;
    FakeWindow::confine_works = c.confine;
    FakeWindow::cursor_shown = true;
    Input input(nullptr, testing::FakeClipboard().handle(), FakeWindow::ops());
    input.set_grab(true);
    EXPECT_EQ(input.grabbed(), c.grabbed);
    // The cursor is hidden exactly when the grab holds; after a failed grab it must stay visible.
    EXPECT_EQ(FakeWindow::cursor_shown, !c.grabbed);
    std::vector<std::string> grab_records;
    // Other log records are passed over, but the grab records are compared as a whole list, so a
    // second warning in the last row would fail the test.
    for (const auto& r : log.records()) {
      if (r.find("cursor grab") != std::string::npos) grab_records.push_back(r);
    }
    EXPECT_EQ(grab_records, c.records);
  }
}

TEST_F(InputTest, ReleasingTheGrabAppendsHeldKeysAfterEarlierReleases) {
  const std::uint8_t S = keys::code(Key::KeyS);
  input_.set_grab(true);
  input_.key_pressed(S, false);
  input_.key_released(S);
  input_.key_pressed(W, false);
  input_.key_pressed(A, false);
  input_.button_pressed(kLeftButton);
  input_.button_pressed(kRightButton);
  // Ending the grab releases all that is still held. S is already in the released list, so W and A
  // follow it in held order, and both buttons end up in the released bits.
  input_.set_grab(false);
  const InputFrame& f = input_.frame();
  EXPECT_EQ(f.keys_released, (Codes{S, W, A}));
  EXPECT_TRUE(f.keys_held.empty());
  EXPECT_EQ(f.buttons_released, kLeftButton | kRightButton);
  EXPECT_EQ(f.buttons_held, 0);
}

TEST_F(InputTest, PointerAndRawMotionDependOnTheGrab) {
  input_.pointer_moved({10, 20});
  // Without a grab the raw motion is dropped and the pointer position is reported; under a grab it
  // is the other way round.
  input_.raw_motion(5, 5);
  const InputFrame& free = input_.frame();
  EXPECT_EQ(free.pointer, (Vec2{10, 20}));
  EXPECT_EQ(free.mouse_motion, (Vec2{0, 0}));
  input_.set_grab(true);
  input_.raw_motion(1.5, -2);
  input_.raw_motion(1, 0);
  const InputFrame& held = input_.frame();
  EXPECT_FALSE(held.pointer.has_value());
  // Motion adds up within an interval: 1.5 + 1 = 2.5 across and -2 + 0 = -2 down. The frame after
  // it starts from zero again.
  EXPECT_EQ(held.mouse_motion, (Vec2{2.5f, -2}));
  EXPECT_EQ(input_.frame().mouse_motion, (Vec2{0, 0}));
}

TEST_F(InputTest, WheelLinesAndPixels) {
  input_.wheel_lines(1);
  EXPECT_EQ(input_.frame().wheel, -1.0f);
  // The sign is turned round as for lines, and 100 pixels make one unit, so 200 give -2. A total
  // of -3 would mean the earlier line had not been cleared.
  input_.wheel_pixels(200);
  EXPECT_EQ(input_.frame().wheel, -2.0f);
}

TEST_F(InputTest, TouchPhasesAcrossPumps) {
  input_.touch_started(7, {1, 1});
  // Touch 7 starts and ends before the first frame. That frame must still show it as Started, and
  // its end waits for the next frame, so that a reader polling once per frame misses neither
  // phase.
  input_.touch_ended(7, {2, 2});
  input_.touch_started(8, {5, 5});
  const InputFrame& f1 = input_.frame();
  ASSERT_EQ(f1.touches.size(), 2u);
  EXPECT_EQ(f1.touches[0].phase, TouchPhase::Started);
  EXPECT_EQ(f1.touches[1].phase, TouchPhase::Started);
  EXPECT_EQ(f1.last_device, InputDevice::Touch);

  input_.touch_moved(8, {6, 4});
  const InputFrame& f2 = input_.frame();
  ASSERT_EQ(f2.touches.size(), 2u);
  EXPECT_EQ(f2.touches[0].phase, TouchPhase::Ended);
  EXPECT_EQ(f2.touches[1].phase, TouchPhase::Moved);
  // Movement is the step since the last position: from (5, 5) to (6, 4) is (1, -1).
  EXPECT_EQ(f2.touches[1].movement, (Vec2{1, -1}));

  // Nothing happened in this interval: the ended touch 7 is gone, while touch 8 stays listed
  // without movement.
  const InputFrame& f3 = input_.frame();
  ASSERT_EQ(f3.touches.size(), 1u);
  EXPECT_EQ(f3.touches[0].id, 8u);
  EXPECT_EQ(f3.touches[0].phase, TouchPhase::Stationary);
  EXPECT_EQ(f3.touches[0].movement, (Vec2{0, 0}));
  // A cancelled touch is reported in one frame and is gone from the next.
  input_.touch_cancelled(8);
  EXPECT_EQ(input_.frame().touches[0].phase, TouchPhase::Cancelled);
  EXPECT_TRUE(input_.frame().touches.empty());
}

TEST_F(InputTest, KeysGoToAnActiveTextFieldExceptTheInterfaceKeys) {
  input_.text_input().begin("ab", 0, {0, 0, 10, 10}, false);
  input_.key_pressed(keys::code(Key::Backspace), false);
  input_.key_pressed(keys::code(Key::Backspace), true);  // repeats edit too
  input_.key_pressed(keys::code(Key::Enter), false);
  const InputFrame& f = input_.frame();
  // Enter reaches the record although a field is active, while the two Backspaces go to the field
  // alone.
  EXPECT_EQ(f.keys_pressed, (Codes{keys::code(Key::Enter)}));
  ASSERT_TRUE(f.text_view.has_value());
  // Two Backspaces, one of them a repeat, remove both letters of "ab"; a repeat that was ignored
  // would leave "a".
  EXPECT_EQ(f.text_view->text, "");
  input_.text_input().end();
  EXPECT_FALSE(input_.frame().text_view.has_value());
}

TEST_F(InputTest, NoTextViewWhileNoFieldIsActiveEvenWithAPasteWaiting) {
  input_.text_input().begin("", 0, {0, 0, 10, 10}, false);
  fake_clip_.offer("late");
  input_.text_input().set_modifiers({.control = true});
  input_.key_pressed(keys::code(Key::KeyV), false, U'v');
  input_.text_input().end();
  // The order matters: Control+V is pressed while the field is active, and the clipboard is served
  // only after the field has ended. The late answer must not bring a text view back.
  fake_clip_.serve();
  EXPECT_FALSE(input_.frame().text_view.has_value());
}

}  // namespace
}  // namespace ov_platform::input

// SDL's events as the shell hands them over, made by hand: how each one is recorded.
#include <SDL.h>

namespace ov_platform::input {
namespace {

SDL_Event key_event(Uint32 type, SDL_Scancode scancode, Uint16 mod = KMOD_NONE, SDL_Keycode sym = SDLK_UNKNOWN) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.scancode = scancode;
  e.key.keysym.sym = sym;
  e.key.keysym.mod = mod;
  return e;
}

SDL_Event text_event(Uint32 type, const char* text) {
  SDL_Event e{};
  e.type = type;
  // In SDL 2 both buffers hold 32 bytes, so one size bounds either copy; longer text is cut and
  // still ends in a null.
  SDL_strlcpy(type == SDL_TEXTINPUT ? e.text.text : e.edit.text, text, SDL_TEXTINPUTEVENT_TEXT_SIZE);
  return e;
}

TEST_F(InputTest, SdlTextEventsPassTheShortcutGateAndCompositionsShow) {
  input_.text_input().begin("", 0, {0, 0, 10, 10}, false);
  input_.handle_event(key_event(SDL_KEYDOWN, SDL_SCANCODE_Q, KMOD_LCTRL, 'q'));
  input_.handle_event(text_event(SDL_TEXTINPUT, "q"));  // Control+Q is a shortcut: no text
  input_.handle_event(key_event(SDL_KEYUP, SDL_SCANCODE_Q, KMOD_NONE, 'q'));
  // Control together with the right Alt key stands for AltGr, which types characters, so the text
  // event after it must pass although Control is down.
  input_.handle_event(key_event(SDL_KEYDOWN, SDL_SCANCODE_Q, KMOD_LCTRL | KMOD_RALT, 'q'));
  input_.handle_event(text_event(SDL_TEXTINPUT, "@"));  // AltGr types
  input_.handle_event(key_event(SDL_KEYUP, SDL_SCANCODE_Q, KMOD_NONE, 'q'));
  input_.handle_event(text_event(SDL_TEXTEDITING, "ka"));
  const InputFrame& f = input_.frame();
  ASSERT_TRUE(f.text_view.has_value());
  EXPECT_EQ(f.text_view->text, "@ka");
  // The composition is shown inside the text before it is committed. "@" takes byte 0 and "ka"
  // bytes 1 and 2, hence the half-open range from 1 to 3.
  EXPECT_EQ(f.text_view->composition, std::make_pair(std::size_t{1}, std::size_t{3}));
  EXPECT_TRUE(f.keys_pressed.empty());
}

TEST_F(InputTest, SdlMouseAndKeyEventsMapToBitsAndCodes) {
  // The left and X2 buttons have bits of their own. Button 8 has none and must leave the result
  // unchanged.
  for (Uint8 button : {Uint8{SDL_BUTTON_LEFT}, Uint8{SDL_BUTTON_X2}, Uint8{8}}) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = button;
    input_.handle_event(e);
  }
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.preciseY = 1.5f;
  input_.handle_event(wheel);
  input_.handle_event(key_event(SDL_KEYDOWN, SDL_SCANCODE_F13));  // no key code: ignored
  input_.handle_event(key_event(SDL_KEYDOWN, SDL_SCANCODE_W));
  const InputFrame& f = input_.frame();
  EXPECT_EQ(f.buttons_pressed, kLeftButton | kForwardButton);
  EXPECT_EQ(f.wheel, -1.5f);
  EXPECT_EQ(f.keys_pressed, (Codes{W}));
}

}  // namespace
}  // namespace ov_platform::input

// The record against real SDL on the test display: keys typed by xdotool and the cursor grab.
#include "ov_devices/testing/sdl_window.hpp"

#include <SDL.h>

#include <fmt/format.h>

namespace ov_platform::input {
namespace {

// Both members are optional so that nothing is opened before the display check in `SetUp`.
// `input_` holds the window's pointer and is declared after `window_`, so it is destroyed first.
class InputOnDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::SdlWindow::display_available()) GTEST_SKIP() << "needs an X display (scripts/with-display)";
    window_.emplace();
    input_.emplace(window_->get());
    // No window manager gives the window the focus: xdotool does, and SDL reports it.
    int status = 0;
    testing::run_command(fmt::format("xdotool windowfocus --sync {} 2>&1", window_->x11_id()), &status);
    ASSERT_EQ(status, 0);
    // SDL learns of the focus change only by handling events, so the test pumps until it does;
    // keys sent earlier could miss the window.
    ASSERT_TRUE(window_->pump_until(&*input_, [&] { return SDL_GetKeyboardFocus() == window_->get(); }));
  }
  std::optional<testing::SdlWindow> window_;
  std::optional<Input> input_;
};

TEST_F(InputOnDisplayTest, TypedTextReachesTheActiveFieldAndKeysTheRecordOtherwise) {
  input_->text_input().begin("", 0, {0, 0, 100, 20}, false);
  testing::run_command("xdotool type --delay 5 'hi there' && xdotool key BackSpace");
  // The condition calls `frame()` on every pass. That loses nothing here, because the view shows
  // the field's whole text each time: "hi there" less one letter.
  ASSERT_TRUE(window_->pump_until(&*input_, [&] {
    const InputFrame& f = input_->frame();
    return f.text_view && f.text_view->text == "hi ther";
  }));
  input_->text_input().end();

  testing::run_command("xdotool keydown w");
  ASSERT_TRUE(window_->pump_until(&*input_, [&] {
    return input_->frame().keys_held == std::vector<std::uint8_t>{keys::code(keys::Key::KeyW)};
  }));
  testing::run_command("xdotool keyup w");
  // A release appears in a single frame, so the condition must look at each frame it takes.
  ASSERT_TRUE(window_->pump_until(&*input_, [&] { return !input_->frame().keys_released.empty(); }));
}

TEST_F(InputOnDisplayTest, GrabLocksTheCursorAndReleaseGivesItBack) {
  input_->set_grab(true);
  EXPECT_TRUE(input_->grabbed());
  EXPECT_EQ(SDL_GetRelativeMouseMode(), SDL_TRUE);
  testing::run_command("xdotool mousemove_relative -- 30 10");
  // The motion may be spread over several frames, so any sideways movement is enough and no exact
  // sum is expected.
  EXPECT_TRUE(window_->pump_until(&*input_, [&] { return input_->frame().mouse_motion[0] != 0; }));
  input_->set_grab(false);
  EXPECT_FALSE(input_->grabbed());
  EXPECT_EQ(SDL_GetRelativeMouseMode(), SDL_FALSE);
  EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
}

}  // namespace
}  // namespace ov_platform::input
