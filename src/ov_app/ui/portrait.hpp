// This file defines the interface's portrait cache: `PortraitDesc` (a knight's looks and gear, what a screen
// asks a picture of), `PortraitState` with its 32 `PortraitSlot`s (the cells of the lower half of picture
// texture 0), `portrait_of`, which a screen calls every frame for each portrait it shows, and
// `sync_portraits`, the frame sync's bookkeeping that marks cells painted and picks the next two to paint.
//
// Beside the cells, two large slots (`LargeSlot`, 512 × 512 each in the upper half of picture texture 0) hold
// live figures: a screen that shows a knight turning (the character sheet) keeps one present with its looks,
// its turn, its animation clock and what it holds in its hands, and sets it to be painted again whenever any
// of those changes; the frame sync paints it in the same frame, and the studio draws it ahead of the interface
// that shows it, so a screen that asks before it builds its tree may show it from that frame on
// (`shown_this_frame`, as the creator does).
//
// A screen gets nothing until its cell has been painted and passes that on to `Builder::image`, so a portrait
// not ready yet keeps its place as empty space. Painting the cells (posing the figure, the studio pass) is the
// frame sync's; this file only says which cells wait.
#pragma once

#include "ov_rules/looks.hpp"
#include "ov_sim/tick.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace ov_app::ui::portrait {

// One item a portrayed knight wears.
struct PortraitGear {
  std::uint32_t item = 0;
  std::optional<std::uint32_t> variant{};
  friend bool operator==(const PortraitGear&, const PortraitGear&) = default;
};

// What a screen asks a portrait of. Every field is part of the portrait's identity.
struct PortraitDesc {
  std::vector<PortraitGear> gear;
  std::array<std::uint8_t, 5> extra{};  // further identity bytes; every caller passes zeros
  ov_rules::looks::Looks appearance;
  friend bool operator==(const PortraitDesc&, const PortraitDesc&) = default;
};

// One cell of the cache.
struct PortraitSlot {
  PortraitDesc desc;
  std::uint64_t hash = 0;
  std::uint64_t last_used = 0;  // the frame a screen last asked for it
  bool ready = false;           // painted
  bool painting = false;        // being painted this frame
};

// The cache holds this many cells, 8 × 4 cells of 128 px in the lower half of a 1024 px picture texture.
inline constexpr std::size_t kPortraitSlots = 32;
// The frame sync paints at most this many cells per frame.
inline constexpr std::size_t kPaintsPerFrame = 2;

// How a live figure holds an item: a blade in the right hand, a shield on the left arm, or a long piece (a bow,
// a staff) upright in the left hand.
inline constexpr std::uint32_t kGripBlade = 0;
inline constexpr std::uint32_t kGripShield = 1;
inline constexpr std::uint32_t kGripUpright = 2;
inline constexpr std::uint32_t kGrips = 3;

// One item a live figure holds.
struct HeldItem {
  std::uint32_t grip = kGripBlade;        // below kGrips
  std::optional<std::uint32_t> colour{};  // 0xRRGGBB of a glowing staff; none: the grip's plain wood or steel
  friend bool operator==(const HeldItem&, const HeldItem&) = default;
};

// One large slot: a live figure a screen shows, painted whole each time it changes.
struct LargeSlot {
  bool present = false;  // a screen shows it this frame
  bool redraw = false;   // to be painted in this frame's sync
  ov_rules::looks::Looks looks{};
  std::array<std::uint8_t, 5> worn{};  // the worn gear's look tiers: armour, sword, shield, bow, staff
  std::vector<HeldItem> held;          // at most two, one a hand
  float yaw = 0.0f;                    // radians, the turn from facing the camera; positive turns it to its left
  float time = 0.0f;                   // seconds of its standing animation
  bool painting = false;               // queued for the studio in this frame's sync
  bool ready = false;                  // a painting has landed: the picture shows the figure
};

inline constexpr std::size_t kLargeSlots = 2;
inline constexpr std::uint32_t kLargeSide = 512;

// What a live figure's picture shows this frame, the byte `show_live` returns.
inline constexpr std::uint8_t kLiveShown = 0;    // the figure as asked: nothing changed since its painting
inline constexpr std::uint8_t kLiveBehind = 1;   // an earlier painting, while this frame's is painted
inline constexpr std::uint8_t kLiveWaiting = 2;  // nothing yet: the picture keeps its place empty

// A live figure's animation is painted in steps of this many seconds: a clock that moved less keeps the last
// painting, so an idle figure is painted 30 times a second and not every frame.
inline constexpr float kLiveStep = 1.0f / static_cast<float>(ov_sim::kTicksPerSecond);

// The portrait cache, kept in the play world for the whole game.
struct PortraitState {
  std::vector<PortraitSlot> slots;  // at most `kPortraitSlots`
  std::array<LargeSlot, kLargeSlots> large{};
  std::uint64_t frame = 0;          // advanced once per frame by `sync_portraits`
};

// The identity of a description: FNV-1a over the looks bytes 1 to 17 then byte 0 (the helmet flag), the five
// extra bytes, and per gear entry the item + 1 and the variant (0x100000000 when absent) as whole 64-bit steps.
std::uint64_t portrait_hash(const PortraitDesc& desc);

// The texture rectangle (left, top, right, bottom) of slot `index`'s cell.
std::array<float, 4> cell_uv(std::size_t index);

// The texture rectangle of large slot `index` (0 or 1): x = index × 512, y = 0, 512 × 512.
std::array<float, 4> large_uv(std::size_t index);

// Lets large slot `index` go: nothing paints it, and a screen showing it again waits for a new painting.
void release_large(PortraitState& state, std::size_t index);

// Keeps `slot` present with `looks`, the look tiers of the worn gear and the held items, turned by `yaw`
// (radians) at `clock` (seconds the screen has been shown). The slot is set to be painted again when any of
// these changed, when the clock moved a step or more past the painted one, or when it went back (a new
// opening). Returns what the picture shows this frame.
std::uint8_t show_live(LargeSlot& slot, const ov_rules::looks::Looks& looks, const std::array<std::uint8_t, 5>& worn,
                       const std::vector<HeldItem>& held, float yaw, float clock);

// Whether the picture of `slot` holds its figure by the time this frame is drawn: painted in an earlier frame,
// or asked this frame (`show_live` before the screen builds its tree) and so painted in this frame's sync, whose
// studio draws ahead of the interface.
bool shown_this_frame(const LargeSlot& slot);

// The portrait of `desc`: the cell's rectangle once painted, else nothing (a cell is taken and waits for the
// frame sync). With all 32 cells asked for this frame, nothing and no cell is given up.
std::optional<std::array<float, 4>> portrait_of(PortraitState& state, const PortraitDesc& desc);

// The cells the frame sync paints this frame, in slot order, and the large slots it paints.
struct PaintList {
  std::array<std::size_t, kPaintsPerFrame> slots{};
  std::size_t count = 0;
  std::array<bool, kLargeSlots> large{};
};

// The frame sync's step: cells and large slots painted last frame become ready; then, in slot order, up to
// two waiting cells are marked painting and returned for the studio to paint, and so is each large slot that
// is present and set to redraw (its redraw flag cleared); then the frame number advances.
PaintList sync_portraits(PortraitState& state);

}  // namespace ov_app::ui::portrait
