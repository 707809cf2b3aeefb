// This file defines `RegionMapSet`, the play world's resource that publishes the joined region map (the
// regions file with its snow line, cave glow and wood shade files) to the presenters and their jobs. The
// cover inputs' loader fills it once per play world; every job that reads regions waits for `loaded`.
// (Other code calls this resource `RegionMap` and its record `RegionMapData`; the record is
// `regions::RegionMap`.)
#pragma once

#include "ov_platform/lane_attachment.hpp"
#include "ov_world/regions.hpp"

#include <memory>

namespace ov_world::regions {

// Resource: the joined region map, shared read-only with jobs.
struct RegionMapSet {
  std::shared_ptr<const ov_platform::LaneAttachment> data;  // a `RegionMap`; none until loaded, or for good
                                                            // when the regions file failed
  bool loaded = false;  // set once every input file has been answered and joined; never cleared

  // The map, or null.
  const RegionMap* map() const { return data ? data->get<RegionMap>() : nullptr; }
};

}  // namespace ov_world::regions
