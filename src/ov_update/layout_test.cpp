/*
 * Runs `commit_version`, `write_atomic` and `find_install_root` on real files in scratch folders.
 * A commit test lays out the old state with `install` and `write_text`, takes a finished plan from
 * `staged`, hands it to `commit_version` and reads the markers and version folders back. No
 * download takes part: `staged` writes the release's files itself and sets the done flags. Scratch
 * folders are made per test, or per case inside a loop, so no state passes from one to the next.
 */
#include "ov_update/layout.hpp"

#include "ov_update/testing/release.hpp"

#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <sys/stat.h>

namespace ov_update {
namespace {

using ov_platform::testing::read_text;
using ov_platform::testing::ScratchDir;
using ov_platform::testing::write_text;
using testing::Release;

// A plan for `release` whose every step is done and whose files are in place.
Plan staged(const std::filesystem::path& root, const Release& release, std::optional<std::uint64_t> reuse) {
  const std::string text = release.json();
  auto parsed = manifest::parse(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  // `parse` leaves `bytes` empty, and the commit writes them out as `manifest.json`. Without this
  // line the comparison with `release.json()` in the first commit test would fail.
  parsed->bytes.assign(text.begin(), text.end());
  auto plan = build_plan(root, std::make_shared<const manifest::Manifest>(std::move(*parsed)), reuse);
  EXPECT_TRUE(plan.has_value()) << plan.error().text();
  for (const auto& entry : release.installed_files()) write_text(version_dir(root, release.version()) / entry.path, entry.content);
  // There is one flag per step, and a single false one makes the commit refuse the plan.
  for (std::size_t i = 0; i < plan->steps.size(); ++i) plan->done[i].store(true);
  return std::move(*plan);
}

// Writes no executable and no data: `manifest.json` alone makes a folder count for `is_installed`,
// as the linked-folder test shows with version 2.
void install(const std::filesystem::path& root, std::uint64_t version) {
  write_text(version_dir(root, version) / "manifest.json", Release(version).json());
}

TEST(WriteAtomic, ReplacesTheTargetAndLeavesNoNewFile) {
  ScratchDir dir;
  write_text(dir.path() / "current", "old");
  // A ".new" file left by an earlier failure must not block the next write; it is overwritten and
  // then renamed away.
  write_text(dir.path() / "current.new", "left from a failure");
  ASSERT_TRUE(write_atomic(dir.path() / "current", std::string_view("7")).has_value());
  EXPECT_EQ(read_text(dir.path() / "current"), "7");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "current.new"));
  // The parent folder is not created on the way, so a target in a missing folder is an error.
  EXPECT_FALSE(write_atomic(dir.path() / "missing" / "x", std::string_view("1")).has_value());
}

TEST(CommitVersion, MakesTheVersionCurrentAndKeepsTheOneBefore) {
  ScratchDir root;
  install(root.path(), 3);
  install(root.path(), 4);
  write_text(root.path() / "current", "4");
  write_text(root.path() / "starting", "4 1");
  // "beta" and "7a" are not version numbers, and "9" is a number but no folder. The clean-up has
  // to pass over all three.
  std::filesystem::create_directories(root.path() / "versions" / "beta");
  std::filesystem::create_directories(root.path() / "versions" / "7a");
  write_text(root.path() / "versions" / "9", "a plain file");
  const Release release = Release(5).file("assets/a", "a");
  // Version 4 is current before the commit, so it becomes `previous`. That leaves 3 as the one
  // real version folder that no marker names.
  ASSERT_TRUE(commit_version(staged(root.path(), release, 4)).has_value());
  EXPECT_EQ(read_text(root.path() / "current"), "5");
  EXPECT_EQ(read_text(root.path() / "previous"), "4");
  EXPECT_FALSE(std::filesystem::exists(root.path() / "starting"));
  EXPECT_EQ(read_text(version_dir(root.path(), 5) / "manifest.json"), release.json());
  EXPECT_FALSE(std::filesystem::exists(version_dir(root.path(), 3))) << "neither current nor previous";
  for (const char* kept : {"4", "5", "beta", "7a", "9"}) {
    EXPECT_TRUE(std::filesystem::exists(root.path() / "versions" / kept)) << kept;
  }
  struct stat info {};
  ASSERT_EQ(::stat((version_dir(root.path(), 5) / "ombrevel").c_str(), &info), 0);
  // The mask drops the file type bits from `st_mode` and leaves the permissions to compare.
  EXPECT_EQ(info.st_mode & 0777, 0755u);
}

TEST(CommitVersion, NeverRemovesTheRunningVersion) {
  ScratchDir root;
  install(root.path(), 2);  // running, but not named by any marker
  install(root.path(), 3);
  write_text(root.path() / "current", "3");
  // Afterwards `current` is 5 and `previous` is 3, so the last argument alone keeps folder 2.
  ASSERT_TRUE(commit_version(staged(root.path(), Release(5), 3), 2).has_value());
  EXPECT_TRUE(std::filesystem::exists(version_dir(root.path(), 2)));
}

TEST(CommitVersion, CleanUpNeverFollowsLinksOutOfTheInstallRoot) {
  ScratchDir root;
  ScratchDir outside;
  const std::filesystem::path away = outside.path() / "away";  // a folder that looks like an installed version
  write_text(away / "manifest.json", "kept");
  write_text(away / "data" / "a", "kept");
  write_text(outside.path() / "file", "kept");
  install(root.path(), 5);
  write_text(root.path() / "current", "5");
  const std::filesystem::path versions = root.path() / "versions";
  // Both links carry plain version numbers, neither of them current or previous, so their names do
  // not spare them. They stay because they are links.
  std::filesystem::create_directory_symlink(away, versions / "4");
  std::filesystem::create_symlink(outside.path() / "file", versions / "3");
  // A real old version whose manifest and one folder are links out of the root.
  std::filesystem::create_directories(version_dir(root.path(), 2));
  std::filesystem::create_symlink(away / "manifest.json", version_dir(root.path(), 2) / "manifest.json");
  std::filesystem::create_directory_symlink(away / "data", version_dir(root.path(), 2) / "data");
  // A real file and a link side by side in a subfolder: the removal must descend into real folders
  // yet delete a link as an entry, without touching its target.
  write_text(version_dir(root.path(), 2) / "sub" / "own", "removed");
  std::filesystem::create_symlink(outside.path() / "file", version_dir(root.path(), 2) / "sub" / "link");

  // Created before the commit, so that the warnings logged during it are among the records checked
  // below.
  ov_platform::testing::CapturingLogger logger;
  ASSERT_TRUE(commit_version(staged(root.path(), Release(6), 5)).has_value());
  EXPECT_EQ(read_text(root.path() / "previous"), "5");
  EXPECT_EQ(read_text(away / "manifest.json"), "kept");
  EXPECT_EQ(read_text(away / "data" / "a"), "kept");
  EXPECT_EQ(read_text(outside.path() / "file"), "kept");
  EXPECT_TRUE(std::filesystem::is_symlink(versions / "4")) << "left where it is";
  EXPECT_TRUE(std::filesystem::is_symlink(versions / "3")) << "left where it is";
  // `symlink_status` looks at the entry itself, so a link left under this name would count as
  // still existing.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(version_dir(root.path(), 2))))
      << "a real folder goes, its links with it";
  EXPECT_TRUE(is_installed(root.path(), 5) && is_installed(root.path(), 6));
  const auto records = logger.records();
  for (const char* name : {"3", "4"}) {
    const std::string want =
        "WARN ov_update::layout: update: clean-up leaves " + display(versions / name) + ": not a folder";
    EXPECT_NE(std::find(records.begin(), records.end(), want), records.end()) << want;
  }
}

TEST(CommitVersion, CleanUpLeavesALinkedVersionsFolderAlone) {
  ScratchDir root;
  ScratchDir outside;
  install(outside.path(), 2);  // neither marker names it: a plain folder of the root would go
  install(outside.path(), 3);
  // From here on, paths under `versions` in the root lead into the other scratch folder, including
  // the files `staged` writes for version 5.
  std::filesystem::create_directory_symlink(outside.path() / "versions", root.path() / "versions");
  write_text(root.path() / "current", "3");
  ov_platform::testing::CapturingLogger logger;
  ASSERT_TRUE(commit_version(staged(root.path(), Release(5), std::nullopt)).has_value());
  EXPECT_EQ(read_text(root.path() / "current"), "5");
  // The commit itself goes through the link and succeeds; just the clean-up stops, so version 2
  // survives although no marker names it.
  EXPECT_TRUE(is_installed(outside.path(), 2));
  const std::string want =
      "WARN ov_update::layout: update: clean-up leaves " + display(root.path() / "versions") + ": not a folder";
  const auto records = logger.records();
  EXPECT_NE(std::find(records.begin(), records.end(), want), records.end()) << want;
}

TEST(CommitVersion, AnUnfinishedStepChangesNothing) {
  ScratchDir root;
  Plan plan = staged(root.path(), Release(5), std::nullopt);
  // Clears one flag of an otherwise complete plan, so the refusal can have no other cause.
  plan.done[0].store(false);
  const auto committed = commit_version(std::move(plan));
  ASSERT_FALSE(committed.has_value());
  EXPECT_EQ(committed.error().text(), "not every file is in place");
  // The steps are checked before anything is written: neither the marker nor the version's
  // `manifest.json` has appeared.
  EXPECT_FALSE(std::filesystem::exists(root.path() / "current"));
  EXPECT_FALSE(is_installed(root.path(), 5));
}

TEST(CommitVersion, MarkersDecideTheFallback) {
  struct Case {
    const char* name;
    const char* current;
    std::optional<std::uint64_t> reuse;
    bool install_fallback;
    std::optional<std::string> previous;  // what `previous` holds afterwards
    bool ok;
  };
  // `previous` is written for a version that can be started again. Committing 5 over a `current`
  // of 5 leaves no other version, and 4 has no folder here, so both end without the marker. "7a"
  // is no number, and the commit fails rather than guess.
  const Case cases[] = {
      {"no current, no reuse", nullptr, std::nullopt, false, std::nullopt, true},
      {"fallback equals the new version", "5", std::nullopt, false, std::nullopt, true},
      {"fallback not installed", "4", std::nullopt, false, std::nullopt, true},
      {"bad current", "7a", std::nullopt, false, std::nullopt, false},
  };
  for (const Case& c : cases) {
    ScratchDir root;
    Plan plan = staged(root.path(), Release(5), c.reuse);
    // Written after the plan is built, so the outcome shows that the commit reads the marker
    // itself.
    if (c.current) write_text(root.path() / "current", c.current);
    const auto committed = commit_version(std::move(plan));
    EXPECT_EQ(committed.has_value(), c.ok) << c.name;
    // A missing file reads as an empty optional, which is how the cases without a `previous`
    // compare equal.
    EXPECT_EQ(read_text(root.path() / "previous"), c.previous) << c.name;
    if (!c.ok) {
      EXPECT_TRUE(committed.error().text().starts_with(display(root.path()))) << c.name;
      // A refused commit must leave even an unreadable marker as it was.
      EXPECT_EQ(read_text(root.path() / "current"), c.current) << c.name;
    }
  }
}

TEST(CommitVersion, WritesExtremeVersionsAsBareDigits) {
  // The two ends of the range: 0 is a version like the others, not a sign for "none", and the
  // largest value needs all 20 digits.
  for (const std::uint64_t version : {std::uint64_t{0}, std::uint64_t{18446744073709551615u}}) {
    ScratchDir root;
    ASSERT_TRUE(commit_version(staged(root.path(), Release(version), std::nullopt)).has_value());
    EXPECT_EQ(read_text(root.path() / "current"), std::to_string(version));
  }
}

TEST(FindInstallRoot, OnlyTheExactLayoutCounts) {
  ScratchDir dir;
  const std::filesystem::path root = dir.path() / "game";
  write_text(root / "current", "7");
  // No executable exists in this test. Recognition rests on the shape of the path and on the
  // `current` file written above.
  EXPECT_EQ(find_install_root(root / "versions" / "7" / "ombrevel")->running, 7u);
  // The folder's number may have a leading plus sign, so "+8" counts as a version.
  EXPECT_EQ(find_install_root(root / "versions" / "+8" / "ombrevel")->root, root);
  // Names are compared with their case, and nothing may follow `ombrevel`. The last path has the
  // right shape, but no `current` lies beside its `versions`.
  for (const auto& path : {root / "versions" / "7" / "Ombrevel", root / "versions" / "7" / "ombrevel.exe",
                           root / "versions" / "7a" / "ombrevel", root / "Versions" / "7" / "ombrevel",
                           dir.path() / "other" / "versions" / "7" / "ombrevel"}) {
    EXPECT_FALSE(find_install_root(path).has_value()) << path;
  }
}

}  // namespace
}  // namespace ov_update
