/*
 * Checks `build_plan` and the version helpers on scratch install roots. `manifest_of` turns a
 * described release into the parsed manifest that `build_plan` takes, while `install` lays a
 * release out on disk, to be reused or to stand as the current version. Contents are short
 * strings, so the expected byte counts are simply their lengths.
 */
#include "ov_update/plan.hpp"

#include "ov_update/testing/release.hpp"

#include "ov_platform/testing/helpers.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <limits>

namespace ov_update {
namespace {

using ov_platform::testing::ScratchDir;
using ov_platform::testing::write_text;
using testing::Release;

// Goes straight to the reader without a signature, since `build_plan` takes a manifest that was
// verified before.
std::shared_ptr<const manifest::Manifest> manifest_of(const Release& release) {
  const std::string text = release.json();
  auto parsed = manifest::parse(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  EXPECT_TRUE(parsed.has_value()) << parsed.error().text();
  // Filled after parsing, as `verify_manifest` does, so that the manifest owns its bytes.
  parsed->bytes.assign(text.begin(), text.end());
  return std::make_shared<const manifest::Manifest>(std::move(*parsed));
}

// Installs `release` as a complete version folder.
void install(const std::filesystem::path& root, const Release& release) {
  for (const auto& entry : release.installed_files()) write_text(version_dir(root, release.version()) / entry.path, entry.content);
  // `is_installed` looks for this file and reuse reads it; without it the folder would count as
  // incomplete.
  write_text(version_dir(root, release.version()) / "manifest.json", release.json());
}

TEST(BuildPlan, SharedContentsAreOneBlobAndOneDownload) {
  ScratchDir root;
  const Release release = Release(5)
                              .binary("same")
                              .file("a", "same")
                              .file("b", "bee")
                              .pack({{"p/b", "bee"}, {"p/c", "cee"}, {"p/d", "dee"}})
                              .pack({{"q/b", "bee"}, {"q/c", "cee"}});
  const auto plan = build_plan(root.path(), manifest_of(release), std::nullopt);
  ASSERT_TRUE(plan.has_value()) << plan.error().text();
  ASSERT_EQ(plan->blobs.size(), 4u);  // same, bee, cee, dee
  EXPECT_EQ(plan->blobs[0].paths, (std::vector<std::string>{"ombrevel", "a"}));
  EXPECT_EQ(plan->blobs[1].paths, (std::vector<std::string>{"b", "p/b", "q/b"}));
  ASSERT_EQ(plan->steps.size(), 3u) << "binary, b, the first pack; the second pack brings nothing new";
  const PackFetch& pack = *plan->steps[2].pack;
  // Only "cee" and "dee" are new in the first pack, as "bee" already came with the single file
  // `b`.
  EXPECT_EQ(plan->steps[2].blobs, (std::vector<std::size_t>{2, 3}));
  ASSERT_EQ(pack.pieces.size(), 3u);
  // The repeated "bee" keeps its place at the front of the pack but introduces no blob.
  EXPECT_FALSE(pack.pieces[0].blob.has_value());
  EXPECT_EQ(pack.pieces[1].blob, std::optional<std::size_t>(2));
  EXPECT_EQ(pack.size, 9u) << "every member counts, repeats included";
  // "same" once, "bee" once, and the first pack whole. Without merging, the total would be 4 + 4 +
  // 3 + 9 + 6 = 26.
  EXPECT_EQ(plan->bytes_to_fetch(), 4u + 3u + 9u);
  EXPECT_EQ(plan->download_count(), 3u);
  EXPECT_TRUE(std::filesystem::is_directory(version_dir(root.path(), 5)));
}

// The manifest is built by hand because only the declared sizes matter; no content of such a
// length has to exist.
TEST(BuildPlan, APackPast2To64BytesIsRefused) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  const struct {
    const char* name;
    std::vector<std::uint64_t> sizes;
    bool refused;
  } cases[] = {
      {"2^63 + 2^63", {std::uint64_t{1} << 63, std::uint64_t{1} << 63}, true},
      {"2^64 - 1 and one byte more", {kMax, 1}, true},
      {"exactly 2^64 - 1", {kMax - 1, 1}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir root;
    auto manifest = std::make_shared<manifest::Manifest>();
    manifest->version = 3;
    manifest::Pack pack;
    pack.sha256.fill(0xAB);
    for (std::size_t i = 0; i < c.sizes.size(); ++i) {
      manifest::File file{fmt::format("p/{}", i), {}, c.sizes[i]};
      // Different digests keep the members separate contents, even in the first case, where their
      // sizes are equal.
      file.sha256.fill(static_cast<std::uint8_t>(i + 1));
      pack.files.push_back(std::move(file));
    }
    manifest->packs.push_back(std::move(pack));
    const auto plan = build_plan(root.path(), manifest, std::nullopt);
    if (c.refused) {
      ASSERT_FALSE(plan.has_value());
      std::string digest;
      // The pack's digest is 32 bytes of 0xAB, so its text is "ab" 32 times.
      for (int i = 0; i < 32; ++i) digest += "ab";
      EXPECT_EQ(plan.error().text(), "unreadable: the pack " + digest + " holds more than 18446744073709551615 bytes");
      EXPECT_FALSE(std::filesystem::exists(version_dir(root.path(), 3))) << "refused before the folder is made";
    } else {
      ASSERT_TRUE(plan.has_value()) << plan.error().text();
      // Packs are planned last, so the final step is the pack's. Its sum, (2^64 - 2) + 1, reaches
      // the limit without passing it.
      EXPECT_EQ(plan->steps.back().pack->size, kMax);
    }
  }
}

TEST(BuildPlan, ReusedContentsGetTheirSourceAndCostNothing) {
  ScratchDir root;
  install(root.path(), Release(4).binary("old").file("x/kept", "kept"));
  const Release release = Release(5).binary("new").file("y/kept", "kept").file("z", "");
  const auto plan = build_plan(root.path(), manifest_of(release), 4);
  ASSERT_TRUE(plan.has_value());
  // The paths differ between the versions (`x/kept`, `y/kept`), so the match is by content, and
  // the source is the old path.
  EXPECT_EQ(plan->blobs[1].source, std::optional<std::string>("x/kept"));
  EXPECT_FALSE(plan->blobs[0].source.has_value());
  // Only "new" costs bytes: "kept" has a source and `z` is empty.
  EXPECT_EQ(plan->bytes_to_fetch(), 3u);
  EXPECT_EQ(plan->download_count(), 1u) << "a missing file of size 0 is no download";
  // The binary and the empty `z` both lack a source, so two blobs are counted against one
  // download.
  EXPECT_EQ(plan->blobs_to_fetch(), 2u);

  // The file `x/kept` stays on disk, but reuse goes by the manifest alone. Planning version 5 a
  // second time is allowed because no marker refuses it.
  std::filesystem::remove(version_dir(root.path(), 4) / "manifest.json");
  const auto without = build_plan(root.path(), manifest_of(release), 4);
  ASSERT_TRUE(without.has_value());
  EXPECT_FALSE(without->blobs[1].source.has_value()) << "a reused version without its manifest lends nothing";
}

TEST(BuildPlan, MarkersRefuseRejectedAndOlderVersions) {
  struct Case {
    const char* name;
    const char* rejected;
    const char* current;
    bool current_installed;
    std::string error;  // empty: a plan
  };
  // The cases cover both sides of each rule: the padded " 5\n" is still read as 5, an equal
  // version is refused only when installed, and text that is no version is an error rather than an
  // absent marker.
  const Case cases[] = {
      {"rejected", " 5\n", nullptr, false, "version 5 was rolled back: it did not start"},
      {"below current", nullptr, "6", false, "version 5 is not newer than 6"},
      {"equal and installed", nullptr, "5", true, "version 5 is not newer than 5"},
      {"equal but incomplete", nullptr, "5", false, ""},
      {"rejected another", "4", "4", false, ""},
      {"bad current", nullptr, "12a", false, ": current: 12a"},
      {"negative current", nullptr, "-3", false, ": current: -3"},
  };
  for (const Case& c : cases) {
    // A new root for each case keeps one case's markers and folders from deciding the next.
    ScratchDir root;
    if (c.rejected) write_text(root.path() / "rejected", c.rejected);
    if (c.current) write_text(root.path() / "current", c.current);
    if (c.current_installed) install(root.path(), Release(5));
    const auto plan = build_plan(root.path(), manifest_of(Release(5)), std::nullopt);
    if (c.error.empty()) {
      EXPECT_TRUE(plan.has_value()) << c.name;
      EXPECT_FALSE(is_installed(root.path(), 5)) << c.name << ": the plan removes manifest.json";
      continue;
    }
    ASSERT_FALSE(plan.has_value()) << c.name;
    // Only the end is compared, since a bad marker's error is built with the root, which changes
    // from case to case.
    EXPECT_TRUE(plan.error().text().ends_with(c.error)) << c.name << ": " << plan.error().text();
  }
}

TEST(VersionHelpers, FoldersMarkersAndCompleteness) {
  ScratchDir root;
  EXPECT_EQ(version_dir(root.path(), 7), root.path() / "versions" / "7");
  // The name exists but is a directory, so this checks the regular-file test and not mere
  // existence.
  std::filesystem::create_directories(version_dir(root.path(), 7) / "manifest.json");
  EXPECT_FALSE(is_installed(root.path(), 7)) << "a folder named manifest.json";
  // The plus is allowed by `parse_version`, and the trailing space and newline are trimmed before
  // it runs.
  write_text(root.path() / "current", "+7 \n");
  EXPECT_EQ(read_marker(root.path(), "current").value(), std::optional<std::uint64_t>(7));
  EXPECT_EQ(read_marker(root.path(), "previous").value(), std::nullopt);
  // One text per reason: nothing at all, a sign without digits, a minus, 2^64 (one past the
  // largest value), and a space between digits.
  for (const char* bad : {"", "+", "-1", "18446744073709551616", "1 2"}) {
    write_text(root.path() / "current", bad);
    EXPECT_FALSE(read_marker(root.path(), "current").has_value()) << bad;
  }
  // The largest 64-bit value must still parse, so the overflow check may not refuse one step too
  // early.
  EXPECT_EQ(parse_version("18446744073709551615"), std::optional<std::uint64_t>(18446744073709551615u));
}

}  // namespace
}  // namespace ov_update
