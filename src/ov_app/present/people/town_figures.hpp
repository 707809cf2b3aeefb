// This file defines `TownFigures`, the play world's record of the people presenter (people.hpp) with the
// frame's scratch, which the frame sync's figure step (people/sync_figures.hpp) inserts on its first run and
// fills every frame, and `person_head`, where the HUD finds a townsperson's head in it. The record keeps the
// frame sync's namespace and the head look-up the figures' (figures/head.hpp), where their users name them.
//
// Main thread.
#pragma once

#include "ov_app/present/people/people.hpp"
#include "ov_render/face/figures.hpp"
#include "ov_sim/view/people_views.hpp"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace ov_app::game {

// The figure step's own record, inserted into the play world on its first run: the people presenter (people.hpp)
// with the frame's scratch.
struct TownFigures {
  people::People people;
  const void* sheet_frame = nullptr;  // the figure frame the mannequin sheet went into
  std::vector<ov_sim::view::PersonView> views;  // this frame's person views, blended between the snapshots
  std::vector<ov_sim::view::PersonView> near;   // scratch: those within the crowd's far reach
  std::vector<people::BodyPoint> bodies;        // scratch: the bodies the people may look at, by id
  std::vector<people::Bed> beds;                // scratch: the beds of the places within reach
  std::vector<people::Reaction> reactions;      // scratch: this frame's calls of the persons, as gestures
  std::vector<ov_render::figures::FigureLook> looks;          // each pushed person's look, by index (the trader last)
  std::optional<std::chrono::steady_clock::time_point> last;  // the last step, in a world without `FrameTime`
  std::size_t logged = 0;  // the drawn count last logged
};

}  // namespace ov_app::game

namespace ov_app::figures {

// The head of the town's person of person index `index`: none when the town has no figure for it or its figure
// was never posed.
std::optional<std::array<double, 3>> person_head(const game::TownFigures& town, std::uint32_t index);

}  // namespace ov_app::figures
