/*
 * Checks which addresses are accepted, how errors read, and what happens when the opener is really
 * launched. The launch tests put a shell script named `xdg-open` in a scratch folder and point
 * PATH at it, so no browser starts. The script leaves a file beside itself, and the tests poll for
 * that file because `open_url` returns without waiting for its child. PATH belongs to the whole
 * process, so the fixture puts it back after each test.
 */
#include "ov_platform/open_url.hpp"

#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

namespace ov_platform {
namespace {

using ov_platform::testing::eventually;
using ov_platform::testing::read_text;
using ov_platform::testing::ScratchDir;
using ov_platform::testing::write_text;

TEST(OpenUrl, OpensOnlyPlainWebAddresses) {
  struct Case {
    std::string_view address;
    bool web;
  };
  const Case cases[] = {
      {"https://aka.ms/vs/17/release/vc_redist.x64.exe", true},
      {"HTTP://Example.org/terms", true},
      {"https://example.org/caf\xC3\xA9", true},
      {"https://", false},
      {"http:/x", false},
      {"ftp://example.org", false},
      {"file:///etc/passwd", false},
      {"https://example.org/a b", false},
      {"https://example.org/\"x", false},
      {"https://example.org/\tx", false},
      {"https://example.org/\xC2\x85", false},
      {"https://example.org/\xE3\x80\x80", false},
      {"https://example.org/\xFF", false},
      {"", false},
      {"http://a", true},
      // The eighth byte starts a two-byte character: the first eight bytes cut it.
      {"http://\xC3\xA9xample.org", false},
      {"http://x\xC3\xA9", true},
  };
  for (const Case& c : cases) EXPECT_EQ(is_web_address(c.address), c.web) << c.address;
  // The refusal comes before the thread starter is called, so this line starts neither a thread
  // nor a process.
  EXPECT_EQ(open_url("javascript:alert(1)"), std::unexpected(OpenUrlError{OpenUrlError::Kind::NotWeb, {}}));
}

TEST(OpenUrl, DisplaysItsErrorsWithoutTheAddress) {
  EXPECT_EQ(to_string({OpenUrlError::Kind::NotWeb, {}}), "only web addresses are opened");
  EXPECT_EQ(to_string({OpenUrlError::Kind::Failed, "No such file or directory (os error 2)"}),
            "could not open the page: No such file or directory (os error 2)");
}

class OpenUrlWithPath : public ::testing::Test {
 protected:
  void SetUp() override { keep_path = std::getenv("PATH") ? std::getenv("PATH") : ""; }
  void TearDown() override { ::setenv("PATH", keep_path.c_str(), 1); }
  ScratchDir scratch;
  std::string keep_path;
};

TEST_F(OpenUrlWithPath, HandsTheAddressToXdgOpenAsOneArgument) {
  const auto opener = scratch.path() / "xdg-open";
  // The script writes the argument count and the first argument to a side file, then renames it,
  // so the poll below cannot find a half-written `opened`.
  write_text(opener,
             "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"$(dirname \"$0\")/opened.part\"\n"
             "mv \"$(dirname \"$0\")/opened.part\" \"$(dirname \"$0\")/opened\"\n");
  ::chmod(opener.c_str(), 0755);
  ::setenv("PATH", (scratch.path().string() + ":/usr/bin:/bin").c_str(), 1);
  // A shell would split this at `;` and `&` and expand `$(true)`; the expected "1|" prefix shows
  // it arrived as one argument.
  const std::string address = "https://example.org/a;b&c=$(true)'";
  EXPECT_EQ(open_url(address), (std::expected<void, OpenUrlError>()));
  ASSERT_TRUE(eventually([&] { return std::filesystem::exists(scratch.path() / "opened"); }));
  EXPECT_EQ(read_text(scratch.path() / "opened"), "1|" + address);
}

TEST_F(OpenUrlWithPath, ReportsAnOpenerThatCannotStart) {
  ::setenv("PATH", scratch.path().c_str(), 1);
  // PATH names only the scratch folder, which holds no opener here, so the spawn itself reports
  // error 2.
  EXPECT_EQ(open_url("https://example.org"),
            std::unexpected(OpenUrlError{OpenUrlError::Kind::Failed, "No such file or directory (os error 2)"}));
}

// Without a thread to wait for it, the opener is not started at all: a child nobody reaps would stay a zombie
// for as long as the game runs.
TEST_F(OpenUrlWithPath, StartsNoOpenerWhenNoThreadCanWaitForIt) {
  const auto opener = scratch.path() / "xdg-open";
  write_text(opener, "#!/bin/sh\necho $$ > \"$(dirname \"$0\")/ran\"\n");
  ::chmod(opener.c_str(), 0755);
  ::setenv("PATH", (scratch.path().string() + ":/usr/bin:/bin").c_str(), 1);
  const auto opened = open_url("https://example.org", &internal::refuse_thread);
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error().kind, OpenUrlError::Kind::Failed);
  EXPECT_EQ(opened.error().text, "Resource temporarily unavailable (os error 11)");
  // Absence can only be shown by letting time pass, so this check spends its full second when the
  // test succeeds.
  EXPECT_FALSE(eventually([&] { return std::filesystem::exists(scratch.path() / "ran"); }, std::chrono::seconds(1)))
      << "the opener ran, and no one reaps it";
}

}  // namespace
}  // namespace ov_platform
