// This file defines the crowd's digests: a section "[crowd]", then one line per frame, "frame <n> <16 hex
// digits>", for 32 scripted figures (walkers, runners, standers, a ladder climber, floors, looks, snaps,
// activities, layers and one origin shift) stepped over 200 frames on the caller's thread. Each digest is
// FNV-1a over every figure's palette, clip-on palette and drawn position, each value rounded to 1e-5 (half away
// from zero) as a little-endian i64, in handle order. tools/pose_digest --crowd writes it; the golden copy
// crowd_digests.txt beside this file holds it, and a test compares the two in every build.
#pragma once

#include <string>

namespace ov_anim::testing {

std::string crowd_digests();

}  // namespace ov_anim::testing
