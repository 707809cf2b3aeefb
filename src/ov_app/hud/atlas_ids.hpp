// This file defines the atlas's panel and sprite ids the HUD draws with (`draw_hud` and its pieces), which
// its tests look the drawn quads up by.
#pragma once

#include <cstddef>

namespace ov_app::play::hud::atlas_ids {

inline constexpr std::size_t kBar = 0, kBarShort = 1, kSlotQuick = 2, kSlot = 3, kSlotOn = 4, kSlotSheathed = 5,
                             kBarHealed = 6, kButton = 7;
inline constexpr std::size_t kSword = 0, kBow = 1, kFire = 2, kMic = 38;

}  // namespace ov_app::play::hud::atlas_ids
