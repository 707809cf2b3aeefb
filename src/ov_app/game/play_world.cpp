#include "ov_app/game/play_world.hpp"

#include "ov_app/frame/knobs.hpp"
#include "ov_app/play/feed.hpp"
#include "ov_app/present/air/install.hpp"
#include "ov_app/present/boats/install.hpp"
#include "ov_app/present/effects/install.hpp"
#include "ov_app/present/far/install.hpp"
#include "ov_app/present/figures/install.hpp"
#include "ov_app/present/ground/install.hpp"
#include "ov_app/present/interiors/install.hpp"
#include "ov_app/present/lights/install.hpp"
#include "ov_app/present/menu/install.hpp"
#include "ov_app/present/models/install.hpp"
#include "ov_app/present/people/bodies.hpp"
#include "ov_app/present/people/sync_figures.hpp"
#include "ov_app/present/places/install.hpp"
#include "ov_app/present/props/install.hpp"
#include "ov_app/present/walls/install.hpp"
#include "ov_app/present/water/install.hpp"
#include "ov_app/sim_link/party.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/sound_files/places.hpp"
#include "ov_app/textures/loader.hpp"
#include "ov_base/fatal.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_world/cover/clearing.hpp"
#include "ov_world/streaming.hpp"
#include "ov_world/view.hpp"
#include "ov_world/world_plugin.hpp"
#include "ov_world/world_setup.hpp"

#include <array>
#include <string>

namespace ov_app {
namespace {

struct Build {
  GameState& game;
  std::string root;
  ov_ecs::World& world() { return game.play_world; }
  ov_platform::assets::Assets open_asset_reader() const { return ov_platform::assets::Assets::start(root); }
  // What a presenter area's install is handed at `step`.
  present::Installing at(present::BuildStep step) { return {world(), game.play_schedule, root, step}; }
};

// 2: the chunk layer's resources over its own reader, and the chunk-decode lane.
void install_world_streaming(Build& b) { ov_world::world_plugin(b.world(), b.open_asset_reader()); }

// 3: the frame's time step, the clock and the quality knobs.
void init_frame_resources(Build& b) { game::init_frame_and_quality(b.world()); }

// 4: the terrain presenter's mesh versions and ground-mesh lane.
void init_terrain_jobs(Build& b) { present::ground::install(b.at(present::BuildStep::GroundJobs)); }

// 5: a local simulation from the start, so that the play world never lacks a host, and the play feed's state
// over its own reader with the next game's options.
void init_sim_host_and_feed(Build& b) {
  // The first simulation keeps its own two options: no health regeneration and kicks by vote; the next game
  // the feed builds takes the menu scene's options whole.
  ov_sim::WorldOptions first = ov_sim::WorldOptions::menu_scene();
  first.healthRegen = false;
  first.kicks = ov_sim::Kicks::Vote;
  play::sim_host::SimHost host = play::sim_host::new_sim_host(
      {.seed = 0, .options = first}, {ov_sim::kMenuScenePlayerX, ov_sim::kMenuScenePlayerY, ov_sim::kMenuScenePlayerZ},
      static_cast<double>(static_cast<float>(ov_sim::kMenuScenePlayerHeading)));
  ov_sim::ground::insert_ground(host.sim.world, ov_sim::PlainWorld{});
  b.world().insert_resource(std::move(host));
  play::feed::FeedState feed(b.open_asset_reader());
  feed.options = ov_sim::WorldOptions::menu_scene();
  b.world().insert_resource(std::move(feed));
}

// 6: the audio mixer at 48000 Hz and the 22 sound bank files asked of their own reader, in bank order (the
// bank loader decodes them on the job threads as they arrive).
void start_sound(Build& b) { b.game.sound = sound_files::start_sound(b.open_asset_reader()); }

// 7: the people presenter's body models and clip set, then the moving figures' records: the figures with the
// view model and a horse rig, the animals, and the carts with a horse rig of their own. No system: the game
// step calls their presenters itself.
void init_body_models(Build& b) {
  b.world().init_resource<people::BodyModels>();
  people::fill_people_clips(b.world());
  present::figures::install(b.at(present::BuildStep::Figures));
}

// 8: the trails near the viewer, with their map's room.
void init_trails(Build& b) { present::air::install(b.at(present::BuildStep::Trails)); }

// 9: the speech bubbles and the party.
void insert_party(Build& b) {
  present::figures::install(b.at(present::BuildStep::Party));
  b.world().insert_resource(party::Party{});
}

// 10: the camera focus and the play schedule: the world streaming chain, then the play feed, which takes the
// chunks the chain decoded this frame.
void add_camera_and_schedule(Build& b) {
  b.game.camera = b.world().spawn(ov_world::streaming::StreamFocus{}, kCameraStart, kCameraStartHeading,
                                  kCameraStartPose);
  b.game.play_schedule = ov_ecs::Schedule("play");
  b.game.play_schedule.set_executor_kind(ov_ecs::ExecutorKind::SingleThreaded);
  b.game.play_schedule.add_systems(ov_ecs::chain(ov_world::world_systems(), ov_ecs::system<play::feed::run_feed>()));
}

// 11: the terrain presenter's two systems, after the chunk loading, and the model registry over its own reader
// with the four model systems.
void install_terrain_and_models(Build& b) {
  present::ground::install(b.at(present::BuildStep::TerrainAndModels));
  present::models::install(b.at(present::BuildStep::TerrainAndModels));
}

// 12: the near cliffs: their state and lane, the clean-up and the builds after the streaming's count, the
// ledge bush's request with the cliff pictures' loading, and the ledge groups; then the middle-distance
// cliffs over their own reader, after the streaming's count.
void install_cliffs(Build& b) { present::ground::install(b.at(present::BuildStep::Cliffs)); }

// 13: the far terrain's set-up over its own reader and the far meshes, then the far terrain group after the
// streaming's count: the files into `FarMap`, the meshes built from them, and their share of the settle count.
void install_far_setup(Build& b) { present::far::install(b.at(present::BuildStep::FarSetup)); }

// 14: the cover's world inputs (the region map with its snow line, cave glow and wood shade), then the cover's
// growth and kind models over a reader of their own.
void install_cover_inputs(Build& b) { present::ground::install(b.at(present::BuildStep::CoverInputs)); }

// 15: the walls presenter: the building kit over its own reader with `load_kit` alone, and the walls lane
// with `mark_walls` then `build_walls` after the chunk loading; then the far buildings over their own reader,
// their three systems chained after the walls and the terrain meshes.
void install_walls(Build& b) {
  present::walls::install(b.at(present::BuildStep::Walls));
  present::far::install(b.at(present::BuildStep::Walls));
}

// 16: the light set and the menu scene, each with its own reader, the presenters registry, the interiors and
// the grave views (the effects and chimneys come with their presenters).
void insert_lights_and_presenters(Build& b) {
  const present::Installing in = b.at(present::BuildStep::LightsAndPresenters);
  present::lights::install(in);
  present::menu::install(in);
  present::props::install(in);
  present::effects::install(in);
  present::water::install(in);
  present::interiors::install(in);
}

// 17: the cover clearings, the lights file's loader and the lamp selection, and the interiors index (the ice
// comes with its presenter).
void insert_cover_clears(Build& b) {
  if (!b.world().contains_resource<ov_world::cover::clearing::CoverClears>()) {
    b.world().insert_resource(ov_world::cover::clearing::CoverClears{});
  }
  present::lights::install(b.at(present::BuildStep::CoverClears));
  present::interiors::install(b.at(present::BuildStep::CoverClears));
}

// 18: the ground textures' loader with its 17 files and `load_ground_textures`, then the places files over
// their own reader.
void install_places(Build& b) {
  textures::install(b.world(), b.game.play_schedule, b.root);
  present::places::install(b.at(present::BuildStep::Places));
}

// 19: the water presenter: the rivers file over its own reader, the chunk water lane and its systems after the
// chunk loading.
void install_water(Build& b) { present::water::install(b.at(present::BuildStep::Water)); }

// 20: the boats: their resource over its own reader with the rower of the default looks built in advance,
// and their loading system, ordered against nothing.
void init_boats(Build& b) { present::boats::install(b.at(present::BuildStep::Boats)); }

// 21: the sky and weather: their resources with the start-up atmosphere and the land light, then the air
// system and the land light's two, in that order.
void init_sky(Build& b) {
  present::air::install(b.at(present::BuildStep::Sky));
  present::ground::install(b.at(present::BuildStep::Sky));
}

// 22: the waterfalls, the paving and the sound places, each over its own reader.
void install_falls_and_paving(Build& b) {
  present::water::install(b.at(present::BuildStep::FallsAndPaving));
  present::ground::install(b.at(present::BuildStep::FallsAndPaving));
  sound_places::install(b.world(), b.game.play_schedule, b.open_asset_reader());
}

// 23: the stones (with the cover stones' state, drawn by the frame sync), the cave haze and the mist, each
// with its system after the streaming's count.
void install_cave_haze_and_mist(Build& b) {
  present::ground::install(b.at(present::BuildStep::CaveHazeAndMist));
  present::air::install(b.at(present::BuildStep::CaveHazeAndMist));
}

// 24: the interface pictures' reader with both files asked for, and the game state's own starting values.
void request_ui_pictures(Build& b) {
  ov_platform::assets::Assets reader = b.open_asset_reader();
  ui::PictureSlot atlas;
  atlas.request = reader.request("ui/atlas.png");
  ui::PictureSlot items;
  items.request = reader.request("ui/items.png");
  b.game.ui_pictures.emplace(ui::UiPictures{std::move(reader), atlas, items, nullptr, 0, 0});
  b.game.reference_size = {1280.0f, 720.0f};
  b.game.graphics.current.knobs = quality::kHighKnobs;
}

struct StepRow {
  PlayWorldStep step;
  void (*run)(Build&);
};

// The build's order. Place 1, the empty world itself, is the game state's own.
constexpr std::array<StepRow, 23> kSteps{{
    {{2, "world streaming"}, &install_world_streaming},
    {{3, "frame time, clock and quality knobs"}, &init_frame_resources},
    {{4, "terrain mesh versions and ground jobs"}, &init_terrain_jobs},
    {{5, "simulation host and play feed"}, &init_sim_host_and_feed},
    {{6, "audio mixer and sound banks"}, &start_sound},
    {{7, "people body models and clips, figures, animals and carts"}, &init_body_models},
    {{8, "trails"}, &init_trails},
    {{9, "party"}, &insert_party},
    {{10, "camera focus and play schedule"}, &add_camera_and_schedule},
    {{11, "terrain meshes and model registry"}, &install_terrain_and_models},
    {{12, "cliffs"}, &install_cliffs},
    {{13, "far set-up"}, &install_far_setup},
    {{14, "cover world inputs"}, &install_cover_inputs},
    {{15, "walls"}, &install_walls},
    {{16, "lights, menu scene and presenters"}, &insert_lights_and_presenters},
    {{17, "cover clearings"}, &insert_cover_clears},
    {{18, "places"}, &install_places},
    {{19, "water"}, &install_water},
    {{20, "boats"}, &init_boats},
    {{21, "sky and weather"}, &init_sky},
    {{22, "falls and paving"}, &install_falls_and_paving},
    {{23, "cave haze and mist"}, &install_cave_haze_and_mist},
    {{24, "interface pictures and game state"}, &request_ui_pictures},
}};

constexpr bool in_order() {
  for (std::size_t i = 1; i < kSteps.size(); ++i) {
    if (kSteps[i - 1].step.place >= kSteps[i].step.place) return false;
  }
  return true;
}
static_assert(in_order(), "the build's steps run in the order of their places");

constexpr std::array<PlayWorldStep, kSteps.size()> step_list() {
  std::array<PlayWorldStep, kSteps.size()> list{};
  for (std::size_t i = 0; i < kSteps.size(); ++i) list[i] = kSteps[i].step;
  return list;
}
constexpr std::array<PlayWorldStep, kSteps.size()> kStepList = step_list();

}  // namespace

void build_play_world_through(GameState& game, std::string_view data_root, int last_place) {
  Build build{game, std::string(data_root)};
  for (const StepRow& row : kSteps) {
    if (row.step.place > last_place) break;
    row.run(build);
  }
}

void build_play_world(GameState& game, std::string_view data_root) {
  build_play_world_through(game, data_root, kSteps.back().step.place);
  if (auto built = game.play_schedule.initialize(game.play_world); !built) {
    ov_base::fatal("play schedule: {}", built.error().description);
  }
}

std::span<const PlayWorldStep> play_world_steps() { return kStepList; }

}  // namespace ov_app
