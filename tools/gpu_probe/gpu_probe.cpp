// gpu_probe: opens a 320 x 240 window, builds the renderer on it, clears 100 frames, then presents frames of
// four coloured quadrants drawn through the GPU layer, reads the window back from the X server and writes
// it as a PNG. It shows, outside the test programs, that the whole road from window to screen works.
//
//   gpu_probe shot.png   # exit 0; exit 1 with the construction's failure text; exit 2 on other trouble
//
// Quadrants (sRGB values, each channel 0 or 255 so no conversion blurs them): top left red, top right
// green, bottom left blue, bottom right white.
#include "ov_gpu/command.hpp"
#include "ov_render/core/output.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "support/sdl_window.hpp"
#include "support/window_png.hpp"

#include <SDL.h>
#include <fmt/format.h>

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::uint32_t kWidth = 320;
constexpr std::uint32_t kHeight = 240;
constexpr int kClearFrames = 100;
// Frames of quadrants presented before the read-back: with two frames in flight, the last one shown is the
// third.
constexpr int kQuadrantFrames = 3;

constexpr std::string_view kQuadrants = R"(
#ifdef OV_VERTEX
void main() {
  const vec2 corners[3] = vec2[](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
  gl_Position = vec4(corners[gl_VertexIndex], 0.0, 1.0);
}
#endif
#ifdef OV_FRAGMENT
layout(location = 0) out vec4 colour;
void main() {
  // Window coordinates: the origin is the top left pixel.
  const bool right = gl_FragCoord.x >= 160.0;
  const bool bottom = gl_FragCoord.y >= 120.0;
  if (!bottom) {
    colour = right ? vec4(0.0, 1.0, 0.0, 1.0) : vec4(1.0, 0.0, 0.0, 1.0);
  } else {
    colour = right ? vec4(1.0, 1.0, 1.0, 1.0) : vec4(0.0, 0.0, 1.0, 1.0);
  }
}
#endif
)";

using ov_tools::pump_events;
using ov_tools::SdlRendererWindow;

int run(const char* png_path, SDL_Window* window) {
  const SdlRendererWindow renderer_window(window);
  auto made = ov_render::renderer_new(renderer_window, kWidth, kHeight, 0, ov_render::Construction{});
  if (!made) {
    fmt::print(stderr, "{}\n", made.error());
    return 1;
  }
  ov_render::Renderer& renderer = **made;
  // Mesa's software driver, unloaded with the instance at exit, leaves allocations a leak checker can no
  // longer place and reports; pinned, it stays. Nothing happens when another driver is in use.
  dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  for (int i = 0; i < kClearFrames; ++i) {
    pump_events();
    ov_render::clear_frame(renderer);
  }

  const ov_gpu::RenderPipeline pipeline = renderer.device.create_render_pipeline(
      {.label = "quadrants",
       .layout = renderer.device.create_pipeline_layout({"quadrants", {}}),
       .module = renderer.device.create_shader_module("quadrants", std::string(kQuadrants)),
       .targets = {{renderer.srgb_format()}}});
  int presented = 0;
  for (int attempt = 0; presented < kQuadrantFrames && attempt < 100; ++attempt) {
    pump_events();
    ov_render::FrameTarget target = renderer.acquire();
    if (target.kind != ov_render::FrameTarget::Kind::Surface) continue;
    ov_gpu::CommandEncoder encoder = renderer.device.create_command_encoder("quadrants");
    {
      ov_gpu::RenderPass pass = encoder.begin_render_pass(
          {.label = "quadrants",
           .color_attachments = {{target.view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {0, 0, 0, 1}}}});
      pass.set_pipeline(pipeline);
      pass.draw(3);
    }
    renderer.queue.submit({encoder.finish()});
    renderer.present(target);
    ++presented;
  }
  renderer.device.poll(ov_gpu::PollType::Wait);
  if (presented < kQuadrantFrames) {
    fmt::print(stderr, "gpu_probe: the surface gave {} frames of {}\n", presented, kQuadrantFrames);
    return 2;
  }
  if (renderer.health->gpu_errors.load() != 0) {
    fmt::print(stderr, "gpu_probe: {} GPU errors\n", renderer.health->gpu_errors.load());
    return 2;
  }

  if (!ov_tools::write_window_png(window, kWidth, kHeight, png_path, "gpu_probe")) return 2;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fmt::print(stderr, "usage: gpu_probe <png>\n");
    return 2;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    fmt::print(stderr, "gpu_probe: SDL: {}\n", SDL_GetError());
    return 2;
  }
  SDL_Window* window = SDL_CreateWindow("gpu_probe", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, kWidth, kHeight,
                                        SDL_WINDOW_SHOWN);
  if (window == nullptr) {
    fmt::print(stderr, "gpu_probe: SDL: {}\n", SDL_GetError());
    SDL_Quit();
    return 2;
  }
  // The renderer goes inside `run`, before the window it draws to.
  const int status = run(argv[1], window);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return status;
}
