/*
 * Checks the error texts and the two file helpers, using real files in a scratch folder for the
 * latter. The marker tests cover the three outcomes of a read: text, absent and error. The removal
 * tests separate a missing file, which counts as success, from a real failure.
 */
#include "ov_update/error.hpp"

#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace ov_update {
namespace {

using ov_platform::testing::ScratchDir;
using ov_platform::testing::write_text;

TEST(UpdateErrorText, EachKindShowsItsOwnText) {
  struct Case {
    UpdateError error;
    std::string text;
  };
  // One row per kind; a new kind needs its own row here, as nothing checks that the list is
  // complete.
  const Case cases[] = {
      {UpdateError::signature(), "the manifest's signature is wrong"},
      {UpdateError::unreadable("x"), "unreadable: x"},
      {UpdateError::unsafe_path("../a"), "unsafe path in the manifest: ../a"},
      {UpdateError::wrong_file("/r/a.bin"), "/r/a.bin: the size or SHA-256 is wrong"},
      {UpdateError::not_newer(41, 42), "version 41 is not newer than 42"},
      {UpdateError::rolled_back(9), "version 9 was rolled back: it did not start"},
      {UpdateError::incomplete(), "not every file is in place"},
      {UpdateError::io_text("fetching ab", OsError{{}, "boom"}), "fetching ab: boom"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error.text(), c.text);
}

TEST(ReadMarkerText, TrimsWhiteSpaceAndTellsAbsentFromEmpty) {
  ScratchDir dir;
  write_text(dir.path() / "current", " 12\r\n  ");
  write_text(dir.path() / "empty", "");
  EXPECT_EQ(read_marker_text(dir.path(), "current").value(), std::optional<std::string>("12"));
  // The inner optional matters here: an empty file yields "" while a missing one yields nullopt,
  // and both are successes of the outer expected.
  EXPECT_EQ(read_marker_text(dir.path(), "empty").value(), std::optional<std::string>(""));
  EXPECT_EQ(read_marker_text(dir.path(), "missing").value(), std::nullopt);
}

TEST(ReadMarkerText, AFolderOrBytesThatAreNotUtf8AreErrors) {
  ScratchDir dir;
  // Linux lets a folder be opened read-only and fails the first read with EISDIR, so this reaches
  // the error branch inside the read loop.
  std::filesystem::create_directory(dir.path() / "folder");
  // The byte 0xFF never occurs in UTF-8.
  write_text(dir.path() / "bad", "1\xFF");
  EXPECT_FALSE(read_marker_text(dir.path(), "folder").has_value());
  const auto bad = read_marker_text(dir.path(), "bad");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().code, std::make_error_code(std::errc::invalid_argument));
}

TEST(RemoveIfPresent, AMissingFileIsRemovedAlready) {
  ScratchDir dir;
  write_text(dir.path() / "a", "x");
  EXPECT_TRUE(remove_if_present(dir.path() / "a").has_value());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "a"));
  // The second call meets ENOENT and still succeeds, so removal can be repeated.
  EXPECT_TRUE(remove_if_present(dir.path() / "a").has_value());
}

TEST(RemoveIfPresent, AFailureIsIoNamingThePath) {
  ScratchDir dir;
  // unlink refuses a folder, which gives a failure other than ENOENT without relying on
  // permissions.
  std::filesystem::create_directories(dir.path() / "d" / "inner");
  const auto removed = remove_if_present(dir.path() / "d");
  ASSERT_FALSE(removed.has_value());
  EXPECT_EQ(removed.error().kind(), UpdateError::Kind::Io);
  EXPECT_TRUE(removed.error().text().starts_with(display(dir.path() / "d") + ": ")) << removed.error().text();
}

}  // namespace
}  // namespace ov_update
