// This file defines the plant kind table: the 120 kinds of plant, stone and litter that the ground cover
// places, with their models, size ranges, densities, patch sizes, families and flags. A kind index is the
// row number; it is what a placed item carries as its draw kind (below 120), what the plant weights are
// keyed by and what the cover presenter picks a model by. The table is constant; the name lookup that
// turns a name into an index is built lazily with the plant tables (weights.hpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace ov_world::cover {

inline constexpr std::size_t kPlantKindCount = 120;
// Kinds 47 to 54 are the field crops, planted in rows by the crop stage and never by the patch scatter.
inline constexpr std::uint16_t kFirstCrop = 47;
inline constexpr std::uint16_t kLastCrop = 54;

// The families of the `group` column (the numbers are stored; the names are descriptive).
enum class PlantGroup : std::uint8_t {
  Heath = 0,
  Ferns = 1,
  Mosses = 2,
  Grasses = 3,
  Herbs = 4,
  MeadowFlowers = 5,
  Bog = 6,
  Mountain = 7,
  Crops = 8,
  Mushrooms = 9,
  Stones = 10,
  Litter = 11,
};

// One row of the table.
struct PlantKind {
  std::string_view name;   // unique; the key of the name lookup
  std::string_view model;  // relative asset path
  float width_min;         // horizontal scale factor range
  float width_max;
  float height_min;  // vertical scale factor range (1 to 1 keeps the model height)
  float height_max;
  float density;          // candidate plants per square metre before weighting
  float patch;            // metres of the patch noise (the scatter uses at least 2); 0 for crops
  std::uint8_t group;     // a `PlantGroup`
  std::uint8_t flat;      // 1: follows the slope and sits 0.04 m up; 0: upright, sunk 0.03 m
  std::uint8_t competes;  // 1: takes part in the kind budget's dominance and the competition cells
};

// The rows, in index order.
inline constexpr std::array<PlantKind, kPlantKindCount> kPlantKinds{{
    {"heatherFlower", "groundcover/heatherFlower", 0.6f, 0.9f, 0.35f, 0.55f, 1.6f, 30.0f, 0, 0, 1},
    {"heather", "groundcover/heather", 0.6f, 0.9f, 0.32f, 0.5f, 1.6f, 30.0f, 0, 0, 1},
    {"bilberry", "groundcover/bilberry", 0.5f, 0.75f, 0.25f, 0.4f, 2.0f, 14.0f, 0, 0, 1},
    {"crowberry", "groundcover/crowberry", 0.6f, 1.0f, 0.12f, 0.22f, 1.2f, 10.0f, 0, 1, 1},
    {"lingonberry", "groundcover/lingonberry", 0.4f, 0.6f, 0.14f, 0.22f, 2.2f, 8.0f, 0, 0, 1},
    {"ladyFern", "groundcover/ladyFern", 0.85f, 1.3f, 0.75f, 1.15f, 0.4f, 10.0f, 1, 0, 1},
    {"bracken", "groundcover/bracken", 0.9f, 1.3f, 1.0f, 1.6f, 0.9f, 25.0f, 1, 0, 1},
    {"woodAnemone", "groundcover/woodAnemone", 0.35f, 0.5f, 0.16f, 0.24f, 3.2f, 12.0f, 1, 0, 1},
    {"woodSorrel", "groundcover/woodSorrel", 0.3f, 0.42f, 0.1f, 0.16f, 3.0f, 5.0f, 1, 0, 1},
    {"mayLily", "groundcover/mayLily", 0.3f, 0.42f, 0.14f, 0.2f, 3.0f, 6.0f, 1, 0, 1},
    {"twigs", "groundcover/twigs", 0.9f, 1.4f, 1.0f, 1.0f, 0.7f, 8.0f, 1, 1, 0},
    {"deadBranch", "groundcover/deadBranch", 2.2f, 3.4f, 1.0f, 1.0f, 0.12f, 14.0f, 1, 1, 0},
    {"beechLitter", "groundcover/beechLitter", 0.9f, 1.4f, 1.0f, 1.0f, 0.8f, 18.0f, 1, 1, 0},
    {"mossCushion", "groundcover/mossCushion", 0.5f, 1.2f, 0.04f, 0.09f, 1.1f, 8.0f, 2, 1, 1},
    {"mossMound", "groundcover/mossMound", 0.8f, 1.6f, 0.2f, 0.42f, 0.12f, 10.0f, 2, 1, 0},
    {"sphagnum", "groundcover/sphagnum", 0.7f, 1.2f, 0.1f, 0.22f, 1.1f, 15.0f, 2, 1, 1},
    {"reindeerLichen", "groundcover/reindeerLichen", 0.4f, 1.1f, 0.03f, 0.06f, 1.3f, 12.0f, 2, 1, 1},
    {"rockLichen", "groundcover/rockLichen", 0.5f, 1.0f, 1.0f, 1.0f, 0.6f, 6.0f, 2, 1, 0},
    {"tallGrass", "groundcover/tallGrass", 0.6f, 0.9f, 0.5f, 0.8f, 1.6f, 20.0f, 3, 0, 0},
    {"seedGrass", "groundcover/seedGrass", 0.6f, 0.9f, 0.6f, 0.95f, 1.3f, 18.0f, 3, 0, 0},
    {"moorGrass", "groundcover/moorGrass", 0.6f, 0.9f, 0.4f, 0.7f, 1.4f, 30.0f, 3, 0, 0},
    {"sedge", "groundcover/sedge", 0.5f, 0.8f, 0.35f, 0.6f, 1.8f, 15.0f, 3, 0, 0},
    {"tussock", "groundcover/tussock", 0.7f, 1.0f, 0.45f, 0.7f, 0.7f, 12.0f, 3, 0, 0},
    {"cottonGrass", "groundcover/cottonGrass", 0.45f, 0.65f, 0.35f, 0.55f, 2.0f, 25.0f, 3, 0, 0},
    {"rush", "groundcover/rush", 0.5f, 0.8f, 0.6f, 0.95f, 1.0f, 8.0f, 3, 0, 0},
    {"reed", "meadow/cattail", 0.8f, 1.1f, 1.7f, 2.3f, 2.2f, 30.0f, 3, 0, 0},
    {"nettle", "groundcover/nettle", 0.7f, 0.9f, 0.9f, 1.3f, 2.0f, 6.0f, 4, 0, 1},
    {"burdock", "groundcover/burdock", 0.9f, 1.2f, 0.8f, 1.1f, 0.5f, 4.0f, 4, 0, 0},
    {"fireweed", "groundcover/fireweed", 0.6f, 0.85f, 1.1f, 1.6f, 2.4f, 20.0f, 4, 0, 1},
    {"foxglove", "groundcover/foxglove", 0.5f, 0.7f, 1.0f, 1.5f, 0.9f, 8.0f, 4, 0, 1},
    {"meadowsweet", "groundcover/meadowsweet", 0.6f, 0.85f, 0.9f, 1.3f, 1.6f, 10.0f, 4, 0, 1},
    {"buttercup", "groundcover/buttercup", 0.4f, 0.58f, 0.5f, 0.68f, 2.2f, 14.0f, 5, 0, 1},
    {"harebell", "groundcover/harebell", 0.35f, 0.5f, 0.25f, 0.4f, 1.8f, 8.0f, 5, 0, 1},
    {"clover", "groundcover/clover", 0.4f, 0.55f, 0.2f, 0.34f, 2.6f, 10.0f, 5, 0, 1},
    {"oxeyeDaisy", "meadow/daisy", 0.4f, 0.55f, 0.58f, 0.78f, 1.8f, 12.0f, 5, 0, 1},
    {"cranesbill", "meadow/cosmos", 0.45f, 0.65f, 0.4f, 0.6f, 1.6f, 10.0f, 5, 0, 1},
    {"yarrow", "groundcover/yarrow", 0.4f, 0.55f, 0.35f, 0.55f, 1.5f, 6.0f, 5, 0, 0},
    {"orchid", "groundcover/orchid", 0.3f, 0.4f, 0.3f, 0.45f, 0.8f, 5.0f, 5, 0, 0},
    {"globeflower", "groundcover/globeflower", 0.4f, 0.55f, 0.4f, 0.62f, 1.4f, 8.0f, 5, 0, 1},
    {"bogAsphodel", "groundcover/bogAsphodel", 0.35f, 0.5f, 0.22f, 0.35f, 2.2f, 10.0f, 6, 0, 1},
    {"bogMyrtle", "groundcover/bogMyrtle", 0.5f, 0.8f, 0.45f, 0.8f, 0.9f, 14.0f, 6, 0, 1},
    {"cloudberry", "groundcover/cloudberry", 0.4f, 0.55f, 0.14f, 0.24f, 2.2f, 12.0f, 6, 0, 1},
    {"marshMarigold", "groundcover/marshMarigold", 0.5f, 0.7f, 0.25f, 0.4f, 1.4f, 5.0f, 6, 0, 1},
    {"mossCampion", "groundcover/mossCampion", 0.5f, 0.9f, 0.12f, 0.22f, 0.8f, 6.0f, 7, 1, 1},
    {"saxifrage", "groundcover/saxifrage", 0.5f, 0.85f, 0.08f, 0.16f, 0.8f, 5.0f, 7, 1, 1},
    {"mountainAvens", "groundcover/mountainAvens", 0.4f, 0.6f, 0.1f, 0.16f, 1.8f, 10.0f, 7, 0, 1},
    {"dwarfWillow", "groundcover/dwarfWillow", 0.6f, 1.1f, 1.0f, 1.0f, 1.0f, 10.0f, 7, 1, 1},
    {"barley", "groundcover/barley", 0.55f, 0.7f, 0.85f, 1.05f, 4.4f, 0.0f, 8, 0, 0},
    {"rye", "groundcover/rye", 0.55f, 0.7f, 1.3f, 1.6f, 4.4f, 0.0f, 8, 0, 0},
    {"oats", "groundcover/oats", 0.55f, 0.7f, 0.95f, 1.2f, 4.4f, 0.0f, 8, 0, 0},
    {"flax", "groundcover/flax", 0.5f, 0.65f, 0.6f, 0.8f, 5.0f, 0.0f, 8, 0, 0},
    {"cabbage", "groundcover/cabbage", 0.5f, 0.62f, 0.26f, 0.36f, 2.4f, 0.0f, 8, 1, 0},
    {"turnip", "groundcover/turnip", 0.45f, 0.6f, 0.3f, 0.42f, 3.2f, 0.0f, 8, 0, 0},
    {"hay", "groundcover/hay", 0.8f, 1.15f, 0.75f, 1.05f, 5.0f, 0.0f, 8, 0, 0},
    {"stubble", "groundcover/stubble", 0.55f, 0.7f, 0.14f, 0.2f, 4.4f, 0.0f, 8, 0, 0},
    {"bluebell", "groundcover/bluebell", 0.26f, 0.4f, 0.24f, 0.38f, 4.0f, 16.0f, 4, 0, 1},
    {"ramsons", "groundcover/ramsons", 0.3f, 0.46f, 0.24f, 0.38f, 4.4f, 12.0f, 4, 0, 1},
    {"lilyOfTheValley", "groundcover/lilyOfTheValley", 0.26f, 0.38f, 0.2f, 0.3f, 4.4f, 10.0f, 4, 0, 1},
    {"woodViolet", "meadow/violet", 0.3f, 0.42f, 0.14f, 0.22f, 3.4f, 8.0f, 4, 0, 1},
    {"primrose", "groundcover/primrose", 0.3f, 0.42f, 0.16f, 0.24f, 2.6f, 8.0f, 4, 0, 1},
    {"redCampion", "groundcover/redCampion", 0.36f, 0.52f, 0.45f, 0.72f, 2.0f, 10.0f, 4, 0, 1},
    {"cowWheat", "groundcover/cowWheat", 0.26f, 0.4f, 0.16f, 0.3f, 4.0f, 14.0f, 4, 0, 1},
    {"twinflower", "groundcover/twinflower", 0.34f, 0.5f, 0.1f, 0.16f, 4.0f, 10.0f, 4, 0, 1},
    {"wildStrawberry", "groundcover/wildStrawberry", 0.3f, 0.44f, 0.14f, 0.24f, 3.0f, 8.0f, 4, 0, 1},
    {"hepatica", "groundcover/hepatica", 0.26f, 0.36f, 0.12f, 0.2f, 3.0f, 8.0f, 4, 0, 1},
    {"maleFern", "groundcover/maleFern", 0.95f, 1.35f, 0.9f, 1.3f, 0.35f, 10.0f, 1, 0, 1},
    {"hardFern", "groundcover/hardFern", 0.6f, 0.9f, 0.45f, 0.7f, 0.6f, 8.0f, 1, 0, 1},
    {"hartsTongue", "groundcover/hartsTongue", 0.5f, 0.75f, 0.4f, 0.6f, 0.5f, 6.0f, 1, 0, 1},
    {"oakFern", "groundcover/oakFern", 0.28f, 0.4f, 0.28f, 0.4f, 5.0f, 10.0f, 1, 0, 1},
    {"beechFern", "groundcover/beechFern", 0.26f, 0.36f, 0.32f, 0.44f, 4.0f, 10.0f, 1, 0, 1},
    {"polypody", "groundcover/polypody", 0.22f, 0.32f, 0.24f, 0.36f, 4.0f, 5.0f, 1, 0, 1},
    {"creepingJuniper", "groundcover/creepingJuniper", 0.6f, 1.2f, 0.12f, 0.25f, 0.9f, 10.0f, 0, 1, 1},
    {"dwarfBirch", "groundcover/dwarfBirch", 0.5f, 0.8f, 0.3f, 0.6f, 1.4f, 12.0f, 0, 0, 0},
    {"bearberry", "groundcover/bearberry", 0.6f, 1.1f, 1.0f, 1.0f, 0.8f, 8.0f, 0, 1, 0},
    {"raspberry", "groundcover/raspberry", 0.5f, 0.8f, 0.7f, 1.1f, 1.0f, 8.0f, 0, 0, 0},
    {"bramble", "groundcover/bramble", 0.7f, 1.1f, 0.5f, 0.9f, 0.9f, 7.0f, 0, 0, 0},
    {"woodMelick", "groundcover/woodMelick", 0.4f, 0.6f, 0.3f, 0.5f, 2.2f, 10.0f, 3, 0, 0},
    {"hairGrass", "groundcover/hairGrass", 0.5f, 0.8f, 0.5f, 0.9f, 1.4f, 14.0f, 3, 0, 0},
    {"wavyHairGrass", "groundcover/wavyHairGrass", 0.4f, 0.6f, 0.3f, 0.55f, 2.6f, 20.0f, 3, 0, 0},
    {"woodRush", "groundcover/woodRush", 0.3f, 0.45f, 0.15f, 0.3f, 2.4f, 10.0f, 3, 0, 0},
    {"matGrass", "groundcover/matGrass", 0.4f, 0.6f, 0.18f, 0.3f, 2.6f, 20.0f, 3, 0, 0},
    {"flyAgaric", "groundcover/flyAgaric", 0.32f, 0.46f, 0.32f, 0.46f, 0.8f, 6.0f, 9, 0, 0},
    {"chanterelle", "groundcover/chanterelle", 0.24f, 0.34f, 0.24f, 0.34f, 1.2f, 5.0f, 9, 0, 0},
    {"cep", "groundcover/cep", 0.3f, 0.42f, 0.3f, 0.42f, 0.6f, 5.0f, 9, 0, 0},
    {"puffball", "groundcover/puffball", 0.22f, 0.34f, 0.22f, 0.34f, 0.8f, 4.0f, 9, 0, 0},
    {"inkCap", "groundcover/inkCap", 0.24f, 0.34f, 0.26f, 0.36f, 1.0f, 4.0f, 9, 0, 0},
    {"bracketFungus", "groundcover/bracketFungus", 0.36f, 0.5f, 0.36f, 0.5f, 0.5f, 4.0f, 9, 0, 0},
    {"honeyFungus", "groundcover/honeyFungus", 0.32f, 0.45f, 0.3f, 0.42f, 1.0f, 4.0f, 9, 0, 0},
    {"pebbles", "groundcover/pebbles", 0.5f, 0.9f, 1.0f, 1.0f, 1.0f, 8.0f, 10, 1, 0},
    {"setStone", "groundcover/setStone", 0.3f, 0.5f, 0.06f, 0.14f, 0.6f, 10.0f, 10, 1, 0},
    {"mossyStone", "groundcover/mossyStone", 0.6f, 1.1f, 0.12f, 0.24f, 0.5f, 8.0f, 10, 1, 0},
    {"lichenStone", "groundcover/lichenStone", 0.6f, 1.0f, 0.08f, 0.18f, 0.6f, 10.0f, 10, 1, 0},
    {"birchLeaves", "groundcover/birchLeaves", 0.9f, 1.3f, 1.0f, 1.0f, 1.2f, 14.0f, 11, 1, 0},
    {"aspenLeaves", "groundcover/aspenLeaves", 0.9f, 1.3f, 1.0f, 1.0f, 0.9f, 10.0f, 11, 1, 0},
    {"oakLeaves", "groundcover/oakLeaves", 1.0f, 1.4f, 1.0f, 1.0f, 0.9f, 14.0f, 11, 1, 0},
    {"spruceCones", "groundcover/spruceCones", 0.7f, 1.0f, 1.0f, 1.0f, 0.9f, 6.0f, 11, 1, 0},
    {"pineCones", "groundcover/pineCones", 0.7f, 1.0f, 1.0f, 1.0f, 0.8f, 6.0f, 11, 1, 0},
    {"barkFlakes", "groundcover/barkFlakes", 0.6f, 0.9f, 1.0f, 1.0f, 0.7f, 4.0f, 11, 1, 0},
    {"needleLitter", "groundcover/needleLitter", 1.2f, 1.8f, 1.0f, 1.0f, 1.0f, 16.0f, 11, 1, 0},
    {"catkins", "groundcover/catkins", 0.6f, 0.9f, 1.0f, 1.0f, 0.8f, 6.0f, 11, 1, 0},
    {"broadleafRoots", "groundcover/broadleafRoots", 1.6f, 2.6f, 1.0f, 1.0f, 0.3f, 8.0f, 11, 1, 0},
    {"spruceRoots", "groundcover/spruceRoots", 1.6f, 2.6f, 1.0f, 1.0f, 0.32f, 8.0f, 11, 1, 0},
    {"featherMoss", "groundcover/featherMoss", 1.0f, 1.6f, 1.0f, 1.0f, 1.2f, 14.0f, 2, 1, 1},
    {"haircapMoss", "groundcover/haircapMoss", 0.6f, 1.1f, 0.05f, 0.1f, 1.0f, 8.0f, 2, 1, 1},
    {"cupLichen", "groundcover/cupLichen", 0.5f, 0.9f, 1.0f, 1.0f, 0.9f, 6.0f, 2, 1, 0},
    {"icelandMoss", "groundcover/icelandMoss", 0.5f, 1.0f, 0.04f, 0.08f, 1.0f, 8.0f, 2, 1, 0},
    {"hareTail", "groundcover/hareTail", 0.35f, 0.55f, 0.3f, 0.5f, 1.0f, 14.0f, 6, 0, 0},
    {"bogBean", "groundcover/bogBean", 0.4f, 0.6f, 0.18f, 0.3f, 1.4f, 10.0f, 6, 0, 0},
    {"sundew", "groundcover/sundew", 0.4f, 0.6f, 1.0f, 1.0f, 1.0f, 5.0f, 6, 1, 0},
    {"bogCranberry", "groundcover/bogCranberry", 0.5f, 0.9f, 1.0f, 1.0f, 0.8f, 10.0f, 6, 1, 0},
    {"labradorTea", "groundcover/labradorTea", 0.5f, 0.8f, 0.35f, 0.7f, 0.7f, 12.0f, 6, 0, 0},
    {"lupin", "meadow/lupin", 0.4f, 0.6f, 0.6f, 0.95f, 1.4f, 7.0f, 5, 0, 0},
    {"iris", "groundcover/iris", 0.35f, 0.5f, 0.45f, 0.7f, 1.3f, 6.0f, 5, 0, 0},
    {"hawkweed", "groundcover/hawkweed", 0.3f, 0.45f, 0.48f, 0.66f, 1.8f, 6.0f, 5, 0, 0},
    {"greatWoodrush", "groundcover/greatWoodrush", 0.6f, 0.95f, 0.4f, 0.65f, 0.8f, 8.0f, 1, 0, 0},
    {"lushGrass", "groundcover/lushGrass", 0.5f, 0.8f, 0.4f, 0.7f, 1.8f, 10.0f, 3, 0, 0},
    {"groundIvy", "groundcover/groundIvy", 0.8f, 1.3f, 1.0f, 1.0f, 0.7f, 6.0f, 1, 1, 0},
    {"agaricLarge", "groundcover/agaricLarge", 0.45f, 0.6f, 0.45f, 0.6f, 0.3f, 5.0f, 9, 0, 0},
    {"agaricGiant", "groundcover/agaricGiant", 0.65f, 0.9f, 0.65f, 0.9f, 0.15f, 4.0f, 9, 0, 0},
    {"bogHeath", "groundcover/bogHeath", 0.55f, 0.85f, 0.35f, 0.55f, 1.2f, 6.0f, 6, 0, 0},
}};

static_assert(kPlantKinds[kFirstCrop].name == "barley" && kPlantKinds[kLastCrop].name == "stubble");
static_assert(kPlantKinds[119].name == "bogHeath");

// The index of a kind named at compile time; a name not in the table does not compile.
consteval std::uint16_t kind_of(std::string_view name) {
  for (std::size_t i = 0; i < kPlantKindCount; ++i) {
    if (kPlantKinds[i].name == name) return static_cast<std::uint16_t>(i);
  }
  throw "no entry found for key";
}

// The row of a kind; an index of 120 or more stops the program.
const PlantKind& plant_kind(std::size_t index);

// All 120 rows in index order.
std::span<const PlantKind, kPlantKindCount> plant_kinds();

// True for the crop kinds 47 to 54.
constexpr bool is_crop(std::size_t kind) { return kind >= kFirstCrop && kind <= kLastCrop; }

// The shape class byte of a kind that placement and the presenter use: 2 to 7 for the kinds named in the
// class table, the flat column otherwise.
std::uint8_t plant_shape_class(std::size_t index);

}  // namespace ov_world::cover
