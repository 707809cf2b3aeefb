#include "ov_app/game/loading.hpp"

#include "ov_app/game/game_state.hpp"
#include "ov_app/game/step.hpp"
#include "ov_app/present/menu/scene.hpp"
#include "ov_app/play/feed.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/present/ground/ground_jobs.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/log.hpp"
#include "ov_base/numeric.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/plans.hpp"
#include "ov_sim/save.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/streaming.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>

namespace ov_app::game::loading {
namespace {

// A stage's screen text and progress weight; its log name is `near::stage_name`.
struct StageRow {
  std::string_view text;
  double weight;
};

constexpr std::array<StageRow, kStageCount> kStages{{
    {"Joining the game", 0.03},
    {"Fetching the world", 0.03},
    {"Laying out the land", 0.15},
    {"Raising the trees, rocks and houses", 0.6},
    {"Growing the grass", 0.1},
    {"Planning the people's days", 0.03},
    {"Readying the painter", 0.03},
    {"Waiting for the world's news", 0.03},
    {"Choosing the graphics for this machine", 5.0},
}};

const StageRow& row(near::LoadStage stage) { return kStages.at(static_cast<std::size_t>(stage)); }

std::string current_debug(std::uint8_t current) {
  if (current == kNoStage) return "None";
  return fmt::format("Some({})", near::stage_name(static_cast<near::LoadStage>(current)));
}

// The chunks of the 3 × 3 around the player whose content or ground mesh is missing; 9 with an empty index.
std::uint32_t land_count(const ov_ecs::World& world, double x, double z) {
  const auto& index = world.resource<ov_world::streaming::ChunkIndex>();
  if (index.chunks.empty()) return 9;
  const auto& jobs = world.resource<terrain::GroundJobs>();
  const ov_world::ChunkCoord centre = ov_world::ChunkCoord::containing(x, z);
  std::uint32_t missing = 0;
  for (std::int32_t di = -1; di <= 1; ++di) {
    for (std::int32_t dj = -1; dj <= 1; ++dj) {
      const ov_world::ChunkCoord c{centre.i + di, centre.j + dj};
      const auto found = index.chunks.find(c);
      if (found == index.chunks.end()) {
        ++missing;
        continue;
      }
      if (!world.contains(found->second)) ov_base::fatal("the chunk index names a vanished entity");
      const bool meshing = jobs.pending.contains(found->second);
      if (world.get<ov_world::chunk_data::ChunkContent>(found->second) == nullptr || meshing) ++missing;
    }
  }
  return missing;
}

// Whether the simulation's ground is in under the rectangle: every chunk under it that the world has a file
// for has been fed. (A chunk the world has no file for never comes; the world access alone would wait for it
// for ever at the world's edge.)
bool ground_ready(const ov_ecs::World& world, const play::feed::FeedState& feed, double x0, double z0, double x1,
                  double z1) {
  const auto& catalog = world.resource<ov_world::streaming::ChunkCatalog>();
  if (!catalog.ready()) return false;
  const ov_world::ChunkCoord low = ov_world::ChunkCoord::containing(x0, z0);
  const ov_world::ChunkCoord high = ov_world::ChunkCoord::containing(x1, z1);
  for (std::int64_t i = low.i; i <= high.i; ++i) {
    for (std::int64_t j = low.j; j <= high.j; ++j) {
      const ov_world::ChunkCoord c{static_cast<std::int32_t>(i), static_cast<std::int32_t>(j)};
      if (catalog.has_file(c) && !feed.fed.contains(c)) return false;
    }
  }
  return true;
}

Measures measure(GameState& game) {
  ov_ecs::World& world = game.play_world;
  const auto& feed = world.resource<play::feed::FeedState>();
  auto& host = world.resource_mut<play::sim_host::SimHost>();
  Measures m;
  m.source_ready = feed.source_ready();
  const auto [x, z] = player_body(game);
  m.ground_near = ground_ready(world, feed, x - 24.0, z - 24.0, x + 24.0, z + 24.0);
  const auto player = ov_sim::find_entity(host.sim.world, host.player);
  m.asleep = player && player->get<ov_sim::save::Wake>() != nullptr;
  if (m.source_ready) {
    const std::uint64_t planning = ov_sim::plans::plan_people_near(host.sim.world, x, z);
    m.people = static_cast<std::uint32_t>(std::min<std::uint64_t>(planning, UINT32_MAX));
  } else {
    m.people = 1;
  }
  m.land = land_count(world, x, z);
  m.ground_wide = m.land == 0 && ground_ready(world, feed, x - 64.0, z - 64.0, x + 64.0, z + 64.0);
  m.near = near::near_left(world, x, z);
  m.menus_only = world.resource<ov_world::MenusOnly>().value;
  // A game chosen is not entered on the host it replaces (the world about the old knight may well be all there):
  // the feed builds the new one first, then settles its knight.
  m.feed_pending = host.settle || !feed.built;
  m.menu_scene_ready = menu_scene::scene_settled(menu_scene::scene_resource(world));
  m.passes_ready = game.loading.flags.passes != 0;
  // A graphics probe that runs or waits to run holds an online game's entry: it measures the game's view, and
  // the player would otherwise watch the presets change under him. One the player asked for from the settings
  // is quiet, and a local game's entry is never held.
  const GraphicsSettings& graphics = game.graphics;
  m.graphics_pending = !game.loading.flags.local_set_up && (graphics.probe.has_value() || graphics.probe_requested) &&
                       !graphics.probe_enabled;
  // An online game enters once the host's Welcome has built the replica and a snapshot has come into it.
  if (const online::game::OnlineState* online = game.online.state.get()) {
    m.online = true;
    m.joined = online->welcome.has_value() && host.catch_up.has_value() && host.player == online->welcome->player;
    m.snapshot = m.joined && online->session.snapshots_applied > 0;
  }
  return m;
}

}  // namespace

std::string_view stage_text(near::LoadStage stage) { return row(stage).text; }
double stage_weight(near::LoadStage stage) { return row(stage).weight; }

float stage_progress(near::LoadStage stage, const StageStatus& status, StageTrack& track, const LoadProgress& progress) {
  using Tag = StageStatus::Tag;
  switch (status.tag) {
    case Tag::NotNeeded:
    case Tag::Done:
      return 1.0f;
    case Tag::Waiting:
      if (stage == near::LoadStage::Graphics && progress.all_done_at) {
        return static_cast<float>(0.9 * (1.0 - std::exp(-(progress.clock - *progress.all_done_at) / 4.0)));
      }
      return 0.0f;
    case Tag::Remaining: {
      const auto n = static_cast<std::uint32_t>(status.value);
      track.highest = std::max(track.highest, n);
      if (track.highest == 0) return 1.0f;
      return static_cast<float>(1.0 - static_cast<double>(n) / static_cast<double>(track.highest));
    }
    case Tag::Transfer:
      if (!status.known_total) return 0.0f;
      if (status.extra == 0) return 1.0f;
      return static_cast<float>(
          std::min(static_cast<double>(status.value) / static_cast<double>(status.extra), 1.0));
  }
  ov_base::fatal("stage status {}", static_cast<int>(status.tag));
}

std::array<StageStatus, kStageCount> stage_statuses(const Measures& m) {
  const std::uint8_t join = !m.online ? 2 : m.joined ? 1 : 0;
  const bool gate = join != 0 && m.source_ready;
  const bool unknown = m.near.unknown > 0;
  std::array<StageStatus, kStageCount> s{};
  s[0] = join == 0 ? StageStatus::waiting() : join == 1 ? StageStatus::done() : StageStatus::not_needed();
  // The world: once the game is joined (and it is not the menus' world) the feed reads the game's realm, a
  // transfer of unknown size while it is in flight, done once read.
  s[1] = !m.joined || m.menus_only ? StageStatus::waiting()
         : m.source_ready          ? StageStatus::done()
                                   : StageStatus{StageStatus::Tag::Transfer};
  s[2] = !gate ? StageStatus::waiting() : StageStatus::remaining(m.land + (m.land == 0 && !m.ground_wide ? 1 : 0));
  s[3] = !gate || unknown ? StageStatus::waiting() : StageStatus::remaining(m.near.models + m.near.walls + m.near.surfaces);
  s[4] = !gate || unknown ? StageStatus::waiting() : StageStatus::remaining(m.near.cover);
  s[5] = !gate ? StageStatus::waiting() : StageStatus::remaining(m.people);
  s[6] = m.passes_ready ? StageStatus::done() : StageStatus::remaining(1);
  s[7] = join == 2 ? StageStatus::not_needed() : m.snapshot ? StageStatus::done()
         : join == 0 ? StageStatus::waiting() : StageStatus::remaining(1);
  s[8] = m.graphics_pending ? StageStatus::waiting() : StageStatus::not_needed();
  return s;
}

namespace {

// One frame of the stages at the load clock as it stands: the all-done time, and each stage's progress and done
// time from its status (a stage not needed that never started stays out). Returns which stages have started.
std::array<bool, kStageCount> advance_stages(LoadProgress& progress, const std::array<StageStatus, kStageCount>& statuses) {
  if (!progress.all_done_at &&
      std::all_of(statuses.begin(), statuses.begin() + 8, [](const StageStatus& s) { return s.finished(); })) {
    progress.all_done_at = progress.clock;
  }
  std::array<bool, kStageCount> started{};
  for (std::size_t k = 0; k < kStageCount; ++k) {
    const auto stage = static_cast<near::LoadStage>(k);
    StageTrack& track = progress.stages[k];
    const float p = stage_progress(stage, statuses[k], track, progress);
    if (statuses[k].tag == StageStatus::Tag::NotNeeded && !track.started) continue;
    track.started = true;
    if (!std::isnan(p)) track.progress = std::max(track.progress, p);
    if (track.progress >= 1.0f && !track.done_at) track.done_at = progress.clock;
    started[k] = true;
  }
  return started;
}

}  // namespace

void track_stages(LoadProgress& progress, const std::array<StageStatus, kStageCount>& statuses, const Measures& m,
                  double dt) {
  const auto decade = ov_base::saturating_cast<std::uint32_t>(std::trunc(progress.clock / 10.0));
  if (decade > progress.log_decade && ov_base::log_enabled(ov_base::LogLevel::Info, kLogTarget)) {
    ov_base::log(ov_base::LogLevel::Info, kLogTarget, "loading: still at {}, near left {}",
                 current_debug(progress.current), m.near);
  }
  progress.log_decade = std::max(progress.log_decade, decade);
  progress.clock += dt;
  double weighted = 0.0;
  double weights = 0.0;
  const std::array<bool, kStageCount> started = advance_stages(progress, statuses);
  for (std::size_t k = 0; k < kStageCount; ++k) {
    if (!started[k]) continue;
    const auto stage = static_cast<near::LoadStage>(k);
    weighted += stage_weight(stage) * progress.stages[k].progress;
    weights += stage_weight(stage);
  }
  const float overall = weights > 0.0 ? static_cast<float>(std::min(weighted / weights, 1.0)) : 0.0f;
  progress.target = std::max(progress.target, overall);
  const auto step = static_cast<float>(std::min(10.0 * dt, 1.0));
  progress.shown = std::min(progress.target, progress.shown + step * (progress.target - progress.shown));
  std::uint8_t current = kNoStage;
  for (std::size_t k = 0; k < kStageCount; ++k) {
    if (progress.stages[k].started && progress.stages[k].progress < 1.0f) {
      current = static_cast<std::uint8_t>(k);
      break;
    }
  }
  if (current != progress.current && ov_base::log_enabled(ov_base::LogLevel::Info, kLogTarget)) {
    ov_base::log(ov_base::LogLevel::Info, kLogTarget, "loading: {} (near left {}, ground {}, people {})",
                 current == kNoStage ? std::string_view("done") : kStages[current].text, m.near, m.land,
                 m.people);
  }
  progress.current = current;
}

// The near time-out: near items that stop coming in for 30 s are let go of, with one warning per stuck total.
void near_time_out(LoadProgress& progress, near::NearLeft& near) {
  const std::uint32_t total = near.models + near.walls + near.cover + near.surfaces;
  if (total != progress.near_total) {
    progress.near_total = total;
    progress.near_changed_at = progress.clock;
    progress.near_warned = false;
  }
  if (total == 0 || progress.clock - progress.near_changed_at < 30.0) return;
  if (!progress.near_warned) {
    ov_base::log(ov_base::LogLevel::Warn, kLogTarget, "loading: nothing near came in for a while, going on without {}",
                 near);
    progress.near_warned = true;
  }
  near = near::NearLeft{};
}

void derive_flags(LoadFlags& flags, const Measures& m) {
  const bool near_clear = m.near == near::NearLeft{};
  flags.world_ready = m.people == 0 && m.ground_wide && (m.menus_only || (near_clear && m.passes_ready));
  flags.wake_now = m.ground_near && m.asleep && m.source_ready && flags.loading_shown && flags.profile_ready;
  const bool replica_ready = !m.online || (m.joined && m.snapshot);
  if (!flags.profile_ready) {
    flags.ready_to_enter = false;
  } else if (m.menus_only) {
    flags.ready_to_enter = flags.local_set_up && m.menu_scene_ready;
  } else {
    flags.ready_to_enter = replica_ready && flags.world_ready && !m.feed_pending && m.source_ready && !m.asleep;
  }
  const bool graphics_pending = !flags.local_set_up && m.graphics_pending;
  flags.loading_shown = flags.ready_to_enter ? graphics_pending : true;
}

void update_loading(GameState& game, double dt) {
  Loading& loading = game.loading;
  Measures m = measure(game);
  if (loading.flags.near_watch && !loading.flags.local_set_up && m.ground_wide && m.near.unknown == 0) {
    near_time_out(loading.progress, m.near);
  }
  derive_flags(loading.flags, m);
  const std::array<StageStatus, kStageCount> statuses = stage_statuses(m);
  loading.text.clear();
  if (loading.flags.near_watch && !loading.flags.local_set_up) {
    track_stages(loading.progress, statuses, m, dt);
    loading.hud_loading = loading.flags.loading_shown ? 1 : 0;
    loading.hud_progress = loading.progress.shown;
    if (loading.flags.loading_shown && loading.progress.current != kNoStage) {
      loading.text = kStages[loading.progress.current].text;
    }
    return;
  }
  loading.hud_loading = 0;
  // A local game's entry shows no progress, but the stages it goes through are timed all the same, for the
  // report of when each was done.
  if (loading.flags.near_watch && loading.flags.local_set_up) {
    loading.progress.clock += dt;
    static_cast<void>(advance_stages(loading.progress, statuses));
  }
  if (!loading.flags.loading_shown || !m.source_ready) return;
  using near::LoadStage;
  for (const LoadStage stage : {LoadStage::Land, LoadStage::Things, LoadStage::Cover, LoadStage::People}) {
    const StageStatus& s = statuses[static_cast<std::size_t>(stage)];
    if (s.tag == StageStatus::Tag::Done || s == StageStatus::remaining(0)) continue;
    loading.text = stage_text(stage);
    break;
  }
}

void restart_loading(Loading& loading, bool local) {
  loading.progress = LoadProgress{};
  loading.flags.loading_shown = true;
  loading.flags.near_watch = true;
  loading.flags.local_set_up = local;
}

}  // namespace ov_app::game::loading
