#include "ov_app/present/figures/animals.hpp"

#include "ov_anim/animal_kinds.hpp"
#include "ov_assets/paths.hpp"
#include "ov_assets/sample/sample_models.hpp"
#include "ov_assets/trunk/trunk.hpp"
#include "ov_sim/empty_world.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/streaming.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace ov_app::animals {

using ov_anim::animal_kinds::kCartOx;
using ov_anim::animal_kinds::kFarmKinds;

namespace {

// A plain at 2 m whose ground west of x = −500 is not loaded.
class HalfLoaded final : public ov_sim::EmptyWorld {
 public:
  double height_at(double, double) const override { return 2.0; }
  bool area_loaded(double x0, double, double, double) const override { return x0 >= -500.0; }
};

ov_sim::view::BeastView standing(std::uint32_t id, double x, double z, std::uint8_t species = 0) {
  ov_sim::view::BeastView view;
  view.id = id;
  view.pos_a = {x, z};
  view.pos_b = {x, z};
  view.species = species;
  view.count = static_cast<std::int32_t>(id * 7);
  return view;
}

FarmInput input_of(const std::vector<ov_sim::view::BeastView>& views, const ov_sim::ground::WorldAccess& ground) {
  FarmInput in;
  in.views = views;
  in.access = &ground;
  in.ticks = 100.0;
  in.dt = 1.0 / 60.0;
  return in;
}

TEST(AnimalsWalk, AViewStandsAtItsStartWalksAtItsSpeedAndStopsAtItsEnd) {
  ov_sim::view::BeastView view = standing(1, 3.0, 4.0);
  view.pos_b = {13.0, 4.0};
  view.value = 30;  // the walk began a second in
  EXPECT_EQ(walk_position(view, 90.0), (std::array<double, 2>{3.0, 4.0})) << "speed 0 stands at the start";
  view.reach = 2.0;
  const std::array<double, 2> half = walk_position(view, 105.0);  // 2.5 s at 2 m/s
  EXPECT_DOUBLE_EQ(half[0], 8.0);
  EXPECT_EQ(walk_position(view, 1e6), (std::array<double, 2>{13.0, 4.0})) << "an ended walk stops at its end";
  EXPECT_EQ(walk_position(view, 0.0), (std::array<double, 2>{3.0, 4.0})) << "before its start it has not left";
  view.pos_b = {3.0 + 1e-7, 4.0};
  EXPECT_EQ(walk_position(view, 30.0), view.pos_b) << "a walk shorter than 1e-6 m is at its end";
}

TEST(AnimalsTint, TheLooksWordCountsPatternMarkingsExtraAndTheFirstFeature) {
  ov_anim::farm::FarmLooks looks;
  EXPECT_EQ(tint_word(looks), 1u);
  looks.pattern = 3;
  EXPECT_EQ(tint_word(looks), 1u + 2u * 4u);
  looks.pattern = 9;  // read as the last marking
  looks.extra = 1;
  looks.features = 3;
  EXPECT_EQ(tint_word(looks), 1u + 2u * 8u + 32u + 64u);
}

TEST(AnimalsFarm, TheNearestOnLoadedGroundArePosedAndTheCartOxNever) {
  const HalfLoaded ground;
  std::vector<ov_sim::view::BeastView> views;
  for (std::uint32_t i = 0; i < 121; ++i) {
    const double a = 0.05 * i;
    views.push_back(standing(10 + i, 40.0 * std::cos(a), 40.0 * std::sin(a), static_cast<std::uint8_t>(i % 4)));
  }
  Animals animals;
  animals.frame = 1;
  step_farm(animals, input_of(views, ground));
  EXPECT_EQ(animals.herd.size(), 120u) << "121 at equal distance: 120 posed";
  for (const auto& [id, animal] : animals.herd) {
    EXPECT_EQ(animal.palette.size(), ov_anim::beast::kBeastBones);
    EXPECT_TRUE(animal.stand_in) << "no model loaded: the bare rig";
    EXPECT_FLOAT_EQ(animal.position.y, 2.0f);
  }

  views = {standing(1, 0.0, 5.0, kCartOx), standing(2, -600.0, 0.0), standing(3, 149.0, 0.0),
           standing(4, 151.0, 0.0)};
  animals.frame = 2;
  step_farm(animals, input_of(views, ground));
  ASSERT_EQ(animals.herd.size(), 1u) << "the ox, unloaded ground and past 150 m are left out; the others dropped";
  EXPECT_TRUE(animals.herd.contains(3));
}

TEST(AnimalsFarm, AnAnimalPastFortyFiveMetresSolvesEverySecondFrameWithBothFramesTime) {
  const HalfLoaded ground;
  const std::vector<ov_sim::view::BeastView> views{standing(8, 60.0, 0.0, 1)};
  Animals animals;
  FarmInput in = input_of(views, ground);
  std::vector<float> pending;
  for (int frame = 0; frame < 6; ++frame) {
    animals.frame += 1;
    step_farm(animals, in);
    pending.push_back(animals.herd.at(8).beast.pending);
  }
  // Its id (8) spreads it onto the even frames; the first frame solves whatever its phase.
  const float dt = static_cast<float>(in.dt);
  EXPECT_EQ(pending, (std::vector<float>{0.0f, 0.0f, dt, 0.0f, dt, 0.0f}));
}

TEST(AnimalsFarm, AnOriginMoveCarriesEveryStoredPositionAndPart) {
  const HalfLoaded ground;
  const std::vector<ov_sim::view::BeastView> views{standing(5, 20.0, 10.0, 6)};
  Animals animals;
  animals.frame = 1;
  step_farm(animals, input_of(views, ground));
  const FarmAnimal before = animals.herd.at(5);
  shift_origin(animals, {-100.0f, 0.0f, 50.0f});
  const FarmAnimal& after = animals.herd.at(5);
  EXPECT_FLOAT_EQ(after.position.x, before.position.x - 100.0f);
  EXPECT_FLOAT_EQ(after.position.z, before.position.z + 50.0f);
  for (std::size_t b = 0; b < ov_anim::beast::kBeastBones; ++b) {
    EXPECT_FLOAT_EQ(after.beast.beast.bones[b][12], before.beast.beast.bones[b][12] - 100.0f);
    EXPECT_FLOAT_EQ(after.beast.beast.bones[b][14], before.beast.beast.bones[b][14] + 50.0f);
  }
  for (std::size_t f = 0; f < 4; ++f) {
    EXPECT_FLOAT_EQ(after.beast.beast.feet.feet[f].position.x, before.beast.beast.feet.feet[f].position.x - 100.0f);
  }
}

TEST(AnimalsFarm, AnAnimalIsBoundToItsModelOnceLoadedAndPosedAboutItsGroundPoint) {
  const HalfLoaded ground;
  const std::vector<ov_sim::view::BeastView> views{standing(9, 4.0, -6.0, 3)};
  Animals animals;
  FarmInput in = input_of(views, ground);
  animals.frame = 1;
  step_farm(animals, in);
  ASSERT_TRUE(animals.herd.at(9).stand_in);
  // A model naming the in-between joints besides the parts.
  static const std::vector<std::string> kJoints{"trunk", "neckBase", "neck", "head"};
  in.joint_names = [](std::uint8_t kind) -> const std::vector<std::string>* { return kind == 3 ? &kJoints : nullptr; };
  animals.frame = 2;
  step_farm(animals, in);
  const FarmAnimal& pig = animals.herd.at(9);
  EXPECT_FALSE(pig.stand_in);
  ASSERT_EQ(pig.palette.size(), kJoints.size());
  // The trunk joint's skinning carries the rest trunk onto the posed one, less the ground point.
  const ov_anim::Mat4& trunk = pig.palette[0];
  for (const float v : trunk) EXPECT_TRUE(std::isfinite(v));
  EXPECT_NEAR(trunk[12] + pig.position.x, pig.beast.beast.bones[0][12], 0.5f);
}

// A pig calls free of the shared gap every few seconds once its first wait is over, from its head; a hen
// makes no hoof steps.
TEST(AnimalsFarm, APigCallsFromItsHeadAndAHenTakesNoSteps) {
  const HalfLoaded ground;
  std::vector<ov_sim::view::BeastView> views{standing(30, 10.0, 0.0, 3), standing(31, -10.0, 0.0, 8)};
  views[1].state = 1;  // grazing: a hooved beast would step
  Animals animals;
  FarmInput in = input_of(views, ground);
  in.dt = 0.25;
  std::vector<sound::AnimalSound> heard;
  for (int frame = 0; frame < 400; ++frame) {
    animals.frame += 1;
    animals.clock += in.dt;
    step_farm(animals, in);
    heard.insert(heard.end(), animals.sounds.begin(), animals.sounds.end());
  }
  const FarmAnimal& pig = animals.herd.at(30);
  std::size_t calls = 0;
  for (const sound::AnimalSound& s : heard) {
    if (s.sound == sound::kAnimalStep) {
      EXPECT_FLOAT_EQ(s.position[0], 10.0f) << "a step of the hen";
    }
    if (s.sound != 3) continue;
    ++calls;
    EXPECT_FLOAT_EQ(s.position[0], 10.0f);
    EXPECT_NEAR(s.position[1], 2.0f + 0.66f * pig.beast.looks.size * 0.85f, 1e-4f);
  }
  EXPECT_GE(calls, 3u) << "100 s of a pig";
  EXPECT_FALSE(animals.herd.at(31).voice.step_flag);
}

// Walking beasts of every drawn kind, stepped twice from the same views, give the same palettes bit for bit,
// all finite.
TEST(AnimalsFarm, TheSameViewsGiveTheSamePalettes) {
  const HalfLoaded ground;
  std::vector<ov_sim::view::BeastView> views;
  for (std::uint8_t kind = 0; kind < kFarmKinds; ++kind) {
    ov_sim::view::BeastView v = standing(100 + kind, 3.0 * kind, 20.0 + 2.0 * kind, kind);
    v.pos_b = {v.pos_a[0] + 12.0, v.pos_a[1] - 5.0};
    v.reach = 0.4 + 0.3 * kind;
    v.heading = 0.3 * kind;
    v.state = static_cast<std::uint8_t>(kind % 4 == 0 ? 3 : kind % 8);
    views.push_back(v);
  }
  const auto run = [&] {
    Animals animals;
    FarmInput in = input_of(views, ground);
    std::vector<float> rows;
    for (int frame = 0; frame < 90; ++frame) {
      animals.frame += 1;
      animals.clock += in.dt;
      in.ticks = 100.0 + frame * 0.5;
      step_farm(animals, in);
    }
    for (std::uint8_t kind = 0; kind < kFarmKinds; ++kind) {
      const auto it = animals.herd.find(100 + kind);
      if (it == animals.herd.end()) continue;
      for (const ov_anim::Mat4& m : it->second.palette) rows.insert(rows.end(), m.begin(), m.end());
    }
    return rows;
  };
  const std::vector<float> first = run();
  EXPECT_EQ(first.size(), (kFarmKinds - 1) * ov_anim::beast::kBeastBones * 16) << "every kind but the cart ox";
  for (const float v : first) ASSERT_TRUE(std::isfinite(v));
  EXPECT_EQ(run(), first);
}

// A play world with one loaded chunk, (1, 0), holding an oak: its tree record at world (74, 20), trunk radius
// 0.3 m, and the sample oak placed on it at chunk-local (10, 20) on ground 5 m high, turned a quarter round.
struct OakChunk {
  ov_ecs::World world;
  models::ModelRegistry registry = models::new_registry(std::nullopt);

  OakChunk() {
    ov_world::chunk_data::ChunkData data;
    data.coord = {1, 0};
    data.model_names = {"tree/oak-0"};
    ov_world::chunk_data::Placement oak;
    oak.position = {10.0f, 5.0f, 20.0f};
    oak.rotation = {0.0f, 0.70710678f, 0.0f, 0.70710678f};
    data.placements.push_back(oak);
    auto solids = std::make_shared<ov_world::chunk_data::ChunkSolids>();
    ov_world::chunk_data::TreeProp tree;
    tree.x = 74.0;
    tree.y = 5.0;
    tree.z = 20.0;
    tree.a = 0.3;
    solids->props.trees.push_back(tree);
    data.solids = solids;
    ov_world::streaming::ChunkIndex index;
    index.chunks.emplace(data.coord, world.spawn(ov_world::chunk_data::ChunkContent::make(std::move(data))));
    world.insert_resource(std::move(index));
    auto parsed = ov_assets::trunk::parse_model_file(ov_assets::sample::sample_model("tree/oak-0"));
    EXPECT_TRUE(parsed.has_value());
    const std::string path = ov_assets::baked_model_path("tree/oak-0").path;
    models::request_model(registry, path);
    models::ModelEntry& entry = registry.entries.at(path);
    entry.variant_count = 1;
    entry.trunks = parsed->trunks;
  }
};

// An owl 2 m from a placed oak perches beside its trunk, on its own side, 0.35 m off the bark, at its own height
// along the trunk, which runs up the oak's centre line from 0.3 m over its foot; 5 m off it finds no tree.
TEST(AnimalsWild, AnOwlNearAPlacedOakPerchesBesideItsTrunk) {
  OakChunk chunk;
  const std::array<double, 3> origin{60.0, 1.0, 10.0};
  const auto perched = [&](double x, double z) -> std::optional<WildAnimal> {
    WildMap wild;
    const std::vector<ov_sim::view::WildView> views{[&] {
      ov_sim::view::WildView v;
      v.id = 9;
      v.species = 4;
      v.pos = {x, 6.5, z};
      return v;
    }()};
    WildInput in;
    in.current = views;
    in.previous = views;
    in.origin = origin;
    in.dt = 1.0 / 30.0;
    in.frame = 1;
    in.trunk = [&](ov_anim::Vec3 at, std::uint8_t kind) { return find_trunk(chunk.world, chunk.registry, origin, at, kind); };
    step_wild(wild, in);
    const WildAnimal& owl = wild.at(9);
    if (!owl.perch) return std::nullopt;
    return owl;
  };
  const std::optional<WildAnimal> owl = perched(72.0, 20.3);
  ASSERT_TRUE(owl.has_value());
  ASSERT_FALSE(owl->perch->centre.empty());
  // The centre line in render space: the oak's foot at (74, 5, 20) less the origin, from 0.3 m up.
  for (std::size_t k = 0; k < owl->perch->centre.size(); ++k) {
    const ov_anim::Vec3 c = owl->perch->centre[k];
    EXPECT_NEAR(c.x, 14.0f, 0.02f) << k;
    EXPECT_NEAR(c.y, 4.0f + 0.3f + 0.25f * static_cast<float>(k), 1e-4f) << k;
    EXPECT_NEAR(c.z, 10.0f, 0.02f) << k;
  }
  EXPECT_FLOAT_EQ(owl->perch->radius, 0.3f);
  EXPECT_NEAR(std::hypot(owl->position.x - 14.0f, owl->position.z - 10.0f), 0.3f + 0.35f, 0.03f);
  EXPECT_LT(owl->position.x, 14.0f) << "on the side it came from";
  EXPECT_NEAR(owl->position.y, 5.5f, 1e-5f);
  EXPECT_FALSE(perched(69.0, 20.0).has_value()) << "5 m off: no tree within its radius and 4 m";
  // Without the oak's trunk outline (its model not parsed) the tree gives no perch.
  chunk.registry.entries.clear();
  EXPECT_FALSE(perched(72.0, 20.3).has_value());
}

// An owl a hostile host placed 10^15 mm out, either way, where the chunk coordinates saturate: its trunk search
// covers the one or two chunks of its box there and ends, finding none (the oak is near the origin).
TEST(AnimalsWild, AnOwlFarOutSearchesAFewChunksForATrunkAndEnds) {
  OakChunk chunk;
  for (const double far : {1.0e12, -1.0e12}) {
    for (const std::array<double, 3> origin : {std::array<double, 3>{far, 0.0, 0.0}, std::array<double, 3>{0.0, 0.0, far},
                                               std::array<double, 3>{far, 0.0, far}}) {
      EXPECT_FALSE(find_trunk(chunk.world, chunk.registry, origin, {0.0f, 6.5f, 0.0f}, 4).has_value()) << far;
    }
  }
  EXPECT_TRUE(find_trunk(chunk.world, chunk.registry, {72.0, 0.0, 20.3}, {0.0f, 6.5f, 0.0f}, 4).has_value());
}

}  // namespace
}  // namespace ov_app::animals
