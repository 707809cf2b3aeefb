// This file defines the program's one way to stop on a broken invariant: `fatal` writes the message to
// standard error, hands it to the crash hook (the platform's crash handler installs one that keeps a crash
// file for the next start), then aborts. Use it wherever the game "stops the program with a message";
// fallible operations return `std::expected` instead.
#pragma once

#include <fmt/format.h>

#include <string_view>
#include <utility>

namespace ov_base {

// Called with the message of a fatal error before the program aborts. It must not return control by
// throwing; returning normally lets the abort go ahead.
using CrashHook = void (*)(std::string_view message);

// Installs `hook` (nullptr removes it) and returns the hook it replaces. Safe from any thread.
CrashHook set_crash_hook(CrashHook hook);

// Stops the program: writes `message` and a newline to standard error, calls the crash hook, aborts.
[[noreturn]] void fatal(std::string_view message);

// Formats the message with {fmt}, then stops the program as `fatal(std::string_view)` does.
template <class... Args>
[[noreturn]] void fatal(fmt::format_string<Args...> format, Args&&... args) {
  fatal(std::string_view(fmt::format(format, std::forward<Args>(args)...)));
}

}  // namespace ov_base
