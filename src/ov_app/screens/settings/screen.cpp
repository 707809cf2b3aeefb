/*
 * Runs one settings frame in a fixed order: age the notice, leave early while presets are
 * measured, refresh texts whose source changed, build the tree, feed it input, then read its
 * events. Building records widget keys in `SettingsScreen`, and the event loops compare against
 * those keys, so the tree must be built before events are read. A key capture moves from idle
 * through starting to armed over successive frames. Until it is idle again the tree receives an
 * empty input frame, so the awaited key cannot also work a widget.
 */
#include "ov_app/screens/settings/screen.hpp"

#include "ov_app/ui/kit.hpp"
#include "ov_app/screens/settings/changes.hpp"
#include "ov_app/screens/settings/pages.hpp"
#include "ov_devices/input/keys.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <iterator>
#include <optional>

namespace ov_app::ui::screens::settings {
namespace {

using tree::Builder;
using tree::NodeKind;
using ov_platform::input::InputDevice;

constexpr std::uint32_t kPadB = 1u << 1;

void heading(Builder& b, std::string_view text, float size) {
  tree::HeadingData d;
  d.size = size;
  d.text = b.tree->append_text(text);
  b.push(tree::tag_key(b.key, "title"), NodeKind::Heading, d);
}

void detecting_screen(SettingsScreen& s, tree::UiTree& tree, const UiInput& input, std::array<float, 2> size) {
  // Drops a pending capture, so a key pressed after the measuring ends is not bound to an action
  // chosen before it.
  s.capture_phase = kCaptureIdle;
  tree::UiStyle root;
  root.spacing = 10;
  root.panel = 7;
  root.cross = tree::Align::Center;
  root.justify = tree::Justify::Center;
  Builder b = tree.begin(size, root);
  heading(b, "Detecting\xE2\x80\xA6", size[1] > 480 ? 34 : 24);
  b.label("Measuring each graphics preset on this machine", 16, 0);
  b.label("A few seconds: the picture changes behind this while it does", 14, 2);
  // The tree still gets its pass with the real scale and time step, but with empty input, so
  // presses made during measuring do nothing here.
  const ov_platform::input::InputFrame nothing{};
  handle_input(tree, UiInput{nothing, input.pixel_scale, input.dt});
}

// What an armed capture takes from the frame's raw input, if anything.
std::optional<CaptureResult> captured(const ov_platform::input::InputFrame& in) {
  namespace keys = ov_platform::input::keys;
  // Keys win over mouse buttons, then the pad, then touches. With several keys in one frame the
  // first is taken and the rest are dropped.
  if (!in.keys_pressed.empty()) {
    const std::uint8_t code = in.keys_pressed.front();
    if (code == keys::code(keys::Key::Backspace) || code == keys::code(keys::Key::Delete)) {
      return CaptureResult{CaptureResult::Kind::Clear, {}};
    }
    if (code == keys::code(keys::Key::Escape)) return CaptureResult{CaptureResult::Kind::Cancel, {}};
    // The first field of a binding tells its source: 0 for a key code, 1 for a mouse button
    // number.
    return CaptureResult{CaptureResult::Kind::Bind, play::input_map::KeyBinding{0, code}};
  }
  if (in.buttons_pressed != 0) {
    // The lowest set bit wins: 0b110 gives button 1. The zero check above matters, since a count
    // on zero would give the width of the type.
    const auto button = static_cast<std::uint8_t>(std::countr_zero(static_cast<unsigned>(in.buttons_pressed)));
    return CaptureResult{CaptureResult::Kind::Bind, play::input_map::KeyBinding{1, button}};
  }
  // Other pad buttons fall through and leave the capture armed.
  if (in.pad_state && (in.pad_state->pressed & kPadB) != 0) return CaptureResult{CaptureResult::Kind::Cancel, {}};
  // A finger already down, such as one still resting after tapping the slot, is not in the Started
  // phase and does not cancel.
  for (const auto& touch : in.touches) {
    if (touch.phase == ov_platform::input::TouchPhase::Started) return CaptureResult{CaptureResult::Kind::Cancel, {}};
  }
  return std::nullopt;
}

void capture_prompt(Builder& b, SettingsScreen& s) {
  s.scratch.clear();
  fmt::format_to(std::back_inserter(s.scratch),
                 "Press a key or mouse button for \xE2\x80\x9C{}\xE2\x80\x9D \xC2\xB7 Esc cancels \xC2\xB7 Delete clears",
                 action_caption(s.capture_action));
  kit::left_label(b, s.scratch, 16, 1);
}

std::uint64_t back_button(Builder& b) { return b.button("back", "Back"); }

void build_tree(SettingsScreen& s, tree::UiTree& tree, std::array<float, 2> size, InputDevice device,
                const SettingsView& view) {
  const float w = size[0], h = size[1];
  const bool short_screen = h <= 480;
  // Takes 8% of the height, capped at 80: 600 gives 48, and 1200 would give 96 but is held at 80.
  const float margin = short_screen ? 8.0f : std::clamp(0.08f * h, 16.0f, 80.0f);
  const bool capturing = s.capture_phase != kCaptureIdle;
  tree::UiStyle root;
  root.pad_top = margin;
  root.panel = 3;
  root.cross = tree::Align::Center;
  Builder b = tree.begin(size, root);
  if (device == InputDevice::Touch) b.control_height = 44;
  // Cleared before building, so a widget left out of this frame has key 0, which the event code
  // skips, instead of a stale key from another page.
  s.row_keys.fill(0);
  for (auto& slots : s.slot_keys) slots = {0, 0};
  s.reset_key = 0;
  s.back_key = 0;

  tree::UiStyle frame;
  const float pad = short_screen || w <= 520 ? 12.0f : 24.0f;
  frame.pad_left = frame.pad_top = frame.pad_right = frame.pad_bottom = pad;
  frame.spacing = 8;
  frame.panel = 1;
  frame.cross = tree::Align::Stretch;
  const std::uint64_t frame_key = tree::named_key(b.key, "settings");
  const std::uint32_t box = b.push(frame_key, NodeKind::Box, frame);
  // Inside the frame `b.key` is the frame's own key, so "bar", "body" and "footer" are named
  // beneath it. Each `enter` needs its matching `leave`, innermost first.
  const Builder::Saved in_frame = b.enter(box, frame_key);
  if (!short_screen) heading(b, "Settings", 34);

  tree::UiStyle bar;
  bar.pad_bottom = 5;
  bar.spacing = 8;
  bar.direction = tree::Direction::Row;
  bar.panel = 6;
  bar.cross = tree::Align::Center;
  const std::uint64_t bar_key = tree::named_key(b.key, "bar");
  const std::uint32_t bar_box = b.push(bar_key, NodeKind::Box, bar);
  const Builder::Saved in_bar = b.enter(bar_box, bar_key);
  // On a short screen the capture prompt takes the place of the tabs. They are then not built, and
  // `tabs_key` keeps its earlier value, which still serves as the default focus below.
  if (!short_screen || !capturing) s.tabs_key = b.tabs("tabs", kTabTitles, s.tab, 1);
  if (short_screen) {
    if (!capturing) {
      // The filling space pushes Back to the far end of the bar.
      b.push(tree::tag_key(b.key, "space"), NodeKind::Space, tree::SpaceData{});
      b.last_node().width = tree::SizeRule::fill();
      s.back_key = back_button(b);
    } else {
      capture_prompt(b, s);
    }
  }
  b.leave(in_bar, bar_box);

  tree::UiStyle body;
  body.spacing = short_screen ? 0 : 4;
  body.cross = tree::Align::Stretch;
  const std::uint64_t body_key = tree::named_key(b.key, "body");
  const std::uint32_t body_box = b.push(body_key, NodeKind::Scroll, body);
  const Builder::Saved in_body = b.enter(body_box, body_key);
  kit::PageContext ctx;
  ctx.scratch = &s.scratch;
  ctx.touch = device == InputDevice::Touch;
  ctx.short_screen = short_screen;
  build_page(b, ctx, view, s.tab, s);
  // The page collects its row keys in the context, so they must be copied out before the context
  // goes away.
  s.row_keys = ctx.row_keys;
  b.leave(in_body, body_box);
  tree.node(body_box).width = tree::SizeRule::fill();
  tree.node(body_box).height = tree::SizeRule::fill();

  if (!short_screen) {
    tree::UiStyle footer;
    footer.spacing = 8;
    footer.direction = tree::Direction::Row;
    footer.cross = tree::Align::Center;
    footer.justify = tree::Justify::SpaceBetween;
    const std::uint64_t footer_key = tree::named_key(b.key, "footer");
    const std::uint32_t footer_box = b.push(footer_key, NodeKind::Box, footer);
    const Builder::Saved in_footer = b.enter(footer_box, footer_key);
    // No Back or reset is built during a capture, so both keys stay 0.
    if (capturing) {
      capture_prompt(b, s);
    } else {
      s.back_key = back_button(b);
      if (s.tab == static_cast<std::uint8_t>(Tab::Controls)) {
        kit::left_label(b, "Change the keys in the Input tab", 13, 4);
      } else {
        s.reset_key = b.confirm_button("reset", "Reset this tab", "Reset? Press again", 0);
      }
    }
    b.leave(in_footer, footer_box);
  }
  b.leave(in_frame, box);
  // A width of 600 gives 568, and 1200 stops at 960. Short screens lose 16 in height, the 8 of top
  // margin and 8 below; taller ones keep 16 below.
  tree.node(box).width = tree::SizeRule::fixed(std::min(w - 32.0f, 960.0f));
  tree.node(box).height = tree::SizeRule::fixed(short_screen ? h - 16.0f : h - margin - 16.0f);
  tree.default_focus = s.tabs_key;
}

}  // namespace

std::string detect_summary(const MeasureResult& r) {
  std::string text = fmt::format("Found: {} \xC2\xB7 a {:.0f} Hz screen, aiming at {:.0f} ms a frame",
                                 quality::preset_display_name(r.chosen), r.refresh_hz, r.aim_ms);
  for (std::size_t i = 0; i < r.measured.size(); ++i) {
    fmt::format_to(std::back_inserter(text), "{}{} {:.1f} ms", i == 0 ? " \xC2\xB7 " : ", ",
                   quality::preset_display_name(r.measured[i].first), r.measured[i].second);
  }
  // The suffix also needs at least one measured preset, so an empty run ends after the aim.
  if (!r.measured.empty() && !r.fixed_aim) text += " (by the frames)";
  return text;
}

void settings_screen(SettingsScreen& s, tree::UiTree& tree, const UiInput& input, std::array<float, 2> size,
                     InputDevice device, const SettingsView& view, SettingsChanges& changes, SettingsNav& nav) {
  // A negative time step counts as zero, so the clock cannot run backwards and prolong a notice.
  s.clock += std::max(0.0f, input.dt);
  if (s.notice && s.clock > s.notice_until) s.notice.reset();
  // Starts from the current state, so a frame that touches nothing keeps a running test going. It
  // is set before the early return, so measuring does not stop the test either.
  changes.mic_test = view.mic_testing;
  if (view.graphics.measuring) {
    detecting_screen(s, tree, input, size);
    return;
  }
  // Label texts are rebuilt only when the key map differs from the one they were made from, which
  // spares a steady frame the work.
  if (!s.labels_from || !(*s.labels_from == view.keys)) {
    slot_texts(view.keys, s.key_labels);
    s.labels_from = view.keys;
  }
  if (const auto& m = view.graphics.last_measuring) {
    const std::pair<quality::Preset, double> from{m->chosen, m->seconds};
    // The seconds are compared by bits, so a NaN equals itself and does not rebuild the message on
    // every frame.
    if (!s.summarised || s.summarised->first != from.first ||
        std::bit_cast<std::uint64_t>(s.summarised->second) != std::bit_cast<std::uint64_t>(from.second)) {
      s.summarised = from;
      s.detect_message = detect_summary(*m);
    }
  }
  std::optional<CaptureResult> capture;
  const bool was_capturing = s.capture_phase != kCaptureIdle;
  // Lets one whole frame pass unread: a slot activated in frame 1 ignores the input of frame 2 and
  // is first read in frame 3.
  if (s.capture_phase == kCaptureStarting) {
    s.capture_phase = kCaptureArmed;
  } else if (s.capture_phase == kCaptureArmed) {
    capture = captured(input.state);
  }
  // The device is part of the cache key, because the tables differ by device even with the same
  // keys. Other tabs skip this, and the comparison catches up on return.
  if (s.tab == static_cast<std::uint8_t>(Tab::Controls) &&
      (!s.help_from || !(s.help_from->first == view.keys) || s.help_from->second != device)) {
    s.help_tables = help_tables(view.keys, device);
    s.help_from = std::pair{view.keys, device};
  }
  build_tree(s, tree, size, device, view);
  if (!was_capturing) {
    handle_input(tree, input);
  } else {
    const ov_platform::input::InputFrame nothing{};
    handle_input(tree, UiInput{nothing, input.pixel_scale, input.dt});
  }

  bool closing = false;
  if (was_capturing) {
    if (capture) {
      s.capture_phase = kCaptureIdle;
      // The view is read-only, so the capture edits a copy, and a change is reported only if the
      // copy ends up different. A cancelled capture therefore reports none.
      KeyMap copy = view.keys;
      if (std::optional<std::string> notice = apply_capture(copy, s.capture_action, s.capture_slot, *capture)) {
        s.notice = std::move(notice);
        s.notice_action = s.capture_action;
        s.notice_until = s.clock + 3.0f;
      }
      if (!(copy == view.keys)) changes.keys = copy;
    }
  } else {
    bool back = false;
    for (const tree::UiEvent& e : tree.events) {
      if (e.key == s.tabs_key && e.kind == tree::EventKind::ChoiceChanged) {
        // Clamped before narrowing to eight bits: 256 becomes tab 5 instead of wrapping to 0.
        s.tab = static_cast<std::uint8_t>(std::min<std::uint64_t>(e.index, 5));
        s.notice.reset();
      }
      if (e.key == s.back_key && s.back_key != 0 && e.kind == tree::EventKind::Activated) back = true;
    }
    // Back wins over other events of the frame: slot presses and page edits are not looked at, and
    // the microphone test is switched off.
    if (back) {
      nav.back = true;
      closing = true;
      changes.mic_test = false;
    } else {
      for (std::size_t a = 0; a < kActionCount; ++a) {
        for (std::size_t slot = 0; slot < 2; ++slot) {
          const std::uint64_t k = s.slot_keys[a][slot];
          if (k == 0) continue;
          for (const tree::UiEvent& e : tree.events) {
            if (e.key == k && e.kind == tree::EventKind::Activated) {
              s.capture_slot = slot;
              s.capture_action = static_cast<std::uint8_t>(a);
              s.capture_phase = kCaptureStarting;
              s.notice.reset();
            }
          }
        }
      }
      // Runs after the slot loop, so a true result also drops a capture that began in this same
      // frame.
      if (apply_changes(view, s, tree.events, changes)) {
        s.capture_phase = kCaptureIdle;
        s.notice.reset();
      }
    }
  }
  // Evaluated after the tab events, so entry is reported once, in the frame the tab is chosen.
  // Closing counts as leaving, so reopening on this tab reports entry again.
  const bool on_sound = s.tab == static_cast<std::uint8_t>(Tab::Sound) && !closing;
  if (on_sound && !s.was_on_sound) changes.sound_tab_entered = true;
  s.was_on_sound = on_sound;
}

}  // namespace ov_app::ui::screens::settings
