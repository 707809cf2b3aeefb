// This file defines the pose digests of the people's clip set: for each catalogue a section ("[humanoid]",
// "[work]", "[life]", "[trade]", "[people]", "[fight]", "[ground]") holding one line per clip in set order, the
// mirrored twins where they were made, "clip <name> <frames> <16 hex digits>",
// the 64-bit digest of the clip's local poses sampled at 0, at every key time and at each quarter of its
// length, and of those poses solved on the humanoid rig. It is the reference that figure rendering is checked
// against: the tool tools/pose_digest writes it, the golden copy pose_digests.txt beside this file holds it, and
// a test compares the two. Another build, machine or compiler that bakes, samples and solves alike writes the
// same lines. A line "[set] clips … activities … layers … names …" gives the set's counts and its layer
// names. Then "[knight]": the four knight clips on the knight clip rig, and "frame <n> <16 hex digits>" for
// each frame of the knight script (knight_script.hpp). Then "[rowing]": the stroke clip "row" for the
// people's body, and "oars <t> <sweep> <dip> <feather>" every 0.1 s of one stroke. Last the procedural
// animals: "[horse]" with a line per phase of a scripted ride ("horse <phase> <frames> <digest>", the model
// pose every frame), "[beasts]" with a line per beast kind (its rest pose, then every mode in turn) and
// "[deer]" with the deer's rest pose.
//
// The digest is FNV-1a over each value rounded to 1e-5 (half away from zero) as a little-endian i64, with
// every quaternion's sign chosen so that w ≥ 0; per sample the local rotations, offsets and scales bone by
// bone, then the model positions, rotations and scales.
#pragma once

#include <string>

namespace ov_anim::testing {

// The digest text of the set `build_people_clips` makes.
std::string pose_digests();

}  // namespace ov_anim::testing
