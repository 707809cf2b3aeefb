// This file defines the painting of the interface's portraits, the last part of "sync figures": each frame the
// portrait cache of the play world (`ui::portrait::PortraitState`, which the screens ask through
// `portrait_of`) is stepped, and each cell it hands out to paint gets a posed, dressed knight queued on the
// renderer's studio as a 128 × 128 picture in its cell of overlay layer 0 (picture texture 0's lower half), so
// that the cell shows from the next frame on.
//
// Posed figures are kept in a second small cache (`PosedFigures`, at most 8) keyed by the body's four looks
// bytes (kin, form, build, height step): a figure is stood up and settled once (30 animation steps of 1/30 s)
// and shared by every portrait of that body; each cell is still dressed in its own looks when painted.
//
// A portrait's knight is drawn as the world draws knights: on his dressed body (its face, hair and beard in his
// skin and hair tints) with the knight kit over it, once the play world's registry has loaded those models,
// which the step asks for when it first paints; until then, or without a registry, through the knight's
// stand-in figure, tinted by the portrayed looks (skin, tabard, and the boots' leather for the shoes).
//
// A large slot (a screen's live, turning knight) is painted whole in the frame it asks, 512 × 512 at
// x = slot × 512 of layer 0's upper half: it has a knight of its own (`LiveFigure`), whose standing animation
// is stepped up to the slot's clock, dressed in the slot's looks and gear tiers, turned by the slot's yaw, and
// holding the slot's items, each a stand-in sheet of boxes (`held_model`) skinned on the knight's bones.
//
// Main thread only, inside the frame sync.
#pragma once

#include "ov_anim/box_figures.hpp"
#include "ov_anim/rig.hpp"
#include "ov_app/present/figures/presenter.hpp"
#include "ov_app/present/models/models.hpp"
#include "ov_app/ui/portrait.hpp"
#include "ov_assets/model/model.hpp"
#include "ov_ecs/world.hpp"
#include "ov_render/face/studio.hpp"
#include "ov_rules/looks.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace ov_app::game {

inline constexpr std::size_t kPosedFigures = 8;
inline constexpr std::uint32_t kPortraitSide = 128;
inline constexpr std::uint32_t kPortraitLayer = 0;

// The 18 looks bytes of a looks record: the helmet flag, then the fields.
std::array<std::uint8_t, 18> looks_bytes(const ov_rules::looks::Looks& looks);

// The body key of a looks record: byte 1 + 16 × byte 2 + 256 × byte 3 + 4096 × byte 4 (each a 4-bit choice).
std::uint16_t posed_key(const ov_rules::looks::Looks& looks);

// One posed figure: the knight stood up for its body and settled, its bone matrices and its head point (in
// the figure's own space, feet at the origin, facing −Z).
struct PosedFigure {
  std::uint16_t key = 0;
  std::unique_ptr<figures::KnightFigure> knight;
  std::vector<ov_render::figures::Matrix> palette;
  std::array<float, 3> head{};
  std::uint64_t last_used = 0;
};

struct PosedFigures {
  std::vector<PosedFigure> figures;  // at most `kPosedFigures`
  std::uint64_t built = 0;           // figures built since the start (a figure asked again is not rebuilt)
};

// The posed figure of `looks`' body: the cached one, or one built, settled and stored in place of the least
// recently used when the cache is full. `frame` marks it used.
PosedFigure& posed_figure(PosedFigures& cache, const ov_rules::looks::Looks& looks, std::uint64_t frame);

// The models a portrait's knight is drawn on, as the world's knights are: the two dressed bodies and the kit.
inline constexpr std::array<std::string_view, 3> kDressedModels{"body/man_dressed", "body/woman_dressed",
                                                                "knight/figure"};

// Where the dressed bodies are found and queued for upload: the play world's model registry (none: every
// knight is drawn through its stand-in) and the studio's figures.
struct DressedBodies {
  const models::ModelRegistry* registry = nullptr;
  ov_render::figures::HandOver* figures = nullptr;
};

// The studio record that paints cell `slot` with `figure` dressed in `looks`: the cell's rectangle of layer 0,
// the figure turned to face the camera, the camera on its head a little from above. The knight is drawn on
// its dressed body, its face, hair and beard and the kit over them, as the world draws him (the models of
// `bodies`, once loaded), else through his stand-in.
ov_render::studio::StudioRecord portrait_record(PosedFigure& figure, const ov_rules::looks::Looks& looks,
                                                std::size_t slot, const DressedBodies& bodies = {});

// The stand-in sheets of held items, one a grip: kHeldSheet + grip.
inline constexpr std::uint32_t kHeldSheet = 0xF1600040u;

// The gear code the knight kit dresses by (`figures::knight_gear`) of a slot's worn look tiers (armour,
// sword, shield, bow, staff; each 0 to 3).
std::uint32_t worn_gear_code(const std::array<std::uint8_t, 5>& worn);

// The boxes a held item of `grip` is drawn with on `rig` (the knight's), skinned to its hand: a blade with
// its cross-guard from the right hand, pointing down and forward; a shield board on the left forearm; a
// staff or bow upright in the left hand. Look part 0 is the item's colour. None when the rig lacks the bone.
std::vector<ov_anim::box_figures::PartBox> held_boxes(const ov_anim::Rig& rig, std::uint32_t grip);
ov_assets::model::Model held_model(const ov_anim::Rig& rig, std::uint32_t grip);

// The colour a held item is drawn in: its glow, else the grip's plain steel or wood (0xRRGGBB).
std::uint32_t held_colour(const ui::portrait::HeldItem& item);

// A large slot's own knight, animated to the slot's clock.
struct LiveFigure {
  std::uint16_t key = 0;  // the body it was built for (`posed_key`)
  std::unique_ptr<figures::KnightFigure> knight;
  float own_time = 0.0f;  // seconds of animation stepped
  std::uint32_t steps = 0;  // the steps of 1/30 s the last `animate_live` took, at most 30
  std::vector<ov_render::figures::Matrix> palette;
  std::array<float, 3> head{};
  // The stand-in sheet's scale to this knight: the sheet is made on one knight's rig and, posed by any other's
  // bones, stands about as tall as that one; scaled, its head stands at `head`, where the camera frames it.
  float scale = 1.0f;
  std::uint64_t built = 0;  // knights built for the slot since the start
};

// Brings `live` to `slot`: a knight built anew for another body or a clock that went back, then its standing
// animation stepped by 1/30 s while the next step does not pass the slot's clock (at most 30 steps a frame),
// then its bone palette, head point and the stand-in's scale to it.
void animate_live(LiveFigure& live, const ui::portrait::LargeSlot& slot);

// The studio record that paints large slot `index` with `live` (animated to `slot`): the slot's rectangle of
// layer 0; the knight turned by π + the slot's yaw, scaled to his height and dressed in his looks and gear
// tiers; each held item as a second figure on the same bones; the camera h = head height + 0.25 away, level
// with h / 2, a little from above (h × 0.58 fills half the view's height), so that the whole knight shows.
ov_render::studio::StudioRecord large_record(LiveFigure& live, const ui::portrait::LargeSlot& slot, std::size_t index,
                                             const DressedBodies& bodies = {});

// What the play world keeps for portraits beside the cache the screens read.
struct PortraitPainter {
  PosedFigures posed;
  std::array<LiveFigure, ui::portrait::kLargeSlots> live;
  std::uint64_t queued = 0;  // records queued since the start
  // The cells painted through the stand-in while the dressed bodies were still loading, by description hash:
  // painted again once they are loaded.
  std::vector<std::uint64_t> stand_in_cells;
};

// The play world's portrait cache, inserted on first use.
ui::portrait::PortraitState& portrait_state(ov_ecs::World& play_world);

// The portrait step: the cache's bookkeeping (`ui::portrait::sync_portraits`), then a studio record queued for
// each cell and each large slot it gives to paint, queuing the knight's and the held items' stand-in sheets
// first when the figure frame lacks them. A cell painted through the stand-in while the dressed bodies were
// loading is painted again once they are loaded. The records go into the hand-over's list, for the renderer's
// prepare step. Returns how many records were queued.
std::size_t paint_portraits(ov_ecs::World& play_world, ov_render::studio::HandOver& studio);

}  // namespace ov_app::game
