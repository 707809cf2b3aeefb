// This file defines the views of the beings the client view lists apart from its entities, because they are
// records of their own tables rather than entities: `WildView` (the wild animals of `Wildlife`), `BeastView`
// (the beasts of `Beasts`) and `PersonView` (the persons of the towns), with `fill_beings_lists`, which
// refills the three lists of a snapshot. The lists are left empty for now: nothing fills them yet.
#pragma once

#include "ov_ecs/ecs.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace ov_sim::view {

// One wild animal.
struct WildView {
  std::array<double, 3> pos{};
  double heading = 0.0;
  double phase = 0.0;
  double speed = 0.0;  // ground speed
  std::uint32_t id = 0;
  std::uint8_t species = 0;
  std::uint8_t state = 0;
  std::uint8_t flag_a = 0;
  std::uint8_t flag_b = 0;
  friend bool operator==(const WildView&, const WildView&) = default;
};

// One beast.
struct BeastView {
  std::array<double, 2> pos_a{};
  std::array<double, 2> pos_b{};
  std::uint64_t value = 0;
  double reach = 0.0;
  double heading = 0.0;
  std::int32_t count = 0;
  std::uint32_t id = 0;
  std::uint8_t byte = 0;
  std::uint8_t species = 0;
  std::uint8_t state = 0;
  friend bool operator==(const BeastView&, const BeastView&) = default;
};

// The steep step under a walking person.
struct StepRise {
  double low = 0.0;
  double rise = 0.0;
  double steepness = 0.0;
  std::uint8_t down = 0;
  friend bool operator==(const StepRise&, const StepRise&) = default;
};

// One person of the towns.
struct PersonView {
  std::optional<std::uint32_t> busy_with{};
  std::optional<StepRise> step{};
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double heading = 0.0;
  double walk = 0.0;
  std::uint32_t realm_index = 0;
  std::uint32_t look_at = 0;
  std::uint32_t talk_with = 0;
  std::uint32_t revision = 0;
  std::uint8_t alt_act = 0;
  std::uint8_t has_height = 0;
  std::uint8_t act = 0;
  friend bool operator==(const PersonView&, const PersonView&) = default;
};

// Empties the three lists, keeping their storage.
void fill_beings_lists(const ov_ecs::World& world, std::int64_t tick, std::vector<WildView>& wildlife,
                       std::vector<BeastView>& beasts, std::vector<PersonView>& people);

}  // namespace ov_sim::view
