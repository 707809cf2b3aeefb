// This file maps a `CoverPlant` onto the "cover-grow" lane's fixed-width `CoverRecord` and back, so that
// grown cover travels between the job and the presenter in the lane's wire form. The mapping: kind = draw
// kind, variant = variant, triple = x, y, z, word = yaw, a to d = width, height, shade, tilt, pair = lean,
// e = wood shade; every float travels as its 32 bits, so the round trip is exact, NaN payloads included.
#pragma once

#include "ov_world/cover/scatter.hpp"
#include "ov_world/record_codecs.hpp"

namespace ov_world::cover {

record_codecs::CoverRecord to_cover_record(const CoverPlant& plant);
CoverPlant from_cover_record(const record_codecs::CoverRecord& record);

}  // namespace ov_world::cover
