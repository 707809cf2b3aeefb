// This file defines `Party`, the play world's record of the online party that the HUD and the game step read.
// The online session fills it; until a party exists it holds no members and the normal state.
#pragma once

#include <cstdint>
#include <vector>

namespace ov_app::party {

// One member of the party.
struct PartyMember {
  std::uint32_t sim_id = 0;  // the member's simulation id
  bool speaking = false;
};

// The party's state byte.
enum class PartyState : std::uint8_t { Fallen = 1, Normal = 2 };  // Fallen: everyone of the party is down

// Resource of the play world: the party's members and state.
struct Party {
  std::vector<PartyMember> members;
  PartyState state = PartyState::Normal;
};

}  // namespace ov_app::party
