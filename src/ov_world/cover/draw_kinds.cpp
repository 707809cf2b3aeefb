/*
 * Builds the table of draw kinds once and hands out references to it. A row's position is its draw
 * kind, so the order of the push_back calls is the contract: plant rows first, then the fixed
 * rows, then the close models in the order of the mushroom plant kinds. Inserting or moving a row
 * shifts the numbers of those after it. Building also looks up a model for each mushroom kind, so
 * a missing one stops the program on the first use of the table.
 */
#include "ov_world/cover/draw_kinds.hpp"

#include "ov_base/fatal.hpp"
#include "ov_world/cover/plant_kinds.hpp"

#include <mutex>

namespace ov_world::cover {
namespace {

// 0.45454544: the f32 one step below the nearest f32 to 5/11.
constexpr float kPlantKeep = 0.45454544f;

struct MushroomModel {
  std::string_view fungus;
  std::string_view model;
};
constexpr std::array<MushroomModel, 9> kMushroomModels{{
    {"flyAgaric", "mushroom/flyAgaric"},
    {"chanterelle", "mushroom/chanterelle"},
    {"cep", "mushroom/cep"},
    {"puffball", "mushroom/puffball"},
    {"inkCap", "mushroom/inkCap"},
    {"bracketFungus", "mushroom/bracketFungus"},
    {"honeyFungus", "mushroom/honeyFungus"},
    {"agaricLarge", "mushroom/agaricLarge"},
    {"agaricGiant", "mushroom/agaricGiant"},
}};

DrawKind plant_row(std::size_t k) {
  const PlantKind& kind = plant_kind(k);
  DrawKind row;
  row.model = std::string(kind.model);
  row.fade_out = {43.0f, 57.0f};
  // These are the defaults for a plant; the branches below override only what differs for
  // mushrooms, bracken and crops.
  row.thin_start = 9.0f;
  row.thin_end = 30.0f;
  row.thin_keep = kPlantKeep;
  if (kind.group == static_cast<std::uint8_t>(PlantGroup::Mushrooms)) {
    row.fade_in = {7.0f, 11.0f};
  } else if (kind.name == "bracken") {
    row.fade_in = {8.0f, 12.0f};
  } else if (kind.group == static_cast<std::uint8_t>(PlantGroup::Crops)) {
    row.fade_out = {45.0f, 57.0f};
    // Start and end at 0 with a keep of 1 switch thinning off, so crop rows stay dense until they
    // fade out.
    row.thin_start = 0.0f;
    row.thin_end = 0.0f;
    row.thin_keep = 1.0f;
  }
  row.sway = kind.flat == 0 ? std::array<float, 2>{0.12f, 0.4f} : std::array<float, 2>{};
  row.draw_class = plant_shape_class(k);
  row.flat = kind.flat;
  return row;
}

// A row of the fixed part: model, fades, thinning, sway, parts, mode, class and flat as the table gives.
DrawKind fixed_row(std::string_view model, std::array<float, 2> fade_in, std::array<float, 2> fade_out,
                   std::array<float, 3> thin, std::array<float, 2> sway, std::uint8_t first_part,
                   std::uint8_t part_count, std::uint8_t mode, std::uint8_t draw_class, std::uint8_t flat) {
  // The values fill DrawKind by position. Both fades and the sway share one type, so reordering
  // those fields in the struct would still compile but mix up their values.
  return DrawKind{std::string(model), fade_in,    fade_out, thin[0],    thin[1], thin[2], sway,
                  first_part,         part_count, mode,     draw_class, flat};
}

std::vector<DrawKind> build_draw_kinds() {
  std::vector<DrawKind> rows;
  for (std::size_t k = 0; k < kPlantKindCount; ++k) rows.push_back(plant_row(k));
  constexpr std::array<float, 3> kNoThin{0.0f, 0.0f, 1.0f};
  constexpr std::array<float, 2> kSway{0.12f, 0.4f};
  constexpr std::array<float, 2> kProp{26.6f, 38.0f};
  rows.push_back(fixed_row("groundcover/grassBlades", {0, 0}, {10, 16}, kNoThin, {0.14f, 0.6f}, 0, 0, 3, 8, 0));
  rows.push_back(fixed_row("groundcover/tuft", {34, 56}, {96, 128}, {62, 100, 0.5f}, {0.2f, 0.55f}, 0, 0, 2, 8, 0));
  for (std::string_view model : {"meadow/yellowDaisy", "meadow/cosmos", "meadow/daisy", "groundcover/bluebell",
                                 "meadow/poppy", "groundcover/heatherFlower"}) {
    rows.push_back(fixed_row(model, {0, 0}, kProp, kNoThin, kSway, 0, 0, 0, 8, 0));
  }
  rows.push_back(fixed_row("groundcover/maleFern", {0, 0}, kProp, kNoThin, kSway, 0, 0, 0, 11, 0));
  rows.push_back(fixed_row("groundcover/honeyFungus", {7, 11}, kProp, kNoThin, kSway, 0, 0, 0, 8, 0));
  rows.push_back(fixed_row("groundcover/mossCushion", {0, 0}, kProp, kNoThin, {0, 0}, 0, 0, 0, 8, 1));
  rows.push_back(fixed_row("groundcover/mossMound", {0, 0}, kProp, kNoThin, {0, 0}, 0, 0, 0, 8, 1));
  // Each of the six carpet rows takes four consecutive parts of the same model: part 0 uses 0 to
  // 3, part 5 uses 20 to 23.
  for (std::uint8_t part = 0; part < 6; ++part) {
    rows.push_back(
        fixed_row("carpet/clumps", {0, 0}, {12, 18}, kNoThin, {0, 0}, static_cast<std::uint8_t>(4 * part), 4, 0, 8, 0));
  }
  // The ranges overlap so that one form takes over from another: cards come in over 8 to 14 m
  // while blades go out over 10 to 16 m, and tufts come in from 34 m before the cards begin to go
  // at 40 m.
  rows.push_back(fixed_row("groundcover/grassCards", {8, 14}, {40, 54}, {22, 40, 0.5f}, {0.14f, 0.6f}, 0, 0, 3, 8, 0));
  for (std::size_t k = 0; k < kPlantKindCount; ++k) {
    if (plant_kind(k).group != static_cast<std::uint8_t>(PlantGroup::Mushrooms)) continue;
    // The close model goes out over 9 to 13 m while the same mushroom's plant row comes in over 7
    // to 11 m. Both thin with the same three figures, so a change to one belongs in the other as
    // well.
    rows.push_back(
        fixed_row(mushroom_model(plant_kind(k).name), {0, 0}, {9, 13}, {9, 30, kPlantKeep}, {0, 0}, 0, 0, 0, 9, 0));
  }
  rows.push_back(fixed_row("mushroom/honeyFungus", {0, 0}, {9, 13}, kNoThin, {0, 0}, 0, 0, 0, 9, 0));
  rows.push_back(fixed_row("bracken/bracken", {0, 0}, {10, 14}, {9, 30, kPlantKeep}, kSway, 0, 0, 0, 10, 0));
  return rows;
}

}  // namespace

const std::vector<DrawKind>& draw_kinds() {
  static std::once_flag once;
  static const std::vector<DrawKind>* rows = nullptr;
  // Callers that arrive during the build wait for it, and the vector is not changed afterwards, so
  // the returned reference can be read from several threads.
  std::call_once(once, [] { rows = new std::vector<DrawKind>(build_draw_kinds()); });  // lives for the run
  return *rows;
}

std::string_view mushroom_model(std::string_view fungus) {
  for (const MushroomModel& m : kMushroomModels) {
    // The view points into a string literal, so it stays valid for as long as the program runs.
    if (m.fungus == fungus) return m.model;
  }
  ov_base::fatal("a mushroom model for the fungus");
}

}  // namespace ov_world::cover
