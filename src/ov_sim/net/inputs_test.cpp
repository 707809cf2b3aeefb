// The player's input on the way to the host: the record's fields both ways (through the bytes), and a host
// taking each record once and each press on one tick only.
#include "ov_sim/net/inputs.hpp"
#include "ov_net/codec/messages.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ov_sim::net::inputs {
namespace {

namespace codec = ov_net::codec;
using ov_sim::resources::PlayerInput;

TEST(NetInputs, ARecordCarriesTheAxesTheAnglesAndTheHeldFlagsAndComesBackAsTheSameInput) {
  PlayerInput input;
  input.player = 9;
  input.move_x = -0.5;
  input.move_y = 1.0;
  input.yaw = 2.5;
  input.pitch = -0.25;
  input.sprint = true;
  input.crouch = true;
  input.dodge = true;
  const codec::InputRecord record = input_record(input);
  EXPECT_EQ(record.sticks, (std::array<double, 2>{-0.5, 1.0}));
  EXPECT_EQ(record.values, (std::array<double, 2>{2.5, -0.25}));
  std::array<bool, 14> buttons{};
  buttons[0] = buttons[3] = buttons[8] = true;
  EXPECT_EQ(record.buttons, buttons);
  const PlayerInput back = player_input(record, 4);
  EXPECT_EQ(back.player, 4U);
  EXPECT_EQ(back.move_x, -0.5);
  EXPECT_EQ(back.move_y, 1.0);
  EXPECT_EQ(back.yaw, 2.5);
  EXPECT_EQ(back.pitch, -0.25);
  EXPECT_TRUE(back.sprint && back.crouch && back.dodge);
  EXPECT_FALSE(back.gallop || back.jump);

  // What a host takes from a client is kept in bounds.
  codec::InputRecord wild;
  wild.sticks = {5.0, std::numeric_limits<double>::quiet_NaN()};
  wild.values = {std::numeric_limits<double>::infinity(), 3.0};
  const PlayerInput kept = player_input(wild, 1);
  EXPECT_EQ(kept.move_x, 1.0);
  EXPECT_EQ(kept.move_y, 0.0);
  EXPECT_EQ(kept.yaw, 0.0);
  EXPECT_EQ(kept.pitch, 1.5);
}

// What the host reads of `input` once it crossed the wire.
PlayerInput through_the_wire(const PlayerInput& input) {
  codec::Bytes bytes;
  codec::encode_input(input_record(input), bytes);
  codec::Cursor cursor(bytes);
  const codec::Decoded<codec::InputRecord> record = codec::decode_input(cursor);
  EXPECT_TRUE(record) << "the record does not read back";
  EXPECT_TRUE(cursor.empty());
  return record ? player_input(*record, input.player) : PlayerInput{};
}

// The tick the player saw rides on the record's 64-bit number, so that the host rewinds his targets to it; a
// record without one leaves the host judging against where they stand now.
TEST(NetInputs, TheTickThePlayerSawCrossesTheWireOrStaysAbsent) {
  PlayerInput input;
  input.player = 3;
  for (const std::optional<std::uint64_t> seen :
       {std::optional<std::uint64_t>(), std::optional<std::uint64_t>(0), std::optional<std::uint64_t>(1234567)}) {
    input.seen_tick = seen;
    EXPECT_EQ(input_record(input).number, seen);
    EXPECT_EQ(through_the_wire(input).seen_tick, seen);
  }
}

TEST(NetInputs, EachFlagTravelsOnItsOwnBitAndComesBackAlone) {
  const std::vector<std::pair<bool PlayerInput::*, std::size_t>> flags{
      {&PlayerInput::sprint, 0},           {&PlayerInput::gallop, 1},     {&PlayerInput::block, 2},
      {&PlayerInput::crouch, 3},           {&PlayerInput::interact, 4},   {&PlayerInput::attack, 5},
      {&PlayerInput::attack_pressed, 6},   {&PlayerInput::jump, 7},       {&PlayerInput::dodge, 8},
      {&PlayerInput::interact_pressed, 9}, {&PlayerInput::call_horse, 10}, {&PlayerInput::sheathe, 11},
      {&PlayerInput::weapon_chosen, 12},   {&PlayerInput::confirm, 13}};
  for (const auto& [flag, bit] : flags) {
    PlayerInput input;
    input.player = 3;
    input.*flag = true;
    std::array<bool, 14> buttons{};
    buttons[bit] = true;
    EXPECT_EQ(input_record(input).buttons, buttons) << "bit " << bit;
    EXPECT_EQ(through_the_wire(input), input) << "bit " << bit;
  }
}

TEST(NetInputs, ActsCrossTheWireAsTheSimulationReadsThem) {
  const auto with = [](auto&& set) {
    PlayerInput in;
    in.player = 7;
    set(in);
    return in;
  };
  const auto command = [&](std::uint8_t tag, std::uint8_t p1, std::uint8_t p2, std::uint8_t p3, std::uint32_t p4) {
    return with([&](PlayerInput& in) {
      in.command = tag;
      in.p1 = p1;
      in.p2 = p2;
      in.p3 = p3;
      in.p4 = p4;
    });
  };
  const std::vector<std::pair<std::string, PlayerInput>> cases{
      {"weapon", with([](PlayerInput& in) { in.weapon = 1, in.weapon_chosen = true; })},
      {"emote", with([](PlayerInput& in) { in.emote = 6; })},
      {"travel", with([](PlayerInput& in) { in.travel_to = 40000; })},
      {"quick choice", with([](PlayerInput& in) { in.quick = 5; })},
      {"talk", with([](PlayerInput& in) { in.talk = ov_sim::resources::TalkInput{.person = 123456, .ask = 4}; })},
      {"talk, no topic", with([](PlayerInput& in) { in.talk = ov_sim::resources::TalkInput{.person = 9}; })},
      {"use slot", command(0, 12, 0, 0, 0)},
      {"next quick", command(2, 0, 0, 0, 0)},
      {"buy, both given", command(5, 1, 3, 1, 250)},
      {"buy, staple only", command(5, 1, 3, 0, 0)},
      {"sell whole stack", command(6, 4, 1, 0, 0)},
      {"drop one", command(7, 4, 0, 0, 0)},
      {"shop buy", command(8, 65, 0, 0, 0)},
      {"haggle", command(11, 4, 0, 0, 0)},
      {"page in", command(13, 2, 9, 0, 0)},
      {"revive", command(15, 3, 0, 0, 70000)},
      {"stash items", command(16, 1, 6, 0, 2)},
      {"stash coins", command(17, 0, 0, 0, 1500)},
      {"posting", command(19, 0, 0, 0, 88)},
      {"barber", command(22, 2, 5, 1, 0)},
      {"helmet shown", command(23, 1, 0, 0, 0)},
      {"everything at once", with([](PlayerInput& in) {
         in.attack_pressed = in.block = true;
         in.weapon = 0;
         in.emote = 2;
         in.travel_to = 3;
         in.quick = 0;
         in.talk = ov_sim::resources::TalkInput{.person = 1, .ask = 0};
         in.command = 15, in.p1 = 1, in.p4 = 2;
       })},
  };
  for (const auto& [name, input] : cases) EXPECT_EQ(through_the_wire(input), input) << name;

  // What a record cannot carry is left out rather than sent wrong, and never makes the host refuse the
  // message: a tag no command kind has, fields the reader refuses, a choice above 5.
  const std::vector<std::pair<std::string, PlayerInput>> odd{
      {"tag 40", command(40, 0, 0, 0, 0)},
      {"item kind 66", command(8, 66, 0, 0, 0)},
      {"haggle step 5", command(11, 5, 0, 0, 0)},
      {"revive nobody", command(15, 3, 0, 0, 0)},
      {"choice 9", with([](PlayerInput& in) { in.quick = 9; })},
  };
  for (const auto& [name, input] : odd) {
    const codec::InputRecord record = input_record(input);
    EXPECT_FALSE(record.command.has_value() || record.choice.has_value()) << name;
    EXPECT_EQ(through_the_wire(input), with([](PlayerInput&) {})) << name;
  }
}

// An input message of tick `tick` whose records, newest first, carry the moves `moves`.
codec::client::Input message(std::uint32_t tick, std::vector<PlayerInput> newest_first) {
  std::vector<codec::InputRecord> records;
  for (const PlayerInput& in : newest_first) records.push_back(input_record(in));
  return codec::client::Input{.tick = tick, .replica = 0, .records = records};
}

PlayerInput moving(double x, bool swing = false) {
  PlayerInput in;
  in.move_x = x;
  in.attack_pressed = swing;
  return in;
}

TEST(NetInputs, AHostTakesEachRecordOnceInOrderAndSpendsAPressOnOneTick) {
  std::deque<PlayerInput> waiting;
  std::uint32_t taken = 0;
  // Ticks 1 and 2, then a message repeating them with 3 and 4; the swing on tick 2 must happen once.
  take_records(message(2, {moving(0.2, true), moving(0.1)}), taken, 5, waiting);
  take_records(message(4, {moving(0.4), moving(0.3), moving(0.2, true), moving(0.1)}), taken, 5, waiting);
  take_records(message(3, {moving(0.3), moving(0.2, true)}), taken, 5, waiting);  // late, all taken
  EXPECT_EQ(taken, 4U);
  PlayerInput applied;
  std::vector<double> moves;
  int swings = 0;
  for (int tick = 0; tick < 6; ++tick) {
    next_input(waiting, applied);
    moves.push_back(std::round(applied.move_x * 10.0) / 10.0);
    swings += applied.attack_pressed ? 1 : 0;
    EXPECT_EQ(applied.player, 5U);
  }
  // Past the last record the member keeps walking as he last asked, and swings no more.
  EXPECT_EQ(moves, (std::vector<double>{0.1, 0.2, 0.3, 0.4, 0.4, 0.4}));
  EXPECT_EQ(swings, 1);

  // A gap wider than a message: the records it carries are taken, the lost ones cannot be.
  take_records(message(20, {moving(-1.0), moving(-0.5)}), taken, 5, waiting);
  EXPECT_EQ(waiting.size(), 2U);
  EXPECT_EQ(taken, 20U);
}

TEST(NetInputs, AHostFarBehindFoldsTheOldestRecordsKeepingTheirPressesAndActs) {
  std::deque<PlayerInput> waiting;
  std::uint32_t taken = 0;
  PlayerInput talk = moving(0.0);
  talk.talk = ov_sim::resources::TalkInput{.person = 44, .ask = 1};
  take_records(message(1, {moving(0.0, true)}), taken, 2, waiting);
  take_records(message(2, {talk}), taken, 2, waiting);
  for (std::uint32_t tick = 3; tick <= kMaxWaitingInputs + 1; ++tick) {
    take_records(message(tick, {moving(0.1 * tick)}), taken, 2, waiting);
  }
  ASSERT_EQ(waiting.size(), kMaxWaitingInputs);
  // The first two became one: the swing of the first and the word of the second, both on that tick.
  EXPECT_TRUE(waiting.front().attack_pressed);
  EXPECT_EQ(waiting.front().talk, talk.talk);
  EXPECT_FALSE(waiting[1].attack_pressed);
  EXPECT_FALSE(waiting[1].talk.has_value());

  // Folding two records: the newer's held flags and axes, the presses of both, the older's act when the newer has none.
  PlayerInput older = moving(1.0, true);
  older.block = true;
  older.command = 4, older.p1 = 7;
  PlayerInput newer = moving(-1.0);
  newer.jump = true;
  newer.emote = 3;
  const PlayerInput folded = fold_inputs(older, newer);
  EXPECT_EQ(folded.move_x, -1.0);
  EXPECT_FALSE(folded.block);
  EXPECT_TRUE(folded.attack_pressed && folded.jump);
  EXPECT_EQ(folded.command, 4);
  EXPECT_EQ(folded.p1, 7);
  EXPECT_EQ(folded.emote, std::optional<std::uint8_t>(3));
}

}  // namespace
}  // namespace ov_sim::net::inputs
