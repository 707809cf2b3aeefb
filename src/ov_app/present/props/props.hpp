// This file defines the shared presenter state `Presenters` and its per-frame update by the game step: the gear
// and prop models asked for once, the arrows left standing where projectiles struck (80 at most, 10 s each),
// and the frame's list of `PropInstance` records, rebuilt from scratch: loot lying in the world (popping in,
// bobbing and turning), chests (a body and a lid that swings open), arrows and thrown seeds in flight, and the
// stuck arrows. The frame sync turns the list into renderer instances.
//
// `build_props` is the update's core over plain inputs (the host's view lists, the tick's events, the
// projectiles in flight); `update_presenters` gathers them from the play world.
#pragma once

#include "ov_app/present/models/models.hpp"
#include "ov_ecs/world.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/view/lists.hpp"
#include "ov_world/play_state.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ov_app::presenters {

inline constexpr std::string_view kLootModel = "baked/gear/loot.glb";
inline constexpr std::string_view kArrowModel = "baked/gear/arrow.glb";
inline constexpr std::string_view kSeedModel = "baked/gear/seed.glb";
inline constexpr std::string_view kKitModel = "baked/townprops2/kit.glb";

// The most stuck arrows kept, and how long each stays, seconds.
inline constexpr std::size_t kMostStuckArrows = 80;
inline constexpr double kStuckArrowLife = 10.0;
// Projectiles nearer the viewer than this are not drawn, metres.
inline constexpr double kProjectileNear = 1.2;
// The arrow's tip (lowest z of its part 0) when the model gives no bounds.
inline constexpr float kDefaultArrowTip = -0.8f;
// The flag byte of both chest instances.
inline constexpr std::uint8_t kChestFlags = 15;

// An arrow left standing where it struck.
struct StuckArrow {
  std::array<double, 3> pos{};  // world metres
  std::array<double, 3> dir{};  // unit, or all zero
  double age = 0.0;             // seconds
};

// One prop model instance; the frame sync reads it field by field. The drawn transform is the translation to
// (position + column 3) times the 3 × 3 matrix of columns 0 to 2.
struct PropInstance {
  std::array<double, 3> pos{};  // world metres
  std::array<std::array<float, 4>, 3> columns{};  // rotation and scale in the first three lanes
  std::array<float, 4> offset{};                  // column 3: offset from the position, fourth lane 0
  float one = 1.0f;
  std::uint32_t reserved = 0;
  std::uint32_t slot = 0;  // the registry's model slot
  std::uint32_t id = 0;    // loot, chest or projectile id; 0 for stuck arrows
  std::array<float, 3> tint{1.0f, 1.0f, 1.0f};
  std::uint32_t reserved_tint = 0;
  std::uint16_t part = 0;
  std::uint8_t flags = 0;  // `kChestFlags` for chests, else 0
};

// A fade entry of the loot and chest maps: progress 0 to 1, the frame counter value it was last seen at, and
// the sine and cosine of the thing's fixed turn (a loot id's, a chest's heading), taken once when the entry is
// made rather than every frame.
struct Fade {
  double progress = 0.0;
  std::uint32_t seen = 0;
  double turn = 0.0;  // the angle `sin_turn` and `cos_turn` are of, radians
  double sin_turn = 0.0;
  double cos_turn = 1.0;
};

// Resource of the play world, made by the build when absent; taken out of the world for the update.
struct Presenters {
  // The frame sync keeps its renderer instances made from `props` beside these when it lands.
  std::vector<StuckArrow> stuck_arrows;          // oldest first
  std::vector<PropInstance> props;               // rebuilt every frame
  std::unordered_map<std::uint32_t, Fade> loot_fades;  // loot id → fade-in
  std::unordered_map<std::uint32_t, Fade> chest_lids;  // chest id → lid opening
  double clock = 0.0;               // seconds; drives swaying and blinking
  std::uint64_t uploaded = 0;       // written by the frame sync
  std::uint32_t frame = 0;          // raised (wrapping) every frame before the loot
  bool models_requested = false;
};

// The loot model's part for an item kind; none for kinds not drawn (the caps).
std::optional<std::uint64_t> loot_part(ov_rules::items::ItemKind kind);

// What one frame's props are built from.
struct PropInputs {
  std::span<const ov_sim::view::LootView> loot{};
  std::span<const ov_sim::view::ChestView> chests{};
  std::span<const ov_sim::events::Event> events{};  // the last step's
  std::span<const ov_sim::fighting::Projectile> projectiles{};
  double fraction = 0.0;  // the host's interpolation fraction of the current tick, 0 to 1
  ov_world::WorldPos focus{};  // the stream focus, zero without one
};

// Steps 3 to 11 of the update after the requests: the clock, stuck arrows, and the new prop list into `state`.
void build_props(Presenters& state, const models::ModelRegistry& registry, const PropInputs& inputs, double dt);

// The game step's update. No `Presenters` stops the program with "presenters::init first"; `SimHost`,
// `ModelRegistry` and `MenusOnly` must exist.
void update_presenters(ov_ecs::World& play_world, double dt);

// Makes the default `Presenters` when the world holds none.
void init_presenters(ov_ecs::World& play_world);

}  // namespace ov_app::presenters
