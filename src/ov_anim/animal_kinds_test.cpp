#include "ov_anim/animal_kinds.hpp"

#include "ov_anim/animals.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace ov_anim::animal_kinds {
namespace {

// A layout is hung into a rig slot by slot (`figure_rigs::wild_stand_in_rig`) and posed into `kWildParts` part
// matrices: a parent after its child, a second root or a layout past the part count would break both.
TEST(AnimalKinds, EveryWildLayoutHasOneRootAndHangsEachSlotFromAnEarlierOne) {
  for (std::uint8_t kind = 0; kind < kWildKinds; ++kind) {
    const std::span<const PartSlot> layout = wild_layout(kind);
    ASSERT_GE(layout.size(), 2u) << int{kind};
    ASSERT_LE(layout.size(), kWildParts) << int{kind};
    EXPECT_FALSE(layout[0].parent.has_value()) << int{kind};
    for (std::size_t k = 1; k < layout.size(); ++k) {
      ASSERT_TRUE(layout[k].parent.has_value()) << int{kind} << " slot " << k;
      EXPECT_LT(*layout[k].parent, k) << int{kind} << " slot " << k;
    }
  }
  // Past the kinds, the rabbit's.
  EXPECT_EQ(wild_layout(kWildKinds).data(), wild_layout(0).data());
  EXPECT_EQ(wild_species(kWildKinds).model, "wild/rabbit");
  EXPECT_EQ(farm_kind(kFarmKinds).model, "farm/sheep");
}

// The deer's model is skinned by joint name to the animation's deer parts, in their order.
TEST(AnimalKinds, TheDeersSlotsAreTheAnimationsDeerPartsInOrder) {
  for (std::size_t k = 0; k < animals::kDeerParts; ++k) {
    EXPECT_EQ(deer_part(animals::DEER_PARTS[k].name), k) << animals::DEER_PARTS[k].name;
    EXPECT_EQ(wild_layout(1)[k].name, animals::DEER_PARTS[k].name);
  }
  EXPECT_FALSE(deer_part("wing").has_value());
}

// The presenter asks for these models, and the sample world writes a model for each kind's: a kind whose model
// is not listed would never be asked for, and one listed for no kind never drawn.
TEST(AnimalKinds, TheModelsAskedForAreEveryFarmKindsAndWildSpeciesModel) {
  std::vector<std::string> models;
  for (std::uint8_t kind = 0; kind < kFarmKinds; ++kind) {
    if (kind != kCartOx) models.emplace_back(farm_kind(kind).model);
  }
  for (std::uint8_t kind = 0; kind < kWildKinds; ++kind) models.emplace_back(wild_species(kind).model);
  std::sort(models.begin(), models.end());
  models.erase(std::unique(models.begin(), models.end()), models.end());
  std::vector<std::string> asked(kAnimalModels.begin(), kAnimalModels.end());
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, models);
}

}  // namespace
}  // namespace ov_anim::animal_kinds
