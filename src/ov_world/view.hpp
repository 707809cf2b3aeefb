// This file defines `view::ViewPose`, the camera's pose on the focus entity beside its `WorldPos` and
// `Heading`: where the camera looks and how wide.
#pragma once

namespace ov_world::view {

// Component of the camera focus: its angles and field of view, radians.
struct ViewPose {
  float yaw = 0.0f;
  float pitch = 0.0f;
  float fov = 1.0471976f;  // vertical field of view: π/3, 60°
  float roll = 0.0f;
  friend bool operator==(const ViewPose&, const ViewPose&) = default;
};

}  // namespace ov_world::view
