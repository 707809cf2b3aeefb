/*
 * Works out how strongly each plant kind wants to grow at a point of the chunk. Name-keyed lists
 * are resolved once into index tables, which are then shared read-only for the rest of the run.
 * layer_sample_at gathers the ground layers of one vertex, and base_weights turns such a sample
 * into an array of weights, one for each kind. It starts from the list of the sample's ground kind
 * and lets a fixed sequence of rules scale, raise or replace single weights.
 */
#include "ov_world/cover/weights.hpp"

#include "ov_base/fatal.hpp"
#include "ov_world/cover/noise.hpp"

#include <algorithm>
#include <mutex>

namespace ov_world::cover {

// Gathers one vertex of the layers into a single record. The chunk is 65 × 65 vertices, 4225 in
// all, and the reads below are unchecked, so a larger index stops the program here. snow_line is
// one value for the whole chunk and does not depend on the vertex.
LayerSample layer_sample_at(const GroundLayers& layers, std::size_t vertex) {
  if (vertex >= kLayerPoints) ov_base::fatal("layer vertex {} is not below 4225", vertex);
  return LayerSample{
      .ground_kind = ground_kind_name(layers.ground_kind[vertex]),
      .altitude = layers.altitude[vertex],
      .south_lowland = layers.south_lowland[vertex],
      .deep_wood = layers.deep_wood[vertex],
      .glade = layers.glade[vertex],
      .height = layers.chunk->heights[vertex],
      .slope = layers.slope[vertex],
      .wetness = layers.wetness[vertex],
      .shade = layers.shade[vertex],
      .stone_shade = layers.stone_shade[vertex],
      .snow_line = layers.snow_line,
  };
}

}  // namespace ov_world::cover

namespace ov_world::cover::weights {
namespace {

// The views point at string literals, so they stay valid for the whole run.
struct NamedWeight {
  std::string_view plant;
  double weight;
};

// The same ground kind may appear in several rows; build_plant_tables joins them into one list.
struct GroundKindSource {
  std::string_view ground_kind;
  std::vector<NamedWeight> plants;
};

// The ground kinds' plant lists as name-keyed rows; rows of one ground kind merge in row order.
const std::vector<GroundKindSource>& ground_kind_sources() {
  // Weights are relative and may exceed 1, as bogHeath does with 2 in the fen. A ground kind
  // without a row falls back to the meadow list in base_weights, so the meadow row has to stay.
  // Each plant name must match an entry of kPlantKinds, or building the tables stops the program.
  static const std::vector<GroundKindSource> rows{
      {"meadow",
       {{"tallGrass", 0.6},
        {"seedGrass", 0.4},
        {"buttercup", 0.38},
        {"oxeyeDaisy", 0.34},
        {"clover", 0.3},
        {"cranesbill", 0.28},
        {"yarrow", 0.2},
        {"harebell", 0.18},
        {"wildStrawberry", 0.15},
        {"puffball", 0.15},
        {"inkCap", 0.1},
        {"hairGrass", 0.15}}},
      {"downs",
       {{"seedGrass", 0.7},
        {"harebell", 0.6},
        {"yarrow", 0.6},
        {"clover", 0.3},
        {"heather", 0.2},
        {"tallGrass", 0.3},
        {"matGrass", 0.4},
        {"puffball", 0.25},
        {"setStone", 0.2},
        {"lichenStone", 0.2},
        {"creepingJuniper", 0.2},
        {"pebbles", 0.15}}},
      {"forest", {{"ladyFern", 0.6},    {"woodAnemone", 0.7},  {"bilberry", 0.5},
                  {"mayLily", 0.4},     {"mossCushion", 0.3},  {"tallGrass", 0.2},
                  {"twigs", 0.5},       {"deadBranch", 0.5},   {"mossMound", 0.2},
                  {"woodSorrel", 0.3},  {"lingonberry", 0.15}, {"cranesbill", 0.25},
                  {"bluebell", 0.45},   {"hepatica", 0.4},     {"lilyOfTheValley", 0.35},
                  {"woodViolet", 0.3},  {"maleFern", 0.45},    {"oakFern", 0.3},
                  {"woodMelick", 0.4},  {"woodRush", 0.3},     {"bramble", 0.25},
                  {"raspberry", 0.2},   {"flyAgaric", 0.25},   {"chanterelle", 0.2},
                  {"cep", 0.2},         {"puffball", 0.1},     {"bracketFungus", 0.2},
                  {"honeyFungus", 0.2}, {"mossyStone", 0.25},  {"hairGrass", 0.2},
                  {"birchLeaves", 0.6}, {"aspenLeaves", 0.3},  {"oakLeaves", 0.15},
                  {"barkFlakes", 0.35}, {"catkins", 0.25},     {"broadleafRoots", 0.4},
                  {"featherMoss", 0.3}}},
      {"pines", {{"bilberry", 0.8},         {"lingonberry", 0.7}, {"heather", 0.5},       {"heatherFlower", 0.3},
                 {"reindeerLichen", 0.5},   {"twigs", 0.6},       {"deadBranch", 0.35},   {"mossCushion", 0.35},
                 {"mayLily", 0.2},          {"crowberry", 0.25},  {"cowWheat", 0.55},     {"twinflower", 0.5},
                 {"wildStrawberry", 0.2},   {"oakFern", 0.2},     {"wavyHairGrass", 0.6}, {"bearberry", 0.4},
                 {"creepingJuniper", 0.25}, {"flyAgaric", 0.2},   {"cep", 0.2},           {"chanterelle", 0.15},
                 {"setStone", 0.2},         {"lichenStone", 0.3}, {"pineCones", 0.6},     {"needleLitter", 0.45},
                 {"barkFlakes", 0.4},       {"spruceRoots", 0.3}, {"icelandMoss", 0.35},  {"cupLichen", 0.4},
                 {"featherMoss", 0.3}}},
      {"dark", {{"mossCushion", 0.9},  {"woodSorrel", 0.7},  {"ladyFern", 0.85},      {"mayLily", 0.3},
                {"bilberry", 0.7},     {"twigs", 0.9},       {"deadBranch", 0.7},     {"mossMound", 0.8},
                {"lingonberry", 0.2},  {"twinflower", 0.35}, {"oakFern", 0.5},        {"beechFern", 0.4},
                {"hardFern", 0.45},    {"maleFern", 0.3},    {"wavyHairGrass", 0.3},  {"woodRush", 0.25},
                {"chanterelle", 0.3},  {"cep", 0.2},         {"bracketFungus", 0.35}, {"honeyFungus", 0.3},
                {"mossyStone", 0.45},  {"spruceCones", 0.7}, {"needleLitter", 0.9},   {"spruceRoots", 0.6},
                {"featherMoss", 0.65}, {"haircapMoss", 0.4}, {"barkFlakes", 0.3}}},
      {"moor",
       {{"heatherFlower", 0.9},
        {"heather", 0.7},
        {"bilberry", 0.4},
        {"crowberry", 0.5},
        {"moorGrass", 0.6},
        {"reindeerLichen", 0.3},
        {"matGrass", 0.5},
        {"dwarfBirch", 0.35},
        {"creepingJuniper", 0.3},
        {"bearberry", 0.2},
        {"wavyHairGrass", 0.3},
        {"setStone", 0.25},
        {"lichenStone", 0.3},
        {"icelandMoss", 0.3},
        {"cupLichen", 0.35},
        {"hareTail", 0.25},
        {"labradorTea", 0.15}}},
      {"fen",
       {{"sedge", 0.8},
        {"cottonGrass", 0.8},
        {"bogHeath", 2},
        {"sphagnum", 0.8},
        {"tussock", 0.5},
        {"rush", 0.5},
        {"bogAsphodel", 0.5},
        {"cloudberry", 0.6},
        {"bogMyrtle", 0.6},
        {"moorGrass", 0.4},
        {"dwarfBirch", 0.3},
        {"hairGrass", 0.3},
        {"hareTail", 0.7},
        {"bogBean", 0.4},
        {"sundew", 0.5},
        {"bogCranberry", 0.6},
        {"labradorTea", 0.4},
        {"haircapMoss", 0.3}}},
      {"rock",
       {{"rockLichen", 0.6},
        {"reindeerLichen", 0.4},
        {"crowberry", 0.4},
        {"heather", 0.3},
        {"harebell", 0.3},
        {"polypody", 0.35},
        {"creepingJuniper", 0.3},
        {"bearberry", 0.3},
        {"dwarfBirch", 0.15},
        {"matGrass", 0.25},
        {"pebbles", 0.4},
        {"setStone", 0.4},
        {"lichenStone", 0.5},
        {"cupLichen", 0.45},
        {"icelandMoss", 0.35}}},
      {"shore",
       {{"sedge", 0.6},
        {"rush", 0.6},
        {"bogHeath", 0.6},
        {"marshMarigold", 0.5},
        {"meadowsweet", 0.5},
        {"tallGrass", 0.4},
        {"hairGrass", 0.4},
        {"pebbles", 0.6},
        {"inkCap", 0.2},
        {"catkins", 0.3},
        {"bogBean", 0.3}}},
      {"autumn", {{"bracken", 0.7},     {"bilberry", 0.6},    {"woodAnemone", 0.3},    {"ladyFern", 0.4},
                  {"tallGrass", 0.3},   {"twigs", 0.5},       {"deadBranch", 0.4},     {"mossCushion", 0.3},
                  {"mayLily", 0.3},     {"woodSorrel", 0.25}, {"foxglove", 0.1},       {"ramsons", 0.4},
                  {"redCampion", 0.3},  {"primrose", 0.3},    {"wildStrawberry", 0.3}, {"beechFern", 0.3},
                  {"maleFern", 0.35},   {"raspberry", 0.35},  {"bramble", 0.4},        {"woodMelick", 0.3},
                  {"flyAgaric", 0.35},  {"cep", 0.25},        {"honeyFungus", 0.3},    {"birchLeaves", 0.8},
                  {"aspenLeaves", 0.7}, {"oakLeaves", 0.45},  {"catkins", 0.3},        {"broadleafRoots", 0.45},
                  {"barkFlakes", 0.25}}},
      {"blossom",
       {{"buttercup", 0.6},
        {"oxeyeDaisy", 0.5},
        {"clover", 0.6},
        {"tallGrass", 0.5},
        {"cranesbill", 0.4},
        {"primrose", 0.45},
        {"woodViolet", 0.4},
        {"wildStrawberry", 0.35},
        {"redCampion", 0.3},
        {"bramble", 0.2}}},
      {"glowcap",
       {{"mossCushion", 0.9},
        {"ladyFern", 0.8},
        {"woodSorrel", 0.7},
        {"twigs", 0.7},
        {"mossMound", 0.9},
        {"deadBranch", 0.5},
        {"bilberry", 0.4},
        {"mayLily", 0.3},
        {"hardFern", 0.5},
        {"beechFern", 0.4},
        {"woodRush", 0.3},
        {"bracketFungus", 0.3},
        {"mossyStone", 0.35},
        {"needleLitter", 0.5},
        {"spruceRoots", 0.5},
        {"featherMoss", 0.5},
        {"haircapMoss", 0.3}}},
      {"gorgefloor",
       {{"ladyFern", 0.6},
        {"mossCushion", 0.6},
        {"nettle", 0.3},
        {"meadowsweet", 0.4},
        {"hartsTongue", 0.6},
        {"polypody", 0.5},
        {"hardFern", 0.4},
        {"ramsons", 0.45},
        {"redCampion", 0.3},
        {"woodMelick", 0.3},
        {"bramble", 0.3},
        {"pebbles", 0.5},
        {"mossyStone", 0.3},
        {"featherMoss", 0.45},
        {"broadleafRoots", 0.3},
        {"haircapMoss", 0.3}}},
      {"redrock", {{"rockLichen", 0.5}, {"heather", 0.3}, {"seedGrass", 0.3}, {"pebbles", 0.4}, {"setStone", 0.3}}},
      {"drowned",
       {{"sphagnum", 0.8},
        {"tussock", 0.8},
        {"bogHeath", 1.2},
        {"sedge", 0.6},
        {"cottonGrass", 0.4},
        {"bogMyrtle", 0.3},
        {"hareTail", 0.4},
        {"bogBean", 0.6},
        {"bogCranberry", 0.4},
        {"sundew", 0.3},
        {"labradorTea", 0.3}}},
      {"dell", {{"ladyFern", 0.9},     {"mossCushion", 0.75},  {"rush", 0.6},        {"sedge", 0.5},
                {"meadowsweet", 0.55}, {"marshMarigold", 0.4}, {"tallGrass", 0.5},   {"nettle", 0.45},
                {"woodSorrel", 0.45},  {"mossMound", 0.5},     {"deadBranch", 0.45}, {"twigs", 0.4},
                {"hartsTongue", 0.4},  {"maleFern", 0.45},     {"ramsons", 0.35},    {"raspberry", 0.35},
                {"hairGrass", 0.35},   {"inkCap", 0.3},        {"mossyStone", 0.3},  {"broadleafRoots", 0.45},
                {"featherMoss", 0.4},  {"catkins", 0.25},      {"birchLeaves", 0.3}}},
      {"urskogen", {{"mossCushion", 0.8}, {"ladyFern", 0.8},     {"bilberry", 0.6},      {"woodSorrel", 0.5},
                    {"mayLily", 0.4},     {"twigs", 0.8},        {"deadBranch", 0.8},    {"mossMound", 0.7},
                    {"lingonberry", 0.2}, {"woodAnemone", 0.15}, {"hardFern", 0.5},      {"oakFern", 0.45},
                    {"beechFern", 0.3},   {"twinflower", 0.35},  {"polypody", 0.3},      {"wavyHairGrass", 0.3},
                    {"woodRush", 0.3},    {"chanterelle", 0.3},  {"bracketFungus", 0.4}, {"honeyFungus", 0.3},
                    {"mossyStone", 0.45}, {"spruceCones", 0.6},  {"needleLitter", 0.8},  {"spruceRoots", 0.7},
                    {"featherMoss", 0.7}, {"haircapMoss", 0.45}, {"barkFlakes", 0.35},   {"broadleafRoots", 0.2}}},
  };
  return rows;
}

// Kinds that shade holds back: base_weights scales them by 1 - 0.75 × shade, which leaves a
// quarter at full shade.
constexpr std::array<std::string_view, 16> kOpenGround{
    "tallGrass",  "seedGrass", "heather",  "heatherFlower", "moorGrass", "buttercup", "oxeyeDaisy", "clover",
    "cranesbill", "yarrow",    "harebell", "globeflower",   "orchid",    "matGrass",  "puffball",   "dwarfBirch"};
// Kinds that want shade: their factor is 0.2 + 0.8 × shade, a fifth in the open and the full
// weight at shade 1. A kind in neither this list nor the open-ground one, such as bilberry, is not
// scaled by shade at this step.
constexpr std::array<std::string_view, 37> kWoodland{
    "ladyFern",    "woodSorrel",  "mossCushion",   "mayLily",     "woodAnemone",     "twigs",       "deadBranch",
    "mossMound",   "beechLitter", "bluebell",      "ramsons",     "lilyOfTheValley", "woodViolet",  "hepatica",
    "cowWheat",    "twinflower",  "maleFern",      "hardFern",    "oakFern",         "beechFern",   "woodMelick",
    "woodRush",    "chanterelle", "bracketFungus", "honeyFungus", "mossyStone",      "birchLeaves", "aspenLeaves",
    "oakLeaves",   "spruceCones", "pineCones",     "barkFlakes",  "needleLitter",    "catkins",     "broadleafRoots",
    "spruceRoots", "featherMoss"};
// The position in this list goes into the noise key of the patches, so reordering or inserting
// names moves the patches of the kinds after that point.
constexpr std::array<std::string_view, 8> kMeadowFlowers{"buttercup", "oxeyeDaisy", "clover",      "cranesbill",
                                                         "yarrow",    "harebell",   "globeflower", "orchid"};
// Order counts here too, for the same reason as with the meadow flowers.
constexpr std::array<std::string_view, 11> kWoodlandFloor{"ladyFern", "woodAnemone", "woodSorrel",    "mayLily",
                                                          "bilberry", "lingonberry", "mossCushion",   "mossMound",
                                                          "bracken",  "crowberry",   "reindeerLichen"};
constexpr std::array<std::string_view, 5> kBroadleafLitter{"birchLeaves", "aspenLeaves", "oakLeaves", "beechLitter",
                                                           "broadleafRoots"};
constexpr std::array<std::string_view, 4> kConiferLitter{"needleLitter", "spruceCones", "pineCones", "spruceRoots"};
// Shares the four leaf kinds with the broadleaf litter but has catkins in place of broadleafRoots,
// so neither list contains the other.
constexpr std::array<std::string_view, 5> kCanopyLitter{"birchLeaves", "aspenLeaves", "oakLeaves", "beechLitter",
                                                        "catkins"};
constexpr std::array<std::string_view, 12> kDamped{"hepatica",   "woodViolet",  "lilyOfTheValley", "mayLily",
                                                   "woodSorrel", "cowWheat",    "twinflower",      "chanterelle",
                                                   "cep",        "honeyFungus", "puffball",        "woodRush"};
// Becomes a set of flags, so order has no meaning here.
constexpr std::array<std::string_view, 11> kCarpetKinds{
    "sphagnum",    "mossMound",   "cupLichen",    "featherMoss",    "mossCampion",    "mossCushion",
    "haircapMoss", "icelandMoss", "needleLitter", "reindeerLichen", "creepingJuniper"};
constexpr std::array<std::string_view, 22> kEdgePlants{
    "clover",    "nettle",     "yarrow",     "fireweed",   "foxglove",   "harebell",      "primrose",  "bracken",
    "bramble",   "burdock",    "ramsons",    "buttercup",  "hairGrass",  "moorGrass",     "raspberry", "seedGrass",
    "tallGrass", "cranesbill", "oxeyeDaisy", "redCampion", "woodViolet", "wildStrawberry"};
// clover and yarrow are edge plants as well and end up with both flags set.
constexpr std::array<std::string_view, 5> kPathPlants{"clover", "yarrow", "matGrass", "setStone", "rockLichen"};

// Resolves the name lists into kind indices. It looks names up in its own half-built table and
// must not call kind_index or kind_indices: those go through plant_tables, whose call_once is
// still running at this point and would wait on itself.
PlantTables build_plant_tables() {
  PlantTables t;
  // Has to come first, as each lookup below depends on it. emplace keeps the first entry if a name
  // occurs twice.
  for (std::size_t i = 0; i < kPlantKindCount; ++i) t.names.emplace(kPlantKinds[i].name, static_cast<std::uint16_t>(i));
  // A misspelt name stops the program at once and names the culprit, where a silent skip would
  // just make a plant disappear.
  const auto index_or_stop = [&](std::string_view name) {
    const auto it = t.names.find(name);
    if (it == t.names.end()) ov_base::fatal("no plant {}", name);
    return it->second;
  };
  for (const GroundKindSource& row : ground_kind_sources()) {
    auto list = std::find_if(t.ground_kinds.begin(), t.ground_kinds.end(),
                             [&](const GroundKindPlants& g) { return g.ground_kind == row.ground_kind; });
    if (list == t.ground_kinds.end()) {
      t.ground_kinds.push_back({std::string(row.ground_kind), {}});
      // push_back may move the elements, so the iterator is taken afresh.
      list = t.ground_kinds.end() - 1;
    }
    for (const NamedWeight& plant : row.plants) {
      const std::uint16_t kind = index_or_stop(plant.plant);
      auto same =
          std::find_if(list->plants.begin(), list->plants.end(), [&](const KindWeight& k) { return k.kind == kind; });
      if (same != list->plants.end()) {
        // A repeated plant takes the later weight but keeps its earlier position in the list; the
        // weights are not added up.
        same->weight = plant.weight;
      } else {
        list->plants.push_back({kind, plant.weight});
      }
    }
  }
  for (std::string_view name : kOpenGround) t.open_ground[index_or_stop(name)] = 1;
  for (std::string_view name : kWoodland) t.woodland[index_or_stop(name)] = 1;
  // Keeps the order of the names, which the patch rules rely on through the index i.
  const auto resolve = [&](std::span<const std::string_view> names) {
    std::vector<std::uint16_t> out;
    for (std::string_view name : names) out.push_back(index_or_stop(name));
    return out;
  };
  t.meadow_flowers = resolve(kMeadowFlowers);
  t.woodland_floor = resolve(kWoodlandFloor);
  t.broadleaf_litter = resolve(kBroadleafLitter);
  t.conifer_litter = resolve(kConiferLitter);
  t.canopy_litter = resolve(kCanopyLitter);
  t.damped = resolve(kDamped);
  return t;
}

// "To raise k to y": w[k] = y when w[k] < y (a NaN on either side leaves it).
void raise(std::span<double, kPlantKindCount> w, std::uint16_t k, double y) {
  // Raises of one kind leave the highest value. A weight of 0.6 raised to 0.95 × 0.5 = 0.475 stays
  // at 0.6.
  if (w[k] < y) w[k] = y;
}

// The base weight rules that follow the list weights, in order.
void meadow_and_woodland_patches(const PlantTables& t, double x, double z, std::uint32_t seed,
                                 std::span<double, kPlantKindCount> w) {
  for (std::size_t i = 0; i < t.meadow_flowers.size(); ++i) {
    const std::uint16_t k = t.meadow_flowers[i];
    // A kind without weight here would stay at 0 after the multiplication, so the noise lookup is
    // saved.
    if (w[k] == 0.0) continue;
    // Gives each flower its own noise field, so the kinds form separate patches. The arithmetic is
    // unsigned and wraps modulo 2³², which is well defined.
    const std::uint32_t key = seed * 0x27D4EB2Du + 0x551F8830u + static_cast<std::uint32_t>(i) * 0x16D26E3Bu;
    const double s = linstep(0.38, 0.62, weight_noise(key, x / 330.0, z / 330.0));
    // With smooth between 0 and 1 the factor runs from 0.15 to 1.4: a flower thins out between its
    // patches but does not vanish.
    w[k] *= 1.25 * smooth(s) + 0.15;
  }
  for (std::size_t i = 0; i < t.woodland_floor.size(); ++i) {
    const std::uint16_t k = t.woodland_floor[i];
    if (w[k] == 0.0) continue;
    const std::uint32_t key = seed * 0x27D4EB2Du + 0x93C6E198u + static_cast<std::uint32_t>(i) * 0x05CFF149u;
    // The same pattern at a 70 m scale in place of 330 m, so woodland plants change over much
    // shorter distances. The factor runs from 0.2 to 1.8.
    const double s = linstep(0.3, 0.7, weight_noise(key, x / 70.0, z / 70.0));
    w[k] *= 1.6 * smooth(s) + 0.2;
  }
}

// Adds the plants of wet ground in proportion to the wetness. It runs after the patch noise, so
// the values it sets are not broken up by that noise.
void wet_ground(const LayerSample& s, std::span<double, kPlantKindCount> w) {
  const double v = s.wetness;
  // These two ground kinds list their own bog plants, so only sedge and cottonGrass are lifted;
  // the return keeps the streamside and shade rules below away from them.
  if (s.ground_kind == "fen" || s.ground_kind == "drowned") {
    if (v > 0.0) {
      raise(w, kind_of("sedge"), 0.8 * v);
      raise(w, kind_of("cottonGrass"), 0.7 * v);
    }
    return;
  }
  // Written as a negated test so that a NaN in either value also leaves the weights alone.
  if (!(s.altitude < 0.9 && v > 0.0)) return;
  raise(w, kind_of("meadowsweet"), 0.6 * v);
  raise(w, kind_of("marshMarigold"), 0.5 * v);
  raise(w, kind_of("rush"), 0.5 * v);
  raise(w, kind_of("sedge"), 0.4 * v);
  raise(w, kind_of("globeflower"), 0.4 * v * sstep(0.2, 0.5, s.altitude));
  // No ground kind lists the orchid, so in base_weights this line is its one source, and it
  // applies to meadow only.
  if (s.ground_kind == "meadow") w[kind_of("orchid")] = 0.5 * v;
  if (s.shade > 0.2) {
    // c joins wetness and shade, so the shade plants need both: at wetness 0.5 and a full shade
    // ramp, c is 0.5 and ladyFern is raised to 0.475.
    const double c = v * sstep(0.2, 0.6, s.shade);
    raise(w, kind_of("ladyFern"), 0.95 * c);
    raise(w, kind_of("mossCushion"), 0.8 * c);
    raise(w, kind_of("tallGrass"), 0.55 * c);
    raise(w, kind_of("woodSorrel"), 0.5 * c);
    // Has to follow the raises above, or they would lift the weight back. With v = 1 and c = 1, a
    // meadowsweet at 0.6 drops to 0.6 × 0.4 = 0.24.
    w[kind_of("meadowsweet")] *= 1.0 - 0.6 * c;
    w[kind_of("marshMarigold")] *= 1.0 - 0.5 * c;
  }
}

// Adds the high-altitude plants. It runs after the list weights were cut by alpine, so the values
// set here do not suffer that cut.
void mountain(const LayerSample& s, double alpine, std::span<double, kPlantKindCount> w) {
  if (!(alpine > 0.0)) return;
  raise(w, kind_of("crowberry"), 0.6 * alpine);
  raise(w, kind_of("reindeerLichen"), 0.6 * alpine);
  // mossCampion, saxifrage, mountainAvens and dwarfWillow are in no ground kind's list, so plain
  // assignment overrides no list weight. The plants raised in this function may have one, and the
  // higher value wins.
  w[kind_of("mossCampion")] = 0.6 * alpine;
  // Needs more altitude than its neighbours: the ramp starts at 0.95, while alpine starts at 0.82.
  w[kind_of("saxifrage")] = 0.5 * alpine * sstep(0.95, 1.1, s.altitude);
  w[kind_of("mountainAvens")] = 0.5 * alpine;
  w[kind_of("dwarfWillow")] = 0.4 * sstep(1.0, 1.15, s.altitude);
  raise(w, kind_of("rockLichen"), 0.5 * alpine);
  // Fades out again between altitudes 1.05 and 1.2, so it forms a belt and does not reach the top.
  raise(w, kind_of("heatherFlower"), 0.5 * alpine * (1.0 - sstep(1.05, 1.2, s.altitude)));
}

}  // namespace

// A linear search over a few ground kinds. The pointer leads into the table itself; a null result
// means there is no list, and the caller chooses the fallback.
const std::vector<KindWeight>* PlantTables::plants_of(std::string_view ground_kind) const {
  for (const GroundKindPlants& g : ground_kinds) {
    if (g.ground_kind == ground_kind) return &g.plants;
  }
  return nullptr;
}

// Built on first use. Threads that arrive meanwhile wait in call_once, and afterwards all of them
// read the same unchanging table without a lock, so the reference may be kept.
const PlantTables& plant_tables() {
  static std::once_flag once;
  static const PlantTables* tables = nullptr;
  std::call_once(once, [] { tables = new PlantTables(build_plant_tables()); });  // lives for the run
  return *tables;
}

// An unknown name stops the program, so the returned index can be used without a check.
std::uint16_t kind_index(std::string_view name) {
  const PlantTables& t = plant_tables();
  const auto it = t.names.find(name);
  if (it == t.names.end()) ov_base::fatal("no entry found for key");
  return it->second;
}

// Returns the indices in the order of the names, with repeated names repeated.
std::vector<std::uint16_t> kind_indices(std::span<const std::string_view> names) {
  const PlantTables& t = plant_tables();
  std::vector<std::uint16_t> out;
  out.reserve(names.size());
  for (std::string_view name : names) {
    const auto it = t.names.find(name);
    if (it == t.names.end()) ov_base::fatal("no plant {}", name);
    out.push_back(it->second);
  }
  return out;
}

// One flag for each kind, 1 for carpet kinds, filled on first use. The filling goes through
// plant_tables, which has a once_flag of its own, so the two nested call_once calls do not block
// each other.
const std::array<std::uint8_t, kPlantKindCount>& carpet_kinds() {
  static std::once_flag once;
  static std::array<std::uint8_t, kPlantKindCount> flags{};
  std::call_once(once, [] {
    for (std::uint16_t k : kind_indices(kCarpetKinds)) flags[k] = 1;
  });
  return flags;
}

const std::array<EdgeFlags, kPlantKindCount>& edge_flags() {
  static std::once_flag once;
  static std::array<EdgeFlags, kPlantKindCount> flags{};
  std::call_once(once, [] {
    // The two loops set different fields, so a kind in both lists keeps both marks.
    for (std::uint16_t k : kind_indices(kEdgePlants)) flags[k].edge = 1;
    for (std::uint16_t k : kind_indices(kPathPlants)) flags[k].path = 1;
  });
  return flags;
}

// Applies its rules in a fixed order: list weights, patches, beech, wet ground, half shade,
// mountain, and last deep_wood or glade. Some rules assign, some raise and some multiply, so
// swapping two of them changes the result. w is not cleared here, and the early returns leave it
// untouched, so values from an earlier point would remain unless the caller passes in zeros.
void base_weights(const LayerSample& s, double x, double z, std::uint32_t seed, std::span<double, kPlantKindCount> w) {
  // Growth ends 40 m below the snow line: with the line at 1200 m, nothing grows above 1160 m.
  if (s.height > s.snow_line - 40.0) return;
  if (s.slope > 1.1) return;
  if (s.ground_kind == "ice" || s.ground_kind == "snow" || s.ground_kind == "water" || s.ground_kind == "fields")
    return;
  const PlantTables& t = plant_tables();
  const std::vector<KindWeight>* list = t.plants_of(s.ground_kind);
  // meadow has a row in the source table, so list is not null after this.
  if (list == nullptr) list = t.plants_of("meadow");
  const double alpine = sstep(0.82, 1.02, s.altitude);
  for (const KindWeight& p : *list) {
    double m = 1.0;
    // The shade factor depends on which group the kind is in. tallGrass in a meadow with shade 0.5
    // and no alpine part gets 0.6 × (1 - 0.375) = 0.375.
    if (t.open_ground[p.kind] != 0) {
      m = 1.0 - 0.75 * s.shade;
    } else if (t.woodland[p.kind] != 0) {
      m = 0.2 + 0.8 * s.shade;
    }
    // High ground takes up to 80 % off the listed plants, which makes room for those that mountain
    // adds.
    w[p.kind] = p.weight * m * (1.0 - 0.8 * alpine);
  }
  // Only kinds that already have a weight are patched, so this must follow the list loop. Plants
  // brought in by later rules stay unpatched.
  meadow_and_woodland_patches(t, x, z, seed, w);
  if ((s.ground_kind == "forest" || s.ground_kind == "autumn" || s.ground_kind == "meadow") && s.shade > 0.3 &&
      s.south_lowland > 0.2) {
    const double b = sstep(0.2, 0.6, s.south_lowland) * s.shade;
    // Reaches the cap of 1 once b passes about 0.87.
    w[kind_of("beechLitter")] = std::min(1.0, 1.15 * b);
    for (std::uint16_t k : {kind_of("woodAnemone"), kind_of("mayLily"), kind_of("bilberry"), kind_of("tallGrass"),
                            kind_of("ladyFern"), kind_of("mossCushion"), kind_of("bracken"), kind_of("foxglove")}) {
      // Beech litter crowds out the ground plants, down to 15 % at b = 1. The half-shade rule
      // comes later and may raise bracken again, and it sets foxglove anew.
      w[k] *= 1.0 - 0.85 * b;
    }
  }
  wet_ground(s, w);
  // Peaks at 1 for shade 0.5 and falls to 0 both in the open and in full shade. Shade 0.25 gives
  // 0.75, and the limit of 0.3 below admits shades from about 0.08 to 0.92.
  const double g = 4.0 * s.shade * (1.0 - s.shade);
  if (g > 0.3 && s.altitude < 0.7 && s.ground_kind != "fen" && s.ground_kind != "drowned") {
    raise(w, kind_of("bracken"), 0.6 * g);
    // Replaces the small foxglove weight of the autumn list. With g = 1 and south_lowland 0.5 it
    // is 0.2 + 0.15 = 0.35.
    w[kind_of("foxglove")] = 0.4 * g * s.south_lowland + 0.15 * g;
  }
  mountain(s, alpine, w);
  if (s.deep_wood > 0.0) {
    // Cuts whatever the earlier rules produced, mountain plants included.
    for (double& v : w) v *= 1.0 - 0.8 * s.deep_wood;
    // Set after the loop so that the cut does not touch it. At deep_wood 0.5 the other kinds keep
    // 60 % and fireweed gets 0.475.
    w[kind_of("fireweed")] = 0.95 * s.deep_wood;
  } else if (s.glade > 0.0) {
    // glade counts only where deep_wood is not above 0. It adds plants and takes nothing from the
    // others.
    w[kind_of("fireweed")] = 0.5 * s.glade;
    raise(w, kind_of("bracken"), 0.5 * s.glade);
    raise(w, kind_of("foxglove"), 0.4 * s.glade);
  }
}

}  // namespace ov_world::cover::weights
