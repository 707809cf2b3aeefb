#include "ov_app/game/sync_frame.hpp"

#include "ov_app/frame/frame_sync.hpp"
#include "ov_app/frame/knobs.hpp"
#include "ov_app/frame/sync_scratch.hpp"
#include "ov_app/game/game_state.hpp"
#include "ov_app/game/graphics_status.hpp"
#include "ov_app/game/graphics_sync.hpp"
#include "ov_app/game/step.hpp"
#include "ov_app/game/sync_banner.hpp"
#include "ov_app/game/sync_ground.hpp"
#include "ov_app/game/sync_hud.hpp"
#include "ov_app/game/sync_knobs.hpp"
#include "ov_app/game/sync_portraits.hpp"
#include "ov_app/game/sync_probe.hpp"
#include "ov_app/present/air/air.hpp"
#include "ov_app/present/air/cave_haze.hpp"
#include "ov_app/present/air/mist.hpp"
#include "ov_app/present/air/rain.hpp"
#include "ov_app/present/air/trails.hpp"
#include "ov_app/present/boats/boats.hpp"
#include "ov_app/present/effects/effects.hpp"
#include "ov_app/present/far/far_buildings_hand_over.hpp"
#include "ov_app/present/far/sync_far.hpp"
#include "ov_app/present/far/sync_walls.hpp"
#include "ov_app/present/ground/cliff_ledges.hpp"
#include "ov_app/present/ground/cliffs_hand_over.hpp"
#include "ov_app/present/ground/cover_stones.hpp"
#include "ov_app/present/ground/ground_hand_over.hpp"
#include "ov_app/present/ground/near.hpp"
#include "ov_app/present/ground/stones.hpp"
#include "ov_app/present/ground/sync_cover.hpp"
#include "ov_app/present/ground/terrain_light.hpp"
#include "ov_app/present/interiors/present.hpp"
#include "ov_app/present/menu/models_hand_over.hpp"
#include "ov_app/present/menu/scene.hpp"
#include "ov_app/present/models/gpu.hpp"
#include "ov_app/present/models/models.hpp"
#include "ov_app/present/people/sync_figures.hpp"
#include "ov_app/present/props/props_hand_over.hpp"
#include "ov_app/present/water/ice.hpp"
#include "ov_app/present/water/pools_step.hpp"
#include "ov_app/present/water/water_step.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_base/log.hpp"
#include "ov_base/thread_name.hpp"
#include "ov_platform/logging.hpp"
#include "ov_render/face/figures.hpp"
#include "ov_render/face/ground.hpp"
#include "ov_render/face/models.hpp"
#include "ov_render/face/overlay.hpp"
#include "ov_render/face/particles.hpp"
#include "ov_render/face/post.hpp"
#include "ov_render/face/renderer.hpp"
#include "ov_render/face/settings.hpp"
#include "ov_render/face/shadow.hpp"
#include "ov_render/face/studio.hpp"
#include "ov_render/face/view.hpp"
#include "ov_render/face/water.hpp"
#include "ov_render/face/weather.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/sky.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <variant>

#include <pthread.h>

namespace ov_app::game {
namespace {

using ov_base::LogLevel;

constexpr std::string_view kGameTarget = "ov_app::game";

// The thread's start record, owned by the thread once it runs.
struct ThreadBody {
  std::string name;
  std::function<void()> work;
};

void* run_thread(void* raw) {
  std::unique_ptr<ThreadBody> body(static_cast<ThreadBody*>(raw));
  ov_base::set_current_thread_name(body->name);
  body->work();
  return nullptr;
}

// The frame's model group edits (the frame sync's record, kept between frames for its storage), and whether
// the registry held a model ready to upload, as one frame's steps found it: nothing in the frame sync makes an
// entry `Ready` (the loaders run in the game step), so a frame that walked the registry and found none finds
// none in its later steps either. Until the first model is ready (the whole load, or a world without model
// files) each of the five steps that ask walked every entry again.
struct FrameModels {
  ov_render::models::GroupEdits& edits;
  bool none_ready = false;  // walked this frame, and no entry was `Ready`
};
// The edits of the model groups while the model record is made; none before.
ov_render::models::GroupEdits* made_edits(const ov_render::Renderer& renderer, FrameModels& frame) {
  return ov_render::models_made(renderer) ? &frame.edits : nullptr;
}
// The edits of the renderer's model groups, handed once the model record is made: by the first frame whose
// registry holds a model ready to upload (a renderer that never shows a model never builds the model
// pipelines); from then on they are always handed. Each step applies what it handed before the next one
// (`prepare_model_groups`), so every step finds the groups as the last one left them.
// A software rasteriser gets it too, with the models' lean light (`terrain::GroundDetail::Flat`): with the
// full light the sample world's placed instances (about 8,900, 0.65 M triangles) made a third-person frame
// there about 2.2 times dearer than without models, with the lean one about 1.1 times.
ov_render::models::GroupEdits* group_edits(const ov_ecs::World& world, ov_render::Renderer& renderer,
                                           FrameModels& frame) {
  if (ov_render::models::GroupEdits* made = made_edits(renderer, frame)) return made;
  if (frame.none_ready) return nullptr;
  const models::ModelRegistry* registry = world.get_resource<models::ModelRegistry>();
  if (registry == nullptr) return nullptr;
  const bool ready = std::any_of(registry->entries.begin(), registry->entries.end(), [](const auto& entry) {
    return std::holds_alternative<models::Ready>(entry.second.load);
  });
  frame.none_ready = !ready;
  if (!ready) return nullptr;
  ov_render::make_models(renderer);
  return &frame.edits;
}
// The near cliffs' meshes and pictures (a software GPU draws them too: about a hundred triangles a steep
// chunk), then their ledge bushes.
void sync_cliffs(ov_ecs::World& world, ov_render::Renderer& renderer, FrameModels& frame) {
  ov_render::prepare_cliffs(renderer, cliffs::hand_over_cliff_chunks(world));
  if (world.get_resource<cliffs::LedgeGroups>() == nullptr) return;
  cliffs::sync_cliffs(world, group_edits(world, renderer, frame));
  ov_render::prepare_model_groups(renderer, frame.edits);
}
// The stones lying in the streams near the focus and their foam collars, in the water step once the world
// passes are in.
void sync_stream_stones(ov_ecs::World& world, ov_render::Renderer& renderer, FrameModels& frame) {
  if (world.get_resource<stones::StoneState>() == nullptr) return;
  stones::sync_stones(world, group_edits(world, renderer, frame));
  ov_render::prepare_model_groups(renderer, frame.edits);
  ov_render::falls::FoamHandOver foam = ov_render::foam_hand_over(renderer);
  stones::sync_stone_foam(world, foam);
  ov_render::prepare_foam(renderer, foam);
}
// The step "sync models" in its order: the models presenter, the menu scene and the presenters' props (one
// hand-over), the interiors with the world passes, the graves, the ice, then the frame's effects. The order
// has no effect to see: each part edits groups of its own keys, and the effects only the particles.
void sync_models(ov_ecs::World& world, ov_render::Renderer& renderer, FrameModels& frame) {
  group_edits(world, renderer, frame);  // the record made on the first frame with a model to upload
  hand_over_models_with_cards(world, renderer);
  if (auto handed = ov_render::interiors_hand_over(renderer)) {
    interiors::sync_interiors(world, *handed);
    ov_render::prepare_interiors(renderer, *handed);
  }
  presenters::sync_grave_groups(world, made_edits(renderer, frame));
  ov_render::prepare_model_groups(renderer, frame.edits);
  ov_render::models::MovingHandOver floes = ov_render::moving_hand_over(renderer);
  ice::ice_handover(world, floes);
  ov_render::prepare_moving(renderer, floes);
  if (world.contains_resource<effects::Effects>()) {
    ov_render::particles::HandOver particles = ov_render::particles_hand_over(renderer);
    effects::effects_handover(world, particles);
    ov_render::prepare_particles(renderer, particles);
  }
}
// The far scenery with the world passes, then the far trees' groups on either path (they are model groups,
// which need no world pass).
void sync_far(ov_ecs::World& world, ov_render::Renderer& renderer, bool ready, FrameModels& frame,
              ov_render::far::HandOver& far_record) {
  if (ready) {
    far::sync_far(world, far_record);
    ov_render::prepare_far(renderer, far_record);
  }
  far_trees::sync_far_trees(world, group_edits(world, renderer, frame));
  ov_render::prepare_model_groups(renderer, frame.edits);
}
// The cover's plants, then the stones lying in it (the span "sync cover"), on every adapter: a software GPU
// runs the "low" preset a processor adapter gets, whose cover reach is its lever on the cover's cost.
void sync_cover_step(ov_ecs::World& world, ov_render::Renderer& renderer, FrameModels& frame) {
  ov_render::prepare_cover(renderer, cover::sync_cover(world, ov_render::cover_hand_over(renderer)));
  if (world.get_resource<cover_stones::CoverStones>() != nullptr) {
    cover_stones::sync_cover_stones(world, group_edits(world, renderer, frame));
    ov_render::prepare_model_groups(renderer, frame.edits);
  }
}
// The building kit on either path (the kit is the renderer's from its construction), then with the world
// passes the walls, the far buildings, the ground textures and the places' pools. A software GPU draws them
// too, with the plain walls text (`ov_render::terrain::ground_detail_for`).
void sync_walls_places(ov_ecs::World& world, ov_render::Renderer& renderer, bool ready,
                       ov_render::walls::HandOver& walls_record) {
  ov_render::walls::KitHandOver kit;
  walls::hand_over_kit(world, kit);
  ov_render::prepare_kit(renderer, kit);
  if (ready) {
    walls::hand_over_walls(world, walls_record);
    far_buildings::hand_over_far_buildings(world, walls_record);
    ov_render::prepare_walls(renderer, walls_record);
    ov_render::terrain::PicturesHandOver pictures;
    terrain::hand_over_ground_textures(world, pictures);
    ov_render::prepare_ground_pictures(renderer, pictures);
    if (auto pools = ov_render::pools_hand_over(renderer)) {
      water::sync_pools(world, *pools);
      ov_render::prepare_pools(renderer, *pools);
    }
  }
}
// The step "sync water": the waterfalls and the stream stones with the world passes, then the water surfaces,
// the wakes (on either path) and the boats with the own id and, under a staged view, its view mode.
void sync_water(GameState& game, ov_render::Renderer& renderer, bool ready, FrameModels& frame) {
  ov_ecs::World& world = game.play_world;
  std::optional<ov_render::water::HandOver> passes = ready ? ov_render::water_hand_over(renderer) : std::nullopt;
  if (passes) {
    water::hand_over_falls(world, *passes);
    static_cast<void>(ov_render::prepare_water(renderer, *passes));
    sync_stream_stones(world, renderer, frame);
  }
  water::BoatsFrame boats;
  if (passes && world.contains_resource<boats::BoatsView>() && world.contains_resource<play::sim_host::SimHost>()) {
    boats.own_id = own_id(game);
  }
  boats.view_mode = boats_view_mode(game);
  ov_render::wakes::HandOver wakes = ov_render::wakes_hand_over(renderer);
  ov_render::models::MovingHandOver moving = ov_render::moving_hand_over(renderer);
  water::hand_over_water(world, wakes, passes, moving, boats);
  if (passes) static_cast<void>(ov_render::prepare_water(renderer, *passes));
  ov_render::prepare_wakes(renderer, wakes);
  ov_render::prepare_moving(renderer, moving);
}
void sync_land_light(ov_ecs::World& world, ov_render::Renderer& renderer, bool ready) {
  // The cave haze and the mist on the full path (their presenters' resources come with the play world), on
  // every adapter.
  auto weather = ready ? ov_render::weather_hand_over(renderer) : std::nullopt;
  if (weather && world.get_resource<cave_haze::CaveHaze>() != nullptr) cave_haze::sync_cave_haze(world, *weather);
  if (weather && world.get_resource<mist::MistState>() != nullptr) mist::sync_mist(world, *weather);
  if (weather) ov_render::prepare_weather(renderer, *weather);
  if (world.get_resource<terrain_light::LandLight>() != nullptr) {
    ov_render::shadow::LandHandOver land;
    terrain_light::sync_land_light(world, land);
    ov_render::prepare_land(renderer, land);
  }
}
// The weather near the view: the distant rain shafts and the bolt, the rain and snow around the view, then the
// trails (their presenters' resources come with the play world).
// Both steps need the air, the origin, the clock and the weather, so a world without one of them (the menus, a
// bare test world) skips them; the two read the same frame, found here once.
void sync_weather_near(ov_ecs::World& world, ov_render::Renderer& renderer, ov_render::TrailWindow& trail_window) {
  const auto* air = world.get_resource<air::Air>();
  const auto* origin = world.get_resource<ov_world::origin::RenderOrigin>();
  const auto* clock = world.get_resource<Clock>();
  const auto* weather = world.get_resource<ov_world::sky::Weather>();
  if (air == nullptr || origin == nullptr || clock == nullptr || weather == nullptr) return;
  const NearFrame frame{.air = *air,
                        .origin = origin->origin,
                        .seconds = clock->seconds,
                        .weather = *weather,
                        .focus = sync_scratch::focus_position(world)};
  if (auto passes = ov_render::weather_hand_over(renderer)) {
    rain::sync_rain(world, *passes, frame);
    ov_render::prepare_weather(renderer, *passes);
  }
  // Looked up after the rain: its run moves the change tick on, and the trails' mark is the later one.
  if (auto* trails = world.get_resource_mut<trails::Trails>()) {
    trails::step_trails(world, trail_window, frame, *trails);
    ov_render::prepare_trails(renderer, trail_window);
  }
}

bool menu_scene_shown(const ov_ecs::World& world) {
  const menu_scene::MenuScene* scene = world.get_resource<menu_scene::MenuScene>();
  return scene != nullptr && scene->uploaded != 0;
}

// The marks after the frame call; false when the world passes are not to be started this frame.
bool log_marks(GameState& game, bool menus_only) {
  LastMark& last = game.frame_sync.last_mark;
  if (game.loading.flags.loading_shown) {
    last = LastMark::None;
    return !menus_only;
  }
  // A menu screen is the application's screen in the flow's menu mode; the pause menu, the map and the sheet
  // are screens over the game, which stays the application's screen under them.
  const bool menu = game.play.mode == play::AppMode::Menu;
  const LastMark wanted = menu ? LastMark::Menu : LastMark::InGame;
  if (last != LastMark::None && last == wanted) return true;
  if (wanted == LastMark::Menu) {
    ov_platform::log_with_uptime("menu");
  } else {
    ov_platform::log_with_uptime("in game");
    if (ov_base::log_enabled(LogLevel::Info, kGameTarget)) {
      ov_base::log(LogLevel::Info, kGameTarget, "{}", in_game_near_line(game));
      ov_base::log(LogLevel::Info, kGameTarget, "{}", in_game_steps_line(game));
    }
  }
  last = wanted;
  return true;
}

// The published knobs, clamped, into the renderer when they differ from its own (`fixed`: the scale does not
// move, its floor is the scale). Kept out of line: a frame with the settings unchanged only compares.
[[gnu::noinline, gnu::cold]] void hand_knobs(ov_render::Renderer& renderer, const quality::QualityKnobs& published,
                                             bool fixed) {
  quality::QualityKnobs knobs = published;
  if (fixed) knobs.dynamic_floor = knobs.render_scale;
  knobs = ov_render::clamp_quality(knobs);
  if (quality::same_knobs(knobs, ov_render::render_quality(renderer))) return;
  ov_render::apply_quality(renderer, knobs);
}

}  // namespace

void hand_over_models_with_cards(ov_ecs::World& world, ov_render::Renderer& renderer) {
  if (ov_render::models_made(renderer)) {
    ov_render::models::HandOver handed{.bake_impostors = true};
    menu_scene::hand_over_models(world, handed);
    ov_render::prepare_models(renderer, handed);
  }
}

ProbeFrame probe_inputs(const GameState& game, const ov_render::Renderer& renderer,
                        std::chrono::steady_clock::time_point now) {
  ProbeFrame frame;
  frame.now = now;
  if (const auto* settle = game.play_world.get_resource<ov_world::settle::Pending>()) {
    frame.settling = static_cast<std::uint32_t>(std::min<std::uint64_t>(settle->get(), std::numeric_limits<std::uint32_t>::max()));
  }
  frame.gpu_timing = ov_render::gpu_timer(renderer) != nullptr;
  if (const ov_render::timing::TimingResult* latest = ov_render::latest_gpu_timing(renderer)) {
    frame.gpu_results = latest->frame;
    frame.gpu_ms = latest->total_ms;
  }
  return frame;
}

std::expected<void, std::string> start_detached_thread(std::string name, std::size_t stack_bytes,
                                                       std::function<void()> work) {
  pthread_attr_t attributes;
  if (const int error = pthread_attr_init(&attributes); error != 0) return std::unexpected(std::strerror(error));
  int error = pthread_attr_setstacksize(&attributes, stack_bytes);
  if (error == 0) error = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  auto body = std::make_unique<ThreadBody>(ThreadBody{std::move(name), std::move(work)});
  pthread_t thread;
  if (error == 0) error = pthread_create(&thread, &attributes, &run_thread, body.get());
  pthread_attr_destroy(&attributes);
  if (error != 0) return std::unexpected(std::strerror(error));
  static_cast<void>(body.release());  // the thread owns it now
  return {};
}

void record_span(SpanList& spans, std::string_view name, std::chrono::steady_clock::time_point now) {
  const double ms = now < spans.mark ? 0.0 : std::chrono::duration<double, std::milli>(now - spans.mark).count();
  spans.spans.push_back({name, ms});
  spans.mark = now;
}

std::uint8_t boats_view_mode(const GameState& game) {
  if (!game.staged) return 0;
  return static_cast<std::uint8_t>(2 - std::min<std::uint8_t>(game.staged->view, 2));
}

bool played_by_touch(const GameState& game) {
  return game.input_gathered && game.input.last_device == ov_platform::input::InputDevice::Touch;
}

FrameChoice choose_frame(bool menus_only, bool menu_scene_shown) {
  return !menus_only || menu_scene_shown ? FrameChoice::World : FrameChoice::Interface;
}

void start_world_passes(ov_render::Renderer& renderer, const ThreadStart& start) {
  ov_render::start_world_passes(renderer, std::string(kWorldPassesThread), kWorldPassesStack, start);
}

std::string in_game_near_line(const GameState& game) {
  const auto [x, z] = player_body(game);
  const near::NearLeft near = near::near_left(game.play_world, x, z);
  std::uint64_t loading_models = 0;
  if (const auto* registry = game.play_world.get_resource<models::ModelRegistry>()) {
    for (const auto& [path, entry] : registry->entries) {
      if (!models::finished(entry.load) && !models::failed(entry.load)) ++loading_models;
    }
  }
  std::uint64_t pending = 0;
  if (const auto* settle = game.play_world.get_resource<ov_world::settle::Pending>()) pending = settle->get();
  return fmt::format(
      "in game: near still loading {}; models loading in all {}; pending {}", near, loading_models, pending);
}

std::string in_game_steps_line(const GameState& game) {
  std::string line = "in game: load steps done at ";
  bool first = true;
  for (std::size_t k = 0; k < loading::kStageCount; ++k) {
    const std::optional<double>& done = game.loading.progress.stages[k].done_at;
    if (!done) continue;
    if (!first) line += ", ";
    first = false;
    line += fmt::format("{} {:.2f} s", near::stage_name(static_cast<near::LoadStage>(k)), *done);
  }
  return line;
}

void knobs_to_renderer(GameState& game, ov_render::Renderer& renderer) {
  const quality::QualityKnobs* published = game.play_world.get_resource<quality::QualityKnobs>();
  if (published == nullptr) return;
  const GraphicsSettings& graphics = game.graphics;
  const bool probing = graphics.probe.has_value();
  const bool user_probe_pending = graphics.probe_enabled && graphics.probe_requested;
  const bool fixed =
      !dynamic_resolution_used(graphics.current.dynamic, graphics.current.preset, probing, user_probe_pending);
  // The renderer holds clamped knobs only, and the clamp leaves a knob inside its range as it is: knobs equal to
  // the renderer's (a frame with settings unchanged) are already clamped. Nothing before the hand-over at the
  // end writes the renderer's knobs, so the answer stands for it too. With the dynamic scale in use the
  // published knobs are compared where they lie, and copied only to be handed over.
  bool unchanged = false;
  if (fixed) {
    quality::QualityKnobs knobs = *published;
    knobs.dynamic_floor = knobs.render_scale;  // a fixed scale
    unchanged = quality::same_knobs(knobs, ov_render::render_quality(renderer));
  } else {
    unchanged = quality::same_knobs(*published, ov_render::render_quality(renderer));
  }
  const bool software = game::software_adapter(renderer);
  // The upscaler set up (`renderer_upscaler`); a change remakes the size-dependent targets.
  const std::optional<ov_render::UpscalerKind> upscaler = renderer_upscaler(graphics.current.upscaler, software);
  ov_render::use_upscaler(renderer, upscaler);
  // Frame generation: a mode counts in the pacing only while the renderer can run it.
  ov_render::set_frame_generation(renderer, renderer_framegen(graphics.current.framegen, probing, software));
  game.graphics.framegen_possible = ov_render::frame_generation_runs(renderer);
  if (!unchanged) [[unlikely]] {
    hand_knobs(renderer, *published, fixed);
  }
}

void rate_to_renderer(const GameState& game, ov_render::Renderer& renderer) {
  const GraphicsSettings& graphics = game.graphics;
  const std::uint32_t shown = framegen_multiplier(quality::effective_framegen(graphics), graphics.refresh_hz);
  const double limit = game.settings.fps_limit;
  const std::uint32_t fps_limit =
      std::isfinite(limit) && limit > 1.0 ? static_cast<std::uint32_t>(std::min(limit, 100000.0)) : 0;
  const Throttle throttle{game.hidden, static_cast<std::uint8_t>(game.run_state), game.menu_open, game.focused};
  const RateTarget target = render_rate(graphics.refresh_hz, fps_limit, shown, throttle);
  ov_render::set_render_rate(renderer, target.throttle, target.budget_ms, game.step_ms);
}

void sync_steps(GameState& game, ov_render::Renderer& renderer, SpanList& spans, SyncInput& input) {
  ov_ecs::World& world = game.play_world;
  // Frame start: the graphics settings and knobs in force; then R, once.
  sync_graphics(game);
  // The adapter check: a file made for another adapter (or none) gives way to this machine's preset, in force
  // this frame.
  const ov_render::AdapterInfo& adapter = ov_render::adapter_info(renderer);
  const std::string_view name = adapter_name(adapter);
  const bool low_end = played_by_touch(game);
  if (check_adapter(game.graphics, name, adapter.device_type, low_end)) [[unlikely]] {
    sync_graphics(game);
  }
  // The probe measures the game's view: it starts once the game could be entered and the world is drawn. An
  // online game's loading screen stays up while a probe is due (its "Choosing the graphics" stage), so the
  // screen being down would never come first.
  const bool ready = ov_render::world_ready(renderer);
  probe_frame_start(game, name, ready && game.loading.flags.ready_to_enter, low_end,
                    &std::chrono::steady_clock::now);
  // The renderer offers no vendor upscaler on this platform: the automatic choice keeps the own one.
  choose_upscaler(game.graphics, VendorUpscalers{});
  knobs_to_renderer(game, renderer);
  rate_to_renderer(game, renderer);
  RendererReport& report = world.init_resource<RendererReport>();
  read_renderer_report(renderer, report);
  mirror_status(game.graphics.status, report, game.graphics.refresh_hz);
  game.loading.flags.passes = ready ? 1 : 0;
  const auto span = [&](std::size_t step) { record_span(spans, kStepNames[step], std::chrono::steady_clock::now()); };
  // The steps read the focus and never move it: found once here rather than by each of them.
  const sync_scratch::FrameFocusScope focus(world);

  if (ready) sync_terrain_step(world, renderer);
  span(0);
  HandedRecords& handed = game.frame_sync.handed;
  FrameModels frame_models{.edits = handed.group_edits};
  if (ready) sync_cliffs(world, renderer, frame_models);
  span(1);
  sync_models(world, renderer, frame_models);
  span(2);
  ov_render::figures::HandOver figures = ov_render::figures_hand_over(renderer);
  people::hand_over_figures(world, figures);
  ov_render::prepare_handed_figures(renderer, figures);
  ov_render::studio::HandOver studio = ov_render::studio_hand_over(renderer);
  paint_portraits(world, studio);
  ov_render::prepare_studio(renderer, studio);
  span(3);
  sync_far(world, renderer, ready, frame_models, handed.far);
  span(4);
  if (ready) sync_cover_step(world, renderer, frame_models);
  span(5);
  sync_walls_places(world, renderer, ready, handed.walls);
  span(6);
  sync_water(game, renderer, ready, frame_models);
  span(7);
  sync_land_light(world, renderer, ready);
  span(8);
  if (ready) sync_weather_near(world, renderer, handed.trails);
  fill_view(game, ov_render::view_hand_over(renderer), input);
  ov_render::overlay::HandOver overlay = ov_render::overlay_hand_over(renderer);
  sync_hud(game, overlay, input.frame);
  draw_loading_banner(game, overlay.screen, overlay.quads, &world.init_resource<ui::draw::BannerMemo>());
  ov_render::prepare_overlay(renderer, overlay);
  span(9);
}

void sync_frame(GameState& game, ov_render::Renderer& renderer, SpanList& spans) {
  ov_ecs::World& world = game.play_world;
  SyncInput input;
  sync_steps(game, renderer, spans, input);

  const bool menus_only = world.resource<ov_world::MenusOnly>().value;
  if (choose_frame(menus_only, menu_scene_shown(world)) == FrameChoice::World) {
    ov_render::frame(renderer, input.frame);
  } else {
    ov_render::interface_frame(renderer, ov_render::InterfaceInput{});
  }
  if (log_marks(game, menus_only)) start_world_passes(renderer, game.frame_sync.start_thread);
  if (game.frame_sync.probe) probe_frame_end(game, probe_inputs(game, renderer, std::chrono::steady_clock::now()));
}

}  // namespace ov_app::game
