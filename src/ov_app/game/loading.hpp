// This file defines the loading stages: each frame the game step measures what entering the game still waits
// for (the realm, the chunks and their ground meshes around the player, what is still missing near the player
// (the near readiness report), the day plans of the people near the player, the renderer's passes, an online
// game's join and first snapshot), turns it into one `StageStatus` per `LoadStage`, a monotonic progress and
// the current stage's text, and decides whether the loading screen is shown, whether the saved player may be
// woken and whether the game is ready to be entered. A local game waits for the near items as long as they
// take (a failed one counts as in); only an online game's entry gives up on them after 30 s unchanged.
//
// `update_loading` is the game step's block; `stage_progress`, `track_stages` and `derive_flags` are its pure
// rules, public for their tests. Stages are tracked with progress only while an online game is entered; a
// local game and the menus show the first unfinished ground stage's text without a bar.
#pragma once

#include "ov_app/present/ground/near.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ov_app {
struct GameState;
}  // namespace ov_app

namespace ov_app::game::loading {

inline constexpr std::string_view kLogTarget = "ov_app::game";

// The stages in order (`near::LoadStage`, whose names the near readiness report holds); 255 is no stage.
inline constexpr std::uint8_t kNoStage = 255;
inline constexpr std::size_t kStageCount = near::kLoadStageNames.size();

std::string_view stage_text(near::LoadStage stage);   // "Laying out the land"
double stage_weight(near::LoadStage stage);

// One stage's status in one frame.
struct StageStatus {
  enum class Tag : std::uint8_t { NotNeeded, Waiting, Remaining, Transfer, Done };
  Tag tag = Tag::Waiting;
  std::uint64_t value = 0;  // Remaining: the count; Transfer: done
  std::uint64_t extra = 0;  // Transfer: the total, 0 when unknown... see `known_total`
  bool known_total = false;
  static StageStatus not_needed() { return {Tag::NotNeeded}; }
  static StageStatus waiting() { return {Tag::Waiting}; }
  static StageStatus remaining(std::uint32_t n) { return {Tag::Remaining, n}; }
  static StageStatus done() { return {Tag::Done}; }
  bool finished() const { return tag == Tag::NotNeeded || tag == Tag::Done || (tag == Tag::Remaining && value == 0); }
  friend bool operator==(const StageStatus&, const StageStatus&) = default;
};

// One stage's tracked progress.
struct StageTrack {
  bool started = false;
  std::uint32_t highest = 0;  // the highest remaining count seen
  float progress = 0.0f;      // never decreases
  std::optional<double> done_at;
};

// The loading progress of the game being entered, kept from frame to frame.
struct LoadProgress {
  double clock = 0.0;  // seconds, advanced while the stages are tracked
  std::optional<double> all_done_at;
  std::array<StageTrack, kStageCount> stages{};
  float target = 0.0f;  // never decreases
  float shown = 0.0f;
  std::uint8_t current = kNoStage;
  std::uint32_t log_decade = 0;
  std::uint32_t near_total = 0;
  double near_changed_at = 0.0;
  bool near_warned = false;  // the time-out's warning was given for this stuck total
};

// The flags of the game state read and written here.
struct LoadFlags {
  bool profile_ready = false;
  bool local_set_up = false;
  bool near_watch = false;
  bool loading_shown = true;
  bool world_ready = false;
  bool wake_now = false;
  bool ready_to_enter = false;
  std::uint8_t passes = 2;  // 0 not ready, 1 ready, 2 not reported yet (counts as ready)
};

// The loading state of the game state.
struct Loading {
  LoadProgress progress;
  LoadFlags flags;
  std::uint32_t hud_loading = 0;  // 1 while the progress bar shows
  float hud_progress = 0.0f;
  std::string text;  // the current stage's screen text, or empty
};

// One frame's measurements.
struct Measures {
  bool source_ready = false;
  bool ground_near = false;  // ±24 m around the player ready
  bool asleep = false;       // the player still carries its saved wake
  std::uint32_t people = 0;  // plan jobs in flight near the player (1 while the source is not ready)
  std::uint32_t land = 9;    // chunks of the 3 × 3 around the player not yet in with their ground mesh
  bool ground_wide = false;  // ±64 m ready, measured only once `land` is 0
  near::NearLeft near;  // near items around the focus not yet built (the near readiness report)
  bool menus_only = false;
  bool feed_pending = false;  // the feed has not built the game's host yet, or the host still settles its knight
  bool menu_scene_ready = false;  // the menu scene's models are ready or it has failed
  bool online = false;
  bool joined = false;
  bool snapshot = false;
  bool graphics_pending = false;  // a graphics probe that is not quiet runs or is due, outside a local entry
  bool passes_ready = true;  // the frame sync's passes flag, with "not reported yet" read as ready
};

// A stage's progress for its status; for `Graphics` while waiting it grows once the others are all done.
float stage_progress(near::LoadStage stage, const StageStatus& status, StageTrack& track, const LoadProgress& progress);

// The stage statuses of one frame.
std::array<StageStatus, kStageCount> stage_statuses(const Measures& m);

// One frame of stage tracking: the clock, the stages' progress, the overall target and shown progress and the
// current stage.
void track_stages(LoadProgress& progress, const std::array<StageStatus, kStageCount>& statuses, const Measures& m,
                  double dt);

// The near time-out, while an online game is entered: near items whose count stops changing for 30 s are
// let go of (the counts zeroed for the frame), with one warning for each stuck total.
void near_time_out(LoadProgress& progress, near::NearLeft& near);

// World ready, wake now and ready to enter, then loading shown, from the measurements.
void derive_flags(LoadFlags& flags, const Measures& m);

// The game step's loading block.
void update_loading(GameState& game, double dt);

// Starts the progress over for a game being set up: the record reset, the loading screen and the near watch on.
void restart_loading(Loading& loading, bool local);

}  // namespace ov_app::game::loading
