/*
 * Runs the first-run window by passing loop events to `SetupModel` and carrying the model's
 * requests back to the window and renderer. `Resumed` creates the window and starts the model,
 * which asks for a renderer through `create_renderer`. The builder answers later with a
 * `RendererBuilt` event, whose renderer is wrapped in a `SetupRendererBinding` and given to the
 * model. From then on redraws, resizes and input go to the model, and its `Control::Exit` ends the
 * loop.
 */
#include "ov_app/shell/first_run.hpp"

#include "ov_app/ui/draw_banner.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace ov_app {

// For example, 4294967296 gives 4294967295, where a plain cast would give 0 and seem to start the
// count again.
std::uint32_t SetupRendererBinding::frame_counter() const {
  // The first-run window counts to 60 frames: a count past the 32-bit range reads as the largest.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(renderer_->frame_number(), UINT32_MAX));
}

void SetupRendererBinding::load_atlas_picture(const update::Picture& picture) {
  static_cast<void>(picture);  // the overlay takes its pixels once it exists
  atlas_handed_ = true;
}

void SetupRendererBinding::interface_frame(const update::Banner& banner) {
  // The title banner with the download's caption and bar, drawn onto the frame's quads; the renderer's
  // interface frame draws them once its overlay pass takes a quad list.
  quads_.reset();
  ui::draw::BannerFrame frame;
  frame.scale = static_cast<float>(banner.scale);
  frame.width = static_cast<float>(banner.logical_width);
  frame.height = static_cast<float>(banner.logical_height);
  // An empty optional means no bar, which differs from a bar at 0.
  const std::optional<float> progress =
      banner.show_bar ? std::optional<float>(static_cast<float>(banner.fraction)) : std::nullopt;
  ui::draw::draw_title_banner(quads_, frame, banner.text, progress);
  renderer_->interface_frame();
}

FirstRunHandler::FirstRunHandler(update::native::StartRequest request, std::shared_ptr<LoopProxy> proxy,
                                 BannerDecodes decodes, RendererBuilder build_renderer)
    : proxy_(std::move(proxy)),
      decodes_(std::move(decodes)),
      build_renderer_(std::move(build_renderer)),
      model_(*this, std::move(request)) {}

void FirstRunHandler::create_renderer(std::uint32_t width, std::uint32_t height, std::uint64_t attempt) {
  // Nothing is returned here: the result, renderer or error, comes back through the proxy as an
  // event.
  if (window_) build_renderer_(*window_, width, height, attempt, *proxy_);
}

void FirstRunHandler::on_event(LoopEvent& event, ActiveLoop& loop) {
  if (std::holds_alternative<Resumed>(event)) {
    // A repeated resume must not replace the window the renderer was built for.
    if (window_) return;
    // The window has to be stored before `resumed`, because the model calls back into
    // `create_renderer`, which does nothing without one.
    window_ = loop.create_window("Ombrevel");
    const auto [width, height] = window_->inner_size();
    model_.resumed(width, height);
    return;
  }
  if (auto* user = std::get_if<AppEvent>(&event)) {
    if (auto* built = std::get_if<RendererBuilt>(user)) {
      // The renderer is moved out of the event into the binding; an error is passed on as its
      // text.
      std::expected<std::unique_ptr<update::SetupRenderer>, std::string> outcome =
          built->outcome ? std::expected<std::unique_ptr<update::SetupRenderer>, std::string>(
                               std::make_unique<SetupRendererBinding>(std::move(*built->outcome)))
                         : std::unexpected(built->outcome.error());
      if (model_.renderer_arrived(std::move(outcome)) == update::Control::Exit) {
        // Set for this exit alone, so that `failed()` tells a renderer that could not be built
        // from a close request or an exit after a redraw.
        failed_ = true;
        loop.exit();
      }
    } else if (window_) {
      // Other app events carry nothing for this window beyond a reason to draw again.
      window_->request_redraw();
    }
    return;
  }
  auto* window_event = std::get_if<WindowEvent>(&event);
  if (window_event == nullptr) return;
  switch (window_event->kind) {
    case WindowEvent::Kind::Resized:
      model_.resized(window_event->width, window_event->height);
      return;
    case WindowEvent::Kind::CloseRequested:
      loop.exit();
      return;
    case WindowEvent::Kind::RedrawRequested:
      if (model_.redraw() == update::Control::Exit) loop.exit();
      return;
    case WindowEvent::Kind::Input:
      if (const SDL_Event* sdl = window_event->sdl) {
        // Key repeats are left out, so holding Enter counts once.
        const bool enter = sdl->type == SDL_KEYDOWN && sdl->key.repeat == 0 &&
                           (sdl->key.keysym.scancode == SDL_SCANCODE_RETURN ||
                            sdl->key.keysym.scancode == SDL_SCANCODE_KP_ENTER);
        const bool click = sdl->type == SDL_MOUSEBUTTONDOWN && sdl->button.button == SDL_BUTTON_LEFT;
        if (enter || click) model_.activated();
      }
      return;
    default:
      return;
  }
}

}  // namespace ov_app
