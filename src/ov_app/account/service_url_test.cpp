/*
 * Checks the order of the address sources, with loopback addresses standing for the overrides, and
 * that outer spaces and the final slash are removed. The built-in address is tested by its scheme
 * and ending alone.
 */
#include "ov_app/account/service_url.hpp"

#include <gtest/gtest.h>

namespace ov_app::account {
namespace {

TEST(ServiceBase, TheEnvironmentThenTheSettingsThenTheBuild) {
  EXPECT_EQ(service_base(std::nullopt, std::nullopt), built_in_service_url());
  EXPECT_TRUE(built_in_service_url().starts_with("https://"));
  EXPECT_TRUE(built_in_service_url().ends_with("/api/player"));
  const std::string settings = "fov 75\nserviceUrl https://127.0.0.1:9/api/player/\n";
  EXPECT_EQ(service_base(std::nullopt, settings), "https://127.0.0.1:9/api/player");
  EXPECT_EQ(service_base(" https://[::1]:8/api/player ", settings), "https://[::1]:8/api/player");
  EXPECT_EQ(service_base("", settings), "https://127.0.0.1:9/api/player");
  // One line has one word and the other three, so neither is taken as a setting.
  EXPECT_EQ(service_base(std::nullopt, "serviceUrl\nserviceUrl a b\n"), built_in_service_url());
}

}  // namespace
}  // namespace ov_app::account
