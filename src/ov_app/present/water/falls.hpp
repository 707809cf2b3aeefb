// This file defines the falls presenter's loading: `load_falls` reads the world's waterfall file
// "chunks/falls.txt" once per play world, parses it (`parse_falls`) and publishes the list in the resource
// `Falls`, which the ground-mesh jobs and the frame sync's falls meshes read. Until the file has been
// answered the system holds the world's loading counter up.
//
// The file's lines are those of `ov_world::next_fall`: seven finite numbers make a fall, comments start with
// "#", anything else is skipped. (Other code calls this resource `FallSet` or `Waterfalls`; the falls module
// owns it, and jobs wait for its `loaded` flag.)
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_platform/assets.hpp"
#include "ov_platform/lane_attachment.hpp"
#include "ov_world/falls.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/settle.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace ov_app::falls {

inline constexpr std::string_view kFallsPath = "chunks/falls.txt";

// The published list: the falls in the order of their lines, shared read-only with the jobs.
using FallList = std::vector<ov_world::Fall>;

// Resource: the waterfall file's read and its published list.
struct Falls {
  std::optional<std::uint64_t> request;               // the read's number, once asked for
  std::optional<ov_platform::assets::Assets> reader;  // over the data folder; none in worlds without files
  std::optional<std::uint32_t> built;                 // the frame sync's own marker; never touched here
  // The list as a shared attachment; an empty list before the file is parsed.
  std::shared_ptr<const ov_platform::LaneAttachment> list =
      ov_platform::LaneAttachment::make(std::make_shared<const FallList>());
  bool loaded = false;  // set once the file has been answered, read or not

  const FallList& falls() const { return *list->data<FallList>(); }
};

// The falls of a waterfall file's text (invalid UTF-8 already replaced).
FallList parse_falls(std::string_view text);

// Asks for the file once, parses its answer (a failed read is one warning and no falls) and sets `loaded`;
// adds 1 to the settle counter while not loaded. Does nothing while the play world only backs the menus.
void load_falls(ov_ecs::ResMut<Falls> falls, ov_ecs::Res<ov_world::settle::Pending> pending,
                ov_ecs::Res<ov_world::MenusOnly> menus_only);

// Puts `Falls` with `reader` into the world and `load_falls` into the schedule.
void install(ov_ecs::World& world, ov_ecs::Schedule& schedule, ov_platform::assets::Assets reader);

}  // namespace ov_app::falls
