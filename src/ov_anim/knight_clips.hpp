// This file defines the knight clip set: a rig of twelve bones (`knight_clip_rig`) and the four climbing clips
// laid over a knight's own motion, "knightVault" and "knightMantle" (played once) and the climbing cycles
// "knightLadder" and "knightFace" (looping), each one second long. The set is built once, on first use, behind
// a one-time guard, and shared read-only by every knight (`knight_clips`); `knight_clip_defs` gives the
// definitions before baking, for the digests.
//
//   #  bone       parent      #  bone       parent      #  bone       parent
//   0  body       -           4  shoulderL  spine       8  thighL     hips
//   1  hips       body        5  elbowL     shoulderL   9  kneeL      thighL
//   2  spine      hips        6  shoulderR  spine       10 thighR     hips
//   3  head       spine       7  elbowR     shoulderR   11 kneeR      thighR
#pragma once

#include "ov_anim/clip.hpp"
#include "ov_anim/rig.hpp"

#include <array>
#include <cstddef>
#include <vector>

namespace ov_anim::player {

// The clips in set order; the climbing moves pick them by this index.
enum class KnightClip : std::size_t { Vault = 0, Mantle = 1, Ladder = 2, Face = 3 };

// The shared clip set.
struct KnightClips {
  Rig rig;                         // the twelve-bone knight clip rig
  std::array<clip::Clip, 4> clips;  // vault, mantle, ladder, face
};

// The twelve bone definitions of the knight clip rig (fixed lengths: hips 0.97 above the body, thighs 0.46).
std::vector<BoneDef> knight_clip_rig();

// The four clip definitions in set order.
std::vector<clip::ClipDef> knight_clip_defs();

// The set, built by the first caller from any thread; later callers (and callers waiting while it is built)
// get the same instance. Never destroyed.
const KnightClips& knight_clips();

}  // namespace ov_anim::player
