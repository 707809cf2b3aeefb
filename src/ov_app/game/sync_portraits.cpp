#include "ov_app/game/sync_portraits.hpp"

#include "ov_anim/box_figures.hpp"
#include "ov_anim/palette.hpp"
#include "ov_anim/player.hpp"
#include "ov_app/present/people/sync_figures.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/mat4.hpp"
#include "ov_sim/tick.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace ov_app::game {

namespace box_figures = ov_anim::box_figures;

namespace {

constexpr float kSettleStep = 1.0f / static_cast<float>(ov_sim::kTicksPerSecond);
// Thirty steps of 1/30 s make one second of standing animation before the pose is taken.
constexpr int kSettleSteps = 30;
// The camera of a cell: on the head point lowered a little, from the front, a little from the right and above.
constexpr float kTargetDrop = 0.07f;
// About 1.374 from the target, where a 0.5 rad view spans 2 × 1.374 × tan 0.25, or roughly 0.70,
// so head and shoulders fill the cell.
constexpr std::array<float, 3> kEyeOffset{0.558581f, 0.10982441f, 1.250818f};
// Shared by both cameras. The large slot's distance is worked out for this angle through
// kTanQuarter, so the two must change together.
constexpr float kPortraitFov = 0.5f;

// A large slot's camera: h = head height + 0.25, looked at level with h / 2 from d away, 0.05 rad above.
constexpr float kLargeLift = 0.25f;
constexpr float kLargeFill = 0.58f;
constexpr float kTanQuarter = 0.24740396f;  // the distance that fits kLargeFill × h into half of a 0.5 rad view
constexpr float kLargeRise = 0.05f;
constexpr int kMostLiveSteps = 30;

// The bone palette and the head point of a knight as its animation stands now.
void pose_of(const ov_anim::player::PlayerFigure& anim, std::vector<ov_render::figures::Matrix>& palette,
             std::array<float, 3>& head_point) {
  const std::size_t n = anim.rig.bones.size();
  // The list is the identity, so entry b of the palette belongs to bone b. The head lookup in
  // stand_in_scale indexes the palette by the rig's bone number and relies on this.
  std::vector<std::uint16_t> bones(n);
  std::iota(bones.begin(), bones.end(), std::uint16_t{0});
  std::vector<ov_anim::Mat4> out(n);
  ov_anim::palette::matrices(anim.rig.rest, anim.model, std::nullopt, bones, out);
  palette.assign(n, ov_render::figures::Matrix{});
  for (std::size_t b = 0; b < n; ++b) std::copy(out[b].begin(), out[b].end(), palette[b].begin());
  // The head point frames the camera; a rig without a head takes the body's height.
  head_point = {0.0f, 0.93f * anim.height, 0.0f};
  // The index comes from the rig but the point from the animated pose, so it is checked against
  // the pose's own length before use.
  if (const std::optional<std::uint16_t> head = anim.rig.find("head");
      head && *head < anim.model.positions.size()) {
    const ov_anim::Vec3& p = anim.model.positions[*head];
    head_point = {p.x, p.y, p.z};
  }
}

// The scale that brings the stand-in sheet's head, posed by `palette`, to the height of `head`: 1 when either
// rig has no head or the stand-in's would stand at or below the feet.
float stand_in_scale(const ov_anim::Rig& rig, const std::vector<ov_render::figures::Matrix>& palette,
                     const std::array<float, 3>& head) {
  const ov_anim::Rig& stand_in = people::knight_stand_in_rig();
  const std::optional<std::uint16_t> bone = rig.find("head");
  const std::optional<std::uint16_t> at = stand_in.find("head");
  if (!bone || !at || *bone >= palette.size() || *at >= stand_in.rest.size()) return 1.0f;
  const ov_anim::Vec3& p = stand_in.rest[*at];
  const float drawn = ov_base::mat4_apply(palette[*bone], {p.x, p.y, p.z, 1.0f})[1];
  const float scale = head[1] / drawn;
  // The division above may have given infinity or NaN, which is dropped here. Testing the drawn
  // height as well catches two negative heights, whose quotient would look like a valid scale.
  return drawn > 0.0f && std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
}

// Steps the knight with an empty input and then reads palette and head, so both describe the last
// step. The knight must already be made.
void settle(PosedFigure& posed) {
  ov_anim::player::PlayerFigure& anim = posed.knight->anim;
  const ov_anim::player::PlayerInput still{};
  for (int i = 0; i < kSettleSteps; ++i) ov_anim::player::update(anim, kSettleStep, still, nullptr);
  pose_of(anim, posed.palette, posed.head);
}

// The grips' plain colours: the blade's steel, the shield's and the upright piece's wood.
constexpr std::array<std::uint32_t, ui::portrait::kGrips> kGripColours{0xC8CCD2, 0xA0703C, 0x8A5A30};

}  // namespace

std::array<std::uint8_t, 18> looks_bytes(const ov_rules::looks::Looks& looks) {
  std::array<std::uint8_t, 18> out{};
  out[0] = looks.helmet;
  // Byte 0 is taken by the helmet, which leaves room for 17 field bytes.
  std::copy(looks.fields.begin(), looks.fields.end(), out.begin() + 1);
  return out;
}

std::uint16_t posed_key(const ov_rules::looks::Looks& looks) {
  const std::array<std::uint8_t, 18> b = looks_bytes(looks);
  // Bytes 1, 2, 3 and 4 holding 1, 2, 3 and 4 give 1 + 32 + 768 + 16384 = 17185, or 0x4321. The
  // masks keep the sum within 16 bits, so a byte above 15 would share a key with its low four
  // bits.
  return static_cast<std::uint16_t>((b[1] & 15u) + 16u * (b[2] & 15u) + 256u * (b[3] & 15u) + 4096u * (b[4] & 15u));
}

// The returned reference holds until the next call, which may grow the vector or overwrite the
// entry. The caller must dress the figure itself, since a hit keeps the looks of whichever
// portrait used it last.
PosedFigure& posed_figure(PosedFigures& cache, const ov_rules::looks::Looks& looks, std::uint64_t frame) {
  const std::uint16_t key = posed_key(looks);
  for (PosedFigure& f : cache.figures) {
    if (f.key == key) {
      f.last_used = frame;
      return f;
    }
  }
  PosedFigure built;
  built.key = key;
  const ov_anim::player::Settings settings{5.0f, 1.0f, 1.0f, 1.0f, 0.8f};
  built.knight = figures::make_knight(settings, 0, looks_bytes(looks));
  settle(built);
  built.last_used = frame;
  cache.built += 1;
  if (cache.figures.size() < kPosedFigures) {
    cache.figures.push_back(std::move(built));
    return cache.figures.back();
  }
  // On equal stamps the first entry goes. If eight bodies were all used in frame 5, a ninth
  // replaces entry 0, and the move assignment frees the knight that stood there.
  const auto oldest = std::min_element(cache.figures.begin(), cache.figures.end(),
                                       [](const PosedFigure& a, const PosedFigure& b) { return a.last_used < b.last_used; });
  *oldest = std::move(built);
  return *oldest;
}

namespace {

// The dressed body and kit `knight` is drawn through, his parts bound and posed; none until they are loaded.
std::optional<people::DressedSheets> dressed_of(figures::KnightFigure& knight, const DressedBodies& sheets) {
  // The null tests come first because binding the parts needs the registry. The call also fills
  // the body and kit bones that knight_body copies, so it has to succeed before the dressed path
  // is taken.
  if (sheets.registry == nullptr || sheets.figures == nullptr || !figures::pose_knight_parts(knight, sheets.registry)) {
    return std::nullopt;
  }
  return people::dressed_sheets(knight, sheets.registry, *sheets.figures);
}

std::vector<ov_render::figures::Matrix> rows_of(const std::vector<ov_anim::Mat4>& bones) {
  std::vector<ov_render::figures::Matrix> rows(bones.size());
  for (std::size_t b = 0; b < bones.size(); ++b) std::copy(bones[b].begin(), bones[b].end(), rows[b].begin());
  return rows;
}

// A dressed knight as studio figures placed by `place`: on its dressed body (the body with its face, hair and
// beard, then the kit over it, each on its own bones, in the looks the world draws it with) when `dressed`,
// else its stand-in posed by `palette`.
std::vector<ov_render::studio::PortraitFigure> knight_body(const figures::KnightFigure& knight,
                                                          const std::vector<ov_render::figures::Matrix>& palette,
                                                          const ov_render::figures::Columns& place,
                                                          const std::optional<people::DressedSheets>& dressed) {
  std::vector<ov_render::studio::PortraitFigure> out;
  if (dressed) {
    ov_render::figures::FigureLook body_look, kit_look;
    people::dressed_knight_looks(knight, body_look, kit_look);
    ov_render::studio::PortraitFigure body;
    body.sheet = dressed->body;
    body.parts = knight.hair_parts;
    body.transform = place;
    body.bones = rows_of(knight.body.bones);
    body.look = std::move(body_look);
    out.push_back(std::move(body));
    ov_render::studio::PortraitFigure kit;
    kit.sheet = dressed->kit;
    kit.parts = figures::worn_kit_parts();
    kit.transform = place;
    kit.bones = rows_of(knight.kit.bones);
    kit.look = std::move(kit_look);
    out.push_back(std::move(kit));
    return out;
  }
  ov_render::studio::PortraitFigure body;
  body.sheet = people::kKnightSheet;
  body.parts = 1;
  body.transform = place;
  body.bones = palette;
  ov_render::figures::FigureLook look;
  // The tints are written through a span, so the four places must exist beforehand.
  look.tints.resize(4);
  people::stand_in_knight_tints(knight, std::span(look.tints));
  body.look = std::move(look);
  out.push_back(std::move(body));
  return out;
}

}  // namespace

ov_render::studio::StudioRecord portrait_record(PosedFigure& figure, const ov_rules::looks::Looks& looks,
                                                std::size_t slot, const DressedBodies& bodies) {
  // The cell is dressed in its own looks, whichever portrait stood the figure up.
  figures::dress_knight(*figure.knight, looks_bytes(looks), 0);
  // dressed_of poses the parts while the arguments are evaluated; knight_body receives the knight
  // by reference and therefore reads the finished bones.
  std::vector<ov_render::studio::PortraitFigure> drawn =
      knight_body(*figure.knight, figure.palette, people::figure_place({0.0f, 0.0f, 0.0f}, std::numbers::pi_v<float>),
                  dressed_of(*figure.knight, bodies));

  ov_render::studio::StudioRecord r;
  const std::array<float, 4> uv = ui::portrait::cell_uv(slot);
  // Adding 0.5 before the cast rounds to the nearest pixel: a product of 127.9999 becomes 128 and
  // not 127.
  r.x = static_cast<std::uint32_t>(uv[0] * 1024.0f + 0.5f);
  r.y = static_cast<std::uint32_t>(uv[1] * 1024.0f + 0.5f);
  r.width = kPortraitSide;
  r.height = kPortraitSide;
  r.layer = kPortraitLayer;
  // Turned by π, the figure faces +Z: its head point turns with it.
  const std::array<float, 3> head{-figure.head[0], figure.head[1], -figure.head[2]};
  r.target = {head[0], head[1] - kTargetDrop, head[2]};
  // The offset is added to the target and not to the origin, so a tall and a short knight are
  // framed alike.
  r.eye = {r.target[0] + kEyeOffset[0], r.target[1] + kEyeOffset[1], r.target[2] + kEyeOffset[2]};
  r.fov = kPortraitFov;
  r.light_scale = 1.0f;
  r.figures = std::move(drawn);
  return r;
}

std::uint32_t worn_gear_code(const std::array<std::uint8_t, 5>& worn) {
  const auto tier = [&](std::size_t i) { return static_cast<std::uint32_t>(worn[i] & 3u); };
  // Two bits a tier, with entry 0 on top: tiers {3, 1, 2, 0, 1} give 1 + 8 + 0 + 64 + 768 = 841.
  // The mask turns a tier of 4 into 0.
  return tier(1) | tier(2) << 2 | tier(3) << 4 | tier(4) << 6 | tier(0) << 8;
}

std::vector<box_figures::PartBox> held_boxes(const ov_anim::Rig& rig, std::uint32_t grip) {
  std::vector<box_figures::PartBox> boxes;
  // A joint counts as found when it also has a rest position, so the cases below may index the
  // rest array freely.
  const auto joint = [&](std::string_view name) -> std::optional<std::uint16_t> {
    const std::optional<std::uint16_t> at = rig.find(name);
    if (!at || *at >= rig.rest.size()) return std::nullopt;
    return at;
  };
  // The side a hand hangs on: +1 when its joint is at +x.
  const auto side_of = [&](std::uint16_t bone) { return rig.rest[bone].x < 0.0f ? -1.0f : 1.0f; };
  switch (grip) {
    case ui::portrait::kGripBlade: {
      const std::optional<std::uint16_t> hand = joint("handR");
      if (!hand) break;
      // The prop joint sets where the blade starts when the rig has one, but the boxes still
      // follow the hand bone.
      const std::optional<std::uint16_t> tip = joint("propR");
      const ov_anim::Vec3 p = rig.rest[tip ? *tip : *hand];
      const float side = side_of(*hand);
      // Held low and out to the side, so that it shows from the front.
      boxes.push_back({p, p + ov_anim::Vec3{0.26f * side, -0.62f, -0.12f}, 0.028f, 0.007f, *hand, 0});
      boxes.push_back({p + ov_anim::Vec3{-0.09f, 0.0f, 0.0f}, p + ov_anim::Vec3{0.09f, 0.0f, 0.0f}, 0.018f, 0.018f, *hand, 0});
      break;
    }
    case ui::portrait::kGripShield: {
      const std::optional<std::uint16_t> arm = joint("shieldL");
      if (!arm) break;
      // A board before the forearm, facing forward (−z).
      const ov_anim::Vec3 c = rig.rest[*arm] + ov_anim::Vec3{0.0f, 0.0f, -0.09f};
      boxes.push_back({c + ov_anim::Vec3{0.0f, -0.27f, 0.0f}, c + ov_anim::Vec3{0.0f, 0.27f, 0.0f}, 0.21f, 0.016f,
                       *arm, 0});
      break;
    }
    case ui::portrait::kGripUpright: {
      const std::optional<std::uint16_t> hand = joint("handL");
      if (!hand) break;
      const ov_anim::Vec3 p = rig.rest[*hand];
      // A piece 1.45 long that reaches 0.5 below the hand and 0.95 above it.
      boxes.push_back({p + ov_anim::Vec3{0.0f, -0.5f, 0.0f}, p + ov_anim::Vec3{0.0f, 0.95f, 0.0f}, 0.022f, 0.022f,
                       *hand, 0});
      break;
    }
    default:
      // An unknown grip ends the program, so the painting code compares it with kGrips before
      // calling.
      ov_base::fatal("grip {} of {}", grip, ui::portrait::kGrips);
  }
  return boxes;
}

ov_assets::model::Model held_model(const ov_anim::Rig& rig, std::uint32_t grip) {
  return box_figures::box_model(rig, held_boxes(rig, grip));
}

std::uint32_t held_colour(const ui::portrait::HeldItem& item) {
  // A given colour counts even when it is 0, black. The mask drops the top byte: 0xFF3366CC
  // becomes 0x3366CC.
  if (item.colour) return *item.colour & 0xFFFFFFu;
  // A grip past the table takes the last colour instead of reading beyond it.
  return kGripColours[std::min<std::size_t>(item.grip, kGripColours.size() - 1)];
}

void animate_live(LiveFigure& live, const ui::portrait::LargeSlot& slot) {
  const std::uint16_t key = posed_key(slot.looks);
  // A negative clock is read as 0; otherwise it would lie behind own_time in the next test and
  // rebuild the knight on every call.
  const float time = std::max(slot.time, 0.0f);
  // The animation cannot run backwards, so a clock behind the knight's own time starts a new
  // knight at 0, which is then stepped forward again.
  if (!live.knight || live.key != key || live.own_time > time) {
    const ov_anim::player::Settings settings{5.0f, 1.0f, 1.0f, 1.0f, 0.8f};
    live.knight = figures::make_knight(settings, 0, looks_bytes(slot.looks));
    live.key = key;
    live.own_time = 0.0f;
    live.built += 1;
  }
  const ov_anim::player::PlayerInput still{};
  live.steps = 0;
  // From 0 to a clock of 0.11 this takes three steps, reaching 0.1; a fourth would pass the clock.
  for (int i = 0; i < kMostLiveSteps && live.own_time + kSettleStep <= time; ++i) {
    ov_anim::player::update(live.knight->anim, kSettleStep, still, nullptr);
    live.own_time += kSettleStep;
    live.steps += 1;
  }
  // Drops time that the step limit left over. After a jump from 0 to 10 s, thirty steps reach 1 s
  // and own_time is set to about 9.967, so the next call goes on at normal pace instead of taking
  // thirty steps a frame to catch up. It stays at or behind the clock, so no rebuild follows.
  live.own_time = std::max(live.own_time, time - kSettleStep);
  // Palette and head are read after the last step, and the scale below is computed from both.
  pose_of(live.knight->anim, live.palette, live.head);
  live.scale = stand_in_scale(live.knight->anim.rig, live.palette, live.head);
}

// Call animate_live on the same figure first: the knight, palette, head and scale used here come
// from it.
ov_render::studio::StudioRecord large_record(LiveFigure& live, const ui::portrait::LargeSlot& slot, std::size_t index,
                                             const DressedBodies& bodies) {
  figures::dress_knight(*live.knight, looks_bytes(slot.looks), worn_gear_code(slot.worn));
  const std::optional<people::DressedSheets> dressed =
      dressed_of(*live.knight, bodies);
  ov_render::figures::Columns place = people::figure_place({0.0f, 0.0f, 0.0f}, std::numbers::pi_v<float> + slot.yaw);
  // The dressed body is skinned on the knight's own bones and stands at his height; the stand-in is scaled to it.
  const float scale = dressed ? 1.0f : live.scale;
  // The first three columns take the size; the fourth, the position, is left alone.
  for (std::size_t axis = 0; axis < 3; ++axis) {
    for (float& v : place[axis]) v *= scale;
  }
  std::vector<ov_render::studio::PortraitFigure> body = knight_body(*live.knight, live.palette, place, dressed);

  ov_render::studio::StudioRecord r;
  r.x = static_cast<std::uint32_t>(index) * ui::portrait::kLargeSide;
  r.y = 0;
  r.width = ui::portrait::kLargeSide;
  r.height = ui::portrait::kLargeSide;
  r.layer = kPortraitLayer;
  const float h = live.head[1] + kLargeLift;
  r.target = {0.0f, h * 0.5f, 0.0f};
  // With the head at 1.55, h is 1.8 and d is 0.58 × 1.8 / 0.2474, about 4.22; the eye then stands
  // near y 1.11 and z 4.21.
  const float d = kLargeFill * h / kTanQuarter;
  r.eye = {0.0f, r.target[1] + d * std::sin(kLargeRise), d * std::cos(kLargeRise)};
  r.fov = kPortraitFov;
  r.light_scale = 1.0f;
  r.figures = std::move(body);
  for (const ui::portrait::HeldItem& item : slot.held) {
    // The range test must come first, because held_boxes is fatal on an unknown grip. An item
    // without boxes had no sheet queued for it and is left out.
    if (item.grip >= ui::portrait::kGrips || held_boxes(live.knight->anim.rig, item.grip).empty()) continue;
    ov_render::studio::PortraitFigure held;
    // The same sum names the sheet in paint_portraits; the two must agree.
    held.sheet = kHeldSheet + item.grip;
    held.parts = 1;
    held.transform = place;
    held.bones = live.palette;
    ov_render::figures::FigureLook tint;
    tint.tints.assign(4, people::rgb_of(held_colour(item)));
    held.look = std::move(tint);
    r.figures.push_back(std::move(held));
  }
  return r;
}

ui::portrait::PortraitState& portrait_state(ov_ecs::World& play_world) {
  return play_world.init_resource<ui::portrait::PortraitState>();
}

std::size_t paint_portraits(ov_ecs::World& play_world, ov_render::studio::HandOver& studio) {
  ui::portrait::PortraitState& state = portrait_state(play_world);
  PortraitPainter& painter = play_world.init_resource<PortraitPainter>();
  const models::ModelRegistry* known = play_world.get_resource<models::ModelRegistry>();
  // Taken once at the start, so the whole step works with one answer even though models are asked
  // for further down.
  const bool bodies_loaded = known != nullptr && std::all_of(kDressedModels.begin(), kDressedModels.end(), [&](auto name) {
    return models::loaded_model(*known, name) != nullptr;
  });
  if (bodies_loaded && !painter.stand_in_cells.empty()) {
    for (ui::portrait::PortraitSlot& slot : state.slots) {
      const auto& cells = painter.stand_in_cells;
      if (std::find(cells.begin(), cells.end(), slot.hash) == cells.end()) continue;
      slot.ready = false;
      slot.painting = false;
    }
    painter.stand_in_cells.clear();
  }
  const ui::portrait::PaintList list = ui::portrait::sync_portraits(state);
  const bool large = std::find(list.large.begin(), list.large.end(), true) != list.large.end();
  // With nothing to paint the step ends before it asks for models or queues sheets.
  if (list.count == 0 && !large) return 0;
  const ov_render::figures::FigureFrame& drawn = ov_render::figures::use_figures(studio.figures);
  // The portraits' knights wear the dressed bodies the world's knights do: asked for once, drawn once loaded.
  models::ModelRegistry* registry = play_world.get_resource_mut<models::ModelRegistry>();
  if (registry != nullptr) {
    for (const std::string_view name : kDressedModels) models::want_model(*registry, name);
  }
  const DressedBodies bodies{registry, &studio.figures};
  if (!drawn.sheets.contains(people::kKnightSheet)) {
    ov_render::figures::queue_sheet(studio.figures, people::kKnightSheet, people::knight_stand_in_model(), {});
  }
  // The small cells are counted ahead, as the last loop queues one record for each; the large
  // slots add themselves.
  std::size_t queued = list.count;
  for (std::size_t i = 0; i < ui::portrait::kLargeSlots; ++i) {
    if (!list.large[i]) continue;
    LiveFigure& live = painter.live[i];
    const ui::portrait::LargeSlot& slot = state.large[i];
    // Must run before the held items and the record, since on a slot's first use there is no
    // knight until this call.
    animate_live(live, slot);
    for (const ui::portrait::HeldItem& item : slot.held) {
      const std::uint32_t sheet = kHeldSheet + item.grip;
      if (item.grip >= ui::portrait::kGrips || drawn.sheets.contains(sheet)) continue;
      const std::vector<box_figures::PartBox> boxes = held_boxes(live.knight->anim.rig, item.grip);
      if (boxes.empty()) continue;
      ov_render::figures::queue_sheet(studio.figures, sheet, box_figures::box_model(live.knight->anim.rig, boxes), {});
    }
    studio.records.push_back(large_record(live, slot, i, bodies));
    painter.queued += 1;
    queued += 1;
  }
  for (std::size_t i = 0; i < list.count; ++i) {
    const std::size_t slot = list.slots[i];
    const ov_rules::looks::Looks& looks = state.slots[slot].desc.appearance;
    // The reference is used up within this turn of the loop, before the next call can replace the
    // figure.
    PosedFigure& figure = posed_figure(painter.posed, looks, state.frame);
    studio.records.push_back(portrait_record(figure, looks, slot, bodies));
    painter.queued += 1;
    const bool stand_in = studio.records.back().figures.front().sheet == people::kKnightSheet;
    if (registry != nullptr && !bodies_loaded && stand_in) painter.stand_in_cells.push_back(state.slots[slot].hash);
  }
  return queued;
}

}  // namespace ov_app::game
