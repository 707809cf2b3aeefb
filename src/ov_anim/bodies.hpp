// This file defines the bodies the figures' models are made on and fitted to: the two reference bodies
// (`broader_reference_body`, 1.72 m, and `slighter_reference_body`, 1.64 m), and the body measures of a person of
// any height and build (`body_measures`), by the kind of body model they are for. The figures presenter and the
// townspeople fit their models against them, and the sample world's figure models are laid out on them. Pure.
#pragma once

#include "ov_anim/humanoid.hpp"

#include <cstdint>

namespace ov_anim::bodies {

// The two reference bodies the figure models are made on.
const BodyProportions& broader_reference_body();
const BodyProportions& slighter_reference_body();

// The kind of body model the measures are for: the man's and the folk bodies share the reference man's
// proportions; the dressed woman and child have their own.
enum class BodyKind : std::uint8_t { ManOrFolk, DressedWoman, DressedChild };

// The body measures of a person `h` metres tall with build values b1 (legs), b2 (shoulders), b3 (hips).
BodyProportions body_measures(float h, float b1, float b2, float b3, BodyKind kind);

}  // namespace ov_anim::bodies
