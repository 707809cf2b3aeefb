// This file defines pose generations: the numbers a poser gives a figure's bones each time it writes them, so
// that whoever copies the bones on (the renderer's figure lists) can tell bones it copied last frame and that
// have not changed since from bones posed anew. A generation is never handed out twice in a program, so bones
// of another figure, or bones made anew where freed ones lay, never carry a generation seen before. 0 is never
// handed out: it stands for "no generation, always changed".
#pragma once

#include <cstdint>

namespace ov_anim {

// A new pose generation, never 0 and never given before; safe to call from several threads at once.
std::uint64_t next_pose();

}  // namespace ov_anim
