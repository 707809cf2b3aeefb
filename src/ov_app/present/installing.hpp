// This file defines what the play world build hands each presenter area's `install`: the play world, the play
// schedule, the data folder, a reader of the area's own, and the build step being run (`BuildStep`). The
// build runs its steps in one fixed order; at each step it calls the install of every area with a share in
// that step, in the order the step gives them, and an area's install adds only its share of that step (at a
// step it has no share in, it adds nothing). So every area installs its systems through one function and the
// order in which systems and resources enter the play world stays the build's.
#pragma once

#include "ov_ecs/schedule.hpp"
#include "ov_ecs/world.hpp"
#include "ov_platform/assets.hpp"

#include <cstdint>
#include <string>

namespace ov_app::present {

// The play world build's steps the presenters have a share in, by their places in the build's order.
enum class BuildStep : std::uint8_t {
  GroundJobs = 4,            // the terrain's mesh versions and ground-mesh lane
  Figures = 7,               // the moving figures' records: figures, animals and carts
  Trails = 8,                // the trails near the viewer
  Party = 9,                 // the speech bubbles (the party itself is the host's)
  TerrainAndModels = 11,     // the terrain's systems, then the model registry
  Cliffs = 12,               // the near and the middle-distance cliffs
  FarSetup = 13,             // the far meshes and trees, after the world's far set-up
  CoverInputs = 14,          // the cover's world inputs and its growth
  Walls = 15,                // the walls, then the far buildings after them
  LightsAndPresenters = 16,  // the light set, the menu scene and every presenter's state
  CoverClears = 17,          // the lights file's loader and lamp selection, the interiors index
  Places = 18,               // the places files, after the ground textures
  Water = 19,                // the rivers and the chunk water
  Boats = 20,                // the boats
  Sky = 21,                  // the air, then the land light after it
  FallsAndPaving = 22,       // the waterfalls, then the paving
  CaveHazeAndMist = 23,      // the stones, then the cave haze and the mist
};

// One step's installing. The references outlive the call.
struct Installing {
  ov_ecs::World& world;
  ov_ecs::Schedule& schedule;
  const std::string& root;  // the data folder
  BuildStep step;

  // A reader of its own over the data folder, started now.
  ov_platform::assets::Assets open_reader() const { return ov_platform::assets::Assets::start(root); }
};

}  // namespace ov_app::present
