/*
 * Checks the reason table on a table and runtime state of its own, and the exact wording of the
 * runtime message.
 */
#include "ov_vendor/reasons.hpp"

#include <gtest/gtest.h>

namespace ov_vendor {
namespace {

TEST(ReasonsTest, TextsAreReplacedClearedAndCopiedPerFeature) {
  Reasons reasons;
  dll::RuntimeState runtime;
  // A default runtime state does not report the runtime missing, so these reads reach the table.
  EXPECT_EQ(reasons.reason(VendorFeature::Dlss, runtime), std::nullopt);
  reasons.set(VendorFeature::Dlss, "DLSS: one");
  reasons.set(VendorFeature::Dlss, "DLSS: two");
  reasons.set(VendorFeature::Xess, "XeSS: three");
  EXPECT_EQ(reasons.reason(VendorFeature::Dlss, runtime), "DLSS: two");
  EXPECT_EQ(reasons.reason(VendorFeature::DlssFrameGeneration, runtime), std::nullopt);
  // Only one entry is cleared; the XeSS text must survive, which shows the features do not share a
  // slot.
  reasons.clear(VendorFeature::Dlss);
  EXPECT_EQ(reasons.reason(VendorFeature::Dlss, runtime), std::nullopt);
  EXPECT_EQ(reasons.reason(VendorFeature::Xess, runtime), "XeSS: three");
}

TEST(ReasonsTest, TheRuntimeMessageNamesTheDownload) {
  EXPECT_EQ(runtime_message(),
            "DLSS, DLSS frame generation and XeSS need Microsoft\u2019s Visual C++ runtime. download it with the button "
            "(or from https://aka.ms/vs/17/release/vc_redist.x64.exe), install it, then restart the game.");
}

}  // namespace
}  // namespace ov_vendor
