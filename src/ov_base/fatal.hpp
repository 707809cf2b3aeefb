// This file defines the program's one way to stop on a broken invariant: `fatal` writes the message to
// standard error, hands it with the caller's source location to the crash hook (the platform's crash
// handler installs one that keeps a crash file for the next start), then aborts. Use it wherever the game
// "stops the program with a message"; fallible operations return `std::expected` instead.
#pragma once

#include <fmt/format.h>

#include <concepts>
#include <source_location>
#include <string_view>
#include <type_traits>
#include <utility>

namespace ov_base {

// Called with the message of a fatal error and the place that raised it, before the program aborts. It
// must not return control by throwing; returning normally lets the abort go ahead.
using CrashHook = void (*)(std::string_view message, const std::source_location& where);

// Installs `hook` (nullptr removes it) and returns the hook it replaces. Safe from any thread.
CrashHook set_crash_hook(CrashHook hook);

// Stops the program: writes `message` and a newline to standard error, calls the crash hook with `message`
// and `where`, aborts.
[[noreturn]] void fatal_at(std::string_view message, const std::source_location& where);

// Stops the program as `fatal_at` does, with the location of the call.
[[noreturn]] inline void fatal(std::string_view message,
                               const std::source_location& where = std::source_location::current()) {
  fatal_at(message, where);
}

// A {fmt} format string checked at compile time, together with the source location of the call.
template <class... Args>
struct FatalFormat {
  template <class S>
  requires std::convertible_to<const S&, std::string_view>
  consteval FatalFormat(const S& text,
                        std::source_location at = std::source_location::current())  // NOLINT: implicit by design
      : format(text), where(at) {}
  fmt::format_string<Args...> format;
  std::source_location where;
};

// Formats the message with {fmt}, then stops the program as `fatal(std::string_view)` does.
template <class... Args>
[[noreturn]] void fatal(FatalFormat<std::type_identity_t<Args>...> format, Args&&... args) {
  fatal_at(fmt::format(format.format, std::forward<Args>(args)...), format.where);
}

}  // namespace ov_base
