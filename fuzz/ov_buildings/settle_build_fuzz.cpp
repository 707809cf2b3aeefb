// Whatever kit draw list the decoder accepts, settling, the warp and mesh building finish without undefined
// behaviour or runaway memory, and give three vertices a triangle.
#include "ov_buildings/build_meshes.hpp"
#include "ov_buildings/draws.hpp"
#include "ov_buildings/settle.hpp"
#include "ov_buildings/settle_warp.hpp"

#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto list = ov_buildings::draws::read_draws(std::span<const std::uint8_t>(data, size));
  if (!list) return 0;
  const ov_buildings::settle::SettleSet set = ov_buildings::settle::plan_settling(*list);
  if (set.records.size() != list->frames.size()) std::abort();
  for (std::size_t i = 1; i < set.intervals.size(); ++i) {
    if (set.intervals[i - 1].start > set.intervals[i].start) std::abort();
  }
  const auto mesh = ov_buildings::build::build_meshes(*list, set.records);
  if (mesh.size() % 3 != 0) std::abort();
  for (const auto& frame : list->frames) {
    const std::array<float, 3> at{frame[3], frame[7], frame[11]};
    if (const auto* record = ov_buildings::settle::find_settle(set, at)) {
      (void)ov_buildings::settle::warp_point(*record, {at[0], at[1] + 1.0, at[2]});
      (void)ov_buildings::settle::warp_instance(*record, at, {0, 0, 0, 1}, {1, 0, 2},
                                                ov_buildings::settle::WarpMode::SpanThick);
    }
  }
  return 0;
}
