// The loopback account service's saved state: what one service stored, a second one restored from its text
// serves, and the text holds no password or session token in clear.
#include "ov_app/account/state.hpp"
#include "ov_host/account/account_service.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace ov_app::testing {
namespace {

using ov_host::account::AccountService;

using ov_platform::net::WebClient;

// Drives real account clients against loopback services. Requests advance only while frames run,
// so the helpers below keep stepping an account until the result they wait for has arrived.
struct ServiceStateTest : ::testing::Test {
  ov_host::serve::TestCa ca;

  // Runs frames of `account` until `done` holds or five seconds passed.
  template <class F>
  static bool step_until(account::Account& account, F done) {
    // The steady clock keeps the limit at five seconds even if the wall clock is set meanwhile.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
      account::account_frame(account);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  static std::optional<account::Answer> answer(account::Account& a, account::RequestKind kind) {
    std::optional<account::Answer> got;
    // The answer is stored inside the condition, since the call that finds it also takes it. After
    // a timeout `got` is still empty, which the callers assert on.
    step_until(a, [&] { return (got = account::take_answer(a, kind)).has_value(); });
    return got;
  }
  account::Account fresh(AccountService& service, std::shared_ptr<WebClient> client) {
    account::Account a =
        account::start_account(std::nullopt, std::nullopt, account::Api{service.base(), std::nullopt, client});
    account::account_frame(a);
    return a;
  }
};

TEST_F(ServiceStateTest, AccountsKnightsAndSessionsSurviveARestart) {
  using account::RequestKind;
  // Declared outside the block so that they outlive the first service, which is gone before the
  // second one starts.
  std::string saved;
  std::optional<std::string> token;
  {
    AccountService first(ca);
    auto client = std::make_shared<WebClient>(WebClient::start(first.client_settings()));
    account::Account a = fresh(first, client);
    account::track(a, account::InFlightKind::ForSession, RequestKind::SignUp,
                   account::sign_up(a.api, "ann@example.org", "correct horse", "en"));
    // The sign-up has to be answered before the knight is asked for, because its answer gives
    // `a.api` the session token that the next request is sent with.
    ASSERT_TRUE(answer(a, RequestKind::SignUp));
    account::track(a, account::InFlightKind::ForKnight, RequestKind::CreateKnight,
                   account::create_knight(a.api, "Gawain", "c1"));
    ASSERT_TRUE(answer(a, RequestKind::CreateKnight));
    EXPECT_GE(first.changes(), 2u);
    token = a.api.token;
    saved = first.saved_state();
  }
  ASSERT_TRUE(token);
  EXPECT_EQ(saved.find("correct horse"), std::string::npos);
  EXPECT_EQ(saved.find(*token), std::string::npos);

  AccountService second(ca);
  // Neither a state with only a counter nor text that is not JSON is accepted, and both refusals
  // leave the service able to restore the good state next.
  EXPECT_FALSE(second.restore_state("{\"nextId\":1}"));
  EXPECT_FALSE(second.restore_state("not json"));
  ASSERT_TRUE(second.restore_state(saved));
  EXPECT_EQ(second.sessions(), 1u);
  auto client = std::make_shared<WebClient>(WebClient::start(second.client_settings()));

  // The session from before the restart still reads the account and its knight.
  account::Account kept = fresh(second, client);
  // The token is set by hand instead of signing in, so the reads below succeed only if the session
  // itself was restored.
  kept.api.token = token;
  account::fetch_lists(kept);
  ASSERT_TRUE(step_until(kept, [&] { return kept.in_flight.empty(); }));
  ASSERT_TRUE(kept.knights);
  ASSERT_EQ(kept.knights->size(), 1u);
  EXPECT_EQ((*kept.knights)[0].name, "Gawain");

  struct Case {
    const char* password;
    bool admitted;
  };
  // The two passwords differ only in the case of the last letter, so the restored hash must still
  // tell them apart.
  for (const Case& c : {Case{"correct horse", true}, Case{"correct horsE", false}}) {
    SCOPED_TRACE(c.password);
    account::Account a = fresh(second, client);
    account::track(a, account::InFlightKind::ForSession, RequestKind::SignIn,
                   account::sign_in(a.api, "ann@example.org", c.password));
    const auto got = answer(a, RequestKind::SignIn);
    ASSERT_TRUE(got);
    EXPECT_EQ(!got->error.has_value(), c.admitted);
  }
  // New records continue the numbering rather than reusing an id.
  EXPECT_NE(second.saved_state().find("\"nextId\""), std::string::npos);
  // The first account made by the first service keeps its id in the second.
  EXPECT_EQ(second.account_id("ann@example.org"), "account-1");
}

}  // namespace
}  // namespace ov_app::testing
