/*
 * Turns the simulation's animals into posed, audible ones around the focus. `sync_animals` runs
 * the frame: it takes the `Animals` record out of the play world, moves it along with the render
 * origin, advances its clock and frame number, steps the farm and then the wild animals, and puts
 * the record back. The farm step picks the nearest views, keeps one `FarmAnimal` per id, solves
 * distant ones less often and drops those not seen this frame. Poses are kept relative to the
 * render origin while the simulation's positions are world coordinates, so most helpers convert
 * between the two. The wild step gets `find_trunk` as a callback, to look up a tree near an
 * animal.
 */
#include "ov_app/present/figures/animals.hpp"

#include "ov_anim/animal_kinds.hpp"
#include "ov_app/present/models/models.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_sim/tick.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/chunk_coord.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/streaming.hpp"

#include <algorithm>
#include <cmath>

namespace ov_app::animals {

using ov_anim::animal_kinds::FarmKind;
using ov_anim::animal_kinds::farm_kind;
using ov_anim::animal_kinds::kAnimalModels;
using ov_anim::animal_kinds::kCartOx;
using ov_anim::animal_kinds::wild_species;

namespace {

constexpr double kTicksPerSecond = ov_sim::kTicksPerSecond;

// The bare beast rig of a kind as a list of joint names: what an animal without its model is bound to.
const std::vector<std::string>& rig_joint_names() {
  // Built on first use and deliberately not freed, so references to it stay valid until the
  // process ends.
  static const std::vector<std::string>& names = *new std::vector<std::string>(
      ov_anim::beast::BONE_NAMES.begin(), ov_anim::beast::BONE_NAMES.end());
  return names;
}

void translate(ov_anim::Mat4& m, ov_anim::Vec3 d) {
  // Elements 12 to 14 are the translation of a column-major matrix; the rotation and scale are
  // untouched.
  m[12] += d.x;
  m[13] += d.y;
  m[14] += d.z;
}

FarmAnimal new_animal(const ov_sim::view::BeastView& view, double clock) {
  FarmAnimal animal;
  animal.id = view.id;
  animal.kind = view.species;
  // Has to come first: the lines below read the looks and the id hash out of the beast it sets up.
  ov_anim::farm::harness_motion(animal.beast, view.species, view.id, view.byte,
                                static_cast<std::uint32_t>(view.count), clock, false);
  animal.tint = tint_word(animal.beast.looks);
  animal.coat = ov_anim::coat_colours_linear(animal.beast.looks.coat, animal.beast.looks.second);
  // The id serves as phase, so distant animals are spread over different frames instead of all
  // being solved in the same one.
  animal.lod_phase = view.id;
  animal.voice.temper = animal.beast.looks.variation;
  animal.voice.step_flag = steps_heard(view.species);
  animal.voice.rng = animal.beast.id_hash;
  sound::first_sight(animal.voice, clock);
  return animal;
}

}  // namespace

bool steps_heard(std::uint8_t kind) { return kind != 8 && kind != 14; }

// Moves from `pos_a` towards `pos_b` at `reach` per second, counted from the tick in `value`. From
// (0, 0) to (3, 4) at reach 1, two seconds after the start: length 5, gone 2, fraction 0.4,
// position (1.2, 1.6).
std::array<double, 2> walk_position(const ov_sim::view::BeastView& view, double ticks) {
  // Written as a negation so that a NaN reach, like zero or a negative one, leaves the animal at
  // `pos_a`.
  if (!(view.reach > 0.0)) return view.pos_a;
  const double dx = view.pos_b[0] - view.pos_a[0], dz = view.pos_b[1] - view.pos_a[1];
  const double length = std::hypot(dx, dz);
  // Stays 1 when both ends practically coincide, which avoids a division by almost zero and yields
  // `pos_b`.
  double fraction = 1.0;
  if (length > 1e-6) {
    const double start = static_cast<double>(static_cast<std::int64_t>(view.value));
    // A start tick still ahead counts as no way gone, so the animal waits at `pos_a`; the minimum
    // below stops it at `pos_b`.
    const double gone = std::max(0.0, view.reach * (ticks - start) / kTicksPerSecond);
    fraction = std::min(length, gone) / length;
  }
  return {view.pos_a[0] + fraction * dx, view.pos_a[1] + fraction * dz};
}

// Packs the looks into bits: bit 0 is always set, bits 1 to 4 hold at most one mark for the
// pattern, bit 5 tells whether `extra` is set, and bit 6 is the lowest feature bit. Pattern 3 with
// extra and an odd feature word gives 1 + 8 + 32 + 64 = 105.
std::uint32_t tint_word(const ov_anim::farm::FarmLooks& looks) {
  constexpr std::array<std::uint32_t, 5> kMarks{0, 1, 2, 4, 8};
  // Patterns above 4 count as 4, which also keeps the index inside `kMarks`.
  const std::uint32_t a = std::min<std::uint32_t>(looks.pattern, 4);
  const std::uint32_t b = looks.extra != 0 ? 1 : 0;
  const std::uint32_t c = looks.features & 1u;
  return 1 + 2 * kMarks[a] + 32 * b + 64 * c;
}

// Without a reference this is the bare ground. With one, a raised top found for it counts if it is
// higher: ground 10 and top 10.4 give 10.4, ground 10 and top 9 give 10.
double ground_height(const ov_sim::ground::WorldAccess& access, double x, double z,
                     std::optional<double> reference) {
  const double ground = access.height_at(x, z);
  if (!reference) return ground;
  const std::optional<double> top = access.raised_top_at(x, z, reference);
  return top && *top > ground ? *top : ground;
}

// Takes and returns coordinates relative to the render origin, and asks the world in doubles in
// between. Where the area is not loaded, or there is no access, the reference height is the
// answer.
float GroundProbe::height_at(float x, float z) const {
  const double wx = static_cast<double>(x) + origin[0], wz = static_cast<double>(z) + origin[2];
  double h = reference;
  if (access != nullptr && access->area_loaded(wx, wz, wx, wz)) h = ground_height(*access, wx, wz, reference);
  return static_cast<float>(h - origin[1]);
}

// Feet, bones and position must move by the same offset. An animal whose solve is skipped this
// frame is posed from its old bones at its new position, and would be torn apart if one of them
// stayed behind.
void shift_origin(Animals& animals, ov_anim::Vec3 offset) {
  for (auto& [id, animal] : animals.herd) {
    ov_anim::beast::Beast::shift_origin(animal.beast.beast.feet, offset);
    for (ov_anim::Mat4& bone : animal.beast.beast.bones) translate(bone, offset);
    animal.position = {animal.position.x + offset.x, animal.position.y + offset.y, animal.position.z + offset.z};
  }
  shift_wild(animals.wild, offset);
}

// Fills `near` with pairs of distance and index into the views, in no particular order once the
// list has been cut.
void choose_farm(std::vector<std::pair<double, std::uint32_t>>& near, const FarmInput& in) {
  near.clear();
  for (std::size_t i = 0; i < in.views.size(); ++i) {
    const ov_sim::view::BeastView& view = in.views[i];
    if (view.species == kCartOx) continue;
    const std::array<double, 2> p = walk_position(view, in.ticks);
    const double d = std::hypot(p[0] - in.focus[0], p[1] - in.focus[2]);
    // The negated test also drops a NaN distance.
    if (!(d <= kFarmReach)) continue;
    if (in.access != nullptr && !in.access->area_loaded(p[0], p[1], p[0], p[1])) continue;
    near.emplace_back(d, static_cast<std::uint32_t>(i));
  }
  if (near.size() > kMostFarm) {
    // A partial ordering is enough to bring the nearest `kMostFarm` to the front and costs less
    // than a full sort. Equal distances are decided by the view index, so the choice does not
    // waver.
    std::nth_element(near.begin(), near.begin() + kMostFarm, near.end());
    near.resize(kMostFarm);
  }
}

void step_farm(Animals& animals, const FarmInput& in) {
  const float dt = static_cast<float>(in.dt);
  // The list holds one frame's sounds; the caller passes them on after this step.
  animals.sounds.clear();
  choose_farm(animals.near, in);
  for (const auto& [distance, index] : animals.near) {
    const ov_sim::view::BeastView& view = in.views[index];
    const std::array<double, 2> p = walk_position(view, in.ticks);
    const double ground = in.access != nullptr ? ground_height(*in.access, p[0], p[1], std::nullopt) : 0.0;
    auto found = animals.herd.find(view.id);
    if (found == animals.herd.end()) found = animals.herd.emplace(view.id, new_animal(view, animals.clock)).first;
    FarmAnimal& animal = found->second;
    // Marked before any `continue` below, so an animal that cannot be bound yet still survives the
    // clean-up at the end.
    animal.seen = animals.frame;
    const double ex = p[0] - view.pos_b[0], ez = p[1] - view.pos_b[1];
    // Squared distance: within a thousandth of a unit of `pos_b` the animal counts as standing.
    const bool moving = ex * ex + ez * ez >= 1e-6;
    animal.activity = view.state;
    // Time gathers over skipped frames and is handed over whole at the next solve: three frames of
    // 1/60 s make one step of 0.05 s.
    animal.beast.pending += dt;
    const ov_anim::Vec3 at{static_cast<float>(p[0] - in.origin[0]), static_cast<float>(ground - in.origin[1]),
                           static_cast<float>(p[1] - in.origin[2])};
    // Solved every frame up to 45, every second frame up to 90, and every third beyond.
    const std::uint64_t every = distance > 90.0 ? 3 : distance > 45.0 ? 2 : 1;
    ov_anim::beast::Beast& beast = animal.beast.beast;
    // A new animal is solved at once whatever its phase, since it has no bones to show yet. With
    // `every` 3 and id 4, frame 5 is a solving frame because 9 divides by 3.
    if ((animals.frame + animal.lod_phase) % every != 0 && animal.beast.solved != 0) {
      // No solve, no new landings: the flags of the last solve must not count a second time.
      for (ov_anim::beast::FootState& foot : beast.feet.feet) foot.landed = 0;
    } else {
      GroundProbe probe;
      probe.access = in.access;
      probe.origin = in.origin;
      // One reference, 0.5 above the bare ground under the animal, serves every point the solve
      // asks about.
      probe.reference = ground + 0.5;
      const FarmKind& kind = farm_kind(view.species);
      ov_anim::beast::BeastInput input;
      const double fx = in.focus[0] - in.origin[0], fz = in.focus[2] - in.origin[2];
      // Within 30, measured on the plane, the animal is given the focus to look at, in coordinates
      // relative to the origin.
      if (std::hypot(fx - at.x, fz - at.z) < 30.0) {
        input.look_valid = 1;
        input.look_x = static_cast<float>(fx);
        input.look_z = static_cast<float>(fz);
      }
      input.ground = &probe;
      input.x = at.x;
      input.y = 0.0f;
      input.z = at.z;
      input.heading = static_cast<float>(view.heading);
      input.speed = moving ? static_cast<float>(view.reach) : 0.0f;  // as the sounds take it
      // Seconds since the same start tick that `walk_position` uses, held at 0 while that tick
      // lies ahead.
      const double since = (in.ticks - static_cast<double>(static_cast<std::int64_t>(view.value))) / kTicksPerSecond;
      input.mode_time = static_cast<float>(std::max(0.0, since));
      input.walk_speed = kind.walk;
      input.trot_speed = kind.trot;
      input.mode = view.state;
      ov_anim::beast::Beast::solve(beast, animal.beast.pending, input);
      animal.beast.pending = 0.0f;
      animal.beast.solved = 1;
    }
    const float moving_speed = moving ? static_cast<float>(view.reach) : 0.0f;
    animal.voice.activity = view.state;
    // Outside the solve branch, so calls and steps are considered every frame, even when the pose
    // is not renewed.
    if (view.state != 7) {
      GroundProbe probe;
      probe.access = in.access;
      probe.origin = in.origin;
      probe.reference = ground + 0.5;
      const FarmKind& kind = farm_kind(view.species);
      const float head = kind.head * animal.beast.looks.size * 0.85f;
      sound::farm_animal_sounds(animal.voice, view.species, distance,
                                {at.x, probe.height_at(at.x, at.z) + head, at.z}, moving_speed, animals.clock,
                                animals.last_call, animals.sounds);
    }
    // Bound to its model once loaded; until then to the bare rig of its kind.
    const std::vector<std::string>* names = in.joint_names ? in.joint_names(view.species) : nullptr;
    if (names != nullptr && (!animal.binding || animal.stand_in)) {
      auto bound = ov_anim::beast::fit_for(view.species, *names);
      if (bound) {
        animal.binding = std::move(*bound);
        animal.stand_in = false;
      }
    }
    if (!animal.binding) {
      auto bound = ov_anim::beast::fit_for(view.species, rig_joint_names());
      // With no fitting rig either, the animal stays in the herd without a new position or
      // palette, and is tried again next frame.
      if (!bound) continue;
      animal.binding = std::move(*bound);
      animal.stand_in = true;
    }
    animal.position = at;
    animal.palette.resize(animal.binding->bindings.size(), ov_anim::kIdentityMatrix);
    ov_anim::beast::pose(*animal.binding, beast.bones, animal.position, animal.palette, animal.palette.size());
  }
  // Removes animals whose view is gone, that are out of reach, or that were not among the nearest.
  // One that returns later is made anew, with its motion and voice starting afresh.
  std::erase_if(animals.herd, [&](const auto& entry) { return entry.second.seen != animals.frame; });
}

void sync_animals(ov_ecs::World& play_world, double dt, std::array<double, 3> focus,
                  sound_files::SoundState* sound) {
  // Taken out of the world so that it can be changed while other resources are read. Every path
  // after the check below must reach the insertion at the end; an early return in between would
  // lose the whole herd.
  std::optional<Animals> taken = play_world.remove_resource<Animals>();
  if (!taken) return;
  Animals& animals = *taken;
  auto* registry = play_world.get_resource_mut<models::ModelRegistry>();
  const auto* menus = play_world.get_resource<ov_world::MenusOnly>();
  if (!animals.requested && registry != nullptr && (menus == nullptr || !menus->value)) {
    for (const std::string_view name : kAnimalModels) models::want_model(*registry, name);
    animals.requested = true;
  }
  const auto* origin_record = play_world.get_resource<ov_world::origin::RenderOrigin>();
  const std::array<double, 3> origin = origin_record != nullptr ? origin_record->origin : std::array<double, 3>{};
  if (animals.origin && *animals.origin != origin) {
    // The offset is the old origin less the new one: when the origin goes from 0 to 64, a position
    // of 70 becomes 6. The difference is taken in doubles before it is narrowed.
    shift_origin(animals, {static_cast<float>((*animals.origin)[0] - origin[0]),
                           static_cast<float>((*animals.origin)[1] - origin[1]),
                           static_cast<float>((*animals.origin)[2] - origin[2])});
  }
  animals.origin = origin;
  animals.clock += dt;
  // Advanced before the steps, because `seen` marks are compared with this number.
  animals.frame += 1;
  const auto* host = play_world.get_resource<play::sim_host::SimHost>();
  // Without a simulation host the herd is neither stepped nor cleared; the clock and the origin
  // shift still go on.
  if (host != nullptr) {
    const auto* ground = host->sim.world.get_resource<ov_sim::ground::Ground>();
    FarmInput in;
    in.views = host->current.beasts;
    in.access = ground != nullptr ? ground->access.get() : nullptr;
    in.origin = origin;
    in.focus = focus;
    // Shows the time between the last two ticks: tick 101 at alpha 0.25 is drawn as 100.25.
    in.ticks = static_cast<double>(host->current.tick) - 1.0 + host->alpha;
    in.dt = dt;
    if (registry != nullptr) {
      in.joint_names = [registry](std::uint8_t kind) -> const std::vector<std::string>* {
        const std::optional<models::SlotJoints> slot = models::model_slot_of(*registry, farm_kind(kind).model);
        return slot ? slot->joint_names : nullptr;
      };
    }
    step_farm(animals, in);
    if (sound != nullptr && !animals.sounds.empty()) sound::push_animal_sounds(*sound, animals.sounds, origin);

    // The wild lists are found in by halving: a list in another order (an online frame's) is sorted first.
    const auto by_id = [](const ov_sim::view::WildView& a, const ov_sim::view::WildView& b) { return a.id < b.id; };
    const auto sorted = [&](const std::vector<ov_sim::view::WildView>& list,
                            std::vector<ov_sim::view::WildView>& scratch) -> std::span<const ov_sim::view::WildView> {
      // An ordered list is used where it lies. Otherwise the copy goes into a scratch vector of
      // the record, which keeps its capacity and outlives the span returned here.
      if (std::is_sorted(list.begin(), list.end(), by_id)) return list;
      scratch.assign(list.begin(), list.end());
      std::sort(scratch.begin(), scratch.end(), by_id);
      return scratch;
    };
    WildInput wild;
    // The two lists need separate scratch vectors, as both spans are in use during the same step.
    wild.current = sorted(host->current.wildlife, animals.wild_now);
    wild.previous = sorted(host->previous.wildlife, animals.wild_before);
    wild.alpha = host->alpha;
    wild.events = host->events;
    wild.entities = host->current.entities;
    wild.access = in.access;
    wild.origin = origin;
    wild.dt = dt;
    wild.clock = animals.clock;
    wild.frame = animals.frame;
    // What the trunk search reads, behind one pointer: the search's function then fits in place, with
    // nothing allocated for it frame after frame.
    struct TrunkSearch {
      const ov_ecs::World* world;
      const models::ModelRegistry* registry;
      std::array<double, 3> origin;
    };
    // Captured by reference below, so it must live until `step_wild` has returned.
    const TrunkSearch search{&play_world, registry, origin};
    if (registry != nullptr) {
      const std::optional<models::SlotJoints> deer = models::model_slot_of(*registry, wild_species(1).model);
      wild.deer_joints = deer ? deer->joint_names : nullptr;
      wild.trunk = [&search](ov_anim::Vec3 at, std::uint8_t kind) {
        return find_trunk(*search.world, *search.registry, search.origin, at, kind);
      };
    }
    step_wild(animals.wild, wild);
  }
  play_world.insert_resource(std::move(animals));
}

std::optional<Trunk> find_trunk(const ov_ecs::World& play_world, const models::ModelRegistry& registry,
                                const std::array<double, 3>& origin, ov_anim::Vec3 at, std::uint8_t kind) {
  const auto* index = play_world.get_resource<ov_world::streaming::ChunkIndex>();
  if (index == nullptr) return std::nullopt;
  const double x = static_cast<double>(at.x) + origin[0], z = static_cast<double>(at.z) + origin[2];
  const double gap = kind == 4 ? 0.35 : 0.15;
  const ov_world::chunk_data::ChunkData* chunk = nullptr;  // held by its chunk entity through this frame
  const ov_world::chunk_data::TreeProp* tree = nullptr;
  double best = 0.0;
  // The search window reaches 4 to each side, so it can span several chunks: x = 62 covers 58 to
  // 66, which touches chunks 0 and 1.
  const ov_world::ChunkCoord low = ov_world::ChunkCoord::containing(x - 4.0, z - 4.0);
  const ov_world::ChunkCoord high = ov_world::ChunkCoord::containing(x + 4.0, z + 4.0);
  ov_world::for_each_chunk(low, high, [&](ov_world::ChunkCoord at_chunk) {
    const auto found = index->chunks.find(at_chunk);
    if (found == index->chunks.end()) return;
    const auto* content = play_world.get<ov_world::chunk_data::ChunkContent>(found->second);
    const ov_world::chunk_data::ChunkData* data = content != nullptr ? content->get() : nullptr;
    if (data == nullptr || data->solids == nullptr) return;
    for (const ov_world::chunk_data::TreeProp& t : data->solids->props.trees) {
      const double d = std::hypot(t.x - x, t.z - z);
      if (!(d <= t.a + 4.0)) continue;
      // The best tree is the one whose distance comes closest to its own `t.a` plus the gap, not
      // the one with the nearest centre. With `t.a` 0.25, gap 0.15 and distance 0.5 the score is
      // 0.1.
      const double score = std::fabs(d - (gap + t.a));
      // The first tree in range is always accepted, since `best` means nothing before that; on a
      // tie the earlier one stays.
      if (tree != nullptr && !(score < best)) continue;
      chunk = data;
      tree = &t;
      best = score;
    }
  });
  if (tree == nullptr) return std::nullopt;
  const ov_world::ChunkCoord cell = chunk->coord;
  for (const ov_world::chunk_data::Placement& p : chunk->placements) {
    if (p.model >= chunk->model_names.size()) continue;
    const double px = cell.origin_x() + p.position[0], pz = cell.origin_z() + p.position[2];
    // The solid prop names no model, so the placement standing within 0.25 of it supplies the
    // model, turn and scale. Placements count from the chunk's corner, props from the world's.
    if (!(std::hypot(px - tree->x, pz - tree->z) <= 0.25)) continue;
    const auto outline = models::model_trunk(registry, chunk->model_names[p.model], p.variation);
    // Gives up when the chosen tree's outline is absent or empty; the next best tree is not tried.
    if (outline == nullptr || outline->empty()) return std::nullopt;
    Trunk trunk;
    trunk.radius = static_cast<float>(tree->a);
    trunk.centre.reserve(outline->size());
    const ov_anim::Quat turn{p.rotation[0], p.rotation[1], p.rotation[2], p.rotation[3]};
    for (std::size_t k = 0; k < outline->size(); ++k) {
      const ov_assets::trunk::TrunkSlice& slice = (*outline)[k];
      const float height = ov_assets::trunk::kFirstHeight + ov_assets::trunk::kSliceStep * static_cast<float>(k);
      // Scaled before it is turned, so the scale acts along the model's own axes and a leaning
      // tree keeps its proportions.
      const ov_anim::Vec3 turned =
          ov_anim::rotate(turn, {slice.x * p.scale[0], height * p.scale[1], slice.z * p.scale[2]});
      trunk.centre.push_back({static_cast<float>(px + turned.x - origin[0]),
                              static_cast<float>(static_cast<double>(p.position[1]) + turned.y - origin[1]),
                              static_cast<float>(pz + turned.z - origin[2])});
    }
    return trunk;
  }
  return std::nullopt;
}

// Has to run before the first `sync_animals`, which does nothing while the record is absent.
void init_animals(ov_ecs::World& play_world) { play_world.insert_resource(Animals{}); }

}  // namespace ov_app::animals
