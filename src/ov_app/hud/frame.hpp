// This file defines `HudFrame`, the HUD's input of one frame: the player's vitals, action slots, purse and
// quick item, the fallen screen's texts, the action prompt, the message mode, the layout flags, the pause and the
// curtain notice. The frame step fills it afresh every frame (`clear` keeps the storage of its lists and texts);
// the HUD build (draw_hud.hpp) and the overlays after it (pause.hpp) only read it.
#pragma once

#include "ov_app/hud/law.hpp"
#include "ov_app/hud/pause.hpp"
#include "ov_app/hud/rows.hpp"
#include "ov_app/controls/hud_layout.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ov_app::play::hud {

// One slot of the action bar.
struct ActionSlot {
  double cost = 0.0;      // stamina the slot's action costs
  std::uint8_t key = 0;   // slot number from 0, shown as key + 1
  std::uint8_t kind = 6;  // 0..5 the spells fire, ice, lightning, mend, wind, brambles; 6 sword; 7 bow
};

inline constexpr std::uint8_t kNoItem = 255;

// A plate over a foe: its anchor on the screen in pixels from the top left, the camera's distance to it and
// the foe's health and level.
struct FoePlate {
  float x = 0.0f, y = 0.0f;
  double distance = 0.0;
  double health = 0.0, max_health = 0.0;
  std::uint32_t level = 0;
};

// The touch stick as the HUD draws it, in touch-layout units: where it began, the knob's offset from there,
// its state (2 not in use; else in use, bit 0 set while held) and its radius.
struct TouchStick {
  std::array<float, 2> base{};
  std::array<float, 2> knob{};
  std::uint8_t state = 2;
  float radius = 56.0f;
};

struct HudFrame {
  std::uint32_t mode = 0;  // 1 message mode: only the vignette and the message line
  double message_time = 0.0;
  std::string message_text;
  std::uint32_t player_level = 0;
  double health = 0.0, max_health = 0.0;
  double stamina = 0.0, max_stamina = 0.0;
  std::vector<ActionSlot> slots;
  std::uint8_t selected_slot = 0;
  bool sheathed = false;
  std::optional<std::uint32_t> coins;
  std::uint8_t quick_item = kNoItem;
  std::uint32_t quick_count = 0;
  std::string quick_label;
  std::string use_label;
  std::optional<std::string> wake_place;
  std::optional<std::string> pack;
  std::optional<ActionPrompt> prompt;
  std::vector<FoePlate> plates;           // ascending by the foes' ids
  std::vector<hud_layout::TouchButton> touch_buttons;  // in layout order, touch-layout units
  TouchStick stick;
  std::array<std::string, 4> choice_labels;  // the first four weapon keys, for the law display's choices
  std::uint8_t input_kind = 0;  // 0 keyboard and mouse, 1 gamepad, 2 touch
  bool touch = false;           // touch controls shown
  bool hidden = false;          // touch controls and prompt hidden (a screen covers the game)
  bool fallen = false;
  bool fallen_suppressed = false;
  bool aim_hidden = false;
  bool chat_on_touch = false;
  bool info_lines = false;
  std::int64_t tick = 0;                 // the simulation tick shown, for the law display's timings
  bool paused = false;                   // the world is paused: the "Pause" word
  std::optional<CurtainNotice> curtain;  // the curtain notice, when one is up

  // Back to the empty record, keeping the storage of the lists and texts.
  void clear() {
    std::vector<ActionSlot> kept_slots = std::move(slots);
    std::vector<FoePlate> kept_plates = std::move(plates);
    std::vector<hud_layout::TouchButton> kept_buttons = std::move(touch_buttons);
    std::string kept_message = std::move(message_text), kept_quick = std::move(quick_label),
                kept_use = std::move(use_label);
    *this = HudFrame{};
    slots = std::move(kept_slots);
    slots.clear();
    plates = std::move(kept_plates);
    plates.clear();
    touch_buttons = std::move(kept_buttons);
    touch_buttons.clear();
    message_text = std::move(kept_message);
    message_text.clear();
    quick_label = std::move(kept_quick);
    quick_label.clear();
    use_label = std::move(kept_use);
    use_label.clear();
  }
};

// The HUD build's scratch, kept from frame to frame so that a warm frame reuses its storage.
struct HudScratch {
  std::vector<PromptPiece> pieces;
  std::string text;
  std::string second;
  law::LawScratch law;
};

}  // namespace ov_app::play::hud
