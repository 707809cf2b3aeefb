/*
 * Builds small scripted worlds, lets the presenters step over them, and draws the outcome as one
 * picture. The drawing functions share one path: drop the presenter's resource if the play world
 * still holds one, fill a fresh one by stepping it through frames of fixed length, move it into
 * the world, and call `draw_pushed_figures` with a camera and a callback. The callback reads that
 * resource back out of the world, so the insert has to come before the draw. No wall clock or
 * random source is read here, so a scene's inputs follow from its arguments.
 */
#include "ov_app/testing/figures_scene.hpp"

#include "ov_app/present/figures/animals.hpp"
#include "ov_app/present/figures/carts.hpp"
#include "ov_app/present/models/models.hpp"
#include "ov_app/present/people/sync_figures.hpp"
#include "ov_app/testing/figures_step.hpp"
#include "ov_assets/paths.hpp"
#include "ov_assets/sample/sample_models.hpp"
#include "ov_assets/trunk/trunk.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/math.hpp"
#include "ov_render/face/figures.hpp"
#include "ov_render/frame/details/figure_steps.hpp"
#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/passes/figures/figures.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/empty_world.hpp"
#include "ov_sim/fighting.hpp"

#include <algorithm>
#include <memory>
#include <cmath>
#include <vector>

namespace ov_app::testing {
namespace {

constexpr float kDepth = 5.5f;
// Measured from the world's zero, not from the camera: the animals' camera is at z = 2.5, so the
// row ends up 9.5 m from it.
constexpr float kAnimalDepth = 7.0f;

std::vector<ov_sim::view::EntityView> scene_views() {
  const double pi = std::acos(-1.0);
  struct Being {
    std::uint8_t kind;
    double x;
    double heading;
  };
  // Facing the camera (heading π faces +Z); the horse side on, so its length shows.
  const std::array<Being, 4> beings{{{ov_sim::components::kKindPlayer, -2.3, pi},
                                     {ov_sim::components::kKindSkeleton, -1.2, pi},
                                     {ov_sim::components::kKindWolf, -0.1, pi},
                                     {ov_sim::components::kKindHorse, 1.6, 0.5 * pi}}};
  std::vector<ov_sim::view::EntityView> views;
  // Entry k takes its id from `kSceneBeings[k]`, so the two arrays must keep the same order and
  // length.
  for (std::size_t k = 0; k < beings.size(); ++k) {
    ov_sim::view::EntityView v;
    v.id = kSceneBeings[k];
    v.kind = beings[k].kind;
    v.pos = {beings[k].x, 0.0, -static_cast<double>(kDepth)};
    v.heading = beings[k].heading;
    v.body_flag = 1;
    views.push_back(v);
  }
  return views;
}

}  // namespace

// The views stay the same through all the steps, so only the presenter's own state moves on. With
// `frames` at 0 the figures come back new and unstepped.
figures::Figures present_scene_figures(int frames) {
  figures::Figures presented = figures::new_figures();
  const std::vector<ov_sim::view::EntityView> views = scene_views();
  for (int f = 0; f < frames; ++f) {
    figures::FigureFrameInput in;
    in.views = views;
    in.dt = 1.0f / 30.0f;
    in.player = 1;  // no being of the scene: every knight is drawn
    figures::step_figures(presented, in);
  }
  return presented;
}

ov_render::figures::PlanView draw_figures_scene(ov_render::Renderer& renderer, ov_ecs::World& play_world,
                                                const std::array<double, 4>& clear) {
  // Dropping the old figures lets one world be drawn again and again with nothing carried over
  // from the scene before.
  if (play_world.get_resource<figures::Figures>() != nullptr) play_world.remove_resource<figures::Figures>();
  play_world.insert_resource(present_scene_figures(8));
  // The `LentFigures` in the callback is a temporary: it is destroyed at the end of the push
  // expression, which runs its prepare step before `draw_pushed_figures` goes on to take the
  // figures.
  return draw_pushed_figures(renderer, play_world, clear, {0.0f, 1.3f, 0.0f}, {0.0f, 0.8f, -kDepth}, 1.0f,
                             [](ov_ecs::World& world, ov_render::Renderer& r) {
                               people::push_presented_figures(world, LentFigures(r));
                             });
}

// There is no default case, so a value outside the enum falls through to the fatal call instead of
// getting some held code.
std::uint8_t held_of(HeldShot shot) {
  switch (shot) {
    case HeldShot::SwordAndShield:
    case HeldShot::MidSwing:
    case HeldShot::Sheathed:
    case HeldShot::Climbing:
    case HeldShot::Turning:
    case HeldShot::Aboard:
      return ov_anim::player::kSwordAndShield;
    case HeldShot::BowDrawn:
      return ov_anim::player::kBow;
    case HeldShot::StaffCast:
      return 2;
  }
  ov_base::fatal("held shot {} has no held code", static_cast<int>(shot));
}

// Turns the shot into a list of acts, then plays them one after another at 60 frames a second,
// stepping and placing the view model in each frame. The position and pitch of the incoming root
// are read once, before the first step, and hold for the whole run.
void step_held_shot(figures::ViewModelState& state, HeldShot shot) {
  using ov_sim::fighting::ActState;
  // One act of the shot: its code, its length as the simulation sets it (0 for an open act), the seconds
  // played of it, and the combo byte.
  struct Phase {
    ActState act;
    double length;
    double played;
    std::uint8_t combo;
  };
  // Every shot starts with this single idle frame; the shots that add no act of their own are
  // finished after it.
  std::vector<Phase> phases{{ActState::Idle, 0.0, 1.0 / 60.0, 0}};
  switch (shot) {
    case HeldShot::SwordAndShield:
    case HeldShot::Sheathed:
    case HeldShot::Aboard:
      break;
    case HeldShot::Climbing:
      // Long enough for the hands to take hold.
      phases.push_back({ActState::Idle, 0.0, 0.5, 0});
      break;
    case HeldShot::Turning:
      // Fifteen frames, and the opening idle frame turns too: 16 frames of 2.5 / 60 radians bring
      // the yaw to about 0.67.
      phases.push_back({ActState::Idle, 0.0, 0.25, 0});
      break;
    case HeldShot::MidSwing:
      // The first swing of a combo: the sword held drawn back at its first key (a wind-up of no length yet),
      // then two frames of a 0.12 s wind-up.
      phases.push_back({ActState::WindUp, 0.0, 0.15, 0});
      phases.push_back({ActState::WindUp, 0.12, 2.0 / 60.0, 0});
      break;
    case HeldShot::BowDrawn:
      // An open act, so its value follows the seconds played and ends at 0.7 after 42 frames.
      phases.push_back({ActState::BowDraw, 0.0, 0.7, 0});
      break;
    case HeldShot::StaffCast:
      // The cast gathers, then its recover begins with the spell gone.
      phases.push_back({ActState::Cast, 0.35, 0.35, 0});
      phases.push_back({ActState::Recover, 0.4, 3.0 / 60.0, 0});
      break;
  }
  // The matrix is stored column by column, so elements 12 to 14 are its translation, here the
  // eye's position.
  const ov_anim::Vec3 camera{state.root[12], state.root[13], state.root[14]};
  const ov_anim::Mat4 root = state.root;
  // The root's own pitch (a turn about x: its second column is (0, cos, sin)), so that what the view model
  // places from the world (the climbing hands) is placed through the camera that draws it.
  const auto pitch = static_cast<float>(ov_base::atan2(root[6], root[5]));
  ov_sim::view::EntityView v;
  v.id = 1;
  v.kind = ov_sim::components::kKindPlayer;
  // The bow is tested before the range, so its code may lie on either side of 6. Of the others, a
  // code under 6, such as the staff's 2, counts as a first-page weapon.
  v.combat_b15 = held_of(shot) == ov_anim::player::kBow ? ov_sim::fighting::kWeaponBow
                 : held_of(shot) < 6                    ? ov_sim::fighting::kWeaponFirstPage
                                                        : ov_sim::fighting::kWeaponSword;
  // The shots beyond the acts: the gear sheathed; a ladder 4 m long straight ahead whose foot is 0.8 m below
  // the player's feet, its rungs facing the eyes; the player at the oars of a boat being rowed.
  if (shot == HeldShot::Sheathed) v.combat_b17 = 1;
  if (shot == HeldShot::Climbing) {
    v.climb_state = 2;
    v.climb_heading = 0.0;  // facing −z
    // Of the 4 m of ladder 0.8 m lie below the feet, which leaves 3.2 m.
    v.climb_a = 3.2;
    v.climb_b = 4.0;
    // The feet are 1.6 m under the eyes; with the eye height of 1.6 that `draw_view_model_scene`
    // uses, they are at y = 0.
    v.pos = {camera.x, camera.y - 1.6f, camera.z};
    v.radius = 0.4;
  }
  std::vector<ov_sim::view::BoatView> boats;
  if (shot == HeldShot::Aboard) {
    v.aboard = 1;
    v.aboard_id = 2;
    // The numbers have to agree with the view: the first seat holds the player's id 1, and index 2
    // is the `aboard_id` set above.
    boats.push_back({.seats = {1, 0}, .index = 2, .oars_idle = 0});
  }
  // Made only after the boat has been added, so the flags are given the finished list.
  const figures::ViewModelFlags flags{.boats = boats};
  // The turning shot's yaw rises by 2.5 radians a second; the others keep theirs.
  float yaw = 0.0f;
  const float turning = shot == HeldShot::Turning ? 2.5f : 0.0f;
  constexpr double kFrame = 1.0 / 60.0;
  for (const Phase& phase : phases) {
    v.state = ov_sim::fighting::code(phase.act);
    v.act_time = {0.0, phase.length};
    v.combat_b4 = phase.combo;
    // Time starts at one frame, not zero, and begins anew for each act. The small tolerance keeps
    // the last frame when the summed sixtieths land just above the act's end: 2 / 60 played gives
    // exactly two steps.
    for (double t = kFrame; t <= phase.played + 1e-9; t += kFrame) {
      v.act_time[0] = t;
      // An act with a length reports 0 here and is followed through `act_time`; an open act
      // reports its seconds so far, capped at 1.
      v.act_value = phase.length > 0.0 ? 0.0 : std::min(t, 1.0);
      yaw += turning * static_cast<float>(kFrame);
      // The yaw is raised before the step, so the turning shot already sees movement in its first
      // frame. Placing comes after stepping because it works on the state the step has just left.
      figures::step_view_model(state, v, {}, static_cast<float>(kFrame), camera, yaw, pitch, flags);
      figures::place_view_model(state, held_of(shot), 0.0f);
    }
  }
  // The camera as it came in: the shot's own pitch stays.
  state.root = root;
}

ov_render::figures::PlanView draw_view_model_scene(ov_render::Renderer& renderer, ov_ecs::World& play_world,
                                                   const std::array<double, 4>& clear, HeldShot shot,
                                                   bool pieces) {
  if (play_world.get_resource<figures::Figures>() != nullptr) play_world.remove_resource<figures::Figures>();
  // A registry already in the world is kept with its other entries; just the gear models' entries
  // are overwritten below.
  if (play_world.get_resource<models::ModelRegistry>() == nullptr) {
    play_world.insert_resource(models::new_registry(std::nullopt));
  }
  auto& registry = play_world.resource_mut<models::ModelRegistry>();
  for (const std::string_view name : figures::kGearModels) {
    // The model is asked for first because `entries.at` below needs an entry under its baked path.
    models::want_model(registry, name);
    auto parsed = ov_assets::trunk::parse_model_file(ov_assets::sample::sample_model(name));
    if (!parsed) ov_base::fatal("the sample model {}: {}", name, parsed.error());
    registry.entries.at(ov_assets::baked_model_path(name).path).load =
        models::Loaded{std::make_shared<const ov_assets::model::Model>(std::move(parsed->model))};
  }
  // The camera at the knight's eyes, looking along −z and a little down, as the presenter's root takes it.
  const std::array<float, 3> eye{0.0f, 1.6f, 0.0f};
  const float pitch = -0.12f;
  // The same eight frames as in `draw_figures_scene`, so the row behind the held gear is in the
  // same poses.
  figures::Figures presented = present_scene_figures(8);
  figures::ViewModelState& state = presented.view_model;
  // A quaternion turn about x takes half the angle: for -0.12 it is about (-0.060, 0, 0, 0.998).
  // The turn and the eye together make the root from which `step_held_shot` reads its camera.
  state.root = ov_anim::rotation_scale_translation({std::sin(0.5f * pitch), 0.0f, 0.0f, std::cos(0.5f * pitch)}, 1.0f,
                                                   {eye[0], eye[1], eye[2]});
  step_held_shot(state, shot);
  // Hidden only after the stepping, so the rest of the state is the same with and without the
  // pieces. It must also come before the move below, as `state` refers into `presented`.
  if (!pieces) state.shown = 0;
  play_world.insert_resource(std::move(presented));
  // The target lies on the line of the root's pitch: 1.6 + 5.5 * tan(-0.12) is about 0.94. If the
  // pitch changed in one place only, the drawn camera and the held gear would no longer agree.
  const std::array<float, 3> target{eye[0], eye[1] + kDepth * std::tan(pitch), eye[2] - kDepth};
  return draw_pushed_figures(renderer, play_world, clear, eye, target, 1.3f,
                             [](ov_ecs::World& world, ov_render::Renderer& r) {
                               // Two separate statements on purpose: the first lent hand-over ends
                               // at its semicolon, before the second is made, which keeps to one
                               // at a time.
                               people::push_presented_figures(world, LentFigures(r));
                               people::push_view_model(world, LentFigures(r));
                             });
}

std::vector<ov_sim::view::BeastView> scene_animal_views() {
  const double pi = std::acos(-1.0);
  // Sized by `kSceneAnimalKinds`, and read by the same index.
  constexpr std::array<double, kSceneAnimalKinds.size()> kAlong{-3.4, -1.6, 0.1, 1.3, 2.9, 4.3};
  std::vector<ov_sim::view::BeastView> views;
  for (std::size_t k = 0; k < kSceneAnimalKinds.size(); ++k) {
    ov_sim::view::BeastView v;
    v.id = 20 + static_cast<std::uint32_t>(k);
    v.species = kSceneAnimalKinds[k];
    v.pos_a = {kAlong[k], -static_cast<double>(kAnimalDepth)};
    // Both positions are equal, so the animal stays on its spot.
    v.pos_b = v.pos_a;
    v.heading = 0.5 * pi;
    // Gives 3, 14, 25 and so on, so no two animals share a count.
    v.count = static_cast<std::int32_t>(11 * k + 3);
    views.push_back(v);
  }
  return views;
}

ov_render::figures::PlanView draw_animals_scene(ov_render::Renderer& renderer, ov_ecs::World& play_world,
                                                const std::array<double, 4>& clear, int frames) {
  if (play_world.get_resource<animals::Animals>() != nullptr) play_world.remove_resource<animals::Animals>();
  const std::vector<ov_sim::view::BeastView> views = scene_animal_views();
  const ov_sim::EmptyWorld ground;
  animals::Animals presented;
  animals::FarmInput in;
  in.views = views;
  in.access = &ground;
  in.dt = 1.0 / 30.0;
  in.focus = {0.0, 1.5, 0.0};
  for (int f = 0; f < frames; ++f) {
    // The caller raises the frame number, before the step; the ticks rise by one a frame, starting
    // at 100.
    presented.frame += 1;
    in.ticks = 100.0 + f;
    animals::step_farm(presented, in);
  }
  play_world.insert_resource(std::move(presented));
  return draw_pushed_figures(renderer, play_world, clear, {0.5f, 1.7f, 2.5f}, {0.5f, 0.5f, -kAnimalDepth}, 1.0f,
                             [](ov_ecs::World& world, ov_render::Renderer& r) {
                               people::push_animals(world, LentFigures(r));
                             });
}

std::vector<ov_sim::view::WildView> scene_wild_views() {
  const double pi = std::acos(-1.0);
  // Per kind: where it stands and what it does (the stag alert, the crow pecking, the fish swimming...).
  struct Place {
    std::array<double, 3> at;
    std::uint8_t state;
  };
  constexpr std::array<Place, 8> kPlaces{{{{-0.85, 0.0, -1.8}, 1},
                                          {{-1.0, 0.0, -4.6}, 0},
                                          {{-0.5, 0.0, -1.6}, 0},
                                          {{-0.1, 0.0, -1.8}, 1},
                                          {{0.35, 0.0, -2.0}, 5},
                                          {{0.75, 0.06, -1.6}, 6},
                                          {{1.1, 0.0, -1.6}, 0},
                                          {{1.45, 0.0, -1.8}, 0}}};
  std::vector<ov_sim::view::WildView> views;
  // The index serves as the species too, so the order of `kPlaces` decides which animal gets which
  // place, state and id.
  for (std::size_t k = 0; k < kPlaces.size(); ++k) {
    ov_sim::view::WildView v;
    v.id = kSceneWildIds[k];
    v.species = static_cast<std::uint8_t>(k);
    v.state = kPlaces[k].state;
    v.pos = kPlaces[k].at;
    v.heading = 0.5 * pi;
    v.phase = 0.4 + 0.3 * static_cast<double>(k);
    // Entry 5 alone has a speed, yet its position is left unchanged from frame to frame.
    v.speed = k == 5 ? 0.6 : 0.0;
    views.push_back(v);
  }
  return views;
}

ov_render::figures::PlanView draw_wild_scene(ov_render::Renderer& renderer, ov_ecs::World& play_world,
                                             const std::array<double, 4>& clear, int frames) {
  if (play_world.get_resource<animals::Animals>() != nullptr) play_world.remove_resource<animals::Animals>();
  std::vector<ov_sim::view::WildView> views = scene_wild_views();
  animals::Animals presented;
  animals::WildInput in;
  // Current and previous are given the same list, so no animal changes place between them.
  in.current = views;
  in.previous = views;
  in.dt = 1.0 / 30.0;
  for (int f = 0; f < frames; ++f) {
    presented.frame += 1;
    // The frame and the clock go forward before the step reads them; the input's clock runs 10 s
    // ahead of the presenter's own.
    presented.clock += in.dt;
    in.frame = presented.frame;
    in.clock = 10.0 + presented.clock;
    for (ov_sim::view::WildView& v : views) v.phase += in.dt;
    animals::step_wild(presented.wild, in);
  }
  play_world.insert_resource(std::move(presented));
  return draw_pushed_figures(renderer, play_world, clear, {0.2f, 0.9f, 0.6f}, {0.15f, 0.3f, -2.5f}, 1.0f,
                             [](ov_ecs::World& world, ov_render::Renderer& r) {
                               people::push_wild_animals(world, LentFigures(r));
                             });
}

ov_render::figures::PlanView draw_carts_scene(ov_render::Renderer& renderer, ov_ecs::World& play_world,
                                              const std::array<double, 4>& clear, int frames) {
  if (play_world.get_resource<carts::Carts>() != nullptr) play_world.remove_resource<carts::Carts>();
  const double pi = std::acos(-1.0);
  // Walkers heading west (+π/2), one team in front of the other; each walks 1.2 m/s.
  std::vector<ov_sim::systems::people::team::Team> teams;
  // The rows lie at equal distances from the camera's target at z = -8.5.
  const std::array<double, 2> kRows{-6.0, -11.0};
  const std::array<double, 2> kStart{-2.5, 0.5};
  for (std::size_t k = 0; k < kSceneCartKeys.size(); ++k) {
    teams.push_back(ov_sim::systems::people::team::Team::new_team(kSceneCartKeys[k], kStart[k], kRows[k], 0.5 * pi, 1));
  }
  carts::Carts presented = carts::new_carts();
  carts::CartInput in;
  in.dt = 1.0 / 30.0;
  for (int f = 0; f < frames; ++f) {
    // Worked out from the frame number, not summed up. The first frame has already gone 0.04 m,
    // because the start itself was given to `new_team`; twelve frames make 0.48 m.
    const double gone = 1.2 * in.dt * (f + 1);
    for (std::size_t k = 0; k < teams.size(); ++k) {
      // The last argument goes on from the 1 given to `new_team`: 2, 3 and so on, one higher each
      // frame.
      teams[k].follow(kStart[k] - gone, kRows[k], 0.5 * pi, static_cast<std::uint64_t>(2 + f));
    }
    presented.frame += 1;
    presented.clock += in.dt;
    in.teams = teams;
    carts::step_carts(presented, in);
  }
  play_world.insert_resource(std::move(presented));
  return draw_pushed_figures(
      renderer, play_world, clear, {0.0f, 4.5f, 2.0f}, {0.5f, 0.6f, -8.5f}, 1.0f,
      [](ov_ecs::World& world, ov_render::Renderer& r) { people::push_carts(world, LentFigures(r)); });
}

ov_render::figures::PlanView draw_people_scene(ov_render::Renderer& renderer, ov_ecs::World& play_world,
                                               const std::array<double, 4>& clear, int frames) {
  if (play_world.get_resource<game::TownFigures>() != nullptr) play_world.remove_resource<game::TownFigures>();
  game::TownFigures town;
  town.people = people::make_people(
      std::shared_ptr<const ov_anim::PeopleClips>(std::shared_ptr<void>{}, &people::people_clips()));
  // A farmer, a farm wife, a musician, two townsfolk, a walker and a girl of eight.
  struct Who {
    std::uint8_t role, sex;
    double age;
  };
  // Entry i performs `kScenePeopleActs[i]`, so a change of order here changes who does what.
  constexpr std::array<Who, kScenePeopleActs.size()> kWho{
      {{28, 0, 35.0}, {0, 0, 40.0}, {0, 1, 33.0}, {7, 1, 50.0}, {11, 0, 60.0}, {13, 0, 24.0}, {27, 1, 8.0}}};
  std::vector<people::dress::DressRequest> requests(kWho.size());
  for (std::size_t i = 0; i < kWho.size(); ++i) {
    // Fixed numbers, 40, 47 and on to 82, serve as both person and seed, so the requests are the
    // same on every run.
    requests[i].person = requests[i].seed = static_cast<std::uint32_t>(40 + 7 * i);
    requests[i].role = kWho[i].role;
    requests[i].sex = kWho[i].sex;
    requests[i].age = kWho[i].age;
  }
  // The plans are taken before the first `sync_people`, so the people are dressed from the first
  // frame on.
  people::take_plans(town.people, nullptr, std::move(requests));
  const double pi = std::acos(-1.0);
  std::vector<ov_sim::view::PersonView> views(kWho.size());
  // About 1.3 m from the trader placed below: 1.2 m along x and 0.5 m along z.
  const std::vector<people::BodyPoint> bodies{{900, 1.6, 0.0, -10.5}};
  people::PeopleFrame frame;
  frame.dt = 1.0 / 30.0;
  frame.trader = people::TraderPlace{0.4, 0.0, -11.0, pi};
  frame.bodies = bodies;
  frame.workers = 0;
  for (int f = 0; f < frames; ++f) {
    for (std::size_t i = 0; i < views.size(); ++i) {
      ov_sim::view::PersonView& v = views[i];
      v.realm_index = static_cast<std::uint32_t>(i);
      v.act = kScenePeopleActs[i];
      v.x = -3.3 + 1.1 * static_cast<double>(i);
      v.z = -7.0;
      v.heading = pi;
      // The walker crosses toward the camera's left.
      v.walk = i == 5 ? 1.2 : 0.0;
      // The place moves at the same 1.2 m/s as `walk` reports, 0.04 m a frame; after 20 frames z
      // is -6.24.
      if (i == 5) v.z = -7.0 + 1.2 * frame.dt * f;
    }
    frame.views = views;
    people::sync_people(town.people, frame);
  }
  play_world.insert_resource(std::move(town));
  return draw_pushed_figures(renderer, play_world, clear, {0.0f, 1.6f, 0.5f}, {0.0f, 1.0f, -8.5f}, 0.9f,
                             [](ov_ecs::World& world, ov_render::Renderer& r) {
                               people::push_people(world, LentFigures(r));
                             });
}

// The order matters throughout: frame views, emptied lists, push, take, prepare, then the passes.
// Each step uses what the one before it has left in the renderer.
ov_render::figures::PlanView draw_pushed_figures(ov_render::Renderer& renderer, ov_ecs::World& play_world,
                                                 const std::array<double, 4>& clear, std::array<float, 3> eye,
                                                 std::array<float, 3> target, float fov,
                                                 const std::function<void(ov_ecs::World&, ov_render::Renderer&)>& push) {
  const auto [w, h] = renderer.render_size;
  ov_render::FrameInput in = ov_render::shots::light_input(w, h, ov_render::shots::Look::Anchor);
  in.camera.eye = eye;
  // The sizes are converted before the division, since whole numbers would cut the aspect ratio
  // short.
  in.camera.view_proj = ov_render::shots::look_at_perspective(in.camera.eye, target, fov,
                                                              static_cast<float>(w) / static_cast<float>(h));
  in.light.sun_dir = {0.4f, 0.7f, 0.6f};
  // Written only once the scene's own camera and sun have replaced those of `light_input`.
  ov_render::write_frame_views(renderer, in, nullptr);

  ov_render::figures::Figures& drawn = ov_render::figures::renderer_figures(renderer);
  // Without this the figures of an earlier draw with the same renderer would stay in the lists.
  ov_render::figures::clear_figures(drawn.frame);
  push(play_world, renderer);
  ov_render::figures::take_figures(renderer);  // the sheets the presenters queued

  ov_render::figures::PlanView view;
  // The planning view gets the very matrix and eye that the frame views were written with, so
  // figures are planned for the camera that draws them.
  std::copy(in.camera.view_proj.begin(), in.camera.view_proj.end(), view.view_proj.begin());
  view.eye = in.camera.eye;
  ov_render::figures::prepare(drawn, renderer.device, renderer.queue, view);
  ov_gpu::CommandEncoder encoder = renderer.device.create_command_encoder("figures scene");
  {
    ov_gpu::RenderPass pass = ov_render::begin_scene_pass(
        renderer, "depth figures", encoder, renderer.hdr_scene_view,
        {.clear = true, .clear_color = {clear[0], clear[1], clear[2], clear[3]}});
    ov_render::figures::draw_camera(drawn, pass, ov_render::figures::CameraPass::Depth);
    pass.end();
  }
  ov_render::figures::record_figures_pass(renderer, encoder, drawn);
  ov_render::figures::record_view_model(renderer, encoder);
  ov_render::submit(renderer.queue, {encoder.finish()});
  // Waits until the submitted work is done, so the caller can read the picture as soon as this
  // returns.
  renderer.device.poll(ov_gpu::PollType::Wait);
  return view;
}

}  // namespace ov_app::testing
