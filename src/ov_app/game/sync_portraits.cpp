#include "ov_app/game/sync_portraits.hpp"

#include "ov_anim/palette.hpp"
#include "ov_anim/player.hpp"
#include "ov_app/game/sync_figures.hpp"
#include "ov_render/figures.hpp"
#include "ov_render/figures_sheet.hpp"

#include <algorithm>
#include <numbers>
#include <numeric>

namespace ov_app::game {

namespace {

constexpr float kSettleStep = 1.0f / 30.0f;
constexpr int kSettleSteps = 30;
// The camera of a cell: on the head point lowered a little, from the front, a little from the right and above.
constexpr float kTargetDrop = 0.07f;
constexpr std::array<float, 3> kEyeOffset{0.558581f, 0.10982441f, 1.250818f};
constexpr float kPortraitFov = 0.5f;

void settle(PosedFigure& posed) {
  ov_anim::player::PlayerFigure& anim = posed.knight->anim;
  const ov_anim::player::PlayerInput still{};
  for (int i = 0; i < kSettleSteps; ++i) ov_anim::player::update(anim, kSettleStep, still, nullptr);
  const std::size_t n = anim.rig.bones.size();
  std::vector<std::uint16_t> bones(n);
  std::iota(bones.begin(), bones.end(), std::uint16_t{0});
  std::vector<ov_anim::Mat4> out(n);
  ov_anim::palette::matrices(anim.rig.rest, anim.model, std::nullopt, bones, out);
  posed.palette.assign(n, ov_render::figures::Matrix{});
  for (std::size_t b = 0; b < n; ++b) std::copy(out[b].begin(), out[b].end(), posed.palette[b].begin());
  // The head point frames the camera; a rig without a head takes the body's height.
  posed.head = {0.0f, 0.93f * anim.height, 0.0f};
  if (const std::optional<std::uint16_t> head = anim.rig.find("head");
      head && *head < anim.model.positions.size()) {
    const ov_anim::Vec3& p = anim.model.positions[*head];
    posed.head = {p.x, p.y, p.z};
  }
}

}  // namespace

std::array<std::uint8_t, 18> looks_bytes(const ov_rules::looks::Looks& looks) {
  std::array<std::uint8_t, 18> out{};
  out[0] = looks.helmet;
  std::copy(looks.fields.begin(), looks.fields.end(), out.begin() + 1);
  return out;
}

std::uint16_t posed_key(const ov_rules::looks::Looks& looks) {
  const std::array<std::uint8_t, 18> b = looks_bytes(looks);
  return static_cast<std::uint16_t>((b[1] & 15u) + 16u * (b[2] & 15u) + 256u * (b[3] & 15u) + 4096u * (b[4] & 15u));
}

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
  const auto oldest = std::min_element(cache.figures.begin(), cache.figures.end(),
                                       [](const PosedFigure& a, const PosedFigure& b) { return a.last_used < b.last_used; });
  *oldest = std::move(built);
  return *oldest;
}

ov_render::studio::StudioRecord portrait_record(PosedFigure& figure, const ov_rules::looks::Looks& looks,
                                                std::size_t slot) {
  // The cell is dressed in its own looks, whichever portrait stood the figure up.
  figures::dress_knight(*figure.knight, looks_bytes(looks), 0);
  ov_render::studio::PortraitFigure drawn;
  drawn.sheet = kKnightSheet;
  drawn.parts = 1;
  drawn.transform = figure_place({0.0f, 0.0f, 0.0f}, std::numbers::pi_v<float>);
  drawn.bones = figure.palette;
  ov_render::figures::FigureLook look;
  look.tints.resize(4);
  stand_in_knight_tints(*figure.knight, std::span(look.tints));
  drawn.look = std::move(look);

  ov_render::studio::StudioRecord r;
  const std::array<float, 4> uv = ui::portrait::cell_uv(slot);
  r.x = static_cast<std::uint32_t>(uv[0] * 1024.0f + 0.5f);
  r.y = static_cast<std::uint32_t>(uv[1] * 1024.0f + 0.5f);
  r.width = kPortraitSide;
  r.height = kPortraitSide;
  r.layer = kPortraitLayer;
  // Turned by π, the figure faces +Z: its head point turns with it.
  const std::array<float, 3> head{-figure.head[0], figure.head[1], -figure.head[2]};
  r.target = {head[0], head[1] - kTargetDrop, head[2]};
  r.eye = {r.target[0] + kEyeOffset[0], r.target[1] + kEyeOffset[1], r.target[2] + kEyeOffset[2]};
  r.fov = kPortraitFov;
  r.light_scale = 1.0f;
  r.figures.push_back(std::move(drawn));
  return r;
}

ui::portrait::PortraitState& portrait_state(ov_ecs::World& play_world) {
  return play_world.init_resource<ui::portrait::PortraitState>();
}

std::size_t paint_portraits(ov_ecs::World& play_world, ov_render::Renderer& renderer) {
  ui::portrait::PortraitState& state = portrait_state(play_world);
  PortraitPainter& painter = play_world.init_resource<PortraitPainter>();
  const ui::portrait::PaintList list = ui::portrait::sync_portraits(state);
  if (list.count == 0) return 0;
  ov_render::figures::Figures& drawn = ov_render::figures::renderer_figures(renderer);
  if (!drawn.frame.sheets.contains(kKnightSheet)) {
    ov_render::figures::upload_sheet(drawn, renderer.device, renderer.queue, kKnightSheet, knight_stand_in_model(), {});
  }
  for (std::size_t i = 0; i < list.count; ++i) {
    const std::size_t slot = list.slots[i];
    const ov_rules::looks::Looks& looks = state.slots[slot].desc.appearance;
    PosedFigure& figure = posed_figure(painter.posed, looks, state.frame);
    renderer.studio_records.push_back(portrait_record(figure, looks, slot));
    painter.queued += 1;
  }
  return list.count;
}

}  // namespace ov_app::game
