// This file defines crash capture and crash reports.
//
// Capture: `install_hook` routes every way the program can die into one writer of `crash.txt` in the crash
// folder ($XDG_STATE_HOME/Ombrevel, else ~/.local/state/Ombrevel): fatal errors (ov_base::fatal, through the
// crash hook), std::terminate (an uncaught exception, also one escaping a thread) and the fatal signals
// SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT. The file carries the version, the time, the uptime, the
// source location, the message, the graphics quality when known, and a backtrace; the next start offers it
// as a report. Afterwards each path hands on to what was installed before (the previous crash hook, the
// previous terminate handler, the previous signal action), so the process still ends as it would have.
// The signal path composes and writes the file with async-signal-safe calls only.
//
// Reports: `read_report` reads the file of the previous run back, `discard_report` deletes it and `scrub`
// removes private strings (user names, home folders) from texts before they leave the machine.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <source_location>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace ov_platform::crash {

// The crash folder: "Ombrevel" inside $XDG_STATE_HOME when it is absolute, else inside $HOME/.local/state
// when HOME is absolute; nothing otherwise. Computed on each call; nothing is created.
std::optional<std::filesystem::path> crash_folder();

// Installs the crash capture: the fatal-error hook of ov_base, the terminate handler and the handlers of the
// fatal signals, each keeping what it replaces to hand on to. The signal path writes to the crash folder as
// it is at this call. Called once by the application entry, early; later calls do nothing.
void install_hook();

// The hook body for a fatal error: records the crash (unless another thread is recording one), logs
// "panic: " with the description and the backtrace at error level under "ov_platform", and calls the crash
// hook that was in place before `install_hook`. It has the shape of ov_base::CrashHook.
void panic_hook(std::string_view message, const std::source_location& where);

// Sets the version label written into crash files; the first value stays, later calls do nothing.
void set_version(std::string_view version);

// Sets the graphics quality written into crash files: the preset name and the render scale. Kept current by
// the play flow.
void set_quality(std::string_view preset, double render_scale);

// The content of one crash file.
struct CrashReport {
  std::string version;
  std::uint64_t time = 0;  // seconds since 1970-01-01 00:00 UTC
  double uptime = 0.0;     // seconds
  std::string location;
  std::string message;  // never empty
  std::string backtrace;
  std::optional<std::pair<std::string, double>> quality;  // preset name and render scale

  friend bool operator==(const CrashReport&, const CrashReport&) = default;
};

// The previous run's crash report, or nothing when there is no crash folder, no readable crash file or a
// file that breaks the format.
std::optional<CrashReport> read_report();

// Reads the text of a crash file (at most its first 24000 bytes are looked at).
std::optional<CrashReport> parse_report(std::string_view bytes);

// Deletes the crash file; every failure is ignored.
void discard_report();

// `text` with every occurrence of a private string replaced by "~". Strings holding "/" or "\" are paths,
// matched whatever their case and separators and needing a word boundary only after them; the others are
// words, matched whatever their ASCII case with a word boundary on both sides.
std::string scrub(std::string_view text, std::span<const std::string> private_strings);

}  // namespace ov_platform::crash
