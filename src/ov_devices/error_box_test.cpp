#include "ov_devices/error_box.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace ov_platform {
namespace {

// Takes a display variable away for one test and gives it back after: the window, input and clipboard tests of
// the same program need the display.
class WithoutVariable {
 public:
  explicit WithoutVariable(const char* name) : name_(name) {
    if (const char* value = std::getenv(name)) kept_ = value;
    ::unsetenv(name);
  }
  ~WithoutVariable() {
    if (kept_) ::setenv(name_, kept_->c_str(), 1);
  }
  WithoutVariable(const WithoutVariable&) = delete;
  WithoutVariable& operator=(const WithoutVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> kept_;
};

TEST(ErrorBox, WritesTheTextToStandardErrorWithoutADisplay) {
  const WithoutVariable no_x("DISPLAY");
  const WithoutVariable no_wayland("WAYLAND_DISPLAY");
  ::testing::internal::CaptureStderr();
  error_box("Ombrevel cannot draw: the device was lost. Update the graphics driver and start the game again.");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Ombrevel cannot draw: the device was lost. Update the graphics driver and start the game again.\n");
}

}  // namespace
}  // namespace ov_platform
