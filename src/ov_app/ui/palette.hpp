// This file defines the interface's named colours that several screens share, one name per distinct value,
// packed as the overlay takes them (0xAABBGGRR: red in the lowest byte, as `ui::draw::rgba` packs). A colour
// only one file draws stays in that file; one that a second file needs moves here, so that two screens that
// mean the same gold draw the same bytes.
#pragma once

#include <cstdint>

namespace ov_app::ui::palette {

// An opaque colour from 0xRRGGBB, packed.
constexpr std::uint32_t opaque(std::uint32_t rrggbb) {
  return 0xff000000u | ((rrggbb >> 16) & 0xffu) | (rrggbb & 0xff00u) | ((rrggbb & 0xffu) << 16);
}

// #F0C060, the interface's accent: headings, the focus ring, notes and titles of the panels, the pause
// panel's icons and vote, the law panel's progress bars and key names.
inline constexpr std::uint32_t kGold = opaque(0xF0C060);
// #FFE070, the map's marker discs.
inline constexpr std::uint32_t kBrightGold = opaque(0xFFE070);
// #F2C94C, the sum of a bounty in the law panel's wanted lines.
inline constexpr std::uint32_t kDeepGold = opaque(0xF2C94C);

static_assert(kGold == 0xff60c0f0u, "red in the lowest byte");

}  // namespace ov_app::ui::palette
