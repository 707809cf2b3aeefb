/*
 * Runs the emote and quick-message wheel as a small state machine held in `WheelState`: closed,
 * open, or open with a slot picked. Each frame `wheel_step` handles forced closing, then opening
 * by keys, touch or pad, then picking, and last the release that confirms. Picking only records a
 * slot; `confirm` closes the wheel and turns the slot into an outcome for the caller to carry out.
 * Touch taps are tested against the boxes of `wheel_geometry`, so hits follow the same layout the
 * HUD draws.
 */
#include "ov_app/controls/wheel.hpp"

#include "ov_base/math.hpp"
#include "ov_rules/wheel.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

namespace ov_app::controls::wheel {
namespace {

using ov_app::controls::pad_bits::kDown;
using ov_app::controls::pad_bits::kLb;
using ov_app::controls::pad_bits::kLeft;
using ov_app::controls::pad_bits::kRight;
using ov_app::controls::pad_bits::kUp;
using ov_app::controls::pad_bits::kView;

// `slot`, `kind` and `riding_at_open` keep their values, and `confirm` relies on that when it
// reads the last two after closing. Clearing the hold timer means an LB still held must gather the
// full `kPadHold` again before the wheel reopens.
void close(WheelState& wheel) {
  wheel.phase = Phase::Closed;
  wheel.hold_running = false;
  wheel.hold_time = 0.0f;
}

// Going back to Open drops an earlier pick, so switching from emotes to messages cannot confirm
// the old slot. `slot` itself is left stale and counts only while the phase is Picked.
void open_as(WheelState& wheel, WheelKind kind, WheelMode mode, bool riding) {
  wheel.phase = Phase::Open;
  wheel.offset = {0.0f, 0.0f};
  wheel.kind = kind;
  wheel.mode = mode;
  wheel.riding_at_open = riding;
}

// A later pick simply replaces this one; nothing takes effect until `confirm`.
void pick(WheelState& wheel, std::uint8_t slot) {
  wheel.phase = Phase::Picked;
  wheel.slot = slot;
}

// The D-pad's slot: up 0, right 2, down 4, left 6.
std::optional<std::uint8_t> dpad_slot(std::uint32_t pressed) {
  // When several directions are pressed in one frame the first test wins: up with right gives slot
  // 0.
  if ((pressed & kUp) != 0) return 0;
  if ((pressed & kRight) != 0) return 2;
  if ((pressed & kDown) != 0) return 4;
  if ((pressed & kLeft) != 0) return 6;
  return std::nullopt;
}

// The lambda takes unsigned char because `std::tolower` is undefined for negative values other
// than EOF.
std::string lower(std::string_view name) {
  std::string out(name);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Judges by the state at confirmation, not at opening. `e` must be 0 to 7, since it indexes
// `kEmotes` for the feed text.
WheelOutcome run_emote(std::uint8_t e, const WheelFrame& frame) {
  WheelOutcome out;
  if (frame.riding) {
    if (allowed_on_horseback(e)) {
      out.emote = e;
    } else {
      out.feed = "Not on horseback";
    }
  } else if (frame.movement_asked) {
    out.feed = fmt::format("Stand still to {}", lower(kEmotes[e]));
  } else {
    out.emote = e;
  }
  return out;
}

WheelOutcome confirm(WheelState& wheel, const WheelFrame& frame) {
  // The phase must be read before `close` overwrites it. A release without a pick closes the wheel
  // and returns an empty outcome.
  const bool picked = wheel.phase == Phase::Picked;
  const std::uint8_t slot = wheel.slot;
  close(wheel);
  if (!picked) return {};
  if (wheel.kind == WheelKind::QuickMessages) {
    WheelOutcome out;
    out.quick_message = slot;
    return out;
  }
  // A wheel opened in the saddle refuses silently, even if the player has dismounted since. One
  // opened on foot passes here, and `run_emote` then tells a player who has mounted why the emote
  // is refused.
  if (wheel.riding_at_open && !allowed_on_horseback(slot)) return {};
  return run_emote(slot, frame);
}

}  // namespace

// By the order of `kEmotes` these are Wave, Cheer, Point, Salute and Laugh.
bool allowed_on_horseback(std::uint8_t emote) { return emote <= 3 || emote == 6; }

// The cosine is subtracted because screen y grows downwards. Slot 2 has angle 90°, sine 1 and
// cosine 0, so it lies straight to the right of the centre.
std::array<float, 2> Geometry::slot_centre(std::uint8_t k) const {
  const double angle = k * (std::numbers::pi / 4.0);
  return {static_cast<float>(centre[0] + radius * ov_base::sin(angle)),
          static_cast<float>(centre[1] - radius * ov_base::cos(angle))};
}

// A closed wheel gets the emote proportions. For emotes at 640 × 360 units, `s` is 0.86 × 360 =
// 309.6 and the box width would be 68.1, so the minimum of 70 applies.
Geometry wheel_geometry(const WheelState& wheel, float w, float h) {
  const bool quick = wheel.open() && wheel.kind == WheelKind::QuickMessages;
  const float s = std::min({0.86f * w, 0.86f * h, 400.0f});
  return {s, {w / 2.0f, h / 2.0f}, (quick ? 0.38f : 0.37f) * s, std::max((quick ? 0.27f : 0.22f) * s, 70.0f),
          h > 430.0f ? 36.0f : 30.0f};
}

std::optional<std::uint8_t> wheel_slot_at(const Geometry& g, std::array<float, 2> p) {
  for (std::uint8_t k = 0; k < 8; ++k) {
    const auto [cx, cy] = g.slot_centre(k);
    const float x = cx - g.box_width / 2.0f;
    const float y = cy - g.box_height / 2.0f;
    // The left and top edges belong to the box, the right and bottom edges do not. Where boxes
    // overlap, the lower slot wins.
    if (x <= p[0] && p[0] < x + g.box_width && y <= p[1] && p[1] < y + g.box_height) return k;
  }
  return std::nullopt;
}

WheelOutcome wheel_step(WheelState& wheel, const WheelFrame& frame) {
  if (frame.closes) {
    close(wheel);
    return {};
  }
  const action_input::ScreenPresses none;
  const action_input::ScreenPresses& presses = frame.presses != nullptr ? *frame.presses : none;

  // Opening by keys.
  if (presses.emote_pressed) {
    // Pressing the emote key while the emote wheel is open keeps its pick, offset and mode. It
    // also takes the branch, so a quick-chat press in the same frame is ignored.
    if (!(wheel.open() && wheel.kind == WheelKind::Emotes)) {
      open_as(wheel, WheelKind::Emotes, WheelMode::KeysAndMouse, frame.riding);
    }
  } else if (presses.quick_chat_pressed && !(wheel.open() && wheel.kind == WheelKind::QuickMessages)) {
    open_as(wheel, WheelKind::QuickMessages, WheelMode::KeysAndMouse, frame.riding);
  }

  // Touch's emote button opens or closes, and nothing else happens.
  if (frame.touch_emote_tap) {
    if (wheel.open()) {
      close(wheel);
    } else {
      open_as(wheel, WheelKind::Emotes, WheelMode::Touch, frame.riding);
    }
    // Ending the frame here keeps a tap delivered with the button press from also picking a slot
    // or closing the wheel it just opened.
    return {};
  }

  // The pad: LB held opens the emotes; View with the D-pad opens the quick messages at the slot.
  const std::uint32_t pad_held = frame.pad != nullptr ? frame.pad->held : 0;
  // A missing pad counts as holding nothing, so a wheel in Pad mode is confirmed by the release
  // test below if the pad disappears.
  const std::uint32_t pad_down = frame.pad != nullptr ? frame.pad->pressed : 0;
  if (frame.pad != nullptr) {
    if ((pad_held & kLb) != 0 && (pad_held & kView) == 0) {
      wheel.hold_running = true;
      // With frames of 0.2 s the first gives 0.2 and opens nothing; the second gives 0.4, past
      // `kPadHold`, and opens the wheel.
      wheel.hold_time += static_cast<float>(frame.dt);
      if (wheel.hold_time >= kPadHold && !wheel.open()) {
        open_as(wheel, WheelKind::Emotes, WheelMode::Pad, frame.riding);
      }
    } else {
      wheel.hold_running = false;
      wheel.hold_time = 0.0f;
      if (const auto slot = dpad_slot(pad_down); slot && (pad_held & kView) != 0) {
        // Further D-pad presses with View held only move the pick; any other wheel is replaced
        // first.
        if (!(wheel.open() && wheel.kind == WheelKind::QuickMessages && wheel.mode == WheelMode::Pad)) {
          open_as(wheel, WheelKind::QuickMessages, WheelMode::Pad, frame.riding);
        }
        pick(wheel, *slot);
      }
    }
  }
  if (!wheel.open()) return {};

  // Picking.
  if (presses.numbered) {
    // A number key confirms at once, in whichever mode the wheel was opened.
    pick(wheel, presses.choice);
    return confirm(wheel, frame);
  }
  switch (wheel.mode) {
    case WheelMode::KeysAndMouse: {
      auto& [ox, oy] = wheel.offset;
      ox += static_cast<float>(frame.mouse_motion[0] / frame.scale);
      oy += static_cast<float>(frame.mouse_motion[1] / frame.scale);
      const float length = std::sqrt(ox * ox + oy * oy);
      // The stored offset itself is cut, so moving back takes effect at once. After a motion of
      // 300 to the right it is 90, not 300, and there is no surplus to undo first.
      if (length > kMouseReach) {
        ox = ox / length * kMouseReach;
        oy = oy / length * kMouseReach;
      }
      // A short offset yields no sector and leaves an earlier pick standing. The threshold is 0.3
      // × 90 = 27 units: 20 upwards picks nothing, 30 picks slot 0.
      if (const auto slot = ov_rules::wheel::wheel_sector(ox, oy, kMouseReach)) pick(wheel, *slot);
      break;
    }
    case WheelMode::Pad:
      if (frame.pad != nullptr) {
        const float x = frame.pad->sticks[2];
        const float y = -frame.pad->sticks[3];  // the pad's y points up, the screen's down
        // A stick near its centre keeps the last pick, so it may spring back before LB is let go.
        if (std::sqrt(x * x + y * y) > 0.5f) {
          if (const auto slot = ov_rules::wheel::wheel_sector(x, y, 1.0)) pick(wheel, *slot);
        }
        // Tested after the stick, so the D-pad wins when both point somewhere in one frame.
        if (const auto slot = dpad_slot(pad_down)) pick(wheel, *slot);
      }
      break;
    case WheelMode::Touch:
      if (frame.interface_tap) {
        const auto slot = wheel_slot_at(wheel_geometry(wheel, frame.width, frame.height), *frame.interface_tap);
        if (!slot) {
          close(wheel);
          return {};
        }
        pick(wheel, *slot);
        return confirm(wheel, frame);
      }
      // Touch has no button to let go, so it leaves before the release test and the wheel stays
      // open until a tap.
      return {};
  }

  // Confirming when the opening key or button is let go.
  bool released = false;
  if (wheel.mode == WheelMode::KeysAndMouse) {
    released = wheel.kind == WheelKind::Emotes ? !presses.emote_held : !presses.quick_chat_held;
  } else {
    released = (pad_held & (wheel.kind == WheelKind::Emotes ? kLb : kView)) == 0;
  }
  // Release is tested after picking, so movement in the very frame of the release still counts.
  return released ? confirm(wheel, frame) : WheelOutcome{};
}

}  // namespace ov_app::controls::wheel
