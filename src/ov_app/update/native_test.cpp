/*
 * Runs the updater against signed releases published on a test service and installed into a
 * scratch root, then checks the marker files, the slot, the log and the list of requests the
 * service received. A Scene holds these parts, and its run() calls run_update on the test's own
 * thread, so the final status is there as soon as it returns. The version switch is driven by
 * writing markers such as `current` and `starting` and calling settle_versions, with either a real
 * child process or a starter that only records the program. The last test replaces the thread
 * starter, so no update thread is created.
 */
#include "ov_app/update/native.hpp"

#include "ov_update/layout.hpp"
#include "ov_update/testing/release.hpp"

#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace ov_app::update::native {
namespace {

using ov_platform::testing::CapturingLogger;
using ov_platform::testing::eventually;
using ov_host::serve::HttpReply;
using ov_platform::testing::read_text;
using ov_platform::testing::ScratchDir;
using ov_host::serve::TestCa;
using ov_platform::testing::write_text;
using ov_update::testing::Release;
using ov_update::testing::SigningKey;
using ov_update::testing::UpdateService;

// The manifest's path on the service; its signature is served at the same path with ".sig" added.
const std::string kLatest = "/native/linux-x86_64/latest.json";

// The executable of a test release: a script that records its arguments beside the versions folder.
std::string recording_binary(std::uint64_t version) {
  // `$0` is the executable inside the version folder, so two folders up from there is the install
  // root, where started_line() looks. `$*` joins the arguments with spaces: "--flag" and "two
  // words" give "5 --flag two words", and no arguments leave a space after the number.
  return fmt::format("#!/bin/sh\necho \"{} $*\" >> \"$(dirname \"$0\")/../../started.txt\"\n", version);
}

// A scratch install root with a service, and the records a run is handed.
struct Scene {
  // The source is filled in through a mutable pointer and only then stored as pointer to const,
  // the form run_update takes. Both retry waits are zero, because the defaults of one and four
  // seconds would be slept through in each test whose step keeps failing.
  Scene() : service_(ca_) {
    auto source = std::make_shared<UpdateSource>();
    source->base_url = service_.base();
    source->public_key = key_.public_key();
    source->download.tls.extra_roots_pem = ca_.root_pem();
    source->retry_waits = {std::chrono::milliseconds(0), std::chrono::milliseconds(0)};
    source_ = source;
  }

  const std::filesystem::path& root() const { return root_.path(); }
  // Whether the started version has written its whole line: the shell makes the file before it writes.
  bool started_line() const {
    // The closing newline is the sign that the line is complete; checking only that the file
    // exists could read it while still empty.
    const auto text = read_text(root() / "started.txt");
    return text.has_value() && !text->empty() && text->back() == '\n';
  }

  // Installs `release` as a complete version.
  void install(const Release& release) {
    for (const auto& entry : release.installed_files()) {
      write_text(ov_update::version_dir(root(), release.version()) / entry.path, entry.content);
    }
    // The manifest separates a complete version from the partial folders that other tests lay out
    // by writing the release's files alone.
    write_text(ov_update::version_dir(root(), release.version()) / "manifest.json", release.json());
  }

  // Does the start request's part by setting `running`, then checks that run_update cleared it,
  // whatever the outcome. The slot outlives the call, so a second run in the same test sees flags
  // such as `newer_required` that were set in between.
  UpdateStatus run(std::uint64_t running) {
    slot_->running.store(true);
    run_update(root(), source_, slot_, running);
    EXPECT_FALSE(slot_->running.load());
    return update_status(*slot_);
  }

  static std::string message(const UpdateStatus& status) { return status.message ? *status.message : ""; }

  // Must stay declared before `service_`: members are built in declaration order, and the
  // service's constructor is given this authority.
  TestCa ca_;
  SigningKey key_;
  UpdateService service_;
  ScratchDir root_;
  std::shared_ptr<const UpdateSource> source_;
  std::shared_ptr<UpdateSlot> slot_ = std::make_shared<UpdateSlot>();
};

class RunUpdateTest : public ::testing::Test, public Scene {};

TEST_F(RunUpdateTest, InstallsANewerVersionBesideTheRunningOne) {
  // Both releases hold "assets/kept" with the same content, so the run can take it from the
  // installed version 5, and the request count for that file must stay zero.
  const Release running = Release(5).binary(recording_binary(5)).file("assets/kept", "kept");
  install(running);
  write_text(root() / "current", "5");
  const Release newer = Release(6).binary(recording_binary(6)).file("assets/kept", "kept").pack({{"assets/n", "new"}});
  service_.publish(newer, key_);
  CapturingLogger logger(ov_base::LogLevelFilter::Info);
  EXPECT_EQ(run(5).kind, UpdateStatus::Kind::Ready);
  EXPECT_EQ(read_text(root() / "current"), "6");
  EXPECT_EQ(read_text(root() / "previous"), "5");
  EXPECT_EQ(read_text(ov_update::version_dir(root(), 6) / "assets" / "n"), "new");
  EXPECT_EQ(service_.count("/native/files/" + ov_update::sha256_hex(ov_update::testing::sha_of("kept"))), 0u);
  // What is left to download is the new executable and the pack, whose single file "new" adds 3
  // bytes.
  EXPECT_EQ(slot_->bytes_total.load(), recording_binary(6).size() + 3);
  EXPECT_EQ(slot_->bytes_done.load(), slot_->bytes_total.load());
  const auto records = logger.records();
  EXPECT_NE(std::find(records.begin(), records.end(),
                      fmt::format("INFO ov_app::update::native: update: version 6: 2 files to fetch, 2 downloads, {} bytes",
                                  recording_binary(6).size() + 3)),
            records.end());
  EXPECT_EQ(records.back(), "INFO ov_app::update::native: update: Ready");

  // The next run finds it installed and does not ask the service.
  const std::size_t asked = service_.requests().size();
  EXPECT_EQ(run(5).kind, UpdateStatus::Kind::Ready);
  EXPECT_EQ(service_.requests().size(), asked);
}

// The signature alone settles the question when version 5 is installed with its manifest, so the
// manifest itself is never requested. With `newer_required` set, the same finding is no longer
// good news and becomes a failure that asks the user to try later.
TEST_F(RunUpdateTest, ARunningVersionThatIsTheSignedNewestIsCurrentAfterOneSmallDownload) {
  const Release running = Release(5);
  install(running);
  service_.publish(running, key_);
  EXPECT_EQ(run(5).kind, UpdateStatus::Kind::Current);
  EXPECT_EQ(service_.requests(), (std::vector<std::string>{kLatest + ".sig"}));
  slot_->newer_required.store(true);
  EXPECT_EQ(message(run(5)), kNotYetMessage);
}

TEST_F(RunUpdateTest, EachRefusalEndsWithItsMessage) {
  struct Case {
    const char* name;
    std::function<void(Scene&)> arrange;
    UpdateStatus::Kind kind;
    std::string_view message;
  };
  // A second key pair that the scene's source does not know, so a manifest signed with it cannot
  // pass verification.
  const SigningKey other;
  const Case cases[] = {
      {"an older signed manifest replayed",
       [](Scene& t) { t.service_.publish(Release(4), t.key_); }, UpdateStatus::Kind::Current, ""},
      {"another key", [&other](Scene& t) { t.service_.publish(Release(6), other); },
       UpdateStatus::Kind::Failed, kVerifyMessage},
      {"another platform", [](Scene& t) { t.service_.publish(Release(6, "windows-x86_64"), t.key_); },
       UpdateStatus::Kind::Failed, kVerifyMessage},
      {"an unsafe path", [](Scene& t) { t.service_.publish(Release(6).file("../a", "a"), t.key_); },
       UpdateStatus::Kind::Failed, kVerifyMessage},
      {"a rejected version",
       [](Scene& t) {
         write_text(t.root() / "rejected", "6");
         t.service_.publish(Release(6), t.key_);
       },
       UpdateStatus::Kind::Current, ""},
      {"a rejected version that is required",
       [](Scene& t) {
         // The last argument is what makes version 6 required. The rejection still holds, but the
         // user is now told about the rollback, where the case before ends quietly as Current.
         write_text(t.root() / "rejected", "6");
         t.service_.publish(Release(6, "linux-x86_64", 4), t.key_);
       },
       UpdateStatus::Kind::Failed, kRolledBackMessage},
      {"below current",
       [](Scene& t) {
         // Version 6 is newer than the running 5 but older than the 7 that `current` names, so the
         // run fails and does not move `current` backwards.
         write_text(t.root() / "current", "7");
         t.service_.publish(Release(6), t.key_);
       },
       UpdateStatus::Kind::Failed, kConnectionMessage},
      {"a signature over 64 bytes",
       [](Scene& t) { t.service_.fault(kLatest + ".sig", HttpReply::with(std::string(65, 's'))); },
       UpdateStatus::Kind::Failed, kConnectionMessage},
      {"a redirect to http",
       [](Scene& t) {
         // The release is published whole first, so the replaced answer for the manifest is the
         // only thing that can stop the run.
         t.service_.publish(Release(6), t.key_);
         t.service_.fault(kLatest, HttpReply::redirect("http://127.0.0.1:1/latest.json"));
       },
       UpdateStatus::Kind::Failed, kConnectionMessage},
      {"a body one byte long",
       [](Scene& t) {
         // The planned file has 6 bytes and the reply 7, beginning with the right ones. Such a
         // body counts as a failed download, hence the connection message and not the verification
         // one.
         const Release release = Release(6).binary("binary");
         t.service_.publish(release, t.key_);
         t.service_.fault("/native/files/" + ov_update::sha256_hex(ov_update::testing::sha_of("binary")),
                          HttpReply::with("binary+"));
       },
       UpdateStatus::Kind::Failed, kConnectionMessage},
  };
  for (const Case& c : cases) {
    // A new scene for each case keeps markers, requests and slot flags from leaking into the next;
    // the fixture's own scene is not used here.
    Scene scene;
    scene.install(Release(5));
    c.arrange(scene);
    const UpdateStatus status = scene.run(5);
    EXPECT_EQ(status.kind, c.kind) << c.name << ": " << status.printed();
    EXPECT_EQ(message(status), c.message) << c.name;
  }
}

// Version 6's files are on disk without its manifest, so it does not yet count as installed. For
// each step fetch_worker adds the bytes fetched to the total and subtracts those planned, so steps
// that fetch nothing bring the total down to 0.
TEST_F(RunUpdateTest, FilesLeftByAnInterruptedUpdateAreKeptAndNothingIsDownloaded) {
  install(Release(5));
  const Release six = Release(6).file("assets/a", "a").pack({{"assets/b", "b"}, {"assets/c", "c"}});
  for (const auto& entry : six.installed_files()) {
    write_text(ov_update::version_dir(root(), 6) / entry.path, entry.content);
  }
  service_.publish(six, key_);
  EXPECT_EQ(run(5).kind, UpdateStatus::Kind::Ready);
  for (const std::string& target : service_.requests()) EXPECT_FALSE(target.starts_with("/native/files/")) << target;
  EXPECT_EQ(slot_->bytes_total.load(), 0u) << "the total follows what was really fetched";
  EXPECT_TRUE(ov_update::is_installed(root(), 6));
}

TEST_F(RunUpdateTest, AStepThatFailsThreeTimesEndsTheRunAfterTwoRetries) {
  const Release release = Release(6).binary("binary");
  service_.publish(release, key_);
  // A body cut short, 3 bytes of 6, served again on each attempt.
  service_.fault("/native/files/" + ov_update::sha256_hex(ov_update::testing::sha_of("binary")), HttpReply::with("bin"));
  CapturingLogger logger(ov_base::LogLevelFilter::Info);
  EXPECT_EQ(message(run(5)), kConnectionMessage);
  std::size_t retries = 0;
  // Attempts 1 and 2 log this line and wait; attempt 3 stores the error instead, so three attempts
  // leave two records.
  for (const std::string& record : logger.records()) retries += record.ends_with(": trying again") ? 1 : 0;
  EXPECT_EQ(retries, 2u);
  EXPECT_EQ(slot_->bytes_done.load(), 0u) << "failed attempts are not progress";
}

TEST_F(RunUpdateTest, ASecondHolderOfTheLockIsBusy) {
  std::filesystem::create_directories(root());
  const int fd = ::open((root() / "update.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  // An flock lock belongs to the open file description, so this descriptor conflicts with the one
  // the run opens although both are in one process, just as another window would.
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(message(run(5)), kBusyMessage);
  ::close(fd);
  // The lock is taken before the service is asked, so a busy run sends no request.
  EXPECT_TRUE(service_.requests().empty());
}

TEST_F(RunUpdateTest, ARootThatCannotBeCreatedIsADiskError) {
  // A regular file in the middle of the path makes creating the folder fail for any user, which a
  // permission bit would not do for the superuser.
  write_text(root() / "file", "x");
  slot_->running.store(true);
  run_update(root() / "file" / "root", source_, slot_, 5);
  EXPECT_EQ(message(update_status(*slot_)), kDiskMessage);
}

TEST_F(RunUpdateTest, FromFirstRunToReadyThenTheSwitchStartsAndRollsBack) {
  // A first run: version 5's folder holds only its executable, `current` names it.
  write_text(ov_update::version_dir(root(), 5) / "ombrevel", "placeholder");
  write_text(root() / "current", "5");
  // The published version equals the running one, yet the run ends as Ready, not Current, because
  // the folder is incomplete. The script's line read further down shows that the placeholder
  // executable was replaced.
  const Release five = Release(5).binary(recording_binary(5)).file("assets/a", "a");
  service_.publish(five, key_);
  EXPECT_EQ(run(5).kind, UpdateStatus::Kind::Ready);
  EXPECT_TRUE(ov_update::is_installed(root(), 5));

  // No starter is passed, so a real process is spawned. `starting` is written before the spawn and
  // can be read at once, while the script's output has to be waited for.
  settle_versions(root(), {"--flag", "two words"});
  EXPECT_EQ(read_text(root() / "starting"), "5 1");
  ASSERT_TRUE(eventually([&] { return started_line(); }));
  EXPECT_EQ(read_text(root() / "started.txt"), "5 --flag two words\n");

  // Version 6 arrives, then fails to come up twice: the switch rejects it and starts 5 again.
  const Release six = Release(6).binary(recording_binary(6));
  service_.publish(six, key_);
  EXPECT_EQ(run(5).kind, UpdateStatus::Kind::Ready);
  // Stands for two starts that did not come up: the recorded 2 reaches kAttemptLimit, so the
  // switch rolls back before it starts anything.
  write_text(root() / "starting", "6 2");
  // Without this the line written by the earlier start would satisfy started_line() at once.
  std::filesystem::remove(root() / "started.txt");
  // The empty list is explicit because the default would hand over the test program's own
  // arguments.
  settle_versions(root(), {});
  EXPECT_EQ(read_text(root() / "rejected"), "6");
  EXPECT_EQ(read_text(root() / "current"), "5");
  EXPECT_FALSE(std::filesystem::exists(root() / "previous"));
  // The rollback resets the count to 0 before the usual increment, so version 5 begins again at 1.
  EXPECT_EQ(read_text(root() / "starting"), "5 1");
  ASSERT_TRUE(eventually([&] { return started_line(); }));
  EXPECT_EQ(read_text(root() / "started.txt"), "5 \n");

  // From now on the update thread does not offer 6 again.
  EXPECT_EQ(run(5).kind, UpdateStatus::Kind::Current);
}

// A starter that records what it would start.
std::vector<std::filesystem::path>& started_programs() {
  // ProcessStarter is a plain function pointer and cannot carry state, so the record is a static
  // list, which each test or case has to clear before calling the switch.
  static std::vector<std::filesystem::path> programs;
  return programs;
}
std::expected<void, std::error_code> record_start(const std::filesystem::path& program, const std::vector<std::string>&) {
  started_programs().push_back(program);
  return {};
}

TEST(SettleVersions, CountsAttemptsAndRollsBackOnlyToAnExistingPreviousVersion) {
  struct Case {
    const char* name;
    std::optional<std::string> starting;
    std::optional<std::string> previous;
    bool previous_folder;
    std::string starting_after;
    std::string started;
  };
  // `current` is 7 throughout. A count is used only if it names that version: "6 5" is read as 0
  // and becomes "7 1". "7 2" reaches the limit; with a usable 3 the result is "3 1", otherwise 7
  // is started once more and the count goes on to "7 3".
  const Case cases[] = {
      {"no attempt yet", std::nullopt, std::nullopt, false, "7 1", "7"},
      {"one attempt", "7 1", std::nullopt, false, "7 2", "7"},
      {"another version", "6 5", std::nullopt, false, "7 1", "7"},
      {"no space", "7", std::nullopt, false, "7 1", "7"},
      {"attempt not a number", "7 x", std::nullopt, false, "7 1", "7"},
      {"second failure", "7 2", "3", true, "3 1", "3"},
      {"no previous", "7 2", std::nullopt, false, "7 3", "7"},
      {"previous is current", "7 2", "7", true, "7 3", "7"},
      {"previous folder gone", "7 2", "3", false, "7 3", "7"},
  };
  for (const Case& c : cases) {
    ScratchDir root;
    // The trailing newline checks that reading a marker accepts one.
    write_text(root.path() / "current", "7\n");
    if (c.starting) write_text(root.path() / "starting", *c.starting);
    if (c.previous) write_text(root.path() / "previous", *c.previous);
    // An empty folder is enough, since roll_back only asks whether the folder exists and
    // record_start runs nothing.
    if (c.previous_folder) std::filesystem::create_directories(ov_update::version_dir(root.path(), 3));
    started_programs().clear();
    settle_versions(root.path(), {}, record_start);
    EXPECT_EQ(read_text(root.path() / "starting"), c.starting_after) << c.name;
    // Fatal on purpose: the next line indexes the first element, which must exist.
    ASSERT_EQ(started_programs().size(), 1u) << c.name;
    EXPECT_EQ(started_programs()[0], ov_update::version_dir(root.path(), std::stoull(c.started)) / "ombrevel") << c.name;
  }
}

TEST(SettleVersions, NothingInstalledStartsNothing) {
  ScratchDir root;
  CapturingLogger logger;
  started_programs().clear();
  settle_versions(root.path(), {}, record_start);
  EXPECT_TRUE(started_programs().empty());
  EXPECT_EQ(logger.records(),
            (std::vector<std::string>{"ERROR ov_app::update::native: update: could not restart: nothing is installed"}));
}

TEST(SpawnUpdateThread, ASecondStartWhileRunningDoesNothingAndAFailedStartFails) {
  auto slot = std::make_shared<UpdateSlot>();
  const StartRequest request{"/nonexistent", std::make_shared<UpdateSource>(), slot, 1};
  slot->running.store(true);
  // Downloading differs from the Checking that a start publishes, so a start that wrongly went
  // ahead would show in the status.
  set_status(*slot, UpdateStatus{UpdateStatus::Kind::Downloading, nullptr});
  spawn_update_thread(request, [](std::string, std::move_only_function<void()>) -> std::expected<void, std::error_code> {
    ADD_FAILURE() << "started while running";
    return {};
  });
  EXPECT_EQ(update_status(*slot).kind, UpdateStatus::Kind::Downloading);

  slot->running.store(false);
  // A value left from an earlier run, which the start must zero even though its thread never comes
  // up.
  slot->bytes_total.store(9);
  spawn_update_thread(request, [](std::string, std::move_only_function<void()>) -> std::expected<void, std::error_code> {
    return std::unexpected(std::make_error_code(std::errc::resource_unavailable_try_again));
  });
  const UpdateStatus status = update_status(*slot);
  EXPECT_EQ(status.printed(), fmt::format("Failed(\"{}\")", kConnectionMessage));
  // If `running` stayed set here, each later start would be taken for a second one and do nothing.
  EXPECT_FALSE(slot->running.load());
  EXPECT_EQ(slot->bytes_total.load(), 0u);
}

}  // namespace
}  // namespace ov_app::update::native
