// This file defines what the frame sync keeps in the application state between frames: the last mark it
// logged (so that "in game" and "menu" are each written once per arrival), how the thread that builds the
// renderer's world passes is started, which tests replace to see the in-place build, the graphics probe
// while it runs with the adapter it runs for, and the records it hands the renderer's prepare steps that
// outlive a frame.
#pragma once

#include "ov_app/game/sync_probe.hpp"
#include "ov_render/face/ground.hpp"
#include "ov_render/face/models.hpp"
#include "ov_render/face/weather.hpp"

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

// The records the frame sync fills through the presenters and hands the renderer's prepare steps, kept here
// rather than made each frame: the walls' and the far tiles' for their lists' storage (filled whole every
// frame, emptied by their steps), the model groups' edits for theirs (the moving groups' instance lists kept
// in `spare`), and the snow trails' window, whose square, marks and fade carry on from frame to frame.
struct HandedRecords {
  ov_render::walls::HandOver walls;
  ov_render::far::HandOver far;
  ov_render::models::GroupEdits group_edits;
  ov_render::TrailWindow trails;
};

struct FrameSyncState {
  LastMark last_mark = LastMark::None;
  ThreadStart start_thread = start_detached_thread;
  std::optional<ProbeRun> probe;  // present while a probe runs (the graphics settings' `probe` mirrors it)
  std::string probe_adapter;      // the adapter the running probe measures
  HandedRecords handed;
};

}  // namespace ov_app::game
