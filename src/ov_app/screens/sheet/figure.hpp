// This file defines the character sheet's turning knight: `figure` keeps the sheet's large portrait slot
// (ui/portrait.hpp) in step with the knight's looks, the look tiers of what he wears, what he holds, the turn
// the player gave him and the sheet's clock, asks the frame sync to paint it again when any of these changed,
// and says what the picture shows this frame (`FigureResult`). `figure_uv` is the part of the slot the sheet's
// picture shows.
//
//   const std::uint8_t shown = sheet::figure(portraits.large[sheet::kSheetSlot], look, yaw, clock);
//   if (shown != sheet::kFigureWaiting) uv = sheet::figure_uv(width, height);
#pragma once

#include "ov_app/ui/portrait.hpp"
#include "ov_rules/looks.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ov_app::ui::screens::sheet {

// The large portrait slot the sheet's knight is painted in.
inline constexpr std::size_t kSheetSlot = 0;

// What the sheet's picture shows this frame, the byte `figure` returns.
inline constexpr std::uint8_t kFigureShown = portrait::kLiveShown;      // the knight as asked
inline constexpr std::uint8_t kFigureBehind = portrait::kLiveBehind;    // an earlier painting, while this one is
inline constexpr std::uint8_t kFigureWaiting = portrait::kLiveWaiting;  // nothing yet: the place stays empty

// The animation is painted in steps of this many seconds: a clock that moved less keeps the last painting.
inline constexpr float kFigureStep = portrait::kLiveStep;

// What the knight looks like: his looks (the helmet byte as the sheet's switch has it), the look tiers of his
// worn gear and what he holds.
struct FigureLook {
  ov_rules::looks::Looks looks{};
  std::array<std::uint8_t, 5> worn{};  // armour, sword, shield, bow, staff
  std::vector<portrait::HeldItem> held;
};

// Keeps `slot` present with `look`, turned by `yaw` (radians) at `clock` (seconds the sheet has been open). The
// slot is set to be painted again when the look or the turn changed, when the clock moved a step or more past
// the painted one, or when it went back (a new opening). Returns what the picture shows this frame.
std::uint8_t figure(portrait::LargeSlot& slot, const FigureLook& look, float yaw, float clock);

// The texture rectangle of the sheet's slot that a picture `width` × `height` shows: the slot's full height and
// the middle strip as wide as the picture's shape asks, so that the knight is not stretched.
std::array<float, 4> figure_uv(float width, float height);

}  // namespace ov_app::ui::screens::sheet
