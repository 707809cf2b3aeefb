// This file defines `FigureLook`, what the renderer needs to draw a person (the parts of the body model to
// show, props beside it, and the paint), and the looks of folk bodies: `choose_looks` picks the folk man,
// woman or child model for a figure and paints it; `tone_palette` paints the 16 tone slots of a figure.
#pragma once

#include "ov_assets/figures/appearance.hpp"
#include "ov_assets/figures/folk_parts.hpp"
#include "ov_assets/figures/paint.hpp"

#include <cstdint>
#include <optional>

namespace ov_assets::figures::looks {

using appearance::Body;

// The number of folk colour slots of the woman and child models.
inline constexpr std::size_t kFolkSlots = 30;

struct FigureLook {
  FigurePaint paint;
  std::uint64_t part_mask = 0;  // over the model's part table
  std::uint64_t prop_mask = 0;  // over the folk parts: props drawn from the folk man beside a body without them
  Body body = Body::Man;
};

// The 16 tone-slot tints of a figure's colours, worn by its seed.
FigurePaint tone_palette(const appearance::Appearance& figure);

// The sixteen look bytes of a figure.
FolkLook folk_look_of(const appearance::Appearance& figure);

// Whether a figure carries what only the folk man model has: a pack, shield, scabbard, mail, the caller's extra
// prop or a fiddle (its six covering flags). A sack is not one: the woman and child models draw it beside them.
bool covered(const appearance::Appearance& figure);

// Whether a figure needs the folk man model: it is covered or wears the kettle hat (outfit 6). Callers that choose
// a body for a figure use this same test, so that a folk woman or child is always given a look.
bool needs_man_body(const appearance::Appearance& figure);

// The folk look of a figure: the man model with its parts mask and tone slots, or the woman or child model
// with all of their `part_count` parts, the 30 folk slots and zone flags. None for a figure that needs the man
// model (props, mail, a kettle hat) but is female or shorter than 1.5 m.
std::optional<FigureLook> choose_looks(const appearance::Appearance& figure, std::uint32_t part_count);

// The look of a figure on a dressed body: a garment and a face drawn from the seed, the dressed parts, the
// folk props beside the body and the tone slots. `part_count` is the dressed model's part count.
FigureLook pick_variant(const appearance::Appearance& figure, Body body, std::uint32_t part_count);

}  // namespace ov_assets::figures::looks
