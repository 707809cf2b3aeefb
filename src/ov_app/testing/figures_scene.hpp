// This file defines the figures scene for picture tests and `tools/render_shots` ("figures"): a knight, a
// skeleton, a wolf and a horse in a row 5.5 m before the camera, facing it, stepped by the figures presenter
// (`figures::step_figures`) for a few frames as the simulation would show them, handed to the renderer by the
// frame sync's `push_presented_figures` (their stand-in sheets: the scene loads no models; the sample world's
// own foe and horse models are drawn by the "figures-world" scene, figures_world_scene.hpp)
// and drawn by the figure pipelines, depth prepass then colour, over a cleared scene.
//
//   auto r = ov_render::testing::offscreen_renderer(128, 128);
//   ov_ecs::World world;
//   const ov_render::figures::PlanView view = ov_app::testing::draw_figures_scene(*r, world, {-1, -1, -1, 1});
//
// The "animals" scene (`draw_animals_scene`) is the same for the animals presenter's farm animals, the "wild"
// scene (`draw_wild_scene`) for its wild animals.
//
// The render origin is the world's zero, so render space is world space.
#pragma once

#include "ov_app/present/figures/presenter.hpp"
#include "ov_ecs/world.hpp"
#include "ov_render/face/figures.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_sim/view/people_views.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace ov_app::testing {

// The scene's beings by simulation id: the knight, the skeleton, the wolf and the horse, left to right.
inline constexpr std::array<std::uint32_t, 4> kSceneBeings{2, 3, 4, 5};

// The presenter's figures of the scene after `frames` frames of 1/30 s.
figures::Figures present_scene_figures(int frames);

// Puts the scene's `Figures` into `play_world` (replacing any), writes the renderer's frame views for the
// scene's camera, pushes the figures, plans and draws them over `clear`; gives the planning view. The picture is
// the renderer's "hdr scene".
ov_render::figures::PlanView draw_figures_scene(ov_render::Renderer& renderer, ov_ecs::World& play_world,
                                                const std::array<double, 4>& clear);

// The farm animals of the "animals" scene: a sheep, a cow, a pig, a dog, a farm horse and a hen in a row 9.5 m
// before the camera, side on, by simulation id; their views as the simulation lists them.
inline constexpr std::array<std::uint8_t, 6> kSceneAnimalKinds{0, 1, 3, 6, 7, 8};
std::vector<ov_sim::view::BeastView> scene_animal_views();

// Puts an `animals::Animals` stepped `frames` frames of 1/30 s over flat ground into `play_world` (replacing
// any), pushes its animals with the frame sync's `push_animals` and draws them as `draw_figures_scene` does.
ov_render::figures::PlanView draw_animals_scene(ov_render::Renderer& renderer, ov_ecs::World& play_world,
                                                const std::array<double, 4>& clear, int frames = 10);

// The wild animals of the "wild" scene by simulation id (a stag, a crow and so on), one of each kind, side on:
// kind k has id kSceneWildIds[k]; the deer stands behind the small ones.
inline constexpr std::array<std::uint32_t, 8> kSceneWildIds{21, 23, 24, 25, 26, 27, 28, 29};
std::vector<ov_sim::view::WildView> scene_wild_views();

// Puts an `animals::Animals` whose wild animals are stepped `frames` frames of 1/30 s into `play_world`
// (replacing any), pushes them with the frame sync's `push_wild_animals` and draws them as `draw_figures_scene`
// does, closer in.
ov_render::figures::PlanView draw_wild_scene(ov_render::Renderer& renderer, ov_ecs::World& play_world,
                                             const std::array<double, 4>& clear, int frames = 15);

// The "carts" scene: a horse team and an ox team side by side 8 m before the camera, walking to the left,
// stepped `frames` frames of 1/30 s by the carts presenter over flat ground, pushed with `push_carts` and drawn
// as the others. `kSceneCartKeys` are their leaders' realm indices, horse team first.
inline constexpr std::array<std::uint32_t, 2> kSceneCartKeys{2, 6};
ov_render::figures::PlanView draw_carts_scene(ov_render::Renderer& renderer, ov_ecs::World& play_world,
                                              const std::array<double, 4>& clear, int frames = 12);

// The "people" scene: seven townsfolk in a row 7 m before the camera, facing it, each at another doing code
// (`kScenePeopleActs`: fiddling, scything, sweeping, talking, seated, walking, and a child idling), and the
// travelling trader behind them waving at a body beside him, stepped `frames` frames of 1/30 s by the people
// presenter, pushed with `push_people` and drawn as the others.
inline constexpr std::array<std::uint8_t, 7> kScenePeopleActs{7, 3, 4, 5, 31, 0, 0};
ov_render::figures::PlanView draw_people_scene(ov_render::Renderer& renderer, ov_ecs::World& play_world,
                                               const std::array<double, 4>& clear, int frames = 20);

// The moments of the held scenes: the sword and shield at rest, the sword's forehand halfway through its
// strike, the bow drawn most of the way, and the staff thrust ahead as a spell goes; the gear sheathed (the
// empty hands alone), the hands on the rungs of a ladder ahead, the sword and shield lagging a camera turning
// left at 2.5 radians a second, and the player at a boat's oars (nothing shown).
enum class HeldShot : std::uint8_t {
  SwordAndShield,
  MidSwing,
  BowDrawn,
  StaffCast,
  Sheathed,
  Climbing,
  Turning,
  Aboard,
};

// The held code of a shot (as `figures::place_view_model` takes it).
std::uint8_t held_of(HeldShot shot);

// Steps `state` through the shot's acts to its moment as the figures presenter would, frame by frame at 60
// frames a second (`figures::step_view_model` with the player's view of each frame), and places it with
// `figures::place_view_model`. The camera is the state's root as it came in.
void step_held_shot(figures::ViewModelState& state, HeldShot shot);

// The "viewmodel" scenes: the figures scene's row as the player sees it in first person, with the shot's gear
// held before the camera: the six sample gear models as a loaded registry holds them, the view model stepped
// and placed by the figures presenter, pushed by the frame sync's `push_view_model` and drawn in the pass
// "viewmodel" after the figures. With `pieces` false the view model is stepped the same but not shown, so the
// picture holds the row alone.
ov_render::figures::PlanView draw_view_model_scene(ov_render::Renderer& renderer, ov_ecs::World& play_world,
                                                   const std::array<double, 4>& clear,
                                                   HeldShot shot = HeldShot::SwordAndShield, bool pieces = true);

// What the scenes share: writes the frame views for a camera at `eye` looking at `target` (vertical field of
// view `fov`), cuts the figure lists, lets `push` fill them, plans and draws them over `clear`, and the view
// model's pieces, when `push` gave any, in front.
ov_render::figures::PlanView draw_pushed_figures(ov_render::Renderer& renderer, ov_ecs::World& play_world,
                                                 const std::array<double, 4>& clear, std::array<float, 3> eye,
                                                 std::array<float, 3> target, float fov,
                                                 const std::function<void(ov_ecs::World&, ov_render::Renderer&)>& push);

}  // namespace ov_app::testing
