// This file defines the animals presenter's farm animals: `Animals`, the play world's record of the farm
// animals near the viewer, and `sync_animals`, which once a frame turns the simulation host's farm-animal views
// into posed, skinned beasts. Each view within 150 m of the focus, on loaded terrain and not of kind 5 (the
// carts' draught ox), among the 120 nearest, keeps one `FarmAnimal` keyed by its simulation id: set up from its
// kind, looks and seed (`ov_anim::farm::harness_motion`), walked along its move at the simulation's time, solved
// by the shared beast rig (`ov_anim::beast::Beast::solve`, beyond 45 m every second frame and beyond 90 m every
// third, the skipped time handed to the next solve) over the simulation's ground, and posed into a palette
// through its model's binding. Each may call and make hoof steps (`sound::farm_animal_sounds`), handed to the
// sound's ring at the end of the step. An animal not chosen in a frame is dropped that frame.
//
// Until a kind's model is loaded the animal is posed through a binding to the bare beast rig of its kind
// (`stand_in`), so the frame sync can draw it with a stand-in sheet of that rig (people/sync_figures.hpp);
// once the model is loaded the animal is bound to its joints instead, for its life.
//
// Every stored position is relative to the render origin; when the origin moves everything moves with it before
// any new pose. Main thread only; `sync_animals` takes the record out of the world while it runs.
#pragma once

#include "ov_anim/animal_kinds.hpp"
#include "ov_anim/beast.hpp"
#include "ov_anim/beast_fit.hpp"
#include "ov_anim/farm.hpp"
#include "ov_anim/math.hpp"
#include "ov_anim/motion.hpp"
#include "ov_app/present/figures/wild_animals.hpp"
#include "ov_app/present/models/models.hpp"
#include "ov_app/sound_files/steps.hpp"
#include "ov_ecs/world.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/view/people_views.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ov_app::animals {

inline constexpr double kFarmReach = 150.0;   // metres from the focus
inline constexpr std::size_t kMostFarm = 120;  // animals posed at once
// The farm kinds and the models asked for are `ov_anim::animal_kinds`' (`farm_kind`, `kAnimalModels`); kind 5,
// the carts' draught ox (`kCartOx`), is never chosen here.

struct FarmAnimal {
  std::uint32_t id = 0;
  ov_anim::farm::FarmBeast beast;
  std::optional<ov_anim::beast::BeastFit> binding;
  bool stand_in = false;  // bound to the bare rig of its kind, not to its model
  std::uint64_t seen = 0;  // the frame it was last chosen
  std::vector<std::array<float, 3>> extra_points;
  std::uint32_t tint = 0;                 // looks word: 1 + 2·M[a] + 32·b + 64·c
  std::array<float, 6> coat{};            // coat and second colour, linear RGB
  std::vector<ov_anim::Mat4> palette;     // one per skin joint
  ov_anim::Vec3 position{};               // ground point, render space
  std::uint32_t lod_phase = 0;            // the id: spreads the skipped solves over the frames
  std::uint8_t activity = 0;
  std::uint8_t kind = 0;
  sound::FarmVoice voice;  // its call and step timers
};

struct Animals {
  std::optional<std::array<double, 3>> origin;  // the render origin the positions are relative to
  double clock = 0.0;       // seconds, every frame time given to the step
  std::uint64_t frame = 0;  // +1 a step
  double last_call = 0.0;
  bool requested = false;   // the models asked for
  std::unordered_map<std::uint32_t, FarmAnimal> herd;  // by simulation id
  WildMap wild;                                         // the wild animals, by life id (wild_animals.hpp)
  std::vector<sound::AnimalSound> sounds;              // this step's calls and hoof steps
  std::vector<std::pair<double, std::uint32_t>> near;  // scratch: (distance, index into the views)
  std::vector<std::uint32_t> order;                    // scratch: drawn ids, ascending
  std::vector<ov_sim::view::WildView> wild_now, wild_before;  // scratch: the wild lists sorted, when not
};

// Whether a farm kind makes hoof steps: all but the hen and the chick.
bool steps_heard(std::uint8_t kind);

// The view's ground point (x, z) at simulation time `ticks` (30 a second): along its move from `pos_a` to
// `pos_b` at `reach` m/s since tick `value`, stopping at the end; where it stands when `reach` is not above 0;
// at the end for a move shorter than 1e-6 m.
std::array<double, 2> walk_position(const ov_sim::view::BeastView& view, double ticks);

// The four-legged looks word of `looks`' feature codes: 1 + 2·M[a] + 32·b + 64·c, M = (0, 1, 2, 4, 8).
std::uint32_t tint_word(const ov_anim::farm::FarmLooks& looks);

// The beast solver's ground: render-space (x, z) plus the origin, the simulation's ground at that point for
// a body at `reference` (metres) where the terrain is loaded, else `reference`; minus the origin's height.
struct GroundProbe final : ov_anim::GroundQuery {
  const ov_sim::ground::WorldAccess* access = nullptr;
  std::array<double, 3> origin{};
  double reference = 0.0;
  float height_at(float x, float z) const override;
};

// The ground height at world (x, z): the terrain, or a raised floor under `reference` when one is higher.
double ground_height(const ov_sim::ground::WorldAccess& access, double x, double z,
                     std::optional<double> reference);

// One step of the presenter on plain inputs: `views` the host's farm animals, `ticks` the simulation time
// (tick − 1 + alpha), `focus` the world point the animals are chosen round and look at, `joint_names` the
// joint names of a kind's loaded model (none while it is not loaded). Positions are relative to `origin`.
struct FarmInput {
  std::span<const ov_sim::view::BeastView> views;
  const ov_sim::ground::WorldAccess* access = nullptr;  // none: flat ground at 0, everything loaded
  std::array<double, 3> origin{};
  std::array<double, 3> focus{};
  double ticks = 0.0;
  double dt = 0.0;
  std::function<const std::vector<std::string>*(std::uint8_t kind)> joint_names;  // empty: none loaded
};
void step_farm(Animals& animals, const FarmInput& in);
// The step's choice, into `near` (its scratch): the views within reach of the focus on loaded ground, never
// the carts' ox, as (distance, index); of more than `kMostFarm`, the nearest `kMostFarm` (a tie by index), in
// no particular order.
void choose_farm(std::vector<std::pair<double, std::uint32_t>>& near, const FarmInput& in);

// Moves every stored position and part, farm and wild, by `offset` (old origin − new).
void shift_origin(Animals& animals, ov_anim::Vec3 offset);

// The trunk an owl (kind 4) or a squirrel at render point `at` perches on, from the loaded chunks within 4 m
// each way (`ov_world::streaming::ChunkIndex` and each chunk's content in `play_world`): of the tree records
// whose trunk (radius r) lies within r + 4 m, the one that best fits a perch gap g + r from its centre (g 0.35 m
// for the owl, 0.15 m for the squirrel; the first of equals); its centre line is the trunk outline
// (`models::model_trunk`) of the model placed within 0.25 m of it, carried by that placement's transform into
// render space. None when no tree is near, none is placed there or its model has no trunk (yet).
std::optional<Trunk> find_trunk(const ov_ecs::World& play_world, const models::ModelRegistry& registry,
                                const std::array<double, 3>& origin, ov_anim::Vec3 at, std::uint8_t kind);

// The game step's entry: requests the models once outside the menus, follows the render origin, steps the
// farm animals from the simulation host's current views and hands their sounds to `sound` (none: dropped),
// then steps the wild animals from the host's two latest wild lists, its events and its beings, the owls and
// squirrels perching on the trunks `find_trunk` finds.
// Does nothing without `Animals`; without a `SimHost` only the clock and origin move.
void sync_animals(ov_ecs::World& play_world, double dt, std::array<double, 3> focus,
                  sound_files::SoundState* sound);

// Inserts an empty `Animals`.
void init_animals(ov_ecs::World& play_world);

}  // namespace ov_app::animals
