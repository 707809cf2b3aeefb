/*
 * Checks the keychain in three settings: without a thread, against a real Secret Service, and with
 * a session bus address that leads nowhere. The tests send requests through the public functions
 * and compare the answers from the `Pending`s. They go to the internal client directly only to
 * clean up or to plant an entry.
 */
#include "ov_devices/keychain.hpp"

#include "ov_devices/internal/secret_service.hpp"
#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

namespace ov_platform::keychain {
namespace {

using ov_platform::testing::wait_for;

// Repeats the module's own constant, which is private to it; kind and text must both match for the
// comparisons to hold.
const StorageError kNoThread{StorageErrorKind::Unavailable, "keychain: no keychain thread"};

TEST(Keychain, WithoutAThreadEveryRequestIsUnavailableAtOnce) {
  // Covers both ways to a handle without a thread: a default one, and one whose thread was
  // refused.
  for (Keychain keychain : {Keychain(), start_for_service("Ombrevel-never", &refuse_thread)}) {
    // `take` is called without waiting, so the answer must already be there when the request
    // returns.
    EXPECT_EQ(read_session(keychain).take(), DataResult(std::unexpected(kNoThread)));
    EXPECT_EQ(store_session(keychain, "token").take(), DoneResult(std::unexpected(kNoThread)));
    // Nothing can have been forgotten without a thread: this is a failure, never a success.
    EXPECT_EQ(forget_session(keychain).take(), DoneResult(std::unexpected(kNoThread)));
  }
  EXPECT_EQ(to_string(kNoThread), "storage unavailable: keychain: no keychain thread");
}

// Tests against the real Secret Service run inside scripts/with-keyring, which starts a private session bus
// and an unlocked throw-away keyring. Each test uses a service name of its own.
class SecretServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here leaves `service` empty, which tells `TearDown` that there is nothing to clear.
    if (std::getenv("OV_KEYRING_STARTED") == nullptr) GTEST_SKIP() << "needs scripts/with-keyring";
    // The process id and the test's name keep runs side by side from sharing an entry.
    service =
        fmt::format("Ombrevel-test-{}-{}", ::getpid(), ::testing::UnitTest::GetInstance()->current_test_info()->name());
    keychain = start_for_service(service, &start_thread);
  }
  void TearDown() override {
    // Runs after a failed assertion too, so no entry stays behind. The result is ignored, since
    // the entry may already be gone.
    if (!service.empty()) (void)internal::clear_secret(service, "session");
  }
  std::string service;
  Keychain keychain;
};

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

TEST_F(SecretServiceTest, AFirstRunReadsAbsentAndForgettingNothingSucceeds) {
  auto read = read_session(keychain);
  auto forgotten = forget_session(keychain);
  EXPECT_EQ(wait_for(read), DataResult(std::nullopt));
  EXPECT_EQ(wait_for(forgotten), DoneResult{});
}

TEST_F(SecretServiceTest, StoresReadsReplacesAndForgetsInTheOrderSent) {
  // All six requests are sent before the first wait, so the answers prove the order of the queue:
  // the first read must give the first token although its replacement has already been sent. The
  // two escaped bytes are one UTF-8 letter, which checks that text beyond ASCII comes back
  // unchanged.
  auto stored = store_session(keychain, "tok-\xC3\xA9-1");
  auto read = read_session(keychain);
  auto replaced = store_session(keychain, "tok-2");
  auto read_again = read_session(keychain);
  auto forgotten = forget_session(keychain);
  auto read_after = read_session(keychain);
  EXPECT_EQ(wait_for(stored), DoneResult{});
  EXPECT_EQ(wait_for(read), DataResult(bytes_of("tok-\xC3\xA9-1")));
  EXPECT_EQ(wait_for(replaced), DoneResult{});
  EXPECT_EQ(wait_for(read_again), DataResult(bytes_of("tok-2")));
  EXPECT_EQ(wait_for(forgotten), DoneResult{});
  EXPECT_EQ(wait_for(read_after), DataResult(std::nullopt));
}

TEST_F(SecretServiceTest, ASecretThatIsNotTextIsRefused) {
  // The byte 0xFF never occurs in UTF-8. The secret is planted through the internal client, which
  // takes raw bytes and accepts them, so the refusal comes from reading.
  const std::uint8_t not_text[] = {'a', 0xFF, 0xFE};
  ASSERT_TRUE(internal::store_secret(service, "session", not_text).has_value());
  auto read = read_session(keychain);
  EXPECT_EQ(
      wait_for(read),
      DataResult(std::unexpected(StorageError{StorageErrorKind::Failed, "keychain: a stored secret is not text"})));
}

// Without a reachable Secret Service every operation fails; forgetting must not claim success. The check
// runs in a fresh process whose session bus address leads nowhere.
TEST(Keychain, WithoutASecretServiceEveryOperationFails) {
  // This style runs the test binary again for the child, so the new address is set before that
  // process has used a session bus.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The exit code is 0 only when all three operations report `Unavailable`. The printed text of
  // the read's error is matched as well.
  EXPECT_EXIT(
      {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/ombrevel-bus", 1);
        Keychain keychain = start_for_service("Ombrevel-unreachable", &start_thread);
        auto read = read_session(keychain);
        auto stored = store_session(keychain, "token");
        auto forgotten = forget_session(keychain);
        const auto r = wait_for(read);
        const auto s = wait_for(stored);
        const auto f = wait_for(forgotten);
        const bool all_unavailable = r && !r->has_value() && r->error().kind == StorageErrorKind::Unavailable &&
                                     r->error().text.starts_with("keychain: ") && s && !s->has_value() &&
                                     s->error().kind == StorageErrorKind::Unavailable && f && !f->has_value() &&
                                     f->error().kind == StorageErrorKind::Unavailable;
        std::fprintf(stderr, "%s\n", r && !r->has_value() ? to_string(r->error()).c_str() : "answered");
        std::exit(all_unavailable ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "storage unavailable: keychain: ");
}

}  // namespace
}  // namespace ov_platform::keychain
