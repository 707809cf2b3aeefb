/*
 * Holds the sample models to what the presenters, the rigs and the sample chunks expect of them.
 * The first test compares names alone: it gathers one set of names written and one of names asked
 * for, and looks for the second in the first. The others read models back through `loaded`, so the
 * glTF encoding and the loader are exercised along with the shapes. `joint_names` then gives the
 * joint order that ties a vertex's joint index to a bone name and to a palette entry, which the
 * walking test relies on to skin the mesh by hand.
 */
#include "ov_app/sample/sample_animals.hpp"

#include "ov_anim/animal_kinds.hpp"
#include "ov_anim/animals.hpp"
#include "ov_anim/beast.hpp"
#include "ov_anim/beast_fit.hpp"
#include "ov_anim/bodies.hpp"
#include "ov_anim/humanoid.hpp"
#include "ov_anim/math.hpp"
#include "ov_anim/rig.hpp"
#include "ov_app/present/boats/models.hpp"
#include "ov_app/present/figures/animals.hpp"
#include "ov_app/present/figures/beast.hpp"
#include "ov_app/present/figures/figures.hpp"
#include "ov_app/present/figures/presenter.hpp"
#include "ov_app/present/figures/wild_animals.hpp"
#include "ov_app/present/ground/cliffs_near.hpp"
#include "ov_app/present/ground/cover_stones.hpp"
#include "ov_app/present/ground/stones.hpp"
#include "ov_app/present/menu/scene.hpp"
#include "ov_app/present/people/bodies.hpp"
#include "ov_app/present/props/graves.hpp"
#include "ov_app/present/props/props.hpp"
#include "ov_app/present/water/ice.hpp"
#include "ov_app/sample/sample_beasts.hpp"
#include "ov_app/sample/sample_knight.hpp"
#include "ov_assets/boat_models.hpp"
#include "ov_assets/menu_scene.hpp"
#include "ov_assets/model/model.hpp"
#include "ov_assets/sample/sample_models.hpp"
#include "ov_sim/empty_world.hpp"
#include "ov_world/chunk_index.hpp"
#include "ov_world/far_trees.hpp"
#include "ov_world/sample/far_writers.hpp"
#include "ov_world/sample/sample_world.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::testing {

namespace animal_kinds = ov_anim::animal_kinds;

namespace {

// Asks the sample sources in turn and keeps the first that returns bytes, each later one being
// tried only while the result is still empty. A model that does not load is recorded as a failure
// with its name, and an empty model is returned so that the caller has a value to go on with.
ov_assets::model::Model loaded(std::string_view name) {
  std::vector<std::uint8_t> bytes = sample::sample_animal(name);
  if (bytes.empty()) bytes = ov_assets::sample::sample_model(name);
  if (bytes.empty()) bytes = sample::sample_child(name);
  if (bytes.empty()) bytes = sample::sample_knight(name);
  auto model = ov_assets::model::load_model(bytes);
  EXPECT_TRUE(model.has_value()) << name << ": " << (model ? "" : model.error());
  return model ? std::move(*model) : ov_assets::model::Model{};
}

// Names stand in joint index order, so entry j names the joint a vertex means by index j. A rigid
// model has no skin and gives an empty list.
std::vector<std::string> joint_names(const ov_assets::model::Model& model) {
  std::vector<std::string> names;
  if (model.skin) {
    for (const ov_assets::model::ModelJoint& joint : model.skin->joints) names.push_back(joint.name);
  }
  return names;
}

// A name as the registry files it: "baked/" + the name up to its '#' + ".glb" taken back off.
std::string stem(std::string_view name) {
  // The 10 is the 6 characters of "baked/" and the 4 of ".glb": "baked/farm/ox.glb" has 17, and
  // the 7 kept from position 6 are "farm/ox".
  if (name.starts_with("baked/") && name.ends_with(".glb")) name = name.substr(6, name.size() - 10);
  // Without a '#', `find` gives the largest size value, which the minimum brings down to the whole
  // length.
  return std::string(name.substr(0, std::min(name.find('#'), name.size())));
}

// Every model a presenter asks for by name, and every model the sample chunks and far trees place, is one the
// sample world writes: a presenter given a new model without a sample one would log it missing in every game.
TEST(SampleModels, EveryModelThePresentersAndTheSampleDataNameIsWritten) {
  std::set<std::string> written;
  for (const std::string& name : ov_assets::sample::sample_model_names()) written.insert(name);
  for (const std::string& name : sample::sample_animal_names()) written.insert(name);
  for (const std::string_view name : sample::kSampleChildren) written.emplace(name);
  for (const std::string_view name : sample::kSampleKnight) written.emplace(name);
  for (const std::string_view name : sample::kSampleBeasts) written.emplace(name);
  for (const ov_assets::boat_models::BoatModel& boat : ov_assets::boat_models::kBoatModels) written.emplace(boat.name);

  // A set, so a model that several tables name is looked up once.
  std::set<std::string> asked;
  for (const std::string_view name : figures::kFigureModels) asked.insert(stem(name));
  for (std::size_t row = 0; row < 4; ++row) asked.insert(stem(people::kBodyTable[row]));
  for (const std::string_view name : animal_kinds::kAnimalModels) asked.insert(stem(name));
  for (const std::string_view name : {"horse/horse", "farm/ox", "cart/farmcart", "cart/wheel"})
    asked.insert(stem(name));
  for (const cover_stones::StoneKind& row : cover_stones::kStoneKinds) asked.insert(stem(row.model));
  for (const std::string_view name :
       {stones::kStoneModel, ice::kCrystalModel, presenters::kLootModel, presenters::kArrowModel,
        presenters::kSeedModel, presenters::kKitModel, graves::kMarkerModel, graves::kMoundModel, cliffs::kBushModel}) {
    asked.insert(stem(name));
  }
  for (const std::string_view name : ov_assets::menu_scene::kModelNames) asked.insert(stem(name));
  for (const auto& [path, bytes] : ov_world::sample::sample_far_files()) {
    if (path != "chunks/fartrees.bin") continue;
    const auto trees = ov_world::far_trees::read_far_trees(bytes);
    // Stops the test here, since `trees` has no names to read when parsing failed.
    ASSERT_TRUE(trees.has_value()) << trees.error();
    for (const std::string& name : trees->model_names) asked.insert(stem(name));
  }
  const auto chunk_names = [&](ov_world::ChunkCoord c) {
    for (const std::string& name :
         ov_world::sample::sample_chunk_file(c, ov_world::sample::kProgramSampleWorld).model_names) {
      asked.insert(stem(name));
    }
  };
  // The 7 by 7 chunks around the origin, 49 in all, and after them the arena's first chunk, which
  // is asked for separately.
  for (std::int32_t j = -3; j <= 3; ++j) {
    for (std::int32_t i = -3; i <= 3; ++i) chunk_names({i, j});
  }
  chunk_names({ov_world::streaming::kArenaFirst, ov_world::streaming::kArenaFirst});
  // An expectation rather than an assertion, so one run lists every missing name.
  for (const std::string& name : asked) EXPECT_TRUE(written.contains(name)) << name << " is asked for and not written";
}

// Walked along a few metres by the animals presenter, each farm kind binds to its own model's joints (not the
// stand-in rig) and, skinned on the CPU as the figure pass skins it, stands on the ground and lifts its feet.
TEST(SampleAnimals, EachFarmKindBindsToItsModelAndWalksOnTheGround) {
  const ov_sim::EmptyWorld ground;
  for (std::uint8_t kind = 0; kind < animal_kinds::kFarmKinds; ++kind) {
    if (kind == animal_kinds::kCartOx) continue;  // the carts' own: its model is the ox's
    const std::string_view name = animal_kinds::farm_kind(kind).model;
    const ov_assets::model::Model model = loaded(name);
    const std::vector<std::string> names = joint_names(model);
    // Checked ahead of the walk, so that a joint list that does not fit is reported by itself and
    // not as a wrong height later.
    ASSERT_TRUE(ov_anim::beast::fit_for(kind, names).has_value()) << name;
    ov_sim::view::BeastView view;
    view.id = 7;
    view.species = kind;
    view.pos_b = {6.0, 0.0};
    view.reach = animal_kinds::farm_kind(kind).walk;
    view.state = 3;
    animals::Animals presented;
    animals::FarmInput in;
    const std::vector<ov_sim::view::BeastView> views{view};
    in.views = views;
    in.access = &ground;
    in.dt = 1.0 / 30.0;
    in.focus = {0.0, 1.5, 20.0};
    // Hands out a pointer to `names`, which therefore has to outlive the frames stepped below;
    // whichever kind is asked about gets this model's joints.
    in.joint_names = [&](std::uint8_t) { return &names; };
    const ov_assets::model::ModelMesh& mesh = model.meshes.front();
    double lowest = std::numeric_limits<double>::infinity(), lift = 0.0;
    // Sixty frames of 1/30 s are two seconds of walking, with `ticks` rising by one a frame.
    for (int f = 0; f < 60; ++f) {
      presented.frame += 1;
      in.ticks = static_cast<double>(f);
      animals::step_farm(presented, in);
      const animals::FarmAnimal& animal = presented.herd.at(view.id);
      // Must hold before the palette is read: the loop below indexes it by the model's own joints,
      // which means something only for an animal bound to that model.
      ASSERT_FALSE(animal.stand_in) << name;
      // Each hind foot's lowest point: one of them is off the ground at some frame of the walk.
      std::array<double, 2> feet{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
      for (std::size_t v = 0; v < mesh.positions.size(); ++v) {
        // The first joint alone places the vertex, with no weights blended, as suits boxes that
        // each follow one bone.
        const std::uint16_t joint = (*mesh.joints)[v][0];
        const ov_anim::Vec3 p = ov_anim::transform_point(
            animal.palette.at(joint), {mesh.positions[v][0], mesh.positions[v][1], mesh.positions[v][2]});
        // Only the height of the animal's position is added, because nothing here compares x or z.
        const double y = p.y + animal.position.y;
        // Frames 20 to 59 count towards both measures, so how the animal sets off does not.
        if (f >= 20) lowest = std::min(lowest, y);
        for (std::size_t k = 0; k < 2; ++k) {
          // Parts 12 and 13 are the two lower hind legs, so `feet` holds the lowest vertex of each
          // in this frame.
          if (names[joint] == ov_anim::beast::BONE_NAMES[12 + k]) feet[k] = std::min(feet[k], y);
        }
      }
      // Keeps the highest that either foot's lowest point gets: feet at 0.00 and 0.05 in one frame
      // make the lift at least 0.05.
      if (f >= 20) lift = std::max({lift, feet[0], feet[1]});
    }
    // The tolerances grow with the animal, so small and large kinds are held to the same share: at
    // a ride height of 1.0 the lowest point must be within 0.1 of the ground and the lift above
    // 0.02.
    const float size = ov_anim::beast::proportions(kind).ride_height;
    EXPECT_NEAR(lowest, 0.0, 0.1 * size) << name << " stands on the ground";
    EXPECT_GT(lift, 0.02 * size) << name << " lifts a foot as it walks";
  }
}

TEST(SampleAnimals, TheBearTheDeerAndTheWildGroupsBindAsTheirPresentersBindThem) {
  EXPECT_TRUE(figures::bind_beast_rig(joint_names(loaded("wild/bear")), ov_anim::beast::Beast::rest_pose(16)))
      << "the bear binds to the beast rig at the bear's rest pose";
  const ov_assets::model::Model deer = loaded("wild/deer");
  // The count and the names are checked together: every joint has to map to a deer part, and there
  // must be as many joints as parts.
  ASSERT_EQ(joint_names(deer).size(), ov_anim::animals::kDeerParts);
  for (const std::string& joint : joint_names(deer)) EXPECT_TRUE(animal_kinds::deer_part(joint).has_value()) << joint;
  for (std::uint8_t kind = 0; kind < animal_kinds::kWildKinds; ++kind) {
    // Kind 1 is the deer, which is skinned and checked above; the rest must have no skin and one
    // variant for each slot of their layout.
    if (kind == 1) continue;
    const ov_assets::model::Model model = loaded(animal_kinds::wild_species(kind).model);
    EXPECT_FALSE(model.skin.has_value()) << "rigid members";
    EXPECT_EQ(model.variant_count, animal_kinds::wild_layout(kind).size()) << "part z is slot z";
  }
}

// The children are the humanoid rig's bones at a child's height; the dressed one has every dressed part.
TEST(SampleAnimals, TheChildrenAreHumanoidFiguresAChildsHeight) {
  for (const std::string_view name : sample::kSampleChildren) {
    const ov_assets::model::Model model = loaded(name);
    const std::vector<std::string> names = joint_names(model);
    // The reference body serves only to build a rig whose bones can be counted; its proportions do
    // not enter the check.
    EXPECT_EQ(names.size(), ov_anim::Rig(ov_anim::humanoid_rig(ov_anim::bodies::broader_reference_body())).bones.size())
        << name;
    // The tallest vertex over all the meshes, so clothes or hair in a mesh of their own count
    // towards the height.
    float top = 0.0f;
    for (const ov_assets::model::ModelMesh& mesh : model.meshes) top = std::max(top, mesh.bounds_max[1]);
    EXPECT_NEAR(top, sample::kChildHeight, 0.12f) << name;
  }
  // A dressed part missing from the child shows as a mesh fewer than the dressed man has.
  EXPECT_EQ(loaded("body/child_dressed").meshes.size(), loaded("body/man_dressed").meshes.size());
}

}  // namespace
}  // namespace ov_app::testing
