// The resource states the GPU layer follows between uses, and when a use needs a barrier.
#include "ov_gpu/internal/tracker.hpp"

#include <gtest/gtest.h>

namespace ov_gpu::internal {
namespace {

// Both reads below use this one layout, so going from one to the other needs no layout transition
// and the stages alone decide about a barrier.
constexpr VkImageLayout kRead = VK_IMAGE_LAYOUT_DEPTH_STENCIL_READ_ONLY_OPTIMAL;
const Access kDepthWrite{VK_PIPELINE_STAGE_2_LATE_FRAGMENT_TESTS_BIT, VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT,
                         VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
const Access kComputeRead{VK_PIPELINE_STAGE_2_COMPUTE_SHADER_BIT, VK_ACCESS_2_SHADER_SAMPLED_READ_BIT, kRead};
const Access kFragmentRead{VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT, VK_ACCESS_2_SHADER_SAMPLED_READ_BIT, kRead};

// Runs `advance` over single steps from one access to the next, then over a chain of two reads. A
// barrier is expected after a write, or when a read reaches a stage not yet waited for, unless
// `merge_new_stages` lets the new stage join.
TEST(Advance, ReadsMergeUnlessAReadReachesAStageTheLastBarrierDidNotWaitIn) {
  struct Case {
    const char* name;
    Access current;
    Access next;
    bool merge_new_stages;
    bool barrier;
    // What the barrier has to wait for. Access is 0 after a read, because a read leaves no writes
    // to make available. Both fields are checked only when a barrier is expected.
    VkPipelineStageFlags2 before_stages;
    VkAccessFlags2 before_access;
  };
  const VkPipelineStageFlags2 both = kComputeRead.stages | kFragmentRead.stages;
  const Case cases[] = {
      {"a write, then a read", kDepthWrite, kComputeRead, false, true, kDepthWrite.stages, kDepthWrite.access},
      {"a read in the same stage", kComputeRead, kComputeRead, false, false, 0, 0},
      {"a read in a new stage after a barrier", kComputeRead, kFragmentRead, false, true, kComputeRead.stages, 0},
      {"a read in a new stage before any barrier", kComputeRead, kFragmentRead, true, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Access current = c.current;
    Access before;
    EXPECT_EQ(advance(current, c.next, before, c.merge_new_stages), c.barrier);
    if (c.barrier) {
      EXPECT_EQ(before.stages, c.before_stages);
      EXPECT_EQ(before.access, c.before_access);
    }
    EXPECT_EQ(current.layout, c.next.layout);
    // The write-to-read case changes the layout and is left out here; in the others the stages
    // must add up whether or not a barrier was needed.
    if (c.current.layout == c.next.layout) {
      EXPECT_EQ(current.stages, c.current.stages | c.next.stages);
    }
  }
  // The barrier for the fragment read must keep the compute stage in the state; otherwise the
  // second compute read would ask for a barrier again.
  Access merged = kComputeRead;
  Access before;
  ASSERT_TRUE(advance(merged, kFragmentRead, before, false));
  EXPECT_EQ(merged.stages, both);
  EXPECT_FALSE(advance(merged, kComputeRead, before, false)) << "both stages are waited for now";
}

}  // namespace
}  // namespace ov_gpu::internal
