/*
 * Feeds JSON bodies to read_board as responses with status 200, and checks both what is read and
 * that a wrong type fails the whole answer.
 */
#include "ov_app/screens/boards/answer.hpp"

#include <gtest/gtest.h>

namespace ov_app::ui::screens::boards {
namespace {

std::expected<BoardAnswer, account::ApiError> read_board_body(std::string_view body) {
  return read_board({200, {body.begin(), body.end()}});
}

TEST(ReadBoard, ReadsTopAndMine) {
  EXPECT_EQ(read_board_body("{}"), BoardAnswer{});
  EXPECT_EQ(read_board_body(R"({"mine":null})")->mine, std::nullopt);
  EXPECT_EQ(read_board_body(R"({"mine":{}})")->mine, BoardMine{});
  const auto answer = read_board_body(R"({"board":"kills","period":"all","computedAt":"t","top":[
    {"knightId":"b","name":"B","value":12,"rank":2,"looks":{}},
    {"knightId":"a","name":"A","value":12.0,"rank":1,"looks":{"code":"zz"},"level":4}],
    "mine":{"knightId":"a","rows":[{"rank":1}]}})");
  ASSERT_TRUE(answer);
  ASSERT_EQ(answer->top.size(), 2u);
  EXPECT_EQ(answer->top[0].knightId, "b");  // order kept
  // 12 and 12.0 are the same number once read as double.
  EXPECT_EQ(answer->top[0].value, answer->top[1].value);
  EXPECT_EQ(answer->top[0].looks, std::nullopt);
  EXPECT_EQ(answer->top[1].looks, "zz");
  EXPECT_EQ(answer->mine->rows.size(), 1u);
  EXPECT_EQ(clone_rows(answer->top), answer->top);
}

// Counts must be whole and not negative, and null does not stand for a name or an array. In the
// looks body the outer key is unknown and ignored, so the null in the row is what fails; the last
// body lacks its closing brace.
TEST(ReadBoard, AnyWrongTypeIsABadAnswer) {
  for (const char* body : {R"({"top":[{"rank":-1}]})", R"({"top":[{"rank":1.5}]})", R"({"top":[{"value":"12"}]})",
                           R"({"top":[{"name":null}]})", R"({"looks":1,"top":[{"looks":null}]})", R"([])",
                           R"({"top":null})", R"({"mine":[]})", R"({"board":"x")"}) {
    EXPECT_EQ(read_board_body(body), std::unexpected(account::ApiError::bad_answer(200))) << body;
  }
}

}  // namespace
}  // namespace ov_app::ui::screens::boards
