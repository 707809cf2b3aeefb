// This file defines the frame sync's figure step, "sync figures" (`hand_over_figures`): every frame the renderer's
// figure lists are cut back, then the town's persons within the crowd's far reach of the stream focus are handed to the
// people presenter (people/people.hpp: dress, acts, beds, the trader, tiers), and every member in a tier is pushed to
// the renderer with its bone palette and the colours of its dress, scaled to its height. The people are drawn with the
// box mannequin until their body models come with the world. The clip set and the mannequin sheet are made when the
// first person comes near, so a game without townsfolk near never builds them.
//
// While the presenter holds its figures (`Figures::hold`), the step changes nothing: last frame's lists stand.
// The player's own knight is left out while hidden, and pushed for its shadow only (`shadow_only`) in first
// person, where the view model stands in for it: the hands and held gear, drawn in front of the world.
//
// Before the town, the animals presenter's farm and wild animals (figures/animals.hpp, figures/wild_animals.hpp)
// and the figures presenter's knights, skeletons, wolves, bears and horses (figures/presenter.hpp) are pushed:
// each through its own model once the registry has it, else through a stand-in sheet made once (a box figure of
// its rig), so that they show in a world whose files carry no figure models.
//
// Main thread only (the crowd's steps run on the job threads inside the step).
#pragma once

#include "ov_anim/crowd.hpp"
#include "ov_anim/people_clip_set.hpp"
#include "ov_app/present/figures/presenter.hpp"
#include "ov_app/present/people/motion.hpp"
#include "ov_app/present/people/people.hpp"
#include "ov_app/present/people/town_figures.hpp"
#include "ov_ecs/world.hpp"
#include "ov_render/face/figures.hpp"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ov_app::people {

// Persons farther than this from the focus are not handed to the presenter: the crowd's far limit (150 m)
// with its 2 m of hysteresis.
inline constexpr double kFigureReach = 152.0;
inline constexpr std::uint32_t kMannequinSheet = 0xF1600000u;  // above any model slot
// The presenter's stand-in sheets, beside the mannequin's.
inline constexpr std::uint32_t kKnightSheet = 0xF1600001u;
inline constexpr std::uint32_t kHorseSheet = 0xF1600002u;
inline constexpr std::uint32_t kWolfSheet = 0xF1600003u;
inline constexpr std::uint32_t kSkeletonSheet = 0xF1600004u;
// The farm animals' stand-in sheets, one a kind: kFarmSheet + kind.
inline constexpr std::uint32_t kFarmSheet = 0xF1600010u;
// The wild animals' stand-in sheets, one a kind: kWildSheet + kind.
inline constexpr std::uint32_t kWildSheet = 0xF1600020u;
// The carts' stand-in sheets: the body (bed, sides, shafts and axle) and a wheel about its hub.
inline constexpr std::uint32_t kCartSheet = 0xF1600030u;
inline constexpr std::uint32_t kWheelSheet = 0xF1600031u;

// The people clip set the figures are posed with, built on first use and never destroyed.
const ov_anim::PeopleClips& people_clips();

// The play world's people clip set, which the townsfolk are animated with (the process's one set, shared).
struct PeopleClips {
  std::shared_ptr<const ov_anim::PeopleClips> clips;
};
// The play world build's step that inserts `PeopleClips`.
void fill_people_clips(ov_ecs::World& play_world);

// The figure transform of a person drawn at `shown` (render space) facing `heading` (0 faces −Z).
ov_render::figures::Columns figure_place(const ov_anim::Vec3& shown, float heading);

// The stand-in model of one of the presenter's sheets (the knight's, horse's, wolf's or skeleton's); the horse's
// on the presenter's shared horse rig. A farm animal's sheet (kFarmSheet + kind) is a box figure of its
// kind's rig and needs no presenter.
ov_assets::model::Model stand_in_model(const figures::Figures& presented, std::uint32_t sheet);
ov_assets::model::Model farm_stand_in_model(std::uint8_t kind);
// The box figure of a beast of `kind` on `ov_anim::figure_rigs::beast_stand_in_rig`, boxes `across` half wide:
// each bone from its parent's joint, the ears and tail on past their joints, and each lower leg from its knee to
// its rest foot.
ov_assets::model::Model beast_stand_in_model(std::uint8_t kind, float across);
// The knight's stand-in (`kKnightSheet`), which portraits are drawn through as well, and the rig it is made on.
ov_assets::model::Model knight_stand_in_model();
const ov_anim::Rig& knight_stand_in_rig();
// A wild animal's stand-in: one box or two a part slot of its species, joint k slot k at its rest place, look
// part 0 its coat and 1 its second colour (ears, wings, antlers, tail).
ov_assets::model::Model wild_stand_in_model(std::uint8_t kind);
// The coat and second colour of a wild kind's stand-in, linear RGB.
std::array<ov_render::figures::Rgb, 2> wild_colours(std::uint8_t kind);

// The sheets a knight on its dressed body is drawn through: its body model's and the knight kit's, each
// queued through the figures' hand-over from its loaded model on first use. None while the kit or the knight's body
// ("body/woman_dressed" for exactly that path, else "body/man_dressed") is not loaded, or the knight's parts
// are not bound and posed (`figures::pose_knight_parts`): the knight's stand-in is drawn until then.
struct DressedSheets {
  std::uint32_t body = 0;
  std::uint32_t kit = 0;
};
std::optional<DressedSheets> dressed_sheets(const figures::KnightFigure& knight, const models::ModelRegistry* registry,
                                           ov_render::figures::HandOver& hand_over);

// The looks of a knight on its dressed body, which the world's figure and the portraits both draw: the body's
// (its face, hair and beard, `KnightFigure::hair_parts`) in the tints of its skin and hair, the kit's (its
// parts `figures::worn_kit_parts()`) in the kit paint's tints and shown parts.
void dressed_knight_looks(const figures::KnightFigure& knight, ov_render::figures::FigureLook& body,
                          ov_render::figures::FigureLook& kit);

// The tone slot of the dressed body's boots (its leather), whose colour the stand-in's shoes take.
inline constexpr std::size_t kBootsTone = 8;

// A tint of a stand-in from a packed 0xRRGGBB colour, each channel ÷ 255.
ov_render::figures::Rgb rgb_of(std::uint32_t packed);

// The four tints of a knight's stand-in (skin, shirt, trousers, shoes): its skin tone, its tabard as the kit
// dresses it, its gear's armour metal, and the boots' colour of its dressed body in its skin-and-hair paint
// (`ov_assets::figures::tint_from_colour`).
void stand_in_knight_tints(const figures::KnightFigure& knight, std::span<ov_render::figures::Rgb> tints);

// Pushes the presenter's figures (none without a `Figures`), in id order; returns how many. A skeleton, wolf,
// bear or horse whose model the registry has loaded and the presenter has bound goes through that model's sheet
// (its registry slot, queued from the kept parse on first use) with the presenter's bone rows. A knight whose
// kit ("knight/figure") and body ("body/woman_dressed" for exactly that path, else "body/man_dressed") are
// loaded and bound is two instances under one key: the body with its face, hair and beard parts (`hair_parts`)
// and its skin and hair tints, then the kit's clothes, plate, helmets and weapon group (sheet parts 2 to 4 and
// `figures::sword_group()`) with the kit's tints and shown parts. Every other figure goes through its kind's
// stand-in sheet, but a dummy, which is its four pieces as rigid parts of "gear/dummy" once that is loaded (and
// nothing before). A knight holding its bow or a staff is followed by the gear's rigid records (held_gear.hpp),
// hung from the bones of its kit, or of its stand-in, once the gear models are loaded; a knight counts once and
// its gear not at all.
std::size_t push_presented_figures(const ov_ecs::World& play_world, ov_render::figures::HandOver& hand_over);

// A wolf's or bear's own look, into `out`: the kind's look `base` in the foe's coat, `tints` its three triples
// (`ov_anim::beast::FoeBeast::tints`), triple k times look part k's colour (the body's for a third part the base
// does not have). The frame sync pushes every foe in it.
void foe_look(const ov_render::figures::FigureLook& base, const std::array<float, 9>& tints,
              ov_render::figures::FigureLook& out);

// Pushes the animals presenter's posed farm animals, in id order (none without `animals::Animals`): through
// their kind's model when it is loaded and bound, else through their kind's stand-in sheet; returns how many.
std::size_t push_animals(ov_ecs::World& play_world, ov_render::figures::HandOver& hand_over);

// The cart body's and wheel's stand-ins, each one rigid part on one joint: the body about the ground under
// its axle facing −Z, the wheel about its hub turning about X.
ov_assets::model::Model cart_stand_in_model();
ov_assets::model::Model wheel_stand_in_model();

// Pushes the carts presenter's teams whose beast is posed (none without `carts::Carts`), in its entries'
// order: the beast (a horse on the horse stand-in, an ox on the farm ox's), the cart body and its two wheels
// (through "cart/farmcart" and "cart/wheel", the part of the cart's variant, once both are loaded; else
// through their stand-ins), with the motion keys (number × 4) XOR 0xCA270000 and the next three; returns how
// many figures.
std::size_t push_carts(ov_ecs::World& play_world, ov_render::figures::HandOver& hand_over);

// Pushes the animals presenter's visible wild animals, in id order (none without `animals::Animals`): a deer
// bound to its loaded model through its skin; every other kind, once its model is loaded, as a group of rigid
// members, part slot z drawn as part z of the model (parts 1 << z), else through its kind's stand-in sheet,
// its parts as the bones; each tinted by its flinch and alert; returns how many animals.
std::size_t push_wild_animals(ov_ecs::World& play_world, ov_render::figures::HandOver& hand_over);

// Whether a point (dx, dz) from the focus lies beyond `reach`, answered as `std::hypot(dx, dz) > reach` is.
bool beyond_reach(double dx, double dz, double reach);

// Pushes the first-person view model while the figures presenter shows it and all six gear models are loaded:
// each gear model's sheet is built from its parse on first use, the view-model frame is the camera's pose,
// and each piece goes in as a view-model item with its tint set as its look; returns how many pieces.
std::size_t push_view_model(const ov_ecs::World& play_world, ov_render::figures::HandOver& hand_over);

// Hands the town's persons within `kFigureReach` of the stream focus to the people presenter (`TownFigures`,
// inserted on first use), which dresses, moves and poses them; nothing reaches the renderer, so that a tool
// without one can pose the town too. False when there is nothing to present: no host, render origin or focus,
// or no person near and none kept. What the presenter is handed comes from where the game keeps it: the beds
// of every place within reach from the day plans' people view (the sleeping spots of its buildings, a bed
// taken while a drawn sleeper lies in it), the simulation's ground for the feet, the rain of the play world's
// weather, the bodies of the host's views (the knight among them, whom the trader greets) and the calls the
// persons made in this frame's ticks (`reaction_of_call`).
bool present_townsfolk(ov_ecs::World& play_world);

// Binds the people presenter's body models once the game's body step (bodies.hpp) has them all and their
// joints are loaded; until then the townsfolk are drawn on the stand-in mannequin. Whether they are bound now.
bool bind_people_bodies(const ov_ecs::World& play_world, people::People& folk);

// The presenter's reaction kind (0 wave, 1 nod, 2 flinch, 4 shout) of a person's call of kind `call`
// (`PersonCall::kind`): the warmer acknowledgement waves, the wordless one nods, an alarm cry flinches and a
// line called out loudly is shouted; a line said plays nothing.
std::optional<std::uint8_t> reaction_of_call(std::uint8_t call);

// Pushes the people presenter's persons and trader whose crowd member is in a tier (none without
// `TownFigures`), queuing the mannequin sheet first when this figure frame lacks it; returns how many.
std::size_t push_people(ov_ecs::World& play_world, ov_render::figures::HandOver& hand_over);

// The step: the world's figures, unless the presenter holds them. The frame sync paints the portraits
// (game/sync_portraits.hpp) right after it, within the same span.
void hand_over_figures(ov_ecs::World& play_world, ov_render::figures::HandOver& hand_over);

}  // namespace ov_app::people
