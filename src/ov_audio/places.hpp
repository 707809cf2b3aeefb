// This file defines the place kinds of the ambience: `place_kind`, which turns a region's place-kind name
// ("meadow", "fen", ...) into the settings it lays over the default ambience mix, and `default_mix`. The
// sound presenter blends the kinds of the regions around the listener and hands the result to the
// soundscape in its scene record.
//
//   distance::MixParams mix = default_mix();
//   distance::blend_mix(place_kind("forest"), mix, 1.0f);  // the forest's full mix
#pragma once

#include "ov_audio/distance.hpp"

#include <string_view>

namespace ov_audio::places {

// The mix with no place kind laid over it: 1 on channels 12 to 15 (the day, night, wind and weather scales),
// 0 elsewhere.
distance::MixParams default_mix();

// The record of the place kind named exactly `name` (bytes, case-sensitive, untrimmed); any other name gives
// a record with every entry absent. Entry k sets mix channel (k + 12) mod 26.
distance::MixOverrides place_kind(std::string_view name);

}  // namespace ov_audio::places
