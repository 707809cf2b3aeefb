// This file defines `SyncFrameGame`, the base of the frame sync's tests: a set-up game over an offscreen
// renderer of 64 x 48, with `frame()` running one frame sync and `set_state` choosing menus, loading and play.
// The world passes' thread start is counted and, unless a test sets `let_threads_run_`, refused (the passes
// are then made in place).
#pragma once

#include "ov_app/game/game_state.hpp"
#include "ov_app/game/step.hpp"
#include "ov_app/game/sync_frame.hpp"
#include "ov_app/game/sync_state.hpp"
#include "ov_app/game/play_world.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_world/play_state.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::testing {

class SyncFrameGame : public ::testing::Test {
 protected:
  void SetUp() override {
    build_play_world(game_, (data_.path() / "no such folder").string());
    game::set_up_game(game_);
    renderer_ = ov_render::testing::offscreen_renderer(64, 48);
    // The frame's order, marks and hand-overs are the same with the terrain alone (which the game's chunks
    // draw) as with every world pass, whose pipelines are most of a build's time on a software GPU.
    renderer_->world.parts = {};
    renderer_->world.parts.terrain = true;
    game_.frame_sync.start_thread = [this](std::string name, std::size_t stack, std::function<void()> work)
        -> std::expected<void, std::string> {
      starts_ += 1;
      thread_name_ = name;
      stack_ = stack;
      if (!let_threads_run_) return std::unexpected(std::string("no threads here"));
      return game::start_detached_thread(std::move(name), stack, std::move(work));
    };
  }

  void set_state(bool menus_only, bool loading, bool menu) {
    game_.play_world.resource_mut<ov_world::MenusOnly>().value = menus_only;
    game_.loading.flags.loading_shown = loading;
    game_.loading.flags.ready_to_enter = !loading;  // as the loading block leaves them when no probe is due
    game_.play.mode = menu ? ov_app::play::AppMode::Menu : ov_app::play::AppMode::Play;
  }
  game::SpanList frame() {
    game::SpanList spans;
    spans.spans.reserve(32);
    spans.mark = std::chrono::steady_clock::now();
    game::sync_frame(game_, *renderer_, spans);
    return spans;
  }
  static std::vector<std::string_view> names(const game::SpanList& spans) {
    std::vector<std::string_view> out;
    for (const game::FrameSpan& span : spans.spans) out.push_back(span.name);
    return out;
  }

  ov_platform::testing::ScratchDir data_;
  GameState game_;
  std::unique_ptr<ov_render::Renderer> renderer_;
  int starts_ = 0;
  std::string thread_name_;
  std::size_t stack_ = 0;
  bool let_threads_run_ = false;
};

}  // namespace ov_app::testing
