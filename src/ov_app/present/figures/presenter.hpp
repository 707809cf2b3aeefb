// This file defines the figures presenter: `Figures`, the play world's record of every simulated being drawn as
// one animated figure that is not a townsperson, a wild animal or a cart (knights, skeletons, the dummy,
// wolves, bears and horses), and `sync_figures`, its once-a-frame step in the game step. From the simulation
// host's interpolated views and this frame's events it keeps one figure per simulation id, re-based on the
// render origin (every stored position shifted by old − new, nothing rebuilt), made anew when its view jumps
// more than 3 m, dropped when its view goes or boards a boat; animates each through `ov_anim`; dispatches the
// hits; records the feet put down (`footfalls`) and hands them to the footstep sounds (sound_files/steps.hpp).
//
//   kind code  being     figure                          model
//   0          knight    `KnightFigure` (gear rig)       "knight/figure" and the dressed body
//   1          dummy     `BeastFigure`, rig kind 1       "gear/dummy"
//   2          skeleton  `BeastFigure`, rig kind 0       "wild/skeleton"
//   3          horse     `BeastFigure`, rig kind 3       "horse/horse"
//   5, 6       wolf/bear `BeastFigure`, rig kind 2       "wild/wolf", "wild/bear"
//   4, 7 up    not drawn here
//
// `step_figures` is the step's core over plain inputs, so tests drive it without a simulation. The frame sync
// reads the figures (their positions, transforms and bone rows) to draw them. Main thread only.
#pragma once

#include "ov_anim/beast.hpp"
#include "ov_anim/beast_fit.hpp"
#include "ov_anim/feet.hpp"
#include "ov_anim/horse_rig.hpp"
#include "ov_anim/player.hpp"
#include "ov_anim/viewmodel.hpp"
#include "ov_app/sound_files/steps.hpp"
#include "ov_app/present/figures/figures.hpp"
#include "ov_app/present/figures/beast.hpp"
#include "ov_app/present/figures/view_model.hpp"
#include "ov_app/present/models/models.hpp"
#include "ov_assets/figures/knight.hpp"
#include "ov_assets/figures/paint.hpp"
#include "ov_ecs/world.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/records/entity_view.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace ov_app::figures {

inline constexpr std::string_view kPresenterLog = "ov_app::figures";

// The 14 models the presenter asks for on the first frame of a real play world, in this order.
inline constexpr std::array<std::string_view, 14> kFigureModels{
    "body/man_dressed", "body/woman_dressed", "knight/figure", "wild/skeleton", "gear/dummy",
    "wild/wolf",        "wild/bear",          "horse/horse",   "gear/hand",     "gear/sword",
    "gear/shield",      "gear/bow",           "gear/arrow",    "gear/staff"};

// A view that moves further than this between frames gets a new figure, metres.
inline constexpr float kTeleport = 3.0f;

// The beast rigs.
enum class BeastRigKind : std::uint8_t { Skeleton = 0, Dummy = 1, WolfOrBear = 2, Horse = 3 };

// The rig of a view's kind code, none for the knight (0) and the kinds not drawn here (4, 7 and up).
std::optional<BeastRigKind> beast_rig_of(std::uint8_t kind_code);
// The model of a beast kind code ("" for none).
std::string_view beast_model_of(std::uint8_t kind_code);

// The looks a knight without a looks record wears.
inline constexpr std::array<std::uint8_t, 18> kDefaultLooks{0, 0, 0, 1, 4, 2, 0, 1, 5, 3, 3, 4, 1, 4, 3, 1, 3, 3};

// The knight kit's gear of a view's gear code: five 2-bit tiers, bits 8-9, 0-1, 2-3, 4-5 and 6-7, are the
// armour's, the sword's, the shield's, the bow's and the staff's.
ov_assets::figures::knight::KnightGear knight_gear(std::uint32_t gear_code);

// The held code the knight's animation takes from the view's held item: 0 → 6 (sword and shield), 1 → 7 (bow),
// 2..7 → 0..5 (a staff), 8 and up → 6.
std::uint8_t held_code(std::uint8_t held);

// The knight animation's input from a knight's view: `at` its position relative to the render origin,
// `riding` whether its mount is a horse figure, `origin_y` the render origin's height. The climbing move is the
// climb state's: 0 and 3 as they are, 1 and 4 the mantle (1), 2 the ladder, any other (255: not climbing)
// none. On a ladder (climb state 2) the ladder flag is 1, and the ladder's foot in render space (the view's
// ledge height `climb_a` less the origin's y, less the ledge offset `climb_b`) and its length (`climb_b`) are
// set. The swing style is the view's running attack (`combat_b4`: 3, the charged one, shows as the overhead
// chop); the emote is the view's social code while its social act runs, else 0. The seat and the rowing
// fields stay 0: a knight aboard a boat is the boats presenter's. The ladder slope is 2.2.
ov_anim::player::PlayerInput knight_input(const ov_sim::view::EntityView& v, ov_anim::Vec3 at, bool riding,
                                          double origin_y);

// The horse animation's frame for horse view `v` drawn at `at` (render space): its heading; its speed, the
// horse's own (`horse_pair`) when the view has the horse part, else the body's; its activity, the horse's
// mode byte (0 without the horse part), of which 1, the loose horse standing, grazes; and the body's ground
// and swimming flags.
ov_anim::horse_rig::HorseFrame horse_frame(const ov_sim::view::EntityView& v, ov_anim::Vec3 at);

// One part of a knight (the kit, then the body): its binding once the model is loaded and its bone rows.
struct KnightPart {
  std::string_view model;
  std::optional<FigureBinding> built;
  std::vector<ov_anim::Mat4> bones;
};

// The bow states of a knight's held gear.
inline constexpr std::uint8_t kBowNone = 0;
inline constexpr std::uint8_t kBowDrawing = 1;  // being drawn: the arrow on the string
inline constexpr std::uint8_t kBowHeld = 2;     // in hand, not drawn

// What a knight holds in its hands this frame, as its animation shows it: the frame sync hangs the bow from
// the left hand and the staff from the right (held_gear.hpp). The sword and the shield are parts of the
// knight's own figure and not held gear.
struct HeldGear {
  float height = 1.8f;                     // the knight's height, metres: the gear is scaled by sqrt(height / 1.8)
  float grip_offset = 0.0f;                // along the hand's y from the hand joint to the grip, metres
  std::uint8_t bow = kBowNone;             // kBowNone, kBowDrawing or kBowHeld
  std::uint8_t staff = 0;                  // 1: a staff in the right hand
  float draw = 0.0f;                       // the bow's draw, 0..1
  ov_anim::viewmodel::TintSet bow_look{};  // the colours of the bow and its arrow
};

// The held gear of a knight's animation after its update: the bow held while the animation shows it in hand,
// drawing while its drawing flag is set, with the animation's bow draw; the staff while it shows one in hand;
// `bow_look` its gear tints. The knight kit has no grip point of its own: the grip is at the hand joint.
HeldGear held_gear_of(const ov_anim::player::PlayerFigure& anim, const ov_anim::viewmodel::TintSet& bow_look);

// A knight's figure: its body from its looks, its animation, its two skinned parts and what it is dressed in.
struct KnightFigure {
  ov_anim::player::PlayerFigure anim;
  FigureParams params;
  std::vector<ov_anim::Mat4> kit_fit;   // the kit's fit onto this body
  std::vector<ov_anim::Mat4> body_fit;  // the worn body's
  std::uint32_t body_key = 0;
  std::array<std::uint8_t, 18> dressed{};  // the looks it is dressed for
  std::uint32_t dressed_gear = 0;          // and the gear code
  bool dressed_valid = false;
  std::uint32_t dressings = 0;  // how often it was dressed
  std::uint32_t skin = 0;       // the skin tone and hair colour it is dressed in, 0xRRGGBB
  std::uint32_t hair = 0;
  ov_assets::figures::FigurePaint dress;  // the knight kit's paint of its looks and gear
  ov_assets::figures::FigurePaint paint;  // its skin and hair tints
  std::uint64_t hair_parts = 0;           // its face, hair and beard on the dressed body
  ov_anim::viewmodel::TintSet gear_tints{};
  KnightPart kit{"knight/figure", std::nullopt, {}};
  KnightPart body;
  std::array<float, 2> gear_weights{1.0f, 1.0f};
  ov_anim::Vec3 position{};  // relative to the render origin
  float heading = 0.0f;
  float flinch = 0.0f;  // 1 on a hit, read by the animation
  bool riding = false;
  HeldGear held;  // this frame's
};

// A knight's figure for 18 looks bytes (the helmet flag, then the 17 fields), at rest: its body, its animation
// standing (`settings` the animation's tuning, `id` × 0.37 its clock's start) and its fits, not yet dressed.
std::unique_ptr<KnightFigure> make_knight(const ov_anim::player::Settings& settings, std::uint32_t id,
                                          const std::array<std::uint8_t, 18>& looks);

// Dresses `k` for its looks and gear code: skin, hair, the kit's paint, hair parts and gear tints; nothing when
// it is dressed for these already.
void dress_knight(KnightFigure& k, const std::array<std::uint8_t, 18>& looks, std::uint32_t gear);

// Binds the knight's kit and body to their models once the registry has their joints (each once), then skins
// each bound part to the animation's pose with its fit and the gear weights. Whether both parts are bound.
bool pose_knight_parts(KnightFigure& k, const models::ModelRegistry* registry);

// The skeleton's rig is `ov_anim::figure_rigs::skeleton_rig`.

// A skeleton's state.
struct SkeletonRig {
  ov_anim::feet::Feet feet;
  float clock = 0.0f;
  float gait = 0.0f;  // the gait weight w, toward min(speed / 2, 1)
  float hit = 0.0f;   // the hit timer
  float side_push = 0.0f;
  float forward_push = 0.0f;
  bool planted = false;
  bool foot_down = false;
  bool shield = false;
};

// The dummy's two springs and swing.
struct DummyRig {
  std::array<std::array<float, 2>, 2> springs{};  // angle, angular speed
  float clock = 0.0f;
  float swing = -2.1f;
  float hit = 0.0f;
};

// A wolf's or bear's state. `foe` is its foe record as `ov_anim::beast::foe_beast_pose` sets it up from the
// simulation id: the solver state (`foe.beast`, scale 1), the clock (`foe.timer`) and the nine tints of its
// coat (three triples, the variant's values times its size), which the frame sync hands to its figure look.
struct FoeBeastRig {
  ov_anim::beast::FoeBeast foe;
  std::optional<BeastBinding> binding;
  float hit = 0.0f;
  float push = 0.0f;
  std::uint8_t gait = 0;  // 0 standing, 3 walking, 6 and 7 the acts' gaits
  bool heavy = false;     // the bear
};

// Where a horse's rider sits, as the horse's last update left it: the animated horse's ground point and heading
// (the rider's animation raises its hips to the saddle).
struct SaddlePose {
  ov_anim::Vec3 position{};  // relative to the render origin
  float heading = 0.0f;
};

// A horse's state on the presenter's shared rig.
struct HorseBeastRig {
  explicit HorseBeastRig(float seed) : anim(seed) {}
  ov_anim::horse_rig::HorseAnim anim;
  std::uint8_t variant = 0;
  std::optional<SaddlePose> saddle;  // none before its first update
};

using BeastRig = std::variant<SkeletonRig, DummyRig, FoeBeastRig, HorseBeastRig>;

// A held or rigid model part drawn with a figure this frame.
struct HeldProp {
  std::string_view model;
  std::uint8_t variant = 0;
  ov_anim::Mat4 transform = ov_anim::kIdentityMatrix;
};

// Every figure but the knight's.
struct BeastFigure {
  BeastRigKind kind = BeastRigKind::Skeleton;
  BeastRig rig;
  ov_anim::Vec3 position{};  // relative to the render origin
  float heading = 0.0f;
  std::string_view model;
  std::uint64_t part_mask = 1;
  std::vector<ov_anim::Mat4> bones;
  std::vector<HeldProp> props;
  std::optional<FigureBinding> built;  // the skeleton's and the horse's, once the model is loaded
  bool palette_ready = false;
};

struct FigureEntry {
  std::uint32_t id = 0;
  std::variant<std::unique_ptr<KnightFigure>, std::unique_ptr<BeastFigure>> figure;
  bool seen = false;
};

// Resource of the play world, inserted by `init_figures`.
struct Figures {
  std::optional<std::array<double, 3>> last_origin;
  std::shared_ptr<const ov_anim::horse_rig::HorseRig> horse_rig;  // shared by every horse
  std::unordered_map<std::uint32_t, FigureEntry> figures;
  std::vector<ov_sim::events::Event> events;       // this frame's copy
  std::vector<ov_sim::view::EntityView> views;     // this frame's copy
  std::vector<sound::Footfall> footfalls;          // this frame's, world positions
  std::uint64_t footfall_count = 0;
  ov_anim::player::Settings knight_settings{5.0f, 1.0f, 1.0f, 1.0f, 0.8f};
  ViewModelState view_model;
  std::uint32_t player = 0;
  std::uint8_t own_figure_mode = 0;  // 0 first person: the frame sync draws the own figure for its shadow only
  std::uint8_t own_figure_hidden = 0;
  std::uint8_t player_hidden = 0;
  std::uint8_t models_requested = 0;
  std::uint8_t hold = 0;  // 1: the frame sync leaves the renderer's figure lists as last frame left them
};

// The looks of a knight by simulation id, none without a looks record.
using LooksOf = std::function<std::optional<std::array<std::uint8_t, 18>>(std::uint32_t)>;

// One frame's inputs of `step_figures`.
struct FigureFrameInput {
  std::span<const ov_sim::view::EntityView> views;  // sorted by id
  std::span<const ov_sim::events::Event> events;
  std::array<double, 3> origin{};
  float dt = 0.0f;
  std::uint32_t player = 0;
  const models::ModelRegistry* registry = nullptr;  // none: no model is loaded
  LooksOf looks;                                    // empty: every knight wears the default looks
  // The world's ground at render-space points (`WorldGround`); none: every beast stands on the plane of its
  // own height. Each wolf and bear reads it through `ov_anim::loose_ground` about its own height.
  const ov_anim::GroundQuery* ground = nullptr;
  ov_anim::Vec3 camera{};  // the camera relative to the render origin, for the view model
  float yaw = 0.0f;
  float pitch = 0.0f;
  ViewModelFlags view_flags;  // its origin is taken from `origin`
};

// The simulation's ground as the beasts' solver asks for it: the terrain's height at the world point of a
// render-space (x, z), less the origin's height. Where nothing is loaded the world answers 0, which the loose
// ground of each beast passes over unless it lies near the beast's own height.
struct WorldGround final : ov_anim::GroundQuery {
  const ov_sim::ground::WorldAccess* access = nullptr;
  std::array<double, 3> origin{};
  WorldGround(const ov_sim::ground::WorldAccess* world, const std::array<double, 3>& render_origin)
      : access(world), origin(render_origin) {}
  float height_at(float x, float z) const override;
};

// A new `Figures`: its horse rig built and its view model made from its looks at zero.
Figures new_figures();
// Inserts a new `Figures` into the play world (the play world builder's `figures::init`).
void init_figures(ov_ecs::World& play_world);

// The frame road over plain inputs: re-basing, the views' figures made, kept, animated and swept, the hits,
// the footfalls.
void step_figures(Figures& figures, const FigureFrameInput& in);

// The hit of an attacker at `from` on a victim at `to` (world x, z): the victim's reaction, strength 1.4 when
// strong, else 1.0. Horses do not react.
void hit_figure(FigureEntry& victim, std::array<double, 3> from, std::array<double, 3> to, bool strong);

// What the application gives the step.
struct FigureFlags {
  std::uint8_t own_figure_mode = 0;
  std::uint8_t own_figure_hidden = 0;
  bool player_hidden = false;
  std::array<double, 3> camera{};  // world metres
  float yaw = 0.0f;
  float pitch = 0.0f;
};

// The game step's figures step. No `Figures` stops the program with "figures::init first"; `SimHost`,
// `RenderOrigin` and `MenusOnly` must exist, and `ModelRegistry` once models are asked for. The footfalls go to
// `sound` (none: no sound) heard from `listener`.
void sync_figures(ov_ecs::World& play_world, double dt, const FigureFlags& flags, sound_files::SoundState* sound,
                  std::array<double, 3> listener);

}  // namespace ov_app::figures
