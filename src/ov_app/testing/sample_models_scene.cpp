#include "ov_app/testing/sample_models_scene.hpp"

#include "ov_anim/animal_kinds.hpp"
#include "ov_anim/math.hpp"
#include "ov_app/present/figures/animals.hpp"
#include "ov_app/present/figures/held_gear.hpp"
#include "ov_app/present/figures/mannequin.hpp"
#include "ov_app/present/figures/presenter.hpp"
#include "ov_app/present/figures/wild_animals.hpp"
#include "ov_app/present/models/gpu.hpp"
#include "ov_app/present/models/models.hpp"
#include "ov_app/present/people/sync_figures.hpp"
#include "ov_app/sample/sample_animals.hpp"
#include "ov_app/sample/sample_beasts.hpp"
#include "ov_app/sample/sample_knight.hpp"
#include "ov_app/testing/figures_scene.hpp"
#include "ov_app/testing/figures_step.hpp"
#include "ov_app/testing/ready_models.hpp"
#include "ov_assets/sample/sample_models.hpp"
#include "ov_base/fatal.hpp"
#include "ov_ecs/world.hpp"
#include "ov_render/face/figures.hpp"
#include "ov_render/face/models.hpp"
#include "ov_render/frame/details/figure_steps.hpp"
#include "ov_render/frame/details/frame_models.hpp"
#include "ov_render/passes/figures/figures.hpp"
#include "ov_render/passes/figures/figures_sheet.hpp"
#include "ov_render/passes/models/prepare.hpp"
#include "ov_render/testing/shots/terrain.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/empty_world.hpp"
#include "ov_sim/ground.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <string_view>
#include <utility>

namespace ov_app::testing {

namespace animal_kinds = ov_anim::animal_kinds;

namespace {

using ov_anim::Vec3;

// The rigid sample models the rows draw by their parts.
constexpr std::array<std::string_view, 11> kRigidModels{
    "gear/dummy",  "cart/farmcart", "cart/wheel", "townprops2/kit", "gear/loot",     "gear/seed",
    "rock/stream", "rock/pebble",   "rock/slab",  "ice/crystal",    "scotsPine/tree"};
// A quarter turn: under `turned` it carries a model's −Z to −X, which is left in the picture
// because the eye stands at +Z. The cart takes the negative, so its −Z points right.
constexpr float kSideOn = 0.5f * std::numbers::pi_v<float>;
constexpr int kFrames = 20;  // presenter frames of 1/30 s: the wild ones have faded in

}  // namespace

// Fills a registry on the CPU side, then hands it to the renderer. Each model must be made ready
// before upload_ready, which is called once here and gathers into `target` what prepare_models
// takes. The caller must keep the returned registry: slots, joint names and model references are
// all looked up in it later.
models::ModelRegistry sample_models_registry(ov_render::Renderer& renderer) {
  models::ModelRegistry registry = models::new_registry(std::nullopt);
  ready_sample_animals(registry);
  for (const std::string_view name : sample::kSampleChildren)
    ready_sample_model(registry, name, sample::sample_child(name));
  for (const std::string_view name : kRigidModels) {
    ready_sample_model(registry, name, ov_assets::sample::sample_model(name));
  }
  ov_render::models::Models& drawn_models = ov_render::renderer_models(renderer);
  // Replaces what an earlier registry left in this renderer, so it has to come before
  // prepare_models.
  drawn_models.state = ov_render::models::model_state();
  ov_render::models::HandOver target;
  models::upload_ready(registry, target);
  ov_render::prepare_models(renderer, target);
  return registry;
}

namespace {

// The local share of the model ends on return, so the reference lives by the registry's own hold
// on it: use it only while that registry is alive and keeps the model. A name that did not load
// ends in fatal rather than a null dereference.
const ov_assets::model::Model& loaded(const models::ModelRegistry& registry, std::string_view name) {
  const std::shared_ptr<const ov_assets::model::Model> model = models::loaded_model(registry, name);
  if (!model) ov_base::fatal("the sample model {} did not load", name);
  return *model;
}

// How far a model's rest bounds (all its meshes) reach from its vertical axis, and their lowest and highest y.
std::array<float, 3> reach_of(const ov_assets::model::Model& model) {
  float r = 0.0f, low = std::numeric_limits<float>::max(), high = -low;
  for (const ov_assets::model::ModelMesh& mesh : model.meshes) {
    // Takes the largest |x| or |z|, not the distance to a corner: bounds of x −0.3 to 0.2 and z −1
    // to 0.8 give 1, whichever of the two axes the model lies along.
    for (const auto& p : {mesh.bounds_min, mesh.bounds_max}) r = std::max({r, std::abs(p[0]), std::abs(p[2])});
    low = std::min(low, mesh.bounds_min[1]);
    high = std::max(high, mesh.bounds_max[1]);
  }
  return {r, low, high};
}

// The box a skinned model's rest bounds stand in at `at`, turned any way about the vertical, times `scale`.
ShownModel upright_box(std::string name, const ov_assets::model::Model& model, Vec3 at, float scale = 1.0f) {
  // The footprint is a square of side 2r, so the box is the same for a model facing the camera and
  // one side on. `low` is kept, so a model whose bounds dip under its origin has a box that does
  // too.
  const auto [r, low, high] = reach_of(model);
  return {std::move(name),
          {at.x - scale * r, at.y + scale * low, at.z - scale * r},
          {at.x + scale * r, at.y + scale * high, at.z + scale * r}};
}

// The box of rigid part `part` of `model` under `place`: its mesh's bounds' corners carried there.
ShownModel part_box(std::string name, const ov_assets::model::Model& model, std::size_t part,
                    const ov_anim::Mat4& place) {
  // Measures the first mesh of the part. Both lookups are checked, so a part the model lacks
  // throws instead of giving a wrong box.
  const ov_assets::model::ModelMesh& mesh = model.meshes.at(model.parts.at(part).front());
  // Starts inside out, so that the first corner sets both ends on each axis.
  ShownModel box{
      std::move(name),
      {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max()},
      {-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()}};
  // The bits of k choose the corner: 5 is max x, min y, max z. All eight are carried over because
  // after a turn any of them can be the outermost. The result encloses the turned bounds, so it
  // can be looser than the mesh itself.
  for (int k = 0; k < 8; ++k) {
    const Vec3 corner{(k & 1) != 0 ? mesh.bounds_max[0] : mesh.bounds_min[0],
                      (k & 2) != 0 ? mesh.bounds_max[1] : mesh.bounds_min[1],
                      (k & 4) != 0 ? mesh.bounds_max[2] : mesh.bounds_min[2]};
    const Vec3 p = ov_anim::transform_point(place, corner);
    box.low = {std::min(box.low[0], p.x), std::min(box.low[1], p.y), std::min(box.low[2], p.z)};
    box.high = {std::max(box.high[0], p.x), std::max(box.high[1], p.y), std::max(box.high[2], p.z)};
  }
  return box;
}

// The smallest box around both, for a thing drawn in several pieces that should be looked for as
// one.
ShownModel merged(std::string name, const ShownModel& a, const ShownModel& b) {
  return {std::move(name),
          {std::min(a.low[0], b.low[0]), std::min(a.low[1], b.low[1]), std::min(a.low[2], b.low[2])},
          {std::max(a.high[0], b.high[0]), std::max(a.high[1], b.high[1]), std::max(a.high[2], b.high[2])}};
}

// A turn about the vertical by `heading` (0 faces −Z, as the figures take it), scaled, at `at`.
ov_anim::Mat4 turned(Vec3 at, float heading, float scale = 1.0f) {
  const float c = std::cos(heading) * scale, s = std::sin(heading) * scale;
  // Stored column by column: the turned x, y and z axes, then the place in elements 12 to 14.
  // build_scene relies on that when it shifts a finished matrix. The scale is the same on each
  // axis, so shapes are not distorted.
  return {c, 0.0f, -s, 0.0f, 0.0f, scale, 0.0f, 0.0f, s, 0.0f, c, 0.0f, at.x, at.y, at.z, 1.0f};
}

// The things of a row, laid out left to right along x as they are added: each takes the width its model
// needs, so that no two boxes share a column of the picture.
class Row {
 public:
  // `gap` metres between two things' boxes.
  Row(const models::ModelRegistry& registry, float gap) : registry_(registry), gap_(gap) {}

  // The next place for a thing `half` metres wide on either side of its middle.
  Vec3 next(float half) {
    // `x_` is the left edge of the next thing. With a gap of 0.25, half widths 1 and 0.5 are
    // placed at x 1 and 2.75, covering 0 to 2 and 2.25 to 3.25, and `width` is then 3.25.
    const float x = x_ + half;
    x_ += 2.0f * half + gap_;
    return {x, 0.0f, 0.0f};
  }
  // Drops the gap left after the last thing, so it is meant for a row that has at least one.
  float width() const { return x_ - gap_; }
  // Half the width a model's rest bounds need turned any way, times `scale`.
  float half_of(std::string_view name, float scale = 1.0f) const {
    return reach_of(loaded(registry_, name))[0] * scale;
  }

 private:
  // Refers to the registry in the scene's world, so a Row must not outlast it; build_scene uses
  // its row only while it fills the scene.
  const models::ModelRegistry& registry_;
  float gap_ = 0.0f;
  float x_ = 0.0f;
};

// Things reach the picture in two ways. `farm`, `wild` and `figures` are views that `present`
// steps through the presenters; `rigid` is pushed as it stands by push_rigid. `shown` has one box
// a thing whichever way it goes, so it can be shorter than the list of pushes.
struct Scene {
  ov_ecs::World world;
  std::vector<ShownModel> shown;
  // The rigid parts and rest-posed figures the row pushes itself: sheet model, part mask, transform, bones.
  struct Rigid {
    std::string model;
    // Bit p stands for part p of the model: 1 is part 0, and 0x1F is parts 0 to 4.
    std::uint64_t parts = 1;
    ov_anim::Mat4 place = ov_anim::kIdentityMatrix;
    std::size_t bones = 0;   // identity bones (the rest pose), none for a rigid part
    std::uint32_t look = 0;  // 0 white, 1 a person's
  };
  std::vector<Rigid> rigid;
  std::vector<ov_sim::view::BeastView> farm;
  std::vector<ov_sim::view::WildView> wild;
  std::vector<ov_sim::view::EntityView> figures;
};

void add_farm(Scene& scene, Row& row, std::uint8_t kind) {
  const std::string_view name = animal_kinds::farm_kind(kind).model;
  const float half = row.half_of(name);
  const Vec3 at = row.next(half);
  ov_sim::view::BeastView v;
  // Farm ids start at 100, wild ones at 200, and the bear and the dummy have 300 and 301, so no
  // two views share an id.
  v.id = 100 + kind;
  v.species = kind;
  v.pos_a = {at.x, at.z};
  // Both ends of the move are the same point, so the animal stands still and stays in its box.
  v.pos_b = v.pos_a;
  v.heading = kSideOn;
  v.count = 3 + kind;
  scene.farm.push_back(v);
  scene.shown.push_back(
      upright_box(std::string(name), loaded(scene.world.resource<models::ModelRegistry>(), name), at));
}

void add_wild(Scene& scene, Row& row, std::uint8_t kind) {
  // The presenter draws each kind at its size factor.
  const std::string_view name = animal_kinds::wild_species(kind).model;
  const float size = animal_kinds::wild_species(kind).size;
  // The size goes into the width taken from the row and into the box below; with it in just one of
  // them, the box would no longer match its place.
  const float half = row.half_of(name, size);
  const Vec3 at = row.next(half);
  ov_sim::view::WildView v;
  v.id = 200 + kind;
  v.species = kind;
  v.pos = {at.x, at.y, at.z};
  v.heading = kSideOn;
  v.phase = 0.5;
  scene.wild.push_back(v);
  scene.shown.push_back(
      upright_box(std::string(name), loaded(scene.world.resource<models::ModelRegistry>(), name), at, size));
}

void add_rigid(Scene& scene, Row& row, std::string_view name, std::size_t part, float heading = 0.0f,
               float scale = 1.0f) {
  const models::ModelRegistry& registry = scene.world.resource<models::ModelRegistry>();
  const ov_assets::model::Model& model = loaded(registry, name);
  const ov_assets::model::ModelMesh& mesh = model.meshes.at(model.parts.at(part).front());
  float r = 0.0f;
  // Uses the one part's bounds rather than half_of, which spans all the model's meshes: each loot
  // part gets only the width it needs, though all 13 are in one model.
  for (const auto& p : {mesh.bounds_min, mesh.bounds_max}) r = std::max({r, std::abs(p[0]), std::abs(p[2])});
  const ov_anim::Mat4 place = turned(row.next(r * scale), heading, scale);
  scene.rigid.push_back({std::string(name), std::uint64_t{1} << part, place});
  scene.shown.push_back(part_box(fmt::format("{}#{}", name, part), model, part, place));
}

// Adds the row's things from x 0 rightwards and centres them at the end. The picture test expects
// a fixed count of `shown` for each row: 11 for Large, 12 for Small, 14 for Loot and 10 for Props.
// A thing added or taken away here changes that count too.
Scene build_scene(ov_render::Renderer& renderer, SampleRow which) {
  Scene scene;
  // Must come before the Row and the add functions, which read the models' bounds from the world's
  // registry.
  scene.world.insert_resource(sample_models_registry(renderer));
  const models::ModelRegistry& registry = scene.world.resource<models::ModelRegistry>();
  Row row(registry, which == SampleRow::Large || which == SampleRow::Props ? 0.25f : 0.08f);
  switch (which) {
    case SampleRow::Large: {
      for (const std::uint8_t kind : std::array<std::uint8_t, 9>{0, 1, 2, 3, 4, 6, 7, 10, 13})
        add_farm(scene, row, kind);
      add_wild(scene, row, 1);
      const float half = row.half_of("wild/bear");
      const Vec3 at = row.next(half);
      ov_sim::view::EntityView bear;
      bear.id = 300;
      bear.kind = ov_sim::components::kKindBear;
      bear.pos = {at.x, at.y, at.z};
      bear.heading = kSideOn;
      scene.figures.push_back(bear);
      scene.shown.push_back(upright_box("wild/bear", loaded(registry, "wild/bear"), at));
      break;
    }
    case SampleRow::Small:
      for (const std::uint8_t kind : std::array<std::uint8_t, 5>{8, 9, 11, 12, 14}) add_farm(scene, row, kind);
      for (const std::uint8_t kind : std::array<std::uint8_t, 7>{0, 2, 3, 4, 5, 6, 7}) add_wild(scene, row, kind);
      break;
    case SampleRow::Loot:
      for (std::size_t part = 0; part < 13; ++part) add_rigid(scene, row, "gear/loot", part, 0.4f);
      add_rigid(scene, row, "gear/seed", 0, 0.6f, 2.0f);
      break;
    case SampleRow::Props: {
      for (const std::string_view name : sample::kSampleChildren) {
        const ov_assets::model::Model& model = loaded(registry, name);
        const Vec3 at = row.next(row.half_of(name));
        // The dressed child in its bare head, hands, top, bottom and feet; the mannequin whole.
        const std::uint64_t parts = name == "body/child_dressed" ? 0x1F : 1;
        // The rest pose needs one identity bone for each joint of the skin, so these models must
        // have a skin.
        scene.rigid.push_back(
            {std::string(name), parts, turned(at, 0.0f), model.skin->joints.size(), name == "folk/child" ? 1u : 0u});
        scene.shown.push_back(upright_box(std::string(name), model, at));
      }
      {
        // The dummy as the figures presenter makes it of a person's view: its four pieces about its foot.
        const ov_assets::model::Model& dummy = loaded(registry, "gear/dummy");
        // The 0.3 m leaves room for the turn: at a heading of 0.3 a corner can reach cos 0.3 + sin
        // 0.3, about 1.25 times, as far sideways as the unturned bounds.
        const Vec3 at = row.next(row.half_of("gear/dummy") + 0.3f);
        ov_sim::view::EntityView v;
        v.id = 301;
        v.kind = ov_sim::components::kKindPerson;
        v.pos = {at.x, at.y, at.z};
        v.heading = 0.3;
        // The dummy goes in as a view and is not added to `rigid`, since the presenter draws it.
        // The matrix below serves its box alone and has to repeat the view's place and heading.
        scene.figures.push_back(v);
        const ov_anim::Mat4 place = turned(at, 0.3f);
        ShownModel box = part_box("gear/dummy", dummy, 0, place);
        for (std::size_t part = 1; part < 4; ++part)
          box = merged("gear/dummy", box, part_box("gear/dummy", dummy, part, place));
        scene.shown.push_back(box);
      }
      {
        // Side on, its hitch to the left: the body about the ground under its axle, each wheel on its hub.
        const ov_assets::model::Model& cart = loaded(registry, "cart/farmcart");
        // Reserves 6 m and sets the cart 0.8 m right of their middle, which leaves 3.8 m on the
        // hitch's side and 2.2 m behind.
        const ov_anim::Mat4 place = turned(row.next(3.0f) + Vec3{0.8f, 0.0f, 0.0f}, -kSideOn);
        scene.rigid.push_back({"cart/farmcart", 1, place});
        ShownModel box = part_box("cart/farmcart", cart, 0, place);
        for (const float side : {-1.0f, 1.0f}) {
          // The offset is multiplied on the right, so it is in the cart's own axes and turns with
          // it. Side on, the wheel of side 1 lands 0.68 m nearer the camera and the other as far
          // behind.
          const ov_anim::Mat4 hub = ov_anim::multiply(place, ov_anim::translation({0.68f * side, 0.64f, 0.0f}));
          scene.rigid.push_back({"cart/wheel", 1, hub});
          // The wheels widen the cart's box instead of adding their own: one thing shown, three
          // pushes.
          box = merged("cart/farmcart", box, part_box("cart/wheel", loaded(registry, "cart/wheel"), 0, hub));
        }
        scene.shown.push_back(box);
      }
      {
        const ov_assets::model::Model& kit = loaded(registry, "townprops2/kit");
        const ov_anim::Mat4 place = turned(row.next(0.5f), 0.5f);
        // The lid is a part of its own, placed 0.42 m up in the chest's axes; part 9 is the
        // chest's body and part 10 the lid.
        const ov_anim::Mat4 lid = ov_anim::multiply(place, ov_anim::translation({0.0f, 0.42f, -0.01f}));
        scene.rigid.push_back({"townprops2/kit", std::uint64_t{1} << 9, place});
        scene.rigid.push_back({"townprops2/kit", std::uint64_t{1} << 10, lid});
        scene.shown.push_back(merged("townprops2/kit", part_box("townprops2/kit", kit, 9, place),
                                     part_box("townprops2/kit", kit, 10, lid)));
      }
      add_rigid(scene, row, "rock/stream", 0);
      add_rigid(scene, row, "rock/pebble", 2, 0.0f, 2.0f);
      add_rigid(scene, row, "rock/slab", 1, 0.3f);
      add_rigid(scene, row, "ice/crystal", 2, 0.0f, 2.0f);
      // At a fifth of its size the tree takes a fifth of the width, so it does not push the camera
      // back and shrink the rest of the row.
      add_rigid(scene, row, "scotsPine/tree", 0, 0.0f, 0.2f);
      break;
    }
  }
  // The row's middle at the world's zero.
  const float shift = -0.5f * row.width();
  // Boxes, views and rigid matrices must all move by the same shift, or the boxes would no longer
  // lie over what is drawn.
  for (ShownModel& box : scene.shown) {
    box.low[0] += shift;
    box.high[0] += shift;
  }
  // The sum is worked out once and then given to both ends, so neither is shifted twice and the
  // animal still stands.
  for (ov_sim::view::BeastView& v : scene.farm) v.pos_a[0] = v.pos_b[0] = v.pos_a[0] + shift;
  for (ov_sim::view::WildView& v : scene.wild) v.pos[0] += shift;
  for (ov_sim::view::EntityView& v : scene.figures) v.pos[0] += shift;
  for (Scene::Rigid& r : scene.rigid) r.place[12] += shift;
  return scene;
}

// The animals and the bear stepped by their presenters over flat ground at y 0.
void present(Scene& scene) {
  const models::ModelRegistry& registry = scene.world.resource<models::ModelRegistry>();
  const ov_sim::EmptyWorld ground;
  animals::Animals presented;
  animals::FarmInput farm;
  farm.views = scene.farm;
  farm.access = &ground;
  farm.dt = 1.0 / 30.0;
  farm.focus = {0.0, 1.5, 30.0};
  // Gives the names in the model's own joint order, as a pointer to what the slot refers to, or
  // null for a kind whose model has no slot.
  farm.joint_names = [&](std::uint8_t kind) -> const std::vector<std::string>* {
    const std::optional<models::SlotJoints> slot = models::model_slot_of(registry, animal_kinds::farm_kind(kind).model);
    return slot ? slot->joint_names : nullptr;
  };
  animals::WildInput wild;
  wild.current = scene.wild;
  // The same views serve as the state before and the state now, so nothing moves between the two.
  wild.previous = scene.wild;
  wild.dt = 1.0 / 30.0;
  const std::optional<models::SlotJoints> deer = models::model_slot_of(registry, animal_kinds::wild_species(1).model);
  wild.deer_joints = deer ? deer->joint_names : nullptr;
  figures::Figures figured = figures::new_figures();
  for (int f = 0; f < kFrames; ++f) {
    // Frame and clock go up before the steps, because the wild input below copies them: the first
    // step sees 1/30 s and the last 20/30 s.
    presented.frame += 1;
    presented.clock += wild.dt;
    farm.ticks = 100.0 + f;
    animals::step_farm(presented, farm);
    wild.frame = presented.frame;
    wild.clock = 10.0 + presented.clock;
    animals::step_wild(presented.wild, wild);
    figures::FigureFrameInput in;
    in.views = scene.figures;
    in.dt = 1.0f / 30.0f;
    // Neither figure has id 1 (they are 300 and 301), so none of them is the player.
    in.player = 1;
    in.registry = &registry;
    figures::step_figures(figured, in);
  }
  // Moved into the world only after the last step; the push functions are given the world and not
  // these locals.
  scene.world.insert_resource(std::move(presented));
  scene.world.insert_resource(std::move(figured));
}

// Pushes the row's own rigid parts and rest-posed figures through their models' sheets.
std::size_t push_rigid(const Scene& scene, ov_render::Renderer& renderer) {
  const models::ModelRegistry& registry = scene.world.resource<models::ModelRegistry>();
  ov_render::figures::Figures& drawn = ov_render::figures::renderer_figures(renderer);
  // Looks are passed on by pointer. These two are made once and not freed, so the pointers hold
  // however long the frame keeps them.
  static ov_render::figures::FigureLook& white = *new ov_render::figures::FigureLook();
  white.tints.assign(16, {1.0f, 1.0f, 1.0f});
  static const ov_render::figures::FigureLook& person = *new ov_render::figures::FigureLook(figures::person_look(7));
  std::vector<ov_render::figures::Matrix> bones;
  std::uint32_t key = 0x500000u;
  for (const Scene::Rigid& r : scene.rigid) {
    const std::optional<models::SlotJoints> slot = models::model_slot_of(registry, r.model);
    if (!slot) ov_base::fatal("the sample model {} is not loaded", r.model);
    // Several entries can share a model, as the two wheels do, so a sheet the frame already has is
    // not uploaded again.
    if (!drawn.frame.sheets.contains(slot->slot)) {
      ov_render::figures::upload_sheet(drawn, renderer.device, renderer.queue, slot->slot, loaded(registry, r.model),
                                       models::loaded_pictures(registry, r.model), {});
    }
    // For a rigid part the count is 0 and the list is left empty, which also clears the bones of
    // the entry before.
    bones.assign(r.bones, ov_anim::kIdentityMatrix);
    // The key is raised before use, so each entry has its own, from 0x500001. The count restarts
    // on each call, and an entry keeps its key from one call to the next.
    ov_render::figures::push_figure(drawn.frame, slot->slot, r.parts, figures::held_gear::columns_of(r.place), bones,
                                    r.look == 1 ? &person : &white, ++key);
  }
  return scene.rigid.size();
}

}  // namespace

ModelsShot draw_sample_models_scene(ov_render::Renderer& renderer, SampleRow which) {
  ov_render::shots::ensure_world(renderer);
  Scene scene = build_scene(renderer, which);
  present(scene);
  ModelsShot shot;
  shot.shown = scene.shown;
  float width = 0.0f, top = 0.0f;
  for (const ShownModel& box : scene.shown) {
    // The row is centred on x 0, so this is the farthest any box reaches to either side, not the
    // row's full width.
    width = std::max({width, -box.low[0], box.high[0]});
    top = std::max(top, box.high[1]);
  }
  // Far enough back that the whole row fits across the picture, a little above it.
  const auto [w, h] = renderer.render_size;
  const float aspect = static_cast<float>(w) / static_cast<float>(h);
  constexpr float kFov = 0.5f;
  // At distance d half the picture spans d × aspect × tan(fov / 2), solved here for d with a tenth
  // to spare and 1 m for the depth of the things. At 640 by 200 a reach of 5 m gives 5.5 / (3.2 ×
  // 0.2553) + 1, about 7.7 m.
  const float back = 1.1f * width / (aspect * std::tan(0.5f * kFov)) + 1.0f;
  const std::array<float, 3> eye{0.0f, 0.6f * top + 0.05f * back, back};
  const std::array<float, 3> target{0.0f, 0.45f * top, 0.0f};
  const ov_render::figures::PlanView view = draw_pushed_figures(
      renderer, scene.world, kModelsBackdrop, eye, target, kFov, [&](ov_ecs::World& world, ov_render::Renderer& r) {
        // This first push sets the count and the later ones add to it, so it has to stay first.
        shot.pushed = people::push_animals(world, LentFigures(r));
        shot.pushed += people::push_wild_animals(world, LentFigures(r));
        shot.pushed += people::push_presented_figures(world, LentFigures(r));
        shot.pushed += push_rigid(scene, r);
        // Runs after all the pushes, so it sees the whole frame. It counts instances, and sheets
        // numbered below kMannequinSheet are the models' own.
        for (const ov_render::figures::FigureInstance& instance :
             ov_render::figures::renderer_figures(r).frame.instances) {
          ++(instance.sheet < people::kMannequinSheet ? shot.on_models : shot.stand_ins);
        }
      });
  std::copy(view.view_proj.begin(), view.view_proj.end(), shot.view_proj.begin());
  return shot;
}

std::array<int, 4> screen_box(const std::array<float, 16>& m, const ShownModel& box, int width, int height) {
  float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
  for (int k = 0; k < 8; ++k) {
    const std::array<float, 3> p{(k & 1) != 0 ? box.high[0] : box.low[0], (k & 2) != 0 ? box.high[1] : box.low[1],
                                 (k & 4) != 0 ? box.high[2] : box.low[2]};
    const float cw = m[3] * p[0] + m[7] * p[1] + m[11] * p[2] + m[15];
    // One corner level with the camera or behind it makes the whole box empty, since dividing by
    // such a w would mirror the point. Written as a negation, the test catches NaN as well.
    if (!(cw > 0.0f)) return {0, 0, 0, 0};
    const float cx = (m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12]) / cw;
    const float cy = (m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13]) / cw;
    x0 = std::min(x0, cx);
    x1 = std::max(x1, cx);
    y0 = std::min(y0, cy);
    y1 = std::max(y1, cy);
  }
  const auto px = [&](float ndc) {
    return std::clamp(static_cast<int>(std::floor((ndc * 0.5f + 0.5f) * width)), 0, width);
  };
  // Rows count downwards while y in clip space goes up: 1 is row 0 and −1 is the last edge. That
  // is why y1, the highest point, gives the top of the box.
  const auto py = [&](float ndc) {
    return std::clamp(static_cast<int>(std::floor((0.5f - ndc * 0.5f) * height)), 0, height);
  };
  // Left and top are inside the box, right and bottom just past it. The 1 added takes in the pixel
  // the far edge falls in: at width 640, x from −0.5 to 0.25 gives 160 to 401. The min keeps the
  // end within the picture.
  return {px(x0), py(y1), std::min(width, px(x1) + 1), std::min(height, py(y0) + 1)};
}

}  // namespace ov_app::testing
