#include "ov_anim/pose_generation.hpp"

#include <atomic>

namespace ov_anim {

namespace {
// The last generation handed out. Its values reach no bytes of the simulation or the poses, only the choice
// of copying bones again or not, so the order in which threads draw them does not matter.
std::atomic<std::uint64_t> last_pose{0};
}  // namespace

std::uint64_t next_pose() { return last_pose.fetch_add(1, std::memory_order_relaxed) + 1; }

}  // namespace ov_anim
