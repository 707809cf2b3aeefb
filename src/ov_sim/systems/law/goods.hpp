// This file defines the households' goods: `open_container`, the law's handling of a container a player
// opened (step 6 of the events step): the watch's chest, contents made on first opening from a stream seeded
// by the realm, the building, the spot and the refills, looking and taking (theft in a place with
// residents), the household's key; and `make_contents`, the contents themselves.
#pragma once

#include "ov_sim/systems/law/law.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace ov_sim::systems::law {

// The contents of the container at spot `spot` of building `code` (place × 2048 + building) of class
// `kind` ("chest", "barrel", ...), for a household of wealth 0..2 and its number when the event names one.
ContainerRecord make_contents(std::uint32_t realm_seed, std::uint32_t code, std::uint32_t spot, std::uint32_t refills,
                              std::string_view kind, std::uint32_t wealth, std::optional<std::uint32_t> household);

// Handles one opened container.
void open_container(LawStep& step, const events::ContainerSearched& opened);

}  // namespace ov_sim::systems::law
