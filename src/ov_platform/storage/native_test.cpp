/*
 * Checks the file storage through its own requests and a real folder: a read, write or remove
 * returns a pending slot at once, and `wait_for` polls that slot until the answer is there. The
 * fixture starts a storage on a folder that does not exist yet; the last tests start one without a
 * folder, start one without a thread, or call `data_folder` alone. Several tests send a batch of
 * requests before their first wait, so what they expect follows from the order of sending, not of
 * waiting.
 */
#include "ov_platform/storage/native.hpp"

#include "ov_platform/testing/helpers.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace ov_platform::storage::native {
namespace {

using ov_platform::testing::read_text;
using ov_platform::testing::ScratchDir;
using ov_platform::testing::wait_for;
using ov_platform::testing::write_text;

// The braces pick the iterator-range constructor, since an iterator of a string_view does not
// convert to a byte.
std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// The order of the members matters: `folder` is built from `scratch` and `storage` from `folder`.
// Destruction runs the other way, so the storage ends before its folder is removed.
class StorageTest : public ::testing::Test {
 protected:
  ScratchDir scratch;
  // `ScratchDir` makes neither of these two levels, so a first write has to create both.
  std::filesystem::path folder = scratch.path() / "data" / "Ombrevel";
  Storage storage = Storage::start_with(folder, &internal::start_thread);
};

TEST_F(StorageTest, WritesCreateTheFolderAndReadBack) {
  auto written = storage.write("settings.txt", bytes_of("volume=3\n"));
  auto read = storage.read("settings.txt");
  EXPECT_EQ(wait_for(written), DoneResult{});
  EXPECT_EQ(wait_for(read), DataResult(bytes_of("volume=3\n"))) << "a read sent after a write sees it";
  EXPECT_EQ(read_text(folder / "settings.txt"), "volume=3\n");
  // The dotted name is the temporary that a write fills and then renames to the target; after a
  // success none is left.
  EXPECT_FALSE(std::filesystem::exists(folder / ".settings.txt.tmp"));
}

// A successful read holds either nothing, for an absent file, or a vector, which has no bytes for
// an empty file. Neither case is an error.
TEST_F(StorageTest, TellsAbsentFilesFromEmptyOnes) {
  auto missing_folder = storage.read("profile.txt");
  EXPECT_EQ(wait_for(missing_folder), DataResult(std::nullopt)) << "no folder yet";
  auto empty = storage.write("keys.txt", {});
  EXPECT_EQ(wait_for(empty), DoneResult{});
  // Asked again now that the write has made the folder: a missing folder and a missing file give
  // the same answer.
  auto missing = storage.read("profile.txt");
  auto zero = storage.read("keys.txt");
  EXPECT_EQ(wait_for(missing), DataResult(std::nullopt));
  EXPECT_EQ(wait_for(zero), DataResult(std::vector<std::uint8_t>{}));
}

TEST_F(StorageTest, KeepsTheOrderOfRequestsOfOneThread) {
  // All six requests are sent before the first wait. The first read stands after the write of "22"
  // and before the remove, so it must see "22"; the second stands after the remove and must see
  // nothing.
  auto first = storage.write("account-forget", bytes_of("1"));
  auto second = storage.write("account-forget", bytes_of("22"));
  auto read = storage.read("account-forget");
  auto removed = storage.remove("account-forget");
  auto gone = storage.read("account-forget");
  auto removed_again = storage.remove("account-forget");
  EXPECT_EQ(wait_for(first), DoneResult{});
  EXPECT_EQ(wait_for(second), DoneResult{});
  EXPECT_EQ(wait_for(read), DataResult(bytes_of("22")));
  EXPECT_EQ(wait_for(removed), DoneResult{});
  EXPECT_EQ(wait_for(gone), DataResult(std::nullopt));
  EXPECT_EQ(wait_for(removed_again), DoneResult{}) << "removing a missing file succeeds";
}

TEST_F(StorageTest, RefusesInvalidNamesBeforeSendingAnything) {
  // The first name is the temporary that a write of "settings.txt" uses, so a caller cannot reach
  // it. The others bring a leading dot, a space, both kinds of slash and bytes outside ASCII.
  for (const std::string_view name :
       {".settings.txt.tmp", ".hidden", "my file", "a/b", "a\\b", "caf\xC3\xA9", "..", ""}) {
    // The error's text is the refused name itself, unchanged.
    const StorageError error{StorageErrorKind::InvalidName, std::string(name)};
    auto read = storage.read(name);
    auto write = storage.write(name, bytes_of("x"));
    auto remove = storage.remove(name);
    // Answered by the call itself: the first take right after it already has the error.
    EXPECT_EQ(read.take(), DataResult(std::unexpected(error))) << name;
    EXPECT_EQ(write.take(), DoneResult(std::unexpected(error))) << name;
    EXPECT_EQ(remove.take(), DoneResult(std::unexpected(error))) << name;
  }
  EXPECT_TRUE(is_valid_name("graphics.txt") && is_valid_name("account-offered") && is_valid_name("a_b.C-9"));
  // A write creates the folder, so its absence shows that no refused write got as far as the disk.
  EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(StorageTest, AFailedWriteLeavesTheOldFileIntact) {
  auto written = storage.write("audio.txt", bytes_of("old"));
  ASSERT_EQ(wait_for(written), DoneResult{});
  // A folder in the way of the temporary file makes the write fail before the rename.
  std::filesystem::create_directories(folder / ".audio.txt.tmp");
  auto refused = storage.write("audio.txt", bytes_of("new"));
  EXPECT_EQ(wait_for(refused),
            DoneResult(std::unexpected(StorageError{StorageErrorKind::Failed, "Is a directory (os error 21)"})));
  // The target changes only by the rename, which the failed write did not reach.
  EXPECT_EQ(read_text(folder / "audio.txt"), "old");
}

TEST_F(StorageTest, ReadsOfAFolderFailWithTheSystemsText) {
  // The name itself is valid, so the refusal comes from the system. A folder gives the system's
  // text, while the FIFO in a later test gives the storage's own "not a regular file".
  std::filesystem::create_directories(folder / "graphics.txt");
  auto read = storage.read("graphics.txt");
  EXPECT_EQ(wait_for(read),
            DataResult(std::unexpected(StorageError{StorageErrorKind::Failed, "Is a directory (os error 21)"})));
}

TEST_F(StorageTest, AWriteRemovesALinkAtTheTemporarysNameRatherThanWritingThroughIt) {
  std::filesystem::create_directories(folder);
  const std::filesystem::path elsewhere = scratch.path() / "elsewhere.txt";
  const std::filesystem::path unmade = scratch.path() / "unmade.txt";
  write_text(elsewhere, "keep");
  // A link to a file and a link to a name where no file is yet (which writing through would create).
  for (const auto& [name, target] : {std::pair{"settings.txt", elsewhere}, std::pair{"keys.txt", unmade}}) {
    // For "settings.txt" this is ".settings.txt.tmp", the path the write is about to use.
    const std::filesystem::path temporary = folder / fmt::format(".{}.tmp", name);
    std::filesystem::create_symlink(target, temporary);
    auto written = storage.write(name, bytes_of("new"));
    EXPECT_EQ(wait_for(written), DoneResult{}) << name;
    EXPECT_EQ(read_text(folder / name), "new") << name;
    // Had the link been kept, the rename would have moved the link itself to the target's name.
    EXPECT_FALSE(std::filesystem::is_symlink(folder / name)) << name;
    // `symlink_status` looks at the link itself. A plain `exists` follows it and would call the
    // link to `unmade` absent even if it were still there.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(temporary))) << name;
  }
  EXPECT_EQ(read_text(elsewhere), "keep");
  EXPECT_FALSE(std::filesystem::exists(unmade));
  // The file is the user's alone.
  EXPECT_EQ(std::filesystem::status(folder / "settings.txt").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(StorageTest, ReadsOfWhatIsNoPlainFileOfTheFolderFailWithoutWaiting) {
  std::filesystem::create_directories(folder);
  write_text(scratch.path() / "elsewhere.txt", "secret");
  std::filesystem::create_symlink(scratch.path() / "elsewhere.txt", folder / "profile.txt");
  // Both links fail with the same error although only one target exists: the link is refused
  // before its target counts. If it were followed, this one would look like an absent file.
  std::filesystem::create_symlink(scratch.path() / "missing.txt", folder / "keys.txt");
  // A FIFO with no writer: opened plainly, its read would wait for one for ever.
  ASSERT_EQ(::mkfifo((folder / "settings.txt").c_str(), 0600), 0);
  write_text(folder / "audio.txt", "");
  // One byte over the limit, to pair with the read of exactly `kLargestRead` bytes at the end of
  // the test.
  std::filesystem::resize_file(folder / "audio.txt", kLargestRead + 1);  // sparse: nothing is written
  const struct {
    std::string_view name;
    std::string_view error;
  } cases[] = {
      {"profile.txt", "Too many levels of symbolic links (os error 40)"},
      {"keys.txt", "Too many levels of symbolic links (os error 40)"},
      {"settings.txt", "not a regular file"},
      {"audio.txt", "larger than 16777216 bytes"},
  };
  for (const auto& c : cases) {
    auto read = storage.read(c.name);
    EXPECT_EQ(wait_for(read), DataResult(std::unexpected(StorageError{StorageErrorKind::Failed, std::string(c.error)})))
        << c.name;
  }
  // A file of the largest size is still read whole.
  std::filesystem::resize_file(folder / "audio.txt", kLargestRead);
  auto largest = storage.read("audio.txt");
  const std::optional<DataResult> got = wait_for(largest);
  // Three layers are checked in turn: the wait got an answer, the answer is no error, and the file
  // was there. It has to be an ASSERT, since the next line dereferences all three.
  ASSERT_TRUE(got && *got && **got);
  EXPECT_EQ((**got)->size(), kLargestRead);
}

TEST(Storage, WithoutADataFolderEveryRequestIsUnavailable) {
  // Only the folder is missing here; the thread is started as in the fixture.
  Storage storage = Storage::start_with(std::nullopt, &internal::start_thread);
  const StorageError error{StorageErrorKind::Unavailable, "no user data directory"};
  auto read = storage.read("settings.txt");
  auto write = storage.write("settings.txt", bytes_of("x"));
  auto remove = storage.remove("settings.txt");
  EXPECT_EQ(wait_for(read), DataResult(std::unexpected(error)));
  EXPECT_EQ(wait_for(write), DoneResult(std::unexpected(error)));
  EXPECT_EQ(wait_for(remove), DoneResult(std::unexpected(error)));
  EXPECT_EQ(to_string(error), "storage unavailable: no user data directory");
}

TEST(Storage, WithoutAThreadEveryRequestIsAnsweredAtOnceAndTheStartIsLogged) {
  ScratchDir scratch;
  // Installed before the storage starts, because the record it has to catch is written during the
  // start.
  ov_platform::testing::CapturingLogger logger;
  Storage storage = Storage::start_with(scratch.path(), &internal::refuse_thread);
  EXPECT_EQ(logger.records(), std::vector<std::string>{"ERROR ov_platform::storage::native: storage: no thread: "
                                                       "Resource temporarily unavailable (os error 11)"});
  const StorageError error{StorageErrorKind::Unavailable, "the storage thread is gone"};
  // `take` is called once with no polling, so the test fails if the answer is not ready when the
  // request returns.
  EXPECT_EQ(storage.read("settings.txt").take(), DataResult(std::unexpected(error)));
  EXPECT_EQ(storage.write("settings.txt", bytes_of("x")).take(), DoneResult(std::unexpected(error)));
  EXPECT_EQ(storage.remove("settings.txt").take(), DoneResult(std::unexpected(error)));
}

TEST(Storage, TheDataFolderFollowsXdgDataHomeThenHome) {
  const auto restore = [](const char* name, const char* value) {
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  };
  const char* old_xdg = std::getenv("XDG_DATA_HOME");
  const char* old_home = std::getenv("HOME");
  // Copied before the first `setenv`, which may invalidate what `getenv` returned. From then on
  // the old pointers only tell whether a variable was set, so that an unset one is unset again
  // rather than left empty.
  const std::string keep_xdg = old_xdg ? old_xdg : "";
  const std::string keep_home = old_home ? old_home : "";

  ::setenv("XDG_DATA_HOME", "/data/x", 1);
  ::setenv("HOME", "/home/k", 1);
  EXPECT_EQ(data_folder(), std::filesystem::path("/data/x/Ombrevel"));
  ::setenv("XDG_DATA_HOME", "relative/x", 1);
  // A relative XDG_DATA_HOME is passed over, and HOME with ".local/share" takes its place.
  EXPECT_EQ(data_folder(), std::filesystem::path("/home/k/.local/share/Ombrevel"));
  ::setenv("XDG_DATA_HOME", "", 1);
  EXPECT_EQ(data_folder(), std::filesystem::path("/home/k/.local/share/Ombrevel"));
  ::unsetenv("HOME");
  // XDG_DATA_HOME is still empty from the step before, so no source is left.
  EXPECT_EQ(data_folder(), std::nullopt);
  ::setenv("HOME", "", 1);
  EXPECT_EQ(data_folder(), std::nullopt);

  // The checks above are EXPECTs, so a failed one still gets here. An ASSERT would return early
  // and leave the changed environment to the tests that follow in this process.
  restore("XDG_DATA_HOME", old_xdg ? keep_xdg.c_str() : nullptr);
  restore("HOME", old_home ? keep_home.c_str() : nullptr);
}

}  // namespace
}  // namespace ov_platform::storage::native
