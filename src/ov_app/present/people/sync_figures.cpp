#include "ov_app/present/people/sync_figures.hpp"

#include "ov_anim/animal_kinds.hpp"
#include "ov_anim/box_figures.hpp"
#include "ov_anim/figure_rigs.hpp"
#include "ov_app/frame/frame_sync.hpp"
#include "ov_app/frame/sync_scratch.hpp"
#include "ov_app/frame/time.hpp"
#include "ov_app/present/figures/animals.hpp"
#include "ov_app/present/figures/carts.hpp"
#include "ov_app/present/figures/held_gear.hpp"
#include "ov_app/present/figures/presenter.hpp"
#include "ov_app/present/models/models.hpp"
#include "ov_app/present/people/bodies.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_assets/figures/paint.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/log.hpp"
#include "ov_base/math.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/plans.hpp"
#include "ov_sim/records/heed.hpp"
#include "ov_sim/records/trader.hpp"
#include "ov_world/sky.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <numeric>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

namespace ov_app::people {

namespace animal_kinds = ov_anim::animal_kinds;
namespace box_figures = ov_anim::box_figures;

// The records the frame sync keeps in its own namespace, where their other users name them.
using game::FrameTime;
using game::TownFigures;

namespace {

// The rigs the stand-in sheets are made on, built once and never destroyed.
struct StandInRigs {
  ov_anim::Rig knight = ov_anim::gear_stow_rig(
      figures::figure_params_from_looks({0, 0, 0, 1, 4}).shape);
  std::vector<std::uint16_t> all = std::vector<std::uint16_t>(64);
  StandInRigs() { std::iota(all.begin(), all.end(), std::uint16_t{0}); }
};
const StandInRigs& stand_in_rigs() {
  static const StandInRigs& rigs = *new StandInRigs();
  return rigs;
}

// Uploads the sheet `id` from `make()` unless the frame holds it already: the model is made only then.
template <class MakeModel>
void ensure_sheet(ov_render::figures::HandOver& hand_over, std::uint32_t id, const MakeModel& make) {
  const ov_render::figures::FigureFrame& drawn = ov_render::figures::use_figures(hand_over);
  if (drawn.sheets.contains(id)) return;
  ov_render::figures::queue_sheet(hand_over, id, make(), {});
}

ov_render::figures::Columns placed_at(ov_anim::Vec3 at) {
  return {ov_render::figures::Row{1.0f, 0.0f, 0.0f, 0.0f}, ov_render::figures::Row{0.0f, 1.0f, 0.0f, 0.0f},
          ov_render::figures::Row{0.0f, 0.0f, 1.0f, 0.0f}, ov_render::figures::Row{at.x, at.y, at.z, 1.0f}};
}

// The motion key of a presenter figure: its id in the keys' upper half, apart from the townsfolk's.
std::uint32_t presented_key(std::uint32_t id) { return 0x800000u | (id & 0x7FFFFFu); }

// The sheet of a model the registry has loaded (its slot), uploaded from the model on first use in this frame
// set; none without a registry or for a model not loaded.
std::optional<std::uint32_t> sheet_into(const models::ModelRegistry* registry,
                                        ov_render::figures::HandOver& hand_over, std::string_view name) {
  if (registry == nullptr) return std::nullopt;
  const std::optional<models::SlotJoints> slot = models::model_slot_of(*registry, name);
  if (!slot) return std::nullopt;
  if (!hand_over.frame.sheets.contains(slot->slot)) {
    const std::shared_ptr<const ov_assets::model::Model> model = models::loaded_model(*registry, name);
    if (!model) return std::nullopt;
    ov_render::figures::queue_sheet(hand_over, slot->slot, *model, models::loaded_pictures(*registry, name));
  }
  return slot->slot;
}

std::optional<std::uint32_t> loaded_sheet(const models::ModelRegistry* registry,
                                          ov_render::figures::HandOver& hand_over, std::string_view name) {
  if (registry == nullptr || !models::model_slot_of(*registry, name)) return std::nullopt;
  ov_render::figures::use_figures(hand_over);
  return sheet_into(registry, hand_over, name);
}

// The held gear models' sheets, each uploaded from its loaded model on first use; none for a model not loaded.
figures::held_gear::GearSheets held_gear_sheets(const models::ModelRegistry* registry,
                                       ov_render::figures::HandOver& hand_over) {
  figures::held_gear::GearSheets sheets;
  const auto sheet_of = [&](std::string_view name) { return loaded_sheet(registry, hand_over, name); };
  sheets.bow = sheet_of(figures::kGearModels[3]);
  sheets.arrow = sheet_of(figures::kGearModels[4]);
  sheets.staff = sheet_of(figures::kGearModels[5]);
  return sheets;
}

// None while the kit or the knight's body is not loaded, or the presenter has not bound both and posed them:
// the knight is drawn through its stand-in until then.
template <class ModelSheet>
std::optional<DressedSheets> knight_sheets(const figures::KnightFigure& knight, const ModelSheet& model_sheet) {
  if (!knight.kit.built || !knight.body.built || knight.kit.bones.empty() || knight.body.bones.empty()) {
    return std::nullopt;
  }
  // Exactly the slighter body's path draws it; any other the broader body.
  const std::string_view body = knight.body.model == "body/woman_dressed" ? "body/woman_dressed" : "body/man_dressed";
  const std::optional<std::uint32_t> kit = model_sheet("knight/figure");
  const std::optional<std::uint32_t> worn = kit ? model_sheet(body) : std::nullopt;
  if (!worn) return std::nullopt;
  return DressedSheets{*worn, *kit};
}

// A look's shows row from the kit's 128 shown-part flags, the lowest first.
std::array<std::uint32_t, 4> shows_of(const ov_assets::figures::ShowWord& word) {
  return {static_cast<std::uint32_t>(word.low), static_cast<std::uint32_t>(word.low >> 32),
          static_cast<std::uint32_t>(word.high), static_cast<std::uint32_t>(word.high >> 32)};
}

}  // namespace

std::optional<DressedSheets> dressed_sheets(const figures::KnightFigure& knight, const models::ModelRegistry* registry,
                                           ov_render::figures::HandOver& hand_over) {
  return knight_sheets(knight, [&](std::string_view name) { return sheet_into(registry, hand_over, name); });
}

void dressed_knight_looks(const figures::KnightFigure& knight, ov_render::figures::FigureLook& body,
                          ov_render::figures::FigureLook& kit) {
  body.tints.clear();
  for (const ov_assets::figures::Tint& t : knight.paint.tints) body.tints.push_back({t.r, t.g, t.b});
  kit.tints.clear();
  for (const ov_assets::figures::Tint& t : knight.dress.tints) kit.tints.push_back({t.r, t.g, t.b});
  kit.shows = shows_of(knight.dress.show_word);
}

ov_render::figures::Rgb rgb_of(std::uint32_t packed) {
  return {static_cast<float>((packed >> 16) & 0xFFu) / 255.0f, static_cast<float>((packed >> 8) & 0xFFu) / 255.0f,
          static_cast<float>(packed & 0xFFu) / 255.0f};
}

void stand_in_knight_tints(const figures::KnightFigure& knight, std::span<ov_render::figures::Rgb> tints) {
  constexpr std::uint32_t kTabardBase = 0xc4c0b8;  // the kit's authored tabard colour
  const ov_render::figures::Rgb base = rgb_of(kTabardBase);
  const ov_assets::figures::Tint& tabard = knight.dress.tabard_tint;
  const ov_anim::viewmodel::Rgb& metal = knight.gear_tints[2];
  tints[box_figures::kSkin] = rgb_of(knight.skin);
  tints[box_figures::kShirt] = {std::min(base[0] * tabard.r, 1.0f), std::min(base[1] * tabard.g, 1.0f),
                            std::min(base[2] * tabard.b, 1.0f)};
  tints[box_figures::kTrousers] = {0.45f * metal[0], 0.47f * metal[1], 0.52f * metal[2]};
  // The shoes in the colour the dressed body's boots show: their tone slot's authored colour in its tint.
  const ov_render::figures::Rgb boots = rgb_of(ov_assets::figures::kToneBases[kBootsTone]);
  const ov_assets::figures::Tint& worn = knight.paint.tints.size() > kBootsTone ? knight.paint.tints[kBootsTone]
                                                                                : ov_assets::figures::Tint{1, 1, 1};
  tints[box_figures::kShoes] = {std::min(boots[0] * worn.r, 1.0f), std::min(boots[1] * worn.g, 1.0f),
                            std::min(boots[2] * worn.b, 1.0f)};
}

ov_assets::model::Model knight_stand_in_model() { return box_figures::mannequin_model(stand_in_rigs().knight); }

const ov_anim::Rig& knight_stand_in_rig() { return stand_in_rigs().knight; }

ov_assets::model::Model stand_in_model(const figures::Figures& presented, std::uint32_t sheet) {
  const StandInRigs& rigs = stand_in_rigs();
  switch (sheet) {
    case kKnightSheet:
      return box_figures::mannequin_model(rigs.knight);
    case kHorseSheet:
      return box_figures::stick_model(presented.horse_rig->rig, 0.1f);
    case kWolfSheet:
      return beast_stand_in_model(15, 0.08f);
    case kSkeletonSheet:
      return box_figures::stick_model(ov_anim::figure_rigs::skeleton_rig(), 0.05f);
    default:
      ov_base::fatal("no stand-in sheet {:#x}", sheet);
  }
}

ov_assets::model::Model beast_stand_in_model(std::uint8_t kind, float across) {
  const ov_anim::Rig rig = ov_anim::figure_rigs::beast_stand_in_rig(kind);
  const ov_anim::beast::BeastBones rest = ov_anim::beast::Beast::rest_pose(kind);
  const ov_anim::beast::Proportions& p = ov_anim::beast::proportions(kind);
  std::vector<box_figures::PartBox> boxes;
  // A box from each bone's parent joint to its own, driven by the parent.
  for (std::size_t i = 0; i < rig.bones.size(); ++i) {
    const auto parent = rig.bones[i].parent;
    if (!parent) continue;
    const ov_anim::Vec3 from = rig.rest[*parent], to = rig.rest[i];
    const ov_anim::Vec3 d = to - from;
    if (d.x * d.x + d.y * d.y + d.z * d.z < 1e-6f) continue;
    boxes.push_back({from, to, across, across, *parent, box_figures::kShirt});
  }
  // The ears reach on as far again. The head runs ahead from its joint along its own −z to the mouth, the
  // tail hangs from its root down its own −y, and a lower leg runs from its knee down its own −y by its
  // length to the foot: each along its bone's axis at rest, since carrying on the line from the parent
  // would cross a bent knee's legs and raise the tail as a pole over the back.
  const auto along = [&](std::size_t bone, int column, float length) {
    const ov_anim::Mat4& m = rest[bone];
    const ov_anim::Vec3 from = rig.rest[bone];
    const auto c = static_cast<std::size_t>(4 * column);
    const ov_anim::Vec3 to{from.x - m[c] * length, from.y - m[c + 1] * length, from.z - m[c + 2] * length};
    boxes.push_back({from, to, across, across, static_cast<std::uint16_t>(bone), box_figures::kShirt});
  };
  for (std::size_t i = 3; i <= 4; ++i) {
    const ov_anim::Vec3 from = rig.rest[i];
    const ov_anim::Vec3 d = from - rig.rest[*rig.bones[i].parent];
    if (d.x * d.x + d.y * d.y + d.z * d.z < 1e-6f) continue;
    boxes.push_back({from, from + d, across, across, static_cast<std::uint16_t>(i), box_figures::kShirt});
  }
  along(2, 2, p.head_length);
  along(5, 1, 0.5f * (p.fore_upper + p.fore_lower));
  for (std::size_t leg = 0; leg < 4; ++leg) along(10 + leg, 1, leg < 2 ? p.fore_lower : p.hind_lower);
  return box_figures::box_model(rig, boxes);
}

ov_assets::model::Model farm_stand_in_model(std::uint8_t kind) {
  // Boxes about two fifths of the trunk's half width across: a hen's are 3 cm, an ox's 11.
  return beast_stand_in_model(kind, 0.42f * ov_anim::beast::proportions(kind).half_width);
}

std::size_t push_animals(ov_ecs::World& play_world, ov_render::figures::HandOver& hand_over) {
  auto* animals = play_world.get_resource_mut<animals::Animals>();
  if (animals == nullptr || animals->herd.empty()) return 0;
  const auto* registry = play_world.get_resource<models::ModelRegistry>();
  ov_render::figures::FigureFrame& drawn = ov_render::figures::use_figures(hand_over);
  static ov_render::figures::FigureLook& look = *new ov_render::figures::FigureLook();
  animals->order.clear();
  for (const auto& [id, animal] : animals->herd) {
    if (!animal.palette.empty()) animals->order.push_back(id);
  }
  std::sort(animals->order.begin(), animals->order.end());
  std::size_t pushed = 0;
  for (const std::uint32_t id : animals->order) {
    const animals::FarmAnimal& animal = animals->herd.at(id);
    std::uint32_t sheet = kFarmSheet + std::min<std::uint32_t>(animal.kind, animal_kinds::kFarmKinds - 1);
    if (!animal.stand_in) {
      // The model's sheet, uploaded from its kept parse the first time it is drawn.
      const std::optional<std::uint32_t> model_sheet =
          loaded_sheet(registry, hand_over, animal_kinds::farm_kind(animal.kind).model);
      if (!model_sheet) continue;
      sheet = *model_sheet;
    } else {
      ensure_sheet(hand_over, sheet, [&] { return farm_stand_in_model(static_cast<std::uint8_t>(sheet - kFarmSheet)); });
    }
    // The coat on every part: the stand-in's one part and a model's body.
    const ov_render::figures::Rgb coat{animal.coat[0], animal.coat[1], animal.coat[2]};
    look.tints.assign({coat, coat});
    const auto palette = std::span<const ov_render::figures::Matrix>(animal.palette.data(), animal.palette.size());
    ov_render::figures::push_figure(drawn, sheet, 1, placed_at(animal.position), palette, &look,
                                    0x400000u | (id & 0x3FFFFFu));
    ++pushed;
  }
  return pushed;
}

ov_assets::model::Model wild_stand_in_model(std::uint8_t kind) {
  using box_figures::PartBox;
  // Per slot, about its rest pivot: from, to, half across, half deep, and the look part.
  struct Box {
    std::uint16_t slot;
    ov_anim::Vec3 from, to;
    float across, deep;
    std::uint32_t part;
  };
  static const std::array<std::vector<Box>, animal_kinds::kWildKinds>& kBoxes =
      *new std::array<std::vector<Box>, animal_kinds::kWildKinds>{{
          {{0, {0, 0, -0.1f}, {0, 0, 0.12f}, 0.07f, 0.07f, 0},
           {1, {0, 0, 0.02f}, {0, 0, -0.09f}, 0.045f, 0.045f, 0},
           {2, {0, 0, 0}, {0, 0.1f, 0}, 0.012f, 0.006f, 1},
           {3, {0, 0, 0}, {0, 0.1f, 0}, 0.012f, 0.006f, 1},
           {4, {0, 0, 0}, {0, 0, 0.04f}, 0.025f, 0.025f, 1},
           {5, {0, 0, 0}, {0, -0.08f, 0.03f}, 0.04f, 0.03f, 0},
           {6, {0, 0, 0}, {0, -0.09f, 0}, 0.02f, 0.02f, 0}},
          {{0, {0, 0, -0.5f}, {0, 0, 0.55f}, 0.17f, 0.2f, 0},
           {1, {0, 0, 0}, {0, 0.63f, 0}, 0.07f, 0.07f, 0},
           {2, {0, 0.05f, 0.04f}, {0, -0.02f, -0.25f}, 0.06f, 0.06f, 0},
           {3, {-0.08f, 0, 0}, {-0.16f, 0.32f, 0.02f}, 0.015f, 0.015f, 1},
           {3, {0.08f, 0, 0}, {0.16f, 0.32f, 0.02f}, 0.015f, 0.015f, 1},
           {4, {0, 0, 0}, {0, -0.74f, 0}, 0.04f, 0.04f, 0},
           {5, {0, 0, 0}, {0, -0.74f, 0}, 0.04f, 0.04f, 0},
           {6, {0, 0, 0}, {0, -0.76f, 0}, 0.045f, 0.045f, 0},
           {7, {0, 0, 0}, {0, -0.76f, 0}, 0.045f, 0.045f, 0},
           {8, {0, 0, 0}, {0, -0.14f, 0.04f}, 0.035f, 0.02f, 1}},
          {{0, {0, 0, -0.045f}, {0, 0, 0.04f}, 0.028f, 0.03f, 0},
           {1, {0, 0, 0}, {0, 0.03f, -0.02f}, 0.02f, 0.02f, 0},
           {2, {0, 0, 0}, {-0.08f, 0, 0}, 0.025f, 0.004f, 1},
           {3, {0, 0, 0}, {0.08f, 0, 0}, 0.025f, 0.004f, 1},
           {4, {0, 0, 0}, {0, 0, 0.05f}, 0.02f, 0.004f, 1}},
          {{0, {0, 0, -0.09f}, {0, 0, 0.08f}, 0.05f, 0.055f, 0},
           {1, {0, 0, 0}, {0, 0.02f, -0.06f}, 0.035f, 0.035f, 0},
           {2, {0, 0, 0}, {-0.2f, 0, 0}, 0.06f, 0.006f, 1},
           {3, {0, 0, 0}, {0.2f, 0, 0}, 0.06f, 0.006f, 1},
           {4, {0, 0, 0}, {0, 0, 0.12f}, 0.04f, 0.006f, 1}},
          {{0, {0, 0, 0}, {0, 0.26f, 0}, 0.09f, 0.08f, 0},
           {1, {0, 0, 0}, {0, 0.13f, 0}, 0.08f, 0.075f, 0},
           {2, {0, 0, 0}, {-0.2f, 0, 0}, 0.07f, 0.01f, 1},
           {3, {0, 0, 0}, {0.2f, 0, 0}, 0.07f, 0.01f, 1}},
          {{0, {0, 0, -0.1f}, {0, 0, 0.07f}, 0.025f, 0.045f, 0},
           {1, {0, 0, 0}, {0, 0, 0.07f}, 0.005f, 0.035f, 1}},
          {{0, {0, 0, -0.04f}, {0, 0, 0.05f}, 0.04f, 0.025f, 0},
           {1, {0, 0, 0}, {0, -0.04f, 0.03f}, 0.035f, 0.012f, 1},
           {2, {0, 0, 0}, {0, -0.04f, -0.01f}, 0.03f, 0.01f, 1}},
          {{0, {0, 0, -0.06f}, {0, 0, 0.07f}, 0.035f, 0.035f, 0},
           {1, {0, 0, 0}, {0, 0.01f, -0.05f}, 0.025f, 0.025f, 0},
           {2, {0, 0, 0}, {0, 0.12f, 0.04f}, 0.03f, 0.03f, 1}},
      }};
  const ov_anim::Rig rig = ov_anim::figure_rigs::wild_stand_in_rig(kind);
  std::vector<PartBox> boxes;
  for (const Box& box : kBoxes[kind < animal_kinds::kWildKinds ? kind : 0]) {
    const ov_anim::Vec3 at = rig.rest[box.slot];
    boxes.push_back({at + box.from, at + box.to, box.across, box.deep, box.slot, box.part});
  }
  return box_figures::box_model(rig, boxes);
}

std::array<ov_render::figures::Rgb, 2> wild_colours(std::uint8_t kind) {
  static constexpr std::array<std::array<ov_render::figures::Rgb, 2>, animal_kinds::kWildKinds> kColours{{
      {{{0.32f, 0.24f, 0.17f}, {0.62f, 0.57f, 0.5f}}},
      {{{0.42f, 0.25f, 0.12f}, {0.58f, 0.52f, 0.42f}}},
      {{{0.45f, 0.3f, 0.18f}, {0.28f, 0.2f, 0.13f}}},
      {{{0.04f, 0.04f, 0.05f}, {0.06f, 0.06f, 0.08f}}},
      {{{0.5f, 0.42f, 0.3f}, {0.34f, 0.27f, 0.19f}}},
      {{{0.45f, 0.5f, 0.52f}, {0.3f, 0.35f, 0.4f}}},
      {{{0.2f, 0.4f, 0.12f}, {0.3f, 0.5f, 0.15f}}},
      {{{0.55f, 0.25f, 0.1f}, {0.62f, 0.32f, 0.14f}}},
  }};
  return kColours[kind < animal_kinds::kWildKinds ? kind : 0];
}

namespace {

ov_anim::Rig one_joint_rig() {
  const std::array<ov_anim::BoneDef, 1> defs{{{"root", std::nullopt, {0.0f, 0.0f, 0.0f}, 0}}};
  return ov_anim::Rig(defs);
}

using figures::held_gear::columns_of;

}  // namespace

ov_assets::model::Model cart_stand_in_model() {
  using box_figures::PartBox;
  std::vector<PartBox> boxes{
      {{0.0f, 0.9f, 0.9f}, {0.0f, 0.9f, -1.1f}, 0.6f, 0.05f, 0, 0},           // the bed
      {{-0.6f, 1.07f, 0.9f}, {-0.6f, 1.07f, -1.1f}, 0.03f, 0.18f, 0, 0},     // its sides
      {{0.6f, 1.07f, 0.9f}, {0.6f, 1.07f, -1.1f}, 0.03f, 0.18f, 0, 0},
      {{0.0f, 1.07f, 0.9f}, {0.0f, 1.07f, 0.93f}, 0.6f, 0.18f, 0, 0},        // the tailboard
      {{-0.45f, 0.9f, -1.1f}, {-0.35f, 0.98f, -2.95f}, 0.03f, 0.03f, 0, 1},  // the shafts
      {{0.45f, 0.9f, -1.1f}, {0.35f, 0.98f, -2.95f}, 0.03f, 0.03f, 0, 1},
      {{-0.68f, 0.64f, 0.0f}, {0.68f, 0.64f, 0.0f}, 0.04f, 0.04f, 0, 1},      // the axle
  };
  return box_figures::box_model(one_joint_rig(), boxes);
}

ov_assets::model::Model wheel_stand_in_model() {
  using box_figures::PartBox;
  std::vector<PartBox> boxes;
  std::array<ov_anim::Vec3, 8> rim;
  for (std::size_t k = 0; k < rim.size(); ++k) {
    const float a = static_cast<float>(k) * std::numbers::pi_v<float> / 4.0f;
    rim[k] = {0.0f, carts::kWheelRadius * std::cos(a), carts::kWheelRadius * std::sin(a)};
  }
  for (std::size_t k = 0; k < rim.size(); ++k) boxes.push_back({rim[k], rim[(k + 1) % rim.size()], 0.05f, 0.04f, 0, 1});
  boxes.push_back({rim[0], rim[4], 0.03f, 0.03f, 0, 0});
  boxes.push_back({rim[2], rim[6], 0.03f, 0.03f, 0, 0});
  boxes.push_back({{-0.1f, 0.0f, 0.0f}, {0.1f, 0.0f, 0.0f}, 0.07f, 0.07f, 0, 0});  // the hub
  return box_figures::box_model(one_joint_rig(), boxes);
}

std::size_t push_carts(ov_ecs::World& play_world, ov_render::figures::HandOver& hand_over) {
  auto* carts = play_world.get_resource_mut<carts::Carts>();
  if (carts == nullptr || carts->entries.empty()) return 0;
  ov_render::figures::FigureFrame& drawn = ov_render::figures::use_figures(hand_over);
  const StandInRigs& rigs = stand_in_rigs();
  static ov_render::figures::FigureLook& look = *new ov_render::figures::FigureLook();
  static std::vector<ov_render::figures::Matrix>& palette = *new std::vector<ov_render::figures::Matrix>();
  static const std::array<ov_render::figures::Matrix, 1> kOne{ov_anim::kIdentityMatrix};
  const ov_render::figures::Rgb wood{0.36f, 0.24f, 0.13f}, dark{0.22f, 0.15f, 0.09f};
  const auto* registry = play_world.get_resource<models::ModelRegistry>();
  std::optional<std::pair<std::uint32_t, std::uint32_t>> cart_sheets;
  if (const std::optional<std::uint32_t> body = loaded_sheet(registry, hand_over, "cart/farmcart")) {
    if (const std::optional<std::uint32_t> wheel = loaded_sheet(registry, hand_over, "cart/wheel")) {
      cart_sheets.emplace(*body, *wheel);
    }
  }
  std::size_t pushed = 0;
  for (const carts::CartEntry& entry : carts->entries) {
    if (!entry.palette_ready) continue;
    // Motion keys: (the team's number × 4) XOR 0xCA270000 for its beast, the next three for the cart body and
    // its two wheels. The tag in the top half keeps them apart from the other figures' keys, which stay below
    // 2^24; cutting the number to 18 bits under a 0x700000 tag let two teams 2^18 apart share their keys and
    // let a team meet the wild animals' keys (0x600000 | id).
    const std::uint32_t team = (entry.id * 4u) ^ 0xCA270000u;
    const auto key = [&](std::uint32_t piece) { return team + piece; };
    if (entry.horse && carts->horse_rig) {
      ensure_sheet(hand_over, kHorseSheet, [&] { return box_figures::stick_model(carts->horse_rig->rig, 0.1f); });
      const std::size_t n = carts->horse_rig->rig.bones.size();
      palette.resize(n);
      ov_anim::palette::matrices(carts->horse_rig->rig.rest, entry.horse->model, std::nullopt,
                                 std::span(rigs.all).first(n), palette);
      look.tints.assign({{0.3f, 0.2f, 0.13f}, {0.32f, 0.22f, 0.15f}});
      ov_render::figures::push_figure(drawn, kHorseSheet, 1,
                                      figure_place(entry.horse->position, entry.horse->heading), palette, &look, key(0));
    } else if (entry.ox) {
      const std::uint32_t sheet = kFarmSheet + 4;
      ensure_sheet(hand_over, sheet, [] { return farm_stand_in_model(4); });
      const ov_render::figures::Rgb coat{entry.ox->coat[0], entry.ox->coat[1], entry.ox->coat[2]};
      look.tints.assign({coat, coat});
      const ov_anim::Vec3 at{entry.beast[12], entry.beast[13], entry.beast[14]};
      ov_render::figures::push_figure(drawn, sheet, 1, placed_at(at),
                                      std::span<const ov_render::figures::Matrix>(entry.palette), &look, key(0));
    }
    // The cart and its wheels through their models once both are loaded, the part of the cart's variant, with
    // the colours their vertices carry; until then through the stand-ins.
    if (cart_sheets) {
      const std::uint64_t part = std::uint64_t{1} << (entry.variant & 63u);
      ov_render::figures::push_figure(drawn, cart_sheets->first, part, columns_of(entry.body), {}, nullptr,
                                      key(1));
      for (std::size_t w = 0; w < 2; ++w) {
        ov_render::figures::push_figure(drawn, cart_sheets->second, part, columns_of(entry.wheels[w]), {},
                                        nullptr, key(2 + static_cast<std::uint32_t>(w)));
      }
      pushed += 4;
      continue;
    }
    ensure_sheet(hand_over, kCartSheet, [] { return cart_stand_in_model(); });
    ensure_sheet(hand_over, kWheelSheet, [] { return wheel_stand_in_model(); });
    look.tints.assign({wood, dark});
    ov_render::figures::push_figure(drawn, kCartSheet, 1, columns_of(entry.body), kOne, &look, key(1));
    for (std::size_t w = 0; w < 2; ++w) {
      ov_render::figures::push_figure(drawn, kWheelSheet, 1, columns_of(entry.wheels[w]), kOne, &look,
                                      key(2 + static_cast<std::uint32_t>(w)));
    }
    pushed += 4;
  }
  return pushed;
}

std::size_t push_wild_animals(ov_ecs::World& play_world, ov_render::figures::HandOver& hand_over) {
  auto* animals = play_world.get_resource_mut<animals::Animals>();
  if (animals == nullptr || animals->wild.empty()) return 0;
  const auto* registry = play_world.get_resource<models::ModelRegistry>();
  ov_render::figures::FigureFrame& drawn = ov_render::figures::use_figures(hand_over);
  static ov_render::figures::FigureLook& look = *new ov_render::figures::FigureLook();
  static std::vector<ov_render::figures::Matrix>& bones = *new std::vector<ov_render::figures::Matrix>();
  animals->order.clear();
  for (const auto& [id, animal] : animals->wild) {
    if (animal.visible) animals->order.push_back(id);
  }
  std::sort(animals->order.begin(), animals->order.end());
  std::size_t pushed = 0;
  for (const std::uint32_t id : animals->order) {
    const animals::WildAnimal& animal = animals->wild.at(id);
    const ov_anim::Mat4 back = ov_anim::translation(-animal.placed);
    std::uint32_t sheet = kWildSheet + std::min<std::uint32_t>(animal.kind, animal_kinds::kWildKinds - 1);
    std::span<const ov_render::figures::Matrix> palette;
    // The deer is skinned, and drawn through its model once its joints are bound; every other kind is a group
    // of rigid members, member z part z of its model.
    const bool deer = animal.kind == 1;
    std::array<ov_render::figures::Rgb, 2> colours = wild_colours(animal.kind);
    if (!animal.extra_points.empty()) {
      for (ov_render::figures::Rgb& c : colours) {
        for (std::size_t k = 0; k < 3; ++k) c[k] *= std::max(animal.extra_points[0][k], 0.0f);
      }
    }
    look.tints.assign(colours.begin(), colours.end());
    const std::uint32_t key = 0x600000u | (id & 0x1FFFFFu);
    // A loaded model's sheet is uploaded from its kept parse the first time it is drawn.
    // (Held as a flag and a plain value: GCC's -O2 flow analysis took an optional for unset in the members'
    // loop below.)
    bool has_model = false;
    std::uint32_t model_sheet = 0;
    if (!deer || animal.skin_map) {
      if (const std::optional<std::uint32_t> loaded =
              loaded_sheet(registry, hand_over, animal_kinds::wild_species(animal.kind).model)) {
        has_model = true;
        model_sheet = *loaded;
      }
    }
    if (deer && has_model) {
      sheet = model_sheet;
      palette = std::span<const ov_render::figures::Matrix>(animal.palette.data(), animal.palette.size());
    } else {
      // Each slot's transform, after its rest place (a translation) is taken off: where the model's part, or
      // the stand-in's bone, stands at rest goes where the slot is posed.
      const std::array<ov_anim::Mat4, animal_kinds::kWildParts> rest = animals::rest_parts(animal.kind);
      const std::size_t slots = animal_kinds::wild_layout(animal.kind).size();
      const auto unrested = [&](std::size_t k, const ov_anim::Mat4& posed) {
        const ov_anim::Vec3 r{rest[k][12], rest[k][13], rest[k][14]};
        return ov_anim::multiply(posed, ov_anim::translation(-r));
      };
      if (has_model) {
        // Rigid members placed in render space.
        for (std::size_t z = 0; z < slots; ++z) {
          ov_render::figures::push_figure(drawn, model_sheet, std::uint64_t{1} << z,
                                          columns_of(unrested(z, animal.parts[z])), {}, &look, key);
        }
        ++pushed;
        continue;
      }
      // The stand-in is placed at the animal: its bones about the animal's body.
      ensure_sheet(hand_over, sheet, [&] { return wild_stand_in_model(static_cast<std::uint8_t>(sheet - kWildSheet)); });
      bones.resize(slots);
      for (std::size_t k = 0; k < slots; ++k) bones[k] = unrested(k, ov_anim::multiply(back, animal.parts[k]));
      palette = bones;
    }
    ov_render::figures::push_figure(drawn, sheet, 1, placed_at(animal.placed), palette, &look, key);
    ++pushed;
  }
  return pushed;
}

std::size_t push_view_model(const ov_ecs::World& play_world, ov_render::figures::HandOver& hand_over) {
  const auto* presented = play_world.get_resource<figures::Figures>();
  if (presented == nullptr || presented->view_model.shown == 0 || presented->view_model.pieces.empty()) return 0;
  const auto* registry = play_world.get_resource<models::ModelRegistry>();
  // Drawn once every gear model is loaded.
  std::array<std::uint32_t, figures::kGearModels.size()> sheets{};
  for (std::size_t g = 0; g < sheets.size(); ++g) {
    const std::optional<std::uint32_t> sheet = loaded_sheet(registry, hand_over, figures::kGearModels[g]);
    if (!sheet) return 0;
    sheets[g] = *sheet;
  }
  ov_render::figures::FigureFrame& drawn = ov_render::figures::use_figures(hand_over);
  const figures::ViewModelState& state = presented->view_model;
  drawn.view_model_frame = columns_of(state.root);
  static ov_render::figures::FigureLook& look = *new ov_render::figures::FigureLook();
  for (const figures::ViewPiece& piece : state.pieces) {
    const ov_anim::viewmodel::TintSet& tints = state.model.tint_sets[std::min<std::size_t>(piece.tint, 6)];
    look.tints.assign(tints.begin(), tints.end());
    ov_render::figures::push_view_model_item(drawn, sheets[std::min<std::size_t>(piece.gear, 5)],
                                             std::uint64_t{1} << (piece.part & 63u), columns_of(piece.transform),
                                             &look);
  }
  return state.pieces.size();
}

void foe_look(const ov_render::figures::FigureLook& base, const std::array<float, 9>& tints,
              ov_render::figures::FigureLook& out) {
  out.tints.resize(3);
  for (std::size_t k = 0; k < 3; ++k) {
    // A look of two parts has no third colour of its own: its third triple tints the body's colour.
    const ov_render::figures::Rgb& colour = base.tints[std::min(k, base.tints.size() - 1)];
    for (std::size_t c = 0; c < 3; ++c) out.tints[k][c] = colour[c] * tints[3 * k + c];
  }
}

std::size_t push_presented_figures(const ov_ecs::World& play_world, ov_render::figures::HandOver& hand_over) {
  const auto* presented = play_world.get_resource<figures::Figures>();
  if (presented == nullptr || presented->figures.empty()) return 0;
  const StandInRigs& rigs = stand_in_rigs();
  const auto look_of = [](std::vector<ov_render::figures::Rgb> tints) {
    ov_render::figures::FigureLook look;
    look.tints = std::move(tints);
    return look;
  };
  static ov_render::figures::FigureLook& knight_look = *new ov_render::figures::FigureLook();
  static ov_render::figures::FigureLook& body_look = *new ov_render::figures::FigureLook();
  static ov_render::figures::FigureLook& kit_look = *new ov_render::figures::FigureLook();
  static ov_render::figures::FigureLook& bow_look = *new ov_render::figures::FigureLook();
  static ov_render::figures::FigureLook& coat_look = *new ov_render::figures::FigureLook();  // a foe's own
  std::optional<figures::held_gear::GearSheets> gear;
  static const ov_render::figures::FigureLook& kBeastLook =
      *new ov_render::figures::FigureLook(look_of({{0.4f, 0.3f, 0.22f}, {0.42f, 0.33f, 0.24f}}));
  static const ov_render::figures::FigureLook& kWolfLook =
      *new ov_render::figures::FigureLook(look_of({{0.45f, 0.45f, 0.47f}, {0.5f, 0.5f, 0.52f}}));
  static const ov_render::figures::FigureLook& kBoneLook =
      *new ov_render::figures::FigureLook(look_of({{0.82f, 0.8f, 0.72f}, {0.86f, 0.84f, 0.76f}}));
  // The models' two look parts: 0 the dark part (sockets, ears and tail, mane and hooves), 1 the body.
  static const ov_render::figures::FigureLook& kHorseModelLook =
      *new ov_render::figures::FigureLook(look_of({{0.1f, 0.075f, 0.06f}, {0.4f, 0.27f, 0.17f}}));
  static const ov_render::figures::FigureLook& kWolfModelLook =
      *new ov_render::figures::FigureLook(look_of({{0.22f, 0.21f, 0.2f}, {0.45f, 0.44f, 0.42f}}));
  static const ov_render::figures::FigureLook& kSkeletonModelLook =
      *new ov_render::figures::FigureLook(look_of({{0.05f, 0.045f, 0.04f}, {0.82f, 0.8f, 0.72f}}));
  ov_render::figures::FigureFrame& drawn = ov_render::figures::use_figures(hand_over);
  const auto* registry = play_world.get_resource<models::ModelRegistry>();
  const auto model_sheet = [&](std::string_view name) { return loaded_sheet(registry, hand_over, name); };
  static std::vector<ov_render::figures::Matrix>& palette = *new std::vector<ov_render::figures::Matrix>();
  std::size_t pushed = 0;
  // In id order, not the map's: the same figures make the same lists.
  static std::vector<std::uint32_t>& ids = *new std::vector<std::uint32_t>();
  ids.clear();
  for (const auto& [id, entry] : presented->figures) ids.push_back(id);
  std::sort(ids.begin(), ids.end());
  for (const std::uint32_t id : ids) {
    const figures::FigureEntry& entry = presented->figures.at(id);
    if (const auto* k = std::get_if<std::unique_ptr<figures::KnightFigure>>(&entry.figure)) {
      const figures::KnightFigure& knight = **k;
      const bool own = presented->player != 0 && id == presented->player;
      if (own && presented->own_figure_hidden != 0) continue;
      // In first person the view model is drawn in its place; the figure still casts its shadow.
      const std::uint8_t shadow_only = own && presented->own_figure_mode == 0 ? 1 : 0;
      // The knight's pose is about its own feet, unturned: its transform places and turns it.
      const ov_render::figures::Columns place = figure_place(knight.position, knight.heading);
      std::uint32_t index = 0;                  // the figure the held gear hangs from
      std::span<const std::uint16_t> bone_ids;  // the rig bone each of its bone rows drives
      if (const std::optional<DressedSheets> sheets = knight_sheets(knight, model_sheet)) {
        // The dressed body with its face, hair and beard, then the kit it wears over it on the same bones; the
        // gear follows the kit's.
        dressed_knight_looks(knight, body_look, kit_look);
        const std::uint32_t body = ov_render::figures::push_figure(drawn, sheets->body, knight.hair_parts, place,
                                                                   knight.body.bones, &body_look, presented_key(id));
        drawn.instances[body].shadow_only = shadow_only;
        index = ov_render::figures::push_figure(drawn, sheets->kit, figures::worn_kit_parts(), place,
                                                knight.kit.bones, &kit_look, presented_key(id));
        bone_ids = knight.kit.built->skin.joints;
      } else {
        ensure_sheet(hand_over, kKnightSheet, [&] { return stand_in_model(*presented, kKnightSheet); });
        knight_look.tints.resize(4);
        stand_in_knight_tints(knight, std::span(knight_look.tints));
        const std::size_t n = knight.anim.rig.bones.size();
        palette.resize(n);
        ov_anim::palette::matrices(knight.anim.rig.rest, knight.anim.model, std::nullopt, std::span(rigs.all).first(n),
                                   palette);
        index = ov_render::figures::push_figure(drawn, kKnightSheet, 1, place, palette, &knight_look,
                                                presented_key(id));
        bone_ids = std::span<const std::uint16_t>(rigs.all).first(n);
      }
      drawn.instances[index].shadow_only = shadow_only;
      ++pushed;
      const figures::HeldGear& held = knight.held;
      if (held.bow == figures::kBowNone && held.staff == 0) continue;
      // The gear models are looked up once a frame, at the first knight that holds some.
      if (!gear) gear = held_gear_sheets(registry, hand_over);
      bow_look.tints.assign(held.bow_look.begin(), held.bow_look.end());
      const figures::held_gear::Holder holder{index, bone_ids, presented_key(id), shadow_only};
      figures::held_gear::push_held_gear(drawn, held, holder, *gear, &bow_look);
      continue;
    }
    const figures::BeastFigure& beast = *std::get<std::unique_ptr<figures::BeastFigure>>(entry.figure);
    if (std::holds_alternative<figures::DummyRig>(beast.rig)) {
      // The dummy is its four rigid pieces, each a part of its loaded model; nothing stands in for them.
      bool shown = false;
      for (const figures::HeldProp& prop : beast.props) {
        if (const std::optional<std::uint32_t> sheet = model_sheet(prop.model)) {
          ov_render::figures::push_figure(drawn, *sheet, std::uint64_t{1} << (prop.variant & 63u),
                                          columns_of(prop.transform), {}, nullptr, presented_key(id));
          shown = true;
        }
      }
      pushed += shown ? 1 : 0;
      continue;
    }
    // Bound to its own model once the registry has it: the presenter's palette, on the model's sheet.
    // (The dummy's pieces are rigid props, not a skinned figure.)
    const bool horse = std::holds_alternative<figures::HorseBeastRig>(beast.rig);
    const bool foe = std::holds_alternative<figures::FoeBeastRig>(beast.rig);
    const bool skinned = horse || foe || std::holds_alternative<figures::SkeletonRig>(beast.rig);
    if (const std::optional<std::uint32_t> sheet =
            skinned && beast.palette_ready ? model_sheet(beast.model) : std::nullopt) {
      // A wolf's or bear's parts are posed where it stands, in its own coat; the others' about their own feet,
      // unturned. The look is borrowed only until the push returns, so one serves every foe.
      if (foe) foe_look(kWolfModelLook, std::get<figures::FoeBeastRig>(beast.rig).foe.tints, coat_look);
      ov_render::figures::push_figure(drawn, *sheet, beast.part_mask,
                                      foe ? placed_at(beast.position) : figure_place(beast.position, beast.heading),
                                      beast.bones,
                                      horse ? &kHorseModelLook
                                      : foe ? &coat_look
                                            : &kSkeletonModelLook,
                                      presented_key(id));
      ++pushed;
      continue;
    }
    if (const auto* horse = std::get_if<figures::HorseBeastRig>(&beast.rig)) {
      ensure_sheet(hand_over, kHorseSheet, [&] { return stand_in_model(*presented, kHorseSheet); });
      const std::size_t n = presented->horse_rig->rig.bones.size();
      palette.resize(n);
      ov_anim::palette::matrices(presented->horse_rig->rig.rest, horse->anim.model, std::nullopt,
                                 std::span(rigs.all).first(n), palette);
      // Like the knight's, the horse's pose is about its own ground point, unturned.
      ov_render::figures::push_figure(drawn, kHorseSheet, 1, figure_place(beast.position, beast.heading), palette,
                                      &kBeastLook, presented_key(id));
      ++pushed;
    } else if (const auto* foe = std::get_if<figures::FoeBeastRig>(&beast.rig)) {
      ensure_sheet(hand_over, kWolfSheet, [&] { return stand_in_model(*presented, kWolfSheet); });
      static const figures::BeastBinding& binding = *new figures::BeastBinding([] {
        std::vector<std::string> names(ov_anim::beast::BONE_NAMES.begin(), ov_anim::beast::BONE_NAMES.end());
        return *figures::bind_beast_rig(names, ov_anim::beast::Beast::rest_pose(15));
      }());
      palette.resize(ov_anim::beast::kBeastBones);
      ov_anim::beast::pose(binding, foe->foe.beast.bones, beast.position, palette, palette.size());
      foe_look(kWolfLook, foe->foe.tints, coat_look);
      ov_render::figures::push_figure(drawn, kWolfSheet, 1, placed_at(beast.position), palette, &coat_look,
                                      presented_key(id));
      ++pushed;
    } else if (std::holds_alternative<figures::SkeletonRig>(beast.rig)) {
      // Standing in its rest pose, turned to its heading.
      ensure_sheet(hand_over, kSkeletonSheet, [&] { return stand_in_model(*presented, kSkeletonSheet); });
      const float c = std::cos(beast.heading), s = std::sin(beast.heading);
      palette.assign(ov_anim::figure_rigs::skeleton_rig().bones.size(),
                     ov_render::figures::Matrix{c, 0.0f, -s, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, s, 0.0f, c, 0.0f, 0.0f,
                                                0.0f, 0.0f, 1.0f});
      ov_render::figures::push_figure(drawn, kSkeletonSheet, 1, placed_at(beast.position), palette,
                                      &kBoneLook, presented_key(id));
      ++pushed;
    }
  }
  return pushed;
}

const ov_anim::PeopleClips& people_clips() {
  static const ov_anim::PeopleClips& clips = *new ov_anim::PeopleClips(ov_anim::build_people_clips());
  return clips;
}

void fill_people_clips(ov_ecs::World& play_world) {
  // The set is built once for the program and lives for it: the world's handle owns nothing.
  play_world.insert_resource(
      PeopleClips{std::shared_ptr<const ov_anim::PeopleClips>(std::shared_ptr<void>{}, &people_clips())});
}

ov_render::figures::Columns figure_place(const ov_anim::Vec3& shown, float heading) {
  // The sine and cosine of the float heading in double precision, rounded to float: the same bits on every
  // machine, where the float forms of the C library take another path on a processor without FMA.
  const ov_base::SinCos turn = ov_base::sin_cos(static_cast<double>(heading));
  const auto c = static_cast<float>(turn.cos), s = static_cast<float>(turn.sin);
  return {ov_render::figures::Row{c, 0.0f, -s, 0.0f}, ov_render::figures::Row{0.0f, 1.0f, 0.0f, 0.0f},
          ov_render::figures::Row{s, 0.0f, c, 0.0f}, ov_render::figures::Row{shown.x, shown.y, shown.z, 1.0f}};
}

namespace {

void sync_world_figures(ov_ecs::World& play_world, ov_render::figures::HandOver& hand_over) {
  // Last frame's figures go first, whatever this frame finds; a frame without resources never held any.
  if (const auto* presented = play_world.get_resource<figures::Figures>(); presented != nullptr && presented->hold != 0) {
    return;  // last frame's lists stand
  }
  if (hand_over.made) {
    ov_render::figures::clear_figures(hand_over.frame);
    push_animals(play_world, hand_over);
    push_wild_animals(play_world, hand_over);
    push_carts(play_world, hand_over);
    push_presented_figures(play_world, hand_over);
    push_view_model(play_world, hand_over);
  }
  if (present_townsfolk(play_world)) push_people(play_world, hand_over);
}

}  // namespace

bool beyond_reach(double dx, double dz, double reach) {
  // Asked of every person of the town each frame: the sum of squares answers as the root does everywhere
  // but within a hair of the reach (its rounding errs by a few parts in 10^16), where the root is taken, at
  // about a quarter of its cost. A reach whose square would lose its precision or overflow takes the root.
  if (reach > 1e-100 && reach < 1e100) {
    const double square = dx * dx + dz * dz, reach_square = reach * reach;
    if (square < reach_square * (1.0 - 1e-9)) return false;
    if (square > reach_square * (1.0 + 1e-9)) return true;
  }
  return std::hypot(dx, dz) > reach;
}

namespace {

}  // namespace

bool bind_people_bodies(const ov_ecs::World& play_world, people::People& folk) {
  const auto* bodies = play_world.get_resource<BodyModels>();
  const auto* registry = play_world.get_resource<models::ModelRegistry>();
  if (bodies == nullptr || registry == nullptr || !bodies->set) return false;
  std::vector<people::BodyModel> models;
  for (const BodySlot& slot : bodies->slots) {
    const std::string_view name = kBodyTable[slot.row];
    const std::vector<std::string>* joints = models::model_joint_names(*registry, name);
    const std::vector<std::array<float, 3>>* points = models::model_joint_points(*registry, name);
    if (joints == nullptr) return false;
    people::BodyModel model;
    model.row = static_cast<std::uint8_t>(slot.row);
    model.sheet = slot.model;
    model.parts = static_cast<std::uint32_t>(slot.part_names.size());
    model.joints = *joints;
    if (points != nullptr) model.points = *points;
    models.push_back(model);
  }
  return people::set_bodies(folk, models);
}

namespace {

// The town's figures, made on the first frame that presents them. Kept out of line: a steady frame runs only
// the look-up.
[[gnu::cold, gnu::noinline]] TownFigures& first_town_figures(ov_ecs::World& play_world) {
  TownFigures fresh;
  // The play world's clip set; a world built without one (a tool's) takes the process's.
  if (const auto* clips = play_world.get_resource<PeopleClips>(); clips != nullptr && clips->clips) {
    fresh.people = people::make_people(clips->clips);
  } else {
    fresh.people =
        people::make_people(std::shared_ptr<const ov_anim::PeopleClips>(std::shared_ptr<void>{}, &people_clips()));
  }
  play_world.insert_resource(std::move(fresh));
  return play_world.resource_mut<TownFigures>();
}

}  // namespace

bool present_townsfolk(ov_ecs::World& play_world) {
  const auto* host = play_world.get_resource<play::sim_host::SimHost>();
  const auto* origin_record = play_world.get_resource<ov_world::origin::RenderOrigin>();
  if (host == nullptr || origin_record == nullptr) return false;
  const std::optional<ov_world::WorldPos> focus = sync_scratch::focus_position(play_world);
  if (!focus) return false;
  TownFigures* held = play_world.get_resource_mut<TownFigures>();
  if (held == nullptr) [[unlikely]] {
    held = &first_town_figures(play_world);
  }
  TownFigures& town = *held;
  people::People& folk = town.people;
  if (!folk.bodies[people::dress::kMan]) bind_people_bodies(play_world, folk);

  people::interpolate_person_views(host->previous.people, host->current.people, host->alpha, town.views);
  town.near.clear();
  std::uint32_t most = 0;
  for (const ov_sim::view::PersonView& p : town.views) {
    if (beyond_reach(p.x - focus->x, p.z - focus->z, kFigureReach)) continue;
    town.near.push_back(p);
    most = std::max(most, p.realm_index + 1);
  }
  if (town.near.empty() && folk.persons.empty()) return false;

  // The dress requests come from the day plans' people view, by realm index: a local game's, or an online
  // replica's, which its feed installs from the realm the game is played with (a snapshot's people carry no
  // role, age or dress). A world without one (a replica built without a realm) dresses each person from its
  // index alone, as a grown person.
  constexpr double kGrownAge = 30.0;
  const auto* plans = host->sim.world.get_resource<ov_sim::plans::Plans>();
  const ov_sim::plans::PlanContext* context = plans != nullptr ? plans->plan_context() : nullptr;
  const void* snapshot = context != nullptr ? static_cast<const void*>(context->view.get()) : nullptr;
  if (snapshot != nullptr && snapshot != folk.snapshot) {
    const ov_rules::people::realm::PeopleRealm& view = *context->view;
    std::vector<people::dress::DressRequest> requests;
    const auto count = static_cast<std::uint32_t>(view.realm().persons.size());
    requests.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) requests.push_back(people::dress::dress_request(view, i));
    people::take_plans(folk, snapshot, std::move(requests));
  } else if (snapshot == nullptr && folk.requests.size() < most) {
    if (folk.snapshot != nullptr) people::take_plans(folk, nullptr, {});
    for (auto i = static_cast<std::uint32_t>(folk.requests.size()); i < most; ++i) {
      people::dress::DressRequest request;
      request.person = request.seed = i;
      request.role = static_cast<std::uint8_t>(ov_rules::people::realm::Role::Other);
      request.age = kGrownAge;
      folk.requests.push_back(request);
    }
  }

  // The frame's time step is the game step's (`FrameTime`, 0 while the world is held), as the animals and carts
  // are given it, so that the same frames pose the same bones whatever the machine's pace; only a tool that
  // runs no game step measures its own between calls.
  float dt = 0.0f;
  if (const auto* step = play_world.get_resource<FrameTime>(); step != nullptr) {
    dt = std::clamp(static_cast<float>(step->seconds), 0.0f, 0.1f);
  } else {
    const auto now = std::chrono::steady_clock::now();
    dt = town.last ? std::clamp(std::chrono::duration<float>(now - *town.last).count(), 0.0f, 0.1f) : 0.0f;
    town.last = now;
  }
  const std::array<double, 3> origin = origin_record->origin;

  town.bodies.clear();
  for (const ov_sim::view::EntityView& v : host->views) town.bodies.push_back({v.id, v.pos[0], v.pos[1], v.pos[2]});
  std::sort(town.bodies.begin(), town.bodies.end(),
            [](const people::BodyPoint& a, const people::BodyPoint& b) { return a.id < b.id; });

  // The beds of the places within reach: each building's sleeping spots, the sleeper settling at the spot's
  // approach. A bed a drawn sleeper lies in (its lying spot `kBedBack` behind the bed's point) is taken.
  town.beds.clear();
  if (context != nullptr) {
    const ov_rules::people::realm::PeopleRealm& view = *context->view;
    const std::vector<ov_realm::RealmPlace>& places = view.realm().places;
    for (std::uint32_t p = 0; p < places.size(); ++p) {
      const ov_realm::RealmPlace& place = places[p];
      if (beyond_reach(place.centre.x - focus->x, place.centre.z - focus->z, place.radius + kFigureReach)) continue;
      for (const auto& spots : view.place(p).building_spots) {
        if (!spots) continue;
        for (const ov_rules::people::realm::IndoorSpot& s : *spots) {
          if (s.action != ov_rules::people::realm::kActSleep) continue;
          town.beds.push_back({.at = {s.pos.x, s.pos.y, s.pos.z}, .spot = people::Planar{s.approach.x, s.approach.z}});
        }
      }
    }
  }
  for (const people::PersonRecord& r : folk.persons) {
    if (!r.bed) continue;
    for (people::Bed& bed : town.beds) {
      const double d = std::hypot(r.bed->x - bed.at.x, r.bed->z - bed.at.z);
      if (d <= people::kBedBack + 1e-6 && std::abs(r.bed->y - bed.at.y) < 1e-6) bed.free = false;
    }
  }

  town.reactions.clear();
  for (const ov_sim::events::Event& event : host->events) {
    const auto* call = event.get<ov_sim::events::PersonCall>();
    if (call == nullptr) continue;
    if (const std::optional<std::uint8_t> kind = reaction_of_call(call->kind)) {
      town.reactions.push_back({call->speaker, *kind});
    }
  }

  people::PeopleFrame frame;
  if (const auto* trader = host->sim.world.get_resource<ov_sim::systems::trader::Trader>();
      trader != nullptr && trader->trader) {
    // The figure stands 0.55 m ahead of the stall's point (forward is (−sin, −cos)), on the ground there.
    const double x = trader->trader->x - 0.55 * std::sin(trader->trader->heading);
    const double z = trader->trader->z - 0.55 * std::cos(trader->trader->heading);
    const auto* ground = host->sim.world.get_resource<ov_sim::ground::Ground>();
    const double y = ground != nullptr && ground->access ? ground->access->height_at(x, z) : focus->y;
    frame.trader = people::TraderPlace{x, y, z, trader->trader->heading};
  }
  frame.views = town.near;
  frame.bodies = town.bodies;
  frame.beds = town.beds;
  frame.reactions = town.reactions;
  if (const auto* ground = host->sim.world.get_resource<ov_sim::ground::Ground>(); ground != nullptr) {
    frame.world = ground->access.get();
  }
  if (const auto* weather = play_world.get_resource<ov_world::sky::Weather>(); weather != nullptr) {
    frame.rain = weather->rain;
  }
  frame.origin = origin;
  frame.viewer = {focus->x, focus->y, focus->z};
  frame.dt = dt;
  people::sync_people(folk, frame);

  if (folk.persons.size() != town.logged) {
    ov_base::log(ov_base::LogLevel::Debug, "ov_app", "figures: {} townsfolk drawn of {} persons", folk.persons.size(),
                 town.views.size());
    town.logged = folk.persons.size();
  }
  return true;
}

std::optional<std::uint8_t> reaction_of_call(std::uint8_t call) {
  namespace heed = ov_sim::systems::people;
  switch (call) {
    case heed::kCallWave:
      return std::uint8_t{0};
    case heed::kCallNod:
      return std::uint8_t{1};
    case heed::kCallAlarm:
      return std::uint8_t{2};
    case heed::kCallLoud:
      return std::uint8_t{4};
    default:
      return std::nullopt;
  }
}

std::size_t push_people(ov_ecs::World& play_world, ov_render::figures::HandOver& hand_over) {
  auto* town = play_world.get_resource_mut<TownFigures>();
  if (town == nullptr) return 0;
  const people::People& folk = town->people;
  if (folk.persons.empty() && !folk.trader) return 0;
  ov_render::figures::FigureFrame& drawn = ov_render::figures::use_figures(hand_over);
  if (town->sheet_frame != &drawn || !drawn.sheets.contains(kMannequinSheet)) {
    ov_render::figures::queue_sheet(hand_over, kMannequinSheet, box_figures::mannequin_model(folk.clips->rig), {});
    town->sheet_frame = &drawn;
  }
  // The body models' sheets, each uploaded on its first use in this frame set; a row whose sheet is missing
  // draws nobody this frame.
  const auto* registry = play_world.get_resource<models::ModelRegistry>();
  std::array<bool, kBodyTable.size()> sheet_ready{};
  std::array<std::uint32_t, kBodyTable.size()> sheet_of_row{};
  const auto ready_sheet = [&](const std::optional<people::DrawnBody>& body) {
    if (!body) return;
    sheet_ready[body->row] = loaded_sheet(registry, hand_over, kBodyTable[body->row]).has_value();
    sheet_of_row[body->row] = body->sheet;
  };
  ready_sheet(folk.gear);
  for (const std::optional<people::DrawnBody>& body : folk.bodies) ready_sheet(body);
  // A look kept for each person, refilled every frame: a look made for each was an allocation a person a
  // frame. A large crowd is filled on the job threads, each person's look by the thread that pushes it.
  const std::size_t count = folk.persons.size() + (folk.trader ? 1 : 0);
  if (town->looks.size() < count) town->looks.resize(count);
  const auto dress_of = [&](std::size_t index) -> const people::Dress& {
    return index == folk.persons.size() ? folk.trader->dress : folk.persons[index].dress;
  };
  const auto member_of = [&](std::size_t index) -> const ov_anim::crowd::CrowdFigure& {
    return folk.crowd.figure(index == folk.persons.size() ? folk.trader->member : folk.persons[index].member);
  };
  const auto place_of = [&](std::size_t index, const ov_anim::crowd::CrowdFigure& f) {
    const bool trader = index == folk.persons.size();
    return figure_place(f.shown, trader ? folk.trader->heading : folk.persons[index].heading);
  };
  const auto key_of = [&](std::size_t index) {
    return index == folk.persons.size() ? static_cast<std::uint32_t>(people::kTraderSeed) : folk.persons[index].person;
  };
  const std::size_t before = drawn.instances.size();
  ov_render::figures::push_figures(drawn, count, [&](std::size_t index, ov_render::figures::FigurePush& out) {
    const ov_anim::crowd::CrowdFigure& f = member_of(index);
    if (f.band == ov_anim::crowd::kOutOfSight || f.palette.empty()) return false;
    const people::Dress& dress = dress_of(index);
    ov_render::figures::FigureLook& look = town->looks[index];
    if (dress.row == 0) {
      // The stand-in mannequin's four look parts.
      look.tints.resize(4);
      look.tints[0] = rgb_of(dress.skin);
      look.tints[1] = rgb_of(dress.main);
      look.tints[2] = rgb_of(dress.second);
      look.tints[3] = rgb_of(dress.leather);
      out.sheet = kMannequinSheet;
      out.parts = 1;
    } else {
      if (!sheet_ready[dress.row]) return false;
      // The body model's 16 tone slots as the looks paint them, and the parts they show.
      const std::vector<ov_assets::figures::Tint>& tints = dress.look.paint.tints;
      look.tints.resize(tints.size());
      for (std::size_t t = 0; t < tints.size(); ++t) look.tints[t] = {tints[t].r, tints[t].g, tints[t].b};
      out.sheet = sheet_of_row[dress.row];
      out.parts = dress.look.part_mask;
    }
    // The figure's rig is its own body's: it is drawn at its size, placed and turned.
    out.transform = place_of(index, f);
    out.bones = f.palette;
    out.look = &look;
    out.motion_key = key_of(index);
    // The crowd steps a far figure one frame in a few: the others hand over last frame's pose generation, and
    // their bone rows stay where last frame left them.
    out.pose = f.pose;
    return true;
  });
  // The props the dressed figures carry, drawn from the gear figure on the same bones.
  if (folk.gear && sheet_ready[folk.gear->row]) {
    for (std::size_t index = 0; index < count; ++index) {
      const ov_anim::crowd::CrowdFigure& f = member_of(index);
      const people::Dress& dress = dress_of(index);
      if (f.band == ov_anim::crowd::kOutOfSight || f.clip_on_palette.empty() || dress.look.prop_mask == 0) continue;
      ov_render::figures::push_figure(drawn, folk.gear->sheet, dress.look.prop_mask, place_of(index, f),
                                      f.clip_on_palette, &town->looks[index], key_of(index), f.pose);
    }
  }
  return drawn.instances.size() - before;
}

void hand_over_figures(ov_ecs::World& play_world, ov_render::figures::HandOver& hand_over) {
  sync_world_figures(play_world, hand_over);
}

}  // namespace ov_app::people
