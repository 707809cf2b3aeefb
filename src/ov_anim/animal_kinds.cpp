/*
 * Serves fixed, read-only tables through small lookups that take a kind number and hand back a
 * reference or span into static storage, so results stay valid for the whole run and nobody frees
 * them. The kind is simply the row position. For wild animals the species table and the layout
 * switch must agree on that numbering, while the list of model names is kept by hand beside them.
 * Kind numbers past the end fall back to entry 0.
 */
#include "ov_anim/animal_kinds.hpp"

namespace ov_anim::animal_kinds {
namespace {

// Row order is the kind number, so inserting or moving a row renumbers those after it. "farm/ox"
// appears twice on purpose: kind 4 walks at 0.9 m/s, and kind 5, `kCartOx`, has the same model
// with faster gaits and a higher head. Too few rows would still compile, leaving empty models at
// the end.
constexpr std::array<FarmKind, kFarmKinds> kKinds{{
    {"farm/sheep", 0.75f, 1.9f, 4.6f, 0.72f},
    {"farm/cattle", 0.85f, 2.0f, 4.4f, 1.28f},
    {"farm/goat", 0.8f, 2.1f, 4.8f, 0.70f},
    {"farm/pig", 0.6f, 1.6f, 3.6f, 0.66f},
    {"farm/ox", 0.9f, 1.8f, 3.6f, 1.50f},
    {"farm/ox", 1.0f, 2.6f, 6.0f, 1.62f},
    {"farm/dog", 1.2f, 3.0f, 6.5f, 0.55f},
    {"horse/farmhorse", 1.0f, 2.6f, 6.0f, 1.48f},
    {"farm/hen", 0.55f, 1.4f, 3.2f, 0.38f},
    {"farm/lamb", 0.75f, 1.9f, 4.4f, 0.54f},
    {"farm/calf", 0.85f, 2.1f, 4.6f, 0.95f},
    {"farm/kid", 0.8f, 2.1f, 4.8f, 0.50f},
    {"farm/piglet", 0.6f, 1.7f, 3.4f, 0.30f},
    {"horse/foal", 1.0f, 2.6f, 5.5f, 1.12f},
    {"farm/chick", 0.45f, 1.2f, 2.4f, 0.11f},
}};

// Columns after the model are stride, size and sink. Rows must keep the order of the cases in
// `wild_layout`: row 1 is the deer, as case 1 is.
constexpr std::array<WildSpecies, kWildKinds> kSpecies{{
    {"wild/rabbit", 0.8f, 1.0f, 0.35f},
    {"wild/deer", 1.9f, 1.0f, 1.5f},
    {"wild/songbird", 0.25f, 1.0f, 0.12f},
    {"wild/crow", 0.5f, 1.0f, 0.25f},
    {"wild/owl", 1.0f, 1.0f, 0.4f},
    {"wild/fish", 0.5f, 1.25f, 0.15f},
    {"wild/frog", 0.6f, 1.3f, 0.1f},
    {"wild/squirrel", 0.5f, 1.4f, 0.25f},
}};

// The root needs an empty optional, because 0 is itself a real parent slot: `on(0)` hangs a part
// from the body.
constexpr std::optional<std::uint8_t> kRoot = std::nullopt;
constexpr std::optional<std::uint8_t> on(std::uint8_t slot) { return slot; }

// Pivots add up along the parent chain. The left ear rests at y 0.13 + 0.06 + 0.06 = 0.25 and z
// -0.11 - 0.02 = -0.13. Heads lie towards negative z, tails towards positive z, and left parts
// have negative x.
constexpr std::array<PartSlot, 7> kRabbit{{{"body", {0.0f, 0.13f, 0.0f}, kRoot},
                                           {"head", {0.0f, 0.06f, -0.11f}, on(0)},
                                           {"earL", {-0.028f, 0.06f, -0.02f}, on(1)},
                                           {"earR", {0.028f, 0.06f, -0.02f}, on(1)},
                                           {"tail", {0.0f, 0.03f, 0.14f}, on(0)},
                                           {"hind", {0.0f, -0.05f, 0.08f}, on(0)},
                                           {"fore", {0.0f, -0.04f, -0.08f}, on(0)}}};
// Slot order here is the numbering `deer_part` returns, so it can't be rearranged freely. This is
// the longest layout and fills all `kWildParts` slots.
constexpr std::array<PartSlot, 9> kDeer{{{"body", {0.0f, 0.86f, 0.0f}, kRoot},
                                         {"neck", {0.0f, 0.12f, -0.42f}, on(0)},
                                         {"head", {0.0f, 0.63f, 0.0f}, on(1)},
                                         {"antlers", {0.0f, 0.09f, 0.0f}, on(2)},
                                         {"legFL", {-0.11f, -0.12f, -0.36f}, on(0)},
                                         {"legFR", {0.11f, -0.12f, -0.36f}, on(0)},
                                         {"legHL", {-0.11f, -0.1f, 0.36f}, on(0)},
                                         {"legHR", {0.11f, -0.1f, 0.36f}, on(0)},
                                         {"tail", {0.0f, 0.12f, 0.52f}, on(0)}}};
constexpr std::array<PartSlot, 5> kSongbird{{{"body", {0.0f, 0.0608f, 0.0f}, kRoot},
                                             {"head", {0.0f, 0.027f, -0.054f}, on(0)},
                                             {"wingL", {-0.0297f, 0.0243f, -0.0135f}, on(0)},
                                             {"wingR", {0.0297f, 0.0243f, -0.0135f}, on(0)},
                                             {"tail", {0.0f, 0.0108f, 0.054f}, on(0)}}};
constexpr std::array<PartSlot, 5> kCrow{{{"body", {0.0f, 0.1125f, 0.0f}, kRoot},
                                         {"head", {0.0f, 0.05f, -0.1f}, on(0)},
                                         {"wingL", {-0.055f, 0.045f, -0.025f}, on(0)},
                                         {"wingR", {0.055f, 0.045f, -0.025f}, on(0)},
                                         {"tail", {0.0f, 0.02f, 0.1f}, on(0)}}};
// The body pivot is zero, as for the fish, so these two add no height of their own, unlike the
// other layouts.
constexpr std::array<PartSlot, 4> kOwl{{{"body", {0.0f, 0.0f, 0.0f}, kRoot},
                                        {"head", {0.0f, 0.26f, 0.0f}, on(0)},
                                        {"wingL", {-0.08f, 0.2f, 0.0f}, on(0)},
                                        {"wingR", {0.08f, 0.2f, 0.0f}, on(0)}}};
constexpr std::array<PartSlot, 2> kFish{{{"body", {0.0f, 0.0f, 0.0f}, kRoot}, {"tail", {0.0f, 0.0f, 0.07f}, on(0)}}};
constexpr std::array<PartSlot, 3> kFrog{{{"body", {0.0f, 0.05f, 0.0f}, kRoot},
                                         {"hind", {0.0f, -0.01f, 0.05f}, on(0)},
                                         {"fore", {0.0f, -0.01f, -0.04f}, on(0)}}};
constexpr std::array<PartSlot, 3> kSquirrel{{{"body", {0.0f, 0.07f, 0.0f}, kRoot},
                                             {"head", {0.0f, 0.03f, -0.08f}, on(0)},
                                             {"tail", {0.0f, 0.01f, 0.08f}, on(0)}}};

}  // namespace

// Positions aren't kind numbers: with the ox listed once, index 5 is "farm/dog", which is kind 6.
const std::array<std::string_view, 22> kAnimalModels{
    "farm/sheep", "farm/cattle", "farm/goat", "farm/pig", "farm/ox", "farm/dog", "horse/farmhorse", "farm/hen",
    "farm/lamb", "farm/calf", "farm/kid", "farm/piglet", "horse/foal", "farm/chick", "wild/rabbit", "wild/deer",
    "wild/songbird", "wild/crow", "wild/owl", "wild/fish", "wild/frog", "wild/squirrel"};

const FarmKind& farm_kind(std::uint8_t kind) { return kKinds[kind < kFarmKinds ? kind : 0]; }

const WildSpecies& wild_species(std::uint8_t kind) { return kSpecies[kind < kWildKinds ? kind : 0]; }

// The default case serves both kind 0 and numbers past the last species, so a new species without
// its own case would silently get the rabbit's slots.
std::span<const PartSlot> wild_layout(std::uint8_t kind) {
  switch (kind) {
    case 1: return kDeer;
    case 2: return kSongbird;
    case 3: return kCrow;
    case 4: return kOwl;
    case 5: return kFish;
    case 6: return kFrog;
    case 7: return kSquirrel;
    default: return kRabbit;
  }
}

// Names must match exactly. "body" gives 0, a valid slot, so callers have to test whether a value
// is present, not whether it is nonzero.
std::optional<std::uint8_t> deer_part(std::string_view joint) {
  for (std::size_t k = 0; k < kDeer.size(); ++k) {
    if (kDeer[k].name == joint) return static_cast<std::uint8_t>(k);
  }
  return std::nullopt;
}

}  // namespace ov_anim::animal_kinds
