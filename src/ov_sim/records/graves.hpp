// This file defines the records of the graves of the dead and their funerals: `Graves`, the resource holding
// every grave dug, the funerals under way and the dead waiting for daylight, with the acts persons perform at
// a grave. The graves system (systems/graves.hpp) keeps them; the people and the views read them.
#pragma once

#include <cstdint>
#include <vector>

namespace ov_sim::systems::graves {

// The acts persons perform at a grave.
inline constexpr std::uint8_t kFamilyAct = 26;
inline constexpr std::uint8_t kNeighbourAct = 17;
inline constexpr std::uint8_t kPriestAct = 24;

// One buried person. Graves stay for the rest of the game.
struct Grave {
  double x = 0.0;        // world metres, the grave's centre
  double y = 0.0;        // ground height when dug
  double z = 0.0;
  double heading = 0.0;  // radians; the long axis runs along (sin heading, cos heading)
  std::uint32_t serial = 0;  // 1, 2, 3 ... in digging order
  std::uint32_t person = 0;  // realm person index
  std::uint32_t place = 0;   // the person's home place
  std::uint32_t household = 0;
  std::uint32_t seed = 0;  // the person's seed; the presenter picks model variants from it
  std::uint32_t day = 0;   // the people's day when dug
  std::uint8_t marker = 0;  // marker style 0, 1 or 2
};

// A person come to a funeral and the spot it stands at.
struct Attendee {
  double x = 0.0;
  double z = 0.0;
  std::uint32_t person = 0;  // realm person index
  std::uint8_t act = 0;      // 26 family, 17 neighbour, 24 priest
  std::uint8_t arrived = 0;  // 1 once at the spot and turned to the grave
};

// A funeral under way.
struct Funeral {
  std::vector<Attendee> attendees;
  std::int64_t since = 0;    // tick the funeral was made, then tick its ceremony began
  std::uint32_t serial = 0;  // its grave's serial
  std::uint8_t ceremony = 0;  // 0 while the attendees gather, 1 once the ceremony has begun
};

// The graves resource. Created empty with the simulation.
struct Graves {
  std::vector<Grave> graves;      // in digging order, never shortened
  std::vector<Funeral> funerals;  // in creation order
  std::vector<std::uint32_t> pending;  // realm indices of the dead not yet buried
  std::uint32_t next_serial = 0;       // 0 reads as 1
};

}  // namespace ov_sim::systems::graves
