/*
 * Feeds literal JSON bodies to the answer decoders and compares the whole record, one field or the
 * refusal. The bodies come as `WebResponse` values from `ok_answer`, or are built by hand where
 * the status matters, so no request is sent and the tests share no state. The world name and
 * deadline tests pass their text straight to the function. The present time is an argument of
 * `deadline_words`, so its results do not hang on the clock.
 */
#include "ov_app/account/knights.hpp"
#include "ov_app/account/records.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace ov_app::account {
namespace {

// Copies the text byte for byte, without checking it, so broken JSON reaches the decoder as
// written.
ov_platform::net::WebResponse ok_answer(std::string_view body) { return {200, {body.begin(), body.end()}}; }

TEST(WorldRecord, ReadsByTheRecordRules) {
  EXPECT_EQ(decode_world(ok_answer("{}")), WorldRecord{});
  EXPECT_EQ(decode_world(ok_answer(R"({"id":"a","id":"b"})"))->id, "b");
  // The largest count that fits; the list below holds the next number, 4294967296, which must fail
  // rather than wrap to 0.
  EXPECT_EQ(decode_world(ok_answer(R"({"memberCount":4294967295})"))->memberCount, 4294967295u);
  EXPECT_EQ(decode_world(ok_answer(R"({"savedAt":null,"ownerKnight":"Ann"})"))->ownerKnight, "Ann");
  // The unknown "x" comes first and nests arrays and objects: its value must be skipped to its own
  // end, or "name" and "open" after it would be misread.
  const auto world = decode_world(ok_answer(R"({"x":{"y":[1,[2,{"z":null}]]},"name":"Home","open":true})"));
  ASSERT_TRUE(world);
  EXPECT_EQ(world->name, "Home");
  EXPECT_TRUE(world->open);
  for (const char* body : {R"({"memberCount":4294967296})", R"({"memberCount":-1})", R"({"memberCount":2.0})",
                           R"({"name":null})", R"({"open":"yes"})", "[]", "{", R"({"id":"a"} x)", "nope"}) {
    // 201 instead of the usual 200 shows that the refusal carries the status of the answer itself.
    EXPECT_EQ(decode_world({201, {body, body + std::strlen(body)}}), std::unexpected(ApiError::bad_answer(201)))
        << body;
  }
}

TEST(AccountRecord, ReadsBanAndLastPlayed) {
  const auto account = decode_me(ok_answer(R"({"id":"u1","email":"a@b.c","confirmed":true,"confirmBy":null,
    "ban":{"reason":"x","until":null},"last":{"worldId":null},"pendingEmail":"n@b.c"})"));
  ASSERT_TRUE(account);
  EXPECT_EQ(account->ban, (Ban{"x", std::nullopt}));
  // An object with a null id is a present `LastPlayed` with nothing in it; "last":null below gives
  // no `LastPlayed` at all.
  EXPECT_EQ(account->last, LastPlayed{});
  EXPECT_EQ(account->pendingEmail, "n@b.c");
  EXPECT_EQ(decode_me(ok_answer(R"({"last":null})"))->last, std::nullopt);
  EXPECT_FALSE(decode_me(ok_answer(R"({"last":3})")));
  EXPECT_FALSE(decode_me(ok_answer(R"({"ban":{"reason":1}})")));
}

TEST(Members, TheListMustBeAnArray) {
  EXPECT_EQ(decode_members(ok_answer("[]")), std::vector<MemberRecord>{});
  // The second element is empty and still counts as a member, since no key of a member is
  // required.
  const auto members = decode_members(ok_answer(R"([{"id":"m","knights":["A","B"],"addedAt":"t"},{}])"));
  ASSERT_TRUE(members);
  EXPECT_EQ(members->size(), 2u);
  EXPECT_EQ((*members)[0].knights, (std::vector<std::string>{"A", "B"}));
  EXPECT_FALSE(decode_members(ok_answer("{}")));
  // JSON allows the leading space, but the first byte must be the bracket itself.
  EXPECT_FALSE(decode_members(ok_answer(" []")));
  EXPECT_FALSE(decode_members(ok_answer(R"([{"knights":null}])")));
  EXPECT_EQ(decode_member(ok_answer(R"({"id":"m"})"))->id, "m");
}

TEST(PublicGames, NeedCodeAndName) {
  EXPECT_EQ(decode_public_games(ok_answer("{}")), std::vector<PublicGame>{});
  // One game without its code refuses the whole list; it is not just left out.
  EXPECT_FALSE(decode_public_games(ok_answer(R"({"sessions":[{"name":"n"}]})")));
  const auto games = decode_public_games(ok_answer(R"({"sessions":[{"code":"ABCDEF","name":"n","levels":[1,2],
    "players":3,"maxPlayers":8,"owner":null}],"total":1})"));
  ASSERT_TRUE(games);
  ASSERT_EQ(games->size(), 1u);
  EXPECT_EQ((*games)[0].levels, (std::vector<std::uint32_t>{1, 2}));
  EXPECT_FALSE(decode_public_game(ok_answer(R"({"code":"ABCDEF"})")));
  EXPECT_FALSE(decode_public_game(ok_answer(R"({"code":"A","name":"n","levels":[-1]})")));
}

TEST(PublicGames, AreAllCheckedButOnlyTheShownOnesKept) {
  std::string body = R"({"sessions":[)";
  // Every game ends in a comma, so `body` stays an open list that each use below closes with one
  // more game: 31 in all.
  for (int i = 0; i < 30; ++i) body += R"({"code":"ABCDEF","name":"n)" + std::to_string(i) + R"("},)";
  const auto games = decode_public_games(ok_answer(body + R"({"code":"ABCDEF","name":"last"}]})"));
  ASSERT_TRUE(games);
  ASSERT_EQ(games->size(), kPublicGamesLimit);
  EXPECT_EQ(games->front().name, "n0");
  // Twenty kept games in the order of the answer are n0 to n19; "last" is read but dropped.
  EXPECT_EQ(games->back().name, "n19");
  // A broken game past the kept ones still makes the answer unreadable.
  EXPECT_FALSE(decode_public_games(ok_answer(body + R"({"name":"no code"}]})")));
}

TEST(WorldName, FollowsTheRule) {
  EXPECT_EQ(check_world_name(""), "Give your world a name.");
  EXPECT_EQ(check_world_name("   "), "Give your world a name.");
  EXPECT_EQ(check_world_name(std::string(33, 'a')), "At most 32 letters.");
  EXPECT_EQ(check_world_name("a<b"), "Not < or >.");
  // The delete character 0x7F is refused with the same message as the angle brackets.
  EXPECT_EQ(check_world_name("a\x7F"), "Not < or >.");
  std::string accented;
  // Each "é" takes two bytes, so this name is 32 letters in 64 bytes: the limit counts letters,
  // not bytes.
  for (int i = 0; i < 32; ++i) accented += "\xC3\xA9";
  EXPECT_EQ(check_world_name(accented), std::nullopt);
}

TEST(DeadlineWords, CountsWholeHoursAndDaysUp) {
  // 2001-09-09T01:46:40Z in milliseconds; a double holds it exactly, so an offset of one
  // millisecond is not lost.
  const double now = 1'000'000'000'000.0;
  const auto at = [&](double ahead_ms) {
    const double when = now + ahead_ms;
    const auto seconds = static_cast<std::int64_t>(when / 1000);
    const std::int64_t days = seconds / 86400;
    // Back to a timestamp text through the civil calendar.
    std::int64_t z = days + 719468, era = z / 146097, doe = z - era * 146097;
    // Years are counted from March within eras of 400 years (146097 days), which puts the leap day
    // at the end of a year. For `now`, days is 11574, z 731042, era 5 and doe 557, so yoe is 1 and
    // y 2001.
    std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365, y = yoe + era * 400;
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
    // Month 0 is March. With doy 192, mp is 6, which gives day 9 of month 9; mp 10 and 11 are
    // January and February, for which the year goes up by one below.
    std::int64_t d = doy - (153 * mp + 2) / 5 + 1, m = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t rest = seconds % 86400;
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z", y + (m <= 2), m, d, rest / 3600, rest / 60 % 60,
                       rest % 60, static_cast<std::int64_t>(when) % 1000);
  };
  EXPECT_EQ(deadline_words(at(90 * 60'000.0), now), "within 2 hours");
  EXPECT_EQ(deadline_words(at(59 * 60'000.0), now), "within the hour");
  EXPECT_EQ(deadline_words(at(86'400'000.0), now), "within a day");
  // One millisecond past a full day already counts as a second day.
  EXPECT_EQ(deadline_words(at(86'400'001.0), now), "within 2 days");
  EXPECT_EQ(deadline_words(at(-1000.0), now), "today");
  EXPECT_EQ(deadline_words("soon", now), "today");
}

TEST(KnightRecord, ReadsByTheKnightRules) {
  EXPECT_EQ(decode_knight(ok_answer("{}")), KnightRecord{});
  EXPECT_EQ(decode_knight(ok_answer(R"({"busy":null})"))->busy, std::nullopt);
  // An empty object still means busy, with 0 seconds left, while null means not busy.
  EXPECT_EQ(decode_knight(ok_answer(R"({"busy":{}})"))->busy, 0.0);
  EXPECT_EQ(decode_knight(ok_answer(R"({"busy":{"secondsLeft":12.5}})"))->busy, 12.5);
  // A null code inside "looks" is accepted as no looks, but a null "looks" itself is among the
  // failing bodies below.
  EXPECT_EQ(decode_knight(ok_answer(R"({"looks":{"code":null}})"))->looks, std::nullopt);
  EXPECT_EQ(decode_knight(ok_answer(R"({"looks":{"code":"k1","x":2}})"))->looks, "k1");
  EXPECT_EQ(decode_knight(ok_answer(R"({"skills":{"melee":3,"other":9}})"))->skills, (Skills{3, 0, 0, 0}));
  EXPECT_EQ(decode_knight(ok_answer(R"({"name":"A","name":"B","odd":[{"deep":[]}]})"))->name, "B");
  for (const char* body : {R"({"looks":null})", R"({"level":-1})", R"({"level":4294967296})", R"({"level":2.5})",
                           R"({"skills":[]})", R"({"busy":{"secondsLeft":"1"}})", R"({"id":1})"}) {
    EXPECT_FALSE(decode_knight(ok_answer(body))) << body;
  }
  const auto knights = decode_knights(ok_answer(R"([{"id":"a","level":7},{"id":"b"}])"));
  ASSERT_TRUE(knights);
  EXPECT_EQ(knights->size(), 2u);
  EXPECT_EQ((*knights)[0].level, 7u);
  EXPECT_FALSE(decode_knights(ok_answer("{}")));
}

}  // namespace
}  // namespace ov_app::account
