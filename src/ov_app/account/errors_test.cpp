/*
 * Checks the refusal path from raw body to shown sentence, mostly through one table that runs
 * `read_api_error` and feeds its result to `api_error_message`. Separate tests cover what the
 * table does not compare: the record's other fields, the rounding of times and the rewording of a
 * ban for sign-up. The current time is a fixed constant, so the ban texts do not depend on the
 * clock.
 */
#include "ov_app/account/errors.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace ov_app::account {
namespace {

// Midnight makes the ban row come out even: an end of 2026-03-08T00:00:00Z is 259200 seconds away,
// exactly 3 days, while an end of 1 March is past and shows no remaining time.
constexpr double kMessageNow = 1'772'668'800'000.0;  // 2026-03-05T00:00:00Z

// One row: the answer as received, the action asked, and what both stages must give. The last two
// members have defaults, so a row that ends after its text expects a message for the whole form
// and no retry time.
struct MessageCase {
  const char* name;
  std::uint16_t status;
  const char* body;
  RequestKind action;
  // The code after reading, which may differ from the one in the body: a "rate_limited" body whose
  // retryAfter is a string must end as "http_429", since one bad field discards all the plain
  // fields.
  const char* code;
  std::string text;
  FormField field = FormField::None;
  // Compared with the message's retry, not the record's retryAfter, so it is set only where a
  // "rate_limited" body gave a number.
  std::optional<double> retry = std::nullopt;
};

TEST(ApiErrorMessage, ReadsAndWordsEachRefusal) {
  // These general texts stand for codes without wording of their own; the first belongs to
  // statuses from 500 up, the second to those below.
  const std::string ours = "Something went wrong on our side. Try again in a moment.";
  const std::string didnt = "That didn’t work. Try again in a moment.";
  const std::string unreachable =
      "Ombrevel’s accounts can’t be reached right now. Check your connection and try again in a moment. Nothing you "
      "typed is lost.";
  // Several rows differ in one detail to pin a boundary. 501 with HTML is not "unreachable",
  // though 502, 503 and 504 are. An empty code is kept, while null becomes the status's code. A
  // ban without a reason reads, but a null reason fails the whole body and gives "http_403". In
  // the email row only the first issue and its first path segment count. The repeated code shows
  // that the last duplicate wins.
  const MessageCase cases[] = {
      {"503 html", 503, "<html>down</html>", RequestKind::SignIn, "unreachable", unreachable},
      {"502 html", 502, "<html>", RequestKind::SignIn, "unreachable", unreachable},
      {"504 html", 504, "<html>", RequestKind::SignIn, "unreachable", unreachable},
      {"501 html", 501, "<html>down</html>", RequestKind::SignIn, "http_501", ours},
      {"404 empty", 404, "", RequestKind::SignIn, "http_404", didnt},
      {"500 empty object", 500, "{}", RequestKind::SignIn, "http_500", ours},
      {"404 empty code kept", 404, R"({"error":""})", RequestKind::SignIn, "", didnt},
      {"404 null code", 404, R"({"error":null})", RequestKind::SignIn, "http_404", didnt},
      {"rate limited sign-in", 429, R"({"error":"rate_limited","retryAfter":90})", RequestKind::SignIn, "rate_limited",
       "Too many tries. To keep your account safe, sign-in waits a while: try again in 2 minutes.", FormField::None,
       90.0},
      {"rate limited null", 429, R"({"error":"rate_limited","retryAfter":null})", RequestKind::ChangeEmail,
       "rate_limited", "Too many changes of address. Try again in a little while."},
      {"retryAfter string", 429, R"({"error":"rate_limited","retryAfter":"90"})", RequestKind::SignIn, "http_429",
       didnt},
      {"password issue sign-up", 400, R"({"error":"invalid_body","issues":[{"path":["password"]}]})",
       RequestKind::SignUp, "invalid_body", "Use at least 10 characters.", FormField::Password},
      {"password issue sign-in", 400, R"({"error":"invalid_body","issues":[{"path":["password"]}]})",
       RequestKind::SignIn, "invalid_body", "Type your password.", FormField::Password},
      {"empty path", 400, R"({"error":"invalid_body","issues":[{"path":[]}]})", RequestKind::SignUp, "invalid_body",
       "Something in the form isn’t right. Check it and try again."},
      {"number path", 400, R"({"error":"invalid_body","issues":[{"path":[0]}]})", RequestKind::SignUp, "invalid_body",
       "Something in the form isn’t right. Check it and try again."},
      {"email issue", 400, R"({"error":"invalid_body","issues":[{"path":["email","x"]},{"path":["age16"]}]})",
       RequestKind::SignUp, "invalid_body", "That doesn’t look like an email address.", FormField::Email},
      {"ban for good", 403, R"({"error":"banned","ban":{"reason":"  spam!! "}})", RequestKind::SignIn, "banned",
       "This account is banned for good. The moderators’ reason: spam."},
      {"ban for good sign-up", 403, R"({"error":"banned","ban":{"reason":"  spam!! "}})", RequestKind::SignUp, "banned",
       "Accounts can’t be made from this connection. It is banned for good. The moderators’ reason: spam."},
      {"ban with end", 403, R"({"error":"banned","ban":{"reason":"...","until":"2026-03-08T00:00:00Z"}})",
       RequestKind::SignIn, "banned", "This account is banned until 8 March 2026 (in 3 days)."},
      {"ban past end", 403, R"({"error":"banned","ban":{"until":"2026-03-01T00:00:00Z"}})", RequestKind::SignIn,
       "banned", "This account is banned until 1 March 2026."},
      {"ban without record", 403, R"({"error":"banned"})", RequestKind::SignIn, "banned", "This account is banned."},
      {"ban reason null", 403, R"({"error":"banned","ban":{"reason":null}})", RequestKind::SignIn, "http_403", didnt},
      {"knight busy delete", 409, R"({"error":"knight_busy","secondsLeft":30})", RequestKind::DeleteAccount,
       "knight_busy",
       "One of your knights is in a game. Leave the game first, then try again (it is free in 30 seconds)."},
      {"knight busy other", 409, R"({"error":"knight_in_game"})", RequestKind::CreateKnight, "knight_in_game",
       "That knight is in a game. Leave the game first, then try again."},
      {"knight busy zero", 409, R"({"error":"knight_busy","secondsLeft":0})", RequestKind::CreateKnight, "knight_busy",
       "That knight is in a game. Leave the game first, then try again (it is free in a little while)."},
      {"invalid name length", 400, R"({"error":"invalid_name","reason":"length"})", RequestKind::CreateKnight,
       "invalid_name", "At least 3 letters, at most 20.", FormField::Name},
      {"invalid name world", 400, R"({"error":"invalid_name","reason":"odd"})", RequestKind::CreateWorld, "invalid_name",
       "That name won’t do for a world. Choose another.", FormField::Name},
      {"invalid token confirm", 400, R"({"error":"invalid_token"})", RequestKind::ConfirmAccount, "invalid_token",
       "This link has expired or has already been used. Confirm links work for 7 days and only once."},
      {"invalid token password", 400, R"({"error":"invalid_token"})", RequestKind::ChangePassword, "invalid_token",
       "This link has expired or has already been used."},
      {"too many worlds", 409, R"({"error":"too_many"})", RequestKind::CreateWorld, "too_many",
       "You have as many worlds as an account can (3)."},
      {"too many knights", 409, R"({"error":"too_many"})", RequestKind::CreateKnight, "too_many",
       "You have as many knights as an account can (5)."},
      {"invalid password delete", 403, R"({"error":"invalid_password"})", RequestKind::DeleteAccount,
       "invalid_password", "That isn’t your password.", FormField::Password},
      {"invalid password change", 403, R"({"error":"invalid_password"})", RequestKind::ChangePassword,
       "invalid_password", "That isn’t your password.", FormField::CurrentPassword},
      {"unauthenticated", 401, R"({"error":"unauthenticated"})", RequestKind::CreateKnight, "unauthenticated",
       "You’re signed out (perhaps from another device). Sign in again."},
      {"unknown code", 418, R"({"error":"Teapot","extra":{"deep":[1,2,{"x":null}]}})", RequestKind::SignIn, "Teapot",
       didnt},
      {"error null", 500, R"({"error":null,"reason":"x"})", RequestKind::SignIn, "http_500", ours},
      {"repeated code", 400, R"({"error":"same_email","error":"name_taken"})", RequestKind::CreateKnight, "name_taken",
       "A knight by that name is already in Ombrevel. Choose another.", FormField::Name},
  };
  // The row's name is streamed into each check, so a failure tells which case broke. EXPECT lets
  // the loop go on, and one run reports every failing row.
  for (const MessageCase& c : cases) {
    const ApiError error = read_api_error(c.status, c.body);
    EXPECT_EQ(error.error, c.code) << c.name;
    EXPECT_EQ(error.status, c.status) << c.name;
    // Words the record just read rather than one built by hand, so a reading mistake can show up
    // in the text checks as well.
    const ApiMessage message = api_error_message(error, c.action, kMessageNow);
    EXPECT_EQ(message.text, c.text) << c.name;
    EXPECT_EQ(message.field, c.field) << c.name;
    EXPECT_EQ(message.retry, c.retry) << c.name;
  }
}

// Looks at the record itself, because the wording for one code uses few of its fields.
TEST(ReadApiError, KeepsTheFieldsItRead) {
  const ApiError error = read_api_error(409, R"({"error":"knight_busy","secondsLeft":12.5,"retryAfter":-3,
    "reason":"r","ban":null,"issues":[{"path":["name"]}]})");
  EXPECT_EQ(error.secondsLeft, 12.5);
  // Reading keeps a negative number as it is; only `time_from_now` later treats it as no usable
  // time.
  EXPECT_EQ(error.retryAfter, -3.0);
  EXPECT_EQ(error.reason, "r");
  // An explicit null reads as no ban, without failing the other fields.
  EXPECT_EQ(error.ban, std::nullopt);
  EXPECT_EQ(error.issueField, "name");
  // A body that does not read still yields its issues, and 503 none at all.
  EXPECT_EQ(read_api_error(400, R"({"error":5,"issues":[{"path":["email"]}]})").issueField, "email");
  // Here "error":5 makes the plain fields unreadable, and with 503 the reader returns before it
  // looks at the issues. Comparing whole records proves that issueField stayed empty; with 400 the
  // same body yields "email".
  EXPECT_EQ(read_api_error(503, R"({"error":5,"issues":[{"path":["email"]}]})"),
            ApiError::code_only("unreachable", 503));
  // A malformed issues list loses only the issue.
  const ApiError malformed = read_api_error(400, R"({"error":"invalid_body","issues":[{"nopath":1}]})");
  // The issue without a path spoils the list alone; the code comes from the other reading and
  // survives.
  EXPECT_EQ(malformed.error, "invalid_body");
  EXPECT_EQ(malformed.issueField, std::nullopt);
}

TEST(TimeFromNow, RoundsUpThenMovesToTheLargerUnit) {
  const std::pair<double, const char*> cases[] = {
      {1, "in a second"},       {0.2, "in a second"},    {58.5, "in 59 seconds"}, {59.5, "in a minute"},
      {60, "in a minute"},      {90, "in 2 minutes"},    {3599, "in an hour"},    {3600, "in an hour"},
      {3601, "in 2 hours"},     {82801, "tomorrow"},     {86400, "tomorrow"},     {86401, "in 2 days"},
      {0, "in a little while"}, {-5, "in a little while"}, {1e300, "in 213503982334602 days"},
  };
  for (const auto& [seconds, words] : cases) EXPECT_EQ(time_from_now(true, seconds), words) << seconds;
  // NaN compares false with everything, so a check for zero or less would not catch it; infinity
  // is above zero and needs the finite check too.
  EXPECT_EQ(time_from_now(true, std::nan("")), "in a little while");
  EXPECT_EQ(time_from_now(true, INFINITY), "in a little while");
  // The flag outweighs a good number: 30 would otherwise read "in 30 seconds".
  EXPECT_EQ(time_from_now(false, 30), "in a little while");
}

TEST(SignUpBanText, ReplacesOnlyTheFirstSubject) {
  // The second sentence keeps its subject. A ban's reason follows the opening words and may hold
  // the same phrase, which must stay as written.
  EXPECT_EQ(sign_up_ban_text("This account is x. This account is y."), "It is x. This account is y.");
  // A text without the phrase comes back unchanged.
  EXPECT_EQ(sign_up_ban_text("nothing"), "nothing");
}

}  // namespace
}  // namespace ov_app::account
