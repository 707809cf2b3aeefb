// This file defines the game step's work on the interface pictures (`pictures_frame`): taking the file
// replies, having the PNG bytes decoded on the job threads, taking the decoded images back, and counting what
// is still on its way for the loading screen. A picture that cannot be read or decoded is logged once and
// given up for the run. The file bytes stay held after decoding, so that a renderer that lost the pictures
// (a lost device) has them decoded again without another read (`decode_again`).
#pragma once

#include "ov_app/ui/picture_state.hpp"

#include <cstdint>
#include <string_view>

namespace ov_app::ui::pictures {

inline constexpr std::string_view kLogTarget = "ov_app::ui::pictures";

// One frame: replies, then decodes. Gives the number of pictures still read or decoded.
std::uint32_t pictures_frame(UiPictures& pictures);

// Submits a new decode of a held picture's bytes (none while one is in flight).
void decode_again(UiPictures& pictures, PictureSlot& slot);

// The picture counts for the start: the renderer holds it, its image is decoded, or it was given up.
bool settled(const PictureSlot& slot);

}  // namespace ov_app::ui::pictures
