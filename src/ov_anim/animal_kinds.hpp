// This file defines the animals' kinds as the presenters and the sample world's models both read them: the farm
// kinds (`farm_kind`: the model, the gait speeds handed to the beast solver and the height the calls come from),
// the wild species (`wild_species`: the model, the stride, the size and how deep it sinks when dead) and the
// part slots each wild species is laid out in (`wild_layout`, with the deer's joints by name, `deer_part`), and
// the models the animals presenter asks for (`kAnimalModels`). Pure tables, the same on every thread.
#pragma once

#include "ov_anim/math.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace ov_anim::animal_kinds {

inline constexpr std::uint8_t kFarmKinds = 15;
inline constexpr std::uint8_t kCartOx = 5;  // the carts' draught ox, which the carts draw themselves

// One farm kind: its model and the gait speeds handed to the solver, and the height its calls come from.
struct FarmKind {
  std::string_view model;
  float walk = 0.0f, trot = 0.0f, run = 0.0f;  // m/s
  float head = 0.0f;                           // m, times the animal's size and 0.85
};
// By kind; a kind of 15 or more reads as the sheep.
const FarmKind& farm_kind(std::uint8_t kind);

// The models the animals presenter asks for, farm kinds first (one "farm/ox" for kinds 4 and 5), then the wild
// ones.
extern const std::array<std::string_view, 22> kAnimalModels;

inline constexpr std::uint8_t kWildKinds = 8;
// The most part slots of a species.
inline constexpr std::size_t kWildParts = 9;

// One species: its model, the metres one gait cycle covers, its size factor and how deep it sinks when dead.
struct WildSpecies {
  std::string_view model;
  float stride = 1.0f;
  float size = 1.0f;
  float sink = 0.25f;
};
// By kind; a kind of 8 or more reads as the rabbit.
const WildSpecies& wild_species(std::uint8_t kind);

// One part slot of a species: its name, its pivot from its parent's, its parent slot (none: the root).
struct PartSlot {
  std::string_view name;
  Vec3 pivot{};
  std::optional<std::uint8_t> parent;
};
// The species' slots in order (between 2 and 9).
std::span<const PartSlot> wild_layout(std::uint8_t kind);

// The deer's skin joints are its part names: "body" … "tail" give 0 … 8.
std::optional<std::uint8_t> deer_part(std::string_view joint);

}  // namespace ov_anim::animal_kinds
