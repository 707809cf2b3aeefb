// This file defines what the frame sync keeps in the application state between frames: the last mark it
// logged (so that "in game" and "menu" are each written once per arrival), how the thread that builds the
// renderer's world passes is started, which tests replace to see the in-place build, and the graphics probe
// while it runs with the adapter it runs for.
#pragma once

#include "ov_app/game/sync_probe.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

namespace ov_app::game {

// Which mark was logged last: none at start and whenever the loading screen is up.
enum class LastMark : std::uint8_t { None, InGame, Menu };

// Starts `work` on a new thread with the given name and stack size; an error text when no thread could be made.
using ThreadStart = std::function<std::expected<void, std::string>(std::string name, std::size_t stack_bytes,
                                                                   std::function<void()> work)>;

// The platform's thread start: a detached POSIX thread with the stack size asked for, named as asked.
std::expected<void, std::string> start_detached_thread(std::string name, std::size_t stack_bytes,
                                                       std::function<void()> work);

struct FrameSyncState {
  LastMark last_mark = LastMark::None;
  ThreadStart start_thread = start_detached_thread;
  std::optional<ProbeRun> probe;  // present while a probe runs (the graphics settings' `probe` mirrors it)
  std::string probe_adapter;      // the adapter the running probe measures
};

}  // namespace ov_app::game
