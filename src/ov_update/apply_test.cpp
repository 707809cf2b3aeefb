/*
 * Runs `apply_step` against a local HTTPS service and a scratch install root, then checks the
 * files left behind, the bytes counted and the requests the service saw. `plan_for` publishes a
 * release and builds its plan, the tests arrange files or faulty replies around it, and `run`
 * carries the steps out in order. The byte counters live in the fixture and add up over repeated
 * runs within a test. The last test drives `HashingWriter` alone.
 */
#include "ov_update/apply.hpp"

#include "ov_update/testing/release.hpp"

#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>

namespace ov_update {
namespace {

using ov_host::serve::HttpReply;
using ov_platform::testing::read_text;
using ov_platform::testing::ScratchDir;
using ov_host::serve::TestCa;
using ov_platform::testing::write_text;
using testing::Release;
using testing::sha_of;
using testing::SigningKey;
using testing::UpdateService;

// Must give the same path that `fetch_file` builds from the base address, or faults and request
// counts would miss the download.
std::string files_path(std::string_view content) { return "/native/files/" + sha256_hex(sha_of(content)); }

// One scratch install root, a service publishing a release, and what a worker hands to `apply_step`.
class ApplyTest : public ::testing::Test {
 protected:
  // The service's certificate comes from the test's own authority, so downloads must be told to
  // accept that root.
  ApplyTest() : service_(ca_) { settings_.tls.extra_roots_pem = ca_.root_pem(); }

  Plan plan_for(const Release& release, std::optional<std::uint64_t> reuse = std::nullopt) {
    service_.publish(release, key_);
    const std::string text = release.json();
    // The plan is built from the manifest's JSON text, so it passes through the real parser.
    auto parsed = manifest::parse(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    auto plan = build_plan(root_.path(), std::make_shared<const manifest::Manifest>(std::move(*parsed)), reuse);
    EXPECT_TRUE(plan.has_value()) << plan.error().text();
    return std::move(*plan);
  }

  // Runs every step once, giving the first error.
  std::expected<void, UpdateError> run(const Plan& plan) {
    for (std::size_t i = 0; i < plan.steps.size(); ++i) {
      // A new context for each step starts `attempt` at zero, while `done_` carries on across
      // steps.
      FetchContext context{base_, settings_, share_, done_};
      auto applied = apply_step(plan, i, context);
      // Recorded before the error check, so a failing step leaves its count too.
      attempts_.push_back(context.attempt.load());
      if (!applied) return applied;
    }
    return {};
  }

  std::filesystem::path in(std::uint64_t version, std::string_view path) const {
    return version_dir(root_.path(), version) / path;
  }

  // Every file of the version folder, relative, with ".part" names among them if any were left.
  std::vector<std::string> listing(std::uint64_t version) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(version_dir(root_.path(), version))) {
      if (entry.is_regular_file()) names.push_back(entry.path().lexically_relative(version_dir(root_.path(), version)).string());
    }
    // Directory iteration has no fixed order; sorting lets the tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
  }

  TestCa ca_;
  SigningKey key_;
  // Members are built in this order: the service needs `ca_` before it, and `base_` below asks the
  // service for its address.
  UpdateService service_;
  ScratchDir root_;
  ov_platform::net::DownloadSettings settings_;
  ov_platform::net::DownloadShare share_;
  std::string base_ = service_.base();
  std::atomic<std::uint64_t> done_{0};
  std::vector<std::uint64_t> attempts_;
};

TEST_F(ApplyTest, FetchesFilesAndSplitsOnlyTheMissingPiecesOfAPack) {
  const Release release = Release(5).binary("bin").file("a/one", "one").pack(
      {{"p/1", "11"}, {"p/2", "222"}, {"p/3", "3333"}, {"p/4", "4"}, {"p/5", "55555"}});
  const Plan plan = plan_for(release);
  // Three of the five pack members are in place already: the pack is still fetched whole, two are split out.
  write_text(in(5, "p/1"), "11");
  write_text(in(5, "p/3"), "3333");
  write_text(in(5, "p/4"), "4");
  write_text(in(5, "p/5"), "wrong");
  write_text(in(5, "p/5"), "55555");
  ASSERT_TRUE(run(plan).has_value());
  for (const auto& entry : release.installed_files()) EXPECT_EQ(read_text(in(5, entry.path)), entry.content) << entry.path;
  EXPECT_EQ(listing(5), (std::vector<std::string>{"a/one", "ombrevel", "p/1", "p/2", "p/3", "p/4", "p/5"}));
  // 3 bytes for "bin", 3 for "one" and 2 + 3 + 4 + 1 + 5 = 15 for the whole pack, though only p/2
  // was absent.
  EXPECT_EQ(done_.load(), 3u + 3u + 15u);
  for (std::size_t i = 0; i < plan.steps.size(); ++i) EXPECT_TRUE(plan.done[i].load());
}

TEST_F(ApplyTest, FillsEveryPathOfABlobFromOneThatMatches) {
  // Equal contents make one blob with two paths, so the binary and this blob give the two steps
  // counted below.
  const Release release = Release(5).binary("bin").file("x", "same").file("y", "same");
  const Plan plan = plan_for(release);
  write_text(in(5, "ombrevel"), "bin");
  write_text(in(5, "y"), "same");
  ASSERT_TRUE(run(plan).has_value());
  EXPECT_EQ(read_text(in(5, "x")), "same");
  // Zero bytes in both steps: everything came from files already in the folder.
  EXPECT_EQ(attempts_, (std::vector<std::uint64_t>{0, 0}));
  EXPECT_EQ(service_.count(files_path("same")), 0u);
}

TEST_F(ApplyTest, TakesMatchingFilesFromTheReusedVersionAndDownloadsChangedOnes) {
  const Release old = Release(4).binary("bin").file("kept", "kept").file("edited", "orig");
  for (const auto& entry : old.installed_files()) write_text(in(4, entry.path), entry.content);
  write_text(in(4, "manifest.json"), old.json());
  // The old manifest still promises "orig" here, so only a check of the file's content can tell
  // that it changed.
  write_text(in(4, "edited"), "tampered");
  const Release release = Release(5).binary("bin").file("new/kept", "kept").file("also", "kept").file("e", "orig");
  const Plan plan = plan_for(release, 4);
  ASSERT_TRUE(run(plan).has_value());
  EXPECT_EQ(read_text(in(5, "new/kept")), "kept");
  EXPECT_EQ(read_text(in(5, "also")), "kept");
  EXPECT_EQ(read_text(in(5, "e")), "orig");
  EXPECT_EQ(service_.count(files_path("kept")), 0u);
  EXPECT_EQ(service_.count(files_path("orig")), 1u) << "the reused copy no longer matches";
  // One file under three names: "kept" in version 4, "new/kept" and "also" in version 5. A copy
  // instead of a link would leave the count lower.
  EXPECT_EQ(std::filesystem::hard_link_count(in(4, "kept")), 3u);
}

TEST_F(ApplyTest, BadBodiesFailTheStepAndLeaveNoPartialFile) {
  struct Case {
    const char* name;
    std::string body;
    std::string error;
  };
  const std::string content = "content";
  // Against the 7 bytes of "content", the bodies have 8, 6 and 7. The first fails as a download
  // error that names the digest; the others arrive and fail the check afterwards.
  const Case cases[] = {
      {"one byte more", content + "!", "fetching " + sha256_hex(sha_of(content)) + ": more bytes than the manifest says"},
      {"one byte less", content.substr(1), ": the size or SHA-256 is wrong"},
      {"wrong digest", "CONTENT", ": the size or SHA-256 is wrong"},
  };
  for (const Case& c : cases) {
    // Set before `plan_for` publishes the release, so the test relies on publishing to leave the
    // fault in place.
    service_.fault(files_path(content), HttpReply::with(c.body));
    const Plan plan = plan_for(Release(5).binary(content));
    const auto applied = run(plan);
    ASSERT_FALSE(applied.has_value()) << c.name;
    EXPECT_TRUE(applied.error().text().ends_with(c.error)) << c.name << ": " << applied.error().text();
    // This also readies the next case: a binary left in the shared root could match and spare the
    // download. The folder itself exists, since the step makes it before fetching.
    EXPECT_TRUE(listing(5).empty()) << c.name;
    EXPECT_FALSE(plan.done[0].load());
  }
}

TEST_F(ApplyTest, AShortPackIsAWrongFileAndLeavesNothingBehind) {
  const Release release = Release(5).binary("bin").pack({{"a", "aa"}, {"b", "bb"}});
  // The pack is "aabb". Although the 3 bytes served hold all of "a", nothing is split out, because
  // the pack is checked as a whole first.
  service_.fault(files_path(release.pack_bytes(0)), HttpReply::with("aab"));
  const Plan plan = plan_for(release);
  const auto applied = run(plan);
  ASSERT_FALSE(applied.has_value());
  EXPECT_EQ(applied.error().kind(), UpdateError::Kind::WrongFile);
  // The binary stays, having been finished by the step before the pack's.
  EXPECT_EQ(listing(5), (std::vector<std::string>{"ombrevel"}));
}

TEST_F(ApplyTest, ARetriedStepCleansUpAndCompletes) {
  const Release release = Release(5).binary("bin").pack({{"a", "aa"}, {"b", "bb"}});
  const Plan plan = plan_for(release);
  // The names an interrupted attempt would leave: the pack of step 1, and the temporary for
  // extracting "a".
  write_text(in(5, "1.pack.part"), "stale");
  write_text(in(5, "a.part"), "stale");
  ASSERT_TRUE(run(plan).has_value());
  EXPECT_EQ(listing(5), (std::vector<std::string>{"a", "b", "ombrevel"}));
}

TEST_F(ApplyTest, AnEmptyBlobIsFetchedWithALimitOfZero) {
  const Plan plan = plan_for(Release(5).binary(""));
  ASSERT_TRUE(run(plan).has_value());
  EXPECT_EQ(read_text(in(5, "ombrevel")), "");
  service_.fault(files_path(""), HttpReply::with("x"));
  // Without this the empty file in place would match and the faulty reply would never be asked
  // for. The single byte "x" then exceeds the limit of zero.
  std::filesystem::remove(in(5, "ombrevel"));
  EXPECT_FALSE(run(plan).has_value());
}

TEST(HashingWriter, RefusesAWritePastTheSizeWritingNothing) {
  ScratchDir dir;
  const int fd = ::open((dir.path() / "f").c_str(), O_WRONLY | O_CREAT, 0644);
  // Takes over the descriptor, so the test does not close it.
  HashingWriter writer(fd, 3);
  const std::uint8_t bytes[] = {1, 2, 3, 4};
  const auto refused = writer.write(bytes);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().text, "more bytes than the manifest says");
  // Succeeds only if the refusal above left the allowance at 3; the digest below shows that the
  // refused bytes were not hashed either.
  ASSERT_TRUE(writer.write_all(std::span(bytes, 3)).has_value());
  EXPECT_EQ(writer.allowed(), 0u);
  EXPECT_EQ(writer.finish(), sha256_of(std::span(bytes, 3)));
}

}  // namespace
}  // namespace ov_update
