/*
 * Drives an `Account` through a held sender, so that no request is answered until the test says
 * so. Requests are numbered from 0 in the order they were sent; a test sends or tracks some, gives
 * one an answer by its number and runs `account_frame`, which applies it. What follows is read
 * from the phase, the lists, the waiting answers and the further requests that the frame itself
 * sent.
 */
#include "ov_app/account/state.hpp"

#include "ov_app/testing/account_service_held.hpp"

#include <gtest/gtest.h>

namespace ov_app::account {
namespace {

KnightRecord knight_with_id(std::string id) {
  KnightRecord record;
  record.id = std::move(id);
  return record;
}
WorldRecord world_with_members(std::string id, std::uint32_t members) {
  WorldRecord record;
  record.id = std::move(id);
  record.memberCount = members;
  return record;
}

// An account past its restore (no credential store, no storage), signed in or not as a test sets it.
struct StateTest : ::testing::Test {
  // Declared before `account`, because members are initialised in this order and the account's
  // `Api` takes a copy of this pointer.
  std::shared_ptr<testing::HeldSender> sender = std::make_shared<testing::HeldSender>();
  Account account = start_account(std::nullopt, std::nullopt, Api{"https://s.test/api/player", std::nullopt, sender});

  // One frame finishes the restore, so each test starts with the phase already settled.
  void SetUp() override { account_frame(account); }
  // Drops the base address given to `Api` above, which is 25 characters long, and leaves the path,
  // such as "/knights".
  std::string url(std::size_t index) const { return sender->request(index).url.substr(25); }
};

// With no store there is no token to find, so the restore goes to its end without sending an
// account check.
TEST_F(StateTest, WithoutACredentialStoreTheSessionStartsSignedOut) {
  EXPECT_EQ(account.phase, AccountPhase::SignedOut);
  EXPECT_EQ(account.restore_step, RestoreStep::Done);
  EXPECT_EQ(sender->count(), 0u);
}

TEST_F(StateTest, TheCheckSetsThePhaseByItsAnswer) {
  struct Case {
    AccountPhase before;
    std::uint16_t status;
    const char* body;
    AccountPhase after;
  };
  // A 404 ends a check that is still open but leaves a signed-in session as it is, while a 401
  // with "expired" ends even that one. In the last case the id is a number where text is expected,
  // so the 200 does not count as signed in.
  const Case cases[] = {
      {AccountPhase::Checking, 503, "<html>", AccountPhase::Unreachable},
      {AccountPhase::Checking, 404, "", AccountPhase::SignedOut},
      {AccountPhase::SignedIn, 404, "", AccountPhase::SignedIn},
      {AccountPhase::SignedIn, 401, R"({"error":"expired"})", AccountPhase::SignedOut},
      {AccountPhase::Checking, 200, R"({"id":"u"})", AccountPhase::SignedIn},
      {AccountPhase::Checking, 200, R"({"id":3})", AccountPhase::SignedOut},
  };
  for (const Case& c : cases) {
    account.phase = c.before;
    check(account);
    // The check was sent just before, so it is the newest request; its number varies, since a
    // successful case also sends the two list requests.
    sender->answer(sender->count() - 1, c.status, c.body);
    account_frame(account);
    EXPECT_EQ(account.phase, c.after) << c.status << " " << c.body;
    account.answers.clear();
    // Drops the list requests left unanswered by a successful check, so that the next case polls
    // its own check alone.
    account.in_flight.clear();
  }
}

// The phase follows the 401 status, but the token is dropped only for the code "unauthenticated".
TEST_F(StateTest, A401ThatIsNotUnauthenticatedKeepsTheToken) {
  account.api.token = "tok";
  account.phase = AccountPhase::Checking;
  check(account);
  sender->answer(0, 401, R"({"error":"other"})");
  account_frame(account);
  EXPECT_EQ(account.phase, AccountPhase::SignedOut);
  EXPECT_EQ(account.api.token, "tok");
}

// The session is forgotten first, yet the refusal still reaches the page that asked, which would
// otherwise wait on a request that has already gone.
TEST_F(StateTest, UnauthenticatedOnAnyRequestSignsOutAndStillAnswers) {
  account.api.token = "tok";
  account.phase = AccountPhase::SignedIn;
  account.account = AccountRecord{};
  track(account, InFlightKind::ForKnight, RequestKind::CreateKnight, create_knight(account.api, "Kay", "c"));
  sender->answer(0, 401, R"({"error":"unauthenticated"})");
  account_frame(account);
  EXPECT_EQ(account.phase, AccountPhase::SignedOut);
  EXPECT_EQ(account.api.token, std::nullopt);
  EXPECT_EQ(account.account, std::nullopt);
  const auto answer = take_answer(account, RequestKind::CreateKnight);
  ASSERT_TRUE(answer && answer->error);
  EXPECT_EQ(answer->error->error, "unauthenticated");
}

// A session the service no longer knows is what signing out was to bring about, so the refusal is
// turned into an answer without an error.
TEST_F(StateTest, ASignOutAnswered401IsASuccess) {
  account.api.token = "tok";
  account.phase = AccountPhase::SignedIn;
  sign_out(account);
  EXPECT_EQ(url(0), "/signout");
  sender->answer(0, 401, R"({"error":"unauthenticated"})");
  account_frame(account);
  const auto answer = take_answer(account, RequestKind::SignOut);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->error, std::nullopt);
  EXPECT_EQ(account.phase, AccountPhase::SignedOut);
}

TEST_F(StateTest, ASignInStoresTheAccountAndFetchesTheLists) {
  track(account, InFlightKind::ForSession, RequestKind::SignIn, sign_in(account.api, "a@b.c", "password12"));
  sender->answer(0, 200, R"({"id":"u1","email":"a@b.c","sessionToken":"tok"})");
  // This one frame takes the token and sends both list requests, numbers 1 and 2. The token has to
  // be in place first, since each request carries it from the moment it is built, as the header
  // below shows.
  account_frame(account);
  EXPECT_EQ(account.phase, AccountPhase::SignedIn);
  EXPECT_TRUE(account.signed_in_this_run);
  EXPECT_EQ(account.api.token, "tok");
  ASSERT_EQ(sender->count(), 3u);
  EXPECT_EQ(url(1), "/knights");
  EXPECT_EQ(url(2), "/worlds");
  EXPECT_EQ(sender->request(1).headers.front().second, "Bearer tok");
  sender->answer(1, 200, R"([{"id":"k1"}])");
  sender->answer(2, 200, R"({"owned":[{"id":"w1","memberCount":1}]})");
  account_frame(account);
  ASSERT_TRUE(account.knights && account.worlds);
  EXPECT_EQ(account.knights->size(), 1u);
  EXPECT_TRUE(account.in_flight.empty());
  EXPECT_EQ(take_answer(account, RequestKind::SignIn)->error, std::nullopt);
}

// A follow-up is tied to a request by kind alone: whichever delete finishes next uses up the
// oldest one, whatever knight that request named. Here request 1 succeeds first and removes a,
// request 0 fails and uses up b's without applying it, and request 2 removes c, so b is left.
TEST_F(StateTest, FollowupsGoOldestFirstAndOnlyOnSuccess) {
  account.knights = std::vector<KnightRecord>{knight_with_id("a"), knight_with_id("b"), knight_with_id("c")};
  account.followups.push_back({RequestKind::DeleteKnight, {Followup::Form::RemoveKnight, "a", ""}});
  account.followups.push_back({RequestKind::DeleteKnight, {Followup::Form::RemoveKnight, "b", ""}});
  account.followups.push_back({RequestKind::DeleteKnight, {Followup::Form::RemoveKnight, "c", ""}});
  for (int i = 0; i < 3; ++i) {
    track(account, InFlightKind::ForNothing, RequestKind::DeleteKnight, delete_knight(account.api, "x", "x"));
  }
  sender->answer(1, 204, "");
  account_frame(account);
  ASSERT_EQ(account.knights->size(), 2u);
  EXPECT_EQ((*account.knights)[0].id, "b");
  sender->answer(0, 409, R"({"error":"knight_busy"})");
  account_frame(account);
  EXPECT_EQ(account.knights->size(), 2u);  // the failure dropped b's follow-up
  sender->answer(2, 204, "");
  account_frame(account);
  ASSERT_EQ(account.knights->size(), 1u);
  EXPECT_EQ((*account.knights)[0].id, "b");
}

// `forget` leaves the requests in flight alone, so an answer that comes after it is still applied.
TEST_F(StateTest, KnightsArrivingAfterForgetFillTheList) {
  account.phase = AccountPhase::SignedIn;
  fetch_lists(account);
  forget(account);
  sender->answer(0, 200, R"([{"id":"k"}])");
  account_frame(account);
  ASSERT_TRUE(account.knights);
  EXPECT_EQ(account.knights->size(), 1u);
}

// The confirmation's answer carries no record, so the new address is known only once "/me" has
// been asked again. The four requests are the confirmation, the check, the knights and the worlds.
TEST_F(StateTest, ConfirmingAnAddressChecksTheAccountAgain) {
  account.phase = AccountPhase::SignedIn;
  track(account, InFlightKind::ForNothing, RequestKind::ConfirmNewEmail, confirm_new_email(account.api, "t"));
  sender->answer(0, 200, "");
  account_frame(account);
  ASSERT_EQ(sender->count(), 2u);
  EXPECT_EQ(url(1), "/me");
  sender->answer(1, 200, R"({"id":"u","email":"new@b.c"})");
  account_frame(account);
  EXPECT_EQ(account.account->email, "new@b.c");
  EXPECT_EQ(sender->count(), 4u);  // and the check's success fetched the lists
}

TEST_F(StateTest, AMemberForAnotherWorldStillCounts) {
  account.worlds = WorldLists{{world_with_members("w1", 2), world_with_members("w2", 0)}, {}};
  account.members = MembersView{"w2", {}};
  // The check request only supplies something to answer; the kind and the world id given to
  // `track` decide how the answer is read and where it counts. World w1 goes from 2 to 3, and the
  // shown members, which are those of w2, stay empty.
  track(account, InFlightKind::ForMember, RequestKind::AddMember, check_account(account.api), "w1");
  sender->answer(0, 201, R"({"id":"m"})");
  account_frame(account);
  EXPECT_EQ(account.worlds->owned[0].memberCount, 3u);
  EXPECT_TRUE(account.members->members.empty());
  apply_followup(account, {Followup::Form::RemoveMember, "m", "w2"});
  EXPECT_EQ(account.worlds->owned[1].memberCount, 0u);  // never below 0
}

// Without an account there is no id to record, and a second call for the same account adds no
// duplicate.
TEST_F(StateTest, MarkOfferedOnceOnly) {
  mark_offered(account);
  EXPECT_TRUE(account.offered.empty());
  account.account.emplace().id = "u1";
  mark_offered(account);
  mark_offered(account);
  EXPECT_EQ(account.offered, std::vector<std::string>{"u1"});
}

// Only the account check moves the phase to `Unreachable`. The status in the error is 0 because no
// HTTP answer came.
TEST_F(StateTest, AnUnreachableAnswerIsOnlyAnAnswerForOtherRequests) {
  account.phase = AccountPhase::SignedIn;
  resend_confirmation(account);
  sender->fail(0, ov_platform::net::WebError::Kind::Unreachable);
  account_frame(account);
  EXPECT_EQ(account.phase, AccountPhase::SignedIn);
  EXPECT_EQ(take_answer(account, RequestKind::ResendConfirmation)->error, ApiError::code_only("unreachable", 0));
}

}  // namespace
}  // namespace ov_app::account
