// Any script of pointer moves and buttons, wheel steps, keys, pad buttons and sticks, touches and platform
// text views (texts of any bytes, carets anywhere) run over a fixture screen leaves the tree sound: the focus
// names an enabled focusable node or nothing, the edit mirror's caret and anchor sit on character boundaries
// of its text, and every scroll offset stays within its range.
#include "ov_app/ui/input.hpp"
#include "ov_app/ui/text.hpp"
#include "ov_app/ui/tree.hpp"
#include "ov_devices/input/keys.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using namespace ov_app::ui::tree;

// Hands out the script one byte at a time. Past the end byte() gives 0, so an operation cut short
// is still finished, with zeros; done() is asked only between operations.
struct Bytes {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  bool done() const { return at >= size; }
  std::uint8_t byte() { return at < size ? data[at++] : 0; }
  // Both ends are reached: with a range of 820, byte 0 gives 0, byte 128 about 411.6 and byte 255
  // gives 820 itself, which is past the 800 wide screen.
  float coord(float range) { return static_cast<float>(byte()) / 255.0f * range; }
};

// Submits the same nodes in the same order each frame; only value and count vary. There are three
// tabs but count % 4 reaches 3, so every fourth frame passes a number that is no tab's index.
void build(Builder& b, const std::string& value, std::uint8_t count) {
  b.text_field("name", value, "Name", (count & 1) != 0, 12);
  b.text_field("secret", "pass\xC3\xA9", "", true, 8);
  b.tabs("tabs", {"One", "Two", "Three"}, count % 4, 1);
  b.stepper("volume", "50 %", 60);
  b.confirm_button("reset", "Reset", "Sure?", 2);
  b.push(named_key(b.key, "slider"), NodeKind::Slider, SliderData{0.5f, 0.0f, 1.0f, 0.1f, {}});
  b.push(named_key(b.key, "toggle"), NodeKind::Toggle, ToggleData{});
  UiStyle list;
  list.spacing = 2;
  const auto scroll = b.push(named_key(b.key, "list"), NodeKind::Scroll, list);
  b.tree->nodes[scroll].height = SizeRule::fixed(120);
  const auto saved = b.enter(scroll, named_key(b.key, "list"));
  for (std::uint64_t i = 0; i < 12; ++i) {
    b.key = index_key(named_key(kRootKey, "list"), i);
    // Row 5 is a disabled row between enabled ones, where the focus must not rest. The flags are
    // put back after each row, or the later rows and the grid would be disabled too.
    if (i == 5) b.flags = 0;
    b.row("Row", "value", i == 2);
    b.flags = kEnabled;
  }
  b.leave(saved, scroll);
  UiStyle grid;
  grid.direction = Direction::Grid;
  grid.columns = 3;
  const auto box = b.push(named_key(b.key, "grid"), NodeKind::Box, grid);
  const auto g = b.enter(box, named_key(b.key, "grid"));
  for (std::uint64_t i = 0; i < 5; ++i) b.push(index_key(b.key, i), NodeKind::Swatch, SwatchData{});
  b.leave(g, box);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using ov_platform::input::TouchPhase;
  Bytes in{data, size};
  UiTree tree;
  ov_platform::input::InputFrame frame;
  std::string value = "caf\xC3\xA9";
  std::uint8_t frame_count = 0;
  // Operations 0 to 7 only gather input in the frame and operation 8 runs it, so whatever follows
  // the last 8 is never run.
  while (!in.done()) {
    // The higher bits of the same byte serve as options: 3 and 21 both select case 3, but 21 has
    // bit 0x10 set, so its key is held instead of pressed.
    const std::uint8_t op = in.byte();
    switch (op % 9) {
      case 0:
        frame.pointer = std::array<float, 2>{in.coord(820), in.coord(620)};
        break;
      case 1:
        frame.buttons_pressed = in.byte() & 7;
        frame.buttons_held = in.byte() & 7;
        break;
      case 2:
        frame.wheel = static_cast<float>(static_cast<std::int8_t>(in.byte())) / 16.0f;
        break;
      case 3: {
        const std::uint8_t k = in.byte() % ov_platform::input::keys::kKeyCount;
        if ((op & 0x10) != 0) {
          frame.keys_held.push_back(k);
        } else {
          frame.keys_pressed.push_back(k);
        }
        // A held key outlives the frame, so the list is bounded here by dropping the oldest.
        if (frame.keys_held.size() > 4) frame.keys_held.erase(frame.keys_held.begin());
        break;
      }
      case 4: {
        if (!frame.pad_state) frame.pad_state.emplace();
        frame.pad_state->pressed = static_cast<std::uint32_t>(in.byte()) << (in.byte() % 12);
        frame.pad_state->held = static_cast<std::uint32_t>(in.byte()) << 8;
        // Sticks run from -1 to 1 and are never exactly centred: 127 gives about -0.004 and 128
        // about 0.004.
        frame.pad_state->sticks[0] = in.coord(2) - 1;
        frame.pad_state->sticks[1] = in.coord(2) - 1;
        break;
      }
      case 5: {
        ov_platform::input::TouchReport t{};
        t.id = in.byte() % 3;
        t.position = {in.coord(820), in.coord(620)};
        t.start = t.position;
        t.movement = {in.coord(40) - 20, in.coord(40) - 20};
        t.phase = static_cast<TouchPhase>(in.byte() % 5);
        frame.touches.push_back(t);
        break;
      }
      case 6: {
        // The platform's view of the edited field: any bytes, the caret and anchor anywhere.
        ov_platform::input::text::TextView view;
        // At most 15 bytes of text, while the caret and anchor go up to 255, so they often lie
        // past its end.
        const std::size_t n = in.byte() % 16;
        for (std::size_t i = 0; i < n; ++i) view.text.push_back(static_cast<char>(in.byte()));
        view.cursor = in.byte();
        view.anchor = in.byte();
        if ((op & 0x10) != 0) view.composition = std::make_pair<std::size_t, std::size_t>(in.byte(), in.byte());
        frame.text_view = std::move(view);
        break;
      }
      case 7:
        frame.text_view.reset();
        break;
      default: {
        // One frame: build, input, hand over; the screen keeps what was submitted.
        Builder b = tree.begin({800, 600}, UiStyle{});
        build(b, value, frame_count);
        const float dt = static_cast<float>(in.byte()) / 200.0f;
        ov_app::ui::handle_input(tree, {frame, 1.0f + static_cast<float>(op >> 5) * 0.25f, dt});
        // A submitted text becomes the value of the next build, so later frames start from text
        // that came out of the edits.
        for (const UiEvent& e : tree.events) {
          if (e.kind == EventKind::TextSubmitted) value = tree.edit.text;
        }
        if (tree.focus) {
          const auto f = tree.find(*tree.focus);
          if (!f || !tree.nodes[*f].enabled() || !is_focusable(tree.nodes[*f].kind)) std::abort();
        }
        if (tree.editing && tree.edit.mode == 0) {
          const std::string& t = tree.edit.text;
          if (ov_app::ui::text::is_valid_caret(t, tree.edit.cursor) == false) std::abort();
          if (ov_app::ui::text::is_valid_caret(t, tree.edit.anchor) == false) std::abort();
        }
        for (const ScrollState& s : tree.scrolls) {
          // Content shorter than the viewport makes the difference negative; the limit is then 0
          // and so must the offset be. The negated test also stops on a NaN, which fails every
          // comparison.
          if (!(s.offset >= 0 && s.offset <= std::max(s.content - s.viewport, 0.0f))) std::abort();
        }
        ov_platform::input::text::TextInputRequest request;
        ov_app::ui::hand_text_input(tree, request);
        // Only what belongs to a single frame is cleared. The pointer, held keys and buttons, pad
        // and text view carry over until an operation changes them.
        frame.keys_pressed.clear();
        frame.buttons_pressed = 0;
        frame.wheel = 0;
        frame.touches.clear();
        ++frame_count;
        break;
      }
    }
  }
  return 0;
}
