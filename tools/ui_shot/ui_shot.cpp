// ui_shot: draws one interface screen (src/ov_app/testing/ui_shots.hpp) into an SDL window through the overlay
// pass, presents it, reads the window back from the X server and writes it as a PNG for a person to look at.
//
//   ui_shot <screen> <png> [width height]   # default the screen's own size (1280 x 720 for most); exit 0, 1 on a renderer failure, 2 otherwise
//   ui_shot --into <folder> <screen>...     # each screen as <folder>/<screen>.png through one window and renderer;
//                                           # the screens share one size
//   ui_shot --list                          # the screens, one a line
//
// The window is cleared to black and the screen's quads drawn over it into the surface's linear view, so the
// overlay's colour bytes reach the picture as written. The overlay pictures come from the build's baked data
// folder (ui/atlas.png, ui/items.png; `ninja ui_atlas`), or from $OV_UI_DATA.
#include "ov_app/testing/ui_shots.hpp"
#include "ov_assets/image/png.hpp"
#include "ov_gpu/command.hpp"
#include "ov_render/core/output.hpp"
#include "ov_render/face/overlay/atlas.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/passes/overlay/pass.hpp"
#include "support/beside_program.hpp"
#include "support/sdl_window.hpp"
#include "support/window_png.hpp"

#include <SDL.h>
#include <fmt/format.h>

#include <dlfcn.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Frames presented before the read-back: with two frames in flight, the last one shown is the third.
constexpr int kFrames = 3;

using ov_tools::pump_events;
using ov_tools::SdlRendererWindow;

std::optional<ov_assets::image::DecodedImage> read_picture(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  auto decoded = ov_assets::image::decode_png(bytes);
  if (!decoded) return std::nullopt;
  return std::move(*decoded);
}

std::span<const std::byte> as_bytes(const ov_assets::image::DecodedImage& image) {
  return std::as_bytes(image.pixels.bytes());
}

std::filesystem::path data_folder() {
  if (const char* env = std::getenv("OV_UI_DATA"); env != nullptr && *env != '\0') return env;
  return ov_tools::beside_program(OV_UI_DATA);
}

struct Wanted {
  std::string_view screen;
  std::string png;
};

// Draws one screen into the window and writes it: the screen's pictures into the overlay's layers, then its
// quads over black for a few frames, then the read-back.
int shoot(const Wanted& one, std::uint32_t width, std::uint32_t height, SDL_Window* window,
          ov_render::Renderer& renderer, ov_render::overlay::OverlayState& overlay) {
  ov_app::testing::UiShot shot = ov_app::testing::ui_shot(one.screen, width, height);
  // The screen's pictures go in as the game's do: queued in a hand-over, then written by the step.
  ov_render::overlay::HandOver pictures{.made = true, .screen = {width, height}};
  for (const ov_app::testing::LayerPicture& picture : shot.layers) {
    ov_render::overlay::queue_layer_write(pictures, picture.layer, picture.x, picture.y, picture.w, picture.h,
                                          std::as_bytes(std::span(picture.pixels)));
  }
  ov_render::overlay::write_pictures(overlay, renderer.device, renderer.queue, pictures.uploads);

  int presented = 0;
  for (int attempt = 0; presented < kFrames && attempt < 100; ++attempt) {
    pump_events();
    ov_render::FrameTarget target = renderer.acquire();
    if (target.kind != ov_render::FrameTarget::Kind::Surface) continue;
    ov_gpu::CommandEncoder encoder = renderer.device.create_command_encoder("ui shot");
    {
      ov_gpu::RenderPass clear = encoder.begin_render_pass(
          {.label = "clear",
           .color_attachments = {{target.linear_view, ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, {0, 0, 0, 1}}}});
    }
    ov_render::overlay::draw_quads(overlay, shot.quads, renderer.device, renderer.queue, encoder, target.linear_view,
                                   static_cast<float>(width), static_cast<float>(height));
    renderer.queue.submit({encoder.finish()});
    renderer.present(target);
    ++presented;
  }
  renderer.device.poll(ov_gpu::PollType::Wait);
  if (presented < kFrames) {
    fmt::print(stderr, "ui_shot: {}: the surface gave {} frames of {}\n", one.screen, presented, kFrames);
    return 2;
  }
  if (renderer.health->gpu_errors.load() != 0) {
    fmt::print(stderr, "ui_shot: {}: {} GPU errors\n", one.screen, renderer.health->gpu_errors.load());
    return 2;
  }
  if (!ov_tools::write_window_png(window, width, height, one.png.c_str(), "ui_shot")) return 2;
  return 0;
}

int run(const std::vector<Wanted>& wanted, std::uint32_t width, std::uint32_t height, SDL_Window* window) {
  const SdlRendererWindow renderer_window(window);
  auto made = ov_render::renderer_new(renderer_window, width, height, 0, ov_render::Construction{});
  if (!made) {
    fmt::print(stderr, "{}\n", made.error());
    return 1;
  }
  ov_render::Renderer& renderer = **made;
  // Mesa's software driver, unloaded with the instance at exit, leaves allocations a leak checker reports;
  // pinned, it stays. Nothing happens with another driver.
  dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);

  const ov_render::overlay::Atlas& tables = ov_render::overlay::atlas();
  const std::filesystem::path data = data_folder();
  const auto atlas_png = read_picture(data / "ui" / "atlas.png");
  const auto items_png = read_picture(data / "ui" / "items.png");
  if (!atlas_png || !items_png) {
    fmt::print(stderr, "ui_shot: cannot read the overlay pictures in {}\n", (data / "ui").string());
    return 2;
  }
  ov_render::overlay::OverlayState overlay =
      ov_render::overlay::new_overlay(renderer.device, renderer.linear_format(), tables.width, tables.height);
  ov_render::overlay::HandOver pictures{.made = true, .screen = {width, height}};
  pictures.quads.tables = &tables;
  ov_render::overlay::queue_atlas_picture(pictures, 0, atlas_png->width, atlas_png->height, as_bytes(*atlas_png));
  ov_render::overlay::queue_atlas_picture(pictures, 1, items_png->width, items_png->height, as_bytes(*items_png));
  ov_render::overlay::write_pictures(overlay, renderer.device, renderer.queue, pictures.uploads);
  if (!overlay.loaded[0] || !overlay.loaded[1]) {
    fmt::print(stderr, "ui_shot: the overlay pictures did not load\n");
    return 2;
  }
  for (const Wanted& one : wanted) {
    if (const int status = shoot(one, width, height, window, renderer, overlay); status != 0) return status;
  }
  return 0;
}

std::optional<std::uint32_t> side(std::string_view text) {
  std::uint32_t v = 0;
  const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (err != std::errc{} || end != text.data() + text.size() || v == 0 || v > 8192) return std::nullopt;
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--list") {
    for (const std::string_view name : ov_app::testing::ui_shot_names()) fmt::print("{}\n", name);
    return 0;
  }
  const bool into = argc >= 4 && std::string_view(argv[1]) == "--into";
  if (!into && argc != 3 && argc != 5) {
    fmt::print(stderr, "usage: ui_shot <screen> <png> [width height] | ui_shot --into <folder> <screen>... | ui_shot --list\n");
    return 2;
  }
  std::vector<Wanted> wanted;
  if (into) {
    for (int i = 3; i < argc; ++i) wanted.push_back({argv[i], (std::filesystem::path(argv[2]) / (std::string(argv[i]) + ".png")).string()});
  } else {
    wanted.push_back({argv[1], argv[2]});
  }
  for (const Wanted& one : wanted) {
    bool known = false;
    for (const std::string_view name : ov_app::testing::ui_shot_names()) known = known || name == one.screen;
    if (!known) {
      fmt::print(stderr, "ui_shot: no screen named {} (--list names them)\n", one.screen);
      return 2;
    }
  }
  auto [width, height] = ov_app::testing::ui_shot_size(wanted.front().screen);
  for (const Wanted& one : wanted) {
    if (ov_app::testing::ui_shot_size(one.screen) != std::array{width, height}) {
      fmt::print(stderr, "ui_shot: {} is not {} x {}: screens shot together share one size\n", one.screen, width, height);
      return 2;
    }
  }
  if (!into && argc == 5) {
    const auto w = side(argv[3]), h = side(argv[4]);
    if (!w || !h) {
      fmt::print(stderr, "ui_shot: a size is 1 to 8192 pixels a side\n");
      return 2;
    }
    width = *w;
    height = *h;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    fmt::print(stderr, "ui_shot: SDL: {}\n", SDL_GetError());
    return 2;
  }
  SDL_Window* window = SDL_CreateWindow("ui_shot", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                        static_cast<int>(width), static_cast<int>(height), SDL_WINDOW_SHOWN);
  if (window == nullptr) {
    fmt::print(stderr, "ui_shot: SDL: {}\n", SDL_GetError());
    SDL_Quit();
    return 2;
  }
  const int status = run(wanted, width, height, window);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return status;
}
