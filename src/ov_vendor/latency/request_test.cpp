/*
 * Runs the requester against a fake Vulkan adapter and a fake Streamline, and checks the three
 * things it leaves behind: the outcome cell, the extension names and the chained feature
 * structure. `settle` does one full round with a new requester, in the order a device creation
 * needs. The Streamline flag is shared by the whole process, so the tests also check that it
 * follows the latest round.
 */
#include "ov_vendor/latency/request.hpp"

#include "ov_vendor/testing/fake_streamline.hpp"
#include "ov_vendor/testing/fake_vulkan.hpp"
#include "ov_vendor/testing/recorded_log.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ov_vendor::latency::request {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// What one round left, copied out as plain values because the requester and its chain die with
// `settle`.
struct Outcome {
  std::uint8_t outcome;
  std::vector<std::string> extensions;
  std::uint32_t chained;  // the structure type feature_chain gives; 0 none
};

Outcome settle(const testing::FakeVulkan& vk, const streamline::SlApi* api) {
  // Starts at 7, which no road stores, so an expected 0 shows that the requester wrote the cell
  // itself.
  auto cell = std::make_shared<std::atomic<std::uint8_t>>(7);
  LatencyRequester requester(cell, api);
  std::vector<std::string> extensions;
  requester.device_extensions(vk.adapter(), extensions);
  VkBaseOutStructure* chain = requester.feature_chain();
  // The structure type is read while `requester` is still alive, since `chain` points into it.
  return {cell->load(), extensions, chain == nullptr ? 0u : static_cast<std::uint32_t>(chain->sType)};
}

TEST(LatencyRequestTest, PrefersNvidiasExtensionsThenAmdsWithTheirFeatures) {
  testing::FakeVulkan vk;
  struct Case {
    std::vector<std::string> offered;
    bool present_id, anti_lag;
    std::uint8_t outcome;
    std::vector<std::string> asked;
    std::uint32_t chained;
  };
  // Each row gives the offered extensions and the two feature answers, then the expected outcome,
  // names and structure type. In the first row both vendors qualify and NVIDIA's wins, which fixes
  // the order of preference.
  const std::vector<Case> cases = {
      {{"VK_NV_low_latency2", "VK_KHR_present_id", "VK_AMD_anti_lag"}, true, true, 1,
       {"VK_NV_low_latency2", "VK_KHR_present_id"}, 1000294001},
      // NVIDIA's without present id: AMD's is asked for.
      {{"VK_NV_low_latency2", "VK_AMD_anti_lag"}, true, true, 2, {"VK_AMD_anti_lag"}, 1000476000},
      // Both of NVIDIA's but not the feature, and AMD's without its feature: nothing.
      {{"VK_NV_low_latency2", "VK_KHR_present_id", "VK_AMD_anti_lag"}, false, false, 0, {}, 0},
      // A longer name is not the extension.
      {{"VK_AMD_anti_lag_2"}, false, true, 0, {}, 0},
      {{}, true, true, 0, {}, 0},
  };
  for (const Case& c : cases) {
    vk.device_extensions = c.offered;
    vk.present_id = c.present_id;
    vk.anti_lag = c.anti_lag;
    // A null Streamline record skips the Reflex road, leaving the Vulkan extensions to decide.
    const Outcome o = settle(vk, nullptr);
    EXPECT_EQ(o.outcome, c.outcome) << ::testing::PrintToString(c.offered);
    EXPECT_EQ(o.extensions, c.asked);
    EXPECT_EQ(o.chained, c.chained);
  }
  // Outcome 1 came up in the first row, yet the flag is false: NVIDIA's own extensions do not set
  // it.
  EXPECT_FALSE(streamline_reflex());
}

TEST(LatencyRequestTest, ReflexThroughStreamlineAddsNothing) {
  testing::FakeVulkan vk;
  vk.device_extensions = {"VK_NV_low_latency2", "VK_KHR_present_id"};
  vk.present_id = true;
  testing::FakeStreamline sl;
  const streamline::SlApi api = sl.api();
  const Outcome o = settle(vk, &api);
  EXPECT_EQ(o.outcome, 1);
  EXPECT_THAT(o.extensions, IsEmpty());
  // The adapter offers both NVIDIA extensions and the feature, so an empty list and no chain show
  // that Streamline was taken before they were looked at.
  EXPECT_EQ(o.chained, 0u);
  EXPECT_TRUE(streamline_reflex());
  // Reflex refused: the line, then the Vulkan extensions.
  sl.supported[streamline::kReflex] = 32;
  testing::RecordedLog log(ov_base::LogLevel::Info);
  // A new requester gets the same record, so only the fake's changed answer can send it down the
  // other road. The outcome is 1 again; the extension names tell the two rounds apart.
  const Outcome after = settle(vk, &api);
  EXPECT_EQ(after.outcome, 1);
  EXPECT_THAT(after.extensions, ElementsAre("VK_NV_low_latency2", "VK_KHR_present_id"));
  // The first round left the flag true, so this proves that a later refusal takes it back.
  EXPECT_FALSE(streamline_reflex());
  EXPECT_THAT(log.lines(), ElementsAre("low latency: no Reflex through Streamline (not supported: feature not supported (32))"));
}

}  // namespace
}  // namespace ov_vendor::latency::request
