// This file defines what the HUD's pieces over the world share: `ViewFrame`, the frame's view-projection, render
// origin, camera and surface, with `project_anchor`, which places a world point on the screen or says it is
// off it; and the sight line of the speech bubbles: `segment_cylinder_entry`, where a segment enters a
// vertical cylinder (a solid of the world), and `sight_fraction`, how far the line from the camera to a head
// runs before a solid or the ground stops it. The play flow asks `segment_cylinder_entry` too.
//
// Main thread; nothing here keeps state.
#pragma once

#include "ov_sim/ground.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace ov_app::bubbles {

// The frame inputs of the bubbles, the name tags and the foe plates.
struct ViewFrame {
  std::array<float, 16> view_proj{};  // column-major, render space (world less `origin`)
  std::array<double, 3> origin{};     // the render origin, world metres
  std::array<double, 3> camera{};     // the camera's position, world metres
  std::array<float, 2> surface{};     // pixels
};

// The straight distance between two world points, metres.
double distance_between(const std::array<double, 3>& a, const std::array<double, 3>& b);

// A projected point: normalised device x and y (y up).
struct Projected {
  float x = 0.0f;
  float y = 0.0f;
};

// `world` projected by the frame: none when clip w is at most 0.01 (behind or at the camera), when |x/w| or
// |y/w| exceeds 1.1 (off the screen), or when the point or the result is not finite.
std::optional<Projected> project_anchor(const ViewFrame& frame, const std::array<double, 3>& world);

// The projected point in pixels, origin at the top left.
std::array<float, 2> to_screen(const ViewFrame& frame, Projected p);

// The parameter (0 to 1 along `d` from `o`) at which the segment enters the vertical cylinder of centre
// (`cx`, `cz`), radius `r`, from `bottom` to `top`; 1 when it does not enter it. A segment that starts inside
// the cylinder is tested against a cylinder shrunk to pass just inside the start (radius² 0.98 × its distance²),
// so that a camera inside a solid is not blinded by it. A cylinder whose top is below its bottom is never
// entered, whatever the segment's slope.
double segment_cylinder_entry(const std::array<double, 3>& o, const std::array<double, 3>& d, double cx, double cz,
                              double r, double bottom, double top);

// The scratch list of the solids around one sight line, kept from frame to frame.
struct SightScratch {
  std::vector<ov_sim::ground::Solid> solids;
};

// The fraction (0 to 1) of the line from `camera` to `head` that is clear: the first solid entered (open doors
// and solids without a finite top left out) or the first ground crossed. 1 for a line shorter than 1e-6 m, and
// no ground test when the camera itself lies in the ground.
double sight_fraction(const ov_sim::ground::WorldAccess& world, const ov_sim::ground::OpenDoors& open_doors,
                      const std::array<double, 3>& camera, const std::array<double, 3>& head,
                      SightScratch& scratch);

}  // namespace ov_app::bubbles
