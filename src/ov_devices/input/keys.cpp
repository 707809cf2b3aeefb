/*
 * Translates between a key's code byte, its W3C name and its SDL scancode. One constant table
 * holds the name and scancode of each key, and the row index is the code, so going from code to
 * name is an index and going from name to code is a scan. A second table, inverted from the first
 * at compile time, answers scancode lookups in one step. Nothing here changes at run time, so the
 * functions may be called in any order.
 */
#include "ov_devices/input/keys.hpp"

#include <SDL.h>

#include <array>

namespace ov_platform::input::keys {
namespace {

// The code itself is not stored, so adding, removing or moving a row shifts the codes of the rows
// after it and has to be matched in `Key` and `kKeyCount`.
struct KeyRow {
  std::string_view name;
  SDL_Scancode scancode;
};

// One row per key, in key code order: the code is the row's index.
constexpr std::array<KeyRow, kKeyCount> kKeys = {{
    {"MetaLeft", SDL_SCANCODE_LGUI},
    {"MetaRight", SDL_SCANCODE_RGUI},
    {"Backquote", SDL_SCANCODE_GRAVE},
    {"Backslash", SDL_SCANCODE_BACKSLASH},
    {"BracketLeft", SDL_SCANCODE_LEFTBRACKET},
    {"BracketRight", SDL_SCANCODE_RIGHTBRACKET},
    {"Comma", SDL_SCANCODE_COMMA},
    {"Digit0", SDL_SCANCODE_0},
    {"Digit1", SDL_SCANCODE_1},
    {"Digit2", SDL_SCANCODE_2},
    {"Digit3", SDL_SCANCODE_3},
    {"Digit4", SDL_SCANCODE_4},
    {"Digit5", SDL_SCANCODE_5},
    {"Digit6", SDL_SCANCODE_6},
    {"Digit7", SDL_SCANCODE_7},
    {"Digit8", SDL_SCANCODE_8},
    {"Digit9", SDL_SCANCODE_9},
    {"Equal", SDL_SCANCODE_EQUALS},
    {"IntlBackslash", SDL_SCANCODE_NONUSBACKSLASH},
    {"IntlRo", SDL_SCANCODE_INTERNATIONAL1},
    {"IntlYen", SDL_SCANCODE_INTERNATIONAL3},
    {"KeyA", SDL_SCANCODE_A},
    {"KeyB", SDL_SCANCODE_B},
    {"KeyC", SDL_SCANCODE_C},
    {"KeyD", SDL_SCANCODE_D},
    {"KeyE", SDL_SCANCODE_E},
    {"KeyF", SDL_SCANCODE_F},
    {"KeyG", SDL_SCANCODE_G},
    {"KeyH", SDL_SCANCODE_H},
    {"KeyI", SDL_SCANCODE_I},
    {"KeyJ", SDL_SCANCODE_J},
    {"KeyK", SDL_SCANCODE_K},
    {"KeyL", SDL_SCANCODE_L},
    {"KeyM", SDL_SCANCODE_M},
    {"KeyN", SDL_SCANCODE_N},
    {"KeyO", SDL_SCANCODE_O},
    {"KeyP", SDL_SCANCODE_P},
    {"KeyQ", SDL_SCANCODE_Q},
    {"KeyR", SDL_SCANCODE_R},
    {"KeyS", SDL_SCANCODE_S},
    {"KeyT", SDL_SCANCODE_T},
    {"KeyU", SDL_SCANCODE_U},
    {"KeyV", SDL_SCANCODE_V},
    {"KeyW", SDL_SCANCODE_W},
    {"KeyX", SDL_SCANCODE_X},
    {"KeyY", SDL_SCANCODE_Y},
    {"KeyZ", SDL_SCANCODE_Z},
    {"Minus", SDL_SCANCODE_MINUS},
    {"Period", SDL_SCANCODE_PERIOD},
    {"Quote", SDL_SCANCODE_APOSTROPHE},
    {"Semicolon", SDL_SCANCODE_SEMICOLON},
    {"Slash", SDL_SCANCODE_SLASH},
    {"AltLeft", SDL_SCANCODE_LALT},
    {"AltRight", SDL_SCANCODE_RALT},
    {"Backspace", SDL_SCANCODE_BACKSPACE},
    {"CapsLock", SDL_SCANCODE_CAPSLOCK},
    {"ContextMenu", SDL_SCANCODE_APPLICATION},
    {"ControlLeft", SDL_SCANCODE_LCTRL},
    {"ControlRight", SDL_SCANCODE_RCTRL},
    {"Enter", SDL_SCANCODE_RETURN},
    {"ShiftLeft", SDL_SCANCODE_LSHIFT},
    {"ShiftRight", SDL_SCANCODE_RSHIFT},
    {"Space", SDL_SCANCODE_SPACE},
    {"Tab", SDL_SCANCODE_TAB},
    {"Delete", SDL_SCANCODE_DELETE},
    {"End", SDL_SCANCODE_END},
    {"Home", SDL_SCANCODE_HOME},
    {"Insert", SDL_SCANCODE_INSERT},
    {"PageDown", SDL_SCANCODE_PAGEDOWN},
    {"PageUp", SDL_SCANCODE_PAGEUP},
    {"ArrowDown", SDL_SCANCODE_DOWN},
    {"ArrowLeft", SDL_SCANCODE_LEFT},
    {"ArrowRight", SDL_SCANCODE_RIGHT},
    {"ArrowUp", SDL_SCANCODE_UP},
    {"NumLock", SDL_SCANCODE_NUMLOCKCLEAR},
    {"Pause", SDL_SCANCODE_PAUSE},
    {"ScrollLock", SDL_SCANCODE_SCROLLLOCK},
    {"Numpad0", SDL_SCANCODE_KP_0},
    {"Numpad1", SDL_SCANCODE_KP_1},
    {"Numpad2", SDL_SCANCODE_KP_2},
    {"Numpad3", SDL_SCANCODE_KP_3},
    {"Numpad4", SDL_SCANCODE_KP_4},
    {"Numpad5", SDL_SCANCODE_KP_5},
    {"Numpad6", SDL_SCANCODE_KP_6},
    {"Numpad7", SDL_SCANCODE_KP_7},
    {"Numpad8", SDL_SCANCODE_KP_8},
    {"Numpad9", SDL_SCANCODE_KP_9},
    {"NumpadAdd", SDL_SCANCODE_KP_PLUS},
    {"NumpadDecimal", SDL_SCANCODE_KP_PERIOD},
    {"NumpadDivide", SDL_SCANCODE_KP_DIVIDE},
    {"NumpadEnter", SDL_SCANCODE_KP_ENTER},
    {"NumpadMultiply", SDL_SCANCODE_KP_MULTIPLY},
    {"NumpadSubtract", SDL_SCANCODE_KP_MINUS},
    {"Escape", SDL_SCANCODE_ESCAPE},
    {"F1", SDL_SCANCODE_F1},
    {"F2", SDL_SCANCODE_F2},
    {"F3", SDL_SCANCODE_F3},
    {"F4", SDL_SCANCODE_F4},
    {"F5", SDL_SCANCODE_F5},
    {"F6", SDL_SCANCODE_F6},
    {"F7", SDL_SCANCODE_F7},
    {"F8", SDL_SCANCODE_F8},
    {"F9", SDL_SCANCODE_F9},
    {"F10", SDL_SCANCODE_F10},
    {"F11", SDL_SCANCODE_F11},
    {"F12", SDL_SCANCODE_F12},
}};
// Two sample rows stand for the order: KeyW must sit at index 43 and F12 at 105, the last. A row
// missing or added before either one shifts it and stops the build.
static_assert(kKeys[code(Key::KeyW)].name == "KeyW" && kKeys[code(Key::F12)].name == "F12",
              "the rows follow the order of Key");

// The ISO key beside Enter sends its own scancode but is the key W3C names Backslash.
constexpr SDL_Scancode kIsoHash = SDL_SCANCODE_NONUSHASH;

// Inverts `kKeys`. The table is filled with `kNotAKey` first, because a slot left at zero would
// read as code 0, which is MetaLeft.
constexpr std::array<std::uint8_t, SDL_NUM_SCANCODES> make_scancode_table() {
  std::array<std::uint8_t, SDL_NUM_SCANCODES> table{};
  table.fill(kNotAKey);
  // The row for KeyW has index 43, so the slot at SDL_SCANCODE_W receives 43. The cast loses
  // nothing with 106 rows.
  for (std::size_t i = 0; i < kKeys.size(); ++i) table[kKeys[i].scancode] = static_cast<std::uint8_t>(i);
  // A second scancode for code 3. No row of `kKeys` uses this slot, so the line overwrites
  // nothing.
  table[kIsoHash] = code(Key::Backslash);
  return table;
}

// Because this is evaluated at compile time, a row whose scancode lay outside the table would fail
// the build instead of writing past the end.
constexpr std::array<std::uint8_t, SDL_NUM_SCANCODES> kByScancode = make_scancode_table();

}  // namespace

// The view points at a string literal in the table, so it stays valid for the whole run. The bytes
// 106 to 255, `kNotAKey` among them, give an empty view.
std::string_view key_name(std::uint8_t code) {
  if (code >= kKeyCount) return {};
  return kKeys[code].name;
}

// Scans the rows in order, at most 106 comparisons, and returns the index of the match.
std::optional<std::uint8_t> key_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    if (kKeys[i].name == name) return static_cast<std::uint8_t>(i);
  }
  return std::nullopt;
}

// Takes a plain int so that the range can be tested before the value becomes an index; -1 cast to
// size_t would be a huge one.
std::optional<std::uint8_t> key_from_scancode(int scancode) {
  if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return std::nullopt;
  const std::uint8_t key = kByScancode[static_cast<std::size_t>(scancode)];
  // The marker stays inside this file's table: callers get an empty optional, not the byte 255.
  if (key == kNotAKey) return std::nullopt;
  return key;
}

}  // namespace ov_platform::input::keys
