// This file defines the physical keys the game knows: one byte per key, its W3C `KeyboardEvent.code` name
// (the word `keys.txt` and the key map use), and the translation from the window library's scancodes. These
// are the only keys the input record reports; a key outside the table is ignored where it arrives. The byte
// 255 is never a key, so code that needs a "no key" byte can use it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ov_platform::input::keys {

// A physical key, by its place on a US layout. The value is the key code byte of the input record and the
// key map; the order is fixed because codes may be stored.
enum class Key : std::uint8_t {
  MetaLeft, MetaRight, Backquote, Backslash, BracketLeft, BracketRight, Comma,
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  Equal, IntlBackslash, IntlRo, IntlYen,
  KeyA, KeyB, KeyC, KeyD, KeyE, KeyF, KeyG, KeyH, KeyI, KeyJ, KeyK, KeyL, KeyM,
  KeyN, KeyO, KeyP, KeyQ, KeyR, KeyS, KeyT, KeyU, KeyV, KeyW, KeyX, KeyY, KeyZ,
  Minus, Period, Quote, Semicolon, Slash,
  AltLeft, AltRight, Backspace, CapsLock, ContextMenu, ControlLeft, ControlRight, Enter,
  ShiftLeft, ShiftRight, Space, Tab,
  Delete, End, Home, Insert, PageDown, PageUp, ArrowDown, ArrowLeft, ArrowRight, ArrowUp,
  NumLock, Pause, ScrollLock,
  Numpad0, Numpad1, Numpad2, Numpad3, Numpad4, Numpad5, Numpad6, Numpad7, Numpad8, Numpad9,
  NumpadAdd, NumpadDecimal, NumpadDivide, NumpadEnter, NumpadMultiply, NumpadSubtract,
  Escape, F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};

// How many keys there are; codes run from 0 to kKeyCount - 1.
inline constexpr std::uint8_t kKeyCount = 106;
// The byte that is never a key code.
inline constexpr std::uint8_t kNotAKey = 255;

// The key code byte of a key.
constexpr std::uint8_t code(Key key) { return static_cast<std::uint8_t>(key); }

// The W3C name of a key code ("KeyW", "ArrowUp"); empty for a byte that is no key.
std::string_view key_name(std::uint8_t code);

// The key code of a W3C name, compared exactly; nothing for other words.
std::optional<std::uint8_t> key_from_name(std::string_view name);

// The key code of one of the window library's scancodes (SDL_Scancode); nothing for keys outside the table.
std::optional<std::uint8_t> key_from_scancode(int scancode);

}  // namespace ov_platform::input::keys
