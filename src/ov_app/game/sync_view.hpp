// This file defines the view half of the frame sync's last step: the frame input the renderer's frame call
// reads (`SyncInput`), filled every frame by `fill_view` from the renderer's sizes, the camera, the render
// origin, the clock and the light of the play world, with its pure parts public for their tests.
//
// The light is the play world's atmosphere (`ov_app::air::Air`, handed over by `air::air_light` beside the
// air presenters), which every play world holds from its build on.
#pragma once

#include "ov_app/present/ground/terrain_light.hpp"

#include "ov_render/face/renderer.hpp"
#include "ov_render/face/view.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/view.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

namespace ov_app {
struct GameState;
}  // namespace ov_app

namespace ov_app::game {

inline constexpr float kNearPlane = 0.1f;  // metres
// The menu scene behind the menus is shown darkened by this factor.
inline constexpr float kMenuExposure = 0.18f;

// The record the frame call reads, and the view values beside it (the exposure is also the frame's post look's).
struct SyncInput {
  ov_render::FrameInput frame;
  float exposure = 1.0f;
  float angle_per_pixel = 0.0f;  // vertical field of view over the render height, radians
};

// The render size: per axis the smaller of the target side scaled by `render_scale` and by `second_scale`
// (each rounded half away from zero, saturating, at least 1; a scale of exactly 1 keeps the side).
std::pair<std::uint32_t, std::uint32_t> render_size(std::pair<std::uint32_t, std::uint32_t> target,
                                                    float render_scale, float second_scale);

// The camera in render space.
struct CameraView {
  ov_render::Mat4 view_proj{};
  ov_render::Mat4 projection{};
  ov_render::Vec3 eye{};
  ov_render::Vec3 forward{};
  ov_render::Vec3 up{};
};

// The camera at `pos` (world metres) with `pose`, relative to `origin`, for a picture of `aspect` (width over
// height): yaw 0 and pitch 0 look along −z; the roll turns only the up vector; reversed depth with an
// infinite far plane and the near plane at `kNearPlane`.
CameraView camera_view(const ov_world::WorldPos& pos, const ov_world::view::ViewPose& pose,
                       const std::array<double, 3>& origin, float aspect);

// Resource: the last camera `fill_view` made and what it was made from. A frame whose inputs have the same
// bits (a camera at rest) takes it again instead of making it anew: the same inputs give the same bytes.
struct CameraMemo {
  ov_world::WorldPos pos;
  ov_world::view::ViewPose pose;
  std::array<double, 3> origin{};
  float aspect = 0.0f;
  std::optional<CameraView> view;  // none until the first camera
};

// `camera_view` of these inputs through `memo`: made again only when an input's bits differ from the memo's
// (so -0 and 0 differ, and a NaN input makes it every time).
const CameraView& remembered_camera_view(CameraMemo& memo, const ov_world::WorldPos& pos,
                                         const ov_world::view::ViewPose& pose, const std::array<double, 3>& origin,
                                         float aspect);

// brightness × the air's exposure × the interiors' factor (when there are interiors) × `kMenuExposure` in the
// menus.
float view_exposure(double brightness, float air_exposure, std::optional<float> interiors_factor, bool menus_only);

// The land light's block into the frame's light: the shadow grid, its strength and the fill.
void land_light(ov_render::FrameInput& input, const terrain_light::LandLightBlock& block);

// True when the renderer draws on a software GPU (a processor adapter): the frame sync then leaves out the
// passes whose cost there is out of proportion (the cloud layer, the cave haze).
bool software_adapter(const ov_render::Renderer& renderer);

// Takes the cloud layer out of the frame (a clear sky above, no cloud shadow). The frame sync does so on a
// software GPU, where the cloud march costs several times the rest of the picture.
void without_clouds(ov_render::FrameInput& input);

// Fills `input` for this frame: the render size, the camera and eye, the origin, the clock, the exposure and
// the light. Needs the play world's render origin and clock; the camera entity must exist.
void fill_view(GameState& game, const ov_render::ViewHandOver& handed, SyncInput& input);

}  // namespace ov_app::game
