// This file defines the knight fixtures of ov_anim's tests, tools and fuzz target: the knight body, a figure
// built as the figures presenter builds one, and a scripted input sequence that passes through every act,
// swing style, weapon set, emote, climbing move, swimming, riding and rowing, with the per-frame pose digests
// it gives (`knight_digests`, the "[knight]" section of the pose digests).
#pragma once

#include "ov_anim/player.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace ov_anim::testing {

// The knights' reference body (the palettes' kind 3).
BodyProportions knight_body();

// The four gait measures the fixtures hand to the figure.
inline constexpr std::array<float, 4> kKnightGait = {1.0f, 1.0f, 1.0f, 1.0f};

// A knight at rest with the owners' settings; `phase_seed` starts its clock.
player::PlayerFigure make_knight(float phase_seed = 0.0f);

// One frame of a script.
struct KnightFrame {
  float dt = 1.0f / 30.0f;
  player::PlayerInput input;
};

// The scripted sequence (about 500 frames of 1/30 s).
std::vector<KnightFrame> knight_script();

// A digest of the figure's solved pose and outputs, as `knight_digests` writes it per frame.
std::uint64_t knight_digest(const player::PlayerFigure& figure);

// The script run on a fresh knight: "frame <n> <16 hex digits>" per frame.
std::string knight_digests();

// True when every value of the figure's solved pose and outputs is finite.
bool finite_knight(const player::PlayerFigure& figure);

}  // namespace ov_anim::testing
