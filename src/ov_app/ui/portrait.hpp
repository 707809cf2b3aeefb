// This file defines the interface's portrait cache: `PortraitDesc` (a knight's looks and gear, what a screen
// asks a picture of), `PortraitState` with its 32 `PortraitSlot`s (the cells of the lower half of picture
// texture 0), `portrait_of`, which a screen calls every frame for each portrait it shows, and
// `sync_portraits`, the frame sync's bookkeeping that marks cells painted and picks the next two to paint.
//
// A screen gets nothing until its cell has been painted and passes that on to `Builder::image`, so a portrait
// not ready yet keeps its place as empty space. Painting the cells (posing the figure, the studio pass) is the
// frame sync's; this file only says which cells wait.
#pragma once

#include "ov_rules/looks.hpp"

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

// The portrait cache, kept in the play world for the whole game.
struct PortraitState {
  std::vector<PortraitSlot> slots;  // at most `kPortraitSlots`
  std::uint64_t frame = 0;          // advanced once per frame by `sync_portraits`
};

// The identity of a description: FNV-1a over the looks bytes 1 to 17 then byte 0 (the helmet flag), the five
// extra bytes, and per gear entry the item + 1 and the variant (0x100000000 when absent) as whole 64-bit steps.
std::uint64_t portrait_hash(const PortraitDesc& desc);

// The texture rectangle (left, top, right, bottom) of slot `index`'s cell.
std::array<float, 4> cell_uv(std::size_t index);

// The portrait of `desc`: the cell's rectangle once painted, else nothing (a cell is taken and waits for the
// frame sync). With all 32 cells asked for this frame, nothing and no cell is given up.
std::optional<std::array<float, 4>> portrait_of(PortraitState& state, const PortraitDesc& desc);

// The cells the frame sync paints this frame, in slot order.
struct PaintList {
  std::array<std::size_t, kPaintsPerFrame> slots{};
  std::size_t count = 0;
};

// The frame sync's step: cells painted last frame become ready; then, in slot order, up to two waiting cells
// are marked painting and returned for the studio to paint; then the frame number advances.
PaintList sync_portraits(PortraitState& state);

}  // namespace ov_app::ui::portrait
