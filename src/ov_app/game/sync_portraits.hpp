// This file defines the painting of the interface's portraits, the last part of "sync figures": each frame the
// portrait cache of the play world (`ui::portrait::PortraitState`, which the screens ask through
// `portrait_of`) is stepped, and each cell it hands out to paint gets a posed, dressed knight queued on the
// renderer's studio as a 128 × 128 picture in its cell of overlay layer 0 (picture texture 0's lower half), so
// that the cell shows from the next frame on.
//
// Posed figures are kept in a second small cache (`PosedFigures`, at most 8) keyed by the body's four looks
// bytes (kin, form, build, height step): a figure is stood up and settled once (30 animation steps of 1/30 s)
// and shared by every portrait of that body; each cell is still dressed in its own looks when painted.
//
// The world ships no body models yet, so portraits are drawn through the knight's stand-in figure, as knights
// in the world are, tinted by the portrayed looks (skin, tabard, hair).
//
// Main thread only, inside the frame sync.
#pragma once

#include "ov_app/figures_presenter.hpp"
#include "ov_app/ui/portrait.hpp"
#include "ov_ecs/world.hpp"
#include "ov_render/renderer.hpp"
#include "ov_render/studio_and_overlay.hpp"
#include "ov_rules/looks.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ov_app::game {

inline constexpr std::size_t kPosedFigures = 8;
inline constexpr std::uint32_t kPortraitSide = 128;
inline constexpr std::uint32_t kPortraitLayer = 0;

// The 18 looks bytes of a looks record: the helmet flag, then the fields.
std::array<std::uint8_t, 18> looks_bytes(const ov_rules::looks::Looks& looks);

// The body key of a looks record: byte 1 + 16 × byte 2 + 256 × byte 3 + 4096 × byte 4 (each a 4-bit choice).
std::uint16_t posed_key(const ov_rules::looks::Looks& looks);

// One posed figure: the knight stood up for its body and settled, its bone matrices and its head point (in
// the figure's own space, feet at the origin, facing −Z).
struct PosedFigure {
  std::uint16_t key = 0;
  std::unique_ptr<figures::KnightFigure> knight;
  std::vector<ov_render::figures::Matrix> palette;
  std::array<float, 3> head{};
  std::uint64_t last_used = 0;
};

struct PosedFigures {
  std::vector<PosedFigure> figures;  // at most `kPosedFigures`
  std::uint64_t built = 0;           // figures built since the start (a figure asked again is not rebuilt)
};

// The posed figure of `looks`' body: the cached one, or one built, settled and stored in place of the least
// recently used when the cache is full. `frame` marks it used.
PosedFigure& posed_figure(PosedFigures& cache, const ov_rules::looks::Looks& looks, std::uint64_t frame);

// The studio record that paints cell `slot` with `figure` dressed in `looks`: the cell's rectangle of layer 0,
// the figure turned to face the camera, the camera on its head a little from above.
ov_render::studio::StudioRecord portrait_record(PosedFigure& figure, const ov_rules::looks::Looks& looks,
                                                std::size_t slot);

// What the play world keeps for portraits beside the cache the screens read.
struct PortraitPainter {
  PosedFigures posed;
  std::uint64_t queued = 0;  // records queued since the start
};

// The play world's portrait cache, inserted on first use.
ui::portrait::PortraitState& portrait_state(ov_ecs::World& play_world);

// The portrait step: the cache's bookkeeping (`ui::portrait::sync_portraits`), then a studio record queued for
// each cell it gives to paint, uploading the knight's stand-in sheet first when the renderer lacks it.
// Returns how many cells were queued.
std::size_t paint_portraits(ov_ecs::World& play_world, ov_render::Renderer& renderer);

}  // namespace ov_app::game
